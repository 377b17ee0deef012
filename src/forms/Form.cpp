/*
 * Runs a form's lifecycle: load registers the form with its Forms and sets the flag before
 * UserForm_Initialize, and show marks it shown before UserForm_Activate and the interface call.
 * Close asks QueryClose, hides the form, runs UserForm_Terminate, then release(). release() clears
 * the state and the registration, also after a throwing event and in the destructor. Control names
 * are reserved and looked up lower-cased, in a linear search.
 */
#include "forms/Form.h"

#include <algorithm>
#include <cctype>

#include "forms/Forms.h"
#include "forms/MultiPage.h"
#include "host/platform/Error.h"

namespace qb::forms {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && lower(a) == lower(b);
}

Form::Form(Forms& forms, std::string name)
    : forms_(forms), name_(std::move(name)), flagName_(name_) {}

Form::~Form() {
  if (!loaded_) return;
  // No events from a destructor: the derived form is gone. The flag still has to say so.
  try {
    if (shown_) ui().hideForm(*this);
    release();
  } catch (...) {
  }
}

UserInterface& Form::ui() const {
  return forms_.ui();
}

void Form::setCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  CaptionChanged.emit();
}

Control* Form::find(std::string_view name) const {
  for (const auto& c : controls_) {
    if (sameName(c->name(), name)) return c.get();
  }
  return nullptr;
}

Control& Form::control(std::string_view name) const {
  if (Control* c = find(name)) return *c;
  throw PlatformError(ErrInvalidArgument, "Could not find the specified object. (" +
                                              std::string(name) + " on " + name_ + ")");
}

void Form::typeMismatch(std::string_view name) const {
  throw PlatformError(ErrTypeMismatch,
                      "Type mismatch (" + std::string(name) + " on " + name_ + ")");
}

void Form::checkParent(const std::string& parent) const {
  // An empty parent is the form itself. Otherwise the name must already be claimed, as a control
  // or a page, in any letter case.
  if (parent.empty() || names_.count(lower(parent))) return;
  throw PlatformError(ErrInvalidProcedureCall,
                      "Invalid procedure call: " + name_ + " has no container \"" + parent + "\"");
}

void Form::claimName(const std::string& name) {
  // An empty name is refused, as is a name already held in another case, such as "ok" after "OK".
  if (name.empty() || !names_.insert(lower(name)).second) {
    throw PlatformError(ErrInvalidProcedureCall,
                        "Invalid procedure call: the name \"" + name + "\" is taken on " + name_);
  }
}

bool Form::usable(const Control& control) const {
  return control.visible() && control.enabled() && containerUsable(control.parent());
}

bool Form::containerUsable(const std::string& parent) const {
  if (parent.empty()) return true;
  // usable() checks the container's own parent in turn, so the check climbs the whole chain of
  // containers.
  if (const Control* container = find(parent)) return usable(*container);
  // When no control has the name, it may be a page; the first MultiPage that has that page
  // decides.
  for (const MultiPage* pages : controlsOf<MultiPage>()) {
    int index = pages->pageIndex(parent);
    if (index < 0) continue;
    const Page& page = pages->page(index);
    return page.visible && page.enabled && usable(*pages);
  }
  return false;  // a container that does not exist hides what it should hold
}

bool Form::load() {
  if (loaded_) return true;
  // forms_.find matches a loaded form by its flag name or its form name.
  if (!flagName_.empty() && forms_.find(flagName_)) return false;
  loaded_ = true;
  // The form is registered before UserForm_Initialize so that Initialize can unload it; load()
  // then returns the resulting false.
  closeMode_.reset();
  forms_.added(*this);
  if (!flagName_.empty()) forms_.flags().set(flagName_, kFlagVisible);
  try {
    UserForm_Initialize();
  } catch (...) {
    // release() undoes the registration and the flag before the error goes on.
    release();
    throw;
  }
  return loaded_;
}

bool Form::show(ShowMode mode) {
  if (!load()) return false;
  if (shown_) {
    if (mode == ShowMode::Modal)
      throw PlatformError(ErrFormAlreadyShown, "Form already displayed; can't show modally");
    UserForm_Activate();
    // Showing an open dialog again brings its window to the front.
    if (!modal_) ui().showForm(*this, ShowMode::Modeless);
    return true;
  }
  // shown_ is set before Activate so that Activate can hide or unload the form; the test below
  // sees that.
  shown_ = true;
  modal_ = mode == ShowMode::Modal;
  try {
    UserForm_Activate();
  } catch (...) {
    shown_ = modal_ = false;
    throw;
  }
  if (!shown_) return true;  // Activate closed it again
  // A modal show ends with the form off screen, whatever the interface did or threw.
  try {
    ui().showForm(*this, mode);
  } catch (...) {
    if (mode == ShowMode::Modal) hide();
    throw;
  }
  if (mode == ShowMode::Modal) hide();
  return true;
}

void Form::hide() {
  if (!shown_) return;
  shown_ = false;
  modal_ = false;
  ui().hideForm(*this);
}

// cancel starts false. closeMode_ is recorded only when the form is let go.
bool Form::queryClose(int closeMode) {
  bool cancel = false;
  UserForm_QueryClose(cancel, closeMode);
  if (cancel) return false;
  closeMode_ = closeMode;
  return true;
}

bool Form::unload() {
  return close(vbFormCode);
}

bool Form::closeBox() {
  return close(vbFormControlMenu);
}

bool Form::close(int closeMode) {
  // Closing a form that is not loaded counts as done, without events.
  if (!loaded_) return true;
  if (!queryClose(closeMode)) return false;
  // The form leaves the screen before Terminate runs.
  hide();
  try {
    UserForm_Terminate();
  } catch (...) {
    release();
    throw;
  }
  release();
  return true;
}

void Form::release() {
  shown_ = false;
  modal_ = false;
  loaded_ = false;
  active_ = nullptr;
  forms_.removed(*this);
  if (!flagName_.empty()) forms_.flags().set(flagName_, "");
}

bool Form::moveFocus(Control& control) {
  // Moving the focus to the control that already has it raises neither Exit nor Enter.
  if (&control == active_) return true;
  if (active_) {
    bool cancel = false;
    active_->Exit.emit(cancel);
    if (cancel) return false;
  }
  active_ = &control;
  control.Enter.emit();
  return true;
}

}  // namespace qb::forms
