#pragma once

#include <ctime>
#include <functional>
#include <ostream>
#include <string>

#include "forms/UserInterface.h"
#include "host/platform/ErrorReporter.h"
#include "host/platform/KnownFolders.h"

namespace qb {

// The error reporter of the Linux build: each report goes, with its time, to "ErrorReporter.log"
// in the application-data folder and to stderr, and the failing procedure ends.
class ErrorLog : public ErrorReporter {
 public:
  ErrorLog(KnownFolders& folders, forms::UserInterface& ui, std::ostream& err, std::string version);

  bool ErrHandler(const std::string& source, const std::string& description, long number,
                  long line) override;
  void ShowAboutInfo(const std::string& language) override;

  // The log file; "" when the application-data folder cannot be determined.
  std::string logFile() const;
  // Tests fix the clock.
  void setClock(std::function<std::time_t()> clock) { clock_ = std::move(clock); }

 private:
  KnownFolders& folders_;
  forms::UserInterface& ui_;
  std::ostream& err_;
  std::string version_;
  std::function<std::time_t()> clock_;
};

}  // namespace qb
