#pragma once

#include <iostream>
#include <string>

#include "forms/UserInterface.h"
#include "linux/console/AnswerPolicy.h"

namespace qb::console {

// The answers of the command line when no one can be asked. Every message goes to the error
// stream with the answer taken: a message box takes its default button, or what the caller's
// policy maps onto its buttons; an input box takes its proposal; pickers are cancelled; a modal
// form is closed as by its close box, which the add-in's dialogs take as cancel. Modeless
// forms stay loaded without a window.
class ConsoleAnswers : public forms::UserInterface {
 public:
  explicit ConsoleAnswers(std::ostream& err = std::cerr,
                          AnswerPolicy policy = AnswerPolicy::Default)
      : err_(err), policy_(policy) {}

  AnswerPolicy policy() const { return policy_; }
  void setPolicy(AnswerPolicy policy) { policy_ = policy; }

  int msgBox(const forms::MessageBox& box) override;
  std::string inputBox(const forms::InputBox& box) override;
  std::vector<std::string> fileDialog(const forms::FileDialog& dialog) override;
  std::string folderDialog(const forms::FolderDialog& dialog) override;
  void showForm(forms::Form& form, forms::ShowMode mode) override;
  void hideForm(forms::Form& form) override {}

 private:
  void write(const std::string& block);

  std::ostream& err_;
  AnswerPolicy policy_;
  std::string lastInput_;  // the input box answered last, to see it asked again
};

}  // namespace qb::console
