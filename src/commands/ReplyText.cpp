#include "commands/ReplyText.h"

#include <algorithm>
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
  // ASCII letters only: the markers' "Ü" is matched as the writer's mail program spells it,
  // and every byte keeps its place so that a position in the lower-cased text is one in the
  // body.
  std::string lower = body;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
    return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c);
  });
  for (const char* marker : kQuoteMarkers) {
    const std::size_t at = lower.find(marker);
    if (at != std::string::npos) return body.substr(0, at + 1);
  }
  return body;
}

}  // namespace qb
