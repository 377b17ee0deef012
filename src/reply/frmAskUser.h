#pragma once

#include "forms/Controls.h"
#include "forms/Form.h"
#include "host/AddinContext.h"

namespace qb {

// Asks which attachments a new reply or forward carries. "General" "AttachmentsAskUser" holds
// the action word before ("Forward" picks the forward texts) and the answer after: "Changed",
// "All", "Choosed" or "None". The close box answers "All" for a forward and "None" otherwise.
class frmAskUser : public forms::Form {
 public:
  explicit frmAskUser(AddinContext& ctx);

 protected:
  void UserForm_Initialize() override;
  void UserForm_QueryClose(bool& cancel, int closeMode) override;

 private:
  void answer(const char* word);

  AddinContext& ctx_;
  forms::Frame& FrameSendBack;
  forms::OptionButton& OptionButtonChangedAttachments;
  forms::OptionButton& OptionButtonNoAttachments;
  forms::OptionButton& OptionButtonAllAttachments;
  forms::OptionButton& OptionButtonChoosedAttachments;
};

}  // namespace qb
