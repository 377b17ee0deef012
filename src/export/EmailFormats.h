#pragma once

#include <string>

// The file formats a mail is saved in.
namespace qb {

// The extension (without the dot) and the save type handed to the mail's SaveAs.
struct EmailFormat {
  std::string extension;
  int saveType = 0;
};

// By the stored "Format" ("0" plain text, "1" the complete message, "2" the body in its own
// format) and the mail's body format. The complete message is the mail as it is stored, a MIME
// message: ".eml" here, where Outlook writes its own ".msg".
EmailFormat GetEmailFormat(const std::string& format, int bodyFormat);

// The format a mail falls back to when it cannot be saved in the chosen one.
EmailFormat MessageFormat();

}  // namespace qb
