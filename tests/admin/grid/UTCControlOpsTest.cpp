// The UI-test wrappers' operations on the tree grid (through its mediator) and on the other
// controls: finding rows, writing cells, radio buttons, combo and list boxes, named children and
// tree paths.
#include "TestMediator.h"
#include "VelmSpin.h"
#include "utc/UTCWrapper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTreeWidget>

#include <stdexcept>

using namespace gridtest;

namespace {

// A wrapper whose request carries p2 and p3.
struct Wrapper : TUTCGenericWrapper {
  // Lives inside the wrapper because SetParams is handed its address. The destructor withdraws
  // that pointer before the member is destroyed. What p2 and p3 mean depends on the operation:
  // usually column and value, but the list box takes its item from p2.
  TUTCRequest request;
  Wrapper(const QString& p2, const QString& p3 = QString()) {
    request.p2 = p2.toUtf8();
    request.p3 = p3.toUtf8();
    SetParams(&request);
  }
  ~Wrapper() override { SetParams(nullptr); }
};

// Counts the mediator's editor preparations and custom-editor writes.
class OpsMediator : public TestMediator {
 public:
  int editControls = 0;
  QString customValue;
  // Only counts the calls; the editor that the grid proposes is left as it is.
  void SetCellEditControl(TVedavoGrid*, int, TRowData, TEditType, QWidget*&) override { ++editControls; }
  // Takes the text from the editor itself, so a test sees whether it was filled beforehand, and
  // passes it on to SetCellValue so that the write also appears in the trace. The null grid does
  // no harm, as that method ignores the argument.
  void SetCustomEditorCellValue(TVedavoGrid*, QWidget* editor, int tag, TRowData row) override {
    if (auto* e = qobject_cast<QLineEdit*>(editor)) customValue = e->text();
    SetCellValue(nullptr, tag, row, customValue);
  }
};

// Works with its own med2 instead of the inherited med. "alpha" stands in rows 0 and 2 so that
// first and last match can be told apart, and "Alpha" in row 3 checks for case. The rows are added
// before the grid gets the mediator.
struct GridOps : GridFixture {
  OpsMediator med2;
  void SetUp() override {
    GridFixture::SetUp();
    med2.Add(nullptr, "alpha", 1);
    med2.Add(nullptr, "beta", 2);
    med2.Add(nullptr, "alpha", 3);
    med2.Add(nullptr, "Alpha", 4);
    grid->SetMediator(&med2);
    Show();
  }
  // The position in the list is the column number. "Num" differs from both the caption "Number"
  // and the persistent tag "num", so a lookup through the wrong kind of name fails.
  const QStringList names{"Name", "Num", "Flag"};  // the wrapper's column-name table
};

}  // namespace

TEST_F(GridOps, ColumnsAreFoundByCaptionAndCellsReadThroughTheMediator) {
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetColIndex(grid, "Number"), 1);
  // Captions are compared with regard to case.
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetColIndex(grid, "number"), -1);
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(grid, 0, 1), "beta");
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(grid, 1, 3), "4");
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(grid, 0, 9), "");  // no such row
  grid->Columns()->AllItems(1)->SetVisible(false);
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(grid, 1, 3), "");  // hidden column
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetColIndex(grid, "Flag"), 2);  // hidden columns count
}

TEST_F(GridOps, FindRowSelectsTheFirstMatchAndFindInGridTheLast) {
  // Rows 0 and 2 both match; the search stops at the first and makes it the current row.
  EXPECT_EQ(TUTCGenericWrapper::PvGridFindRow(grid, 0, "alpha"), 0);
  EXPECT_EQ(CurrentName(), "alpha");
  EXPECT_EQ(TUTCGenericWrapper::PvGridFindRow(grid, 0, "gamma"), -1);
  {
    Wrapper w("Name", "beta");
    // The table turns "Name" into column 0, and "beta" is then found in row 1.
    EXPECT_TRUE(w.DoPvTableFind(grid, names));
    EXPECT_EQ(grid->DataRow(), 1);
  }
  {
    Wrapper w("Nom", "beta");  // not in the table
    EXPECT_FALSE(w.DoPvTableFind(grid, names));
  }
  {
    Wrapper w("name", "alpha");  // a persistent tag; exact, so "Alpha" does not match
    EXPECT_TRUE(w.FindInVedavoGrid(grid));
    // Unlike PvGridFindRow, this search ends on the last match, row 2 instead of row 0, and also
    // moves the current column.
    EXPECT_EQ(grid->DataRow(), 2);
    EXPECT_EQ(grid->Col(), 0);
  }
  {
    Wrapper w("nosuchtag", "alpha");
    EXPECT_FALSE(w.FindInVedavoGrid(grid));
  }
}

