#include "linux/maildir/SummaryCache.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <ctime>
#include <vector>

#include "host/platform/Error.h"
#include "linux/maildir/MimeMessage.h"

namespace qb::maildir {

namespace fs = std::filesystem;

namespace {

// Entries made but not yet written are written after this long at the latest, so that a
// long-running watcher does not keep them to itself.
constexpr auto kFlushAfter = std::chrono::seconds(2);

std::string columnText(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  return text ? std::string(reinterpret_cast<const char*>(text),
                            static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
              : std::string();
}

void bindText(sqlite3_stmt* statement, int index, const std::string& text) {
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

MessageSummary MessageSummary::of(const MimeMessage& message, std::int64_t size) {
  MessageSummary summary;
  summary.attachments = static_cast<int>(message.attachmentCount());
  summary.messageClass = message.messageClass();
  summary.subject = message.subject();
  MimeAddress from = message.from();
  summary.senderName = from.name;
  summary.senderAddress = from.address;
  if (auto date = message.date()) summary.date = static_cast<std::int64_t>(*date);
  summary.size = size;
  return summary;
}

std::optional<FileMarks> FileMarks::of(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  auto ns = [](const struct timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
  };
  return FileMarks{st.st_ino, static_cast<std::int64_t>(st.st_size), ns(st.st_mtim),
                   ns(st.st_ctim)};
}

SummaryCache::SummaryCache(fs::path file, std::chrono::nanoseconds settle,
                           std::chrono::seconds pruneInterval)
    : file_(std::move(file)), settle_(settle), pruneInterval_(pruneInterval) {}

SummaryCache::~SummaryCache() {
  flush();
  close();
}

bool SummaryCache::check(int rc) {
  if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return true;
  const int primary = rc & 0xFF;
  if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
    discard();
  else if (primary != SQLITE_BUSY && primary != SQLITE_LOCKED) {
    close();
    state_ = State::Off;  // not writable, no space, ...: the files answer instead
  }
  return false;
}

void SummaryCache::endRead() {
  if (!inRead_) return;
  inRead_ = false;
  readsInTx_ = 0;
  // Nothing was written in it: ending it cannot lose anything, whatever it says.
  if (db_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
}

void SummaryCache::close() {
  endRead();
  sqlite3_finalize(select_);
  sqlite3_finalize(insert_);
  sqlite3_finalize(delete_);
  select_ = insert_ = delete_ = nullptr;
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
  if (state_ == State::Open) state_ = State::Closed;
}

void SummaryCache::discard() {
  close();
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file_.string() + suffix, ec);
  // Started again once; a file that is damaged again at once is left alone.
  state_ = ++reopened_ > 1 ? State::Off : State::Closed;
}

bool SummaryCache::open() {
  if (state_ == State::Open) return true;
  if (state_ == State::Off) return false;
  bool opened = openOnce();
  if (!opened && state_ == State::Closed) opened = openOnce();  // a damaged file was removed
  if (!opened) {
    // Not writable (a read-only store), or held by another process past the busy timeout:
    // this process goes on without it.
    close();
    state_ = State::Off;
    return false;
  }
  pruneIfDue();
  return state_ == State::Open;
}

bool SummaryCache::openOnce() {
  state_ = State::Open;
  if (!check(sqlite3_open_v2(file_.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr)))
    return false;
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  auto exec = [this](const char* sql) {
    return state_ == State::Open && check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr));
  };
  auto version = [this]() -> std::optional<int> {
    sqlite3_stmt* statement = nullptr;
    if (!check(sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &statement, nullptr)))
      return std::nullopt;
    int rc = sqlite3_step(statement);
    int value = rc == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    sqlite3_finalize(statement);
    if (!check(rc)) return std::nullopt;
    return value;
  };
  if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=NORMAL")) return false;
  auto current = version();
  if (!current) return false;
  if (*current != kSchemaVersion) {
    // Made by another version, or new: started again, under the write lock, so that two
    // processes opening it at once do not both do it.
    if (!exec("BEGIN IMMEDIATE")) return false;
    current = version();
    if (!current) return false;
    if (*current != kSchemaVersion &&
        !(exec("DROP TABLE IF EXISTS summaries") &&
          exec("CREATE TABLE summaries (base TEXT PRIMARY KEY, inode INTEGER NOT NULL,"
               " size INTEGER NOT NULL, mtime_ns INTEGER NOT NULL, ctime_ns INTEGER NOT NULL,"
               " attachments INTEGER NOT NULL, class TEXT NOT NULL, subject TEXT NOT NULL,"
               " sender_name TEXT NOT NULL, sender_address TEXT NOT NULL, date INTEGER)"
               " WITHOUT ROWID") &&
          exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str()))) {
      if (state_ == State::Open) exec("ROLLBACK");
      return false;
    }
    if (!exec("COMMIT")) return false;
  }
  // When entries of vanished messages were last dropped (added to files made before it was).
  if (!exec("CREATE TABLE IF NOT EXISTS sweeps (name TEXT PRIMARY KEY, at INTEGER NOT NULL)"
            " WITHOUT ROWID"))
    return false;
  return check(sqlite3_prepare_v2(
             db_,
             "SELECT inode, size, mtime_ns, ctime_ns, attachments, class, subject,"
             " sender_name, sender_address, date FROM summaries"
             " WHERE base = ?1",
             -1, &select_, nullptr)) &&
         check(sqlite3_prepare_v2(db_,
                                  "INSERT OR REPLACE INTO summaries VALUES"
                                  " (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
                                  -1, &insert_, nullptr)) &&
         check(sqlite3_prepare_v2(db_, "DELETE FROM summaries WHERE base = ?1", -1, &delete_,
                                  nullptr));
}

