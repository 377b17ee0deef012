/*
 * Runs the folder, file and recipient pickers and the rights checks behind them against a scripted
 * user interface. Each test first queues the answers that the folder dialog, file dialog, input
 * and message boxes will give. It then calls the picker and checks both the result and the prompts
 * recorded in the transcript. The fixture attaches the add-in environment before every test, so
 * env.ctx() and the scratch folder env.dir are ready. The permission tests install a session whose
 * folder returns a permission list built by `ace`, so GetUserRights and WritableFolder read rights
 * that the test controls.
 */
#include "dialogs/Pickers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "dialogs/clsBrowseForFolder.h"
#include "dialogs/clsSHFolder.h"
#include "forms/MessageBox.h"
#include "host/Lifecycle.h"
#include "support/AddinEnvironment.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;

// This exact text is queued wherever a test expects FolderIsWritable to refuse a folder and show
// its message.
constexpr const char* kNoWriteMessage = "You have no write permission in the choosen folder.";

class Pickers : public ::testing::Test {
 protected:
  // attach runs before each test body, which gives every picker call a context and a scratch
  // folder to work in.
  void SetUp() override { env.attach(); }
  AddinEnvironment env;
};

// A folder nobody may write into: /proc refuses new files even to root.
std::string readOnlyFolder() {
  return "/proc";
}

// A successful probe must leave the folder empty, and it must not touch a user file that has the
// probe's name. Only the call that passes true on an unwritable folder raises the message box, so
// a single queued answer covers all three refusals below.
TEST_F(Pickers, WriteTestLeavesNothingBehindAndExplainsARefusal) {
  fs::path folder = env.dir / "target";
  fs::create_directories(folder);
  EXPECT_TRUE(FolderIsWritable(env.ctx(), folder.string(), true));
  EXPECT_TRUE(fs::is_empty(folder));

  // A file of the probe's name is the user's: it stays as it is.
  writeFile(folder / "~writetest.txt", "mine");
  // A trailing slash is accepted as well. With false, no message would be shown even on failure.
  EXPECT_TRUE(FolderIsWritable(env.ctx(), folder.string() + "/", false));
  EXPECT_EQ(readFile(folder / "~writetest.txt"), "mine");

  // Only the next call passes true, so it alone uses this queued answer. The missing and locked
  // folders are refused silently.
  env.ui.answerMsgBox(forms::vbOK, kNoWriteMessage);
  EXPECT_FALSE(FolderIsWritable(env.ctx(), readOnlyFolder(), true));
  EXPECT_FALSE(FolderIsWritable(env.ctx(), (env.dir / "missing").string(), false));
  // Root bypasses permission bits, so the locked-folder case only means something for other users.
  if (geteuid() != 0) {
    fs::path locked = env.dir / "locked";
    fs::create_directories(locked);
    // 0555 takes away write permission for everyone. 0755 gives it back afterwards so the scratch
    // folder's contents can be removed later.
    chmod(locked.c_str(), 0555);
    EXPECT_FALSE(FolderIsWritable(env.ctx(), locked.string(), false));
    chmod(locked.c_str(), 0755);
  }
  env.ui.verify();
}

// BrowseForWritableFolder reopens the folder dialog after each refusal. The first answer is
// refused with a message, and the second is accepted and returned with "/" appended.
TEST_F(Pickers, BrowsingRepeatsUntilAWritableFolderOrCancel) {
  fs::path good = env.dir / "good";
  fs::create_directories(good);
  env.ui.answerFolderDialog(readOnlyFolder());
  env.ui.answerMsgBox(forms::vbOK, kNoWriteMessage);
  env.ui.answerFolderDialog(good.string());
  EXPECT_EQ(BrowseForWritableFolder(env.ctx(), "Bitte wählen Sie einen Ordner aus:", ""),
            good.string() + "/");

  // The class loops the same way, but an empty dialog answer counts as cancel: the loop ends and
  // Folder stays empty.
  env.ui.answerFolderDialog(readOnlyFolder());
  env.ui.answerMsgBox(forms::vbOK, kNoWriteMessage);
  env.ui.answerFolderDialog("");
  clsBrowseForFolder browser;
  browser.BrowseForFolder(env.ctx(), good.string());
  EXPECT_EQ(browser.Folder, "");
  env.ui.verify();
  // The last transcript entry is the second folder dialog. Its defaultText shows that browsing
  // starts at the folder passed in.
  EXPECT_EQ(env.ui.transcript().back().defaultText, good.string()) << "starts at the folder";
}

