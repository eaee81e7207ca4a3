/*
 * Shows the packets of a store as rows of a sortable grid, with actions to start and stop, find,
 * copy, save, expand and clear, and a dialog that orders and hides columns. A timer message on the
 * bus reaches event(), then MonitorTimerTick and FetchPackets, which receives packets, drops the
 * oldest beyond the limit and adds the new ones as rows. A row carries a raw pointer to its
 * packet, so trimming removes rows before it removes packets. Column state lives in FColList:
 * BuildColumns turns it into grid columns, and WriteGridState copies widths and sort orders back
 * by position, so the two must stay in the same order. The constructor makes no columns;
 * FormCreate reads the stored state and builds them.
 */
#include "BaseMonitoring.h"

#include "common/ColumnOrder.h"
#include "common/FindDialog.h"

#include "common/VelmIni.h"
#include "common/VelmTypes.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "grid/VelmSortedGrid.h"
#include "platform/Platform.h"
#include "qtvcl/MessageBus.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <optional>
#include <stdexcept>
#include <utility>

using VelmGrid::TColumnSorting;
using VelmGrid::TKGridColumn;

namespace {

// One grid update (nothing painted) around bulk changes; an update already open is left to its owner.
class TGridUpdate {
public:
  explicit TGridUpdate(VelmGrid::TVelmStringGrid* grid) : FGrid(grid), FOwn(!grid->Updating()) {
    if (FOwn) FGrid->BeginUpdate();
  }
  ~TGridUpdate() {
    if (FOwn) FGrid->EndUpdate();
  }
  TGridUpdate(const TGridUpdate&) = delete;
  TGridUpdate& operator=(const TGridUpdate&) = delete;

private:
  VelmGrid::TVelmStringGrid* FGrid;
  // True when this object opened the update. In nested use, such as AdjustRows called from
  // FillRows, the inner guard finds the grid updating, gets false here and leaves EndUpdate to the
  // outer one.
  bool FOwn;
};

// ReadGridState takes a blank value under this key as a sign that no column state has been stored
// yet.
const QString kColumnOrderKey = QStringLiteral("sgReceivedPackets_ColumnOrder");

// The plus or minus mark of an expandable cell: a 9 x 9 box with a window-text border.
QPixmap ExpandImage(bool expanded) {
  QPixmap image(9, 9);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(QColor(0x80, 0x80, 0x80));
  // With a one-pixel pen drawRect covers one pixel more than the given size, so 8 by 8 outlines
  // the whole 9 by 9 image.
  painter.drawRect(0, 0, 8, 8);
  painter.fillRect(2, 4, 5, 1, Qt::black);
  // The upright bar covers x 4, y 2 to 6 and the flat one y 4, x 2 to 6. They cross in the centre
  // pixel, and leaving this bar out turns the plus into a minus.
  if (!expanded) painter.fillRect(4, 2, 1, 5, Qt::black);
  return image;
}

}  // namespace

// ---- TPacketSaveDialog ----------------------------------------------------------------------

TPacketSaveDialog::TPacketSaveDialog(QWidget* parent) : QFileDialog(parent) {
  // The Qt-drawn dialog has a widget layout that can take one more row; a native dialog would have
  // no place for the range box.
  setOption(QFileDialog::DontUseNativeDialog, true);
  setAcceptMode(QFileDialog::AcceptSave);
  setNameFilters({QStringLiteral("Plain Text (*.txt)"), QStringLiteral("Comma-separated values (*.csv)")});
  setDefaultSuffix(QStringLiteral("txt"));
  FComboBox = new QComboBox(this);
  FComboBox->addItems({QStringLiteral("All Packets"), QStringLiteral("Selected Packets"), QStringLiteral("Filtered Packets")});
  // If the layout is not a grid, the box is left without a labelled row, but SelectionType and
  // SetSelectionType still work on it.
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(QStringLiteral("Packets to save:"), this), row, 0);
    grid->addWidget(FComboBox, row, 1);
  }
}

// The index is cast straight to the enum, so the order of the entries added in the constructor
// must match the order of the TPacketRange values.
TPacketRange TPacketSaveDialog::SelectionType() const { return TPacketRange(FComboBox->currentIndex()); }
void TPacketSaveDialog::SetSelectionType(TPacketRange range) { FComboBox->setCurrentIndex(int(range)); }
// Counts from 1 as the name filters are listed: 2 for the CSV filter, 1 for plain text and also
// for a selected filter that is not in the list.
int TPacketSaveDialog::FilterIndex() const { return nameFilters().indexOf(selectedNameFilter()) == 1 ? 2 : 1; }

// ---- TfrmBaseMonitoring ---------------------------------------------------------------------

