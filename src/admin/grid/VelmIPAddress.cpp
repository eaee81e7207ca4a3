/*
 * Edits an IP address as a row of small line edits, one per octet or hex group, and a subnet mask
 * as such a row beside a pair of arrows that hold the prefix length. A key is filtered by its
 * field, the changed text reaches the owner's FieldChanged, and that updates FIPAddress and emits
 * Change. In the other direction setters change FIPAddress and call FillFields, which writes the
 * fields while FSettingValue mutes FieldChanged. In the mask box, typing moves the arrows'
 * position, and an arrow click or leaving the edit rewrites the text from that position.
 * FInSynchronizeValues keeps these two directions from feeding each other.
 */
#include "VelmIPAddress.h"

#include "common/IPDomainUtils.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>

#include <stdexcept>

namespace VelmGrid {

// A character that is no hex digit counts as 0 but still takes a place: "1G" gives 16. Empty text
// gives 0, and beyond eight digits the leading ones drop out of the 32 bits.
quint32 HexToInt(const QString& text) {
  quint32 v = 0;
  for (QChar c : text) {
    const int d = c.isDigit() && c.unicode() < 128 ? c.unicode() - '0'
                  : (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ? c.unicode() - 'a' + 10
                  : (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ? c.unicode() - 'A' + 10
                                                                     : 0;
    v = v * 16 + quint32(d);
  }
  return v;
}

namespace {
bool IsHexLetter(QChar c) {
  return (c >= QLatin1Char('a') && c <= QLatin1Char('f')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}
// Compares with '0' and '9' because QChar::isDigit also accepts the digits of other scripts.
bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
// An IPv4 field holds a number below 256.
bool IsOctetText(const QString& t) {
  // Empty text fails the conversion and so counts as invalid; callers test for empty first, since
  // an empty field is allowed. "255" passes, "256" does not.
  bool ok = false;
  const uint n = t.toUInt(&ok, 10);
  return ok && n < 256;
}
}  // namespace

// --- TIPAddressItemEdit ---

TIPAddressItemEdit::TIPAddressItemEdit(TCustomVelmIPAddress* owner, int index)
    : QLineEdit(owner), FOwner(owner), FIndex(index) {
  // The surrounding frame belongs to the owner, so the fields show neither a border nor margins
  // and look like one box.
  setFrame(false);
  setTextMargins(0, 0, 0, 0);
  setAlignment(Qt::AlignCenter);
  setMaxLength(3);
  setContextMenuPolicy(Qt::NoContextMenu);
  // textChanged also fires for setText, not just for typing. That is why FieldChanged has to
  // ignore changes made while FSettingValue is set.
  connect(this, &QLineEdit::textChanged, this, [this] { FOwner->FieldChanged(this); });
}

void TIPAddressItemEdit::SetIPVersion(TIPVersion v) {
  FIPVersion = v;
  // 255 needs three characters, FFFF four. Lowering the limit truncates a longer text already in
  // the field.
  setMaxLength(v == TIPVersion::ivIPv4 ? 3 : 4);
}

// Selects the field's text on entry unless Enter has cleared the flag for this one arrival. The
// flag is set again at once, so a later entry by Tab or mouse selects as usual.
void TIPAddressItemEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (FSelectAllOnEntry) selectAll();
  FSelectAllOnEntry = true;
}

void TIPAddressItemEdit::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers();
  // Windows reports AltGr as Ctrl+Alt; leaving Alt out keeps AltGr combinations from acting as
  // clipboard shortcuts.
  const bool ctrl = (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier);
  const int key = event->key();
  if (ctrl && key == Qt::Key_C) return Copy(false);
  if (ctrl && key == Qt::Key_X) return Copy(true);
  if (ctrl && key == Qt::Key_V) return Paste();
  switch (key) {
    // Home and End work on the whole address: they go to its first or last field, not to the ends
    // of this field's text.
    case Qt::Key_Home:
      return FOwner->FirstField(this, true);
    case Qt::Key_End:
      return FOwner->LastField(this, true);
    case Qt::Key_Left:
      // The arrow leaves the field only from its edge, with nothing selected and without Shift;
      // otherwise the line edit moves the caret or extends the selection as usual.
      if (cursorPosition() == 0 && !hasSelectedText() && !(mods & Qt::ShiftModifier)) return FOwner->PrevField(this, false);
      break;
    case Qt::Key_Right:
      if (cursorPosition() == text().size() && !hasSelectedText() && !(mods & Qt::ShiftModifier))
        return FOwner->NextField(this, false);
      break;
    case Qt::Key_Backspace:
      // At the start of a field Backspace deletes nothing and only steps back. PrevField puts the
      // caret behind the last character there, so the next Backspace removes it.
      if (cursorPosition() == 0 && !hasSelectedText()) return FOwner->PrevField(this, false);
      break;
    // The line edit handles these keys first, then the owner's signal goes out. ignore() comes
    // last so that nothing before it can leave the event accepted and keep it from the parent.
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_F2:
      QLineEdit::keyPressEvent(event);
      emit FOwner->KeyForParent(key);
      event->ignore();  // on to the dialog
      return;
    default:
      break;
  }
  const QString t = event->text();
  // Plain printable characters are filtered by TypeChar. Control characters below 32 and Ctrl or
  // Alt combinations, such as Ctrl+A, stay with the line edit.
  if (!(mods & (Qt::ControlModifier | Qt::AltModifier)) && t.size() == 1 && t.at(0).unicode() >= 32)
    return TypeChar(event, t.at(0));
  QLineEdit::keyPressEvent(event);
}

// Lets the line edit insert the character first and judges the result, because caret, selection
// and maximum length decide what the text becomes. The earlier text and caret are kept for putting
// back.
void TIPAddressItemEdit::TypeChar(QKeyEvent* event, QChar c) {
  const QString before = text();
  const int caretBefore = cursorPosition();
  const bool v6 = FIPVersion == TIPVersion::ivIPv6;
  if (c == QLatin1Char('.') || c == QLatin1Char(':')) {
    if (v6 && text().isEmpty()) setText(QStringLiteral("0000"));
    // A separator does not advance while text is selected. After "192" fills an IPv4 field, the
    // next one is entered with its text selected, so a "." typed out of habit stays there instead
    // of skipping a field.
    if (!text().isEmpty() && !hasSelectedText()) FOwner->NextField(this, true);
    return;
  }
  if (!IsAsciiDigit(c) && !(v6 && IsHexLetter(c))) return;  // swallowed
  // Upper case matches the way FillFields writes hex groups. A key event's text cannot be changed,
  // so a new event carries the converted character.
  const QChar up = c.toUpper();
  QKeyEvent typed(event->type(), event->key(), event->modifiers(), QString(up));
  QLineEdit::keyPressEvent(&typed);
  if (!v6 && text().size() > 1 && text().startsWith(QLatin1Char('0'))) {
    // A digit typed after a field's zero takes its place: the zero does not fill the field.
    QString t = text();
    int caret = cursorPosition();
    // "0" followed by 7 gives "07", which becomes "7" with the caret going from 2 to 1. The size
    // test keeps the last character, so "00" ends as "0" and not as empty.
    while (t.size() > 1 && t.startsWith(QLatin1Char('0'))) {
      t.remove(0, 1);
      caret = std::max(0, caret - 1);
    }
    setText(t);
    setCursorPosition(caret);
  }
  // Typing 6 after "25" would make "256", so the field goes back to "25" with the caret where it
  // was.
  if (!v6 && !text().isEmpty() && !IsOctetText(text())) {
    setText(before);
    setCursorPosition(caretBefore);
    return;
  }
  // Moves on only when the field is full and the caret is at its end. Putting a 2 between the
  // digits of "15" gives "125" but leaves the caret inside, so the user can go on editing there.
  if (text().size() >= maxLength() && cursorPosition() == text().size()) FOwner->NextField(this, true);
}

// A selection limits the action to this field; without one it covers the whole address. In a
// read-only field, cutting falls back to copying.
void TIPAddressItemEdit::Copy(bool cut) {
  if (hasSelectedText()) {
    if (cut && !isReadOnly())
      QLineEdit::cut();
    else
      QLineEdit::copy();
  } else if (cut && !isReadOnly()) {
    FOwner->CutToClipboard();
  } else {
    FOwner->CopyToClipboard();
  }
}

void TIPAddressItemEdit::Paste() {
  if (isReadOnly()) return;
  const QString clip = QApplication::clipboard()->text().trimmed();
  bool isInteger = false;
  (void)clip.toLongLong(&isInteger, 10);
  if (!isInteger) {
    FOwner->SetText(clip);
    return;
  }
  const QString before = text();
  const int caretBefore = cursorPosition();
  // Inserts at the caret, within the maximum length: pasting 92 after "1" gives "192". The check
  // that follows therefore looks at the combined text, not at the clipboard.
  QLineEdit::paste();
  // A pasted number is held to the field's range like a typed one.
  if (FIPVersion == TIPVersion::ivIPv4 && !text().isEmpty() && !IsOctetText(text())) {
    setText(before);
    setCursorPosition(caretBefore);
  }
}

// --- TCustomVelmIPAddress ---

TCustomVelmIPAddress::TCustomVelmIPAddress(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  // Both colours are read before ApplyColor runs, because it overwrites the palette's Base entry.
  FEnabledColor = palette().color(QPalette::Base);
  FDisabledColor = palette().color(QPalette::Button);
  setAutoFillBackground(true);
  // All eight fields are created once and kept; a change of version or prefix just shows or hides
  // them. Code that holds on to a field, such as the mask box's event filters, relies on this.
  for (int i = 0; i < 8; ++i) {
    FFields[i] = new TIPAddressItemEdit(this, i);
    FFields[i]->setObjectName(QStringLiteral("field%1").arg(i));
  }
  for (int i = 0; i + 1 < 8; ++i) setTabOrder(FFields[i], FFields[i + 1]);
  setFocusPolicy(Qt::NoFocus);
  // The frame takes no focus itself; setFocus on the control lands in the first field.
  setFocusProxy(FFields[0]);
  resize(92, 21);
  ApplyColor();
  FillFields();
}

int TCustomVelmIPAddress::FieldCount() const {
  // IPv6 has eight groups; IPv4 has four octets, plus a fifth field for the prefix length while
  // FShortMask is on.
  if (FIPVersion == TIPVersion::ivIPv6) return 8;
  return FShortMask ? 5 : 4;
}

// Room for three or four characters, plus the two-pixel inner margin a line edit keeps each side.
int TCustomVelmIPAddress::FieldWidth() const {
  return (FIPVersion == TIPVersion::ivIPv4 ? 3 : 4) * FMaxCharWidth + 4;
}

// Measures the font, settles the control's own size if it sizes itself, then places the fields.
// With a widest digit of 7 pixels an IPv4 field is 3 * 7 + 4 = 25 wide; if FSpace were 5, four
// fields would need (25 + 5) * 4 = 120 plus the border.
void TCustomVelmIPAddress::UpdateLayout() {
  const QFontMetrics fm(font());
  QString chars = QStringLiteral("0123456789");
  if (FIPVersion == TIPVersion::ivIPv6) chars += QStringLiteral("abcdefABCDEF");
  FMaxCharWidth = 0;
  for (QChar c : chars) FMaxCharWidth = std::max(FMaxCharWidth, fm.horizontalAdvance(c));
  FtmHeight = fm.height();
  const int count = FieldCount();
  const int fw = FieldWidth();
  if (FAutoSize) {
    const int border = width() - contentsRect().width();
    const int h = FtmHeight + 8;
    const int w = (fw + FSpace) * count + border;
    // The comparison ends the recursion: on the second pass the size already matches, so that pass
    // places the fields and the outer one has nothing left to do.
    if (size() != QSize(w, h)) {
      resize(w, h);  // comes back here through resizeEvent
      return;
    }
  }
  const QRect cr = contentsRect();
  int x = cr.left();
  for (int i = 0; i < 8; ++i) {
    TIPAddressItemEdit* f = FFields[i];
    f->setVisible(i < count);
    // One pixel stays free above and below; the max keeps a very low control from giving a
    // negative height.
    f->setGeometry(x, cr.top() + 1, fw, std::max(0, cr.height() - 2));
    x += fw + FSpace;
  }
  update();
}

void TCustomVelmIPAddress::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  UpdateLayout();
}

void TCustomVelmIPAddress::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  if (event->type() == QEvent::FontChange) UpdateLayout();
  // Enabled or disabled from outside (the control itself or a parent): the colour follows.
  if (event->type() == QEvent::EnabledChange && isEnabled() != FEnabled) {
    FEnabled = isEnabled();
    ApplyColor();
  }
}

