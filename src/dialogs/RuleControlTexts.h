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

// The rest of the rule controls of the expert dialog's "Save to disk" page.
namespace qb {

inline constexpr DialogText kRulesCaption{"Regeln:", "Rules:"};
inline constexpr DialogText kRulesMoveTip{"Regel verschieben", "Move rule"};
inline constexpr DialogText kRulesAddTip{"Regel hinzufügen...", "Add rule..."};
inline constexpr DialogText kRulesCopyTip{"Markierte Regel kopieren...", "Copy selected rule..."};
inline constexpr DialogText kRulesDeleteTip{"Regel löschen (+STRG=Alle Löschen)",
                                            "Delete rule (+CTRL=Delete all)"};
inline constexpr DialogText kPatternCaption{"Dateiname enthält:", "Filename contains:"};
inline constexpr DialogText kPatternTip{"Platzhalter * und ? erlaubt (z. B. *.pdf oder *.*)",
                                        "Placeholder * and ? allowed (e. g. *.pdf or *.*)"};
inline constexpr DialogText kActionCaption{"Aktion:", "Action:"};
inline constexpr DialogText kActions[] = {{"Speichern", "Save"},
                                          {"Drucken", "Print"},
                                          {"Speichern+Drucken", "Save+Print"},
                                          {"Löschen", "Delete"},
                                          {"Benutzer fragen", "Ask user"},
                                          {"Kopieren", "Copy"}};
inline constexpr DialogText kFilingTip{"Ablage einrichten...", "Set up filing..."};
inline constexpr DialogText kExistingFilesCaption{"Vorhandene Anlagen:", "Existing attachments:"};
inline constexpr DialogText kExistingFiles[] = {
    {"Nummerieren (z. B. \"Bild (1).jpg\", \"Bild (2).jpg\")",
     "Number (e. g. \"Picture (1).jpg\", \"Picture (2).jpg\")"},
    {"Überspringen", "Skip"},
    {"Ersetzen", "Replace"},
    {"Benutzer fragen", "Ask user"}};

}  // namespace qb
