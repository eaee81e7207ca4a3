/*
 * Shows the BRI and PCM circuits in a two-level grid and lets their clock source flags and
 * priorities be edited. The form holds its own copies of both configurations; the mediator serves
 * the grid directly from them and writes edits back. After each edit UpdateState compares the
 * copies with the store, collects the errors and sets the bottom panel. Apply queues the differing
 * copies in one transaction, while bus messages reload the copy whose stored configuration has
 * changed.
 */
#include "ClockSourceForm.h"

#include <QEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include "common/ErrorProneObject.h"
#include "common/VelmIni.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "qtvcl/MessageBus.h"
#include "qtvcl/StringList.h"
#include "core/VelmExceptions.h"
#include "grid/DialogPanel.h"
#include "grid/ErrorList.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridMediator.h"
#include "kdb/modules/GlobalCircuits.h"

using namespace KDB_Circuits;
using VelmGrid::TEditType;
using VelmGrid::TRowData;
using VelmGrid::TVedavoGrid;

namespace clocksource {
// The order matters: SetCellEditType treats the tags below tagEnabled as read-only.
enum Tag { tagId = 0, tagFacility = 1, tagEnabled = 2, tagPriority = 3 };
constexpr int kRightBRI = 35;  // artProvBRI
constexpr int kRightPCM = 13;  // artProvPCM
constexpr std::uint32_t kMsgPCMChange = 2257, kMsgBRIChange = 2320;  // configuration reloaded

int RightOf(TClockKind k) { return k == ckBRI ? kRightBRI : kRightPCM; }
QString KindName(TClockKind k) { return k == ckBRI ? QStringLiteral("BRI") : QStringLiteral("PCM"); }
QString FacilityName(TrunkFacilityEnum f) { return f == TrunkFacilityEnum::TIE_LINE ? QStringLiteral("Tie Line") : QStringLiteral("PSTN"); }
// Packs a grid row into one number, the kind above bit 16 and the index below. For a kind of value
// 1, index 3 gives 65536 + 3 = 65539, and index -1, the heading row of the kind, gives 65536 +
// 65535 = 131071.
int Encode(TClockKind k, int index) { return (int(k) << 16) | (index & 0xFFFF); }
TClockKind KindOf(int code) { return TClockKind(code >> 16); }
// 0xFFFF stands for the heading row, so a real index has to stay below 65535.
int IndexOf(int code) {
  const int i = code & 0xFFFF;
  return i == 0xFFFF ? -1 : i;
}
}  // namespace clocksource

// Keeps no rows of its own; each answer is worked out from the form's copies and the current
// user's rights. When either changes, the form therefore has to have the grid count its rows
// again.
class TClockMediator : public VelmGrid::TVedavoGridMediator {
public:
  explicit TClockMediator(TfrmClockSource* form) : F(form) {}

  // A configuration without its list counts as empty.
  int Count(TClockKind k) const {
    if (k == ckBRI) return F->BRI() && F->BRI()->circuit ? F->BRI()->circuit->Count() : 0;
    return F->PCM() && F->PCM()->pcms() ? F->PCM()->pcms()->Count() : 0;
  }
  // A kind without circuits, or one the user may not view, gets no heading row, which hides its
  // circuits as well.
  bool Visible(TClockKind k) const { return Count(k) > 0 && Globals().CurrLogUsrAdminProfile.CanView(clocksource::RightOf(k)); }
  static int Code(TRowData row) { return RowDataToInt(row, -1); }
  static TRowData Row(int code) { return IntToRowData(code, -1); }

