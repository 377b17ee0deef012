/*
 * Tests the conversions between folder and file names on disk and the names the program shows or
 * gives out. Mailbox names go to and from IMAP's modified UTF-7, once strictly and once leniently
 * for names other programs wrote. Folder names split into levels and join back, folder entry ids
 * escape the id-list separator, and message file names split into base, flags and identity.
 * Parameterised suites pair each input with its expected result and check both directions where a
 * conversion has an inverse.
 */
#include "linux/maildir/MaildirNames.h"

#include <gtest/gtest.h>

#include <ostream>

#include "host/platform/Error.h"
#include "linux/maildir/MaildirFileName.h"

namespace qb::maildir {
namespace {

// Each case is checked both ways, so the UTF-7 side must be the only encoding of its UTF-8 side.
struct Utf7Case {
  std::string utf8;
  std::string utf7;
};

// Found by gtest through argument-dependent lookup, so a failing case is labelled by its readable
// name.
void PrintTo(const Utf7Case& c, std::ostream* os) {
  *os << c.utf8;
}

class MailboxUtf7 : public ::testing::TestWithParam<Utf7Case> {};

TEST_P(MailboxUtf7, EncodesAndDecodesAsImapDoes) {
  EXPECT_EQ(encodeMailboxUtf7(GetParam().utf8), GetParam().utf7);
  EXPECT_EQ(decodeMailboxUtf7(GetParam().utf7), GetParam().utf8);
}

// Worked example: "ü" is U+00FC, the UTF-16 bytes 00 FC, base64 "APw", shifted as "&APw-". A
// literal "&" becomes "&-", and the emoji is encoded as its surrogate pair.
INSTANTIATE_TEST_SUITE_P(Rfc3501, MailboxUtf7,
                         ::testing::Values(Utf7Case{"Sent Items", "Sent Items"},
                                           Utf7Case{"Entwürfe", "Entw&APw-rfe"},
                                           Utf7Case{"Gelöschte Elemente", "Gel&APY-schte Elemente"},
                                           Utf7Case{"Tom & Jerry", "Tom &- Jerry"},
                                           Utf7Case{"日本語", "&ZeVnLIqe-"},
                                           Utf7Case{"Grüße😀", "Gr&APwA3w-e&2D3eAA-"}));

// The strict decoder throws on a shift without its closing "-" and on any byte above 0x7F.
TEST(MailboxUtf7, RejectsWhatIsNoModifiedUtf7) {
  EXPECT_THROW(decodeMailboxUtf7("Gel&APY"), PlatformError);  // an unterminated shift
  // Raw 8-bit bytes: only the lenient reader takes them (as UTF-8 another program wrote).
  EXPECT_THROW(decodeMailboxUtf7("Entw\xC3\xBCrfe"), PlatformError);
  EXPECT_THROW(decodeMailboxUtf7("&AMQ-r\xFF"), PlatformError);
  EXPECT_EQ(decodeLevel("Entw\xC3\xBCrfe"), "Entwürfe");
}

// Names other programs wrote: decoded where they are valid modified UTF-7, taken as they are
// where they are not, never refused.
struct LevelCase {
  std::string level;  // as another program wrote it
  std::string name;   // as it is shown
};

void PrintTo(const LevelCase& c, std::ostream* os) {
  *os << c.level;
}

class LenientLevel : public ::testing::TestWithParam<LevelCase> {};

// Unlike the strict decoder, decodeLevel never throws: what does not decode is kept byte for byte.
TEST_P(LenientLevel, DecodesWhatItCanAndKeepsTheRest) {
  EXPECT_EQ(decodeLevel(GetParam().level), GetParam().name);
}

// In "x&-y&" the "&-" decodes to "&" while the trailing lone "&" stays. In "v1\2e0" a backslash
// and two hex digits stand for one byte, here ".".
INSTANTIATE_TEST_SUITE_P(
    OtherPrograms, LenientLevel,
    ::testing::Values(LevelCase{"Tom&Jerry", "Tom&Jerry"},            // stray "&", no "-"
                      LevelCase{"Tom&Jerry-Show", "Tom&Jerry-Show"},  // "Jerry" is no UTF-16
                      LevelCase{"A&B", "A&B"}, LevelCase{"&", "&"}, LevelCase{"x&-y&", "x&y&"},
                      LevelCase{"Rock & Roll-Hits", "Rock & Roll-Hits"},  // space is no base64
                      LevelCase{"&2D3-", "&2D3-"},                        // a lone surrogate
                      LevelCase{"\xc3\x84rger", "\xc3\x84rger"},          // raw UTF-8
                      LevelCase{"\xc3\x84rger &APw-ber",
                                "\xc3\x84rger \xc3\xbc"
                                "ber"},
                      LevelCase{"Entw&APw-rfe", "Entw\xc3\xbcrfe"},
                      LevelCase{"Gel&APY", "Gel&APY"},  // unterminated
                      LevelCase{"v1\\2e0", "v1.0"}));

// Only names this program creates are encoded strictly. childMaildirName encodes just the new
// level and keeps the parent's bytes as they are. The parent of ".INBOX.x" is "INBOX" without the
// dot.
TEST(LenientLevel, NamesWeCreateAreStillEncodedAsDovecotDoes) {
  EXPECT_EQ(encodeLevel("Tom&Jerry"), "Tom&-Jerry");
  EXPECT_EQ(encodeLevel("Ärger"), "&AMQ-rger");
  EXPECT_EQ(childMaildirName(".Tom&Jerry", "Ärger"), ".Tom&Jerry.&AMQ-rger");
  EXPECT_EQ(childMaildirName(".\xc3\x84rger", "x"), ".\xc3\x84rger.x");
  EXPECT_EQ(parentMaildirName(".Tom&Jerry.&AMQ-rger"), ".Tom&Jerry");
  EXPECT_EQ(parentMaildirName(".INBOX.Tom&Jerry"), "INBOX");
}

// ";" is written "%3B", so "%" must be escaped as well for maildirNameOfEntryId to undo it. Names
// with neither character keep their old id.
TEST(FolderEntryId, NeverHoldsTheSeparatorOfIdListsAndComesBack) {
  for (std::string name : {".Projects;2024", ".100% done", ".a;b%3B;", ".Plain", "INBOX"}) {
    std::string id = folderEntryId(name);
    EXPECT_EQ(id.find(';'), std::string::npos) << id;
    EXPECT_EQ(maildirNameOfEntryId(id), name) << id;
  }
  EXPECT_EQ(folderEntryId(".Projects;2024"), ".Projects%3B2024");
  EXPECT_EQ(folderEntryId(".Archiv.2026"), ".Archiv.2026") << "ids given out before stay valid";
}

struct NameCase {
  std::string maildirName;
  std::vector<std::string> levels;
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.maildirName;
}

class MaildirName : public ::testing::TestWithParam<NameCase> {};

TEST_P(MaildirName, SplitsAndJoinsBothWays) {
  EXPECT_EQ(splitMaildirName(GetParam().maildirName), GetParam().levels);
  EXPECT_EQ(joinMaildirName(GetParam().levels), GetParam().maildirName);
}

// "/" is the root with no levels, and "INBOX" stands alone. Other folders start with "." and
// separate levels by ".". A ".", "/" or "\" inside a level is written as "\" plus its hex code.
INSTANTIATE_TEST_SUITE_P(Dovecot, MaildirName,
                         ::testing::Values(NameCase{"INBOX", {"INBOX"}}, NameCase{"/", {}},
                                           NameCase{".Sent Items", {"Sent Items"}},
                                           NameCase{".INBOX.Projekte", {"INBOX", "Projekte"}},
                                           NameCase{".Archiv.2026.Q1", {"Archiv", "2026", "Q1"}},
                                           NameCase{".v1\\2e0 Release", {"v1.0 Release"}},
                                           NameCase{".a\\2fb\\5cc", {"a/b\\c"}},
                                           NameCase{".Entw&APw-rfe", {"Entwürfe"}}));

// Top-level folders and INBOX all have the root "/" as their parent.
TEST(MaildirName, ParentAndChild) {
  EXPECT_EQ(childMaildirName("INBOX", "Sub"), ".INBOX.Sub");
  EXPECT_EQ(childMaildirName("/", "Drafts"), ".Drafts");
  EXPECT_EQ(parentMaildirName(".INBOX.Sub"), "INBOX");
  EXPECT_EQ(parentMaildirName(".Drafts"), "/");
  EXPECT_EQ(parentMaildirName("INBOX"), "/");
}

struct FileNameCase {
  std::string fileName;
  std::string base;
  std::string flags;
  std::string identity;
};

void PrintTo(const FileNameCase& c, std::ostream* os) {
  *os << c.fileName;
}

class MessageFileName : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(MessageFileName, SplitsBaseFlagsAndIdentity) {
  MaildirFileName name = MaildirFileName::parse(GetParam().fileName);
  EXPECT_EQ(name.base, GetParam().base);
  EXPECT_EQ(name.flags, GetParam().flags);
  EXPECT_EQ(identityBase(name.base), GetParam().identity);
}

// Flags after ":2," come back sorted, so "SR" gives "RS". identityBase drops the ",U=" field and
// keeps others such as ",FMD5=".
INSTANTIATE_TEST_SUITE_P(
    Maildir, MessageFileName,
    ::testing::Values(FileNameCase{"1700.M1P2.host:2,SR", "1700.M1P2.host", "RS", "1700.M1P2.host"},
                      FileNameCase{"1700.M1P2.host", "1700.M1P2.host", "", "1700.M1P2.host"},
                      FileNameCase{"1700_3.host,U=42:2,S", "1700_3.host,U=42", "S", "1700_3.host"},
                      FileNameCase{"1700_3.host,U=42,FMD5=ab:2,", "1700_3.host,U=42,FMD5=ab", "",
                                   "1700_3.host,FMD5=ab"}));

// withFlag keeps the flags sorted, and adding a flag already present changes nothing. A new base
// has no ":", since ":" starts the flag part.
TEST(MessageFileName, NewNamesAreUniqueAndFlagsStaySorted) {
  EXPECT_NE(newUniqueBase(), newUniqueBase());
  EXPECT_EQ(newUniqueBase().find(':'), std::string::npos);
  EXPECT_EQ(withFlag("RS", 'F', true), "FRS");
  EXPECT_EQ(withFlag("FRS", 'R', false), "FS");
  EXPECT_EQ(withFlag("S", 'S', true), "S");
}

}  // namespace
}  // namespace qb::maildir