TEST_F(GridOps, CellsAreWrittenOnlyThroughTheMediator) {
  TUTCGenericWrapper::PvGridSetText(grid, 0, 1, "bravo");
  // Writing a cell prepares its editor once, as a user's edit would, before the value reaches the
  // mediator.
  EXPECT_EQ(med2.editControls, 1);
  EXPECT_EQ(med2.trace.back(), "Set 0 beta=bravo");
  TUTCGenericWrapper::PvGridSafeSetText(grid, 0, 1, "bravo");  // unchanged: nothing written
  EXPECT_EQ(med2.trace.size(), 1u);
  TUTCGenericWrapper::PvGridSafeSetText(grid, 1, 1, "20");
  // The value changes from 2 to 20, so this one is written. The trace says "bravo" because the
  // first write renamed the node.
  EXPECT_EQ(med2.trace.back(), "Set 1 bravo=20");

  // The current row's cell of a named column.
  TUTCGenericWrapper::PvGridFindRow(grid, 0, "alpha");
  {
    Wrapper w("Num", "11");
    EXPECT_TRUE(w.DoPvTableSet(grid, names));
    EXPECT_EQ(med2.trace.back(), "Set 1 alpha=11");
    // The write goes to row 0, made current by the search above, and takes the current column
    // along to the one written.
    EXPECT_EQ(grid->Col(), 1);
  }
  {
    Wrapper w("Other", "11");
    EXPECT_FALSE(w.DoPvTableSet(grid, names));
  }
  // A hidden column answers true and changes nothing.
  grid->Columns()->AllItems(2)->SetVisible(false);
  // Remembered so that the true answer below can be told from an actual write.
  const size_t writes = med2.trace.size();
  {
    Wrapper w("Flag", "true");
    EXPECT_TRUE(w.DoPvTableSet(grid, names));
  }
  EXPECT_EQ(med2.trace.size(), writes);
}

TEST_F(GridOps, ACustomEditorGetsTheTextBeforeTheMediatorTakesIt) {
  auto* editor = new QLineEdit(form.get());
  editor->hide();
  TVedavoGridColumn* name = grid->Columns()->AllItems(0);
  name->SetEditType(TEditType::etCustomEdit);
  name->SetEditorControl(editor);
  TUTCGenericWrapper::PvGridSetCustomText(grid, 0, 2, "gamma");
  // The order is editor first, mediator second: customValue is read from this edit, so it could
  // not be "gamma" if the text arrived later.
  EXPECT_EQ(editor->text(), "gamma");
  EXPECT_EQ(med2.customValue, "gamma");
  EXPECT_EQ(med2.trace.back(), "Set 0 alpha=gamma");

  auto* spin = new VelmGrid::TVelmSpinEdit(form.get());
  spin->hide();
  TVedavoGridColumn* num = grid->Columns()->AllItems(1);
  num->SetEditType(TEditType::etVelmSpinEdit);
  num->SetEditorControl(spin);
  // A spin editor needs a number, so other text raises an exception instead of being written as 0.
  EXPECT_THROW(TUTCGenericWrapper::PvGridSetCustomText(grid, 1, 2, "many"), std::invalid_argument);
  // Without an editor control nothing is written.
  const size_t writes = med2.trace.size();
  TUTCGenericWrapper::PvGridSetCustomText(grid, 2, 2, "true");
  EXPECT_EQ(med2.trace.size(), writes);
}

