#include "ImportMapping.h"

#include <QApplication>
#include <QFontMetrics>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "forms/users/ImportSources.h"
#include "forms/users/VelmMapping.h"

#include <algorithm>

namespace importmapping {
const char* const kMime = "application/x-velm-mapping-source";

// The formula cells: while a source column is dragged over a row, a 2-pixel caret stands before
// the character where the drop would insert it.
class TDropCaretDelegate : public QStyledItemDelegate {
 public:
  explicit TDropCaretDelegate(TMappingSetup* frame) : QStyledItemDelegate(frame), F(frame) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(p, option, index);
    if (index.column() != 1 || index.row() != F->DragRow()) return;
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    const QWidget* view = option.widget;
    const QStyle* style = view ? view->style() : QApplication::style();
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &o, view);
    const QString f = index.data().toString();
    const int chars = std::clamp(F->DragPos() - 1, 0, int(f.size()));
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const int x = text.left() + margin + QFontMetrics(o.font).horizontalAdvance(f.left(chars));
    p->save();
    p->setClipRect(option.rect);  // the caret stays inside its cell
    p->fillRect(QRect(x, option.rect.top() + 1, 2, option.rect.height() - 3), CaretColour());
    p->restore();
  }
  static QColor CaretColour() { return QApplication::palette().color(QPalette::Inactive, QPalette::Mid); }

 private:
  TMappingSetup* F;
};
}  // namespace importmapping

TMappingSetup::TMappingSetup(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MappingFrame"));
  sgMap = new QTableWidget(0, 2, this);
  sgMap->setObjectName(QStringLiteral("sgMap"));
  sgMap->setHorizontalHeaderLabels({QString(), QStringLiteral("Property Source")});
  sgMap->verticalHeader()->hide();
  sgMap->setSelectionMode(QAbstractItemView::SingleSelection);
  sgMap->setAcceptDrops(true);
  sgMap->viewport()->setAcceptDrops(true);
  sgMap->viewport()->installEventFilter(this);
  sgMap->setItemDelegate(new importmapping::TDropCaretDelegate(this));
  // A drag over the header scrolls the fields up a row at a time.
  sgMap->horizontalHeader()->setAcceptDrops(true);
  sgMap->horizontalHeader()->installEventFilter(this);
  sgSource = new QTableWidget(0, 1, this);
  sgSource->setObjectName(QStringLiteral("sgSource"));
  sgSource->verticalHeader()->hide();
  sgSource->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgSource->setSelectionMode(QAbstractItemView::SingleSelection);
  sgSource->setSelectionBehavior(QAbstractItemView::SelectRows);
  sgSource->viewport()->installEventFilter(this);
  btnAppend = new QPushButton(QStringLiteral("<--"), this);
  btnAppend->setObjectName(QStringLiteral("btnAppend"));
  btnAppend->setFixedWidth(40);

  auto* right = new QWidget(this);
  auto* rightLayout = new QHBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->addWidget(btnAppend, 0, Qt::AlignVCenter);
  rightLayout->addWidget(sgSource, 1);
  FRightPanel = right;
  FLeftPanel = new QWidget(this);
  auto* leftLayout = new QHBoxLayout(FLeftPanel);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->addWidget(sgMap);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->addWidget(FLeftPanel);
  splitter->addWidget(right);
  splitter->setStretchFactor(0, 2);
  splitter->setStretchFactor(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter);
  connect(splitter, &QSplitter::splitterMoved, this, [this] { AdjustGrids(); });
  connect(sgMap->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section) {
    if (section == 0) AdjustGrids();
  });
  connect(btnAppend, &QPushButton::clicked, this, [this] { AppendCurrentSource(); });
}

void TMappingSetup::SetBorderWidth(int width) {
  FBorderWidth = std::max(0, width);
  for (QWidget* panel : {FLeftPanel, FRightPanel})
    panel->layout()->setContentsMargins(FBorderWidth, FBorderWidth, FBorderWidth, FBorderWidth);
  // The grids take their new room first, so that the columns are fitted to it.
  for (QWidget* panel : {FLeftPanel, FRightPanel}) panel->layout()->activate();
  AdjustGrids();
}

QString TMappingSetup::MimeType() { return QLatin1String(importmapping::kMime); }

void TMappingSetup::Init(TMappingEnv* env) {
  Q_ASSERT(env && !env->Destination().isEmpty());
  FEnv = env;
  DemoStop();
  const QStringList& dest = env->Destination();
  sgMap->setRowCount(int(dest.size()));
  for (int i = 0; i < dest.size(); ++i) {
    auto* field = new QTableWidgetItem(dest[i]);
    field->setFlags(Qt::ItemIsEnabled);
    QFont bold = sgMap->font();
    bold.setBold(true);
    field->setFont(bold);
    if (IsMandatoryField(dest[i])) field->setBackground(QColor(255, 251, 240));
    sgMap->setItem(i, 0, field);
    sgMap->setItem(i, 1, new QTableWidgetItem(i < env->Mapping().size() ? env->Mapping()[i] : QString()));
  }
  sgMap->setCurrentCell(0, 1);
  const QStringList& src = env->Source();
  sgSource->setRowCount(int(src.size()));
  for (int i = 0; i < src.size(); ++i) sgSource->setItem(i, 0, new QTableWidgetItem(src[i]));
  if (!src.isEmpty()) sgSource->setCurrentCell(0, 0);
  FDragRow = -1;
  sgMap->resizeColumnToContents(0);
  AdjustGrids();
}

