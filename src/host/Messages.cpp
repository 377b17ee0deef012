/*
 * Hands a message box request to the forms layer's user interface and returns its answer.
 */
#include "host/Messages.h"

#include "forms/UserInterface.h"

namespace qb {

int MsgBox(AddinContext& ctx, const std::string& prompt, int style, const std::string& title) {
  return forms::MsgBox(ctx.forms.ui(), prompt, style, title);
}

}  // namespace qb
