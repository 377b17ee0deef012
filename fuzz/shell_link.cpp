// The shortcut (.lnk) reader: any bytes give a target path or "", and nothing outside them is
// read: every offset and size in a shortcut comes from the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "engine/ShellLink.h"
#include "linux/desktop/IconvCodePage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static qb::desktop::IconvCodePage codePage;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string target = qb::ReadShellLinkTarget(bytes, codePage);
  FUZZ_CHECK(target.find('\0') == std::string::npos, "a target path holds a NUL");
  // The same bytes read the same way twice (no state carried between reads).
  FUZZ_CHECK(qb::ReadShellLinkTarget(bytes, codePage) == target, "a second read differs");
  return 0;
}
