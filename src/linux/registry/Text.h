#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Text helpers of the registry: the case folding that makes key and value names compare as on
// Windows, and the UTF-16 and Windows-1252 conversions that regedit's files need.
namespace qb::registry {

// The comparison form of a key or value name. Windows compares names through an upper-case
// table; we fold the scripts a mail user meets (Latin, Greek, Cyrillic) to lower case, which
// gives the same equivalence for them. Bytes that are not valid UTF-8 stay as they are.
std::string foldCase(std::string_view utf8);

// Decodes UTF-8 to code points; invalid sequences give U+FFFD so that nothing is dropped
// silently. `valid` (when given) is set false at the first invalid sequence.
std::u32string decodeUtf8(std::string_view utf8, bool* valid = nullptr);

// UTF-8 to UTF-16LE bytes and back. The decoder gives U+FFFD for an unpaired surrogate and sets
// `valid` false.
std::vector<std::uint8_t> utf8ToUtf16le(std::string_view utf8);
std::string utf16leToUtf8(const std::uint8_t* data, std::size_t size, bool* valid = nullptr);

// The levels of a key path. Leading and trailing "\" are ignored; "" is the root itself. An empty
// level inside the path ("a\\b") is not a key name: nullopt.
std::optional<std::vector<std::string>> splitKeyPath(std::string_view path);

// Windows-1252 (the 8-bit code page of REGEDIT4 files) to UTF-8.
std::string cp1252ToUtf8(std::string_view bytes);

}  // namespace qb::registry
