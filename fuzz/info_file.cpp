// The reader of the info file "Quillbox.txt" that a processed mail carries: whatever its bytes
// (in the code page, UTF-8 behind a byte-order mark, or neither), reading the mail's records,
// its picture records and whether it holds a "deleted" record never fails, and every record
// read is one line of the file split at ";".
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "FuzzEnvironment.h"
#include "engine/AttachmentComment.h"
#include "engine/AttachmentRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static qb::fuzz::Environment env;
  const std::string info(reinterpret_cast<const char*>(data), size);
  const std::string mail =
      "From: a@example.org\nTo: b@example.org\nSubject: info file\nMIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=\"b-fuzz\"\n\n"
      "--b-fuzz\nContent-Type: text/plain; charset=utf-8\n\nHello\n"
      "--b-fuzz\nContent-Type: text/plain; name=\"Quillbox.txt\"\n"
      "Content-Disposition: attachment; filename=\"Quillbox.txt\"\n"
      "Content-Transfer-Encoding: base64\n\n" +
      qb::fuzz::base64Lines(info) + "--b-fuzz--\n";
  qb::Ref<qb::ol::MailItem> item = env.deliver(mail);
  FUZZ_CHECK(item != nullptr, "the delivered mail is not in the Inbox");

  const std::string text = qb::DecodeInfoText(env.ctx, info);
  qb::Ref<qb::ol::Attachments> attachments;
  qb::AttachmentRecords records;
  qb::GetAttachments(env.ctx, item, attachments, records, false);
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n' || c == '\r';
  FUZZ_CHECK(records.size() <= lines + 1, "more records than lines");
  for (const qb::AttachmentRecord& record : records) {
    FUZZ_CHECK(text.find(record.line()) != std::string::npos ||
                   record.line().find(';') != std::string::npos,
               "a record that is no line of the file");
    FUZZ_CHECK(qb::AttachmentRecord::parse(record.line()).line() == record.line(),
               "a record does not read back from its own line");
  }
  qb::AttachmentRecords pictures;
  qb::GetPictureAttachments(env.ctx, item, attachments, pictures, true);
  (void)qb::IsDeletedComment(env.ctx, item, env.documents().string() + "/");
  return 0;
}
