// The classic command bars of a host without a ribbon, as the add-in builds them on its
// explorer, shown as a tool bar whose buttons run the add-in's commands.

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "linux/qt/CommandBarsView.h"
#include "support/AddinEnvironment.h"

namespace qb::qt::test {
namespace {

TEST(CommandBarsViewTest, TheAddinsBarOfVersion12IsAToolBarWhoseClickRunsItsCommand) {
  qb::test::AddinEnvironment env({.version = "12.0"});
  env.connect();
  Ref<ol::Explorer> explorer = env.openExplorer();
  explorer->Activate();
  std::vector<std::pair<bool, bool>> keys;
  QMainWindow window;
  CommandBarsView view(explorer->CommandBars(), window, [&](bool shift, bool ctrl) {
    keys.push_back({shift, ctrl});
    env.keys.set(shift, ctrl);
  });
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  auto* bar = window.findChild<QToolBar*>("Quillbox");
  ASSERT_NE(bar, nullptr);
  QAction* help = nullptr;
  for (QAction* action : bar->actions())
    if (action->text() == "Show help") help = action;
  ASSERT_NE(help, nullptr);
  auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(help));
  ASSERT_NE(button, nullptr);

  // The add-in's Help: the test installation has no help file, which it says.
  env.ui.answerMsgBox(forms::vbOK, "The help file could not be found.");
  QTest::mouseClick(button, Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(env.ui.pending(), 0u);
  EXPECT_EQ(keys, (std::vector<std::pair<bool, bool>>{{true, false}}));
  env.addin.OnBeginShutdown();
  env.addin.OnDisconnection();
}

}  // namespace
}  // namespace qb::qt::test
