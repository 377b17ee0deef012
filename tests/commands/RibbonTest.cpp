/*
 * Checks the ribbon markup returned by GetCustomUI, the image and action callbacks, help lookup
 * and the modifier-key readers. Markup is parsed with libxml2 into an XmlDoc that frees itself.
 * Small helpers then walk the tree depth first to pick out elements and attributes by name. Host
 * version and language id come from EnvironmentOptions, so each test builds its own
 * AddinEnvironment and attaches it before calling the add-in.
 */
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <string>
#include <vector>

#include "commands/CommandFunctions.h"
#include "commands/Ribbon.h"
#include "forms/MessageBox.h"
#include "support/AddinEnvironment.h"

namespace qb {
namespace {

using test::AddinEnvironment;
using test::EnvironmentOptions;

using XmlDoc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

XmlDoc parse(const std::string& markup) {
  // The network is off and errors are silent, so malformed markup just yields a null XmlDoc, which
  // the tests catch with ASSERT_TRUE.
  return XmlDoc(xmlReadMemory(markup.data(), static_cast<int>(markup.size()), "ribbon.xml", "UTF-8",
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
                xmlFreeDoc);
}

std::string attribute(xmlNode* node, const char* name) {
  // xmlGetProp returns a copy that must be freed, or null. A missing attribute therefore reads as
  // "", the same as an empty one.
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  std::string out = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return out;
}

std::string name(xmlNode* node) {
  return reinterpret_cast<const char*>(node->name);
}

// Every element below `node` (depth first) with that name.
void collect(xmlNode* node, const std::string& wanted, std::vector<xmlNode*>& out) {
  // The walk is pre-order depth first, so matches come out in document order. It also descends
  // into matched elements, so nested elements with the same name are collected too. Text and
  // comment nodes are skipped.
  for (xmlNode* child = node->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    if (name(child) == wanted) out.push_back(child);
    collect(child, wanted, out);
  }
}
std::vector<xmlNode*> elements(const XmlDoc& doc, const std::string& wanted) {
  std::vector<xmlNode*> out;
  // The document node is walked as a node, so the root element itself can match.
  collect(reinterpret_cast<xmlNode*>(doc.get()), wanted, out);
  return out;
}

std::vector<std::string> ids(const std::vector<xmlNode*>& nodes) {
  std::vector<std::string> out;
  // An element without an id gives "".
  for (xmlNode* node : nodes) out.push_back(attribute(node, "id"));
  return out;
}

EnvironmentOptions hostVersion(const std::string& version, int languageId = 1033) {
  EnvironmentOptions options;
  options.version = version;
  // languageId is 1033 unless a test passes another.
  options.languageId = languageId;
  return options;
}

// What the host asks for: the markup of each window kind, by its version.
TEST(Ribbon, NamespaceAndContextMenusFollowTheHostVersion) {
  struct Case {
    const char* version;
    const char* ns;
    std::size_t contextMenus;
  } cases[] = {
      {"12.0.6606", "http://schemas.microsoft.com/office/2006/01/customui", 0},
      {"14.0.7015", "http://schemas.microsoft.com/office/2009/07/customui", 2},
      {"16.0", "http://schemas.microsoft.com/office/2009/07/customui", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    AddinEnvironment env(hostVersion(c.version));
    env.attach();
    for (const char* kind : {"Microsoft.Outlook.Explorer", "Microsoft.Outlook.Mail.Read",
                             "Microsoft.Outlook.Mail.Compose"}) {
      XmlDoc doc = parse(GetCustomUI(env.ctx(), kind));
      ASSERT_TRUE(doc) << kind;
      xmlNode* root = xmlDocGetRootElement(doc.get());
      EXPECT_EQ(name(root), "customUI");
      ASSERT_TRUE(root->ns);
      EXPECT_EQ(reinterpret_cast<const char*>(root->ns->href), std::string(c.ns));
      auto menus = elements(doc, "contextMenu");
      ASSERT_EQ(menus.size(), c.contextMenus);
      if (c.contextMenus) {
        EXPECT_EQ(attribute(menus[0], "idMso"), "ContextMenuMailItem");
        EXPECT_EQ(attribute(menus[1], "idMso"), "ContextMenuMultipleItems");
        std::vector<xmlNode*> inMenu;
        // Buttons are collected before separators, so entries lists the menu's buttons first and
        // the separator last, not in document order.
        collect(menus[0], "button", inMenu);
        collect(menus[0], "menuSeparator", inMenu);
        std::vector<std::string> entries = ids(inMenu);
        EXPECT_EQ(entries, (std::vector<std::string>{"ContextSaveAttachments", "ContextSaveEmails",
                                                     "sepili1"}));
        // Every Context button in the document, in either menu, must be placed before the Copy
        // entry.
        for (xmlNode* button : elements(doc, "button")) {
          if (attribute(button, "id").rfind("Context", 0) == 0) {
            EXPECT_EQ(attribute(button, "insertBeforeMso"), "Copy");
          }
        }
      }
    }
  }
}

TEST(Ribbon, GroupsListTheirButtonsInOrderWithTagsAndCallbacks) {
  AddinEnvironment env;
  env.attach();
  XmlDoc explorer = parse(GetCustomUI(env.ctx(), "Microsoft.Outlook.Explorer"));
  ASSERT_TRUE(explorer);
  EXPECT_EQ(ids(elements(explorer, "group")), std::vector<std::string>{"Quillbox.Group"});
  std::vector<std::string> buttons;
  for (xmlNode* b : elements(explorer, "button"))
    if (attribute(b, "id").rfind("Context", 0) != 0) buttons.push_back(attribute(b, "id"));
  EXPECT_EQ(buttons,
            (std::vector<std::string>{"Quillbox", "SaveAttachments", "OpenAttachment",
                                      "OpenAttachmentsFolder", "PrintAttachments", "ViewPictures",
                                      "DeleteAttachments", "SaveEmails", "Setup", "Help"}));
  EXPECT_EQ(ids(elements(explorer, "separator")),
            (std::vector<std::string>{"sep0", "sep1", "sep2"}));
  // This loop includes the Context buttons: every explorer button shares the same two handlers and
  // has an empty tag.
  for (xmlNode* b : elements(explorer, "button")) {
    EXPECT_EQ(attribute(b, "getImage"), "ImageHandler");
    EXPECT_EQ(attribute(b, "onAction"), "RibbonHandler");
    EXPECT_EQ(attribute(b, "tag"), "");
  }

  XmlDoc read = parse(GetCustomUI(env.ctx(), "Microsoft.Outlook.Mail.Read"));
  ASSERT_TRUE(read);
  for (xmlNode* b : elements(read, "button")) {
    const std::string id = attribute(b, "id");
    if (id.rfind("Context", 0) == 0) continue;
    // In the read window every button is tagged inspector, except SaveAttachments and SaveEmail.
    EXPECT_EQ(attribute(b, "tag"), id == "SaveAttachments" || id == "SaveEmail" ? "" : "inspector")
        << id;
    EXPECT_EQ(attribute(b, "size"), "large");
  }
  auto tabs = elements(read, "tab");
  ASSERT_EQ(tabs.size(), 1u);
  EXPECT_EQ(attribute(tabs[0], "id"), "Quilbox.Tab");
  EXPECT_EQ(attribute(tabs[0], "insertBeforeMso"), "TabAddIns");
}

TEST(Ribbon, LanguageFirstTabAndOtherWindowKinds) {
  AddinEnvironment env(hostVersion("16.0", 1031));
  env.attach();
  // The CheckBoxFirstTab setting moves the tab before TabHome.
  env.ctx().settings.setBool("Settings", "CheckBoxFirstTab", true);
  XmlDoc doc = parse(GetCustomUI(env.ctx(), "Microsoft.Outlook.Mail.Compose"));
  // The German umlauts in labels and tips must still parse as UTF-8.
  ASSERT_TRUE(doc);  // still well-formed
  EXPECT_EQ(attribute(elements(doc, "tab")[0], "insertBeforeMso"), "TabHome");
  auto buttons = elements(doc, "button");
  EXPECT_EQ(attribute(buttons[0], "label"), "Anlagen bearbeiten");
  EXPECT_EQ(attribute(buttons[2], "supertip"), "+STRG=Öffnet Ordner der Anlage");

  // The host asks again after a switch of language: the new language shows.
  env.ctx().state.language = "English";
  // The markup is built anew on each call, so the changed language shows without restarting the
  // environment.
  doc = parse(GetCustomUI(env.ctx(), "Microsoft.Outlook.Mail.Compose"));
  EXPECT_EQ(attribute(elements(doc, "button")[0], "label"), "Process Attachments");

  // A window kind the add-in does not handle, or an empty one, gets no markup.
  EXPECT_EQ(GetCustomUI(env.ctx(), "Microsoft.Outlook.Contact"), "");
  EXPECT_EQ(GetCustomUI(env.ctx(), ""), "");
}

// Answers Id and Tag with the values given to the constructor; the tag is empty unless passed.
class FakeControl : public ol::RibbonControl {
 public:
  FakeControl(std::string id, std::string tag = "") : id_(std::move(id)), tag_(std::move(tag)) {}
  std::string Id() override { return id_; }
  std::string Tag() override { return tag_; }

 private:
  std::string id_, tag_;
};

TEST(Ribbon, ImagesComeFromTheIconsFolderOrNotAtAll) {
  AddinEnvironment env;
  env.attach();
  // The header bytes are built with an explicit length of 8 and followed by text. The handler must
  // return the file's bytes unchanged to match.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "IHDR-and-the-rest";
  std::filesystem::create_directories(env.programFolder() / "Icons");
  test::writeFile(env.programFolder() / "Icons" / "Quillbox.png", png);
  test::writeFile(env.programFolder() / "Icons" / "SaveEmails.png", png);
  test::writeFile(env.programFolder() / "Icons" / "Setup.png", "not a picture");
  struct Case {
    const char* id;
    bool image;
  } cases[] = {{"Quillbox", true},  {"Context2SaveAttachments", true},
               {"SaveEmail", true}, {"ContextSaveEmails", true},
               {"Setup", false},  // not a PNG: no image
               {"Help", false},   // missing file
               {"Unknown", false}};
  for (const Case& c : cases) {
    auto control = std::make_shared<FakeControl>(c.id);
    EXPECT_EQ(env.addin.ImageHandler(control), c.image ? png : "") << c.id;
  }
  // A missing file must throw PlatformError with this number and text. Any other exception type
  // escapes and fails the test.
  try {
    LoadPicturePlus((env.programFolder() / "Icons" / "Help.png").string());
    ADD_FAILURE() << "no error for a missing file";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.number(), ErrInvalidProcedureCall);
    EXPECT_STREQ(e.what(), "Cannot load file");
  }
}

TEST(Ribbon, HelpOpensTheTopicOrNamesTheMissingFile) {
  AddinEnvironment env(hostVersion("16.0", 1031));
  env.attach();
  const std::string path = env.programFolder().string() + "/German.chm";
  // The German environment looks for German.chm in the program folder. With no file there, a
  // message box naming the path is shown, and nothing is opened.
  env.ui.answerMsgBox(forms::vbOK, path);
  env.addin.RibbonHandler(std::make_shared<FakeControl>("Help", "inspector"));
  ASSERT_EQ(env.ui.transcript().size(), 1u);
  EXPECT_EQ(env.ui.transcript()[0].title, "Hilfe anzeigen");
  EXPECT_NE(env.ui.transcript()[0].text.find("Die Hilfedatei konnte nicht gefunden werden.\r("),
            std::string::npos);
  EXPECT_TRUE(env.shell.opened.empty());

  // The file is written in capitals, yet it is still found under the lower-case path, and that
  // path is what gets opened.
  test::writeFile(env.programFolder() / "GERMAN.CHM", "help");  // letter case does not matter
  env.addin.RibbonHandler(std::make_shared<FakeControl>("Help"));
  ShowHelp(env.ctx(), "frmPhrases");
  // With the SaveEmails setting on, frmSwapOut maps to the saveemails topic.
  env.ctx().settings.setBool("General", "SaveEmails", true);
  ShowHelp(env.ctx(), "frmSwapOut");
  EXPECT_EQ(env.shell.opened,
            (std::vector<std::string>{path + "::/htm/start.html",
                                      path + "::/htm/options.html#warnmissingattachment",
                                      path + "::/htm/saveemails.html"}));
}

TEST(Ribbon, ModifierKeysAreReadAtTheMoment) {
  AddinEnvironment env;
  env.attach();
  EXPECT_FALSE(GetShiftKey(env.ctx()));
  // Each set call replaces both flags, SHIFT first and CTRL second, and the getters read them at
  // the moment of the call.
  env.keys.set(true, false);
  EXPECT_TRUE(GetShiftKey(env.ctx()));
  EXPECT_FALSE(GetCtrlKey(env.ctx()));
  env.keys.set(false, true);
  EXPECT_TRUE(GetCtrlKey(env.ctx()));
}

}  // namespace
}  // namespace qb
