#include "engine/FileNames.h"

#include <gtest/gtest.h>

#include <string>

namespace qb {
namespace {

TEST(FileNames, NamePartsOfNamesAndPaths) {
  struct Case {
    std::string input, extension, name, fileName, folder;
  };
  const Case cases[] = {
      {"Report.PDF", "pdf", "Report", "Report.PDF", ""},
      {"archive.tar.gz", "gz", "archive.tar", "archive.tar.gz", ""},
      {"README", "", "", "README", ""},
      {".profile", "profile", "", ".profile", ""},
      {"trailing.", "", "trailing", "trailing.", ""},
      // Texts behind the dot that are no extension: query strings and very long tails.
      {"download.php?id=3", "", "download", "download.php?id=3", ""},
      {"a.b&c", "", "a", "a.b&c", ""},
      {"x.k=v", "", "x", "x.k=v", ""},
      {"x.abcdefghij", "abcdefghij", "x", "x.abcdefghij", ""},
      {"x.abcdefghijk", "", "x", "x.abcdefghijk", ""},
      {"Bild.JPÄG", "jpÄg", "Bild", "Bild.JPÄG", ""},
      {"/home/erika/Quillbox/Report(1).pdf", "pdf", "/home/erika/Quillbox/Report(1)",
       "Report(1).pdf", "/home/erika/Quillbox/"},
      // A dot in a folder name never makes an extension of the file.
      {"/home/erika/v1.2/README", "", "", "README", "/home/erika/v1.2/"},
      {"/home/erika/folder/", "", "", "", "/home/erika/folder/"},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(GetExtension(c.input), c.extension);
    EXPECT_EQ(GetName(c.input), c.name);
    EXPECT_EQ(FileNameOf(c.input), c.fileName);
    EXPECT_EQ(FolderOf(c.input), c.folder);
  }
}

struct NameCase {
  std::string input;
  bool wildcardsInvalid;
  std::string expected;
  bool found;
};

void expectCleaned(const NameCase& c) {
  SCOPED_TRACE("\"" + c.input + "\" wildcards invalid: " + (c.wildcardsInvalid ? "yes" : "no"));
  std::string name = c.input;
  EXPECT_EQ(InvalidFileName(name, c.wildcardsInvalid), c.found);
  EXPECT_EQ(name, c.expected);
}

TEST(FileNames, InvalidFileNameReplacesWhatWindowsForbids) {
  const NameCase cases[] = {
      {"Report.pdf", false, "Report.pdf", false},
      {"Offer 2024 - final (2).docx", false, "Offer 2024 - final (2).docx", false},
      // A question mark or star alone is left as it is unless wildcards count as invalid...
      {"Why?.txt", false, "Why?.txt", false},
      {"*.pdf", false, "*.pdf", false},
      {"Why?.txt", true, "Why_.txt", true},
      {"a*b", true, "a_b", true},
      // ...but once any other invalid character is there, all of them go.
      {"Why?: now.txt", false, "Why__ now.txt", true},
      {"a*b|c", false, "a_b_c", true},
      {"a/b\\c:d<e>f|g#h\"i", false, "a_b_c_d_e_f_g_h_i", true},
      // ";" separates the fields of the record that names the filed file.
      {"report;v2.pdf", false, "report_v2.pdf", true},
      {"Why?;.txt", false, "Why__.txt", true},
      {"Ünïcödé ß.txt", false, "Ünïcödé ß.txt", false},
      {"", false, "", false},
  };
  for (const NameCase& c : cases) expectCleaned(c);
}

// Attachment names are chosen by whoever sent the mail. None may lead out of the target folder,
// hide itself, carry control characters or name a device that Windows reserves.
TEST(FileNames, HostileNamesBecomeSafe) {
  const NameCase cases[] = {
      {"..", false, "__", true},
      {".", false, "_", true},
      {"...", false, "___", true},
      {"   ", false, "___", true},
      {". .", false, "___", true},
      {"../../etc/passwd", false, "_._.._etc_passwd", true},
      {"..\\..\\boot.ini", false, "_._.._boot.ini", true},
      {"/etc/passwd", false, "_etc_passwd", true},
      {".bashrc", false, "_bashrc", true},
      {".hidden.pdf", false, "_hidden.pdf", true},
      {"line\nbreak.txt", false, "line_break.txt", true},
      {"tab\there.txt", false, "tab_here.txt", true},
      {std::string("nul\0byte.txt", 12), false, "nul_byte.txt", true},
      {"bell\x07?.txt", false, "bell__.txt", true},
      {"del\x7f.txt", false, "del_.txt", true},
      {"CON", false, "_CON", true},
      {"con.txt", false, "_con.txt", true},
      {"Prn.Pdf", false, "_Prn.Pdf", true},
      {"aux", false, "_aux", true},
      {"NUL.tar.gz", false, "_NUL.tar.gz", true},
      {"COM1", false, "_COM1", true},
      {"com9.log", false, "_com9.log", true},
      {"LPT1.txt", false, "_LPT1.txt", true},
      {"lpt9", false, "_lpt9", true},
      {"CON .txt", false, "_CON .txt", true},
      // Names that merely look like devices are fine.
      {"COM10.txt", false, "COM10.txt", false},
      {"COM0", false, "COM0", false},
      {"CONTRACT.pdf", false, "CONTRACT.pdf", false},
      {"Auxiliary.doc", false, "Auxiliary.doc", false},
      {"my.con", false, "my.con", false},
      {"Report..pdf", false, "Report..pdf", false},
  };
  for (const NameCase& c : cases) expectCleaned(c);

  // Whatever came in, a cleaned name is one name inside the folder.
  for (const NameCase& c : cases) {
    std::string name = c.input;
    InvalidFileName(name, false);
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_NE(name.front(), '.') << name;
    EXPECT_NE(name.find_first_not_of(". "), std::string::npos) << name;
  }
}

TEST(FileNames, NamePartsKeepTheirDots) {
  const NameCase cases[] = {
      {".", true, ".", false},        {" - ", true, " - ", false},   {".pdf", false, ".pdf", false},
      {"CON", true, "CON", false},    {"a:b", true, "a_b", true},    {"Why?", true, "Why_", true},
      {"Why?", false, "Why?", false}, {"tab\t", true, "tab_", true}, {" ; ", true, " _ ", true},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.input);
    std::string part = c.input;
    EXPECT_EQ(InvalidNamePart(part, c.wildcardsInvalid), c.found);
    EXPECT_EQ(part, c.expected);
  }
}

TEST(FileNames, InvalidPathKeepsTheSeparators) {
  const std::pair<std::string, std::string> cases[] = {
      {"/home/erika/Quillbox/", "/home/erika/Quillbox/"},
      {"/home/erika/Why?/a*b/", "/home/erika/Why_/a_b/"},
      {"/home/erika/<x>|\"y\":z/", "/home/erika/_x___y__z/"},
      {"/home/erika/O'Brien/", "/home/erika/OBrien/"},
      {"/home/erika/back\\slash#1/", "/home/erika/back_slash#1/"},
      {"/home/erika/tab\there/", "/home/erika/tab_here/"},
      {"/home/erika/.config/Quillbox/", "/home/erika/.config/Quillbox/"},
      {"/home/erika/con/Aux.d/COM3", "/home/erika/_con/_Aux.d/_COM3"},
      {"/home/erika/Console/", "/home/erika/Console/"},
      {"/home/erika/Projects;2024/", "/home/erika/Projects_2024/"},
      {"", ""},
  };
  for (const auto& [input, expected] : cases) {
    std::string path = input;
    InvalidPath(path);
    EXPECT_EQ(path, expected) << input;
  }
}

}  // namespace
}  // namespace qb