void SummaryCache::pruneIfDue() {
  if (!live_) return;
  auto exec = [this](const char* sql) {
    return state_ == State::Open && check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr));
  };
  // Seconds since the epoch of the last sweep; 0 when none is on record, nullopt on a failure.
  auto lastSweep = [this]() -> std::optional<std::int64_t> {
    sqlite3_stmt* statement = nullptr;
    if (!check(sqlite3_prepare_v2(db_, "SELECT at FROM sweeps WHERE name = 'vanished'", -1,
                                  &statement, nullptr)))
      return std::nullopt;
    int rc = sqlite3_step(statement);
    std::int64_t at = rc == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_finalize(statement);
    if (!check(rc)) return std::nullopt;
    return at;
  };
  const std::int64_t now = std::time(nullptr);
  const std::int64_t interval = pruneInterval_.count();
  // A clock put back makes the last sweep lie in the future: swept again rather than never.
  auto due = [&](std::int64_t at) { return at == 0 || at > now || now - at >= interval; };
  auto last = lastSweep();
  if (!last || !due(*last)) return;
  // Under the write lock, so that two processes opening the file at once sweep it once.
  if (!exec("BEGIN IMMEDIATE")) return;
  last = lastSweep();
  if (!last || !due(*last)) {
    exec("ROLLBACK");
    return;
  }
  std::vector<std::string> vanished;
  bool swept = true;
  if (*last != 0) {
    // A file never swept is as old as its first entries: only its date is noted.
    std::optional<std::unordered_set<std::string>> live = live_();
    sqlite3_stmt* statement = nullptr;
    swept = live &&
            check(sqlite3_prepare_v2(db_, "SELECT base FROM summaries", -1, &statement, nullptr));
    int rc = SQLITE_DONE;
    while (swept && (rc = sqlite3_step(statement)) == SQLITE_ROW)
      if (std::string base = columnText(statement, 0); !live->count(base))
        vanished.push_back(std::move(base));
    sqlite3_finalize(statement);
    swept = swept && check(rc);
  }
  for (auto it = vanished.begin(); swept && it != vanished.end(); ++it) {
    bindText(delete_, 1, *it);
    int rc = sqlite3_step(delete_);
    sqlite3_reset(delete_);
    swept = check(rc);
  }
  const std::string noted =
      "INSERT OR REPLACE INTO sweeps VALUES ('vanished', " + std::to_string(now) + ")";
  if (swept && exec(noted.c_str()) && exec("COMMIT")) return;
  if (state_ == State::Open) exec("ROLLBACK");
}

