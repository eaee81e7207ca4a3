/*
 * Builds the Qt forms in which an administrator edits a TarnT profile or device, and moves values
 * between the widgets and the proxies' settings. The grids read, check and store cells through
 * mediator objects, which pass the work to the owning frame, so the settings structures hold the
 * data. Change handlers write widget values to the proxy and then report the modification; they do
 * nothing in silent mode, which is how code can fill the widgets without changing the settings.
 * Mediators are detached from their grids before they are destroyed.
 */
#include "TarnTFrames.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "DPFrameHelper.h"
#include "DeskPhoneFrames.h"
#include "DPUtils.h"
#include "VelmnetworkRedundancyFrame.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridMediator.h"
#include "grid/VelmIPAddress.h"
#include "grid/VelmSpin.h"
#include "common/IPDomainUtils.h"
#include "plugins/sdk/DLLStr.h"
#include "qtvcl/CodePage1252.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/WaitCursor.h"

using VelmGrid::TAlignment;
using VelmGrid::TBrush;
using VelmGrid::TCellDrawAttributes;
using VelmGrid::TEditType;
using VelmGrid::TFont;
using VelmGrid::TGetCellValuePurpose;
using VelmGrid::TRowData;
using VelmGrid::TVedavoGrid;
using VelmGrid::TVedavoGridCellDrawState;
using VelmGrid::TVedavoGridColumn;
using VelmGrid::TVelmSpinEdit;
using VelmGrid::TVedavoGridMediator;
using VelmGrid::TVedavoGridRowInfo;

namespace {

// The tag identifies the column in the mediators and in tarntColumnByTag, not its position. The
// expansion module grid adds its columns with tags 2, 0 and 1, and its mediator still answers tag
// 0 with the model name. Columns can therefore be reordered or hidden without touching the cell
// code.
TVedavoGridColumn* tarntColumn(TVedavoGrid* g, int tag, const QString& caption, int width) {
  TVedavoGridColumn* c = g->AddColumn();
  c->SetTag(tag);
  c->SetHeaderCaption(caption);
  c->SetWidth(width);
  return c;
}

TVedavoGridColumn* tarntColumnByTag(TVedavoGrid* g, int tag) {
  return g->Columns()->FindByTag(tag);
}

// Cells without their field: hatched when empty, grey text otherwise (the selected current cell
// keeps the selection's colours).
constexpr VelmGrid::TColor kTarnTGreyText = qRgb(0x80, 0x80, 0x80);

// Three state bits must be set together: selected, current column and current data row. The
// mediators ask this before they grey a cell's text, because grey would replace the selection's
// own text colour there.
bool tarntSelectedCurrent(TVedavoGridCellDrawState s) {
  return (s & VelmGrid::pvsSelected) && (s & VelmGrid::pvsCurCol) && (s & VelmGrid::pvsCurDataRow);
}

void tarntHatch(TVedavoGrid* g, const QRect& r) {
  // Canvas may be null, in which case nothing is painted.
  if (QPainter* p = g->Canvas()) p->fillRect(r, QBrush(QColor(0xD0, 0xD0, 0xD0), Qt::BDiagPattern));
}

// Tab in a grid's last cell leaves the grid; tabbing into a grid whose last cell is current goes
// to its first cell.
class TTarnTGridTabs : public QObject {
 public:
  // The filter is a child of the grid, so it lives exactly as long as the grid and the frames can
  // create it with new and forget it.
  explicit TTarnTGridTabs(TVedavoGrid* g) : QObject(g), grid_(g) { g->installEventFilter(this); }
  bool AtLastCell() const {
    // Rows and columns count from zero: with 12 data rows and 7 columns the last cell is row 11,
    // column 6. An empty grid has no last cell, so Tab keeps its normal meaning there.
    return grid_->DataRowCount() > 0 && grid_->DataRow() == grid_->DataRowCount() - 1 &&
           grid_->Col() == grid_->ColCount() - 1;
  }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o != grid_) return false;
    if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      if (k->key() == Qt::Key_Tab && !(k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) && AtLastCell()) {
        // The focus chain is a ring, so the walk ends when it returns to the grid. Children of the
        // grid are passed over, since giving the focus to an in-cell editor would not leave the
        // grid. A candidate must accept Tab focus and be visible and enabled.
        for (QWidget* w = grid_->nextInFocusChain(); w && w != grid_; w = w->nextInFocusChain())
          if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && !grid_->isAncestorOf(w)) {
            w->setFocus(Qt::TabFocusReason);
            return true;
          }
        // With nowhere else to go the key is still consumed, so the grid does not act on a Tab in
        // its last cell.
        return true;
      }
    } else if (e->type() == QEvent::FocusIn && AtLastCell() &&
               (static_cast<QFocusEvent*>(e)->reason() == Qt::TabFocusReason ||
                static_cast<QFocusEvent*>(e)->reason() == Qt::BacktabFocusReason)) {  // entered, not back from an editor
      // Entry lands on data row 0, in the first column after the fixed ones. The event itself is
      // passed on, so the grid still does its normal focus handling.
      grid_->FocusCell(grid_->FixedCols(), grid_->DataRowToGridRow(0), true);
    }
    return false;
  }

 private:
  TVedavoGrid* grid_;
};

// Both plug-in frames return the address of this function as their helper class. The device frame
// casts Helper() to TFrameHelper without a check when the LAN address changes, so another helper
// type here would need a change there too.
std::unique_ptr<TBasicFrameHelper> tarntMakeHelper(TPluginFrame* f) { return std::make_unique<TFrameHelper>(f); }

}  // namespace

// ==== ring cadences ====

class TCadenceMediator : public TVedavoGridMediator {
 public:
  explicit TCadenceMediator(TTarnTCadencesForm* form) : F(form) {}
  TTarnTCadencesForm* F;
  // The row data is the address of one of the form's four cadence entries, and the index is found
  // by comparing addresses. The array must therefore stay in place while the grid shows it. An
  // address that matches none of them counts as row 0.
  static int index(TTarnTCadencesForm* f, TRowData row) {
    for (int i = 0; i < 4; ++i)
      if (&f->Cadences[static_cast<std::size_t>(i)] == row) return i;
    return 0;
  }
  int GetRootChildrenCount(TVedavoGrid*) override { return 4; }
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override {
    info.Data = &F->Cadences[static_cast<std::size_t>(i)];
  }
  QVariant GetCellValue(TVedavoGrid*, int col, TRowData row, TGetCellValuePurpose purpose) override {
    const TCadence& c = F->Cadences[static_cast<std::size_t>(index(F, row))];
    if (col == 0) return QStringLiteral("Cadence %1").arg(c.CadenceNum);
    // Column 0 holds the name and columns 1 to 8 hold rings 0 to 7, so column 3 reads Rings[2].
    // The clamp keeps an unexpected column number inside the array.
    const int ring = c.Rings[static_cast<std::size_t>(std::clamp(col - 1, 0, 7))];
    // A zero means that the cadence has ended, so it is shown blank; for other purposes, such as
    // editing, the number 0 itself is returned.
    if (ring == 0 && purpose == TGetCellValuePurpose::gvForDisplay) return QString();
    return ring;
  }
  void SetCellValue(TVedavoGrid* g, int col, TRowData row, const QVariant& value) override {
    F->SetRing(index(F, row), col, value.toInt());
    // SetRing may also have cleared the rings to the right of the edited one, so the whole
    // viewport is redrawn.
    g->viewport()->update();
  }
  void SetCellEditType(TVedavoGrid*, int col, TRowData row, TEditType& type) override {
    type = col > 0 && F->RingEditable(index(F, row), col) ? TEditType::etVelmSpinEdit : TEditType::etNone;
  }
  void SetCellEditControl(TVedavoGrid*, int col, TRowData, TEditType, QWidget*& control) override {
    if (col < 1) return;
    // One spin edit is shared by the ring cells. Its background is set anew for the column about
    // to be edited, or it would keep the colour of the column edited before.
    QPalette pal = F->velmseRing->Edit()->palette();
    pal.setColor(QPalette::Base, QColor(RingColour(col)));
    F->velmseRing->Edit()->setPalette(pal);
    control = F->velmseRing;
  }
  void CustomDrawDataCell(TVedavoGrid* g, int col, TRowData row, TVedavoGridCellDrawState, QRect& rect) override {
    if (col > 0 && !F->RingEditable(index(F, row), col)) tarntHatch(g, rect);
  }
  // Odd columns are ringing times and even columns are silences. The two colours equal the FFF0F0
  // and F0F0FF backgrounds of the legend labels built in the form's constructor, so a change must
  // be made in both places.
  static QRgb RingColour(int col) { return col % 2 ? qRgb(0xFF, 0xF0, 0xF0) : qRgb(0xF0, 0xF0, 0xFF); }
  void SetDataCellDrawAttributes(TVedavoGrid*, int col, TRowData, TVedavoGridCellDrawState, TFont& font,
                                 TBrush& brush, TCellDrawAttributes& a) override {
    if (col == 0) {
      font.Font.setBold(true);
      return;
    }
    a.Alignment = TAlignment::taCenter;
    brush.Color = RingColour(col);
    font.Color = VelmGrid::clWindowText;  // also in the current cell, which keeps the ring's colour
  }
};

namespace {
// Esc anywhere in the dialog cancels it, also while a ring's editor has the key.
class TTarnTEscCancels : public QObject {
 public:
  // The filter sits on the application because the key goes to whichever widget has the focus,
  // such as the inner edit of the ring's spin box. As a child of the dialog it is removed again
  // when the dialog is destroyed.
  explicit TTarnTEscCancels(QDialog* d) : QObject(d), dialog_(d) { qApp->installEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::KeyPress || !o->isWidgetType() || !dialog_->isVisible()) return false;
    const auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() != Qt::Key_Escape || k->modifiers() != Qt::NoModifier) return false;
    auto* w = static_cast<QWidget*>(o);
    // Other windows of the application pass through the same filter, so a key press counts when
    // its target is the dialog or a widget inside it.
    if (w != dialog_ && !dialog_->isAncestorOf(w)) return false;
    dialog_->reject();
    // Consuming the event keeps the cell editor from handling the same Esc after the dialog has
    // been rejected.
    return true;
  }

 private:
  QDialog* dialog_;
};
}  // namespace

