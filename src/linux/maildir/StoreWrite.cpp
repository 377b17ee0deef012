#include "linux/maildir/Store.h"

#include <map>
#include <optional>

#include "host/platform/Error.h"
#include "linux/maildir/FileOps.h"
#include "linux/maildir/MaildirFileName.h"
#include "linux/maildir/MimeMessage.h"

// Every change a store makes to its message files, and the recovery of an interrupted one.
namespace qb::maildir {

namespace fs = std::filesystem;

namespace {

const char* kLockFile = "quillbox-lock";

}  // namespace

MessageFile Store::rewrite(const std::string& folder, const MessageFile& original,
                           const std::string& entryId, MimeMessage& message) {
  if (!message.reproducible())
    throw PlatformError(75, "The message cannot be written back without changing it: " +
                                original.path.filename().string());
  FileLock lock(config_.path / kLockFile);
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
  parsed_.forget(original.path);
  step(SaveStep::OriginalRemoved);
  // No sync for the unlink: if a crash loses it, the journal still names both files and the
  // next open removes the duplicate.
  MessageFile written = messageFileOf(target);
  remember(folder, written);
  noteChange(folder, {original.base, target.native()});
  return written;
}

MessageFile Store::addNew(const std::string& folder, MimeMessage& message, const std::string& flags,
                          std::string& entryId) {
  std::string base = newUniqueBase();
  fs::path dir = folderDir(folder);
  makeMaildirDirs(dir);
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

MessageFile Store::move(const std::string& from, const MessageFile& file,
                        const std::string& entryId, const std::string& to) {
  if (from == to) return file;
  if (!folderExists(to)) throw PlatformError(76, "Path not found: folder " + to);
  FileLock lock(config_.path / kLockFile);
  std::string base = withoutUid(file.base);
  makeMaildirDirs(folderDir(to));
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
  parsed_.forget(file.path);
  noteChange(from, {file.base, {}});
  MessageFile moved = messageFileOf(target);
  remember(to, moved);
  notifyAdded(to, moved);
  return moved;
}

MessageFile Store::setFlags(const std::string& folder, const MessageFile& file,
                            const std::string& flags) {
  fs::path target = folderDir(folder) / "cur" / (file.base + ":2," + flags);
  if (target == file.path) return file;
  renameNoReplace(file.path, target);
  syncDirectory(target.parent_path());
  parsed_.forget(file.path);
  noteChange(folder, {file.base, target.native()});
  MessageFile renamed = messageFileOf(target);
  remember(folder, renamed);
  return renamed;
}

void Store::remove(const std::string& folder, const MessageFile& file) {
  unlinkFile(file.path);
  parsed_.forget(file.path);
  syncDirectory(file.path.parent_path());
  noteChange(folder, {file.base, {}});
}

void Store::recover() {
  std::optional<FileLock> lock;
  try {
    lock.emplace(config_.path / kLockFile);
  } catch (const PlatformError&) {
    index_.load();  // a read-only store: nothing we could have left half-written
    return;
  }
  index_.load();  // after the lock: what another process finished while we waited
  auto pending = index_.pending();
  if (pending.empty()) return;
  // One listing per folder, however many saves the last session made there.
  std::map<std::string, std::map<std::string, MessageFile>> listings;
  auto find = [&](const std::string& folder,
                  const std::string& base) -> std::optional<MessageFile> {
    auto [it, fresh] = listings.try_emplace(folder);
    if (fresh)
      for (MessageFile& file : listMessages(folder)) it->second[identityBase(file.base)] = file;
    auto hit = it->second.find(identityBase(base));
    if (hit == it->second.end()) return std::nullopt;
    return hit->second;
  };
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
}

}  // namespace qb::maildir
