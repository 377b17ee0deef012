/*
 * Keeps a mail's two traces of processed attachments in step: a comment at the top of its body and
 * an info file attachment holding one record line per attachment. InsertComment reads the earlier
 * records through GetAttachments, strips the old comment and info files, then writes the merged
 * comment and hands the records to InsertAttachmentsInfos. That function writes a temporary file
 * in the user folder, attaches it and deletes the file again. Readers save the attachment back to
 * a temporary file, decode it and parse its lines, adding records from a compatibility reader when
 * the options ask for one. RestoreTxt goes the other way: it rebuilds records from the comment
 * rows of the plain body when only the comment survives.
 */
#include "engine/AttachmentComment.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/CompatibilityReaders.h"
#include "engine/ItemTests.h"
#include "engine/Utf8Text.h"
#include "settings/WellKnownFolders.h"

namespace qb {
namespace {

// UTF-8 byte-order mark. Its presence at the start of an info file or log tells the readers that
// the text is UTF-8 rather than the code page.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// A missing or unreadable file gives an empty string, which callers treat as a file with no lines
// and no mark.
std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Without append the file is truncated. The result is the stream state after close, so a failure
// while flushing on close also counts as a failed write.
bool writeBytes(const std::string& path, const std::string& bytes, bool append = false) {
  std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  out << bytes;
  out.close();
  return static_cast<bool>(out);
}

// The system's reason for the last failed write (errno is left by the failed call).
std::error_code lastWriteError() {
  // Read at once, before another call can overwrite errno. Zero, meaning no reason left by the
  // system, is reported as EIO, so a failed write never yields an empty error code.
  const int number = errno;
  return std::error_code(number ? number : EIO, std::generic_category());
}

// The error-code overload passes over a file that is not there or cannot be removed without
// throwing.
void removeFile(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

// Empty when no user folder is known; callers take that as the signal to skip their temporary
// files.
std::string userFolder(AddinContext& ctx) {
  return settings::GetUserFolder(ctx.platform.knownFolders, ctx.state.language).path;
}

// Lines of a text; CR LF, LF and a lone CR all end a line, as hosts store line breaks in more
// than one way.
std::vector<std::string> splitLines(const std::string& text) {
  // Example: "a\r\nb\rc\n" gives "a", "b", "c", while "a\n\nb" keeps the empty middle line, which
  // the info reader takes as the end of its records.
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(line);
      line.clear();
      // CR LF counts as one break; skipping the LF here keeps it from ending a second, empty line.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += text[i];
    }
  }
  // A text ending in a break adds no empty last line, while a final line without a break is still
  // kept.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Items as the host's sequential reader gives them: a comma or a line break ends one.
std::vector<std::string> splitItems(const std::string& text) {
  // Example: "a,b\r\nc" gives "a", "b", "c". A line without a comma gives itself as one item, and
  // an empty line gives one empty item.
  std::vector<std::string> items;
  for (const std::string& line : splitLines(text)) {
    std::size_t start = 0;
    for (std::size_t at = line.find(','); at != std::string::npos; at = line.find(',', start)) {
      items.push_back(line.substr(start, at - start));
      start = at + 1;
    }
    items.push_back(line.substr(start));
  }
  return items;
}

// Only blanks and tabs are cut; a text made of nothing else becomes "".
std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string fileNameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Lowercased, so "Photo.JPG" gives "jpg"; a name without a dot gives "".
std::string extensionOf(const std::string& name) {
  const auto dot = name.find_last_of('.');
  return dot == std::string::npos ? "" : AsciiLower(name.substr(dot + 1));
}

bool isPictureName(const std::string& name) {
  const std::string ext = extensionOf(name);
  return ext == "bmp" || ext == "jpg" || ext == "jpeg" || ext == "png" || ext == "gif";
}

// Host collections count from 1. With anyCase both sides are lowercased, so "quillbox.TXT" also
// matches the info file name.
Ref<ol::Attachment> findAttachment(const Ref<ol::Attachments>& attachments, const std::string& name,
                                   bool anyCase) {
  if (!attachments) return nullptr;
  for (long i = 1; i <= attachments->Count(); ++i) {
    Ref<ol::Attachment> a = attachments->Item(i);
    const std::string fileName = a->FileName();
    if (anyCase ? AsciiLower(fileName) == AsciiLower(name) : fileName == name) return a;
  }
  return nullptr;
}

void deleteInfoFiles(const Ref<ol::OutlookItem>& mail) {
  Ref<ol::Attachments> attachments = mail->Attachments();
  // Walks from the last index down, so removing an item never shifts one not yet looked at. Every
  // attachment named exactly as the info file is removed.
  for (long i = attachments->Count(); i >= 1; --i) {
    if (attachments->Item(i)->FileName() == kInfoFileName) attachments->Remove(i);
  }
}

bool saveIfChanged(const Ref<ol::OutlookItem>& mail) {
  // Only an unsaved item is written; the result says whether a save happened.
  if (mail->Saved()) return false;
  mail->Save();
  return true;
}

// After the end marker the writer puts two line breaks; a host may have stored them as CR LF,
// LF or CR.
std::size_t skipLineBreaks(const std::string& text, std::size_t at, int count) {
  // Example: after the end marker, "\r\n\r\nHello" and "\n\nHello" both stop at "Hello", and so
  // does "\r\nHello" after one break. Any other character ends the skip early.
  for (int i = 0; i < count && at < text.size(); ++i) {
    if (text.compare(at, 2, "\r\n") == 0) {
      at += 2;
    } else if (text[at] == '\r' || text[at] == '\n') {
      at += 1;
    } else {
      break;
    }
  }
  return at;
}

struct ActionLabel {
  const char* german;
  const char* english;
  const char* action;
};

// Captions in both languages for each action, so a comment row written in either language gives
// back its action word. Rows of numbered attachments carry the saved caption and come back as
// "saved".
constexpr ActionLabel kActionLabels[] = {
    {"Anlage gelöscht", "Attachment deleted", "deleted"},
    {"Anlage gespeichert", "Attachment saved", "saved"},
    {"Anlage kopiert", "Attachment copied", "copied"},
    {"Anlage verlinkt", "Attachment linked", "linked"},
    {"Anlage ersetzt", "Attachment replaced", "replaced"},
    {"Anlage gedruckt", "Attachment printed", "printed"},
};

// Searching again from behind the inserted text keeps a replacement that contains `from` from
// being replaced anew.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The stored path of a comment row as the plain body shows it, and where its text ends in the
// line (the size in brackets follows there). HTML mails: the link the host rendered from the
// href, either between double quotes or as "<file://...>" (written as a file: URL) or "</path>"
// (a plain path in the href). Plain mails: the text after "//" up to ">", with "%20" as a blank.
struct RowPath {
  std::string path;
  std::size_t end = std::string::npos;
};

RowPath rowPath(const std::string& line, int format) {
  if (format == ol::olFormatHTML) {
    if (auto at = line.find("<file:"); at != std::string::npos) {
      auto end = line.find('>', at);
      return {PathFromFileUrl(
                  line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1)),
              end};
    }
    // A quoted text that is no file: URL is kept as it stands as the path.
    auto first = line.find('"');
    auto second = first == std::string::npos ? first : line.find('"', first + 1);
    if (second != std::string::npos) {
      std::string quoted = line.substr(first + 1, second - first - 1);
      std::string fromUrl = PathFromFileUrl(quoted);
      return {fromUrl.empty() ? quoted : fromUrl, second};
    }
    // The text from "/" to the next ">", taken without percent-decoding.
    if (auto at = line.find("</"); at != std::string::npos) {
      auto end = line.find('>', at);
      if (end != std::string::npos) return {line.substr(at + 1, end - at - 1), end};
    }
    return {};
  }
  if (format == ol::olFormatPlain) {
    auto at = line.find("//");
    if (at == std::string::npos) return {};
    auto end = line.find('>', at + 2);
    return {
        replaceAll(line.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2),
                   "%20", " "),
        end};
  }
  // Other formats give an empty path, which the caller logs as not found.
  return {};
}

