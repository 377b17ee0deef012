/*
 * Tests the import and export of regedit-style .reg files against a SqliteRegistry kept in a
 * temporary directory. Each test builds a fresh database, feeds importRegFile either a file path
 * or raw bytes, and reads the result back through getValue, subKeys, values and keyExists.
 * Malformed input must throw RegFileError naming the faulty line and leave the registry exactly as
 * it was. Export is checked byte for byte, and also by a round trip through a second database
 * compared with test::dumpTree.
 */
#include "linux/registry/RegFile.h"

#include <gtest/gtest.h>

#include "linux/registry/RegistryTestSupport.h"
#include "linux/registry/SqliteRegistry.h"
#include "linux/registry/Text.h"
#include "support/TempDir.h"

namespace qb::registry {
namespace {

using test::TempDir;

constexpr RegRoot CU = RegRoot::CurrentUser;
// Base key of the settings expected from windows-export.reg; only the C++ literal doubles the
// backslashes, so the stored path has single separators.
const std::string kVb = "Software\\VB and VBA Program Settings\\Korvex\\Quillbox";

// Builds a UTF-16LE .reg image: the byte-order mark FF FE followed by the encoded bytes of the
// text, as a std::string so it can be joined with other test bytes.
std::string utf16(const std::string& utf8) {
  const auto units = utf8ToUtf16le(utf8);
  return "\xFF\xFE" + std::string(units.begin(), units.end());
}

// Reverse of utf16: the missing mark is only a non-fatal expectation, so the test goes on, and
// decoding starts after the two mark bytes.
std::string fromUtf16(const std::string& bytes) {
  EXPECT_TRUE(bytes.starts_with("\xFF\xFE"));
  return utf16leToUtf8(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 2, bytes.size() - 2);
}

// dir is declared before reg, so the directory exists when the database is opened and is removed
// only after it is closed; the machine file none.reg is never created.
struct Fixture {
  TempDir dir;
  SqliteRegistry reg{dir / "registry.db", dir / "none.reg"};
};

// Imports a real export unchanged: escaped quotes and backslashes, empty text, non-ASCII text,
// numbers, binary data and a key under HKEY_LOCAL_MACHINE that must be skipped.
TEST(RegFile, ImportsARegeditExportAsItIs) {
  Fixture f;
  const auto report =
      importRegFile(f.reg, std::filesystem::path(test::testData("registry/windows-export.reg")));
  auto& r = f.reg;

  EXPECT_EQ(r.getValue(CU, kVb + "\\General", "Language"), RegValue::fromText("German"));
  EXPECT_EQ(
      r.getValue(CU, kVb + "\\General", "LastSavedAttachment"),
      RegValue::fromText("C:\\Users\\Jörg\\Documents\\Korvex\\Quillbox\\Rechnung \"März\".pdf"));
  EXPECT_EQ(r.getValue(CU, kVb + "\\General", "frmSetupExpert"), RegValue::fromText(""));
  EXPECT_EQ(
      r.getValue(CU, kVb + "\\Options", "PhrasesDE"),
      RegValue::fromText("siehe Anhang;siehe Anlage;siehe angefügte Datei;anbei erhältst Du"));
  const std::string rule = kVb + "\\Recipients\\All (default settings)\\SwapOutRules\\Default Rule";
  EXPECT_EQ(r.getValue(CU, rule, "ReceiveSwapOutTextBoxSaveFolder"),
            RegValue::fromText("D:\\Ablage\\Anhänge"));
  // subKeys lists the names in their stored spelling.
  EXPECT_EQ(r.subKeys(CU, kVb + "\\Recipients"),
            (std::vector<std::string>{"All (default settings)", "Jörg.Müller@Beispiel.de"}));
  // A differently cased spelling of the recipient key still finds it, because key names compare
  // without case.
  EXPECT_EQ(r.getValue(CU, kVb + "\\Recipients\\jörg.MÜLLER@beispiel.de\\ReceiveSettings",
                       "ReceiveCheckBoxAttachmentsBiggerAs"),
            RegValue::fromText("Wahr"));

  const std::string sec = "Software\\Microsoft\\Office\\16.0\\Outlook\\Security";
  // The empty value name reads the key's default value.
  EXPECT_EQ(r.getValue(CU, sec, ""), RegValue::fromText("Sicherheit"));
  EXPECT_EQ(r.getValue(CU, sec, "DisableHyperlinkWarning"), RegValue::fromNumber(1));
  // The largest 32-bit number must survive without losing its top bit.
  EXPECT_EQ(r.getValue(CU, sec, "AttachmentSizeLimit"), RegValue::fromNumber(0xFFFFFFFFu));
  std::vector<std::uint8_t> blob(40);
  for (int i = 0; i < 40; ++i) blob[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(r.getValue(CU, sec, "Blob"), RegValue::fromBytes(blob));
  // Expand comes back as plain text, while Multi and Quad below are kept as raw bytes.
  EXPECT_EQ(r.getValue(CU, sec, "Expand"), RegValue::fromText("%USERPROFILE%"));
  EXPECT_EQ(r.getValue(CU, sec, "Multi"),
            RegValue::fromBytes({0x61, 0, 0, 0, 0x62, 0, 0, 0, 0, 0}));
  EXPECT_EQ(r.getValue(CU, sec, "Quad"), RegValue::fromBytes({1, 0, 0, 0, 0, 0, 0, 0}));

  ASSERT_EQ(report.skipped.size(), 1u);
  EXPECT_NE(report.skipped[0].find("HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvex\\Quillbox\\Settings"),
            std::string::npos);
  EXPECT_TRUE(report.skipped[0].starts_with("Line 48: ")) << report.skipped[0];
  EXPECT_FALSE(r.keyExists(CU, "SOFTWARE\\Korvex\\Quillbox\\Settings"));
  EXPECT_EQ(report.keys, 11u);
}

// The same one-value body in every accepted encoding and line ending must give identical text,
// with the .reg escape's doubled backslashes turned into single ones.
TEST(RegFile, ReadsUtf8AndRegedit4) {
  const std::string body =
      "\r\n[HKEY_CURRENT_USER\\Software\\Korvex Legacy]\r\n"
      "\"Folder\"=\"D:\\\\Ablage\\\\Anhänge\"\r\n";
  const std::vector<std::pair<std::string, std::string>> files = {
      {"UTF-8", "Windows Registry Editor Version 5.00" + body},
      {"UTF-8 with BOM", "\xEF\xBB\xBFWindows Registry Editor Version 5.00" + body},
      {"UTF-16LE", utf16("Windows Registry Editor Version 5.00" + body)},
      {"LF line ends",
       "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\"
       "Korvex Legacy]\n\"Folder\"=\"D:\\\\Ablage\\\\Anhänge\"\n"},
      {"REGEDIT4", test::readFile(test::testData("registry/regedit4.reg"))},
  };
  // Each variant gets its own Fixture, so no variant can pass on a value written by an earlier
  // one.
  for (const auto& [label, bytes] : files) {
    SCOPED_TRACE(label);
    Fixture f;
    importRegFile(f.reg, std::string_view(bytes));
    EXPECT_EQ(f.reg.getValue(CU, "Software\\Korvex Legacy", "Folder"),
              RegValue::fromText("D:\\Ablage\\Anhänge"));
  }
  // The REGEDIT4 fixture is imported again by path to check a value the loop does not look at.
  Fixture f;
  importRegFile(f.reg, std::filesystem::path(test::testData("registry/regedit4.reg")));
  EXPECT_EQ(f.reg.getValue(CU, "Software\\Korvex Legacy", "Expand"), RegValue::fromText("%TEMP%"));
}

// A [-key] line removes a whole tree, including the nested Deep key; deleting the absent
// NeverThere key is no error; "DROP"=- removes the value named drop, since names match without
// case; and @=- removes the default value.
TEST(RegFile, DeletesKeysAndValues) {
  Fixture f;
  auto& r = f.reg;
  r.setValue(CU, "Software\\K\\Gone\\Deep", "x", RegValue::fromNumber(1));
  r.setValue(CU, "Software\\K\\Stay", "drop", RegValue::fromNumber(1));
  r.setValue(CU, "Software\\K\\Stay", "keep", RegValue::fromNumber(2));
  r.setValue(CU, "Software\\K\\Stay", "", RegValue::fromText("default"));
  const auto report =
      importRegFile(r, std::string_view("Windows Registry Editor Version 5.00\r\n\r\n"
                                        "[-HKEY_CURRENT_USER\\Software\\K\\Gone]\r\n\r\n"
                                        "[-HKEY_CURRENT_USER\\Software\\K\\NeverThere]\r\n\r\n"
                                        "[HKEY_CURRENT_USER\\Software\\K\\Stay]\r\n"
                                        "\"DROP\"=-\r\n"
                                        "@=-\r\n"));
  EXPECT_FALSE(r.keyExists(CU, "Software\\K\\Gone"));
  // Only Stay is left under K, so the Gone tree is gone with all its sub-keys.
  EXPECT_EQ(r.subKeys(CU, "Software\\K"), std::vector<std::string>{"Stay"});
  EXPECT_EQ(r.values(CU, "Software\\K\\Stay"),
            (std::vector<std::pair<std::string, RegValue>>{{"keep", RegValue::fromNumber(2)}}));
  EXPECT_EQ(report.deleted, 3u);
}

// One malformed input: the bytes to import, the line the error must name, and a fragment its
// description must contain.
struct BrokenCase {
  const char* label;
  std::string file;
  int line;
  const char* fragment;
};

TEST(RegFile, MalformedFileImportsNothingAndNamesTheLine) {
  const std::string head =
      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\First]\r\n"
      "\"ok\"=\"written before the fault\"\r\n";  // lines 1 to 4
  const std::vector<BrokenCase> cases = {
      {"bad dword", head + "\"n\"=dword:1234567890\r\n", 5, "dword"},
      {"missing quote", head + "\"n\"=\"open\r\n", 5, "quote"},
      {"junk after text", head + "\"n\"=\"a\" b\r\n", 5, "after the closing quote"},
      {"unknown type", head + "\"n\"=qword:1\r\n", 5, "unknown value type"},
      {"no equals", head + "\"n\" \"v\"\r\n", 5, "\"=\""},
      {"bare word", head + "name=\"v\"\r\n", 5, "expected"},
      {"bad hex in continuation", head + "\"b\"=hex:01,02,\\\r\n  03,0g\r\n", 6, "0g"},
      {"hex at end of file", head + "\"b\"=hex:01,\\", 5, "ends inside"},
      {"key without ]", head + "[HKEY_CURRENT_USER\\Software\\X\r\n", 5, "]"},
      {"unknown root", head + "[HKEY_NOWHERE\\Software]\r\n", 5, "HKEY_NOWHERE"},
      {"empty level", head + "[HKEY_CURRENT_USER\\Software\\\\X]\r\n", 5, "empty level"},
      {"value on a deleted key", head + "[-HKEY_CURRENT_USER\\Software\\X]\r\n\"v\"=\"1\"\r\n", 6,
       "deleted key"},
      {"value before any key", "Windows Registry Editor Version 5.00\r\n\"v\"=\"1\"\r\n", 2,
       "before the first"},
      {"not a .reg file", "[HKEY_CURRENT_USER\\Software\\First]\r\n\"ok\"=\"x\"\r\n", 1,
       "not a registry file"},
      {"root deletion", head + "[-HKEY_CURRENT_USER]\r\n", 5, "cannot be deleted"},
      {"invalid UTF-8", head + "\"n\"=\"\xC3\x28\"\r\n", 5, "UTF-8"},
      {"unpaired surrogate", utf16(head) + std::string("\"\0=\0\"\0\x00\xD8\"\0", 10), 5, "UTF-16"},
      {"fixture", test::readFile(test::testData("registry/malformed.reg")), 8, "dword"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Fixture f;
    // Seeded before each import so the dump below proves a failed import neither added nor removed
    // anything.
    f.reg.setValue(CU, "Software\\Existing", "v", RegValue::fromNumber(7));
    try {
      importRegFile(f.reg, std::string_view(c.file));
      // Reached only if the import did not throw.
      ADD_FAILURE() << "imported";
    } catch (const RegFileError& e) {
      EXPECT_EQ(e.line(), c.line) << e.description();
      EXPECT_TRUE(e.description().starts_with("Line " + std::to_string(c.line) + ": "))
          << e.description();
      EXPECT_NE(e.description().find(c.fragment), std::string::npos) << e.description();
    }
    // dumpTree from the root "" labels it [], so the whole CurrentUser tree is the root, Software,
    // Existing and its one value.
    EXPECT_EQ(test::dumpTree(f.reg, CU, ""),
              "[]\n[\\Software]\n[\\Software\\Existing]\n  v = number:7\n");
  }
}

// A tree with every kind of value and the names that stress the format: quotes, backslashes,
// "=" and ";" in names, text with line breaks and NUL (regedit writes those as hex(1)), long
// binary data that wraps.
void buildAwkwardTree(Registry& r, const std::string& top) {
  r.setValue(CU, top, "", RegValue::fromText("default \"quoted\""));
  r.setValue(CU, top, "Path", RegValue::fromText("C:\\Temp\\"));
  r.setValue(CU, top, "a=b;c \"d\"", RegValue::fromText("x=y"));
  r.setValue(CU, top, "Umlaute", RegValue::fromText("Grüße, Ärger, Öl, ß \xF0\x9F\x93\x8E"));
  r.setValue(CU, top, "Lines", RegValue::fromText("one\r\ntwo\nthree"));
  // Length 3 is given explicitly so the embedded NUL is kept instead of ending the literal.
  r.setValue(CU, top, "Nul", RegValue::fromText(std::string("a\0b", 3)));
  r.setValue(CU, top, "Empty", RegValue::fromText(""));
  r.setValue(CU, top, "Number", RegValue::fromNumber(0xDEADBEEF));
  r.setValue(CU, top, "NoBytes", RegValue::fromBytes({}));
  std::vector<std::uint8_t> many(300);
  // i * 7 wraps when cast to a byte; for example i = 40 gives 280, stored as 24.
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<std::uint8_t>(i * 7);
  // A 70-character name with 300 bytes of data forces the hex output to wrap over many lines.
  r.setValue(CU, top, std::string(70, 'L'), RegValue::fromBytes(many));
  r.setValue(CU, top + "\\Recipients\\All (default settings)\\SwapOutRules\\Default Rule",
             "ReceiveSwapOutTextBoxSaveFolder", RegValue::fromText("/home/jörg/Anhänge"));
  r.setValue(CU, top + "\\[odd] key; 100% _x_ 'q'", "v", RegValue::fromNumber(1));
  // A key without any value must survive the round trip as well.
  r.createKey(CU, top + "\\Empty Key");
}

TEST(RegFile, ExportThenImportRestoresEveryValue) {
  TempDir dir;
  const std::string top = "Software\\VB and VBA Program Settings\\Korvex";
  std::string original;
  {
    SqliteRegistry r(dir / "a.db", dir / "none.reg");
    buildAwkwardTree(r, top);
    // Lies outside the exported tree; the export must not contain it.
    r.setValue(CU, "Software\\Outside", "v", RegValue::fromNumber(1));
    // The key is given in another case, yet the header checked below must carry the stored
    // spelling.
    exportRegFile(r, CU, "software\\vb and vba program settings\\KORVEX", dir / "export.reg");
    // Taken before r closes at the brace, as the reference for the re-imported tree.
    original = test::dumpTree(r, CU, top);
  }
  const std::string bytes = test::readFile(dir / "export.reg");
  const std::string text = fromUtf16(bytes);
  EXPECT_TRUE(
      text.starts_with("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\"
                       "Software\\VB and VBA Program Settings\\Korvex]\r\n"));
  EXPECT_TRUE(text.ends_with("\r\n\r\n"));
  EXPECT_EQ(text.find("Outside"), std::string::npos);
  std::size_t start = 0;
  // Walks every LF in the export: each must follow a CR, and line holds the text before that CR.
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    EXPECT_GT(nl, 0u);
    EXPECT_EQ(text[nl - 1], '\r') << "bare LF at " << nl;
    // Hex lines stay within regedit's 80 columns.
    const std::string line = text.substr(start, nl - start - 1);
    // Continuation lines start with two spaces and wrapped lines end with a backslash; only those
    // must stay within 80 columns.
    if (line.starts_with("  ") || line.ends_with("\\")) {
      EXPECT_LE(line.size(), 80u) << line;
    }
  }

  SqliteRegistry fresh(dir / "b.db", dir / "none.reg");
  importRegFile(fresh, std::filesystem::path(dir / "export.reg"));
  EXPECT_EQ(test::dumpTree(fresh, CU, top), original);
  // The fresh database holds only what the file brought, so Software has a single sub-key.
  EXPECT_EQ(fresh.subKeys(CU, "Software"), std::vector<std::string>{"VB and VBA Program Settings"});
}

TEST(RegFile, ExportWritesRegeditsFormat) {
  Fixture f;
  auto& r = f.reg;
  r.setValue(CU, "Software\\Korvex\\Quillbox", "Path", RegValue::fromText("C:\\a \"b\""));
  r.setValue(CU, "Software\\Korvex\\Quillbox", "Count", RegValue::fromNumber(42));
  r.setValue(CU, "Software\\Korvex\\Quillbox", "", RegValue::fromText("dflt"));
  r.setValue(CU, "Software\\Korvex\\Quillbox", "Bin", RegValue::fromBytes({0x00, 0xAB, 0x10}));
  r.setValue(CU, "Software\\Korvex\\Quillbox", "Multi", RegValue::fromText("a\nb"));
  r.setValue(CU, "Software\\Korvex\\Quillbox\\Sub", "x", RegValue::fromText(""));
  // The default value is written first as @ although it was set third, the others follow in
  // creation order, 42 becomes eight hex digits 0000002a, and text with a line break goes out as
  // hex(1) in UTF-16LE with a closing NUL pair.
  EXPECT_EQ(fromUtf16(exportRegFile(r, CU, "Software\\Korvex\\Quillbox")),
            "Windows Registry Editor Version 5.00\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\Korvex\\Quillbox]\r\n"
            "@=\"dflt\"\r\n"
            "\"Path\"=\"C:\\\\a \\\"b\\\"\"\r\n"
            "\"Count\"=dword:0000002a\r\n"
            "\"Bin\"=hex:00,ab,10\r\n"
            "\"Multi\"=hex(1):61,00,0a,00,62,00,00,00\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\Korvex\\Quillbox\\Sub]\r\n"
            "\"x\"=\"\"\r\n"
            "\r\n");
  // Exporting a key that does not exist throws rather than writing an empty file.
  EXPECT_THROW(exportRegFile(r, CU, "Software\\Missing"), PlatformError);
}

}  // namespace
}  // namespace qb::registry
