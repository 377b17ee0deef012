#pragma once

#include <QListWidget>
#include <QTemporaryDir>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/platform/OutlookItems.h"
#include "linux/qt/DialogTexts.h"
#include "linux/qt/MailViewHooks.h"

class QMimeData;

namespace qb::qt {

// The attachments of a shown mail under its text: each with its name and size, opened by a
// double click or Enter, saved through the context menu, and dragged out as a file (a copy in
// a temporary folder, since the part is no file of its own).
class AttachmentBar : public QListWidget {
 public:
  AttachmentBar(MailViewHooks hooks, Language language, QWidget* parent = nullptr);

  // Lists the item's attachments but the pictures its body shows (`shownInBody`, content ids);
  // hides itself when there are none.
  void showItem(const Ref<ol::OutlookItem>& item, const std::set<std::string>& shownInBody = {});
  Ref<ol::Attachment> attachmentAt(int row) const;
  // Opens the attachment of a row through the host; a refusal is shown as a message.
  void open(int row);
  // Writes the attachment of a row to the file; false (with a message) when it failed.
  bool saveAs(int row, const QString& file);
  // What a drag of these rows carries: the file URLs of fresh copies of their attachments.
  QMimeData* dragData(const std::vector<int>& rows);

 protected:
  void startDrag(Qt::DropActions supportedActions) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void menu(const QPoint& at);
  void saveAsChosen(int row);
  void failed(const std::string& what);

  MailViewHooks hooks_;
  Language language_;
  std::vector<Ref<ol::Attachment>> shown_;
  std::unique_ptr<QTemporaryDir> dragFolder_;
  int drags_ = 0;
};

}  // namespace qb::qt
