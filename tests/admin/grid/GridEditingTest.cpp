// Editing flow: which editor a cell gets, the event trace of opening, committing and cancelling
// each editor kind, and the moves that end an edit.
#include "TestMediator.h"
#include "VedavoGridEditors.h"
#include "VelmSpin.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <functional>
#include <memory>

using namespace gridtest;

namespace {

// Adds three hooks to the test mediator: a callback that picks the editor type of a cell, a row
// whose values cannot be read for editing, and trace entries for loading and storing a custom
// editor. All of them write to the inherited trace, so custom editor calls appear among the
// ordinary cell writes in the order they happen.
class EditMediator : public TestMediator {
 public:
  std::function<void(int, Node*, TEditType&)> editType;
  QString unreadableRow;  // a row whose values read for editing are no number and no Boolean
  QVariant GetCellValue(TVedavoGrid* g, int tag, TRowData row, TGetCellValuePurpose p) override {
    // Reads for any other purpose still get the real value, so the row looks normal until an
    // editor asks for it. The tag is not looked at: each column of that row answers "n/a".
    if (p == TGetCellValuePurpose::gvForEdit && static_cast<Node*>(row)->name == unreadableRow) return QString("n/a");
    return TestMediator::GetCellValue(g, tag, row, p);
  }
  void SetCellEditType(TVedavoGrid*, int tag, TRowData row, TEditType& t) override {
    // With no callback set, t keeps the type the grid passed in.
    if (editType) editType(tag, static_cast<Node*>(row), t);
  }
  void GetCustomEditorCellValue(TVedavoGrid*, QWidget* editor, int tag, TRowData row, QWidget*&) override {
    trace.push_back("LoadCustom " + static_cast<Node*>(row)->name.toStdString());
    // An editor of another class is traced but not filled.
    if (auto* e = qobject_cast<QLineEdit*>(editor)) e->setText(static_cast<Node*>(row)->name);
  }
  // Records the text without touching the node, so the row keeps its name after a custom store.
  // The editor must be a QLineEdit, as the cast result is used directly.
  void SetCustomEditorCellValue(TVedavoGrid*, QWidget* editor, int tag, TRowData row) override {
    trace.push_back("StoreCustom " + qobject_cast<QLineEdit*>(editor)->text().toStdString());
  }
};

// Fixture for the editing tests: an editable grid over three rows, with the grid's events and the
// mediator's calls written to one list. The tests compare the whole list, so an extra event, a
// missing one or a changed order all fail.
class Editing : public GridFixture {
 protected:
  EditMediator emed;
  // A reference to the mediator's own list, not a copy: grid events and mediator writes interleave
  // in it, and one clear empties both. It is declared after emed because it binds to a member of
  // it.
  std::vector<std::string>& trace = emed.trace;

  void SetUp() override {
    GridFixture::SetUp();
    // The tests count on these rows: names one, two, three with numbers 1, 2, 3, and the flag set
    // on the second row alone.
    emed.Add(nullptr, "one", 1, false);
    emed.Add(nullptr, "two", 2, true);
    emed.Add(nullptr, "three", 3, false);
    grid->SetOptionOn(pvgEditing, true);
    // The bool is left as it came, so this handler traces the start without refusing it. A test
    // that wants a refusal replaces the handler.
    grid->OnStartEdit = [this](TVedavoGrid*, int tag, TRowData r, bool&) { trace.push_back("StartEdit " + Name(r)); };
    // "save" means the edit is closing to keep its value, not that something was written. An
    // unchanged editor closed with Enter gives this entry with no "Set" after it.
    grid->OnEndEdit = [this](TVedavoGrid*, int, TRowData r, QWidget*, bool& save) {
      trace.push_back("EndEdit " + Name(r) + (save ? " save" : " cancel"));
    };
    grid->OnValueChanged = [this](QObject*) { trace.push_back("ValueChanged"); };
    grid->OnCanChangeCurrentCell = [this](TVedavoGrid*, int, TRowData r, bool&) { trace.push_back("CanChange " + Name(r)); };
    grid->OnCurrentCellChanged = [this](TVedavoGrid*) { trace.push_back("CurrentChanged " + CurrentName()); };
    grid->SetMediator(&emed);
    Show();
    // Drops what attaching the mediator and showing the grid may have recorded, so each test
    // starts from an empty list.
    trace.clear();
  }
  // A null row is traced as "-", so the handlers need no check of their own.
  static std::string Name(TRowData r) { return r ? static_cast<Node*>(r)->name.toStdString() : "-"; }
  void Click(int col, int dataRow) {
    // Row 0 of CellRect is the header, hence the + 1: Click(0, 1) hits CellRect(0, 2), the cell of
    // row "two".
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(col, dataRow + 1).center());
  }
  using Trace = std::vector<std::string>;
};

TEST_F(Editing, DefaultEditorTypedCharacterReplacesTextAndEnterCommits) {
  QTest::keyClick(grid, Qt::Key_X);
  ASSERT_TRUE(grid->EditorMode());
  ASSERT_NE(grid->InplaceEditor(), nullptr);
  // Key_X without Shift arrives as a small x, and it has replaced "one" instead of being added to
  // it.
  EXPECT_EQ(grid->InplaceEditor()->text(), "x");
  QTest::keyClicks(grid->InplaceEditor(), "yz");
  QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
  EXPECT_FALSE(grid->EditorMode());
  // The end of the edit is announced before the value is written, and the change notice comes
  // after the write. The one write carries the finished text, not a write per key.
  EXPECT_EQ(trace, (Trace{"StartEdit one", "EndEdit one save", "Set 0 one=xyz", "ValueChanged"}));
}

