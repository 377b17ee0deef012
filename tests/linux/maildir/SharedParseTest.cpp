#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "MaildirTestStore.h"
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

}  // namespace
}  // namespace qb::maildir::test
