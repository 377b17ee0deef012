#include "engine/ShellLink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "linux/desktop/IconvCodePage.h"
#include "support/TempDir.h"

namespace qb {
namespace {

void put32(std::string& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put16(std::string& b, std::uint16_t v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>(v >> 8);
}

std::string header(std::uint32_t flags) {
  std::string b;
  put32(b, 0x4C);
  const unsigned char clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  b.append(reinterpret_cast<const char*>(clsid), 16);
  put32(b, flags);
  put32(b, 0x20);          // FILE_ATTRIBUTE_ARCHIVE
  b.append(24, '\0');      // creation, access and write times
  put32(b, 1234);          // file size
  put32(b, 0);             // icon index
  put32(b, 1);             // SW_SHOWNORMAL
  b.append(2 + 10, '\0');  // hot key, reserved
  return b;
}

// A shortcut to a local file: an item id list, then link information with a volume id and the
// base path in the 8-bit code page (and, with `unicodePath`, the same path in UTF-16 as well).
std::string localLink(const std::string& ansiPath, const std::u16string& unicodePath = u"") {
  std::string b = header(0x01 | 0x02 | 0x80);  // HasLinkTargetIDList, HasLinkInfo, IsUnicode
  put16(b, 6);
  put16(b, 4);  // one item id of 4 bytes: its size and two bytes
  b.append(2, '\x1F');
  put16(b, 0);  // terminal id
  const std::uint32_t headerSize = unicodePath.empty() ? 0x1C : 0x24;
  std::string volume;
  put32(volume, 0x11);
  put32(volume, 3);  // fixed drive
  put32(volume, 0x1234ABCD);
  put32(volume, 0x10);
  volume += '\0';
  const std::uint32_t volumeOffset = headerSize;
  const std::uint32_t baseOffset = volumeOffset + static_cast<std::uint32_t>(volume.size());
  const std::uint32_t suffixOffset = baseOffset + static_cast<std::uint32_t>(ansiPath.size()) + 1;
  const std::uint32_t unicodeOffset = suffixOffset + 1;
  std::string tail = volume + ansiPath + '\0' + '\0';
  if (!unicodePath.empty()) {
    for (char16_t c : unicodePath) put16(tail, static_cast<std::uint16_t>(c));
    put16(tail, 0);
    put16(tail, 0);  // empty Unicode suffix
  }
  std::string info;
  put32(info, headerSize + static_cast<std::uint32_t>(tail.size()));
  put32(info, headerSize);
  put32(info, 0x01);  // VolumeIDAndLocalBasePath
  put32(info, volumeOffset);
  put32(info, baseOffset);
  put32(info, 0);
  put32(info, suffixOffset);
  if (!unicodePath.empty()) {
    put32(info, unicodeOffset);
    put32(info, unicodeOffset + static_cast<std::uint32_t>(unicodePath.size() * 2 + 2));
  }
  b += info + tail;
  put32(b, 0);  // terminal extra-data block
  return b;
}

// A shortcut to a file on a network share.
std::string networkLink(const std::string& share, const std::string& suffix) {
  std::string b = header(0x02);
  std::string net;
  put32(net, 0x14 + static_cast<std::uint32_t>(share.size()) + 1);
  put32(net, 0);
  put32(net, 0x14);
  put32(net, 0);
  put32(net, 0x00020000);
  net += share + '\0';
  const std::uint32_t headerSize = 0x1C;
  const std::uint32_t netOffset = headerSize;
  const std::uint32_t suffixOffset = netOffset + static_cast<std::uint32_t>(net.size());
  std::string info;
  put32(info, headerSize + static_cast<std::uint32_t>(net.size() + suffix.size() + 1));
  put32(info, headerSize);
  put32(info, 0x02);
  put32(info, 0);
  put32(info, 0);
  put32(info, netOffset);
  put32(info, suffixOffset);
  b += info + net + suffix + '\0';
  put32(b, 0);
  return b;
}

TEST(ShellLinkTest, ReadsTheTargetOfShortcuts) {
  desktop::IconvCodePage codePage;
  struct Case {
    const char* what;
    std::string bytes;
    std::string expected;
  };
  const std::string ansi =
      "C:\\Ablage\\Gr\xFC\xDF"
      "e.pdf";  // "Grüße" in Windows-1252
  const Case cases[] = {
      {"local path in the code page", localLink(ansi), "C:\\Ablage\\Grüße.pdf"},
      {"Unicode path preferred", localLink("C:\\Ablage\\??.pdf", u"C:\\Ablage\\报告.pdf"),
       "C:\\Ablage\\报告.pdf"},
      {"network share and suffix", networkLink("\\\\server\\ablage", "2009\\Billing.pdf"),
       "\\\\server\\ablage\\2009\\Billing.pdf"},
      {"not a shortcut", "Original file name: x.pdf\r\n", ""},
      {"empty", "", ""},
      {"header only", header(0x02), ""},
      {"link information cut short", localLink("C:\\x.pdf").substr(0, 0x4C + 10 + 12), ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(ReadShellLinkTarget(c.bytes, codePage), c.expected) << c.what;
    // For a check of the built shortcuts with an independent reader (lnkinfo of liblnk).
    if (const char* out = std::getenv("QUILLBOX_LNK_OUT"))
      test::writeFile(std::string(out) + "/" + std::to_string(++n) + ".lnk", c.bytes);
  }
}

TEST(ShellLinkTest, SurvivesEveryTruncationAndCorruption) {
  desktop::IconvCodePage codePage;
  const std::string link = localLink("C:\\Ablage\\a.pdf", u"C:\\Ablage\\a.pdf");
  for (std::size_t n = 0; n < link.size(); ++n) ReadShellLinkTarget(link.substr(0, n), codePage);
  for (std::size_t i = 0x4C; i < link.size(); ++i) {
    std::string broken = link;
    broken[i] = '\xFF';
    ReadShellLinkTarget(broken, codePage);
  }
}

}  // namespace

// Writes the shortcuts the tests build to files, for checking them with an independent reader.
std::string LocalShortcutForTests(const std::string& ansiPath) {
  return localLink(ansiPath);
}

}  // namespace qb
