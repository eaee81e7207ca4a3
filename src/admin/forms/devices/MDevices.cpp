/*
 * Shows the managed devices in a grid and lets an administrator insert, edit, delete, update and
 * regenerate them. FModel holds the working copy; Refresh() checks its conflicts, applies the
 * quick filter and takes the visible rows into FRows. The grid knows devices only as indexes into
 * FRows, so the actions turn rows into device ids before they change the model, and call Refresh()
 * afterwards. Edits stay in the working copy until ApplyChanges() passes them on. Notifications
 * from other windows and from the server arrive in event(), and the pointers to open dialogs let
 * an external change reach a dialog that is running modally.
 */
#include "forms/devices/MDevices.h"
#include "core/VelmExceptions.h"

#include <QAction>
#include <QKeyEvent>
#include <QImage>
#include <QStyle>
#include <QPainter>

#include <algorithm>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QDialog>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/AdminGlyphs.h"
#include "common/VelmDateTimeUtils.h"
#include "common/DebugOutput.h"
#include "common/VelmIni.h"
#include "core/DPServants.h"
#include "core/Globals.h"
#include "core/WindowRegistry.h"
#include "forms/devices/AddEditDevice.h"
#include "forms/devices/DeviceConflictLine.h"
#include "forms/devices/DeviceProfiles.h"
#include "forms/devices/DeviceScreenNames.h"
#include "forms/devices/DeviceUpdateConfirm.h"
#include "forms/devices/EditDevice.h"
#include "forms/devices/InternalTFTP.h"
#include "forms/devices/MDevicesSettings.h"
#include "grid/SmallDialogs.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridMediator.h"
#include "grid/VelmSpin.h"
#include "core/InternMessages.h"
#include <QCloseEvent>
#include "core/MessageDlg.h"
#include "core/CentralServices.h"
#include "core/VelmConnection.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"
#include "uilib/UTC_Mode.h"

using namespace VelmGrid;

namespace {
// Another window asks for the row of a managed device (wParam: its DB_ID); the locations and the
// DHCP configuration changed.
constexpr quint32 kMDevDeviceLocate = 2315;
constexpr quint32 kMDevLocationsChanged = 2255;
constexpr quint32 kMDevDHCPConfigChanged = 2353;
constexpr quint32 kMDevUserListUpdated = 2233;
constexpr quint32 kMDevStopProgress = 2235;
constexpr quint32 kMDevRelogin = 2321;
// The profiles dialog on a device type (wParam: the type, a QString; lParam: open its add step).
constexpr quint32 kMDevProfilesShow = 2360;

// Begin and end lines of a window operation in the device plug-in trace.
class TMDevTrace {
 public:
  // Keep the object in a named local: the END line is written by the destructor, so it also
  // appears after an early return or an exception. An unnamed temporary would write END right
  // after BEGIN.
  explicit TMDevTrace(QString operation) : FOperation(std::move(operation)) {
    __DP(QStringLiteral("DevicePlugins"), 2, QStringLiteral("TfrmMDevices.%1 BEGIN").arg(FOperation));
  }
  ~TMDevTrace() { __DP(QStringLiteral("DevicePlugins"), 2, QStringLiteral("TfrmMDevices.%1 END").arg(FOperation)); }
  // A copy would write a second END line for the same BEGIN.
  TMDevTrace(const TMDevTrace&) = delete;
  TMDevTrace& operator=(const TMDevTrace&) = delete;

 private:
  QString FOperation;
};

// Packs both halves of a DB_ID into one integer, boxID in the upper 32 bits and dbID in the lower.
// Box 1 with dbID 5 gives 0x100000005. The cast of dbID to 32 bits unsigned matters for negative
// values: without it, the sign extension of -1 would overwrite the box bits with ones.
std::int64_t mdevKey(const DB_ID& id) { return std::int64_t((std::uint64_t(id.boxID) << 32) | std::uint32_t(id.dbID)); }
// The exact inverse of mdevKey(): the upper half becomes boxID, and the lower half is read as
// signed again, so 0xFFFFFFFF comes back as -1. The two functions must change together.
DB_ID mdevUnkey(std::int64_t k) { return DB_ID{quint32(std::uint64_t(k) >> 32), qint32(std::uint32_t(k))}; }

// Runs during static initialization, so the window class can be created by name without this code
// being called directly. The comma operator discards the result of Register() and stores true. The
// factory calls Open() before it hands the window out, which means loading is normally over, or
// has failed, before the window is first shown.
const bool kRegistered = (TWindowRegistry::Register(QStringLiteral("TfrmMDevices"),
                                                    [](QWidget* owner) -> QWidget* {
                                                      auto* w = new TfrmMDevices(owner);
                                                      w->Open();
                                                      return w;
                                                    }),
                          true);
}  // namespace

