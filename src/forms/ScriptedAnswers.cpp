/*
 * Plays the test's queued answers against what the add-in shows and records every showing in a
 * transcript. Each UI call builds a Shown entry and hands it to take, which appends it to the
 * transcript before matching it against the front of the queue; answered then writes the answer
 * into the last transcript entry. Every mismatch goes through fail, which stores the problem for
 * verify and throws ScriptError. Modal forms are driven step by step by play until their script
 * ends.
 */
#include "forms/ScriptedAnswers.h"

#include "forms/Form.h"
#include "forms/UserActions.h"

namespace qb::forms {

namespace {

std::string kindText(Shown::Kind kind) {
  switch (kind) {
    case Shown::Kind::MessageBox:
      return "msgbox";
    case Shown::Kind::InputBox:
      return "inputbox";
    case Shown::Kind::FileDialog:
      return "file dialog";
    case Shown::Kind::FolderDialog:
      return "folder dialog";
    case Shown::Kind::Form:
      return "form";
  }
  return "";
}

// Line breaks as "\n", so that one entry stays one line.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A CR LF pair becomes one \n: the CR is skipped and the LF written, and a lone CR also
    // becomes \n, so "a\r\nb" gives "a\nb" with a literal backslash and n.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i] == '\n' || text[i] == '\r' ? std::string("\\n") : std::string(1, text[i]);
  }
  return out + "\"";
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  // No separator before the first part: {"a","b"} gives "a;b", and no parts give "".
  for (const std::string& part : parts) out += (out.empty() ? "" : ";") + part;
  return out;
}

std::string closedHow(const Form& form) {
  // A loaded form reads "still open" or "hidden"; an unloaded one reads "close box" when its close
  // mode was vbFormControlMenu, else "unloaded".
  if (form.loaded()) return form.shown() ? "still open" : "hidden";
  return form.closeMode() == vbFormControlMenu ? "close box" : "unloaded";
}

}  // namespace

std::string describe(const Shown& s) {
  std::string line = kindText(s.kind) + " ";
  switch (s.kind) {
    case Shown::Kind::MessageBox:
      line += quoted(s.title) + " [" + s.buttons + (s.icon.empty() ? "" : ", " + s.icon) +
              ", default " + std::to_string(s.defaultButton) + "] " + quoted(s.text);
      break;
    case Shown::Kind::InputBox:
      line += quoted(s.title) + " " + quoted(s.text) + " default " + quoted(s.defaultText);
      break;
    case Shown::Kind::FileDialog:
      line += "(" + s.buttons + ") " + quoted(s.title) + " name " + quoted(s.defaultText);
      break;
    case Shown::Kind::FolderDialog:
      line += quoted(s.title) + " " + quoted(s.text);
      break;
    case Shown::Kind::Form:
      line += s.buttons + " " + quoted(s.text);
      break;
  }
  // An entry whose answer was never recorded, because a check failed first, shows as not answered.
  if (!s.answered) return line + " -> (not answered)";
  // Message box answers are button names and stay unquoted; other answers are quoted text.
  return line + " -> " + (s.kind == Shown::Kind::MessageBox ? s.answer : quoted(s.answer));
}

void ScriptedAnswers::answerMsgBox(int answer, const std::string& expectText) {
  queue_.push_back({Shown::Kind::MessageBox, expectText, answer, {}, nullptr});
}

void ScriptedAnswers::answerInputBox(const std::string& text, const std::string& expectText) {
  queue_.push_back({Shown::Kind::InputBox, expectText, 0, {text}, nullptr});
}

void ScriptedAnswers::answerFileDialog(const std::vector<std::string>& paths,
                                       const std::string& expectText) {
  queue_.push_back({Shown::Kind::FileDialog, expectText, 0, paths, nullptr});
}

void ScriptedAnswers::answerFolderDialog(const std::string& folder, const std::string& expectText) {
  queue_.push_back({Shown::Kind::FolderDialog, expectText, 0, {folder}, nullptr});
}

FormScript& ScriptedAnswers::answerForm(const std::string& formName) {
  auto script = std::make_shared<FormScript>(formName);
  // The queue entry owns the script through a shared_ptr; the returned reference lets the test add
  // steps before the form is shown.
  queue_.push_back({Shown::Kind::Form, "", 0, {}, script});
  return *script;
}

std::vector<std::string> ScriptedAnswers::messages() const {
  std::vector<std::string> prompts;
  for (const Shown& s : transcript_) {
    if (s.kind == Shown::Kind::MessageBox) prompts.push_back(s.text);
  }
  return prompts;
}

void ScriptedAnswers::verify() const {
  std::string report;
  for (const std::string& problem : problems_) report += "\n  " + problem;
  for (const Answer& unused : queue_) {
    // A form answer also names the form it was meant for.
    std::string what = unused.script ? " for " + unused.script->formName() : "";
    report += "\n  unused answer: " + kindText(unused.kind) + what;
  }
  // Nothing is thrown when there were no problems and the queue was used up.
  if (!report.empty()) throw ScriptError("the scripted answers did not play out:" + report);
}

void ScriptedAnswers::answered(const std::string& answer) {
  // Precondition: take has already pushed the entry this answer belongs to.
  transcript_.back().answer = answer;
  transcript_.back().answered = true;
}

