// Keyboard and paste scripts of the strict, UTF-8 limited and masked edits.
#include "StrictVelmControls.h"
#include "VelmUtils.h"  // one filter type for both headers

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <memory>

using namespace VelmGrid;

namespace {
// The form comes up at a fixed size and waits for exposure before a test sends it a key. It is the
// parent of what Make creates, so an edit that a test does not delete goes with the form at the
// end of the test.
struct Script {
  QWidget form;
  Script() {
    form.resize(300, 100);
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);
  }
  template <class W>
  W* Make() {
    auto* w = new W(&form);
    w->setGeometry(5, 5, 200, 24);
    w->show();
    w->setFocus();
    return w;
  }
};
// The text travels through the application clipboard and the Ctrl+V key, so the control's own
// paste handling runs instead of setText. Whatever the clipboard held before is replaced.
void Paste(QWidget* w, const QString& text) {
  QApplication::clipboard()->setText(text);
  QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
}
// Types characters that QTest's key table does not know (non-ASCII), one event per character.
void TypeText(QWidget* w, const QString& text) {
  for (int i = 0; i < text.size(); ++i) {
    // A character outside the basic plane is stored as two units, so "\U0001F600" goes out as one
    // press event with both halves. Sent separately, the halves would reach the edit as two broken
    // characters.
    const int n = text.at(i).isHighSurrogate() ? 2 : 1;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.mid(i, n));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text.mid(i, n));
    QApplication::sendEvent(w, &release);
    // Skips the low half just sent; with the loop's own ++i the index moves on by two for a pair
    // and by one otherwise.
    i += n - 1;
  }
}
}  // namespace

TEST(EditorFilter, CheckAndFilter) {
  const TEditorFilter digits = TEditorFilter::Range('0', '9');
  // Starts as a visible character so that the null check below shows that a passing string resets
  // it.
  QChar bad = QLatin1Char('?');
  EXPECT_TRUE(CheckString("", digits, bad));
  EXPECT_TRUE(bad.isNull());
  EXPECT_FALSE(CheckString("12a3b", digits, bad));
  EXPECT_EQ(bad, QLatin1Char('a'));
  EXPECT_FALSE(CheckString(QString::fromUtf8("1\u0661"), digits + TEditorFilter{'\xA0'}, bad));  // above 255
  // A limit of 0 means none. A positive limit counts the characters kept, not those read: with 3,
  // "a1b2c3d4" gives "123", although the "3" is the sixth character.
  EXPECT_EQ(FilterStr("a1b2c3d4", digits, 0), "1234");
  EXPECT_EQ(FilterStr("a1b2c3d4", digits, 3), "123");
}

TEST(StrictEdits, TypedCharactersByPreset) {
  Script s;
  const struct {
    const char* preset;
    const char* typed;
    const char* result;
    int beeps;
  } cases[] = {
      {"dialed", "12a#*", "12#*", 1},
      {"dialed", "x9", "9", 1},
      {"extension", "(12) 3-4.5,6", "(12) 3-4.5,6", 0},
      {"extension", "12#*+", "12", 3},
      {"simple", "+49 89", "49 89", 1},
      {"phone", "+49 (89) 12#*", "+49 (89) 12#*", 0},
      {"phone", "+1+2", "+12", 1},
      {"phone", "1a2", "12", 1},
  };
  for (const auto& c : cases) {
    // Each edit is deleted at the end of its pass. A destroyed widget leaves its parent, so the
    // form does not delete it again.
    std::unique_ptr<TStrictEdit> edit;
    // The name must be one of the four tested below; with another one the pointer would stay null
    // and be dereferenced by the connect.
    const QString preset = c.preset;
    if (preset == "dialed") edit.reset(s.Make<TDialedSymbolsEdit>());
    if (preset == "extension") edit.reset(s.Make<TExtensionEdit>());
    if (preset == "simple") edit.reset(s.Make<TSimplePhoneEdit>());
    if (preset == "phone") edit.reset(s.Make<TPhoneEdit>());
    int beeps = 0;
    QObject::connect(edit.get(), &TStrictEdit::Beeped, [&] { ++beeps; });
    // Keys arrive one by one and each refused one beeps once. In "+1+2" the second plus comes when
    // the text is "+1", so it is dropped and "+12" remains with one beep.
    QTest::keyClicks(edit.get(), c.typed);
    EXPECT_EQ(edit->text(), c.result) << c.preset << " " << c.typed;
    EXPECT_EQ(beeps, c.beeps) << c.preset << " " << c.typed;
  }
}