// Builds the controls and their connections only; no device data is loaded here. Open() has to
// follow before the window is usable.
TfrmMDevices::TfrmMDevices(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmMDevices"));
  setWindowTitle(QStringLiteral("Managed Devices"));
  auto* layout = new QVBoxLayout(this);
  auto* tools = new QToolBar(this);
  aInsert = tools->addAction(QStringLiteral("&Insert"));
  aEdit = tools->addAction(QStringLiteral("&Edit"));
  aDelete = tools->addAction(QStringLiteral("&Delete"));
  aProfiles = tools->addAction(QStringLiteral("&Profiles..."));
  aUpdate = tools->addAction(QStringLiteral("&Update"));
  aRegenerate = tools->addAction(QStringLiteral("Regenerate configuration files"));
  aProvisioning = tools->addAction(QStringLiteral("Provisioning &Server..."));
  aHTTPSSettings = tools->addAction(QStringLiteral("&HTTPS Settings..."));
  auto* screenNames = new QMenu(this);
  screenNames->setObjectName(QStringLiteral("mnuSetScreenName"));
  for (TScreenNameFuncType rule : ScreenNameFuncTypes()) {
    QAction* item = screenNames->addAction(ScreenNameFuncCaption(rule));
    item->setData(int(rule));
    // The rule is captured by value, because the loop variable is gone by the time the item is
    // triggered.
    connect(item, &QAction::triggered, this, [this, rule] { SetScreenName(rule); });
  }
  aSetScreenName = tools->addAction(QStringLiteral("Set Screen Name to..."));
  aSetScreenName->setMenu(screenNames);
  layout->addWidget(tools);
  auto* filterRow = new QHBoxLayout;
  auto* filterLabel = new QLabel(QStringLiteral("Quick &filter:"), this);
  edQuickFilter = new QLineEdit(this);
  edQuickFilter->setObjectName(QStringLiteral("edQuickFilter"));
  edQuickFilter->setClearButtonEnabled(true);
  filterLabel->setBuddy(edQuickFilter);
  filterRow->addWidget(filterLabel);
  filterRow->addWidget(edQuickFilter, 1);
  layout->addLayout(filterRow);
  pvgDevices = new TVedavoGrid(this);
  pvgDevices->setObjectName(QStringLiteral("pvgDevices"));
  // Width, its bounds (0: none) and whether the administrator may change it.
  const struct {
    int tag;
    const char* caption;
    int width, min, max;
    bool resizeable;
  } cols[] = {{0, "", 20, 20, 20, false},
              {1, "Device ID", 120, 100, 120, true},
              {2, "Device Type", 100, 100, 120, true},
              {3, "Profile Name", 100, 100, 120, true},
              {4, "MAC Address", 100, 100, 120, true},
              {5, "Address", 100, 100, 120, true},
              {6, "Normal Location", 110, 110, 120, true},
              {8, "DHCP Start", 100, 100, 120, true},
              {9, "DHCP End", 100, 100, 120, true},
              {7, "Greeting Message", 257, 130, 0, true}};
  for (const auto& c : cols) {
    TVedavoGridColumn* col = pvgDevices->AddColumn();
    // The tag identifies a column, not its position: Greeting Message has tag 7 but stands last,
    // and the default sort below looks for tag 1. Columns can be reordered in the table as long as
    // their tags stay the same.
    col->SetTag(c.tag);
    col->SetHeaderCaption(QString::fromLatin1(c.caption));
    col->WidthConstraints()->SetMin(c.min);
    col->WidthConstraints()->SetMax(c.max);
    col->SetWidth(c.width);
    col->SetResizeable(c.resizeable);
    col->SetSortable(true);
  }
  // Sorted by device ID unless the saved grid state says otherwise.
  for (int i = 0; i < pvgDevices->Columns()->Count(); ++i)
    if (pvgDevices->Columns()->AllItems(i)->Tag() == 1) pvgDevices->Columns()->AllItems(i)->SortOrder = 0;
  // Has to come after the columns are set up, since the saved state replaces the widths and the
  // sort order given above.
  ReadGridState(pvgDevices);
  FMediator = CreateDevicesMediator(this, FModel);
  pvgDevices->SetMediator(FMediator.get());
  // Several rows may be selected; the actions follow the selection.
  pvgDevices->SetSelectionType(TSelectionType::stMultRows);
  // The selection and the current cell are watched separately, here and in OnCurrentCellChanged
  // below: the actions depend on the selected rows, the conflict text and the two "Show" actions
  // on the current one.
  pvgDevices->OnSelectionChanged = [this](TVedavoGrid*) { EnDisableEditControls(); };
  // A double click on a device (or Enter in the grid) edits it.
  pvgDevices->OnDblClickDataCell = [this](TVedavoGrid*, int, TRowData, int, int) {
    if (aEdit->isEnabled()) EditSelected();
  };
  layout->addWidget(pvgDevices, 1);
  // The grid's pop-up: the current device in the assignment or the device status window.
  aShowAssignment = new QAction(QStringLiteral("Show Assignment..."), this);
  aShowAssignment->setObjectName(QStringLiteral("aShowAssignment"));
  aShowDeviceStatus = new QAction(QStringLiteral("Show Device Status..."), this);
  aShowDeviceStatus->setObjectName(QStringLiteral("aShowDeviceStatus"));
  // With this policy Qt builds the pop-up from the grid's own action list, in the order of the
  // addAction() calls. They are the same QAction objects as on the toolbar, so enabling one in
  // EnDisableEditControls() affects both places.
  pvgDevices->setContextMenuPolicy(Qt::ActionsContextMenu);
  // The pop-up holds the window's actions on devices, then the two windows to show a device in.
  for (QAction* a : {aInsert, aEdit, aDelete, aProfiles, aUpdate, aRegenerate, aSetScreenName}) pvgDevices->addAction(a);
  auto* separator = new QAction(this);
  separator->setSeparator(true);
  pvgDevices->addAction(separator);
  pvgDevices->addAction(aShowAssignment);
  pvgDevices->addAction(aShowDeviceStatus);
  connect(aShowAssignment, &QAction::triggered, this, [this] { ShowInWindow(QStringLiteral("TfrmUserDevAssign")); });
  connect(aShowDeviceStatus, &QAction::triggered, this, [this] { ShowInWindow(QStringLiteral("TfrmDeviceStatus")); });
  pvgDevices->OnCurrentCellChanged = [this](TVedavoGrid*) { EnDisableEditControls(); };
  frameConflictLine = new TframeConflictLine(this);
  frameConflictLine->SetComposeConflictMessage(false);  // the window composes its own status
  layout->addWidget(frameConflictLine);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(QStringLiteral("Stagger sending phone update messages by "), this));
  velmseStagger = new TVelmSpinEdit(this);
  velmseStagger->setObjectName(QStringLiteral("velmseStagger"));
  velmseStagger->SetMinValue(10);
  velmseStagger->SetMaxValue(255);
  velmseStagger->setFixedSize(64, 22);  // the spin edit gives a layout no size of its own
  bottom->addWidget(velmseStagger);
  bottom->addWidget(new QLabel(QStringLiteral("seconds"), this));
  bottom->addStretch(1);
  btnApply = new QPushButton(QStringLiteral("&Apply"), this);
  btnClose = new QPushButton(QStringLiteral("&Close"), this);
  bottom->addWidget(btnApply);
  bottom->addWidget(btnClose);
  layout->addLayout(bottom);

  connect(aInsert, &QAction::triggered, this, [this] { InsertDevices(); });
  // Each change of the text rebuilds the rows, which also clears the grid's selection.
  connect(edQuickFilter, &QLineEdit::textChanged, this, [this] { Refresh(); });
  pvgDevices->installEventFilter(this);
  edQuickFilter->installEventFilter(this);
  connect(aEdit, &QAction::triggered, this, [this] { EditSelected(); });
  connect(aDelete, &QAction::triggered, this, [this] { DeleteSelected(); });
  connect(aProfiles, &QAction::triggered, this, [this] { ShowProfiles(); });
  connect(aUpdate, &QAction::triggered, this, [this] { UpdateSelected(0, true); });
  connect(aRegenerate, &QAction::triggered, this, [this] { RegenerateSelected(); });
  connect(aProvisioning, &QAction::triggered, this, [this] { ShowProvisioningServerDialog(this); });
  connect(aHTTPSSettings, &QAction::triggered, this, [this] { ShowHTTPSSettings(); });
  connect(btnApply, &QPushButton::clicked, this, [this] { ApplyChanges(false); });
  // The button has two roles, matching its caption. With unapplied changes it is Cancel: after
  // confirmation the working copy is loaded again and the window stays open. Only without changes
  // does it close the window.
  connect(btnClose, &QPushButton::clicked, this, [this] {
    if (FModel.Changed() && DiscardConfirmed()) {
      FModel.Load(true);
      Refresh();
    } else if (!FModel.Changed()) {
      close();
    }
  });
  qtvcl::MessageBus::RegisterWindow(this);
  // Open() sets the stored stagger value while bInitLoad is true. Without this check, that
  // assignment alone would mark the model as changed and enable Apply.
  velmseStagger->OnChange = [this](QObject*) {
    if (bInitLoad) return;
    FModel.SetChanged(true);
    EnDisableEditControls();
  };
  (void)kRegistered;
}

