/*
 * Builds a ribbon from markup as a tab widget: a page per tab, a framed group per group, a tool
 * button per control, and a QMenu per context menu. Pictures and actions come from the callbacks
 * by name, each call handed a fresh control holding the id and tag. Buttons report the modifiers
 * that eventFilter recorded from their own input events; menu actions read the keyboard's state
 * when triggered. buttons_ and menus_ let button and contextMenu find widgets by id afterwards.
 */
#include "linux/qt/RibbonBar.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputEvent>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

#include "linux/qt/QtText.h"

namespace qb::qt {
namespace {

// The IRibbonControl Office hands a callback: the control's id and tag.
class RibbonControlOf : public ol::RibbonControl {
 public:
  // Holds copies of the id and tag, so a callback may keep the control after the markup is gone.
  RibbonControlOf(std::string id, std::string tag) : id_(std::move(id)), tag_(std::move(tag)) {}
  std::string Id() override { return id_; }
  std::string Tag() override { return tag_; }

 private:
  std::string id_;
  std::string tag_;
};

Ref<ol::RibbonControl> controlFor(const RibbonControlMarkup& markup) {
  // A new object on each call, so no two callbacks share one control.
  return std::make_shared<RibbonControlOf>(markup.id, markup.tag);
}

std::string toolTipOf(const RibbonControlMarkup& control) {
  std::string tip = control.screentip;
  // Screentip and supertip are joined by a line break, so "Send" and "Sends the mail" give
  // "Send\nSends the mail". A supertip alone gets no leading break.
  if (!control.supertip.empty()) tip += (tip.empty() ? "" : "\n") + control.supertip;
  return tip;
}

bool isInput(QEvent::Type type) {
  // Presses and releases of mouse buttons and keys carry the modifiers held; no other events are
  // read.
  return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
         type == QEvent::KeyPress || type == QEvent::KeyRelease;
}

}  // namespace

// lastModifiers_ is seeded from the keyboard, so a click that comes before any filtered input
// still has a value.
RibbonBar::RibbonBar(const RibbonMarkup& markup, RibbonCallbacks callbacks, QWidget* parent)
    : QTabWidget(parent),
      callbacks_(std::move(callbacks)),
      lastModifiers_(QGuiApplication::keyboardModifiers()) {
  setObjectName("Ribbon");
  setDocumentMode(true);
  for (const RibbonTabMarkup& tab : markup.tabs) {
    auto* page = new QWidget;
    page->setObjectName(toQt(tab.id));
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(4, 2, 4, 2);
    for (const RibbonGroupMarkup& group : tab.groups) row->addWidget(groupBox(group));
    // The stretch keeps the groups packed at the left of the page.
    row->addStretch(1);
    // A tab's label is plain text: an "&" in it is no mnemonic.
    addTab(page, toQt(tab.label).replace("&", "&&"));
  }
  for (const ContextMenuMarkup& menuMarkup : markup.contextMenus) {
    auto* menu = new QMenu(this);
    menu->setObjectName(toQt(menuMarkup.idMso));
    for (const RibbonControlMarkup& control : menuMarkup.controls) {
      if (control.kind == RibbonControlMarkup::Separator) {
        menu->addSeparator();
        continue;
      }
      // Doubling "&" keeps the label literal in the menu, as with tab labels.
      QAction* action = menu->addAction(toQt(control.label).replace("&", "&&"));
      action->setObjectName(toQt(control.id));
      if (!control.getImage.empty() && callbacks_.image) {
        QPixmap picture;
        try {
          const std::string bytes = callbacks_.image(control.getImage, controlFor(control));
          // Empty or unreadable bytes leave the action without an icon, and so does a callback
          // that throws.
          if (!bytes.empty() && picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                                                     static_cast<uint>(bytes.size())))
            action->setIcon(QIcon(picture));
        } catch (const std::exception&) {
        }
      }
      // Menu actions are not filtered, so they read the keyboard's state at the moment they are
      // triggered.
      QObject::connect(action, &QAction::triggered, this,
                       [this, control] { invoke(control, QGuiApplication::keyboardModifiers()); });
    }
    // A later menu with the same idMso takes the map entry; the earlier one stays a child of the
    // bar.
    menus_[menuMarkup.idMso] = menu;
  }
}

