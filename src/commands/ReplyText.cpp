#include "commands/ReplyText.h"

#include <cctype>

namespace qb {

std::string GetReply(const std::string& body) {
  static const char* const kQuoteMarkers[] = {
      "---ursprüngliche nachricht---",
      "---original message---",
      "<hr tabindex=-1>",
      "border-top:solid",
      "gesendet:",
      "sent:",
  };
  // Letter case is ignored for ASCII and for the Latin-1 capitals of UTF-8 ("Ü" is C3 9C, "ü"
  // C3 BC): both keep every byte in its place, so a position in the lower-cased text is one in
  // the body.
  std::string lower = body;
  for (std::size_t i = 0; i < lower.size(); ++i) {
    const auto c = static_cast<unsigned char>(lower[i]);
    if (c < 0x80) {
      lower[i] = static_cast<char>(std::tolower(c));
    } else if (c == 0xC3 && i + 1 < lower.size()) {
      const auto next = static_cast<unsigned char>(lower[i + 1]);
      if (next >= 0x80 && next <= 0x9E && next != 0x97)
        lower[i + 1] = static_cast<char>(next + 0x20);
      ++i;
    }
  }
  for (const char* marker : kQuoteMarkers) {
    const std::size_t at = lower.find(marker);
    if (at != std::string::npos) return body.substr(0, at + 1);
  }
  return body;
}

}  // namespace qb
