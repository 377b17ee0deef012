/*
 * Tests SqliteRegistry, the registry kept in an SQLite database: typed values that survive
 * reopening, names that compare without case but keep their first spelling, key and tree deletion,
 * path normalisation, all-or-nothing transactions, cached reads that must see every later write,
 * and group commit under linux_::DeferredSync. LocalMachine is loaded read-only from the .reg file
 * given as the second constructor argument. Several connections, and in one test two forked
 * processes, open the same file to check that changes are shared and none are lost.
 */
#include "linux/registry/SqliteRegistry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "host/platform/Error.h"
#include "linux/common/DeferredSync.h"
#include "linux/registry/RegistryTestSupport.h"
#include "support/TempDir.h"

namespace qb::registry {
namespace {

using test::TempDir;

constexpr RegRoot CU = RegRoot::CurrentUser;
constexpr RegRoot LM = RegRoot::LocalMachine;

// A path inside the temp dir that no test creates, so LocalMachine stays empty.
std::filesystem::path noMachineReg(const TempDir& dir) {
  return dir / "no-machine.reg";
}

// Covers the edge of each type: empty text, text with an embedded NUL, non-ASCII text, zero, the
// largest 32-bit number and empty bytes.
TEST(SqliteRegistry, TypedValuesSurviveReopening) {
  TempDir dir;
  const std::vector<std::pair<std::string, RegValue>> cases = {
      {"Empty", RegValue::fromText("")},
      {"Umlauts", RegValue::fromText("Grüße aus Köln, Anhänge ß")},
      {"WithNul", RegValue::fromText(std::string("vor\0nach", 8))},
      {"Emoji", RegValue::fromText("\xF0\x9F\x93\x8E paperclip")},
      {"Zero", RegValue::fromNumber(0)},
      {"Max", RegValue::fromNumber(0xFFFFFFFFu)},
      {"Answer", RegValue::fromNumber(42)},
      {"NoBytes", RegValue::fromBytes({})},
      {"Bytes", RegValue::fromBytes({0, 1, 0xFF, 0, 0x80})},
  };
  {
    // This instance is closed at the brace below, so the later reads come from a new connection to
    // the file on disk.
    SqliteRegistry r(dir / "registry.db", noMachineReg(dir));
    for (const auto& [name, value] : cases) r.setValue(CU, "Software\\Korvex\\Types", name, value);
  }
  SqliteRegistry r(dir / "registry.db", noMachineReg(dir));
  for (const auto& [name, value] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(r.getValue(CU, "Software\\Korvex\\Types", name), value);
  }
  // values must return the names in the order they were created.
  EXPECT_EQ(r.values(CU, "Software\\Korvex\\Types"), cases);  // creation order
}

// Within a batch (the processing run's group commit) a commit is left to the batch's sync of the
// registry's file system: other connections see it at once, and it is not dropped unsynced.
// Outside a batch every commit is synced by itself again.
TEST(SqliteRegistry, ACommitWithinABatchLastsWithTheBatchesSync) {
  TempDir dir;
  SqliteRegistry r(dir / "registry.db", noMachineReg(dir));
  {
    linux_::DeferredSync batch;
    r.setValue(CU, "Software\\Korvex\\Quillbox\\General", "Attachment", RegValue::fromText("a"));
    // One file system is waiting for the batch's sync right after the commit, so setValue returned
    // without syncing on its own.
    EXPECT_EQ(linux_::deferredFileSystems(), 1u) << "the commit does not wait for the batch";
    // A second connection sees the value before finish, so the commit itself is done and only its
    // sync is put off.
    SqliteRegistry other(dir / "registry.db", noMachineReg(dir));
    EXPECT_EQ(other.getValue(CU, "Software\\Korvex\\Quillbox\\General", "Attachment"),
              RegValue::fromText("a"));
    // finish carries out the deferred sync and leaves nothing pending.
    batch.finish();
    EXPECT_EQ(linux_::deferredFileSystems(), 0u);
  }
  r.setValue(CU, "Software\\Korvex\\Quillbox\\General", "Attachment", RegValue::fromText("b"));
  // Outside a batch the commit syncs by itself, so nothing is left waiting.
  EXPECT_EQ(linux_::deferredFileSystems(), 0u);
  SqliteRegistry again(dir / "registry.db", noMachineReg(dir));
  EXPECT_EQ(again.getValue(CU, "Software\\Korvex\\Quillbox\\General", "Attachment"),
            RegValue::fromText("b"));
}

TEST(SqliteRegistry, NamesCompareWithoutCaseAndKeepTheirCase) {
  TempDir dir;
  SqliteRegistry r(dir / "registry.db", noMachineReg(dir));
  r.setValue(CU, "Software\\Korvex\\Quillbox\\General", "LastPrinter", RegValue::fromText("a"));
  r.setValue(CU, "Software\\Korvex\\Quillbox\\Recipients\\Jörg.Müller@Beispiel.de", "Ä",
             RegValue::fromText("first"));

  EXPECT_EQ(r.getValue(CU, "SOFTWARE\\korvex\\QUILLBOX\\general", "lastprinter"),
            RegValue::fromText("a"));
  // Case folding covers non-ASCII letters, so Ö and Ü match ö and ü.
  EXPECT_TRUE(r.keyExists(CU, "software\\korvex\\quillbox\\recipients\\JÖRG.MÜLLER@beispiel.DE"));

  // Writing under another spelling changes the existing key and value; their names stay.
  r.setValue(CU, "software\\KORVEX\\quillbox\\recipients\\jörg.müller@beispiel.de", "ä",
             RegValue::fromText("second"));
  r.setValue(CU, "Software\\Korvex\\Quillbox\\General", "LASTPRINTER", RegValue::fromText("b"));
  // Writing under the other spelling added no second key, so Software still has the one sub-key.
  EXPECT_EQ(r.subKeys(CU, "Software"), std::vector<std::string>{"Korvex"});
  EXPECT_EQ(r.subKeys(CU, "Software\\Korvex\\Quillbox"),
            (std::vector<std::string>{"General", "Recipients"}));
  EXPECT_EQ(r.subKeys(CU, "Software\\Korvex\\Quillbox\\Recipients"),
            std::vector<std::string>{"Jörg.Müller@Beispiel.de"});
  const auto values =
      r.values(CU, "Software\\Korvex\\Quillbox\\Recipients\\Jörg.Müller@Beispiel.de");
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].first, "Ä");
  EXPECT_EQ(values[0].second, RegValue::fromText("second"));
  // The value keeps the spelling it was first created with, LastPrinter, although it was last
  // written as LASTPRINTER.
  EXPECT_EQ(r.values(CU, "Software\\Korvex\\Quillbox\\General")[0].first, "LastPrinter");

