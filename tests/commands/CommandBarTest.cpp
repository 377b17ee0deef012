/*
 * Tests the add-in's classic command bar and menu inside a simulated host whose version and
 * language each test picks. start() rebuilds the AddinEnvironment, connects the add-in and opens
 * an explorer window; bar() and button() then find the "Quillbox" bar and its controls, whose tags
 * end in a per-window key read from the first button. The tests cover captions, faces, tags and
 * grouping per host version, whether buttons run their commands, and whether a moved bar's place
 * is written to the settings and restored after a shutdown and reconnect. They also cover the menu
 * used when the installer turned the bar off, picture files that replace built-in faces, and the
 * bars of single-item windows.
 */
#include "commands/CommandBar.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "forms/MessageBox.h"
#include "linux/maildir/MaildirUi.h"
#include "support/AddinEnvironment.h"
#include "support/TestMail.h"

namespace qb {
namespace {

using test::AddinEnvironment;
using test::EnvironmentOptions;

// The charset is given as empty for this single plain mail, and deliver() drops it into the inbox.
const test::TestMail kMail{.from = "Anna Berger <anna@example.org>",
                           .to = "bob@example.com",
                           .subject = "Offer",
                           .text = "See the offer.",
                           .charset = ""};

// 1033 is the default language id; the cases below pair it with the English captions and 1031 with
// the German ones.
EnvironmentOptions hostVersion(const std::string& version, int languageId = 1033) {
  EnvironmentOptions options;
  options.version = version;
  options.languageId = languageId;
  return options;
}

// Position i of a bar maps to kCommands[i - 1], which forms the middle of that control's tag.
// Control 2's tag, for instance, is "cbbExplorerQuillbox" + "SaveAttachments" + key. The first
// entry is empty because the first button's tag is the prefix followed directly by the key.
const std::vector<std::string> kCommands = {"",
                                            "SaveAttachments",
                                            "OpenAttachment",
                                            "OpenAttachmentsFolder",
                                            "PrintAttachments",
                                            "ViewPictures",
                                            "DeleteAttachments",
                                            "SaveEmails",
                                            "Setup",
                                            "Help"};

// The explorer wrapper's key as the first button's tag carries it.
std::string keyOf(const Ref<ol::CommandBarControls>& controls, const std::string& prefix) {
  std::string tag = controls->Item(1)->Tag();
  EXPECT_EQ(tag.rfind(prefix, 0), 0u) << tag;
  return tag.substr(prefix.size());
}

// Controls are numbered from 1 up to Count().
std::vector<std::string> captions(const Ref<ol::CommandBarControls>& controls) {
  std::vector<std::string> out;
  for (long i = 1; i <= controls->Count(); ++i) out.push_back(controls->Item(i)->Caption());
  return out;
}

class CommandBars : public ::testing::Test {
 protected:
  // The explorer is dropped before the environment it came from. The environment is then rebuilt
  // with the new options, so no state carries over from the previous start.
  void start(const std::string& version, int languageId = 1033) {
    explorer.reset();
    env.reset();
    env.emplace(hostVersion(version, languageId));
    env->connect();
    explorer = env->openExplorer();
  }
  // A missing bar gives an empty Ref, which the tests check as false.
  Ref<ol::CommandBar> bar() { return explorer->CommandBars()->Item("Quillbox"); }
  // Looks up one button by its full tag: prefix, command and the window's key.
  Ref<ol::CommandBarControl> button(const std::string& command) {
    auto controls = bar()->Controls();
    return bar()->FindControl(
        0, 0, "cbbExplorerQuillbox" + command + keyOf(controls, "cbbExplorerQuillbox"));
  }
  // Writes the mail into the store's inbox, and throws unless the host's inbox then shows exactly
  // one item.
  Ref<ol::OutlookItem> deliver() {
    test::writeFile(env->storeRoot() / "cur" / "m1.host:2,S", kMail);
    auto items = env->application->Session()->GetDefaultFolder(ol::olFolderInbox)->Items();
    if (items->Count() != 1) throw std::runtime_error("not delivered");
    return items->Item(1);
  }

