/*
 * Edits the programmable keys of a phone profile or of one device, with one grid for keys and one
 * for expansion modules. The mediators serve both grids from the frame, which translates grid rows
 * to key indexes and changes the key settings it was given in place. Cell edits, template choices
 * and moves end in Changed, which repaints and calls OnChange, while FSilentMode mutes it when
 * code fills the controls. SetProfileSettings belongs before SetKeys, because the tabs, page size
 * and choices depend on the profile. The dialog at the end runs the same frame in device mode over
 * its own working copy, handed out by GetKeys.
 */
#include "TarnMKeyProvisioningFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

#include "grid/DisplayControls.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridMediator.h"
#include "qtvcl/DialogRunner.h"

using namespace VelmGrid;

namespace {
QString keyText(const std::string& s) { return QString::fromStdString(s); }

// The same keys (type, label, value, line), whatever their set and override marks.
bool keyListsAlike(const TTarnMKeyList& a, const TTarnMKeyList& b) {
  // Comparing counts first also keeps b.Keys(i) within range in the loop below.
  if (a.Count() != b.Count()) return false;
  for (int i = 0; i < a.Count(); ++i) {
    const TTarnMKey &x = a.Keys(i), &y = b.Keys(i);
    if (x.KeyType != y.KeyType || x.KeyLabel != y.KeyLabel || x.Value != y.Value || x.Line != y.Line) return false;
  }
  return true;
}

// The park slots the Velm system offers, "park%2.2d" each.
QStringList keyParkSlots(const TTarnMServant* servant) {
  QStringList out;
  if (!servant || !servant->ParkRange) return out;
  // With low 1 and high 3 the result is park01, park02, park03. A high of 0 or less gives an empty
  // list, as does a servant without a ParkRange, and callers then fall back to typed text.
  const auto [low, high] = servant->ParkRange();
  for (int i = low; i <= high && high > 0; ++i) out << QStringLiteral("park%1").arg(i, 2, 10, QLatin1Char('0'));
  return out;
}
}  // namespace

// Connects the key grid to the frame without holding state of its own: row data is the plain row
// number, and each question goes back to the frame, so a change of group or module needs just a
// new row count and a repaint. A row number of -1 finds no key.
class TKeysMediator : public TVedavoGridMediator {
 public:
  explicit TKeysMediator(TTarnMKeyProvisioningFrm* f) : F(f) {}
  TTarnMKeyProvisioningFrm* F;
  int GetRootChildrenCount(TVedavoGrid*) override { return F->RowCount(); }
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override { info.Data = IntToRowData(i, -1); }
  QVariant GetCellValue(TVedavoGrid*, int col, TRowData row, TGetCellValuePurpose) override {
    const int r = RowDataToInt(row, -1);
    if (col == kcUseProfile) {
      // The column shows the inverse of the stored mark: a ticked box means the key follows the
      // profile. Rows without a key, such as page headers, give an empty string instead of a tick.
      const TTarnMKey* k = F->KeyAt(r);
      return k ? QVariant(!k->Overriden) : QVariant(QString());
    }
    return F->CellText(r, TKeyColumn(col));
  }
  void SetCellValue(TVedavoGrid*, int col, TRowData row, const QVariant& value) override {
    // The check box is reduced to "1" or "0", since the frame's SetCellValue takes text for every
    // column.
    const QString text = col == kcUseProfile ? (value.toBool() ? QStringLiteral("1") : QStringLiteral("0")) : value.toString();
    F->SetCellValue(RowDataToInt(row, -1), TKeyColumn(col), text);
  }
  void SetCellEditType(TVedavoGrid*, int col, TRowData row, TEditType& type) override {
    const int r = RowDataToInt(row, -1);
    if (!F->IsCellEnabled(r, TKeyColumn(col))) {
      type = TEditType::etNone;
      return;
    }
    // The value cell has three editors: a list of line modes for labelled line keys, a list of
    // slots when the system reports a park range, and a plain text box otherwise.
    // SetCellEditControl must make the same distinction, or the edit type and the control would
    // disagree.
    const bool comboValue = col == kcValue && (F->HasLineMode(r) || F->ParkSlotValue(r));
    type = col == kcUseProfile                                         ? TEditType::etCheckBox
           : col == kcType || col == kcLine || comboValue              ? TEditType::etComboBox
           : col == kcLabel || col == kcValue                          ? TEditType::etCustomEdit
                                                                       : TEditType::etDefaultEdit;
  }
  void SetCellEditControl(TVedavoGrid*, int col, TRowData row, TEditType, QWidget*& control) override {
    const int r = RowDataToInt(row, -1);
    if (col == kcLabel) {
      control = F->edKeyLabel;
      return;
    }
    // Line-mode values are left for the last branch below. The combos here are refilled on each
    // opening, because their choices depend on the row, the profile's lines and the park range.
    if (col == kcValue && !F->HasLineMode(r)) {
      control = F->edKeyValue;
      if (F->ParkSlotValue(r)) {
        F->FillParkSlots();
        control = F->cbParkSlots;
      }
      return;
    }
    if (col == kcType) {
      F->FillKeyTypeCombo(r);
      control = F->cbKeyType;
    } else if (col == kcLine) {
      F->FillKeyLineCombo(r);
      control = F->cbKeyLine;
    } else if (col == kcValue) {
      F->cbLineValueForDogwood->clear();
      F->cbLineValueForDogwood->addItems(F->LineModeChoices(r));
      control = F->cbLineValueForDogwood;
    }
  }
  void SetDataCellDrawAttributes(TVedavoGrid*, int col, TRowData row, TVedavoGridCellDrawState, TFont& font, TBrush& brush,
                                 TCellDrawAttributes&) override {
    const int r = RowDataToInt(row, -1);
    if (F->HeaderPage(r) > 0) {  // a page header row
      brush.Color = qRgb(0xc0, 0xc0, 0xc0);
      font.Color = qRgb(0x80, 0x80, 0x80);
      font.Font.setBold(true);
      font.Font.setItalic(true);
      return;
    }
    const TTarnMKey* k = F->KeyAt(r);
    if (!k) return;
    if (!F->IsCellEnabled(r, TKeyColumn(col)) || F->CellText(r, TKeyColumn(col)).isEmpty()) font.Color = qRgb(0x80, 0x80, 0x80);
    // An empty value with non-empty cell text means CellText returned the hint of the key type, so
    // italics tell it apart from a stored value. Line modes are excluded because their text is a
    // mode name even when the stored value is empty.
    if (col == kcValue && k->Value.empty() && !F->HasLineMode(r) && !F->CellText(r, kcValue).isEmpty())
      font.Font.setItalic(true);  // the hint
  }
};

