/*
 * Tests CupsPrinters against a private CUPS scheduler started for each test, whose file-backed
 * queues write what was printed into files the test can read. The fixture starts the scheduler;
 * arrivedAt polls a queue's output, and jobTitles asks the scheduler over its socket for the jobs
 * it knows. The tests cover listing queues and the default, printing on a named queue, the user's
 * lpoptions default and instances, a process-local current printer, refusals, and an unreachable
 * server.
 */
#include "linux/desktop/CupsPrinters.h"

#include <cups/cups.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "DesktopSandbox.h"
#include "host/platform/Error.h"
#include "support/PrivateCupsd.h"
#include "support/TempDir.h"

using namespace std::chrono_literals;
using qb::PlatformError;
using qb::desktop::CupsPrinters;
using qb::test::PrivateCupsd;
using qb::test::readFile;
using qb::test::TempDir;
using qb::test::writeFile;
using ::testing::ElementsAre;

namespace {

// Two file-backed queues on a scheduler of the test's own; "Buero" is the scheduler's default.
// A failure to start the scheduler fails the test: it must never pass without having printed.
class CupsPrintersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // CUPS clients take LPDEST and PRINTER as the default destination, so both are cleared to keep
    // the scheduler's own default in effect.
    unsetenv("LPDEST");
    unsetenv("PRINTER");
    try {
      cupsd_ = std::make_unique<PrivateCupsd>(std::vector<std::string>{"Buero", "Farbe_2OG"});
    } catch (const std::exception& e) {
      // A fatal failure in SetUp keeps gtest from running the test body.
      FAIL() << "the private CUPS scheduler did not start: " << e.what();
    }
  }

  // The bytes that arrived at the queue's device; waits until `expected` is there or time is up.
  std::string arrivedAt(const std::string& queue, const std::string& expected) {
    // Printing is asynchronous, so the output is read again every 50 ms for up to 30 s. The last
    // content read is returned even when it never matched, so the failure message shows what did
    // arrive.
    auto deadline = std::chrono::steady_clock::now() + 30s;
    std::string got;
    while (std::chrono::steady_clock::now() < deadline) {
      got = readFile(cupsd_->outputOf(queue));
      if (got == expected) break;
      std::this_thread::sleep_for(50ms);
    }
    return got;
  }

  // Titles of the jobs the scheduler knows for the queue, finished ones included.
  std::vector<std::string> jobTitles(const std::string& queue) {
    std::vector<std::string> titles;
    // Connects straight to the scheduler's socket path, unencrypted, with a 5000 ms timeout; if no
    // connection is made, the list is simply empty.
    http_t* http = httpConnect2(cupsd_->socketPath().c_str(), 0, nullptr, AF_UNSPEC,
                                HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
    if (!http) return titles;
    cups_job_t* jobs = nullptr;
    // CUPS_WHICHJOBS_ALL includes completed jobs, since a file-backed job may already be finished;
    // passing 0 for the user filter lists the jobs of all users.
    int count = cupsGetJobs2(http, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < count; ++i) titles.push_back(jobs[i].title);
    cupsFreeJobs(count, jobs);
    httpClose(http);
    return titles;
  }

  std::unique_ptr<PrivateCupsd> cupsd_;
};

// The order of names is not part of the contract, so they are sorted before comparing.
TEST_F(CupsPrintersTest, ListsTheQueuesAndTheDefault) {
  CupsPrinters printers(cupsd_->socketPath());
  auto names = printers.names();
  std::sort(names.begin(), names.end());
  EXPECT_THAT(names, ElementsAre("Buero", "Farbe_2OG"));
  EXPECT_EQ(printers.defaultPrinter(), "Buero");
}

// The text must arrive on Farbe_2OG under a job titled with the file's base name, while Buero, the
// default, gets no job and stays the default afterwards.
TEST_F(CupsPrintersTest, PrintsOnTheNamedPrinterWithoutSwitchingTheDefault) {
  TempDir dir;
  std::string text = "Rechnung 2024-17\nBetrag: 120,00\n";
  writeFile(dir / "Rechnung Mai.txt", text);
  CupsPrinters printers(cupsd_->socketPath());
  int job = printers.printFile((dir / "Rechnung Mai.txt").string(), "Farbe_2OG");
  EXPECT_GT(job, 0);
  EXPECT_EQ(arrivedAt("Farbe_2OG", text), text) << cupsd_->log();
  EXPECT_THAT(jobTitles("Farbe_2OG"), ElementsAre("Rechnung Mai.txt"));
  EXPECT_TRUE(jobTitles("Buero").empty());
  EXPECT_EQ(printers.defaultPrinter(), "Buero");
}

