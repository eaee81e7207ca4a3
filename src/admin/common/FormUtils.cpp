#include "FormUtils.h"

#include "VedavoGrid.h"
#include "VedavoGridColumns.h"
#include "qtvcl/ScreenMetrics.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

#include <algorithm>

void ShowMDI(QWidget* form) { qtvcl::MdiFrame::Show(form); }

int MDISafeShowModal(QWidget* control, QDialog* dialog) { return qtvcl::MdiFrame::SafeShowModal(control, dialog); }

void SizeToShowColumnsWidth(QWidget* form, QFrame* grid, int columns, int height) {
  const int gridWidth = columns + 2 * grid->frameWidth() + grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
  // What the window's layout puts beside the grid.
  const int around = std::max(0, form->sizeHint().width() - grid->sizeHint().width());
  QSize size(std::max(form->sizeHint().width(), around + gridWidth), std::max(form->sizeHint().height(), height));
  QRect bound = qtvcl::ScreenMetrics::WorkArea();
  if (QMdiArea* frame = qtvcl::MdiFrame::Frame(); frame && frame->isVisible()) bound = frame->viewport()->rect();
  if (bound.isValid()) size = size.boundedTo(bound.size() - QSize(16, 40));
  // A form already in the frame grows its sub-window by as much as it grows itself.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) sub->resize(sub->size() + (size - form->size()));
  else form->resize(size);
}

void SizeToShowColumns(QWidget* form, VelmGrid::TVedavoGrid* grid, int height) {
  int columns = 0;
  for (int i = 0; i < grid->Columns()->Count(); ++i)
    if (VelmGrid::TVedavoGridColumn* c = grid->Columns()->AllItems(i); c->Visible()) columns += c->Width();
  SizeToShowColumnsWidth(form, grid, columns, height);
}

QLineEdit* NewNamedEdit(QWidget* parent, const char* name, int maxLength, bool masked) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  if (maxLength > 0) e->setMaxLength(maxLength);
  if (masked) e->setEchoMode(QLineEdit::Password);
  return e;
}
