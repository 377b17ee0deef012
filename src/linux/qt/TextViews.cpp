// Text boxes: one line (a password box among them) or several.

#include <QLineEdit>
#include <QPlainTextEdit>

#include "forms/Controls.h"
#include "forms/Form.h"
#include "forms/UserActions.h"
#include "linux/qt/FormWindow.h"
#include "linux/qt/KindViews.h"
#include "linux/qt/QtText.h"

namespace qb::qt {

using forms::Property;

namespace {

// Each edit a person makes is the runtime's typing of the box's whole new text, so Change runs
// as it runs under a script, and MaxLength cuts the text the same way.
class LineEditView : public ControlView {
 public:
  // edit_ is widget() cast back to the QLineEdit handed to ControlView.
  LineEditView(FormWindow& window, forms::TextBox& box)
      : ControlView(window, box, new QLineEdit),
        box_(box),
        edit_(static_cast<QLineEdit*>(widget())) {
    // A maxLength of 0 or less leaves Qt's own length limit in place.
    if (box.maxLength() > 0) edit_->setMaxLength(box.maxLength());
    // Any non-empty password character hides the text, but Qt draws its own echo character rather
    // than the box's.
    if (!box.passwordChar().empty()) edit_->setEchoMode(QLineEdit::Password);
    // textEdited fires only for a person's edits, not for setText, so Value updates from applyOwn
    // do not loop back here; syncing() covers the remaining cases.
    QObject::connect(edit_, &QLineEdit::textEdited, edit_, [this](const QString& text) {
      if (syncing()) return;
      const std::string name = box_.name(), typed = fromQt(text);
      // The name and the text are copied into the deferred action, so it does not refer to the
      // signal's QString or to later edits.
      act([this, name, typed] { return forms::user::type(box_.form(), name, typed); });
    });
  }
  bool filtersLockedInput() const override { return false; }

 protected:
  bool applyOwn(Property property) override {
    switch (property) {
      case Property::Value: {
        const QString text = toQt(box_.text());
        // Comparing first avoids setText when nothing changed; setText would move the cursor and
        // clear the undo history.
        if (edit_->text() != text) edit_->setText(text);
        return true;
      }
      case Property::Locked:
        edit_->setReadOnly(box_.locked());
        return true;
      default:
        // A false result means this view does not apply the property itself.
        return false;
    }
  }
  // Lists exactly the properties for which applyOwn returns true.
  std::vector<Property> ownProperties() const override {
    return {Property::Value, Property::Locked};
  }

 private:
  forms::TextBox& box_;
  QLineEdit* edit_;
};

class PlainTextView : public ControlView {
 public:
  PlainTextView(FormWindow& window, forms::TextBox& box)
      : ControlView(window, box, new QPlainTextEdit),
        box_(box),
        edit_(static_cast<QPlainTextEdit*>(widget())) {
    // Tab moves the focus to the next control instead of inserting a tab character into the text.
    edit_->setTabChangesFocus(true);
    // textChanged also fires for setPlainText, which is why the syncing() guard is needed here.
    QObject::connect(edit_, &QPlainTextEdit::textChanged, edit_, [this] {
      if (syncing()) return;
      const std::string name = box_.name();
      // The add-in's multi-line texts break lines with CR LF.
      QString text = edit_->toPlainText();
      // For example, "a\nb" becomes "a\r\nb" before it is typed into the box.
      text.replace(u'\n', QStringLiteral("\r\n"));
      const std::string typed = fromQt(text);
      act([this, name, typed] { return forms::user::type(box_.form(), name, typed); });
    });
  }
  bool filtersLockedInput() const override { return false; }

 protected:
  bool applyOwn(Property property) override {
    switch (property) {
      case Property::Value: {
        const QString text = toQt(box_.text());
        if (edit_->toPlainText() != text) edit_->setPlainText(text);
        return true;
      }
      case Property::Locked:
        edit_->setReadOnly(box_.locked());
        return true;
      default:
        return false;
    }
  }
  std::vector<Property> ownProperties() const override {
    return {Property::Value, Property::Locked};
  }

 private:
  forms::TextBox& box_;
  QPlainTextEdit* edit_;
};

}  // namespace

// A multi-line box gets the plain-text editor; every other box gets the one-line edit.
std::unique_ptr<ControlView> makeTextBoxView(FormWindow& window, forms::TextBox& box) {
  if (box.multiLine()) return std::make_unique<PlainTextView>(window, box);
  return std::make_unique<LineEditView>(window, box);
}

}  // namespace qb::qt
