/*
 * Turns what was done to an attachment into a nine-field record line, and record lines into the
 * comment shown at the top of a mail. AddAttachmentInfo builds a record and puts it in front of
 * the shared record buffer. RecordsText and RecordBufferText join records into CR LF text, which
 * CreateAttachmentComment parses back. It picks a caption and row layout by each action word and
 * wraps the rows in plain-text markers or an HTML table. The helpers for sizes, HTML entities and
 * file: URLs shape the row text, and PathFromFileUrl undoes FileUrl for readers of the comment.
 */
#include "engine/AttachmentRecords.h"

#include <algorithm>
#include <cctype>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace qb {
namespace {

// Example: "a;;b" gives "a", "", "b". A text without the separator gives itself, and "" gives one
// empty part.
std::vector<std::string> splitAt(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::string::npos;
       at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::string fileNameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The 19-character local time "YYYY-MM-DD HH:MM:SS"; in brackets it forms the row start that
// RestoreTxt looks for.
std::string nowText() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm);
  return buffer;
}

// A field as a record may hold it: the filing cleans the names it writes, but a name, path or
// printer that still carried the separator or a line break would shift every later field of
// the record, or split it in two.
std::string fieldText(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == ';' || c == '\r' || c == '\n'; }, '_');
  return text;
}

// Either caption of the default recipient entry is stored as "" in a record.
bool isDefaultEntry(const std::string& entry) {
  return entry == "All (default settings)" || entry == "Alle (Grundeinstellungen)";
}

// Halves to the even neighbour, as the host's rounding does (2.5 and 1.5 both give 2).
double roundHalfEven(double value) {
  // The rounding mode is set only for this call and then restored, so other floating-point code
  // keeps its mode.
  const int previous = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double rounded = std::nearbyint(value);
  std::fesetround(previous);
  return rounded;
}

enum class RowKind { None, Link, Deleted, Printed };

struct Label {
  RowKind kind;
  const char* german;
  const char* english;
};

// "numbered" shares the caption of "saved". An unknown action word gives None, and its record gets
// no row.
Label labelOf(const std::string& action) {
  if (action == "saved" || action == "numbered")
    return {RowKind::Link, "Anlage gespeichert", "Attachment saved"};
  if (action == "copied") return {RowKind::Link, "Anlage kopiert", "Attachment copied"};
  if (action == "linked") return {RowKind::Link, "Anlage verlinkt", "Attachment linked"};
  if (action == "replaced") return {RowKind::Link, "Anlage ersetzt", "Attachment replaced"};
  if (action == "printed") return {RowKind::Printed, "Anlage gedruckt", "Attachment printed"};
  if (action == "deleted") return {RowKind::Deleted, "Anlage gelöscht", "Attachment deleted"};
  return {RowKind::None, "", ""};
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string plainRow(AddinContext& ctx, const AttachmentRecord& r, const Label& label) {
  const std::string time = "[" + r[0] + "]";
  const std::string name = fileNameOf(r[2]);
  const std::string text = ctx.text(label.german, label.english);
  switch (label.kind) {
    case RowKind::Link:
      // Only blanks become "%20", which is what rowPath turns back; the rest of the path is
      // written as stored.
      return time + " " + text + ": <file://" + replaceAll(r[2], " ", "%20") + "> (" + r[5] + ")";
    case RowKind::Deleted:
      return time + " " + text + ": " + name + " (" + r[5] + ")";
    case RowKind::Printed:
      return time + " " + text + ": " + name + "(" + r[5] + ", " + ctx.text("Drucker", "Printer") +
             ": " + r[7] + ")";
    case RowKind::None:
      break;
  }
  return "";
}

std::string htmlRow(AddinContext& ctx, const AttachmentRecord& r, const Label& label) {
  const std::string time = "[" + r[0] + "]";
  const std::string name = fileNameOf(r[2]);
  const std::string start = "<tr><td>" + time + "</td><td>" +
                            EncodeHTML(ctx.text(label.german, label.english)) + ":</td><td>";
  switch (label.kind) {
    case RowKind::Link:
      // The href holds FileUrl of the stored path, and the link text holds the bare name. Names,
      // captions and size texts are entity-encoded.
      return start + "<a href=\"" + FileUrl(r[2]) + "\">" + EncodeHTML(name) + "</a></td><td>(" +
             EncodeHTML(r[5]) + ")</td></tr>";
    case RowKind::Deleted:
      return start + EncodeHTML(name) + "</td><td>(" + EncodeHTML(r[5]) + ")</td></tr>";
    case RowKind::Printed:
      return start + EncodeHTML(name) + "</td><td>(" + EncodeHTML(r[5]) + ", " +
             ctx.text("Drucker", "Printer") + ": " + EncodeHTML(r[7]) + ")</td></tr>";
    case RowKind::None:
      break;
  }
  return "";
}

// Gives -1 for a non-hex digit, so PathFromFileUrl keeps "%zz" as it is.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string AttachmentRecord::line() const {
  std::string out;
  // Example: nine fields give eight ";", empty ones included, so parse finds every field again.
  for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? ";" : "") + fields[i];
  return out;
}

AttachmentRecord AttachmentRecord::parse(const std::string& line) {
  AttachmentRecord record;
  auto parts = splitAt(line, ";");
  for (std::size_t i = 0; i < parts.size() && i < record.fields.size(); ++i)
    record.fields[i] = parts[i];
  return record;
}

