#include <cctype>
#include <filesystem>
#include <set>

#include "host/platform/Error.h"
#include "linux/common/DeferredSync.h"
#include "linux/common/WriteAll.h"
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

// A picture's own name, made safe to stand alone in the pictures' folder: only the last
// component, no leading dot, nothing a file manager or a URL would read differently.
std::string pictureName(const std::string& fileName, std::size_t index) {
  std::string name = fs::path(fileName).filename().string();
  for (char& c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x80 && !std::isalnum(u) && c != '.' && c != '-' && c != '_') c = '_';
  }
  if (name.size() > 100) name.erase(0, name.size() - 100);
  if (name.empty() || name.front() == '.') name = "picture" + std::to_string(index + 1) + name;
  return name;
}

std::string percentEncoded(const std::string& text) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

std::string asciiLower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Replaces every "cid:" + id (the scheme in any case) by `url`; true when there was one.
bool replaceCid(std::string& html, const std::string& id, const std::string& url) {
  const std::string needle = "cid:" + asciiLower(id);
  bool found = false;
  std::string lower = asciiLower(html);
  for (std::size_t at = lower.find(needle); at != std::string::npos;
       at = lower.find(needle, at + url.size())) {
    html.replace(at, needle.size(), url);
    lower.replace(at, needle.size(), url);
    found = true;
  }
  return found;
}

// A saved mail is a copy: the mail stays in its folder, so a batch of saves may make its
// files last together. `written` notes the file for the store (MaildirMailItem::noteWritten).
void writeCopy(const std::string& path, const std::string& bytes, mode_t mode,
               const MimeMessage::Written& written) {
  linux_::replaceCopy(
      path,
      [&](int fd) {
        linux_::writeAll(fd, bytes, "Cannot write " + path);
        if (written) written(fd, "");
      },
      mode);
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
  const MimeMessage::Written written = noteWritten(path);
  if (type == ol::olTXT || type == ol::olRTF) {
    std::string text =
        "From:\t" + SenderName() + "\nTo:\t" + To() + "\nSubject:\t" + Subject() + "\n\n" + Body();
    writeCopy(path, type == ol::olRTF ? rtfOf(text) : text, kUserFileMode, written);
  } else if (type == ol::olRTF && !RTFBody().empty()) {
    // A rich-text mail keeps its own formatting.
    writeCopy(path, RTFBody(), kUserFileMode, written);
  } else if (type == ol::olHTML) {
    std::string html = HTMLBody();
    if (html.empty()) html = htmlFromPlainText(Body());
    html = withLocalPictures(html, path);
    writeCopy(path, html, kUserFileMode, written);
  } else {
    // The message format here is RFC 5322; .msg and .mht names get the same bytes.
    linux_::replaceCopy(
        path,
        [&](int fd) {
          std::string md5;
          view().writeTo(fd, written ? &md5 : nullptr);
          if (written) written(fd, md5);
        },
        kUserFileMode);
  }
}

// The inline pictures that the HTML names by "cid:" are written into a folder beside the page
// ("Mail.html" gets "Mail_files/"), as browsers save a complete page, and the references point
// there. The pictures are written first, so the page never names a picture that is missing;
// a picture that cannot be written fails the save.
std::string MaildirMailItem::withLocalPictures(std::string html, const std::string& path) {
  if (asciiLower(html).find("cid:") == std::string::npos) return html;
  const fs::path page(path);
  const std::string folderName = page.stem().string() + "_files";
  const fs::path folder = page.parent_path() / folderName;
  const std::vector<MimeAttachment> parts = view().attachments();
  std::set<std::string> used;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const MimeAttachment& part = parts[i];
    if (part.contentId.empty() || part.type != 1) continue;
    if (asciiLower(html).find("cid:" + asciiLower(part.contentId)) == std::string::npos) continue;
    std::string name = pictureName(part.fileName, i);
    while (!used.insert(name).second) name = std::to_string(i + 1) + "_" + name;
    std::error_code error;
    fs::create_directories(folder, error);
    view().saveAttachment(i, folder / name, MimeMessage::Copy::Yes, noteWritten(folder / name));
    replaceCid(html, part.contentId, percentEncoded(folderName + "/" + name));
  }
  return html;
}

}  // namespace qb::maildir