TTarnTCadencesForm::TTarnTCadencesForm(QWidget* owner) : QDialog(owner), mediator_(std::make_unique<TCadenceMediator>(this)) {
  setObjectName(QStringLiteral("TTarnTCadencesForm"));
  setWindowTitle(QStringLiteral("Cadence Configuration"));
  // The four editable cadences are numbers 2 to 5. Cadence 1 can be chosen in the profile frame's
  // call lists but has no row here.
  for (int i = 0; i < 4; ++i) Cadences[static_cast<std::size_t>(i)].CadenceNum = i + 2;
  auto* layout = new QVBoxLayout(this);
  pvgCadence = new TVedavoGrid(this);
  pvgCadence->setObjectName(QStringLiteral("pvgCadence"));
  pvgCadence->SetOptionOn(VelmGrid::pvgEditing, true);
  tarntColumn(pvgCadence, 0, QString(), 80);
  // The tags run from 1 to 8 so that a ring's tag equals the ring number that RingEditable and
  // SetRing expect; tag 0 is taken by the name column.
  for (int i = 1; i <= 8; ++i) tarntColumn(pvgCadence, i, QString(), 56);
  pvgCadence->SetHeaderRowCount(0);  // the names column says what each row is
  pvgCadence->SetFixedCols(1);
  pvgCadence->SetMediator(mediator_.get());
  layout->addWidget(pvgCadence, 1);
  velmseRing = new TVelmSpinEdit(this);
  velmseRing->setObjectName(QStringLiteral("velmseRing"));
  // The same limits are applied again in SetRing, so a value that arrives without this editor is
  // held to them as well.
  velmseRing->SetMinMax(-1, 65535);
  velmseRing->hide();
  auto* legend = new QHBoxLayout;
  auto* ringing = new QLabel(QStringLiteral("Ringing (ms)"), this);
  ringing->setStyleSheet(QStringLiteral("background:#FFF0F0; padding:2px"));
  auto* silent = new QLabel(QStringLiteral("Silent (ms)"), this);
  silent->setStyleSheet(QStringLiteral("background:#F0F0FF; padding:2px"));
  legend->addWidget(ringing);
  legend->addWidget(silent);
  legend->addStretch(1);
  layout->addLayout(legend);
  auto* buttons = new QHBoxLayout;
  btnRestore = new QPushButton(QStringLiteral("Restore to Default"), this);
  btnRestore->setObjectName(QStringLiteral("btnRestore"));
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  buttons->addWidget(btnRestore);
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);
  layout->addLayout(buttons);
  connect(btnRestore, &QPushButton::clicked, this, [this] { RestoreDefaults(); });
  connect(btnOK, &QPushButton::clicked, this, [this] {
    pvgCadence->HideEditor();
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  new TTarnTEscCancels(this);
  setFixedSize(620, 200);
}

// The mediator is a member and is destroyed before the QWidget base deletes the child grid.
// Without this line the grid would hold a dangling pointer during its own destruction.
TTarnTCadencesForm::~TTarnTCadencesForm() { pvgCadence->SetMediator(nullptr); }

void TTarnTCadencesForm::SetCadences(const TCadenceArray& c) {
  // Only the rings are copied. CadenceNum was set in the constructor and stays with its row, so
  // the caller's entries need no valid number.
  for (int i = 0; i < 4; ++i) Cadences[static_cast<std::size_t>(i)].Rings = c[static_cast<std::size_t>(i)].Rings;
  pvgCadence->UpdateRowCount();
  pvgCadence->RefreshCurrentCellInfo();  // the current ring's editor follows the rings now shown
  pvgCadence->viewport()->update();
}

void TTarnTCadencesForm::GetCadences(TCadenceArray& c) const {
  // The caller's CadenceNum fields are left as they are; the rings alone come back.
  for (int i = 0; i < 4; ++i) c[static_cast<std::size_t>(i)].Rings = Cadences[static_cast<std::size_t>(i)].Rings;
}

// A cadence is a run of non-zero times closed by zeros, so a ring can be edited if it has a value
// or if the one before it has. With rings 1000, 500, 0, 0 the first three are editable, the third
// to extend the run, and the fourth is not. The first ring has no predecessor, so it is editable
// only while it is non-zero.
bool TTarnTCadencesForm::RingEditable(int cadence, int ring) const {
  if (cadence < 0 || cadence > 3 || ring < 1 || ring > 8) return false;
  const auto& r = Cadences[static_cast<std::size_t>(cadence)].Rings;
  return r[static_cast<std::size_t>(ring - 1)] != 0 || (ring > 1 && r[static_cast<std::size_t>(ring - 2)] != 0);
}

// Setting a ring to zero cuts the cadence there. For ring 3 and value 0, Rings[2] is set to 0 and
// the loop clears Rings[3] to Rings[7], so no value is left behind the gap. Values outside -1 to
// 65535 are clamped, and a cadence or ring number out of range is ignored.
void TTarnTCadencesForm::SetRing(int cadence, int ring, int value) {
  if (cadence < 0 || cadence > 3 || ring < 1 || ring > 8) return;
  auto& r = Cadences[static_cast<std::size_t>(cadence)].Rings;
  r[static_cast<std::size_t>(ring - 1)] = std::clamp(value, -1, 65535);
  if (value == 0)
    for (int k = ring; k < 8; ++k) r[static_cast<std::size_t>(k)] = 0;
}

void TTarnTCadencesForm::RestoreDefaults() {
  // The editor is closed first, so that it is not left open over a ring whose value the loop is
  // about to replace.
  pvgCadence->HideEditor();
  for (int i = 0; i < 4; ++i)
    TextToCadenceRings(Cadences[static_cast<std::size_t>(i)].Rings, QString::fromLatin1(kDefaultCadenceRings[i]));
  // The current cell's information was taken from the rings before the restore, so it is fetched
  // again.
  pvgCadence->RefreshCurrentCellInfo();
  pvgCadence->viewport()->update();
}

// ==== keys ====

class TKeysMediator : public TVedavoGridMediator {
 public:
  explicit TKeysMediator(TTarnTKeyProvisioningFrame* f) : F(f) {}
  TTarnTKeyProvisioningFrame* F;
  QComboBox* typeCombo = nullptr;
  QComboBox* lineCombo = nullptr;
  QComboBox* parkCombo = nullptr;
  // Num is the key's one-based place in the shown array, so row 0 has Num 1. The grid code depends
  // on this relation, which is why SetCell puts Num back after it copies a key from the profile.
  int row(TRowData data) const { return static_cast<TAastraKey*>(data)->Num - 1; }
  int GetRootChildrenCount(TVedavoGrid*) override { return F->CurrentKeyCount(); }
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override {
    // The row data points straight into the live key array. The array shown changes with the tab
    // and the expansion module, so the grid's rows must be updated after either changes;
    // ShowPattern does that.
    info.Data = &F->CurrentKeys()[static_cast<std::size_t>(i)];
  }
  QVariant GetCellValue(TVedavoGrid*, int col, TRowData data, TGetCellValuePurpose) override {
    return F->CellText(row(data), col);
  }
  void SetCellValue(TVedavoGrid*, int col, TRowData data, const QVariant& value) override {
    // The counter is above zero while a cell is being stored. The profile frame's OnBeforeCheck
    // handler reads it and postpones closing the editors, since closing one in the middle of a
    // store would store the value again.
    ++F->StoringCell;
    F->SetCell(row(data), col, value);
    --F->StoringCell;
  }
  void SetCellEditType(TVedavoGrid*, int col, TRowData data, TEditType& type) override {
    if (!F->CellEditable(row(data), col)) {
      type = TEditType::etNone;
      return;
    }
    switch (col) {
      case TTarnTKeyProvisioningFrame::kcLock:
      case TTarnTKeyProvisioningFrame::kcUseProfile: type = TEditType::etCheckBox; break;
      case TTarnTKeyProvisioningFrame::kcType:
      case TTarnTKeyProvisioningFrame::kcLine: type = TEditType::etComboBox; break;
      case TTarnTKeyProvisioningFrame::kcValue:
        // A monitored park slot is picked from a list when the system has a park range; the other
        // values are typed into edKeyValue, whose filter handles the Login format.
        type = F->CurrentKeys()[static_cast<std::size_t>(row(data))].KeyType == aktParkSlotMonitored && F->HasParkRange()
                   ? TEditType::etComboBox
                   : TEditType::etCustomEdit;
        break;
      default: type = TEditType::etDefaultEdit; break;
    }
  }
  void SetCellEditControl(TVedavoGrid*, int col, TRowData data, TEditType type, QWidget*& control) override {
    if (col == TTarnTKeyProvisioningFrame::kcType) {
      typeCombo->clear();
      // The list is rebuilt for each edit because the types offered depend on the current tab, the
      // phone model and the profile's registration lines.
      for (const auto& e : F->TypeEntries()) typeCombo->addItem(e.first, static_cast<int>(e.second));
      control = typeCombo;
    } else if (col == TTarnTKeyProvisioningFrame::kcValue && type == TEditType::etComboBox) {
      parkCombo->clear();
      // Slot numbers are padded to two digits, so a range of 7 to 10 gives park07, park08, park09
      // and park10. SetCell writes the same form.
      for (int n = F->ParkLow(); n <= F->ParkHigh(); ++n) parkCombo->addItem(QStringLiteral("park%1").arg(n, 2, 10, QLatin1Char('0')), n);
      control = parkCombo;
    } else if (col == TTarnTKeyProvisioningFrame::kcValue) {
      control = F->edKeyValue;
    } else if (col == TTarnTKeyProvisioningFrame::kcLine) {
      // The lines for the key's type: a Line key only takes lines above the model's line keys.
      lineCombo->clear();
      const TRegistrationNumbers& l = F->ProfileProxy()->SIPSettings.RegistrationNumbers;
      const bool lineKey = static_cast<TAastraKey*>(data)->KeyType == aktLine;
      const int hard = F->KeySettings()->ModelInfo().LineHardKeys;
      for (int i = 0; i < l.Count(); ++i)
        if (!lineKey || l.GetNumber(i)->Number > hard) lineCombo->addItem(QString::number(l.GetNumber(i)->Number));
      control = lineCombo;
    }
  }
  void SetDataCellDrawAttributes(TVedavoGrid*, int col, TRowData data, TVedavoGridCellDrawState state, TFont& font,
                                 TBrush&, TCellDrawAttributes&) override {
    const int r = row(data);
    bool empty = false;
    // Text turns grey for three separate reasons: the key's type does not use the field, the key
    // is locked, or the device takes the key from the profile. The column that switches the last
    // two states on or off is left out in its own case, so it still looks usable.
    if (F->CellDisabled(r, col, empty) && !empty && !tarntSelectedCurrent(state)) font.Color = kTarnTGreyText;
    const TAastraKey& k = *static_cast<TAastraKey*>(data);
    if (k.Locked && col != TTarnTKeyProvisioningFrame::kcLock) font.Color = kTarnTGreyText;
    if (F->KeySettings()->KeyContainer() == kcDevice && k.UseProfile && col != TTarnTKeyProvisioningFrame::kcUseProfile)
      font.Color = kTarnTGreyText;
  }
  void CustomDrawDataCell(TVedavoGrid* grid, int col, TRowData data, TVedavoGridCellDrawState, QRect& rect) override {
    bool empty = false;
    // Hatching marks a cell that is both unused and blank; an unused cell that still has text is
    // shown in grey by the method above.
    if (F->CellDisabled(row(data), col, empty) && empty) tarntHatch(grid, rect);
  }
};

class TExpModuleMediator : public TVedavoGridMediator {
 public:
  explicit TExpModuleMediator(TTarnTKeyProvisioningFrame* f) : F(f) {}
  TTarnTKeyProvisioningFrame* F;
  QComboBox* modelCombo = nullptr;
  // The row data is the slot number plus one, stored in the pointer itself. The offset keeps slot
  // 0 from looking like a null pointer, and this function takes it off again.
  static int slot(TRowData d) { return static_cast<int>(reinterpret_cast<std::intptr_t>(d)) - 1; }
  int GetRootChildrenCount(TVedavoGrid*) override {
    // ExpModels is used with slots 0 to 2, so no more than three rows are shown, and none without
    // a profile. The cell editors below rely on the latter when they use the profile proxy
    // unchecked.
    return F->ProfileProxy() ? std::min<int>(F->ProfileProxy()->SIPSettings.ExpansionCount, 3) : 0;
  }
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override {
    info.Data = reinterpret_cast<TRowData>(static_cast<std::intptr_t>(i + 1));
  }
  QVariant GetCellValue(TVedavoGrid*, int col, TRowData d, TGetCellValuePurpose) override {
    // The clamp keeps a stored module number outside 0 and 1 from reading past the two entries
    // used here.
    const int m = std::clamp(F->KeySettings()->KeySettings.ExpModels[static_cast<std::size_t>(slot(d))], 0, 1);
    if (col == 2) return slot(d) + 1;
    if (col == 0) return QString::fromLatin1(kAastraExpModules[m].Name);
    return kAastraExpModules[m].Keys;
  }
  void SetCellValue(TVedavoGrid*, int col, TRowData d, const QVariant& v) override {
    ++F->StoringCell;
    if (col == 0) F->SetExpansionModule(slot(d), v.toString());
    --F->StoringCell;
  }
  void SetCellEditType(TVedavoGrid*, int col, TRowData, TEditType& type) override {
    // The choice of module belongs to the profile. When the keys of a device are edited the same
    // grid is shown, but the model cannot be changed.
    type = col == 0 && !F->ReadOnly() && F->KeySettings()->KeyContainer() == kcProfile ? TEditType::etComboBox
                                                                                          : TEditType::etNone;
  }
  void SetCellEditControl(TVedavoGrid*, int, TRowData, TEditType, QWidget*& control) override {
    modelCombo->clear();
    for (int i = 0; i < 2; ++i)
      if (ExpModuleFitsModel(i, F->ProfileProxy()->Model())) modelCombo->addItem(QString::fromLatin1(kAastraExpModules[i].Name), i);
    control = modelCombo;
  }
};

TTarnTKeyProvisioningFrame::TTarnTKeyProvisioningFrame(QWidget* owner, TPluginFrame* pluginFrame,
                                                       TTarnTBaseProfileProxy* profileProxy,
                                                       TTarnTKeySettings* keySettings)
    : QFrame(owner), pluginFrame_(pluginFrame), profile_(profileProxy), keys_(keySettings) {
  setObjectName(QStringLiteral("TTarnTKeyProvisioningFrame"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* title = new QLabel(QStringLiteral("Key Settings"), this);
  title->setObjectName(QStringLiteral("velmdvdKeys"));
  layout->addWidget(title);
  tcKeys = new QTabBar(this);
  tcKeys->setObjectName(QStringLiteral("tcKeys"));
  layout->addWidget(tcKeys);
  pnlExpModule = new QWidget(this);
  pnlExpModule->setObjectName(QStringLiteral("pnlExpModule"));
  auto* exp = new QVBoxLayout(pnlExpModule);
  exp->setContentsMargins(0, 0, 0, 0);
  exp->addWidget(new QLabel(QStringLiteral("Expansion Modules"), pnlExpModule));
  pvgExpansionModule = new TVedavoGrid(pnlExpModule);
  pvgExpansionModule->setObjectName(QStringLiteral("pvgExpansionModule"));
  pvgExpansionModule->SetOptionOn(VelmGrid::pvgEditing, true);
  tarntColumn(pvgExpansionModule, 2, QStringLiteral("Num"), 50);
  tarntColumn(pvgExpansionModule, 0, QStringLiteral("Model"), 160);
  tarntColumn(pvgExpansionModule, 1, QStringLiteral("Keys"), 60);
  pvgExpansionModule->setMaximumHeight(110);
  exp->addWidget(pvgExpansionModule);
  auto* cur = new QHBoxLayout;
  cur->addWidget(new QLabel(QStringLiteral("Keys of Expansion Module"), pnlExpModule));
  stCurExpModuleNum = new QLabel(pnlExpModule);
  stCurExpModuleNum->setObjectName(QStringLiteral("stCurExpModuleNum"));
  cur->addWidget(stCurExpModuleNum);
  cur->addStretch(1);
  exp->addLayout(cur);
  layout->addWidget(pnlExpModule);
  pvgSoftKeys = new TVedavoGrid(this);
  pvgSoftKeys->setObjectName(QStringLiteral("pvgSoftKeys"));
  pvgSoftKeys->SetOptionOn(VelmGrid::pvgEditing, true);
  tarntColumn(pvgSoftKeys, kcKey, QStringLiteral("Key"), 40);
  // The column exists from the start but is hidden, because a profile's keys have nothing to
  // inherit from. The device's key dialog shows it through ShowUseProfile.
  tarntColumn(pvgSoftKeys, kcUseProfile, QStringLiteral("Use Profile"), 80)->SetVisible(false);
  tarntColumn(pvgSoftKeys, kcLock, QStringLiteral("Lock"), 40);
  tarntColumn(pvgSoftKeys, kcType, QStringLiteral("Type"), 150);
  tarntColumn(pvgSoftKeys, kcLabel, QStringLiteral("Label"), 120);
  tarntColumn(pvgSoftKeys, kcValue, QStringLiteral("Value"), 140);
  tarntColumn(pvgSoftKeys, kcLine, QStringLiteral("Line"), 50);
  layout->addWidget(pvgSoftKeys, 1);
  auto* bottom = new QHBoxLayout;
  pnlSoftkeyStates = new QWidget(this);
  pnlSoftkeyStates->setObjectName(QStringLiteral("pnlSoftkeyStates"));
  auto* states = new QHBoxLayout(pnlSoftkeyStates);
  states->setContentsMargins(0, 0, 0, 0);
  // The order is a contract: position i is bit i of a key type's States mask, and UpdateStates and
  // StatesClicked map the same positions to stIdle, stConnected, stIncoming, stOutgoing and
  // stBusy.
  const char* names[5] = {"Idle", "Connected", "Incoming", "Outgoing", "Busy"};
  for (int i = 0; i < 5; ++i) {
    chbStates[i] = new QCheckBox(QLatin1String(names[i]), pnlSoftkeyStates);
    chbStates[i]->setObjectName(QStringLiteral("chb%1").arg(QLatin1String(names[i])));
    states->addWidget(chbStates[i]);
    // The clicked signal comes from the user and not from setChecked, so UpdateStates can set the
    // boxes without writing the key back.
    connect(chbStates[i], &QCheckBox::clicked, this, [this] { StatesClicked(); });
  }
  bottom->addWidget(pnlSoftkeyStates);
  bottom->addStretch(1);
  btnMoveUp = new QPushButton(QStringLiteral("Move &Up"), this);
  btnMoveUp->setObjectName(QStringLiteral("btnMoveUp"));
  btnMoveDown = new QPushButton(QStringLiteral("Move &Down"), this);
  btnMoveDown->setObjectName(QStringLiteral("btnMoveDown"));
  bottom->addWidget(btnMoveUp);
  bottom->addWidget(btnMoveDown);
  layout->addLayout(bottom);

  auto* keyMediator = new TKeysMediator(this);
  // The combo boxes used as cell editors are children of the frame and stay hidden until the grid
  // places one in a cell. The mediator just borrows the pointers; it does not delete them.
  keyMediator->typeCombo = new QComboBox(this);
  keyMediator->typeCombo->setObjectName(QStringLiteral("cbKeyType"));
  keyMediator->typeCombo->hide();
  keyMediator->lineCombo = new QComboBox(this);
  keyMediator->lineCombo->setObjectName(QStringLiteral("cbKeyLine"));
  keyMediator->lineCombo->hide();
  keyMediator->parkCombo = new QComboBox(this);
  keyMediator->parkCombo->setObjectName(QStringLiteral("cbParkSlots"));
  keyMediator->parkCombo->hide();
  // The park range is read once here, so a range that changes later is seen when the frame is next
  // created.
  DPS_GetGroupPickupRange(profile_ ? profile_->Servant() : nullptr, parkLow_, parkHigh_);
  edKeyValue = new QLineEdit(this);
  edKeyValue->setObjectName(QStringLiteral("edKeyValue"));
  edKeyValue->hide();
  connect(edKeyValue, &QLineEdit::textEdited, this, [this](const QString& text) {
    // The filter concerns Login keys. StartEdit records the type of the key being edited in
    // editingKeyType_, since this handler has no access to the row.
    if (editingKeyType_ != aktLogin) return;
    const QString filtered = FilterLoginText(text);
    if (filtered == text) return;
    // The cursor moves back by the number of characters dropped. If "5.1@" is cut to "5.1" with
    // the cursor at 4, it ends at 3. A comma turned into a dot changes no length and moves
    // nothing.
    const int cursor = edKeyValue->cursorPosition() - static_cast<int>(text.size() - filtered.size());
    // The call clears the modified flag and puts the cursor at the end, which is why both are set
    // again below. It does not emit textEdited, so the handler does not call itself.
    edKeyValue->setText(filtered);
    edKeyValue->setModified(true);  // still the administrator's edit
    edKeyValue->setCursorPosition(std::max(0, cursor));
  });
  keyMediator_.reset(keyMediator);
  auto* expMediator = new TExpModuleMediator(this);
  expMediator->modelCombo = new QComboBox(this);
  expMediator->modelCombo->setObjectName(QStringLiteral("cbExpansionModel"));
  expMediator->modelCombo->hide();
  expMediator_.reset(expMediator);
  pvgSoftKeys->SetMediator(keyMediator_.get());
  pvgExpansionModule->SetMediator(expMediator_.get());

  // The widths are taken before ShowPattern hides columns or widens others, and hidden columns are
  // included, so that RestoreColumnWidths can start from the same base for every tab.
  for (int i = 0; i < pvgSoftKeys->Columns()->Count(); ++i)
    origColumnWidth_.push_back(pvgSoftKeys->Columns()->AllItems(i)->Width());
  pvgSoftKeys->SetOptionOn(VelmGrid::pvgTabs, true);
  pvgExpansionModule->SetOptionOn(VelmGrid::pvgTabs, true);
  new TTarnTGridTabs(pvgSoftKeys);
  new TTarnTGridTabs(pvgExpansionModule);
  pvgSoftKeys->OnStartEdit = [this](TVedavoGrid*, int tag, TRowData data, bool& allow) {
    StartEdit(tag, static_cast<TAastraKey*>(data)->Num - 1, allow);
  };
  connect(tcKeys, &QTabBar::currentChanged, this, [this] {
    // Text still in a cell belongs to the key, and the column, it was typed for: it is stored
    // into the pattern shown until now, before the grid shows the new tab's keys.
    if (pvgSoftKeys->EditorMode()) {
      // The tab bar has already moved to the new tab when this signal arrives. Setting
      // storingPattern_ makes CurrentPattern answer with the old one, so the store triggered by
      // closing the editor reaches the key it was typed for. The -1 afterwards gives control back
      // to the tab bar.
      storingPattern_ = shownPattern_;
      pvgSoftKeys->SetEditorMode(false);
      storingPattern_ = -1;
    }
    ShowPattern();
  });
  pvgSoftKeys->OnCurrentCellChanged = [this](TVedavoGrid* g) {
    GridKeys(g);
    UpdateStates();
  };
  pvgExpansionModule->OnCurrentCellChanged = [this](TVedavoGrid*) {
    // Another expansion module means another key array, so the key grid is rebuilt. While the tabs
    // are being filled this is skipped, as UpdateKeyTabControls calls ShowPattern itself at the
    // end.
    if (!filling_) ShowPattern();
  };
  connect(btnMoveUp, &QPushButton::clicked, this, [this] { MoveKey(pvgSoftKeys->DataRow(), -1); });
  connect(btnMoveDown, &QPushButton::clicked, this, [this] { MoveKey(pvgSoftKeys->DataRow(), +1); });
  UpdateKeyTabControls();
}

TTarnTKeyProvisioningFrame::~TTarnTKeyProvisioningFrame() {
  // The mediators are members and go before the base class deletes the child grids, so the grids
  // must let go of them here.
  pvgSoftKeys->SetMediator(nullptr);
  pvgExpansionModule->SetMediator(nullptr);
}

bool TTarnTKeyProvisioningFrame::SilentMode() const { return filling_ || (pluginFrame_ && pluginFrame_->SilentMode()); }

void TTarnTKeyProvisioningFrame::SetReadOnly(bool v) {
  readOnly_ = v;
  // Editing rights are asked per cell, but the editor, the state boxes and the move buttons need a
  // refresh when the flag changes; ShowPattern covers these.
  ShowPattern();
}

void TTarnTKeyProvisioningFrame::ShowUseProfile(bool on) {
  if (TVedavoGridColumn* c = tarntColumnByTag(pvgSoftKeys, kcUseProfile)) c->SetVisible(on);
}

// Rebuilds the tabs from the phone model and the number of expansion modules, then shows the first
// one. It must run again after the model or the module count changes, or after the settings are
// reloaded, since otherwise tabs could lead to key groups that the model lacks.
void TTarnTKeyProvisioningFrame::UpdateKeyTabControls() {
  filling_ = true;
  pvgExpansionModule->UpdateRowCount();
  while (tcKeys->count() > 0) tcKeys->removeTab(0);
  const TAastraModelInfo& m = keys_->ModelInfo();
  const int slotCount = profile_ ? profile_->SIPSettings.ExpansionCount : 0;
  // The entries follow the numeric order of TAastraKeyPatterns, because the loop index is stored
  // as tab data and later cast back to that type. The expansion tab needs both a model with slots
  // and at least one module in the profile.
  const bool present[5] = {m.SoftKeys > 0, m.TopSoftKeys > 0, m.PrgKeys > 0, m.FeatureKeys > 0,
                           m.Slots > 0 && slotCount > 0};
  for (int p = 0; p < 5; ++p)
    if (present[p]) tcKeys->setTabData(tcKeys->addTab(QLatin1String(kAastraKeyPatternTitles[p])), p);
  tcKeys->setCurrentIndex(tcKeys->count() > 0 ? 0 : -1);
  filling_ = false;
  ShowPattern();
}

// An ongoing store into the previous tab's keys takes precedence over the tab bar. With no tabs
// the answer is akpBottomKeys, and CurrentKeyCount returns 0 in that case, so no key is shown or
// edited on the strength of this default.
TAastraKeyPatterns TTarnTKeyProvisioningFrame::CurrentPattern() const {
  if (storingPattern_ >= 0) return static_cast<TAastraKeyPatterns>(storingPattern_);
  const int i = tcKeys->currentIndex();
  return i < 0 ? akpBottomKeys : static_cast<TAastraKeyPatterns>(tcKeys->tabData(i).toInt());
}

// A grid without a current row reports a negative number, which becomes slot 0; the upper bound is
// the last of the three slots.
int TTarnTKeyProvisioningFrame::CurrentSlot() const { return std::clamp(pvgExpansionModule->DataRow(), 0, 2); }

TAastraKeyArray& TTarnTKeyProvisioningFrame::CurrentKeys() const {
  // The result refers to the live settings, not to a copy, so whatever is written through it is an
  // edit of the profile or device. Which array it names can change with the tab or the module, so
  // it should not be kept across such a change.
  return GetKeyArray(keys_->KeySettings, CurrentPattern(), CurrentSlot());
}

int TTarnTKeyProvisioningFrame::CurrentKeyCount() const {
  if (tcKeys->count() == 0) return 0;
  // The count the model gives is limited to the size of the array, since callers use it as the
  // bound for indexing CurrentKeys.
  return std::min(keys_->GetKeyCount(CurrentPattern(), CurrentSlot()), kAastraKeyArraySize);
}

// Brings the key grid in line with the current tab and module: visible columns first, then the
// rows, the focused cell and the column widths. Columns must be settled before FocusCell, which
// takes a visible index, and before the widths are shared out.
void TTarnTKeyProvisioningFrame::ShowPattern() {
  const TAastraKeyPatterns p = CurrentPattern();
  // Kept for the tab handler, which needs to know which keys were on show after the tab bar has
  // already moved on.
  shownPattern_ = p;
  pnlExpModule->setVisible(p == akpExpansionModule && tcKeys->count() > 0);
  pnlSoftkeyStates->setVisible(p == akpBottomKeys);
  stCurExpModuleNum->setText(QString::number(CurrentSlot() + 1));
  // On the expansion tab the label column appears for module type 1 and is hidden for the other
  // type; programmable keys have no label column at all.
  const bool expLabels = p != akpExpansionModule || keys_->KeySettings.ExpModels[static_cast<std::size_t>(CurrentSlot())] == 1;
  tarntColumnByTag(pvgSoftKeys, kcLabel)->SetVisible(p != akpProgrammableKeys && expLabels);
  tarntColumnByTag(pvgSoftKeys, kcValue)->SetVisible(p != akpFeatureKeys);
  tarntColumnByTag(pvgSoftKeys, kcLine)->SetVisible(p != akpFeatureKeys);
  pvgSoftKeys->HideEditor();
  pvgSoftKeys->UpdateRowCount();
  if (pvgSoftKeys->DataRowCount() > 0) {
    const TVedavoGridColumn* type = tarntColumnByTag(pvgSoftKeys, kcType);
    // The type cell of the first key gets the focus, as the type decides which of the other cells
    // can be edited. FixedCols is the fallback if there is no type column.
    pvgSoftKeys->FocusCell(type ? type->VisibleIndex() : pvgSoftKeys->FixedCols(), pvgSoftKeys->DataRowToGridRow(0), true);
  }
  RestoreColumnWidths();
  pvgSoftKeys->viewport()->update();
  UpdateStates();
}

// The width of a hidden column is given to the visible column before it, so the grid keeps its
// total width. With the original widths, hiding Label (120) makes Type 150 + 120 = 270; hiding
// Value (140) and Line (50) makes Label 120 + 140 + 50 = 310. The first loop resets the widths, or
// they would grow with each change of tab.
void TTarnTKeyProvisioningFrame::RestoreColumnWidths() {
  auto* cols = pvgSoftKeys->Columns();
  const int n = std::min(cols->Count(), static_cast<int>(origColumnWidth_.size()));
  for (int i = 0; i < n; ++i) {
    TVedavoGridColumn* c = cols->AllItems(i);
    if (c->Visible() || c->Tag() == kcUseProfile) c->SetWidth(origColumnWidth_[static_cast<std::size_t>(i)]);
  }
  TVedavoGridColumn* previous = nullptr;
  for (int i = 0; i < n; ++i) {
    TVedavoGridColumn* c = cols->AllItems(i);
    if (c->Visible()) {
      previous = c;
    } else if (c->Tag() != kcUseProfile && previous && previous->Resizeable()) {
      previous->SetWidth(previous->Width() + origColumnWidth_[static_cast<std::size_t>(i)]);
    }
  }
}

// Turns commas into dots and drops characters outside the accepted set, so "5,1@0" becomes "5.10".
// Accepted are letters, digits, spaces and control characters, and ! ' ( ) * - . _ ~. The result
// can be shorter than the input but not longer, which the cursor correction in the constructor
// relies on.
QString TTarnTKeyProvisioningFrame::FilterLoginText(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u == u',') {
      out += QLatin1Char('.');
      continue;
    }
    const bool allowed = u <= u' ' || u == u'!' || (u >= u'\'' && u <= u'*') || u == u'-' || u == u'.' ||
                         (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
                         u == u'_' || u == u'~';
    if (allowed) out += c;
  }
  return out;
}

void TTarnTKeyProvisioningFrame::StartEdit(int tag, int row, bool& allow) {
  allow = CellEditable(row, tag);
  if (!allow) return;
  TAastraKey& k = CurrentKeys()[static_cast<std::size_t>(row)];
  // The default value of a Login key is a format hint, not a value. It is cleared before the
  // editor opens, so the user need not delete it first.
  if (tag == kcValue && k.KeyType == aktLogin && k.Value == QLatin1String("<group>.<user>")) k.Value.clear();
  editingKeyType_ = k.KeyType;
  // The change is reported when an edit begins, before a value has been stored.
  Changed();
}

void TTarnTKeyProvisioningFrame::GridKeys(TVedavoGrid* grid) {
  const TVedavoGridColumn* c = grid->CurrentColumn();
  // Clicking the key number selects the whole row, as a move concerns the key as a unit; elsewhere
  // a single cell is selected.
  const VelmGrid::TSelectionType want = c && c->Tag() == kcKey ? VelmGrid::TSelectionType::stOneRow
                                                                : VelmGrid::TSelectionType::stOneCell;
  // The type is set only when it differs, which avoids needless work each time the current cell
  // moves.
  if (grid->SelectionType() != want) grid->SetSelectionType(want);
}

QString TTarnTKeyProvisioningFrame::LineText(int line) const {
  // A key can still name a line that has been deleted from the profile. Such a number is shown as
  // blank, while the stored value stays in the key.
  if (line == -1 || !profile_ || !profile_->SIPSettings.RegistrationNumbers.GetRegNumberByLine(line)) return QString();
  return QString::number(line);
}

// Lists the key types for the current tab and model with the text to show. A type must have the
// tab's bit in its Patterns mask and be allowed for the model; some types then depend on the
// registration lines. The profile proxy must exist.
QList<QPair<QString, TAastraKeyTypes>> TTarnTKeyProvisioningFrame::TypeEntries() const {
  QList<QPair<QString, TAastraKeyTypes>> out;
  const TAastraKeyPatterns p = CurrentPattern();
  const TAastraModelInfo& m = keys_->ModelInfo();
  const TRegistrationNumbers& lines = profile_->SIPSettings.RegistrationNumbers;
  // Paging keys are offered when at least one line has an external address, a domain or DNS as its
  // source.
  const bool registers = lines.CountByType(AddressSources({asExternalAddress, asDomain, asDNS})) > 0;
  for (int t = 0; t < kAastraKeyTypeCount; ++t) {
    const auto type = static_cast<TAastraKeyTypes>(t);
    if (!((kAastraKeyTypes[t].Patterns >> p) & 1u) || !KeyTypeAllowed(type, m.Model)) continue;
    if ((type == aktPaging || type == aktPagingIntercom) && !registers) continue;
    if (type == aktLine) {
      bool any = false;
      for (int i = 0; i < lines.Count(); ++i)
        any = any || (lines.GetNumber(i)->Number > m.LineHardKeys && lines.GetNumber(i)->Number <= m.Lines);
      if (!any) continue;
    }
    if (type == aktLineN) {
      // This type expands to one entry per registered line. The number lives in the text alone, so
      // SetCell has to read it back from the title.
      for (int i = 0; i < lines.Count(); ++i)
        out.append({QStringLiteral("Line %1").arg(lines.GetNumber(i)->Number), type});
      continue;
    }
    out.append({QLatin1String(kAastraKeyTypes[t].Title), type});
  }
  // Sorting is by the displayed text, so the position in the list says nothing about the type's
  // number; the number travels as the entry's second part.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

// Decides whether a cell may be edited, going from general rules to the field itself. Both the
// mediator and StartEdit ask here, so a new restriction belongs in this method. Rows outside the
// current key count are refused, which also protects the array access in StartEdit.
bool TTarnTKeyProvisioningFrame::CellEditable(int row, int tag) const {
  if (readOnly_ || row < 0 || row >= CurrentKeyCount()) return false;
  const TAastraKey& k = CurrentKeys()[static_cast<std::size_t>(row)];
  // The first ten feature keys have fixed functions and are displayed as "<Default>"; row 10, the
  // eleventh key, is the first that can be changed.
  if (CurrentPattern() == akpFeatureKeys && row < 10) return false;
  const bool deviceUsesProfile = keys_->KeyContainer() == kcDevice && k.UseProfile;
  if (tag == kcUseProfile) return keys_->KeyContainer() == kcDevice;
  // The lock cell is tested before k.Locked, because a locked key could otherwise not be unlocked
  // again. A key that follows the profile takes its lock from there.
  if (tag == kcLock) return !deviceUsesProfile;
  if (deviceUsesProfile || k.Locked || tag == kcKey) return false;
  const TAastraKeyTypeInfo& info = kAastraKeyTypes[k.KeyType];
  if (tag == kcLabel) return info.EnLabel;
  if (tag == kcValue) return info.EnValue;
  if (tag == kcLine) return info.EnLine;
  return true;
}

// Tells the painting code whether the key's type leaves a field unused, and through empty whether
// there is text to show. Unlike CellEditable it ignores read-only mode and locks, which the
// mediator handles by colour.
bool TTarnTKeyProvisioningFrame::CellDisabled(int row, int tag, bool& empty) const {
  empty = false;
  if (row < 0 || row >= CurrentKeyCount()) return false;
  const TAastraKey& k = CurrentKeys()[static_cast<std::size_t>(row)];
  if (CurrentPattern() == akpFeatureKeys && row < 10) {
    // For the fixed feature keys the number and the type text stay readable and the other cells
    // are hatched.
    empty = tag != kcKey && tag != kcType;
    return true;
  }
  const TAastraKeyTypeInfo& info = kAastraKeyTypes[k.KeyType];
  switch (tag) {
    case kcLabel:
      empty = k.KeyLabel.isEmpty();
      return !info.EnLabel;
    case kcValue:
      // An XML key holding the built-in directory address counts as empty, in step with CellText,
      // which shows no text for it.
      empty = k.Value.isEmpty() || (k.KeyType == aktXML && k.Value == QLatin1String(kAastraDirectoryAddress));
      return !info.EnValue;
    case kcLine:
      empty = k.Line == -1;
      return !info.EnLine;
    default: return false;
  }
}

QVariant TTarnTKeyProvisioningFrame::CellText(int row, int tag) const {
  if (row < 0 || row >= CurrentKeyCount()) return QVariant();
  const TAastraKey& k = CurrentKeys()[static_cast<std::size_t>(row)];
  switch (tag) {
    case kcUseProfile: return k.UseProfile;
    case kcLock: return k.Locked;
    case kcKey: return k.Num;
    case kcType:
      if (CurrentPattern() == akpFeatureKeys && row < 10) return QStringLiteral("<Default>");
      if (k.KeyType == aktCustom) return k.CustomType;
      if (k.KeyType == aktLineN) return QStringLiteral("Line %1").arg(k.Line);
      return QLatin1String(kAastraKeyTypes[k.KeyType].Title);
    case kcLabel: return k.KeyLabel;
    case kcValue:
      if (k.KeyType == aktXML && k.Value == QLatin1String(kAastraDirectoryAddress)) return QString();
      // The prefix is part of the stored value but hidden from the user: "mailbox.200" is shown as
      // 200, cutting 8 characters, and "login.5.100" as 5.100, cutting 6. SetCell puts the
      // prefixes back.
      if (k.KeyType == aktMailboxMWI && k.Value.startsWith(QLatin1String("mailbox."))) return k.Value.mid(8);
      if (k.KeyType == aktLogin && k.Value.startsWith(QLatin1String("login."))) return k.Value.mid(6);
      return k.Value;
    case kcLine: return LineText(k.Line);
    default: return QVariant();
  }
}

// Stores one edited cell into the live key and adjusts the fields that depend on it. Values arrive
// as the text shown in the grid, so the prefixes and titles that CellText works with are
// translated back here. A row out of range changes nothing.
void TTarnTKeyProvisioningFrame::SetCell(int row, int tag, const QVariant& value) {
  if (row < 0 || row >= CurrentKeyCount()) return;
  TAastraKey& k = CurrentKeys()[static_cast<std::size_t>(row)];
  const TRegistrationNumbers& lines = profile_->SIPSettings.RegistrationNumbers;
  // The key is flagged as modified before the switch, so every column below is covered by the one
  // assignment.
  k.Modified = true;
  const QString text = value.toString();
  switch (tag) {
    case kcUseProfile: {
      const bool on = value.toBool();
      if (on && keys_->KeyContainer() == kcDevice) {
        if (TKeysSettings* pk = keys_->ProfileKeySettings()) {
          // Following the profile means showing its key, so the profile's key at the same tab,
          // slot and row is copied over the device's own.
          const TAastraKeyArray& pa = GetKeyArray(*pk, CurrentPattern(), CurrentSlot());
          if (row < static_cast<int>(pa.size())) {
            // The assignment replaces the whole struct, so the number is saved and restored to
            // keep row() valid. Modified is set again for the same reason, and UseProfile is set
            // after the copy, which would overwrite it.
            const int num = k.Num;
            k = pa[static_cast<std::size_t>(row)];
            k.Num = num;
            k.Modified = true;
          }
        }
      }
      k.UseProfile = on;
      break;
    }
    case kcLock:
      // A device key that follows the profile keeps the lock it was given there, and the ten fixed
      // feature keys cannot be locked.
      if ((!k.UseProfile || keys_->KeyContainer() == kcProfile) && !(CurrentPattern() == akpFeatureKeys && row < 10))
        k.Locked = value.toBool();
      break;
    case kcType: {
      k.KeyType = KeyTypeByTitle(text);
      const TAastraKeyTypeInfo& info = kAastraKeyTypes[k.KeyType];
      // A new type discards the old label, value and line and starts from the type's defaults. The
      // special cases below then override some of them, so they have to come after these
      // assignments.
      k.KeyLabel = QLatin1String(info.DefLabel);
      k.Value = QLatin1String(info.DefValue);
      k.Line = !info.EnLine || lines.Count() == 0 ? -1 : lines.GetNumber(0)->Number;
      if (k.KeyType == aktLine) k.Line = keys_->ModelInfo().LineHardKeys + 1;
      if (k.KeyType == aktLineN) {
        bool ok = false;
        const int n = DigitsOnly(text).toInt(&ok);
        k.Line = ok ? n : 1;
        k.KeyLabel = text;
      }
      if (k.KeyType == aktVoiceMail) {
        // The key points to the first line that has voice mail and takes its extension. If no such
        // line is registered, the default value set above stays.
        const int line = lines.GetFirstLineWithVM();
        k.Line = line;
        if (const TRegNumber* n = lines.GetRegNumberByLine(line)) k.Value = n->VoiceMailExt;
      }
      if (k.KeyType == aktVelmConference && lines.Count() > 0) k.Line = lines.GetNumber(0)->Number;
      break;
    }
    case kcLabel:
      k.KeyLabel = text;
      break;
    case kcValue:
      if (k.KeyType == aktLogin) {
        const int dot = static_cast<int>(text.indexOf(QLatin1Char('.'), text.startsWith(QLatin1String("login.")) ? 6 : 0));
        const QString body = text.startsWith(QLatin1String("login.")) ? text.mid(6) : text;
        const int bodyDot = static_cast<int>(body.indexOf(QLatin1Char('.')));
        (void)dot;
        // The part after "login." needs a dot that is neither first nor last: in "5.100" the dot
        // is at 1 and passes, while ".100" and "5." bring up the message. The message informs the
        // user; the value is stored in both cases.
        if (bodyDot < 1 || bodyDot == body.size() - 1)
          qtvcl::DialogRunner::MessageBox(this, QMessageBox::Warning, QStringLiteral("Key Provisioning"),
                                          QStringLiteral("Incorrect Login format: ") + text +
                                              QStringLiteral("\r\n\r\nShould be: <group>.<user>"),
                                          QMessageBox::Ok);
        k.Value = QStringLiteral("login.") + body;
      } else if (k.KeyType == aktParkSlotMonitored && HasParkRange()) {
        static const QRegularExpression slot(QStringLiteral("(\\d+)$"));
        const QRegularExpressionMatch m = slot.match(text);
        // The trailing digits are taken and padded to two places, so "park7" gives value park07
        // and label "Park 07". Text without trailing digits falls back to the first slot of the
        // range.
        const QString n = QStringLiteral("%1").arg(m.hasMatch() ? m.captured(1).toInt() : ParkLow(), 2, 10, QLatin1Char('0'));
        k.Value = QStringLiteral("park") + n;
        k.KeyLabel = QStringLiteral("Park ") + n;
      } else if (k.KeyType == aktParkSlotMonitored) {
        static const QRegularExpression park(QStringLiteral("^park\\d+$"));
        if (!park.match(text).hasMatch())
          qtvcl::DialogRunner::MessageBox(this, QMessageBox::Warning, QStringLiteral("Key Provisioning"),
                                          QStringLiteral("Incorrect parking value: ") + text +
                                              QStringLiteral("\r\n\r\nShould be: park<number>"),
                                          QMessageBox::Ok);
        k.Value = QStringLiteral("park") + text.mid(4);
        k.KeyLabel = QStringLiteral("Park ") + text.mid(4);
      } else if (k.KeyType == aktMailboxMWI) {
        // The prefix is added when the user typed the bare mailbox, which is what the cell shows,
        // and is not doubled when it was typed in full.
        k.Value = text.startsWith(QLatin1String("mailbox.")) ? text : QStringLiteral("mailbox.") + text;
      } else {
        k.Value = text;
      }
      break;
    case kcLine: {
      bool ok = false;
      const int n = text.toInt(&ok);
      // Text that is not a number means no line, which the key stores as -1 and the grid shows as
      // blank.
      k.Line = ok ? n : -1;
      if (k.KeyType == aktVoiceMail)
        if (const TRegNumber* r = lines.GetRegNumberByLine(k.Line)) k.Value = r->VoiceMailExt;
      break;
    }
    default:
      break;
  }
  // An edit can change several cells of the row and the state boxes of its type, so both are
  // refreshed before the change is reported.
  pvgSoftKeys->viewport()->update();
  UpdateStates();
  Changed();
}

// Exchanges a key with its neighbour; delta is -1 for up and +1 for down. Both rows must exist, so
// moving the first key up or the last one down does nothing.
void TTarnTKeyProvisioningFrame::MoveKey(int row, int delta) {
  const int other = row + delta;
  if (readOnly_ || row < 0 || other < 0 || row >= CurrentKeyCount() || other >= CurrentKeyCount()) return;
  TAastraKeyArray& keys = CurrentKeys();
  TAastraKey& a = keys[static_cast<std::size_t>(row)];
  TAastraKey& b = keys[static_cast<std::size_t>(other)];
  SwapKeys(a, b);
  for (TAastraKey* k : {&a, &b}) {
    k->Modified = true;
    // After the swap neither place holds what the profile has there, so on a device both keys stop
    // following the profile.
    if (keys_->KeyContainer() == kcDevice) k->UseProfile = false;
  }
  // The current row goes along with the moved key, so repeated clicks on the button carry the same
  // key further.
  pvgSoftKeys->SetDataRow(other);
  pvgSoftKeys->viewport()->update();
  Changed();
}

void TTarnTKeyProvisioningFrame::SetExpansionModule(int slot, const QString& name) {
  if (slot < 0 || slot > 2) return;
  keys_->KeySettings.ExpModels[static_cast<std::size_t>(slot)] = ExpModuleByName(name);
  pvgExpansionModule->viewport()->update();
  // The module type decides the number of keys and whether they have labels, so the key grid is
  // rebuilt as well.
  ShowPattern();
  Changed();
}

// Sets the state boxes and the move buttons for the current key. It is called on cell changes,
// after edits and after a change of tab, so it must not store anything itself.
void TTarnTKeyProvisioningFrame::UpdateStates() {
  const int row = pvgSoftKeys->DataRow();
  const bool have = CurrentPattern() == akpBottomKeys && row >= 0 && row < CurrentKeyCount();
  // The former value is restored at the end instead of false, because the method can run while
  // UpdateKeyTabControls or another filling step is still under way.
  const bool wasFilling = filling_;
  filling_ = true;
  const bool isDefault = profile_ && profile_->IsDefault;
  if (have) {
    TAastraKey& k = CurrentKeys()[static_cast<std::size_t>(row)];
    // Like the other cells, the states are closed when the frame is read-only, the key is locked,
    // or the device takes the key from the profile.
    const bool usable = !readOnly_ && !k.Locked && !(keys_->KeyContainer() == kcDevice && k.UseProfile);
    pnlSoftkeyStates->setEnabled(usable);
    const bool set[5] = {k.stIdle, k.stConnected, k.stIncoming, k.stOutgoing, k.stBusy};
    for (int i = 0; i < 5; ++i) {
      // Bit i of States tells whether the type can be shown in state i. A mask of binary 00011
      // leaves Idle and Connected enabled; the other three boxes are disabled and shown unchecked
      // whatever the key holds.
      const bool enabled = ((kAastraKeyTypes[k.KeyType].States >> i) & 1u) && !isDefault;
      chbStates[i]->setEnabled(enabled);
      chbStates[i]->setChecked(enabled && set[i]);
    }
  }
  btnMoveUp->setEnabled(!readOnly_ && row > 0 && !isDefault);
  btnMoveDown->setEnabled(!readOnly_ && row >= 0 && row < CurrentKeyCount() - 1 && !isDefault);
  filling_ = wasFilling;
}

// The five flags are written together from the boxes. A state the type does not support has an
// unchecked box, so it is stored as false at the first click on another one.
void TTarnTKeyProvisioningFrame::StatesClicked() {
  if (SilentMode()) return;
  const int row = pvgSoftKeys->DataRow();
  if (row < 0 || row >= CurrentKeyCount()) return;
  TAastraKey& k = CurrentKeys()[static_cast<std::size_t>(row)];
  k.stIdle = chbStates[0]->isChecked();
  k.stConnected = chbStates[1]->isChecked();
  k.stIncoming = chbStates[2]->isChecked();
  k.stOutgoing = chbStates[3]->isChecked();
  k.stBusy = chbStates[4]->isChecked();
  k.Modified = true;
  Changed();
}

void TTarnTKeyProvisioningFrame::Changed() {
  // In the device dialog the frame passed in is the device frame, so edits made there mark the
  // device and not the profile. No report is made while that frame is filling its controls.
  if (pluginFrame_ && !pluginFrame_->SilentMode()) pluginFrame_->ValidateSetModified();
}

// ==== profile frame ====

namespace {

QComboBox* tarntCombo(QWidget* parent, const char* name, const QStringList& items) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QLatin1String(name));
  // The item's position is stored as its data, and tarntSetIndex and tarntValue work on the data.
  // Lists that are filtered later, such as languages and models, can thus store another number and
  // still use the same helpers.
  for (int i = 0; i < items.size(); ++i) c->addItem(items[i], i);
  return c;
}
QSpinBox* tarntSpin(QWidget* parent, const char* name, int lo, int hi) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(QLatin1String(name));
  s->setRange(lo, hi);
  return s;
}
QLineEdit* tarntEdit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  return e;
}
// The group is added to the page and its form layout returned, so rows can be added directly. The
// box argument is for callers that must enable or disable the group as a whole.
QFormLayout* tarntGroup(QVBoxLayout* page, QWidget* parent, const QString& caption, QWidget** box = nullptr) {
  auto* g = new QGroupBox(caption, parent);
  auto* f = new QFormLayout(g);
  page->addWidget(g);
  if (box) *box = g;
  return f;
}
// A value that is not in the list gives index -1, which clears the selection. FillControls uses
// this to show a stored value that cannot be offered.
void tarntSetIndex(QComboBox* c, int value) { c->setCurrentIndex(c->findData(value)); }
// No selection reads as 0, the same as the first item of a plain list. Where the difference
// matters, as for language, backlight and protocol, the caller looks at currentIndex first.
int tarntValue(QComboBox* c) { return c->currentIndex() < 0 ? 0 : c->currentData().toInt(); }

