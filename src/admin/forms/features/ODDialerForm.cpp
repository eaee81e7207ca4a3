/*
 * Shows the outbound campaigns in a grid on the left and the current campaign's settings and
 * managers on the right. FEditor holds the working copy of the data; the mediators hand it to the
 * grids and write cell edits back into it. A change marks the editor as modified, runs its checks
 * again and refreshes glyphs, error panel and buttons, until Apply stores it or Cancel reloads it.
 * FSilent is a nesting counter that keeps the window's own filling from counting as user input.
 * Bus messages bring in changes made elsewhere, mostly by way of a reload.
 */
#include "core/ServerRecords.h"
#include "common/AdminGlyphs.h"

#include "ODDialerForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "KDBMirror_Occ.h"
#include "ODCampaignPages.h"
#include "ODCampaigns.h"
#include "ODCommonProps.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridEditors.h"
#include "common/DrawTools.h"
#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "core/DBMgrConnection.h"
#include "core/FileIO.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/SystemServices.h"
#include "core/VelmExceptions.h"
#include "core/WindowRegistry.h"
#include "qtvcl/MessageBus.h"

using namespace KDB_Occ;

namespace oddialer {
constexpr int kRightConfig = 77;  // artOutboundDialerConfig
constexpr quint32 kAAScriptsChange = 2381;
constexpr quint32 kLanguageInstalled = 2335;
// Campaign column tags; the status column stands first.
constexpr int kTagEnabled = 0, kTagName = 1, kTagType = 2, kTagCallerId = 3, kTagStatus = 4;
// Applied twice: as the limit of the two cell editors and again as a cut in SetCellValue, which
// also covers values that come from elsewhere.
constexpr int kMaxNameLength = 31;

VelmGrid::TVedavoGridColumn* AddColumn(VelmGrid::TVedavoGrid* g, QObject* owner, int tag, const char* caption, int width,
                                       bool sortable) {
  auto* c = new VelmGrid::TVedavoGridColumn(owner);
  c->SetGrid(g);
  c->SetTag(tag);
  c->SetHeaderCaption(QLatin1String(caption));
  c->SetWidth(width);
  c->SetSortable(sortable);
  return c;
}

VelmGrid::TVedavoGrid* ManagersGrid(QWidget* parent, const char* name) {
  auto* g = new VelmGrid::TVedavoGrid(parent);
  g->setObjectName(QLatin1String(name));
  g->SetSelectionType(VelmGrid::TSelectionType::stMultRows);
  AddColumn(g, g, 0, "Extension", 80, true);
  AddColumn(g, g, 1, "Name", 120, true);
  return g;
}

// Runs `before` when the user opens a choice's list (a click, F4 or Alt+Up/Down), before it drops.
class TDropDownWatch : public QObject {
 public:
  TDropDownWatch(QObject* parent, std::function<void()> before) : QObject(parent), FBefore(std::move(before)) {}

 protected:
  // An event filter sees the event before the watched widget does, and returning false lets it go
  // on. So FBefore has finished refilling the choice by the time the list drops. Plain Up or Down
  // without Alt does not run it.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress) {
      FBefore();
    } else if (e->type() == QEvent::KeyPress) {
      const auto* k = static_cast<const QKeyEvent*>(e);
      if (k->key() == Qt::Key_F4 || ((k->key() == Qt::Key_Down || k->key() == Qt::Key_Up) && (k->modifiers() & Qt::AltModifier)))
        FBefore();
    }
    return false;
  }

 private:
  std::function<void()> FBefore;
};

// The status glyph of a row: its worst problem; success for entries that are neither errors nor
// warnings; nothing without entries.
TCommonGlyphKind StatusGlyph(const std::vector<TODCampaignsEditor::TProblem>& problems) {
  if (problems.empty()) return cgkNoGlyph;
  TCommonGlyphKind glyph = cgkSuccess;
  for (const auto& p : problems) {
    // An error ends the search at once, while a warning goes on looking for one. An entry of
    // another type followed by a warning gives cgkWarning; a warning followed by an error gives
    // cgkError.
    if (p.Type == octError) return cgkError;
    if (p.Type == octWarning) glyph = cgkWarning;
  }
  return glyph;
}

// The selected rows' data of a grid, from the last shown row to the first.
std::vector<VelmGrid::TRowData> SelectedLastFirst(VelmGrid::TVedavoGrid* g) {
  // With rows 1 and 4 selected the result is the data of row 4, then that of row 1. For the
  // managers grids these are pointers into the mediator's list, so they must be used up before
  // SetList replaces that list.
  std::vector<VelmGrid::TRowData> out;
  for (int r = g->DataRowCount() - 1; r >= 0; --r)
    if (g->Selected(0, r)) out.push_back(g->GetRowData(r));
  return out;
}
}  // namespace oddialer

// The campaign services of the window's copy (types 11 and 12, not deleted) in list order; a
// row's data is its service.
class TCampaignMediator : public VelmGrid::TVedavoGridMediator {
 public:
  explicit TCampaignMediator(TfrmOutboundDialer* form) : F(form) {}
  // While set the grid shows no rows: a reload lets go of the services before they are replaced.
  bool Empty = false;

