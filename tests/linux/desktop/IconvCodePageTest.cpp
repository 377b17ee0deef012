/*
 * Tests IconvCodePage, which converts text between UTF-8 and the single-byte Windows-1252 code
 * page in both directions. fromUtf8 returns the bytes together with a complete flag, and the flag
 * is false whenever a character had to become '?'. fits answers the same question without
 * converting.
 */
#include "linux/desktop/IconvCodePage.h"

#include <gtest/gtest.h>

using qb::desktop::IconvCodePage;

namespace {

TEST(IconvCodePageTest, ConvertsBothWays) {
  struct Case {
    const char* utf8;
    std::string cp1252;
  };
  const Case cases[] = {
      {"", ""},
      {"plain ASCII\r\n", "plain ASCII\r\n"},
      {"Grüße, Äpfel, Öl",
       "Gr\xFC\xDF"
       "e, \xC4pfel, \xD6l"},
      {"€ „quoted“ – …", "\x80 \x84quoted\x93 \x96 \x85"},
      {"\xC2\x81\xC2\x9D", "\x81\x9D"},  // the undefined bytes stand for the C1 controls
  };
  IconvCodePage page;
  for (const Case& c : cases) {
    auto encoded = page.fromUtf8(c.utf8);
    EXPECT_EQ(encoded.bytes, c.cp1252) << c.utf8;
    EXPECT_TRUE(encoded.complete) << c.utf8;
    EXPECT_EQ(page.toUtf8(c.cp1252), c.utf8);
  }
}

// Each of the 256 byte values turns into UTF-8 that converts back to the same byte, so toUtf8
// loses nothing.
TEST(IconvCodePageTest, EveryByteSurvivesARoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  IconvCodePage page;
  auto back = page.fromUtf8(page.toUtf8(all));
  EXPECT_TRUE(back.complete);
  EXPECT_EQ(back.bytes, all);
}

TEST(IconvCodePageTest, CharactersOutsideTheCodePageAreReported) {
  struct Case {
    const char* utf8;
    const char* cp1252;
  };
  const Case cases[] = {
      {"Zoë → Ζ", "Zo\xEB ? ?"},
      {"日本", "??"},
      {"a😀b", "a?b"},
      {"bad \xFF\xFE byte", "bad ?? byte"},  // not UTF-8 at all
      {"cut \xE2\x82", "cut ?"},             // sequence broken off at the end
  };
  IconvCodePage page;
  for (const Case& c : cases) {
    auto encoded = page.fromUtf8(c.utf8);
    EXPECT_EQ(encoded.bytes, c.cp1252) << c.utf8;
    EXPECT_FALSE(encoded.complete) << c.utf8;
    EXPECT_FALSE(page.fits(c.utf8)) << c.utf8;
  }
  // A literal '?' in the input does not count as a loss.
  EXPECT_TRUE(page.fits("Grüße € ?"));
}

// 5000 repetitions of four characters give 20000 bytes, one per character, which shows that long
// input converts in full both ways.
TEST(IconvCodePageTest, LongTextsConvertWhole) {
  std::string utf8;
  for (int i = 0; i < 5000; ++i) utf8 += "äöü€";
  IconvCodePage page;
  auto encoded = page.fromUtf8(utf8);
  EXPECT_EQ(encoded.bytes.size(), 20000u);
  EXPECT_EQ(page.toUtf8(encoded.bytes), utf8);
}

}  // namespace
