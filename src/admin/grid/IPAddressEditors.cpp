#include "IPAddressEditors.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

namespace VelmGrid {

int STR_CountStringDelimiters(const QString& s, QChar c) { return int(s.count(c)); }

namespace {
// Steps 1 to 3 of the parse: length, dots and parts; the parts padded to three characters.
QString OldFormat(const QString& s) {
  if (s.size() > 15) throw EIPAddressEditorError(QStringLiteral("IP Address string is too long"));
  if (STR_CountStringDelimiters(s, QLatin1Char('.')) != 3)
    throw EIPAddressEditorError(QStringLiteral("Invalid IP Address string format"));
  QString out;
  for (const QString& part : s.split(QLatin1Char('.'))) {
    if (part.isEmpty() || part.size() > 3) throw EIPAddressEditorError(QStringLiteral("Invalid IP Address string format"));
    if (part.size() > 1 && part.startsWith(QLatin1Char('0')))
      throw EIPAddressEditorError(QStringLiteral("Leading zero is not allowed in IP Address"));
    out += part.rightJustified(3, QLatin1Char('0'));
  }
  return out;
}

bool ValidByteText(const QString& t) {
  if (t.isEmpty()) return true;
  bool ok = false;
  const int n = t.toInt(&ok, 10);
  return ok && n >= 0 && n < 256;
}
}  // namespace

QString ConvertNewFormatToOldFormat(const QString& s) { return OldFormat(s); }

quint32 ValidateIPStringAndConvertToIP(const QString& s) {
  const QString digits = OldFormat(s);
  quint32 ip = 0;
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    const int v = digits.mid(3 * i, 3).toInt(&ok, 10);
    if (!ok)
      throw EIPAddressEditorError(QStringLiteral("IP Address contains illegal symbols. IP Address String is \"%1\"").arg(s));
    if (v < 0 || v > 255)
      throw EIPAddressEditorError(QStringLiteral("Triplets must be of range 0..255 in IP Address String \"%1\"").arg(s));
    ip = (ip << 8) | quint32(v);
  }
  return ip;
}

// --- TTripletEdit ---

TTripletEdit::TTripletEdit(TIPAddressEdit* owner, int index, QWidget* parent)
    : QLineEdit(parent), FOwner(owner), FIndex(index) {
  setFrame(false);
  setTextMargins(0, 0, 0, 0);
  setMaxLength(3);
  setAlignment(Qt::AlignCenter);
  setFocusPolicy(index == 0 ? Qt::StrongFocus : Qt::ClickFocus);
  setContextMenuPolicy(Qt::NoContextMenu);
  connect(this, &QLineEdit::textChanged, this, [this] { FOwner->TripletChanged(this); });
}

void TTripletEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (FIndex == 0 && event->reason() != Qt::MouseFocusReason) selectAll();
}

void TTripletEdit::keyPressEvent(QKeyEvent* event) {
  int key = event->key();
  const Qt::KeyboardModifiers mods = event->modifiers();
  if (key == Qt::Key_Shift || key == Qt::Key_Control) return QLineEdit::keyPressEvent(event);
  // Keypad keys count as the main ones (Qt reports the same key codes with a keypad flag).
  const int caret = cursorPosition();
  const int len = int(text().size());
  // The caret alone decides Right and Left; a selection does not hold them back.
  if (key == Qt::Key_Right && caret == len && FIndex < 3) {
    FOwner->FocusTriplet(FIndex + 1, false, false);
  } else if (key == Qt::Key_Left && caret == 0 && FIndex > 0) {
    FOwner->FocusTriplet(FIndex - 1, false, true);
  } else if (key == Qt::Key_Backspace && caret == 0 && !hasSelectedText() && FIndex > 0) {
    TTripletEdit* prev = FOwner->Triplet(FIndex - 1);
    FOwner->FocusTriplet(FIndex - 1, false, true);
    QString t = prev->text();
    t.chop(1);
    prev->setText(t);
    prev->setCursorPosition(int(t.size()));
  } else if ((key == Qt::Key_Period || key == Qt::Key_Space) && !text().isEmpty()) {
    FOwner->FocusTriplet((FIndex + 1) % 4, true, false);
  } else {
    const bool modifier = (mods & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier)) ||
                          (QGuiApplication::mouseButtons() & Qt::LeftButton);
    const bool digit = key >= Qt::Key_0 && key <= Qt::Key_9;
    const bool editing = digit || key == Qt::Key_Backspace || key == Qt::Key_Delete;
    const bool typesText = !event->text().isEmpty() && event->text().at(0).unicode() >= 32;
    if (modifier || !editing) {
      // Read-only for this key: it may move the caret or copy, but it enters, pastes or cuts nothing.
      const bool wasReadOnly = isReadOnly();
      setReadOnly(true);
      QLineEdit::keyPressEvent(event);
      setReadOnly(wasReadOnly);
      if (typesText) event->accept();
    } else {
      QLineEdit::keyPressEvent(event);
    }
    // Keys the line edit leaves alone (Enter, Escape) still reach the dialog.
    emit FOwner->KeyDown(key, mods);
    return;
  }
  emit FOwner->KeyDown(key, mods);
  event->accept();
}

// --- TIPAddressEdit ---

