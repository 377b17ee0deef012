/*
 * Mirrors the host's command bars into a QMainWindow. `rebuild` removes the tool bars it made and
 * clears the menu bar, then walks the bars again. `addControls` fills the menu bar, tool bars and
 * popups, and recurses for nested popups. Each button becomes a QAction. When triggered, the
 * action first reports the modifier keys last seen by `eventFilter` and then executes the control.
 * That filter sits on the popups and tool bar buttons, so those keys come from the click itself.
 */
#include "linux/qt/CommandBarsView.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QInputEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <exception>

#include "linux/qt/QtText.h"

namespace qb::qt {
namespace {

// Only presses and releases of mouse buttons and keys are taken as the input a click carries.
bool isInput(QEvent::Type type) {
  return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
         type == QEvent::KeyPress || type == QEvent::KeyRelease;
}

// Any position but left, right and bottom lands in the top area.
Qt::ToolBarArea areaOf(int position) {
  switch (position) {
    case ol::msoBarLeft:
      return Qt::LeftToolBarArea;
    case ol::msoBarRight:
      return Qt::RightToolBarArea;
    case ol::msoBarBottom:
      return Qt::BottomToolBarArea;
    default:
      return Qt::TopToolBarArea;
  }
}

}  // namespace

CommandBarsView::CommandBarsView(Ref<ol::CommandBars> bars, QMainWindow& window,
                                 std::function<void(bool shift, bool ctrl)> modifiers)
    : bars_(std::move(bars)),
      window_(window),
      modifiers_(std::move(modifiers)),
      lastModifiers_(QGuiApplication::keyboardModifiers()) {
  // The id is kept so the destructor can disconnect, since the handler captures this.
  if (bars_) updates_ = bars_->Events().OnUpdate.connect([this] { rebuild(); });
  rebuild();
}

CommandBarsView::~CommandBarsView() {
  if (bars_) bars_->Events().OnUpdate.disconnect(updates_);
}

void CommandBarsView::rebuild() {
  for (QToolBar* bar : toolBars_) {
    window_.removeToolBar(bar);
    // deleteLater keeps the bar alive until control returns to the event loop. A rebuild raised
    // while one of its buttons is still being handled therefore does not free it under that
    // handler.
    bar->deleteLater();
  }
  toolBars_.clear();
  window_.menuBar()->clear();
  if (!bars_) return;
  // The bars and their controls are counted from 1.
  for (long i = 1; i <= bars_->Count(); ++i) {
    Ref<ol::CommandBar> bar = bars_->Item(i);
    // The "Menu Bar" is shown even when it is marked invisible. Its controls go straight into the
    // window's menu bar.
    if (!bar->Visible() && bar->Name() != "Menu Bar") continue;
    if (bar->Name() == "Menu Bar") {
      addControls(bar->Controls(), nullptr, nullptr);
      continue;
    }
    auto* toolBar = new QToolBar(toQt(bar->Name()));
    toolBar->setObjectName(toQt(bar->Name()));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    window_.addToolBar(areaOf(bar->Position()), toolBar);
    toolBars_.push_back(toolBar);
    addControls(bar->Controls(), toolBar, nullptr);
  }
}

// Into a tool bar, a menu, or (both null) the window's menu bar.
void CommandBarsView::addControls(const Ref<ol::CommandBarControls>& controls, QToolBar* bar,
                                  QMenu* menu) {
  if (!controls) return;
  for (long i = 1; i <= controls->Count(); ++i) {
    Ref<ol::CommandBarControl> control = controls->Item(i);
    if (!control->Visible()) continue;
    // No separator comes before the first listed control. Controls placed directly in the menu bar
    // get none.
    if (control->BeginGroup() && i > 1) {
      if (bar) bar->addSeparator();
      if (menu) menu->addSeparator();
    }
    if (control->Type() == ol::msoControlPopup) {
      auto* popup = new QMenu(toQt(control->Caption()), &window_);
      popup->setObjectName(toQt(control->Caption()));
      popup->installEventFilter(this);
      addControls(control->Controls(), nullptr, popup);
      if (bar)
        bar->addAction(popup->menuAction());
      else if (menu)
        menu->addMenu(popup);
      else
        window_.menuBar()->addMenu(popup);
      continue;
    }
    QAction* action = actionFor(control);
    if (bar) {
      bar->addAction(action);
      if (QWidget* button = bar->widgetForAction(action)) button->installEventFilter(this);
    } else if (menu) {
      menu->addAction(action);
    } else {
      window_.menuBar()->addAction(action);
    }
  }
}

QAction* CommandBarsView::actionFor(const Ref<ol::CommandBarControl>& control) {
  auto* action = new QAction(toQt(control->Caption()), &window_);
  action->setObjectName(toQt(control->Tag().empty() ? control->Caption() : control->Tag()));
  action->setToolTip(toQt(control->TooltipText()));
  action->setEnabled(control->Enabled());
  const std::string picture = control->Picture();
  // The caption-only style shows no icon, even when a picture is set.
  if (!picture.empty() && control->Style() != ol::msoButtonCaption)
    action->setIcon(QIcon(toQt(picture)));
  QObject::connect(action, &QAction::triggered, this, [this, control] {
    // The modifiers are reported before Execute, so the host has them when the click is raised.
    // They are then cleared, so a later click with no recorded input reports none held.
    if (modifiers_)
      modifiers_((lastModifiers_ & Qt::ShiftModifier) != 0,
                 (lastModifiers_ & Qt::ControlModifier) != 0);
    lastModifiers_ = {};
    try {
      control->Execute();
    } catch (const std::exception&) {
      // the add-in reports its own errors; a failed click changes nothing of the window
    }
    // This runs even when Execute threw.
    if (clicked) clicked();
  });
  return action;
}

// The keys held while the person clicked, from the click itself.
bool CommandBarsView::eventFilter(QObject* watched, QEvent* event) {
  // Only records the keys. Returning the base result lets every event go on to its widget.
  if (isInput(event->type())) lastModifiers_ = static_cast<QInputEvent*>(event)->modifiers();
  return QObject::eventFilter(watched, event);
}

}  // namespace qb::qt
