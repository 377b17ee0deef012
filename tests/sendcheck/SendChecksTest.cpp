#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "forms/Controls.h"
#include "linux/maildir/MaildirUserActions.h"
#include "sendcheck/SendChecks.h"
#include "support/AddinEnvironment.h"
#include "support/TestMail.h"

namespace qb::test {
namespace {

// The add-in connected to the Maildir host; new mails are written in an item window and sent
// with its Send button, so the checks run from the host's Send event.
class SendChecksTest : public ::testing::Test {
 protected:
  explicit SendChecksTest(int languageId = 1033) : env(optionsFor(languageId)) {}
  static EnvironmentOptions optionsFor(int languageId) {
    EnvironmentOptions options;
    options.languageId = languageId;
    return options;
  }
  void SetUp() override {
    env.connect();
    explorer = env.openExplorer();
  }
  void TearDown() override { env.ui.verify(); }

  Ref<ol::MailItem> compose(const std::string& subject, const std::string& body) {
    auto mail =
        std::dynamic_pointer_cast<ol::MailItem>(env.application->CreateItem(ol::olMailItem));
    mail->Display();
    mail->SetTo("max@example.org");
    mail->SetSubject(subject);
    mail->SetBody(body);
    return mail;
  }
  Ref<ol::MailItem> attach(const Ref<ol::MailItem>& mail, const std::string& name) {
    const auto path = env.dir / name;
    writeFile(path, "bytes");
    mail->Attachments()->Add(path.string());
    return mail;
  }
  bool send(const Ref<ol::OutlookItem>& item) {
    return maildir::sendFromWindow(item->GetInspector());
  }
  // The message the send check showed, "" when it showed none.
  std::string shownMessage() {
    for (const auto& shown : env.ui.transcript())
      if (shown.buttons == "frmMsgBox") return message;
    return "";
  }
  // Answers the send check's dialog: remembers its message, then runs the steps.
  forms::FormScript& answerCheck() {
    return env.ui.answerForm("frmMsgBox").run("message", [this](forms::Form& form) {
      message = form.get<forms::TextBox>("TextBoxMessage").visible()
                    ? form.get<forms::TextBox>("TextBoxMessage").text()
                    : "<hidden>";
    });
  }

  AddinEnvironment env;
  Ref<ol::Explorer> explorer;
  std::string message;
};

TEST_F(SendChecksTest, AMailThatSaysAttachedWithoutAnAttachmentIsStopped) {
  auto mail = compose("Report", "Hello,\r\nthe report is Attached.\r\n");
  answerCheck().click("CommandButtonStop");
  EXPECT_FALSE(send(mail));
  EXPECT_EQ(shownMessage(),
            "Should the e-mail not contain attachments?\r\nFound in the text: \"attached\"");

  // With the file attached it goes without a question.
  attach(mail, "report.pdf");
  EXPECT_TRUE(send(mail));
}

TEST_F(SendChecksTest, OnlyTheNewTextCountsNotTheQuotedMail) {
  auto mail = compose("RE: Report",
                      "Thanks, got it.\r\n\r\n-----Original Message-----\r\nFrom: Max\r\n"
                      "Sent: Monday\r\n\r\nThe report is attached.\r\n");
  EXPECT_TRUE(send(mail));
  EXPECT_TRUE(env.ui.transcript().empty());
}

TEST_F(SendChecksTest, ABlockedTypeIsNamedAndTheMailMaySendAnyway) {
  env.ctx().settings.setBool("Options", "OptionsCheckBoxUnlockUnsafeFiles", true);
  auto mail = attach(compose("Tool", "Here is the attached tool."), "setup.exe");
  attach(mail, "readme");
  attach(mail, "data.s");
  answerCheck().click("CommandButtonOK");
  EXPECT_TRUE(send(mail));
  // The unsafe files are reported; the missing-attachment check is skipped for this send.
  EXPECT_EQ(shownMessage(),
            "Attention: You are going to send unsafe files!\r\n-> setup.exe\r\n"
            "The recipient normally can not see them.");
}

TEST_F(SendChecksTest, TheSubjectTypedInTheDialogIsTakenOver) {
  auto mail = compose("RE:  ", "No words about files.");
  answerCheck().type("TextBoxSubject", "RE: Quarterly").click("CommandButtonOK");
  EXPECT_TRUE(send(mail));
  EXPECT_EQ(message, "<hidden>");
  EXPECT_EQ(mail->Subject(), "RE: Quarterly");
}

TEST_F(SendChecksTest, NoInTheMailcheckBoxKeepsTheDialogOpenAndCancelStopsTheSend) {
  auto mail = compose("", "Nothing to see.");
  env.ui.answerForm("frmMsgBox")
      .click("CommandButtonOK")  // empty subject: asked, No
      .click("CommandButtonStop");
  env.ui.answerMsgBox(forms::vbNo, "Do you really want to send this e-mail without subject?");
  EXPECT_FALSE(send(mail));
  // The message store keeps no blank subject, so the blank put in reads back empty.
  EXPECT_EQ(mail->Subject().find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(mail->Parent()->Name(), "Drafts");
}

class GermanSendChecksTest : public SendChecksTest {
 protected:
  GermanSendChecksTest() : SendChecksTest(1031) {}
};

TEST_F(GermanSendChecksTest, GermanPhrasesAreFoundWithUmlautsInAnyCase) {
  auto mail = compose("Unterlagen", "Hallo,\r\nANBEI ERHÄLTST DU die Unterlagen.\r\n");
  answerCheck().click("CommandButtonStop");
  EXPECT_FALSE(send(mail));
  EXPECT_EQ(shownMessage(),
            "Sollte die E-Mail nicht Anlagen enthalten?\r\nIm Text gefunden: \"anbei erhältst "
            "du\"");
}

}  // namespace
}  // namespace qb::test
