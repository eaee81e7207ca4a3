/*
 * Holds text to character or byte limits in two stages. A key press is checked first, so a refused
 * character beeps and does not enter the text; text that arrives another way, such as through
 * setText, is corrected afterwards in the text-changed handler. The strict edit and combo box
 * first upper-case the characters of one set, then drop those outside another, and the presets
 * fill in these sets. Writing corrected text back fires the change signal again, so each handler
 * needs a way to end that recursion.
 */
#include "StrictVelmControls.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

namespace VelmGrid {

bool CheckString(const QString& text, const TEditorFilter& allowed, QChar& errorSymbol) {
  errorSymbol = QChar();
  for (QChar c : text)
    if (!allowed.Contains(c)) {
      errorSymbol = c;
      return false;
    }
  return true;
}

namespace {

QString Uppercase(const QString& s, const TEditorFilter& set) {
  QString out = s;
  for (QChar& c : out)
    if (set.Contains(c) && c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
  return out;
}

QChar UppercaseChar(QChar c, const TEditorFilter& set) {
  return set.Contains(c) && c >= QLatin1Char('a') && c <= QLatin1Char('z') ? QChar(c.unicode() - 32) : c;
}

// The printable character a key event types, or a null character.
QChar TypedChar(const QKeyEvent* event) {
  // Shortcuts are no typed characters, so they reach the base class handling unfiltered.
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return {};
  const QString t = event->text();
  // Keys such as Backspace carry a control character as their text and must not be refused as
  // input. Text of two UTF-16 units also gives null here and is left to the cleaning after the
  // change.
  if (t.size() != 1 || t.at(0).unicode() < 32 || t.at(0).unicode() == 127) return {};
  return t.at(0);
}

const TEditorFilter kDigits = TEditorFilter::Range('0', '9');

}  // namespace

// --- TStrictEdit ---

TStrictEdit::TStrictEdit(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textChanged, this, &TStrictEdit::TextChanged);
}

void TStrictEdit::SetEditorFilter(const TEditorFilter& filter) {
  if (filter == FEditorFilter) return;
  FEditorFilter = filter;
  // Text already in the field is brought under the new rule at once. CleanString is virtual, so a
  // preset's own rule applies too.
  setText(CleanString(text()));
}

void TStrictEdit::SetUppercased(const TEditorFilter& set) {
  if (set == FUppercased) return;
  FUppercased = set;
  setText(CleanString(text()));
}

QString TStrictEdit::CleanString(const QString& s) const {
  // Upper-casing comes first, so a lower-case letter can pass when only its capital is allowed.
  return FilterStr(Uppercase(s, FUppercased), FEditorFilter, 0);
}

QChar TStrictEdit::AcceptChar(QChar c) const {
  c = UppercaseChar(c, FUppercased);
  return FEditorFilter.Contains(c) ? c : QChar();
}

void TStrictEdit::Beep() {
  QApplication::beep();
  emit Beeped();
}

void TStrictEdit::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) {
    // Paste is cleaned before insertion, so unwanted characters are dropped without a beep and the
    // rest goes in at the caret.
    if (!isReadOnly()) insert(CleanString(QApplication::clipboard()->text()));
    return;
  }
  const QChar c = TypedChar(event);
  if (c.isNull()) return QLineEdit::keyPressEvent(event);
  const QChar accepted = AcceptChar(c);
  if (accepted.isNull()) {
    Beep();
    return;
  }
  if (accepted == c) return QLineEdit::keyPressEvent(event);
  // The base class inserts the text of the event, so a changed character needs a new event; key
  // and modifiers stay the same.
  QKeyEvent changed(event->type(), event->key(), event->modifiers(), QString(accepted));
  QLineEdit::keyPressEvent(&changed);
}

void TStrictEdit::TextChanged() {
  emit Change();
  const QString cleaned = CleanString(text());
  if (cleaned != text()) {
    // setText moves the caret to the end, so its place is saved first and limited to the shorter
    // text: "12a3" with the caret at 3 becomes "123" with the caret at 3. The nested signal finds
    // clean text and goes no further.
    const int caret = std::min<int>(cursorPosition(), int(cleaned.size()));
    setText(cleaned);
    setCursorPosition(caret);
  }
  emit Change();
}

// --- TStrictComboBox ---

TStrictComboBox::TStrictComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  // Keys go to the inner line edit, not to the combo box, so they are checked through an event
  // filter.
  lineEdit()->installEventFilter(this);
  connect(this, &QComboBox::editTextChanged, this, &TStrictComboBox::EvaluateText);
}

void TStrictComboBox::SetEditorFilter(const TEditorFilter& filter) {
  FEditorFilter = filter;
  EvaluateText();
}

void TStrictComboBox::SetUppercased(const TEditorFilter& set) {
  FUppercased = set;
  EvaluateText();
}

void TStrictComboBox::SetMaxLength(int value) {
  FMaxLength = value;
  lineEdit()->setMaxLength(value > 0 ? value : 32767);
}

QString TStrictComboBox::CleanString(const QString& s) const {
  return FilterStr(Uppercase(s, FUppercased), FEditorFilter, 0);
}

void TStrictComboBox::Beep() {
  QApplication::beep();
  emit Beeped();
}

bool TStrictComboBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Paste)) {
      if (!lineEdit()->isReadOnly()) lineEdit()->insert(CleanString(QApplication::clipboard()->text()));
      return true;
    }
    const QChar c = TypedChar(key);
    if (!c.isNull()) {
      const QChar up = UppercaseChar(c, FUppercased);
      const QLineEdit* edit = lineEdit();
      if (!FEditorFilter.Contains(up) ||
          (FMaxLength > 0 && edit->text().size() - edit->selectedText().size() >= FMaxLength)) {
        Beep();
        return true;
      }
      if (up != c) {
        QKeyEvent changed(key->type(), key->key(), key->modifiers(), QString(up));
        // The new event passes through this filter again, but its character is already upper-case,
        // so it goes on to the edit instead of looping. The original event is consumed.
        QApplication::sendEvent(lineEdit(), &changed);
        return true;
      }
    }
  }
  return QComboBox::eventFilter(watched, event);
}