// Produces the 64 code points in order, so that position, item data and DSCP value are the same
// number. Values with a usual name show it as well: 46 becomes "46 (EF)", while 47 stays "47".
QStringList tarntDscpNames() {
  static const std::pair<int, const char*> named[] = {{10, "AF11"}, {12, "AF12"}, {14, "AF13"}, {18, "AF21"},
                                                      {20, "AF22"}, {22, "AF23"}, {26, "AF31"}, {28, "AF32"},
                                                      {30, "AF33"}, {34, "AF41"}, {36, "AF42"}, {38, "AF43"},
                                                      {46, "EF"}};
  QStringList out;
  for (int d = 0; d < 64; ++d) {
    QString text = QString::number(d);
    for (const auto& [v, n] : named)
      if (v == d) text = QStringLiteral("%1 (%2)").arg(d).arg(QLatin1String(n));
    out << text;
  }
  return out;
}

// Indexed by the row of the address grid, which is also the index into a line's Addresses, so the
// order has to match the adr constants.
const char* const kTarnTAddressRowTitles[5] = {"Registrar", "SIP Proxy", "Outbound Proxy", "Backup Registrar",
                                               "Backup SIP Proxy"};

}  // namespace

// Rows: the profile's registration lines.
// The source names the grids offer: a line or an address is never made a redundancy one by hand
// (the failover settings own that line); an unused address reads "Do not use".
QStringList tarntRegistrarSourceNames() {
  QStringList names;
  // Stopping before asRedundancy leaves that source out, and the names start at 0, so a name's
  // position is its enum value. SetLineCell and SetAddressCell depend on this when they turn
  // indexOf into a source.
  for (int i = 0; i < asRedundancy; ++i) names << QLatin1String(kAastraAddressSourceNames[i]);
  return names;
}

QStringList tarntAddressSourceNames() {
  QStringList names = tarntRegistrarSourceNames();
  // One text is replaced in place, so positions still equal enum values. The text must be the one
  // AddressCellText shows, or the combo box would not find the current entry.
  names[asDontReg] = QStringLiteral("Do not use");
  return names;
}

