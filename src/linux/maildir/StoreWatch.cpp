#include <glib.h>
#include <sys/stat.h>

#include "linux/maildir/FolderMonitor.h"
#include "linux/maildir/MaildirFileName.h"
#include "linux/maildir/Store.h"

namespace qb::maildir {

namespace fs = std::filesystem;

Store::~Store() {
  if (pollSource_ != 0) g_source_remove(pollSource_);
}

void Store::watch(const std::string& folder) {
  if (watched_.count(folder)) return;
  std::set<std::string>& known = watched_[folder];
  for (const MessageFile& file : listMessages(folder)) known.insert(identityBase(file.base));
  monitors_[folder] = std::make_unique<FolderMonitor>(
      folderDir(folder), [this, folder](const fs::path& path) { arrived(folder, path); },
      [this, folder] { pollFolder(folder); });
  if (pollSource_ == 0)
    pollSource_ = g_timeout_add_seconds(
        kPollSeconds,
        [](gpointer self) -> gboolean {
          static_cast<Store*>(self)->poll();
          return G_SOURCE_CONTINUE;
        },
        this);
}

void Store::poll() {
  std::vector<std::string> folders;
  for (const auto& [folder, known] : watched_) folders.push_back(folder);
  for (const std::string& folder : folders) pollFolder(folder);
}

void Store::pollFolder(const std::string& folder) {
  if (!watched_.count(folder)) return;
  std::vector<MessageFile> listed;
  try {
    listed = listMessages(folder);
  } catch (const std::exception&) {
    return;  // the folder is gone or unreadable for now; the next poll looks again
  }
  for (const MessageFile& file : listed) {
    auto watched = watched_.find(folder);
    if (watched == watched_.end()) return;
    if (!watched->second.count(identityBase(file.base))) notifyAdded(folder, file);
  }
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
  if (watched != watched_.end()) watched->second.insert(identityBase(base));
}

void Store::notifyAdded(const std::string& folder, const MessageFile& file) {
  knowOwn(folder, file.base);
  for (auto& listener : addedListeners_) listener(folder, file);
}

}  // namespace qb::maildir
