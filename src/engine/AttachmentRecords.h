#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/AddinContext.h"

// The attachment record, the record buffer and the attachment comment built from records.
namespace qb {

// The info file's name, as the writer always spells it.
inline constexpr const char* kInfoFileName = "Quillbox.txt";

// One processed attachment: time, action word, stored path, name, size, size text, MD5 digest,
// extra (the printer of "printed") and the recipient entry in force ("" for the default one).
struct AttachmentRecord {
  std::array<std::string, 9> fields;

  std::string& operator[](std::size_t i) { return fields[i]; }
  const std::string& operator[](std::size_t i) const { return fields[i]; }
  // The fields joined with ";" (no line end).
  std::string line() const;
  // Splits a line at ";"; fields past the ninth are dropped, missing ones stay "".
  static AttachmentRecord parse(const std::string& line);
};
using AttachmentRecords = std::vector<AttachmentRecord>;

// Every record as a line ended by CR LF, in order.
std::string RecordsText(const AttachmentRecords& records);
// The record buffer as one text, each record ended by CR LF.
std::string RecordBufferText(const AddinState& state);

// Builds a record of what was just done with an attachment and puts it in front of the record
// buffer, so that a walk from the last attachment to the first leaves the buffer in the
// attachments' own order. `entry` is the recipient entry in force. Errors are ignored.
void AddAttachmentInfo(AddinContext& ctx, const std::string& action, const std::string& path,
                       std::int64_t size, const std::string& extra, const std::string& name,
                       const std::string& entry);

// "1023 Byte", "1 KB", "1,5 MB": halves go to the even neighbour; the locale's separator.
std::string GetFileSizeAsString(std::int64_t size, const std::string& decimalSeparator);

// Text safe inside an HTML element or a double-quoted attribute: markup characters become
// entities, German umlauts their named entities.
std::string EncodeHTML(const std::string& text);

// A file: URL for a local path (RFC 8089): every byte outside the unreserved characters and
// "/" is percent-encoded.
std::string FileUrl(const std::string& path);
// The path of a file: URL (percent-decoding undone); "" when the text is no file: URL.
std::string PathFromFileUrl(const std::string& url);

// The comment for plain text (form 1) or HTML (form 2); "" when the text holds no line.
std::string CreateAttachmentComment(AddinContext& ctx, const std::string& recordsText, int form);

}  // namespace qb
