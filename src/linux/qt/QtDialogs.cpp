/*
 * Builds the Qt dialogs the forms runtime asks for: a message box, an input box and the file and
 * folder pickers, each filled from a forms request and labelled in the given language.
 * QtMessageBox keeps a map from each button it added to that button's answer, so exec can turn the
 * clicked button back into an answer. The pickers are returned unshown; the caller runs exec and
 * reads selectedFiles.
 */
#include "linux/qt/QtDialogs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "linux/qt/QtText.h"

namespace qb::qt {

namespace {

// Exclamation becomes Qt's Warning; None leaves the switch and gets NoIcon.
QMessageBox::Icon icon(forms::MsgIcon icon) {
  switch (icon) {
    case forms::MsgIcon::Critical:
      return QMessageBox::Critical;
    case forms::MsgIcon::Question:
      return QMessageBox::Question;
    case forms::MsgIcon::Exclamation:
      return QMessageBox::Warning;
    case forms::MsgIcon::Information:
      return QMessageBox::Information;
    case forms::MsgIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

// A box without a title of its own shows the runtime's default title.
QString titleOr(const std::string& title) {
  return toQt(title.empty() ? forms::kDefaultTitle : title);
}

}  // namespace

QtMessageBox::QtMessageBox(const forms::MessageBox& box, Language language)
    : box_(box), dialog_(std::make_unique<QMessageBox>()) {
  QMessageBox& d = *dialog_;
  d.setWindowTitle(titleOr(box.title));
  // Plain text, so a prompt containing "<b>" shows those characters instead of turning bold.
  d.setTextFormat(Qt::PlainText);
  d.setText(toQt(box.prompt));
  d.setIcon(icon(box.icon));
  // One role for all keeps the buttons in the add-in's order on every desktop, and keeps Qt
  // from taking a No button for the Escape key.
  for (int answer : box.answers()) {
    QPushButton* button = d.addButton(answerText(answer, language), QMessageBox::ActionRole);
    button->setObjectName(QString::fromStdString(forms::answerName(answer)));
    // exec looks answers up by clicked button in this map, and button searches it by answer.
    answers_[button] = answer;
  }
  // The default answer's button takes Enter; button finds it among the buttons just added.
  d.setDefaultButton(static_cast<QPushButton*>(button(box.defaultAnswer())));
  // Set only when the box has a button for its escape answer.
  if (QAbstractButton* escape = button(box.escapeAnswer())) d.setEscapeButton(escape);
}

// Searches the map by value and returns a button with that answer, or nullptr when none has it.
QAbstractButton* QtMessageBox::button(int answer) const {
  for (const auto& [button, a] : answers_) {
    if (a == answer) return button;
  }
  return nullptr;
}

int QtMessageBox::exec() {
  // Loops until it has an answer. A click on one of the added buttons returns that button's answer
  // at once. A close without one returns the escape answer, or shows the box again when the escape
  // answer is 0.
  for (;;) {
    dialog_->exec();
    auto it = answers_.find(dialog_->clickedButton());
    if (it != answers_.end()) return it->second;
    // Closed without a button: only where the box may be closed so.
    if (box_.escapeAnswer() != 0) return box_.escapeAnswer();
  }
}

// edit_ is created in the initializer list and parented when the layout takes it below, so edit()
// is usable from construction on.
InputBoxDialog::InputBoxDialog(const forms::InputBox& box, Language language)
    : edit_(new QLineEdit) {
  setWindowTitle(titleOr(box.title));
  auto* prompt = new QLabel(toQt(box.prompt));
  prompt->setObjectName("prompt");
  prompt->setTextFormat(Qt::PlainText);
  prompt->setWordWrap(true);
  edit_->setObjectName("text");
  edit_->setText(toQt(box.defaultText));
  // The proposal starts selected, so typing replaces it.
  edit_->selectAll();
  auto* buttons = new QDialogButtonBox;
  QPushButton* ok =
      buttons->addButton(dialogText(DialogText::OK, language), QDialogButtonBox::AcceptRole);
  ok->setObjectName("OK");
  // OK is the default button, so Enter in the edit accepts.
  ok->setDefault(true);
  buttons->addButton(dialogText(DialogText::Cancel, language), QDialogButtonBox::RejectRole)
      ->setObjectName("Cancel");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(prompt);
  layout->addWidget(edit_);
  layout->addWidget(buttons);
  setMinimumWidth(360);
}

std::string InputBoxDialog::ask() {
  // A cancel and an accepted empty field both give "".
  return exec() == QDialog::Accepted ? fromQt(edit_->text()) : std::string();
}

// One filter string per request filter, in order. Patterns split by ";" are joined by single
// spaces.
QStringList nameFilters(const std::vector<forms::FileFilter>& filters) {
  QStringList list;
  for (const forms::FileFilter& filter : filters) {
    QString patterns = toQt(filter.patterns);
    patterns.replace(u';', u' ');
    // "Text files" with "*.txt; *.log" becomes "*.txt  *.log" after the replace, then "*.txt
    // *.log" after simplified, giving "Text files (*.txt *.log)".
    list << toQt(filter.description) + " (" + patterns.simplified() + ")";
  }
  return list;
}

std::unique_ptr<QFileDialog> makeFileDialog(const forms::FileDialog& request, Language language) {
  auto dialog = std::make_unique<QFileDialog>();
  QFileDialog& d = *dialog;
  d.setOption(QFileDialog::DontUseNativeDialog);
  // The add-in asks itself before it overwrites a file.
  d.setOption(QFileDialog::DontConfirmOverwrite);
  d.setWindowTitle(toQt(request.title));
  // Save accepts any name, existing or not. Open accepts one existing file, or several when
  // multiSelect is set.
  const bool save = request.kind == forms::FileDialog::Kind::Save;
  d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  d.setFileMode(save                  ? QFileDialog::AnyFile
                : request.multiSelect ? QFileDialog::ExistingFiles
                                      : QFileDialog::ExistingFile);
  const QStringList filters = nameFilters(request.filters);
  if (!filters.isEmpty()) {
    d.setNameFilters(filters);
    // filterIndex counts from 1, so 2 selects filters[1]. A value of 0 or one past the end leaves
    // the dialog's own selection.
    const int index = request.filterIndex - 1;
    if (index >= 0 && index < filters.size()) d.selectNameFilter(filters[index]);
  }
  // Without an initial folder, the dialog starts in the process's working directory.
  d.setDirectory(request.initialFolder.empty() ? QDir::currentPath() : toQt(request.initialFolder));
  // The proposed name is preselected only when one is given.
  if (!request.initialName.empty()) d.selectFile(toQt(request.initialName));
  d.setLabelText(QFileDialog::Accept,
                 dialogText(save ? DialogText::Save : DialogText::Open, language));
  d.setLabelText(QFileDialog::Reject, dialogText(DialogText::Cancel, language));
  d.setLabelText(QFileDialog::FileName, dialogText(DialogText::FileName, language));
  d.setLabelText(QFileDialog::FileType, dialogText(DialogText::FileType, language));
  d.setLabelText(QFileDialog::LookIn, dialogText(DialogText::LookIn, language));
  return dialog;
}

std::unique_ptr<QFileDialog> makeFolderDialog(const forms::FolderDialog& request,
                                              Language language) {
  auto dialog = std::make_unique<QFileDialog>();
  QFileDialog& d = *dialog;
  d.setOption(QFileDialog::DontUseNativeDialog);
  // Only folders are listed and only a folder can be chosen.
  d.setOption(QFileDialog::ShowDirsOnly);
  d.setFileMode(QFileDialog::Directory);
  // The prompt says what the folder is for; the dialog has no other place for it.
  d.setWindowTitle(toQt(request.title.empty() ? request.prompt : request.title));
  // Without an initial folder, the dialog keeps its own starting directory.
  if (!request.initialFolder.empty()) d.setDirectory(toQt(request.initialFolder));
  d.setLabelText(QFileDialog::Accept, dialogText(DialogText::Choose, language));
  d.setLabelText(QFileDialog::Reject, dialogText(DialogText::Cancel, language));
  d.setLabelText(QFileDialog::FileName, dialogText(DialogText::Folder, language));
  d.setLabelText(QFileDialog::LookIn, dialogText(DialogText::LookIn, language));
  return dialog;
}

}  // namespace qb::qt
