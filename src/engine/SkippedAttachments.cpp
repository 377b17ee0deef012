/*
 * Decides which attachments a run leaves in their mails because of their names, and collects them
 * for the summary. SkippedForName classifies a name. NoteSkippedAttachment counts every reported
 * case in the run state and keeps a text line for the first kListed. SkippedAttachmentsText builds
 * the summary block from that count and those lines.
 */
#include "engine/SkippedAttachments.h"

#include <exception>

#include "engine/AttachmentRecords.h"
#include "engine/Utf8Text.h"

namespace qb {

namespace {

// A summary names at most this many; a folder full of such mails must not fill the screen.
constexpr std::size_t kListed = 10;

const char* reasonText(AddinContext& ctx, NameSkip reason) {
  switch (reason) {
    case NameSkip::NoName:
      return ctx.text("kein Dateiname", "no file name");
    case NameSkip::NoExtension:
      return ctx.text("keine Dateiendung", "no file extension");
    case NameSkip::InfoFileName:
      return ctx.text("Name der Infodatei \"Quillbox.txt\"",
                      "name of the info file \"Quillbox.txt\"");
    case NameSkip::None:
    case NameSkip::Quietly:
      break;
  }
  // None and Quietly get no text; NoteSkippedAttachment returns before asking for it in those
  // cases.
  return "";
}

// A name as a message shows it: a control character (a NUL above all) would end or break the
// line, so it is shown as "?".
std::string shownName(const std::string& name) {
  std::string shown = name;
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return shown;
}

// A mail whose subject cannot be read still gets its line, with an empty subject.
std::string subjectOf(const Ref<ol::OutlookItem>& mail) {
  try {
    return mail->Subject();
  } catch (const std::exception&) {
    return "";
  }
}

}  // namespace

NameSkip SkippedForName(const std::string& name, const std::string& extension, bool ownInfoFile) {
  // The info-file check comes before the extension checks, so "Quillbox.txt" is caught even though
  // its extension is "txt". Case is ignored.
  if (AsciiLower(name) == AsciiLower(kInfoFileName))
    return ownInfoFile ? NameSkip::Quietly : NameSkip::InfoFileName;
  if (extension == "drv") return NameSkip::Quietly;
  if (!extension.empty()) return NameSkip::None;
  // An empty name also lands here: find_first_not_of returns npos, so "" and "   " give NoName,
  // while "README" gives NoExtension.
  if (name.find_first_not_of(' ') == std::string::npos) return NameSkip::NoName;
  return NameSkip::NoExtension;
}

void NoteSkippedAttachment(AddinContext& ctx, const Ref<ol::OutlookItem>& mail,
                           const std::string& name, NameSkip reason) {
  if (reason == NameSkip::None || reason == NameSkip::Quietly) return;
  // The count includes the entries beyond the list, so the summary can report how many were left
  // out.
  ++ctx.state.skippedAttachmentCount;
  if (ctx.state.skippedAttachments.size() >= kListed) return;
  ctx.state.skippedAttachments.push_back("\"" + shownName(name) + "\" (" + subjectOf(mail) +
                                         "): " + reasonText(ctx, reason));
}

std::string SkippedAttachmentsText(AddinContext& ctx) {
  const AddinState& state = ctx.state;
  if (state.skippedAttachmentCount == 0) return "";
  std::string text = std::string("\r\n\r\n") +
                     ctx.text("Nicht bearbeitete Anlagen:", "Attachments not processed:");
  for (const std::string& line : state.skippedAttachments) text += "\r\n" + line;
  // For example, 13 skipped and 10 listed give "... and 3 more".
  const long more =
      state.skippedAttachmentCount - static_cast<long>(state.skippedAttachments.size());
  if (more > 0) {
    text += "\r\n" + std::string(ctx.text("... und ", "... and ")) + std::to_string(more) +
            ctx.text(" weitere", " more");
  }
  return text;
}

}  // namespace qb