std::string restoredRecord(AddinContext& ctx, const std::string& line, const std::string& time,
                           const std::string& action, const RowPath& row, const std::string& log,
                           const Ref<ol::MailItem>& mail) {
  const std::string& path = row.path;
  std::error_code ec;
  // With the error-code overload, a missing file leaves bytes at zero. An empty file also gives
  // zero and takes the same branch.
  const auto size = std::filesystem::file_size(path, ec);
  const std::int64_t bytes = ec ? 0 : static_cast<std::int64_t>(size);
  std::string sizeText;
  if (bytes != 0) {
    sizeText = GetFileSizeAsString(bytes, ctx.platform.locale.decimalSeparator());
  } else {
    // The line shows the path encoded ("%20", a file: URL), so the size is looked for behind
    // the path's text in the line, never inside it: "Report(1).pdf" has a bracket of its own.
    auto open = row.end == std::string::npos ? row.end : line.find('(', row.end);
    auto close = open == std::string::npos ? open : line.find(')', open);
    if (close != std::string::npos) sizeText = line.substr(open + 1, close - open - 1);
    // The row is still restored after the log line, with byte count 0 and the size text read from
    // the line.
    WriteError(ctx, log, "Attachment missing;" + path, mail);
  }
  // Only fields 0 to 6 are filled; the extra field and the recipient entry stay empty.
  AttachmentRecord r;
  r[0] = time;
  r[1] = action;
  r[2] = path;
  r[3] = fileNameOf(path);
  r[4] = std::to_string(bytes);
  r[5] = sizeText;
  // The digest comes from the file at the path as it is now.
  r[6] = ctx.platform.digest.md5OfFile(path);
  return r.line() + "\r\n";
}

}  // namespace