// Connects the module grid to the frame. It lists one row per expansion module of the edited
// settings and none before keys are set; the keys of the chosen module appear in the other grid.
class TExpModuleMediator : public TVedavoGridMediator {
 public:
  explicit TExpModuleMediator(TTarnMKeyProvisioningFrm* f) : F(f) {}
  TTarnMKeyProvisioningFrm* F;
  int GetRootChildrenCount(TVedavoGrid*) override { return F->FKeys ? F->FKeys->ExpansionModules.Count() : 0; }
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override { info.Data = IntToRowData(i, -1); }
  QVariant GetCellValue(TVedavoGrid*, int col, TRowData row, TGetCellValuePurpose purpose) override {
    const int r = RowDataToInt(row, -1);
    if (col == mcEnable) return F->ModuleCellText(r, mcEnable) == QLatin1String("1");
    // The model's editor lists type ids: it opens on the module's own.
    if (col == mcModel && purpose == TGetCellValuePurpose::gvForEdit && F->FKeys && r >= 0 &&
        r < F->FKeys->ExpansionModules.Count() && F->FKeys->ExpansionModules.Modules(r).Enabled)
      return QString::fromUtf8(F->FKeys->ExpansionModules.Modules(r).ModelInfo().Id);
    return F->ModuleCellText(r, TModuleColumn(col));
  }
  void SetCellValue(TVedavoGrid*, int col, TRowData row, const QVariant& value) override {
    const QString text = col == mcEnable ? (value.toBool() ? QStringLiteral("1") : QStringLiteral("0")) : value.toString();
    F->SetModuleCell(RowDataToInt(row, -1), TModuleColumn(col), text);
  }
  void SetCellEditType(TVedavoGrid*, int col, TRowData row, TEditType& type) override {
    const int r = RowDataToInt(row, -1);
    type = !F->ModuleCellEnabled(r, TModuleColumn(col)) ? TEditType::etNone
           : col == mcEnable                            ? TEditType::etCheckBox
                                                        : TEditType::etComboBox;
  }
  void SetCellEditControl(TVedavoGrid*, int col, TRowData, TEditType, QWidget*& control) override {
    // The enable column needs no control from here, as its edit type is a check box.
    if (col == mcModel) control = F->cbExpansionModel;
  }
  void SetDataCellDrawAttributes(TVedavoGrid*, int col, TRowData row, TVedavoGridCellDrawState, TFont& font, TBrush&,
                                 TCellDrawAttributes&) override {
    if (!F->ModuleCellEnabled(RowDataToInt(row, -1), TModuleColumn(col))) font.Color = qRgb(0x80, 0x80, 0x80);
  }
};

namespace {
// A template title cut so that it names only what the three keys of a TarnR Linden hold.
QString keySetTitleFor(TTarnMModel model, const QString& title) {
  // The cut keeps the matched first letter, hence the + 1: "Lines, Page, Intercom" matches at 4
  // and becomes "Lines", and "Page, Park Slots" matches at 3 and becomes "Page". Titles without
  // either pattern pass unchanged.
  if (model != trLinden) return title;
  const int keys = title.indexOf(QStringLiteral("s, Page, Intercom"));
  if (keys >= 0) return title.left(keys + 1);
  const int page = title.indexOf(QStringLiteral("e, Park Slots"));
  if (page >= 0) return title.left(page + 1);
  return title;
}
// Indexed by TTarnMLineMode, so the order must follow that enum. These are the shown names; the
// number stored in a key comes from LineModeNumber and depends on the configuration format.
const char* const kLineModeNames[] = {"Normal", "Locked", "Auto-focus"};
}  // namespace

// Builds the controls once; the data arrives later through SetProfileSettings and SetKeys. The
// mediators just keep the frame's address, so they can be created before the widgets they will
// refer to.
TTarnMKeyProvisioningFrm::TTarnMKeyProvisioningFrm(QWidget* parent)
    : QFrame(parent),
      FMediator(std::make_unique<TKeysMediator>(this)),
      FModuleMediator(std::make_unique<TExpModuleMediator>(this)) {
  setObjectName(QStringLiteral("TarnMKeyProvisioningFrm"));
  auto* layout = new QVBoxLayout(this);
  auto* divider = new TVelmDivider(this);
  divider->setObjectName(QStringLiteral("dvKeySettings"));
  divider->SetCaption(QStringLiteral("Key Settings"));
  divider->setMinimumHeight(divider->CaptionLabel()->sizeHint().height() + 6);
  layout->addWidget(divider);
  tcKeys = new QTabBar(this);
  tcKeys->setObjectName(QStringLiteral("tcKeys"));
  tcKeys->setDrawBase(false);
  tcKeys->setExpanding(false);
  layout->addWidget(tcKeys);

  pnlExpModule = new QWidget(this);
  pnlExpModule->setObjectName(QStringLiteral("pnlExpModule"));
  auto* modLayout = new QVBoxLayout(pnlExpModule);
  modLayout->setContentsMargins(0, 0, 0, 0);
  modLayout->addWidget(new QLabel(QStringLiteral("Expansion Modules"), pnlExpModule));
  pvgExpansionModule = new TVedavoGrid(pnlExpModule);
  pvgExpansionModule->setObjectName(QStringLiteral("pvgExpansionModule"));
  const struct {
    const char* caption;
    int width;
  } modCols[] = {{"Num", 40}, {"Enable", 60}, {"Model", 120}, {"Keys", 60}};
  for (int i = 0; i < 4; ++i) {
    TVedavoGridColumn* c = pvgExpansionModule->AddColumn();
    // The tag is the column number the mediators compare with mcEnable, mcModel and the rest, so
    // the captions must stay in the order of TModuleColumn.
    c->SetTag(i);
    c->SetHeaderCaption(QString::fromLatin1(modCols[i].caption));
    c->SetWidth(modCols[i].width);
  }
  pvgExpansionModule->setMaximumHeight(150);
  pvgExpansionModule->SetOptionOn(VelmGrid::pvgEditing, true);
  pvgExpansionModule->SetMediator(FModuleMediator.get());
  modLayout->addWidget(pvgExpansionModule);
  lblModuleKeys = new QLabel(pnlExpModule);
  lblModuleKeys->setObjectName(QStringLiteral("lblModuleKeys"));
  modLayout->addWidget(lblModuleKeys);
  layout->addWidget(pnlExpModule);
  cbExpansionModel = new QComboBox(this);
  cbExpansionModel->setObjectName(QStringLiteral("cbExpansionModel"));
  cbExpansionModel->hide();

  pnlKeyTemplate = new QWidget(this);
  pnlKeyTemplate->setObjectName(QStringLiteral("pnlKeyTemplate"));
  auto* top = new QHBoxLayout(pnlKeyTemplate);
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(new QLabel(QStringLiteral("Key template"), pnlKeyTemplate));
  cbPredefinedKeySet = new QComboBox(pnlKeyTemplate);
  cbPredefinedKeySet->setObjectName(QStringLiteral("cbPredefinedKeySet"));
  top->addWidget(cbPredefinedKeySet, 1);
  lnkDeriveKeySet = new QLabel(QStringLiteral("<a href=\"#\">Use profile settings</a>"), pnlKeyTemplate);
  lnkDeriveKeySet->setObjectName(QStringLiteral("lnkDeriveKeySet"));
  lnkDeriveKeySet->hide();
  top->addWidget(lnkDeriveKeySet);
  chbKeyAlert = new QCheckBox(QStringLiteral("Key Alert"), pnlKeyTemplate);
  chbKeyAlert->setObjectName(QStringLiteral("chbKeyAlert"));
  top->addWidget(chbKeyAlert);
  layout->addWidget(pnlKeyTemplate);
  pvgSoftKeys = new TVedavoGrid(this);
  pvgSoftKeys->setObjectName(QStringLiteral("pvgSoftKeys"));
  const struct {
    const char* caption;
    int width;
  } cols[] = {{"Key", 40}, {"Use Profile", 80}, {"Type", 170}, {"Label", 120}, {"Value", 150}, {"Line", 60}};
  for (int i = 0; i < 6; ++i) {
    TVedavoGridColumn* c = pvgSoftKeys->AddColumn();
    // The tag ties a column to TKeyColumn. SetDeviceMode finds the Use Profile column by it, so
    // reordering the captions without the enum would show the wrong column.
    c->SetTag(i);
    c->SetHeaderCaption(QString::fromLatin1(cols[i].caption));
    c->SetWidth(cols[i].width);
  }
  pvgSoftKeys->SetOptionOn(VelmGrid::pvgEditing, true);
  pvgSoftKeys->SetMediator(FMediator.get());
  layout->addWidget(pvgSoftKeys, 1);
  auto* moves = new QHBoxLayout;
  btnMoveUp = new QPushButton(QStringLiteral("Move &Up"), this);
  btnMoveUp->setObjectName(QStringLiteral("btnMoveUp"));
  btnMoveDown = new QPushButton(QStringLiteral("Move &Down"), this);
  btnMoveDown->setObjectName(QStringLiteral("btnMoveDown"));
  moves->addWidget(btnMoveUp);
  moves->addWidget(btnMoveDown);
  moves->addStretch(1);
  layout->addLayout(moves);
  // These combos and edits stay hidden children of the frame until the key mediator hands one to
  // the grid as the editor of a cell.
  cbKeyType = new QComboBox(this);
  cbKeyType->hide();
  cbKeyLine = new QComboBox(this);
  cbKeyLine->hide();
  cbLineValueForDogwood = new QComboBox(this);
  cbLineValueForDogwood->setObjectName(QStringLiteral("cbLineValueForDogwood"));
  cbLineValueForDogwood->hide();
  cbParkSlots = new QComboBox(this);
  cbParkSlots->setObjectName(QStringLiteral("cbParkSlots"));
  cbParkSlots->hide();
  edKeyLabel = new QLineEdit(this);
  edKeyLabel->setObjectName(QStringLiteral("edKeyLabel"));
  edKeyLabel->setMaxLength(kKeyLabelMax);
  edKeyLabel->hide();
  edKeyValue = new QLineEdit(this);
  edKeyValue->setObjectName(QStringLiteral("edKeyValue"));
  edKeyValue->hide();

  // The activated signal comes from a user's choice and not from setCurrentIndex, so showing the
  // current template in the combo does not apply that template again.
  connect(cbPredefinedKeySet, qOverload<int>(&QComboBox::activated), this, [this](int i) { ChooseKeySet(i); });
  connect(btnMoveUp, &QPushButton::clicked, this, [this] { MoveKey(CurrentRow(), -1); });
  connect(btnMoveDown, &QPushButton::clicked, this, [this] { MoveKey(CurrentRow(), +1); });
  connect(chbKeyAlert, &QCheckBox::toggled, this, [this] { Changed(); });
  connect(lnkDeriveKeySet, &QLabel::linkActivated, this, [this] {
    if (OnDeriveKeySet) OnDeriveKeySet();
  });
  connect(tcKeys, &QTabBar::currentChanged, this, [this](int i) {
    // Removing the last tab reports index -1, and RebuildTabs and SelectGroup move tabs in silent
    // mode; neither is a user's choice of group.
    if (FSilentMode > 0 || i < 0) return;
    // The open editor is closed while FGroup still names the old group, because SetCellValue finds
    // its key through the current group.
    CommitKeyEdit();
    FGroup = TKeyGroup(tcKeys->tabData(i).toInt());
    ShowGroup();
  });
  pvgSoftKeys->OnCurrentCellChanged = [this](TVedavoGrid*) {
    // Header rows are not selectable: the selection passes over them in the direction it came
    // from (up from the key below, else down).
    const int row = CurrentRow();
    if (HeaderPage(row) > 0) {
      // With 20 keys per page the header is row 20. Coming up from row 21 the selection goes to
      // 19; coming down from 19 it goes to 21.
      const int to = FLastKeyRow > row && row > 0 ? row - 1 : row + 1;
      if (to < RowCount()) {
        // Recorded before the move, so that a selection callback raised by SetDataRow already sees
        // the new row as the starting point.
        FLastKeyRow = to;
        pvgSoftKeys->SetDataRow(to);
        EnDisableControls();
        return;
      }
    }
    FLastKeyRow = row;
    EnDisableControls();
  };
  pvgExpansionModule->OnCurrentCellChanged = [this](TVedavoGrid*) {
    const int row = pvgExpansionModule->DataRow();
    // The test against FModule stops the loop that would arise when SelectModule itself moves the
    // grid's row.
    if (row >= 0 && row != FModule) SelectModule(row);
  };
  // Must come last: it uses the link, the Use Profile column and the move buttons created above.
  SetDeviceMode(false);
}

