/*
 * Edits the phrase list of the interface language, held in phrases_ and mirrored in the list box.
 * Images laid over the Add, Delete and Save buttons act as covers: a visible image makes its
 * button's Click handler do nothing. ImageAddEntry shows while the phrase box is blank,
 * ImageDeleteEntry while the list is empty, and ImageSave while nothing is unsaved. Add, Delete
 * and Import change only phrases_ and uncover Save through Changed, while Save and Reset write the
 * "Options" key that key() names. QueryClose offers to save unsaved work, then sets the
 * missing-attachment switch from the list.
 */
#include "sendcheck/frmPhrases.h"

#include <algorithm>
#include <string>

#include "commands/CommandFunctions.h"
#include "engine/ItemTests.h"
#include "forms/MessageBox.h"
#include "host/Messages.h"
#include "sendcheck/SendChecks.h"

namespace qb {

namespace {

using namespace forms;

// Whitespace-only text gives "", which keeps the Add button covered.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The phrases as typed, split at ";".
std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> list;
  std::size_t start = 0;
  // Empty pieces are skipped, and the loop ends once start passes the end: "a;;b;" gives "a" and
  // "b", and "" gives no phrase.
  while (!text.empty() && start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) list.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return list;
}

std::string joined(const std::vector<std::string>& list) {
  std::string text;
  // Puts ";" between phrases, so splitList of the result gives the list back when no phrase is
  // empty or holds a ";".
  for (const std::string& phrase : list) text += (text.empty() ? "" : ";") + phrase;
  return text;
}

}  // namespace

frmPhrases::frmPhrases(AddinContext& ctx)
    : forms::Form(ctx.forms, "frmPhrases"),
      ctx_(ctx),
      ListBoxPhrases(add<ListBox>("ListBoxPhrases")),
      LabelPhrase(add<Label>("LabelPhrase")),
      TextBoxPhrase(add<TextBox>("TextBoxPhrase")),
      CommandButtonAddEntry(add<CommandButton>("CommandButtonAddEntry")),
      ImageAddEntry(add<Image>("ImageAddEntry")),
      CommandButtonDeleteEntry(add<CommandButton>("CommandButtonDeleteEntry")),
      ImageDeleteEntry(add<Image>("ImageDeleteEntry")),
      CommandButtonSave(add<CommandButton>("CommandButtonSave")),
      ImageSave(add<Image>("ImageSave")),
      CommandButtonReset(add<CommandButton>("CommandButtonReset")),
      CommandButtonImport(add<CommandButton>("CommandButtonImport")),
      CommandButtonExit(add<CommandButton>("CommandButtonExit")),
      CommandButtonHelp(add<CommandButton>("CommandButtonHelp")) {
  // Enter in the phrase box adds the phrase, as long as ImageAddEntry does not cover the button.
  CommandButtonAddEntry.setDefault(true);
  ListBoxPhrases.Click.connect([this] { ListBoxPhrases_Click(); });
  TextBoxPhrase.Change.connect([this] { TextBoxPhrase_Change(); });
  // A covered button cannot be clicked.
  CommandButtonAddEntry.Click.connect([this] {
    if (!ImageAddEntry.visible()) CommandButtonAddEntry_Click();
  });
  CommandButtonDeleteEntry.Click.connect([this] {
    if (!ImageDeleteEntry.visible()) CommandButtonDeleteEntry_Click();
  });
  CommandButtonSave.Click.connect([this] {
    if (!ImageSave.visible()) Save();
  });
  CommandButtonReset.Click.connect([this] { CommandButtonReset_Click(); });
  CommandButtonImport.Click.connect([this] { CommandButtonImport_Click(); });
  CommandButtonExit.Click.connect([this] { closeBox(); });
  // Help is looked up by the form's name.
  CommandButtonHelp.Click.connect([this] { ShowHelp(ctx_, name()); });
}

// The key follows the language at the moment of each call, so Save, Reset and QueryClose all write
// to the current language's key.
const char* frmPhrases::key() const {
  return ctx_.state.german() ? "PhrasesDE" : "PhrasesEN";
}

