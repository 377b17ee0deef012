/*
 * Shows the stored StoreWarningMessage with three action check boxes and an "all" box that mirror
 * each other. The actions run only from the Close button: CommandButtonExit_Click reads the boxes,
 * unloads the form and then processes Sent Items and Deleted Items and opens data-file management
 * as ticked. Closing through the title bar runs nothing and, when an action is ticked, first asks
 * whether to stay. SetTips refreshes the tool tips after every box change so they say what the
 * next click does.
 */
#include "maintenance/frmStoreWarning.h"

#include <memory>

#include "commands/CommandFunctions.h"
#include "engine/SentItems.h"
#include "forms/MessageBox.h"
#include "host/IgnoringErrors.h"
#include "host/Messages.h"
#include "maintenance/StoreWarning.h"

namespace qb {

using namespace forms;

frmStoreWarning::frmStoreWarning(AddinContext& ctx)
    : forms::Form(ctx.forms, "frmStoreWarning"),
      ctx_(ctx),
      TextBoxMessage(add<TextBox>("TextBoxMessage")),
      CheckBoxProcessSentItems(add<CheckBox>("CheckBoxProcessSentItems")),
      CheckBoxEmptyTrash(add<CheckBox>("CheckBoxEmptyTrash")),
      CheckBoxOpenStoreManagement(add<CheckBox>("CheckBoxOpenStoreManagement")),
      CheckBoxAll(add<CheckBox>("CheckBoxAll")),
      ImageAll(add<Image>("ImageAll")),
      LabelSettings(add<Label>("LabelSettings")),
      CommandButtonExit(add<CommandButton>("CommandButtonExit")),
      CommandButtonHelp(add<CommandButton>("CommandButtonHelp")) {
  TextBoxMessage.setMultiLine(true);
  TextBoxMessage.setLocked(true);
  for (CheckBox* action :
       {&CheckBoxProcessSentItems, &CheckBoxEmptyTrash, &CheckBoxOpenStoreManagement}) {
    action->Click.connect([this] { ActionClicked(); });
  }
  CheckBoxAll.Click.connect([this] { CheckBoxAll_Click(); });
  // Clicking the picture flips the "all" box, so the picture acts as part of it.
  ImageAll.Click.connect([this] { CheckBoxAll.setValue(!CheckBoxAll.value()); });
  LabelSettings.Click.connect([this] { LabelSettings_Click(); });
  CommandButtonExit.Click.connect([this] { CommandButtonExit_Click(); });
  CommandButtonHelp.Click.connect([this] { ShowHelp(ctx_, "frmStoreWarning"); });
}

void frmStoreWarning::UserForm_Initialize() {
  AddinContext& ctx = ctx_;
  setCaption(ctx.text("Speicherwarnung!", "Storewarning!"));
  TextBoxMessage.setText(ctx.settings.get("General", "StoreWarningMessage"));
  CheckBoxProcessSentItems.setCaption(
      ctx.text("Ordner \"Gesendete Objekte\" bearbeiten", "Process folder \"Sent Items\""));
  CheckBoxProcessSentItems.setControlTipText(
      ctx.text("Entfernt die Anlagen dauerhaft aus den E-Mails!",
               "Removes the attachments permanently from the e-mails!"));
  CheckBoxProcessSentItems.setAccelerator(ctx.text("b", "p"));
  CheckBoxEmptyTrash.setCaption(
      ctx.text("Ordner \"Gelöschte Objekte\" leeren", "Empty folder \"Deleted Items\""));
  CheckBoxEmptyTrash.setAccelerator(ctx.text("l", "E"));
  CheckBoxOpenStoreManagement.setCaption(
      ctx.text("Datendateiverwaltung öffnen", "Open Pst Management"));
  CheckBoxOpenStoreManagement.setAccelerator("o");
  // Without the picture beside it the box says what it ticks.
  CheckBoxAll.setCaption(ctx.text("Alle Aktionen", "All actions"));
  LabelSettings.setCaption(ctx.text("Einstellungen", "Settings"));
  CommandButtonExit.setCaption(ctx.text("Schließen", "Close"));
  CommandButtonHelp.setCaption(ctx.text("Hilfe", "Help"));
  CommandButtonHelp.setControlTipText(ctx.text("Hilfe", "Help"));
  SetTips();
}

bool frmStoreWarning::AnyAction() const {
  return CheckBoxProcessSentItems.value() || CheckBoxEmptyTrash.value() ||
         CheckBoxOpenStoreManagement.value();
}

void frmStoreWarning::SetTips() {
  AddinContext& ctx = ctx_;
  // The tip names what a click would do next: deactivate when the box is ticked, activate
  // otherwise; the Close button's tip likewise says whether actions will run.
  const char* allTip = CheckBoxAll.value()
                           ? ctx.text("Alle Aktionen deaktivieren", "Deactivate all actions")
                           : ctx.text("Alle Aktionen aktivieren", "Activate all actions");
  CheckBoxAll.setControlTipText(allTip);
  ImageAll.setControlTipText(allTip);
  CommandButtonExit.setControlTipText(
      AnyAction() ? ctx.text("Aktion(en) ausführen und schließen", "Run action(s) and close")
                  : ctx.text("Schließen", "Close"));
}

void frmStoreWarning::ActionClicked() {
  // settingAll_ marks a change made by code, so CheckBoxAll_Click, if it runs in response, does
  // not push the value back onto the three actions. For example, ticking the last unticked action
  // ticks All, while unticking one clears All but leaves the other two ticked.
  if (!settingAll_) {
    const bool all = CheckBoxProcessSentItems.value() && CheckBoxEmptyTrash.value() &&
                     CheckBoxOpenStoreManagement.value();
    settingAll_ = true;
    CheckBoxAll.setValue(all);
    settingAll_ = false;
  }
  SetTips();
}

void frmStoreWarning::CheckBoxAll_Click() {
  // The mirror case: a user change of All sets all three actions to its value, with the guard
  // keeping ActionClicked from recomputing All in between.
  if (!settingAll_) {
    const bool all = CheckBoxAll.value();
    settingAll_ = true;
    CheckBoxProcessSentItems.setValue(all);
    CheckBoxEmptyTrash.setValue(all);
    CheckBoxOpenStoreManagement.setValue(all);
    settingAll_ = false;
  }
  SetTips();
}

void frmStoreWarning::LabelSettings_Click() {
  // Stores "5" under SettingsMultiPage before calling Setup_Click, which is skipped when no
  // handler is registered.
  ctx_.settings.set("Settings", "SettingsMultiPage", "5");
  if (ctx_.commands.Setup_Click) ctx_.commands.Setup_Click(ctx_, nullptr);
}

void frmStoreWarning::CommandButtonExit_Click() {
  AddinContext& ctx = ctx_;
  // The values are read before unload ends the form; if unload is refused, nothing runs.
  // Processing events lets the window close before the long work starts.
  const bool processSent = CheckBoxProcessSentItems.value();
  const bool emptyTrash = CheckBoxEmptyTrash.value();
  const bool openManagement = CheckBoxOpenStoreManagement.value();
  if (!unload()) return;
  ctx.platform.eventLoop.processEvents();
  if (processSent || emptyTrash) {
    IgnoringErrors([&] { ProcessSentItems(ctx, processSent, emptyTrash); });
    ctx.platform.eventLoop.processEvents();
  }
  if (openManagement) ExtrasOpenPstManagement(ctx);
}

void frmStoreWarning::UserForm_QueryClose(bool& cancel, int closeMode) {
  // Only a title-bar close with at least one action ticked asks; Yes keeps the dialog open so the
  // user can leave through Close instead.
  if (closeMode != vbFormControlMenu || !AnyAction()) return;
  AddinContext& ctx = ctx_;
  const std::string prompt =
      ctx.state.german()
          ? "Beim Beenden über das X werden keine Optionen ausgeführt.\r\n"
            "Zum Ausführen von Optionen beenden Sie bitte über das Tür-Symbol.\r\n\r\n"
            "Schließen abbrechen?"
          : "If you quit by the X no options will be executed.\r\n"
            "To execute options please quit through the door icon.\r\n\r\n"
            "Cancel exit?";
  if (MsgBox(ctx, prompt, vbYesNo + vbExclamation, "Quillbox") == vbYes) cancel = true;
}

void ShowFrmStoreWarning(AddinContext& ctx) {
  // A loaded instance is only brought forward, so its ticks stay; a new one gets focus on the
  // Close button only when show returns true.
  auto& slot = ctx.modelessForms["frmStoreWarning"];
  if (slot && slot->loaded()) {
    slot->show(ShowMode::Modeless);
    return;
  }
  slot = std::make_unique<frmStoreWarning>(ctx);
  if (slot->show(ShowMode::Modeless))
    IgnoringErrors([&] { slot->moveFocus(slot->control("CommandButtonExit")); });
}

}  // namespace qb
