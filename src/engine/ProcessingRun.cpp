/*
 * Runs one processing pass over the selected mails, the current folder, a chosen folder or the
 * single open item, calling the step it was given on each mail. Start resets the run's shared
 * state in ctx.state, sets the run's action for the run's duration, and while mails are saved
 * keeps the taken file names remembered. Collect then finds and counts the mails and tells the
 * user when there is nothing to walk. The walk shows the progress window, visits indices from last
 * to first and checks the cancel flag after each mail. Summary reports the count and the errors,
 * and may offer to turn on processing of sensitive mails.
 */
#include "engine/ProcessingRun.h"

#include <exception>
#include <optional>

#include "engine/ExistingFiles.h"
#include "engine/FolderWalk.h"
#include "engine/ItemTests.h"
#include "engine/ShowErrors.h"
#include "engine/SkippedAttachments.h"
#include "forms/MessageBox.h"
#include "host/Messages.h"

namespace qb {

namespace {

using namespace forms;

// Example in English: 3 of 5 gives "Processed e-mails: 3 of 5".
std::string countText(AddinContext& ctx, long processed, long total) {
  return ctx.text("Bearbeitete E-Mails: ", "Processed e-mails: ") + std::to_string(processed) +
         ctx.text(" von ", " of ") + std::to_string(total);
}

// Reads what the progress window shows of a mail; a mail that cannot say stays blank.
std::string subjectOf(const Ref<ol::OutlookItem>& item) {
  try {
    return item->Subject();
  } catch (const std::exception&) {
    return "";
  }
}

// Answers the path of the mail's parent folder. A missing parent or a failing call gives "".
std::string folderPathOf(const Ref<ol::OutlookItem>& item) {
  try {
    Ref<ol::Folder> parent = item->Parent();
    return parent ? parent->FolderPath() : "";
  } catch (const std::exception&) {
    return "";
  }
}

// The run's own action holds for its mails and ends with it, whichever way the run ends.
class RunActionScope {
 public:
  RunActionScope(AddinState& state, const std::string& action) : state_(state) {
    state_.runAction = action;
  }
  ~RunActionScope() { state_.runAction.clear(); }
  RunActionScope(const RunActionScope&) = delete;
  RunActionScope& operator=(const RunActionScope&) = delete;

