/*
 * Keeps HKEY_CURRENT_USER in an SQLite database, as a tree of keys rows linked by parent id with
 * each key's values in vals, and answers HKEY_LOCAL_MACHINE from the MachineHive that loadMachine
 * fills from machine.reg. Public methods branch on the root first. Database work runs inside
 * write() or read(), which begin a transaction only when depth_ shows none is open, so nested
 * calls join the outer one. statement() prepares each SQL text once, and Query wraps each use of
 * it and resets it afterwards. getValue remembers results in readCache_, which our own writes, key
 * deletions and a changed data_version discard.
 */
#include "linux/registry/SqliteRegistry.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "host/platform/Error.h"
#include "linux/common/DeferredSync.h"
#include "linux/registry/RegFile.h"
#include "linux/registry/Text.h"

#ifndef QUILLBOX_INSTALL_DATADIR
// Used only when the build sets no prefix; findMachineReg looks below it as its last choice.
#define QUILLBOX_INSTALL_DATADIR "/usr/local/share"
#endif

namespace qb::registry {

namespace {

// The value types as the database stores them: Windows' own type numbers, so that a look at the
// file with the sqlite3 tool reads like regedit.
constexpr int kRegSz = 1;
// Bytes of every kind are stored under this type. Query::value reads any type other than kRegSz
// and kRegDword back as bytes, so a row stored with another type number still reads as bytes.
constexpr int kRegBinary = 3;
constexpr int kRegDword = 4;

constexpr int kSchemaVersion = 1;

// The folded columns carry the UNIQUE constraints, so two names that differ only in case cannot
// both exist under one parent, while name keeps the spelling first written. IF NOT EXISTS lets the
// script run again harmlessly.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys(
  id INTEGER PRIMARY KEY,
  parent INTEGER NOT NULL,   -- 0 for a key directly below HKEY_CURRENT_USER
  name TEXT NOT NULL,        -- as created
  folded TEXT NOT NULL,      -- the name as keys compare
  UNIQUE(parent, folded));
CREATE TABLE IF NOT EXISTS vals(
  id INTEGER PRIMARY KEY,
  key INTEGER NOT NULL,      -- keys.id, 0 for values of HKEY_CURRENT_USER itself
  name TEXT NOT NULL,
  folded TEXT NOT NULL,
  type INTEGER NOT NULL,
  data,
  UNIQUE(key, folded));
)sql";

// Always throws. The mask turns an extended result code into its primary code, e.g.
// SQLITE_BUSY_SNAPSHOT into SQLITE_BUSY. The connection's message is used when there is a
// connection, otherwise SQLite's generic text for rc.
[[noreturn]] void fail(sqlite3* db, int rc, const std::string& what) {
  const std::string detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  switch (rc & 0xFF) {
    case SQLITE_FULL:
      throw PlatformError(ErrDiskFull, "Disk full: " + what + ": " + detail);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      throw PlatformError(ErrPathAccess, "The registry is locked by another program: " + what);
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      throw PlatformError(ErrPermissionDenied, "Permission denied: " + what + ": " + detail);
    default:
      throw PlatformError(ErrPathAccess, "Path/File access error: " + what + ": " + detail);
  }
}

