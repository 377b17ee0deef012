#pragma once

#include <gmime/gmime.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/platform/Error.h"
#include "linux/common/GLibHandles.h"
#include "linux/maildir/FileStreams.h"
#include "linux/maildir/MimeMessage.h"
#include "linux/maildir/MimeStructure.h"

// The implementation types the Mime*.cpp files share: the message's state (MimeMessage::Impl),
// the owning handles for GMime's options, and the helpers that read a part. Private to
// src/linux/maildir/Mime*.cpp; callers use MimeMessage.h.

namespace qb::maildir::mime {

using Stream = linux_::GObjectRef<GMimeStream>;

struct FormatOptionsFree {
  void operator()(GMimeFormatOptions* o) const { g_mime_format_options_free(o); }
};
struct ParserOptionsFree {
  void operator()(GMimeParserOptions* o) const { g_mime_parser_options_free(o); }
};
using FormatOptions = std::unique_ptr<GMimeFormatOptions, FormatOptionsFree>;
using ParserOptions = std::unique_ptr<GMimeParserOptions, ParserOptionsFree>;

// A missing file we are to read is "File not found"; a missing folder we are to write into is
// "Path not found".
[[noreturn]] void throwErrno(int err, const std::string& what,
                             ErrorNumber whenMissing = ErrPathNotFound);

// Files, pipes and terminals alike: the writer never seeks.
Stream writableFd(int fd);

// What a part says about itself (MimeParts.cpp).
std::string lowerAscii(std::string s);
bool isType(GMimeObject* object, const char* type, const char* subtype);
std::string dispositionOf(GMimeObject* object);  // lower case, "" when none
// The Content-Disposition filename, else the Content-Type name, decoded; "" when none.
std::string fileNameOf(GMimeObject* object);
std::optional<std::string> readAll(GMimeDataWrapper* content);
// A part's content decoded, as text in UTF-8 for a text part; nullopt for no part.
std::optional<std::string> decodedText(GMimeObject* object);

// A new attachment part for the file (MimeAttachmentPart.cpp): message/rfc822 for a saved mail,
// else the file as base64, named `displayName` (else the file's name). Its content is a private
// copy, so the file may change or go right after.
linux_::GObjectRef<GMimeObject> newAttachmentPart(const std::filesystem::path& file,
                                                  const std::string& displayName);

}  // namespace qb::maildir::mime

namespace qb::maildir {

// The message's state. Each member function lives in the file of its concept: parsing, the
// tree edits both bodies and attachments use and writing in MimeMessage.cpp, the parser's
// warnings in MimeWarnings.cpp, the attachments in MimeAttachments.cpp, the body in MimeBody.cpp.
struct MimeMessage::Impl {
  mime::Stream source;  // the parsed bytes; GMime reads untouched content from here
  std::optional<std::pair<dev_t, ino_t>> sourceFile;
  linux_::GObjectRef<GMimeMessage> message;
  mime::ParserOptions parserOptions;
  mime::FormatOptions format{g_mime_format_options_new()};
  mutable std::vector<std::string> problems;
  bool critical = false;
  // Whether GMime writes the untouched message back byte for byte. Found out on first need
  // (asked, or before the first change), so that merely reading a folder reads each file once.
  mutable std::optional<bool> reproducible;
  bool modified = false;
  mutable std::optional<mime::Structure> structure;
  mutable std::optional<std::vector<MimeAttachment>> attachments;
  mutable std::map<std::size_t, std::uint64_t> sizes;

  static void onWarning(gint64 offset, GMimeParserWarning code, const gchar* item, gpointer self);

  GMimeObject* top() const { return g_mime_message_get_mime_part(message.get()); }

  // Frees the file's read blocks when an operation that read it ends; a parsed message may be
  // kept a long time.
  struct ReadingFile {
    const Impl& impl;
    ~ReadingFile() { releaseBlocks(impl.source.get()); }
  };

  const mime::Structure& parts() const;
  bool checkReproducible() const;

  // Every change starts here: the untouched tree can be compared with the file only now.
  void beforeChange() { checkReproducible(); }

  // Writing over the file the message was read from would destroy the bytes that untouched
  // parts are still read from.
  void refuseOwnPath(const struct stat& st, const std::string& what) const;
  void refuseOwnFile(int fd, const std::string& what) const;

  void changed() {
    modified = true;
    structure.reset();
    attachments.reset();
    sizes.clear();
  }

  const mime::Slot& attachmentAt(std::size_t index) const;
  MimeAttachment describe(const mime::Slot& slot) const;
  std::uint64_t decodedSize(const mime::Slot& slot) const;

  // Puts `part` where a leaf was: into its multipart, or as the message's own part.
  void replace(const mime::Slot& slot, GMimeObject* part);
  // The multipart/mixed that holds attachments, made by wrapping the current content when the
  // message has none at the top.
  GMimeMultipart* mixedContainer();

  static linux_::GObjectRef<GMimeObject> newTextPart(const char* subtype, const std::string& text);
  // Places a new body part (a text part or an alternative) where a body goes: first in the
  // message, before any attachment. Only a multipart/mixed takes it as a new first child; any
  // other content (a related or signed tree, a single leaf) is wrapped whole, so that its own
  // structure and bytes stay as they are.
  void insertBody(GMimeObject* body);
  // Removes a rendering of the body that no longer matches it (one that stood alone has
  // already been replaced).
  void dropRendering(const mime::Slot& slot);
  // Turns a lone body part into multipart/alternative with `first` before it, in its place.
  void pairWith(const mime::Slot& lone, GMimeObject* first);
};

}  // namespace qb::maildir