TEST_F(Editing, DefaultEditorBackspaceErasesTheTextAndDeleteOpensNothing) {
  QTest::keyClick(grid, Qt::Key_Delete);
  EXPECT_FALSE(grid->EditorMode());
  // Delete must not even ask OnStartEdit, so the trace stays empty and not just the editor closed.
  EXPECT_TRUE(trace.empty());
  QTest::keyClick(grid, Qt::Key_Backspace);
  ASSERT_TRUE(grid->EditorMode());
  EXPECT_EQ(grid->InplaceEditor()->text(), "");
  QTest::keyClicks(grid->InplaceEditor(), "uno");
  QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
  EXPECT_EQ(trace, (Trace{"StartEdit one", "EndEdit one save", "Set 0 one=uno", "ValueChanged"}));
}

TEST_F(Editing, DefaultEditorEnterOpensAndEscapeCancels) {
  QTest::keyClick(grid, Qt::Key_Return);
  ASSERT_TRUE(grid->EditorMode());
  EXPECT_EQ(grid->InplaceEditor()->text(), "one");
  QTest::keyClicks(grid->InplaceEditor(), "q");
  QTest::keyClick(grid->InplaceEditor(), Qt::Key_Escape);
  // Escape alone does not close the grid's own editor, so the cancel is made by this call. The
  // typed q is lost: the trace has no "Set".
  grid->CancelEdit();
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(trace, (Trace{"StartEdit one", "EndEdit one cancel"}));
  trace.clear();
  grid->CancelEdit();  // nothing open: no events
  EXPECT_TRUE(trace.empty());
}

TEST_F(Editing, DownInEditorMovesCurrentRowAndCommits) {
  QTest::keyClick(grid, Qt::Key_F2);
  ASSERT_TRUE(grid->EditorMode());
  // F2 opens with the old text and the typing goes to its end, which gives "one!".
  QTest::keyClicks(grid->InplaceEditor(), "!");
  // The permission to move is asked while the editor is still open; the edit is then ended and
  // stored, and the current cell changes last. A click on another row goes the other way round and
  // ends the edit before it asks.
  QTest::keyClick(grid->InplaceEditor(), Qt::Key_Down);
  EXPECT_EQ(CurrentName(), "two");
  EXPECT_EQ(trace, (Trace{"StartEdit one", "CanChange two", "EndEdit one save", "Set 0 one=one!", "ValueChanged",
                          "CurrentChanged two"}));
}

TEST_F(Editing, StartEditRefusedLeavesGridAsItWas) {
  // Replaces the tracing handler, so the editor mode is what shows the refusal.
  grid->OnStartEdit = [](TVedavoGrid*, int, TRowData, bool& allow) { allow = false; };
  QTest::keyClick(grid, Qt::Key_F2);
  EXPECT_FALSE(grid->EditorMode());
}

TEST_F(Editing, CustomEditEscapeDiscardsEnterWritesOnlyWhenModified) {
  auto* edit = new QLineEdit(form.get());
  edit->hide();
  auto* col = grid->Columns()->FindByTag(kName);
  col->SetEditType(TEditType::etCustomEdit);
  col->SetEditorControl(edit);
  // The current cell stays where it is while its column gets another editor, so the grid has to
  // look at the cell again before F2 can open the new control.
  grid->RefreshCurrentCellInfo();
  QTest::keyClick(grid, Qt::Key_F2);
  ASSERT_TRUE(edit->isVisible());
  EXPECT_EQ(edit->text(), "one");
  // Sizes are compared and not positions: the control lies in the form's coordinates, the cell
  // rectangle in the viewport's.
  EXPECT_EQ(edit->geometry().size(), grid->CellRect(0, 1).size());
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_FALSE(edit->isVisible());
  QTest::keyClick(grid, Qt::Key_F2);
  QTest::keyClick(edit, Qt::Key_Return);  // unmodified: nothing written
  QTest::keyClick(grid, Qt::Key_F2);
  QTest::keyClicks(edit, "+");
  QTest::keyClick(edit, Qt::Key_Return);
  // Three edits in a row: Escape gives a cancel and no change notice; Enter without typing gives a
  // save and ValueChanged but no "Set"; Enter after the plus sign writes "one+" once.
  EXPECT_EQ(trace, (Trace{"StartEdit one", "EndEdit one cancel", "StartEdit one", "EndEdit one save", "ValueChanged",
                          "StartEdit one", "EndEdit one save", "Set 0 one=one+", "ValueChanged"}));
}

TEST_F(Editing, CustomEditTypedCharacterIsFirstInput) {
  auto* edit = new QLineEdit(form.get());
  auto* col = grid->Columns()->FindByTag(kName);
  col->SetEditType(TEditType::etCustomEdit);
  col->SetEditorControl(edit);
  grid->RefreshCurrentCellInfo();
  // The typed key replaces the cell's text, as in the grid's own editor; F2 keeps it.
  QTest::keyClick(grid, Qt::Key_K);
  ASSERT_TRUE(edit->isVisible());
  EXPECT_EQ(edit->text(), "k");
  QTest::keyClicks(edit, "ey");
  EXPECT_EQ(edit->text(), "key");
  // Backspace on the closed cell is the edit's first key too: it erases the text.
  QTest::keyClick(edit, Qt::Key_Escape);
  ASSERT_FALSE(edit->isVisible());
  QTest::keyClick(grid, Qt::Key_Backspace);
  ASSERT_TRUE(edit->isVisible());
  EXPECT_EQ(edit->text(), "");
  QTest::keyClick(edit, Qt::Key_Escape);
  QTest::keyClick(grid, Qt::Key_F2);
  QTest::keyClicks(edit, "s");
  // The "key" typed before was cancelled, so F2 loads "one" again and the s is added to it.
  EXPECT_EQ(edit->text(), "ones");
}

