#pragma once

// Captions and tips of the swap-out rule controls that the expert and the beginner settings
// dialogs both show, German first as ctx.text takes them.
namespace qb {

struct DialogText {
  const char* german;
  const char* english;
};

// The check box `ReceiveSwapOutCheckBoxSaveFolder`: file into the rule's folder, or ask for a
// place for every attachment when it is cleared.
inline constexpr DialogText kSaveFolderCaption{"Anlagen speichern in:", "Save attachments in:"};
inline constexpr DialogText kSaveFolderTip{"Wenn deaktiviert -> Ordner beim Speichern wählen",
                                           "If deactivated -> Choose folder before saving"};

}  // namespace qb
