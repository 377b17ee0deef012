#pragma once

#include <glib.h>
#include <sys/stat.h>

#include <ctime>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/platform/Error.h"
#include "linux/maildir/IdentityIndex.h"
#include "linux/maildir/ParsedMessages.h"
#include "linux/maildir/PendingFiles.h"
#include "linux/maildir/Places.h"
#include "linux/maildir/Profile.h"
#include "linux/maildir/SummaryCache.h"

namespace qb::maildir {

class FolderMonitor;
class MessageList;

// The header that carries a rewritten message's identity, so that it survives a lost index.
inline constexpr const char* kEntryIdHeader = "X-Quillbox-EntryID";

// The file-system steps of writing a changed message, in order. A test hook runs after each;
// throwing from it stops the write there, as a crash would. Within a batch
// (linux/common/DeferredSync.h) the journal's line and tmp/<new> are written unsynced and
// GroupSynced makes them last together with what was filed for the mail; on a file system that
// keeps the order of its changes, cur/ is then left to the batch's next sync (no
// DirectorySynced).
enum class SaveStep {
  JournalWritten,   // the index announces the new name
  TempWritten,      // tmp/<new> written (and synced, outside a batch)
  MtimeSet,         // tmp/<new> has the original's mtime
  GroupSynced,      // within a batch: everything written since its last sync lasts
  RenamedIntoCur,   // cur/<new>:2,<flags> exists beside the original
  DirectorySynced,  // cur/ synced
  OriginalRemoved,  // the original unlinked
};
inline constexpr int kSaveStepCount = 7;

// A message file's path kept as plain text: a listing holds one for every message of a folder,
// and a std::filesystem::path also stores each of its components apart. Converts to a path
// where one is needed.
class MessagePath {
 public:
  MessagePath() = default;
  MessagePath(const std::filesystem::path& path) : text_(path.native()) {}  // NOLINT: a path
  operator std::filesystem::path() const { return text_; }                  // NOLINT: is one

  const std::string& native() const { return text_; }
  const char* c_str() const { return text_.c_str(); }
  std::string string() const { return text_; }
  bool empty() const { return text_.empty(); }
  std::filesystem::path filename() const { return std::filesystem::path(text_).filename(); }
  std::filesystem::path parent_path() const { return std::filesystem::path(text_).parent_path(); }

 private:
  std::string text_;
};

// One message file of a folder as a directory listing shows it.
struct MessageFile {
  MessagePath path;
  std::string base;  // before the ':'
  std::string flags;
  std::time_t mtime = 0;
};

// One change the store made to a folder's messages, for the live item views: a message that
// left (newFile empty) or now lives under another file name.
struct FolderChange {
  std::string oldBase;
  std::string newFile;  // a path; kept as plain text, the list of changes can grow long
};

// A Maildir++ store: the root is the Inbox, ".Name" and ".Parent.Child" are the other folders.
// It writes nothing that Dovecot, mbsync or mutt would misread: a delivered file is never
// changed in place, a changed message arrives under a new name with the original's mtime and
// flags, and the original goes only after the new file is safely in cur/.
class Store {
 public:
  Store(StoreConfig config, int languageId);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const std::string& name() const { return config_.name; }
  const std::filesystem::path& root() const { return config_.path; }
  const std::string& storeId() const { return storeId_; }

  // Folders, by Maildir++ name ("INBOX", ".Sent Items", ".INBOX.Sub"); kTopName is the top.
  std::filesystem::path folderDir(const std::string& folder) const;
  bool folderExists(const std::string& folder) const;
  std::vector<std::string> childFolders(const std::string& folder) const;
  std::string createFolder(const std::string& parent, const std::string& name);
  // Into Deleted Items with its sub-folders, as Outlook does; for good when it is already there
  // or `permanently` is set.
  void deleteFolder(const std::string& folder, bool permanently = false);
  std::string displayName(const std::string& folder) const;
  // The default folder of that olFolder* number: the first existing folder of
  // defaultFolderNames(), else (not created) the folder of its first name. Looking never
  // creates a folder: a sync program would copy it to the server.
  std::string defaultFolder(int folderType) const;
  // True for the folder defaultFolder() gives for some type, whether it exists yet or not.
  bool isDefaultFolder(const std::string& folder) const;
  // The same, created when missing, for a caller that is about to write into it.
  std::string defaultFolderForWriting(int folderType);
  // The configured or language's name first, then the names servers and clients use.
  std::vector<std::string> defaultFolderNames(int folderType) const;
  std::string defaultFolderName(int folderType) const;
  // Creates the folder (with its Maildir++ marker) when it is not there yet.
  void ensureFolder(const std::string& folder);