// Builds the full key name for messages: CurrentUser with Software\X gives
// HKEY_CURRENT_USER\Software\X, and an empty key gives just the root's name. Every root other than
// CurrentUser is named HKEY_LOCAL_MACHINE.
std::string describe(RegRoot root, const std::string& key) {
  return std::string(root == RegRoot::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE") +
         (key.empty() ? "" : "\\" + key);
}

// Returns nullopt only when the file cannot be opened; binary mode hands the bytes on unchanged.
std::optional<std::string> readWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string{std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

// A prepared statement kept for the life of the connection.
class SqliteRegistry::Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be reused many times. When
    // preparing fails, fail throws before statement() assigns its map slot, so the slot stays
    // empty and a later call tries again.
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    if (rc != SQLITE_OK) fail(db, rc, "prepare");
  }
  // Every Statement must be destroyed before the connection closes; the destructor and
  // openDatabase's error path ensure this by clearing statements_ first.
  ~Statement() { sqlite3_finalize(stmt_); }

  sqlite3_stmt* stmt() { return stmt_; }
  sqlite3* db() { return db_; }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

namespace {

// One use of a statement: binds, steps and resets it when it goes out of scope, so that no
// finished statement keeps a read snapshot of the database open.
class Query {
 public:
  // Borrows the statement and owns nothing; n_ counts the parameters bound so far.
  Query(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  ~Query() {
    // Resetting ends the statement's read, so no lock or snapshot outlives this use. Clearing the
    // bindings makes the next Query start from NULL parameters.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  // Each bind takes the next parameter, counting from 1, and returns the Query, so calls chain in
  // the order of the ? marks.
  Query& bind(long long v) { return check(sqlite3_bind_int64(stmt_, ++n_, v)); }
  Query& bind(std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the view may end before the statement runs.
    return check(
        sqlite3_bind_text64(stmt_, ++n_, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  }
  Query& bindBlob(const std::vector<std::uint8_t>& b) {
    // A zero-length blob must still be a blob, not NULL.
    static const std::uint8_t kEmpty = 0;
    // An empty vector's data() may be null, and a null pointer binds NULL; pointing at kEmpty with
    // size 0 binds an empty blob instead.
    return check(sqlite3_bind_blob64(stmt_, ++n_, b.empty() ? &kEmpty : b.data(), b.size(),
                                     SQLITE_TRANSIENT));
  }

  // Returns true for each row and false once the result is done; any other code throws, so callers
  // loop with while (step()).
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, rc, "registry query");
  }

  long long integer(int col) { return sqlite3_column_int64(stmt_, col); }
  std::string text(int col) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    // A NULL column reads as an empty string. The length comes from sqlite3_column_bytes, so
    // embedded NUL bytes survive.
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : "";
  }
  std::vector<std::uint8_t> blob(int col) {
    const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, col));
    return p ? std::vector<std::uint8_t>(p, p + sqlite3_column_bytes(stmt_, col))
             : std::vector<std::uint8_t>{};
  }
  // Picks the RegValue by the stored type: 1 gives text, and 4 gives the integer cut to 32 bits.
  // 3, or any other number, gives bytes.
  RegValue value(int typeCol, int dataCol) {
    switch (integer(typeCol)) {
      case kRegSz:
        return RegValue::fromText(text(dataCol));
      case kRegDword:
        return RegValue::fromNumber(static_cast<std::uint32_t>(integer(dataCol)));
      default:
        return RegValue::fromBytes(blob(dataCol));
    }
  }

 private:
  Query& check(int rc) {
    // Any bind result other than SQLITE_OK throws, carrying the connection's error.
    if (rc != SQLITE_OK) fail(db_, rc, "bind");
    return *this;
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_;
  int n_ = 0;
};

}  // namespace

SqliteRegistry::SqliteRegistry() : SqliteRegistry(defaultDatabasePath()) {}

SqliteRegistry::SqliteRegistry(const std::filesystem::path& database,
                               std::optional<std::filesystem::path> machineReg)
    : path_(database) {
  // The database is opened before machine.reg is read. When openDatabase throws, the constructor
  // fails and no registry exists.
  openDatabase();
  loadMachine(machineReg);
}

SqliteRegistry::~SqliteRegistry() {
  // Statements are finalized before the connection closes.
  statements_.clear();
  sqlite3_close_v2(db_);
}

// XDG_CONFIG_HOME counts only when it is absolute; an empty or relative value falls back to HOME.
// Example: XDG_CONFIG_HOME=/x gives /x/quillbox/registry.db, and with it unset and HOME=/h the
// result is /h/.config/quillbox/registry.db. Throws when neither variable gives a base.
std::filesystem::path SqliteRegistry::defaultDatabasePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::filesystem::path base;
  if (config && *config == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home)
      throw PlatformError(ErrPathAccess,
                          "Neither XDG_CONFIG_HOME nor HOME is set; no place for the registry");
    base = std::filesystem::path(home) / ".config";
  }
  return base / "quillbox" / "registry.db";
}

