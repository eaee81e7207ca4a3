#include "HistoryCombos.h"

#include "qtvcl/IniFile.h"
#include "qtvcl/TextRules.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cassert>

using qtvcl::TextRules;

namespace VelmGrid {

// --- THistoryContainer ---

int THistoryContainer::SortedInsertPos(const QString& entry) const {
  const auto it = std::lower_bound(FSortedList.cbegin(), FSortedList.cend(), entry,
                                   [](const QString& a, const QString& b) { return TextRules::AnsiCompareText(a, b) < 0; });
  return int(it - FSortedList.cbegin());
}

int THistoryContainer::SortedIndexOf(const QString& entry) const {
  const int pos = SortedInsertPos(entry);
  if (pos < FSortedList.size() && TextRules::AnsiCompareText(FSortedList.at(pos), entry) == 0) return pos;
  return -1;
}

void THistoryContainer::Add(const QString& entry) {
  if (SortedIndexOf(entry) >= 0) {
    const int i = TextRules::IndexOfText(FTimedList, entry);
    if (i >= 0) FTimedList.removeAt(i);
    FTimedList.insert(0, entry);
  } else {
    if (FMaxHistoryItems > 0 && FTimedList.size() >= FMaxHistoryItems) {
      const QString oldest = FTimedList.takeLast();
      const int s = SortedIndexOf(oldest);
      if (s >= 0) FSortedList.removeAt(s);
    }
    FSortedList.insert(SortedInsertPos(entry), entry);
    FTimedList.insert(0, entry);
  }
  assert(FTimedList.size() == FSortedList.size());
}

void THistoryContainer::GetMatched(QStringList& target, const QString& prefix) const {
  // The sorted entries from the prefix's place on that begin with it; a bound built from the
  // prefix and a high character would depend on where the locale sorts that character.
  target.clear();
  for (int i = SortedInsertPos(prefix); i < FSortedList.size(); ++i) {
    const QString& s = FSortedList.at(i);
    if (!s.startsWith(prefix, Qt::CaseInsensitive)) break;
    target << s;
  }
}

void THistoryContainer::Save(qtvcl::IniFile& ini, const QString& section) const {
  ini.EraseSection(section);
  ini.WriteInteger(section, QStringLiteral("Count"), Count());
  for (int i = 0; i < FTimedList.size(); ++i) ini.WriteString(section, QString::number(i), FTimedList.at(i));
}

void THistoryContainer::Load(const qtvcl::IniFile& ini, const QString& section) {
  const int count = ini.ReadInteger(section, QStringLiteral("Count"), 0);
  FTimedList.clear();
  FSortedList.clear();
  for (int i = 0; i < count; ++i) {
    const QString entry = ini.ReadString(section, QString::number(i), QString());
    // A hand-edited file may repeat an entry; the lists must stay alike.
    if (entry.isEmpty() || SortedIndexOf(entry) >= 0) continue;
    FTimedList.append(entry);
    FSortedList.insert(SortedInsertPos(entry), entry);
  }
}

// --- TResizeCorner ---

TResizeCorner::TResizeCorner(QWidget* parent) : QWidget(parent) {
  setFixedSize(16, 16);
  setCursor(Qt::SizeFDiagCursor);
}

void TResizeCorner::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width(), h = height();
  // Row y of the triangle starts where the hypotenuse from (w-1, 0) to (0, h-1) crosses it.
  QRegion tri;
  for (int y = 0; y < h; ++y) {
    const int x0 = (w - 1) * (h - 1 - y) / std::max(1, h - 1);
    tri += QRect(x0, y, w - x0, 1);
  }
  setMask(tri);
}

void TResizeCorner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int w = width(), h = height();
  const QPolygon triangle({QPoint(0, h - 1), QPoint(w - 1, 0), QPoint(w - 1, h - 1)});
  p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
  p.setBrush(palette().color(QPalette::Disabled, QPalette::Text));
  p.drawPolygon(triangle);
  for (int i = 1; i < w; i += 4) {
    p.setPen(QColor(192, 192, 192));
    p.drawLine(i, h, w, i);
    p.setPen(Qt::white);
    p.drawLine(i + 1, h, w, i + 1);
  }
}

void TResizeCorner::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  FCaptured = true;
  CapturePoint = event->globalPosition().toPoint();
  grabMouse();
}

void TResizeCorner::mouseMoveEvent(QMouseEvent* event) {
  if (!FCaptured) return;
  const QPoint now = event->globalPosition().toPoint();
  const QPoint delta = now - CapturePoint;
  CapturePoint = now;
  emit OnMoveCorner(this, delta.x(), delta.y());
}

void TResizeCorner::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !FCaptured) return QWidget::mouseReleaseEvent(event);
  FCaptured = false;
  releaseMouse();
}

// --- THistoryPopupBox ---

