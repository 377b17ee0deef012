#include "linux/maildir/MimeMessage.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <gmime/gmime.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string_view>

#include "host/platform/Error.h"
#include "linux/common/DurableFile.h"
#include "linux/common/ErrnoNumber.h"
#include "linux/common/Fd.h"
#include "linux/common/GLibHandles.h"
#include "linux/maildir/FileStreams.h"
#include "linux/maildir/GMimeInit.h"
#include "linux/maildir/HtmlText.h"

namespace qb::maildir {

using linux_::GObjectRef;

void ensureGMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

namespace {

using Stream = GObjectRef<GMimeStream>;

struct FormatOptionsFree {
  void operator()(GMimeFormatOptions* o) const { g_mime_format_options_free(o); }
};
struct ParserOptionsFree {
  void operator()(GMimeParserOptions* o) const { g_mime_parser_options_free(o); }
};
struct GFree {
  void operator()(void* p) const { g_free(p); }
};
using FormatOptions = std::unique_ptr<GMimeFormatOptions, FormatOptionsFree>;
using ParserOptions = std::unique_ptr<GMimeParserOptions, ParserOptionsFree>;
using GChars = std::unique_ptr<char, GFree>;

// A missing file we are to read is "File not found"; a missing folder we are to write into is
// "Path not found".
[[noreturn]] void throwErrno(int err, const std::string& what,
                             ErrorNumber whenMissing = ErrPathNotFound) {
  throw linux_::errnoError(err, what, whenMissing);
}

std::string lowerAscii(std::string s) {
  for (char& c : s) c = static_cast<char>(g_ascii_tolower(c));
  return s;
}

bool isType(GMimeObject* object, const char* type, const char* subtype) {
  GMimeContentType* ct = g_mime_object_get_content_type(object);
  return ct && g_mime_content_type_is_type(ct, type, subtype);
}

std::string mimeTypeOf(GMimeObject* object) {
  GMimeContentType* ct = g_mime_object_get_content_type(object);
  if (!ct) return "application/octet-stream";
  GChars type(g_mime_content_type_get_mime_type(ct));
  return lowerAscii(type ? type.get() : "application/octet-stream");
}

std::string dispositionOf(GMimeObject* object) {
  GMimeContentDisposition* d = g_mime_object_get_content_disposition(object);
  const char* value = d ? g_mime_content_disposition_get_disposition(d) : nullptr;
  return value ? lowerAscii(value) : "";
}

std::string fileNameOf(GMimeObject* object) {
  const char* name = nullptr;
  if (GMimeContentDisposition* d = g_mime_object_get_content_disposition(object)) {
    name = g_mime_content_disposition_get_parameter(d, "filename");
  }
  if (!name || !*name) name = g_mime_object_get_content_type_parameter(object, "name");
  return name ? name : "";
}

// A name from the mail must never steer where the add-in writes: separators and control
// characters become "_", and "." or ".." is no name.
std::string safeFileName(std::string name) {
  for (char& c : name) {
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
  }
  if (name == "." || name == "..") name = "_";
  return name;
}

// An S/MIME message whose whole content is enveloped or signed data: that part is the message,
// not a file in it. The same type lower down is a file someone attached.
bool isSmimeEnvelope(GMimeObject* object, GMimeMultipart* parent) {
  return !parent && (isType(object, "application", "pkcs7-mime") ||
                     isType(object, "application", "x-pkcs7-mime"));
}

bool isTnef(GMimeObject* object) {
  return isType(object, "application", "ms-tnef") || isType(object, "application", "vnd.ms-tnef") ||
         lowerAscii(fileNameOf(object)) == "winmail.dat";
}

// Where a leaf sits: its container (a multipart, or null for the message's own part).
struct Slot {
  GMimeObject* object = nullptr;
  GMimeMultipart* parent = nullptr;
};

// The message's structure as the object model sees it: body parts and attachments.
struct Structure {
  Slot text, html, calendar;
  Slot richText;     // the RTF rendering of the body, when it travels as its own part
  bool rtf = false;  // an RTF body, as its own part or inside a TNEF attachment
  std::vector<Slot> attachments;
};

class Walker {
 public:
  explicit Walker(Structure& s) : s_(s) {}

  void walk(GMimeObject* object, GMimeMultipart* parent, bool bodyPosition) {
    if (GMIME_IS_MESSAGE_PART(object)) {
      s_.attachments.push_back({object, parent});  // its inside belongs to the attached message
    } else if (GMIME_IS_MULTIPART(object)) {
      walkMultipart(GMIME_MULTIPART(object), bodyPosition);
    } else if (GMIME_IS_PART(object)) {
      walkLeaf(object, parent, bodyPosition);
    }
  }

