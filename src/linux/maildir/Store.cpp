#include "linux/maildir/Store.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>

#include "host/platform/Error.h"
#include "host/platform/OutlookFolders.h"
#include "linux/common/DurableFile.h"
#include "linux/maildir/FileOps.h"
#include "linux/maildir/FolderMonitor.h"
#include "linux/maildir/MaildirFileName.h"
#include "linux/maildir/MaildirNames.h"
#include "linux/maildir/MessageList.h"
#include "linux/maildir/MimeMessage.h"

namespace qb::maildir {

namespace fs = std::filesystem;

namespace {

const char* kIndexFile = "quillbox-ids";
const char* kStoreIdFile = "quillbox-store-id";
// Beside the store's other files: a plain file in the root is no folder to Dovecot, mbsync or
// offlineimap, and it goes where the store goes.
const char* kSummaryFile = "quillbox-summaries";

std::string randomHex() {
  std::random_device rd;
  std::string bytes;
  for (int i = 0; i < 16; ++i) bytes += static_cast<char>(rd() & 0xFF);
  return hexEncode(bytes);
}

std::string readStoreId(const fs::path& root) {
  const fs::path file = root / kStoreIdFile;
  auto stored = [&file]() {
    std::ifstream in(file);
    std::string id;
    in >> id;
    return id;
  };
  if (std::string id = stored(); !id.empty()) return id;
  const std::string id = randomHex();
  try {
    // Another process opening the new store at the same moment may write its id first; every
    // process must use the one id that stays.
    if (linux_::createAtomically(file, id + "\n")) return id;
    if (std::string other = stored(); !other.empty()) return other;
    linux_::replaceAtomically(file, id + "\n");  // an empty file left from an older version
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

MessageFile messageFileOf(const fs::path& path, const struct stat& st) {
  MaildirFileName name = MaildirFileName::parse(path.filename().string());
  return MessageFile{path, name.base, name.flags, st.st_mtime};
}

MessageFile messageFileOf(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) st.st_mtime = 0;
  return messageFileOf(path, st);
}

Store::Store(StoreConfig config, int languageId)
    : config_(std::move(config)),
      languageId_(languageId),
      index_(config_.path / kIndexFile),
      pending_(config_.path),
      summaries_(config_.path / kSummaryFile) {
  std::error_code ec;
  if (!fs::exists(config_.path, ec)) fs::create_directories(config_.path);
  if (!fs::is_directory(config_.path))
    throw PlatformError(ErrPathNotFound, "Path not found: " + config_.path.string());
  makeMaildirDirs(config_.path);
  storeId_ = readStoreId(config_.path);
  recover();
  summaries_.pruneWith([this] { return liveBases(); });
}

void Store::step(SaveStep s) const {
  if (stepHook_) stepHook_(s);
}

namespace {

// The message files of a folder's cur/ and new/, one per identity, under the last name seen.
class FolderListing {
 public:
  explicit FolderListing(const fs::path& dir) : files_(dir.native()) {}
  // One reading of new/ and cur/; true when it found a message the earlier ones had missed.
  // new/ comes first: mail only ever moves from new/ to cur/, so one moved while we read is
  // still seen in cur/.
  bool read(const fs::path& dir) {
    bool found = false;
    const std::size_t earlier = files_.size();  // the identities an earlier reading found
    for (const char* sub : {"new", "cur"}) {
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(dir / sub, ec)) {
        std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        // Only regular files (or links to them) are mails: a directory, a FIFO, a dangling or
        // looping link is passed over, as is a file renamed away since the directory was read.
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        MessageFile file = messageFileOf(entry.path(), st);
        const std::string id = identityBase(file.base);
        const std::uint64_t hash = std::hash<std::string>{}(id);
        std::optional<std::size_t> at;
        for (auto [it, end] = index_.equal_range(hash); it != end && !at; ++it)
          if (identityBase(std::string(files_.base(it->second))) == id) at = it->second;
        if (!at) {
          index_.emplace(hash, static_cast<std::uint32_t>(files_.size()));
          files_.add(file);
          found = true;
          continue;
        }
        // Seen under two names in one reading: renamed meanwhile, or there twice.
        MessageFile before = files_.at(*at);
        if (*at >= earlier && before.path.native() != file.path.native())
          twins_[id].insert({fs::path(before.path), fs::path(file.path)});
        files_.set(*at, file);
      }
    }
    return found;
  }
  MessageList take() { return std::move(files_); }
  // Identity base -> the names one reading found it under, when it found more than one.
  const std::map<std::string, std::set<fs::path>>& twins() const { return twins_; }

 private:
  MessageList files_;
  // A hash of each identity found -> its place in files_ (hashes only: the listing of a large
  // folder holds no second copy of every name).
  std::unordered_multimap<std::uint64_t, std::uint32_t> index_;
  std::map<std::string, std::set<fs::path>> twins_;
};

// The change times of cur/ and new/. A folder whose directories did not change in the last
// seconds and not while it was read was read whole; one in use by another program (a sync
// program renaming files for their flags) is read again until a reading finds nothing new.
struct DirStamps {
  std::time_t cur = 0, curNs = 0, newer = 0, newerNs = 0;
  static DirStamps of(const fs::path& dir) {
    DirStamps stamps;
    struct stat st {};
    if (::stat((dir / "cur").c_str(), &st) == 0) stamps = {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    if (::stat((dir / "new").c_str(), &st) == 0) {
      stamps.newer = st.st_mtim.tv_sec;
      stamps.newerNs = st.st_mtim.tv_nsec;
    }
    return stamps;
  }
  bool operator==(const DirStamps&) const = default;
  bool quiet() const {
    std::time_t settled = std::time(nullptr) - 2;
    return cur < settled && newer < settled;
  }
};

}  // namespace

std::vector<MessageFile> Store::listMessages(const std::string& folder) const {
  MessageList list = listFolder(folder);
  std::vector<MessageFile> files;
  files.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) files.push_back(list.at(i));
  return files;
}

MessageList Store::listFolder(const std::string& folder) const {
  if (folder == kTopName) return MessageList();
  fs::path dir = folderDir(folder);
  FolderListing listing(dir);
  DirStamps before = DirStamps::of(dir);
  listing.read(dir);
  if (!(before.quiet() && DirStamps::of(dir) == before))
    for (int again = 0; again < 4; ++again)
      if (!listing.read(dir)) break;
  for (const auto& [id, names] : listing.twins()) twins_[id].insert(names.begin(), names.end());
  return listing.take();
}

std::optional<fs::path> Store::twinOf(const MessageFile& file) const {
  auto it = twins_.find(identityBase(file.base));
  if (it == twins_.end()) return std::nullopt;
  std::optional<MessageFile> now = current(file);
  if (!now) return std::nullopt;
  for (const fs::path& other : it->second) {
    if (other.native() == now->path.native()) continue;
    // Both there at once: not one file that a sync program renamed while the folder was read.
    struct stat st {};
    if (::stat(other.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(now->path.c_str(), F_OK) == 0)
      return other;
  }
  return std::nullopt;
}

std::optional<MessageFile> Store::findAgain(const MessageFile& file, const fs::path& skip) const {
  if (file.path.native() != skip.native() && ::access(file.path.c_str(), F_OK) == 0) return file;
  fs::path dir = file.path.parent_path().parent_path();
  std::string id = identityBase(file.base);
  // new/ first, for the reason the folder listing reads it first.
  for (int look = 0; look < 2; ++look)
    for (const char* sub : {"new", "cur"}) {
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(dir / sub, ec)) {
        MaildirFileName name = MaildirFileName::parse(entry.path().filename().string());
        if (identityBase(name.base) != id || entry.path() == skip) continue;
        MessageFile found = messageFileOf(entry.path());
        if (found.mtime != 0) return found;
      }
    }
  return std::nullopt;
}

Places& Store::placesOf(const std::string& folder) const {
  return seen_.try_emplace(folder, folderDir(folder).native()).first->second;
}

void Store::remember(const std::string& folder, const MessageFile& file) const {
  placesOf(folder).set(file);
}

std::optional<MessageFile> Store::rememberedPlace(const std::string& folder,
                                                  const std::string& idBase) const {
  // Another program may have renamed or removed the file since: the remembered place counts
  // only while a file of that identity is still there.
  auto known = seen_.find(folder);
  if (known == seen_.end()) return std::nullopt;
  std::optional<std::string> path = known->second.get(idBase);
  if (!path) return std::nullopt;
  MessageFile file = messageFileOf(*path);
  if (file.mtime == 0 || identityBase(file.base) != idBase) return std::nullopt;
  return file;
}

std::optional<MessageFile> Store::findMessage(const std::string& folder,
                                              const std::string& idBase) const {
  if (auto file = rememberedPlace(folder, idBase)) return file;
  std::optional<MessageFile> found;
  seen_.erase(folder);
  Places& place = placesOf(folder);
  MessageList listed = listFolder(folder);
  for (std::size_t i = 0; i < listed.size(); ++i) {
    MessageFile file = listed.at(i);
    place.set(file);
    if (!found && identityBase(file.base) == idBase) found = std::move(file);
  }
  return found;
}

std::optional<std::pair<std::string, MessageFile>> Store::locate(const std::string& entryId) {
  if (std::optional<IdentityEntry> entry = index_.find(entryId)) {
    if (auto file = findMessage(entry->folder, identityBase(entry->base)))
      return std::make_pair(entry->folder, *file);
    if (!entry->replacedBase.empty())
      if (auto file = findMessage(entry->folder, identityBase(entry->replacedBase)))
        return std::make_pair(entry->folder, *file);
  }
  std::string base = hexDecode(entryId);
  if (!base.empty() && base.find('/') == std::string::npos) {
    // A file the index gives to another EntryID is not this mail.
    auto ours = [&](const std::string& folder, const MessageFile& file) {
      auto claimed = index_.idOf(folder, file.base);
      return !claimed || *claimed == entryId;
    };
    // Where it was last seen first: listing every folder costs more than a look at one file.
    for (const auto& known : seen_)
      if (auto file = rememberedPlace(known.first, base); file && ours(known.first, *file))
        return std::make_pair(known.first, *file);
    for (const std::string& folder : allFolders())
      if (auto file = findMessage(folder, base); file && ours(folder, *file))
        return std::make_pair(folder, *file);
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
  // A header whose id the index gives to another file belongs to a copy made elsewhere; one that
  // is not an id of ours (anybody can write the header) is no id at all.
  std::string headerId = identityHeaderOf(file.path);
  if (!hexDecode(headerId).empty() && !index_.find(headerId)) return headerId;
  return hexEncode(identityBase(file.base));
}

int Store::attachmentCount(const MessageFile& file) {
  try {
    return summary(file).attachments;
  } catch (const PlatformError&) {
    return 0;  // vanished or unreadable: not counted
  }
}

MessageSummary Store::summary(const MessageFile& file) {
  MessageFile now = file;
  return following(now, [this](const MessageFile& f) {
    return summaries_.get(f.path, f.base, [&]() { return parsed(f.path); });
  });
}

std::optional<std::unordered_set<std::string>> Store::liveBases() const {
  std::unordered_set<std::string> bases;
  for (const std::string& folder : allFolders())
    for (const char* sub : {"new", "cur"}) {
      std::error_code ec;
      fs::directory_iterator it(folderDir(folder) / sub, ec);
      if (ec == std::errc::no_such_file_or_directory) continue;
      for (; !ec && it != fs::directory_iterator(); it.increment(ec))
        bases.insert(MaildirFileName::parse(it->path().filename().string()).base);
      if (ec) return std::nullopt;  // a folder not read whole keeps every entry
    }
  return bases;
}

std::shared_ptr<MimeMessage> Store::parsedNow(const MessageFile& file) {
  MessageFile now = file;
  return following(now, [this](const MessageFile& f) { return parsed(f.path); });
}

void Store::noteChange(const std::string& folder, FolderChange change) {
  ChangeLog& log = changes_[folder];
  log.kept.push_back(std::move(change));
  while (log.kept.size() > keptChanges_) {
    log.kept.pop_front();
    ++log.first;
  }
}

std::size_t Store::changeCount(const std::string& folder) const {
  auto it = changes_.find(folder);
  return it == changes_.end() ? 0 : it->second.first + it->second.kept.size();
}

std::optional<std::vector<FolderChange>> Store::changesSince(const std::string& folder,
                                                             std::size_t from) const {
  auto it = changes_.find(folder);
  if (it == changes_.end()) return std::vector<FolderChange>();
  const ChangeLog& log = it->second;
  if (from < log.first) return std::nullopt;
  if (from >= log.first + log.kept.size()) return std::vector<FolderChange>();
  return std::vector<FolderChange>(log.kept.begin() + static_cast<long>(from - log.first),
                                   log.kept.end());
}

void Store::onAdded(std::function<void(const std::string&, const MessageFile&)> listener) {
  addedListeners_.push_back(std::move(listener));
}

}  // namespace qb::maildir