THistoryPopupBox::THistoryPopupBox(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  const int sb = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  setMinimumSize(sb, sb);
  FListBox = new QListWidget(this);
  FListBox->setFocusPolicy(Qt::NoFocus);
  FListBox->setObjectName(QStringLiteral("ListBox"));
  FCorner = new TResizeCorner(this);
  connect(FListBox, &QListWidget::itemClicked, this, &THistoryPopupBox::ListBoxClick);
  connect(FCorner, &TResizeCorner::OnMoveCorner, this, &THistoryPopupBox::MoveCorner);
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) hide();
  });
}

void THistoryPopupBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FListBox->setGeometry(1, 1, std::max(0, width() - 2), std::max(0, height() - 2));
  FCorner->move(width() - FCorner->width(), height() - FCorner->height());
  FCorner->raise();
}

void THistoryPopupBox::Popup() {
  if (isVisible() || !FInputControl) return;
  THistoryCombo* combo = FInputControl;
  QLineEdit* edit = combo->lineEdit();
  const int selStart = edit ? edit->selectionStart() : -1;
  const int selLength = edit ? edit->selectionLength() : 0;
  const int cursor = edit ? edit->cursorPosition() : 0;

  const int rows = std::max(1, std::min(FListBox->count(), combo->maxVisibleItems()));
  const int itemHeight = FListBox->count() > 0 ? FListBox->sizeHintForRow(0) : FListBox->fontMetrics().height();
  setGeometry(QRect(combo->mapToGlobal(QPoint(0, combo->height())), QSize(combo->width(), rows * itemHeight + 4)));
  show();
  combo->setFocus();
  if (edit) {
    if (selStart >= 0)
      edit->setSelection(selStart, selLength);
    else
      edit->setCursorPosition(cursor);
  }
}

void THistoryPopupBox::ListBoxClick(QListWidgetItem* item) {
  if (!item || !FInputControl) return;
  THistoryCombo* combo = FInputControl;
  combo->setEditText(item->text());
  combo->setFocus();
  if (combo->lineEdit()) combo->lineEdit()->deselect();
  hide();
}

void THistoryPopupBox::MoveCorner(QObject*, int dx, int dy) { resize(width() + dx, height() + dy); }

// --- THistoryCombo ---

THistoryCombo::THistoryCombo(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  SetAutoComplete(false);
  connect(lineEdit(), &QLineEdit::textEdited, this, &THistoryCombo::TextEdited);
}

THistoryCombo::~THistoryCombo() {
  // The pop-up belongs to the owner window; it must not outlive the combo it serves visibly.
  if (FPopup) FPopup->hide();
}

bool THistoryCombo::AutoComplete() const { return completer() != nullptr; }

void THistoryCombo::SetAutoComplete(bool on) {
  if (on == AutoComplete()) return;
  if (on) {
    setEditable(false);
    setEditable(true);  // restores the default completer
    connect(lineEdit(), &QLineEdit::textEdited, this, &THistoryCombo::TextEdited);
  } else {
    setCompleter(nullptr);
  }
}

void THistoryCombo::SetMaxComboItems(int value) {
  FMaxComboItems = value;
  FillDropDown();
}

void THistoryCombo::FillDropDown() {
  const QString text = currentText();
  QSignalBlocker block(this);
  clear();
  const QStringList& items = FContainer.Items();
  const int n = std::min<int>(int(items.size()), std::max(0, FMaxComboItems));
  for (int i = 0; i < n; ++i) addItem(items.at(i));
  setCurrentIndex(-1);
  setEditText(text);
}

void THistoryCombo::AddToHistory(const QString& entry) {
  if (entry.isEmpty()) return;
  FContainer.Add(entry);
  FillDropDown();
}

void THistoryCombo::Save(qtvcl::IniFile& ini) const { FContainer.Save(ini, FSection); }

void THistoryCombo::Load(const qtvcl::IniFile& ini) {
  FContainer.Load(ini, FSection);
  FillDropDown();
}

void THistoryCombo::HidePopup() {
  if (FPopup) FPopup->hide();
}

bool THistoryCombo::IsPopup() const { return FPopup && FPopup->isVisible(); }

bool THistoryCombo::IsDroppedDown() const { return IsPopup() || (view() && view()->isVisible()); }

void THistoryCombo::showPopup() {
  HidePopup();
  FSelecting = true;
  QComboBox::showPopup();
  FSelecting = false;
}

void THistoryCombo::focusOutEvent(QFocusEvent* event) {
  HidePopup();
  QComboBox::focusOutEvent(event);
}

void THistoryCombo::TextEdited(const QString& text) {
  if (!FSelecting) {
    if (text.isEmpty()) {
      HidePopup();
    } else {
      if (!FPopup) {
        FPopup = new THistoryPopupBox(window());
        FPopup->SetInputControl(this);
      }
      QStringList matches;
      FContainer.GetMatched(matches, text);
      FPopup->ListBox()->clear();
      FPopup->ListBox()->addItems(matches);
      if (matches.isEmpty() || (matches.size() == 1 && matches.first() == text))
        HidePopup();
      else
        FPopup->Popup();
    }
  }
  emit Change();
}

}  // namespace VelmGrid
