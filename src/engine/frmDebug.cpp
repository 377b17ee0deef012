/*
 * Builds the debug status window on top of the shared progress form. Each Advance moves the bar
 * and counter through the base class, then shows the folder path and the subject in locked text
 * boxes. The Copy button puts both boxes on the clipboard as one text.
 */
#include "engine/frmDebug.h"

namespace qb {

frmDebug::frmDebug(AddinContext& ctx)
    : RunProgressForm(ctx, "frmDebug"),
      LabelFolder(add<forms::Label>("LabelFolder")),
      TextBoxFolder(add<forms::TextBox>("TextBoxFolder")),
      LabelEmail(add<forms::Label>("LabelEmail")),
      TextBoxEmail(add<forms::TextBox>("TextBoxEmail")),
      LabelAttachment(add<forms::Label>("LabelAttachment")),
      TextBoxAttachment(add<forms::TextBox>("TextBoxAttachment")),
      CommandButtonCopy(add<forms::CommandButton>("CommandButtonCopy")) {
  // Locking keeps the user from editing the shown values.
  for (forms::TextBox* box : {&TextBoxFolder, &TextBoxEmail, &TextBoxAttachment}) {
    box->setLocked(true);
  }
  CommandButtonCopy.Click.connect([this] { CommandButtonCopy_Click(); });
}

void frmDebug::UserForm_Initialize() {
  LabelFolder.setCaption(ctx_.text("Ordner", "Folder"));
  LabelEmail.setCaption(ctx_.text("E-Mail", "E-Mail"));
  LabelAttachment.setCaption(ctx_.text("Anlage", "Attachment"));
  CommandButtonCopy.setCaption(ctx_.text("Kopieren", "Copy"));
}

void frmDebug::Advance(const std::string& folderPath, const std::string& subject) {
  RunProgressForm::Advance(folderPath, subject);
  TextBoxFolder.setText(folderPath);
  TextBoxEmail.setText(subject);
}

void frmDebug::CommandButtonCopy_Click() {
  // The clipboard labels stay German whichever language the form shows, and each value goes on its
  // own line joined by CR LF.
  ctx_.platform.clipboard.setText("Ordner: " + TextBoxFolder.text() + "\r\n" +
                                  "E-Mail: " + TextBoxEmail.text() + "\r\n" +
                                  "Anlage: " + TextBoxAttachment.text());
}

void frmDebug::UserForm_QueryClose(bool&, int closeMode) {
  if (closeMode == forms::vbFormControlMenu) ctx_.state.cancel = true;
}

}  // namespace qb
