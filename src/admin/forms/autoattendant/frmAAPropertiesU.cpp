/*
 * Builds the windows for editing an auto attendant script's properties, together with the icon and
 * combo box helpers they share. The properties dialog edits a private working copy: SetProjectDef
 * loads it, control signals copy input into it, and Apply checks names and copies it to the
 * script. The attached fields dialog, opened from there, edits a further copy that is taken back
 * only when accepted. The variables grid has no working copy; after InitFrame it changes the
 * script's own variable list and mirrors additions and deletions in a tree node. Grid mediators
 * hold raw pointers into this data, so they are detached before it goes away, and flags keep
 * programmatic updates from being taken for user input.
 */
#include "core/ServerRecords.h"

#include "frmAAPropertiesU.h"

#include "frmAAEditU.h"
#include "AAGridMediators.h"

#include "grid/VedavoGrid.h"

#include "core/CentralServices.h"
#include "qtvcl/MessageBus.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <utility>

namespace aaprops {

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text) {
  auto* b = new QPushButton(QLatin1String(text), parent);
  b->setObjectName(QLatin1String(name));
  return b;
}

// The constructor's parent gives ownership; addAction additionally lists the action among the
// widget's own actions, which a shortcut needs in order to work there.
QAction* MakeAction(QWidget* parent, const char* name, const char* text) {
  auto* a = new QAction(QLatin1String(text), parent);
  a->setObjectName(QLatin1String(name));
  parent->addAction(a);
  return a;
}

// Digits only: the text as a whole number, "0" when it is none.
QString IntegerText(const QString& text) {
  bool ok = false;
  // Parsing also normalises: " 007" becomes "7", while "", "12a", "2.5" and a number too large for
  // 64 bits all become "0".
  const qlonglong v = text.trimmed().toLongLong(&ok);
  return ok ? QString::number(v) : QStringLiteral("0");
}

// A null character stands for "no character set". This function and CharText are a pair: empty
// text is stored as QChar(0), and QChar(0) is shown as empty text.
QChar FirstCharOrNone(const QString& text) { return text.isEmpty() ? QChar(0) : text.at(0); }

QString CharText(QChar c) { return c.isNull() ? QString() : QString(c); }

// Keeps only digits and control characters in the field as it is typed.
class DigitsOnlyFilter : public QObject {
public:
  using QObject::QObject;
  // Returning true swallows the key press. Codes below 32 pass so that keys such as Backspace and
  // Enter keep working, and events without text pass as well. Pasted text is not examined here;
  // the textEdited handlers in TfrmProperties deal with it.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      const QString t = static_cast<QKeyEvent*>(e)->text();
      if (!t.isEmpty() && !t.at(0).isDigit() && t.at(0).unicode() >= 32) return true;
    }
    return QObject::eventFilter(o, e);
  }
};

// The position in this array is the radio button's id and also the number stored in
// BeforeTransferAction, so reordering the captions would change the meaning of stored values.
const char* const kBeforeTransferCaptions[] = {"&Play the user's personal greeting", "&Announce the user's name",
                                               "A&nnounce the user's extension",
                                               "&Do not play any greeting or announcement"};

}  // namespace aaprops

// ---- variable and web script types -------------------------------------------------------------

int AA_GetVarImgIndexByType(int type) {
  // The result is an index into the tile table in AA_TreeImage and must follow its order: VAR_DATE
  // gives 8, the "D" tile. A type not listed gets 2, the "x" tile.
  switch (type) {
    case VAR_NUMBER: return 4;
    case VAR_INTEGER: return 5;
    case VAR_DATE: return 8;
    case VAR_TIME: return 9;
    case VAR_STRING: return 7;
    default: return 2;
  }
}

// Draws on a 16x16 canvas. The half-pixel offsets centre the one-pixel outline on whole pixels.
// The painter's pen, brush and font are left changed, so a caller that draws on must set its own.
void AA_PaintMarkedTile(QPainter& p, const QColor& color, const QString& mark, int pixelSize) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(color.darker(130));
  p.setBrush(color);
  p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
  QFont f = p.font();
  f.setPixelSize(pixelSize);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(1, 1, 14, 14), Qt::AlignCenter, mark);
}

// The icons are drawn once, on the first call, and then reused. Pixmaps need a running GUI
// application, so the first call must not come before QApplication exists. An index outside the
// table gives a null icon.
QIcon AA_TreeImage(int index) {
  static const std::vector<QIcon> images = [] {
    // A coloured tile with a short mark per image.
    struct Tile {
      QColor Color;
      const char* Mark;
    };
    // The order defines the image numbers used elsewhere: 0 is the root dialog, 3 an ordinary
    // dialog, and 4, 5, 7, 8 and 9 the variable types. An empty mark selects the speech bubble.
    const Tile tiles[] = {{QColor(0x2E, 0x7D, 0x32), ">"}, {QColor(0x75, 0x75, 0x75), "?"},
                          {QColor(0x6A, 0x1B, 0x9A), "x"}, {QColor(0x15, 0x65, 0xC0), ""},
                          {QColor(0xEF, 0x6C, 0x00), "#"}, {QColor(0xEF, 0x6C, 0x00), "9"},
                          {QColor(0x75, 0x75, 0x75), "-"}, {QColor(0x00, 0x83, 0x8F), "a"},
                          {QColor(0xAD, 0x14, 0x57), "D"}, {QColor(0xAD, 0x14, 0x57), "T"}};
    std::vector<QIcon> out;
    for (const Tile& t : tiles) {
      QPixmap pm(16, 16);
      pm.fill(Qt::transparent);
      QPainter p(&pm);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(t.Color.darker(130));
      p.setBrush(t.Color);
      if (*t.Mark) {
        AA_PaintMarkedTile(p, t.Color, QLatin1String(t.Mark), 11);
      } else {
        // A dialog: a speech bubble.
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(1.5, 2.5, 13, 9), 3, 3);
        bubble.moveTo(4, 11);
        bubble.lineTo(4, 14.5);
        bubble.lineTo(8, 11);
        // The tail starts at y = 11 while the body ends at 11.5, so the two shapes overlap.
        // Merging them removes the inner outline and the unfilled strip that odd-even filling
        // would leave in the overlap.
        p.drawPath(bubble.simplified());
      }
      out.emplace_back(pm);
    }
    return out;
  }();
  return index >= 0 && index < int(images.size()) ? images[size_t(index)] : QIcon();
}

