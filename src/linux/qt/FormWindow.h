#pragma once

#include <QDialog>
#include <QEventLoop>
#include <QPointer>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "forms/Form.h"
#include "host/platform/Signal.h"

namespace qb::qt {

class ControlView;

// What the window tells its owner.
struct FormWindowHooks {
  // An error thrown by the add-in while it handled a person's action; Qt cannot carry it.
  std::function<void(std::exception_ptr)> error;
  // The modifier keys held at a person's action, for the host's key state (Shift at Run).
  std::function<void(Qt::KeyboardModifiers)> modifiers;
};

// A form on screen: a dialog whose widgets mirror the form's controls. Controls placed by the
// form (a width or height) stand where it puts them, in points scaled by the screen's logical
// DPI; the others flow in their container, one under the other, with the form's command buttons
// in a row at the bottom. The close box asks the form (QueryClose) instead of closing; Escape
// and Enter click the form's Cancel and Default buttons; Alt with a letter is the form's
// accelerator. Tab order is creation order.
class FormWindow : public QDialog {
 public:
  FormWindow(forms::Form& form, FormWindowHooks hooks);
  ~FormWindow() override;

  forms::Form& form() const { return form_; }
  bool attached() const { return attached_; }
  // The form is gone from the screen: no property reaches the widgets any more and no action
  // the runtime; the window closes.
  void detach();

  // The widget of a control or page by its name (what tests and screenshots look at).
  QWidget* widgetOf(const std::string& name) const;
  // Points to device-independent pixels at this window's logical DPI.
  double scale() const;

  // For the views.
  void act(ControlView* view, const std::function<bool()>& action);
  bool syncing() const { return syncDepth_ > 0; }
  struct Sync {
    explicit Sync(FormWindow& w) : w_(w) { ++w_.syncDepth_; }
    ~Sync() { --w_.syncDepth_; }
    FormWindow& w_;
  };
  void place(ControlView& view);

  // A modal show waits in this loop until the form leaves the screen.
  void setModalLoop(QEventLoop* loop) { modalLoop_ = loop; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void build();
  void arrange();
  void connectControls();
  void linkFocus();
  ControlView* viewOf(QObject* object) const;
  QWidget* containerOf(const forms::Control& control) const;
  bool hasAccelerator(const QString& key) const;
  bool keyDown(ControlView& view, QKeyEvent& event);

  forms::Form& form_;
  FormWindowHooks hooks_;
  std::vector<std::unique_ptr<ControlView>> views_;
  std::vector<Connection> connections_;
  bool attached_ = true;
  int syncDepth_ = 0;
  Qt::KeyboardModifiers lastModifiers_;
  QPointer<QEventLoop> modalLoop_;
};

}  // namespace qb::qt
