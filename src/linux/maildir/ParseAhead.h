#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "linux/common/FileStamp.h"
#include "linux/maildir/MimeMessage.h"

namespace qb::maildir {

// Parses the message file a reader is expected to ask for next on a thread of its own, so that
// a run through a folder finds each mail parsed while it worked on the one before.
//
// The thread owns a message while it parses it and hands it over under the lock, with the marks
// the file had before and after the parse; only the reader's thread uses it after that, and only
// when the file still has those marks. Whatever goes wrong on the thread (a file gone, unreadable
// or too large) only means that the reader parses the file itself. At most one file is parsed
// and one finished parse waits at any time; the thread starts with the first request and stops
// (after the parse under way) when this object goes.
class ParseAhead {
 public:
  // A file larger than this is never parsed ahead: its parse may be wasted when the file
  // changes, and two parses of a large mail must never be held at once.
  static constexpr std::uint64_t kDefaultMaxBytes = 32ull << 20;

  explicit ParseAhead(std::uint64_t maxBytes = kDefaultMaxBytes) : maxBytes_(maxBytes) {}
  ~ParseAhead();
  ParseAhead(const ParseAhead&) = delete;
  ParseAhead& operator=(const ParseAhead&) = delete;

  // Parses the file ahead unless it is parsed or waiting already. A finished parse of another
  // file that nobody took is dropped; a request not started yet gives way to this one.
  void request(const std::filesystem::path& file);
  // The parse of the file when it was made of the file as `stamp` describes it, waiting when the
  // file is being parsed right now; nullptr otherwise (and a parse of another content of the
  // file is dropped).
  std::shared_ptr<MimeMessage> take(const std::filesystem::path& file,
                                    const linux_::FileStamp& stamp);
  // The file was removed or renamed: nobody is to get a parse of it from here.
  void forget(const std::filesystem::path& file);

  // For tests: how many parses the thread finished and handed over, how many of those a reader
  // took, and whether a file is being parsed or waits to be.
  struct Counts {
    unsigned long parsed = 0;
    unsigned long taken = 0;
    bool busy = false;
  };
  Counts counts() const;

 private:
  struct Ready {
    std::string file;
    linux_::FileStamp stamp;
    std::unique_ptr<MimeMessage> message;
  };
  void run();
  std::optional<Ready> parse(const std::string& file) const;

  std::uint64_t maxBytes_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;      // a request came, or the end
  std::condition_variable finished_;  // a parse ended
  std::string wanted_;                // "" when nothing waits to be parsed
  std::string parsing_;               // "" when the thread is idle
  bool discard_ = false;              // the file being parsed was forgotten meanwhile
  std::optional<Ready> ready_;
  Counts counts_;
  bool stop_ = false;
  std::thread worker_;  // started by the first request
};

}  // namespace qb::maildir
