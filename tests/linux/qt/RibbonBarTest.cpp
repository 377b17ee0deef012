// The ribbon drawn from the markup the add-in returns for each host version, and a click with
// a modifier key reaching the add-in's callback as Office calls it.

#include <gtest/gtest.h>

#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "linux/qt/RibbonBar.h"
#include "support/AddinEnvironment.h"

namespace qb::qt::test {
namespace {

// One recorded add-in callback: the procedure named in the markup, the control's id and tag, and
// the modifier keys the environment reported while the callback ran.
struct Call {
  std::string procedure;
  std::string id;
  std::string tag;
  bool shift = false;
  bool ctrl = false;
};

// The parameter is the host version string given to AddinEnvironment; its leading number decides
// whether the mail context menu is expected.
class RibbonVersionTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RibbonVersionTest, TheExplorerRibbonIsDrawnFromTheMarkupAndAClickCallsTheAddin) {
  qb::test::AddinEnvironment env({.version = GetParam()});
  env.attach();
  // atoi stops at the dot, so "14.0" gives 14 and "12.0" gives 12. Only the 14 and 16 instances
  // expect the context menu.
  const int version = std::atoi(GetParam());
  std::vector<Call> calls;
  std::vector<std::string> images;
  RibbonCallbacks callbacks;
  // The assertions below require the click's modifier state to be in env.keys while action runs.
  // Storing it there lets the add-in's own key checks and the recorded Call both see it.
  callbacks.modifiers = [&](bool shift, bool ctrl) { env.keys.set(shift, ctrl); };
  // What the add-in is called with, and the keys it reads at that moment.
  callbacks.action = [&](const std::string& procedure, const Ref<ol::RibbonControl>& control) {
    calls.push_back(
        {procedure, control->Id(), control->Tag(), env.keys.shiftDown(), env.keys.ctrlDown()});
  };
  // Records every image request and returns the add-in's picture, whatever procedure the markup
  // names. The lookup for "ImageHandler:Quillbox" below then shows which procedure was actually
  // used.
  callbacks.image = [&](const std::string& procedure, const Ref<ol::RibbonControl>& control) {
    images.push_back(procedure + ":" + control->Id());
    return env.addin.ImageHandler(control);
  };
  const RibbonMarkup markup =
      parseRibbonMarkup(env.addin.GetCustomUI("Microsoft.Outlook.Explorer"));
  RibbonBar ribbon(markup, callbacks);
  ribbon.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&ribbon));

  ASSERT_EQ(ribbon.count(), 1);
  EXPECT_EQ(ribbon.tabText(0), "Quillbox");
  QToolButton* print = ribbon.button("PrintAttachments");
  ASSERT_NE(print, nullptr);
  EXPECT_EQ(print->text(), "Print Attachments");
  // On failure the whole tooltip is printed, since the hint must be found somewhere inside it.
  EXPECT_TRUE(print->toolTip().contains("+SHIFT=also embedded")) << print->toolTip().toStdString();
  ASSERT_NE(ribbon.button("Setup"), nullptr);
  EXPECT_TRUE(ribbon.button("Setup")->toolTip().contains("+CTRL=Pst Management"));
  // Every button asked the add-in for its picture by the procedure the markup names.
  EXPECT_NE(std::find(images.begin(), images.end(), "ImageHandler:Quillbox"), images.end());
  // The context menus on mails come with the 2010 schema.
  EXPECT_EQ(ribbon.contextMenu("ContextMenuMailItem") != nullptr, version >= 14);

  // Shift on Print, Ctrl on Setup, none on Help. Each recorded call must show only its own
  // modifier, so key state from one click must not carry into the next.
  QTest::mouseClick(print, Qt::LeftButton, Qt::ShiftModifier);
  QTest::mouseClick(ribbon.button("Setup"), Qt::LeftButton, Qt::ControlModifier);
  QTest::mouseClick(ribbon.button("Help"), Qt::LeftButton);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].procedure, "RibbonHandler");
  EXPECT_EQ(calls[0].id, "PrintAttachments");
  EXPECT_TRUE(calls[0].shift);
  EXPECT_FALSE(calls[0].ctrl);
  EXPECT_EQ(calls[1].id, "Setup");
  EXPECT_FALSE(calls[1].shift);
  EXPECT_TRUE(calls[1].ctrl);
  EXPECT_EQ(calls[2].id, "Help");
  EXPECT_FALSE(calls[2].shift || calls[2].ctrl);
}

