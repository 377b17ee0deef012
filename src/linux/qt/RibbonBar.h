#pragma once

#include <QTabWidget>

#include <functional>
#include <map>
#include <string>

#include "host/platform/OutlookUi.h"
#include "linux/qt/RibbonMarkup.h"

class QMenu;
class QToolButton;

namespace qb::qt {

// How the ribbon reaches the add-in: Office calls the procedure the markup names with the
// control the person used.
struct RibbonCallbacks {
  // onAction: a click on a button or a context-menu entry.
  std::function<void(const std::string& procedure, const Ref<ol::RibbonControl>& control)> action;
  // getImage: the control's picture as image file bytes; "" for none.
  std::function<std::string(const std::string& procedure, const Ref<ol::RibbonControl>& control)>
      image;
  // The modifier keys held at the click, told before the action is called, so that the add-in
  // reads them as the keyboard's state ("+SHIFT=", "+CTRL=").
  std::function<void(bool shift, bool ctrl)> modifiers;
};

// A window's ribbon drawn from its markup: a page per tab, a framed row of large buttons per
// group with the label under the picture and the screentip and supertip as the tool tip. The
// context menus the markup extends are kept as menus for the window to open.
class RibbonBar : public QTabWidget {
 public:
  RibbonBar(const RibbonMarkup& markup, RibbonCallbacks callbacks, QWidget* parent = nullptr);

  // The button of a control id; nullptr when the ribbon has none.
  QToolButton* button(const std::string& id) const;
  // The add-in's entries of a host context menu ("ContextMenuMailItem"); nullptr for none.
  QMenu* contextMenu(const std::string& idMso) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* groupBox(const RibbonGroupMarkup& group);
  QToolButton* makeButton(const RibbonControlMarkup& control);
  void invoke(const RibbonControlMarkup& control, Qt::KeyboardModifiers held);

  RibbonCallbacks callbacks_;
  std::map<std::string, QToolButton*> buttons_;
  std::map<std::string, QMenu*> menus_;
  Qt::KeyboardModifiers lastModifiers_;
};

}  // namespace qb::qt
