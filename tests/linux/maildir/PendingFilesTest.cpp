// The files written out of a message before its change, as a process stopped part-way leaves
// them: the next open of the store removes such a file only while the message still holds its
// content unchanged and the file is the one written; every doubt keeps it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "MaildirTestStore.h"
#include "linux/common/Fd.h"
#include "linux/maildir/IdentityIndex.h"
#include "linux/maildir/MaildirNames.h"
#include "linux/maildir/PendingFiles.h"
#include "linux/maildir/Store.h"
#include "support/TestMail.h"

namespace qb::maildir::test {
namespace {

namespace fs = std::filesystem;

const std::string kBase = "1700000100.M1P1Q1.host";
const std::string kDocument = "%PDF-1.4\n% the document filed out of the mail\n";

std::string mailWithDocument() {
  return qb::test::TestMail{
      .from = "Anna Berger <anna@example.org>",
      .to = "Erika <erika@example.com>",
      .subject = "Document",
      .date = "Mon, 09 Mar 2009 12:00:00 +0000",
      .messageId = "doc@example.org",
      .text = "Hello,\r\nthe file.",
      .attachments = {{.name = "doc.pdf", .bytes = kDocument, .type = "application/pdf"}}}
      .str();
}

Ref<ol::MailItem> firstMail(const Ref<MaildirApplication>& app) {
  auto items = app->Session()->GetDefaultFolder(ol::olFolderInbox)->Items();
  return std::dynamic_pointer_cast<ol::MailItem>(items->Item(1));
}

// A store whose one mail holds a document, and that document written out of it as the add-in
// files it, with the note a stopped process left about it.
struct Stopped {
  TestStore store;
  fs::path original;
  fs::path filed;
  PendingFile note;
  std::string journal;  // the lines of the journal to be left