  // deleteValue returns true only when a value was found and removed.
  EXPECT_TRUE(r.deleteValue(CU, "SOFTWARE\\KORVEX\\QUILLBOX\\GENERAL", "lastPRINTER"));
  EXPECT_FALSE(r.getValue(CU, "Software\\Korvex\\Quillbox\\General", "LastPrinter"));
}

// deleteKey refuses a key that has sub-keys and returns false for a missing one, while deleteTree
// removes a key with everything below it and returns false once nothing is left.
TEST(SqliteRegistry, DeleteKeyRefusesSubKeysDeleteTreeRemovesAll) {
  TempDir dir;
  SqliteRegistry r(dir / "registry.db", noMachineReg(dir));
  const std::string entry = "Software\\Korvex\\Recipients\\All (default settings)";
  r.setValue(CU, entry, "Top", RegValue::fromText("1"));
  r.setValue(CU, entry + "\\SwapOutRules\\Default Rule", "Pattern", RegValue::fromText("*.*"));
  r.setValue(CU, entry + "\\SwapOutRules\\Second", "Pattern", RegValue::fromText("*.pdf"));
  r.setValue(CU, "Software\\Korvex\\Recipients\\@example.org", "Keep", RegValue::fromText("x"));

  // Refused because entry still has sub-keys; the value checked next shows nothing was removed.
  EXPECT_FALSE(r.deleteKey(CU, entry));
  EXPECT_FALSE(r.deleteKey(CU, entry + "\\Missing"));
  EXPECT_EQ(r.getValue(CU, entry, "Top"), RegValue::fromText("1"));

  // Second has no sub-keys, so deleteKey succeeds.
  EXPECT_TRUE(r.deleteKey(CU, entry + "\\SwapOutRules\\Second"));
  EXPECT_EQ(r.subKeys(CU, entry + "\\SwapOutRules"), std::vector<std::string>{"Default Rule"});

  EXPECT_TRUE(r.deleteTree(CU, entry));
  EXPECT_FALSE(r.deleteTree(CU, entry));
  EXPECT_FALSE(r.keyExists(CU, entry));
  EXPECT_FALSE(r.keyExists(CU, entry + "\\SwapOutRules\\Default Rule"));
  EXPECT_TRUE(r.values(CU, entry + "\\SwapOutRules\\Default Rule").empty());
  EXPECT_EQ(r.subKeys(CU, "Software\\Korvex\\Recipients"),
            std::vector<std::string>{"@example.org"});

  // Recreating a deleted key starts empty: no value of the old tree comes back.
  r.createKey(CU, entry + "\\SwapOutRules\\Default Rule");
  // Recreating the deeper key recreates entry on the way, but empty.
  EXPECT_TRUE(r.values(CU, entry).empty());
  EXPECT_TRUE(r.values(CU, entry + "\\SwapOutRules\\Default Rule").empty());

  // The root itself is never deleted.
  EXPECT_FALSE(r.deleteKey(CU, ""));
  EXPECT_FALSE(r.deleteTree(CU, ""));
  EXPECT_TRUE(r.keyExists(CU, "Software\\Korvex"));
}

