#pragma once

#include <deque>
#include <string>

#include "forms/Control.h"

namespace qb::forms {

// A page of a MultiPage. Controls on it name the page as their container.
struct Page {
  std::string name;
  std::string caption;
  bool enabled = true;
  bool visible = true;
  std::string accelerator;
  std::string controlTipText;
};

// Pages (references to them stay valid while pages are added); Value is the index of the page shown
// (from 0), and a new value raises Change, from code too. Page names are unique in the whole form
// (they are containers of controls).
class MultiPage : public Control {
 public:
  MultiPage(Form& form, std::string name, std::string parent = "")
      : Control(form, std::move(name), ControlKind::MultiPage, std::move(parent)) {}

  Page& addPage(const std::string& name, const std::string& caption);
  int pageCount() const { return static_cast<int>(pages_.size()); }
  // Error 381 for an index outside the pages.
  Page& page(int index);
  const Page& page(int index) const;
  // -1 when the MultiPage has no page by that name (compared without regard to case).
  int pageIndex(const std::string& name) const;
  // A renderer re-reads the pages after the add-in changed one (caption, enabled, visible).
  void pagesChanged() { changed(Property::Pages); }

  int value() const { return value_; }
  // Error 380 for an index outside the pages.
  void setValue(int index);

 private:
  std::deque<Page> pages_;  // a deque keeps handed-out pages in place
  int value_ = 0;
};

}  // namespace qb::forms
