/*
 * Turns the link attachments that three other attachment tools leave in mails into attachment
 * records, and reads one tool's search folders into the settings. Each public reader hands
 * readLinks a chooser that reads one attachment: it is saved into the temp folder, read back, and
 * decoded as a shortcut (GetLink) or as a text note (GetLinkFromTextFile). Only attachments
 * yielding a non-empty target become records.
 */
#include "engine/CompatibilityReaders.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/ShellLink.h"
#include "engine/Utf8Text.h"
#include "maintenance/TempFolders.h"

namespace qb {
namespace {

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An attachment's name comes from the mail's sender; as part of a path it must stay one name
// inside the work folder.
std::string safeName(std::string name) {
  for (char& c : name)
    if (c == '/') c = '_';
  // Only "/" is replaced, so "a/b" becomes "a_b"; an empty name, "." or ".." get a leading "_", as
  // in "_..".
  if (name.empty() || name == "." || name == "..") name = "_" + name;
  return name;
}

std::string saveCopy(const Ref<ol::Attachment>& attachment, const std::string& path) {
  std::error_code ec;
  // A file left at this path is removed first, so what is read back cannot be an earlier
  // attachment's.
  std::filesystem::remove(path, ec);
  attachment->SaveAsFile(path);
  return readBytes(path);
}

bool endsWithNoCase(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         AsciiLower(text.substr(text.size() - tail.size())) == AsciiLower(tail);
}

// Lines of a text, each ended by CR LF, LF or CR.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      out.push_back(line);
      line.clear();
      // CR LF counts as one ending, so "a\r\nb" gives "a" and "b"; a last line without an ending
      // is kept only when it holds text.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += text[i];
    }
  }
  if (!line.empty()) out.push_back(line);
  return out;
}

void addLinkRecord(AttachmentRecords& records, const std::string& target, const std::string& name) {
  // Choosers leave the target empty for attachments they pass over and for links without a target,
  // so those give no record.
  if (target.empty()) return;
  AttachmentRecord r;
  r[2] = target;
  r[3] = name;
  records.push_back(r);
}

template <typename Choose>
void readLinks(AddinContext& ctx, const Ref<ol::Attachments>& attachments,
               AttachmentRecords& records, Choose choose) {
  if (!attachments) return;
  try {
    const std::string folder = GetTempFolder(ctx);
    if (folder.empty()) return;
    // Items count from 1. An exception outside one attachment's reading ends the scan, keeping
    // records already added.
    for (long i = 1; i <= attachments->Count(); ++i) {
      Ref<ol::Attachment> a = attachments->Item(i);
      std::string target, name;
      try {
        choose(a, folder, target, name);
      } catch (const std::exception&) {
        continue;  // an unreadable link attachment gives no record
      }
      addLinkRecord(records, target, name);
    }
  } catch (const std::exception&) {
  }
}

}  // namespace

void GetDRVAttachments(AddinContext& ctx, const Ref<ol::Attachments>& attachments,
                       AttachmentRecords& records) {
  readLinks(ctx, attachments, records,
            [&](const Ref<ol::Attachment>& a, const std::string& folder, std::string& target,
                std::string& name) {
              const std::string fileName = a->FileName();
              // Only files whose text after the last dot is "drv" in any letter case are read; all
              // others are passed over.
              const auto dot = fileName.find_last_of('.');
              if (dot != std::string::npos && AsciiLower(fileName.substr(dot + 1)) == "drv")
                GetLink(ctx, a, folder, target, name);
            });
}

void GetTSRAttachments(AddinContext& ctx, const Ref<ol::Attachments>& attachments,
                       AttachmentRecords& records) {
  readLinks(ctx, attachments, records,
            [&](const Ref<ol::Attachment>& a, const std::string& folder, std::string& target,
                std::string& name) {
              if (endsWithNoCase(a->FileName(), ".txt"))
                GetLinkFromTextFile(ctx, a, folder, target, name);
              else
                GetLink(ctx, a, folder, target, name);
            });
}

