/*
 * Gives the captions of message box answers and of file dialog parts, in German or English by the
 * Language. "OK" is the same in both.
 */
#include "linux/qt/DialogTexts.h"

#include "forms/MessageBox.h"

namespace qb::qt {

namespace {

QString pick(Language language, const char* german, const char* english) {
  // The literals are UTF-8, as the umlaut in "Öffnen" needs, so fromUtf8 keeps them intact. Any
  // language but German gets English.
  return QString::fromUtf8(language == Language::German ? german : english);
}

}  // namespace

QString answerText(int answer, Language language) {
  switch (answer) {
    case forms::vbOK:
      return QStringLiteral("OK");
    case forms::vbCancel:
      // vbCancel and vbAbort both read "Abbrechen" in German, while English tells them apart.
      return pick(language, "Abbrechen", "Cancel");
    case forms::vbAbort:
      return pick(language, "Abbrechen", "Abort");
    case forms::vbRetry:
      return pick(language, "Wiederholen", "Retry");
    case forms::vbIgnore:
      return pick(language, "Ignorieren", "Ignore");
    case forms::vbYes:
      return pick(language, "Ja", "Yes");
    case forms::vbNo:
      return pick(language, "Nein", "No");
  }
  // An answer constant the switch does not list gives an empty QString.
  return {};
}

QString dialogText(DialogText text, Language language) {
  switch (text) {
    case DialogText::OK:
      return QStringLiteral("OK");
    case DialogText::Cancel:
      return pick(language, "Abbrechen", "Cancel");
    case DialogText::Open:
      return pick(language, "Öffnen", "Open");
    case DialogText::Save:
      return pick(language, "Speichern", "Save");
    case DialogText::Choose:
      return pick(language, "Auswählen", "Choose");
    case DialogText::FileName:
      return pick(language, "Dateiname:", "File name:");
    case DialogText::FileType:
      return pick(language, "Dateityp:", "Files of type:");
    case DialogText::LookIn:
      return pick(language, "Suchen in:", "Look in:");
    case DialogText::Folder:
      return pick(language, "Ordner:", "Folder:");
  }
  // A DialogText value the switch does not list gives an empty QString.
  return {};
}

}  // namespace qb::qt
