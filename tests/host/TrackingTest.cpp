/*
 * Tests response tracking on the Maildir host. The add-in is connected, one explorer shows the
 * Inbox, and mails arrive by writing files into the store. Replying, replying to all or forwarding
 * marks the new item with the QuillboxCheck, QuillboxAction and QuillboxRecipients user properties
 * and arms the single check timer held in state.timerId. Its tick handles every marked item and
 * deletes the marks. Further tests cover remembering the selected original, the EntryIDs register
 * of drafts the add-in saved itself, inspector wrappers and the IsWordEditorWindow and
 * WordIsEditor checks.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

#include "host/ResponseTracking.h"
#include "host/clsInspWrap.h"
#include "linux/maildir/MaildirUi.h"
#include "linux/maildir/MaildirUserActions.h"
#include "reply/ReplyForward.h"
#include "support/AddinEnvironment.h"
#include "support/TestMail.h"

namespace qb {
namespace {

using namespace std::chrono_literals;
using maildir::Response;
using test::AddinEnvironment;

// A mail with two To addresses and one PDF attachment; the forward tests look for that attachment,
// and the reply-all test counts the recipients.
const test::TestMail kMail{.from = "Max Muster <max@example.org>",
                           .to = "Erika <erika@example.org>, Otto <otto@example.org>",
                           .subject = "Offer",
                           .messageId = "offer@example.org",
                           .text = "See the offer.",
                           .charset = "",
                           .attachments = {{.name = "offer.pdf",
                                            .bytes = "%PDF-1.4\n",
                                            .type = "application/pdf",
                                            .nameInType = false}},
                           .boundary = "b"};

// The add-in connected to the Maildir host with one main window on the Inbox; everything the
// tests do goes through the host's windows and items, as a user's clicks would.
class Tracking : public ::testing::Test {
 protected:
  void SetUp() override {
    env.connect();
    explorer = env.openExplorer();
  }

  // Records the Inbox's entry IDs, writes a new file into the store's cur folder and rescans,
  // returning the one item whose ID is new. The counter keeps file names apart, and ":2,S" is the
  // Maildir flag suffix for a seen message. Throws if no new item appears.
  Ref<ol::MailItem> deliver(const std::string& bytes = kMail) {
    auto inbox = env.application->Session()->GetDefaultFolder(ol::olFolderInbox);
    std::set<std::string> before;
    auto items = inbox->Items();
    for (long i = 1; i <= items->Count(); ++i) before.insert(items->Item(i)->EntryID());
    test::writeFile(env.storeRoot() / "cur" / ("m" + std::to_string(++count_) + ".host:2,S"),
                    bytes);
    items = inbox->Items();
    for (long i = 1; i <= items->Count(); ++i)
      if (!before.count(items->Item(i)->EntryID()))
        return std::dynamic_pointer_cast<ol::MailItem>(items->Item(i));
    throw std::runtime_error("not delivered");
  }
  void select(const Ref<ol::OutlookItem>& item) {
    std::dynamic_pointer_cast<maildir::MaildirExplorer>(explorer)->select({item});
  }
  static std::string mark(const Ref<ol::OutlookItem>& mail, const std::string& name) {
    auto property = mail->UserProperties()->Find(name);
    return property ? property->Value() : "<none>";
  }
  // A non-zero timerId means the check timer is armed; tick waits for it to go back to zero.
  bool timerPending() { return env.ctx().state.timerId != 0; }
  // Lets the host's loop run until the check timer has ticked.
  bool tick() {
    // Returns false if the timer is still pending after two seconds, so a test fails its assertion
    // instead of hanging.
    return env.eventLoop.waitUntil([this] { return !timerPending(); }, 2s);
  }
  std::string general(const std::string& key) { return env.ctx().settings.get("General", key); }

  AddinEnvironment env;
  Ref<ol::Explorer> explorer;
  int count_ = 0;
};

TEST_F(Tracking, SelectionRemembersTheOriginalMailExceptInOutboxAndDeletedItems) {
  auto mail = deliver();
  select(mail);
  // Selecting a mail stores its entry ID and its folder's store ID under General.
  EXPECT_EQ(general("OriginalMailEntryID"), mail->EntryID());
  EXPECT_EQ(general("OriginalMailStoreID"), mail->Parent()->StoreID());

  auto session = env.application->Session();
  explorer->SetCurrentFolder(session->GetDefaultFolder(ol::olFolderOutbox));
  EXPECT_EQ(general("OriginalMailEntryID"), mail->EntryID());  // the Outbox changes nothing

  // Deleted Items, unlike the Outbox, empties both keys.
  explorer->SetCurrentFolder(session->GetDefaultFolder(ol::olFolderDeletedItems));
  EXPECT_EQ(general("OriginalMailEntryID"), "");
  EXPECT_EQ(general("OriginalMailStoreID"), "");

  // Forgotten in Deleted Items, so the same mail counts again afterwards.
  explorer->SetCurrentFolder(session->GetDefaultFolder(ol::olFolderInbox));
  select(mail);
  EXPECT_EQ(general("OriginalMailEntryID"), mail->EntryID());
}

TEST_F(Tracking, ReplyFromAnOpenMailIsMarkedAndHandledOnceByTheTick) {
  auto original = deliver();
  original->Display();
  // respond opens a new item that has not been saved, hence the empty EntryID and a second
  // inspector beside the original's.
  auto reply = maildir::respond(original, Response::Reply);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->Subject(), "RE: Offer");
  EXPECT_EQ(reply->EntryID(), "");
  EXPECT_EQ(env.application->Inspectors()->Count(), 2);
  // The marks are set on creation: QuillboxCheck is New, the action is Reply, and with a single
  // recipient the recorded text equals To. The timer is armed at the same moment.
  EXPECT_EQ(mark(reply, "QuillboxCheck"), "New");
  EXPECT_EQ(mark(reply, "QuillboxAction"), "Reply");
  EXPECT_EQ(mark(reply, "QuillboxRecipients"), reply->To());
  EXPECT_EQ(general("OriginalMailEntryID"), original->EntryID());
  EXPECT_TRUE(timerPending());

  // One tick handles the reply and deletes all three properties instead of emptying them.
  ASSERT_TRUE(tick());
  EXPECT_EQ(mark(reply, "QuillboxCheck"), "<none>");
  EXPECT_EQ(mark(reply, "QuillboxAction"), "<none>");
  EXPECT_EQ(mark(reply, "QuillboxRecipients"), "<none>");
}

TEST_F(Tracking, TwoRepliesWithinTheIntervalAreHandledByOneTick) {
  auto original = deliver();
  original->Display();
  auto reply = maildir::respond(original, Response::Reply);
  auto replyAll = maildir::respond(original, Response::ReplyAll);
  ASSERT_TRUE(reply && replyAll);
  EXPECT_EQ(mark(replyAll, "QuillboxAction"), "ReplyAll");
  // Three recipients: the recipient text says so with its ";".
  EXPECT_EQ(replyAll->Recipients()->Count(), 3);
  // To holds the three addresses here, and the mark is that text with one ";" appended.
  EXPECT_EQ(mark(replyAll, "QuillboxRecipients"), replyAll->To() + ";");
  // EnableTimer returns false while timerId is set, so responses made within the interval share a
  // single tick.
  EXPECT_FALSE(EnableTimer(env.ctx(), 100ms));  // the one timer is already pending
  ASSERT_TRUE(tick());
  EXPECT_EQ(mark(reply, "QuillboxCheck"), "<none>");
  EXPECT_EQ(mark(replyAll, "QuillboxCheck"), "<none>");
  EXPECT_FALSE(timerPending());
}

TEST_F(Tracking, ShiftOnReplyMakesNoMark) {
  auto original = deliver();
  original->Display();
  // With keys.set(true, false) in force, the reply gets neither marks nor a timer.
  env.keys.set(true, false);
  auto reply = maildir::respond(original, Response::Reply);
  ASSERT_TRUE(reply);
  EXPECT_EQ(mark(reply, "QuillboxCheck"), "<none>");
  EXPECT_FALSE(timerPending());
}

TEST_F(Tracking, ReplyFromTheExplorerIsMarkedWhenItsWindowOpens) {
  auto original = deliver();
  select(original);
  auto forward = maildir::respond(original, Response::Forward);  // the original has no window
  ASSERT_TRUE(forward);
  EXPECT_EQ(forward->Subject(), "FW: Offer");
  ASSERT_EQ(forward->Attachments()->Count(), 1);
  EXPECT_EQ(forward->Attachments()->Item(1)->FileName(), "offer.pdf");
  // No recipients yet: taken for a forward.
  EXPECT_EQ(mark(forward, "QuillboxAction"), "Forward");
  // A reply made from the same selection is marked too, and one tick handles both items.
  auto reply = maildir::respond(original, Response::Reply);
  EXPECT_EQ(mark(reply, "QuillboxAction"), "Reply");
  EXPECT_EQ(general("OriginalMailEntryID"), original->EntryID());
  ASSERT_TRUE(tick());
  EXPECT_EQ(mark(forward, "QuillboxCheck"), "<none>");
  EXPECT_EQ(mark(reply, "QuillboxCheck"), "<none>");
}

TEST_F(Tracking, NewMailWithoutColonStartsTheTimerButIsNotMarked) {
  // CreateItem(0) makes a new mail. Opening it arms the timer, but no mark is added either before
  // or after the tick.
  auto mail = std::dynamic_pointer_cast<ol::MailItem>(env.application->CreateItem(0));
  mail->SetSubject("Lunch");
  mail->Display();
  EXPECT_TRUE(timerPending());
  EXPECT_EQ(mark(mail, "QuillboxCheck"), "<none>");
  ASSERT_TRUE(tick());
  EXPECT_EQ(mark(mail, "QuillboxCheck"), "<none>");
}

TEST_F(Tracking, ForwardWithPerRecipientSettingsWaitsForItsToLine) {
  // A RecipientList with an entry beyond the default makes the forward wait: it is marked New, but
  // the timer starts only once its To line is set.
  env.ctx().settings.set("Recipients", "RecipientList", "All (default settings);max@example.org;");
  auto original = deliver();
  original->Display();
  auto forward = maildir::respond(original, Response::Forward);
  ASSERT_TRUE(forward);
  EXPECT_EQ(mark(forward, "QuillboxCheck"), "New");
  EXPECT_FALSE(timerPending());

  forward->SetTo("otto@example.org");
  EXPECT_TRUE(timerPending());
  ASSERT_TRUE(tick());
  EXPECT_EQ(mark(forward, "QuillboxCheck"), "<none>");

  // Handled: a later change of the To line starts nothing.
  forward->SetTo("anna@example.org");
  EXPECT_FALSE(timerPending());
}

TEST_F(Tracking, ToChangesWhileTheAddinSavesAreIgnored) {
  env.ctx().settings.set("Recipients", "RecipientList", "a;b;");
  auto original = deliver();
  original->Display();
  auto forward = maildir::respond(original, Response::Forward);
  // A change to To while state.saving is set starts no timer; the flag is cleared again
  // afterwards.
  env.ctx().state.saving = true;
  forward->SetTo("otto@example.org");
  EXPECT_FALSE(timerPending());
  env.ctx().state.saving = false;
}

TEST_F(Tracking, ProgramBuiltDraftIsDestroyedWhenItsWindowCloses) {
  auto original = deliver();
  original->Display();
  auto reply = maildir::respond(original, Response::Reply);
  ASSERT_TRUE(tick());
  // The reply handling saves the new mail itself and lists it as its own.
  env.ctx().state.saving = true;
  reply->Save();
  env.ctx().state.saving = false;
  const std::string entryId = reply->EntryID();
  ASSERT_FALSE(entryId.empty());
  // Listing the entry ID under EntryIDs claims the draft for the add-in, so closing its window
  // with olDiscard deletes the draft for good and drops the register entry.
  env.ctx().settings.set("EntryIDs", entryId, "1");
  auto drafts = env.application->Session()->GetDefaultFolder(ol::olFolderDrafts);
  ASSERT_EQ(drafts->Items()->Count(), 1);

  reply->GetInspector()->Close(ol::olDiscard);
  EXPECT_EQ(drafts->Items()->Count(), 0);
  EXPECT_EQ(env.ctx().settings.get("EntryIDs", entryId), "");
  auto deleted = env.application->Session()->GetDefaultFolder(ol::olFolderDeletedItems);
  EXPECT_EQ(deleted->Items()->Count(), 0);  // gone for good, not moved
}

TEST_F(Tracking, SavingByTheUserTakesTheDraftOffTheRegister) {
  auto original = deliver();
  original->Display();
  auto reply = maildir::respond(original, Response::Reply);
  env.ctx().state.saving = true;
  reply->Save();
  env.ctx().state.saving = false;
  env.ctx().settings.set("EntryIDs", reply->EntryID(), "1");
  // This save is made with state.saving clear, so it counts as the user's and removes the EntryIDs
  // entry; the later discard therefore keeps the draft.
  reply->SetSubject("RE: Offer, accepted");
  reply->Save();  // the user's save: the mail is the user's now
  EXPECT_EQ(env.ctx().settings.get("EntryIDs", reply->EntryID()), "");
  reply->GetInspector()->Close(ol::olDiscard);
  auto drafts = env.application->Session()->GetDefaultFolder(ol::olFolderDrafts);
  EXPECT_EQ(drafts->Items()->Count(), 1);  // kept
}

TEST_F(Tracking, SendAttachmentAddAndOpenPassThroughTheWrappers) {
  // Sending through sendFromWindow, with an attachment added and the attachment-name option on,
  // closes the window and leaves one item in the Outbox.
  env.ctx().settings.setBool("Options", "OptionsCheckBoxInsertAttachmentsName", true);
  auto mail = std::dynamic_pointer_cast<ol::MailItem>(env.application->CreateItem(0));
  mail->SetSubject("Re: Report");
  mail->SetTo("otto@example.org");
  mail->Display();
  test::writeFile(env.dir / "report.txt", "numbers");
  mail->Attachments()->Add((env.dir / "report.txt").string());
  auto inspector = mail->GetInspector();
  ASSERT_TRUE(maildir::sendFromWindow(inspector));
  EXPECT_EQ(env.application->Inspectors()->Count(), 0);
  auto outbox = env.application->Session()->GetDefaultFolder(ol::olFolderOutbox);
  EXPECT_EQ(outbox->Items()->Count(), 1);
}

TEST_F(Tracking, WrapperKeysCountOnAndWrapAroundAt16Bits) {
  clsInspWraps& wraps = env.addin.inspWraps();
  // Keys are 16-bit: starting at 65535, the first wrapper takes 65535 and the next key wraps to 0,
  // which the second takes, leaving 1.
  wraps.setNextKey(65535);
  auto first = deliver();
  first->Display();
  EXPECT_EQ(wraps.nextKey(), 0);
  auto second = deliver();
  second->Display();
  EXPECT_EQ(wraps.nextKey(), 1);
  EXPECT_EQ(wraps.Count(), 2u);
  // Closing a wrapped inspector removes its wrapper from the collection.
  first->GetInspector()->Close(ol::olDiscard);
  EXPECT_EQ(wraps.Count(), 1u);
}

// Closing an item window is handled like the item's other events: the host's prompts are off
// while the handler looks at the mail and on again afterwards.
TEST_F(Tracking, ClosingAnItemWindowTurnsTheHostsPromptsBackOn) {
  auto original = deliver();
  original->Display();
  ASSERT_TRUE(env.ctx().securityManager);
  // The warnings are switched off by hand; the close handler must leave them switched back on.
  env.ctx().securityManager->SetDisableOOMWarnings(true);
  original->GetInspector()->Close(ol::olDiscard);
  EXPECT_FALSE(env.ctx().securityManager->DisableOOMWarnings());
}

// A window that says whether Word edits its item, as an old host's windows do.
class WordWindow : public maildir::MaildirInspector {
 public:
  // Passes an empty first argument and the item to MaildirInspector, and answers EditorType and
  // IsWordMail with the fixed values given.
  WordWindow(Ref<ol::OutlookItem> item, int editorType, bool wordMail)
      : MaildirInspector({}, std::move(item)), editorType_(editorType), wordMail_(wordMail) {}
  int EditorType() override { return editorType_; }
  bool IsWordMail() override { return wordMail_; }

 private:
  int editorType_;
  bool wordMail_;
};

// The forward hint asks whether Word edits the forward itself: its own window must use Word as
// its editor and be a Word mail.
TEST_F(Tracking, WordEditsAMailOnlyWhenItsWindowSaysSoOnOldHosts) {
  auto mail = deliver();
  const struct {
    int editorType;
    bool wordMail;
    bool word;
  } cases[] = {{ol::olEditorWord, true, true},
               {ol::olEditorWord, false, false},
               {ol::olEditorHTML, true, false}};
  // Only the row with olEditorWord and IsWordMail true gives true; if either check fails, or the
  // window is null, the result is false.
  for (const auto& c : cases) {
    EXPECT_EQ(IsWordEditorWindow(std::make_shared<WordWindow>(mail, c.editorType, c.wordMail)),
              c.word);
  }
  EXPECT_FALSE(IsWordEditorWindow(nullptr));

  // Hosts above version 11 edit every mail with Word; older ones ask the mail's window, and
  // this host's windows never use Word.
  env.ctx().state.hostMajorVersion = 16;
  EXPECT_TRUE(WordIsEditor(env.ctx(), mail));
  env.ctx().state.hostMajorVersion = 11;
  EXPECT_FALSE(WordIsEditor(env.ctx(), mail));
}

TEST_F(Tracking, LastItemWindowClosingWithoutExplorerWindsDown) {
  auto original = deliver();
  original->Display();
  maildir::respond(original, Response::Reply);
  ASSERT_TRUE(timerPending());
  ASSERT_TRUE(env.windows.requestClose(explorer));
  EXPECT_FALSE(timerPending());  // the explorer's close stopped the timer
  // With the explorer gone, the original's window closes and then the reply's, now Item(1); the
  // count reaching zero shows that the last close ran without any explorer.
  original->GetInspector()->Close(ol::olDiscard);
  env.application->Inspectors()->Item(1)->Close(ol::olDiscard);
  EXPECT_EQ(env.application->Inspectors()->Count(), 0);
}

}  // namespace
}  // namespace qb
