// The folder-name codec: IMAP's modified UTF-7, the Maildir++ levels with their escapes, the
// names split and joined, and the EntryID escapes. Names written by other programs are read
// leniently and never stop the reader; every name we write reads back as it was.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "host/platform/Error.h"
#include "linux/maildir/MaildirNames.h"

using namespace qb::maildir;

namespace {

bool validUtf8(const std::string& s) {
  return g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  // Strict decoding either refuses the text or gives a name that encodes and decodes to itself.
  try {
    const std::string name = decodeMailboxUtf7(input);
    FUZZ_CHECK(decodeMailboxUtf7(encodeMailboxUtf7(name)) == name,
               "a decoded name does not survive its encoding");
  } catch (const qb::PlatformError&) {
  }

  // Lenient decoding takes whatever another program wrote.
  const std::string level = decodeLevel(input);
  const std::vector<std::string> split = splitMaildirName(input);
  (void)parentMaildirName(input);
  (void)isFolderDirName(input);

  FUZZ_CHECK(maildirNameOfEntryId(folderEntryId(input)) == input,
             "an EntryID does not give its folder back");

  if (validUtf8(input)) {
    FUZZ_CHECK(decodeMailboxUtf7(encodeMailboxUtf7(input)) == input,
               "modified UTF-7 loses the name");
    FUZZ_CHECK(decodeLevel(encodeLevel(input)) == input, "a folder level loses its name");
    // Levels separated by line breaks: a nested folder's name reads back level by level.
    std::vector<std::string> levels;
    std::size_t start = 0;
    for (std::size_t nl = input.find('\n'); nl != std::string::npos; nl = input.find('\n', start)) {
      levels.push_back(input.substr(start, nl - start));
      start = nl + 1;
    }
    levels.push_back(input.substr(start));
    FUZZ_CHECK(splitMaildirName(joinMaildirName(levels)) == levels,
               "a nested folder's levels do not read back");
    const std::string parent = joinMaildirName({levels.front()});
    const std::string child = childMaildirName(parent, levels.back());
    FUZZ_CHECK(splitMaildirName(child).back() == levels.back(), "a child folder loses its name");
  }
  return 0;
}