void TStrictComboBox::EvaluateText() {
  // setText below raises editTextChanged and leads back here; the flag ends that nested call, so
  // Change is raised once, after the text is final.
  if (FEvaluating) return;
  FEvaluating = true;
  QLineEdit* edit = lineEdit();
  const int caret = edit->cursorPosition();
  QString cleaned = CleanString(edit->text());
  // The handler receives the cleaned text by reference and can alter it; its result is not
  // filtered again in this pass.
  if (OnVerifyText) OnVerifyText(this, cleaned);
  if (cleaned != edit->text()) edit->setText(cleaned);
  edit->setCursorPosition(std::min<int>(caret, int(cleaned.size())));
  FEvaluating = false;
  emit Change();
}

// --- Presets ---

TExtensionEdit::TExtensionEdit(QWidget* parent) : TStrictEdit(parent) {
  SetEditorFilter(TEditorFilter{' ', '(', ')', ',', '-', '.'} + kDigits);
}

TSimplePhoneEdit::TSimplePhoneEdit(QWidget* parent) : TStrictEdit(parent) {
  SetEditorFilter(TEditorFilter{' ', '(', ')', ',', '-', '.'} + kDigits);
}

TPhoneEdit::TPhoneEdit(QWidget* parent) : TStrictEdit(parent) {
  SetEditorFilter(TEditorFilter{' ', '#', '(', ')', '*', '+', ',', '-', '.'} + kDigits);
}

QString TPhoneEdit::CleanString(const QString& s) const {
  const QString filtered = TStrictEdit::CleanString(s);
  QString out;
  for (int i = 0; i < filtered.size(); ++i)
    if (filtered.at(i) != QLatin1Char('+') || i == 0) out += filtered.at(i);
  return out;
}

QChar TPhoneEdit::AcceptChar(QChar c) const {
  // Refuses a second plus with a beep. A first plus typed further in passes here and is removed by
  // CleanString once the text changes.
  if (c == QLatin1Char('+') && text().contains(QLatin1Char('+'))) return {};
  return TStrictEdit::AcceptChar(c);
}

TDialedSymbolsEdit::TDialedSymbolsEdit(QWidget* parent) : TStrictEdit(parent) {
  SetEditorFilter(TEditorFilter{'#', '*'} + kDigits);
}

TPatternComboBox::TPatternComboBox(QWidget* parent) : TStrictComboBox(parent) {
  SetEditorFilter(TEditorFilter{'#', '*', '+', ',', '-', '@', 'X', '[', ']'} + kDigits);
  // Lets a typed "x" count as the "X" in the allowed set.
  SetUppercased(TEditorFilter{'x'});
}

// --- TUtf8Edit ---

TUtf8Edit::TUtf8Edit(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textChanged, this, &TUtf8Edit::TextChanged);
}

void TUtf8Edit::SetSize(int bytes) {
  FSize = bytes;
  // Each UTF-16 unit takes at least one byte in UTF-8, so this limit does not refuse text that
  // would fit.
  setMaxLength(bytes > 0 ? bytes : 32767);
}

void TUtf8Edit::keyPressEvent(QKeyEvent* event) {
  const QChar c = TypedChar(event);
  if (FSize != 0 && !c.isNull()) {
    const QString t = text();
    const int selStart = hasSelectedText() ? selectionStart() : cursorPosition();
    const int selLength = hasSelectedText() ? int(selectedText().size()) : 0;
    // Builds the text as it would be after the key, with the selection replaced, and measures
    // that. With a size of 4, "abc" refuses "é", because 3 + 2 bytes is 5.
    const QString result = t.left(selStart) + event->text() + t.mid(selStart + selLength);
    if (result.toUtf8().size() > FSize) {
      QApplication::beep();
      emit Beeped();
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
}

void TUtf8Edit::TextChanged() {
  emit Change();
  // The nested call from setText below still raises Change with the shortened text, then stops
  // here.
  if (FSize == 0 || FTrimming) return;
  QString s = text();
  int n = std::min<int>(cursorPosition(), int(s.size()));
  // Cut whole characters (a surrogate pair together) from just before the caret, backwards.
  while (s.toUtf8().size() > FSize) {
    if (n <= 0) {
      // With nothing left before the caret, the cut continues from the start of the text.
      s.remove(0, s.size() > 1 && s.at(0).isHighSurrogate() ? 2 : 1);
    } else {
      const int width = n > 1 && s.at(n - 1).isLowSurrogate() && s.at(n - 2).isHighSurrogate() ? 2 : 1;
      s.remove(n - width, width);
      n -= width;
    }
  }
  if (s != text()) {
    FTrimming = true;
    setText(s);
    setCursorPosition(n);
    FTrimming = false;
    QApplication::beep();
    emit Beeped();
  }
}

// --- TVelmMaskEdit ---

TVelmMaskEdit::TVelmMaskEdit(QWidget* parent) : QLineEdit(parent) {}

bool TVelmMaskEdit::IsValid() {
  bool valid = inputMask().isEmpty() || hasAcceptableInput();
  // The handler has the last word: it gets the mask's verdict by reference and can overturn it
  // either way.
  if (OnValidate) OnValidate(this, text(), valid);
  return valid;
}

}  // namespace VelmGrid
