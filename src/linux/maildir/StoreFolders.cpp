/*
 * Maps Maildir++ folder names to directories under the store's root, and lists, creates, deletes,
 * names and picks default folders from them. allFolders() is the one scan of the root that the
 * others build on: folderExists falls back to it, and childFolders, deleteFolder and defaultFolder
 * filter its result. Creating or deleting a folder ends by syncing the root directory so the
 * change lasts. Default folders are matched by name against the existing ones; only ensureFolder
 * and defaultFolderForWriting create anything.
 */
#include "linux/maildir/Store.h"

#include <algorithm>
#include <fstream>
#include <map>

#include "host/platform/Error.h"
#include "host/platform/OutlookFolders.h"
#include "linux/common/DeferredSync.h"
#include "linux/common/SyncDirectory.h"
#include "linux/maildir/FileOps.h"
#include "linux/maildir/MaildirNames.h"

// The folder tree of a store: Maildir++ names, display names and the default folders.
namespace qb::maildir {

namespace fs = std::filesystem;

fs::path Store::folderDir(const std::string& folder) const {
  // The Inbox and the top both live in the root itself, so both map to config_.path.
  if (folder == kInboxName || folder == kTopName) return config_.path;
  return config_.path / folder;
}

bool Store::folderExists(const std::string& folder) const {
  if (folder == kTopName || folder == kInboxName) return true;
  // Only a Maildir++ folder name without a '/' can name a directory one level under the root.
  if (!isFolderDirName(folder) || folder.find('/') != std::string::npos) return false;
  // A folder with its own cur/ is found at once; the scan is needed only for a folder that exists
  // just as the parent of a deeper ".A.B" directory.
  if (fs::is_directory(folderDir(folder) / "cur")) return true;
  auto all = allFolders();
  return std::find(all.begin(), all.end(), folder) != all.end();
}

std::vector<std::string> Store::allFolders() const {
  std::vector<std::string> out{kInboxName};
  std::set<std::string> seen{kInboxName};
  // directory_iterator throws std::filesystem::filesystem_error when the root cannot be read.
  for (const auto& entry : fs::directory_iterator(config_.path)) {
    std::string name = entry.path().filename().string();
    if (!isFolderDirName(name) || !entry.is_directory() || !fs::is_directory(entry.path() / "cur"))
      continue;
    // Maildir++ allows ".A.B" without ".A"; the tree still shows A (as Dovecot does). Each
    // level keeps the directory's own spelling, however another program encoded it.
    for (std::size_t dot = name.find('.', 1);; dot = name.find('.', dot + 1)) {
      // For the directory ".A.B" the first dot found after the leading one is at 2, giving ".A",
      // then npos gives ".A.B"; both are listed, each once.
      std::string folder = name.substr(0, dot);
      // The ".INBOX" prefix of ".INBOX.Sub" stands for the Inbox, which is already the first
      // entry, so the Inbox is not listed twice.
      if (folder == ".INBOX") folder = kInboxName;
      if (seen.insert(folder).second) out.push_back(folder);
      if (dot == std::string::npos) break;
    }
  }
  return out;
}

std::vector<std::string> Store::childFolders(const std::string& folder) const {
  std::vector<std::string> out;
  for (const std::string& candidate : allFolders()) {
    // The Inbox counts as a child of the top only; every other folder goes under its Maildir++
    // parent.
    if (candidate == kInboxName ? folder != kTopName : parentMaildirName(candidate) != folder)
      continue;
    out.push_back(candidate);
  }
  std::sort(out.begin(), out.end(), [this](const std::string& a, const std::string& b) {
    // Puts the Inbox first and returns false when both are the Inbox, keeping the ordering strict;
    // the rest sort by display name.
    if (a == kInboxName || b == kInboxName) return a == kInboxName && b != kInboxName;
    return displayName(a) < displayName(b);
  });
  return out;
}

void Store::ensureFolder(const std::string& folder) {
  if (folderExists(folder)) return;
  makeMaildirDirs(folderDir(folder));
  // The empty "maildirfolder" file is the Maildir++ marker of a sub-folder.
  std::ofstream(folderDir(folder) / "maildirfolder");
  // Syncs the root so that the new folder's directory entry survives a crash.
  linux_::syncDirectory(config_.path);
}

std::string Store::createFolder(const std::string& parent, const std::string& name) {
  if (name.empty())
    throw PlatformError(ErrInvalidProcedureCall, "Invalid procedure call: empty folder name");
  std::string folder = childMaildirName(parent, name);
  // A top-level folder named like the Inbox gets its own encoded directory instead of the Inbox.
  if (parent == kTopName && name == kInboxName) folder = "." + encodeLevel(name);
  // folderExists() is always true for the Inbox name, so that name is exempt from the duplicate
  // check.
  if (folderExists(folder) && folder != kInboxName)
    throw PlatformError(ErrFileExists, "The folder already exists: " + name);
  ensureFolder(folder);
  return folder;
}

void Store::deleteFolder(const std::string& folder, bool permanently) {
  linux_::syncDeferred();  // copies saved of its mails last before they go
  if (folder == kTopName || folder == kInboxName)
    throw PlatformError(ErrInvalidProcedureCall,
                        "Invalid procedure call: the folder cannot be deleted");
  std::string deleted = defaultFolder(ol::olFolderDeletedItems);
  // With Deleted Items at ".Trash", deleting ".Trash" or ".Trash.X" removes it for good.
  bool inDeleted = permanently || folder == deleted || folder.rfind(deleted + ".", 0) == 0;
  if (!inDeleted) ensureFolder(deleted);
  for (const std::string& candidate : allFolders()) {
    if (candidate != folder && candidate.rfind(folder + ".", 0) != 0) continue;
    if (inDeleted) {
      fs::remove_all(folderDir(candidate));
      continue;
    }
    // Outlook keeps a deleted folder under Deleted Items; so do we, with its sub-folders.
    std::string target =
        deleted + folder.substr(folder.rfind('.')) + candidate.substr(folder.size());
    // For folder ".A.B", Deleted Items ".Trash" and candidate ".A.B.C", the target is ".Trash" +
    // ".B" + ".C" = ".Trash.B.C"; an existing target is never overwritten.
    if (fs::exists(folderDir(target)))
      throw PlatformError(ErrFileExists, "The folder already exists: " + target);
    fs::rename(folderDir(candidate), folderDir(target));
  }
  linux_::syncDirectory(config_.path);
}

std::string Store::displayName(const std::string& folder) const {
  if (folder == kTopName) return config_.name;
  if (folder == kInboxName) return languageId_ == 1031 ? "Posteingang" : "Inbox";
  // Every other folder shows the last level of its Maildir++ name.
  return splitMaildirName(folder).back();
}

std::string Store::defaultFolderName(int type) const {
  auto configured = config_.folderNames.find(type);
  // A name from the store's configuration overrides the language's name.
  if (configured != config_.folderNames.end()) return configured->second;
  bool german = languageId_ == 1031;
  switch (type) {
    case ol::olFolderDeletedItems:
      return german ? "Gelöschte Elemente" : "Deleted Items";
    case ol::olFolderOutbox:
      return german ? "Postausgang" : "Outbox";
    case ol::olFolderSentMail:
      return german ? "Gesendete Elemente" : "Sent Items";
    case ol::olFolderInbox:
      return german ? "Posteingang" : "Inbox";
    case ol::olFolderContacts:
      return german ? "Kontakte" : "Contacts";
    case ol::olFolderDrafts:
      return german ? "Entwürfe" : "Drafts";
    case ol::olFolderJunk:
      return german ? "Junk-E-Mail" : "Junk E-mail";
  }
  // Any other folder type is refused.
  throw PlatformError(ErrInvalidProcedureCall,
                      "Invalid procedure call: default folder " + std::to_string(type));
}

std::vector<std::string> Store::defaultFolderNames(int type) const {
  std::vector<std::string> names{defaultFolderName(type)};
  // The names servers and mail programs give these folders, so that a Maildir that Dovecot,
  // mbsync or another client laid out is used as it is.
  static const std::map<int, std::vector<std::string>> known = {
      {ol::olFolderSentMail,
       {"Sent", "Sent Messages", "Sent Items", "Gesendet", "Gesendete Objekte",
        "Gesendete Elemente"}},
      {ol::olFolderDeletedItems,
       {"Trash", "Deleted Items", "Deleted Messages", "Papierkorb", "Gelöschte Objekte",
        "Gelöschte Elemente"}},
      {ol::olFolderDrafts, {"Drafts", "Entwürfe"}},
      {ol::olFolderJunk, {"Junk", "Spam", "Junk E-mail", "Junk-E-Mail"}},
      {ol::olFolderOutbox, {"Outbox", "Postausgang"}},
  };
  // Names already in the list are not added again, so the configured or language name keeps first
  // place.
  auto more = known.find(type);
  if (more != known.end())
    for (const std::string& name : more->second)
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  return names;
}

std::string Store::defaultFolder(int type) const {
  if (type == ol::olFolderInbox) return kInboxName;
  std::vector<std::string> all = allFolders();  // one look at the store for every name
  // The first name in defaultFolderNames() order whose folder exists wins.
  for (const std::string& name : defaultFolderNames(type)) {
    std::string folder = childMaildirName(kTopName, name);
    if (std::find(all.begin(), all.end(), folder) != all.end()) return folder;
  }
  // Nothing is created here; the caller gets the name its folder would have.
  return childMaildirName(kTopName, defaultFolderName(type));
}

bool Store::isDefaultFolder(const std::string& folder) const {
  // A folder counts only when it carries the type's first name and is also what defaultFolder()
  // picks now; the Inbox is not among these types, and each check scans the store again.
  for (int type : {ol::olFolderDeletedItems, ol::olFolderOutbox, ol::olFolderSentMail,
                   ol::olFolderContacts, ol::olFolderDrafts, ol::olFolderJunk})
    if (childMaildirName(kTopName, defaultFolderName(type)) == folder &&
        defaultFolder(type) == folder)
      return true;
  return false;
}

std::string Store::defaultFolderForWriting(int type) {
  std::string folder = defaultFolder(type);
  // Created before it is returned, since the caller is about to write into it.
  ensureFolder(folder);
  return folder;
}

}  // namespace qb::maildir
