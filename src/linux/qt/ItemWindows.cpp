/*
 * Shows the inspectors' items in Qt windows: ItemWindows listens for NewInspector and opens a
 * ComposeWindow for an unsaved mail or a MailWindow for anything else, keeping each in windows_
 * under the inspector's pointer. ItemWindow is the common base: the inspector's caption, an
 * optional add-in ribbon, activating the inspector when the window is activated, and closing
 * through the inspector. The close box first asks mayClose, then calls Inspector::Close, and the
 * inspector's Close event sets closed_ and closes the window for real. ComposeWindow fills
 * editable fields, an HTML editor and an attachment list from the mail, and apply writes them back
 * before a send or a save.
 */
#include "linux/qt/ItemWindows.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "linux/qt/MailView.h"
#include "linux/qt/QtText.h"

namespace qb::qt {
namespace {

// textsFor fills these by position, so the field order here must match the order of its strings.
struct Texts {
  QString reply, replyAll, forward, newMail, send, from, to, cc, bcc, subject, attach, remove,
      attachments, chooseFiles, saveChanges;
};

// German gets German strings; every other language gets English.
Texts textsFor(Language language) {
  if (language == Language::German)
    return {"Antworten",
            "Allen antworten",
            "Weiterleiten",
            "Neue E-Mail",
            "Senden",
            "Von:",
            "An:",
            "Cc:",
            "Bcc:",
            "Betreff:",
            QString::fromUtf8("Datei anfügen..."),
            "Entfernen",
            "Anlagen:",
            QString::fromUtf8("Dateien anfügen"),
            QString::fromUtf8("Möchten Sie die Änderungen speichern?")};
  return {"Reply",
          "Reply All",
          "Forward",
          "New E-mail",
          "Send",
          "From:",
          "To:",
          "Cc:",
          "Bcc:",
          "Subject:",
          "Attach File...",
          "Remove",
          "Attachments:",
          "Attach Files",
          "Do you want to save changes?"};
}

// Yields nullptr when the current item is not a mail.
Ref<ol::MailItem> mailOf(const Ref<ol::Inspector>& inspector) {
  return std::dynamic_pointer_cast<ol::MailItem>(inspector->CurrentItem());
}

// "a@example.org; Bea <b@example.org>" as single recipients.
QStringList recipientsIn(const QString& field) {
  QStringList out;
  // Semicolons and commas both separate: "a@x; Bea <b@x>,," gives "a@x" and "Bea <b@x>".
  for (QString entry : field.split(QRegularExpression("[;,]"), Qt::SkipEmptyParts)) {
    // Pieces made only of spaces survive SkipEmptyParts, so they are trimmed and checked again.
    entry = entry.trimmed();
    if (!entry.isEmpty()) out.push_back(entry);
  }
  return out;
}

// Only recipients whose Type equals the given olTo, olCC or olBCC are joined.
QString recipientsOf(const Ref<ol::MailItem>& mail, int type) {
  QStringList out;
  Ref<ol::Recipients> recipients = mail->Recipients();
  for (long i = 1; i <= recipients->Count(); ++i) {
    Ref<ol::Recipient> recipient = recipients->Item(i);
    if (recipient->Type() != type) continue;
    const QString name = toQt(recipient->Name());
    const QString address = toQt(recipient->Address());
    // Name "Bea" with address "b@x" gives "Bea <b@x>"; an empty name, or one equal to the address,
    // gives "b@x" alone. The "; " join is what recipientsIn splits again.
    out.push_back(name.isEmpty() || name == address ? address
                                                    : name + QStringLiteral(" <") + address + '>');
  }
  return out.join(QStringLiteral("; "));
}

}  // namespace

ItemWindow::ItemWindow(Ref<ol::Inspector> inspector, const ItemWindowHooks& hooks,
                       Language language, const std::string& ribbonId)
    : inspector_(std::move(inspector)), hooks_(hooks), language_(language) {
  // An accepted close deletes the window, so any pointer to it must be able to see it go.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(toQt(inspector_->Caption()));
  // Without a customUI hook, or when the markup fails, the window has no ribbon and ribbon_ stays
  // null.
  if (hooks_.customUI) {
    try {
      ribbon_ = new RibbonBar(parseRibbonMarkup(hooks_.customUI(ribbonId)), hooks_.ribbon);
      setMenuWidget(ribbon_);
    } catch (const std::exception&) {
      // A window without the add-in's ribbon still shows the mail.
    }
  }
  // The inspector's Close event is what finally closes the window.
  closeWatch_ = Connect(inspector_->Events().Close, [this] { inspectorClosed(); });
}

// Wide enough that the ribbon's buttons show their whole labels.
int ItemWindow::widthForRibbon() const {
  // The window is never narrower than 820 pixels, nor than the ribbon's hint plus 24.
  return std::max(820, ribbon_ ? ribbon_->sizeHint().width() + 24 : 0);
}

void ItemWindow::inspectorClosed() {
  // closed_ is set before close(), so closeEvent accepts without asking mayClose, and the watch is
  // dropped so this runs once.
  closed_ = true;
  closeWatch_.reset();
  close();
}

// The add-in's item-window buttons act on the active inspector.
bool ItemWindow::event(QEvent* event) {
  // Not after closing: the inspector has closed by then.
  if (event->type() == QEvent::WindowActivate && !closed_) inspector_->Activate();
  return QMainWindow::event(event);
}

void ItemWindow::closeEvent(QCloseEvent* event) {
  if (!closed_) {
    // A subclass's mayClose can keep the window, as ComposeWindow does for unsaved text.
    if (!mayClose()) {
      event->ignore();
      return;
    }
    inspector_->Close(ol::olDiscard);  // inspectorClosed() when nobody cancelled
  }
  // Still not closed means a handler of the inspector's Close kept the item open, so the window
  // stays too.
  if (!closed_) {
    event->ignore();
    return;
  }
  event->accept();
}

MailWindow::MailWindow(Ref<ol::Inspector> inspector, const ItemWindowHooks& hooks,
                       Language language)
    : ItemWindow(std::move(inspector), hooks, language, "Microsoft.Outlook.Mail.Read"),
      view_(new MailView(hooks.mail, language)) {
  const Texts texts = textsFor(language);
  auto* bar = addToolBar(texts.reply);
  bar->setObjectName("MailActions");
  bar->setMovable(false);
  // The current item is read at each click; nothing happens when it is not a mail or there is no
  // respond hook.
  auto respond = [this](MailResponse kind) {
    if (Ref<ol::MailItem> mail = mailOf(inspector_); mail && hooks_.respond)
      hooks_.respond(mail, kind);
  };
  bar->addAction(texts.reply, this, [respond] { respond(MailResponse::Reply); })
      ->setObjectName("Reply");
  bar->addAction(texts.replyAll, this, [respond] { respond(MailResponse::ReplyAll); })
      ->setObjectName("ReplyAll");
  bar->addAction(texts.forward, this, [respond] { respond(MailResponse::Forward); })
      ->setObjectName("Forward");
  setCentralWidget(view_);
  view_->showItem(inspector_->CurrentItem());
  resize(widthForRibbon(), 640);
}

ComposeWindow::ComposeWindow(Ref<ol::Inspector> inspector, const ItemWindowHooks& hooks,
                             Language language)
    : ItemWindow(std::move(inspector), hooks, language, "Microsoft.Outlook.Mail.Compose"),
      editor_(new QTextEdit),
      attachments_(new QListWidget) {
  const Texts texts = textsFor(language);
  // A non-mail item leaves From, To, Cc, Bcc and the body empty, while the subject still comes
  // from the item.
  Ref<ol::MailItem> mail = mailOf(inspector_);
  auto* bar = addToolBar(texts.send);
  bar->setObjectName("ComposeActions");
  bar->setMovable(false);
  bar->addAction(texts.send, this, [this] { send(); })->setObjectName("Send");
  bar->addAction(texts.attach, this, [this] { pickAttachments(); })->setObjectName("Attach");

  auto* form = new QFormLayout;
  auto addField = [&](const char* name, const QString& label, const QString& value) {
    auto* edit = new QLineEdit(value);
    edit->setObjectName(name);
    form->addRow(label, edit);
    return edit;
  };
  QString from;
  if (mail) {
    from = toQt(mail->SenderName());
    const QString address = toQt(mail->SenderEmailAddress());
    // "Bea" with "b@x" gives "Bea <b@x>"; an empty name gives "b@x"; an address equal to the name
    // adds nothing.
    if (!address.isEmpty() && address != from)
      from = from.isEmpty() ? address : from + QStringLiteral(" <") + address + '>';
  }
  // The profile's identity sends; the field shows it and is not edited here.
  QLineEdit* sender = addField("From", texts.from, from);
  sender->setReadOnly(true);
  sender->setPlaceholderText(language == Language::German ? "Standardkonto" : "Default account");
  addField("To", texts.to, mail ? recipientsOf(mail, ol::olTo) : QString());
  addField("Cc", texts.cc, mail ? recipientsOf(mail, ol::olCC) : QString());
  addField("Bcc", texts.bcc, mail ? recipientsOf(mail, ol::olBCC) : QString());
  addField("Subject", texts.subject, toQt(inspector_->CurrentItem()->Subject()))
      ->setTextMargins(0, 0, 0, 0);

  editor_->setObjectName("Body");
  editor_->setAcceptRichText(true);
  if (mail) {
    const std::string html = mail->HTMLBody();
    // The HTML body is preferred; an empty one falls back to the plain-text body.
    if (!html.empty())
      editor_->setHtml(toQt(html));
    else
      editor_->setPlainText(toQt(mail->Body()));
  }
  // Loading the body is not an edit, or mayClose would ask on every close.
  editor_->document()->setModified(false);

  attachments_->setObjectName("ComposeAttachments");
  attachments_->setFlow(QListView::LeftToRight);
  attachments_->setWrapping(true);
  attachments_->setMaximumHeight(56);
  attachments_->setSpacing(4);
  attachments_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  auto* remove = new QPushButton(texts.remove);
  remove->setObjectName("RemoveAttachment");
  QObject::connect(remove, &QPushButton::clicked, this, [this] { removeSelectedAttachments(); });
  auto* attachRow = new QHBoxLayout;
  attachRow->addWidget(attachments_, 1);
  attachRow->addWidget(remove, 0, Qt::AlignTop);
  form->addRow(texts.attachments, attachRow);

  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(form);
  layout->addWidget(editor_, 1);
  setCentralWidget(page);
  setAcceptDrops(true);
  listAttachments();
  resize(widthForRibbon(), 640);
}

QLineEdit* ComposeWindow::field(const char* name) const {
  // Fields are found by the object names addField gave them; an unknown name yields nullptr.
  return findChild<QLineEdit*>(QString::fromLatin1(name));
}

void ComposeWindow::listAttachments() {
  attachments_->clear();
  try {
    // A failure while reading leaves the list with the names read so far.
    Ref<ol::Attachments> all = inspector_->CurrentItem()->Attachments();
    for (long i = 1; i <= all->Count(); ++i)
      attachments_->addItem(toQt(all->Item(i)->DisplayName()));
  } catch (const std::exception&) {
  }
}

bool ComposeWindow::attach(const QString& file) {
  QFileInfo info(file);
  // A missing, non-regular or unreadable file shows its path in a warning and attaches nothing.
  if (!info.isFile() || !info.isReadable()) {
    QMessageBox::warning(this, windowTitle(), file);
    return false;
  }
  try {
    inspector_->CurrentItem()->Attachments()->Add(fromQt(info.absoluteFilePath()));
  } catch (const std::exception& error) {
    QMessageBox::warning(this, windowTitle(), toQt(error.what()));
    return false;
  }
  listAttachments();
  return true;
}

void ComposeWindow::removeSelectedAttachments() {
  std::vector<int> rows;
  for (const QModelIndex& index : attachments_->selectionModel()->selectedIndexes())
    rows.push_back(index.row());
  // For selected rows 0 and 2, attachment 3 goes first and then 1; in ascending order, removing 1
  // first would shift 3 to 2.
  std::sort(rows.rbegin(), rows.rend());  // from the back, so the indices stay right
  try {
    Ref<ol::Attachments> all = inspector_->CurrentItem()->Attachments();
    // Rows count from 0 and attachments from 1. An error stops the removals, but the list is read
    // again anyway.
    for (int row : rows) all->Remove(row + 1);
  } catch (const std::exception& error) {
    QMessageBox::warning(this, windowTitle(), toQt(error.what()));
  }
  listAttachments();
}

void ComposeWindow::pickAttachments() {
  const QStringList files = QFileDialog::getOpenFileNames(
      this, textsFor(language_).chooseFiles,
      QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  // Each file is attached alone, so one that fails warns while the rest still attach; a cancelled
  // dialog yields none.
  for (const QString& file : files) attach(file);
}

void ComposeWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Only drags that carry URLs are accepted; the drop then takes only those that are local files.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void ComposeWindow::dropEvent(QDropEvent* event) {
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) attach(url.toLocalFile());
  event->acceptProposedAction();
}

void ComposeWindow::apply() {
  Ref<ol::OutlookItem> item = inspector_->CurrentItem();
  // The subject is written for any item; recipients and body only for a mail.
  item->SetSubject(fromQt(field("Subject")->text()));
  Ref<ol::MailItem> mail = mailOf(inspector_);
  if (!mail) return;
  Ref<ol::Recipients> recipients = mail->Recipients();
  while (recipients->Count() > 0) recipients->Remove(recipients->Count());
  for (auto [name, type] : {std::pair{"To", ol::olTo}, {"Cc", ol::olCC}, {"Bcc", ol::olBCC}})
    for (const QString& entry : recipientsIn(field(name)->text()))
      recipients->Add(fromQt(entry))->SetType(type);
  // The HTML body; the item makes its plain-text alternative from it.
  mail->SetHTMLBody(fromQt(editor_->toHtml()));
  // After this, closing without further edits does not ask about saving.
  editor_->document()->setModified(false);
}

bool ComposeWindow::send() {
  try {
    apply();
    // The window's contents are written first, so the hook sends what is shown; without a send
    // hook the result is false.
    return hooks_.send && hooks_.send(inspector_);
  } catch (const std::exception& error) {
    QMessageBox::warning(this, windowTitle(), toQt(error.what()));
    return false;
  }
}

// A mail typed into is not lost to a stray click on the close box.
bool ComposeWindow::mayClose() {
  // Only the body editor's modified flag decides whether to ask.
  if (!editor_->document()->isModified()) return true;
  const auto answer = QMessageBox::question(
      this, windowTitle(), textsFor(language_).saveChanges,
      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
  // Cancel keeps the window. Yes writes and saves the item, and a failure also keeps the window.
  // No closes it, and closeEvent then discards the changes.
  if (answer == QMessageBox::Cancel) return false;
  if (answer == QMessageBox::Yes) {
    try {
      apply();
      inspector_->CurrentItem()->Save();
    } catch (const std::exception& error) {
      QMessageBox::warning(this, windowTitle(), toQt(error.what()));
      return false;
    }
  }
  return true;
}

ItemWindows::ItemWindows(Ref<ol::Inspectors> inspectors, ItemWindowHooks hooks, Language language)
    : inspectors_(std::move(inspectors)), hooks_(std::move(hooks)), language_(language) {
  newInspector_ = Connect(inspectors_->Events().NewInspector,
                          [this](Ref<ol::Inspector> inspector) { opened(inspector); });
}

ItemWindows::~ItemWindows() {
  // The connection is dropped first, so no new window opens while the windows that still exist are
  // deleted.
  newInspector_.reset();
  for (auto& [inspector, window] : windows_)
    if (window) delete window.data();
}

ItemWindow* ItemWindows::windowOf(const Ref<ol::Inspector>& inspector) const {
  auto found = windows_.find(inspector.get());
  return found == windows_.end() ? nullptr : found->second.data();
}

// A new item (a reply, a forward, a new mail) is written; a saved one is read.
void ItemWindows::opened(const Ref<ol::Inspector>& inspector) {
  Ref<ol::OutlookItem> item = inspector->CurrentItem();
  // A mail with an empty EntryID has never been saved and is opened for writing; every other item
  // is only read.
  const bool compose = std::dynamic_pointer_cast<ol::MailItem>(item) && item->EntryID().empty();
  ItemWindow* window =
      compose ? static_cast<ItemWindow*>(new ComposeWindow(inspector, hooks_, language_))
              : new MailWindow(inspector, hooks_, language_);
  // The key is the inspector's raw pointer, so a second NewInspector for the same inspector
  // replaces the first entry.
  windows_[inspector.get()] = window;
  window->show();
}

}  // namespace qb::qt
