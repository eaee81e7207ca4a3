/*
 * Lets an administrator edit the list of VelmWren slaves in a private copy, FMaster, and work with
 * one unit at a time on four further tabs. The grid reaches the copy through TGroupGridMediator,
 * whose rows are plain TVelmSlave pointers, and UpdateControls compares the copy with
 * GlobalVelmMaster() to decide what the buttons offer. "&Apply" stores the copy and the detached
 * analog devices in one transaction, while clock and log settings go to the unit through "&Synch
 * to Velm". Messages from the bus arrive in event() and reload, merge or repaint. FSelectedId
 * carries the chosen row from one unit tab to the next.
 */
#include "forms/cluster/GroupVelmWren.h"
#include "forms/cluster/ClusterCommon.h"

#include "common/AdminGlyphs.h"

#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "core/CentralLists.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/PollManagement.h"
#include "core/SystemController.h"
#include "core/ResidentDevices.h"
#include "core/VelmExceptions.h"
#include "forms/settings/CountriesUtils.h"
#include "forms/settings/SystemClock.h"
#include "forms/trunks/CircuitStatus.h"
#include "forms/trunks/PSTNApply.h"
#include "grid/SmallDialogs.h"
#include "grid/VedavoGrid.h"
#include "kdb/modules/CallRouting.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"
#include "qtvcl/StringList.h"

#include "IPC_DBDataKind.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace KDB_VelmSlaves;
using namespace VelmGrid;

// The library's call that closes a node's support tunnel.
extern "C" void SCCS_Disconnect(std::int32_t node);

// The connection layer's transaction calls (their header reads the server records under other
// names).
TransactionDescription StartTransaction();
void CommitTransaction();
void AbandonTransaction();

namespace {

// Right number given to HasEditRight in the constructor; without that right FReadOnly is set and
// the handlers that edit return early.
constexpr int kRightVelmWrenSlaves = 49;
// The tags identify a column in the mediator's calls and in FindByTag, independently of where the
// column stands in the grid.
enum : int { tagSlaveId = 0, tagSlaveName = 1, tagSlaveLocation = 2, tagSlaveTimeout = 3, tagSlaveStatus = 4 };

// Keeps the row that was current when a mouse button went down on a list, so that a click on
// the item already current can be told from one that made it current.
class TRowAtPress : public QObject {
public:
  // The filter sits on the viewport because that is the widget that receives a list's mouse
  // events. The list is the parent, so this object goes away with it.
  explicit TRowAtPress(QListWidget* list) : QObject(list), FList(list) { list->viewport()->installEventFilter(this); }
  int Row() const { return FRow; }
  bool eventFilter(QObject*, QEvent* e) override {
    // An event filter runs before the list handles the press, so currentRow() is still the old
    // row. With row 0 current, a click on row 2 stores 0 here and only then makes row 2 current.
    // The second press of a double click arrives as its own event type and is recorded too.
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) FRow = FList->currentRow();
    // The event must go on to the list, or rows could no longer be chosen with the mouse.
    return false;
  }

private:
  QListWidget* FList;
  int FRow = -1;
};

// Gives an empty string while there is no locations list, so the cell stays blank.
QString LocationName(int id) {
  KDB_CallRouting::TLocations* l = KDB_CallRouting::GlobalLocations();
  return l ? l->GetNameByIntId(id) : QString();
}

}  // namespace

using VelmCluster::Guarded;

// ---- the mediator ------------------------------------------------------------------------------

int TGroupGridMediator::GetRootChildrenCount(TVedavoGrid*) { return FForm->Master().slaves()->Count(); }

void TGroupGridMediator::GetRootChild(TVedavoGrid*, int childIndex, TVedavoGridRowInfo& info) {
  // The row's data is the slave pointer itself. The other mediator methods and CurrentSlave cast
  // it back, so a row must not be used after its slave has been deleted from the copy.
  info.Data = FForm->Master().slaves()->GetItem(childIndex);
}

QVariant TGroupGridMediator::GetCellValue(TVedavoGrid*, int colTag, TRowData row, TGetCellValuePurpose) {
  auto* s = static_cast<TVelmSlave*>(row);
  switch (colTag) {
    case tagSlaveId: return s->slave_id;
    case tagSlaveName: return s->name;
    case tagSlaveLocation: return LocationName(s->location_id);
    case tagSlaveTimeout: return s->disconnect_timeout;
    // Computed from the slave at each call, so after FMaster->UpdateStatuses() a repaint is enough
    // to show a new status.
    case tagSlaveStatus: return s->ConnStatusStr();
    default: return QVariant();
  }
}

// Writes an edited cell into the window's copy; the stored list stays as it is until "&Apply".
// Columns that cannot be edited leave through the default branch without a new check.
void TGroupGridMediator::SetCellValue(TVedavoGrid*, int colTag, TRowData row, const QVariant& value) {
  auto* s = static_cast<TVelmSlave*>(row);
  switch (colTag) {
    // Names are cut to their first 32 characters.
    case tagSlaveName: s->name = value.toString().left(32); break;
    case tagSlaveLocation:
      // The combo box delivers a name while the slave keeps an id. A name that is not found leaves
      // the former location_id in place.
      if (KDB_CallRouting::TLocations* l = KDB_CallRouting::GlobalLocations())
        if (KDB_CallRouting::TLocation* loc = l->GetLocationByName(value.toString())) s->location_id = loc->location_id;
      break;
    // Held within 10 to 120: 5 becomes 10, 200 becomes 120, and text that is no number converts to
    // 0 and so becomes 10.
    case tagSlaveTimeout: s->disconnect_timeout = qBound(10, value.toInt(), 120); break;
    default: return;
  }
  // A new name can clash with another unit's, so the error lines are rebuilt after the value is in
  // the copy, followed by the buttons that depend on the error level.
  FForm->ShowConflicts(s);
  FForm->UpdateControls();
}

