/*
 * ListControl keeps rows of cells, each with a selected mark, and a listIndex_ that is -1 for
 * none. Row edits keep listIndex_ pointing at the same row and report changed(Property::List).
 * Removals tell the derived class, through rowsRemoved, whether a selection was lost. ListBox
 * keeps the marks equal to listIndex_ in single mode; in other modes, marks are set one by one.
 * ComboBox keeps its own text_ and points listIndex_ at the row whose display text matches.
 */
#include "forms/ListControls.h"

#include <algorithm>

#include "host/platform/Error.h"

namespace qb::forms {

namespace {

[[noreturn]] void invalidValue(const std::string& property) {
  throw PlatformError(ErrInvalidPropertyValue,
                      "Could not set the " + property + " property. Invalid property value.");
}

}  // namespace

void ListControl::setColumnCount(int count) {
  if (count == columnCount_) return;
  columnCount_ = count;
  changed(Property::List);
}

void ListControl::setColumnWidths(const std::string& widths) {
  if (widths == columnWidths_) return;
  columnWidths_ = widths;
  changed(Property::List);
}

void ListControl::addItem(const std::string& text, int index) {
  // -1 appends, and 0 to listCount() are valid positions. With 3 rows, 3 appends and 4 is refused.
  if (index < -1 || index > listCount()) invalidValue("List");
  if (index == -1) index = listCount();
  rows_.insert(rows_.begin() + index, Row{{text}, false});
  // The current row moves with its content: a listIndex_ of 2 becomes 3 after an insert at 1. An
  // index of -1 is never raised.
  if (listIndex_ >= index) ++listIndex_;
  changed(Property::List);
}

void ListControl::removeItem(int index) {
  checkRow(index, "List");
  // This must be worked out before the erase, while the row still exists.
  bool lost = rows_[index].selected || index == listIndex_;
  rows_.erase(rows_.begin() + index);
  // Removing the current row leaves none current. Rows after it move down one.
  if (listIndex_ == index) {
    listIndex_ = -1;
  } else if (listIndex_ > index) {
    --listIndex_;
  }
  changed(Property::List);
  rowsRemoved(lost);
}

void ListControl::clear() {
  // The selection counts as lost when there is a current row or any marked row.
  bool lost = listIndex_ >= 0 ||
              std::any_of(rows_.begin(), rows_.end(), [](const Row& r) { return r.selected; });
  rows_.clear();
  listIndex_ = -1;
  changed(Property::List);
  rowsRemoved(lost);
}

std::string ListControl::list(int row, int column) const {
  checkRow(row, "List");
  return cell(row, column);
}

void ListControl::setList(int row, int column, const std::string& text) {
  checkRow(row, "List");
  if (column < 0) invalidValue("List");
  std::vector<std::string>& cells = rows_[row].cells;
  // Short rows grow with empty cells: column 3 on a one-cell row gives four cells.
  if (static_cast<int>(cells.size()) <= column) cells.resize(column + 1);
  cells[column] = text;
  changed(Property::List);
}

void ListControl::setList(const std::vector<std::vector<std::string>>& rows) {
  // clear() runs rowsRemoved first, so a value change is raised before the new rows exist. They
  // come in unmarked, with no current row.
  clear();
  for (const auto& cells : rows) rows_.push_back(Row{cells, false});
  changed(Property::List);
}

std::vector<std::vector<std::string>> ListControl::list() const {
  std::vector<std::vector<std::string>> all;
  all.reserve(rows_.size());
  for (const Row& row : rows_) all.push_back(row.cells);
  return all;
}

int ListControl::findText(const std::string& text) const {
  for (int row = 0; row < listCount(); ++row) {
    // The first row whose display text matches wins; -1 when none does.
    if (displayText(row) == text) return row;
  }
  return -1;
}

std::string ListControl::cell(int row, int column) const {
  const std::vector<std::string>& cells = rows_[row].cells;
  // A missing column reads as "" rather than an error; the row is checked by the callers.
  return column >= 0 && column < static_cast<int>(cells.size()) ? cells[column] : "";
}

void ListControl::checkRow(int row, const char* property) const {
  if (row < 0 || row >= listCount()) {
    throw PlatformError(ErrInvalidPropertyIndex, std::string("Could not get the ") + property +
                                                     " property. Invalid property array index.");
  }
}

void ListControl::checkIndex(int index) const {
  // -1, for no row, is allowed.
  if (index < -1 || index >= listCount()) invalidValue("ListIndex");
}

void ListBox::setMultiSelect(MultiSelect mode) {
  multiSelect_ = mode;
  // In single mode, only the current row stays marked; in other modes, every mark is cleared.
  for (int row = 0; row < listCount(); ++row) rows_[row].selected = single() && row == listIndex_;
  changed(Property::Selection);
}

void ListBox::setListIndex(int index) {
  checkIndex(index);
  if (index == listIndex_) return;
  listIndex_ = index;
  // Outside single mode, the index is only the current row, so it raises no Change or Click.
  if (!single()) {
    changed(Property::Selection);
    return;
  }
  for (int row = 0; row < listCount(); ++row) rows_[row].selected = row == index;
  valueChanged();
  // Clearing the choice, with -1, raises Change but no Click.
  if (index >= 0) Click.emit();
}

bool ListBox::selected(int row) const {
  checkRow(row, "Selected");
  return rows_[row].selected;
}

void ListBox::setSelected(int row, bool selected) {
  checkRow(row, "Selected");
  if (single()) {
    // Single mode goes through setListIndex, so clearing a row other than the current one does
    // nothing.
    if (selected)
      setListIndex(row);
    else if (row == listIndex_)
      setListIndex(-1);
    return;
  }
  if (rows_[row].selected == selected) return;
  rows_[row].selected = selected;
  changed(Property::Selection);
  // In multi mode, Change is emitted directly for each mark that flips.
  Change.emit();
}

std::vector<int> ListBox::selectedRows() const {
  std::vector<int> rows;
  for (int row = 0; row < listCount(); ++row) {
    if (rows_[row].selected) rows.push_back(row);
  }
  return rows;
}

std::string ListBox::value() const {
  return single() && listIndex_ >= 0 ? boundText(listIndex_) : "";
}

void ListBox::setValue(const std::string& value) {
  // A Value can be set only in single mode.
  if (!single()) invalidValue("Value");
  int found = -1;
  // The first row whose bound text matches is chosen; with no match, found stays -1 and the choice
  // is cleared.
  for (int row = 0; row < listCount() && found < 0; ++row) {
    if (boundText(row) == value) found = row;
  }
  setListIndex(found);
}

std::string ListBox::text() const {
  return listIndex_ >= 0 ? displayText(listIndex_) : "";
}

void ListBox::rowsRemoved(bool selectionLost) {
  if (selectionLost) valueChanged();
}

void ComboBox::setText(const std::string& text) {
  int row = findText(text);
  // A DropDownList takes only texts that are in the list, or "" to clear. listIndex_ follows the
  // text even when the text is unchanged.
  if (style_ == ComboStyle::DropDownList && !text.empty() && row < 0) invalidValue("Value");
  listIndex_ = row;
  if (text == text_) return;
  text_ = text;
  valueChanged();
}

std::string ComboBox::value() const {
  // A chosen row gives its bound text only when boundDiffers() holds; otherwise Value reads the
  // text.
  return boundDiffers() && listIndex_ >= 0 ? boundText(listIndex_) : text_;
}

void ComboBox::setValue(const std::string& value) {
  if (boundDiffers()) {
    for (int row = 0; row < listCount(); ++row) {
      if (boundText(row) == value) return setListIndex(row);
    }
  }
  setText(value);
}

void ComboBox::setListIndex(int index) {
  checkIndex(index);
  if (index == listIndex_) return;
  listIndex_ = index;
  // The text becomes the chosen row's display text, or "" when no row is chosen, and raises Change
  // only when it differs.
  std::string text = index >= 0 ? displayText(index) : "";
  if (text != text_) {
    text_ = text;
    valueChanged();
  }
  if (index >= 0) Click.emit();
}

void ComboBox::rowsRemoved(bool selectionLost) {
  // Only a DropDownList loses its text with the selection; the other styles keep the text that was
  // typed.
  if (!selectionLost || style_ != ComboStyle::DropDownList || text_.empty()) return;
  text_.clear();
  valueChanged();
}

}  // namespace qb::forms
