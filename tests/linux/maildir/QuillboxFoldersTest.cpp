/*
 * Runs the built quillbox program as a child process whose config, data and home folders all lie
 * in a temporary folder, then checks its exit status, standard output and standard error. The
 * first test lets it make its default store on first start. The second points --store at a
 * delivered test store and checks the folder listing with mails and attachment names. The third
 * checks that bad arguments give status 2 with the usage line, and that a store that is no
 * Maildir++ folder gives status 1.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "MaildirTestStore.h"

// Read only to pass sanitizer settings on to the child.
extern char** environ;

namespace qb::maildir::test {
namespace {

namespace fs = std::filesystem;

// status is the exit code, or -1 when the child did not exit normally or could not be spawned.
struct ProgramRun {
  int status;
  std::string out;
  std::string err;
};

// Runs the built quillbox with its own config and data folders under `home`.
ProgramRun quillbox(const TempDir& home, std::vector<std::string> args) {
  std::string binary = std::string(QUILLBOX_BINARY_DIR) + "/apps/quillbox/quillbox";
  // The child sees only these variables plus any ASAN_OPTIONS or UBSAN_ ones, so the caller's
  // locale and folders cannot change its output.
  std::vector<std::string> env = {"XDG_CONFIG_HOME=" + (home / "config").string(),
                                  "XDG_DATA_HOME=" + (home / "data").string(), "LANG=C",
                                  "HOME=" + home.path().string()};
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("ASAN_OPTIONS=", 0) == 0 || std::string(*e).rfind("UBSAN_", 0) == 0)
      env.push_back(*e);
  // argv[0] is the binary path; both arrays end in nullptr as posix_spawn needs, and args and env
  // outlive the spawn, so the pointers stay valid.
  args.insert(args.begin(), binary);
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  for (auto& e : env) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  // Output goes to files under home, truncated on each run and read back once waitpid returns.
  std::string out = (home / "stdout").string(), err = (home / "stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return {-1, "", "spawn failed"};
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(out), readFile(err)};
}

TEST(QuillboxFolders, FirstStartCreatesTheDefaultStoreAndListsIt) {
  TempDir home;
  ProgramRun run = quillbox(home, {"folders"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "\\\\Personal Folders\\Inbox\t0 mails\t0 with attachments\n");
  EXPECT_TRUE(fs::exists(home / "config/quillbox/host.ini"));
  EXPECT_TRUE(fs::is_directory(home / "data/quillbox/Mail/cur"));
}

TEST(QuillboxFolders, ListsAStoreWithMailsAndAttachmentNames) {
  TestStore store;
  store.deliver(mimeFixture("alternative-two-attachments.eml"), "2.M2.host:2,S", 1700000200);
  store.deliver(mimeFixture("plain.eml"), "1.M1.host:2,S", 1700000100);
  store.deliver(mimeFixture("attached-message.eml"), "3.M3.host:2,S", 1700000300, ".Archiv");
  TempDir home;
  ProgramRun run = quillbox(home, {"--store", store.root().string(), "folders", "--mails"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "\\\\Mail\\Inbox\t2 mails\t1 with attachments\n"
            "  Plain text only\n"
            "  Report and data\n"
            "    report.pdf\n"
            "    data.csv\n"
            "\\\\Mail\\Archiv\t1 mails\t1 with attachments\n"
            "  Fwd: Meeting notes\n"
            "    Meeting notes.eml\n");
}

TEST(QuillboxFolders, UsageAndStoreErrors) {
  TempDir home;
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"frobnicate"}, {"folders", "--what"}, {"--store"}}) {
    ProgramRun run = quillbox(home, args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "usage: quillbox [--store DIR] folders [--mails]\n");
  }
  ProgramRun run = quillbox(home, {"--store", (home / "nothing").string(), "folders"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("not a Maildir++ folder"), std::string::npos) << run.err;
  // A missing store folder is reported, not created.
  EXPECT_FALSE(fs::exists(home / "nothing"));
}

}  // namespace
}  // namespace qb::maildir::test
