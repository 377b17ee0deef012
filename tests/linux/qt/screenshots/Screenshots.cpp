// Renders every form of the add-in, a message box and an input box into PNG files, for a
// person to look at: qb_qt_screenshots OUTDIR de|en. Each form is shown as the add-in shows it
// (filled by its own UserForm_Initialize) in an installation of its own; a form with pages is
// taken once per page. A new form is one more row in kForms. The host's own windows (the main
// window with its ribbon, a mail window, a compose window) are taken over a small Maildir.

#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "commands/frmPrintAttachments.h"
#include "commands/frmPrinter.h"
#include "dialogs/SwapOutRulesEditor.h"
#include "dialogs/frmPathSettings.h"
#include "dialogs/frmSetupBeginner.h"
#include "dialogs/frmSetupExpert.h"
#include "engine/SwapOutRun.h"
#include "engine/frmChooseAction.h"
#include "engine/frmDebug.h"
#include "engine/frmStatus.h"
#include "engine/frmSwapOut.h"
#include "forms/ListControls.h"
#include "forms/MultiPage.h"
#include "linux/maildir/MaildirAttachments.h"
#include "linux/maildir/MaildirUi.h"
#include "linux/maildir/MaildirUserActions.h"
#include "linux/qt/ExplorerWindow.h"
#include "linux/qt/ItemWindows.h"
#include "linux/qt/QtDialogs.h"
#include "linux/qt/QtUserInterface.h"
#include "maintenance/frmMoveFolder.h"
#include "maintenance/frmMoveOLKFolder.h"
#include "maintenance/frmProgress.h"
#include "maintenance/frmStoreWarning.h"
#include "monitor/frmWatchFolders.h"
#include "reply/frmAskUser.h"
#include "reply/frmSelectAttachments.h"
#include "sendcheck/frmMsgBox.h"
#include "sendcheck/frmPhrases.h"
#include "settings/RecipientSettings.h"
#include "settings/SwapOutRules.h"
#include "support/AddinEnvironment.h"
#include "support/TestMail.h"

