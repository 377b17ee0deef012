// The picture view as a browser shows it: headless Chromium renders the page of a mail with
// two attached pictures and one swapped out to disk, and the screenshot must show all three.
// Skipped where Chromium is not installed (Debian's "chromium" package).

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "commands/PictureView.h"
#include "engine/AttachmentRecords.h"
#include "engine/SwapOutFixture.h"

namespace qb::test {
namespace {

std::string chromium() {
  for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (std::filesystem::exists(path)) return path;
  }
  return "";
}

// A picture of one colour as the given format writes it.
std::string solidPicture(const std::filesystem::path& path, int width, int height, QColor colour,
                         const char* format) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  EXPECT_TRUE(image.save(QString::fromStdString(path.string()), format));
  return readFile(path);
}

// The pixels of the screenshot in that colour (give or take the browser's colour handling).
long pixelsOf(const QImage& shot, QColor colour) {
  long count = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      if (std::abs(c.red() - colour.red()) < 12 && std::abs(c.green() - colour.green()) < 12 &&
          std::abs(c.blue() - colour.blue()) < 12) {
        ++count;
      }
    }
  }
  return count;
}

class PictureViewBrowser : public SwapOutFixture {};

TEST_F(PictureViewBrowser, ChromiumShowsEveryPictureOfThePage) {
  const std::string browser = chromium();
  if (browser.empty()) GTEST_SKIP() << "chromium is not installed";

  const auto made = dir / "made";
  std::filesystem::create_directories(made);
  const QColor red(220, 20, 20), green(20, 200, 40), blue(30, 40, 210);
  const std::string redPng = solidPicture(made / "red.png", 120, 80, red, "PNG");
  const std::string greenBmp = solidPicture(made / "green.bmp", 90, 60, green, "BMP");
  const std::string bluePng = solidPicture(made / "blue.png", 500, 100, blue, "PNG");
  setRules(defaultEntry(), {{"Default Rule", "blue.png", 0}});
  auto mail = deliver(receivedMail("Three pictures",
                                   {{.name = "red.png", .bytes = redPng, .type = "image/png"},
                                    {.name = "green.bmp", .bytes = greenBmp, .type = "image/bmp"},
                                    {.name = "blue.png", .bytes = bluePng, .type = "image/png"}}));
  ASSERT_TRUE(swapOut(mail));
  ASSERT_EQ(attachmentNames(mail),
            (std::vector<std::string>{"Quillbox.txt", "red.png", "green.bmp"}));

  const std::string page = WritePictureView(*ctx, mail);
  ASSERT_FALSE(page.empty());
  const auto shot = dir / "shot.png";
  const std::string command = "timeout 120 '" + browser +
                              "' --headless --no-sandbox --disable-gpu --hide-scrollbars "
                              "--no-first-run --force-device-scale-factor=1 "
                              "--window-size=1000,700 --screenshot='" +
                              shot.string() + "' '" + FileUrl(page) + "' > '" +
                              (dir / "chromium.log").string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << readFile(dir / "chromium.log");
  QImage screenshot(QString::fromStdString(shot.string()));
  ASSERT_FALSE(screenshot.isNull()) << readFile(dir / "chromium.log");
  if (const char* keep = std::getenv("QUILLBOX_KEEP_SCREENSHOT")) {
    std::filesystem::copy_file(shot, keep, std::filesystem::copy_options::overwrite_existing);
  }

  // Each picture at the size the page gives it; the swapped-out one scaled to 350 pixels.
  EXPECT_GE(pixelsOf(screenshot, red), 120 * 80 * 9 / 10);
  EXPECT_GE(pixelsOf(screenshot, green), 90 * 60 * 9 / 10);
  EXPECT_GE(pixelsOf(screenshot, blue), 350 * 70 * 9 / 10);
  EXPECT_LE(pixelsOf(screenshot, blue), 350 * 70 * 11 / 10);
}

}  // namespace
}  // namespace qb::test
