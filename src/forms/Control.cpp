/*
 * Gives each control kind its printable name and implements the shared property setters. Each
 * setter stores its value and emits PropertyChanged with the matching Property, but only when the
 * new value differs from the stored one. The setters emit only PropertyChanged, not Change.
 */
#include "forms/Control.h"

namespace qb::forms {

// The names are spelt exactly like the enumerators. A value outside the enum gives "".
std::string kindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::Label:
      return "Label";
    case ControlKind::TextBox:
      return "TextBox";
    case ControlKind::ComboBox:
      return "ComboBox";
    case ControlKind::ListBox:
      return "ListBox";
    case ControlKind::CheckBox:
      return "CheckBox";
    case ControlKind::OptionButton:
      return "OptionButton";
    case ControlKind::CommandButton:
      return "CommandButton";
    case ControlKind::Frame:
      return "Frame";
    case ControlKind::MultiPage:
      return "MultiPage";
    case ControlKind::SpinButton:
      return "SpinButton";
    case ControlKind::Image:
      return "Image";
  }
  return "";
}

Control::Control(Form& form, std::string name, ControlKind kind, std::string parent)
    : form_(form), name_(std::move(name)), kind_(kind), parent_(std::move(parent)) {}

void Control::setCaption(const std::string& caption) {
  // Setting an equal value emits nothing, so a renderer that writes back the value it was told
  // does not loop.
  if (caption == caption_) return;
  caption_ = caption;
  changed(Property::Caption);
}

void Control::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  changed(Property::Enabled);
}

void Control::setVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  changed(Property::Visible);
}

void Control::setLocked(bool locked) {
  if (locked == locked_) return;
  locked_ = locked;
  changed(Property::Locked);
}

void Control::setControlTipText(const std::string& tip) {
  if (tip == tip_) return;
  tip_ = tip;
  changed(Property::ControlTipText);
}

void Control::setAccelerator(const std::string& accelerator) {
  if (accelerator == accelerator_) return;
  accelerator_ = accelerator;
  changed(Property::Accelerator);
}

// Geometry is compared with the defaulted operator==, field by field. setLeft and the other
// single-field setters go through here, so they report Geometry too.
void Control::setGeometry(const Geometry& geometry) {
  if (geometry == geometry_) return;
  geometry_ = geometry;
  changed(Property::Geometry);
}

}  // namespace qb::forms