// The mediators are members and are destroyed before the base class deletes the child grids.
// Detaching them here keeps the grids from holding pointers to destroyed mediators.
TTarnMKeyProvisioningFrm::~TTarnMKeyProvisioningFrm() {
  pvgSoftKeys->SetMediator(nullptr);
  pvgExpansionModule->SetMediator(nullptr);
}

// Without a profile the frame behaves as for tmAlder, so the model tests elsewhere need no null
// check.
TTarnMModel TTarnMKeyProvisioningFrm::Model() const { return FProfileSettings ? FProfileSettings->Model : tmAlder; }

// Asks the profile's module list and not the edited keys, so it can be answered before SetKeys;
// the device dialog also sizes itself by it.
bool TTarnMKeyProvisioningFrm::HasExpansionModules() const {
  return FProfileSettings && FProfileSettings->Keys.ExpansionModules.Count() > 0;
}

// Keeps the pointer without taking ownership: the settings must live until Release or the next
// call. The combos are filled silently so that this does not count as an edit.
void TTarnMKeyProvisioningFrm::SetProfileSettings(const TTarnMProfileSettings* settings) {
  FProfileSettings = settings;
  ++FSilentMode;
  FillPredefinedKeySetCombo();
  FillExpansionModelCombo();
  --FSilentMode;
}

void TTarnMKeyProvisioningFrm::FillExpansionModelCombo() {
  // The ids of the module types the model takes; a choice sets the type of that id.
  cbExpansionModel->clear();
  if (FProfileSettings) {
    // The list holds the single module type that belongs to the model. Its entries are ids and not
    // display names, which is why the module mediator supplies the id when the cell opens for
    // editing.
    const TExpansionModuleInfo& m = ExpansionModuleInfo(TarnMModuleType(FProfileSettings->Model));
    cbExpansionModel->addItem(QString::fromUtf8(m.Id), QString::fromUtf8(m.Id));
  }
}

// Tells whether a park key picks its slot from a list. When no range is known the answer is false
// and the value is typed as text.
bool TTarnMKeyProvisioningFrm::ParkSlotValue(int row) const {
  const TTarnMKey* k = KeyAt(row);
  return k && k->KeyType == ktPark_Slot && FKeys && !keyParkSlots(FKeys->PhoneKeys.Servant()).isEmpty();
}

void TTarnMKeyProvisioningFrm::FillParkSlots() {
  cbParkSlots->clear();
  if (!FKeys) return;
  // The item data is the slot number without its prefix: "park07" gives 7.
  for (const QString& slot : keyParkSlots(FKeys->PhoneKeys.Servant())) cbParkSlots->addItem(slot, slot.mid(4).toInt());
}

// The frame edits these settings in place and does not own them, so the caller keeps them alive
// until Release or another SetKeys. The view returns to the phone keys and the first module, since
// the old group or module may not exist in the new settings.
void TTarnMKeyProvisioningFrm::SetKeys(TTarnMKeySettings* keys) {
  FKeys = keys;
  FGroup = kgPhone;
  FModule = 0;
  RebuildTabs();
  UpdateControls();
}