void TGroupGridMediator::SetCellEditType(TVedavoGrid*, int colTag, TRowData, TEditType& editType) {
  // Starts from "not editable", which is what the id and status columns keep, as does the whole
  // grid when the window is read-only.
  editType = TEditType::etNone;
  if (FForm->ReadOnly()) return;
  if (colTag == tagSlaveName) editType = TEditType::etDefaultEdit;
  if (colTag == tagSlaveLocation) editType = TEditType::etComboBox;
  if (colTag == tagSlaveTimeout) editType = TEditType::etSpinEdit;
}

// Supplies the editors for location and timeout. Both are created at the first edit and reused
// afterwards; the name column uses the grid's default editor and leaves editControl untouched.
void TGroupGridMediator::SetCellEditControl(TVedavoGrid*, int colTag, TRowData, TEditType, QWidget*& editControl) {
  if (colTag == tagSlaveLocation) {
    if (!FLocations) {
      FLocations = new QComboBox(FForm->pvgGroup->parentWidget());
      FLocations->setObjectName(QStringLiteral("cbLocation"));
      FLocations->hide();
    }
    // Locations may have changed since the last edit.
    FLocations->clear();
    if (KDB_CallRouting::TLocations* l = KDB_CallRouting::GlobalLocations()) {
      qtvcl::StringList names;
      l->GetLocationNames(names);
      FLocations->addItems(names.Texts());
    }
    editControl = FLocations;
  } else if (colTag == tagSlaveTimeout) {
    if (!FTimeout) FTimeout = VelmCluster::NewTimeoutSpin(FForm->pvgGroup->parentWidget());
    editControl = FTimeout;
  }
}

// Puts the error glyph before the unit's number. The cell rectangle is passed by reference, so
// moving its left edge here keeps the rest of the cell's drawing off the glyph.
void TGroupGridMediator::CustomDrawDataCell(TVedavoGrid* grid, int colTag, TRowData row, TVedavoGridCellDrawState, QRect& rect) {
  auto* s = static_cast<TVelmSlave*>(row);
  QPainter* canvas = grid->Canvas();
  if (colTag != tagSlaveId || !canvas || !s || s->MaxErrorLevel() == elNone) return;
  const QRect glyph(rect.left(), rect.top(), rect.height(), rect.height());
  s->DrawErrorGlyph(*canvas, glyph, Qt::AlignCenter);
  // QRect::right() is the last pixel inside the square. For a cell at left 0 with height 20 the
  // glyph covers 0 to 19 and the rest starts at 21, a gap of one pixel.
  rect.setLeft(glyph.right() + 2);
}

// ---- the window --------------------------------------------------------------------------------

