#pragma once

#include <string>
#include <vector>

#include "forms/Control.h"

namespace qb::forms {

// The list of a list or combo box: rows of text cells, columns numbered from 0 in List and from
// 1 in BoundColumn and TextColumn, as in Microsoft Forms. A row may hold more cells than
// ColumnCount shows; a missing cell reads "".
class ListControl : public Control {
 public:
  using Control::Control;

  int listCount() const { return static_cast<int>(rows_.size()); }
  int columnCount() const { return columnCount_; }
  void setColumnCount(int count);
  const std::string& columnWidths() const { return columnWidths_; }
  void setColumnWidths(const std::string& widths);
  // The column that gives Value (1-based).
  int boundColumn() const { return boundColumn_; }
  void setBoundColumn(int column) { boundColumn_ = column; }
  // The column that gives Text (1-based).
  int textColumn() const { return textColumn_; }
  void setTextColumn(int column) { textColumn_ = column; }

  // Appends (index -1) or inserts a row whose first cell is text.
  void addItem(const std::string& text, int index = -1);
  void removeItem(int index);
  void clear();
  // Error 381 for a row outside the list; a column beyond the row's cells reads "".
  std::string list(int row, int column = 0) const;
  void setList(int row, int column, const std::string& text);
  // Replaces the whole list.
  void setList(const std::vector<std::vector<std::string>>& rows);
  std::vector<std::vector<std::string>> list() const;

  // -1 when no row is current.
  int listIndex() const { return listIndex_; }
  virtual void setListIndex(int index) = 0;

  // The first row whose text column reads text, -1 when none does.
  int findText(const std::string& text) const;

 protected:
  struct Row {
    std::vector<std::string> cells;
    bool selected = false;
  };
  std::string cell(int row, int column) const;
  std::string boundText(int row) const { return cell(row, boundColumn_ - 1); }
  std::string displayText(int row) const { return cell(row, textColumn_ - 1); }
  void checkRow(int row, const char* property) const;
  void checkIndex(int index) const;
  // Called after the rows changed under a selection; raises what the change means.
  virtual void rowsRemoved(bool selectionLost) = 0;

  std::vector<Row> rows_;
  int listIndex_ = -1;

 private:
  int columnCount_ = 1, boundColumn_ = 1, textColumn_ = 1;
  std::string columnWidths_;
};

enum class MultiSelect { Single = 0, Multi = 1, Extended = 2 };

// Single selection: ListIndex is the selected row, a new one raises Change and Click, Value is
// its bound column. Multi-selection: Selected(i) marks rows, each change raises Change, Value
// is empty and ListIndex only the current row.
class ListBox : public ListControl {
 public:
  ListBox(Form& form, std::string name, std::string parent = "")
      : ListControl(form, std::move(name), ControlKind::ListBox, std::move(parent)) {}

  MultiSelect multiSelect() const { return multiSelect_; }
  void setMultiSelect(MultiSelect mode);
  bool single() const { return multiSelect_ == MultiSelect::Single; }

  void setListIndex(int index) override;
  bool selected(int row) const;
  void setSelected(int row, bool selected);
  std::vector<int> selectedRows() const;

  std::string value() const;
  // Selects the first row whose bound column reads value, none when no row does.
  void setValue(const std::string& value);
  std::string text() const;

 protected:
  void rowsRemoved(bool selectionLost) override;

 private:
  MultiSelect multiSelect_ = MultiSelect::Single;
};

enum class ComboStyle { DropDownCombo = 0, DropDownList = 2 };

// Text is free (DropDownCombo) or one of the rows (DropDownList, which refuses other text with
// error 380). A new text raises Change; choosing a row raises Change and Click.
class ComboBox : public ListControl {
 public:
  ComboBox(Form& form, std::string name, std::string parent = "")
      : ListControl(form, std::move(name), ControlKind::ComboBox, std::move(parent)) {}

  ComboStyle style() const { return style_; }
  void setStyle(ComboStyle style) { style_ = style; }

  const std::string& text() const { return text_; }
  void setText(const std::string& text);
  std::string value() const;
  void setValue(const std::string& value);
  void setListIndex(int index) override;

 protected:
  void rowsRemoved(bool selectionLost) override;

 private:
  bool boundDiffers() const { return boundColumn() != textColumn(); }
  ComboStyle style_ = ComboStyle::DropDownCombo;
  std::string text_;
};

}  // namespace qb::forms
