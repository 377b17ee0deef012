/*
 * Checks two text helpers against tables of cases: ProperCase raises the first character of each
 * word and lowers the rest, taking multi-byte characters whole, and SameFirstCharacters compares
 * leading characters rather than bytes.
 */
#include "engine/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

namespace qb {
namespace {

TEST(Utf8Text, ProperCaseTakesWholeCharacters) {
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"über müller", "Über Müller"},
      {"ÉCOLE normale", "École Normale"},
      {"straße", "Straße"},  // ß has no one-letter capital
      {"ÿvonne łukasz", "Ÿvonne Łukasz"},
      {"иван петров", "Иван Петров"},
      {"ΑΘΗΝΑ", "Αθηνα"},
      {"mary-jane o'neil", "Mary-jane O'neil"},
      {"two  blanks\tand tab", "Two  Blanks\tAnd Tab"},
      {"1st place", "1st Place"},
      {"", ""},
      // Bytes that are no UTF-8 stay as they came.
      {"\xE9t\xE9 x", "\xE9t\xE9 X"},
  };
  // A word begins only after a blank or tab, as the hyphen and apostrophe rows show; the input is
  // streamed so a failure names its row.
  for (const auto& c : cases) EXPECT_EQ(ProperCase(c.text), c.expected) << c.text;
}

TEST(Utf8Text, SameFirstCharactersCountsCharacters) {
  const struct {
    const char* a;
    const char* b;
    std::size_t count;
    bool same;
  } cases[] = {
      {"Gelöschte Elemente", "Gelöschtes", 7, true},
      {"Gelöschte Elemente", "Gelöscxyz", 7, false},
      {"Sent Items 2023", "Sent Items", 5, true},
      {"Sen", "Sent Items", 5, false},
      {"Sen", "Sen", 5, true},
  };
  // With count 7, "Gelösch" spans 8 bytes because ö takes two. "Sen" matches "Sen" at count 5, yet
  // not "Sent Items", so a string ending early only matches one ending at the same place.
  for (const auto& c : cases) EXPECT_EQ(SameFirstCharacters(c.a, c.b, c.count), c.same) << c.b;
}

}  // namespace
}  // namespace qb
