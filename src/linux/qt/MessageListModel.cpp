/*
 * Lists the mails of an Items collection as a table of attachment mark, sender, subject and
 * received time. The store does the sorting through Items::Sort; rows are then read one by one as
 * the view asks for them and cached in rows_ by position. setItems starts a collection newest
 * first, reload keeps the current sort, and sort changes it and empties the cache.
 */
#include "linux/qt/MessageListModel.h"

#include <QDateTime>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <exception>

#include "linux/qt/QtText.h"

namespace qb::qt {
namespace {

// The mark of a mail with attachments, drawn, as not every desktop's fonts have a paper clip.
QIcon paperclip() {
  // Drawn once on the first call into a transparent 32x32 pixmap and then shared by every cell and
  // the header.
  static const QIcon icon = [] {
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x55, 0x55, 0x55), 2.6, Qt::SolidLine, Qt::RoundCap));
    QPainterPath clip;
    clip.moveTo(21, 8);
    clip.lineTo(21, 22);
    clip.arcTo(11, 17, 10, 10, 0, -180);
    clip.lineTo(11, 6);
    clip.arcTo(11, 2, 7, 7, 180, -180);
    clip.lineTo(18, 21);
    painter.drawPath(clip);
    return QIcon(picture);
  }();
  return icon;
}

// The Items' property each column sorts by.
const char* sortProperty(int column) {
  switch (column) {
    case MessageListModel::Received:
      return "[ReceivedTime]";
    case MessageListModel::Subject:
      return "[Subject]";
    case MessageListModel::From:
      return "[SenderName]";
    default:
      // The Attachment column, and any unknown column, has no sort property, so sort ignores it.
      return nullptr;
  }
}

}  // namespace

MessageListModel::MessageListModel(Language language, QObject* parent)
    : QAbstractTableModel(parent), language_(language) {}

void MessageListModel::setItems(Ref<ol::Items> items) {
  // A new collection always starts sorted by received time, newest first.
  sortBy_ = "[ReceivedTime]";
  descending_ = true;
  reload(std::move(items));
}

void MessageListModel::reload(Ref<ol::Items> items) {
  beginResetModel();
  items_ = std::move(items);
  rows_.clear();
  count_ = 0;
  if (items_) {
    try {
      // Sort runs before Count; if either throws, the list shows no rows.
      items_->Sort(sortBy_, descending_);
      count_ = static_cast<int>(items_->Count());
    } catch (const std::exception&) {
      count_ = 0;
    }
  }
  endResetModel();
}

const MessageListModel::Row& MessageListModel::row(int index) const {
  auto found = rows_.find(index);
  if (found != rows_.end()) return found->second;
  Row row;
  // Counts the rows actually read from the store.
  ++rowsRead_;
  // A message that is no valid MIME still lists with what can be read of it.
  try {
    // Items is 1-based, so row 0 reads Item(1).
    row.item = items_->Item(index + 1);
    row.subject = row.item->Subject();
    row.attachments = row.item->Attachments()->Count() > 0;
    if (auto mail = std::dynamic_pointer_cast<ol::MailItem>(row.item)) {
      row.from = mail->SenderName();
      row.received = mail->ReceivedTime();
      row.unread = mail->UnRead();
    } else {
      // An item that is not a mail is dated by its creation time.
      row.received = row.item->CreationTime();
    }
  } catch (const std::exception&) {
  }
  // A row is cached even when reading stopped early, so a failing message is read only once and
  // keeps whatever fields were filled before the error.
  return rows_.emplace(index, std::move(row)).first->second;
}

Ref<ol::OutlookItem> MessageListModel::itemAt(int index) const {
  // Out-of-range indexes give nullptr without touching the store.
  if (index < 0 || index >= count_) return nullptr;
  return row(index).item;
}

int MessageListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count_;
}

int MessageListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count_) return {};
  if (role == Qt::DecorationRole) {
    if (index.column() != Attachment) return {};
    return row(index.row()).attachments ? paperclip() : QVariant();
  }
  // The tooltip goes through the same column switch as the display text, so it repeats the cell's
  // text.
  if (role != Qt::DisplayRole && role != Qt::FontRole && role != Qt::ToolTipRole) return {};
  const Row& r = row(index.row());
  if (role == Qt::FontRole) {
    // Unread rows are bold; read rows keep the view's font.
    if (!r.unread) return {};
    QFont bold;
    bold.setBold(true);
    return bold;
  }
  switch (index.column()) {
    case Attachment:
      return {};
    case From:
      return toQt(r.from);
    case Subject:
      return toQt(r.subject);
    case Received:
      // A zero time shows an empty cell.
      return r.received ? QDateTime::fromSecsSinceEpoch(r.received).toString("yyyy-MM-dd hh:mm")
                        : QString();
    default:
      return {};
  }
}

QVariant MessageListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (section == Attachment && role == Qt::DecorationRole) return paperclip();
  if (role == Qt::ToolTipRole && section == Attachment)
    return language_ == Language::German ? "Anlagen" : "Attachments";
  if (role != Qt::DisplayRole) return {};
  const bool de = language_ == Language::German;
  switch (section) {
    case Attachment:
      return {};
    case From:
      return de ? "Von" : "From";
    case Subject:
      return de ? "Betreff" : "Subject";
    case Received:
      return de ? "Erhalten" : "Received";
    default:
      return {};
  }
}

void MessageListModel::sort(int column, Qt::SortOrder order) {
  const char* property = sortProperty(column);
  // An unsortable column or an empty model returns without resetting the view.
  if (!items_ || !property) return;
  beginResetModel();
  try {
    items_->Sort(property, order == Qt::DescendingOrder);
    sortBy_ = property;
    descending_ = order == Qt::DescendingOrder;
  } catch (const std::exception&) {
    // A property the store cannot sort by leaves the order as it was.
  }
  // The cache is cleared either way, as cached rows are keyed by position and are simply read
  // again.
  rows_.clear();
  endResetModel();
}

}  // namespace qb::qt
