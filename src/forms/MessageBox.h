#pragma once

#include <string>
#include <vector>

namespace qb::forms {

// The button sets, icons and answers of a message box, numbered as the add-in's code numbers
// them, so a style is written as it always was: vbYesNoCancel + vbExclamation + vbDefaultButton2.
enum class MsgButtons {
  OK = 0,
  OKCancel = 1,
  AbortRetryIgnore = 2,
  YesNoCancel = 3,
  YesNo = 4,
  RetryCancel = 5
};
enum class MsgIcon { None = 0, Critical = 16, Question = 32, Exclamation = 48, Information = 64 };

inline constexpr int vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3,
                     vbYesNo = 4, vbRetryCancel = 5;
inline constexpr int vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64;
inline constexpr int vbDefaultButton1 = 0, vbDefaultButton2 = 256, vbDefaultButton3 = 512;

// Answers, as MsgBox returns them.
inline constexpr int vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6,
                     vbNo = 7;

inline constexpr const char* kDefaultTitle = "Quillbox";

struct MessageBox {
  std::string prompt;
  MsgButtons buttons = MsgButtons::OK;
  MsgIcon icon = MsgIcon::None;
  int defaultButton = 1;  // 1 to 3; one past the box's buttons means the first, as on Windows
  std::string title = kDefaultTitle;

  // Splits a combined style (buttons + icon + default button); an empty title gives "Quillbox".
  static MessageBox fromStyle(std::string prompt, int style, std::string title = "");

  // The box's answers in the order its buttons stand.
  std::vector<int> answers() const;
  // The answer of the default button.
  int defaultAnswer() const;
  // What closing the box by Escape or its close box answers: Cancel where the box has it, OK on
  // an OK-only box; Yes/No and Abort/Retry/Ignore boxes cannot be closed that way (none).
  int escapeAnswer() const;
  bool offers(int answer) const;
};

// "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"; "" for anything else.
std::string answerName(int answer);
// "OK", "OKCancel", ... as the enum spells them.
std::string buttonsName(MsgButtons buttons);
// "critical", "question", "exclamation", "information"; "" for none.
std::string iconName(MsgIcon icon);

}  // namespace qb::forms