std::string EncodeInfoText(AddinContext& ctx, const std::string& utf8) {
  // A text made only of code-page characters is stored as single bytes without a mark. One
  // character outside the code page turns the whole text into UTF-8 behind the mark.
  if (ctx.platform.codePage.fits(utf8)) return ctx.platform.codePage.fromUtf8(utf8).bytes;
  return std::string(kBom) + utf8;
}

std::string DecodeInfoText(AddinContext& ctx, const std::string& bytes) {
  // The mark is stripped, not converted; any text without it is taken to be in the code page.
  if (bytes.compare(0, kBom.size(), kBom) == 0) return bytes.substr(kBom.size());
  return ctx.platform.codePage.toUtf8(bytes);
}

void AppendInfoLine(AddinContext& ctx, const std::string& path, const std::string& line) {
  // The whole file is read only to learn its encoding from the first three bytes. A missing or
  // empty file counts as code page, so its first line decides the encoding.
  const std::string existing = readBytes(path);
  const bool utf8File = existing.compare(0, kBom.size(), kBom) == 0;
  if (utf8File) {
    writeBytes(path, line + "\r\n", true);
  } else if (ctx.platform.codePage.fits(line)) {
    writeBytes(path, ctx.platform.codePage.fromUtf8(line + "\r\n").bytes, true);
  } else {
    // The log keeps one encoding: what was written in the code page moves to UTF-8.
    writeBytes(path, std::string(kBom) + ctx.platform.codePage.toUtf8(existing) + line + "\r\n");
  }
}