std::optional<MessageSummary> SummaryCache::lookup(const std::string& base,
                                                   const FileMarks& marks) {
  if (!open()) return std::nullopt;
  if (readers_ > 0 && !inRead_)
    inRead_ = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
  bindText(select_, 1, base);
  std::optional<MessageSummary> found;
  int rc = sqlite3_step(select_);
  if (rc == SQLITE_ROW &&
      sqlite3_column_int64(select_, 0) == static_cast<std::int64_t>(marks.inode) &&
      sqlite3_column_int64(select_, 1) == marks.size &&
      sqlite3_column_int64(select_, 2) == marks.mtimeNs &&
      sqlite3_column_int64(select_, 3) == marks.ctimeNs) {
    MessageSummary summary;
    summary.attachments = sqlite3_column_int(select_, 4);
    summary.messageClass = columnText(select_, 5);
    summary.subject = columnText(select_, 6);
    summary.senderName = columnText(select_, 7);
    summary.senderAddress = columnText(select_, 8);
    if (sqlite3_column_type(select_, 9) != SQLITE_NULL)
      summary.date = sqlite3_column_int64(select_, 9);
    summary.size = marks.size;
    found = std::move(summary);
  }
  sqlite3_reset(select_);
  sqlite3_clear_bindings(select_);
  if (!check(rc)) return std::nullopt;
  if (inRead_ && ++readsInTx_ >= kBatch) endRead();
  return found;
}

MessageSummary SummaryCache::get(const fs::path& path, const std::string& base,
                                 const std::function<std::shared_ptr<MimeMessage>()>& parse) {
  std::optional<FileMarks> marks = FileMarks::of(path);
  if (!marks) throw PlatformError(ErrFileNotFound, "Cannot read " + path.string());
  if (auto it = pending_.find(base); it != pending_.end() && it->second.marks == *marks)
    return it->second.summary;
  if (auto cached = lookup(base, *marks)) return *cached;
  std::shared_ptr<MimeMessage> message = parse();
  MessageSummary summary = MessageSummary::of(*message, marks->size);
  // A file replaced while it was parsed may not be the content read: nothing is remembered.
  if (FileMarks::of(path) != marks) return summary;
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const std::int64_t nowNs = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  if (marks->ctimeNs > nowNs - settle_.count()) return summary;
  if (pending_.empty() && retired_.empty()) firstPending_ = std::chrono::steady_clock::now();
  pending_[base] = {*marks, summary};
  if (state_ != State::Off &&
      (pending_.size() >= kBatch || std::chrono::steady_clock::now() - firstPending_ > kFlushAfter))
    flush();
  return summary;
}

void SummaryCache::forget(const std::string& base) {
  pending_.erase(base);
  if (state_ == State::Off) return;
  if (pending_.empty() && retired_.empty()) firstPending_ = std::chrono::steady_clock::now();
  retired_.insert(base);
  if (retired_.size() >= kBatch || std::chrono::steady_clock::now() - firstPending_ > kFlushAfter)
    flush();
}

void SummaryCache::flush() {
  endRead();
  // Without a cache file the entries stay in memory for this process.
  if ((pending_.empty() && retired_.empty()) || !open()) {
    if (state_ == State::Off) retired_.clear();
    return;
  }
  bool written = check(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
  for (auto it = retired_.begin(); written && it != retired_.end(); ++it) {
    bindText(delete_, 1, *it);
    int rc = sqlite3_step(delete_);
    sqlite3_reset(delete_);
    written = check(rc);
  }
  for (auto it = pending_.begin(); written && it != pending_.end(); ++it) {
    const auto& [base, entry] = *it;
    bindText(insert_, 1, base);
    sqlite3_bind_int64(insert_, 2, static_cast<std::int64_t>(entry.marks.inode));
    sqlite3_bind_int64(insert_, 3, entry.marks.size);
    sqlite3_bind_int64(insert_, 4, entry.marks.mtimeNs);
    sqlite3_bind_int64(insert_, 5, entry.marks.ctimeNs);
    sqlite3_bind_int(insert_, 6, entry.summary.attachments);
    bindText(insert_, 7, entry.summary.messageClass);
    bindText(insert_, 8, entry.summary.subject);
    bindText(insert_, 9, entry.summary.senderName);
    bindText(insert_, 10, entry.summary.senderAddress);
    if (entry.summary.date)
      sqlite3_bind_int64(insert_, 11, *entry.summary.date);
    else
      sqlite3_bind_null(insert_, 11);
    int rc = sqlite3_step(insert_);
    sqlite3_reset(insert_);
    written = check(rc);
  }
  if (written)
    written = check(sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr));
  else if (state_ == State::Open)
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  // Locked by another process too long, or written: either way not kept in memory any longer
  // (while the cache is off they stay, as nothing else would remember them).
  if (state_ != State::Off) pending_.clear();
  retired_.clear();
}

}  // namespace qb::maildir