TfrmMDevices::~TfrmMDevices() {
  TMDevTrace trace(QStringLiteral("FormDestroy()"));
  // Widths and sort state for the next session; a settings file that refuses them changes nothing.
  try {
    SaveGridState(pvgDevices);
  } catch (const std::exception&) {
  }
  // The grid is a child widget and is destroyed by the QWidget base, after the members of this
  // class. Detaching the mediator first keeps the grid from holding a pointer to a destroyed
  // FMediator in between.
  pvgDevices->SetMediator(nullptr);
}

bool TfrmMDevices::CanModifyDevices() const { return HasEditRight(7); }

void TfrmMDevices::Open() {
  TMDevTrace trace(QStringLiteral("FormCreate()"));
  // Stays true when loading fails. showEvent() then closes the window as soon as it appears, and
  // closeEvent() lets it go without asking about changes.
  bInitLoad = true;
  try {
    FModel.Load(false);
  } catch (const std::exception& e) {
    // The window cannot work without the lists: it closes once it is shown.
    ShowErrorDlg(QString::fromLocal8Bit(e.what()));
    // Normally the window is not visible yet and showEvent() does the closing. This covers a call
    // on a window already on screen; the zero timer lets the current call finish before close()
    // runs.
    if (isVisible()) QTimer::singleShot(0, this, &QWidget::close);
    return;
  }
  FLoadedStagger = PhoneUpdateStaggering();
  velmseStagger->SetValue(FLoadedStagger);
  TVelmIPAddressCollection::GetInstance().ForceRefresh();
  // The default profiles: created or refreshed in the working copy and stored at once; without
  // the right to modify devices they stay unapplied in the working copy.
  if (FModel.CheckDefaultProfiles(DPMod_TypesWithDefaultProfile()) && CanModifyDevices())
    ApplyChanges(true, QStringLiteral("Updating default profiles..."));
  // Cleared only after the default profiles are applied: until then ApplyChanges() sends no
  // stagger value from the spin edit and leaves out its own Refresh(), which follows here once for
  // everything.
  bInitLoad = false;
  Refresh();
  pvgDevices->Sort();
}

// The way back to a consistent window after any change of the model or the filter. Indexes into
// FRows taken before this call are no longer valid: a device at index 5 may stand at index 2 once
// the filter hides three rows before it. Callers that want to find a device again must keep its
// id.
void TfrmMDevices::Refresh() {
  FModel.CheckConflicts();
  FRows.clear();
  FModel.ApplyFilter(edQuickFilter->text());
  FRows = FModel.VisibleRows();
  // Rows may have moved: no row stays selected.
  pvgDevices->ClearSelection();
  pvgDevices->UpdateRowCount();
  pvgDevices->viewport()->update();
  EnDisableEditControls();
}

