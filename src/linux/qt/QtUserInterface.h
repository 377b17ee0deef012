#pragma once

#include <QEventLoop>

#include <exception>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "forms/UserInterface.h"
#include "linux/qt/DialogTexts.h"
#include "linux/qt/FormWindow.h"

namespace qb::qt {

// The forms runtime's user interface as Qt windows: message and input boxes, the pickers, and
// every form as a FormWindow. Needs a QApplication whose event dispatcher runs on GLib's
// default main context, the context the platform's timers and waits use, so they go on while a
// dialog is modal (the constructor checks it).
class QtUserInterface : public forms::UserInterface {
 public:
  // language: the add-in's language at the moment a dialog is shown.
  explicit QtUserInterface(std::function<Language()> language = {});
  ~QtUserInterface() override;

  int msgBox(const forms::MessageBox& box) override;
  std::string inputBox(const forms::InputBox& box) override;
  std::vector<std::string> fileDialog(const forms::FileDialog& dialog) override;
  std::string folderDialog(const forms::FolderDialog& dialog) override;
  void showForm(forms::Form& form, forms::ShowMode mode) override;
  void hideForm(forms::Form& form) override;

  // The window of a form on screen; nullptr when it has none.
  FormWindow* windowOf(const forms::Form& form) const;
  // Told the modifier keys held at each action a person takes in a form.
  void setModifierListener(std::function<void(bool shift, bool ctrl)> listener);
  // An error the add-in threw while handling a person's action in a modeless form (a modal
  // form's show throws it itself); rethrown once, then forgotten.
  void rethrowPending();

  Language language() const;

 private:
  void failed(std::exception_ptr error);

  std::function<Language()> language_;
  std::function<void(bool, bool)> modifiers_;
  std::map<const forms::Form*, FormWindow*> windows_;
  std::vector<QEventLoop*> modalLoops_;
  std::exception_ptr pending_;
};

// Whether Qt's event dispatcher runs on GLib's default main context.
bool runsOnGLibMainContext();

}  // namespace qb::qt
