// The sanitiser of the HTML made from rich-text bodies: whatever comes in, what comes out runs
// no script in a browser. The output is read back with a tokenizer that follows the HTML
// standard's (tags, attributes, comments, raw text elements, character references in attribute
// values) and checked for script elements, event handler attributes and script URLs. It is read
// twice: as HTML, where <style>, <textarea>, <title>, <xmp> and the like hold raw text, and as
// foreign content (inside <svg> or <math>), where the same elements hold markup; a browser may
// take it either way.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "FuzzCheck.h"
#include "linux/maildir/RtfToHtml.h"

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
bool isAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string lower(std::string s) {
  for (char& c : s) c = lower(c);
  return s;
}
bool startsWithNoCase(std::string_view s, std::size_t at, std::string_view prefix) {
  if (at > s.size() || s.size() - at < prefix.size()) return false;
  for (std::size_t k = 0; k < prefix.size(); ++k)
    if (lower(s[at + k]) != prefix[k]) return false;
  return true;
}

// An attribute value as the browser hands it to the URL parser: character references decoded
// (numeric ones, the named ones that make a scheme: colon, tab, new line, and the markup ones).
std::string decodeValue(const std::string& v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '&') {
      out += v[i];
      continue;
    }
    if (i + 1 < v.size() && v[i + 1] == '#') {
      std::size_t j = i + 2;
      const bool hex = j < v.size() && (v[j] == 'x' || v[j] == 'X');
      if (hex) ++j;
      const std::size_t digits = j;
      unsigned long code = 0;
      while (j < v.size() && (hex ? std::isxdigit(static_cast<unsigned char>(v[j]))
                                  : std::isdigit(static_cast<unsigned char>(v[j])))) {
        const char c = lower(v[j]);
        code =
            code * (hex ? 16 : 10) + static_cast<unsigned long>(c <= '9' ? c - '0' : c - 'a' + 10);
        if (code > 0x10FFFF) code = 0x110000;
        ++j;
      }
      if (j > digits) {
        if (j < v.size() && v[j] == ';') ++j;
        out += code > 0 && code < 0x80 ? static_cast<char>(code) : '?';
        i = j - 1;
        continue;
      }
    }
    bool named = false;
    for (auto [name, c] : {std::pair<std::string_view, char>{"&colon;", ':'},
                           {"&Tab;", '\t'},
                           {"&NewLine;", '\n'},
                           {"&tab;", '\t'},
                           {"&newline;", '\n'},
                           {"&quot;", '"'},
                           {"&apos;", '\''},
                           {"&amp;", '&'},
                           {"&lt;", '<'},
                           {"&gt;", '>'}}) {
      if (v.compare(i, name.size(), name) == 0) {
        out += c;
        i += name.size() - 1;
        named = true;
        break;
      }
    }
    if (!named) out += '&';
  }
  return out;
}

// Whether a URL runs script: leading C0 controls and spaces are stripped, tabs and line
// breaks anywhere are removed, the scheme compares without case.
bool scriptUrl(const std::string& value) {
  const std::string decoded = decodeValue(value);
  std::string url;
  std::size_t k = 0;
  while (k < decoded.size() && static_cast<unsigned char>(decoded[k]) <= 0x20) ++k;
  for (; k < decoded.size(); ++k)
    if (decoded[k] != '\t' && decoded[k] != '\n' && decoded[k] != '\r') url += lower(decoded[k]);
  return url.rfind("javascript:", 0) == 0 || url.rfind("vbscript:", 0) == 0;
}

bool urlAttribute(const std::string& name) {
  for (const char* url : {"href", "src", "action", "formaction", "background", "lowsrc", "dynsrc",
                          "xlink:href", "data", "codebase", "poster", "longdesc", "cite", "usemap",
                          "profile", "manifest", "to", "from"}) {
    if (name == url) return true;
  }
  return false;
}

// An SVG animation's values="a;b;c" sets the animated attribute (an href too) to each in turn.
bool scriptInValues(const std::string& value) {
  const std::string decoded = decodeValue(value);
  std::size_t start = 0;
  for (;;) {
    const std::size_t semicolon = decoded.find(';', start);
    if (scriptUrl(decoded.substr(start, semicolon - start))) return true;
    if (semicolon == std::string::npos) return false;
    start = semicolon + 1;
  }
}

class Reader {
 public:
  Reader(std::string_view html, bool rawText) : s_(html), rawText_(rawText) {}