// Names that are SQL wildcards, quotes or statement fragments must be stored and matched exactly
// as given.
TEST(SqliteRegistry, KeyAndValueNamesAreData) {
  TempDir dir;
  SqliteRegistry r(dir / "registry.db", noMachineReg(dir));
  // Siblings that a LIKE pattern or string-built SQL would mix up.
  const std::vector<std::string> names = {
      "a_b",
      "axb",
      "100%",
      "1000",
      "%",
      "_",
      "it's",
      "say \"hi\"",
      "x; DROP TABLE keys; --",
      "'); DELETE FROM vals; --",
      "[brackets]",
      "semi;colon",
      "tab\there",
      "Ünïcödé",
  };
  for (const auto& n : names) r.setValue(CU, "Software\\Data\\" + n, n, RegValue::fromText(n));
  // subKeys returns the names in the order they were created, which is the order of names.
  EXPECT_EQ(r.subKeys(CU, "Software\\Data"), names);

  // Each deletion must hit only its exact name: a_b but not axb, % but not 100%, the value _ but
  // nothing else.
  EXPECT_TRUE(r.deleteTree(CU, "Software\\Data\\a_b"));
  EXPECT_TRUE(r.deleteKey(CU, "Software\\Data\\%"));
  EXPECT_TRUE(r.deleteValue(CU, "Software\\Data\\_", "_"));
  EXPECT_FALSE(r.keyExists(CU, "Software\\Data\\a_b"));
  EXPECT_TRUE(r.keyExists(CU, "Software\\Data\\axb"));
  EXPECT_TRUE(r.keyExists(CU, "Software\\Data\\100%"));
  EXPECT_TRUE(r.values(CU, "Software\\Data\\_").empty());
  for (const auto& n : names) {
    if (n == "a_b" || n == "%" || n == "_") continue;
    SCOPED_TRACE(n);
    EXPECT_EQ(r.getValue(CU, "Software\\Data\\" + n, n), RegValue::fromText(n));
  }
  // The file must stay a sound database after all these names.
  EXPECT_EQ(test::integrityCheck(dir / "registry.db"), "ok");
}