TEST_F(CupsPrintersTest, TheUsersOwnDefaultAndInstancesCount) {
  // lpoptions is where the user's choice of default printer and named instances are kept.
  auto lpoptions = qb::test::DesktopSandbox::home() / ".cups/lpoptions";
  // The Dest line defines the instance "Buero/duplex" with a sides option; it is listed under its
  // own name, and printing on it sends the bytes to the Buero queue.
  writeFile(lpoptions, "Default Farbe_2OG\nDest Buero/duplex sides=two-sided-long-edge\n");
  // Removes lpoptions at the end of the scope even if an expectation fails, because the sandbox
  // home is shared by every test in the process.
  struct Cleanup {
    std::filesystem::path path;
    ~Cleanup() { std::filesystem::remove(path); }
  } cleanup{lpoptions};
  CupsPrinters printers(cupsd_->socketPath());
  auto names = printers.names();
  std::sort(names.begin(), names.end());
  EXPECT_THAT(names, ElementsAre("Buero", "Buero/duplex", "Farbe_2OG"));
  EXPECT_EQ(printers.defaultPrinter(), "Farbe_2OG");
  TempDir dir;
  writeFile(dir / "memo.txt", "memo\n");
  EXPECT_GT(printers.printFile((dir / "memo.txt").string(), "Buero/duplex"), 0);
  EXPECT_EQ(arrivedAt("Buero", "memo\n"), "memo\n") << cupsd_->log();
}

// setCurrentPrinter affects only this CupsPrinters object: no lpoptions file is written, and a
// fresh instance still sees Buero. A name the scheduler does not know throws and leaves the
// current choice unchanged.
TEST_F(CupsPrintersTest, AChosenPrinterStaysInTheProcessAndLeavesTheUsersDefault) {
  auto lpoptions = qb::test::DesktopSandbox::home() / ".cups/lpoptions";
  CupsPrinters printers(cupsd_->socketPath());
  EXPECT_EQ(printers.currentPrinter(), "Buero") << "the user's default until one is chosen";
  printers.setCurrentPrinter("Farbe_2OG");
  EXPECT_EQ(printers.currentPrinter(), "Farbe_2OG");
  EXPECT_EQ(printers.defaultPrinter(), "Buero");
  EXPECT_FALSE(std::filesystem::exists(lpoptions)) << "the user's settings are not written";
  EXPECT_EQ(CupsPrinters(cupsd_->socketPath()).currentPrinter(), "Buero")
      << "another program still sees the user's default";

  EXPECT_THROW(printers.setCurrentPrinter("Gone"), PlatformError);
  EXPECT_EQ(printers.currentPrinter(), "Farbe_2OG") << "a refused choice changes nothing";

  // Choosing the default again follows the desktop: a later change of the user's default shows.
  printers.setCurrentPrinter("Buero");
  // Written after Buero was chosen again, this new user default is what currentPrinter reports
  // next, so choosing the default means following it rather than pinning Buero.
  writeFile(lpoptions, "Default Farbe_2OG\n");
  struct Cleanup {
    std::filesystem::path path;
    ~Cleanup() { std::filesystem::remove(path); }
  } cleanup{lpoptions};
  EXPECT_EQ(printers.currentPrinter(), "Farbe_2OG");
}

// An unknown queue and a missing file both throw PlatformError, the missing file with
// ErrFileNotFound, and neither leaves a job behind on Buero.
TEST_F(CupsPrintersTest, RefusesWhatItCannotPrint) {
  TempDir dir;
  writeFile(dir / "a.txt", "x\n");
  CupsPrinters printers(cupsd_->socketPath());
  EXPECT_THROW(printers.printFile((dir / "a.txt").string(), "NoSuchPrinter"), PlatformError);
  try {
    printers.printFile((dir / "missing.txt").string(), "Buero");
    FAIL() << "a missing file must be reported";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.number(), qb::ErrFileNotFound);
  }
  EXPECT_TRUE(jobTitles("Buero").empty());
}

// A socket path with nothing behind it yields an empty list and an empty default instead of an
// exception, but printing to it still throws.
TEST(CupsPrintersWithoutServerTest, AnUnreachableServerHasNoPrinters) {
  TempDir dir;
  writeFile(dir / "a.txt", "x\n");
  CupsPrinters printers((dir / "no-such.sock").string());
  EXPECT_TRUE(printers.names().empty());
  EXPECT_EQ(printers.defaultPrinter(), "");
  EXPECT_THROW(printers.printFile((dir / "a.txt").string(), "Buero"), PlatformError);
}

}  // namespace
