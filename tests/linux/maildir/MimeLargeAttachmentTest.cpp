/*
 * Checks that a 24 MiB attachment passes through create, write, parse, size, save and rewrite
 * without the process's peak memory growing anywhere near that size. Helpers write a deterministic
 * random file in 64 KiB chunks and compare two files chunk by chunk. Peak resident memory is taken
 * from getrusage before and after the whole sequence.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "linux/maildir/MimeMessage.h"
#include "support/TempDir.h"

namespace qb::maildir {
namespace {

using test::TempDir;

// ru_maxrss is a high-water mark (kilobytes on Linux) that never falls, so a later reading minus
// an earlier one is the growth above the earlier peak.
long peakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Writes `size` pseudo-random bytes in small chunks, so that making the file costs no memory.
void writeRandomFile(const std::filesystem::path& path, std::size_t size) {
  std::ofstream out(path, std::ios::binary);
  // The fixed seed makes the file the same on every run; random bytes also keep any compression
  // from shrinking it.
  std::mt19937_64 random(42);
  std::string chunk(64 * 1024, '\0');
  for (std::size_t done = 0; done < size; done += chunk.size()) {
    for (std::size_t i = 0; i < chunk.size(); i += 8) {
      std::uint64_t v = random();
      std::memcpy(chunk.data() + i, &v, 8);
    }
    // The last chunk is cut to what is left. Here 24 MiB is exactly 384 chunks, so no chunk is
    // cut.
    out.write(chunk.data(), static_cast<std::streamsize>(std::min(chunk.size(), size - done)));
  }
}

bool sameFiles(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  std::string ba(64 * 1024, '\0'), bb(64 * 1024, '\0');
  while (fa && fb) {
    fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
    fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
    if (fa.gcount() != fb.gcount() || ba.compare(0, fa.gcount(), bb, 0, fb.gcount()) != 0) {
      return false;
    }
  }
  // A length mismatch returns false inside the loop; here both streams must also have reached end
  // of file together.
  return fa.eof() && fb.eof();
}

// Adding, writing, parsing, sizing and saving a large attachment all stream: the peak memory of
// the process must not grow by anything near the attachment's size.
TEST(MimeLargeAttachment, StreamsWithoutHoldingTheContent) {
  // 24 MiB of content against an 8 MiB margin, so holding the content in memory even once would
  // fail the check.
  constexpr std::size_t kSize = 24u * 1024 * 1024;
  constexpr long kMarginKiB = 8 * 1024;
  TempDir dir;
  writeRandomFile(dir / "big.bin", kSize);

  // Taken after the random file is written, so writing it does not count toward the growth.
  long before = peakRssKiB();
  {
    auto message = MimeMessage::createNew();
    message.setSubject("Large");
    message.setTextBody("See the file.\n");
    message.addAttachment(dir / "big.bin", 0);
    message.writeTo(dir / "big.eml");
  }
  auto message = MimeMessage::parseFile(dir / "big.eml");
  EXPECT_TRUE(message.reproducible());
  ASSERT_EQ(message.attachments().size(), 1u);
  EXPECT_EQ(message.attachmentSize(0), kSize);
  message.saveAttachment(0, dir / "saved.bin");
  message.setSubject("Large, renamed");
  message.writeTo(dir / "rewritten.eml");
  long grown = peakRssKiB() - before;

  EXPECT_LT(grown, kMarginKiB) << "peak RSS grew by " << grown << " KiB";
  EXPECT_TRUE(sameFiles(dir / "big.bin", dir / "saved.bin"));
  // The bound is 24 MiB × 4/3 = 33554432 bytes, so the rewritten file must hold the whole
  // attachment in its encoded, larger form.
  EXPECT_GT(std::filesystem::file_size(dir / "rewritten.eml"), kSize * 4 / 3);
}

}  // namespace
}  // namespace qb::maildir
