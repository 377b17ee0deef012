#pragma once

#include <stdexcept>
#include <string>

namespace qb {

// The one error type of the platform layer. The number follows the host's conventions where the
// add-in looks at it (5 "Invalid procedure call", 53 "File not found", 70 "Permission denied",
// 75 "Path/File access error", ...); the description is the text ErrHandler reports.
class PlatformError : public std::runtime_error {
 public:
  PlatformError(long number, const std::string& description)
      : std::runtime_error(description), number_(number) {}

  long number() const { return number_; }
  std::string description() const { return what(); }

 private:
  long number_;
};

}  // namespace qb
