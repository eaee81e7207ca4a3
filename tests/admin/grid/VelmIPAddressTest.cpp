// Keyboard, mouse and clipboard scripts of the address and subnet-mask boxes.
#include "VelmIPAddress.h"
#include "ScreenCompare.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QToolButton>
#include <QFormLayout>

using namespace VelmGrid;

namespace {

// Fixture with a shown form that holds one address box and a plain line edit, the latter there to
// take the focus away. Scripts press keys through Type and Key, which send them to the widget that
// has the focus, so the box's own moves from field to field decide where the next key lands. The
// outcome is then read back three ways: the text of each field, the index of the focused field,
// and the address as text.
class IPScript : public ::testing::Test {
 protected:
  void SetUp() override {
    form = new QWidget;
    form->resize(400, 120);
    ip = new TVelmIPAddress(form);
    ip->move(10, 10);
    other = new QLineEdit(form);
    other->setGeometry(10, 80, 100, 22);
    form->show();
    // A failed ASSERT here ends SetUp and keeps the test body from running. The wait must come
    // before the activation and focus calls, because a field reports the focus only once its
    // window is active.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    QApplication::setActiveWindow(form);
    ip->setFocus();
  }
  // The form owns the box and the line edit as Qt children, so this one delete ends all three.
  void TearDown() override { delete form; }
  // Keys go to whichever widget has the focus, as a user's typing does.
  static void Type(const QString& text) {
    // The focus widget is looked up again for every character, so a digit that fills a field sends
    // the next one to the following field. toLatin1 gives 0 for characters outside Latin-1, so
    // scripts have to stay within that set.
    for (QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
  }
  static void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(QApplication::focusWidget(), key, mods); }
  // Looks through eight fields, the IPv6 count, whatever version is shown, so Field(i) must give a
  // widget for the hidden ones too. Returns -1 when the focus is outside the box.
  int FocusedField() const {
    for (int i = 0; i < 8; ++i)
      if (ip->Field(i)->hasFocus()) return i;
    return -1;
  }
  // Takes the length from FieldCount, so comparing with a literal list also checks how many fields
  // there are: 4, 5 with a prefix, or 8 for IPv6.
  QStringList Fields() const {
    QStringList out;
    for (int i = 0; i < ip->FieldCount(); ++i) out << ip->Field(i)->text();
    return out;
  }
  QWidget* form = nullptr;
  TVelmIPAddress* ip = nullptr;
  QLineEdit* other = nullptr;
};

}  // namespace

TEST_F(IPScript, TypedInputAndRefusals) {
  EXPECT_EQ(FocusedField(), 0);
  const struct {
    const char* typed;
    QStringList fields;
    int focused;
    const char* text;
  } cases[] = {
      {"300", {"30", "", "", ""}, 0, "30.0.0.0"},          // 300 is refused: 30 stays
      {"255", {"255", "", "", ""}, 1, "255.0.0.0"},        // a full field moves on
      {".", {"", "", "", ""}, 0, ""},                       // a dot in an empty field does nothing
      {"10.", {"10", "", "", ""}, 1, "10.0.0.0"},          // after 10 it moves on
      {"1a-b2", {"12", "", "", ""}, 0, "12.0.0.0"},         // letters and signs are swallowed
      {"1:2", {"1", "2", "", ""}, 1, "1.2.0.0"},           // a colon moves on like a dot
      {"192.168.1.20", {"192", "168", "1", "20"}, 3, "192.168.1.20"},
      {"1.2.3.4.5", {"1", "2", "3", "45"}, 3, "1.2.3.45"},  // no field after the last
      {"256", {"25", "", "", ""}, 0, "25.0.0.0"},
  };
  for (const auto& c : cases) {
    // Each case starts blank and in the first field, since the one before may have left digits and
    // the focus further on.
    ip->SetText("");
    ip->Field(0)->setFocus();
    Type(c.typed);
    EXPECT_EQ(Fields(), c.fields) << c.typed;
    EXPECT_EQ(FocusedField(), c.focused) << c.typed;
    EXPECT_EQ(ip->Text(), c.text) << c.typed;
  }
  // 300 keeps the caret where it was.
  ip->SetText("");
  ip->Field(0)->setFocus();
  Type("30");
  ip->Field(0)->setCursorPosition(1);
  Type("9");  // "390" refused
  EXPECT_EQ(ip->Field(0)->text(), "30");
  // QLineEdit puts the caret at the end whenever its text is set, so a refusal that merely wrote
  // the old text back would leave it at 2.
  EXPECT_EQ(ip->Field(0)->cursorPosition(), 1);
}

