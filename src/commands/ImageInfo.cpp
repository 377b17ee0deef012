#include "commands/ImageInfo.h"

#include <fstream>
#include <optional>

namespace qb {

namespace {

// Bounds-checked reads: a value that does not lie wholly inside the bytes is no value.
class Bytes {
 public:
  explicit Bytes(std::string_view data) : data_(data) {}
  std::size_t size() const { return data_.size(); }
  bool has(std::size_t at, std::size_t count) const {
    return at <= data_.size() && count <= data_.size() - at;
  }
  unsigned char at(std::size_t p) const { return static_cast<unsigned char>(data_[p]); }
  std::optional<std::uint32_t> be16(std::size_t p) const {
    if (!has(p, 2)) return std::nullopt;
    return static_cast<std::uint32_t>(Mult(at(p + 1), at(p)));
  }
  std::optional<std::uint32_t> le16(std::size_t p) const {
    if (!has(p, 2)) return std::nullopt;
    return static_cast<std::uint32_t>(Mult(at(p), at(p + 1)));
  }
  std::optional<std::uint32_t> be32(std::size_t p) const {
    if (!has(p, 4)) return std::nullopt;
    return (*be16(p) << 16) | *be16(p + 2);
  }
  std::optional<std::uint32_t> le32(std::size_t p) const {
    if (!has(p, 4)) return std::nullopt;
    return (*le16(p + 2) << 16) | *le16(p);
  }
  bool startsWith(std::string_view prefix) const {
    return data_.substr(0, prefix.size()) == prefix;
  }

 private:
  std::string_view data_;
};

ImageInfo Sized(int type, std::optional<std::uint32_t> width, std::optional<std::uint32_t> height) {
  if (!width || !height) return {};
  return {*width, *height, 0, type};
}

// The width and height are 32-bit fields: a picture wider than 65,535 pixels keeps its size.
ImageInfo Png(const Bytes& b) {
  return Sized(kImagePng, b.be32(16), b.be32(20));
}

ImageInfo Gif(const Bytes& b) {
  return Sized(kImageGif, b.le16(6), b.le16(8));
}

// The core header of OS/2 bitmaps has 16-bit sizes; every later one 32-bit sizes, the height
// negative for pictures stored top-down.
ImageInfo Bmp(const Bytes& b) {
  std::optional<std::uint32_t> headerSize = b.le32(14);
  if (!headerSize) return {};
  if (*headerSize == 12) return Sized(kImageBmp, b.le16(18), b.le16(20));
  std::optional<std::uint32_t> height = b.le32(22);
  if (height) {
    const auto signedHeight = static_cast<std::int32_t>(*height);
    height = static_cast<std::uint32_t>(signedHeight < 0 ? -static_cast<std::int64_t>(signedHeight)
                                                         : signedHeight);
  }
  return Sized(kImageBmp, b.le32(18), height);
}

bool IsStartOfFrame(unsigned char m) {
  return (m >= 0xC0 && m <= 0xC3) || (m >= 0xC5 && m <= 0xC7) || (m >= 0xC9 && m <= 0xCB) ||
         (m >= 0xCD && m <= 0xCF);
}

// Markers that stand alone, without a length: fill, stuffed zero, TEM, restarts and SOI.
bool HasNoLength(unsigned char m) {
  return m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD8);
}

// Walks the segments after the start of the image to the first frame header, skipping each
// other segment (EXIF, colour profiles, tables) by its length.
ImageInfo Jpeg(const Bytes& b) {
  std::size_t start = 0;
  while (b.has(start, 3) &&
         !(b.at(start) == 0xFF && b.at(start + 1) == 0xD8 && b.at(start + 2) == 0xFF)) {
    ++start;
  }
  if (!b.has(start, 3)) return {};
  std::size_t p = start + 2;
  while (b.has(p, 2)) {
    if (b.at(p) != 0xFF || b.at(p + 1) == 0xFF) {
      ++p;
      continue;
    }
    const unsigned char marker = b.at(p + 1);
    if (marker == 0xD9) return {};  // the end of the image came first
    if (HasNoLength(marker)) {
      p += 2;
      continue;
    }
    if (IsStartOfFrame(marker)) return Sized(kImageJpeg, b.be16(p + 7), b.be16(p + 5));
    std::optional<std::uint32_t> length = b.be16(p + 2);
    if (!length || *length < 2) return {};
    p += 2 + *length;
  }
  return {};
}

}  // namespace

long Mult(unsigned char low, unsigned char high) {
  return static_cast<long>(low) + static_cast<long>(high) * 256;
}

ImageInfo ImageInfoOf(std::string_view header) {
  const Bytes b(header.substr(0, kImageHeaderWindow));
  if (b.startsWith("\x89PN")) return Png(b);
  if (b.startsWith("GIF")) return Gif(b);
  if (b.startsWith("BM")) return Bmp(b);
  ImageInfo jpeg = Jpeg(b);
  // A size of 0 is no size; the type alone says nothing to the page.
  return jpeg.width && jpeg.height ? jpeg : ImageInfo{};
}

ImageInfo ReadImageInfo(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string header(kImageHeaderWindow, '\0');
  in.read(header.data(), static_cast<std::streamsize>(header.size()));
  header.resize(static_cast<std::size_t>(in.gcount()));
  return ImageInfoOf(header);
}

}  // namespace qb
