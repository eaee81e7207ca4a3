#include "forms/callrules/DialPlanFrame.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "common/AdminGlyphs.h"
#include "common/DrawTools.h"
#include "grid/StrictVelmControls.h"
#include "core/DllErrors.h"
#include "core/MessageDlg.h"
#include "core/VelmExceptions.h"

#include <algorithm>
#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace KDB_CallRouting;
using namespace VelmGrid;

namespace {
enum Col { cGlyph = 0, cNumber = 1, cName = 2, cSource = 3, cPattern = 4, cDestination = 5, cTransform = 6, cRestricted = 7 };

bool Blocked(const TDialPlanRoute* r) { return r && r->route() && r->route()->PSTNType() == TRouteType::rtBloked; }
int CurrentTag(const TVedavoGrid* g) { return g->CurrentColumn() ? g->CurrentColumn()->Tag() : -1; }
bool Continue(const TDialPlanRoute* r) { return r && r->route() && r->route()->Get_type() == TRouteType::rtDPContinue; }

constexpr int kConflictLevelRole = Qt::UserRole + 1;

// The transformation editor: besides its symbols it takes "~" (the number passed on unchanged),
// which stands only as the whole transformation. "~" is typed only into an empty editor (or over
// all of its text); a character typed beside it takes its place.
class TTransformEdit : public VelmGrid::TStrictEdit {
public:
  using VelmGrid::TStrictEdit::TStrictEdit;
  QString CleanString(const QString& s) const override {
    return s == QLatin1String("~") ? s : VelmGrid::TStrictEdit::CleanString(s);
  }

protected:
  QChar AcceptChar(QChar c) const override {
    if (c != QLatin1Char('~')) return VelmGrid::TStrictEdit::AcceptChar(c);
    QString rest = text();
    if (hasSelectedText()) rest.remove(selectionStart(), selectedText().size());
    return rest.isEmpty() ? c : QChar();
  }
};

// The conflict list's items: 18 pixels high, on the button face in black, the level's glyph
// before the text, a focus rectangle on the focused item.
class TConflictItemDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    painter->fillRect(option.rect, QColor::fromRgba(clBtnFace));
    painter->setPen(Qt::black);
    const QString text = index.data(Qt::DisplayRole).toString();
    const TCommonGlyphKind glyph = ErrorLevelGlyph(TErrorLevel(index.data(kConflictLevelRole).toInt()));
    if (glyph != cgkNoGlyph) DrawStringAndGlyph(glyph, *painter, option.rect, text);
    else painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    if (option.state & QStyle::State_HasFocus) {
      painter->setPen(QPen(Qt::black, 1, Qt::DotLine));
      painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), 18};
  }
};
}  // namespace

// ---- mediator ----------------------------------------------------------------------------------

TDialPlanMediator::TDialPlanMediator(TDialPlan* plan, TframeDialPlan* frame) : FDialPlan(plan), FFrame(frame) {}

void TDialPlanMediator::Reindex() {
  FGridRows.clear();
  FNUserEntries = 0;
  TDialPlanEntryList* entries = FDialPlan->Plans();
  for (int e = 0; e < entries->Count(); ++e) {
    TDialPlanEntry* entry = entries->GetItem(e);
    ++FNUserEntries;
    const int routes = entry->RouteCount();
    for (int r = 0; r < std::max(1, routes); ++r)
      FGridRows.push_back({e, entry, r == 0, r, r < routes ? entry->DPRoute(r) : nullptr});
  }
}

int TDialPlanMediator::GetAbsuluteEntryIndex(int entryIndex) const {
  for (size_t i = 0; i < FGridRows.size(); ++i)
    if (FGridRows[i].EntryIndx == entryIndex) return int(i);
  return -1;
}

void TDialPlanMediator::GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) {
  info.Data = const_cast<TRowContents*>(&FGridRows.at(size_t(i)));
}

