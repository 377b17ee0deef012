// Renders every form of the add-in, a message box and an input box into PNG files, for a
// person to look at: qb_qt_screenshots OUTDIR de|en. Each form is shown as the add-in shows it
// (filled by its own UserForm_Initialize) in an installation of its own; a form with pages is
// taken once per page. A new form is one more row in kForms.

#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "commands/frmPrintAttachments.h"
#include "commands/frmPrinter.h"
#include "engine/SwapOutRun.h"
#include "engine/frmChooseAction.h"
#include "engine/frmDebug.h"
#include "engine/frmStatus.h"
#include "engine/frmSwapOut.h"
#include "forms/ListControls.h"
#include "forms/MultiPage.h"
#include "linux/qt/QtDialogs.h"
#include "linux/qt/QtUserInterface.h"
#include "maintenance/frmMoveOLKFolder.h"
#include "maintenance/frmProgress.h"
#include "reply/frmAskUser.h"
#include "reply/frmSelectAttachments.h"
#include "sendcheck/frmMsgBox.h"
#include "sendcheck/frmPhrases.h"
#include "support/AddinEnvironment.h"

namespace {

using namespace qb;

struct FormShot {
  const char* name;
  // Creates and shows the form (modeless) as the add-in would; nullptr when it would not open.
  std::function<forms::Form*(AddinContext&, std::unique_ptr<forms::Form>&)> open;
};

template <class F, class... Args>
forms::Form* showNew(std::unique_ptr<forms::Form>& slot, Args&&... args) {
  slot = std::make_unique<F>(std::forward<Args>(args)...);
  return slot->show(forms::ShowMode::Modeless) ? slot.get() : nullptr;
}

const std::vector<FormShot> kForms = {
    {"frmSwapOut",
     [](AddinContext& ctx, auto&) -> forms::Form* { return ShowFrmSwapOut(ctx, nullptr); }},
    {"frmChooseAction",
     [](AddinContext& ctx, auto& slot) {
       ctx.settings.set("General", "Attachment", "Offer 2026-12.pdf");
       return showNew<frmChooseAction>(slot, ctx);
     }},
    {"frmStatus",
     [](AddinContext& ctx, auto& slot) {
       auto* form = static_cast<RunProgressForm*>(showNew<frmStatus>(slot, ctx));
       form->setCaption(ctx.text("E-Mails bearbeiten... ", "Process E-Mails... "));
       form->SetMax(40);
       for (int i = 0; i < 17; ++i) form->Advance("\\\\Mail\\Inbox", "Offer");
       return form;
     }},
    {"frmDebug",
     [](AddinContext& ctx, auto& slot) {
       auto* form = static_cast<RunProgressForm*>(showNew<frmDebug>(slot, ctx));
       form->SetMax(40);
       for (int i = 0; i < 17; ++i) form->Advance("\\\\Mail\\Inbox", "Offer for the new year");
       return form;
     }},
    {"frmProgress",
     [](AddinContext& ctx, auto& slot) {
       auto* form = showNew<frmProgress>(slot, ctx, ctx.text("Verschieben...", "Moving..."), 40);
       if (form) static_cast<frmProgress*>(form)->Step(17);
       return form;
     }},
    {"frmMoveOLKFolder",
     [](AddinContext& ctx, auto& slot) { return showNew<frmMoveOLKFolder>(slot, ctx); }},
    {"frmPrintAttachments",
     [](AddinContext& ctx, auto& slot) { return showNew<frmPrintAttachments>(slot, ctx); }},
    {"frmPrinter", [](AddinContext& ctx, auto& slot) { return showNew<frmPrinter>(slot, ctx); }},
    {"frmAskUser", [](AddinContext& ctx, auto& slot) { return showNew<frmAskUser>(slot, ctx); }},
    {"frmSelectAttachments",
     [](AddinContext& ctx, auto& slot) {
       static ReplyCheck check;
       auto* form = showNew<frmSelectAttachments>(slot, ctx, check);
       if (form) form->template get<forms::ListBox>("ListBoxAttachments").addItem("Offer.pdf");
       return form;
     }},
    {"frmMsgBox",
     [](AddinContext& ctx, auto& slot) {
       SendFindings findings{.message = ctx.text("Sollte die E-Mail nicht Anlagen enthalten?\r\n"
                                                 "Im Text gefunden: \"anbei\"",
                                                 "Should the e-mail not contain attachments?\r\n"
                                                 "Found in the text: \"attached\""),
                             .askSubject = true,
                             .subject = "RE:"};
       return showNew<frmMsgBox>(slot, ctx, findings);
     }},
    {"frmPhrases", [](AddinContext& ctx, auto& slot) { return showNew<frmPhrases>(slot, ctx); }},
};

bool save(QWidget* window, const QString& path) {
  window->adjustSize();
  QApplication::processEvents();
  if (window->grab().save(path)) return true;
  std::cerr << "cannot write " << path.toStdString() << "\n";
  return false;
}

// Every visible page of the form's MultiPage, or the form as it is.
bool shoot(forms::Form& form, qt::QtUserInterface& ui, const QString& base) {
  qt::FormWindow* window = ui.windowOf(form);
  if (!window) return false;
  auto pagesOf = form.controlsOf<forms::MultiPage>();
  if (pagesOf.empty()) return save(window, base + ".png");
  forms::MultiPage& pages = *pagesOf.front();
  bool ok = true;
  for (int i = 0; i < pages.pageCount(); ++i) {
    if (!pages.page(i).visible) continue;
    pages.setValue(i);
    ok = save(window, base + "-" + QString::fromStdString(pages.page(i).name) + ".png") && ok;
  }
  return ok;
}

bool shootForm(const FormShot& shot, bool german, const QString& dir) {
  test::EnvironmentOptions options;
  options.languageId = german ? 1031 : 1033;
  test::AddinEnvironment env(options);
  env.attach();
  Ref<ol::Explorer> explorer = env.openExplorer();
  explorer->Activate();
  qt::QtUserInterface ui(
      [german] { return german ? qt::Language::German : qt::Language::English; });
  env.ctx().forms.setUi(ui);
  bool ok = false;
  try {
    std::unique_ptr<forms::Form> slot;
    forms::Form* form = shot.open(env.ctx(), slot);
    ok = form && shoot(*form, ui, dir + "/" + shot.name);
    for (forms::Form* loaded : std::vector<forms::Form*>(env.ctx().forms.loaded()))
      loaded->unload();
  } catch (const std::exception& e) {
    std::cerr << shot.name << ": " << e.what() << "\n";
  }
  env.ctx().forms.setUi(env.ui);
  QApplication::processEvents();
  if (!ok) std::cerr << shot.name << ": no picture\n";
  return ok;
}

bool shootBoxes(bool german, const QString& dir) {
  const qt::Language language = german ? qt::Language::German : qt::Language::English;
  forms::MessageBox box = forms::MessageBox::fromStyle(
      german ? "Beim Umwandeln einer E-Mail von RTF nach HTML-Format\r\ngehen u. U. "
               "Formatierungen verloren!\r\n\r\nÄnderungen speichern?"
             : "When converting an e-mail from RTF to HTML format it\r\ncould be to get rid of "
               "formats!\r\n\r\nSave changes?",
      forms::vbYesNoCancel + forms::vbExclamation + forms::vbDefaultButton2);
  qt::QtMessageBox message(box, language);
  message.dialog().show();
  bool ok = save(&message.dialog(), dir + "/MsgBox.png");
  message.dialog().hide();
  forms::InputBox input{
      german ? "Bitte geben Sie einen neuen Dateinamen ein:" : "Please enter a new file name:",
      forms::kDefaultTitle, "Offer 2026-12.pdf"};
  qt::InputBoxDialog dialog(input, language);
  dialog.show();
  ok = save(&dialog, dir + "/InputBox.png") && ok;
  dialog.hide();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::string(argv[2]) != "de" && std::string(argv[2]) != "en")) {
    std::cerr << "usage: qb_qt_screenshots OUTDIR de|en\n";
    return 2;
  }
  QApplication app(argc, argv);
  const bool german = std::string(argv[2]) == "de";
  const QString dir = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(dir);
  bool ok = shootBoxes(german, dir);
  // A form may ask something before it opens (no printer, no mail chosen): the question is
  // told and answered with its default button, as nobody sits in front of the screen.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    std::cerr << "answered: " << box->text().toStdString() << "\n";
    if (QAbstractButton* button = box->defaultButton()) button->click();
  });
  answer.start(50);
  for (const FormShot& shot : kForms) ok = shootForm(shot, german, dir) && ok;
  return ok ? 0 : 1;
}
