#include "reply/AttachmentFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/FormatsFixture.h"
#include "settings/SwapOutRules.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using test::writeFile;

// The check that stands between a record that came with a mail and the user's files: only the
// real path counts, whatever the record spells.
TEST(AttachmentFolders, OnlyFilesWhoseRealPathLiesBelowAFolderCount) {
  test::TempDir dir;
  const fs::path root = dir.path();
  const std::string filed = (root / "Documents/Korvex/Quillbox").string();
  writeFile(root / "Documents/Korvex/Quillbox/2024/Offer.pdf", "offer");
  writeFile(root / "Documents/Korvex/Quillbox2/Other.pdf", "other");
  writeFile(root / "secret.txt", "secret");
  fs::create_symlink(root / "secret.txt", root / "Documents/Korvex/Quillbox/2024/Link.pdf");
  fs::create_directories(root / "Archive");
  fs::create_symlink(root / "Documents/Korvex/Quillbox", root / "Archive/Filed");

  struct Case {
    std::string path;
    std::vector<std::string> folders;
    bool inside;
  };
  const Case cases[] = {
      {filed + "/2024/Offer.pdf", {filed + "/"}, true},
      {filed + "/2024/Offer.pdf", {filed}, true},
      {filed + "/2024/../2024/./Offer.pdf", {filed + "/"}, true},
      // ".." that leads out of the folder.
      {filed + "/../../../secret.txt", {filed + "/"}, false},
      {filed + "/2024/../../Quillbox2/Other.pdf", {filed + "/"}, false},
      // A link inside the folder to a file outside it.
      {filed + "/2024/Link.pdf", {filed + "/"}, false},
      // A folder that only begins with the folder's name is another folder.
      {(root / "Documents/Korvex/Quillbox2/Other.pdf").string(), {filed}, false},
      {(root / "Documents/Korvex/Quillbox2/Other.pdf").string(), {filed + "/"}, false},
      // The folder itself, a missing file, no folders, folders that name no absolute place.
      {filed, {filed + "/"}, false},
      {filed + "/2024/Missing.pdf", {filed + "/"}, false},
      {filed + "/2024/Offer.pdf", {}, false},
      {filed + "/2024/Offer.pdf", {"", "Documents/Korvex/Quillbox/"}, false},
      // A folder reached through a link holds what its real folder holds, either way round.
      {filed + "/2024/Offer.pdf", {(root / "Archive/Filed/").string()}, true},
      {(root / "Archive/Filed/2024/Offer.pdf").string(), {filed + "/"}, true},
      {(root / "Archive/Filed/2024/Link.pdf").string(),
       {(root / "Archive/Filed/").string()},
       false},
      // One folder of several is enough.
      {(root / "secret.txt").string(), {filed + "/", root.string() + "/"}, true},
  };
  for (const Case& c : cases) {
    std::string folders;
    for (const std::string& f : c.folders) folders += " [" + f + "]";
    EXPECT_EQ(LiesInFolders(c.path, c.folders), c.inside) << c.path << " in" << folders;
  }
}

class AttachmentFoldersSettings : public test::FormatsFixture {};

TEST_F(AttachmentFoldersSettings, TheUserFolderRuleSaveFoldersAndFoundFolders) {
  start();
  const std::string entry = "@reller.example";
  ctx->settings.set(settings::RuleSection(entry, "Invoices"), "ReceiveSwapOutTextBoxSaveFolder",
                    "/srv/invoices/");
  ctx->settings.set(settings::RuleSection("All (default settings)", "Default Rule"),
                    "ReceiveSwapOutTextBoxFileNamePattern", "*.pdf");
  ctx->settings.set("Options", "SearchPathes", "/old/att/=/new/att/;/drv/links/");

  const std::vector<std::string> folders = AttachmentFolders(*ctx);
  auto has = [&](const std::string& folder) {
    return std::find(folders.begin(), folders.end(), folder) != folders.end();
  };
  const std::string userFolder = (dir / "Documents/Korvex/Quillbox/").string();
  EXPECT_TRUE(has(userFolder));
  EXPECT_TRUE(has("/srv/invoices/"));
  EXPECT_TRUE(has("/new/att/"));
  EXPECT_TRUE(has("/drv/links/"));
  // The old folder of a pair came from a record the user located a file for; it is no
  // place files are taken from.
  EXPECT_FALSE(has("/old/att/"));
  EXPECT_FALSE(has(""));
}

}  // namespace
}  // namespace qb
