// Qt and the platform's event loop share GLib's default main context: the add-in's timers fire
// while a Qt dialog is modal, and the add-in's bounded waits let Qt work.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <chrono>

#include "AllKindsForm.h"
#include "forms/WindowFlags.h"
#include "linux/desktop/GLibEventLoop.h"
#include "linux/qt/QtUserInterface.h"

namespace qb::qt::test {
namespace {

using namespace std::chrono_literals;

TEST(EventLoopTest, QtRunsOnTheGLibMainContext) {
  EXPECT_TRUE(runsOnGLibMainContext());
}

TEST(EventLoopTest, AnAddinTimerFiresWhileAMessageBoxIsModal) {
  QtUserInterface ui;
  desktop::GLibEventLoop loop;
  bool fired = false;
  loop.startTimer(7, 30ms, [&] {
    fired = true;
    // The person answers only after the tick, so the tick came while the box waited.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    box->findChild<QPushButton*>("Cancel")->click();
  });
  EXPECT_EQ(forms::MsgBox(ui, "Waiting", forms::vbOKCancel), forms::vbCancel);
  EXPECT_TRUE(fired);
  EXPECT_FALSE(loop.timerPending(7));
}

TEST(EventLoopTest, AnAddinTimerFiresWhileAFormIsModalAndMayCloseIt) {
  QtUserInterface ui;
  forms::MemoryWindowFlags flags;
  forms::Forms forms(ui, flags);
  frmAllKinds form(forms);
  desktop::GLibEventLoop loop;
  int ticks = 0;
  // A timer that starts itself again, as the add-in's reply handling does, then closes the form.
  std::function<void()> tick = [&] {
    if (++ticks < 3) {
      loop.startTimer(1, 10ms, tick);
    } else {
      form.unload();
    }
  };
  loop.startTimer(1, 10ms, tick);
  ASSERT_TRUE(form.show(forms::ShowMode::Modal));
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(form.loaded());
}

TEST(EventLoopTest, TheAddinsBoundedWaitLetsQtWork) {
  desktop::GLibEventLoop loop;
  bool qtTimerFired = false;
  QTimer::singleShot(20, [&] { qtTimerFired = true; });
  EXPECT_TRUE(loop.waitUntil([&] { return qtTimerFired; }, 2000ms));
}

}  // namespace
}  // namespace qb::qt::test
