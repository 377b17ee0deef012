/*
 * Shows the attachment question for a new reply or forward and passes the answer back through a
 * single setting. The caller stores the action word in "General" "AttachmentsAskUser".
 * Initialisation reads it to choose the forward or send-back texts. Each option button's click
 * overwrites it with its answer word and unloads the form, and closing by the close box replaces
 * it with a default.
 */
#include "reply/frmAskUser.h"

#include <string>

namespace qb {

namespace {
using namespace forms;
}  // namespace

frmAskUser::frmAskUser(AddinContext& ctx)
    : forms::Form(ctx.forms, "frmAskUser"),
      ctx_(ctx),
      FrameSendBack(add<Frame>("FrameSendBack")),
      OptionButtonChangedAttachments(
          add<OptionButton>("OptionButtonChangedAttachments", "FrameSendBack")),
      OptionButtonNoAttachments(add<OptionButton>("OptionButtonNoAttachments", "FrameSendBack")),
      OptionButtonAllAttachments(add<OptionButton>("OptionButtonAllAttachments", "FrameSendBack")),
      OptionButtonChoosedAttachments(
          add<OptionButton>("OptionButtonChoosedAttachments", "FrameSendBack")) {
  // Each option answers on its first click, and there is no confirm button, so the form closes as
  // soon as a choice is made.
  OptionButtonChangedAttachments.Click.connect([this] { answer("Changed"); });
  OptionButtonNoAttachments.Click.connect([this] { answer("None"); });
  OptionButtonAllAttachments.Click.connect([this] { answer("All"); });
  OptionButtonChoosedAttachments.Click.connect([this] { answer("Choosed"); });
}

void frmAskUser::UserForm_Initialize() {
  AddinContext& ctx = ctx_;
  std::string action = ctx.settings.get("General", "AttachmentsAskUser");
  // When no action is stored, the form treats it as a forward and shows the forward captions.
  if (action.empty()) action = "Forward";
  const bool forward = action == "Forward";
  if (forward) {
    setCaption(ctx.text("Anlagen weiterleiten ", "Forward attachmtens "));
    FrameSendBack.setCaption(ctx.text("Welche Anlagen möchten Sie weiterleiten?",
                                      "Which attachments do you want to forward?"));
  } else {
    setCaption(ctx.text("Anlagen zurückschicken ", "Send back attachments "));
    FrameSendBack.setCaption(ctx.text("Welche Anlagen möchten Sie zurückschicken?",
                                      "Which attachments do you want to send back?"));
  }
  OptionButtonChangedAttachments.setCaption(
      ctx.text("Nur geänderte Anlagen", "Only changed attachments"));
  OptionButtonChangedAttachments.setAccelerator(ctx.text("g", "c"));
  OptionButtonNoAttachments.setCaption(ctx.text("Keine Anlagen", "No attachments"));
  OptionButtonNoAttachments.setAccelerator(ctx.text("K", "N"));
  OptionButtonAllAttachments.setCaption(ctx.text("Alle Anlagen", "All attachments"));
  OptionButtonAllAttachments.setAccelerator("A");
  OptionButtonChoosedAttachments.setCaption(ctx.text("Anlagen auswählen", "Choose attachments"));
  OptionButtonChoosedAttachments.setAccelerator(ctx.text("w", "o"));
}

// The answer overwrites the action word in the same key, so the caller reads the answer from the
// key only after the form has unloaded.
void frmAskUser::answer(const char* word) {
  ctx_.settings.set("General", "AttachmentsAskUser", word);
  unload();
}

void frmAskUser::UserForm_QueryClose(bool&, int closeMode) {
  // Only the close box sets a default. At that point the key still holds the action word, because
  // no answer has overwritten it.
  if (closeMode != vbFormControlMenu) return;
  const bool forward = ctx_.settings.get("General", "AttachmentsAskUser") == "Forward";
  ctx_.settings.set("General", "AttachmentsAskUser", forward ? "All" : "None");
}

}  // namespace qb
