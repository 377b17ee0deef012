#pragma once

#include <string>

#include "forms/Controls.h"
#include "forms/Form.h"
#include "host/AddinContext.h"

namespace qb {

// The small window that shows how far a long file operation has come ("3/40"); closing it
// sets the cancel flag, which the operation checks after every file.
class frmProgress : public forms::Form {
 public:
  frmProgress(AddinContext& ctx, const std::string& caption, std::size_t total);
  void Step(std::size_t done);
  const std::string& Counter() const;

 protected:
  void UserForm_QueryClose(bool& cancel, int closeMode) override;

 private:
  AddinContext& ctx_;
  std::size_t total_;
  forms::Label& LabelCounter;
};

}  // namespace qb
