#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace qb::forms {

class Form;

// A user action that no user could take: the form is not on screen, or the control is hidden,
// disabled or locked, or the row or page is not there. It is not a PlatformError on purpose:
// the add-in's error handlers must not swallow a test's mistake or a dialog's fault.
class ActionRefused : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// What a user does to a form on screen, by control name, with the events a user's action
// raises: the focus moves first (Exit on the control that had it, which may cancel the action:
// then the function answers false), then the control changes. Code that sets properties
// raises Change itself; these add what only a user does (focus, Click on a button).
namespace user {

// A button: Click. A check box: toggles it. An option button: selects it. A label, image or
// frame: Click.
bool click(Form& form, std::string_view name);
bool dblClick(Form& form, std::string_view name);
// Replaces the text of a text box or a combo box (one Change for the whole text; typing is
// cut at MaxLength). A locked box, or text that a drop-down list does not hold, is refused.
bool type(Form& form, std::string_view name, const std::string& text);
// Makes the row the chosen one of a list box or combo box (in a multi-selection list box the
// only selected one).
bool choose(Form& form, std::string_view name, int row);
// The first row whose text column reads text.
bool choose(Form& form, std::string_view name, const std::string& text);
// A double click on a row: chooses it, then DblClick.
bool dblClickRow(Form& form, std::string_view name, int row);
// Marks or clears one row of a multi-selection list box.
bool select(Form& form, std::string_view name, int row, bool selected);
bool selectPage(Form& form, std::string_view name, int page);
bool spinUp(Form& form, std::string_view name);
bool spinDown(Form& form, std::string_view name);
// KeyDown on the control.
bool pressKey(Form& form, std::string_view name, int keyCode, int shift = 0);
// Alt + the key: the control or page whose Accelerator it is. A button, check box or option
// button is clicked, a page shown, any other control focused; a label or frame hands the focus
// to the next control that can take it. False when nothing usable carries that accelerator.
bool pressAccelerator(Form& form, const std::string& key);
// Enter and Escape: click the form's Default or Cancel button; false when it has none usable.
bool pressEnter(Form& form);
bool pressEscape(Form& form);
void clickForm(Form& form);
void dblClickForm(Form& form);
// The window's close box; false when the form's QueryClose kept it open.
bool closeBox(Form& form);

}  // namespace user
}  // namespace qb::forms