std::optional<std::filesystem::path> SqliteRegistry::findMachineReg() {
  // The variable's path is returned without checking that it exists; loadMachine then records it
  // as unreadable.
  if (const char* env = std::getenv("QUILLBOX_MACHINE_REG"); env && *env) return env;
  std::error_code ec;
  // Errors reading /proc/self/exe or inside exists() skip that place rather than throw. Example:
  // /opt/qb/bin/quillbox gives /opt/qb/bin/../share/quillbox/machine.reg, normalized to
  // /opt/qb/share/quillbox/machine.reg.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const auto beside = exe.parent_path() / ".." / "share" / "quillbox" / "machine.reg";
    if (std::filesystem::exists(beside, ec)) return beside.lexically_normal();
  }
  const std::filesystem::path installed =
      std::filesystem::path(QUILLBOX_INSTALL_DATADIR) / "quillbox" / "machine.reg";
  if (std::filesystem::exists(installed, ec)) return installed;
  return std::nullopt;
}

void SqliteRegistry::openDatabase() {
  // The registry holds everything the user configured, so only its owner may read it. SQLite
  // gives the -wal and -shm files the mode of the database file.
  const auto folder = path_.parent_path();
  std::error_code ec;
  // The ancestors get the default mode and only the last folder gets 0700. Errors are ignored here
  // because the open below reports them.
  if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
    std::filesystem::create_directories(folder.parent_path(), ec);
    ::mkdir(folder.c_str(), 0700);
  }
  // Creating the file with mode 0600 before SQLite does means a new registry is never readable by
  // others; an existing file keeps its mode. A failure is ignored for the same reason as above.
  const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);

  int rc =
      sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // SQLite can return a handle even when opening fails, so the handle is closed before the error
  // is thrown.
  if (rc != SQLITE_OK) {
    const std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw PlatformError(ErrPathAccess, "Cannot open the registry " + path_.string() + ": " + why);
  }
  sqlite3_extended_result_codes(db_, 1);
  // Later statements that meet a lock retry for up to kBusyTimeoutMs before failing with
  // SQLITE_BUSY.
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  try {
    // Switching to WAL needs a moment of exclusive access; another process opening the same
    // file at the same instant may hold it, and that case does not go through the busy handler.
    for (int attempt = 0;; ++attempt) {
      rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
      // Retries every 10 ms while the result is SQLITE_BUSY, for at most kBusyTimeoutMs: 30000 /
      // 10 gives about 3000 attempts. Any other result ends the loop at once.
      if ((rc & 0xFF) != SQLITE_BUSY || attempt * 10 >= kBusyTimeoutMs) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (rc != SQLITE_OK) fail(db_, rc, "open " + path_.string());
    // Each write is durable once it returns: a settings change must survive a power cut.
    exec("PRAGMA synchronous=FULL");
    // The version check and the schema creation share one BEGIN IMMEDIATE transaction, so two
    // processes opening a new file cannot both create the tables or see a half-set version.
    write([&] {
      // The Query lives inside the lambda, so its statement is reset before write() commits.
      Query q(db_, statement("PRAGMA user_version").stmt());
      q.step();
      const long long version = q.integer(0);
      if (version > kSchemaVersion)
        throw PlatformError(ErrPathAccess, "The registry " + path_.string() +
                                               " was written by a newer version of Quillbox.");
      // A new, empty file reads version 0 and gets the schema. The literal 1 below must stay equal
      // to kSchemaVersion.
      if (version < kSchemaVersion) {
        exec(kSchema);
        exec("PRAGMA user_version=1");
      }
    });
  } catch (...) {
    // The constructor rethrows, so no destructor will run. The statements and the connection are
    // released here instead, statements first.
    statements_.clear();
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw;
  }
}

void SqliteRegistry::loadMachine(const std::optional<std::filesystem::path>& machineReg) {
  const auto file = machineReg ? machineReg : findMachineReg();
  if (!file) return;
  const auto bytes = readWholeFile(*file);
  if (!bytes) {
    // Only a file that findMachineReg found is reported when it is unreadable; an unreadable
    // explicit file just leaves HKEY_LOCAL_MACHINE empty.
    if (!machineReg) machineProblem_ = file->string() + ": the file cannot be read";
    return;
  }
  try {
    // A parse error leaves machine_ as it was and records the message, whichever way the file was
    // chosen.
    machine_ = MachineHive::fromRegFile(*bytes);
  } catch (const PlatformError& e) {
    machineProblem_ = file->string() + ": " + e.description();
  }
}

