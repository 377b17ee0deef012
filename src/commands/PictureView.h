#pragma once

#include <string>
#include <vector>

#include "host/AddinContext.h"
#include "host/platform/OutlookUi.h"

// The picture view: every picture of one mail, attached or swapped out to disk, side by side
// on a page that the desktop's browser shows.
namespace qb {

// One picture of the page: the file shown and the name it is shown under.
struct PictureFile {
  std::string path;
  std::string name;
};

// Whether a file name has a picture type the page shows: bmp, jpg, jpeg, png or gif.
bool IsPicture(const std::string& name);

// The HTML of one picture's cell: the picture (scaled down to "ExtrasTextBoxMaxWidth" when
// "ExtrasCheckBoxMaxWidth" asks for it, and then linked to the full picture), its name, its
// size in pixels and its file size.
std::string GetImage(AddinContext& ctx, const PictureFile& picture);

// The mail's pictures: each attached one saved into `folder` (names made safe and distinct),
// then each stored file of its records that is a picture; sorted by path, ignoring case.
std::vector<PictureFile> GetPictures(AddinContext& ctx, const Ref<ol::MailItem>& mail,
                                     const std::string& folder);

// The page for the pictures of the mail.
std::string PictureViewPage(AddinContext& ctx, const Ref<ol::MailItem>& mail,
                            const std::vector<PictureFile>& pictures);

// Writes "pictureview.html" for the mail into the user folder's "~tmp" and answers its path;
// "" after telling the user when the mail has no picture.
std::string WritePictureView(AddinContext& ctx, const Ref<ol::MailItem>& mail);

// Shows the pictures of the item window's mail, or of the first selected item, in the
// desktop's browser.
void ViewPictures_Click(AddinContext& ctx, const Ref<ol::Inspector>& inspector);

}  // namespace qb