  // The first thing that would run script, or "".
  std::string check() {
    std::size_t i = 0;
    while (i < s_.size()) {
      if (s_[i] != '<') {
        ++i;
        continue;
      }
      if (s_.compare(i, 4, "<!--") == 0) {
        i = commentEnd(i);
      } else if (i + 1 < s_.size() && (s_[i + 1] == '!' || s_[i + 1] == '?')) {
        i = bogusCommentEnd(i + 2);
      } else if (i + 1 < s_.size() && s_[i + 1] == '/') {
        if (i + 2 < s_.size() && isAlpha(s_[i + 2])) {
          std::string ignored;
          i = tag(i + 2, ignored);
        } else if (i + 2 < s_.size() && s_[i + 2] == '>') {
          i += 3;
        } else {
          i = bogusCommentEnd(i + 2);
        }
      } else if (i + 1 < s_.size() && isAlpha(s_[i + 1])) {
        std::string name;
        i = tag(i + 1, name);
        if (!found_.empty()) return found_;
        if (rawText_) i = skipRawText(i, name);
      } else {
        ++i;
      }
    }
    return found_;
  }

 private:
  std::size_t commentEnd(std::size_t at) {
    if (s_.compare(at + 4, 1, ">") == 0) return at + 5;   // <!-->
    if (s_.compare(at + 4, 2, "->") == 0) return at + 6;  // <!--->
    for (std::size_t k = at + 4; k < s_.size(); ++k) {
      if (s_.compare(k, 3, "-->") == 0) return k + 3;
      if (s_.compare(k, 4, "--!>") == 0) return k + 4;
    }
    return s_.size();
  }
  std::size_t bogusCommentEnd(std::size_t from) {
    const std::size_t gt = s_.find('>', from);
    return gt == std::string_view::npos ? s_.size() : gt + 1;
  }

  // Where the content of a raw text element ends: at "</name" followed by a space, "/" or ">".
  std::size_t skipRawText(std::size_t from, const std::string& name) {
    const bool raw = name == "script" || name == "style" || name == "xmp" || name == "iframe" ||
                     name == "noembed" || name == "noframes" || name == "noscript" ||
                     name == "textarea" || name == "title";
    if (name == "plaintext") return s_.size();
    if (!raw) return from;
    for (std::size_t k = s_.find("</", from); k != std::string_view::npos;
         k = s_.find("</", k + 2)) {
      const std::size_t after = k + 2 + name.size();
      if (startsWithNoCase(s_, k + 2, name) && after < s_.size() &&
          (isSpace(s_[after]) || s_[after] == '/' || s_[after] == '>')) {
        return k;
      }
    }
    return s_.size();
  }

  // Reads a tag whose name starts at `at`; checks a start tag's name and attributes. Returns
  // where the tag ends; a tag cut off by the end of the text is no tag.
  std::size_t tag(std::size_t at, std::string& name) {
    const bool start = s_[at - 1] == '<';
    std::size_t i = at;
    while (i < s_.size() && !isSpace(s_[i]) && s_[i] != '/' && s_[i] != '>') ++i;
    name = lower(std::string(s_.substr(at, i - at)));
    std::string found;
    if (start && name == "script") found = "a script element";
    for (;;) {
      while (i < s_.size() && (isSpace(s_[i]) || s_[i] == '/')) ++i;
      if (i >= s_.size()) return s_.size();
      if (s_[i] == '>') break;
      std::size_t nameStart = i++;
      while (i < s_.size() && !isSpace(s_[i]) && s_[i] != '/' && s_[i] != '>' && s_[i] != '=') ++i;
      const std::string attribute = lower(std::string(s_.substr(nameStart, i - nameStart)));
      while (i < s_.size() && isSpace(s_[i])) ++i;
      std::string value;
      if (i < s_.size() && s_[i] == '=') {
        ++i;
        while (i < s_.size() && isSpace(s_[i])) ++i;
        if (i < s_.size() && (s_[i] == '"' || s_[i] == '\'')) {
          const char quote = s_[i++];
          const std::size_t close = s_.find(quote, i);
          if (close == std::string_view::npos) return s_.size();
          value = std::string(s_.substr(i, close - i));
          i = close + 1;
        } else if (i < s_.size() && s_[i] != '>') {
          const std::size_t valueStart = i;
          while (i < s_.size() && !isSpace(s_[i]) && s_[i] != '>') ++i;
          value = std::string(s_.substr(valueStart, i - valueStart));
        }
      }
      if (!start || !found.empty()) continue;
      if (attribute.rfind("on", 0) == 0) found = "an event handler " + attribute;
      if (urlAttribute(attribute) && scriptUrl(value)) found = "a script URL in " + attribute;
      if (attribute == "values" && scriptInValues(value)) found = "a script URL in values";
    }
    found_ = found;
    return i + 1;
  }

  std::string_view s_;
  bool rawText_;
  std::string found_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string html(reinterpret_cast<const char*>(data), size);
  const std::string out = qb::maildir::stripActiveContent(html);
  for (bool rawText : {true, false}) {
    const std::string found = Reader(out, rawText).check();
    FUZZ_CHECK(found.empty(), found + (rawText ? " (read as HTML)" : " (read as foreign content)") +
                                  " survives in: " + out);
  }
  // What the sanitiser gives is already clean: a second pass has nothing left to remove.
  FUZZ_CHECK(qb::maildir::stripActiveContent(out) == out, "a second pass changes the output");
  return 0;
}
