/*
 * Maps the stored format setting and a mail's body format to a file extension and a SaveAs type.
 * Any other setting, and format "2" with a body format not listed, fall back to MessageFormat.
 */
#include "export/EmailFormats.h"

#include "host/platform/OutlookItems.h"

namespace qb {

EmailFormat MessageFormat() {
  return {"eml", ol::olMSG};
}

EmailFormat GetEmailFormat(const std::string& format, int bodyFormat) {
  if (format == "0") return {"txt", ol::olTXT};
  if (format == "2") {
    if (bodyFormat == ol::olFormatHTML) return {"html", ol::olHTML};
    if (bodyFormat == ol::olFormatPlain) return {"txt", ol::olTXT};
    if (bodyFormat == ol::olFormatRichText) return {"rtf", ol::olRTF};
  }
  return MessageFormat();
}

}  // namespace qb