QWidget* RibbonBar::groupBox(const RibbonGroupMarkup& group) {
  auto* box = new QFrame;
  box->setObjectName(toQt(group.id));
  box->setFrameShape(QFrame::StyledPanel);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(2, 2, 2, 2);
  // Controls run left to right, with the group's label below them.
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(1);
  for (const RibbonControlMarkup& control : group.controls) {
    if (control.kind == RibbonControlMarkup::Separator) {
      auto* line = new QFrame;
      line->setFrameShape(QFrame::VLine);
      line->setObjectName(toQt(control.id));
      buttons->addWidget(line);
    } else {
      buttons->addWidget(makeButton(control));
    }
  }
  column->addLayout(buttons);
  auto* label = new QLabel(toQt(group.label));
  label->setAlignment(Qt::AlignHCenter);
  // Plain text, so markup in a group label shows as written.
  label->setTextFormat(Qt::PlainText);
  column->addWidget(label);
  return box;
}

QToolButton* RibbonBar::makeButton(const RibbonControlMarkup& control) {
  auto* button = new QToolButton;
  button->setObjectName(toQt(control.id));
  button->setText(toQt(control.label).replace("&", "&&"));
  button->setAutoRaise(true);
  const std::string tip = toolTipOf(control);
  if (!tip.empty()) button->setToolTip(plainToolTip(tip));
  QPixmap picture;
  if (!control.getImage.empty() && callbacks_.image) {
    try {
      const std::string bytes = callbacks_.image(control.getImage, controlFor(control));
      // A failed load leaves picture null, and the button falls back to text only below.
      if (!bytes.empty())
        picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                             static_cast<uint>(bytes.size()));
    } catch (const std::exception&) {
      // the button shows its label alone
    }
  }
  if (!picture.isNull()) {
    button->setIcon(QIcon(picture));
    // Large controls get 32-pixel icons with the text underneath; the others get 16 pixels with
    // the text beside.
    button->setIconSize(control.large ? QSize(32, 32) : QSize(16, 16));
    button->setToolButtonStyle(control.large ? Qt::ToolButtonTextUnderIcon
                                             : Qt::ToolButtonTextBesideIcon);
  } else {
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
  // The filter records the modifiers of this button's own presses before clicked fires.
  button->installEventFilter(this);
  // control is copied into the lambda, so the markup may be destroyed after construction.
  QObject::connect(button, &QToolButton::clicked, this,
                   [this, control] { invoke(control, lastModifiers_); });
  // A later control with the same id replaces this entry.
  buttons_[control.id] = button;
  return button;
}

// The keys held while the person clicked, from the click itself: a test's or a remote
// desktop's click carries them even where the keyboard's state is not known.
bool RibbonBar::eventFilter(QObject* watched, QEvent* event) {
  if (isInput(event->type())) lastModifiers_ = static_cast<QInputEvent*>(event)->modifiers();
  // Only observes: the base class's result is returned, so the event goes on as usual.
  return QTabWidget::eventFilter(watched, event);
}

void RibbonBar::invoke(const RibbonControlMarkup& control, Qt::KeyboardModifiers held) {
  // The modifiers go out before the action, so the action's handler can see them.
  if (callbacks_.modifiers)
    callbacks_.modifiers((held & Qt::ShiftModifier) != 0, (held & Qt::ControlModifier) != 0);
  // A control without onAction, or a bar without an action callback, only reports the modifiers.
  if (!control.onAction.empty() && callbacks_.action)
    callbacks_.action(control.onAction, controlFor(control));
}

QToolButton* RibbonBar::button(const std::string& id) const {
  auto found = buttons_.find(id);
  // nullptr for an id no button was made for.
  return found == buttons_.end() ? nullptr : found->second;
}

QMenu* RibbonBar::contextMenu(const std::string& idMso) const {
  auto found = menus_.find(idMso);
  // nullptr for an idMso without a menu.
  return found == menus_.end() ? nullptr : found->second;
}

}  // namespace qb::qt
