#pragma once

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

inline std::string AsciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace qb
