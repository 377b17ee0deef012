#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

struct sqlite3;
struct sqlite3_stmt;

namespace qb::maildir {

class MimeMessage;

// What the readers of a folder ask of a message without changing it: whether it has
// attachments, its class, subject, sender and date.
struct MessageSummary {
  int attachments = 0;
  std::string messageClass;
  std::string subject;
  std::string senderName;
  std::string senderAddress;
  std::optional<std::int64_t> date;  // seconds since the epoch, from the Date header
  std::int64_t size = 0;             // of the file

  static MessageSummary of(const MimeMessage& message, std::int64_t size);
  bool operator==(const MessageSummary&) const = default;
};

// The marks that tell one file content from another under one name: an entry is used only
// while the file still has all of them. Size and mtime alone do not tell: a program that
// replaces a mail may keep both, and the new file may get the inode the old one freed. The
// change time cannot be set by any program, and any write gives a new one (a rename too, so a
// flag change costs one more parse of that mail).
struct FileMarks {
  ino_t inode = 0;
  std::int64_t size = 0;
  std::int64_t mtimeNs = 0;
  std::int64_t ctimeNs = 0;
  bool operator==(const FileMarks&) const = default;
  // nullopt when the file is not there.
  static std::optional<FileMarks> of(const std::filesystem::path& file);
};

// The summaries of a store's messages, kept in an SQLite file beside them so that a folder can
// be counted, sorted and restricted without parsing every mail again after a restart. Keyed by
// the message's base name (its file name before the ':'), so that flag changes keep the entry.
//
// It is only a cache: never trusted over the file (an entry counts only while the file has the
// marks it was made from), and whatever goes wrong with it (missing, corrupt, of another
// version, not writable, locked too long by another process) makes it rebuild itself or be left
// unused, never an error. Several processes may use one file at once (WAL, busy timeout); new
// entries are written in batches.
class SummaryCache {
 public:
  // A file changed less than `settle` ago is summarised but not remembered: the kernel's
  // file times advance in ticks, so a second change within the same tick could leave every
  // mark as it was.
  explicit SummaryCache(std::filesystem::path file,
                        std::chrono::nanoseconds settle = std::chrono::seconds(1),
                        std::chrono::seconds pruneInterval = kPruneInterval);
  ~SummaryCache();
  SummaryCache(const SummaryCache&) = delete;
  SummaryCache& operator=(const SummaryCache&) = delete;

  // The summary of the message file at `path`, from the cache when its entry has the file's
  // marks, else from `parse` (and remembered). Throws what `parse` throws, and PlatformError
  // (ErrFileNotFound) when the file is not there.
  MessageSummary get(const std::filesystem::path& path, const std::string& base,
                     const std::function<std::shared_ptr<MimeMessage>()>& parse);
  // Writes the entries made since the last write.
  void flush();

  // While one lives, look-ups share one read transaction of the cache file instead of taking
  // one each (SQLite locks the log and checks the file for every transaction: three system
  // calls per mail of a folder). For the loops that ask for every message of a folder; the
  // transaction is ended after a batch of look-ups and before any write, so that other
  // processes' entries are seen and their log can be checkpointed. What it may miss of them
  // costs a parse, never a wrong answer: every entry is checked against the file's marks.
  class Reading {
   public:
    explicit Reading(SummaryCache& cache) : cache_(cache) { ++cache_.readers_; }
    ~Reading() {
      if (--cache_.readers_ == 0) cache_.endRead();
    }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

   private:
    SummaryCache& cache_;
  };
  // The message under `base` left the store through this process (rewritten under a new name,
  // removed, moved away): its entry goes with the next write.
  void forget(const std::string& base);

  // What the store holds now, by base name; nullopt when it could not be read whole.
  using LiveBases = std::function<std::optional<std::unordered_set<std::string>>()>;
  // Entries of messages that other programs removed or renamed are dropped now and then: on
  // opening the file, when its last sweep is more than the prune interval old (a week), by
  // whichever process opens it first after that. A file's first sweep comes an interval after
  // it was made.
  void pruneWith(LiveBases live) { live_ = std::move(live); }

  const std::filesystem::path& file() const { return file_; }
  // False once the cache file could not be opened or written: summaries then come from the files.
  bool usable() const { return state_ != State::Off; }

  static constexpr int kSchemaVersion = 1;
  static constexpr int kBusyTimeoutMs = 5000;
  static constexpr std::size_t kBatch = 1000;
  static constexpr std::chrono::seconds kPruneInterval{7 * 24 * 3600};

 private:
  enum class State { Closed, Open, Off };
  struct Pending {
    FileMarks marks;
    MessageSummary summary;
  };
  bool open();
  bool openOnce();
  void close();
  // The file is damaged: it is removed, so that the next open starts it again.
  void discard();
  std::optional<MessageSummary> lookup(const std::string& base, const FileMarks& marks);
  void pruneIfDue();
  // Ends the read transaction look-ups share, if one is open.
  void endRead();
  // The outcome of an SQLite call: false (and the cache closed or off) on a failure.
  bool check(int rc);

  std::filesystem::path file_;
  std::chrono::nanoseconds settle_;
  std::chrono::seconds pruneInterval_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  State state_ = State::Closed;
  int reopened_ = 0;
  int readers_ = 0;                                   // Reading objects alive
  bool inRead_ = false;                               // look-ups share a read transaction now
  std::size_t readsInTx_ = 0;                         // look-ups made in it
  std::unordered_map<std::string, Pending> pending_;  // base -> entry not yet written
  std::unordered_set<std::string> retired_;           // bases whose entries go with the next write
  std::chrono::steady_clock::time_point firstPending_;
  LiveBases live_;
};

}  // namespace qb::maildir
