#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qb::maildir {

struct MimeAddress {
  std::string name;
  std::string address;
};

// One attachment as the object model shows it. Indices into attachments() are 0-based.
struct MimeAttachment {
  int type = 1;             // 1 = a file, 5 = an attached message (message/rfc822)
  std::string fileName;     // Content-Disposition filename, else Content-Type name; RFC 2231
                            // and RFC 2047 decoded; for type 5 without a name: subject + ".eml"
  std::string displayName;  // what Outlook shows: the file name (or the subject for type 5)
  std::string contentId;    // without angle brackets, "" when none
  std::string mimeType;     // "application/pdf"
  bool inlinePart = false;  // Content-Disposition inline
};

// A MIME message parsed with GMime. Untouched parts keep their original bytes when the message
// is written back; a message GMime cannot reproduce byte for byte is flagged so that nobody
// rewrites it. All texts are UTF-8. No GMime type leaks out of this header.
//
// One message belongs to one thread at a time (GMime objects are not thread-safe). A message
// parsed from a file keeps that file open until it is destroyed, because untouched content is
// read from it on demand: the file may be renamed or unlinked meanwhile, but holders of many
// messages should let go of the ones they no longer need.
class MimeMessage {
 public:
  // Parses a message file leniently. Never throws on malformed MIME: the problems are kept
  // (problems()) and reproducible() tells whether the message may be rewritten. Throws
  // PlatformError only when the file cannot be read. Large parts are not held in memory.
  static MimeMessage parseFile(const std::filesystem::path& file);
  static MimeMessage parseBytes(std::string bytes);
  // How many messages this process has parsed so far (files and bytes), for a view that must
  // list a large folder without reading its messages to show that it does not.
  static unsigned long parseCount();
  static MimeMessage createNew();

  MimeMessage(MimeMessage&&) noexcept;
  MimeMessage& operator=(MimeMessage&&) noexcept;
  MimeMessage(const MimeMessage&) = delete;
  MimeMessage& operator=(const MimeMessage&) = delete;
  ~MimeMessage();

  // True when GMime reported no critical problem and the untouched message serialises back
  // byte-identical to what was parsed. A message that is not reproducible must never be
  // rewritten.
  bool reproducible() const;
  std::vector<std::string> problems() const;
  bool modified() const;

  std::string header(const std::string& name) const;  // decoded, "" when missing
  void setHeader(const std::string& name, const std::string& value);
  void removeHeader(const std::string& name);

  std::string subject() const;
  void setSubject(const std::string& subject);
  MimeAddress from() const;
  std::vector<MimeAddress> to() const;
  std::vector<MimeAddress> cc() const;
  std::vector<MimeAddress> bcc() const;
  void setRecipients(const std::vector<MimeAddress>& to, const std::vector<MimeAddress>& cc,
                     const std::vector<MimeAddress>& bcc);
  std::optional<std::time_t> date() const;

  std::optional<std::string> textBody() const;  // first text/plain body part, decoded
  std::optional<std::string> htmlBody() const;  // first text/html body part, decoded
  // The rich-text body as its bytes, when the body travels as a text/rtf or application/rtf part
  // (not for RTF inside a TNEF attachment).
  std::optional<std::string> rtfBody() const;
  // Setting the body in any form drops a separate rich-text rendering, which would go on
  // showing the old text; the new body takes a lone rich-text part's place.
  void setTextBody(const std::string& text);
  // Sets the HTML body and regenerates the text/plain alternative from it, as Outlook does.
  void setHtmlBody(const std::string& html);
  int bodyFormat() const;            // 2 HTML, 1 plain only, 3 RTF/TNEF body, 0 otherwise
  std::string messageClass() const;  // "IPM.Note", "IPM.Note.SMIME.MultipartSigned", ...

  // Every MIME leaf that is not the body, in document order; message/rfc822 is one attachment
  // (type 5), its inside is not walked; multipart/* is never an attachment.
  std::vector<MimeAttachment> attachments() const;
  // The decoded size in bytes of one attachment, found by decoding it into nothing (content is
  // never held in memory) the first time it is asked for: listing a mail's attachments, or
  // saving them, never pays for it.
  std::uint64_t attachmentSize(std::size_t index) const;
  // Whether the attachment's transfer encoding decodes without loss: base64 made only of its
  // alphabet and line breaks, in whole groups of four, padded only at its end. Decoding such a
  // part anyway skips what it cannot read and gives damaged content. Other encodings count as
  // clean: a broken quoted-printable escape is kept as the text it was.
  bool attachmentDecodesCleanly(std::size_t index) const;
  // The number of attachments, without reading their content (attachments() decodes every part
  // to learn its size); for filters such as "[Attachment] > 0" over a whole folder.
  std::size_t attachmentCount() const;
  // Streams the decoded content to a file; memory does not grow with the attachment. Gives the
  // MD5 of the bytes written (32 upper-case hexadecimal digits), "" when the target was a pipe
  // or a device. The file lasts (synced) before this returns, unless a batch runs
  // (linux/common/DeferredSync.h): then the batch makes it last with its other files, at the
  // latest before the message changes (is rewritten, moved or deleted), so that a message never
  // loses a part whose file might not last. A copy (a part the message keeps, such as a saved
  // page's picture) and a filed part (one it is to lose) are written alike. `whenWritten`, when
  // given, is called with the file's descriptor and the MD5 once the content is written, before
  // the file is put in place (never for a pipe or a device); what it throws fails the save.
  enum class Copy { No, Yes };
  using Written = std::function<void(int fd, const std::string& md5)>;
  std::string saveAttachment(std::size_t index, const std::filesystem::path& target,
                             Copy copy = Copy::No, const Written& whenWritten = {}) const;
  void removeAttachment(std::size_t index);
  // Inserts the file as a base64 part so that it becomes attachment number `position` (clamped
  // to the end); the file is streamed, not loaded.
  void addAttachment(const std::filesystem::path& file, std::size_t position,
                     const std::string& displayName = "");

  // Streams the message out. Parts that were not touched keep their original bytes, line endings
  // included. Throws PlatformError for a changed message that is not reproducible, and for the
  // file the message was read from. The path form writes beside the target and renames, so the
  // file appears complete or not at all (mode 0600, like mail files); the descriptor form
  // writes at the descriptor's position and leaves syncing and closing to the caller, and gives
  // the MD5 of the bytes written in `md5` when asked (32 upper-case hexadecimal digits).
  void writeTo(const std::filesystem::path& file) const;
  void writeTo(int fd, std::string* md5 = nullptr) const;

 private:
  struct Impl;
  explicit MimeMessage(std::unique_ptr<Impl> impl);
  static MimeMessage parse(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace qb::maildir
