#include "linux/maildir/Store.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>

#include "host/platform/Error.h"
#include "host/platform/OutlookFolders.h"
#include "linux/maildir/FileOps.h"
#include "linux/maildir/MaildirFileName.h"
#include "linux/maildir/MaildirNames.h"
#include "linux/maildir/MimeMessage.h"

namespace qb::maildir {

namespace fs = std::filesystem;

namespace {

const char* kIndexFile = "quillbox-ids";
const char* kStoreIdFile = "quillbox-store-id";

std::string randomHex() {
  std::random_device rd;
  std::string bytes;
  for (int i = 0; i < 16; ++i) bytes += static_cast<char>(rd() & 0xFF);
  return hexEncode(bytes);
}

void makeMaildir(const fs::path& dir) {
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(dir / sub);
}

std::string readStoreId(const fs::path& root) {
  fs::path file = root / kStoreIdFile;
  std::ifstream in(file);
  std::string id;
  if (in >> id && !id.empty()) return id;
  id = randomHex();
  try {
    replaceDurably(file, id + "\n");
  } catch (const PlatformError&) {
    // A read-only store still needs a stable id; its path is the best one it has.
    return hexEncode(root.string());
  }
  return id;
}

// Reads the header block only (up to the first empty line) and gives the identity header.
std::string identityHeaderOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  const std::string key = std::string(kEntryIdHeader) + ":";
  std::size_t read = 0;
  while (std::getline(in, line) && read < (1u << 20)) {
    read += line.size() + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;
    if (line.size() > key.size() && strncasecmp(line.c_str(), key.c_str(), key.size()) == 0) {
      std::string value = line.substr(key.size());
      value.erase(0, value.find_first_not_of(" \t"));
      return value;
    }
  }
  return "";
}

}  // namespace

MessageFile messageFileOf(const fs::path& path) {
  MaildirFileName name = MaildirFileName::parse(path.filename().string());
  MessageFile file{path, name.base, name.flags, 0};
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) file.mtime = st.st_mtime;
  return file;
}

Store::Store(StoreConfig config, int languageId)
    : config_(std::move(config)), languageId_(languageId), index_(config_.path / kIndexFile) {
  std::error_code ec;
  if (!fs::exists(config_.path, ec)) fs::create_directories(config_.path);
  if (!fs::is_directory(config_.path))
    throw PlatformError(76, "Path not found: " + config_.path.string());
  makeMaildir(config_.path);
  storeId_ = readStoreId(config_.path);
  index_.load();
  recover();
}

void Store::step(SaveStep s) const {
  if (stepHook_) stepHook_(s);
}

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
  makeMaildir(folderDir(folder));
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

std::vector<MessageFile> Store::listMessages(const std::string& folder) const {
  std::vector<MessageFile> out;
  if (folder == kTopName) return out;
  for (const char* sub : {"cur", "new"}) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folderDir(folder) / sub, ec)) {
      std::string name = entry.path().filename().string();
      if (name.empty() || name[0] == '.') continue;
      MessageFile file = messageFileOf(entry.path());
      if (file.mtime != 0 || fs::is_regular_file(entry.path())) out.push_back(std::move(file));
    }
  }
  return out;
}

std::optional<MessageFile> Store::findMessage(const std::string& folder,
                                              const std::string& idBase) const {
  for (MessageFile& file : listMessages(folder))
    if (identityBase(file.base) == idBase) return file;
  return std::nullopt;
}

std::optional<std::pair<std::string, MessageFile>> Store::locate(const std::string& entryId) {
  if (const IdentityEntry* entry = index_.find(entryId)) {
    if (auto file = findMessage(entry->folder, identityBase(entry->base)))
      return std::make_pair(entry->folder, *file);
    if (!entry->replacedBase.empty())
      if (auto file = findMessage(entry->folder, identityBase(entry->replacedBase)))
        return std::make_pair(entry->folder, *file);
  }
  std::string base = hexDecode(entryId);
  if (!base.empty() && base.find('/') == std::string::npos) {
    for (const std::string& folder : allFolders())
      if (auto file = findMessage(folder, base)) {
        auto claimed = index_.idOf(folder, file->base);
        if (!claimed || *claimed == entryId) return std::make_pair(folder, *file);
      }
  }
  return searchByHeader(entryId);
}

std::optional<std::pair<std::string, MessageFile>> Store::searchByHeader(const std::string& id) {
  // The index is gone or stale: only a rewritten message carries its identity in a header.
  for (const std::string& folder : allFolders())
    for (MessageFile& file : listMessages(folder))
      if (identityHeaderOf(file.path) == id) {
        index_.record(id, {folder, file.base, ""});
        return std::make_pair(folder, file);
      }
  return std::nullopt;
}

std::string Store::entryIdOf(const std::string& folder, const MessageFile& file) const {
  if (auto id = index_.idOf(folder, file.base)) return *id;
  // A header whose id the index gives to another file belongs to a copy made elsewhere.
  std::string headerId = identityHeaderOf(file.path);
  if (!headerId.empty() && !index_.find(headerId)) return headerId;
  return hexEncode(identityBase(file.base));
}

