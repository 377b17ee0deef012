/*
 * Builds and drives a rules panel: a list of named rules for the entry shown in the recipient
 * combo box, beside editors for one rule's filename pattern, action, save folder and
 * existing-files choice. AddSwapOutRuleControls must run first, since it creates the named
 * controls, wires their handlers and fills their texts. ReceiveSwapOutRulesLoad copies the entry's
 * stored rules into a working copy, and rule edits then write to working-copy sections until
 * CopyRules commits them. While values are put into controls, ctx.state.loading or the list box
 * tag kRuleLoading is set, and the change handlers test these so showing a value stores nothing.
 */
#include "dialogs/SwapOutRulesEditor.h"

#include <algorithm>
#include <vector>

#include "commands/CommandFunctions.h"
#include "commands/PrinterUtilities.h"
#include "commands/frmPrinter.h"
#include "dialogs/Pickers.h"
#include "dialogs/RuleControlTexts.h"
#include "dialogs/frmPathSettings.h"
#include "engine/FileNames.h"
#include "forms/Controls.h"
#include "forms/Form.h"
#include "forms/ListControls.h"
#include "forms/MessageBox.h"
#include "host/Messages.h"
#include "maintenance/frmMoveFolder.h"
#include "settings/ListText.h"
#include "settings/SwapOutRules.h"
#include "settings/WellKnownFolders.h"