  // Messages. A folder that another program changes while it is read is read again, so that a
  // message renamed meanwhile is neither missed nor listed twice.
  std::vector<MessageFile> listMessages(const std::string& folder) const;
  // The same as compact records, for a caller that keeps the listing.
  MessageList listFolder(const std::string& folder) const;
  // The message's file as it is named now: `file` while it is there, else the file of the same
  // identity in its folder's cur/ or new/, whatever its flags (another program changed them or
  // moved it from new/ to cur/); nullopt when it is gone. Looks twice before it gives up, as a
  // file moved between cur/ and new/ while they are read can escape one look.
  std::optional<MessageFile> current(const MessageFile& file) const { return findAgain(file, {}); }
  // Runs `use` on the file; when that fails because another program renamed the file under it,
  // runs it again on the file found again by its identity (and `file` names that one).
  template <class Use>
  auto following(MessageFile& file, Use use) const -> decltype(use(file));
  std::optional<MessageFile> findMessage(const std::string& folder,
                                         const std::string& identityBase) const;
  // Where the message with this EntryID lives now, searching the index, then the folders.
  std::optional<std::pair<std::string, MessageFile>> locate(const std::string& entryId);
  // The EntryID of a stored message: the index's, else the identity header's (read only when
  // the index names none), else its hex-encoded identity base.
  std::string entryIdOf(const std::string& folder, const MessageFile& file) const;

  // Writes a changed message in place of the stored one (safe protocol). Throws PlatformError,
  // leaving the original untouched, when the message cannot be reproduced or a step fails.
  MessageFile rewrite(const std::string& folder, const MessageFile& original,
                      const std::string& entryId, MimeMessage& message);
  // Stores a new message in the folder; returns the file; entryId receives its identity.
  MessageFile addNew(const std::string& folder, MimeMessage& message, const std::string& flags,
                     std::string& entryId);
  MessageFile move(const std::string& from, const MessageFile& file, const std::string& entryId,
                   const std::string& to);
  MessageFile setFlags(const std::string& folder, const MessageFile& file,
                       const std::string& flags);
  void remove(const std::string& folder, const MessageFile& file);

  // Attachments of the message, from its summary; 0 when it is gone or unreadable.
  int attachmentCount(const MessageFile& file);
  // What a folder's readers ask of a message without changing it, from the store's summary
  // cache while the file is the one summarised, else parsed from the file. Follows a rename by
  // another program since the listing; throws PlatformError when the message is gone.
  MessageSummary summary(const MessageFile& file);
  // Held by a loop that asks for the summaries of a whole folder: see SummaryCache::Reading.
  SummaryCache::Reading readingSummaries() { return SummaryCache::Reading(summaries_); }
  // The base names of every message file in the store now (for the summary cache's sweep);
  // nullopt when a folder could not be read whole.
  std::optional<std::unordered_set<std::string>> liveBases() const;
  // The parsed message of a stored file, shared by all its readers; one that wants to change it
  // lets go of the shared one first (forgetParsed), so that nobody else sees unsaved changes.
  std::shared_ptr<MimeMessage> parsed(const std::filesystem::path& file) {
    return parsed_.get(file);
  }
  void forgetParsed(const std::shared_ptr<MimeMessage>& message) { parsed_.forget(message); }
  // The message rewrite() has just written to `written`, byte for byte: the new file's readers
  // share it instead of parsing the file again (until another program changes the file). The
  // caller lets go of it, as it is shared from now on.
  void shareWritten(const MessageFile& written, std::shared_ptr<MimeMessage> message) {
    parsed_.adopt(written.path, std::move(message));
  }
  // A reader that asks for `file` is expected to ask for `next` after it: `next` is parsed on
  // another thread meanwhile.
  void readAhead(const MessageFile& file, const MessageFile& next) {
    parsed_.readAhead(file.path, next.path);
  }
  ParseAhead::Counts parsedAhead() const { return parsed_.aheadCounts(); }
  // parsed() of a listed message, following a rename by another program since the listing.
  std::shared_ptr<MimeMessage> parsedNow(const MessageFile& file);

  // Live views follow these.
  std::size_t changeCount(const std::string& folder) const;
  // The changes from number `from` on; nullopt when some of them are no longer kept (only the
  // last few thousand are, so that a long-running program does not collect them forever): a
  // view that far behind lists its folder again.
  std::optional<std::vector<FolderChange>> changesSince(const std::string& folder,
                                                        std::size_t from) const;
  void setKeptChanges(std::size_t count) { keptChanges_ = count; }
  // Called with (folder, new file) for every message the store adds to a folder.
  void onAdded(std::function<void(const std::string&, const MessageFile&)> listener);