// Starts with the ten built-in tiles, matching the size of the table in AA_TreeImage. SetImage
// later replaces an entry in this list only; the shared built-in icons stay as they are.
TAAImageList::TAAImageList() {
  for (int i = 0; i < 10; ++i) FImages << AA_TreeImage(i);
}

QIcon TAAImageList::Image(int index) const {
  return index >= 0 && index < int(FImages.size()) ? FImages[index] : QIcon();
}

void TAAImageList::SetImage(int index, const QIcon& image) {
  if (index >= 0 && index < int(FImages.size())) FImages[index] = image;
}

// Without a list the built-in tiles are used, so callers may pass null.
QIcon AA_ListImage(const TAAImageList* images, int index) {
  return images ? images->Image(index) : AA_TreeImage(index);
}

// The first match wins: the script's variables ignoring case, then the predefined ones with exact
// case. Any other name is taken for a dialog, so an unknown name also shows the dialog bubble. For
// example, a VAR_TIME variable maps to image 9, the "T" tile.
QIcon AA_NameImage(const QString& name, const TAAVariableList* vars, const TAAImageList* images) {
  if (vars)
    for (const TAAVariable& v : vars->Items)
      if (v.Name.compare(name, Qt::CaseInsensitive) == 0) return AA_ListImage(images, AA_GetVarImgIndexByType(v.VarType));
  for (const TPredefinedVars& v : constPredefinedVars)
    if (name == QLatin1String(v.Name)) return AA_ListImage(images, AA_GetVarImgIndexByType(v.VarType));
  return AA_ListImage(images, name.compare(QLatin1String("Root_dialog"), Qt::CaseInsensitive) == 0 ? 0 : 3);
}

void AA_SetTreeImage(QTreeWidgetItem* node, int index) {
  if (!node) return;
  node->setIcon(0, AA_TreeImage(index));
  // The index is stored beside the icon because an icon cannot tell which image number it was made
  // from. Setting both here keeps them in step.
  node->setData(0, kAATreeImageRole, index);
}

void AA_FillScripTypeCombo(QComboBox& combo) {
  combo.clear();
  // Offers the first three script types, whereas TfrmProperties::FillControls lists four. The item
  // data holds the type's number.
  for (int i = 0; i < 3; ++i) combo.addItem(QLatin1String(constWebScriptTypeNames[i]), i);
}

// Both filters are bit masks and zero means "no restriction"; an entry must pass both. With
// indexes = 5 (binary 101) only entries 0 and 2 qualify. Items are appended, so a caller wanting a
// fresh list clears the combo first.
void AA_AddPredefinedVarsToCombo(QComboBox& combo, TAAVarTypeSet types, unsigned indexes) {
  for (int i = 0; i < 10; ++i) {
    const TPredefinedVars& v = constPredefinedVars[i];
    if (types && !(types & (1u << unsigned(v.VarType)))) continue;
    if (indexes && !(indexes & (1u << unsigned(i)))) continue;
    combo.addItem(QLatin1String(v.Name), int(v.VarType));
  }
}

void AA_AddPredefinedVarsToCombo(QComboBox& combo, bool onlyNumeric) {
  // Only the VAR_INTEGER bit is set, so predefined variables of type VAR_NUMBER are not offered
  // under onlyNumeric.
  AA_AddPredefinedVarsToCombo(combo, onlyNumeric ? (1u << VAR_INTEGER) : 0u, 0u);
}

// ---- "Attached Fields" -------------------------------------------------------------------------

TfrmAttachedFields::TfrmAttachedFields(QWidget* parent)
    : TVelmDialog(parent), FGridMediator(std::make_unique<TAttachedFieldsMediator>()) {
  setObjectName(QStringLiteral("frmAttachedFields"));
  setWindowTitle(QStringLiteral("Attached Fields"));
  using VelmGrid::TEditType;
  pvgAttachedFields = AA_MakeGrid(this, "pvgAttachedFields",
                                  {{0, "Key", TEditType::etCustomEdit, 140},
                                   {1, "Variable", TEditType::etCheckBox, 60},
                                   {2, "Value", TEditType::etCustomEdit, 180}});
  pvgAttachedFields->Columns()->FindByTag(1)->DataAttributes()->SetAlignment(VelmGrid::TAlignment::taCenter);
  // The combo and the line edit are the cell editors. They start hidden and are handed to the
  // mediator below.
  cbGridValue = new QComboBox(this);
  cbGridValue->setObjectName(QStringLiteral("cbGridValue"));
  cbGridValue->hide();
  edGridValue = new QLineEdit(this);
  edGridValue->setObjectName(QStringLiteral("edGridValue"));
  edGridValue->hide();
  AA_StoreComboChoiceInGrid(pvgAttachedFields, cbGridValue);
  aAdd = aaprops::MakeAction(this, "aAdd", "&Add");
  aDelete = aaprops::MakeAction(this, "aDelete", "&Delete");
  pvgAttachedFields->addActions({aAdd, aDelete});
  btOk = aaprops::MakeButton(this, "btOk", "OK");
  btOk->setDefault(true);
  btCancel = aaprops::MakeButton(this, "btCancel", "Cancel");
  auto* add = aaprops::MakeButton(this, "btAdd", "&Add");
  auto* del = aaprops::MakeButton(this, "btDelete", "&Delete");
  auto* l = new QVBoxLayout(this);
  l->addWidget(pvgAttachedFields, 1);
  auto* bl = new QHBoxLayout;
  bl->addWidget(add);
  bl->addWidget(del);
  bl->addStretch();
  bl->addWidget(btOk);
  bl->addWidget(btCancel);
  bl->addWidget(aaprops::MakeButton(this, "btHelp", "Help"));
  l->addLayout(bl);
  resize(420, 260);
  // The mediator keeps the address of the member list. SetAttFields assigns into that same object,
  // so the pointer stays valid for the dialog's lifetime.
  FGridMediator->AFields = &FAttFields;
  FGridMediator->ACombo = cbGridValue;
  FGridMediator->AEdit = edGridValue;
  FGridMediator->OnChange = [this] { pvgAttachedFields->viewport()->update(); };
  pvgAttachedFields->SetMediator(FGridMediator.get());
  connect(aAdd, &QAction::triggered, this, &TfrmAttachedFields::aAddExecute);
  connect(aDelete, &QAction::triggered, this, &TfrmAttachedFields::aDeleteExecute);
  // The buttons go through the actions, so the grid's actions and the buttons share one code path.
  // The changed signal below carries the delete action's enabled state over to its button.
  connect(add, &QPushButton::clicked, aAdd, &QAction::trigger);
  connect(del, &QPushButton::clicked, aDelete, &QAction::trigger);
  connect(aDelete, &QAction::changed, del, [this, del] { del->setEnabled(aDelete->isEnabled()); });
  connect(btOk, &QPushButton::clicked, this, &TfrmAttachedFields::btOkClick);
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
  UpdateActions();
}

