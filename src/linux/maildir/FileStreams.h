#pragma once

#include <gmime/gmime.h>

#include <cstddef>
#include <string>

#include "linux/common/Fd.h"
#include "linux/common/GLibHandles.h"

namespace qb::maildir {

// GMime's own file stream moves the file offset before every read and write and moves data in
// 4 KB pieces: a message is read in hundreds of small system calls. These streams do the same
// work in large blocks without moving any offset.

using StreamRef = linux_::GObjectRef<GMimeStream>;

// The size of the blocks the streams read and write.
inline constexpr std::size_t kStreamBlockSize = 256 * 1024;

// Reads a file through positioned reads of large blocks. Substreams (which the parser makes for
// every part it keeps on disk) share the block cache and the descriptor, which the last of them
// closes.
StreamRef newFileReader(linux_::Fd fd);

// Frees the blocks a reader holds until it is read again, for a message kept for later.
void releaseBlocks(GMimeStream* reader);

// Writes to a descriptor the caller keeps open, through a large buffer with plain write(), so
// that pipes and files are treated alike. Flushing writes the buffer out; the caller syncs and
// closes the descriptor.
StreamRef newFileWriter(int fd);

// Makes a file writer compute the MD5 of every byte it hands to the descriptor;
// writtenMd5() gives it as 32 upper-case hexadecimal digits once the writer is flushed ("" for
// a writer that does not digest).
void digestWrites(GMimeStream* writer);
std::string writtenMd5(GMimeStream* writer);

// A sink that compares what is written to it with what `reference` holds from its current
// position on, and refuses the first byte that differs. After writing, comparedEqual() tells
// whether everything matched and the reference has nothing left.
StreamRef newComparingSink(GMimeStream* reference);
bool comparedEqual(GMimeStream* sink);

}  // namespace qb::maildir