TEST_F(IPScript, ATypedNumberReplacesAFieldsZero) {
  // A field showing 0, clicked after its digit: 300 is typed as into an empty field.
  ip->SetText("10.0.0.1");
  const QRect f1 = ip->Field(1)->rect();
  // Clicks near the right edge so that the caret lands behind the digit. The ASSERTs that follow
  // stop the test if the click gave another start, such as a selected zero, because typing over a
  // selection would prove nothing here.
  QTest::mouseClick(ip->Field(1), Qt::LeftButton, {}, QPoint(f1.right() - 1, f1.center().y()));
  ASSERT_EQ(FocusedField(), 1);
  ASSERT_FALSE(ip->Field(1)->hasSelectedText());
  ASSERT_EQ(ip->Field(1)->cursorPosition(), 1);
  // The 3 takes the place of the 0, the next 0 makes 30, and the last would make 300 and is
  // dropped. If the zero were kept, the field would begin with 03.
  Type("300");
  EXPECT_EQ(Fields(), (QStringList{"10", "30", "0", "1"}));
  EXPECT_EQ(FocusedField(), 1);
  EXPECT_EQ(ip->Text(), "10.30.0.1");
  // Typed before the zero, the digits stay in front of it.
  ip->SetText("10.0.0.1");
  ip->Field(2)->setFocus();
  ip->Field(2)->setCursorPosition(0);
  Type("2");
  EXPECT_EQ(ip->Field(2)->text(), "20");
  EXPECT_EQ(ip->Field(2)->cursorPosition(), 1);
  // A zero typed after a zero stays one zero.
  ip->Field(3)->setFocus();
  ip->Field(3)->setText("0");
  ip->Field(3)->setCursorPosition(1);
  Type("0");
  EXPECT_EQ(ip->Field(3)->text(), "0");
}

// Typing 255 over the selection fills the field, and the focus moves on with the next field's text
// selected, so that further typing replaces the 2 instead of adding to it.
TEST_F(IPScript, FullFieldSelectsTheNextAndClearingAllMakesNull) {
  ip->SetText("1.2.3.4");
  ip->Field(0)->setFocus();
  ip->Field(0)->selectAll();
  Type("255");
  EXPECT_EQ(FocusedField(), 1);
  EXPECT_EQ(ip->Field(1)->selectedText(), "2");
  // The counters are connected after the typing, so they count the four clears alone: one Change
  // and one ChangeEx for each field.
  int changes = 0, changesEx = 0;
  QObject::connect(ip, &TVelmIPAddress::Change, [&] { ++changes; });
  QObject::connect(ip, &TVelmIPAddress::ChangeEx, [&](int, const QString&) { ++changesEx; });
  for (int i = 0; i < 4; ++i) ip->Field(i)->clear();
  EXPECT_TRUE(ip->IP().IsNull());
  EXPECT_EQ(ip->IPv4(), 0u);
  EXPECT_EQ(ip->Text(), "");
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(changesEx, 4);
  // The argument tells whether an empty address passes as valid; the same blank box gives both
  // answers.
  EXPECT_TRUE(ip->IsValidText(true));
  EXPECT_FALSE(ip->IsValidText(false));
}

