#include "BaseMonitoring.h"

#include "common/FindDialog.h"

#include "common/VelmIni.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "qtvcl/IniFile.h"
#include "qtvcl/MessageBus.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

// The plus or minus mark of an expandable cell: a 9 x 9 box with a window-text border.
QPixmap ExpandImage(bool expanded) {
  QPixmap image(9, 9);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(QColor(0x80, 0x80, 0x80));
  painter.drawRect(0, 0, 8, 8);
  painter.fillRect(2, 4, 5, 1, Qt::black);
  if (!expanded) painter.fillRect(4, 2, 1, 5, Qt::black);
  return image;
}

// Cells as the monitors draw them: selection or grid colour, the text inset by 2 pixels, in an
// expandable column the expand image at the corner and the text 20 pixels to its right; the text
// wraps when the window wraps or the column is expandable, else it ends in an ellipsis.
class TPacketCellDelegate : public QStyledItemDelegate {
public:
  TPacketCellDelegate(TfrmBaseMonitoring* form, QObject* parent) : QStyledItemDelegate(parent), FForm(form) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const TPacketGridModel* model = FForm->Model;
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->fillRect(option.rect, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
    QRect text = option.rect.adjusted(2, 2, -2, -2);
    const bool expandable = FForm->IsExpandableColumn(index.column());
    if (expandable) {
      const TGeneralPacket* p = model->Rows[std::size_t(index.row())];
      painter->drawPixmap(text.topLeft() + QPoint(2, 2), p->Expanded() ? FForm->imgCollapse : FForm->imgExpand);
      text.setLeft(text.left() + 20);
    }
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    const QString value = index.data(Qt::DisplayRole).toString();
    if (FForm->WordWrap || expandable)
      painter->drawText(text, int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap), value);
    else
      painter->drawText(text, int(Qt::AlignLeft | Qt::AlignTop),
                        option.fontMetrics.elidedText(value, Qt::ElideRight, text.width()));
    painter->restore();
  }

private:
  TfrmBaseMonitoring* FForm;
};

}  // namespace

// ---- TPacketGridModel -----------------------------------------------------------------------

QVariant TPacketGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(Rows.size()) || index.column() >= Columns.size()) return {};
  const TGeneralPacket* p = Rows[std::size_t(index.row())];
  if (role == Qt::DisplayRole) {
    return p->GetValue(Columns[index.column()], false);
  }
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignTop);
  return {};
}

QVariant TPacketGridModel::headerData(int section, Qt::Orientation o, int role) const {
  if (role == Qt::DisplayRole && o == Qt::Horizontal && section < Columns.size()) return Columns[section];
  return {};
}

void TPacketGridModel::Reset(std::vector<TGeneralPacket*> rows, QStringList columns) {
  beginResetModel();
  Rows = std::move(rows);
  Columns = std::move(columns);
  endResetModel();
}

void TPacketGridModel::Append(TGeneralPacket* packet) {
  beginInsertRows({}, int(Rows.size()), int(Rows.size()));
  Rows.push_back(packet);
  endInsertRows();
}

void TPacketGridModel::RemoveFront(int count) {
  count = std::min<int>(count, int(Rows.size()));
  if (count <= 0) return;
  beginRemoveRows({}, 0, count - 1);
  Rows.erase(Rows.begin(), Rows.begin() + count);
  endRemoveRows();
}

void TPacketGridModel::RowChanged(int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); }

// ---- TPacketSaveDialog ----------------------------------------------------------------------

TPacketSaveDialog::TPacketSaveDialog(QWidget* parent) : QFileDialog(parent) {
  setOption(QFileDialog::DontUseNativeDialog, true);
  setAcceptMode(QFileDialog::AcceptSave);
  setNameFilters({QStringLiteral("Plain Text (*.txt)"), QStringLiteral("Comma-separated values (*.csv)")});
  setDefaultSuffix(QStringLiteral("txt"));
  FComboBox = new QComboBox(this);
  FComboBox->addItems({QStringLiteral("All Packets"), QStringLiteral("Selected Packets"), QStringLiteral("Filtered Packets")});
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(QStringLiteral("Packets to save:"), this), row, 0);
    grid->addWidget(FComboBox, row, 1);
  }
}

TPacketRange TPacketSaveDialog::SelectionType() const { return TPacketRange(FComboBox->currentIndex()); }
void TPacketSaveDialog::SetSelectionType(TPacketRange range) { FComboBox->setCurrentIndex(int(range)); }
int TPacketSaveDialog::FilterIndex() const { return nameFilters().indexOf(selectedNameFilter()) == 1 ? 2 : 1; }

// ---- TfrmBaseMonitoring ---------------------------------------------------------------------

