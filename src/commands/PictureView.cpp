/*
 * Builds and opens an HTML page showing a mail's pictures. ViewPictures_Click checks that the item
 * is a mail; WritePictureView has GetPictures save the mail's by-value picture attachments into a
 * "~tmp/" folder under the user folder and add picture files from the mail's records;
 * PictureViewPage lays them out in a table with GetImage writing each cell; the page is written
 * over the last one and opened by the desktop shell. The settings for pictures per row and maximum
 * width are read while the page is built.
 */
#include "commands/PictureView.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include "commands/CommandFunctions.h"
#include "commands/CommandItem.h"
#include "commands/ImageInfo.h"
#include "engine/AttachmentComment.h"
#include "engine/AttachmentRecords.h"
#include "engine/FileNames.h"
#include "engine/Utf8Text.h"
#include "forms/MessageBox.h"
#include "host/Messages.h"
#include "maintenance/TempFiles.h"
#include "settings/WellKnownFolders.h"

namespace qb {

namespace {

namespace fs = std::filesystem;

constexpr const char* kPageName = "pictureview.html";
constexpr const char* kEol = "\r\n";

// Indexed by tm_mon, 0 for January up to 11.
const char* const kMonthsEnglish[] = {"January",   "February", "March",    "April",
                                      "May",       "June",     "July",     "August",
                                      "September", "October",  "November", "December"};
const char* const kMonthsGerman[] = {"Januar",    "Februar", "März",     "April",
                                     "Mai",       "Juni",    "Juli",     "August",
                                     "September", "Oktober", "November", "Dezember"};

std::string TwoDigits(int value) {
  return (value < 10 ? "0" : "") + std::to_string(value);
}

// "dd. mmmm yyyy - hh:mm:ss", in English with the 12-hour clock and AM/PM.
std::string MailDate(AddinContext& ctx, std::time_t when) {
  std::tm t{};
  // Local time of this computer; localtime_r fills the caller's tm rather than a shared one.
  localtime_r(&when, &t);
  const bool german = ctx.state.german();
  std::string date = TwoDigits(t.tm_mday) + ". " +
                     (german ? kMonthsGerman : kMonthsEnglish)[t.tm_mon] + " " +
                     std::to_string(t.tm_year + 1900) + " - ";
  if (german)
    return date + TwoDigits(t.tm_hour) + ":" + TwoDigits(t.tm_min) + ":" + TwoDigits(t.tm_sec);
  // Example: tm_hour 0 gives 12 AM, 12 gives 12 PM, 15 gives 03 PM.
  const int hour = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
  return date + TwoDigits(hour) + ":" + TwoDigits(t.tm_min) + ":" + TwoDigits(t.tm_sec) +
         (t.tm_hour < 12 ? " AM" : " PM");
}

std::string Now() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char text[32];
  // A sortable date and time for the page's footer, the same in both languages.
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &t);
  return text;
}

bool Blank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// The line naming the mail: its subject (or, without one, its date) and its received time;
// hosts below version 12 link the mail itself.
std::string MailLine(AddinContext& ctx, const Ref<ol::MailItem>& mail, std::size_t count) {
  const bool german = ctx.state.german();
  const std::string date = MailDate(ctx, mail->ReceivedTime()) + (german ? " Uhr" : "");
  const std::string subject = mail->Subject();
  // Only hosts below major version 12 get the link to the mail, built from its entry id.
  const bool link = ctx.state.hostMajorVersion < 12;
  const std::string open = link ? "<a href=\"outlook:" + EncodeHTML(mail->EntryID()) + "\">" : "";
  const std::string close = link ? "</a>" : "";
  std::string line;
  if (Blank(subject)) {
    line = ctx.text("Bilder aus E-Mail vom ", "Pictures from e-mail ") + open + EncodeHTML(date) +
           close;
  } else {
    line = ctx.text("Bilder aus E-Mail ", "Pictures from e-mail ") +
           std::string("<span class=\"subject\">") + open + EncodeHTML(subject) + close +
           "</span> [" + EncodeHTML(date) + "]";
  }
  // The count stands in front only from three pictures up, e.g. "5 Pictures from e-mail ...".
  return count >= 3 ? std::to_string(count) + " " + line : line;
}

