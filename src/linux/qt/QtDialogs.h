#pragma once

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "forms/Dialogs.h"
#include "forms/MessageBox.h"
#include "linux/qt/DialogTexts.h"

class QLineEdit;

namespace qb::qt {

// A message box with the buttons, icon, default button and title the add-in asks for, the
// buttons in the add-in's order and language. Escape and the close box answer as the runtime
// says (escapeAnswer): a Yes/No box cannot be closed without an answer.
class QtMessageBox {
 public:
  QtMessageBox(const forms::MessageBox& box, Language language);
  QMessageBox& dialog() { return *dialog_; }
  // The button of an answer; nullptr when the box has none.
  QAbstractButton* button(int answer) const;
  // Shows the box modally; the answer (vbOK to vbNo).
  int exec();

 private:
  forms::MessageBox box_;
  std::unique_ptr<QMessageBox> dialog_;
  std::map<QAbstractButton*, int> answers_;
};

// The input box: the prompt as plain text, an edit field with the proposal, OK and Cancel.
class InputBoxDialog : public QDialog {
 public:
  InputBoxDialog(const forms::InputBox& box, Language language);
  QLineEdit* edit() const { return edit_; }
  // The text entered; "" when cancelled.
  std::string ask();

 private:
  QLineEdit* edit_;
};

// The file and folder pickers, as Qt's own dialogs (not the desktop's, whose language is the
// desktop's) with the add-in's language on their buttons and labels.
std::unique_ptr<QFileDialog> makeFileDialog(const forms::FileDialog& request, Language language);
std::unique_ptr<QFileDialog> makeFolderDialog(const forms::FolderDialog& request,
                                              Language language);
// The name filters of a file dialog: "Text files (*.txt *.log)".
QStringList nameFilters(const std::vector<forms::FileFilter>& filters);

}  // namespace qb::qt