MessageFile Store::rewrite(const std::string& folder, const MessageFile& original,
                           const std::string& entryId, MimeMessage& message) {
  if (!message.reproducible())
    throw PlatformError(75, "The message cannot be written back without changing it: " +
                                original.path.filename().string());
  struct timespec mtime = modificationTime(original.path);
  if (message.header(kEntryIdHeader) != entryId) message.setHeader(kEntryIdHeader, entryId);
  std::string base = newUniqueBase();
  fs::path dir = folderDir(folder);
  fs::path tmp = dir / "tmp" / base;
  fs::path target = dir / "cur" / (base + ":2," + original.flags);
  index_.record(entryId, {folder, base, original.base});
  step(SaveStep::JournalWritten);
  try {
    writeNewFile(tmp, [&](int fd) { message.writeTo(fd); });
    step(SaveStep::TempWritten);
    setModificationTime(tmp, mtime);
    step(SaveStep::MtimeSet);
    renameNoReplace(tmp, target);
    step(SaveStep::RenamedIntoCur);
    syncDirectory(dir / "cur");
    step(SaveStep::DirectorySynced);
  } catch (const PlatformError&) {
    std::error_code ec;
    fs::remove(tmp, ec);
    if (!fs::exists(target, ec)) index_.record(entryId, {folder, original.base, ""});
    throw;
  }
  unlinkFile(original.path);
  step(SaveStep::OriginalRemoved);
  syncDirectory(original.path.parent_path());
  MessageFile written = messageFileOf(target);
  noteChange(folder, {original.base, target});
  return written;
}

MessageFile Store::addNew(const std::string& folder, MimeMessage& message, const std::string& flags,
                          std::string& entryId) {
  std::string base = newUniqueBase();
  fs::path dir = folderDir(folder);
  makeMaildir(dir);
  fs::path tmp = dir / "tmp" / base;
  fs::path target = dir / "cur" / (base + ":2," + flags);
  writeNewFile(tmp, [&](int fd) { message.writeTo(fd); });
  renameNoReplace(tmp, target);
  syncDirectory(dir / "cur");
  entryId = hexEncode(base);
  MessageFile written = messageFileOf(target);
  notifyAdded(folder, written);
  return written;
}

MessageFile Store::move(const std::string& from, const MessageFile& file,
                        const std::string& entryId, const std::string& to) {
  if (from == to) return file;
  if (!folderExists(to)) throw PlatformError(76, "Path not found: folder " + to);
  std::string base = withoutUid(file.base);
  makeMaildir(folderDir(to));
  fs::path target = folderDir(to) / "cur" / (base + ":2," + file.flags);
  index_.record(entryId, {to, base, ""});
  try {
    renameNoReplace(file.path, target);
    syncDirectory(target.parent_path());
    syncDirectory(file.path.parent_path());
  } catch (const PlatformError&) {
    if (!fs::exists(target)) index_.record(entryId, {from, file.base, ""});
    throw;
  }
  noteChange(from, {file.base, {}});
  MessageFile moved = messageFileOf(target);
  notifyAdded(to, moved);
  return moved;
}

MessageFile Store::setFlags(const std::string& folder, const MessageFile& file,
                            const std::string& flags) {
  fs::path target = folderDir(folder) / "cur" / (file.base + ":2," + flags);
  if (target == file.path) return file;
  renameNoReplace(file.path, target);
  syncDirectory(target.parent_path());
  noteChange(folder, {file.base, target});
  return messageFileOf(target);
}

void Store::remove(const std::string& folder, const MessageFile& file) {
  unlinkFile(file.path);
  syncDirectory(file.path.parent_path());
  noteChange(folder, {file.base, {}});
}

int Store::attachmentCount(const MessageFile& file) {
  auto cached = attachmentCounts_.find(file.path.filename().string());
  if (cached != attachmentCounts_.end()) return cached->second;
  int count = 0;
  try {
    count = static_cast<int>(MimeMessage::parseFile(file.path).attachments().size());
  } catch (const PlatformError&) {
    return 0;  // vanished or unreadable: not counted, and not remembered
  }
  attachmentCounts_[file.path.filename().string()] = count;
  return count;
}

void Store::noteChange(const std::string& folder, FolderChange change) {
  changes_[folder].push_back(std::move(change));
}

std::size_t Store::changeCount(const std::string& folder) const {
  auto it = changes_.find(folder);
  return it == changes_.end() ? 0 : it->second.size();
}

std::vector<FolderChange> Store::changesSince(const std::string& folder, std::size_t from) const {
  auto it = changes_.find(folder);
  if (it == changes_.end() || from >= it->second.size()) return {};
  return {it->second.begin() + static_cast<long>(from), it->second.end()};
}

void Store::onAdded(std::function<void(const std::string&, const MessageFile&)> listener) {
  addedListeners_.push_back(std::move(listener));
}

void Store::notifyAdded(const std::string& folder, const MessageFile& file) {
  for (auto& listener : addedListeners_) listener(folder, file);
}

void Store::recover() {
  auto pending = index_.pending();
  if (pending.empty()) return;
  for (const auto& [id, entry] : pending) {
    if (!folderExists(entry.folder)) continue;
    auto written = findMessage(entry.folder, identityBase(entry.base));
    auto original = findMessage(entry.folder, identityBase(entry.replacedBase));
    if (written && original) {
      // The new file was synced before it was renamed into cur/, so it is complete.
      unlinkFile(original->path);
    } else if (!written) {
      std::error_code ec;
      fs::remove(folderDir(entry.folder) / "tmp" / entry.base, ec);
      if (original) index_.record(id, {entry.folder, entry.replacedBase, ""});
    }
  }
  index_.compact();
  syncDirectory(config_.path);
}

}  // namespace qb::maildir
