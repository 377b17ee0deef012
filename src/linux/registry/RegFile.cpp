/*
 * Reads and writes regedit-style .reg files. Import first decodes the bytes into numbered UTF-8
 * lines according to the byte-order mark and header. Parser then walks those lines once into
 * RegFileKey records, and importRegFile writes only the HKEY_CURRENT_USER records inside one
 * registry transaction, reporting the rest as skipped. Export walks a key and its subkeys depth
 * first into version 5 text with CR LF line ends and returns it as UTF-16LE behind an FF FE mark.
 * Parse errors carry a 1-based line number through RegFileError.
 */
#include "linux/registry/RegFile.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/platform/Error.h"
#include "linux/common/DurableFile.h"
#include "linux/registry/SqliteRegistry.h"
#include "linux/registry/Text.h"

namespace qb::registry {

namespace {

constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeader4 = "REGEDIT4";

// number is the 1-based physical line, kept because continued hex values consume several lines.
struct Line {
  int number;
  std::string text;
};

struct Decoded {
  std::vector<Line> lines;
  bool regedit4 = false;
};

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// CR, LF and CR LF each end a line. For example, "a\r\nb\n" gives "a", "b" and a final "", and
// empty text gives one empty line.
std::vector<Line> splitLines(std::string_view text) {
  std::vector<Line> lines;
  int number = 1;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\n' && text[i] != '\r') continue;
    lines.push_back({number++, std::string(text.substr(start, i - start))});
    if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  return lines;
}

// UTF-16 of either byte order to UTF-8; an unpaired surrogate or an odd trailing byte names its
// line.
std::string decodeUtf16(std::string_view bytes, bool bigEndian) {
  // Swapping each byte pair turns big-endian input into little-endian, so one decoder serves both
  // orders.
  std::vector<std::uint8_t> le(bytes.begin(), bytes.end());
  if (bigEndian)
    for (std::size_t i = 0; i + 1 < le.size(); i += 2) std::swap(le[i], le[i + 1]);
  bool valid = true;
  std::string text = utf16leToUtf8(le.data(), le.size(), &valid);
  if (!valid) {
    // Assumes the decoder marks bad input with U+FFFD; the error names the line holding the first
    // such mark, or the last line when none is found.
    const std::size_t bad = text.find("\xEF\xBF\xBD");
    const std::size_t upTo = bad == std::string::npos ? text.size() : bad;
    int line = 1;
    for (std::size_t i = 0; i < upTo; ++i)
      if (text[i] == '\n') ++line;
    throw RegFileError(line, "the text is not valid UTF-16");
  }
  return text;
}

Decoded decode(std::string_view bytes) {
  Decoded d;
  std::string text;
  // FF FE means UTF-16LE and FE FF means UTF-16BE. A UTF-8 mark is dropped, and text without any
  // mark is used as it is.
  if (startsWith(bytes, "\xFF\xFE")) {
    text = decodeUtf16(bytes.substr(2), false);
  } else if (startsWith(bytes, "\xFE\xFF")) {
    text = decodeUtf16(bytes.substr(2), true);
  } else {
    if (startsWith(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
    text = std::string(bytes);
  }
  d.lines = splitLines(text);
  d.regedit4 = !d.lines.empty() && trim(d.lines[0].text) == kHeader4;
  // A REGEDIT4 file that is not UTF-16 is read line by line as the 8-bit code page, so the UTF-8
  // check below never applies to it.
  if (d.regedit4 && !startsWith(bytes, "\xFF\xFE") && !startsWith(bytes, "\xFE\xFF")) {
    for (Line& l : d.lines) l.text = cp1252ToUtf8(l.text);
    return d;
  }
  // Every other file must be valid UTF-8, and the error names the first bad line.
  for (const Line& l : d.lines) {
    bool valid = true;
    decodeUtf8(l.text, &valid);
    if (!valid) throw RegFileError(l.number, "the text is not valid UTF-8");
  }
  return d;
}

// "text" with regedit's two escapes, \\ and \". Any other backslash stays as it is, which is
// also what regedit makes of it. Returns the position after the closing quote.
std::size_t parseQuoted(std::string_view s, std::size_t pos, std::string& out, int line) {
  // Assumes s[pos] is the opening quote. For example, "a\"b" reads as a"b, while "c:\x" keeps its
  // backslash.
  for (std::size_t i = pos + 1; i < s.size(); ++i) {
    if (s[i] == '"') return i + 1;
    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) ++i;
    out += s[i];
  }
  throw RegFileError(line, "the closing quote is missing");
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Allowing at most 8 digits keeps the value within 32 bits, so n cannot overflow; empty text or a
// non-hex digit gives nullopt.
std::optional<std::uint32_t> parseHexNumber(std::string_view s, std::size_t maxDigits) {
  if (s.empty() || s.size() > maxDigits) return std::nullopt;
  std::uint32_t n = 0;
  for (const char c : s) {
    const int d = hexDigit(c);
    if (d < 0) return std::nullopt;
    n = n * 16 + static_cast<std::uint32_t>(d);
  }
  return n;
}

// One physical line of hex bytes: "01,02,ff" with an optional trailing comma.
void parseHexBytes(std::string_view s, int line, std::vector<std::uint8_t>& out) {
  // One trailing comma is allowed: "01, ff," gives {0x01, 0xff}. An empty token, as in "01,,02",
  // throws.
  s = trim(s);
  if (s.empty()) return;
  if (s.back() == ',') s.remove_suffix(1);
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = s.find(',', start);
    // When no comma is left, comma - start is larger than the rest of the text, so substr takes
    // the last token.
    const std::string_view token = trim(s.substr(start, comma - start));
    const auto byte = parseHexNumber(token, 2);
    if (!byte) throw RegFileError(line, "\"" + std::string(token) + "\" is not a hexadecimal byte");
    out.push_back(static_cast<std::uint8_t>(*byte));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
}

// Text stored as bytes (hex(1), hex(2)): UTF-16LE in version 5 files, the 8-bit code page in
// REGEDIT4 files, normally with one terminating NUL. Anything that is not clean text stays bytes.
RegValue bytesAsText(std::vector<std::uint8_t> bytes, bool regedit4) {
  // One trailing NUL is dropped and the rest is converted from the code page to UTF-8.
  if (regedit4) {
    std::string_view s(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!s.empty() && s.back() == '\0') s.remove_suffix(1);
    return RegValue::fromText(cp1252ToUtf8(s));
  }
  // An odd byte count cannot be UTF-16, so the value stays as bytes.
  if (bytes.size() % 2 != 0) return RegValue::fromBytes(std::move(bytes));
  std::size_t size = bytes.size();
  // Only one NUL pair is removed; for example, 61 00 00 00 gives "a".
  if (size >= 2 && bytes[size - 1] == 0 && bytes[size - 2] == 0) size -= 2;
  bool valid = true;
  std::string text = utf16leToUtf8(bytes.data(), size, &valid);
  // Invalid UTF-16 keeps the original bytes, terminator included.
  if (!valid) return RegValue::fromBytes(std::move(bytes));
  return RegValue::fromText(std::move(text));
}

RegValue typedBytes(unsigned type, std::vector<std::uint8_t> bytes, bool regedit4) {
  switch (type) {
    case 1:  // REG_SZ
    case 2:  // REG_EXPAND_SZ: kept unexpanded, as the add-in reads it
      return bytesAsText(std::move(bytes), regedit4);
    // Only exactly four bytes make a number; for example, 01,02,00,00 gives 0x201, which is 513.
    case 4:  // REG_DWORD (little-endian)
      if (bytes.size() == 4)
        return RegValue::fromNumber(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                                    (static_cast<std::uint32_t>(bytes[3]) << 24));
      [[fallthrough]];
    default:
      return RegValue::fromBytes(std::move(bytes));
  }
}

class Parser {
 public:
  explicit Parser(Decoded d) : d_(std::move(d)) {}

  // Both headers are compared after trimming. Lines are then read from the second one on, and
  // blank lines and lines starting with ';' are skipped.
  std::vector<RegFileKey> run() {
    if (d_.lines.empty() ||
        (trim(d_.lines[0].text) != kHeader5 && trim(d_.lines[0].text) != kHeader4))
      throw RegFileError(1, "this is not a registry file (the first line must be \"" +
                                std::string(kHeader5) + "\" or \"REGEDIT4\")");
    for (i_ = 1; i_ < d_.lines.size(); ++i_) {
      const std::string_view text = trim(d_.lines[i_].text);
      if (text.empty() || text.front() == ';') continue;
      if (text.front() == '[')
        keyLine(text);
      else
        valueLine(text);
    }
    return std::move(keys_);
  }

 private:
  // i_ also moves forward while hexData reads continued lines, so errors name the physical line
  // being read.
  int line() const { return d_.lines[i_].number; }

  // For example, "[-HKEY_CURRENT_USER\Software\X]" gives remove, the root "HKEY_CURRENT_USER" and
  // the path "Software\X"; "[HKCU]" gives an empty path.
  void keyLine(std::string_view text) {
    if (text.back() != ']') throw RegFileError(line(), "the key name lacks its closing \"]\"");
    std::string_view name = text.substr(1, text.size() - 2);
    RegFileKey key;
    key.line = line();
    if (!name.empty() && name.front() == '-') {
      key.remove = true;
      name.remove_prefix(1);
    }
    const std::size_t sep = name.find('\\');
    key.rootName = std::string(name.substr(0, sep));
    key.root = rootOf(key.rootName);
    const auto levels = splitKeyPath(sep == std::string_view::npos ? "" : name.substr(sep + 1));
    if (!levels) throw RegFileError(line(), "the key name has an empty level (\"\\\\\")");
    // The path is rebuilt from the split levels, joined by single backslashes.
    for (const std::string& level : *levels) key.path += (key.path.empty() ? "" : "\\") + level;
    keys_.push_back(std::move(key));
  }

  // Matching ignores case and accepts both full and short root names. The other known roots are
  // accepted but marked Other, and an unknown name throws.
  RegFileRoot rootOf(const std::string& name) const {
    const std::string upper = foldCase(name);
    if (upper == "hkey_current_user" || upper == "hkcu") return RegFileRoot::CurrentUser;
    if (upper == "hkey_local_machine" || upper == "hklm") return RegFileRoot::LocalMachine;
    for (const char* other :
         {"hkey_classes_root", "hkey_users", "hkey_current_config", "hkcr", "hku", "hkcc"})
      if (upper == other) return RegFileRoot::Other;
    throw RegFileError(line(), "\"" + name + "\" is not a registry root key");
  }

  void valueLine(std::string_view text) {
    if (keys_.empty()) throw RegFileError(line(), "a value stands before the first [key]");
    RegFileValue value;
    value.line = line();
    std::size_t pos;
    // "@" is the default value, so its name stays "".
    if (text.front() == '@') {
      pos = 1;
    } else if (text.front() == '"') {
      pos = parseQuoted(text, 0, value.name, line());
    } else {
      throw RegFileError(line(), "expected \"name\"=value, @=value or [key]");
    }
    std::string_view rest = trim(text.substr(pos));
    if (rest.empty() || rest.front() != '=')
      throw RegFileError(line(), "expected \"=\" after the value name");
    rest = trim(rest.substr(1));
    // A value under a [-key] section is an error rather than being ignored.
    if (keys_.back().remove) throw RegFileError(line(), "a deleted key [-...] cannot have values");
    value.value = data(rest);
    keys_.back().values.push_back(std::move(value));
  }

  std::optional<RegValue> data(std::string_view rest) {
    // "-" yields nullopt, which importRegFile and MachineHive both treat as deleting the value.
    if (rest == "-") return std::nullopt;
    if (!rest.empty() && rest.front() == '"') {
      std::string text;
      const std::size_t end = parseQuoted(rest, 0, text, line());
      const std::string_view tail = trim(rest.substr(end));
      // After quoted text, only a ';' comment may follow; dword: and hex: data take no comment.
      if (!tail.empty() && tail.front() != ';')
        throw RegFileError(line(), "unexpected text after the closing quote");
      return RegValue::fromText(std::move(text));
    }
    // The prefix matches in any case; for example, "DWORD:0000002a" gives 42, and a 9-digit number
    // throws.
    if (startsWith(foldCase(rest.substr(0, 6)), "dword:")) {
      const auto n = parseHexNumber(trim(rest.substr(6)), 8);
      if (!n) throw RegFileError(line(), "dword: needs 1 to 8 hexadecimal digits");
      return RegValue::fromNumber(*n);
    }
    if (startsWith(foldCase(rest.substr(0, 3)), "hex")) return hexData(rest.substr(3));
    throw RegFileError(line(), "unknown value type (expected \"text\", dword:, hex: or -)");
  }

  RegValue hexData(std::string_view rest) {
    // Plain "hex:" is REG_BINARY. The n of hex(n) is read as hexadecimal, so "hex(b):" gives type
    // 11.
    unsigned type = 3;  // REG_BINARY
    if (!rest.empty() && rest.front() == '(') {
      const std::size_t close = rest.find(')');
      const auto n = close == std::string_view::npos ? std::nullopt
                                                     : parseHexNumber(rest.substr(1, close - 1), 8);
      if (!n) throw RegFileError(line(), "hex(n) needs a hexadecimal type number");
      type = *n;
      rest = rest.substr(close + 1);
    }
    if (rest.empty() || rest.front() != ':') throw RegFileError(line(), "expected \":\" after hex");
    rest.remove_prefix(1);
    std::vector<std::uint8_t> bytes;
    // A trailing "\" continues the bytes on the next line.
    while (true) {
      rest = trim(rest);
      const bool continued = !rest.empty() && rest.back() == '\\';
      if (continued) rest.remove_suffix(1);
      parseHexBytes(rest, line(), bytes);
      if (!continued) break;
      if (i_ + 1 >= d_.lines.size())
        throw RegFileError(line(), "the file ends inside a continued value");
      ++i_;
      rest = d_.lines[i_].text;
    }
    return typedBytes(type, std::move(bytes), d_.regedit4);
  }

  Decoded d_;
  std::size_t i_ = 0;
  std::vector<RegFileKey> keys_;
};

// ---- export ----

std::string regQuoted(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// regedit keeps lines of hex bytes within 80 columns, continuing them with ",\" and two spaces.
std::string hexLines(std::string line, const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const bool last = i + 1 == bytes.size();
    if (line.size() + (last ? 2 : 3) > 78) {
      out += line + "\\\r\n";
      line = "  ";
    }
    line += kDigits[bytes[i] >> 4];
    line += kDigits[bytes[i] & 0xF];
    if (!last) line += ',';
  }
  return out + line + "\r\n";
}

std::string valueLineOf(const std::string& name, const RegValue& value) {
  const std::string lhs = (name.empty() ? std::string("@") : regQuoted(name)) + "=";
  switch (value.type) {
    case RegType::Number: {
      char buf[16];
      // For example, 42 is written as dword:0000002a.
      std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(value.number));
      return lhs + buf + "\r\n";
    }
    case RegType::Bytes:
      return hexLines(lhs + "hex:", value.bytes);
    case RegType::Text:
      // A quoted string cannot hold a line break or a NUL; regedit writes such text as hex(1).
      if (value.text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
        std::vector<std::uint8_t> bytes = utf8ToUtf16le(value.text);
        // The NUL pair terminates the text; bytesAsText removes it again on import.
        bytes.insert(bytes.end(), {0, 0});
        return hexLines(lhs + "hex(1):", bytes);
      }
      return lhs + regQuoted(value.text) + "\r\n";
  }
  return {};
}

// Writes the default value first, then the named values in the order the registry gives them, then
// a blank line, then each subkey recursively, parents before children.
void exportKey(Registry& registry, RegRoot root, const std::string& rootName,
               const std::string& path, std::string& out) {
  out += "[" + rootName + (path.empty() ? "" : "\\" + path) + "]\r\n";
  auto values = registry.values(root, path);
  for (const auto& [name, value] : values)
    if (name.empty()) out += valueLineOf(name, value);
  for (const auto& [name, value] : values)
    if (!name.empty()) out += valueLineOf(name, value);
  out += "\r\n";
  for (const std::string& child : registry.subKeys(root, path))
    exportKey(registry, root, rootName, path.empty() ? child : path + "\\" + child, out);
}

// The key path with each level spelled as stored.
std::string storedPath(Registry& registry, RegRoot root, const std::string& key) {
  const auto levels = splitKeyPath(key);
  if (!levels || !registry.keyExists(root, key))
    throw PlatformError(ErrFileNotFound, "The registry key \"" + key + "\" does not exist.");
  std::string path;
  for (const std::string& level : *levels) {
    std::string stored = level;
    for (const std::string& child : registry.subKeys(root, path))
      if (foldCase(child) == foldCase(level)) stored = child;
    path += (path.empty() ? "" : "\\") + stored;
  }
  return path;
}

}  // namespace

RegFileError::RegFileError(int line, const std::string& message)
    : PlatformError(ErrInvalidProcedureCall, "Line " + std::to_string(line) + ": " + message),
      line_(line) {}

std::vector<RegFileKey> parseRegFile(std::string_view bytes) {
  return Parser(decode(bytes)).run();
}

// The whole file is parsed, and deleting the HKEY_CURRENT_USER root is refused, before the
// transaction starts, so these errors leave the registry unchanged.
RegImportReport importRegFile(SqliteRegistry& registry, std::string_view bytes) {
  const std::vector<RegFileKey> keys = parseRegFile(bytes);
  RegImportReport report;
  for (const RegFileKey& key : keys)
    if (key.root == RegFileRoot::CurrentUser && key.remove && key.path.empty())
      throw RegFileError(key.line, "the root key HKEY_CURRENT_USER cannot be deleted");
  registry.transaction([&] {
    for (const RegFileKey& key : keys) {
      // Each section of any other root is listed in report.skipped with its line number and the
      // reason.
      if (key.root != RegFileRoot::CurrentUser) {
        report.skipped.push_back(
            "Line " + std::to_string(key.line) + ": [" + key.rootName +
            (key.path.empty() ? "" : "\\" + key.path) + "] skipped: " +
            (key.root == RegFileRoot::LocalMachine
                 ? "HKEY_LOCAL_MACHINE is read-only (its values come from machine.reg)"
                 : "only HKEY_CURRENT_USER is imported"));
        continue;
      }
      // keys counts every HKEY_CURRENT_USER section, deletions included.
      ++report.keys;
      if (key.remove) {
        // deleted grows only when deleteTree or deleteValue reports that something was removed.
        if (registry.deleteTree(RegRoot::CurrentUser, key.path)) ++report.deleted;
        continue;
      }
      // The key is created even when its section has no values, so an empty section still makes
      // the key.
      registry.createKey(RegRoot::CurrentUser, key.path);
      for (const RegFileValue& v : key.values) {
        if (!v.value) {
          if (registry.deleteValue(RegRoot::CurrentUser, key.path, v.name)) ++report.deleted;
          continue;
        }
        registry.setValue(RegRoot::CurrentUser, key.path, v.name, *v.value);
        ++report.values;
      }
    }
  });
  return report;
}

RegImportReport importRegFile(SqliteRegistry& registry, const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened is reported as not found; a read failure after opening is
  // reported as an access error.
  if (!in) throw PlatformError(ErrFileNotFound, "File not found: " + file.string());
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  if (in.bad()) throw PlatformError(ErrPathAccess, "Path/File access error: " + file.string());
  return importRegFile(registry, std::string_view(bytes));
}

std::string exportRegFile(Registry& registry, RegRoot root, const std::string& key) {
  // Any root other than CurrentUser is written as HKEY_LOCAL_MACHINE.
  const std::string rootName =
      root == RegRoot::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
  std::string text = std::string(kHeader5) + "\r\n\r\n";
  exportKey(registry, root, rootName, storedPath(registry, root, key), text);
  // The UTF-16LE text behind an FF FE mark is the form that decode reads back as version 5.
  const std::vector<std::uint8_t> utf16 = utf8ToUtf16le(text);
  std::string bytes = "\xFF\xFE";
  bytes.append(reinterpret_cast<const char*>(utf16.data()), utf16.size());
  return bytes;
}

void exportRegFile(Registry& registry, RegRoot root, const std::string& key,
                   const std::filesystem::path& file) {
  // Writes the same bytes the string overload returns, through linux_::replaceAtomically.
  linux_::replaceAtomically(file, exportRegFile(registry, root, key));
}

}  // namespace qb::registry
