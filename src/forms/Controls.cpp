/*
 * Setters for the simple controls store a new value only when it differs from the current one, so
 * repeating a value raises nothing. A new value is reported through changed() with a property tag,
 * or through valueChanged() for a control's value. The check box and option button setters then
 * emit Click. An option button first clears the set buttons of its group. A spin button refuses
 * values outside its range, whichever bound is the larger.
 */
#include "forms/Controls.h"

#include "forms/Form.h"
#include "host/platform/Error.h"

namespace qb::forms {

void Image::setPicture(const std::string& path) {
  if (path == picture_) return;
  picture_ = path;
  changed(Property::Picture);
}

void CommandButton::setDefault(bool value) {
  if (value == default_) return;
  default_ = value;
  changed(Property::Buttons);
}

void CommandButton::setCancel(bool value) {
  if (value == cancel_) return;
  cancel_ = value;
  changed(Property::Buttons);
}

void CommandButton::setPicture(const std::string& path) {
  if (path == picture_) return;
  picture_ = path;
  changed(Property::Picture);
}

void TextBox::setText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  valueChanged();
}

void CheckBox::setValue(bool value) {
  if (value == value_) return;
  value_ = value;
  valueChanged();
  Click.emit();
}

bool OptionButton::sameGroup(const OptionButton& other) const {
  // A group name on either side decides: "A" against "" gives different groups, even in the same
  // container. The container compares only when both names are empty.
  if (!groupName_.empty() || !other.groupName_.empty()) return groupName_ == other.groupName_;
  return parent() == other.parent();
}

void OptionButton::setValue(bool value) {
  if (value == value_) return;
  if (value) {
    for (OptionButton* other : form().controlsOf<OptionButton>()) {
      // store() bypasses setValue, so a cleared button raises Change but no Click and does not run
      // this clearing loop again.
      if (other != this && other->value_ && sameGroup(*other)) other->store(false);
    }
  }
  store(value);
  if (value) Click.emit();
}

void OptionButton::store(bool value) {
  value_ = value;
  valueChanged();
}

void SpinButton::setValue(int value) {
  // The range is checked before the equality test. With Min 10 and Max 0, lowest() is 0 and
  // highest() is 10, so 11 throws.
  if (value < lowest() || value > highest()) {
    throw PlatformError(ErrInvalidPropertyValue,
                        "Could not set the Value property. Invalid property value.");
  }
  if (value == value_) return;
  value_ = value;
  valueChanged();
}

void SpinButton::setRange(int min, int max) {
  min_ = min;
  max_ = max;
  changed(Property::Range);
  // With value 80 and a new range of 0 to 50, setValue(50) moves the value and raises Change after
  // the range change.
  if (value_ < lowest()) setValue(lowest());
  if (value_ > highest()) setValue(highest());
}

}  // namespace qb::forms