 private:
  // multipart/* is never an attachment itself; its children are walked in document order.
  void walkMultipart(GMimeMultipart* mp, bool bodyPosition) {
    GMimeObject* self = GMIME_OBJECT(mp);
    int count = g_mime_multipart_get_count(mp);
    if (isType(self, "multipart", "signed")) {
      // The signature belongs to the message's security, not to the user's files.
      if (count > 0) walk(g_mime_multipart_get_part(mp, 0), mp, bodyPosition);
    } else if (isType(self, "multipart", "alternative")) {
      walkAlternative(mp, bodyPosition);
    } else if (!isType(self, "multipart", "encrypted")) {
      // Only the root of a multipart/related is body; the rest are its pictures and files.
      bool related = isType(self, "multipart", "related");
      for (int i = 0; i < count; ++i) {
        bool childBody = bodyPosition && !bodyTaken_ && (!related || i == 0);
        walk(g_mime_multipart_get_part(mp, i), mp, childBody);
      }
    }
  }

  // In the first multipart/alternative every child is a rendering of the same body.
  void walkAlternative(GMimeMultipart* mp, bool bodyPosition) {
    bool renderings = bodyPosition && !bodyTaken_;
    bool outer = std::exchange(inAlternative_, renderings);
    for (int i = 0; i < g_mime_multipart_get_count(mp); ++i) {
      walk(g_mime_multipart_get_part(mp, i), mp, renderings);
    }
    inAlternative_ = outer;
    if (renderings) bodyTaken_ = true;
  }

  void walkLeaf(GMimeObject* object, GMimeMultipart* parent, bool bodyPosition) {
    if (isSmimeEnvelope(object, parent)) return;
    bool attachmentDisposition = dispositionOf(object) == "attachment";
    bool named = !fileNameOf(object).empty();
    bool richText = isType(object, "text", "rtf") || isType(object, "application", "rtf");
    bool body = bodyPosition && !attachmentDisposition && !named &&
                (isType(object, "text", "*") || richText);
    if (body && isType(object, "text", "plain") && !s_.text.object) {
      s_.text = {object, parent};
    } else if (body && isType(object, "text", "html") && !s_.html.object) {
      s_.html = {object, parent};
    } else if (body && isType(object, "text", "calendar") && !s_.calendar.object) {
      s_.calendar = {object, parent};
    } else if (body && richText && !s_.richText.object) {
      s_.richText = {object, parent};
      s_.rtf = true;
    } else if (body && (richText || isType(object, "text", "enriched"))) {
      // A second rendering of the same body; the first one counts.
    } else {
      if (isTnef(object)) s_.rtf = true;
      s_.attachments.push_back({object, parent});
      return;
    }
    if (!inAlternative_) bodyTaken_ = true;
  }

  Structure& s_;
  bool bodyTaken_ = false;
  bool inAlternative_ = false;
};

Stream nullStream() {
  return Stream::adopt(g_mime_stream_null_new());
}

// Files, pipes and terminals alike: the writer never seeks.
Stream writableFd(int fd) {
  return newFileWriter(fd);
}

// Whether writing `object` gives exactly the bytes of `source`, compared as they are written.
bool writesBackUnchanged(GMimeStream* source, GMimeObject* object, GMimeFormatOptions* fmt) {
  auto reference = Stream::adopt(g_mime_stream_substream(source, 0, -1));
  if (!reference) return false;
  auto sink = newComparingSink(reference.get());
  return g_mime_object_write_to_stream(object, fmt, sink.get()) >= 0 &&
         g_mime_stream_flush(sink.get()) >= 0 && comparedEqual(sink.get());
}

std::optional<std::string> readAll(GMimeDataWrapper* content) {
  if (!content) return std::string();
  auto mem = Stream::adopt(g_mime_stream_mem_new());
  if (g_mime_data_wrapper_write_to_stream(content, mem.get()) < 0) return std::nullopt;
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.get()));
  return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

std::optional<std::string> decodedText(GMimeObject* object) {
  if (!object) return std::nullopt;
  if (GMIME_IS_TEXT_PART(object)) {
    GChars text(g_mime_text_part_get_text(GMIME_TEXT_PART(object)));
    if (text) return std::string(text.get());
  }
  return readAll(g_mime_part_get_content(GMIME_PART(object)));
}

std::vector<MimeAddress> addressesOf(InternetAddressList* list) {
  std::vector<MimeAddress> out;
  if (!list) return out;
  for (int i = 0; i < internet_address_list_length(list); ++i) {
    InternetAddress* a = internet_address_list_get_address(list, i);
    if (INTERNET_ADDRESS_IS_GROUP(a)) {
      auto inner = addressesOf(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)));
      out.insert(out.end(), inner.begin(), inner.end());
    } else if (INTERNET_ADDRESS_IS_MAILBOX(a)) {
      const char* name = internet_address_get_name(a);
      const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a));
      out.push_back({name ? name : "", addr ? addr : ""});
    }
  }
  return out;
}

// iCalendar folds long lines with CR LF (or LF) followed by a space or a tab.
std::string unfold(const std::string& ical) {
  std::string out;
  out.reserve(ical.size());
  for (std::size_t i = 0; i < ical.size(); ++i) {
    std::size_t next = ical[i] == '\r' && i + 1 < ical.size() && ical[i + 1] == '\n' ? i + 1 : i;
    if (ical[next] == '\n' && next + 1 < ical.size() &&
        (ical[next + 1] == ' ' || ical[next + 1] == '\t')) {
      i = next + 1;
      continue;
    }
    out += ical[i];
  }
  return out;
}