  // Folders whose arrivals from other programs (a delivery agent, mbsync, a mail reader moving a
  // mail in) onAdded reports, once per message: a file monitor on the folder's new/ and cur/
  // reports them as the thread's main context runs, and poll() lists the watched folders and
  // reports every message not seen yet (at start, after lost events, and once a minute for file
  // systems that deliver no events). A message is known by its identity base, so a flag change or
  // a UID a sync program adds raises nothing; the store's own writes are known before they land.
  //
  // What the watched folders held is remembered in the store's "quillbox-watch-seen" file, so a
  // folder watched again (the next start) reports the messages that came while nothing watched
  // it. A message counts as seen once the listeners it was reported to have returned (a mail
  // being processed when the program is killed is reported again), or when it was there the
  // first time the folder was ever watched.
  void watch(const std::string& folder);
  void poll();
  // Called once with the folder's name when a watched folder is gone (deleted, renamed away);
  // the other folders are watched on. When it is back, it is watched again.
  void onFolderLost(std::function<void(const std::string&)> listener);
  // The seconds between polls of the watched folders while the main context runs.
  static constexpr unsigned kPollSeconds = 60;

  void setStepHook(std::function<void(SaveStep)> hook) { stepHook_ = std::move(hook); }

  // How many entries the store keeps in memory about single messages. Each follows what the
  // folders hold now (or is bounded), never the number of messages the program has handled: a
  // watcher that runs for weeks must not grow with the mail it processed.
  struct Retained {
    std::size_t knownBases = 0;    // identities the watched folders hold
    std::size_t seenBases = 0;     // the seen file's, of folders not watched now
    std::size_t places = 0;        // where messages were last seen
    std::size_t indexEntries = 0;  // the identity index (one per rewritten or moved message)
    std::size_t changes = 0;       // kept for live views (bounded)
  };
  Retained retained() const;

  // Files written out of a stored message before it is changed (PendingFiles.h). A writer notes
  // each file once its content is written, before it is put in place; the note goes when the
  // message is written back, moved or removed, or by dropWritten when the message is let go
  // unchanged. Throws PlatformError when the note cannot be written.
  std::uint64_t noteWritten(const PendingFile& file) { return pending_.note(file); }
  void dropWritten(std::uint64_t number) { pending_.drop(number); }
  // The message's change failed: each noted file goes while the message is still as it was and
  // the file holds what was written (its content is in the message), and its note goes. Never
  // throws.
  void takeBackWritten(const std::vector<std::uint64_t>& numbers);
  std::size_t openNotes() const { return pending_.open(); }

  // Resolves what an interrupted rewrite left: a duplicate or a half-written new file; and the
  // files written out of messages by processes that stopped before changing them.
  void recover();

 private:
  void step(SaveStep s) const;
  using Finder =
      std::function<std::optional<MessageFile>(const std::string& folder, const std::string& base)>;
  // Whether the message a file was written out of is still as it was then: its file is in its
  // folder under its identity (whatever its flags) and the index places it nowhere else.
  bool unchangedSince(const PendingFile& file, const Finder& find) const;
  void recoverWritten();
  // The file-system steps that follow renames by another program: the message renamed to the
  // name `targetFor` makes of its current flags, never over an existing name (`linked` when the
  // file system could only link it there, and the original still waits for unlinkCurrent); the
  // original removed under its current name (never `keep`), giving the flags it had then
  // (nullopt: it was gone already); and the written file renamed to carry those flags when they
  // changed meanwhile.
  MessageFile moveCurrent(const MessageFile& file,
                          const std::function<std::filesystem::path(const std::string&)>& targetFor,
                          std::filesystem::path& target, bool& linked) const;
  std::optional<std::string> unlinkCurrent(const MessageFile& original,
                                           const std::filesystem::path& keep) const;
  // current(), passing over the file `skip` (a new file of the same identity).
  std::optional<MessageFile> findAgain(const MessageFile& file,
                                       const std::filesystem::path& skip) const;
  MessageFile carryFlags(const std::filesystem::path& written, const std::string& flags) const;
  void noteChange(const std::string& folder, FolderChange change);
  // The message left the folder (removed, moved away, replaced by its rewrite): what was kept
  // about it there goes too.
  void forgetMessage(const std::string& folder, const MessageFile& file);
  void notifyAdded(const std::string& folder, const MessageFile& file);
  // A file that the folder's monitor saw completed; reported when its message is new.
  void arrived(const std::string& folder, const std::filesystem::path& path);
  // Reports the folder's unknown messages at once, or queued (from the main loop) as the
  // monitor's arrivals are.
  void pollFolder(const std::string& folder, bool queued);
  void pollAll(bool queued);
  // Reports an arrival from the main loop, in order, through a source that may recurse.
  void queueArrival(const std::string& folder, const std::filesystem::path& path);
  // A message of ours about to land in the folder: no monitor event reports it.
  void knowOwn(const std::string& folder, const std::string& base);
  // The seen file: read once, rewritten whole when a folder's watch begins or when what was
  // appended since outgrows what it holds, appended to (and synced) when reported messages'
  // listeners are done.
  void folderLost(const std::string& folder);
  void loadSeen();
  void rewriteSeen();
  void flushSeen();
  std::optional<std::pair<std::string, MessageFile>> searchByHeader(const std::string& entryId);
  std::vector<std::string> allFolders() const;
  // Where a message was last seen, so that finding it again costs one look at its file rather
  // than a listing of its folder; remembered from every listing and every change of ours.
  void remember(const std::string& folder, const MessageFile& file) const;
  std::optional<MessageFile> rememberedPlace(const std::string& folder,
                                             const std::string& idBase) const;
  // Another file of the message's identity that is there together with it (the mail twice in
  // its folder, as a crashed sync program can leave it), from what the listings found.
  std::optional<std::filesystem::path> twinOf(const MessageFile& file) const;