// The row data are the profile's TRegNumber objects themselves. Reads take their fields directly,
// while writes go through the frame's SetLineCell, which checks the cell again and updates what
// depends on it.
class TRegistrationNumbersMediator : public TVedavoGridMediator {
 public:
  explicit TRegistrationNumbersMediator(TTarnTBaseProfileFrame* f) : F(f) {}
  TTarnTBaseProfileFrame* F;
  QComboBox* sourceCombo = nullptr;
  TRegistrationNumbers& lines() const { return F->GetProfileProxy()->SIPSettings.RegistrationNumbers; }
  // An object no longer in the list gives -1, which LineCellEditable refuses, so a stale row
  // cannot be edited or stored.
  int index(TRowData d) const {
    for (int i = 0; i < lines().Count(); ++i)
      if (lines().GetNumber(i) == d) return i;
    return -1;
  }
  int GetRootChildrenCount(TVedavoGrid*) override { return F->GetProfileProxy() ? lines().Count() : 0; }
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override { info.Data = lines().GetNumber(i); }
  QVariant GetCellValue(TVedavoGrid*, int col, TRowData d, TGetCellValuePurpose) override {
    const auto* l = static_cast<TRegNumber*>(d);
    switch (col) {
      case 0: return l->Number;
      case 1: return l->Expires;
      case 2: return QLatin1String(kAastraAddressSourceNames[l->RegistrarSource]);
      default:
        // A line that registers with the system address shows the system's voice mail extension
        // instead of its own stored one. The cell is closed to editing in that case.
        return l->RegistrarSource == asExternalAddress ? DPS_GetVMExtension(F->Container(), QString()) : l->VoiceMailExt;
    }
  }
  void SetCellValue(TVedavoGrid*, int col, TRowData d, const QVariant& v) override {
    // Marks the store for OnBeforeCheck, as the key grid's mediator does with its own counter.
    ++F->StoringCell;
    F->SetLineCell(index(d), col, v);
    --F->StoringCell;
  }
  void SetCellEditType(TVedavoGrid*, int col, TRowData d, TEditType& type) override {
    if (!F->LineCellEditable(index(d), col))
      type = TEditType::etNone;
    else
      type = col == 2 ? TEditType::etComboBox : col < 2 ? TEditType::etSpinEdit : TEditType::etDefaultEdit;
  }
  void SetCellEditControl(TVedavoGrid*, int col, TRowData d, TEditType, QWidget*& control) override {
    if (col == 0) {
      control = F->spnNumber;
    } else if (col == 1) {
      // The permitted interval depends on the line's registrar source, so the shared spin box gets
      // its limits anew each time it is placed in a cell.
      const auto [lo, hi] = F->ExpiresRange(static_cast<TRegNumber*>(d));
      F->seRegistrationExpires->setRange(lo, hi);
      control = F->seRegistrationExpires;
    } else if (col == 2) {
      sourceCombo->clear();
      sourceCombo->addItems(tarntRegistrarSourceNames());
      control = sourceCombo;
    }
  }
  // Disabled: all but the number of a redundancy line, and the voice-mail cell of a line that
  // registers with the system address.
  bool disabled(TRowData d, int col) const {
    const auto* l = static_cast<TRegNumber*>(d);
    // The number of a redundancy line stays editable because the user may need to move it, whereas
    // its other fields come from the failover settings. This mirrors LineCellEditable but leaves
    // out read-only mode, so a read-only frame is not greyed throughout.
    return (l->RegistrarSource == asRedundancy && col != 0) || (col == 3 && l->RegistrarSource == asExternalAddress);
  }
  bool empty(TVedavoGrid* g, TRowData d, int col) {
    return GetCellValue(g, col, d, TGetCellValuePurpose::gvForDisplay).toString().isEmpty();
  }
  void SetDataCellDrawAttributes(TVedavoGrid* g, int col, TRowData d, TVedavoGridCellDrawState state, TFont& font, TBrush&,
                                 TCellDrawAttributes&) override {
    if (disabled(d, col) && !empty(g, d, col) && !tarntSelectedCurrent(state)) font.Color = kTarnTGreyText;
  }
  void CustomDrawDataCell(TVedavoGrid* g, int col, TRowData d, TVedavoGridCellDrawState, QRect& rect) override {
    if (disabled(d, col) && empty(g, d, col)) tarntHatch(g, rect);
  }
};

// Rows: the five addresses of the current line.
class TAddressesMediator : public TVedavoGridMediator {
 public:
  explicit TAddressesMediator(TTarnTBaseProfileFrame* f) : F(f) {}
  TTarnTBaseProfileFrame* F;
  QComboBox* sourceCombo = nullptr;
  // As in the expansion grid, the row number plus one is kept in the pointer so that row 0 is not
  // null.
  static int row(TRowData d) { return static_cast<int>(reinterpret_cast<std::intptr_t>(d)) - 1; }
  // The five rows exist when a line is current. After the current line changes, the address grid
  // must therefore update its row count, not just repaint.
  int GetRootChildrenCount(TVedavoGrid*) override { return F->CurrentRegNumber() ? 5 : 0; }
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override {
    info.Data = reinterpret_cast<TRowData>(static_cast<std::intptr_t>(i + 1));
  }
  QVariant GetCellValue(TVedavoGrid*, int col, TRowData d, TGetCellValuePurpose) override {
    return F->AddressCellText(row(d), col);
  }
  void SetCellValue(TVedavoGrid*, int col, TRowData d, const QVariant& v) override {
    ++F->StoringCell;
    F->SetAddressCell(row(d), col, v);
    --F->StoringCell;
  }
  void SetCellEditType(TVedavoGrid*, int col, TRowData d, TEditType& type) override {
    if (!F->AddressCellEditable(row(d), col) || col == 0)
      type = TEditType::etNone;
    else if (col == 1 || (col == 2 && F->AddressSourceOf(row(d)) == asExternalAddress))
      type = TEditType::etComboBox;
    else
      type = col == 3 ? TEditType::etSpinEdit : TEditType::etDefaultEdit;
  }
  void SetCellEditControl(TVedavoGrid*, int col, TRowData, TEditType, QWidget*& control) override {
    if (col == 1) {
      sourceCombo->clear();
      sourceCombo->addItems(tarntAddressSourceNames());
      control = sourceCombo;
    } else if (col == 2 && ipCombo) {
      control = ipCombo;
    } else if (col == 3) {
      control = F->spnAddressPort;
    }
  }
  bool empty(TVedavoGrid* g, TRowData d, int col) {
    return GetCellValue(g, col, d, TGetCellValuePurpose::gvForDisplay).toString().isEmpty();
  }
  void SetDataCellDrawAttributes(TVedavoGrid* g, int col, TRowData d, TVedavoGridCellDrawState state, TFont& font,
                                 TBrush& brush, TCellDrawAttributes&) override {
    if (col == 0) {
      font.Font.setBold(true);
      brush.Color = qRgb(0xF0, 0xF0, 0xF0);
    } else if (!F->AddressCellEditable(row(d), col) && !empty(g, d, col) && !tarntSelectedCurrent(state)) {
      font.Color = kTarnTGreyText;
    }
  }
  void CustomDrawDataCell(TVedavoGrid* g, int col, TRowData d, TVedavoGridCellDrawState, QRect& rect) override {
    // The title column is drawn normally although it cannot be edited; the remaining closed cells
    // are hatched when blank and grey when they hold text.
    if (col != 0 && !F->AddressCellEditable(row(d), col) && empty(g, d, col)) tarntHatch(g, rect);
  }
  QComboBox* ipCombo = nullptr;
};

TTarnTBaseProfileFrame::TTarnTBaseProfileFrame(QWidget* owner, IPluginFrameContainer* container,
                                               IDevicePluginModule* module)
    : TPluginProfileFrame(owner, container, module) {
  auto* layout = new QVBoxLayout(this);
  pcMain = new QTabWidget(this);
  pcMain->setObjectName(QStringLiteral("pcMain"));
  layout->addWidget(pcMain);
  // Makes a tab page with its object name and a vertical layout, and stores the widget in the
  // member passed by reference. That member must not be used before this call, as the groups on
  // the page take it as their parent.
  auto page = [this](QWidget*& w, const char* name, const QString& title) {
    w = new QWidget(pcMain);
    w->setObjectName(QLatin1String(name));
    auto* l = new QVBoxLayout(w);
    pcMain->addTab(w, title);
    return l;
  };
  // General
  QVBoxLayout* general = page(tsGeneral, "tsGeneral", QStringLiteral("General"));
  QFormLayout* admin = tarntGroup(general, tsGeneral, QStringLiteral("Phone Administration"));
  edLocalUserPass = tarntEdit(tsGeneral, "edLocalUserPass");
  edLocalUserPass->setEchoMode(QLineEdit::Password);
  edLocalAdminPass = tarntEdit(tsGeneral, "edLocalAdminPass");
  edLocalAdminPass->setEchoMode(QLineEdit::Password);
  admin->addRow(QStringLiteral("Local User Password"), edLocalUserPass);
  admin->addRow(QStringLiteral("Local Administrator Password"), edLocalAdminPass);
  QFormLayout* blf = tarntGroup(general, tsGeneral, QStringLiteral("Busy Lamp Field"));
  cbDirectedCallPickup = tarntCombo(tsGeneral, "cbDirectedCallPickup", sNoYes);
  cbPlayRingSplash = tarntCombo(tsGeneral, "cbPlayRingSplash", sNoYes);
  spnBLF = tarntSpin(tsGeneral, "spnBLF", 120, 65535);
  spnBLF->setSuffix(QStringLiteral(" seconds"));
  blf->addRow(QStringLiteral("Directed Call Pickup"), cbDirectedCallPickup);
  blf->addRow(QStringLiteral("Play a Ring Splash"), cbPlayRingSplash);
  blf->addRow(QStringLiteral("BLF Subscription Period"), spnBLF);
  QFormLayout* misc = tarntGroup(general, tsGeneral, QStringLiteral("Miscellaneous"));
  cbMissedCalls = tarntCombo(tsGeneral, "cbMissedCalls", sDisEn);
  cbBacklight = tarntCombo(tsGeneral, "cbBacklight", {QStringLiteral("Off"), QStringLiteral("On"), QStringLiteral("Auto")});
  stBacklight = new QLabel(QStringLiteral("Backlight"), tsGeneral);
  cbDisplayTo = tarntCombo(tsGeneral, "cbDisplayTo", sNoYes);
  cbAutoAnswer = tarntCombo(tsGeneral, "cbAutoAnswer", sNoYes);
  cbMuteIntercom = tarntCombo(tsGeneral, "cbMuteIntercom", sNoYes);
  cbSendSyslog = tarntCombo(tsGeneral, "cbSendSyslog", sNoYes);
  misc->addRow(QStringLiteral("Missed Calls Indicator"), cbMissedCalls);
  misc->addRow(stBacklight, cbBacklight);
  misc->addRow(QStringLiteral("Display 'To' information for incoming calls"), cbDisplayTo);
  stAutoAnswer = new QLabel(QStringLiteral("Auto-answer Intercom calls"), tsGeneral);
  stMuteIntercom = new QLabel(QStringLiteral("Mute Intercom calls"), tsGeneral);
  stSendSyslog = new QLabel(QStringLiteral("Send Syslog event when device is not registered with the Velm"), tsGeneral);
  misc->addRow(stAutoAnswer, cbAutoAnswer);
  misc->addRow(stMuteIntercom, cbMuteIntercom);
  misc->addRow(stSendSyslog, cbSendSyslog);
  // The common syslog and location feature frames: declared here but not shown (the syslog setting
  // is the combo above); the UI-test wrappers reach their boxes.
  ftfSyslogReg = new TSyslogRegFeatureFrame(tsGeneral);
  ftfLocOnPhone = new TLocOnPhoneFeatureFrame(tsGeneral);
  ftfSyslogReg->hide();
  ftfLocOnPhone->hide();
  RedundancyFrame = new TfrmVelmnetworkRedundancy(tsGeneral);
  // An object name that differs from the member's; code that looks widgets up by name depends on
  // it.
  RedundancyFrame->setObjectName(QStringLiteral("Redundancy"));
  general->addWidget(RedundancyFrame);
  general->addStretch(1);
  // Regional
  QVBoxLayout* regional = page(tsRegional, "tsRegional", QStringLiteral("Regional"));
  QFormLayout* reg = tarntGroup(regional, tsRegional, QStringLiteral("Regional Settings"));
  QStringList languages, tones, zones;
  for (const char* l : kAastraLanguageNames) languages << QLatin1String(l);
  for (const char* t : kAastraCountryNames) tones << QLatin1String(t);
  for (const TAastraTimeZone& z : kAastraTimeZones) zones << QLatin1String(z.Name);
  cbLanguage = tarntCombo(tsRegional, "cbLanguage", languages);
  cbDialTone = tarntCombo(tsRegional, "cbDialTone", tones);
  cbTimeZone = tarntCombo(tsRegional, "cbTimeZone", zones);
  cbTimeFormat = tarntCombo(tsRegional, "cbTimeFormat", {QStringLiteral("12 hour"), QStringLiteral("24 hour")});
  static const char* const dateFormats[8] = {"ddd MMM dd", "dd-MMM-yy", "yyyy-MM-dd", "dd/MM/yyyy",
                                             "dd/MM/yy",   "dd-MM-yy",  "MM/dd/yy",   "MMM dd"};
  QStringList dates;
  const QDate today = QDate::currentDate();  // each format shown as today's date
  for (const char* f : dateFormats) dates << today.toString(QLatin1String(f));
  cbDateFormat = tarntCombo(tsRegional, "cbDateFormat", dates);
  reg->addRow(QStringLiteral("Language"), cbLanguage);
  reg->addRow(QStringLiteral("Dial Tone"), cbDialTone);
  reg->addRow(QStringLiteral("Time Zone"), cbTimeZone);
  reg->addRow(QStringLiteral("Time Format"), cbTimeFormat);
  reg->addRow(QStringLiteral("Date Format"), cbDateFormat);
  regional->addStretch(1);
  // SIP
  QVBoxLayout* sip = page(tsSIP, "tsSIP", QStringLiteral("SIP"));
  auto* sipForm = new QFormLayout;
  // The model and module lists stay empty here. FillControls fills them, because the supported
  // models and the number of slots are known only once a profile is attached.
  cbPhoneModel = tarntCombo(tsSIP, "cbPhoneModel", {});
  cbExpansionModules = tarntCombo(tsSIP, "cbExpansionModules", {});
  stTotalLines = new QLabel(tsSIP);
  stTotalLines->setObjectName(QStringLiteral("stTotalLines"));
  cbSIPTransport = tarntCombo(tsSIP, "cbSIPTransport", {QStringLiteral("UDP"), QStringLiteral("TCP")});
  sipForm->addRow(QStringLiteral("Phone Model"), cbPhoneModel);
  sipForm->addRow(QStringLiteral("Number of Expansion Modules"), cbExpansionModules);
  sipForm->addRow(QStringLiteral("Total Number of lines"), stTotalLines);
  sipForm->addRow(QStringLiteral("SIP Transport"), cbSIPTransport);
  sip->addLayout(sipForm);
  auto* linesBox = new QGroupBox(QStringLiteral("Line numbers"), tsSIP);
  auto* linesLayout = new QVBoxLayout(linesBox);
  pvgRegNumbers = new TVedavoGrid(linesBox);
  pvgRegNumbers->setObjectName(QStringLiteral("pvgRegNumbers"));
  pvgRegNumbers->SetOptionOn(VelmGrid::pvgEditing, true);
  tarntColumn(pvgRegNumbers, 0, QStringLiteral(" Number"), 70);
  tarntColumn(pvgRegNumbers, 1, QStringLiteral(" Registration Expires"), 140);
  tarntColumn(pvgRegNumbers, 2, QStringLiteral(" Registrar Source"), 140);
  tarntColumn(pvgRegNumbers, 3, QStringLiteral("Voice Mail Ext."), 110);
  linesLayout->addWidget(pvgRegNumbers, 1);
  auto* lineButtons = new QHBoxLayout;
  btnAddLine = new QPushButton(QStringLiteral("Add New"), linesBox);
  btnAddLine->setObjectName(QStringLiteral("btnAddLine"));
  btnDeleteLine = new QPushButton(QStringLiteral("Delete"), linesBox);
  btnDeleteLine->setObjectName(QStringLiteral("btnDeleteLine"));
  lineButtons->addWidget(btnAddLine);
  lineButtons->addWidget(btnDeleteLine);
  lineButtons->addStretch(1);
  linesLayout->addLayout(lineButtons);
  // The line grid's pop-up: "Add New" (Insert) and "Delete" (Delete) while the grid has the focus.
  aAddLine = new QAction(QStringLiteral("Add New"), pvgRegNumbers);
  aAddLine->setObjectName(QStringLiteral("aAddLine"));
  aAddLine->setShortcut(QKeySequence(Qt::Key_Insert));
  aDeleteLine = new QAction(QStringLiteral("Delete"), pvgRegNumbers);
  aDeleteLine->setObjectName(QStringLiteral("aDeleteLine"));
  aDeleteLine->setShortcut(QKeySequence(Qt::Key_Delete));
  for (QAction* a : {aAddLine, aDeleteLine}) {
    // The shortcut acts only when the grid itself has the focus. While a cell editor has it,
    // Delete and Insert keep their meaning for the text being typed.
    a->setShortcutContext(Qt::WidgetShortcut);
    pvgRegNumbers->addAction(a);
  }
  pvgRegNumbers->setContextMenuPolicy(Qt::ActionsContextMenu);
  lblRegDetails = new QLabel(linesBox);
  lblRegDetails->setObjectName(QStringLiteral("lblRegDetails"));
  linesLayout->addWidget(lblRegDetails);
  pvgAddresses = new TVedavoGrid(linesBox);
  pvgAddresses->setObjectName(QStringLiteral("pvgAddresses"));
  pvgAddresses->SetOptionOn(VelmGrid::pvgEditing, true);
  tarntColumn(pvgAddresses, 0, QString(), 120);
  tarntColumn(pvgAddresses, 1, QStringLiteral("Address Source"), 130);
  tarntColumn(pvgAddresses, 2, QStringLiteral("Address"), 150);
  tarntColumn(pvgAddresses, 3, QStringLiteral("Port"), 70);
  linesLayout->addWidget(pvgAddresses, 1);
  sip->addWidget(linesBox, 1);
  // IP and provisioning
  QVBoxLayout* ip = page(tsIP, "tsIP", QStringLiteral("IP && Provisioning"));
  // The group box is kept in grpLAN so that EnDisableControls can enable it as a whole.
  QFormLayout* lan = tarntGroup(ip, tsIP, QStringLiteral("LAN"), &grpLAN);
  chbDHCP = new QCheckBox(QStringLiteral("DHCP"), tsIP);
  chbDHCP->setObjectName(QStringLiteral("chbDHCP"));
  edSubnetMask = tarntEdit(tsIP, "edSubnetMask");
  edDefaultGateway = tarntEdit(tsIP, "edDefaultGateway");
  lan->addRow(chbDHCP);
  lan->addRow(QStringLiteral("Subnet mask"), edSubnetMask);
  lan->addRow(QStringLiteral("Default Gateway"), edDefaultGateway);
  QFormLayout* servers = tarntGroup(ip, tsIP, QStringLiteral("Servers"));
  edPrimaryDNS = tarntEdit(tsIP, "edPrimaryDNS");
  edSecondaryDNS = tarntEdit(tsIP, "edSecondaryDNS");
  edNTP = tarntEdit(tsIP, "edNTP");
  servers->addRow(QStringLiteral("Primary DNS"), edPrimaryDNS);
  servers->addRow(QStringLiteral("Secondary DNS"), edSecondaryDNS);
  servers->addRow(QStringLiteral("NTP Server"), edNTP);
  QFormLayout* prov = tarntGroup(ip, tsIP, QStringLiteral("Provisioning"));
  cbProtocol = tarntCombo(tsIP, "cbProtocol", {QStringLiteral("TFTP"), QStringLiteral("FTP"), QStringLiteral("HTTP")});
  // The three radio buttons share tsIP as parent and thereby exclude each other. Moving one to
  // another parent would need an explicit button group.
  rbVelm = new QRadioButton(QStringLiteral("Velm"), tsIP);
  rbVelm->setObjectName(QStringLiteral("rbVelm"));
  rbFixed = new QRadioButton(QStringLiteral("Fixed"), tsIP);
  rbFixed->setObjectName(QStringLiteral("rbFixed"));
  rbDHCP = new QRadioButton(QStringLiteral("DHCP"), tsIP);
  rbDHCP->setObjectName(QStringLiteral("rbDHCP"));
  edServer = tarntEdit(tsIP, "edServer");
  spnPort = tarntSpin(tsIP, "spnPort", 1, 65535);
  auto* serverRow = new QHBoxLayout;
  serverRow->addWidget(rbVelm);
  serverRow->addWidget(rbFixed);
  serverRow->addWidget(edServer, 1);
  serverRow->addWidget(spnPort);
  serverRow->addWidget(rbDHCP);
  edPath = tarntEdit(tsIP, "edPath");
  edUserName = tarntEdit(tsIP, "edUserName");
  edPassword = tarntEdit(tsIP, "edPassword");
  edPassword->setEchoMode(QLineEdit::Password);
  edURLPreview = tarntEdit(tsIP, "edURLPreview");
  // The preview is derived from the other fields in UpdateProvisioningControls, so it is not open
  // for typing.
  edURLPreview->setReadOnly(true);
  stURLPreview = new QLabel(QStringLiteral("URL preview"), tsIP);
  prov->addRow(QStringLiteral("Protocol"), cbProtocol);
  prov->addRow(QStringLiteral("Server"), serverRow);
  prov->addRow(QStringLiteral("Path"), edPath);
  prov->addRow(QStringLiteral("User Name"), edUserName);
  prov->addRow(QStringLiteral("Password"), edPassword);
  prov->addRow(stURLPreview, edURLPreview);
  ip->addStretch(1);
  // Audio and RTP
  QVBoxLayout* audio = page(tsAudio, "tsAudio", QStringLiteral("Audio && RTP"));
  QFormLayout* dtmf = tarntGroup(audio, tsAudio, QStringLiteral("DTMF for RTP"));
  cbDTMF = tarntCombo(tsAudio, "cbDTMF", {QStringLiteral("Inband"), QStringLiteral("RFC 2833")});
  dtmf->addRow(QStringLiteral("DTMF"), cbDTMF);
  QFormLayout* codecs = tarntGroup(audio, tsAudio, QStringLiteral("Codecs"));
  QStringList codecNames;
  // The position in this list is used as the index into the profile's Codecs, both when a codec is
  // selected and when its values are stored. The two lists must keep the same order and length.
  for (const TAastraCodecRec& c : DefaultAastraCodecs()) codecNames << c.Name;
  cbCodec = tarntCombo(tsAudio, "cbCodec", codecNames);
  cbPriority = tarntCombo(tsAudio, "cbPriority", {QStringLiteral("High"), QStringLiteral("Medium"), QStringLiteral("Low")});
  chbSRTP = new QCheckBox(QStringLiteral("Voice encryption (SRTP)"), tsAudio);
  chbSRTP->setObjectName(QStringLiteral("chbSRTP"));
  codecs->addRow(QStringLiteral("Codec Name"), cbCodec);
  codecs->addRow(QStringLiteral("Priority"), cbPriority);
  spnPayload = tarntSpin(tsAudio, "spnPayload", 1, 500);
  spnPayload->setSuffix(QStringLiteral(" milliseconds"));
  // The payload size is shown for the selected codec but cannot be changed here; AudioChanged
  // writes the shown value back unaltered.
  spnPayload->setEnabled(false);
  codecs->addRow(QStringLiteral("Payload Size"), spnPayload);
  codecs->addRow(chbSRTP);
  QFormLayout* qos = tarntGroup(audio, tsAudio, QStringLiteral("Quality of Service: ToS/Diffserv"));
  cbRTPDSCP = tarntCombo(tsAudio, "cbRTPDSCP", tarntDscpNames());
  cbSIPDSCP = tarntCombo(tsAudio, "cbSIPDSCP", tarntDscpNames());
  qos->addRow(QStringLiteral("RTP DSCP"), cbRTPDSCP);
  qos->addRow(QStringLiteral("SIP DSCP"), cbSIPDSCP);
  QFormLayout* rings = tarntGroup(audio, tsAudio, QStringLiteral("Ring Tones"));
  cbRingTone = tarntCombo(tsAudio, "cbRingTone",
                          {QStringLiteral("Tone 1"), QStringLiteral("Tone 2"), QStringLiteral("Tone 3"),
                           QStringLiteral("Tone 4"), QStringLiteral("Tone 5"), QStringLiteral("Silent")});
  btnCadences = new QPushButton(QStringLiteral("Ad&vanced..."), tsAudio);
  btnCadences->setObjectName(QStringLiteral("btnCadences"));
  rings->addRow(QStringLiteral("Global Ring Tone"), cbRingTone);
  const QStringList cadenceNames{QStringLiteral("Cadence 1"), QStringLiteral("Cadence 2"), QStringLiteral("Cadence 3"),
                                 QStringLiteral("Cadence 4"), QStringLiteral("Cadence 5")};
  cbInternalCalls = tarntCombo(tsAudio, "cbInternalCalls", cadenceNames);
  cbExternalCalls = tarntCombo(tsAudio, "cbExternalCalls", cadenceNames);
  rings->addRow(QStringLiteral("Internal Calls"), cbInternalCalls);
  rings->addRow(QStringLiteral("External Calls"), cbExternalCalls);
  // Group and transferred calls keep their cadence options without showing them.
  cbGroupCalls = tarntCombo(tsAudio, "cbGroupCalls", cadenceNames);
  cbTransferredCalls = tarntCombo(tsAudio, "cbTransferredCalls", cadenceNames);
  rings->addRow(QStringLiteral("Group Calls"), cbGroupCalls);
  rings->addRow(QStringLiteral("Transferred Calls"), cbTransferredCalls);
  // The hidden lists still take part in FillControls and AudioChanged, so their stored options
  // survive an edit of the visible ones.
  rings->setRowVisible(cbGroupCalls, false);
  rings->setRowVisible(cbTransferredCalls, false);
  rings->addRow(QStringLiteral("Distinctive Ringing"), btnCadences);
  QFormLayout* amisc = tarntGroup(audio, tsAudio, QStringLiteral("Miscellaneous"));
  cbPagingInterrupt = tarntCombo(tsAudio, "cbPagingInterrupt", sNoYes);
  cbSilenceSuppression = tarntCombo(tsAudio, "cbSilenceSuppression", sNoYes);
  cbDHSG = tarntCombo(tsAudio, "cbDHSG", sNoYes);
  cbEarlyMedia = tarntCombo(tsAudio, "cbEarlyMedia", sNoYes);
  cbHandsfree = tarntCombo(tsAudio, "cbHandsfree",
                           {QStringLiteral("Speaker"), QStringLiteral("Headset"), QStringLiteral("Speaker/Headset"),
                            QStringLiteral("Headset/Speaker")});
  amisc->addRow(QStringLiteral("Early Media"), cbEarlyMedia);
  amisc->addRow(QStringLiteral("Allow paging to interrupt active calls"), cbPagingInterrupt);
  amisc->addRow(QStringLiteral("Handsfree Mode"), cbHandsfree);
  amisc->addRow(QStringLiteral("Silence Suppression"), cbSilenceSuppression);
  amisc->addRow(QStringLiteral("DHSG"), cbDHSG);
  audio->addStretch(1);
  // VLAN
  QVBoxLayout* vlan = page(tsVLAN, "tsVLAN", QStringLiteral("VLAN"));
  chbVLAN = new QCheckBox(QStringLiteral("VLAN Support"), tsVLAN);
  chbVLAN->setObjectName(QStringLiteral("chbVLAN"));
  // The check box stands outside grpVLAN on purpose: the group is disabled when VLAN support is
  // off, and the box has to stay usable to turn it on again.
  vlan->addWidget(chbVLAN);
  grpVLAN = new QWidget(tsVLAN);
  auto* vlanGroups = new QVBoxLayout(grpVLAN);
  vlanGroups->setContentsMargins(0, 0, 0, 0);
  QStringList cos;
  for (int i = 0; i < 8; ++i) cos << QString::number(i);
  QFormLayout* lanPort = tarntGroup(vlanGroups, grpVLAN, QStringLiteral("LAN Port"));
  spnVLANID = tarntSpin(grpVLAN, "spnVLANID", 1, 4096);
  cbCoSRTP = tarntCombo(grpVLAN, "cbCoSRTP", cos);
  cbCoSSIP = tarntCombo(grpVLAN, "cbCoSSIP", cos);
  cbCoSOther = tarntCombo(grpVLAN, "cbCoSOther", cos);
  lanPort->addRow(QStringLiteral("VLAN ID"), spnVLANID);
  lanPort->addRow(QStringLiteral("Voice (RTP)"), cbCoSRTP);
  lanPort->addRow(QStringLiteral("Call Control (SIP)"), cbCoSSIP);
  lanPort->addRow(QStringLiteral("Other"), cbCoSOther);
  QFormLayout* pcPort = tarntGroup(vlanGroups, grpVLAN, QStringLiteral("PC Port"));
  spnPCVLANID = tarntSpin(grpVLAN, "spnPCVLANID", 1, 4096);
  cbPCCoS = tarntCombo(grpVLAN, "cbPCCoS", cos);
  pcPort->addRow(QStringLiteral("VLAN ID"), spnPCVLANID);
  pcPort->addRow(QStringLiteral("Class of Service (CoS)"), cbPCCoS);
  vlan->addWidget(grpVLAN);
  vlan->addStretch(1);
  // Keys, Advanced
  page(tsKeys, "tsKeys", QStringLiteral("Keys"));
  QVBoxLayout* adv = page(tsAdvanced, "tsAdvanced", QStringLiteral("Advanced"));
  mConfig = new QPlainTextEdit(tsAdvanced);
  mConfig->setObjectName(QStringLiteral("mConfig"));
  mConfig->setLineWrapMode(QPlainTextEdit::NoWrap);
  adv->addWidget(mConfig);

  auto* lm = new TRegistrationNumbersMediator(this);
  lm->sourceCombo = new QComboBox(this);
  lm->sourceCombo->setObjectName(QStringLiteral("cbRegistarSource"));
  lm->sourceCombo->hide();
  linesMediator_.reset(lm);
  auto* am = new TAddressesMediator(this);
  am->sourceCombo = new QComboBox(this);
  am->sourceCombo->setObjectName(QStringLiteral("cbAddressSource"));
  am->sourceCombo->hide();
  cbIPs = new QComboBox(this);
  cbIPs->setObjectName(QStringLiteral("cbIPs"));
  cbIPs->hide();
  // Editors for grid cells, hidden until a mediator hands them to a grid. They are shared by the
  // rows of a column, so limits that vary by row are set when an edit starts.
  auto spin = [this](const char* name, int lo, int hi) {
    auto* s = new QSpinBox(this);
    s->setObjectName(QLatin1String(name));
    s->setRange(lo, hi);
    s->hide();
    return s;
  };
  spnNumber = spin("spnNumber", 1, 65535);
  seRegistrationExpires = spin("seRegistrationExpires", 0, 86400);
  spnAddressPort = spin("spnAddressPort", 1025, 65535);
  am->ipCombo = cbIPs;
  addressMediator_.reset(am);
  // An in-cell editor of a grid left for another control keeps what was typed.
  focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    // No widget lost the focus, or the frame is not on show, so there is no cell edit to finish.
    if (!old || !isVisible()) return;
    std::initializer_list<TVedavoGrid*> own{pvgRegNumbers, pvgAddresses};
    std::vector<TVedavoGrid*> grids(own);
    if (KeysFrame) {
      grids.push_back(KeysFrame->pvgSoftKeys);
      grids.push_back(KeysFrame->pvgExpansionModule);
    }
    for (TVedavoGrid* g : grids) {
      // The search is for the grid whose open editor has just lost the focus. The grid itself
      // losing the focus is no such case.
      if (old == g || !g->isAncestorOf(old) || !g->EditorMode()) continue;
      // The edit goes on when the focus left the application, stayed with the grid or one of its
      // children, or went to the top-level window.
      if (!now || now == g || g->isAncestorOf(now) || now == window()) return;
      if (now->window()->windowFlags().testFlag(Qt::Popup)) return;  // a combo editor's list
      if (old->isAncestorOf(now) || now->isAncestorOf(old)) return;  // a spin edit and its inner part
      // Return makes the editor store its text the same way as when the user presses the key; the
      // editor is hidden afterwards. Hiding it first would leave no editor to take the key.
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(old, &enter);
      g->HideEditor();
      return;
    }
  });
}