// The meeting message class from the calendar's METHOD and, for a reply, the attendee's answer.
std::string calendarMethod(const std::string& folded) {
  std::string ical = unfold(folded);
  std::string method, partstat;
  std::size_t pos = 0;
  while (pos < ical.size()) {
    std::size_t end = ical.find('\n', pos);
    if (end == std::string::npos) end = ical.size();
    std::string line = ical.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string upper = line;
    for (char& c : upper) c = static_cast<char>(g_ascii_toupper(c));
    if (upper.rfind("METHOD:", 0) == 0 && method.empty()) method = upper.substr(7);
    auto ps = upper.find("PARTSTAT=");
    if (upper.rfind("ATTENDEE", 0) == 0 && ps != std::string::npos && partstat.empty()) {
      partstat = upper.substr(ps + 9, upper.find_first_of(";:", ps + 9) - (ps + 9));
    }
    pos = end + 1;
  }
  if (method == "REQUEST") return "IPM.Schedule.Meeting.Request";
  if (method == "CANCEL") return "IPM.Schedule.Meeting.Canceled";
  if (method == "REPLY") {
    if (partstat == "ACCEPTED") return "IPM.Schedule.Meeting.Resp.Pos";
    if (partstat == "DECLINED") return "IPM.Schedule.Meeting.Resp.Neg";
    if (partstat == "TENTATIVE") return "IPM.Schedule.Meeting.Resp.Tent";
  }
  return "";
}

// What the parser quotes from a broken message may be any bytes; a problem report is shown
// and logged, so it gets valid UTF-8 without control characters, and not too much of it.
std::string printable(const char* item) {
  std::string raw(item, strnlen(item, 200));
  GChars valid(g_utf8_make_valid(raw.c_str(), static_cast<gssize>(raw.size())));
  std::string out(valid.get());
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return out;
}

const char* warningText(GMimeParserWarning code) {
  switch (code) {
    case GMIME_WARN_DUPLICATED_HEADER:
      return "duplicated header";
    case GMIME_WARN_DUPLICATED_PARAMETER:
      return "duplicated header parameter";
    case GMIME_WARN_UNENCODED_8BIT_HEADER:
      return "header with unencoded 8-bit characters";
    case GMIME_WARN_INVALID_CONTENT_TYPE:
      return "invalid content type";
    case GMIME_WARN_INVALID_RFC2047_HEADER_VALUE:
      return "invalid RFC 2047 encoded header";
    case GMIME_WARN_MALFORMED_MULTIPART:
      return "multipart without parts";
    case GMIME_WARN_TRUNCATED_MESSAGE:
      return "truncated message";
    case GMIME_WARN_MALFORMED_MESSAGE:
      return "malformed message";
    case GMIME_CRIT_INVALID_HEADER_NAME:
      return "invalid header name";
    case GMIME_CRIT_CONFLICTING_HEADER:
      return "conflicting header";
    case GMIME_CRIT_CONFLICTING_PARAMETER:
      return "conflicting header parameter";
    case GMIME_CRIT_MULTIPART_WITHOUT_BOUNDARY:
      return "multipart without boundary";
    case GMIME_WARN_INVALID_PARAMETER:
      return "invalid header parameter";
    case GMIME_WARN_INVALID_ADDRESS_LIST:
      return "invalid address list";
    case GMIME_CRIT_NESTING_OVERFLOW:
      return "MIME nesting too deep";
    case GMIME_WARN_PART_WITHOUT_CONTENT:
      return "part without content";
    case GMIME_CRIT_PART_WITHOUT_HEADERS_OR_CONTENT:
      return "part without headers or content";
  }
  return "unknown problem";
}

bool isCritical(GMimeParserWarning code) {
  switch (code) {
    case GMIME_CRIT_INVALID_HEADER_NAME:
    case GMIME_CRIT_CONFLICTING_HEADER:
    case GMIME_CRIT_CONFLICTING_PARAMETER:
    case GMIME_CRIT_MULTIPART_WITHOUT_BOUNDARY:
    case GMIME_CRIT_NESTING_OVERFLOW:
    case GMIME_CRIT_PART_WITHOUT_HEADERS_OR_CONTENT:
    case GMIME_WARN_TRUNCATED_MESSAGE:
    case GMIME_WARN_MALFORMED_MESSAGE:
      return true;
    default:
      return false;
  }
}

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
  GChars type(g_content_type_guess(name, data, size, &uncertain));
  GChars mime(type ? g_content_type_get_mime_type(type.get()) : nullptr);
  if (!mime || uncertain) return "application/octet-stream";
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

struct MimeMessage::Impl {
  Stream source;  // the parsed bytes; GMime reads untouched content from here
  std::optional<std::pair<dev_t, ino_t>> sourceFile;
  GObjectRef<GMimeMessage> message;
  ParserOptions parserOptions;
  FormatOptions format{g_mime_format_options_new()};
  mutable std::vector<std::string> problems;
  bool critical = false;
  // Whether GMime writes the untouched message back byte for byte. Found out on first need
  // (asked, or before the first change), so that merely reading a folder reads each file once.
  mutable std::optional<bool> reproducible;
  bool modified = false;
  mutable std::optional<Structure> structure;
  mutable std::optional<std::vector<MimeAttachment>> attachments;
  mutable std::map<std::size_t, std::uint64_t> sizes;

