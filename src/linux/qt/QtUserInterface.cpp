/*
 * Implements the forms runtime's user interface on Qt. Dialogs are built per call and run modally.
 * Forms are kept as FormWindows in a map keyed by form; showForm creates them, and hideForm or the
 * destructor removes them. A modal show runs its own nested event loop, stacked in modalLoops_. An
 * error reported through a window's hooks is stored in pending_ until a modal show or
 * rethrowPending throws it.
 */
#include "linux/qt/QtUserInterface.h"

#include <QAbstractEventDispatcher>
#include <QApplication>

#include <stdexcept>

#include "forms/Form.h"
#include "linux/qt/QtDialogs.h"
#include "linux/qt/QtText.h"

namespace qb::qt {

// Checked by class name through inherits; false while no dispatcher exists.
bool runsOnGLibMainContext() {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  return dispatcher && dispatcher->inherits("QEventDispatcherGlib");
}

QtUserInterface::QtUserInterface(std::function<Language()> language)
    : language_(std::move(language)) {
  // Widgets need a QApplication, so a plain QCoreApplication, or no application at all, is
  // refused.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    throw std::logic_error("the Qt user interface needs a QApplication");
  }
  if (!runsOnGLibMainContext()) {
    throw std::runtime_error(
        "Qt does not run on the GLib main loop (is QT_NO_GLIB set?); the add-in's timers would "
        "stop while a dialog is open");
  }
}

QtUserInterface::~QtUserInterface() {
  for (auto& [form, window] : windows_) {
    // Windows still open are detached and deleted at once here, unlike hideForm's deferred delete.
    window->detach();
    delete window;
  }
}

Language QtUserInterface::language() const {
  // Without a language function, English.
  return language_ ? language_() : Language::English;
}

int QtUserInterface::msgBox(const forms::MessageBox& box) {
  QtMessageBox dialog(box, language());
  return dialog.exec();
}

std::string QtUserInterface::inputBox(const forms::InputBox& box) {
  InputBoxDialog dialog(box, language());
  return dialog.ask();
}

std::vector<std::string> QtUserInterface::fileDialog(const forms::FileDialog& request) {
  auto dialog = makeFileDialog(request, language());
  std::vector<std::string> chosen;
  // A cancelled dialog gives an empty list.
  if (dialog->exec() != QDialog::Accepted) return chosen;
  for (const QString& path : dialog->selectedFiles()) chosen.push_back(fromQt(path));
  return chosen;
}

std::string QtUserInterface::folderDialog(const forms::FolderDialog& request) {
  auto dialog = makeFolderDialog(request, language());
  // A cancel or an empty selection gives ""; otherwise the first selected path is returned.
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return "";
  return fromQt(dialog->selectedFiles().front());
}

void QtUserInterface::setModifierListener(std::function<void(bool, bool)> listener) {
  modifiers_ = std::move(listener);
}

FormWindow* QtUserInterface::windowOf(const forms::Form& form) const {
  auto it = windows_.find(&form);
  return it == windows_.end() ? nullptr : it->second;
}

void QtUserInterface::failed(std::exception_ptr error) {
  // Only the first error is kept; later ones are dropped until it has been rethrown.
  if (!pending_) pending_ = error;
  // A modal form waiting for the person ends, so its show can throw what went wrong.
  if (!modalLoops_.empty()) modalLoops_.back()->quit();
}

void QtUserInterface::rethrowPending() {
  if (!pending_) return;
  std::exception_ptr error = pending_;
  // Cleared before rethrowing, so each error is thrown once.
  pending_ = nullptr;
  std::rethrow_exception(error);
}

void QtUserInterface::showForm(forms::Form& form, forms::ShowMode mode) {
  // A form already on screen is only brought to the front, whatever mode is asked for.
  if (FormWindow* open = windowOf(form)) {
    open->raise();
    open->activateWindow();
    return;
  }
  FormWindowHooks hooks;
  hooks.error = [this](std::exception_ptr error) { failed(error); };
  hooks.modifiers = [this](Qt::KeyboardModifiers held) {
    // Turns Qt's modifier flags into the listener's two booleans, shift and ctrl.
    if (modifiers_) modifiers_(held & Qt::ShiftModifier, held & Qt::ControlModifier);
  };
  auto* window = new FormWindow(form, std::move(hooks));
  // Registered before show, so windowOf finds the window while the form runs.
  windows_[&form] = window;
  if (mode == forms::ShowMode::Modeless) {
    window->show();
    return;
  }
  window->setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  // The stack lets failed quit the innermost loop, which belongs to the modal form shown last.
  modalLoops_.push_back(&loop);
  window->setModalLoop(&loop);
  window->show();
  // Blocks here, with events still processed, until the loop is quit, either by failed or through
  // the window it was handed.
  loop.exec();
  modalLoops_.pop_back();
  // An error the add-in threw while the form waited for the person: the show throws it.
  rethrowPending();
}

void QtUserInterface::hideForm(forms::Form& form) {
  auto it = windows_.find(&form);
  // An unknown form is left alone.
  if (it == windows_.end()) return;
  FormWindow* window = it->second;
  // Erased first, so windowOf stops finding the window at once even though its deletion is
  // deferred.
  windows_.erase(it);
  window->detach();
  // The window may be the one whose widget is handling the action that closed the form.
  window->deleteLater();
}

}  // namespace qb::qt