namespace qb {
namespace {

using namespace forms;
using settings::RuleSet;

// Row indexes in the action list: 1 and 2 bring up the printer button, while 0, 2 and 5, or no
// selection at all, make the save folder and existing-files controls available.
constexpr int kActionPrint = 1, kActionSavePrint = 2, kActionCopy = 5;
// The wide action box spans 93; with the printer button shown it shrinks to 72, and the button
// sits at 72 + 2 with width 19, so both together end where the wide box did.
constexpr double kActionWidth = 93, kActionNarrowWidth = 72;
// The list box's tag says that a rule's values are being put into the controls.
constexpr const char* kRuleLoading = "RuleLoading";

ListBox& rulesList(Form& form) {
  return form.get<ListBox>("ReceiveSwapOutListBoxRules");
}

std::string shownEntry(Form& form) {
  return form.get<ComboBox>("RecipientComboBox").text();
}

std::string defaultRule(AddinContext& ctx) {
  return settings::DefaultRuleName(ctx.state.language);
}

// Returns an empty name when no row is selected, which the callers take as no rule.
std::string currentRule(Form& form) {
  ListBox& list = rulesList(form);
  return list.listIndex() < 0 ? "" : list.text();
}

// The recipient combo box's text picks the entry, so the section follows whatever entry is shown
// when the call is made.
std::string workingSection(Form& form, const std::string& rule) {
  return settings::RuleSection(shownEntry(form), rule, RuleSet::WorkingCopy);
}

std::string workingListSection(const std::string& entry) {
  return settings::RulesSection(entry, RuleSet::WorkingCopy);
}

// A missing or empty list counts as the default rule alone, so a new rule is put before it rather
// than into an empty list.
std::vector<std::string> workingRules(AddinContext& ctx, const std::string& entry) {
  auto stored = ctx.settings.find(workingListSection(entry), "Rules");
  if (!stored || stored->empty()) return {defaultRule(ctx)};
  return settings::SplitList(*stored);
}

// Hiding ImageSave, on forms that have one, is how each edit here marks the dialog as holding
// unsaved changes.
void markChanged(Form& form) {
  if (Control* image = form.find("ImageSave")) image->setVisible(false);
}

bool ruleLoading(Form& form) {
  return rulesList(form).tag() == kRuleLoading;
}

// Change handlers of the rule controls stand still while the dialog or a rule is being loaded,
// and while no rule is selected to take the value.
bool storing(AddinContext& ctx, Form& form) {
  return !ctx.state.loading && !ruleLoading(form) && !currentRule(form).empty();
}

void setBackground(Control&) {
  // The renderer greys a disabled text or list itself; nothing else to do here.
}

void enable(Control& control, bool enabled) {
  control.setEnabled(enabled);
  setBackground(control);
}

// The user folder is the save folder of new rules and the fallback when a rule stores none.
std::string userFolder(AddinContext& ctx) {
  return settings::GetUserFolder(ctx.platform.knownFolders, ctx.state.language).path;
}

// Sets which rule buttons and editors work for the selection: nothing selected locks them all, the
// default rule may be copied but not deleted, and any other rule may be both.
void ReceiveSwapOutSetControlsRules(AddinContext& ctx, Form& form) {
  const std::string rule = currentRule(form);
  auto& copy = form.get<CommandButton>("ReceiveSwapOutCommandButtonRulesCopy");
  auto& remove = form.get<CommandButton>("ReceiveSwapOutCommandButtonRulesDelete");
  // Each cover image sits over its button and is shown exactly while that button is disabled.
  auto& copyImage = form.control("ReceiveSwapOutImageRulesCopy");
  auto& removeImage = form.control("ReceiveSwapOutImageRulesDelete");
  auto& pattern = form.control("ReceiveSwapOutTextBoxFileNamePattern");
  auto& action = form.control("ReceiveSwapOutComboBoxAction");
  if (rule.empty()) {
    copy.setEnabled(false);
    remove.setEnabled(false);
    copyImage.setVisible(true);
    removeImage.setVisible(true);
    enable(pattern, false);
    enable(action, false);
  } else if (settings::IsDefaultRuleName(rule)) {
    copy.setEnabled(true);
    copyImage.setVisible(false);
    remove.setEnabled(false);
    removeImage.setVisible(true);
    // The default rule catches what no other rule took: its pattern and action stay editable.
    enable(pattern, true);
    enable(action, true);
  } else {
    copy.setEnabled(true);
    remove.setEnabled(true);
    copyImage.setVisible(false);
    removeImage.setVisible(false);
    enable(pattern, true);
    enable(action, true);
  }
}

// The folder box is editable only while the checkbox is both enabled and ticked, so a non-saving
// action that disables the checkbox locks the box too.
void ReceiveSwapOutSetControlsSaveFolder(Form& form) {
  auto& check = form.get<CheckBox>("ReceiveSwapOutCheckBoxSaveFolder");
  enable(form.control("ReceiveSwapOutTextBoxSaveFolder"), check.enabled() && check.value());
}

// Example: action index 1 shows the printer button, narrows the action box to 72 and sets the
// button's tip from GetPrinterInfo for this entry and rule; index 5 hides the button and restores
// width 93. Without a selected rule the tip is left as it was.
void ReceiveSwapOutSetControlsPrinter(AddinContext& ctx, Form& form) {
  auto& action = form.get<ComboBox>("ReceiveSwapOutComboBoxAction");
  auto& printer = form.control("ReceiveSwapOutCommandButtonPrinter");
  const int index = action.listIndex();
  const bool prints = index == kActionPrint || index == kActionSavePrint;
  printer.setVisible(prints);
  action.setWidth(prints ? kActionNarrowWidth : kActionWidth);
  if (prints && !currentRule(form).empty()) {
    printer.setControlTipText(GetPrinterInfo(ctx, shownEntry(form), currentRule(form)));
  }
}

// What the action offers: saving actions (and Copy, which files a copy into the same folder)
// take the save folder and the existing-files policy; the others do not.
void ReceiveSwapOutSetControlsAction(AddinContext& ctx, Form& form, bool userChoice) {
  auto& action = form.get<ComboBox>("ReceiveSwapOutComboBoxAction");
  auto& check = form.get<CheckBox>("ReceiveSwapOutCheckBoxSaveFolder");
  auto& existing = form.control("ReceiveSwapOutComboBoxExistingFiles");
  auto& existingLabel = form.control("ReceiveSwapOutLabelExistingFiles");
  auto& filingImage = form.control("ReceiveSwapOutImageSaveFolderChoose");
  action.setControlTipText(action.text());
  const int index = action.listIndex();
  const std::string rule = currentRule(form);
  // A negative index means nothing is selected and is treated like a saving action.
  if (index == 0 || index == kActionSavePrint || index == kActionCopy || index < 0) {
    // With no rule selected the checkbox shows ticked; otherwise it shows the rule's stored flag.
    const bool flag = rule.empty() ? true
                                   : ctx.settings.getBool(workingSection(form, rule),
                                                          "ReceiveSwapOutCheckBoxSaveFolder");
    const std::string saved = rulesList(form).tag();
    rulesList(form).setTag(kRuleLoading);  // showing the stored flag stores nothing
    check.setValue(flag);
    rulesList(form).setTag(saved);
    enable(check, true);
    filingImage.setVisible(false);
    enable(existing, true);
    existingLabel.setEnabled(true);
    ReceiveSwapOutSetControlsSaveFolder(form);
  } else {
    const std::string saved = rulesList(form).tag();
    rulesList(form).setTag(kRuleLoading);
    check.setValue(false);
    rulesList(form).setTag(saved);
    enable(check, false);
    enable(form.control("ReceiveSwapOutTextBoxSaveFolder"), false);
    filingImage.setVisible(true);
    enable(existing, false);
    existingLabel.setEnabled(false);
    // The loading tag kept the cleared tick from being stored, so a user's switch to a non-saving
    // action writes the false flag here; during a load the stored flag stays untouched.
    if (userChoice && !rule.empty()) {
      ctx.settings.setBool(workingSection(form, rule), "ReceiveSwapOutCheckBoxSaveFolder", false);
    }
  }
  ReceiveSwapOutSetControlsPrinter(ctx, form);
}

// Puts the selected rule's working-copy values into the controls under the loading tag, so their
// handlers store nothing; the previous tag is put back at the end so an outer caller's tag
// survives.
void ReceiveSwapOutRuleLoad(AddinContext& ctx, Form& form) {
  const std::string rule = currentRule(form);
  if (rule.empty()) return;
  const std::string section = workingSection(form, rule);
  ListBox& list = rulesList(form);
  const std::string saved = list.tag();
  list.setTag(kRuleLoading);
  // A key that is missing or stored empty gets the fallback.
  auto valueOr = [&](const char* key, const std::string& fallback) {
    auto stored = ctx.settings.find(section, key);
    return stored && !stored->empty() ? *stored : fallback;
  };
  // Example: with 6 rows, "3" gives 3, while "7", "-1" or text that atoi reads as 0 all give row
  // 0.
  auto index = [&](const char* key, int count) {
    int value = std::atoi(valueOr(key, "0").c_str());
    return value >= 0 && value < count ? value : 0;
  };
  form.get<TextBox>("ReceiveSwapOutTextBoxFileNamePattern")
      .setText(valueOr("ReceiveSwapOutTextBoxFileNamePattern", "*.*"));
  auto& action = form.get<ComboBox>("ReceiveSwapOutComboBoxAction");
  action.setListIndex(index("ReceiveSwapOutComboBoxAction", action.listCount()));
  action.setControlTipText(action.text());
  form.get<CheckBox>("ReceiveSwapOutCheckBoxSaveFolder")
      .setValue(ctx.settings.getBool(section, "ReceiveSwapOutCheckBoxSaveFolder"));
  auto& folder = form.get<TextBox>("ReceiveSwapOutTextBoxSaveFolder");
  folder.setText(valueOr("ReceiveSwapOutTextBoxSaveFolder", userFolder(ctx)));
  folder.setControlTipText(folder.text());
  auto& existing = form.get<ComboBox>("ReceiveSwapOutComboBoxExistingFiles");
  existing.setListIndex(index("ReceiveSwapOutComboBoxExistingFiles", existing.listCount()));
  existing.setControlTipText(existing.text());
  // Passing false keeps the action update from writing the save-folder flag.
  ReceiveSwapOutSetControlsAction(ctx, form, false);
  ReceiveSwapOutSetControlsPrinter(ctx, form);
  list.setTag(saved);
}

// These defaults match the fallbacks ReceiveSwapOutRuleLoad uses for a missing pattern, action,
// folder and existing-files entry.
void ReceiveSwapOutRulesSetDefaultValues(AddinContext& ctx, const std::string& entry,
                                         const std::string& rule) {
  const std::string section = settings::RuleSection(entry, rule, RuleSet::WorkingCopy);
  ctx.settings.set(section, "ReceiveSwapOutTextBoxFileNamePattern", "*.*");
  ctx.settings.set(section, "ReceiveSwapOutComboBoxAction", "0");
  ctx.settings.setBool(section, "ReceiveSwapOutCheckBoxSaveFolder", true);
  ctx.settings.set(section, "ReceiveSwapOutTextBoxSaveFolder", userFolder(ctx));
  ctx.settings.set(section, "ReceiveSwapOutComboBoxExistingFiles", "0");
}

// Strips spaces and tabs at both ends: "  a b\t" becomes "a b", and an all-blank text becomes
// empty.
std::string trimBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Rule names are section names in the settings store, which does not tell letter cases apart:
// two rules differing only in case would share one section, and deleting one would take the
// other's settings with it.
bool listed(const ListBox& list, const std::string& name) {
  for (int row = 0; row < list.listCount(); ++row) {
    if (forms::sameName(list.list(row), name)) return true;
  }
  return false;
}

void ReceiveSwapOutRulesNew(AddinContext& ctx, Form& form, const std::string& entry, bool copy) {
  ListBox& list = rulesList(form);
  const std::string selected = currentRule(form);
  if (copy && selected.empty()) return;
  const std::string title =
      copy ? ctx.text("Regel kopieren", "Copy Rule") : ctx.text("Regel hinzufügen", "Add Rule");
  std::string proposal = copy ? ctx.text("Kopie von ", "Copy of ") + selected : "";
  std::string name;
  for (;;) {
    name = trimBlanks(InputBoxText(ctx.forms.ui(),
                                   ctx.text("Bitte geben Sie einen Namen für die neue Regel ein:",
                                            "Please enter a name for the new rule:"),
                                   title, proposal));
    // An empty or all-blank answer ends without any change.
    if (name.empty()) return;
    // ";" separates the names in "Rules" and "\" would open a section below the rule's own:
    // such a name could never be read back as the rule it names.
    if (name.find_first_of(";\\") != std::string::npos) {
      if (MsgBox(ctx,
                 ctx.text("Ein Regelname darf die Zeichen ; und \\ nicht enthalten.",
                          "A rule name must not contain the characters ; and \\."),
                 vbCritical + vbOKCancel, title) != vbOK)
        return;
      // The rejected name is offered again so the user can edit it rather than retype it.
      proposal = name;
      continue;
    }
    if (!listed(list, name)) break;
    const std::string quote = "\"";
    if (MsgBox(ctx,
               ctx.text("Eine Regel mit dem Namen ", "A rule with the name ") + quote + name +
                   quote +
                   ctx.text(" gibt es schon.\r\nBitte wählen Sie einen anderen Namen aus.",
                            " already exists.\r\nPlease enter a different name."),
               vbCritical + vbOKCancel, title) != vbOK)
      return;
    proposal = name;
  }
  // Example: stored "A;B" with the new name "C" becomes "C;A;B"; empty names left by the split are
  // dropped.
  std::vector<std::string> rules = workingRules(ctx, entry);
  rules.insert(rules.begin(), name);
  rules.erase(std::remove(rules.begin(), rules.end(), std::string()), rules.end());
  ctx.settings.set(workingListSection(entry), "Rules", settings::JoinList(rules));
  if (copy) {
    ctx.settings.CopySettings(settings::RuleSection(entry, selected, RuleSet::WorkingCopy),
                              settings::RuleSection(entry, name, RuleSet::WorkingCopy));
  } else {
    ReceiveSwapOutRulesSetDefaultValues(ctx, entry, name);
  }
  // Selecting row 0 goes through the list's Change handler, which sets the controls and loads the
  // new rule.
  list.addItem(name, 0);
  list.setListIndex(0);
  markChanged(form);
}

// With Ctrl held, confirms and then deletes every rule, leaving the default rule with default
// values; otherwise deletes the selected rule unless it is the default one.
void ReceiveSwapOutRulesDelete(AddinContext& ctx, Form& form, const std::string& entry) {
  ListBox& list = rulesList(form);
  if (GetCtrlKey(ctx)) {
    if (MsgBox(ctx,
               ctx.text("Sind Sie sicher, dass Sie ALLE Regeln löschen möchten?",
                        "Are you sure to delete ALL rules?"),
               vbExclamation + vbYesNo + vbDefaultButton2, "Quillbox") != vbYes)
      return;
    // The default rule's section is removed too and rebuilt just below.
    for (const std::string& rule : workingRules(ctx, entry)) {
      ctx.settings.removeSection(settings::RuleSection(entry, rule, RuleSet::WorkingCopy));
    }
    ctx.settings.set(workingListSection(entry), "Rules", defaultRule(ctx));
    ReceiveSwapOutRulesSetDefaultValues(ctx, entry, defaultRule(ctx));
    list.clear();
    list.addItem(defaultRule(ctx));
  } else {
    const std::string selected = currentRule(form);
    if (selected.empty() || settings::IsDefaultRuleName(selected)) return;
    ctx.settings.removeSection(settings::RuleSection(entry, selected, RuleSet::WorkingCopy));
    std::vector<std::string> rules = workingRules(ctx, entry);
    rules.erase(std::remove(rules.begin(), rules.end(), selected), rules.end());
    // If the removal empties the list, the default rule name is stored in its place.
    ctx.settings.set(workingListSection(entry), "Rules",
                     rules.empty() ? defaultRule(ctx) : settings::JoinList(rules));
    list.removeItem(list.listIndex());
  }
  // Afterwards no row is selected, so the rule editors stay locked until the user picks a rule.
  list.setListIndex(-1);
  ReceiveSwapOutSetControlsRules(ctx, form);
  markChanged(form);
}

// Swaps the selected rule with its neighbour above or below and stores the list box's order as the
// new rule order.
void ReceiveSwapOutSpinButtonRulesSpin(AddinContext& ctx, Form& form, const std::string& entry,
                                       bool up) {
  ListBox& list = rulesList(form);
  const int at = list.listIndex();
  if (at < 0) {
    MsgBox(ctx,
           ctx.text("Bitte markieren Sie zum Verschieben eine Regel.",
                    "To move a rule please select a rule first."),
           vbCritical, "Quillbox");
    return;
  }
  const int to = up ? at - 1 : at + 1;
  // Moving the first rule up or the last one down does nothing.
  if (to < 0 || to >= list.listCount()) return;
  const bool wasLoading = ctx.state.loading;
  // With loading set, the rule editors' handlers store nothing while the moved selection reloads
  // their values.
  ctx.state.loading = true;
  const std::string moved = list.list(at);
  list.setList(at, 0, list.list(to));
  list.setList(to, 0, moved);
  list.setListIndex(to);
  std::vector<std::string> rules;
  // The stored order is rebuilt from the list box rows, so those rows have to name every working
  // rule.
  for (int row = 0; row < list.listCount(); ++row) rules.push_back(list.list(row));
  ctx.settings.set(workingListSection(entry), "Rules", settings::JoinList(rules));
  markChanged(form);
  // The earlier state is restored rather than cleared, so a move made during loading keeps loading
  // set.
  ctx.state.loading = wasLoading;
}

// Runs on each edit of the pattern box and stores its text in the selected rule's working copy.
void patternChanged(AddinContext& ctx, Form& form) {
  if (!storing(ctx, form)) return;
  auto& box = form.get<TextBox>("ReceiveSwapOutTextBoxFileNamePattern");
  std::string text = trimBlanks(box.text());
  // When InvalidNamePart flags the text, nothing is stored now; the text written back below is
  // stored by the handler call that writing raises.
  if (InvalidNamePart(text, false)) {
    MsgBox(ctx,
           ctx.text("Die Zeichen /\\:<>|#;\" sind in einem Dateinamen-Muster nicht erlaubt; sie "
                    "wurden durch \"_\" ersetzt.",
                    "The characters /\\:<>|#;\" are not valid in a filename pattern; they have "
                    "been replaced by \"_\"."),
           vbExclamation, "Quillbox");
    box.setText(text);  // raises this handler again with the cleaned text
    return;
  }
  ctx.settings.set(workingSection(form, currentRule(form)), "ReceiveSwapOutTextBoxFileNamePattern",
                   box.text());
  markChanged(form);
}

// A typed folder is stored once it takes the write test; one that does not is kept in the box
// only, and leaving the box explains the refusal and puts the stored folder back.
void saveFolderChanged(AddinContext& ctx, Form& form) {
  auto& box = form.get<TextBox>("ReceiveSwapOutTextBoxSaveFolder");
  box.setControlTipText(box.text());
  if (!storing(ctx, form)) return;
  // The write test runs silently here; the explanation waits for saveFolderExit.
  if (!FolderIsWritable(ctx, box.text(), false)) return;
  ctx.settings.set(workingSection(form, currentRule(form)), "ReceiveSwapOutTextBoxSaveFolder",
                   box.text());
  markChanged(form);
}

// On leaving the folder box, a text that differs from the stored folder and fails the write test
// is explained and replaced by the stored folder, or by the user folder when none is stored.
void saveFolderExit(AddinContext& ctx, Form& form) {
  auto& box = form.get<TextBox>("ReceiveSwapOutTextBoxSaveFolder");
  const std::string rule = currentRule(form);
  if (rule.empty() || ctx.state.loading) return;
  const std::string section = workingSection(form, rule);
  const std::string stored =
      ctx.settings.find(section, "ReceiveSwapOutTextBoxSaveFolder").value_or(userFolder(ctx));
  if (box.text() == stored || FolderIsWritable(ctx, box.text(), false)) return;
  FolderIsWritable(ctx, box.text(), true);  // explains the refusal
  const std::string saved = rulesList(form).tag();
  // The loading tag keeps the restored folder from being stored again or marking a change.
  rulesList(form).setTag(kRuleLoading);
  box.setText(stored);
  rulesList(form).setTag(saved);
}

void printerClick(AddinContext& ctx, Form& form) {
  const std::string rule = currentRule(form);
  if (rule.empty()) return;
  ctx.settings.setBool("General", "ChoosePrinter", false);
  frmPrinter dialog(ctx, shownEntry(form), rule);
  dialog.show(ShowMode::Modal);
  // The printer tip is refreshed after the modal dialog closes, so it shows the choice just made.
  ReceiveSwapOutSetControlsPrinter(ctx, form);
}

void filingClick(AddinContext& ctx, Form& form) {
  if (currentRule(form).empty()) return;
  ctx.settings.setBool("General", "SaveEmails", false);
  ShowPathSettingsForm(ctx, false, &form);
}

// Refills a combo box in the current language and keeps its row: row 3 stays 3 when the new list
// has that many rows, while no selection or an out-of-range row becomes row 0.
void fillList(ComboBox& box, const DialogText* items, std::size_t count, AddinContext& ctx) {
  const int index = box.listIndex();
  box.clear();
  for (std::size_t i = 0; i < count; ++i) box.addItem(ctx.text(items[i].german, items[i].english));
  box.setListIndex(index >= 0 && index < box.listCount() ? index : 0);
  box.setControlTipText(box.text());
}

}  // namespace

// Coordinates are relative to left and top: the rule list takes the first 112 units, the spin and
// rule buttons a column at 115, and the rule editors the rest from 138 to kSwapOutRulesWidth.
void AddSwapOutRuleControls(AddinContext& ctx, Form& form, const std::string& parent, double left,
                            double top) {
  auto place = [&](Control& control, double x, double y, double w, double h) {
    control.setGeometry({left + x, top + y, w, h});
  };
  constexpr double listWidth = 112, buttonLeft = 115, button = 18, right = 138;
  constexpr double rightWidth = kSwapOutRulesWidth - right;
  place(form.add<Label>("ReceiveSwapOutLabelRules", parent), 0, 0, listWidth, 12);
  auto& list = form.add<ListBox>("ReceiveSwapOutListBoxRules", parent);
  place(list, 0, 13, listWidth, kSwapOutRulesHeight - 13);
  auto& spin = form.add<SpinButton>("ReceiveSwapOutSpinButtonRules", parent);
  place(spin, buttonLeft, 13, button, 34);
  // Each row holds a button name, an optional cover image name and a caption; Add has no cover, as
  // nothing here disables it.
  const char* buttons[][3] = {
      {"ReceiveSwapOutCommandButtonRulesAdd", "", "+"},
      {"ReceiveSwapOutCommandButtonRulesCopy", "ReceiveSwapOutImageRulesCopy", "++"},
      {"ReceiveSwapOutCommandButtonRulesDelete", "ReceiveSwapOutImageRulesDelete", "\xe2\x88\x92"}};
  // Buttons start below the spin button, which ends at 47, and step by 21: 52, 73 and 94.
  double y = 52;
  for (const auto& [name, image, caption] : buttons) {
    auto& b = form.add<CommandButton>(name, parent);
    b.setCaption(caption);
    place(b, buttonLeft, y, button, button);
    if (*image) {
      auto& cover = form.add<Image>(image, parent);
      place(cover, buttonLeft, y, button, button);
      cover.setVisible(false);
    }
    y += button + 3;
  }
  place(form.add<Label>("ReceiveSwapOutLabelFileNamePattern", parent), right, 0, rightWidth, 12);
  place(form.add<TextBox>("ReceiveSwapOutTextBoxFileNamePattern", parent), right, 13, rightWidth,
        18);
  place(form.add<Label>("ReceiveSwapOutLabelAction", parent), right, 36, rightWidth, 12);
  auto& action = form.add<ComboBox>("ReceiveSwapOutComboBoxAction", parent);
  action.setStyle(ComboStyle::DropDownList);
  place(action, right, 49, kActionWidth, 18);
  auto& printer = form.add<CommandButton>("ReceiveSwapOutCommandButtonPrinter", parent);
  printer.setCaption("\xe2\x8e\x99");  // a printer sign
  place(printer, right + kActionNarrowWidth + 2, 49, button + 1, 18);
  printer.setVisible(false);
  place(form.add<CheckBox>("ReceiveSwapOutCheckBoxSaveFolder", parent), right, 72, rightWidth, 16);
  place(form.add<TextBox>("ReceiveSwapOutTextBoxSaveFolder", parent), right, 90,
        rightWidth - button - 3, 18);
  auto& filing = form.add<CommandButton>("ReceiveSwapOutCommandButtonSaveFolderChoose", parent);
  filing.setCaption("...");
  place(filing, kSwapOutRulesWidth - button, 90, button, 18);
  auto& filingImage = form.add<Image>("ReceiveSwapOutImageSaveFolderChoose", parent);
  place(filingImage, kSwapOutRulesWidth - button, 90, button, 18);
  filingImage.setVisible(false);
  place(form.add<Label>("ReceiveSwapOutLabelExistingFiles", parent), right, 113, rightWidth, 12);
  auto& existing = form.add<ComboBox>("ReceiveSwapOutComboBoxExistingFiles", parent);
  existing.setStyle(ComboStyle::DropDownList);
  place(existing, right, 126, rightWidth, 18);

  // The handlers keep raw pointers, so ctx and form must outlive the connected controls.
  Form* f = &form;
  AddinContext* c = &ctx;
  // A new selection first sets which controls work, then loads the rule's values into them.
  list.Change.connect([c, f] {
    ReceiveSwapOutSetControlsRules(*c, *f);
    ReceiveSwapOutRuleLoad(*c, *f);
  });
  spin.SpinUp.connect([c, f] { ReceiveSwapOutSpinButtonRulesSpin(*c, *f, shownEntry(*f), true); });
  spin.SpinDown.connect(
      [c, f] { ReceiveSwapOutSpinButtonRulesSpin(*c, *f, shownEntry(*f), false); });
  form.control("ReceiveSwapOutCommandButtonRulesAdd").Click.connect([c, f] {
    ReceiveSwapOutRulesNew(*c, *f, shownEntry(*f), false);
  });
  form.control("ReceiveSwapOutCommandButtonRulesCopy").Click.connect([c, f] {
    ReceiveSwapOutRulesNew(*c, *f, shownEntry(*f), true);
  });
  form.control("ReceiveSwapOutCommandButtonRulesDelete").Click.connect([c, f] {
    ReceiveSwapOutRulesDelete(*c, *f, shownEntry(*f));
  });
  form.control("ReceiveSwapOutTextBoxFileNamePattern").Change.connect([c, f] {
    patternChanged(*c, *f);
  });
  // A stored index never drops below 0: no selection is stored as row 0.
  action.Change.connect([c, f] {
    if (!storing(*c, *f)) return;
    ReceiveSwapOutSetControlsAction(*c, *f, true);
    auto& box = f->get<ComboBox>("ReceiveSwapOutComboBoxAction");
    c->settings.set(workingSection(*f, currentRule(*f)), "ReceiveSwapOutComboBoxAction",
                    std::to_string(std::max(box.listIndex(), 0)));
    markChanged(*f);
  });
  form.control("ReceiveSwapOutCheckBoxSaveFolder").Click.connect([c, f] {
    if (!storing(*c, *f)) return;
    ReceiveSwapOutSetControlsSaveFolder(*f);
    c->settings.setBool(workingSection(*f, currentRule(*f)), "ReceiveSwapOutCheckBoxSaveFolder",
                        f->get<CheckBox>("ReceiveSwapOutCheckBoxSaveFolder").value());
    markChanged(*f);
  });
  auto& folder = form.control("ReceiveSwapOutTextBoxSaveFolder");
  folder.Change.connect([c, f] { saveFolderChanged(*c, *f); });
  // The cancel flag is left alone, so leaving the box is never blocked; a refused folder is put
  // back instead.
  folder.Exit.connect([c, f](bool&) { saveFolderExit(*c, *f); });
  existing.Change.connect([c, f] {
    auto& box = f->get<ComboBox>("ReceiveSwapOutComboBoxExistingFiles");
    box.setControlTipText(box.text());
    if (!storing(*c, *f)) return;
    c->settings.set(workingSection(*f, currentRule(*f)), "ReceiveSwapOutComboBoxExistingFiles",
                    std::to_string(std::max(box.listIndex(), 0)));
    markChanged(*f);
  });
  printer.Click.connect([c, f] { printerClick(*c, *f); });
  filing.Click.connect([c, f] { filingClick(*c, *f); });

  // Loading is set around the first fill of the texts so the combo boxes' Change handlers store
  // nothing; the earlier state is restored afterwards.
  const bool wasLoading = ctx.state.loading;
  ctx.state.loading = true;
  SetLanguageSwapOutRules(ctx, form);
  ctx.state.loading = wasLoading;
}

// Sets the captions and tips in the current language and refills both combo boxes; it can run
// again on a language switch, since fillList keeps each box's row.
void SetLanguageSwapOutRules(AddinContext& ctx, Form& form) {
  auto text = [&](const DialogText& t) { return std::string(ctx.text(t.german, t.english)); };
  form.control("ReceiveSwapOutLabelRules").setCaption(text(kRulesCaption));
  form.control("ReceiveSwapOutSpinButtonRules").setControlTipText(text(kRulesMoveTip));
  form.control("ReceiveSwapOutCommandButtonRulesAdd").setControlTipText(text(kRulesAddTip));
  form.control("ReceiveSwapOutCommandButtonRulesCopy").setControlTipText(text(kRulesCopyTip));
  form.control("ReceiveSwapOutCommandButtonRulesDelete").setControlTipText(text(kRulesDeleteTip));
  form.control("ReceiveSwapOutLabelFileNamePattern").setCaption(text(kPatternCaption));
  form.control("ReceiveSwapOutTextBoxFileNamePattern").setControlTipText(text(kPatternTip));
  form.control("ReceiveSwapOutLabelAction").setCaption(text(kActionCaption));
  form.control("ReceiveSwapOutCheckBoxSaveFolder").setCaption(text(kSaveFolderCaption));
  form.control("ReceiveSwapOutCheckBoxSaveFolder").setControlTipText(text(kSaveFolderTip));
  form.control("ReceiveSwapOutCommandButtonSaveFolderChoose").setControlTipText(text(kFilingTip));
  form.control("ReceiveSwapOutLabelExistingFiles").setCaption(text(kExistingFilesCaption));
  // Refilling a list raises its Change: the stored values must not follow the relabelling.
  ListBox& list = rulesList(form);
  const std::string saved = list.tag();
  list.setTag(kRuleLoading);
  fillList(form.get<ComboBox>("ReceiveSwapOutComboBoxAction"), kActions, std::size(kActions), ctx);
  fillList(form.get<ComboBox>("ReceiveSwapOutComboBoxExistingFiles"), kExistingFiles,
           std::size(kExistingFiles), ctx);
  list.setTag(saved);
}

// Refreshes the enabled states: rule buttons, then the action-dependent controls without writing,
// then the folder box that depends on both.
void SetSwapOutRuleControls(AddinContext& ctx, Form& form) {
  ReceiveSwapOutSetControlsRules(ctx, form);
  ReceiveSwapOutSetControlsAction(ctx, form, false);
  ReceiveSwapOutSetControlsSaveFolder(form);
}

// Seeds an empty stored rule list with the default rule, copies the entry's rules into the working
// copy, lists them and selects the first one.
void ReceiveSwapOutRulesLoad(AddinContext& ctx, Form& form, const std::string& entry) {
  const std::string section = settings::RulesSection(entry);
  if (ctx.settings.get(section, "Rules").empty()) {
    ctx.settings.set(section, "Rules", defaultRule(ctx));
  }
  CopyRules(ctx, entry, "ToTmp");
  ListBox& list = rulesList(form);
  list.clear();
  for (const std::string& rule : settings::RuleNames(ctx.settings, entry)) list.addItem(rule);
  if (list.listCount() > 0) list.setListIndex(0);
  ReceiveSwapOutSetControlsRules(ctx, form);
}

// "ToTmp" copies the stored rules into the working copy; any other direction commits the working
// copy, which is how the edits here are kept.
void CopyRules(AddinContext& ctx, const std::string& entry, std::string_view direction) {
  if (direction == "ToTmp") {
    settings::CopyRulesToWorkingCopy(ctx.settings, entry);
  } else {
    settings::CommitWorkingCopy(ctx.settings, entry);
  }
}

void ReceiveSwapOutSaveFolderMove(AddinContext& ctx) {
  ShowFrmMoveFolder(ctx);
}

}  // namespace qb
