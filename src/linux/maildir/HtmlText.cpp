#include "linux/maildir/HtmlText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <string_view>

namespace qb::maildir {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes the entity starting at text[pos] == '&'; returns the characters consumed (0 when it is
// no entity, the '&' then stands for itself).
std::size_t decodeEntity(std::string_view text, std::size_t pos, std::string& out) {
  auto end = text.find(';', pos);
  if (end == std::string_view::npos || end - pos > 10) return 0;
  std::string_view name = text.substr(pos + 1, end - pos - 1);
  if (name.size() > 1 && name[0] == '#') {
    bool hex = name[1] == 'x' || name[1] == 'X';
    std::string digits(name.substr(hex ? 2 : 1));
    if (digits.empty()) return 0;
    char* stop = nullptr;
    unsigned long cp = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
    if (*stop != '\0') return 0;
    appendUtf8(out, cp == 0xA0 ? 0x20 : static_cast<std::uint32_t>(cp));
    return end - pos + 1;
  }
  static constexpr std::array<std::pair<std::string_view, std::uint32_t>, 16> kNamed{{
      {"amp", '&'},
      {"lt", '<'},
      {"gt", '>'},
      {"quot", '"'},
      {"apos", '\''},
      {"nbsp", ' '},
      {"auml", 0xE4},
      {"ouml", 0xF6},
      {"uuml", 0xFC},
      {"Auml", 0xC4},
      {"Ouml", 0xD6},
      {"Uuml", 0xDC},
      {"szlig", 0xDF},
      {"euro", 0x20AC},
      {"copy", 0xA9},
      {"ndash", 0x2013},
  }};
  for (const auto& [entity, cp] : kNamed) {
    if (entity == name) {
      appendUtf8(out, cp);
      return end - pos + 1;
    }
  }
  return 0;
}

bool isOneOf(const std::string& tag, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), tag) != names.end();
}

// Collects the rendered text. Breaks are requested, not written, so that neighbouring block
// elements give one line break (or one empty line) and never a pile of them.
class Renderer {
 public:
  void text(std::string_view s, bool pre) {
    for (char c : s) {
      bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
      if (pre) {
        if (c == '\r') continue;
        if (c == '\n') {
          flushBreaks();
          out_ += '\n';
          continue;
        }
        put(c);
      } else if (space) {
        pendingSpace_ = true;
      } else {
        put(c);
      }
    }
  }
  void word(std::string_view s) {
    for (char c : s) put(c);
  }
  void lineBreak() { breaks_ = std::max(breaks_, 1); }
  void paragraphBreak() { breaks_ = 2; }
  void hardBreak() {
    flushBreaks();
    out_ += '\n';
    pendingSpace_ = false;
    atLineStart_ = true;
  }
  void tab() {
    if (!atLineStart_) {
      pendingSpace_ = false;
      out_ += '\t';
    }
  }
  const std::string& current() const { return out_; }
  std::string finish() {
    while (!out_.empty() && (out_.back() == '\n' || out_.back() == ' ')) out_.pop_back();
    if (!out_.empty()) out_ += '\n';
    return out_;
  }

 private:
  void put(char c) {
    flushBreaks();
    if (pendingSpace_ && !atLineStart_) out_ += ' ';
    pendingSpace_ = false;
    atLineStart_ = false;
    out_ += c;
  }
  void flushBreaks() {
    if (breaks_ == 0) return;
    if (!out_.empty()) {
      while (!out_.empty() && out_.back() == ' ') out_.pop_back();
      int have = 0;
      for (auto it = out_.rbegin(); it != out_.rend() && *it == '\n' && have < 2; ++it) ++have;
      int want = atLineStart_ && have == 0 ? 0 : breaks_;
      for (int i = have; i < want; ++i) out_ += '\n';
      atLineStart_ = true;
    }
    breaks_ = 0;
    pendingSpace_ = false;
  }

  std::string out_;
  int breaks_ = 0;
  bool pendingSpace_ = false;
  bool atLineStart_ = true;
};

