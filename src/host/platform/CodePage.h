#pragma once

#include <string>
#include <string_view>

namespace qb {

// The system's 8-bit code page (Windows-1252), in which the files the add-in writes for other
// Windows tools are kept. The add-in's own texts are UTF-8.
class CodePage {
 public:
  virtual ~CodePage() = default;

  struct Encoded {
    std::string bytes;     // the text in the code page
    bool complete = true;  // false when some character had no place in it and became "?"
  };

  // UTF-8 to the code page. A character the code page lacks, and a byte that is not valid
  // UTF-8, becomes "?" and clears `complete`, so a caller can refuse to lose characters.
  virtual Encoded fromUtf8(std::string_view utf8) = 0;

  // The code page to UTF-8. Every byte has a character, so nothing is lost.
  virtual std::string toUtf8(std::string_view bytes) = 0;

  // True when every character of the UTF-8 text has a place in the code page.
  virtual bool fits(std::string_view utf8) = 0;
};

}  // namespace qb
