// The attachments of a message: listing and describing them, their sizes, saving one to a file,
// removing one and adding a file as a new one.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "linux/common/DeferredSync.h"
#include "linux/common/DurableFile.h"
#include "linux/common/Fd.h"
#include "linux/maildir/GMimeInit.h"
#include "linux/maildir/MimeInternals.h"

namespace qb::maildir {

using linux_::GObjectRef;
using mime::dispositionOf;
using mime::fileNameOf;
using mime::lowerAscii;
using mime::Slot;
using mime::Stream;
using mime::throwErrno;
using mime::writableFd;

namespace {

std::string mimeTypeOf(GMimeObject* object) {
  GMimeContentType* ct = g_mime_object_get_content_type(object);
  if (!ct) return "application/octet-stream";
  linux_::GCharPtr type(g_mime_content_type_get_mime_type(ct));
  return lowerAscii(type.get() ? type.get() : "application/octet-stream");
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

Stream nullStream() {
  return Stream::adopt(g_mime_stream_null_new());
}

}  // namespace

const Slot& MimeMessage::Impl::attachmentAt(std::size_t index) const {
  const auto& list = parts().attachments;
  if (index >= list.size()) {
    throw PlatformError(ErrSubscriptOutOfRange, "Subscript out of range");
  }
  return list[index];
}

MimeAttachment MimeMessage::Impl::describe(const Slot& slot) const {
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

std::uint64_t MimeMessage::Impl::decodedSize(const Slot& slot) const {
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
  // One look-up per byte: this reads every byte of every attachment to be removed.
  static constexpr std::array<bool, 256> kAlphabet = [] {
    std::array<bool, 256> table{};
    for (char c :
         std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"))
      table[static_cast<unsigned char>(c)] = true;
    return table;
  }();
  std::uint64_t symbols = 0;
  int padding = 0;
  char block[65536];
  for (;;) {
    const ssize_t n = g_mime_stream_read(window.get(), block, sizeof block);
    if (n < 0) return false;
    if (n == 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      const auto c = static_cast<unsigned char>(block[i]);
      if (c == '\r' || c == '\n' || c == ' ' || c == '\t') continue;
      ++symbols;
      if (c == '=') {
        if (++padding > 2) return false;
      } else if (padding > 0 || !kAlphabet[c]) {
        return false;
      }
    }
  }
  return symbols % 4 == 0;
}

std::string MimeMessage::saveAttachment(std::size_t index, const std::filesystem::path& target,
                                        Copy copy, const Written& whenWritten) const {
  GMimeObject* object = impl_->attachmentAt(index).object;
  const std::string what = "Cannot write " + target.string();
  struct stat existing {};
  const bool exists = ::lstat(target.c_str(), &existing) == 0;
  if (exists) impl_->refuseOwnPath(existing, what);
  std::string md5;
  bool toFile = true;
  auto write = [&](int fd) {
    auto out = writableFd(fd);
    digestWrites(out.get());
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
    md5 = writtenMd5(out.get());
    if (toFile && whenWritten) whenWritten(fd, md5);
  };
  // A pipe or a device (the command line's standard output) is written as it is.
  if (exists && (S_ISFIFO(existing.st_mode) || S_ISCHR(existing.st_mode))) {
    linux_::Fd fd(::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) throwErrno(errno, what);
    toFile = false;
    write(fd.get());
    return "";
  }
  Impl::ReadingFile reading{*impl_};
  // A saved attachment gets the permissions the user's umask gives new files. A filed part is
  // left to a running batch as a copy is: the message that is to lose it changes only after the
  // batch's sync (the group commit of the processing run).
  static_cast<void>(copy);
  linux_::replaceCopy(target, write, 0666);
  return md5;
}

void MimeMessage::removeAttachment(std::size_t index) {
  impl_->beforeChange();
  const Slot slot = impl_->attachmentAt(index);
  std::vector<GMimeObject*> others;
  for (const Slot& s : impl_->parts().attachments)
    if (s.object != slot.object) others.push_back(s.object);
  auto othersStay = [&] {
    const auto& now = impl_->parts().attachments;
    return std::equal(now.begin(), now.end(), others.begin(), others.end(),
                      [](const Slot& s, GMimeObject* o) { return s.object == o; });
  };
  if (!slot.parent) {
    impl_->replace(slot, Impl::newTextPart("plain", "").get());
    impl_->changed();
    return;
  }
  // Cut out. Where the part held a place that the next one then takes (the signed content of a
  // multipart/signed, the root of a multipart/related), the signature would show as an
  // attachment or a file become the body: such a part becomes an empty text instead, as a lone
  // part does.
  auto keep = GObjectRef<GMimeObject>::ref(slot.object);
  const int at = g_mime_multipart_index_of(slot.parent, slot.object);
  g_mime_multipart_remove(slot.parent, slot.object);
  impl_->changed();
  if (othersStay()) return;
  g_mime_multipart_insert(slot.parent, at, keep.get());
  impl_->replace(slot, Impl::newTextPart("plain", "").get());
  impl_->changed();
  if (othersStay()) return;
  // Where an empty text would itself be an attachment (a body is there already), an empty
  // multipart holds the place: it is neither body nor attachment.
  auto empty = GObjectRef<GMimeMultipart>::adopt(g_mime_multipart_new_with_subtype("mixed"));
  auto text = GObjectRef<GMimeObject>::adopt(
      g_mime_multipart_replace(slot.parent, at, GMIME_OBJECT(empty.get())));
  impl_->changed();
  if (othersStay()) return;
  // Neither keeps the rest as it was: the part goes all the same.
  auto placeholder = GObjectRef<GMimeObject>::adopt(g_mime_multipart_remove_at(slot.parent, at));
  impl_->changed();
}

void MimeMessage::addAttachment(const std::filesystem::path& file, std::size_t position,
                                const std::string& displayName) {
  ensureGMime();
  impl_->beforeChange();
  GObjectRef<GMimeObject> part = mime::newAttachmentPart(file, displayName);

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

}  // namespace qb::maildir