void GetBKAttachments(AddinContext& ctx, const Ref<ol::Attachments>& attachments,
                      AttachmentRecords& records) {
  readLinks(ctx, attachments, records,
            [&](const Ref<ol::Attachment>& a, const std::string& folder, std::string& target,
                std::string& name) { GetLink(ctx, a, folder, target, name); });
}

void GetLink(AddinContext& ctx, const Ref<ol::Attachment>& attachment, const std::string& folder,
             std::string& target, std::string& name) {
  const std::string displayName = attachment->DisplayName();
  const std::string bytes = saveCopy(attachment, folder + safeName(displayName) + ".lnk");
  target = ReadShellLinkTarget(bytes, ctx.platform.codePage);
  name = displayName;
  // Example: "Report-pdf.drv" loses ".drv" to give "Report-pdf", its last dash becomes a dot, and
  // the name ends as "Report.pdf;Report-pdf.drv".
  if (endsWithNoCase(name, ".drv")) {
    // The tool names the link of "name.ext" as "name-ext.drv".
    name.resize(name.size() - 4);
    if (const auto dash = name.find_last_of('-'); dash != std::string::npos) name[dash] = '.';
  }
  name += ";" + displayName;
}

void GetLinkFromTextFile(AddinContext& ctx, const Ref<ol::Attachment>& attachment,
                         const std::string& folder, std::string& path, std::string& name) {
  const std::string fileName = attachment->FileName();
  const std::string text =
      ctx.platform.codePage.toUtf8(saveCopy(attachment, folder + safeName(fileName)));
  const std::string nameLabel = "Original file name: ";
  const std::string pathLabel = "File saved to: ";
  bool nameFound = false, pathFound = false;
  // Each line is split at commas and only the first item holding each label counts; "Original file
  // name: a.pdf, File saved to: C:/x/a.pdf" in "note.txt" gives name "a.pdf;note.txt" and path
  // "C:/x/a.pdf".
  for (const std::string& line : lines(text)) {
    std::size_t start = 0;
    bool stop = false;
    while (!stop) {
      const auto comma = line.find(',', start);
      const std::string item =
          line.substr(start, comma == std::string::npos ? comma : comma - start);
      // An empty item, as from an empty line or two commas in a row, ends the reading of the whole
      // note with what was found so far.
      if (item.empty()) return;
      if (auto at = item.find(nameLabel); !nameFound && at != std::string::npos) {
        name = item.substr(at + nameLabel.size()) + ";" + fileName;
        nameFound = true;
      }
      if (auto at = item.find(pathLabel); !pathFound && at != std::string::npos) {
        path = item.substr(at + pathLabel.size());
        pathFound = true;
      }
      if (comma == std::string::npos) stop = true;
      start = comma + 1;
    }
  }
}

void GetDRVSearchPathes(AddinContext& ctx) {
  try {
    auto root = ctx.platform.registry.getValue(
        RegRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "SystemRoot");
    if (!root || root->text.empty()) return;
    std::string windows = root->text;
    if (windows.back() != '/') windows += '/';
    if (!std::filesystem::exists(windows + "DRVRUN.TXT")) return;
    std::string folders;
    for (const std::string& line :
         lines(ctx.platform.codePage.toUtf8(readBytes(windows + "DRVRUN.TXT")))) {
      if (line.empty()) continue;
      // Each non-empty line becomes a folder ending in "/", joined by ";": lines "D:/a" and "E:/b"
      // give "D:/a/;E:/b/".
      folders += (folders.empty() ? "" : ";") + line + "/";
    }
    if (folders.empty()) return;
    // Appended after the old value and a ";", so an empty setting leaves the list starting with
    // ";".
    ctx.settings.set("Options", "SearchPathes",
                     ctx.settings.get("Options", "SearchPathes") + ";" + folders);
  } catch (const std::exception&) {
  }
}

}  // namespace qb