TfrmBaseMonitoring::TfrmBaseMonitoring(std::unique_ptr<TGeneralPackets> packets, TColInfoArray columns, QWidget* parent)
    : QWidget(parent), FPackets(std::move(packets)), FColInfo(std::move(columns)), FColList(std::make_unique<TColList>(true)) {
  setObjectName(QStringLiteral("frmBaseMonitoring"));
  setWindowTitle(QStringLiteral("[Base Monitoring]"));
  // Painted through the widget's backing store: double-buffered.
  sgReceivedPackets = new VelmGrid::TVelmStringGrid(this);
  VelmGrid::TVelmStringGrid* g = sgReceivedPackets;
  g->setObjectName(QStringLiteral("sgReceivedPackets"));
  g->SetMultiRowSelect(true);
  g->SetGridOptions((g->GridOptions() | VelmGrid::goColSizing) & ~VelmGrid::TGridOptions(VelmGrid::goEditing));
  // The 4 extra pixels are the margins of 2 above and 2 below the text that DrawPacketCell leaves.
  g->SetDefaultRowHeight(g->fontMetrics().height() + 4);
  g->SetAutoSort(false);  // on once the column state is read
  imgExpand = ExpandImage(false);
  imgCollapse = ExpandImage(true);
  g->OnDrawCell = [this](QObject*, int col, int row, const QRect& rect, VelmGrid::TGridDrawState) {
    DrawPacketCell(col, row, rect);
  };
  // A new width changes where text wraps, so the heights are measured again, but only if the
  // column can affect them. While FBuilding is set FTableColumns may still refer to the columns of
  // the previous build, so AdjustRows must not run.
  g->OnColumnWidthChanged = [this](QObject*, int col) {
    if (!FBuilding && (WordWrap || IsExpandableColumn(col))) AdjustRows();
  };
  // Ignores the column list it is given, as ComparePackets reads the grid's sorted columns itself.
  // Sorting by the grid and sorting in FillRows and FetchPackets thus follow one order.
  g->OnCompareRows = [this](const VelmGrid::TKGridColumnList&, int a, int b, int& result) {
    const TGeneralPacket* pa = RowPacket(a);
    const TGeneralPacket* pb = RowPacket(b);
    if (pa && pb) result = ComparePackets(pa, pb);
  };
  // A header click sorts the rows: the current packet stays current, the heights follow.
  g->OnBeforeSort = [this](QObject*) {
    // The packet is remembered rather than the row number, because the sort gives it another row.
    // AfterSort looks its new row up.
    if (!FBuilding) FSortKeep = RowPacket(CurrentRow());
  };
  g->AfterSort = [this](QObject*) {
    if (FBuilding || sgReceivedPackets->Empty()) return;
    AdjustRows();
    const int row = FSortKeep ? sgReceivedPackets->IndexOfRowData(FSortKeep) : -1;
    sgReceivedPackets->DeSelectAll();
    if (row >= 0) sgReceivedPackets->SetRow(row);
    FSortKeep = nullptr;
  };
  g->OnHeaderClick = [this](QObject*, int) {
    if (!FBuilding) WriteGridState();
  };
  // Mouse events arrive at the viewport, not at the grid widget, so the filter for the expand
  // image has to be installed there.
  g->viewport()->installEventFilter(this);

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
  // The keys of the list: Ctrl+A selects every row, Ctrl+C copies the current cell.
  aSelectAll->setShortcut(QKeySequence::SelectAll);
  aCopyCell->setShortcut(QKeySequence::Copy);
  for (QAction* a : {aSelectAll, aCopyCell}) {
    // The shortcuts act while the grid or a child of it has the focus, so Ctrl+A and Ctrl+C keep
    // their usual meaning in other input fields. For this the actions must also be added to the
    // grid.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    g->addAction(a);
  }

  pmGrid = new QMenu(this);
  pmGrid->addActions({aCopyCell, aCopy, aCopyAsPlainText, aSelectAll, aClearAll});
  pmGrid->addSeparator();
  pmGrid->addActions({aFindText, aFilter});
  pmGrid->addSeparator();
  pmGrid->addActions({aCollapseAll, aExpandAll});
  g->OnContextPopup = [this](QObject*, int x, int y) { pmGrid->exec(QPoint(x, y)); };

  auto button = [this](QAction* a, const QString& text, const char* name) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    connect(b, &QPushButton::clicked, a, &QAction::trigger);
    // The button follows its action, so the rest of the code enables and disables actions and
    // leaves these buttons alone. The connections are made before the EnDisableControls call at
    // the end of the constructor, which therefore also sets the buttons' first state.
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
  main->addWidget(g, 1);
  main->addLayout(bottom);

  connect(btClose, &QPushButton::clicked, this, &QWidget::close);
  connect(aStart, &QAction::triggered, this, [this] {
    SetStarted(true);
    FPackets->Velm_Start();
  });
  connect(aStop, &QAction::triggered, this, [this] {
    SetStarted(false);
    FPackets->Velm_Stop();
    // Stopping may have given packets their call ids.
    RefreshRowTexts();
    sgReceivedPackets->viewport()->update();
  });
  connect(aFilter, &QAction::triggered, this, [this] { ShowFilterDialog(); });
  fdPackets = new TFindDialog(this);
  fdPackets->setObjectName(QStringLiteral("fdPackets"));
  // The find dialog holds the options and calls back for each search. The search continues from
  // the current row, so repeated calls step from match to match.
  fdPackets->OnFind = [this] {
    FindText(fdPackets->FindText(), fdPackets->MatchCase(), fdPackets->WholeWord(), fdPackets->Down());
  };
  connect(aFindText, &QAction::triggered, fdPackets, &TFindDialog::Execute);
  connect(aSelectAll, &QAction::triggered, this, [this] {
    if (RowCount() > 0) sgReceivedPackets->SelectAll();
  });
  connect(aCopy, &QAction::triggered, this, [this] {
    if (RowCount() > 0) QApplication::clipboard()->setText(CopyRowsText(TPacketFileFormat::pffCSV));
  });
  connect(aCopyAsPlainText, &QAction::triggered, this, [this] {
    if (RowCount() > 0) QApplication::clipboard()->setText(CopyRowsText(TPacketFileFormat::pffPlainText));
  });
  connect(aCopyCell, &QAction::triggered, this, [this] {
    if (RowCount() > 0) QApplication::clipboard()->setText(CopyCellText());
  });
  connect(aCollapseAll, &QAction::triggered, this, [this] { AdjustRows(false); });
  connect(aExpandAll, &QAction::triggered, this, [this] { AdjustRows(true); });
  connect(aClearAll, &QAction::triggered, this, [this] {
    // The rows refer to packets of the store until ReloadPackets rebuilds them, so the two calls
    // belong together with nothing between them that reads a row.
    FPackets->ClearAll();
    ReloadPackets();
  });
  connect(aSaveAs, &QAction::triggered, this, [this] {
    TPacketSaveDialog dlg(this);
    // The number of selected rows goes into the choice of the range the dialog starts with; the
    // user can still change it.
    dlg.SetSelectionType(DefaultSaveRange(*FPackets, int(SelectedRows().size())));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    SaveToFile(dlg.selectedFiles().first(), dlg.SelectionType(),
               dlg.FilterIndex() == 2 ? TPacketFileFormat::pffCSV : TPacketFileFormat::pffPlainText);
  });
  connect(aColumns, &QAction::triggered, this, [this] { ExecuteColumns(); });
  EnDisableControls();
}

// Needed once after construction, before packets are shown: up to here the grid has no columns.
void TfrmBaseMonitoring::FormCreate() {
  ReadGridState();
  EnDisableControls();
}

void TfrmBaseMonitoring::FormDestroy() {
  if (FStateStored) return;
  // Set before the write, so that a write that throws is not tried again when the destructor calls
  // this method a second time.
  FStateStored = true;
  try {
    WriteGridState();
  } catch (const std::exception&) {
    // A settings file that cannot be written keeps the columns of this session only.
  }
}

TfrmBaseMonitoring::~TfrmBaseMonitoring() {
  // From here on AddPacketToGrid and MonitorTimerTick return at once, so the grid gets no new rows
  // while it is being taken down.
  FDestroying = true;
  FormDestroy();
  // The grid goes before the store whose packets its rows point to.
  sgReceivedPackets->viewport()->removeEventFilter(this);
  // As a child widget the grid would otherwise be deleted by the QWidget base, which is destroyed
  // after the members of this class, FPackets among them.
  delete sgReceivedPackets;
  sgReceivedPackets = nullptr;
}