// "Source: " with the profile's name and the mail's folder path, as the host gives them.
std::string SourceLine(AddinContext& ctx, const Ref<ol::MailItem>& mail) {
  std::string profile;
  std::string folder;
  // Each part is read on its own: a failing profile or folder lookup leaves that part empty
  // without losing the other.
  try {
    profile = ProperCase(ctx.application->Session()->CurrentProfileName());
  } catch (const std::exception&) {
  }
  try {
    if (Ref<ol::Folder> parent = mail->Parent()) folder = parent->FolderPath();
  } catch (const std::exception&) {
  }
  // The two parts are joined with nothing between them.
  return ctx.text("Quelle: ", "Source: ") + EncodeHTML(profile + folder);
}

std::string ProgramLine(AddinContext& ctx) {
  const std::string site = ctx.text("https://www.korvex.de/", "https://www.korvex.com/");
  const std::string siteName = ctx.text("www.korvex.de", "www.korvex.com");
  return Now() + ctx.text(" - Bilderansicht erstellt mit ", " - Picture preview created with ") +
         "<a href=\"" + site + "quillbox/\" target=\"_blank\" rel=\"noopener noreferrer\">" +
         "Quillbox</a>" + ctx.text(" von ", " from ") + "<a href=\"" + site +
         "\" target=\"_blank\" rel=\"noopener noreferrer\">" + siteName + "</a>";
}

int PicturesInRow(AddinContext& ctx) {
  try {
    const int position = std::stoi(ctx.settings.get("Options", "ExtrasComboBoxPicturesInRow"));
    // The setting holds a list position: "0" gives 1 picture per row and "3" gives 4; a position
    // outside 0 to 99 or a text that is no number gives 2.
    return position >= 0 && position < 100 ? position + 1 : 2;
  } catch (const std::exception&) {
    return 2;
  }
}

