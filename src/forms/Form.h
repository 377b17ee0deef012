#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "forms/Control.h"
#include "forms/UserInterface.h"
#include "host/platform/Signal.h"

namespace qb::forms {

class Forms;

// Compares names as the add-in's code does: without regard to (ASCII) letter case.
bool sameName(std::string_view a, std::string_view b);

// How a form is being closed, as QueryClose receives it.
inline constexpr int vbFormControlMenu = 0;  // the window's close box
inline constexpr int vbFormCode = 1;         // Unload from code

// A form: named controls built by the derived dialog class (in its constructor or in
// UserForm_Initialize), and the lifecycle of a Microsoft Forms user form: Load runs
// UserForm_Initialize, Show puts it on screen (modal shows return once it is hidden or
// unloaded), Unload asks UserForm_QueryClose and runs UserForm_Terminate.
//
// While loaded, the form's window-open flag reads "visible" and the form is listed in its
// Forms; a second form with the same flag name does not load. That guard is the runtime's: a
// dialog's UserForm_Initialize finds its own flag already "visible" and need not test it.
// Controls keep their values across an unload; show a new object for a freshly built dialog.
class Form {
 public:
  Form(Forms& forms, std::string name);
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;
  virtual ~Form();

  const std::string& name() const { return name_; }
  Forms& forms() const { return forms_; }
  UserInterface& ui() const;

  // The key of the window-open flag: the form's name unless set otherwise; "" keeps no flag
  // and no single-instance guard.
  const std::string& flagName() const { return flagName_; }
  void setFlagName(const std::string& flagName) { flagName_ = flagName; }

  const std::string& caption() const { return caption_; }
  void setCaption(const std::string& caption);
  const Geometry& geometry() const { return geometry_; }
  void setGeometry(const Geometry& geometry) { geometry_ = geometry; }

  // Controls.
  template <class T>
  T& add(const std::string& name, const std::string& parent = "") {
    checkParent(parent);
    claimName(name);
    auto control = std::make_unique<T>(*this, name, parent);
    T& ref = *control;
    controls_.push_back(std::move(control));
    return ref;
  }
  Control* find(std::string_view name) const;
  // Error -2147024809 ("Could not find the specified object.") for an unknown name.
  Control& control(std::string_view name) const;
  // As control(), and error 13 ("Type mismatch") when the control is of another kind.
  template <class T>
  T& get(std::string_view name) const {
    T* typed = dynamic_cast<T*>(&control(name));
    if (!typed) typeMismatch(name);
    return *typed;
  }
  template <class T>
  std::vector<T*> controlsOf() const {
    std::vector<T*> found;
    for (const auto& c : controls_) {
      if (T* typed = dynamic_cast<T*>(c.get())) found.push_back(typed);
    }
    return found;
  }
  const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }
  // Reserves a control or page name; error 5 when the form already has it.
  void claimName(const std::string& name);

  // Whether a user can reach the control: it and every container (frame, page, MultiPage)
  // are visible and enabled.
  bool usable(const Control& control) const;

  // Lifecycle.
  bool loaded() const { return loaded_; }
  bool shown() const { return shown_; }
  bool modal() const { return shown_ && modal_; }
  // Loads the form (UserForm_Initialize). False when another form with the same flag is
  // loaded, or when UserForm_Initialize unloaded the form again.
  bool load();
  // Loads and shows the form. False when it did not load. A modeless show of a form already on
  // screen activates it again; a modal one is error 400, as in Microsoft Forms.
  bool show(ShowMode mode = ShowMode::Modal);
  void hide();
  // Unload from code: UserForm_QueryClose with vbFormCode; false when it cancelled.
  bool unload();
  // What the window's close box does: UserForm_QueryClose with vbFormControlMenu, then
  // unload; false when it cancelled.
  bool closeBox();
  // The close mode of the last QueryClose that let the form go; none while it never closed.
  std::optional<int> closeMode() const { return closeMode_; }

  // What the dialog answers its caller; the derived form sets it (a vb answer, a choice).
  int result() const { return result_; }
  void setResult(int result) { result_ = result; }

  // Focus, as a user moves it: Exit on the control that has it (which may cancel: then the
  // focus stays and this answers false), then Enter on the new one.
  Control* activeControl() const { return active_; }
  bool moveFocus(Control& control);

  Signal<> Click;     // on the form's background
  Signal<> DblClick;  // on the form's background
  Signal<> CaptionChanged;

 protected:
  virtual void UserForm_Initialize() {}
  virtual void UserForm_Activate() {}
  virtual void UserForm_QueryClose(bool& cancel, int closeMode) {}
  virtual void UserForm_Terminate() {}

 private:
  [[noreturn]] void typeMismatch(std::string_view name) const;
  bool containerUsable(const std::string& parent) const;
  bool queryClose(int closeMode);
  bool close(int closeMode);
  void checkParent(const std::string& parent) const;
  void release();

  Forms& forms_;
  std::string name_, flagName_, caption_;
  Geometry geometry_;
  std::vector<std::unique_ptr<Control>> controls_;
  std::set<std::string> names_;  // lower-cased control and page names
  bool loaded_ = false, shown_ = false, modal_ = false, wasLoaded_ = false;
  std::optional<int> closeMode_;
  int result_ = 0;
  Control* active_ = nullptr;
};

}  // namespace qb::forms