TTarnTBaseProfileFrame::~TTarnTBaseProfileFrame() {
  // The connection would otherwise last until the QObject base is destroyed. Focus changes while
  // the child widgets are being deleted could then run the handler on members that no longer
  // exist.
  QObject::disconnect(focusWatch_);
  // The mediators are owned by this object and die before the child grids do, so the grids must
  // not keep pointing to them.
  pvgRegNumbers->SetMediator(nullptr);
  pvgAddresses->SetMediator(nullptr);
}

TTarnTBaseProfileProxy* TTarnTBaseProfileFrame::GetProfileProxy() const {
  // Null when no proxy is set or it is of another type. Methods that can run before a profile is
  // attached check for this; the change handlers do not.
  return dynamic_cast<TTarnTBaseProfileProxy*>(PluginObjectProxy());
}

bool TTarnTBaseProfileFrame::FrameReadOnly() const {
  const TTarnTBaseProfileProxy* p = GetProfileProxy();
  // Three separate reasons close the frame: the host's flag, the default profile, which is not
  // editable, and the user's missing right to modify. Handlers ask each time, since the profile
  // shown can change.
  return HasFlag(pffReadOnly) || (p && p->IsDefault) || !DPS_CanModify(Container());
}

bool TTarnTBaseProfileFrame::ValidateSetModified() {
  // A read-only frame answers true without calling the base class, so nothing is marked as
  // modified and the caller sees no failed validation.
  return FrameReadOnly() || TPluginProfileFrame::ValidateSetModified();
}

TFrameHelperClass TTarnTBaseProfileFrame::GetFrameHelperClass() const { return &tarntMakeHelper; }

// The address grid and the line buttons act on this line. It is null without a profile, with an
// empty list or with no current row, and callers must expect that.
TRegNumber* TTarnTBaseProfileFrame::CurrentRegNumber() const {
  TTarnTBaseProfileProxy* p = GetProfileProxy();
  if (!p) return nullptr;
  const int row = pvgRegNumbers->DataRow();
  const TRegistrationNumbers& l = p->SIPSettings.RegistrationNumbers;
  return row >= 0 && row < l.Count() ? l.GetNumber(row) : nullptr;
}

void TTarnTBaseProfileFrame::CloseGridEditors() {
  std::vector<TVedavoGrid*> grids{pvgRegNumbers, pvgAddresses};
  if (KeysFrame) {
    grids.push_back(KeysFrame->pvgSoftKeys);
    grids.push_back(KeysFrame->pvgExpansionModule);
  }
  // Leaving editor mode stores what was typed, so this can change the settings. It must come
  // before code that reads them, such as the export to text, and must not run in the middle of a
  // store.
  for (TVedavoGrid* g : grids)
    if (g->EditorMode()) g->SetEditorMode(false);
}

void TTarnTBaseProfileFrame::StartupControls() {
  pvgRegNumbers->SetMediator(linesMediator_.get());
  pvgAddresses->SetMediator(addressMediator_.get());
  // An edit that may start tells the host the profile is being changed.
  pvgRegNumbers->OnStartEdit = [this](TVedavoGrid*, int tag, VelmGrid::TRowData d, bool& allow) {
    TTarnTBaseProfileProxy* p = GetProfileProxy();
    int row = -1;
    // The row is found again from the object because the callback gets data, not a position. If it
    // is not found, -1 makes LineCellEditable refuse the edit.
    for (int i = 0; p && i < p->GetRegNumberCount(); ++i)
      if (p->SIPSettings.RegistrationNumbers.GetNumber(i) == d) row = i;
    allow = LineCellEditable(row, tag);
    if (allow && !SilentMode()) UpdateModifiedState(true);
  };
  pvgAddresses->OnStartEdit = [this](TVedavoGrid*, int tag, VelmGrid::TRowData d, bool& allow) {
    // Column 0 is excluded here because AddressCellEditable accepts it for redundancy lines, yet
    // the titles are fixed text.
    allow = tag != 0 && AddressCellEditable(static_cast<int>(reinterpret_cast<std::intptr_t>(d)) - 1, tag);
    if (allow && !SilentMode()) UpdateModifiedState(true);
  };
  pvgRegNumbers->OnCurrentCellChanged = [this](TVedavoGrid*) {
    const TRegNumber* l = CurrentRegNumber();
    lblRegDetails->setText(l ? QStringLiteral("Registration details for line number:  %1").arg(l->Number) : QString());
    // The address grid belongs to the current line, so it is recounted and redrawn. The Delete
    // button depends on the line's source, which is why the controls are updated too.
    pvgAddresses->UpdateRowCount();
    pvgAddresses->viewport()->update();
    EnDisableControls();
  };
  // Keeps the Advanced text and the other tabs in step. Leaving Advanced parses the text into the
  // settings and refills the controls; entering it writes the settings into the library and reads
  // the text back. previousTab_ is needed because the signal carries just the new index.
  connect(pcMain, &QTabWidget::currentChanged, this, [this](int index) {
    if (SilentMode()) {
      previousTab_ = index;
      return;
    }
    TTarnTBaseProfileProxy* p = GetProfileProxy();
    const int advanced = pcMain->indexOf(tsAdvanced);
    const bool ro = FrameReadOnly();
    std::optional<qtvcl::TWaitCursor> wait;  // reloading the controls takes a moment
    if (index != advanced) wait.emplace();
    if (previousTab_ == advanced && index != advanced && !ro) {
      // A text the library refuses keeps the user on the Advanced tab. Going back is done in
      // silent mode so that this handler does not treat it as another change of tab.
      if (!p->SetConfigBodyToDLL(mConfig->toPlainText())) {
        PushSilentMode(true);
        pcMain->setCurrentIndex(advanced);
        PopSilentMode();
        previousTab_ = advanced;
        return;
      }
      // The controls are refilled from settings just parsed, so their change handlers must not
      // write values back halfway through.
      PushSilentMode(true);
      p->GetConfigFromDLL();
      FillControls();
      PopSilentMode();
    }
    if (index == advanced) {
      if (!ro) {
        CloseGridEditors();  // the text takes what is still typed into a cell
        // The settings have to reach the library before the text is read from it, or the tab would
        // show the configuration as it was before the latest edits.
        p->SetConfigToDLL();
        p->GetConfigBodyFromDLL();
      }
      PushSilentMode(true);
      mConfig->setPlainText(p->Body());
      PopSilentMode();
    }
    // The number of key tabs depends on the model and module count, which may have changed on the
    // SIP tab.
    if (index == pcMain->indexOf(tsKeys) && KeysFrame) KeysFrame->UpdateKeyTabControls();
    // The profile is to be saved from the typed text while the Advanced tab is open, and from the
    // settings on the other tabs.
    p->SetSaveAsText(index == advanced);
    previousTab_ = index;
  });
  connect(mConfig, &QPlainTextEdit::textChanged, this, [this] {
    if (SilentMode()) return;
    TTarnTBaseProfileProxy* p = GetProfileProxy();
    // The body follows each keystroke, so validation sees the current text. It reaches the other
    // tabs' settings when the user leaves this one.
    p->SetBody(mConfig->toPlainText());
    if (Validate() && Container()) Container()->SetConflict(clvNone, ckdLogical, "No conflicts found");
    UpdateModifiedState(true);
  });
  for (QLineEdit* e : {edLocalAdminPass, edLocalUserPass})
    connect(e, &QLineEdit::textEdited, this, [this] { GeneralChanged(); });
  for (QComboBox* c : {cbDirectedCallPickup, cbPlayRingSplash, cbMissedCalls, cbBacklight, cbDisplayTo, cbAutoAnswer,
                       cbMuteIntercom, cbSendSyslog})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { GeneralChanged(); });
  connect(spnBLF, &QSpinBox::valueChanged, this, [this] { GeneralChanged(); });
  for (QComboBox* c : {cbLanguage, cbDialTone, cbTimeZone, cbTimeFormat, cbDateFormat})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { RegionalChanged(); });
  connect(cbPhoneModel, &QComboBox::currentIndexChanged, this, [this] { ModelChanged(); });
  connect(cbExpansionModules, &QComboBox::currentIndexChanged, this, [this] {
    if (SilentMode() || cbExpansionModules->currentIndex() < 0) return;
    TTarnTBaseProfileProxy* p = GetProfileProxy();
    // The items are the numbers 0 to Slots in order, so the index is the count itself. The total
    // number of lines is worked out again afterwards.
    p->SIPSettings.ExpansionCount = static_cast<std::uint16_t>(cbExpansionModules->currentIndex());
    p->UpdateNumberOfLines();
    ValidateSetModified();
  });
  connect(cbSIPTransport, &QComboBox::currentIndexChanged, this, [this] {
    if (SilentMode()) return;
    GetProfileProxy()->SIPSettings.SetSIPTransport(tarntValue(cbSIPTransport) == 1 ? stTCP : stUDP);
    RefreshLines();
    ValidateSetModified();
  });
  RedundancyFrame->SetOnChange([this](TBasePluginSettingsFrame*) {
    if (SilentMode()) return;
    // The failover settings own a registration line, so the line list is synchronised before the
    // grid is refreshed from it.
    GetProfileProxy()->SyncRedundancyConfig();
    RefreshLines();
    ValidateSetModified();
  });
  connect(btnAddLine, &QPushButton::clicked, this, [this] { AddLine(); });
  connect(aAddLine, &QAction::triggered, this, [this] { AddLine(); });
  connect(aDeleteLine, &QAction::triggered, this, [this] { DeleteLine(); });
  connect(btnDeleteLine, &QPushButton::clicked, this, [this] { DeleteLine(); });
  connect(chbDHCP, &QCheckBox::toggled, this, [this] { IPChanged(false); });
  for (QLineEdit* e : {edSubnetMask, edDefaultGateway, edPrimaryDNS, edSecondaryDNS, edNTP, edServer, edPath,
                       edUserName, edPassword})
    connect(e, &QLineEdit::textEdited, this, [this] { IPChanged(false); });
  connect(spnPort, &QSpinBox::valueChanged, this, [this] { IPChanged(false); });
  connect(cbProtocol, &QComboBox::currentIndexChanged, this, [this] { IPChanged(true); });
  for (QRadioButton* r : {rbVelm, rbFixed, rbDHCP})
    connect(r, &QRadioButton::toggled, this, [this, r](bool on) {
      // Choosing one radio button also switches another off, which gives two signals; the one for
      // the button turned on is enough. The argument allows IPChanged to set a standard port,
      // which it is not asked to do for DHCP.
      if (on) IPChanged(r != rbDHCP);
    });
  connect(cbCodec, &QComboBox::currentIndexChanged, this, [this] {
    // There is no early exit for silent mode here: priority and payload must match the selected
    // codec however it was selected, because AudioChanged writes them into that codec. Silent mode
    // is switched on so that filling them does not count as an edit.
    PushSilentMode(true);
    const TAastraCodecRec& c = GetProfileProxy()->AudioAndRTPSettings.Codecs[static_cast<std::size_t>(tarntValue(cbCodec))];
    tarntSetIndex(cbPriority, c.Priority);
    spnPayload->setValue(c.PTime);
    PopSilentMode();
  });
  connect(cbEarlyMedia, &QComboBox::currentIndexChanged, this, [this] {
    if (SilentMode()) return;
    GetProfileProxy()->SupportsEarlyMedia = tarntValue(cbEarlyMedia) == 1;
    ValidateSetModified();
  });
  connect(cbHandsfree, &QComboBox::currentIndexChanged, this, [this] { GeneralChanged(); });
  for (QComboBox* c : {cbDTMF, cbPriority, cbRTPDSCP, cbSIPDSCP, cbRingTone, cbPagingInterrupt, cbSilenceSuppression,
                       cbDHSG, cbInternalCalls, cbExternalCalls, cbGroupCalls, cbTransferredCalls})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { AudioChanged(); });
  connect(chbSRTP, &QCheckBox::toggled, this, [this] { AudioChanged(); });
  connect(chbVLAN, &QCheckBox::toggled, this, [this] { VLANChanged(); });
  for (QSpinBox* sp : {spnVLANID, spnPCVLANID}) connect(sp, &QSpinBox::valueChanged, this, [this] { VLANChanged(); });
  for (QComboBox* c : {cbCoSRTP, cbCoSSIP, cbCoSOther, cbPCCoS})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { VLANChanged(); });
  connect(btnCadences, &QPushButton::clicked, this, [this] {
    TTarnTBaseProfileProxy* p = GetProfileProxy();
    TTarnTCadencesForm form(this);
    form.SetCadences(p->AudioAndRTPSettings.Cadences);
    // The form works on its own copy of the cadences, so leaving it with Cancel or Esc changes
    // nothing in the profile.
    if (qtvcl::DialogRunner::ExecModal(&form) != QDialog::Accepted) return;
    form.GetCadences(p->AudioAndRTPSettings.Cadences);
    ValidateSetModified();
  });
}

