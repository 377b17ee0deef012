/*
 * Decodes UTF-8 one code point at a time and maps case for Latin, Greek and Cyrillic letters, then
 * rebuilds texts in lower or proper case. Both rebuilders walk the text with NextUtf8. They copy a
 * character's own bytes when its mapping is unchanged and re-encode only mapped ones with
 * AppendUtf8, so bytes that form no valid character pass through untouched.
 */
#include "engine/Utf8Text.h"

#include "host/platform/Utf8.h"

namespace qb {

namespace {

// Length of the sequence that a lead byte begins; 0 for a byte that begins none.
std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  // 0xC0, 0xC1 and leads above 0xF4 get 0, which NextUtf8 treats as a lone byte.
  return 0;
}

bool isWordSeparator(char32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == 0;
}

// Inside a block of Latin Extended-A where upper and lower case alternate.
bool inPairs(char32_t c, char32_t first, char32_t last) {
  return c >= first && c <= last;
}

}  // namespace

char32_t NextUtf8(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = sequenceLength(lead);
  if (length == 1 || length == 0 || at + length > text.size()) {
    ++at;
    return lead;
  }
  // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four. For
  // C3 BC this gives 0x03, then (0x03 << 6) | 0x3C = 0xFC, and at moves by 2.
  char32_t cp = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    // A byte that is no continuation ends the sequence early; only the lead is consumed, so the
    // next call starts at that byte.
    if ((next & 0xC0) != 0x80) {
      ++at;
      return lead;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and values beyond U+10FFFF are not characters.
  const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++at;
    return lead;
  }
  at += length;
  return cp;
}

char32_t UpperChar(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
  if (c == 0xFF) return 0x178;
  // In these blocks each capital sits on an even code point and its small letter on the next odd
  // one, so 0x101 gives 0x100.
  if ((inPairs(c, 0x100, 0x137) || inPairs(c, 0x14A, 0x177)) && c % 2 == 1 && c != 0x131)
    return c - 1;
  // Here the pairs start on odd code points, so the small letter is the even one: 0x13A gives
  // 0x139.
  if ((inPairs(c, 0x139, 0x148) || inPairs(c, 0x179, 0x17E)) && c % 2 == 0) return c - 1;
  if (c == 0x131) return 'I';
  if (c == 0x17F) return 'S';
  if (c >= 0x3B1 && c <= 0x3C9) return c == 0x3C2 ? 0x3A3 : c - 0x20;
  if (c == 0x3AC) return 0x386;
  if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
  if (c == 0x3CC) return 0x38C;
  if (c == 0x3CD || c == 0x3CE) return c - 0x3F;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  return c;
}

char32_t LowerChar(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
  if (c == 0x178) return 0xFF;
  if ((inPairs(c, 0x100, 0x137) || inPairs(c, 0x14A, 0x177)) && c % 2 == 0 && c != 0x130)
    return c + 1;
  if ((inPairs(c, 0x139, 0x148) || inPairs(c, 0x179, 0x17E)) && c % 2 == 1) return c + 1;
  if (c == 0x130) return 'i';
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 0x25;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 0x3F;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

std::string ProperCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool wordStart = true;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t from = at;
    const char32_t c = NextUtf8(text, at);
    // A byte that is no character is kept as it came.
    const bool character = c < 0x80 || at - from > 1;
    const char32_t mapped = !character || isWordSeparator(c) ? c
                            : wordStart                      ? UpperChar(c)
                                                             : LowerChar(c);
    if (mapped == c) {
      out.append(text.substr(from, at - from));
    } else {
      AppendUtf8(out, mapped);
    }
    // Any non-separator, a kept invalid byte included, puts the rest of the word in lower case.
    wordStart = isWordSeparator(c);
  }
  return out;
}

std::string LowerCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t from = at;
    const char32_t c = NextUtf8(text, at);
    const bool character = c < 0x80 || at - from > 1;
    const char32_t mapped = character ? LowerChar(c) : c;
    if (mapped == c) {
      out.append(text.substr(from, at - from));
    } else {
      AppendUtf8(out, mapped);
    }
  }
  return out;
}

}  // namespace qb
