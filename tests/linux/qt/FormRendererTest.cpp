// The renderer against real widgets: what code sets shows in the widget, and what a person does
// to the widget reaches the runtime as the event a script raises.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>

#include "AllKindsForm.h"
#include "forms/UserActions.h"
#include "forms/WindowFlags.h"
#include "linux/qt/ControlView.h"
#include "linux/qt/QtUserInterface.h"
#include "support/TempDir.h"

namespace qb::qt::test {
namespace {

using forms::ControlKind;

// Each test runs against one frmAllKinds at a time, held in current; show() swaps in a fresh form
// and window, and the destructor unloads whatever form is still loaded and flushes its deferred
// deletion.
struct FormRendererTest : public ::testing::Test {
  ~FormRendererTest() override { closeForm(); }

  // Dereferences current, so it is only valid after show() or a direct make_unique.
  frmAllKinds& form() { return *current; }
  // A fresh form on screen, modeless, so the test drives its window.
  void show() {
    closeForm();
    current = std::make_unique<frmAllKinds>(forms);
    // Modeless, so show() returns at once and the test can drive the window; a modal show would
    // block in its own event loop.
    ASSERT_TRUE(form().show(forms::ShowMode::Modeless));
    // windowOf maps the form to the FormWindow rendering it; widget lookups below go through it.
    window = ui.windowOf(form());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  }
  template <class W>
  W* widget(const std::string& name) {
    // qobject_cast gives nullptr when the widget behind the name is of another Qt type, so a wrong
    // widget class is reported with the control's name.
    auto* w = qobject_cast<W*>(window->widgetOf(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // PageTwo is index 1; rows for the controls on that page call this so those controls are on
  // screen before they are clicked.
  void showPage(int page) { form().get<forms::MultiPage>("MultiPageMain").setValue(page); }
  void closeForm() {
    // A form a test already closed, for instance through its close box, is not unloaded twice.
    if (current && current->loaded()) current->unload();
    current.reset();
    QCoreApplication::processEvents();  // the closed window's deferred deletion
  }

  // Declaration order matters: forms is built from ui and flags, which must already exist.
  QtUserInterface ui;
  forms::MemoryWindowFlags flags;
  forms::Forms forms{ui, flags};
  std::unique_ptr<frmAllKinds> current;
  FormWindow* window = nullptr;
};

// One table row per control kind, run in this order by the table test; a null runtimeHolds is
// skipped.
struct Row {
  const char* what;
  std::function<void(FormRendererTest&)> codeSets;      // a property set in code ...
  std::function<void(FormRendererTest&)> widgetShows;   // ... shows in the widget
  std::function<void(FormRendererTest&)> personActs;    // a person's action on the widget ...
  std::vector<std::string> events;                      // ... raises these events
  std::function<void(FormRendererTest&)> runtimeHolds;  // ... and the runtime holds this
};

// Where a person clicks a check box or option button: on its box, at the left.
void clickBox(QAbstractButton* button) {
  // x = 6 lands on the indicator rather than the text, at half the button's height.
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

QPoint rowCenter(QTreeWidget* tree, int row) {
  // The centre of the row's rect, in viewport coordinates, so the click is sent to the viewport.
  return tree->visualItemRect(tree->topLevelItem(row)).center();
}

std::vector<Row> rows() {
  return {
      {"Label: caption as plain text; a click is Click",
       [](FormRendererTest& f) { f.form().control("LabelName").setCaption("<b>Tom & Jerry</b>"); },
       [](FormRendererTest& f) {
         auto* label = f.widget<QLabel>("LabelName");
         EXPECT_EQ(label->text(), "<b>Tom && Jerry</b>");  // a buddy's label doubles "&"
         // Plain text, so the tags show literally instead of making the text bold.
         EXPECT_EQ(label->textFormat(), Qt::PlainText);
       },
       [](FormRendererTest& f) {
         QTest::mouseClick(f.widget<QLabel>("LabelName"), Qt::LeftButton);
       },
       {"LabelName_Click"},
       nullptr},
      {"TextBox: text set in code shows; typing is Change per key",
       [](FormRendererTest& f) { f.form().get<forms::TextBox>("TextBoxName").setText("Hello"); },
       [](FormRendererTest& f) { EXPECT_EQ(f.widget<QLineEdit>("TextBoxName")->text(), "Hello"); },
       [](FormRendererTest& f) {
         auto* edit = f.widget<QLineEdit>("TextBoxName");
         edit->setFocus();
         // Moves the cursor to the end without selecting, so the two keys append: "Hello" becomes
         // "Helloab", with one Change per key.
         edit->end(false);
         QTest::keyClicks(edit, "ab");
       },
       {"TextBoxName_Change", "TextBoxName_Change"},
       [](FormRendererTest& f) {
         EXPECT_EQ(f.form().get<forms::TextBox>("TextBoxName").text(), "Helloab");
       }},
      {"TextBox multi-line: CR LF lines show as lines; typing keeps CR LF",
       [](FormRendererTest& f) { f.form().get<forms::TextBox>("TextBoxNotes").setText("a\r\nb"); },
       [](FormRendererTest& f) {
         // CR LF from the runtime shows as one newline; the typed "c" comes back to the runtime
         // with the CR LF restored.
         EXPECT_EQ(f.widget<QPlainTextEdit>("TextBoxNotes")->toPlainText(), "a\nb");
       },
       [](FormRendererTest& f) {
         auto* edit = f.widget<QPlainTextEdit>("TextBoxNotes");
         edit->setFocus();
         edit->moveCursor(QTextCursor::End);
         QTest::keyClick(edit, Qt::Key_C);
       },
       {"TextBoxNotes_Change"},
       [](FormRendererTest& f) {
         EXPECT_EQ(f.form().get<forms::TextBox>("TextBoxNotes").text(), "a\r\nbc");
       }},
      {"TextBox with a password character hides what is typed; Locked makes it read-only",
       [](FormRendererTest& f) { f.form().control("TextBoxPassword").setLocked(true); },
       [](FormRendererTest& f) {
         auto* edit = f.widget<QLineEdit>("TextBoxPassword");
         EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
         // Read-only, so the typed "x" below changes nothing and raises no event.
         EXPECT_TRUE(edit->isReadOnly());
       },
       [](FormRendererTest& f) { QTest::keyClicks(f.widget<QLineEdit>("TextBoxPassword"), "x"); },
       {},
       [](FormRendererTest& f) {
         EXPECT_EQ(f.form().get<forms::TextBox>("TextBoxPassword").text(), "");
       }},
      {"ComboBox (free text): list and text show; a row chosen by key is Change and Click",
       [](FormRendererTest& f) {
         auto& combo = f.form().get<forms::ComboBox>("ComboBoxFree");
         combo.setList({{"one"}, {"two"}, {"three"}});
         combo.setText("two");
       },
       [](FormRendererTest& f) {
         auto* box = f.widget<QComboBox>("ComboBoxFree");
         EXPECT_TRUE(box->isEditable());
         EXPECT_EQ(box->count(), 3);
         EXPECT_EQ(box->currentText(), "two");
       },
       [](FormRendererTest& f) {
         auto* box = f.widget<QComboBox>("ComboBoxFree");
         box->setFocus();
         // Down moves from "two" (index 1) to "three" (index 2); Change is raised before Click.
         QTest::keyClick(box, Qt::Key_Down);
       },
       {"ComboBoxFree_Change", "ComboBoxFree_Click"},
       [](FormRendererTest& f) {
         EXPECT_EQ(f.form().get<forms::ComboBox>("ComboBoxFree").text(), "three");
       }},
      {"ComboBox (drop-down list): not editable; a row chosen is Change and Click",
       [](FormRendererTest& f) {
         auto& combo = f.form().get<forms::ComboBox>("ComboBoxList");
         combo.setList({{"red"}, {"green"}});
         combo.setListIndex(1);
       },
       [](FormRendererTest& f) {
         auto* box = f.widget<QComboBox>("ComboBoxList");
         EXPECT_FALSE(box->isEditable());
         EXPECT_EQ(box->currentIndex(), 1);
       },
       [](FormRendererTest& f) {
         auto* box = f.widget<QComboBox>("ComboBoxList");
         box->setFocus();
         // Up moves from index 1 to index 0.
         QTest::keyClick(box, Qt::Key_Up);
       },
       {"ComboBoxList_Change", "ComboBoxList_Click"},
       [](FormRendererTest& f) {
         EXPECT_EQ(f.form().get<forms::ComboBox>("ComboBoxList").listIndex(), 0);
       }},
      {"ListBox: columns, a hidden column, the chosen row; a click on a row is Change and Click",
       [](FormRendererTest& f) {
         f.showPage(1);
         auto& list = f.form().get<forms::ListBox>("ListBoxFiles");
         list.setColumnCount(3);
         // 60 points for column 0, and 0 for column 1, which hides it; column 2 gets no width
         // here. At 96 dpi, 60 pt is 60 * 96 / 72 = 80 pixels.
         list.setColumnWidths("60 pt;0");
         list.setList({{"a.pdf", "id1", "12 KB"}, {"b.doc", "id2", "3 KB"}});
         list.setListIndex(1);
       },
       [](FormRendererTest& f) {
         auto* tree = f.widget<QTreeWidget>("ListBoxFiles");
         ASSERT_EQ(tree->topLevelItemCount(), 2);
         EXPECT_EQ(tree->columnCount(), 3);
         EXPECT_EQ(tree->topLevelItem(1)->text(2), "3 KB");
         EXPECT_TRUE(tree->isColumnHidden(1));
         EXPECT_EQ(tree->columnWidth(0), qRound(60 * tree->logicalDpiX() / 72.0));
         // listIndex 1 set in code selects row 1 only.
         EXPECT_TRUE(tree->topLevelItem(1)->isSelected());
         EXPECT_FALSE(tree->topLevelItem(0)->isSelected());
       },
       [](FormRendererTest& f) {
         auto* tree = f.widget<QTreeWidget>("ListBoxFiles");
         QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rowCenter(tree, 0));
       },
       {"ListBoxFiles_Change", "ListBoxFiles_Click"},
       [](FormRendererTest& f) {
         EXPECT_EQ(f.form().get<forms::ListBox>("ListBoxFiles").listIndex(), 0);
       }},
      {"ListBox (multi-select): selected rows show; a click marks one more row",
       [](FormRendererTest& f) {
         f.showPage(1);
         auto& list = f.form().get<forms::ListBox>("ListBoxMulti");
         list.setList({{"x"}, {"y"}, {"z"}});
         list.setSelected(2, true);
       },
       [](FormRendererTest& f) {
         auto* tree = f.widget<QTreeWidget>("ListBoxMulti");
         EXPECT_EQ(tree->selectionMode(), QAbstractItemView::MultiSelection);
         EXPECT_TRUE(tree->topLevelItem(2)->isSelected());
       },
       [](FormRendererTest& f) {
         auto* tree = f.widget<QTreeWidget>("ListBoxMulti");
         // In multi-select mode a click adds row 0 to row 2's selection, giving {0, 2}, and raises
         // Change without Click.
         QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rowCenter(tree, 0));
       },
       {"ListBoxMulti_Change"},
       [](FormRendererTest& f) {
         auto& list = f.form().get<forms::ListBox>("ListBoxMulti");
         EXPECT_EQ(list.selectedRows(), (std::vector<int>{0, 2}));
       }},
      {"CheckBox: the value shows; a click is Change and Click and clears it",
       [](FormRendererTest& f) { f.form().get<forms::CheckBox>("CheckBoxActive").setValue(true); },
       [](FormRendererTest& f) { EXPECT_TRUE(f.widget<QCheckBox>("CheckBoxActive")->isChecked()); },
       [](FormRendererTest& f) { clickBox(f.widget<QCheckBox>("CheckBoxActive")); },
       {"CheckBoxActive_Change", "CheckBoxActive_Click"},
       [](FormRendererTest& f) {
         EXPECT_FALSE(f.form().get<forms::CheckBox>("CheckBoxActive").value());
         EXPECT_FALSE(f.widget<QCheckBox>("CheckBoxActive")->isChecked());
       }},
      {"OptionButton in a Frame: the chosen one shows; a click moves the choice in the group",
       [](FormRendererTest& f) {
         f.form().control("FrameMode").setCaption("Mode & more");
         f.form().get<forms::OptionButton>("OptionButtonMove").setValue(true);
       },
       [](FormRendererTest& f) {
         // The frame's "&" is doubled as the label's was, so it shows instead of marking an
         // accelerator.
         EXPECT_EQ(f.widget<QGroupBox>("FrameMode")->title(), "Mode && more");
         EXPECT_TRUE(f.widget<QRadioButton>("OptionButtonMove")->isChecked());
       },
       [](FormRendererTest& f) { clickBox(f.widget<QRadioButton>("OptionButtonCopy")); },
       {"OptionButtonMove_Change", "OptionButtonCopy_Change", "OptionButtonCopy_Click"},
       [](FormRendererTest& f) {
         EXPECT_TRUE(f.widget<QRadioButton>("OptionButtonCopy")->isChecked());
         EXPECT_FALSE(f.widget<QRadioButton>("OptionButtonMove")->isChecked());
       }},
      {"CommandButton: caption with its accelerator underlined; a click is Click",
       [](FormRendererTest& f) {
         auto& ok = f.form().control("CommandButtonOK");
         ok.setCaption("Save & close");
         ok.setAccelerator("c");
       },
       [](FormRendererTest& f) {
         auto* button = f.widget<QPushButton>("CommandButtonOK");
         // The literal "&" is doubled and a single "&" is put before the accelerator letter c.
         EXPECT_EQ(button->text(), "Save && &close");
         // OK is default because the form's constructor called setDefault(true).
         EXPECT_TRUE(button->isDefault());
       },
       [](FormRendererTest& f) {
         QTest::mouseClick(f.widget<QPushButton>("CommandButtonOK"), Qt::LeftButton);
       },
       {"CommandButtonOK_Click"},
       nullptr},
      {"MultiPage: the page shown and the page captions; a click on a tab is Change",
       [](FormRendererTest& f) {
         auto& pages = f.form().get<forms::MultiPage>("MultiPageMain");
         pages.page(1).caption = "Files";
         // The caption is written straight into the page data, so pagesChanged() is what tells the
         // renderer to refresh the tabs.
         pages.pagesChanged();
         pages.setValue(1);
       },
       [](FormRendererTest& f) {
         auto* tabs = f.widget<QTabWidget>("MultiPageMain");
         EXPECT_EQ(tabs->currentIndex(), 1);
         EXPECT_EQ(tabs->tabText(1), "Files");
       },
       [](FormRendererTest& f) {
         QTabBar* bar = f.widget<QTabWidget>("MultiPageMain")->tabBar();
         QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
       },
       {"MultiPageMain_Change"},
       [](FormRendererTest& f) {
         EXPECT_EQ(f.form().get<forms::MultiPage>("MultiPageMain").value(), 0);
       }},
      {"MultiPage: a hidden tab that Qt makes current by itself changes nothing",
       [](FormRendererTest& f) {
         auto& pages = f.form().get<forms::MultiPage>("MultiPageMain");
         pages.page(0).visible = false;
         pages.pagesChanged();
         pages.setValue(1);
       },
       [](FormRendererTest& f) {
         EXPECT_EQ(f.widget<QTabWidget>("MultiPageMain")->currentIndex(), 1);
       },
       [](FormRendererTest& f) { f.widget<QTabWidget>("MultiPageMain")->setCurrentIndex(0); },
       {},
       [](FormRendererTest& f) {
         EXPECT_EQ(f.form().get<forms::MultiPage>("MultiPageMain").value(), 1);
         EXPECT_EQ(f.widget<QTabWidget>("MultiPageMain")->currentIndex(), 1);
       }},
      {"SpinButton: value and range show; the down arrow is Change",
       [](FormRendererTest& f) {
         f.showPage(1);
         auto& spin = f.form().get<forms::SpinButton>("SpinButtonCount");
         spin.setRange(0, 5);
         spin.setValue(5);
       },
       [](FormRendererTest& f) {
         QWidget* spin = f.window->widgetOf("SpinButtonCount");
         EXPECT_EQ(spin->property("value").toInt(), 5);
         EXPECT_EQ(spin->property("maximum").toInt(), 5);
         // At value 5 with maximum 5 the up arrow is disabled; the down arrow then steps to 4.
         EXPECT_FALSE(spin->findChild<QToolButton*>("up")->isEnabled());
       },
       [](FormRendererTest& f) {
         QWidget* spin = f.window->widgetOf("SpinButtonCount");
         QTest::mouseClick(spin->findChild<QToolButton*>("down"), Qt::LeftButton);
       },
       {"SpinButtonCount_Change"},
       [](FormRendererTest& f) {
         EXPECT_EQ(f.form().get<forms::SpinButton>("SpinButtonCount").value(), 4);
       }},
      {"Image: the picture shows; a click is Click",
       [](FormRendererTest& f) {
         f.showPage(1);
         // Static, so the folder and the PNG in it outlive this lambda and stay on disk for the
         // rest of the run.
         static qb::test::TempDir dir;
         const std::string path = (dir.path() / "dot.png").string();
         // A 4 x 3 picture, so the pixmap's size proves the file was loaded.
         QImage dot(4, 3, QImage::Format_RGB32);
         dot.fill(Qt::red);
         ASSERT_TRUE(dot.save(QString::fromStdString(path)));
         f.form().get<forms::Image>("ImagePicture").setPicture(path);
       },
       [](FormRendererTest& f) {
         auto* image = f.widget<QLabel>("ImagePicture");
         EXPECT_EQ(image->pixmap().size(), QSize(4, 3));
       },
       [](FormRendererTest& f) {
         QTest::mouseClick(f.widget<QLabel>("ImagePicture"), Qt::LeftButton);
       },
       {"ImagePicture_Click"},
       nullptr},
  };
}

TEST_F(FormRendererTest, EveryKindShowsWhatCodeSetsAndRaisesWhatAPersonDoes) {
  for (const Row& row : rows()) {
    // All rows share one test; SCOPED_TRACE tags any failure with the row's description.
    SCOPED_TRACE(row.what);
    // Each row on a form of its own, so one row's focus and values do not leak into the next.
    show();
    row.codeSets(*this);
    row.widgetShows(*this);
    // Cleared after codeSets and widgetShows, so only events raised by the person's action are
    // compared.
    form().log.clear();
    row.personActs(*this);
    EXPECT_EQ(form().log, row.events);
    if (row.runtimeHolds) row.runtimeHolds(*this);
  }
}

TEST_F(FormRendererTest, SharedPropertiesReachTheWidget) {
  show();
  forms::Control& box = form().control("CheckBoxActive");
  box.setControlTipText("<i>Tip</i> & more");
  box.setEnabled(false);
  form().control("LabelName").setVisible(false);
  auto* widget = window->widgetOf("CheckBoxActive");
  EXPECT_FALSE(widget->isEnabled());
  EXPECT_FALSE(window->widgetOf("LabelName")->isVisible());
  // Shown as the text it is, not as markup.
  EXPECT_TRUE(widget->toolTip().contains("&lt;i&gt;Tip&lt;/i&gt; &amp; more"))
      << widget->toolTip().toStdString();
  // Enabled again but Locked: the click reaches the widget, yet no event is logged and the box
  // stays unchecked.
  box.setEnabled(true);
  box.setLocked(true);
  clickBox(qobject_cast<QAbstractButton*>(widget));
  EXPECT_TRUE(form().log.empty());
  EXPECT_FALSE(qobject_cast<QAbstractButton*>(widget)->isChecked());
}

TEST_F(FormRendererTest, KeysReachTheFormsButtonsAndAccelerators) {
  show();
  auto& copy = form().get<forms::OptionButton>("OptionButtonCopy");
  copy.setCaption("Kopieren");
  copy.setAccelerator("k");
  // The accelerator k matches the capital K, so "&" is put before it.
  EXPECT_EQ(qobject_cast<QAbstractButton*>(window->widgetOf("OptionButtonCopy"))->text(),
            "&Kopieren");
  QWidget* edit = window->widgetOf("TextBoxName");
  edit->setFocus();
  // Alt+K with focus in the text box picks the Copy option through its accelerator.
  QTest::keyClick(edit, Qt::Key_K, Qt::AltModifier);
  EXPECT_TRUE(copy.value());
  form().log.clear();
  // Return presses the default button OK and Escape the cancel button, each logging its Click,
  // even with focus in a text box.
  QTest::keyClick(edit, Qt::Key_Return);
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_EQ(form().log,
            (std::vector<std::string>{"CommandButtonOK_Click", "CommandButtonCancel_Click"}));
}

TEST_F(FormRendererTest, TheCloseBoxAsksTheFormAndTabFollowsCreationOrder) {
  show();
  QWidget* name = window->widgetOf("TextBoxName");
  name->setFocus();
  // Tab goes to the next control in the order the constructor added them.
  QTest::keyClick(name, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), window->widgetOf("TextBoxNotes"));
  EXPECT_EQ(form().activeControl(), &form().control("TextBoxNotes"));
  // The close box asks the form: UserForm_QueryClose gets vbFormControlMenu, and since nothing
  // cancels, the form unloads and its window is gone.
  window->close();
  EXPECT_EQ(form().closeModes, (std::vector<int>{forms::vbFormControlMenu}));
  EXPECT_FALSE(form().loaded());
  EXPECT_EQ(ui.windowOf(form()), nullptr);
}

TEST_F(FormRendererTest, PlacedControlsStandWhereTheFormPutsThemInPointsAtTheScreensDpi) {
  current = std::make_unique<frmAllKinds>(forms);
  // Geometry is in points, set before the form is shown; with 72 points per inch, at 96 dpi {72,
  // 36, 90, 18} becomes {96, 48, 120, 24} pixels.
  form().control("CommandButtonOK").setGeometry({72, 36, 90, 18});
  ASSERT_TRUE(form().show(forms::ShowMode::Modeless));
  window = ui.windowOf(form());
  const double pixelsPerPoint = window->logicalDpiX() / 72.0;
  EXPECT_EQ(window->widgetOf("CommandButtonOK")->geometry(),
            QRect(qRound(72 * pixelsPerPoint), qRound(36 * pixelsPerPoint),
                  qRound(90 * pixelsPerPoint), qRound(18 * pixelsPerPoint)));
  // Moving the control after show moves the widget too: 144 pt is 192 px at 96 dpi.
  form().control("CommandButtonOK").setLeft(144);
  EXPECT_EQ(window->widgetOf("CommandButtonOK")->x(), qRound(144 * pixelsPerPoint));
}

TEST_F(FormRendererTest, AButtonWithNeitherCaptionNorPictureShowsItsTip) {
  show();
  auto& button = form().control("CommandButtonCancel");
  // Without caption or picture, the button's text falls back to its tip.
  button.setCaption("");
  button.setControlTipText("Close the window");
  EXPECT_EQ(qobject_cast<QPushButton*>(window->widgetOf("CommandButtonCancel"))->text(),
            "Close the window");
}

TEST_F(FormRendererTest, AnErrorInAHandlerOfAModalFormIsThrownByItsShow) {
  current = std::make_unique<frmAllKinds>(forms);
  // Connected after the logging handler from the constructor; this one throws when OK is clicked.
  form().control("CommandButtonOK").Click.connect([] { throw std::runtime_error("disk full"); });
  // A zero timer runs only once the modal show has entered its event loop, so the click happens
  // while the form is modal.
  QTimer::singleShot(0, [this] {
    QTest::mouseClick(ui.windowOf(form())->widgetOf("CommandButtonOK"), Qt::LeftButton);
  });
  // The error from the handler leaves the modal loop and is rethrown by show(); the form is then
  // not shown.
  EXPECT_THROW(form().show(forms::ShowMode::Modal), std::runtime_error);
  EXPECT_FALSE(form().shown());
  // windowOf gives nullptr once the failed show has torn the window down.
  EXPECT_EQ(ui.windowOf(form()), nullptr);
}

// A kind the renderer has no widget for, and a property a kind does not have.
class Gauge : public forms::Control {
 public:
  // Passes name and parent through, with a kind the renderer does not handle.
  Gauge(forms::Form& form, std::string name, std::string parent)
      : Control(form, std::move(name), static_cast<forms::ControlKind>(99), std::move(parent)) {}
};
class PictureBox : public forms::TextBox {
 public:
  using TextBox::TextBox;
  // Raises a Picture change on a text box, a property its widget does not render.
  void showPicture() { PropertyChanged.emit(forms::Property::Picture); }
};

TEST_F(FormRendererTest, UnknownKindsAndPropertiesFailLoudly) {
  current = std::make_unique<frmAllKinds>(forms);
  // Added after construction, so it gets no logging handlers; the error comes when show() renders
  // the form.
  form().add<Gauge>("GaugeLevel");
  EXPECT_THROW(form().show(forms::ShowMode::Modeless), UnknownFormContent);

  current = std::make_unique<frmAllKinds>(forms);
  auto& box = form().add<PictureBox>("TextBoxPicture");
  ASSERT_TRUE(form().show(forms::ShowMode::Modeless));
  // The shown form accepts the control, and the error comes only when the Picture change reaches
  // the renderer.
  EXPECT_THROW(box.showPicture(), UnknownFormContent);
}

}  // namespace
}  // namespace qb::qt::test
