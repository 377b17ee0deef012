/*
 * Maps a policy name to an AnswerPolicy and back, and picks the button a message box gets under
 * that policy. policyAnswer ranks candidate answers for each policy, and firstOffered takes the
 * first one the box offers, falling back on the box's default answer.
 */
#include "linux/console/AnswerPolicy.h"

#include <algorithm>
#include <cctype>

namespace qb::console {

using namespace forms;

std::optional<AnswerPolicy> parseAnswerPolicy(const std::string& text) {
  std::string word(text);
  // Lowered first, so "YES" and "Yes" both give Yes. The cast through unsigned char keeps tolower
  // defined for bytes above 127.
  std::transform(word.begin(), word.end(), word.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (word == "default") return AnswerPolicy::Default;
  if (word == "yes") return AnswerPolicy::Yes;
  if (word == "no") return AnswerPolicy::No;
  if (word == "cancel") return AnswerPolicy::Cancel;
  return std::nullopt;
}

std::string policyName(AnswerPolicy policy) {
  switch (policy) {
    case AnswerPolicy::Default:
      return "default";
    case AnswerPolicy::Yes:
      return "yes";
    case AnswerPolicy::No:
      return "no";
    case AnswerPolicy::Cancel:
      return "cancel";
  }
  return "";
}

namespace {

// The first of the wanted answers that the box offers.
int firstOffered(const MessageBox& box, std::initializer_list<int> wanted) {
  for (int answer : wanted) {
    if (box.offers(answer)) return answer;
  }
  return box.defaultAnswer();
}

}  // namespace

int policyAnswer(const MessageBox& box, AnswerPolicy policy) {
  switch (policy) {
    case AnswerPolicy::Default:
      return box.defaultAnswer();
    case AnswerPolicy::Yes:
      return firstOffered(box, {vbYes, vbOK, vbRetry});
    // A Yes/No box gets vbNo and an OK/Cancel box vbCancel. An OK-only box falls through to vbOK.
    case AnswerPolicy::No:
      return firstOffered(box, {vbNo, vbIgnore, vbCancel, vbOK});
    case AnswerPolicy::Cancel:
      // Cancel prefers stopping: an Abort/Retry/Ignore box gets vbAbort, and a Yes/No box, having
      // no Cancel, gets vbNo.
      return firstOffered(box, {vbCancel, vbAbort, vbNo, vbOK});
  }
  return box.defaultAnswer();
}

}  // namespace qb::console