  int GetRootChildrenCount(TVedavoGrid*) override { return int(Visible(ckBRI)) + int(Visible(ckPCM)); }
  // childIndex counts visible kinds only. If just PCM is visible, BRI leaves `seen` at -1, PCM
  // raises it to 0 and so answers for child 0.
  void GetRootChild(TVedavoGrid*, int childIndex, VelmGrid::TVedavoGridRowInfo& info) override {
    int seen = -1;
    for (TClockKind k : {ckBRI, ckPCM}) {
      if (Visible(k)) ++seen;
      if (seen == childIndex) {
        info.Data = Row(clocksource::Encode(k, -1));
        info.HasChildren = VelmGrid::THasChildren::chYes;
        info.Expanded = true;
        return;
      }
    }
  }
  // Heading rows have the circuits as children; circuit rows have none, which ends the tree at two
  // levels.
  int GetNodeChildrenCount(TVedavoGrid*, TRowData node) override {
    const int code = Code(node);
    return clocksource::IndexOf(code) < 0 ? Count(clocksource::KindOf(code)) : 0;
  }
  void GetNodeChild(TVedavoGrid*, TRowData node, int childIndex, VelmGrid::TVedavoGridRowInfo& info) override {
    info.Data = Row(clocksource::Encode(clocksource::KindOf(Code(node)), childIndex));
    info.HasChildren = VelmGrid::THasChildren::chNo;
    info.Indent = 1;
  }
  QVariant GetCellValue(TVedavoGrid*, int tag, TRowData row, VelmGrid::TGetCellValuePurpose) override {
    const int code = Code(row);
    const TClockKind k = clocksource::KindOf(code);
    const int i = clocksource::IndexOf(code);
    // A heading row shows its kind in the ID column and nothing in the others.
    if (i < 0) return tag == clocksource::tagId ? clocksource::KindName(k) : QString();
    // A circuit may have no clock; its Enabled and Priority cells are then empty and SetCellValue
    // ignores them.
    const TClockCircuit* clock = F->Clock(k, i);
    switch (tag) {
      case clocksource::tagId:
        // The items are fetched without a range check, so the rows must match the copies. LoadData
        // sees to that by calling UpdateRowCount after it has replaced them.
        return k == ckPCM ? QString::number(F->PCM()->pcms()->GetItem(i)->pcmNo)
                          : QString::number(F->BRI()->circuit->GetItem(i)->interface_id);
      case clocksource::tagFacility: return Facility(k, i);
      case clocksource::tagEnabled: return clock ? QVariant(clock->enabled) : QVariant(QString());
      case clocksource::tagPriority: return clock ? QString::number(clock->priority) : QString();
      default: return QString();
    }
  }
  // Writes straight into the form's copy. Text that is not a number leaves the priority as it was,
  // while a number out of range is taken over and then reported by UpdateState.
  void SetCellValue(TVedavoGrid*, int tag, TRowData row, const QVariant& value) override {
    const int code = Code(row);
    const int i = clocksource::IndexOf(code);
    TClockCircuit* clock = i < 0 ? nullptr : F->Clock(clocksource::KindOf(code), i);
    if (!clock) return;
    if (tag == clocksource::tagEnabled) {
      clock->enabled = value.toBool();
    } else if (tag == clocksource::tagPriority) {
      bool ok = false;
      const int p = value.toString().trimmed().toInt(&ok);
      if (!ok) return;
      clock->priority = p;
    } else {
      return;
    }
    F->UpdateState();
  }
  // The right is asked per kind, so a user may edit PCM clocks while the BRI ones stay read-only.
  void SetCellEditType(TVedavoGrid*, int tag, TRowData row, TEditType& editType) override {
    const int code = Code(row);
    const bool editable = clocksource::IndexOf(code) >= 0 &&
                          Globals().CurrLogUsrAdminProfile.CanModify(clocksource::RightOf(clocksource::KindOf(code)));
    if (!editable || tag < clocksource::tagEnabled)
      editType = TEditType::etNone;
    else
      editType = tag == clocksource::tagEnabled ? TEditType::etCheckBox : TEditType::etSpinEdit;
  }
  // One spin box, owned by the form's grid, serves the priority cells of all rows.
  void SetCellEditControl(TVedavoGrid*, int tag, TRowData, TEditType, QWidget*& editControl) override {
    if (tag == clocksource::tagPriority) editControl = F->velmsePriority;
  }

private:
  // The facility is not kept with the circuit: its voice group number is looked up in the group
  // list of the same configuration. A number without a group gives an empty cell.
  QString Facility(TClockKind k, int i) const {
    if (k == ckPCM) {
      const int group = F->PCM()->pcms()->GetItem(i)->voiceGroupNo;
      const PCMVoiceGroupRecList* groups = F->PCM()->voiceGroups;
      for (int g = 0; groups && g < groups->Count(); ++g)
        if (groups->GetItem(g)->groupNo == group) return clocksource::FacilityName(groups->GetItem(g)->facility);
      return QString();
    }
    const int group = F->BRI()->circuit->GetItem(i)->voiceGroupNo;
    const TBRIVoiceGroupList* groups = F->BRI()->Groups();
    for (int g = 0; groups && g < groups->Count(); ++g)
      if (groups->GetItem(g)->group_no == group) return clocksource::FacilityName(groups->GetItem(g)->facility);
    return QString();
  }
  TfrmClockSource* F;
};

