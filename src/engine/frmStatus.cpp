/*
 * Draws a run's progress bar and counter and picks the window for a run. RunProgress shows the
 * debug window, reused while it stays loaded, or else a plain status window that it owns and
 * unloads on destruction. SetMax sets the total first, each Advance moves one step, and a window
 * that is no longer loaded is not advanced.
 */
#include "engine/frmStatus.h"

#include <algorithm>

#include "engine/frmDebug.h"

namespace qb {

namespace {

constexpr double kBarWidth = 228;

}  // namespace

RunProgressForm::RunProgressForm(AddinContext& ctx, const std::string& name)
    : forms::Form(ctx.forms, name),
      ctx_(ctx),
      FrameProgress(add<forms::Frame>("FrameProgress")),
      LabelProgress(add<forms::Label>("LabelProgress", "FrameProgress")),
      LabelCounter(add<forms::Label>("LabelCounter")) {
  // The frame is 4 wider than the bar, so the bar's full width fits inside it.
  FrameProgress.setGeometry({6, 6, kBarWidth + 4, 18});
  LabelProgress.setGeometry({0, 0, 0, 14});
  LabelCounter.setGeometry({6, 28, kBarWidth, 12});
}

void RunProgressForm::SetMax(long total) {
  max_ = total;
  value_ = 0;
  ShowValue();
  // The counter starts at "1/total", the first mail being in work, while the bar still shows zero.
  LabelCounter.setCaption("1/" + std::to_string(total));
}

void RunProgressForm::Advance(const std::string&, const std::string&) {
  ++value_;
  ShowValue();
  LabelCounter.setCaption(std::to_string(value_) + "/" + std::to_string(max_));
}

void RunProgressForm::ShowValue() {
  // Skip folders are walked without being counted, so the value may pass the maximum.
  const double part = max_ > 0 ? std::min(1.0, static_cast<double>(value_) / max_) : 0.0;
  LabelProgress.setWidth(kBarWidth * part);
}

frmStatus::frmStatus(AddinContext& ctx) : RunProgressForm(ctx, "frmStatus") {}

void frmStatus::UserForm_QueryClose(bool&, int closeMode) {
  // Closing by the run's own Unload at its end is no cancel; any other way is.
  if (closeMode != forms::vbFormCode) ctx_.state.cancel = true;
}

RunProgress::RunProgress(AddinContext& ctx, long total, bool debug) {
  if (debug) {
    auto& slot = ctx.modelessForms["frmDebug"];
    // A debug window that is no longer loaded is replaced by a new one, and a loaded one keeps its
    // fields.
    if (!slot || !slot->loaded()) slot = std::make_unique<frmDebug>(ctx);
    window_ = static_cast<RunProgressForm*>(slot.get());
  } else {
    status_ = std::make_unique<frmStatus>(ctx);
    window_ = status_.get();
  }
  window_->setCaption(ctx.text("E-Mails bearbeiten... ", "Process E-Mails... "));
  window_->SetMax(total);
  window_->show(forms::ShowMode::Modeless);
}

RunProgress::~RunProgress() {
  if (status_ && status_->loaded()) status_->unload();
}

void RunProgress::Advance(const std::string& folderPath, const std::string& subject) {
  if (window_->loaded()) window_->Advance(folderPath, subject);
}

}  // namespace qb
