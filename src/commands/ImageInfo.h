#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The pixel size of a picture file, read from its header without decoding the picture.
namespace qb {

// Type codes of ImageInfo::type.
inline constexpr int kImageNone = 0, kImageGif = 1, kImageJpeg = 2, kImagePng = 3, kImageBmp = 4;

struct ImageInfo {
  std::uint32_t width = 0;  // 0 with height 0: the size is unknown
  std::uint32_t height = 0;
  int depth = 0;  // not read: always 0
  int type = kImageNone;
};

// How much of a file the reader looks at: a JPEG's frame header may stand behind large EXIF
// and colour-profile segments.
inline constexpr std::size_t kImageHeaderWindow = 1 << 20;

// Reads the size from a BMP, GIF, PNG or JPEG (baseline, progressive and the other frame
// types) header. A file of no known type, one cut off before its size, or one that cannot be
// read answers size 0 x 0; nothing past its end is ever taken for a byte of it. A header that
// claims a size answers that size, however large.
ImageInfo ReadImageInfo(const std::string& path);
// The same over the first bytes of a file (up to kImageHeaderWindow of them).
ImageInfo ImageInfoOf(std::string_view header);

// low + high * 256.
long Mult(unsigned char low, unsigned char high);

}  // namespace qb
