#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qb::forms {

class Form;

// What a test does to a modal form once it is shown: steps by control name, run in order.
// The steps should end the form (a button that unloads it, or closeBox()); a form still open
// after its last step is a script failure.
class FormScript {
 public:
  explicit FormScript(std::string formName) : formName_(std::move(formName)) {}

  const std::string& formName() const { return formName_; }

  FormScript& click(const std::string& name);
  FormScript& dblClick(const std::string& name);
  FormScript& type(const std::string& name, const std::string& text);
  FormScript& choose(const std::string& name, int row);
  FormScript& choose(const std::string& name, const std::string& text);
  FormScript& dblClickRow(const std::string& name, int row);
  FormScript& select(const std::string& name, int row, bool selected = true);
  FormScript& selectPage(const std::string& name, int page);
  FormScript& spinUp(const std::string& name);
  FormScript& spinDown(const std::string& name);
  FormScript& pressKey(const std::string& name, int keyCode, int shift = 0);
  FormScript& pressAccelerator(const std::string& key);
  FormScript& pressEnter();
  FormScript& pressEscape();
  FormScript& closeBox();
  // Any other step, for instance a look at the form's state while it is open.
  FormScript& run(const std::string& description, std::function<void(Form&)> step);

  struct Step {
    std::string description;
    std::function<void(Form&)> run;
  };
  const std::vector<Step>& steps() const { return steps_; }

 private:
  std::string formName_;
  std::vector<Step> steps_;
};

}  // namespace qb::forms
