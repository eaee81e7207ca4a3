/*
 * Runs the Phone Services window, where an administrator edits auto attendants, paging groups,
 * server numbers, call parking and conference settings in local copies that Apply writes to the
 * system. LoadConfig fills the copies and the controls; the grid mediators write cell edits
 * straight into the copies, while most of the Servers page stays in its controls until
 * TakeServers. Edits lead to SetChanged, which reruns the checks and sets the buttons. DoApply
 * saves the copies, takes the controls, checks, stores in one transaction and loads again.
 * FLoadConfigs keeps a load from counting as an edit, and FApplying holds back reloads while Apply
 * runs. Grid rows are bare pointers into the copies, so a list that is replaced or reloaded needs
 * its rows filled again.
 */
#include "PhoneServicesForm.h"

#include "PhoneServicesConference.h"
#include "PhoneServicesPlan.h"

#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "core/CentralLists.h"
#include "core/CentralServices.h"
#include "core/DBMgrConnection.h"
#include "core/DeviceProfileSweeps.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/Limits.h"
#include "core/ModelFeatures.h"
#include "core/PagingGroups.h"
#include "core/MessageDlg.h"
#include "core/ServiceConflicts.h"
#include "core/SystemServices.h"
#include "core/VelmUsers.h"
#include "core/VelmExceptions.h"
#include "core/WindowRegistry.h"
#include "kdb/modules/CallRouting.h"
#include "kdb/modules/GlobalSettings.h"
#include "forms/autoattendant/frmScheduler.h"
#include "grid/ErrorList.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "common/DrawTools.h"
#include "common/AdminGlyphs.h"
#include "grid/VedavoGridMediator.h"
#include "qtvcl/MessageBus.h"
#include "utc/UTCWrapper.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <limits>

namespace phs_form {

constexpr int kRightPhoneServices = 69;  // artPhoneServices
constexpr std::uint32_t kMsgDialPlanChanged = 2236;      // VELM_DP_CHANGED
constexpr std::uint32_t kMsgUseVoiceDIDChanged = 2258;  // VELM_PCM_USE_VOICE_DID_CHANGE
constexpr std::uint32_t kMsgConfServersChanged = 2375;  // VELM_CONF_SERVERS_CHANGE
// This kind and the next are bit positions in the KDBChanges set of an external change: event()
// tests 1u << 16 for the conference server and 1u << 7 for the dial plan.
constexpr int kKindConfServer = 16;                      // dbdk_ConfServer
constexpr int kKindDialPlan = 7;                         // dbdk_Dial_Plan

// The validator restrains typing only: text set by the program shows even when it does not match
// the pattern, though it is still cut to maxLength. The validator is a child of the edit and is
// freed with it.
QLineEdit* DigitsEdit(QWidget* parent, const char* name, const char* pattern, int maxLength) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  e->setMaxLength(maxLength);
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(QLatin1String(pattern)), e));
  return e;
}

// The text of a service conflict as the window shows it.
QString ServiceConflictText(const TVelmStatedObject* object, const TConflictDetails& d) {
  // Subtype 0 has no name of its own, so its details are the whole text. For another subtype the
  // name may hold a %s that the details fill: "Number %s is used" with details "12" reads "Number
  // 12 is used".
  QString text = d.SubType() == 0 ? d.Details() : object->GetConflictSubTypeName(d.SubType());
  if (d.SubType() == velmssctInvalidName) text += QStringLiteral(" : ") + d.Details();
  if (text.contains(QLatin1String("%s"))) text.replace(QLatin1String("%s"), d.Details());
  return text;
}

// Asked anew on each call, so a changed dial plan shows without a stored flag. A failed read and a
// missing outside plan both count as "not in use", which hides or locks the DID fields; the grid's
// drawing code calls this too, so it must not throw on a lost connection.
bool VoiceDIDsInUse() {
  try {
    const KDB_CallRouting::TOutsideDialPlan* outside = KDB_CallRouting::GlobalOutside();
    return outside && outside->use_DID_for_voice;
  } catch (const EVelmDllException&) {
    return false;
  }
}

// Gives the first service of the type, or adds one when the list has none, so the result is not
// null. A service found is marked modified before the caller writes to it, even if the same values
// go in again; StoreServiceChanges later leaves out the ones that compare equal to what was
// loaded.
TVelmSystemService* ServiceOfType(TVelmSystemServiceList& list, SystemServiceType type, const char* name) {
  TVelmSystemService* s = list.GetFirstServiceByType(type);
  if (s) {
    s->SetStateModifiedIfNotNew();
    return s;
  }
  s = new TVelmSystemService;
  s->SetInternalObjectState(iosNew);
  // The temporary id is unique in this list and has no counterpart among the loaded services.
  // StoreServiceChanges recognises an added service by exactly that.
  s->PlanID = list.GetUniqFakeId();
  s->ServiceType = type;
  s->Enabled = true;
  s->IsDefault = true;
  s->PlanName = QLatin1String(name);
  list.Add(s);
  return s;
}

// Columns of the auto-attendant grid, by tag.
enum TAAColumn { aacName = 0, aacExtension = 1, aacDID = 2, aacGlyph = 3, aacCallerId = 4 };
// Columns of the paging grid, by tag. The tag is not the column's position, and pgcAnalogPort gets
// a column only on a model with analog audio output.
enum TPGColumn { pgcName = 0, pgcGroup = 1, pgcPrompt = 2, pgcAnalogPort = 3 };
// The name column's position (after the glyph column).
constexpr int kAANameColumn = 1;

// A conflict's glyph; one of neither kind has the success glyph.
TCommonGlyphKind ConflictTypeGlyph(TObjectConflictType type) { return type == octNone ? cgkSuccess : ConflictGlyph(type); }

// A page's glyph: error when any conflict is an error, else warning when any is a warning.
TCommonGlyphKind WorstGlyph(const TConflictList& conflicts) {
  return conflicts.HasErrors() ? cgkError : conflicts.HasWarnings() ? cgkWarning : cgkNoGlyph;
}

}  // namespace phs_form

// The auto-attendant grid's rows: the window's auto-attendant services.
class TAutoAttendantsMediator : public VelmGrid::TVedavoGridMediator {
public:
  explicit TAutoAttendantsMediator(TfrmPhoneServices* form) : F(form) {}
  int GetRootChildrenCount(VelmGrid::TVedavoGrid*) override { return int(F->FAARows.size()); }
  void GetRootChild(VelmGrid::TVedavoGrid*, int i, VelmGrid::TVedavoGridRowInfo& info) override {
    // The row's data is the service pointer itself, which the form gets back from CurrentRowData()
    // and casts. An index past the rows makes at() throw.
    info.Data = F->FAARows.at(size_t(i));
  }
  QVariant GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose) override {
    const auto* s = static_cast<const TVelmSystemService*>(row);
    switch (tag) {
      case phs_form::aacName: return s->PlanName;
      case phs_form::aacExtension: return s->Extension;
      case phs_form::aacDID: return s->DID();
      case phs_form::aacCallerId: return s->CallerId;
      default: return QString();
    }
  }
  // Writes the cell into the window's own copy of the service; nothing reaches the system before
  // Apply. The cuts to 31 and 8 characters hold whatever the value's source is: the caller id's
  // own editor already stops at 16. The glyph column falls to the default and marks nothing as
  // changed.
  void SetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, const QVariant& value) override {
    auto* s = static_cast<TVelmSystemService*>(row);
    const QString text = value.toString();
    switch (tag) {
      case phs_form::aacName: s->PlanName = text.left(31); break;
      case phs_form::aacExtension: s->Extension = text.left(8); break;
      case phs_form::aacDID: s->SetDID(text); break;
      case phs_form::aacCallerId: s->CallerId = text.left(31); break;
      default: return;
    }
    s->SetStateModifiedIfNotNew();
    F->SetChanged(true);
  }
  // Sets the type only to forbid editing; otherwise t keeps the value it came with. The DID column
  // is locked while voice DIDs are not in use, whatever the user's rights.
  void SetCellEditType(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData, VelmGrid::TEditType& t) override {
    if (!F->FCanEdit || tag == phs_form::aacGlyph || (tag == phs_form::aacDID && !phs_form::VoiceDIDsInUse()))
      t = VelmGrid::TEditType::etNone;
  }
  // DID cells are shaded while voice DIDs are not in use.
  void SetDataCellDrawAttributes(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData, VelmGrid::TVedavoGridCellDrawState,
                                 VelmGrid::TFont& font, VelmGrid::TBrush& brush, VelmGrid::TCellDrawAttributes&) override {
    if (tag != phs_form::aacDID || phs_form::VoiceDIDsInUse()) return;
    brush.Color = ShadeColor(QColor::fromRgb(VelmGrid::clWindow), 25).rgb();
    font.Color = VelmGrid::clWindowText;
  }
  // The glyph column: the glyph of the row's conflicts in list order, the last one standing.
  void CustomDrawDataCell(VelmGrid::TVedavoGrid* grid, int tag, VelmGrid::TRowData row, VelmGrid::TVedavoGridCellDrawState,
                          QRect& rect) override {
    if (tag != phs_form::aacGlyph) return;
    TCommonGlyphKind glyph = cgkNoGlyph;
    TConflictList conflicts;
    // A conflict can lie between two services, so the whole list is checked even for this one
    // cell. The glyph thus follows the edited values and needs no stored result that could go
    // stale.
    conflicts.CheckListConflicts(*F->FVelmSystemServices);
    for (int i = 0; i < conflicts.Count(); ++i)
      if (conflicts[i].ConflictObject == row) glyph = phs_form::ConflictTypeGlyph(conflicts[i].ConflictDetails.ConfType());
    DrawGridCellGlyph(grid, rect, glyph);
  }

private:
  TfrmPhoneServices* F;
};