// The grid is a child widget and is destroyed after the members, so it would outlive the mediator.
// Detaching first keeps it from holding a dangling pointer.
TfrmAttachedFields::~TfrmAttachedFields() { pvgAttachedFields->SetMediator(nullptr); }

void TfrmAttachedFields::SetAttFields(const TAttFieldList& fields) {
  // An open cell editor has to finish while the old list is still in place, otherwise its text
  // could land in the newly assigned fields.
  AA_EndGridEditing(pvgAttachedFields);
  FAttFields = fields;
  Refresh();
}

QStringList TfrmAttachedFields::ValueChoices() const {
  QStringList out;
  for (const TPredefinedVars& v : constPredefinedVars) out << QLatin1String(v.Name);
  if (FDialogs) out << FDialogs->DialogsToStringList();
  if (FVars)
    for (const TAAVariable& v : FVars->Items) out << v.Name;
  return out;
}

// The choices are collected each time the dialog is shown, so the variables, dialogs and images
// must be set before exec() or show().
void TfrmAttachedFields::showEvent(QShowEvent* e) {
  // The value list: the predefined variables, the dialogs, then the variables of all types.
  FGridMediator->AVars = FVars;
  {
    // Clearing and refilling moves the combo's current index. With signals blocked, that is not
    // mistaken for a choice to be stored in the grid.
    const QSignalBlocker block(cbGridValue);
    cbGridValue->clear();
    for (const QString& name : ValueChoices()) cbGridValue->addItem(AA_NameImage(name, FVars, FImages), name);
  }
  Refresh();
  TVelmDialog::showEvent(e);
}

void TfrmAttachedFields::Refresh() {
  AA_GridRefresh(pvgAttachedFields);
  UpdateActions();
}

// Ends cell editing by moving the focus from the editor to the grid. If the application's focus
// widget is missing or lies outside the grid, the window's own remembered focus widget is tried,
// which covers a window that is not active. Nothing happens when the focus is on the grid itself
// or elsewhere.
void AA_EndGridEditing(QAbstractItemView* grid) {
  QWidget* focus = QApplication::focusWidget();
  if (!focus || !grid->isAncestorOf(focus)) focus = grid->window()->focusWidget();
  if (focus && focus != grid && grid->isAncestorOf(focus)) grid->setFocus();
}

void TfrmAttachedFields::UpdateActions() { aDelete->setEnabled(!FAttFields.Items.empty()); }

void TfrmAttachedFields::aAddExecute() {
  AA_EndGridEditing(pvgAttachedFields);
  // The new row is blank on purpose and becomes the current one; btOkClick refuses to close until
  // both its key and its value are filled in.
  FAttFields.Items.push_back({});
  Refresh();
  AA_GridGoTo(pvgAttachedFields, 0, int(FAttFields.Items.size()) - 1);
}

void TfrmAttachedFields::aDeleteExecute() {
  AA_EndGridEditing(pvgAttachedFields);
  const int r = AA_GridCurrentIndex(pvgAttachedFields);
  // The delete action is enabled whenever the list has entries, even if no row is current, so the
  // index still has to be checked here.
  if (r < 0 || r >= int(FAttFields.Items.size())) return;
  FAttFields.Items.erase(FAttFields.Items.begin() + r);
  Refresh();
}

void TfrmAttachedFields::btOkClick() {
  AA_EndGridEditing(pvgAttachedFields);  // its text counts
  // The first incomplete row stops the loop and the dialog stays open. An empty list passes, which
  // is how all attached fields are removed.
  for (const TAttField& f : FAttFields.Items)
    if (f.Key.isEmpty() || f.Value.isEmpty()) {
      ShowErrorDlg(QStringLiteral("Key and Value fields can not be empty."));
      return;
    }
  accept();
}

// ---- the variables grid ------------------------------------------------------------------------

