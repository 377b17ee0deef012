#pragma once

#include <QObject>

#include <functional>
#include <vector>

#include "host/platform/OutlookUi.h"

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;

namespace qb::qt {

// A window's classic command bars on hosts without a ribbon: the "Menu Bar" as the window's
// menu bar and every other visible bar as a tool bar, with the controls the add-in put on them.
// A click tells the host the modifier keys it carried, then executes the control, which raises
// its Click as the host's own bars do. Built again when the bars say they changed (OnUpdate).
class CommandBarsView : public QObject {
 public:
  CommandBarsView(Ref<ol::CommandBars> bars, QMainWindow& window,
                  std::function<void(bool shift, bool ctrl)> modifiers);
  ~CommandBarsView() override;

  // Reads the bars again.
  void rebuild();

  // Called after each click has run, for the window to show what the command changed.
  std::function<void()> clicked;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void addControls(const Ref<ol::CommandBarControls>& controls, QToolBar* bar, QMenu* menu);
  QAction* actionFor(const Ref<ol::CommandBarControl>& control);

  Ref<ol::CommandBars> bars_;
  QMainWindow& window_;
  std::function<void(bool, bool)> modifiers_;
  std::vector<QToolBar*> toolBars_;
  Qt::KeyboardModifiers lastModifiers_;
  Signal<>::Id updates_ = 0;
};

}  // namespace qb::qt
