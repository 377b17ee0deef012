/*
 * Checks how a filing scheme kept in the settings turns one mail into a chain of folder levels
 * under a base directory, into a file name, and into single values such as a formatted date or the
 * sender's address. The fixture writes the scheme either into the section of one account and rule
 * or into the "SaveEmails" section. Each check then follows the same order: start a session in a
 * language, write the scheme, deliver a mail, and call the engine with the matching entry and
 * rule. For the "SaveEmails" scheme, empty entry and rule names are passed.
 */
#include "engine/PathTemplate.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "engine/FormatsFixture.h"
#include "support/TestMail.h"

namespace qb {
namespace {

// Builds the mail behind most cases: a fixed date that the date cases expect as 2009-03-09, and a
// recipient that the sent-folder case expects as the first recipient. The message id is a hash of
// the subject, so mails with different subjects get different ids.
test::TestMail plainMail(const std::string& subject,
                         const std::string& to = "Anna Berg <anna@berg.example>") {
  return {.to = to,
          .subject = subject,
          .date = "Mon, 09 Mar 2009 12:00:00 +0000",
          .messageId = std::to_string(std::hash<std::string>{}(subject)) + "@test",
          .text = "Hello"};
}

using Scheme = std::map<std::string, std::string>;

// One row of the sub-path table. ruleSection picks both the section the scheme is written to and
// whether entry and rule are passed to GetOutlookPath. The length of base is what the shortening
// cases vary.
struct PathCase {
  const char* what;
  std::string language;
  bool ruleSection;  // false: the scheme for saving e-mails
  Scheme scheme;
  std::string maildirFolder;
  std::string subject;
  std::string base;
  std::string expected;
};

// entry and rule name the account and rule whose section holds the scheme in every rule-based
// check.
class PathTemplateTest : public test::FormatsFixture {
 protected:
  const std::string entry = "tomas@reller.example";
  const std::string rule = "Rule 1";