// The separators are painted by the frame in the gaps between visible fields, so their place
// follows the geometry set in UpdateLayout.
void TCustomVelmIPAddress::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter p(this);
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
  const int count = FieldCount();
  for (int i = 0; i + 1 < count; ++i) {
    const QRect f = FFields[i]->geometry();
    // left() + width() is one more than QRect::right(), which names the last pixel inside the
    // field.
    const int right = f.left() + f.width();
    QString sep;
    int x = right + (FSpace / 2 - 1);
    if (FIPVersion == TIPVersion::ivIPv6) {
      sep = QStringLiteral(":");
    } else if (FShortMask && i + 2 == count) {
      sep = QStringLiteral("/");
      x = right - 1;
    } else {
      sep = QStringLiteral(".");
    }
    p.drawText(QRect(x, f.top(), FSpace + 4, f.height()), Qt::AlignLeft | Qt::AlignVCenter, sep);
  }
}

void TCustomVelmIPAddress::FillFields() {
  // The old flag value is put back at the end rather than false, so a call made during another
  // fill neither ends the muting early nor emits Change. An outermost call emits Change once
  // instead of once per field.
  const bool nested = FSettingValue;
  FSettingValue = true;
  UpdateLayout();
  const TIPVersion fieldVersion = FIPVersion;
  for (TIPAddressItemEdit* f : FFields) f->SetIPVersion(fieldVersion);
  const bool null = FIPAddress.IsNull();
  for (int i = 0; i < 8; ++i) {
    QString t;
    if (null) {
      // A null address fills all eight fields alike, hidden ones included.
      t = FNullAsEmpty ? QString() : QStringLiteral("0");
    } else if (FIPAddress.Version() == 4) {
      if (i < 4)
        t = QString::number(FIPAddress.ip4(i));
      else if (i == 4 && FShortMask)
        t = QString::number(FIPAddress.ShortMask());
    } else if (FIPAddress.Version() == 6) {
      // Pads to four digits, so the group 0xDB8 shows as "0DB8".
      t = QStringLiteral("%1").arg(FIPAddress.ip6(i), 4, 16, QLatin1Char('0')).toUpper();
    }
    FFields[i]->setText(t);
  }
  FSettingValue = nested;
  if (!nested) emit Change();
  update();
}