 private:
  // Holds a reference, so the state must outlive the scope; Start's context does.
  AddinState& state_;
};

}  // namespace

ProcessingRun::ProcessingRun(AddinContext& ctx, ItemStep step)
    : ctx_(ctx), step_(std::move(step)) {}

// Closes a progress window that a run left open, for example when Start was left by an exception.
ProcessingRun::~ProcessingRun() {
  CloseProgress();
}

RunResult ProcessingRun::Start(const ProcessOptions& options) {
  AddinContext& ctx = ctx_;
  RunResult result;
  // Every run starts from clean errors, a cleared cancel flag and empty skipped-attachment lists,
  // so nothing from the previous run leaks into its summary.
  ctx.state.errorText.clear();
  ctx.state.saveEmails = options.saveEmails;
  ctx.state.cancel = false;
  ctx.state.itemWindow = false;
  ctx.state.sensitiveSkipped = false;
  ctx.state.skippedAttachments.clear();
  ctx.state.skippedAttachmentCount = 0;
  RunActionScope action(ctx.state, options.action);
  // Saving mails removes nothing from the folders it saves into, so the numbered names it
  // finds taken stay taken for the run.
  std::optional<RememberTakenNames> takenNames;
  // The remembered names live only until Start returns, and only runs that save mails create them.
  if (options.saveEmails) takenNames.emplace();

  // A single open item skips Collect, the progress window and Summary. Total is 1 even without an
  // inspector, in which case processed stays 0.
  if (options.scope == RunScope::ItemWindow) {
    ctx.state.itemWindow = true;
    result.total = 1;
    if (options.inspector) Step(options.inspector->CurrentItem(), result.processed);
    result.started = true;
    result.cancelled = ctx.state.cancel;
    result.errors = ctx.state.errorText;
    // The flag is copied into the result before it is cleared, so the caller still sees the
    // cancel.
    ctx.state.cancel = false;
    return result;
  }

  Ref<ol::Folder> folder;
  bool withSub = false;
  // When Collect fails, started stays false; refused is set only for a bad selection or an
  // unreachable folder.
  if (!Collect(options, result, folder, withSub)) return result;
  result.started = true;

  // The caller's dialog is disabled during the walk and enabled again before the summary.
  if (options.enableDialog) options.enableDialog(false);
  ShowProgress(result.total, options.debug);
  long count = 0;
  if (options.scope == RunScope::Selection) {
    WalkSelection(options.explorer, result.total, count);
  } else {
    ProcessMailItems(folder, withSub, count);
  }
  result.processed = count;
  result.cancelled = ctx.state.cancel;
  result.errors = ctx.state.errorText;

  // The progress window closes before any summary box opens.
  CloseProgress();
  ctx.state.cancel = false;
  if (options.enableDialog) options.enableDialog(true);
  Summary(options, result);
  return result;
}

// Finds the mails of the scope and counts them; false (after telling the user) when there is
// nothing to walk.
bool ProcessingRun::Collect(const ProcessOptions& options, RunResult& result,
                            Ref<ol::Folder>& folder, bool& withSub) {
  AddinContext& ctx = ctx_;
  if (options.scope == RunScope::Selection) {
    Ref<ol::Selection> selection;
    bool mailFolder = false;
    try {
      selection = options.explorer->Selection();
      mailFolder = IsMailFolder(options.explorer->CurrentFolder());
    } catch (const std::exception&) {
    }
    // A failing Selection or CurrentFolder call leaves these empty, so it is refused like an empty
    // selection.
    if (!selection || selection->Count() < 1 || !mailFolder) {
      result.refused = true;
      Tell(result,
           ctx.text("Bitte markieren Sie zur Bearbeitung E-Mails.", "Please select e-mails."),
           vbCritical);
      return false;
    }
    // Total is fixed here, while the walk reads Selection again for each index.
    result.total = selection->Count();
    return true;
  }
  if (options.scope == RunScope::ActualFolder) {
    try {
      folder = options.explorer ? options.explorer->CurrentFolder() : nullptr;
    } catch (const std::exception&) {
      folder = nullptr;
    }
    if (!folder || !IsMailFolder(folder)) {
      result.refused = true;
      Tell(result,
           ctx.text("Bitte wählen Sie einen E-Mail-Ordner aus.", "Please select an e-mail folder."),
           vbCritical);
      return false;
    }
    withSub = options.actualSubFolders;
    result.total = GetMailItems(ctx, folder, withSub);
    // No mails found is only told, not refused. The wording depends on whether whole mails are
    // being saved.
    if (result.total == 0) {
      Tell(result,
           options.saveEmails
               ? ctx.text("Es konnten keine E-Mails gefunden werden.", "No e-mails were found.")
               : ctx.text("Es konnten keine E-Mails mit Anlagen gefunden werden.",
                          "No e-mails with attachments were found."),
           vbInformation);
      return false;
    }
    return true;
  }
  // Any other scope uses the folder named by the stored entry and store ids.
  folder = GetOutlookFolder(ctx, options.folderEntryId, options.folderStoreId);
  if (!folder) {
    result.refused = true;
    Tell(result,
         ctx.text("Der ausgewählte Ordner konnte nicht referenziert werden.",
                  "The choosen folder could not be referred."),
         vbCritical);
    return false;
  }
  withSub = options.subFolders;
  result.total = GetMailItems(ctx, folder, withSub);
  if (result.total == 0) {
    Tell(result, ctx.text("Es konnten keine E-Mails gefunden werden.", "No e-mails were found."),
         vbInformation);
    return false;
  }
  return true;
}

void ProcessingRun::ShowProgress(long total, bool debug) {
  // Emplacing replaces any window that is still open.
  progress_.emplace(ctx_, total, debug);
}

void ProcessingRun::CloseProgress() {
  progress_.reset();
}

void ProcessingRun::Advance(const std::string& folderPath, const std::string& subject) {
  // A closed window cancels the run; the walk ends after the current mail.
  if (progress_) progress_->Advance(folderPath, subject);
}

void ProcessingRun::Step(const Ref<ol::OutlookItem>& item, long& count) {
  // A failing mail does not stop the run; its steps report what went wrong.
  try {
    // Exceptions from the step are swallowed so the walk goes on with the next mail.
    step_(ctx_, item, count);
  } catch (const std::exception&) {
  }
}

void ProcessingRun::WalkSelection(const Ref<ol::Explorer>& explorer, long total, long& count) {
  AddinContext& ctx = ctx_;
  // Walks from the last selected mail to the first. A non-mail item still advances the progress
  // window but is not stepped.
  for (long i = total; i >= 1; --i) {
    // Processing events before each mail lets a closed progress window set the cancel flag in
    // time.
    ctx.platform.eventLoop.processEvents();
    try {
      Ref<ol::OutlookItem> item = explorer->Selection()->Item(i);
      Advance(folderPathOf(item), subjectOf(item));
      ctx.platform.eventLoop.processEvents();
      if (item->Class() == ol::olMail) Step(item, count);
    } catch (const std::exception&) {
    }
    if (ctx.state.cancel) break;
  }
}

void ProcessingRun::ProcessMailItems(const Ref<ol::Folder>& folder, bool withSubFolders,
                                     long& count) {
  // The folder's own mails come first, then its subfolders unless the run was cancelled.
  ProcessFolderItems(folder, count);
  if (!ctx_.state.cancel && withSubFolders) ProcessSubFolderItems(folder, count);
}

void ProcessingRun::ProcessFolderItems(const Ref<ol::Folder>& folder, long& count) {
  AddinContext& ctx = ctx_;
  Ref<ol::Items> items;
  std::string folderPath;
  try {
    items = GetCandidateItems(ctx, folder);
    folderPath = folder->FolderPath();
  } catch (const std::exception&) {
    return;
  }
  // From the newest to the oldest: a mail a step moves away leaves the indices below it alone.
  for (long i = items->Count(); i >= 1; --i) {
    // An index that a moved mail took away fails alone; counting the view again per mail would
    // cost a folder scan each time.
    try {
      Ref<ol::OutlookItem> item = items->Item(i);
      Advance(folderPath, subjectOf(item));
      ctx.platform.eventLoop.processEvents();
      Step(item, count);
    } catch (const std::exception&) {
    }
    if (ctx.state.cancel) break;
  }
}

void ProcessingRun::ProcessSubFolderItems(const Ref<ol::Folder>& folder, long& count) {
  AddinContext& ctx = ctx_;
  Ref<ol::Folders> subFolders;
  try {
    subFolders = folder->Folders();
  } catch (const std::exception&) {
    return;
  }
  // Count is read again on each pass. The walk is depth-first. A non-mail folder is passed over
  // together with its subtree, while a skip folder only keeps its own mails and its subfolders are
  // still visited.
  for (long i = 1; i <= subFolders->Count() && !ctx.state.cancel; ++i) {
    try {
      Ref<ol::Folder> sub = subFolders->Item(i);
      if (!IsMailFolder(sub)) continue;
      if (!IsSkipFolder(ctx, sub)) ProcessFolderItems(sub, count);
      if (!ctx.state.cancel) ProcessSubFolderItems(sub, count);
    } catch (const std::exception&) {
    }
  }
}

// The text is kept in the result as well as shown.
void ProcessingRun::Tell(RunResult& result, const std::string& text, int style) {
  result.message = text;
  MsgBox(ctx_, text, style);
}

void ProcessingRun::Summary(const ProcessOptions& options, RunResult& result) {
  AddinContext& ctx = ctx_;
  // Attachments left for their names are told with the count, so no run ends silently on them.
  const std::string skipped = SkippedAttachmentsText(ctx);
  const std::string counted = countText(ctx, result.processed, result.total) + skipped;
  const bool successMessage = ctx.settings.getBool("SaveEmails", "CheckBoxSuccessMessage");
  const bool sensitive = ctx.settings.getBool("Options", "OptionsCheckBoxSensitivity");
  result.message = counted;
  // With errors, the user is asked whether to see them, and the prompt becomes the result message.
  if (!result.errors.empty()) {
    const std::string prompt = counted + "\r\n\r\n" +
                               ctx.text("Es sind Fehler aufgetreten, möchten Sie diese anzeigen?",
                                        "Do you want to see the errors?");
    result.message = prompt;
    if (MsgBox(ctx, prompt, vbYesNo + vbExclamation) == vbYes) ShowErrors(ctx, result.errors);
  } else if (result.processed > 0 || sensitive || !ctx.state.sensitiveSkipped) {
    // The option is offered only when it would have changed something: a sensitive mail was
    // passed over.
    if (successMessage && (result.total > 1 || options.saveEmails || !skipped.empty())) {
      MsgBox(ctx, counted, vbInformation);
    }
    // After saving a single mail, the caller's dialog is closed.
    if (options.saveEmails && result.total == 1 && options.closeDialog) options.closeDialog();
  } else if (successMessage) {
    // Reached only when nothing was processed, the sensitivity option is off and a sensitive mail
    // was passed over. No is the default button.
    const std::string prompt =
        counted + "\r\n\r\n" +
        ctx.text("Die Option \"Sensible E-Mails bearbeiten\" ist deaktiviert.",
                 "The option \"Process sensible e-mails\" is deacivated.") +
        "\r\n" + ctx.text("Möchten Sie diese jetzt aktivieren?", "Do you want to activate it now?");
    result.message = prompt;
    if (MsgBox(ctx, prompt, vbYesNo + vbInformation + vbDefaultButton2) == vbYes) {
      // Yes turns the option on for later runs; this run is not repeated.
      ctx.settings.setBool("Options", "OptionsCheckBoxSensitivity", true);
    }
  }
}

}  // namespace qb