  void writeScheme(bool ruleSection, const Scheme& scheme) {
    // The rule section's name comes from FilingSchemeSection, so it follows whatever naming the
    // engine uses for entry and rule.
    const std::string section = ruleSection ? FilingSchemeSection(entry, rule) : "SaveEmails";
    // A rule section exists because the rule has its own settings.
    if (ruleSection) ctx->settings.set(section, "ReceiveSwapOutTextBoxFileNamePattern", "*.*");
    // Values are written as given, empty ones too: an empty ComboBoxN ends the level list there,
    // and empty keys left out of the map fall back to the defaults.
    for (const auto& [key, value] : scheme) ctx->settings.set(section, key, value);
  }
};

TEST_F(PathTemplateTest, SubPathFollowsTheScheme) {
  // 230 characters of base push the total length far enough that subject levels get shortened;
  // "/b/" never does.
  const std::string longBase(230, 'b');
  // Worked example: shortening keeps "~" and the first 20 characters, "Quarterly figures of",
  // which makes 21 characters per level.
  const std::string subject30 = "Quarterly figures of the north";  // 30 characters
  const std::string subject20 = "Quarterly figures 01";            // 20 characters
  // The expected values show the rules: levels are joined with "/" and end with "/". An empty
  // scheme in a rule section gives the profile "Test" followed by the folder path. An empty
  // "SaveEmails" scheme gives "". A numbered element in a folder level gives "Error/".
  const std::vector<PathCase> cases = {
      {.what = "rule defaults: profile and folder path",
       .language = "English",
       .ruleSection = true,
       .subject = "Hi",
       .base = "/base/",
       .expected = "Test/Mail/Inbox/"},
      {.what = "German names accepted in an English session",
       .language = "English",
       .ruleSection = true,
       .scheme = {{"ComboBox1", "Betreff"}, {"ComboBox2", "Absender (Name)"}},
       .subject = "Hi",
       .base = "/b/",
       .expected = "Hi/Tomas Reller/"},
      {.what = "English names accepted in a German session",
       .language = "German",
       .ruleSection = true,
       .scheme = {{"ComboBox1", "Sendername"}, {"ComboBox2", "E-mail address (Sender)"}},
       .subject = "Hi",
       .base = "/b/",
       .expected = "Tomas Reller/tomas@reller.example/"},
      {.what = "German defaults of a rule",
       .language = "German",
       .ruleSection = true,
       .scheme = {{"ComboBox2", ""}},
       .subject = "Hi",
       .base = "/b/",
       .expected = "Test/"},
      {.what = "empty scheme for e-mails gives no sub-path",
       .language = "English",
       .subject = "Hi",
       .base = "/b/",
       .expected = ""},
      {.what = "a level after the first empty one is never read",
       .language = "English",
       .ruleSection = true,
       .scheme = {{"ComboBox1", "Subject"}, {"ComboBox2", ""}, {"ComboBox3", "Sendername"}},
       .subject = "Hi",
       .base = "/b/",
       .expected = "Hi/"},
      {.what = "forbidden characters and backslash become _",
       .language = "English",
       .ruleSection = true,
       .scheme = {{"ComboBox1", "Subject"}, {"ComboBox2", ""}},
       .subject = "Re: what? a\\b /c",
       .base = "/b/",
       .expected = "Re_ what_ a_b _c/"},
      {.what = "trailing dots and blanks go",
       .language = "English",
       .ruleSection = true,
       .scheme = {{"ComboBox1", "Subject"}, {"ComboBox2", ""}},
       .subject = "Wait for it ...",
       .base = "/b/",
       .expected = "Wait for it/"},
      {.what = "store and two folders become three levels",
       .language = "English",
       .ruleSection = true,
       .scheme = {{"ComboBox1", "Folderpath"}, {"ComboBox2", ""}},
       .maildirFolder = ".INBOX.Kunde A",
       .subject = "Hi",
       .base = "/b/",
       .expected = "Mail/Inbox/Kunde A/"},
      {.what = "a folder name with a slash stays one level",
       .language = "English",
       .ruleSection = true,
       .scheme = {{"ComboBox1", "Folderpath"}, {"ComboBox2", ""}},
       .maildirFolder = ".INBOX.v1\\2e0\\2fa",
       .subject = "Hi",
       .base = "/b/",
       .expected = "Mail/Inbox/v1.0_a/"},
      {.what = "sent folder with a year takes the first recipient",
       .language = "English",
       .ruleSection = true,
       .scheme = {{"ComboBox1", "Sendername"}, {"ComboBox2", "E-mail address (Sender)"}},
       .maildirFolder = ".Sent Items 2009",
       .subject = "Hi",
       .base = "/b/",
       .expected = "Anna Berg/anna@berg.example/"},
      {.what = "recipient not used when switched off",
       .language = "English",
       .ruleSection = true,
       .scheme = {{"ComboBox1", "Sendername"},
                  {"ComboBox2", ""},
                  {"CheckBoxUseRecipient", "False"}},
       .maildirFolder = ".Sent Items 2009",
       .subject = "Hi",
       .base = "/b/",
       .expected = "Tomas Reller/"},
      {.what = "date with the default format",
       .language = "English",
       .scheme = {{"ComboBox1", "Date (e-mail)"}},
       .subject = "Hi",
       .base = "/b/",
       .expected = "2009-03-09/"},
      {.what = "date format of the session's language",
       .language = "German",
       .scheme = {{"ComboBox1", "Datum (E-Mail)"},
                  {"DateFormatSubDirectoryGerman", "T.M.JJ"},
                  {"DateFormatSubDirectoryEnglish", "JJJJ"}},
       .subject = "Hi",
       .base = "/b/",
       .expected = "9.3.09/"},
      {.what = "the running number is no folder element",
       .language = "English",
       .scheme = {{"ComboBox1", "Ser. no."}},
       .subject = "Hi",
       .base = "/b/",
       .expected = "Error/"},
      {.what = "long path shortens the subject level",
       .language = "English",
       .ruleSection = true,
       .scheme = {{"ComboBox1", "Subject"}, {"ComboBox2", "Subject"}, {"ComboBox3", "Sendername"}},
       .subject = subject30,
       .base = longBase,
       .expected = "~Quarterly figures of/~Quarterly figures of/Tomas Reller/"},
      {.what = "short subject is never shortened",
       .language = "English",
       .ruleSection = true,
       .scheme = {{"ComboBox1", "Subject"}, {"ComboBox2", "Sendername"}},
       .subject = subject20,
       .base = std::string(250, 'b'),
       .expected = subject20 + "/Tomas Reller/"},
      {.what = "short total length keeps the subject",
       .language = "English",
       .ruleSection = true,
       .scheme = {{"ComboBox1", "Subject"}, {"ComboBox2", ""}},
       .subject = subject30,
       .base = "/b/",
       .expected = subject30 + "/"},
      {.what = "a cleaned subject no longer matches and stays",
       .language = "English",
       .ruleSection = true,
       .scheme = {{"ComboBox1", "Subject"}, {"ComboBox2", ""}},
       .subject = "Quarterly figures: north and south",
       .base = longBase,
       .expected = "Quarterly figures_ north and south/"},
  };
  // The cases share one fixture, so each one restarts the session in its own language before
  // writing its scheme.
  for (const auto& c : cases) {
    // Names the failing row in the output, since all rows share one EXPECT.
    SCOPED_TRACE(c.what);
    start(c.language);
    writeScheme(c.ruleSection, c.scheme);
    // maildirFolder decides the folder element and, for ".Sent Items 2009", whether the first
    // recipient replaces the sender.
    auto mail = deliver(plainMail(c.subject), c.maildirFolder);
    // With base "/b/" the result never depends on length; only the two long bases bring the
    // shortening into play.
    EXPECT_EQ(
        GetOutlookPath(*ctx, mail, c.base, c.ruleSection ? entry : "", c.ruleSection ? rule : ""),
        c.expected);
  }
}

// The profile's name is put in proper case by characters, so a name that begins with an
// umlaut gets its capital too.
TEST_F(PathTemplateTest, ProfileNameLevelIsInProperCase) {
  // Each pair is a profile name and the level it should give. Case and umlauts are changed, and
  // "/" closes the single level.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"über müller", "Über Müller/"},
      {"ÄRZTE praxis", "Ärzte Praxis/"},
      {"work", "Work/"},
  };
  // The profile name is an environment option, so each case starts a fresh session with its own.
  for (const auto& [profile, expected] : cases) {
    test::EnvironmentOptions options;
    options.profileName = profile;
    start(options);
    // Only ComboBox1 is set, and the empty ComboBox2 stops the path after the profile level.
    writeScheme(true, {{"ComboBox1", "Profile Name"}, {"ComboBox2", ""}});
    auto mail = deliver(plainMail("Hi"));
    EXPECT_EQ(GetOutlookPath(*ctx, mail, "/b/", entry, rule), expected) << profile;
  }
}

TEST_F(PathTemplateTest, UnreadableLevelMakesThePathAnError) {
  start();
  // Sendername in a sent folder reads the first recipient, which this mail lacks.
  writeScheme(true, {{"ComboBox1", "Sendername"}, {"ComboBox2", ""}});
  // A mail in a sent folder without any recipient: the first recipient cannot be read.
  auto mail = deliver(
      test::TestMail{.to = "", .subject = "lonely", .messageId = "lonely@test", .text = "Text"},
      ".Sent Items");
  // The single unreadable value comes back as "Error".
  EXPECT_EQ(GetPathValue(*ctx, "Sendername", mail, entry, rule), "Error");
  // The whole path then becomes "Error", with no trailing "/". This differs from a scheme element
  // that is not allowed in a folder level, which gives the level "Error/".
  EXPECT_EQ(GetOutlookPath(*ctx, mail, "/b/", entry, rule), "Error");
}

// numberUsed is the out flag GetOutlookFileName is expected to set when a running number went into
// the name.
struct NameCase {
  const char* what;
  Scheme scheme;
  std::string expected;
  bool numberUsed;
};

TEST_F(PathTemplateTest, FileNameFollowsTheScheme) {
  // The default separator is " - " and the original name always comes last. Subjects are not
  // cleaned in file names: "a\\b: c" appears unchanged. An empty element stops the list. A
  // folder-only element gives an empty part and the list goes on. ComboBoxDigits is zero-based:
  // "0" means one digit, no value means three ("007"), and "5" means six. A number longer than its
  // digits is written in full. A counter that is not a number ends the list before it and leaves
  // the flag false.
  const std::vector<NameCase> cases = {
      {.what = "defaults keep the name", .expected = "Billing.pdf", .numberUsed = false},
      {.what = "date and sender",
       .scheme = {{"ComboBox7", "Date (e-mail)"}, {"ComboBox8", "Sendername"}},
       .expected = "2009-03-09 - Tomas Reller - Billing.pdf",
       .numberUsed = false},
      {.what = "prefix, own separator, German element names",
       .scheme = {{"TextBoxFilenamePrefix", "In_"},
                  {"TextBoxSeperator", "_"},
                  {"ComboBox7", "Betreff"}},
       .expected = "In_a\\b: c_Billing.pdf",
       .numberUsed = false},
      {.what = "running number with default digits",
       .scheme = {{"ComboBox7", "Ser. no."}, {"TextBoxStart", "7"}},
       .expected = "007 - Billing.pdf",
       .numberUsed = true},
      {.what = "one digit",
       .scheme = {{"ComboBox7", "Lfd. Nr."}, {"TextBoxStart", "7"}, {"ComboBoxDigits", "0"}},
       .expected = "7 - Billing.pdf",
       .numberUsed = true},
      {.what = "six digits",
       .scheme = {{"ComboBox7", "Ser. no."}, {"TextBoxStart", "7"}, {"ComboBoxDigits", "5"}},
       .expected = "000007 - Billing.pdf",
       .numberUsed = true},
      {.what = "a longer number is written in full",
       .scheme = {{"ComboBox7", "Ser. no."}, {"TextBoxStart", "12345"}, {"ComboBoxDigits", "1"}},
       .expected = "12345 - Billing.pdf",
       .numberUsed = true},
      {.what = "a bad counter keeps what came before and the name",
       .scheme = {{"ComboBox7", "Sendername"},
                  {"ComboBox8", "Ser. no."},
                  {"ComboBox9", "Subject"},
                  {"TextBoxStart", "seven"}},
       .expected = "Tomas Reller - Billing.pdf",
       .numberUsed = false},
      {.what = "folder-only elements give an empty part",
       .scheme = {{"ComboBox7", "Folderpath"}, {"ComboBox8", "Sendername"}},
       .expected = " - Tomas Reller - Billing.pdf",
       .numberUsed = false},
      {.what = "stops at the first empty part",
       .scheme = {{"ComboBox7", "Sendername"}, {"ComboBox8", ""}, {"ComboBox9", "Subject"}},
       .expected = "Tomas Reller - Billing.pdf",
       .numberUsed = false},
      {.what = "date in the file-name format",
       .scheme = {{"ComboBox7", "Date (e-mail)"}, {"DateFormatFileNameEnglish", "TT.MM.JJJJ"}},
       .expected = "09.03.2009 - Billing.pdf",
       .numberUsed = false},
  };
  // One mail serves every case: the subject "a\\b: c" and the sender stay fixed.
  start();
  auto mail = deliver(plainMail("a\\b: c"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Dropping the section first stops keys such as TextBoxStart or TextBoxSeperator from one case
    // leaking into the next.
    ctx->settings.removeSection(FilingSchemeSection(entry, rule));
    writeScheme(true, c.scheme);
    // The flag is reset before each call, so a false result means the call did not set it.
    bool used = false;
    EXPECT_EQ(GetOutlookFileName(*ctx, mail, "Billing.pdf", used, entry, rule), c.expected);
    EXPECT_EQ(used, c.numberUsed);
  }
  // The template only reads the counter; the caller advances it.
  ctx->settings.set(FilingSchemeSection(entry, rule), "TextBoxStart", "7");
  bool used = false;
  GetOutlookFileName(*ctx, mail, "x.pdf", used, entry, rule);
  EXPECT_EQ(ctx->settings.get(FilingSchemeSection(entry, rule), "TextBoxStart"), "7");
}

TEST_F(PathTemplateTest, DatePatternsWithGermanLetters) {
  // The same instant as the dates of the delivered test mails.
  const std::time_t ninthOfMarch = 1236600000;  // 2009-03-09 12:00 UTC
  // Patterns use the German letters J for year and T for day, and M for month. One letter gives no
  // padding, so "T.M.JJ" gives "9.3.09". JJ gives two year digits and JJJJ four. Lower case and
  // the English Y and d are accepted too.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"JJJJ-MM-TT", "2009-03-09"}, {"TT.MM.JJJJ", "09.03.2009"}, {"TT.MM.JJ", "09.03.09"},
      {"T.MM.JJ", "9.03.09"},       {"T.M.JJ", "9.3.09"},         {"T.M.JJJJ", "9.3.2009"},
      {"jjjj tt", "2009 09"},       {"YYYY/dd", "2009/09"},
  };
  for (const auto& [pattern, expected] : cases) {
    EXPECT_EQ(FormatSchemeDate(ninthOfMarch, pattern), expected) << pattern;
  }
}

TEST_F(PathTemplateTest, SenderAddressComesFromTheStoreAccess) {
  start();
  auto mail = deliver(plainMail("Hi"));
  // The address comes from the store's account, not from the mail's headers, which carry no sender
  // here.
  EXPECT_EQ(GetSenderAddress(*ctx, mail), "tomas@reller.example");
  // An empty report list shows the lookup needed no fallback that reports.
  EXPECT_TRUE(reporter->reports.empty());
}

}  // namespace
}  // namespace qb
