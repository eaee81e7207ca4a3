/*
 * Shows and edits bandwidth limits as a two-level tree over private copies of call-routing
 * settings. Load clones the settings and builds one root per permitted list, with one adapter per
 * entry that points straight into the clone. The grid asks the mediator for each cell; the
 * mediator passes the request to the row's object, and an accepted edit changes only the clone and
 * raises the changed flag. Apply closes the open editor, checks the values, then queues the clones
 * inside one transaction. Bus messages about changed settings or a new login make the window load
 * again.
 */
#include "BandwidthManagement.h"

#include "common/VelmAdminStr.h"
#include "common/FormUtils.h"
#include "common/VelmIni.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/ModelFeatures.h"
#include "core/VelmExceptions.h"
#include "core/WindowRegistry.h"
#include "grid/VedavoGrid.h"
#include "kdb/modules/CallRouting.h"
#include "qtvcl/MessageBus.h"
#include "utc/UTCWrapper.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace KDB_CallRouting;
using namespace VelmGrid;

namespace {

// The view right decides whether a root is shown at all, the edit right whether its rows accept
// input. The second number also governs the system-wide spin boxes above the tree.
constexpr int kRightLocations = 38, kRightSIPServers = 46;  // artLocations, artSIPServers
constexpr std::uint32_t kBwSipServersChange = 2347;
// Column tags, not positions: the grid shows the total (3) before the reserved part (2). Cell
// requests arrive with the tag, so moving a column leaves the adapters' switches valid.
enum : int { bwTree = 0, bwConnection = 1, bwReserved = 2, bwTotal = 3 };

// The index is the meaning: 0 is LAN and 1 is WAN when a cell is shown, when its text is parsed
// and when the drop-down list is filled. Reordering the texts would swap the stored types.
const QStringList& ConnectionTexts() {
  static const QStringList t = {QStringLiteral("LAN"), QStringLiteral("WAN")};
  return t;
}

// Clamps in 64 bits before narrowing, so a huge number ends at the maximum instead of wrapping.
// Text that is no number yields the minimum, 24, with ok false, so callers must look at ok before
// using the result.
int BwNumber(const QString& text, bool& ok) {
  const qlonglong v = text.trimmed().toLongLong(&ok);
  return int(qBound<qlonglong>(kMinBandwidth, v, qlonglong(kMaxBandwidth)));
}

}  // namespace

// The reserved part is not stored; it is bandwidth minus video_bandwidth, so the video part has to
// move with the total. With 256 and video 156, 100 is reserved; a total of 512 gives video 412 and
// still reserves 100. The old values are read first because the bandwidth is overwritten. A total
// below the reserved part makes the video part negative, which CheckValues later refuses.
void TBandwidthValues::SetTotal(int total) {
  const int b = bandwidth, v = video_bandwidth;
  bandwidth = total;
  audio_bandwidth = total;
  video_bandwidth = total + v - b;
}

// Leaves the total and audio_bandwidth alone: reserving 100 of 256 sets video_bandwidth to 156.
void TBandwidthValues::SetReserved(int reserved) { video_bandwidth = bandwidth - reserved; }

// ---- rows -------------------------------------------------------------------------------------------

// The row protocol of the bandwidth tree: every row answers for its own cells and children.
class TSimplifiedMediator {
public:
  virtual ~TSimplifiedMediator() = default;
  virtual QString GetValue(int colTag) const = 0;
  virtual TEditType GetEditType(int colTag) const = 0;
  // True when the text was stored.
  virtual bool SetCellValue(int colTag, const QString& text) = 0;
  virtual int GetChildrenCount() const = 0;
  // Called with an index below GetChildrenCount(); implementations do not check the range.
  virtual void GetChildrenInfo(int childIndex, TVedavoGridRowInfo& info) = 0;
};

// One location or SIP server/ITSP row over the fields of its object in the root's copy.
class TBaseAdapter : public TSimplifiedMediator {
public:
  // Keeps the pointers without owning what they point to. They lead into the clone held by the
  // list that creates the adapter, so an adapter must not be used once that clone is replaced.
  TBaseAdapter(QString name, TConnectionType* type, std::int32_t* b, std::int32_t* a, std::int32_t* v, bool editable,
               bool isDefault)
      : Name(std::move(name)), Editable(editable), IsDefault(isDefault), FType(type), FB(b), FA(a), FV(v) {}
  QString Name;
  TBandwidthValues Values() const { return {*FB, *FA, *FV}; }
  void Store(const TBandwidthValues& x) {
    *FB = x.bandwidth;
    *FA = x.audio_bandwidth;
    *FV = x.video_bandwidth;
  }
  bool IsWAN() const { return *FType == TConnectionType::ctWAN; }
  // Changes the type only. The three bandwidth numbers stay, so switching a row to LAN and back to
  // WAN shows the earlier values again.
  void SetWAN(bool wan) { *FType = wan ? TConnectionType::ctWAN : TConnectionType::ctLAN; }
  bool Editable;
  bool IsDefault;