// Tab in a control editor: without pvgTabs the control keeps the key, the focus stays in the cell
// and nothing is stored, although the window has another control Tab could go to; with the
// option it stores and closes like Enter.
TEST_F(Editing, TabInControlMovesOnOnlyWithTabsOption) {
  auto* next = new QLineEdit(form.get());  // next in the window's tab order
  next->setGeometry(0, 300, 100, 18);
  next->show();
  // One control editor to try: the column it goes on, how to make its control, and a change to
  // make in it. The change has to alter the value (the spin box goes from 1 to 2), or a wrong
  // store would leave no "Set" in the trace.
  struct Kind {
    const char* name;
    int tag;
    TEditType type;
    std::function<QWidget*()> make;
    std::function<void(QWidget*)> change;
  };
  const Kind kinds[] = {
      {"custom edit", kName, TEditType::etCustomEdit, [this] { return new QLineEdit(form.get()); },
       [](QWidget* w) { QTest::keyClicks(w, "+t"); }},
      {"combo box", kName, TEditType::etComboBox,
       [this] {
         auto* c = new QComboBox(form.get());
         c->addItems({"one", "uno", "eins"});
         return c;
       },
       [](QWidget* w) { QTest::keyClick(w, Qt::Key_Down); }},
      {"spin edit", kNum, TEditType::etSpinEdit,
       [this] {
         auto* s = new QSpinBox(form.get());
         s->setRange(0, 100);
         return s;
       },
       [](QWidget* w) { QTest::keyClick(w, Qt::Key_Up); }},
  };
  for (const Kind& k : kinds) {
    // Each kind is tried with Tab and with Shift+Tab, as both would move the focus: three kinds,
    // six passes, each with a new control.
    for (Qt::KeyboardModifiers shift : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
      SCOPED_TRACE(testing::Message() << k.name << (shift ? " with Shift" : ""));
      QWidget* control = k.make();
      auto* col = grid->Columns()->FindByTag(k.tag);
      col->SetEditType(k.type);
      col->SetEditorControl(control);
      grid->SetOptionOn(pvgTabs, false);
      // The tag names a column, while this call wants its place among the visible ones, so the
      // place is asked from the column.
      grid->GoToDataCellAt(col->VisibleIndex(), 0, false);
      // The previous pass may have left the focus elsewhere, and F2 has to start from the grid.
      grid->setFocus();
      trace.clear();
      QTest::keyClick(grid, Qt::Key_F2);
      ASSERT_TRUE(control->isVisible());
      k.change(control);
      // Sent to whatever has the focus and not to the control, as a real key press would be. That
      // may be a child of the control, which the focus check below allows for.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, shift);
      QApplication::processEvents();
      EXPECT_TRUE(grid->EditorMode());  // the control kept the key
      EXPECT_TRUE(control->isVisible());
      EXPECT_FALSE(next->hasFocus());
      EXPECT_TRUE(control->hasFocus() || control->isAncestorOf(QApplication::focusWidget()));
      // rfind with position 0 is a test for a prefix: "Set 1 one=2" matches, "StartEdit one" does
      // not.
      const bool stored = std::any_of(trace.begin(), trace.end(), [](const std::string& t) { return t.rfind("Set ", 0) == 0; });
      if (k.type != TEditType::etComboBox) EXPECT_FALSE(stored);  // a combo box writes its choice at once
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      EXPECT_FALSE(grid->EditorMode());
      // The second half opens the same control again with the option on; nothing is changed in it,
      // as this part checks just that Tab closes the editor.
      grid->SetOptionOn(pvgTabs, true);
      QTest::keyClick(grid, Qt::Key_F2);
      ASSERT_TRUE(control->isVisible());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, shift);
      EXPECT_FALSE(grid->EditorMode());
      // Gives the column its default editor back, so the next pass does not start with a column
      // still set to this kind.
      col->SetEditType(TEditType::etDefaultEdit);
    }
  }
}

TEST_F(Editing, ComboChoiceWritesAtOnceAndNotAgainOnClose) {
  auto* combo = new QComboBox(form.get());
  combo->addItems({"one", "uno", "eins"});
  auto* col = grid->Columns()->FindByTag(kName);
  col->SetEditType(TEditType::etComboBox);
  col->SetEditorControl(combo);
  EXPECT_FALSE(combo->isEditable());
  grid->RefreshCurrentCellInfo();
  // Twice: the second time the combo box's list exists from the first.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // The first round ends on row "two", so the second has to come back to the first row; the
    // clear then drops the events of that move.
    grid->GoToDataCellAt(0, 0, false);
    trace.clear();
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_TRUE(combo->isVisible());
    // The first round finds "one" at index 0. It stores "eins", so the second round must load
    // index 2.
    EXPECT_EQ(combo->currentIndex(), round == 0 ? 0 : 2);
    // The list opened by its key, the item chosen in it with the keys: written once the list is gone.
    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    QAbstractItemView* list = combo->view();
    // The list may come up with a delay, so the test waits for it before sending it keys.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }));
    // The first round goes down from 0 to 2 and picks "eins", the second goes up from 2 to 1 and
    // picks "uno". Between them the loops cover both directions.
    const int target = round == 0 ? 2 : 1;
    while (list->currentIndex().row() < target) QTest::keyClick(list, Qt::Key_Down);
    while (list->currentIndex().row() > target) QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    const std::string set = round == 0 ? "Set 0 one=eins" : "Set 0 eins=uno";
    // The write follows the closing of the list and may need the event loop to run, hence a wait
    // instead of a direct check.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !trace.empty() && trace.back() == set; })) << (trace.empty() ? "" : trace.back());
    EXPECT_TRUE(grid->EditorMode());  // the choice closed the list, not the editor
    Click(0, 1);                       // another row: closes the editor first, writing nothing more
    const std::string name = round == 0 ? "one" : "eins";
    // The choice renames the node while the editor is open. So in the first round the start is
    // traced as "one" and the end as "eins", for the same row.
    const std::string now = round == 0 ? "eins" : "uno";
    EXPECT_EQ(trace, (Trace{"StartEdit " + name, set, "EndEdit " + now + " save", "ValueChanged", "CanChange two",
                            "CurrentChanged two"}));
  }
}

