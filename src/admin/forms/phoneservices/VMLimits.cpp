/*
 * Shows and edits the voice mail and fax limits held in one TVoiceMailList, using two grids with a
 * one-row total grid under each. Load reads the list and ApplyFilter collects the rows to show in
 * FFiltered, whose raw pointers serve as the row data of both limit grids. Mediators translate
 * column tags into limit indexes; edits come back through SetCell or TakeTimeEditor and end in
 * SetValue, which changes the row in memory and has SetChanged check the list again. Apply writes
 * the list in one transaction and then loads it afresh. Since the grids reach into the list, their
 * mediators are detached before the list or the filter result is cleared.
 */
#include "VMLimits.h"

#include "common/AdminGlyphs.h"
#include "common/Tools.h"
#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/SystemServices.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/VelmExceptions.h"
#include "core/VoiceMailLimits.h"
#include "core/WindowRegistry.h"
#include "grid/DialogPanel.h"
#include "grid/ErrorList.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridMediator.h"
#include "qtvcl/MessageBus.h"
#include "qtvcl/StringList.h"
#include "utc/UTCWrapper.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vm_limits {

// Searched in both directions and also used to fill the combo boxes, so each text and each day
// count must stay unique: the first match wins.
const TDeleteChoice kDeleteChoices[17] = {
    {"Never", 0},    {"1 day", 1},     {"2 days", 2},   {"3 days", 3},    {"4 days", 4},   {"5 days", 5},
    {"6 days", 6},   {"1 week", 7},    {"2 weeks", 14}, {"3 weeks", 21},  {"1 month", 30}, {"2 months", 60},
    {"3 months", 90}, {"6 months", 180}, {"1 year", 365}, {"2 years", 730}, {"3 years", 1092}};

// A stored count outside the table still gets a text that DeleteChoiceDays can read back: 14 gives
// "2 weeks", 45 gives "45 days".
QString DeleteChoiceText(int days) {
  for (const TDeleteChoice& c : kDeleteChoices)
    if (c.days == days) return QLatin1String(c.text);
  return QStringLiteral("%1 days").arg(days);
}

// The inverse of DeleteChoiceText. A table text must match exactly, including case; otherwise a
// number followed by " days" is taken, and anything else gives no value, so the caller can refuse
// it.
std::optional<int> DeleteChoiceDays(const QString& text) {
  for (const TDeleteChoice& c : kDeleteChoices)
    if (text == QLatin1String(c.text)) return c.days;
  if (text.endsWith(QLatin1String(" days"))) {
    bool ok = false;
    // Drops the five characters of " days": "45 days" leaves "45". A negative count is refused
    // below.
    const int days = text.chopped(5).toInt(&ok);
    if (ok && days >= 0) return days;
  }
  return std::nullopt;
}

// Both typed text and the time editor pass through here, so neither can store less than 10
// seconds: 0:00:05 becomes 10, while 1:02:03 becomes 3723.
int EditorSeconds(int hours, int minutes, int seconds) {
  return std::max(10, hours * 3600 + minutes * 60 + seconds);
}

constexpr int kRightVMLimits = 10;  // artVMLimits

// Both ends belong to the range, as std::clamp and QSpinBox::setRange expect.
struct TRange {
  int low, high;
};
// Ranges of the spin-edit columns by limit index.
std::optional<TRange> RangeOf(int index) {
  // The time and deletion limits have no range. Callers that dereference the result must have
  // dealt with those first, and CompareRowsByColumn takes the presence of a range as the sign of a
  // plain count.
  switch (index) {
    case TVoiceMailLimits::MgsCountLimit: return TRange{0, 1500};
    case TVoiceMailLimits::FaxLimit: return TRange{0, 1500};
    case TVoiceMailLimits::MaxPagesPerFax: return TRange{1, 99};
    case TVoiceMailLimits::MaxFaxPagesTotal: return TRange{0, 99999};
    default: return std::nullopt;
  }
}

// hh:mm:ss (any number of hour digits) in seconds; none for another text.
std::optional<int> ParseHMS(const QString& text) {
  const QStringList parts = text.trimmed().split(QLatin1Char(':'));
  // All three parts are required, so "5:00" is refused rather than read as minutes or hours.
  if (parts.size() != 3) return std::nullopt;
  int v[3];
  for (int i = 0; i < 3; ++i) {
    bool ok = false;
    v[i] = parts[i].toInt(&ok);
    // Only minutes and seconds stop at 59: "100:00:00" gives 360000, "1:75:00" is refused.
    if (!ok || v[i] < 0 || (i > 0 && v[i] > 59)) return std::nullopt;
  }
  // The minimum applies here too, so "0:00:00" gives 10 and not an empty result.
  return EditorSeconds(v[0], v[1], v[2]);
}

}  // namespace vm_limits

