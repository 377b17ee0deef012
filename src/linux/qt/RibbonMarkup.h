#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace qb::qt {

// One control of a ribbon group or a context menu as the markup describes it. Office calls the
// procedures named by getImage and onAction; "" where the markup names none.
struct RibbonControlMarkup {
  enum Kind { Button, Separator } kind = Button;
  std::string id;
  std::string label;
  std::string screentip;
  std::string supertip;
  std::string tag;
  bool large = false;  // size="large"
  std::string getImage;
  std::string onAction;
};

struct RibbonGroupMarkup {
  std::string id;
  std::string label;
  std::vector<RibbonControlMarkup> controls;
};

struct RibbonTabMarkup {
  std::string id;
  std::string label;
  std::vector<RibbonGroupMarkup> groups;
};

// The entries an add-in puts into one of the host's context menus (idMso "ContextMenuMailItem").
struct ContextMenuMarkup {
  std::string idMso;
  std::vector<RibbonControlMarkup> controls;
};

// A window's customUI markup: the ribbon's tabs and the context menus (from the 2009 schema
// on). Whatever is marked visible="false" is left out.
struct RibbonMarkup {
  std::string schema;  // the customUI element's namespace
  std::vector<RibbonTabMarkup> tabs;
  std::vector<ContextMenuMarkup> contextMenus;
};

class RibbonMarkupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the markup GetCustomUI returned; "" gives an empty ribbon. Throws RibbonMarkupError when
// it is no well-formed customUI document.
RibbonMarkup parseRibbonMarkup(const std::string& markup);

}  // namespace qb::qt
