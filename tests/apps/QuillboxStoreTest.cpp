// The quillbox program over Maildirs that other programs share: a sync program renaming mails
// while a run goes on, folder names written by other programs, the folders servers use.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "QuillboxProcess.h"
#include "support/TempDir.h"
#include "support/TestMail.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using test::QuillboxProcess;
using test::readFile;
using test::TempDir;
using test::TestMail;
using test::writeFile;

// Each n yields different bytes, so a filed copy can be matched to its own mail and a swapped or
// doubled copy shows up.
std::string documentOf(int n) {
  return "%PDF-1.4\n% document number " + std::to_string(n) + " of the test\n";
}

// Without the angle brackets.
std::string messageIdOf(int n) {
  return "mail-" + std::to_string(n) + "@example.org";
}

// A mail with a body and one PDF attachment "doc<n>.pdf" whose bytes are documentOf(n).
TestMail mailWithDocument(int n) {
  const std::string name = "doc" + std::to_string(n) + ".pdf";
  return {.from = "Anna Berger <anna@example.org>",
          .to = "Erika <erika@example.com>",
          .subject = "Document " + std::to_string(n),
          .date = "Mon, 09 Mar 2009 12:00:00 +0000",
          .messageId = messageIdOf(n),
          .text = "Hello,\r\nthe file.",
          .attachments = {{.name = name, .bytes = documentOf(n), .type = "application/pdf"}}};
}

// Delivers the mail into folder's cur/ (with flags) or new/ (without), as a delivery agent does.
void deliver(const fs::path& folder, const std::string& bytes, const std::string& base,
             bool intoNew) {
  // The folder is created with all three subfolders before the file lands in new/ under its bare
  // base name, or in cur/ with ":2,S" appended.
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(folder / sub);
  writeFile(intoNew ? folder / "new" / base : folder / "cur" / (base + ":2,S"), bytes);
}

// Unlike filesIn in the reply tests, this takes no error code and throws if cur/ or new/ is
// missing.
std::vector<fs::path> mailFiles(const fs::path& folder) {
  std::vector<fs::path> out;
  for (const char* sub : {"cur", "new"})
    for (const auto& entry : fs::directory_iterator(folder / sub)) out.push_back(entry.path());
  return out;
}

// All copies are returned rather than the first, so a document filed twice fails the size check. A
// missing documents folder gives an empty list.
std::vector<fs::path> filed(const fs::path& documents, const std::string& name) {
  std::vector<fs::path> found;
  if (!fs::exists(documents)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(documents))
    if (entry.is_regular_file() && entry.path().filename() == name) found.push_back(entry.path());
  return found;
}

// What a sync program does to a Maildir it shares: it moves new mails to cur/ and changes
// flags by renaming (":2,S" <-> ":2,RS"), over and over until it is stopped.
class SyncRenamer {
 public:
  // The thread starts in the initializer list, and thread_ is declared last so that folder_, stop_
  // and renames_ already exist when run() reads them.
  explicit SyncRenamer(fs::path folder) : folder_(std::move(folder)), thread_([this] { run(); }) {}
  // Calling stop() twice is harmless, because after the first join the thread is no longer
  // joinable.
  ~SyncRenamer() { stop(); }
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  long renames() const { return renames_; }

