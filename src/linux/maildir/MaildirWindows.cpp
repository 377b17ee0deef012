/*
 * Maps open explorers to window handles and routes close requests and the session end through an
 * optional close hook. Handles are given out on first request, starting at 0x10010 in steps of
 * 0x10, and are kept by explorer address. A closed explorer's entry is erased, so a later explorer
 * gets a fresh handle.
 */
#include "linux/maildir/MaildirWindows.h"

namespace qb::maildir {

long MaildirWindows::handleOf(const Ref<ol::Explorer>& explorer) {
  for (long i = 1; i <= explorers_->Count(); ++i) {
    if (explorers_->Item(i) != explorer) continue;
    auto [it, added] = handles_.try_emplace(explorer.get(), nextHandle_);
    // Only a new entry advances the counter: the first explorer gets 0x10010, the second 0x10020.
    if (added) nextHandle_ += 0x10;
    return it->second;
  }
  return 0;
}

Ref<ol::Explorer> MaildirWindows::explorerOf(long handle) {
  for (long i = 1; i <= explorers_->Count(); ++i) {
    auto explorer = explorers_->Item(i);
    if (handleOf(explorer) == handle) return explorer;
  }
  return nullptr;
}

std::vector<TopWindow> MaildirWindows::topWindows() {
  std::vector<TopWindow> windows;
  for (long i = 1; i <= explorers_->Count(); ++i) {
    auto explorer = explorers_->Item(i);
    windows.push_back({handleOf(explorer), "rctrl_renwnd32", explorer->Caption()});
  }
  return windows;
}

bool MaildirWindows::hookClose(long handle, CloseHook hook) {
  unhookClose();
  if (!explorerOf(handle)) return false;
  hooked_ = handle;
  hook_ = std::move(hook);
  return true;
}

void MaildirWindows::unhookClose() {
  hooked_ = 0;
  hook_ = {};
}

bool MaildirWindows::requestClose(const Ref<ol::Explorer>& explorer) {
  const long handle = handleOf(explorer);
  if (handle == 0) return false;
  if (handle == hooked_ && hook_.queryClose) {
    auto queryClose = hook_.queryClose;  // the procedure may restore itself while it answers
    if (!queryClose()) return false;
  }
  handles_.erase(explorer.get());
  explorer->Close();
  return true;
}

void MaildirWindows::endSession() {
  if (hooked_ && hook_.endSession) {
    auto endSession = hook_.endSession;
    endSession();
  }
  unhookClose();
  // Closes from the last explorer backward; each Close removes that explorer from the list, until
  // none remain.
  while (explorers_->Count() > 0) {
    auto explorer = explorers_->Item(explorers_->Count());
    handles_.erase(explorer.get());
    explorer->Close();
  }
}

}  // namespace qb::maildir