TFrameVarsGrid::TFrameVarsGrid(QWidget* parent) : QWidget(parent), FMediator(std::make_unique<TAAVarsMediator>()) {
  setObjectName(QStringLiteral("FrameVarsGrid"));
  auto* divider = new QLabel(QStringLiteral("Variables"), this);
  using VelmGrid::TEditType;
  pvgVars = AA_MakeGrid(this, "pvgVars",
                        {{colVarName, "Name", TEditType::etDefaultEdit, 140, "varsname"},
                         {colVarType, "Type", TEditType::etComboBox, 90, "varstype"},
                         {colVarValue, "Initial Value", TEditType::etDefaultEdit, 110, "initvalue"},
                         {colVarCADKey, "CAD Key", TEditType::etDefaultEdit, 90, "cadkey"},
                         {colVarComment, "Comment", TEditType::etDefaultEdit, 160, "varcomment"}});
  cbVarType = new QComboBox(this);
  cbVarType->setObjectName(QStringLiteral("cbVarType"));
  cbVarType->hide();
  TAAVarsMediator::FillVarTypeCombo(*cbVarType);
  pvgVars->Columns()->FindByTag(colVarType)->SetEditorControl(cbVarType);
  pvgVars->Columns()->FindByTag(colVarName)->SetSortable(true);
  aAdd = aaprops::MakeAction(this, "aAdd", "&Add");
  aDelete = aaprops::MakeAction(this, "aDelete", "&Delete");
  aRename = aaprops::MakeAction(this, "aRename", "&Rename");
  pvgVars->addActions({aAdd, aDelete, aRename});
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(divider);
  l->addWidget(pvgVars, 1);
  connect(aAdd, &QAction::triggered, this, &TFrameVarsGrid::aAddExecute);
  connect(aDelete, &QAction::triggered, this, &TFrameVarsGrid::aDeleteExecute);
  connect(aRename, &QAction::triggered, this, &TFrameVarsGrid::aRenameExecute);
  // Moving between rows refreshes the action states in any case, but the owner is told only about
  // moves by the user: not before InitFrame has finished, nor during UpdateData or SetCurVar.
  pvgVars->OnCurrentCellChanged = [this](VelmGrid::TVedavoGrid*) {
    UpdateControls();
    if (FIsReady && !FIsInternalChanges && OnPosChange) OnPosChange();
  };
  FMediator->ACombo = cbVarType;
  FMediator->AContext = this;
  FMediator->OnChange = [this] {
    if (OnChange) OnChange();
  };
  // Renaming is left to the owner. Without a handler the answer is false, so the rename is
  // refused.
  FMediator->RenameVar = [this](const QString& oldName, const QString& newName) {
    return OnRenameTo ? OnRenameTo(oldName, newName) : false;
  };
  UpdateControls();
}

TFrameVarsGrid::~TFrameVarsGrid() { DestroyFrame(); }

void TFrameVarsGrid::SetMainForm(QWidget* form) { FMediator->AMainForm = form; }

// Points the mediator into the given script, which must therefore stay alive until DestroyFrame or
// another InitFrame. A null script leaves the frame without data.
void TFrameVarsGrid::InitFrame(TAAScript* script) {
  FScript = script;
  FMediator->AVars = script ? &script->Properties.Vars : nullptr;
  FMediator->ADialogs = script ? &script->Dialogs : nullptr;
  FMediator->ATreeView = FVarsTreeNode;
  pvgVars->SetMediator(FMediator.get());
  // Sorted by name, ascending.
  pvgVars->ClearSorting();
  pvgVars->Columns()->FindByTag(colVarName)->SortOrder = 0;
  UpdateData();
  // Set last, so that the cell changes caused by the first fill do not reach OnPosChange.
  FIsReady = true;
}

// The order matters: notifications are turned off first, then editing ends while the data is still
// attached, then the grid loses its mediator, and only then are the data pointers cleared. It may
// run again after that, as the destructor does.
void TFrameVarsGrid::DestroyFrame() {
  FIsReady = false;
  AA_EndGridEditing(pvgVars);
  pvgVars->SetMediator(nullptr);
  FScript = nullptr;
  FMediator->AVars = nullptr;
  FMediator->ADialogs = nullptr;
}

void TFrameVarsGrid::UpdateData() {
  const TAAVariable* current = GetCurVar();
  // The current variable is remembered by name, because refreshing and sorting move the rows. If
  // no variable has that name afterwards, SetCurVar receives null and leaves the position alone.
  const QString currentName = current ? current->Name : QString();
  FIsInternalChanges = true;
  FMediator->ATreeView = FVarsTreeNode;
  if (FScript && pvgVars->Mediator()) {
    AA_EndGridEditing(pvgVars);
    AA_GridRefresh(pvgVars);
    pvgVars->Sort();
    if (!currentName.isEmpty()) SetCurVar(FScript->Properties.Vars.GetVarByName(currentName));
  }
  FIsInternalChanges = false;
  UpdateControls();
}

void TFrameVarsGrid::UpdateControls() {
  const bool selected = GetCurVar() != nullptr;
  aAdd->setEnabled(true);
  aDelete->setEnabled(selected);
  aRename->setEnabled(selected);
}

// Null means no script, no mediator or no current row. Otherwise the pointer leads into the
// script's variable list and is good only until that list grows or shrinks.
TAAVariable* TFrameVarsGrid::GetCurVar() const {
  if (!FScript || !pvgVars->Mediator()) return nullptr;
  return FMediator->Var(pvgVars->DataRowCount() > 0 ? pvgVars->CurrentRowData() : nullptr);
}

// The variable is found by address, not by name, so it must be an element of the script's own
// list; a copy would not match and nothing would be selected.
void TFrameVarsGrid::SetCurVar(const TAAVariable* var) {
  if (!FScript || !var) return;
  const auto& items = FScript->Properties.Vars.Items;
  for (size_t i = 0; i < items.size(); ++i)
    if (&items[i] == var) {
      // The former flag value is restored rather than cleared, because UpdateData calls this with
      // the flag already raised and needs it to stay up.
      const bool was = std::exchange(FIsInternalChanges, true);
      const int col = pvgVars->CurrentColumn() ? pvgVars->CurrentColumn()->Tag() : colVarName;
      AA_GridGoTo(pvgVars, col, int(i));
      FIsInternalChanges = was;
      UpdateControls();
      return;
    }
}