void frmPhrases::UserForm_Initialize() {
  AddinContext& ctx = ctx_;
  ctx.state.loading = true;
  setCaption(ctx.text("Phrasenliste bearbeiten ", "Edit Phrase List "));
  LabelPhrase.setCaption(ctx.text("Neue Phrase:", "New Phrase:"));
  LabelPhrase.setAccelerator("N");
  const char* add = ctx.text("Eintrag hinzufügen", "Add entry");
  const char* remove =
      ctx.text("Eintrag löschen (+STRG=Alle löschen)", "Delete selected entry (+CTRL=Delete all)");
  const char* save = ctx.text("Änderungen speichern", "Save changes");
  CommandButtonAddEntry.setCaption(ctx.text("Hinzufügen", "Add"));
  CommandButtonAddEntry.setControlTipText(add);
  ImageAddEntry.setControlTipText(add);
  CommandButtonDeleteEntry.setCaption(ctx.text("Löschen", "Delete"));
  CommandButtonDeleteEntry.setControlTipText(remove);
  ImageDeleteEntry.setControlTipText(remove);
  CommandButtonSave.setCaption(ctx.text("Speichern", "Save"));
  CommandButtonSave.setControlTipText(save);
  ImageSave.setControlTipText(save);
  CommandButtonReset.setCaption(ctx.text("Standardwerte", "Defaults"));
  CommandButtonReset.setControlTipText(
      ctx.text("Auf Standardwerte zurücksetzen", "Reset to default values"));
  CommandButtonImport.setCaption(ctx.text("Englisch", "German"));
  CommandButtonImport.setControlTipText(
      ctx.text("Englische Phrasen importieren", "Import German phrases"));
  CommandButtonExit.setCaption(ctx.text("Schliessen", "Close"));
  CommandButtonExit.setControlTipText(ctx.text("Schliessen", "Close"));
  CommandButtonHelp.setCaption(ctx.text("Hilfe", "Help"));
  CommandButtonHelp.setControlTipText(ctx.text("Hilfe", "Help"));

  phrases_ = splitList(ctx.settings.get("Options", key()));
  // True when the stored list gave no phrases; while it stays true, declining to save on close
  // writes an empty value for the key.
  defaulted_ = phrases_.empty();
  // Start covered: Add because the phrase box is empty, Save because nothing has changed, and
  // Delete only when there is nothing to delete.
  ImageAddEntry.setVisible(true);
  ImageSave.setVisible(true);
  ImageDeleteEntry.setVisible(phrases_.empty());
  ShowList();
  // Only from now on do list clicks fill the phrase box.
  ctx.state.loading = false;
}

void frmPhrases::ShowList() {
  // Rows are rebuilt from phrases_ after SortArray, so the list box shows phrases_ in its order
  // after that call.
  SortArray(phrases_);
  ListBoxPhrases.clear();
  for (const std::string& phrase : phrases_) ListBoxPhrases.addItem(phrase);
}

void frmPhrases::Changed() {
  // Uncovering Save is the only mark of unsaved changes; QueryClose reads it back through
  // ImageSave.visible().
  ImageSave.setVisible(false);
}

void frmPhrases::FocusPhrase() {
  moveFocus(TextBoxPhrase);
}

bool frmPhrases::Contains(const std::string& phrase) const {
  // The comparison is exact and case-sensitive, so "Attached" is not a duplicate of "attached".
  return std::find(phrases_.begin(), phrases_.end(), phrase) != phrases_.end();
}

void frmPhrases::Save() {
  ctx_.settings.set("Options", key(), joined(phrases_));
  defaulted_ = false;
  ImageSave.setVisible(true);
}

void frmPhrases::ListBoxPhrases_Click() {
  // A listIndex() below 0 means no row is selected.
  if (ctx_.state.loading || ListBoxPhrases.listIndex() < 0) return;
  TextBoxPhrase.setText(ListBoxPhrases.list(ListBoxPhrases.listIndex()));
  FocusPhrase();
}

void frmPhrases::TextBoxPhrase_Change() {
  ImageAddEntry.setVisible(trimmed(TextBoxPhrase.text()).empty());
}

void frmPhrases::CommandButtonAddEntry_Click() {
  // The phrase is taken as typed, untrimmed, both for the duplicate test and for the list.
  const std::string phrase = TextBoxPhrase.text();
  if (Contains(phrase)) {
    MsgBox(ctx_,
           ctx_.state.german() ? "Die eingegebene Phrase \"" + phrase + "\" existiert schon."
                               : "The entered phrase \"" + phrase + "\" already exists.",
           vbCritical, ctx_.text("Phrase hinzufügen", "Add Phrase"));
    FocusPhrase();
    return;
  }
  phrases_.push_back(phrase);
  TextBoxPhrase.setText("");
  ShowList();
  ImageDeleteEntry.setVisible(false);
  Changed();
}

