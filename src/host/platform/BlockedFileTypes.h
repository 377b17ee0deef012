#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace qb {

// The 75 file types Outlook blocks ("Level 1"), lower case, without the dot. The mail program
// refuses to open them unless its "Level1Remove" value lists them, and the add-in offers to
// unblock the same list, so both read it from here.
inline const std::vector<std::string>& BlockedFileTypes() {
  static const std::vector<std::string> kTypes = {
      "ade", "adp",      "app", "asp", "bas", "bat", "cer", "chm", "cmd", "cnt", "com",
      "cpl", "crt",      "csh", "exe", "fxp", "hlp", "hta", "hpj", "inf", "ins", "isp",
      "its", "js",       "jse", "ksh", "lnk", "mad", "maf", "mag", "mam", "maq", "mar",
      "mas", "mat",      "mau", "mav", "maw", "mda", "mdb", "mde", "mdt", "mdw", "mdz",
      "msc", "msi",      "msp", "mst", "osd", "ops", "pcd", "pif", "prf", "prg", "pst",
      "reg", "scf",      "scr", "sct", "shb", "shs", "tmp", "url", "vb",  "vbe", "vbs",
      "vbp", "vsmacros", "vss", "vst", "vsw", "ws",  "wsc", "wsf", "wsh"};
  return kTypes;
}

// Whether a lower-case type without the dot is one of them.
inline bool IsBlockedFileType(const std::string& type) {
  const auto& types = BlockedFileTypes();
  return std::find(types.begin(), types.end(), type) != types.end();
}

}  // namespace qb
