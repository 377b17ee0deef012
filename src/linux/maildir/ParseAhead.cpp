/*
 * Parses one requested message file at a time on a worker thread that the first request starts,
 * and hands the result to a reader. request() records the file in wanted_. run() moves it to
 * parsing_, parses without holding the lock, then stores the result in ready_ and signals
 * finished_. take() waits out a parse of the same file and hands over ready_ only when its stamp
 * matches. forget() cancels or marks for discard whatever concerns a file.
 */
#include "linux/maildir/ParseAhead.h"

#include <pthread.h>

#include <utility>

#include "linux/maildir/GMimeInit.h"

namespace qb::maildir {

ParseAhead::~ParseAhead() {
  {
    // Set under the lock so that the woken worker returns instead of picking up another request;
    // join then waits only for a parse already under way.
    std::lock_guard lock(mutex_);
    stop_ = true;
    wanted_.clear();
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void ParseAhead::request(const std::filesystem::path& file) {
  std::optional<Ready> dropped;  // destroyed outside the lock
  {
    std::lock_guard lock(mutex_);
    // A file already being parsed, or already waiting in ready_, is not queued a second time.
    if (stop_ || parsing_ == file.native() || (ready_ && ready_->file == file.native())) return;
    if (ready_) dropped = std::exchange(ready_, std::nullopt);
    wanted_ = file.native();
    if (!worker_.joinable()) {
      ensureGMime();  // on this thread, before the worker's first parse
      worker_ = std::thread([this] { run(); });
    }
  }
  wake_.notify_one();
}

std::shared_ptr<MimeMessage> ParseAhead::take(const std::filesystem::path& file,
                                              const linux_::FileStamp& stamp) {
  std::optional<Ready> got;
  {
    std::unique_lock lock(mutex_);
    if (wanted_ == file.native()) wanted_.clear();  // not started: the reader is quicker itself
    // Waits only while this very file is being parsed; a parse of another file does not hold the
    // caller.
    finished_.wait(lock, [&] { return parsing_ != file.native(); });
    if (!ready_ || ready_->file != file.native()) return nullptr;
    got = std::exchange(ready_, std::nullopt);
    // ready_ is cleared even on a stamp mismatch, so a parse of other content is dropped; only
    // matching takes are counted.
    if (got->stamp == stamp) ++counts_.taken;
  }
  if (!(got->stamp == stamp)) return nullptr;
  return std::shared_ptr<MimeMessage>(std::move(got->message));
}

void ParseAhead::forget(const std::filesystem::path& file) {
  std::optional<Ready> dropped;
  std::lock_guard lock(mutex_);
  if (wanted_ == file.native()) wanted_.clear();
  if (ready_ && ready_->file == file.native()) dropped = std::exchange(ready_, std::nullopt);
  if (parsing_ == file.native()) discard_ = true;
}

ParseAhead::Counts ParseAhead::counts() const {
  std::lock_guard lock(mutex_);
  Counts now = counts_;
  now.busy = !wanted_.empty() || !parsing_.empty();
  return now;
}

std::optional<ParseAhead::Ready> ParseAhead::parse(const std::string& file) const {
  try {
    auto before = linux_::FileStamp::ofRegularFile(file);
    if (!before || static_cast<std::uint64_t>(before->size) > maxBytes_) return std::nullopt;
    auto message = std::make_unique<MimeMessage>(MimeMessage::parseFile(file));
    // Changed while it was read: what was parsed may be neither the old nor the new content.
    auto after = linux_::FileStamp::ofRegularFile(file);
    if (!after || !(*after == *before)) return std::nullopt;
    return Ready{file, *before, std::move(message)};
  } catch (...) {
    return std::nullopt;  // the reader parses it itself and hears what is wrong
  }
}

void ParseAhead::run() {
  pthread_setname_np(pthread_self(), "qb-parse-ahead");  // as profilers and debuggers show it
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || !wanted_.empty(); });
    if (stop_) return;
    const std::string file = std::exchange(wanted_, std::string());
    parsing_ = file;
    lock.unlock();
    std::optional<Ready> done = parse(file);
    std::optional<Ready> replaced;  // destroyed outside the lock
    lock.lock();
    // Reset on every pass, so a forget() affects only the parse that was running when it came.
    if (std::exchange(discard_, false)) {
      replaced = std::move(done);
    } else if (done) {
      replaced = std::exchange(ready_, std::move(done));
      ++counts_.parsed;
    }
    parsing_.clear();
    finished_.notify_all();
    // A parse displaced from ready_, or one discarded, is freed with the lock released, so take()
    // and request() are not held up while a message is destroyed.
    if (replaced) {
      lock.unlock();
      replaced.reset();
      lock.lock();
    }
  }
}

}  // namespace qb::maildir