  StoreConfig config_;
  int languageId_;
  std::string storeId_;
  IdentityIndex index_;
  PendingFiles pending_;
  struct ChangeLog {
    std::size_t first = 0;  // the number of the oldest change kept
    std::deque<FolderChange> kept;
  };
  std::map<std::string, ChangeLog> changes_;
  std::size_t keptChanges_ = 4096;
  std::vector<std::function<void(const std::string&, const MessageFile&)>> addedListeners_;
  std::function<void(SaveStep)> stepHook_;
  SummaryCache summaries_;
  ParsedMessages parsed_;
  // identity base -> the files of that identity that one reading of a folder found together
  mutable std::map<std::string, std::set<std::filesystem::path>> twins_;
  // Watched folder -> the identity bases it holds or that were reported; a message that leaves
  // through the store leaves it too. What is known here is in the seen file, or waits in
  // reported_ for its listeners.
  std::map<std::string, std::set<std::string>> watched_;
  std::map<std::string, std::unique_ptr<FolderMonitor>> monitors_;
  unsigned pollSource_ = 0;    // the GLib source of the regular poll, 0 when none
  unsigned unseenSource_ = 0;  // reports what came while nothing watched, 0 when none
  // The seen file's folders that are not watched (yet): kept to be written back. A folder's
  // entry moves to watched_ when its watch begins.
  std::map<std::string, std::set<std::string>> seenState_;
  bool seenLoaded_ = false;
  std::size_t seenAppended_ = 0;   // lines appended to the seen file since it was last written
  std::set<std::string> lost_;     // watched folders found gone, reported once
  std::set<std::string> restart_;  // folders back again, whose monitor starts anew when idle
  unsigned restartSource_ = 0;
  // Folder and path waiting for arrived(); a burst of deliveries queues one for each file, so the
  // path is kept as plain text.
  std::deque<std::pair<std::string, std::string>> arrivals_;
  GSource* arrivalSource_ = nullptr;
  std::vector<std::function<void(const std::string&)>> lostListeners_;
  int reporting_ = 0;  // listeners running for reported messages (nested by their waits)
  std::vector<std::pair<std::string, std::string>> reported_;  // seen once the listeners return
  // folder -> identity base -> file path (compact: one entry for every message listed)
  mutable std::map<std::string, Places> seen_;
  Places& placesOf(const std::string& folder) const;
};

MessageFile messageFileOf(const std::filesystem::path& path);
// The same, from what stat() already said of the file.
MessageFile messageFileOf(const std::filesystem::path& path, const struct stat& st);

template <class Use>
auto Store::following(MessageFile& file, Use use) const -> decltype(use(file)) {
  // A sync program that changes flags while we read may rename the file again while we look
  // for it, even back to the name we tried: follow it a few times before taking the failure
  // for a real one. A file that is there and fails for another reason fails at once.
  constexpr int kAttempts = 8;
  for (int attempt = 1;; ++attempt) {
    try {
      return use(file);
    } catch (const std::exception& error) {
      if (attempt == kAttempts) throw;
      const auto* platform = dynamic_cast<const PlatformError*>(&error);
      const bool missing = platform && platform->number() == ErrFileNotFound;
      std::optional<MessageFile> again = current(file);
      if (!again || (!missing && again->path.native() == file.path.native())) throw;
      file = *again;
    }
  }
}

}  // namespace qb::maildir