TEST_F(Editing, ComboSelectionMovedWithTheListClosedIsGivenUpByEscape) {
  auto* combo = new QComboBox(form.get());
  combo->addItems({"one", "uno", "eins"});
  auto* col = grid->Columns()->FindByTag(kName);
  col->SetEditType(TEditType::etComboBox);
  col->SetEditorControl(combo);
  grid->RefreshCurrentCellInfo();
  QTest::keyClick(grid, Qt::Key_F2);
  ASSERT_TRUE(combo->isVisible());
  // Arrows step through the items without opening the list: nothing is written yet.
  QTest::keyClick(combo, Qt::Key_Down);
  QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_EQ(combo->currentIndex(), 2);
  // Runs pending events first, so that a write put off to the event loop would show up in the
  // trace before it is found to hold nothing but the start.
  QApplication::processEvents();
  EXPECT_EQ(trace, (Trace{"StartEdit one"}));
  // Escape gives the edit up: the value stays.
  QTest::keyClick(combo, Qt::Key_Escape);
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(trace, (Trace{"StartEdit one", "EndEdit one cancel"}));
  // The same steps closed with Enter write the item reached.
  trace.clear();
  QTest::keyClick(grid, Qt::Key_F2);
  // The cancelled steps left the box at index 2; opening again loads it from the cell's value,
  // "one".
  EXPECT_EQ(combo->currentIndex(), 0);
  QTest::keyClick(combo, Qt::Key_Down);
  QTest::keyClick(combo, Qt::Key_Return);
  EXPECT_EQ(trace, (Trace{"StartEdit one", "EndEdit one save", "Set 0 one=uno", "ValueChanged"}));
}

TEST_F(Editing, ComboValueNotInListLoadsNoSelectionAndWritesNothing) {
  auto* combo = new QComboBox(form.get());
  combo->addItems({"a", "b"});
  auto* col = grid->Columns()->FindByTag(kName);
  col->SetEditType(TEditType::etComboBox);
  col->SetEditorControl(combo);
  grid->RefreshCurrentCellInfo();
  QTest::keyClick(grid, Qt::Key_F2);
  // "one" is in neither item, and the box must show no choice: falling back to the first item
  // would make Enter write "a" over the value.
  EXPECT_EQ(combo->currentIndex(), -1);
  QTest::keyClick(combo, Qt::Key_Return);
  EXPECT_EQ(trace, (Trace{"StartEdit one", "EndEdit one save", "ValueChanged"}));
}

TEST_F(Editing, CheckBoxSpaceTogglesOtherCharactersDoNothing) {
  grid->Columns()->FindByTag(kFlag)->SetEditType(TEditType::etCheckBox);
  // Column 2 holds the flag and data row 1 is "two", the one row whose flag starts as true.
  grid->GoToDataCellAt(2, 1, false);
  trace.clear();
  QTest::keyClick(grid, Qt::Key_A);
  EXPECT_TRUE(trace.empty());
  QTest::keyClick(grid, Qt::Key_Space);
  EXPECT_FALSE(grid->EditorMode());
  // A toggle writes at once and opens no lasting edit: the start is asked, the value goes from
  // true to false, and no EndEdit or ValueChanged follows.
  EXPECT_EQ(trace, (Trace{"StartEdit two", "Set 2 two=false"}));
}

TEST_F(Editing, CheckBoxClickTogglesOnce) {
  grid->Columns()->FindByTag(kFlag)->SetEditType(TEditType::etCheckBox);
  Click(2, 2);
  // One click both moves to the cell and toggles it, in that order. A second toggle would add
  // another start and a "Set" back to false.
  EXPECT_EQ(trace, (Trace{"CanChange three", "CurrentChanged three", "StartEdit three", "Set 2 three=true"}));
}

TEST_F(Editing, SpinEditsWriteChangedIntegers) {
  auto* spin = new QSpinBox(form.get());
  spin->setRange(0, 100);
  auto* vspin = new TVelmSpinEdit(form.get());
  auto* col = grid->Columns()->FindByTag(kNum);
  col->SetEditType(TEditType::etSpinEdit);
  col->SetEditorControl(spin);
  // The last argument asks for the editor to open with the move, so no F2 is needed here.
  grid->GoToDataCellAt(1, 1, true);
  ASSERT_TRUE(spin->isVisible());
  EXPECT_EQ(spin->value(), 2);
  spin->setValue(7);
  QTest::keyClick(spin, Qt::Key_Return);
  col->SetEditType(TEditType::etVelmSpinEdit);
  col->SetEditorControl(vspin);
  grid->RefreshCurrentCellInfo();
  trace.clear();
  QTest::keyClick(grid, Qt::Key_F2);
  ASSERT_TRUE(vspin->isVisible());
  // The 7 stored through the first spin box comes back through the second one, which shows that
  // the write reached the row and not just the control.
  EXPECT_EQ(vspin->GetValue(), 7);
  QTest::keyClick(vspin->Edit(), Qt::Key_Return);  // unchanged: nothing written
  EXPECT_EQ(trace, (Trace{"StartEdit two", "EndEdit two save", "ValueChanged"}));
  // The column is still set to etVelmSpinEdit, so a plain QSpinBox is refused, although the same
  // control was accepted while the type was etSpinEdit.
  EXPECT_THROW(col->SetEditorControl(spin), EVedavoGridError);  // wrong control class
}

