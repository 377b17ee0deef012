// List boxes (columns, column widths, single and multiple selection) and combo boxes (a free
// text with a list, or a drop-down list).

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>

#include "forms/Form.h"
#include "forms/ListControls.h"
#include "forms/UserActions.h"
#include "linux/qt/ColumnWidths.h"
#include "linux/qt/FormWindow.h"
#include "linux/qt/KindViews.h"
#include "linux/qt/QtText.h"

namespace qb::qt {

using forms::Property;

namespace {

// Single, and any value the switch does not name, falls through to a single-row selection.
QAbstractItemView::SelectionMode selectionMode(forms::MultiSelect mode) {
  switch (mode) {
    case forms::MultiSelect::Multi:
      return QAbstractItemView::MultiSelection;
    case forms::MultiSelect::Extended:
      return QAbstractItemView::ExtendedSelection;
    case forms::MultiSelect::Single:
      break;
  }
  return QAbstractItemView::SingleSelection;
}

// Shows a ListBox as a flat QTreeWidget with one top-level item per list row and one tree column
// per list column; the model reaches the tree through applyOwn, and the person's clicks go back
// through act as runtime user actions.
class ListBoxView : public ControlView {
 public:
  ListBoxView(FormWindow& window, forms::ListBox& list)
      : ControlView(window, list, new QTreeWidget),
        list_(list),
        tree_(static_cast<QTreeWidget*>(widget())) {
    // No root decoration and no header make the tree look like a plain multi-column list rather
    // than a tree.
    tree_->setRootIsDecorated(false);
    tree_->setHeaderHidden(true);
    tree_->setUniformRowHeights(true);
    tree_->setAllColumnsShowFocus(true);
    QObject::connect(tree_, &QTreeWidget::itemSelectionChanged, tree_, [this] { userSelected(); });
    QObject::connect(
        tree_, &QTreeWidget::itemDoubleClicked, tree_, [this](QTreeWidgetItem* item, int) {
          // Changes made while the view is syncing come from the model, not the person, so they
          // are not reported back.
          if (syncing()) return;
          const int row = tree_->indexOfTopLevelItem(item);
          // The name and row are copied into the action, so it holds no pointer to the tree item,
          // which fillRows deletes on the next List update.
          const std::string name = list_.name();
          act([this, name, row] { return forms::user::dblClickRow(list_.form(), name, row); });
        });
  }

 protected:
  bool applyOwn(Property property) override {
    switch (property) {
      case Property::List:
        // clear() in fillRows drops the selection, so it is shown again right after the rows are
        // rebuilt.
        fillRows();
        showSelection();
        return true;
      case Property::Selection:
      case Property::Value:
        showSelection();
        return true;
      case Property::Locked:
        return true;  // the window keeps input away from a locked list
      default:
        return false;
    }
  }
  std::vector<Property> ownProperties() const override { return {Property::List}; }

 private:
  void fillRows() {
    // At least one column is kept even when the list reports zero columns.
    const int columns = std::max(1, list_.columnCount());
    tree_->clear();
    tree_->setColumnCount(columns);
    const std::vector<int> widths = columnWidthsInPoints(list_.columnWidths(), columns);
    for (int column = 0; column < columns; ++column) {
      const int width = widths[column];
      // A width of zero hides its column; a positive width in points is scaled to pixels, e.g. 72
      // points at scale 1.5 gives 108; any other width leaves the column at Qt's own width.
      tree_->setColumnHidden(column, width == 0);
      if (width > 0) tree_->setColumnWidth(column, static_cast<int>(width * window().scale()));
    }
    for (int row = 0; row < list_.listCount(); ++row) {
      auto* item = new QTreeWidgetItem(tree_);
      for (int column = 0; column < columns; ++column)
        item->setText(column, toQt(list_.list(row, column)));
    }
  }

  void showSelection() {
    // The mode is set again each time, as MultiSelect may have changed since the last update.
    tree_->setSelectionMode(selectionMode(list_.multiSelect()));
    tree_->clearSelection();
    // Bounded by both counts, so a tree and list of different lengths never index past either.
    for (int row = 0; row < list_.listCount() && row < tree_->topLevelItemCount(); ++row) {
      tree_->topLevelItem(row)->setSelected(list_.selected(row));
    }
    const int current = list_.listIndex();
    if (current >= 0 && current < tree_->topLevelItemCount()) {
      // NoUpdate moves the current row without touching the selection set just above.
      tree_->setCurrentItem(tree_->topLevelItem(current), 0, QItemSelectionModel::NoUpdate);
    }
  }