  QString GetValue(int colTag) const override {
    switch (colTag) {
      case bwTree: return Name;
      case bwConnection: return IsDefault ? QString() : ConnectionTexts().at(IsWAN() ? 1 : 0);
      // A default location stored as WAN shows its bandwidths too (read-only: it is never editable).
      case bwTotal: return IsWAN() ? QString::number(Values().Total()) : QString();
      case bwReserved: return IsWAN() ? QString::number(Values().Reserved()) : QString();
      default: return QString();
    }
  }
  // The connection by a drop-down list; the two bandwidths by spin editors, only for WAN.
  TEditType GetEditType(int colTag) const override {
    if (!Editable) return TEditType::etNone;
    if (colTag == bwConnection) return TEditType::etComboBox;
    if ((colTag == bwTotal || colTag == bwReserved) && IsWAN()) return TEditType::etSpinEdit;
    return TEditType::etNone;
  }
  // Writes directly into the clone and returns true only when the text was accepted, which is what
  // makes the mediator raise the changed flag. No comparison of reserved and total happens here,
  // so the two can be typed in either order; CheckValues compares them on Apply.
  bool SetCellValue(int colTag, const QString& text) override {
    if (!Editable) return false;
    bool ok = false;
    TBandwidthValues v = Values();
    switch (colTag) {
      case bwConnection: {
        // Accepts the exact caption or its index: "WAN" and "1" both select WAN, while "wan" and
        // "2" are refused and leave the row as it was.
        int i = ConnectionTexts().indexOf(text);
        if (i < 0) {
          i = text.toInt(&ok);
          if (!ok || i < 0 || i > 1) return false;
        }
        SetWAN(i == 1);
        return true;
      }
      case bwReserved: {
        if (!IsWAN()) return false;
        // A number is raised to at least 24, so "10" stores 24, but text that is no number stores
        // a reservation of 0.
        const int r = BwNumber(text, ok);
        v.SetReserved(ok ? r : 0);
        Store(v);
        return true;
      }
      case bwTotal: {
        if (!IsWAN()) return false;
        // A text that is no number keeps the old total (and resets the audio part to it).
        const int t = BwNumber(text, ok);
        v.SetTotal(ok ? t : v.bandwidth);
        Store(v);
        return true;
      }
      default: return false;
    }
  }
  int GetChildrenCount() const override { return 0; }
  void GetChildrenInfo(int, TVedavoGridRowInfo&) override {}

private:
  TConnectionType* FType;
  std::int32_t *FB, *FA, *FV;
};
class TLocationAdapter : public TBaseAdapter {
  using TBaseAdapter::TBaseAdapter;
};
class TITSPAdapter : public TBaseAdapter {
  using TBaseAdapter::TBaseAdapter;
};

// A root of the tree: its copy of a call-routing variable and one adapter per child.
class TBandwidthList : public TSimplifiedMediator {
public:
  virtual QString Caption() const = 0;
  virtual void Load() = 0;
  virtual void Save(const TransactionDescription& t) = 0;
  // Owns the adapters that the grid refers to by raw pointer, so the grid's rows must be rebuilt
  // whenever this vector is refilled.
  std::vector<std::unique_ptr<TBaseAdapter>> Rows;

  QString GetValue(int colTag) const override { return colTag == bwTree ? Caption() : QString(); }
  TEditType GetEditType(int) const override { return TEditType::etNone; }
  bool SetCellValue(int, const QString&) override { return false; }
  int GetChildrenCount() const override { return int(Rows.size()); }
  void GetChildrenInfo(int childIndex, TVedavoGridRowInfo& info) override {
    // Converted to the interface type first, because the mediator's Row() casts the row data back
    // to exactly that type.
    info.Data = static_cast<TSimplifiedMediator*>(Rows[std::size_t(childIndex)].get());
    info.Indent = 1;
  }
};