TEST_F(IPScript, NavigationKeys) {
  ip->SetText("10.20.30.40");
  ip->Field(1)->setFocus();
  ip->Field(1)->setCursorPosition(2);
  // The caret is behind the last digit of 20, so Right crosses into the next field. It lands at
  // position 0 with nothing selected, unlike the move after a full field, which selects.
  Key(Qt::Key_Right);
  EXPECT_EQ(FocusedField(), 2);
  EXPECT_EQ(ip->Field(2)->cursorPosition(), 0);
  EXPECT_FALSE(ip->Field(2)->hasSelectedText());
  Key(Qt::Key_Left);
  EXPECT_EQ(FocusedField(), 1);
  EXPECT_EQ(ip->Field(1)->cursorPosition(), 2);
  Key(Qt::Key_Left);  // inside the field: the caret moves
  EXPECT_EQ(FocusedField(), 1);
  // End and Home work on the whole address and not on one field: End goes behind the 40 of the
  // last field, Home in front of the 10 of the first.
  Key(Qt::Key_End);
  EXPECT_EQ(FocusedField(), 3);
  EXPECT_EQ(ip->Field(3)->cursorPosition(), 2);
  Key(Qt::Key_Home);
  EXPECT_EQ(FocusedField(), 0);
  EXPECT_EQ(ip->Field(0)->cursorPosition(), 0);
  Key(Qt::Key_Left);  // nothing before the first field
  EXPECT_EQ(FocusedField(), 0);
  ip->Field(2)->setFocus();
  ip->Field(2)->setCursorPosition(0);
  // Backspace at the start of a field only steps back to the previous one. The text compared at
  // the end shows that no digit was lost on the way.
  Key(Qt::Key_Backspace);
  EXPECT_EQ(FocusedField(), 1);
  EXPECT_EQ(ip->Text(), "10.20.30.40");
}

TEST_F(IPScript, TextPrefixFieldAndVersions) {
  // A prefix in the text switches ShortMask on and brings in a fifth field for it; text without a
  // prefix switches it off again and hides that field.
  ip->SetText("10.0.0.0/8");
  EXPECT_TRUE(ip->ShortMask());
  EXPECT_EQ(ip->FieldCount(), 5);
  EXPECT_EQ(Fields(), (QStringList{"10", "0", "0", "0", "8"}));
  EXPECT_TRUE(ip->Field(4)->isVisible());
  ip->SetText("fe80::1");  // the other version: ignored
  EXPECT_EQ(ip->Text(), "10.0.0.0/8");
  ip->SetText("not an address");
  EXPECT_EQ(ip->Text(), "10.0.0.0/8");
  ip->SetText("192.168.0.1");
  EXPECT_FALSE(ip->ShortMask());
  EXPECT_FALSE(ip->Field(4)->isVisible());
  // The first octet is the highest byte: 192 is C0, 168 is A8, then 00 and 01.
  EXPECT_EQ(ip->IPv4(), 0xC0A80001u);
  ip->SetIPv4(0x0A000001u);
  EXPECT_EQ(ip->Text(), "10.0.0.1");

  ip->SetIPVersion(TIPVersion::ivIPv6);
  EXPECT_TRUE(ip->IP().IsNull());
  EXPECT_EQ(ip->FieldCount(), 8);
  ip->SetText("fe80::1");
  // Set from text, each group is written as four upper-case hex digits, and the double colon is
  // spread out to the zero groups it stands for.
  EXPECT_EQ(Fields(), (QStringList{"FE80", "0000", "0000", "0000", "0000", "0000", "0000", "0001"}));
  ip->SetText("");
  ip->Field(0)->setFocus();
  Type("fe80");  // a full field moves on
  EXPECT_EQ(FocusedField(), 1);
  Type(":");  // an empty field becomes 0000
  EXPECT_EQ(ip->Field(1)->text(), "0000");
  EXPECT_EQ(FocusedField(), 2);
  // The g is no hex digit and is swallowed. The 1 stays unpadded while the focus is in the field,
  // yet the address already holds the group's value.
  Type("g1");
  EXPECT_EQ(ip->Field(2)->text(), "1");
  EXPECT_EQ(ip->IP().ip6(0), 0xFE80);
  EXPECT_EQ(ip->IP().ip6(2), 1);
  // With NullAsEmpty off, an empty address shows a 0 in the field instead of a blank.
  ip->SetNullAsEmpty(false);
  ip->SetText("");
  EXPECT_EQ(ip->Field(0)->text(), "0");
}

