#include <cstdlib>
#include <memory>
#include <string>

#include "engine/AttachmentRecords.h"
#include "engine/DeleteAttachments.h"
#include "engine/SentItems.h"
#include "engine/frmStatus.h"
#include "maintenance/StoreWarning.h"

namespace qb {

namespace {

// The mails of the folder with attachments, by the filter in the host's interface language.
Ref<ol::Items> ItemsWithAttachments(AddinContext& ctx, const Ref<ol::Folder>& folder) {
  int language = 1031;
  try {
    language = ctx.application->LanguageSettings()->LanguageID(ol::msoLanguageIDUI);
  } catch (const std::exception&) {
  }
  return folder->Items()->Restrict(language == 1031 ? "[Anlage] > 0" : "[Attachment] > 0");
}

Ref<ol::Folder> StoreRoot(AddinContext& ctx, const std::string& storeId) {
  Ref<ol::Folders> stores = ctx.application->Session()->Folders();
  for (long i = 1; i <= stores->Count(); ++i) {
    Ref<ol::Folder> root = stores->Item(i);
    if (root->StoreID() == storeId) return root;
  }
  return nullptr;
}

// The store's folder named like the default folder of that kind; nullptr when it has none.
Ref<ol::Folder> NamedLikeDefault(AddinContext& ctx, const Ref<ol::Folder>& root, int kind) {
  const std::string name = ctx.application->Session()->GetDefaultFolder(kind)->Name();
  return root->Folders()->Item(name);
}

}  // namespace

void DeleteSentItems(AddinContext& ctx, const Ref<ol::Folder>& folder) {
  Ref<ol::Items> items = ItemsWithAttachments(ctx, folder);
  const long total = items->Count();
  if (total == 0) return;
  RunProgress progress(ctx, total, ctx.settings.getBool("General", "Debug"));
  const std::string folderPath = folder->FolderPath();
  // A mail without attachments drops out of the filtered view; walking from the end visits
  // every other one once.
  for (long i = total; i >= 1; --i) {
    if (i > items->Count()) continue;
    Ref<ol::OutlookItem> item = items->Item(i);
    progress.Advance(folderPath, item->Subject());
    ctx.platform.eventLoop.processEvents();
    if (auto mail = std::dynamic_pointer_cast<ol::MailItem>(item)) {
      AttachmentRecords none;
      DeleteAttachments(ctx, mail, mail->Attachments(), none, false);
    }
    if (ctx.state.cancel) break;
  }
}

void ProcessSentItems(AddinContext& ctx, bool processSent, bool emptyTrash) {
  const std::string section = "General\\StoreWarning";
  const long stores = std::atol(ctx.settings.get(section, "Stores").c_str());
  for (long n = 1; n <= stores; ++n) {
    try {
      Ref<ol::Folder> root = StoreRoot(ctx, ctx.settings.get(section, "Store" + std::to_string(n)));
      if (root && processSent) {
        if (auto sent = NamedLikeDefault(ctx, root, ol::olFolderSentMail)) {
          DeleteSentItems(ctx, sent);
        }
      }
      if (root && emptyTrash) {
        ExtrasEmptyTrash(ctx, NamedLikeDefault(ctx, root, ol::olFolderDeletedItems));
      }
    } catch (const std::exception& error) {
      // One store that cannot be worked on leaves the others to do.
      ctx.state.errorText += std::string(error.what()) + "\r\n\r\n";
    }
    ctx.state.cancel = false;
  }
}

}  // namespace qb