std::string RecordsText(const AttachmentRecords& records) {
  std::string text;
  for (const auto& r : records) text += r.line() + "\r\n";
  return text;
}

std::string RecordBufferText(const AddinState& state) {
  std::string text;
  for (const auto& line : state.recordBuffer) text += line + "\r\n";
  return text;
}

void AddAttachmentInfo(AddinContext& ctx, const std::string& action, const std::string& path,
                       std::int64_t size, const std::string& extra, const std::string& name,
                       const std::string& entry) {
  try {
    AttachmentRecord r;
    r[0] = nowText();
    r[1] = action;
    r[2] = fieldText(path);
    // An empty name falls back to the last segment of the path.
    r[3] = fieldText(name.empty() ? fileNameOf(path) : name);
    r[4] = std::to_string(size);
    r[5] = GetFileSizeAsString(size, ctx.platform.locale.decimalSeparator());
    // The digest is taken from the path as given, before fieldText may change it for the record.
    r[6] = ctx.platform.digest.md5OfFile(path);
    r[7] = fieldText(extra);
    r[8] = fieldText(isDefaultEntry(entry) ? "" : entry);
    // Records made for the last attachment first end up in the attachments' own order.
    ctx.state.recordBuffer.insert(ctx.state.recordBuffer.begin(), r.line());
  } catch (const std::exception&) {
    // A record that cannot be made is left out; the filing itself has happened.
  }
}

std::string GetFileSizeAsString(std::int64_t size, const std::string& decimalSeparator) {
  // Examples: 1023 gives "1023 Byte". 1536 is 1.5 KB and rounds to "2 KB"; 2560 is 2.5 KB and also
  // gives "2 KB". 1572864 is 15 tenths of a MB, giving "1,5 MB" with a comma separator, and
  // 1048576 gives "1 MB".
  if (size < 1024) return std::to_string(size) + " Byte";
  const double kilobytes = static_cast<double>(size) / 1024;
  if (kilobytes < 1024)
    return std::to_string(static_cast<long long>(roundHalfEven(kilobytes))) + " KB";
  const long long tenths = static_cast<long long>(roundHalfEven(kilobytes / 1024 * 10));
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) text += decimalSeparator + std::to_string(tenths % 10);
  return text + " MB";
}

std::string EncodeHTML(const std::string& text) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&", "&amp;"},  {"<", "&lt;"},   {">", "&gt;"},   {"\"", "&quot;"},
      {"ä", "&auml;"}, {"ö", "&ouml;"}, {"ü", "&uuml;"}, {"ß", "&szlig;"},
      {"Ä", "&Auml;"}, {"Ö", "&Ouml;"}, {"Ü", "&Uuml;"},
  };
  std::string out = text;
  // "&" goes first, so the ampersands of the entities put in afterwards are not encoded again.
  for (const auto& [from, to] : kEntities) out = replaceAll(out, from, to);
  return out;
}

std::string FileUrl(const std::string& path) {
  static const char* kHex = "0123456789ABCDEF";
  std::string url = path.rfind('/', 0) == 0 ? "file://" : "file:///";
  for (unsigned char c : path) {
    // The c < 0x80 test keeps bytes of multibyte characters out of the plain set whatever isalnum
    // says, so each such byte is percent-encoded.
    if (std::isalnum(c) && c < 0x80) {
      url += static_cast<char>(c);
    } else if (c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

std::string PathFromFileUrl(const std::string& url) {
  if (url.rfind("file://", 0) != 0) return "";
  std::string rest = url.substr(7);
  // "file://localhost/path" and "file:///path" name the same local file.
  if (rest.rfind("localhost/", 0) == 0) rest = rest.substr(9);
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // A "%" not followed by two hex digits is kept literally.
    if (rest[i] == '%' && i + 2 < rest.size() && hexValue(rest[i + 1]) >= 0 &&
        hexValue(rest[i + 2]) >= 0) {
      path += static_cast<char>(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2]));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  return path;
}

std::string CreateAttachmentComment(AddinContext& ctx, const std::string& recordsText, int form) {
  std::string text = recordsText;
  // A trailing CR LF is dropped so splitting gives no empty last line; "" and a lone CR LF give no
  // comment.
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
    text.resize(text.size() - 2);
  if (text.empty()) return "";
  std::string rows;
  for (const std::string& line : splitAt(text, "\r\n")) {
    const AttachmentRecord record = AttachmentRecord::parse(line);
    const Label label = labelOf(record[1]);
    if (label.kind == RowKind::None) continue;
    // Plain rows are joined by "\r\r", and the last separator is cut below. Any form other than 1
    // gives HTML rows.
    rows += form == 1 ? plainRow(ctx, record, label) + "\r\r" : htmlRow(ctx, record, label);
  }
  if (form == 1) {
    if (rows.size() >= 2) rows.resize(rows.size() - 2);
    return "<-- Quillbox -->\r\n" + rows + "\r\n<-- /Quillbox -->\r\n\r\n";
  }
  // The style comes from the CSSComment setting. The id is what RemoveHTMLComment looks for before
  // "</table>", and the "<br>" is the break it removes along with the table.
  return "<table cellspacing=0 cellpadding=5 border=0 style='" +
         ctx.settings.get("Settings", "CSSComment") + "' id=Quillbox>" + rows + "</table><br>";
}

}  // namespace qb
