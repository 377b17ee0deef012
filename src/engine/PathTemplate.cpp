/*
 * Builds the folder path and file name under which a mail's attachments are filed, following a
 * filing scheme stored per section. Up to six folder-level elements (ComboBox1 to 6) and five
 * file-name parts (ComboBox7 to 11) name values such as profile, folder path, subject, sender,
 * date or running number. elementValue reads each value from the mail, GetPathValue cleans it into
 * one directory level, and GetFileNameValue adds the scheme's separator. kTemplateError comes back
 * as a marker when an element fails, and it ends the path or the file-name parts.
 */
#include "engine/PathTemplate.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <optional>
#include <vector>

#include "engine/Utf8Text.h"
#include "host/Lifecycle.h"

namespace qb {
namespace {

// Folder levels are joined with the platform's separator; a "\" inside a value is an ordinary
// character that the clean-up turns into "_".
constexpr char kSeparator = '/';

// One value per element a scheme can pick; None answers an empty choice.
enum class Element { None, Profile, FolderPath, Subject, SenderName, SenderAddress, Date, Number };

struct ElementName {
  Element element;
  const char* german;
  const char* english;
  bool folder;
  bool file;
};

// Both language names match, so a scheme stored in either language reads the same. folder and file
// say where an element may stand: Number only in file names, Profile and Folderpath only in folder
// levels. None's empty name matches an empty combo box.
constexpr std::array<ElementName, 8> kElements{{
    {Element::None, "", "", true, true},
    {Element::Profile, "Profilname", "Profile Name", true, false},
    {Element::FolderPath, "Ordnerpfad", "Folderpath", true, false},
    {Element::Subject, "Betreff", "Subject", true, true},
    {Element::SenderName, "Absender (Name)", "Sendername", true, true},
    {Element::SenderAddress, "E-Mail (Absender)", "E-mail address (Sender)", true, true},
    {Element::Date, "Datum (E-Mail)", "Date (e-mail)", true, true},
    {Element::Number, "Lfd. Nr.", "Ser. no.", false, true},
}};

const ElementName* findElement(const std::string& name) {
  for (const auto& e : kElements)
    if (name == e.german || name == e.english) return &e;
  return nullptr;
}

bool isRuleSection(const std::string& entry) {
  return !entry.empty();
}

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not replaced again.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string trimBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string withoutTrailingDots(std::string text) {
  while (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

// The whole trimmed text must be an integer. "12 " gives 12, while "12a", "" and "+5" give
// nothing, because from_chars takes a leading minus but no plus.
std::optional<long long> wholeNumber(const std::string& text) {
  const std::string t = trimBlanks(text);
  long long value = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return value;
}

// The mail's own sender fields, or its first recipient's when it lies in a Sent Items folder
// and the scheme asks for the recipient there.
struct Correspondent {
  std::string name;
  std::string address;
};

Ref<ol::MailItem> asMail(const Ref<ol::OutlookItem>& item) {
  auto mail = std::dynamic_pointer_cast<ol::MailItem>(item);
  if (!mail) throw PlatformError(ErrNotSupported, "Object doesn't support this property or method");
  return mail;
}

// The SenderName element stops before the address lookup, which may save the mail. An address that
// lookup cannot give falls back to the sender's name.
Correspondent correspondent(AddinContext& ctx, const Ref<ol::OutlookItem>& item,
                            const std::string& entry, const std::string& rule, Element element) {
  auto mail = asMail(item);
  const std::string section = FilingSchemeSection(entry, rule);
  if (ctx.settings.getBool(section, "CheckBoxUseRecipient") && IsSentMailFolder(ctx, item)) {
    // A mail without recipients fails here, as the first recipient does not exist.
    Ref<ol::Recipient> first = mail->Recipients()->Item(1);
    if (!first) throw PlatformError(ErrAutomation, "Array index out of bounds");
    return {first->Name(), first->Address()};
  }
  if (element == Element::SenderName) return {mail->SenderName(), ""};
  std::string address = GetSenderAddress(ctx, mail);
  return {mail->SenderName(), address.empty() ? mail->SenderName() : address};
}

std::time_t receivedTime(const Ref<ol::OutlookItem>& item) {
  if (auto mail = std::dynamic_pointer_cast<ol::MailItem>(item)) return mail->ReceivedTime();
  if (auto meeting = std::dynamic_pointer_cast<ol::MeetingItem>(item))
    return meeting->ReceivedTime();
  throw PlatformError(ErrNotSupported, "Object doesn't support this property or method");
}

// The key joins level and interface language, for example DateFormatFileNameGerman. An unset
// format falls back to JJJJ-MM-TT, which FormatSchemeDate reads as year, month and day.
std::string dateFormat(AddinContext& ctx, const std::string& entry, const std::string& rule,
                       bool folderLevel) {
  const std::string key =
      std::string(folderLevel ? "DateFormatSubDirectory" : "DateFormatFileName") +
      (ctx.state.german() ? "German" : "English");
  std::string format = GetFilingSchemeValue(ctx, entry, rule, key);
  return format.empty() ? "JJJJ-MM-TT" : format;
}

std::string folderPathValue(const Ref<ol::OutlookItem>& item) {
  Ref<ol::Folder> folder = item->Parent();
  if (!folder) throw PlatformError(ErrObjectNotSet, "Object variable not set");
  // The literal is two backslash characters, so a FolderPath of \\Store\Inbox becomes Store\Inbox.
  return replaceAll(folder->FolderPath(), "\\\\", "");
}

// The value of an element that both folder levels and file-name parts know.
std::string elementValue(AddinContext& ctx, Element element, const Ref<ol::OutlookItem>& mail,
                         const std::string& entry, const std::string& rule, bool folderLevel) {
  switch (element) {
    case Element::None:
      return "";
    case Element::Profile: {
      // The profile name comes from a store-access session; when none starts, the throw turns the
      // level into the error marker.
      Ref<safe::RDOSession> session = StartRDOSession(ctx);
      if (!session)
        throw PlatformError(ErrCannotCreateObject, "ActiveX component can't create object");
      return ProperCase(session->ProfileName());
    }
    case Element::FolderPath:
      return folderPathValue(mail);
    case Element::Subject:
      return mail->Subject();
    case Element::SenderName:
      return correspondent(ctx, mail, entry, rule, element).name;
    case Element::SenderAddress:
      return correspondent(ctx, mail, entry, rule, element).address;
    case Element::Date:
      return FormatSchemeDate(receivedTime(mail), dateFormat(ctx, entry, rule, folderLevel));
    case Element::Number:
      return GetRunningNumber(ctx, entry, rule);
  }
  return "";
}

// A folder level safe to use as one directory name: no character that Windows forbids, no
// trailing dots or blanks. The folder path keeps its inner separators (one level per Outlook
// folder); each of its levels is cleaned the same way, so a folder named ".." cannot climb.
std::string cleanLevel(std::string value, bool keepSeparators) {
  value = withoutTrailingDots(value);
  for (char& c : value) {
    if (std::string_view("?/<>|*:").find(c) != std::string_view::npos) c = '_';
  }
  value = trimBlanks(value);
  if (!keepSeparators) return replaceAll(value, "\\", "_");
  std::string out;
  std::size_t start = 0;
  // Each backslash-separated part is cleaned again and joined with the separator, and empty parts
  // are dropped: Store\..\Inbox becomes Store/Inbox. A "/" inside a value was already made "_", so
  // only these joins create levels.
  for (std::size_t i = 0; i <= value.size(); ++i) {
    if (i < value.size() && value[i] != '\\') continue;
    std::string level = trimBlanks(withoutTrailingDots(value.substr(start, i - start)));
    if (!level.empty()) out += (out.empty() ? "" : std::string(1, kSeparator)) + level;
    start = i + 1;
  }
  return out;
}

// Only parts followed by a separator are returned, so a/b/ gives a and b. This fits paths from
// GetOutlookPath, where each level ends in a separator.
std::vector<std::string> splitLevels(const std::string& path) {
  std::vector<std::string> levels;
  std::size_t start = 0;
  for (std::size_t at = path.find(kSeparator); at != std::string::npos;
       at = path.find(kSeparator, start)) {
    levels.push_back(path.substr(start, at - start));
    start = at + 1;
  }
  return levels;
}

// Long paths lose length where it is cheapest: a level that is the whole subject becomes "~"
// and the subject's first 20 characters.
std::string shortenSubjectLevels(const std::string& path, const std::string& subject) {
  std::string shortened;
  for (const std::string& level : splitLevels(path)) {
    // Only a level that equals the subject exactly is shortened: a 40-character subject becomes ~
    // and its first 20 characters.
    shortened += (level == subject ? "~" + Utf8Left(subject, 20) : level) + kSeparator;
  }
  return shortened;
}

}  // namespace

// Without an entry, the rule names the section itself, or SaveEmails when both are empty. With an
// entry, the section is Recipients\<entry>\SwapOutRules\<rule>.
std::string FilingSchemeSection(const std::string& entry, const std::string& rule) {
  if (entry.empty()) return rule.empty() ? "SaveEmails" : rule;
  return "Recipients\\" + entry + "\\SwapOutRules\\" + rule;
}

std::string GetFilingSchemeValue(AddinContext& ctx, const std::string& entry,
                                 const std::string& rule, const std::string& key) {
  const std::string section = FilingSchemeSection(entry, rule);
  // In a rule section, the first two folder levels default to Profile Name and Folderpath in the
  // interface language while unset. A stored empty value is kept and ends the path.
  if (isRuleSection(entry) && (key == "ComboBox1" || key == "ComboBox2")) {
    if (auto stored = ctx.settings.find(section, key)) return *stored;
    if (key == "ComboBox1") return ctx.text("Profilname", "Profile Name");
    return ctx.text("Ordnerpfad", "Folderpath");
  }
  return ctx.settings.get(section, key);
}

// Uses local time. J, j and y mean year; T, t and D mean day; m and M mean month, so m is never
// minutes. Three or more year letters give four digits, fewer give the last two. Two or more month
// or day letters pad to two digits. Other characters are copied, so TT.MM gives 07.03 for day 7 of
// month 3.
std::string FormatSchemeDate(std::time_t time, const std::string& pattern) {
  std::tm tm{};
  localtime_r(&time, &tm);
  std::string out;
  for (std::size_t i = 0; i < pattern.size();) {
    char c = pattern[i];
    if (c == 'J' || c == 'j' || c == 'y') c = 'Y';
    if (c == 'T' || c == 't' || c == 'D') c = 'd';
    if (c == 'm') c = 'M';
    std::size_t run = 1;
    auto same = [&](char d) {
      char e = d;
      if (e == 'J' || e == 'j' || e == 'y') e = 'Y';
      if (e == 'T' || e == 't' || e == 'D') e = 'd';
      if (e == 'm') e = 'M';
      return e == c;
    };
    if (c == 'Y' || c == 'M' || c == 'd')
      while (i + run < pattern.size() && same(pattern[i + run])) ++run;
    char buffer[16];
    if (c == 'Y') {
      std::snprintf(buffer, sizeof buffer, run >= 3 ? "%04d" : "%02d",
                    run >= 3 ? tm.tm_year + 1900 : (tm.tm_year + 1900) % 100);
      out += buffer;
    } else if (c == 'M' || c == 'd') {
      int value = c == 'M' ? tm.tm_mon + 1 : tm.tm_mday;
      std::snprintf(buffer, sizeof buffer, run >= 2 ? "%02d" : "%d", value);
      out += buffer;
    } else {
      out += pattern[i];
    }
    i += run;
  }
  return out;
}

std::string GetPathValue(AddinContext& ctx, const std::string& element,
                         const Ref<ol::OutlookItem>& mail, const std::string& entry,
                         const std::string& rule) {
  try {
    const ElementName* known = findElement(element);
    std::string value;
    if (!known || !known->folder) {
      value = kTemplateError;  // becomes a folder of that name, as a visible hint
    } else {
      value = elementValue(ctx, known->element, mail, entry, rule, true);
    }
    const bool folderPath = known && known->element == Element::FolderPath;
    // An empty value returns just the separator, which GetOutlookPath takes as the end of the
    // path.
    return cleanLevel(value, folderPath) + kSeparator;
  } catch (const std::exception&) {
    return kTemplateError;
  }
}

std::string GetOutlookPath(AddinContext& ctx, const Ref<ol::OutlookItem>& mail,
                           const std::string& base, const std::string& entry,
                           const std::string& rule) {
  std::string path;
  // Levels stop at the first empty one, so any level set after an empty level is never used.
  for (int level = 1; level <= 6; ++level) {
    const std::string element =
        GetFilingSchemeValue(ctx, entry, rule, "ComboBox" + std::to_string(level));
    const std::string value = GetPathValue(ctx, element, mail, entry, rule);
    if (value == kTemplateError) return kTemplateError;
    if (value == std::string(1, kSeparator)) break;
    path += value;
  }
  // Length is counted by Utf8Length over base plus path. Only a longer path has its subject levels
  // shortened, and only when the subject without trailing dots exceeds 20 characters.
  if (Utf8Length(base + path) <= 255) return path;
  try {
    const std::string subject = withoutTrailingDots(mail->Subject());
    if (Utf8Length(subject) <= 20) return path;
    return shortenSubjectLevels(path, subject);
  } catch (const std::exception&) {
    return path;
  }
}

std::string GetFileNameValue(AddinContext& ctx, const std::string& element,
                             const Ref<ol::OutlookItem>& mail, bool& numberUsed,
                             const std::string& entry, const std::string& rule) {
  try {
    if (!mail->Saved()) mail->Save();
    const ElementName* known = findElement(element);
    std::string value;
    // Unknown elements and those not allowed in file names give an empty value but still get the
    // separator; with separator _, Subject gives Offer_ for a subject Offer.
    if (known && known->file) {
      value = elementValue(ctx, known->element, mail, entry, rule, false);
      if (known->element == Element::Number) {
        // A running number that cannot be built ends the parts. numberUsed reports that the name
        // holds a running number.
        if (value == kTemplateError) return kTemplateError;
        numberUsed = true;
      }
    }
    return value + GetFilingSchemeValue(ctx, entry, rule, "TextBoxSeperator");
  } catch (const std::exception&) {
    return kTemplateError;
  }
}

std::string GetOutlookFileName(AddinContext& ctx, const Ref<ol::OutlookItem>& mail,
                               const std::string& name, bool& numberUsed, const std::string& entry,
                               const std::string& rule) {
  // The prefix comes first, then parts 7 to 11 up to the first empty combo box, then the
  // attachment's name. Prefix A-, Subject Offer, separator _ and x.pdf give A-Offer_x.pdf.
  std::string result = GetFilingSchemeValue(ctx, entry, rule, "TextBoxFilenamePrefix");
  for (int part = 7; part <= 11; ++part) {
    const std::string element =
        GetFilingSchemeValue(ctx, entry, rule, "ComboBox" + std::to_string(part));
    if (element.empty()) break;
    bool used = false;
    const std::string value = GetFileNameValue(ctx, element, mail, used, entry, rule);
    // The name is used as it comes back: the elements read so far and the attachment's own
    // name still make a usable file name.
    if (value == kTemplateError) break;
    numberUsed = numberUsed || used;
    result += value;
  }
  return result + name;
}

std::string GetRunningNumber(AddinContext& ctx, const std::string& entry, const std::string& rule) {
  // Both settings must be whole numbers, and digits must lie in 0 to 254. The width is digits plus
  // one, so start 7 with digits 2 gives 007, and start -7 gives -007 with the sign outside the
  // padding.
  auto start = wholeNumber(GetFilingSchemeValue(ctx, entry, rule, "TextBoxStart"));
  auto digits = wholeNumber(GetFilingSchemeValue(ctx, entry, rule, "ComboBoxDigits"));
  if (!start || !digits || *digits < 0 || *digits > 254) return kTemplateError;
  std::string number = std::to_string(*start < 0 ? -*start : *start);
  const std::size_t width = static_cast<std::size_t>(*digits) + 1;
  if (number.size() < width) number.insert(0, width - number.size(), '0');
  return (*start < 0 ? "-" : "") + number;
}

bool IsSentMailFolder(AddinContext& ctx, const Ref<ol::OutlookItem>& mail) {
  Ref<ol::Folder> folder = mail->Parent();
  if (!folder) return false;
  Ref<ol::Folder> sent = ctx.application->Session()->GetDefaultFolder(ol::olFolderSentMail);
  // Decided by folder names only, through SameFirstCharacters with a count of 5, not by folder
  // ids. A mail without a parent folder is never in Sent Items.
  return SameFirstCharacters(folder->Name(), sent->Name(), 5);
}

std::string GetSenderAddress(AddinContext& ctx, const Ref<ol::MailItem>& mail) {
  std::string address;
  long line = 10;
  try {
    // A mail without an entry id is saved first, so that it has one before it is handed to the
    // store-access wrapper.
    if (mail->EntryID().empty()) mail->Save();
    line = 20;
    Ref<safe::SecureMail> secure = ctx.platform.components.CreateSecureMail();
    secure->SetItem(mail);
    line = 30;
    const std::string type = secure->Fields(safe::PR_SENDER_ADDRTYPE);
    line = 40;
    // SMTP senders give their address directly, and Exchange (EX) senders their PR_SMTP_ADDRESS
    // field; other types give none. An address containing = is dropped.
    if (type == "SMTP") {
      address = secure->Sender()->Address();
    } else if (type == "EX") {
      address = secure->Sender()->Fields(safe::PR_SMTP_ADDRESS);
    }
    if (address.find('=') != std::string::npos) address.clear();
  } catch (const std::exception& error) {
    ctx.ReportError("basFunctions2.GetSenderAddress", error, line);
  }
  return address;
}

}  // namespace qb
