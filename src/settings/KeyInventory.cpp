/*
 * Holds the table of every setting the program knows, each entry naming an application root, a
 * section, a key and a fallback value, and answers which entry a requested setting falls under.
 * Section patterns use "*" for exactly one path level, such as a recipient entry or a rule name,
 * and a key may end in "*" to cover a family of keys. FindSettingKey folds the request to lower
 * case and returns a cached answer when it has one. Otherwise searchSettingKey scans the table,
 * where an exact key wins over a family pattern. DefaultOf turns the result into the fallback
 * string, which is empty when nothing matches.
 */
#include "settings/KeyInventory.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_map>
#include <vector>

#include "settings/SettingsStore.h"

namespace qb::settings {
namespace {

// The application roots the entries name: K heads the first four entries and Q every other one;
// requests are compared against them ignoring case.
constexpr std::string_view Q = "Korvex\\Quillbox";
constexpr std::string_view K = "Korvex";
// B fills the entries' fifth field; in the table it follows the fallbacks "True" and "False".
constexpr bool B = true;

// Recipient entry sections; "*" is the entry (an address, "@domain" or the default entry).
constexpr std::string_view kReceive = "Recipients\\*\\ReceiveSettings";
// Like kReceive, a three-level pattern: "Recipients\\@x.com\\SendSettings" matches it, and
// "Recipients\\SendSettings" does not.
constexpr std::string_view kSend = "Recipients\\*\\SendSettings";
constexpr std::string_view kReply = "Recipients\\*\\ReplySettings";
constexpr std::string_view kForward = "Recipients\\*\\ForwardSettings";
constexpr std::string_view kRules = "Recipients\\*\\SwapOutRules";
// One level deeper than kRules, for the rule's name: "Recipients\\x\\SwapOutRules\\r" matches
// kRule, while "Recipients\\x\\SwapOutRules" matches only kRules.
constexpr std::string_view kRule = "Recipients\\*\\SwapOutRules\\*";
// Same shape as kRules under TmpSwapOutRules, and the table gives both a single "Rules" key with
// an empty fallback.
constexpr std::string_view kTmpRules = "Recipients\\*\\TmpSwapOutRules";
// Mirrors kRule, so the temporary rules carry the same rule keys as the stored ones.
constexpr std::string_view kTmpRule = "Recipients\\*\\TmpSwapOutRules\\*";
// PathSettings gets its own "ComboBox*" family and a "ComboBoxDateFormat" key.
constexpr std::string_view kPathSettings = "Recipients\\*\\PathSettings";

// clang-format off
constexpr SettingKey kKeys[] = {
    // Shared with the maker's other tools.
    {K, "General", "hwndOutlook", "0"},
    {K, "Settings", "AutoUpdate", "On"},
    {K, "Settings", "DisableFolderCheck", "False", B},
    {K, "Temp", "*", "False", B},

    // State and hand-over.
    {Q, "General", "AddInLoaded", "False", B},
    {Q, "General", "Language", ""},
    {Q, "General", "FirstRun", "True", B},
    {Q, "General", "ShowUpdateHint", "True", B},
    {Q, "General", "ShowSaveMailHint", "True", B},
    {Q, "General", "Update150", "False", B},
    {Q, "General", "Update151", "False", B},
    {Q, "General", "Mode", "Beginner"},
    {Q, "General", "Debug", "False", B},
    {Q, "General", "Simulate2010", "False", B},
    {Q, "General", "SHIFT", "False", B},
    {Q, "General", "CTRL", "False", B},
    {Q, "General", "SaveEmails", "False", B},
    {Q, "General", "Action", ""},
    {Q, "General", "UserAction", "-1"},
    {Q, "General", "AttachmentsAskUser", ""},
    {Q, "General", "SendBackAction", "Forward"},
    {Q, "General", "ChoosenAttachments", ""},
    {Q, "General", "Attachment", ""},
    {Q, "General", "CheckBoxSubFolder", "False", B},
    {Q, "General", "ChoosePrinter", ""},
    {Q, "General", "Printer", ""},
    {Q, "General", "LastPrinter", ""},
    {Q, "General", "LastSavedAttachment", ""},
    {Q, "General", "LastMoveToFolder", ""},
    {Q, "General", "LastStoreWarning", ""},
    {Q, "General", "StoreWarningMessage", ""},
    {Q, "General", "NewLocation", ""},
    {Q, "General", "NewSubject", ""},
    {Q, "General", "OriginalMailEntryID", ""},
    {Q, "General", "OriginalMailStoreID", ""},
    {Q, "General", "OutlookOriginalSecureTempfolder", ""},
    {Q, "General", "PathSettingsMultiPage1", ""},
    {Q, "General", "frm*", ""},
    {Q, "General\\StoreWarning", "Stores", "0"},
    {Q, "General\\StoreWarning", "Store*", ""},

    // User options.
    {Q, "Options", "CheckBoxDelayProcess", "True", B},
    {Q, "Options", "TextBoxDelay", "2"},
    {Q, "Options", "CheckBoxDeleteSentAttachments", "False", B},
    {Q, "Options", "WatchedFolders", ""},
    {Q, "Options", "OptionsCheckBoxWatchInBox", "False", B},
    {Q, "Options", "OptionsCheckBoxMenuBar", "True", B},
    {Q, "Options", "OptionsCheckBoxInsertAttachmentsName", "False", B},
    {Q, "Options", "OptionsTextBoxInsertAttachmentsNameGerman", " (siehe Anlage %n)"},
    {Q, "Options", "OptionsTextBoxInsertAttachmentsNameEnglish", " (see attachment %n)"},
    {Q, "Options", "OptionsCheckBoxWarnMissingAttachments", "True", B},
    {Q, "Options", "PhrasesDE",
     "siehe Anhang;siehe Anlage;siehe Datei;siehe angefügte Datei;siehe angehängte Datei;"
     "siehe beigefügte Datei;in der Anlage;an diese Mail angehängt;an diese Mail beigefügt;"
     "im Anhang;angehängte Datei;angehängten Datei;angehängter Datei;angefügte Datei;"
     "angefügten Datei;angefügter Datei;anbei erhalten Sie;anbei erhältst Du;"
     "anbei wie besprochen;anbei sende ich"},
    {Q, "Options", "PhrasesEN", "attachment;attached;enclosed;enclosure;added;included"},
    {Q, "Options", "OptionsCheckBoxWarnUnsafeFiles", "True", B},
    {Q, "Options", "OptionsCheckBoxUnlockUnsafeFiles", "False", B},
    {Q, "Options", "Unlocked", "False", B},
    {Q, "Options", "OptionsCheckBoxDisableAttachmentsSize", "False", B},
    // True on the hosts this program runs with (above major version 11); hosts up to 11 start
    // with False, which the settings dialog applies when it loads the page.
    {Q, "Options", "OptionsCheckBoxDisableHyperlinkWarning", "True", B},
    {Q, "Options", "OptionsCheckBoxIgnoreOwnVcards", "True", B},
    {Q, "Options", "OptionsCheckBoxInsertDeleteComment", "True", B},
    {Q, "Options", "OptionsCheckBoxLinkAttachments", "False", B},
    {Q, "Options", "OptionsCheckBoxSensitivity", "False", B},
    {Q, "Options", "OptionsCheckBoxCompatibility", "False", B},
    {Q, "Options", "OptionsComboBoxCompatibility", "0"},
    {Q, "Options", "SearchPathes", ""},
    {Q, "Options", "UseOutlookNoSubjectWarning", "False", B},
    {Q, "Options", "ExtrasCheckBoxAttachmentsFolderEmpty", "False", B},
    {Q, "Options", "ExtrasCheckBoxAttachmentsFolderEmptyConfirm", "True", B},
    {Q, "Options", "ExtrasCheckBoxAttachmentsFolderEmptyDays", "True", B},
    {Q, "Options", "ExtrasTextBoxAttachmentsFolderEmptyDays", "14"},
    {Q, "Options", "ExtrasCheckBoxStoreWarning", "False", B},
    {Q, "Options", "ExtrasTextBoxStoreWarningSize", "100"},
    {Q, "Options", "ExtrasCheckBoxDefaultStoreOnly", "True", B},
    {Q, "Options", "ExtrasCheckBoxWarnEmptySubject", "True", B},
    {Q, "Options", "ExtrasCheckBoxMaxWidth", "True", B},
    {Q, "Options", "ExtrasTextBoxMaxWidth", "350"},
    {Q, "Options", "ExtrasComboBoxPicturesInRow", "1"},

    // Dialog state and hidden options.
    {Q, "Settings", "Action", "SwapOut"},
    {Q, "Settings", "CSSComment",
     "font-size:8pt;font-family:arial;background-color:#FFFFDF;border:dashed 1px #808080"},
    {Q, "Settings", "CheckBoxFirstTab", "False", B},
    {Q, "Settings", "IconAndCaption", "False", B},
    {Q, "Settings", "CommandBarLeftPosition", "1"},
    {Q, "Settings", "CommandBarTopPosition", "1"},
    {Q, "Settings", "CommandBarPosition", "1"},
    {Q, "Settings", "CommandBarRowIndex", "-1"},
    {Q, "Settings", "InspMailLeftPosition", "1"},
    {Q, "Settings", "InspMailTopPosition", "1"},
    {Q, "Settings", "InspMailPosition", "1"},
    {Q, "Settings", "InspMailRowIndex", "-1"},
    {Q, "Settings", "CheckBoxEmbedded", "False", B},
    {Q, "Settings", "CheckBoxSubFolder", "False", B},
    {Q, "Settings", "CheckBoxActualSubFolder", "False", B},
    {Q, "Settings", "CheckBoxRootPath", "False", B},
    {Q, "Settings", "CheckBoxIgnoreOptions", "False", B},
    {Q, "Settings", "CheckBoxIgnoreMissingAttachments", "False", B},
    {Q, "Settings", "CheckBoxRTF2HTML", "False", B},
    {Q, "Settings", "CheckBoxDoNotSaveSetting", "True", B},
    {Q, "Settings", "TextBoxTimeOut", "30000"},
    {Q, "Settings", "PathLenFileName", "0"},
    {Q, "Settings", "PathLenSubDirectory", "0"},
    {Q, "Settings", "ReceiveSwapOutComboBoxSaveFolderList", ""},
    {Q, "Settings", "ReceiveSwapOutComboBoxSaveFolderListIndexSaveAttachments", ""},
    {Q, "Settings", "SwapOutProcessing", ""},
    {Q, "Settings", "SwapOutPage", "0"},
    {Q, "Settings", "SettingsMultiPage", "1"},
    {Q, "Settings", "ReceiveMultiPage", "0"},
    {Q, "Settings", "SendMultiPage", "0"},
    {Q, "Settings", "PathSettingsMultiPage", "0"},

    // Saving e-mails.
    {Q, "SaveEmails", "Mode", "copy"},
    {Q, "SaveEmails", "Format", "1"},
    {Q, "SaveEmails", "ComboBoxSaveFolder", ""},
    {Q, "SaveEmails", "ReceiveSwapOutComboBoxExistingFiles", "0"},
    {Q, "SaveEmails", "ReceiveSwapOutComboBoxSaveFolderListIndex", "0"},
    {Q, "SaveEmails", "CheckBoxSuccessMessage", "True", B},
    {Q, "SaveEmails", "CheckBoxUsePrpoerties", "True", B},
    {Q, "SaveEmails", "CheckBoxUseRecipient", "True", B},
    {Q, "SaveEmails", "ComboBox*", ""},
    {Q, "SaveEmails", "ComboBoxDigits", "2"},
    {Q, "SaveEmails", "ComboBoxDateFormatFileName", "1"},
    {Q, "SaveEmails", "ComboBoxDateFormatSubDirectory", "1"},
    {Q, "SaveEmails", "DateFormatFileNameGerman", ""},
    {Q, "SaveEmails", "DateFormatFileNameEnglish", ""},
    {Q, "SaveEmails", "DateFormatSubDirectoryGerman", ""},
    {Q, "SaveEmails", "DateFormatSubDirectoryEnglish", ""},
    {Q, "SaveEmails", "TextBoxFilenamePrefix", ""},
    {Q, "SaveEmails", "TextBoxSeperator", " - "},
    {Q, "SaveEmails", "TextBoxStart", "1"},
    {Q, "SaveEmails", "ListEntries", ""},
    {Q, "SaveEmails", "LastSearch", ""},

    // Recipient profiles.
    {Q, "Recipients", "RecipientList", ""},  // default: the default entry's name (see RecipientEntries)
    {Q, "Recipients", "RecipientComboBox", "0"},
    {Q, "Recipients", "E-Mail", ""},

    // Per-recipient receive settings. "ReceiveCheckBoxAttachmentsBiggerAs" defaults to True
    // under the default entry only (see ChooseReceiveSet).
    {Q, kReceive, "ReceiveCheckBoxAttachmentsBiggerAs", "False", B},
    {Q, kReceive, "ReceiveTextBoxAttachmentsBiggerAsSize", "0"},
    {Q, kReceive, "ReceiveComboBoxAttachmentsBiggerAsUnit", "0"},
    {Q, kReceive, "ReceiveSwapOutCheckBoxRules", "True", B},
    {Q, kReceive, "ReceiveOptionsCheckBoxDoNotProcess", "False", B},
    {Q, kReceive, "ReceiveOptionsTextBoxDoNotProcess", ""},
    {Q, kReceive, "ReceiveOptionsCheckBoxSentFolder", "True", B},
    {Q, kReceive, "ReceiveOptionsCheckBoxMoveFolder", "False", B},
    {Q, kReceive, "ReceiveOptionsCheckBoxMoveMailBefore", "True", B},
    {Q, kReceive, "ReceiveOptionsCheckBoxMoveMailAfter", "False", B},
    {Q, kReceive, "ReceiveOptionsCheckBoxSaveVcardsFolder", "False", B},
    {Q, kReceive, "ReceiveOptionsOptionButtonSaveVcardsFolder", "DontReplace"},
    {Q, kReceive, "ReceiveOptionsCheckBoxUndoUnsafeFiles", "False", B},
    {Q, kReceive, "ReceiveOptionsCheckBoxShowUndoWarning", "True", B},
    {Q, kReceive, "ReceiveOptionsCheckBoxAddOutlookFolderPath", "True", B},

    // Per-recipient send settings.
    {Q, kSend, "SendCheckBoxEmailsBiggerAs", "False", B},
    {Q, kSend, "SendTextBoxEmailsBiggerAsSize", "250"},
    {Q, kSend, "SendComboBoxEmailsBiggerAsUnit", "0"},
    {Q, kSend, "SendComboBoxEmailsBiggerAsAction", "0"},
    {Q, kSend, "SendCompressCheckBoxArchive", "True", B},
    {Q, kSend, "SendCompressCheckBoxArchiveAltAction", "True", B},
    {Q, kSend, "SendCompressComboBoxArchiveAltAction", "2"},
    {Q, kSend, "SendCompressCheckBoxBmpToPng", "True", B},
    {Q, kSend, "SendCompressCheckBoxMaxWidth", "False", B},
    {Q, kSend, "SendCompressTextBoxMaxWidth", "350"},
    {Q, kSend, "SendSplitCheckBoxSplitAltAction", "True", B},
    {Q, kSend, "SendSplitComboBoxSplitAltAction", "2"},
    {Q, kSend, "SendUploadComboBoxFTPServer\\*", ""},
    {Q, kSend, "SendUploadCheckBoxUserName", "False", B},
    {Q, kSend, "SendUploadTextBoxUserName", ""},
    {Q, kSend, "SendUploadTextBoxPassword", ""},
    {Q, kSend, "SendUploadCheckBoxCheckDownload", "True", B},
    {Q, kSend, "SendUploadCheckBoxCreateUniqueDirectory", "True", B},
    {Q, kSend, "SendUploadCheckBoxDeleteFilesFromServer", "False", B},
    {Q, kSend, "SendUploadTextBoxDeleteFilesFromServer", "10"},
    {Q, kSend, "SendUploadCheckBoxShowState", "False", B},
    {Q, kSend, "SendUploadCheckBoxShowStateClose", "False", B},
    {Q, kSend, "SendSecurityCheckBoxRenameUnsafeFiles", "False", B},
    {Q, kSend, "SendSecurityCheckBoxRenameUnsafeFilesInArchives", "False", B},
    {Q, kSend, "SendSecurityTextBoxRenameUnsafeFiles", "-removeme"},
    {Q, kSend, "SendOptionsCheckBoxRemoveAttachmentsAndLinks", "False", B},
    {Q, kSend, "SendOptionsCheckBoxRemoveAttachmentsAndLinksConfirm", "False", B},
    {Q, kSend, "SendOptionsCheckBoxUseTexts", "True", B},
    {Q, kSend, "SendOptionsTextBoxIgnoreFileTypes", ".vcf"},
    {Q, kSend, "SendOptionsCheckBoxSentMessageFolder", "False", B},

    // Per-recipient reply and forward settings.
    {Q, kReply, "ReplyOptionButtonAttachments", "SendBackChangedAttachments"},
    {Q, kReply, "ReplyCheckBoxRemoveComment", "True", B},
    {Q, kReply, "ReplyCheckBoxUseSendSettings", "False", B},
    {Q, kReply, "ReplyCheckBoxReplyToAll", "False", B},
    {Q, kForward, "ForwardOptionButtonAttachments", "SendBackAllAttachments"},
    {Q, kForward, "ForwardCheckBoxRemoveComment", "True", B},
    {Q, kForward, "ForwardCheckBoxUseSendSettings", "False", B},

    // Rules, their working copy, and the old path layout read by the migrations.
    {Q, kRules, "Rules", ""},
    {Q, kTmpRules, "Rules", ""},
#define QB_RULE_KEYS(S)                                                 \
    {Q, S, "ReceiveSwapOutTextBoxFileNamePattern", "*.*"},              \
    {Q, S, "ReceiveSwapOutComboBoxAction", "0"},                        \
    {Q, S, "ReceiveSwapOutComboBoxExistingFiles", "0"},                 \
    {Q, S, "ReceiveSwapOutCheckBoxSaveFolder", "True", B},              \
    {Q, S, "ReceiveSwapOutTextBoxSaveFolder", ""},                      \
    {Q, S, "ReceiveSwapOutTextBoxPrinter", ""},                         \
    {Q, S, "ComboBox*", ""}, /* 1 and 2: by language, GetFilingSchemeValue */ \
    {Q, S, "ComboBoxDigits", "2"},                                      \
    {Q, S, "ComboBoxDateFormatFileName", "1"},                          \
    {Q, S, "ComboBoxDateFormatSubDirectory", "1"},                      \
    {Q, S, "DateFormatFileNameGerman", ""},                             \
    {Q, S, "DateFormatFileNameEnglish", ""},                            \
    {Q, S, "DateFormatSubDirectoryGerman", ""},                         \
    {Q, S, "DateFormatSubDirectoryEnglish", ""},                        \
    {Q, S, "TextBoxFilenamePrefix", ""},                                \
    {Q, S, "TextBoxSeperator", " - "},                                  \
    {Q, S, "TextBoxStart", "1"},                                        \
    {Q, S, "PathLenFileName", "0"},                                     \
    {Q, S, "PathLenSubDirectory", "0"},                                 \
    {Q, S, "CheckBoxUseRecipient", "True", B}
    QB_RULE_KEYS(kRule),
    QB_RULE_KEYS(kTmpRule),
    // The scheme the filing path editor shows its example from.
    QB_RULE_KEYS("PathSettingsPreview"),
#undef QB_RULE_KEYS
    {Q, kPathSettings, "ComboBox*", ""},
    {Q, kPathSettings, "ComboBoxDateFormat", ""},

    // The program-saved mail register: one key per EntryID, value "1".
    {Q, "EntryIDs", "*", ""},
    {Q, "FTPServer", "ServerList", ""},
};
// clang-format on

char fold(char c) {
  // std::tolower needs a value representable as unsigned char, hence the cast. Folding is per
  // byte, so only single-byte letters the current C locale knows are folded, and multi-byte
  // characters must match byte for byte.
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool equalNoCase(std::string_view a, std::string_view b) {
  // Lengths are compared first, so strings of different size never reach the per-character
  // compare: "Options" equals "OPTIONS", but "Option" does not.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return fold(x) == fold(y); });
}

// The next level of a key path and the rest after its separator; `rest` is empty after the last.
std::string_view nextLevel(std::string_view& rest, bool& more) {
  // For example, "A\\B" gives "A" with more true and rest "B", then "B" with more false and rest
  // empty; "A\\" gives "A" with more true, then "" with more false.
  std::size_t sep = rest.find('\\');
  std::string_view level = rest.substr(0, sep);
  // more records whether a separator followed, which lets a trailing backslash yield one more,
  // empty, level.
  more = sep != std::string_view::npos;
  rest = more ? rest.substr(sep + 1) : std::string_view();
  return level;
}

// "*" stands for exactly one non-empty level.
bool sectionMatches(std::string_view pattern, std::string_view section) {
  // Both flags start true, so the loop takes at least one level from each side, even from empty
  // strings.
  bool patternMore = true, sectionMore = true;
  while (patternMore && sectionMore) {
    std::string_view p = nextLevel(pattern, patternMore);
    std::string_view s = nextLevel(section, sectionMore);
    // "*" takes any one non-empty level, never several, because levels are cut at each backslash.
    if (p == "*") {
      // An empty level, as from a doubled or trailing backslash, fails "*" at once.
      if (s.empty()) return false;
    } else if (!equalNoCase(p, s)) {
      // Named levels compare ignoring case, so "options" matches "Options".
      return false;
    }
  }
  // The loop stops when either side runs out, and the match holds only when both ran out together.
  // "Recipients\\*\\SendSettings" matches "Recipients\\@x.com\\SendSettings" but fails on
  // "Recipients\\SendSettings", because "*" takes "SendSettings" and the pattern still has a level
  // left.
  return patternMore == sectionMore;
}

// A trailing "*" stands for any rest; the pattern's literal part must match.
bool keyMatches(std::string_view pattern, std::string_view key) {
  // Only a final "*" is a wildcard: "ComboBox*" accepts "ComboBox1" and "ComboBox" itself but not
  // "Combo", and a "*" alone accepts every key.
  if (!pattern.empty() && pattern.back() == '*') {
    // stem is the pattern without its "*"; the key only needs to begin with it.
    auto stem = pattern.substr(0, pattern.size() - 1);
    return key.size() >= stem.size() && equalNoCase(stem, key.substr(0, stem.size()));
  }
  // Without a final "*", the whole key must match, ignoring case.
  return equalNoCase(pattern, key);
}

}  // namespace

std::span<const SettingKey> AllSettingKeys() {
  // The span views the static table, so it stays valid for the whole run.
  return kKeys;
}

namespace {

const SettingKey* searchSettingKey(std::string_view app, std::string_view section,
                                   std::string_view key) {
  // An exact key beats a family pattern ("ComboBoxDigits" before "ComboBox*").
  const SettingKey* family = nullptr;
  // A linear scan in table order, filtered first by app and section pattern.
  for (const SettingKey& k : kKeys) {
    if (!equalNoCase(k.app, app) || !sectionMatches(k.section, section)) continue;
    // An exact match returns at once, even after a family was found earlier: in "SaveEmails",
    // "comboboxdigits" first records "ComboBox*" and then returns "ComboBoxDigits" with fallback
    // "2".
    if (equalNoCase(k.key, key)) return &k;
    // Only the first matching family in table order is kept; back() relies on the table's keys
    // being non-empty, which every entry above is.
    if (!family && k.key.back() == '*' && keyMatches(k.key, key)) family = &k;
  }
  // Null when neither an exact key nor a family matched.
  return family;
}

}  // namespace

const SettingKey* FindSettingKey(std::string_view app, std::string_view section,
                                 std::string_view key) {
  // Every read of a setting asks for its key: remember the answers (the table never changes).
  thread_local std::unordered_map<std::string, const SettingKey*> known;
  std::string folded;
  folded.reserve(app.size() + section.size() + key.size() + 2);
  // Each part is folded and ended with a '\0', so ("a", "bc", k) and ("ab", "c", k) get different
  // cache keys, while requests that differ only in case share one.
  for (std::string_view part : {app, section, key}) {
    for (char c : part) folded += fold(c);
    folded += '\0';
  }
  // A hit returns the remembered pointer, null included, without scanning.
  auto it = known.find(folded);
  if (it != known.end()) return it->second;
  // A miss falls back to the full scan.
  const SettingKey* found = searchSettingKey(app, section, key);
  // Past 4096 entries, new answers are still returned but no longer stored, which bounds the
  // cache's size.
  if (known.size() < 4096) known.emplace(std::move(folded), found);
  return found;
}

// Unknown keys and keys whose fallback is empty both give "", so the result cannot tell them
// apart.
std::string DefaultOf(std::string_view app, std::string_view section, std::string_view key) {
  const SettingKey* k = FindSettingKey(app, section, key);
  // The fallback is copied out of the table into a new string.
  return k ? std::string(k->fallback) : std::string();
}

}  // namespace qb::settings