TfrmGroupVelmWren::TfrmGroupVelmWren(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TfrmGroupVelmWren"));
  FMaster = std::make_unique<TVelmMaster>(nullptr);
  FResDevList = std::make_unique<TResidentDeviceList>();
  FGroupMediator = std::make_unique<TGroupGridMediator>(this);
  auto* v = new QVBoxLayout(this);
  pcVelmWrenSlaves = new QTabWidget(this);
  pcVelmWrenSlaves->setObjectName(QStringLiteral("pcVelmWrenSlaves"));
  v->addWidget(pcVelmWrenSlaves, 1);

  auto* connection = new QWidget(pcVelmWrenSlaves);
  auto* cv = new QVBoxLayout(connection);
  pvgGroup = new TVedavoGrid(connection);
  pvgGroup->setObjectName(QStringLiteral("pvgGroup"));
  const struct {
    int tag;
    const char* caption;
    int width;
  } columns[] = {{tagSlaveId, "#", 40}, {tagSlaveName, "Name", 160}, {tagSlaveLocation, "Location", 140}, {tagSlaveTimeout, "Disconnect Timeout", 120},
                 {tagSlaveStatus, "Communication status", 150}};
  pvgGroup->SetColumnsCount(5);
  // All columns first get tags from 100 to 104, so that while the final tags 0 to 4 are given one
  // by one no two columns carry the same tag.
  for (int i = 0; i < 5; ++i) pvgGroup->Columns()->AllItems(i)->SetTag(100 + i);
  for (int i = 0; i < 5; ++i) {
    auto* c = pvgGroup->Columns()->AllItems(i);
    c->SetTag(columns[i].tag);
    c->SetHeaderCaption(QLatin1String(columns[i].caption));
    c->SetWidth(columns[i].width);
  }
  pvgGroup->SetSelectionType(TSelectionType::stOneRow);
  pvgGroup->SetOptionOn(VelmGrid::pvgEditing, true);
  pvgGroup->SetFixedCols(1);
  for (int i = 0; i < 5; ++i) pvgGroup->Columns()->AllItems(i)->SetSortable(true);
  // The sort order is set before Sort() below, so the rows come up ordered by name. A row number
  // in the grid is therefore not an index into slaves(), and code that needs the row of a slave
  // asks FindDataRow.
  pvgGroup->Columns()->FindByTag(tagSlaveName)->SortOrder = 0;
  pvgGroup->SetMediator(FGroupMediator.get());
  pvgGroup->Sort();
  pvgGroup->OnCurrentCellChanged = [this](TVedavoGrid*) {
    ShowConflicts(CurrentSlave());
    UpdateControls();
  };
  cv->addWidget(pvgGroup, 1);
  lbConflicts = new QListWidget(connection);
  lbConflicts->setObjectName(QStringLiteral("lbConflicts"));
  lbConflicts->setMaximumHeight(60);
  lbConflicts->hide();
  cv->addWidget(lbConflicts);
  pcVelmWrenSlaves->addTab(connection, QStringLiteral("Connection"));

  const char* tabs[] = {"Local Settings", "System Clock", "Circuits Status", "Support"};
  const char* lists[] = {"lbLocSettings", "lbSystemClock", "lbCircStatus", "lbSupport"};
  // The arrays count from 0 while the tabs count from 1, because "Connection" is tab 0. Index t
  // belongs to tab t + 1, so "Circuits Status", tab 3, uses lbSelector[2] and pnTool[2].
  for (int t = 0; t < 4; ++t) {
    auto* page = new QWidget(pcVelmWrenSlaves);
    auto* h = new QHBoxLayout(page);
    lbSelector[t] = new QListWidget(page);
    lbSelector[t]->setObjectName(QLatin1String(lists[t]));
    lbSelector[t]->setMaximumWidth(180);
    h->addWidget(lbSelector[t]);
    lblNotConnected[t] = new QLabel(page);
    lblNotConnected[t]->setObjectName(QStringLiteral("lblNotConnected%1").arg(t + 1));
    lblNotConnected[t]->setAlignment(Qt::AlignCenter);
    h->addWidget(lblNotConnected[t], 1);
    pnTool[t] = new QWidget(page);
    pnTool[t]->setObjectName(QStringLiteral("pnTool%1").arg(t + 1));
    pnTool[t]->hide();
    h->addWidget(pnTool[t], 1);
    // A cleared list reports row -1, which stands for no unit and is ignored.
    connect(lbSelector[t], &QListWidget::currentRowChanged, this, [this, t](int row) {
      if (row >= 0) SelectUnit(t + 1, row);
    });
    // A click on the unit already chosen reads that unit again.
    auto* pressed = new TRowAtPress(lbSelector[t]);
    connect(lbSelector[t], &QListWidget::itemClicked, this, [this, t, pressed](QListWidgetItem* item) {
      const int row = lbSelector[t]->row(item);
      // If the click has just made the row current, currentRowChanged has already run SelectUnit
      // and the recorded row differs, so the unit is not read twice.
      if (row >= 0 && row == pressed->Row()) SelectUnit(t + 1, row);
    });
    pcVelmWrenSlaves->addTab(page, QLatin1String(tabs[t]));
  }
  // Connected after the pages are added: adding the first page makes it current, and TabChanged
  // would then run before the tools below exist.
  connect(pcVelmWrenSlaves, &QTabWidget::currentChanged, this, &TfrmGroupVelmWren::TabChanged);

  // Local settings of the unit: its call progress tones and country code.
  auto* lf = new QFormLayout(pnTool[0]);
  cbCallTones = new QComboBox(pnTool[0]);
  cbCallTones->setObjectName(QStringLiteral("cbCallTones"));
  qtvcl::StringList tones;
  GetKnownCountries(nullptr, &tones, nullptr);
  cbCallTones->addItems(tones.Texts());
  edCountryCode = new QLineEdit(pnTool[0]);
  edCountryCode->setObjectName(QStringLiteral("edCountryCode"));
  lf->addRow(QStringLiteral("Call progress tones"), cbCallTones);
  lf->addRow(QStringLiteral("Country code"), edCountryCode);
  connect(edCountryCode, &QLineEdit::textChanged, this, &TfrmGroupVelmWren::edCountryCodeChange);
  // activated comes from a choice by the user and not from setCurrentIndex, so InitLocalSettings
  // can set the combo box without writing to the slave.
  connect(cbCallTones, &QComboBox::activated, this, &TfrmGroupVelmWren::cbCallTonesCloseUp);
  // The unit's system clock.
  auto* cl = new QVBoxLayout(pnTool[1]);
  cl->setContentsMargins(0, 0, 0, 0);
  frSystemTime = new TFrameSystemTime(pnTool[1]);
  cl->addWidget(frSystemTime);
  // Edits of the clock don't touch FMaster. They are tracked by bSynchToVelm, which enables
  // "&Synch to Velm" rather than "&Apply".
  frSystemTime->OnModified = [this] {
    bSynchToVelm = true;
    UpdateControls();
  };
  // The unit's circuit states: the unit model's view over the circuit poller.
  auto* csl = new QVBoxLayout(pnTool[2]);
  csl->setContentsMargins(0, 0, 0, 0);
  FCircStMngr = std::make_unique<TCircuitsStateManager>();
  FCircuitView = TCircuitStatusMediator::CreateMediator(pnTool[2], 2, 0);
  if (FCircuitView) csl->addWidget(FCircuitView->Frame());
  csl->addStretch(1);
  FCircStMngr->OnBlinkTimer = [this] {
    // Blinking is repainted only while the circuits tab is current and its tool is showing.
    if (FCircuitView && pcVelmWrenSlaves->currentIndex() == 3 && pnTool[2]->isVisible()) FCircuitView->InvalidateBlinkingControls();
  };
  // The unit's technical-support tunnel.
  auto* sl = new QVBoxLayout(pnTool[3]);
  auto* cs = new QGroupBox(QStringLiteral("Customer Support Connection"), pnTool[3]);
  auto* cbox = new QVBoxLayout(cs);
  btnCustomerTunnel =
      new QPushButton(QStringLiteral("Open a secure IP tunnel between this VelmWren and the Vedavo Technical Support server."), cs);
  btnCustomerTunnel->setObjectName(QStringLiteral("btnCustomerTunnel"));
  btnCustomerTunnel->setCheckable(true);
  lblCSStatus = new QLabel(cs);
  lblCSStatus->setObjectName(QStringLiteral("lblCSStatus"));
  lblCSStatus->hide();
  cbox->addWidget(btnCustomerTunnel);
  cbox->addWidget(lblCSStatus);
  sl->addWidget(cs);
  // The log section exists only if a factory was installed before the window is built. The factory
  // may also return null, in which case the empty group box is removed again and frLogSett stays
  // null, so each use of frLogSett has to allow for null.
  if (const TUnitLogSettingsFactory& make = UnitLogSettingsFactory()) {
    auto* logs = new QGroupBox(QStringLiteral("Internal Log Configuration"), pnTool[3]);
    auto* ll = new QVBoxLayout(logs);
    frLogSett = make(logs);
    if (frLogSett) {
      ll->addWidget(frLogSett);
      frLogSett->OnChanged = [this] {
        // The flag follows the comparison and not the mere event, so setting a value back to what
        // it was disables the button again.
        bSynchToVelm = frLogSett->SettingsChanged();
        UpdateControls();
      };
      sl->addWidget(logs, 1);
    } else {
      delete logs;
    }
  }
  sl->addStretch(frLogSett ? 0 : 1);
  connect(btnCustomerTunnel, &QPushButton::clicked, this, &TfrmGroupVelmWren::aCustomerTunnelExecute);
  // Sync with the PC's time restarts the unit: asked first, with the unit's name.
  disconnect(frSystemTime->btSyncWithPC, nullptr, nullptr, nullptr);
  connect(frSystemTime->btSyncWithPC, &QPushButton::clicked, this, [this] {
    TVelmSlave* s = SlaveAt(lbSelector[1]->currentRow());
    if (!s) return;
    if (VelmGrid::IsRebootConfirmed(QStringLiteral("system time"), s->name, [] {})) {
      frSystemTime->btSyncWithPCClick();
      // Returns to "Connection", where the status column shows the unit while it restarts.
      pcVelmWrenSlaves->setCurrentIndex(0);
    }
  });

  aAddVelmWren = new QAction(QStringLiteral("Add VelmWren"), this);
  aAddVelmWren->setObjectName(QStringLiteral("aAddVelmWren"));
  aDelete = new QAction(QStringLiteral("Delete"), this);
  aDelete->setObjectName(QStringLiteral("aDelete"));
  aPasswd = new QAction(QStringLiteral("&Password"), this);
  aPasswd->setObjectName(QStringLiteral("aPasswd"));
  connect(aAddVelmWren, &QAction::triggered, this, &TfrmGroupVelmWren::aAddVelmWrenExecute);
  connect(aDelete, &QAction::triggered, this, &TfrmGroupVelmWren::aDeleteExecute);
  connect(aPasswd, &QAction::triggered, this, &TfrmGroupVelmWren::aPasswdExecute);
  pvgGroup->addAction(aAddVelmWren);
  pvgGroup->addAction(aDelete);
  pvgGroup->setContextMenuPolicy(Qt::ActionsContextMenu);

  auto* bottom = new QHBoxLayout;
  btnPassword = new QPushButton(QStringLiteral("&Password"), this);
  btnPassword->setObjectName(QStringLiteral("btnPassword"));
  connect(btnPassword, &QPushButton::clicked, aPasswd, &QAction::trigger);
  bottom->addWidget(btnPassword);
  btnSynchVelm = new QPushButton(QStringLiteral("&Synch to Velm"), this);
  btnSynchVelm->setObjectName(QStringLiteral("btnSynchVelm"));
  connect(btnSynchVelm, &QPushButton::clicked, this, &TfrmGroupVelmWren::aSynchVelmExecute);
  bottom->addWidget(btnSynchVelm);
  btnDisableAll = new QPushButton(QStringLiteral("Disa&ble All"), this);
  btnDisableAll->setObjectName(QStringLiteral("btnDisableAll"));
  connect(btnDisableAll, &QPushButton::clicked, this, [this] {
    if (frLogSett && !FReadOnly) frLogSett->DisableAll();
  });
  bottom->addWidget(btnDisableAll);
  bottom->addStretch(1);
  btnApply = new QPushButton(QStringLiteral("&Apply"), this);
  btnApply->setObjectName(QStringLiteral("btnApply"));
  btnCloseCancel = new QPushButton(QStringLiteral("&Close"), this);
  btnCloseCancel->setObjectName(QStringLiteral("btnCloseCancel"));
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  help->setObjectName(QStringLiteral("btnHelp"));
  for (QPushButton* b : {btnApply, btnCloseCancel, help}) bottom->addWidget(b);
  v->addLayout(bottom);
  connect(btnApply, &QPushButton::clicked, this, &TfrmGroupVelmWren::btnApplyClick);
  connect(btnCloseCancel, &QPushButton::clicked, this, &TfrmGroupVelmWren::btnCloseCancelClick);

  // Set before LoadVelmSlavesConfig, whose UpdateControls reads it to enable or disable the
  // buttons.
  FReadOnly = !HasEditRight(kRightVelmWrenSlaves);
  setWindowTitle(GetFormCaption(QStringLiteral("VelmWren Configuration"), !FReadOnly));
  if (FReadOnly) {
    for (int i = 0; i < pcVelmWrenSlaves->count(); ++i) pcVelmWrenSlaves->widget(i)->setEnabled(false);
    aPasswd->setEnabled(false);
    aAddVelmWren->setEnabled(false);
    btnSynchVelm->setEnabled(false);
    btnDisableAll->setEnabled(false);
  }
  qtvcl::MessageBus::RegisterWindow(this);
  // close() deletes the window, so closing also runs the destructor, which saves the placement.
  setAttribute(Qt::WA_DeleteOnClose);
  LoadVelmSlavesConfig();
  // A default size; ReadFormPlacement follows it so that a saved placement can replace it.
  resize(720, 400);
  ReadFormPlacement(this, false);
}