TIPAddressEdit::TIPAddressEdit(QWidget* parent) : QWidget(parent) {
  FPanel = new QFrame(this);
  FPanel->setFrameStyle(QFrame::Box | QFrame::Plain);
  FPanel->setLineWidth(1);
  FPanel->setAutoFillBackground(true);
  QPalette pal = FPanel->palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Base));
  FPanel->setPalette(pal);
  FPanel->setCursor(Qt::IBeamCursor);
  FPanel->installEventFilter(this);
  for (int i = 0; i < 4; ++i) {
    FTriplets[i] = new TTripletEdit(this, i, FPanel);
    FTriplets[i]->setObjectName(QStringLiteral("triplet%1").arg(i));
    FTriplets[i]->setGeometry(24 * i + 1, 1, 21, 19);
  }
  for (int i = 0; i < 3; ++i) {
    FDots[i] = new QLabel(QStringLiteral("."), FPanel);
    FDots[i]->setGeometry(24 * i + 22, 1, 3, 19);
    FDots[i]->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    FDots[i]->installEventFilter(this);
  }
  setFocusProxy(FTriplets[0]);
  // Focus leaving the panel leaves triplet 0 all selected for the next visit.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    if (old && FPanel->isAncestorOf(old) && !(now && FPanel->isAncestorOf(now))) FTriplets[0]->selectAll();
  });
  setFixedSize(100, 21);
  FPanel->setGeometry(0, 0, 100, 21);
}

void TIPAddressEdit::FocusTriplet(int index, bool selectAll, bool atEnd) {
  TTripletEdit* t = FTriplets[index];
  t->setFocus(Qt::OtherFocusReason);
  if (selectAll) {
    t->selectAll();
  } else {
    t->deselect();
    t->setCursorPosition(atEnd ? int(t->text().size()) : 0);
  }
}

bool TIPAddressEdit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && isEnabled()) {
    for (int i = 0; i < 3; ++i)
      if (watched == FDots[i]) {
        FocusTriplet(i, false, true);
        return true;
      }
    if (watched == FPanel) {
      FocusTriplet(3, false, true);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TIPAddressEdit::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange && (FIPEditOptions & ipeoAutoAjustToFontSize)) AdjustSize();
}

void TIPAddressEdit::AdjustSize() {
  const QFontMetrics fm(font());
  const int border = 1;
  const int h = border * 8 + fm.height();
  const int tw = fm.horizontalAdvance(QStringLiteral("000")) + 3 * border + 4;
  const int dw = std::max(3, fm.horizontalAdvance(QLatin1Char('.')));
  int x = 1;
  for (int i = 0; i < 4; ++i) {
    FTriplets[i]->setGeometry(x, 1, tw, h - 2);
    x += tw;
    if (i < 3) {
      FDots[i]->setGeometry(x, 1, dw, h - 2);
      x += dw;
    }
  }
  const int w = x + 4 * border;
  setFixedSize(w, h);
  FPanel->setGeometry(0, 0, w, h);
}

void TIPAddressEdit::TripletChanged(TTripletEdit* triplet) {
  if (FSetting) return;
  const QString t = triplet->text();
  if (ValidByteText(t)) {
    if ((FIPEditOptions & ipeoAutoSelectNextByte) && triplet->Index() < 3 && t.size() == 3 &&
        triplet->cursorPosition() == 3 && triplet->hasFocus())
      FocusTriplet(triplet->Index() + 1, true, false);
    emit Change();
    return;
  }
  QString fixed = t;
  if (OnInvalidByteEnter) {
    OnInvalidByteEnter(fixed, quint8(triplet->Index()));
  } else {
    fixed = t.mid(1, 2);
    if (!ValidByteText(fixed)) fixed = QStringLiteral("0");
  }
  triplet->setText(fixed);
  triplet->setCursorPosition(std::min<int>(2, int(fixed.size())));
}

quint8 TIPAddressEdit::IPBytes(int index) const {
  bool ok = false;
  const int v = FTriplets[index]->text().toInt(&ok, 10);
  return ok ? quint8(v & 0xFF) : 0;
}

void TIPAddressEdit::SetIPBytes(int index, quint8 value) { FTriplets[index]->setText(QString::number(value)); }

quint32 TIPAddressEdit::IP() const {
  return (quint32(IPBytes(0)) << 24) | (quint32(IPBytes(1)) << 16) | (quint32(IPBytes(2)) << 8) | IPBytes(3);
}

void TIPAddressEdit::SetIP(quint32 ip) {
  FSetting = true;
  for (int i = 0; i < 4; ++i) {
    const quint8 b = quint8(ip >> (24 - 8 * i));
    FTriplets[i]->setText(ip == 0 ? ((FIPEditOptions & ipeoAllowZeroIP) ? QStringLiteral("0") : QString())
                                   : QString::number(b));
  }
  FSetting = false;
}

QString TIPAddressEdit::Text() const {
  if (IP() != 0) {
    QStringList parts;
    for (TTripletEdit* t : FTriplets) parts << t->text();
    return parts.join(QLatin1Char('.'));
  }
  return (FIPEditOptions & ipeoAllowZeroIP) ? QStringLiteral("0.0.0.0") : QString();
}

void TIPAddressEdit::SetText(const QString& s) {
  const QString trimmed = s.trimmed();
  const quint32 ip = (trimmed.isEmpty() || s == QLatin1String("0")) ? 0 : ValidateIPStringAndConvertToIP(s);
  SetIP(ip);
  FTriplets[0]->selectAll();
  emit Change();
}

void TIPAddressEdit::SetIPEditOptions(TIPEditOptions options) {
  if (options == FIPEditOptions) return;
  FIPEditOptions = options;
  SetIP(IP());
  if (options & ipeoAutoAjustToFontSize) AdjustSize();
}

void TIPAddressEdit::SetEditorEnabled(bool on) {
  setEnabled(on);
  FPanel->setEnabled(on);
  for (QLabel* d : FDots) d->setEnabled(on);
  for (TTripletEdit* t : FTriplets) t->setEnabled(on);
}

}  // namespace VelmGrid