TEST(StrictEdits, ChangeEventTwiceAndCleanedTextOnSetAndPaste) {
  Script s;
  auto* dialed = s.Make<TDialedSymbolsEdit>();
  QStringList seen;
  QObject::connect(dialed, &TStrictEdit::Change, [&] { seen << dialed->text(); });
  QTest::keyClick(dialed, Qt::Key_1);
  // One key raises Change twice, and both times the text already reads "1".
  EXPECT_EQ(seen, (QStringList{"1", "1"}));
  dialed->clear();
  Paste(dialed, "12a#*");
  EXPECT_EQ(dialed->text(), "12#*");
  // Emptied so that last() below can only come from the setText call.
  seen.clear();
  dialed->setText("9z9");  // programmatic text is cleaned as well; the last event sees it clean
  EXPECT_EQ(dialed->text(), "99");
  EXPECT_EQ(seen.last(), "99");

  auto* phone = s.Make<TPhoneEdit>();
  const struct {
    const char* set;
    const char* shown;
  } texts[] = {{"1+2+3", "123"}, {"+1+2", "+12"}, {"abc", ""}, {"+", "+"}, {"++", "+"}};
  // A plus survives only as the first character: "1+2+3" loses both, "+1+2" keeps the leading one
  // and "++" shrinks to one.
  for (const auto& t : texts) {
    phone->setText(t.set);
    EXPECT_EQ(phone->text(), t.shown) << t.set;
  }
  phone->setText("+1");
  QTest::keyClick(phone, Qt::Key_Plus);
  EXPECT_EQ(phone->text(), "+1");
  // Narrowing the filter cleans the text at once.
  auto* ext = s.Make<TExtensionEdit>();
  ext->setText("12-34");
  ext->SetEditorFilter(TEditorFilter::Range('0', '9'));
  EXPECT_EQ(ext->text(), "1234");
}

TEST(StrictEdits, PatternComboUppercasesAndLimits) {
  Script s;
  auto* combo = s.Make<TPatternComboBox>();
  int beeps = 0;
  QObject::connect(combo, &TStrictComboBox::Beeped, [&] { ++beeps; });
  // Each x is accepted and stored as X; only the final "a" is outside the pattern alphabet, hence
  // a single beep.
  QTest::keyClicks(combo->lineEdit(), "9xx[1-3]@a");
  EXPECT_EQ(combo->currentText(), "9XX[1-3]@");
  EXPECT_EQ(beeps, 1);
  combo->lineEdit()->clear();
  combo->SetMaxLength(3);
  QTest::keyClicks(combo->lineEdit(), "1234");
  EXPECT_EQ(combo->currentText(), "123");
  // The counter runs on from above: one beep for the "a", one for the "4" that exceeds three
  // characters.
  EXPECT_EQ(beeps, 2);
  combo->lineEdit()->selectAll();
  QTest::keyClicks(combo->lineEdit(), "x");  // the selection is replaced: room for it
  EXPECT_EQ(combo->currentText(), "X");
  // Zero lifts the limit, so the five characters pasted next all fit. The paste silently loses its
  // blank and its y.
  combo->SetMaxLength(0);
  combo->lineEdit()->clear();
  Paste(combo->lineEdit(), "0x12 y*");
  EXPECT_EQ(combo->currentText(), "0X12*");
  // The hook receives the text by reference and may rewrite it; it also runs for text set by the
  // program, as the next call shows.
  combo->OnVerifyText = [](QObject*, QString& t) { t.replace("**", "*"); };
  combo->setEditText("1**2");
  EXPECT_EQ(combo->currentText(), "1*2");
}

