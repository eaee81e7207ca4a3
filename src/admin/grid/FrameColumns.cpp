/*
 * Lets the user check and reorder columns in a list widget and writes the result to the TColList
 * only in SaveFrame. SetColList makes one item per record and stores the record's pointer in it;
 * moving and sorting rearrange just the items. The delegate and SaveFrame follow those pointers,
 * so the records must stay alive as long as the items do.
 */
#include "FrameColumns.h"

#include "common/ColumnOrder.h"

#include <QAction>
#include <QApplication>
#include <QCollator>
#include <QHeaderView>
#include <QListWidget>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Draws an item as the frame lays it out: the check box in header section 0 and the record's name
// from the left edge of header section 1.
class TColumnItemDelegate : public QStyledItemDelegate {
 public:
  // The list is the delegate's parent and so deletes it.
  TColumnItemDelegate(QHeaderView* header, QListWidget* list)
      : QStyledItemDelegate(list), FHeader(header), FList(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const auto* rec = static_cast<const TColRec*>(index.data(Qt::UserRole).value<void*>());
    const QString name = rec ? rec->Name : opt.text;
    // The style draws background, selection and check box with the text emptied; otherwise the
    // name would also appear right beside the box.
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    // Header and list have separate viewports, so the section position is converted through window
    // coordinates. If the list's viewport starts 1 pixel further right and section 0 is 20 wide,
    // the name starts at 19.
    const QPoint origin = FHeader->viewport()->mapTo(FList->window(), QPoint(0, 0)) -
                          FList->viewport()->mapTo(FList->window(), QPoint(0, 0));
    const int left = origin.x() + FHeader->sectionViewportPosition(1);
    const QRect textRect(left, opt.rect.top(), std::max(0, opt.rect.right() - left), opt.rect.height());
    const bool selected = opt.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = (opt.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    painter->restore();
  }

 private:
  QHeaderView* FHeader;
  QListWidget* FList;
};
}  // namespace

TFrameColumns::TFrameColumns(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Header = new QHeaderView(Qt::Horizontal, this);
  // Section 0 over the check boxes, section 1 over the names; the header keeps its own height.
  auto* model = new QStandardItemModel(0, 2, Header);
  model->setHorizontalHeaderLabels({QString(), QStringLiteral("Name")});
  Header->setModel(model);
  Header->setSectionsClickable(true);
  Header->resizeSection(0, 20);
  Header->setStretchLastSection(true);
  Header->setFixedHeight(Header->sizeHint().height());
  lbColumns = new QListWidget(this);
  lbColumns->setContextMenuPolicy(Qt::ActionsContextMenu);
  layout->addWidget(Header);
  layout->addWidget(lbColumns);
  aMoveUp = new QAction(QStringLiteral("&Up"), this);
  aMoveDown = new QAction(QStringLiteral("&Down"), this);
  // The list's context menu is built from its own actions, so they are added there as well as to
  // the frame.
  lbColumns->addAction(aMoveUp);
  lbColumns->addAction(aMoveDown);
  addAction(aMoveUp);
  addAction(aMoveDown);
  connect(aMoveUp, &QAction::triggered, this, [this] { MoveSelected(-1); });
  connect(aMoveDown, &QAction::triggered, this, [this] { MoveSelected(1); });
  connect(lbColumns, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  connect(lbColumns, &QListWidget::itemClicked, this, [this] { UpdateButtons(); });
  connect(Header, &QHeaderView::sectionClicked, this, [this](int s) { HeaderClicked(s); });
  lbColumns->setItemDelegate(new TColumnItemDelegate(Header, lbColumns));
  // The names are drawn at the start of section 1, so they must be repainted when the header
  // sections change width.
  connect(Header, &QHeaderView::sectionResized, lbColumns->viewport(), qOverload<>(&QWidget::update));
  UpdateButtons();
}

// A null list just empties the frame.
void TFrameColumns::SetColList(TColList* list) {
  FColList = list;
  FCheckAll = true;
  lbColumns->clear();
  for (int i = 0; list && i < list->Count(); ++i) {
    TColRec* r = list->GetCol(i);
    auto* item = new QListWidgetItem(r->Name, lbColumns);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(r->Visible() ? Qt::Checked : Qt::Unchecked);
    item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(r)));
    // FCheckAll stays true only if every column is visible. A click on the check header flips it
    // first, so with one column hidden the click checks all, and with all shown it unchecks all.
    if (!r->Visible()) FCheckAll = false;
  }
  UpdateButtons();
}