// FStarted is what MonitorTimerTick tests, so this call alone decides whether later ticks fetch
// packets.
void TfrmBaseMonitoring::SetStarted(bool started) {
  FStarted = started;
  aStart->setEnabled(!started);
  aStop->setEnabled(started);
}

void TfrmBaseMonitoring::ShowFilterDialog() { throw std::logic_error("Sorry, not implemented yet!"); }

// Silent mode is counted, so calls may nest and each push needs its own pop.
bool TfrmBaseMonitoring::PushSilentMode() {
  ++FSilent;
  return true;
}

// Returns whether silent mode is still on afterwards: after two pushes the first pop gives true
// and the second false. A pop without a push leaves the count at 0.
bool TfrmBaseMonitoring::PopSilentMode() {
  if (FSilent > 0) --FSilent;
  return FSilent > 0;
}

int TfrmBaseMonitoring::RowCount() const { return sgReceivedPackets->RowCount(); }

// Gives null for a row outside the grid, so callers can pass CurrentRow() without checking first
// that there is a current row.
TGeneralPacket* TfrmBaseMonitoring::RowPacket(int row) const {
  if (row < 0 || row >= RowCount()) return nullptr;
  return static_cast<TGeneralPacket*>(sgReceivedPackets->RowData(row));
}

int TfrmBaseMonitoring::CurrentRow() const { return sgReceivedPackets->Row(); }

// The name is looked up in the whole table of columns, so a hidden column is valid here. An
// unknown name is reported and yields an empty text, as does a null packet.
QString TfrmBaseMonitoring::GetCellValue(const QString& column, const TGeneralPacket* packet) const {
  if (ColumnIndexInTable(column) < 0) {
    const QByteArray report = "Unknown monitor column \"" + column.toUtf8() + '"';
    velm::platform::report_assertion(report.constData());
    return {};
  }
  return packet ? packet->GetValue(column, false) : QString();
}

// The index counts shown columns from the left, not entries of the table, so the same number means
// another column once the user reorders or hides some.
QString TfrmBaseMonitoring::GetCellValue(int shownColumn, const TGeneralPacket* packet) const {
  const VelmGrid::TKGridColumnList& shown = sgReceivedPackets->VisibleColumns();
  if (shownColumn < 0 || shownColumn >= shown.Count()) return {};
  return GetCellValue(shown[shownColumn]->Name(), packet);
}

int TfrmBaseMonitoring::ColumnIndexInTable(const QString& name) const {
  for (int i = 0; i < int(FColInfo.size()); ++i)
    if (FColInfo[std::size_t(i)].Name == name) return i;
  return -1;
}

QStringList TfrmBaseMonitoring::ShownColumns() const {
  QStringList out;
  const VelmGrid::TKGridColumnList& shown = sgReceivedPackets->VisibleColumns();
  for (int i = 0; i < shown.Count(); ++i) out << shown[i]->Name();
  return out;
}

// Relies on BuildColumns having put the column's table entry into Data. A column whose name is not
// in the table has null there and counts as not expandable.
bool TfrmBaseMonitoring::IsExpandableColumn(int shownColumn) const {
  const VelmGrid::TKGridColumnList& shown = sgReceivedPackets->VisibleColumns();
  if (shownColumn < 0 || shownColumn >= shown.Count()) return false;
  const auto* info = static_cast<const TColInfo*>(shown[shownColumn]->Data);
  return info && info->Expandable;
}

// Names are returned because they outlive the column objects: BuildColumns uses them to find the
// sort keys again after it has cleared the columns.
QStringList TfrmBaseMonitoring::SortedColumnNames() const {
  QStringList out;
  const VelmGrid::TKGridColumnList& sorted = sgReceivedPackets->SortedColumns();
  for (int i = 0; i < sorted.Count(); ++i)
    if (sorted[i]->SortOrder() != TColumnSorting::csNone) out << sorted[i]->Name();
  return out;
}

bool TfrmBaseMonitoring::Sorted() const { return !SortedColumnNames().isEmpty(); }

int TfrmBaseMonitoring::ComparePackets(const TGeneralPacket* a, const TGeneralPacket* b) const {
  // Column by column in sort order by the packets' own order; equal packets keep arrival order.
  const VelmGrid::TKGridColumnList& sorted = sgReceivedPackets->SortedColumns();
  for (int i = 0; i < sorted.Count(); ++i) {
    const TKGridColumn* c = sorted[i];
    if (c->SortOrder() == TColumnSorting::csNone) continue;
    int r = a->CompareByColumn(*b, c->Name());
    // Only the column's result is reversed, not the tie-break below, so packets that are equal in
    // every key stand in ascending number even under a descending sort.
    if (c->SortOrder() == TColumnSorting::csDsc) r = -r;
    if (r != 0) return r < 0 ? -1 : 1;
  }
  // std::sort does not keep equal elements in order, so without this tie-break packets with equal
  // keys could change places from one sort to the next.
  return a->Number() < b->Number() ? -1 : a->Number() > b->Number() ? 1 : 0;
}

// Brings the rows into the given order with at most one exchange per place, while the map tracks
// where each packet stands. For rows A B C and order C A B, place 0 swaps A and C, giving C B A,
// place 1 swaps B and A, giving C A B, and place 2 already fits. Packets that are in no row are
// skipped.
void TfrmBaseMonitoring::ArrangeRows(const std::vector<TGeneralPacket*>& order) {
  VelmGrid::TVelmStringGrid* g = sgReceivedPackets;
  std::unordered_map<const TGeneralPacket*, int> at;
  at.reserve(order.size());
  for (int r = 0; r < RowCount(); ++r) at.emplace(RowPacket(r), r);
  for (int i = 0; i < int(order.size()) && i < RowCount(); ++i) {
    const auto it = at.find(order[std::size_t(i)]);
    if (it == at.end() || it->second == i) continue;
    const int from = it->second;
    // The packet about to leave row i must be read before the exchange, while it still stands
    // there. Without this entry a later step would look for it in its old row.
    at[RowPacket(i)] = from;
    it->second = i;
    g->ExchangeRows(i, from);
  }
}

// ---- column state ---------------------------------------------------------------------------

bool TfrmBaseMonitoring::ColListFitsTable() const {
  if (FColList->Count() != int(FColInfo.size())) return false;
  for (const TColInfo& c : FColInfo)
    if (FColList->IndexByName(c.Name) < 0) return false;
  return true;
}

