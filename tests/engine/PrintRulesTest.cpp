/*
 * Checks rules that print attachments against a print scheduler run only for the test, which has
 * the queues "Office" (the default) and "Lab". SetUp starts the scheduler before the session so
 * the session can be pointed at its socket. Each test sets rules, delivers a mail, swaps out its
 * attachments, and then inspects what was filed, which attachments are left, the "Quillbox.txt"
 * record attachment, and what reached a queue. Printer dialogs and message boxes are answered in
 * advance through the scripted UI.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "commands/PrinterUtilities.h"
#include "engine/SwapOutFixture.h"
#include "forms/MessageBox.h"
#include "support/PrivateCupsd.h"

namespace qb::test {
namespace {

using Names = std::vector<std::string>;

// The bytes each printed attachment carries, so what a queue received can be compared byte for
// byte.
const std::string kText = "Invoice 17\n";

// Rules that print, against a print scheduler of the test's own with the queues "Office" (its
// default) and "Lab".
class PrintRulesTest : public SwapOutFixture {
 protected:
  void SetUp() override {
    // The scheduler has to exist before begin, since begin is given its socket path.
    cups = std::make_unique<PrivateCupsd>(std::vector<std::string>{"Office", "Lab"});
    begin("English", cups->socketPath());
  }

  // Why a print did not happen, for a failing check.
  std::string why() {
    std::string text = ctx->state.errorText;
    for (const auto& report : reporter->reports) text += report + "\n";
    for (const auto& message : env->ui.messages()) text += message + "\n";
    return text;
  }

  // What the queue's device received, once it has; "" when nothing arrives in time.
  std::string output(const std::string& queue) {
    // Printing is asynchronous, so the device file is polled every 50 ms for up to 20 seconds. An
    // empty file counts as "not yet".
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      std::string text = readFile(cups->outputOf(queue));
      if (!text.empty()) return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
  }
  // Reads the record file the swap-out leaves on the mail as "Quillbox.txt". It is saved to the
  // test directory first, and "" means the mail has no such attachment.
  std::string records(const std::string& subject) {
    auto mail = reread(subject);
    auto attachments = mail->Attachments();
    // Attachments are indexed from 1 up to Count.
    for (long i = 1; i <= attachments->Count(); ++i) {
      if (attachments->Item(i)->FileName() == "Quillbox.txt") {
        attachments->Item(i)->SaveAsFile((dir / "records.txt").string());
        return readFile(dir / "records.txt");
      }
    }
    return "";
  }

  std::unique_ptr<PrivateCupsd> cups;
};

TEST_F(PrintRulesTest, RulesModeDecidesWhetherASavedFileIsPrintedToo) {
  struct Case {
    bool firstRuleOnly;
    bool printed;
  } cases[] = {{true, false}, {false, true}};
  int n = 0;
  for (const Case& c : cases) {
    // Later cases start a new session on the same scheduler.
    if (n > 0) begin("English", cups->socketPath());
    setReceive(defaultEntry(), "ReceiveSwapOutCheckBoxRules", c.firstRuleOnly ? "True" : "False");
    // The test expects the rule with 0 to file the attachment and the rule with 1 to print it.
    setRules(defaultEntry(), {{"Txt", "*.txt", 0},
                              {"All", "*.*", 1, {{"ReceiveSwapOutTextBoxPrinter", "Office"}}}});
    // A distinct subject per case lets reread find this case's mail.
    const std::string subject = "Mode " + std::to_string(++n);
    auto mail =
        deliver(receivedMail(subject, {{.name = "a.txt", .bytes = kText, .type = "text/plain"}}));
    ASSERT_TRUE(swapOut(mail)) << subject << why();
    EXPECT_EQ(filed(), Names{"a.txt"}) << subject;
    // After saving, the attachment is replaced by the record file alone.
    EXPECT_EQ(attachmentNames(reread(subject)), Names{"Quillbox.txt"}) << subject;
    const std::string text = records(subject);
    // Whether printing took place is read from the ";printed;" field in the records.
    EXPECT_EQ(text.find(";printed;") != std::string::npos, c.printed) << text << why();
    if (c.printed) {
      EXPECT_EQ(output("Office"), kText);
    }
  }
}

TEST_F(PrintRulesTest, APrintOnlyRuleLeavesTheAttachmentAndPutsBackTheDefaultPrinter) {
  // Only a printing rule, aimed at the queue that is not the default.
  setRules(defaultEntry(), {{"All", "*.*", 1, {{"ReceiveSwapOutTextBoxPrinter", "Lab"}}}});
  auto mail =
      deliver(receivedMail("Print", {{.name = "a.txt", .bytes = kText, .type = "text/plain"}}));
  ASSERT_TRUE(swapOut(mail)) << why();
  EXPECT_EQ(output("Lab"), kText);
  EXPECT_TRUE(filed().empty());
  // A rule that only prints leaves the attachment in place, with the record file added in front of
  // it.
  EXPECT_EQ(attachmentNames(reread("Print")), (Names{"Quillbox.txt", "a.txt"}));
  const std::string text = records("Print");
  // The record names the place the rule gives the file, not the temporary copy that was
  // printed: that copy goes at shutdown.
  EXPECT_NE(text.find(";printed;" + (files / "a.txt").string() + ";a.txt;"), std::string::npos)
      << text;
  // The record also names the queue used.
  EXPECT_NE(text.find(";Lab;"), std::string::npos) << text;
  // Printing to "Lab" changes the default printer only for the print; "Office" is the default
  // again afterwards.
  EXPECT_EQ(GetDefaultPrinter(*ctx), "Office");
}

TEST_F(PrintRulesTest, AskUserAsPrinterTakesThePrinterChosenInTheDialog) {
  setRules(defaultEntry(),
           {{"All", "*.*", 1, {{"ReceiveSwapOutTextBoxPrinter", "--- Ask user ---"}}}});
  // Scripts the printer dialog before delivery: pick "Lab", save, close.
  env->ui.answerForm("frmPrinter")
      .choose("ListBoxPrinter", "Lab")
      .click("CommandButtonSave")
      .click("CommandButtonExit");
  auto mail =
      deliver(receivedMail("Choose", {{.name = "a.txt", .bytes = kText, .type = "text/plain"}}));
  ASSERT_TRUE(swapOut(mail)) << why();
  EXPECT_EQ(output("Lab"), kText);
  env->ui.verify();
}

TEST_F(PrintRulesTest, APrinterThatIsGoneIsReplacedByAChosenOneOrCancelsTheRun) {
  // The text of the box shown when a rule's printer does not exist.
  const char* kGone = "The printer \"Gone\" was not found.";
  setRules(defaultEntry(), {{"All", "*.*", 1, {{"ReceiveSwapOutTextBoxPrinter", "Gone"}}}});
  // First run: Cancel at the first box stops the whole swap-out.
  env->ui.answerMsgBox(forms::vbCancel, kGone);
  auto mail = deliver(receivedMail("Gone", {{.name = "a.txt", .bytes = kText, .type = "text/plain"},
                                            {.name = "b.txt", .bytes = kText}}));
  EXPECT_FALSE(swapOut(mail));
  EXPECT_TRUE(ctx->state.cancel);
  // Only one box, although two attachments match, and both attachments stay.
  EXPECT_EQ(env->ui.messages().size(), 1u) << "Cancel ends the walk";
  EXPECT_EQ(attachmentNames(mail), (Names{"a.txt", "b.txt"}));

  // Second run on the same mail: OK and a choice of "Lab" for a.txt; for b.txt, OK and a dialog
  // closed with no choice.
  env->ui.answerMsgBox(forms::vbOK, kGone);
  env->ui.answerForm("frmPrinter")
      .choose("ListBoxPrinter", "Lab")
      .click("CommandButtonSave")
      .click("CommandButtonExit");
  env->ui.answerMsgBox(forms::vbOK, kGone);
  env->ui.answerForm("frmPrinter").click("CommandButtonExit");  // no choice: not printed
  ASSERT_TRUE(swapOut(mail)) << why();
  EXPECT_EQ(output("Lab"), kText);
  // Only a.txt was printed. Both attachments stay, since printing never removes them, and the
  // record file is added.
  EXPECT_EQ(attachmentNames(reread("Gone")), (Names{"Quillbox.txt", "a.txt", "b.txt"}));
  env->ui.verify();
}

// No private scheduler is started here, so no printer can be found.
class NoPrinterTest : public SwapOutFixture {};

TEST_F(NoPrinterTest, WithoutPrintersEachAttachmentAsksOnceAndCancelStops) {
  const char* kMessage = "No default printer was found.";
  setRules(defaultEntry(), {{"All", "*.*", 1}});
  // Two boxes answered OK: the question comes once per attachment.
  env->ui.answerMsgBox(forms::vbOK, kMessage);
  env->ui.answerMsgBox(forms::vbOK, kMessage);
  auto mail = deliver(
      receivedMail("None", {{.name = "a.txt", .bytes = kText}, {.name = "b.pdf", .bytes = kText}}));
  // Nothing printed means the swap-out reports false, yet OK does not set the cancel flag, and the
  // attachments stay.
  EXPECT_FALSE(swapOut(mail));
  EXPECT_FALSE(ctx->state.cancel);
  EXPECT_EQ(attachmentNames(mail), (Names{"a.txt", "b.pdf"}));
  env->ui.verify();

  // Cancel at the first box sets the flag and ends the walk, so only one new box appears, making
  // three in all.
  env->ui.answerMsgBox(forms::vbCancel, kMessage);
  EXPECT_FALSE(swapOut(mail));
  EXPECT_TRUE(ctx->state.cancel);
  EXPECT_EQ(env->ui.messages().size(), 3u) << "Cancel ends the walk";
  env->ui.verify();
}

}  // namespace
}  // namespace qb::test
