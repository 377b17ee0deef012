// MultiPages as tabs, and spin buttons as a pair of arrows.

#include <QHBoxLayout>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "forms/Controls.h"
#include "forms/Form.h"
#include "forms/MultiPage.h"
#include "forms/UserActions.h"
#include "linux/qt/FormWindow.h"
#include "linux/qt/KindViews.h"
#include "linux/qt/QtText.h"

namespace qb::qt {

using forms::Property;

namespace {

class MultiPageView : public ControlView {
 public:
  MultiPageView(FormWindow& window, forms::MultiPage& pages)
      : ControlView(window, pages, new QTabWidget),
        pages_(pages),
        tabs_(static_cast<QTabWidget*>(widget())) {
    QObject::connect(tabs_, &QTabWidget::currentChanged, tabs_, [this](int index) {
      if (syncing() || index < 0 || index == pages_.value()) return;
      if (index >= pages_.pageCount() || !pages_.page(index).visible ||
          !pages_.page(index).enabled) {
        // Qt makes a tab current on its own while tabs come and go, hidden ones too; no user
        // chose it, so the form's page stays.
        showValue();
        return;
      }
      const std::string name = pages_.name();
      act([this, name, index] { return forms::user::selectPage(pages_.form(), name, index); });
    });
    addMissingPages();
  }

  QWidget* container(const std::string& name) override {
    const int index = pages_.pageIndex(name);
    if (index < 0) return nullptr;
    addMissingPages();
    return tabs_->widget(index);
  }

 protected:
  bool applyOwn(Property property) override {
    switch (property) {
      case Property::Pages:
        addMissingPages();
        showPages();
        showValue();
        return true;
      case Property::Value:
        showValue();
        return true;
      default:
        return false;
    }
  }
  std::vector<Property> ownProperties() const override {
    return {Property::Pages, Property::Value};
  }

 private:
  void addMissingPages() {
    for (int index = tabs_->count(); index < pages_.pageCount(); ++index) {
      auto* page = new QWidget;
      page->setObjectName(QString::fromStdString(pages_.page(index).name));
      tabs_->addTab(page, QString());
    }
  }

  void showPages() {
    for (int index = 0; index < pages_.pageCount(); ++index) {
      const forms::Page& page = pages_.page(index);
      tabs_->setTabText(index, mnemonicText(page.caption, page.accelerator));
      tabs_->setTabToolTip(index, plainToolTip(page.controlTipText));
      tabs_->setTabEnabled(index, page.enabled);
      tabs_->setTabVisible(index, page.visible);
    }
  }

  void showValue() {
    if (pages_.value() < tabs_->count()) tabs_->setCurrentIndex(pages_.value());
  }

  forms::MultiPage& pages_;
  QTabWidget* tabs_;
};

// A spin button has no face of its own in the forms: two arrows, each a step. The value and
// the range are kept on the widget ("value", "minimum", "maximum"); an arrow is disabled where
// the value cannot go further.
class SpinButtonView : public ControlView {
 public:
  SpinButtonView(FormWindow& window, forms::SpinButton& spin)
      : ControlView(window, spin, new QWidget),
        spin_(spin),
        up_(new QToolButton),
        down_(new QToolButton) {
    up_->setObjectName("up");
    down_->setObjectName("down");
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    auto* layout = new QVBoxLayout(widget());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(up_);
    layout->addWidget(down_);
    QObject::connect(up_, &QToolButton::clicked, up_, [this] { step(true); });
    QObject::connect(down_, &QToolButton::clicked, down_, [this] { step(false); });
  }

 protected:
  bool applyOwn(Property property) override {
    if (property != Property::Value && property != Property::Range) return false;
    widget()->setProperty("value", spin_.value());
    widget()->setProperty("minimum", spin_.min());
    widget()->setProperty("maximum", spin_.max());
    // Up adds a step, down takes one away, whichever of Min and Max is the larger.
    up_->setEnabled(spin_.value() < spin_.highest());
    down_->setEnabled(spin_.value() > spin_.lowest());
    return true;
  }
  std::vector<Property> ownProperties() const override {
    return {Property::Range, Property::Value};
  }

 private:
  void step(bool up) {
    if (syncing()) return;
    const std::string name = spin_.name();
    act([this, name, up] {
      return up ? forms::user::spinUp(spin_.form(), name)
                : forms::user::spinDown(spin_.form(), name);
    });
  }

  forms::SpinButton& spin_;
  QToolButton* up_;
  QToolButton* down_;
};

}  // namespace

std::unique_ptr<ControlView> makeMultiPageView(FormWindow& window, forms::MultiPage& pages) {
  return std::make_unique<MultiPageView>(window, pages);
}

std::unique_ptr<ControlView> makeSpinButtonView(FormWindow& window, forms::SpinButton& spin) {
  return std::make_unique<SpinButtonView>(window, spin);
}

}  // namespace qb::qt
