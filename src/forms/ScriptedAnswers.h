#pragma once

#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "forms/FormScript.h"
#include "forms/UserInterface.h"

namespace qb::forms {

// One thing the add-in showed, as the transcript keeps it.
struct Shown {
  enum class Kind { MessageBox, InputBox, FileDialog, FolderDialog, Form };
  Kind kind = Kind::MessageBox;
  std::string title;
  std::string text;     // the prompt; a form's caption
  std::string buttons;  // "YesNoCancel"; "open" or "save"; a form's name
  std::string icon;     // "exclamation", ...
  int defaultButton = 0;
  std::string defaultText;  // an input box's proposal; a file dialog's initial name; a folder
                            // dialog's start folder
  std::string answer;       // "Yes"; the text entered; paths joined by ";"; how a form closed
  bool answered = false;
};

// One line per entry: `msgbox "Quillbox" [YesNo, exclamation, default 2] "Text" -> Yes`.
std::string describe(const Shown& shown);

// Something was shown that the script did not expect, or the script could not be played.
// Not a PlatformError, so that the add-in's error handlers do not swallow it; every such
// failure is also kept in problems() for verify().
class ScriptError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// The answers of a test. The test queues, in the order the add-in will ask, an answer for each
// message box, input box and picker and a script for each modal form; what is shown takes the
// next queued answer, which must be of its kind (and, when the test gave an expected piece of
// text, contain it). Everything shown lands in the transcript. Modeless forms are recorded and
// left on screen for the test to drive.
class ScriptedAnswers : public UserInterface {
 public:
  void answerMsgBox(int answer, const std::string& expectText = "");
  void answerInputBox(const std::string& text, const std::string& expectText = "");
  // No paths: the dialog is cancelled. expectText is looked for in the title.
  void answerFileDialog(const std::vector<std::string>& paths, const std::string& expectText = "");
  void answerFolderDialog(const std::string& folder, const std::string& expectText = "");
  // The script for the next modal form, which must be this one (by form or flag name).
  FormScript& answerForm(const std::string& formName);

  const std::vector<Shown>& transcript() const { return transcript_; }
  // The prompts of the message boxes shown, in order.
  std::vector<std::string> messages() const;
  const std::vector<std::string>& problems() const { return problems_; }
  std::size_t pending() const { return queue_.size(); }
  // Throws ScriptError naming every problem and every answer left unused.
  void verify() const;

  int msgBox(const MessageBox& box) override;
  std::string inputBox(const InputBox& box) override;
  std::vector<std::string> fileDialog(const FileDialog& dialog) override;
  std::string folderDialog(const FolderDialog& dialog) override;
  void showForm(Form& form, ShowMode mode) override;
  void hideForm(Form& form) override {}

 private:
  struct Answer {
    Shown::Kind kind;
    std::string expectText;
    int button = 0;
    std::vector<std::string> texts;  // input text, paths or folder
    std::shared_ptr<FormScript> script;
  };
  Answer take(Shown::Kind kind, const std::string& lookedAt, Shown& shown);
  [[noreturn]] void fail(const std::string& problem);
  void answered(const std::string& answer);
  void play(Form& form, const FormScript& script);

  std::deque<Answer> queue_;
  std::vector<Shown> transcript_;
  std::vector<std::string> problems_;
};

}  // namespace qb::forms