namespace {

using namespace qb;

// One row per picture set: the file base name and a function that opens the form. When the
// function builds the form itself, it keeps ownership in the slot it is given.
struct FormShot {
  const char* name;
  // Creates and shows the form (modeless) as the add-in would; nullptr when it would not open.
  std::function<forms::Form*(AddinContext&, std::unique_ptr<forms::Form>&)> open;
};

// Builds F into slot, destroying whatever slot held before, then shows it modeless. When show
// refuses, nullptr is returned, but the form stays in slot until the caller's slot goes away.
template <class F, class... Args>
forms::Form* showNew(std::unique_ptr<forms::Form>& slot, Args&&... args) {
  slot = std::make_unique<F>(std::forward<Args>(args)...);
  return slot->show(forms::ShowMode::Modeless) ? slot.get() : nullptr;
}

// Rows that open through a Show... entry point leave slot unused and return the form that function
// opened, or look it up by name in ctx.forms. The other rows build the form here through showNew.
const std::vector<FormShot> kForms = {
    {"frmSwapOut",
     [](AddinContext& ctx, auto&) -> forms::Form* { return ShowFrmSwapOut(ctx, nullptr); }},
    // The same dialog in save-e-mails mode: its mails and its save options.
    {"frmSwapOut-SaveEmails",
     [](AddinContext& ctx, auto&) -> forms::Form* {
       // Each row runs in a fresh environment, so this setting does not carry into the plain
       // frmSwapOut row.
       ctx.settings.setBool("General", "SaveEmails", true);
       return ShowFrmSwapOut(ctx, nullptr);
     }},
    {"frmChooseAction",
     [](AddinContext& ctx, auto& slot) {
       // The chooser reads the attachment name from settings, so it is stored before the form is
       // built.
       ctx.settings.set("General", "Attachment", "Offer 2026-12.pdf");
       return showNew<frmChooseAction>(slot, ctx);
     }},
    {"frmStatus",
     [](AddinContext& ctx, auto& slot) {
       auto* form = static_cast<RunProgressForm*>(showNew<frmStatus>(slot, ctx));
       form->setCaption(ctx.text("E-Mails bearbeiten... ", "Process E-Mails... "));
       // 17 of 40 steps are advanced, so the bar stands at 17/40 = 42.5 percent.
       form->SetMax(40);
       for (int i = 0; i < 17; ++i) form->Advance("\\\\Mail\\Inbox", "Offer");
       return form;
     }},
    {"frmDebug",
     [](AddinContext& ctx, auto& slot) {
       auto* form = static_cast<RunProgressForm*>(showNew<frmDebug>(slot, ctx));
       // The same 17 of 40 steps as frmStatus, but with a longer subject.
       form->SetMax(40);
       for (int i = 0; i < 17; ++i) form->Advance("\\\\Mail\\Inbox", "Offer for the new year");
       return form;
     }},
    {"frmProgress",
     [](AddinContext& ctx, auto& slot) {
       // The maximum of 40 goes to the constructor, then Step(17). The form is checked first
       // because showNew may return nullptr.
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
       // This is static so it outlives the lambda and the form built from it, which stays in slot
       // after this call.
       static ReplyCheck check;
       auto* form = showNew<frmSelectAttachments>(slot, ctx, check);
       // The template keyword is needed because the lambda is generic, so the type of form depends
       // on slot's deduced type.
       if (form) form->template get<forms::ListBox>("ListBoxAttachments").addItem("Offer.pdf");
       return form;
     }},
    {"frmMsgBox",
     [](AddinContext& ctx, auto& slot) {
       // The finding's message has two lines joined by "\r\n", and the subject prompt is switched
       // on with "RE:" as its text.
       SendFindings findings{.message = ctx.text("Sollte die E-Mail nicht Anlagen enthalten?\r\n"
                                                 "Im Text gefunden: \"anbei\"",
                                                 "Should the e-mail not contain attachments?\r\n"
                                                 "Found in the text: \"attached\""),
                             .askSubject = true,
                             .subject = "RE:"};
       return showNew<frmMsgBox>(slot, ctx, findings);
     }},
    {"frmPhrases", [](AddinContext& ctx, auto& slot) { return showNew<frmPhrases>(slot, ctx); }},
    // The expert settings dialog: every page, then every page again with the Receive page's
    // second sub-page in front.
    {"frmSetupExpert",
     [](AddinContext& ctx, auto&) {
       ShowFrmSetupExpert(ctx, nullptr, false);
       // The opened form is taken by name from the registry, not from the call.
       return ctx.forms.find("frmSetupExpert");
     }},
    {"frmSetupExpert-ReceiveOptions",
     [](AddinContext& ctx, auto&) {
       ShowFrmSetupExpert(ctx, nullptr, false);
       forms::Form* form = ctx.forms.find("frmSetupExpert");
       // Value 1 selects the second page of the Receive sub-pages before shoot cycles the outer
       // pages.
       if (form) form->get<forms::MultiPage>("ReceiveMultiPage").setValue(1);
       return form;
     }},
    // The beginner settings dialog and moving the attachments folder.
    {"frmSetupBeginner",
     [](AddinContext& ctx, auto&) -> forms::Form* {
       ShowFrmSetupBeginner(ctx, nullptr, false);
       return ctx.forms.find("frmSetupBeginner");
     }},
    {"frmMoveFolder",
     [](AddinContext& ctx, auto&) -> forms::Form* {
       ShowFrmMoveFolder(ctx);
       return ctx.forms.find("frmMoveFolder");
     }},
    // The monitored-folders dialog and the data-file warning.
    {"frmWatchFolders",
     [](AddinContext& ctx, auto& slot) {
       // Three watched folders are built from the inbox's folder path, joined by semicolons: the
       // inbox, a Projects folder under it and a 2026 folder under that, using backslash
       // separators.
       const std::string inbox =
           ctx.application->Session()->GetDefaultFolder(ol::olFolderInbox)->FolderPath();
       ctx.settings.set("Options", "WatchedFolders",
                        inbox + ";" + inbox + "\\Projects;" + inbox + "\\Projects\\2026");
       return showNew<frmWatchFolders>(slot, ctx);
     }},
    {"frmStoreWarning",
     [](AddinContext& ctx, auto& slot) {
       // The warning form reads its text from this setting, so the setting is written, in both
       // language variants, before the form is built.
       ctx.settings.set(
           "General", "StoreWarningMessage",
           ctx.text(">> Mail <<\r\n(/home/erika/Mail)\r\nhat die Größe von 100 MB "
                    "überschritten (Aktuell: 1536,25 MB)\r\n\r\n>> Archiv <<\r\n"
                    "(/home/erika/Archiv)\r\nhat die Größe von 100 MB überschritten "
                    "(Aktuell: 212,5 MB)",
                    ">> Mail <<\r\n(/home/erika/Mail)\r\nis bigger than 100 MB (Actual: "
                    "1536.25 MB)\r\n\r\n>> Archive <<\r\n(/home/erika/Archive)\r\nis "
                    "bigger than 100 MB (Actual: 212.5 MB)"));
       return showNew<frmStoreWarning>(slot, ctx);
     }},
};

// The rules editor's controls on a page of their own, and the filing path editor in both modes.
class RuleControlsForm : public forms::Form {
 public:
  // The form is registered under the name frmSwapOutRules. It is sized to the rule controls plus
  // margins: 24 wider and 56 taller, with the page area 12 wider and 40 taller at offset (6, 6).
  explicit RuleControlsForm(AddinContext& ctx) : Form(ctx.forms, "frmSwapOutRules") {
    setFlagName("");
    setCaption(" Quillbox");
    setGeometry({0, 0, kSwapOutRulesWidth + 24, kSwapOutRulesHeight + 56});
    auto& pages = add<forms::MultiPage>("ReceiveMultiPage");
    pages.setGeometry({6, 6, kSwapOutRulesWidth + 12, kSwapOutRulesHeight + 40});
    pages.addPage("PageSaveToDisk", ctx.text("Auf Festplatte speichern", "Save to disk"));
    // A hidden combo box and image sit on the form for the rule functions below. The combo's text,
    // the default entry name, selects the settings section the rules are stored in and read from.
    auto& entry = add<forms::ComboBox>("RecipientComboBox");
    entry.setText(settings::DefaultEntryName(ctx.state.language));
    entry.setVisible(false);
    add<forms::Image>("ImageSave").setVisible(false);
    AddSwapOutRuleControls(ctx, *this, "PageSaveToDisk", 6, 6);
    // Two rule names, separated by a semicolon, are stored before loading, so the loaded list
    // shows them.
    ctx.settings.set(settings::RulesSection(entry.text()), "Rules",
                     ctx.text("Rechnungen;Standardregel", "Invoices;Default Rule"));
    // Order matters: controls are added, rules stored, then loaded, and only then is the control
    // state set from them.
    ReceiveSwapOutRulesLoad(ctx, *this, entry.text());
    SetSwapOutRuleControls(ctx, *this);
  }
};

// These rows need the rule-editor form defined above, or open the path settings form without an
// owner.
const std::vector<FormShot> kRuleEditorForms = {
    {"frmSwapOutRules",
     [](AddinContext& ctx, auto& slot) { return showNew<RuleControlsForm>(slot, ctx); }},
    {"frmPathSettings",
     [](AddinContext& ctx, auto& slot) -> forms::Form* {
       // The path settings form opens over the rule form held in slot. The stored page value "2"
       // is written first, so the form opens with it.
       if (!showNew<RuleControlsForm>(slot, ctx)) return nullptr;
       ctx.settings.set("General", "PathSettingsMultiPage1", "2");
       ShowPathSettingsForm(ctx, false, slot.get());
       return ctx.forms.find("frmPathSettings");
     }},
    {"frmPathSettingsEmails",
     [](AddinContext& ctx, auto&) -> forms::Form* {
       ShowPathSettingsForm(ctx, true);
       return ctx.forms.find("frmPathSettings");
     }},
};

// adjustSize brings the window to its layout's size hint, and processEvents lets the resize and
// pending paints run before grab captures the pixels. A write failure is reported, not thrown.
bool save(QWidget* window, const QString& path) {
  window->adjustSize();
  QApplication::processEvents();
  if (window->grab().save(path)) return true;
  std::cerr << "cannot write " << path.toStdString() << "\n";
  return false;
}

// Every visible page of the form's MultiPage, or the form as it is.
bool shoot(forms::Form& form, qt::QtUserInterface& ui, const QString& base) {
  // A form without a Qt window yields no picture.
  qt::FormWindow* window = ui.windowOf(form);
  if (!window) return false;
  // Only the first MultiPage is cycled. Each visible page is saved as base, "-", page name and
  // ".png"; hidden pages are skipped.
  auto pagesOf = form.controlsOf<forms::MultiPage>();
  if (pagesOf.empty()) return save(window, base + ".png");
  forms::MultiPage& pages = *pagesOf.front();
  bool ok = true;
  for (int i = 0; i < pages.pageCount(); ++i) {
    if (!pages.page(i).visible) continue;
    pages.setValue(i);
    // save comes before && ok, so every page is still written after an earlier failure.
    ok = save(window, base + "-" + QString::fromStdString(pages.page(i).name) + ".png") && ok;
  }
  return ok;
}

// Each row gets its own AddinEnvironment and QtUserInterface, so settings and forms from one row
// never reach the next.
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
    // The loop runs over a copy, so it does not depend on the registry's list while forms unload.
    for (forms::Form* loaded : std::vector<forms::Form*>(env.ctx().forms.loaded()))
      loaded->unload();
  } catch (const std::exception& e) {
    // An exception is logged under the row's name and counts as no picture; the ui is still
    // restored below.
    std::cerr << shot.name << ": " << e.what() << "\n";
  }
  // env.ui is put back before the local QtUserInterface is destroyed at the end of this function.
  // The events are processed so pending window work runs before the next row.
  env.ctx().forms.setUi(env.ui);
  QApplication::processEvents();
  if (!ok) std::cerr << shot.name << ": no picture\n";
  return ok;
}

