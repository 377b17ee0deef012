#pragma once

#include <memory>
#include <string>

#include "forms/Controls.h"
#include "forms/Form.h"
#include "host/AddinContext.h"

namespace qb {

// What the status and the debug window share: a bar that fills as the run advances and a
// counter ("3/40"). The bar is a label growing inside a frame, as forms without a progress
// control draw one.
class RunProgressForm : public forms::Form {
 public:
  RunProgressForm(AddinContext& ctx, const std::string& name);

  void SetMax(long total);
  // One more mail: the bar grows and the counter reads the new value. The debug window also
  // shows where the run is.
  virtual void Advance(const std::string& folderPath, const std::string& subject);
  long Value() const { return value_; }
  long Max() const { return max_; }
  const std::string& Counter() const { return LabelCounter.caption(); }

 protected:
  void ShowValue();

  AddinContext& ctx_;
  forms::Frame& FrameProgress;
  forms::Label& LabelProgress;
  forms::Label& LabelCounter;

 private:
  long value_ = 0;
  long max_ = 0;
};

// The status window of a processing run. Closing it in any way cancels the run.
class frmStatus : public RunProgressForm {
 public:
  explicit frmStatus(AddinContext& ctx);

 protected:
  void UserForm_QueryClose(bool& cancel, int closeMode) override;
};

// The progress window of a run over mails: a status window for the time of the run, or in
// debug mode the debug window, which stays open afterwards and so belongs to the add-in.
class RunProgress {
 public:
  RunProgress(AddinContext& ctx, long total, bool debug);
  ~RunProgress();
  RunProgress(const RunProgress&) = delete;
  RunProgress& operator=(const RunProgress&) = delete;
  // A closed window stays closed (closing the status window cancels the run).
  void Advance(const std::string& folderPath, const std::string& subject);

 private:
  std::unique_ptr<frmStatus> status_;
  RunProgressForm* window_ = nullptr;
};

}  // namespace qb
