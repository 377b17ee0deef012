/*
 * Tests the reading of picture sizes from file headers, and the HTML picture page built from a
 * mail's pictures. ReadImageInfo and ImageInfoOf are fed headers built by the fixtures in
 * PictureFixtures.h, whole, cut off, malformed or not a picture at all. WritePictureView is run on
 * delivered mails, some with pictures swapped out by a rule, and its page is searched for cells,
 * escaping, local sources and the mail line. ViewPictures_Click is checked to either open the page
 * through the shell or show why there is none.
 */
#include "commands/PictureView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "commands/ImageInfo.h"
#include "commands/PictureFixtures.h"
#include "engine/AttachmentRecords.h"
#include "engine/SwapOutFixture.h"
#include "forms/MessageBox.h"
#include "linux/maildir/MaildirUi.h"

namespace qb::test {
namespace {

using Names = std::vector<std::string>;

// Each case gives a file's bytes and the type and size expected; kImageNone with 0 x 0 is the
// answer for anything unreadable.
TEST(ReadImageInfo, ReadsTheSizeFromEachFormatsHeader) {
  struct Case {
    const char* what;
    std::string bytes;
    int type;
    std::uint32_t width, height;
  } cases[] = {
      {"png", pngHeader(300, 200), kImagePng, 300, 200},
      {"png wider than 16 bits", pngHeader(70000, 5), kImagePng, 70000, 5},
      {"png that claims a huge size", pngHeader(0x7FFFFFFF, 1), kImagePng, 0x7FFFFFFF, 1},
      {"gif", gifHeader(10, 20), kImageGif, 10, 20},
      {"bmp", bmpHeader(640, 480), kImageBmp, 640, 480},
      {"bmp 70,000 pixels wide", bmpHeader(70000, 40), kImageBmp, 70000, 40},
      {"bmp stored top-down", bmpHeader(64, -48), kImageBmp, 64, 48},
      {"bmp with the OS/2 core header", os2BmpHeader(33, 44), kImageBmp, 33, 44},
      {"jpeg baseline", jpeg({app(0xE0, 14), sof(0xC0, 800, 1200)}), kImageJpeg, 1200, 800},
      {"jpeg progressive", jpeg({app(0xE0, 14), sof(0xC2, 480, 640)}), kImageJpeg, 640, 480},
      {"jpeg with EXIF and tables before the frame",
       jpeg({app(0xE1, 30000), segment(0xDB, 65), segment(0xC4, 30), sof(0xC0, 3000, 4000)}),
       kImageJpeg, 4000, 3000},
      // Large EXIF thumbnails and colour profiles put the frame behind the first 64 KB.
      {"jpeg whose frame lies behind 64 KB",
       jpeg({app(0xE1, 65000), app(0xE2, 60000), sof(0xC1, 2, 3)}), kImageJpeg, 3, 2},
      {"jpeg with fill bytes and junk before it",
       "junk" + jpeg({"\xFF\xFF" + segment(0xE0, 4), sof(0xC0, 7, 9)}), kImageJpeg, 9, 7},
      {"jpeg ending before any frame", jpeg({app(0xE0, 14)}) + "\xFF\xD9", kImageNone, 0, 0},
      {"jpeg with a segment length below 2",
       std::string("\xFF\xD8\xFF\xE0\x00\x01", 6) + sof(0xC0, 5, 5), kImageNone, 0, 0},
      {"png cut off in its size", pngHeader(300, 200).substr(0, 22), kImageNone, 0, 0},
      {"gif cut off", gifHeader(10, 20).substr(0, 8), kImageNone, 0, 0},
      {"jpeg cut off in its frame header", jpeg({sof(0xC0, 800, 1200)}).substr(0, 9), kImageNone, 0,
       0},
      {"empty", "", kImageNone, 0, 0},
      {"text", "just some text, no picture at all", kImageNone, 0, 0},
  };
  // One path, rewritten for each case, so a case cannot read an earlier one's bytes.
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = dir / "picture";
    writeFile(path, c.bytes);
    const ImageInfo info = ReadImageInfo(path.string());
    EXPECT_EQ(info.type, c.type);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    // No case yields a colour depth; it stays 0 for every format.
    EXPECT_EQ(info.depth, 0);
  }
  // A missing file gives width 0 rather than failing.
  EXPECT_EQ(ReadImageInfo((dir / "missing.png").string()).width, 0u);
  // The first argument is the low byte and the second the high one: 0x12 * 256 + 0x34 = 0x1234.
  EXPECT_EQ(Mult(0x34, 0x12), 0x1234);
}

// Every length a cut-off file can have: the size is the whole one or none, never one read
// from past the end (each prefix is its own allocation, so a read beyond it is a fault the
// sanitizer build reports).
TEST(ReadImageInfo, ACutOffHeaderGivesTheWholeSizeOrNone) {
  const std::string files[] = {
      pngHeader(300, 200),
      gifHeader(10, 20),
      bmpHeader(640, 480),
      os2BmpHeader(33, 44),
      jpeg({app(0xE1, 100), segment(0xDB, 65), sof(0xC2, 480, 640)}) + "\xFF\xDA",
  };
  for (const std::string& file : files) {
    // The whole file must give a size, or a cut that reads none would pass trivially.
    const ImageInfo whole = ImageInfoOf(file);
    ASSERT_NE(whole.width, 0u);
    for (std::size_t length = 0; length < file.size(); ++length) {
      // At least one byte is allocated so length 0 still has a buffer; the view covers only length
      // bytes.
      auto prefix = std::make_unique<char[]>(length ? length : 1);
      std::copy(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length), prefix.get());
      const ImageInfo cut = ImageInfoOf(std::string_view(prefix.get(), length));
      const bool none = cut.width == 0 && cut.height == 0;
      const bool all = cut.width == whole.width && cut.height == whole.height;
      // Either nothing is read, or the full size found in the whole file.
      EXPECT_TRUE(none || all) << "length " << length << ": " << cut.width << "x" << cut.height;
    }
  }
}

