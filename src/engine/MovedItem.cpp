/*
 * Moves a received mail to the folder its recipient entry's receive options name, and returns the
 * object for the mail at its new place. GetMovedItem checks the options. MoveTarget then reads the
 * profile's save folder, using the Inbox when none is set. When that path resolves to a store's
 * root, PickMailFolder keeps asking until the user picks a folder below a root or cancels. The
 * chosen path is stored as LastMoveToFolder, which also opens the next pick.
 */
#include <string>

#include "dialogs/Pickers.h"
#include "engine/ItemTests.h"
#include "engine/MovedItem.h"
#include "engine/PathTemplate.h"
#include "engine/SwapOutSteps.h"
#include "forms/MessageBox.h"
#include "host/Messages.h"
#include "settings/Settings.h"

namespace qb {

namespace {

using namespace forms;

constexpr const char* kSource = "basSwapOut.GetMovedItem";

// A folder without a parent is the top of its store.
bool IsStoreRoot(const Ref<ol::Folder>& folder) {
  return folder->Parent() == nullptr;
}

// Folders are compared by entry and store id, not by object; a null on either side gives false.
bool SameFolder(const Ref<ol::Folder>& a, const Ref<ol::Folder>& b) {
  return a && b && a->EntryID() == b->EntryID() && a->StoreID() == b->StoreID();
}

std::string InboxPath(AddinContext& ctx) {
  return ctx.application->Session()->GetDefaultFolder(ol::olFolderInbox)->FolderPath();
}

// A store's top folder holds no mail: the user picks a mail folder instead; nullptr when
// the user gives up.
Ref<ol::Folder> PickMailFolder(AddinContext& ctx) {
  std::string start = ctx.settings.get("General", "LastMoveToFolder");
  if (start.empty()) start = InboxPath(ctx);
  for (;;) {
    Ref<ol::Folder> picked = PickOutlookFolder(ctx, "IPM.Note", ctx.text("E-Mails", "E-mails"),
                                               GetFolderFromFolderPath(ctx, start));
    if (!picked) return nullptr;
    if (!IsStoreRoot(picked)) return picked;
    MsgBox(ctx,
           ctx.text("In den Stammordner können keine E-Mails verschoben werden.",
                    "It is not possible to move e-mails to the root folder."),
           vbCritical);
  }
}

// The folder the entry moves its mails to; nullptr when there is none.
Ref<ol::Folder> MoveTarget(AddinContext& ctx, const std::string& section,
                           const std::string& profile) {
  std::string path =
      settings::ReadProfileFolder(ctx.settings, section, profile, "ReceiveOptionsTextBoxSaveFolder")
          .folderPath;
  if (path.empty()) path = InboxPath(ctx);
  Ref<ol::Folder> target = GetFolderFromFolderPath(ctx, path);
  if (target && IsStoreRoot(target)) target = PickMailFolder(ctx);
  return target;
}

}  // namespace

Ref<ol::MailItem> GetMovedItem(AddinContext& ctx, const Ref<ol::MailItem>& mail,
                               const std::string& profile, bool ignoreOptions) {
  Ref<ol::MailItem> result = mail;
  // line marks the step reached, so an error report names where it stopped: 10 while reading
  // options, 30 while finding the target, 50 while moving, 60 while fetching again.
  long line = 10;
  try {
    const std::string section = swapout::ReceiveSection(ctx.state.entry);
    if (ctx.settings.getBool(section, "ReceiveOptionsCheckBoxSentFolder") &&
        IsSentMailFolder(ctx, mail)) {
      return mail;
    }
    if (ignoreOptions || !ctx.settings.getBool(section, "ReceiveOptionsCheckBoxMoveFolder")) {
      return mail;
    }
    line = 30;
    Ref<ol::Folder> target = MoveTarget(ctx, section, profile);
    if (!target || SameFolder(target, mail->Parent())) return mail;
    line = 50;
    ctx.settings.set("General", "LastMoveToFolder", target->FolderPath());
    Ref<ol::OutlookItem> moved = mail->Move(target);
    // The old object no longer stands for a stored message, whatever happens next.
    if (auto movedMail = std::dynamic_pointer_cast<ol::MailItem>(moved)) result = movedMail;
    line = 60;
    // The moved item is looked up again by its entry id in the target store. If that lookup fails,
    // the object Move returned is kept, and it is saved only while it has unsaved changes.
    auto fetched =
        std::dynamic_pointer_cast<ol::MailItem>(GetItem(ctx, moved->EntryID(), target->StoreID()));
    if (fetched) result = fetched;
    if (!result->Saved()) result->Save();
  } catch (const std::exception& error) {
    // Any failure is reported, and the latest object reached is returned; that is the original
    // mail when nothing was moved.
    ctx.ReportError(kSource, error, line);
  }
  return result;
}

}  // namespace qb
