/*
 * SettingsStore keeps an app, section and key tree inside registry keys under "Software\\VB and
 * VBA Program Settings", stored in a SQLite-backed registry. The tests cover key paths, missing
 * and oddly typed values, nested sections and their deletion, and transactions seen from a second
 * connection. They also cover importing a Windows .reg export and the
 * RegRead/RegWrite/RegDelete/GetSubKeys helpers that convert registry types to text. Each test
 * builds its own Store: a temporary directory, a registry with machine-wide values from test data,
 * and a store on top of it.
 */
#include "settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "linux/registry/RegFile.h"
#include "linux/registry/RegistryTestSupport.h"
#include "linux/registry/SqliteRegistry.h"
#include "support/TempDir.h"

namespace qb::settings {
namespace {

constexpr RegRoot CU = RegRoot::CurrentUser;
constexpr RegRoot LM = RegRoot::LocalMachine;

struct Store {
  test::TempDir dir;
  // Current-user writes land in registry.db inside the temporary directory, while local-machine
  // values come from the machine.reg test data.
  registry::SqliteRegistry reg{dir / "registry.db", test::testData("registry/machine.reg")};
  SettingsStore store{reg};
};

TEST(SettingsStore, KeepsTheTreeWhereVisualBasicKeepsIt) {
  Store s;
  s.store.save(kAppQuillbox, "General", "Language", "German");
  s.store.save(kAppShared, "Settings", "AutoUpdate", "On");
  EXPECT_EQ(s.reg.getValue(CU, "Software\\VB and VBA Program Settings\\Korvex\\Quillbox\\General",
                           "Language"),
            RegValue::fromText("German"));
  EXPECT_EQ(s.store.get(kAppQuillbox, "General", "Language"), "German");
  EXPECT_EQ(s.store.get(kAppShared, "Settings", "AutoUpdate"), "On");
  // "Korvex\Quillbox" is a sub-key of the shared application, not a sibling.
  EXPECT_EQ(s.store.subSections(kAppShared, ""),
            (std::vector<std::string>{"Quillbox", "Settings"}));
  EXPECT_EQ(SettingsStore::keyOf("Korvex\\Quillbox", "Recipients\\@example.org"),
            "Software\\VB and VBA Program Settings\\Korvex\\Quillbox\\Recipients\\@example.org");
}

TEST(SettingsStore, ReadsGiveTheDefaultOnlyForMissingValues) {
  Store s;
  s.store.save(kAppQuillbox, "General", "frmSwapOut", "");
  // A stored empty value is returned as "", and only a missing value yields the default.
  EXPECT_EQ(s.store.get(kAppQuillbox, "General", "frmSwapOut", "dflt"), "");
  EXPECT_EQ(s.store.get(kAppQuillbox, "General", "Missing", "dflt"), "dflt");
  EXPECT_EQ(s.store.get(kAppQuillbox, "NoSection", "Missing", "dflt"), "dflt");
  // Value names match without regard to case.
  EXPECT_EQ(s.store.get(kAppQuillbox, "General", "FRMSWAPOUT", "dflt"), "");
  // A name that is no key path reads as missing and writes nothing, without an error.
  EXPECT_EQ(s.store.get(kAppQuillbox, "Bad\\\\Section", "k", "dflt"), "dflt");
  EXPECT_NO_THROW(s.store.save(kAppQuillbox, "Bad\\\\Section", "k", "v"));
  EXPECT_NO_THROW(s.store.remove(kAppQuillbox, "Bad\\\\Section", "k"));
  EXPECT_NO_THROW(s.store.removeSection(kAppQuillbox, "Bad\\\\Section"));
  // Values that other programs stored with another type.
  const std::string general = SettingsStore::keyOf(kAppQuillbox, "General");
  s.reg.setValue(CU, general, "Dword", RegValue::fromNumber(30000));
  s.reg.setValue(CU, general, "Binary", RegValue::fromBytes({1, 2}));
  // A DWORD reads as its decimal text, while a binary value counts as missing here, unlike RegRead
  // below.
  EXPECT_EQ(s.store.get(kAppQuillbox, "General", "Dword"), "30000");
  EXPECT_EQ(s.store.get(kAppQuillbox, "General", "Binary", "dflt"), "dflt");
}

TEST(SettingsStore, SectionsNestAndDeleteWithEverythingBelow) {
  Store s;
  const std::string entry = "Recipients\\All (default settings)";
  s.store.save(kAppQuillbox, entry + "\\ReceiveSettings", "ReceiveCheckBoxAttachmentsBiggerAs",
               "True");
  s.store.save(kAppQuillbox, entry + "\\SwapOutRules", "Rules", "Default Rule;Zweite Regel");
  s.store.save(kAppQuillbox, entry + "\\SwapOutRules\\Default Rule",
               "ReceiveSwapOutTextBoxFileNamePattern", "*.*");
  s.store.save(kAppQuillbox, entry + "\\SwapOutRules\\Default Rule", "ComboBox1", "3");
  s.store.save(kAppQuillbox, "Recipients\\@example.org\\ReceiveSettings", "x", "1");

  EXPECT_EQ(s.store.subSections(kAppQuillbox, entry),
            (std::vector<std::string>{"ReceiveSettings", "SwapOutRules"}));
  EXPECT_EQ(s.store.all(kAppQuillbox, entry + "\\SwapOutRules\\Default Rule"),
            (std::vector<std::pair<std::string, std::string>>{
                {"ReceiveSwapOutTextBoxFileNamePattern", "*.*"}, {"ComboBox1", "3"}}));
  // all() lists the section's own values, not those of its sub-sections.
  EXPECT_EQ(s.store.all(kAppQuillbox, entry + "\\SwapOutRules").size(), 1u);
  EXPECT_TRUE(s.store.all(kAppQuillbox, "Nowhere").empty());

  s.store.remove(kAppQuillbox, entry + "\\SwapOutRules\\Default Rule", "ComboBox1");
  EXPECT_EQ(s.store.get(kAppQuillbox, entry + "\\SwapOutRules\\Default Rule", "ComboBox1", "-"),
            "-");
  // Removing the entry removes its whole tree, while the sibling "@example.org" stays.
  s.store.removeSection(kAppQuillbox, entry);
  EXPECT_EQ(s.store.subSections(kAppQuillbox, "Recipients"),
            std::vector<std::string>{"@example.org"});
  EXPECT_EQ(s.store.get(kAppQuillbox, entry + "\\SwapOutRules\\Default Rule",
                        "ReceiveSwapOutTextBoxFileNamePattern", "gone"),
            "gone");
}

// A reader in another connection (another process) sees all of a transaction's writes or none.
TEST(SettingsStore, ATransactionIsSeenWholeOrNotAtAll) {
  Store s;
  // A second registry opened on the same database file acts as another connection.
  registry::SqliteRegistry otherReg{s.dir / "registry.db", test::testData("registry/machine.reg")};
  SettingsStore other{otherReg};
  EXPECT_THROW(s.store.transaction([&] {
    s.store.save(kAppQuillbox, "Options", "A", "1");
    s.store.save(kAppQuillbox, "Options", "B", "1");
    // Inside the open transaction the other connection still sees nothing of the writes.
    EXPECT_EQ(other.get(kAppQuillbox, "Options", "A"), "");
    throw std::runtime_error("crash in the middle");
  }),
               std::runtime_error);
  EXPECT_EQ(other.get(kAppQuillbox, "Options", "A"), "");
  // The exception rolled the transaction back, so even the writing connection no longer sees "A".
  EXPECT_EQ(s.store.get(kAppQuillbox, "Options", "A"), "");
  s.store.transaction([&] {
    s.store.save(kAppQuillbox, "Options", "A", "2");
    s.store.save(kAppQuillbox, "Options", "B", "2");
  });
  EXPECT_EQ(other.get(kAppQuillbox, "Options", "A"), "2");
  EXPECT_EQ(other.get(kAppQuillbox, "Options", "B"), "2");
}

TEST(SettingsStore, AWindowsExportImportsAsItIs) {
  Store s;
  registry::importRegFile(s.reg,
                          std::filesystem::path(test::testData("registry/windows-export.reg")));
  EXPECT_EQ(
      s.store.get(kAppQuillbox, "Recipients\\All (default settings)\\SwapOutRules\\Default Rule",
                  "ReceiveSwapOutTextBoxSaveFolder"),
      "D:\\Ablage\\Anhänge");
  EXPECT_EQ(s.store.get(kAppQuillbox, "Recipients", "RecipientList"),
            "All (default settings);Jörg.Müller@Beispiel.de");
  // Umlauts in both the values and the key names come through the import unchanged.
  EXPECT_EQ(s.store.get(kAppQuillbox, "Recipients\\jörg.müller@beispiel.de\\ReceiveSettings",
                        "ReceiveCheckBoxAttachmentsBiggerAs"),
            "Wahr");
}

// Concatenates n copies of s; an n of zero or less yields "".
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The label also serves as the value name, so each case writes its own value.
struct ReadCase {
  const char* label;
  RegValue stored;
  std::string expected;
};

// Text is cut at a NUL and at 255 characters, counted as UTF-16 units, so "ä" counts as one. The
// non-BMP character needs two units, and since 254 + 2 exceeds 255 it is dropped whole. A DWORD
// reads as a signed 32-bit number, so 0xFFFFFFFF gives "-1". Bytes read as little-endian UTF-16
// pairs, and an odd last byte becomes a character by itself.
TEST(RegRead, ConvertsEachTypeAsTheAddInReadsIt) {
  const std::string x300(300, 'x');
  // 254 ASCII characters and a character outside the BMP: the pair does not fit in 255.
  const std::string edge = std::string(254, 'a') + "\xF0\x9F\x93\x8E";
  const std::vector<ReadCase> cases = {
      {"text", RegValue::fromText("C:\\Temp\\"), "C:\\Temp\\"},
      {"umlauts", RegValue::fromText("Anhänge"), "Anhänge"},
      {"cut at NUL", RegValue::fromText(std::string("abc\0def", 7)), "abc"},
      {"cut to 255", RegValue::fromText(x300), std::string(255, 'x')},
      {"umlauts count as one", RegValue::fromText(repeat("ä", 300)), repeat("ä", 255)},
      {"pair not split", RegValue::fromText(edge), std::string(254, 'a')},
      {"empty", RegValue::fromText(""), ""},
      {"number", RegValue::fromNumber(42), "42"},
      {"negative", RegValue::fromNumber(0xFFFFFFFFu), "-1"},
      {"bytes two at a time", RegValue::fromBytes({0x41, 0x00, 0x42, 0x00}), "AB"},
      {"bytes little-endian", RegValue::fromBytes({0x41, 0x42}), "\xE4\x89\x81"},  // U+4241
      {"odd last byte", RegValue::fromBytes({0x41, 0x00, 0x43}), "AC"},
      {"no bytes", RegValue::fromBytes({}), ""},
  };
  Store s;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    s.reg.setValue(CU, "Software\\Test", c.label, c.stored);
    EXPECT_EQ(RegRead(s.reg, CU, "Software\\Test", c.label), c.expected);
  }
  // A missing value, a missing key and an invalid path all read as "".
  EXPECT_EQ(RegRead(s.reg, CU, "Software\\Test", "missing"), "");
  EXPECT_EQ(RegRead(s.reg, CU, "Software\\Missing", "text"), "");
  EXPECT_EQ(RegRead(s.reg, CU, "Software\\\\Bad", "text"), "");
  EXPECT_EQ(RegRead(s.reg, LM, "SOFTWARE\\Korvex\\Quillbox\\Settings", "InstallPath"),
            "/opt/quillbox/share/quillbox/");
}

TEST(RegWrite, WritesIntegersAsNumbersAndIgnoresFailures) {
  Store s;
  const std::string key = "Software\\Microsoft\\Office\\16.0\\Outlook\\Security";
  // An int32 is written as a DWORD, so -1 is stored as 0xFFFFFFFF and RegRead turns it back into
  // "-1".
  RegWrite(s.reg, CU, key, "DisableHyperlinkWarning", std::int32_t{1});
  RegWrite(s.reg, CU, key, "Minus", std::int32_t{-1});
  RegWrite(s.reg, CU, key, "Level1Remove", std::string(".exe;.bat"));
  EXPECT_EQ(s.reg.getValue(CU, key, "DisableHyperlinkWarning"), RegValue::fromNumber(1));
  EXPECT_EQ(s.reg.getValue(CU, key, "Minus"), RegValue::fromNumber(0xFFFFFFFFu));
  EXPECT_EQ(RegRead(s.reg, CU, key, "Minus"), "-1");
  EXPECT_EQ(s.reg.getValue(CU, key, "Level1Remove"), RegValue::fromText(".exe;.bat"));

  // A write to the machine-wide tree fails without throwing, and the value from machine.reg is
  // left as it was.
  EXPECT_NO_THROW(RegWrite(s.reg, LM, "SOFTWARE\\Korvex\\Quillbox\\Settings", "Language",
                           std::string("English")));
  EXPECT_EQ(RegRead(s.reg, LM, "SOFTWARE\\Korvex\\Quillbox\\Settings", "Language"), "German");
}

TEST(RegDelete, DeletesOnlyLeavesDeleteKeyAndSubKeyTakesAll) {
  Store s;
  const std::string entry = SettingsStore::keyOf(kAppQuillbox, "Recipients\\jörg@example.org");
  s.reg.setValue(CU, entry + "\\ReceiveSettings", "a", RegValue::fromText("1"));
  s.reg.setValue(CU, entry + "\\SwapOutRules\\Default Rule", "b", RegValue::fromText("2"));
  s.reg.setValue(CU, entry + "\\SwapOutRules\\Zweite", "c", RegValue::fromText("3"));

  EXPECT_EQ(GetSubKeys(s.reg, CU, entry),
            (std::vector<std::string>{"ReceiveSettings", "SwapOutRules"}));
  EXPECT_EQ(GetSubKeys(s.reg, CU, entry + "\\SwapOutRules"),
            (std::vector<std::string>{"Default Rule", "Zweite"}));
  EXPECT_TRUE(GetSubKeys(s.reg, CU, entry + "\\Missing").empty());
  EXPECT_EQ(GetSubKeys(s.reg, LM, "SOFTWARE\\Korvex"),
            (std::vector<std::string>{"Quillbox", "Shared"}));

  // RegDelete returns false for a key that still has sub-keys and leaves it in place. It deletes a
  // leaf key and returns true, but fails on machine-wide keys.
  EXPECT_FALSE(RegDelete(s.reg, CU, entry));
  EXPECT_TRUE(s.reg.keyExists(CU, entry + "\\ReceiveSettings"));
  EXPECT_TRUE(RegDelete(s.reg, CU, entry + "\\SwapOutRules\\Zweite"));
  EXPECT_FALSE(RegDelete(s.reg, LM, "SOFTWARE\\Korvex\\Shared"));
  EXPECT_TRUE(s.reg.keyExists(LM, "SOFTWARE\\Korvex\\Shared"));

  // DeleteKeyAndSubKey removes the entry with every sub-key. Repeating it returns false once the
  // key is gone, and machine-wide keys also give false.
  EXPECT_TRUE(DeleteKeyAndSubKey(s.reg, CU, entry));
  EXPECT_FALSE(s.reg.keyExists(CU, entry));
  EXPECT_TRUE(GetSubKeys(s.reg, CU, SettingsStore::keyOf(kAppQuillbox, "Recipients")).empty());
  EXPECT_FALSE(DeleteKeyAndSubKey(s.reg, CU, entry));
  EXPECT_FALSE(DeleteKeyAndSubKey(s.reg, LM, "SOFTWARE\\Korvex"));
}

}  // namespace
}  // namespace qb::settings