void TCustomVelmIPAddress::FieldChanged(TIPAddressItemEdit* field) {
  if (FSettingValue) return;
  const int index = field->Index();
  const QString value = field->text();
  const bool v4 = FIPVersion == TIPVersion::ivIPv4;
  // Read before the address is touched, so that the code below still knows whether there was a
  // prefix.
  const bool hadShortMask = FIPAddress.IsShortMask();
  FIPAddress.SetVersion(v4 ? 4 : 6);
  if (v4) {
    bool ok = false;
    const uint n = value.toUInt(&ok, 10);
    // An empty field counts as 0 in the stored address, so FIPAddress alone cannot tell a gap from
    // a typed zero.
    const quint32 byte = ok ? (n & 0xFF) : 0;
    if (index > 3)
      FIPAddress.SetShortMask(quint8(byte));
    else
      FIPAddress.SetIp4(index, byte);
    // The prefix field stays part of the value while it is shown.
    if (FShortMask && index <= 3 && !FIPAddress.IsShortMask()) {
      bool pok = false;
      const uint bits = FFields[4]->text().toUInt(&pok, 10);
      // The prefix is taken again from the fifth field. If that holds no number, a prefix that
      // existed before becomes 0, and one that did not exist is not invented.
      if (hadShortMask || pok) FIPAddress.SetShortMask(quint8(pok ? bits & 0xFF : 0));
    }
  } else {
    FIPAddress.SetIp6(index, quint16(HexToInt(value)));
  }
  // Clearing the last filled field makes the address null, which differs from 0.0.0.0. As long as
  // another field has text, the emptied one just counts as 0.
  if (value.isEmpty()) {
    bool allEmpty = true;
    for (int i = 0; i < FieldCount(); ++i) allEmpty = allEmpty && FFields[i]->text().isEmpty();
    if (allEmpty) FIPAddress.Clear();
  }
  emit Change();
  emit ChangeEx(index, value);
}