  static void onWarning(gint64 offset, GMimeParserWarning code, const gchar* item, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    std::string text = std::string(warningText(code)) + " at byte " + std::to_string(offset);
    if (item && *item) text += ": " + printable(item);
    impl->problems.push_back(text);
    if (isCritical(code)) impl->critical = true;
  }

  GMimeObject* top() const { return g_mime_message_get_mime_part(message.get()); }

  // Frees the file's read blocks when an operation that read it ends; a parsed message may be
  // kept a long time.
  struct ReadingFile {
    const Impl& impl;
    ~ReadingFile() { releaseBlocks(impl.source.get()); }
  };

  const Structure& parts() const {
    if (!structure) {
      structure.emplace();
      if (GMimeObject* t = top()) Walker(*structure).walk(t, nullptr, true);
    }
    return *structure;
  }

  bool checkReproducible() const {
    if (!reproducible) {
      ReadingFile reading{*this};
      reproducible = writesBackUnchanged(source.get(), GMIME_OBJECT(message.get()), format.get());
      if (!*reproducible) {
        problems.push_back("GMime does not write the message back byte for byte");
      }
    }
    return *reproducible;
  }

  // Every change starts here: the untouched tree can be compared with the file only now.
  void beforeChange() { checkReproducible(); }

  // Writing over the file the message was read from would destroy the bytes that untouched
  // parts are still read from.
  void refuseOwnPath(const struct stat& st, const std::string& what) const {
    if (sourceFile && sourceFile == std::pair(st.st_dev, st.st_ino)) {
      throw PlatformError(ErrPathAccess, what + ": it is the message's own file");
    }
  }

  void refuseOwnFile(int fd, const std::string& what) const {
    struct stat st {};
    if (sourceFile && ::fstat(fd, &st) == 0 && sourceFile == std::pair(st.st_dev, st.st_ino)) {
      throw PlatformError(ErrPathAccess, what + ": it is the message's own file");
    }
  }

  void changed() {
    modified = true;
    structure.reset();
    attachments.reset();
    sizes.clear();
  }

  const Slot& attachmentAt(std::size_t index) const {
    const auto& list = parts().attachments;
    if (index >= list.size()) {
      throw PlatformError(ErrSubscriptOutOfRange, "Subscript out of range");
    }
    return list[index];
  }

  MimeAttachment describe(const Slot& slot) const {
    MimeAttachment a;
    GMimeObject* object = slot.object;
    a.mimeType = mimeTypeOf(object);
    a.inlinePart = dispositionOf(object) == "inline";
    const char* cid = g_mime_object_get_content_id(object);
    a.contentId = cid ? cid : "";
    a.fileName = fileNameOf(object);
    if (GMIME_IS_MESSAGE_PART(object)) {
      a.type = 5;
      GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
      const char* subject = inner ? g_mime_message_get_subject(inner) : nullptr;
      a.displayName = subject ? subject : "";
      if (a.fileName.empty()) a.fileName = a.displayName + ".eml";
      if (a.displayName.empty()) a.displayName = a.fileName;
    } else {
      a.type = 1;
      a.displayName = a.fileName;
    }
    a.fileName = safeFileName(a.fileName);
    return a;
  }

  std::uint64_t decodedSize(const Slot& slot) const {
    GMimeObject* object = slot.object;
    ReadingFile reading{*this};
    auto sink = nullStream();
    if (GMIME_IS_MESSAGE_PART(object)) {
      GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
      if (inner) g_mime_object_write_to_stream(GMIME_OBJECT(inner), format.get(), sink.get());
    } else if (GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(object))) {
      g_mime_data_wrapper_write_to_stream(content, sink.get());
    }
    return GMIME_STREAM_NULL(sink.get())->written;
  }

  // Puts `part` where a leaf was: into its multipart, or as the message's own part.
  void replace(const Slot& slot, GMimeObject* part) {
    if (slot.parent) {
      int index = g_mime_multipart_index_of(slot.parent, slot.object);
      auto old = GObjectRef<GMimeObject>::adopt(g_mime_multipart_replace(slot.parent, index, part));
    } else {
      g_mime_message_set_mime_part(message.get(), part);
    }
  }

  // The multipart/mixed that holds attachments, made by wrapping the current content when the
  // message has none at the top.
  GMimeMultipart* mixedContainer() {
    GMimeObject* t = top();
    if (t && isType(t, "multipart", "mixed")) return GMIME_MULTIPART(t);
    auto mixed = GObjectRef<GMimeMultipart>::adopt(g_mime_multipart_new_with_subtype("mixed"));
    if (t) {
      auto keep = GObjectRef<GMimeObject>::ref(t);
      g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(mixed.get()));
      g_mime_multipart_add(mixed.get(), keep.get());
    } else {
      g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(mixed.get()));
    }
    return mixed.get();
  }

  static GObjectRef<GMimeObject> newTextPart(const char* subtype, const std::string& text) {
    auto part = GObjectRef<GMimeTextPart>::adopt(g_mime_text_part_new_with_subtype(subtype));
    g_mime_text_part_set_text(part.get(), text.c_str());
    return GObjectRef<GMimeObject>::ref(GMIME_OBJECT(part.get()));
  }

  // Places a new body part (a text part or an alternative) where a body goes: first in the
  // message, before any attachment. Only a multipart/mixed takes it as a new first child; any
  // other content (a related or signed tree, a single leaf) is wrapped whole, so that its own
  // structure and bytes stay as they are.
  void insertBody(GMimeObject* body) {
    if (!top()) {
      g_mime_message_set_mime_part(message.get(), body);
    } else {
      g_mime_multipart_insert(mixedContainer(), 0, body);
    }
  }

  // Removes a rendering of the body that no longer matches it (one that stood alone has
  // already been replaced).
  void dropRendering(const Slot& slot) {
    if (slot.object && slot.parent) g_mime_multipart_remove(slot.parent, slot.object);
  }

  // Turns a lone body part into multipart/alternative with `first` before it, in its place.
  void pairWith(const Slot& lone, GMimeObject* first) {
    auto keep = GObjectRef<GMimeObject>::ref(lone.object);
    auto alternative =
        GObjectRef<GMimeMultipart>::adopt(g_mime_multipart_new_with_subtype("alternative"));
    replace(lone, GMIME_OBJECT(alternative.get()));
    g_mime_multipart_add(alternative.get(), first);
    g_mime_multipart_add(alternative.get(), keep.get());
  }
};

