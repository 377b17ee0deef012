/*
 * Converts text between UTF-8, UTF-16LE and Windows-1252, and produces the folded form in which
 * registry names compare. UTF-8 decoding goes through nextUtf8, which rejects overlong forms,
 * surrogates and code points above 0x10FFFF. On such input foldCase copies the bytes through
 * unchanged, while decodeUtf8 substitutes U+FFFD and clears the caller's flag; utf16leToUtf8
 * treats unpaired surrogates the same way. splitKeyPath turns a backslash path into the levels
 * that key lookups walk.
 */
#include "linux/registry/Text.h"

#include "host/platform/Utf8.h"

namespace qb::registry {

namespace {

// Lower-cases capitals in the ranges below by fixed offsets, e.g. 'A' (0x41) becomes 0x61 and
// 0x401 becomes 0x451. Every other code point comes back unchanged, so folding reaches only these
// ranges.
char32_t lowerCodePoint(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c == 0x178) return 0xFF;
  // Latin Extended-A pairs an upper-case letter with the next code point; which one of the two
  // is upper case flips at U+0138 and again at U+0149.
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (c % 2 == 0) ? c + 1 : c;
  // Example: 0x100 is even, so it becomes 0x101 while 0x101 stays as it is. Past the first flip,
  // 0x139 is odd and becomes 0x13A.
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 1) ? c + 1 : c;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

// Length of the UTF-8 sequence at s[i] and its code point; 0 when the sequence is invalid.
std::size_t nextUtf8(std::string_view s, std::size_t i, char32_t& cp) {
  // Stray continuation bytes and lead bytes above 0xF7 fall to the final else and are rejected.
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t len;
  char32_t min;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the input is invalid.
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms fail the minimum: C0 80 decodes to 0, which is below 0x80, so the function
  // returns 0.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

std::string foldCase(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp;
    const std::size_t len = nextUtf8(utf8, i, cp);
    // An invalid byte is copied unchanged and decoding resumes at the next byte, so foldCase never
    // alters bytes it cannot read.
    if (len == 0) {
      out += utf8[i++];
      continue;
    }
    AppendUtf8(out, lowerCodePoint(cp));
    i += len;
  }
  return out;
}

std::u32string decodeUtf8(std::string_view utf8, bool* valid) {
  std::u32string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp;
    const std::size_t len = nextUtf8(utf8, i, cp);
    // valid is only ever set to false, never to true, so the caller must initialize it. Each bad
    // byte becomes one U+FFFD.
    if (len == 0) {
      if (valid) *valid = false;
      out += U'\uFFFD';
      ++i;
      continue;
    }
    out += cp;
    i += len;
  }
  return out;
}

std::vector<std::uint8_t> utf8ToUtf16le(std::string_view utf8) {
  std::vector<std::uint8_t> out;
  out.reserve(utf8.size() * 2);
  auto unit = [&out](char32_t u) {
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  };
  for (char32_t cp : decodeUtf8(utf8)) {
    // A code point above 0xFFFF becomes a surrogate pair: 0x1F600 minus 0x10000 is 0xF600, which
    // gives 0xD800+0x3D and then 0xDC00+0x200.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

std::string utf16leToUtf8(const std::uint8_t* data, std::size_t size, bool* valid) {
  std::string out;
  out.reserve(size);
  const std::size_t units = size / 2;
  for (std::size_t i = 0; i < units; ++i) {
    char32_t u = data[2 * i] | (data[2 * i + 1] << 8);
    // A high surrogate joins the next unit only when that unit is a low surrogate; otherwise it
    // falls through to the check below.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const char32_t lo = data[2 * i + 2] | (data[2 * i + 3] << 8);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        ++i;
        continue;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF) {
      if (valid) *valid = false;
      u = 0xFFFD;
    }
    AppendUtf8(out, u);
  }
  // A trailing odd byte is dropped and flagged.
  if (size % 2 != 0 && valid) *valid = false;
  return out;
}

std::optional<std::vector<std::string>> splitKeyPath(std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  std::vector<std::string> levels;
  if (path.empty()) return levels;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = path.find('\\', start);
    // When no backslash follows, end - start runs past the end of the path and substr takes the
    // rest.
    const std::string_view level = path.substr(start, end - start);
    if (level.empty()) return std::nullopt;
    levels.emplace_back(level);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return levels;
}

std::string cp1252ToUtf8(std::string_view bytes) {
  // 0x80..0x9F are the only code points where Windows-1252 differs from Latin-1; the five
  // unassigned ones map to themselves as Windows' own conversion does.
  static constexpr char32_t k80[32] = {
      0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    // Bytes outside 0x80..0x9F keep their value as the code point, so each byte yields exactly one
    // code point.
    AppendUtf8(out, (b >= 0x80 && b <= 0x9F) ? k80[b - 0x80] : char32_t{b});
  }
  return out;
}

}  // namespace qb::registry
