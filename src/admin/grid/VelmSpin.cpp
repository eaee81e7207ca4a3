/*
 * Implements a spin control made of a text editor and a pair of arrow buttons, both of which work
 * through the control that owns them. The text is the source of the value: GetValue parses it
 * through CheckValue, while SetValue and Step write a new text after CanChange has let OnChanging
 * veto or replace the number. Typed text is brought within the limits on Enter or loss of focus,
 * so half-typed numbers are left alone. Both parts must exist before UpdateParts or SetValue run,
 * because these reach through FEdit and FUpDown.
 */
#include "VelmSpin.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <charconv>
#include <climits>
#include <string>

namespace VelmGrid {

TNumericEdit::TNumericEdit(TCustomVelmSpinEdit* owner) : QLineEdit(owner), FOwner(owner) {
  // Eleven characters hold the longest 32-bit value, -2147483648. The first text is set before the
  // connection below, so building the editor does not report a change.
  setMaxLength(11);
  setText(QStringLiteral("0"));
  connect(this, &QLineEdit::textChanged, this, [this] {
    if (FOwner->OnChange) FOwner->OnChange(FOwner);
  });
}

// Empty text counts as 0 but is still flagged, so Check writes a real number back. Text that does
// not parse to its end, or overflows an int, becomes the limit on the side of its sign: with
// limits -5..100, "-" gives -5 and "99999999999" gives 100.
int TNumericEdit::CheckValue(bool& corrected) const {
  const QString t = text();
  corrected = true;
  if (t.isEmpty()) return 0;
  std::string s = t.toStdString();
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size())
    return t.startsWith(QLatin1Char('-')) ? FOwner->MinValue() : FOwner->MaxValue();
  if (v > FOwner->MaxValue()) return FOwner->MaxValue();
  if (v < FOwner->MinValue()) return FOwner->MinValue();
  corrected = false;
  return v;
}

// Rewrites the text through SetValue when it needed correcting, so OnChanging can still refuse or
// alter the correction; the caret then goes to the end without a selection.
void TNumericEdit::Check() {
  bool corrected;
  int v = CheckValue(corrected);
  if (corrected) FOwner->SetValue(v);
  end(false);
}

void TNumericEdit::keyPressEvent(QKeyEvent* e) {
  int k = e->key();
  if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape || k == Qt::Key_F2) {
    if (k == Qt::Key_Return || k == Qt::Key_Enter) Check();
    e->ignore();  // the enclosing grid or dialog sees them as well
    return;
  }
  if ((k == Qt::Key_Up || k == Qt::Key_Down) && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    // The arrow keys step the value as the arrow buttons do, and only while those work.
    if (FOwner->FUpDown->isEnabled()) FOwner->FUpDown->Step(k == Qt::Key_Up ? FOwner->Increment() : -FOwner->Increment());
    return;
  }
  const QString t = e->text();
  if (!t.isEmpty() && !(e->modifiers() & Qt::ControlModifier)) {
    QChar c = t.at(0);
    if (c.unicode() >= 32) {
      bool ok = c.isDigit() && c.unicode() < 128;
      if (c == QLatin1Char('-'))
        ok = FOwner->MinValue() < 0 && (text().isEmpty() || hasSelectedText());
      if (!ok) return;
    }
  }
  QLineEdit::keyPressEvent(e);
}

void TNumericEdit::focusOutEvent(QFocusEvent* e) {
  Check();
  QLineEdit::focusOutEvent(e);
}