// Leading and trailing backslashes are dropped, while an empty level inside a path makes writes
// throw and reads report nothing.
TEST(SqliteRegistry, PathsIgnoreOuterBackslashesAndRefuseEmptyLevels) {
  TempDir dir;
  SqliteRegistry r(dir / "registry.db", noMachineReg(dir));
  r.setValue(CU, "\\Software\\Korvex\\", "v", RegValue::fromNumber(1));
  EXPECT_EQ(r.getValue(CU, "Software\\Korvex", "v"), RegValue::fromNumber(1));
  EXPECT_THROW(r.createKey(CU, "Software\\\\Korvex"), PlatformError);
  EXPECT_THROW(r.setValue(CU, "Software\\\\Korvex", "v", RegValue::fromNumber(2)), PlatformError);
  EXPECT_FALSE(r.keyExists(CU, "Software\\\\Korvex"));
  EXPECT_FALSE(r.getValue(CU, "Software\\\\Korvex", "v"));
  // Values of the root key itself.
  r.setValue(CU, "", "", RegValue::fromText("default"));
  EXPECT_EQ(r.getValue(CU, "", ""), RegValue::fromText("default"));
}

// An exception thrown inside transaction undoes every write made in it and is passed on to the
// caller.
TEST(SqliteRegistry, TransactionCommitsAllOrNothing) {
  TempDir dir;
  SqliteRegistry r(dir / "registry.db", noMachineReg(dir));
  r.setValue(CU, "Software\\T", "kept", RegValue::fromNumber(1));
  EXPECT_THROW(r.transaction([&] {
    r.setValue(CU, "Software\\T", "kept", RegValue::fromNumber(2));
    r.setValue(CU, "Software\\T\\New", "x", RegValue::fromNumber(3));
    r.deleteValue(CU, "Software\\T", "kept");
    throw PlatformError(ErrDiskFull, "Disk full");
  }),
               PlatformError);
  EXPECT_EQ(r.getValue(CU, "Software\\T", "kept"), RegValue::fromNumber(1));
  EXPECT_FALSE(r.keyExists(CU, "Software\\T\\New"));

  // A transaction that returns normally commits, and a separate connection sees both of its
  // changes.
  r.transaction([&] {
    r.setValue(CU, "Software\\T", "kept", RegValue::fromNumber(2));
    r.createKey(CU, "Software\\T\\New");
  });
  SqliteRegistry other(dir / "registry.db", noMachineReg(dir));
  EXPECT_EQ(other.getValue(CU, "Software\\T", "kept"), RegValue::fromNumber(2));
  EXPECT_TRUE(other.keyExists(CU, "Software\\T\\New"));
}

// Reads are remembered between changes; every change, ours or another connection's, must show.
TEST(SqliteRegistry, RepeatedReadsSeeEveryLaterChange) {
  TempDir dir;
  SqliteRegistry reader(dir / "registry.db", noMachineReg(dir));
  SqliteRegistry writer(dir / "registry.db", noMachineReg(dir));
  writer.setValue(CU, "Software\\T", "v", RegValue::fromText("one"));
  EXPECT_EQ(reader.getValue(CU, "Software\\T", "v"), RegValue::fromText("one"));
  // A cached read must match a differently cased spelling as well.
  EXPECT_EQ(reader.getValue(CU, "software\\t", "V"), RegValue::fromText("one"));
  EXPECT_EQ(reader.getValue(CU, "Software\\T", "missing"), std::nullopt);

  writer.setValue(CU, "Software\\T", "v", RegValue::fromText("two"));
  writer.setValue(CU, "Software\\T", "missing", RegValue::fromNumber(7));
  // Both the changed value and the one reported absent before must show the writer's new state.
  EXPECT_EQ(reader.getValue(CU, "Software\\T", "v"), RegValue::fromText("two"));
  EXPECT_EQ(reader.getValue(CU, "Software\\T", "missing"), RegValue::fromNumber(7));

  writer.deleteTree(CU, "Software\\T");
  // Deleting the tree from the other connection must also reach the reader's cache.
  EXPECT_EQ(reader.getValue(CU, "Software\\T", "v"), std::nullopt);

  reader.setValue(CU, "Software\\T", "v", RegValue::fromText("own"));
  EXPECT_EQ(reader.getValue(CU, "Software\\T", "v"), RegValue::fromText("own"));
  EXPECT_THROW(reader.transaction([&] {
    reader.setValue(CU, "Software\\T", "v", RegValue::fromText("undone"));
    // Inside the transaction the reader sees its own uncommitted write.
    EXPECT_EQ(reader.getValue(CU, "Software\\T", "v"), RegValue::fromText("undone"));
    throw PlatformError(ErrDiskFull, "Disk full");
  }),
               PlatformError);
  // After the rollback the cached undone value must not linger, for the reader or the writer.
  EXPECT_EQ(reader.getValue(CU, "Software\\T", "v"), RegValue::fromText("own"));
  EXPECT_EQ(writer.getValue(CU, "Software\\T", "v"), RegValue::fromText("own"));
}