// Stores the table's own order, widths and visibility from a temporary list. FColList is
// untouched, so the caller has to read the state back to use it.
void TfrmBaseMonitoring::WriteGridStateByDefault() {
  TColList list(true);
  for (const TColInfo& c : FColInfo) list.GetCol(list.AddColumn(c.Name, !c.HiddenByDefault, NullDB_ID))->Width = c.Width;
  WriteOrderedVelmGridState(sgReceivedPackets, list, false);
}

// Loads the stored state, or the defaults if there is none or it does not fit the table, then
// builds the columns and sets the sort keys. Automatic sorting stays off until the keys are
// complete.
void TfrmBaseMonitoring::ReadGridState() {
  if (SafeReadStringSetting(OwnerSection(sgReceivedPackets), kColumnOrderKey).trimmed().isEmpty()) WriteGridStateByDefault();
  ReadOrderedVelmGridState(sgReceivedPackets, *FColList);
  if (!ColListFitsTable()) {
    WriteGridStateByDefault();
    ReadOrderedVelmGridState(sgReceivedPackets, *FColList);
  }
  sgReceivedPackets->SetAutoSort(false);
  BuildColumns();
  // The stored sort sequence names the keys; only shown columns with an order sort. Without a
  // sequence the columns with an order are the keys in list order.
  ReadVelmGridSortSeq(sgReceivedPackets);
  VelmGrid::TKGridColumnList keys;
  const VelmGrid::TKGridColumnList& seq = sgReceivedPackets->SortedColumns();
  for (int i = 0; i < seq.Count(); ++i)
    if (seq[i]->Visible() && seq[i]->SortOrder() != TColumnSorting::csNone && keys.IndexOf(seq[i]) < 0) keys.Append(seq[i]);
  // Tests the stored sequence, not the keys taken from it. A sequence whose columns are all hidden
  // or without an order therefore leaves the grid unsorted instead of falling back to the list.
  if (seq.Count() == 0)
    for (int i = 0; i < sgReceivedPackets->Columns()->Count(); ++i) {
      TKGridColumn* c = sgReceivedPackets->Columns()->Items(i);
      if (c->Visible() && c->SortOrder() != TColumnSorting::csNone) keys.Append(c);
    }
  sgReceivedPackets->SetSortedColumns(keys);
  sgReceivedPackets->SetAutoSort(true);
}

// Matches by position: grid column k and list entry k are the same column because BuildColumns
// adds them in list order. Calling this after the list was reordered but before the columns are
// rebuilt would give widths and sort orders to the wrong columns.
void TfrmBaseMonitoring::WriteGridState() {
  const VelmGrid::TKGridColumns* columns = sgReceivedPackets->Columns();
  for (int k = 0; k < FColList->Count() && k < columns->Count(); ++k) {
    (*FColList)[k]->Width = columns->Items(k)->Width();
    (*FColList)[k]->SortOrder = columns->Items(k)->SortOrder();
  }
  WriteOrderedVelmGridState(sgReceivedPackets, *FColList, true);
}

void TfrmBaseMonitoring::BuildColumns() {
  VelmGrid::TVelmStringGrid* g = sgReceivedPackets;
  // Taken before Clear, which empties the grid's columns; the names are resolved to the new
  // columns further down.
  const QStringList keys = SortedColumnNames();
  const bool autoSort = g->AutoSort();
  // Keeps the grid's handlers for widths, sorting and header clicks from acting on half-built
  // columns, and from storing them.
  FBuilding = true;
  g->SetAutoSort(false);
  g->Columns()->BeginUpdate();
  g->Columns()->Clear();
  for (int k = 0; k < FColList->Count(); ++k) {
    const TColRec* r = (*FColList)[k];
    TKGridColumn* c = g->Columns()->Add();
    c->SetName(r->Name);
    c->SetCaption(r->Name);
    // At least 10 pixels, so a stored width of 0 cannot make a column that is shown but impossible
    // to see or grab.
    c->SetWidth(std::max(10, r->Width));
    c->SetReadOnly(true);
    c->SetVisible(r->Visible());
    c->SetSortOrder(r->SortOrder);
    // The column's entry of the table (which never changes after creation).
    const int t = ColumnIndexInTable(r->Name);
    c->Data = t >= 0 ? const_cast<TColInfo*>(&FColInfo[std::size_t(t)]) : nullptr;
  }
  g->Columns()->EndUpdate();
  // Holds the grid column for each table entry at the same index, so AdjustRowHeight need not
  // search by name for every row. It has to be refilled on each rebuild, since the columns are new
  // objects.
  FTableColumns.assign(FColInfo.size(), nullptr);
  for (std::size_t t = 0; t < FColInfo.size(); ++t) FTableColumns[t] = g->Columns()->ColumnByName(FColInfo[t].Name);
  VelmGrid::TKGridColumnList sorted;
  // Restores the earlier sort keys in their order of priority, leaving out a column that was
  // hidden or lost its sort order in the meantime.
  for (const QString& name : keys)
    if (TKGridColumn* c = g->Columns()->ColumnByName(name); c && c->Visible() && c->SortOrder() != TColumnSorting::csNone)
      sorted.Append(c);
  g->SetSortedColumns(sorted);
  if (autoSort) {
    g->SetAutoSort(true);  // sorts the rows (there are none yet where columns are rebuilt)
  }
  FBuilding = false;
}

void TfrmBaseMonitoring::ExecuteColumns() {
  WriteGridState();  // the grid's widths into the list
  TdlgCallMonitoringColumns dlg(this);
  // The dialog's items keep pointers to the records of FColList, so the list must not be replaced
  // or refilled while the dialog is in use.
  dlg.FillListView(*FColList);
  if (dlg.exec() != QDialog::Accepted) return;
  dlg.FillColList(*FColList);
  // A hidden column sorts nothing.
  for (int k = 0; k < FColList->Count(); ++k)
    if (!(*FColList)[k]->Visible()) (*FColList)[k]->SortOrder = TColumnSorting::csNone;
  // The list now has the new order: the rebuilt grid is stored, not the old one into the new list.
  const TGeneralPacket* keep = RowPacket(CurrentRow());
  {
    TGridUpdate update(sgReceivedPackets);
    // The rows go first, so that BuildColumns finds none to sort. FillRows then makes them again,
    // since the cells hold texts for the shown columns only.
    sgReceivedPackets->ClearAll();
    BuildColumns();
    // False keeps the packets as the user expanded or collapsed them; choosing columns should not
    // change that.
    FillRows(false);
    const int row = keep ? sgReceivedPackets->IndexOfRowData(keep) : -1;
    if (row >= 0) sgReceivedPackets->SetRow(row);
  }
  WriteGridState();
  EnDisableControls();
}

// ---- rows -----------------------------------------------------------------------------------