// The child widgets are destroyed by the QWidget base after this class's own members. The grid
// thus outlives its mediator, and the callback's targets can change while the state manager still
// exists, so both links are cut here first.
TfrmGroupVelmWren::~TfrmGroupVelmWren() {
  qtvcl::MessageBus::UnregisterWindow(this);
  SaveFormPlacement(this);
  FCircStMngr->OnBlinkTimer = nullptr;
  pvgGroup->SetMediator(nullptr);
}

// Throws away unsaved edits and starts again from the stored list. It serves the first opening, a
// confirmed "&Cancel" and a reconnect.
void TfrmGroupVelmWren::LoadVelmSlavesConfig() {
  pcVelmWrenSlaves->setCurrentIndex(0);
  // The editor is closed before Assign changes the slaves that the grid's rows point to.
  pvgGroup->SetEditorMode(false);
  Guarded([this] {
    FMaster->Assign(*GlobalVelmMaster());
    FMaster->UpdateStatuses();
    ResidentDevicesLoad();
  });
  pvgGroup->UpdateRowCount();
  lbConflicts->hide();
  bSynchToVelm = false;
  UpdateControls();
}

// Makes the window's own copy of the resident devices, so that deleting a unit can detach devices
// without touching the central list. The central lists are read first if they are still empty.
// Clearing FResDevChange drops detachments that were not applied.
void TfrmGroupVelmWren::ResidentDevicesLoad() {
  FResDevList->Clear();
  FResDevChange = false;
  TCentralLists& g = CentralLists();
  if (!g.ResidentDevices || !g.ResidentDeviceProfiles) return;
  if (g.ResidentDeviceProfiles->Count() == 0) g.ResidentDeviceProfiles->Velm_GetDeviceProfileList();
  if (g.ResidentDevices->Count() == 0) g.ResidentDevices->Velm_GetResidentDeviceList();
  FResDevList->Profiles = g.ResidentDeviceProfiles;
  g.ResidentDevices->Clone(*FResDevList);
}

