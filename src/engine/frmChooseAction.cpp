/*
 * Builds the dialog that asks which action one attachment gets, worded in German or English
 * through ctx.text. Initialize sets the captions, shows the attachment name from the settings and
 * preselects the stored choice. Confirm writes the selected choice back to "General" "UserAction"
 * and unloads. Cancel or the close box set ctx.state.cancel instead, so after the form closes the
 * caller reads either the setting or the flag.
 */
#include "engine/frmChooseAction.h"

#include <string>

#include "commands/CommandFunctions.h"

namespace qb {

namespace {
using namespace forms;
}  // namespace

frmChooseAction::frmChooseAction(AddinContext& ctx)
    : forms::Form(ctx.forms, "frmChooseAction"),
      ctx_(ctx),
      FrameAction(add<Frame>("FrameAction")),
      LabelAttachment(add<Label>("LabelAttachment", "FrameAction")),
      OptionButtonSave(add<OptionButton>("OptionButtonSave", "FrameAction")),
      OptionButtonPrint(add<OptionButton>("OptionButtonPrint", "FrameAction")),
      OptionButtonSavePrint(add<OptionButton>("OptionButtonSavePrint", "FrameAction")),
      OptionButtonDelete(add<OptionButton>("OptionButtonDelete", "FrameAction")),
      OptionButtonCopy(add<OptionButton>("OptionButtonCopy", "FrameAction")),
      CommandButtonConfirm(add<CommandButton>("CommandButtonConfirm")),
      CommandButtonCancel(add<CommandButton>("CommandButtonCancel")),
      CommandButtonHelp(add<CommandButton>("CommandButtonHelp")) {
  // Marks Confirm as the form's default button and Cancel as its cancel button, then wires each
  // click handler to its button.
  CommandButtonConfirm.setDefault(true);
  CommandButtonCancel.setCancel(true);
  CommandButtonConfirm.Click.connect([this] { CommandButtonConfirm_Click(); });
  CommandButtonCancel.Click.connect([this] { CommandButtonCancel_Click(); });
  CommandButtonHelp.Click.connect([this] { CommandButtonHelp_Click(); });
}

void frmChooseAction::UserForm_Initialize() {
  AddinContext& ctx = ctx_;
  setCaption(ctx.text("Aktion für Anlage wählen ", "Choose Action for Attachment "));
  FrameAction.setCaption(ctx.text("Aktion", "Action"));
  LabelAttachment.setCaption(ctx.settings.get("General", "Attachment"));
  OptionButtonSave.setCaption(ctx.text("Speichern", "Save"));
  OptionButtonPrint.setCaption(ctx.text("Drucken", "Print"));
  OptionButtonSavePrint.setCaption(ctx.text("Speichern + Drucken", "Save + Print"));
  OptionButtonDelete.setCaption(ctx.text("Löschen", "Delete"));
  OptionButtonCopy.setCaption(ctx.text("Kopieren", "Copy"));
  // The Save and Save + Print keys are the same letter in both languages; the other keys follow
  // the caption's language.
  OptionButtonSave.setAccelerator("S");
  OptionButtonPrint.setAccelerator(ctx.text("D", "P"));
  OptionButtonSavePrint.setAccelerator("e");
  OptionButtonDelete.setAccelerator(ctx.text("L", "D"));
  OptionButtonCopy.setAccelerator(ctx.text("K", "C"));
  CommandButtonConfirm.setCaption(ctx.text("Auswahl bestätigen", "Confirm selection"));
  CommandButtonCancel.setCaption(ctx.text("Abbrechen", "Cancel"));
  CommandButtonHelp.setCaption(ctx.text("Hilfe", "Help"));

  const std::string action = ctx.settings.get("General", "UserAction");
  // Any stored value other than 0, 1, 2, 3 or 5 preselects no button.
  if (action == "0") OptionButtonSave.setValue(true);
  if (action == "1") OptionButtonPrint.setValue(true);
  if (action == "2") OptionButtonSavePrint.setValue(true);
  if (action == "3") OptionButtonDelete.setValue(true);
  if (action == "5") OptionButtonCopy.setValue(true);
}

void frmChooseAction::UserForm_QueryClose(bool&, int closeMode) {
  // Only the close box counts as a cancel here; the unload after Confirm leaves the flag alone.
  if (closeMode == vbFormControlMenu) ctx_.state.cancel = true;
}

void frmChooseAction::CommandButtonConfirm_Click() {
  // Copy is the fallback: when none of the other four buttons is set, "5" is stored.
  std::string action = "5";
  if (OptionButtonSave.value()) action = "0";
  if (OptionButtonPrint.value()) action = "1";
  if (OptionButtonSavePrint.value()) action = "2";
  if (OptionButtonDelete.value()) action = "3";
  ctx_.settings.set("General", "UserAction", action);
  unload();
}

void frmChooseAction::CommandButtonCancel_Click() {
  ctx_.state.cancel = true;
  unload();
}

void frmChooseAction::CommandButtonHelp_Click() {
  ShowHelp(ctx_, name());
}

}  // namespace qb
