#pragma once

#include <string>

#include "forms/Control.h"

namespace qb::forms {

class Label : public Control {
 public:
  Label(Form& form, std::string name, std::string parent = "")
      : Control(form, std::move(name), ControlKind::Label, std::move(parent)) {}
};

class Frame : public Control {
 public:
  Frame(Form& form, std::string name, std::string parent = "")
      : Control(form, std::move(name), ControlKind::Frame, std::move(parent)) {}
};

// A picture; the add-in uses them as overlays whose visibility tells a state.
class Image : public Control {
 public:
  Image(Form& form, std::string name, std::string parent = "")
      : Control(form, std::move(name), ControlKind::Image, std::move(parent)) {}

  const std::string& picture() const { return picture_; }  // a file path, "" for none
  void setPicture(const std::string& path);

 private:
  std::string picture_;
};

// Default: Enter on the form clicks it. Cancel: Escape on the form clicks it.
class CommandButton : public Control {
 public:
  CommandButton(Form& form, std::string name, std::string parent = "")
      : Control(form, std::move(name), ControlKind::CommandButton, std::move(parent)) {}

  bool isDefault() const { return default_; }
  void setDefault(bool value);
  bool isCancel() const { return cancel_; }
  void setCancel(bool value);
  const std::string& picture() const { return picture_; }
  void setPicture(const std::string& path);

 private:
  bool default_ = false, cancel_ = false;
  std::string picture_;
};

// Value and Text are the same text. Change follows every new text, from code too.
class TextBox : public Control {
 public:
  TextBox(Form& form, std::string name, std::string parent = "")
      : Control(form, std::move(name), ControlKind::TextBox, std::move(parent)) {}

  const std::string& text() const { return text_; }
  void setText(const std::string& text);
  const std::string& value() const { return text_; }
  void setValue(const std::string& text) { setText(text); }
  bool multiLine() const { return multiLine_; }
  void setMultiLine(bool value) { multiLine_ = value; }
  int maxLength() const { return maxLength_; }  // limits typing only; 0 = none
  void setMaxLength(int value) { maxLength_ = value; }
  const std::string& passwordChar() const { return passwordChar_; }
  void setPasswordChar(const std::string& value) { passwordChar_ = value; }

 private:
  std::string text_, passwordChar_;
  bool multiLine_ = false;
  int maxLength_ = 0;
};

// A new value raises Change and then Click, from code too.
class CheckBox : public Control {
 public:
  CheckBox(Form& form, std::string name, std::string parent = "")
      : Control(form, std::move(name), ControlKind::CheckBox, std::move(parent)) {}

  bool value() const { return value_; }
  void setValue(bool value);

 private:
  bool value_ = false;
};

// Option buttons of one group exclude each other. The group is the GroupName when one is set,
// else the container (the form, a frame or a page). Setting one True clears the others (each
// raises Change) and raises Change and Click on it; setting one False raises only Change.
class OptionButton : public Control {
 public:
  OptionButton(Form& form, std::string name, std::string parent = "")
      : Control(form, std::move(name), ControlKind::OptionButton, std::move(parent)) {}

  bool value() const { return value_; }
  void setValue(bool value);
  const std::string& groupName() const { return groupName_; }
  void setGroupName(const std::string& group) { groupName_ = group; }
  bool sameGroup(const OptionButton& other) const;

 private:
  void store(bool value);
  bool value_ = false;
  std::string groupName_;
};

// Value lies between Min and Max (either may be the larger); a value outside them is refused
// with error 380, as Microsoft Forms refuses it.
class SpinButton : public Control {
 public:
  SpinButton(Form& form, std::string name, std::string parent = "")
      : Control(form, std::move(name), ControlKind::SpinButton, std::move(parent)) {}

  int value() const { return value_; }
  void setValue(int value);
  int min() const { return min_; }
  int max() const { return max_; }
  // Moves the value into the new range when it falls outside.
  void setRange(int min, int max);
  void setMin(int min) { setRange(min, max_); }
  void setMax(int max) { setRange(min_, max); }
  int smallChange() const { return smallChange_; }
  void setSmallChange(int step) { smallChange_ = step; }
  int lowest() const { return min_ < max_ ? min_ : max_; }
  int highest() const { return min_ < max_ ? max_ : min_; }

  Signal<> SpinUp;
  Signal<> SpinDown;

 private:
  int value_ = 0, min_ = 0, max_ = 100, smallChange_ = 1;
};

}  // namespace qb::forms
