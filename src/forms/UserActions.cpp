/*
 * Acts as a user would on a shown form: clicking, typing, choosing rows, selecting pages,
 * spinning, pressing keys and accelerators. Most actions reach their control through reach, which
 * refuses with ActionRefused when the form is not shown or the control is hidden or disabled, then
 * move the focus to it, and only then change its value or raise its event. An action returns false
 * when the focus could not be moved, and throws ActionRefused when a user could not do it at all.
 */
#include "forms/UserActions.h"

#include "forms/Controls.h"
#include "forms/Form.h"
#include "forms/ListControls.h"
#include "forms/MultiPage.h"

namespace qb::forms::user {

namespace {

[[noreturn]] void refuse(const Form& form, std::string_view name, const std::string& why) {
  throw ActionRefused(form.name() + "." + std::string(name) + ": " + why);
}

void checkOnScreen(const Form& form) {
  if (!form.shown()) throw ActionRefused(form.name() + " is not on screen");
}

Control& reach(Form& form, std::string_view name) {
  checkOnScreen(form);
  Control& control = form.control(name);
  if (!form.usable(control)) refuse(form, name, "hidden or disabled");
  return control;
}

template <class T>
T& reachAs(Form& form, std::string_view name) {
  Control& control = reach(form, name);
  T* typed = dynamic_cast<T*>(&control);
  // A control of the wrong kind, such as a Label asked to spin, is refused naming its kind.
  if (!typed) refuse(form, name, "a " + kindName(control.kind()) + " cannot do that");
  return *typed;
}

bool focusable(const Control& control) {
  switch (control.kind()) {
    case ControlKind::Label:
    case ControlKind::Frame:
    case ControlKind::Image:
      return false;
    default:
      return true;
  }
}

bool focus(Form& form, Control& control) {
  // Labels, frames and images take no focus and count as focused; for other controls a false from
  // moveFocus stops the action.
  return !focusable(control) || form.moveFocus(control);
}

void checkUnlocked(const Control& control) {
  if (control.locked()) refuse(control.form(), control.name(), "locked");
}

// Cuts UTF-8 text after max characters.
std::string cutToLength(const std::string& text, int max) {
  // A max of 0 or less means no limit.
  if (max <= 0) return text;
  int count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character; the cut falls before character max+1
    // starts, so "héllo" with max 2 gives "hé", keeping both bytes of é.
    bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (starts && count++ == max) return text.substr(0, i);
  }
  return text;
}

ListControl& reachRow(Form& form, std::string_view name, int row) {
  ListControl& list = reachAs<ListControl>(form, name);
  checkUnlocked(list);
  // Rows are numbered from 0, as ListIndex is.
  if (row < 0 || row >= list.listCount()) refuse(form, name, "no row " + std::to_string(row));
  return list;
}

bool clickButton(Form& form, bool wantDefault) {
  checkOnScreen(form);
  for (CommandButton* button : form.controlsOf<CommandButton>()) {
    bool marked = wantDefault ? button->isDefault() : button->isCancel();
    // The first usable button marked Default (for Enter) or Cancel (for Escape) is clicked; false
    // when there is none.
    if (marked && form.usable(*button)) return click(form, button->name());
  }
  return false;
}

// The control after `from` in the form's order that a user could give the focus to.
Control* nextFocusable(Form& form, const Control& from) {
  bool after = false;
  for (const auto& c : form.controls()) {
    if (after && focusable(*c) && form.usable(*c)) return c.get();
    // after turns true only once the loop has passed from, so the search starts at the control
    // following it and does not wrap around.
    after = after || c.get() == &from;
  }
  return nullptr;
}

bool pageAccelerator(Form& form, const std::string& key) {
  for (MultiPage* pages : form.controlsOf<MultiPage>()) {
    for (int i = 0; i < pages->pageCount(); ++i) {
      const Page& page = pages->page(i);
      // Reached only when no control has the key; the page and its MultiPage must both be usable.
      if (sameName(page.accelerator, key) && page.visible && page.enabled && form.usable(*pages)) {
        return selectPage(form, pages->name(), i);
      }
    }
  }
  return false;
}

}  // namespace

bool pressAccelerator(Form& form, const std::string& key) {
  checkOnScreen(form);
  for (const auto& c : form.controls()) {
    // Controls are searched in the form's order; the first usable one with the key acts.
    if (!sameName(c->accelerator(), key) || !form.usable(*c)) continue;
    switch (c->kind()) {
      case ControlKind::CommandButton:
      case ControlKind::CheckBox:
      case ControlKind::OptionButton:
        return click(form, c->name());
      case ControlKind::Label:
      case ControlKind::Frame:
      // A label, frame or image passes the focus to the next control a user could focus; false
      // when none follows.
      case ControlKind::Image: {
        Control* next = nextFocusable(form, *c);
        return next && form.moveFocus(*next);
      }
      default:
        return form.moveFocus(*c);
    }
  }
  return pageAccelerator(form, key);
}

bool click(Form& form, std::string_view name) {
  Control& control = reach(form, name);
  if (!focus(form, control)) return false;
  // A check box toggles and an option button turns on through setValue; other controls raise Click
  // directly.
  if (auto* box = dynamic_cast<CheckBox*>(&control)) {
    checkUnlocked(*box);
    box->setValue(!box->value());
  } else if (auto* option = dynamic_cast<OptionButton*>(&control)) {
    checkUnlocked(*option);
    option->setValue(true);
  } else {
    control.Click.emit();
  }
  return true;
}

