/*
 * Decides what happens to one attachment of the mail being processed. It first skips attachments
 * whose size is at or below the entry's threshold. It then walks the entry's rules in their stored
 * order, reading each rule's settings fresh, and acts on every rule whose file pattern matches the
 * attachment's file name. Act turns the action number into filing, printing, filing then printing,
 * deleting or copying, and appends result words to the answer; an ask-user rule first lets a
 * dialog pick that number. The walk ends on a failure, a delete, a cancelled choice, or (with the
 * entry's rules checkbox ticked) the first successful action.
 */
#include <string>
#include <vector>

#include "commands/CommandFunctions.h"
#include "engine/AttachmentRecords.h"
#include "engine/DeleteAttachments.h"
#include "engine/FilePattern.h"
#include "engine/Filing.h"
#include "engine/ItemTests.h"
#include "engine/PrintAttachment.h"
#include "engine/ProcessAttachment.h"
#include "engine/SwapOutSteps.h"
#include "engine/frmChooseAction.h"
#include "settings/SwapOutRules.h"
#include "settings/WellKnownFolders.h"

namespace qb {

namespace {

constexpr const char* kSource = "basSwapOut.ProcessAttachment";

// The numbers are the leading number of the stored action choice. A number outside this list falls
// to Act's default.
enum Action : int { kSave = 0, kPrint = 1, kSavePrint = 2, kDelete = 3, kAskUser = 4, kCopy = 5 };

// One rule of the entry in force as processing reads it.
struct Rule {
  std::string name;
  std::string pattern;
  int action = kSave;
  bool fixedFolder = true;
  std::string saveFolder;
  int existingPolicy = 0;
  std::string printer;
};

Rule ReadRule(AddinContext& ctx, const std::string& entry, const std::string& name) {
  const std::string section = settings::RuleSection(entry, name);
  Rule rule;
  rule.name = name;
  rule.pattern = ctx.settings.get(section, "ReceiveSwapOutTextBoxFileNamePattern");
  // A text with no leading number is read as 0 by LeadingNumber's result, which makes the rule a
  // save rule.
  rule.action = static_cast<int>(
      swapout::LeadingNumber(ctx.settings.get(section, "ReceiveSwapOutComboBoxAction")));
  rule.fixedFolder = ctx.settings.getBool(section, "ReceiveSwapOutCheckBoxSaveFolder");
  rule.saveFolder = ctx.settings.get(section, "ReceiveSwapOutTextBoxSaveFolder");
  // An empty save folder falls back to the user folder for the current language, so filing always
  // has a target.
  if (rule.saveFolder.empty()) {
    rule.saveFolder = settings::GetUserFolder(ctx.platform.knownFolders, ctx.state.language).path;
  }
  rule.existingPolicy =
      ExistingFilePolicyOf(ctx.settings.get(section, "ReceiveSwapOutComboBoxExistingFiles"));
  rule.printer = ctx.settings.get(section, "ReceiveSwapOutTextBoxPrinter");
  return rule;
}

// The entry's rules in the order they are tried; an entry whose list was never written has the
// default rule alone.
std::vector<std::string> Rules(AddinContext& ctx, const std::string& entry) {
  return settings::EntryRuleNames(ctx.settings, entry, ctx.state.language);
}

// Attachments up to this size stay in the mail; 0 when the entry sets no threshold.
long long Threshold(AddinContext& ctx, const std::string& section) {
  // Example: size "5" with unit index 0 gives 5 × 1024 = 5120 bytes. Any other unit index counts
  // megabytes, so 5 gives 5242880. A size of 0, a negative size or one that is not a number turns
  // the threshold off.
  const long long size =
      swapout::LeadingNumber(ctx.settings.get(section, "ReceiveTextBoxAttachmentsBiggerAsSize"));
  if (size <= 0) return 0;
  const bool kilobytes = swapout::LeadingNumber(ctx.settings.get(
                             section, "ReceiveComboBoxAttachmentsBiggerAsUnit")) == 0;
  return size * (kilobytes ? 1024 : 1048576);
}

// The action the user picks for this attachment; -1 when none (or cancelled).
int AskUser(AddinContext& ctx, const Ref<ol::Attachment>& attachment, const std::string& name) {
  // The dialog reads the attachment name from General/Attachment and leaves its choice in
  // General/UserAction.
  ctx.settings.set("General", "Attachment", name);
  Ref<ol::Inspector> inspector;
  // A failing parent or inspector lookup only leaves the inspector empty; the dialog is still
  // shown.
  try {
    if (Ref<ol::OutlookItem> mail = attachment->Parent()) inspector = mail->GetInspector();
  } catch (const std::exception&) {
  }
  MinimizeWindow(ctx, inspector);
  frmChooseAction dialog(ctx);
  dialog.show();
  RestoreWindow(ctx);
  // The dialog's cancel flag wins over any stored choice, and ProcessAttachment stops trying
  // rules.
  if (ctx.state.cancel) return -1;
  return static_cast<int>(swapout::LeadingNumber(ctx.settings.get("General", "UserAction")));
}

bool Save(AddinContext& ctx, const Ref<ol::Attachment>& attachment, const std::string& name,
          const Rule& rule, bool copy) {
  std::string ruleName = rule.name;
  return SaveAttachment(ctx, attachment, name, rule.saveFolder, rule.fixedFolder,
                        rule.existingPolicy, ctx.state.entry, ruleName, copy);
}

// Files the attachment, then prints the filed copy itself (the record the filing step wrote
// comes first in the buffer), or the attachment when the step recorded nothing.
bool SaveAndPrint(AddinContext& ctx, const Ref<ol::Attachment>& attachment, const std::string& name,
                  const Rule& rule) {
  // The buffer size before filing tells whether the filing step added a record at all.
  const std::size_t records = ctx.state.recordBuffer.size();
  if (!Save(ctx, attachment, name, rule, false)) return false;
  std::string filed;
  if (ctx.state.recordBuffer.size() > records) {
    // Field 2 of the parsed record is the filed path. For example, "C:/Mail/a.pdf" splits at the
    // last '/' into the folder "C:/Mail/" and the name "a.pdf".
    filed = AttachmentRecord::parse(ctx.state.recordBuffer.front())[2];
  }
  const auto cut = filed.find_last_of('/');
  if (filed.empty() || cut == std::string::npos) {
    return PrintAttachment(ctx, attachment, name, rule.saveFolder, rule.printer);
  }
  return PrintAttachment(ctx, attachment, filed.substr(cut + 1), filed.substr(0, cut + 1),
                         rule.printer);
}

// Applies one action; true when the next matching rule is to be tried as well.
bool Act(AddinContext& ctx, const Ref<ol::Attachment>& attachment, const std::string& name,
         const Rule& rule, int action, bool rulesMode, std::string& result) {
  // Appends the result words. It answers true (go on to the next rule) only while the rules
  // checkbox is off.
  auto succeeded = [&](const char* words) {
    result += words;
    return !rulesMode;
  };
  auto failed = [&] {
    result += "Error;";
    return false;
  };
  switch (action) {
    case kSave:
      return Save(ctx, attachment, name, rule, false) ? succeeded("Delete;") : failed();
    case kPrint:
      return PrintAttachment(ctx, attachment, name, rule.saveFolder, rule.printer) ? succeeded("")
                                                                                   : failed();
    case kSavePrint:
      return SaveAndPrint(ctx, attachment, name, rule) ? succeeded("Delete;") : failed();
    case kDelete:
      // A delete always ends the walk, because the attachment is gone whatever the outcome.
      result +=
          DeleteAttachment(ctx, attachment, name, swapout::TempFolder(ctx)) ? "Delete;" : "Error;";
      return false;
    case kCopy:
      return Save(ctx, attachment, name, rule, true) ? succeeded("") : failed();
    default:
      // An unknown action adds no words and lets the next matching rule act.
      return true;
  }
}

}  // namespace

std::string ProcessAttachment(AddinContext& ctx, const Ref<ol::Attachment>& attachment) {
  std::string result;
  long line = 10;
  try {
    const std::string section = swapout::ReceiveSection(ctx.state.entry);
    const long long threshold = Threshold(ctx, section);
    line = 20;
    const std::string name = attachment->FileName();
    // An equal size counts as too small. With a threshold of 5120, a 5120-byte attachment answers
    // "FileTooSmall;" and no rule is tried.
    if (threshold > 0 && GetAttachmentSize(ctx, attachment) <= threshold) return "FileTooSmall;";
    const bool rulesMode = ctx.settings.getBool(section, "ReceiveSwapOutCheckBoxRules");
    line = 30;
    for (const std::string& ruleName : Rules(ctx, ctx.state.entry)) {
      const Rule rule = ReadRule(ctx, ctx.state.entry, ruleName);
      if (!CheckPattern(rule.pattern, name)) continue;
      line = 40;
      int action = rule.action;
      if (action == kAskUser) {
        action = AskUser(ctx, attachment, name);
        // A cancelled or empty choice ends the walk and keeps the words gathered so far.
        if (action < 0) break;
      }
      line = 50;
      if (!Act(ctx, attachment, name, rule, action, rulesMode, result)) break;
    }
  } catch (const std::exception& error) {
    // Words added by earlier rules stay, and "Error;" follows them.
    result += "Error;";
    ctx.ReportError(kSource, error, line);
  }
  return result;
}

}  // namespace qb