QVariant TDialPlanMediator::GetCellValue(TVedavoGrid*, int tag, TRowData data, TGetCellValuePurpose) {
  const auto* row = static_cast<const TRowContents*>(data);
  switch (tag) {
    case cGlyph: return QString();
    case cNumber: return row->EntryHead ? QString::number(row->EntryIndx + 1) : QString();
    case cName: return row->EntryHead ? row->Entry->name : QString();
    case cSource:
      return row->EntryHead && row->Entry->Source() ? TRouteList::GetRouteAsText(*row->Entry->Source(), true, false) : QString();
    case cPattern: return row->EntryHead ? row->Entry->Pattern() : QString();
    case cDestination:
      return row->DPRoute && row->DPRoute->route()
                 ? TRouteList::GetRouteAsText(*row->DPRoute->route(), false, row->Entry->Source() && row->Entry->Source()->IsExternal())
                 : QString();
    case cTransform: return row->DPRoute && !Blocked(row->DPRoute) ? row->DPRoute->transform : QString();
    case cRestricted:
      if (!row->DPRoute || Blocked(row->DPRoute) || Continue(row->DPRoute)) return QString();
      return row->DPRoute->restricted;
    default: throw std::logic_error("Assertion failure");
  }
}

void TDialPlanMediator::CustomDrawDataCell(TVedavoGrid* grid, int tag, TRowData data, TVedavoGridCellDrawState state,
                                           QRect& rect) {
  QPainter* canvas = grid->Canvas();
  const auto* row = static_cast<const TRowContents*>(data);
  if (!canvas || !row || !row->Entry) return;
  if (tag == cGlyph) {
    if (row->Entry->MaxOwnErrorLevel() == elNone) {
      if (row->DPRoute) row->DPRoute->DrawErrorGlyph(*canvas, rect, Qt::AlignCenter);
    } else if (row->EntryHead) {
      row->Entry->DrawErrorGlyph(*canvas, rect, Qt::AlignCenter);
    }
  }
  if ((state & pvsCurCol) && (state & pvsCurDataRow)) {
    canvas->save();
    canvas->setPen(QPen(Qt::black, 1, Qt::DotLine));
    canvas->drawRect(rect.adjusted(-2, -2, 1, 1));
    canvas->restore();
  }
}

void TDialPlanMediator::SetCellValue(TVedavoGrid*, int tag, TRowData data, const QVariant& value) {
  auto* row = static_cast<TRowContents*>(data);
  const QString text = value.toString();
  switch (tag) {
    case cName: row->Entry->name = text; break;
    case cSource:
      FRouteList.FillRouteList(TRouteList::SourceSet(), false);
      if (const TRoute* r = FRouteList.RouteOfText(text)) row->Entry->Source()->Assign(*r);
      break;
    case cPattern: row->Entry->SetPattern(text); break;
    case cDestination:
      FRouteList.FillRouteList(TRouteList::DestinationSet(), row->Entry->Source() && row->Entry->Source()->IsExternal());
      if (const TRoute* r = FRouteList.RouteOfText(text); r && row->DPRoute) {
        if (r->Get_type() == TRouteType::rtByName) row->DPRoute->route()->Set_type(TRouteType::rtBloked);
        row->DPRoute->route()->Assign(*r);
      }
      break;
    case cTransform:
      if (row->DPRoute) row->DPRoute->transform = text;
      break;
    case cRestricted:
      if (row->DPRoute) row->DPRoute->restricted = value.toBool();
      break;
    default: return;
  }
  FFrame->MediatorDataChanged();
}

void TDialPlanMediator::SetCellEditType(TVedavoGrid*, int tag, TRowData data, TEditType& t) {
  const auto* row = static_cast<const TRowContents*>(data);
  if (!FFrame->EditAllowed() || !row) {
    t = TEditType::etNone;
    return;
  }
  if (tag <= cNumber) t = TEditType::etNone;
  else if (tag == cSource) t = row->EntryHead ? TEditType::etComboBox : TEditType::etNone;
  else if (tag == cDestination) t = TEditType::etComboBox;
  else if (tag == cPattern) t = row->EntryHead ? TEditType::etCustomEdit : TEditType::etNone;
  else if (tag == cName) t = row->EntryHead ? TEditType::etCustomEdit : TEditType::etNone;
  else if (tag == cTransform) t = Blocked(row->DPRoute) ? TEditType::etNone : TEditType::etCustomEdit;
  else if (tag == cRestricted) t = Blocked(row->DPRoute) || Continue(row->DPRoute) ? TEditType::etNone : TEditType::etCheckBox;
}

