// The texts of the expert settings dialog in German and English.

#include <string>
#include <vector>

#include "dialogs/ExpertDialog.h"
#include "dialogs/SwapOutRulesEditor.h"
#include "dialogs/frmSetupExpert.h"

namespace qb {

namespace {

using namespace forms;

class Texts {
 public:
  Texts(Form& form, bool german) : form_(form), german_(german) {}

  // A control the dialog lacks is left out; the others still get their texts.
  void caption(const char* name, const char* de, const char* en) {
    if (Control* c = form_.find(name)) c->setCaption(german_ ? de : en);
  }
  void tip(const char* name, const std::string& de, const std::string& en) {
    if (Control* c = form_.find(name)) c->setControlTipText(german_ ? de : en);
  }
  void both(const char* name, const char* de, const char* en, const char* tipDe,
            const char* tipEn) {
    caption(name, de, en);
    tip(name, tipDe, tipEn);
  }
  // Refills a list in place, keeping the chosen row.
  void list(const char* name, const std::vector<const char*>& de,
            const std::vector<const char*>& en) {
    auto* box = dynamic_cast<ComboBox*>(form_.find(name));
    if (!box) return;
    const int index = box->listIndex();
    box->clear();
    for (const char* entry : german_ ? de : en) box->addItem(entry);
    if (index >= 0 && index < box->listCount()) box->setListIndex(index);
  }
  void page(const char* pages, int index, const char* de, const char* en) {
    auto* multi = dynamic_cast<MultiPage*>(form_.find(pages));
    if (!multi || index >= multi->pageCount()) return;
    multi->page(index).caption = german_ ? de : en;
  }