void TCustomVelmIPAddress::SetText(const QString& text) {
  // Parsing into a separate object leaves the control as it was when the text is faulty or belongs
  // to the other IP version. A text that parses to null passes and clears the value.
  TIPAddress parsed;
  parsed.SetAsAnsiString(text);
  if (parsed.IsError()) return;
  const int wanted = FIPVersion == TIPVersion::ivIPv4 ? 4 : 6;
  if (!parsed.IsNull() && parsed.Version() != wanted) return;
  FIPAddress.Assign(&parsed);
  // The text decides whether the prefix field shows: an address with a prefix turns it on, one
  // without turns it off.
  if (FIPVersion == TIPVersion::ivIPv4) FShortMask = parsed.IsShortMask();
  FillFields();
}

void TCustomVelmIPAddress::SetIPRec(const TIPAddressRec& rec) {
  FIPAddress.SetIPAddress(rec);
  FillFields();
}

// There is no conversion between versions: a real change drops the value. Setting the present
// version again returns early and keeps it.
void TCustomVelmIPAddress::SetIPVersion(TIPVersion v) {
  if (v == FIPVersion) return;
  FIPVersion = v;
  FIPAddress.Clear();
  if (v == TIPVersion::ivIPv6) FShortMask = false;
  FillFields();
}