class PictureViewTest : public SwapOutFixture {
 protected:
  // The temporary folder the page and the picture copies are written to.
  std::string tmp() const { return (dir / "Documents/Korvex/Quillbox/~tmp/").string(); }
};

TEST_F(PictureViewTest, ThePageShowsAttachedAndSwappedOutPictures) {
  // c.gif is swapped out by the rule; a.png and b.jpg stay in the mail.
  setRules(defaultEntry(), {{"Default Rule", "*.gif", 0}});
  auto mail = deliver(receivedMail(
      "Holiday", {{.name = "b.jpg",
                   .bytes = jpeg({app(0xE1, 5000), sof(0xC2, 800, 1200)}),
                   .type = "image/jpeg"},
                  {.name = "a.png", .bytes = pngHeader(300, 200), .type = "image/png"},
                  {.name = "notes.txt", .bytes = "text", .type = "text/plain"},
                  {.name = "c.gif", .bytes = gifHeader(10, 20), .type = "image/gif"}}));
  ASSERT_TRUE(swapOut(mail));
  ASSERT_EQ(attachmentNames(mail), (Names{"Quillbox.txt", "b.jpg", "a.png", "notes.txt"}));

  const std::string path = WritePictureView(*ctx, mail);
  EXPECT_EQ(path, tmp() + "pictureview.html");
  const std::string page = readFile(path);
  const std::string stored = (files / "Test/Mail/Inbox/c.gif").string();
  // a.png is copied out of the mail into ~tmp unchanged.
  EXPECT_EQ(readFile(tmp() + "a.png"), pngHeader(300, 200));

  // Sorted by path: the copies in ~tmp, then the stored file; two to a row.
  const std::regex cell("<td valign=\"top\">(.*)</td>");
  std::vector<std::string> cells;
  for (std::sregex_iterator it(page.begin(), page.end(), cell), end; it != end; ++it)
    cells.push_back((*it)[1]);
  // Three cells: notes.txt is not a picture, and c.gif is shown from its stored file.
  ASSERT_EQ(cells.size(), 3u) << page;
  // a.png is 33 bytes (8 signature, 4 length, 4 IHDR, 8 size, 5 flags, 4 CRC) and, at 300 pixels,
  // kept at its size.
  EXPECT_EQ(cells[0], "<img width=\"300\" height=\"200\" src=\"" + FileUrl(tmp() + "a.png") +
                          "\" /><div id=\"text\"><strong>a.png</strong> [300x200 Pixel - 33 "
                          "Byte]</div>");
  const std::string jpegUrl = FileUrl(tmp() + "b.jpg");
  // b.jpg is scaled: 1200 x 800 at 350 pixels wide gives 800 * 350 / 1200 = 233; its 5055 bytes
  // show as 5 KB, and it links to the full picture in a new window.
  EXPECT_EQ(cells[1], "<a href=\"" + jpegUrl + "\" target=\"_blank\"><img width=\"350\" " +
                          "height=\"233\" src=\"" + jpegUrl +
                          "\" /></a><div id=\"text\" style=\"width:350px\"><strong>b.jpg</strong> "
                          "[350x233 Pixel (Original: 1200x800 Pixel) - 5 KB]</div>");
  // The stored c.gif is 13 bytes: 6 signature, 2 + 2 size, 3 more.
  EXPECT_EQ(cells[2], "<img width=\"10\" height=\"20\" src=\"" + FileUrl(stored) +
                          "\" /><div id=\"text\"><strong>c.gif</strong> [10x20 Pixel - 13 "
                          "Byte]</div>");
  // a.png opens the first row; c.gif, the third picture, opens the second.
  EXPECT_NE(page.find("      <tr>\r\n        <td valign=\"top\"><img width=\"300\""),
            std::string::npos);
  EXPECT_NE(page.find("</td>\r\n      </tr>\r\n      <tr>\r\n        <td valign=\"top\"><img "
                      "width=\"10\""),
            std::string::npos);

  EXPECT_NE(page.find("<tr id=\"mailinfo\"><td colspan=\"2\">3 Pictures from e-mail <span "
                      "class=\"subject\">Holiday</span> [09. March 2009 - 12:00:00 PM]<br>"
                      "Source: Test\\\\Mail\\Inbox</td></tr>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<title>Picture view Holiday</title>"), std::string::npos);
  EXPECT_NE(page.find("<link rel=\"stylesheet\" href=\"" +
                      FileUrl((dir / ".local/share/Korvex/Quillbox/style.css").string()) + "\""),
            std::string::npos);
  // Nothing is fetched from the network: every source is a local file, and the page says so.
  EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                      "'none'; img-src file:; style-src file:\" />"),
            std::string::npos);
  const std::regex source("(src|rel=\"stylesheet\" href)=\"([^\"]*)\"");
  int sources = 0;
  for (std::sregex_iterator it(page.begin(), page.end(), source), end; it != end; ++it, ++sources)
    EXPECT_EQ((*it)[2].str().rfind("file:///", 0), 0u) << (*it)[0];
  // The three img sources plus the stylesheet; the link around b.jpg uses href, not src, and is
  // not counted.
  EXPECT_EQ(sources, 4);
}