void TfrmBaseMonitoring::EnDisableControls() {
  const bool rows = RowCount() > 0;
  aStart->setEnabled(!FStarted);
  aStop->setEnabled(FStarted);
  // These actions need at least one row. Filter and Columns do not depend on it and stay usable
  // with an empty list.
  for (QAction* a : {aCopy, aCopyAsPlainText, aCopyCell, aSelectAll, aClearAll, aSaveAs, aCollapseAll, aExpandAll, aFindText})
    a->setEnabled(rows);
  aFilter->setEnabled(true);
}

// Fills shown columns only. A column that becomes visible later has no texts until the rows are
// filled again, as ExecuteColumns does.
void TfrmBaseMonitoring::SetRowTexts(int row, const TGeneralPacket* packet) {
  const VelmGrid::TKGridColumnList& shown = sgReceivedPackets->VisibleColumns();
  for (int c = 0; c < shown.Count(); ++c) shown[c]->SetValue(row, packet->GetValue(shown[c]->Name(), false));
}

void TfrmBaseMonitoring::RefreshRowTexts() {
  TGridUpdate update(sgReceivedPackets);
  for (int r = 0; r < RowCount(); ++r)
    if (const TGeneralPacket* p = RowPacket(r)) SetRowTexts(r, p);
}

// Appends the row at the end even when the grid is sorted; FetchPackets moves the new rows to
// their places afterwards.
void TfrmBaseMonitoring::AddPacketToGrid(TGeneralPacket* packet, bool makeCurrent) {
  if (FDestroying || !packet) return;
  sgReceivedPackets->AddRow();
  const int row = RowCount() - 1;
  sgReceivedPackets->SetRowData(row, packet);
  // The state comes before the texts and the height, since both depend on whether the packet is
  // expanded.
  packet->SetExpanded(FAddExpanded);
  SetRowTexts(row, packet);
  AdjustRowHeight(row, packet);
  if (makeCurrent) sgReceivedPackets->SetRow(row);
  EnDisableControls();
}

// Rebuilds all rows from the visible packets of the store. With resetExpanded the packets take the
// state for newly added ones, otherwise each keeps its own.
void TfrmBaseMonitoring::FillRows(bool resetExpanded) {
  VelmGrid::TVelmStringGrid* g = sgReceivedPackets;
  TGridUpdate update(g);
  g->ClearAll();
  const int n = FPackets->VisibleCount();
  if (n == 0) return;
  std::vector<TGeneralPacket*> rows;
  rows.reserve(std::size_t(n));
  for (int i = 0; i < n; ++i) rows.push_back(FPackets->VisiblePackets(i));
  // The packets are sorted before they become rows, so no row has to be moved. Without sort keys
  // they stay in the order of the store.
  if (Sorted())
    std::sort(rows.begin(), rows.end(), [this](const TGeneralPacket* a, const TGeneralPacket* b) { return ComparePackets(a, b) < 0; });
  g->AddRows(n);
  for (int i = 0; i < n; ++i) {
    TGeneralPacket* p = rows[std::size_t(i)];
    if (resetExpanded) p->SetExpanded(FAddExpanded);
    g->SetRowData(i, p);
    SetRowTexts(i, p);
  }
  AdjustRows();
}

void TfrmBaseMonitoring::ReloadPackets() {
  {
    TGridUpdate update(sgReceivedPackets);
    // BuildColumns works from FColList, so widths and sort orders changed in the grid must be
    // copied there first, or the rebuild would undo them.
    WriteGridState();
    sgReceivedPackets->ClearAll();
    BuildColumns();
    FillRows(true);
    if (RowCount() > 0) sgReceivedPackets->SetRow(RowCount() - 1);
  }
  EnDisableControls();
}

// Stores the advance of each of the 256 Latin-1 characters once. Height can then add up plain
// lines instead of asking the font for each one, which counts when many long packets are measured.
TPacketTextMeasure::TPacketTextMeasure(const QFont& font) : FFont(font) {
  const QFontMetricsF fm(font);
  for (int c = 0; c < 256; ++c) FAdvance[std::size_t(c)] = fm.horizontalAdvance(QChar(c));
  FLineSpacing = QFontMetrics(font).lineSpacing();
}

// Gives the height of the text wrapped to the width, line by line in three stages: a sum of stored
// advances, then the exact width, then a real word-wrap layout. For a width of 100 the first stage
// accepts sums up to 100 - 2 - 2 = 96; a longer line goes on to the next stage.
int TPacketTextMeasure::Height(QStringView text, int width) const {
  // Room left for kerning and rounding before a line counts as fitting without a layout.
  const double sure = width - 2.0 - width / 50.0;
  std::optional<QFontMetrics> fm;
  auto lineHeight = [&](QStringView line) {
    double sum = 0.0;
    bool quick = true;
    for (const QChar ch : line) {
      const char16_t u = ch.unicode();
      // The order of the tests matters: a character above 0xFF has no entry in the table and must
      // be caught before it is used as an index. A tab has no fixed advance, so it needs the exact
      // measure as well.
      if (u > 0xFF || u == u'\t' || (sum += FAdvance[u]) > sure) {
        quick = false;
        break;
      }
    }
    if (quick) return FLineSpacing;
    // Built for the first line that needs it and then reused, so texts of short plain lines never
    // create it.
    if (!fm) fm.emplace(FFont);
    const QString s = line.toString();
    if (fm->horizontalAdvance(s) <= width) return FLineSpacing;
    // The height of 100000 only gives the layout room; what counts is the height of the box the
    // wrapped text really takes.
    return fm->boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, s).height();
  };
  int measured = 0;
  qsizetype from = 0;
  for (qsizetype end; (end = text.indexOf(QLatin1Char('\n'), from)) >= 0; from = end + 1)
    measured += lineHeight(text.mid(from, end - from));
  // The part after the last line feed is measured even when it is empty. An empty text is thus one
  // line high, and "a" followed by a line feed is two.
  return measured + lineHeight(text.mid(from));
}