// A value the spin edits or the check box cannot convert opens no editor: the error reaches the
// window that asked for the editor, nothing is written, and leaving the cell afterwards ends no
// edit and stores nothing.
TEST_F(Editing, UnconvertibleValueOpensNoEditorAndLeavingStoresNothing) {
  auto* spin = new QSpinBox(form.get());
  auto* vspin = new TVelmSpinEdit(form.get());
  struct Case {
    TEditType type;
    QWidget* control;
  } cases[] = {
      {TEditType::etSpinEdit, spin},
      {TEditType::etVelmSpinEdit, vspin},
      {TEditType::etCheckBox, nullptr},
  };
  emed.unreadableRow = "two";
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    auto* col = grid->Columns()->FindByTag(kNum);
    col->SetEditType(c.type);
    if (c.control) col->SetEditorControl(c.control);
    // Starts each case from the first row, without opening an editor, so the move to "two" is a
    // real move with its own events.
    grid->GoToDataCellAt(1, 0, false);
    trace.clear();
    // The row is given by its data and the column by its tag, unlike GoToDataCellAt. The move is
    // finished before the value is read, so the error leaves "two" as the current row.
    EXPECT_THROW(grid->GoToDataCell(kNum, emed.roots[1], true), EVariantError);
    EXPECT_EQ(CurrentName(), "two");
    EXPECT_FALSE(grid->EditorMode());
    if (c.control) EXPECT_FALSE(c.control->isVisible());
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(CurrentName(), "three");
    // "StartEdit two" is there because the start is asked before the value is read. No "EndEdit
    // two" may follow, as the edit never opened, and the Down key must find nothing to store.
    EXPECT_EQ(trace, (Trace{"CanChange two", "CurrentChanged two", "StartEdit two", "CanChange three",
                            "CurrentChanged three"}));
  }
}

// The typed accessors: a control given through one shows for the cell and reads back as that
// class; the combo box given so becomes a list choice.
TEST_F(Editing, TypedAccessorsSetAndReadTheControls) {
  auto* col = grid->Columns()->FindByTag(kNum);
  // Sets the type, puts the current cell on the number of row "two" and returns the editor object
  // the column made for that type. That cell holds 2, which is why each control below is expected
  // to show 2.
  auto openOn = [&](TEditType t) {
    col->SetEditType(t);
    grid->GoToDataCellAt(1, 1, false);
    grid->RefreshCurrentCellInfo();
    return col->Editor();
  };
  // Cancels instead of storing, so the value stays 2 for the next control.
  auto close = [&] { grid->CancelEdit(); };

  auto* edit = new QLineEdit(form.get());
  // The cast yields null if the column made an editor of another class, so the check after it also
  // tells that the type picked the right class.
  auto* e = dynamic_cast<TVedavoGridInCellEdit*>(openOn(TEditType::etCustomEdit));
  ASSERT_NE(e, nullptr);
  e->SetDefaultEdit(edit);
  EXPECT_EQ(e->DefaultEdit(), edit);
  EXPECT_EQ(e->CurrentEdit(), nullptr);  // nothing shown yet
  QTest::keyClick(grid, Qt::Key_F2);
  EXPECT_EQ(e->CurrentEdit(), edit);
  EXPECT_EQ(edit->text(), "2");
  close();
  // The default control stays assigned after closing, while the current one is set just as long as
  // the editor is shown.
  EXPECT_EQ(e->CurrentEdit(), nullptr);

  auto* combo = new QComboBox(form.get());
  // Made editable on purpose, so that the later check shows the handover switching it off.
  combo->setEditable(true);
  combo->addItems({"1", "2", "3"});
  auto* c = dynamic_cast<TVedavoGridInCellComboBox*>(openOn(TEditType::etComboBox));
  ASSERT_NE(c, nullptr);
  c->SetDefaultComboBox(combo);
  EXPECT_EQ(c->DefaultComboBox(), combo);
  EXPECT_FALSE(combo->isEditable());
  QTest::keyClick(grid, Qt::Key_F2);
  EXPECT_EQ(c->CurrentComboBox(), combo);
  EXPECT_EQ(combo->currentText(), "2");
  close();

  auto* spin = new QSpinBox(form.get());
  auto* s = dynamic_cast<TVedavoGridInCellSpinEdit*>(openOn(TEditType::etSpinEdit));
  ASSERT_NE(s, nullptr);
  s->SetDefaultSpinEdit(spin);
  EXPECT_EQ(s->DefaultSpinEdit(), spin);
  QTest::keyClick(grid, Qt::Key_F2);
  EXPECT_EQ(s->CurrentSpinEdit(), spin);
  EXPECT_EQ(spin->value(), 2);
  close();

  auto* vspin = new TVelmSpinEdit(form.get());
  auto* v = dynamic_cast<TVedavoGridInCellVelmSpinEdit*>(openOn(TEditType::etVelmSpinEdit));
  ASSERT_NE(v, nullptr);
  v->SetDefaultVelmSpinEdit(vspin);
  EXPECT_EQ(v->DefaultVelmSpinEdit(), vspin);
  QTest::keyClick(grid, Qt::Key_F2);
  EXPECT_EQ(v->CurrentVelmSpinEdit(), vspin);
  EXPECT_EQ(vspin->GetValue(), 2);
  close();

  // Built by hand on the grid because SetEditType refuses etMemo. As a local object it goes before
  // the fixture's grid does.
  TVedavoGridInCellMemo memoEditor(grid);
  auto* memo = new QPlainTextEdit(form.get());
  memoEditor.SetDefaultMemo(memo);
  EXPECT_EQ(memoEditor.DefaultMemo(), memo);
  EXPECT_EQ(memoEditor.CurrentMemo(), nullptr);
  EXPECT_THROW(memoEditor.SetDefaultControl(edit), EVedavoGridError);  // "Invalid editor"
  // The refused line edit must leave the memo given before in place.
  EXPECT_EQ(memoEditor.DefaultMemo(), memo);
}