bool TfrmGroupVelmWren::IsModified() const { return !FMaster->Equals(*GlobalVelmMaster()); }

TVelmSlave* TfrmGroupVelmWren::CurrentSlave() const {
  // Null when the list is empty or no data row is current; callers test for it.
  if (FMaster->slaves()->Count() == 0 || pvgGroup->DataRow() < 0) return nullptr;
  return static_cast<TVelmSlave*>(pvgGroup->CurrentRowData());
}

void TfrmGroupVelmWren::UpdateControls() {
  const bool modified = IsModified();
  btnCloseCancel->setText(modified ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
  // The checks have to run before MaxErrorLevel() is read below, as it would otherwise reflect the
  // state before the last edit.
  for (int i = 0; i < FMaster->slaves()->Count(); ++i) FMaster->slaves()->GetItem(i)->CheckErrors(nullptr);
  // Anything below elError, such as a warning, still lets the user apply.
  btnApply->setEnabled(!FReadOnly && modified && FMaster->MaxErrorLevel() < elError);
  aDelete->setEnabled(!FReadOnly && CurrentSlave() != nullptr);
  btnPassword->setEnabled(aPasswd->isEnabled());
  const int tab = pcVelmWrenSlaves->currentIndex();
  btnSynchVelm->setVisible(tab == 2 || tab == 4);
  btnSynchVelm->setEnabled(!FReadOnly && bSynchToVelm);
  btnDisableAll->setVisible(tab == 4 && frLogSett);
  // The per-unit tabs follow the stored units, not the copy.
  const bool stored = GlobalVelmMaster() && GlobalVelmMaster()->slaves()->Count() > 0;
  // A unit added here but not yet applied doesn't bring up the tabs when the stored list is empty;
  // they appear after "&Apply".
  for (int t = 1; t <= 4; ++t) pcVelmWrenSlaves->setTabVisible(t, stored);
}

// Lists the errors of one unit below the grid. A null slave, as after deleting the last unit,
// empties and hides the list.
void TfrmGroupVelmWren::ShowConflicts(TVelmSlave* slave) {
  lbConflicts->clear();
  if (slave) {
    slave->CheckErrors(nullptr);
    qtvcl::StringList lines;
    slave->GetErrors(lines);
    if (FMaster->ErrorList()) {
      // The master's own errors: the duplicate names of this unit (not the other units' errors).
      qtvcl::StringList masterLines;
      FMaster->GetErrorsIf(masterLines, [this](const TUserInputError* e) { return e->Owner() == FMaster.get(); });
      // An error held by both the slave and the master is shown once: a master line is added only
      // if the same text isn't there yet.
      for (int i = 0; i < masterLines.Count(); ++i)
        if (!lines.Texts().contains(masterLines.Strings(i)))
          lines.Add(masterLines.Strings(i), masterLines.Objects(i));
    }
    VelmCluster::AddErrorLines(lbConflicts, lines);
  }
  lbConflicts->setVisible(lbConflicts->count() > 0);
}

void TfrmGroupVelmWren::aAddVelmWrenExecute() {
  if (FReadOnly) return;
  pvgGroup->SetEditorMode(false);
  try {
    TVelmSlave* s = FMaster->AddSlave();
    pvgGroup->UpdateRowCount();
    pvgGroup->setFocus(Qt::OtherFocusReason);
    // The grid decides where the new slave stands, so its row is looked up by pointer before the
    // name cell is made current for typing.
    const int row = pvgGroup->FindDataRow(s);
    if (row >= 0) pvgGroup->SetSelectionAndCurrentCell(pvgGroup->Columns()->FindByTag(tagSlaveName)->VisibleIndex(), row);
    ShowConflicts(s);
  } catch (const EVelmSlaveListOverflow& e) {
    ShowErrorDlg(e.Message());
  }
  UpdateControls();
}

void TfrmGroupVelmWren::aDeleteExecute() {
  pvgGroup->SetEditorMode(false);
  TVelmSlave* s = CurrentSlave();
  if (FReadOnly || !s) return;
  // Any answer but yes leaves both the unit and its devices alone.
  if (ShowQuestionDlg(QStringLiteral("If you remove the system from the list of VelmWren slaves all analog devices associated "
                                     "with its FXS ports will be erased.\r\nDo you want to continue?")) != mrYes)
    return;
  // The unit's devices hang on no unit any more; they are stored with the next "&Apply".
  for (int i = 0; i < FResDevList->Count(); ++i) {
    TResidentDevice* d = FResDevList->Devices(i);
    if (d->VelmWrenId() != s->slave_id) continue;
    d->SetVelmWrenId(-1);
    d->SetStateModifiedIfNotNew();
    FResDevChange = true;
  }
  // Comes after the device loop, which still reads s->slave_id. From here on s must not be used,
  // so the lines below ask for the current slave anew.
  FMaster->slaves()->Delete(FMaster->slaves()->IndexOf(s));
  pvgGroup->UpdateRowCount();
  ShowConflicts(CurrentSlave());
  UpdateControls();
}

void TfrmGroupVelmWren::VerifyPassword(const QString&, const QString& oldPassword) const {
  // Compares with the copy, so a password changed here but not yet applied already counts as the
  // current one. A mismatch is reported by exception.
  if (oldPassword != FMaster->password) throw EPasswordError(QStringLiteral("The current password is invalid"));
}

void TfrmGroupVelmWren::aPasswdExecute() {
  if (FReadOnly) return;
  QString password;
  if (!ShowChangePwdDlg(this, QStringLiteral("Change Password of VelmWren Slave"), 32,
                        [this](const QString& n, const QString& o) { VerifyPassword(n, o); }, password))
    return;
  FMaster->password = password;
  UpdateControls();
}

void TfrmGroupVelmWren::btnApplyClick() {
  // The editor is closed before the button's state is tested, because a value written by
  // SetCellValue can change whether applying is allowed.
  pvgGroup->SetEditorMode(false);
  if (!btnApply->isEnabled()) return;
  Guarded([this] {
    // The slaves and the detached devices share one transaction, so a unit isn't removed while its
    // devices still point to it.
    const TransactionDescription t = StartTransaction();
    try {
      VelmSlavesModule().QueueForUpdate(t, {FMaster.get()});
      if (FResDevChange) CentralLists().ResidentDevices->MergeWithClone(*FResDevList, CentralLists().UserDevAssocs);
      CommitTransaction();
      // The flags are cleared only once the commit has succeeded. After a failure FResDevChange is
      // still set, and the next "&Apply" merges the devices again.
      FResDevChange = false;
      bSynchToVelm = false;
    } catch (...) {
      AbandonTransaction();
      // The exception goes on to Guarded after the transaction has been given up.
      throw;
    }
  });
  UpdateControls();
  pvgGroup->update();
}

void TfrmGroupVelmWren::btnCloseCancelClick() {
  pvgGroup->SetEditorMode(false);
  if (!IsModified()) {
    close();
    return;
  }
  // Cancelling keeps the window open with the stored values, and the button reads "&Close" again.
  if (DiscardConfirmed()) LoadVelmSlavesConfig();
}

QString TfrmGroupVelmWren::SlaveTabText(int index) const {
  // An index without a unit also gives an empty text, just like a connected unit, so SelectUnit
  // tests SlaveAt as well.
  if (index < 0 || index >= FMaster->slaves()->Count()) return QString();
  const TVelmSlave* s = FMaster->slaves()->GetItem(index);
  return s->IsAlive() ? QString() : QStringLiteral("Cannot communicate with the system %1.").arg(s->name);
}

// The selector of the unit tab shown marks the units that are not connected as their links change.
void TfrmGroupVelmWren::RefreshSelectorGlyphs() {
  const int tab = pcVelmWrenSlaves->currentIndex();
  if (tab < 1 || tab > 4) return;
  QListWidget* list = lbSelector[tab - 1];
  QImage lost;
  GetCommonGlyph(cgkConnectionLost, lost);
  // Items and slaves are matched by index. The list was filled when the tab was opened, and the
  // double bound covers a copy whose count has changed since.
  for (int i = 0; i < list->count() && i < FMaster->slaves()->Count(); ++i)
    list->item(i)->setIcon(FMaster->slaves()->GetItem(i)->IsAlive() ? QIcon() : QIcon(QPixmap::fromImage(lost)));
}

// Fills the selector of the tab just opened from the copy and shows the unit chosen last. Leaving
// for "Connection" only drops the pending synch state.
void TfrmGroupVelmWren::TabChanged(int tab) {
  if (tab < 1 || tab > 4) {
    bSynchToVelm = false;
    UpdateControls();
    return;
  }
  QListWidget* list = lbSelector[tab - 1];
  // With signals blocked, clear() and setCurrentRow() don't start SelectUnit; it is called once
  // below, even when the row is the same as before.
  QSignalBlocker block(list);
  list->clear();
  // A unit that is not connected carries the connection-lost glyph before its name.
  QImage lost;
  GetCommonGlyph(cgkConnectionLost, lost);
  for (int i = 0; i < FMaster->slaves()->Count(); ++i) {
    const TVelmSlave* s = FMaster->slaves()->GetItem(i);
    list->addItem(new QListWidgetItem(s->IsAlive() ? QIcon() : QIcon(QPixmap::fromImage(lost)), s->name));
  }
  // After deletions the remembered row may be gone: with row 3 remembered and two units left, row
  // 0 is taken.
  if (FSelectedId >= list->count()) FSelectedId = 0;
  list->setCurrentRow(FSelectedId);
  SelectUnit(tab, FSelectedId);
  // Cleared last, since filling the tool in SelectUnit may itself report a change.
  bSynchToVelm = false;
  UpdateControls();
}

// Returns a reference to the one static factory, so a caller can both install a factory and read
// it. Being local to the function, it is constructed on first use whatever the order of static
// initialisation.
TUnitLogSettingsFactory& UnitLogSettingsFactory() {
  static TUnitLogSettingsFactory factory;
  return factory;
}

TVelmSlave* TfrmGroupVelmWren::SlaveAt(int index) const {
  return index >= 0 && index < FMaster->slaves()->Count() ? FMaster->slaves()->GetItem(index) : nullptr;
}

void TfrmGroupVelmWren::SelectUnit(int tab, int index) {
  // Despite its name this is a row index, not a slave_id.
  FSelectedId = index;
  // A unit that is not connected shows why, in place of the tool.
  const QString why = SlaveTabText(index);
  lblNotConnected[tab - 1]->setText(why);
  lblNotConnected[tab - 1]->setVisible(!why.isEmpty());
  pnTool[tab - 1]->setVisible(why.isEmpty() && SlaveAt(index));
  // The tools are filled only for a unit that exists and is connected; for others the panel is
  // hidden.
  if (!why.isEmpty() || !SlaveAt(index)) return;
  if (tab == 1) InitLocalSettings(index);
  if (tab == 2) InitSystemClock(index);
  if (tab == 3) InitCircuitStates(index);
  if (tab == 4) InitSupport(index);
}

void TfrmGroupVelmWren::InitSupport(int index) {
  TVelmSlave* s = SlaveAt(index);
  if (!s) return;
  btnCustomerTunnel->setEnabled(!FReadOnly);
  if (frLogSett) frLogSett->SetVelmNode_id(s->slave_id);
  btnDisableAll->setEnabled(!FReadOnly && frLogSett);
  UpdateCSStatuses();
}

// Shows the real state of the tunnel on the button and in the label. It runs on each monitor timer
// message too, so it leaves at once unless the support tool is the one being shown.
void TfrmGroupVelmWren::UpdateCSStatuses() {
  if (pcVelmWrenSlaves->currentIndex() != 4 || !pnTool[3]->isVisibleTo(this)) return;
  TVelmSlave* s = SlaveAt(lbSelector[3]->currentRow());
  if (!s) return;
  QString text;
  int state = 0;
  try {
    state = CS_GetStatus(bDisconnectCS, text, s->slave_id);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return;
  }
  // setChecked doesn't emit clicked, so correcting the button here doesn't open or close a tunnel.
  btnCustomerTunnel->setChecked(state != 0);
  lblCSStatus->setText(text);
  lblCSStatus->setVisible(!text.isEmpty());
}

// The argument is the button's state after the click, which Qt has already toggled. Each path ends
// in UpdateCSStatuses, so a refused confirmation or a failed call puts the button back to the true
// state.
void TfrmGroupVelmWren::aCustomerTunnelExecute(bool on) {
  TVelmSlave* s = SlaveAt(lbSelector[3]->currentRow());
  if (!s || FReadOnly) {
    UpdateCSStatuses();
    return;
  }
  Guarded([&] {
    if (!on) {
      SCCS_Disconnect(s->slave_id);
      bDisconnectCS = true;
    } else if (ConfirmCSConnect()) {
      if (const auto& connectCall = SystemControllerCalls().CSConnect) connectCall(Globals().optTechSupport.toLatin1(), s->slave_id);
    }
  });
  UpdateCSStatuses();
}

void TfrmGroupVelmWren::InitCircuitStates(int index) {
  TVelmSlave* s = SlaveAt(index);
  if (!s || !FCircuitView) return;
  // The poller is pointed at the unit before the view loads its boards from it.
  FCircStMngr->SetVelmNode_id(s->slave_id);
  try {
    FCircuitView->LoadBoardInformation(FCircStMngr.get());
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  FCircuitView->InvalidateMonitorControls();
}

void TfrmGroupVelmWren::InitLocalSettings(int index) {
  TVelmSlave* s = SlaveAt(index);
  if (!s || !s->local) return;
  // setText emits textChanged, and without this flag edCountryCodeChange would take the filling
  // for an edit and write it back.
  FFillingLocal = true;
  edCountryCode->setText(QString::number(s->local->UserCountryCode));
  cbCallTones->setCurrentIndex(IndexOfCode(s->local->CountryCode));
  FFillingLocal = false;
}

void TfrmGroupVelmWren::edCountryCodeChange(const QString& text) {
  if (FFillingLocal || FReadOnly) return;
  TVelmSlave* s = SlaveAt(lbSelector[0]->currentRow());
  if (!s || !s->local) return;
  bool ok = false;
  const int code = text.trimmed().toInt(&ok);
  // Surrounding blanks are ignored, so " 49 " gives 49. Empty or non-numeric text stores 1, while
  // the field keeps what was typed.
  s->local->UserCountryCode = ok ? code : 1;
  UpdateControls();
}

// A chosen country sets both codes. For a table entry with code 44 the edit field becomes "44",
// its handler stores 44 as the user's code, and the line after it stores 44 for the tones. The
// user's code can then be changed on its own.
void TfrmGroupVelmWren::cbCallTonesCloseUp(int row) {
  if (FReadOnly || row < 0 || row >= kKnownCountryCount) return;
  TVelmSlave* s = SlaveAt(lbSelector[0]->currentRow());
  if (!s || !s->local) return;
  // The combo box was filled from the known countries, so its row serves as the index into
  // KnownCountries; the range was checked above.
  const std::uint32_t code = KnownCountries[std::size_t(row)].Code;
  edCountryCode->setText(QString::number(code));  // sets the user's country code as well
  s->local->CountryCode = std::int32_t(code);
  UpdateControls();
}

void TfrmGroupVelmWren::InitSystemClock(int index) {
  TVelmSlave* s = SlaveAt(index);
  if (!s) return;
  // A frame already on this unit is told to read again; otherwise the new id is handed over.
  if (frSystemTime->Velmnode_id() == s->slave_id) frSystemTime->InitSystemTimeFrame();
  else frSystemTime->SetVelmnode_id(s->slave_id);
  bSynchToVelm = false;
}

void TfrmGroupVelmWren::aSynchVelmExecute() {
  // Also covers a call that arrives when nothing has been changed.
  if (FReadOnly || !bSynchToVelm) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (pcVelmWrenSlaves->currentIndex() == 2) SynchSystemTime(lbSelector[1]->currentRow());
  if (pcVelmWrenSlaves->currentIndex() == 4 && frLogSett) Guarded([this] { frLogSett->SaveLogSettings(); });
  QApplication::restoreOverrideCursor();
  bSynchToVelm = false;
  UpdateControls();
}

// Sends the edited parts of the clock to the unit: time zone, then time, then NTP servers. A
// refused time zone is reported and the remaining steps still run, but an exception ends the
// sequence.
void TfrmGroupVelmWren::SynchSystemTime(int index) {
  TVelmSlave* s = SlaveAt(index);
  if (!s) return;
  TFrameSystemTime* f = frSystemTime;
  // Taken before anything is sent, and used further down when the clock is set.
  const TTypeOfTimeCorrection kind = f->TakeEditedTime();
  try {
    if (f->IsTimeZoneChanged() && !f->SendTimeZone())
      ShowErrorDlg(QStringLiteral("The time zone %1 was not accepted by %2.").arg(f->TimeZone(), s->name));
    if (f->IsLocalTimeInEditMode() || f->IsUTCTimeInEditMode()) {
      f->SetNTPServerModified(false);
      if (VelmGrid::IsRebootConfirmed(QStringLiteral("system time"), s->name, [] {})) f->SetSystemClock(kind, s->slave_id);
      // Edit mode ends whether or not the restart was confirmed, so a refused change isn't kept
      // for a later try.
      f->LeaveEditModes();
    }
    if (f->IsNTPServersChanged()) f->SetNTPServers();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  } catch (const std::exception&) {
    ShowErrorDlg(QStringLiteral("Error occured on saving NTP servers list!"));
  }
}

// Brings over only the two country codes from the stored list, so unsaved names, locations and
// timeouts survive a change made elsewhere. Units are matched by slave_id, since the positions in
// the two lists may differ.
void TfrmGroupVelmWren::DispatchLocalSlavesChange() {
  const TVelmMaster* stored = GlobalVelmMaster();
  if (!stored) return;
  for (int i = 0; i < stored->slaves()->Count(); ++i) {
    const TVelmSlave* from = stored->slaves()->GetItem(i);
    TVelmSlave* to = FMaster->SlaveById(from->slave_id);
    if (!to || !to->local || !from->local) continue;  // deleted here or added elsewhere
    to->local->CountryCode = from->local->CountryCode;
    to->local->UserCountryCode = from->local->UserCountryCode;
  }
  pvgGroup->UpdateRowCount();
  // The fields on the open tab still show the old codes, so they are filled again.
  if (pcVelmWrenSlaves->currentIndex() == 1) InitLocalSettings(FSelectedId);
  UpdateControls();
}

bool TfrmGroupVelmWren::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    const qtvcl::BusMessage& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
    switch (m.Msg) {
      case VELM_ADMIN_DISPATH_RECONNECT: LoadVelmSlavesConfig(); break;
      case VELM_EXT_CHANGE_NOTIFICATION:
        // The mask has the single bit of the slaves' data kind, so external changes of other kinds
        // are passed over.
        if (PSTNApply::IsExternalChange(m, 1u << dbdk_SlavesMaster)) DispatchLocalSlavesChange();
        break;
      case VELM_ADMIN_RELOGIN: UpdateControls(); break;
      case VELM_LOCATIONS_CHANGED:
        // An open location editor still offers the old names. The cells look their names up when
        // drawn, so a repaint is enough for them.
        pvgGroup->SetEditorMode(false);
        pvgGroup->update();
        break;
      case VELM_MONITOR_TIMER:
        // The timer is what keeps the link states current: statuses are updated first, then the
        // grid, selector glyphs and tunnel state that depend on them are refreshed.
        FMaster->UpdateStatuses();
        pvgGroup->update();
        RefreshSelectorGlyphs();
        UpdateCSStatuses();
        break;
      case VELM_VELMWRENSLAVES_CHANGE: DispatchLocalSlavesChange(); break;
      case VELM_POLL_CIRCUIT:
        if (FCircuitView && pcVelmWrenSlaves->currentIndex() == 3) FCircuitView->InvalidateMonitorControls();
        break;
      default: break;
    }
    // Bus messages end here, including those the switch doesn't know; other events go to QWidget.
    return true;
  }
  return QWidget::event(e);
}