// The mediator of one of the four grids: a limits grid (voice mail or faxes) or its total row.
class TVMLimitsMediator : public VelmGrid::TVedavoGridMediator {
public:
  TVMLimitsMediator(TfrmVMLimits* form, bool faxes, bool total) : F(form), FFaxes(faxes), FTotal(total) {}
  // The limit grids count the filtered rows, not the whole list, so FFiltered must not change
  // while a grid is attached.
  int GetRootChildrenCount(VelmGrid::TVedavoGrid*) override { return FTotal ? 1 : int(F->FFiltered.size()); }
  void GetRootChild(VelmGrid::TVedavoGrid*, int i, VelmGrid::TVedavoGridRowInfo& info) override {
    // The total row has no limits object, so the form's address stands in as its row data. It must
    // not be cast to TVoiceMailLimits, which is why GetCellValue deals with FTotal before its
    // cast.
    info.Data = FTotal ? static_cast<void*>(F) : static_cast<void*>(F->FFiltered.at(size_t(i)));
  }
  // The limit index a column edits, or -1.
  int IndexOf(int tag) const {
    // A tag has meaning only together with the kind of grid, so FFaxes is settled first. Columns
    // that are not stored limits, such as the type or the computed maxima, give -1, which the
    // editing methods take as not editable.
    if (!FFaxes) {
      switch (tag) {
        case TfrmVMLimits::vcTotalMessages: return TVoiceMailLimits::MgsCountLimit;
        case TfrmVMLimits::vcPerMessage: return TVoiceMailLimits::MessTimeLimit;
        case TfrmVMLimits::vcTotalTime: return TVoiceMailLimits::DurationLimit;
        case TfrmVMLimits::vcDelete: return TVoiceMailLimits::DeleteMessagesInDays;
        default: return -1;
      }
    }
    switch (tag) {
      case TfrmVMLimits::fcTotalFaxes: return TVoiceMailLimits::FaxLimit;
      case TfrmVMLimits::fcPagesPerFax: return TVoiceMailLimits::MaxPagesPerFax;
      case TfrmVMLimits::fcTotalPages: return TVoiceMailLimits::MaxFaxPagesTotal;
      case TfrmVMLimits::fcDelete: return TVoiceMailLimits::DeleteFaxesInDays;
      default: return -1;
    }
  }
  QVariant GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose) override {
    // The total grids fill just two columns: the label and the sum over the list.
    if (FTotal) {
      if (tag == TfrmVMLimits::vcName) return QStringLiteral("Total");
      if ((!FFaxes && tag == TfrmVMLimits::vcMaxTime) || (FFaxes && tag == TfrmVMLimits::fcMaxPages))
        return F->TotalText(FFaxes);
      return QString();
    }
    const auto* r = static_cast<const TVoiceMailLimits*>(row);
    if (tag == 0) return r->Name();
    if ((!FFaxes && tag == TfrmVMLimits::vcType) || (FFaxes && tag == TfrmVMLimits::fcType)) return r->ObjectType();
    if (!FFaxes && tag == TfrmVMLimits::vcUsers) return QString::number(r->NUsers());
    // A negative time is raised to zero before the cast, which would otherwise turn it into a huge
    // unsigned number.
    if (!FFaxes && tag == TfrmVMLimits::vcMaxTime) return SmartSecondsToStrHMS(quint64(std::max<qint64>(0, r->MaximumTime())));
    if (FFaxes && tag == TfrmVMLimits::fcMaxPages) return QString::number(r->MaximumFaxes());
    const int index = IndexOf(tag);
    if (index < 0) return QString();
    // What the stored number looks like depends on the limit: 14 reads "2 weeks" in a deletion
    // column but "14" in a count column, and times are formatted from seconds.
    const int v = r->GetData(index);
    if (index == TVoiceMailLimits::DeleteMessagesInDays || index == TVoiceMailLimits::DeleteFaxesInDays)
      return vm_limits::DeleteChoiceText(v);
    if (index == TVoiceMailLimits::MessTimeLimit || index == TVoiceMailLimits::DurationLimit)
      return SmartSecondsToStrHMS(quint64(std::max(0, v)));
    return QString::number(v);
  }
  void SetCellValue(VelmGrid::TVedavoGrid* grid, int tag, VelmGrid::TRowData row, const QVariant& value) override {
    // The result of SetCell is dropped: a text it refuses simply leaves the row as it was.
    if (!FTotal) F->SetCell(grid, tag, static_cast<TVoiceMailLimits*>(row), value.toString());
  }
  void SetCellEditType(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData, VelmGrid::TEditType& t) override {
    const int index = IndexOf(tag);
    // The edit right is checked per cell as well as through the grid option that ApplyRights sets.
    // Computed columns stay read-only even with the right.
    if (FTotal || !F->FCanEdit || index < 0) {
      t = VelmGrid::TEditType::etNone;
      return;
    }
    // Must agree with SetCellEditControl, which hands out the matching widget for each of these
    // kinds: a combo box, the time panel or a spin box.
    if (index == TVoiceMailLimits::DeleteMessagesInDays || index == TVoiceMailLimits::DeleteFaxesInDays)
      t = VelmGrid::TEditType::etComboBox;
    else if (index == TVoiceMailLimits::MessTimeLimit || index == TVoiceMailLimits::DurationLimit)
      t = VelmGrid::TEditType::etCustom;
    else
      t = VelmGrid::TEditType::etSpinEdit;
  }
  void SetCellEditControl(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData, VelmGrid::TEditType,
                          QWidget*& editControl) override {
    const int index = IndexOf(tag);
    if (FTotal || index < 0) return;
    if (index == TVoiceMailLimits::DeleteMessagesInDays || index == TVoiceMailLimits::DeleteFaxesInDays) {
      // The editors belong to the form and are shared by all rows of a grid; only a pointer is
      // handed out here, and nothing is created per cell.
      editControl = FFaxes ? F->cbDeleteFaxes : F->cbDeleteMessages;
    } else if (index == TVoiceMailLimits::MessTimeLimit || index == TVoiceMailLimits::DurationLimit) {
      // Only voice mail columns get here, as IndexOf gives no time limit for the fax grid.
      editControl = F->pnlTimeEditor;
    } else if (!FFaxes) {
      editControl = F->seMessages;
    } else {
      // The fax grid's one spin edit takes the range of the column edited.
      const vm_limits::TRange r = *vm_limits::RangeOf(index);
      // The range looked up above is always present: deletion columns were handled earlier and
      // columns without a limit have returned. "Max Pages per fax" gets 1 to 99, "Total Pages" 0
      // to 99999.
      F->seFaxes->setRange(r.low, r.high);
      editControl = F->seFaxes;
    }
  }
  void GetCustomEditorCellValue(VelmGrid::TVedavoGrid*, QWidget* editor, int tag, VelmGrid::TRowData row,
                                QWidget*& controlToSetFocus) override {
    // The time panel is the one custom editor and serves the voice mail grid alone. When
    // PrepareTimeEditor returns null, controlToSetFocus keeps the value it came with.
    if (FTotal || FFaxes || editor != F->pnlTimeEditor) return;
    if (QSpinBox* focus = F->PrepareTimeEditor(tag, static_cast<TVoiceMailLimits*>(row))) controlToSetFocus = focus;
  }
  void SetCustomEditorCellValue(VelmGrid::TVedavoGrid*, QWidget* editor, int tag, VelmGrid::TRowData row) override {
    if (FTotal || FFaxes || editor != F->pnlTimeEditor) return;
    F->TakeTimeEditor(tag, static_cast<TVoiceMailLimits*>(row));
  }
  void CustomDrawDataCell(VelmGrid::TVedavoGrid* grid, int tag, VelmGrid::TRowData row, VelmGrid::TVedavoGridCellDrawState,
                          QRect& rect) override {
    const int status = FFaxes ? int(TfrmVMLimits::fcStatus) : int(TfrmVMLimits::vcStatus);
    // Row errors appear as a glyph in the status column only; the texts themselves are listed in
    // elConflicts.
    if (FTotal || tag != status) return;
    QPainter* canvas = grid->Canvas();
    if (canvas && static_cast<const TVoiceMailLimits*>(row)->HasErrors())
      DrawCommonGlyph(cgkError, *canvas, rect, Qt::AlignLeft | Qt::AlignVCenter);
  }
  int CompareRowsByColumn(VelmGrid::TVedavoGrid* grid, int tag, bool caseSensitive, VelmGrid::TRowData a,
                          VelmGrid::TRowData b) override {
    const auto* r1 = static_cast<const TVoiceMailLimits*>(a);
    const auto* r2 = static_cast<const TVoiceMailLimits*>(b);
    // Counts are compared as numbers, because as texts "1000" would come before "99". Columns not
    // picked out below go to the base class.
    qint64 n1 = 0, n2 = 0;
    bool numeric = true;
    if (!FFaxes && tag == TfrmVMLimits::vcUsers) {
      n1 = r1->NUsers();
      n2 = r2->NUsers();
    } else if (FFaxes && tag == TfrmVMLimits::fcMaxPages) {
      n1 = r1->MaximumFaxes();
      n2 = r2->MaximumFaxes();
    } else if (const int index = IndexOf(tag); index >= 0 && vm_limits::RangeOf(index)) {
      // Having a range marks the limit as a plain count, for example "Total Messages"; time and
      // deletion limits have none and take the last branch.
      n1 = r1->GetData(index);
      n2 = r2->GetData(index);
    } else {
      numeric = false;
    }
    // Compares rather than subtracts, since the difference of two 64-bit values need not fit the
    // int returned.
    if (numeric) return n1 < n2 ? -1 : n1 > n2 ? 1 : 0;
    return VelmGrid::TVedavoGridMediator::CompareRowsByColumn(grid, tag, caseSensitive, a, b);
  }