// The paging grid's rows: the window's paging groups not marked deleted.
class TPagingGroupsMediator : public VelmGrid::TVedavoGridMediator {
public:
  explicit TPagingGroupsMediator(TfrmPhoneServices* form) : F(form) {}
  int GetRootChildrenCount(VelmGrid::TVedavoGrid*) override { return int(F->FPGRows.size()); }
  void GetRootChild(VelmGrid::TVedavoGrid*, int i, VelmGrid::TVedavoGridRowInfo& info) override {
    info.Data = F->FPGRows.at(size_t(i));
  }
  QVariant GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose) override {
    const auto* g = static_cast<const TVelmPagingGroup*>(row);
    switch (tag) {
      case phs_form::pgcName: return g->GroupName();
      // At least two digits, filled with a zero on the left: 7 shows as "07", 12 as "12", and 100
      // would show in full.
      case phs_form::pgcGroup: return QStringLiteral("%1").arg(int(g->GroupNum), 2, 10, QLatin1Char('0'));
      case phs_form::pgcPrompt: return g->Prompt;
      case phs_form::pgcAnalogPort: return g->AnalogPort;
      default: return QString();
    }
  }
  // Each accepted edit marks the group modified, so that the list counts as changed when Apply
  // asks. The conflict check comes before SetChanged because it sets FPagingErrors, which
  // SetChanged reads through UpdateButtons to decide on the Apply button.
  void SetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, const QVariant& value) override {
    auto* g = static_cast<TVelmPagingGroup*>(row);
    switch (tag) {
      case phs_form::pgcName: g->SetGroupName(value.toString()); break;
      case phs_form::pgcGroup: {
        bool ok = false;
        const int n = value.toString().toInt(&ok);
        // The number must fit a quint8, so it is clamped before the cast: 300 becomes 255 and -5
        // becomes 0, where a bare cast would wrap. Text that is not a number gives group 1.
        g->GroupNum = quint8(ok ? std::clamp(n, 0, 255) : 1);
        break;
      }
      case phs_form::pgcPrompt: g->Prompt = value.toBool(); break;
      case phs_form::pgcAnalogPort: g->AnalogPort = value.toBool(); break;
      default: return;
    }
    g->SetStateModifiedIfNotNew();
    F->CheckPagingConflicts();
    F->SetChanged(true);
  }
  // The missing edit right is tested first, so the check boxes are locked with the rest. Name and
  // group number keep the editor type set for their columns.
  void SetCellEditType(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData, VelmGrid::TEditType& t) override {
    if (!F->FCanEdit) t = VelmGrid::TEditType::etNone;
    else if (tag == phs_form::pgcPrompt || tag == phs_form::pgcAnalogPort) t = VelmGrid::TEditType::etCheckBox;
  }
  // The group that stands for all paging groups is bold; a group with conflicts bold and red.
  void SetDataCellDrawAttributes(VelmGrid::TVedavoGrid*, int, VelmGrid::TRowData row, VelmGrid::TVedavoGridCellDrawState,
                                 VelmGrid::TFont& font, VelmGrid::TBrush&, VelmGrid::TCellDrawAttributes&) override {
    const auto* g = static_cast<const TVelmPagingGroup*>(row);
    if (!g) return;
    // Conflicts are tested before the all-groups id, so the group that stands for all is red as
    // well when it has one.
    if (g->ConflictList.HasConflicts()) {
      font.Font.setBold(true);
      font.Color = QColor(Qt::red).rgb();
    } else if (const DB_ID all = TVelmPagingGroupList::AllPagingGroupId();
               g->GroupID.boxID == all.boxID && g->GroupID.dbID == all.dbID) {
      font.Font.setBold(true);
    }
  }

private:
  TfrmPhoneServices* F;
};