MimeMessage::MimeMessage(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
MimeMessage::MimeMessage(MimeMessage&&) noexcept = default;
MimeMessage& MimeMessage::operator=(MimeMessage&&) noexcept = default;
MimeMessage::~MimeMessage() = default;

namespace {

// Maildir files normally end lines in LF; a message that came with CR LF is written with CR LF.
GMimeNewLineFormat newlineOf(GMimeStream* stream) {
  char buffer[4096];
  g_mime_stream_reset(stream);
  ssize_t n = g_mime_stream_read(stream, buffer, sizeof buffer);
  g_mime_stream_reset(stream);
  const char* lf = n > 0 ? static_cast<const char*>(std::memchr(buffer, '\n', n)) : nullptr;
  return lf && lf > buffer && lf[-1] == '\r' ? GMIME_NEWLINE_FORMAT_DOS : GMIME_NEWLINE_FORMAT_UNIX;
}

}  // namespace

MimeMessage MimeMessage::parseFile(const std::filesystem::path& file) {
  ensureGMime();
  linux_::Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) throwErrno(errno, "Cannot read " + file.string(), ErrFileNotFound);
  auto impl = std::make_unique<Impl>();
  struct stat st {};
  if (::fstat(fd.get(), &st) == 0) impl->sourceFile = std::pair(st.st_dev, st.st_ino);
  impl->source = newFileReader(std::move(fd));
  return parse(std::move(impl));
}

