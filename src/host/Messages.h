#pragma once

#include <string>

#include "host/AddinContext.h"

namespace qb {

// Shows a message box of the add-in (style as MsgBox takes it: buttons + icon + default
// button) and answers the button chosen. An empty title gives "Quillbox".
int MsgBox(AddinContext& ctx, const std::string& prompt, int style, const std::string& title = "");

}  // namespace qb