void TFrameVarsGrid::aAddExecute() {
  if (!FScript) return;
  AA_EndGridEditing(pvgVars);
  TAAVariableList& vars = FScript->Properties.Vars;
  QString name = QStringLiteral("New_%1").arg(QStringLiteral("Variable"));
  // Counts up until the name is free: "New_Variable", then "New_Variable_2", then
  // "New_Variable_3".
  for (int n = 2; vars.GetVarByName(name); ++n) name = QStringLiteral("New_%1_%2").arg(QStringLiteral("Variable")).arg(n);
  TAAVariable v;
  v.Name = name;
  v.VarType = VAR_INTEGER;
  vars.Items.push_back(v);
  UpdateData();
  if (FVarsTreeNode) {
    auto* node = new QTreeWidgetItem(FVarsTreeNode, {name});
    node->setData(0, Qt::UserRole, name);
    // The image has to agree with the VAR_INTEGER type given to the new variable above.
    AA_SetTreeImage(node, AA_GetVarImgIndexByType(VAR_INTEGER));
    if (QTreeWidget* tree = FVarsTreeNode->treeWidget()) tree->setCurrentItem(node);
  }
  // Looked up again because the list holds its own copy of v, and SetCurVar needs the address of
  // that element.
  SetCurVar(vars.GetVarByName(name));
  if (OnChange) OnChange();
}

void TFrameVarsGrid::aDeleteExecute() {
  // Editing ends before the current variable is fetched, since finishing an edit may still change
  // the variable or its row.
  AA_EndGridEditing(pvgVars);
  TAAVariable* v = GetCurVar();
  if (!v || !FScript) return;
  // Copied because the reference check and the tree search need the name as a separate string,
  // independent of the element that is about to be erased.
  const QString name = v->Name;
  // A false result from the callback vetoes the deletion before the tree or the list has been
  // touched.
  if (ACheckReferenceFunc && !ACheckReferenceFunc(name)) return;
  if (FVarsTreeNode)
    for (int i = FVarsTreeNode->childCount() - 1; i >= 0; --i)
      if (FVarsTreeNode->child(i)->text(0).compare(name, Qt::CaseInsensitive) == 0) delete FVarsTreeNode->takeChild(i);
  auto& items = FScript->Properties.Vars.Items;
  // Comparing addresses removes exactly the selected element, even if another variable has the
  // same name.
  items.erase(std::remove_if(items.begin(), items.end(), [&](const TAAVariable& x) { return &x == v; }), items.end());
  UpdateData();
  if (OnChange) OnChange();
  UpdateControls();
}

void TFrameVarsGrid::aRenameExecute() {
  if (OnRename) OnRename();
}

// ---- "Script Properties" -----------------------------------------------------------------------