void TFrameColumns::HeaderClicked(int section) {
  if (lbColumns->count() == 0) return;
  if (lbColumns->currentRow() < 0) lbColumns->setCurrentRow(0);
  if (section == 0) {
    FCheckAll = !FCheckAll;
    for (int i = 0; i < lbColumns->count(); ++i) lbColumns->item(i)->setCheckState(FCheckAll ? Qt::Checked : Qt::Unchecked);
    return;
  }
  // The pointer is kept because taking items out changes the current row but does not delete them.
  // Until they are added back, the local vector holds the only references.
  QListWidgetItem* selected = lbColumns->currentItem();
  std::vector<QListWidgetItem*> items;
  while (lbColumns->count() > 0) items.push_back(lbColumns->takeItem(0));
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // The comparison follows the locale and ignores case, and the stable sort keeps equal names in
  // their present order.
  std::stable_sort(items.begin(), items.end(),
                   [&](QListWidgetItem* a, QListWidgetItem* b) { return collator.compare(a->text(), b->text()) < 0; });
  for (QListWidgetItem* it : items) lbColumns->addItem(it);
  lbColumns->setCurrentItem(selected);
  UpdateButtons();
}

void TFrameColumns::MoveSelected(int delta) {
  const int row = lbColumns->currentRow();
  const int to = row + delta;
  // Covers a missing selection (row -1) as well as moves past either end.
  if (row < 0 || to < 0 || to >= lbColumns->count()) return;
  QListWidgetItem* item = lbColumns->takeItem(row);
  // The target index counts after the removal: moving A down in A, B, C leaves B, C, and inserting
  // at 1 gives B, A, C.
  lbColumns->insertItem(to, item);
  // Keeps the moved column current, so the action can be repeated on it.
  lbColumns->setCurrentRow(to);
  UpdateButtons();
}

// With no current row both actions are off; in a list of two with the first row current, only Down
// is on.
void TFrameColumns::UpdateButtons() {
  const int row = lbColumns->currentRow();
  aMoveUp->setEnabled(row > 0);
  aMoveDown->setEnabled(row >= 0 && row < lbColumns->count() - 1);
}

// Looks at the check boxes, not the records, so it reflects edits not yet saved; an empty list
// gives false.
bool TFrameColumns::IsAnyColumnVisible() const {
  for (int i = 0; i < lbColumns->count(); ++i)
    if (lbColumns->item(i)->checkState() == Qt::Checked) return true;
  return false;
}

void TFrameColumns::SaveFrame() {
  if (!FColList) return;
  const bool owns = FColList->OwnsObjects();
  // Ownership is off while slots are overwritten, since an owning list could delete a replaced
  // record that is still needed. Saving A, B as B, A puts B in slot 0 while A is in no slot until
  // the next step.
  FColList->SetOwnsObjects(false);
  for (int i = 0; i < lbColumns->count() && i < FColList->Count(); ++i) {
    auto* rec = static_cast<TColRec*>(lbColumns->item(i)->data(Qt::UserRole).value<void*>());
    FColList->SetCol(i, rec);
    rec->SetVisible(lbColumns->item(i)->checkState() == Qt::Checked);
  }
  // Puts back the ownership the list had before, which may have been off.
  FColList->SetOwnsObjects(owns);
}
