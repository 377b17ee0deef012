/*
 * Shows a "done/total" counter for a long file operation; each Step rewrites the label and runs
 * pending host events, so the window repaints and a close click gets through during the loop.
 */
#include "maintenance/frmProgress.h"

namespace qb {

frmProgress::frmProgress(AddinContext& ctx, const std::string& caption, std::size_t total)
    : forms::Form(ctx.forms, "frmProgress"),
      ctx_(ctx),
      total_(total),
      LabelCounter(add<forms::Label>("LabelCounter")) {
  setCaption(caption);
  Step(0);
}

void frmProgress::Step(std::size_t done) {
  LabelCounter.setCaption(std::to_string(done) + "/" + std::to_string(total_));
  ctx_.platform.eventLoop.processEvents();
}

const std::string& frmProgress::Counter() const {
  return LabelCounter.caption();
}

void frmProgress::UserForm_QueryClose(bool&, int closeMode) {
  // Only the title-bar close sets the cancel flag, and the window still closes.
  if (closeMode == forms::vbFormControlMenu) ctx_.state.cancel = true;
}

}  // namespace qb