// A file that is not a database must raise a PlatformError naming the file, and keep its 4096
// bytes unchanged.
TEST(SqliteRegistry, ForeignFileIsReportedAndLeftAlone) {
  TempDir dir;
  const std::string garbage(4096, 'G');
  test::writeFile(dir / "registry.db", garbage);
  try {
    SqliteRegistry r(dir / "registry.db", noMachineReg(dir));
    ADD_FAILURE() << "opened a file that is no database";
  } catch (const PlatformError& e) {
    EXPECT_NE(e.description().find("registry.db"), std::string::npos) << e.description();
  }
  EXPECT_EQ(test::readFile(dir / "registry.db"), garbage);
}

// LocalMachine reads come from machine.reg, names again compare without case, and every write to
// it is refused with ErrPermissionDenied.
TEST(SqliteRegistry, LocalMachineComesReadOnlyFromMachineReg) {
  TempDir dir;
  SqliteRegistry r(dir / "registry.db", test::testData("registry/machine.reg"));
  const std::string settings = "SOFTWARE\\Korvex\\Quillbox\\Settings";
  // An empty string means the machine file loaded without any problem.
  EXPECT_EQ(r.machineRegProblem(), "");
  EXPECT_EQ(r.getValue(LM, settings, "InstallPath"),
            RegValue::fromText("/opt/quillbox/share/quillbox/"));
  EXPECT_EQ(r.getValue(LM, "software\\korvex\\quillbox\\settings", "language"),
            RegValue::fromText("German"));
  EXPECT_EQ(r.getValue(LM, "SOFTWARE\\Korvex\\Shared", "Version"), RegValue::fromNumber(3));
  EXPECT_EQ(r.subKeys(LM, "SOFTWARE\\Korvex"), (std::vector<std::string>{"Quillbox", "Shared"}));
  EXPECT_EQ(r.values(LM, settings).size(), 5u);
  // The LocalMachine root exists once the machine file has loaded.
  EXPECT_TRUE(r.keyExists(LM, ""));
  // machine.reg gives HKEY_LOCAL_MACHINE only; the two roots stay apart.
  EXPECT_FALSE(r.keyExists(CU, "Software\\Ignored"));
  EXPECT_FALSE(r.keyExists(LM, "Software\\Ignored"));
  EXPECT_FALSE(r.keyExists(CU, settings));

  // Returns true only when the call throws a PlatformError numbered ErrPermissionDenied, and false
  // when it does not throw.
  const auto denied = [](auto&& write) {
    try {
      write();
    } catch (const PlatformError& e) {
      return e.number() == ErrPermissionDenied;
    }
    return false;
  };
  EXPECT_TRUE(denied([&] { r.setValue(LM, settings, "Language", RegValue::fromText("x")); }));
  EXPECT_TRUE(denied([&] { r.createKey(LM, "SOFTWARE\\New"); }));
  EXPECT_TRUE(denied([&] { r.deleteKey(LM, "SOFTWARE\\Korvex\\Shared"); }));
  EXPECT_TRUE(denied([&] { r.deleteTree(LM, "SOFTWARE\\Korvex"); }));
  EXPECT_TRUE(denied([&] { r.deleteValue(LM, settings, "Language"); }));
  // The refused writes left the machine value as it was.
  EXPECT_EQ(r.getValue(LM, settings, "Language"), RegValue::fromText("German"));
  // Loading the machine file wrote nothing under CurrentUser.
  EXPECT_TRUE(r.subKeys(CU, "").empty());
}