bool InsertComment(AddinContext& ctx, const Ref<ol::MailItem>& mail, const std::string& newRecords,
                   int bodyFormat) {
  Ref<ol::Attachments> attachments;
  AttachmentRecords existing;
  GetAttachments(ctx, mail, attachments, existing, false);
  std::string combined = newRecords;
  // The earlier records are read before RemoveComment runs, since it deletes the info file they
  // come from. With no earlier records nothing is removed before the new comment goes in front of
  // the body.
  if (!existing.empty()) {
    combined = RecordsText(existing) + newRecords;
    deleteInfoFiles(mail);
    RemoveComment(ctx, mail);
  }
  // Format values other than plain and HTML leave the body as it is but still get the info file.
  if (bodyFormat == ol::olFormatPlain) {
    mail->SetBody(CreateAttachmentComment(ctx, combined, 1) + mail->Body());
  } else if (bodyFormat == ol::olFormatHTML) {
    mail->SetHTMLBody(CreateAttachmentComment(ctx, combined, 2) + mail->HTMLBody());
  }
  InsertAttachmentsInfos(ctx, mail, combined);
  return saveIfChanged(mail);
}

void InsertAttachmentsInfos(AddinContext& ctx, const Ref<ol::MailItem>& mail,
                            const std::string& recordsText) {
  // Cleared first, so a caller sees only an error from this call.
  ctx.state.infoFileError.clear();
  const std::string folder = userFolder(ctx);
  if (folder.empty()) return;
  const std::string path = folder + kInfoFileName;
  // A leftover file from an earlier run is removed, so the write starts from nothing.
  removeFile(path);
  std::string text = recordsText;
  // Whether or not the records end in CR LF, the written text ends in exactly one.
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
    text.resize(text.size() - 2);
  // errno is cleared so that lastWriteError reports only what this write left.
  errno = 0;
  if (!writeBytes(path, EncodeInfoText(ctx, text + "\r\n"))) {
    ctx.state.infoFileError = lastWriteError();
    // A partly written file is not left behind.
    removeFile(path);
    return;
  }
  // Sets the flag for its lifetime and clears it in its destructor, so the flag drops even when
  // Add throws.
  struct Guard {
    bool& flag;
    explicit Guard(bool& f) : flag(f) { flag = true; }
    ~Guard() { flag = false; }
  };
  try {
    Guard guard(ctx.state.reattachGuard);
    // The file goes to position 1. processEvents lets the events raised by the add be handled
    // while the guard is still set.
    mail->Attachments()->Add(path, 1);
    ctx.platform.eventLoop.processEvents();
  } catch (const std::exception&) {
    // The caller finds the info file missing and tells the user.
  }
  // Reached after every successful write, whether the file was attached or not.
  removeFile(path);
}

bool RemoveComment(AddinContext& ctx, const Ref<ol::MailItem>& mail) {
  bool result = false;
  // Each step has its own try, so a failure in the body removal still lets the info files be
  // deleted and the mail saved.
  try {
    const int format = GetBodyFormat(ctx, mail);
    if (format == ol::olFormatPlain) result = RemoveTextComment(ctx, mail);
    if (format == ol::olFormatHTML) result = RemoveHTMLComment(ctx, mail);
  } catch (const std::exception&) {
  }
  try {
    deleteInfoFiles(mail);
    saveIfChanged(mail);
  } catch (const std::exception&) {
  }
  return result;
}

bool RemoveTextComment(AddinContext&, const Ref<ol::MailItem>& mail) {
  const std::string body = mail->Body();
  // Start and end are found by prefix; the full end marker's length decides where the cut ends.
  // Example: "<-- Quillbox -->\r\nrow\r\n<-- /Quillbox -->\r\n\r\nHello" leaves "Hello".
  const std::string endMarker = "<-- /Quillbox -->";
  const auto start = body.find("<-- Quillbox");
  const auto end = body.find("<-- /Quillbox");
  // A body without both markers, or with the end before the start, stays unchanged; the mail is
  // still saved if it was unsaved.
  if (start != std::string::npos && end != std::string::npos && end > start) {
    // std::min keeps the position inside the body when the end prefix has no full marker behind
    // it.
    const std::size_t rest = skipLineBreaks(body, std::min(body.size(), end + endMarker.size()), 2);
    mail->SetBody(body.substr(0, start) + body.substr(rest));
  }
  return saveIfChanged(mail);
}

