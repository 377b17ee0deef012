#pragma once

#include <string>

#include "host/platform/CodePage.h"

namespace qb {

// The target path of a Windows shortcut (.lnk, the published Shell Link Binary File Format):
// the local base path of its link information followed by the common path suffix, or the
// network share name and the suffix; Unicode forms are preferred when the file holds them.
// "" when the bytes are no shortcut or hold no link information. ANSI strings are read in the
// 8-bit code page.
std::string ReadShellLinkTarget(const std::string& bytes, CodePage& codePage);

}  // namespace qb
