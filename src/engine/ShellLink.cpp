/*
 * Reads the target path from the bytes of a Windows shortcut. ReadShellLinkTarget checks the
 * header, skips the optional ID list and hands the link-information block to linkInfoTarget. That
 * function takes either the local base path or, through networkName, the share name, then adds the
 * common path suffix. Every read goes through Reader, which yields nullopt or stops early at the
 * end of the bytes or at a given limit, so a truncated block gives an empty or shortened result.
 */
#include "engine/ShellLink.h"

#include <cstdint>
#include <optional>

namespace qb {
namespace {

constexpr std::uint32_t kHeaderSize = 0x4C;
constexpr unsigned char kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                          0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr std::uint32_t kHasLinkTargetIdList = 0x01;
constexpr std::uint32_t kHasLinkInfo = 0x02;
constexpr std::uint32_t kVolumeIdAndLocalBasePath = 0x01;
constexpr std::uint32_t kCommonNetworkRelativeLinkAndPathSuffix = 0x02;

// Little-endian reads that never step outside the bytes.
class Reader {
 public:
  explicit Reader(const std::string& bytes) : bytes_(bytes) {}

  std::optional<std::uint32_t> u32(std::size_t at) const {
    // Testing at > size first keeps size - at from wrapping around when the offset lies past the
    // end.
    if (at > bytes_.size() || bytes_.size() - at < 4) return std::nullopt;
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes_[at + i]);
    return v;
  }
  std::optional<std::uint16_t> u16(std::size_t at) const {
    if (at > bytes_.size() || bytes_.size() - at < 2) return std::nullopt;
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes_[at]) |
                                      static_cast<unsigned char>(bytes_[at + 1]) << 8);
  }
  // A NUL-terminated 8-bit string, bounded by `limit`.
  std::string ansi(std::size_t at, std::size_t limit) const {
    std::string s;
    for (std::size_t i = at; i < limit && i < bytes_.size() && bytes_[i] != '\0'; ++i)
      s += bytes_[i];
    return s;
  }
  // A NUL-terminated UTF-16LE string as UTF-8, bounded by `limit`.
  std::string unicode(std::size_t at, std::size_t limit) const {
    std::string out;
    // i + 1 < limit means only whole two-byte units inside the limit are read.
    for (std::size_t i = at; i + 1 < limit; i += 2) {
      auto unit = u16(i);
      if (!unit || *unit == 0) break;
      std::uint32_t c = *unit;
      if (c >= 0xD800 && c < 0xDC00) {
        auto low = u16(i + 2);
        if (low && *low >= 0xDC00 && *low < 0xE000) {
          // For example, 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600;
          // i then skips the low unit.
          c = 0x10000 + ((c - 0xD800) << 10) + (*low - 0xDC00);
          i += 2;
        } else {
          // A high surrogate without a following low one, or a lone low one, becomes U+FFFD.
          c = 0xFFFD;
        }
      } else if (c >= 0xDC00 && c < 0xE000) {
        c = 0xFFFD;
      }
      appendUtf8(out, c);
    }
    return out;
  }
  std::size_t size() const { return bytes_.size(); }

 private:
  static void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // For example, 0xE9 becomes 0xC3 0xA9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  // Only a reference is held, so the caller's string must outlive the Reader.
  const std::string& bytes_;
};

bool isShellLink(const Reader& r, const std::string& bytes) {
  // A file shorter than the header fails here, which lets ReadShellLinkTarget read its flags at
  // 0x14 unchecked.
  if (r.u32(0) != kHeaderSize || bytes.size() < kHeaderSize) return false;
  for (int i = 0; i < 16; ++i)
    if (static_cast<unsigned char>(bytes[4 + i]) != kLinkClsid[i]) return false;
  return true;
}

// The share name of a CommonNetworkRelativeLink structure at `at`.
std::string networkName(const Reader& r, std::size_t at, std::size_t end, CodePage& codePage) {
  auto size = r.u32(at);
  auto netNameOffset = r.u32(at + 8);
  // The structure's declared size must fit inside the link-information block; its reads are then
  // bounded by that size.
  if (!size || !netNameOffset || *size > end - at) return "";
  const std::size_t limit = at + *size;
  // A name offset beyond 0x14 means the structure is long enough to hold a Unicode name offset at
  // 0x14.
  if (*netNameOffset > 0x14) {
    if (auto unicodeOffset = r.u32(at + 0x14); unicodeOffset && *unicodeOffset < *size)
      return r.unicode(at + *unicodeOffset, limit);
  }
  if (*netNameOffset >= *size) return "";
  return codePage.toUtf8(r.ansi(at + *netNameOffset, limit));
}

std::string linkInfoTarget(const Reader& r, std::size_t at, CodePage& codePage) {
  auto size = r.u32(at);
  auto headerSize = r.u32(at + 4);
  auto flags = r.u32(at + 8);
  if (!size || !headerSize || !flags || *size > r.size() - at || *headerSize > *size) return "";
  const std::size_t end = at + *size;
  // A header of 0x24 bytes or more carries the Unicode offsets that field prefers.
  const bool unicode = *headerSize >= 0x24;
  auto field = [&](std::size_t offsetAt, std::size_t unicodeOffsetAt) -> std::string {
    if (unicode) {
      auto off = r.u32(at + unicodeOffsetAt);
      if (off && *off != 0 && *off < *size) return r.unicode(at + *off, end);
    }
    auto off = r.u32(at + offsetAt);
    // An offset of 0 means the string is absent.
    if (!off || *off == 0 || *off >= *size) return "";
    return codePage.toUtf8(r.ansi(at + *off, end));
  };
  const std::string suffix = field(0x18, 0x20);
  // The base path and suffix are joined without a separator.
  if (*flags & kVolumeIdAndLocalBasePath) return field(0x10, 0x1C) + suffix;
  if (*flags & kCommonNetworkRelativeLinkAndPathSuffix) {
    auto off = r.u32(at + 0x14);
    if (!off || *off >= *size) return "";
    const std::string share = networkName(r, at + *off, end, codePage);
    if (share.empty()) return "";
    // For a share S and suffix "a.txt" the result is "S\a.txt".
    return suffix.empty() ? share : share + "\\" + suffix;
  }
  return "";
}

}  // namespace

std::string ReadShellLinkTarget(const std::string& bytes, CodePage& codePage) {
  Reader r(bytes);
  if (!isShellLink(r, bytes)) return "";
  const std::uint32_t flags = *r.u32(0x14);
  std::size_t at = kHeaderSize;
  if (flags & kHasLinkTargetIdList) {
    auto idListSize = r.u16(at);
    if (!idListSize) return "";
    // The two-byte size counts only the list, so the size field itself is skipped as well. An
    // offset past the end makes linkInfoTarget's first reads fail and return "".
    at += 2 + *idListSize;
  }
  if (!(flags & kHasLinkInfo)) return "";
  return linkInfoTarget(r, at, codePage);
}

}  // namespace qb