void frmPhrases::CommandButtonDeleteEntry_Click() {
  AddinContext& ctx = ctx_;
  // Holding Ctrl during the click empties the whole list after a Yes; No leaves it as it is.
  if (GetCtrlKey(ctx)) {
    if (MsgBox(ctx,
               ctx.text("Möchten Sie wirklich alle Phrasen löschen?",
                        "Do you really want to delete all phrases?"),
               vbYesNo + vbExclamation + vbDefaultButton2,
               ctx.text("Alle Phrasen löschen", "Delete all phrases")) == vbYes) {
      ListBoxPhrases.clear();
      // Cleared only in memory; the stored key changes on Save or on a Yes when closing.
      phrases_.clear();
      ImageDeleteEntry.setVisible(true);
    }
  } else if (ListBoxPhrases.listIndex() < 0) {
    MsgBox(
        ctx,
        ctx.text("Bitte markieren Sie zum Löschen eine Phrase in der Liste (+STRG=Alle löschen).",
                 "To delete a phrase please select one of the list (+CTRL=Delete all)."),
        vbCritical, ctx.text("Phrase löschen", "Delete phrase"));
  } else {
    // After the row goes, phrases_ is read back from the remaining rows rather than erased by
    // index.
    ListBoxPhrases.removeItem(ListBoxPhrases.listIndex());
    phrases_.clear();
    for (int row = 0; row < ListBoxPhrases.listCount(); ++row)
      phrases_.push_back(ListBoxPhrases.list(row));
    if (phrases_.empty()) ImageDeleteEntry.setVisible(true);
  }
  FocusPhrase();
  Changed();
}

void frmPhrases::CommandButtonReset_Click() {
  AddinContext& ctx = ctx_;
  // An empty list loads the defaults without asking.
  if (!phrases_.empty() &&
      MsgBox(ctx,
             ctx.text("Alle Phrasen löschen und Standardwerte laden?",
                      "Delete all phrases and load default values?"),
             vbYesNo + vbExclamation + vbDefaultButton2,
             ctx.text("Standardwerte laden", "Load default values")) != vbYes) {
    return;
  }
  const std::string defaults = DefaultPhrases(ctx.state.german());
  // The defaults are written at once, before any Save, and defaulted_ is set last so that
  // declining to save on close empties the key again.
  ctx.settings.set("Options", key(), defaults);
  phrases_ = splitList(defaults);
  ShowList();
  ImageDeleteEntry.setVisible(false);
  Changed();
  defaulted_ = true;
}

void frmPhrases::CommandButtonImport_Click() {
  AddinContext& ctx = ctx_;
  const char* title = ctx.text("Englische Phrasen importieren", "Import German phrases");
  if (!phrases_.empty() &&
      MsgBox(ctx,
             ctx.text("Möchten Sie die englischen Phrasen zusätzlich importieren?",
                      "Do you want to add the German phrases too?"),
             vbYesNo + vbQuestion + vbDefaultButton2, title) != vbYes) {
    return;
  }
  // Uses the other language's stored list, or its defaults when that list is empty.
  const bool otherGerman = !ctx.state.german();
  std::string other = ctx.settings.get("Options", otherGerman ? "PhrasesDE" : "PhrasesEN");
  if (other.empty()) other = DefaultPhrases(otherGerman);
  int added = 0;
  for (const std::string& phrase : splitList(other)) {
    // Phrases already present are skipped: "a;b;c" against a list holding "b" ends with added at
    // 2.
    if (Contains(phrase)) continue;
    phrases_.push_back(phrase);
    ++added;
  }
  // When nothing is new, the list and the Save cover stay untouched.
  if (added == 0) {
    MsgBox(ctx,
           ctx.text("Es wurden keine neuen Phrasen hinzugefügt.", "No new phrases were added."),
           vbInformation, title);
    return;
  }
  ShowList();
  ImageDeleteEntry.setVisible(false);
  Changed();
  MsgBox(ctx,
         std::string(ctx.text("Hinzugefügte Phrasen: ", "Added phrases: ")) + std::to_string(added),
         vbInformation, title);
}

void frmPhrases::UserForm_QueryClose(bool& cancel, int) {
  AddinContext& ctx = ctx_;
  // A hidden ImageSave means unsaved changes; the question offers Yes to save, No to discard or
  // Cancel to stay open.
  if (!ImageSave.visible()) {
    const int answer = MsgBox(ctx, ctx.text("Änderungen speichern?", "Save changes?"),
                              vbYesNoCancel + vbQuestion, "Quillbox");
    if (answer == vbCancel) {
      // Vetoes the close and skips setting the switch.
      cancel = true;
      return;
    }
    // On Yes or No the close goes on, and the switch set afterwards follows the rows shown, saved
    // or not.
    if (answer == vbYes) {
      Save();
    } else if (defaulted_) {
      ctx.settings.set("Options", key(), "");
    }
  }
  // The settings' switch of the missing-attachment check follows the list.
  ctx.settings.setBool("Options", "OptionsCheckBoxWarnMissingAttachments",
                       ListBoxPhrases.listCount() > 0);
}

}  // namespace qb