  int GetRootChildrenCount(VelmGrid::TVedavoGrid*) override {
    // The list is taken when the count is asked for, and GetRootChild indexes this same copy.
    // Count and rows therefore agree even if the editor's list changes before the next
    // UpdateRowCount.
    FFilteredList = Empty ? std::vector<TVelmSystemService*>{} : F->FEditor->CampaignServices();
    return int(FFilteredList.size());
  }
  void GetRootChild(VelmGrid::TVedavoGrid*, int i, VelmGrid::TVedavoGridRowInfo& info) override {
    info.Data = FFilteredList[size_t(i)];
  }
  QVariant GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose purpose) override {
    const auto* s = static_cast<const TVelmSystemService*>(row);
    switch (tag) {
      case oddialer::kTagEnabled: return s->Enabled;
      case oddialer::kTagName: return s->PlanName;
      case oddialer::kTagType: return GetTypeNameBySystemService(int(s->ServiceType));
      case oddialer::kTagCallerId: return s->CallerId;
      case oddialer::kTagStatus:
        // The display text is empty because CustomDrawDataCell paints a glyph in this cell; for
        // other purposes the value is the problem texts, one per line.
        return purpose == VelmGrid::TGetCellValuePurpose::gvForDisplay ? QString() : F->FEditor->ProblemsOf(s).join(QLatin1Char('\n'));
      default: return QString();
    }
  }
  void SetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, const QVariant& value) override {
    auto* s = static_cast<TVelmSystemService*>(row);
    // Leaving by return, here and below, skips CampaignCellChanged, so a refused value neither
    // marks the window as modified nor starts the checks.
    if (F->GetReadonly()) return;
    switch (tag) {
      case oddialer::kTagEnabled: s->Enabled = VelmGrid::VariantToBool(value); break;
      case oddialer::kTagName: s->PlanName = value.toString().left(oddialer::kMaxNameLength); break;
      case oddialer::kTagType: {
        // The type can be chosen only while the service is new. A text that maps to neither of the
        // two campaign types is dropped as well.
        if (s->InternalObjectState() != iosNew) return;
        const int type = GetSystemServiceByTypeName(value.toString());
        if (type != kStOutbCampaign && type != kStOutbSICampaign) return;
        s->ServiceType = SystemServiceType(type);
        break;
      }
      case oddialer::kTagCallerId: s->CallerId = value.toString().left(oddialer::kMaxNameLength); break;
      default: return;
    }
    F->CampaignCellChanged(s, tag);
  }
  // A read-only cell: the grid's colour shaded by 25 with the grid's font colour.
  void SetDataCellDrawAttributes(VelmGrid::TVedavoGrid* grid, int tag, VelmGrid::TRowData row, VelmGrid::TVedavoGridCellDrawState,
                                 VelmGrid::TFont& font, VelmGrid::TBrush& brush, VelmGrid::TCellDrawAttributes&) override {
    // Editable() is false for the status column too, so it is named here to keep its normal
    // colours.
    if (tag == oddialer::kTagStatus || Editable(tag, static_cast<const TVelmSystemService*>(row))) return;
    brush.Color = ShadeColor(QColor::fromRgb(grid->Color()), 25).rgb();
    font.Color = grid->FontColor();
  }
  void CustomDrawDataCell(VelmGrid::TVedavoGrid* grid, int tag, VelmGrid::TRowData row, VelmGrid::TVedavoGridCellDrawState,
                          QRect& rect) override {
    if (tag != oddialer::kTagStatus) return;
    const TCommonGlyphKind glyph = oddialer::StatusGlyph(F->FEditor->ProblemEntriesOf(static_cast<const TVelmSystemService*>(row)));
    if (glyph != cgkNoGlyph) DrawGridCellGlyph(grid, rect, glyph);
  }
  void ShowDataCellHint(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, bool& canShow, VelmGrid::THintInfo& hint) override {
    hint.HintStr = tag == oddialer::kTagStatus ? F->FEditor->ProblemsOf(static_cast<const TVelmSystemService*>(row)).join(QLatin1Char('\n'))
                                               : QString();
    canShow = !hint.HintStr.isEmpty();
  }
  void SetCellEditType(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TEditType& t) override {
    // Decided per row: the type cell gets a combo box for a new campaign and no editor for one
    // that is not new.
    if (!Editable(tag, static_cast<const TVelmSystemService*>(row))) {
      t = VelmGrid::TEditType::etNone;
      return;
    }
    t = tag == oddialer::kTagEnabled ? VelmGrid::TEditType::etCheckBox
        : tag == oddialer::kTagType  ? VelmGrid::TEditType::etComboBox
                                     : VelmGrid::TEditType::etCustomEdit;
  }
  void SetCellEditControl(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData, VelmGrid::TEditType, QWidget*& control) override {
    // The grid borrows the form's three hidden editors, which are shared by all rows. For other
    // columns the control stays as the grid passed it.
    if (tag == oddialer::kTagName) control = F->edNameEditor;
    else if (tag == oddialer::kTagCallerId) control = F->edCallerIdEditor;
    else if (tag == oddialer::kTagType) control = F->cbTypeSelector;
  }

 private:
  // The one rule behind both the shading and the choice of editor, so that a cell which looks
  // read-only is read-only. SetCellValue makes its own checks.
  bool Editable(int tag, const TVelmSystemService* s) const {
    if (tag == oddialer::kTagStatus || F->GetReadonly()) return false;
    return tag != oddialer::kTagType || s->InternalObjectState() == iosNew;
  }
  TfrmOutboundDialer* F;
  std::vector<TVelmSystemService*> FFilteredList;
};

