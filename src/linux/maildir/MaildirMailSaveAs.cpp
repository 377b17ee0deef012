#include "host/platform/Error.h"
#include "linux/common/DurableFile.h"
#include "linux/maildir/MaildirMailItem.h"

// Saving a mail as a file in one of Outlook's formats.
namespace qb::maildir {

namespace fs = std::filesystem;

namespace {

// A saved mail gets the permissions the user's umask gives new files.
constexpr mode_t kUserFileMode = 0666;

std::string rtfOf(const std::string& text) {
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Calibri;}}\\f0 ";
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = text[i];
    if (c == '\\' || c == '{' || c == '}')
      out += std::string("\\") + static_cast<char>(c);
    else if (c == '\n')
      out += "\\par\n";
    else if (c == '\r')
      continue;
    else if (c < 0x80)
      out += static_cast<char>(c);
    else {
      // UTF-8 to a \uN escape with "?" for readers without Unicode.
      char32_t cp = 0;
      int len = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
      cp = c & (0x7F >> len);
      for (int k = 1; k < len && i + 1 < text.size(); ++k) cp = (cp << 6) | (text[++i] & 0x3F);
      out += "\\u" + std::to_string(static_cast<int16_t>(cp > 0x7FFF ? cp - 0x10000 : cp)) + "?";
    }
  }
  return out + "}";
}

}  // namespace

std::string htmlFromPlainText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else
      out += c;
  }
  return "<html><body><pre>" + out + "</pre></body></html>";
}

void MaildirMailItem::SaveAs(const std::string& path, int type) {
  if (type == ol::olTXT || type == ol::olRTF) {
    std::string text =
        "From:\t" + SenderName() + "\nTo:\t" + To() + "\nSubject:\t" + Subject() + "\n\n" + Body();
    linux_::replaceAtomically(path, type == ol::olRTF ? rtfOf(text) : text, kUserFileMode);
  } else if (type == ol::olHTML) {
    std::string html = HTMLBody();
    if (html.empty()) html = htmlFromPlainText(Body());
    linux_::replaceAtomically(path, html, kUserFileMode);
  } else {
    // The message format here is RFC 5322; .msg and .mht names get the same bytes.
    view().writeTo(fs::path(path));
  }
}

}  // namespace qb::maildir
