#pragma once

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/AddinEnvironment.h"
#include "support/PrivateCupsd.h"

namespace qb::test {

// An add-in installation whose printers are those of a CUPS scheduler of the test's own, with
// two file-backed queues; "Buero" is the scheduler's default. A scheduler that does not start
// fails the test: it must never pass without having printed.
class PrintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("LPDEST");
    unsetenv("PRINTER");
    try {
      cupsd = std::make_unique<PrivateCupsd>(std::vector<std::string>{"Buero", "Farbe_2OG"});
    } catch (const std::exception& e) {
      FAIL() << "the private CUPS scheduler did not start: " << e.what();
    }
    EnvironmentOptions options;
    options.printServer = cupsd->socketPath();
    env = std::make_unique<AddinEnvironment>(options);
    env->attach();
  }

  // Titles of the queue's jobs once every one has finished printing; a job that ended
  // otherwise, or not in time, fails the test.
  std::vector<std::string> printedOn(const std::string& queue) {
    using namespace std::chrono_literals;
    auto deadline = std::chrono::steady_clock::now() + 30s;
    for (;;) {
      std::vector<std::pair<std::string, ipp_jstate_t>> jobs = jobsOf(queue);
      bool pending = false;
      for (const auto& job : jobs) pending = pending || job.second < IPP_JSTATE_STOPPED;
      if (pending && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
        continue;
      }
      std::vector<std::string> titles;
      for (const auto& [title, state] : jobs) {
        titles.push_back(title);
        if (state != IPP_JSTATE_COMPLETED)
          ADD_FAILURE() << "job " << title << " is in state " << state << "\n" << cupsd->log();
      }
      return titles;
    }
  }

  std::vector<std::pair<std::string, ipp_jstate_t>> jobsOf(const std::string& queue) {
    std::vector<std::pair<std::string, ipp_jstate_t>> found;
    http_t* http = httpConnect2(cupsd->socketPath().c_str(), 0, nullptr, AF_UNSPEC,
                                HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
    if (!http) {
      ADD_FAILURE() << "the scheduler cannot be reached";
      return found;
    }
    cups_job_t* jobs = nullptr;
    int count = cupsGetJobs2(http, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < count; ++i) found.emplace_back(jobs[i].title, jobs[i].state);
    cupsFreeJobs(count, jobs);
    httpClose(http);
    return found;
  }

  std::unique_ptr<PrivateCupsd> cupsd;
  std::unique_ptr<AddinEnvironment> env;
};

}  // namespace qb::test
