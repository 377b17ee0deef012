/*
 * Answers the program's dialogs on a run without a terminal. Each call picks an answer without
 * asking and reports the dialog and its answer as one block on the error stream through write.
 * Message boxes follow policy_, input boxes take their proposal, file and folder dialogs are
 * cancelled, and a modal form is closed or hidden. lastInput_ is the only state carried from one
 * call to the next.
 */
#include "linux/console/ConsoleAnswers.h"

#include "forms/Form.h"
#include "linux/console/ConsoleText.h"

namespace qb::console {

using namespace forms;

namespace {

std::string iconKind(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Critical:
      return "error";
    case MsgIcon::Exclamation:
      return "warning";
    case MsgIcon::Question:
      return "question";
    case MsgIcon::Information:
      return "information";
    case MsgIcon::None:
      return "message";
  }
  return "message";
}

std::string buttonList(const MessageBox& box) {
  std::string list;
  for (int answer : box.answers()) list += (list.empty() ? "" : "/") + answerName(answer);
  return list;
}

std::string titleOr(const std::string& title) {
  return title.empty() ? kDefaultTitle : title;
}

}  // namespace

void ConsoleAnswers::write(const std::string& block) {
  err_ << block;
  // Flushed with each block, so the report is out before the answer takes effect.
  err_.flush();
}

int ConsoleAnswers::msgBox(const MessageBox& box) {
  int answer = policyAnswer(box, policy_);
  // why tells the reader whether the box's own default or the standing policy chose, for example
  // "policy no".
  std::string why = policy_ == AnswerPolicy::Default ? "default" : "policy " + policyName(policy_);
  write(messageBlock(titleOr(box.title), iconKind(box.icon), box.prompt,
                     buttonList(box) + ": " + answerName(answer) + " (" + why + ")"));
  return answer;
}

// The proposal is the answer; but a question asked again with the same proposal would get
// the same answer for ever (a name too long for its folder is proposed again as it was), so
// the repeat is cancelled.
std::string ConsoleAnswers::inputBox(const InputBox& box) {
  // The NUL separators keep the fields apart, so title "a" with prompt "bc" differs from title
  // "ab" with prompt "c".
  std::string key = box.title + '\0' + box.prompt + '\0' + box.defaultText;
  bool repeated = key == lastInput_;
  lastInput_ = key;
  // lastInput_ is updated either way, so every back-to-back repeat of the same key is cancelled.
  // Any different question in between makes the next one answered again.
  std::string answer = repeated ? "" : box.defaultText;
  std::string why = repeated ? "cancelled: asked again" : "default";
  write(messageBlock(titleOr(box.title), "input", box.prompt, "\"" + answer + "\" (" + why + ")"));
  return answer;
}

std::vector<std::string> ConsoleAnswers::fileDialog(const FileDialog& dialog) {
  std::string kind = dialog.kind == FileDialog::Kind::Save ? "save file" : "open file";
  write(messageBlock(titleOr(dialog.title), kind, dialog.initialName, "cancelled (no terminal)"));
  return {};
}

std::string ConsoleAnswers::folderDialog(const FolderDialog& dialog) {
  write(messageBlock(titleOr(dialog.title), "choose folder", dialog.prompt,
                     "cancelled (no terminal)"));
  return "";
}

void ConsoleAnswers::showForm(Form& form, ShowMode mode) {
  // Only a modal show is answered and reported; a modeless form is left as it is.
  if (mode == ShowMode::Modeless) return;
  std::string name = form.name() + " \"" + form.caption() + "\"";
  write(messageBlock(kDefaultTitle, "dialog", name, "closed by its close box (no terminal)"));
  // When closeBox() is true the first block stands. Otherwise a second block corrects it and the
  // form is hidden instead.
  if (form.closeBox()) return;
  write(messageBlock(kDefaultTitle, "dialog", name, "stayed open; hidden"));
  form.hide();
}

}  // namespace qb::console
