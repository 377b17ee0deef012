#include "linux/qt/FormWindow.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "forms/Controls.h"
#include "forms/MultiPage.h"
#include "forms/UserActions.h"
#include "linux/qt/ControlView.h"
#include "linux/qt/QtText.h"

namespace qb::qt {

namespace {

constexpr double kMarginPoints = 6;
// The form's own command buttons at the bottom: at most this many side by side.
constexpr int kButtonsPerRow = 4;
constexpr double kMinimumWidthPoints = 150;

// The add-in's key codes (vbKeyA, vbKeyReturn, ...) for Qt's keys; 0 for a key it has none for.
int vbKeyCode(int key) {
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return key;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return 112 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Escape:
      return 27;
    case Qt::Key_Space:
      return 32;
    case Qt::Key_PageUp:
      return 33;
    case Qt::Key_PageDown:
      return 34;
    case Qt::Key_End:
      return 35;
    case Qt::Key_Home:
      return 36;
    case Qt::Key_Left:
      return 37;
    case Qt::Key_Up:
      return 38;
    case Qt::Key_Right:
      return 39;
    case Qt::Key_Down:
      return 40;
    case Qt::Key_Insert:
      return 45;
    case Qt::Key_Delete:
      return 46;
  }
  return 0;
}

// The shift argument of KeyDown: 1 Shift, 2 Ctrl, 4 Alt.
int vbShift(Qt::KeyboardModifiers modifiers) {
  return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
         (modifiers & Qt::AltModifier ? 4 : 0);
}

// Alt with a letter or digit: the key of an accelerator; "" for any other key.
QString acceleratorKey(const QKeyEvent& event) {
  const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
  if (!(mods & Qt::AltModifier) || (mods & (Qt::ControlModifier | Qt::MetaModifier))) return {};
  const int key = event.key();
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
    return QString(QChar(key));
  }
  return {};
}

bool isMouseInput(QEvent::Type type) {
  return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
         type == QEvent::MouseButtonDblClick;
}

}  // namespace

FormWindow::FormWindow(forms::Form& form, FormWindowHooks hooks)
    : QDialog(nullptr), form_(form), hooks_(std::move(hooks)) {
  setObjectName(QString::fromStdString(form.name()));
  setWindowTitle(toQt(form.caption()));
  lastModifiers_ = QGuiApplication::keyboardModifiers();
  build();
}

FormWindow::~FormWindow() {
  connections_.clear();
}

void FormWindow::detach() {
  if (!attached_) return;
  attached_ = false;
  connections_.clear();
  if (modalLoop_) modalLoop_->quit();
  hide();
}

double FormWindow::scale() const {
  return logicalDpiX() / 72.0;
}

QWidget* FormWindow::widgetOf(const std::string& name) const {
  for (const auto& view : views_) {
    if (forms::sameName(view->control().name(), name)) return view->widget();
  }
  for (QWidget* child : findChildren<QWidget*>()) {
    if (forms::sameName(child->objectName().toStdString(), name)) return child;
  }
  return nullptr;
}

void FormWindow::build() {
  for (const auto& control : form_.controls()) views_.push_back(makeView(*this, *control));
  // Filled before they are arranged, so their sizes know their captions; again once labels
  // know the controls their accelerators lead to.
  for (const auto& view : views_) view->refresh();
  arrange();
  linkFocus();
  for (const auto& view : views_) view->refresh();
  connectControls();
  installEventFilter(this);
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
  const forms::Geometry& g = form_.geometry();
  if (g.width > 0 && g.height > 0) {
    resize(qRound(g.width * scale()), qRound(g.height * scale()));
    return;
  }
  // A form sized by its controls is still wide enough for a window: its title must show.
  const int titleWidth = fontMetrics().horizontalAdvance(windowTitle()) + qRound(60 * scale());
  // An explicit minimum replaces the layout's, so it must hold the controls' minimum too.
  setMinimumWidth(std::max({minimumWidth(), minimumSizeHint().width(), titleWidth,
                            qRound(kMinimumWidthPoints * scale())}));
}

QWidget* FormWindow::containerOf(const forms::Control& control) const {
  if (control.parent().empty()) return const_cast<FormWindow*>(this);
  for (const auto& view : views_) {
    if (QWidget* container = view->container(control.parent())) return container;
  }
  throw UnknownFormContent("the control " + control.name() + " on " + form_.name() + " lies in \"" +
                           control.parent() + "\", which the renderer cannot find");
}

