#pragma once

#include <QWidget>

#include "host/platform/OutlookItems.h"
#include "linux/qt/AttachmentBar.h"
#include "linux/qt/DialogTexts.h"
#include "linux/qt/MailViewHooks.h"
#include "linux/qt/ReadingPane.h"

class QLabel;

namespace qb::qt {

// A mail as a person reads it: its sender, recipients, date and subject over its body, the
// attachments under it. The reading pane of a main window and the body of a mail window.
class MailView : public QWidget {
 public:
  MailView(MailViewHooks hooks, Language language, QWidget* parent = nullptr);

  // nullptr empties the view.
  void showItem(const Ref<ol::OutlookItem>& item);
  ReadingPane* pane() const { return pane_; }
  AttachmentBar* attachments() const { return bar_; }
  QLabel* heading() const { return heading_; }

 private:
  Language language_;
  QLabel* heading_;
  ReadingPane* pane_;
  AttachmentBar* bar_;
};

}  // namespace qb::qt
