#include "FoldersCommand.h"

#include <ostream>

namespace qb::app {
namespace {

void listMails(const Ref<ol::Items>& items, bool ids, std::ostream& out) {
  for (long i = 1; i <= items->Count(); ++i) {
    auto item = items->Item(i);
    out << "  " << item->Subject();
    if (ids) out << "\t" << item->EntryID();
    out << "\n";
    auto attachments = item->Attachments();
    for (long a = 1; a <= attachments->Count(); ++a) {
      out << "    " << attachments->Item(a)->FileName() << "\n";
    }
  }
}

void listFolder(const Ref<ol::Folder>& folder, bool mails, bool ids, std::ostream& out) {
  auto items = folder->Items();
  items->Sort("[ReceivedTime]", false);
  const long withAttachments = items->Restrict("[Attachment] > 0")->Count();
  out << folder->FolderPath() << "\t" << items->Count() << " items\t" << withAttachments
      << " with attachments\n";
  if (mails) listMails(items, ids, out);
  auto children = folder->Folders();
  for (long i = 1; i <= children->Count(); ++i) listFolder(children->Item(i), mails, ids, out);
}

}  // namespace

int RunFoldersCommand(const CommandLine& line, ol::Application& application, std::ostream& out) {
  if (line.words.size() != 1) throw UsageError("usage: quillbox folders [--mails [--ids]]");
  auto stores = application.Session()->Folders();
  for (long s = 1; s <= stores->Count(); ++s) {
    auto children = stores->Item(s)->Folders();
    for (long i = 1; i <= children->Count(); ++i) {
      listFolder(children->Item(i), line.has("--mails"), line.has("--ids"), out);
    }
  }
  return kExitOk;
}

}  // namespace qb::app