  Stopped() {
    original = store.deliver(mailWithDocument(), kBase + ":2,S", 1700000100);
    filed = store.root().parent_path() / "Documents" / "doc.pdf";
    fs::create_directories(filed.parent_path());
    writeFile(filed, kDocument);
    linux_::Fd fd(::open(filed.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    ::fstat(fd.get(), &info);
    note = {hexEncode(kBase), kInboxName,  kBase,        filed,
            info.st_dev,      info.st_ino, info.st_size, PendingFiles::md5Of(fd.get())};
    journal = PendingFiles::noteLine(7, note);
  }

  fs::path journalFile() const { return store.root() / "quillbox-pending-00000000deadbeef"; }
  void leaveJournal() const {
    std::ofstream out(journalFile(), std::ios::binary);
    out << journal;
  }
};

struct RecoveryCase {
  const char* name;
  std::function<void(Stopped&)> happen;  // after the file was written, before the next start
  bool removed;                          // the next start removes the written file
};

void nothing(Stopped&) {}

const RecoveryCase kCases[] = {
    {"the mail is as it was", nothing, true},
    {"a sync program renamed the mail (flags, a UID)",
     [](Stopped& s) { fs::rename(s.original, s.store.root() / "cur" / (kBase + ",U=12:2,RS")); },
     true},
    {"a sync program moved the mail back to new/",
     [](Stopped& s) { fs::rename(s.original, s.store.root() / "new" / kBase); }, true},
    {"only the written file's times changed (the add-in dates a saved mail)",
     [](Stopped& s) {
       struct timespec times[2] = {{1236600000, 0}, {1236600000, 0}};
       ::utimensat(AT_FDCWD, s.filed.c_str(), times, 0);
     },
     true},
    {"the mail was written back without the document",
     [](Stopped& s) {
       auto app = s.store.open();
       auto mail = firstMail(app);
       mail->Attachments()->Item(1)->Delete();
       mail->Save();
     },
     false},
    {"the mail's new version landed and its original was still there",
     [](Stopped& s) {
       struct Crash {};
       auto app = s.store.open();
       auto mail = firstMail(app);
       app->session()->defaultStore()->setStepHook([](SaveStep step) {
         if (step == SaveStep::RenamedIntoCur) throw Crash{};
       });
       mail->Attachments()->Item(1)->Delete();
       EXPECT_THROW(mail->Save(), Crash);
     },
     false},
    {"the mail was moved to Deleted Items",
     [](Stopped& s) {
       auto app = s.store.open();
       firstMail(app)->Delete();
     },
     false},
    {"a move was stopped after the index named its new place, before the rename",
     [](Stopped& s) {
       std::ofstream(s.store.root() / "quillbox-ids", std::ios::app)
           << hexEncode(kBase) << "\t.Deleted Items\t" << kBase << "\n";
     },
     true},
    {"another program deleted the mail", [](Stopped& s) { fs::remove(s.original); }, false},
    {"the written file changed (same size)",
     [](Stopped& s) {
       std::fstream file(s.filed, std::ios::in | std::ios::out | std::ios::binary);
       file.seekp(0);
       file << "%PDX";
     },
     false},
    {"another file took the written file's name (same content)",
     [](Stopped& s) {
       const fs::path other = s.filed.parent_path() / "other";
       writeFile(other, kDocument);
       fs::rename(other, s.filed);
     },
     false},
    {"the note is damaged", [](Stopped& s) { s.journal[s.journal.find("doc.pdf")] = 'x'; }, false},
    {"the note was cut short", [](Stopped& s) { s.journal.resize(s.journal.size() - 5); }, false},
    {"the note was dropped", [](Stopped& s) { s.journal += PendingFiles::dropLine(7); }, false},
};

TEST(PendingFiles, TheNextStartRemovesAWrittenFileOnlyWhileItsMailStillHoldsIt) {
  for (const RecoveryCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Stopped stopped;
    c.happen(stopped);
    stopped.leaveJournal();
    auto app = stopped.store.open();
    EXPECT_EQ(!fs::exists(stopped.filed), c.removed);
    EXPECT_FALSE(fs::exists(stopped.journalFile())) << "a resolved journal goes";
    // Whatever happened, the document is somewhere: filed, or still in the mail.
    if (!fs::exists(stopped.filed)) {
      EXPECT_EQ(firstMail(app)->Attachments()->Count(), 1);
    }
  }
}

// Two processes at once: the notes of one that still lives are its own, even while its mail is
// as it was (it is about to write it back).
TEST(PendingFiles, ALivingProcessKeepsItsNotes) {
  Stopped living;
  living.leaveJournal();
  linux_::Fd lock(::open(living.journalFile().c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(lock.get(), LOCK_EX), 0);
  {
    auto app = living.store.open();
    EXPECT_TRUE(fs::exists(living.filed));
    EXPECT_TRUE(fs::exists(living.journalFile()));
  }
  lock.reset();  // the process is gone
  auto app = living.store.open();
  EXPECT_FALSE(fs::exists(living.filed));
  EXPECT_FALSE(fs::exists(living.journalFile()));
}

// What only looks like a journal is passed over: a FIFO (opening it must not wait for a writer)
// and a directory by that name.
TEST(PendingFiles, WhatOnlyLooksLikeAJournalIsPassedOver) {
  Stopped s;
  ASSERT_EQ(::mkfifo((s.store.root() / "quillbox-pending-fifo").c_str(), 0600), 0);
  fs::create_directory(s.store.root() / "quillbox-pending-folder");
  auto app = s.store.open();
  EXPECT_TRUE(fs::exists(s.filed));
  EXPECT_TRUE(fs::exists(s.store.root() / "quillbox-pending-fifo"));
}

// A filed document is noted until its mail is written back; a plain save is noted until the mail
// is let go; a process that ends well leaves no journal.
TEST(PendingFiles, NotesGoWhenTheMailChangesOrIsLetGo) {
  Stopped s;
  fs::remove(s.filed);
  // The journals in the store's root, and the bytes they hold.
  auto journals = [&](std::uintmax_t* bytes = nullptr) {
    int count = 0;
    for (const auto& e : fs::directory_iterator(s.store.root())) {
      if (e.path().filename().string().rfind("quillbox-pending-", 0) != 0) continue;
      ++count;
      if (bytes) *bytes += e.file_size();
    }
    return count;
  };
  {
    auto app = s.store.open();
    Ref<Store> store = app->session()->defaultStore();
    {
      auto mail = firstMail(app);
      mail->Attachments()->Item(1)->SaveAsFile(s.filed.string());
      EXPECT_EQ(store->openNotes(), 1u);
      EXPECT_EQ(journals(), 1);
      mail->Attachments()->Item(1)->Delete();
      mail->Save();
      EXPECT_EQ(store->openNotes(), 0u);
      std::uintmax_t bytes = 0;
      EXPECT_EQ(journals(&bytes), 1);
      EXPECT_EQ(bytes, 0u) << "a journal without open notes is emptied, however long it runs";
      EXPECT_EQ(readFile(s.filed), kDocument);
    }
    const fs::path copy = s.filed.parent_path() / "copy.eml";
    {
      auto mail = firstMail(app);
      mail->SaveAs(copy.string(), ol::olMSG);
      // A file that replaces another is never noted: it would not be taken back.
      mail->SaveAs(copy.string(), ol::olMSG);
      EXPECT_EQ(store->openNotes(), 1u);
    }
    EXPECT_EQ(store->openNotes(), 0u);
    EXPECT_TRUE(fs::exists(copy));
  }
  EXPECT_EQ(journals(), 0);
}

// A mail saved as a file and then deleted (moved to files): when the mail cannot leave its folder,
// the file goes again, so that the next run saves it once more under the same name rather than
// beside it. Here Deleted Items cannot be made (a file has its name).
TEST(PendingFiles, AMailThatCannotLeaveTakesBackItsSavedCopy) {
  Stopped s;
  writeFile(s.store.root() / ".Deleted Items", "in the way");
  const fs::path copy = s.filed.parent_path() / "Document.eml";
  auto app = s.store.open();
  auto mail = firstMail(app);
  mail->SaveAs(copy.string(), ol::olMSG);
  ASSERT_EQ(readFile(copy), mailWithDocument());
  EXPECT_ANY_THROW(mail->Delete());
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ(s.store.files(), std::vector<fs::path>{s.original});
  EXPECT_EQ(app->session()->defaultStore()->openNotes(), 0u);
}

// Journal lines: what is written is read back, names with the separators included; anything
// else is no note.
TEST(PendingFiles, JournalLinesRoundTripAndRefuseDamage) {
  PendingFile file{"3132",      ".Sent\tItems",
                   "17.M1\nP1", "/home/a%b/x\ty.pdf",
                   2049,        77,
                   10,          "0123456789ABCDEF0123456789ABCDEF"};
  std::string line = PendingFiles::noteLine(5, file);
  ASSERT_EQ(line.back(), '\n');
  line.pop_back();
  std::uint64_t number = 0;
  PendingFile read;
  ASSERT_EQ(PendingFiles::parse(line, number, read), PendingFiles::LineKind::Note);
  EXPECT_EQ(number, 5u);
  EXPECT_EQ(read.folder, file.folder);
  EXPECT_EQ(read.base, file.base);
  EXPECT_EQ(read.path, file.path);
  EXPECT_EQ(read.inode, file.inode);
  EXPECT_EQ(read.md5, file.md5);
  for (const std::string& bad :
       {line.substr(0, line.size() - 1), line.substr(1), std::string("N\t1\t2"), std::string()}) {
    EXPECT_EQ(PendingFiles::parse(bad, number, read), PendingFiles::LineKind::Bad) << bad;
  }
  file.path = "relative/x.pdf";
  line = PendingFiles::noteLine(6, file);
  line.pop_back();
  EXPECT_EQ(PendingFiles::parse(line, number, read), PendingFiles::LineKind::Bad)
      << "a relative path names no file for sure";
}

}  // namespace
}  // namespace qb::maildir::test
