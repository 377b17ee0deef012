// Labels, frames, images and the three kinds of button.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

#include "forms/Controls.h"
#include "forms/Form.h"
#include "forms/UserActions.h"
#include "linux/qt/FormWindow.h"
#include "linux/qt/KindViews.h"
#include "linux/qt/QtText.h"

namespace qb::qt {

using forms::Property;

namespace {

// A caption shown as plain text; with an accelerator it gets its underline and a buddy to hand
// the focus to (which FormWindow sets).
class LabelView : public ControlView {
 public:
  LabelView(FormWindow& window, forms::Label& label)
      : ControlView(window, label, new QLabel), label_(static_cast<QLabel*>(widget())) {
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
  }
  bool focusable() const override { return false; }
  bool clickable() const override { return true; }

 protected:
  bool applyOwn(Property property) override {
    if (property != Property::Caption && property != Property::Accelerator) return false;
    const forms::Control& c = control();
    // A placed label without a caption is a bar (a progress bar grows one): it shows its area.
    const bool bar = c.caption().empty() && positioned();
    label_->setAutoFillBackground(bar);
    label_->setBackgroundRole(bar ? QPalette::Highlight : QPalette::Window);
    label_->setForegroundRole(QPalette::WindowText);
    label_->setText(label_->buddy() ? mnemonicText(c.caption(), c.accelerator())
                                    : toQt(c.caption()));
    return true;
  }
  std::vector<Property> ownProperties() const override { return {Property::Caption}; }

 private:
  QLabel* label_;
};

class FrameView : public ControlView {
 public:
  FrameView(FormWindow& window, forms::Frame& frame)
      : ControlView(window, frame, new QGroupBox), box_(static_cast<QGroupBox*>(widget())) {}
  QWidget* container(const std::string& name) override {
    return forms::sameName(name, control().name()) ? box_ : nullptr;
  }
  bool focusable() const override { return false; }
  bool clickable() const override { return true; }

 protected:
  bool applyOwn(Property property) override {
    if (property != Property::Caption && property != Property::Accelerator) return false;
    box_->setTitle(mnemonicText(control().caption(), control().accelerator()));
    return true;
  }
  std::vector<Property> ownProperties() const override { return {Property::Caption}; }

 private:
  QGroupBox* box_;
};

QPixmap loadPicture(const std::string& path) {
  QPixmap picture;
  if (!path.empty()) picture.load(toQt(path));
  return picture;
}

class ImageView : public ControlView {
 public:
  ImageView(FormWindow& window, forms::Image& image)
      : ControlView(window, image, new QLabel),
        image_(image),
        label_(static_cast<QLabel*>(widget())) {
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  bool focusable() const override { return false; }
  bool clickable() const override { return true; }

 protected:
  bool applyOwn(Property property) override {
    if (property != Property::Picture) return false;
    // A picture that cannot be read shows as an empty image, as a missing file does.
    label_->setPixmap(loadPicture(image_.picture()));
    return true;
  }
  std::vector<Property> ownProperties() const override { return {Property::Picture}; }

 private:
  forms::Image& image_;
  QLabel* label_;
};

// Check boxes and option buttons: the runtime decides the value (option groups included), so
// Qt's own toggling and exclusivity are off and a click is the runtime's click.
template <class Control, class Widget>
class ToggleView : public ControlView {
 public:
  ToggleView(FormWindow& window, Control& control)
      : ControlView(window, control, new Widget),
        control_(control),
        button_(static_cast<Widget*>(widget())) {
    button_->setAutoExclusive(false);
    QObject::connect(button_, &QAbstractButton::clicked, button_, [this] {
      if (syncing()) return;
      const std::string name = control_.name();
      act([this, name] { return forms::user::click(control_.form(), name); });
    });
  }

 protected:
  bool applyOwn(Property property) override {
    switch (property) {
      case Property::Caption:
      case Property::Accelerator:
        button_->setText(mnemonicText(control_.caption(), control_.accelerator()));
        return true;
      case Property::Value:
        button_->setChecked(control_.value());
        return true;
      default:
        return false;
    }
  }
  std::vector<Property> ownProperties() const override {
    return {Property::Caption, Property::Value};
  }

 private:
  Control& control_;
  Widget* button_;
};

class CommandButtonView : public ControlView {
 public:
  CommandButtonView(FormWindow& window, forms::CommandButton& button)
      : ControlView(window, button, new QPushButton),
        button_(button),
        push_(static_cast<QPushButton*>(widget())) {
    QObject::connect(push_, &QAbstractButton::clicked, push_, [this] {
      if (syncing()) return;
      const std::string name = button_.name();
      act([this, name] { return forms::user::click(button_.form(), name); });
    });
  }
  bool filtersLockedInput() const override { return false; }

 protected:
  bool applyOwn(Property property) override {
    switch (property) {
      case Property::Caption:
      case Property::Accelerator:
      case Property::ControlTipText:
      case Property::Picture:
        showFace();
        return true;
      case Property::Buttons:
        // Enter clicks the Default button; the Cancel button is the window's Escape.
        push_->setDefault(button_.isDefault());
        push_->setAutoDefault(button_.isDefault());
        return true;
      default:
        return false;
    }
  }
  std::vector<Property> ownProperties() const override {
    return {Property::Caption, Property::Buttons};
  }

 private:
  // The caption and the picture; a button that has neither (its picture file is missing) is
  // labelled with its tool tip, so a person can still tell what it does.
  void showFace() {
    const QPixmap picture = loadPicture(button_.picture());
    push_->setIcon(QIcon(picture));
    const bool blank = button_.caption().empty() && picture.isNull();
    push_->setText(blank ? toQt(button_.controlTipText())
                         : mnemonicText(button_.caption(), button_.accelerator()));
  }

  forms::CommandButton& button_;
  QPushButton* push_;
};

}  // namespace

std::unique_ptr<ControlView> makeLabelView(FormWindow& window, forms::Label& label) {
  return std::make_unique<LabelView>(window, label);
}

std::unique_ptr<ControlView> makeFrameView(FormWindow& window, forms::Frame& frame) {
  return std::make_unique<FrameView>(window, frame);
}

std::unique_ptr<ControlView> makeImageView(FormWindow& window, forms::Image& image) {
  return std::make_unique<ImageView>(window, image);
}

std::unique_ptr<ControlView> makeCheckBoxView(FormWindow& window, forms::CheckBox& box) {
  return std::make_unique<ToggleView<forms::CheckBox, QCheckBox>>(window, box);
}

std::unique_ptr<ControlView> makeOptionButtonView(FormWindow& window, forms::OptionButton& option) {
  return std::make_unique<ToggleView<forms::OptionButton, QRadioButton>>(window, option);
}

std::unique_ptr<ControlView> makeCommandButtonView(FormWindow& window,
                                                   forms::CommandButton& button) {
  return std::make_unique<CommandButtonView>(window, button);
}

}  // namespace qb::qt