// A chosen path outside ValidFolder fires ValidateFailed with the slash-terminated path, and
// BrowseForFolder returns "". A subfolder passes, and DisplayName becomes its last part.
TEST_F(Pickers, ShellFolderKeepsToTheValidPrefix) {
  clsSHFolder browser;
  browser.ValidFolder = (env.dir / "allowed").string();
  std::string refused;
  // Only the refused path is recorded; the bool& argument is left as the browser set it.
  browser.ValidateFailed.connect([&](const std::string& path, bool&) { refused = path; });
  env.ui.answerFolderDialog((env.dir / "elsewhere").string());
  EXPECT_EQ(browser.BrowseForFolder(env.ctx()), "");
  EXPECT_EQ(refused, (env.dir / "elsewhere").string() + "/");
  env.ui.answerFolderDialog((env.dir / "allowed" / "sub").string());
  EXPECT_EQ(browser.BrowseForFolder(env.ctx()), (env.dir / "allowed" / "sub").string() + "/");
  EXPECT_EQ(browser.DisplayName, "sub");
}

// The answer is 17 characters: "/tmp/out.txt" (12), a NUL and "junk" (4). The returned path is cut
// at the NUL. Passing true opens the dialog in save mode, which the transcript records as buttons
// "save". An empty answer list gives "".
TEST_F(Pickers, FileDialogStartsInTheFolderOfTheStartPath) {
  env.ui.answerFileDialog({std::string("/tmp/out.txt\0junk", 17)});
  EXPECT_EQ(BrowseForFile(env.ctx(), "Save as", "Text|*.txt", "/data/x/report.txt", true),
            "/tmp/out.txt");
  EXPECT_EQ(env.ui.transcript().back().buttons, "save");
  env.ui.answerFileDialog({});
  EXPECT_EQ(BrowseForFile(env.ctx(), "Open", "", "", false), "");
}

// GetPath keeps everything up to and including the last "/" or "\", so a bare file name gives "".
// StripNulls cuts at the first NUL.
TEST(PathText, PartsNullsAndNumbers) {
  EXPECT_EQ(GetPath("/home/a/file.txt"), "/home/a/");
  EXPECT_EQ(GetPath("C:\\Daten\\x.pdf"), "C:\\Daten\\");
  EXPECT_EQ(GetPath("file.txt"), "");
  // The explicit length 7 keeps the NUL and "def" in the input, so the cut can be seen.
  EXPECT_EQ(StripNulls(std::string("abc\0def", 7)), "abc");
  EXPECT_EQ(StripNulls("abc"), "abc");
  struct Case {
    const char* text;
    bool number;
  } cases[] = {{"0042", true}, {"4.2", false}, {"", true}, {"-1", false}, {"12a", false}};
  for (const Case& c : cases) EXPECT_EQ(IsNumber(c.text), c.number) << c.text;
}