// Builds the pages, connects the signals, then sets the rights and loads. The order matters:
// ApplyRights and LoadConfig use controls from every page without testing them, including those
// that CreateConferencePages makes. The signals are already connected when LoadConfig fills the
// controls, so the handlers have to ignore changes made during a load.
TfrmPhoneServices::TfrmPhoneServices(QWidget* parent) : QWidget(parent) {
  using namespace phs_form;
  setObjectName(QStringLiteral("frmPhoneServices"));
  auto* root = new QVBoxLayout(this);
  pcPhoneServices = new QTabWidget(this);
  pcPhoneServices->setObjectName(QStringLiteral("pcPhoneServices"));
  root->addWidget(pcPhoneServices, 1);

  // Auto attendants.
  tsAutoAttendants = new QWidget;
  tsAutoAttendants->setObjectName(QStringLiteral("tsAutoAttendants"));
  auto* av = new QVBoxLayout(tsAutoAttendants);
  pvgAutoAttendants = new VelmGrid::TVedavoGrid(tsAutoAttendants);
  pvgAutoAttendants->setObjectName(QStringLiteral("pvgAutoAttendants"));
  // The order of this table is the order of the columns, independent of the tags: the glyph has
  // tag 3 but stands at position 0, which puts the name at position 1, the value of kAANameColumn.
  // Moving a row here means changing that constant.
  const struct {
    int tag;
    const char* caption;
    int width;
  } aaColumns[] = {{aacGlyph, "", 22}, {aacName, "Name", 170}, {aacExtension, "Extension", 90},
                   {aacDID, "DID", 130}, {aacCallerId, "Caller Id", 130}};
  for (const auto& c : aaColumns) {
    auto* col = new VelmGrid::TVedavoGridColumn(this);
    col->SetGrid(pvgAutoAttendants);
    col->SetTag(c.tag);
    col->SetHeaderCaption(QLatin1String(c.caption));
    col->SetWidth(c.width);
  }
  // The cell editors and what each accepts.
  const auto cellEditor = [](VelmGrid::TVedavoGrid* grid, int tag, QWidget* control, VelmGrid::TEditType type) {
    // The control stays hidden until the grid opens it over a cell. The column with this tag must
    // have been made already, since the result of FindByTag is used directly.
    control->hide();
    VelmGrid::TVedavoGridColumn* col = grid->Columns()->FindByTag(tag);
    col->SetEditType(type);
    col->SetEditorControl(control);
  };
  const auto lineEditor = [this](const char* name, const char* pattern, int maxLength) {
    // A null pattern gives a plain edit that takes any text and is limited by length alone.
    auto* e = pattern ? DigitsEdit(this, name, pattern, maxLength) : new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    return e;
  };
  edAAName = lineEditor("edAAName", nullptr, 31);
  // Accepts digits and stars, such as *701. Its 8 characters match the cut in the mediator's
  // SetCellValue, so nothing typed here is lost on the way to the service.
  edAAExt = lineEditor("edAAExt", "[*0-9]*", 8);
  edAADID = lineEditor("edAADID", nullptr, 31);
  edAACallerId = lineEditor("edAACallerId", "[+0-9]*", 16);
  cellEditor(pvgAutoAttendants, aacName, edAAName, VelmGrid::TEditType::etCustomEdit);
  cellEditor(pvgAutoAttendants, aacExtension, edAAExt, VelmGrid::TEditType::etCustomEdit);
  cellEditor(pvgAutoAttendants, aacDID, edAADID, VelmGrid::TEditType::etCustomEdit);
  cellEditor(pvgAutoAttendants, aacCallerId, edAACallerId, VelmGrid::TEditType::etCustomEdit);
  FAAMediator = std::make_unique<TAutoAttendantsMediator>(this);
  pvgAutoAttendants->SetMediator(FAAMediator.get());
  // Both the conflict panel and the Delete action depend on the current row, so each move of the
  // current cell refreshes them.
  pvgAutoAttendants->OnCurrentCellChanged = [this](VelmGrid::TVedavoGrid*) {
    ShowRowConflict();
    UpdateActions();
  };
  av->addWidget(pvgAutoAttendants, 1);
  pnlWarningInformation = new QWidget(tsAutoAttendants);
  pnlWarningInformation->setObjectName(QStringLiteral("pnlWarningInformation"));
  auto* wl = new QHBoxLayout(pnlWarningInformation);
  wl->setContentsMargins(0, 0, 0, 0);
  imgWarningInformation = new QLabel(pnlWarningInformation);
  imgWarningInformation->setObjectName(QStringLiteral("imgWarningInformation"));
  wl->addWidget(imgWarningInformation, 0, Qt::AlignTop);
  lblWarningInformation = new QLabel(pnlWarningInformation);
  lblWarningInformation->setObjectName(QStringLiteral("lblWarningInformation"));
  lblWarningInformation->setWordWrap(true);
  wl->addWidget(lblWarningInformation, 1);
  av->addWidget(pnlWarningInformation);
  pnlWarningInformation->hide();
  pcPhoneServices->addTab(tsAutoAttendants, QStringLiteral("Auto Attendants"));
  aNew = new QAction(QStringLiteral("New"), this);
  aNew->setObjectName(QStringLiteral("aNew"));
  aNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  aDelete = new QAction(QStringLiteral("Delete"), this);
  aDelete->setObjectName(QStringLiteral("aDelete"));
  aDelete->setShortcut(QKeySequence(Qt::Key_Delete));
  // The two actions are added to the window for their shortcuts and to each grid for its pop-up
  // menu, which Qt::ActionsContextMenu builds from the grid's own actions. NewClick and
  // DeleteClick pick the target by the page shown, so one pair of actions serves both grids.
  addAction(aNew);
  addAction(aDelete);
  pvgAutoAttendants->setContextMenuPolicy(Qt::ActionsContextMenu);
  pvgAutoAttendants->addAction(aNew);
  pvgAutoAttendants->addAction(aDelete);
  // The paging grid is made below; it shares the two actions.
  connect(aNew, &QAction::triggered, this, [this] { NewClick(); });
  connect(aDelete, &QAction::triggered, this, [this] { DeleteClick(); });
  connect(pcPhoneServices, &QTabWidget::currentChanged, this, [this] { UpdateActions(); });

  // Paging groups.
  tsPagingGroups = new QWidget;
  tsPagingGroups->setObjectName(QStringLiteral("tsPagingGroups"));
  auto* pgl = new QHBoxLayout(tsPagingGroups);
  pvgPagingGroups = new VelmGrid::TVedavoGrid(tsPagingGroups);
  pvgPagingGroups->setObjectName(QStringLiteral("pvgPagingGroups"));
  const struct {
    int tag;
    const char* caption;
    int width;
  } pgColumns[] = {{pgcName, "Name", 170}, {pgcGroup, "Group", 60}, {pgcPrompt, "Prompt", 60},
                   {pgcAnalogPort, "Analog Port", 80}};
  for (const auto& c : pgColumns) {
    // Leaving the column out is enough to hide the setting, because the mediator is then not asked
    // for that tag. No custom editor is attached to the tag below, so no lookup misses the column.
    if (c.tag == pgcAnalogPort && !ThisModelHasAnalogAudioOut()) continue;
    auto* col = new VelmGrid::TVedavoGridColumn(this);
    col->SetGrid(pvgPagingGroups);
    col->SetTag(c.tag);
    col->SetHeaderCaption(QLatin1String(c.caption));
    col->SetWidth(c.width);
  }
  edPGName = lineEditor("edPGName", "[!'()*\\-.0-9A-Za-z_~]*", 32);
  velmseGroupNum = new QSpinBox(this);
  velmseGroupNum->setObjectName(QStringLiteral("velmseGroupNum"));
  velmseGroupNum->setRange(0, 99);
  cellEditor(pvgPagingGroups, pgcName, edPGName, VelmGrid::TEditType::etCustomEdit);
  cellEditor(pvgPagingGroups, pgcGroup, velmseGroupNum, VelmGrid::TEditType::etSpinEdit);
  FPGMediator = std::make_unique<TPagingGroupsMediator>(this);
  pvgPagingGroups->SetMediator(FPGMediator.get());
  pvgPagingGroups->OnCurrentCellChanged = [this](VelmGrid::TVedavoGrid*) {
    ShowPagingConflicts();
    UpdateActions();
  };
  pvgPagingGroups->setContextMenuPolicy(Qt::ActionsContextMenu);
  pvgPagingGroups->addAction(aNew);
  pvgPagingGroups->addAction(aDelete);
  // The grids' pop-up "New" answers Insert too, while the grid or its cell editor has the keyboard.
  for (QWidget* grid : {static_cast<QWidget*>(pvgAutoAttendants), static_cast<QWidget*>(pvgPagingGroups)}) {
    auto* insert = new QShortcut(QKeySequence(Qt::Key_Insert), grid, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(insert, &QShortcut::activated, this, [this] {
      if (aNew->isEnabled()) aNew->trigger();
    });
  }
  // "Delete" waits while an edit box has the keyboard.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* before, QWidget* now) {
    // The signal comes for every focus change in the application. Only a move into, out of or
    // within this window can alter the Delete action, so the others are passed over.
    if ((before && isAncestorOf(before)) || (now && isAncestorOf(now))) UpdateActions();
  });
  pgl->addWidget(pvgPagingGroups, 1);
  pnlPGConflicts = new QWidget(tsPagingGroups);
  pnlPGConflicts->setObjectName(QStringLiteral("pnlPGConflicts"));
  auto* pcl = new QVBoxLayout(pnlPGConflicts);
  pcl->setContentsMargins(0, 0, 0, 0);
  lbPGConflicts = new QListWidget(pnlPGConflicts);
  lbPGConflicts->setObjectName(QStringLiteral("lbPGConflicts"));
  pcl->addWidget(lbPGConflicts);
  pnlPGConflicts->setFixedWidth(200);
  pnlPGConflicts->hide();
  pgl->addWidget(pnlPGConflicts);
  pcPhoneServices->addTab(tsPagingGroups, QStringLiteral("Paging Groups"));
  FVelmPagingGroups = std::make_unique<TVelmPagingGroupList>();
  // Gives the paging list the page server's extension to test its numbers against, or nothing when
  // no plan starts with a page server route. FSuperDialPlan is read at the time of the call, so
  // the check follows edits to the plan and a plan replaced by LoadConfig or RestoreCopies.
  FVelmPagingGroups->InPlanList = [this]() -> std::optional<QString> {
    if (!FSuperDialPlan) return std::nullopt;
    for (int i = 0; i < FSuperDialPlan->Plans()->Count(); ++i)
      if (FSuperDialPlan->Plans()->GetItem(i)->FirstRouteType() == KDB_CallRouting::TRouteType::rtPageServer)
        return phone_services::PageExtension(*FSuperDialPlan);
    return std::nullopt;
  };

  // Servers.
  tsServers = new QWidget;
  tsServers->setObjectName(QStringLiteral("tsServers"));
  auto* sv = new QVBoxLayout(tsServers);
  auto* form = new QFormLayout;
  edVMExtension = DigitsEdit(tsServers, "edVMExtension", "[*0-9]*", 8);
  edVMDID = DigitsEdit(tsServers, "edVMDID", "[#*0-9]*", 31);
  lblVMDID = new QLabel(QStringLiteral("&DID"), tsServers);
  lblVMDID->setBuddy(edVMDID);
  edVMOnZero = DigitsEdit(tsServers, "edVMOnZero", "[*0-9]*", 8);
  edParkExtension = DigitsEdit(tsServers, "edParkExtension", "[*0-9]*", 2);
  edBindExtension = DigitsEdit(tsServers, "edBindExtension", "[*0-9]*", 5);
  edPageExtension = DigitsEdit(tsServers, "edPageExtension", "[*0-9]*", 6);
  edBlockCallerId = DigitsEdit(tsServers, "edBlockCallerId", "\\+?[0-9]*", 31);
  edVMCallerID = DigitsEdit(tsServers, "edVMCallerID", "[+0-9]*", 16);
  edVMCallLimit = new QSpinBox(tsServers);
  edVMCallLimit->setObjectName(QStringLiteral("edVMCallLimit"));
  auto* vmRow = new QHBoxLayout;
  vmRow->addWidget(edVMExtension);
  vmRow->addWidget(lblVMDID);
  vmRow->addWidget(edVMDID);
  auto* lblVM = new QLabel(QStringLiteral("&Voice.Mail:"), tsServers);
  lblVM->setBuddy(edVMExtension);
  form->addRow(lblVM, vmRow);
  form->addRow(QStringLiteral("Forward to Ext. on \"0\""), edVMOnZero);
  form->addRow(QStringLiteral("Park.&Server:"), edParkExtension);
  form->addRow(QStringLiteral("&Bind.Server:"), edBindExtension);
  form->addRow(QStringLiteral("&Page:"), edPageExtension);
  form->addRow(QStringLiteral("B&lock CallerID:"), edBlockCallerId);
  sv->addLayout(form);
  auto* esc = new QGroupBox(QStringLiteral("Escalation Calls"), tsServers);
  esc->setObjectName(QStringLiteral("velmdvdEscaltionCalls"));
  auto* escForm = new QFormLayout(esc);
  escForm->addRow(QStringLiteral("Caller &ID"), edVMCallerID);
  escForm->addRow(QStringLiteral("Call limit"), edVMCallLimit);
  sv->addWidget(esc);
  pnlSSConflicts = new QWidget(tsServers);
  pnlSSConflicts->setObjectName(QStringLiteral("pnlSSConflicts"));
  auto* cl = new QVBoxLayout(pnlSSConflicts);
  cl->setContentsMargins(0, 0, 0, 0);
  lbSSConflicts = new QListWidget(pnlSSConflicts);
  lbSSConflicts->setObjectName(QStringLiteral("lbSSConflicts"));
  cl->addWidget(lbSSConflicts);
  sv->addWidget(pnlSSConflicts, 1);
  sv->addStretch(0);
  pcPhoneServices->addTab(tsServers, QStringLiteral("Servers"));

  // Call parking.
  tsGroupPickup = new QWidget;
  tsGroupPickup->setObjectName(QStringLiteral("tsGroupPickup"));
  auto* gp = new QVBoxLayout(tsGroupPickup);
  rbBasicParking = new QRadioButton(QStringLiteral("Basic call parking"), tsGroupPickup);
  rbBasicParking->setObjectName(QStringLiteral("rbBasicParking"));
  rbEnhancedParking = new QRadioButton(QStringLiteral("Enhanced call parking"), tsGroupPickup);
  rbEnhancedParking->setObjectName(QStringLiteral("rbEnhancedParking"));
  auto* mode = new QButtonGroup(this);
  mode->addButton(rbBasicParking);
  mode->addButton(rbEnhancedParking);
  gp->addWidget(rbBasicParking);
  auto* parkBox = new QGroupBox(QStringLiteral("Range for call park"), tsGroupPickup);
  parkBox->setObjectName(QStringLiteral("rgPark"));
  auto* pl = new QVBoxLayout(parkBox);
  rgPark = new QButtonGroup(this);
  rgPark->setExclusive(false);  // enhanced parking shows no range item
  // The order is part of the stored data: an item's index becomes its button id, and RangeClick
  // writes that id to call_park_range, so "1 to 99" is 3. The UI-test command SelectRange lists
  // its names in the same order.
  const char* ranges[] = {"0 to 9", "1 to 9", "0 to 99", "1 to 99"};
  for (int i = 0; i < 4; ++i) {
    auto* rb = new QRadioButton(QLatin1String(ranges[i]), parkBox);
    rb->setAutoExclusive(false);
    rgPark->addButton(rb, i);
    pl->addWidget(rb);
  }
  gp->addWidget(parkBox);
  auto* assignBox = new QGroupBox(QStringLiteral("Assignment"), tsGroupPickup);
  assignBox->setObjectName(QStringLiteral("rgAssignment"));
  auto* al = new QHBoxLayout(assignBox);
  rgAssignment = new QButtonGroup(this);
  // Here too the index is the button id and the value stored, 0 for the lowest number and 1 for
  // circular assignment.
  const char* assignments[] = {"Use lowest number available", "Assign circularly"};
  for (int i = 0; i < 2; ++i) {
    auto* rb = new QRadioButton(QLatin1String(assignments[i]), assignBox);
    rgAssignment->addButton(rb, i);
    al->addWidget(rb);
  }
  gp->addWidget(assignBox);
  elConflicts = new VelmGrid::TErrorList(tsGroupPickup);
  elConflicts->setObjectName(QStringLiteral("elConflicts"));
  elConflicts->UseErrorLevelGlyphs();
  // Runs when ShowPickupErrors calls UpdateList. Before the first load there are no pickup
  // settings, and the list is simply empty.
  elConflicts->OnGetErrors = [this](QObject*, qtvcl::StringList& lines) {
    lines.Clear();
    if (FPickupSettings) FPickupSettings->GetErrors(lines);
  };
  gp->addWidget(elConflicts);
  gp->addWidget(rbEnhancedParking);
  auto* about = new QLabel(
      QStringLiteral("Enhanced Call Parking supports additional flexibility for call parking:\n"
                     "- Automatically allocated park slot ID numbers are generated based on the Park ID Pattern "
                     "defined on the Locations screen\n"
                     "- Support for an increased number of park slots\n"
                     "- Park Orbits to queue multiple parked calls\n"
                     "- Parked calls are visible across Velmnetwork\n"
                     "- Access to the Park Server may be controlled via Dial Plan rules"),
      tsGroupPickup);
  about->setWordWrap(true);
  gp->addWidget(about);
  auto* links = new QHBoxLayout;
  btnDialPlan = new QPushButton(QStringLiteral("Dial Plan"), tsGroupPickup);
  btnDialPlan->setObjectName(QStringLiteral("btnDialPlan"));
  btnLocations = new QPushButton(QStringLiteral("Locations"), tsGroupPickup);
  btnLocations->setObjectName(QStringLiteral("btnLocations"));
  links->addWidget(btnDialPlan);
  links->addWidget(btnLocations);
  links->addStretch(1);
  gp->addLayout(links);
  gp->addStretch(1);
  pcPhoneServices->addTab(tsGroupPickup, QStringLiteral("Call Parking "));
  // Both lists must exist before LoadConfig runs at the end. FVelmSystemServices is the copy being
  // edited; FLoadedServices holds the services as last read, and the difference between the two is
  // what this window has changed.
  FVelmSystemServices = std::make_unique<TVelmSystemServiceList>();
  FLoadedServices = std::make_unique<TVelmSystemServiceList>();
  // Has to come before the bottom row, which places btnResetTemplate, and before ApplyRights,
  // which uses the voice-mixer grid and the conference edits.
  CreateConferencePages();

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(btnResetTemplate);
  bottom->addStretch(1);
  btnApply = new QPushButton(QStringLiteral("&Apply"), this);
  btnApply->setObjectName(QStringLiteral("btnApply"));
  btnApply->setEnabled(false);
  btnCloseCancel = new QPushButton(QStringLiteral("&Close"), this);
  btnCloseCancel->setProperty("cancel", true);  // Escape presses it
  btnCloseCancel->setObjectName(QStringLiteral("btnCloseCancel"));
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  bottom->addWidget(btnApply);
  bottom->addWidget(btnCloseCancel);
  bottom->addWidget(btnHelp);
  root->addLayout(bottom);

  // The server numbers as last loaded. UpdateDeviceProfiles compares them with the numbers after a
  // store to find what the device profiles must follow.
  FOrigSystemServices = std::make_unique<phone_services::TServerNumbers>();

  // These fields are not copied anywhere while the user types; TakeServers reads them at Apply.
  // Until then FConfigChanges, set here through SetChanged(true), is the only sign that they were
  // edited.
  for (QLineEdit* e : {edVMExtension, edVMDID, edVMOnZero, edParkExtension, edBindExtension, edVMCallerID})
    connect(e, &QLineEdit::textEdited, this, [this] {
      if (!FLoadConfigs) SetChanged(true);
    });
  // Unlike textEdited, valueChanged also fires when the program sets the value or a new range
  // moves it. Without the FLoadConfigs test, loading the configuration would count as a user's
  // edit.
  connect(edVMCallLimit, &QSpinBox::valueChanged, this, [this] {
    if (!FLoadConfigs) SetChanged(true);
  });
  connect(edPageExtension, &QLineEdit::textEdited, this, [this] { PageExtensionChange(); });
  connect(edBlockCallerId, &QLineEdit::textEdited, this, [this] { BlockCallerIdChange(); });
  connect(rbBasicParking, &QRadioButton::clicked, this, [this] { ParkModeClick(false); });
  connect(rbEnhancedParking, &QRadioButton::clicked, this, [this] { ParkModeClick(true); });
  // idClicked comes from a click and not from setChecked, so LoadConfig and RangeClick can set the
  // buttons without calling the handler again.
  connect(rgPark, &QButtonGroup::idClicked, this, [this](int id) { RangeClick(id); });
  connect(rgAssignment, &QButtonGroup::idClicked, this, [this](int id) { AssignmentClick(id); });
  connect(btnDialPlan, &QPushButton::clicked, this, [this] { TWindowRegistry::Invoke(QStringLiteral("TfrmDialPlan"), this); });
  connect(btnLocations, &QPushButton::clicked, this,
          [this] { TWindowRegistry::Invoke(QStringLiteral("TfrmLocations"), this); });
  connect(btnApply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(btnCloseCancel, &QPushButton::clicked, this, [this] { CloseCancelClick(); });

  setAttribute(Qt::WA_DeleteOnClose);
  resize(620, 560);
  ApplyRights();
  LoadConfig();
  // Sorted from the start, so that refills keep the order of the column the user sorts by.
  pvgAutoAttendants->Sort();
  pvgPagingGroups->Sort();
  ShowVoiceDIDs();
  ReadFormPlacement(this, false);
  // Registered last, because event() uses the controls and copies freely and must not get a bus
  // message for a window that is half built.
  qtvcl::MessageBus::RegisterWindow(this);
}

