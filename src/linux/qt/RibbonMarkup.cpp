/*
 * Turns customUI XML into a RibbonMarkup in one forward pass of a stream reader. Three pointers
 * into the result's vectors track the open tab, group and context menu. Each button or separator
 * goes to the open group if there is one, else to the open context menu, else it is dropped. End
 * tags clear the matching pointer, and visible="false" elements are skipped with everything inside
 * them.
 */
#include "linux/qt/RibbonMarkup.h"

#include <QXmlStreamReader>

#include "linux/qt/QtText.h"

namespace qb::qt {
namespace {

// An attribute the element lacks reads as an empty value, so every missing field becomes "".
std::string attribute(const QXmlStreamReader& xml, const char* name) {
  return fromQt(xml.attributes().value(QLatin1String(name)).toString());
}

// Only the exact text "false" hides an element; "0" or "False" leaves it visible.
bool hidden(const QXmlStreamReader& xml) {
  return xml.attributes().value(QLatin1String("visible")) == QLatin1String("false");
}

// The kind comes from the element name and every other field from attributes, so a separator still
// carries any id or label it was given.
RibbonControlMarkup controlOf(const QXmlStreamReader& xml) {
  RibbonControlMarkup control;
  const auto name = xml.name();
  control.kind = name == QLatin1String("separator") || name == QLatin1String("menuSeparator")
                     ? RibbonControlMarkup::Separator
                     : RibbonControlMarkup::Button;
  control.id = attribute(xml, "id");
  control.label = attribute(xml, "label");
  control.screentip = attribute(xml, "screentip");
  control.supertip = attribute(xml, "supertip");
  control.tag = attribute(xml, "tag");
  control.large = attribute(xml, "size") == "large";
  control.getImage = attribute(xml, "getImage");
  control.onAction = attribute(xml, "onAction");
  return control;
}

// Skips an element with everything in it.
void skip(QXmlStreamReader& xml) {
  // The reader stops on the matching end tag, and the next readNext steps past it. The loop
  // therefore never sees that end tag, and the tab, group and menu pointers stay as they were.
  xml.skipCurrentElement();
}

}  // namespace

RibbonMarkup parseRibbonMarkup(const std::string& markup) {
  RibbonMarkup result;
  // An empty string gives an empty schema, no tabs and no menus, without starting the XML reader.
  if (markup.empty()) return result;
  QXmlStreamReader xml(toQt(markup));
  RibbonTabMarkup* tab = nullptr;
  RibbonGroupMarkup* group = nullptr;
  ContextMenuMarkup* menu = nullptr;
  bool root = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      const auto name = xml.name();
      // Only the first start element is checked against customUI; any later one is handled by the
      // branches below.
      if (!root) {
        if (name != QLatin1String("customUI"))
          throw RibbonMarkupError("the ribbon markup is no customUI document");
        root = true;
        // "" when the document declares no namespace.
        result.schema = fromQt(xml.namespaceUri().toString());
      } else if (hidden(xml)) {
        skip(xml);
      } else if (name == QLatin1String("tab")) {
        result.tabs.push_back({attribute(xml, "id"), attribute(xml, "label"), {}});
        tab = &result.tabs.back();
        group = nullptr;
      } else if (name == QLatin1String("group") && tab) {
        tab->groups.push_back({attribute(xml, "id"), attribute(xml, "label"), {}});
        group = &tab->groups.back();
      } else if (name == QLatin1String("contextMenu")) {
        result.contextMenus.push_back({attribute(xml, "idMso"), {}});
        menu = &result.contextMenus.back();
      } else if (name == QLatin1String("button") || name == QLatin1String("separator") ||
                 name == QLatin1String("menuSeparator")) {
        // The group is tried before the menu, so a control inside both goes to the group.
        if (group)
          group->controls.push_back(controlOf(xml));
        else if (menu)
          menu->controls.push_back(controlOf(xml));
      }
    } else if (xml.isEndElement()) {
      const auto name = xml.name();
      // Closing a tab also clears the group, so a stray control after it cannot reach the previous
      // tab's last group.
      if (name == QLatin1String("tab")) tab = nullptr, group = nullptr;
      if (name == QLatin1String("group")) group = nullptr;
      if (name == QLatin1String("contextMenu")) menu = nullptr;
    }
  }
  // A malformed or truncated document ends the loop through atEnd, and the error is raised here,
  // so whatever was collected is discarded.
  if (xml.hasError())
    throw RibbonMarkupError("the ribbon markup cannot be read: " + fromQt(xml.errorString()));
  return result;
}

}  // namespace qb::qt
