// The four-triplet editor: its parser's messages, typing and navigation scripts.
#include "IPAddressEditors.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace VelmGrid;

// Checks the parser of dotted addresses through a table of results and exact messages, then drives
// the editor made of four small line edits with key presses and clicks. Triplets count from 0 at
// the left, and dot i stands between triplets i and i + 1. The scripts watch three things
// together: the text of the triplets, which of them has the focus, and where its caret is. A last
// test puts the editor in a dialog to see that Enter and Escape get through.
TEST(TripletParser, Messages) {
  const struct {
    const char* text;
    const char* error;  // empty: parses
    quint32 ip;
  } cases[] = {
      {"10.0.0.1", "", 0x0A000001u},
      {"255.255.255.255", "", 0xFFFFFFFFu},
      {"10.0.0.01", "Leading zero is not allowed in IP Address", 0},
      {"10.0.0", "Invalid IP Address string format", 0},
      {"10.0.0.5005", "Invalid IP Address string format", 0},
      {"10..0.1", "Invalid IP Address string format", 0},
      {"10.0.0.1x", "IP Address contains illegal symbols. IP Address String is \"10.0.0.1x\"", 0},
      {"10.0.0.256", "Triplets must be of range 0..255 in IP Address String \"10.0.0.256\"", 0},
      {"100.100.100.1000", "IP Address string is too long", 0},
  };
  for (const auto& c : cases) {
    if (*c.error == 0) {
      EXPECT_EQ(ValidateIPStringAndConvertToIP(c.text), c.ip) << c.text;
      continue;
    }
    try {
      ValidateIPStringAndConvertToIP(c.text);
      // Reached only if the call above did not throw.
      ADD_FAILURE() << c.text << " parsed";
    } catch (const EIPAddressEditorError& e) {
      EXPECT_EQ(e.Message(), c.error) << c.text;
    }
  }
  // Each triplet is padded to three digits and the dots go: 010, 000, 000, 001.
  EXPECT_EQ(ConvertNewFormatToOldFormat("10.0.0.1"), "010000000001");
  EXPECT_EQ(STR_CountStringDelimiters("1.2.3", '.'), 2);
}