TfrmPhoneServices::~TfrmPhoneServices() {
  // The focus moves while the widgets go: the actions are not evaluated any more.
  disconnect(qApp, &QApplication::focusChanged, this, nullptr);
  // The mediators are members and die before the grids, which are child widgets freed later by the
  // QWidget destructor. Detaching them first keeps the grids from calling a mediator that is gone.
  pvgAutoAttendants->SetMediator(nullptr);
  pvgPagingGroups->SetMediator(nullptr);
  pvgConfServSlots->SetMediator(nullptr);
  // Takes the conference copy out of the services' checks before the members are destroyed, so
  // that the list holds no pointer to an object that may go first.
  FVelmSystemServices->SetEditingConfServer(nullptr);
  SaveFormPlacement(this);
}

// Rebuilds the row pointers from the list; call it whenever services are added, removed or
// replaced. Services of other types and deleted ones get no row, so a row number is not an index
// in the list. Rows keep the list's order, and NewClick relies on a service just added being the
// last.
void TfrmPhoneServices::FillAutoAttendantRows() {
  FAARows.clear();
  for (int i = 0; i < FVelmSystemServices->Count(); ++i) {
    TVelmSystemService* s = FVelmSystemServices->SystemServices(i);
    if (s->ServiceType == stAA && s->InternalObjectState() != iosDeleted) FAARows.push_back(s);
  }
  pvgAutoAttendants->UpdateRowCount();
  pvgAutoAttendants->viewport()->update();
}

// New depends on the edit right alone, since NewClick itself ignores pages without a grid. Delete
// also needs a current row on the page shown and no text field with the focus: its shortcut is the
// Delete key, which would otherwise remove a row while the user is correcting text.
void TfrmPhoneServices::UpdateActions() {
  const QWidget* page = pcPhoneServices->currentWidget();
  aNew->setEnabled(FCanEdit);
  const QWidget* focus = QApplication::focusWidget();
  const bool editing = focus && isAncestorOf(focus) &&
                       (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus) ||
                        qobject_cast<const QPlainTextEdit*>(focus) || qobject_cast<const QTextEdit*>(focus));
  aDelete->setEnabled(FCanEdit && !editing &&
                      ((page == tsAutoAttendants && pvgAutoAttendants->CurrentRowData() != nullptr) ||
                       (page == tsPagingGroups && pvgPagingGroups->CurrentRowData() != nullptr)));
  UpdateResetTemplate();
}

// A group the system already holds stays in the list after deletion, marked iosDeleted, so that
// the mark reaches MergeWithClone at Apply. Only its row disappears, so there can be fewer rows
// than groups.
void TfrmPhoneServices::FillPagingGroupRows() {
  FPGRows.clear();
  for (int i = 0; i < FVelmPagingGroups->Count(); ++i) {
    TVelmPagingGroup* g = FVelmPagingGroups->VelmPagingGroups(i);
    if (g->InternalObjectState() != iosDeleted) FPGRows.push_back(g);
  }
  pvgPagingGroups->UpdateRowCount();
  pvgPagingGroups->viewport()->update();
}

// Keeps the result in FPagingErrors for UpdateButtons but does not refresh the buttons itself. A
// caller has to follow it with SetChanged, or the Apply button shows the state from before the
// check.
void TfrmPhoneServices::CheckPagingConflicts() {
  TConflictList conflicts;
  conflicts.CheckListConflicts(*FVelmPagingGroups);
  FPagingErrors = conflicts.HasErrors();
  pcPhoneServices->setTabIcon(pcPhoneServices->indexOf(tsPagingGroups), CommonGlyphIcon(phs_form::WorstGlyph(conflicts)));
  ShowPagingConflicts();
}

// Shows the current group's own conflicts, errors ahead of warnings and each text once. A %d in a
// text is replaced by the highest group number allowed. With no current row both lists stay empty,
// and the panel is cleared and hidden.
void TfrmPhoneServices::ShowPagingConflicts() {
  const auto* g = static_cast<const TVelmPagingGroup*>(pvgPagingGroups->CurrentRowData());
  QStringList errors, warnings;
  if (g) {
    const TConflictList& own = g->ConflictList;
    for (int i = 0; i < own.Count(); ++i) {
      const TConflictDetails& d = own.ConflictContainers(i).ConflictDetails;
      QString text = g->GetConflictSubTypeName(d.SubType());
      if (text.contains(QLatin1String("%d"))) text.replace(QLatin1String("%d"), QString::number(kMaxPagingGroupNum));
      QStringList& into = d.ConfType() == octError ? errors : warnings;
      if (!into.contains(text)) into << text;
    }
  }
  FillGlyphLines(lbPGConflicts, errors + warnings, cgkError);
  pnlPGConflicts->setVisible(!(errors + warnings).isEmpty());
}

void TfrmPhoneServices::NewPagingGroup() {
  bool inserted = false;
  const int number = FVelmPagingGroups->GetUniqGroupNum(inserted);
  // A negative number means that none is free. Both limits are tested before a group is made, so a
  // refusal leaves the list and any open cell edit as they were.
  if (number < 0 || int(FPGRows.size()) >= kMaxPagingGroupNum) {
    ShowWarningDlg(QStringLiteral("You cannot have more than %1 Paging Groups").arg(kMaxPagingGroupNum));
    return;
  }
  // The open cell editor belongs to a row that may move when the rows are filled again, so it is
  // closed before the list changes.
  pvgPagingGroups->CancelEdit();
  auto* g = new TVelmPagingGroup(FVelmPagingGroups.get());
  g->SetInternalObjectState(iosNew);
  g->GroupID = FVelmPagingGroups->GetUniqFakeId();
  g->GroupNum = quint8(number);
  FVelmPagingGroups->Add(g);
  FillPagingGroupRows();
  const auto at = std::find(FPGRows.begin(), FPGRows.end(), g);
  pvgPagingGroups->SetSelectionAndCurrentCell(0, int(at - FPGRows.begin()));
  CheckPagingConflicts();
  SetChanged(true);
}

// Refuses in turn the group that stands for all groups and a group some paging profile has as a
// member, and only then asks the user. The id is copied before the question, because the pointer
// may no longer be valid when the answer comes.
void TfrmPhoneServices::DeletePagingGroup() {
  auto* g = static_cast<TVelmPagingGroup*>(pvgPagingGroups->CurrentRowData());
  if (!g) return;
  if (DB_IDCmp(g->GroupID, TVelmPagingGroupList::AllPagingGroupId()) == 0) {
    ShowErrorDlg(QStringLiteral("This group is read only and can not be deleted"));
    return;
  }
  if (const TVelmPagingProfileList* profiles = CentralLists().VelmPagingProfiles) {
    for (int i = 0; i < profiles->Count(); ++i) {
      TVelmPagingProfile* p = profiles->GetVelmPGProfile(i);
      // A profile marked deleted does not hold the group back, and neither does a link whose
      // IsMember is false: only real membership blocks the deletion.
      if (!p || p->InternalObjectState() == iosDeleted) continue;
      const TVelmPagingGroupLink* link = p->PGGroupLinks.GetLinkByGroupID(g->GroupID);
      if (link && link->IsMember) {
        ShowErrorDlg(QStringLiteral("Can not delete this paging group because it used by paging profile \"%1\"")
                         .arg(p->ProfileName()));
        return;
      }
    }
  }
  const QString question = g->GroupName().isEmpty()
                               ? QStringLiteral("Are you sure you want to delete the current paging group?")
                               : QStringLiteral("Are you sure you want to delete the paging group \"%1\"?").arg(g->GroupName());
  const DB_ID id = g->GroupID;
  if (VelmMessageDlg(question, mtConfirmation, mbYes | mbNo, 0) != mrYes) return;
  // An outside change may have reloaded the list while the question was open.
  g = static_cast<TVelmPagingGroup*>(FVelmPagingGroups->GetStatedObjectsById(id));
  if (!g) return;
  pvgPagingGroups->CancelEdit();
  // Read before the rows are rebuilt, so the selection stays at the same place. With three rows
  // and the last one deleted, min(2, 1) selects row 1, the new last row.
  const int row = pvgPagingGroups->DataRow();
  // The group may stay in the list marked deleted, so its old conflicts are dropped here.
  g->ConflictList.Clear();
  FVelmPagingGroups->MarkObjectDeletedOrDeleteIfNew(g->GroupID);
  FillPagingGroupRows();
  if (!FPGRows.empty()) pvgPagingGroups->SetSelectionAndCurrentCell(0, std::min(row, int(FPGRows.size()) - 1));
  CheckPagingConflicts();
  SetChanged(true);
}

// Follows the same rule as the glyph column, the last conflict of the row in list order, so the
// panel's text and the cell's glyph speak of the same conflict. No current row or no conflict
// gives an empty text, which hides the panel.
void TfrmPhoneServices::ShowRowConflict() {
  const auto* s = static_cast<const TVelmSystemService*>(pvgAutoAttendants->CurrentRowData());
  QString text;
  TCommonGlyphKind glyph = cgkNoGlyph;
  if (s) {
    TConflictList conflicts;
    conflicts.CheckListConflicts(*FVelmSystemServices);
    for (int i = 0; i < conflicts.Count(); ++i)
      if (conflicts[i].ConflictObject == s) {  // the last one wins
        text = phs_form::ServiceConflictText(s, conflicts[i].ConflictDetails);
        glyph = phs_form::ConflictTypeGlyph(conflicts[i].ConflictDetails.ConfType());
      }
  }
  SetLabelGlyph(imgWarningInformation, glyph);
  lblWarningInformation->setText(text);
  pnlWarningInformation->setVisible(!text.isEmpty());
}