private:
  // Not owned. The form holds the mediators in its own members, so this pointer stays valid for as
  // long as they exist.
  TfrmVMLimits* F;
  bool FFaxes, FTotal;
};

namespace vm_limits {

// The grid becomes a child of the page, while its columns are created with the separate owner.
// Tags, not positions, tie a column to the mediator, so the list can be reordered without touching
// the mediator.
VelmGrid::TVedavoGrid* MakeGrid(QWidget* parent, const char* name, QObject* owner,
                                std::initializer_list<std::pair<int, const char*>> columns) {
  auto* g = new VelmGrid::TVedavoGrid(parent);
  g->setObjectName(QLatin1String(name));
  for (const auto& [tag, caption] : columns) {
    auto* col = new VelmGrid::TVedavoGridColumn(owner);
    col->SetGrid(g);
    col->SetTag(tag);
    col->SetHeaderCaption(QLatin1String(caption));
    // Tag 0 is tested first, so the name column gets 140 even where its caption is empty, as in
    // the total grids. Any other column without a caption, such as the status glyph, is 22 wide.
    col->SetWidth(tag == 0 ? 140 : caption[0] ? 100 : 22);
    col->SetSortable(true);
  }
  return g;
}

}  // namespace vm_limits

// Hands the two check boxes back through the reference parameters and returns a layout without a
// parent, which the caller must add to its own. The boxes are ticked here, before the caller
// connects their signals, so ticking them does not run a filter.
QHBoxLayout* vm_limits::MakeQuickFilter(QWidget* owner, const QString& usersCaption, QCheckBox*& users,
                                        QCheckBox*& groups) {
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Quick filter:"), owner));
  users = new QCheckBox(usersCaption, owner);
  users->setObjectName(QStringLiteral("chbUsers"));
  users->setChecked(true);
  groups = new QCheckBox(QStringLiteral("Call Groups"), owner);
  groups->setObjectName(QStringLiteral("chbGroups"));
  groups->setChecked(true);
  row->addWidget(users);
  row->addWidget(groups);
  row->addStretch(1);
  return row;
}

