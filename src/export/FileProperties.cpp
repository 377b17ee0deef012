/*
 * Stamps a saved mail file with its author, subject and received time. SetFileProperties writes
 * the document origin only for .eml and .msg files and sets the file time for any file. Failures
 * are appended as lines to ctx.state.errorText instead of stopping the caller.
 */
#include "export/FileProperties.h"

#include "engine/FileNames.h"
#include "engine/FileOperations.h"
#include "engine/PathTemplate.h"
#include "engine/Utf8Text.h"

namespace qb {
namespace {

const char* const kCrLf = "\r\n";

// Only spaces and tabs are trimmed; all-blank text gives an empty string.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Mail and meeting items give their received time; any other item gives its creation time.
std::time_t receivedTime(const Ref<ol::OutlookItem>& item) {
  if (auto mail = std::dynamic_pointer_cast<ol::MailItem>(item)) return mail->ReceivedTime();
  if (auto meeting = std::dynamic_pointer_cast<ol::MeetingItem>(item))
    return meeting->ReceivedTime();
  return item->CreationTime();
}

bool isMessageFile(const std::string& path) {
  const std::string extension = GetExtension(path);
  return extension == "eml" || extension == "msg";
}

}  // namespace

std::string EmailAuthor(AddinContext& ctx, const Ref<ol::OutlookItem>& item) {
  auto mail = std::dynamic_pointer_cast<ol::MailItem>(item);
  std::string sender = mail ? trimmed(mail->SenderName()) : "";
  if (sender.empty()) sender = ctx.text("unbekannt", "unknown");
  const std::string address = mail ? trimmed(GetSenderAddress(ctx, mail)) : "";
  // A name N with an address A gives "N <A>"; without an address the name alone; a non-mail item
  // gives the localized "unknown".
  return address.empty() ? sender : sender + " <" + address + ">";
}

void SetFileProperties(AddinContext& ctx, const Ref<ol::OutlookItem>& mail,
                       const std::string& path) {
  if (isMessageFile(path)) {
    try {
      ctx.platform.shell.setDocumentOrigin(path, {EmailAuthor(ctx, mail), mail->Subject()});
    } catch (const std::exception& error) {
      // A failed origin only adds a line; the date is still set.
      ctx.state.errorText += std::string(error.what()) + ": " + path + kCrLf;
    }
  }
  try {
    // A false return and a thrown error each add a line naming the path, so every failure reaches
    // errorText.
    if (!SetFileTimeByDate(ctx, GetShortPath(ctx, path), 4, receivedTime(mail))) {
      ctx.state.errorText += ctx.text("Fehler beim Setzen des Empfangsdatums: ",
                                      "Error while setting the received date: ") +
                             path + kCrLf;
    }
  } catch (const std::exception& error) {
    ctx.state.errorText += std::string(error.what()) + ": " + path + kCrLf;
  }
}

}  // namespace qb