void TDialPlanMediator::SetDataCellDrawAttributes(TVedavoGrid* grid, int tag, TRowData data, TVedavoGridCellDrawState state,
                                                  TFont& font, TBrush& brush, TCellDrawAttributes&) {
  const auto* row = static_cast<const TRowContents*>(data);
  if (!row) return;
  std::vector<TRowData> selected;
  grid->GetSelectedRowsData(&selected);
  const bool isSelected = std::find(selected.begin(), selected.end(), data) != selected.end();
  if (isSelected && selected.size() > 1) return;  // selection colours stay
  const bool fixed = ((tag == cTransform || tag == cRestricted) && Blocked(row->DPRoute)) ||
                     (tag == cRestricted && Continue(row->DPRoute)) || (tag <= cPattern && !row->EntryHead);
  if (fixed) {
    brush.Color = ShadeColor(QColor::fromRgb(clWindow), 25).rgb();
  } else if (row->DPRoute && row->DPRoute->IsValid()) {
    // A valid route's row is not highlighted: only its current cell is.
    if (!(state & pvsCurCol)) {
      brush.Color = grid->Color();
      font.Color = grid->FontColor();
    }
  } else if (row->DPRoute) {
    brush.Color = ShadeColor(QColor::fromRgb(clWindow), 50).rgb();
  }
}

void TDialPlanMediator::SetCellEditControl(TVedavoGrid*, int tag, TRowData data, TEditType, QWidget*& editControl) {
  const auto* row = static_cast<const TRowContents*>(data);
  if (row && tag == cName) editControl = FFrame->NameEditor();
  if (row && tag == cPattern) editControl = FFrame->PatternEditor();
  if (row && tag == cTransform) editControl = FFrame->TransformEditor();
  if (!row || (tag != cSource && tag != cDestination)) return;
  if (tag == cSource) FRouteList.FillRouteList(TRouteList::SourceSet(), false);
  else FRouteList.FillRouteList(TRouteList::DestinationSet(), row->Entry->Source() && row->Entry->Source()->IsExternal());
  QComboBox* combo = FFrame->SourceEditor();
  combo->clear();
  combo->addItems(FRouteList.Texts());
  editControl = combo;
}

// ---- frame -------------------------------------------------------------------------------------

