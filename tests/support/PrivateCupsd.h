#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace qb::test {

// A CUPS scheduler of the test's own: its configuration, spool and logs in a temporary folder,
// reachable only through a domain socket there, with file-backed queues whose output lands in
// that folder. Nothing of the machine's own CUPS is touched or needed. The constructor throws
// std::runtime_error, with the scheduler's log, when it cannot start within its time.
class PrivateCupsd {
 public:
  // `queues` are created in this order; the first is the scheduler's default.
  explicit PrivateCupsd(const std::vector<std::string>& queues);
  ~PrivateCupsd();
  PrivateCupsd(const PrivateCupsd&) = delete;
  PrivateCupsd& operator=(const PrivateCupsd&) = delete;

  // What a CUPS client is given as its server.
  std::string socketPath() const { return (dir_ / "cups.sock").string(); }
  // Where the queue's device writes each job.
  std::filesystem::path outputOf(const std::string& queue) const;
  std::string log() const;

 private:
  void writeConfiguration(const std::vector<std::string>& queues);
  void start();
  bool accepting() const;
  void stop();

  TempDir temp_;
  std::filesystem::path dir_;
  pid_t pid_ = -1;
};

}  // namespace qb::test