// Each container either flows (its children one under the other, the form's command buttons
// in a row at the bottom) or, as soon as the form places one of its children, holds them where
// the form puts them, with the unplaced ones below.
void FormWindow::arrange() {
  std::vector<QWidget*> order;
  std::map<QWidget*, std::vector<ControlView*>> children;
  for (const auto& view : views_) {
    QWidget* container = containerOf(view->control());
    if (!children.count(container)) order.push_back(container);
    children[container].push_back(view.get());
  }
  const int margin = qRound(kMarginPoints * scale());
  for (QWidget* container : order) {
    const std::vector<ControlView*>& views = children[container];
    const bool placed = std::any_of(views.begin(), views.end(),
                                    [](const ControlView* v) { return v->positioned(); });
    if (!placed) {
      auto* column = new QVBoxLayout(container);
      QGridLayout* buttons = nullptr;
      int buttonCount = 0;
      for (ControlView* view : views) {
        if (container == this && view->control().kind() == forms::ControlKind::CommandButton) {
          if (!buttons) {
            buttons = new QGridLayout;
            buttons->setColumnStretch(0, 1);  // the buttons keep to the right
          }
          // A long row wraps, so that a form with many buttons still fits a screen at 200 %.
          // A button never narrower than its caption: the window grows instead.
          view->widget()->setMinimumWidth(view->widget()->sizeHint().width());
          buttons->addWidget(view->widget(), buttonCount / kButtonsPerRow,
                             1 + buttonCount % kButtonsPerRow);
          ++buttonCount;
        } else if (view->control().kind() == forms::ControlKind::CommandButton) {
          column->addWidget(view->widget(), 0, Qt::AlignLeft);  // a button as wide as its caption
        } else {
          column->addWidget(view->widget());
        }
      }
      column->addStretch(1);
      if (buttons) column->addLayout(buttons);
      continue;
    }
    QRect used;
    for (ControlView* view : views) {
      view->widget()->setParent(container);
      if (!view->positioned()) continue;
      place(*view);
      used = used.united(view->widget()->geometry());
    }
    // The unplaced ones below, as wide as the placed ones (a button as wide as its caption).
    const int across = used.isEmpty() ? 0 : used.right() + 1 - margin;
    int y = used.isEmpty() ? margin : used.bottom() + margin;
    for (ControlView* view : views) {
      if (view->positioned()) continue;
      QWidget* widget = view->widget();
      const QSize hint = widget->sizeHint();
      const bool button = view->control().kind() == forms::ControlKind::CommandButton;
      const int width = button ? hint.width() : std::max(hint.width(), across);
      const int height =
          widget->hasHeightForWidth() ? widget->heightForWidth(width) : hint.height();
      widget->setGeometry(margin, y, width, height);
      y += height + margin / 2;
      used = used.united(widget->geometry());
    }
    container->setMinimumSize(used.right() + margin, used.bottom() + margin);
    if (container == this) resize(minimumSize());
  }
}

void FormWindow::place(ControlView& view) {
  if (!view.positioned()) return;
  const forms::Geometry& g = view.control().geometry();
  const double s = scale();
  view.widget()->setGeometry(qRound(g.left * s), qRound(g.top * s), qRound(g.width * s),
                             qRound(g.height * s));
}

void FormWindow::linkFocus() {
  QWidget* previous = nullptr;
  for (std::size_t i = 0; i < views_.size(); ++i) {
    ControlView& view = *views_[i];
    if (!view.focusable()) {
      // A label hands its accelerator's focus to the next control that takes the focus.
      auto* label = qobject_cast<QLabel*>(view.widget());
      if (label && view.control().kind() == forms::ControlKind::Label) {
        for (std::size_t next = i + 1; next < views_.size(); ++next) {
          if (!views_[next]->focusable()) continue;
          label->setBuddy(views_[next]->widget());
          break;
        }
      }
      continue;
    }
    view.widget()->setFocusPolicy(view.widget()->focusPolicy() == Qt::NoFocus
                                      ? Qt::StrongFocus
                                      : view.widget()->focusPolicy());
    if (previous) setTabOrder(previous, view.widget());
    previous = view.widget();
  }
}

void FormWindow::connectControls() {
  for (const auto& view : views_) {
    ControlView* v = view.get();
    connections_.push_back(Connect(v->control().PropertyChanged, [this, v](forms::Property p) {
      if (attached_) v->apply(p);
    }));
  }
  connections_.push_back(Connect(form_.CaptionChanged, [this] {
    if (attached_) setWindowTitle(toQt(form_.caption()));
  }));
}