class TLocationsList : public TBandwidthList {
public:
  QString Caption() const override { return QStringLiteral("Locations"); }
  void Load() override {
    // The adapters point into the old clone, so they go before it is replaced.
    Rows.clear();
    FCopy.reset(CallRoutingModule().Clone_locations());
    const bool edit = HasEditRight(kRightLocations);
    TLocationList* l = FCopy ? FCopy->Locations() : nullptr;
    // With no clone or no list inside it the loop is skipped, and the root simply has no children.
    for (int i = 0; l && i < l->Count(); ++i) {
      TLocation* x = l->GetItem(i);
      Rows.push_back(std::make_unique<TLocationAdapter>(x->name, &x->connection_type, &x->bandwidth, &x->audio_bandwidth,
                                                        &x->video_bandwidth, edit && !x->is_default, x->is_default));
    }
  }
  // Hands over the whole clone, including entries that were not edited. Without a clone nothing is
  // queued.
  void Save(const TransactionDescription& t) override {
    if (FCopy) CallRoutingModule().QueueForUpdate(t, {FCopy.get()});
  }

private:
  std::unique_ptr<TLocations> FCopy;
};

// The SIP servers and ITSPs root (the call-routing module's own list class of the same name is
// reached with its namespace).
class TITSPList : public TBandwidthList {
public:
  QString Caption() const override { return QStringLiteral("SIP Servers and ITSPs"); }
  void Load() override {
    Rows.clear();
    FCopy.reset(CallRoutingModule().Clone_itsp());
    const bool edit = HasEditRight(kRightSIPServers);
    TITSPList_Base* l = FCopy ? FCopy->ITSP() : nullptr;
    for (int i = 0; l && i < l->Count(); ++i) {
      auto* x = static_cast<TITSP*>(l->Items(i));
      // No entry here counts as a default, so the connection is shown for each row and editing
      // depends on the right alone.
      Rows.push_back(std::make_unique<TITSPAdapter>(x->name, &x->connection_type, &x->bandwidth, &x->audio_bandwidth,
                                                    &x->video_bandwidth, edit, false));
    }
  }
  void Save(const TransactionDescription& t) override {
    if (FCopy) CallRoutingModule().QueueForUpdate(t, {FCopy.get()});
  }

private:
  std::unique_ptr<TITSPConfig> FCopy;
};

// ---- the grid mediator ------------------------------------------------------------------------------

// Forwards every cell request to the row's object.
class TBandwidthMediator : public TVedavoGridMediator {
public:
  explicit TBandwidthMediator(TFrameBandwidth* frame) : F(frame) {}
  int GetRootChildrenCount(TVedavoGrid*) override { return int(F->Roots().size()); }
  void GetRootChild(TVedavoGrid*, int childIndex, TVedavoGridRowInfo& info) override {
    info.Data = static_cast<TSimplifiedMediator*>(F->Roots()[std::size_t(childIndex)].get());
    info.HasChildren = THasChildren::chYes;
    info.Expanded = true;
  }
  int GetNodeChildrenCount(TVedavoGrid*, TRowData node) override { return node ? Row(node)->GetChildrenCount() : 0; }
  void GetNodeChild(TVedavoGrid*, TRowData node, int childIndex, TVedavoGridRowInfo& info) override {
    if (node) Row(node)->GetChildrenInfo(childIndex, info);
  }
  QVariant GetCellValue(TVedavoGrid*, int colTag, TRowData row, TGetCellValuePurpose) override {
    return row ? Row(row)->GetValue(colTag) : QString();
  }
  void SetCellValue(TVedavoGrid* grid, int colTag, TRowData row, const QVariant& value) override {
    // A refused text stops here, without a repaint and without marking the frame as changed. An
    // accepted one marks it even if the value is the same as before.
    if (!row || !Row(row)->SetCellValue(colTag, value.toString())) return;
    grid->viewport()->update();
    F->SetChanged(true);
  }
  void SetCellEditType(TVedavoGrid*, int colTag, TRowData row, TEditType& editType) override {
    editType = row ? Row(row)->GetEditType(colTag) : TEditType::etNone;
  }
  void SetCellEditControl(TVedavoGrid*, int colTag, TRowData, TEditType, QWidget*& editControl) override {
    if (colTag == bwConnection) editControl = F->cbConnection;
    if (colTag == bwTotal || colTag == bwReserved) {
      // Created on first use and shared by both bandwidth columns. The frame is its Qt parent and
      // deletes it.
      if (!FSpin) {
        FSpin = new QSpinBox(F);
        FSpin->setObjectName(QStringLiteral("seCellBandwidth"));
        FSpin->setRange(kMinBandwidth, kMaxBandwidth);
        FSpin->hide();
      }
      editControl = FSpin;
    }
  }

private:
  static TSimplifiedMediator* Row(TRowData row) { return static_cast<TSimplifiedMediator*>(row); }
  TFrameBandwidth* F;
  QSpinBox* FSpin = nullptr;
};