TEST_F(PictureViewTest, NamesAndTextsAreShownAsText) {
  // German texts for the page, so the title, mail line and date below come out in German.
  start("German");
  files = dir / "Files";
  auto mail = deliver(receivedMail(
      "<i>Grüße</i> & mehr",
      {{.name = "<script>x</script>.png", .bytes = pngHeader(2, 2), .type = "image/png"},
       {.name = "image.png", .bytes = pngHeader(4, 4), .type = "image/png"},
       {.name = "image.png", .bytes = pngHeader(5, 5), .type = "image/png"}}));
  const std::string page = readFile(WritePictureView(*ctx, mail));
  // Neither the attachment name nor the subject may reach the page as markup.
  EXPECT_EQ(page.find("<script"), std::string::npos) << page;
  EXPECT_EQ(page.find("<i>"), std::string::npos);
  // The host reads the name's "/" as "_", as it reads any separator in an attachment's name.
  EXPECT_NE(page.find("<strong>&lt;script&gt;x&lt;_script&gt;.png</strong>"), std::string::npos)
      << page;
  EXPECT_NE(
      page.find("<title>Bilderansicht &lt;i&gt;Gr&uuml;&szlig;e&lt;/i&gt; &amp; mehr</title>"),
      std::string::npos);
  EXPECT_NE(page.find("3 Bilder aus E-Mail <span class=\"subject\">&lt;i&gt;"), std::string::npos);
  EXPECT_NE(
      page.find("[09. M&auml;rz 2009 - 12:00:00 Uhr]<br>Quelle: Test\\\\Mail\\Posteingang</td>"),
      std::string::npos);
  // Two pictures of one name are two pictures on the page, each from its own copy.
  EXPECT_NE(page.find("[4x4 Pixel"), std::string::npos);
  EXPECT_NE(page.find("[5x5 Pixel"), std::string::npos);
  // The second image.png is copied as "image (2).png", so it does not overwrite the first.
  EXPECT_EQ(readFile(tmp() + "image (2).png"), pngHeader(5, 5));
  // tmp() ends in "/", so its parent_path() is the folder itself; every entry must lie directly in
  // it.
  for (const auto& entry : std::filesystem::directory_iterator(tmp())) {
    EXPECT_EQ(entry.path().parent_path(), std::filesystem::path(tmp()).parent_path());
  }
}

TEST_F(PictureViewTest, TheCommandOpensThePageOrTellsWhyNot) {
  env->openExplorer()->Activate();
  auto explorer = env->application->ActiveExplorer();
  // Selecting through the explorer the command reads, replacing the earlier selection.
  auto select = [&](const Ref<ol::OutlookItem>& item) {
    std::dynamic_pointer_cast<maildir::MaildirExplorer>(explorer)->select({item});
  };
  select(deliver(receivedMail("None", {{.name = "a.pdf", .bytes = "%PDF"}})));
  env->ui.answerMsgBox(forms::vbOK,
                       "Sorry, no valid pictures were found.\r\n\r\n"
                       "Possible types are .bmp, .jpg, .jpeg, .png and .gif.");
  // A PDF alone is no picture: the message lists the types, and nothing is opened.
  ViewPictures_Click(*ctx, nullptr);
  EXPECT_TRUE(env->shell.opened.empty());

  // An upper-case .BMP with no content type still counts as a picture.
  select(deliver(receivedMail("One", {{.name = "p.BMP", .bytes = bmpHeader(2, 2)}})));
  ViewPictures_Click(*ctx, nullptr);
  EXPECT_EQ(env->shell.opened, Names{tmp() + "pictureview.html"});

  env->ui.verify();
}

}  // namespace
}  // namespace qb::test
