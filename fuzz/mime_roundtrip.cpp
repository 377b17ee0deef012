// A mail read, one attachment removed, the mail written and read again, as the processing run
// does with every mail it files. Whatever the bytes: no crash; a message that does not write
// back byte for byte is never rewritten; one that does loses the removed part and nothing else
// (the written bytes are the original ones with one stretch cut out), and reads back with the
// other attachments as they were.
#include <gmime/gmime.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "host/platform/Error.h"
#include "linux/common/Fd.h"
#include "linux/maildir/MimeMessage.h"

using qb::maildir::MimeAttachment;
using qb::maildir::MimeMessage;

namespace {

// What a reader of the mail sees of it, read whole.
void readEverything(const MimeMessage& message) {
  (void)message.subject();
  (void)message.from();
  (void)message.to();
  (void)message.cc();
  (void)message.date();
  (void)message.textBody();
  (void)message.htmlBody();
  (void)message.rtfBody();
  (void)message.bodyFormat();
  (void)message.messageClass();
  (void)message.problems();
}

struct Seen {
  MimeAttachment a;
  std::uint64_t size;
  bool clean;
};

std::string describe(const std::vector<MimeAttachment>& list) {
  std::string out;
  for (const MimeAttachment& a : list) out += "[" + a.mimeType + " \"" + a.fileName + "\"] ";
  return out;
}

std::vector<Seen> attachmentsOf(const MimeMessage& message) {
  std::vector<Seen> out;
  const auto list = message.attachments();
  for (std::size_t i = 0; i < list.size(); ++i)
    out.push_back({list[i], message.attachmentSize(i), message.attachmentDecodesCleanly(i)});
  return out;
}

bool same(const Seen& x, const Seen& y) {
  return x.a.type == y.a.type && x.a.fileName == y.a.fileName &&
         x.a.displayName == y.a.displayName && x.a.contentId == y.a.contentId &&
         x.a.mimeType == y.a.mimeType && x.a.inlinePart == y.a.inlinePart && x.size == y.size &&
         x.clean == y.clean;
}

// Where a removed leaf sits, asked of GMime directly: under a multipart the leaf is cut out;
// the message's own part, and the first part of a multipart/signed or multipart/related (the
// signed content, the root), are replaced by an empty text part instead.
struct Shape {
  bool multipart = false;
  bool holdsPlaces = false;
};

bool containsPlaceHolders(GMimeObject* object) {
  if (!object || !GMIME_IS_MULTIPART(object)) return false;
  GMimeContentType* type = g_mime_object_get_content_type(object);
  if (type && (g_mime_content_type_is_type(type, "multipart", "signed") ||
               g_mime_content_type_is_type(type, "multipart", "related"))) {
    return true;
  }
  GMimeMultipart* multipart = GMIME_MULTIPART(object);
  for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i)
    if (containsPlaceHolders(g_mime_multipart_get_part(multipart, i))) return true;
  return false;
}

Shape shapeOf(const std::string& bytes) {
  GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
  Shape shape;
  if (message) {
    GMimeObject* top = g_mime_message_get_mime_part(message);
    shape.multipart = top && GMIME_IS_MULTIPART(top);
    shape.holdsPlaces = containsPlaceHolders(top);
    g_object_unref(message);
  }
  g_object_unref(parser);
  g_object_unref(stream);
  return shape;
}

std::string contentOf(int fd) {
  std::string out;
  char buffer[65536];
  ::lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string original(reinterpret_cast<const char*>(data), size);
  MimeMessage message = MimeMessage::parseBytes(original);
  readEverything(message);
  const std::vector<Seen> before = attachmentsOf(message);
  if (before.empty()) return 0;
  const bool reproducible = message.reproducible();
  // Which attachment goes: chosen by the bytes, so that every position is tried.
  const std::size_t index =
      (size * 31 + static_cast<unsigned char>(original.back())) % before.size();
  message.removeAttachment(index);
  FUZZ_CHECK(message.attachmentCount() == before.size() - 1,
             "removing attachment " + std::to_string(index) + " of " +
                 describe(MimeMessage::parseBytes(original).attachments()) + "leaves " +
                 describe(message.attachments()));

  qb::linux_::Fd fd(::memfd_create("fuzz-mime", MFD_CLOEXEC));
  FUZZ_CHECK(static_cast<bool>(fd), "memfd_create failed");
  if (!reproducible) {
    bool refused = false;
    try {
      message.writeTo(fd.get());
    } catch (const qb::PlatformError&) {
      refused = true;
    }
    FUZZ_CHECK(refused, "a message that does not reproduce was rewritten");
    FUZZ_CHECK(contentOf(fd.get()).empty(), "a refused write wrote bytes");
    return 0;
  }
  message.writeTo(fd.get());
  const std::string written = contentOf(fd.get());

  const Shape shape = shapeOf(original);
  if (shape.multipart) {
    // One stretch of the original cut out (or, for a part that holds a place, replaced by an
    // empty text part's few bytes), every other byte where it was.
    const std::size_t prefix =
        std::mismatch(written.begin(), written.end(), original.begin()).first - written.begin();
    const std::size_t suffix =
        std::mismatch(written.rbegin(), written.rend(), original.rbegin()).first - written.rbegin();
    const std::size_t kept = std::min(prefix + suffix, written.size());
    const std::size_t allowed = shape.holdsPlaces ? 100 : 0;
    FUZZ_CHECK(written.size() - kept <= allowed, "bytes outside the removed part changed");
    FUZZ_CHECK(shape.holdsPlaces || written.size() < original.size(),
               "removing a part did not shorten the message");
  }

  MimeMessage reread = MimeMessage::parseBytes(written);
  readEverything(reread);
  FUZZ_CHECK(reread.reproducible(), "the written message does not reproduce itself");
  std::vector<Seen> expected = before;
  expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(index));
  const std::vector<Seen> after = attachmentsOf(reread);
  FUZZ_CHECK(after.size() == expected.size(), "the written message has other attachments");
  for (std::size_t i = 0; i < after.size(); ++i)
    FUZZ_CHECK(same(after[i], expected[i]), "an untouched attachment changed");
  return 0;
}
