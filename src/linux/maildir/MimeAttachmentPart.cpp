// Building a new attachment part from a file: its type guessed from the name (or, for a saved
// mail without an extension, from its first bytes), its content a private copy, its name set
// where every reader looks.

#include <fcntl.h>
#include <gio/gio.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "linux/common/Fd.h"
#include "linux/maildir/MimeInternals.h"

namespace qb::maildir::mime {

using linux_::GObjectRef;

namespace {

// Names a new part in both places readers look. A name that is not ASCII is written per
// RFC 2231 in UTF-8 (GMime would pick the smallest charset; UTF-8 is what every reader handles).
void setFileName(GMimeObject* part, const std::string& name) {
  auto disposition = GObjectRef<GMimeContentDisposition>::adopt(
      g_mime_content_disposition_parse(nullptr, GMIME_DISPOSITION_ATTACHMENT));
  GMimeParamList* dparams = g_mime_content_disposition_get_parameters(disposition.get());
  g_mime_param_list_set_parameter(dparams, "filename", name.c_str());
  g_mime_param_set_charset(g_mime_param_list_get_parameter(dparams, "filename"), "utf-8");
  g_mime_object_set_content_disposition(part, disposition.get());
  GMimeContentType* type = g_mime_object_get_content_type(part);
  GMimeParamList* tparams = g_mime_content_type_get_parameters(type);
  g_mime_param_list_set_parameter(tparams, "name", name.c_str());
  g_mime_param_set_charset(g_mime_param_list_get_parameter(tparams, "name"), "utf-8");
  g_mime_object_set_content_type(part, type);
}

std::string mimeTypeGuess(const char* name, const guchar* data, gsize size) {
  gboolean uncertain = FALSE;
  linux_::GCharPtr type(g_content_type_guess(name, data, size, &uncertain));
  linux_::GCharPtr mime(type.get() ? g_content_type_get_mime_type(type.get()) : nullptr);
  if (!mime.get() || uncertain) return "application/octet-stream";
  return mime.get();
}

std::string guessMimeType(const std::filesystem::path& file) {
  return mimeTypeGuess(file.filename().c_str(), nullptr, 0);
}

// True when the text begins with a header block closed by an empty line, as a saved mail does.
bool startsWithHeaderBlock(std::string_view text) {
  bool fields = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) return false;
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) return fields;
    if (line[0] == ' ' || line[0] == '\t') {
      if (!fields) return false;
    } else {
      const std::size_t colon = line.find(':');
      if (colon == 0 || colon == std::string_view::npos) return false;
      for (char c : line.substr(0, colon))
        if (c <= ' ' || c > '~') return false;
      fields = true;
    }
    at = end + 1;
  }
  return false;
}

// By the name, and when the name tells nothing by the first bytes: a saved mail without an
// extension is attached as the message it is, as Outlook attaches a message file.
std::string guessMimeType(const std::filesystem::path& file, GMimeStream* content) {
  const std::string byName = guessMimeType(file);
  if (byName != "application/octet-stream") return byName;
  std::string head(64 * 1024, '\0');
  const gssize read = g_mime_stream_read(content, head.data(), head.size());
  g_mime_stream_reset(content);
  if (read <= 0) return byName;
  head.resize(static_cast<std::size_t>(read));
  const std::string type =
      mimeTypeGuess(nullptr, reinterpret_cast<const guchar*>(head.data()), head.size());
  return type == "message/rfc822" && startsWithHeaderBlock(head) ? type : byName;
}

// The content as an attached message; nullptr when it does not parse as one.
GObjectRef<GMimeObject> messagePart(GMimeStream* content) {
  auto parser = GObjectRef<GMimeParser>::adopt(g_mime_parser_new_with_stream(content));
  auto message =
      GObjectRef<GMimeMessage>::adopt(g_mime_parser_construct_message(parser.get(), nullptr));
  if (!message) {
    g_mime_stream_reset(content);
    return GObjectRef<GMimeObject>();
  }
  return GObjectRef<GMimeObject>::adopt(
      GMIME_OBJECT(g_mime_message_part_new_with_message("rfc822", message.get())));
}

// The content as a file part, sent base64 encoded.
GObjectRef<GMimeObject> filePart(const std::string& type, GMimeStream* content) {
  auto slash = type.find('/');
  auto part = GObjectRef<GMimePart>::adopt(
      g_mime_part_new_with_type(type.substr(0, slash).c_str(), type.substr(slash + 1).c_str()));
  auto wrapper = GObjectRef<GMimeDataWrapper>::adopt(
      g_mime_data_wrapper_new_with_stream(content, GMIME_CONTENT_ENCODING_DEFAULT));
  g_mime_part_set_content(part.get(), wrapper.get());
  g_mime_part_set_content_encoding(part.get(), GMIME_CONTENT_ENCODING_BASE64);
  return GObjectRef<GMimeObject>::ref(GMIME_OBJECT(part.get()));
}

constexpr gint64 kInMemoryCopyLimit = 64 * 1024;

// The content of an added file, copied into an unnamed temporary file: the caller may delete or
// change the file right after adding it, as Outlook allows, and memory stays flat.
Stream privateCopy(const std::filesystem::path& file) {
  linux_::Fd in(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) throwErrno(errno, "Cannot read " + file.string(), ErrFileNotFound);
  auto source = newFileReader(std::move(in));
  // A small file (a comment, a card) is simply kept in memory.
  if (g_mime_stream_length(source.get()) <= kInMemoryCopyLimit) {
    auto copy = Stream::adopt(g_mime_stream_mem_new());
    if (g_mime_stream_write_to_stream(source.get(), copy.get()) < 0)
      throwErrno(errno ? errno : EIO, "Cannot copy " + file.string());
    g_mime_stream_reset(copy.get());
    return copy;
  }
  linux_::Fd out(::open(g_get_tmp_dir(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (!out) {  // a file system without unnamed files: name it and unlink it at once
    std::string name = std::string(g_get_tmp_dir()) + "/quillbox-attachment-XXXXXX";
    out.reset(::mkostemp(name.data(), O_CLOEXEC));
    if (!out) throwErrno(errno, "Cannot create a temporary file");
    ::unlink(name.c_str());
  }
  auto copy = newFileWriter(out.get());
  if (g_mime_stream_write_to_stream(source.get(), copy.get()) < 0 ||
      g_mime_stream_flush(copy.get()) < 0) {
    throwErrno(errno ? errno : EIO, "Cannot copy " + file.string());
  }
  return newFileReader(std::move(out));
}

}  // namespace

GObjectRef<GMimeObject> newAttachmentPart(const std::filesystem::path& file,
                                          const std::string& displayName) {
  Stream content = privateCopy(file);
  std::string type = guessMimeType(file, content.get());
  GObjectRef<GMimeObject> part;
  if (type == "message/rfc822") part = messagePart(content.get());
  if (!part) part = filePart(type, content.get());
  std::string name = displayName.empty() ? file.filename().string() : displayName;
  setFileName(part.get(), name);
  return part;
}

}  // namespace qb::maildir::mime
