#include "linux/maildir/Store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>

#include "host/platform/Error.h"
#include "linux/common/DeferredSync.h"
#include "linux/common/DurableFile.h"
#include "linux/common/ErrnoNumber.h"
#include "linux/common/RenameNoReplace.h"
#include "linux/common/SyncDirectory.h"
#include "linux/maildir/FileOps.h"
#include "linux/maildir/MaildirFileName.h"
#include "linux/maildir/MimeMessage.h"

// Every change a store makes to its message files, and the recovery of an interrupted one.
namespace qb::maildir {

namespace fs = std::filesystem;

using linux_::renameNoReplace;
using linux_::RenameOutcome;
using linux_::syncDirectory;
using linux_::writeNewFile;

namespace {

const char* kLockFile = "quillbox-lock";

// Finds a message in a folder by its identity (whatever its flags), each folder listed once
// however many messages are looked for: what the recovery at an open needs.
auto listedOnce(const Store& store) {
  return [&store, listings = std::map<std::string, std::map<std::string, MessageFile>>()](
             const std::string& folder,
             const std::string& base) mutable -> std::optional<MessageFile> {
    auto [it, fresh] = listings.try_emplace(folder);
    if (fresh)
      for (MessageFile& file : store.listMessages(folder))
        it->second[identityBase(file.base)] = file;
    auto hit = it->second.find(identityBase(base));
    if (hit == it->second.end()) return std::nullopt;
    return hit->second;
  };
}

}  // namespace

MessageFile Store::rewrite(const std::string& folder, const MessageFile& original,
                           const std::string& entryId, MimeMessage& message) {
  if (!message.reproducible())
    throw PlatformError(ErrPathAccess, "The message cannot be written back without changing it: " +
                                           original.path.filename().string());
  // A link in cur/ stands for a mail kept elsewhere (a search folder of mu or notmuch links
  // to the real files): writing the processed mail over the link would leave the real one
  // as it was and the mail twice.
  struct stat st {};
  if (::lstat(original.path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    throw PlatformError(ErrPathAccess,
                        "The message file is a symbolic link; the mail it points to is not "
                        "changed through it: " +
                            original.path.filename().string());
  // Which of two equal names is the mail and which the leftover is not ours to decide, and
  // rewriting one would leave the other to be processed once more.
  if (std::optional<fs::path> twin = twinOf(original))
    throw PlatformError(ErrPathAccess, "The mail is in its folder twice, as " +
                                           original.path.filename().string() + " and " +
                                           twin->filename().string() + "; it is left as it is");
  FileLock lock(config_.path / kLockFile);
  // A sync program may have changed the original's flags since it was read: the new file
  // takes the flags it has now, and it is removed under the name it has now.
  MessageFile from = original;
  struct timespec mtime =
      following(from, [](const MessageFile& f) { return modificationTime(f.path); });
  if (message.header(kEntryIdHeader) != entryId) message.setHeader(kEntryIdHeader, entryId);
  std::string base = newUniqueBase();
  fs::path dir = folderDir(folder);
  fs::path tmp = dir / "tmp" / base;
  fs::path target = dir / "cur" / (base + ":2," + from.flags);
  // Group commit within a batch: the journal's line and the new file are written unsynced, and
  // one sync per file system makes them last together with the files filed for this mail (and
  // whatever else the batch wrote since its last sync) before the new file may appear in cur/.
  const bool grouped = linux_::deferSyncOf(config_.path) && linux_::deferSyncOf(dir);
  index_.record(entryId, {folder, base, from.base}, !grouped);
  knowOwn(folder, base);
  step(SaveStep::JournalWritten);
  try {
    writeNewFile(
        tmp, [&](int fd) { message.writeTo(fd); }, 0600, !grouped);
    step(SaveStep::TempWritten);
    setModificationTime(tmp, mtime);
    step(SaveStep::MtimeSet);
    // The files filed for the mail last before the mail that no longer holds them replaces its
    // original; outside a batch they were synced as they were written, and this does nothing.
    linux_::syncDeferred();
    if (grouped) step(SaveStep::GroupSynced);
    if (auto now = current(from)) {
      from = *now;
      target = dir / "cur" / (base + ":2," + from.flags);
    }
    renameNoReplace(tmp, target);
    step(SaveStep::RenamedIntoCur);
    // The rename must last before the original's unlink does. A file system that keeps the
    // order of its changes never lets the unlink outlive the rename: the batch's next sync makes
    // both last, and a power loss before it leaves the original (whose filed files last
    // already), both files, or the new one, each of which the journal resolves at the next open
    // as after a kill. Elsewhere cur/ is synced now, as outside a batch.
    if (!(grouped && linux_::keepsOrderOfChanges(dir) && linux_::deferSyncOf(dir))) {
      syncDirectory(dir / "cur");
      step(SaveStep::DirectorySynced);
    }
  } catch (const PlatformError&) {
    std::error_code ec;
    fs::remove(tmp, ec);
    // Renamed in, but the folder's sync failed: the caller hears that the mail was not changed
    // and takes back what it filed for the new version, so that version goes again while the
    // original is there.
    if (fs::exists(target, ec) && current(from)) fs::remove(target, ec);
    if (!fs::exists(target, ec)) index_.record(entryId, {folder, from.base, ""});
    throw;
  }
  // Gone meanwhile (another program deleted it): the new file keeps the mail, nothing is lost.
  std::optional<std::string> flags;
  try {
    flags = unlinkCurrent(from, target);
  } catch (const PlatformError&) {
    // The original cannot go: the new version goes again, so that the mail is as it was and
    // the caller, told of the failure, may take back what it filed for the new version. Only
    // when that fails too is the new version the mail, and the next open removes the original.
    std::error_code ec;
    if (current(from) && fs::remove(target, ec)) {
      index_.record(entryId, {folder, from.base, ""});
      throw;
    }
  }
  parsed_.forget(original.path);
  parsed_.forget(from.path);
  step(SaveStep::OriginalRemoved);
  index_.settle(entryId);
  pending_.dropMessage(folder, identityBase(from.base));
  forgetMessage(folder, from);
  // No sync for the unlink: if a crash loses it, the journal still names both files and the
  // next open removes the duplicate.
  MessageFile written =
      carryFlags(target, flags.value_or(MaildirFileName::parse(target.filename().string()).flags));
  remember(folder, written);
  noteChange(folder, {original.base, written.path.native()});
  return written;
}

MessageFile Store::addNew(const std::string& folder, MimeMessage& message, const std::string& flags,
                          std::string& entryId) {
  std::string base = newUniqueBase();
  ensureFolder(folder);
  fs::path dir = folderDir(folder);
  fs::path tmp = dir / "tmp" / base;
  fs::path target = dir / "cur" / (base + ":2," + flags);
  writeNewFile(tmp, [&](int fd) { message.writeTo(fd); });
  renameNoReplace(tmp, target);
  syncDirectory(dir / "cur");
  entryId = hexEncode(base);
  MessageFile written = messageFileOf(target);
  remember(folder, written);
  notifyAdded(folder, written);
  return written;
}

MessageFile Store::moveCurrent(const MessageFile& file,
                               const std::function<fs::path(const std::string&)>& targetFor,
                               fs::path& target, bool& linked) const {
  MessageFile from = file;
  for (int attempt = 0; attempt < 3; ++attempt) {
    target = targetFor(from.flags);
    switch (linux_::tryRenameNoReplace(from.path, target)) {
      case RenameOutcome::Renamed:
        linked = false;
        return from;
      case RenameOutcome::Linked:
        linked = true;
        return from;
      case RenameOutcome::TargetExists:
        throw linux_::errnoError(EEXIST, "Cannot rename, target exists: " + target.string());
      case RenameOutcome::SourceGone:
        break;
    }
    std::optional<MessageFile> again = current(from);
    if (!again) break;
    from = *again;
  }
  throw PlatformError(ErrFileNotFound, "The message file is gone: " + file.path.string());
}

std::optional<std::string> Store::unlinkCurrent(const MessageFile& original,
                                                const fs::path& keep) const {
  MessageFile at = original;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (at.path.native() != keep.native() && unlinkIfPresent(at.path)) return at.flags;
    // Renamed by another program in between: once more under the name it has now.
    std::optional<MessageFile> again = findAgain(at, keep);
    if (!again) return std::nullopt;
    at = *again;
  }
  return std::nullopt;
}

MessageFile Store::carryFlags(const fs::path& written, const std::string& flags) const {
  MaildirFileName name = MaildirFileName::parse(written.filename().string());
  if (name.flags == flags) return messageFileOf(written);
  fs::path renamed = written.parent_path() / (name.base + ":2," + flags);
  RenameOutcome outcome = RenameOutcome::SourceGone;
  try {
    outcome = linux_::tryRenameNoReplace(written, renamed);
  } catch (const PlatformError&) {
  }
  if (outcome == RenameOutcome::Linked) unlinkIfPresent(written);
  if (outcome == RenameOutcome::Renamed || outcome == RenameOutcome::Linked)
    return messageFileOf(renamed);
  // Another program that renamed the new file itself already gave it the flags it wanted.
  if (auto now = current(messageFileOf(written))) return *now;
  return messageFileOf(written);
}

MessageFile Store::move(const std::string& from, const MessageFile& file,
                        const std::string& entryId, const std::string& to) {
  if (from == to) return file;
  // A default folder exists for the object model before anything was written into it.
  if (!folderExists(to) && !isDefaultFolder(to))
    throw PlatformError(ErrPathNotFound, "Path not found: folder " + to);
  ensureFolder(to);
  FileLock lock(config_.path / kLockFile);
  std::string base = withoutUid(file.base);
  fs::path cur = folderDir(to) / "cur";
  index_.record(entryId, {to, base, ""});
  fs::path target;
  MessageFile source;
  bool linked = false;
  try {
    source = moveCurrent(
        file, [&](const std::string& flags) { return cur / (base + ":2," + flags); }, target,
        linked);
  } catch (const PlatformError&) {
    index_.record(entryId, {from, file.base, ""});
    throw;
  }
  std::optional<std::string> flags =
      linked ? unlinkCurrent(source, target) : std::optional(source.flags);
  syncDirectory(cur);
  syncDirectory(source.path.parent_path());
  parsed_.forget(file.path);
  parsed_.forget(source.path);
  pending_.dropMessage(from, identityBase(file.base));
  forgetMessage(from, source);
  noteChange(from, {file.base, {}});
  MessageFile moved = carryFlags(target, flags.value_or(source.flags));
  remember(to, moved);
  notifyAdded(to, moved);
  return moved;
}

MessageFile Store::setFlags(const std::string& folder, const MessageFile& file,
                            const std::string& flags) {
  // Only the letters the caller changed; flags another program set meanwhile stay.
  auto changed = [&](std::string now) {
    for (char c : file.flags)
      if (flags.find(c) == std::string::npos) now = withFlag(now, c, false);
    for (char c : flags)
      if (file.flags.find(c) == std::string::npos) now = withFlag(now, c, true);
    return now;
  };
  fs::path cur = folderDir(folder) / "cur";
  auto targetFor = [&](const std::string& now) { return cur / (file.base + ":2," + changed(now)); };
  MessageFile source = file;
  if (auto now = current(file)) source = *now;
  if (targetFor(source.flags) == source.path) return source;
  fs::path target;
  bool linked = false;
  source = moveCurrent(source, targetFor, target, linked);
  std::optional<std::string> left =
      linked ? unlinkCurrent(source, target) : std::optional(source.flags);
  syncDirectory(cur);
  parsed_.forget(file.path);
  parsed_.forget(source.path);
  MessageFile renamed = carryFlags(target, changed(left.value_or(source.flags)));
  noteChange(folder, {file.base, renamed.path.native()});
  remember(folder, renamed);
  return renamed;
}

void Store::remove(const std::string& folder, const MessageFile& file) {
  linux_::syncDeferred();  // copies saved of this mail last before it goes
  // A file another program removed meanwhile is as removed as this call wants it.
  std::optional<std::string> removed = unlinkCurrent(file, {});
  pending_.dropMessage(folder, identityBase(file.base));
  parsed_.forget(file.path);
  forgetMessage(folder, file);
  index_.forget(folder, file.base);
  if (removed) syncDirectory(file.path.parent_path());
  noteChange(folder, {file.base, {}});
}

void Store::recover() {
  std::optional<FileLock> lock;
  try {
    lock.emplace(config_.path / kLockFile);
  } catch (const PlatformError& error) {
    // A store we may not write: nothing we could have left half-written. Any other failure
    // (a failing disk, a full one) must not pass for that, or a save left half-done would be
    // neither finished nor reported.
    if (error.number() != ErrPermissionDenied) throw;
    index_.load();
    return;
  }
  index_.load();  // after the lock: what another process finished while we waited
  auto pending = index_.pending();
  if (pending.empty()) return recoverWritten();
  // One listing per folder, however many saves the last session made there.
  auto find = listedOnce(*this);
  for (const auto& [id, entry] : pending) {
    if (!folderExists(entry.folder)) continue;
    auto written = find(entry.folder, entry.base);
    auto original = find(entry.folder, entry.replacedBase);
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
  recoverWritten();
}

bool Store::unchangedSince(const PendingFile& file, const Finder& find) const {
  if (!folderExists(file.folder) || !find(file.folder, file.base)) return false;
  const std::optional<IdentityEntry> entry = index_.find(file.entryId);
  if (!entry) return true;
  if (!entry->replacedBase.empty()) return false;  // a rewrite not resolved
  if (entry->folder == file.folder && identityBase(entry->base) == identityBase(file.base))
    return true;
  // The index places it elsewhere (written back under a new name, moved): it is as it was only
  // when nothing is there, as after a move stopped before its rename.
  return !folderExists(entry->folder) || !find(entry->folder, entry->base);
}

// Under the store's lock, after the index's own recovery: the journals of processes that are
// gone. A file goes only while its message is as it was and the file is the one written, with
// the content written; a journal goes once each of its files is resolved.
void Store::recoverWritten() {
  std::vector<PendingFiles::Left> left = PendingFiles::left(config_.path);
  if (left.empty()) return;
  Finder find = listedOnce(*this);
  for (PendingFiles::Left& journal : left) {
    bool resolved = true;
    for (const PendingFile& file : journal.files) {
      if (!unchangedSince(file, find) || !PendingFiles::asWritten(file)) continue;
      if (::unlink(file.path.c_str()) != 0 && errno != ENOENT) resolved = false;
    }
    // One that could not go is looked at again by the next open, by the same rules.
    if (resolved) PendingFiles::remove(journal);
  }
}

void Store::takeBackWritten(const std::vector<std::uint64_t>& numbers) {
  Finder find = [this](const std::string& folder,
                       const std::string& base) -> std::optional<MessageFile> {
    return findMessage(folder, identityBase(base));
  };
  for (std::uint64_t number : numbers) {
    try {
      if (std::optional<PendingFile> file = pending_.find(number))
        if (unchangedSince(*file, find) && PendingFiles::asWritten(*file))
          ::unlink(file->path.c_str());
    } catch (const std::exception&) {
      // Kept: a copy too many, never a loss.
    }
    pending_.drop(number);
  }
}

}  // namespace qb::maildir