TfrmClockSource::TfrmClockSource(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TfrmClockSource"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Clock Source"));
  resize(480, 360);
  pvgClock = new TVedavoGrid(this);
  pvgClock->setObjectName(QStringLiteral("pvgClock"));
  pvgClock->SetSelectionType(VelmGrid::TSelectionType::stOneCell);
  const struct {
    int tag;
    const char* caption;
    int width;
  } columns[] = {{clocksource::tagId, "ID", 140}, {clocksource::tagFacility, "Facility", 110},
                 {clocksource::tagEnabled, "Enabled", 80}, {clocksource::tagPriority, "Priority", 90}};
  pvgClock->SetColumnsCount(4);
  // Moves the tags to 100-103 first, so that while the final tags 0-3 are handed out no column
  // still carries one of them.
  for (int i = 0; i < 4; ++i) pvgClock->Columns()->AllItems(i)->SetTag(100 + i);
  for (int i = 0; i < 4; ++i) {
    auto* c = pvgClock->Columns()->AllItems(i);
    c->SetTag(columns[i].tag);
    c->SetHeaderCaption(QLatin1String(columns[i].caption));
    c->SetWidth(columns[i].width);
    if (i == 0) c->SetShowTree(true);
  }
  pvgClock->TreeSettings()->SetDefaultIndent(24);
  pvgClock->SetOptionOn(VelmGrid::pvgEditing, true);
  velmsePriority = new QSpinBox(pvgClock->viewport());
  velmsePriority->setObjectName(QStringLiteral("velmsePriority"));
  // Typing in the spin box is limited to the same range that UpdateState checks.
  velmsePriority->setRange(0, kMaxClockPriority);
  velmsePriority->hide();
  // The errors of the BRI copy, then those of the PCM copy, each with its level's glyph.
  elConflicts = new VelmGrid::TErrorList(this);
  elConflicts->setObjectName(QStringLiteral("elConflicts"));
  elConflicts->setFixedHeight(60);
  elConflicts->UseErrorLevelGlyphs();
  // Uses both copies, which are created further down. That works because the list is not updated
  // before LoadData at the end of the constructor.
  elConflicts->OnGetErrors = [this](QObject*, qtvcl::StringList& lines) {
    bri->GetErrors(lines);
    pcm->GetErrors(lines);
  };
  dpBottom = new VelmGrid::TDialogPanel(this);
  dpBottom->setObjectName(QStringLiteral("dpBottom"));
  dpBottom->setFixedHeight(41);
  auto* main = new QVBoxLayout(this);
  main->addWidget(pvgClock, 1);
  main->addWidget(elConflicts);
  main->addWidget(dpBottom);
  dpBottom->SetOnApply([this](QObject*) { Apply(); });
  dpBottom->OnCancel = [this](QObject*) { Cancel(); };
  dpBottom->OnClose = [this](QObject*) { close(); };

  ReadFormPlacement(this, false);
  pcm = std::make_unique<TPCMConfiguration>(nullptr);
  bri = std::make_unique<TBRIConfiguration>(nullptr);
  FMediator = std::make_unique<TClockMediator>(this);
  // The grid gets a plain pointer; FMediator remains the owner.
  pvgClock->SetMediator(FMediator.get());
  // From here on bus messages arrive in event(), which uses the copies, the grid and the mediator,
  // so all of them have to exist by now.
  qtvcl::MessageBus::RegisterWindow(this);
  LoadData(kAllClockKinds);
}

TfrmClockSource::~TfrmClockSource() {
  SaveFormPlacement(this);
  // FMediator is destroyed with the members, before the QWidget base deletes the grid. Without
  // this line the grid would for a moment hold a pointer to a deleted mediator.
  pvgClock->SetMediator(nullptr);
}

// Null for a negative or too large index, and for a circuit without a clock, so callers test the
// result instead of the index.
TClockCircuit* TfrmClockSource::Clock(TClockKind kind, int index) const {
  if (index < 0) return nullptr;
  if (kind == ckPCM) return pcm->pcms() && index < pcm->pcms()->Count() ? pcm->pcms()->GetItem(index)->clock : nullptr;
  return bri->circuit && index < bri->circuit->Count() ? bri->circuit->GetItem(index)->clock : nullptr;
}

// `kinds` is a set of bits, one per kind. Edits in a reloaded copy are lost, those in the other
// one remain. When the store has no configuration of a kind, its copy is left as it is.
void TfrmClockSource::LoadData(TClockKinds kinds) {
  // An open editor belongs to a row of the old contents, so it is dropped before the copies are
  // replaced.
  pvgClock->CancelEdit();
  if (kinds & (1u << ckPCM)) {
    if (const TPCMConfiguration* stored = CircuitsModule().PCM()) pcm->Assign(*stored);
  }
  if (kinds & (1u << ckBRI)) {
    if (const TBRIConfiguration* stored = CircuitsModule().bri()) bri->Assign(*stored);
  }
  pvgClock->UpdateRowCount();
  UpdateState();
}