std::string attribute(std::string_view tag, std::string_view name) {
  std::string low = lower(tag);
  std::size_t pos = 0;
  while ((pos = low.find(name, pos)) != std::string::npos) {
    bool boundary = pos > 0 && std::isspace(static_cast<unsigned char>(low[pos - 1]));
    std::size_t p = pos + name.size();
    while (p < low.size() && std::isspace(static_cast<unsigned char>(low[p]))) ++p;
    if (!boundary || p >= low.size() || low[p] != '=') {
      pos += name.size();
      continue;
    }
    ++p;
    while (p < low.size() && std::isspace(static_cast<unsigned char>(low[p]))) ++p;
    if (p >= low.size()) return "";
    char quote = tag[p];
    std::size_t start = quote == '"' || quote == '\'' ? p + 1 : p;
    std::size_t stop = quote == '"' || quote == '\'' ? tag.find(quote, start)
                                                     : tag.find_first_of(" \t\r\n>", start);
    if (stop == std::string_view::npos) stop = tag.size();
    std::string raw(tag.substr(start, stop - start));
    std::string value;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      std::size_t used = raw[i] == '&' ? decodeEntity(raw, i, value) : 0;
      if (used) {
        i += used - 1;
      } else {
        value += raw[i];
      }
    }
    return value;
  }
  return "";
}

}  // namespace

std::string htmlToPlainText(const std::string& html) {
  Renderer r;
  std::string_view in(html);
  int pre = 0;
  std::string href;
  std::size_t linkStart = 0;
  bool inLink = false;
  std::size_t i = 0;
  while (i < in.size()) {
    char c = in[i];
    if (c == '&') {
      std::string decoded;
      std::size_t used = decodeEntity(in, i, decoded);
      if (used) {
        r.word(decoded);
        i += used;
        continue;
      }
      r.text("&", pre > 0);
      ++i;
      continue;
    }
    if (c != '<') {
      std::size_t next = in.find_first_of("<&", i);
      if (next == std::string_view::npos) next = in.size();
      r.text(in.substr(i, next - i), pre > 0);
      i = next;
      continue;
    }
    if (in.substr(i, 4) == "<!--") {
      auto end = in.find("-->", i + 4);
      i = end == std::string_view::npos ? in.size() : end + 3;
      continue;
    }
    auto close = in.find('>', i);
    if (close == std::string_view::npos) break;
    std::string_view tag = in.substr(i + 1, close - i - 1);
    i = close + 1;
    bool endTag = !tag.empty() && tag[0] == '/';
    std::string_view body = endTag ? tag.substr(1) : tag;
    std::size_t nameEnd = 0;
    while (nameEnd < body.size() && (std::isalnum(static_cast<unsigned char>(body[nameEnd])))) {
      ++nameEnd;
    }
    std::string name = lower(body.substr(0, nameEnd));
    if (name.empty()) continue;
    if (!endTag && isOneOf(name, {"head", "script", "style", "title"})) {
      auto end = lower(in.substr(i)).find("</" + name);
      if (end == std::string::npos) break;
      auto after = in.find('>', i + end);
      i = after == std::string_view::npos ? in.size() : after + 1;
      continue;
    }
    if (name == "br") {
      r.hardBreak();
    } else if (name == "p" ||
               (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6')) {
      r.paragraphBreak();
    } else if (name == "pre") {
      pre += endTag ? (pre > 0 ? -1 : 0) : 1;
      r.lineBreak();
    } else if (isOneOf(name, {"div", "li", "tr", "table", "ul", "ol", "blockquote", "hr", "dl",
                              "dt", "dd", "address", "center", "section", "article", "header",
                              "footer", "tbody", "thead"})) {
      r.lineBreak();
    } else if ((name == "td" || name == "th") && !endTag) {
      r.tab();
    } else if (name == "a") {
      if (!endTag) {
        href = attribute(tag, "href");
        inLink = !href.empty();
        linkStart = r.current().size();
      } else if (inLink) {
        std::string shown = r.current().substr(std::min(linkStart, r.current().size()));
        auto first = shown.find_first_not_of(" \n");
        shown = first == std::string::npos ? "" : shown.substr(first);
        if (shown != href) {
          r.text(" ", false);
          r.word("<" + href + ">");
        }
        inLink = false;
      }
    }
  }
  return r.finish();
}

}  // namespace qb::maildir
