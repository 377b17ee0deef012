/*
 * Shows a mail in a QTextBrowser whose document resolves only cid: and data: pictures. showItem
 * hands the item to MailDocument, which drops its picture cache, then sets the body as HTML or
 * plain text. When Qt lays out the document, it calls loadResource, which reads a cid: picture by
 * saving the matching attachment to a temporary file. A clicked link passes through opensLink
 * before it reaches the openLink hook.
 */
#include "linux/qt/ReadingPane.h"

#include <QFile>
#include <QRegularExpression>

#include <exception>

#include "linux/qt/QtText.h"

namespace qb::qt {
namespace {

std::string contentIdOf(const QUrl& url) {
  // Drops the four characters "cid:" and percent-decodes the rest, so "cid:img1%2Epng" gives
  // "img1.png".
  return QUrl::fromPercentEncoding(url.toString(QUrl::FullyEncoded).mid(4).toUtf8()).toStdString();
}

// "data:image/png;base64,...": the bytes the address itself carries.
QByteArray dataUrlBytes(const QUrl& url) {
  const QString text = url.toString(QUrl::FullyEncoded);
  // Without a comma there is no payload, and the result is empty.
  const qsizetype comma = text.indexOf(',');
  if (comma < 0) return {};
  const QByteArray payload = text.mid(comma + 1).toLatin1();
  // "data:text/plain,a%20b" has no ";base64" and gives "a b". With ";base64", the percent-decoded
  // payload is then decoded from Base64.
  if (text.left(comma).endsWith(QLatin1String(";base64"), Qt::CaseInsensitive))
    return QByteArray::fromBase64(QByteArray::fromPercentEncoding(payload));
  return QByteArray::fromPercentEncoding(payload);
}

std::set<std::string> namedContentIds(const QString& html) {
  // An id runs from "cid:" up to a quote, whitespace, ")" or ">", so src="cid:a.png" gives
  // "a.png". Ids are percent-decoded like contentIdOf's, and duplicates collapse in the set.
  static const QRegularExpression cid(QStringLiteral("cid:([^\"'\\s)>]+)"),
                                      QRegularExpression::CaseInsensitiveOption);
  std::set<std::string> ids;
  for (auto it = cid.globalMatch(html); it.hasNext();)
    ids.insert(QUrl::fromPercentEncoding(it.next().captured(1).toUtf8()).toStdString());
  return ids;
}

}  // namespace

MailDocument::MailDocument(MailViewHooks hooks, QObject* parent)
    : QTextDocument(parent), hooks_(std::move(hooks)) {}

void MailDocument::setMail(Ref<ol::OutlookItem> mail) {
  mail_ = std::move(mail);
  // Pictures belong to one mail, so the cache is emptied with each new mail.
  pictures_.clear();
}

// Never the base class's loader: it reads local files for any name it can resolve. Whatever
// is refused comes back as an empty value, which shows as a missing picture.
QVariant MailDocument::loadResource(int type, const QUrl& name) {
  if (type == QTextDocument::ImageResource) {
    const QString scheme = name.scheme().toLower();
    if (scheme == QLatin1String("cid")) return contentOf(contentIdOf(name));
    if (scheme == QLatin1String("data")) return dataUrlBytes(name);
  }
  // Anything else, style sheets included, yields an empty value.
  return type == QTextDocument::StyleSheetResource ? QVariant(QString()) : QVariant(QByteArray());
}

// The decoded part whose content id the address names, read once per shown mail.
QByteArray MailDocument::contentOf(const std::string& contentId) {
  if (auto known = pictures_.find(contentId); known != pictures_.end()) return known->second;
  // The empty entry is made first. An id that matches no attachment, or whose read fails, stays
  // cached as empty and is not searched again for this mail.
  QByteArray& bytes = pictures_[contentId];
  if (!mail_ || !hooks_.contentId || contentId.empty()) return bytes;
  try {
    Ref<ol::Attachments> attachments = mail_->Attachments();
    // Attachments are indexed from 1 to Count.
    for (long i = 1; i <= attachments->Count(); ++i) {
      Ref<ol::Attachment> attachment = attachments->Item(i);
      if (hooks_.contentId(*attachment) != contentId) continue;
      // The scratch directory is created on first use and reused; each picture is written to the
      // same file, read, then removed.
      if (!scratch_) scratch_ = std::make_unique<QTemporaryDir>();
      const QString file = scratch_->filePath(QStringLiteral("picture"));
      attachment->SaveAsFile(fromQt(file));
      QFile picture(file);
      if (picture.open(QIODevice::ReadOnly)) bytes = picture.readAll();
      picture.remove();
      break;
    }
  } catch (const std::exception&) {
    // A damaged part shows as a missing picture.
  }
  return bytes;
}

ReadingPane::ReadingPane(MailViewHooks hooks, QWidget* parent)
    : QTextBrowser(parent), hooks_(hooks), document_(new MailDocument(std::move(hooks), this)) {
  setObjectName("ReadingPane");
  setDocument(document_);
  // The browser never follows a link itself; anchorClicked still fires, and linkClicked decides.
  setOpenLinks(false);
  setOpenExternalLinks(false);
  QObject::connect(this, &QTextBrowser::anchorClicked, this,
                   [this](const QUrl& url) { linkClicked(url); });
}

std::set<std::string> ReadingPane::showItem(const Ref<ol::OutlookItem>& item) {
  // setMail empties the picture cache before setHtml makes Qt load the pictures of the new body.
  document_->setMail(item);
  clear();
  if (!item) return {};
  try {
    // Only a MailItem has HTMLBody. Other items, and mails with empty HTML, show Body as plain
    // text.
    auto mail = std::dynamic_pointer_cast<ol::MailItem>(item);
    const std::string html = mail ? mail->HTMLBody() : std::string();
    if (!html.empty()) {
      const QString text = toQt(html);
      setHtml(text);
      return namedContentIds(text);
    }
    setPlainText(toQt(item->Body()));
  } catch (const std::exception& error) {
    // A read failure shows its message in the pane in place of the body.
    setPlainText(toQt(error.what()));
  }
  return {};
}

bool ReadingPane::opensLink(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  // An invalid URL is refused whatever its scheme.
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                           scheme == QLatin1String("mailto"));
}

void ReadingPane::linkClicked(const QUrl& url) {
  // Without an openLink hook, clicks do nothing.
  if (!opensLink(url) || !hooks_.openLink) return;
  try {
    hooks_.openLink(fromQt(url.toString(QUrl::FullyEncoded)));
  } catch (const std::exception&) {
    // No application for the address: nothing opens, as with any link that leads nowhere.
  }
}

}  // namespace qb::qt
