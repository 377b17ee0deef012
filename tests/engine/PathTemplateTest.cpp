#include "engine/PathTemplate.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "engine/FormatsFixture.h"
#include "support/TestMail.h"

namespace qb {
namespace {

test::TestMail plainMail(const std::string& subject,
                         const std::string& to = "Anna Berg <anna@berg.example>") {
  return {.to = to,
          .subject = subject,
          .date = "Mon, 09 Mar 2009 12:00:00 +0000",
          .messageId = std::to_string(std::hash<std::string>{}(subject)) + "@test",
          .text = "Hello"};
}

using Scheme = std::map<std::string, std::string>;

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

class PathTemplateTest : public test::FormatsFixture {
 protected:
  const std::string entry = "tomas@reller.example";
  const std::string rule = "Rule 1";

  void writeScheme(bool ruleSection, const Scheme& scheme) {
    const std::string section = ruleSection ? FilingSchemeSection(entry, rule) : "SaveEmails";
    // A rule section exists because the rule has its own settings.
    if (ruleSection) ctx->settings.set(section, "ReceiveSwapOutTextBoxFileNamePattern", "*.*");
    for (const auto& [key, value] : scheme) ctx->settings.set(section, key, value);
  }
};

TEST_F(PathTemplateTest, SubPathFollowsTheScheme) {
  const std::string longBase(230, 'b');
  const std::string subject30 = "Quarterly figures of the north";  // 30 characters
  const std::string subject20 = "Quarterly figures 01";            // 20 characters
  const std::vector<PathCase> cases = {
      {"rule defaults: profile and folder path",
       "English",
       true,
       {},
       "",
       "Hi",
       "/base/",
       "Test/Mail/Inbox/"},
      {"German names accepted in an English session",
       "English",
       true,
       {{"ComboBox1", "Betreff"}, {"ComboBox2", "Absender (Name)"}},
       "",
       "Hi",
       "/b/",
       "Hi/Tomas Reller/"},
      {"English names accepted in a German session",
       "German",
       true,
       {{"ComboBox1", "Sendername"}, {"ComboBox2", "E-mail address (Sender)"}},
       "",
       "Hi",
       "/b/",
       "Tomas Reller/tomas@reller.example/"},
      {"German defaults of a rule", "German", true, {{"ComboBox2", ""}}, "", "Hi", "/b/", "Test/"},
      {"empty scheme for e-mails gives no sub-path", "English", false, {}, "", "Hi", "/b/", ""},
      {"a level after the first empty one is never read",
       "English",
       true,
       {{"ComboBox1", "Subject"}, {"ComboBox2", ""}, {"ComboBox3", "Sendername"}},
       "",
       "Hi",
       "/b/",
       "Hi/"},
      {"forbidden characters and backslash become _",
       "English",
       true,
       {{"ComboBox1", "Subject"}, {"ComboBox2", ""}},
       "",
       "Re: what? a\\b /c",
       "/b/",
       "Re_ what_ a_b _c/"},
      {"trailing dots and blanks go",
       "English",
       true,
       {{"ComboBox1", "Subject"}, {"ComboBox2", ""}},
       "",
       "Wait for it ...",
       "/b/",
       "Wait for it/"},
      {"store and two folders become three levels",
       "English",
       true,
       {{"ComboBox1", "Folderpath"}, {"ComboBox2", ""}},
       ".INBOX.Kunde A",
       "Hi",
       "/b/",
       "Mail/Inbox/Kunde A/"},
      {"a folder name with a slash stays one level",
       "English",
       true,
       {{"ComboBox1", "Folderpath"}, {"ComboBox2", ""}},
       ".INBOX.v1\\2e0\\2fa",
       "Hi",
       "/b/",
       "Mail/Inbox/v1.0_a/"},
      {"sent folder with a year takes the first recipient",
       "English",
       true,
       {{"ComboBox1", "Sendername"}, {"ComboBox2", "E-mail address (Sender)"}},
       ".Sent Items 2009",
       "Hi",
       "/b/",
       "Anna Berg/anna@berg.example/"},
      {"recipient not used when switched off",
       "English",
       true,
       {{"ComboBox1", "Sendername"}, {"ComboBox2", ""}, {"CheckBoxUseRecipient", "False"}},
       ".Sent Items 2009",
       "Hi",
       "/b/",
       "Tomas Reller/"},
      {"date with the default format",
       "English",
       false,
       {{"ComboBox1", "Date (e-mail)"}},
       "",
       "Hi",
       "/b/",
       "2009-03-09/"},
      {"date format of the session's language",
       "German",
       false,
       {{"ComboBox1", "Datum (E-Mail)"},
        {"DateFormatSubDirectoryGerman", "T.M.JJ"},
        {"DateFormatSubDirectoryEnglish", "JJJJ"}},
       "",
       "Hi",
       "/b/",
       "9.3.09/"},
      {"the running number is no folder element",
       "English",
       false,
       {{"ComboBox1", "Ser. no."}},
       "",
       "Hi",
       "/b/",
       "Error/"},
      {"long path shortens the subject level",
       "English",
       true,
       {{"ComboBox1", "Subject"}, {"ComboBox2", "Subject"}, {"ComboBox3", "Sendername"}},
       "",
       subject30,
       longBase,
       "~Quarterly figures of/~Quarterly figures of/Tomas Reller/"},
      {"short subject is never shortened",
       "English",
       true,
       {{"ComboBox1", "Subject"}, {"ComboBox2", "Sendername"}},
       "",
       subject20,
       std::string(250, 'b'),
       subject20 + "/Tomas Reller/"},
      {"short total length keeps the subject",
       "English",
       true,
       {{"ComboBox1", "Subject"}, {"ComboBox2", ""}},
       "",
       subject30,
       "/b/",
       subject30 + "/"},
      {"a cleaned subject no longer matches and stays",
       "English",
       true,
       {{"ComboBox1", "Subject"}, {"ComboBox2", ""}},
       "",
       "Quarterly figures: north and south",
       longBase,
       "Quarterly figures_ north and south/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start(c.language);
    writeScheme(c.ruleSection, c.scheme);
    auto mail = deliver(plainMail(c.subject), c.maildirFolder);
    EXPECT_EQ(GetOutlookPath(*ctx, mail, c.base, c.ruleSection ? entry : "", rule), c.expected);
  }
}

// The profile's name is put in proper case by characters, so a name that begins with an
// umlaut gets its capital too.
TEST_F(PathTemplateTest, ProfileNameLevelIsInProperCase) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"über müller", "Über Müller/"},
      {"ÄRZTE praxis", "Ärzte Praxis/"},
      {"work", "Work/"},
  };
  for (const auto& [profile, expected] : cases) {
    test::EnvironmentOptions options;
    options.profileName = profile;
    start(options);
    writeScheme(true, {{"ComboBox1", "Profile Name"}, {"ComboBox2", ""}});
    auto mail = deliver(plainMail("Hi"));
    EXPECT_EQ(GetOutlookPath(*ctx, mail, "/b/", entry, rule), expected) << profile;
  }
}

