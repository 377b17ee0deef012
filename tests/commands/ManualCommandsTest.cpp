/*
 * Checks that the add-in's manual commands, reached by ribbon clicks and by the classic
 * command-bar buttons, show the right message, form or file. The fixture starts the host with a
 * single rule filing "*.pdf", connects the add-in, opens an explorer on the Inbox, and offers
 * helpers to select or open mails, press ribbon controls and read a mail's info attachment. Each
 * test queues the answers for message boxes on env->ui before the click that raises them. It then
 * reads the results from the transcript of shown dialogs and from env->shell's list of opened
 * paths, and ends with env->ui.verify().
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "commands/CommandBar.h"
#include "commands/ManualCommands.h"
#include "commands/Ribbon.h"
#include "engine/AttachmentComment.h"
#include "engine/SwapOutFixture.h"
#include "forms/MessageBox.h"
#include "linux/maildir/MaildirUi.h"

namespace qb::test {
namespace {

using Names = std::vector<std::string>;

// Bytes of the PDF attachments; after a mail is swapped out, the filed copy is compared with them
// byte for byte.
const std::string kPdf = "%PDF-1.4\n% a small document\n";
// A PNG header of a 3 x 2 picture; the page needs no more than its size.
const std::string kPng =
    std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x03\0\0\0\x02\x08\x02\0\0\0", 26);

// Ribbon control handed straight to the add-in's RibbonHandler; only its Id, which picks the
// operation, and its Tag, where "inspector" makes it act on the open item window, are provided.
class FakeControl : public ol::RibbonControl {
 public:
  FakeControl(std::string id, std::string tag) : id_(std::move(id)), tag_(std::move(tag)) {}
  std::string Id() override { return id_; }
  std::string Tag() override { return tag_; }

 private:
  std::string id_, tag_;
};

// A mail signed with S/MIME: its attachment lies inside the signed part.
std::string SignedMail(const std::string& subject) {
  // The attachment sits in a multipart/mixed part inside multipart/signed, next to a separate
  // signature part; the test expects only a.pdf to be listed as an attachment.
  return "From: Tomas Reller <tomas@reller.example>\r\n"
         "To: Anna Berg <anna@berg.example>\r\n"
         "Subject: " +
         subject +
         "\r\n"
         "MIME-Version: 1.0\r\n"
         "Content-Type: multipart/signed; protocol=\"application/pkcs7-signature\"; "
         "micalg=sha-256; boundary=\"s1\"\r\n\r\n"
         "--s1\r\n"
         "Content-Type: multipart/mixed; boundary=\"m1\"\r\n\r\n"
         "--m1\r\nContent-Type: text/plain\r\n\r\nSigned text\r\n"
         "--m1\r\nContent-Type: application/pdf; name=\"a.pdf\"\r\n"
         "Content-Disposition: attachment; filename=\"a.pdf\"\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n"
         "--m1--\r\n"
         "--s1\r\nContent-Type: application/pkcs7-signature; name=\"smime.p7s\"\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\nMIAGCSqGSIb3DQEHAqCAMIACAQEx\r\n"
         "--s1--\r\n";
}

// Fixture for the command tests; startHost must run before select, click or open, since they use
// env and explorer set up there.
class ManualCommands : public SwapOutFixture {
 protected:
  // The host of the given version, started as the mail program starts it, with its main
  // window open on the Inbox.
  void startHost(const std::string& version = "16.0") {
    EnvironmentOptions options;
    options.version = version;
    // The "Files" folder is created after start(), which sets up dir, so the rules' filing target
    // exists before any swap-out.
    start(options);
    files = dir / "Files";
    std::filesystem::create_directories(files);
    setRules(defaultEntry(), {{"Default Rule", "*.pdf", 0}});
    // The add-in is connected before the explorer opens; the first test finds the add-in's
    // "Quillbox" command bar on this explorer.
    env->connect();
    explorer = env->openExplorer();
    explorer->Activate();
  }
  void select(const Ref<ol::OutlookItem>& item) {
    // The cast holds because the host here is the maildir one; the selection replaces any earlier
    // one.
    std::dynamic_pointer_cast<maildir::MaildirExplorer>(explorer)->select({item});
  }
  void click(const std::string& id, const std::string& tag = "") {
    // An empty tag stands for the explorer's ribbon; "inspector" for the item window.
    env->addin.RibbonHandler(std::make_shared<FakeControl>(id, tag));
  }
  Ref<ol::Inspector> open(const Ref<ol::OutlookItem>& item) {
    // The window is returned so a test can close it; tests that keep it open leave it for the next
    // click on the inspector.
    return env->application->Inspectors()->Add(item);
  }
  // A mail swapped out before: a.pdf filed into the rules' folder, its record in the mail.
  Ref<ol::MailItem> filedMail(const std::string& subject) {
    // EXPECT rather than ASSERT because a fatal assertion cannot return from a function with a
    // value.
    auto mail = deliver(receivedMail(subject, {{.name = "a.pdf", .bytes = kPdf}}));
    EXPECT_TRUE(swapOut(mail));
    return mail;
  }
  // Where the default filing scheme puts a file of the Inbox.
  std::string filedFolder() const { return (files / "Test/Mail/Inbox").string() + "/"; }
  // Attachments are indexed from 1; the first whose file name is kInfoFileName is saved to
  // dir/info.txt and read back, and "" means the mail has no info file.
  std::string infoFile(const Ref<ol::OutlookItem>& mail) {
    auto attachments = mail->Attachments();
    for (long i = 1; i <= attachments->Count(); ++i) {
      if (attachments->Item(i)->FileName() != kInfoFileName) continue;
      attachments->Item(i)->SaveAsFile((dir / "info.txt").string());
      return readFile(dir / "info.txt");
    }
    return "";
  }
  // Null when nothing was shown yet; callers check the transcript's size or only dereference it in
  // a failure message.
  const forms::Shown* lastShown() const {
    const auto& shown = env->ui.transcript();
    return shown.empty() ? nullptr : &shown.back();
  }

  // Set by startHost; the tests' selections go to it.
  Ref<ol::Explorer> explorer;
};

// Each button and menu entry of the ribbon, and each button of the classic bars, reaches the
// operation it names: what the operation shows, opens or changes is seen afterwards.
TEST_F(ManualCommands, EveryButtonReachesItsOperation) {
  // Started as version 12.0; the test then looks up the classic "Quillbox" command bar on the
  // explorer.
  startHost("12.0");
  auto plain = deliver(receivedMail("Plain", {}));
  auto docs = deliver(receivedMail("Docs", {{.name = "b.doc", .bytes = "doc"}}));
  auto photo =
      deliver(receivedMail("Photo", {{.name = "pic.png", .bytes = kPng, .type = "image/png"}}));
  auto filed = filedMail("Filed");
  const std::string folder = filedFolder();
  const std::string lastSaved = folder + "a.pdf";
  // Points at the a.pdf that filedMail just filed, so OpenAttachment opens an existing file rather
  // than falling back to its folder.
  ctx->settings.set("General", "LastSavedAttachment", lastSaved);

  // Message and Form are read from the dialog transcript, Opened from the paths handed to the
  // shell.
  enum class Seen { Message, Form, Opened };
  struct Row {
    const char* ribbonId;    // "" not on the ribbon
    const char* tag;         // "inspector": works on the open item window
    const char* barCommand;  // the explorer bar's command; nullptr not on it
    Ref<ol::MailItem> mail;  // selected, or opened for "inspector"
    Seen seen;
    std::string expected;  // in the message, the form's name or the path opened
    // Answered for rows of kind Message; the DeleteAttachments row answers vbNo, so docs keeps its
    // attachment for the second pass over the bar.
    int answer = forms::vbOK;
  };
  // Each row runs once by its ribbon id; rows with a bar command run a second time through the
  // bar. An empty bar command is the main button, whose tag is the prefix plus key alone. The
  // filed mail carries only its record, hence "No attachments to save."
  const std::vector<Row> rows = {
      {"Quillbox", "", "", plain, Seen::Form, "frmSwapOut"},
      {"ContextSaveAttachments", "", nullptr, plain, Seen::Form, "frmSwapOut"},
      {"Context2SaveAttachments", "", nullptr, plain, Seen::Form, "frmSwapOut"},
      {"SaveAttachments", "", "SaveAttachments", filed, Seen::Message, "No attachments to save."},
      {"OpenAttachment", "", "OpenAttachment", plain, Seen::Opened, lastSaved},
      {"OpenAttachmentsFolder", "", "OpenAttachmentsFolder", filed, Seen::Opened, folder},
      {"PrintAttachments", "", "PrintAttachments", plain, Seen::Message,
       "No printable attachments found."},
      {"ViewPictures", "", "ViewPictures", photo, Seen::Opened,
       (dir / "Documents/Korvex/Quillbox/~tmp/pictureview.html").string()},
      {"DeleteAttachments", "", "DeleteAttachments", docs, Seen::Message,
       "Do you really want to delete all attachments", forms::vbNo},
      {"Setup", "", "Setup", plain, Seen::Form, "frmSetupBeginner"},
      {"Help", "", "Help", plain, Seen::Message, "The help file could not be found."},
      {"Quillbox", "inspector", nullptr, plain, Seen::Message, "No attachments found."},
      {"OpenAttachmentsFolder", "inspector", nullptr, filed, Seen::Opened, folder},
      {"InsertAttachmentsNames", "inspector", nullptr, plain, Seen::Message,
       "No attachments found."},
      {"PrintAttachments", "inspector", nullptr, plain, Seen::Message,
       "No printable attachments found."},
      {"ViewPictures", "inspector", nullptr, plain, Seen::Message,
       "Sorry, no valid pictures were found."},
      {"DeleteAttachments", "inspector", nullptr, plain, Seen::Message,
       "No attachments found.\r\n\r\nTip: Hold down the SHIFT key"},
      {"Setup", "inspector", nullptr, plain, Seen::Form, "frmSetupBeginner"},
  };
  auto bar = explorer->CommandBars()->Item("Quillbox");
  ASSERT_TRUE(bar);
  // The suffix shared by every control of the bar, taken from the first control's tag; e.g. a
  // first tag "cbbExplorerQuillbox" + K gives the SaveAttachments button the tag
  // "cbbExplorerQuillboxSaveAttachments" + K.
  const std::string key =
      bar->Controls()->Item(1)->Tag().substr(std::string("cbbExplorerQuillbox").size());

  // Pass 0 presses the ribbon, pass 1 the command bar; bar-less rows are skipped in pass 1.
  for (int way = 0; way < 2; ++way) {
    for (const Row& row : rows) {
      if (way == 1 && !row.barCommand) continue;
      SCOPED_TRACE(std::string(way == 0 ? "ribbon " : "bar ") + row.ribbonId + " " + row.tag);
      Ref<ol::Inspector> window;
      if (std::string(row.tag) == "inspector") {
        window = open(row.mail);
      } else {
        select(row.mail);
      }
      if (row.seen == Seen::Message) env->ui.answerMsgBox(row.answer, row.expected);
      // Counts taken before the click, so only what this click added is checked.
      const std::size_t shownBefore = env->ui.transcript().size();
      const std::size_t openedBefore = env->shell.opened.size();
      if (way == 0) {
        click(row.ribbonId, row.tag);
      } else {
        bar->FindControl(0, 0, std::string("cbbExplorerQuillbox") + row.barCommand + key)
            ->Execute();
      }
      switch (row.seen) {
        case Seen::Message:
        case Seen::Form:
          ASSERT_GT(env->ui.transcript().size(), shownBefore);
          // For a form the transcript's buttons field is searched for the form's name, for a
          // message its text for the expected part.
          EXPECT_NE((row.seen == Seen::Form ? lastShown()->buttons : lastShown()->text)
                        .find(row.expected),
                    std::string::npos)
              << forms::describe(*lastShown());
          break;
        case Seen::Opened:
          // Exactly one path handed to the shell by this click.
          ASSERT_EQ(env->shell.opened.size(), openedBefore + 1);
          EXPECT_EQ(env->shell.opened.back(), row.expected);
          break;
      }
      // Closed without saving so the next row starts with no item window open.
      if (window) window->Close(ol::olDiscard);
      // A modeless dialog brought to the front would answer every later press of its button.
      if (row.seen == Seen::Form) ctx->forms.unload(row.expected);
    }
  }
  // Run once after both passes, covering every answer queued for the message rows.
  env->ui.verify();
}

TEST_F(ManualCommands, ShiftProcessingStopsAtASignedMail) {
  startHost();
  auto signedMail = deliver(SignedMail("Signed"));
  ASSERT_EQ(attachmentNames(signedMail), Names{"a.pdf"});
  // SHIFT held, CTRL not; the first flag is SHIFT, as the deletion test below also relies on.
  env->keys.set(true, false);
  select(signedMail);
  click("Quillbox");
  // The message after << is only built when the expectation fails, that is when something was
  // shown, so lastShown() is not null there.
  EXPECT_TRUE(env->ui.transcript().empty()) << forms::describe(*lastShown());
  EXPECT_EQ(attachmentNames(reread("Signed")), Names{"a.pdf"});
  // The signed mail keeps its attachment and nothing reaches the filing folder.
  EXPECT_TRUE(filed().empty());

  // The same click on a plain mail reaches the manual save: each attachment is offered for a
  // place of the user's choosing (here the user cancels).
  select(deliver(receivedMail("Unsigned", {{.name = "c.pdf", .bytes = kPdf}})));
  // An empty answer to the file dialog is the user's cancel.
  env->ui.answerFileDialog({});
  click("Quillbox");
  ASSERT_FALSE(env->ui.transcript().empty());
  EXPECT_EQ(lastShown()->kind, forms::Shown::Kind::FileDialog);
  // The click stores SHIFT in the settings while it runs; after it, "False" must be back.
  EXPECT_EQ(ctx->settings.get("General", "SHIFT"), "False") << "put back at the end";
  env->ui.verify();
}

// The processing button of an open mail: swapped-out files come back, the next press files
// them again by the rules.
TEST_F(ManualCommands, TheProcessButtonOfAnOpenMailImportsThenSwapsOut) {
  startHost();
  auto mail = filedMail("Round");
  open(mail);
  // First press on a swapped-out mail brings a.pdf back into the mail and removes its comment from
  // the body.
  click("Quillbox", "inspector");
  EXPECT_EQ(attachmentNames(mail), Names{"a.pdf"});
  EXPECT_EQ(mail->Body().find("a.pdf"), std::string::npos) << "the comment is gone";
  // Second press files a.pdf again by the "*.pdf" rule, leaving only the record attachment in the
  // mail.
  click("Quillbox", "inspector");
  EXPECT_EQ(attachmentNames(mail), (Names{"Quillbox.txt"}));
  EXPECT_EQ(readFile(filedFolder() + "a.pdf"), kPdf);
  env->ui.verify();
}

// The other ways of the processing button: an open dialog comes to the front, a mail being
// written goes to the dialog for its window, and CTRL inserts the attachment names.
TEST_F(ManualCommands, TheProcessButtonsOtherWays) {
  startHost();
  auto docs = deliver(receivedMail("Docs", {{.name = "b.doc", .bytes = "doc"}}));
  select(docs);
  // b.doc matches no rule, so the click opens the frmSwapOut dialog, which stays loaded.
  click("Quillbox");
  ASSERT_EQ(env->ui.transcript().size(), 1u);
  // A reference into the map, used below to unload the same dialog.
  auto& dialog = ctx->modelessForms["frmSwapOut"];
  ASSERT_TRUE(dialog && dialog->loaded());
  open(docs);
  // With the dialog still loaded, the inspector's button brings it forward instead of processing
  // the open mail.
  click("Quillbox", "inspector");
  ASSERT_EQ(env->ui.transcript().size(), 2u) << "the open dialog, not the mail";
  EXPECT_EQ(lastShown()->buttons, "frmSwapOut");
  EXPECT_EQ(attachmentNames(docs), Names{"b.doc"});
  // Unloaded so the next press loads a fresh dialog rather than raising this one.
  dialog->unload();

  writeFile(dir / "b.doc", "doc");
  // Item type 0 gives a new mail being written; its attachment is added from a file on disk.
  auto draft = std::dynamic_pointer_cast<ol::MailItem>(env->application->CreateItem(0));
  draft->SetBody("Text\r\n");
  draft->Attachments()->Add((dir / "b.doc").string());
  auto window = open(draft);
  click("Quillbox", "inspector");
  ASSERT_EQ(env->ui.transcript().size(), 3u);
  EXPECT_EQ(lastShown()->buttons, "frmSwapOut");
  EXPECT_EQ(attachmentNames(draft), Names{"b.doc"}) << "nothing filed from a mail being written";
  // Unloaded again, so the CTRL press below meets no open dialog.
  ctx->modelessForms["frmSwapOut"]->unload();

  // CTRL held, SHIFT not: the names are inserted and no dialog is shown, so the transcript stays
  // at three.
  env->keys.set(false, true);
  click("Quillbox", "inspector");
  // rfind with position 0 succeeds only at the start, so this checks the body begins with the
  // inserted names.
  EXPECT_EQ(draft->Body().rfind(" (see attachment b.doc)Text", 0), 0u) << draft->Body();
  EXPECT_EQ(env->ui.transcript().size(), 3u);
  env->ui.verify();
}

TEST_F(ManualCommands, NamesGoIntoAnOpenComposeWindowAtTheCursor) {
  startHost();
  std::filesystem::create_directories(dir / "out");
  writeFile(dir / "out/a.pdf", kPdf);
  writeFile(dir / "out/b.doc", "doc");
  auto mail = std::dynamic_pointer_cast<ol::MailItem>(env->application->CreateItem(0));
  mail->SetBody("Hello Anna,\r\nkind regards\r\n");
  mail->Attachments()->Add((dir / "out/a.pdf").string());
  mail->Attachments()->Add((dir / "out/b.doc").string());
  auto window = std::dynamic_pointer_cast<maildir::MaildirInspector>(open(mail));
  // Cursor right after "Hello Anna,", where each insertion below is expected.
  window->setCursor(std::string("Hello Anna,").size());

  struct Case {
    const char* templateText;  // "" leaves the default
    std::string inserted;
  } cases[] = {
      {"", " (see attachments a.pdf; b.doc)"},
      {" Attachment: %n ENTER", " Attachment: a.pdf\r\nb.doc\r\n"},
      {"   ", "a.pdf; b.doc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templateText);
    // The setting persists between cases, so the default case has to come first.
    if (*c.templateText)
      ctx->settings.set("Options", "OptionsTextBoxInsertAttachmentsNameEnglish", c.templateText);
    const std::string before = mail->Body();
    // Read each time because an earlier insertion may have moved the cursor.
    const std::size_t at = window->cursor();
    click("InsertAttachmentsNames", "inspector");
    EXPECT_EQ(env->clipboard.text(), c.inserted);
    // The body must equal the old one with exactly the clipboard text put in at the cursor.
    EXPECT_EQ(mail->Body(), std::string(before).insert(at, c.inserted));
  }

  // Added by the user with automatic insertion on: a name the text already carries in front
  // of the quoted mail is put on the clipboard but not inserted again.
  ctx->settings.set("Options", "OptionsTextBoxInsertAttachmentsNameEnglish",
                    " (see attachment %n)");
  writeFile(dir / "out/report.pdf", kPdf);
  mail->SetBody("See (see attachment report.pdf)\r\n-----Original Message-----\r\nold\r\n");
  const std::string body = mail->Body();
  // Automatic insertion on: adding an attachment now triggers the insertion without a click.
  ctx->settings.setBool("Options", "OptionsCheckBoxInsertAttachmentsName", true);
  mail->Attachments()->Add((dir / "out/report.pdf").string());
  EXPECT_EQ(env->clipboard.text(), " (see attachment report.pdf)");
  // The name already stands in front of the "-----Original Message-----" line, so only the
  // clipboard gets it.
  EXPECT_EQ(mail->Body(), body);
  // Not yet there: inserted where the cursor stands.
  mail->SetBody("Hi\r\n");
  // Cursor after "Hi", so the name lands before the line break.
  window->setCursor(2);
  writeFile(dir / "out/plan.pdf", kPdf);
  mail->Attachments()->Add((dir / "out/plan.pdf").string());
  EXPECT_EQ(mail->Body(), "Hi (see attachment plan.pdf)\r\n");
  env->ui.verify();
}

TEST_F(ManualCommands, TheLastSavedAttachmentAndItsFolderOpen) {
  startHost();
  const std::string pdf = (files / "Offer.PDF").string();
  writeFile(pdf, kPdf);
  ctx->settings.set("General", "LastSavedAttachment", pdf);
  // The file exists, so the file itself is opened.
  click("OpenAttachment");
  env->keys.set(false, true);
  // With CTRL the folder of the last saved file opens instead.
  click("OpenAttachment");
  env->keys.set(false, false);
  std::filesystem::remove(pdf);
  // The file is gone, so the click falls back to its folder.
  click("OpenAttachment");
  EXPECT_EQ(env->shell.opened, (Names{pdf, files.string() + "/", files.string() + "/"}));

  // A type that runs when opened is opened only when the user says so.
  const std::string exe = (files / "setup.exe").string();
  writeFile(exe, "MZ");
  ctx->settings.set("General", "LastSavedAttachment", exe);
  // A runnable type asks first; answering No opens nothing, so three paths stay recorded.
  env->ui.answerMsgBox(forms::vbNo, "Do you really want to open this file?\r\n\r\nsetup.exe");
  click("OpenAttachment");
  EXPECT_EQ(env->shell.opened.size(), 3u);
  EXPECT_EQ(lastShown()->title, "Open blocked attachment!");
  // Default button 2, so pressing Enter picks No.
  EXPECT_EQ(lastShown()->defaultButton, 2);
  env->ui.answerMsgBox(forms::vbYes, "setup.exe");
  click("OpenAttachment");
  EXPECT_EQ(env->shell.opened.back(), exe);
  env->ui.verify();
}

TEST_F(ManualCommands, TheFoldersOfAMailsStoredFilesOpenOnceEach) {
  startHost();
  auto mail = deliver(receivedMail("Five", {}));
  std::string records;
  Names expected;
  for (int i = 1; i <= 5; ++i) {
    const std::string folder = (files / ("F" + std::to_string(i))).string() + "/";
    expected.push_back(folder);
    // Six records over five folders: F2 holds x.pdf and y.pdf, yet the question counts 5 folders
    // and each is opened once, in record order.
    records += "09.03.2009 12:00:00;saved;" + folder + "x.pdf;x.pdf;5;5 Byte;;;\r\n";
    if (i == 2) records += "09.03.2009 12:00:00;saved;" + folder + "y.pdf;y.pdf;5;5 Byte;;;\r\n";
  }
  InsertAttachmentsInfos(*ctx, mail, records);
  // Saved so the records written into the mail are stored before the command reads them.
  mail->Save();
  select(mail);
  env->ui.answerMsgBox(forms::vbNo, "Open 5 folders now?");
  click("OpenAttachmentsFolder");
  EXPECT_TRUE(env->shell.opened.empty());
  env->ui.answerMsgBox(forms::vbYes, "Open 5 folders now?");
  click("OpenAttachmentsFolder");
  EXPECT_EQ(env->shell.opened, expected);

  // A mail with an attachment but no records of saved files gets the message instead of any
  // folder.
  select(deliver(receivedMail("None", {{.name = "b.doc", .bytes = "doc"}})));
  env->ui.answerMsgBox(forms::vbOK, "No saved attachments found");
  click("OpenAttachmentsFolder");
  env->ui.verify();
}

TEST_F(ManualCommands, DeletingAllAttachmentsLeavesDeletedRecords) {
  startHost();
  auto mail = deliver(receivedMail("Delete", {{.name = "a.pdf", .bytes = kPdf},
                                              {.name = "b.doc", .bytes = "doc"},
                                              {.name = "logo.png",
                                               .bytes = kPng,
                                               .type = "image/png",
                                               .disposition = "inline",
                                               .contentId = "logo@test"}}));
  select(mail);
  // Two answers queued in the order the dialogs come: the question, then the report.
  env->ui.answerMsgBox(forms::vbYes,
                       "Do you really want to delete all attachments from the selected e-mail?");
  env->ui.answerMsgBox(forms::vbOK, "Attachments were deleted.");
  click("DeleteAttachments");
  auto stored = reread("Delete");
  // The inline picture with a content id is kept without SHIFT; the two deleted files are replaced
  // by the record attachment.
  EXPECT_EQ(attachmentNames(stored), (Names{"Quillbox.txt", "logo.png"}));
  const std::string info = infoFile(stored);
  EXPECT_NE(info.find(";deleted;"), std::string::npos) << info;
  EXPECT_NE(info.find(";a.pdf;"), std::string::npos) << info;
  EXPECT_NE(info.find(";b.doc;"), std::string::npos) << info;

  // With SHIFT the embedded picture goes too, after its own question.
  env->keys.set(true, false);
  select(stored);
  env->ui.answerMsgBox(forms::vbYes,
                       "Do you really want to delete all attachments incl.\r\n"
                       "embedded from the selected e-mail?");
  env->ui.answerMsgBox(forms::vbOK, "Attachments were deleted.");
  click("DeleteAttachments");
  EXPECT_EQ(attachmentNames(reread("Delete")), Names{"Quillbox.txt"});
  // Released so the empty-selection case below runs without SHIFT.
  env->keys.set(false, false);

  // Nothing selected: the user is told to select a mail.
  std::dynamic_pointer_cast<maildir::MaildirExplorer>(explorer)->select({});
  env->ui.answerMsgBox(forms::vbOK, "To delete attachments please select an e-mail.");
  click("DeleteAttachments");
  env->ui.verify();
}

TEST_F(ManualCommands, PathExistComparesWholeFolders) {
  // Per the checks below, a folder counts only when it equals a listed entry exactly, trailing "/"
  // and case included.
  const Names folders = {"/a/b/", "/a/"};
  EXPECT_TRUE(PathExist("/a/", folders));
  EXPECT_FALSE(PathExist("/a/b", folders));
  EXPECT_FALSE(PathExist("/A/", folders));
}

}  // namespace
}  // namespace qb::test