MimeMessage MimeMessage::parseBytes(std::string bytes) {
  ensureGMime();
  auto impl = std::make_unique<Impl>();
  impl->source = Stream::adopt(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
  return parse(std::move(impl));
}

MimeMessage MimeMessage::parse(std::unique_ptr<Impl> impl) {
  GMimeStream* source = impl->source.get();
  g_mime_format_options_set_newline_format(impl->format.get(), newlineOf(source));
  g_mime_format_options_set_param_encoding_method(impl->format.get(),
                                                  GMIME_PARAM_ENCODING_METHOD_RFC2231);
  impl->parserOptions.reset(g_mime_parser_options_new());
  g_mime_parser_options_set_warning_callback(impl->parserOptions.get(), &Impl::onWarning,
                                             impl.get());
  auto parser = GObjectRef<GMimeParser>::adopt(g_mime_parser_new_with_stream(source));
  g_mime_parser_set_persist_stream(parser.get(), TRUE);
  impl->message = GObjectRef<GMimeMessage>::adopt(
      g_mime_parser_construct_message(parser.get(), impl->parserOptions.get()));
  if (!impl->message) {
    impl->problems.push_back("not a MIME message");
    impl->critical = true;
    impl->message = GObjectRef<GMimeMessage>::adopt(g_mime_message_new(TRUE));
  }
  if (impl->critical) impl->reproducible = false;
  releaseBlocks(source);
  return MimeMessage(std::move(impl));
}

MimeMessage MimeMessage::createNew() {
  ensureGMime();
  auto impl = std::make_unique<Impl>();
  impl->message = GObjectRef<GMimeMessage>::adopt(g_mime_message_new(TRUE));
  g_mime_format_options_set_param_encoding_method(impl->format.get(),
                                                  GMIME_PARAM_ENCODING_METHOD_RFC2231);
  impl->modified = true;
  impl->reproducible = true;
  return MimeMessage(std::move(impl));
}

bool MimeMessage::reproducible() const {
  return impl_->checkReproducible();
}
std::vector<std::string> MimeMessage::problems() const {
  impl_->checkReproducible();
  return impl_->problems;
}
bool MimeMessage::modified() const {
  return impl_->modified;
}

std::string MimeMessage::header(const std::string& name) const {
  const char* value = g_mime_object_get_header(GMIME_OBJECT(impl_->message.get()), name.c_str());
  if (!value && impl_->top()) value = g_mime_object_get_header(impl_->top(), name.c_str());
  return value ? value : "";
}

void MimeMessage::setHeader(const std::string& name, const std::string& value) {
  impl_->beforeChange();
  g_mime_object_set_header(GMIME_OBJECT(impl_->message.get()), name.c_str(), value.c_str(),
                           "utf-8");
  impl_->changed();
}

void MimeMessage::removeHeader(const std::string& name) {
  impl_->beforeChange();
  while (g_mime_object_remove_header(GMIME_OBJECT(impl_->message.get()), name.c_str())) {
    impl_->changed();
  }
}

std::string MimeMessage::subject() const {
  const char* s = g_mime_message_get_subject(impl_->message.get());
  return s ? s : "";
}

void MimeMessage::setSubject(const std::string& subject) {
  impl_->beforeChange();
  g_mime_message_set_subject(impl_->message.get(), subject.c_str(), "utf-8");
  impl_->changed();
}

MimeAddress MimeMessage::from() const {
  auto list = addressesOf(g_mime_message_get_from(impl_->message.get()));
  return list.empty() ? MimeAddress{} : list.front();
}

std::vector<MimeAddress> MimeMessage::to() const {
  return addressesOf(g_mime_message_get_to(impl_->message.get()));
}
std::vector<MimeAddress> MimeMessage::cc() const {
  return addressesOf(g_mime_message_get_cc(impl_->message.get()));
}
std::vector<MimeAddress> MimeMessage::bcc() const {
  return addressesOf(g_mime_message_get_bcc(impl_->message.get()));
}

void MimeMessage::setRecipients(const std::vector<MimeAddress>& to,
                                const std::vector<MimeAddress>& cc,
                                const std::vector<MimeAddress>& bcc) {
  impl_->beforeChange();
  auto same = [](const MimeAddress& a, const MimeAddress& b) {
    return a.name == b.name && a.address == b.address;
  };
  auto set = [&](GMimeAddressType type, const char* header, const std::vector<MimeAddress>& list) {
    auto current = addressesOf(g_mime_message_get_addresses(impl_->message.get(), type));
    if (std::equal(list.begin(), list.end(), current.begin(), current.end(), same)) {
      return;  // unchanged: the header keeps its original bytes
    }
    g_mime_object_remove_header(GMIME_OBJECT(impl_->message.get()), header);
    for (const auto& a : list) {
      g_mime_message_add_mailbox(impl_->message.get(), type, a.name.c_str(), a.address.c_str());
    }
    impl_->changed();
  };
  set(GMIME_ADDRESS_TYPE_TO, "To", to);
  set(GMIME_ADDRESS_TYPE_CC, "Cc", cc);
  set(GMIME_ADDRESS_TYPE_BCC, "Bcc", bcc);
}

std::optional<std::time_t> MimeMessage::date() const {
  GDateTime* d = g_mime_message_get_date(impl_->message.get());
  if (!d) return std::nullopt;
  return static_cast<std::time_t>(g_date_time_to_unix(d));
}

std::optional<std::string> MimeMessage::textBody() const {
  return decodedText(impl_->parts().text.object);
}

std::optional<std::string> MimeMessage::htmlBody() const {
  return decodedText(impl_->parts().html.object);
}

std::optional<std::string> MimeMessage::rtfBody() const {
  GMimeObject* part = impl_->parts().richText.object;
  if (!part) return std::nullopt;
  return readAll(g_mime_part_get_content(GMIME_PART(part)));
}

void MimeMessage::setTextBody(const std::string& text) {
  impl_->beforeChange();
  Slot slot = impl_->parts().text;
  Slot richText = impl_->parts().richText;
  if (!slot.object && richText.object && !impl_->parts().html.object) {
    // The new text takes the rich text's place.
    impl_->replace(richText, Impl::newTextPart("plain", text).get());
    impl_->changed();
    return;
  }
  if (slot.object && GMIME_IS_TEXT_PART(slot.object)) {
    g_mime_text_part_set_text(GMIME_TEXT_PART(slot.object), text.c_str());
  } else {
    auto part = Impl::newTextPart("plain", text);
    Slot html = impl_->parts().html;
    if (html.parent && isType(GMIME_OBJECT(html.parent), "multipart", "alternative")) {
      g_mime_multipart_insert(html.parent, 0, part.get());
    } else if (html.object) {
      impl_->pairWith(html, part.get());
    } else {
      impl_->insertBody(part.get());
    }
  }
  impl_->dropRendering(richText);
  impl_->changed();
}

void MimeMessage::setHtmlBody(const std::string& html) {
  impl_->beforeChange();
  std::string plain = htmlToPlainText(html);
  Structure s = impl_->parts();
  bool sameAlternative = s.text.object && s.html.object && s.text.parent == s.html.parent &&
                         s.html.parent &&
                         isType(GMIME_OBJECT(s.html.parent), "multipart", "alternative");
  if (sameAlternative && GMIME_IS_TEXT_PART(s.text.object) && GMIME_IS_TEXT_PART(s.html.object)) {
    g_mime_text_part_set_text(GMIME_TEXT_PART(s.text.object), plain.c_str());
    g_mime_text_part_set_text(GMIME_TEXT_PART(s.html.object), html.c_str());
    impl_->dropRendering(s.richText);
    impl_->changed();
    return;
  }
  if (!s.html.object && s.richText.object) {
    // Rich text becomes HTML in its place; a plain rendering beside it gets the new text.
    bool besidePlain = s.text.object && GMIME_IS_TEXT_PART(s.text.object) &&
                       s.text.parent == s.richText.parent && s.richText.parent &&
                       isType(GMIME_OBJECT(s.richText.parent), "multipart", "alternative");
    if (besidePlain) {
      g_mime_text_part_set_text(GMIME_TEXT_PART(s.text.object), plain.c_str());
      impl_->replace(s.richText, Impl::newTextPart("html", html).get());
    } else {
      auto alternative =
          GObjectRef<GMimeMultipart>::adopt(g_mime_multipart_new_with_subtype("alternative"));
      g_mime_multipart_add(alternative.get(), Impl::newTextPart("plain", plain).get());
      g_mime_multipart_add(alternative.get(), Impl::newTextPart("html", html).get());
      impl_->replace(s.richText, GMIME_OBJECT(alternative.get()));
      impl_->dropRendering(s.text);
    }
    impl_->changed();
    return;
  }
  auto alternative =
      GObjectRef<GMimeMultipart>::adopt(g_mime_multipart_new_with_subtype("alternative"));
  g_mime_multipart_add(alternative.get(), Impl::newTextPart("plain", plain).get());
  g_mime_multipart_add(alternative.get(), Impl::newTextPart("html", html).get());
  Slot old = s.html.object ? s.html : s.text;
  if (old.object) {
    Slot other = s.html.object && s.text.object ? s.text : Slot{};
    impl_->replace(old, GMIME_OBJECT(alternative.get()));
    if (other.object && other.parent) g_mime_multipart_remove(other.parent, other.object);
  } else {
    impl_->insertBody(GMIME_OBJECT(alternative.get()));
  }
  impl_->dropRendering(s.richText);
  impl_->changed();
}

int MimeMessage::bodyFormat() const {
  const Structure& s = impl_->parts();
  if (s.html.object) return 2;
  if (s.rtf) return 3;
  if (s.text.object) return 1;
  return 0;
}

std::string MimeMessage::messageClass() const {
  GMimeObject* t = impl_->top();
  if (t && isType(t, "multipart", "signed")) {
    std::string protocol;
    if (const char* p = g_mime_object_get_content_type_parameter(t, "protocol")) protocol = p;
    protocol = lowerAscii(protocol);
    GMimeMultipart* signedPart = GMIME_MULTIPART(t);
    GMimeObject* signature = g_mime_multipart_get_count(signedPart) > 1
                                 ? g_mime_multipart_get_part(signedPart, 1)
                                 : nullptr;
    if (protocol == "application/pkcs7-signature" || protocol == "application/x-pkcs7-signature" ||
        (signature && (isType(signature, "application", "pkcs7-signature") ||
                       isType(signature, "application", "x-pkcs7-signature")))) {
      return "IPM.Note.SMIME.MultipartSigned";
    }
  }
  if (t && (isType(t, "application", "pkcs7-mime") || isType(t, "application", "x-pkcs7-mime"))) {
    return "IPM.Note.SMIME";
  }
  if (GMimeObject* calendar = impl_->parts().calendar.object) {
    const char* method = g_mime_object_get_content_type_parameter(calendar, "method");
    std::string ical = decodedText(calendar).value_or("");
    if (method && ical.find("METHOD:") == std::string::npos) {
      ical = "METHOD:" + std::string(method) + "\n" + ical;
    }
    std::string cls = calendarMethod(ical);
    if (!cls.empty()) return cls;
  }
  return "IPM.Note";
}

std::size_t MimeMessage::attachmentCount() const {
  return impl_->parts().attachments.size();
}

std::vector<MimeAttachment> MimeMessage::attachments() const {
  if (!impl_->attachments) {
    std::vector<MimeAttachment> list;
    for (const Slot& slot : impl_->parts().attachments) list.push_back(impl_->describe(slot));
    impl_->attachments = std::move(list);
  }
  return *impl_->attachments;
}

std::uint64_t MimeMessage::attachmentSize(std::size_t index) const {
  const Slot& slot = impl_->attachmentAt(index);
  auto known = impl_->sizes.find(index);
  if (known != impl_->sizes.end()) return known->second;
  return impl_->sizes[index] = impl_->decodedSize(slot);
}

bool MimeMessage::attachmentDecodesCleanly(std::size_t index) const {
  GMimeObject* object = impl_->attachmentAt(index).object;
  if (!GMIME_IS_PART(object)) return true;
  GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(object));
  if (!content || g_mime_data_wrapper_get_encoding(content) != GMIME_CONTENT_ENCODING_BASE64)
    return true;
  GMimeStream* encoded = g_mime_data_wrapper_get_stream(content);
  if (!encoded) return true;
  Impl::ReadingFile reading{*impl_};
  // A window of its own, so that the part's stream keeps its position for other readers.
  auto window = GObjectRef<GMimeStream>::adopt(
      g_mime_stream_substream(encoded, encoded->bound_start, encoded->bound_end));
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::uint64_t symbols = 0;
  int padding = 0;
  char block[65536];
  for (;;) {
    const ssize_t n = g_mime_stream_read(window.get(), block, sizeof block);
    if (n < 0) return false;
    if (n == 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      const char c = block[i];
      if (c == '\r' || c == '\n' || c == ' ' || c == '\t') continue;
      ++symbols;
      if (c == '=') {
        if (++padding > 2) return false;
      } else if (padding > 0 || kAlphabet.find(c) == std::string_view::npos) {
        return false;
      }
    }
  }
  return symbols % 4 == 0;
}

