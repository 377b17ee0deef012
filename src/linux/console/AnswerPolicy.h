#pragma once

#include <optional>
#include <string>

#include "forms/MessageBox.h"

namespace qb::console {

// How the command line answers message boxes when nobody is there to ask: the box's default
// button, or the caller's standing answer mapped onto the buttons the box has.
enum class AnswerPolicy { Default, Yes, No, Cancel };

// "default", "yes", "no", "cancel" (any letter case); none for anything else.
std::optional<AnswerPolicy> parseAnswerPolicy(const std::string& text);
std::string policyName(AnswerPolicy policy);

// The answer the policy takes on this box. Yes means go ahead (OK, Yes, Retry); No means do not
// do this one but go on (Cancel where a box has neither No nor Ignore); Cancel means stop
// (Cancel, Abort; No on a Yes/No box, which cannot be cancelled). An OK-only box is always OK.
int policyAnswer(const forms::MessageBox& box, AnswerPolicy policy);

}  // namespace qb::console
