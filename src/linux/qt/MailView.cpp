/*
 * Builds a mail reader as a vertical stack: a rich-text heading over the ReadingPane and the
 * AttachmentBar. showItem fills the heading from the item's subject and, for a MailItem, its
 * sender, recipients, Cc and received time, then gives the item to the pane and passes what the
 * pane returns on to the attachment bar. A null item clears and hides the heading and empties
 * both.
 */
#include "linux/qt/MailView.h"

#include <QDateTime>
#include <QLabel>
#include <QVBoxLayout>

#include <exception>

#include "linux/qt/QtText.h"

namespace qb::qt {
namespace {

// Both cells are HTML-escaped, so an address such as "<a@x>" or a name with "&" shows literally.
QString line(const QString& label, const QString& value) {
  return QStringLiteral("<tr><td style=\"color:#555;padding-right:8px\">%1</td><td>%2</td></tr>")
      .arg(label.toHtmlEscaped(), value.toHtmlEscaped());
}

QString headingOf(const Ref<ol::OutlookItem>& item, Language language) {
  const bool de = language == Language::German;
  QString rows;
  auto mail = std::dynamic_pointer_cast<ol::MailItem>(item);
  if (mail) {
    QString from = toQt(mail->SenderName());
    const QString address = toQt(mail->SenderEmailAddress());
    if (!address.isEmpty() && address != from)
      from = from.isEmpty() ? address : from + QStringLiteral(" <") + address + '>';
    rows += line(de ? "Von:" : "From:", from);
    rows += line(de ? "An:" : "To:", toQt(mail->To()));
    if (!mail->CC().empty()) rows += line("Cc:", toQt(mail->CC()));
    // A received time of zero leaves the Sent row out.
    if (const std::time_t received = mail->ReceivedTime())
      rows += line(de ? "Gesendet:" : "Sent:",
                   QLocale(de ? QLocale::German : QLocale::English)
                       .toString(QDateTime::fromSecsSinceEpoch(received), QLocale::ShortFormat));
  }
  return QStringLiteral("<b style=\"font-size:large\">%1</b><table>%2</table>")
      .arg(toQt(item->Subject()).toHtmlEscaped(), rows);
}

}  // namespace

MailView::MailView(MailViewHooks hooks, Language language, QWidget* parent)
    : QWidget(parent),
      language_(language),
      heading_(new QLabel),
      pane_(new ReadingPane(hooks)),
      bar_(new AttachmentBar(hooks, language)) {
  heading_->setObjectName("Heading");
  heading_->setTextFormat(Qt::RichText);
  heading_->setWordWrap(true);
  heading_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  heading_->setContentsMargins(6, 4, 6, 4);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(heading_);
  layout->addWidget(pane_, 1);
  layout->addWidget(bar_);
  showItem(nullptr);
}

void MailView::showItem(const Ref<ol::OutlookItem>& item) {
  if (!item) {
    heading_->clear();
    heading_->hide();
    pane_->showItem(nullptr);
    bar_->showItem(nullptr);
    return;
  }
  try {
    heading_->setText(headingOf(item, language_));
  } catch (const std::exception& error) {
    heading_->setText(toQt(error.what()).toHtmlEscaped());
  }
  heading_->show();
  bar_->showItem(item, pane_->showItem(item));
}

}  // namespace qb::qt