TEST(Utf8Edit, LimitsInBytes) {
  Script s;
  auto* edit = s.Make<TUtf8Edit>();
  edit->SetSize(4);
  // The byte size also serves as the character limit, which can never be too tight because a
  // character takes at least one byte.
  EXPECT_EQ(edit->maxLength(), 4);
  int beeps = 0;
  QObject::connect(edit, &TUtf8Edit::Beeped, [&] { ++beeps; });
  QTest::keyClicks(edit, "abcde");
  EXPECT_EQ(edit->text(), "abcd");
  EXPECT_EQ(beeps, 1);
  edit->clear();
  TypeText(edit, QString::fromUtf8("äöü"));  // two bytes each
  EXPECT_EQ(edit->text(), QString::fromUtf8("äö"));
  // The third letter would bring the text from 4 to 6 bytes, so it is refused whole and adds the
  // second beep.
  EXPECT_EQ(beeps, 2);
  edit->clear();
  TypeText(edit, QString::fromUtf8("a€"));  // 1 + 3 bytes fit exactly
  EXPECT_EQ(edit->text().toUtf8().size(), 4);
  QTest::keyClicks(edit, "b");
  EXPECT_EQ(beeps, 3);

  // A paste of 10 bytes into an empty edit of 6 keeps 6 bytes' worth, caret at their end.
  edit->SetSize(6);
  edit->clear();
  beeps = 0;
  Paste(edit, QString::fromUtf8("äöüßé"));
  // Five letters of two bytes make 10; three of them fill the 6 bytes and the other two are
  // dropped with one beep for the whole paste.
  EXPECT_EQ(edit->text(), QString::fromUtf8("äöü"));
  EXPECT_EQ(edit->cursorPosition(), 3);
  EXPECT_EQ(beeps, 1);
  // Excess in the middle is cut from just before the caret, backwards.
  edit->SetSize(8);
  edit->setText("abcdef");
  edit->setCursorPosition(2);
  Paste(edit, QString::fromUtf8("üü"));  // "abüücdef" = 10 bytes: the second "ü" goes
  EXPECT_EQ(edit->text(), QString::fromUtf8("abücdef"));
  // The paste alone would leave the caret at 4; cutting one letter before it moves it back to 3.
  EXPECT_EQ(edit->cursorPosition(), 3);
  // At the start the first characters go.
  edit->setCursorPosition(0);
  edit->SetSize(3);
  // Only the upper bound is asserted here, not which characters remain.
  EXPECT_LE(edit->text().toUtf8().size(), 3);
  // Characters outside the basic plane are cut whole.
  edit->SetSize(5);
  edit->setText(QString::fromUtf8("a\U0001F600b"));  // 1 + 4 + 1 bytes
  EXPECT_EQ(edit->text(), QString::fromUtf8("a\U0001F600"));
  edit->clear();
  TypeText(edit, QString::fromUtf8("ab\U0001F600"));  // 6 bytes: refused whole
  EXPECT_EQ(edit->text(), "ab");
}

TEST(MaskEdit, IncompleteInputMayBeLeftAndIsInvalid) {
  Script s;
  auto* mask = s.Make<TVelmMaskEdit>();
  EXPECT_TRUE(mask->IsValid());  // no mask
  mask->setInputMask("99:99");
  // Two of the four required digits are typed, so the mask stays incomplete.
  QTest::keyClicks(mask, "12");
  auto* other = s.Make<QLineEdit>();
  other->setFocus();
  EXPECT_TRUE(other->hasFocus());
  EXPECT_FALSE(mask->IsValid());
  // The handler's answer replaces the one derived from the mask: the same incomplete text becomes
  // valid because it starts with "12".
  mask->OnValidate = [](QObject*, const QString& text, bool& valid) { valid = text.startsWith("12"); };
  EXPECT_TRUE(mask->IsValid());
}
