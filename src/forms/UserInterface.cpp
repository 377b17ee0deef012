/*
 * Builds a message or input box from the add-in's call arguments and returns the given
 * UserInterface's answer; an input box with an empty title gets kDefaultTitle.
 */
#include "forms/UserInterface.h"

namespace qb::forms {

int MsgBox(UserInterface& ui, const std::string& prompt, int style, const std::string& title) {
  return ui.msgBox(MessageBox::fromStyle(prompt, style, title));
}

std::string InputBoxText(UserInterface& ui, const std::string& prompt, const std::string& title,
                         const std::string& defaultText) {
  InputBox box{prompt, title.empty() ? kDefaultTitle : title, defaultText};
  return ui.inputBox(box);
}

}  // namespace qb::forms
