#include "linux/maildir/FileStreams.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>

#include "linux/maildir/GMimeInit.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace qb::maildir {
namespace {

using test::TempDir;

constexpr std::size_t kBlock = kStreamBlockSize;

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

linux_::Fd openForReading(const std::filesystem::path& file) {
  return linux_::Fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
}

// Reads the rest of the stream in pieces of `piece` bytes.
std::string readInPieces(GMimeStream* stream, std::size_t piece) {
  std::string out, buffer(piece, '\0');
  for (;;) {
    const ssize_t n = g_mime_stream_read(stream, buffer.data(), piece);
    if (n <= 0) break;
    out.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return out;
}

class FileStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureGMime();
    test::writeFile(file_, bytes_);
  }
  TempDir dir_;
  const std::filesystem::path file_ = dir_ / "message";
  const std::string bytes_ = pattern(2 * kBlock + kBlock / 2 + 17);
};

// Pieces smaller, equal to and larger than a block, at offsets that straddle block boundaries,
// give the file's bytes exactly; so does a reader whose blocks were let go in between.
TEST_F(FileStreams, ReaderGivesTheFileAcrossBlockBoundaries) {
  for (std::size_t piece :
       {std::size_t{1000}, std::size_t{4095}, kBlock - 1, kBlock, kBlock + 1, 3 * kBlock}) {
    SCOPED_TRACE(piece);
    StreamRef reader = newFileReader(openForReading(file_));
    EXPECT_EQ(g_mime_stream_length(reader.get()), static_cast<gint64>(bytes_.size()));
    EXPECT_TRUE(readInPieces(reader.get(), piece) == bytes_);
    EXPECT_TRUE(g_mime_stream_eos(reader.get()));
  }
  StreamRef reader = newFileReader(openForReading(file_));
  char around[20];
  for (gint64 at : {gint64(kBlock) - 10, gint64(2 * kBlock) - 10, gint64(kBlock) - 10}) {
    ASSERT_EQ(g_mime_stream_seek(reader.get(), at, GMIME_STREAM_SEEK_SET), at);
    ASSERT_EQ(g_mime_stream_read(reader.get(), around, sizeof around), 20);
    EXPECT_EQ(std::string(around, 20), bytes_.substr(at, 20)) << at;
    releaseBlocks(reader.get());
  }
}

// A substream reads exactly its range, never before its start or past its end, while another
// substream over the same blocks reads elsewhere in between.
// A reader that a thread-local object holds goes after the thread's spare blocks have gone,
// as a reader in a static object goes after them at the program's end; it frees its blocks
// itself (the sanitizer build sees any use of the spare blocks after they went).
TEST_F(FileStreams, AReaderOutlivingTheThreadsSpareBlocksFreesItsOwn) {
  std::string read;
  std::thread([&] {
    thread_local StreamRef kept;  // constructed before the spare blocks, so destroyed after them
    kept = newFileReader(openForReading(file_));
    read = readInPieces(kept.get(), kBlock);
    releaseBlocks(kept.get());
    g_mime_stream_reset(kept.get());
    read = readInPieces(kept.get(), 100);
  }).join();
  EXPECT_EQ(read, bytes_);
}

