/*
 * Shows the findings of a send check and, where the findings ask for them, takes a missing subject
 * or location from the user. The outcome leaves the form through ctx.state.cancel and the
 * "General" "NewSubject" and "NewLocation" settings. The constructor wires the text boxes' Change
 * events to CheckInputs and the buttons to their handlers. UserForm_Initialize fills captions and
 * texts under the loading flag, so those events do nothing until setup ends. Send may still ask to
 * confirm blank fields and keep the form open; Cancel and the close box only raise the cancel
 * flag.
 */
#include "sendcheck/frmMsgBox.h"

#include <string>
#include <utility>

#include "forms/MessageBox.h"
#include "host/Messages.h"

namespace qb {

namespace {

using namespace forms;

// Strips spaces, tabs and line breaks at both ends, so "  ab \r\n" gives "ab"; text made only of
// those gives "".
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

}  // namespace

frmMsgBox::frmMsgBox(AddinContext& ctx, SendFindings findings)
    : forms::Form(ctx.forms, "frmMsgBox"),
      ctx_(ctx),
      findings_(std::move(findings)),
      TextBoxMessage(add<TextBox>("TextBoxMessage")),
      LabelSubject(add<Label>("LabelSubject")),
      TextBoxSubject(add<TextBox>("TextBoxSubject")),
      LabelLocation(add<Label>("LabelLocation")),
      TextBoxLocation(add<TextBox>("TextBoxLocation")),
      CommandButtonOK(add<CommandButton>("CommandButtonOK")),
      CommandButtonStop(add<CommandButton>("CommandButtonStop")),
      ImagePicture(add<Image>("ImagePicture")) {
  TextBoxMessage.setMultiLine(true);
  TextBoxMessage.setLocked(true);
  CommandButtonStop.setCancel(true);
  TextBoxSubject.Change.connect([this] { CheckInputs(); });
  TextBoxLocation.Change.connect([this] { CheckInputs(); });
  CommandButtonOK.Click.connect([this] { CommandButtonOK_Click(); });
  CommandButtonStop.Click.connect([this] { CommandButtonStop_Click(); });
}

void frmMsgBox::UserForm_Initialize() {
  AddinContext& ctx = ctx_;
  // While loading is set, the Change events fired by the setText calls below return early from
  // CheckInputs.
  ctx.state.loading = true;
  // Cleared here so a cancel left over from an earlier send check does not carry into this one.
  ctx.state.cancel = false;
  setCaption("Mailcheck");
  CommandButtonOK.setCaption(ctx.text("Senden", "Send"));
  CommandButtonOK.setControlTipText(ctx.text("E-Mail senden", "Send E-Mail"));
  CommandButtonStop.setCaption(ctx.text("Abbrechen", "Cancel"));
  CommandButtonStop.setControlTipText(ctx.text("Senden abbrechen", "Cancel Send"));
  LabelSubject.setCaption(
      ctx.text("Bitte ergänzen Sie noch den Betreff:", "Please enter a subject:"));
  LabelLocation.setCaption(
      ctx.text("Bitte ergänzen Sie noch den Ort:", "Please enter a location:"));
  TextBoxMessage.setText(findings_.message);

  // The message gives way to a location prompt; the renderer lays the shown controls out.
  const bool message = !findings_.message.empty() && !findings_.askLocation;
  TextBoxMessage.setVisible(message);
  LabelSubject.setVisible(findings_.askSubject);
  TextBoxSubject.setVisible(findings_.askSubject);
  LabelLocation.setVisible(findings_.askLocation);
  TextBoxLocation.setVisible(findings_.askLocation);
  if (findings_.askSubject) TextBoxSubject.setText(findings_.subject);
  if (findings_.askLocation) TextBoxLocation.setText(findings_.location);
  ctx.state.loading = false;
  // One check after loading, so the default button already reflects a subject or location handed
  // in by the findings.
  CheckInputs();
  if (findings_.askSubject) moveFocus(TextBoxSubject);
}

// Enter sends once what is typed will do: a subject of one character, five when it begins
// with a reply prefix ("RE: x"), a location of three.
void frmMsgBox::CheckInputs() {
  if (ctx_.state.loading) return;
  bool subjectOk = !findings_.askSubject;
  if (!subjectOk) {
    const std::string text = TextBoxSubject.text();
    const auto colon = trimmed(text).find(':');
    // colon == 2 means a two-letter prefix before the colon: "RE: x" is 5 long and passes, "RE:"
    // is 3 and fails, and "Hi" needs only 1.
    subjectOk = text.size() >= (colon == 2 ? 5u : 1u);
  }
  // Counts the untrimmed text: "Rom" passes and "HQ" does not.
  const bool locationOk = !findings_.askLocation || TextBoxLocation.text().size() >= 3;
  const bool ready = subjectOk && locationOk;
  // Enter presses the default button, so until both fields will do, Enter presses Stop and cancels
  // the send.
  CommandButtonOK.setDefault(ready);
  CommandButtonStop.setDefault(!ready);
}

void frmMsgBox::CommandButtonOK_Click() {
  AddinContext& ctx = ctx_;
  ctx.state.cancel = false;
  const std::string subject = trimmed(TextBoxSubject.text());
  const std::string location = trimmed(TextBoxLocation.text());
  const bool noSubject = findings_.askSubject && subject.empty();
  const bool noLocation = findings_.askLocation && location.empty();
  // A blank that was asked for needs a Yes; No sets cancel and returns without unloading, so the
  // form stays open for another try.
  if (noSubject || noLocation) {
    std::string prompt;
    if (ctx.state.german()) {
      prompt = std::string(findings_.askLocation ? "Besprechungsanfrage" : "E-Mail") +
               (noSubject && noLocation ? " wirklich ohne Betreff und ohne Ort senden?"
                : noSubject             ? " wirklich ohne Betreff senden?"
                                        : " wirklich ohne Ort senden?");
    } else {
      const std::string kind = findings_.askLocation ? "meeting request" : "e-mail";
      prompt = noSubject && noLocation
                   ? "Do you really want to send this " + kind +
                         "\r\nwithout subject and without location?"
                   : "Do you really want to send this " + kind +
                         (noSubject ? " without subject?" : " without location?");
    }
    // vbDefaultButton2 makes No the default, so Enter on the question does not send.
    if (MsgBox(ctx, prompt, vbYesNo + vbExclamation + vbDefaultButton2, "Mailcheck") != vbYes) {
      ctx.state.cancel = true;
      if (findings_.askSubject) moveFocus(TextBoxSubject);
      return;
    }
  }
  // Both values are stored trimmed, including the one whose prompt was hidden.
  ctx.settings.set("General", "NewSubject", subject);
  ctx.settings.set("General", "NewLocation", location);
  unload();
}

void frmMsgBox::CommandButtonStop_Click() {
  ctx_.state.cancel = true;
  unload();
}

void frmMsgBox::UserForm_QueryClose(bool&, int closeMode) {
  // Only closeMode vbFormControlMenu, the close box, raises the flag; the close itself is never
  // vetoed because the first parameter is left alone.
  if (closeMode == vbFormControlMenu) ctx_.state.cancel = true;
}

}  // namespace qb
