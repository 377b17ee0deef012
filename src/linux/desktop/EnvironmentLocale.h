#pragma once

#include <string>

#include "host/platform/Locale.h"

namespace qb::desktop {

// The user's locale as the environment names it (LC_ALL, then LC_MESSAGES or LC_NUMERIC, then
// LANG): the words a check box value is stored as, and the decimal separator.
class EnvironmentLocale : public Locale {
 public:
  // messages: the locale name for texts ("de_DE.UTF-8"); numeric: the one for numbers.
  EnvironmentLocale(const std::string& messages, const std::string& numeric);
  static EnvironmentLocale fromEnvironment();

  std::string trueText() const override { return true_; }
  std::string falseText() const override { return false_; }
  std::string decimalSeparator() const override { return decimal_; }

 private:
  std::string true_, false_, decimal_;
};

}  // namespace qb::desktop
