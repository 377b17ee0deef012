#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/frmStatus.h"
#include "host/AddinContext.h"
#include "host/platform/Outlook.h"

// The processing run: one action applied to the mail of an item window, the explorer's
// selection, its current folder or a chosen folder (the folders with or without their
// sub-folders), with a progress window, cancel, collected errors and a summary.
namespace qb {

// The per-mail step of a run: ProcessItem, which raises count when it changed the mail.
using ItemStep = std::function<void(AddinContext&, const Ref<ol::OutlookItem>&, long&)>;

enum class RunScope { ItemWindow, Selection, ActualFolder, Folder };

// Where the run takes its mails from, what it does to them and how it shows itself; the
// action's options are read from the settings by the per-mail step.
struct ProcessOptions {
  RunScope scope = RunScope::Folder;
  // "SwapOut", "Replace", "Remove", "Delete" or "RestoreTxt"; "" runs the stored "Action".
  std::string action;
  Ref<ol::Inspector> inspector;  // the item window (ItemWindow)
  Ref<ol::Explorer> explorer;    // whose selection or current folder
  bool actualSubFolders = false;
  std::string folderEntryId;  // the chosen folder (Folder)
  std::string folderStoreId;
  bool subFolders = false;
  bool saveEmails = false;
  bool debug = false;
  // The dialog that started the run: its controls are off while the run goes (false) and
  // back on, with the rules that depend on each other, at its end (true).
  std::function<void(bool)> enableDialog;
  // Closes the dialog (a single mail saved in save-e-mails mode needs it no longer).
  std::function<void()> closeDialog;
};

struct RunResult {
  bool started = false;    // mails were walked (false: nothing to do, or an early message)
  bool cancelled = false;  // the cancel flag stopped the walk
  bool refused = false;    // no mails to walk: nothing selected, no mail folder, folder gone
  long processed = 0;
  long total = 0;
  std::string message;  // the last message the run showed ("" none)
  std::string errors;   // the error text the steps collected
};

// One run. The program's runs use ProcessItem as their step (StartSwapOut and the walk
// functions of SwapOutRun.h); the class takes the step so that the walk can be driven on its
// own.
class ProcessingRun {
 public:
  ProcessingRun(AddinContext& ctx, ItemStep step);
  ~ProcessingRun();

  RunResult Start(const ProcessOptions& options);

  void ProcessMailItems(const Ref<ol::Folder>& folder, bool withSubFolders, long& count);
  void ProcessFolderItems(const Ref<ol::Folder>& folder, long& count);
  void ProcessSubFolderItems(const Ref<ol::Folder>& folder, long& count);

 private:
  bool Collect(const ProcessOptions& options, RunResult& result, Ref<ol::Folder>& folder,
               bool& withSub);
  void ShowProgress(long total, bool debug);
  void CloseProgress();
  void Advance(const std::string& folderPath, const std::string& subject);
  void WalkSelection(const Ref<ol::Explorer>& explorer, long total, long& count);
  void Step(const Ref<ol::OutlookItem>& item, long& count);
  void Summary(const ProcessOptions& options, RunResult& result);
  void Tell(RunResult& result, const std::string& text, int style);

  AddinContext& ctx_;
  ItemStep step_;
  std::optional<RunProgress> progress_;
};

}  // namespace qb
