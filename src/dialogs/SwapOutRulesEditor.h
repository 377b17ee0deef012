#pragma once

#include <string>
#include <string_view>

#include "host/AddinContext.h"

namespace qb::forms {
class Form;
}

// The rule editor of the expert dialog's Receive page ("Save to disk"): the ordered attachment
// rules of the recipient entry the dialog shows, edited on a working copy that the dialog's save
// copies back, and the three buttons that pick an Outlook folder for an entry. The functions act
// on the dialog's controls by their names; the entry shown is the text of "RecipientComboBox",
// and an edit marks the dialog as changed by hiding "ImageSave".
namespace qb {

// The area the rule controls take on their page, in points.
inline constexpr double kSwapOutRulesWidth = 330;
inline constexpr double kSwapOutRulesHeight = 170;

// Puts the rule controls on `form` inside `parent` (a page), their area's top-left corner at
// (left, top), and connects their events. The expert dialog calls it once as it builds itself.
void AddSwapOutRuleControls(AddinContext& ctx, forms::Form& form, const std::string& parent,
                            double left, double top);

// Captions, tips and the two lists (action, existing files) of the rule controls in the current
// language; the lists keep their selection.
void SetLanguageSwapOutRules(AddinContext& ctx, forms::Form& form);

// The enabling rules of the rule controls (the action decides what the save folder, the
// existing-files list and the printer button offer).
void SetSwapOutRuleControls(AddinContext& ctx, forms::Form& form);

// Rebuilds the working copy from the entry's committed rules and shows it.
void ReceiveSwapOutRulesLoad(AddinContext& ctx, forms::Form& form, const std::string& entry);

// Copies an entry's rules: "ToTmp" from the committed rules to the working copy, "ToOriginal"
// back (the dialog's save).
void CopyRules(AddinContext& ctx, const std::string& entry, std::string_view direction);

// The folder buttons: each asks for an Outlook folder and stores it for the entry at once.
void ReceiveOptionsSaveFolder(AddinContext& ctx, forms::Form& form, const std::string& entry);
void ReceiveOptionsSaveVcardsFolder(AddinContext& ctx, forms::Form& form, const std::string& entry);
void SendOptionsSentMessageFolder(AddinContext& ctx, forms::Form& form, const std::string& entry);

// Opens the dialog that moves the attachments folder of a rule.
void ReceiveSwapOutSaveFolderMove(AddinContext& ctx);

}  // namespace qb
