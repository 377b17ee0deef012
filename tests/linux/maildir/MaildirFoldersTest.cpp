/*
 * Tests how a Maildir-backed session turns default folder types into display names and directories
 * for the profile's language. It also checks that folders other servers and clients already
 * created under known names are found, and that a default folder's directory is made only when
 * something is first written into it. Further tests list and re-find folders with unusual
 * characters, walk the folder tree with its paths and message classes, and keep deleted folders
 * under Deleted Items. The last tests cover the profile file written on first start and read on
 * the next. Each test builds a fresh TestStore, delivers fixture mails into it and opens a session
 * over it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "MaildirTestStore.h"
#include "host/platform/Error.h"
#include "linux/maildir/MaildirFolder.h"
#include "linux/maildir/Profile.h"

namespace qb::maildir::test {
namespace {

namespace fs = std::filesystem;

// One row of the default-folder table: profile language, folder type, expected display name, and
// the directory the folder gets once written into. An empty directory marks the inbox rows, for
// which the creation checks are skipped.
struct DefaultFolderCase {
  int languageId;
  int folderType;
  std::string name;
  std::string directory;
};

// gtest calls PrintTo to label a failing parameter; language and display name are enough to tell
// the rows apart.
void PrintTo(const DefaultFolderCase& c, std::ostream* os) {
  *os << c.languageId << " " << c.name;
}

class MaildirDefaultFolder : public ::testing::TestWithParam<DefaultFolderCase> {};

// The order matters: the non-existence check has to run before defaultFolderForWriting, because
// that call is what creates the directory.
TEST_P(MaildirDefaultFolder, HasItsLanguageNameAndIsCreatedOnlyToBeWrittenInto) {
  const auto& c = GetParam();
  TestStore store;
  auto session = Session::open(store.profile(c.languageId));
  auto folder = session->GetDefaultFolder(c.folderType);
  EXPECT_EQ(folder->Name(), c.name);
  // The store's display name follows two leading backslashes, then the folder name; each backslash
  // is doubled in the literal, so the first row expects \\Personal Folders\Inbox.
  EXPECT_EQ(folder->FolderPath(), "\\\\Personal Folders\\" + c.name);
  EXPECT_EQ(folder->Items()->Count(), 0);
  if (c.directory.empty()) return;
  // Neither GetDefaultFolder nor the Name, FolderPath and Items calls above may have made the
  // directory.
  EXPECT_FALSE(fs::exists(store.root() / c.directory)) << "looking creates nothing";
  // Returns the directory it chose and creates it as a side effect, which the next two checks
  // confirm.
  EXPECT_EQ(session->defaultStore()->defaultFolderForWriting(c.folderType), c.directory);
  EXPECT_TRUE(fs::is_directory(store.root() / c.directory / "cur"));
  // The maildirfolder marker file that a Maildir++ subfolder carries.
  EXPECT_TRUE(fs::exists(store.root() / c.directory / "maildirfolder"));
}

// Where a display name has non-ASCII letters, the directory column gives the encoded spelling
// expected on disk, so these rows also check that encoding.
INSTANTIATE_TEST_SUITE_P(
    EnglishAndGerman, MaildirDefaultFolder,
    ::testing::Values(
        DefaultFolderCase{1033, ol::olFolderInbox, "Inbox", ""},
        DefaultFolderCase{1033, ol::olFolderDeletedItems, "Deleted Items", ".Deleted Items"},
        DefaultFolderCase{1033, ol::olFolderOutbox, "Outbox", ".Outbox"},
        DefaultFolderCase{1033, ol::olFolderSentMail, "Sent Items", ".Sent Items"},
        DefaultFolderCase{1033, ol::olFolderDrafts, "Drafts", ".Drafts"},
        DefaultFolderCase{1033, ol::olFolderJunk, "Junk E-mail", ".Junk E-mail"},
        DefaultFolderCase{1033, ol::olFolderContacts, "Contacts", ".Contacts"},
        DefaultFolderCase{1031, ol::olFolderInbox, "Posteingang", ""},
        DefaultFolderCase{1031, ol::olFolderDeletedItems, "Gelöschte Elemente",
                          ".Gel&APY-schte Elemente"},
        DefaultFolderCase{1031, ol::olFolderOutbox, "Postausgang", ".Postausgang"},
        DefaultFolderCase{1031, ol::olFolderSentMail, "Gesendete Elemente", ".Gesendete Elemente"},
        DefaultFolderCase{1031, ol::olFolderDrafts, "Entwürfe", ".Entw&APw-rfe"},
        DefaultFolderCase{1031, ol::olFolderJunk, "Junk-E-Mail", ".Junk-E-Mail"},
        DefaultFolderCase{1031, ol::olFolderContacts, "Kontakte", ".Kontakte"}));

// A name configured in the profile overrides the language default. An existing directory of that
// name is used as it is: its one mail is counted and no .Deleted Items directory appears.
TEST(MaildirFolders, ConfiguredNamesAndExistingFoldersAreUsed) {
  TestStore store;
  store.deliver(mimeFixture("plain.eml"), "1.M1.host:2,S", 1700000000, ".Trash");
  Profile profile = store.profile();
  // The profile is taken from the store and edited before the session opens, so the override is in
  // place from the start.
  profile.stores[0].folderNames[ol::olFolderDeletedItems] = "Trash";
  auto session = Session::open(profile);
  auto trash = session->GetDefaultFolder(ol::olFolderDeletedItems);
  EXPECT_EQ(trash->Name(), "Trash");
  EXPECT_EQ(trash->Items()->Count(), 1);
  EXPECT_FALSE(fs::exists(store.root() / ".Deleted Items"));
}

// A row for names other programs use: directories to create by delivering one mail into each, and
// the one that must be chosen.
struct KnownNameCase {
  int languageId;
  int folderType;
  std::vector<std::string> existing;  // directories in the store
  std::string found;                  // the default folder's directory
};

void PrintTo(const KnownNameCase& c, std::ostream* os) {
  *os << c.languageId << " " << c.found;
}

class MaildirKnownFolderName : public ::testing::TestWithParam<KnownNameCase> {};

// Each listed directory holds exactly one mail, so a count of 1 shows the chosen folder was read,
// and the directory count at the end shows nothing was added.
TEST_P(MaildirKnownFolderName, IsTheDefaultFolderAndNothingIsCreated) {
  const auto& c = GetParam();
  TestStore store;
  for (const std::string& dir : c.existing)
    store.deliver(mimeFixture("plain.eml"), "1.M1.host:2,S", 1700000000, dir);
  auto session = Session::open(store.profile(c.languageId));
  // The cast reaches MaildirFolder::folder(), the directory name, which the generic folder
  // interface does not offer.
  auto folder = std::dynamic_pointer_cast<MaildirFolder>(session->GetDefaultFolder(c.folderType));
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->folder(), c.found);
  EXPECT_EQ(folder->Items()->Count(), 1);
  // Only dot-prefixed directories count, as Maildir++ subfolders are named; this leaves out cur,
  // new and tmp.
  std::size_t dirs = 0;
  for (const auto& entry : fs::directory_iterator(store.root()))
    dirs += entry.is_directory() && entry.path().filename().string()[0] == '.';
  EXPECT_EQ(dirs, c.existing.size());
}

// German names are recognized under the English profile too. Where two candidates exist, the
// default name .Sent Items beats .Sent, and .Junk beats .Spam.
INSTANTIATE_TEST_SUITE_P(
    ServersAndClients, MaildirKnownFolderName,
    ::testing::Values(
        KnownNameCase{1033, ol::olFolderSentMail, {".Sent"}, ".Sent"},
        KnownNameCase{1033, ol::olFolderSentMail, {".Sent", ".Sent Items"}, ".Sent Items"},
        KnownNameCase{1031, ol::olFolderSentMail, {".Sent Messages"}, ".Sent Messages"},
        KnownNameCase{1033, ol::olFolderSentMail, {".Gesendete Objekte"}, ".Gesendete Objekte"},
        KnownNameCase{1033, ol::olFolderDeletedItems, {".Trash"}, ".Trash"},
        KnownNameCase{1031, ol::olFolderDeletedItems, {".Papierkorb"}, ".Papierkorb"},
        KnownNameCase{1033, ol::olFolderDeletedItems, {".Deleted Messages"}, ".Deleted Messages"},
        KnownNameCase{
            1033, ol::olFolderDeletedItems, {".Gel&APY-schte Objekte"}, ".Gel&APY-schte Objekte"},
        KnownNameCase{1033, ol::olFolderDrafts, {".Entw&APw-rfe"}, ".Entw&APw-rfe"},
        KnownNameCase{1033, ol::olFolderJunk, {".Spam"}, ".Spam"},
        KnownNameCase{1033, ol::olFolderJunk, {".Junk", ".Spam"}, ".Junk"},
        KnownNameCase{1033, ol::olFolderOutbox, {".Postausgang"}, ".Postausgang"}));

// Deleting the inbox mail moves it to Deleted Items. Its directory did not exist, so this first
// write creates it together with its marker, and the folder then lists the moved mail.
TEST(MaildirFolders, WritingIntoAMissingDefaultFolderCreatesIt) {
  TestStore store;
  store.deliver(mimeFixture("plain.eml"), "1.M1.host:2,S", 1700000000);
  auto session = store.open()->Session();
  // Items are indexed from 1.
  auto mail = std::dynamic_pointer_cast<ol::MailItem>(
      session->GetDefaultFolder(ol::olFolderInbox)->Items()->Item(1));
  mail->Delete();
  EXPECT_EQ(store.files(".Deleted Items").size(), 1u);
  EXPECT_TRUE(fs::exists(store.root() / ".Deleted Items" / "maildirfolder"));
  EXPECT_EQ(session->GetDefaultFolder(ol::olFolderDeletedItems)->Items()->Count(), 1);
}

// Other programs may name directories with &, ; or raw non-ASCII bytes that the store's own
// encoding would spell differently. Such folders must still be listed, read and found again by
// their id.
TEST(MaildirFolders, OddNamesOfOtherProgramsAreListedAndRead) {
  TestStore store;
  store.deliver(mimeFixture("plain.eml"), "1.M1.host:2,S", 1700000000);
  store.deliver(mimeFixture("plain.eml"), "2.M1.host:2,S", 1700000000, ".Tom&Jerry");
  store.deliver(mimeFixture("plain.eml"), "3.M1.host:2,S", 1700000000, ".\xc3\x84rger");
  // The dot after the first name separates levels, making this a subfolder of the folder delivered
  // just before.
  store.deliver(mimeFixture("plain.eml"), "4.M1.host:2,S", 1700000000, ".\xc3\x84rger.Tom&Jerry");
  store.deliver(mimeFixture("plain.eml"), "5.M1.host:2,S", 1700000000, ".Projects;2024");
  auto session = store.open()->Session();
  auto top = session->GetDefaultFolder(ol::olFolderInbox)->Parent();
  std::vector<std::string> names;
  for (long i = 1; i <= top->Folders()->Count(); ++i)
    names.push_back(top->Folders()->Item(i)->Name());
  // Inbox comes first; the nested folder does not appear at the top level.
  EXPECT_EQ(names,
            (std::vector<std::string>{"Inbox", "Projects;2024", "Tom&Jerry", "\xc3\x84rger"}));
  for (const char* name : {"Tom&Jerry", "\xc3\x84rger", "Projects;2024"}) {
    auto folder = top->Folders()->Item(name);
    ASSERT_TRUE(folder) << name;
    EXPECT_EQ(folder->Items()->Count(), 1) << name;
    // No handed-out id contains ';', not even for the folder whose directory name has one.
    EXPECT_EQ(folder->EntryID().find(';'), std::string::npos) << name;
    // The id together with the store id must lead back to a folder with the same path and content.
    auto again = session->GetFolderFromID(folder->EntryID(), folder->StoreID());
    EXPECT_EQ(again->FolderPath(), folder->FolderPath()) << name;
    EXPECT_EQ(again->Items()->Count(), 1) << name;
  }
  auto sub = top->Folders()->Item("\xc3\x84rger")->Folders()->Item("Tom&Jerry");
  ASSERT_TRUE(sub);
  EXPECT_EQ(sub->FolderPath(), "\\\\Personal Folders\\\xc3\x84rger\\Tom&Jerry");
  EXPECT_EQ(sub->Items()->Count(), 1);
  EXPECT_EQ(session->GetDefaultFolder(ol::olFolderInbox)->Items()->Count(), 1);
  // An id handed out before ";" was escaped still finds its folder.
  EXPECT_EQ(session->GetFolderFromID(".Tom&Jerry", "")->Name(), "Tom&Jerry");
}

// Dot-separated directory names become nested folders, and those under .INBOX. hang below Inbox. A
// folder's entry id is its directory name, and Folders()->Add encodes characters that would break
// that scheme.
TEST(MaildirFolders, TreePathsAndClasses) {
  TestStore store;
  store.deliver(mimeFixture("plain.eml"), "1.M1.host:2,S", 1700000000, ".Projekte.Kunde A");
  store.deliver(mimeFixture("plain.eml"), "2.M1.host:2,S", 1700000000, ".INBOX.Rechnungen");
  auto app = store.open();
  auto ns = app->Session();
  auto tops = ns->Folders();
  ASSERT_EQ(tops->Count(), 1);
  auto top = tops->Item(1);
  EXPECT_EQ(top->FolderPath(), "\\\\Personal Folders");
  // The store's root folder has no parent, so Parent returns null.
  EXPECT_FALSE(top->Parent());
  EXPECT_EQ(top->Folders()->Item(1)->Name(), "Inbox");
  // Lookup by name ignores case: "projekte" finds Projekte.
  auto projekte = top->Folders()->Item("projekte");
  ASSERT_TRUE(projekte);
  auto kunde = projekte->Folders()->Item("Kunde A");
  ASSERT_TRUE(kunde);
  EXPECT_EQ(kunde->FolderPath(), "\\\\Personal Folders\\Projekte\\Kunde A");
  EXPECT_EQ(kunde->EntryID(), ".Projekte.Kunde A");
  EXPECT_EQ(kunde->Parent()->Name(), "Projekte");
  EXPECT_EQ(kunde->Items()->Count(), 1);
  auto inbox = ns->GetDefaultFolder(ol::olFolderInbox);
  EXPECT_EQ(inbox->Folders()->Item(1)->FolderPath(), "\\\\Personal Folders\\Inbox\\Rechnungen");
  EXPECT_EQ(inbox->DefaultMessageClass(), "IPM.Note");
  EXPECT_EQ(ns->GetDefaultFolder(ol::olFolderContacts)->DefaultMessageClass(), "IPM.Contact");

  // The name holds a dot, which would otherwise split levels, and a slash. The expected directory
  // shows each as a backslash plus two hex digits (2e for '.', 2f for '/'), while the non-ASCII
  // letter is written in its encoded form.
  auto odd = inbox->Folders()->Add("v1.0/Übersicht", 0);
  EXPECT_EQ(odd->Name(), "v1.0/Übersicht");
  EXPECT_TRUE(fs::is_directory(store.root() / ".INBOX.v1\\2e0\\2f&ANw-bersicht" / "cur"));
  // Adding the same name a second time throws.
  EXPECT_THROW(inbox->Folders()->Add("v1.0/Übersicht", 0), PlatformError);
}

// Deleting a folder moves it, mail included, under Deleted Items; deleting it there removes it,
// leaving no subfolders.
TEST(MaildirFolders, DeletingAFolderKeepsItUnderDeletedItems) {
  TestStore store;
  store.deliver(mimeFixture("plain.eml"), "1.M1.host:2,S", 1700000000, ".Alt");
  auto ns = store.open()->Session();
  ns->GetDefaultFolder(ol::olFolderInbox)->Parent()->Folders()->Item("Alt")->Delete();
  auto deleted = ns->GetDefaultFolder(ol::olFolderDeletedItems);
  auto alt = deleted->Folders()->Item("Alt");
  ASSERT_TRUE(alt);
  EXPECT_EQ(alt->Items()->Count(), 1);
  alt->Delete();
  EXPECT_EQ(deleted->Folders()->Count(), 0);
}

// SetUp saves five environment variables, points the XDG config and data homes into a temporary
// directory, and clears the locale overrides so that the LANG each test sets decides the language.
// TearDown restores every saved value, or unsets the variable if it had none.
class ProfileEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "LANG", "LC_ALL", "LC_MESSAGES"}) {
      const char* old = std::getenv(v);
      // nullopt records that the variable was absent, so TearDown unsets it rather than setting it
      // to an empty string.
      saved_.push_back({v, old ? std::optional<std::string>(old) : std::nullopt});
    }
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    // LC_ALL and LC_MESSAGES take precedence over LANG, so they are removed.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_)
      value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
  }
  TempDir dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The first start under a German LANG writes host.ini, creates the Mail maildir, picks 1031 and
// names store and inbox in German. A second start must then take the profile name, version, store
// name and sent folder from the rewritten file.
TEST_F(ProfileEnvironment, TheFirstStartCreatesProfileAndStore) {
  setenv("LANG", "de_DE.UTF-8", 1);
  auto app = MaildirApplication::start();
  EXPECT_TRUE(fs::exists(dir_ / "config" / "quillbox" / "host.ini"));
  EXPECT_TRUE(fs::is_directory(dir_ / "data" / "quillbox" / "Mail" / "cur"));
  EXPECT_EQ(app->LanguageSettings()->LanguageID(ol::msoLanguageIDUI), 1031);
  EXPECT_EQ(app->Version(), "16.0.0.0");
  EXPECT_EQ(app->Version().substr(0, 2), "16");
  EXPECT_EQ(app->Session()->GetDefaultFolder(ol::olFolderInbox)->FolderPath(),
            "\\\\Persönliche Ordner\\Posteingang");

  // The second start reads what the first wrote, and edits to it count.
  writeFile(dir_ / "config" / "quillbox" / "host.ini",
            "[profile]\nname = Work\nlanguage = 1033\nversion = 12.0\n\n[store]\nname = Archive\n"
            "path = " +
                (dir_ / "data" / "quillbox" / "Mail").string() + "\nsent = Sent\n");
  auto again = MaildirApplication::start();
  EXPECT_EQ(again->Version(), "12.0.0.0");
  EXPECT_EQ(again->Session()->CurrentProfileName(), "Work");
  EXPECT_EQ(again->Session()->GetDefaultFolder(ol::olFolderSentMail)->FolderPath(),
            "\\\\Archive\\Sent");
}

// parseProfile throws on a key without a value, on a [store] section without a path, and on a
// language that is not a number.
TEST(MaildirProfile, RejectsALineWithoutValueAndAStoreWithoutPath) {
  EXPECT_THROW(parseProfile("[profile]\nname\n", "host.ini"), PlatformError);
  EXPECT_THROW(parseProfile("[store]\nname = x\n", "host.ini"), PlatformError);
  EXPECT_THROW(parseProfile("[profile]\nlanguage = deutsch\n", "host.ini"), PlatformError);
}

}  // namespace
}  // namespace qb::maildir::test
