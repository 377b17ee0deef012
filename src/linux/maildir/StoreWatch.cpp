#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <utility>

#include "linux/common/DurableFile.h"
#include "linux/common/WriteAll.h"
#include "linux/maildir/FolderMonitor.h"
#include "linux/maildir/MaildirFileName.h"
#include "linux/maildir/Store.h"

namespace qb::maildir {

namespace fs = std::filesystem;

namespace {

const char* kSeenFile = "quillbox-watch-seen";
// The seen file is written anew once more lines were appended than it holds, and this many.
constexpr std::size_t kSeenCompactLines = 1024;

// One line per seen message: folder, tab, identity base; a folder's line with an empty base says
// the folder was watched before. Tabs, line ends and backslashes are escaped.
std::string escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::string unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char c = text[++i];
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
  }
  return out;
}

std::string seenLine(const std::string& folder, const std::string& base) {
  return escape(folder) + "\t" + escape(base) + "\n";
}

}  // namespace

Store::~Store() {
  if (pollSource_ != 0) g_source_remove(pollSource_);
  if (unseenSource_ != 0) g_source_remove(unseenSource_);
  if (restartSource_ != 0) g_source_remove(restartSource_);
  if (arrivalSource_) {
    g_source_destroy(arrivalSource_);
    g_source_unref(arrivalSource_);
  }
}

void Store::onFolderLost(std::function<void(const std::string&)> listener) {
  lostListeners_.push_back(std::move(listener));
}

void Store::folderLost(const std::string& folder) {
  if (!lost_.insert(folder).second) return;
  for (auto& listener : lostListeners_) listener(folder);
}

void Store::loadSeen() {
  if (seenLoaded_) return;
  seenLoaded_ = true;
  std::ifstream in(config_.path / kSeenFile, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;  // a line cut short by a crash
    std::set<std::string>& bases = seenState_[unescape(line.substr(0, tab))];
    std::string base = unescape(line.substr(tab + 1));
    if (!base.empty()) bases.insert(base);
  }
}

void Store::rewriteSeen() {
  // Messages whose listeners still run are not seen yet: a kill now must report them again.
  std::set<std::pair<std::string, std::string>> pending(reported_.begin(), reported_.end());
  std::string text;
  for (const auto* folders : {&watched_, &seenState_})
    for (const auto& [folder, bases] : *folders) {
      text += seenLine(folder, "");
      for (const std::string& base : bases)
        if (!pending.count({folder, base})) text += seenLine(folder, base);
    }
  try {
    linux_::replaceAtomically(config_.path / kSeenFile, text);
    seenAppended_ = 0;
  } catch (const std::exception&) {
    // A store that cannot keep the file (read-only) is watched all the same; what came while
    // nothing watched is then not found at the next start.
  }
}

void Store::flushSeen() {
  std::string text;
  std::size_t lines = 0;
  for (const auto& [folder, base] : reported_) {
    // Gone again before its listeners were done (a rewrite replaced it): nothing to remember.
    auto watched = watched_.find(folder);
    if (watched == watched_.end() || !watched->second.count(base)) continue;
    text += seenLine(folder, base);
    ++lines;
  }
  // Let go of the room too: a burst of deliveries reported inside one listener's wait can have
  // made it hold two entries for each mail.
  std::vector<std::pair<std::string, std::string>>().swap(reported_);
  if (text.empty()) return;
  const fs::path file = config_.path / kSeenFile;
  int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  try {
    linux_::writeAll(fd, text, file.string());
    ::fdatasync(fd);
  } catch (const std::exception&) {
  }
  ::close(fd);
  // Every processed mail appends a line, and one that was rewritten leaves a line of its old
  // name behind: written anew from what is known now once that outgrows it, so that the file
  // (and reading it at the next start) follows the folders' content.
  seenAppended_ += lines;
  std::size_t known = 0;
  for (const auto* folders : {&watched_, &seenState_})
    for (const auto& [folder, bases] : *folders) known += bases.size();
  if (seenAppended_ > std::max<std::size_t>(kSeenCompactLines, known)) rewriteSeen();
}

void Store::watch(const std::string& folder) {
  if (watched_.count(folder)) return;
  std::set<std::string> known;
  for (const MessageFile& file : listMessages(folder)) known.insert(identityBase(file.base));
  loadSeen();
  auto seen = seenState_.find(folder);
  if (seen != seenState_.end()) {
    // Watched before: what it holds now and was not seen then came while nothing watched.
    bool unseen = false;
    for (auto it = known.begin(); it != known.end();) {
      if (seen->second.count(*it)) {
        ++it;
      } else {
        it = known.erase(it);  // the next poll reports it
        unseen = true;
      }
    }
    seenState_.erase(seen);
    if (unseen && unseenSource_ == 0)
      unseenSource_ = g_idle_add(
          [](gpointer self) -> gboolean {
            auto* store = static_cast<Store*>(self);
            store->unseenSource_ = 0;
            store->pollAll(true);
            return G_SOURCE_REMOVE;
          },
          this);
  }
  // Watched for the first time: what is there already is old mail.
  watched_[folder] = std::move(known);
  rewriteSeen();
  monitors_[folder] = std::make_unique<FolderMonitor>(
      folderDir(folder), [this, folder](const fs::path& path) { queueArrival(folder, path); },
      [this, folder] { pollFolder(folder, true); });
  if (pollSource_ == 0)
    pollSource_ = g_timeout_add_seconds(
        kPollSeconds,
        [](gpointer self) -> gboolean {
          static_cast<Store*>(self)->pollAll(true);
          return G_SOURCE_CONTINUE;
        },
        this);
}