void TTarnTBaseProfileFrame::InitControls() {
  TPluginProfileFrame::InitControls();
  TTarnTBaseProfileProxy* p = GetProfileProxy();
  p->SetContainer(Container());
  p->OnUpdateNumberOfLines = [this](TTarnTBaseProfileProxy* proxy) {
    stTotalLines->setText(QString::number(proxy->DynNumberOfLines()));
  };
  // The proxy asks for this before it checks the profile, so that text still in a cell takes part
  // in the check.
  p->OnBeforeCheck = [this](TTarnTBaseProfileProxy*) {
    // While an editor stores its value the editors close once that is done (closing one now
    // would store the value again, and again).
    if (StoringCell > 0 || (KeysFrame && KeysFrame->StoringCell > 0))
      QTimer::singleShot(0, this, [this] { CloseGridEditors(); });
    else
      CloseGridEditors();
  };
  p->OnModelChanged = [this](TTarnTBaseProfileProxy*) { EnDisableControls(); };
  pcMain->setCurrentIndex(0);
  previousTab_ = 0;
  // The system's addresses are fetched once per frame; later calls of InitControls reuse the list.
  if (cbIPs->count() == 0) {
    QStringList addresses;
    DPS_GetAllIPAddresses(Container(), addresses);
    cbIPs->addItems(addresses);
  }
  // The key frame keeps pointers to the profile proxy and its key settings, so it is built anew
  // for the profile now attached. Reusing the old one could leave it pointing to a proxy that is
  // gone.
  delete KeysFrame;
  KeysFrame = new TTarnTKeyProvisioningFrame(tsKeys, this, p, &p->TarnTKeySettings());
  tsKeys->layout()->addWidget(KeysFrame);
  KeysFrame->SetReadOnly(FrameReadOnly());
  // The failover settings: a sub-frame that was hidden (the system was in no network of systems
  // when the frame last showed a profile) starts from the default failover node when it shows.
  const bool redundancy = p->CanConfigureRedundancy();
  // The reset applies on the change from hidden to shown. If the section was visible the last
  // time, the settings are left as they are.
  const bool justShown = redundancy && !redundancyShown_;
  redundancyShown_ = redundancy;
  RedundancyFrame->setVisible(redundancy);
  RedundancyFrame->SetReadOnly(FrameReadOnly());
  if (redundancy) {
    if (justShown) p->ResetRedundancy();
    RedundancyFrame->InitControls();
    RedundancyFrame->UpdateControls();
  }
  // The synchronisation may change the registration lines, so it comes before FillControls puts
  // them into the grid.
  p->SyncRedundancyConfig();
  FillControls();
  // The Aastra module shows no intercom or syslog selectors.
  const bool aastra = DPNameText(p->GetDeviceType()) == QByteArrayLiteral("Aastra");
  for (QWidget* w : std::initializer_list<QWidget*>{stAutoAnswer, cbAutoAnswer, stMuteIntercom, cbMuteIntercom,
                                                     stSendSyslog, cbSendSyslog})
    w->setVisible(!aastra);
  p->UpdateNumberOfLines();
  // Voice encryption depends on the system's platform. Where it is not available, the setting
  // itself is cleared along with the box, so that a stored true is not kept invisibly.
  if (!DPS_GetVelmPlatform(Container())) {
    p->AudioAndRTPSettings.SRTP = false;
    chbSRTP->setChecked(false);
    chbSRTP->setEnabled(false);
  }
  if (!p->BodyValid()) {
    // The stored text is not valid: shown as it is on the Advanced tab.
    mConfig->setPlainText(p->Body());
    pcMain->setCurrentIndex(pcMain->indexOf(tsAdvanced));
    // The remembered tab must agree with the one now shown, so that leaving it is recognised as
    // leaving Advanced and the corrected text is parsed.
    previousTab_ = pcMain->currentIndex();
    p->SetSaveAsText(true);
  }
}

// Copies the profile's settings into the widgets. Many of these calls emit change signals whose
// handlers write a whole group back to the profile, so it belongs in silent mode; otherwise the
// first widget set would store the old contents of those after it.
void TTarnTBaseProfileFrame::FillControls() {
  TTarnTBaseProfileProxy* p = GetProfileProxy();
  const TGeneralSettings& g = p->GeneralSettings;
  edLocalUserPass->setText(g.LocalUserPassword);
  edLocalAdminPass->setText(g.LocalAdminPassword);
  tarntSetIndex(cbDirectedCallPickup, g.DirectCallPickup);
  tarntSetIndex(cbPlayRingSplash, g.PlayRingSplash);
  spnBLF->setValue(g.BLFSubscriptionPeriod);
  // The setting is stored as "disabled" while the list asks for "enabled", so the value is
  // inverted here and again in GeneralChanged.
  tarntSetIndex(cbMissedCalls, g.MissedCallsIndicatorDisabled ? 0 : 1);
  tarntSetIndex(cbBacklight, g.Backlight);
  tarntSetIndex(cbMuteIntercom, g.MuteIntercomCalls);
  tarntSetIndex(cbSendSyslog, p->SyslogIfNotRegistered);
  const TDPOptionValue* display = p->Options.FindByTag(POT_displayToFrom);
  // When the option is missing the list shows its default, here 1. The defaults used in this
  // method must equal those passed to GetOrCreate in GeneralChanged and AudioChanged.
  tarntSetIndex(cbDisplayTo, display ? (display->Value != 0) : 1);
  const TDPOptionValue* aa = p->Options.FindByTag(POT_AutoAnswerIntercomCalls);
  tarntSetIndex(cbAutoAnswer, aa ? (aa->Value != 0) : 0);
  const TRegionalSettings& r = p->RegionalSettings;
  // The model's languages; a custom one (a language file of its own) is not offered and shows
  // as "Custom" without a selection.
  cbLanguage->clear();
  // Unsupported languages are left out, so an item's position may differ from the language number.
  // The number is stored as the item's data.
  for (int l = 0; l < alCustom; ++l)
    if (IsLanguageSupported(p->Model(), static_cast<TAastraLanguages>(l)))
      cbLanguage->addItem(QLatin1String(kAastraLanguageNames[l]), l);
  cbLanguage->setPlaceholderText(QStringLiteral("Custom"));
  tarntSetIndex(cbLanguage, r.Language);
  tarntSetIndex(cbDialTone, r.Country);
  tarntSetIndex(cbTimeZone, r.TimeZone);
  tarntSetIndex(cbTimeFormat, r.TimeFormat);
  tarntSetIndex(cbDateFormat, r.DateFormat);
  cbPhoneModel->clear();
  for (int m = 0; m < kAastraModelCount; ++m)
    if (p->IsSupportedModel(static_cast<TAastraModels>(m))) cbPhoneModel->addItem(QLatin1String(kAastraModels[m].Name), m);
  tarntSetIndex(cbPhoneModel, p->Model());
  cbExpansionModules->clear();
  // With three slots the list runs from 0 to 3, so it has one entry more than the model has slots.
  for (int i = 0; i <= p->GetCurrentModelInfo().Slots; ++i) cbExpansionModules->addItem(QString::number(i), i);
  cbExpansionModules->setCurrentIndex(p->SIPSettings.ExpansionCount);
  tarntSetIndex(cbSIPTransport, p->SIPSettings.SIPTransport);
  const TIPAndProvSettings& ipp = p->IPAndProvSettings;
  chbDHCP->setChecked(ipp.EnableDHCP);
  edSubnetMask->setText(ipp.SubnetMask);
  edDefaultGateway->setText(ipp.DefaultGateway);
  edPrimaryDNS->setText(ipp.PrimaryDNS);
  edSecondaryDNS->setText(ipp.SecondaryDNS);
  edNTP->setText(ipp.NTPServer);
  tarntSetIndex(cbProtocol, ipp.Protocol);
  rbVelm->setChecked(ipp.ServerSource == ssVelm);
  rbFixed->setChecked(ipp.ServerSource == ssFixed);
  rbDHCP->setChecked(ipp.ServerSource == ssDHCP);
  // The server name is shown for a fixed server; for the other sources the field is blank, as the
  // address does not come from the user.
  edServer->setText(ipp.ServerSource == ssFixed ? ipp.Server : QString());
  // The system's own server has its fixed port and path.
  if (ipp.ServerSource != ssVelm) {
    spnPort->setValue(ipp.Port);
    edPath->setText(ipp.Path);
  } else {
    edPath->clear();
  }
  edUserName->setText(ipp.UserName);
  edPassword->setText(ipp.Password);
  const TAudioAndRTPSettings& a = p->AudioAndRTPSettings;
  tarntSetIndex(cbDTMF, a.RFC2833);
  // The first codec is selected again after a refill, so the priority and payload that follow are
  // those of entry 0.
  cbCodec->setCurrentIndex(0);
  tarntSetIndex(cbPriority, a.Codecs[0].Priority);
  spnPayload->setValue(a.Codecs[0].PTime);
  tarntSetIndex(cbEarlyMedia, p->SupportsEarlyMedia);
  tarntSetIndex(cbHandsfree, g.Handsfree);
  const TDPOptionValue* internal = p->Options.FindByTag(POT_DistinctiveRingtones_Internal);
  tarntSetIndex(cbInternalCalls, internal ? internal->Value : 1);
  const TDPOptionValue* external = p->Options.FindByTag(POT_DistinctiveRingtones_External);
  tarntSetIndex(cbExternalCalls, external ? external->Value : 0);
  const TDPOptionValue* group = p->Options.FindByTag(POT_DistinctiveRingtones_Group);
  tarntSetIndex(cbGroupCalls, group ? group->Value : 0);
  const TDPOptionValue* transferred = p->Options.FindByTag(POT_DistinctiveRingtones_Trasferred);
  tarntSetIndex(cbTransferredCalls, transferred ? transferred->Value : 0);
  chbSRTP->setChecked(a.SRTP);
  tarntSetIndex(cbRTPDSCP, a.RTPDSCP);
  tarntSetIndex(cbSIPDSCP, a.SIPDSCP);
  tarntSetIndex(cbRingTone, a.RingTone);
  tarntSetIndex(cbPagingInterrupt, a.AllowInteruption);
  const TDPOptionValue* silence = p->Options.FindByTag(POT_SilenceSuppression);
  tarntSetIndex(cbSilenceSuppression, silence ? (silence->Value != 0) : 0);
  tarntSetIndex(cbDHSG, a.DHSG);
  const TVLANSettings& v = p->VLANSettings;
  chbVLAN->setChecked(v.Support);
  spnVLANID->setValue(v.VLANID);
  spnPCVLANID->setValue(v.PCVLANID);
  tarntSetIndex(cbCoSRTP, v.RTP);
  tarntSetIndex(cbCoSSIP, v.SIP);
  tarntSetIndex(cbCoSOther, v.Other);
  tarntSetIndex(cbPCCoS, v.PCCoS);
  RefreshLines();
  if (KeysFrame) KeysFrame->UpdateKeyTabControls();
  // Runs last because it reads the protocol and the radio buttons set above.
  UpdateProvisioningControls();
}

void TTarnTBaseProfileFrame::DoneControls() {
  // The key frame refers to the profile proxy, so it is removed when the frame lets go of the
  // profile. The null pointer is tested by CloseGridEditors and the focus handler.
  delete KeysFrame;
  KeysFrame = nullptr;
}

// Sets what can be used for the current profile, model and line. It just sets widget states and
// stores nothing, so it can be called after each change.
void TTarnTBaseProfileFrame::EnDisableControls() {
  TPluginProfileFrame::EnDisableControls();
  TTarnTBaseProfileProxy* p = GetProfileProxy();
  if (!p) return;
  pcMain->setTabVisible(pcMain->indexOf(tsKeys), p->IsKeysSupported());  // models without keys have no Keys tab
  // The DHSG row only for the models that have the setting.
  if (auto* form = qobject_cast<QFormLayout*>(cbDHSG->parentWidget()->layout()))
    form->setRowVisible(cbDHSG, SupportsDHSG(p->Model()));
  const bool ro = FrameReadOnly();
  for (QWidget* page : {tsGeneral, tsRegional, tsIP, tsAudio, tsVLAN})
    for (QWidget* w : page->findChildren<QWidget*>())
      if (qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w) ||
          qobject_cast<QSpinBox*>(w))
        if (ro) w->setEnabled(false);
  if (ro) {
    cbPhoneModel->setEnabled(false);
    cbExpansionModules->setEnabled(false);
    cbSIPTransport->setEnabled(false);
  } else {
    // A list with a single model offers no choice and is therefore closed.
    cbPhoneModel->setEnabled(cbPhoneModel->count() > 1);
    cbExpansionModules->setEnabled(p->GetCurrentModelInfo().Slots > 0);
  }
  const bool backlight = HasBacklightSetting(p->Model());
  stBacklight->setEnabled(backlight);
  cbBacklight->setEnabled(!ro && backlight);
  // Muting applies to intercom calls that are answered automatically, so the list opens when
  // auto-answer is on. GeneralChanged resets the value when it is turned off.
  cbMuteIntercom->setEnabled(!ro && tarntValue(cbAutoAnswer) == 1);
  btnAddLine->setEnabled(!ro);
  const TRegNumber* cur = CurrentRegNumber();
  // The line that registers with the system and the redundancy line cannot be deleted. The action
  // behind the Delete key copies the button's state below, which keeps both ways in step.
  btnDeleteLine->setEnabled(!ro && cur && cur->RegistrarSource != asExternalAddress && cur->RegistrarSource != asRedundancy);
  aAddLine->setEnabled(btnAddLine->isEnabled());
  aDeleteLine->setEnabled(btnDeleteLine->isEnabled());
  btnCadences->setEnabled(!ro);
  mConfig->setReadOnly(ro);
  if (!ro) {
    grpLAN->setEnabled(true);
    // Mask and gateway are given by hand only when the phone does not use DHCP.
    edSubnetMask->setEnabled(!chbDHCP->isChecked());
    edDefaultGateway->setEnabled(!chbDHCP->isChecked());
    grpVLAN->setEnabled(chbVLAN->isChecked());
  }
}

// The protocol list has no "HTTPS": a stored HTTPS shows no selection and stays as it is.
int TTarnTBaseProfileFrame::ShownProtocol() {
  return cbProtocol->currentIndex() < 0 ? int(GetProfileProxy()->IPAndProvSettings.Protocol) : tarntValue(cbProtocol);
}

// Limits the server source to what the protocol supports and then sets the fields that depend on
// both. TFTP allows the system, a fixed server or DHCP; HTTP allows the system or a fixed server;
// FTP and HTTPS allow a fixed server. It also stores the resulting source in the settings.
void TTarnTBaseProfileFrame::UpdateProvisioningControls() {
  if (FrameReadOnly()) return;
  const int protocol = ShownProtocol();
  const bool ftp = protocol == dptFTP, http = protocol == dptHTTP || protocol == dptHTTPS;
  PushSilentMode(true);
  rbVelm->setEnabled(protocol == dptTFTP || protocol == dptHTTP);
  rbDHCP->setEnabled(protocol == dptTFTP);
  if (rbVelm->isChecked() && !rbVelm->isEnabled() && rbDHCP->isEnabled()) rbDHCP->setChecked(true);
  // Going from HTTP with the system's server to FTP disables both other buttons, so Fixed is
  // chosen. Silent mode keeps this correction from starting IPChanged again.
  if (!rbVelm->isEnabled() && !rbDHCP->isEnabled()) rbFixed->setChecked(true);
  if (!rbVelm->isChecked() && !rbFixed->isChecked() && !rbDHCP->isChecked()) rbFixed->setChecked(true);
  PopSilentMode();
  TIPAndProvSettings& ipp = GetProfileProxy()->IPAndProvSettings;
  // The source is stored before the preview below is built, because the proxy builds the address
  // from its settings and not from the buttons.
  ipp.ServerSource = rbVelm->isChecked() ? ssVelm : rbFixed->isChecked() ? ssFixed : ssDHCP;
  edUserName->setEnabled(ftp);
  edPassword->setEnabled(ftp);
  edPath->setEnabled(http && rbFixed->isChecked());
  spnPort->setEnabled(http && rbFixed->isChecked());
  edServer->setEnabled(rbFixed->isChecked());
  const QString url = GetProfileProxy()->GetProvisioingUrl();
  edURLPreview->setText(url);
  // Some combinations give no address; the preview and its label are then hidden together.
  edURLPreview->setVisible(!url.isEmpty());
  stURLPreview->setVisible(!url.isEmpty());
}

void TTarnTBaseProfileFrame::GeneralChanged() {
  if (SilentMode()) return;
  TTarnTBaseProfileProxy* p = GetProfileProxy();
  TGeneralSettings& g = p->GeneralSettings;
  // Muting without auto-answer has no meaning, so the list is put back to No before its value is
  // read below.
  if (tarntValue(cbAutoAnswer) != 1 && tarntValue(cbMuteIntercom) == 1) {
    PushSilentMode(true);
    tarntSetIndex(cbMuteIntercom, 0);
    PopSilentMode();
  }
  g.LocalUserPassword = edLocalUserPass->text();
  g.LocalAdminPassword = edLocalAdminPass->text();
  g.DirectCallPickup = tarntValue(cbDirectedCallPickup) == 1;
  g.PlayRingSplash = tarntValue(cbPlayRingSplash) == 1;
  g.BLFSubscriptionPeriod = spnBLF->value();
  g.MissedCallsIndicatorDisabled = tarntValue(cbMissedCalls) == 0;
  g.MuteIntercomCalls = tarntValue(cbMuteIntercom) == 1;
  // With nothing selected the stored value could not be shown in the list. It is kept, since
  // tarntValue would return 0 and replace it.
  if (cbBacklight->currentIndex() >= 0) g.Backlight = static_cast<TBacklightType>(tarntValue(cbBacklight));
  if (cbHandsfree->currentIndex() >= 0) g.Handsfree = static_cast<THandsfreeType>(tarntValue(cbHandsfree));
  p->SyslogIfNotRegistered = tarntValue(cbSendSyslog) == 1;
  p->Options.GetOrCreate(POT_displayToFrom, 1)->Value = tarntValue(cbDisplayTo);
  p->Options.GetOrCreate(POT_AutoAnswerIntercomCalls, 0)->Value = tarntValue(cbAutoAnswer);
  EnDisableControls();
  ValidateSetModified();
}

void TTarnTBaseProfileFrame::RegionalChanged() {
  if (SilentMode()) return;
  TRegionalSettings& r = GetProfileProxy()->RegionalSettings;
  // A custom language is not in the list and shows as no selection, so an empty selection means
  // that the custom language stays.
  r.Language = cbLanguage->currentIndex() < 0 ? alCustom : static_cast<TAastraLanguages>(tarntValue(cbLanguage));
  r.Country = static_cast<TAastraCountries>(tarntValue(cbDialTone));
  r.TimeZone = tarntValue(cbTimeZone);
  r.TimeFormat = tarntValue(cbTimeFormat) == 1 ? atf24 : atf12;
  r.DateFormat = tarntValue(cbDateFormat);
  ValidateSetModified();
}

// Stores the IP and provisioning fields as a group. The argument is true when protocol or server
// source has changed, in which case the port may be set to the protocol's standard one.
void TTarnTBaseProfileFrame::IPChanged(bool protocolOrSource) {
  if (SilentMode()) return;
  TIPAndProvSettings& ipp = GetProfileProxy()->IPAndProvSettings;
  ipp.EnableDHCP = chbDHCP->isChecked();
  ipp.SubnetMask = edSubnetMask->text();
  ipp.DefaultGateway = edDefaultGateway->text();
  ipp.PrimaryDNS = edPrimaryDNS->text();
  ipp.SecondaryDNS = edSecondaryDNS->text();
  ipp.NTPServer = edNTP->text();
  ipp.Protocol = static_cast<TDownloadProtocolType>(ShownProtocol());
  ipp.Server = edServer->text();
  // This first call settles which server source is allowed with the new protocol, and the port
  // rule that follows tests that source.
  UpdateProvisioningControls();
  if (protocolOrSource && ipp.ServerSource == ssFixed && (ipp.Protocol == dptHTTP || ipp.Protocol == dptHTTPS)) {
    PushSilentMode(true);
    // A fixed server starts at port 80 for HTTP and 443 for HTTPS. This happens on a change of
    // protocol or source and not on other edits, so a port typed by the user is kept while the
    // path is being edited.
    spnPort->setValue(ipp.Protocol == dptHTTP ? 80 : 443);
    PopSilentMode();
  }
  ipp.Path = edPath->text();
  ipp.UserName = edUserName->text();
  ipp.Password = edPassword->text();
  ipp.Port = static_cast<std::uint16_t>(spnPort->value());
  // The second call is needed because path, user name, password and port have just been stored,
  // and the preview has to show them.
  UpdateProvisioningControls();
  EnDisableControls();
  ValidateSetModified();
}

