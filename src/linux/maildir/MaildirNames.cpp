/*
 * Converts folder names to Maildir++ directory names and back. Each level is escaped for '.', '/'
 * and '\', written in modified UTF-7, and joined to the others with '.'. Folder EntryIDs are these
 * names with ';' and '%' percent-escaped. Levels are read leniently, while decodeMailboxUtf7
 * throws on invalid input.
 */
#include "linux/maildir/MaildirNames.h"

#include "host/platform/Utf8.h"

#include <cstdint>

#include "host/platform/Error.h"

namespace qb::maildir {
namespace {

// The modified base64 alphabet of IMAP mailbox names, with ',' where standard base64 has '/';
// b64Value looks values up here.
const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";

[[noreturn]] void badName(const std::string& text) {
  throw PlatformError(ErrInvalidProcedureCall, "Invalid folder name: " + text);
}

// UTF-8 to code points; malformed bytes are kept as U+FFFD rather than lost silently.
std::vector<char32_t> codePoints(const std::string& s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    // The lead byte gives the length: 110xxxxx two bytes, 1110xxxx three, 11110xxx four. Any other
    // byte, or a sequence cut off by the end, yields one U+FFFD, and reading resumes at the next
    // byte.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // 0x7F >> len keeps the lead byte's payload bits; for "é" (C3 A9) that is 0x03, and (0x03 <<
    // 6) | 0x29 gives U+00E9.
    char32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return out;
}

// Writes the pending UTF-16 units as one shifted run "&...-" at 6 bits per character; the last
// character is zero-padded, so U+00E9 alone becomes "&AOk-".
void flushBase64(std::string& out, std::vector<std::uint16_t>& units) {
  if (units.empty()) return;
  out += '&';
  std::uint32_t bits = 0;
  int nbits = 0;
  for (std::uint16_t u : units) {
    bits = (bits << 16) | u;
    nbits += 16;
    while (nbits >= 6) {
      nbits -= 6;
      out += kB64[(bits >> nbits) & 0x3F];
    }
  }
  if (nbits > 0) out += kB64[(bits << (6 - nbits)) & 0x3F];
  out += '-';
  units.clear();
}

int b64Value(char c) {
  for (int i = 0; i < 64; ++i)
    if (kB64[i] == c) return i;
  return -1;
}

std::string hex2(unsigned char c) {
  const char* d = "0123456789abcdef";
  return std::string("\\") + d[c >> 4] + d[c & 15];
}

}  // namespace

std::string encodeMailboxUtf7(const std::string& utf8) {
  std::string out;
  std::vector<std::uint16_t> units;
  for (char32_t cp : codePoints(utf8)) {
    // Printable ASCII ends any shifted run and is written as it is, except '&', which becomes
    // "&-".
    if (cp >= 0x20 && cp <= 0x7E) {
      flushBase64(out, units);
      out += cp == '&' ? std::string("&-") : std::string(1, static_cast<char>(cp));
    } else if (cp >= 0x10000) {
      cp -= 0x10000;
      units.push_back(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
      units.push_back(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<std::uint16_t>(cp));
    }
  }
  flushBase64(out, units);
  return out;
}

namespace {

// Decodes the shifted run utf7[begin, end) (between "&" and "-") into out; false, with out
// unchanged, when the run is not valid modified base64 of UTF-16.
bool decodeShift(const std::string& utf7, std::size_t begin, std::size_t end, std::string& out) {
  std::string text;
  std::uint32_t bits = 0;
  int nbits = 0;
  char32_t high = 0;
  for (std::size_t k = begin; k < end; ++k) {
    int v = b64Value(utf7[k]);
    if (v < 0) return false;
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    nbits += 6;
    if (nbits < 16) continue;
    nbits -= 16;
    // Every 16 bits make one UTF-16 unit. A high surrogate waits for the next unit, which must be
    // a low one, and a low surrogate alone fails.
    char32_t unit = (bits >> nbits) & 0xFFFF;
    if (unit >= 0xD800 && unit < 0xDC00) {
      if (high) return false;
      high = unit;
    } else if (unit >= 0xDC00 && unit < 0xE000) {
      if (!high) return false;
      AppendUtf8(text, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
      high = 0;
    } else {
      if (high) return false;
      AppendUtf8(text, unit);
    }
  }
  // Left-over bits beyond a whole unit must be zero padding, as an encoder writes them.
  if (high || text.empty() || nbits >= 6 || (bits & ((1u << nbits) - 1)) != 0) return false;
  out += text;
  return true;
}

std::string decodeUtf7(const std::string& utf7, bool lenient) {
  std::string out;
  for (std::size_t i = 0; i < utf7.size(); ++i) {
    if (utf7[i] != '&') {
      // Modified UTF-7 is ASCII: raw 8-bit bytes are read only leniently, as UTF-8 that another
      // program wrote.
      if (!lenient && static_cast<unsigned char>(utf7[i]) >= 0x80) badName(utf7);
      out += utf7[i];
      continue;
    }
    std::size_t end = utf7.find('-', i);
    // A '-' right after '&' is the escaped '&'; otherwise the run up to the next '-' must decode.
    if (end == i + 1) {
      out += '&';
      i = end;
    } else if (end != std::string::npos && decodeShift(utf7, i + 1, end, out)) {
      i = end;
    } else if (lenient) {
      out += '&';  // a stray "&" another program wrote as it is
    } else {
      badName(utf7);
    }
  }
  return out;
}

}  // namespace

std::string decodeMailboxUtf7(const std::string& utf7) {
  return decodeUtf7(utf7, false);
}

// Escaping comes before UTF-7, so the "\2e" sequences are plain ASCII in the result: "a.b" becomes
// "a\2eb".
std::string encodeLevel(const std::string& name) {
  std::string escaped;
  for (char c : name) {
    if (c == '.' || c == '/' || c == '\\')
      escaped += hex2(static_cast<unsigned char>(c));
    else
      escaped += c;
  }
  return encodeMailboxUtf7(escaped);
}

std::string decodeLevel(const std::string& level) {
  // Names other programs wrote are taken leniently: raw UTF-8 and a stray "&" as they are.
  std::string text = decodeUtf7(level, true);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Escapes are undone after the UTF-7 decoding, the reverse of encodeLevel; only \2e, \2f and
    // \5c turn back, and other backslash text stays as it is.
    if (text[i] == '\\' && i + 2 < text.size()) {
      std::string code = text.substr(i + 1, 2);
      if (code == "2e" || code == "2f" || code == "5c") {
        out += static_cast<char>(std::stoi(code, nullptr, 16));
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::vector<std::string> splitMaildirName(const std::string& maildirName) {
  if (maildirName == kInboxName) return {kInboxName};
  if (maildirName == kTopName) return {};
  std::vector<std::string> levels;
  // Reading starts after the leading '.'; levels written by encodeLevel never hold a raw '.', so
  // each '.' separates two levels.
  std::size_t start = 1;
  while (start <= maildirName.size()) {
    std::size_t dot = maildirName.find('.', start);
    if (dot == std::string::npos) dot = maildirName.size();
    levels.push_back(decodeLevel(maildirName.substr(start, dot - start)));
    start = dot + 1;
  }
  return levels;
}

std::string joinMaildirName(const std::vector<std::string>& levels) {
  if (levels.empty()) return kTopName;
  if (levels.size() == 1 && levels[0] == kInboxName) return kInboxName;
  std::string out;
  // Each level gets a leading '.', so {"INBOX", "Sub"} becomes ".INBOX.Sub", while {"INBOX"} alone
  // stays the root.
  for (const std::string& level : levels) out += "." + encodeLevel(level);
  return out;
}

std::string childMaildirName(const std::string& parent, const std::string& childName) {
  // The parent keeps its own spelling: another program may have encoded it differently.
  std::string level = "." + encodeLevel(childName);
  // Under the top folder, a child named INBOX is the root itself; under the Inbox, the child goes
  // below ".INBOX".
  if (parent == kTopName) return childName == kInboxName ? std::string(kInboxName) : level;
  if (parent == kInboxName) return "." + std::string(kInboxName) + level;
  return parent + level;
}

std::string parentMaildirName(const std::string& maildirName) {
  if (maildirName == kInboxName || maildirName == kTopName) return kTopName;
  std::size_t dot = maildirName.rfind('.');
  if (dot == 0 || dot == std::string::npos) return kTopName;
  std::string parent = maildirName.substr(0, dot);
  return parent == "." + std::string(kInboxName) ? std::string(kInboxName) : parent;
}

bool isFolderDirName(const std::string& dirName) {
  return dirName.size() > 1 && dirName[0] == '.' && dirName != "..";
}

std::string folderEntryId(const std::string& maildirName) {
  std::string out;
  for (char c : maildirName) {
    // Escaping '%' as well keeps the mapping reversible: ".a;b" becomes ".a%3Bb".
    if (c == ';' || c == '%')
      out += c == ';' ? "%3B" : "%25";
    else
      out += c;
  }
  return out;
}

std::string maildirNameOfEntryId(const std::string& entryId) {
  std::string out;
  for (std::size_t i = 0; i < entryId.size(); ++i) {
    // A '%' not followed by 3B or 25 stays as it is, so ids without escapes read back unchanged.
    std::string code = entryId.substr(i, 3);
    if (code == "%3B" || code == "%25") {
      out += code == "%3B" ? ';' : '%';
      i += 2;
    } else {
      out += entryId[i];
    }
  }
  return out;
}

}  // namespace qb::maildir
