/*
 * Keeps the pages of a MultiPage and its Value, the index of the page shown. Adding a page claims
 * its name on the form and reports a Pages change; setting a different Value calls valueChanged.
 */
#include "forms/MultiPage.h"

#include "forms/Form.h"
#include "host/platform/Error.h"

namespace qb::forms {

Page& MultiPage::addPage(const std::string& name, const std::string& caption) {
  form().claimName(name);
  Page page;
  page.name = name;
  page.caption = caption;
  pages_.push_back(page);
  changed(Property::Pages);
  return pages_.back();
}

Page& MultiPage::page(int index) {
  // The non-const overload reuses the const one's range check; casting the const away is sound
  // because this object is non-const here.
  return const_cast<Page&>(static_cast<const MultiPage&>(*this).page(index));
}

const Page& MultiPage::page(int index) const {
  if (index < 0 || index >= pageCount()) {
    throw PlatformError(ErrInvalidPropertyIndex,
                        "Could not get the Pages property. Invalid property array index.");
  }
  return pages_[index];
}

int MultiPage::pageIndex(const std::string& name) const {
  for (int i = 0; i < pageCount(); ++i) {
    if (sameName(pages_[i].name, name)) return i;
  }
  return -1;
}

void MultiPage::setValue(int index) {
  if (index < 0 || index >= pageCount()) {
    throw PlatformError(ErrInvalidPropertyValue,
                        "Could not set the Value property. Invalid property value.");
  }
  // Setting the current index again raises nothing.
  if (index == value_) return;
  value_ = index;
  valueChanged();
}

}  // namespace qb::forms