TEST_F(IPScript, ClipboardAndMouse) {
  ip->SetText("172.16.5.4");
  ip->Field(2)->setFocus();
  // With nothing selected in the field, Ctrl+C copies the whole address and not one octet.
  ip->Field(2)->deselect();
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "172.16.5.4");
  QApplication::clipboard()->setText("10.1.2.3");
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(ip->Text(), "10.1.2.3");
  QApplication::clipboard()->setText("fe80::2");  // refused whole
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(ip->Text(), "10.1.2.3");
  ip->Field(3)->setFocus();
  ip->Field(3)->selectAll();
  QApplication::clipboard()->setText("77");  // a number goes into the field
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(ip->Text(), "10.1.2.77");
  ip->Field(3)->selectAll();
  QApplication::clipboard()->setText("999");  // out of range for an octet
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(ip->Text(), "10.1.2.77");
  ip->Field(0)->setFocus();
  ip->Field(0)->deselect();
  // Cutting with no selection takes the whole address: it goes to the clipboard in place of the
  // 999 and the box is left null.
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "10.1.2.77");
  EXPECT_TRUE(ip->IP().IsNull());

  // A click between fields focuses the field whose span holds the point or the nearest.
  other->setFocus();
  const QRect f2 = ip->Field(2)->geometry();
  // The point is two pixels past field 2 and is sent to the box itself, not to a field. Which
  // neighbour is nearer depends on the font, so either may take the focus.
  QTest::mouseClick(ip, Qt::LeftButton, {}, QPoint(f2.right() + 2, f2.center().y()));
  EXPECT_TRUE(ip->Field(2)->hasFocus() || ip->Field(3)->hasFocus());
  QTest::mouseClick(ip, Qt::LeftButton, {}, QPoint(ip->width() - 2, f2.center().y()));
  EXPECT_EQ(FocusedField(), 3);
}

TEST_F(IPScript, ReadOnlyAndEnabled) {
  ip->SetText("1.2.3.4");
  ip->SetReadOnly(true);
  ip->Field(0)->setFocus();
  // A read-only box still takes the focus; it just ignores the digit.
  Type("9");
  EXPECT_EQ(ip->Text(), "1.2.3.4");
  ip->SetReadOnly(false);
  ip->SetEnabled(false);
  EXPECT_EQ(ip->Color(), ip->DisabledColor());
  EXPECT_FALSE(ip->Field(1)->isEnabled());
  ip->SetEnabled(true);
  EXPECT_EQ(ip->Color(), ip->EnabledColor());
}

// Disabled the platform way (the control or a parent): the disabled colour, and back.
TEST_F(IPScript, DisabledFromOutsideShowsTheDisabledColour) {
  ip->setEnabled(false);
  EXPECT_EQ(ip->Color(), ip->DisabledColor());
  EXPECT_EQ(ip->Field(0)->palette().color(QPalette::Base), ip->DisabledColor());
  ip->setEnabled(true);
  EXPECT_EQ(ip->Color(), ip->EnabledColor());
  // Here no call reaches the box: Qt disables it along with its parent. The colour therefore has
  // to follow the effective enabled state, not just the box's own setter.
  form->setEnabled(false);
  EXPECT_EQ(ip->Color(), ip->DisabledColor());
  form->setEnabled(true);
  EXPECT_EQ(ip->Field(0)->palette().color(QPalette::Base), ip->EnabledColor());
}