bool RemoveHTMLComment(AddinContext&, const Ref<ol::MailItem>& mail) {
  const std::string html = mail->HTMLBody();
  const std::string lower = AsciiLower(html);
  // Positions are found in a lowercased copy, so tags and the table id match in any case, and are
  // then cut from the original html. Only the first "</table>" is looked at, and the name must
  // appear before it, as the writer's table id does.
  const auto t = lower.find("</table>");
  if (t == std::string::npos || lower.substr(0, t).find("quillbox") == std::string::npos)
    return false;
  const auto b = lower.find("<br>", t);
  std::string changed = html;
  // A "<br>" at most 20 characters behind the table end is taken as the writer's break and goes
  // with the table. The cut begins at the last "<table " before it.
  if (b != std::string::npos && b - t <= 20) {
    const auto s = lower.rfind("<table ", b);
    if (s != std::string::npos) changed = html.substr(0, s) + html.substr(b + 4);
  } else {
    const auto s = lower.rfind("<table ", t);
    if (s != std::string::npos) changed = html.substr(0, s) + html.substr(t + 8);
  }
  // Only a changed body is written back.
  if (changed != html) mail->SetHTMLBody(changed);
  return saveIfChanged(mail);
}

void GetInfosFromAttachmentFile(AddinContext& ctx, const Ref<ol::Attachments>& attachments,
                                AttachmentRecords& records) {
  try {
    // Exact-case match, unlike RestoreTxt's check.
    Ref<ol::Attachment> info = findAttachment(attachments, kInfoFileName, false);
    const std::string folder = info ? userFolder(ctx) : "";
    if (info && !folder.empty()) {
      const std::string path = folder + kInfoFileName;
      removeFile(path);
      // The attachment is saved to a temporary file, read, decoded, and the file removed before
      // its lines are parsed.
      info->SaveAsFile(path);
      const std::string text = DecodeInfoText(ctx, readBytes(path));
      removeFile(path);
      for (const std::string& line : splitLines(text)) {
        // The first empty line ends the records; lines of deleted attachments are skipped.
        if (line.empty()) break;
        if (line.find(";deleted;") != std::string::npos) continue;
        records.push_back(AttachmentRecord::parse(line));
      }
    }
  } catch (const std::exception&) {
    // An unreadable info file gives no records.
  }
  // The compatibility reader also runs when the info file gave records, and appends its own after
  // them.
  if (!ctx.settings.getBool("Options", "OptionsCheckBoxCompatibility")) return;
  const std::string mode = ctx.settings.get("Options", "OptionsComboBoxCompatibility");
  if (mode == "0") GetDRVAttachments(ctx, attachments, records);
  if (mode == "1") GetTSRAttachments(ctx, attachments, records);
  if (mode == "2") GetBKAttachments(ctx, attachments, records);
}

bool GetAttachments(AddinContext& ctx, const Ref<ol::OutlookItem>& mail,
                    Ref<ol::Attachments>& attachments, AttachmentRecords& records,
                    bool includeEmbedded) {
  records.clear();
  attachments = mail->Attachments();
  GetInfosFromAttachmentFile(ctx, attachments, records);
  // Any record makes the result true without looking at the attachments. Otherwise the first
  // attachment that is not the info file, and unless includeEmbedded is not embedded, decides.
  if (!records.empty()) return true;
  if (!attachments) return false;
  for (long i = 1; i <= attachments->Count(); ++i) {
    Ref<ol::Attachment> a = attachments->Item(i);
    if (a->FileName() == kInfoFileName) continue;
    if (includeEmbedded || !IsEmbedded(ctx, mail, a)) return true;
  }
  return false;
}