// Works out both flags and the error list anew from the copies. It has to run after each change to
// a copy or to the store.
void TfrmClockSource::UpdateState() {
  const TPCMConfiguration* storedPcm = CircuitsModule().PCM();
  const TBRIConfiguration* storedBri = CircuitsModule().bri();
  // A configuration missing from the store does not count as changed.
  FChanged = (storedPcm && !pcm->Equals(*storedPcm)) || (storedBri && !bri->Equals(*storedBri));
  // A priority out of range (as a value typed past the spin edit) is an error of its copy.
  for (TClockKind k : {ckBRI, ckPCM}) {
    TErrorProneObject& copy = k == ckBRI ? static_cast<TErrorProneObject&>(*bri) : static_cast<TErrorProneObject&>(*pcm);
    // Errors from the previous run are removed first; otherwise each call would add the same
    // priority error once more.
    copy.ClearOwnErrors();
    const int n = k == ckBRI ? (bri->circuit ? bri->circuit->Count() : 0) : (pcm->pcms() ? pcm->pcms()->Count() : 0);
    for (int i = 0; i < n; ++i) {
      const TClockCircuit* c = Clock(k, i);
      if (c && (c->priority < 0 || c->priority > kMaxClockPriority))
        copy.AddError(new TSimpleUserInputError(
            elError, QStringLiteral("%1 %2: priority must be within 0-%3")
                         .arg(clocksource::KindName(k),
                              k == ckBRI ? QString::number(bri->circuit->GetItem(i)->interface_id)
                                         : QString::number(pcm->pcms()->GetItem(i)->pcmNo))
                         .arg(kMaxClockPriority)));
    }
  }
  // Every error that blocks Apply is listed: the BRI copy's, then the PCM copy's.
  FConflicts = bri->HasErrors() || pcm->HasErrors();
  elConflicts->UpdateList();
  dpBottom->SetDataChanged(FChanged);
  dpBottom->SetHasConflicts(FConflicts);
  pvgClock->viewport()->update();
}

void TfrmClockSource::Apply() {
  // The editor is closed and the state worked out again before the flags are used, so the decision
  // rests on the copies as they are now.
  pvgClock->HideEditor();
  UpdateState();
  if (FConflicts || !FChanged) return;
  std::vector<TKDBObject*> changed;
  // Only a copy that differs is queued, so a change to PCM alone does not write BRI again. If both
  // differ, they share one transaction.
  if (const TPCMConfiguration* s = CircuitsModule().PCM(); s && !pcm->Equals(*s)) changed.push_back(pcm.get());
  if (const TBRIConfiguration* s = CircuitsModule().bri(); s && !bri->Equals(*s)) changed.push_back(bri.get());
  try {
    TransactionDescription t = StartTransaction();
    try {
      CircuitsModule().QueueForUpdate(t, changed);
    } catch (const EVelmDllException&) {
      AbandonTransaction();
      throw;
    }
    CommitTransaction();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  // Runs after success and failure alike. After a failure the copy still differs from the store,
  // so the edits stay marked as changed and can be applied again.
  UpdateState();
}

void TfrmClockSource::Cancel() {
  LoadData(kAllClockKinds);
}

// Another user may have other rights, which decide the visible kinds and editable cells, so the
// rows are counted again. The copies and their unsaved edits are kept.
void TfrmClockSource::Relogin() {
  pvgClock->CancelEdit();
  pvgClock->UpdateRowCount();
  UpdateState();
}

// Bus messages end here, with true even for those not listed; other events go on to QWidget.
bool TfrmClockSource::event(QEvent* e) {
  if (e->type() != qtvcl::BusMessageEvent::EventType()) return QWidget::event(e);
  switch (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg) {
    // Reloads BRI alone, so unsaved PCM edits survive a change of the BRI configuration, and the
    // other way round below.
    case clocksource::kMsgBRIChange: LoadData(1u << ckBRI); break;
    case clocksource::kMsgPCMChange: LoadData(1u << ckPCM); break;
    case VELM_ADMIN_DISPATH_RECONNECT: LoadData(kAllClockKinds); break;
    case VELM_ADMIN_RELOGIN: Relogin(); break;
    default: break;
  }
  return true;
}
