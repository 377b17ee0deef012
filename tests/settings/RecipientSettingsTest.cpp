/*
 * Tests how recipient entries are named and resolved. The default entry takes its name from the
 * language, and a domain is cut from an address. A setting is looked up in the sender's own entry,
 * then its domain entry, then the default entry. RecipientTest writes single switches into the
 * fixture's fresh registry through two helpers, and each case builds its entries from scratch.
 */
#include "settings/RecipientSettings.h"

#include "settings/SettingsFixture.h"

namespace qb::settings::test {
namespace {

// The receive switch whose value decides which entry ChooseReceiveSet returns.
constexpr const char* kSwitch = "ReceiveCheckBoxAttachmentsBiggerAs";

class RecipientTest : public SettingsTest {
 protected:
  void receive(const std::string& entry, const std::string& value) {
    settings.set(RecipientSection(entry, "ReceiveSettings"), kSwitch, value);
  }
  void replyAll(const std::string& entry, const std::string& value) {
    settings.set(RecipientSection(entry, "ReplySettings"), "ReplyCheckBoxReplyToAll", value);
  }
};

TEST(RecipientNames, DefaultEntryAndDomainFollowTheRules) {
  EXPECT_EQ(DefaultEntryName("German"), "Alle (Grundeinstellungen)");
  EXPECT_EQ(DefaultEntryName("English"), "All (default settings)");
  EXPECT_EQ(DefaultEntryName(""), "All (default settings)");
  EXPECT_EQ(DomainOf("anna@example.com"), "@example.com");
  // An address without "@" has no domain, so it reads as "".
  EXPECT_EQ(DomainOf("local-only"), "");
  EXPECT_EQ(RecipientSection("@example.com", "ReceiveSettings"),
            "Recipients\\@example.com\\ReceiveSettings");
}

TEST_F(RecipientTest, ReceiveSetIsAddressThenDomainThenDefault) {
  struct Case {
    const char* address;
    const char* domain;
    const char* fallback;
    const char* sender;
    ReceiveSet expected;
  } cases[] = {
      {"True", "True", "", "anna@example.com", {"anna@example.com", true}},
      {"False", "Wahr", "", "anna@example.com", {"@example.com", true}},
      {"", "", "", "anna@example.com", {"All (default settings)", true}},
      {"", "", "False", "anna@example.com", {"anna@example.com", false}},
      {"", "True", "", "other@elsewhere.org", {"All (default settings)", true}},
      // Without "@" there is no domain to look up: address, then the default entry only.
      {"True", "True", "", "postmaster", {"postmaster", true}},
      {"", "", "", "daemon", {"All (default settings)", true}},
  };
  for (const Case& c : cases) {
    // Clears every entry of the previous case so each case starts from an empty Recipients tree.
    store.removeSection(kAppQuillbox, "Recipients");
    receive(c.sender, c.address);
    receive("@example.com", c.domain);
    if (std::string(c.sender) == "postmaster") receive("postmaster", c.address);
    receive("All (default settings)", c.fallback);
    // For the second case, the address value "False" is not a true word but the domain's "Wahr"
    // is, so the domain entry wins. In the fourth, nothing reads true and the default holds
    // "False", so the result names the sender with false.
    EXPECT_EQ(ChooseReceiveSet(settings, c.sender, "English"), c.expected) << c.sender;
  }
}

TEST_F(RecipientTest, DefaultEntryIsNamedByTheCurrentLanguage) {
  receive("Alle (Grundeinstellungen)", "Falsch");
  // Only the German default entry carries "Falsch". The English lookup ignores it and finds its
  // own default unset, which reads as true.
  EXPECT_EQ(ChooseReceiveSet(settings, "a@b.de", "German"), (ReceiveSet{"a@b.de", false}));
  EXPECT_EQ(ChooseReceiveSet(settings, "a@b.de", "English"),
            (ReceiveSet{"All (default settings)", true}));
}

TEST_F(RecipientTest, ReplyToAllByAddressDomainOrDefault) {
  EXPECT_FALSE(GetRecipientSetting(settings, "anna@example.com", "English"));
  replyAll("@example.com", "True");
  EXPECT_TRUE(GetRecipientSetting(settings, "anna@example.com", "English"));
  EXPECT_FALSE(GetRecipientSetting(settings, "bob@other.org", "English"));
  // A list of addresses looks only at the default entry.
  EXPECT_FALSE(GetRecipientSetting(settings, "anna@example.com;bob@other.org", "English"));
  replyAll("All (default settings)", "True");
  EXPECT_TRUE(GetRecipientSetting(settings, "anna@example.com;bob@other.org", "English"));
  EXPECT_TRUE(GetRecipientSetting(settings, "bob@other.org", "English"));
}

TEST_F(RecipientTest, EmptyRecipientListMeansOnlyTheDefaultEntry) {
  // An empty RecipientList still yields the language's default entry.
  EXPECT_EQ(RecipientEntries(settings, "German"),
            (std::vector<std::string>{"Alle (Grundeinstellungen)"}));
  settings.set("Recipients", "RecipientList", "All (default settings);@example.com");
  EXPECT_EQ(RecipientEntries(settings, "English"),
            (std::vector<std::string>{"All (default settings)", "@example.com"}));
}

}  // namespace
}  // namespace qb::settings::test
