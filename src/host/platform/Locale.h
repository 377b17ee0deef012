#pragma once

#include <string>

namespace qb {

// The user's regional settings, as far as the add-in's texts depend on them: a check box value
// stored as text reads "Wahr" under a German locale and "True" under an English one, and file
// sizes use the locale's decimal separator.
class Locale {
 public:
  virtual ~Locale() = default;
  virtual std::string trueText() const = 0;
  virtual std::string falseText() const = 0;
  virtual std::string decimalSeparator() const = 0;
};

// A locale with fixed texts, for hosts that know the answers and for tests.
class FixedLocale : public Locale {
 public:
  FixedLocale(std::string trueText, std::string falseText, std::string decimalSeparator)
      : true_(std::move(trueText)),
        false_(std::move(falseText)),
        decimal_(std::move(decimalSeparator)) {}
  static FixedLocale english() { return {"True", "False", "."}; }
  static FixedLocale german() { return {"Wahr", "Falsch", ","}; }

  std::string trueText() const override { return true_; }
  std::string falseText() const override { return false_; }
  std::string decimalSeparator() const override { return decimal_; }

 private:
  std::string true_, false_, decimal_;
};

}  // namespace qb