void TCustomVelmIPAddress::SetShortMask(bool on) {
  if (FIPVersion != TIPVersion::ivIPv4) return;
  FShortMask = on;
  // An address that had no prefix gets 0, so the field that now appears has a value behind it.
  if (on && !FIPAddress.IsNull() && !FIPAddress.IsShortMask()) FIPAddress.SetShortMask(0);
  FillFields();
}

void TCustomVelmIPAddress::SetNullAsEmpty(bool on) {
  FNullAsEmpty = on;
  FillFields();
}

void TCustomVelmIPAddress::SetReadOnly(bool on) {
  FReadOnly = on;
  for (TIPAddressItemEdit* f : FFields) f->setReadOnly(on);
}

void TCustomVelmIPAddress::SetAutoSize(bool on) {
  FAutoSize = on;
  UpdateLayout();
}

void TCustomVelmIPAddress::ApplyColor() {
  QPalette pal = palette();
  // The frame fills itself with Window and the line edits fill theirs with Base, so both roles are
  // set, on the control and on its fields.
  pal.setColor(QPalette::Window, Color());
  pal.setColor(QPalette::Base, Color());
  setPalette(pal);
  for (TIPAddressItemEdit* f : FFields) {
    QPalette fp = f->palette();
    fp.setColor(QPalette::Base, Color());
    fp.setColor(QPalette::Window, Color());
    f->setPalette(fp);
  }
  update();
}

void TCustomVelmIPAddress::SetEnabled(bool on) {
  // Stored before setEnabled, so changeEvent finds FEnabled already equal and leaves the colouring
  // to the call at the end.
  FEnabled = on;
  setEnabled(on);
  for (TIPAddressItemEdit* f : FFields) f->setEnabled(on);
  ApplyColor();
}

void TCustomVelmIPAddress::SetEnabledColor(const QColor& c) {
  FEnabledColor = c;
  // The colour is kept in either case, but repainting is needed only if it is the one in use.
  // SetDisabledColor mirrors this.
  if (FEnabled) ApplyColor();
}

void TCustomVelmIPAddress::SetDisabledColor(const QColor& c) {
  FDisabledColor = c;
  if (!FEnabled) ApplyColor();
}

QString TCustomVelmIPAddress::GetActualText() const {
  const int count = FieldCount();
  QStringList parts;
  bool allEmpty = true;
  for (int i = 0; i < count; ++i) {
    parts << FFields[i]->text();
    allEmpty = allEmpty && FFields[i]->text().isEmpty();
  }
  if (allEmpty) return {};
  if (FIPVersion == TIPVersion::ivIPv6) return parts.join(QLatin1Char(':'));
  if (FShortMask) {
    const QString prefix = parts.takeLast();
    return parts.join(QLatin1Char('.')) + QLatin1Char('/') + prefix;
  }
  return parts.join(QLatin1Char('.'));
}

bool TCustomVelmIPAddress::IsValidText(bool allowNull) const {
  TIPAddress parsed;
  // Parses what is on screen, because the stored address has already turned empty fields into
  // zeros.
  parsed.SetAsAnsiString(GetActualText());
  return !parsed.IsError() && (allowNull || !parsed.IsNull());
}