// A row is as high as the default unless its packet is expanded or word wrap is on, so collapsing
// a packet brings the row back to the default height. Rows outside the grid and null packets are
// ignored.
void TfrmBaseMonitoring::AdjustRowHeight(int row, const TGeneralPacket* packet) {
  if (row < 0 || row >= RowCount() || !packet) return;
  VelmGrid::TVelmStringGrid* g = sgReceivedPackets;
  int height = g->DefaultRowHeight();
  if (WordWrap || packet->Expanded()) {
    // The stored advances belong to one font, so a changed grid font needs a new measure.
    if (!FMeasure || FMeasure->Font() != g->font()) FMeasure = std::make_unique<TPacketTextMeasure>(g->font());
    // Table order: each expandable shown column (every shown column when wrapping).
    for (std::size_t t = 0; t < FColInfo.size() && t < FTableColumns.size(); ++t) {
      const TColInfo& info = FColInfo[t];
      if (!info.Expandable && !WordWrap) continue;
      const TKGridColumn* c = FTableColumns[t];
      if (!c || !c->Visible()) continue;
      // Must match the text area of DrawPacketCell: 2 pixels of margin on each side and 20 for the
      // expand image. An expandable column 200 wide leaves 200 - 4 - 20 = 176 for the text.
      const int width = std::max(10, c->Width() - 4 - (info.Expandable ? 20 : 0));
      const int measured = FMeasure->Height(packet->GetValue(info.Name, false), width);
      if (measured > height) height = measured + 4;
    }
  }
  // Row heights are indexed with the fixed rows included, packet rows without them: with one fixed
  // row, packet row 0 has height index 1.
  g->SetRowHeights(row + g->FixedRows(), height);
}

void TfrmBaseMonitoring::AdjustRows() {
  TGridUpdate update(sgReceivedPackets);
  for (int r = 0; r < RowCount(); ++r) AdjustRowHeight(r, RowPacket(r));
}

void TfrmBaseMonitoring::AdjustRows(bool expand) {
  TGridUpdate update(sgReceivedPackets);
  // The rows that change show their other text.
  for (int r = 0; r < RowCount(); ++r)
    if (TGeneralPacket* p = RowPacket(r); p && p->Expanded() != expand) {
      p->SetExpanded(expand);
      SetRowTexts(r, p);
    }
  // Also reaches packets that have no row at present. It has to follow the loop over the rows,
  // which finds the rows to refresh by comparing each packet's old state with the new one.
  for (int i = 0; i < FPackets->Count(); ++i) FPackets->Packets(i)->SetExpanded(expand);
  AdjustRows();
}

// The texts are set again along with the height, because a packet's values may differ between its
// two states. The toggled row becomes the current one and any other selection is dropped.
void TfrmBaseMonitoring::ToggleRow(int row) {
  TGeneralPacket* p = RowPacket(row);
  if (!p) return;
  p->SetExpanded(!p->Expanded());
  SetRowTexts(row, p);
  AdjustRowHeight(row, p);
  sgReceivedPackets->DeSelectAll();
  sgReceivedPackets->SetRow(row);
  sgReceivedPackets->viewport()->update();
}

// The qualified call goes past the string grid's own SetRow to the base class, which counts the
// fixed rows too, hence the shift. An index of -1 from a failed lookup changes nothing.
void TfrmBaseMonitoring::SetCurrentRowKeepingSelection(int row) {
  if (row < 0 || row >= RowCount()) return;
  // The platform's move: the selection of other rows stays as it is.
  sgReceivedPackets->VelmGrid::TCustomGrid_ModifiedByVedavo::SetRow(row + sgReceivedPackets->FixedRows());
}

// Receives new packets and updates the rows in place instead of reloading them. The order is
// fixed: note the last visible and the current packet, receive, remove the rows of packets about
// to go, trim the store, append what is new, and finally merge the new rows in if the grid is
// sorted.
void TfrmBaseMonitoring::FetchPackets() {
  VelmGrid::TVelmStringGrid* g = sgReceivedPackets;
  TGridUpdate update(g);
  const bool sorted = Sorted();
  const TGeneralPacket* last = FPackets->VisibleCount() ? FPackets->VisiblePackets(FPackets->VisibleCount() - 1) : nullptr;
  // The numbers are copied now because trimming may remove these packets. Later code compares the
  // numbers and merely tests the pointer last for null.
  const int lastNumber = last ? last->Number() : 0;
  const TGeneralPacket* keep = RowPacket(CurrentRow());
  const int keepNumber = keep ? keep->Number() : 0;
  FPackets->Velm_Receive();
  bool lastRemoved = false;
  bool trimmed = false;
  // With 1005 packets and a limit of 1000 the excess is 5, and the cutoff is the number of the
  // fifth packet in the store.
  const int excess = FPackets->Count() - FMaxRows;
  if (excess > 0) {
    // The oldest `excess` packets go: those numbered up to the last of them.
    const int cutoff = FPackets->Packets(std::min(excess, FPackets->Count()) - 1)->Number();
    if (sorted) {
      // Their rows stand anywhere: the other rows move up in their order, then the tail goes.
      int kept = 0;
      // For rows numbered 7 2 9 4 and a cutoff of 4, row 0 stays and 9 is exchanged with 2, giving
      // 7 9 2 4. Rows 2 and 3 are then deleted, and 7 and 9 keep their order.
      for (int r = 0; r < RowCount(); ++r)
        if (RowPacket(r)->Number() > cutoff) {
          if (r != kept) g->ExchangeRows(kept, r);
          ++kept;
        }
      if (kept < RowCount()) g->DeleteRows(kept, RowCount() - 1);
    } else {
      // Rows keep arrival order: the last of the first rows that shows a dropped packet ends the block.
      int highest = -1;
      // At most `excess` rows can show a dropped packet, fewer if some of those packets are not
      // visible. With an excess of 5 of which 3 are visible, highest ends at 2 and rows 0 to 2 go.
      for (int r = 0; r < std::min(excess, RowCount()); ++r)
        if (RowPacket(r)->Number() <= cutoff) highest = r;
      if (highest >= 0) g->DeleteRows(0, highest);
    }
    lastRemoved = last && lastNumber <= cutoff;
    if (keep && keepNumber <= cutoff) keep = nullptr;
    // Must come after the rows were deleted: they point to the packets that go now, and the loops
    // above still read their numbers.
    FPackets->TrimToLimit(FMaxRows);
    trimmed = true;
    // The deletion moved the rows up, so the current packet is looked up again. The selection is
    // kept, since the user may be marking rows while packets arrive.
    if (keep) SetCurrentRowKeepingSelection(g->IndexOfRowData(keep));
  }
  if (!last || lastRemoved) {
    // Nothing to continue from: every visible packet is a row anew.
    g->ClearAll();
    keep = nullptr;
  }
  // New packets become current only if the user was on the last row or the grid is empty; someone
  // reading further up is not pulled away. In a sorted grid the newest packet need not be last, so
  // it does not follow there.
  const bool follow = !sorted && (RowCount() == 0 || CurrentRow() == RowCount() - 1);
  int from = 0;
  if (last && !lastRemoved) {
    // Continues after the last packet known before, found by number because trimming shifts the
    // indexes. If that was 40 and the visible packets are now 38 to 42, from becomes 3 and packets
    // 41 and 42 are added. If nothing matches, nothing is added.
    from = FPackets->VisibleCount();
    for (int i = FPackets->VisibleCount() - 1; i >= 0; --i)
      if (FPackets->VisiblePackets(i)->Number() <= lastNumber) {
        from = i + 1;
        break;
      }
  }
  const bool added = from < FPackets->VisibleCount();
  // Marks the border between the old rows and those appended next, which the merge below treats as
  // two separate lists.
  const int before = RowCount();
  for (int i = from; i < FPackets->VisibleCount(); ++i) AddPacketToGrid(FPackets->VisiblePackets(i), follow);
  if (sorted && (added || trimmed) && RowCount() > 0) {
    // Sorted rows: the new packets take their places among the rows, which are in order.
    auto less = [this](const TGeneralPacket* a, const TGeneralPacket* b) { return ComparePackets(a, b) < 0; };
    std::vector<TGeneralPacket*> rows, fresh;
    for (int r = 0; r < RowCount(); ++r) (r < before ? rows : fresh).push_back(RowPacket(r));
    // std::merge needs both lists in the same order. The old rows already have it, so sorting the
    // few new packets is enough and the whole grid need not be sorted again.
    std::sort(fresh.begin(), fresh.end(), less);
    std::vector<TGeneralPacket*> order;
    order.reserve(rows.size() + fresh.size());
    std::merge(rows.begin(), rows.end(), fresh.begin(), fresh.end(), std::back_inserter(order), less);
    ArrangeRows(order);
    // Exchanging rows gives packets other row numbers, so the heights are set anew for each row.
    AdjustRows();
    const int row = keep ? g->IndexOfRowData(keep) : -1;
    g->DeSelectAll();
    if (row >= 0) g->SetRow(row);
  }
  EnDisableControls();
}