TEST_F(FileStreams, SubstreamsKeepToTheirBounds) {
  StreamRef reader = newFileReader(openForReading(file_));
  const gint64 aStart = 100, aEnd = 2 * kBlock + 50, bStart = kBlock - 10, bEnd = kBlock + 10;
  auto a = StreamRef::adopt(g_mime_stream_substream(reader.get(), aStart, aEnd));
  auto b = StreamRef::adopt(g_mime_stream_substream(reader.get(), bStart, bEnd));
  auto toEnd = StreamRef::adopt(g_mime_stream_substream(reader.get(), 2 * kBlock, -1));
  reader.reset();  // the substreams keep the file open

  std::string fromA, fromB;
  char buffer[7000];
  while (!g_mime_stream_eos(a.get()) || !g_mime_stream_eos(b.get())) {
    ssize_t n = g_mime_stream_read(a.get(), buffer, sizeof buffer);
    if (n > 0) fromA.append(buffer, static_cast<std::size_t>(n));
    n = g_mime_stream_read(b.get(), buffer, 3);
    if (n > 0) fromB.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_TRUE(fromA == bytes_.substr(aStart, aEnd - aStart));
  EXPECT_EQ(fromB, bytes_.substr(bStart, bEnd - bStart));
  EXPECT_EQ(g_mime_stream_read(b.get(), buffer, sizeof buffer), 0);

  EXPECT_EQ(g_mime_stream_length(b.get()), bEnd - bStart);
  EXPECT_EQ(g_mime_stream_seek(b.get(), bStart - 1, GMIME_STREAM_SEEK_SET), -1);
  EXPECT_EQ(g_mime_stream_seek(b.get(), bEnd + 1, GMIME_STREAM_SEEK_SET), -1);
  EXPECT_EQ(g_mime_stream_seek(b.get(), -5, GMIME_STREAM_SEEK_END), bEnd - 5);
  EXPECT_EQ(g_mime_stream_reset(b.get()), 0);
  EXPECT_EQ(g_mime_stream_tell(b.get()), bStart);

  EXPECT_EQ(g_mime_stream_length(toEnd.get()), static_cast<gint64>(bytes_.size() - 2 * kBlock));
  EXPECT_TRUE(readInPieces(toEnd.get(), kBlock) == bytes_.substr(2 * kBlock));
}

// The reader owns its descriptor: it is closed when the reader and its last substream go.
TEST_F(FileStreams, TheLastReaderClosesTheDescriptor) {
  linux_::Fd fd = openForReading(file_);
  const int number = fd.get();
  StreamRef reader = newFileReader(std::move(fd));
  auto sub = StreamRef::adopt(g_mime_stream_substream(reader.get(), 0, 10));
  reader.reset();
  EXPECT_NE(::fcntl(number, F_GETFD), -1);
  sub.reset();
  EXPECT_EQ(::fcntl(number, F_GETFD), -1);
}

// Writes of every size reach a pipe whole and in order; the writer leaves the descriptor open.
TEST_F(FileStreams, WriterPassesEverySizeThrough) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  linux_::Fd readEnd(ends[0]), writeEnd(ends[1]);
  std::string received;
  std::thread reader([&] {
    char chunk[5000];
    ssize_t n;
    while ((n = ::read(readEnd.get(), chunk, sizeof chunk)) > 0)
      received.append(chunk, static_cast<std::size_t>(n));
  });
  std::string sent;
  {
    StreamRef writer = newFileWriter(writeEnd.get());
    std::size_t at = 0;
    for (std::size_t size :
         {std::size_t{1}, kBlock - 1, std::size_t{2}, kBlock, 3 * kBlock + 5, std::size_t{100}}) {
      const std::string piece = bytes_.substr(at % 1000, size);
      ASSERT_EQ(g_mime_stream_write(writer.get(), piece.data(), piece.size()),
                static_cast<ssize_t>(piece.size()));
      sent += piece;
      at += size;
    }
    EXPECT_EQ(g_mime_stream_flush(writer.get()), 0);
  }
  EXPECT_NE(::fcntl(writeEnd.get(), F_GETFD), -1);
  writeEnd.reset();
  reader.join();
  EXPECT_TRUE(received == sent) << received.size() << " of " << sent.size() << " bytes";
}

// A file size limit cuts a block short and refuses the rest: the writer reports the failure
// instead of counting the block as written, and the file keeps what fitted.
TEST_F(FileStreams, WriterReportsAShortWriteThatCannotBeCompleted) {
  const auto limited = dir_ / "limited";
  const int status = test::inChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100000, 100000};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    linux_::Fd fd(::open(limited.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    StreamRef writer = newFileWriter(fd.get());
    if (g_mime_stream_write(writer.get(), bytes_.data(), 60000) != 60000) return 11;
    if (g_mime_stream_write(writer.get(), bytes_.data() + 60000, kBlock) != -1) return 12;
    return errno == EFBIG ? 0 : 13;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(test::readFile(limited), bytes_.substr(0, 100000));
}

// The sink accepts exactly the reference's bytes, no fewer and no more.
TEST_F(FileStreams, ComparingSinkAcceptsOnlyAnEqualCopy) {
  struct Case {
    const char* name;
    std::string written;
    bool equal;
  };
  std::string differing = bytes_;
  differing[kBlock + 3] ^= 1;
  const Case cases[] = {{"equal", bytes_, true},
                        {"one byte differs", differing, false},
                        {"shorter", bytes_.substr(0, bytes_.size() - 1), false},
                        {"longer", bytes_ + "x", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamRef reference = newFileReader(openForReading(file_));
    StreamRef sink = newComparingSink(reference.get());
    g_mime_stream_write(sink.get(), c.written.data(), c.written.size());
    EXPECT_EQ(comparedEqual(sink.get()), c.equal);
  }
}

}  // namespace
}  // namespace qb::maildir