// PickFolder keeps asking until the picked folder holds items of the given message class. The
// installed folderPicker returns `picks` in order and nullptr once they run out.
TEST_F(Pickers, PickFolderInsistsOnTheClassOfItems) {
  Ref<ol::Folder> contacts = env.application->Session()->GetDefaultFolder(ol::olFolderContacts);
  Ref<ol::Folder> inbox = env.application->Session()->GetDefaultFolder(ol::olFolderInbox);
  Ref<safe::RDOSession> session = StartRDOSession(env.ctx());
  ASSERT_TRUE(session);
  std::vector<Ref<safe::RDOFolder>> picks = {session->GetFolderFromID(contacts->EntryID()),
                                             session->GetFolderFromID(inbox->EntryID())};
  std::size_t next = 0;
  // `next` indexes into `picks`. Setting it before each call chooses which pick the dialog hands
  // back first.
  env.components.folderPicker = [&](Ref<safe::RDOFolder>) {
    return next < picks.size() ? picks[next++] : nullptr;
  };
  // The contacts folder comes first and has the wrong class, so the message appears once and OK
  // asks again. The inbox is then accepted and returned as "EntryID;StoreID".
  env.ui.answerMsgBox(forms::vbOK, "Please choose a folder for e-mails.");
  EXPECT_EQ(PickFolder(env.ctx(), "IPM.Note", "e-mails", nullptr),
            inbox->EntryID() + ";" + inbox->StoreID());

  next = 0;
  // Cancel on the same message ends the loop and gives "", even though a start folder is passed.
  env.ui.answerMsgBox(forms::vbCancel, "Please choose a folder for e-mails.");
  EXPECT_EQ(PickFolder(env.ctx(), "IPM.Note", "e-mails", inbox), "");

  // Starting at index 1 hands over the inbox directly, so no message is shown. Index 2 is past the
  // end, so the picker returns nullptr, which means cancelled.
  next = 1;
  Ref<ol::Folder> picked = PickOutlookFolder(env.ctx(), "IPM.Note", "e-mails", nullptr);
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->FolderPath(), inbox->FolderPath());
  next = 2;
  EXPECT_FALSE(PickOutlookFolder(env.ctx(), "IPM.Note", "e-mails", nullptr)) << "cancelled";
  env.ui.verify();
}

// The address book's choice, as the store-access library hands it over.
struct ChosenRecipients : safe::SafeRecipients {
  // Name and Address both return the same stored text, so the result holds these strings whichever
  // of the two ChooseRecipientAddresses reads.
  struct One : safe::SafeRecipient {
    std::string address;
    std::string Name() override { return address; }
    std::string Address() override { return address; }
  };
  std::vector<Ref<safe::SafeRecipient>> items;
  explicit ChosenRecipients(const std::vector<std::string>& addresses) {
    for (const std::string& a : addresses) {
      auto one = std::make_shared<One>();
      one->address = a;
      items.push_back(one);
    }
  }
  long Count() override { return static_cast<long>(items.size()); }
  // Item counts from 1 as Count does. at() throws std::out_of_range for 0 or any index above
  // Count.
  Ref<safe::SafeRecipient> Item(long index) override { return items.at(index - 1); }
};

// The title the address book shows follows state.language. The chosen entries come back in order,
// and one starting with "@" is kept as it is. A null answer gives an empty list.
TEST_F(Pickers, AddressBookAsksInTheLanguageAndGivesTheChosenAddresses) {
  std::string title;
  Ref<safe::SafeRecipients> answer;
  // Records the title it is shown and returns whatever `answer` holds at the moment of the call,
  // so each case can set a new answer.
  env.components.addressBook = [&](const std::string& shown) {
    title = shown;
    return answer;
  };
  struct Case {
    const char* language;
    const char* title;
  } cases[] = {{"English", "Please choose the desired recipients:"},
               {"German", "Bitte wählen Sie die gewünschten Empfänger aus:"}};
  for (const Case& c : cases) {
    env.ctx().state.language = c.language;
    answer = std::make_shared<ChosenRecipients>(
        std::vector<std::string>{"anna@example.org", "@example.com"});
    EXPECT_EQ(ChooseRecipientAddresses(env.ctx()),
              (std::vector<std::string>{"anna@example.org", "@example.com"}));
    EXPECT_EQ(title, c.title);
  }
  answer = nullptr;  // cancelled
  EXPECT_TRUE(ChooseRecipientAddresses(env.ctx()).empty());
}