TEST_F(IPScript, AutoSizeFitsTheFields) {
  const int count = ip->FieldCount();
  const QRect last = ip->Field(count - 1)->geometry();
  EXPECT_LE(last.right(), ip->contentsRect().right() + 4);
  const int before = ip->width();
  ip->SetShortMask(true);
  // The prefix field needs room of its own, so turning it on has to widen the box.
  EXPECT_GT(ip->width(), before);
  EXPECT_TRUE(ip->Field(4)->isVisible());
}

namespace {
// The same kind of form for the mask box. It sets no focus itself; TypeMask does that before
// typing.
class MaskScript : public ::testing::Test {
 protected:
  void SetUp() override {
    form = new QWidget;
    form->resize(400, 120);
    mask = new TVelmIPMask(form);
    mask->move(10, 10);
    other = new QLineEdit(form);
    other->setGeometry(10, 80, 100, 22);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    QApplication::setActiveWindow(form);
  }
  void TearDown() override { delete form; }
  void TypeMask(const QString& text) {
    mask->Edit()->SetText("");
    mask->Edit()->Field(0)->setFocus();
    // A mask box shows zeros for an empty mask, so SetText alone would leave a 0 in the fields.
    // Clearing each one lets the script type into blanks, after which the focus is put back in the
    // first field.
    for (int i = 0; i < 4; ++i) mask->Edit()->Field(i)->clear();
    mask->Edit()->Field(0)->setFocus();
    for (QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
  }
  QWidget* form = nullptr;
  TVelmIPMask* mask = nullptr;
  QLineEdit* other = nullptr;
};
}  // namespace

TEST_F(MaskScript, TypingMovesTheLengthAndLeavingRewrites) {
  EXPECT_EQ(mask->NML(), 24);
  EXPECT_EQ(mask->Edit()->Text(), "255.255.255.0");
  TypeMask("255.255.0.0");
  EXPECT_EQ(mask->NML(), 16);
  EXPECT_EQ(mask->Edit()->GetActualText(), "255.255.0.0");
  EXPECT_TRUE(mask->IsValidText(false));

  // Connected after the valid mask, so that only the broken one is recorded. One entry at the end
  // also shows that moves between the fields while typing do not count as leaving the box.
  std::vector<std::pair<quint32, quint32>> invalid;
  QObject::connect(mask, &TVelmIPMask::InvalidMaskChange, [&](quint32 o, quint32 n) { invalid.emplace_back(o, n); });
  TypeMask("255.0.255.0");
  EXPECT_EQ(mask->NML(), 24);
  EXPECT_EQ(mask->Edit()->GetActualText(), "255.0.255.0");  // unchanged until left
  EXPECT_FALSE(mask->IsValidText(false));
  other->setFocus();
  EXPECT_EQ(mask->Edit()->Text(), "255.255.255.0");
  ASSERT_EQ(invalid.size(), 1u);
  EXPECT_EQ(invalid[0], std::make_pair(0xFF00FF00u, 0xFFFFFF00u));
  EXPECT_TRUE(mask->IsValidText(false));
}

TEST_F(MaskScript, LimitsArrowsAndSizes) {
  mask->SetNML(0);
  EXPECT_EQ(mask->NML(), 1);  // clamped by the arrows' minimum
  EXPECT_EQ(mask->Mask(), 0x80000000u);
  // A length out of range is clamped, but a limit outside 0 to 32 throws.
  EXPECT_THROW(mask->SetMinNML(33), std::out_of_range);
  EXPECT_THROW(mask->SetMaxNML(-1), std::out_of_range);
  try {
    mask->SetMinNML(40);
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "40 is not a valid value for minimum NML. The allowed range is 0 to 32");
  }
  mask->SetMinNML(0);
  mask->SetMaxNML(32);
  mask->SetNML(0);
  EXPECT_EQ(mask->Mask(), 0u);
  // Length 0 is a mask without bits, which counts as a null address: its text is empty although
  // the fields show zeros.
  EXPECT_EQ(mask->Edit()->Text(), "");
  EXPECT_EQ(mask->Edit()->Field(0)->text(), "0");  // a mask box shows zeros, not empty fields
  mask->SetNML(30);
  // One step up adds one bit: with 31 bits the last octet is 11111110, which is 254.
  QTest::mouseClick(mask->UpDown()->UpButton(), Qt::LeftButton);
  EXPECT_EQ(mask->NML(), 31);
  EXPECT_EQ(mask->Edit()->Text(), "255.255.255.254");
  QTest::mouseClick(mask->UpDown()->DownButton(), Qt::LeftButton);
  EXPECT_EQ(mask->NML(), 30);
  mask->SetMask(0xFFFFF000u);
  EXPECT_EQ(mask->NML(), 20);