void ScriptedAnswers::fail(const std::string& problem) {
  problems_.push_back(problem);
  // The problem is stored before throwing, so verify still reports it if the exception is caught
  // on the way.
  throw ScriptError(problem);
}

ScriptedAnswers::Answer ScriptedAnswers::take(Shown::Kind kind, const std::string& lookedAt,
                                              Shown& shown) {
  shown.kind = kind;
  // The entry is recorded before any check, so even an unexpected showing appears in the
  // transcript, unanswered.
  transcript_.push_back(shown);
  if (queue_.empty()) fail("unexpected " + describe(shown));
  Answer next = queue_.front();
  if (next.kind != kind) fail("expected a " + kindText(next.kind) + ", got " + describe(shown));
  // An empty expectText matches anything, since find returns 0 for an empty needle. lookedAt is
  // the prompt, a file dialog's title, a folder dialog's title and prompt joined by a line break,
  // or "" for a form.
  if (lookedAt.find(next.expectText) == std::string::npos) {
    fail("expected " + quoted(next.expectText) + " in " + describe(shown));
  }
  // Only a matching answer is consumed; after a failure it stays queued and verify lists it as
  // unused.
  queue_.pop_front();
  return next;
}

int ScriptedAnswers::msgBox(const MessageBox& box) {
  Shown shown{Shown::Kind::MessageBox, box.title,         box.prompt, buttonsName(box.buttons),
              iconName(box.icon),      box.defaultButton, "",         ""};
  Answer answer = take(Shown::Kind::MessageBox, box.prompt, shown);
  // The answer is recorded before the offers check, so the transcript shows what was tried, such
  // as Retry on a YesNo box.
  answered(answerName(answer.button));
  if (!box.offers(answer.button)) {
    fail("answer " + std::to_string(answer.button) + " is no button of " + describe(shown));
  }
  return answer.button;
}

std::string ScriptedAnswers::inputBox(const InputBox& box) {
  Shown shown{Shown::Kind::InputBox, box.title, box.prompt, "", "", 0, box.defaultText, ""};
  Answer answer = take(Shown::Kind::InputBox, box.prompt, shown);
  // A matching InputBox answer holds one text, as answerInputBox queues it.
  answered(answer.texts.front());
  return answer.texts.front();
}

std::vector<std::string> ScriptedAnswers::fileDialog(const FileDialog& dialog) {
  std::string kind = dialog.kind == FileDialog::Kind::Save ? "save" : "open";
  Shown shown{Shown::Kind::FileDialog, dialog.title, "", kind, "", 0, dialog.initialName, ""};
  Answer answer = take(Shown::Kind::FileDialog, dialog.title, shown);
  answered(joined(answer.texts));
  // Several paths are allowed only for an Open dialog with multiSelect; an empty list, a cancel,
  // passes.
  if (answer.texts.size() > 1 && !(dialog.multiSelect && dialog.kind == FileDialog::Kind::Open)) {
    fail("several paths for a single-choice " + describe(transcript_.back()));
  }
  return answer.texts;
}

std::string ScriptedAnswers::folderDialog(const FolderDialog& dialog) {
  Shown shown{
      Shown::Kind::FolderDialog, dialog.title, dialog.prompt, "", "", 0, dialog.initialFolder, ""};
  Answer answer = take(Shown::Kind::FolderDialog, dialog.title + "\n" + dialog.prompt, shown);
  answered(answer.texts.front());
  return answer.texts.front();
}

void ScriptedAnswers::showForm(Form& form, ShowMode mode) {
  Shown shown{Shown::Kind::Form, "", form.caption(), form.name(), "", 0, "", ""};
  // Modeless forms take no queued answer and are not driven; the test works them through the user
  // actions.
  if (mode == ShowMode::Modeless) {
    transcript_.push_back(shown);
    answered("modeless");
    return;
  }
  Answer answer = take(Shown::Kind::Form, "", shown);
  // The index is kept because the script's steps may show further boxes that push entries, after
  // which back() is no longer this form's entry.
  std::size_t entry = transcript_.size() - 1;
  const FormScript& script = *answer.script;
  // The script may name the form by its name or its flag name, compared with sameName.
  if (!sameName(script.formName(), form.name()) && !sameName(script.formName(), form.flagName())) {
    fail("expected form " + script.formName() + ", got " + describe(shown));
  }
  play(form, script);
  transcript_[entry].answer = closedHow(form);
  transcript_[entry].answered = true;
}

void ScriptedAnswers::play(Form& form, const FormScript& script) {
  for (const FormScript::Step& step : script.steps()) {
    // Each step needs the form on screen; a form closed by an earlier step fails at the next step.
    if (!form.shown()) fail(form.name() + " closed before the step \"" + step.description + "\"");
    try {
      step.run(form);
    } catch (const ActionRefused& refused) {
      // The form is hidden before failing, so a refused step does not leave it on screen.
      form.hide();
      fail(form.name() + ": the step \"" + step.description + "\" was refused: " + refused.what());
    }
  }
  // A script must end with its form closed; a form left open is hidden and reported.
  if (form.shown()) {
    form.hide();
    fail(form.name() + " is still open after its script");
  }
}

}  // namespace qb::forms