ControlView* FormWindow::viewOf(QObject* object) const {
  for (QObject* o = object; o && o != this; o = o->parent()) {
    for (const auto& view : views_) {
      if (view->widget() == o) return view.get();
    }
  }
  return nullptr;
}

bool FormWindow::hasAccelerator(const QString& key) const {
  const std::string wanted = key.toStdString();
  for (const auto& control : form_.controls()) {
    if (forms::sameName(control->accelerator(), wanted) && form_.usable(*control)) return true;
  }
  for (const forms::MultiPage* pages : form_.controlsOf<forms::MultiPage>()) {
    for (int i = 0; i < pages->pageCount(); ++i) {
      if (forms::sameName(pages->page(i).accelerator, wanted)) return true;
    }
  }
  return false;
}

void FormWindow::act(ControlView* view, const std::function<bool()>& action) {
  if (!attached_) return;
  if (hooks_.modifiers) hooks_.modifiers(lastModifiers_);
  try {
    action();
    if (attached_ && view) view->refresh();
  } catch (...) {
    if (hooks_.error) hooks_.error(std::current_exception());
  }
}

bool FormWindow::keyDown(ControlView& view, QKeyEvent& event) {
  const int code = vbKeyCode(event.key());
  if (code == 0) return false;
  bool swallowed = false;
  act(&view, [&] {
    int key = code;
    view.control().KeyDown.emit(key, vbShift(event.modifiers()));
    swallowed = key == 0;
    return true;
  });
  // A key that closed the form goes nowhere else.
  return swallowed || !attached_;
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (!attached_) return false;
  if (type == QEvent::KeyPress || type == QEvent::ShortcutOverride || isMouseInput(type)) {
    lastModifiers_ = static_cast<QInputEvent*>(event)->modifiers();
  }
  if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QString accelerator = acceleratorKey(*key);
    // The form's accelerators, not Qt's mnemonics: the runtime decides what Alt+key reaches.
    if (!accelerator.isEmpty() && hasAccelerator(accelerator)) {
      event->accept();
      if (type == QEvent::KeyPress) {
        const std::string wanted = accelerator.toStdString();
        act(nullptr, [this, wanted] { return forms::user::pressAccelerator(form_, wanted); });
      }
      return true;
    }
  }
  ControlView* view = viewOf(watched);
  if (!view) return false;
  const bool lockedOut = view->control().locked() && view->filtersLockedInput();
  switch (type) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      const bool moves = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
      if (lockedOut && !moves) return true;
      return keyDown(*view, *key);
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      if (lockedOut) return true;
      if (!view->clickable() || watched != view->widget()) return false;
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      const std::string name = view->control().name();
      if (type == QEvent::MouseButtonRelease) {
        act(view, [this, name] { return forms::user::click(form_, name); });
      } else if (type == QEvent::MouseButtonDblClick) {
        act(view, [this, name] { return forms::user::dblClick(form_, name); });
      }
      return true;
    }
    case QEvent::FocusIn: {
      if (syncing() || !view->focusable()) return false;
      forms::Control* had = form_.activeControl();
      bool moved = true;
      act(nullptr, [&] { return moved = form_.moveFocus(view->control()); });
      // Exit kept the focus where it was.
      if (!moved && had && attached_) {
        if (QWidget* back = widgetOf(had->name())) {
          Sync sync(*this);
          back->setFocus(Qt::OtherFocusReason);
        }
      }
      return false;
    }
    default:
      return false;
  }
}

void FormWindow::closeEvent(QCloseEvent* event) {
  // The form decides (QueryClose); when it lets go, the runtime takes the window away.
  event->ignore();
  act(nullptr, [this] { return forms::user::closeBox(form_); });
}

void FormWindow::reject() {
  // Escape: the form's Cancel button, if it has one; nothing else closes the window.
  act(nullptr, [this] { return forms::user::pressEscape(form_); });
}

void FormWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  lastModifiers_ = event->modifiers();
  act(nullptr, [this] {
    forms::user::clickForm(form_);
    return true;
  });
}

void FormWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  lastModifiers_ = event->modifiers();
  act(nullptr, [this] {
    forms::user::dblClickForm(form_);
    return true;
  });
}

}  // namespace qb::qt