void TTarnTBaseProfileFrame::AudioChanged() {
  if (SilentMode()) return;
  TTarnTBaseProfileProxy* p = GetProfileProxy();
  TAudioAndRTPSettings& a = p->AudioAndRTPSettings;
  a.RFC2833 = tarntValue(cbDTMF) == 1;
  // Priority and payload belong to the codec now selected, so they are written to that entry
  // alone. The handler of cbCodec has loaded the same entry's values into the widgets before.
  TAastraCodecRec& shown = a.Codecs[static_cast<std::size_t>(tarntValue(cbCodec))];
  shown.Priority = static_cast<TAastraCodecPriority>(tarntValue(cbPriority));
  shown.PTime = spnPayload->value();
  a.RTPDSCP = tarntValue(cbRTPDSCP);
  a.SIPDSCP = tarntValue(cbSIPDSCP);
  a.SRTP = chbSRTP->isChecked();
  a.RingTone = tarntValue(cbRingTone);
  a.AllowInteruption = tarntValue(cbPagingInterrupt) == 1;
  a.DHSG = tarntValue(cbDHSG) == 1;
  const bool silence = tarntValue(cbSilenceSuppression) == 1;
  // There is one switch for silence suppression on the form, but the setting exists per codec, so
  // it is copied to each of them and to the option as well.
  for (TAastraCodecRec& c : a.Codecs) c.SilenceSuppr = silence;
  p->Options.GetOrCreate(POT_SilenceSuppression, 0)->Value = silence ? 1 : 0;
  p->Options.GetOrCreate(POT_DistinctiveRingtones_Internal, 1)->Value = tarntValue(cbInternalCalls);
  p->Options.GetOrCreate(POT_DistinctiveRingtones_External, 0)->Value = tarntValue(cbExternalCalls);
  p->Options.GetOrCreate(POT_DistinctiveRingtones_Group, 0)->Value = tarntValue(cbGroupCalls);
  p->Options.GetOrCreate(POT_DistinctiveRingtones_Trasferred, 0)->Value = tarntValue(cbTransferredCalls);
  ValidateSetModified();
}

void TTarnTBaseProfileFrame::VLANChanged() {
  if (SilentMode()) return;
  TVLANSettings& v = GetProfileProxy()->VLANSettings;
  v.Support = chbVLAN->isChecked();
  v.VLANID = spnVLANID->value();
  v.PCVLANID = spnPCVLANID->value();
  v.RTP = tarntValue(cbCoSRTP);
  v.SIP = tarntValue(cbCoSSIP);
  v.Other = tarntValue(cbCoSOther);
  v.PCCoS = tarntValue(cbPCCoS);
  // The VLAN group opens or closes with the support box, so the control states are refreshed after
  // the values are stored.
  EnDisableControls();
  ValidateSetModified();
}

bool TTarnTBaseProfileFrame::SelectTab(int index) {
  pcMain->setCurrentIndex(index);
  // The result is false when the index does not exist, or when the change of tab was turned back
  // because the Advanced text was refused.
  return pcMain->currentIndex() == index;
}

// Moves the profile to another phone model and then rebuilds the form, since languages, module
// count, key tabs and several options depend on it. The settings are adjusted first, so
// FillControls shows values that fit the new model.
void TTarnTBaseProfileFrame::ModelChanged() {
  if (SilentMode() || cbPhoneModel->currentIndex() < 0) return;
  TTarnTBaseProfileProxy* p = GetProfileProxy();
  const auto m = static_cast<TAastraModels>(tarntValue(cbPhoneModel));
  p->SetModel(m);
  p->TarnTKeySettings().CustomizeExpansionModules(m);
  // Going from a model with three slots to one with a single slot reduces a count of 3 to 1; a
  // smaller count is kept.
  if (p->SIPSettings.ExpansionCount > p->GetCurrentModelInfo().Slots) p->SIPSettings.ExpansionCount = p->GetCurrentModelInfo().Slots;
  p->UpdateNumberOfLines();
  // Key settings are marked for saving as a whole, because a new model concerns keys that the user
  // has not touched.
  p->TarnTKeySettings().ForceKeySave();
  PushSilentMode(true);
  FillControls();
  PopSilentMode();
  EnDisableControls();
  ValidateSetModified();
}

// ---- line and address grids ----

void TTarnTBaseProfileFrame::RefreshLines() {
  pvgRegNumbers->UpdateRowCount();
  pvgRegNumbers->viewport()->update();
  // A grid that has just received its first rows has no current one. Selecting the first lets the
  // address grid below show a line at once.
  if (pvgRegNumbers->DataRow() < 0 && pvgRegNumbers->DataRowCount() > 0) pvgRegNumbers->SetDataRow(0);
  const TRegNumber* l = CurrentRegNumber();
  lblRegDetails->setText(l ? QStringLiteral("Registration details for line number:  %1").arg(l->Number) : QString());
  pvgAddresses->UpdateRowCount();
  pvgAddresses->viewport()->update();
}

bool TTarnTBaseProfileFrame::AddLine() {
  TTarnTBaseProfileProxy* p = GetProfileProxy();
  if (FrameReadOnly()) return false;
  try {
    // The profile decides whether another line is permitted and throws when it is not. The message
    // is shown to the user and the list stays unchanged.
    p->ValidateRNSCount(true);
  } catch (const EAastra& e) {
    qtvcl::DialogRunner::MessageBox(this, QMessageBox::Critical, QStringLiteral("Error"), e.Message, QMessageBox::Ok);
    return false;
  }
  CloseGridEditors();  // a value still typed into a cell is kept, not dropped by the new row
  TRegNumber* line = p->SIPSettings.RegistrationNumbers.AddRegNumber(-1);
  pvgRegNumbers->UpdateRowCount();
  // The new line is looked up by object, as its position depends on where the list has put it.
  pvgRegNumbers->SetDataRow(pvgRegNumbers->FindDataRow(line));
  RefreshLines();
  ValidateSetModified();
  return true;
}

void TTarnTBaseProfileFrame::DeleteLine() {
  // The line is taken before the editors are closed and stays the one to delete. Which sources may
  // be deleted is settled in EnDisableControls through the button and the action, not here.
  TRegNumber* line = CurrentRegNumber();
  if (FrameReadOnly() || !line) return;
  CloseGridEditors();
  // The object must not be used after this call; the grid is given a new row and refreshed
  // directly afterwards.
  GetProfileProxy()->SIPSettings.RegistrationNumbers.DeleteRegNumber(line);
  pvgRegNumbers->SetDataRow(0);
  RefreshLines();
  EnDisableControls();
  ValidateSetModified();
}

// The central rule for the line grid, asked by the mediator, by OnStartEdit and again by
// SetLineCell. A redundancy line offers its number alone, and a line using the system address
// takes its voice mail extension from the system.
bool TTarnTBaseProfileFrame::LineCellEditable(int row, int tag) const {
  TTarnTBaseProfileProxy* p = GetProfileProxy();
  if (!p || FrameReadOnly() || row < 0 || row >= p->GetRegNumberCount()) return false;
  const TRegNumber* l = p->SIPSettings.RegistrationNumbers.GetNumber(row);
  if (l->RegistrarSource == asRedundancy) return tag == 0;
  if (tag == 3 && l->RegistrarSource == asExternalAddress) return false;
  return true;
}

std::pair<int, int> TTarnTBaseProfileFrame::ExpiresRange(const TRegNumber* l) const {
  // A line registering with the system: the system's own registration interval.
  const bool system = l->RegistrarSource == asExternalAddress;
  const int lo = system ? DPS_GetMinRegExpInterval(Container(), 0) : 0;
  const int hi = system ? DPS_GetRegExpTime(Container(), 86400) : 86400;
  // If the system's minimum exceeds its maximum, say 300 and 120, the result is 300 to 300, so the
  // range handed to the spin box and to std::clamp is valid.
  return {lo, std::max(lo, hi)};
}

// Stores one cell of a registration line. Values come as the displayed text and are checked here
// again, so a bad value leaves the field unchanged or is brought into range.
void TTarnTBaseProfileFrame::SetLineCell(int row, int tag, const QVariant& value) {
  TTarnTBaseProfileProxy* p = GetProfileProxy();
  if (!LineCellEditable(row, tag)) return;
  TRegNumber* l = p->SIPSettings.RegistrationNumbers.GetNumber(row);
  bool ok = false;
  switch (tag) {
    case 0: {
      // Line numbers are 1..65535: the phone's keys are "sip line<number> ...".
      const int n = value.toString().toInt(&ok);
      if (ok && n >= 1 && n <= 65535) l->Number = n;
      break;
    }
    case 1: {
      const auto [lo, hi] = ExpiresRange(l);
      const int v = value.toString().toInt(&ok);
      // With limits 60 and 3600, the text 10 becomes 60 and 9000 becomes 3600. Text that is no
      // number counts as 0 and so becomes the lower limit.
      l->Expires = std::clamp(ok ? v : 0, lo, hi);
      break;
    }
    case 2: {
      const qsizetype found = tarntRegistrarSourceNames().indexOf(value.toString());
      // The position in the name list is the enum value; an unknown name means that the line does
      // not register.
      const int source = found < 0 ? asDontReg : static_cast<int>(found);
      l->SetRegistrarSource(static_cast<TAddressSourceEnum>(source));
      // Lines that register somewhere start with the system's voice mail extension. The user can
      // change it afterwards for a domain or DNS source.
      if (source == asExternalAddress || source == asDomain || source == asDNS)
        l->VoiceMailExt = DPS_GetVMExtension(Container(), QString());
      break;
    }
    case 3:
      // Keys that refer to this line's voice mail are updated with the old and the new extension,
      // so the call has to come before the old one is overwritten.
      p->TarnTKeySettings().UpdateKeys(stVM, l->VoiceMailExt, l->Number, value.toString());
      l->VoiceMailExt = value.toString();
      break;
    default:
      break;
  }
  RefreshLines();
  ValidateSetModified();
}

// The rules for the address grid, by column: 1 is the source, 2 the host and 3 the port. They
// depend on the current line, so the same cell can be open for one line and closed for the next.
bool TTarnTBaseProfileFrame::AddressCellEditable(int row, int tag) const {
  const TRegNumber* l = CurrentRegNumber();
  if (!l || FrameReadOnly() || row < 0 || row > 4) return false;
  if (l->RegistrarSource == asRedundancy) return tag == 0;
  // The registrar's source is kept in the line itself, not in its address entry, so row
  // adrRegistrar is read from there.
  const TAddressSourceEnum a = row == adrRegistrar ? l->RegistrarSource : l->Addresses[static_cast<std::size_t>(row)].AddressSource;
  // The registrar's source is changed in the line grid and not here. The proxy's source is
  // likewise closed when the line registers with the system address.
  if (tag == 1) return row != adrRegistrar && (row != adrProxy || l->RegistrarSource != asExternalAddress);
  if (tag == 2) return a != asDontReg;
  // A port can be typed for sources where the user names the host. It is closed for unused
  // addresses, the system address, DNS and redundancy.
  if (tag == 3) return a != asDontReg && a != asExternalAddress && a != asDNS && a != asRedundancy;
  return true;
}

TAddressSourceEnum TTarnTBaseProfileFrame::AddressSourceOf(int row) const {
  const TRegNumber* l = CurrentRegNumber();
  // Without a current line, or with a row out of range, the address counts as unused.
  if (!l || row < 0 || row > 4) return asDontReg;
  return row == adrRegistrar ? l->RegistrarSource : l->Addresses[static_cast<std::size_t>(row)].AddressSource;
}

QVariant TTarnTBaseProfileFrame::AddressCellText(int row, int tag) const {
  const TRegNumber* l = CurrentRegNumber();
  if (!l || row < 0 || row > 4) return QVariant();
  const TAddress& a = l->Addresses[static_cast<std::size_t>(row)];
  const TAddressSourceEnum source = row == adrRegistrar ? l->RegistrarSource : a.AddressSource;
  switch (tag) {
    case 0: return QLatin1String(kTarnTAddressRowTitles[row]);
    case 1:
      // An unused address reads "Do not use", while the registrar row keeps the wording of the
      // line grid, where the same source means not registering.
      return row != adrRegistrar && source == asDontReg ? tarntAddressSourceNames()[asDontReg]
                                                        : QString::fromLatin1(kAastraAddressSourceNames[source]);
    // Host and port of an unused address are hidden but not erased, so they come back when a
    // source is chosen again.
    case 2: return source == asDontReg ? QString() : a.Host;
    default: return source == asDontReg ? QString() : QString::number(a.Port);
  }
}

void TTarnTBaseProfileFrame::SetAddressCell(int row, int tag, const QVariant& value) {
  TRegNumber* l = CurrentRegNumber();
  if (!l || !AddressCellEditable(row, tag)) return;
  TAddress& a = l->Addresses[static_cast<std::size_t>(row)];
  switch (tag) {
    case 1: {
      int source = static_cast<int>(tarntAddressSourceNames().indexOf(value.toString()));
      // Text that matches no source falls back to the system address for the proxy and the
      // outbound proxy, and to unused for the other rows.
      if (source < 0) source = row == adrProxy || row == adrOutboundProxy ? asExternalAddress : asDontReg;
      a.SetAddressSource(static_cast<TAddressSourceEnum>(source));
      // The system address starts with the system's main IP; another of its addresses can then be
      // picked from the list in the host column.
      if (source == asExternalAddress) a.SetHost(NumIpAddrToString(DPS_GetMainIP(Container(), 0)));
      break;
    }
    case 2: a.SetHost(value.toString()); break;
    case 3: a.SetPort(value.toString().toInt()); break;
    default: break;
  }
  pvgAddresses->viewport()->update();
  ValidateSetModified();
}

// ==== device frame and its dialogs ====

TTarnTConfigTextForm::TTarnTConfigTextForm(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("TTarnTConfigTextForm"));
  setWindowTitle(QStringLiteral("Edit as Text"));
  auto* layout = new QVBoxLayout(this);
  mText = new QPlainTextEdit(this);
  mText->setObjectName(QStringLiteral("mText"));
  mText->setLineWrapMode(QPlainTextEdit::NoWrap);
  layout->addWidget(mText, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, [this] { OKClicked(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(480, 360);
}

// The proxy must outlive the dialog, as only the pointer is kept. Its body is shown as it stands,
// so the caller brings it up to date first.
void TTarnTConfigTextForm::SetDevProxy(TTarnTBaseDeviceProxy* p) {
  FDevProxy = p;
  mText->setPlainText(p ? p->Body() : QString());
}

void TTarnTConfigTextForm::OKClicked() {
  if (!FDevProxy) return;
  const QString previous = FDevProxy->Body();
  // The library reads the text from the proxy's body, so the new text is put there before it can
  // be tested. The former body is kept above for the case that it is refused.
  FDevProxy->SetBody(mText->toPlainText());
  if (FDevProxy->SetBodyToDLL()) {
    // A text that was invalid when loaded has now been replaced by a valid one. Without this flag
    // Save would go on leaving the stored text alone.
    FDevProxy->SetBodyValid(true);
    accept();
    return;
  }
  // Refused: the previous text goes back to the library and the dialog stays for correction.
  FDevProxy->SetBody(previous);
  FDevProxy->SetBodyToDLL();
  qtvcl::DialogRunner::MessageBox(this, QMessageBox::Critical, windowTitle(), QStringLiteral("Config is invalid"),
                                  QMessageBox::Ok);
}

TdlgTarnTDeviceKeyProvisioning::TdlgTarnTDeviceKeyProvisioning(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("TdlgTarnTDeviceKeyProvisioning"));
  setWindowTitle(QStringLiteral("Key Provisioning"));
  auto* layout = new QVBoxLayout(this);
  pnlBottom = new QWidget(this);
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  auto* buttons = new QHBoxLayout(pnlBottom);
  buttons->addStretch(1);
  btnOK = new QPushButton(QStringLiteral("&OK"), pnlBottom);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), pnlBottom);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addWidget(pnlBottom);
  connect(btnOK, &QPushButton::clicked, this, [this] {
    // The frame is set after construction through SetKeysFrame, so it may still be null when the
    // button is connected.
    if (FKeysFrame) {
      FKeysFrame->pvgExpansionModule->HideEditor();
      FKeysFrame->pvgSoftKeys->HideEditor();
    }
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(640, 420);
}

void TdlgTarnTDeviceKeyProvisioning::SetKeysFrame(TTarnTKeyProvisioningFrame* f) {
  FKeysFrame = f;
  // Device keys can follow the profile, so the column for it is switched on here. The frame must
  // not be null.
  f->ShowUseProfile(true);
  // Position 0 puts the keys above the button panel, and the stretch of 1 gives them the spare
  // height.
  static_cast<QVBoxLayout*>(layout())->insertWidget(0, f, 1);
}

TTarnTBaseDeviceFrame::TTarnTBaseDeviceFrame(QWidget* owner, IPluginFrameContainer* container,
                                             IDevicePluginModule* module)
    : TPluginDeviceFrame(owner, container, module) {
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  // Returns the base type, which is why each call below casts back to the type that it has just
  // created.
  auto named = [](QWidget* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
  };
  cbProfile = static_cast<QComboBox*>(named(new QComboBox(this), "cbProfile"));
  cbLocation = static_cast<QComboBox*>(named(new QComboBox(this), "cbLocation"));
  stLANIP = static_cast<QLabel*>(named(new QLabel(QStringLiteral("LAN I&P"), this), "stLANIP"));
  velmipLanIp = new VelmGrid::TCustomVelmIPAddress(this);
  velmipLanIp->setObjectName(QStringLiteral("velmipLanIp"));
  stLANIP->setBuddy(velmipLanIp);
  edMAC = static_cast<QLineEdit*>(named(new QLineEdit(this), "edMAC"));
  // The mask demands twelve hexadecimal digits, turns them to upper case and supplies the dashes.
  // MacChanged uses hasAcceptableInput to recognise an address that is still incomplete.
  edMAC->setInputMask(QStringLiteral(">HH-HH-HH-HH-HH-HH;_"));
  cbRegNumber = static_cast<QComboBox*>(named(new QComboBox(this), "cbRegNumber"));
  stDeviceId = static_cast<QLabel*>(named(new QLabel(QStringLiteral("&Device ID"), this), "stDeviceId"));
  edDeviceId = static_cast<QLineEdit*>(named(new QLineEdit(this), "edDeviceId"));
  stDeviceId->setBuddy(edDeviceId);
  chbUseMac = static_cast<QCheckBox*>(named(new QCheckBox(QStringLiteral("Us&e MAC Address as Device ID"), this), "chbUseMac"));
  edScreenName = static_cast<QLineEdit*>(named(new QLineEdit(this), "edScreenName"));
  stAuthName = static_cast<QLabel*>(named(new QLabel(QStringLiteral("SIP Auth. &User Name"), this), "stAuthName"));
  edSIPUsername = static_cast<QLineEdit*>(named(new QLineEdit(this), "edSIPUsername"));
  stAuthName->setBuddy(edSIPUsername);
  stSIPProxyPassword =
      static_cast<QLabel*>(named(new QLabel(QStringLiteral("SIP Proxy Pass&word"), this), "stSIPProxyPassword"));
  edSIPProxyPassword = static_cast<QLineEdit*>(named(new QLineEdit(this), "edSIPProxyPassword"));
  edSIPProxyPassword->setEchoMode(QLineEdit::Password);
  stSIPProxyPassword->setBuddy(edSIPProxyPassword);
  btnKeyProvisioning =
      static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("&Key Provisioning..."), this), "btnKeyProvisioning"));
  btnAdvanced = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("&Advanced Options..."), this), "btnAdvanced"));
  form->addRow(QStringLiteral("&Profile"), cbProfile);
  form->addRow(QStringLiteral("Default &Location"), cbLocation);
  form->addRow(stLANIP, velmipLanIp);
  // The chain and its two connectors beside the MAC and device id rows (both rows equally wide).
  imgChain = static_cast<QLabel*>(named(new QLabel(this), "imgChain"));
  {
    // The picture is drawn in the window's text colour, so it fits a light or a dark palette. Its
    // width of 10 is used again for the label and for the spacing beside the device id.
    QPixmap chain(10, 16);
    chain.fill(Qt::transparent);
    QPainter p(&chain);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::WindowText), 1.5));
    p.drawRoundedRect(QRectF(2, 1, 6, 8), 3, 3);
    p.drawRoundedRect(QRectF(2, 7, 6, 8), 3, 3);
    imgChain->setPixmap(chain);
  }
  shpTop = static_cast<QFrame*>(named(new QFrame(this), "shpTop"));
  shpBottom = static_cast<QFrame*>(named(new QFrame(this), "shpBottom"));
  imgChain->setFixedWidth(10);
  const auto besideChain = [this](QWidget* edit, QFrame* connector, QWidget* end) {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(edit, 1);
    connector->setFrameShape(QFrame::HLine);
    connector->setFixedWidth(8);
    layout->addWidget(connector);
    // The row without the picture gets an equal space, so both edits end at the same place.
    if (end) layout->addWidget(end);
    else layout->addSpacing(10);
    return row;
  };
  form->addRow(QStringLiteral("&MAC Address"), besideChain(edMAC, shpTop, imgChain));
  form->addRow(QStringLiteral("L&ine Number"), cbRegNumber);
  form->addRow(stDeviceId, besideChain(edDeviceId, shpBottom, nullptr));
  for (QWidget* w : {static_cast<QWidget*>(imgChain), static_cast<QWidget*>(shpTop), static_cast<QWidget*>(shpBottom)})
    w->hide();
  // The toggled signal also arrives when code sets the box, so the chain follows MacLinkage as
  // well as the user. Storing the id is tied to clicked, which comes from the user alone.
  connect(chbUseMac, &QCheckBox::toggled, this, [this](bool on) {
    for (QWidget* w : {static_cast<QWidget*>(imgChain), static_cast<QWidget*>(shpTop), static_cast<QWidget*>(shpBottom)})
      w->setVisible(on);
  });
  form->addRow(QString(), chbUseMac);
  form->addRow(QStringLiteral("Screen &Name"), edScreenName);
  form->addRow(stAuthName, edSIPUsername);
  form->addRow(stSIPProxyPassword, edSIPProxyPassword);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnKeyProvisioning);
  buttons->addWidget(btnAdvanced);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  layout->addStretch(1);
}