bool dblClick(Form& form, std::string_view name) {
  Control& control = reach(form, name);
  if (!focus(form, control)) return false;
  control.DblClick.emit();
  return true;
}

bool type(Form& form, std::string_view name, const std::string& text) {
  Control& control = reach(form, name);
  checkUnlocked(control);
  if (auto* box = dynamic_cast<TextBox*>(&control)) {
    if (!focus(form, control)) return false;
    // The text is cut to MaxLength counted in characters, not bytes.
    box->setText(cutToLength(text, box->maxLength()));
    return true;
  }
  auto* combo = dynamic_cast<ComboBox*>(&control);
  if (!combo) refuse(form, name, "a " + kindName(control.kind()) + " takes no typing");
  // A DropDownList takes only the text of a row; the check comes before focus, so a refused typing
  // moves no focus.
  if (combo->style() == ComboStyle::DropDownList && combo->findText(text) < 0) {
    refuse(form, name, "the list has no \"" + text + "\"");
  }
  if (!focus(form, control)) return false;
  combo->setText(text);
  return true;
}

bool choose(Form& form, std::string_view name, int row) {
  ListControl& list = reachRow(form, name, row);
  if (!focus(form, list)) return false;
  auto* box = dynamic_cast<ListBox*>(&list);
  // In a multi-selection list box a plain click leaves only this row selected and makes it
  // current; otherwise setListIndex selects the row.
  if (box && !box->single()) {
    for (int other : box->selectedRows()) {
      if (other != row) box->setSelected(other, false);
    }
    box->setSelected(row, true);
    box->setListIndex(row);
    return true;
  }
  list.setListIndex(row);
  return true;
}

bool choose(Form& form, std::string_view name, const std::string& text) {
  // The row is found by its text column; choose by index then checks it again.
  int row = reachAs<ListControl>(form, name).findText(text);
  if (row < 0) refuse(form, name, "no row reads \"" + text + "\"");
  return choose(form, name, row);
}

bool dblClickRow(Form& form, std::string_view name, int row) {
  if (!choose(form, name, row)) return false;
  // DblClick is raised only after the row is chosen, so handlers see the new selection.
  form.control(name).DblClick.emit();
  return true;
}

bool select(Form& form, std::string_view name, int row, bool selected) {
  ListControl& list = reachRow(form, name, row);
  auto* box = dynamic_cast<ListBox*>(&list);
  // Marking rows one by one is only for a ListBox in Multi or Extended mode.
  if (!box || box->single()) refuse(form, name, "not a multi-selection list box");
  if (!focus(form, *box)) return false;
  box->setSelected(row, selected);
  box->setListIndex(row);
  return true;
}

bool selectPage(Form& form, std::string_view name, int page) {
  auto& pages = reachAs<MultiPage>(form, name);
  if (page < 0 || page >= pages.pageCount()) refuse(form, name, "no page " + std::to_string(page));
  // A hidden or disabled page cannot be clicked, even on a usable MultiPage.
  if (!pages.page(page).visible || !pages.page(page).enabled) {
    refuse(form, name, "page " + pages.page(page).name + " is hidden or disabled");
  }
  if (!focus(form, pages)) return false;
  pages.setValue(page);
  return true;
}

bool spinUp(Form& form, std::string_view name) {
  auto& spin = reachAs<SpinButton>(form, name);
  if (!focus(form, spin)) return false;
  // The sum is clamped at highest(), so 98 + 5 with a highest of 100 gives 100.
  long next = static_cast<long>(spin.value()) + spin.smallChange();
  spin.setValue(static_cast<int>(next > spin.highest() ? spin.highest() : next));
  // SpinUp is raised even when the value was already at the limit.
  spin.SpinUp.emit();
  return true;
}

bool spinDown(Form& form, std::string_view name) {
  auto& spin = reachAs<SpinButton>(form, name);
  if (!focus(form, spin)) return false;
  long next = static_cast<long>(spin.value()) - spin.smallChange();
  // Clamped at lowest(), so 2 - 5 with a lowest of 0 gives 0; SpinDown follows either way.
  spin.setValue(static_cast<int>(next < spin.lowest() ? spin.lowest() : next));
  spin.SpinDown.emit();
  return true;
}

bool pressKey(Form& form, std::string_view name, int keyCode, int shift) {
  Control& control = reach(form, name);
  if (!focus(form, control)) return false;
  control.KeyDown.emit(keyCode, shift);
  return true;
}

bool pressEnter(Form& form) {
  return clickButton(form, true);
}

// Escape clicks the Cancel button; false when the form has no usable one.
bool pressEscape(Form& form) {
  return clickButton(form, false);
}

void clickForm(Form& form) {
  checkOnScreen(form);
  form.Click.emit();
}

void dblClickForm(Form& form) {
  checkOnScreen(form);
  form.DblClick.emit();
}

bool closeBox(Form& form) {
  checkOnScreen(form);
  // No control is reached here, so only the form must be on screen.
  return form.closeBox();
}

}  // namespace qb::forms::user