TSpinUpDown::TSpinUpDown(TCustomVelmSpinEdit* owner) : QWidget(owner), FControl(owner) {
  FUp = new QToolButton(this);
  FDown = new QToolButton(this);
  FUp->setArrowType(Qt::UpArrow);
  FDown->setArrowType(Qt::DownArrow);
  FUp->setAutoRepeat(true);
  FDown->setAutoRepeat(true);
  FUp->setFocusPolicy(Qt::NoFocus);
  FDown->setFocusPolicy(Qt::NoFocus);
  connect(FUp, &QToolButton::clicked, this, [this] { Step(FControl->Increment()); });
  connect(FDown, &QToolButton::clicked, this, [this] { Step(-FControl->Increment()); });
  setFixedWidth(QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

// A value set from code passes CanChange with a delta of 0, which OnChanging sees as updNone. The
// text then gets the value clamped to the limits.
void TSpinUpDown::SetPosition(int v) {
  if (!FControl->CanChange(v, 0)) return;
  FPosition = v;
  int c = std::clamp(v, FControl->MinValue(), FControl->MaxValue());
  FControl->FEdit->setText(QString::number(c));
}

// Starts from the number in the text, not from FPosition, so a typed value can be stepped without
// pressing Enter first. With limits 0..100 and a value of 100, a step of 1 proposes 101 to
// CanChange, then lands on 0 with Wrap or on 100 without it.
void TSpinUpDown::Step(int delta) {
  const int cur = FControl->GetValue();
  const int mn = FControl->MinValue(), mx = FControl->MaxValue();
  // The handler sees the step as proposed, beyond a limit included, and decides where it lands.
  int nv = static_cast<int>(std::clamp<long long>(static_cast<long long>(cur) + delta, INT_MIN, INT_MAX));
  if (!FControl->CanChange(nv, delta)) return;
  if (nv > mx) nv = FControl->Wrap() ? mn : mx;
  else if (nv < mn) nv = FControl->Wrap() ? mx : mn;
  int old = FPosition;
  FPosition = nv;
  FControl->FEdit->setText(QString::number(nv));
  // A step that ends on the stored position, such as one against a limit without Wrap, raises no
  // OnClick.
  if (nv != old) {
    FControl->FEdit->end(false);
    if (FControl->OnClick) FControl->OnClick(FControl, nv > old ? TUDBtnType::btNext : TUDBtnType::btPrev);
  }
}

void TSpinUpDown::SetUDAlign(TUDAlignButton a) {
  if (a == FUDAlign) return;
  FUDAlign = a;
  FControl->UpdateParts();
}

void TSpinUpDown::SetUDOrientation(TUDOrientation o) {
  if (o == FUDOrientation) return;
  FUDOrientation = o;
  const bool vertical = o == TUDOrientation::udVertical;
  FUp->setArrowType(vertical ? Qt::UpArrow : Qt::RightArrow);
  FDown->setArrowType(vertical ? Qt::DownArrow : Qt::LeftArrow);
  PlaceButtons();
}

void TSpinUpDown::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  PlaceButtons();
}

// The second button takes what integer halving leaves over, so no gap remains: a height of 21
// gives 10 and 11.
void TSpinUpDown::PlaceButtons() {
  const int w = width(), h = height();
  if (FUDOrientation == TUDOrientation::udVertical) {
    FUp->setGeometry(0, 0, w, h / 2);
    FDown->setGeometry(0, h / 2, w, h - h / 2);
  } else {
    // Horizontal arrows: the lowering one on the left, the raising one on the right.
    FDown->setGeometry(0, 0, w / 2, h);
    FUp->setGeometry(w / 2, 0, w - w / 2, h);
  }
}

// The size is set before the parts exist; Qt holds back the resize event of a hidden widget, so
// UpdateParts has to be called here once they do.
TCustomVelmSpinEdit::TCustomVelmSpinEdit(QWidget* parent) : QWidget(parent) {
  resize(145, 20);
  FEdit = new TNumericEdit(this);
  FUpDown = new TSpinUpDown(this);
  setFocusProxy(FEdit);
  UpdateParts();
  SetValue(0);
}

int TCustomVelmSpinEdit::GetValue() const {
  bool corrected;
  return FEdit->CheckValue(corrected);
}

void TCustomVelmSpinEdit::SetValue(int v) { FUpDown->SetPosition(v); }

// A step proposed beyond the limit it moves towards is announced as updNone; the handler may still
// change newValue, which the caller then uses.
bool TCustomVelmSpinEdit::CanChange(int& newValue, int delta) {
  bool allow = true;
  TUpDownDirection dir = TUpDownDirection::updNone;
  if ((newValue < FMinValue && delta < 0) || (newValue > FMaxValue && delta > 0))
    dir = TUpDownDirection::updNone;
  else if (delta < 0)
    dir = TUpDownDirection::updDown;
  else if (delta > 0)
    dir = TUpDownDirection::updUp;
  if (OnChanging) OnChanging(this, allow, newValue, dir);
  return allow;
}

void TCustomVelmSpinEdit::SetMinValue(int v) {
  if (v == FMinValue) return;
  if (GetValue() < v) {
    FMinValue = std::min(FMinValue, v);
    SetValue(v);
  }
  FMinValue = v;
}

void TCustomVelmSpinEdit::SetMaxValue(int v) {
  if (v == FMaxValue) return;
  if (v < GetValue()) SetValue(v);
  if (v > kMaxLimit) v = kMaxLimit;
  FMaxValue = v;
}

void TCustomVelmSpinEdit::SetReadOnly(bool v) {
  if (v == FReadOnly) return;
  FReadOnly = v;
  UpdateParts();
}

void TCustomVelmSpinEdit::SetEditorEnabled(bool v) {
  if (v == FEditorEnabled) return;
  FEditorEnabled = v;
  UpdateParts();
}

QString TCustomVelmSpinEdit::Text() const { return FEdit->text(); }
void TCustomVelmSpinEdit::SetText(const QString& t) { FEdit->setText(t); }

// In Qt an explicit disable of the arrows outlasts re-enabling the parent, so this has to run
// again on EnabledChange. EditorEnabled locks typing alone and leaves the arrows working, while
// ReadOnly stops both.
void TCustomVelmSpinEdit::UpdateParts() {
  FEdit->setReadOnly(FReadOnly || !FEditorEnabled);
  FUpDown->setEnabled(isEnabled() && !FReadOnly);
  const int aw = FUpDown->width();
  const int ew = std::max(0, width() - aw);
  if (FUpDown->UDAlign() == TUDAlignButton::udLeft) {
    FUpDown->setGeometry(0, 0, aw, height());
    FEdit->setGeometry(aw, 0, ew, height());
  } else {
    FEdit->setGeometry(0, 0, ew, height());
    FUpDown->setGeometry(ew, 0, aw, height());
  }
}

void TCustomVelmSpinEdit::SetBorderStyle(TBorderStyle b) {
  if (b == FBorderStyle) return;
  FBorderStyle = b;
  FEdit->setFrame(b == TBorderStyle::bsSingle);
}

void TCustomVelmSpinEdit::SetUDAlign(TUDAlignButton a) { FUpDown->SetUDAlign(a); }

QSize TCustomVelmSpinEdit::sizeHint() const { return {80, std::max(20, FEdit->minimumSizeHint().height())}; }

QSize TCustomVelmSpinEdit::minimumSizeHint() const { return {48, std::max(20, FEdit->minimumSizeHint().height())}; }

// Example: a text height of 16 and a system font height of 13 give 16 + 13 / 4 + 2 = 21.
int TCustomVelmSpinEdit::MinimumEditHeight() const {
  constexpr int kBorderHeight = 1;
  const int text = QFontMetrics(font()).height();
  const int system = QFontMetrics(QApplication::font()).height();
  return text + std::min(text, system) / 4 + 2 * kBorderHeight;
}

void TCustomVelmSpinEdit::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Too low to show the text: the control grows back to the least height.
  if (const int least = MinimumEditHeight(); height() < least) {
    resize(width(), least);
    return;
  }
  UpdateParts();
}

void TCustomVelmSpinEdit::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) UpdateParts();
  QWidget::changeEvent(e);
}

}  // namespace VelmGrid