void MimeMessage::saveAttachment(std::size_t index, const std::filesystem::path& target) const {
  GMimeObject* object = impl_->attachmentAt(index).object;
  const std::string what = "Cannot write " + target.string();
  struct stat existing {};
  const bool exists = ::lstat(target.c_str(), &existing) == 0;
  if (exists) impl_->refuseOwnPath(existing, what);
  auto write = [&](int fd) {
    auto out = writableFd(fd);
    ssize_t written = 0;
    errno = 0;
    if (GMIME_IS_MESSAGE_PART(object)) {
      GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
      if (inner) {
        written =
            g_mime_object_write_to_stream(GMIME_OBJECT(inner), impl_->format.get(), out.get());
      }
    } else if (GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(object))) {
      written = g_mime_data_wrapper_write_to_stream(content, out.get());
    }
    if (written < 0 || g_mime_stream_flush(out.get()) < 0) throwErrno(errno ? errno : EIO, what);
  };
  // A pipe or a device (the command line's standard output) is written as it is.
  if (exists && (S_ISFIFO(existing.st_mode) || S_ISCHR(existing.st_mode))) {
    linux_::Fd fd(::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) throwErrno(errno, what);
    write(fd.get());
    return;
  }
  Impl::ReadingFile reading{*impl_};
  // A saved attachment gets the permissions the user's umask gives new files.
  linux_::replaceAtomically(target, write, 0666);
}

