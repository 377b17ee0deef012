#pragma once

#include <string>

#include "host/platform/Signal.h"

namespace qb::forms {

class Form;

enum class ControlKind {
  Label,
  TextBox,
  ComboBox,
  ListBox,
  CheckBox,
  OptionButton,
  CommandButton,
  Frame,
  MultiPage,
  SpinButton,
  Image
};

// "Label", "TextBox", ... as the kinds are spelt above.
std::string kindName(ControlKind kind);

// What a property change touched, for a renderer that mirrors the control in a widget.
enum class Property {
  Caption,
  Value,
  List,
  Selection,
  Enabled,
  Visible,
  Locked,
  ControlTipText,
  Accelerator,
  Geometry,
  Picture,
  Pages,
  Buttons,
  Range
};

struct Geometry {
  double left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Geometry&) const = default;
};

// A control of a form: a name unique in its form (compared without regard to case, as the
// add-in's code does), a container, the properties every kind shares and the events. Setting
// a property from code raises the events it raises in Microsoft Forms (Change on a new value,
// Click on a check box); what only a user can do lives in UserActions.
class Control {
 public:
  Control(Form& form, std::string name, ControlKind kind, std::string parent);
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control() = default;

  const std::string& name() const { return name_; }
  ControlKind kind() const { return kind_; }
  Form& form() const { return form_; }
  // "" for the form itself, else the name of a Frame or of a MultiPage's page.
  const std::string& parent() const { return parent_; }

  const std::string& caption() const { return caption_; }
  void setCaption(const std::string& caption);
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool visible() const { return visible_; }
  void setVisible(bool visible);
  bool locked() const { return locked_; }
  void setLocked(bool locked);
  const std::string& controlTipText() const { return tip_; }
  void setControlTipText(const std::string& tip);
  const std::string& accelerator() const { return accelerator_; }
  void setAccelerator(const std::string& accelerator);
  const std::string& tag() const { return tag_; }
  void setTag(const std::string& tag) { tag_ = tag; }

  const Geometry& geometry() const { return geometry_; }
  void setGeometry(const Geometry& geometry);
  double left() const { return geometry_.left; }
  double top() const { return geometry_.top; }
  double width() const { return geometry_.width; }
  double height() const { return geometry_.height; }
  void setLeft(double v) { setGeometry({v, top(), width(), height()}); }
  void setTop(double v) { setGeometry({left(), v, width(), height()}); }
  void setWidth(double v) { setGeometry({left(), top(), v, height()}); }
  void setHeight(double v) { setGeometry({left(), top(), width(), v}); }

  Signal<> Click;
  Signal<> DblClick;
  Signal<> Change;
  Signal<int&, int> KeyDown;  // key code (a handler sets it to 0 to swallow the key), shift state
  Signal<> Enter;
  Signal<bool&> Exit;  // cancel keeps the focus in the control
  Signal<Property> PropertyChanged;

 protected:
  void changed(Property property) { PropertyChanged.emit(property); }
  // A new value: the renderer learns of it, then the add-in's Change handler runs.
  void valueChanged() {
    changed(Property::Value);
    Change.emit();
  }

 private:
  Form& form_;
  std::string name_;
  ControlKind kind_;
  std::string parent_;
  std::string caption_, tip_, accelerator_, tag_;
  bool enabled_ = true, visible_ = true, locked_ = false;
  Geometry geometry_;
};

}  // namespace qb::forms