TfrmBaseMonitoring::TfrmBaseMonitoring(std::unique_ptr<TGeneralPackets> packets, TColInfoArray columns,
                                       const QString& settingsSection, QWidget* parent)
    : QWidget(parent), FPackets(std::move(packets)), FColInfo(std::move(columns)), FSection(settingsSection) {
  setObjectName(QStringLiteral("frmBaseMonitoring"));
  setWindowTitle(QStringLiteral("[Base Monitoring]"));
  sgReceivedPackets = new QTableView(this);
  sgReceivedPackets->setObjectName(QStringLiteral("sgReceivedPackets"));
  Model = new TPacketGridModel(sgReceivedPackets);
  sgReceivedPackets->setModel(Model);
  sgReceivedPackets->setSelectionBehavior(QAbstractItemView::SelectRows);
  sgReceivedPackets->setSelectionMode(QAbstractItemView::ExtendedSelection);
  sgReceivedPackets->setWordWrap(false);  // expanded rows still show their lines
  imgExpand = ExpandImage(false);
  imgCollapse = ExpandImage(true);
  sgReceivedPackets->setItemDelegate(new TPacketCellDelegate(this, sgReceivedPackets));
  sgReceivedPackets->viewport()->installEventFilter(this);
  sgReceivedPackets->verticalHeader()->setVisible(false);
  sgReceivedPackets->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  sgReceivedPackets->verticalHeader()->setDefaultSectionSize(sgReceivedPackets->fontMetrics().height() + 4);
  sgReceivedPackets->setContextMenuPolicy(Qt::CustomContextMenu);

  auto action = [this](const QString& text, const char* name) {
    auto* a = new QAction(text, this);
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };
  aStart = action(QStringLiteral("Start"), "aStart");
  aStop = action(QStringLiteral("Stop"), "aStop");
  aFindText = action(QStringLiteral("Find..."), "aFindText");
  aFindText->setToolTip(QStringLiteral("Find text"));
  aFilter = action(QStringLiteral("Filter..."), "aFilter");
  aSaveAs = action(QStringLiteral("&Save As..."), "aSaveAs");
  aSelectAll = action(QStringLiteral("Select All"), "aSelectAll");
  aCopy = action(QStringLiteral("Copy Row(s)"), "aCopy");
  aCopyAsPlainText = action(QStringLiteral("Copy Row(s) as Plain Text"), "aCopyAsPlainText");
  aCopyCell = action(QStringLiteral("Copy Cell"), "aCopyCell");
  aCollapseAll = action(QStringLiteral("Collapse All"), "aCollapseAll");
  aExpandAll = action(QStringLiteral("Expand All"), "aExpandAll");
  aClearAll = action(QStringLiteral("Clear All"), "aClearAll");
  aColumns = action(QStringLiteral("C&olumns..."), "aColumns");

  pmGrid = new QMenu(this);
  pmGrid->addActions({aCopyCell, aCopy, aCopyAsPlainText, aSelectAll, aClearAll});
  pmGrid->addSeparator();
  pmGrid->addActions({aFindText, aFilter});
  pmGrid->addSeparator();
  pmGrid->addActions({aCollapseAll, aExpandAll});
  connect(sgReceivedPackets, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { pmGrid->popup(sgReceivedPackets->viewport()->mapToGlobal(p)); });

  auto button = [this](QAction* a, const QString& text, const char* name) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    connect(b, &QPushButton::clicked, a, &QAction::trigger);
    connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
    return b;
  };
  btClose = new QPushButton(QStringLiteral("&Close"), this);
  btClose->setObjectName(QStringLiteral("btClose"));
  btStart = button(aStart, QStringLiteral("Start"), "btStart");
  btStop = button(aStop, QStringLiteral("Stop"), "btStop");
  btFind = button(aFindText, QStringLiteral("Find..."), "btFind");
  btFilter = button(aFilter, QStringLiteral("Filter..."), "btFilter");
  btSaveAs = button(aSaveAs, QStringLiteral("&Save As..."), "btSaveAs");
  btColumns = button(aColumns, QStringLiteral("C&olumns..."), "btColumns");
  btClearAll = button(aClearAll, QStringLiteral("Clear All"), "btClearAll");
  auto* btHelp = new QPushButton(QStringLiteral("Help"), this);
  auto* bottom = new QHBoxLayout;
  for (QPushButton* b : {btClose, btStart, btStop, btFind, btFilter, btSaveAs, btColumns, btClearAll, btHelp}) bottom->addWidget(b);
  bottom->addStretch(1);
  auto* main = new QVBoxLayout(this);
  main->addWidget(sgReceivedPackets, 1);
  main->addLayout(bottom);

  connect(btClose, &QPushButton::clicked, this, &QWidget::close);
  connect(aStart, &QAction::triggered, this, [this] {
    SetStarted(true);
    FPackets->Velm_Start();
  });
  connect(aStop, &QAction::triggered, this, [this] {
    SetStarted(false);
    FPackets->Velm_Stop();
    sgReceivedPackets->viewport()->update();
  });
  connect(aFilter, &QAction::triggered, this, [this] { ShowFilterDialog(); });
  fdPackets = new TFindDialog(this);
  fdPackets->setObjectName(QStringLiteral("fdPackets"));
  fdPackets->OnFind = [this] {
    FindText(fdPackets->FindText(), fdPackets->MatchCase(), fdPackets->WholeWord(), fdPackets->Down());
  };
  connect(aFindText, &QAction::triggered, fdPackets, &TFindDialog::Execute);
  connect(aSelectAll, &QAction::triggered, sgReceivedPackets, &QTableView::selectAll);
  connect(aCopy, &QAction::triggered, this, [this] { QApplication::clipboard()->setText(CopyRowsText(TPacketFileFormat::pffCSV)); });
  connect(aCopyAsPlainText, &QAction::triggered, this,
          [this] { QApplication::clipboard()->setText(CopyRowsText(TPacketFileFormat::pffPlainText)); });
  connect(aCopyCell, &QAction::triggered, this, [this] { QApplication::clipboard()->setText(CopyCellText()); });
  connect(aCollapseAll, &QAction::triggered, this, [this] { AdjustRows(false); });
  connect(aExpandAll, &QAction::triggered, this, [this] { AdjustRows(true); });
  connect(aClearAll, &QAction::triggered, this, [this] {
    FPackets->ClearAll();
    ReloadPackets();
  });
  connect(aSaveAs, &QAction::triggered, this, [this] {
    TPacketSaveDialog dlg(this);
    dlg.SetSelectionType(DefaultSaveRange(*FPackets, int(SelectedRows().size())));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    SaveToFile(dlg.selectedFiles().first(), dlg.SelectionType(),
               dlg.FilterIndex() == 2 ? TPacketFileFormat::pffCSV : TPacketFileFormat::pffPlainText);
  });
  connect(aColumns, &QAction::triggered, this, [this] { ExecuteColumns(); });
  sgReceivedPackets->horizontalHeader()->setSectionsClickable(true);
  connect(sgReceivedPackets->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { SortByColumn(c); });
  connect(sgReceivedPackets->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int) {
    if (WordWrap || (column < int(Model->ExpandableColumns.size()) && Model->ExpandableColumns[std::size_t(column)])) AdjustRows();
  });

  ReadGridState();
  BuildColumns();
  EnDisableControls();
}