// The width pictures are scaled down to; 0 when they keep their size.
long MaxWidth(AddinContext& ctx) {
  if (!ctx.settings.getBool("Options", "ExtrasCheckBoxMaxWidth")) return 0;
  try {
    const long width = std::stol(ctx.settings.get("Options", "ExtrasTextBoxMaxWidth"));
    // Example: "640" scales wider pictures down to 640 pixels; "0", a negative or an unreadable
    // value turns scaling off.
    return width > 0 ? width : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

std::string SizeText(AddinContext& ctx, const std::string& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  // A file whose size cannot be read shows as size 0 rather than failing the page.
  return GetFileSizeAsString(error ? 0 : static_cast<std::int64_t>(size),
                             ctx.platform.locale.decimalSeparator());
}

// A name of the mail made safe for the folder, and distinct from the names taken before it
// ("image.png", "image (2).png"): mails from phones often carry several pictures of one name.
std::string DistinctName(std::string name, std::set<std::string>& taken) {
  InvalidFileName(name, true);
  // Without a stem from GetName the whole name is the stem and the extension stays empty.
  const std::string stem = GetName(name).empty() ? name : GetName(name);
  const std::string extension = name.substr(stem.size());
  std::string candidate = name;
  // Names are compared in ASCII lower case, so "Image.PNG" after "image.png" becomes "Image
  // (2).PNG", and a third "image.png" becomes "image (3).png".
  for (int n = 2; !taken.insert(AsciiLower(candidate)).second; ++n) {
    candidate = stem + " (" + std::to_string(n) + ")" + extension;
  }
  return candidate;
}

void AddAttachedPictures(const Ref<ol::MailItem>& mail, const std::string& folder,
                         std::vector<PictureFile>& pictures) {
  Ref<ol::Attachments> attachments = mail->Attachments();
  if (!attachments) return;
  // The set lives for one call, so names only need to differ among this mail's attachments.
  std::set<std::string> taken;
  for (long i = 1; i <= attachments->Count(); ++i) {
    try {
      Ref<ol::Attachment> attachment = attachments->Item(i);
      // Only attachments of by-value type are saved; other attachment types are skipped.
      if (attachment->Type() != ol::olByValue) continue;
      const std::string name = attachment->FileName();
      if (!IsPicture(name)) continue;
      const std::string path = folder + DistinctName(name, taken);
      attachment->SaveAsFile(path);
      // The page shows the attachment's own name, while the file on disk may carry the number
      // DistinctName added.
      pictures.push_back({path, name});
    } catch (const std::exception&) {
      // A picture that cannot be saved is left off the page.
    }
  }
}

}  // namespace

bool IsPicture(const std::string& name) {
  // The match is exact against these lower-case extensions.
  const std::string extension = GetExtension(name);
  return extension == "bmp" || extension == "jpg" || extension == "jpeg" || extension == "png" ||
         extension == "gif";
}

std::string GetImage(AddinContext& ctx, const PictureFile& picture) {
  const std::string size = SizeText(ctx, picture.path);
  const std::string src = EncodeHTML(FileUrl(picture.path));
  const std::string name = "<strong>" + EncodeHTML(picture.name) + "</strong>";
  const ImageInfo info = ReadImageInfo(picture.path);
  const long w = static_cast<long>(info.width);
  const long h = static_cast<long>(info.height);
  // A size of 0 means ReadImageInfo found none: the picture shows at its own size and the caption
  // gives only name and file size.
  if (w == 0 || h == 0) {
    return "<img src=\"" + src + "\" /><div id=\"text\">" + name + " (" + EncodeHTML(size) +
           ")</div>";
  }
  const long m = MaxWidth(ctx);
  // No maximum, or a picture no wider than it: width and height are set to the real pixels.
  if (m == 0 || w <= m) {
    const std::string pixels = std::to_string(w) + "x" + std::to_string(h);
    return "<img width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" src=\"" +
           src + "\" /><div id=\"text\">" + name + " [" + pixels + " Pixel - " + EncodeHTML(size) +
           "]</div>";
  }
  // Halves go to the even neighbour, as the host's rounding does.
  const long s = static_cast<long>(std::nearbyint(static_cast<double>(h) * m / w));
  // Example: an 800x600 picture with a maximum width of 400 becomes 400x300 on the page; the link
  // around it opens the full-size file.
  const std::string ms = std::to_string(m);
  const std::string ss = std::to_string(s);
  return "<a href=\"" + src + "\" target=\"_blank\"><img width=\"" + ms + "\" height=\"" + ss +
         "\" src=\"" + src + "\" /></a><div id=\"text\" style=\"width:" + ms + "px\">" + name +
         " [" + ms + "x" + ss + " Pixel (Original: " + std::to_string(w) + "x" + std::to_string(h) +
         " Pixel) - " + EncodeHTML(size) + "]</div>";
}

std::vector<PictureFile> GetPictures(AddinContext& ctx, const Ref<ol::MailItem>& mail,
                                     const std::string& folder) {
  std::vector<PictureFile> pictures;
  AddAttachedPictures(mail, folder, pictures);
  AttachmentRecords records;
  // Recorded files are added after the saved attachments, with their file name as the shown name.
  GetInfosFromAttachmentFile(ctx, mail->Attachments(), records);
  for (const AttachmentRecord& record : records) {
    if (IsPicture(record[2])) pictures.push_back({record[2], FileNameOf(record[2])});
  }
  // Sorting by lower-cased path orders pictures by folder and name; stable_sort keeps equal paths
  // in the order they were added.
  std::stable_sort(pictures.begin(), pictures.end(),
                   [](const PictureFile& a, const PictureFile& b) {
                     return AsciiLower(a.path) < AsciiLower(b.path);
                   });
  return pictures;
}

std::string PictureViewPage(AddinContext& ctx, const Ref<ol::MailItem>& mail,
                            const std::vector<PictureFile>& pictures) {
  // PicturesInRow is read twice: as text for the colspan attributes and as the row length for the
  // loop.
  const std::string n = std::to_string(PicturesInRow(ctx));
  const std::size_t perRow = static_cast<std::size_t>(PicturesInRow(ctx));
  const std::string styleSheet =
      settings::GetAppDataFolder(ctx.platform.knownFolders, ctx.state.language).path + "style.css";
  std::string page;
  auto line = [&](const std::string& text) { page += text + kEol; };
  line("<html>");
  line("  <head>");
  // The page shows files of this computer only: nothing is fetched from anywhere else.
  line("    <meta charset=\"utf-8\" />");
  line(
      "    <meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "img-src file:; style-src file:\" />");
  line("    <title>" + std::string(ctx.text("Bilderansicht ", "Picture view ")) +
       EncodeHTML(mail->Subject()) + "</title>");
  line("    <link rel=\"stylesheet\" href=\"" + EncodeHTML(FileUrl(styleSheet)) +
       "\" type=\"text/css\" />");
  line("  </head>");
  line("  <body>");
  line("    <table id=\"picturelist\">");
  // MailLine and SourceLine return markup in which the mail's own text has already passed through
  // EncodeHTML.
  line("      <tr id=\"mailinfo\"><td colspan=\"" + n + "\">" +
       MailLine(ctx, mail, pictures.size()) + "<br>" + SourceLine(ctx, mail) + "</td></tr>");
  line("      <tr id=\"emptyline\"><td colspan=\"" + n + "\">&nbsp;</td></tr>");
  // Example: five pictures with three per row give a row of three and a row of two; a short last
  // row is not padded.
  for (std::size_t i = 0; i < pictures.size(); i += perRow) {
    line("      <tr>");
    for (std::size_t k = i; k < pictures.size() && k < i + perRow; ++k) {
      line("        <td valign=\"top\">" + GetImage(ctx, pictures[k]) + "</td>");
    }
    line("      </tr>");
  }
  line("      <tr id=\"emptyline\"><td colspan=\"" + n + "\">&nbsp;</td></tr>");
  line("      <tr id=\"programinfo\"><td colspan=\"" + n + "\">" + ProgramLine(ctx) + "</td></tr>");
  line("    </table>");
  line("  </body>");
  line("</html>");
  return page;
}

std::string WritePictureView(AddinContext& ctx, const Ref<ol::MailItem>& mail) {
  settings::FolderResult user =
      settings::GetUserFolder(ctx.platform.knownFolders, ctx.state.language);
  // An empty path means the user folder could not be found; its error text is shown instead.
  if (user.path.empty()) {
    MsgBox(ctx, user.error, forms::vbCritical);
    return "";
  }
  // Saved pictures and the page share one folder beneath the user folder.
  const std::string folder = user.path + "~tmp/";
  EnsurePrivateFolder(folder);
  const std::vector<PictureFile> pictures = GetPictures(ctx, mail, folder);
  // Without a picture no page is written and nothing is opened.
  if (pictures.empty()) {
    ShowMessage(ctx, mail,
                ctx.text("Es konnten keine verwendbaren Bilder ermittelt werden.\r\n\r\n"
                         "Mögliche Typen sind .bmp, .jpg, .jpeg, .png und .gif.",
                         "Sorry, no valid pictures were found.\r\n\r\n"
                         "Possible types are .bmp, .jpg, .jpeg, .png and .gif."),
                forms::vbCritical);
    return "";
  }
  const std::string path = folder + kPageName;
  const std::string page = PictureViewPage(ctx, mail, pictures);
  // Truncation overwrites the page of an earlier run; the stream is checked after close, so a
  // failed write or flush is reported too.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(page.data(), static_cast<std::streamsize>(page.size()));
  out.close();
  // The thrown error ends the command quietly in ViewPictures_Click's catch.
  if (!out) throw PlatformError(ErrPathAccess, "Path/File access error: " + path);
  return path;
}

void ViewPictures_Click(AddinContext& ctx, const Ref<ol::Inspector>& inspector) {
  try {
    SecurityOff security(ctx);
    Ref<ol::OutlookItem> item = CommandItem(ctx, inspector);
    auto mail = std::dynamic_pointer_cast<ol::MailItem>(item);
    // Both tests must pass: the item must be a MailItem object and also report the mail class.
    if (!mail || item->Class() != ol::olMail) {
      MsgBox(ctx,
             ctx.text("Die Bilderansicht funktioniert nur mit E-Mails.",
                      "The picture view works only with e-mails."),
             forms::vbCritical);
      return;
    }
    const std::string page = WritePictureView(ctx, mail);
    // An empty path means the user has already been told why there is no page.
    if (!page.empty()) ctx.platform.shell.open(page);
  } catch (const std::exception&) {
    // A button's command ends quietly; the user can start it again.
  }
}

}  // namespace qb