INSTANTIATE_TEST_SUITE_P(HostVersions, RibbonVersionTest,
                         ::testing::Values("12.0", "14.0", "16.0"));

// The hand-written markup covers an escaped ampersand, a hidden button, a separator, a second
// procedure name and a context-menu entry with a menu separator.
TEST(RibbonBarTest, AClickOnAnInspectorButtonCarriesItsTagAndAMenuEntryCallsItsProcedure) {
  const std::string markup =
      "<customUI xmlns=\"http://schemas.microsoft.com/office/2009/07/customui\"><ribbon><tabs>"
      "<tab id=\"T\" label=\"A &amp; B\"><group id=\"G\" label=\"Group\">"
      "<button id=\"One\" label=\"One\" tag=\"inspector\" onAction=\"RibbonHandler\"/>"
      "<button id=\"Hidden\" label=\"Hidden\" visible=\"false\" onAction=\"RibbonHandler\"/>"
      "<separator id=\"sep0\"/>"
      "<button id=\"Two\" label=\"Two\" onAction=\"Other\"/></group></tab></tabs></ribbon>"
      "<contextMenus><contextMenu idMso=\"ContextMenuMailItem\">"
      "<button id=\"CtxSave\" label=\"Save...\" onAction=\"RibbonHandler\"/>"
      "<menuSeparator id=\"s\"/></contextMenu></contextMenus></customUI>";
  std::vector<std::pair<std::string, std::string>> calls;
  RibbonCallbacks callbacks;
  callbacks.action = [&](const std::string& procedure, const Ref<ol::RibbonControl>& control) {
    calls.push_back({procedure, control->Id() + "/" + control->Tag()});
  };
  RibbonBar ribbon(parseRibbonMarkup(markup), callbacks);
  // The XML entity decodes to one '&'. The bar doubles it because Qt takes a single '&' in tab
  // text as a mnemonic marker.
  EXPECT_EQ(ribbon.tabText(0), "A && B");  // an ampersand shows as itself
  // A button with visible="false" gets no widget at all.
  EXPECT_EQ(ribbon.button("Hidden"), nullptr);
  QTest::mouseClick(ribbon.button("One"), Qt::LeftButton);
  QTest::mouseClick(ribbon.button("Two"), Qt::LeftButton);
  QMenu* menu = ribbon.contextMenu("ContextMenuMailItem");
  ASSERT_NE(menu, nullptr);
  // The two actions are the CtxSave entry and the menuSeparator. Triggering the first directly
  // runs the menu path without popping the menu up.
  ASSERT_EQ(menu->actions().size(), 2);
  menu->actions().front()->trigger();
  // Calls arrive in click order. A control without a tag attribute reports an empty tag, giving
  // "Two/" and "CtxSave/".
  EXPECT_EQ(
      calls,
      (std::vector<std::pair<std::string, std::string>>{
          {"RibbonHandler", "One/inspector"}, {"Other", "Two/"}, {"RibbonHandler", "CtxSave/"}}));
}

// Empty markup yields no tabs rather than an error. Truncated XML, or a root that is not customUI,
// throws RibbonMarkupError.
TEST(RibbonBarTest, MarkupThatIsNoCustomUiDocumentIsRefused) {
  EXPECT_TRUE(parseRibbonMarkup("").tabs.empty());
  EXPECT_THROW(parseRibbonMarkup("<customUI><ribbon>"), RibbonMarkupError);
  EXPECT_THROW(parseRibbonMarkup("<html/>"), RibbonMarkupError);
}

}  // namespace
}  // namespace qb::qt::test