bool GetPictureAttachments(AddinContext& ctx, const Ref<ol::OutlookItem>& mail,
                           Ref<ol::Attachments>& attachments, AttachmentRecords& records,
                           bool excludeEmbedded) {
  records.clear();
  attachments = mail->Attachments();
  GetInfosFromAttachmentFile(ctx, attachments, records);
  // With records, the answer rests on their name field (index 3) alone.
  if (!records.empty()) {
    for (const auto& r : records)
      if (isPictureName(r[3])) return true;
    return false;
  }
  if (!attachments) return false;
  for (long i = 1; i <= attachments->Count(); ++i) {
    Ref<ol::Attachment> a = attachments->Item(i);
    // With excludeEmbedded, only by-value and embedded-item attachments are looked at, and of
    // those only ones IsEmbedded rejects.
    if (excludeEmbedded) {
      const int type = a->Type();
      if (type != ol::olByValue && type != ol::olEmbeddeditem) continue;
      if (IsEmbedded(ctx, mail, a)) continue;
    }
    if (isPictureName(a->FileName())) return true;
  }
  return false;
}

bool IsDeletedComment(AddinContext&, const Ref<ol::OutlookItem>& mail, const std::string& folder) {
  try {
    Ref<ol::Attachment> info = findAttachment(mail->Attachments(), kInfoFileName, false);
    if (!info) return false;
    // The "~" prefix keeps the copy's name apart from the info file's own.
    const std::string copy = folder + "~" + kInfoFileName;
    removeFile(copy);
    info->SaveAsFile(copy);
    // The bytes are searched as read, without decoding.
    const std::string text = readBytes(copy);
    removeFile(copy);
    // Items are split at commas and line breaks. The first empty item, from an empty line or two
    // commas in a row, ends the search.
    for (const std::string& item : splitItems(text)) {
      if (item.empty()) break;
      if (item.find(";deleted;") != std::string::npos) return true;
    }
  } catch (const std::exception&) {
  }
  return false;
}

bool RestoreTxt(AddinContext& ctx, const Ref<ol::MailItem>& mail) {
  const std::string log = userFolder(ctx) + "~Error.txt";
  // A mail that still has an info file, in any spelling, is not rebuilt.
  if (findAttachment(mail->Attachments(), kInfoFileName, true)) return false;
  const int format = GetBodyFormat(ctx, mail);
  // HTML mails are checked in their HTML body, where the table id carries the name.
  const std::string shown = format == ol::olFormatHTML ? mail->HTMLBody() : mail->Body();
  if (AsciiLower(shown).find("quillbox") == std::string::npos) return false;

  std::string records;
  std::string action;
  // Rows are always read from the plain body, even for HTML mails; rowPath then reads the link as
  // the host renders it into text.
  for (const std::string& raw : splitLines(mail->Body())) {
    const std::string line = trim(raw);
    // A row starts with "[20", a 19-character time and "]" at index 20, as the writer's
    // "[YYYY-MM-DD HH:MM:SS]" prefix gives. Other lines are passed over.
    if (line.rfind("[20", 0) != 0 || line.size() < 21 || line[20] != ']') continue;
    const std::string time = line.substr(1, 19);
    // Both the German and the English caption are tried for each action, so a comment written in
    // either language is read back.
    for (const auto& label : kActionLabels) {
      if (line.find(label.german) != std::string::npos ||
          line.find(label.english) != std::string::npos) {
        action = label.action;
        break;
      }
    }
    const RowPath row = rowPath(line, format);
    if (row.path.empty()) {
      WriteError(ctx, log, "Path not found;;", mail);
      continue;
    }
    records += restoredRecord(ctx, line, time, action, row, log, mail);
  }
  // If no row is usable, the mail is left untouched.
  if (records.empty()) return false;
  InsertAttachmentsInfos(ctx, mail, records);
  // Saved without a check, since an info file has just been attached.
  mail->Save();
  return true;
}

void WriteError(AddinContext& ctx, const std::string& logPath, const std::string& text,
                const Ref<ol::OutlookItem>& mail) {
  try {
    // Without a parent folder the last column is empty. Any failure is dropped, so logging never
    // breaks the caller.
    Ref<ol::Folder> folder = mail->Parent();
    AppendInfoLine(ctx, logPath,
                   text + ";" + mail->Subject() + ";" + (folder ? folder->FolderPath() : ""));
  } catch (const std::exception&) {
  }
}

}  // namespace qb