// A managers grid's users; owns its list, a row's data is the user's entry in it.
class TManagersMediator : public VelmGrid::TVedavoGridMediator {
 public:
  // The new list replaces the one shown; the old entries stay until the grid has let go of them.
  void SetList(TManagerList list, VelmGrid::TVedavoGrid* grid) {
    TManagerList old = std::move(FList);
    FList = std::move(list);
    grid->UpdateRowCount();
  }
  const TManager* At(VelmGrid::TRowData row) const { return static_cast<const TManager*>(row); }
  int GetRootChildrenCount(VelmGrid::TVedavoGrid*) override { return int(FList.size()); }
  // The address points into FList, so nothing may add to or remove from that list while the grid
  // shows it; SetList exchanges it as a whole.
  void GetRootChild(VelmGrid::TVedavoGrid*, int i, VelmGrid::TVedavoGridRowInfo& info) override { info.Data = &FList[size_t(i)]; }
  QVariant GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose) override {
    return tag == 0 ? At(row)->Extension : At(row)->Name;
  }

 private:
  TManagerList FList;
};

// Builds the widgets first, then the hooks and handlers, and loads the data last, because LoadData
// relies on the grids, their mediators and the pages being in place.
TfrmOutboundDialer::TfrmOutboundDialer(QWidget* parent) : QWidget(parent), FEditor(std::make_unique<TODCampaignsEditor>()) {
  setObjectName(QStringLiteral("TfrmOutboundDialer"));
  setWindowTitle(QStringLiteral("Outbound Dialer"));
  // The grid and its cell editors share a pane of their own.
  auto* campaignsPane = new QWidget;
  pvgCampaigns = new VelmGrid::TVedavoGrid(campaignsPane);
  pvgCampaigns->setObjectName(QStringLiteral("pvgCampaigns"));
  pvgCampaigns->SetSelectionType(VelmGrid::TSelectionType::stOneRow);
  // The columns stand in the order of these calls, not of their tags: the status column has tag 4
  // and comes first. The mediator tells columns apart by tag alone.
  oddialer::AddColumn(pvgCampaigns, this, oddialer::kTagStatus, "", 24, false);
  oddialer::AddColumn(pvgCampaigns, this, oddialer::kTagEnabled, "Enabled", 60, false)->SetVisible(false);
  oddialer::AddColumn(pvgCampaigns, this, oddialer::kTagName, "Name", 96, true);
  oddialer::AddColumn(pvgCampaigns, this, oddialer::kTagType, "Type", 104, true);
  oddialer::AddColumn(pvgCampaigns, this, oddialer::kTagCallerId, "Caller ID", 70, true);
  edNameEditor = new QLineEdit(campaignsPane);
  edNameEditor->setObjectName(QStringLiteral("edNameEditor"));
  edCallerIdEditor = new QLineEdit(campaignsPane);
  edCallerIdEditor->setObjectName(QStringLiteral("edCallerIdEditor"));
  for (QLineEdit* e : {edNameEditor, edCallerIdEditor}) {
    e->setMaxLength(oddialer::kMaxNameLength);
    e->hide();
  }
  cbTypeSelector = new QComboBox(campaignsPane);
  cbTypeSelector->setObjectName(QStringLiteral("cbTypeSelector"));
  // The text picked here comes back to SetCellValue, which turns it into a service type with
  // GetSystemServiceByTypeName, so the items must be names that function knows.
  cbTypeSelector->addItems(sODCampaignTypes.Texts());
  cbTypeSelector->hide();
  (new QVBoxLayout(campaignsPane))->setContentsMargins(0, 0, 0, 0);
  campaignsPane->layout()->addWidget(pvgCampaigns);
  FCampaignMediator = std::make_unique<TCampaignMediator>(this);
  pvgCampaigns->SetMediator(FCampaignMediator.get());
  // The right button makes the row under it current before the pop-up of the grid's actions.
  pvgCampaigns->setContextMenuPolicy(Qt::ActionsContextMenu);
  aAddCampaign = new QAction(QStringLiteral("Add Campaign"), this);
  aCopyCampaign = new QAction(QStringLiteral("Copy Campaign"), this);
  aDeleteCampaign = new QAction(QStringLiteral("Delete Campaign"), this);
  pvgCampaigns->addActions({aAddCampaign, aCopyCampaign, aDeleteCampaign});

  Pages = new TODCampaignPages(this);
  auto* managers = new QWidget;
  pvgManagers = oddialer::ManagersGrid(managers, "pvgManagers");
  pvgUsers = oddialer::ManagersGrid(managers, "pvgUsers");
  FManagersMediator = std::make_unique<TManagersMediator>();
  FUsersMediator = std::make_unique<TManagersMediator>();
  pvgManagers->SetMediator(FManagersMediator.get());
  pvgUsers->SetMediator(FUsersMediator.get());
  btnAddManager = new QPushButton(QStringLiteral("&<"), managers);
  btnRemoveManager = new QPushButton(QStringLiteral("&>"), managers);
  auto* ml = new QHBoxLayout(managers);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("Campaign's Managers"), managers));
  left->addWidget(pvgManagers);
  auto* mid = new QVBoxLayout;
  mid->addStretch();
  mid->addWidget(btnAddManager);
  mid->addWidget(btnRemoveManager);
  mid->addStretch();
  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel(QStringLiteral("Velm Users"), managers));
  right->addWidget(pvgUsers);
  ml->addLayout(left, 1);
  ml->addLayout(mid);
  ml->addLayout(right, 1);
  Pages->Tabs->insertTab(1, managers, QStringLiteral("Managers"));
  Pages->Tabs->setCurrentIndex(0);

  lblCampaignTitle = new QLabel(this);
  QFont bold = lblCampaignTitle->font();
  bold.setBold(true);
  lblCampaignTitle->setFont(bold);
  auto* detail = new QWidget;
  auto* dl = new QVBoxLayout(detail);
  dl->setContentsMargins(0, 0, 0, 0);
  dl->addWidget(lblCampaignTitle);
  dl->addWidget(Pages, 1);
  auto* split = new QSplitter(this);
  split->addWidget(campaignsPane);
  split->addWidget(detail);
  split->setStretchFactor(1, 1);
  split->setSizes({330, 630});

  pnlError = new QLabel(this);
  pnlError->setObjectName(QStringLiteral("pnlError"));
  pnlError->setWordWrap(true);
  imgError = new QLabel(this);
  imgError->setObjectName(QStringLiteral("imgError"));
  btnApply = new QPushButton(QStringLiteral("&Apply"), this);
  btnApply->setEnabled(false);  // until there are changes to store
  btnClose = new QPushButton(QStringLiteral("&Close"), this);
  btnCommonProps = new QPushButton(QStringLiteral("Common &Properties"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnCommonProps);
  buttons->addWidget(imgError);
  buttons->addWidget(pnlError, 1);
  buttons->addWidget(btnApply);
  buttons->addWidget(btnClose);
  auto* main = new QVBoxLayout(this);
  main->addWidget(split, 1);
  main->addLayout(buttons);
  // Opens within a 1024-wide screen until a placement is stored; the campaigns' columns scroll
  // when their pane is narrow.
  resize(990, 640);

  TODCampaignPages::THooks hooks;
  hooks.NextCustomFieldId = [this](int n) { return FEditor->GetNextCustomFieldId(n); };
  hooks.IsCustomFieldNew = [this](int n, int id) { return FEditor->IsCustomFieldNew(n, id); };
  hooks.ReleaseCustomFieldKey = [this](int key) { FEditor->ReleaseKey(key); };
  // The lighter of the two change hooks: it marks the data and sets the buttons, while Validate
  // below also runs the checks and refreshes the campaigns grid. The FSilent test matters because
  // MatchAndShow fills the pages through SetCampaign.
  hooks.Modified = [this] {
    if (FSilent) return;
    FEditor->SetModified();
    EnDisableControls();
  };
  hooks.Validate = [this] { ValidateSetModified(); };
  hooks.EditEnded = [this](VelmGrid::TVedavoGrid* grid) { CloseOtherEditors(grid); };
  Pages->SetHooks(hooks);

  connect(aAddCampaign, &QAction::triggered, this, [this] { AddCampaign(); });
  connect(aCopyCampaign, &QAction::triggered, this, [this] { CopyCampaign(); });
  connect(aDeleteCampaign, &QAction::triggered, this, [this] { DeleteCampaign(); });
  connect(btnAddManager, &QPushButton::clicked, this, [this] { AddManagers(); });
  connect(btnRemoveManager, &QPushButton::clicked, this, [this] { RemoveManagers(); });
  pvgUsers->OnDblClickDataCell = [this](VelmGrid::TVedavoGrid*, int, VelmGrid::TRowData, int, int) {
    if (btnAddManager->isEnabled()) AddManagers();
  };
  pvgManagers->OnDblClickDataCell = [this](VelmGrid::TVedavoGrid*, int, VelmGrid::TRowData, int, int) {
    if (btnRemoveManager->isEnabled()) RemoveManagers();
  };
  for (VelmGrid::TVedavoGrid* g : {pvgUsers, pvgManagers}) {
    g->OnSelectionChanged = [this](VelmGrid::TVedavoGrid*) { EnDisableControls(); };
    g->OnCurrentCellChanged = [this](VelmGrid::TVedavoGrid*) { EnDisableControls(); };
  }
  connect(btnApply, &QPushButton::clicked, this, [this] { Apply(); });
  // One button with two roles. The test is the same one that EnDisableControls uses for the
  // caption, so the click does what the button says.
  connect(btnClose, &QPushButton::clicked, this, [this] {
    if (Modified()) Cancel();
    else close();
  });
  connect(btnCommonProps, &QPushButton::clicked, this, [this] {
    TfrmOutboundDialerCommonProps d(this);
    d.MDISafeShowModal(this);
  });
  pvgCampaigns->OnCurrentCellChanged = [this](VelmGrid::TVedavoGrid*) {
    // Moving from Name to Caller ID in one row changes the cell but not the service; the
    // comparison with FShownService then spares the pages a refill.
    if (FSilent || GetCurSystemService() == FShownService) return;
    MatchAndShow();
  };
  pvgCampaigns->OnSelectionChanged = [this](VelmGrid::TVedavoGrid*) {
    if (!FSilent) UpdateErrorPanel();
  };
  // Disabling an enabled campaign destroys its instances: asked first.
  pvgCampaigns->OnStartEdit = [](VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, bool& allow) {
    const auto* s = static_cast<const TVelmSystemService*>(row);
    // Only switching off asks. For other cells, and for switching on, allow keeps the value the
    // grid passed in.
    if (tag != oddialer::kTagEnabled || !s->Enabled) return;
    allow = VelmMessageDlg(QStringLiteral("Disabling of a campaign will lead to forced deletion of all campaign instances. Do you want to proceed?"),
                           mtWarning, mbYes | mbNo, 0, QStringLiteral("Disabling campaign warning")) == mrYes;
  };
  // Leaving a name or caller id editor ends the editing in the other grids.
  pvgCampaigns->OnEndEdit = [this](VelmGrid::TVedavoGrid* g, int, VelmGrid::TRowData, QWidget*, bool&) { CloseOtherEditors(g); };
  // A value typed into a sorted column takes its row to its place once the editor has gone.
  pvgCampaigns->OnValueChanged = [this](QObject*) {
    if (pvgCampaigns->IsSorted()) pvgCampaigns->Sort();
  };
  connect(Pages->btnRefreshVelmFiles, &QPushButton::clicked, this, [this] { FillScriptsCombo(); });
  // Scripts changed since they were read are read again when the choice drops down.
  Pages->cbAnsweredScript->installEventFilter(new oddialer::TDropDownWatch(this, [this] {
    if (FAAChanged) FillScriptsCombo();
  }));
  connect(Pages->btnScripts, &QPushButton::clicked, this, [this] { TWindowRegistry::Invoke(QStringLiteral("TfrmProjectMgr"), window()); });

  try {
    // An exception that left the constructor would leave no window at all; caught here, the window
    // opens and shows the error.
    LoadData(false);
  } catch (const std::exception& e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

TfrmOutboundDialer::~TfrmOutboundDialer() {
  // A cell editor still open does not commit into the half-destroyed window; the grids let go of
  // their mediators before these go.
  for (VelmGrid::TVedavoGrid* g : {pvgCampaigns, pvgManagers, pvgUsers}) {
    g->OnEndEdit = nullptr;
    g->OnValueChanged = nullptr;
    g->OnCurrentCellChanged = nullptr;
    g->OnSelectionChanged = nullptr;
    g->SetSaveEditChanges(false);
    g->SetMediator(nullptr);
  }
}

bool TfrmOutboundDialer::Modified() const { return FEditor->Modified(); }

// Read from the current profile at every call and not stored, so a login with other rights takes
// effect with the next check.
bool TfrmOutboundDialer::GetReadonly() const { return !Globals().CurrLogUsrAdminProfile.CanModify(oddialer::kRightConfig); }

void TfrmOutboundDialer::LoadData(bool reloadServices) {
  // Held over the whole refill, so that row changes in the grid do not show campaigns while the
  // data is half replaced.
  ++FSilent;
  // The grid lets go of the services the load replaces.
  pvgCampaigns->CancelEdit();
  FCampaignMediator->Empty = true;
  pvgCampaigns->UpdateRowCount();
  FCampaignMediator->Empty = false;
  // The load may replace the service this points to; a stale address must not be compared with a
  // new service later.
  FShownService = nullptr;
  try {
    FEditor->LoadData(reloadServices);
  } catch (...) {
    // Lowered by hand before the exception goes on. Left raised, the counter would make the window
    // ignore edits and row changes from then on.
    --FSilent;
    throw;
  }
  // Has to come before the checks below, since ScriptNames() reads the names out of this combo
  // box.
  FillScriptsCombo();
  Pages->FillLanguages();
  FillCampaigns();
  // The row is chosen while FSilent is still raised, so the handler does nothing and MatchAndShow
  // below fills the pages once.
  if (pvgCampaigns->DataRowCount() > 0) SelectCampaign(0);
  --FSilent;
  MatchAndShow();
  // Calls the editor directly and not ValidateSetModified, because a fresh load must not count as
  // a change. The second FillCampaigns repaints the rows with the problems just found.
  FEditor->Validate(ScriptNames());
  FillCampaigns();
  UpdateErrorPanel();
  EnDisableControls();
  // The stored states overwrite the columns as shown. Whoever reloads an open window calls
  // SaveGridStates first, or the user's column changes since the last save are lost.
  ReadGridStates();
}

void TfrmOutboundDialer::SaveGridStates() {
  for (VelmGrid::TVedavoGrid* g : {pvgCampaigns, pvgManagers, pvgUsers}) SaveGridState(g);
}

void TfrmOutboundDialer::ReadGridStates() {
  for (VelmGrid::TVedavoGrid* g : {pvgCampaigns, pvgUsers, pvgManagers}) ReadGridState(g);
}

// The checks know the scripts as the combo box lists them, not as they are on the server at this
// moment.
QStringList TfrmOutboundDialer::ScriptNames() const {
  QStringList out;
  for (int i = 0; i < Pages->cbAnsweredScript->count(); ++i) out << Pages->cbAnsweredScript->itemText(i);
  return out;
}

void TfrmOutboundDialer::FillScriptsCombo() {
  QStringList system, user;
  // A listing error is shown here and not passed on, so LoadData can call this with FSilent
  // raised. The combo box then gets the names gathered up to the error, or none if the listing
  // call itself failed.
  try {
    for (const TFMTaggedName& n : VelmGetDirListFull(QString()))
      (n.Area == 6 ? system : user) << n.Name;
  } catch (const std::exception& e) {
    ShowError(QString::fromUtf8(e.what()));
  }
  Pages->SetScripts(system, user);
  FAAChanged = false;
}

// The grid reads the services again and keeps its current row by its service; a row whose
// service has gone leaves the current row at the same place.
void TfrmOutboundDialer::FillCampaigns() {
  // Hides the row change from OnCurrentCellChanged. A caller that may have removed or moved the
  // current campaign has to call MatchAndShow itself.
  ++FSilent;
  const int currentRow = pvgCampaigns->DataRow();
  const bool had = GetCurSystemService() != nullptr;
  pvgCampaigns->UpdateRowCount();
  // The old row number is limited to the rows left. With four rows and the last one, 3, removed,
  // min(3, 2) selects row 2; with row 1 removed, row 1 stays current and now holds the next
  // campaign.
  if (had && !GetCurSystemService() && pvgCampaigns->DataRowCount() > 0)
    pvgCampaigns->SetDataRow(std::min(std::max(currentRow, 0), pvgCampaigns->DataRowCount() - 1));
  pvgCampaigns->InvalidateGrid();
  --FSilent;
}

TVelmSystemService* TfrmOutboundDialer::ServiceAt(int row) const {
  // The grid's row number can lie outside the rows, for instance in an empty grid; callers get
  // null and treat it as no campaign selected.
  if (row < 0 || row >= pvgCampaigns->DataRowCount()) return nullptr;
  return static_cast<TVelmSystemService*>(pvgCampaigns->GetRowData(row));
}

int TfrmOutboundDialer::RowOf(const TVelmSystemService* s) const {
  // A null service gives -1, which SelectCampaign ignores, so the two calls can be chained without
  // a test in between.
  return s ? pvgCampaigns->FindDataRow(const_cast<TVelmSystemService*>(s)) : -1;
}

TVelmSystemService* TfrmOutboundDialer::GetCurSystemService() const { return ServiceAt(pvgCampaigns->DataRow()); }

void TfrmOutboundDialer::SelectCampaign(int row) {
  if (row >= 0 && row < pvgCampaigns->DataRowCount()) pvgCampaigns->SetDataRow(row);
}

// Brings the whole right side in line with the current row. With no row the service is null: the
// title shows its placeholder and both manager lists become empty.
void TfrmOutboundDialer::MatchAndShow() {
  TVelmSystemService* s = GetCurSystemService();
  FShownService = s;
  TCampaign* c = FEditor->CampaignOf(s);
  // SetCampaign fills the page controls, and the changes this causes must not mark the data as
  // modified through the hooks.
  ++FSilent;
  Pages->SetCampaign(c, FEditor->CallListOf(c), s && int(s->ServiceType) == kStOutbSICampaign);
  --FSilent;
  UpdateManagers();
  SetCampaignTitle();
  UpdateErrorPanel();
  EnDisableControls();
}

void TfrmOutboundDialer::SetCampaignTitle() {
  TVelmSystemService* s = GetCurSystemService();
  lblCampaignTitle->setText(!s                     ? QStringLiteral("<campaign not selected>")
                            : s->PlanName.isEmpty() ? QStringLiteral("<please specify campaign name>")
                                                    : s->PlanName);
}

void TfrmOutboundDialer::UpdateManagers() {
  TVelmSystemService* s = GetCurSystemService();
  // Both lists are drawn from the editor by the campaign's PlanID and replaced as a whole, so
  // after a move between the grids both sides are built from the same state.
  FManagersMediator->SetList(s ? FEditor->Managers().GetFilteredManagers(s->PlanID) : TManagerList{}, pvgManagers);
  FUsersMediator->SetList(s ? FEditor->Managers().GetFilteredUsers(s->PlanID) : TManagerList{}, pvgUsers);
}

// The current campaign's last problem with the glyph of its severity; nothing without one.
void TfrmOutboundDialer::UpdateErrorPanel() {
  const auto problems = FEditor->ProblemEntriesOf(GetCurSystemService());
  // The panel shows the last entry, while the grid's glyph shows the worst one. For an error
  // followed by a warning the row carries the error glyph and the panel the warning's text.
  pnlError->setText(problems.empty() ? QString() : problems.back().Text);
  imgError->setVisible(!problems.empty());
  if (problems.empty()) return;
  QImage glyph;
  GetCommonGlyph(problems.back().Type == octWarning ? cgkWarning : cgkError, glyph);
  imgError->setPixmap(QPixmap::fromImage(glyph));
}

// The common end of every user change. The checks come first, because the row glyphs, the error
// panel and the Apply button all depend on their result. Called while FSilent is raised it checks
// without marking the data.
void TfrmOutboundDialer::ValidateSetModified() {
  if (!FSilent) FEditor->SetModified();
  FEditor->Validate(ScriptNames());
  FillCampaigns();
  UpdateErrorPanel();
  EnDisableControls();
}

void TfrmOutboundDialer::CloseEditors() { CloseOtherEditors(nullptr); }

void TfrmOutboundDialer::CloseOtherEditors(VelmGrid::TVedavoGrid* except) {
  // Closing an editor can raise OnEndEdit, which calls this method again for the other grids; the
  // flag ends that recursion at its first step.
  if (FClosingEditors) return;  // an editor closed here ends its own editing
  FClosingEditors = true;
  for (VelmGrid::TVedavoGrid* g : {pvgCampaigns, Pages->pvgCustomFields, Pages->pvgImportSchemas, Pages->pvgExportSchemas})
    if (g != except) g->HideEditor();
  FClosingEditors = false;
}

bool TfrmOutboundDialer::Validate() {
  // Editors are closed first, so the checks run on what the editing has left in the data and not
  // on a state that changes afterwards.
  CloseEditors();
  const bool ok = FEditor->Validate(ScriptNames());
  FillCampaigns();
  UpdateErrorPanel();
  EnDisableControls();  // "&Apply" follows the errors
  return ok;
}

void TfrmOutboundDialer::CampaignCellChanged(TVelmSystemService* s, int tag) {
  if (FSilent) return;
  s->SetStateModifiedIfNotNew();
  SetCampaignTitle();
  // The pages are given the campaign's type as a flag in SetCampaign, so a new type needs them
  // filled again; a new name or caller id needs just the title.
  if (tag == oddialer::kTagType) MatchAndShow();
  ValidateSetModified();
}

void TfrmOutboundDialer::AddCampaign() {
  if (GetReadonly()) return;
  if (!FEditor->AddCampaign()) return;
  FillCampaigns();
  // The editor's new campaign is the last of its list, but a sorted grid may show it anywhere,
  // hence the search by service. FillCampaigns has to run before it, or the grid has no such row
  // yet.
  SelectCampaign(RowOf(FEditor->CampaignServices().back()));
  MatchAndShow();
  ValidateSetModified();
  pvgCampaigns->setFocus();
  // A new campaign starts at its type cell, which can be edited only as long as the service is
  // new; a copy starts at its name.
  pvgCampaigns->GoToDataCell(oddialer::kTagType, GetCurSystemService(), true);
}

void TfrmOutboundDialer::CopyCampaign() {
  TVelmSystemService* s = GetCurSystemService();
  // The order of the tests matters: the copy is made only with the right to edit and a current
  // campaign.
  if (GetReadonly() || !s || !FEditor->CopyCampaign(s)) return;
  FillCampaigns();
  SelectCampaign(RowOf(FEditor->CampaignServices().back()));
  MatchAndShow();
  ValidateSetModified();
  pvgCampaigns->setFocus();
  pvgCampaigns->GoToDataCell(oddialer::kTagName, GetCurSystemService(), true);
}

void TfrmOutboundDialer::DeleteCampaign() {
  TVelmSystemService* s = GetCurSystemService();
  if (GetReadonly() || !s) return;
  // An editor still open would write its value into a service that is about to be deleted.
  pvgCampaigns->CancelEdit();
  FEditor->DeleteCampaign(s);
  FillCampaigns();
  // FillCampaigns moved the current row silently, so the pages and FShownService still belong to
  // the deleted campaign until this call.
  MatchAndShow();
  ValidateSetModified();
}

void TfrmOutboundDialer::AddManagers() {
  TVelmSystemService* s = GetCurSystemService();
  if (!s || GetReadonly()) return;
  // The rows point into the list of the users grid. UpdateManagers replaces that list, so it
  // follows the loop and is not called per user.
  for (VelmGrid::TRowData row : oddialer::SelectedLastFirst(pvgUsers))
    FEditor->Managers().Add(s->PlanID, static_cast<const TManager*>(row)->Id);
  UpdateManagers();
  ValidateSetModified();
}

void TfrmOutboundDialer::RemoveManagers() {
  TVelmSystemService* s = GetCurSystemService();
  if (!s || GetReadonly()) return;
  // As in AddManagers, all selected rows are handled before UpdateManagers replaces the entries
  // they point to.
  for (VelmGrid::TRowData row : oddialer::SelectedLastFirst(pvgManagers))
    FEditor->Managers().Delete(s->PlanID, static_cast<const TManager*>(row)->Id);
  UpdateManagers();
  ValidateSetModified();
}

bool TfrmOutboundDialer::Apply() {
  if (GetReadonly()) return false;
  CloseEditors();
  if (!Validate()) return false;  // the problem panel and the grid's glyphs show why
  // The result is kept over the reload, which takes place whether or not the storing succeeded.
  // The return value speaks of the storing alone; a failed reload is just shown.
  const bool ok = FEditor->Apply();
  // The reload restores the grids' states: those shown now, not those of the last close.
  SaveGridStates();
  try {
    LoadData(false);
  } catch (const std::exception& e) {
    ShowError(QString::fromUtf8(e.what()));
  }
  return ok;
}

void TfrmOutboundDialer::Cancel() {
  if (!DiscardConfirmed()) return;
  SaveGridStates();  // the changes go, the columns as shown stay
  try {
    LoadData(false);
  } catch (const std::exception& e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

// Derives the state of all actions and buttons from the right to edit, the current row, the
// selections and the editor, so it has to be called after a change to any of them. It changes no
// data.
void TfrmOutboundDialer::EnDisableControls() {
  const bool ed = !GetReadonly();
  TVelmSystemService* s = GetCurSystemService();
  Pages->SetEditable(ed);
  pvgCampaigns->SetOptionOn(VelmGrid::pvgEditing, ed);
  const bool canAdd = ed && FEditor->CanAddCampaign();
  aAddCampaign->setEnabled(canAdd);
  // A copy adds a campaign too, so it is bound by the same CanAddCampaign test as a new one.
  aCopyCampaign->setEnabled(canAdd && s);
  aDeleteCampaign->setEnabled(ed && s);
  const int selectedUsers = int(oddialer::SelectedLastFirst(pvgUsers).size());
  // Counts the result before the move: with three managers shown and two users selected, five must
  // not exceed kMaxCampaignManagers. A double click in the users grid asks this button's state and
  // so keeps the same limit.
  btnAddManager->setEnabled(ed && s && selectedUsers > 0 && pvgManagers->DataRowCount() + selectedUsers <= kMaxCampaignManagers);
  btnRemoveManager->setEnabled(ed && pvgManagers->DataRowCount() > 0 && pvgManagers->DataRow() >= 0);
  // Needs a change to store and no errors from the last checks, so the checks must have run before
  // this line can give the right answer.
  btnApply->setEnabled(ed && Modified() && !FEditor->Conflicts().HasErrors());
  setWindowTitle(GetFormCaption(QStringLiteral("Outbound Dialer"), ed));
  btnClose->setText(Modified() ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
}

void TfrmOutboundDialer::closeEvent(QCloseEvent* e) {
  // Ignoring the event keeps the window open with its changes; the grid states are stored only
  // when it really closes.
  if (Modified() && !DiscardConfirmed()) {
    e->ignore();
    return;
  }
  SaveGridStates();
  QWidget::closeEvent(e);
}

bool TfrmOutboundDialer::event(QEvent* e) {
  // Bus messages end in this method with true, including those no case handles; other events take
  // the normal way through QWidget.
  if (e->type() != qtvcl::BusMessageEvent::EventType()) return QWidget::event(e);
  const auto& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
  // Saving comes first because LoadData finishes by reading the states back. A failed load is
  // shown here and does not leave the event handler.
  const auto reload = [this](bool services) {
    SaveGridStates();
    try {
      LoadData(services);
    } catch (const std::exception& x) {
      ShowError(QString::fromUtf8(x.what()));
    }
  };
  switch (m.Msg) {
    case VELM_SYSTEM_SERVICE_CHANGE:
      // During the window's own silent work, or with an LParam of 1, the message causes no reload.
      if (FSilent || m.LParam == 1) break;
      // The box only informs; the reload follows whatever the user does with it.
      if (Modified())
        ShowWarningDlg(QStringLiteral("Changes in System Services detected. All unsaved changes in Outbound Campaigns window will be lost!"));
      reload(false);
      break;
    case VELM_EXT_CHANGE_NOTIFICATION: {
      const auto* n = reinterpret_cast<const TAdminUINotification*>(m.WParam);
      if (!n) break;
      const TExternalChangeDescr d = GetExternalChangeTypeSet(n);
      // Deleted users leave the manager changes; the grids keep their rows until the next update.
      if (d.Has(echkUser)) {
        // Just the row counts are renewed here and the lists stay as they are, since the rows are
        // entries of the mediators' lists and not of the editor's.
        FEditor->Managers().HandlerUsersNotifications(*n);
        for (VelmGrid::TVedavoGrid* g : {pvgManagers, pvgUsers}) g->UpdateRowCount();
      }
      // Not an alternative to the user branch: one notification can carry both kinds, and then
      // both are handled, the users first.
      if (d.Has(echkSystemService)) {
        if (Modified())
          ShowWarningDlg(QStringLiteral("Changes in System Services detected. All unsaved changes in Outbound Campaigns window will be lost!"));
        reload(false);
      }
      break;
    }
    case VELM_ADMIN_DISPATH_RECONNECT: reload(true); break;
    // No reload is needed: GetReadonly asks the new profile, and the controls follow it.
    case VELM_ADMIN_RELOGIN: EnDisableControls(); break;
    // Just noted, as the scripts are read when the list next drops down or the window reloads.
    case oddialer::kAAScriptsChange: FAAChanged = true; break;
    case oddialer::kLanguageInstalled: Pages->FillLanguages(); break;
    default: break;
  }
  return true;
}