namespace {
// Script fixture with the editor alone in a shown window. The window must be active before the
// helpers run, because they send keys to QApplication::focusWidget(), which is null without an
// active window.
class TripletScript : public ::testing::Test {
 protected:
  void SetUp() override {
    form = new QWidget;
    form->resize(200, 60);
    ed = new TIPAddressEdit(form);
    ed->move(10, 10);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    QApplication::setActiveWindow(form);
    ed->setFocus();
  }
  void TearDown() override { delete form; }
  static void Type(const QString& text) {
    // The focus widget is asked for again at each character, since a third digit or a separator
    // moves the focus to another triplet in the middle of the text.
    for (QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
  }
  static void Key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
  int Focused() const {
    for (int i = 0; i < 4; ++i)
      if (ed->Triplet(i)->hasFocus()) return i;
    // No triplet has the focus.
    return -1;
  }
  QWidget* form = nullptr;
  TIPAddressEdit* ed = nullptr;
};
}  // namespace

TEST_F(TripletScript, TextWriteAndRead) {
  EXPECT_EQ(ed->size(), QSize(100, 21));
  EXPECT_EQ(ed->Triplet(2)->x(), 49);
  EXPECT_EQ(ed->Dot(1)->x(), 46);
  int changes = 0;
  QObject::connect(ed, &TIPAddressEdit::Change, [&] { ++changes; });
  ed->SetText("10.0.0.1");
  EXPECT_EQ(ed->Triplet(0)->text(), "10");
  EXPECT_EQ(ed->Triplet(3)->text(), "1");
  EXPECT_EQ(ed->IP(), 0x0A000001u);
  EXPECT_EQ(ed->Text(), "10.0.0.1");
  // One Change for the whole text, not one for each triplet.
  EXPECT_EQ(changes, 1);
  // The text is checked before any triplet is written, so a refused address leaves the old one
  // whole.
  EXPECT_THROW(ed->SetText("10.0.0.256"), EIPAddressEditorError);
  EXPECT_EQ(ed->Text(), "10.0.0.1");  // unchanged
  ed->SetText("  ");
  EXPECT_EQ(ed->Text(), "");
  EXPECT_EQ(ed->Triplet(0)->text(), "");
  ed->SetText("10.0.0.1");
  ed->SetText("0");
  EXPECT_EQ(ed->IP(), 0u);
  ed->SetIPEditOptions(ipeoAllowZeroIP);
  EXPECT_EQ(ed->Text(), "0.0.0.0");
  EXPECT_EQ(ed->Triplet(1)->text(), "0");
  ed->SetIPBytes(2, 7);
  EXPECT_EQ(ed->IPBytes(2), 7);
  EXPECT_EQ(ed->Text(), "0.0.7.0");
}

TEST_F(TripletScript, TypingAndNavigation) {
  EXPECT_EQ(Focused(), 0);
  Type("256");  // invalid: the first character is dropped
  // 256 is over 255, so the repair leaves "56"; with two digits left the focus stays.
  EXPECT_EQ(ed->Triplet(0)->text(), "56");
  EXPECT_EQ(ed->Triplet(0)->cursorPosition(), 2);
  EXPECT_EQ(Focused(), 0);
  ed->Triplet(0)->clear();
  Type("192");  // three digits move on with the next selected
  EXPECT_EQ(Focused(), 1);
  // The third digit of 168 already moves to triplet 2, so the dot right after it must not move
  // again, or the 1 would land in triplet 3. The space then moves on as a dot would, and 5 goes
  // into the last triplet.
  Type("168.1 5");
  EXPECT_EQ(Focused(), 3);
  EXPECT_EQ(ed->Text(), "192.168.1.5");
  Type(".");  // from the last triplet to the first, selected
  EXPECT_EQ(Focused(), 0);
  EXPECT_EQ(ed->Triplet(0)->selectedText(), "192");
  // Refused keys must not replace the selection either, so the selected 192 stays.
  Type("a-");  // not digits: nothing entered
  EXPECT_EQ(ed->Triplet(0)->text(), "192");
  ed->Triplet(2)->setFocus();
  ed->Triplet(2)->setCursorPosition(0);
  Key(Qt::Key_Backspace);  // at the start: the previous triplet loses its last character
  EXPECT_EQ(Focused(), 1);
  EXPECT_EQ(ed->Triplet(1)->text(), "16");
  EXPECT_EQ(ed->Triplet(1)->cursorPosition(), 2);
  // Right at the end of a triplet goes to the start of the next one; Left at a start goes back.
  Key(Qt::Key_Right);
  EXPECT_EQ(Focused(), 2);
  EXPECT_EQ(ed->Triplet(2)->cursorPosition(), 0);
  Key(Qt::Key_Left);
  EXPECT_EQ(Focused(), 1);
  int keys = 0;
  QObject::connect(ed, &TIPAddressEdit::KeyDown, [&](int, Qt::KeyboardModifiers) { ++keys; });
  Type("1");
  // A key pressed in a triplet is reported by the editor itself.
  EXPECT_EQ(keys, 1);
  // The invalid-byte hook replaces the default repair.
  ed->OnInvalidByteEnter = [](QString& text, quint8 index) { text = index == 3 ? "255" : "0"; };
  ed->Triplet(3)->setFocus();
  ed->Triplet(3)->selectAll();
  // The third 9 makes the value too large; the hook gets index 3 and puts in 255, where the
  // default repair would leave 99.
  Type("999");
  EXPECT_EQ(ed->Triplet(3)->text(), "255");
  // A selected text does not hold Right back when the caret stands after it.
  ed->Triplet(1)->setFocus();
  ed->Triplet(1)->selectAll();
  Key(Qt::Key_Right);
  EXPECT_EQ(Focused(), 2);
  EXPECT_EQ(ed->Triplet(2)->cursorPosition(), 0);
}

TEST_F(TripletScript, ClicksOnDotsAndPanel) {
  ed->SetText("1.22.3.44");
  QTest::mouseClick(ed->Dot(1), Qt::LeftButton);
  // A click on a dot goes to the triplet on its left, with the caret after its text.
  EXPECT_EQ(Focused(), 1);
  EXPECT_EQ(ed->Triplet(1)->cursorPosition(), 2);
  ed->Triplet(0)->setFocus();
  // x = 98 is near the right edge of the 100 pixel wide editor, so the last triplet is taken.
  QTest::mouseClick(ed->Panel(), Qt::LeftButton, {}, QPoint(98, 10));
  EXPECT_EQ(Focused(), 3);
  EXPECT_EQ(ed->Triplet(3)->cursorPosition(), 2);
  ed->SetEditorEnabled(false);
  EXPECT_FALSE(ed->Triplet(2)->isEnabled());
  EXPECT_FALSE(ed->Dot(0)->isEnabled());
}

TEST_F(TripletScript, LeavingTheControlSelectsTripletZero) {
  auto* other = new QLineEdit(form);
  other->move(10, 40);
  other->show();
  ed->SetText("10.20.30.40");
  ed->Triplet(2)->setFocus();
  Key(Qt::Key_Right);
  // Removes any selection first, so the one found below can only come from leaving the editor.
  ed->Triplet(0)->deselect();
  QTest::mouseClick(other, Qt::LeftButton);
  ASSERT_TRUE(other->hasFocus());
  EXPECT_EQ(ed->Triplet(0)->selectedText(), "10");
  // Moving between triplets is not leaving.
  QTest::mouseClick(ed->Triplet(1), Qt::LeftButton);
  ed->Triplet(0)->deselect();
  // Right changes triplets only from the end of the text, and the click may have put the caret
  // elsewhere.
  Key(Qt::Key_End);
  Key(Qt::Key_Right);
  EXPECT_EQ(Focused(), 2);
  EXPECT_FALSE(ed->Triplet(0)->hasSelectedText());
}

TEST_F(TripletScript, HeldLeftButtonEntersNoDigit) {
  ed->SetText("1.2.3.4");
  QTest::mousePress(ed->Triplet(1), Qt::LeftButton);
  // With the caret after the 2, an accepted 7 would give "27", as the same key does once the
  // button is released.
  ed->Triplet(1)->setCursorPosition(1);
  QTest::keyClick(ed->Triplet(1), Qt::Key_7);
  QTest::mouseRelease(ed->Triplet(1), Qt::LeftButton);
  EXPECT_EQ(ed->Triplet(1)->text(), "2");
  ed->Triplet(1)->setCursorPosition(1);
  QTest::keyClick(ed->Triplet(1), Qt::Key_7);
  EXPECT_EQ(ed->Triplet(1)->text(), "27");
}

// With Ctrl held a triplet takes no text: pasting and cutting change nothing; copying still works.
TEST_F(TripletScript, CtrlKeysEnterNoText) {
  ed->SetText("10.20.30.40");
  QApplication::clipboard()->setText(QStringLiteral("7"));
  TTripletEdit* t = ed->Triplet(1);
  t->setFocus();
  // With 20 selected, a paste that worked would leave "7" and a cut an empty triplet, so either
  // would show.
  t->selectAll();
  QTest::keyClick(t, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(t, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(t->text(), "20");
  QTest::keyClick(t, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "20");
  EXPECT_EQ(ed->Text(), "10.20.30.40");
}

TEST(TripletDialog, EnterAndEscapeReachTheDialog) {
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    QDialog dlg;
    auto* ed = new TIPAddressEdit(&dlg);
    auto* ok = new QPushButton("OK", &dlg);
    ok->move(0, 30);
    // Return in a triplet has to travel up to the dialog, which then clicks its default button and
    // so accepts; Escape rejects without a button.
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QApplication::setActiveWindow(&dlg);
    ed->setFocus();
    ed->SetText("10.0.0.1");
    QTest::keyClick(ed->Triplet(0), key);
    EXPECT_FALSE(dlg.isVisible()) << key;
    EXPECT_EQ(dlg.result(), key == Qt::Key_Return ? QDialog::Accepted : QDialog::Rejected);
  }
}