  const int total = mask->width();
  EXPECT_EQ(total, mask->Edit()->width() + mask->UpDown()->width());
  // Wider arrows take their room from the edit, so the total width stays and the arrows begin
  // where the edit now ends.
  mask->SetButtonsWidth(30);
  EXPECT_EQ(mask->UpDown()->width(), 30);
  EXPECT_EQ(mask->Edit()->width() + mask->UpDown()->width(), total);
  EXPECT_EQ(mask->UpDown()->x(), mask->Edit()->width());
  mask->SetReadOnly(true);
  EXPECT_FALSE(mask->UpDown()->isEnabled());
}

TEST(IPScreens, AddressAndMaskBoxes) {
  QWidget form;
  form.setFixedSize(260, 130);
  // Font, pixel size and form size are fixed because the result is compared with a stored picture.
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(12);
  form.setFont(font);
  auto* v4 = new TVelmIPAddress(&form);
  v4->move(8, 8);
  v4->SetText("192.168.100.1");
  auto* prefix = new TVelmIPAddress(&form);
  prefix->move(8, 38);
  prefix->SetText("10.0.0.0/8");
  auto* mask = new TVelmIPMask(&form);
  mask->move(8, 68);
  mask->SetNML(20);
  auto* off = new TVelmIPAddress(&form);
  off->move(8, 98);
  off->SetText("1.2.3.4");
  off->SetEnabled(false);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // Without this, a caret or selection in a focused field could end up in the picture.
  if (QApplication::focusWidget()) QApplication::focusWidget()->clearFocus();
  EXPECT_TRUE(screentest::MatchesStored(&form, "ip_address_boxes"));

  QWidget wide;
  wide.setFixedSize(360, 40);
  wide.setFont(font);
  auto* v6 = new TVelmIPAddress(&wide);
  // The version has to be set before the text, since an address of the other version is ignored.
  v6->SetIPVersion(TIPVersion::ivIPv6);
  v6->move(8, 8);
  v6->SetText("fe80::20c:29ff:fe3a:1");
  wide.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&wide));
  if (QApplication::focusWidget()) QApplication::focusWidget()->clearFocus();
  EXPECT_TRUE(screentest::MatchesStored(&wide, "ip_address_v6"));
}

TEST(IPLayouts, AMaskInAFormRowKeepsItsEditAndArrowsWhole) {
  QWidget form;
  auto* f = new QFormLayout(&form);
  auto* m = new TCustomVelmIPMask(&form);
  f->addRow(QStringLiteral(" Subnet Mask "), m);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const TVelmIPAddress* e = m->findChild<TVelmIPAddress*>();
  const TUpDown* arrows = m->findChild<TUpDown*>();
  // The pointers come from findChild, which gives null when there is no such child, so the test
  // stops here before they are used.
  ASSERT_TRUE(e && arrows);
  // The row is as tall as the edit, and the arrows stand right of it, inside the box.
  EXPECT_GE(m->height(), e->height());
  EXPECT_EQ(arrows->height(), e->height());
  EXPECT_EQ(arrows->x(), e->x() + e->width());
  // QRect::right() is the last column inside a rectangle, so equal values still mean that the
  // arrows fit.
  EXPECT_LE(arrows->geometry().right(), m->rect().right());
}