// Drops both borrowed pointers so their owner may destroy the data. KeyAt then finds no key, and
// the edit methods return without doing anything.
void TTarnMKeyProvisioningFrm::Release() {
  FKeys = nullptr;
  FProfileSettings = nullptr;
  FGroup = kgPhone;
  FModule = 0;
}

void TTarnMKeyProvisioningFrm::HideGridEditors() {
  if (!FKeys) return;
  // Only an open editor is closed: closing stores its text, and the change that follows must not
  // close it again.
  for (VelmGrid::TVedavoGrid* g : {pvgSoftKeys, pvgExpansionModule})
    if (g->EditorMode()) g->SetEditorMode(false);
}

void TTarnMKeyProvisioningFrm::CommitKeyEdit() {
  // The key grid shows the keys of one group or module: text still in its editor belongs to
  // the key it was typed for and is stored before another group or module is shown.
  if (pvgSoftKeys->EditorMode()) pvgSoftKeys->SetEditorMode(false);
}

// Rebuilds silently, because removing and adding tabs changes the current one. Each tab carries
// its group number as data, so the handlers do not depend on tab positions; with a single group
// the bar is hidden.
void TTarnMKeyProvisioningFrm::RebuildTabs() {
  ++FSilentMode;
  while (tcKeys->count() > 0) tcKeys->removeTab(0);
  tcKeys->setTabData(tcKeys->addTab(QString::fromUtf8(TarnMKeyGroupName(kgPhone))), int(kgPhone));
  if (HasExpansionModules())
    tcKeys->setTabData(tcKeys->addTab(QString::fromUtf8(TarnMKeyGroupName(kgExpansionModule))), int(kgExpansionModule));
  tcKeys->setVisible(tcKeys->count() > 1);
  tcKeys->setCurrentIndex(0);
  --FSilentMode;
}

void TTarnMKeyProvisioningFrm::SelectGroup(TKeyGroup group) {
  for (int i = 0; i < tcKeys->count(); ++i)
    if (tcKeys->tabData(i).toInt() == int(group)) {
      // As in the tab handler, typed text is stored before FGroup changes. The tab is then moved
      // in silent mode and ShowGroup is called directly, so the group is shown once. A group that
      // has no tab leaves everything as it was.
      if (group != FGroup) CommitKeyEdit();
      ++FSilentMode;
      tcKeys->setCurrentIndex(i);
      --FSilentMode;
      FGroup = group;
      ShowGroup();
      return;
    }
}

void TTarnMKeyProvisioningFrm::SelectModule(int index) {
  if (!FKeys || index < 0 || index >= FKeys->ExpansionModules.Count()) return;
  if (index != FModule) CommitKeyEdit();
  // FModule is set before the grid's row moves: the row callback then finds the two equal and does
  // not call SelectModule again.
  FModule = index;
  if (pvgExpansionModule->DataRow() != index) pvgExpansionModule->SetDataRow(index);
  ShowGroup();
}

// Brings both grids and the panels in line with FGroup and FModule. Anything that changes either
// of them, or switches the shown module on or off, has to end here, or the key grid would keep the
// row count of another list.
void TTarnMKeyProvisioningFrm::ShowGroup() {
  const bool modules = FGroup == kgExpansionModule;
  // Forgetting the last row makes a selection change during the refresh count as coming from
  // above, so a header is left downwards.
  FLastKeyRow = -1;
  pnlExpModule->setVisible(modules);
  pnlKeyTemplate->setVisible(!modules);
  pvgExpansionModule->UpdateRowCount();
  pvgExpansionModule->viewport()->update();
  // A disabled module has no current key list, so its key grid and caption are hidden instead of
  // shown empty.
  const bool shown = !modules || CurrentKeys();
  lblModuleKeys->setText(QStringLiteral("Keys of Expansion Module %1").arg(FModule + 1));
  lblModuleKeys->setVisible(modules && shown);
  pvgSoftKeys->setVisible(shown);
  pvgSoftKeys->UpdateRowCount();
  pvgSoftKeys->viewport()->update();
  // A page header is never the current row: the grid moves to the key below it (above it at the end).
  if (const int row = CurrentRow(); HeaderPage(row) > 0)
    pvgSoftKeys->SetDataRow(row + 1 < RowCount() ? row + 1 : row - 1);
  // The row the grid keeps is where the next arrow key starts from.
  FLastKeyRow = CurrentRow();
  EnDisableControls();
}

// Device mode adds the Use Profile column and the link back to the profile, and takes away moving.
// It also makes SetCellValue and IsCellEnabled respect the override mark of each key.
void TTarnMKeyProvisioningFrm::SetDeviceMode(bool on) {
  FDeviceMode = on;
  lnkDeriveKeySet->setVisible(on);
  pvgSoftKeys->Columns()->FindByTag(kcUseProfile)->SetVisible(on);
  btnMoveUp->setVisible(!on);
  btnMoveDown->setVisible(!on);
}

void TTarnMKeyProvisioningFrm::SetReadOnly(bool on) {
  FReadOnly = on;
  EnDisableControls();
}

void TTarnMKeyProvisioningFrm::SetAllowChangeExpModules(bool on) {
  FAllowChangeExpModules = on;
  pvgExpansionModule->viewport()->update();
}

// Reloads the controls from the settings without reporting an edit. ShowGroup runs after silent
// mode ends, but it does not call Changed either, so a caller that altered the keys must report
// that itself, as MoveKey does.
void TTarnMKeyProvisioningFrm::UpdateControls() {
  ++FSilentMode;
  FillExpansionModelCombo();
  if (FKeys) {
    // A set that is not among the visible templates gives -1, which leaves the combo without a
    // selection.
    const int shown = cbPredefinedKeySet->findData(int(FKeys->PhoneKeys.PredefinedKeySet()));
    cbPredefinedKeySet->setCurrentIndex(shown);
  }
  const bool alert = FProfileSettings && FProfileSettings->ModelInfo().KeyAlertSupported;
  chbKeyAlert->setVisible(alert);
  if (alert) chbKeyAlert->setChecked(FProfileSettings->KeyAlert);
  --FSilentMode;
  ShowGroup();
}

void TTarnMKeyProvisioningFrm::EnDisableControls() {
  const int row = CurrentRow();
  cbPredefinedKeySet->setEnabled(!FReadOnly);
  // The key alert belongs to the profile, so a device can see it but not change it.
  chbKeyAlert->setEnabled(!FReadOnly && !FDeviceMode);
  btnMoveUp->setEnabled(CanMove(row, -1));
  btnMoveDown->setEnabled(CanMove(row, +1));
}

// The single exit for edits. FSilentMode is a counter, not a flag, so nested silent sections stay
// silent until the outermost one ends.
void TTarnMKeyProvisioningFrm::Changed() {
  if (FSilentMode > 0) return;
  EnDisableControls();
  pvgSoftKeys->viewport()->update();
  pvgExpansionModule->viewport()->update();
  if (OnChange) OnChange();
}

