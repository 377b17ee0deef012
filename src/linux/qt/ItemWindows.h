#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "host/platform/OutlookUi.h"
#include "linux/qt/DialogTexts.h"
#include "linux/qt/MailViewHooks.h"
#include "linux/qt/RibbonBar.h"

class QLineEdit;
class QListWidget;
class QTextEdit;

namespace qb::qt {

class MailView;

// The host's answer buttons on a mail.
enum class MailResponse { Reply, ReplyAll, Forward };

// What the host does for its item windows that the object model does not offer.
struct ItemWindowHooks {
  // The customUI markup the add-in gives for a ribbon id ("Microsoft.Outlook.Mail.Read").
  std::function<std::string(const std::string& ribbonId)> customUI;
  // How the ribbon's clicks reach the add-in.
  RibbonCallbacks ribbon;
  // Reply, Reply All or Forward on a mail: the host builds the answer and shows it in a window
  // of its own, unless the add-in cancelled.
  std::function<void(const Ref<ol::MailItem>&, MailResponse)> respond;
  // A new, empty mail in a window of its own.
  std::function<void()> newMail;
  // The Send button: true when the mail went (its window then closes), false when the add-in
  // cancelled.
  std::function<bool(const Ref<ol::Inspector>&)> send;
  MailViewHooks mail;
};

// A window on one inspector: its caption, the item window's ribbon, activation told to the
// inspector, and the close box going through the inspector's Close, which the item may cancel.
class ItemWindow : public QMainWindow {
 public:
  ItemWindow(Ref<ol::Inspector> inspector, const ItemWindowHooks& hooks, Language language,
             const std::string& ribbonId);

  const Ref<ol::Inspector>& inspector() const { return inspector_; }
  RibbonBar* ribbon() const { return ribbon_; }
  // The inspector closed: the window goes without asking again.
  void inspectorClosed();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Called before the inspector is asked to close; false keeps the window.
  virtual bool mayClose() { return true; }
  int widthForRibbon() const;

  Ref<ol::Inspector> inspector_;
  const ItemWindowHooks& hooks_;
  Language language_;
  RibbonBar* ribbon_ = nullptr;
  bool closed_ = false;
  Connection closeWatch_;  // after inspector_: let go before the inspector may go
};

// A received mail in its own window: the answer buttons, the add-in's ribbon, and the mail as
// the reading pane shows it.
class MailWindow : public ItemWindow {
 public:
  MailWindow(Ref<ol::Inspector> inspector, const ItemWindowHooks& hooks, Language language);
  MailView* view() const { return view_; }

 private:
  MailView* view_;
};

// A mail being written: From, To, Cc, Bcc, Subject, an HTML editor and the attachments (added by
// the file picker or by dropping files, removed by the button). What is typed goes into the item
// when it is sent or saved; the plain-text alternative comes from the HTML, as the host makes it.
class ComposeWindow : public ItemWindow {
 public:
  ComposeWindow(Ref<ol::Inspector> inspector, const ItemWindowHooks& hooks, Language language);

  QLineEdit* field(const char* name) const;
  QTextEdit* editor() const { return editor_; }
  QListWidget* attachmentList() const { return attachments_; }
  // Attaches a file as the picker or a drop does; false with a message when it cannot be read.
  bool attach(const QString& file);
  void removeSelectedAttachments();
  // Writes the fields, the body and the recipients into the item.
  void apply();
  // The Send button.
  bool send();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool mayClose() override;

 private:
  void listAttachments();
  void pickAttachments();

  QTextEdit* editor_;
  QListWidget* attachments_;
};

// Shows a window for every inspector the host opens, and closes it when the inspector closes.
class ItemWindows {
 public:
  ItemWindows(Ref<ol::Inspectors> inspectors, ItemWindowHooks hooks, Language language);
  ~ItemWindows();
  ItemWindows(const ItemWindows&) = delete;
  ItemWindows& operator=(const ItemWindows&) = delete;

  // The window of an inspector; nullptr when none is open.
  ItemWindow* windowOf(const Ref<ol::Inspector>& inspector) const;

 private:
  void opened(const Ref<ol::Inspector>& inspector);

  Ref<ol::Inspectors> inspectors_;
  ItemWindowHooks hooks_;
  Language language_;
  std::map<const ol::Inspector*, QPointer<ItemWindow>> windows_;
  Connection newInspector_;
};

}  // namespace qb::qt
