/*
 * Records a test's steps against a form as described closures, in call order; recording touches no
 * form. Each named method wraps one user:: action, capturing the names and arguments by value
 * because the closure runs long after the call returns. mustHappen turns a false answer, meaning
 * the focus was held, into ActionRefused with the step's description. Each method returns the
 * script, so steps chain.
 */
#include "forms/FormScript.h"

#include "forms/UserActions.h"

namespace qb::forms {

namespace {

// A step whose action found the focus held (Exit cancelled) did not happen; the script says so.
void mustHappen(bool happened, const std::string& description) {
  // The message says which step failed.
  if (!happened) throw ActionRefused(description + ": the focus could not leave its control");
}

}  // namespace

FormScript& FormScript::click(const std::string& name) {
  // name is copied into the closure; the parameter reference would be gone when the step runs.
  return run("click " + name,
             [name](Form& f) { mustHappen(user::click(f, name), "click " + name); });
}

FormScript& FormScript::dblClick(const std::string& name) {
  return run("double-click " + name,
             [name](Form& f) { mustHappen(user::dblClick(f, name), "double-click " + name); });
}

FormScript& FormScript::type(const std::string& name, const std::string& text) {
  std::string what = "type \"" + text + "\" into " + name;
  // [=] copies what, name and text, so the description is built once and shared by the label and
  // the error.
  return run(what, [=](Form& f) { mustHappen(user::type(f, name, text), what); });
}

FormScript& FormScript::choose(const std::string& name, int row) {
  std::string what = "choose row " + std::to_string(row) + " of " + name;
  return run(what, [=](Form& f) { mustHappen(user::choose(f, name, row), what); });
}

FormScript& FormScript::choose(const std::string& name, const std::string& text) {
  std::string what = "choose \"" + text + "\" in " + name;
  return run(what, [=](Form& f) { mustHappen(user::choose(f, name, text), what); });
}

FormScript& FormScript::dblClickRow(const std::string& name, int row) {
  std::string what = "double-click row " + std::to_string(row) + " of " + name;
  return run(what, [=](Form& f) { mustHappen(user::dblClickRow(f, name, row), what); });
}

FormScript& FormScript::select(const std::string& name, int row, bool selected) {
  // The description names the direction, so a failed clear reads "clear row …" rather than "select
  // row …".
  std::string what =
      (selected ? "select row " : "clear row ") + std::to_string(row) + " of " + name;
  return run(what, [=](Form& f) { mustHappen(user::select(f, name, row, selected), what); });
}

FormScript& FormScript::selectPage(const std::string& name, int page) {
  std::string what = "show page " + std::to_string(page) + " of " + name;
  return run(what, [=](Form& f) { mustHappen(user::selectPage(f, name, page), what); });
}

FormScript& FormScript::spinUp(const std::string& name) {
  return run("spin up " + name,
             [name](Form& f) { mustHappen(user::spinUp(f, name), "spin up " + name); });
}

FormScript& FormScript::spinDown(const std::string& name) {
  return run("spin down " + name,
             [name](Form& f) { mustHappen(user::spinDown(f, name), "spin down " + name); });
}

FormScript& FormScript::pressKey(const std::string& name, int keyCode, int shift) {
  std::string what = "press key " + std::to_string(keyCode) + " in " + name;
  return run(what, [=](Form& f) { mustHappen(user::pressKey(f, name, keyCode, shift), what); });
}

FormScript& FormScript::pressAccelerator(const std::string& key) {
  std::string what = "press Alt+" + key;
  return run(what, [=](Form& f) {
    // A false answer here means no usable control carries the key, not a held focus, so
    // mustHappen's message does not apply.
    if (!user::pressAccelerator(f, key)) throw ActionRefused(what + ": nothing usable carries it");
  });
}

FormScript& FormScript::pressEnter() {
  return run("press Enter", [](Form& f) {
    if (!user::pressEnter(f)) throw ActionRefused("press Enter: no usable Default button");
  });
}

FormScript& FormScript::pressEscape() {
  return run("press Escape", [](Form& f) {
    if (!user::pressEscape(f)) throw ActionRefused("press Escape: no usable Cancel button");
  });
}

FormScript& FormScript::closeBox() {
  // user::closeBox's answer is not checked, so this step never throws ActionRefused, even when
  // QueryClose cancels.
  return run("close box", [](Form& f) { user::closeBox(f); });
}

FormScript& FormScript::run(const std::string& description, std::function<void(Form&)> step) {
  // Steps keep the order of the calls.
  steps_.push_back({description, std::move(step)});
  return *this;
}

}  // namespace qb::forms
