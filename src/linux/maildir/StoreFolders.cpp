#include "linux/maildir/Store.h"

#include <algorithm>
#include <fstream>

#include "host/platform/Error.h"
#include "host/platform/OutlookFolders.h"
#include "linux/maildir/FileOps.h"
#include "linux/maildir/MaildirNames.h"

// The folder tree of a store: Maildir++ names, display names and the default folders.
namespace qb::maildir {

namespace fs = std::filesystem;

fs::path Store::folderDir(const std::string& folder) const {
  if (folder == kInboxName || folder == kTopName) return config_.path;
  return config_.path / folder;
}

bool Store::folderExists(const std::string& folder) const {
  if (folder == kTopName || folder == kInboxName) return true;
  if (!isFolderDirName(folder) || folder.find('/') != std::string::npos) return false;
  if (fs::is_directory(folderDir(folder) / "cur")) return true;
  auto all = allFolders();
  return std::find(all.begin(), all.end(), folder) != all.end();
}

std::vector<std::string> Store::allFolders() const {
  std::vector<std::string> out{kInboxName};
  std::set<std::string> seen{kInboxName};
  for (const auto& entry : fs::directory_iterator(config_.path)) {
    std::string name = entry.path().filename().string();
    if (!isFolderDirName(name) || !entry.is_directory() || !fs::is_directory(entry.path() / "cur"))
      continue;
    // Maildir++ allows ".A.B" without ".A"; the tree still shows A (as Dovecot does).
    std::vector<std::string> levels = splitMaildirName(name);
    for (std::size_t n = 1; n <= levels.size(); ++n) {
      std::string folder = joinMaildirName({levels.begin(), levels.begin() + static_cast<long>(n)});
      if (seen.insert(folder).second) out.push_back(folder);
    }
  }
  return out;
}

std::vector<std::string> Store::childFolders(const std::string& folder) const {
  std::vector<std::string> parent = splitMaildirName(folder);
  std::vector<std::string> out;
  for (const std::string& candidate : allFolders()) {
    std::vector<std::string> levels = splitMaildirName(candidate);
    if (levels.size() != parent.size() + 1) continue;
    if (!std::equal(parent.begin(), parent.end(), levels.begin())) continue;
    if (folder == kTopName && candidate != kInboxName && levels[0] == kInboxName) continue;
    out.push_back(candidate);
  }
  std::sort(out.begin(), out.end(), [this](const std::string& a, const std::string& b) {
    if (a == kInboxName || b == kInboxName) return a == kInboxName && b != kInboxName;
    return displayName(a) < displayName(b);
  });
  return out;
}

std::string Store::createFolder(const std::string& parent, const std::string& name) {
  if (name.empty()) throw PlatformError(5, "Invalid procedure call: empty folder name");
  std::string folder = childMaildirName(parent, name);
  if (parent == kTopName && name == kInboxName) folder = "." + encodeLevel(name);
  if (folderExists(folder) && folder != kInboxName)
    throw PlatformError(58, "The folder already exists: " + name);
  makeMaildirDirs(folderDir(folder));
  std::ofstream(folderDir(folder) / "maildirfolder");
  syncDirectory(config_.path);
  return folder;
}

void Store::deleteFolder(const std::string& folder, bool permanently) {
  if (folder == kTopName || folder == kInboxName)
    throw PlatformError(5, "Invalid procedure call: the folder cannot be deleted");
  std::string deleted = defaultFolder(ol::olFolderDeletedItems);
  bool inDeleted = permanently || folder == deleted || folder.rfind(deleted + ".", 0) == 0;
  for (const std::string& candidate : allFolders()) {
    if (candidate != folder && candidate.rfind(folder + ".", 0) != 0) continue;
    if (inDeleted) {
      fs::remove_all(folderDir(candidate));
      continue;
    }
    // Outlook keeps a deleted folder under Deleted Items; so do we, with its sub-folders.
    std::string target = childMaildirName(deleted, splitMaildirName(folder).back()) +
                         candidate.substr(folder.size());
    if (fs::exists(folderDir(target)))
      throw PlatformError(58, "The folder already exists: " + target);
    fs::rename(folderDir(candidate), folderDir(target));
  }
  syncDirectory(config_.path);
}

std::string Store::displayName(const std::string& folder) const {
  if (folder == kTopName) return config_.name;
  if (folder == kInboxName) return languageId_ == 1031 ? "Posteingang" : "Inbox";
  return splitMaildirName(folder).back();
}

std::string Store::defaultFolderName(int type) const {
  auto configured = config_.folderNames.find(type);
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
  throw PlatformError(5, "Invalid procedure call: default folder " + std::to_string(type));
}

std::string Store::defaultFolder(int type) {
  if (type == ol::olFolderInbox) return kInboxName;
  std::string folder = childMaildirName(kTopName, defaultFolderName(type));
  if (!folderExists(folder)) createFolder(kTopName, defaultFolderName(type));
  return folder;
}

}  // namespace qb::maildir
