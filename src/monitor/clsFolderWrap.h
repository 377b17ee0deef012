#pragma once

#include "host/AddinContext.h"
#include "host/platform/OutlookFolders.h"
#include "host/platform/Signal.h"

namespace qb {

// The watcher of one monitored folder: each mail added to its items is processed after the
// delay, or, in a sent-mail folder, can lose its attachments instead.
class clsFolderWrap {
 public:
  clsFolderWrap(AddinContext& ctx, Ref<ol::Items> items);
  clsFolderWrap(const clsFolderWrap&) = delete;
  clsFolderWrap& operator=(const clsFolderWrap&) = delete;

  void Items_ItemAdd(const Ref<ol::OutlookItem>& item);

 private:
  AddinContext& ctx_;
  Ref<ol::Items> Items;
  Connection itemAdd_;
};

// The work on one arrived mail (steps from the loading flag on); the flag is set meanwhile and
// cleared afterwards, also when a step fails.
void ProcessArrivedMail(AddinContext& ctx, const Ref<ol::MailItem>& mail);

}  // namespace qb
