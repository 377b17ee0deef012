/*
 * Shows one mail's attachments as a wrapping left-to-right list that is hidden while it is empty.
 * showItem fills the list rows and shown_ in step, so a row number is an index into shown_ through
 * attachmentAt, which gives null for any row outside it. Activation, Enter and the menu's Open
 * call the openAttachment hook; Save As asks for a file and calls SaveAsFile. A drag saves the
 * selected attachments into a new subfolder of a temporary folder and offers them as file URLs.
 * Exceptions from these calls are shown in a warning box, not passed on.
 */
#include "linux/qt/AttachmentBar.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QStyle>

#include <exception>

#include "linux/qt/QtText.h"

namespace qb::qt {
namespace {

QString sizeText(long bytes) {
  if (bytes < 1024) return QStringLiteral("%1 B").arg(bytes);
  // Kilobytes are rounded up: 1500 bytes gives (1500 + 1023) / 1024 = 2 KB; megabytes keep one
  // decimal, so 3500000 bytes gives 3.3 MB.
  if (bytes < 1024 * 1024) return QStringLiteral("%1 KB").arg((bytes + 1023) / 1024);
  return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

QIcon iconFor(const QString& fileName) {
  // The type comes from the name's extension alone; no file is read.
  const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
  // Falls back from the type's own theme icon to its generic one, then to the style's plain file
  // icon.
  return QIcon::fromTheme(
      type.iconName(), QIcon::fromTheme(type.genericIconName(),
                                        QApplication::style()->standardIcon(QStyle::SP_FileIcon)));
}

// A name that is safe as one file in a folder of ours: no separator, no "..".
QString plainFileName(const std::string& name) {
  QString file = toQt(name);
  // Only '/' is replaced, so "a/b.pdf" becomes "a_b.pdf"; an empty name, "." or ".." becomes
  // "attachment".
  file.replace('/', '_');
  if (file.isEmpty() || file == QLatin1String(".") || file == QLatin1String(".."))
    file = QStringLiteral("attachment");
  return file;
}

}  // namespace

AttachmentBar::AttachmentBar(MailViewHooks hooks, Language language, QWidget* parent)
    : QListWidget(parent), hooks_(std::move(hooks)), language_(language) {
  setObjectName("Attachments");
  setFlow(QListView::LeftToRight);
  setWrapping(true);
  setResizeMode(QListView::Adjust);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  setContextMenuPolicy(Qt::CustomContextMenu);
  setMaximumHeight(52);
  QObject::connect(this, &QListWidget::itemActivated, this,
                   [this](QListWidgetItem* item) { open(row(item)); });
  QObject::connect(this, &QWidget::customContextMenuRequested, this,
                   [this](const QPoint& at) { menu(at); });
  // Stays hidden until showItem finds something to list.
  hide();
}

void AttachmentBar::showItem(const Ref<ol::OutlookItem>& item,
                             const std::set<std::string>& shownInBody) {
  clear();
  // Both are cleared together so that list rows and shown_ stay aligned.
  shown_.clear();
  if (item) {
    try {
      Ref<ol::Attachments> attachments = item->Attachments();
      // Attachments are numbered from 1 up to and including Count.
      for (long i = 1; i <= attachments->Count(); ++i) {
        Ref<ol::Attachment> attachment = attachments->Item(i);
        // A part already shown inside the body gets neither a row nor a shown_ entry, which keeps
        // the two aligned; without a contentId hook nothing is skipped.
        if (hooks_.contentId && shownInBody.count(hooks_.contentId(*attachment))) continue;
        const QString name = toQt(attachment->DisplayName());
        auto* entry = new QListWidgetItem(
            iconFor(name),
            name + QStringLiteral(" (") + sizeText(attachment->Size()) + QStringLiteral(")"), this);
        entry->setToolTip(name);
        shown_.push_back(attachment);
      }
    } catch (const std::exception&) {
      // What was read is listed; a mail whose parts cannot be read shows fewer.
    }
  }
  setVisible(!shown_.empty());
}

Ref<ol::Attachment> AttachmentBar::attachmentAt(int row) const {
  // indexAt on empty space gives row -1, which lands here as null.
  return row >= 0 && row < static_cast<int>(shown_.size()) ? shown_[row] : nullptr;
}

void AttachmentBar::open(int row) {
  Ref<ol::Attachment> attachment = attachmentAt(row);
  if (!attachment || !hooks_.openAttachment) return;
  try {
    hooks_.openAttachment(*attachment);
  } catch (const std::exception& error) {
    failed(error.what());
  }
}

bool AttachmentBar::saveAs(int row, const QString& file) {
  Ref<ol::Attachment> attachment = attachmentAt(row);
  if (!attachment) return false;
  try {
    attachment->SaveAsFile(fromQt(file));
    return true;
  } catch (const std::exception& error) {
    failed(error.what());
    return false;
  }
}

QMimeData* AttachmentBar::dragData(const std::vector<int>& rows) {
  // Made on the first drag and kept for the widget's life; QTemporaryDir removes its contents when
  // destroyed.
  if (!dragFolder_) dragFolder_ = std::make_unique<QTemporaryDir>();
  // A folder per drag, so two attachments of one name, or a second drag, never meet.
  const QString folder = dragFolder_->filePath(QString::number(++drags_));
  QDir().mkpath(folder);
  QList<QUrl> urls;
  for (int row : rows) {
    Ref<ol::Attachment> attachment = attachmentAt(row);
    if (!attachment) continue;
    QString file = folder + '/' + plainFileName(attachment->FileName());
    // Two attachments named "report.pdf" in one drag are saved as "report.pdf" and "2_report.pdf",
    // then "3_report.pdf".
    for (int n = 2; QFile::exists(file); ++n)
      file = folder + '/' + QString::number(n) + '_' + plainFileName(attachment->FileName());
    try {
      attachment->SaveAsFile(fromQt(file));
      urls.push_back(QUrl::fromLocalFile(file));
    } catch (const std::exception& error) {
      failed(error.what());
    }
  }
  // When nothing could be saved, startDrag starts no drag.
  if (urls.isEmpty()) return nullptr;
  auto* data = new QMimeData;
  data->setUrls(urls);
  return data;
}

void AttachmentBar::startDrag(Qt::DropActions) {
  std::vector<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedIndexes()) rows.push_back(index.row());
  QMimeData* data = dragData(rows);
  if (!data) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  if (QListWidgetItem* item = currentItem()) drag->setPixmap(item->icon().pixmap(32, 32));
  // Only copying is offered, since the files are copies in a temporary folder.
  drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void AttachmentBar::keyPressEvent(QKeyEvent* event) {
  // Enter opens as a double click does, even where the style does not activate on it.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
    open(currentRow());
    return;
  }
  QListWidget::keyPressEvent(event);
}

void AttachmentBar::menu(const QPoint& at) {
  const int row = indexAt(at).row();
  if (!attachmentAt(row)) return;
  const bool de = language_ == Language::German;
  QMenu menu(this);
  QAction* open = menu.addAction(de ? QString::fromUtf8("Öffnen") : QStringLiteral("Open"));
  QAction* save =
      menu.addAction(de ? QStringLiteral("Speichern unter...") : QStringLiteral("Save As..."));
  QAction* chosen = menu.exec(viewport()->mapToGlobal(at));
  // this-> is needed because the local QAction named open hides the method.
  if (chosen == open) this->open(row);
  if (chosen == save) saveAsChosen(row);
}

void AttachmentBar::saveAsChosen(int row) {
  Ref<ol::Attachment> attachment = attachmentAt(row);
  if (!attachment) return;
  const bool de = language_ == Language::German;
  // Proposes the Documents folder with the attachment's name made safe as a file name.
  const QString start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + '/' +
                        plainFileName(attachment->FileName());
  const QString file = QFileDialog::getSaveFileName(
      this, de ? QStringLiteral("Anlage speichern") : QStringLiteral("Save Attachment"), start);
  // An empty result means the dialog was cancelled.
  if (!file.isEmpty()) saveAs(row, file);
}

void AttachmentBar::failed(const std::string& what) {
  QMessageBox::warning(this, QStringLiteral("Quillbox"), toQt(what));
}

}  // namespace qb::qt
