// The message class of a mail as the object model shows it: "IPM.Note", the S/MIME classes,
// and the meeting classes of calendar mails.

#include <string>

#include "linux/maildir/MimeInternals.h"

namespace qb::maildir {

using mime::decodedText;
using mime::isType;
using mime::lowerAscii;

namespace {

// iCalendar folds long lines with CR LF (or LF) followed by a space or a tab.
std::string unfold(const std::string& ical) {
  std::string out;
  out.reserve(ical.size());
  for (std::size_t i = 0; i < ical.size(); ++i) {
    // When a CR LF pair starts here, `next` points at its LF so that the fold test looks past the
    // CR. For "AB\r\n CD", `i` at the CR jumps to the space, the loop's increment resumes at 'C',
    // and the result is "ABCD".
    std::size_t next = ical[i] == '\r' && i + 1 < ical.size() && ical[i + 1] == '\n' ? i + 1 : i;
    if (ical[next] == '\n' && next + 1 < ical.size() &&
        (ical[next + 1] == ' ' || ical[next + 1] == '\t')) {
      i = next + 1;
      continue;
    }
    out += ical[i];
  }
  return out;
}

// The meeting message class from the calendar's METHOD and, for a reply, the attendee's answer.
std::string calendarMethod(const std::string& folded) {
  std::string ical = unfold(folded);
  std::string method, partstat;
  std::size_t pos = 0;
  while (pos < ical.size()) {
    std::size_t end = ical.find('\n', pos);
    if (end == std::string::npos) end = ical.size();
    std::string line = ical.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string upper = line;
    for (char& c : upper) c = static_cast<char>(g_ascii_toupper(c));
    // Only the first METHOD line counts. The test runs on the upper-cased copy, so the stored
    // value is upper case too.
    if (upper.rfind("METHOD:", 0) == 0 && method.empty()) method = upper.substr(7);
    auto ps = upper.find("PARTSTAT=");
    // Only the first ATTENDEE line carrying PARTSTAT is used. Its value runs to the next ';' or
    // ':', so "ATTENDEE;PARTSTAT=ACCEPTED:MAILTO:X" gives "ACCEPTED".
    if (upper.rfind("ATTENDEE", 0) == 0 && ps != std::string::npos && partstat.empty()) {
      partstat = upper.substr(ps + 9, upper.find_first_of(";:", ps + 9) - (ps + 9));
    }
    pos = end + 1;
  }
  if (method == "REQUEST") return "IPM.Schedule.Meeting.Request";
  if (method == "CANCEL") return "IPM.Schedule.Meeting.Canceled";
  if (method == "REPLY") {
    if (partstat == "ACCEPTED") return "IPM.Schedule.Meeting.Resp.Pos";
    if (partstat == "DECLINED") return "IPM.Schedule.Meeting.Resp.Neg";
    if (partstat == "TENTATIVE") return "IPM.Schedule.Meeting.Resp.Tent";
  }
  // An empty result means no meeting class applies: other methods, and replies with any other
  // answer, fall back to "IPM.Note" in messageClass().
  return "";
}

}  // namespace

std::string MimeMessage::messageClass() const {
  GMimeObject* t = impl_->top();
  // A multipart/signed mail counts as S/MIME when its protocol parameter or its second part names
  // a PKCS#7 signature. Any other signed mail falls through to the later tests.
  if (t && isType(t, "multipart", "signed")) {
    std::string protocol;
    if (const char* p = g_mime_object_get_content_type_parameter(t, "protocol")) protocol = p;
    protocol = lowerAscii(protocol);
    GMimeMultipart* signedPart = GMIME_MULTIPART(t);
    GMimeObject* signature = g_mime_multipart_get_count(signedPart) > 1
                                 ? g_mime_multipart_get_part(signedPart, 1)
                                 : nullptr;
    if (protocol == "application/pkcs7-signature" || protocol == "application/x-pkcs7-signature" ||
        (signature && (isType(signature, "application", "pkcs7-signature") ||
                       isType(signature, "application", "x-pkcs7-signature")))) {
      return "IPM.Note.SMIME.MultipartSigned";
    }
  }
  if (t && (isType(t, "application", "pkcs7-mime") || isType(t, "application", "x-pkcs7-mime"))) {
    return "IPM.Note.SMIME";
  }
  if (GMimeObject* calendar = impl_->parts().calendar.object) {
    const char* method = g_mime_object_get_content_type_parameter(calendar, "method");
    std::string ical = decodedText(calendar).value_or("");
    // The Content-Type method parameter is used only when the calendar text has no METHOD line.
    // Prepending it as a line lets calendarMethod() pick it up.
    if (method && ical.find("METHOD:") == std::string::npos) {
      ical = "METHOD:" + std::string(method) + "\n" + ical;
    }
    std::string cls = calendarMethod(ical);
    if (!cls.empty()) return cls;
  }
  return "IPM.Note";
}

}  // namespace qb::maildir
