/*
 * Tracks the host's explorer and item windows. clsApplication builds a clsExplorers, which wraps
 * every explorer already open and each new one in a clsExplorer keyed by a running number; each
 * wrapper routes its window's Activate, SelectionChange and Close events. SelectionChange writes
 * the selected mail's entry and store IDs to the settings, where a reply or forward later built
 * from the explorer finds its original. clsInit watches new item windows, hands mail, appointment
 * and meeting windows to the item-window wrappers and marks new replies and forwards for the check
 * timer. When the last explorer closes, or the last item window closes with no explorer,
 * UninitHandler winds the work down.
 */
#include "host/clsApplication.h"

#include "commands/CommandBar.h"
#include "engine/FolderTests.h"
#include "host/ComAddIn.h"
#include "host/InitHandler.h"
#include "host/Lifecycle.h"
#include "host/ResponseTracking.h"
#include "host/UninitHandler.h"
#include "host/clsInspWrap.h"
#include "monitor/FolderWatchers.h"

namespace qb {

// --- clsApplication ---------------------------------------------------------------------------

clsApplication::clsApplication(ComAddIn& addin)
    : explorers_(std::make_unique<clsExplorers>(addin)) {
  constexpr long kLine = 10;
  try {
    // Errors while wrapping the open explorers are reported, not thrown, so the application object
    // is still built.
    explorers_->Init(addin.context().application->Explorers());
  } catch (const std::exception& e) {
    addin.context().ReportError("clsApplication.Initialize", e, kLine);
  }
}

// --- clsExplorers -----------------------------------------------------------------------------

clsExplorers::~clsExplorers() {
  // Clears each back pointer so that a wrapper kept alive by its own running Close does not call
  // Remove on a destroyed owner.
  for (auto& [key, wrapper] : wrappers_) wrapper->clearOwner();
}

void clsExplorers::Init(Ref<ol::Explorers> explorers) {
  explorers_ = std::move(explorers);
  // Explorers opened later arrive through this handler; the loop then wraps those already open,
  // counting from 1 as the host's collections do.
  newExplorer_ = Connect(explorers_->Events().NewExplorer,
                         [this](Ref<ol::Explorer> explorer) { Add(std::move(explorer)); });
  for (long i = 1; i <= explorers_->Count(); ++i) Add(explorers_->Item(i));
}

void clsExplorers::Add(Ref<ol::Explorer> explorer) {
  constexpr long kLine = 20;
  try {
    auto wrapper = std::make_shared<clsExplorer>(addin_);
    const int key = nextKey_;
    // The wrapper is in the map before its Init runs. Keys are never reused: the third explorer
    // added gets 2, stored as "2", even if earlier ones have closed.
    wrappers_[std::to_string(key)] = wrapper;
    ++nextKey_;
    wrapper->Init(std::move(explorer), key, this);
  } catch (const std::exception& e) {
    addin_.context().ReportError("clsExplorers.Add", e, kLine);
  }
}

std::shared_ptr<clsExplorer> clsExplorers::Remove(int key, clsExplorer* wrapper) {
  auto it = wrappers_.find(std::to_string(key));
  // A stale key or a different wrapper under that key removes nothing.
  if (it == wrappers_.end() || it->second.get() != wrapper) return nullptr;
  auto removed = std::move(it->second);
  wrappers_.erase(it);
  // A second Close from the removed wrapper then finds no owner.
  removed->clearOwner();
  return removed;
}

// --- clsExplorer ------------------------------------------------------------------------------

clsExplorer::clsExplorer(ComAddIn& addin)
    : addin_(addin), commandBar_(std::make_unique<clsCommandBar>(addin.context())) {
  // Runs for every explorer wrapper built, not only the first.
  WatchDeletedItemsFolders(addin_.context());
}

clsExplorer::~clsExplorer() = default;

void clsExplorer::setInspectorWatcher(std::unique_ptr<clsInit> init) {
  init_ = std::move(init);
}

void clsExplorer::Init(Ref<ol::Explorer> explorer, int key, clsExplorers* owner) {
  constexpr long kLine = 30;
  AddinContext& ctx = addin_.context();
  try {
    explorer_ = std::move(explorer);
    activate_ = Connect(explorer_->Events().Activate, [this] { Activate(); });
    selectionChange_ = Connect(explorer_->Events().SelectionChange, [this] { SelectionChange(); });
    close_ = Connect(explorer_->Events().Close, [this] { Close(); });
    // The main window's handle is written for each explorer wrapped and again on each Activate.
    WriteMainWindowHandle(ctx);
    key_ = key;
    owner_ = owner;
    InitHandler(addin_, *this);
    // The classic command bar is only for hosts below major version 14, and is tied to this
    // wrapper's key.
    if (ctx.state.hostMajorVersion < 14) commandBar_->CreateCommandBar(explorer_, key_);
  } catch (const std::exception& e) {
    ctx.ReportError("clsExplorer.Init", e, kLine);
  }
}

void clsExplorer::Activate() {
  constexpr long kLine = 40;
  AddinContext& ctx = addin_.context();
  try {
    WriteMainWindowHandle(ctx);
    // Only the first activation goes on to the command bar; later ones only refresh the window
    // handle.
    if (!firstActivation_) return;
    firstActivation_ = false;
    if (ctx.state.hostMajorVersion < 14) commandBar_->CreateCommandBar(explorer_, key_);
  } catch (const std::exception& e) {
    ctx.ReportError("clsExplorer.Activate", e, kLine);
  }
}

// Remembers the mail a later reply or forward from this window starts from.
void clsExplorer::SelectionChange() {
  AddinContext& ctx = addin_.context();
  try {
    auto folder = explorer_->CurrentFolder();
    if (!folder) return;
    auto outbox = ctx.application->Session()->GetDefaultFolder(ol::olFolderOutbox);
    // Outbox selections are ignored. Folders are compared by display name, so any folder named
    // like the outbox is skipped as well.
    if (folder->Name() == outbox->Name()) return;
    // Browsing deleted items forgets the remembered original, so a response built there is not
    // tied to an earlier mail.
    if (IsDeletedItemsFolder(ctx, folder)) {
      ctx.settings.set("General", "OriginalMailEntryID", "");
      ctx.settings.set("General", "OriginalMailStoreID", "");
      lastEntryId_.clear();
      return;
    }
    auto selection = explorer_->Selection();
    if (selection->Count() < 1) return;
    // Only the first selected item counts: with three mails selected, the first becomes the
    // original.
    auto item = selection->Item(1);
    if (!item || item->Class() != ol::olMail) return;
    const std::string entryId = item->EntryID();
    // An empty ID, or the mail this window last recorded, writes nothing, so a repeated selection
    // event does not rewrite the settings.
    if (entryId.empty() || entryId == lastEntryId_) return;
    lastEntryId_ = entryId;
    ctx.settings.set("General", "OriginalMailEntryID", entryId);
    auto parent = item->Parent();
    ctx.settings.set("General", "OriginalMailStoreID", parent ? parent->StoreID() : "");
  } catch (const std::exception&) {
  }
}

void clsExplorer::Close() {
  AddinContext& ctx = addin_.context();
  try {
    // A failure closing dialogs does not stop the rest of the teardown.
    CloseAllForms(ctx);
  } catch (const std::exception&) {
  }
  if (ctx.state.hostMajorVersion < 14) commandBar_->RemoveCommandBar();
  // Keeps this wrapper alive until its own Close handler has returned.
  std::shared_ptr<clsExplorer> self = owner_ ? owner_->Remove(key_, this) : nullptr;
  activate_.reset();
  selectionChange_.reset();
  close_.reset();
  // Whether the closing window is still counted while its Close runs is the host's business;
  // only the other explorers matter.
  bool noExplorer = true;
  try {
    if (ctx.application) {
      auto explorers = ctx.application->Explorers();
      for (long i = 1; i <= explorers->Count(); ++i) {
        // With this explorer and one other open, the other differs from explorer_ and noExplorer
        // becomes false; with only this one, or none counted, it stays true.
        if (explorers->Item(i) != explorer_) noExplorer = false;
      }
    }
  } catch (const std::exception&) {
  }
  explorer_.reset();
  // Runs after this wrapper has dropped its connections and explorer. Item windows left open do
  // not prevent it.
  if (noExplorer) UninitHandler(addin_);
}

// --- clsInit ----------------------------------------------------------------------------------

clsInit::clsInit(ComAddIn& addin)
    : addin_(addin), inspectors_(addin.context().application->Inspectors()) {
  newInspector_ = Connect(inspectors_->Events().NewInspector,
                          [this](Ref<ol::Inspector> inspector) { NewInspector(inspector); });
}

void clsInit::NewInspector(const Ref<ol::Inspector>& inspector) {
  using namespace std::chrono_literals;
  AddinContext& ctx = addin_.context();
  // Prompts stay off for the whole handler and are switched back on after the try block, so an
  // exception inside still restores them.
  SetSecurity(ctx, "Off");
  try {
    // Each new window's connection and reference replace the previous ones, so InspectorClose
    // follows the latest window.
    inspectorClose_ = Connect(inspector->Events().Close, [this] { InspectorClose(); });
    inspector_ = inspector;
    auto item = inspector->CurrentItem();
    // A window with no current item counts as class 0 and matches none of the cases below.
    const int itemClass = item ? item->Class() : 0;
    if (itemClass == ol::olMail || itemClass == ol::olAppointment ||
        IsMeetingItemClass(itemClass)) {
      addin_.inspWraps().AddInspector(inspector);
    }
    auto mail = std::dynamic_pointer_cast<ol::MailItem>(item);
    // A new mail being composed. A reply or forward started from the explorer arrives here
    // without its original's events; its original is the one SelectionChange remembered.
    if (itemClass == ol::olMail && mail && mail->EntryID().empty()) {
      // A subject without a colon is not treated as a response, so nothing is marked and only the
      // timer starts. For example "Offer" starts the timer only, while "AW: Offer" is checked
      // further.
      if (mail->Subject().find(':') == std::string::npos) {
        EnableTimer(ctx, 50ms);
      } else if (mail->Recipients()->Count() == 0) {
        // As for the forward's own event: with per-recipient settings it is handled only once
        // its To line names someone.
        const bool perRecipient =
            ctx.settings.get("Recipients", "RecipientList").find(';') != std::string::npos;
        // The timer starts only when the mark was made (Shift not held) and per-recipient settings
        // are off; otherwise a later change to the To line starts it.
        if (SaveAction(ctx, mail, nullptr, "Forward") && !perRecipient) EnableTimer(ctx, 50ms);
      } else {
        // A colon subject with recipients is marked Reply; a reply-all built here is also marked
        // Reply.
        if (SaveAction(ctx, mail, nullptr, "Reply")) EnableTimer(ctx, 50ms);
      }
    }
  } catch (const std::exception&) {
  }
  SetSecurity(ctx, "On");
}

void clsInit::InspectorClose() {
  AddinContext& ctx = addin_.context();
  try {
    // The count of at most one includes the window now closing. With no explorer and one item
    // window, the work winds down; with two, it does not.
    if (ctx.application->Explorers()->Count() == 0 && ctx.application->Inspectors()->Count() <= 1) {
      UninitHandler(addin_);
    }
  } catch (const std::exception&) {
  }
  inspectorClose_.reset();
  inspector_.reset();
}

}  // namespace qb
