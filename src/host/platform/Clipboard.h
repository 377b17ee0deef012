#pragma once

#include <string>

namespace qb {

// The desktop's clipboard, as far as the add-in uses it: plain text.
class Clipboard {
 public:
  virtual ~Clipboard() = default;

  // The text on the clipboard; "" when it holds none.
  virtual std::string text() const = 0;
  virtual void setText(const std::string& text) = 0;
  virtual void clear() = 0;
};

}  // namespace qb