// A missing machine file leaves LocalMachine empty without throwing; a malformed one does the same
// and records the failing line in machineRegProblem.
TEST(SqliteRegistry, MissingOrBrokenMachineRegLeavesLocalMachineEmpty) {
  TempDir dir;
  {
    SqliteRegistry r(dir / "a.db", dir / "missing.reg");
    EXPECT_FALSE(r.getValue(LM, "SOFTWARE\\Korvex\\Quillbox\\Settings", "Language"));
    EXPECT_TRUE(r.subKeys(LM, "").empty());
  }
  SqliteRegistry r(dir / "b.db", test::testData("registry/malformed.reg"));
  EXPECT_NE(r.machineRegProblem().find("Line 8"), std::string::npos) << r.machineRegProblem();
  EXPECT_TRUE(r.subKeys(LM, "").empty());
  // A broken machine file does not stop CurrentUser from working.
  r.setValue(CU, "Software\\StillWorks", "v", RegValue::fromNumber(1));
  EXPECT_TRUE(r.keyExists(CU, "Software\\StillWorks"));
}

TEST(SqliteRegistry, ShippedMachineRegHoldsTheInstallerValues) {
  TempDir dir;
  // The machine.reg placed in the build tree is tested, not a copy from test data.
  const std::filesystem::path shipped =
      std::filesystem::path(QUILLBOX_BINARY_DIR) / "src/linux/registry/machine.reg";
  SqliteRegistry r(dir / "registry.db", shipped);
  EXPECT_EQ(r.machineRegProblem(), "");
  const std::string settings = "SOFTWARE\\Korvex\\Quillbox\\Settings";
  const auto install = r.getValue(LM, settings, "InstallPath");
  ASSERT_TRUE(install);
  EXPECT_TRUE(install->text.ends_with("/share/quillbox/")) << install->text;
  EXPECT_EQ(r.getValue(LM, settings, "Language"), RegValue::fromText(""));
  EXPECT_EQ(r.getValue(LM, settings, "AutoUpdate"), RegValue::fromText("On"));
  EXPECT_TRUE(r.getValue(LM, settings, "UpdateVersion"));
  EXPECT_TRUE(r.getValue(LM, settings, "MenuBar"));
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  // Keeps any previous value so the destructor can restore it; the third argument 1 makes setenv
  // overwrite.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  // Restores the old value, or removes the variable if it was not set before.
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object, as the string literals used
  // here do.
  const char* name_;
  // Empty when the variable was not set before.
  std::optional<std::string> old_;
};

// Without arguments, the database is placed under XDG_CONFIG_HOME in quillbox/registry.db and the
// machine file is taken from QUILLBOX_MACHINE_REG, as the LocalMachine read shows.
TEST(SqliteRegistry, DefaultLocationIsPrivateToTheUser) {
  TempDir dir;
  ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
  ScopedEnv machine("QUILLBOX_MACHINE_REG", test::testData("registry/machine.reg"));
  {
    SqliteRegistry r;
    r.setValue(CU, "Software\\Korvex", "v", RegValue::fromText("secret-ish"));
    EXPECT_EQ(r.getValue(LM, "SOFTWARE\\Korvex\\Quillbox\\Settings", "Language"),
              RegValue::fromText("German"));
  }
  const auto db = dir / "config" / "quillbox" / "registry.db";
  struct stat st {};
  ASSERT_EQ(::stat(db.c_str(), &st), 0);
  // The database file must be readable and writable by its owner only, and the directory below
  // must be open to its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(db.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(SqliteRegistry::defaultDatabasePath(), db);
}