TEST_F(Editing, DialogButtonIsSquareInCellCornerAndCallsDoEditing) {
  auto* col = grid->Columns()->FindByTag(kNum);
  col->SetEditType(TEditType::etDialog);
  grid->GoToDataCellAt(1, 0, false);
  auto* dlg = dynamic_cast<TVedavoGridInCellDialog*>(grid->CurrentCellEditor());
  ASSERT_NE(dlg, nullptr);
  QPushButton* b = dlg->Button();
  // The button shows as soon as its cell becomes current, without F2, and goes when the current
  // cell moves away.
  ASSERT_TRUE(b->isVisible());
  QRect cell = grid->CellRect(1, 1);
  // The button is a child of the form, so the cell's corner is converted from viewport to form
  // coordinates before they are compared.
  QPoint cellBR = grid->viewport()->mapTo(form.get(), cell.bottomRight());
  // The side is the smaller of the cell's two sides: a cell 80 wide and 20 high would get a button
  // of 20 by 20 in its lower right corner.
  EXPECT_EQ(b->width(), std::min(cell.width(), cell.height()));
  EXPECT_EQ(b->height(), b->width());
  EXPECT_EQ(b->geometry().bottomRight(), cellBR);
  trace.clear();
  QTest::mouseClick(b, Qt::LeftButton);
  // The click goes straight to the mediator; no edit is started or ended around it.
  EXPECT_EQ(trace, (Trace{"DoEditing 1 one"}));
  grid->GoToDataCellAt(0, 0, false);
  EXPECT_FALSE(b->isVisible());
}

// The "..." button is anchored to its parent's top and right edges: widening the window moves it
// by as much, keeping its distance to the right edge and its top.
TEST_F(Editing, DialogButtonKeepsItsPlaceToTheParentsTopRight) {
  auto* col = grid->Columns()->FindByTag(kNum);
  col->SetEditType(TEditType::etDialog);
  grid->GoToDataCellAt(1, 0, false);
  auto* dlg = dynamic_cast<TVedavoGridInCellDialog*>(grid->CurrentCellEditor());
  ASSERT_NE(dlg, nullptr);
  QPushButton* b = dlg->Button();
  ASSERT_TRUE(b->isVisible());
  ASSERT_EQ(b->parentWidget(), form.get());
  for (int delta : {60, -30}) {
    SCOPED_TRACE(delta);
    // Measured anew in each pass, so the second resize is judged from where the first one left the
    // button.
    const QRect before = b->geometry();
    // Distance from the button's left edge to the form's right edge. With a form 400 wide and the
    // button at 180 it is 220; after widening by 60 the button must be at 240.
    const int fromRight = form->width() - before.left();
    const int width = form->width() + delta;
    // The height grows as well, to show that the top stays put when the lower edge moves.
    form->resize(width, form->height() + 20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->width() == width; }));
    QApplication::processEvents();
    EXPECT_EQ(b->geometry().top(), before.top());
    EXPECT_EQ(b->size(), before.size());
    EXPECT_EQ(form->width() - b->geometry().left(), fromRight);
  }
}

TEST_F(Editing, TemporaryEditorFromMediatorAndNoneType) {
  // Overrides the column's type for single cells: the name column itself keeps its default editor,
  // "two" gets a check box and "three" gets none.
  emed.editType = [](int tag, Node* n, TEditType& t) {
    if (tag == kName && n->name == "two") t = TEditType::etCheckBox;
    if (tag == kName && n->name == "three") t = TEditType::etNone;
  };
  grid->GoToDataCellAt(0, 1, false);
  auto* e = grid->CurrentCellEditor();
  ASSERT_NE(e, nullptr);
  // The editor was made for this one cell and does not belong to the column, which the flag
  // records.
  EXPECT_TRUE(e->IsTemporary);
  EXPECT_EQ(grid->CurrentCellEditType(), TEditType::etCheckBox);
  grid->GoToDataCellAt(0, 2, false);
  EXPECT_EQ(grid->CurrentCellEditor(), nullptr);
  EXPECT_FALSE(grid->CanEditShow());
  trace.clear();
  QTest::keyClick(grid, Qt::Key_Z);
  // With etNone a typed character does not even ask for a start.
  EXPECT_TRUE(trace.empty());
}

TEST_F(Editing, CustomControlGoesThroughMediator) {
  auto* edit = new QLineEdit(form.get());
  auto* col = grid->Columns()->FindByTag(kName);
  col->SetEditType(TEditType::etCustom);
  col->SetEditorControl(edit);
  grid->RefreshCurrentCellInfo();
  QTest::keyClick(grid, Qt::Key_F2);
  QTest::keyClick(edit, Qt::Key_Return);
  // Loading and storing both go through the mediator here. Unlike etCustomEdit, the store is
  // called although nothing was typed.
  EXPECT_EQ(trace, (Trace{"StartEdit one", "LoadCustom one", "EndEdit one save", "StoreCustom one", "ValueChanged"}));
}

TEST_F(Editing, GoToDataCellAndVeto) {
  grid->GoToDataCell(kNum, emed.roots[2], false);
  EXPECT_EQ(CurrentName(), "three");
  EXPECT_EQ(grid->Col(), 1);
  grid->Columns()->FindByTag(kFlag)->SetVisible(false);
  grid->GoToDataCell(kFlag, emed.roots[0], false);  // hidden column: nothing
  EXPECT_EQ(CurrentName(), "three");
  // Takes the place of the tracing handler and refuses each move from here on, so the current row
  // stays "three".
  grid->OnCanChangeCurrentCell = [](TVedavoGrid*, int, TRowData, bool& can) { can = false; };
  grid->GoToDataCell(kName, emed.roots[0], false);
  EXPECT_EQ(CurrentName(), "three");
}