// Picks the list both the row arithmetic and the edits work on. Null means nothing can be shown:
// no settings, a module index out of range, or a disabled module. Callers must handle it.
TTarnMKeyList* TTarnMKeyProvisioningFrm::CurrentKeys() const {
  if (!FKeys) return nullptr;
  if (FGroup == kgPhone) return &FKeys->PhoneKeys;
  if (FModule < 0 || FModule >= FKeys->ExpansionModules.Count()) return nullptr;
  TExpansionModule& m = FKeys->ExpansionModules.Modules(FModule);
  return m.Enabled ? &m.Keys : nullptr;
}

// The number of keys on one page: 20 for an expansion module, otherwise the model's own count. A
// result of 0 switches paging off in RowCount and HeaderPage.
int TTarnMKeyProvisioningFrm::KeyCount() const {
  if (FGroup == kgExpansionModule) return 20;
  return FProfileSettings ? FProfileSettings->ModelInfo().KeyCount : 0;
}

// The number of programmable keys per page, used to place locked line keys. The floor of 2 keeps
// the copying step, which is one less, at 1 or more; a step of 0 would never advance.
int TTarnMKeyProvisioningFrm::ProgrammablePerPage() const {
  if (FGroup == kgExpansionModule) return 6;
  return FProfileSettings ? std::max(2, FProfileSettings->ModelInfo().ProgrammableKeyCount) : 6;
}

namespace {
// Page 3 header: modules of 60 keys on the TarnR Spruce and Magnolia.
bool keysHavePage3(TKeyGroup group, TTarnMModel model, int count, int pageSize) {
  return group == kgExpansionModule && (model == trSpruce || model == trMagnolia) && count > 2 * pageSize;
}
}  // namespace

// Counts grid rows, which are the keys plus a header before page 2 and, where it applies, page 3.
// With 20 keys per page, 40 keys make 41 rows; 60 keys on a trSpruce module make 62.
int TTarnMKeyProvisioningFrm::RowCount() const {
  const TTarnMKeyList* l = CurrentKeys();
  if (!l) return 0;
  const int c = l->Count(), k = KeyCount();
  if (k <= 0 || c <= k) return c;
  return c + 1 + (keysHavePage3(FGroup, Model(), c, k) ? 1 : 0);
}

// Gives the page a header row introduces, or 0 for a key row. With 60 keys in pages of 20 the
// headers are row 20 and row 41: the second lies one further than 2 * 20 because the first header
// takes a row itself.
int TTarnMKeyProvisioningFrm::HeaderPage(int row) const {
  const TTarnMKeyList* l = CurrentKeys();
  if (!l) return 0;
  const int c = l->Count(), k = KeyCount();
  if (k <= 0 || c <= k) return 0;
  if (row == k) return 2;
  if (keysHavePage3(FGroup, Model(), c, k) && row == 2 * k + 1) return 3;
  return 0;
}

// Removes the headers above a row from its number. With pages of 20, row 19 is index 19, row 20 is
// a header and gives -1, row 21 is index 20, and on a three-page module row 42 is index 40. It
// must agree with HeaderPage and RowCount.
int TTarnMKeyProvisioningFrm::RowToIndex(int row) const {
  const TTarnMKeyList* l = CurrentKeys();
  if (!l || row < 0 || row >= RowCount() || HeaderPage(row) > 0) return -1;
  const int c = l->Count(), k = KeyCount();
  if (k <= 0 || c <= k || row < k) return row;
  if (keysHavePage3(FGroup, Model(), c, k) && row > 2 * k + 1) return row - 2;
  return row - 1;
}

int TTarnMKeyProvisioningFrm::IndexToRow(int index) const {
  // Headers can only push a key further down, so its row is at or after its index and the search
  // may start there. Index 20 with pages of 20 skips header row 20 and is found at row 21.
  for (int r = std::max(0, index); r < RowCount(); ++r)
    if (RowToIndex(r) == index) return r;
  return -1;
}

// Points into the current list, so the result goes stale when the group, the module or the list
// itself changes. Null covers headers, rows out of range and a missing list.
TTarnMKey* TTarnMKeyProvisioningFrm::KeyAt(int row) const {
  TTarnMKeyList* l = CurrentKeys();
  const int i = RowToIndex(row);
  return l && i >= 0 && i < l->Count() ? &l->Keys(i) : nullptr;
}

int TTarnMKeyProvisioningFrm::CurrentRow() const { return pvgSoftKeys->DataRow(); }
void TTarnMKeyProvisioningFrm::SetCurrentRow(int row) {
  pvgSoftKeys->SetDataRow(row);
  EnDisableControls();
}

bool TTarnMKeyProvisioningFrm::LabelledLineKey(const TTarnMKey& k) const {
  return k.KeyType == ktLine && FProfileSettings && FProfileSettings->ModelInfo().LabeledKeys;
}

// True when the value cell holds a line mode instead of free text: a line key among the phone
// keys, on a model with labelled keys. The same key type on an expansion module has no mode.
bool TTarnMKeyProvisioningFrm::HasLineMode(int row) const {
  const TTarnMKey* k = KeyAt(row);
  return k && FGroup == kgPhone && LabelledLineKey(*k);
}

// The two formats swap the numbers: locked is 1 and auto-focus 2 in the older one, locked 2 and
// auto-focus 1 in the new one. Values must pass through here in both directions, or a locked key
// would read back as auto-focus.
int TTarnMKeyProvisioningFrm::LineModeNumber(TTarnMLineMode mode) const {
  const bool older = FProfileSettings && !FProfileSettings->NewFormat();
  switch (mode) {
    case lmNormal: return 0;
    case lmLocked: return older ? 1 : 2;
    case lmAutoFocus: return older ? 2 : 1;
  }
  return 0;
}

TTarnMLineMode TTarnMKeyProvisioningFrm::LineModeOf(int row) const {
  const TTarnMKey* k = KeyAt(row);
  if (k && k->KeyType == ktLineDogwoodLocked) return lmLocked;  // a copy of a locked key
  if (!k || !HasLineMode(row)) return lmNormal;
  bool ok = false;
  const int n = QString::fromStdString(k->Value).toInt(&ok);
  // Anything that is not a number from 1 to this limit reads as normal, including an empty value.
  // In the new format "2" is locked on most models, but normal on a trLinden, whose limit is 1.
  const int largest = Model() == trLinden ? 1 : 2;
  if (!ok || n <= 0 || n > largest) return lmNormal;
  return n == LineModeNumber(lmLocked) ? lmLocked : lmAutoFocus;
}

// Locking needs a place before the last programmable key of a page. With 6 keys per page, indexes
// 0 to 4 pass, 5 does not, and 6 passes again as the first of the next page.
bool TTarnMKeyProvisioningFrm::BeforeLastProgrammable(int index) const {
  const int p = ProgrammablePerPage();
  return index >= 0 && index % p < p - 1;
}

// Covers both the locked source key and its copies. It takes a list index, not a row, hence the
// way back through IndexToRow before asking for the mode.
bool TTarnMKeyProvisioningFrm::IsLockedKey(int index) const {
  const TTarnMKeyList* l = CurrentKeys();
  if (!l || index < 0 || index >= l->Count()) return false;
  const TTarnMKey& k = l->Keys(index);
  if (k.KeyType == ktLineDogwoodLocked) return true;
  return LineModeOf(IndexToRow(index)) == lmLocked;
}