void TCustomVelmIPAddress::CopyToClipboard() { QApplication::clipboard()->setText(Text()); }

void TCustomVelmIPAddress::CutToClipboard() {
  // Copying has to come first, since clearing removes the text to be copied.
  CopyToClipboard();
  FIPAddress.Clear();
  FillFields();
}

void TCustomVelmIPAddress::PasteFromClipboard() { SetText(QApplication::clipboard()->text().trimmed()); }

namespace {
void Enter(TIPAddressItemEdit* target, bool selectAll, bool atEnd) {
  // Set before setFocus, because focusInEvent reads the flag during that call.
  target->SetSelectAllOnEntry(selectAll);
  target->setFocus(Qt::OtherFocusReason);
  // The focus may already have been there (no focus-in): set the caret state here as well.
  if (selectAll) {
    target->selectAll();
  } else {
    target->deselect();
    target->setCursorPosition(atEnd ? int(target->text().size()) : 0);
  }
  target->SetSelectAllOnEntry(true);
}
}  // namespace

void TCustomVelmIPAddress::FirstField(TIPAddressItemEdit*, bool) { Enter(FFields[0], false, false); }

void TCustomVelmIPAddress::LastField(TIPAddressItemEdit*, bool) { Enter(FFields[FieldCount() - 1], false, true); }

void TCustomVelmIPAddress::NextField(TIPAddressItemEdit* sender, bool selectAll) {
  // Does nothing on the last visible field, so a full last field keeps the caret.
  if (sender->Index() < FieldCount() - 1) Enter(FFields[sender->Index() + 1], selectAll, false);
}

void TCustomVelmIPAddress::PrevField(TIPAddressItemEdit* sender, bool selectAll) {
  if (sender->Index() > 0) Enter(FFields[sender->Index() - 1], selectAll, true);
}

// Handles clicks that land on the frame instead of a field. The field spanning that x gets the
// focus, else the one whose left edge is nearest: with fields at 0 to 25 and 30 to 55, a click at
// 28 is 28 from the first and 2 from the second, which wins.
void TCustomVelmIPAddress::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && FEnabled) {
    const int x = event->position().toPoint().x();
    TIPAddressItemEdit* target = nullptr;
    int bestDistance = 0;
    for (int i = 0; i < FieldCount(); ++i) {
      TIPAddressItemEdit* f = FFields[i];
      if (!f->isEnabled()) continue;
      if (x >= f->x() && x <= f->x() + f->width()) {
        target = f;
        break;
      }
      const int d = std::abs(f->x() - x);
      if (!target || d < bestDistance) {
        target = f;
        bestDistance = d;
      }
    }
    if (target) target->setFocus(Qt::MouseFocusReason);
  }
  QFrame::mousePressEvent(event);
}

// --- TUpDown ---

TUpDown::TUpDown(QWidget* parent) : QWidget(parent) {
  FDown = new QToolButton(this);
  FUp = new QToolButton(this);
  FDown->setObjectName(QStringLiteral("down"));
  FUp->setObjectName(QStringLiteral("up"));
  // While a button is held down, Qt repeats its clicked signal, and each repeat is another Step.
  FDown->setAutoRepeat(true);
  FUp->setAutoRepeat(true);
  // Clicking an arrow leaves the focus where it was, so it does not count as leaving the address
  // edit.
  for (QToolButton* b : {FDown, FUp}) b->setFocusPolicy(Qt::NoFocus);
  SetOrientation(Qt::Horizontal);
  connect(FUp, &QToolButton::clicked, this, [this] { Step(true); });
  connect(FDown, &QToolButton::clicked, this, [this] { Step(false); });
}

// std::clamp requires the upper bound not to be below the lower one. With a range of 30 to 24 the
// inner max makes both bounds 30, so the minimum wins.
void TUpDown::SetPosition(int v) { FPosition = std::clamp(v, FMin, std::max(FMin, FMax)); }

void TUpDown::SetRange(int min, int max) {
  FMin = min;
  FMax = max;
  SetPosition(FPosition);
}

void TUpDown::SetOrientation(Qt::Orientation o) {
  FOrientation = o;
  FDown->setArrowType(o == Qt::Horizontal ? Qt::LeftArrow : Qt::DownArrow);
  FUp->setArrowType(o == Qt::Horizontal ? Qt::RightArrow : Qt::UpArrow);
  // Called directly to place the buttons anew without a size change. The null event is fine
  // because resizeEvent does not use its argument; both buttons must exist by now.
  resizeEvent(nullptr);
}

