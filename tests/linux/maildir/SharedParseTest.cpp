#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "MaildirTestStore.h"
#include "linux/maildir/MimeMessage.h"
#include "linux/maildir/SafeOutlookImpl.h"

// Every reader of a stored mail shares one parse of its file; these tests hold the line between
// what is stored and what one holder has changed but not saved.
namespace qb::maildir::test {
namespace {

Ref<ol::MailItem> inboxItem(const Ref<MaildirApplication>& app) {
  return std::dynamic_pointer_cast<ol::MailItem>(
      app->Session()->GetDefaultFolder(ol::olFolderInbox)->Items()->Item(1));
}

TEST(SharedParse, UnsavedChangesStayWithTheItemThatMadeThem) {
  TestStore store;
  store.deliver(mimeFixture("alternative-two-attachments.eml"), "1.M1.host:2,S");
  auto app = store.open();
  MaildirSafeComponents components(app->session());
  auto rdo = components.CreateRDOSession();
  rdo->SetMAPIOBJECT(app->Session()->MAPIOBJECT());

  auto changing = inboxItem(app);
  auto other = inboxItem(app);
  const std::string subject = changing->Subject();
  ASSERT_EQ(other->Subject(), subject);
  ASSERT_EQ(changing->Attachments()->Count(), 2);

  changing->SetSubject("Changed");
  changing->Attachments()->Item(2)->Delete();
  EXPECT_EQ(changing->Subject(), "Changed");
  EXPECT_EQ(changing->Attachments()->Count(), 1);
  EXPECT_EQ(other->Subject(), subject);
  EXPECT_EQ(other->Attachments()->Count(), 2);
  EXPECT_EQ(rdo->GetMessageFromID(changing->EntryID(), "")->Attachments()->Count(), 2)
      << "the stored mail, not the unsaved change";

  changing->Save();
  auto stored = rdo->GetMessageFromID(changing->EntryID(), "");
  EXPECT_EQ(stored->Attachments()->Count(), 1);
  EXPECT_EQ(inboxItem(app)->Subject(), "Changed");
  EXPECT_EQ(inboxItem(app)->Attachments()->Count(), 1);
}

TEST(SharedParse, AFileWrittenAgainUnderItsNameIsReadAgain) {
  TestStore store;
  auto file = store.deliver(mimeFixture("plain.eml"), "1.M1.host:2,S");
  auto app = store.open();
  const std::string before = inboxItem(app)->Subject();

  // Not what a Maildir program should do, but a restore from a backup does it.
  std::string changed = mimeFixture("html-cid.eml");
  writeFile(file, changed);
  const std::string after = inboxItem(app)->Subject();
  EXPECT_NE(after, before);
  EXPECT_EQ(inboxItem(app)->Attachments()->Count(), 1);
}

TEST(SharedParse, AFileChangedWithItsSizeAndTimeKeptIsReadAgain) {
  TestStore store;
  const std::string original = "From: a@example.org\nSubject: first\n\nbody\n";
  auto file = store.deliver(original, "1.M1.host:2,S");
  auto app = store.open();
  ASSERT_EQ(inboxItem(app)->Subject(), "first");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The same size, the mtime put back: only the change time tells.
  writeFile(file, "From: a@example.org\nSubject: other\n\nbody\n");
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  EXPECT_EQ(inboxItem(app)->Subject(), "other");
}

// What the add-in reads of a mail right after saving it (the check that the info file is in)
// comes from the message just written, not from a parse of the new file.
TEST(SharedParse, ASavedMailIsReadFromTheMessageWritten) {
  TestStore store;
  store.deliver(mimeFixture("alternative-two-attachments.eml"), "1.M1.host:2,S");
  auto app = store.open();
  auto saving = inboxItem(app);
  saving->SetSubject("Saved");
  saving->Attachments()->Item(2)->Delete();
  saving->Save();

  const unsigned long before = MimeMessage::parseCount();
  auto again = inboxItem(app);
  EXPECT_EQ(again->Subject(), "Saved");
  EXPECT_EQ(again->Attachments()->Count(), 1);
  EXPECT_EQ(saving->Subject(), "Saved");
  EXPECT_EQ(MimeMessage::parseCount(), before) << "the new file was parsed again";

  // A holder that changes the shared message takes it out first: the others keep the saved one.
  again->SetSubject("Unsaved");
  EXPECT_EQ(saving->Subject(), "Saved");
  EXPECT_EQ(inboxItem(app)->Subject(), "Saved");

  // Saved from the shared message once more: the file is what a parse of it gives.
  saving->Attachments()->Item(1)->Delete();
  saving->Save();
  const auto files = store.files();
  ASSERT_EQ(files.size(), 1u);
  MimeMessage parsed = MimeMessage::parseFile(files[0]);
  EXPECT_EQ(parsed.subject(), "Saved");
  EXPECT_EQ(parsed.attachmentCount(), 0u);
  EXPECT_TRUE(parsed.reproducible());
  EXPECT_EQ(inboxItem(app)->Attachments()->Count(), 0);
}

// Another program that changes the saved file, even keeping its size and modification time,
// makes its readers parse it anew.
TEST(SharedParse, ASavedFileChangedByAnotherProgramIsReadAgain) {
  for (bool keepTimes : {false, true}) {
    SCOPED_TRACE(keepTimes ? "size and mtime kept" : "written anew");
    TestStore store;
    store.deliver("From: a@example.org\nSubject: first\n\nbody\n", "1.M1.host:2,S");
    auto app = store.open();
    auto item = inboxItem(app);
    item->SetSubject("saved");
    item->Save();
    ASSERT_EQ(inboxItem(app)->Subject(), "saved");

    const auto file = store.files().at(0);
    std::string bytes = readFile(file);
    const auto at = bytes.find("Subject: saved");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 14, "Subject: other");
    // File times advance in ticks: the change must not fall into the tick of the save.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    writeFile(file, bytes);
    if (keepTimes) {
      const struct timespec times[2] = {st.st_atim, st.st_mtim};
      ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    }
    const unsigned long before = MimeMessage::parseCount();
    EXPECT_EQ(inboxItem(app)->Subject(), "other");
    EXPECT_EQ(MimeMessage::parseCount(), before + 1);
  }
}

}  // namespace
}  // namespace qb::maildir::test