TTarnTBaseDeviceProxy* TTarnTBaseDeviceFrame::GetDeviceProxy() const {
  auto* d = dynamic_cast<TTarnTBaseDeviceProxy*>(PluginObjectProxy());
  // The frame works with TarnT devices only, and nearly every method uses the proxy at once. An
  // exception is raised here so that callers need no null test.
  if (!d) throw std::logic_error("Assertion failure");
  return d;
}

// An empty list has index -1, which is treated as the first line.
int TTarnTBaseDeviceFrame::RegNumIndex() const { return std::max(0, cbRegNumber->currentIndex()); }

TFrameHelperClass TTarnTBaseDeviceFrame::GetFrameHelperClass() const { return &tarntMakeHelper; }

QString TTarnTBaseDeviceFrame::MacShort() const {
  // "00-11-22-AA-BB-CC" becomes "001122AABBCC", the form in which device ids hold a MAC. An empty
  // field leaves nothing but dashes and so gives an empty string, which MacLinkage tests for.
  QString t = edMAC->text();
  return t.remove(QLatin1Char('-')).toUpper();
}

// Tells whether the shown line's id is tied to the MAC. forceLinkage_ starts at -1 and is settled
// on the first call: 1 for a device being created, whose first line is tied from the outset, and 0
// otherwise. Apart from that, an id equal to the MAC counts as tied. A range of devices has no
// single MAC and is not tied.
bool TTarnTBaseDeviceFrame::MacLinkage() {
  if (forceLinkage_ < 0) forceLinkage_ = HasFlag(pffCreating) ? 1 : 0;
  TTarnTBaseDeviceProxy* d = GetDeviceProxy();
  if (d->RangeMode()) return false;
  const int i = RegNumIndex();
  const QString mac = MacShort();
  return (forceLinkage_ == 1 && i == 0) ||
         (!mac.isEmpty() && d->Settings.Lines[static_cast<std::size_t>(std::min(i, 8))].DeviceID == mac);
}

void TTarnTBaseDeviceFrame::StartupControls() {
  TPluginDeviceFrame::StartupControls();
  // The limit agrees with the 31 characters that RegNumDataChanged copies into the device's
  // UniqueID. The password edit allows 128, of which the line keeps the full text and the device's
  // own field the first 31.
  edDeviceId->setMaxLength(31);
  edScreenName->setMaxLength(255);
  edSIPUsername->setMaxLength(128);
  edSIPProxyPassword->setMaxLength(128);
  forceLinkage_ = -1;
  connect(edMAC, &QLineEdit::textEdited, this, [this] { MacChanged(); });
  connect(cbRegNumber, &QComboBox::currentIndexChanged, this, [this] { RegNumberChanged(); });
  for (QLineEdit* e : {edDeviceId, edSIPUsername, edSIPProxyPassword, edScreenName})
    connect(e, &QLineEdit::textEdited, this, [this] { RegNumDataChanged(); });
  connect(chbUseMac, &QCheckBox::clicked, this, [this] { UseMacClicked(); });
  connect(btnAdvanced, &QPushButton::clicked, this, [this] { btnAdvancedClick(); });
  connect(btnKeyProvisioning, &QPushButton::clicked, this, [this] { btnKeyProvisioningClick(); });
  connect(cbLocation, &QComboBox::currentIndexChanged, this, [this] {
    if (SilentMode() || cbLocation->currentIndex() < 0) return;
    const std::int64_t id = GetLocationFromStringList(locations_, cbLocation->currentIndex());
    if (GetDeviceProxy()->NormalLocationID != id) GetDeviceProxy()->NormalLocationID = id;
    ValidateSetModified();
  });
  connect(cbProfile, &QComboBox::currentIndexChanged, this, [this] {
    if (SilentMode() || cbProfile->currentIndex() < 0) return;
    GetDeviceProxy()->ProfileID = cbProfile->currentData().toLongLong();
    // The current profile must be exchanged before InitControls, which takes the line count, line
    // numbers and static address rule from it. Silent mode keeps the refill from counting as
    // edits.
    UpdateCurrentProfile();
    PushSilentMode(true);
    InitControls();
    PopSilentMode();
    EnDisableControls();
    ValidateSetModified();
  });
  connect(velmipLanIp, &VelmGrid::TCustomVelmIPAddress::Change, this, [this] {
    if (SilentMode()) return;
    TTarnTBaseProfileProxy* p = GetDeviceProxy()->ProfileProxy();
    static_cast<TFrameHelper*>(Helper())->velmipAddrChange(velmipLanIp, GetDeviceProxy()->AssignedIP,
                                                             QStringLiteral("LAN IP address"),
                                                             p && p->getIsDHCPServer());
  });
}

void TTarnTBaseDeviceFrame::InitControls() {
  TPluginDeviceFrame::InitControls();
  TTarnTBaseDeviceProxy* d = GetDeviceProxy();
  // The fields are read again from the library handle, so InitControls shows the lines of the
  // current profile and the result of the text dialog.
  d->LoadLineSettings();
  PushSilentMode(true);
  DPS_GetLocationsList(Container(), locations_);
  cbLocation->clear();
  cbLocation->addItems(locations_.Names);
  cbLocation->setCurrentIndex(FindLocationIndexInStringList(locations_, d->NormalLocationID));
  cbProfile->clear();
  QList<QPair<QString, qlonglong>> profiles;
  for (std::int32_t i = 0; ProfilesList() && i < ProfilesList()->getProfilesCount(); ++i) {
    IDeviceProfile* p = ProfilesList()->getProfile(i);
    profiles.append({qtvcl::CodePage1252::ToUnicode(DPNameText(p->getName())), qlonglong(p->getProfileID())});
  }
  std::sort(profiles.begin(), profiles.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // The list is sorted by name, so the profile's id is stored as item data and used to find the
  // current one.
  for (const auto& p : profiles) cbProfile->addItem(p.first, p.second);
  cbProfile->setCurrentIndex(cbProfile->findData(qlonglong(d->ProfileID)));
  // Six pairs of digits, five dashes and the closing zero make exactly 18 characters.
  char mac[18];
  std::snprintf(mac, sizeof mac, "%02X-%02X-%02X-%02X-%02X-%02X", d->MacAddress.mac[0], d->MacAddress.mac[1],
                d->MacAddress.mac[2], d->MacAddress.mac[3], d->MacAddress.mac[4], d->MacAddress.mac[5]);
  edMAC->setText(QLatin1String(mac));
  // The MAC now shown is remembered, because MacChanged replaces it wherever it was used as an id.
  oldMac_ = MacShort();
  edDeviceId->setText(qtvcl::CodePage1252::ToUnicode(DPNameText(d->UniqueID)));
  const bool staticIP = d->GetsStaticIP();
  stLANIP->setEnabled(staticIP);
  velmipLanIp->setEnabled(staticIP);
  velmipLanIp->SetText(d->AssignedIP.version == 4 ? NumIpAddrToString(d->AssignedIP.ip4) : QString());
  cbRegNumber->clear();
  for (int i = 0; i < d->LineCount(); ++i) cbRegNumber->addItem(QString::number(d->LineNumber(i)), d->LineNumber(i));
  // The index is set in silent mode, so the line is not shown by the combo's handler and ShowLine
  // has to be called directly.
  cbRegNumber->setCurrentIndex(d->LineCount() > 0 ? 0 : -1);
  ShowLine();
  // Comes after ShowLine and the MAC, since MacLinkage compares the current line's id with the
  // address in the edit.
  chbUseMac->setChecked(MacLinkage());
  stDeviceId->setText(d->RangeMode() ? QStringLiteral("&Device Prefix") : QStringLiteral("&Device ID"));
  stSIPProxyPassword->setVisible(!d->RangeMode());
  edSIPProxyPassword->setVisible(!d->RangeMode());
  chbUseMac->setVisible(!d->RangeMode());
  // Without the right to modify devices nothing edits; the two dialogs still open, read-only.
  if (!DPS_CanModify(Container()))
    for (QWidget* w : findChildren<QWidget*>())
      if (w != btnAdvanced && w != btnKeyProvisioning) w->setEnabled(false);
  PopSilentMode();
  // The edits show what is stored again (another profile, the text dialog's OK): a refusal of the
  // text they held no longer stands.
  ProcessInputError(false, edMAC, QString(), dclError);
  ProcessInputError(false, edDeviceId, QString(), dclError);
  ProcessInputError(false, edSIPProxyPassword, QString(), dclError);
}

void TTarnTBaseDeviceFrame::ShowLine() {
  // Remembered so that RegNumberChanged can return to this line when one of its texts was refused.
  shownLine_ = RegNumIndex();
  const TTarnTDeviceRegNum& l = GetDeviceProxy()->Settings.Lines[static_cast<std::size_t>(std::min(RegNumIndex(), 8))];
  edSIPUsername->setText(l.UserName);
  edSIPProxyPassword->setText(l.Password);
  edScreenName->setText(l.ScreenName);
  // The first line's device id is the device's own.
  edDeviceId->setText(RegNumIndex() > 0 ? l.DeviceID : qtvcl::CodePage1252::ToUnicode(DPNameText(GetDeviceProxy()->UniqueID)));
}

void TTarnTBaseDeviceFrame::EnDisableControls() {
  TPluginDeviceFrame::EnDisableControls();
  TTarnTBaseDeviceProxy* d = GetDeviceProxy();
  TTarnTBaseProfileProxy* p = d->ProfileProxy();
  // A line that registers with the system uses the device id as its user name, so that field is
  // closed and RegNumDataChanged fills it.
  const bool velmLine = p && p->IsProvisionigAddressVelm(RegNumIndex());
  stAuthName->setEnabled(!velmLine);
  edSIPUsername->setEnabled(!velmLine);
  btnKeyProvisioning->setVisible(p && p->IsKeysSupported());
  ShowDeviceIdLinked();
}

// A device id that follows the MAC is read-only and shows it on the frame's colour.
void TTarnTBaseDeviceFrame::ShowDeviceIdLinked() {
  const bool on = chbUseMac->isChecked();
  edDeviceId->setReadOnly(on);
  QPalette pal = edDeviceId->palette();
  // The edit takes the window's colour while linked and the normal base colour otherwise, both
  // from the frame's palette. Reading them from the edit's own palette would return the colour set
  // the last time.
  pal.setColor(QPalette::Base, palette().color(on ? QPalette::Window : QPalette::Base));
  edDeviceId->setPalette(pal);
}

void TTarnTBaseDeviceFrame::RegNumberChanged() {
  // A refused device id or password of the shown line stays shown with its error until mended:
  // the line does not change under it.
  if (!SilentMode() && cbRegNumber->currentIndex() != shownLine_) {
    const TDeviceConflictList& refused = GetDeviceProxy()->ExternalConflicts();
    for (QLineEdit* e : {edDeviceId, edSIPProxyPassword})
      if (refused.FindByObject(e) >= 0) {
        // Blocking the signal stops the return to the old line from calling this method again.
        const QSignalBlocker block(cbRegNumber);
        cbRegNumber->setCurrentIndex(shownLine_);
        e->setFocus();
        return;
      }
  }
  if (!SilentMode()) {
    // ShowLine fills edits that belong to the new line; silent mode keeps that from being taken
    // for typing.
    PushSilentMode(true);
    ShowLine();
    PopSilentMode();
  }
  chbUseMac->setChecked(MacLinkage());
  EnDisableControls();
}

// Writes the shown edits into the current line and, for the first line, into the device itself. A
// refused text is left out and the former value stays, so the settings hold nothing that cannot be
// saved.
void TTarnTBaseDeviceFrame::RegNumDataChanged() {
  if (SilentMode()) return;
  // The screen name is limited by its UTF-8 length.
  QString screen = edScreenName->text();
  // The edit limits characters, but a character can take several bytes. A name of 200 letters é is
  // 400 bytes long and is cut to 127 letters, which are 254 bytes.
  if (screen.toUtf8().size() > 255) {
    while (screen.toUtf8().size() > 255) screen.chop(1);
    PushSilentMode(true);
    edScreenName->setText(screen);
    PopSilentMode();
  }
  TTarnTBaseDeviceProxy* d = GetDeviceProxy();
  // The LAN address as the box shows it (empty: none), as the phone's file stores it.
  d->AssignedIP = TdpIPAddressRec();
  if (!velmipLanIp->Text().isEmpty()) {
    d->AssignedIP.version = 4;
    d->AssignedIP.ip4 = velmipLanIp->IPv4();
  }
  TTarnTBaseProfileProxy* p = d->ProfileProxy();
  const int i = std::min(RegNumIndex(), 8);
  if (p && p->IsProvisionigAddressVelm(i)) {
    PushSilentMode(true);
    // The user name follows the device id for lines registered with the system, as that field is
    // closed to the user.
    edSIPUsername->setText(edDeviceId->text());
    PopSilentMode();
  }
  TTarnTDeviceRegNum& line = d->Settings.Lines[static_cast<std::size_t>(i)];
  // Line 0's device id and password are the device's own too, kept in the system's code page: a
  // text that page cannot carry is refused on its edit and the line keeps what it had.
  const QString idRefused = i == 0 ? Check1252(edDeviceId->text().left(31), QStringLiteral("Device ID")) : QString();
  const QString passwordRefused =
      i == 0 ? Check1252(edSIPProxyPassword->text().left(31), QStringLiteral("SIP Proxy Password"), true) : QString();
  ProcessInputError(!idRefused.isEmpty(), edDeviceId, idRefused, dclError);
  ProcessInputError(!passwordRefused.isEmpty(), edSIPProxyPassword, passwordRefused, dclError);
  // For a refused text the line's current value is taken again, so the assignments below change
  // nothing for that field.
  const QString id = idRefused.isEmpty() ? edDeviceId->text() : line.DeviceID;
  const QString password = passwordRefused.isEmpty() ? edSIPProxyPassword->text() : line.Password;
  const int home = d->GetHomeVelmIndex(), redundancy = d->GetRedundancyIndex();
  // The redundancy line repeats the home line unless the user has made it differ. A field follows
  // when it still equals the home line's old value: if both have the name "Desk", both get the new
  // one, but a redundancy line named "Backup" keeps its name. The upper bound protects the array
  // of nine lines.
  if (i == home && redundancy >= 0 && redundancy < 9) {
    TTarnTDeviceRegNum& r = d->Settings.Lines[static_cast<std::size_t>(redundancy)];
    if (r.Password == line.Password) r.Password = password;
    if (r.ScreenName == line.ScreenName) r.ScreenName = edScreenName->text();
    if (r.DeviceID == line.DeviceID) r.DeviceID = id;
    if (r.UserName == line.UserName) r.UserName = edSIPUsername->text();
  }
  // These assignments must stay after the comparison above, which needs the line's old values.
  line.DeviceID = id;
  line.UserName = edSIPUsername->text();
  line.Password = password;
  line.ScreenName = edScreenName->text();
  if (i == 0) {
    // The device's own id is stored in the system's code page and limited to 31 characters, while
    // the line keeps the text in full.
    if (idRefused.isEmpty()) d->UniqueID = DPNameString(qtvcl::CodePage1252::FromUnicode(id.left(31)));
    if (passwordRefused.isEmpty()) d->ProxyPassword = DPNameString(qtvcl::CodePage1252::FromUnicode(password.left(31)));
  }
  ValidateSetModified();
}

// Takes over a complete MAC and replaces the previous one wherever it served as device id or user
// name. An incomplete address is reported as an error and leaves the device as it was.
void TTarnTBaseDeviceFrame::MacChanged() {
  if (SilentMode()) return;
  if (!edMAC->hasAcceptableInput()) {
    ProcessInputError(true, edMAC, InvalidSetting(QStringLiteral("MAC address"), QString()), dclError);
    ValidateSetModified();
    return;
  }
  ProcessInputError(false, edMAC, QString(), dclError);
  TTarnTBaseDeviceProxy* d = GetDeviceProxy();
  const QString now = MacShort();
  const QByteArray bytes = QByteArray::fromHex(now.toLatin1());
  // Twelve hexadecimal digits give six bytes. The second condition keeps the loop inside the
  // converted bytes if there should be fewer.
  for (int b = 0; b < 6 && b < bytes.size(); ++b) d->MacAddress.mac[b] = static_cast<std::uint8_t>(bytes[b]);
  PushSilentMode(true);
  // The shown id follows if it is linked or still equals the old address; an id typed by the user
  // that differs is left alone. Silent mode stops these updates from being handled as typing.
  if (chbUseMac->isChecked() || edDeviceId->text() == oldMac_) edDeviceId->setText(now);
  if (edSIPUsername->text() == oldMac_) edSIPUsername->setText(now);
  PopSilentMode();
  // Lines that are not on show may use the MAC as well, so the nine entries are gone through. For
  // example, a line with the old address as id and its own user name gets a new id and keeps the
  // name.
  for (TTarnTDeviceRegNum& l : d->Settings.Lines) {
    if (l.DeviceID == oldMac_) l.DeviceID = now;
    if (l.UserName == oldMac_) l.UserName = now;
  }
  if (qtvcl::CodePage1252::ToUnicode(DPNameText(d->UniqueID)) == oldMac_ || chbUseMac->isChecked())
    d->UniqueID = DPNameString(now.toLatin1());
  // Set last, since the comparisons above look for the old address.
  oldMac_ = now;
  ValidateSetModified();
}

void TTarnTBaseDeviceFrame::UseMacClicked() {
  const bool on = chbUseMac->isChecked();
  // The look of the edit is changed first, whichever way the box was clicked.
  ShowDeviceIdLinked();
  if (on) {
    edDeviceId->setText(MacShort());
    // setText does not emit textEdited, so the new id has to be stored by a direct call.
    if (!SilentMode()) RegNumDataChanged();
  } else {
    // Ends the link that a new device has from the start; from now on MacLinkage goes by comparing
    // the id with the MAC.
    forceLinkage_ = 0;
  }
}

void TTarnTBaseDeviceFrame::btnAdvancedClick() {
  TTarnTBaseDeviceProxy* d = GetDeviceProxy();
  if (d->BodyValid()) {
    // The current fields are written into the library before the text is read, so the dialog shows
    // edits that have not been saved yet. An invalid text is not overwritten in this way.
    d->SaveLineSettings();
    d->GetBodyFromDLL();
  }  // else the stored text, as it is, for correction
  TTarnTConfigTextForm form(this);
  form.SetDevProxy(d);
  const bool canModify = DPS_CanModify(Container()) && !HasFlag(pffReadOnly);
  form.mText->setReadOnly(!canModify);
  form.btnOK->setEnabled(canModify);
  // Without the right to modify, the dialog is a viewer and nothing is reloaded, however it was
  // closed.
  if (qtvcl::DialogRunner::ExecModal(&form) != QDialog::Accepted || !canModify) return;
  const int keep = forceLinkage_;
  // The accepted text is already in the library, so the frame reads its fields from there again.
  InitControls();
  forceLinkage_ = keep;
  EnDisableControls();
  ValidateSetModified();
}

void TTarnTBaseDeviceFrame::btnKeyProvisioningClick() {
  TTarnTBaseDeviceProxy* d = GetDeviceProxy();
  TdlgTarnTDeviceKeyProvisioning dialog(this);
  // The frame works directly on the device's key settings and reports changes to this device
  // frame. As a child of the dialog it is destroyed with it when the method returns.
  auto* keys = new TTarnTKeyProvisioningFrame(&dialog, this, d->ProfileProxy(), &d->TarnTKeySettings());
  dialog.SetKeysFrame(keys);
  // The tabs are filled again now that the Use Profile column is visible, so the focused column
  // and the widths take it into account.
  keys->UpdateKeyTabControls();
  const bool canModify = DPS_CanModify(Container()) && !HasFlag(pffReadOnly);
  // Set after the tabs are filled; it calls ShowPattern, so the move buttons and state boxes take
  // on the read-only state as well.
  keys->SetReadOnly(!canModify);
  dialog.btnOK->setEnabled(canModify);
  qtvcl::DialogRunner::ExecModal(&dialog);
}