 private:
  // Each pass copies a folder's listing before renaming, so the renames do not disturb the
  // iteration. It repeats over new/ and cur/ until stop_ is set.
  void run() {
    while (!stop_) {
      for (const char* sub : {"new", "cur"}) {
        std::vector<fs::path> files;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder_ / sub, ec))
          files.push_back(entry.path());
        for (const fs::path& file : files) {
          if (stop_) return;
          std::string name = file.filename().string();
          std::size_t info = name.find(":2,");
          std::string target;
          // A name without an info part gets ":2,S" and moves to cur/, as "170001002.M2P1.host"
          // becomes "170001002.M2P1.host:2,S".
          if (info == std::string::npos) {
            target = name + ":2,S";
          } else {
            std::string flags = name.substr(info + 3);
            // Toggles R while keeping the flags sorted: lower_bound puts R before S, so "S"
            // becomes "RS", and "RS" goes back to "S".
            std::size_t r = flags.find('R');
            if (r == std::string::npos)
              flags.insert(std::lower_bound(flags.begin(), flags.end(), 'R'), 'R');
            else
              flags.erase(r, 1);
            target = name.substr(0, info + 3) + flags;
          }
          // This skip keeps the rename from replacing another file that already has the target
          // name.
          if (fs::exists(folder_ / "cur" / target)) continue;
          // Only successful renames are counted. The rename fails when the file has already been
          // moved or replaced, for example by the quillbox run itself.
          if (::rename(file.c_str(), (folder_ / "cur" / target).c_str()) == 0) ++renames_;
          std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
      }
    }
  }

  fs::path folder_;
  std::atomic<bool> stop_{false};
  std::atomic<long> renames_{0};
  std::thread thread_;
};

// 150 mails are processed while the renamer keeps moving and re-flagging them, and each mail must
// come out processed exactly once, with its document filed once or still inside it.
TEST(QuillboxBesideASyncProgram, EveryMailIsProcessedOnceWhileAnotherProgramRenamesThem) {
  constexpr int kMails = 150;
  TempDir home;
  const fs::path root = home / "Mail";
  // Even n go into new/ and odd n into cur/. For n = 1 the base is "17000" + "1001" +
  // ".M1P1.host", which is "170001001.M1P1.host".
  for (int n = 1; n <= kMails; ++n)
    deliver(root, mailWithDocument(n),
            "17000" + std::to_string(1000 + n) + ".M" + std::to_string(n) + "P1.host", n % 2 == 0);

  long renames = 0;
  int status = -1;
  std::string out, err;
  {
    SyncRenamer renamer(root);
    QuillboxProcess run(home, {"--store", root.string(), "process"});
    // Polls every 20 ms for up to three minutes, so a run that hangs fails the assertion instead
    // of blocking the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (run.running() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The renamer is stopped before the status is read, so no rename overlaps the checks that
    // follow.
    renamer.stop();
    renames = renamer.renames();
    ASSERT_FALSE(run.running()) << "the run did not end in time";
    status = run.wait();
    out = run.out();
    err = run.err();
  }
  // Only more renames than there are mails shows that the other program really worked during the
  // run.
  EXPECT_GT(renames, kMails) << "the other program renamed mails during the run";
  EXPECT_EQ(status, 0) << out << err;
  EXPECT_EQ(out, "Processed e-mails: 150 of 150\n") << err;

  // Counts the mail files that carry each Message-ID, so a mail that was duplicated or lost under
  // the renames shows up as a count other than 1.
  std::map<std::string, int> seen;
  const fs::path documents = home / "Documents";
  for (const fs::path& file : mailFiles(root)) {
    const std::string text = readFile(file);
    for (int n = 1; n <= kMails; ++n) {
      if (text.find("Message-ID: <" + messageIdOf(n) + ">") == std::string::npos) continue;
      ++seen[messageIdOf(n)];
      EXPECT_NE(text.find("Quillbox.txt"), std::string::npos) << "not processed: " << n;
      // If the base64 of the document is still in the mail, nothing was taken out, so no filed
      // copy is checked.
      if (text.find(test::base64(documentOf(n))) != std::string::npos)
        continue;  // still in its mail
      auto copies = filed(documents, "doc" + std::to_string(n) + ".pdf");
      // A document taken out must be filed exactly once, with its original bytes.
      ASSERT_EQ(copies.size(), 1u) << "doc" << n << ".pdf";
      EXPECT_EQ(readFile(copies[0]), documentOf(n)) << copies[0];
    }
  }
  // All 150 ids must be seen, each in exactly one file.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kMails));
  for (const auto& [id, count] : seen) EXPECT_EQ(count, 1) << id;
}