TframeDialPlan::TframeDialPlan(QWidget* parent)
    : QWidget(parent), FDialPlan(KDBCast<TDialPlan>(static_cast<TKDBObject*>(TDialPlan_Base::CreateInstance(nullptr)))) {
  setObjectName(QStringLiteral("frameDialPlan"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FGrid = new TVedavoGrid(this);
  FGrid->setObjectName(QStringLiteral("pvgDialPlan"));
  const char* captions[] = {"", "", "Name", "Source", "Pattern", "Destination", "Transformation", "Restricted"};
  const int widths[] = {20, 28, 110, 110, 80, 140, 100, 70};
  for (int i = 0; i < 8; ++i) {
    auto* c = new TVedavoGridColumn(this);
    c->SetGrid(FGrid);
    c->SetTag(i);
    c->SetHeaderCaption(QLatin1String(captions[i]));
    c->SetWidth(widths[i]);
    c->SetResizeable(i > cNumber);  // the glyph and number columns keep their widths
  }
  FGrid->SetDefaultRowHeight(18);
  FGrid->SetHeaderRowHeight(18);
  FGrid->SetSelectionType(TSelectionType::stMultRows);
  FGrid->SetOptionOn(pvgEditing, true);
  FSourceEditor = new QComboBox(FGrid->viewport());
  FSourceEditor->setObjectName(QStringLiteral("cbSourceEditor"));
  FSourceEditor->hide();
  auto strict = [](const char* name, const VelmGrid::TEditorFilter& allowed, const VelmGrid::TEditorFilter& upper,
                       VelmGrid::TStrictEdit* e) {
    e->setObjectName(QLatin1String(name));
    e->SetEditorFilter(allowed);
    e->SetUppercased(upper);
    e->setMaxLength(64);
    e->hide();
    return e;
  };
  const VelmGrid::TEditorFilter digits = VelmGrid::TEditorFilter::Range('0', '9');
  auto* nameEditor = new VelmGrid::TUtf8Edit(FGrid->viewport());
  nameEditor->setObjectName(QStringLiteral("edName"));
  nameEditor->SetSize(32);  // 32 characters and 32 UTF-8 bytes
  nameEditor->hide();
  FNameEditor = nameEditor;
  FPatternEditor = strict("sedPattern", VelmGrid::TEditorFilter{'#', '*', '+', ',', '-', '@', 'X', '[', ']'} + digits,
                          VelmGrid::TEditorFilter{'x'}, new VelmGrid::TStrictEdit(FGrid->viewport()));
  FTransformEditor = strict("sedTransform", VelmGrid::TEditorFilter{'#', '*', '+', '@', 'D', 'X'} + digits,
                            VelmGrid::TEditorFilter{'d', 'x'}, new TTransformEdit(FGrid->viewport()));
  FMediator = std::make_unique<TDialPlanMediator>(FDialPlan.get(), this);
  FGrid->SetMediator(FMediator.get());
  FGrid->OnCurrentCellChanged = [this](TVedavoGrid*) {
    UpdateFlags();
    ShowConflicts(CurrentRow());
  };
  // In-cell editing only while fewer than two rows are selected.
  FGrid->OnSelectionChanged = [](TVedavoGrid* g) {
    std::vector<TRowData> selected;
    g->GetSelectedRowsData(&selected);
    g->SetOptionOn(pvgEditing, selected.size() < 2);
  };
  layout->addWidget(FGrid, 1);
  FConflictsPanel = new QWidget(this);
  FConflictsPanel->setObjectName(QStringLiteral("pnlConflicts"));
  auto* cl = new QVBoxLayout(FConflictsPanel);
  cl->setContentsMargins(0, 0, 0, 0);
  FConflicts = new QListWidget(FConflictsPanel);
  FConflicts->setObjectName(QStringLiteral("lbConflicts"));
  FConflicts->setItemDelegate(new TConflictItemDelegate(FConflicts));
  FConflicts->setUniformItemSizes(true);
  FConflicts->setFocusPolicy(Qt::NoFocus);
  QPalette conflictColours = FConflicts->palette();
  conflictColours.setColor(QPalette::Base, QColor::fromRgba(clBtnFace));
  FConflicts->setPalette(conflictColours);
  FConflicts->setMaximumHeight(72);
  cl->addWidget(FConflicts);
  FConflictsPanel->hide();
  layout->addWidget(FConflictsPanel);
  auto item = [this](QAction*& a, const char* name, const char* text, QKeySequence key, void (TframeDialPlan::*slot)()) {
    a = new QAction(QLatin1String(text), this);
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty()) a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    if (slot) connect(a, &QAction::triggered, this, slot);
    FGrid->addAction(a);
  };
  item(miNewPattern, "miNewPattern", "New &Pattern", QKeySequence(Qt::Key_Insert), &TframeDialPlan::NewPattern);
  item(miNewRoute, "miNewRoute", "New &Route", QKeySequence(Qt::CTRL | Qt::Key_Insert), &TframeDialPlan::NewRoute);
  item(miInsertPattern, "miInsertPattern", "&Insert Pattern", QKeySequence(), &TframeDialPlan::InsertPattern);
  item(miDelete, "miDelete", "&Delete", QKeySequence(Qt::Key_Delete), &TframeDialPlan::Delete);
  item(miUp, "miUp", "&Up", QKeySequence(Qt::CTRL | Qt::Key_U), &TframeDialPlan::Up);
  item(miDown, "miDown", "&Down", QKeySequence(Qt::CTRL | Qt::Key_D), &TframeDialPlan::Down);
  item(miTop, "miTop", "&Top", QKeySequence(), &TframeDialPlan::Top);
  item(miBottom, "miBottom", "&Bottom", QKeySequence(), &TframeDialPlan::Bottom);
  item(miMoveTo, "miMoveTo", "&Move to...", QKeySequence(Qt::CTRL | Qt::Key_M), &TframeDialPlan::MoveTo);
  item(miFind, "miFind", "&Find...", QKeySequence(Qt::CTRL | Qt::Key_F), &TframeDialPlan::FindExecute);
  item(miFindNext, "miFindNext", "Find &Next", QKeySequence(Qt::Key_F3), &TframeDialPlan::FindNextExecute);
  miFindNext->setEnabled(false);
  FGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
  RunPositionDialog = [](TdlgDialPlanEntryPosition& d) { return d.exec(); };
  UpdateFlags();
}

// ---- position dialog ---------------------------------------------------------------------------

TdlgDialPlanEntryPosition::TdlgDialPlanEntryPosition(QWidget* parent) : TUTCDialog(parent) {
  setObjectName(QStringLiteral("dlgDialPlanEntryPosition"));
  setWindowTitle(QStringLiteral("Move dial plan entry"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Enter new dial plan entry position: "), this));
  FValue = new QSpinBox(this);
  FValue->setObjectName(QStringLiteral("seValue"));
  layout->addWidget(FValue);
  auto* box = new QDialogButtonBox(this);
  FOk = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  FOk->setObjectName(QStringLiteral("btnOK"));
  FOk->setDefault(true);
  box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(box);
  connect(FValue, &QSpinBox::valueChanged, this, [this](int v) { FOk->setEnabled(v != FCurPosition); });
}

void TdlgDialPlanEntryPosition::Setup(int current, int highest) {
  FValue->setRange(1, std::max(highest, 1));
  FCurPosition = current;
  FValue->setValue(current);
  FOk->setEnabled(false);
}

int TdlgDialPlanEntryPosition::RequestNewPosition(int current, int highest,
                                                  const std::function<int(TdlgDialPlanEntryPosition&)>& run) {
  TdlgDialPlanEntryPosition d;
  d.Setup(current, highest);
  const int result = run ? run(d) : d.exec();
  return result == QDialog::Accepted ? d.FValue->value() : -1;
}

TframeDialPlan::~TframeDialPlan() { FGrid->SetMediator(nullptr); }

void TframeDialPlan::Load(const TDialPlan* source) {
  if (!source) source = GlobalDialPlan();
  if (source) FDialPlan->Assign(*source);
  FDialPlan->CheckErrors(nullptr);
  FMediator->Reindex();
  FGrid->UpdateRowCount();
  FPlanCount = FDialPlan->Plans()->Count();
  ShowConflicts(CurrentRow());
  FFindPos = -1;
  SetDialPlanChanged(false);
  UpdateFlags();
}

void TframeDialPlan::Save(const TransactionDescription& transaction) {
  CallRoutingModule().QueueForUpdate(transaction, {FDialPlan.get()});
  SetDialPlanChanged(false);
}

bool TframeDialPlan::PlanHasErrors() const { return FDialPlan->MaxErrorLevel() == elError; }
bool TframeDialPlan::PlanHasWarnings() const { return FDialPlan->MaxErrorLevel() == elWarning; }

void TframeDialPlan::SetDialPlanChanged(bool changed) {
  FDialPlanChanged = changed;
  Q_EMIT OnChange();
}

void TframeDialPlan::ApplyEdit() { FGrid->SetEditorMode(false); }

void TframeDialPlan::CheckErrors() {
  FDialPlan->CheckErrors(nullptr);
  ShowConflicts(CurrentRow());
  FMediator->Reindex();
  FGrid->viewport()->update();
}

void TframeDialPlan::ReloadAdditionalClasses() {
  FMediator->Reindex();
  FGrid->SetEditorMode(false);
  FDialPlan->CheckErrors(nullptr);
  FGrid->viewport()->update();
  ShowConflicts(CurrentRow());
}

void TframeDialPlan::ExternalDialPlanChange() {
  if (FDialPlanChanged)
    ShowInfoDlg(QStringLiteral("Dial Plan has been updated by other Administrator.\r\nThe changes you made will be lost."));
  try {
    ReloadAdditionalClasses();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

const TDialPlanMediator::TRowContents* TframeDialPlan::CurrentRow() const {
  return static_cast<const TDialPlanMediator::TRowContents*>(FGrid->CurrentRowData());
}

void TframeDialPlan::ShowConflicts(const TDialPlanMediator::TRowContents* row) {
  FConflicts->clear();
  if (!row) {
    FConflictsPanel->hide();
    return;
  }
  row->Entry->CheckErrors(nullptr);
  qtvcl::StringList errors;
  row->Entry->GetErrors(errors);
  for (int i = 0; i < errors.Count(); ++i) {
    auto* item = new QListWidgetItem(errors.Strings(i), FConflicts);
    // Each problem with the glyph of its level.
    if (const auto* e = reinterpret_cast<const TUserInputError*>(errors.Objects(i))) {
      item->setData(kConflictLevelRole, int(e->Level()));
      QImage glyph;
      GetCommonGlyph(ErrorLevelGlyph(e->Level()), glyph);
      if (!glyph.isNull()) item->setIcon(QIcon(QPixmap::fromImage(glyph)));
    }
  }
  FConflictsPanel->setVisible(FConflicts->count() > 0);
}

QStringList TframeDialPlan::Conflicts() const {
  QStringList out;
  for (int i = 0; i < FConflicts->count(); ++i) out << FConflicts->item(i)->text();
  return out;
}

QString TframeDialPlan::UTC_GetErrorMessage() const { return Conflicts().join(QLatin1String("\r\n")); }

void TframeDialPlan::MediatorDataChanged() {
  ShowConflicts(CurrentRow());
  SetDialPlanChanged(true);
}

void TframeDialPlan::UpdateFlags() {
  const auto* row = CurrentRow();
  if (!row) {
    FPatternUpOK = FPatternDownOK = FRouteUpOK = FRouteDownOK = FPatternMoveOK = false;
  } else if (CurrentTag(FGrid) < cDestination) {
    FRouteUpOK = FRouteDownOK = false;
    FPatternUpOK = row->EntryHead && row->EntryIndx > 0;
    FPatternDownOK = row->EntryHead && row->EntryIndx < FMediator->EntryCount() - 1;
    FPatternMoveOK = row->EntryHead;
  } else {
    FRouteUpOK = !row->EntryHead;
    FRouteDownOK = row->RouteIndx < row->Entry->RouteCount() - 1;
    FPatternUpOK = FPatternDownOK = false;
  }
  const bool byName = row && row->DPRoute && row->DPRoute->route() && row->DPRoute->route()->Get_type() == TRouteType::rtByName;
  miNewPattern->setEnabled(FEditAllowed);
  miNewRoute->setEnabled(row && FEditAllowed && !byName);
  miDelete->setEnabled(row && FEditAllowed);
  miUp->setEnabled((FRouteUpOK || FPatternUpOK) && FEditAllowed);
  miDown->setEnabled((FRouteDownOK || FPatternDownOK) && FEditAllowed);
  miTop->setEnabled(miUp->isEnabled());
  miBottom->setEnabled(miDown->isEnabled());
  miMoveTo->setEnabled(FPatternMoveOK && FEditAllowed);
  Q_EMIT OnChange();
}

void TframeDialPlan::MoveTo() {
  const auto* row = CurrentRow();
  if (!FEditAllowed || !row || !FPatternMoveOK) return;
  const int position =
      TdlgDialPlanEntryPosition::RequestNewPosition(row->EntryIndx + 1, FDialPlan->Plans()->Count(), RunPositionDialog);
  if (position > 0) MoveCurrentEntryTo(position - 1);
}

void TframeDialPlan::PlanStructureChanged() {
  FMediator->Reindex();
  FGrid->UpdateRowCount();
  // Counted before OnChange fires, so that the window's total follows the rows at once.
  FPlanCount = FDialPlan->Plans()->Count();
  MediatorDataChanged();
  UpdateFlags();
  FDialPlan->CheckErrors(nullptr);
  FGrid->viewport()->update();
  ShowConflicts(CurrentRow());
}

void TframeDialPlan::SelectEntry(int entryIndex, int column) {
  const int row = FMediator->GetAbsuluteEntryIndex(entryIndex);
  if (row >= 0) FGrid->SetSelectionAndCurrentCell(column, row);
}

void TframeDialPlan::NewPattern() {
  if (!FEditAllowed) return;
  try {
    TDialPlanEntry* e = FDialPlan->AddEntry();
    e->AddRoute();
    e->CheckErrors(nullptr);
  } catch (const EDialPlanListOverflow& ex) {
    ShowErrorDlg(ex.Message());
    return;
  }
  PlanStructureChanged();
}

void TframeDialPlan::NewRoute() {
  const auto* row = CurrentRow();
  if (!FEditAllowed || !row) return;
  if (row->DPRoute && row->DPRoute->route()->Get_type() == TRouteType::rtByName) return;
  try {
    row->Entry->AddRoute();
    row->Entry->CheckErrors(nullptr);
  } catch (const EDialPlanListOverflow& ex) {
    ShowErrorDlg(ex.Message());
    return;
  }
  PlanStructureChanged();
}

void TframeDialPlan::InsertPattern() {
  const auto* row = CurrentRow();
  if (!FEditAllowed || !row) return;
  const int at = row->EntryIndx;
  const int col = CurrentTag(FGrid);
  TDialPlanEntry* e = nullptr;
  try {
    e = FDialPlan->AddEntry();
    e->AddRoute();
    e->CheckErrors(nullptr);
  } catch (const EDialPlanListOverflow& ex) {
    ShowErrorDlg(ex.Message());
    return;
  }
  if (FDialPlan->PlanEntryMove(e, at)) {
    PlanStructureChanged();
    SelectEntry(at, col);
  }
}

void TframeDialPlan::Delete() {
  if (!FEditAllowed) return;
  std::vector<VelmGrid::TRowData> selected;
  FGrid->GetSelectedRowsData(&selected);
  if (selected.size() > 1) {
    if (ShowQuestionDlg(QStringLiteral("Are you sure you want to delete %1 items?").arg(selected.size())) != mrYes) return;
    // From the last row to the first, so that the indexes of the rows still to go stay valid.
    std::vector<TDialPlanMediator::TRowContents> rows;
    for (VelmGrid::TRowData d : selected) rows.push_back(*static_cast<const TDialPlanMediator::TRowContents*>(d));
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
      return std::pair(a.EntryIndx, a.RouteIndx) < std::pair(b.EntryIndx, b.RouteIndx);
    });
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
      if (it->EntryHead) {
        FDialPlan->Plans()->Delete(it->EntryIndx);
      } else {
        it->Entry->DPRoutes()->Delete(it->RouteIndx);
        it->Entry->CheckErrors(nullptr);
      }
    }
    FGrid->ClearSelection();
    PlanStructureChanged();
    if (FGrid->isVisible() && FGrid->isEnabled()) FGrid->setFocus();
    return;
  }
  // The selected row; with none selected (right after deleting several) nothing happens.
  if (selected.empty()) return;
  const auto* row = static_cast<const TDialPlanMediator::TRowContents*>(selected.front());
  QString question;
  if (row->EntryHead)
    question = row->Entry->name.trimmed().isEmpty()
                   ? QStringLiteral("Are you sure you want to delete the %1?").arg(QStringLiteral("dial plan entry"))
                   : QStringLiteral("Are you sure you want to delete the %1 \"%2\"?").arg(QStringLiteral("dial plan entry"), row->Entry->name);
  else
    question = QStringLiteral("Are you sure you want to delete the %1?").arg(QStringLiteral("route"));
  if (ShowQuestionDlg(question) != mrYes) return;
  if (row->EntryHead) {
    FDialPlan->Plans()->Delete(row->EntryIndx);
  } else {
    row->Entry->DPRoutes()->Delete(row->RouteIndx);
    row->Entry->CheckErrors(nullptr);
  }
  PlanStructureChanged();
  if (FGrid->isVisible() && FGrid->isEnabled()) FGrid->setFocus();
}

void TframeDialPlan::Up() {
  const auto* row = CurrentRow();
  if (!FEditAllowed || !row) return;
  const int col = CurrentTag(FGrid);
  if (FPatternUpOK) {
    const int to = row->EntryIndx - 1;
    if (FDialPlan->PlanEntryMove(row->Entry, to)) {
      PlanStructureChanged();
      SelectEntry(to, col);
    }
  } else if (FRouteUpOK) {
    const int dataRow = FGrid->DataRow();
    row->Entry->RouteMove(row->DPRoute, -1);
    PlanStructureChanged();
    FGrid->SetSelectionAndCurrentCell(col, dataRow - 1);
  }
}

void TframeDialPlan::Down() {
  const auto* row = CurrentRow();
  if (!FEditAllowed || !row) return;
  const int col = CurrentTag(FGrid);
  if (FPatternDownOK) {
    const int to = row->EntryIndx + 1;
    if (FDialPlan->PlanEntryMove(row->Entry, to)) {
      PlanStructureChanged();
      SelectEntry(to, col);
    }
  } else if (FRouteDownOK) {
    const int dataRow = FGrid->DataRow();
    row->Entry->RouteMove(row->DPRoute, 1);
    PlanStructureChanged();
    FGrid->SetSelectionAndCurrentCell(col, dataRow + 1);
  }
}

void TframeDialPlan::Top() { MoveCurrentEntryTo(0); }
void TframeDialPlan::Bottom() { MoveCurrentEntryTo(FDialPlan->Plans()->Count() - 1); }

bool TframeDialPlan::MoveCurrentEntryTo(int position) {
  const auto* row = CurrentRow();
  if (!FEditAllowed || !row || !FPatternMoveOK) return false;
  const int col = CurrentTag(FGrid);
  if (!FDialPlan->PlanEntryMove(row->Entry, position)) return false;
  PlanStructureChanged();
  SelectEntry(position, col);
  return true;
}

void TframeDialPlan::FindExecute() {
  FFindPos = -1;
  if (!FFindDialog) {
    FFindDialog = new TFindDialog(this);
    FFindDialog->setObjectName(QStringLiteral("fdFindRoute"));
    FFindDialog->OnFind = [this] { FindNextExecute(); };
  }
  FFindDialog->Execute();
}

void TframeDialPlan::FindNextExecute() {
  if (!FFindDialog) return;
  Find(FFindDialog->FindText(), FFindDialog->Down(), FFindDialog->WholeWord(), FFindDialog->MatchCase());
}

bool TframeDialPlan::Find(const QString& text, bool down, bool wholeWord, bool matchCase) {
  const bool blank = text.trimmed().isEmpty();
  miFindNext->setEnabled(!blank);
  if (blank) return false;
  const int n = FDialPlan->Plans()->Count();
  const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
  const int start = down ? FFindPos + 1 : (FFindPos < 0 ? n - 1 : FFindPos - 1);
  for (int i = start; down ? i < n : i >= 0; i += down ? 1 : -1) {
    const QString& name = FDialPlan->Plans()->GetItem(i)->name;
    const bool hit = wholeWord ? name.compare(text, cs) == 0 : name.contains(text, cs);
    if (!hit) continue;
    FFindPos = i;
    SelectEntry(i, cName);
    return true;
  }
  FFindPos = -1;
  VelmMessageDlg(FFindDialog, QStringLiteral("Dial Plan"), QStringLiteral("Cannot find \"%1\"").arg(text), mtInformation, mbOK, 0);
  return false;
}