TEST_F(Editing, EditTypeMisuseText) {
  auto* col = grid->Columns()->FindByTag(kName);
  for (auto t : {TEditType::etMemo, TEditType::etDatePicker, TEditType::etTimePicker}) {
    try {
      col->SetEditType(t);
      // Reached if no exception comes; it ends the test there, so a type that starts being
      // accepted is noticed.
      FAIL();
    } catch (const EVedavoGridError& e) {
      EXPECT_EQ(std::string(e.what()),
                "This feature is not implemented yet.\r\rNow you can use only etCustom, etDefaultEdit, etCustomEdit, "
                "etComboBox, etCheckBox, etSpinEdit, etVelmSpinEdit or etDialog.\r\rPlease, contact Orvanek for any "
                "question");
    }
    // The refusal comes before anything is changed: the column keeps its former type.
    EXPECT_EQ(col->EditType(), TEditType::etDefaultEdit);
  }
}

TEST_F(Editing, CloseAllEditorsUnderAFormKeepsTheTypedText) {
  QTest::keyClick(grid, Qt::Key_F2);
  ASSERT_TRUE(grid->EditorMode());
  QTest::keyClicks(grid->InplaceEditor(), "!");
  // Given the form and not the grid, it finds the open editor below it and closes it as Enter
  // would, with the text stored.
  CloseAllVedavoGridEditors(form.get());
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(trace, (Trace{"StartEdit one", "EndEdit one save", "Set 0 one=one!", "ValueChanged"}));
}

// Leaving an open editor by a click on another control of the window stores what was typed, as
// Enter would, and the clicked control keeps the focus. Each editor kind, each kind of target.
class EditorLeftByAClick : public Editing {
 protected:
  QLineEdit* other = nullptr;
  TVedavoGrid* otherGrid = nullptr;
  TestMediator otherMed;
  void SetUp() override {
    Editing::SetUp();
    // Makes room below the first grid: the line edit takes 304 to 328 and the second grid 332 to
    // 452, so a click on either hits nothing else.
    form->resize(420, 460);
    other = new QLineEdit(form.get());
    other->setGeometry(0, 304, 200, 24);
    other->show();
    otherMed.Add(nullptr, "elsewhere", 9, false);
    otherGrid = new TVedavoGrid(form.get());
    otherGrid->setGeometry(0, 332, 400, 120);
    auto* c = new TVedavoGridColumn(form.get());
    c->SetGrid(otherGrid);
    c->SetTag(kName);
    c->SetWidth(100);
    otherGrid->SetMediator(&otherMed);
    otherGrid->show();
    QApplication::processEvents();
    // Building the second grid may cause events in the first, and the tests compare the trace from
    // its start.
    trace.clear();
  }
  // Opens the editor of the first row's name cell and types into it; the editor's own control.
  QWidget* OpenAndType(TEditType kind) {
    auto* col = grid->Columns()->FindByTag(kName);
    QWidget* typedInto = nullptr;
    if (kind == TEditType::etCustomEdit) {
      auto* edit = new QLineEdit(form.get());
      edit->hide();
      col->SetEditType(kind);
      col->SetEditorControl(edit);
      typedInto = edit;
    }
    grid->RefreshCurrentCellInfo();
    QTest::keyClick(grid, Qt::Key_F2);
    // The grid's own editor is looked up after F2 has opened it, while a custom edit is known
    // beforehand. For any kind but etCustomEdit the column is left as it is.
    if (!typedInto) typedInto = grid->InplaceEditor();
    QTest::keyClicks(typedInto, "+x");
    return typedInto;
  }
  // A grid is clicked on its viewport, but the focus then belongs to the grid itself, so the
  // clicked widget and the expected focus widget are given separately.
  QWidget* Target(int i) { return i == 0 ? static_cast<QWidget*>(other) : otherGrid->viewport(); }
  QWidget* FocusOf(int i) { return i == 0 ? static_cast<QWidget*>(other) : otherGrid; }
};

TEST_F(EditorLeftByAClick, StoresTheTypedValueAndLeavesTheFocusOnTheClickedControl) {
  for (TEditType kind : {TEditType::etDefaultEdit, TEditType::etCustomEdit}) {
    for (int target = 0; target < 2; ++target) {
      SCOPED_TRACE(testing::Message() << "editor " << int(kind) << ", target " << target);
      // The pass before stored "one+x". The name is set back behind the grid's back, so the grid
      // is told to draw afresh, and the focus is taken back from the control clicked last.
      emed.roots[0]->name = "one";
      grid->InvalidateGrid();
      grid->setFocus();
      trace.clear();
      QWidget* typedInto = OpenAndType(kind);
      ASSERT_TRUE(typedInto->hasFocus());
      QTest::mouseClick(Target(target), Qt::LeftButton, {}, QPoint(10, 10));
      QApplication::processEvents();
      EXPECT_FALSE(grid->EditorMode());
      EXPECT_FALSE(typedInto->isVisible());
      EXPECT_TRUE(FocusOf(target)->hasFocus());
      // One store per leaving: losing the focus and closing the editor must not each write the
      // value.
      EXPECT_EQ(trace, (Trace{"StartEdit one", "EndEdit one save", "Set 0 one=one+x", "ValueChanged"}));
      EXPECT_EQ(emed.roots[0]->name, "one+x");
    }
  }
}