// Folders named by other programs: a stray "&" that is no modified UTF-7, raw UTF-8, and ";",
// which the add-in uses to join ids.
TEST(QuillboxFolderNames, OddNamesAreListedAndProcessed) {
  // The root folder and three subfolders with odd names each receive one mail carrying a document.
  TempDir home;
  const fs::path root = home / "Mail";
  deliver(root, mailWithDocument(1), "1700000001.M1P1.host", false);
  deliver(root / ".Tom&Jerry", mailWithDocument(2), "1700000002.M2P1.host", false);
  deliver(root / ".\xc3\x84rger", mailWithDocument(3), "1700000003.M3P1.host", false);
  deliver(root / ".Projects;2024", mailWithDocument(4), "1700000004.M4P1.host", false);

  QuillboxProcess folders(home, {"--store", root.string(), "folders"});
  ASSERT_EQ(folders.wait(), 0) << folders.err();
  // The expected order puts Inbox first and the other folders in byte order of their names. Each
  // name comes out unchanged after the "\\\\Mail\\" prefix.
  EXPECT_EQ(folders.out(),
            "\\\\Mail\\Inbox\t1 items\t1 with attachments\n"
            "\\\\Mail\\Projects;2024\t1 items\t1 with attachments\n"
            "\\\\Mail\\Tom&Jerry\t1 items\t1 with attachments\n"
            "\\\\Mail\\\xc3\x84rger\t1 items\t1 with attachments\n");

  // A single folder is chosen by a name that holds ';', and only its one mail is processed.
  QuillboxProcess one(home,
                      {"--store", root.string(), "process", "--folder", "\\\\Mail\\Projects;2024"});
  EXPECT_EQ(one.wait(), 0) << one.out() << one.err();
  EXPECT_EQ(one.out(), "Processed e-mails: 1 of 1\n") << one.err();

  // With --subfolders, all four folders count: four candidates, of which three still need
  // processing.
  QuillboxProcess all(
      home, {"--store", root.string(), "process", "--folder", "\\\\Mail", "--subfolders"});
  EXPECT_EQ(all.wait(), 0) << all.out() << all.err();
  // The mail processed first still holds its info file, so it counts among the candidates.
  EXPECT_EQ(all.out(), "Processed e-mails: 3 of 4\n") << all.err();
  // Each document is filed exactly once, so the second run did not file doc4 again.
  for (int n = 1; n <= 4; ++n)
    EXPECT_EQ(filed(home / "Documents", "doc" + std::to_string(n) + ".pdf").size(), 1u) << n;
}

// A root folder, a .Sent folder and a .Trash folder are set up. Only the root's mail may be
// processed, and the set of folders on disk must stay as it was.
TEST(QuillboxFolderNames, TheSentFolderOfAServerIsFoundAndNoFolderIsCreated) {
  TempDir home;
  const fs::path root = home / "Mail";
  deliver(root, mailWithDocument(1), "1700000001.M1P1.host", false);
  deliver(root / ".Sent", mailWithDocument(2), "1700000002.M2P1.host", false);
  deliver(root / ".Trash", mailWithDocument(3), "1700000003.M3P1.host", false);
  // Lists the folder names directly under root, so the comparison after the run catches any folder
  // that was created.
  auto folders = [&] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(root))
      if (entry.is_directory()) names.insert(entry.path().filename().string());
    return names;
  };
  const std::set<std::string> before = folders();

  QuillboxProcess run(
      home, {"--store", root.string(), "process", "--folder", "\\\\Mail", "--subfolders"});
  EXPECT_EQ(run.wait(), 0) << run.out() << run.err();
  EXPECT_EQ(run.out(), "Processed e-mails: 1 of 1\n") << "sent mail and trash are left alone";
  EXPECT_EQ(folders(), before);
  // The mail in .Sent was skipped, so its document is nowhere under Documents.
  EXPECT_EQ(filed(home / "Documents", "doc2.pdf").size(), 0u);
}

}  // namespace
}  // namespace qb