void MimeMessage::removeAttachment(std::size_t index) {
  impl_->beforeChange();
  Slot slot = impl_->attachmentAt(index);
  if (slot.parent) {
    g_mime_multipart_remove(slot.parent, slot.object);
  } else {
    impl_->replace(slot, Impl::newTextPart("plain", "").get());
  }
  impl_->changed();
}

void MimeMessage::addAttachment(const std::filesystem::path& file, std::size_t position,
                                const std::string& displayName) {
  ensureGMime();
  impl_->beforeChange();
  Stream content = privateCopy(file);
  std::string type = guessMimeType(file, content.get());
  GObjectRef<GMimeObject> part;
  if (type == "message/rfc822") part = messagePart(content.get());
  if (!part) part = filePart(type, content.get());
  std::string name = displayName.empty() ? file.filename().string() : displayName;
  setFileName(part.get(), name);

  const auto& list = impl_->parts().attachments;
  if (position < list.size()) {
    Slot before = list[position];
    if (before.parent) {
      int at = g_mime_multipart_index_of(before.parent, before.object);
      g_mime_multipart_insert(before.parent, at, part.get());
    } else {
      auto keep = GObjectRef<GMimeObject>::ref(before.object);
      auto mixed = GObjectRef<GMimeMultipart>::adopt(g_mime_multipart_new_with_subtype("mixed"));
      g_mime_message_set_mime_part(impl_->message.get(), GMIME_OBJECT(mixed.get()));
      g_mime_multipart_add(mixed.get(), part.get());
      g_mime_multipart_add(mixed.get(), keep.get());
    }
  } else {
    g_mime_multipart_add(impl_->mixedContainer(), part.get());
  }
  impl_->changed();
}

// The file appears complete or not at all.
void MimeMessage::writeTo(const std::filesystem::path& file) const {
  linux_::replaceAtomically(file, [this](int fd) { writeTo(fd); });
}

void MimeMessage::writeTo(int fd) const {
  if (impl_->modified && !impl_->checkReproducible()) {
    throw PlatformError(ErrPathAccess,
                        "The message cannot be written back without changing it: " +
                            (impl_->problems.empty() ? std::string() : impl_->problems.front()));
  }
  impl_->refuseOwnFile(fd, "Cannot write the message");
  Impl::ReadingFile reading{*impl_};
  auto out = writableFd(fd);
  ssize_t written;
  if (!impl_->modified && impl_->source) {
    g_mime_stream_reset(impl_->source.get());
    written = g_mime_stream_write_to_stream(impl_->source.get(), out.get());
  } else {
    written = g_mime_object_write_to_stream(GMIME_OBJECT(impl_->message.get()), impl_->format.get(),
                                            out.get());
  }
  if (written < 0 || g_mime_stream_flush(out.get()) < 0) {
    throwErrno(errno ? errno : EIO, "Cannot write the message");
  }
}

}  // namespace qb::maildir
