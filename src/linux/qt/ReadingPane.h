#pragma once

#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "host/platform/OutlookItems.h"
#include "linux/qt/MailViewHooks.h"

namespace qb::qt {

// The document of a shown mail: it loads nothing but the pictures the message carries ("cid:")
// and those written into the HTML itself ("data:"). Remote addresses, local files and style
// sheets are never read, whatever the HTML names; a mail cannot learn that it was read, nor
// show a file of the reader's.
class MailDocument : public QTextDocument {
 public:
  MailDocument(MailViewHooks hooks, QObject* parent);

  // The mail whose parts "cid:" addresses name; nullptr for none.
  void setMail(Ref<ol::OutlookItem> mail);

 protected:
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  QByteArray contentOf(const std::string& contentId);

  MailViewHooks hooks_;
  Ref<ol::OutlookItem> mail_;
  std::map<std::string, QByteArray> pictures_;
  std::unique_ptr<QTemporaryDir> scratch_;
};

// The reading pane: a mail's HTML body shown as a document that runs nothing (no scripts,
// forms or refresh exist in it) and fetches nothing; a plain-text mail as its text. A link
// opens through the desktop only when it is clicked, and only for the web and mail addresses.
class ReadingPane : public QTextBrowser {
 public:
  ReadingPane(MailViewHooks hooks, QWidget* parent = nullptr);

  // Shows the item's body; nullptr empties the pane. Returns the content ids the body names,
  // so the attachment bar leaves those pictures out.
  std::set<std::string> showItem(const Ref<ol::OutlookItem>& item);
  // Whether a clicked link goes to the desktop: http, https and mailto only.
  static bool opensLink(const QUrl& url);

 private:
  void linkClicked(const QUrl& url);

  MailViewHooks hooks_;
  MailDocument* document_;
};

}  // namespace qb::qt