// ---- the frame ----------------------------------------------------------------------------------------

TFrameBandwidth::TFrameBandwidth(QWidget* parent) : QWidget(parent), FMediator(std::make_unique<TBandwidthMediator>(this)) {
  setObjectName(QStringLiteral("frameBandwidth"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  pnlTop = new QWidget(this);
  auto* top = new QFormLayout(pnlTop);
  seTotalBandwidth = new QSpinBox(pnlTop);
  seTotalBandwidth->setObjectName(QStringLiteral("seTotalBandwidth"));
  seReservedBandwidth = new QSpinBox(pnlTop);
  seReservedBandwidth->setObjectName(QStringLiteral("seReservedBandwidth"));
  for (QSpinBox* s : {seTotalBandwidth, seReservedBandwidth}) {
    s->setRange(kMinBandwidth, kMaxBandwidth);
    // Range and starting value are set before the signal is connected, so they do not count as a
    // change.
    s->setValue(256);
    connect(s, &QSpinBox::valueChanged, this, [this] {
      if (!FFilling) SetChanged(true);
    });
  }
  top->addRow(QStringLiteral("Total bandwidth (kbps)"), seTotalBandwidth);
  top->addRow(QStringLiteral("Bandwidth reserved for Audio (kbps)"), seReservedBandwidth);
  v->addWidget(pnlTop);
  pvgBandwidth = new TVedavoGrid(this);
  pvgBandwidth->setObjectName(QStringLiteral("pvgBandwidth"));
  const struct {
    int tag;
    const char* caption;
    int width;
  } columns[] = {{bwTree, "", 220}, {bwConnection, "Connection", 90}, {bwTotal, "Total Bandwidth", 120},
                 {bwReserved, "Reserved for Audio", 120}};
  pvgBandwidth->SetColumnsCount(4);
  // Temporary tags 100 to 103 keep the final tags 0 to 3 from matching one still held by a later
  // column while the next loop assigns them.
  for (int i = 0; i < 4; ++i) pvgBandwidth->Columns()->AllItems(i)->SetTag(100 + i);
  for (int i = 0; i < 4; ++i) {
    auto* c = pvgBandwidth->Columns()->AllItems(i);
    c->SetTag(columns[i].tag);
    c->SetHeaderCaption(QLatin1String(columns[i].caption));
    c->SetWidth(columns[i].width);
  }
  cbConnection = new QComboBox(pvgBandwidth->viewport());
  cbConnection->setObjectName(QStringLiteral("cbConnection"));
  cbConnection->addItems(ConnectionTexts());
  cbConnection->hide();
  pvgBandwidth->SetOptionOn(VelmGrid::pvgEditing, true);
  pvgBandwidth->SetMediator(FMediator.get());
  v->addWidget(pvgBandwidth, 1);
}

// Members are destroyed before the QWidget base deletes its children, so the grid outlives the
// mediator for a moment and must let go of it first.
TFrameBandwidth::~TFrameBandwidth() { pvgBandwidth->SetMediator(nullptr); }

// While Load fills the controls, the listener is not told; Load clears the flag itself at the end.
void TFrameBandwidth::SetChanged(bool changed) {
  FChanged = changed;
  if (!FFilling && OnChange) OnChange(changed);
}

// Discards the clones and any edits in them and starts again from the module's settings and the
// current rights. FFilling is set for the whole run because setting the spin boxes emits the same
// signal as typing in them.
void TFrameBandwidth::Load() {
  FFilling = true;
  FPipes.reset(CallRoutingModule().Clone_ip_pipes());
  // Keeps FPipes non-null, since both the reads below and Save use it without a check.
  if (!FPipes) FPipes = std::make_unique<TIPPipeConfig>(nullptr);
  const bool viewSIP = HasViewRight(kRightSIPServers);
  FCanModifySIP = HasEditRight(kRightSIPServers);
  pnlTop->setVisible(viewSIP);
  seTotalBandwidth->setReadOnly(!FCanModifySIP);
  seReservedBandwidth->setReadOnly(!FCanModifySIP);
  seTotalBandwidth->setValue(FPipes->TotalBandwidth());
  seReservedBandwidth->setValue(FPipes->ReservedBandwidth());
  // The open editor belongs to a row that is about to be destroyed, so it is cancelled before the
  // roots are cleared. The row count is refreshed only after the new roots are loaded.
  pvgBandwidth->CancelEdit();
  FRoots.clear();
  if (ThisModelSupportsLocations() && HasViewRight(kRightLocations)) FRoots.push_back(std::make_unique<TLocationsList>());
  // The leading :: selects the root class above; the plain name would also match the call-routing
  // module's class brought in by the using directive.
  if (viewSIP) FRoots.push_back(std::make_unique<::TITSPList>());
  for (const auto& r : FRoots) r->Load();
  pvgBandwidth->UpdateRowCount();
  pvgBandwidth->viewport()->update();
  FFilling = false;
  FChanged = false;
}

// Checks the system-wide pair first, then the rows in tree order, and stops at the first failure.
// Equal values pass: 256 reserved of 256 is accepted, 257 is not. LAN rows and default locations
// are skipped because their bandwidths cannot be edited.
QString TFrameBandwidth::CheckValues() const {
  const QString text = QStringLiteral("Bandwidth reserved for Audio can not be higher than total bandwidth (%1).");
  if (pnlTop->isVisibleTo(const_cast<TFrameBandwidth*>(this)) || HasViewRight(kRightSIPServers))
    if (seReservedBandwidth->value() > seTotalBandwidth->value()) return text.arg(QStringLiteral("System"));
  for (const auto& r : FRoots)
    for (const auto& a : r->Rows)
      if (a->IsWAN() && !a->IsDefault && a->Values().Reserved() > a->Values().Total()) return text.arg(a->Name);
  return QString();
}

// Must run between StartTransaction and CommitTransaction with the caller's transaction, and after
// Load, which creates FPipes. It does not check the values; the caller does that first with
// CheckValues.
void TFrameBandwidth::Save(const TransactionDescription& transaction) {
  FPipes->SetBandwidth(seTotalBandwidth->value(), seReservedBandwidth->value());
  CallRoutingModule().QueueForUpdate(transaction, {FPipes.get()});
  // Ends an open cell edit before the roots are queued, so that its text is already in the clone.
  pvgBandwidth->HideEditor();
  for (const auto& r : FRoots) r->Save(transaction);
  FChanged = false;
}

// ---- the window -----------------------------------------------------------------------------------------

TfrmBandwidthManagement::TfrmBandwidthManagement(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmBandwidthManagement"));
  auto* v = new QVBoxLayout(this);
  frameBandwidth = new TFrameBandwidth(this);
  v->addWidget(frameBandwidth, 1);
  auto* bottom = new QHBoxLayout;
  btOK = new QPushButton(QStringLiteral("&Apply"), this);
  btOK->setObjectName(QStringLiteral("btOK"));
  btCancel = new QPushButton(QStringLiteral("&Close"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  btHelp = new QPushButton(QStringLiteral("Help"), this);
  btHelp->setObjectName(QStringLiteral("btHelp"));
  bottom->addStretch(1);
  bottom->addWidget(btOK);
  bottom->addWidget(btCancel);
  bottom->addWidget(btHelp);
  v->addLayout(bottom);
  frameBandwidth->OnChange = [this](bool changed) { SetModified(changed); };
  connect(btOK, &QPushButton::clicked, this, [this] { Apply(); });
  connect(btCancel, &QPushButton::clicked, this, &TfrmBandwidthManagement::CancelClick);
  setWindowTitle(QStringLiteral("Bandwidth Management"));
  // Closing the window deletes it, so nothing may touch it after close().
  setAttribute(Qt::WA_DeleteOnClose);
  SizeToShowColumns(this, frameBandwidth->pvgBandwidth, 420);
  ReadFormPlacement(this, false);
  try {
    frameBandwidth->Load();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  // Runs even when loading failed, so the window starts with Apply disabled and the other button
  // reading Close.
  SetModified(false);
  // Registered last, so that bus messages reach a window whose controls exist.
  qtvcl::MessageBus::RegisterWindow(this);
}

TfrmBandwidthManagement::~TfrmBandwidthManagement() = default;

void TfrmBandwidthManagement::SetModified(bool modified) {
  FModified = modified;
  btOK->setEnabled(modified);
  btCancel->setText(modified ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
}

// A refusal or a server error leaves FModified as it was, so the edits stay on screen and Apply
// can be tried again.
bool TfrmBandwidthManagement::Apply() {
  // An open cell edit is stored first.
  frameBandwidth->pvgBandwidth->HideEditor();
  // Has to follow HideEditor; otherwise a value still being typed would escape the check.
  const QString refused = frameBandwidth->CheckValues();
  if (!refused.isEmpty()) {
    ShowErrorDlg(refused);
    return false;
  }
  try {
    TransactionDescription t = StartTransaction();
    frameBandwidth->Save(t);
    CommitTransaction();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
  SetModified(false);
  return true;
}

// With changes pending, the window stays open: after confirmation it reloads the stored values and
// the button turns back to Close. A second click then closes it.
void TfrmBandwidthManagement::CancelClick() {
  if (!FModified) {
    close();
    return;
  }
  if (DiscardConfirmed()) {
    frameBandwidth->Load();
    SetModified(false);
  }
}

// Bus messages are consumed here whether or not they matter to this window; other events go to
// QWidget. A reload replaces edits that were not yet applied.
bool TfrmBandwidthManagement::event(QEvent* e) {
  if (e->type() != qtvcl::BusMessageEvent::EventType()) return QWidget::event(e);
  const std::uint32_t msg = static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg;
  // A stored change reloads the frame; a new login reloads it with the new administrator's rights.
  if (msg == VELM_LOCATIONS_CHANGED || msg == kBwSipServersChange || msg == VELM_ADMIN_RELOGIN) {
    try {
      frameBandwidth->Load();
    } catch (const EVelmDllException& ex) {
      ShowDLLException(ex);
    }
    SetModified(false);
  }
  return true;
}

// ---- the UI-test wrapper ----------------------------------------------------------------------------------

namespace {

const QStringList kBwColumns = {QStringLiteral("Description"), QStringLiteral("Connection"), QStringLiteral("Bandwidth")};

// Drives the window by command name for UI tests: buttons through UTCCommand, the two system-wide
// spin boxes through UTCSet and UTCGet, and the tree through the table calls. If the control is
// not this window, F is null and the calls report failure.
class TUTCBandWMngmntWrapper : public TUTCFormWrapper {
public:
  explicit TUTCBandWMngmntWrapper(QWidget* control)
      : TUTCFormWrapper(control), F(UTCCast<TfrmBandwidthManagement>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCBandWMngmntWrapper(control); }

  int UTCCommand() override {
    if (!F) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Apply")) return SimpleButton(F->btOK);
    if (c == QLatin1String("Close")) return SimpleButton(F->btCancel);
    return -1;  // the window's own names only
  }
  QSpinBox* Spin() const {
    const QString n = CmdName();
    if (n == QLatin1String("Bandwidth")) return F->frameBandwidth->seTotalBandwidth;
    if (n == QLatin1String("ReservedBandwidth")) return F->frameBandwidth->seReservedBandwidth;
    return nullptr;
  }
  bool UTCSet() override {
    if (!F) return false;
    QSpinBox* s = Spin();
    if (!s) return false;
    bool ok = false;
    const int v = P2().toInt(&ok);
    if (!ok) return false;
    s->setValue(v);
    // setValue emits nothing when the value is unchanged, so the signal is sent explicitly and the
    // frame is marked as changed in that case too.
    Q_EMIT s->valueChanged(s->value());
    // The spin box clamps to its range, so setting 10 leaves 24 in the box and returns false.
    return s->value() == v;
  }
  QString UTCGet() override {
    if (!F) return QStringLiteral("Error!!!");
    QSpinBox* s = Spin();
    return s ? QString::number(s->value()) : QStringLiteral("Error!!!");
  }
  bool UTCTableFind() override { return F && DoPvTableFind(F->frameBandwidth->pvgBandwidth, kBwColumns); }
  // The named column of the current row becomes the current cell, then takes the value.
  bool UTCTableSet() override { return F && DoPvTableSet(F->frameBandwidth->pvgBandwidth, kBwColumns); }

private:
  TfrmBandwidthManagement* F;
};

}  // namespace

void RegisterBandwidthManagement() {
  // The window is created without a parent; its delete-on-close attribute frees it.
  TWindowRegistry::Register(QStringLiteral("TfrmBandwidthManagement"), [](QWidget*) { return new TfrmBandwidthManagement; });
  RegisterFormWrapper(&TfrmBandwidthManagement::staticMetaObject, &TUTCBandWMngmntWrapper::Create);
}
