#pragma once

#include <string>

namespace qb {

// The outside component that receives the add-in's error reports and shows the program
// information. ErrHandler answers whether the reporting procedure should end (true) or go on with
// its next statement (false).
class ErrorReporter {
 public:
  virtual ~ErrorReporter() = default;
  virtual bool ErrHandler(const std::string& source, const std::string& description, long number,
                          long line) = 0;
  virtual void ShowAboutInfo(const std::string& language) = 0;
};

}  // namespace qb
