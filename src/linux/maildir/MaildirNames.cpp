#include "linux/maildir/MaildirNames.h"

#include "host/platform/Utf8.h"

#include <cstdint>

#include "host/platform/Error.h"

namespace qb::maildir {
namespace {

const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";

[[noreturn]] void badName(const std::string& text) {
  throw PlatformError(5, "Invalid folder name: " + text);
}

// UTF-8 to code points; malformed bytes are kept as U+FFFD rather than lost silently.
std::vector<char32_t> codePoints(const std::string& s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    char32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return out;
}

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

std::string decodeMailboxUtf7(const std::string& utf7) {
  std::string out;
  for (std::size_t i = 0; i < utf7.size(); ++i) {
    if (utf7[i] != '&') {
      out += utf7[i];
      continue;
    }
    std::size_t end = utf7.find('-', i);
    if (end == std::string::npos) badName(utf7);
    if (end == i + 1) {
      out += '&';
      i = end;
      continue;
    }
    std::uint32_t bits = 0;
    int nbits = 0;
    char32_t high = 0;
    for (std::size_t k = i + 1; k < end; ++k) {
      int v = b64Value(utf7[k]);
      if (v < 0) badName(utf7);
      bits = (bits << 6) | static_cast<std::uint32_t>(v);
      nbits += 6;
      if (nbits < 16) continue;
      nbits -= 16;
      char32_t unit = (bits >> nbits) & 0xFFFF;
      if (unit >= 0xD800 && unit < 0xDC00) {
        high = unit;
      } else if (unit >= 0xDC00 && unit < 0xE000 && high) {
        AppendUtf8(out, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
        high = 0;
      } else {
        AppendUtf8(out, unit);
      }
    }
    i = end;
  }
  return out;
}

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
  std::string text = decodeMailboxUtf7(level);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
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
  for (const std::string& level : levels) out += "." + encodeLevel(level);
  return out;
}

std::string childMaildirName(const std::string& parent, const std::string& childName) {
  std::vector<std::string> levels = splitMaildirName(parent);
  levels.push_back(childName);
  return joinMaildirName(levels);
}

std::string parentMaildirName(const std::string& maildirName) {
  std::vector<std::string> levels = splitMaildirName(maildirName);
  if (levels.size() <= 1) return kTopName;
  levels.pop_back();
  return joinMaildirName(levels);
}

bool isFolderDirName(const std::string& dirName) {
  return dirName.size() > 1 && dirName[0] == '.' && dirName != "..";
}

}  // namespace qb::maildir