QString TMappingSetup::Formula(int mapRow) const {
  const QTableWidgetItem* it = sgMap->item(mapRow, 1);
  return it ? it->text() : QString();
}

void TMappingSetup::SetFormula(int mapRow, const QString& formula) {
  if (QTableWidgetItem* it = sgMap->item(mapRow, 1)) it->setText(formula);
}

void TMappingSetup::SaveMapping() {
  if (!FEnv) return;
  if (QWidget* editor = sgMap->indexWidget(sgMap->currentIndex())) editor->clearFocus();
  sgMap->setCurrentCell(sgMap->currentRow(), 1);  // ends an edit in progress
  QStringList& m = FEnv->Mapping();
  while (m.size() < sgMap->rowCount()) m << QString();
  for (int i = 0; i < sgMap->rowCount(); ++i) m[i] = InDemo() ? FSavedFormulas.value(i) : Formula(i);
}

QString TMappingSetup::MapCaption() const { return sgMap->horizontalHeaderItem(0) ? sgMap->horizontalHeaderItem(0)->text() : QString(); }
void TMappingSetup::SetMapCaption(const QString& caption) { sgMap->setHorizontalHeaderItem(0, new QTableWidgetItem(caption)); }
QString TMappingSetup::SourceCaption() const {
  return sgSource->horizontalHeaderItem(0) ? sgSource->horizontalHeaderItem(0)->text() : QString();
}
void TMappingSetup::SetSourceCaption(const QString& caption) { sgSource->setHorizontalHeaderItem(0, new QTableWidgetItem(caption)); }

void TMappingSetup::DropSource(int sourceRow, int mapRow, int pos) {
  if (InDemo() || !FEnv || sourceRow < 0 || sourceRow >= FEnv->Source().size() || mapRow < 0 || mapRow >= sgMap->rowCount())
    return;
  QString f = Formula(mapRow);
  const int at = pos <= 1 ? 0 : std::min(int(f.size()), pos - 1);
  f.insert(at, ToFieldNameNotation(FEnv->Source()[sourceRow]));
  SetFormula(mapRow, f);
}

void TMappingSetup::AppendCurrentSource() {
  const int s = sgSource->currentRow();
  const int m = sgMap->currentRow();
  if (InDemo() || !FEnv || s < 0 || s >= FEnv->Source().size() || m < 0) return;
  SetFormula(m, Formula(m) + ToFieldNameNotation(FEnv->Source()[s]));
}

int TMappingSetup::DropPosition(int mapRow, int x) const {
  const QString f = Formula(mapRow);
  const QFontMetrics fm(sgMap->font());
  try {
    const int p = TMappingEnv::FindNearestToken(f, std::max(0, x - 2), [&fm](const QString& t) { return fm.horizontalAdvance(t); });
    if (p >= 0) return p;
  } catch (const EVelmMappingError&) {
  }
  return int(f.size()) + 1;
}

