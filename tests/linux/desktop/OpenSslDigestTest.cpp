#include "linux/desktop/OpenSslDigest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/TempDir.h"

using qb::desktop::OpenSslDigest;
using qb::test::TempDir;
using qb::test::testData;
using qb::test::writeFile;

namespace {

// Bytes that differ from one block to the next, so a block read twice or skipped shows.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + 7) % 251);
  return bytes;
}

TEST(OpenSslDigestTest, MatchesMd5sumOfTheFixture) {
  // md5sum tests/data/desktop/digest-cp1252.txt
  EXPECT_EQ(OpenSslDigest().md5OfFile(testData("desktop/digest-cp1252.txt")),
            "4356FD745FC193C3BD0EC088B2158F75");
}

TEST(OpenSslDigestTest, ReadsEveryBlockOnce) {
  // Sizes around the 32768-byte block; the digests come from md5sum over the same bytes.
  struct Case {
    std::size_t size;
    const char* md5;
  };
  const Case cases[] = {
      {0, "D41D8CD98F00B204E9800998ECF8427E"},
      {32768, "29DAFA032C89EE8F745ADED0A9DEC8BA"},
      {65541, "E36D609F20809FD6D31F1A9E2044D712"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    auto path = dir / ("f" + std::to_string(c.size));
    writeFile(path, pattern(c.size));
    EXPECT_EQ(OpenSslDigest().md5OfFile(path.string()), c.md5) << c.size << " bytes";
  }
}

// The digest of a file just written is taken from the writer's record while the file is the one
// written; any change to it, a replacement or a removal makes the file itself count again. (The
// record here holds a digest the content does not have, to tell where an answer comes from.)
TEST(OpenSslDigestTest, AFileJustWrittenIsNotReadBack) {
  TempDir dir;
  const auto path = dir / "filed.pdf";
  const std::string recorded = "0123456789ABCDEF0123456789ABCDEF";
  const std::string empty = "D41D8CD98F00B204E9800998ECF8427E";
  qb::linux_::WrittenDigests written;
  OpenSslDigest digest(&written);
  writeFile(path, "");
  written.remember(path, recorded);
  EXPECT_EQ(digest.md5OfFile(path.string()), recorded);
  {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << pattern(32768);
  }
  EXPECT_EQ(digest.md5OfFile(path.string()), "29DAFA032C89EE8F745ADED0A9DEC8BA");

  written.remember(path, recorded);
  writeFile(dir / "other.pdf", "");
  std::filesystem::rename(dir / "other.pdf", path);
  EXPECT_EQ(digest.md5OfFile(path.string()), empty);

  written.remember(path, recorded);
  std::filesystem::remove(path);
  EXPECT_EQ(digest.md5OfFile(path.string()), "");
}

TEST(OpenSslDigestTest, NoFileGivesEmptyText) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  OpenSslDigest digest;
  EXPECT_EQ(digest.md5OfFile((dir / "missing.bin").string()), "");
  EXPECT_EQ(digest.md5OfFile((dir / "folder").string()), "");
  EXPECT_EQ(digest.md5OfFile(""), "");
  // A path a mail names may lead to a device or a pipe: neither may hang the reader.
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(digest.md5OfFile((dir / "pipe").string()), "");
  EXPECT_EQ(digest.md5OfFile("/dev/zero"), "");
}

TEST(OpenSslDigestTest, UnreadableFileGivesEmptyText) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempDir dir;
  writeFile(dir / "secret", "x");
  chmod((dir / "secret").c_str(), 0);
  EXPECT_EQ(OpenSslDigest().md5OfFile((dir / "secret").string()), "");
}

}  // namespace
