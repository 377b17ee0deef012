#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Picture headers as small as the size reader needs them, built byte by byte so that each
// test row shows what the file holds.
namespace qb::test {

inline std::string be16(std::uint32_t v) {
  return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}
inline std::string be32(std::uint32_t v) {
  return be16(v >> 16) + be16(v & 0xFFFF);
}
inline std::string le16(std::uint32_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
inline std::string le32(std::uint32_t v) {
  return le16(v & 0xFFFF) + le16(v >> 16);
}

// Signature and IHDR of a PNG (no picture data).
inline std::string pngHeader(std::uint32_t width, std::uint32_t height) {
  return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(width) + be32(height) +
         std::string("\x08\x02\0\0\0", 5) + be32(0) /* CRC, not checked */;
}

// The GIF header and logical screen descriptor.
inline std::string gifHeader(std::uint16_t width, std::uint16_t height) {
  return "GIF89a" + le16(width) + le16(height) + std::string("\0\0\0", 3);
}

// File header and BITMAPINFOHEADER; a negative height stores the rows top-down.
inline std::string bmpHeader(std::uint32_t width, std::int32_t height) {
  return "BM" + le32(54) + le32(0) + le32(54) + le32(40) + le32(width) +
         le32(static_cast<std::uint32_t>(height)) + le16(1) + le16(24) + std::string(24, '\0');
}

// File header and the OS/2 BITMAPCOREHEADER, whose sizes are 16-bit.
inline std::string os2BmpHeader(std::uint16_t width, std::uint16_t height) {
  return "BM" + le32(26) + le32(0) + le32(26) + le32(12) + le16(width) + le16(height) + le16(1) +
         le16(24);
}

// A JPEG segment: marker, length and `length - 2` bytes of content.
inline std::string segment(unsigned char marker, std::uint16_t contentLength) {
  return std::string{'\xFF', static_cast<char>(marker)} + be16(contentLength + 2u) +
         std::string(contentLength, '\x11');
}
inline std::string app(unsigned char marker, std::uint16_t contentLength) {
  return segment(marker, contentLength);
}
// A frame header (SOFn) of three components.
inline std::string sof(unsigned char marker, std::uint16_t height, std::uint16_t width) {
  return std::string{'\xFF', static_cast<char>(marker)} + be16(17) + "\x08" + be16(height) +
         be16(width) + std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
}
// Start of image, the segments, then the start of the scan with a little data.
inline std::string jpeg(const std::vector<std::string>& segments) {
  std::string out("\xFF\xD8", 2);
  for (const std::string& s : segments) out += s;
  return out + segment(0xDA, 10) + std::string(16, '\x42');
}

}  // namespace qb::test