void TUpDown::resizeEvent(QResizeEvent*) {
  if (FOrientation == Qt::Horizontal) {
    FDown->setGeometry(0, 0, width() / 2, height());
    // The second button takes the remainder, so an odd width leaves no gap: 25 splits into 12 and
    // 13.
    FUp->setGeometry(width() / 2, 0, width() - width() / 2, height());
  } else {
    FUp->setGeometry(0, 0, width(), height() / 2);
    FDown->setGeometry(0, height() / 2, width(), height() - height() / 2);
  }
}

void TUpDown::Step(bool up) {
  SetPosition(FPosition + (up ? 1 : -1));
  // Emitted after the position is set, so a handler reads the new value. It also goes out at the
  // end of the range, where the position stays put.
  emit Clicked(up);
}

// --- TCustomVelmIPMask ---

TCustomVelmIPMask::TCustomVelmIPMask(QWidget* parent) : QWidget(parent) {
  FEdit = new TVelmIPAddress(this);
  FEdit->SetNullAsEmpty(false);
  FUpDown = new TUpDown(this);
  // By default prefixes 0 and 32 are out of reach; SetMinNML and SetMaxNML can widen the range to
  // them.
  FUpDown->SetRange(1, 31);
  FUpDown->setGeometry(FEdit->width(), 0, 24, FEdit->height());
  connect(FEdit, &TVelmIPAddress::Change, this, &TCustomVelmIPMask::EditChanged);
  connect(FUpDown, &TUpDown::Clicked, this, [this] { SynchronizeValues(); });
  FEdit->installEventFilter(this);
  // A focus-out event goes to the field that loses the focus, not to the edit around it, so every
  // field is watched; the filter on FEdit is for its size.
  for (int i = 0; i < 8; ++i) FEdit->Field(i)->installEventFilter(this);
  setFocusProxy(FEdit);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  FitToEdit();
  // Starts at prefix 24, mask 255.255.255.0. It needs the edit and the arrows in place, as it sets
  // one and writes the other.
  SetNML(24);
}

int TCustomVelmIPMask::NML() const { return FUpDown->Position(); }

void TCustomVelmIPMask::SetNML(int nml) {
  FUpDown->SetPosition(nml);
  SynchronizeValues();
}

quint32 TCustomVelmIPMask::Mask() const { return NML() == 0 ? 0 : NML2SubnetMask(NML()); }

void TCustomVelmIPMask::SetMask(quint32 mask) { SetNML(SubnetMask2NML(mask)); }

int TCustomVelmIPMask::MinNML() const { return FUpDown->Min(); }
int TCustomVelmIPMask::MaxNML() const { return FUpDown->Max(); }

void TCustomVelmIPMask::SetMinNML(int v) {
  if (v < 0 || v > 32)
    throw std::out_of_range(
        QStringLiteral("%1 is not a valid value for minimum NML. The allowed range is 0 to 32").arg(v).toStdString());
  FUpDown->SetRange(v, FUpDown->Max());
}

void TCustomVelmIPMask::SetMaxNML(int v) {
  if (v < 0 || v > 32)
    throw std::out_of_range(
        QStringLiteral("%1 is not a valid value for maximum NML. The allowed range is 0 to 32").arg(v).toStdString());
  FUpDown->SetRange(FUpDown->Min(), v);
}

void TCustomVelmIPMask::SetReadOnly(bool on) {
  FEdit->SetReadOnly(on);
  // The arrows work only if the box is both enabled and writable; SetEnabled applies the same rule
  // from the other side.
  FUpDown->setEnabled(!on && FEnabled);
}

void TCustomVelmIPMask::SetEnabled(bool on) {
  FEnabled = on;
  FEdit->SetEnabled(on);
  FUpDown->setEnabled(!FEdit->ReadOnly() && on);
}

int TCustomVelmIPMask::ButtonsWidth() const { return FUpDown->width(); }