TfrmBaseMonitoring::~TfrmBaseMonitoring() {
  FDestroying = true;
  WriteGridState();
}

void TfrmBaseMonitoring::SetStarted(bool started) {
  FStarted = started;
  aStart->setEnabled(!started);
  aStop->setEnabled(started);
}

void TfrmBaseMonitoring::ShowFilterDialog() { throw std::logic_error("Sorry, not implemented yet!"); }

bool TfrmBaseMonitoring::PushSilentMode() {
  ++FSilent;
  return true;
}

bool TfrmBaseMonitoring::PopSilentMode() {
  if (FSilent > 0) --FSilent;
  return FSilent > 0;
}

int TfrmBaseMonitoring::ColumnIndexInTable(const QString& name) const {
  for (int i = 0; i < int(FColInfo.size()); ++i)
    if (FColInfo[std::size_t(i)].Name == name) return i;
  return -1;
}

QStringList TfrmBaseMonitoring::ShownColumns() const { return Model->Columns; }

void TfrmBaseMonitoring::BuildColumns() {
  QStringList shown;
  std::vector<bool> expandable;
  for (const TColState& c : FColList)
    if (c.Visible) {
      shown << c.Name;
      const int t = ColumnIndexInTable(c.Name);
      expandable.push_back(t >= 0 && FColInfo[std::size_t(t)].Expandable);
    }
  Model->ExpandableColumns = expandable;
  std::vector<TGeneralPacket*> rows;
  for (int i = 0; i < FPackets->VisibleCount(); ++i) rows.push_back(FPackets->VisiblePackets(i));
  SortRows(rows);
  Model->Reset(std::move(rows), shown);
  int col = 0;
  QHeaderView* header = sgReceivedPackets->horizontalHeader();
  header->setSortIndicatorShown(false);
  for (const TColState& c : FColList)
    if (c.Visible) {
      if (c.Sort != 0) {
        header->setSortIndicatorShown(true);
        header->setSortIndicator(col, c.Sort == 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
      }
      sgReceivedPackets->setColumnWidth(col++, c.Width);
    }
}

std::vector<int> TfrmBaseMonitoring::SortedColumns() const {
  std::vector<int> out;
  for (const QString& name : FSortSeq)
    for (int i = 0; i < int(FColList.size()); ++i) {
      const TColState& c = FColList[std::size_t(i)];
      if (c.Name == name && c.Sort != 0 && c.Visible) out.push_back(i);
    }
  return out;
}

int TfrmBaseMonitoring::SortedColumn() const {
  const std::vector<int> sorted = SortedColumns();
  return sorted.empty() ? -1 : sorted.front();
}

void TfrmBaseMonitoring::SortRows(std::vector<TGeneralPacket*>& rows) const {
  const std::vector<int> sorted = SortedColumns();
  if (sorted.empty()) return;
  // Column by column in sort order until two packets differ.
  std::stable_sort(rows.begin(), rows.end(), [&](const TGeneralPacket* a, const TGeneralPacket* b) {
    for (int i : sorted) {
      const TColState& c = FColList[std::size_t(i)];
      const int r = a->CompareByColumn(*b, c.Name);
      if (r != 0) return c.Sort == 2 ? r > 0 : r < 0;
    }
    return false;
  });
}

const TGeneralPacket* TfrmBaseMonitoring::CurrentPacket() const {
  const QModelIndex current = sgReceivedPackets->currentIndex();
  return current.isValid() && current.row() < Model->rowCount() ? Model->Rows[std::size_t(current.row())] : nullptr;
}

void TfrmBaseMonitoring::ResortRows(const TGeneralPacket* keep) {
  std::vector<TGeneralPacket*> rows;
  for (int i = 0; i < FPackets->VisibleCount(); ++i) rows.push_back(FPackets->VisiblePackets(i));
  SortRows(rows);
  int row = -1;
  for (int i = 0; keep && i < int(rows.size()); ++i)
    if (rows[std::size_t(i)] == keep) row = i;
  sgReceivedPackets->setUpdatesEnabled(false);
  Model->Reset(std::move(rows), Model->Columns);
  AdjustRows();
  sgReceivedPackets->setUpdatesEnabled(true);
  if (row >= 0) sgReceivedPackets->setCurrentIndex(Model->index(row, 0));
}

void TfrmBaseMonitoring::SortByColumn(int shownColumn) {
  if (shownColumn < 0 || shownColumn >= Model->columnCount()) return;
  WriteGridState();  // widths
  const QString name = Model->Columns[shownColumn];
  for (TColState& c : FColList) c.Sort = c.Name == name ? (c.Sort == 1 ? 2 : 1) : 0;
  FSortSeq = QStringList{name};
  QHeaderView* header = sgReceivedPackets->horizontalHeader();
  header->setSortIndicatorShown(true);
  for (const TColState& c : FColList)
    if (c.Name == name) header->setSortIndicator(shownColumn, c.Sort == 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
  ResortRows(CurrentPacket());
  WriteGridState();
}

void TfrmBaseMonitoring::ExecuteColumns() {
  WriteGridState();  // the grid's widths into the list
  TdlgCallMonitoringColumns dlg(this);
  dlg.FillListView(FColList);
  if (dlg.exec() != QDialog::Accepted) return;
  SetColList(dlg.FillColList());
}

// ---- TdlgCallMonitoringColumns --------------------------------------------------------------

TdlgCallMonitoringColumns::TdlgCallMonitoringColumns(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("dlgCallMonitoringColumns"));
  setWindowTitle(QStringLiteral("Columns"));
  lvColumns = new QListWidget(this);
  lvColumns->setObjectName(QStringLiteral("lvColumns"));
  lvColumns->setContextMenuPolicy(Qt::CustomContextMenu);
  btUp = new QPushButton(QStringLiteral("&Up"), this);
  btUp->setObjectName(QStringLiteral("btUp"));
  btDown = new QPushButton(QStringLiteral("&Down"), this);
  btDown->setObjectName(QStringLiteral("btDown"));
  btOK = new QPushButton(QStringLiteral("OK"), this);
  btOK->setObjectName(QStringLiteral("btOK"));
  btOK->setDefault(true);
  auto* btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  auto* btHelp = new QPushButton(QStringLiteral("Help"), this);
  pmColumns = new QMenu(this);
  QAction* up = pmColumns->addAction(QStringLiteral("&Up"));
  QAction* down = pmColumns->addAction(QStringLiteral("&Down"));
  auto* side = new QVBoxLayout;
  side->addWidget(btUp);
  side->addWidget(btDown);
  side->addStretch(1);
  auto* top = new QHBoxLayout;
  top->addWidget(lvColumns, 1);
  top->addLayout(side);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(btOK);
  bottom->addWidget(btCancel);
  bottom->addWidget(btHelp);
  auto* main = new QVBoxLayout(this);
  main->addLayout(top, 1);
  main->addLayout(bottom);
  connect(btUp, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
  connect(btDown, &QPushButton::clicked, this, [this] { MoveSelected(1); });
  connect(up, &QAction::triggered, this, [this] { MoveSelected(-1); });
  connect(down, &QAction::triggered, this, [this] { MoveSelected(1); });
  connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(lvColumns, &QListWidget::itemChanged, this, [this] { UpdateState(); });
  connect(lvColumns, &QListWidget::currentRowChanged, this, [this] { UpdateState(); });
  connect(lvColumns, &QWidget::customContextMenuRequested, this, [this, up, down](const QPoint& pos) {
    up->setEnabled(btUp->isEnabled());
    down->setEnabled(btDown->isEnabled());
    pmColumns->popup(lvColumns->viewport()->mapToGlobal(pos));
  });
  resize(300, 320);
  UpdateState();
}

void TdlgCallMonitoringColumns::FillListView(const std::vector<TfrmBaseMonitoring::TColState>& list) {
  FList = list;
  lvColumns->clear();
  for (int i = 0; i < int(list.size()); ++i) {
    auto* item = new QListWidgetItem(list[std::size_t(i)].Name, lvColumns);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(list[std::size_t(i)].Visible ? Qt::Checked : Qt::Unchecked);
    item->setData(Qt::UserRole, i);
  }
  if (lvColumns->count() > 0) lvColumns->setCurrentRow(0);
  UpdateState();
}

std::vector<TfrmBaseMonitoring::TColState> TdlgCallMonitoringColumns::FillColList() const {
  std::vector<TfrmBaseMonitoring::TColState> out;
  for (int r = 0; r < lvColumns->count(); ++r) {
    const QListWidgetItem* item = lvColumns->item(r);
    TfrmBaseMonitoring::TColState c = FList.at(std::size_t(item->data(Qt::UserRole).toInt()));
    c.Visible = item->checkState() == Qt::Checked;
    if (!c.Visible) c.Sort = 0;
    out.push_back(c);
  }
  return out;
}

void TdlgCallMonitoringColumns::MoveSelected(int delta) {
  const int row = lvColumns->currentRow();
  const int to = row + delta;
  if (row < 0 || to < 0 || to >= lvColumns->count()) return;
  QListWidgetItem* item = lvColumns->takeItem(row);
  lvColumns->insertItem(to, item);
  lvColumns->setCurrentRow(to);
  UpdateState();
}

void TdlgCallMonitoringColumns::UpdateState() {
  const int row = lvColumns->currentRow();
  btUp->setEnabled(row > 0);
  btDown->setEnabled(row >= 0 && row < lvColumns->count() - 1);
  bool any = false;
  for (int r = 0; r < lvColumns->count() && !any; ++r) any = lvColumns->item(r)->checkState() == Qt::Checked;
  btOK->setEnabled(any);
}

void TfrmBaseMonitoring::WriteGridStateByDefault() {
  std::vector<TColState> list;
  for (const TColInfo& c : FColInfo) list.push_back({c.Name, !c.HiddenByDefault, c.Width});
  FColList = list;
  FSortSeq.clear();
  WriteGridState();
}

void TfrmBaseMonitoring::ReadGridState() {
  qtvcl::IniFile ini(FullIniFileName());
  const QString key = QStringLiteral("sgReceivedPackets_ColumnOrder");
  auto parse = [this](const QString& text, std::vector<TColState>& out) {
    out.clear();
    // "name",visible,sort,width per column, entries separated by ";".
    for (const QString& entry : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const int close = entry.lastIndexOf(QLatin1Char('"'));
      if (!entry.startsWith(QLatin1Char('"')) || close <= 0) return false;
      const QStringList rest = entry.mid(close + 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
      if (rest.size() != 3) return false;
      out.push_back({entry.mid(1, close - 1), rest[0] == QLatin1String("1"), std::max(10, rest[2].toInt()),
                     std::clamp(rest[1].toInt(), 0, 2)});
    }
    // The stored list must name exactly the table's columns.
    if (out.size() != FColInfo.size()) return false;
    for (const TColState& c : out)
      if (ColumnIndexInTable(c.Name) < 0) return false;
    return true;
  };
  std::vector<TColState> list;
  const QString stored = ini.ReadString(FSection, key, QString()).trimmed();
  if (stored.isEmpty() || !parse(stored, list)) {
    WriteGridStateByDefault();
    return;
  }
  // The sort sequence names the sorted columns in key order: an index beyond the list is
  // skipped, one that is not a number or negative ends it. Without a sequence the columns with
  // an order are the keys in list order.
  const QString seq = ini.ReadString(FSection, QStringLiteral("sgReceivedPackets_ColumnSortSequence"), QString());
  QStringList names;
  const QStringList parts = seq.split(QLatin1Char(','), Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    bool ok = false;
    const int i = part.trimmed().toInt(&ok);
    if (!ok || i < 0) break;
    if (i < int(list.size()) && !names.contains(list[std::size_t(i)].Name)) names << list[std::size_t(i)].Name;
  }
  if (parts.isEmpty())
    for (const TColState& c : list)
      if (c.Sort != 0) names << c.Name;
  FColList = list;
  FSortSeq = names;
}

void TfrmBaseMonitoring::WriteGridState() {
  int col = 0;
  for (TColState& c : FColList)
    if (c.Visible && col < Model->columnCount()) c.Width = sgReceivedPackets->columnWidth(col++);
  QStringList entries;
  for (const TColState& c : FColList)
    entries << QStringLiteral("\"%1\",%2,%3,%4").arg(c.Name).arg(c.Visible ? 1 : 0).arg(c.Sort).arg(c.Width);
  qtvcl::IniFile ini(FullIniFileName());
  ini.WriteString(FSection, QStringLiteral("sgReceivedPackets_ColumnOrder"), entries.join(QLatin1Char(';')));
  QStringList seq;
  for (const QString& name : FSortSeq)
    for (int i = 0; i < int(FColList.size()); ++i)
      if (FColList[std::size_t(i)].Name == name && FColList[std::size_t(i)].Sort != 0) seq << QString::number(i);
  ini.WriteString(FSection, QStringLiteral("sgReceivedPackets_ColumnSortSequence"), seq.join(QLatin1Char(',')));
}

void TfrmBaseMonitoring::SetColList(std::vector<TColState> list) {
  WriteGridState();
  FColList = std::move(list);
  BuildColumns();
  AdjustRows();
  WriteGridState();
}

void TfrmBaseMonitoring::EnDisableControls() {
  const bool rows = Model->rowCount() > 0;
  aStart->setEnabled(!FStarted);
  aStop->setEnabled(FStarted);
  for (QAction* a : {aCopy, aCopyAsPlainText, aCopyCell, aSelectAll, aClearAll, aSaveAs, aCollapseAll, aExpandAll, aFindText})
    a->setEnabled(rows);
  aFilter->setEnabled(true);
}

void TfrmBaseMonitoring::AddPacketToGrid(TGeneralPacket* packet, bool makeCurrent) {
  if (FDestroying || !packet) return;
  packet->SetExpanded(FAddExpanded);
  Model->Append(packet);
  const int row = Model->rowCount() - 1;
  AdjustRowHeight(row);
  if (makeCurrent) sgReceivedPackets->setCurrentIndex(Model->index(row, 0));
  EnDisableControls();
}

void TfrmBaseMonitoring::ReloadPackets() {
  sgReceivedPackets->setUpdatesEnabled(false);
  WriteGridState();
  for (int i = 0; i < FPackets->Count(); ++i) FPackets->Packets(i)->SetExpanded(false);
  BuildColumns();
  AdjustRows();
  sgReceivedPackets->setUpdatesEnabled(true);
  if (Model->rowCount() > 0) sgReceivedPackets->setCurrentIndex(Model->index(Model->rowCount() - 1, 0));
  EnDisableControls();
}

TPacketTextMeasure::TPacketTextMeasure(const QFont& font) : FFont(font) {
  const QFontMetricsF fm(font);
  for (int c = 0; c < 256; ++c) FAdvance[std::size_t(c)] = fm.horizontalAdvance(QChar(c));
  FLineSpacing = QFontMetrics(font).lineSpacing();
}

int TPacketTextMeasure::Height(QStringView text, int width) const {
  // Room left for kerning and rounding before a line counts as fitting without a layout.
  const double sure = width - 2.0 - width / 50.0;
  std::optional<QFontMetrics> fm;
  auto lineHeight = [&](QStringView line) {
    double sum = 0.0;
    bool quick = true;
    for (const QChar ch : line) {
      const char16_t u = ch.unicode();
      if (u > 0xFF || u == u'\t' || (sum += FAdvance[u]) > sure) {
        quick = false;
        break;
      }
    }
    if (quick) return FLineSpacing;
    if (!fm) fm.emplace(FFont);
    const QString s = line.toString();
    if (fm->horizontalAdvance(s) <= width) return FLineSpacing;
    return fm->boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, s).height();
  };
  int measured = 0;
  qsizetype from = 0;
  for (qsizetype end; (end = text.indexOf(QLatin1Char('\n'), from)) >= 0; from = end + 1)
    measured += lineHeight(text.mid(from, end - from));
  return measured + lineHeight(text.mid(from));
}

void TfrmBaseMonitoring::AdjustRowHeight(int row) {
  if (row < 0 || row >= Model->rowCount()) return;
  const TGeneralPacket* p = Model->Rows[std::size_t(row)];
  int height = sgReceivedPackets->verticalHeader()->defaultSectionSize();
  if (WordWrap || p->Expanded()) {
    if (!FMeasure || FMeasure->Font() != sgReceivedPackets->font())
      FMeasure = std::make_unique<TPacketTextMeasure>(sgReceivedPackets->font());
    for (int c = 0; c < Model->Columns.size(); ++c) {
      const bool expandable = Model->ExpandableColumns[std::size_t(c)];
      if (!expandable && !WordWrap) continue;
      const int width = std::max(10, sgReceivedPackets->columnWidth(c) - 4 - (expandable ? 20 : 0));
      const int measured = FMeasure->Height(p->GetValue(Model->Columns[c], false), width);
      if (measured + 4 > height) height = measured + 4;
    }
  }
  if (sgReceivedPackets->rowHeight(row) != height) sgReceivedPackets->setRowHeight(row, height);
}

void TfrmBaseMonitoring::AdjustRows() {
  sgReceivedPackets->setUpdatesEnabled(false);
  if (WordWrap) {
    for (int r = 0; r < Model->rowCount(); ++r) AdjustRowHeight(r);
  } else {
    // Every row back to the default height at once; only expanded rows are measured.
    sgReceivedPackets->verticalHeader()->reset();
    for (int r = 0; r < Model->rowCount(); ++r)
      if (Model->Rows[std::size_t(r)]->Expanded()) AdjustRowHeight(r);
  }
  sgReceivedPackets->setUpdatesEnabled(true);
}

void TfrmBaseMonitoring::AdjustRows(bool expand) {
  for (int i = 0; i < FPackets->Count(); ++i) FPackets->Packets(i)->SetExpanded(expand);
  if (Model->rowCount() > 0) emit Model->dataChanged(Model->index(0, 0), Model->index(Model->rowCount() - 1, Model->columnCount() - 1));
  AdjustRows();
}

void TfrmBaseMonitoring::ToggleRow(int row) {
  if (row < 0 || row >= Model->rowCount()) return;
  TGeneralPacket* p = Model->Rows[std::size_t(row)];
  p->SetExpanded(!p->Expanded());
  AdjustRowHeight(row);
  sgReceivedPackets->clearSelection();
  sgReceivedPackets->setCurrentIndex(Model->index(row, 0));
  Model->RowChanged(row);
}

void TfrmBaseMonitoring::FetchPackets() {
  if (SortedColumn() >= 0) {
    // Sorted rows: the new packets take their places, and the rows are laid out anew.
    const TGeneralPacket* keep = CurrentPacket();
    const int keepNumber = keep ? keep->Number() : 0;
    const int lastNumber = FPackets->Count() ? FPackets->Packets(FPackets->Count() - 1)->Number() : 0;
    FPackets->Velm_Receive();
    bool changed = false;
    for (int i = FPackets->Count() - 1; i >= 0 && FPackets->Packets(i)->Number() > lastNumber; --i) {
      FPackets->Packets(i)->SetExpanded(FAddExpanded);
      changed = true;
    }
    if (FPackets->Count() > FMaxRows) {
      Model->Reset({}, Model->Columns);  // no row may show a packet about to go
      FPackets->TrimToLimit(FMaxRows);
      if (keep && (FPackets->Count() == 0 || keepNumber < FPackets->Packets(0)->Number())) keep = nullptr;
      changed = true;
    }
    if (changed) ResortRows(keep);
    EnDisableControls();
    return;
  }
  const TGeneralPacket* last = FPackets->VisibleCount() ? FPackets->VisiblePackets(FPackets->VisibleCount() - 1) : nullptr;
  const int lastNumber = last ? last->Number() : 0;
  FPackets->Velm_Receive();
  bool lastRemoved = false;
  const int excess = FPackets->Count() - FMaxRows;
  if (excess > 0) {
    sgReceivedPackets->setUpdatesEnabled(false);
    // Grid rows showing any of the oldest `excess` packets form a block at the top.
    const int firstKept = FPackets->Packets(excess)->Number();
    int drop = 0;
    while (drop < Model->rowCount() && Model->Rows[std::size_t(drop)]->Number() < firstKept) ++drop;
    Model->RemoveFront(drop);
    lastRemoved = last && lastNumber < firstKept;
    FPackets->TrimToLimit(FMaxRows);
    sgReceivedPackets->setUpdatesEnabled(true);
  }
  const QModelIndex current = sgReceivedPackets->currentIndex();
  const bool follow = Model->rowCount() == 0 || !current.isValid() || current.row() == Model->rowCount() - 1;
  int from = 0;
  if (last && !lastRemoved) {
    from = FPackets->VisibleCount();
    for (int i = FPackets->VisibleCount() - 1; i >= 0; --i)
      if (FPackets->VisiblePackets(i)->Number() <= lastNumber) {
        from = i + 1;
        break;
      }
  }
  if (!last || lastRemoved) {
    // Nothing to continue from: every visible packet is a row anew.
    Model->Reset({}, Model->Columns);
    from = 0;
  }
  for (int i = from; i < FPackets->VisibleCount(); ++i) AddPacketToGrid(FPackets->VisiblePackets(i), follow);
  EnDisableControls();
}

void TfrmBaseMonitoring::MonitorTimerTick() {
  if (FDestroying || !FStarted) return;
  ++FTimerCount;
  if (FTimerCount % 3 != 1) return;
  FetchPackets();
}

bool TfrmBaseMonitoring::FindText(const QString& text, bool matchCase, bool wholeWord, bool down) {
  const int step = down ? 1 : -1;
  const QModelIndex current = sgReceivedPackets->currentIndex();
  for (int r = (current.isValid() ? current.row() : (down ? -1 : Model->rowCount())) + step;
       r >= 0 && r < Model->rowCount(); r += step) {
    const TGeneralPacket* p = Model->Rows[std::size_t(r)];
    for (const QString& c : Model->Columns)
      if (PacketTextMatches(p->GetValue(c, false), text, matchCase, wholeWord)) {
        sgReceivedPackets->setCurrentIndex(Model->index(r, 0));
        return true;
      }
  }
  VelmMessageDlg(fdPackets, windowTitle(), QStringLiteral("Cannot find \"%1\"").arg(text), mtInformation, mbOK, 0);
  return false;
}

std::vector<int> TfrmBaseMonitoring::SelectedRows() const {
  std::vector<int> rows;
  if (!sgReceivedPackets->selectionModel()) return rows;
  for (const QModelIndex& i : sgReceivedPackets->selectionModel()->selectedRows()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

QString TfrmBaseMonitoring::CopyCellText() const {
  const QModelIndex i = sgReceivedPackets->currentIndex();
  if (Model->rowCount() == 0 || !i.isValid()) return {};
  return ClipboardField(Model->Rows[std::size_t(i.row())]->GetValue(Model->Columns[i.column()], false));
}

QString TfrmBaseMonitoring::CopyRowsText(TPacketFileFormat format) const {
  QString out;
  const QString crlf = QStringLiteral("\r\n");
  for (int r : SelectedRows()) {
    const TGeneralPacket* p = Model->Rows[std::size_t(r)];
    QStringList cells, multi;
    for (const QString& c : Model->Columns) {
      const QString v = p->GetValue(c, false);
      if (format == TPacketFileFormat::pffCSV) {
        cells << ClipboardField(v);
      } else if (v.contains(crlf)) {
        cells << QString();
        multi << v;
      } else {
        cells << v;
      }
    }
    out += cells.join(QLatin1Char('\t'));
    if (format == TPacketFileFormat::pffPlainText) out += crlf + multi.join(crlf);
    out += crlf;
  }
  return out;
}

bool TfrmBaseMonitoring::SaveToFile(const QString& path, TPacketRange range, TPacketFileFormat format) {
  std::vector<const TGeneralPacket*> selected;
  for (int r : SelectedRows()) selected.push_back(Model->Rows[std::size_t(r)]);
  const QStringList lines = PacketSaveLines(*FPackets, range, format, ShownColumns(), selected);
  QString error;
  if (!WritePacketLines(path, lines, &error)) {
    ShowErrorDlg(error);
    return false;
  }
  return true;
}

bool TfrmBaseMonitoring::IsExpandableColumn(int shownColumn) const {
  return shownColumn >= 0 && std::size_t(shownColumn) < Model->ExpandableColumns.size() &&
         Model->ExpandableColumns[std::size_t(shownColumn)];
}

bool TfrmBaseMonitoring::eventFilter(QObject* watched, QEvent* e) {
  if (watched != sgReceivedPackets->viewport()) return QWidget::eventFilter(watched, e);
  if (e->type() == QEvent::MouseButtonPress) {
    const auto* m = static_cast<QMouseEvent*>(e);
    if (m->buttons() != Qt::LeftButton || m->modifiers() != Qt::NoModifier) return false;
    const QPoint at = m->position().toPoint();
    const QModelIndex i = sgReceivedPackets->indexAt(at);
    if (!i.isValid() || !IsExpandableColumn(i.column())) return false;
    const QRect cell = sgReceivedPackets->visualRect(i);
    const QRect image(cell.left() + 2, cell.top() + 2, imgExpand.width() + 3, imgExpand.height() + 3);
    if (!image.contains(at)) return false;
    FExpandingTextRowIndex = i.row();
    sgReceivedPackets->clearSelection();
    sgReceivedPackets->setCurrentIndex(Model->index(i.row(), i.column()));
    return true;
  }
  if (e->type() == QEvent::MouseButtonRelease && FExpandingTextRowIndex >= 0) {
    const auto* m = static_cast<QMouseEvent*>(e);
    if (m->buttons() != Qt::NoButton || m->modifiers() != Qt::NoModifier) return false;
    const int row = std::exchange(FExpandingTextRowIndex, -1);
    ToggleRow(row);
    return true;
  }
  return false;
}

bool TfrmBaseMonitoring::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    // A tick posted before a logout and served after it has no system to ask: the rows stay.
    if (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == VELM_MONITOR_TIMER && Globals().VelmConnected)
      MonitorTimerTick();
    return true;
  }
  return QWidget::event(e);
}
