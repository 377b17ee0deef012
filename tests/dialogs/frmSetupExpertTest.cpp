/*
 * Drives the expert setup dialog the way a user would and checks the settings store afterwards.
 * The fixture opens the dialog through ShowFrmSetupExpert and finds it by name. On teardown it
 * unloads any form a test left open, first answering No to the save prompt when edits are pending,
 * and then verifies the queued UI answers. Pending edits are read from the ImageSave picture,
 * which is hidden while something is unsaved. The tests cover saving per page, the close and
 * entry-switch prompts, number checks, adding, resetting and deleting recipient entries, captions
 * in two languages, the size spinner, folder watching, and a separate processing run that uses an
 * entry made here.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apps/QuillboxProcess.h"
#include "dialogs/ExpertDialog.h"
#include "dialogs/frmSetupExpert.h"
#include "forms/ListControls.h"
#include "forms/MultiPage.h"
#include "forms/UserActions.h"
#include "monitor/FolderWatchers.h"
#include "settings/RecipientSettings.h"
#include "support/AddinEnvironment.h"
#include "support/TestMail.h"

namespace qb::test {
namespace {

using namespace forms;

// The default entry's name as the English dialog shows it and as the settings sections use it; in
// German the selector shows "Alle (Grundeinstellungen)" for the same entry.
constexpr const char* kDefault = "All (default settings)";

// The expert dialog opened as the settings button opens it, driven as a user drives it.
class ExpertDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { env.attach(); }
  // Runs after every test so a dialog one test leaves open does not carry into the next;
  // env.ui.verify runs whether or not a form was left.
  void TearDown() override {
    if (Form* form = ctx().forms.find("frmSetupExpert")) {
      // Whatever a test left pending is dropped.
      if (!form->get<Image>("ImageSave").visible()) env.ui.answerMsgBox(vbNo, "Save changes?");
      form->unload();
    }
    env.ui.verify();
  }

  AddinContext& ctx() { return env.ctx(); }
  // Throws instead of asserting, because gtest's ASSERT macros cannot be used in a function that
  // returns a reference; the cast gives access to frmSetupExpert members such as Recipient().
  frmSetupExpert& open() {
    ShowFrmSetupExpert(ctx(), nullptr, false);
    auto* form = dynamic_cast<frmSetupExpert*>(ctx().forms.find("frmSetupExpert"));
    if (!form) throw std::runtime_error("the dialog did not open");
    return *form;
  }
  std::string stored(const std::string& entry, const std::string& sub, const std::string& key) {
    return ctx().settings.get(settings::RecipientSection(entry, sub), key);
  }
  // ImageSave is visible only while nothing is unsaved, so a hidden image means pending edits.
  static bool pending(Form& form) { return !form.get<Image>("ImageSave").visible(); }
  // Both page helpers go through the user layer; an ASSERT failing inside a void helper ends only
  // the helper, not the calling test.
  static void page(Form& form, int index) {
    ASSERT_TRUE(user::selectPage(form, "SettingsMultiPage", index));
  }
  static void subPage(Form& form, int index) {
    ASSERT_TRUE(user::selectPage(form, "ReceiveMultiPage", index));
  }

  AddinEnvironment env;
};

TEST_F(ExpertDialogTest, OneOptionOfEveryPageIsSavedAndShownAgain) {
  frmSetupExpert& form = open();
  EXPECT_EQ(form.caption(), " Quillbox");
  EXPECT_EQ(ctx().settings.get("General", "Mode"), "Expert");
  // A freshly opened dialog has nothing pending; the first edit on any page changes that.
  EXPECT_FALSE(pending(form));
  page(form, kPageReceive);
  ASSERT_TRUE(user::type(form, "ReceiveTextBoxAttachmentsBiggerAsSize", "300"));
  EXPECT_TRUE(pending(form));
  page(form, kPageReply);
  ASSERT_TRUE(user::click(form, "ReplyOptionButtonAttachmentsSendBackNone"));
  page(form, kPageForward);
  ASSERT_TRUE(user::click(form, "ForwardCheckBoxRemoveComment"));
  page(form, kPageOptions);
  ASSERT_TRUE(user::click(form, "OptionsCheckBoxLinkAttachments"));
  page(form, kPageExtras);
  // One spin step up from the stored default gives the 360 checked below.
  ASSERT_TRUE(user::spinUp(form, "ExtrasSpinButtonMaxWidth"));
  ASSERT_TRUE(user::click(form, "CommandButtonSave"));
  EXPECT_FALSE(pending(form));
  ASSERT_TRUE(user::click(form, "CommandButtonExit"));
  EXPECT_FALSE(ctx().forms.find("frmSetupExpert"));

  EXPECT_EQ(stored(kDefault, "ReceiveSettings", "ReceiveTextBoxAttachmentsBiggerAsSize"), "300");
  EXPECT_EQ(stored(kDefault, "ReplySettings", "ReplyOptionButtonAttachments"), "None");
  // The forward check starts on, so the click turned it off.
  EXPECT_FALSE(ctx().settings.getBool(settings::RecipientSection(kDefault, "ForwardSettings"),
                                      "ForwardCheckBoxRemoveComment"));
  EXPECT_TRUE(ctx().settings.getBool("Options", "OptionsCheckBoxLinkAttachments"));
  EXPECT_EQ(ctx().settings.get("Options", "ExtrasTextBoxMaxWidth"), "360");
  // The page shown at closing is stored as "5" and comes back as kPageExtras on the next opening.
  EXPECT_EQ(ctx().settings.get("Settings", "SettingsMultiPage"), "5");

  frmSetupExpert& again = open();
  EXPECT_EQ(again.get<MultiPage>("SettingsMultiPage").value(), kPageExtras);
  EXPECT_EQ(again.get<TextBox>("ReceiveTextBoxAttachmentsBiggerAsSize").text(), "300");
  EXPECT_TRUE(again.get<OptionButton>("ReplyOptionButtonAttachmentsSendBackNone").value());
  EXPECT_FALSE(again.get<CheckBox>("ForwardCheckBoxRemoveComment").value());
  EXPECT_TRUE(again.get<CheckBox>("OptionsCheckBoxLinkAttachments").value());
  EXPECT_EQ(again.get<TextBox>("ExtrasTextBoxMaxWidth").text(), "360");
  EXPECT_FALSE(pending(again));
}

TEST_F(ExpertDialogTest, ClosingWithPendingChangesAsksAndDoesWhatTheAnswerSays) {
  struct Case {
    int answer;
    bool closed;
    std::string saved;
  };
  for (const Case& c :
       {Case{vbYes, true, "True"}, Case{vbNo, true, ""}, Case{vbCancel, false, ""}}) {
    SCOPED_TRACE(answerName(c.answer));
    // Removing the key first lets find() tell an unwritten value, read as "", from a written one
    // in every round.
    ctx().settings.remove("Options", "OptionsCheckBoxSensitivity");
    frmSetupExpert& form = open();
    page(form, kPageOptions);
    ASSERT_TRUE(user::click(form, "OptionsCheckBoxSensitivity"));
    env.ui.answerMsgBox(c.answer, "Save changes?");
    EXPECT_EQ(user::closeBox(form), c.closed);
    EXPECT_EQ(ctx().settings.find("Options", "OptionsCheckBoxSensitivity").value_or(""), c.saved);
    if (!c.closed) {
      // Every edit is still there.
      EXPECT_TRUE(form.get<CheckBox>("OptionsCheckBoxSensitivity").value());
      EXPECT_TRUE(pending(form));
      // The dialog left open by Cancel is closed with No, so the next round opens it anew.
      env.ui.answerMsgBox(vbNo, "Save changes?");
      ASSERT_TRUE(user::click(form, "CommandButtonExit"));
    }
  }
}

TEST_F(ExpertDialogTest, BadNumbersAreRefusedNamingTheFieldAndNothingIsWritten) {
  frmSetupExpert& form = open();
  page(form, kPageExtras);
  ASSERT_TRUE(user::click(form, "ExtrasCheckBoxAttachmentsFolderEmpty"));
  // Each value is either not a number or outside 1 to 999: letters, empty, the edges 0 and 1000,
  // and a negative.
  for (const char* bad : {"12a", "", "0", "1000", "-5"}) {
    ASSERT_TRUE(user::type(form, "ExtrasTextBoxAttachmentsFolderEmptyDays", bad));
    env.ui.answerMsgBox(vbOK,
                        "Please enter a number from 1 to 999 in the field \"Only if older than\".");
    // Saving from another page shows that the refusal switches back to the Extras page holding the
    // bad field.
    page(form, kPageReply);
    ASSERT_TRUE(user::click(form, "CommandButtonSave"));
    EXPECT_EQ(form.get<MultiPage>("SettingsMultiPage").value(), kPageExtras);
    EXPECT_FALSE(ctx().settings.find("Options", "ExtrasTextBoxAttachmentsFolderEmptyDays"));
  }
  // 999, the upper edge, is accepted and stored.
  ASSERT_TRUE(user::type(form, "ExtrasTextBoxAttachmentsFolderEmptyDays", "999"));
  ASSERT_TRUE(user::click(form, "CommandButtonSave"));
  EXPECT_EQ(ctx().settings.get("Options", "ExtrasTextBoxAttachmentsFolderEmptyDays"), "999");
}

TEST_F(ExpertDialogTest, SwitchingTheEntryWithPendingChangesAsksFirst) {
  // Two entries separated by a semicolon; the second has its own reply setting, so a successful
  // switch shows on the form.
  ctx().settings.set("Recipients", "RecipientList", std::string(kDefault) + ";anna@example.org");
  ctx().settings.set(settings::RecipientSection("anna@example.org", "ReplySettings"),
                     "ReplyOptionButtonAttachments", "AskUser");
  frmSetupExpert& form = open();
  page(form, kPageReply);
  ASSERT_TRUE(user::click(form, "ReplyOptionButtonAttachmentsSendBackAll"));

  // Cancel: the pages and the selector stay as they are.
  env.ui.answerMsgBox(vbCancel, "before you select another recipient.");
  // Index 1 is the second entry; after Cancel the selector still reports the default entry.
  ASSERT_TRUE(user::choose(form, "RecipientComboBox", 1));
  EXPECT_EQ(form.Recipient(), kDefault);
  EXPECT_TRUE(form.get<OptionButton>("ReplyOptionButtonAttachmentsSendBackAll").value());
  EXPECT_TRUE(pending(form));

  // Yes: the shown entry is saved, then the other one loaded.
  env.ui.answerMsgBox(vbYes, "before you select another recipient.");
  ASSERT_TRUE(user::choose(form, "RecipientComboBox", 1));
  // Yes writes the default entry's edit before the second entry is loaded.
  EXPECT_EQ(stored(kDefault, "ReplySettings", "ReplyOptionButtonAttachments"),
            "SendBackAllAttachments");
  EXPECT_EQ(form.Recipient(), "anna@example.org");
  EXPECT_TRUE(form.get<OptionButton>("ReplyOptionButtonAttachmentsSendBackAskUser").value());
  EXPECT_FALSE(pending(form));
  // The selected index is stored as "1".
  EXPECT_EQ(ctx().settings.get("Recipients", "RecipientComboBox"), "1");
  // Not the default entry: it may be deleted.
  EXPECT_FALSE(form.get<Image>("ImageRecipientDelete").visible());

  // No: the edit is dropped.
  ASSERT_TRUE(user::click(form, "ReplyOptionButtonAttachmentsSendBackNone"));
  env.ui.answerMsgBox(vbNo, "before you select another recipient.");
  ASSERT_TRUE(user::choose(form, "RecipientComboBox", 0));
  // No leaves the second entry's stored value at AskUser and discards the None click.
  EXPECT_EQ(stored("anna@example.org", "ReplySettings", "ReplyOptionButtonAttachments"), "AskUser");
  EXPECT_TRUE(form.get<Image>("ImageRecipientDelete").visible());
}

TEST_F(ExpertDialogTest, AddedEntriesAreTrimmedCheckedAndInheritTheShownEntry) {
  ctx().settings.set(settings::RecipientSection(kDefault, "ReplySettings"),
                     "ReplyOptionButtonAttachments", "None");
  frmSetupExpert& form = open();
  page(form, kPageReceive);
  env.keys.set(false, true);  // Ctrl: inherit
  // Five entries are tried in one session of the add dialog before it closes: a padded address
  // that is trimmed but keeps its case, a bare domain, the same address in lower case, an address
  // without a dot in its domain and one with a semicolon.
  env.ui.answerForm("frmRecipientEnter")
      .type("TextBoxEMail", "  Anna@Example.org ")
      .click("CommandButtonSave")
      .type("TextBoxEMail", "example.com")
      .click("CommandButtonSave")
      .type("TextBoxEMail", "anna@example.org")
      .click("CommandButtonSave")
      .type("TextBoxEMail", "nodot@example")
      .click("CommandButtonSave")
      .type("TextBoxEMail", "a;b@example.org")
      .click("CommandButtonSave")
      .click("CommandButtonExit");
  // The three message answers are queued in the order the refused entries come: the duplicate,
  // found regardless of case, then the two invalid ones.
  env.ui.answerMsgBox(
      vbOK, "The recipient \"anna@example.org\" is already added to the recipients list.");
  env.ui.answerMsgBox(vbOK, "Please enter a valid e-mail address or a domain");
  env.ui.answerMsgBox(vbOK, "Please enter a valid e-mail address or a domain");
  ASSERT_TRUE(user::click(form, "RecipientCommandButtonAdd"));
  env.keys.set(false, false);

  // Only the two accepted entries are appended, in the order added: the trimmed address and the
  // bare domain, stored with a leading @.
  EXPECT_EQ(ctx().settings.get("Recipients", "RecipientList"),
            std::string(kDefault) + ";Anna@Example.org;@example.com");
  // The last added entry is the one shown afterwards.
  EXPECT_EQ(form.Recipient(), "@example.com");
  // Inherited from the entry shown when the add dialog opened.
  EXPECT_EQ(stored("Anna@Example.org", "ReplySettings", "ReplyOptionButtonAttachments"), "None");
  EXPECT_EQ(stored("@example.com", "ReplySettings", "ReplyOptionButtonAttachments"), "None");
  EXPECT_TRUE(form.get<OptionButton>("ReplyOptionButtonAttachmentsSendBackNone").value());
}

TEST_F(ExpertDialogTest, DeletingAndResettingEntries) {
  // Every entry starts at None, so a reset is told apart by the default value it brings back.
  const std::string list = std::string(kDefault) + ";anna@example.org;@example.com";
  ctx().settings.set("Recipients", "RecipientList", list);
  for (const char* entry : {kDefault, "anna@example.org", "@example.com"}) {
    ctx().settings.set(settings::RecipientSection(entry, "ReplySettings"),
                       "ReplyOptionButtonAttachments", "None");
  }
  frmSetupExpert& form = open();
  page(form, kPageReply);
  ASSERT_TRUE(user::choose(form, "RecipientComboBox", 1));

  // Reset the shown entry: its key stays, empty; the others keep theirs.
  env.ui.answerForm("frmReset").click("OptionButtonResetRecipient").click("CommandButtonReset");
  env.ui.answerMsgBox(vbOK, "All settings of the recipient \"anna@example.org\" get lost!");
  env.ui.answerMsgBox(vbOK, "The settings of the recipient \"anna@example.org\" are now resetted.");
  ASSERT_TRUE(user::click(form, "CommandButtonReset"));
  // After the reset this entry reads the default SendBackChangedAttachments, and the form shows
  // the same choice.
  EXPECT_EQ(stored("anna@example.org", "ReplySettings", "ReplyOptionButtonAttachments"),
            "SendBackChangedAttachments");
  EXPECT_TRUE(form.get<OptionButton>("ReplyOptionButtonAttachmentsSendBackChanged").value());
  EXPECT_EQ(stored("@example.com", "ReplySettings", "ReplyOptionButtonAttachments"), "None");

  // Delete it: gone from the list and the store, no ";;" left.
  env.ui.answerMsgBox(vbYes, "Are you sure to delete the recipient \"anna@example.org\"?");
  ASSERT_TRUE(user::click(form, "RecipientCommandButtonDelete"));
  EXPECT_EQ(ctx().settings.get("Recipients", "RecipientList"),
            std::string(kDefault) + ";@example.com");
  // No sub-section under the deleted entry's section is left in the store.
  EXPECT_TRUE(ctx().settings.subSections(settings::RecipientSection("anna@example.org")).empty());
  // After the delete the selector falls back to the default entry.
  EXPECT_EQ(form.Recipient(), kDefault);

  // Reset all: every entry stays listed, each with the defaults.
  env.ui.answerForm("frmReset").click("OptionButtonResetAllRecipients").click("CommandButtonReset");
  env.ui.answerMsgBox(vbOK, "All settings of all recipients get lost!");
  env.ui.answerMsgBox(vbOK, "The settings of all recipients are now resetted.");
  ASSERT_TRUE(user::click(form, "CommandButtonReset"));
  EXPECT_EQ(ctx().settings.get("Recipients", "RecipientList"),
            std::string(kDefault) + ";@example.com");
  EXPECT_EQ(stored(kDefault, "ReplySettings", "ReplyOptionButtonAttachments"),
            "SendBackChangedAttachments");
  EXPECT_EQ(stored("@example.com", "ReplySettings", "ReplyOptionButtonAttachments"),
            "SendBackChangedAttachments");

  // Delete all with Ctrl: only the default entry is left.
  ASSERT_TRUE(user::choose(form, "RecipientComboBox", 1));
  env.keys.set(false, true);
  env.ui.answerMsgBox(vbYes, "Are you sure to delete ALL recipients?");
  ASSERT_TRUE(user::click(form, "RecipientCommandButtonDelete"));
  env.keys.set(false, false);
  // Only the default entry's name is left, with no separator, and the selector holds a single
  // item.
  EXPECT_EQ(ctx().settings.get("Recipients", "RecipientList"), kDefault);
  EXPECT_EQ(form.get<ComboBox>("RecipientComboBox").listCount(), 1);
}

TEST_F(ExpertDialogTest, CaptionsInGermanAndEnglish) {
  struct Row {
    const char* control;
    // Chooses whether the tooltip or the caption is compared.
    bool tip;
    const char* german;
    const char* english;
  };
  const Row rows[] = {
      {"RecipientFrame", false, "Einstellungen gelten für", "Settings apply to"},
      {"RecipientCommandButtonDelete", true, "Empfänger löschen (+STRG=Alle löschen)",
       "Delete recipient (+CTRL=Delete all)"},
      {"ReceiveSwapOutCheckBoxRules", false, "Nur 1. zutreffende Regel anwenden",
       "Progress only first used rule"},
      {"ReceiveOptionsCheckBoxSentFolder", false,
       "Elemente im Ordner \"Gesendete Objekte\" ignorieren",
       "Ignore items in folder \"Sent Items\""},
      {"ReplyCheckBoxReplyToAll", false, "Einstellungen auch für \"Allen Antworten\" verwenden",
       "Use settings also for \"Reply all\""},
      {"OptionsCheckBoxUnlockUnsafeFiles", true, "z. B. .exe, .vbs, .mdb, .bas u. a.",
       "e. g. .exe, .vbs, .mdb, .bas"},
      {"ExtrasFrameTempFolder", false, "Outlook temporärer Anlagenorder",
       "Outlook secure tempfolder"},
      {"ExtrasCheckBoxStoreWarning", false,
       "Warnen, wenn Pst-/Ost-Datei größer ist als:", "Warn me if Pst/Ost file is bigger than:"},
      {"CommandButtonExit", true, "Schliessen", "Close"},
      {"ImageSave", true, "Einstellungen speichern", "Save settings"},
  };
  for (const char* language : {"German", "English"}) {
    SCOPED_TRACE(language);
    // The language is set before opening, so the captions come from the dialog's first build.
    ctx().state.language = language;
    frmSetupExpert& form = open();
    const bool german = std::string(language) == "German";
    for (const Row& row : rows) {
      const Control& c = form.control(row.control);
      EXPECT_EQ(row.tip ? c.controlTipText() : c.caption(), german ? row.german : row.english)
          << row.control;
    }
    const auto& pages = form.get<MultiPage>("SettingsMultiPage");
    EXPECT_EQ(pages.page(kPageReceive).caption, german ? "Empfangen" : "Receive");
    // The Send page and the undo-unsafe-files check stay hidden in both languages.
    EXPECT_FALSE(pages.page(kPageSend).visible);
    EXPECT_FALSE(form.control("ReceiveOptionsCheckBoxUndoUnsafeFiles").visible());
    EXPECT_EQ(form.Recipient(), german ? "Alle (Grundeinstellungen)" : kDefault);
    SetLanguageExpert(ctx());  // twice: the fixed lists keep their entries once
    // Nine and three items after the second SetLanguageExpert call show that the fixed lists are
    // refilled, not appended to.
    EXPECT_EQ(form.get<ComboBox>("ExtrasComboBoxPicturesInRow").listCount(), 9);
    EXPECT_EQ(form.get<ComboBox>("OptionsComboBoxCompatibility").listCount(), 3);
    // Each round closes its dialog, so the next round's open() builds it in the other language.
    ASSERT_TRUE(user::click(form, "CommandButtonExit"));
  }
}

TEST_F(ExpertDialogTest, ALanguageSwitchWhileOpenKeepsThePendingEdits) {
  frmSetupExpert& form = open();
  page(form, kPageReceive);
  ASSERT_TRUE(user::type(form, "ReceiveTextBoxAttachmentsBiggerAsSize", "5"));
  ASSERT_TRUE(user::choose(form, "ReceiveComboBoxAttachmentsBiggerAsUnit", 1));
  page(form, kPageExtras);
  ASSERT_TRUE(user::choose(form, "ExtrasComboBoxPicturesInRow", 4));
  // The language changes while edits are pending; the typed text, both combo indexes and the
  // pending state must survive the relabeling.
  ctx().state.language = "German";
  SetLanguageExpert(ctx());
  EXPECT_EQ(form.control("ExtrasCheckBoxWarnEmptySubject").caption(),
            "Vor leerem Betreff beim Senden warnen");
  EXPECT_EQ(form.get<ComboBox>("ReceiveComboBoxAttachmentsBiggerAsUnit").listIndex(), 1);
  EXPECT_EQ(form.get<ComboBox>("ExtrasComboBoxPicturesInRow").listIndex(), 4);
  EXPECT_EQ(form.get<TextBox>("ReceiveTextBoxAttachmentsBiggerAsSize").text(), "5");
  EXPECT_TRUE(pending(form));
  ASSERT_TRUE(user::click(form, "CommandButtonSave"));
  // The unit is stored as its list index, "1", not as the label shown.
  EXPECT_EQ(stored(kDefault, "ReceiveSettings", "ReceiveComboBoxAttachmentsBiggerAsUnit"), "1");
}

TEST_F(ExpertDialogTest, TheReceiveSizeKeepsToItsSteps) {
  frmSetupExpert& form = open();
  page(form, kPageReceive);
  auto& size = form.get<TextBox>("ReceiveTextBoxAttachmentsBiggerAsSize");
  // From 9900 one spin step gives 9950 and a second leaves 9950, so the step is 50 and 9950 is the
  // top.
  ASSERT_TRUE(user::type(form, "ReceiveTextBoxAttachmentsBiggerAsSize", "9900"));
  ASSERT_TRUE(user::spinUp(form, "ReceiveSpinButtonAttachmentsBiggerAsSize"));
  EXPECT_EQ(size.text(), "9950");
  ASSERT_TRUE(user::spinUp(form, "ReceiveSpinButtonAttachmentsBiggerAsSize"));
  EXPECT_EQ(size.text(), "9950");
  ASSERT_TRUE(user::type(form, "ReceiveTextBoxAttachmentsBiggerAsSize", "500"));
  // Changing the unit converts the shown size: 500 becomes 1 when index 1 is chosen.
  ASSERT_TRUE(user::choose(form, "ReceiveComboBoxAttachmentsBiggerAsUnit", 1));
  EXPECT_EQ(size.text(), "1");
}

TEST_F(ExpertDialogTest, MonitoringRestsWhileTheDialogIsOpenAndIsRebuiltAfter) {
  ctx().settings.setBool("Options", "OptionsCheckBoxWatchInBox", true);
  // With the inbox switch on, watching starts on one folder.
  WatchFolders(ctx());
  ASSERT_EQ(WatchedFolderCount(ctx()), 1u);
  frmSetupExpert& form = open();
  // Opening the dialog drops every watcher and marks the window visible in windowFlags.
  EXPECT_EQ(WatchedFolderCount(ctx()), 0u);
  EXPECT_EQ(ctx().windowFlags.get("frmSetupExpert"), "visible");
  // A second opening only brings the open one to the front.
  ShowFrmSetupExpert(ctx(), nullptr, false);
  EXPECT_EQ(ctx().forms.find("frmSetupExpert"), &form);
  ASSERT_TRUE(user::click(form, "CommandButtonExit"));
  // Closing rebuilds the watcher from the settings and clears the window flag.
  EXPECT_EQ(WatchedFolderCount(ctx()), 1u);
  EXPECT_EQ(ctx().windowFlags.get("frmSetupExpert"), "");
}

// The entry made in the dialog is the one the processing run resolves for its sender.
TEST_F(ExpertDialogTest, AnEntryAddedHereIsUsedByTheNextRun) {
  frmSetupExpert& form = open();
  page(form, kPageReceive);
  // Ctrl is held while adding, so the new entry copies the default entry shown at that moment.
  env.keys.set(false, true);
  env.ui.answerForm("frmRecipientEnter")
      .type("TextBoxEMail", "tomas@reller.example")
      .click("CommandButtonSave")
      .click("CommandButtonExit");
  ASSERT_TRUE(user::click(form, "RecipientCommandButtonAdd"));
  env.keys.set(false, false);
  // Sub-page 1 of the receive pages holds the do-not-process options, which are set here for the
  // new entry only.
  subPage(form, 1);
  ASSERT_TRUE(user::click(form, "ReceiveOptionsCheckBoxDoNotProcess"));
  ASSERT_TRUE(user::type(form, "ReceiveOptionsTextBoxDoNotProcess", "pdf"));
  ASSERT_TRUE(user::click(form, "CommandButtonSave"));
  ASSERT_TRUE(user::click(form, "CommandButtonExit"));

  // Two mails with a PDF: one from the new entry's address, one from somebody else.
  auto mail = [](const std::string& from, const std::string& subject) {
    TestMail m;
    m.from = from;
    m.subject = subject;
    m.text = "Hello";
    m.attachments.push_back({.name = "offer.pdf", .bytes = "%PDF-1.4", .type = "application/pdf"});
    return m.str();
  };
  const auto inbox = env.storeRoot() / "cur";
  std::filesystem::create_directories(inbox);
  // Both files go into the store's cur folder with ":2,S" names, the maildir form for a message
  // already seen.
  writeFile(inbox / "m1.host:2,S", mail("Tomas Reller <tomas@reller.example>", "Kept"));
  writeFile(inbox / "m2.host:2,S", mail("Eva Lind <eva@lind.example>", "Filed"));
  // The run reads the settings the dialog wrote, from its own process.
  std::filesystem::create_directories(env.dir / ".config/quillbox");
  // The link points the child process's config folder under env.dir at the same registry file the
  // dialog wrote.
  std::filesystem::create_symlink(env.dir / "registry.db",
                                  env.dir / ".config/quillbox/registry.db");
  QuillboxProcess run(env.dir, {"--store", env.storeRoot().string(), "process"});
  // A non-zero exit reports the run's output and errors with the failure.
  ASSERT_EQ(run.wait(), 0) << run.out() << run.err();
  const std::string kept = readFile(inbox / "m1.host:2,S");
  // The new entry's do-not-process rule keeps the PDF in its mail and adds no Quillbox.txt.
  EXPECT_NE(kept.find("offer.pdf"), std::string::npos);
  EXPECT_EQ(kept.find("Quillbox.txt"), std::string::npos);
  bool filed = false;
  // The other mail is found by its subject rather than its file name, and it must carry
  // Quillbox.txt.
  for (const auto& file : std::filesystem::directory_iterator(inbox)) {
    const std::string text = readFile(file.path());
    if (text.find("Subject: Filed") != std::string::npos)
      filed = text.find("Quillbox.txt") != std::string::npos;
  }
  EXPECT_TRUE(filed);
}

}  // namespace
}  // namespace qb::test