 private:
  Form& form_;
  bool german_;
};

void setTexts(AddinContext& ctx, Form& form) {
  const bool german = ctx.state.german();
  Texts t(form, german);

  // Left alone in both languages: the Send page and the undo boxes are not offered.
  if (auto* pages = dynamic_cast<MultiPage*>(form.find("SettingsMultiPage"))) {
    pages->page(kPageSend).visible = false;
  }
  for (const char* hidden :
       {"ReceiveOptionsCheckBoxUndoUnsafeFiles", "ReceiveOptionsCheckBoxShowUndoWarning"}) {
    if (Control* c = form.find(hidden)) c->setVisible(false);
  }

  t.caption("RecipientFrame", "Einstellungen gelten für", "Settings apply to");
  t.tip("RecipientCommandButtonDelete", "Empfänger löschen (+STRG=Alle löschen)",
        "Delete recipient (+CTRL=Delete all)");
  t.page("SettingsMultiPage", 0, "Senden", "Send");
  t.page("SettingsMultiPage", 1, "Empfangen", "Receive");
  t.page("SettingsMultiPage", 2, "Antworten", "Reply");
  t.page("SettingsMultiPage", 3, "Weiterleiten", "Forward");
  t.page("SettingsMultiPage", 4, "Optionen", "Options");
  t.page("SettingsMultiPage", 5, "Extras", "Extras");
  if (auto* pages = dynamic_cast<MultiPage*>(form.find("SettingsMultiPage"))) {
    pages->pagesChanged();
  }

  // Send.
  t.page("SendMultiPage", 0, "Komprimieren", "Compress");
  t.page("SendMultiPage", 1, "Aufteilen", "Split");
  t.page("SendMultiPage", 2, "Hochladen", "Upload");
  t.page("SendMultiPage", 3, "Sicherheit", "Security");
  t.page("SendMultiPage", 4, "Optionen", "Options");
  if (auto* pages = dynamic_cast<MultiPage*>(form.find("SendMultiPage"))) pages->pagesChanged();
  t.caption("SendCheckBoxEmailsBiggerAs", "E-Mails ab", "E-Mails from");
  t.list("SendComboBoxEmailsBiggerAsUnit", {"KB", "MB"}, {"KB", "MB"});
  t.list("SendComboBoxEmailsBiggerAsAction",
         {"Komprimieren", "Aufteilen", "Hochladen", "Benutzer fragen"},
         {"Compress", "Split", "Upload", "Ask user"});
  t.caption("SendCompressFramePicture", "Bildoptionen", "Picture Options");
  t.caption("SendCompressCheckBoxBmpToPng", "Bitmap in PNG umwandeln", "Convert Bitmap to PNG");
  t.caption("SendCompressCheckBoxMaxWidth", "Max. Bildbreite:", "Max. picture width:");
  t.caption("SendCompressLabelMaxWidth", "Pixel", "Pixel");
  t.caption("SendCompressFrameArchive", "Packoptionen", "Compress options");
  t.caption("SendCompressCheckBoxArchive", "Anlagen in Archiv packen (.zip)",
            "Compress attachments to archive (.zip)");
  t.caption("SendCompressCheckBoxArchiveAltAction",
            "Wenn Archiv noch zu groß:", "If archive still too big:");
  t.list("SendCompressComboBoxArchiveAltAction", {"Aufteilen", "Hochladen", "Benutzer fragen"},
         {"Split", "Upload", "Ask user"});
  t.caption("SendSplitCheckBoxSplitAltAction",
            "Wenn geteilte E-Mail noch zu groß:", "If splitted e-mail still too big:");
  t.list("SendSplitComboBoxSplitAltAction", {"Komprimieren", "Hochladen", "Benutzer fragen"},
         {"Compress", "Upload", "Ask user"});
  t.caption("SendUploadLabelFTPServer", "FTP-Server:", "FTP server:");
  t.tip("SendUploadCommandButtonFTPServerManage", "Zentrale FTP-Serververwaltung öffnen...",
        "Open central FTP server management...");
  t.both("SendUploadCheckBoxUserName", "Benutzername und Kennwort zum Herunterladen erforderlich",
         "Username and password required for download",
         "Dazu muss ein Verzeichnisschutz am Server eingerichtet sein",
         "Therfore a directory protection must set up on the server");
  t.caption("SendUploadLabelUserName", "Benutzername:", "Username:");
  t.caption("SendUploadLabelPassword", "Kennwort:", "Password:");
  t.caption("SendUploadCheckBoxCheckDownload", "Datei durch Herunterladen prüfen (empfohlen)",
            "Check file by download (recommended)");
  t.caption("SendUploadCheckBoxCreateUniqueDirectory",
            "Eigenes Verzeichnis für jede E-Mail anlegen (empfohlen)",
            "Create unique directory for each e-mail (recommended)");
  t.caption("SendUploadCheckBoxDeleteFilesFromServer", "Alagen vom Server löschen nach",
            "Delete attachments from server after");
  t.caption("SendUploadLabelDeleteFilesFromServer", "Tagen", "days");
  t.tip("SendUploadCommandButtonDeleteFilesFromFTPServer", "Anlagen jetzt vom Server löschen",
        "Delete attachments from server now");
  t.caption("SendUploadCheckBoxShowState", "Fortschritt anzeigen", "Show progress");
  t.caption("SendUploadCheckBoxShowStateClose", "Automatisch schließen", "Close automatically");
  t.caption("SendSecurityCheckBoxRenameUnsafeFiles",
            "Unsichere Anlagen umbenennen:", "Rename unsafe attachments:");
  t.caption("SendSecurityCheckBoxRenameUnsafeFilesInArchives", "Auch in Archiven (.zip)",
            "Also in archives (.zip)");
  t.caption("SendOptionsFrameIgnoreFileTypes",
            "Folgende Dateitypen überspringen:", "Skip following file types:");
  t.tip("SendOptionsTextBoxIgnoreFileTypes", "Mehrere Eintragungen durch Semikolon trennen (;)",
        "Seperate multiple extension by semicolon (;)");
  t.caption("SendOptionsCheckBoxUseTexts", "Empfängertexte und Programmhinweise verwenden",
            "Use recipient texts and program notes");
  t.tip("SendOptionsCommandButtonTextEditor", "Texte bearbeiten...", "Edit texts...");
  t.caption("SendOptionsFrameAfterSend", "Nach dem Senden", "After sending");
  t.caption("SendOptionsCheckBoxRemoveAttachmentsAndLinks", "Anlagen/Links entfernen",
            "Remove attachments");
  t.caption("SendOptionsCheckBoxRemoveAttachmentsAndLinksConfirm", "Nach Rückfrage", "Confirm");
  t.caption("SendOptionsCheckBoxSentMessageFolder",
            "E-Mail in diesem Ordner ablegen:", "Move e-mail to this folder:");
  t.tip("SendOptionsCommandButtonSentMessageFolder", "Ablageordner auswählen...",
        "Choose folder...");

  // Receive.
  t.page("ReceiveMultiPage", 0, "Auslagern", "Save to disk");
  t.page("ReceiveMultiPage", 1, "Optionen", "Options");
  if (auto* pages = dynamic_cast<MultiPage*>(form.find("ReceiveMultiPage"))) pages->pagesChanged();
  t.caption("ReceiveCheckBoxAttachmentsBiggerAs", "Anlagen ab", "Attachments over");
  t.list("ReceiveComboBoxAttachmentsBiggerAsUnit", {"KB", "MB"}, {"KB", "MB"});
  t.caption("ReceiveLabelAttachmentsBiggerAs", "auf Festplatte auslagern", "save to disk");
  SetLanguageSwapOutRules(ctx, form);
  t.caption("ReceiveSwapOutCheckBoxRules", "Nur 1. zutreffende Regel anwenden",
            "Progress only first used rule");
  t.both("ReceiveOptionsCheckBoxDoNotProcess", "Diese Dateitypen nicht auslagern:",
         "Do not save this file types:", "Dateitypen von der Bearbeitung ausschließen", "");
  t.tip("ReceiveOptionsTextBoxDoNotProcess", "z. B. msg;exe", "e. g. msg;exe");
  t.caption("ReceiveOptionsCheckBoxMoveFolder",
            "E-Mail in diesen Ordner verschieben:", "Move e-mail to this folder:");
  t.tip("ReceiveOptionsCommandButtonMoveFolder", "Outlook-Ordner auswählen...",
        "Choose Outlook folder...");
  t.caption("ReceiveOptionsCheckBoxSentFolder",
            "Elemente im Ordner \"Gesendete Objekte\" ignorieren",
            "Ignore items in folder \"Sent Items\"");
  t.caption("ReceiveOptionsCheckBoxSaveVcardsFolder",
            "Angehängte Visitenkarten in diesem Kontakteordner speichern:",
            "Save attached vcards to this folder:");
  t.tip("ReceiveOptionsCommandButtonSaveVcardsFolder", "Kontakteordner auswählen...",
        "Choose Outlook folder...");
  t.caption("ReceiveOptionsOptionButtonSaveVcardsFolderReplace", "Vorhandene ersetzen",
            "Replace existing");
  t.caption("ReceiveOptionsOptionButtonSaveVcardsFolderDontReplace", "Vorhandene nicht ersetzen",
            "Do not replace existing");
  t.both("ReceiveOptionsCheckBoxUndoUnsafeFiles", "Unsichere Dateien automatisch umbenennen",
         "Rename automatically unsafe files",
         "Funktioniert nur, wenn E-Mail mit Quillbox gesendet wurde",
         "Works only if e-mail was sent with Quillbox");
  t.caption("ReceiveOptionsCheckBoxShowUndoWarning", "Vor dem Umbenennen warnen",
            "Show warning before renaming");

  // Reply and Forward.
  t.caption("ReplyFrameAttachments", "Behandlung von Anlagen", "Handling of attachments");
  t.caption("ReplyOptionButtonAttachmentsSendBackChanged", "Nur geänderte Anlagen zurücksenden",
            "Send back only changed attachments");
  t.caption("ReplyOptionButtonAttachmentsSendBackAll", "Alle Anlagen zurücksenden",
            "Send back all attachments");
  t.caption("ReplyOptionButtonAttachmentsSendBackNone", "Keine Anlagen zurücksenden",
            "Do not send back attachments");
  t.caption("ReplyOptionButtonAttachmentsSendBackChoose", "Anlagen auswählen",
            "Choose attachments");
  t.caption("ReplyOptionButtonAttachmentsSendBackAskUser", "Benutzer fragen", "Ask user");
  t.caption("ReplyCheckBoxRemoveComment", "Kommentar aus E-Mail entfernen",
            "Remove comment from e-mail");
  t.caption("ReplyCheckBoxReplyToAll", "Einstellungen auch für \"Allen Antworten\" verwenden",
            "Use settings also for \"Reply all\"");
  t.caption("ReplyCheckBoxUseSendSettings", "Sendeeinstellungen verwenden", "Use sending settings");
  t.caption("ForwardFrameAttachments", "Behandlung von Anlagen", "Handling of attachments");
  t.caption("ForwardOptionButtonAttachmentsSendBackChanged", "Nur geänderte Anlagen weiterleiten",
            "Forward only changed attachments");
  t.caption("ForwardOptionButtonAttachmentsSendBackAll", "Alle Anlagen weiterleiten",
            "Forward all attachments");
  t.caption("ForwardOptionButtonAttachmentsSendBackNone", "Keine Anlagen weiterleiten",
            "Do not forward attachments");
  t.caption("ForwardOptionButtonAttachmentsSendBackChoose", "Anlagen auswählen",
            "Choose attachments");
  t.caption("ForwardOptionButtonAttachmentsSendBackAskUser", "Benutzer fragen", "Ask user");
  t.caption("ForwardCheckBoxRemoveComment", "Kommentar aus E-Mail entfernen",
            "Remove comment from e-mail");
  t.caption("ForwardCheckBoxUseSendSettings", "Sendeeinstellungen verwenden",
            "Use sending settings");

  // Options.
  t.caption("OptionsCheckBoxSensitivity",
            "Sensible E-Mails bearbeiten (z. B. privat, vertraulich etc.)",
            "Process sensible e-mails (e. g. private, confidential etc.)");
  t.caption("OptionsCheckBoxWatchInBox", "Ordner überwachen", "Monitor folder");
  t.caption("OptionsCommandButtonWatchFolders", "Ordner auswählen...", "Choose folders...");
  t.caption("OptionsCheckBoxWarnMissingAttachments", "Bei fehlender Anlage warnen",
            "Warn if attachment is missing");
  t.caption("OptionsCommandButtonPhraseListEdit", "Phrasenliste bearbeiten...",
            "Edit phrase list...");
  t.caption("OptionsCheckBoxIgnoreOwnVcards", "Eigene Visitenkarten (.vcf) ignorieren",
            "Ignore my own vcards (.vcf)");
  t.both("OptionsCheckBoxUnlockUnsafeFiles", "Unsichere Dateien freischalten",
         "Unlock unsafe files", "z. B. .exe, .vbs, .mdb, .bas u. a.",
         "e. g. .exe, .vbs, .mdb, .bas");
  t.caption("OptionsCheckBoxLinkAttachments", "Identische Anlagen verknüpfen",
            "Link identical attachments");
  t.caption("OptionsCheckBoxInsertDeleteComment", "Beim Löschen von Anlagen Kommentar einfügen",
            "Insert comment if deleting attachments");
  t.caption("OptionsCheckBoxInsertAttachmentsName",
            "Anlagennamen automatisch einfügen:", "Insert attachments name automatically:");
  t.tip("OptionsTextBoxInsertAttachmentsName",
        "Dieser Text wird nach der Auswahl einer Anlage in die E-Mail eingefügt",
        "This text will be inserted into the e-mail text after you have selected an attachment");
  t.caption("OptionsCheckBoxDisableAttachmentsSize",
            "Größenbeschränkung beim Senden von Anlagen aufheben",
            "Deactivate size restriction on sending attachments");
  t.caption("OptionsCheckBoxDisableHyperlinkWarning",
            "Sicherheitsabfrage vor dem Öffnen von Hyperlinks abschalten",
            "Deactivate security prompt before opening hyperlinks");
  t.caption("OptionsCheckBoxMenuBar",
            "Menüleiste erstellen (nach Änderung Outlook-Neustart erforderlich)",
            "Create menu bar (Outlook restart required if changed)");
  t.caption("OptionsCheckBoxCompatibility", "Kompatibilitätsmodus verwenden",
            "Use compatibility mode with");
  t.both("OptionsCheckBoxWarnUnsafeFiles", "Beim Senden unsicherer Dateien warnen",
         "Warn me when sending unsafe files",
         "Wichtig, wenn unsichere Anlagen freigeschaltet wurde (siehe Hilfe)",
         "Important if you have unlocked unsafe attachments (see help)");

  // Extras.
  t.caption("ExtrasFrameTempFolder", "Outlook temporärer Anlagenorder",
            "Outlook secure tempfolder");
  t.caption("ExtrasCheckBoxAttachmentsFolderEmpty", "Beim Beenden von Outlook leeren",
            "Empty when closing Outlook");
  t.both("ExtrasCommandButtonAttachmentsFolderEmpty", "Jetzt leeren", "Empty now",
         "Anlagenordner leeren", "Empty attachments folder");
  t.both("ExtrasCommandButtonAttachmentsFolderOpen", "Öffnen...", "Open...",
         "Anlagenordner öffnen...", "Open attachments folder...");
  t.both("ExtrasCommandButtonAttachmentsFolderMove", "Verschieben...", "Move...",
         "Anlagenordner verschieben...", "Move attachments folder...");
  t.caption("ExtrasCheckBoxAttachmentsFolderEmptyConfirm", "Bestätigen", "Confirm");
  t.caption("ExtrasCheckBoxAttachmentsFolderEmptyDays",
            "Nur Anlagen älter als:", "Only if older than:");
  t.caption("ExtrasLabelAttachmentsFolderEmptyDays", "Tage", "days");
  t.caption("ExtrasFramePictureView", "Bildansicht", "Picture view");
  t.caption("ExtrasCheckBoxMaxWidth", "Max. Breite:", "Max. width:");
  t.caption("ExtrasLabelMaxWidth", "Pixel", "Pixel");
  t.caption("ExtrasLabelPicturesInRow", "Bilder/Zeile:", "Pictures/row:");
  t.both("ExtrasCommandButtonEditCSS", "CSS...", "CSS...", "CSS bearbeiten", "Edit CSS");
  t.caption("ExtrasFrameWarnings", "Warnungen", "Warnings");
  t.caption("ExtrasCheckBoxWarnEmptySubject", "Vor leerem Betreff beim Senden warnen",
            "Warn me if subject is empty");
  t.caption("ExtrasCheckBoxStoreWarning", "Warnen, wenn Pst-/Ost-Datei größer ist als:",
            "Warn me if Pst/Ost file is bigger than:");
  t.caption("ExtrasLabelStoreWarning", "MB", "MB");
  t.caption("ExtrasCheckBoxDefaultStoreOnly", "Warnung nur für 1. Pst-/Ost-Datei anzeigen",
            "Show warning only for 1. Pst/Ost file");

  // The buttons at the bottom.
  t.both("CommandButtonSave", "Speichern", "Save", "Einstellungen speichern", "Save settings");
  t.tip("ImageSave", "Einstellungen speichern", "Save settings");
  t.both("CommandButtonReset", "Zurücksetzen", "Reset", "Einstellungen zurücksetzen...",
         "Reset settings...");
  t.both("CommandButtonExit", "Schliessen", "Close", "Schliessen", "Close");
  t.both("CommandButtonInfo", "Info", "Info", "Programminfo", "Programm info");
  t.both("CommandButtonHelp", "Hilfe", "Help", "Hilfe", "Help");
  t.both("CommandButtonBeginner", "Anfänger", "Beginner", "Anfängermodus", "Beginner mode");

  // The same in both languages; filled in the same manner, so each holds its entries once.
  t.list("ExtrasComboBoxPicturesInRow", {"1", "2", "3", "4", "5", "6", "7", "8", "9"},
         {"1", "2", "3", "4", "5", "6", "7", "8", "9"});
  t.list("OptionsComboBoxCompatibility", {"Dravimo", "Tessaro", "Brindle"},
         {"Dravimo", "Tessaro", "Brindle"});
}

}  // namespace

void SetLanguageExpert(AddinContext& ctx) {
  Form* form = ctx.forms.find("frmSetupExpert");
  if (!form) return;
  // Refilling the lists is no edit of a setting.
  const bool wasLoading = ctx.state.loading;
  ctx.state.loading = true;
  try {
    setTexts(ctx, *form);
    // The tips that name the shown entry follow the language too.
    if (auto* dialog = dynamic_cast<frmSetupExpert*>(form)) dialog->RecipientTips();
  } catch (const std::exception& e) {
    ctx.ReportError("basLanguage.SetLanguageExpert", e, 0);
  }
  ctx.state.loading = wasLoading;
}

}  // namespace qb
