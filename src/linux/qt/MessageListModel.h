#pragma once

#include <QAbstractTableModel>

#include <ctime>
#include <map>
#include <string>

#include "host/platform/OutlookFolders.h"
#include "host/platform/OutlookItems.h"
#include "linux/qt/DialogTexts.h"

namespace qb::qt {

// The message list of a main window: a table over a folder's Items that reads an item only
// when a row of it is shown. Its length is the Items' count, which reads no message, so a
// folder of any size opens at once; a shown row's values are kept until the list is sorted or
// read again.
class MessageListModel : public QAbstractTableModel {
 public:
  enum Column { Attachment, From, Subject, Received, ColumnCount };

  explicit MessageListModel(Language language, QObject* parent = nullptr);

  // The folder's items, newest first; nullptr for an empty list.
  void setItems(Ref<ol::Items> items);
  // The folder's items read again (a fresh Items of the same folder), in the order the list
  // has: after a command or another program added, changed or removed mails.
  void reload(Ref<ol::Items> items);
  // The item of a row; nullptr when it cannot be read.
  Ref<ol::OutlookItem> itemAt(int row) const;
  // How many items have been read for their rows so far.
  long rowsRead() const { return rowsRead_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void sort(int column, Qt::SortOrder order) override;

 private:
  struct Row {
    Ref<ol::OutlookItem> item;
    bool attachments = false;
    std::string from;
    std::string subject;
    std::time_t received = 0;
    bool unread = false;
  };
  const Row& row(int index) const;

  Language language_;
  Ref<ol::Items> items_;
  std::string sortBy_ = "[ReceivedTime]";
  bool descending_ = true;
  int count_ = 0;
  mutable std::map<int, Row> rows_;
  mutable long rowsRead_ = 0;
};

}  // namespace qb::qt
