/*
 * Prints the folder tree of every store for `quillbox folders`, tab-separated. Each store's top
 * folders are listed, then their sub-folders recursively, each with its path, its item count and
 * the count of items with attachments. With --mails, each folder's mails follow it, one line per
 * mail and one per attachment file name.
 */
#include "FoldersCommand.h"

#include <ostream>

namespace qb::app {
namespace {

void listMails(const Ref<ol::Items>& items, std::ostream& out) {
  // The collections are 1-based, from 1 through Count().
  for (long i = 1; i <= items->Count(); ++i) {
    auto item = items->Item(i);
    // The entry id last, so a script takes it for `--selection` from the end of the line.
    out << "  " << item->Subject() << "\t" << item->EntryID() << "\n";
    auto attachments = item->Attachments();
    for (long a = 1; a <= attachments->Count(); ++a) {
      out << "    " << attachments->Item(a)->FileName() << "\n";
    }
  }
}

void listFolder(const Ref<ol::Folder>& folder, bool mails, std::ostream& out) {
  auto items = folder->Items();
  items->Sort("[ReceivedTime]", false);
  // The count comes from a restricted view of the items, so the sorted collection listed below is
  // unchanged.
  const long withAttachments = items->Restrict("[Attachment] > 0")->Count();
  out << folder->FolderPath() << "\t" << items->Count() << " items\t" << withAttachments
      << " with attachments\n";
  if (mails) listMails(items, out);
  auto children = folder->Folders();
  // Children are printed after the folder and its mails, depth-first.
  for (long i = 1; i <= children->Count(); ++i) listFolder(children->Item(i), mails, out);
}

}  // namespace

int RunFoldersCommand(const CommandLine& line, ol::Application& application, std::ostream& out) {
  // Only the command word may stand; any extra word throws.
  if (line.words.size() != 1) throw UsageError("usage: quillbox folders [--mails]");
  auto stores = application.Session()->Folders();
  for (long s = 1; s <= stores->Count(); ++s) {
    // A store's own root is not printed; listing starts at its child folders.
    auto children = stores->Item(s)->Folders();
    for (long i = 1; i <= children->Count(); ++i) {
      listFolder(children->Item(i), line.has("--mails"), out);
    }
  }
  return kExitOk;
}

}  // namespace qb::app