void TCustomVelmIPMask::SetButtonsWidth(int w) {
  // The total width stays the same: going from 24 to 30 gives a delta of -6, so the edit loses 6
  // pixels and the arrows start 6 further left.
  const int delta = FUpDown->width() - w;
  FFitting = true;
  // With automatic sizing left on, the edit would go back to its own width during the resize.
  FEdit->SetAutoSize(false);
  FEdit->resize(FEdit->width() + delta, FEdit->height());
  FUpDown->setGeometry(FUpDown->x() + delta, FUpDown->y(), w, FUpDown->height());
  FFitting = false;
}

void TCustomVelmIPMask::SetButtonsOrientation(Qt::Orientation o) {
  FUpDown->SetOrientation(o);
  FUpDown->resize(FUpDown->width(), FEdit->height());
}

void TCustomVelmIPMask::SetAutoSize(bool on) {
  FEdit->SetAutoSize(on);
  if (on) FitToEdit();
}

void TCustomVelmIPMask::SetWidth(int w) {
  if (w == FEdit->width() + FUpDown->width()) return;
  if (!FEdit->AutoSize()) {
    FFitting = true;
    FEdit->resize(w - FUpDown->width(), FEdit->height());
    FUpDown->move(FEdit->width(), 0);
    FFitting = false;
  } else {
    // An edit that sizes itself keeps its width, so the requested one is replaced by what edit and
    // arrows need.
    w = FEdit->width() + FUpDown->width();
  }
  setMinimumSize(w, minimumHeight());
  resize(w, height());
}

void TCustomVelmIPMask::FitToEdit() {
  // FFitting marks size changes made by the box itself, so that resizeEvent and the event filter
  // do not answer them with another round of fitting.
  FFitting = true;
  FUpDown->setGeometry(FEdit->width(), 0, FUpDown->width(), FEdit->height());
  // A layout gives the box no less than the edit and its arrows.
  setMinimumSize(FEdit->width() + FUpDown->width(), FEdit->height());
  resize(FEdit->width() + FUpDown->width(), FEdit->height());
  FFitting = false;
}

void TCustomVelmIPMask::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (FFitting) return;
  FFitting = true;
  // The box passes on its height but not its width: the edit stays as wide as it was and the
  // arrows follow directly behind it.
  FEdit->resize(FEdit->width(), height());
  FUpDown->setGeometry(FEdit->width(), 0, FUpDown->width(), height());
  FFitting = false;
}

bool TCustomVelmIPMask::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FEdit && event->type() == QEvent::Resize && !FFitting) FitToEdit();
  if (event->type() == QEvent::FocusOut && watched != FEdit) {
    // Leaving the address edit as a whole, not moving between its fields.
    QWidget* now = QApplication::focusWidget();
    // A null focus widget means the focus left the application, which also counts as leaving the
    // edit. Until then a half-typed mask is left alone.
    if (!now || !FEdit->isAncestorOf(now)) SynchronizeValues();
  }
  return QWidget::eventFilter(watched, event);
}

void TCustomVelmIPMask::SynchronizeValues() {
  FInSynchronizeValues = true;
  // Read before SetIPv4 overwrites the text it comes from.
  const quint32 oldMask = FEdit->IPv4();
  const quint32 newMask = Mask();
  FEdit->SetIPv4(newMask);
  if (oldMask != newMask && !IsValidNetMask(oldMask) && oldMask != 0 && oldMask != 0xFFFFFFFFu)
    emit InvalidMaskChange(oldMask, newMask);
  FInSynchronizeValues = false;
  emit Change();
}

void TCustomVelmIPMask::EditChanged() {
  // SetIPv4 makes the edit emit Change, which arrives here; without this return the box would emit
  // its own Change twice for one synchronization.
  if (FInSynchronizeValues) return;
  const quint32 ip = FEdit->IPv4();
  int prefix = ip == 0 ? 0 : 32 - __builtin_ctz(ip);
  prefix = std::max(std::min(prefix, MaxNML()), MinNML());
  // Only the position follows the typing; the text is not touched, so the user can finish it
  // undisturbed.
  FUpDown->SetPosition(prefix);
  emit Change();
}

bool TCustomVelmIPMask::IsValidText(bool allowNull) const {
  if (!FEdit->IsValidText(allowNull)) return false;
  TIPAddress typed;
  typed.SetAsAnsiString(FEdit->GetActualText());
  const quint32 ip = typed.Version() == 4 ? typed.IPAddress().ip4 : 0;
  return ip == Mask();
}

}  // namespace VelmGrid