TfrmProperties::TfrmProperties(QWidget* parent)
    : TVelmDialog(parent), FEditedProperties(std::make_unique<TProjectProperties>()) {
  setObjectName(QStringLiteral("frmProperties"));
  setWindowTitle(QStringLiteral("Script Properties"));
  auto line = [this](const char* name, int maxLength) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    // A maxLength of 0 keeps Qt's default limit.
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
  };
  auto spin = [this](const char* name, int lo, int hi) {
    auto* s = new QSpinBox(this);
    s->setObjectName(QLatin1String(name));
    s->setRange(lo, hi);
    return s;
  };
  auto check = [this](const char* name, const char* text) {
    auto* c = new QCheckBox(QLatin1String(text), this);
    c->setObjectName(QLatin1String(name));
    return c;
  };
  edTimeout1 = line("edTimeout1", 5);
  edTimeout2 = line("edTimeout2", 5);
  edInputTerm = line("edInputTerm", 1);
  chInterruptable = check("chInterruptable", "&Allow input during prompts");
  edRepeat = spin("edRepeat", 1, 10);
  edWait = spin("edWait", 1, 10);
  rgBeforeTransferAction = new QButtonGroup(this);
  cbOnHangupAction = check("cbOnHangupAction", "Action on caller initiated disconnect ");
  stOnHangupAction = new QLabel(this);
  stOnHangupAction->setObjectName(QStringLiteral("stOnHangupAction"));
  btChangeOnHangupAction = aaprops::MakeButton(this, "btChangeOnHangupAction", "Change...");
  edOpDigit = line("edOpDigit", 1);
  edOpExt = line("edOpExt", 8);
  edFields = line("edFields", 0);
  edFields->setReadOnly(true);
  btChange = aaprops::MakeButton(this, "btChange", "Change...");
  edFetchTimeout = spin("edFetchTimeout", 0, 2000);
  chkUsePost = check("chkUsePost", "Use POST Versus GET");
  cbScriptType = new QComboBox(this);
  cbScriptType->setObjectName(QStringLiteral("cbScriptType"));
  edDefaultDir = line("edDefaultDir", 0);
  btBrowse = aaprops::MakeButton(this, "btBrowse", "...");
  cbLanguage = new QComboBox(this);
  cbLanguage->setObjectName(QStringLiteral("cbLanguage"));
  chbKeepLangOnTransfers = check("chbKeepLangOnTransfers", "Keep AA Language on Transfer");
  btApply = aaprops::MakeButton(this, "btApply", "&Apply");
  btCancel = aaprops::MakeButton(this, "btCancel", "&Close");
  auto* btHelp = aaprops::MakeButton(this, "btHelp", "Help");

  auto label = [this](const char* text, QWidget* buddy) {
    auto* l = new QLabel(QLatin1String(text), this);
    l->setBuddy(buddy);
    return l;
  };
  auto* dialogs = new QGroupBox(QStringLiteral("Dialog Defaults"), this);
  auto* dg = new QGridLayout(dialogs);
  dg->addWidget(label("&Interdigit timeout", edTimeout1), 0, 0);
  dg->addWidget(edTimeout1, 0, 1);
  dg->addWidget(label("&No input timeout", edTimeout2), 1, 0);
  dg->addWidget(edTimeout2, 1, 1);
  dg->addWidget(label("Input &termination indicator", edInputTerm), 2, 0);
  dg->addWidget(edInputTerm, 2, 1);
  dg->addWidget(chInterruptable, 3, 0, 1, 2);
  dg->addWidget(label("Repeat Prompt a maximum of", edRepeat), 4, 0);
  dg->addWidget(edRepeat, 4, 1);
  dg->addWidget(label("Wait for Input a maximum of", edWait), 5, 0);
  dg->addWidget(edWait, 5, 1);
  auto* before = new QGroupBox(QStringLiteral("Before transferring action"), this);
  before->setObjectName(QStringLiteral("rgBeforeTransferAction"));
  auto* bl = new QVBoxLayout(before);
  for (int i = 0; i < 4; ++i) {
    auto* rb = new QRadioButton(QLatin1String(aaprops::kBeforeTransferCaptions[i]), before);
    // The id equals the caption's index, so checkedId() can be stored directly in
    // BeforeTransferAction.
    rgBeforeTransferAction->addButton(rb, i);
    bl->addWidget(rb);
  }
  dg->addWidget(before, 6, 0, 1, 2);
  dg->addWidget(cbOnHangupAction, 7, 0, 1, 2);
  auto* hl = new QHBoxLayout;
  hl->addWidget(stOnHangupAction, 1);
  hl->addWidget(btChangeOnHangupAction);
  dg->addLayout(hl, 8, 0, 1, 2);

  auto* attendant = new QGroupBox(QStringLiteral("Attendant"), this);
  auto* ag = new QGridLayout(attendant);
  ag->addWidget(label("&Single-digit transfer", edOpDigit), 0, 0);
  ag->addWidget(edOpDigit, 0, 1);
  ag->addWidget(label("&Extension", edOpExt), 1, 0);
  ag->addWidget(edOpExt, 1, 1);
  ag->addWidget(label("Attached fields", edFields), 2, 0, 1, 2);
  auto* fl = new QHBoxLayout;
  fl->addWidget(edFields, 1);
  fl->addWidget(btChange);
  ag->addLayout(fl, 3, 0, 1, 2);
  auto* web = new QGroupBox(QStringLiteral("Web-Server Defaults"), this);
  auto* wg = new QGridLayout(web);
  wg->addWidget(label("Fetch Timeout", edFetchTimeout), 0, 0);
  wg->addWidget(edFetchTimeout, 0, 1);
  wg->addWidget(chkUsePost, 1, 0, 1, 2);
  wg->addWidget(label("Type of WEB Server Script", cbScriptType), 2, 0);
  wg->addWidget(cbScriptType, 2, 1);
  wg->addWidget(new QLabel(QStringLiteral("Browse directory to save scripts"), this), 3, 0, 1, 2);
  auto* dl = new QHBoxLayout;
  dl->addWidget(edDefaultDir, 1);
  dl->addWidget(btBrowse);
  wg->addLayout(dl, 4, 0, 1, 2);
  auto* language = new QGroupBox(QStringLiteral("Language"), this);
  auto* lg = new QGridLayout(language);
  lg->addWidget(label("Language", cbLanguage), 0, 0);
  lg->addWidget(cbLanguage, 0, 1);
  lg->addWidget(chbKeepLangOnTransfers, 1, 0, 1, 2);

  auto* right = new QVBoxLayout;
  right->addWidget(attendant);
  right->addWidget(web);
  right->addWidget(language);
  right->addStretch();
  auto* cols = new QHBoxLayout;
  cols->addWidget(dialogs);
  cols->addLayout(right);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btApply);
  buttons->addWidget(btCancel);
  buttons->addWidget(btHelp);
  auto* l = new QVBoxLayout(this);
  l->addLayout(cols);
  l->addLayout(buttons);

  // The system's languages, then the two special ones.
  FillComboLanguages(*cbLanguage, true, true);

  auto* digits = new aaprops::DigitsOnlyFilter(this);
  // The extension field is left out of the digit filter because it also accepts "(", ")", "-", "*"
  // and "#". It is checked as a whole when it loses the focus, in eventFilter.
  for (QLineEdit* e : {edTimeout1, edTimeout2, edOpDigit}) e->installEventFilter(digits);
  for (QLineEdit* e : {edTimeout1, edTimeout2, edOpExt}) e->installEventFilter(this);
  // The shared slot for user changes. It copies the controls into the working copy and does
  // nothing while FillControls is setting them.
  auto changed = [this] {
    if (!FInternalChange) ControlsToProperties();
  };
  for (QLineEdit* e : {edInputTerm, edOpExt, edDefaultDir, edTimeout1, edTimeout2, edOpDigit})
    connect(e, &QLineEdit::textChanged, this, changed);
  // Typed (or pasted) text is filtered; the change above then copies it.
  for (QLineEdit* e : {edTimeout1, edTimeout2})
    connect(e, &QLineEdit::textEdited, this, [e](const QString& text) {
      // Any edit forces a whole number: "007" becomes "7" and a pasted "1e3" becomes "0". A stored
      // 2.5 edited to 2.51 also becomes "0". setText does not emit textEdited, so this cannot call
      // itself again.
      const QString filtered = text.isEmpty() ? text : aaprops::IntegerText(text);
      if (filtered != text) e->setText(filtered);
    });
  connect(edOpDigit, &QLineEdit::textEdited, this, [this](const QString& text) {
    static const QRegularExpression oneDigit(QStringLiteral("^[0-9]?$"));
    if (!oneDigit.match(text).hasMatch()) edOpDigit->clear();
  });
  for (QCheckBox* c : {chInterruptable, chkUsePost, chbKeepLangOnTransfers}) connect(c, &QCheckBox::toggled, this, changed);
  connect(cbOnHangupAction, &QCheckBox::toggled, this, [this, changed] {
    changed();
    // Called outside the FInternalChange guard, so the label and button follow the check box even
    // when code sets it.
    UpdateHangupControls();
  });
  for (QSpinBox* s : {edRepeat, edWait, edFetchTimeout}) connect(s, &QSpinBox::valueChanged, this, changed);
  // idClicked comes from clicks only, not from setChecked, so filling the form does not raise it.
  connect(rgBeforeTransferAction, &QButtonGroup::idClicked, this, changed);
  connect(cbScriptType, &QComboBox::currentIndexChanged, this, changed);
  connect(cbLanguage, &QComboBox::currentIndexChanged, this, changed);
  connect(btApply, &QPushButton::clicked, this, [this] { btApplyClick(); });
  connect(btCancel, &QPushButton::clicked, this, &TfrmProperties::btCancelClick);
  connect(btChange, &QPushButton::clicked, this, &TfrmProperties::btChangeClick);
  connect(btChangeOnHangupAction, &QPushButton::clicked, this, &TfrmProperties::btChangeOnHangupActionClick);
  connect(btBrowse, &QPushButton::clicked, this, &TfrmProperties::btBrowseClick);

  // Held as a replaceable function object; this default opens the action editor. It returns true
  // only if the user accepted, and the action is left unwritten otherwise.
  EditHangupAction = [this](TDialogAction& action) {
    if (!FScript) return false;
    TfrmActionEd editor(*FScript, FProjectDef, this);
    editor.SetFormMode(eamHangupAction);
    editor.SetImageList(FTreeViewImages);
    // Nothing in hang-up mode needs a new dialog.
    editor.SetTreeView(FTreeView, {});
    editor.SetAction(action);
    if (editor.exec() != QDialog::Accepted) return false;
    editor.Apply(action);
    return true;
  };
  // Also replaceable. An empty result means the user cancelled, and btBrowseClick then keeps the
  // old directory.
  ChooseFolder = [this](const QString& start) {
    return QFileDialog::getExistingDirectory(this, QStringLiteral("Select Directory"), start);
  };
  SetModifiedState(false);
}

