/*
 * Converts HTML to plain text in one left-to-right pass: Converter splits the input into text
 * runs, entities and tags, and Renderer collapses whitespace and merges the breaks that tags
 * request. Tags only request breaks and tabs, change the preformatted depth or open and close a
 * link; the contents of head, script, style and title are skipped to their end tag. A link whose
 * visible text differs from its href gets the target appended in angle brackets. The result ends
 * with exactly one newline, or is empty.
 */
#include "linux/maildir/HtmlText.h"

#include "host/platform/Utf8.h"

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

// Decodes the entity starting at text[pos] == '&'; returns the characters consumed (0 when it is
// no entity, the '&' then stands for itself).
std::size_t decodeEntity(std::string_view text, std::size_t pos, std::string& out) {
  auto end = text.find(';', pos);
  // An unterminated entity, or one with more than ten characters from '&' to ';', is not decoded.
  if (end == std::string_view::npos || end - pos > 10) return 0;
  std::string_view name = text.substr(pos + 1, end - pos - 1);
  if (name.size() > 1 && name[0] == '#') {
    bool hex = name[1] == 'x' || name[1] == 'X';
    std::string digits(name.substr(hex ? 2 : 1));
    if (digits.empty()) return 0;
    char* stop = nullptr;
    // Example: "&#x41;" parses "41" in base 16 to 65, appends 'A' and consumes 6 characters;
    // "&#12a;" stops at 'a' and is left as text.
    unsigned long cp = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
    if (*stop != '\0') return 0;
    // &#0; and numbers past Unicode are no characters; a non-breaking space reads as a blank.
    if (cp == 0 || cp > 0x10FFFF) cp = 0xFFFD;
    AppendUtf8(out, cp == 0xA0 ? U' ' : static_cast<char32_t>(cp));
    return end - pos + 1;
  }
  // Names are matched with exact case, so "&Amp;" stays literal; "nbsp" gives a plain space.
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
      AppendUtf8(out, cp);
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
      // Inside pre, carriage returns are dropped, each newline is written at once after any
      // pending breaks, and spaces are kept.
      if (pre) {
        if (c == '\r') continue;
        if (c == '\n') {
          flushBreaks();
          out_ += '\n';
          continue;
        }
        put(c);
      } else if (space) {
        // A run of whitespace becomes one pending space, written only before the next visible
        // character and never at a line start.
        pendingSpace_ = true;
      } else {
        put(c);
      }
    }
  }
  void word(std::string_view s) {
    for (char c : s) put(c);
  }
  // Never lowers a paragraph break already pending.
  void lineBreak() { breaks_ = std::max(breaks_, 1); }
  void paragraphBreak() { breaks_ = 2; }
  // Writes its newline at once, so consecutive br tags give several lines, unlike block breaks,
  // which merge.
  void hardBreak() {
    flushBreaks();
    out_ += '\n';
    pendingSpace_ = false;
    atLineStart_ = true;
  }
  // A cell tab goes only between cells on a line: none at a line start or with a break pending,
  // and it replaces a pending space.
  void tab() {
    if (!atLineStart_ && breaks_ == 0) {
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
      // Counts up to two newlines already at the end and adds only what is missing. Example: "a\n"
      // with a paragraph break pending has 1 and gets one more, "a\n\n"; on empty output nothing
      // is written, so text never starts with blank lines.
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

// The attribute name is searched in a lower-case copy, which has the same length, so its indexes
// read the value from the original tag with its case kept. Example: `a HREF = "x&amp;y"` gives
// "x&y"; an unquoted value ends at whitespace or '>', and a missing closing quote takes the rest
// of the tag.
std::string attribute(std::string_view tag, std::string_view name) {
  std::string low = lower(tag);
  std::size_t pos = 0;
  while ((pos = low.find(name, pos)) != std::string::npos) {
    // The match must follow whitespace, so "data-href" does not count as "href"; offset 0 is the
    // element name.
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

// Finds "</name" from `from` on, ignoring case, without copying the document.
std::size_t findEndTag(std::string_view in, std::size_t from, const std::string& name) {
  for (std::size_t pos = in.find("</", from); pos != std::string_view::npos;
       pos = in.find("</", pos + 2)) {
    // Compares only the name's length of characters after "</", case-insensitively.
    if (lower(in.substr(pos + 2, name.size())) == name) return pos;
  }
  return std::string_view::npos;
}

bool isHeading(const std::string& name) {
  return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
}

// Walks the document once: text and entities go to the renderer, tags decide the breaks.
class Converter {
 public:
  explicit Converter(std::string_view in) : in_(in) {}

  std::string run() {
    while (pos_ < in_.size()) {
      char c = in_[pos_];
      if (c == '&') {
        entity();
      } else if (c == '<' && startsMarkup()) {
        markup();
      } else {
        // A text run lasts up to the next '<' or '&', whichever comes first.
        std::size_t next = in_.find_first_of("<&", pos_ + 1);
        if (next == std::string_view::npos) next = in_.size();
        out_.text(in_.substr(pos_, next - pos_), pre_ > 0);
        pos_ = next;
      }
    }
    return out_.finish();
  }

 private:
  // "a < b" is text, as in a browser: only a letter, "/" or "!" after "<" opens markup.
  bool startsMarkup() const {
    if (pos_ + 1 >= in_.size()) return false;
    char next = in_[pos_ + 1];
    return std::isalpha(static_cast<unsigned char>(next)) || next == '/' || next == '!';
  }

  void entity() {
    std::string decoded;
    std::size_t used = decodeEntity(in_, pos_, decoded);
    if (used) {
      out_.word(decoded);
      pos_ += used;
    } else {
      // An '&' that starts no known entity is passed on as text.
      out_.text("&", pre_ > 0);
      ++pos_;
    }
  }

  void markup() {
    // A comment without "-->" swallows the rest of the input.
    if (in_.substr(pos_, 4) == "<!--") {
      auto end = in_.find("-->", pos_ + 4);
      pos_ = end == std::string_view::npos ? in_.size() : end + 3;
      return;
    }
    auto close = in_.find('>', pos_);
    // A '<' that opens markup but has no '>' after it drops the rest of the input.
    if (close == std::string_view::npos) {
      pos_ = in_.size();
      return;
    }
    std::string_view tag = in_.substr(pos_ + 1, close - pos_ - 1);
    pos_ = close + 1;
    bool endTag = !tag.empty() && tag[0] == '/';
    std::string_view rest = endTag ? tag.substr(1) : tag;
    std::size_t nameEnd = 0;
    // The name is the leading run of letters and digits, so "<!DOCTYPE html>" gives "doctype",
    // which no branch below handles.
    while (nameEnd < rest.size() && std::isalnum(static_cast<unsigned char>(rest[nameEnd]))) {
      ++nameEnd;
    }
    element(lower(rest.substr(0, nameEnd)), tag, endTag);
  }

  void element(const std::string& name, std::string_view tag, bool endTag) {
    // Only a start tag skips; a stray end tag of these elements is ignored.
    if (!endTag && isOneOf(name, {"head", "script", "style", "title"})) {
      skipTo(name);
    } else if (name == "br") {
      out_.hardBreak();
    } else if (name == "p" || isHeading(name)) {
      out_.paragraphBreak();
    } else if (name == "pre") {
      // Nested pre tags count up; a stray end tag cannot take the depth below 0.
      pre_ = endTag ? std::max(0, pre_ - 1) : pre_ + 1;
      out_.lineBreak();
    } else if (isOneOf(name, {"div", "li", "tr", "table", "ul", "ol", "blockquote", "hr", "dl",
                              "dt", "dd", "address", "center", "section", "article", "header",
                              "footer", "tbody", "thead"})) {
      out_.lineBreak();
    } else if ((name == "td" || name == "th") && !endTag) {
      out_.tab();
    } else if (name == "a") {
      endTag ? closeLink() : openLink(tag);
    }
  }

  void skipTo(const std::string& name) {
    auto end = findEndTag(in_, pos_, name);
    // The skip ends after the end tag's '>', or at the input's end when either is missing.
    auto after = end == std::string_view::npos ? end : in_.find('>', end);
    pos_ = after == std::string_view::npos ? in_.size() : after + 1;
  }

  void openLink(std::string_view tag) {
    href_ = attribute(tag, "href");
    // Records where the link's text starts in the output, so closeLink can read what was rendered
    // inside it.
    linkStart_ = out_.current().size();
  }

  void closeLink() {
    if (href_.empty()) return;
    // The min guards against output that has shrunk since the link opened, as when trailing spaces
    // are trimmed.
    std::string shown = out_.current().substr(std::min(linkStart_, out_.current().size()));
    auto first = shown.find_first_not_of(" \n");
    shown = first == std::string::npos ? "" : shown.substr(first);
    if (shown != href_) {
      // A pending space, so a blank separates the target from the text unless it lands at a line
      // start.
      out_.text(" ", false);
      out_.word("<" + href_ + ">");
    }
    href_.clear();
  }

  std::string_view in_;
  std::size_t pos_ = 0;
  Renderer out_;
  int pre_ = 0;
  std::string href_;
  std::size_t linkStart_ = 0;
};

}  // namespace

std::string htmlToPlainText(const std::string& html) {
  return Converter(html).run();
}

}  // namespace qb::maildir