void TfrmBaseMonitoring::MonitorTimerTick() {
  // A tick while stopped is not counted either, so the rhythm goes on from the same count after a
  // restart.
  if (FDestroying || !FStarted) return;
  ++FTimerCount;
  // One counted tick in three fetches: the first, fourth, seventh and so on.
  if (FTimerCount % 3 != 1) return;
  FetchPackets();
}

// Searches the shown columns from the row next to the current one to the end of the grid in the
// given direction, without wrapping round. With no current row it starts at the first row going
// down and at the last going up. If nothing is found the current row stays and a message is shown.
bool TfrmBaseMonitoring::FindText(const QString& text, bool matchCase, bool wholeWord, bool down) {
  const int step = down ? 1 : -1;
  const QStringList columns = ShownColumns();
  const int current = CurrentRow();
  for (int r = (current >= 0 ? current : (down ? -1 : RowCount())) + step; r >= 0 && r < RowCount(); r += step) {
    const TGeneralPacket* p = RowPacket(r);
    for (const QString& c : columns)
      if (PacketTextMatches(p->GetValue(c, false), text, matchCase, wholeWord)) {
        sgReceivedPackets->SetRow(r);
        return true;
      }
  }
  VelmMessageDlg(fdPackets, windowTitle(), QStringLiteral("Cannot find \"%1\"").arg(text), mtInformation, mbOK, 0);
  return false;
}

std::vector<int> TfrmBaseMonitoring::SelectedRows() const {
  std::vector<int> rows;
  for (int i = 0; i < sgReceivedPackets->SelectedRowCount(); ++i) {
    const int r = sgReceivedPackets->SelectedRows(i);
    if (r >= 0 && r < RowCount()) rows.push_back(r);
  }
  // The grid's list need not be in row order; sorting makes copied and saved rows follow the order
  // seen on screen.
  std::sort(rows.begin(), rows.end());
  return rows;
}

QString TfrmBaseMonitoring::CopyCellText() const {
  const TGeneralPacket* p = RowPacket(CurrentRow());
  if (!p) return {};
  return ClipboardField(GetCellValue(sgReceivedPackets->Col(), p));
}

// Writes the selected rows with tabs between the cells. In plain text a value containing a CR LF
// leaves its cell empty and follows in full below the row, so that it cannot break the columns:
// the cells 5 and "a CR LF b" become "5", a tab and a line end, then a and b on lines of their
// own.
QString TfrmBaseMonitoring::CopyRowsText(TPacketFileFormat format) const {
  QString out;
  const QString crlf = QStringLiteral("\r\n");
  const QStringList columns = ShownColumns();
  for (int r : SelectedRows()) {
    const TGeneralPacket* p = RowPacket(r);
    QStringList cells, multi;
    for (const QString& c : columns) {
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
    // Added even when the row has no such value, which leaves an empty line between rows in plain
    // text.
    if (format == TPacketFileFormat::pffPlainText) out += crlf + multi.join(crlf);
    out += crlf;
  }
  return out;
}

// Returns false after telling the user about a failed write. The selected packets go along for
// every range, and columns are saved in the order shown.
bool TfrmBaseMonitoring::SaveToFile(const QString& path, TPacketRange range, TPacketFileFormat format) {
  std::vector<const TGeneralPacket*> selected;
  for (int r : SelectedRows()) selected.push_back(RowPacket(r));
  const QStringList lines = PacketSaveLines(*FPackets, range, format, ShownColumns(), selected);
  QString error;
  if (!WritePacketLines(path, lines, &error)) {
    ShowErrorDlg(error);
    return false;
  }
  return true;
}

// ---- drawing and the mouse ------------------------------------------------------------------

void TfrmBaseMonitoring::DrawPacketCell(int col, int row, const QRect& rect) {
  VelmGrid::TVelmStringGrid* g = sgReceivedPackets;
  QPainter* canvas = g->Canvas();
  const TGeneralPacket* p = RowPacket(row);
  if (!canvas || !p || col < 0 || col >= g->VisibleColumns().Count()) return;
  const bool selected = g->IsRowSelected(row);
  canvas->save();
  canvas->fillRect(rect, QColor::fromRgb(selected ? g->SelectedColor() : g->Color()));
  // The 2 pixel margin and the 20 pixels for the image below are repeated in AdjustRowHeight, and
  // the image position in eventFilter; change them together.
  QRect text = rect.adjusted(2, 2, -2, -2);
  const bool expandable = IsExpandableColumn(col);
  if (expandable) {
    canvas->drawPixmap(text.topLeft() + QPoint(2, 2), p->Expanded() ? imgCollapse : imgExpand);
    text.setLeft(text.left() + 20);
  }
  canvas->setFont(g->font());
  canvas->setPen(QColor::fromRgb(selected ? g->SelectedFontColor() : g->FontColor()));
  const QString value = p->GetValue(g->VisibleColumns()[col]->Name(), false);
  // These cells wrap as in the height measurement; others get one line, cut with an ellipsis at
  // the right edge.
  if (WordWrap || expandable)
    canvas->drawText(text, int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap), value);
  else
    canvas->drawText(text, int(Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine),
                     QFontMetrics(g->font()).elidedText(value, Qt::ElideRight, text.width()));
  canvas->restore();
}