// Sets the conflict line, the actions and the buttons from the present state. It changes no data,
// so it can be called whenever the selection, the rights, the changed flag or FMassOperation may
// have changed.
void TfrmMDevices::EnDisableEditControls() {
  int level = 0;
  const QString status = FModel.ConflictStatus(&level);
  // The current device's first conflict beside the status; the status alone without one.
  const int cur = CurrentRowIndex();
  // The current row comes from the grid and can be -1 or lie beyond a list that has just become
  // shorter, so both bounds are checked before FRows is read.
  const QString device = cur >= 0 && cur < int(FRows.size()) ? FModel.DeviceConflictText(FRows[std::size_t(cur)].Id) : QString();
  frameConflictLine->lbConflictDescription->setVisible(!device.isEmpty());
  if (!device.isEmpty()) {
    frameConflictLine->lbConflictDescription->setText(status);
    // Gives the label its new geometry now, before UpdateConflict() runs, rather than at a later
    // pass of the event loop.
    if (frameConflictLine->layout()) frameConflictLine->layout()->activate();
  }
  frameConflictLine->UpdateConflict(level, 0, device, status);
  const bool modify = CanModifyDevices();
  // SelectedRows() falls back to the current row, so this is also true when nothing is selected
  // but the cursor stands on a device.
  const bool current = !SelectedRows().empty();
  aDelete->setEnabled(modify && current);
  const bool view = HasViewRight(7);
  aEdit->setEnabled(view && current);
  aInsert->setEnabled(modify && !FMassOperation);
  aProvisioning->setEnabled(modify && !FMassOperation);
  aProfiles->setEnabled(view && !FMassOperation);
  aSetScreenName->setEnabled(modify);
  aRegenerate->setEnabled(modify && current && !FModel.HasErrors());
  // One unsuitable row turns the action off for the whole selection: with three rows selected, a
  // single one that lacks SupportsUpdate or has Conflict 0 is enough to disable Update.
  bool updatable = modify && current;
  for (int r : SelectedRows())
    if (!FRows[std::size_t(r)].SupportsUpdate || FRows[std::size_t(r)].Conflict == 0) updatable = false;
  aUpdate->setEnabled(updatable && !FMassOperation);
  // Only a stored device is known to the other windows; analog ports have no registration.
  const TMDeviceRow* row = cur >= 0 && cur < int(FRows.size()) ? &FRows[std::size_t(cur)] : nullptr;
  aShowAssignment->setEnabled(row && row->Stored);
  aShowDeviceStatus->setEnabled(row && row->Stored && !FModel.IsAnalogType(row->DeviceType));
  btnApply->setEnabled(FModel.Changed() && modify && !FModel.HasErrors() && !FMassOperation);
  btnClose->setEnabled(!FMassOperation);
  // These three were set above without regard to a running batch, so this override must stay
  // behind those lines.
  if (FMassOperation)
    for (QAction* a : {aEdit, aDelete, aRegenerate}) a->setEnabled(false);
  btnClose->setText(FModel.Changed() ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
}

void TfrmMDevices::SelectRows(const std::vector<int>& rows) {
  if (!rows.empty()) GoToRow(rows.front());
  // The selection is set last, so that moving the current row cannot leave a different selection
  // behind.
  SelectGridRows(rows);
}

void TfrmMDevices::SelectGridRows(const std::vector<int>& rows) {
  // The grid's own selection: the next click or key of the administrator replaces it.
  std::vector<TRowData> data;
  for (int r : rows) data.push_back(TVedavoGridMediator::IntToRowData(r, -1));
  pvgDevices->SetSelectedRowsData(&data, true);
  EnDisableEditControls();
}

// Returns an index into FRows, not the grid's displayed row number; the two differ when the grid
// is sorted. The result is -1 when there is no current row. The upper bound is not checked here,
// so callers compare it with FRows.size().
int TfrmMDevices::CurrentRowIndex() const {
  if (pvgDevices->DataRow() < 0) return -1;
  const TRowData data = pvgDevices->CurrentRowData();
  return data ? TVedavoGridMediator::RowDataToInt(data, -1) : -1;
}

bool TfrmMDevices::ShowHTTPSSettings() {
  // The certificate management window on its HTTPS page, modal.
  std::unique_ptr<QWidget> w(TWindowRegistry::Create(QStringLiteral("TfrmCertManagement"), this));
  auto* dlg = qobject_cast<QDialog*>(w.get());
  if (!dlg) return false;
  // The page is found by its caption. If the captions do not match, no error is raised and the
  // dialog simply opens on the page it starts with.
  if (auto* pages = dlg->findChild<QTabWidget*>(QStringLiteral("pcCertificates")))
    for (int i = 0; i < pages->count(); ++i)
      if (pages->tabText(i) == QLatin1String("HTTPS Server Settings")) pages->setCurrentIndex(i);
  qtvcl::DialogRunner::ExecModal(dlg);
  return true;
}

// Searches the visible rows only: a device hidden by the quick filter is not found, the result is
// false and the present selection stays as it was.
bool TfrmMDevices::LocateDevice(std::int64_t id) {
  for (std::size_t i = 0; i < FRows.size(); ++i) {
    if (FRows[i].Id != id) continue;
    pvgDevices->ClearSelection();
    GoToRow(int(i));
    SelectGridRows({int(i)});
    return true;
  }
  return false;
}

bool TfrmMDevices::ShowInWindow(const QString& windowClass) {
  const int cur = CurrentRowIndex();
  // Repeats the condition that enables the two actions, since the method can also be called
  // without them.
  if (cur < 0 || cur >= int(FRows.size()) || !FRows[std::size_t(cur)].Stored) return false;
  const DB_ID id = mdevUnkey(FRows[std::size_t(cur)].Id);
  QWidget* w = TWindowRegistry::Invoke(windowClass, window());
  if (!w) return false;
  NotifyOneFormWithID(w, kMDevDeviceLocate, 0, id);
  return true;
}

void TfrmMDevices::ProcessExternalChanges(const TAdminUINotification* notice, const TExternalChangeDescr* changes) {
  if (!notice) return;
  TMDevTrace trace(QStringLiteral("ProcessExternalChanges()"));
  // The model takes the change in first; its result says which lists were touched, and the steps
  // below depend on that.
  TMDevicesExternalChange change = FModel.ProcessExternalChanges(notice, changes);
  // An open profiles dialog takes the change into its own list, which then speaks for the profiles.
  if (FProfilesDialog && change.Profiles) {
    const TDeviceProfilesModel::TExternalResult r = FProfilesDialog->ProcessExternalChanges(notice);
    change.ProfileResult = {r.Changed, r.Deleted, r.DelChanged, 0};
    // With the dialog open, its list decides whether profile edits remain, while device edits are
    // still the model's to report. Either one keeps the flag set.
    change.StillChanged = r.StillChanged || FModel.DevicesChanged();
  }
  const bool devicesOrProfiles = change.Devices || change.Profiles;
  if (devicesOrProfiles) {
    // An open wizard or editor ends.
    if (FAddEditDeviceDialog) FAddEditDeviceDialog->ProcessExternalChanges();
    if (FEditDeviceDialog) FEditDeviceDialog->ProcessExternalChanges();
    // The plug-ins' verdicts again: profiles, devices with profiles, devices without.
    try {
      // The three checks share one handler: an exception in one skips those after it, but the
      // Refresh() below still runs.
      UpdateProfilesInternalConflicts(FModel);
      UpdateDevicesInternalConflicts(FModel, FModel.DeviceIds());
      UpdateSimpleDevicesInternalConflicts(FModel);
    } catch (const std::exception& e) {
      ShowErrorDlg(QString::fromLocal8Bit(e.what()));
    }
  }
  Refresh();
  if (!devicesOrProfiles) return;
  QString message = TMDevicesModel::ComposeExternalChangesMessage(change);
  if (message.isEmpty()) return;
  // The request to review is added only while local changes remain. "residuary " is put in when
  // the device or profile result is not empty, giving "your residuary changes"; otherwise the text
  // reads "your changes".
  if (change.StillChanged)
    message += QStringLiteral("\r\nPlease review your %1changes in order to maintain configuration consistency or rollback them all.")
                   .arg(change.DeviceResult.NonEmpty() || change.ProfileResult.NonEmpty() ? QStringLiteral("residuary ")
                                                                                          : QString());
  // Without unapplied changes the grid follows silently.
  if (FModel.Changed())
    ShowInfoDlg(message);
}

void TfrmMDevices::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  frameConflictLine->RefreshHints();
}

