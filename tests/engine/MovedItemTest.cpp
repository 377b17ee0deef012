/*
 * Tests GetMovedItem, which moves a received mail to the target folder named in the receive
 * options, or leaves it where it is. SetUp sets the default entry and turns the move option on,
 * moveTo sets the target path under the "Test" key that every call passes as its name, and
 * pickFolders scripts the store's folder picker. One test covers a root folder as target, where
 * the user must pick another folder or give up. The other walks a table of options: the ignore
 * flag and mails that lie in Sent Items.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ItemTests.h"
#include "engine/MovedItem.h"
#include "engine/SwapOutFixture.h"
#include "forms/MessageBox.h"
#include "host/Lifecycle.h"

namespace qb::test {
namespace {

class MovedItemTest : public SwapOutFixture {
 protected:
  // The base SetUp runs first because it creates ctx, which the lines after it use.
  void SetUp() override {
    SwapOutFixture::SetUp();
    ctx->state.entry = defaultEntry();
    setReceive(defaultEntry(), "ReceiveOptionsCheckBoxMoveFolder", "True");
  }
  void moveTo(const std::string& path) {
    // The "Test:" prefix matches the name "Test" passed to GetMovedItem in every call here.
    setReceive(defaultEntry(), "Test:ReceiveOptionsTextBoxSaveFolderFolderPath", path);
  }
  // The store's folder picker answers with these folders in turn, then cancels.
  void pickFolders(const std::vector<Ref<ol::Folder>>& folders) {
    picks_ = folders;
    // Each picker call takes the next queued folder and returns nullptr once the queue is empty,
    // which GetMovedItem treats as a cancel.
    env->components.folderPicker = [this](Ref<safe::RDOFolder>) -> Ref<safe::RDOFolder> {
      if (picks_.empty()) return nullptr;
      Ref<ol::Folder> next = picks_.front();
      picks_.erase(picks_.begin());
      // The host folder is turned into the store's own folder object through its EntryID and
      // StoreID.
      return StartRDOSession(*ctx)->GetFolderFromID(next->EntryID(), next->StoreID());
    };
  }
  // The lookup creates missing levels, so "\\Mail\\Archive" exists once this returns.
  Ref<ol::Folder> folder(const std::string& path) { return GetFolderFromFolderPath(*ctx, path); }

 private:
  std::vector<Ref<ol::Folder>> picks_;
};

TEST_F(MovedItemTest, ARootFolderAsTargetLetsTheUserPickAMailFolder) {
  Ref<ol::Folder> root = folder("\\\\Mail");
  Ref<ol::Folder> archive = folder("\\\\Mail\\Archive");
  moveTo("\\\\Mail");
  // The first pick is the root again and is not taken; the picker is asked again and Archive is
  // accepted.
  pickFolders({root, archive});
  env->ui.answerMsgBox(forms::vbOK, "It is not possible to move e-mails to the root folder.");
  auto mail = deliver(receivedMail("Root", {{.name = "a.pdf", .bytes = "x"}}));
  auto moved = GetMovedItem(*ctx, mail, "Test", false);
  EXPECT_EQ(moved->Parent()->FolderPath(), "\\\\Mail\\Archive");
  EXPECT_EQ(moved->Subject(), "Root");
  EXPECT_EQ(reread("Root")->Parent()->FolderPath(), "\\\\Mail\\Archive");
  env->ui.verify();

  pickFolders({});  // the user gives up: the mail stays where it is
  // With nothing queued the picker cancels and the mail stays in Archive.
  auto stays = GetMovedItem(*ctx, moved, "Test", false);
  EXPECT_EQ(stays->Parent()->FolderPath(), "\\\\Mail\\Archive");
}

TEST_F(MovedItemTest, MailsStayWhenOptionsSaySo) {
  struct Case {
    const char* what;
    std::string maildirFolder;  // where the mail lies
    bool ignore;
    bool sentFolderOption;
    std::string target;
    std::string expected;
  } cases[] = {
      {"moved", "", false, true, "\\\\Mail\\Done", "\\\\Mail\\Done"},
      {"ignore options", "", true, true, "\\\\Mail\\Done", ""},
      {"in Sent Items", ".Sent Items", false, true, "\\\\Mail\\Done", "\\\\Mail\\Sent Items"},
      {"Sent Items moved too", ".Sent Items", false, false, "\\\\Mail\\Done", "\\\\Mail\\Done"},
  };
  // A new subject per row keeps each row's mail apart from the earlier ones.
  int n = 0;
  for (const Case& c : cases) {
    moveTo(c.target);
    setReceive(defaultEntry(), "ReceiveOptionsCheckBoxSentFolder",
               c.sentFolderOption ? "True" : "False");
    const std::string subject = "Case " + std::to_string(++n);
    auto mail = deliver(receivedMail(subject, {{.name = "a.pdf", .bytes = "x"}}), c.maildirFolder);
    const std::string before = mail->Parent()->FolderPath();
    auto result = GetMovedItem(*ctx, mail, "Test", c.ignore);
    // An empty expected path means the mail must stay in the folder it was delivered to.
    EXPECT_EQ(result->Parent()->FolderPath(), c.expected.empty() ? before : c.expected) << c.what;
  }
}

}  // namespace
}  // namespace qb::test
