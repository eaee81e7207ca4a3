/*
 * Shows the live state of devices in a sortable grid, with a filter dialog and a column dialog. A
 * full load replaces the model's rows and refills the grid; a monitor timer message merges changes
 * and touches only the rows concerned. Grid order and model order differ once sorted, so rows are
 * matched by device id through IdIndexList, whose elements carry the grid row and also hang on the
 * grid rows as objects. Whatever moves rows must end in RowsReordered, which renumbers the
 * elements and restores the selection. Filter, column map and grid state are kept between
 * sessions.
 */
#include "forms/devices/DeviceStatus.h"

#include <algorithm>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QStyle>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include "common/FormUtils.h"
#include "common/VelmIni.h"
#include <QFile>
#include "qtvcl/IniFile.h"

#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/VelmExceptions.h"
#include <QHash>
#include "core/DPSystemFacts.h"
#include "core/DPModuleFacts.h"
#include "core/CentralLists.h"
#include "core/InternMessages.h"
#include "core/WindowRegistry.h"
#include "common/ColumnOrder.h"
#include "grid/FrameColumns.h"
#include "grid/VelmIPAddress.h"
#include "grid/VelmSpin.h"
#include "grid/VelmSortedGrid.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/WaitCursor.h"
#include "qtvcl/MessageBus.h"
#include "qtvcl/ScreenMetrics.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSet>

using namespace VelmGrid;

namespace {
constexpr quint32 kLocationsChanged = 2255;
// Another window asks for the row of a managed device (wParam: its DB_ID).
constexpr quint32 kDevStatDeviceLocate = 2315;
// Runs while the program's static data is set up, so the window can be opened by its class name.
// The factory calls LoadInitData itself: the constructor builds the window without rows, and code
// that creates it directly must load it too.
const bool kRegistered = (TWindowRegistry::Register(QStringLiteral("TfrmDeviceStatus"),
                                                    [](QWidget* owner) -> QWidget* {
                                                      auto* w = new TfrmDeviceStatus(owner);
                                                      w->LoadInitData();
                                                      return w;
                                                    }),
                          true);
}  // namespace

// ---- the filter dialog

