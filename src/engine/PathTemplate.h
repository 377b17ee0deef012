#pragma once

#include <ctime>
#include <string>

#include "host/AddinContext.h"

// The filing path template: the sub-path and the file name under which a mail's attachment
// (or the mail itself) is filed, built from the filing scheme of a swap-out rule, or from the
// scheme for saving e-mails when the entry is "".
namespace qb {

// The text every failing template function answers.
inline constexpr const char* kTemplateError = "Error";

// The settings section that holds the scheme: the rule's section, or for entry "" the section
// named by `rule` ("SaveEmails" when that is "" too; the path editor names the scheme it shows
// its example from).
std::string FilingSchemeSection(const std::string& entry, const std::string& rule);

// One key of the scheme. "ComboBox1" and "ComboBox2" of a rule section that does not hold them
// default to the profile name and the folder path in the current language; every other
// default comes from the key inventory.
std::string GetFilingSchemeValue(AddinContext& ctx, const std::string& entry,
                                 const std::string& rule, const std::string& key);

// A date formatted with a pattern written with German letters ("JJJJ-MM-TT", "T.M.JJ").
std::string FormatSchemeDate(std::time_t time, const std::string& pattern);

// The sub-path below `base`: each level followed by the separator; "" when the first level is
// empty; "Error" when a level's value cannot be read. Levels equal to a long subject are
// shortened when base + path exceeds 255 characters.
std::string GetOutlookPath(AddinContext& ctx, const Ref<ol::OutlookItem>& mail,
                           const std::string& base, const std::string& entry,
                           const std::string& rule);

// One folder level's value followed by the separator; the separator alone for the empty
// element; "Error" when reading the mail fails.
std::string GetPathValue(AddinContext& ctx, const std::string& element,
                         const Ref<ol::OutlookItem>& mail, const std::string& entry,
                         const std::string& rule);

// Prefix + file-name elements + name. When an element cannot be read the elements from there
// on are left out, so the attachment's own name and extension always survive.
// `numberUsed` is set when the running number went into the name.
std::string GetOutlookFileName(AddinContext& ctx, const Ref<ol::OutlookItem>& mail,
                               const std::string& name, bool& numberUsed, const std::string& entry,
                               const std::string& rule);

// One file-name element followed by the separator, or "Error".
std::string GetFileNameValue(AddinContext& ctx, const std::string& element,
                             const Ref<ol::OutlookItem>& mail, bool& numberUsed,
                             const std::string& entry, const std::string& rule);

// "TextBoxStart" with at least "ComboBoxDigits" + 1 digits; "Error" when either is not a
// whole number.
std::string GetRunningNumber(AddinContext& ctx, const std::string& entry, const std::string& rule);

// True when the mail's folder begins with the same five characters as the default Sent Items
// folder.
bool IsSentMailFolder(AddinContext& ctx, const Ref<ol::OutlookItem>& mail);

// The sender's SMTP address through the extended store access; "" for other address types.
std::string GetSenderAddress(AddinContext& ctx, const Ref<ol::MailItem>& mail);

}  // namespace qb