TfrmProperties::~TfrmProperties() = default;

void TfrmProperties::SetProjectDef(TAAScript* script, TAAProjectDef* project) {
  FScript = script;
  FProjectDef = project;
  // Loading overwrites the working copy, so edits that were not applied are lost. With a null
  // script the former working copy stays and is shown again.
  if (FScript) FScript->Properties.CopyTo(*FEditedProperties);
  FillControls();
}

void TfrmProperties::FillControls() {
  const TProjectProperties& p = *FEditedProperties;
  // Each change signal would make ControlsToProperties read the whole form. Without this flag, the
  // first control set here would overwrite the working copy with stale values from the controls
  // not yet filled.
  FInternalChange = true;
  cbScriptType->clear();
  for (int i = 0; i < 4; ++i) cbScriptType->addItem(QLatin1String(constWebScriptTypeNames[i]), i);
  cbScriptType->setCurrentIndex(std::clamp(int(p.WebScriptType), 0, 3));
  QString ext = p.OpExt;
  ext.remove(QChar(0));  // the project's "no extension"
  edOpExt->setText(ext);
  edOpDigit->setText(aaprops::CharText(p.OpDigit));
  edInputTerm->setText(aaprops::CharText(p.InputTerm));
  edTimeout1->setText(QString::number(p.TimeOut1));
  edTimeout2->setText(QString::number(p.TimeOut2));
  chInterruptable->setChecked(p.InterPrompt);
  edRepeat->setValue(p.RepeatPromptMax);
  edWait->setValue(p.WaitForInputMax);
  edFetchTimeout->setValue(p.FetchTimeOut);
  chkUsePost->setChecked(p.IsPost);
  // A stored number without a matching button leaves the radio buttons as they are.
  if (QAbstractButton* b = rgBeforeTransferAction->button(p.BeforeTransferAction)) b->setChecked(true);
  edDefaultDir->setText(p.DefaultDir);
  edFields->setText(p.AttachedFields.GetFormattedString());
  stOnHangupAction->setText(p.HangupAction ? p.HangupAction->FormattedAction() : QString());
  cbOnHangupAction->setChecked(p.IsHangupAction);
  chbKeepLangOnTransfers->setChecked(p.KeepLangOnTransf);
  // findData gives -1 for an unknown language, which leaves the combo without a selection.
  cbLanguage->setCurrentIndex(cbLanguage->findData(p.InitialAALang));
  // Called explicitly because toggled is not emitted when the check box already had the stored
  // state.
  UpdateHangupControls();
  FInternalChange = false;
  SetModifiedState(false);
}

// Copies the whole form, whichever control changed. The attached fields and the hang-up action are
// not read here; their own handlers write them straight into the working copy.
void TfrmProperties::ControlsToProperties() {
  TProjectProperties& p = *FEditedProperties;
  p.OpExt = edOpExt->text();
  p.OpDigit = aaprops::FirstCharOrNone(edOpDigit->text());
  p.InputTerm = aaprops::FirstCharOrNone(edInputTerm->text());
  bool ok = false;
  // A stored fraction that was not edited stays.
  const double t1 = edTimeout1->text().toDouble(&ok);
  // Text that is not a number, including an empty field, counts as 0.
  p.TimeOut1 = ok ? t1 : 0;
  const double t2 = edTimeout2->text().toDouble(&ok);
  p.TimeOut2 = ok ? t2 : 0;
  p.InterPrompt = chInterruptable->isChecked();
  p.RepeatPromptMax = edRepeat->value();
  p.WaitForInputMax = edWait->value();
  p.FetchTimeOut = edFetchTimeout->value();
  p.IsPost = chkUsePost->isChecked();
  p.WebScriptType = TWebScriptType(std::max(0, cbScriptType->currentIndex()));
  // checkedId() is -1 when nothing is checked; that is stored as 0, the first option.
  p.BeforeTransferAction = std::max(0, rgBeforeTransferAction->checkedId());
  p.DefaultDir = edDefaultDir->text();
  p.IsHangupAction = cbOnHangupAction->isChecked();
  p.KeepLangOnTransf = chbKeepLangOnTransfers->isChecked();
  // Without a selected language the stored value is 1000.
  p.InitialAALang = cbLanguage->currentIndex() >= 0 ? cbLanguage->currentData().toInt() : 1000;
  SetModifiedState(true);
}

