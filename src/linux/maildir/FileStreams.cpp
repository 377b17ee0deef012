/*
 * Implements three GMime stream types over raw descriptors: a reader that serves reads from a
 * two-block cache filled by positioned reads, a buffered write-only writer that can digest what it
 * writes, and a write-only sink that compares incoming bytes with a reference stream. A reader and
 * its substreams share one Blocks object through a plain reference count, while each keeps its own
 * position and bounds in GMimeStream, so no read moves the descriptor's offset. Block buffers are
 * recycled through a per-thread spare list of at most eight. The writer holds bytes until the next
 * write would overflow one block; whatever is still buffered when it is finalized is dropped, so
 * callers flush or close first. The sink stops at the first difference, and comparedEqual also
 * requires the reference to be used up.
 */
#include "linux/maildir/FileStreams.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "linux/common/WriteAll.h"

namespace qb::maildir {
namespace {

// One size serves both the reader's cache blocks and the writer's buffering threshold.
constexpr std::size_t kBlockSize = kStreamBlockSize;

// Block buffers let go of by readers, for the next reader: a fresh buffer of this size costs a
// page fault per page when it is first filled.
// A reader that outlives them (one held by a thread-local or static object, destroyed after
// them as the thread or the program ends) frees its blocks itself: the flag has no destructor,
// so it can still be read then.
thread_local bool spareBuffersGone = false;
struct SpareBuffers {
  std::vector<std::vector<char>> list;
  ~SpareBuffers() { spareBuffersGone = true; }
};
thread_local SpareBuffers spareBuffers;

// Hands out the buffer returned last when this thread's list is alive and not empty; otherwise it
// allocates a new zero-filled buffer of kBlockSize bytes.
std::vector<char> takeBuffer() {
  if (spareBuffersGone || spareBuffers.list.empty()) return std::vector<char>(kBlockSize);
  std::vector<char> b = std::move(spareBuffers.list.back());
  spareBuffers.list.pop_back();
  return b;
}

// Only buffers of exactly one block are kept, and at most eight of them per thread; any other
// buffer is freed, and so is every buffer once the list has been destroyed.
void giveBack(std::vector<char>& b) {
  if (!spareBuffersGone && b.size() == kBlockSize && spareBuffers.list.size() < 8)
    spareBuffers.list.push_back(std::move(b));
  // Swapping with an empty vector frees the capacity of a buffer that was not moved into the list,
  // and leaves b empty either way, which copy() reads as "no buffer yet".
  std::vector<char>().swap(b);
}

// The descriptor and the blocks of it last read, shared by a reader and its substreams. Two
// blocks, because a message is often read at two places at once (a part's content and the
// message around it), and one block would be read again and again where they part.
struct Blocks {
  struct Block {
    std::vector<char> data;
    gint64 start = 0;
    std::size_t length = 0;
    // The clock value at the block's last hit or fill; the block with the smaller value is
    // replaced next.
    unsigned long used = 0;
    // Example: start 1000 and length 500 hold offsets 1000 through 1499; a block of length 0 holds
    // nothing, whatever its start.
    bool holds(gint64 at) const { return at >= start && at < start + static_cast<gint64>(length); }
  };

  linux_::Fd fd;
  // The file size from fstat when the reader was made; it stays 0 when fstat failed, and such a
  // reader then reads as empty.
  gint64 size = 0;
  Block blocks[2];
  unsigned long clock = 0;
  // One for the reader that created it plus one for each substream; the finalize that drops it to
  // 0 deletes the object.
  int refs = 1;

  ~Blocks() { release(); }

  // Both blocks become empty and their buffers go back to the spare list; the next copy() takes a
  // buffer again, so a released reader can still be read.
  void release() {
    for (Block& b : blocks) {
      giveBack(b.data);
      b.length = 0;
    }
  }

  // Retries only reads interrupted by a signal; a short read is returned as it is, and callers
  // loop.
  static ssize_t pread(int fd, char* to, std::size_t len, gint64 at) {
    ssize_t n;
    do {
      n = ::pread(fd, to, len, static_cast<off_t>(at));
    } while (n < 0 && errno == EINTR);
    return n;
  }

