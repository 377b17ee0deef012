#pragma once

#include <QString>

namespace qb::qt {

// The add-in's language: its dialogs speak it whatever language the desktop speaks.
enum class Language { German, English };

// The text of a message box button for an answer (vbOK to vbNo), as the add-in's language
// writes it ("Ja", "Nein", "Abbrechen", ...).
QString answerText(int answer, Language language);

// The texts of the input box and the pickers.
enum class DialogText { OK, Cancel, Open, Save, Choose, FileName, FileType, LookIn, Folder };
QString dialogText(DialogText text, Language language);

}  // namespace qb::qt