bool TMappingSetup::eventFilter(QObject* o, QEvent* e) {
  if (o == sgSource->viewport() && e->type() == QEvent::MouseButtonPress && !InDemo()) {
    auto* m = static_cast<QMouseEvent*>(e);
    const int row = sgSource->rowAt(m->position().toPoint().y());
    if (row >= 0 && m->button() == Qt::LeftButton && sgSource->item(row, 0) && !sgSource->item(row, 0)->text().isEmpty()) {
      sgSource->setCurrentCell(row, 0);
      FPressRow = row;
      sgMap->setCurrentCell(sgMap->currentRow(), 1);  // ends formula editing
      auto* drag = new QDrag(sgSource);
      auto* data = new QMimeData;
      data->setData(QLatin1String(importmapping::kMime), QByteArray::number(row));
      drag->setMimeData(data);
      drag->exec(Qt::CopyAction);
      FDragRow = -1;
      FPressRow = -1;
      sgMap->viewport()->update();
      return true;
    }
  }
  if (o == sgMap->horizontalHeader() && (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove)) {
    auto* d = static_cast<QDragMoveEvent*>(e);
    if (InDemo() || !d->mimeData() || !d->mimeData()->hasFormat(QLatin1String(importmapping::kMime))) {
      d->ignore();
      return true;
    }
    if (e->type() == QEvent::DragEnter) {
      d->acceptProposedAction();  // so that the moves over the header come
      return true;
    }
    if (sgMap->verticalScrollBar()->value() > 0) sgMap->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    if (FDragRow != -1) {
      FDragRow = -1;
      sgMap->viewport()->update();
    }
    d->ignore();  // no drop on the header
    return true;
  }
  if (o == sgMap->viewport()) {
    const auto accepts = [this](const QMimeData* d) { return !InDemo() && d && d->hasFormat(QLatin1String(importmapping::kMime)); };
    if (e->type() == QEvent::DragEnter) {
      auto* d = static_cast<QDragEnterEvent*>(e);
      if (accepts(d->mimeData())) d->acceptProposedAction();
      return true;
    }
    if (e->type() == QEvent::DragMove) {
      auto* d = static_cast<QDragMoveEvent*>(e);
      const QPoint p = d->position().toPoint();
      const int row = sgMap->rowAt(p.y()), col = sgMap->columnAt(p.x());
      if (!accepts(d->mimeData()) || row < 0) {
        d->ignore();
        return true;
      }
      FDragRow = row;
      FDragPos = col == 1 ? DropPosition(row, p.x() - sgMap->columnViewportPosition(1)) : 0;
      d->acceptProposedAction();
      sgMap->viewport()->update();
      return true;
    }
    if (e->type() == QEvent::Drop) {
      auto* d = static_cast<QDropEvent*>(e);
      const QPoint p = d->position().toPoint();
      const int row = sgMap->rowAt(p.y()), col = sgMap->columnAt(p.x());
      if (accepts(d->mimeData()) && row >= 0) {
        const int pos = col == 1 ? DropPosition(row, p.x() - sgMap->columnViewportPosition(1)) : 0;
        DropSource(d->mimeData()->data(QLatin1String(importmapping::kMime)).toInt(), row, pos);
        d->acceptProposedAction();
      }
      FDragRow = -1;
      sgMap->viewport()->update();
      return true;
    }
    if (e->type() == QEvent::DragLeave) {
      FDragRow = -1;
      sgMap->viewport()->update();
    }
  }
  return QWidget::eventFilter(o, e);
}

void TMappingSetup::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  AdjustGrids();
}

void TMappingSetup::AdjustGrids() {
  const int w = sgMap->viewport()->width();
  QHeaderView* h = sgMap->horizontalHeader();
  const QSignalBlocker block(h);
  if (h->sectionSize(0) > w / 2) {
    h->resizeSection(0, w / 2);
    h->resizeSection(1, w - w / 2);
  } else {
    h->resizeSection(0, std::max(h->sectionSize(0), sgMap->verticalHeader()->defaultSectionSize()));
    h->resizeSection(1, std::max(0, w - h->sectionSize(0)));
  }
  sgSource->horizontalHeader()->resizeSection(0, sgSource->viewport()->width());
  sgMap->horizontalScrollBar()->setValue(0);
  sgSource->horizontalScrollBar()->setValue(0);
}

void TMappingSetup::DemoStart(TImportSource* source) {
  if (!FEnv || !source) return;
  SaveMapping();
  FEnv->CheckMapping();
  FSavedFormulas = FEnv->Mapping();
  FDemoSrc = source;
  FEnv->Interpreter().SetHeader(FEnv->Source());
  sgMap->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FDemoSrc->First();
  ShowDemoRow();
}

void TMappingSetup::ShowDemoRow() {
  if (!FDemoSrc) return;
  FDemoSrc->GetCurrentRow(FDemoBuf);
  FEnv->Interpreter().SetSource(FDemoBuf);
  for (int i = 0; i < sgMap->rowCount(); ++i) {
    QString value;
    try {
      value = FEnv->Interpreter().InterpretFormula(FSavedFormulas.value(i));
    } catch (const EVelmMappingError& e) {
      value = e.Message();
    }
    SetFormula(i, value);
    if (QTableWidgetItem* it = sgMap->item(i, 1)) it->setForeground(Qt::gray);
  }
}

void TMappingSetup::DemoFirst() {
  Q_ASSERT(InDemo());
  FDemoSrc->First();
  ShowDemoRow();
}

void TMappingSetup::DemoPrev() {
  Q_ASSERT(InDemo());
  if (FDemoSrc->RowNo() <= 1) {
    DemoStop();
    return;
  }
  FDemoSrc->Prev();
  ShowDemoRow();
}

void TMappingSetup::DemoNext() {
  Q_ASSERT(InDemo());
  FDemoSrc->Next();
  if (FDemoSrc->EOS()) {
    DemoStop();
    return;
  }
  ShowDemoRow();
}

void TMappingSetup::DemoLast() {
  Q_ASSERT(InDemo());
  FDemoSrc->Last();
  ShowDemoRow();
}

void TMappingSetup::DemoStop() {
  if (!FDemoSrc) return;
  FDemoSrc = nullptr;
  for (int i = 0; i < sgMap->rowCount(); ++i) {
    SetFormula(i, FSavedFormulas.value(i));
    if (QTableWidgetItem* it = sgMap->item(i, 1)) it->setForeground(sgMap->palette().text());
  }
  sgMap->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
}