  // What the person changed, as the runtime's choose (one row) or select (each row that
  // changed) of a multi-selection list.
  void userSelected() {
    if (syncing()) return;
    const std::string name = list_.name();
    // A single list reports the first selected row as one choose.
    if (list_.single()) {
      const QList<QTreeWidgetItem*> chosen = tree_->selectedItems();
      if (chosen.isEmpty()) return;  // a single list keeps its row until another is chosen
      const int row = tree_->indexOfTopLevelItem(chosen.front());
      act([this, name, row] { return forms::user::choose(list_.form(), name, row); });
      return;
    }
    // A multi-selection list compares each row's tree state with the model and reports only the
    // differences; if rows 2 and 5 were toggled, two select calls follow in row order.
    std::vector<std::pair<int, bool>> changes;
    for (int row = 0; row < list_.listCount() && row < tree_->topLevelItemCount(); ++row) {
      const bool selected = tree_->topLevelItem(row)->isSelected();
      if (selected != list_.selected(row)) changes.emplace_back(row, selected);
    }
    if (changes.empty()) return;
    act([this, name, changes] {
      for (const auto& [row, selected] : changes) {
        // The first select the runtime refuses ends the batch with false.
        if (!forms::user::select(list_.form(), name, row, selected)) return false;
        // If handling a change hid the form, the remaining changes are dropped.
        if (!list_.form().shown()) return true;
      }
      return true;
    });
  }

  forms::ListBox& list_;
  QTreeWidget* tree_;
};

class ComboBoxView : public ControlView {
 public:
  // Shows a ComboBox as a QComboBox: editable for the DropDownCombo style, a fixed drop-down list
  // otherwise.
  ComboBoxView(FormWindow& window, forms::ComboBox& combo)
      : ControlView(window, combo, new QComboBox),
        combo_(combo),
        box_(static_cast<QComboBox*>(widget())) {
    const bool free = combo.style() == forms::ComboStyle::DropDownCombo;
    box_->setEditable(free);
    // Typed text never becomes a new list row; it reaches the runtime only through type.
    box_->setInsertPolicy(QComboBox::NoInsert);
    // activated is emitted for the person's picks, not for setCurrentIndex, and a negative row is
    // ignored.
    QObject::connect(box_, &QComboBox::activated, box_, [this](int row) {
      if (syncing() || row < 0) return;
      const std::string name = combo_.name();
      act([this, name, row] { return forms::user::choose(combo_.form(), name, row); });
    });
    if (free) {
      // textEdited fires only on the person's typing, not on setEditText in showText.
      QObject::connect(box_->lineEdit(), &QLineEdit::textEdited, box_, [this](const QString& text) {
        if (syncing()) return;
        const std::string name = combo_.name(), typed = fromQt(text);
        act([this, name, typed] { return forms::user::type(combo_.form(), name, typed); });
      });
    }
  }

 protected:
  bool applyOwn(Property property) override {
    switch (property) {
      case Property::List:
        fillRows();
        showText();
        return true;
      case Property::Value:
        showText();
        return true;
      case Property::Locked:
        // A drop-down list has no line edit, so Locked changes nothing there.
        if (box_->lineEdit()) box_->lineEdit()->setReadOnly(combo_.locked());
        return true;
      default:
        return false;
    }
  }
  std::vector<Property> ownProperties() const override {
    return {Property::List, Property::Locked};
  }

 private:
  void fillRows() {
    box_->clear();
    // textColumn is 1-based; e.g. 2 reads column 1, and 0 or less falls back to column 0.
    const int column = std::max(0, combo_.textColumn() - 1);
    for (int row = 0; row < combo_.listCount(); ++row)
      box_->addItem(toQt(combo_.list(row, column)));
  }

  // A valid listIndex selects its row; otherwise a drop-down list shows no row while an editable
  // box keeps its row. An editable box's text is then set from the model only when it differs.
  void showText() {
    const int row = combo_.listIndex();
    if (row >= 0 && row < box_->count()) {
      if (box_->currentIndex() != row) box_->setCurrentIndex(row);
    } else if (!box_->isEditable()) {
      box_->setCurrentIndex(-1);
    }
    if (box_->isEditable() && box_->currentText() != toQt(combo_.text())) {
      box_->setEditText(toQt(combo_.text()));
    }
  }

  forms::ComboBox& combo_;
  QComboBox* box_;
};

}  // namespace

// Hands back a new ComboBoxView owned by the caller.
std::unique_ptr<ControlView> makeComboBoxView(FormWindow& window, forms::ComboBox& combo) {
  return std::make_unique<ComboBoxView>(window, combo);
}

std::unique_ptr<ControlView> makeListBoxView(FormWindow& window, forms::ListBox& list) {
  return std::make_unique<ListBoxView>(window, list);
}

}  // namespace qb::qt