// Without the Tabs option Tab in an editor leaves the grid in the window's order: the typed
// value is stored as Enter would store it.
TEST_F(EditorLeftByAClick, TabWithoutTheTabsOptionLeavesTheGridAndStores) {
  grid->setFocus();
  QWidget* typedInto = OpenAndType(TEditType::etDefaultEdit);
  ASSERT_TRUE(typedInto->hasFocus());
  QTest::keyClick(typedInto, Qt::Key_Tab);
  ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_FALSE(typedInto->isVisible());
  EXPECT_EQ(grid->DataRow(), 0);
  EXPECT_EQ(emed.roots[0]->name, "one+x");
  EXPECT_EQ(trace, (Trace{"StartEdit one", "EndEdit one save", "Set 0 one=one+x", "ValueChanged"}));
}

// (The grid's own in-place editor leaves Escape to the grid, which does nothing with it.)
TEST_F(EditorLeftByAClick, EscapeStillCancelsAndAClickAfterItStoresNothing) {
  QWidget* typedInto = OpenAndType(TEditType::etCustomEdit);
  // A custom edit is used because its Escape closes the edit by itself. The later click then finds
  // nothing open and must not bring the typed text back.
  QTest::keyClick(typedInto, Qt::Key_Escape);
  EXPECT_FALSE(grid->EditorMode());
  QTest::mouseClick(other, Qt::LeftButton);
  EXPECT_EQ(trace, (Trace{"StartEdit one", "EndEdit one cancel"}));
  EXPECT_EQ(emed.roots[0]->name, "one");
}

// A click on another cell of the same grid ends the edit there (one store, then the move); another
// window taking the focus (a message box, a dialog) leaves the editor open with its text.
TEST_F(EditorLeftByAClick, TheSameGridAndOtherWindowsAreNotLeavingIt) {
  QWidget* typedInto = OpenAndType(TEditType::etDefaultEdit);
  // Has no parent, so it is a window of its own and not another control of the form.
  QWidget box;
  auto* boxEdit = new QLineEdit(&box);
  box.show();
  box.activateWindow();
  QApplication::setActiveWindow(&box);
  boxEdit->setFocus();
  QApplication::processEvents();
  EXPECT_TRUE(grid->EditorMode());
  // Just the start so far: losing the focus to another window has neither ended the edit nor
  // stored anything.
  EXPECT_EQ(trace, (Trace{"StartEdit one"}));
  box.hide();
  form->activateWindow();
  QApplication::setActiveWindow(form.get());
  // The focus returns to the same editor before the click, so the end of the edit comes from the
  // click in the grid and not from the other window.
  typedInto->setFocus();
  Click(0, 1);
  EXPECT_EQ(trace, (Trace{"StartEdit one", "EndEdit one save", "Set 0 one=one+x", "ValueChanged", "CanChange two",
                          "CurrentChanged two"}));
}

TEST_F(EditorLeftByAClick, AReadOnlyGridOpensNoEditorAndStoresNothing) {
  grid->SetOptionOn(pvgEditing, false);
  QTest::keyClick(grid, Qt::Key_F2);
  // Typed characters are tried besides F2, as they are another way to open an editor.
  QTest::keyClicks(grid, "zz");
  EXPECT_FALSE(grid->EditorMode());
  QTest::mouseClick(other, Qt::LeftButton);
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(emed.roots[0]->name, "one");
}

// Only a grid with an open editor listens to the application's focus: idle grids cost nothing,
// and the listener goes when the editor closes, whichever way it closes.
struct FocusReceivers : QApplication {
  using QObject::receivers;
};
int FocusListeners() {
  // receivers is protected in QObject. The using declaration opens it up, and the pointer taken
  // through the helper struct still has the type of a QObject member, so it can be called on qApp
  // without a cast.
  return (qApp->*&FocusReceivers::receivers)(SIGNAL(focusChanged(QWidget*, QWidget*)));
}

TEST_F(EditorLeftByAClick, OnlyAGridWithAnOpenEditorWatchesTheFocus) {
  // The count is taken as a base and not assumed to be zero, since others may listen to the
  // application as well.
  const int idle = FocusListeners();
  new TVedavoGrid(form.get());  // an idle grid more
  EXPECT_EQ(FocusListeners(), idle);
  struct Close {
    const char* how;
    std::function<void(QWidget*)> close;
  };
  // The three ways to close are tried with both editor kinds, and after each the count must be
  // back at the base; a listener left behind would add up from pass to pass.
  const Close closes[] = {
      {"Enter", [](QWidget* e) { QTest::keyClick(e, Qt::Key_Return); }},
      {"a click elsewhere", [this](QWidget*) { QTest::mouseClick(other, Qt::LeftButton); }},
      {"CancelEdit", [this](QWidget*) { grid->CancelEdit(); }},
  };
  for (TEditType kind : {TEditType::etDefaultEdit, TEditType::etCustomEdit})
    for (const Close& c : closes) {
      SCOPED_TRACE(testing::Message() << "editor " << int(kind) << ", " << c.how);
      grid->setFocus();
      QWidget* typedInto = OpenAndType(kind);
      ASSERT_TRUE(grid->EditorMode());
      EXPECT_EQ(FocusListeners(), idle + 1);
      c.close(typedInto);
      QApplication::processEvents();
      EXPECT_FALSE(grid->EditorMode());
      EXPECT_EQ(FocusListeners(), idle);
    }
  // Opened and then destroyed with the editor open.
  grid->setFocus();
  OpenAndType(TEditType::etDefaultEdit);
  EXPECT_EQ(FocusListeners(), idle + 1);
  // Destroying the grid with its editor open has to remove the listener too, or the next focus
  // change would reach a deleted grid. The pointer is cleared because its object is gone.
  delete grid;
  grid = nullptr;
  EXPECT_EQ(FocusListeners(), idle);
}

}  // namespace
