/*
 * Keeps pointers to the loaded forms in load order. Form adds and removes itself through added()
 * and removed(). Lookups and unloads match a form by its flag name or its form name, in any letter
 * case.
 */
#include "forms/Forms.h"

#include <algorithm>

#include "forms/Form.h"

namespace qb::forms {

Form* Forms::find(const std::string& name) const {
  for (Form* form : loaded_) {
    if (sameName(form->flagName(), name) || sameName(form->name(), name)) return form;
  }
  return nullptr;
}

int Forms::unload(const std::string& name) {
  int count = 0;
  // Matches are collected first, because each unload erases the form from loaded_ through
  // removed().
  std::vector<Form*> matching;
  for (Form* form : loaded_) {
    if (sameName(form->flagName(), name) || sameName(form->name(), name)) matching.push_back(form);
  }
  for (Form* form : matching) {
    // An earlier unload may have taken this one with it.
    if (std::find(loaded_.begin(), loaded_.end(), form) == loaded_.end()) continue;
    if (form->unload()) ++count;
  }
  return count;
}

void Forms::closeFlagged(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    // Only flags that read "visible" are unloaded; the number unloaded is ignored.
    if (flags_.get(name) == kFlagVisible) unload(name);
  }
}

void Forms::resetFlags(const std::vector<std::string>& names) {
  for (const std::string& name : names) flags_.set(name, "");
}

void Forms::added(Form& form) {
  loaded_.push_back(&form);
}

void Forms::removed(Form& form) {
  loaded_.erase(std::remove(loaded_.begin(), loaded_.end(), &form), loaded_.end());
}

}  // namespace qb::forms