// The order matters: widgets first, then the mediators and the list, then the signals whose
// handlers use them, and only then the first Load, which needs all of these.
TfrmVMLimits::TfrmVMLimits(QWidget* parent) : QWidget(parent) {
  using vm_limits::MakeGrid;
  setObjectName(QStringLiteral("frmVMLimits"));
  auto* root = new QVBoxLayout(this);
  root->addLayout(vm_limits::MakeQuickFilter(this, QStringLiteral("User profiles"), chbUsers, chbGroups));

  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  tsVoiceMail = new QWidget;
  tsVoiceMail->setObjectName(QStringLiteral("tsVoiceMail"));
  auto* vv = new QVBoxLayout(tsVoiceMail);
  pvgMailLimits = MakeGrid(tsVoiceMail, "pvgMailLimits", this,
                           {{vcStatus, ""}, {vcName, "Name"}, {vcType, "Type"}, {vcDelete, "Delete saved after"},
                            {vcUsers, "Users"}, {vcTotalMessages, "Total Messages"}, {vcPerMessage, "Limit per message"},
                            {vcTotalTime, "Total Time"}, {vcMaxTime, "Max Time"}});
  // Reuses the tags of the main grid's name and maximum columns, the ones the total branch of
  // GetCellValue answers.
  pvgStats = MakeGrid(tsVoiceMail, "pvgStats", this, {{vcName, ""}, {vcMaxTime, "MaxTime"}});
  pvgStats->setEnabled(false);
  pvgStats->setFixedHeight(52);
  vv->addWidget(pvgMailLimits, 1);
  vv->addWidget(pvgStats);
  PageControl->addTab(tsVoiceMail, QStringLiteral("&Voice Mail and On Demand Call Recordings"));
  tsFaxes = new QWidget;
  tsFaxes->setObjectName(QStringLiteral("tsFaxes"));
  auto* fv = new QVBoxLayout(tsFaxes);
  pvgMailLimits2 = MakeGrid(tsFaxes, "pvgMailLimits2", this,
                            {{fcStatus, ""}, {fcName, "Name"}, {fcType, "Type"}, {fcDelete, "Delete saved after"},
                             {fcTotalFaxes, "Total Faxes"}, {fcPagesPerFax, "Max Pages per fax"},
                             {fcTotalPages, "Total Pages"}, {fcMaxPages, "Max Fax Pages"}});
  pvgStats2 = MakeGrid(tsFaxes, "pvgStats2", this, {{fcName, ""}, {fcMaxPages, "Max Fax Pages"}});
  pvgStats2->setEnabled(false);
  pvgStats2->setFixedHeight(52);
  fv->addWidget(pvgMailLimits2, 1);
  fv->addWidget(pvgStats2);
  PageControl->addTab(tsFaxes, QStringLiteral("&Faxes"));
  root->addWidget(PageControl, 1);

  // The errors of all rows, each with its level's glyph; hidden while there is none.
  elConflicts = new VelmGrid::TErrorList(this);
  elConflicts->setObjectName(QStringLiteral("elConflicts"));
  elConflicts->setFixedHeight(48);
  elConflicts->UseErrorLevelGlyphs();
  // FList does not exist yet at this point. The function looks it up when called, so the list has
  // to be made before the first UpdateList.
  elConflicts->OnGetErrors = [this](QObject*, qtvcl::StringList& lines) { FList->GetErrors(&lines); };
  root->addWidget(elConflicts);

  // The in-cell editors: the two "Delete saved after" lists (first item selected), the spin edits
  // and the time editor the time cells open. The grids lay them over the cell being edited.
  auto deleteList = [](QWidget* page, const char* name) {
    auto* cb = new QComboBox(page);
    cb->setObjectName(QLatin1String(name));
    // The item text is what matters when an edit is taken over: SetCell turns it back into days
    // through DeleteChoiceDays.
    for (const vm_limits::TDeleteChoice& c : vm_limits::kDeleteChoices) cb->addItem(QLatin1String(c.text), c.days);
    cb->setCurrentIndex(0);
    cb->hide();
    return cb;
  };
  cbDeleteMessages = deleteList(tsVoiceMail, "cbDeleteMessages");
  cbDeleteFaxes = deleteList(tsFaxes, "cbDeleteFaxes");
  seMessages = new QSpinBox(tsVoiceMail);
  seMessages->setObjectName(QStringLiteral("seMessages"));
  seMessages->hide();
  seFaxes = new QSpinBox(tsFaxes);
  seFaxes->setObjectName(QStringLiteral("seFaxes"));
  seFaxes->hide();
  // Sits on the voice mail page only, because the fax limits contain no times.
  pnlTimeEditor = new QWidget(tsVoiceMail);
  pnlTimeEditor->setObjectName(QStringLiteral("pnlTimeEditor"));
  // A plain child widget does not paint its own background, so the cell underneath would show
  // through between the fields.
  pnlTimeEditor->setAutoFillBackground(true);
  auto* te = new QHBoxLayout(pnlTimeEditor);
  te->setContentsMargins(0, 0, 0, 0);
  te->setSpacing(1);
  auto timeSpin = [this](const char* name, int high) {
    auto* se = new QSpinBox(pnlTimeEditor);
    se->setObjectName(QLatin1String(name));
    se->setRange(0, high);
    se->setButtonSymbols(QAbstractSpinBox::NoButtons);
    se->setAlignment(Qt::AlignRight);
    return se;
  };
  // 999 is just the starting limit; PrepareTimeEditor sets the hour range again each time a cell
  // is opened.
  seTEHour = timeSpin("seTEHour", 999);
  seTEMin = timeSpin("seTEMin", 59);
  seTESec = timeSpin("seTESec", 59);
  te->addWidget(seTEHour, 1);
  te->addWidget(new QLabel(QStringLiteral(":"), pnlTimeEditor));
  te->addWidget(seTEMin, 1);
  te->addWidget(new QLabel(QStringLiteral(":"), pnlTimeEditor));
  te->addWidget(seTESec, 1);
  pnlTimeEditor->hide();

  auto* bottom = new QHBoxLayout;
  btnUsage = new QPushButton(QStringLiteral("Voice Mail and Fax Usage..."), this);
  btnUsage->setObjectName(QStringLiteral("btnUsage"));
  DialogPanel = new VelmGrid::TDialogPanel(this);
  DialogPanel->setObjectName(QStringLiteral("DialogPanel"));
  bottom->addWidget(btnUsage);
  bottom->addWidget(DialogPanel, 1);
  root->addLayout(bottom);

  // The range of the messages spin edit.
  seMessages->setRange(0, 1500);
  // The two flags are faxes and total. All four mediators live as long as the form and are
  // attached and detached as the list changes.
  FVoiceMail = std::make_unique<TVMLimitsMediator>(this, false, false);
  FFaxes = std::make_unique<TVMLimitsMediator>(this, true, false);
  FVoiceTotal = std::make_unique<TVMLimitsMediator>(this, false, true);
  FFaxTotal = std::make_unique<TVMLimitsMediator>(this, true, true);
  FList = std::make_unique<TVoiceMailList>();

  // Connected only after the mediators and the list exist, since ApplyFilter uses both.
  connect(chbUsers, &QCheckBox::toggled, this, [this] { ApplyFilter(); });
  connect(chbGroups, &QCheckBox::toggled, this, [this] { ApplyFilter(); });
  connect(PageControl, &QTabWidget::currentChanged, this, [this] {
    pvgMailLimits->HideEditor();
    pvgMailLimits2->HideEditor();
  });
  DialogPanel->SetOnApply([this](QObject*) { Apply(); });
  DialogPanel->OnCancel = [this](QObject*) { CancelClick(); };
  DialogPanel->OnClose = [this](QObject*) { close(); };
  connect(btnUsage, &QPushButton::clicked, this, [this] { TWindowRegistry::Invoke(QStringLiteral("TfrmVMandFaxUsage"), this); });

  // The window deletes itself once closed, so it has to be created with new, as the registration
  // at the end does.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(860, 460);
  // A failed read is reported and the window still opens. Load has detached the mediators by then,
  // so the grids have nothing to show.
  try {
    Load();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  ApplyRights();
  // Comes after resize, so that a stored placement is not overwritten by the default size.
  ReadFormPlacement(this, false);
  // Left to the end, so that a bus message finds the window fully built.
  qtvcl::MessageBus::RegisterWindow(this);
}

TfrmVMLimits::~TfrmVMLimits() {
  // The mediators are members and are destroyed before QWidget deletes the child grids. Without
  // this, the grids would hold dangling pointers while being torn down.
  for (VelmGrid::TVedavoGrid* g : {pvgMailLimits, pvgMailLimits2, pvgStats, pvgStats2}) g->SetMediator(nullptr);
  SaveFormPlacement(this);
}

void TfrmVMLimits::Load() {
  // FFiltered points at rows of FList and the grids reach them through the mediators, so the grids
  // let go first, then the filter result is cleared, then the list.
  for (VelmGrid::TVedavoGrid* g : {pvgMailLimits, pvgMailLimits2, pvgStats, pvgStats2}) g->SetMediator(nullptr);
  FFiltered.clear();
  FList->Clear();
  FList->ReadVMLimitsListFromDM();
  // The total grids do not depend on the filter, so they are attached here; ApplyFilter attaches
  // the two limit grids. If the read above throws, all four stay detached.
  pvgStats->SetMediator(FVoiceTotal.get());
  pvgStats2->SetMediator(FFaxTotal.get());
  ApplyFilter();
  // Comes last, because it also checks the rows just read for errors.
  SetChanged(false);
}

// Only hides rows. Apply, the error list and the totals work on the whole of FList, so edits to a
// row that is then filtered out are kept and written.
void TfrmVMLimits::ApplyFilter() {
  pvgMailLimits->SetMediator(nullptr);
  pvgMailLimits2->SetMediator(nullptr);
  FFiltered.clear();
  for (int i = 0; i < FList->Count(); ++i) {
    TVoiceMailLimits* l = FList->GetVMLimits(i);
    // A row that is not a user profile counts as a call group. With both boxes cleared, the grids
    // are empty.
    if (l->IsUserProfile() ? chbUsers->isChecked() : chbGroups->isChecked()) FFiltered.push_back(l);
  }
  pvgMailLimits->SetMediator(FVoiceMail.get());
  pvgMailLimits2->SetMediator(FFaxes.get());
  Repaint();
}

QString TfrmVMLimits::TotalText(bool faxes) const {
  // Every row counts, whatever the filter.
  if (faxes) return QString::number(FList->TheorSumPages());
  // A negative sum is shown as zero time for the same reason as in GetCellValue: the cast is to an
  // unsigned type.
  return SmartSecondsToStrHMS(quint64(std::max<qint64>(0, FList->TheorSumTime())));
}

// Covers all four grids, because one edit can alter the row's computed maximum and the total below
// it. The row count is asked for again since the filter may have changed it.
void TfrmVMLimits::Repaint() {
  for (VelmGrid::TVedavoGrid* g : {pvgMailLimits, pvgMailLimits2, pvgStats, pvgStats2}) {
    g->UpdateRowCount();
    g->viewport()->update();
  }
}

void TfrmVMLimits::SetChanged(bool value) {
  // Runs first, because the error list and HasErrors below report what this check finds. That is
  // why every edit calls SetChanged(true), even when the window is already marked as changed.
  FList->CheckErrors();
  elConflicts->UpdateList();
  FChanged = value;
  DialogPanel->SetHasConflicts(FList->HasErrors());
  DialogPanel->SetDataChanged(value);
}

void TfrmVMLimits::ApplyRights() {
  // Runs at construction and again after a new login, so the window may turn read-only or editable
  // while open. FCanEdit is the value the mediators and the setters test.
  FCanEdit = HasEditRight(vm_limits::kRightVMLimits);
  setWindowTitle(GetFormCaption(QStringLiteral("Fax and Voice Mail Limits"), FCanEdit));
  pvgMailLimits->SetOptionOn(VelmGrid::pvgEditing, FCanEdit);
  pvgMailLimits2->SetOptionOn(VelmGrid::pvgEditing, FCanEdit);
  DialogPanel->SetHasEditRights(FCanEdit);
}

void TfrmVMLimits::SetValue(TVoiceMailLimits* row, int index, int value) {
  // Writing the same value again must not mark the window as changed.
  if (row->GetData(index) == value) return;
  // Stored before the two times are compared, so the check sees the new value whichever one was
  // edited. With a total time of 300, entering 600 per message stores 300; lowering the total to
  // 120 then takes the limit per message down to 120 as well.
  row->SetData(index, value);
  // The limit per message never exceeds the total time.
  if (row->GetData(TVoiceMailLimits::MessTimeLimit) > row->GetData(TVoiceMailLimits::DurationLimit))
    row->SetData(TVoiceMailLimits::MessTimeLimit, row->GetData(TVoiceMailLimits::DurationLimit));
  // Only after that adjustment, so the errors are checked against the values the row ends up with.
  SetChanged(true);
  Repaint();
}

// Returns false when the edit is refused, leaving the row untouched, and true when the text was
// accepted, even if the value is the same as before.
bool TfrmVMLimits::SetCell(VelmGrid::TVedavoGrid* grid, int tag, TVoiceMailLimits* row, const QString& text) {
  if (!FCanEdit || !row) return false;
  // The grid decides how the tag is read; any grid other than the fax grid is taken as voice mail.
  const TVMLimitsMediator* m = grid == pvgMailLimits2 ? FFaxes.get() : FVoiceMail.get();
  const int index = m->IndexOf(tag);
  if (index < 0) return false;
  if (index == TVoiceMailLimits::DeleteMessagesInDays || index == TVoiceMailLimits::DeleteFaxesInDays) {
    const std::optional<int> days = vm_limits::DeleteChoiceDays(text);
    if (!days) return false;
    SetValue(row, index, *days);
    return true;
  }
  if (index == TVoiceMailLimits::MessTimeLimit || index == TVoiceMailLimits::DurationLimit) {
    const std::optional<int> seconds = vm_limits::ParseHMS(text);
    if (!seconds) return false;
    SetValue(row, index, *seconds);
    return true;
  }
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  if (!ok) return false;
  // Only the count limits are left here, so the range is always present.
  const vm_limits::TRange r = *vm_limits::RangeOf(index);
  // A number out of range is moved to the nearest end, not refused: 2000 messages become 1500, and
  // 0 pages per fax become 1.
  SetValue(row, index, std::clamp(v, r.low, r.high));
  return true;
}

// Fills the shared time panel from the row and returns the field to focus, or null for a column
// that holds no time. Must run before TakeTimeEditor, which reads whatever the fields contain.
QSpinBox* TfrmVMLimits::PrepareTimeEditor(int tag, TVoiceMailLimits* row) {
  const int index = FVoiceMail->IndexOf(tag);
  if (!row || (index != TVoiceMailLimits::MessTimeLimit && index != TVoiceMailLimits::DurationLimit)) return nullptr;
  const int v = row->GetData(index);
  // The hour field of "Limit per message" reaches the total time in minutes; of "Total Time" 999.
  seTEHour->setRange(0, index == TVoiceMailLimits::MessTimeLimit
                            ? std::max(0, row->GetData(TVoiceMailLimits::DurationLimit) / 60)
                            : 999);
  // Set after the range, because a spin box cuts a value to its current range. A stored 3723 is
  // split into 1, 2 and 3.
  seTEHour->setValue(v / 3600);
  seTEMin->setValue(v / 60 % 60);
  seTESec->setValue(v % 60);
  // Editing starts at the minutes for the limit per message and at the hours for the total time.
  return index == TVoiceMailLimits::MessTimeLimit ? seTEMin : seTEHour;
}

void TfrmVMLimits::TakeTimeEditor(int tag, TVoiceMailLimits* row) {
  const int index = FVoiceMail->IndexOf(tag);
  if (!FCanEdit || !row || (index != TVoiceMailLimits::MessTimeLimit && index != TVoiceMailLimits::DurationLimit)) return;
  // The fields already hold minutes and seconds to 59, so only the 10-second minimum is applied
  // here, plus SetValue's rule that the limit per message stays within the total.
  SetValue(row, index, vm_limits::EditorSeconds(seTEHour->value(), seTEMin->value(), seTESec->value()));
}

bool TfrmVMLimits::Apply() {
  // Open editors are closed before the panel is asked whether the window can be applied.
  pvgMailLimits->HideEditor();
  pvgMailLimits2->HideEditor();
  if (!DialogPanel->CanApply()) return false;
  // Goes through the whole list, including rows hidden by the filter. The warning appears once per
  // such row and does not stop the save.
  for (int i = 0; i < FList->Count(); ++i) {
    const TVoiceMailLimits* l = FList->GetVMLimits(i);
    if (l->GetData(TVoiceMailLimits::MgsCountLimit) == 0)
      ShowWarningDlg(QStringLiteral("Profile %1 has Total messages set to zero. Voice mail and call back requestscannot "
                                    "be left for users, ACDs, or operators that have this profile.")
                         .arg(l->Name()));
  }
  // The list is written as a unit: on an error the transaction is abandoned and the method returns
  // without loading, so the edits stay in the window and can be applied again.
  try {
    StartTransaction();
    FList->WriteVMLimitsListToDB(true);
    CommitTransaction();
  } catch (const EVelmDllException& e) {
    AbandonTransaction();
    ShowDLLException(e);
    return false;
  }
  try {
    Load();  // the rows as stored, none marked modified
  } catch (const EVelmDllException& e) {
    // The data is already committed by now, so a failed reload is reported but Apply still returns
    // true.
    ShowDLLException(e);
  }
  return true;
}

void TfrmVMLimits::CancelClick() {
  DiscardAndReload([this] { Load(); });
}

void TfrmVMLimits::closeEvent(QCloseEvent* e) {
  // The base class handles the event only when closing is allowed; FChanged passes on whether
  // there are edits not yet applied.
  if (CloseAllowed(e, FChanged)) QWidget::closeEvent(e);
}

bool TfrmVMLimits::event(QEvent* e) {
  // The type check makes the cast below valid. Bus messages are consumed here, even those the
  // switch does not act on; everything else goes to QWidget.
  if (e->type() != qtvcl::BusMessageEvent::EventType()) return QWidget::event(e);
  switch (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg) {
    // A new login affects what may be edited, not the rows, so nothing is read again and pending
    // edits stay.
    case VELM_ADMIN_RELOGIN: ApplyRights(); break;
    case VELM_USER_PROFILE_CHANGE:
    case VELM_USER_CHANGE:
    case VELM_USER_LIST_UPDATED:
    case VELM_SYSTEM_SERVICE_CHANGE:
      // Another administrator's change: the list is read again, unapplied edits go.
      try {
        Load();
      } catch (const EVelmDllException& ex) {
        // Handled on the spot, because Qt does not support exceptions leaving an event handler.
        ShowDLLException(ex);
      }
      break;
    default: break;
  }
  return true;
}

// ---- the UI-test wrapper ---------------------------------------------------------------------------

namespace vm_limits {

// Translates test commands into the window's own methods, so a test passes the same checks as a
// user. F is null when the control is not a TfrmVMLimits, and the commands test it before use.
class TUTCVMLimitsWrapper : public TUTCFormWrapper {
public:
  explicit TUTCVMLimitsWrapper(QWidget* control) : TUTCFormWrapper(control), F(UTCCast<TfrmVMLimits>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCVMLimitsWrapper(control); }

  int UTCCommand() override {
    if (!F) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Apply")) return F->Apply() ? 0 : -1;
    if (c == QLatin1String("Close")) {
      // Pending edits make the command fail here instead of leaving the decision to closeEvent.
      if (F->Changed()) return -1;
      F->close();
      return 0;
    }
    if (c == QLatin1String("VoiceMail")) return ChangeTab(F->PageControl, 0);
    if (c == QLatin1String("Faxes")) return ChangeTab(F->PageControl, 1);
    return -1;  // the window's own names only
  }

  // The grid a table name stands for, its column names and the tags in the same order.
  VelmGrid::TVedavoGrid* Grid(QStringList& names, std::vector<int>& tags) const {
    // Names and tags run in parallel: the position of a column name is used as the index of its
    // tag, so both lists must be changed together.
    if (CmdName() == QLatin1String("VMLimits")) {
      names = {QStringLiteral("VMStatus"), QStringLiteral("Name"), QStringLiteral("Type"),
               QStringLiteral("DeleteSavedAfter"), QStringLiteral("Users"), QStringLiteral("TotalMessages"),
               QStringLiteral("LimitsPerMessage"), QStringLiteral("TotalTime"), QStringLiteral("MaxTime")};
      tags = {TfrmVMLimits::vcStatus, TfrmVMLimits::vcName, TfrmVMLimits::vcType, TfrmVMLimits::vcDelete,
              TfrmVMLimits::vcUsers, TfrmVMLimits::vcTotalMessages, TfrmVMLimits::vcPerMessage,
              TfrmVMLimits::vcTotalTime, TfrmVMLimits::vcMaxTime};
      return F->pvgMailLimits;
    }
    if (CmdName() == QLatin1String("FaxesLimits")) {
      // The four outgoing-fax names have no grid column here: nothing shows them, nothing is set.
      names = {QStringLiteral("FaxStatus"), QStringLiteral("Name"), QStringLiteral("Type"),
               QStringLiteral("DeleteSavedAfter"), QStringLiteral("TotalFaxes"), QStringLiteral("MaxPagesPerFax"),
               QStringLiteral("TotalPages"), QStringLiteral("MaxFaxPages"), QStringLiteral("TotalFaxesOut"),
               QStringLiteral("MaxPagesPerFaxOut"), QStringLiteral("TotalPagesOut"), QStringLiteral("MaxFaxPagesOut")};
      // Eight tags against twelve names: positions 8 to 11 have no tag, so UTCTableFind fails for
      // them and UTCTableSet works with -1.
      tags = {TfrmVMLimits::fcStatus, TfrmVMLimits::fcName, TfrmVMLimits::fcType, TfrmVMLimits::fcDelete,
              TfrmVMLimits::fcTotalFaxes, TfrmVMLimits::fcPagesPerFax, TfrmVMLimits::fcTotalPages,
              TfrmVMLimits::fcMaxPages};
      return F->pvgMailLimits2;
    }
    return nullptr;
  }

  bool UTCTableFind() override {
    QStringList names;
    std::vector<int> tags;
    VelmGrid::TVedavoGrid* g = F ? Grid(names, tags) : nullptr;
    const int at = int(names.indexOf(P2()));
    // Covers an unknown table, an unknown column name and a name without a grid column.
    if (!g || at < 0 || at >= int(tags.size())) return false;
    // Rows hidden by the quick filter are not found. The comparison uses the displayed text, so a
    // deletion limit of 14 is looked up as "2 weeks", and the first match becomes current.
    for (int row = 0; row < int(F->Filtered().size()); ++row) {
      const QString shown = g->Mediator()->GetCellValue(g, tags[size_t(at)], F->Filtered()[size_t(row)],
                                                        VelmGrid::TGetCellValuePurpose::gvForDisplay).toString();
      if (shown == P3()) {
        g->SetSelectionAndCurrentCell(0, row);
        return true;
      }
    }
    return false;
  }

  bool UTCTableSet() override {
    QStringList names;
    std::vector<int> tags;
    VelmGrid::TVedavoGrid* g = F ? Grid(names, tags) : nullptr;
    const int at = int(names.indexOf(P2()));
    if (!g || at < 0) return false;
    // With -1 the time branch is skipped and the request goes on to the general set at the end.
    const int tag = at < int(tags.size()) ? tags[size_t(at)] : -1;
    auto* row = static_cast<TVoiceMailLimits*>(g->CurrentRowData());
    // Works on the current row, for instance one selected by UTCTableFind. Time cells need their
    // own path because their editor is a panel with three fields, not one text.
    if (row && g == F->pvgMailLimits && (tag == TfrmVMLimits::vcPerMessage || tag == TfrmVMLimits::vcTotalTime)) {
      g->CancelEdit();
      // hh:mm:ss typed into the window's own time editor.
      const QString t = P3();
      bool okH = false, okM = false, okS = false;
      // Reads two digits at fixed positions, so "01:30:00" gives 1, 30 and 0; an hour needs its
      // leading zero.
      const int h = t.mid(0, 2).toInt(&okH), m = t.mid(3, 2).toInt(&okM), s = t.mid(6, 2).toInt(&okS);
      if (!okH || !okM || !okS || t.size() < 8) return false;
      // A hidden column has no editor to type into: nothing is written.
      const VelmGrid::TVedavoGridColumn* column = g->Columns()->FindByTag(tag);
      if (!column || !column->Visible()) return true;
      VelmGrid::TVedavoGridMediator* m2 = g->Mediator();
      QWidget* editor = nullptr;
      // Follows the steps of a real edit: get the panel, fill it from the row, type, take the
      // values over. Filling comes before typing because it sets the hour range for this column; a
      // range left from another cell could cut the hour typed.
      m2->SetCellEditControl(g, tag, row, VelmGrid::TEditType::etCustom, editor);
      QWidget* focus = nullptr;
      m2->GetCustomEditorCellValue(g, editor, tag, row, focus);
      F->seTEHour->setValue(h);
      F->seTEMin->setValue(m);
      F->seTESec->setValue(s);
      m2->SetCustomEditorCellValue(g, editor, tag, row);
      g->viewport()->update();
      return true;
    }
    // As a grid set: the column becomes current, an open editor is cancelled, the text goes
    // through the mediator.
    return DoPvTableSet(g, names);
  }

private:
  TfrmVMLimits* F;
};

}  // namespace vm_limits

// Makes the window available by name and ties the test wrapper to its meta-object. The factory
// ignores the parent it is given, so the window is created without one and relies on deleting
// itself when closed.
void RegisterVMLimits() {
  TWindowRegistry::Register(QStringLiteral("TfrmVMLimits"), [](QWidget*) { return new TfrmVMLimits; });
  RegisterFormWrapper(&TfrmVMLimits::staticMetaObject, &vm_limits::TUTCVMLimitsWrapper::Create);
}
