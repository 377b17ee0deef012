#pragma once

#include <string>
#include <vector>

#include "forms/UserInterface.h"
#include "forms/WindowFlags.h"

namespace qb::forms {

class Form;

// The loaded forms of one add-in instance, the user interface they are shown through and the
// window-open flags they keep. The host builds CloseAllForms and ResetAllForms from it.
// Forms are owned by whoever created them; this only lists them while they are loaded.
class Forms {
 public:
  Forms(UserInterface& ui, WindowFlags& flags) : ui_(&ui), flags_(flags) {}
  Forms(const Forms&) = delete;
  Forms& operator=(const Forms&) = delete;

  UserInterface& ui() const { return *ui_; }
  // The desktop host swaps the command line's answers for its windows once it has them.
  void setUi(UserInterface& ui) { ui_ = &ui; }
  WindowFlags& flags() const { return flags_; }

  // In load order.
  const std::vector<Form*>& loaded() const { return loaded_; }
  // The loaded form with that flag name (or form name), nullptr when none.
  Form* find(const std::string& name) const;
  // The Unload statement on every loaded form of that name; how many went.
  int unload(const std::string& name);
  // In the given order, unloads the forms whose window-open flag reads "visible" (forms whose
  // QueryClose refuses stay loaded).
  void closeFlagged(const std::vector<std::string>& names);
  // Writes "" to each flag.
  void resetFlags(const std::vector<std::string>& names);

 private:
  friend class Form;
  void added(Form& form);
  void removed(Form& form);

  UserInterface* ui_;
  WindowFlags& flags_;
  std::vector<Form*> loaded_;
};

}  // namespace qb::forms
