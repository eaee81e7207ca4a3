#include "VelmSortedGrid.h"

#include "VelmUtils.h"

#include <QLabel>
#include <QScrollBar>
#include <QStyle>

namespace VelmGrid {

TVelmStringGrid::TVelmStringGrid(QWidget* parent) : TKStringGrid(parent) {
  connect(verticalScrollBar(), &QAbstractSlider::sliderMoved, this,
          [this](int pos) { VerticalScrollMessage(TScrollCode::ThumbTrack, pos); });
  connect(verticalScrollBar(), &QAbstractSlider::sliderReleased, this,
          [this] { VerticalScrollMessage(TScrollCode::EndScroll, 0); });
}

QString TVelmStringGrid::ColumnWidths() const {
  QStringList items;
  for (int i = 0; i < Columns()->Count(); ++i) items << QString::number(TStringGrid::GetColWidths(i));
  return items.join(QLatin1Char(','));
}

void TVelmStringGrid::SetColumnWidths(const QString& text) {
  const QStringList items = CommaTextItems(text);
  for (int i = 0; i < Columns()->Count(); ++i) {
    if (i >= items.size() || i >= TStringGrid::ColCount()) break;
    bool ok = false;
    const int w = items[i].trimmed().toInt(&ok);
    if (!ok) break;
    TCustomDrawGrid::SetColWidths(i, w);
  }
  AjustFakeColumn();
}

void TVelmStringGrid::DoBeforeMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
  if (OnBeforeMouseDown) OnBeforeMouseDown(this, button, shift, x, y);
}

void TVelmStringGrid::StartStopScrollTracking(bool on) {
  Scrolling = on;
  if (ScrollPanel) ScrollPanel->setVisible(on);
}

void TVelmStringGrid::AutofitAtBorder(int x) {
  TGridCoord c = TStringGrid::MouseCoord(x - 5, HeaderBand() / 2);
  const int col = c.X < 0 ? 0 : c.X;
  CancelMode();
  if (col >= VisibleColumns().Count()) return;
  TKGridColumn* column = VisibleColumns().Items(col);
  column->SetWidth(10);
  AjustColWith(this, col, column->Caption() + QStringLiteral("WWWW"));
  for (int r = 0; r < RowCount(); ++r) AjustColWith(this, col, Cells(col, r));
  AjustFakeColumn();
}

void TVelmStringGrid::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
  DoBeforeMouseDown(button, shift, x, y);
  if (button == Qt::RightButton && !EmptyCols()) {
    const TGridCoord c = MouseCoord(x, y);
    if (c.Y >= 0 && c.X >= 0 && !MultiRowSelect()) {
      SetCol(c.X);
      SetRow(c.Y);
    }
  }
  const bool dbl = FDoubleClickPending;
  FDoubleClickPending = false;
  TKStringGrid::MouseDown(button, shift, x, y);
  if (FGridState == TGridState::gsColSizing && dbl) {
    AutofitAtBorder(x);
    return;
  }
  if (dbl) {
    FDoubleClickPending = true;
    TKStringGrid::MouseDown(button, shift, x, y);
    FDoubleClickPending = false;
  }
}

void TVelmStringGrid::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
  TKStringGrid::MouseUp(button, shift, x, y);
  AjustFakeColumn();
}

void TVelmStringGrid::VerticalScrollMessage(TScrollCode code, int pos) {
  if (!ScrollPanel) return;
  if (code == TScrollCode::EndScroll) {
    StartStopScrollTracking(false);
    return;
  }
  if (code != TScrollCode::ThumbTrack) return;
  const int row = GridPixelsPerInch::MulDiv(pos, RowCount() - 1 - FFixedRows, 127);
  QString text, date;
  if (OnVerticalScroll) OnVerticalScroll(row, text, date);
  const QList<QWidget*> kids = ScrollPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  if (kids.size() < 2) return;
  QWidget* dateChild = kids[0];
  QWidget* textChild = kids[1];
  auto setText = [](QWidget* w, const QString& t) {
    if (auto* l = qobject_cast<QLabel*>(w)) {
      l->setText(t);
      l->adjustSize();
    } else {
      w->setWindowTitle(t);
    }
  };
  setText(textChild, text);
  setText(dateChild, date);
  dateChild->move(3 * textChild->x() + textChild->width(), dateChild->y());
  const int oldWidth = ScrollPanel->width();
  const int newWidth = dateChild->x() + dateChild->width() + textChild->x();
  ScrollPanel->setGeometry(ScrollPanel->x() - (newWidth - oldWidth), ScrollPanel->y(), newWidth, ScrollPanel->height());
  if (!Scrolling) {
    const int h = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int t = style()->pixelMetric(QStyle::PM_ScrollBarSliderMin, nullptr, this);
    const int clientH = viewport()->height();
    const int y = std::min(h + GridPixelsPerInch::MulDiv(pos, clientH - 2 * h - t, 127), clientH - ScrollPanel->height());
    const int x = viewport()->width() - ScrollPanel->width();
    QWidget* parent = ScrollPanel->parentWidget();
    const QPoint at = parent ? viewport()->mapTo(parent, QPoint(x, y)) : QPoint(x, y);
    ScrollPanel->move(at);
    StartStopScrollTracking(true);
  }
}

}  // namespace VelmGrid