TEST(ControlOps, RadioComboAndCheckBoxesImitateTheUser) {
  QWidget form;
  auto* radio = new QRadioButton(&form);
  EXPECT_EQ(TUTCGenericWrapper::SelectRadioButton(radio), 0);
  EXPECT_TRUE(radio->isChecked());
  auto* off = new QRadioButton(&form);
  off->setEnabled(false);
  // The answer is a code, 0 for done and -1 for refused, so it must not be read as a boolean.
  EXPECT_EQ(TUTCGenericWrapper::SelectRadioButton(off), -1);

  auto* combo = new QComboBox(&form);
  combo->addItems({"One", "Two"});
  // Qt emits activated only for a user's choice, not for setCurrentIndex, so the count shows that
  // the wrapper imitates the user.
  QSignalSpy activated(combo, &QComboBox::activated);
  EXPECT_EQ(TUTCGenericWrapper::SelectComboItem(combo, 1), 0);
  EXPECT_EQ(activated.count(), 1);
  // Two items have the indexes 0 and 1, so 2 is just past the end.
  EXPECT_EQ(TUTCGenericWrapper::SelectComboItem(combo, 2), -1);
  // A value differing from an item only in case selects it, but does not read back.
  EXPECT_FALSE(TUTCGenericWrapper::SetText(combo, "one"));
  // "one" selects "One", but the text then read back is "One", which is not equal to what was
  // asked for; hence the false above.
  EXPECT_EQ(combo->currentIndex(), 0);

  auto* box = new QCheckBox(&form);
  EXPECT_TRUE(TUTCGenericWrapper::CheckBox(box));
  EXPECT_TRUE(box->isChecked());
  // With a wanted state the answer is 0 or -1; the form with the box alone answers true or false.
  EXPECT_EQ(TUTCGenericWrapper::CheckBox(box, false), 0);
  EXPECT_FALSE(box->isChecked());
  box->setEnabled(false);
  EXPECT_FALSE(TUTCGenericWrapper::CheckBox(box));
  EXPECT_EQ(TUTCGenericWrapper::CheckBox(box, true), -1);
  EXPECT_FALSE(box->isChecked());

  auto* list = new QListWidget(&form);
  list->addItems({"Red", "Green"});
  QSignalSpy clicked(list, &QListWidget::itemClicked);
  Wrapper green("green");
  // "green" matches "Green" without regard to case, and the selection also arrives as a click.
  EXPECT_TRUE(green.SelectListBox(list));
  EXPECT_EQ(list->currentRow(), 1);
  EXPECT_EQ(clicked.count(), 1);
  Wrapper blue("Blue");
  EXPECT_FALSE(blue.SelectListBox(list));
}

TEST(ControlOps, NamedChildrenAreSetAlsoInsideNestedContainers) {
  QWidget form;
  auto* direct = new QLineEdit(&form);
  direct->setObjectName("edName");
  auto* panel = new QWidget(&form);
  auto* nested = new QCheckBox(panel);
  nested->setObjectName("cbNested");
  EXPECT_TRUE(TUTCGenericWrapper::UTCSetChildControl(&form, "edName", "Smith"));
  EXPECT_EQ(direct->text(), "Smith");
  // The check box is a grandchild of the form, so the search has to go down through the panel. Its
  // state is given as text.
  EXPECT_TRUE(TUTCGenericWrapper::UTCSetChildControl(&form, "cbNested", "true"));
  EXPECT_TRUE(nested->isChecked());
  EXPECT_THROW(TUTCGenericWrapper::UTCSetChildControl(&form, "cbNested", "perhaps"), std::invalid_argument);
  // An unknown name also answers true, so the result does not prove that a control was set.
  EXPECT_TRUE(TUTCGenericWrapper::UTCSetChildControl(&form, "nothing", "x"));
}

TEST(ControlOps, TreePathsAreSplitLikeDelimitedTextAndWalkedByExactNames) {
  struct Case {
    const char* text;
    QStringList names;
  } cases[] = {
      {"a\\b", {"a", "b"}},
      {"a\\b c", {"a", "b", "c"}},           // a blank ends a name
      {"a\\\"b c\"", {"a", "b c"}},          // unless it is quoted
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},  // a doubled quote stands for itself
      {"a\\", {"a", ""}},
      {"", {}},
  };
  // A trailing delimiter yields an empty last name, while an empty text yields no names at all.
  for (const Case& c : cases)
    EXPECT_EQ(TUTCGenericWrapper::SplitDelimitedText(QString::fromUtf8(c.text), '\\', '"'), c.names) << c.text;

  QTreeWidget tree;
  auto* root = new QTreeWidgetItem(&tree, QStringList{"Root"});
  auto* site = new QTreeWidgetItem(root, QStringList{"Site A"});
  new QTreeWidgetItem(site, QStringList{"Leaf"});
  // The leading delimiter is optional: the last call below starts directly with Root. The quotes
  // keep "Site A" together as one name.
  EXPECT_TRUE(TUTCGenericWrapper::SelectNodeByPath(&tree, '\\', '"', "\\Root\\\"Site A\""));
  EXPECT_EQ(tree.currentItem(), site);
  EXPECT_TRUE(site->isExpanded());
  // Without quotes the path splits into Root, Site and A, and no child is called just "Site".
  EXPECT_FALSE(TUTCGenericWrapper::SelectNodeByPath(&tree, '\\', '"', "Root\\Site A"));  // looks for "Site"
  EXPECT_FALSE(TUTCGenericWrapper::SelectNodeByPath(&tree, '\\', '"', "root"));          // exact text
  EXPECT_FALSE(TUTCGenericWrapper::SelectNodeByPath(&tree, '\\', '"', ""));
  EXPECT_TRUE(TUTCGenericWrapper::SelectNodeByPath(&tree, '\\', '"', "Root\\\"Site A\"\\Leaf"));
}
