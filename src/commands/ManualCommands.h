#pragma once

#include "commands/PrintAttachments.h"
#include "host/AddinContext.h"
#include "host/platform/OutlookUi.h"

namespace qb {

// The manual attachment commands behind the ribbon, the context menus and the command bars.
// Each receives the item window it was started from, or none for the active explorer's
// selection. Until they are built they do nothing; Help_Click is the help launcher's.

inline void Program_Click(AddinContext&, const Ref<ol::Inspector>&, bool /*contextMenu*/) {}
inline void SaveAttachments_Click(AddinContext&, const Ref<ol::Inspector>&) {}
inline void OpenAttachment_Click(AddinContext&) {}
inline void OpenAttachmentsFolder_Click(AddinContext&, const Ref<ol::OutlookItem>&) {}
// Inserts the names of the mail's attachments (or of the one just added) into its text.
inline void InsertAttachmentsName_Click(AddinContext&, const Ref<ol::Inspector>&,
                                        const Ref<ol::Attachment>&) {}
inline void ViewPictures_Click(AddinContext&, const Ref<ol::Inspector>&) {}
inline void DeleteAttachments_Click(AddinContext&, const Ref<ol::OutlookItem>&) {}
// Saves mails to disk: opens the processing dialog in save-e-mails mode for the explorer or the
// item window; with Ctrl in an item window, or Shift in the explorer, saves that window's mail
// or the first selected one at once with the last settings.
void SaveEmails_Click(AddinContext& ctx, const Ref<ol::Inspector>& inspector, bool contextMenu);
inline void Setup_Click(AddinContext&, const Ref<ol::Inspector>&) {}

}  // namespace qb