TdlgDeviceStatusFilter::TdlgDeviceStatusFilter(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("dlgDeviceStatusFilter"));
  setWindowTitle(QStringLiteral("Device Status Filter"));
  auto* layout = new QGridLayout(this);
  chbActivity = new QCheckBox(QStringLiteral("Activity"), this);
  chbActivity->setObjectName(QStringLiteral("chbActivity"));
  rbActive = new QRadioButton(QStringLiteral("Active Devices"), this);
  rbActive->setObjectName(QStringLiteral("rbActive"));
  rbActive->setChecked(true);
  rbInactive = new QRadioButton(QStringLiteral("Inactive Devices"), this);
  rbInactive->setObjectName(QStringLiteral("rbInactive"));
  chbUserAgent = new QCheckBox(QStringLiteral("User Agent"), this);
  chbUserAgent->setObjectName(QStringLiteral("chbUserAgent"));
  edUserAgent = new QLineEdit(this);
  edUserAgent->setObjectName(QStringLiteral("edUserAgent"));
  chbTransport = new QCheckBox(QStringLiteral("Transport"), this);
  chbTransport->setObjectName(QStringLiteral("chbTransport"));
  clbTransport = new QListWidget(this);
  clbTransport->setObjectName(QStringLiteral("clbTransport"));
  // The position in this list is the value stored in fltTransport: N/A is 0, TCP 1, UDP 2 and TLS
  // 3. Reordering the texts would change the meaning of stored filters.
  for (const char* t : {"N/A", "TCP", "UDP", "TLS"}) {
    auto* item = new QListWidgetItem(QString::fromLatin1(t), clbTransport);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  clbTransport->setMaximumHeight(80);
  chbIP = new QCheckBox(QStringLiteral("IP"), this);
  chbIP->setObjectName(QStringLiteral("chbIP"));
  seMask = new VelmGrid::TVelmSpinEdit(this);
  seMask->setObjectName(QStringLiteral("seMask"));
  seMask->SetMinMax(0, 32);
  edIP = new VelmGrid::TVelmIPAddress(this);
  edIP->setObjectName(QStringLiteral("edIP"));
  edIP->setFixedSize(edIP->size());  // the box sizes itself to its font
  int row = 0;
  layout->addWidget(chbActivity, row++, 0, 1, 2);
  layout->addWidget(rbActive, row, 0);
  layout->addWidget(rbInactive, row++, 1);
  layout->addWidget(chbUserAgent, row++, 0, 1, 2);
  layout->addWidget(new QLabel(QStringLiteral("Agent Name :"), this), row, 0);
  layout->addWidget(edUserAgent, row++, 1);
  layout->addWidget(chbTransport, row++, 0, 1, 2);
  layout->addWidget(clbTransport, row++, 0, 1, 2);
  layout->addWidget(chbIP, row++, 0, 1, 2);
  layout->addWidget(new QLabel(QStringLiteral("Subnet Mask :"), this), row, 0);
  layout->addWidget(seMask, row++, 1);
  layout->addWidget(new QLabel(QStringLiteral("Subnet IP :"), this), row, 0);
  layout->addWidget(edIP, row++, 1, Qt::AlignLeft);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  buttons->addWidget(new QPushButton(QStringLiteral("Help"), this));
  layout->addLayout(buttons, row, 0, 1, 2);
  for (QCheckBox* c : {chbActivity, chbUserAgent, chbTransport, chbIP})
    connect(c, &QCheckBox::toggled, this, [this] { EnableControls(); });
  connect(btnOK, &QPushButton::clicked, this, [this] {
    // Enter can trigger OK while an edit still has the focus. Taking the focus first lets that
    // edit see its focus loss before Validate reads the controls.
    btnOK->setFocus();
    if (Validate()) accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  SetFilter(TDeviceStatusFilter());
}

void TdlgDeviceStatusFilter::EnableControls() {
  rbActive->setEnabled(chbActivity->isChecked());
  rbInactive->setEnabled(chbActivity->isChecked());
  edUserAgent->setEnabled(chbUserAgent->isChecked());
  clbTransport->setEnabled(chbTransport->isChecked());
  seMask->setEnabled(chbIP->isChecked());
  edIP->SetEnabled(chbIP->isChecked());
}

// Fills in the values of the active parts only; an inactive part keeps what its controls showed
// before. The subnet is the exception and is written either way.
void TdlgDeviceStatusFilter::SetFilter(const TDeviceStatusFilter& f) {
  chbActivity->setChecked(f.ActiveFilter.contains(dsftActive));
  chbUserAgent->setChecked(f.ActiveFilter.contains(dsftUserAgent));
  chbTransport->setChecked(f.ActiveFilter.contains(dsftTransport));
  chbIP->setChecked(f.ActiveFilter.contains(dsftIP));
  // Checking one radio button unchecks the other, as both share a parent, so setting the chosen
  // one is enough.
  if (f.ActiveFilter.contains(dsftActive)) (f.fltActive ? rbActive : rbInactive)->setChecked(true);
  if (f.ActiveFilter.contains(dsftUserAgent)) edUserAgent->setText(f.fltUserAgent);
  if (f.ActiveFilter.contains(dsftTransport))
    for (int i = 0; i < clbTransport->count(); ++i)
      clbTransport->item(i)->setCheckState(f.fltTransport.contains(i) ? Qt::Checked : Qt::Unchecked);
  // The mask always shows its prefix length (24 for a mask of 0), the address always.
  const int prefix = f.fltMask == 0 ? 24 : NetmaskPrefixLength(f.fltMask);
  // A negative prefix length means the mask has none that could be shown, so the box falls back to
  // 24 as it does for an empty mask.
  seMask->SetValue(prefix < 0 ? 24 : prefix);
  edIP->SetIPv4(f.fltIP);
  // Called directly because a check box that already had the wanted state sends no toggled signal,
  // as with the empty filter set in the constructor.
  EnableControls();
}

bool TdlgDeviceStatusFilter::Validate() {
  // The subnet fields matter only when the IP part is on; wrong values in them do not hold up the
  // other parts.
  if (!chbIP->isChecked()) return true;
  if (!IsValidNetmask(NetmaskOfPrefix(seMask->GetValue()))) {
    ShowErrorDlg(QStringLiteral("Network mask is invalid"));
    return false;
  }
  if (!edIP->IsValidText(true)) {
    ShowErrorDlg(QStringLiteral("IP address is invalid"));
    return false;
  }
  return true;
}

// The reverse of SetFilter: a part enters ActiveFilter when its box is checked, and activity,
// agent and transport values are taken only then. With TCP and TLS checked, fltTransport becomes
// {1, 3}.
TDeviceStatusFilter TdlgDeviceStatusFilter::Filter() const {
  TDeviceStatusFilter f;
  if (chbActivity->isChecked()) {
    f.ActiveFilter.insert(dsftActive);
    f.fltActive = rbActive->isChecked();
  }
  if (chbUserAgent->isChecked()) {
    f.ActiveFilter.insert(dsftUserAgent);
    f.fltUserAgent = edUserAgent->text();
  }
  if (chbTransport->isChecked()) {
    f.ActiveFilter.insert(dsftTransport);
    for (int i = 0; i < clbTransport->count(); ++i)
      if (clbTransport->item(i)->checkState() == Qt::Checked) f.fltTransport.insert(i);
  }
  if (chbIP->isChecked()) f.ActiveFilter.insert(dsftIP);
  // Mask and address are kept even with the IP part off, so the dialog can show them again next
  // time; ActiveFilter decides whether they count.
  f.fltMask = NetmaskOfPrefix(seMask->GetValue());
  if (edIP->IsValidText(true)) f.fltIP = edIP->IPv4();
  return f;
}

// ---- the columns dialog

TdlgDevStatusCols::TdlgDevStatusCols(const TDevStatColMap& map, QWidget* parent)
    : TVelmDialog(parent), FCols(std::make_unique<TColList>(true)) {
  setObjectName(QStringLiteral("dlgDevStatusCols"));
  setWindowTitle(QStringLiteral("Columns"));
  // Shown columns come first in their grid order, then the hidden ones in logical order, so the
  // list reads like the grid from left to right. Each record carries its logical column number, by
  // which ColMap finds it again after moves.
  for (int col : ShownDevStatColumns(map)) FCols->Add(new TOrderColRec(DevStatColCaption(col), true, col));
  for (int col = 0; col < kDevStatColCount; ++col)
    if (map[std::size_t(col)] < 0) FCols->Add(new TOrderColRec(DevStatColCaption(col), false, col));
  auto* layout = new QHBoxLayout(this);
  FrameColumns = new TFrameColumns(this);
  FrameColumns->setObjectName(QStringLiteral("FrameColumns"));
  clbColumns = FrameColumns->lbColumns;
  clbColumns->setObjectName(QStringLiteral("clbColumns"));
  FrameColumns->SetColList(FCols.get());
  layout->addWidget(FrameColumns, 1);
  auto* side = new QVBoxLayout;
  btnUp = new QPushButton(QStringLiteral("&Up"), this);
  btnUp->setObjectName(QStringLiteral("btnUp"));
  btnDown = new QPushButton(QStringLiteral("&Down"), this);
  btnDown->setObjectName(QStringLiteral("btnDown"));
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  for (QPushButton* b : {btnUp, btnDown}) side->addWidget(b);
  side->addStretch(1);
  for (QPushButton* b : {btnOK, btnCancel}) side->addWidget(b);
  side->addWidget(new QPushButton(QStringLiteral("Help"), this));
  layout->addLayout(side);
  // The buttons are the frame's actions: enabled as they are.
  auto bind = [](QPushButton* button, QAction* action) {
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
  };
  bind(btnUp, FrameColumns->aMoveUp);
  bind(btnDown, FrameColumns->aMoveDown);
  clbColumns->setCurrentRow(0);
  FrameColumns->UpdateButtons();
  // The changed signal reports later changes only, so the starting state is copied by hand once.
  btnUp->setEnabled(FrameColumns->aMoveUp->isEnabled());
  btnDown->setEnabled(FrameColumns->aMoveDown->isEnabled());
  connect(btnOK, &QPushButton::clicked, this, [this] {
    if (!Validate()) return;
    // The caller reads ColMap from FCols once the dialog has closed, so the frame is saved before
    // accept. Cancel leaves by reject and skips this.
    FrameColumns->SaveFrame();
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TdlgDevStatusCols::~TdlgDevStatusCols() = default;

// Only the sign of delta counts: any value moves the current entry by one place, and 0 does
// nothing. Going through the actions keeps it in line with the buttons, since a disabled action
// ignores the trigger.
void TdlgDevStatusCols::Move(int delta) {
  if (delta < 0) FrameColumns->aMoveUp->trigger();
  else if (delta > 0) FrameColumns->aMoveDown->trigger();
}

bool TdlgDevStatusCols::Validate() {
  if (FrameColumns->IsAnyColumnVisible()) return true;
  ShowErrorDlg(QStringLiteral("You cannot hide all columns. At least one column must be visible in the User List."));
  return false;
}

// Turns the list order into a map from logical column to grid position, with -1 for hidden. If the
// list holds Port shown, Contact hidden and Active shown, Port gets 0, Contact -1 and Active 1:
// the counter moves on shown entries only, so positions have no gaps.
TDevStatColMap TdlgDevStatusCols::ColMap() const {
  TDevStatColMap map(kDevStatColCount, -1);
  int shown = 0;
  for (int i = 0; i < FCols->Count(); ++i) {
    const auto* rec = static_cast<const TOrderColRec*>(FCols->GetCol(i));
    if (rec->StatusPropID >= 0 && rec->StatusPropID < kDevStatColCount)
      map[std::size_t(rec->StatusPropID)] = rec->Visible() ? shown++ : -1;
  }
  // A map that fails the check is replaced as a whole by the default, so callers never get a
  // half-usable one.
  return IsValidDevStatColMap(map) ? map : DefaultDevStatColMap();
}

// ---- the window

namespace {
const QString kColMapKey = QStringLiteral("sgDispDevices_ColumnMap");
const QString kDeviceStatusSection = QStringLiteral("TfrmDeviceStatus");

// The model's 64-bit device ids (box id in the high word) and the index's ids.
DB_ID IdOfKey(std::int64_t key) { return DB_ID{quint32(std::uint64_t(key) >> 32), qint32(std::uint32_t(key))}; }
// Must stay the exact reverse of IdOfKey. Box 1 with id -1 gives 8589934591, and IdOfKey turns
// that back into 1 and -1; the unsigned casts keep the sign bits out of the box half.
std::int64_t KeyOfId(const DB_ID& id) { return std::int64_t((std::uint64_t(id.boxID) << 32) | std::uint32_t(id.dbID)); }

// The first width of a column: its usual texts whole.
int DevStatColWidth(int column) {
  switch (column) {
    case col_Contact:
    case col_UserAgent: return 160;
    case col_Port:
    case col_Active: return 50;
    case col_Protocol:
    case col_Transport: return 70;
    case col_Registered:
    case col_Expires: return 130;
    default: return 100;
  }
}

// The window as wide as its grid's columns (a line after each), the frame's or the screen's room permitting.
void SizeToShowGridColumns(QWidget* form, VelmGrid::TVelmStringGrid* grid, int height) {
  int columns = 0;
  // The extra 1 is the line after each column: widths of 100, 160 and 50 add up to 313.
  for (int i = 0; i < grid->VisibleColumns().Count(); ++i) columns += grid->VisibleColumns().Items(i)->Width() + 1;
  SizeToShowColumnsWidth(form, grid, columns, height);
}
}  // namespace

TfrmDeviceStatus::TfrmDeviceStatus(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmDeviceStatus"));
  setWindowTitle(QStringLiteral("Device Status"));
  FModel.DebugMode = Globals().optDebugMode;
  auto* layout = new QVBoxLayout(this);
  sgDispDevices = new TVelmStringGrid(this);
  sgDispDevices->setObjectName(QStringLiteral("sgDispDevices"));
  // Whole rows, read only; a click on a caption sorts by its column.
  sgDispDevices->SetGridOptions((sgDispDevices->GridOptions() | goRowSelect | goColSizing) &
                                ~TGridOptions(goEditing | goRangeSelect));
  // The column map stored in the settings file, else the default.
  FColMap = DefaultDevStatColMap();
  if (QFile::exists(FullIniFileName()))
    FColMap = ParseDevStatColMap(qtvcl::IniFile(FullIniFileName()).ReadString(kDeviceStatusSection, kColMapKey, QString()));
  // The columns must exist before ReadVelmGridState below, which puts stored widths and sort state
  // on them, and before the window is sized to their widths.
  BuildColumns();
  layout->addWidget(sgDispDevices, 1);
  // The pop-up over the right button's row: the row's managed device in the assignment or the
  // managed devices window.
  pmDevices = new QMenu(this);
  pmDevices->setObjectName(QStringLiteral("pmDevices"));
  aShowAssignment = pmDevices->addAction(QStringLiteral("Show Assignment"));
  aShowAssignment->setObjectName(QStringLiteral("aShowAssignment"));
  aShowManagedDevices = pmDevices->addAction(QStringLiteral("Show Managed Devices"));
  aShowManagedDevices->setObjectName(QStringLiteral("aShowManagedDevices"));
  connect(aShowAssignment, &QAction::triggered, this, [this] { ShowInWindow(QStringLiteral("TfrmUserDevAssign")); });
  connect(aShowManagedDevices, &QAction::triggered, this, [this] { ShowInWindow(QStringLiteral("TfrmMDevices")); });
  sgDispDevices->OnContextPopup = [this](QObject*, int x, int y) {
    // Brought up to date just before the menu opens, because a merge may have changed the row's
    // managed device since it was selected.
    EnDisableActions();
    pmDevices->exec(QPoint(x, y));
  };
  // Passes on the row being selected, so the actions are judged by that row and not by the one the
  // grid still calls current.
  sgDispDevices->OnSelectCell = [this](QObject*, int, int row, bool&) { EnDisableActions(row); };
  // A sort (a caption clicked, or a changed sorted text) keeps the selected device.
  sgDispDevices->OnBeforeSort = [this](QObject*) {
    // A value already noted is kept: FillGrid and UpdateGrid note the selection before they change
    // rows, and by the time the grid sorts, the current row may belong to another device.
    if (!FBeforeSortID) FBeforeSortID = SelectedDeviceId();
  };
  sgDispDevices->AfterSort = [this](QObject*) { RowsReordered(); };
  // Widths and sort state of the last session.
  ReadVelmGridState(sgDispDevices);
  auto* progressRow = new QHBoxLayout;
  progressRow->addWidget(new QLabel(QStringLiteral("Progress:"), this));
  pbProgress = new QProgressBar(this);
  pbProgress->setObjectName(QStringLiteral("pbProgress"));
  pbProgress->setTextVisible(false);
  // A range of 0 to 0 would make Qt show a moving busy bar, so the idle state is 0 of 1.
  pbProgress->setRange(0, 1);
  pbProgress->setValue(0);
  progressRow->addWidget(pbProgress, 1);
  layout->addLayout(progressRow);
  // Lists of 100 entries or more count on the bar.
  FModel.Progress = [this](int done, int total) {
    // A total of 0 or less puts the bar back to idle. Otherwise 40 of 250 sets the range to 250
    // and the value to 40, and later steps of the same load move the value only.
    if (total <= 0) {
      pbProgress->setRange(0, 1);
      pbProgress->setValue(0);
      return;
    }
    if (pbProgress->maximum() != total) pbProgress->setRange(0, total);
    pbProgress->setValue(done);
  };
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(QStringLiteral("Current Filter :"), this));
  stFilter = new QLabel(QStringLiteral("No Filter"), this);
  stFilter->setObjectName(QStringLiteral("stFilter"));
  bottom->addWidget(stFilter, 1);
  stFilter->setToolTip(QStringLiteral("Click to Change Filter"));
  // A QLabel has no clicked signal, so eventFilter watches for the mouse button being released on
  // it.
  stFilter->installEventFilter(this);
  btnSetFilter = new QPushButton(QStringLiteral("&Set Filter"), this);
  btnSetFilter->setObjectName(QStringLiteral("btnSetFilter"));
  btnClearFilter = new QPushButton(QStringLiteral("C&lear Filter"), this);
  btnClearFilter->setObjectName(QStringLiteral("btnClearFilter"));
  btnColumns = new QPushButton(QStringLiteral("C&olumns"), this);
  btnColumns->setObjectName(QStringLiteral("btnColumns"));
  btnClose = new QPushButton(QStringLiteral("&Close"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  bottom->addWidget(btnSetFilter);
  bottom->addWidget(btnClearFilter);
  bottom->addWidget(btnColumns);
  bottom->addWidget(btnClose);
  auto* btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  bottom->addWidget(btnHelp);
  layout->addLayout(bottom);
  connect(btnSetFilter, &QPushButton::clicked, this, [this] { EditFilter(); });
  connect(btnColumns, &QPushButton::clicked, this, [this] { EditColumns(); });
  connect(btnClearFilter, &QPushButton::clicked, this, [this] { SetFilter(TDeviceStatusFilter()); });
  // The filter of the last session.
  FModel.Filter = LoadDeviceStatusFilter();
  stFilter->setText(FModel.Filter.FilterText());
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
  SizeToShowGridColumns(this, sgDispDevices, 400);
  qtvcl::MessageBus::RegisterWindow(this);
  (void)kRegistered;
}

// The grid is a child widget and is destroyed by the QWidget base, when FModel, IdIndexList and
// FBeforeSortID no longer exist. A hook called that late would work on dead members.
TfrmDeviceStatus::~TfrmDeviceStatus() {
  // The grid's hooks reach this window's members: none after it.
  sgDispDevices->OnBeforeSort = nullptr;
  sgDispDevices->AfterSort = nullptr;
  sgDispDevices->OnSelectCell = nullptr;
  sgDispDevices->OnContextPopup = nullptr;
}

// Gives the model its functions for turning ids into names. The lambdas hold their own copies of
// the tables, so they stay valid after this returns, but a renamed location shows only after the
// next LoadInitData.
void TfrmDeviceStatus::InstallLookups() {
  // Names read once a load: locations (0: the default one) and the members of the network group.
  QHash<std::int64_t, QString> locations;
  for (const TDPSystemFacts::TLocation& l : DPModuleFacts::Locations()) locations.insert(l.ID, l.Name);
  const QString defaultLocation = DPModuleFacts::DefaultLocationName().value_or(QString());
  FModel.LocationName = [locations, defaultLocation](std::int64_t id) {
    // Id 0 stands for the default location; an id missing from the table gives an empty name.
    return id == 0 ? defaultLocation : locations.value(id);
  };
  QHash<int, QString> members;
  if (const std::shared_ptr<TDPSystemFacts> facts = DPSystemFacts()) {
    try {
      if (const std::optional<TDPSystemFacts::TGroup> group = facts->Group())
        for (const TDPSystemFacts::TNode& n : group->Nodes) members.insert(n.MemberId, n.Name);
    } catch (const std::exception&) {
      // Without the group the members show by their ids.
    }
  }
  FModel.MemberName = [members](int member) { return members.value(member); };
  FModel.GreetingOf = DeviceStatusGreetings();
}

namespace {
// A library error is shown as the library's (a lost connection is the connection handling's);
// anything else with its text.
void ShowLoadError(const std::exception& e) {
  if (const auto* dll = dynamic_cast<const EVelmDllException*>(&e))
    ShowDLLException(*dll);
  else
    ShowErrorDlg(QString::fromLocal8Bit(e.what()));
}
}  // namespace

// Replaces the whole content. The update flag is raised first and lowered only on success, so
// after a failure UpdateGrid returns at once, even for timer messages that arrive while the error
// dialog is open. A later load that succeeds starts the updates again.
void TfrmDeviceStatus::LoadInitData() {
  // Comes first so that the rows read below are shown with names from the same moment.
  InstallLookups();
  FUpdateInProgress = true;
  const qtvcl::TWaitCursor hourglass;
  try {
    FModel.Load(ReadDisplayDevices());
    FUpdateInProgress = false;
  } catch (const std::exception& e) {
    // Updates pause until the next successful load; the grid keeps what it had.
    ShowLoadError(e);
    return;
  }
  FillGrid();
}

// Writes the cells by grid column; FGridColumns translates each to the logical column the model
// knows. With columns hidden or moved the two numbers differ.
void TfrmDeviceStatus::ShowRow(int gridRow, int modelRow) {
  for (int c = 0; c < int(FGridColumns.size()); ++c)
    sgDispDevices->SetCell(c, gridRow, FModel.Text(modelRow, FGridColumns[std::size_t(c)]));
}

// Links a row in both directions with one element: the index finds it by device id and gives the
// grid row, while the grid row holds it as its object and gives the id. The managed device's id is
// stored as well, for LocateResident.
void TfrmDeviceStatus::IndexRow(int gridRow, int modelRow) {
  const TDeviceStatus& d = FModel.Row(modelRow);
  auto* element = static_cast<TDisplayDeviceIndex*>(
      IdIndexList.InsertElement(new TDisplayDeviceIndex(IdOfKey(d.DeviceID), gridRow, IdOfKey(d.ResidentID))));
  sgDispDevices->SetRowObject(gridRow, element);
}

// Null for a row outside the grid, such as when nothing is selected, and for a row without an
// object; callers have to test for it.
TDisplayDeviceIndex* TfrmDeviceStatus::RowElement(int gridRow) const {
  if (gridRow < 0 || gridRow >= sgDispDevices->RowCount()) return nullptr;
  return static_cast<TDisplayDeviceIndex*>(sgDispDevices->RowObject(gridRow));
}

// The stored row is right only after RenumberRows; between a sort and that call it may name the
// row's former place. Unknown devices give -1.
int TfrmDeviceStatus::GridRowOfDevice(std::int64_t deviceId) const {
  const TIndexElement* e = IdIndexList.ElementById(IdOfKey(deviceId));
  return e ? static_cast<const TDisplayDeviceIndex*>(e)->GridRow() : -1;
}

void TfrmDeviceStatus::FillGrid() {
  // The selection has to be noted before the rows are cleared, or there would be nothing left to
  // select again.
  if (!FBeforeSortID) FBeforeSortID = SelectedDeviceId();
  sgDispDevices->BeginUpdate();
  // Rows go before the index, so no row still points at an element the index has dropped.
  sgDispDevices->SetRowCount(0);
  IdIndexList.Clear();
  sgDispDevices->AddRows(FModel.RowCount());
  for (int i = 0; i < FModel.RowCount(); ++i) {
    // Before the sort, grid row and model row are the same number, which is the one time a row may
    // be indexed this way.
    ShowRow(i, i);
    IndexRow(i, i);
  }
  sgDispDevices->EndUpdate();
  // Sorted by the sort columns; the sort's end renumbers the rows and selects again.
  sgDispDevices->Sort();
}

// A row's object moves with the row when the grid is sorted, but the row number inside it does not
// follow. If device A went from row 0 to row 4, its element still says 0 until this sets it to 4.
void TfrmDeviceStatus::RenumberRows() {
  for (int r = 0; r < sgDispDevices->RowCount(); ++r)
    if (TDisplayDeviceIndex* e = RowElement(r)) e->SetGridRow(r);
}

// The common end of a sort and of an update without one. Renumbering comes first because
// SelectDeviceId looks the row up through the index, and the noted id is cleared so that the next
// change notes a fresh one.
void TfrmDeviceStatus::RowsReordered() {
  RenumberRows();
  const std::int64_t remembered = FBeforeSortID.value_or(0);
  FBeforeSortID.reset();
  SelectDeviceId(remembered);
  EnDisableActions();
}

// 0 means no row is selected, and SelectDeviceId takes 0 the same way.
std::int64_t TfrmDeviceStatus::SelectedDeviceId() const {
  const TDisplayDeviceIndex* e = RowElement(sgDispDevices->Row());
  return e ? KeyOfId(e->Id) : 0;
}

void TfrmDeviceStatus::SelectDeviceId(std::int64_t deviceId) {
  // The device selected before, else the first row.
  if (sgDispDevices->RowCount() == 0) return;
  const int row = deviceId ? GridRowOfDevice(deviceId) : -1;
  sgDispDevices->SetRow(row >= 0 ? row : 0);
}

// Merges the changes since the last read into model and grid. For each device the presence in both
// decides: in both, its cells are rewritten; in the model only, a row is added; in the grid only,
// the row goes; in neither, as with a filtered device never shown, nothing happens. Like
// LoadInitData it leaves the flag raised after an error, which stops updates until a full load
// succeeds.
void TfrmDeviceStatus::UpdateGrid() {
  if (FUpdateInProgress) return;
  FUpdateInProgress = true;
  std::vector<std::pair<int, TDeviceStatus>> changes;
  try {
    changes = ReadDisplayDeviceChanges();
    FModel.Merge(changes);
    FUpdateInProgress = false;
  } catch (const std::exception& e) {
    ShowLoadError(e);
    return;
  }
  // Most of the work below is skipped for an empty result, so a quiet timer tick leaves selection
  // and sort alone.
  if (changes.empty()) return;
  if (!FBeforeSortID) FBeforeSortID = SelectedDeviceId();
  // The first sorted column: a change of its text sorts the rows again.
  int sortedCol = -1;
  for (int c = 0; c < sgDispDevices->VisibleColumns().Count() && sortedCol < 0; ++c)
    if (sgDispDevices->VisibleColumns().Items(c)->SortOrder() != TColumnSorting::csNone) sortedCol = c;
  bool resort = false;
  std::vector<int> deleted;
  QSet<std::int64_t> seen;
  sgDispDevices->BeginUpdate();
  for (const auto& change : changes) {
    const std::int64_t id = change.second.DeviceID;
    if (seen.contains(id)) continue;  // the model holds the last state of a device
    seen.insert(id);
    const int modelRow = FModel.RowOf(id);
    const int gridRow = GridRowOfDevice(id);
    if (modelRow >= 0 && gridRow >= 0) {
      // Compared before and after, because a sort is needed only if the text it goes by has
      // changed; other columns may change without moving the row.
      const QString before = sortedCol >= 0 ? sgDispDevices->Cells(sortedCol, gridRow) : QString();
      ShowRow(gridRow, modelRow);
      if (sortedCol >= 0 && sgDispDevices->Cells(sortedCol, gridRow) != before) resort = true;
    } else if (modelRow >= 0) {
      const int row = sgDispDevices->RowCount();
      sgDispDevices->AddRow();
      ShowRow(row, modelRow);
      IndexRow(row, modelRow);
      // The new row was put at the end, which is seldom its sorted place.
      resort = true;
    } else if (gridRow >= 0) {
      // Gone, or no longer passing the filter.
      sgDispDevices->SetRowObject(gridRow, nullptr);
      // The row has let go of its element just above, so dropping it from the index leaves no row
      // pointing at it.
      IdIndexList.Delete(IdIndexList.ElementIndexById(IdOfKey(id)));
      // Deleted after the loop: removing a row now would shift those below it, and the grid rows
      // stored in the index would no longer fit the changes still to come.
      deleted.push_back(gridRow);
    }
  }
  // The noted rows in the order noted: each deletion lowers the noted rows above it.
  for (std::size_t i = 0; i < deleted.size(); ++i) {
    // With rows 2, 5 and 3 noted, deleting 2 turns the rest into 4 and 2; deleting 4 leaves 2 as
    // it is, and that last deletion hits the former row 3.
    sgDispDevices->DeleteRow(deleted[i]);
    for (std::size_t k = i + 1; k < deleted.size(); ++k)
      if (deleted[k] > deleted[i]) --deleted[k];
  }
  sgDispDevices->EndUpdate();
  // A sort ends in RowsReordered through the AfterSort hook. Without one it is called directly,
  // because deletions also shift rows and the noted selection must be used up.
  if (resort)
    sgDispDevices->Sort();
  else
    RowsReordered();
}

// Reads all devices again instead of hiding rows, because devices the former filter left out may
// be needed now.
void TfrmDeviceStatus::SetFilter(const TDeviceStatusFilter& filter) {
  FModel.Filter = filter;
  stFilter->setText(filter.FilterText());
  SaveVelmGridState(sgDispDevices);
  LoadInitData();
}

// Rebuilds the grid's columns from FColMap and leaves it without rows, so outside the constructor
// a load has to follow, as in SetColMap.
void TfrmDeviceStatus::BuildColumns() {
  // The shown columns in grid order, each with its caption; a sorted column stays sorted while
  // it is shown.
  int sortedLogical = -1;
  TColumnSorting order = TColumnSorting::csNone;
  for (int c = 0; c < sgDispDevices->VisibleColumns().Count() && sortedLogical < 0; ++c)
    if (sgDispDevices->VisibleColumns().Items(c)->SortOrder() != TColumnSorting::csNone) {
      // Kept as a logical column, since the grid position may change. It must be read before
      // FGridColumns is replaced below, as LogicalColumn works on the old columns.
      sortedLogical = LogicalColumn(c);
      order = sgDispDevices->VisibleColumns().Items(c)->SortOrder();
    }
  const bool autoSort = sgDispDevices->AutoSort();
  // Off while columns are taken apart, so that setting a sort order on a half-built grid starts no
  // sort; the former setting returns at the end.
  sgDispDevices->SetAutoSort(false);
  // The sort list refers to column objects, so it is emptied before the columns themselves are
  // cleared.
  sgDispDevices->SortedColumnsRef().Clear();
  sgDispDevices->SetRowCount(0);
  IdIndexList.Clear();
  sgDispDevices->Columns()->Clear();
  FGridColumns = ShownDevStatColumns(FColMap);
  const QFontMetrics fm(sgDispDevices->HeaderFontDef().Font);
  for (int logical : FGridColumns) {
    TKGridColumn* col = sgDispDevices->Columns()->Add();
    col->SetName(DevStatColCaption(logical));
    col->SetCaption(DevStatColCaption(logical));
    col->SetReadOnly(true);
    // Wide enough for the usual texts and for the caption with its sort mark.
    col->SetWidth(std::max(DevStatColWidth(logical), fm.horizontalAdvance(col->Caption()) + 22));
    if (logical == sortedLogical) {
      col->SetSortOrder(order);
      // The order on the column alone is not enough: the grid keeps its own list of sorted
      // columns, and both were lost with the old columns.
      sgDispDevices->SortedColumnsRef().Append(col);
    }
  }
  sgDispDevices->SetAutoSort(autoSort);
}

int TfrmDeviceStatus::LogicalColumn(int gridCol) const {
  return gridCol >= 0 && gridCol < int(FGridColumns.size()) ? FGridColumns[std::size_t(gridCol)] : -1;
}

void TfrmDeviceStatus::SetColMap(const TDevStatColMap& map) {
  FColMap = IsValidDevStatColMap(map) ? map : DefaultDevStatColMap();
  BuildColumns();
  LoadInitData();
}

bool TfrmDeviceStatus::EditFilter() {
  TdlgDeviceStatusFilter dlg(this);
  // The dialog starts from the filter in use, and leaving it by Cancel changes nothing and loads
  // nothing.
  dlg.SetFilter(FModel.Filter);
  if (qtvcl::DialogRunner::ExecModal(&dlg) != QDialog::Accepted) return false;
  SetFilter(dlg.Filter());
  return true;
}

bool TfrmDeviceStatus::EditColumns() {
  TdlgDevStatusCols dlg(FColMap, this);
  if (qtvcl::DialogRunner::ExecModal(&dlg) != QDialog::Accepted) return false;
  SetColMap(dlg.ColMap());
  return true;
}

void TfrmDeviceStatus::closeEvent(QCloseEvent* e) {
  // The column map and the filter stay for the next session; a settings file that refuses
  // them changes nothing else.
  try {
    // One try covers all three saves: a failure skips those after it, and the window still closes.
    qtvcl::IniFile(FullIniFileName()).WriteString(kDeviceStatusSection, kColMapKey, DevStatColMapText(FColMap));
    StoreDeviceStatusFilter(FModel.Filter);
    SaveVelmGridState(sgDispDevices);
  } catch (const std::exception&) {
  }
  QWidget::closeEvent(e);
}

bool TfrmDeviceStatus::LocateResident(std::int64_t residentId) {
  // A linear search: the index is sorted by device id.
  const DB_ID resident = IdOfKey(residentId);
  if (IsNull(resident)) return false;  // unmanaged rows have no device to be asked for
  int shown = -1;
  for (int i = 0; i < IdIndexList.Count() && shown < 0; ++i) {
    const auto* e = static_cast<const TDisplayDeviceIndex*>(IdIndexList[i]);
    if (IsEqual(e->ResidentId, resident)) shown = e->GridRow();
  }
  if (shown < 0) return false;
  // Selects the row and then brings the menu actions in line with it; a device that is filtered
  // out has no row and was answered with false above.
  sgDispDevices->SetRow(shown);
  EnDisableActions();
  return true;
}

// Goes by way of the device id, because sorting changes the grid's order and leaves the model's
// alone. -1 when the row has no element or the model no longer knows the device.
int TfrmDeviceStatus::ModelRowOfGridRow(int gridRow) const {
  const TDisplayDeviceIndex* e = RowElement(gridRow);
  return e ? FModel.RowOf(KeyOfId(e->Id)) : -1;
}

int TfrmDeviceStatus::CurrentModelRow() const { return ModelRowOfGridRow(sgDispDevices->Row()); }

// A negative row means the grid's current one. Both actions need a managed device behind the row,
// so they are switched together, and with no row at all they are off.
void TfrmDeviceStatus::EnDisableActions(int gridRow) {
  const int row = ModelRowOfGridRow(gridRow >= 0 ? gridRow : sgDispDevices->Row());
  const bool managed = row >= 0 && TDeviceStatusModel::HasResident(FModel.Row(row));
  aShowAssignment->setEnabled(managed);
  aShowManagedDevices->setEnabled(managed);
}

// Opens or finds the window by its class name and then tells it which managed device to look for.
// False means there was no managed device on the current row or no window came; the menu ignores
// the result.
bool TfrmDeviceStatus::ShowInWindow(const QString& windowClass) {
  const int row = CurrentModelRow();
  if (row < 0 || !TDeviceStatusModel::HasResident(FModel.Row(row))) return false;
  const std::int64_t resident = FModel.Row(row).ResidentID;
  const DB_ID id{quint32(std::uint64_t(resident) >> 32), qint32(std::uint32_t(resident))};
  QWidget* w = TWindowRegistry::Invoke(windowClass, window());
  if (!w) return false;
  // The same message that event() handles in this window, so the search for a device works alike
  // in both directions. It is sent after Invoke, when the target exists.
  NotifyOneFormWithID(w, kDevStatDeviceLocate, 0, id);
  return true;
}

bool TfrmDeviceStatus::eventFilter(QObject* watched, QEvent* e) {
  if (watched == stFilter && e->type() == QEvent::MouseButtonRelease) {
    EditFilter();
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

bool TfrmDeviceStatus::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    const qtvcl::BusMessage& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
    switch (m.Msg) {
      case VELM_MONITOR_TIMER: UpdateGrid(); return true;
      case kDevStatDeviceLocate:
        // WParam carries the address of a DB_ID, which must still exist while the message is
        // handled. The message counts as handled whether or not a row is found.
        if (m.WParam) {
          const DB_ID& id = *reinterpret_cast<const DB_ID*>(m.WParam);
          LocateResident(std::int64_t((std::uint64_t(id.boxID) << 32) | std::uint32_t(id.dbID)));
        }
        return true;
      case VELM_ADMIN_DISPATH_RECONNECT:
      case VELM_USER_LIST_UPDATED:
      // These events can change names or lose the thread of single changes, so everything is read
      // again, lookups included. A successful load also ends a pause in the updates.
      case kLocationsChanged: LoadInitData(); return true;
      default: break;
    }
  }
  return QWidget::event(e);
}
