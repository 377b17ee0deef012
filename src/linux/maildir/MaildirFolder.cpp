/*
 * Wraps the store's Maildir++ folders as object-model folders and folder collections. A
 * MaildirFolder holds only a session, a store and a folder name, and each property asks the store
 * again, so nothing it reports goes stale between calls. MaildirFolders rebuilds its list from the
 * store on every Count, Item, Add or Remove. That list is either the children of one folder or,
 * when the collection has no store, the top folder of each store in the session. Indices are
 * 1-based.
 */
#include "linux/maildir/MaildirFolder.h"

#include <strings.h>

#include "host/platform/Error.h"
#include "linux/maildir/MaildirItems.h"
#include "linux/maildir/MaildirNames.h"
#include "linux/maildir/MessageList.h"
#include "linux/maildir/Session.h"

namespace qb::maildir {

std::string folderPathOf(const Store& store, const std::string& folder) {
  // From the folder up through its parents' own names, as the directory spells them.
  std::vector<std::string> names;
  // Walks up with parentMaildirName until the top name, collecting each level's display name from
  // the innermost outwards. For example, a folder two levels down whose names are Inbox then Work,
  // in store Mail, collects [Work, Inbox] and yields \\Mail\Inbox\Work. The top folder adds no
  // name and gives just \\Mail.
  for (std::string at = folder; at != kTopName; at = parentMaildirName(at))
    names.push_back(store.displayName(at));
  std::string path = "\\\\" + store.name();
  for (auto it = names.rbegin(); it != names.rend(); ++it) path += "\\" + *it;
  return path;
}

std::string MaildirFolder::FolderPath() {
  return folderPathOf(*store_, folder_);
}

Ref<ol::Folders> MaildirFolder::Folders() {
  return std::make_shared<MaildirFolders>(session_, store_, folder_);
}

Ref<ol::Items> MaildirFolder::Items() {
  return std::make_shared<MaildirItems>(session_, store_, folder_);
}

// A message without the Seen flag, a new one too, is unread; its file name tells.
long MaildirFolder::UnReadItemCount() {
  long unread = 0;
  // Counts from the listing alone, testing each entry's flags; no message file is opened.
  MessageList listed = store_->listFolder(folder_);
  for (std::size_t i = 0; i < listed.size(); ++i)
    if (listed.at(i).flags.find('S') == std::string::npos) ++unread;
  return unread;
}

std::string MaildirFolder::DefaultMessageClass() {
  // Only the direct child of the top named after the store's default Contacts folder gets the
  // contact class. Every other folder, including that folder's sub-folders, gets IPM.Note.
  if (folder_ == childMaildirName(kTopName, store_->defaultFolderName(ol::olFolderContacts)))
    return "IPM.Contact";
  return "IPM.Note";
}

Ref<ol::Folder> MaildirFolder::Parent() {
  // The top folder has no parent, so this yields null rather than a folder.
  if (folder_ == kTopName) return nullptr;
  return std::make_shared<MaildirFolder>(session_, store_, parentMaildirName(folder_));
}

void MaildirFolder::Delete() {
  store_->deleteFolder(folder_);
}

std::vector<Ref<ol::Folder>> MaildirFolders::list() {
  std::vector<Ref<ol::Folder>> out;
  // With no store, this is the session-level collection: one top folder per store, or none once
  // the session is gone.
  if (!store_) {
    if (auto session = session_)
      for (const Ref<Store>& store : session->stores())
        out.push_back(std::make_shared<MaildirFolder>(session_, store, kTopName));
    return out;
  }
  for (const std::string& child : store_->childFolders(parent_))
    out.push_back(std::make_shared<MaildirFolder>(session_, store_, child));
  return out;
}

long MaildirFolders::Count() {
  return static_cast<long>(list().size());
}

Ref<ol::Folder> MaildirFolders::Item(long index) {
  auto folders = list();
  // 1-based. Index 0 or any index past the end throws a subscript error.
  if (index < 1 || index > static_cast<long>(folders.size()))
    throw PlatformError(ErrSubscriptOutOfRange, "Subscript out of range: " + std::to_string(index));
  return folders[static_cast<std::size_t>(index - 1)];
}

Ref<ol::Folder> MaildirFolders::Item(const std::string& name) {
  // Names compare case-insensitively and the first match wins. No match gives null, not an error.
  for (const Ref<ol::Folder>& folder : list())
    if (strcasecmp(folder->Name().c_str(), name.c_str()) == 0) return folder;
  return nullptr;
}

Ref<ol::Folder> MaildirFolders::Add(const std::string& name, int type) {
  if (!store_)
    throw PlatformError(ErrInvalidProcedureCall,
                        "Invalid procedure call: stores are not added here");
  // A duplicate name, compared case-insensitively through Item(name), is refused before the store
  // creates anything.
  if (Item(name)) throw PlatformError(ErrFileExists, "The folder already exists: " + name);
  return std::make_shared<MaildirFolder>(session_, store_, store_->createFolder(parent_, name));
}

void MaildirFolders::Remove(long index) {
  // Item throws on a bad index, so nothing is deleted in that case.
  Item(index)->Delete();
}

}  // namespace qb::maildir