  // Copies up to `len` bytes from `at`; 0 at the end of the file, -1 on an error.
  ssize_t copy(char* to, std::size_t len, gint64 at) {
    for (Block& b : blocks) {
      if (!b.holds(at)) continue;
      // Copies only what the block holds from `at` on, so a request that crosses the block's end
      // is finished by the caller's next call. Example: block start 0, length 262144, at 262000,
      // len 1000 gives 144 bytes.
      std::size_t n = std::min(len, static_cast<std::size_t>(b.start + b.length - at));
      std::memcpy(to, b.data.data() + (at - b.start), n);
      b.used = ++clock;
      return static_cast<ssize_t>(n);
    }
    // A request of a block or more goes straight into the caller's memory and leaves both cached
    // blocks as they were.
    if (len >= kBlockSize) return pread(fd.get(), to, len, at);  // no use going through a block
    // The least recently used block is replaced; while both are unused (0), blocks[0] is taken.
    Block& b = blocks[0].used <= blocks[1].used ? blocks[0] : blocks[1];
    if (b.data.empty()) b.data = takeBuffer();
    ssize_t n = pread(fd.get(), b.data.data(), kBlockSize, at);
    // On end of file or an error the block is emptied, so it never claims bytes it does not hold.
    if (n <= 0) {
      b.length = 0;
      return n;
    }
    // The block starts exactly at `at`, not at an aligned offset.
    b.start = at;
    b.length = static_cast<std::size_t>(n);
    // Since n > 0 the block now holds `at`, so this call returns from the loop above and recursion
    // goes one level deep at most.
    return copy(to, len, at);
  }
};

}  // namespace
}  // namespace qb::maildir

using qb::linux_::writeFully;
using qb::maildir::Blocks;
using qb::maildir::kBlockSize;

extern "C" {

// Its bytes come from the shared Blocks; its position and bounds live in the GMimeStream parent.
struct QbFileReader {
  GMimeStream parent;
  Blocks* blocks;
};
struct QbFileReaderClass {
  GMimeStreamClass parent_class;
};

// GObject allocates these structs without running C++ constructors, so the vectors are held by
// pointer, created in init and deleted in finalize.
struct QbFileWriter {
  GMimeStream parent;
  int fd;
  std::vector<char>* buffer;
  GChecksum* checksum;  // of what was written, when asked for
};
struct QbFileWriterClass {
  GMimeStreamClass parent_class;
};

struct QbComparingSink {
  GMimeStream parent;
  GMimeStream* reference;
  // Becomes TRUE at the first difference or short reference read and never goes back.
  gboolean mismatch;
  std::vector<char>* scratch;
};
struct QbComparingSinkClass {
  GMimeStreamClass parent_class;
};

}  // extern "C"