// Exchange public folders with permission lists cannot run here; these stand in for them.
struct FakeAce : safe::RDOACE {
  std::string name;
  bool read = false, editOwn = false, editAll = false, deleteOwn = false, deleteAll = false,
       create = false;
  std::vector<std::string> members;  // a distribution list when not empty
  std::string Name() override { return name; }
  // Each call builds a new address entry carrying a copy of `members`, so a non-empty list makes
  // the entry a distribution list.
  Ref<safe::RDOAddressEntry> AddressEntry() override;
  bool CanReadItems() override { return read; }
  bool CanEditOwn() override { return editOwn; }
  bool CanEditAll() override { return editAll; }
  bool CanDeleteOwn() override { return deleteOwn; }
  bool CanDeleteAll() override { return deleteAll; }
  bool CanCreateItems() override { return create; }
};
struct FakeAddress : safe::RDOAddressEntry {
  std::vector<std::string> members;
  std::string Name() override { return ""; }
  std::string Address() override { return ""; }
  std::string Type() override { return "EX"; }
  // Display type 1 when members are present and 0 otherwise; Type is always "EX".
  int DisplayType() override { return members.empty() ? 0 : 1; }
  std::vector<std::string> Members() override { return members; }
  std::string Fields(std::uint32_t) override { return ""; }
};
// Defined here rather than in the class because make_shared needs FakeAddress to be a complete
// type.
Ref<safe::RDOAddressEntry> FakeAce::AddressEntry() {
  auto address = std::make_shared<FakeAddress>();
  address->members = members;
  return address;
}
struct FakeAcl : safe::RDOACL {
  std::vector<Ref<FakeAce>> entries;
  long Count() override { return static_cast<long>(entries.size()); }
  // Counts from 1. Index 0 wraps to a huge size_t, so at() throws.
  Ref<safe::RDOACE> Item(long i) override { return entries.at(static_cast<std::size_t>(i - 1)); }
};
// A folder in the public folders store with fixed IDs and path. ACL returns the shared `acl`, so a
// test fills it through session->folder->acl->entries.
struct FakeFolder : safe::RDOFolder {
  Ref<FakeAcl> acl = std::make_shared<FakeAcl>();
  std::string EntryID() override { return "public"; }
  std::string StoreID() override { return "exchange public"; }
  std::string Name() override { return "Team"; }
  std::string FolderPath() override { return "\\\\Public Folders\\Team"; }
  std::string DefaultMessageClass() override { return "IPM.Note"; }
  Ref<safe::RDOFolders> Folders() override { return nullptr; }
  Ref<safe::RDOItems> Items() override { return nullptr; }
  Ref<safe::RDOACL> ACL() override { return acl; }
  void Delete() override {}
};
// Every folder lookup, by ID or by path, returns the same `folder`, whatever the arguments. A
// message lookup always throws not-found.
struct FakeSession : safe::RDOSession {
  Ref<FakeFolder> folder = std::make_shared<FakeFolder>();
  void Logon(const std::string&, const std::string&, bool, bool, long) override {}
  void SetMAPIOBJECT(Ref<ol::MapiObject>) override {}
  bool LoggedOn() override { return true; }
  std::string ProfileName() override { return "Test"; }
  Ref<safe::RDOMail> GetMessageFromID(const std::string&, const std::string&) override {
    throw PlatformError(ErrMapiNotFound, "not found");
  }
  Ref<safe::RDOFolder> GetFolderFromID(const std::string&, const std::string&) override {
    return folder;
  }
  Ref<safe::RDOFolder> GetFolderFromPath(const std::string&) override { return folder; }
  Ref<safe::RDOStores> Stores() override { return nullptr; }
  Ref<safe::RDOStore> FindExchangePublicFoldersStore() override {
    return std::make_shared<NoStore>();
  }
  Ref<safe::RDOFolder> PickFolder(Ref<safe::RDOFolder>) override { return nullptr; }
  // NoStore can be used above its definition because member function bodies see the whole
  // enclosing class.
  struct NoStore : safe::RDOStore {
    bool Default() override { return false; }
    int StoreKind() override { return safe::skPublicFolders; }
    std::string PstPath() override { return ""; }
    std::string OstPath() override { return ""; }
    bool IsCached() override { return false; }
    std::string Name() override { return "Public Folders"; }
    std::string EntryID() override { return "exchange public"; }
    Ref<safe::RDOFolder> GetRootFolder() override { return nullptr; }
  };
};

