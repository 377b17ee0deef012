/*
 * Runs the quillbox program as child processes in temporary home folders and checks how it behaves
 * alongside other processes. The cases are several commands released at once on a fresh profile,
 * two runs processing one mail store, a run blocked by a held store lock, and a run whose filing
 * folder is a full tmpfs. Commands shares one StartGate among all the processes it starts, so each
 * child sits blocked after fork until go() closes the gate, and outputs are read back from
 * per-command files. The helpers build maildir stores from a fixture, find filed attachments under
 * the default documents folder, and join mail texts for substring counts.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "QuillboxProcess.h"
#include "support/TempDir.h"

// quillbox in its surroundings: processes started together on a fresh profile and on one
// store, and a full disk.
namespace qb {
namespace {

namespace fs = std::filesystem;

// Result of one command: the exit status (-1 when it was killed by a signal, as
// QuillboxProcess::wait reports) and its complete stdout and stderr.
struct Finished {
  int status = -1;
  std::string out;
  std::string err;
};

// quillbox commands in the environment of `home`, held at a gate until go(), so that they
// really start together.
class Commands {
 public:
  explicit Commands(const test::TempDir& home) : home_(home) {}
  // Opens the gate before runs_ is destroyed, so that children still held at it are released; each
  // QuillboxProcess destructor then kills one that is still running and reaps it.
  ~Commands() { go(); }

  // Starts one command held at the gate; its number names its outputs.
  int start(const std::vector<std::string>& args) {
    // The index doubles as the output tag, so command 0 writes ".out0" and ".err0" in the home
    // folder, and callers pass it to wait() and errSoFar().
    const int n = static_cast<int>(runs_.size());
    runs_.push_back(
        std::make_unique<test::QuillboxProcess>(home_, args, std::to_string(n), &gate_));
    return n;
  }
  // Every child closed its own copy of the pipe's write end before reading, so closing the
  // parent's copy gives all of them end-of-file at once.
  void go() { gate_.open(); }
  // Reads the error file as written so far; the command may still be running.
  std::string errSoFar(int n) const { return runs_.at(n)->err(); }
  // Blocks until command n ends, after which its output files are complete.
  Finished wait(int n) {
    test::QuillboxProcess& run = *runs_.at(n);
    const int status = run.wait();
    return {status, run.out(), run.err()};
  }

 private:
  const test::TempDir& home_;
  test::StartGate gate_;
  std::vector<std::unique_ptr<test::QuillboxProcess>> runs_;
};

// The gate opens right after the start, so a single command gets only the shared environment and
// output files from Commands.
Finished runOne(const test::TempDir& home, const std::vector<std::string>& args) {
  Commands one(home);
  one.start(args);
  one.go();
  return one.wait(0);
}

// Creates the maildir subfolders and copies the fixture into cur under name; copy_file throws if
// that name already exists there.
void deliver(const fs::path& folder, const std::string& fixture, const std::string& name) {
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(folder / sub);
  fs::copy_file(test::testData("mime/" + fixture), folder / "cur" / name);
}

// A store of `count` mails, each with report.pdf and data.csv attached.
fs::path storeWithMails(const test::TempDir& home, int count) {
  const fs::path root = home / "Mail";
  for (int i = 0; i < count; ++i) {
    // Each name differs by i, and the ":2,S" suffix marks the mail as seen in maildir naming,
    // which is why it goes into cur.
    const std::string base = std::to_string(1700000000 + i) + ".M" + std::to_string(i) + ".host";
    deliver(root, "alternative-two-attachments.eml", base + ":2,S");
  }
  return root;
}

std::vector<fs::path> filedFiles(const test::TempDir& home) {
  std::vector<fs::path> files;
  // Default filing folder below the documents folder that QuillboxProcess sets through
  // XDG_DOCUMENTS_DIR.
  const fs::path filed = home / "Documents" / "Korvex" / "Quillbox";
  if (!fs::exists(filed)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(filed)) {
    const std::string name = entry.path().filename().string();
    // Only regular files count, and log files and names starting with '~' are not taken as filed
    // attachments.
    if (entry.is_regular_file() && entry.path().extension() != ".log" && name[0] != '~')
      files.push_back(entry.path());
  }
  return files;
}

std::string mails(const fs::path& root) {
  std::string text;
  // Joins every mail in cur; directory order is unspecified, which does not matter because callers
  // only search or count substrings.
  for (const auto& entry : fs::directory_iterator(root / "cur")) text += test::readFile(entry);
  return text;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // Each search restarts one character after the last hit, so overlapping hits count too: "aa" in
  // "aaa" gives 2.
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Prefix of the message that a waiting run prints; the store's path and ")…" follow it.
const std::string kWaiting = "quillbox: waiting for another Quillbox run on this store (";

// Holds the store's run lock as another process's run would.
class OtherRun {
 public:
  explicit OtherRun(const fs::path& root)
      : fd_(::open((root / "quillbox-run-lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644)) {
    // LOCK_NB makes construction fail at once, rather than block, when the lock is already held.
    if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) throw std::runtime_error("lock");
  }
  ~OtherRun() { end(); }
  // fd_ is reset to -1, so the destructor's second call after an explicit end() closes nothing.
  void end() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

TEST(QuillboxEnvironment, CommandsStartedTogetherOnAFreshProfileAllSucceed) {
  // Three rounds, each on a new home, give startup races more chances to show.
  for (int round = 0; round < 3; ++round) {
    test::TempDir home;
    Commands commands(home);
    // start() numbers commands in order, so even indices are "folders" and odd ones are "settings
    // get".
    for (int i = 0; i < 3; ++i) {
      commands.start({"folders"});
      commands.start({"settings", "get", "General", "Mode"});
    }
    commands.go();
    std::set<std::string> listings;
    for (int i = 0; i < 6; ++i) {
      Finished done = commands.wait(i);
      EXPECT_EQ(done.status, 0) << "round " << round << ": " << done.err;
      EXPECT_EQ(done.err, "") << "round " << round;
      // Only the folder listings are compared, and all three must be byte-identical.
      if (i % 2 == 0) listings.insert(done.out);
    }
    EXPECT_EQ(listings.size(), 1u) << "every command sees the same profile";
    for (const auto& entry : fs::directory_iterator(home / ".config/quillbox"))
      EXPECT_EQ(entry.path().filename().string().find(".new"), std::string::npos) << entry.path();
    // A command started after all others ended must print the same listing, so the profile they
    // left behind is complete.
    Finished later = runOne(home, {"folders"});
    EXPECT_EQ(later.status, 0) << later.err;
    EXPECT_EQ(later.out, *listings.begin());
  }
}

// Two runs started together on one store: one works, the other waits for it and then finds
// the attachments filed. Each attachment is filed once and linked from its mail.
TEST(QuillboxEnvironment, TwoProcessRunsOnOneStoreFileEachAttachmentOnce) {
  test::TempDir home;
  // Twelve mails with two attachments each give the 24 filed files checked below.
  const fs::path root = storeWithMails(home, 12);
  Commands commands(home);
  const int first = commands.start({"--store", root.string(), "process"});
  const int second = commands.start({"--store", root.string(), "process"});
  commands.go();
  Finished a = commands.wait(first), b = commands.wait(second);
  EXPECT_EQ(a.status, 0) << a.err << a.out;
  EXPECT_EQ(b.status, 0) << b.err << b.out;
  EXPECT_EQ(a.err.find("error"), std::string::npos) << a.err << a.out;
  EXPECT_EQ(b.err.find("error"), std::string::npos) << b.err << b.out;
  // At most one run may report waiting; zero is allowed when one run finished before the other
  // tried the lock.
  EXPECT_LE(count(a.err + b.err, kWaiting), 1u);

  EXPECT_EQ(filedFiles(home).size(), 24u);
  const std::string text = mails(root);
  EXPECT_EQ(count(text, "filename=\"report.pdf\""), 0u) << "no attachment left in a mail";
  EXPECT_EQ(count(text, "filename=Quillbox.txt"), 12u) << "one info file per mail";
}

TEST(QuillboxEnvironment, ARunWaitsForTheStoreWithAMessageAndGoesOnWhenItIsFree) {
  test::TempDir home;
  const fs::path root = storeWithMails(home, 2);
  // The lock is held before the run starts, so the run must wait for it.
  OtherRun other(root);
  Commands commands(home);
  const int waiting = commands.start({"--store", root.string(), "process"});
  commands.go();
  // It says that it waits, and it waits.
  for (int i = 0; i < 100 && commands.errSoFar(waiting).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The loop above polls up to 100 × 100 ms = 10 s for the first output, which must then be the
  // whole of stderr, with the store's path in canonical form.
  EXPECT_EQ(commands.errSoFar(waiting), kWaiting + fs::weakly_canonical(root).string() + ")…\n");
  // Half a second later the store must be untouched, with report.pdf still inside a mail.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_NE(mails(root).find("filename=\"report.pdf\""), std::string::npos) << "not yet";
  // Releasing the lock lets the waiting run go on.
  other.end();
  Finished done = commands.wait(waiting);
  EXPECT_EQ(done.status, 0) << done.err << done.out;
  // Two mails × two attachments.
  EXPECT_EQ(filedFiles(home).size(), 4u);
}

TEST(QuillboxEnvironment, ARunThatCannotGetTheStoreInTimeExitsTwoAndChangesNothing) {
  test::TempDir home;
  const fs::path root = storeWithMails(home, 1);
  const std::string before = mails(root);
  OtherRun other(root);
  const std::string busy = "quillbox: the store " + fs::weakly_canonical(root).string() +
                           " is busy: another Quillbox run is working on it\n";

  // Timing starts before both refused runs, so the check below covers the one-second wait.
  const auto start = std::chrono::steady_clock::now();
  // "--wait 0" fails at once with only the busy message.
  Finished refused = runOne(home, {"--store", root.string(), "process", "--wait", "0"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, busy);

  // "--wait 1" prints the waiting message first, then gives up with the busy message.
  Finished gaveUp = runOne(home, {"--store", root.string(), "process", "--wait", "1"});
  EXPECT_EQ(gaveUp.status, 2);
  EXPECT_EQ(gaveUp.err, kWaiting + fs::weakly_canonical(root).string() + ")…\n" + busy);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  // Neither refused run changed the mails or filed anything.
  EXPECT_EQ(mails(root), before);
  EXPECT_TRUE(filedFiles(home).empty());

  // Listing only reads the store: it never waits for a run.
  Finished listed = runOne(home, {"--store", root.string(), "folders"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  // A wait value that is not a number also ends with status 2.
  EXPECT_EQ(runOne(home, {"--store", root.string(), "process", "--wait", "soon"}).status, 2);
}

// A small tmpfs mounted over a folder for the test's time, filled to the last byte.
class FullDisk {
 public:
  explicit FullDisk(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder);
    // The 256 KiB tmpfs needs mount privileges; on failure mounted_ stays false and the test
    // skips.
    mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") == 0;
    if (!mounted_) return;
    const std::string filler = (folder / "filler").string();
    int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string block(4096, 'x');
    // Writes 4096-byte blocks until a write fails, and the loop below then adds single bytes until
    // not even one fits.
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
  }
  ~FullDisk() {
    // MNT_DETACH unmounts even if files below the folder are still open.
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  fs::path folder_;
  bool mounted_ = false;
};

// The attachments are filed elsewhere, but the folder where the info file is written is full:
// the message says that the disk is full, not that a temporary folder wants emptying.
TEST(QuillboxEnvironment, AFullDiskIsReportedAsAFullDisk) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  // The run is repeated for each language, because the expected message is localized.
  for (const std::string lang : {"en", "de"}) {
    test::TempDir home;
    const fs::path root = storeWithMails(home, 1);
    // The default entry and rule carry the names of the language they were made in.
    const std::string rule =
        lang == "en" ? "Recipients\\All (default settings)\\SwapOutRules\\Default Rule"
                     : "Recipients\\Alle (Grundeinstellungen)\\SwapOutRules\\Standardregel";
    // Sets the rule's setting to home/filed/, outside the folder made full below; this must
    // succeed before the disk is filled.
    ASSERT_EQ(runOne(home, {"settings", "set", rule, "ReceiveSwapOutTextBoxSaveFolder",
                            (home / "filed").string() + "/"})
                  .status,
              0);
    // Mounted after the settings are written, and removed when full goes out of scope at the end
    // of each round.
    FullDisk full(home / "Documents" / "Korvex" / "Quillbox");
    if (!full.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    Finished run = runOne(home, {"--store", root.string(), "--lang", lang, "process"});
    const std::string said = run.out + run.err;
    // Neither language's temporary-folder wording may appear in the output, whichever language was
    // chosen.
    EXPECT_EQ(said.find("temporary attachments folder"), std::string::npos) << said;
    EXPECT_EQ(said.find("temporäre Anlagen"), std::string::npos) << said;
    const std::string expected =
        lang == "en" ? "The info file \"Quillbox.txt\" could not be created!\n\n  Disk full\n"
                     : "Die Infodatei \"Quillbox.txt\" konnte nicht erstellt werden!\n\n"
                       "  Datenträger voll\n";
    // The expected text may appear anywhere in stdout followed by stderr.
    EXPECT_NE(said.find(expected), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace qb