void Store::poll() {
  pollAll(false);
}

void Store::pollAll(bool queued) {
  std::vector<std::string> folders;
  for (const auto& [folder, known] : watched_) folders.push_back(folder);
  for (const std::string& folder : folders) pollFolder(folder, queued);
}

void Store::pollFolder(const std::string& folder, bool queued) {
  if (!watched_.count(folder)) return;
  std::vector<MessageFile> listed;
  std::error_code ec;
  bool there = fs::is_directory(folderDir(folder) / "cur", ec) &&
               fs::is_directory(folderDir(folder) / "new", ec);
  try {
    if (there) listed = listMessages(folder);
  } catch (const std::exception&) {
    there = false;
  }
  if (!there) {
    folderLost(folder);  // gone or unreadable for now; the next poll looks again
    return;
  }
  if (lost_.erase(folder)) {
    // Back again: its old monitor watched directories that are gone. Started anew from the
    // main loop, never inside the old monitor's own event.
    restart_.insert(folder);
    if (restartSource_ == 0)
      restartSource_ = g_idle_add(
          [](gpointer self) -> gboolean {
            auto* store = static_cast<Store*>(self);
            store->restartSource_ = 0;
            for (const std::string& back : std::exchange(store->restart_, {}))
              store->monitors_[back] = std::make_unique<FolderMonitor>(
                  store->folderDir(back),
                  [store, back](const fs::path& path) { store->queueArrival(back, path); },
                  [store, back] { store->pollFolder(back, true); });
            return G_SOURCE_REMOVE;
          },
          this);
  }
  for (const MessageFile& file : listed) {
    auto watched = watched_.find(folder);
    if (watched == watched_.end()) return;
    if (watched->second.count(identityBase(file.base))) continue;
    if (queued)
      queueArrival(folder, file.path);
    else
      notifyAdded(folder, file);
  }
}

void Store::queueArrival(const std::string& folder, const fs::path& path) {
  arrivals_.emplace_back(folder, path.native());
  if (arrivalSource_) return;
  // A source that may run inside itself: a listener that waits (the delay before a mail is
  // processed) lets the next arrivals be reported meanwhile. The file monitor's own source
  // cannot, so reporting from its event would hold every later arrival until the first is done.
  arrivalSource_ = g_idle_source_new();
  g_source_set_can_recurse(arrivalSource_, TRUE);
  g_source_set_callback(
      arrivalSource_,
      [](gpointer self) -> gboolean {
        auto* store = static_cast<Store*>(self);
        GSource* source = g_main_current_source();
        if (!store->arrivals_.empty()) {
          auto [folder, path] = std::move(store->arrivals_.front());
          store->arrivals_.pop_front();
          store->arrived(folder, fs::path(std::move(path)));
        }
        if (!store->arrivals_.empty()) return G_SOURCE_CONTINUE;
        if (store->arrivalSource_ == source) {
          g_source_unref(store->arrivalSource_);
          store->arrivalSource_ = nullptr;
        }
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  g_source_attach(arrivalSource_, nullptr);
}

void Store::arrived(const std::string& folder, const fs::path& path) {
  auto watched = watched_.find(folder);
  if (watched == watched_.end() || path.empty()) return;
  std::string name = path.filename().string();
  if (name.empty() || name.front() == '.') return;
  if (watched->second.count(identityBase(MaildirFileName::parse(name).base))) return;
  // Gone again already (moved on to cur/, deleted): where it went reports it.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  notifyAdded(folder, messageFileOf(path));
}

void Store::knowOwn(const std::string& folder, const std::string& base) {
  auto watched = watched_.find(folder);
  if (watched == watched_.end()) return;
  std::string id = identityBase(base);
  if (!watched->second.insert(id).second) return;
  reported_.emplace_back(folder, std::move(id));
  if (reporting_ == 0) flushSeen();
}

void Store::forgetMessage(const std::string& folder, const MessageFile& file) {
  const std::string id = identityBase(file.base);
  if (auto places = seen_.find(folder); places != seen_.end()) places->second.erase(id);
  // A file of that identity that turns up again later is an arrival.
  if (auto watched = watched_.find(folder); watched != watched_.end()) watched->second.erase(id);
  summaries_.forget(file.base);
}

Store::Retained Store::retained() const {
  Retained r;
  for (const auto& [folder, bases] : watched_) r.knownBases += bases.size();
  for (const auto& [folder, bases] : seenState_) r.seenBases += bases.size();
  for (const auto& [folder, places] : seen_) r.places += places.size();
  r.indexEntries = index_.size();
  for (const auto& [folder, log] : changes_) r.changes += log.kept.size();
  return r;
}

void Store::notifyAdded(const std::string& folder, const MessageFile& file) {
  // Seen only when every listener is done, the outermost included: a listener that waits lets
  // further arrivals be reported inside its wait and keeps them until it has worked on them.
  struct Reporting {
    Store& store;
    explicit Reporting(Store& s) : store(s) { ++store.reporting_; }
    ~Reporting() {
      if (--store.reporting_ == 0) store.flushSeen();
    }
  } reporting(*this);
  // Where it is, for its listeners and for whoever looks it up by its EntryID later (a queue of
  // arrivals): found without listing its folder again.
  remember(folder, file);
  knowOwn(folder, file.base);
  for (auto& listener : addedListeners_) listener(folder, file);
}

}  // namespace qb::maildir