// Adds to the grid of the page shown; on pages without one the click does nothing, even though the
// action is enabled. A new auto attendant starts without name or extension, with the name cell
// current for typing. It has an id of its own at once, which lets DeleteClick find it again before
// it is stored.
void TfrmPhoneServices::NewClick() {
  if (!FCanEdit) return;
  if (pcPhoneServices->currentWidget() == tsPagingGroups) {
    NewPagingGroup();
    return;
  }
  if (pcPhoneServices->currentWidget() != tsAutoAttendants) return;
  pvgAutoAttendants->CancelEdit();
  auto* s = new TVelmSystemService;
  s->SetInternalObjectState(iosNew);
  s->PlanID = FVelmSystemServices->GetUniqFakeId();
  s->ServiceType = stAA;
  s->Enabled = true;
  FVelmSystemServices->Add(s);
  FillAutoAttendantRows();
  pvgAutoAttendants->SetSelectionAndCurrentCell(phs_form::kAANameColumn, int(FAARows.size()) - 1);
  SetChanged(true);
}

void TfrmPhoneServices::DeleteClick() {
  if (FCanEdit && pcPhoneServices->currentWidget() == tsPagingGroups) {
    DeletePagingGroup();
    return;
  }
  if (!FCanEdit || pcPhoneServices->currentWidget() != tsAutoAttendants) return;
  auto* s = static_cast<TVelmSystemService*>(pvgAutoAttendants->CurrentRowData());
  if (!s) return;
  const QString question = s->PlanName.isEmpty()
                               ? QStringLiteral("Are you sure you want to delete the current auto attendant?")
                               : QStringLiteral("Are you sure you want to delete the auto attendant \"%1\"?").arg(s->PlanName);
  const DB_ID id = s->PlanID;
  if (VelmMessageDlg(question, mtConfirmation, mbYes | mbNo, 0) != mrYes) return;
  // An outside change may have reloaded the list while the question was open.
  s = FVelmSystemServices->GetServiceById(id);
  if (!s) return;
  // Checked after the question, on the service just looked up again, so that it concerns the
  // service really about to go. A scheduled auto attendant stays, and the list is still untouched
  // at this point.
  if (!AA_CheckSystemServiceReferences(s->PlanID)) {
    ShowErrorDlg(QStringLiteral("Can not delete this auto attendant because it is scheduled in Auto Attendant Manager"));
    return;
  }
  pvgAutoAttendants->CancelEdit();
  const int row = pvgAutoAttendants->DataRow();
  // A stored service leaves the list too: Apply stores the list whole, so it is deleted there.
  FVelmSystemServices->DeleteStatedObjectById(s->PlanID);
  // The service has left the list and no modified state remains there to show it. This flag makes
  // DoApply store the services even when the deletion is the only change.
  FDeletedServices = true;
  FillAutoAttendantRows();
  if (!FAARows.empty())
    pvgAutoAttendants->SetSelectionAndCurrentCell(phs_form::kAANameColumn, std::min(row, int(FAARows.size()) - 1));
  SetChanged(true);
}

// Also runs when another administrator logs in, so it sets every control both ways. The mediators
// read FCanEdit too and refuse cell editors by it. Edits already made stay in the copies, but
// UpdateButtons disables Apply without the right.
void TfrmPhoneServices::ApplyRights() {
  FCanEdit = HasEditRight(phs_form::kRightPhoneServices);
  pvgAutoAttendants->SetOptionOn(VelmGrid::pvgEditing, FCanEdit);
  pvgPagingGroups->SetOptionOn(VelmGrid::pvgEditing, FCanEdit);
  tsServers->setEnabled(FCanEdit);
  tsGroupPickup->setEnabled(FCanEdit);
  pvgConfServSlots->SetOptionOn(VelmGrid::pvgEditing, FCanEdit);
  for (QWidget* w : std::initializer_list<QWidget*>{edMainExtension, edMainDID, seConfIDLength, chbEnter, cbPlayMusic,
                                                    cbLeaveConference})
    w->setEnabled(FCanEdit);
  mSubject->setReadOnly(!FCanEdit);
  mTemplate->setReadOnly(!FCanEdit);
  mZidazerizoz->setReadOnly(!FCanEdit);
  setWindowTitle(GetFormCaption(QStringLiteral("Phone Services"), FCanEdit));
  UpdateButtons();
}

// Depends on the chosen range and on the number of park lines the system allows, so it is asked
// again whenever the range changes. Before the settings are loaded the single-digit range is
// assumed.
int TfrmPhoneServices::ParkExtensionLength() const {
  const int range = FPickupSettings ? int(FPickupSettings->call_park_range) : phone_services::cprSingleDigit;
  return phone_services::ParkExtensionMaxLength(range, TLimitChecker::GetInstance().GetParkMaxLinesTotal());
}

// isHidden() tells whether the field itself was hidden. isVisible() would also be false whenever
// another tab is in front, and CheckBeforeApply can ask from any tab.
bool TfrmPhoneServices::VoiceDIDsShown() const { return !edVMDID->isHidden(); }

// Hiding the field keeps its text, and TakeServers stores that text all the same, so a DID is not
// lost while voice DIDs are out of use.
void TfrmPhoneServices::ShowVoiceDIDs() {
  const bool on = phs_form::VoiceDIDsInUse();
  lblVMDID->setVisible(on);
  edVMDID->setVisible(on);
}