bool shootBoxes(bool german, const QString& dir) {
  const qt::Language language = german ? qt::Language::German : qt::Language::English;
  // The style adds Yes/No/Cancel buttons, an exclamation icon and the second button as default.
  forms::MessageBox box = forms::MessageBox::fromStyle(
      german ? "Beim Umwandeln einer E-Mail von RTF nach HTML-Format\r\ngehen u. U. "
               "Formatierungen verloren!\r\n\r\nÄnderungen speichern?"
             : "When converting an e-mail from RTF to HTML format it\r\ncould be to get rid of "
               "formats!\r\n\r\nSave changes?",
      forms::vbYesNoCancel + forms::vbExclamation + forms::vbDefaultButton2);
  qt::QtMessageBox message(box, language);
  // The box is shown so its layout applies before the grab, and hidden afterwards. It is not
  // modal, so the answering timer never touches it.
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

// Three mails are written as files in "cur". Their names end in ":2,S", Maildir's seen flag.
void deliverSamples(test::AddinEnvironment& env, bool german) {
  struct Sample {
    const char* from;
    const char* subject;
    const char* html;
    std::vector<test::TestAttachment> attachments;
  };
  const std::vector<Sample> samples = {
      {"Tomas Reller <tomas@reller.example>",
       german ? "Protokoll der Sitzung" : "Minutes of the meeting",
       "",
       {{.name = "Protokoll.pdf", .bytes = "%PDF-1.4 minutes", .type = "application/pdf"}}},
      {"Erika Mustermann <erika@example.com>",
       german ? "Urlaubsfotos" : "Holiday pictures",
       "",
       {}},
      {"Anna Berg <anna@berg.example>",
       german ? "Angebot 2026-12" : "Offer 2026-12",
       german ? "<p>Guten Tag,</p><p>anbei unser <b>Angebot</b> und die Preisliste.</p>"
                "<p>Mit freundlichen Gr&uuml;&szlig;en<br>Anna Berg</p>"
              : "<p>Hello,</p><p>please find our <b>offer</b> and the price list attached.</p>"
                "<p>Kind regards<br>Anna Berg</p>",
       {{.name = "Offer 2026-12.pdf", .bytes = std::string(48000, 'x'), .type = "application/pdf"},
        {.name = "Prices.xlsx",
         .bytes = std::string(12000, 'y'),
         .type = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"}}},
  };
  int n = 0;
  for (const Sample& sample : samples) {
    test::TestMail mail{
        .from = sample.from,
        .to = "Erika Mustermann <erika@example.com>",
        .subject = sample.subject,
        .date = "Mon, 07 Dec 2026 09:30:00 +0100",
        .messageId = std::to_string(++n) + "@example.org",
        .text = german ? "Guten Tag,\r\nanbei die Unterlagen." : "Hello,\r\nthe papers.",
        .html = sample.html,
        .attachments = sample.attachments};
    const auto file = env.storeRoot() / "cur" / ("sample" + std::to_string(n) + ".host:2,S");
    test::writeFile(file, mail.str());
    std::filesystem::last_write_time(
        file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(10 - n));
  }
}

// Unlike save, this skips adjustSize and keeps the size the caller set, such as the 1280 by 800
// main window.
bool grabWindow(QWidget* window, const QString& path) {
  QApplication::processEvents();
  if (window->grab().save(path)) return true;
  std::cerr << "cannot write " << path.toStdString() << "\n";
  return false;
}

// The host's main window with the add-in's ribbon and a mail in the reading pane, the mail in a
// window of its own, and the reply to it with two files attached.
bool shootHostWindows(bool german, const QString& dir) {
  test::EnvironmentOptions options;
  options.languageId = german ? 1031 : 1033;
  test::AddinEnvironment env(options);
  deliverSamples(env, german);
  env.connect();
  Ref<ol::Explorer> explorer = env.openExplorer();
  explorer->Activate();
  const qt::Language language = german ? qt::Language::German : qt::Language::English;
  qt::QtUserInterface ui([language] { return language; });
  env.ctx().forms.setUi(ui);

  qt::MailViewHooks mail;
  // The mail view matches inline parts by content id, which only the Maildir attachment type
  // carries. The reference dynamic_cast throws std::bad_cast for any other type.
  mail.contentId = [](ol::Attachment& attachment) {
    return dynamic_cast<maildir::MaildirAttachment&>(attachment).info().contentId;
  };
  qt::RibbonCallbacks ribbon;
  ribbon.image = [&env](const std::string& procedure, const Ref<ol::RibbonControl>& control) {
    // Only the ImageHandler procedure gets a picture; any other gets an empty string.
    return procedure == "ImageHandler" ? env.addin.ImageHandler(control) : std::string();
  };
  qt::ExplorerHooks hooks;
  auto host = std::dynamic_pointer_cast<maildir::MaildirExplorer>(explorer);
  // The window's selection is handed to the Maildir explorer, so the add-in sees the same items.
  hooks.select = [host](std::vector<Ref<ol::OutlookItem>> items) { host->select(items); };
  hooks.mail = mail;
  bool ok = true;
  {
    // The inner scope destroys the windows before the forms registry gets env.ui back.
    qt::ExplorerWindow window(explorer, env.session().Folders(), hooks, language);
    window.setRibbon(new qt::RibbonBar(
        qt::parseRibbonMarkup(env.addin.GetCustomUI("Microsoft.Outlook.Explorer")), ribbon));
    window.resize(1280, 800);
    window.show();
    // Row 0 is selected before the grab so the reading pane shows a mail.
    window.messageList()->selectionModel()->select(
        window.messages().index(0, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ok = grabWindow(&window, dir + "/MainWindow.png");

    qt::ItemWindowHooks itemHooks;
    itemHooks.customUI = [&env](const std::string& id) { return env.addin.GetCustomUI(id); };
    itemHooks.ribbon = ribbon;
    // Every response opens a reply, whatever kind is asked for.
    itemHooks.respond = [](const Ref<ol::MailItem>& item, qt::MailResponse) {
      maildir::respond(item, maildir::Response::Reply);
    };
    itemHooks.mail = mail;
    qt::ItemWindows windows(env.application->Inspectors(), itemHooks, language);
    Ref<ol::OutlookItem> offer = window.messages().itemAt(0);
    offer->Display();
    // Display opens inspector 1, the read window; the reply below opens inspector 2, the compose
    // window.
    qt::ItemWindow* read = windows.windowOf(env.application->Inspectors()->Item(1));
    ok = read && grabWindow(read, dir + "/MailWindow.png") && ok;
    itemHooks.respond(std::dynamic_pointer_cast<ol::MailItem>(offer), qt::MailResponse::Reply);
    auto* compose =
        dynamic_cast<qt::ComposeWindow*>(windows.windowOf(env.application->Inspectors()->Item(2)));
    if (compose) {
      // Two 20000-byte files with names in the chosen language are written into env.dir and
      // attached to the reply.
      for (const char* name : {"Vertrag.pdf", "Lageplan.png"}) {
        const auto file =
            env.dir /
            (german ? name
                    : (std::string(name) == "Vertrag.pdf" ? "Contract.pdf" : "Site plan.png"));
        test::writeFile(file, std::string(20000, 'z'));
        compose->attach(QString::fromStdString(file.string()));
      }
    }
    // Without a compose window there is no picture, and the run counts as failed.
    ok = compose && grabWindow(compose, dir + "/ComposeWindow.png") && ok;
  }
  env.ctx().forms.setUi(env.ui);
  if (!ok) std::cerr << "host windows: no picture\n";
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Bad usage exits with 2. Otherwise the exit code is 1 when any picture failed and 0 when all
  // were written.
  if (argc != 3 || (std::string(argv[2]) != "de" && std::string(argv[2]) != "en")) {
    std::cerr << "usage: qb_qt_screenshots OUTDIR de|en\n";
    return 2;
  }
  QApplication app(argc, argv);
  const bool german = std::string(argv[2]) == "de";
  const QString dir = QString::fromLocal8Bit(argv[1]);
  // mkpath also creates any missing parent directories.
  QDir().mkpath(dir);
  bool ok = shootBoxes(german, dir);
  // A form may ask something before it opens (no printer, no mail chosen): the question is
  // told and answered with its default button, as nobody sits in front of the screen.
  QTimer answer;
  // Every 50 ms a visible modal QMessageBox gets its default button clicked. The timer fires
  // inside the nested loop of a modal box, so a blocked form opening goes on.
  QObject::connect(&answer, &QTimer::timeout, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    std::cerr << "answered: " << box->text().toStdString() << "\n";
    if (QAbstractButton* button = box->defaultButton()) button->click();
  });
  answer.start(50);
  // shootForm comes before && ok, so every row is shot even after a failure.
  for (const FormShot& shot : kForms) ok = shootForm(shot, german, dir) && ok;
  for (const FormShot& shot : kRuleEditorForms) ok = shootForm(shot, german, dir) && ok;
  ok = shootHostWindows(german, dir) && ok;
  return ok ? 0 : 1;
}