// A press on the expand image is taken from the grid and remembered, and the release toggles the
// row. Returning false hands the event on, so other clicks select rows and sort as usual.
bool TfrmBaseMonitoring::eventFilter(QObject* watched, QEvent* e) {
  if (watched != sgReceivedPackets->viewport()) return QWidget::eventFilter(watched, e);
  const QEvent::Type type = e->type();
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
    const auto* m = static_cast<QMouseEvent*>(e);
    // Only a plain left press counts; with Ctrl or Shift the click belongs to the grid's
    // selection.
    if (m->buttons() != Qt::LeftButton || m->modifiers() != Qt::NoModifier) return false;
    const QPoint at = m->position().toPoint();
    const VelmGrid::TGridCoord c = sgReceivedPackets->MouseCoord(at.x(), at.y());
    if (c.Y < 0 || c.Y >= RowCount() || !IsExpandableColumn(c.X)) return false;
    const QRect cell = sgReceivedPackets->CellRect(c.X, c.Y);
    // A little larger than the image to make it easier to hit: the image starts 4 pixels into the
    // cell and is 9 wide, while this area covers 12 pixels from 2 on.
    const QRect image(cell.left() + 2, cell.top() + 2, imgExpand.width() + 3, imgExpand.height() + 3);
    if (!image.contains(at)) return false;
    // The second press of a double click is the press that came before it.
    if (type == QEvent::MouseButtonDblClick) return true;
    FExpandingTextRowIndex = c.Y;
    sgReceivedPackets->setFocus(Qt::MouseFocusReason);
    sgReceivedPackets->DeSelectAll();
    sgReceivedPackets->SetRow(c.Y);
    return true;
  }
  if (type == QEvent::MouseButtonRelease && FExpandingTextRowIndex >= 0) {
    const auto* m = static_cast<QMouseEvent*>(e);
    // At a release the buttons are those still held, so none means the left button was the last
    // one down.
    if (m->buttons() != Qt::NoButton || m->modifiers() != Qt::NoModifier) return false;
    // Cleared before the toggle so that one press toggles once. In a double click the second
    // release finds -1 here and does nothing.
    const int row = std::exchange(FExpandingTextRowIndex, -1);
    ToggleRow(row);
    return true;
  }
  return false;
}

void TfrmBaseMonitoring::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  EnDisableControls();
}

bool TfrmBaseMonitoring::event(QEvent* e) {
  // Each bus message is consumed here, also one that is not a timer tick or comes without a
  // connection.
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    // A tick posted before a logout and served after it has no system to ask: the rows stay.
    if (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == VELM_MONITOR_TIMER && Globals().VelmConnected)
      MonitorTimerTick();
    return true;
  }
  return QWidget::event(e);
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
  // This signal also fires when a check mark changes, which is how the OK button learns whether a
  // column is still checked.
  connect(lvColumns, &QListWidget::itemChanged, this, [this] { UpdateState(); });
  connect(lvColumns, &QListWidget::currentRowChanged, this, [this] { UpdateState(); });
  connect(lvColumns, &QWidget::customContextMenuRequested, this, [this, up, down](const QPoint& pos) {
    // The menu entries take their state from the buttons at the moment the menu opens, so
    // UpdateState only has to look after the buttons.
    up->setEnabled(btUp->isEnabled());
    down->setEnabled(btDown->isEnabled());
    pmColumns->popup(lvColumns->viewport()->mapToGlobal(pos));
  });
  resize(300, 320);
  UpdateState();
}

// Each item carries a pointer to its record, which moves along when the item is moved. The records
// must therefore stay alive until FillColList has read them back.
void TdlgCallMonitoringColumns::FillListView(const TColList& list) {
  lvColumns->clear();
  for (int i = 0; i < list.Count(); ++i) {
    TColRec* rec = list[i];
    auto* item = new QListWidgetItem(rec->Name, lvColumns);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(rec->Visible() ? Qt::Checked : Qt::Unchecked);
    item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(rec)));
  }
  if (lvColumns->count() > 0) lvColumns->setCurrentRow(0);
  UpdateState();
}

// Puts the records into the list in the order of the items. Expects the list that FillListView was
// given, with the same number of entries. For a list A B C shown as C A B, slot 0 gets C; A is
// still held by its item and goes to slot 1.
void TdlgCallMonitoringColumns::FillColList(TColList& list) const {
  Q_ASSERT(list.Count() == lvColumns->count());
  for (int r = 0; r < lvColumns->count() && r < list.Count(); ++r) {
    const QListWidgetItem* item = lvColumns->item(r);
    auto* rec = reinterpret_cast<TColRec*>(item->data(Qt::UserRole).value<quintptr>());
    list.SetCol(r, rec);
    rec->SetVisible(item->checkState() == Qt::Checked);
  }
  // Comes last, once order and visibility are final for all records.
  list.RefreshVisibleItems();
}

// A step beyond either end, or with no current item, does nothing. The item itself is taken out
// and put back, so it keeps its check mark and record pointer.
void TdlgCallMonitoringColumns::MoveSelected(int delta) {
  const int row = lvColumns->currentRow();
  const int to = row + delta;
  if (row < 0 || to < 0 || to >= lvColumns->count()) return;
  QListWidgetItem* item = lvColumns->takeItem(row);
  lvColumns->insertItem(to, item);
  // Taking the item out makes another row current, so the moved one is made current again;
  // pressing the button repeatedly then carries the same column on.
  lvColumns->setCurrentRow(to);
  UpdateState();
}

void TdlgCallMonitoringColumns::showEvent(QShowEvent* e) {
  TVelmDialog::showEvent(e);
  UpdateState();
}

// Up is off on the first row, Down on the last, and both without a current row. OK needs at least
// one checked column, so the grid cannot be left with none to show.
void TdlgCallMonitoringColumns::UpdateState() {
  const int row = lvColumns->currentRow();
  btUp->setEnabled(row > 0);
  btDown->setEnabled(row >= 0 && row < lvColumns->count() - 1);
  bool any = false;
  for (int r = 0; r < lvColumns->count() && !any; ++r) any = lvColumns->item(r)->checkState() == Qt::Checked;
  btOK->setEnabled(any);
}