// Drops the local edits and reads everything again; with rcSystemServices the conference edits are
// kept. A failed read is shown and ends the reading there, but the rows are still rebuilt and
// FLoadConfigs is cleared. Copies not reached keep what they held, which after a failed first load
// is null: Apply and the edit handlers test for that.
void TfrmPhoneServices::LoadConfig(TReloadConfig what) {
  FLoadConfigs = true;
  // The grids' rows stand for objects the reload frees: both grids start afresh.
  FAARows.clear();
  FPGRows.clear();
  pvgAutoAttendants->SetMediator(nullptr);
  pvgAutoAttendants->SetMediator(FAAMediator.get());
  pvgPagingGroups->SetMediator(nullptr);
  pvgPagingGroups->SetMediator(FPGMediator.get());
  try {
    // Read straight into the local copy: a reload of the central list would announce a change
    // to every window, this one included.
    FVelmSystemServices->Velm_GetSystemServiceList();
    // The copy is taken straight after the read, before any edit, so later differences between the
    // lists can only come from this window.
    FLoadedServices->Assign(*FVelmSystemServices);
    TCentralLists& g = CentralLists();
    if (g.PagingGroups && g.PagingGroups->Count() == 0) g.PagingGroups->Velm_GetPagingGroupList();
    // Profiles are not edited here. They are read because DeletePagingGroup looks in them for one
    // that uses the group.
    if (g.VelmPagingProfiles && g.VelmPagingProfiles->Count() == 0) g.VelmPagingProfiles->Velm_GetPagingProfileList();
    if (g.PagingGroups)
      g.PagingGroups->Clone(*FVelmPagingGroups);
    else
      FVelmPagingGroups->Velm_GetPagingGroupList();
    // The Clone_ calls give objects of the window's own, held by the unique pointers. Edits
    // therefore stay apart from the module's objects, which serve as the stored state in the
    // Equals tests.
    FSuperDialPlan.reset(KDB_CallRouting::CallRoutingModule().Clone_special_dial_plan());
    FRoutingMisc.reset(KDB_CallRouting::CallRoutingModule().Clone_dial_misc());
    FVMEscalation.reset(KDB_Settings::SettingsModule().Clone_vmescalation());
    FPickupSettings.reset(KDB_Settings::SettingsModule().Clone_group_pickup());

    // Cleared first because the loop sets a field only for a service that exists: a system without
    // a park server must show an empty field and not the number from the last load.
    edVMExtension->clear();
    edVMDID->clear();
    edParkExtension->clear();
    edBindExtension->clear();
    for (int i = 0; i < FVelmSystemServices->Count(); ++i) {
      const TVelmSystemService* s = FVelmSystemServices->SystemServices(i);
      switch (s->ServiceType) {
        case stVM:
          edVMExtension->setText(s->Extension);
          edVMDID->setText(s->DID());
          break;
        // An empty number is stored as a single space by TakeServers; trimming turns it back into
        // an empty field.
        case stBindServer: edBindExtension->setText(s->Extension.trimmed()); break;
        case stParkServer: edParkExtension->setText(s->Extension.trimmed()); break;
        default: break;
      }
    }
    FDeletedServices = false;
    edPageExtension->setText(phone_services::PageExtension(*FSuperDialPlan));
    edBlockCallerId->setText(phone_services::BlockCallerIdPrefix(*FSuperDialPlan));
    const int range = int(FPickupSettings->call_park_range);
    rbEnhancedParking->setChecked(range == phone_services::cprEnhanced);
    rbBasicParking->setChecked(range != phone_services::cprEnhanced);
    // Each button is set explicitly because the group is not exclusive. Under enhanced parking the
    // range matches no id, so all four end up unchecked.
    for (QAbstractButton* b : rgPark->buttons()) b->setChecked(rgPark->id(b) == range);
    if (QAbstractButton* b = rgAssignment->button(int(FPickupSettings->assignment))) b->setChecked(true);
    edParkExtension->setMaxLength(ParkExtensionLength());
    edVMOnZero->setText(FRoutingMisc->vm_on_zero_ext);
    edVMCallerID->setText(FVMEscalation->caller_ID);
    // Without a limit from the system the spin has none either: a stored value shows as it is.
    const int callLimit = TLimitChecker::GetInstance().GetVmEscMaxCallLimit();
    // The range is set before the value because a spin box cuts a value to its range: with the
    // default of 0 to 99, a stored 150 would come out as 99.
    edVMCallLimit->setRange(0, callLimit < 0 ? std::numeric_limits<int>::max() : callLimit);
    edVMCallLimit->setValue(FVMEscalation->max_simult_calls);
    if (what != rcSystemServices) ReloadConfServer();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  FillAutoAttendantRows();
  FillPagingGroupRows();
  *FOrigSystemServices = CurrentServerNumbers();
  FLoadConfigs = false;
  if (FSuperDialPlan) CheckPagingConflicts();
  if (FSuperDialPlan && FPickupSettings) {
    ShowPickupErrors();
    // The services' edits are gone; kept conference edits still count (SetChanged compares them).
    SetChanged(false);
  }
}

// The system's list as it is now with this window's changes since its load: services it added,
// changed or removed; every other service stays as the system holds it, so that what another
// window stored meanwhile is not overwritten with this window's old copy.
void TfrmPhoneServices::StoreServiceChanges() {
  TVelmSystemServiceList current;
  // Read from the system at the moment of storing and not taken from the central list, so that
  // changes stored by others since this window's load are in it.
  current.Velm_GetSystemServiceList();
  for (int i = 0; i < FLoadedServices->Count(); ++i) {
    // A service that was loaded and is no longer in the edited copy was removed in this window. If
    // it is missing from the current list too, someone else has deleted it and nothing is left to
    // do.
    const DB_ID id = FLoadedServices->SystemServices(i)->PlanID;
    if (FVelmSystemServices->GetServiceById(id)) continue;
    const int at = current.GetServiceIdxById(id);
    if (at >= 0) current.Delete(at);  // removed here
  }
  for (int i = 0; i < FVelmSystemServices->Count(); ++i) {
    const TVelmSystemService* mine = FVelmSystemServices->SystemServices(i);
    if (mine->InternalObjectState() == iosDeleted) continue;
    const TVelmSystemService* loaded = FLoadedServices->GetServiceById(mine->PlanID);
    if (loaded && loaded->IsEqual(*mine)) continue;  // unchanged here
    const int at = loaded ? current.GetServiceIdxById(mine->PlanID) : -1;
    if (loaded && at < 0) continue;  // another administrator deleted it meanwhile: it stays deleted
    if (at >= 0 && loaded->IsDefault != mine->IsDefault) {
      // Apply's default rule touches every service: only that flag is this window's change.
      TVelmSystemService flagOnly;
      // Builds what the loaded service would be with only the flag changed. Say extension 200 was
      // loaded and mine differs only in IsDefault: flagOnly equals mine, so just the flag is set,
      // and an extension 201 stored meanwhile by another window survives. If anything else differs
      // here, the whole service is taken below.
      flagOnly.Assign(*loaded);
      flagOnly.IsDefault = mine->IsDefault;
      if (flagOnly.IsEqual(*mine)) {
        current.SystemServices(at)->IsDefault = mine->IsDefault;
        continue;
      }
    }
    if (at >= 0) {
      current.SystemServices(at)->Assign(*mine);
    } else {
      // Reached only by a service that was added here, since a loaded one missing from the current
      // list was skipped above. The list gets its own copy because the window's list keeps the
      // original; release() hands the copy over once it is complete.
      auto copy = std::make_unique<TVelmSystemService>();
      copy->Assign(*mine);
      current.Add(copy.release());
    }
  }
  // Writes the merged list back whole. DoApply calls this between StartTransaction and
  // CommitTransaction, and an exception goes up to its handler, which abandons the transaction.
  current.Velm_SetSystemServiceList();
}

// Compares the central list with the services as loaded and not with the edited copy, so the
// user's own edits do not look like an outside change. With equal counts, finding every central
// service by id with equal content means the lists agree; their order does not matter. Without a
// central list the answer is "differs".
bool TfrmPhoneServices::CentralServicesDiffer() const {
  const TVelmSystemServiceList* central = CentralLists().SystemServices;
  if (!central || central->Count() != FLoadedServices->Count()) return true;
  for (int i = 0; i < central->Count(); ++i) {
    const TVelmSystemService* c = central->SystemServices(i);
    const TVelmSystemService* mine = FLoadedServices->GetServiceById(c->PlanID);
    if (!mine || !mine->IsEqual(*c)) return true;
  }
  return false;
}

bool TfrmPhoneServices::PickupDiffers() const {
  const KDB_Settings::TGroupPickupSettings* stored = KDB_Settings::SettingsModule().group_pickup();
  return FPickupSettings && stored && !FPickupSettings->Equals(*stored);
}

// The argument covers only edits that cannot be found by comparison, such as text on the Servers
// page. Call parking and conference settings are compared with the stored ones, so undoing such an
// edit by hand clears the change again. SetChanged(FConfigChanges) therefore just evaluates anew.
// The conference checks run before UpdateButtons, which asks the conference copy for errors.
void TfrmPhoneServices::SetChanged(bool value) {
  FConfigChanges = value;
  CheckSlots();
  CheckConfMainNum();
  FChanged = FConfigChanges || PickupDiffers() || IsConfServerSettingsChanged();
  RefreshServerConflicts();
  ShowRowConflict();
  UpdateButtons();
  ShowSlotError();
}

// Errors in paging, call parking or conference numbers block Apply outright. Service conflicts do
// not: they appear in the panels, and CheckBeforeApply refuses them with a message that leads to
// the field. The close button reads Cancel while there are changes to lose.
void TfrmPhoneServices::UpdateButtons() {
  const bool pickupErrors = FPickupSettings && FPickupSettings->MaxErrorLevel() == elError;
  btnApply->setEnabled(FChanged && FCanEdit && !FPagingErrors && !pickupErrors && !EditingConfServers().HasAnyError());
  btnCloseCancel->setText(FChanged ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
  UpdateActions();
}

// Covers the conflicts of the whole services list, auto attendants included. Two services that
// clash can report the same sentence, so each text is listed once. The tab icon takes the worst
// kind found.
void TfrmPhoneServices::RefreshServerConflicts() {
  TConflictList conflicts;
  conflicts.CheckListConflicts(*FVelmSystemServices);
  QStringList seen;
  for (int i = 0; i < conflicts.Count(); ++i) {
    const TConflictContainer& c = conflicts[i];
    const QString text = phs_form::ServiceConflictText(c.ConflictObject, c.ConflictDetails);
    if (!seen.contains(text)) seen << text;
  }
  FillGlyphLines(lbSSConflicts, seen, cgkWarning);
  pcPhoneServices->setTabIcon(pcPhoneServices->indexOf(tsServers), CommonGlyphIcon(phs_form::WorstGlyph(conflicts)));
  pnlSSConflicts->setVisible(!seen.isEmpty());
}

// Unlike the other server numbers, this one goes into the local dial plan with each keystroke,
// because the paging check reads the page extension from the plan and not from the field.
void TfrmPhoneServices::PageExtensionChange() {
  if (FLoadConfigs || !FSuperDialPlan) return;
  try {
    phone_services::WriteServerEntry(*FSuperDialPlan, KDB_CallRouting::TRouteType::rtPageServer,
                                     edPageExtension->text().left(phone_services::kServerExtensionLength));
  } catch (const phone_services::ESpecialPlanError& e) {
    ShowErrorDlg(QString::fromUtf8(e.what()));
  }
  CheckPagingConflicts();  // paging numbers are tested against the page extension
  SetChanged(true);
}

void TfrmPhoneServices::BlockCallerIdChange() {
  if (FLoadConfigs || !FSuperDialPlan) return;
  const QString prefix = edBlockCallerId->text();
  // Starts as true so that a prefix the plan refuses with an exception still counts as an edit.
  // Only an empty field that changed nothing in the plan leaves the window's state alone.
  bool changed = true;
  try {
    changed = phone_services::SetBlockCallerIdPrefix(*FSuperDialPlan, prefix.left(phone_services::kServerExtensionLength));
  } catch (const phone_services::ESpecialPlanError& e) {
    ShowErrorDlg(QString::fromUtf8(e.what()));
  }
  if (!prefix.isEmpty() || changed) SetChanged(true);
}

// Enhanced parking is kept as one more value of call_park_range, so choosing it overwrites the
// basic range. All range buttons can be unchecked here only because their group is not exclusive.
void TfrmPhoneServices::ParkModeClick(bool enhanced) {
  if (FLoadConfigs || !FPickupSettings) return;
  if (enhanced) {
    for (QAbstractButton* b : rgPark->buttons()) b->setChecked(false);
    FPickupSettings->call_park_range = KDB_Settings::TCallParkRange(phone_services::cprEnhanced);
    edParkExtension->setMaxLength(ParkExtensionLength());
    ShowPickupErrors();  // the slot range stays as it was
    SetChanged(true);
    return;
  }
  // Leaving enhanced parking selects the last range ("1 to 99") and stores it.
  const int range = std::min(int(FPickupSettings->call_park_range), int(phone_services::cprNonZeroDoubleDigit));
  // setChecked does not emit idClicked, so RangeClick is called by hand to store the range and its
  // slots. A click while basic parking is already on keeps the range: "0 to 9" is 0 and stays 0.
  rgPark->button(range)->setChecked(true);
  RangeClick(range);
  SetChanged(true);
}

// Does by hand what an exclusive group would do. A click on the item already checked would uncheck
// it, so every button is set from the index again. Picking a range also selects basic parking,
// since the two belong together.
void TfrmPhoneServices::RangeClick(int index) {
  if (FLoadConfigs || !FPickupSettings) return;
  for (QAbstractButton* b : rgPark->buttons()) b->setChecked(rgPark->id(b) == index);
  rbBasicParking->setChecked(true);
  FPickupSettings->call_park_range = KDB_Settings::TCallParkRange(index);
  edParkExtension->setMaxLength(ParkExtensionLength());
  PickupChanged();
}

void TfrmPhoneServices::AssignmentClick(int index) {
  if (FLoadConfigs || !FPickupSettings) return;
  FPickupSettings->assignment = KDB_Settings::TParkAssignment(index);
  PickupChanged();
}

// Derives the lowest and highest park slot from the range and the system's line limit, so the
// stored slots follow whenever the range is picked. SetChanged gets the old flag because
// PickupDiffers finds the change by itself.
void TfrmPhoneServices::PickupChanged() {
  const phone_services::TParkSlots parkSlots = phone_services::ParkSlots(
      int(FPickupSettings->call_park_range), TLimitChecker::GetInstance().GetParkMaxLinesTotal());
  if (FPickupSettings->range) {
    FPickupSettings->range->low = parkSlots.low;
    FPickupSettings->range->hi = parkSlots.hi;
  }
  ShowPickupErrors();
  SetChanged(FConfigChanges);
}

void TfrmPhoneServices::ShowPickupErrors() {
  elConflicts->UpdateList();
  const TErrorLevel level = FPickupSettings ? FPickupSettings->MaxErrorLevel() : elNone;
  pcPhoneServices->setTabIcon(pcPhoneServices->indexOf(tsGroupPickup),
                              CommonGlyphIcon(level == elNone ? cgkNoGlyph : ErrorLevelGlyph(level)));
}

// Copies the Servers page into the services, the dial plan, the routing settings and the
// escalation settings. Apply has tested that these copies exist. A plan that cannot take a number
// throws ESpecialPlanError half-way, so DoApply saves the services and the plan before the call
// and puts them back.
void TfrmPhoneServices::TakeServers() {
  using phone_services::kServerExtensionLength;
  using KDB_CallRouting::TRouteType;
  const int range = int(FPickupSettings->call_park_range);
  TVelmSystemService* vm = phs_form::ServiceOfType(*FVelmSystemServices, stVM, "Voice.Mail");
  vm->Extension = edVMExtension->text().left(kServerExtensionLength);
  vm->SetDID(edVMDID->text());
  // One field feeds two places: the voice mail service here, cut to 31 characters, and the
  // escalation settings below.
  vm->CallerId = edVMCallerID->text().left(31);
  phone_services::WriteServerEntry(*FSuperDialPlan, TRouteType::rtVMserver, vm->Extension);
  FRoutingMisc->vm_on_zero_ext = edVMOnZero->text();
  FVMEscalation->max_simult_calls = edVMCallLimit->value();
  FVMEscalation->caller_ID = edVMCallerID->text();
  const struct {
    SystemServiceType type;
    const char* name;
    QLineEdit* edit;
    TRouteType route;
  } servers[] = {{stParkServer, "Park.Server", edParkExtension, TRouteType::rtParkServer},
                 {stBindServer, "Bind.Server", edBindExtension, TRouteType::rtBindServer}};
  for (const auto& s : servers) {
    TVelmSystemService* service = phs_form::ServiceOfType(*FVelmSystemServices, s.type, s.name);
    const QString text = s.edit->text();
    // The service gets a single space for an empty number, which LoadConfig trims away again,
    // while the dial plan gets the empty text itself.
    service->Extension = text.isEmpty() ? QStringLiteral(" ") : text.left(kServerExtensionLength);
    phone_services::WriteServerEntry(*FSuperDialPlan, s.route, text, range);
  }
  // The bind extension is written a second time, under the phone login route, so the two entries
  // stay equal.
  phone_services::WriteServerEntry(*FSuperDialPlan, TRouteType::rtPhoneLogin, edBindExtension->text());
}

// Stops at the first problem and mostly shows the page, the field and a message for it. It is more
// than a test: on the way it sets IsDefault on the services, which must happen before DoApply
// decides whether the services are to be stored. A warning alone does not stop Apply.
bool TfrmPhoneServices::CheckBeforeApply() {
  if (edPageExtension->text().trimmed().isEmpty()) {
    pcPhoneServices->setCurrentWidget(tsServers);
    edPageExtension->setFocus();
    ShowErrorDlg(QStringLiteral("Empty Page Server extension"));
    return false;
  }
  TConflictList conflicts;
  conflicts.CheckListConflicts(*FVelmSystemServices);
  for (int i = 0; i < conflicts.Count(); ++i) {
    const TConflictContainer& c = conflicts[i];
    auto* s = dynamic_cast<TVelmSystemService*>(c.ConflictObject);
    // Objects that are not services, services with details of their own and mere warnings do not
    // stop Apply here.
    if (!s || s->HasDetails()) continue;
    if (c.ConflictDetails.ConfType() != octError) continue;
    if (s->ServiceType == stAA) {
      pcPhoneServices->setCurrentWidget(tsAutoAttendants);
      const auto at = std::find(FAARows.begin(), FAARows.end(), s);
      if (at != FAARows.end()) pvgAutoAttendants->SetSelectionAndCurrentCell(phs_form::kAANameColumn, int(at - FAARows.begin()));
      ShowErrorDlg(phs_form::ServiceConflictText(s, c.ConflictDetails));
      return false;
    }
    pcPhoneServices->setCurrentWidget(tsServers);
    // Park and bind server have one field each. For the rest, a subtype below
    // velmssctDuplicateExtension is taken as a DID conflict and leads to the DID field, but only
    // while that is shown, because a hidden field cannot take the focus.
    QLineEdit* place = s->ServiceType == stParkServer   ? edParkExtension
                       : s->ServiceType == stBindServer ? edBindExtension
                       : (c.ConflictDetails.SubType() < velmssctDuplicateExtension && VoiceDIDsShown()) ? edVMDID
                                                                                                        : edVMExtension;
    if (s->ServiceType == stVM || s->ServiceType == stParkServer || s->ServiceType == stBindServer) place->setFocus();
    ShowErrorDlg(phs_form::ServiceConflictText(s, c.ConflictDetails));
    return false;
  }
  const bool dids = phs_form::VoiceDIDsInUse();
  int defaults = 0;
  for (int i = 0; i < FVelmSystemServices->Count(); ++i) {
    TVelmSystemService* s = FVelmSystemServices->SystemServices(i);
    if (s->InternalObjectState() == iosDeleted) continue;
    const bool wasDefault = s->IsDefault;
    // With voice DIDs in use, a service with a DID of its own is not a default, except voice mail.
    // Without them every service is one. Of two auto attendants where one has a DID, defaults
    // comes to 1 with DIDs in use and to 2 without.
    s->IsDefault = !dids || StripPhone(s->DID()).isEmpty() || s->ServiceType == stVM;
    if (wasDefault != s->IsDefault) s->SetStateModifiedIfNotNew();
    if (s->ServiceType == stAA && s->IsDefault) ++defaults;
  }
  const phone_services::TDefaultServicesCheck d = phone_services::CheckDefaultAutoAttendants(defaults, dids);
  if (d.error) {
    VelmMessageDlg(d.text, mtError, mbOK, 0);
    return false;
  }
  if (!d.text.isEmpty()) VelmMessageDlg(d.text, mtWarning, mbOK, 0);
  if (!edVMOnZero->text().isEmpty()) {
    QString error;
    // The edited services are passed in, so the number is tested against what this Apply is about
    // to store.
    if (!CheckExtension(edVMOnZero->text(), nullptr, FVelmSystemServices.get(), error)) {
      pcPhoneServices->setCurrentWidget(tsServers);
      edVMOnZero->setFocus();
      ShowErrorDlg(error);
      return false;
    }
  }
  for (int i = 0; i < FVelmSystemServices->Count(); ++i) {
    const TVelmSystemService* s = FVelmSystemServices->SystemServices(i);
    const QString error = phone_services::CheckServiceDIDLength(s->DID(), s->PlanName);
    if (!error.isEmpty()) {
      VelmMessageDlg(error, mtError, mbOK, 0);
      return false;
    }
  }
  if (!CheckSlots()) {
    pcPhoneServices->setCurrentWidget(tsVoiceMixer);
    return false;
  }
  if (!CheckConfMainNum()) {
    pcPhoneServices->setCurrentWidget(tsConference);
    edMainExtension->setFocus();
    return false;
  }
  return true;
}

// Refuses to start a second time while it runs, since its message boxes let other events in.
// FApplying must be cleared before the waiting reload runs, and the reload is needed only after a
// refusal or failure: a successful DoApply has already loaded everything.
bool TfrmPhoneServices::Apply() {
  // A load that failed part-way leaves nothing to apply.
  if (!FCanEdit || FApplying || !FSuperDialPlan || !FRoutingMisc || !FVMEscalation || !FPickupSettings) return false;
  // A reload asked for while a question of Apply is open waits for its end.
  FApplying = true;
  FReloadPending = false;
  const bool stored = DoApply();
  FApplying = false;
  if (!stored && FReloadPending) ReloadAfterOutsideChange();
  return stored;
}

// Takes over the saved services and dial plan after a failed Apply. The Servers page controls are
// left alone, so what the user typed is still there to correct.
void TfrmPhoneServices::RestoreCopies(std::unique_ptr<TVelmSystemServiceList> services,
                                      std::unique_ptr<KDB_CallRouting::TDialPlan> plan) {
  // The grid shows the restored services: its rows and the current one are taken anew.
  const int row = pvgAutoAttendants->DataRow();
  const int col = pvgAutoAttendants->Col();
  // Frees the services that the rows still point to. From here until FillAutoAttendantRows the row
  // pointers are invalid, so nothing in between may use them.
  FVelmSystemServices = std::move(services);
  FSuperDialPlan = std::move(plan);
  // The services list is a new object now, so its link with the conference checks has to be made
  // again.
  LinkConferenceChecks();
  pvgAutoAttendants->SetMediator(nullptr);
  pvgAutoAttendants->SetMediator(FAAMediator.get());
  FillAutoAttendantRows();
  if (!FAARows.empty() && row >= 0)
    pvgAutoAttendants->SetSelectionAndCurrentCell(col, std::min(row, int(FAARows.size()) - 1));
  SetChanged(FConfigChanges);
}

// Takes the first service of each type that is not deleted; a number without a service stays
// unset. LoadConfig uses this for the starting point and UpdateDeviceProfiles for the state to
// compare with it, so both sides are read by the same rule.
phone_services::TServerNumbers TfrmPhoneServices::CurrentServerNumbers() const {
  phone_services::TServerNumbers n;
  for (int i = 0; i < FVelmSystemServices->Count(); ++i) {
    const TVelmSystemService* s = FVelmSystemServices->SystemServices(i);
    if (s->InternalObjectState() == iosDeleted) continue;
    if (s->ServiceType == stVM && !n.VoiceMail) n.VoiceMail = s->Extension;
    if (s->ServiceType == stParkServer && !n.ParkServer) n.ParkServer = s->Extension;
  }
  if (FSuperDialPlan) n.PageServer = phone_services::PageExtension(*FSuperDialPlan);
  return n;
}

// Device profiles that hold a server number follow its change.
void TfrmPhoneServices::UpdateDeviceProfiles() {
  std::vector<TDPConfigChange> changes;
  for (const phone_services::TServerNumberChange& c :
       phone_services::ServerNumberChanges(*FOrigSystemServices, CurrentServerNumbers())) {
    TDPConfigChange d;
    d.Parameter = c.Parameter;
    d.OldValue = c.OldValue;
    d.NewValue = c.NewValue;
    changes.push_back(d);
  }
  if (changes.empty()) return;
  // The settings are committed by now, so a failure here is only shown and does not turn the Apply
  // into a failed one.
  try {
    DPMod_UpdateVelmConfigInAllDeviceProfiles(changes);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

// The message informs and does not ask: the reload follows in either case. Without unsaved changes
// it happens silently.
void TfrmPhoneServices::ReloadAfterOutsideChange() {
  if (FChanged)
    ShowWarningDlg(QStringLiteral("Changes in System Services detected. All unsaved changes in Phone Services "
                                  "window will be lost!"));
  LoadConfig(rcSystemServices);
}

// Works in fixed steps: close the cell editors, save the copies, take the controls, check, store,
// then load again. Call it only through Apply, which tests the copies for null and sets FApplying.
// The result is true once the transaction is committed, even if a later refresh reports an error.
bool TfrmPhoneServices::DoApply() {
  pvgAutoAttendants->HideEditor();  // an open cell edit is taken
  pvgPagingGroups->HideEditor();
  pvgConfServSlots->HideEditor();
  // The local copies as they were, so that a failed store leaves them unchanged.
  auto services = std::make_unique<TVelmSystemServiceList>();
  services->Assign(*FVelmSystemServices);
  // The clone serves only to get a plan object of the right kind; Assign then overwrites it with
  // the edited plan, which is the state to return to.
  std::unique_ptr<KDB_CallRouting::TDialPlan> plan(KDB_CallRouting::CallRoutingModule().Clone_special_dial_plan());
  plan->Assign(*FSuperDialPlan);
  try {
    TakeServers();
  } catch (const phone_services::ESpecialPlanError& e) {
    RestoreCopies(std::move(services), std::move(plan));
    ShowErrorDlg(QString::fromUtf8(e.what()));
    return false;
  }
  // A refused Apply keeps what the Servers page put into the local copies: they mirror the
  // controls, and the administrator corrects and applies again.
  if (!CheckBeforeApply()) {
    SetChanged(FConfigChanges);  // the conflict panels show the services as checked
    return false;
  }
  KDB_CallRouting::TCallRoutingModule& routing = KDB_CallRouting::CallRoutingModule();
  KDB_Settings::_TSettingsModule& settings = KDB_Settings::SettingsModule();
  // Asked only after TakeServers and CheckBeforeApply, as both may mark services modified.
  const bool storeServices = FVelmSystemServices->Changed() || FDeletedServices;
  // Kept in a variable because the answer is needed again for the notice at the end, when
  // LoadConfig has already replaced the edited copy and the difference is gone.
  const bool storeConference = IsConfServerSettingsChanged();
  try {
    // The destructor puts the cursor back on every way out of the block. When something throws,
    // that happens before the handler runs, so the error dialog appears with the normal cursor.
    struct Hourglass {
      Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
      ~Hourglass() { QApplication::restoreOverrideCursor(); }
    } wait;
    TransactionDescription t = StartTransaction();
    if (storeConference) ConfServerSettingsModule().QueueForUpdate(t, {FConfMediator->Edit()});
    std::vector<TKDBObject*> routingObjects, settingsObjects;
    // Only objects that differ from the stored ones are queued. The vectors hold plain pointers;
    // the copies stay owned by the window and must live until the commit.
    if (!FSuperDialPlan->Equals(*routing.special_dial_plan())) routingObjects.push_back(FSuperDialPlan.get());
    if (!FRoutingMisc->Equals(*routing.dial_misc())) routingObjects.push_back(FRoutingMisc.get());
    if (!FVMEscalation->Equals(*settings.vmescalation())) settingsObjects.push_back(FVMEscalation.get());
    if (!FPickupSettings->Equals(*settings.group_pickup())) settingsObjects.push_back(FPickupSettings.get());
    TCentralLists& g = CentralLists();
    if (FVelmPagingGroups->Changed() && g.PagingGroups) g.PagingGroups->MergeWithClone(*FVelmPagingGroups);
    if (!routingObjects.empty()) routing.QueueForUpdate(t, routingObjects);
    if (!settingsObjects.empty()) settings.QueueForUpdate(t, settingsObjects);
    if (storeServices) StoreServiceChanges();
    CommitTransaction();
  } catch (const EVelmDllException& e) {
    // Gives up all that was queued, so a failure in one part leaves none of the parts stored
    // through the transaction.
    AbandonTransaction();
    RestoreCopies(std::move(services), std::move(plan));
    ShowDLLException(e);
    return false;
  }
  try {
    TCentralLists& g = CentralLists();
    // Brings the central list up to date for the other windows. The change message this can cause
    // finds FApplying set and at most notes a reload, which Apply drops after success.
    if (storeServices && g.SystemServices) g.SystemServices->Velm_GetSystemServiceList();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  // Must come before LoadConfig, which overwrites the old numbers in FOrigSystemServices; after it
  // no difference would be left to pass on.
  UpdateDeviceProfiles();
  LoadConfig();  // remembers the numbers anew
  pvgAutoAttendants->Sort();
  pvgPagingGroups->Sort();
  if (storeConference) NotifyAllForms(phs_form::kMsgConfServersChanged, 0, 0);
  return true;
}

void TfrmPhoneServices::CloseCancelClick() {
  // Discarding the edits means loading the stored configuration again through the callback.
  CloseOrDiscard(this, FChanged, [this] { LoadConfig(); });
}

void TfrmPhoneServices::closeEvent(QCloseEvent* e) {
  if (CloseAllowed(e, FChanged)) QWidget::closeEvent(e);
}

// Bus messages end here, whether or not they concern this window; all other events go on to
// QWidget. Reloads asked for during Apply are only noted, because DoApply still works with the
// copies a reload would replace.
bool TfrmPhoneServices::event(QEvent* e) {
  if (e->type() != qtvcl::BusMessageEvent::EventType()) return QWidget::event(e);
  const qtvcl::BusMessage& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
  const std::uint32_t msg = m.Msg;
  switch (msg) {
    case VELM_EXT_CHANGE_NOTIFICATION: {
      // The sender gives either a finished description in LParam or the raw notification in
      // WParam, from which the description is made. With neither, d stays as constructed.
      TExternalChangeDescr d;
      if (m.LParam)
        d = *reinterpret_cast<const TExternalChangeDescr*>(m.LParam);
      else if (m.WParam)
        d = GetExternalChangeTypeSet(reinterpret_cast<const TAdminUINotification*>(m.WParam));
      if ((d.KDBChanges & (1u << phs_form::kKindDialPlan)) != 0)
        ShowVoiceDIDs();
      else if ((d.KDBChanges & (1u << phs_form::kKindConfServer)) != 0 && !FApplying)
        ConfServerExternalChange();
      break;
    }
    case VELM_ADMIN_DISPATH_RECONNECT:
      if (FApplying)
        FReloadPending = true;
      else
        LoadConfig();
      break;
    case VELM_SYSTEM_SERVICE_CHANGE:
      // A read of the central list that found what this window loaded changes nothing here.
      if (!CentralServicesDiffer()) break;
      if (FApplying)
        FReloadPending = true;
      else
        ReloadAfterOutsideChange();
      break;
    case phs_form::kMsgDialPlanChanged:
      ShowVoiceDIDs();
      // Whether voice DIDs are in use is part of the dial plan, so the services' conflicts are
      // worked out again after it changes.
      RefreshServerConflicts();
      break;
    case phs_form::kMsgUseVoiceDIDChanged: ShowVoiceDIDs(); break;
    case VELM_USER_LIST_UPDATED:
      // Users can clash with paging numbers and with the park range's extensions.
      if (!FApplying && FPickupSettings) {
        CheckPagingConflicts();
        PickupChanged();
        // The user list has changed, so the index is rebuilt before the slot and main number
        // checks run again.
        EditingConfServers().RebuildIndex();
        CheckSlots();
        CheckConfMainNum();
        ShowSlotError();
      }
      break;
    case VELM_ADMIN_RELOGIN: ApplyRights(); break;
    default: break;
  }
  return true;
}

// ---- the UI-test wrapper ---------------------------------------------------------------------------

namespace phs_form {

// Lets UI tests drive the window by name. Commands press the real buttons and actions, so a test
// takes the same path as a user, disabled states included. An unknown name gives -1, false or
// "Error!!!", depending on the call.
class TUTCPhoneServicesWrapper : public TUTCFormWrapper {
public:
  explicit TUTCPhoneServicesWrapper(QWidget* control)
      : TUTCFormWrapper(control), F(UTCCast<TfrmPhoneServices>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCPhoneServicesWrapper(control); }

  int UTCCommand() override {
    if (!F) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Apply")) return SimpleButton(F->btnApply);
    if (c == QLatin1String("Cancel")) return SimpleButton(F->btnCloseCancel);
    if (c == QLatin1String("Close")) {
      F->close();
      return 0;
    }
    const struct {
      const char* name;
      QWidget* page;
      QWidget* grid;
      QAction* action;
    } gridCommands[] = {{"AddAAGrid", F->tsAutoAttendants, F->pvgAutoAttendants, F->aNew},
                        {"AddPGGrid", F->tsPagingGroups, F->pvgPagingGroups, F->aNew},
                        {"DeleteAA", F->tsAutoAttendants, F->pvgAutoAttendants, F->aDelete},
                        {"DeletePG", F->tsPagingGroups, F->pvgPagingGroups, F->aDelete}};
    for (const auto& g : gridCommands) {
      if (c != QLatin1String(g.name)) continue;
      // The page is changed first because NewClick and DeleteClick act on the page shown. Giving
      // the grid the focus then takes it from any edit box, which would keep Delete disabled.
      F->pcPhoneServices->setCurrentWidget(g.page);
      g.grid->setFocus();
      return SimpleAction(g.action);
    }
    const struct {
      const char* name;
      QWidget* page;
    } tabs[] = {{"AutoAttendants", F->tsAutoAttendants},
                {"PagingGroups", F->tsPagingGroups},
                {"Servers", F->tsServers},
                {"GroupPickup", F->tsGroupPickup},
                {"Conference", F->tsConference},
                {"VoiceMixer", F->tsVoiceMixer}};
    for (const auto& t : tabs)
      if (c == QLatin1String(t.name)) return ChangeTab(F->pcPhoneServices, F->pcPhoneServices->indexOf(t.page));
    if (c == QLatin1String("SelectRange")) {
      // The position in this list is the button id and so the stored range: "0to99" gives 2. A
      // name not in the list gives -1 and changes nothing.
      const int at = int(QStringList{QStringLiteral("0to9"), QStringLiteral("1to9"), QStringLiteral("0to99"),
                                     QStringLiteral("1to99")}
                             .indexOf(P2()));
      if (at < 0) return -1;
      // click() acts like the user's click and emits idClicked, which runs RangeClick. setChecked
      // would move the mark without storing the range.
      F->rgPark->button(at)->click();
      return 0;
    }
    if (c == QLatin1String("SelectAssignment")) {
      const int at = int(QStringList{QStringLiteral("UseLowestNum"), QStringLiteral("AssignCircularly")}.indexOf(P2()));
      if (at < 0) return -1;
      F->rgAssignment->button(at)->click();
      return 0;
    }
    return -1;  // the window's own names only
  }

  QLineEdit* Field() const {
    const std::pair<const char*, QLineEdit*> fields[] = {
        {"VMExtension", F->edVMExtension},     {"ParkExtension", F->edParkExtension},
        {"BindExtension", F->edBindExtension}, {"PageExtension", F->edPageExtension},
        {"VMDID", F->edVMDID},                 {"CallerId", F->edVMCallerID},
        {"ConfMainExtension", F->edMainExtension}, {"ConfMainDID", F->edMainDID}};
    const QString n = CmdName();
    for (const auto& [name, edit] : fields)
      if (n == QLatin1String(name)) return edit;
    return nullptr;
  }

  bool UTCSet() override {
    if (!F) return false;
    if (CmdName() == QLatin1String("CallLimit")) {
      bool ok = false;
      const int value = P2().toInt(&ok);
      if (!ok) return false;
      // The spin box cuts the value to its range, and its valueChanged signal marks the window as
      // changed, so no extra signal is needed here.
      F->edVMCallLimit->setValue(value);
      return true;
    }
    QLineEdit* e = Field();
    if (!e) return false;  // "NumberOfDID" has no control
    const bool ok = SetText(e, P2());
    // Setting a line edit's text from the program does not emit textEdited, the signal the window
    // listens to. Emitting it by hand makes the value count as typed, so the window is marked
    // changed and the page extension reaches the dial plan.
    emit e->textEdited(e->text());
    return ok;
  }

  QString UTCGet() override {
    if (!F) return QStringLiteral("Error!!!");
    if (CmdName() == QLatin1String("CallLimit")) return QString::number(F->edVMCallLimit->value());
    QLineEdit* e = Field();
    return e ? e->text() : QStringLiteral("Error!!!");
  }

  // The grid of the sheet shown, with its column names; none on another sheet.
  VelmGrid::TVedavoGrid* Grid(QStringList& columns) const {
    const QWidget* page = F ? F->pcPhoneServices->currentWidget() : nullptr;
    if (F && page == F->tsAutoAttendants) {
      // Names stand by column position. The empty one keeps the place of the glyph column, so
      // "Name" is found at 1, where the grid has it.
      columns = {QString(), QStringLiteral("Name"), QStringLiteral("Extension"), QStringLiteral("VoiceDID")};
      return F->pvgAutoAttendants;
    }
    if (F && page == F->tsPagingGroups) {
      columns = {QStringLiteral("Name"), QStringLiteral("Group"), QStringLiteral("Prompt"), QStringLiteral("AnalogPort")};
      return F->pvgPagingGroups;
    }
    if (F && page == F->tsVoiceMixer) {
      columns = {QString(), QStringLiteral("Entry #"), QStringLiteral("Extension"), QStringLiteral("DID")};
      return F->pvgConfServSlots;
    }
    return nullptr;
  }
  bool UTCTableFind() override {
    QStringList columns;
    // On a page without a grid the result is false and the table is not searched.
    VelmGrid::TVedavoGrid* g = Grid(columns);
    return g && DoPvTableFind(g, columns);
  }
  bool UTCTableSet() override {
    QStringList columns;
    VelmGrid::TVedavoGrid* g = Grid(columns);
    return g && DoPvTableSet(g, columns);
  }

private:
  TfrmPhoneServices* F;
};

}  // namespace phs_form

// Makes the window available by name, as this window itself opens the Dial Plan and Locations
// windows, and ties the test wrapper to its class. The factory ignores the widget it is given: the
// window has no parent and frees itself on closing through WA_DeleteOnClose.
void RegisterPhoneServicesForm() {
  TWindowRegistry::Register(QStringLiteral("TfrmPhoneServices"), [](QWidget*) { return new TfrmPhoneServices; });
  RegisterFormWrapper(&TfrmPhoneServices::staticMetaObject, &phs_form::TUTCPhoneServicesWrapper::Create);
}
