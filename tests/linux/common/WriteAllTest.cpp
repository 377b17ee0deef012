#include "linux/common/WriteAll.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "host/platform/Error.h"
#include "linux/common/Fd.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace qb::linux_ {
namespace {

std::atomic<int> interruptions{0};

void countInterruption(int) {
  interruptions.fetch_add(1);
}

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

// A pipe's reader that takes its time while signals keep interrupting the writer: write()
// returns early with part of the data or fails with EINTR, and the loop resumes each time.
TEST(WriteFully, ResumesAfterInterruptionsAndShortWrites) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  Fd readEnd(ends[0]), writeEnd(ends[1]);
  ::fcntl(writeEnd.get(), F_SETPIPE_SZ, 4096);
  struct sigaction action {
  }, previous{};
  action.sa_handler = countInterruption;  // no SA_RESTART: the write returns early
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
  interruptions = 0;

  const std::string bytes = pattern(2 * 1024 * 1024);
  std::atomic<bool> done{false};
  bool written = false;
  int error = 0;
  std::thread writer([&] {
    written = writeFully(writeEnd.get(), bytes.data(), bytes.size());
    error = errno;
    done = true;
  });
  const pthread_t writerThread = writer.native_handle();
  std::thread interrupter([&] {
    while (!done) {
      ::pthread_kill(writerThread, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  std::string received;
  char chunk[1000];
  while (received.size() < bytes.size()) {
    const ssize_t n = ::read(readEnd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    received.append(chunk, static_cast<std::size_t>(n));
    if (received.size() % 64000 < sizeof chunk)
      std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  writer.join();
  interrupter.join();
  ::sigaction(SIGUSR1, &previous, nullptr);

  EXPECT_TRUE(written) << std::strerror(error);
  EXPECT_GT(interruptions.load(), 0);
  EXPECT_TRUE(received == bytes) << received.size() << " of " << bytes.size() << " bytes";
}

// A file size limit makes write() store only part of the data and then refuse the rest: the
// loop keeps what was taken and reports the refusal, EFBIG.
TEST(WriteFully, ReportsTheRefusalAfterAShortWrite) {
  test::TempDir dir;
  const auto file = dir / "limited";
  const int status = test::inChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100000, 100000};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    Fd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    const std::string bytes = pattern(300000);
    if (writeFully(fd.get(), bytes.data(), bytes.size())) return 11;
    if (errno != EFBIG) return 12;
    try {
      writeAll(fd.get(), bytes, "Cannot write limited");
    } catch (const PlatformError& e) {
      return std::string(e.what()).rfind("Cannot write limited: ", 0) == 0 ? 0 : 13;
    }
    return 14;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(test::readFile(file), pattern(100000));
}

}  // namespace
}  // namespace qb::linux_