TEST_F(PathTemplateTest, UnreadableLevelMakesThePathAnError) {
  start();
  writeScheme(true, {{"ComboBox1", "Sendername"}, {"ComboBox2", ""}});
  // A mail in a sent folder without any recipient: the first recipient cannot be read.
  auto mail = deliver(
      test::TestMail{.to = "", .subject = "lonely", .messageId = "lonely@test", .text = "Text"},
      ".Sent Items");
  EXPECT_EQ(GetPathValue(*ctx, "Sendername", mail, entry, rule), "Error");
  EXPECT_EQ(GetOutlookPath(*ctx, mail, "/b/", entry, rule), "Error");
}

struct NameCase {
  const char* what;
  Scheme scheme;
  std::string expected;
  bool numberUsed;
};

TEST_F(PathTemplateTest, FileNameFollowsTheScheme) {
  const std::vector<NameCase> cases = {
      {"defaults keep the name", {}, "Billing.pdf", false},
      {"date and sender",
       {{"ComboBox7", "Date (e-mail)"}, {"ComboBox8", "Sendername"}},
       "2009-03-09 - Tomas Reller - Billing.pdf",
       false},
      {"prefix, own separator, German element names",
       {{"TextBoxFilenamePrefix", "In_"}, {"TextBoxSeperator", "_"}, {"ComboBox7", "Betreff"}},
       "In_a\\b: c_Billing.pdf",
       false},
      {"running number with default digits",
       {{"ComboBox7", "Ser. no."}, {"TextBoxStart", "7"}},
       "007 - Billing.pdf",
       true},
      {"one digit",
       {{"ComboBox7", "Lfd. Nr."}, {"TextBoxStart", "7"}, {"ComboBoxDigits", "0"}},
       "7 - Billing.pdf",
       true},
      {"six digits",
       {{"ComboBox7", "Ser. no."}, {"TextBoxStart", "7"}, {"ComboBoxDigits", "5"}},
       "000007 - Billing.pdf",
       true},
      {"a longer number is written in full",
       {{"ComboBox7", "Ser. no."}, {"TextBoxStart", "12345"}, {"ComboBoxDigits", "1"}},
       "12345 - Billing.pdf",
       true},
      {"a bad counter keeps what came before and the name",
       {{"ComboBox7", "Sendername"},
        {"ComboBox8", "Ser. no."},
        {"ComboBox9", "Subject"},
        {"TextBoxStart", "seven"}},
       "Tomas Reller - Billing.pdf",
       false},
      {"folder-only elements give an empty part",
       {{"ComboBox7", "Folderpath"}, {"ComboBox8", "Sendername"}},
       " - Tomas Reller - Billing.pdf",
       false},
      {"stops at the first empty part",
       {{"ComboBox7", "Sendername"}, {"ComboBox8", ""}, {"ComboBox9", "Subject"}},
       "Tomas Reller - Billing.pdf",
       false},
      {"date in the file-name format",
       {{"ComboBox7", "Date (e-mail)"}, {"DateFormatFileNameEnglish", "TT.MM.JJJJ"}},
       "09.03.2009 - Billing.pdf",
       false},
  };
  start();
  auto mail = deliver(plainMail("a\\b: c"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ctx->settings.removeSection(FilingSchemeSection(entry, rule));
    writeScheme(true, c.scheme);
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
  const std::time_t ninthOfMarch = 1236600000;  // 2009-03-09 12:00 UTC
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
  EXPECT_EQ(GetSenderAddress(*ctx, mail), "tomas@reller.example");
  EXPECT_TRUE(reporter->reports.empty());
}

}  // namespace
}  // namespace qb