SqliteRegistry::Statement& SqliteRegistry::statement(const char* sql) {
  // Keyed by the address of the SQL text, not by its content; callers pass string literals, which
  // live as long as the program. operator[] inserts an empty slot on first use.
  auto& slot = statements_[sql];
  if (!slot) slot = std::make_unique<Statement>(db_, sql);
  return *slot;
}

void SqliteRegistry::exec(const char* sql) {
  // Runs every statement in sql, so the whole schema script goes through here. A failure throws,
  // with the SQL text as what.
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) fail(db_, rc, sql);
}

template <typename F>
auto SqliteRegistry::write(F&& body) -> decltype(body()) {
  // On a nested call the outer write() or read() owns the transaction, and this body simply joins
  // it.
  if (depth_ > 0) return body();
  // Within a batch (group commit, linux/common/DeferredSync.h) a commit is not synced by itself:
  // the batch's next sync of the registry's file system makes it last, together with the mail
  // it was written for, before that mail replaces its original.
  const bool deferred = linux_::deferSyncOf(path_.parent_path());
  // synchronous is changed only when the batch state changes, and before BEGIN, so a commit made
  // outside a batch gets FULL again.
  if (deferred != deferred_) {
    exec(deferred ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL");
    deferred_ = deferred;
  }
  // IMMEDIATE takes the write lock at the start, so no other writer can change what body reads
  // before COMMIT.
  exec("BEGIN IMMEDIATE");
  ++depth_;
  try {
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      --depth_;
      exec("COMMIT");
    } else {
      auto result = body();
      // depth_ drops before COMMIT; if COMMIT throws, the catch below rolls back.
      --depth_;
      exec("COMMIT");
      return result;
    }
  } catch (...) {
    // The exception unwinds every nested level, so depth_ goes straight to 0. ROLLBACK runs only
    // while a transaction is still open, since SQLite may already have ended it. Its own result is
    // ignored so that the original exception passes on.
    depth_ = 0;
    readCache_.clear();  // it may hold what the rolled-back writes left
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// Reads that take more than one statement run in one snapshot, so that a key deleted by
// another process between two of them cannot mix old and new state.
template <typename F>
auto SqliteRegistry::read(F&& body) -> decltype(body()) {
  if (depth_ > 0) return body();
  // A plain BEGIN takes its snapshot at the first read and takes no write lock. Nothing here
  // touches readCache_, since reads change nothing.
  exec("BEGIN");
  ++depth_;
  try {
    auto result = body();
    --depth_;
    exec("COMMIT");
    return result;
  } catch (...) {
    depth_ = 0;
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

void SqliteRegistry::transaction(const std::function<void()>& body) {
  write(body);
}

// Walks down from the root, id 0, with one query per level. Example: Software\Qb looks up (0,
// "software"), say id 5, then (5, "qb"). No levels give 0, and a missing level gives nullopt.
std::optional<long long> SqliteRegistry::findKey(const std::vector<std::string>& levels) {
  long long id = 0;
  for (const std::string& level : levels) {
    Query q(db_, statement("SELECT id FROM keys WHERE parent=? AND folded=?").stmt());
    q.bind(id).bind(foldCase(level));
    if (!q.step()) return std::nullopt;
    id = q.integer(0);
  }
  return id;
}

std::optional<long long> SqliteRegistry::resolve(const std::string& key) {
  // A path with an empty level, such as two backslashes in a row, counts as a key that does not
  // exist.
  const auto levels = splitKeyPath(key);
  if (!levels) return std::nullopt;
  return findKey(*levels);
}

// Must run inside write(), as every caller does, so that the lookup and the insert of each level
// see no other writer. A new level keeps the caller's spelling, while an existing level keeps its
// stored one. An empty path gives 0, the root.
long long SqliteRegistry::ensureKey(const std::string& key) {
  const auto levels = splitKeyPath(key);
  if (!levels)
    throw PlatformError(ErrInvalidProcedureCall,
                        "Invalid procedure call: \"" + key + "\" is not a key name");
  long long id = 0;
  for (const std::string& level : *levels) {
    const std::string folded = foldCase(level);
    {
      // The SELECT's Query is scoped so that its statement is reset before the INSERT runs.
      Query q(db_, statement("SELECT id FROM keys WHERE parent=? AND folded=?").stmt());
      q.bind(id).bind(folded);
      if (q.step()) {
        id = q.integer(0);
        continue;
      }
    }
    Query insert(db_, statement("INSERT INTO keys(parent, name, folded) VALUES(?, ?, ?)").stmt());
    insert.bind(id).bind(level).bind(folded);
    insert.step();
    // The rowid of the key just inserted becomes the parent of the next level.
    id = sqlite3_last_insert_rowid(db_);
  }
  return id;
}

void SqliteRegistry::requireWritable(RegRoot root, const std::string& key) const {
  // Only HKEY_LOCAL_MACHINE is refused; every other root is written to the database.
  if (root == RegRoot::LocalMachine)
    throw PlatformError(ErrPermissionDenied,
                        "Permission denied: " + describe(root, key) +
                            " is read-only (machine-wide values come from machine.reg)");
}

bool SqliteRegistry::keyExists(RegRoot root, const std::string& key) {
  if (root == RegRoot::LocalMachine) return machine_.find(key) != nullptr;
  // An empty key resolves to 0, so HKEY_CURRENT_USER itself always exists.
  return read([&] { return resolve(key).has_value(); });
}

void SqliteRegistry::createKey(RegRoot root, const std::string& key) {
  requireWritable(root, key);
  write([&] { ensureKey(key); });
}

bool SqliteRegistry::deleteKey(RegRoot root, const std::string& key) {
  requireWritable(root, key);
  // The whole cache is cleared, since any value under the key may be in it.
  readCache_.clear();
  return write([&] {
    const auto id = resolve(key);
    // Returns false for a missing key, for the root itself, and, below, for a key that still has
    // subkeys. The key's values are deleted before the key.
    if (!id || *id == 0) return false;
    {
      Query children(db_, statement("SELECT 1 FROM keys WHERE parent=? LIMIT 1").stmt());
      children.bind(*id);
      if (children.step()) return false;
    }
    Query(db_, statement("DELETE FROM vals WHERE key=?").stmt()).bind(*id).step();
    Query(db_, statement("DELETE FROM keys WHERE id=?").stmt()).bind(*id).step();
    return true;
  });
}

bool SqliteRegistry::deleteTree(RegRoot root, const std::string& key) {
  requireWritable(root, key);
  readCache_.clear();
  return write([&] {
    const auto id = resolve(key);
    if (!id || *id == 0) return false;
    // The recursive query collects the key and all its descendants. Values must go first: the
    // second statement deletes the rows the query walks, after which the values' keys could no
    // longer be found.
    Query(db_, statement("WITH RECURSIVE t(id) AS (SELECT ? UNION ALL SELECT k.id FROM keys k "
                         "JOIN t ON k.parent=t.id) DELETE FROM vals WHERE key IN t")
                   .stmt())
        .bind(*id)
        .step();
    Query(db_, statement("WITH RECURSIVE t(id) AS (SELECT ? UNION ALL SELECT k.id FROM keys k "
                         "JOIN t ON k.parent=t.id) DELETE FROM keys WHERE id IN t")
                   .stmt())
        .bind(*id)
        .step();
    return true;
  });
}

std::vector<std::string> SqliteRegistry::subKeys(RegRoot root, const std::string& key) {
  if (root == RegRoot::LocalMachine) {
    const auto* k = machine_.find(key);
    return k ? k->children : std::vector<std::string>{};
  }
  return read([&] {
    std::vector<std::string> names;
    const auto id = resolve(key);
    if (!id) return names;
    // Names come in creation order and in their stored spelling; a missing key gives an empty
    // list.
    Query q(db_, statement("SELECT name FROM keys WHERE parent=? ORDER BY id").stmt());
    q.bind(*id);
    while (q.step()) names.push_back(q.text(0));
    return names;
  });
}

std::optional<RegValue> SqliteRegistry::getValue(RegRoot root, const std::string& key,
                                                 const std::string& name) {
  if (root == RegRoot::LocalMachine) {
    const auto* k = machine_.find(key);
    if (!k) return std::nullopt;
    const std::string folded = foldCase(name);
    // HKEY_LOCAL_MACHINE is searched linearly by comparing folded names.
    for (const auto& [n, v] : k->values)
      if (foldCase(n) == folded) return v;
    return std::nullopt;
  }
  // Inside a transaction of ours, reads see its snapshot and its own writes: no remembering.
  if (depth_ > 0) return readValue(key, name);
  {
    // data_version changes when another connection commits. Our own writes do not rely on it:
    // setValue, deleteValue and the key deletions drop the affected entries themselves.
    Query version(db_, statement("PRAGMA data_version").stmt());
    version.step();
    if (version.integer(0) != readCacheVersion_) {
      readCache_.clear();
      readCacheVersion_ = version.integer(0);
    }
  }
  // Keys and names are folded, so differently cased spellings share one entry.
  auto cacheKey = std::make_pair(foldCase(key), foldCase(name));
  if (auto hit = readCache_.find(cacheKey); hit != readCache_.end()) return hit->second;
  // Misses are remembered too, as nullopt.
  auto value = readValue(key, name);
  if (readCache_.size() >= 1024) readCache_.clear();  // keys named after mails come and go
  readCache_.emplace(std::move(cacheKey), value);
  return value;
}

std::optional<RegValue> SqliteRegistry::readValue(const std::string& key, const std::string& name) {
  // One snapshot covers both the key lookup and the value lookup.
  return read([&]() -> std::optional<RegValue> {
    const auto id = resolve(key);
    if (!id) return std::nullopt;
    Query q(db_, statement("SELECT type, data FROM vals WHERE key=? AND folded=?").stmt());
    q.bind(*id).bind(foldCase(name));
    if (!q.step()) return std::nullopt;
    return q.value(0, 1);
  });
}

void SqliteRegistry::forget(const std::string& key, const std::string& name) {
  // Removes only the folded pair, matching the entry that getValue stores.
  readCache_.erase(std::make_pair(foldCase(key), foldCase(name)));
}

void SqliteRegistry::setValue(RegRoot root, const std::string& key, const std::string& name,
                              const RegValue& value) {
  requireWritable(root, key);
  // The entry is dropped before the write; if the write fails, write() clears the whole cache.
  forget(key, name);
  write([&] {
    // Every missing level of the key is created first.
    const long long id = ensureKey(key);
    // An existing value keeps its place and the case of its name, as on Windows.
    Query q(db_, statement("INSERT INTO vals(key, name, folded, type, data) VALUES(?, ?, ?, ?, ?) "
                           "ON CONFLICT(key, folded) DO UPDATE SET type=excluded.type, "
                           "data=excluded.data")
                     .stmt());
    q.bind(id).bind(name).bind(foldCase(name));
    switch (value.type) {
      case RegType::Text:
        q.bind(kRegSz).bind(value.text);
        break;
      case RegType::Number:
        // A number is stored as an integer and read back cut to 32 bits by Query::value.
        q.bind(kRegDword).bind(static_cast<long long>(value.number));
        break;
      case RegType::Bytes:
        q.bind(kRegBinary).bindBlob(value.bytes);
        break;
    }
    q.step();
  });
}

bool SqliteRegistry::deleteValue(RegRoot root, const std::string& key, const std::string& name) {
  requireWritable(root, key);
  forget(key, name);
  return write([&] {
    const auto id = resolve(key);
    if (!id) return false;
    Query(db_, statement("DELETE FROM vals WHERE key=? AND folded=?").stmt())
        .bind(*id)
        .bind(foldCase(name))
        .step();
    // sqlite3_changes counts the rows this DELETE removed, so the result tells whether a value
    // existed. A missing key gives false without running the DELETE.
    return sqlite3_changes(db_) > 0;
  });
}

std::vector<std::pair<std::string, RegValue>> SqliteRegistry::values(RegRoot root,
                                                                     const std::string& key) {
  if (root == RegRoot::LocalMachine) {
    const auto* k = machine_.find(key);
    return k ? k->values : std::vector<std::pair<std::string, RegValue>>{};
  }
  return read([&] {
    std::vector<std::pair<std::string, RegValue>> out;
    const auto id = resolve(key);
    if (!id) return out;
    // ORDER BY id gives insertion order. An update through setValue's ON CONFLICT keeps the row's
    // id, so a rewritten value keeps its place.
    Query q(db_, statement("SELECT name, type, data FROM vals WHERE key=? ORDER BY id").stmt());
    q.bind(*id);
    while (q.step()) out.emplace_back(q.text(0), q.value(1, 2));
    return out;
  });
}

}  // namespace qb::registry