QStringList TTarnMKeyProvisioningFrm::LineModeChoices(int row) const {
  QStringList out{QString::fromLatin1(kLineModeNames[lmNormal])};
  const TTarnMModel m = Model();
  // Locked is offered for the two models that have it and for keys that can still be followed by a
  // copy. SetCellValue checks against this list too, so a typed "Locked" cannot get past it.
  if ((m == tmCherry || m == tmDogwood) && BeforeLastProgrammable(RowToIndex(row)))
    out << QString::fromLatin1(kLineModeNames[lmLocked]);
  if (m == tmDogwood) out << QString::fromLatin1(kLineModeNames[lmAutoFocus]);
  return out;
}

void TTarnMKeyProvisioningFrm::CopyLockedOnward(int index) {
  TTarnMKeyList* l = CurrentKeys();
  const int step = ProgrammablePerPage() - 1;
  if (!l || index < 0 || step <= 0) return;
  // Taken by value, so the source stays the same while keys in the same list are overwritten.
  const TTarnMKey source = l->Keys(index);
  // With 6 programmable keys the step is 5, so a key locked at index 0 is copied to 5, 10, 15 and
  // so on. The copies take label, value, line and override mark, but get a type of their own,
  // which closes their cells to editing.
  for (int j = index + step; j < l->Count(); j += step) {
    TTarnMKey& copy = l->Keys(j);
    copy = source;
    copy.KeyType = ktLineDogwoodLocked;
  }
}

// Undoes CopyLockedOnward and must use the same step to reach the same keys. The override mark
// survives the reset, so a device's key does not fall back to the profile just because the lock
// was lifted.
void TTarnMKeyProvisioningFrm::ClearCopiesOnward(int index) {
  TTarnMKeyList* l = CurrentKeys();
  const int step = ProgrammablePerPage() - 1;
  if (!l || index < 0 || step <= 0) return;
  for (int j = index + step; j < l->Count(); j += step) {
    const bool overriden = l->Keys(j).Overriden;
    l->Keys(j).SetKey(ktNone);
    l->Keys(j).Overriden = overriden;
  }
}

QString TTarnMKeyProvisioningFrm::CellText(int row, TKeyColumn col) const {
  if (const int page = HeaderPage(row); page > 0)
    return col == kcType ? QStringLiteral("Page %1").arg(page) : QString();
  const TTarnMKey* k = KeyAt(row);
  if (!k) return QString();
  switch (col) {
    case kcKey: return QString::number(RowToIndex(row) + 1);
    case kcUseProfile: return k->Overriden ? QStringLiteral("0") : QStringLiteral("1");
    case kcType: return QString::fromUtf8(k->Info().Name);
    case kcLabel:
      // On these two models a line key shows this placeholder instead of its stored label, which
      // stays in the key unchanged.
      if (k->KeyType == ktLine && FProfileSettings &&
          (FProfileSettings->Model == tmAlder || FProfileSettings->Model == tmBirch))
        return QStringLiteral("<screen name>");
      return keyText(k->KeyLabel);
    case kcValue:
      if (HasLineMode(row) || k->KeyType == ktLineDogwoodLocked) return QString::fromLatin1(kLineModeNames[LineModeOf(row)]);
      return k->Value.empty() ? QString::fromUtf8(k->Info().Hint) : keyText(k->Value);
    case kcLine: return keyText(k->LineAsString());
  }
  return QString();
}

bool TTarnMKeyProvisioningFrm::IsCellEnabled(int row, TKeyColumn col) const {
  const TTarnMKey* k = KeyAt(row);
  if (!k || col == kcKey) return false;
  // Decided before the override test below: this box is how a key that follows the profile is
  // taken over, so it has to stay open while the key's other cells are closed.
  if (col == kcUseProfile) return FDeviceMode && !FReadOnly;
  const int index = RowToIndex(row);
  // Modules of the TarnM models whose first key switches no page: only the first 21 keys.
  if (FGroup == kgExpansionModule && Model() < trOlive) {
    const TTarnMKeyList* l = CurrentKeys();
    if (l->Count() > 0 && l->Keys(0).KeyType != ktSwitch1 && index >= 20) return false;
  }
  if (FReadOnly || (FDeviceMode && !k->Overriden)) return false;
  // A copy is changed through its source, whose edits are written over it by CopyLockedOnward.
  if (k->KeyType == ktLineDogwoodLocked) return false;
  if (IsLockedKey(index) && !BeforeLastProgrammable(index)) return false;
  const TTarnMKeyTypeInfo& info = k->Info();
  switch (col) {
    case kcType: return k->KeyType != ktSwitch2;
    // The label and value of a line key open through the model's labelled keys even where the type
    // itself does not allow them.
    case kcLabel: return info.EnLabel || LabelledLineKey(*k);
    case kcValue: return info.EnValue || HasLineMode(row);
    case kcLine: return info.LinePolicy != lpAutoOnly && info.LinePolicy != lpNone;
    default: return false;
  }
}

void TTarnMKeyProvisioningFrm::FillPredefinedKeySetCombo() {
  cbPredefinedKeySet->clear();
  for (int i = 0; i < kPredefinedKeySetCount; ++i) {
    const TPredefinedKeySet& set = TarnMPredefinedKeySet(TPredefinedKeySetType(i));
    // Hidden sets leave gaps, so a combo position is not a set number. The set travels as item
    // data, which ChooseKeySet and UpdateControls rely on.
    if (set.Visible) cbPredefinedKeySet->addItem(keySetTitleFor(Model(), QString::fromUtf8(set.Title)), int(set.T));
  }
}

void TTarnMKeyProvisioningFrm::FillKeyTypeCombo(int row) {
  cbKeyType->clear();
  cbKeyType->addItems(KeyTypeChoices(row));
}

void TTarnMKeyProvisioningFrm::FillKeyLineCombo(int row) {
  cbKeyLine->clear();
  cbKeyLine->addItems(KeyLineChoices(row));
}

QStringList TTarnMKeyProvisioningFrm::KeyTypeChoices(int row) const {
  QStringList names;
  const TTarnMModel m = Model();
  // The page switch is offered for the first key of a module, and not for the four models listed
  // here.
  const bool switchAllowed = FGroup == kgExpansionModule && RowToIndex(row) == 0 && m != trOlive && m != trPoplar &&
                             m != trSpruce && m != trMagnolia;
  for (int t = 0; t < kTarnMKeyTypeCount; ++t) {
    const TTarnMKeyType type = TTarnMKeyType(t);
    // These types are not the user's to choose; ktLineDogwoodLocked, for one, is given to keys by
    // CopyLockedOnward.
    if (type == ktSwitch2 || type == ktPage2 || type == ktPage3 || type == ktLineDogwoodLocked) continue;
    if (type == ktSwitch1 && !switchAllowed) continue;
    names << QString::fromUtf8(TarnMKeyTypeInfo(type).Name);
  }
  // Sorted by name, so a position says nothing about the type. SetCellValue finds the type again
  // by its name.
  names.sort();
  return names;
}

QStringList TTarnMKeyProvisioningFrm::KeyLineChoices(int row) const {
  QStringList out;
  const TTarnMKey* k = KeyAt(row);
  if (!k) return out;
  const TLinePolicy p = k->Info().LinePolicy;
  // The line policy decides the list: lpAll gives Auto and the enabled lines, lpAutoOnly just
  // Auto, lpLineNum just the lines. Other policies leave it empty.
  if (p == lpAll || p == lpAutoOnly) out << QStringLiteral("Auto");
  if ((p == lpAll || p == lpLineNum) && FProfileSettings)
    for (const TRegistrationLine& l : FProfileSettings->Lines)
      if (l.Enabled()) out << QString::number(l.Number);
  return out;
}

