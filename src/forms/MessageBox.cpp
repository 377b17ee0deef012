/*
 * Turns a combined MsgBox style number into a MessageBox and answers questions about it: which
 * answers its buttons give, in order, which one the default button gives and which one Escape
 * gives. answers() is the one table the other members read, so defaultAnswer, escapeAnswer and
 * offers agree with it. The name functions give the text a transcript shows for answers, button
 * sets and icons.
 */
#include "forms/MessageBox.h"

#include <algorithm>

namespace qb::forms {

MessageBox MessageBox::fromStyle(std::string prompt, int style, std::string title) {
  MessageBox box;
  box.prompt = std::move(prompt);
  // The low four bits hold the button set; a value past RetryCancel, such as 6, falls back to OK.
  int buttons = style & 0x0F;
  box.buttons = buttons <= vbRetryCancel ? static_cast<MsgButtons>(buttons) : MsgButtons::OK;
  // Bits 0x70 hold the icon; a combination such as 80 (16 + 64) gives no icon.
  int icon = style & 0x70;
  bool knownIcon =
      icon == vbCritical || icon == vbQuestion || icon == vbExclamation || icon == vbInformation;
  box.icon = knownIcon ? static_cast<MsgIcon>(icon) : MsgIcon::None;
  // Bits 0x300 hold the default button: vbDefaultButton2 (256) gives (256 >> 8) + 1 = 2, and 0x300
  // gives 4, which defaultAnswer treats as out of range.
  box.defaultButton = ((style & 0x300) >> 8) + 1;
  if (!title.empty()) box.title = std::move(title);
  return box;
}

std::vector<int> MessageBox::answers() const {
  switch (buttons) {
    case MsgButtons::OK:
      return {vbOK};
    case MsgButtons::OKCancel:
      return {vbOK, vbCancel};
    case MsgButtons::AbortRetryIgnore:
      return {vbAbort, vbRetry, vbIgnore};
    case MsgButtons::YesNoCancel:
      return {vbYes, vbNo, vbCancel};
    case MsgButtons::YesNo:
      return {vbYes, vbNo};
    case MsgButtons::RetryCancel:
      return {vbRetry, vbCancel};
  }
  return {vbOK};
}

int MessageBox::defaultAnswer() const {
  std::vector<int> all = answers();
  // An out-of-range default, such as 3 on a YesNo box, falls back to the first answer, vbYes.
  bool inRange = defaultButton >= 1 && defaultButton <= static_cast<int>(all.size());
  return inRange ? all[defaultButton - 1] : all.front();
}

int MessageBox::escapeAnswer() const {
  if (offers(vbCancel)) return vbCancel;
  // 0 means the box cannot be escaped.
  return buttons == MsgButtons::OK ? vbOK : 0;
}

bool MessageBox::offers(int answer) const {
  std::vector<int> all = answers();
  return std::find(all.begin(), all.end(), answer) != all.end();
}

std::string answerName(int answer) {
  switch (answer) {
    case vbOK:
      return "OK";
    case vbCancel:
      return "Cancel";
    case vbAbort:
      return "Abort";
    case vbRetry:
      return "Retry";
    case vbIgnore:
      return "Ignore";
    case vbYes:
      return "Yes";
    case vbNo:
      return "No";
  }
  return "";
}

std::string buttonsName(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::OK:
      return "OK";
    case MsgButtons::OKCancel:
      return "OKCancel";
    case MsgButtons::AbortRetryIgnore:
      return "AbortRetryIgnore";
    case MsgButtons::YesNoCancel:
      return "YesNoCancel";
    case MsgButtons::YesNo:
      return "YesNo";
    case MsgButtons::RetryCancel:
      return "RetryCancel";
  }
  return "";
}

std::string iconName(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Critical:
      return "critical";
    case MsgIcon::Question:
      return "question";
    case MsgIcon::Exclamation:
      return "exclamation";
    case MsgIcon::Information:
      return "information";
    case MsgIcon::None:
      return "";
  }
  return "";
}

}  // namespace qb::forms
