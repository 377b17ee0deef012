// The message itself: parsing it, whether it may be written back, its headers and addresses,
// and writing it out. The structure walk, the body, the attachments, the message class and the
// parser's warnings each have a file of their own (MimeStructure.cpp, MimeBody.cpp, ...).

#include "linux/maildir/MimeMessage.h"

#include <fcntl.h>
#include <gmime/gmime.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include "host/platform/Error.h"
#include "linux/common/DurableFile.h"
#include "linux/common/ErrnoNumber.h"
#include "linux/common/Fd.h"
#include "linux/common/GLibHandles.h"
#include "linux/maildir/FileStreams.h"
#include "linux/maildir/GMimeInit.h"
#include "linux/maildir/MimeInternals.h"

namespace qb::maildir {

using linux_::GObjectRef;
using mime::isType;
using mime::Slot;
using mime::Stream;
using mime::Structure;
using mime::throwErrno;
using mime::writableFd;

void ensureGMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

namespace mime {

[[noreturn]] void throwErrno(int err, const std::string& what, ErrorNumber whenMissing) {
  throw linux_::errnoError(err, what, whenMissing);
}

Stream writableFd(int fd) {
  return newFileWriter(fd);
}

}  // namespace mime

namespace {

// Whether writing `object` gives exactly the bytes of `source`, compared as they are written.
bool writesBackUnchanged(GMimeStream* source, GMimeObject* object, GMimeFormatOptions* fmt) {
  auto reference = Stream::adopt(g_mime_stream_substream(source, 0, -1));
  if (!reference) return false;
  auto sink = newComparingSink(reference.get());
  return g_mime_object_write_to_stream(object, fmt, sink.get()) >= 0 &&
         g_mime_stream_flush(sink.get()) >= 0 && comparedEqual(sink.get());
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

// A multipart inside another whose delimiter lines the parser cannot tell apart from the outer
// one's: the same boundary (up to trailing blanks), or one that is the other's closing line.
// Such a message reads back as it came only while every closing line is where it was; with a
// part cut out, the outer closing line can end the inner part instead, and the mail written
// would be read with another structure.
bool boundariesClash(std::string_view a, std::string_view b) {
  auto trimmed = [](std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
  };
  a = trimmed(a);
  b = trimmed(b);
  auto closes = [&](std::string_view x, std::string_view y) {
    return x.size() == y.size() + 2 && x.substr(0, y.size()) == y && x.substr(y.size()) == "--";
  };
  return a == b || closes(a, b) || closes(b, a);
}

// A header line that begins with its colon. The parser keeps it as a header without a name
// wherever another header came before it, but the first line of a mail must be a header with a
// name, or the mail is not read as one. When a removed attachment takes the headers above it
// along (a mail that is only the attachment), such a line becomes the first, and the mail
// written would not be a mail.
bool hasNamelessHeader(GMimeObject* object) {
  GMimeHeaderList* headers = g_mime_object_get_header_list(object);
  for (int i = 0; headers && i < g_mime_header_list_get_count(headers); ++i) {
    const char* name = g_mime_header_get_name(g_mime_header_list_get_header_at(headers, i));
    if (!name || !*name) return true;
  }
  return false;
}

// What makes a message that GMime writes back byte for byte still unfit for changing: a part
// whose bytes read otherwise once a part beside it is cut out. One walk over the message, its
// parts and the messages attached to it; `outer` holds the boundaries around the part.
const char* unfitForChanging(GMimeObject* object, std::vector<std::string_view>& outer) {
  if (!object) return nullptr;
  if (hasNamelessHeader(object)) return "a header has no name";
  if (GMIME_IS_MESSAGE(object))
    return unfitForChanging(g_mime_message_get_mime_part(GMIME_MESSAGE(object)), outer);
  if (GMIME_IS_MESSAGE_PART(object)) {
    GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
    return inner ? unfitForChanging(GMIME_OBJECT(inner), outer) : nullptr;
  }
  if (!GMIME_IS_MULTIPART(object)) return nullptr;
  GMimeMultipart* multipart = GMIME_MULTIPART(object);
  const char* boundary = g_mime_multipart_get_boundary(multipart);
  const std::string_view own = boundary ? boundary : "";
  for (std::string_view around : outer)
    if (boundariesClash(own, around)) return "a multipart repeats the boundary of a part around it";
  outer.push_back(own);
  const char* problem = nullptr;
  for (int i = 0; i < g_mime_multipart_get_count(multipart) && !problem; ++i)
    problem = unfitForChanging(g_mime_multipart_get_part(multipart, i), outer);
  outer.pop_back();
  return problem;
}

}  // namespace

const Structure& MimeMessage::Impl::parts() const {
  if (!structure) structure = mime::walkStructure(top());
  return *structure;
}

bool MimeMessage::Impl::checkReproducible() const {
  if (!reproducible) {
    ReadingFile reading{*this};
    reproducible = writesBackUnchanged(source.get(), GMIME_OBJECT(message.get()), format.get());
    std::vector<std::string_view> outer;
    if (!*reproducible) {
      problems.push_back("GMime does not write the message back byte for byte");
    } else if (const char* problem = unfitForChanging(GMIME_OBJECT(message.get()), outer)) {
      reproducible = false;
      problems.push_back(problem);
    }
  }
  return *reproducible;
}

void MimeMessage::Impl::refuseOwnPath(const struct stat& st, const std::string& what) const {
  if (sourceFile && sourceFile == std::pair(st.st_dev, st.st_ino)) {
    throw PlatformError(ErrPathAccess, what + ": it is the message's own file");
  }
}

void MimeMessage::Impl::refuseOwnFile(int fd, const std::string& what) const {
  struct stat st {};
  if (sourceFile && ::fstat(fd, &st) == 0 && sourceFile == std::pair(st.st_dev, st.st_ino)) {
    throw PlatformError(ErrPathAccess, what + ": it is the message's own file");
  }
}

void MimeMessage::Impl::replace(const Slot& slot, GMimeObject* part) {
  if (slot.parent) {
    int index = g_mime_multipart_index_of(slot.parent, slot.object);
    auto old = GObjectRef<GMimeObject>::adopt(g_mime_multipart_replace(slot.parent, index, part));
  } else {
    g_mime_message_set_mime_part(message.get(), part);
  }
}

GMimeMultipart* MimeMessage::Impl::mixedContainer() {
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
  // Without blocking: a FIFO put where a mail belongs must not stop the program for good.
  linux_::Fd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) throwErrno(errno, "Cannot read " + file.string(), ErrFileNotFound);
  auto impl = std::make_unique<Impl>();
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throwErrno(errno, "Cannot read " + file.string(), ErrPathAccess);
  if (!S_ISREG(st.st_mode))
    throw PlatformError(ErrPathAccess, "Not a mail file (no regular file): " + file.string());
  impl->sourceFile = std::pair(st.st_dev, st.st_ino);
  impl->source = newFileReader(std::move(fd));
  return parse(std::move(impl));
}

MimeMessage MimeMessage::parseBytes(std::string bytes) {
  ensureGMime();
  auto impl = std::make_unique<Impl>();
  impl->source = Stream::adopt(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
  return parse(std::move(impl));
}

namespace {
std::atomic<unsigned long> parses{0};
}  // namespace

unsigned long MimeMessage::parseCount() {
  return parses.load(std::memory_order_relaxed);
}

MimeMessage MimeMessage::parse(std::unique_ptr<Impl> impl) {
  parses.fetch_add(1, std::memory_order_relaxed);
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

// The file appears complete or not at all.
void MimeMessage::writeTo(const std::filesystem::path& file) const {
  linux_::replaceAtomically(file, [this](int fd) { writeTo(fd); });
}

void MimeMessage::writeTo(int fd, std::string* md5) const {
  if (impl_->modified && !impl_->checkReproducible()) {
    throw PlatformError(ErrPathAccess,
                        "The message cannot be written back without changing it: " +
                            (impl_->problems.empty() ? std::string() : impl_->problems.front()));
  }
  impl_->refuseOwnFile(fd, "Cannot write the message");
  Impl::ReadingFile reading{*impl_};
  auto out = writableFd(fd);
  if (md5) digestWrites(out.get());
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
  if (md5) *md5 = writtenMd5(out.get());
}

}  // namespace qb::maildir
