/*
 * Computes a file's MD5 as uppercase hex with OpenSSL, reading it in 32 KiB blocks, unless a
 * digest recorded for a just-written file answers first. Every failure, from a path that is not a
 * regular file to a read or digest error, yields "" rather than an exception.
 */
#include "linux/desktop/OpenSslDigest.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace qb::desktop {

namespace {

constexpr std::size_t kBlockSize = 32768;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
struct DigestContextFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Only a regular file has a digest: a path read from a mail may name a device or a pipe,
// whose reading never ends or never begins.
bool isFile(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, so a link to a regular file counts as a file.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string upperHex(const unsigned char* bytes, unsigned int length) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    // High nibble first: the byte 0xA7 gives "A7".
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace

std::string OpenSslDigest::md5OfFile(const std::string& path) {
  if (written_) {
    if (auto known = written_->md5Of(path)) return *known;
  }
  if (!isFile(path)) return "";
  std::unique_ptr<std::FILE, FileCloser> in(std::fopen(path.c_str(), "rb"));
  std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
  if (!in || !context || !EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr)) return "";
  std::vector<unsigned char> block(kBlockSize);
  std::size_t got;
  while ((got = std::fread(block.data(), 1, block.size(), in.get())) > 0)
    if (!EVP_DigestUpdate(context.get(), block.data(), got)) return "";
  // fread returning 0 ends the loop both at end of file and on a read error; ferror tells them
  // apart, so a partial read never yields a digest.
  if (std::ferror(in.get())) return "";
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!EVP_DigestFinal_ex(context.get(), digest, &length)) return "";
  return upperHex(digest, length);
}

}  // namespace qb::desktop