void TfrmProperties::SetModifiedState(bool m) {
  FIsModified = m;
  btApply->setEnabled(m);
  btCancel->setText(m ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
}

void TfrmProperties::UpdateHangupControls() {
  stOnHangupAction->setEnabled(cbOnHangupAction->isChecked());
  btChangeOnHangupAction->setEnabled(cbOnHangupAction->isChecked());
}

bool TfrmProperties::eventFilter(QObject* o, QEvent* e) {
  // Fields are completed when the focus leaves them, so a timeout may be empty while the user is
  // typing. An emptied timeout then turns into "0", and the resulting textChanged signal updates
  // the working copy.
  if (e->type() == QEvent::FocusOut && !FInternalChange) {
    if ((o == edTimeout1 || o == edTimeout2)) {
      auto* edit = static_cast<QLineEdit*>(o);
      bool ok = false;
      edit->text().toDouble(&ok);
      if (!ok) edit->setText(QStringLiteral("0"));
    } else if (o == edOpExt) {
      QChar wrong;
      if (!ValidatePhoneNumber(edOpExt->text(), wrong)) {
        ShowErrorDlg(QStringLiteral("The operator extenstion is invalid!\r\nValid characters for extension: "
                                    "\"0\"-\"9\", \"(\", \")\", \"-\", \"*\", \"#\""));
        // textChanged has already copied the text into the working copy by now, so this step shows
        // the message and returns the user to the field.
        edOpExt->setFocus();
      }
    }
  }
  // The event is passed on after the checks, so the line edit still does its own focus handling.
  return TVelmDialog::eventFilter(o, e);
}

// Returns true only when the working copy has reached the script. Without a script, or on a name
// conflict, it returns false and the edits stay pending.
bool TfrmProperties::btApplyClick() {
  if (!FScript) return false;
  TProjectProperties& p = *FEditedProperties;
  const TAAVariableList& vars = p.Vars;
  for (const TAAVariable& v : vars.Items) {
    bool conflict = FScript->Dialogs.GetDialogByName(v.Name) != nullptr;
    // Names are compared ignoring case, so "Total" and "total" conflict. The address test keeps a
    // variable from conflicting with itself.
    for (const TAAVariable& other : vars.Items)
      if (&other != &v && other.Name.compare(v.Name, Qt::CaseInsensitive) == 0) conflict = true;
    if (conflict) {
      ShowErrorDlg(QStringLiteral("Variable name \"%1\" conflicts with a dialog or another variable").arg(v.Name));
      return false;
    }
  }
  // Unchecking the option drops the chosen action on Apply. The next use of the Change button then
  // starts from a new action, because it tests for atUndefined.
  if (!cbOnHangupAction->isChecked()) p.HangupAction->Action = atUndefined;
  p.CopyTo(FScript->Properties);
  FIsProjectModified = true;
  SetModifiedState(false);
  return true;
}

// The button has two roles. With nothing modified it closes the window. With changes pending it
// asks, reloads the working copy from the script and stays open; it then reads "Close", so a
// second click closes.
void TfrmProperties::btCancelClick() {
  if (!FIsModified) {
    close();
    return;
  }
  if (ShowQuestionDlg(QStringLiteral("Discard Changes?")) != mrYes) return;
  if (FScript) FScript->Properties.CopyTo(*FEditedProperties);
  FillControls();
}

void TfrmProperties::btChangeClick() {
  // The names on offer come from two places: variables from the working copy, dialogs from the
  // script. They are set before exec() because the choice list is built when the dialog is shown.
  TfrmAttachedFields dlg(this);
  dlg.SetVars(&FEditedProperties->Vars);
  if (FScript) dlg.SetDialogs(&FScript->Dialogs);
  dlg.SetImages(FTreeViewImages);
  dlg.SetAttFields(FEditedProperties->AttachedFields);
  if (dlg.exec() != QDialog::Accepted) return;
  FEditedProperties->AttachedFields = dlg.AttFields();
  edFields->setText(FEditedProperties->AttachedFields.GetFormattedString());
  // edFields is not connected to the change slot, so the modified state has to be set by hand.
  SetModifiedState(true);
}

void TfrmProperties::btChangeOnHangupActionClick() {
  TProjectProperties& p = *FEditedProperties;
  // An undefined action is replaced by a fresh one belonging to the working copy before the editor
  // opens, and this replacement remains even if the user cancels.
  if (p.HangupAction->Action == atUndefined) p.HangupAction = std::make_unique<TDialogAction>(0, &p);
  const bool ok = EditHangupAction && EditHangupAction(*p.HangupAction);
  stOnHangupAction->setText(p.HangupAction->FormattedAction());
  // The action is already in the working copy; this call brings in the other controls and marks
  // the form as modified.
  if (ok) ControlsToProperties();
}

void TfrmProperties::btBrowseClick() {
  const QString dir = ChooseFolder ? ChooseFolder(edDefaultDir->text()) : QString();
  if (dir.isEmpty()) return;
  edDefaultDir->setText(dir);  // the change copies it into the working copy
}
