#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "host/platform/Registry.h"
#include "linux/registry/MachineHive.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qb::registry {

// The registry on Linux. HKEY_CURRENT_USER lives in an SQLite database; HKEY_LOCAL_MACHINE is
// the read-only content of the machine.reg installed with the program.
//
// Several processes may share one database: it runs in WAL mode, every write is one
// BEGIN IMMEDIATE transaction (so a writer holds the write lock from its first read to its
// commit and no update of another process is lost), and a writer that finds the database
// locked waits up to the busy timeout before it gives up with PlatformError. Names only ever
// reach SQLite as bound parameters.
class SqliteRegistry : public Registry {
 public:
  // $XDG_CONFIG_HOME/quillbox/registry.db (~/.config when the variable is unset) with the
  // machine.reg that findMachineReg() finds.
  SqliteRegistry();
  // An explicit database file. machineReg: nullopt searches as findMachineReg() does; a path
  // reads that file (a missing file gives an empty HKEY_LOCAL_MACHINE).
  explicit SqliteRegistry(const std::filesystem::path& database,
                          std::optional<std::filesystem::path> machineReg = std::nullopt);
  ~SqliteRegistry() override;
  SqliteRegistry(const SqliteRegistry&) = delete;
  SqliteRegistry& operator=(const SqliteRegistry&) = delete;

  static std::filesystem::path defaultDatabasePath();
  // Where the machine-wide values come from, first match wins:
  //  1. the environment variable QUILLBOX_MACHINE_REG (for running from a build tree),
  //  2. <folder of the executable>/../share/quillbox/machine.reg (a relocated installation),
  //  3. <install prefix>/share/quillbox/machine.reg as configured at build time.
  // nullopt when none exists.
  static std::optional<std::filesystem::path> findMachineReg();

  bool keyExists(RegRoot root, const std::string& key) override;
  void createKey(RegRoot root, const std::string& key) override;
  bool deleteKey(RegRoot root, const std::string& key) override;
  bool deleteTree(RegRoot root, const std::string& key) override;
  std::vector<std::string> subKeys(RegRoot root, const std::string& key) override;
  std::optional<RegValue> getValue(RegRoot root, const std::string& key,
                                   const std::string& name) override;
  void setValue(RegRoot root, const std::string& key, const std::string& name,
                const RegValue& value) override;
  bool deleteValue(RegRoot root, const std::string& key, const std::string& name) override;
  std::vector<std::pair<std::string, RegValue>> values(RegRoot root,
                                                       const std::string& key) override;

  // Runs `body` as one transaction: every write inside it commits together or, when `body`
  // throws, not at all (the exception passes on). Writes inside simply join it.
  void transaction(const std::function<void()>& body) override;

  // Why the machine-wide values could not be read ("" when they could or when there is no
  // machine.reg); the registry then has an empty HKEY_LOCAL_MACHINE.
  const std::string& machineRegProblem() const { return machineProblem_; }
  const std::filesystem::path& databasePath() const { return path_; }

  // Milliseconds a writer waits for another process's transaction before it gives up.
  static constexpr int kBusyTimeoutMs = 30000;

 private:
  class Statement;
  Statement& statement(const char* sql);
  void exec(const char* sql);
  void openDatabase();
  void loadMachine(const std::optional<std::filesystem::path>& machineReg);
  std::optional<long long> findKey(const std::vector<std::string>& levels);
  std::optional<long long> resolve(const std::string& key);
  long long ensureKey(const std::string& key);
  std::optional<RegValue> readValue(const std::string& key, const std::string& name);
  void forget(const std::string& key, const std::string& name);
  void requireWritable(RegRoot root, const std::string& key) const;
  template <typename F>
  auto write(F&& body) -> decltype(body());
  template <typename F>
  auto read(F&& body) -> decltype(body());

  std::filesystem::path path_;
  sqlite3* db_ = nullptr;
  std::map<const char*, std::unique_ptr<Statement>> statements_;
  int depth_ = 0;
  bool deferred_ = false;  // commits left to a running batch's sync (synchronous=NORMAL)
  // Values read since another connection last committed (SQLite's data_version tells); our own
  // writes replace what they change. Settings are read far more often than they change.
  std::map<std::pair<std::string, std::string>, std::optional<RegValue>> readCache_;
  long long readCacheVersion_ = -1;
  MachineHive machine_;
  std::string machineProblem_;
};

}  // namespace qb::registry
