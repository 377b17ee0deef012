/*
 * Runs the attachment-print command end to end on a Maildir store, with printers from
 * PrintingTest's private CUPS scheduler. Each test delivers a mail and selects it in the explorer.
 * It then registers scripted answers for the print form and its message boxes, calls
 * PrintAttachments_Click and calls env->ui.verify(). Last, it checks the jobs the scheduler holds
 * and the settings left behind. In a listed row, column 0 is the file name and column 1 is the
 * path of the file that gets printed, which the tests read back to compare contents.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "PrintingFixture.h"
#include "commands/PrintAttachments.h"
#include "commands/PrinterUtilities.h"
#include "forms/ListControls.h"
#include "forms/MessageBox.h"
#include "forms/UserActions.h"
#include "linux/maildir/MaildirUi.h"
#include "support/AddinEnvironment.h"
#include "support/TestMail.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// A mail from Anna with a text body and the given files.
TestMail mailFromAnna(const std::string& subject, std::vector<TestAttachment> files) {
  return {.from = "anna@example.org",
          .to = "bob@example.com",
          .subject = subject,
          .text = "Body",
          .charset = "",
          .attachments = std::move(files),
          .boundary = "b"};
}

// Every attachment made here is declared text/plain with an empty encoding, whatever its file
// name.
TestAttachment textFile(const std::string& name, const std::string& content) {
  return {.name = name, .bytes = content, .type = "text/plain", .encoding = ""};
}

// The info file of a processed mail, holding the given records.
TestAttachment infoFile(const std::vector<std::string>& records) {
  // Records are joined with CRLF and there is no trailing separator, so {"a", "b"} gives "a\r\nb"
  // and a single record is written unchanged.
  std::string content;
  for (const std::string& record : records) content += (content.empty() ? "" : "\r\n") + record;
  return textFile("Quillbox.txt", content);
}

// The record has semicolon-separated fields: a fixed timestamp, the word saved, the full path, the
// bare file name, the fixed fields 9 and 9 Byte, and three empty fields. The path is taken as
// given, so a record may name a file that was never written.
std::string savedRecord(const fs::path& path) {
  return "2024-05-02 10:00:00;saved;" + path.string() + ";" + path.filename().string() +
         ";9;9 Byte;;;";
}

// The print command on a real Maildir, printing on the test's own scheduler.
class PrintAttachments : public PrintingTest {
 protected:
  // The base SetUp runs first because it creates env, and the explorer is opened from it.
  void SetUp() override {
    PrintingTest::SetUp();
    explorer = env->openExplorer();
  }

  // Delivers the mail to the Inbox and selects it in the main window.
  Ref<ol::OutlookItem> select(const std::string& name, const std::string& text) {
    // Delivers the mail by writing it into the store's cur directory; the Maildir info suffix
    // ":2,S" marks it as seen.
    writeFile(env->storeRoot() / "cur" / (name + ":2,S"), text);
    // Items are indexed from 1. The last item whose subject equals name is taken, so callers pass
    // the mail's subject as name. If none matches, found stays empty.
    auto items = env->application->Session()->GetDefaultFolder(ol::olFolderInbox)->Items();
    Ref<ol::OutlookItem> found;
    for (long i = 1; i <= items->Count(); ++i) {
      if (items->Item(i)->Subject() == name) found = items->Item(i);
    }
    // The selection goes through the Maildir explorer's own select, so the command sees this mail
    // as the current selection.
    std::dynamic_pointer_cast<maildir::MaildirExplorer>(explorer)->select({found});
    return found;
  }

  // Each returned row is one list entry with its column values, in list order.
  std::vector<std::vector<std::string>> rows(forms::Form& form) {
    return form.get<forms::ListBox>("ListBoxAttachments").list();
  }

  // Opened once in SetUp, so every select in a test acts on the same window.
  Ref<ol::Explorer> explorer;
};

// The form script clicks Print before any row is chosen, which raises the message box answered
// below. It then picks a printer, selects all rows, prints and exits.
TEST_F(PrintAttachments, TwoSelectedRowsPrintOnTheChosenPrinterWhichStaysChosen) {
  select("Invoice", mailFromAnna("Invoice", {textFile("Rechnung.txt", "Rechnung 2024-17"),
                                             textFile("setup.exe", "MZ"),
                                             textFile("Notiz.txt", "Bitte zahlen")}));
  std::vector<std::vector<std::string>> listed;
  std::string tip;
  env->ui.answerForm("frmPrintAttachments")
      .run("look",
           [&](forms::Form& form) {
             listed = rows(form);
             tip = form.get<forms::ComboBox>("ComboBoxPrinter").controlTipText();
           })
      .click("CommandButtonPrint")
      .choose("ComboBoxPrinter", "Farbe_2OG")
      .click("CheckBoxSelectAll")
      .click("CommandButtonPrint")
      .click("CommandButtonExit");
  // Message-box answers are registered apart from the form script, before the command runs.
  env->ui.answerMsgBox(forms::vbOK, "Please select at least 1 attachment for printing.");
  PrintAttachments_Click(env->ctx(), nullptr);
  env->ui.verify();

  // Three files were attached, but only two are offered.
  ASSERT_EQ(listed.size(), 2u) << "the blocked setup.exe is not offered";
  EXPECT_EQ(listed[0][0], "Rechnung.txt");
  EXPECT_EQ(listed[1][0], "Notiz.txt");
  EXPECT_EQ(tip, "Buero") << "the default printer until the user chose one";
  EXPECT_THAT(printedOn("Farbe_2OG"), UnorderedElementsAre("Rechnung.txt", "Notiz.txt"));
  EXPECT_TRUE(printedOn("Buero").empty());
  // Column 1 names a file on disk that holds the attachment's bytes, so the test can read back
  // what was printed.
  EXPECT_EQ(readFile(listed[0][1]), "Rechnung 2024-17") << "printed from a copy of the mail's";
  EXPECT_EQ(env->ctx().settings.get("General", "LastPrinter"), "Farbe_2OG");
  // The chosen printer is kept in the add-in process and in the LastPrinter setting, while the
  // scheduler's own default stays Buero.
  EXPECT_EQ(GetDefaultPrinter(env->ctx()), "Farbe_2OG") << "the chosen printer stays chosen";
  EXPECT_EQ(desktop::CupsPrinters(cupsd->socketPath()).defaultPrinter(), "Buero")
      << "the desktop's default is left alone";
  // After the form closes, the SHIFT flag is cleared and no frmPrintAttachments entry is left in
  // the settings.
  EXPECT_FALSE(env->ctx().settings.getBool("General", "SHIFT"));
  EXPECT_EQ(env->ctx().settings.get("General", "frmPrintAttachments"), "");
}

// Only stored is written to disk; gone appears only inside the info record.
TEST_F(PrintAttachments, StoredFilesArePrintedFromDiskAndMissingOnesAreNotListed) {
  const fs::path stored = env->dir / "Documents/Ablage/Vertrag.txt";
  writeFile(stored, "Vertrag\n");
  const fs::path gone = env->dir / "Documents/Ablage/Entwurf.txt";
  // The info file itself never shows in the list. Its record for stored replaces that entry with
  // the file on disk, and the record for gone yields no row.
  select("Swapped", mailFromAnna("Swapped", {infoFile({savedRecord(stored), savedRecord(gone)}),
                                             textFile("Anhang.txt", "Anhang")}));
  std::vector<std::vector<std::string>> listed;
  env->ui.answerForm("frmPrintAttachments")
      .run("look", [&](forms::Form& form) { listed = rows(form); })
      .select("ListBoxAttachments", 0)
      .click("CommandButtonPrint")
      .closeBox();
  PrintAttachments_Click(env->ctx(), nullptr);
  env->ui.verify();

  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0][0], "Vertrag.txt");
  EXPECT_EQ(listed[0][1], stored.string());
  EXPECT_EQ(listed[1][0], "Anhang.txt");
  EXPECT_THAT(printedOn("Buero"), ElementsAre("Vertrag.txt"));
  // The job's output matches the disk file byte for byte, trailing newline included.
  EXPECT_EQ(readFile(cupsd->outputOf("Buero")), "Vertrag\n");
}

// Two attachments with the same name must not share one copy. Otherwise both rows would print the
// same content.
TEST_F(PrintAttachments, SameNamedAttachmentsEachPrintTheirOwnContent) {
  select("Scans", mailFromAnna("Scans", {textFile("scan.txt", "erste Seite"),
                                         textFile("scan.txt", "zweite Seite")}));
  std::vector<std::vector<std::string>> first;
  env->ui.answerForm("frmPrintAttachments")
      .run("look", [&](forms::Form& form) { first = rows(form); })
      .select("ListBoxAttachments", 0)
      .select("ListBoxAttachments", 1)
      .click("CommandButtonPrint")
      .click("CommandButtonExit");
  PrintAttachments_Click(env->ctx(), nullptr);
  // Another mail with a file of the same name, opened later, gets its own copy too.
  select("More scans", mailFromAnna("More scans", {textFile("scan.txt", "andere Mail")}));
  std::vector<std::vector<std::string>> second;
  env->ui.answerForm("frmPrintAttachments")
      .run("look", [&](forms::Form& form) { second = rows(form); })
      .select("ListBoxAttachments", 0)
      .click("CommandButtonPrint")
      .click("CommandButtonExit");
  PrintAttachments_Click(env->ctx(), nullptr);
  env->ui.verify();

  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(readFile(first[0][1]), "erste Seite");
  EXPECT_EQ(readFile(first[1][1]), "zweite Seite");
  EXPECT_EQ(readFile(second[0][1]), "andere Mail");
  // Job titles follow print order. The second scan.txt of the first mail is printed as "scan
  // (2).txt", and the later mail's file gets the plain name again.
  EXPECT_THAT(printedOn("Buero"), ElementsAre("scan.txt", "scan (2).txt", "scan.txt"));
  // The output read for Buero holds the second mail's text.
  EXPECT_EQ(readFile(cupsd->outputOf("Buero")), "andere Mail");
}

TEST_F(PrintAttachments, OnlyMailsAndOnlyPrintableAttachments) {
  // A meeting request is no mail, and neither is an empty selection.
  writeFile(env->storeRoot() / "cur" / "request:2,S",
            readFile(testData("mime/calendar-request.eml")));
  // The request is the only item in the Inbox at this point, so it is item 1.
  Ref<ol::OutlookItem> request =
      env->application->Session()->GetDefaultFolder(ol::olFolderInbox)->Items()->Item(1);
  ASSERT_NE(request->Class(), ol::olMail);
  std::dynamic_pointer_cast<maildir::MaildirExplorer>(explorer)->select({request});
  env->ui.answerMsgBox(forms::vbOK, "Printing attachments works only with e-mails.");
  PrintAttachments_Click(env->ctx(), nullptr);
  // An empty selection is answered with the same message as the meeting request.
  std::dynamic_pointer_cast<maildir::MaildirExplorer>(explorer)->select({});
  env->ui.answerMsgBox(forms::vbOK, "Printing attachments works only with e-mails.");
  PrintAttachments_Click(env->ctx(), nullptr);

  // Only a blocked file and an embedded picture: nothing to print until SHIFT is held.
  const std::string logo =
      "Content-Type: multipart/related; boundary=\"r\"\r\n\r\n--r\r\n"
      "Content-Type: text/html\r\n\r\n<p>Hallo<img src=\"cid:logo@x\"></p>\r\n--r\r\n"
      "Content-Type: image/png; name=\"logo.png\"\r\nContent-ID: <logo@x>\r\n"
      "Content-Disposition: inline; filename=\"logo.png\"\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\niVBORw0KGgo=\r\n--r--\r\n";
  // The body is the multipart/related part in parts. Its inline picture is referenced by
  // Content-ID, and setup.exe is the only attachment.
  const TestMail text{.from = "anna@example.org",
                      .to = "bob@example.com",
                      .subject = "Setup",
                      .charset = "",
                      .attachments = {textFile("setup.exe", "MZ")},
                      .parts = {logo},
                      .boundary = "b"};
  select("Setup", text);
  // Without SHIFT, nothing is offered, so this box appears instead of the form.
  env->ui.answerMsgBox(forms::vbOK,
                       "No printable attachments found.\r\n\r\n"
                       "Tip: Hold down the SHIFT key to print out\r\nalso embedded attachments.");
  PrintAttachments_Click(env->ctx(), nullptr);

  // The first argument is SHIFT and the second CTRL; it is held only for the next click.
  env->keys.set(true, false);
  std::vector<std::vector<std::string>> listed;
  bool shiftStored = false;
  env->ui.answerForm("frmPrintAttachments")
      .run("look",
           [&](forms::Form& form) {
             listed = rows(form);
             // The look step runs while the form is open, so it catches the SHIFT setting before
             // it is cleared on close.
             shiftStored = env->ctx().settings.getBool("General", "SHIFT");
           })
      .click("CommandButtonExit");
  PrintAttachments_Click(env->ctx(), nullptr);
  env->keys.set(false, false);
  env->ui.verify();

  // With SHIFT held the inline picture is listed, and setup.exe still is not.
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0][0], "logo.png");
  EXPECT_TRUE(shiftStored);
  EXPECT_FALSE(env->ctx().settings.getBool("General", "SHIFT"));
  // Two boxes come from the non-mail selections and one from the mail without printable
  // attachments.
  EXPECT_EQ(env->ui.messages().size(), 3u);
}

TEST_F(PrintAttachments, ThePrinterMustBeChosenAndTheTextsFollowTheLanguage) {
  env->ctx().state.language = "German";
  // A LastPrinter that the scheduler no longer knows leaves no printer preselected, so Print with
  // a selected row raises the German warning.
  env->ctx().settings.set("General", "LastPrinter", "Abgebaut");  // a printer since removed
  select("Rechnung", mailFromAnna("Rechnung", {textFile("Rechnung.txt", "Rechnung")}));
  std::string caption, label, tip;
  env->ui.answerForm("frmPrintAttachments")
      .run("look",
           [&](forms::Form& form) {
             caption = form.caption();
             label = form.control("LabelPrintOn").caption();
             tip = form.control("CommandButtonPrint").controlTipText();
           })
      .select("ListBoxAttachments", 0)
      .click("CommandButtonPrint")
      .pressAccelerator("l")
      .pressEscape();
  env->ui.answerMsgBox(forms::vbOK, "Es ist kein Drucker ausgewählt.");
  PrintAttachments_Click(env->ctx(), nullptr);
  env->ui.verify();
  // The caption keeps its leading space.
  EXPECT_EQ(caption, " Anlagen drucken");
  EXPECT_EQ(label, "Drucken auf:");
  EXPECT_EQ(tip, "Druck starten");
  // Since no printer was chosen, nothing reaches the scheduler.
  EXPECT_TRUE(printedOn("Buero").empty());
}

}  // namespace
}  // namespace qb::test
