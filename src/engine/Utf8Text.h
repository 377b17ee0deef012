#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

// Character counts and cuts of UTF-8 texts: the 255-character and 20-character limits of the
// filing rules count characters, not bytes.
namespace qb {

inline bool IsUtf8Continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

inline std::size_t Utf8Length(std::string_view text) {
  std::size_t count = 0;
  for (char c : text)
    if (!IsUtf8Continuation(c)) ++count;
  return count;
}

// The first `count` characters.
inline std::string Utf8Left(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t seen = 0; i < text.size(); ++i) {
    if (!IsUtf8Continuation(text[i]) && seen++ == count) break;
  }
  return std::string(text.substr(0, i));
}

// True when both texts begin with the same `count` characters (a shorter text counts with all
// its characters), as the folder-name tests compare names by their first characters.
inline bool SameFirstCharacters(std::string_view a, std::string_view b, std::size_t count) {
  return Utf8Left(a, count) == Utf8Left(b, count);
}

// The code point that begins at `at`, and `at` moved past it. A byte that does not begin a
// valid UTF-8 sequence comes back as itself (so as a value below 0x100) and is passed over alone.
char32_t NextUtf8(std::string_view text, std::size_t& at);

// Simple case mapping of one character: Latin (Basic, Latin-1, Extended-A), Greek and Cyrillic
// letters; every other character stays as it is.
char32_t UpperChar(char32_t c);
char32_t LowerChar(char32_t c);

// Every letter in lower case by LowerChar ("ANBEI ERHÄLTST DU" gives "anbei erhältst du").
std::string LowerCase(std::string_view text);

// Proper case: the first character of every word upper case, the rest lower case; words are
// separated by blanks, tabs and line breaks ("über müller" gives "Über Müller").
std::string ProperCase(std::string_view text);

inline char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string AsciiLower(std::string text) {
  for (char& c : text) c = AsciiLower(c);
  return text;
}

// True when the texts are equal but for the case of ASCII letters (digests, file names).
inline bool SameAnyCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

}  // namespace qb