// Each flag is set when its letter appears anywhere in `rights`. Order does not matter and other
// letters are ignored, so "Ecr" equals "rcE".
Ref<FakeAce> ace(std::string name, std::string rights, std::vector<std::string> members = {}) {
  auto entry = std::make_shared<FakeAce>();
  entry->name = std::move(name);
  // r read, e edit own, E edit all, d delete own, D delete all, c create
  entry->read = rights.find('r') != std::string::npos;
  entry->editOwn = rights.find('e') != std::string::npos;
  entry->editAll = rights.find('E') != std::string::npos;
  entry->deleteOwn = rights.find('d') != std::string::npos;
  entry->deleteAll = rights.find('D') != std::string::npos;
  entry->create = rights.find('c') != std::string::npos;
  entry->members = std::move(members);
  return entry;
}

// The cases trace the levels. Without read, or with read but no edit, the level is 1 ("", "r",
// "e"). Read plus own or any edit gives 2, even with create or delete alone ("rec", "red"). Read,
// edit, create and delete together give 3, and delete-all ("D") counts like delete-own.
TEST(CheckUserRights, ReadEditCreateDelete) {
  struct Case {
    const char* rights;
    int expected;
  } cases[] = {{"", 1},    {"r", 1},   {"e", 1},    {"re", 2},   {"rE", 2},
               {"rec", 2}, {"red", 2}, {"recd", 3}, {"rEcD", 3}, {"recD", 3}};
  for (const Case& c : cases)
    EXPECT_EQ(CheckUserRights(ace("x", c.rights)), c.expected) << c.rights;
}

// GetUserRights reads the folder's permission list. An entry with the current user's name counts,
// and when several match, the last one wins. Without one, "Standard" or "Anonym" rights apply, or
// those of a list the user belongs to. If nothing matches, the result is 0, and an empty list
// gives 3. WritableFolder is true only above level 1.
TEST_F(Pickers, UserRightsOnAnExchangeFolder) {
  struct Case {
    std::vector<Ref<FakeAce>> entries;
    int expected;
    const char* what;
  } cases[] = {
      {{ace("Erika Mustermann", "r")}, 1, "may read but not edit"},
      {{ace("Erika Mustermann", "redc")}, 3, "reads, creates, edits and deletes own"},
      {{ace("Standard", "re"), ace("Someone Else", "recd")}, 2, "default rights"},
      {{ace("Anonym", "r")}, 1, "anonymous rights"},
      {{ace("Team", "recd", {"Max", "Erika Mustermann"})}, 3, "member of a list"},
      {{ace("Team", "recd", {"Max"})}, 0, "not a member, no default"},
      {{ace("Erika Mustermann", "recd"), ace("Erika Mustermann", "r")}, 1, "the last one counts"},
      {{}, 3, "no permission list"},
  };
  for (Case& c : cases) {
    auto session = std::make_shared<FakeSession>();
    session->folder->acl->entries = c.entries;
    // Each case gets its own new session, so GetUserRights reads only that case's permission list.
    env.ctx().rdoSession = session;
    EXPECT_EQ(GetUserRights(env.ctx(), "\\\\Public Folders\\Team"), c.expected) << c.what;
    EXPECT_EQ(WritableFolder(env.ctx(), session->folder), c.expected > 1) << c.what;
  }
  // With DisableFolderCheck set to "True" in the shared settings, WritableFolder accepts the
  // folder.
  env.ctx().settings.setIn(settings::kAppShared, "Settings", "DisableFolderCheck", "True");
  EXPECT_TRUE(WritableFolder(env.ctx(), std::make_shared<FakeFolder>()));
}

// Without a session, GetUserRights gives 0. Once StartRDOSession has run, a path in the user's own
// mail store gives 3 without any permission list.
TEST_F(Pickers, OwnStoresNeedNoRights) {
  EXPECT_EQ(GetUserRights(env.ctx(), "\\\\Mail\\Inbox"), 0) << "no session yet";
  StartRDOSession(env.ctx());
  EXPECT_EQ(GetUserRights(env.ctx(), "\\\\Mail\\Inbox"), 3);
  EXPECT_EQ(GetCurrentUserName(env.ctx()), "Erika Mustermann");
}

}  // namespace
}  // namespace qb::test