void TfrmMDevices::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Opening failed: the window goes again.
  if (bInitLoad) QTimer::singleShot(0, this, &QWidget::close);
}

void TfrmMDevices::closeEvent(QCloseEvent* e) {
  // Unapplied changes are given up only when the administrator agrees (a broken connection lets
  // the window close at once).
  if (!bInitLoad && FModel.Changed() && !ConnectionBroken()) {
    if (!DiscardConfirmed()) {
      e->ignore();
      return;
    }
    FModel.Load(true);
    Refresh();
  }
  QWidget::closeEvent(e);
}

// Handles the messages delivered through RegisterWindow(). Several carry pointers in WParam and
// LParam, which must stay valid until the handler returns; the sender keeps ownership. Messages
// not listed go on to QWidget.
bool TfrmMDevices::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    const qtvcl::BusMessage& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
    switch (m.Msg) {
      case kMDevDeviceLocate:
        if (m.WParam) LocateDevice(mdevKey(*reinterpret_cast<const DB_ID*>(m.WParam)));
        return true;
      case VELM_EXT_CHANGE_NOTIFICATION:
        ProcessExternalChanges(reinterpret_cast<const TAdminUINotification*>(m.WParam),
                               reinterpret_cast<const TExternalChangeDescr*>(m.LParam));
        return true;
      case VELM_ADMIN_DISPATH_RECONNECT:
        // A reconnect discards unapplied changes.
        FModel.Load(true);
        Refresh();
        return true;
      case kMDevLocationsChanged:
        // Assigning the new mediator destroys the old one, so the grid must let go of it first and
        // gets the new one only afterwards.
        pvgDevices->SetMediator(nullptr);
        FMediator = CreateDevicesMediator(this, FModel);
        pvgDevices->SetMediator(FMediator.get());
        Refresh();
        return true;
      case kMDevDHCPConfigChanged:
        Refresh();
        return true;
      case kMDevUserListUpdated: {
        TMDevTrace trace(QStringLiteral("RebuildIdxs_ErrCheck_Refresh()"));
        FModel.RebuildIndexes();
        Refresh();
        return true;
      }
      case kMDevRelogin:
        // The rows stay as they are; only the edit and view rights are asked for again and the
        // controls set to match.
        EnDisableEditControls();
        return true;
      case kMDevStopProgress:
        // Only sets a flag. A batch in InsertDevices() reads it after each step, once
        // processEvents() has delivered this message.
        FStopAdding = true;
        return true;
      case kMDevProfilesShow:
        // A null WParam means no particular device type; ShowProfiles() then goes by the current
        // device.
        ShowProfiles(m.WParam ? *reinterpret_cast<const QString*>(m.WParam) : QString(), m.LParam != 0);
        return true;
      default:
        break;
    }
  }
  return QWidget::event(e);
}

