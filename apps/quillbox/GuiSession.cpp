/*
 * Puts Qt windows in place of the command-line answers for --gui. The constructor creates the
 * QApplication, failing with a UsageError when no display variable is set. It then switches the
 * add-in's forms to a QtUserInterface and sets the components' folder picker to a Qt tree dialog.
 * The destructor restores the console answers and clears the picker. runUntil pumps Qt events
 * until its predicate holds, rethrowing errors a window caught.
 */
#include "GuiSession.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CommandLine.h"
#include "linux/qt/DialogTexts.h"
#include "linux/qt/QtText.h"

namespace qb::app {
namespace {

qt::Language languageOf(HostProgram& host) {
  // This is read on each call, so a language change in the add-in shows in the next dialog.
  return host.addin().context().state.german() ? qt::Language::German : qt::Language::English;
}

void addFolders(QTreeWidgetItem* parent, QTreeWidget* tree, const Ref<ol::Folders>& folders,
                const std::string& selectPath) {
  for (long i = 1; i <= folders->Count(); ++i) {
    Ref<ol::Folder> folder = folders->Item(i);
    // Top folders become tree roots and deeper ones children of their parent item. The tree owns
    // and deletes every item.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    const std::string path = folder->FolderPath();
    item->setText(0, qt::toQt(folder->Name()));
    // The path is stored in the item, so the chosen item maps back to a folder without walking the
    // profile again.
    item->setData(0, Qt::UserRole, qt::toQt(path));
    if (path == selectPath) tree->setCurrentItem(item);
    addFolders(item, tree, folder->Folders(), selectPath);
  }
}

// The store's folder picker: the profile's folders as a tree; the chosen one, or nullptr.
Ref<safe::RDOFolder> pickStoreFolder(HostProgram& host, const Ref<safe::RDOFolder>& start) {
  const qt::Language language = languageOf(host);
  QDialog dialog;
  dialog.setWindowTitle(language == qt::Language::German ? QString::fromUtf8("Ordner auswählen")
                                                         : QStringLiteral("Choose folder"));
  // The tree and buttons go into a layout parented to the stack dialog, so the dialog deletes them
  // when the function returns.
  auto* tree = new QTreeWidget;
  tree->setHeaderHidden(true);
  std::string startPath;
  // A start folder whose path cannot be read is treated as none: nothing is preselected.
  try {
    if (start) startPath = start->FolderPath();
  } catch (const std::exception&) {
  }
  addFolders(nullptr, tree, host.application().Session()->Folders(), startPath);
  tree->expandAll();
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(qt::dialogText(qt::DialogText::OK, language), QDialogButtonBox::AcceptRole)
      ->setDefault(true);
  buttons->addButton(qt::dialogText(qt::DialogText::Cancel, language),
                     QDialogButtonBox::RejectRole);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // A double click accepts with the clicked item current.
  QObject::connect(tree, &QTreeWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(tree);
  layout->addWidget(buttons);
  dialog.resize(360, 420);
  // Cancel, or OK with no item selected, answers nullptr.
  if (dialog.exec() != QDialog::Accepted || !tree->currentItem()) return nullptr;
  const std::string path = qt::fromQt(tree->currentItem()->data(0, Qt::UserRole).toString());
  // The path is resolved in a new RDO session sharing the application's MAPI object, as
  // answerFolderPicker does.
  Ref<safe::RDOSession> session = host.components().CreateRDOSession();
  session->SetMAPIOBJECT(host.application().Session()->MAPIOBJECT());
  return session->GetFolderFromPath(path);
}

// Qt ends the process when it finds no display; the command line says why instead.
std::unique_ptr<QApplication> makeApplication(int& argc, char** argv) {
  // The check runs before QApplication is constructed, since Qt ends the process when it finds no
  // display.
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    throw UsageError("--gui needs a desktop: neither DISPLAY nor WAYLAND_DISPLAY is set");
  }
  return std::make_unique<QApplication>(argc, argv);
}

}  // namespace

// consoleUi_ is bound to the UI in place before setUi replaces it, so the destructor can put it
// back.
GuiSession::GuiSession(int& argc, char** argv, HostProgram& host)
    : host_(host),
      app_(makeApplication(argc, argv)),
      consoleUi_(host.addin().context().forms.ui()) {
  ui_ = std::make_unique<qt::QtUserInterface>([&host] { return languageOf(host); });
  ui_->setModifierListener([&host](bool shift, bool ctrl) { host.keys().set(shift, ctrl); });
  host.addin().context().forms.setUi(*ui_);
  // The picker holds `host` by reference; the destructor clears it so it cannot outlive the
  // session.
  host.components().folderPicker = [&host](Ref<safe::RDOFolder> start) {
    return pickStoreFolder(host, start);
  };
}

GuiSession::~GuiSession() {
  host_.addin().context().forms.setUi(consoleUi_);
  host_.components().folderPicker = nullptr;
}

void GuiSession::runUntil(const std::function<bool()>& done) {
  while (!done()) {
    // Each call blocks until an event arrives, so `done` is checked only after events. It must
    // turn true through something an event does.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // An error a window's handler caught is thrown here, in runUntil's caller, instead of inside
    // Qt's event handling.
    ui_->rethrowPending();
  }
}

}  // namespace qb::app
