// The picture-header reader: any bytes give a size or none, and nothing past their end is read
// (the input is handed over in a buffer of its exact size, so AddressSanitizer sees every
// read behind it).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "commands/ImageInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const qb::ImageInfo info = qb::ImageInfoOf(bytes);
  FUZZ_CHECK(info.depth == 0, "depth is never read");
  if (info.type == qb::kImageNone) {
    FUZZ_CHECK(info.width == 0 && info.height == 0, "a size without a type");
  }
  if (info.type == qb::kImageJpeg) {
    FUZZ_CHECK(info.width != 0 && info.height != 0, "a JPEG answers a whole size or none");
  }
  // The reader looks at the first kImageHeaderWindow bytes only.
  if (size > qb::kImageHeaderWindow) {
    const qb::ImageInfo window = qb::ImageInfoOf(bytes.substr(0, qb::kImageHeaderWindow));
    FUZZ_CHECK(
        window.width == info.width && window.height == info.height && window.type == info.type,
        "bytes behind the header window changed the answer");
  }
  return 0;
}
