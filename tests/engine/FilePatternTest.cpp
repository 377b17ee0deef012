#include <gtest/gtest.h>

#include <string>

#include "engine/FilePattern.h"

namespace qb {
namespace {

TEST(CheckPattern, MatchesNamesAsTheRulesEditorPromises) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.*", "anything", true},
      {"*.*", "", true},
      {"*.pdf", "Report.pdf", true},
      {"*.pdf", "Report.PDF", true},  // extensions compare in lower case
      {"*.PDF", "Report.pdf", true},
      {"*.pdf", "Report.pdf.exe", false},
      {"*.pdf", "pdf", false},
      {"Rech*.pdf", "Rechnung 12.pdf", true},
      {"Rech*.pdf", "rechnung 12.pdf", false},  // names keep their letter case
      {"Rech*.pdf", "Rechnung 12.doc", false},
      {"Rech*.pdf", "Rech.pdf", true},
      {"Rech*.pdf", "Rec.pdf", false},
      // Text behind the first "*" makes a pattern that matches nothing.
      {"Rech*nung.pdf", "Rechnung.pdf", false},
      {"Scan??.jpg", "Scan01.jpg", true},
      {"Scan??.jpg", "Scan1.jpg", false},
      {"Scan??.jpg", "Scan001.jpg", false},
      {"Scan??.jpg", "Scön1.jpg", false},
      {"Sc?n.jpg", "Scän.jpg", true},  // "?" stands for one letter, also a wide one
      {"Rech*.*", "Rechnung 12.pdf", true},
      {"Rech*.*", "Akte.pdf", false},
      {"Rechnung.*", "Rechnung.docx", true},
      {"Rechnung.*", "Rechnung 2.docx", false},
      {"Report.pdf", "Report.pdf", true},
      {"Report.pdf", "report.pdf", false},
      {"Report*", "Report 1.pdf", false},  // no dot: only the very same text
      {"Report*", "Report*", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckPattern(c.pattern, c.name), c.matches)
        << "pattern \"" << c.pattern << "\", name \"" << c.name << "\"";
  }
}

TEST(ChangeName, CutsAtTheStarAndMasksQuestionMarks) {
  struct Case {
    const char* pattern;
    const char* name;
    const char* changed;
  } cases[] = {
      {"Rech*", "Rechnung 12", "Rech*"}, {"*", "Anything", "*"},       {"Re*", "R", "R*"},
      {"Scan??", "Scan01", "Scan??"},    {"Scan??", "Scan0", "Scan?"},  // the name keeps its length
      {"S?an*", "Scanner", "S?an*"},     {"Plain", "Other", "Other"},
  };
  for (const auto& c : cases) {
    std::string name = c.name;
    ChangeName(c.pattern, name, true);
    EXPECT_EQ(name, c.changed) << "pattern \"" << c.pattern << "\", name \"" << c.name << "\"";
  }
}

}  // namespace
}  // namespace qb
