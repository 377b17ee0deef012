/*
 * Turns a mail's attachment names into text from the user's per-language template and pastes it at
 * the cursor of the item window. InsertAttachmentsName_Click gathers the names,
 * AttachmentsNameText fills the template, and PasteAtCursor triggers the window's own Paste
 * control, which takes the text from the clipboard; the clipboard is overwritten even when nothing
 * gets pasted.
 */
#include "commands/InsertAttachmentsName.h"

#include "commands/CommandFunctions.h"
#include "commands/CommandItem.h"
#include "commands/ReplyText.h"
#include "engine/Utf8Text.h"

namespace qb {

namespace {

// The host's own Paste command of an item window's bars.
constexpr long kPasteControlId = 22;
constexpr const char* kLineBreak = "\r\n";

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not replaced again and the loop ends.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  // Example: "  %n " gives "%n"; only spaces and tabs are stripped, line breaks stay.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Template(AddinContext& ctx) {
  std::string text = ctx.settings.get(
      "Options", ctx.state.german() ? "OptionsTextBoxInsertAttachmentsNameGerman"
                                    : "OptionsTextBoxInsertAttachmentsNameEnglish");
  // A blank template falls back to "%n", the names alone.
  return Trimmed(text).empty() ? "%n" : text;
}

std::string AllNames(const Ref<ol::Attachments>& attachments, const std::string& separator) {
  std::string names;
  for (long i = 1; i <= attachments->Count(); ++i) {
    names += (i > 1 ? separator : "") + attachments->Item(i)->FileName();
  }
  return names;
}

// The text goes in where the cursor stands: the window's own Paste takes it from the clipboard.
void PasteAtCursor(const Ref<ol::Inspector>& inspector) {
  Ref<ol::CommandBars> bars = inspector->CommandBars();
  Ref<ol::CommandBarControl> paste = bars ? bars->FindControl(0, kPasteControlId) : nullptr;
  if (paste) paste->Execute();
}

}  // namespace

std::string AttachmentsNameText(AddinContext& ctx, const std::string& names, bool plural) {
  std::string text = ReplaceAll(Template(ctx), "%n", names);
  text = ReplaceAll(text, " ENTER", kLineBreak);
  if (!plural) return text;
  // Example: template "See attachment %n" with names "a.pdf; b.pdf" and plural gives "See
  // attachments a.pdf; b.pdf".
  for (const auto& [one, several] :
       {std::pair{"Anlage ", "Anlagen "}, std::pair{"Datei ", "Dateien "},
        std::pair{"attachment ", "attachments "}, std::pair{"file ", "files "}}) {
    text = ReplaceAll(text, one, several);
  }
  return text;
}

void InsertAttachmentsName_Click(AddinContext& ctx, const Ref<ol::Inspector>& inspector,
                                 const Ref<ol::Attachment>& attachment) {
  try {
    if (!inspector) return;
    SecurityOff security(ctx);
    Ref<ol::OutlookItem> item = inspector->CurrentItem();
    Ref<ol::Attachments> attachments = item ? item->Attachments() : nullptr;
    if (!attachments || attachments->Count() == 0) return NoAttachmentsFound(ctx, item);
    // The separator follows the template: with " ENTER" in it each name takes its own line,
    // otherwise names are parted by "; ".
    const bool enter = Template(ctx).find(" ENTER") != std::string::npos;
    const std::string names =
        attachment ? attachment->FileName() : AllNames(attachments, enter ? kLineBreak : "; ");
    const std::string text =
        AttachmentsNameText(ctx, names, !attachment && attachments->Count() >= 2);
    ctx.platform.clipboard.clear();
    ctx.platform.clipboard.setText(text);
    // Only a single attachment is checked against the text GetReply takes from the body, ignoring
    // ASCII letter case; when found, the paste is skipped but the clipboard keeps the text.
    if (attachment &&
        AsciiLower(GetReply(item->Body())).find(AsciiLower(text)) != std::string::npos) {
      return;
    }
    // No Word edits mails here, so the window's own Paste serves every editor.
    PasteAtCursor(inspector);
  } catch (const std::exception&) {
    // A button's command ends quietly; the user can start it again.
  }
}

}  // namespace qb