namespace {

// ---- reader ------------------------------------------------------------------------------------

G_DEFINE_TYPE(QbFileReader, qb_file_reader, GMIME_TYPE_STREAM)

gint64 readerEnd(GMimeStream* stream) {
  auto* self = reinterpret_cast<QbFileReader*>(stream);
  // A bound end of -1 means unbounded; a bound past the file's size is clipped to it.
  return stream->bound_end != -1 ? std::min(stream->bound_end, self->blocks->size)
                                 : self->blocks->size;
}

ssize_t readerRead(GMimeStream* stream, char* buf, size_t len) {
  auto* self = reinterpret_cast<QbFileReader*>(stream);
  // Negative only when the position lies beyond the end; reading there fails with EINVAL instead
  // of returning 0.
  gint64 available = readerEnd(stream) - stream->position;
  if (available < 0) {
    errno = EINVAL;
    return -1;
  }
  std::size_t want = std::min(len, static_cast<std::size_t>(available));
  std::size_t done = 0;
  while (done < want) {
    ssize_t n = self->blocks->copy(buf + done, want - done, stream->position + done);
    // An error after some bytes were copied returns those bytes; the error is left for a later
    // call.
    if (n < 0 && done == 0) return -1;
    // 0 means the file ended before its recorded size, so fewer bytes than asked come back.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  stream->position += static_cast<gint64>(done);
  return static_cast<ssize_t>(done);
}

ssize_t refuseWrite(GMimeStream*, const char*, size_t) {
  errno = EBADF;
  return -1;
}

ssize_t refuseRead(GMimeStream*, char*, size_t) {
  errno = EBADF;
  return -1;
}

int nothingToDo(GMimeStream*) {
  return 0;
}

gboolean readerEos(GMimeStream* stream) {
  return stream->position >= readerEnd(stream);
}

int readerReset(GMimeStream* stream) {
  // Back to the bound start, not offset 0, so a substream restarts at its own first byte.
  stream->position = stream->bound_start;
  return 0;
}

gint64 readerSeek(GMimeStream* stream, gint64 offset, GMimeSeekWhence whence) {
  gint64 end = readerEnd(stream);
  gint64 real = offset;
  if (whence == GMIME_STREAM_SEEK_CUR) real = stream->position + offset;
  if (whence == GMIME_STREAM_SEEK_END) real = end + offset;
  // Targets are absolute file offsets and must lie within [bound_start, end]; seeking exactly to
  // the end is allowed.
  if (real < stream->bound_start || real > end) {
    errno = EINVAL;
    return -1;
  }
  stream->position = real;
  return real;
}

gint64 tellPosition(GMimeStream* stream) {
  return stream->position;
}

gint64 readerLength(GMimeStream* stream) {
  return readerEnd(stream) - stream->bound_start;
}

GMimeStream* readerSubstream(GMimeStream* stream, gint64 start, gint64 end) {
  auto* self = reinterpret_cast<QbFileReader*>(stream);
  auto* sub = static_cast<QbFileReader*>(g_object_new(qb_file_reader_get_type(), nullptr));
  sub->blocks = self->blocks;
  // The substream shares the descriptor and both cached blocks; g_mime_stream_construct gives it
  // its own bounds and a position at `start`.
  ++sub->blocks->refs;
  g_mime_stream_construct(GMIME_STREAM(sub), start, end);
  return GMIME_STREAM(sub);
}

void qb_file_reader_init(QbFileReader* self) {
  self->blocks = nullptr;
}

void readerFinalize(GObject* object) {
  auto* self = reinterpret_cast<QbFileReader*>(object);
  // Drops this stream's share; only the last one deletes Blocks, which frees the buffers and
  // destroys the Fd member with it.
  if (self->blocks && --self->blocks->refs == 0) delete self->blocks;
  self->blocks = nullptr;
  G_OBJECT_CLASS(qb_file_reader_parent_class)->finalize(object);
}

void qb_file_reader_class_init(QbFileReaderClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = readerFinalize;
  GMimeStreamClass* s = GMIME_STREAM_CLASS(klass);
  s->read = readerRead;
  s->write = refuseWrite;
  s->flush = nothingToDo;
  s->close = nothingToDo;
  s->eos = readerEos;
  s->reset = readerReset;
  s->seek = readerSeek;
  s->tell = tellPosition;
  s->length = readerLength;
  s->substream = readerSubstream;
}

// ---- writer ------------------------------------------------------------------------------------

G_DEFINE_TYPE(QbFileWriter, qb_file_writer, GMIME_TYPE_STREAM)

// Writes the bytes out, and counts them into the digest only once they are written.
bool writeOut(QbFileWriter* self, const char* data, std::size_t len) {
  if (!writeFully(self->fd, data, len)) return false;
  // The digest is not updated for a range whose write failed.
  if (self->checksum && len > 0)
    g_checksum_update(self->checksum, reinterpret_cast<const guchar*>(data),
                      static_cast<gssize>(len));
  return true;
}

int writerFlush(GMimeStream* stream) {
  auto* self = reinterpret_cast<QbFileWriter*>(stream);
  std::vector<char>& buffer = *self->buffer;
  bool ok = writeOut(self, buffer.data(), buffer.size());
  // The buffer is cleared even when the write failed, so those bytes are not retried; the -1 tells
  // the caller.
  buffer.clear();
  return ok ? 0 : -1;
}

ssize_t writerWrite(GMimeStream* stream, const char* buf, size_t len) {
  auto* self = reinterpret_cast<QbFileWriter*>(stream);
  std::vector<char>& buffer = *self->buffer;
  // Example with 262144-byte blocks: 200000 buffered plus 100000 flushes the 200000 and buffers
  // the 100000; a write of 300000 flushes and then goes out directly. A buffer that fills exactly
  // to 262144 is not flushed yet.
  if (buffer.size() + len > kBlockSize) {
    if (writerFlush(stream) != 0) return -1;
    if (len >= kBlockSize) {
      if (!writeOut(self, buf, len)) return -1;
      stream->position += static_cast<gint64>(len);
      return static_cast<ssize_t>(len);
    }
  }
  buffer.insert(buffer.end(), buf, buf + len);
  stream->position += static_cast<gint64>(len);
  return static_cast<ssize_t>(len);
}

int writerClose(GMimeStream* stream) {
  auto* self = reinterpret_cast<QbFileWriter*>(stream);
  int flushed = writerFlush(stream);
  // Only forgets the descriptor; closing it is left to the caller that owns it.
  self->fd = -1;
  return flushed;
}

gboolean never(GMimeStream*) {
  return FALSE;
}

int cannotReset(GMimeStream*) {
  errno = ESPIPE;
  return -1;
}

gint64 cannotSeek(GMimeStream*, gint64, GMimeSeekWhence) {
  errno = ESPIPE;
  return -1;
}

gint64 unknownLength(GMimeStream*) {
  return -1;
}

GMimeStream* noSubstream(GMimeStream*, gint64, gint64) {
  return nullptr;
}

// What a stream that only takes data does with everything else.
void makeWriteOnly(GMimeStreamClass* s) {
  s->read = refuseRead;
  s->eos = never;
  s->reset = cannotReset;
  s->seek = cannotSeek;
  // tell still works and reports the bytes accepted so far.
  s->tell = tellPosition;
  s->length = unknownLength;
  s->substream = noSubstream;
}

void qb_file_writer_init(QbFileWriter* self) {
  self->fd = -1;
  self->checksum = nullptr;
  self->buffer = new std::vector<char>();
  // Since a write that would overflow one block flushes first, the buffer never grows past
  // kBlockSize and never reallocates.
  self->buffer->reserve(kBlockSize);
}

// Whatever was not flushed is dropped: every writer flushes and checks the result itself.
void writerFinalize(GObject* object) {
  auto* self = reinterpret_cast<QbFileWriter*>(object);
  delete self->buffer;
  self->buffer = nullptr;
  if (self->checksum) g_checksum_free(self->checksum);
  self->checksum = nullptr;
  G_OBJECT_CLASS(qb_file_writer_parent_class)->finalize(object);
}

void qb_file_writer_class_init(QbFileWriterClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = writerFinalize;
  GMimeStreamClass* s = GMIME_STREAM_CLASS(klass);
  makeWriteOnly(s);
  s->write = writerWrite;
  s->flush = writerFlush;
  s->close = writerClose;
}

// ---- comparing sink ----------------------------------------------------------------------------

G_DEFINE_TYPE(QbComparingSink, qb_comparing_sink, GMIME_TYPE_STREAM)

ssize_t sinkWrite(GMimeStream* stream, const char* buf, size_t len) {
  auto* self = reinterpret_cast<QbComparingSink*>(stream);
  std::vector<char>& scratch = *self->scratch;
  std::size_t done = 0;
  // Compares in pieces of at most one block, reading each piece of the reference in full; an end
  // or error on the reference before the piece is complete counts as a mismatch.
  while (!self->mismatch && done < len) {
    std::size_t piece = std::min(len - done, kBlockSize);
    scratch.resize(piece);
    std::size_t got = 0;
    while (got < piece) {
      ssize_t n = g_mime_stream_read(self->reference, scratch.data() + got, piece - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got != piece || std::memcmp(scratch.data(), buf + done, piece) != 0) self->mismatch = TRUE;
    done += piece;
  }
  if (self->mismatch) {
    errno = EINVAL;  // stops the writer: the rest cannot make the copy equal again
    return -1;
  }
  // The position advances only when the whole write matched.
  stream->position += static_cast<gint64>(len);
  return static_cast<ssize_t>(len);
}

void qb_comparing_sink_init(QbComparingSink* self) {
  self->reference = nullptr;
  self->mismatch = FALSE;
  self->scratch = new std::vector<char>();
}

void sinkFinalize(GObject* object) {
  auto* self = reinterpret_cast<QbComparingSink*>(object);
  if (self->reference) g_object_unref(self->reference);
  self->reference = nullptr;
  delete self->scratch;
  self->scratch = nullptr;
  G_OBJECT_CLASS(qb_comparing_sink_parent_class)->finalize(object);
}

void qb_comparing_sink_class_init(QbComparingSinkClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = sinkFinalize;
  GMimeStreamClass* s = GMIME_STREAM_CLASS(klass);
  makeWriteOnly(s);
  s->write = sinkWrite;
  s->flush = nothingToDo;
  s->close = nothingToDo;
}

}  // namespace

namespace qb::maildir {

StreamRef newFileReader(linux_::Fd fd) {
  auto* self = static_cast<QbFileReader*>(g_object_new(qb_file_reader_get_type(), nullptr));
  self->blocks = new Blocks();
  struct stat st {};
  // When fstat fails the size stays 0 and the reader acts as an empty stream, though it still owns
  // the descriptor.
  if (::fstat(fd.get(), &st) == 0) self->blocks->size = st.st_size;
  self->blocks->fd = std::move(fd);
  g_mime_stream_construct(GMIME_STREAM(self), 0, -1);
  return StreamRef::adopt(GMIME_STREAM(self));
}

void releaseBlocks(GMimeStream* reader) {
  // Does nothing for null or for streams of another type; called on a substream, it empties the
  // blocks shared with its reader.
  if (!reader || !G_TYPE_CHECK_INSTANCE_TYPE(reader, qb_file_reader_get_type())) return;
  reinterpret_cast<QbFileReader*>(reader)->blocks->release();
}

StreamRef newFileWriter(int fd) {
  auto* self = static_cast<QbFileWriter*>(g_object_new(qb_file_writer_get_type(), nullptr));
  self->fd = fd;
  g_mime_stream_construct(GMIME_STREAM(self), 0, -1);
  return StreamRef::adopt(GMIME_STREAM(self));
}

void digestWrites(GMimeStream* writer) {
  auto* self = reinterpret_cast<QbFileWriter*>(writer);
  // Calling it again keeps the running digest. Bytes still buffered when it is called are counted
  // too, because digesting happens when the buffer is written out.
  if (!self->checksum) self->checksum = g_checksum_new(G_CHECKSUM_MD5);
}

std::string writtenMd5(GMimeStream* writer) {
  auto* self = reinterpret_cast<QbFileWriter*>(writer);
  if (!self->checksum) return "";
  // GLib gives lower-case hex and accepts no further updates to the checksum after this call, so
  // call it only after the final flush.
  std::string hex = g_checksum_get_string(self->checksum);
  for (char& c : hex)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return hex;
}

StreamRef newComparingSink(GMimeStream* reference) {
  auto* self = static_cast<QbComparingSink*>(g_object_new(qb_comparing_sink_get_type(), nullptr));
  // The sink holds its own reference to the reference stream, dropped in finalize.
  self->reference = GMIME_STREAM(g_object_ref(reference));
  g_mime_stream_construct(GMIME_STREAM(self), 0, -1);
  return StreamRef::adopt(GMIME_STREAM(self));
}

bool comparedEqual(GMimeStream* sink) {
  auto* self = reinterpret_cast<QbComparingSink*>(sink);
  if (self->mismatch) return false;
  char extra;
  // Equal only without a mismatch and with no byte left in the reference; it consumes one byte
  // when one is left, and a read error also counts as nothing left.
  return g_mime_stream_read(self->reference, &extra, 1) <= 0;
}

}  // namespace qb::maildir
