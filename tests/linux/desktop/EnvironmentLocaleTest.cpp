/*
 * Checks that EnvironmentLocale takes its true and false words from the messages locale name, and
 * its decimal separator from the numeric one, each independently of the other.
 */
#include "linux/desktop/EnvironmentLocale.h"

#include <gtest/gtest.h>

namespace qb::desktop {
namespace {

// The rows mix the two names to show that they are read separately: de_AT@euro with en_US numbers
// gives German words with a point, and empty names behave like C, giving English words and a
// point.
TEST(EnvironmentLocale, WordsAndSeparatorFollowTheLocaleNames) {
  struct Case {
    const char* messages;
    const char* numeric;
    const char* trueText;
    const char* falseText;
    const char* decimal;
  } cases[] = {
      {"de_DE.UTF-8", "de_DE.UTF-8", "Wahr", "Falsch", ","},
      {"de_AT@euro", "en_US.UTF-8", "Wahr", "Falsch", "."},
      {"en_GB.UTF-8", "de_CH.UTF-8", "True", "False", ","},
      {"fr_FR", "fr_FR", "Vrai", "Faux", ","},
      {"C.UTF-8", "C", "True", "False", "."},
      {"", "", "True", "False", "."},
  };
  for (const Case& c : cases) {
    EnvironmentLocale locale(c.messages, c.numeric);
    EXPECT_EQ(locale.trueText(), c.trueText) << c.messages;
    EXPECT_EQ(locale.falseText(), c.falseText) << c.messages;
    EXPECT_EQ(locale.decimalSeparator(), c.decimal) << c.numeric;
  }
}

}  // namespace
}  // namespace qb::desktop