// Returns the selected rows as ascending indexes into FRows, leaving out empty and out-of-range
// entries. The first element is therefore the lowest index, which need not be the topmost selected
// row of a sorted grid.
std::vector<int> TfrmMDevices::GridSelectedRows() const {
  std::vector<TRowData> data;
  pvgDevices->GetSelectedRowsData(&data);
  std::vector<int> rows;
  for (TRowData d : data) {
    const int i = d ? TVedavoGridMediator::RowDataToInt(d, -1) : -1;
    if (i >= 0 && i < int(FRows.size())) rows.push_back(i);
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The explicit selection wins; without one, the current row counts as selected. With rows 2 and 4
// selected and the cursor on 7 the result is {2, 4}; with none selected it is {7}.
std::vector<int> TfrmMDevices::SelectedRows() const {
  if (std::vector<int> rows = GridSelectedRows(); !rows.empty()) return rows;
  const int row = CurrentRowIndex();
  if (row >= 0 && row < int(FRows.size())) return {row};
  return {};
}

// Takes an index into FRows and moves the cursor to wherever the grid shows it: index 0 may be
// displayed as row 3 after sorting. If the grid does not find the row, the index itself is used.
void TfrmMDevices::GoToRow(int index) {
  // The grid may be sorted: its row of that device.
  const int shown = pvgDevices->FindDataRow(TVedavoGridMediator::IntToRowData(index, -1));
  pvgDevices->SetDataRow(shown >= 0 ? shown : index);
}

// Returns true only when the model reports success; every failure is turned into false here, so
// callers need no handler for these exceptions. After a return the rows have usually been rebuilt.
bool TfrmMDevices::ApplyChanges(bool force, const QString& progressCaption) {
  __DP(QStringLiteral("DevicePlugins"), 2, QStringLiteral("TfrmMDevices.ApplyChanges() BEGIN"));
  QString error;
  // While the window opens, the model gets -1 in place of a stagger value; later it gets the
  // number on screen, between 10 and 255.
  const int stagger = bInitLoad ? -1 : velmseStagger->GetValue();
  bool ok = false;
  // Holds a reference to ok, so the END line shows the value at the moment of leaving. The returns
  // from the handlers are covered too: ok is still false there because Apply() threw before the
  // assignment.
  struct EndTrace {
    const bool& Ok;
    ~EndTrace() {
      __DP(QStringLiteral("DevicePlugins"), 2,
           QStringLiteral("TfrmMDevices.ApplyChanges() END - Result is %1").arg(Ok ? QStringLiteral("Yes") : QStringLiteral("No")));
    }
  } endTrace{ok};
  // The handlers go from the special cases to std::exception. Their order decides what happens to
  // the working copy: it is kept after a lost connection or a general error, but reloaded after a
  // refusal by the server.
  try {
    ok = FModel.Apply(force, stagger, &error, progressCaption);
  } catch (const ECommunicationError&) {
    // The connection-loss handling speaks for itself; the working copies stay as they are.
    return false;
  } catch (const EVelmDllException& e) {
    // The server refused: its message, then everything again from the server.
    ShowErrorDlg(QString::fromLocal8Bit(e.what()));
    // The reload can fail as well. That is ignored because the refusal has already been shown, and
    // Refresh() still brings the grid in line with whatever the model holds.
    try {
      FModel.Load(true);
    } catch (...) {
    }
    Refresh();
    return false;
  } catch (const std::exception& e) {
    ShowErrorDlg(QString::fromLocal8Bit(e.what()));
    return false;
  }
  // Apply() can also report a problem as text without throwing; ok is returned separately from it.
  if (!error.isEmpty())
    ShowErrorDlg(error);
  if (!bInitLoad) Refresh();
  return ok;
}

void TfrmMDevices::InsertDevice(std::int64_t profileId, const QString& uniqueId, const QString& mac) {
  FModel.AddDevice(profileId, uniqueId, mac);
  Refresh();
}

int TfrmMDevices::SetScreenName(int rule) {
  // Pending events run before the selection is read, so the ids below reflect whatever those
  // events changed.
  QCoreApplication::processEvents();
  // Ids are kept instead of row numbers because the Refresh() below renumbers the rows.
  std::vector<std::int64_t> ids;
  for (int r : SelectedRows()) ids.push_back(FRows[std::size_t(r)].Id);
  if (ids.empty()) return 0;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  // Override cursors are stacked, so each one set must be restored exactly once; the destructor
  // does this on every way out.
  struct Restore {
    ~Restore() { QGuiApplication::restoreOverrideCursor(); }
  } restore;
  int changed = 0;
  try {
    changed = FModel.SetScreenNames(ids, rule);
  } catch (const std::exception& e) {
    ShowErrorDlg(QString::fromLocal8Bit(e.what()));
  }
  // The same devices stay selected.
  const int current = CurrentRowIndex();
  const std::int64_t currentId = current >= 0 && current < int(FRows.size()) ? FRows[std::size_t(current)].Id : 0;
  Refresh();
  std::vector<int> keep;
  for (int r = 0; r < int(FRows.size()); ++r)
    if (std::find(ids.begin(), ids.end(), FRows[std::size_t(r)].Id) != ids.end()) keep.push_back(r);
  for (int r = 0; r < int(FRows.size()); ++r)
    if (FRows[std::size_t(r)].Id == currentId) GoToRow(r);
  SelectGridRows(keep);
  return changed;
}

void TfrmMDevices::DeleteSelected() {
  TMDevTrace trace(QStringLiteral("aDeleteExecute()"));
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  const QString question = rows.size() == 1
                               ? QStringLiteral("Are you sure you want to delete the %1 \"%2\"?")
                                     .arg(QStringLiteral("device"), FRows[std::size_t(rows[0])].UniqueID)
                               : QStringLiteral("Delete %1 selected devices?").arg(rows.size());
  if (ShowWarningQuestionDlg(question) != mrYes) return;
  // The ids are collected before the model changes, since the indexes in FRows mean nothing
  // afterwards.
  std::vector<std::int64_t> ids;
  for (int r : rows) ids.push_back(FRows[std::size_t(r)].Id);
  FModel.DeleteDevices(ids);
  Refresh();
}

void TfrmMDevices::UpdateSelected(std::uint32_t delaySeconds, bool askWhen) {
  TMDevTrace trace(QStringLiteral("aUpdateExecute()"));
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  // The administrator confirms once in either case: with unapplied changes the question is whether
  // to apply them, and only a successful ApplyChanges() goes on; without changes it is a plain
  // confirmation of the update.
  if (FModel.Changed()) {
    if (FModel.HasErrors()) {
      ShowErrorDlg(QStringLiteral("You should apply the changes you made before resetting the phones, but they cannot be applied "
                                  "due to pending errors.\r\nPlease fix all errors before updating the phones."));
      return;
    }
    if (ShowQuestionDlg(QStringLiteral("You should apply the changes you made before resetting the "
                                       "phones.\r\nDo you want to apply them now?")) != mrYes ||
        !ApplyChanges(false))
      return;
  } else {
    const QString q = rows.size() == 1
                          ? QStringLiteral("Do you want do update device \"%1\" configuration?").arg(FRows[std::size_t(rows[0])].UniqueID)
                          : QStringLiteral("Do you want do update the configuration of %1 selected devices?").arg(rows.size());
    if (ShowQuestionDlg(q) != mrYes) return;
  }
  std::vector<std::int64_t> ids;
  for (int r : rows)
    if (r < int(FRows.size()) && FRows[std::size_t(r)].Stored) ids.push_back(FRows[std::size_t(r)].Id);
  if (ids.empty()) return;
  // In UI-test mode no dialog appears and the delay given by the caller is used.
  if (askWhen && !CMN_Is_UTC_Mode(nullptr)) {
    TdlgDeviceUpdateConfirm when(this);
    if (qtvcl::DialogRunner::ExecModal(&when) != QDialog::Accepted) return;
    // The limit at 0 matters because of the unsigned type: -1 would otherwise become 4294967295
    // seconds.
    delaySeconds = std::uint32_t(std::max(0, when.GetSecondsToUpdate()));
  }
  try {
    FModel.UpdateDevices(ids, delaySeconds);
    // The time shown is the local clock plus the delay: 90 seconds at 14:00:00 gives 14:01:30. A
    // delay of 0 gets the message without a time.
    const QString info = delaySeconds > 0
                             ? QStringLiteral("The command to update the devices will be sent on %1 (local PC time)")
                                   .arg(DateTimeToStr(QDateTime::currentDateTime().addSecs(delaySeconds)))
                             : QStringLiteral("The command to update the devices has been sent");
    ShowInfoDlg(info);
  } catch (const std::exception&) {
    ShowErrorDlg(QStringLiteral("Device configurations update failed"));
  }
}

void TfrmMDevices::RegenerateSelected() {
  // Uses the grid's selection without the fallback to the current row, unlike the other actions on
  // devices.
  const std::vector<int> selected = GridSelectedRows();
  if (selected.empty()) return;  // the selected rows only
  if (FModel.HasErrors()) {
    // Titled with the action's caption when shown.
    if (CMN_Is_UTC_Mode(nullptr))
      ShowWarningDlg(QStringLiteral("Please fix errors before continuing."));
    else
      qtvcl::DialogRunner::MessageBox(this, QMessageBox::Warning, aRegenerate->text(),
                                      QStringLiteral("Please fix errors before continuing."), QMessageBox::Ok);
    return;
  }
  // An enabled Apply button stands for changes that could be applied right now. The question is
  // asked because the apply below stores those edits together with the regeneration.
  if (btnApply->isEnabled() &&
      VelmMessageDlg(QStringLiteral("Changes must be applied before continuing. Apply changes now?"), mtConfirmation,
                     mbOK | mbCancel, 0) != mrOk)
    return;
  std::vector<std::int64_t> ids;
  for (int r : selected) ids.push_back(FRows[std::size_t(r)].Id);
  // The marks only take effect through the ApplyChanges() that follows, so regeneration shares its
  // error handling. The success message is left out when that call fails.
  FModel.MarkForRegeneration(ids);
  if (!ApplyChanges(false)) return;
  ShowInfoDlg(QStringLiteral("Operation completed successfully."));
}

bool TfrmMDevices::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Typing in the grid continues the quick filter. Keys with Alt or Ctrl are left alone so that
    // shortcuts keep working.
    if (watched == pvgDevices && !(key->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
      const QString text = key->text();
      if (text.size() == 1 && text[0].isLetterOrNumber()) {
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        edQuickFilter->setFocus();
        // Without Shift the character is made lower case, so "A" typed with Caps Lock on is added
        // as "a", while Shift+A stays "A". setText() triggers textChanged and with it the
        // filtering; returning true keeps the grid from handling the same key.
        edQuickFilter->setText(edQuickFilter->text() + (shift ? text : text.toLower()));
        edQuickFilter->setCursorPosition(int(edQuickFilter->text().size()));
        return true;
      }
    }
    if (watched == pvgDevices && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && aEdit->isEnabled()) {
      EditSelected();
      return true;
    }
    // The key only moves the focus to the grid and is used up by that; the current row moves with
    // the next key press.
    if (watched == edQuickFilter && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
      pvgDevices->setFocus();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

bool TfrmMDevices::InsertDevices() {
  TMDevTrace trace(QStringLiteral("aInsertExecute()"));
  if (LoadedPedModules().isEmpty()) {
    ShowErrorDlg(QStringLiteral("No device plugin modules are loaded"));
    return false;
  }
  const std::vector<int> rows = SelectedRows();
  TdlgAddEditDevice dlg(FModel, this);
  // The wizard starts with the device type of the first selected row, or with none when the grid
  // has no current device.
  dlg.InitAddDialog(rows.empty() ? QString() : FRows[std::size_t(rows[0])].DeviceType);
  FAddEditDeviceDialog = &dlg;
  const bool ok = qtvcl::DialogRunner::ExecModal(&dlg) == QDialog::Accepted;
  FAddEditDeviceDialog = nullptr;
  std::vector<std::int64_t> made;
  if (ok) {
    // Batches show their progress; Cancel (or the stop message) stops them before the next device.
    // Meanwhile the actions that change the lists are disabled.
    VelmGrid::TdlgProgress progress(this);
    progress.setWindowModality(Qt::ApplicationModal);
    FStopAdding = false;
    FMassOperation = true;
    // Cleared at the end of this block even when something throws, and before the Refresh() after
    // it, which is what enables the actions again.
    struct EndBatch {
      TfrmMDevices* W;
      ~EndBatch() { W->FMassOperation = false; }
    } endBatch{this};
    EnDisableEditControls();
    // The progress dialog is the context object, so the connection ends together with it.
    connect(progress.CancelButton(), &QPushButton::clicked, &progress, [this] { FStopAdding = true; });
    // Called by the model between devices; false tells it to stop. processEvents() is needed for a
    // click on Cancel or the stop message to arrive at all, since the batch runs in the user
    // interface thread.
    const auto step = [&] {
      progress.StepIt();
      QCoreApplication::processEvents();
      return !FStopAdding;
    };
    try {
      switch (dlg.Mode()) {
        case admSingle:
          FModel.DeviceEdited(dlg.SingleDeviceId());
          made = {dlg.SingleDeviceId()};
          break;
        case admMultiple: {
          const QStringList macs = dlg.MacAddresses();
          progress.StartProgress(int(macs.size()), QStringLiteral("Creating Devices ..."), true);
          // Each device of the list lets its plug-in's frame, run unseen, write what it derives.
          made = FModel.CreateMultipleDevices(dlg.RangeProfile(), macs, dlg.AutoFill(), step);
          for (std::int64_t id : made)
            if (std::unique_ptr<TDeviceEditSession> session = FModel.EditSession(id)) TDummyEditDevice::ForceSave(*session);
          break;
        }
        case admRange:
          progress.StartProgress(dlg.RangeCount(), QStringLiteral("Creating Devices ..."), true);
          // The wizard's device is the template; its unique id is the prefix.
          made = FModel.CreateDeviceRangeFromTemplate(dlg.SingleDeviceId(), dlg.RangeStart(), dlg.RangeCount(),
                                                      dlg.GetVelmSlave_id(), step);
          break;
      }
    } catch (const std::exception& e) {
      // The batch ends; the devices made so far stay.
      ShowErrorDlg(QString::fromLocal8Bit(e.what()));
    }
    progress.StopProgress();
    // The plug-ins' verdicts on the new devices (of a batch), each profile prepared once.
    if (dlg.Mode() != admSingle && !made.empty()) {
      try {
        UpdateDevicesInternalConflicts(FModel, made);
      } catch (const std::exception& e) {
        ShowErrorDlg(QString::fromLocal8Bit(e.what()));
      }
    }
    // Set after a stopped or failed batch too, because the devices made up to then remain in the
    // working copy and still have to be applied.
    FModel.SetChanged(true);
  }
  Refresh();
  // The new devices are selected; the first one's row becomes current, then the last one's.
  if (!made.empty()) {
    // New devices that the quick filter hides have no row and are left out. If the first or last
    // one is hidden, its index stays -1 and the cursor is not moved for it.
    std::vector<int> keep;
    int first = -1, last = -1;
    for (int r = 0; r < int(FRows.size()); ++r) {
      const std::int64_t id = FRows[std::size_t(r)].Id;
      if (std::find(made.begin(), made.end(), id) == made.end()) continue;
      keep.push_back(r);
      if (id == made.front()) first = r;
      if (id == made.back()) last = r;
    }
    if (first >= 0) GoToRow(first);
    if (made.size() > 1 && last >= 0) GoToRow(last);
    SelectGridRows(keep);
  }
  return ok;
}

// Edits one device even when several are selected: the one with the lowest row index. The result
// is true once the dialog was accepted, also if taking over the edit reported an error.
bool TfrmMDevices::EditSelected() {
  TMDevTrace trace(QStringLiteral("aEditExecute()"));
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return false;
  const std::int64_t id = FRows[std::size_t(rows[0])].Id;
  const QString type = FRows[std::size_t(rows[0])].DeviceType;
  if (!DP_Available(type)) {
    ShowErrorDlg(QStringLiteral("There is no loaded device plugin to support editing of %1 device").arg(type));
    return false;
  }
  // A type that works with profiles cannot be edited before it has one. The profiles dialog opens
  // for that type, and the edit has to be started again afterwards.
  if (DP_HasProfile(type) && FModel.ProfilesOfType(type).empty()) {
    ShowWarningDlg(QStringLiteral("You need to create %1 profiles first!").arg(type));
    ShowProfiles(type);
    return false;
  }
  std::unique_ptr<TDeviceEditSession> session = FModel.EditSession(id);
  if (!session) return false;
  TdlgEditDevice dlg(this);
  // Lets the dialog validate while it is open, writing the outcome straight into the model's
  // conflict entry for that device. The entry is looked up at each call, and validation is skipped
  // when there is none.
  dlg.OnValidateDevice = [this](TDeviceEditSession& s, IDevicePluginServant* servant) {
    if (TConflictDetails* c = FModel.DeviceConflictSlot(s.Id)) ValidateSessionDevice(s, servant, *c);
  };
  if (!dlg.InitEditDialog(*session)) return false;
  FEditDeviceDialog = &dlg;
  const bool accepted = qtvcl::DialogRunner::ExecModal(&dlg) == QDialog::Accepted;
  FEditDeviceDialog = nullptr;
  if (!accepted) return false;
  try {
    FModel.DeviceEdited(id);
  } catch (const EVelmError& e) {
    ShowErrorDlg(QStringLiteral("%1. Device ID : %2").arg(QString::fromLocal8Bit(e.what()), FRows[std::size_t(rows[0])].UniqueID));
  }
  Refresh();
  return true;
}

void TfrmMDevices::ShowProfiles(const QString& deviceType, bool addAtOnce) {
  TMDevTrace trace(QStringLiteral("ShowProfiles()"));
  const QList<TPedModule> modules = LoadedPedModules();
  // Refuses only if both are missing: existing profiles can still be shown without a plug-in, and
  // a plug-in with profiles can be used to create the first one.
  if (FModel.PedProfiles().isEmpty() &&
      std::none_of(modules.begin(), modules.end(), [](const TPedModule& m) { return m.HasProfiles; })) {
    ShowErrorDlg(QStringLiteral("There are no profiles created and no device plugin modules with profiles are loaded"));
    return;
  }
  // The dialog works on this separate model. FModel takes over its profiles only after an accepted
  // dialog with changes; otherwise they are dropped when the method ends.
  std::unique_ptr<TDeviceProfilesModel> model = FModel.ProfilesForDialog();
  bool accepted = false;
  {
    // The dialog lets go of the profile it edits before the profiles move to this window.
    TdlgDeviceProfiles dlg(*model, LoadedPedModules(), CanModifyDevices(), this);
    // On the given type, else on the current device's profile, else on its type.
    const std::vector<int> rows = SelectedRows();
    // Points into FRows, so it is valid only until the next Refresh(). It is therefore used for
    // InitDialog() alone and not after the modal loop, in which messages may rebuild the rows.
    const TMDeviceRow* current = rows.empty() ? nullptr : &FRows[std::size_t(rows[0])];
    if (deviceType.isEmpty() && current && current->ProfileId != 0)
      dlg.InitDialog(current->ProfileId);
    else
      dlg.InitDialog(!deviceType.isEmpty() ? deviceType : current ? current->DeviceType : QString(), addAtOnce);
    // The timer fires inside the event loop that ExecModal() starts, so the add step begins on a
    // running dialog. With &dlg as its context, it cannot fire after the dialog is gone.
    if (addAtOnce) QTimer::singleShot(0, &dlg, [&dlg] { dlg.AddProfile(); });
    FProfilesDialog = &dlg;
    accepted = qtvcl::DialogRunner::ExecModal(&dlg) == QDialog::Accepted;
    FProfilesDialog = nullptr;
  }
  if (accepted && model->Changed()) {
    // The devices of changed profiles get their plug-ins' verdicts again, each profile prepared once.
    const std::vector<std::int64_t> recheck = FModel.TakeProfilesFromDialog();
    if (!recheck.empty()) {
      try {
        UpdateDevicesInternalConflicts(FModel, recheck);
      } catch (const std::exception& e) {
        ShowErrorDlg(QString::fromLocal8Bit(e.what()));
      }
    }
    Refresh();
  }
}
