/*
 * Makes text fit to show on a terminal. terminalSafe escapes control bytes one at a time.
 * messageBlock splits a message into lines, escapes each line and lays them out under a title
 * line, with the answer written last.
 */
#include "linux/console/ConsoleText.h"

#include <cstdio>
#include <vector>

namespace qb::console {

namespace {

std::string hexEscape(unsigned char c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
  return buffer;
}

// Breaks on CR, LF or CRLF, where a CR right before an LF is skipped so the pair counts as one
// break. The vector starts with one empty line, so "" gives {""} and "a\n" gives {"a", ""}.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\r' || text[i] == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += text[i];
    }
  }
  return lines;
}

}  // namespace

std::string terminalSafe(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) {
      out += hexEscape(c);
    } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {  // U+0080..U+009F
      out += hexEscape(c) + hexEscape(next);
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string messageBlock(const std::string& title, const std::string& kind, const std::string& text,
                         const std::string& answer) {
  std::vector<std::string> lines = splitLines(text);
  std::string out = terminalSafe(title) + " (" + kind + "):";
  if (!lines.front().empty()) out += " " + terminalSafe(lines.front());
  out += "\n";
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // An empty line inside the text stays a bare line break, with no indent.
    out += lines[i].empty() ? "\n" : "  " + terminalSafe(lines[i]) + "\n";
  }
  return out + "  -> " + terminalSafe(answer) + "\n";
}

}  // namespace qb::console