  // An optional, so that a test can destroy the environment and build it again with other options.
  std::optional<AddinEnvironment> env;
  Ref<ol::Explorer> explorer;
};

TEST_F(CommandBars, AnOlderHostsExplorerGetsTheBarInItsLanguage) {
  const std::vector<std::string> english = {
      "Process Attachments...",
      "Save attachments manually",
      "Open last attachment... (+CTRL=Open Folder)",
      "Open attachment folder...",
      "Print Attachments... (+SHIFT=also embedded)",
      "Pictureview",
      "Delete Attachments (+CTRL=Empty folder \"Deleted Items\", +SHIFT=delete embedded too)",
      "Export E-mails...",
      "Setup (+CTRL=Pst Management)",
      "Show help"};
  const std::vector<std::string> german = {
      "Anlagen bearbeiten...",
      "Anlagen manuell speichern...",
      "Letzte Anlage öffnen... (+STRG=Ordner öffnen)",
      "Anlagenorder öffnen...",
      "Anlagen drucken... (+SHIFT=auch eingebettete)",
      "Bilderansicht",
      "Anlagen löschen (+STRG=Ordner \"Gelöschte Objekte\" leeren, +SHIFT=auch eingebettete "
      "löschen)",
      "E-Mails speichern...",
      "Einstellungen (+STRG=Datendateiverwaltung)",
      "Hilfe anzeigen"};
  // The expected built-in face for each position, used when no picture files are installed.
  const long faces[] = {777, 777, 23, 23, 4, 931, 232, 271, 642, 984};
  struct Case {
    const char* version;
    int languageId;
    const std::vector<std::string>& captions;
  } cases[] = {{"12.0.6606", 1033, english}, {"12.0.6606", 1031, german}, {"11.0", 1033, english}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " " + std::to_string(c.languageId));
    start(c.version, c.languageId);
    ASSERT_TRUE(bar());
    auto controls = bar()->Controls();
    EXPECT_EQ(captions(controls), c.captions);
    std::string key = keyOf(controls, "cbbExplorerQuillbox");
    EXPECT_FALSE(key.empty());
    for (long i = 1; i <= controls->Count(); ++i) {
      auto control = controls->Item(i);
      const std::string& command = kCommands[static_cast<std::size_t>(i - 1)];
      EXPECT_EQ(control->Tag(), "cbbExplorerQuillbox" + command + key);
      EXPECT_EQ(control->Style(), ol::msoButtonIcon);
      EXPECT_EQ(control->FaceId(), faces[i - 1]) << "no picture files are installed";
      // Only PrintAttachments and Setup begin a new group on the bar.
      EXPECT_EQ(control->BeginGroup(), command == "PrintAttachments" || command == "Setup");
    }
    // The stored defaults place the bar.
    EXPECT_EQ(bar()->RowIndex(), -1);
    // Besides a row index of -1, these are the defaults: position 1, left 1 and top 1.
    EXPECT_EQ(bar()->Position(), 1);
    EXPECT_EQ(bar()->Left(), 1);
    EXPECT_EQ(bar()->Top(), 1);
    EXPECT_TRUE(bar()->Visible());
    // Activating the window again builds nothing twice.
    explorer->Activate();
    // After the window is activated again, the bar still has exactly 10 controls.
    EXPECT_EQ(bar()->Controls()->Count(), 10);
  }
}

// Hosts of version 14 and 16 get neither the classic bar nor the vendor menu control.
TEST_F(CommandBars, NewerHostsGetNoClassicBar) {
  for (const char* version : {"14.0.7015", "16.0"}) {
    SCOPED_TRACE(version);
    start(version);
    EXPECT_FALSE(bar());
    EXPECT_FALSE(explorer->CommandBars()->FindControl(0, 0, "Korvex"));
  }
}

// Each answerMsgBox scripts the message box the next command is expected to show, in the order
// listed.
TEST_F(CommandBars, ButtonsRunTheirCommands) {
  start("12.0");
  // Help without the help file tells where it looked.
  env->ui.answerMsgBox(forms::vbOK, "The help file could not be found.");
  button("Help")->Execute();
  // Deleting needs a selected mail.
  env->ui.answerMsgBox(forms::vbOK, "To delete attachments please select an e-mail.");
  button("DeleteAttachments")->Execute();
  // With a selected mail the deletion itself runs: that mail has nothing to delete.
  std::dynamic_pointer_cast<maildir::MaildirExplorer>(explorer)->select({deliver()});
  env->ui.answerMsgBox(forms::vbOK, "No attachments found.");
  button("DeleteAttachments")->Execute();
  env->ui.verify();

  // A closed window's buttons no longer reach the add-in.
  auto help = button("Help");
  explorer->Close();
  const std::size_t shown = env->ui.transcript().size();
  help->Execute();
  EXPECT_EQ(env->ui.transcript().size(), shown);
}

// After the bar is moved and the window closed, the place is in the settings as strings.
// msoBarFloating is stored as "4".
TEST_F(CommandBars, ThePlaceOfTheBarIsKeptForTheNextStart) {
  start("12.0");
  bar()->SetPosition(ol::msoBarFloating);
  bar()->SetLeft(240);
  bar()->SetTop(85);
  bar()->SetRowIndex(3);
  explorer->Close();
  settings::Settings& settings = env->ctx().settings;
  EXPECT_EQ(settings.get("Settings", "CommandBarLeftPosition"), "240");
  EXPECT_EQ(settings.get("Settings", "CommandBarTopPosition"), "85");
  EXPECT_EQ(settings.get("Settings", "CommandBarPosition"), "4");
  EXPECT_EQ(settings.get("Settings", "CommandBarRowIndex"), "3");

  // A full shutdown, disconnect and reconnect makes the new explorer read the place back from the
  // settings.
  env->addin.OnBeginShutdown();
  env->addin.OnDisconnection();
  env->connect();
  explorer = env->openExplorer();
  ASSERT_TRUE(bar());
  EXPECT_EQ(bar()->Position(), ol::msoBarFloating);
  EXPECT_EQ(bar()->Left(), 240);
  EXPECT_EQ(bar()->Top(), 85);
  EXPECT_EQ(bar()->RowIndex(), 3);
}

// The installer's choice decides at the first start.
TEST_F(CommandBars, WithoutTheBarOptionTheButtonsGoIntoTheMenu) {
  // Setting the machine value MenuBar to "False" before the first connect puts the buttons into
  // the menu instead of a bar, and both languages are checked.
  for (int languageId : {1033, 1031}) {
    SCOPED_TRACE(languageId);
    explorer.reset();
    env.reset();
    EnvironmentOptions options = hostVersion("12.0", languageId);
    options.machineValues["MenuBar"] = "False";
    env.emplace(options);
    env->connect();
    explorer = env->openExplorer();
    EXPECT_FALSE(bar());
    auto menuBar = explorer->CommandBars()->Item("Menu Bar");
    auto top = menuBar->Controls();
    // Positions stay 0 when the control is not found. The control with Id 30010 is the one the
    // test requires to follow the vendor menu.
    long vendorAt = 0, helpAt = 0;
    for (long i = 1; i <= top->Count(); ++i) {
      if (top->Item(i)->Tag() == "Korvex") vendorAt = i;
      if (top->Item(i)->Id() == 30010) helpAt = i;
    }
    ASSERT_GT(vendorAt, 0);
    EXPECT_EQ(vendorAt + 1, helpAt) << "the vendor menu stands before Help";
    auto vendor = top->Item(vendorAt);
    EXPECT_EQ(vendor->Caption(), "&Korvex");
    auto popup = vendor->Controls()->Item(1);
    EXPECT_EQ(popup->Caption(), "Q&uillbox");
    // The key comes from the popup's first button, and the popup's own tag carries the same key
    // behind "cbbQuillbox".
    std::string key = keyOf(popup->Controls(), "cbbExplorerQuillbox");
    EXPECT_EQ(popup->Tag(), "cbbQuillbox" + key);
    auto buttons = popup->Controls();
    ASSERT_EQ(buttons->Count(), 10);
    for (long i = 1; i <= buttons->Count(); ++i) {
      // Menu buttons show both icon and caption.
      EXPECT_EQ(buttons->Item(i)->Style(), ol::msoButtonIconAndCaption);
    }
    auto labels = captions(buttons);
    // Some menu captions differ from the bar's, such as "Save Emails..." where the bar reads
    // "Export E-mails...".
    if (languageId == 1033) {
      EXPECT_EQ(labels[6],
                "Delete Attachments (+CTRL=Empty folder \"Deleted Items\", +SHIFT=delte embedded "
                "too)");
      EXPECT_EQ(labels[7], "Save Emails...");
    } else {
      EXPECT_EQ(labels[3], "Anlagenordner öffnen...");
    }
    // Nothing is stored from a menu when the window closes.
    explorer->Close();
    // The left position keeps its default "1", because closing a window whose buttons sit in the
    // menu stores no bar place.
    EXPECT_EQ(env->ctx().settings.get("Settings", "CommandBarLeftPosition"), "1");
  }
}

// The picture files are written before connecting, so they exist when the buttons are built. Help
// has a picture and a mask and uses them. Setup lacks its mask and keeps face 642. ViewPictures'
// picture file holds "not a bitmap" and keeps face 931. IconAndCaption set to true gives the Help
// button both icon and caption.
TEST_F(CommandBars, PictureFilesReplaceTheBuiltInFace) {
  env.emplace(hostVersion("12.0"));
  auto icons = env->programFolder() / "Icons";
  std::filesystem::create_directories(icons);
  test::writeFile(icons / "picHelp.bmp", "BM picture");
  test::writeFile(icons / "mskHelp.bmp", "BM mask");
  test::writeFile(icons / "picSetup.bmp", "BM picture");  // its mask is missing
  test::writeFile(icons / "picViewPictures.bmp", "not a bitmap");
  test::writeFile(icons / "mskViewPictures.bmp", "BM mask");
  env->ctx().settings.setBool("Settings", "IconAndCaption", true);
  env->connect();
  explorer = env->openExplorer();
  EXPECT_EQ(button("Help")->Picture(), (icons / "picHelp.bmp").string());
  EXPECT_EQ(button("Help")->Mask(), (icons / "mskHelp.bmp").string());
  EXPECT_EQ(button("Setup")->Picture(), "");
  EXPECT_EQ(button("Setup")->FaceId(), 642);
  EXPECT_EQ(button("ViewPictures")->FaceId(), 931);
  EXPECT_EQ(button("Help")->Style(), ol::msoButtonIconAndCaption);
}

// A version 11 host gives the item window its own bar with 9 controls, tagged with "cbbQuillbox"
// and its own key. The bar's left edge comes from InspMailLeftPosition.
TEST_F(CommandBars, OldItemWindowsGetTheirOwnBar) {
  start("11.0");
  auto mail = deliver();
  env->ctx().settings.set("Settings", "InspMailLeftPosition", "30");
  mail->Display();
  auto inspector = env->application->ActiveInspector();
  ASSERT_TRUE(inspector);
  auto windowBar = inspector->CommandBars()->Item("Quillbox");
  ASSERT_TRUE(windowBar);
  auto controls = windowBar->Controls();
  ASSERT_EQ(controls->Count(), 9);
  std::string key = keyOf(controls, "cbbQuillbox");
  for (long i = 1; i <= controls->Count(); ++i) {
    EXPECT_EQ(controls->Item(i)->Tag(),
              "cbbQuillbox" + kCommands[static_cast<std::size_t>(i - 1)] + key);
  }
  EXPECT_EQ(controls->Item(1)->Caption(),
            "Process Attachments... (+CTRL=Insert attachments names)");
  // The third button's face here is 721, not the 23 that button has on the explorer bar.
  EXPECT_EQ(controls->Item(3)->FaceId(), 721);
  EXPECT_EQ(windowBar->Left(), 30);
  EXPECT_EQ(windowBar->RowIndex(), -1);

  // The host reports a change of its bars; the bar's place is remembered.
  windowBar->SetLeft(400);
  windowBar->SetTop(12);
  // Emitting OnUpdate stands for the host reporting a change to its bars, and that makes the
  // add-in store the new left and top.
  inspector->CommandBars()->Events().OnUpdate.emit();
  EXPECT_EQ(env->ctx().settings.get("Settings", "InspMailLeftPosition"), "400");
  EXPECT_EQ(env->ctx().settings.get("Settings", "InspMailTopPosition"), "12");
}

// With a version 12 host, an opened mail's window gets no classic bar.
TEST_F(CommandBars, ItemWindowsOfVersion12HaveNoClassicBar) {
  start("12.0");
  auto mail = deliver();
  mail->Display();
  EXPECT_FALSE(env->application->ActiveInspector()->CommandBars()->Item("Quillbox"));
}

}  // namespace
}  // namespace qb
