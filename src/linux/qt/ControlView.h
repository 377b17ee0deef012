#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "forms/Control.h"

namespace qb::qt {

class FormWindow;

// A form the renderer cannot show as it is meant: a control kind or a property it does not
// know. Thrown, never passed over, so a new kind or property is noticed in the tests.
class UnknownFormContent : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// One control of a form as a widget. The view mirrors every property the runtime reports and
// turns what a person does to the widget into the runtime's user action (forms/UserActions),
// so the add-in sees the same events as under a test's script.
class ControlView {
 public:
  ControlView(FormWindow& window, forms::Control& control, QWidget* widget);
  virtual ~ControlView() = default;
  ControlView(const ControlView&) = delete;
  ControlView& operator=(const ControlView&) = delete;

  forms::Control& control() const { return control_; }
  QWidget* widget() const { return widget_; }

  // Mirrors one property; UnknownFormContent for one this kind does not have.
  void apply(forms::Property property);
  // Mirrors every property: on creation and after each user action, so the widget never
  // shows what the runtime refused.
  void refresh();

  // The widget that holds the controls of the container `name` (a frame or a page); nullptr
  // when this control is not that container.
  virtual QWidget* container(const std::string& name) { return nullptr; }
  // Whether a person can put the focus on it (labels, frames and images cannot).
  virtual bool focusable() const { return true; }
  // Labels, frames and images take clicks on their whole face.
  virtual bool clickable() const { return false; }
  // A locked control refuses input; text boxes do it themselves (read-only).
  virtual bool filtersLockedInput() const { return true; }
  // Positioned by its own geometry rather than by the container's flow.
  bool positioned() const;

 protected:
  // The kind's own properties; false for one the kind does not have.
  virtual bool applyOwn(forms::Property property) = 0;
  virtual std::vector<forms::Property> ownProperties() const = 0;
  // A person's action: runs the runtime's user action (which moves the focus and raises the
  // events), then mirrors the control again.
  void act(const std::function<bool()>& action);
  // True while the renderer itself writes to widgets; widget signals then are no user action.
  bool syncing() const;
  FormWindow& window() const { return window_; }

 private:
  FormWindow& window_;
  forms::Control& control_;
  QWidget* widget_;
};

// The view of a control, by its kind; UnknownFormContent for a kind the renderer has no widget
// for, or a control whose class does not match its kind.
std::unique_ptr<ControlView> makeView(FormWindow& window, forms::Control& control);

}  // namespace qb::qt