void TTarnMKeyProvisioningFrm::ChooseKeySet(int comboIndex) {
  if (!FKeys || FReadOnly || comboIndex < 0) return;
  const auto set = TPredefinedKeySetType(cbPredefinedKeySet->itemData(comboIndex).toInt());
  FKeys->PhoneKeys.SetPredefinedKeySet(set);
  // On a device the template replaces the keys of the profile, so they are marked as the device's
  // own; unmarked they would count as following the profile.
  if (FDeviceMode) FKeys->PhoneKeys.MarkKeysAsOverriden(true);
  if (FProfileSettings && FProfileSettings->ModelInfo().LabeledKeys) FKeys->PhoneKeys.FillLineLabels();
  pvgSoftKeys->UpdateRowCount();
  Changed();
}

// Stores one cell and the changes that follow from it: line, value and label after a new type, the
// copies of a locked key, and the template name. Rows without a key are ignored. It does not ask
// IsCellEnabled itself; the grid does so through the edit type.
void TTarnMKeyProvisioningFrm::SetCellValue(int row, TKeyColumn col, const QString& text) {
  TTarnMKey* k = KeyAt(row);
  if (!k) return;
  const int index = RowToIndex(row);
  const TTarnMServant* servant = FKeys->PhoneKeys.Servant();
  // Read before the switch, because a new type or value may end the lock, and the copies must then
  // still be found and cleared.
  const bool wasLocked = IsLockedKey(index);
  switch (col) {
    case kcUseProfile: {
      k->Overriden = !(text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
      if (!k->Overriden && FProfileSettings) {
        const TTarnMKeyList* source = nullptr;
        if (FGroup == kgPhone) source = &FProfileSettings->Keys.PhoneKeys;
        else if (FModule < FProfileSettings->Keys.ExpansionModules.Count())
          source = &FProfileSettings->Keys.ExpansionModules.Modules(FModule).Keys;
        if (source && index < source->Count()) {
          *k = source->Keys(index);
          // The assignment brought along the profile key's own mark, so it is cleared afterwards.
          // If the profile has no key at this index, the device's key keeps its content and only
          // loses the mark.
          k->Overriden = false;
        }
      }
      break;
    }
    case kcType: {
      const TTarnMKeyType type = FindKeyByName(text.toStdString());
      k->SetKey(type);
      const TLinePolicy p = k->Info().LinePolicy;
      // The line has to suit the new type: 0 stands for Auto, a type that needs a numbered line
      // gets at least 1, and a type without a line gets -1.
      if (p == lpAutoOnly) k->Line = 0;
      else if (p == lpLineNum && k->Line < 1) k->Line = 1;
      else if (p == lpNone) k->Line = -1;
      k->Value.clear();
      k->KeyLabel.clear();
      if (type == ktPark_Slot) {
        const QStringList parkSlots = keyParkSlots(servant);
        k->Value = parkSlots.isEmpty() ? std::string("park0") : parkSlots.first().toStdString();
      }
      // Asked after SetKey, since the answer depends on the new type. The value starts as "0",
      // which is normal in both formats.
      if (HasLineMode(row)) k->Value = std::to_string(LineModeNumber(lmNormal));
      if (LabelledLineKey(*k))
        k->KeyLabel = FGroup == kgExpansionModule ? std::string("Line") : "Line " + std::to_string(index + 1);
      else if (k->Info().DefaultLabel && *k->Info().DefaultLabel) k->KeyLabel = k->FormatValue(k->Info().DefaultLabel, servant);
      // With a new type the key is no longer locked, so its copies on later pages have to go.
      if (wasLocked) ClearCopiesOnward(index);
      break;
    }
    case kcLabel:
      k->KeyLabel = text.left(kKeyLabelMax).toStdString();
      // Copies hold their own label, so an edit of the source must be written to them again.
      if (wasLocked) CopyLockedOnward(index);
      break;
    case kcValue: {
      if (HasLineMode(row)) {
        // Both the shown name and the stored number are accepted. In the new format "Locked" and
        // "2" mean the same; text that matches nothing leaves the key normal.
        int mode = lmNormal;
        for (int m = 0; m < 3; ++m)
          if (text == QLatin1String(kLineModeNames[m]) || text == QString::number(LineModeNumber(TTarnMLineMode(m))))
            mode = m;
        // Falls back to normal where the model or the key's position does not offer locking, so no
        // copies are spread from there.
        if (mode == lmLocked && !LineModeChoices(row).contains(QLatin1String(kLineModeNames[lmLocked]))) mode = lmNormal;
        k->Value = std::to_string(LineModeNumber(TTarnMLineMode(mode)));
        if (mode == lmLocked) CopyLockedOnward(index);
        else if (wasLocked) ClearCopiesOnward(index);
        pvgSoftKeys->viewport()->update();
        break;
      }
      QString v = text;
      // The warning informs the user and does not stop the edit. The search starts at position 1,
      // so "sales.anna" passes while ".anna" does not, as nothing stands before its dot.
      if (k->KeyType == ktLogin) {
        const int dot = v.indexOf(QLatin1Char('.'), 1);
        if (dot < 0 || v.endsWith(QLatin1Char('.')))
          qtvcl::DialogRunner::MessageBox(this, QMessageBox::Warning, QStringLiteral("Key Provisioning"),
                                          QStringLiteral("Incorrect Login format: %1\n\nShould be: <group>.<user>").arg(v),
                                          QMessageBox::Ok);
      } else if (k->KeyType == ktPark_Slot && keyParkSlots(servant).isEmpty()) {
        if (v.isEmpty()) v = QStringLiteral("park0");
        static const QRegularExpression park(QStringLiteral("^park\\d+$"));
        if (!park.match(v).hasMatch())
          qtvcl::DialogRunner::MessageBox(this, QMessageBox::Warning, QStringLiteral("Key Provisioning"),
                                          QStringLiteral("Incorrect parking value: %1\n\nShould be: park<number>").arg(v),
                                          QMessageBox::Ok);
        v = QStringLiteral("park") + v.mid(4);
      }
      // Stored before the label is built, because templates with a placeholder draw on the key's
      // value. Labels from templates without one are left as the user wrote them.
      k->Value = v.toStdString();
      const std::string tmpl = k->Info().DefaultLabel ? k->Info().DefaultLabel : "";
      if (tmpl.find("%value%") != std::string::npos || tmpl.find("%park_slot%") != std::string::npos)
        k->KeyLabel = k->FormatValue(tmpl, servant);
      break;
    }
    case kcLine:
      k->Line = text == QLatin1String("Auto") ? 0 : text.toInt();
      if (text != QLatin1String("Auto") && k->Line < 1) k->Line = k->Info().LinePolicy == lpLineNum ? 1 : 0;
      if (wasLocked) CopyLockedOnward(index);
      break;
    // The number column cannot be edited, so it returns before the template is made custom and a
    // change is reported.
    case kcKey: return;
  }
  // A phone-key edit makes a predefined template custom.
  // (A key following the profile again is no longer the template's either.)
  if (FGroup == kgPhone && FKeys->PhoneKeys.PredefinedKeySet() != pksCustom &&
      (col != kcUseProfile || FKeys->PhoneKeys.PredefinedKeySet() != pksDefault)) {
    // On the default set, a Use Profile click alone keeps the set as it is, while any other edit
    // turns it into custom. The combo follows in silent mode, and the edit is reported once by
    // Changed below.
    FKeys->PhoneKeys.SetPredefinedKeySet(pksCustom);
    ++FSilentMode;
    cbPredefinedKeySet->setCurrentIndex(cbPredefinedKeySet->findData(int(pksCustom)));
    --FSilentMode;
  }
  Changed();
}

// A header next to the key blocks the move, so keys stay within their page. Locked keys and their
// copies stay put as well, since their places are tied together by a fixed step.
bool TTarnMKeyProvisioningFrm::CanMove(int row, int delta) const {
  if (FReadOnly || !KeyAt(row)) return false;
  const int to = row + delta;
  if (to < 0 || to >= RowCount() || HeaderPage(to) > 0 || !KeyAt(to)) return false;
  return !IsLockedKey(RowToIndex(row)) && !IsLockedKey(RowToIndex(to));
}

bool TTarnMKeyProvisioningFrm::MoveKey(int row, int delta) {
  if (!CanMove(row, delta)) return false;
  const int to = row + delta;
  TTarnMKeyList* l = CurrentKeys();
  // The swap works on indexes while the selection works on rows. The selection follows the moved
  // key, so repeated clicks carry the same key on.
  l->Swap(RowToIndex(row), RowToIndex(to));
  if (FGroup == kgPhone && l->PredefinedKeySet() != pksCustom) l->SetPredefinedKeySet(pksCustom);
  SetCurrentRow(to);
  UpdateControls();
  // Needed besides UpdateControls, which refreshes the view without reporting an edit to the
  // owner.
  Changed();
  return true;
}

QString TTarnMKeyProvisioningFrm::ModuleCellText(int row, TModuleColumn col) const {
  if (!FKeys || row < 0 || row >= FKeys->ExpansionModules.Count()) return QString();
  const TExpansionModule& m = FKeys->ExpansionModules.Modules(row);
  switch (col) {
    case mcNum: return QString::number(row + 1);
    case mcEnable: return m.Enabled ? QStringLiteral("1") : QStringLiteral("0");
    case mcModel: return m.Enabled ? QString::fromUtf8(m.ModelInfo().Name) : QString();
    case mcKeys: return m.Enabled ? QString::number(m.KeyCount()) : QString();
  }
  return QString();
}

// The enable box is open whenever module changes are allowed, the model cell just for an enabled
// module. SetModuleCell asks here too, so a refused edit changes nothing and reports nothing.
bool TTarnMKeyProvisioningFrm::ModuleCellEnabled(int row, TModuleColumn col) const {
  if (!FKeys || row < 0 || row >= FKeys->ExpansionModules.Count() || FReadOnly || !FAllowChangeExpModules) return false;
  if (col == mcEnable) return true;
  return col == mcModel && FKeys->ExpansionModules.Modules(row).Enabled;
}

void TTarnMKeyProvisioningFrm::SetModuleCell(int row, TModuleColumn col, const QString& text) {
  if (!ModuleCellEnabled(row, col)) return;
  TExpansionModule& m = FKeys->ExpansionModules.Modules(row);
  if (col == mcEnable) {
    m.Enabled = text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
  } else if (col == mcModel) {
    for (int t = 0; t < kExpansionModuleTypeCount; ++t) {
      const TExpansionModuleInfo& info = ExpansionModuleInfo(TExpansionModuleType(t));
      // Takes the display name as well as the id, since the cell shows the name but its editor
      // lists ids. Picking the model already set does not call SetModel.
      if (text == QString::fromUtf8(info.Name) || text == QString::fromUtf8(info.Id)) {
        if (info.Model != m.Model()) m.SetModel(info.Model);
        break;
      }
    }
  }
  // Enabling or disabling the shown module makes its key list appear or vanish, so the key grid
  // has to be rebuilt before the change is reported.
  if (row == FModule) ShowGroup();
  Changed();
}

// ---- the device's dialog

TdlgTarnMDeviceKeys::TdlgTarnMDeviceKeys(const TTarnMProfileSettings& profile, QWidget* parent)
    : TUTCDialog(parent), FProfile(profile) {
  setObjectName(QStringLiteral("dlgTarnMDeviceKeys"));
  setWindowTitle(QStringLiteral("TarnM - Key Provisioning"));
  auto* layout = new QVBoxLayout(this);
  KeyFrame = new TTarnMKeyProvisioningFrm(this);
  KeyFrame->SetDeviceMode(true);
  if (QWidget* divider = KeyFrame->findChild<QWidget*>(QStringLiteral("dvKeySettings"))) divider->hide();
  // The frame keeps this address, so the caller's profile has to outlive the dialog.
  KeyFrame->SetProfileSettings(&profile);
  layout->addWidget(KeyFrame, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  // OK stays off until something changes, and in read-only mode it stays off even then.
  btnOK->setEnabled(false);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  KeyFrame->OnChange = [this] {
    btnOK->setEnabled(!FReadOnly);
    UpdateLink();
  };
  KeyFrame->OnDeriveKeySet = [this] {
    if (!FKeys) return;
    // Puts the profile's phone keys back into the working copy and clears their marks. Expansion
    // modules are not touched.
    FKeys->PhoneKeys.Assign(FProfile.Keys.PhoneKeys);
    FKeys->PhoneKeys.MarkKeysAsOverriden(false);
    KeyFrame->UpdateControls();  // the profile's set shows in the template combo
    // UpdateControls does not raise OnChange, so the button and the link are updated here by hand.
    btnOK->setEnabled(!FReadOnly);
    UpdateLink();
  };
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(720, 270);
}

TdlgTarnMDeviceKeys::~TdlgTarnMDeviceKeys() = default;

void TdlgTarnMDeviceKeys::SetKeys(const TTarnMKeySettings& deviceKeys) {
  if (!FKeys) FKeys = std::make_unique<TTarnMKeySettings>(deviceKeys);
  // Editing runs on this copy, so Cancel leaves the device's keys as they were.
  FKeys->Assign(deviceKeys);
  // A device on the default set follows the profile, so the profile's keys are shown in place of
  // its own, with Use Profile ticked on each.
  if (FKeys->PhoneKeys.PredefinedKeySet() == pksDefault) {
    FKeys->PhoneKeys.Assign(FProfile.Keys.PhoneKeys);
    FKeys->PhoneKeys.MarkKeysAsOverriden(false);
  }
  KeyFrame->SetKeys(FKeys.get());
  UpdateLink();
  resize(width(), KeyFrame->HasExpansionModules() ? 500 : 270);
}

void TdlgTarnMDeviceKeys::GetKeys(TTarnMKeySettings& deviceKeys) {
  if (!FKeys) return;
  // Keys that match the profile's are returned as the default set, so the device goes on following
  // the profile. Override marks do not count: a key marked as the device's own but equal in type,
  // label, value and line still matches.
  if (keyListsAlike(FKeys->PhoneKeys, FProfile.Keys.PhoneKeys)) FKeys->PhoneKeys.SetPredefinedKeySet(pksDefault);
  deviceKeys.Assign(*FKeys);
}

void TdlgTarnMDeviceKeys::SetReadOnly(bool on) {
  FReadOnly = on;
  KeyFrame->SetReadOnly(on);
}

void TdlgTarnMDeviceKeys::UpdateLink() {
  // The link is of use just while the phone keys differ from the profile's, so it greys out once
  // they match.
  KeyFrame->lnkDeriveKeySet->setEnabled(FKeys && !keyListsAlike(FKeys->PhoneKeys, FProfile.Keys.PhoneKeys));
}