// Two processes open the same fresh file at once and write many times each: values of their
// own, sub-keys of a shared parent, the same value, and a counter that each increments inside a
// transaction (read, add one, write). Nothing may be lost and the file must stay sound.
TEST(SqliteRegistry, TwoProcessesWritingAtOnceLoseNothing) {
  TempDir dir;
  const auto db = dir / "registry.db";
  constexpr int kRounds = 150;
  constexpr int kProcesses = 2;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // Child process: it opens its own connection to the shared file, and any exception turns into
    // exit status 1.
    if (pid == 0) {
      int status = 0;
      try {
        SqliteRegistry r(db, noMachineReg(dir));
        const std::string me = "P" + std::to_string(p);
        for (int i = 0; i < kRounds; ++i) {
          r.setValue(CU, "Software\\Shared", me + "-" + std::to_string(i), RegValue::fromNumber(i));
          r.setValue(CU, "Software\\Own\\" + me + "\\" + std::to_string(i), "v",
                     RegValue::fromNumber(i));
          r.createKey(CU, "Software\\Common\\Sub" + std::to_string(i));
          r.setValue(CU, "Software\\Shared", "Last", RegValue::fromText(me));
          // Read, add one and write inside one transaction, so the two processes cannot both read
          // the same count.
          r.transaction([&] {
            const auto n = r.getValue(CU, "Software\\Shared", "Counter");
            r.setValue(CU, "Software\\Shared", "Counter",
                       RegValue::fromNumber(n ? n->number + 1 : 1));
          });
        }
      } catch (const std::exception& e) {
        fprintf(stderr, "child %d: %s\n", p, e.what());
        status = 1;
      }
      // _exit leaves without running the test framework's exit handlers and static destructors,
      // which belong to the parent.
      _exit(status);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    // Each child must have exited normally with status 0.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }

  SqliteRegistry r(db, noMachineReg(dir));
  // 150 rounds times 2 processes gives 300; any lost increment would leave less.
  EXPECT_EQ(r.getValue(CU, "Software\\Shared", "Counter"),
            RegValue::fromNumber(kRounds * kProcesses));
  // 300 values named per process and round, plus Last and Counter, gives 302.
  EXPECT_EQ(r.values(CU, "Software\\Shared").size(), std::size_t(kRounds * kProcesses + 2));
  for (int p = 0; p < kProcesses; ++p) {
    const std::string me = "P" + std::to_string(p);
    EXPECT_EQ(r.subKeys(CU, "Software\\Own\\" + me).size(), std::size_t(kRounds));
    for (int i = 0; i < kRounds; ++i) {
      ASSERT_EQ(r.getValue(CU, "Software\\Shared", me + "-" + std::to_string(i)),
                RegValue::fromNumber(i));
      ASSERT_EQ(r.getValue(CU, "Software\\Own\\" + me + "\\" + std::to_string(i), "v"),
                RegValue::fromNumber(i));
    }
  }
  const auto common = r.subKeys(CU, "Software\\Common");
  // Both processes create the same Sub0 to Sub149 names, so exactly 150 distinct keys must result,
  // with none duplicated.
  EXPECT_EQ(common.size(), std::size_t(kRounds));
  EXPECT_EQ(std::set<std::string>(common.begin(), common.end()).size(), std::size_t(kRounds));
  const auto last = r.getValue(CU, "Software\\Shared", "Last");
  ASSERT_TRUE(last);
  // Last was written by both processes, so either one may have written it last.
  EXPECT_TRUE(last->text == "P0" || last->text == "P1");
  EXPECT_EQ(test::integrityCheck(db), "ok");
}

}  // namespace
}  // namespace qb::registry
