#pragma once

#include <string>

#include "host/platform/Clipboard.h"

namespace qb::desktop {

// A clipboard inside this process, for hosts without a desktop clipboard (the command line,
// the tests). The desktop host puts the real clipboard in its place.
class MemoryClipboard : public Clipboard {
 public:
  std::string text() const override { return text_; }
  void setText(const std::string& text) override { text_ = text; }
  void clear() override { text_.clear(); }

 private:
  std::string text_;
};

}  // namespace qb::desktop
