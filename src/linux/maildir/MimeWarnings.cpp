// The parser's warnings: how GMime's complaints about a message become its problems, and which
// of them make the message unfit for writing back.

#include <cstring>
#include <string>

#include "linux/maildir/MimeInternals.h"

namespace qb::maildir {

namespace {

// What the parser quotes from a broken message may be any bytes; a problem report is shown
// and logged, so it gets valid UTF-8 without control characters, and not too much of it.
std::string printable(const char* item) {
  std::string raw(item, strnlen(item, 200));
  linux_::GCharPtr valid(g_utf8_make_valid(raw.c_str(), static_cast<gssize>(raw.size())));
  std::string out(valid.get());
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return out;
}

const char* warningText(GMimeParserWarning code) {
  switch (code) {
    case GMIME_WARN_DUPLICATED_HEADER:
      return "duplicated header";
    case GMIME_WARN_DUPLICATED_PARAMETER:
      return "duplicated header parameter";
    case GMIME_WARN_UNENCODED_8BIT_HEADER:
      return "header with unencoded 8-bit characters";
    case GMIME_WARN_INVALID_CONTENT_TYPE:
      return "invalid content type";
    case GMIME_WARN_INVALID_RFC2047_HEADER_VALUE:
      return "invalid RFC 2047 encoded header";
    case GMIME_WARN_MALFORMED_MULTIPART:
      return "multipart without parts";
    case GMIME_WARN_TRUNCATED_MESSAGE:
      return "truncated message";
    case GMIME_WARN_MALFORMED_MESSAGE:
      return "malformed message";
    case GMIME_CRIT_INVALID_HEADER_NAME:
      return "invalid header name";
    case GMIME_CRIT_CONFLICTING_HEADER:
      return "conflicting header";
    case GMIME_CRIT_CONFLICTING_PARAMETER:
      return "conflicting header parameter";
    case GMIME_CRIT_MULTIPART_WITHOUT_BOUNDARY:
      return "multipart without boundary";
    case GMIME_WARN_INVALID_PARAMETER:
      return "invalid header parameter";
    case GMIME_WARN_INVALID_ADDRESS_LIST:
      return "invalid address list";
    case GMIME_CRIT_NESTING_OVERFLOW:
      return "MIME nesting too deep";
    case GMIME_WARN_PART_WITHOUT_CONTENT:
      return "part without content";
    case GMIME_CRIT_PART_WITHOUT_HEADERS_OR_CONTENT:
      return "part without headers or content";
  }
  return "unknown problem";
}

bool isCritical(GMimeParserWarning code) {
  switch (code) {
    case GMIME_CRIT_INVALID_HEADER_NAME:
    case GMIME_CRIT_CONFLICTING_HEADER:
    case GMIME_CRIT_CONFLICTING_PARAMETER:
    case GMIME_CRIT_MULTIPART_WITHOUT_BOUNDARY:
    case GMIME_CRIT_NESTING_OVERFLOW:
    case GMIME_CRIT_PART_WITHOUT_HEADERS_OR_CONTENT:
    case GMIME_WARN_TRUNCATED_MESSAGE:
    case GMIME_WARN_MALFORMED_MESSAGE:
      return true;
    default:
      return false;
  }
}

}  // namespace

void MimeMessage::Impl::onWarning(gint64 offset, GMimeParserWarning code, const gchar* item,
                                  gpointer self) {
  auto* impl = static_cast<Impl*>(self);
  std::string text = std::string(warningText(code)) + " at byte " + std::to_string(offset);
  if (item && *item) text += ": " + printable(item);
  impl->problems.push_back(text);
  if (isCritical(code)) impl->critical = true;
}

}  // namespace qb::maildir
