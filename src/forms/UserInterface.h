#pragma once

#include <string>
#include <vector>

#include "forms/Dialogs.h"
#include "forms/MessageBox.h"

namespace qb::forms {

class Form;

enum class ShowMode { Modal, Modeless };

// Everything the add-in shows goes through here: message and input boxes, the file and folder
// pickers, and its forms. The desktop renders them, the command line answers them without
// asking, and tests answer them from a script.
class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // The answer, vbOK to vbNo.
  virtual int msgBox(const MessageBox& box) = 0;
  // The text entered; "" when cancelled.
  virtual std::string inputBox(const InputBox& box) = 0;
  // The chosen paths, several only for an open dialog with multiSelect; none when cancelled.
  virtual std::vector<std::string> fileDialog(const FileDialog& dialog) = 0;
  // The chosen folder; "" when cancelled.
  virtual std::string folderDialog(const FolderDialog& dialog) = 0;

  // Puts a loaded form on screen. Modal: returns once the form is hidden or unloaded.
  // Modeless: returns at once.
  virtual void showForm(Form& form, ShowMode mode) = 0;
  // The form was hidden or unloaded; its window goes.
  virtual void hideForm(Form& form) = 0;
};

// The calls as the add-in's code makes them.
int MsgBox(UserInterface& ui, const std::string& prompt, int style = vbOKOnly,
           const std::string& title = "");
std::string InputBoxText(UserInterface& ui, const std::string& prompt,
                         const std::string& title = "", const std::string& defaultText = "");

}  // namespace qb::forms
