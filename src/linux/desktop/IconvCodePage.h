#pragma once

#include <iconv.h>

#include "host/platform/CodePage.h"

namespace qb::desktop {

// Windows-1252 through iconv. The five bytes that Windows-1252 leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) stand for the C1 controls of the same number both ways, as they do on
// Windows, so any byte string survives a round trip.
class IconvCodePage : public CodePage {
 public:
  IconvCodePage();
  ~IconvCodePage() override;
  IconvCodePage(const IconvCodePage&) = delete;
  IconvCodePage& operator=(const IconvCodePage&) = delete;

  Encoded fromUtf8(std::string_view utf8) override;
  std::string toUtf8(std::string_view bytes) override;
  bool fits(std::string_view utf8) override;

 private:
  iconv_t toCodePage_;
  iconv_t toUnicode_;
};

}  // namespace qb::desktop
