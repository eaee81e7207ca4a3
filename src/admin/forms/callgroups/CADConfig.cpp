/*
 * Edits templates of call data fields and the code lists those fields draw values from, in one
 * window that works on its own copies. CreateLists loads the lists, clones the shared templates
 * and links the two; mediators feed four grids from FTemplate and FCodeList, and cell edits return
 * through SetFieldCell and SetCodeCell, which change the copy, recheck it and refresh. Apply
 * stores both sets in one transaction and reloads. FTemplate and FCodeList are bare pointers into
 * the copies, so they are cleared before the sets are replaced. FSilentModeCount, FGridFills and
 * FCellWrites keep refreshes from being taken for user input.
 */
#include "core/ServerRecords.h"
#include "core/SharedNames.h"
#include "common/AdminGlyphs.h"
#include "common/DrawTools.h"

#include "CADConfig.h"

#include "ACDDef.h"
#include "CADCodeListImport.h"
#include "CADCodeListImport_Dlg.h"
#include "ACDConfig.h"
#include "Utf8Limits.h"

#include <QAction>
#include <QCollator>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <tuple>

#include "common/VelmIni.h"
#include "core/CADTemplates.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/MessageDlg.h"
#include "core/SystemServices.h"
#include "core/VelmProfiles.h"
#include "core/VelmExceptions.h"
#include "core/InternMessages.h"
#include "core/VelmConnection.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"
#include "grid/StrictVelmControls.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridEditors.h"

namespace cadconfigform {
// The settings of the window: the location filter chosen last.
const char* const kCADSection = "TfrmCADConfig";
// The destructor writes under this key and ShowHideSystemFilter hands the same section and key to
// FillLocationFilter, so both sides have to keep using one pair.
const char* const kCADFilterKey = "SystemFilterID";

// The right IsReadOnly asks for. Without it the window still shows its data, but the editing
// methods return early and their actions are disabled.
constexpr int kRightCAD = 68;  // artCAD

using VelmGrid::TEditType;
using VelmGrid::TGetCellValuePurpose;
using VelmGrid::TRowData;
using VelmGrid::TVedavoGrid;
using VelmGrid::TVedavoGridCellDrawState;
using VelmGrid::TVedavoGridColumn;
using VelmGrid::TVedavoGridMediator;
using VelmGrid::TVedavoGridRowInfo;

// A grid of the window: its columns by tag, caption and width (the status column has no caption).
TVedavoGrid* Grid(QWidget* parent, const char* name, const std::vector<std::pair<QString, int>>& columns) {
  // A column's position in `columns` becomes its tag, and the mediators and the form decide by
  // tag. The order of captions given in the constructor must therefore match the form's TAG_
  // constants: in pvgCodes the unnamed column gets 0, "Value" 1 and "Description" 2.
  auto* g = new TVedavoGrid(parent);
  g->setObjectName(QLatin1String(name));
  for (int tag = 0; tag < int(columns.size()); ++tag) {
    auto* c = g->AddColumn();
    c->SetTag(tag);
    c->SetHeaderCaption(columns[size_t(tag)].first);
    c->SetWidth(columns[size_t(tag)].second);
  }
  g->SetOptionOn(VelmGrid::pvgColumnsFillClientArea, true);
  return g;
}

QAction* Action(QObject* owner, const QString& text) { return new QAction(text, owner); }

// Counts a step in progress (in-cell writes, recounts of the list grids).
struct TCounted {
  // The destructor takes the step back, so early returns and exceptions leave the counter right.
  // As it is a count and not a flag, a nested scope on the same counter does not end the outer
  // one: the value returns to 0 when the last scope closes.
  explicit TCounted(int& n) : N(n) { ++N; }
  ~TCounted() { --N; }
  int& N;
};

// The types that carry a maximum length. For others the Max Length cell is blank, hatched and
// without an editor. SetFieldCell spells out the same three types in `restricted`, so the two
// places have to change together.
bool IsRestricted(TCADTemplateFieldType t) {
  return t == CAD_FTYPE_STRING || t == CAD_FTYPE_NUMERIC_STRING || t == CAD_FTYPE_TEXT;
}

// A list of templates or code lists: the status glyph of an item with errors, its name.
class TItemListsMediator : public TVedavoGridMediator {
 public:
  // Takes a getter and not the set, because CreateLists replaces the whole set whenever the window
  // reloads. The getter yields the present set at each call; while the form is being built it
  // still yields null, and the row count is then 0.
  explicit TItemListsMediator(std::function<TCADItemLists*()> set) : FSet(std::move(set)) {}
  int GetRootChildrenCount(TVedavoGrid*) override { return FSet() ? FSet()->VisibleItemCount() : 0; }
  // The item's address is the row's data, so a row is identified by its object: RowOf searches for
  // that address and the form's cell handlers compare it with FTemplate or FCodeList. The index
  // counts visible items, as the count above does.
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override { info.Data = FSet()->GetVisibleItem(i); }
  QVariant GetCellValue(TVedavoGrid*, int tag, TRowData row, TGetCellValuePurpose) override {
    const auto* l = static_cast<const TCADItemList*>(row);
    return l && tag == 1 ? l->Name() : QString();
  }
  void CustomDrawDataCell(TVedavoGrid* grid, int tag, TRowData row, TVedavoGridCellDrawState, QRect& rect) override {
    const auto* l = static_cast<const TCADItemList*>(row);
    if (l && tag == 0 && l->HasErrors()) DrawGridCellGlyph(grid, rect, cgkError);
  }

 private:
  std::function<TCADItemLists*()> FSet;
};

class TTemplatesMediator : public TItemListsMediator {
 public:
  using TItemListsMediator::TItemListsMediator;
  // Names whatever their case.
  int CompareRowsByColumn(TVedavoGrid* grid, int tag, bool caseSensitive, TRowData a, TRowData b) override {
    // Other columns and missing rows go to the base class. With caseSensitive false "alpha" sorts
    // before "Beta"; a case-sensitive comparison would put "Beta" first, as capitals have the
    // lower codes.
    if (tag != TfrmCADConfig::TAG_TEMPLATE_NAME || !a || !b)
      return TItemListsMediator::CompareRowsByColumn(grid, tag, caseSensitive, a, b);
    return QString::compare(static_cast<const TCADItemList*>(a)->Name(), static_cast<const TCADItemList*>(b)->Name(),
                            caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
  }
};

using TCodeListsMediator = TItemListsMediator;

// A cell whose column the field does not use: the window colour shaded by 30, hatched diagonally
// unless the column holds check boxes.
void DrawDisabledCell(TVedavoGrid* grid, QRect rect, bool hatched) {
  // Draws the hatching alone; the shaded background was chosen before by SetDataCellDrawAttributes
  // with the same shade of 30. A check box column passes hatched = false and nothing is drawn
  // here.
  QPainter* p = grid->Canvas();
  if (!p || !hatched) return;
  const QColor shade = ShadeColor(grid->palette().color(QPalette::Window), 30);
  p->save();
  p->setClipRect(rect);
  p->setPen(shade.darker(125));
  // Lines rise to the right at 45 degrees, 6 pixels apart. Starting one cell height further left
  // covers the upper left corner too: in a cell 20 high whose left edge is 100, the first line
  // starts at 80 and reaches 100 at the top. The clip set above keeps these overhanging ends out
  // of the neighbouring cells.
  for (int x = rect.left() - rect.height(); x < rect.right(); x += 6)
    p->drawLine(x, rect.bottom(), x + rect.height(), rect.top());
  p->restore();
}

// The columns with boolean values. Their edits travel to SetFieldCell as "True" or "False", and
// when disabled they are shaded without hatching.
bool IsCheckColumn(int tag) {
  return tag == TfrmCADConfig::TAG_FIELDS_READONLY || tag == TfrmCADConfig::TAG_FIELDS_MANDATORY ||
         tag == TfrmCADConfig::TAG_FIELDS_CDR;
}

// A drop-down list of a cell: made once, filled whenever the cell's editing starts.
QComboBox* CellList(QComboBox*& combo, QWidget* owner, const char* name, const QStringList& items) {
  // `combo` refers to a member of the mediator, so the first call stores the widget there and
  // later calls reuse it. The items are cleared and filled each time because code lists, their
  // names and their codes can change between two edits.
  if (!combo) {
    combo = new QComboBox(owner);
    combo->setObjectName(QLatin1String(name));
    combo->hide();
  }
  combo->clear();
  combo->addItems(items);
  return combo;
}

// The typed counterpart of CellList: the widget is made on first use, kept through the reference
// and owned by its Qt parent, so the mediators delete nothing. It does not reset limits or
// filters; the callers set those after each call.
template <class T>
T* CellEdit(T*& edit, QWidget* owner, const char* name) {
  if (!edit) {
    edit = new T(owner);
    edit->setObjectName(QLatin1String(name));
    edit->hide();
  }
  return edit;
}

class TFieldsMediator : public TVedavoGridMediator {
 public:
  // Keeps the form and no template of its own. Template() reads FTemplate at each call, so a new
  // selection needs just a recount and a repaint of the grid, which RefreshFields does.
  explicit TFieldsMediator(TfrmCADConfig* form) : FForm(form) {}
  TCADTemplate* Template() const { return FForm->FTemplate; }
  int GetRootChildrenCount(TVedavoGrid*) override { return Template() ? Template()->Count() : 0; }
  // Does not test for a missing template; it relies on the count above being 0 in that case.
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override { info.Data = Template()->Items(i); }
  QVariant GetCellValue(TVedavoGrid*, int tag, TRowData row, TGetCellValuePurpose) override {
    const auto* f = static_cast<const TCADTemplateField*>(row);
    if (!f) return QString();
    switch (tag) {
      case TfrmCADConfig::TAG_FIELDS_NAME: return f->Name();
      case TfrmCADConfig::TAG_FIELDS_TYPE:
        // The text "List: " plus the list's name is built the same way here, in the drop-down of
        // SetCellEditControl and in SetFieldCell, which finds the list by comparing it. A change
        // in one place alone would make a chosen list go unrecognised.
        return f->FieldType() == CAD_FTYPE_CUSTOM_CODE_LIST && f->CustomCodeList()
                   ? QStringLiteral("List: %1").arg(f->CustomCodeList()->Name())
                   : f->GetFieldTypeStr();
      case TfrmCADConfig::TAG_FIELDS_RESTRICTIONS:
        // Types without a length give an empty string, so the cell stays blank and does not show a
        // number that has no effect.
        return IsRestricted(f->FieldType()) ? QVariant(int(f->MaxLength())) : QVariant(QString());
      case TfrmCADConfig::TAG_FIELDS_READONLY: return f->IsReadOnly();
      case TfrmCADConfig::TAG_FIELDS_MANDATORY: return f->IsMandatory();
      case TfrmCADConfig::TAG_FIELDS_CDR: return f->IsCDR();
      // The value is held to 0..4 before it indexes the names, so a location of 7 would show entry
      // 4 and not read past the table.
      case TfrmCADConfig::TAG_FIELDS_VELMIE: return sFieldLocations[std::clamp(int(f->VelmIELocation()), 0, 4)];
      case TfrmCADConfig::TAG_FIElDS_DEFAULT: return f->DefaultValue();
      default: return QString();
    }
  }
  void SetCellValue(TVedavoGrid*, int tag, TRowData row, const QVariant& value) override {
    const auto* f = static_cast<const TCADTemplateField*>(row);
    if (!f || !Template()) return;
    // SetFieldCell takes text for all columns, so a check box value is turned into the words it
    // compares with. The row passed on is the field's index in the template, found from the
    // object, and not the row of the grid.
    const QString text = IsCheckColumn(tag) ? QLatin1String(value.toBool() ? "True" : "False") : VelmGrid::VariantToText(value);
    FForm->SetFieldCell(Template()->IndexOf(f), tag, text);
  }
  // FieldCellDisabled decides the shade here, the hatching in CustomDrawDataCell and the missing
  // editor in SetCellEditType, so a cell that looks unused cannot be edited either. A disabled
  // grid gets no shading of its own.
  void SetDataCellDrawAttributes(TVedavoGrid* grid, int tag, TRowData row, TVedavoGridCellDrawState, VelmGrid::TFont&,
                                 VelmGrid::TBrush& brush, VelmGrid::TCellDrawAttributes&) override {
    const auto* f = static_cast<const TCADTemplateField*>(row);
    if (f && grid->isEnabled() && TfrmCADConfig::FieldCellDisabled(*f, tag))
      brush.Color = ShadeColor(grid->palette().color(QPalette::Window), 30).rgb();
  }
  void CustomDrawDataCell(TVedavoGrid* grid, int tag, TRowData row, TVedavoGridCellDrawState, QRect& rect) override {
    const auto* f = static_cast<const TCADTemplateField*>(row);
    if (!f) return;
    if (tag == TfrmCADConfig::TAG_FIELDS_STATUS) DrawGridCellGlyph(grid, rect, ConflictGlyph(f->ErrorLevel()));
    else if (TfrmCADConfig::FieldCellDisabled(*f, tag)) DrawDisabledCell(grid, rect, !IsCheckColumn(tag));
  }
  void SetCellEditType(TVedavoGrid*, int tag, TRowData row, TEditType& t) override {
    const auto* f = static_cast<const TCADTemplateField*>(row);
    // Set first so that the early return and the tags without a case, such as the status column,
    // leave the cell without an editor.
    t = TEditType::etNone;
    if (!f || FForm->IsReadOnly() || TfrmCADConfig::FieldCellDisabled(*f, tag)) return;
    switch (tag) {
      case TfrmCADConfig::TAG_FIELDS_NAME: t = TEditType::etCustomEdit; break;
      case TfrmCADConfig::TAG_FIELDS_TYPE:
      case TfrmCADConfig::TAG_FIELDS_VELMIE: t = TEditType::etComboBox; break;
      case TfrmCADConfig::TAG_FIELDS_RESTRICTIONS: t = TEditType::etSpinEdit; break;
      case TfrmCADConfig::TAG_FIELDS_READONLY:
      case TfrmCADConfig::TAG_FIELDS_MANDATORY:
      case TfrmCADConfig::TAG_FIELDS_CDR: t = TEditType::etCheckBox; break;
      case TfrmCADConfig::TAG_FIElDS_DEFAULT:
        // Booleans and list fields have a closed set of defaults and get a drop-down list; the
        // default of other types is typed.
        t = f->FieldType() == CAD_FTYPE_BOOLEAN || f->FieldType() == CAD_FTYPE_CUSTOM_CODE_LIST ? TEditType::etComboBox
                                                                                                : TEditType::etCustomEdit;
        break;
      default: break;
    }
  }
  // The controls outlive the cell they were made for, so whatever depends on the field (items,
  // filter, longest text) is set again on each call and must not be left to the first one.
  void SetCellEditControl(TVedavoGrid* grid, int tag, TRowData row, TEditType, QWidget*& editControl) override {
    const auto* f = static_cast<const TCADTemplateField*>(row);
    if (!f) return;
    QWidget* owner = grid->viewport();
    switch (tag) {
      case TfrmCADConfig::TAG_FIELDS_NAME: {
        auto* e = CellEdit(FName, owner, "edFieldName");
        // In bytes of UTF-8, the same 32 that SetFieldCell holds a name to.
        e->SetSize(32);
        editControl = e;
        return;
      }
      case TfrmCADConfig::TAG_FIELDS_TYPE: {
        // The plain types, then one entry per code list in the list grid's order.
        QStringList types{sFieldTypes[0], sFieldTypes[1], sFieldTypes[2], sFieldTypes[3]};
        // The rows come from the grid, which shows visible items, so a list hidden by the location
        // filter is not offered. SetFieldCell searches the visible items as well, and the two must
        // agree.
        for (int r = 0; r < FForm->pvgCodeLists->DataRowCount(); ++r)
          if (const auto* l = static_cast<const TCADItemList*>(FForm->pvgCodeLists->GetRowData(r)))
            types << QStringLiteral("List: %1").arg(l->Name());
        editControl = CellList(FType, FForm, "cbFieldType", types);
        return;
      }
      case TfrmCADConfig::TAG_FIELDS_RESTRICTIONS: {
        auto* spin = CellEdit(FLength, owner, "seMaxLength");
        // The same range SetFieldCell accepts; widening one without the other would offer lengths
        // that are then refused.
        spin->setRange(1, 2048);
        editControl = spin;
        return;
      }
      case TfrmCADConfig::TAG_FIELDS_VELMIE:
        // Entry 0 can appear in a cell but is left out of the choice, and SetFieldCell matches
        // entries 1 to 4 only.
        editControl = CellList(FLocation, FForm, "cbVelmIEFieldLocation",
                               {sFieldLocations[1], sFieldLocations[2], sFieldLocations[3], sFieldLocations[4]});
        return;
      case TfrmCADConfig::TAG_FIElDS_DEFAULT: {
        // " " stands for no default.
        if (f->FieldType() == CAD_FTYPE_BOOLEAN) {
          editControl = CellList(FDefaultList, FForm, "cbDefaultValue", {QStringLiteral(" "), QStringLiteral("No"), QStringLiteral("Yes")});
          return;
        }
        if (f->FieldType() == CAD_FTYPE_CUSTOM_CODE_LIST) {
          // A list field without a linked list offers just the blank entry.
          QStringList codes{QStringLiteral(" ")};
          if (const TCADCodeList* l = f->CustomCodeList())
            for (int i = 0; i < l->Count(); ++i) codes << l->Items(i)->Code();
          editControl = CellList(FDefaultList, FForm, "cbDefaultValue", codes);
          return;
        }
        QLineEdit* e = nullptr;
        if (f->FieldType() == CAD_FTYPE_NUMERIC_STRING) {
          auto* numeric = CellEdit(FNumericDefault, owner, "edDefaultValue");
          // The characters a numeric default may hold: digits, space, signs and the point. This is
          // why numeric defaults have an edit of their own and do not share FDefault.
          numeric->SetEditorFilter(VelmGrid::TEditorFilter{' ', '+', '-', '.'} + VelmGrid::TEditorFilter::Range('0', '9'));
          e = numeric;
        } else {
          e = CellEdit(FDefault, owner, "edDefaultValue");
        }
        // The field's own length limits its default. A length of 0 or below counts as not set, and
        // 32767 is then the usual limit of a QLineEdit. Set on each call, since one edit serves
        // fields of different lengths.
        e->setMaxLength(f->MaxLength() > 0 ? f->MaxLength() : 32767);
        editControl = e;
        return;
      }
      default: return;
    }
  }

 private:
  TfrmCADConfig* FForm;
  VelmGrid::TUtf8Edit* FName = nullptr;
  QComboBox *FType = nullptr, *FLocation = nullptr, *FDefaultList = nullptr;
  QSpinBox* FLength = nullptr;
  QLineEdit* FDefault = nullptr;
  VelmGrid::TStrictEdit* FNumericDefault = nullptr;
};

class TCodesMediator : public TVedavoGridMediator {
 public:
  // Works like the mediator of the fields, reading FCodeList at each call. There are no disabled
  // cells here: value and description can be edited whenever the user has the right.
  explicit TCodesMediator(TfrmCADConfig* form) : FForm(form) {}
  TCADCodeList* CodeList() const { return FForm->FCodeList; }
  int GetRootChildrenCount(TVedavoGrid*) override { return CodeList() ? CodeList()->Count() : 0; }
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override { info.Data = CodeList()->Items(i); }
  QVariant GetCellValue(TVedavoGrid*, int tag, TRowData row, TGetCellValuePurpose) override {
    const auto* c = static_cast<const TCADCodeItem*>(row);
    if (!c) return QString();
    if (tag == TfrmCADConfig::TAG_CODE_VALUE) return c->Code();
    if (tag == TfrmCADConfig::TAG_CODE_DESCR) return c->Description();
    return QString();
  }
  void SetCellValue(TVedavoGrid*, int tag, TRowData row, const QVariant& value) override {
    const auto* c = static_cast<const TCADCodeItem*>(row);
    // The code's index is looked up from the object, since SetCodeCell counts in the list's own
    // order.
    if (c && CodeList()) FForm->SetCodeCell(CodeList()->IndexOf(c), tag, VelmGrid::VariantToText(value));
  }
  void CustomDrawDataCell(TVedavoGrid* grid, int tag, TRowData row, TVedavoGridCellDrawState, QRect& rect) override {
    const auto* c = static_cast<const TCADCodeItem*>(row);
    if (c && tag == TfrmCADConfig::TAG_CODE_STATUS) DrawGridCellGlyph(grid, rect, ConflictGlyph(c->ErrorLevel()));
  }
  void SetCellEditType(TVedavoGrid*, int tag, TRowData row, TEditType& t) override {
    t = row && !FForm->IsReadOnly() && (tag == TfrmCADConfig::TAG_CODE_VALUE || tag == TfrmCADConfig::TAG_CODE_DESCR)
            ? TEditType::etCustomEdit
            : TEditType::etNone;
  }
  void SetCellEditControl(TVedavoGrid* grid, int tag, TRowData, TEditType, QWidget*& editControl) override {
    // A reference to the member of the column being edited, so that CellEdit stores the new widget
    // in the right one. Value and description each keep their own edit.
    VelmGrid::TUtf8Edit*& edit = tag == TfrmCADConfig::TAG_CODE_VALUE ? FValue : FDescription;
    auto* e = CellEdit(edit, grid->viewport(), tag == TfrmCADConfig::TAG_CODE_VALUE ? "edCodeValue" : "edCodeDescription");
    // Limits what can be typed. SetCodeCell cuts the text once more at kMaxCodeBytes, which also
    // covers values that do not come from this edit.
    e->SetSize(256);
    editControl = e;
  }

 private:
  TfrmCADConfig* FForm;
  VelmGrid::TUtf8Edit *FValue = nullptr, *FDescription = nullptr;
};

// The name of a list item for a clone proposal.
QString CloneName(const QString& name) { return QStringLiteral("Clone of %1").arg(name); }

// The name of a service's kind.
QString KindOf(const TVelmSystemService* s) {
  // A type without a name still gives a readable text, so RemoveTemplate can report a use such as:
  // System Service "Main".
  const QString kind = SystemServiceName(int(s->ServiceType));
  return kind.isEmpty() ? QStringLiteral("System Service") : kind;
}

}  // namespace cadconfigform

using namespace cadconfigform;

// The order counts. Widgets and actions are made before they are connected, mediators are set
// before data exists, CreateLists fills the two sets, and ShowHideSystemFilter then applies the
// location and shows the first rows. The window joins the message bus last, because its message
// handling uses both sets.
TfrmCADConfig::TfrmCADConfig(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TfrmCADConfig"));
  setWindowTitle(QStringLiteral("Call Attached Data"));
  // An accepted close deletes the window, so its pointer must not be used after that.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(900, 560);
  // Names are asked through this function object, so another source of names can be put in its
  // place without touching InputUniqueName. The 32 is the byte limit of a name.
  OnInputName = [this](const QString& prompt, QString& value) {
    return InputQueryUtf8(windowTitle(), prompt, 32, value);
  };
  pcCAD = new QTabWidget(this);
  pcCAD->setObjectName(QStringLiteral("pcCAD"));

  // Templates page: the list on the left, the shown template on the right.
  tsTemplates = new QWidget;
  tsTemplates->setObjectName(QStringLiteral("tsTemplates"));
  pvgTemplates = Grid(tsTemplates, "pvgTemplates", {{QString(), 22}, {QStringLiteral("Template Name"), 160}});
  edTitle = new VelmGrid::TUtf8Edit(tsTemplates);
  edTitle->setObjectName(QStringLiteral("edTitle"));
  edTitle->SetSize(256);
  cbDisplayRule = new QComboBox(tsTemplates);
  cbDisplayRule->setObjectName(QStringLiteral("cbDisplayRule"));
  // The index in the combo box is used as the rule's value, both when RefreshFields shows it and
  // when a choice is stored, so sDisplayRules has to follow the order of TCADTemplateDisplayRule.
  for (int i = 0; i < 2; ++i) cbDisplayRule->addItem(sDisplayRules[i], i);
  pvgFields = Grid(tsTemplates, "pvgFields",
                   {{QString(), 22}, {QStringLiteral("Name"), 110}, {QStringLiteral("Type"), 100}, {QStringLiteral("Max Length"), 70},
                    {QStringLiteral("Read Only"), 62}, {QStringLiteral("Mandatory"), 62}, {QStringLiteral("Store in CDR"), 74},
                    {QStringLiteral("Show in Direre/VelmIE"), 140}, {QStringLiteral("Default Value"), 100}});
  pvgFields->SetOptionOn(VelmGrid::pvgEditing, true);
  lblFieldError = new QLabel(tsTemplates);
  lblFieldError->setObjectName(QStringLiteral("lblFieldError"));
  lblFieldError->hide();
  acAddTemplate = Action(this, QStringLiteral("New..."));
  acRemoveTemplate = Action(this, QStringLiteral("Remove"));
  acCloneTemplate = Action(this, QStringLiteral("Clone..."));
  acCloneTemplate->setToolTip(QStringLiteral("Clone Template"));
  acAddField = Action(this, QStringLiteral("Add"));
  acRemoveField = Action(this, QStringLiteral("Remove"));
  acFieldUp = Action(this, QStringLiteral("Move Up"));
  acFieldDown = Action(this, QStringLiteral("Move Down"));
  auto* templateBar = new QToolBar(tsTemplates);
  templateBar->addActions({acAddTemplate, acRemoveTemplate, acCloneTemplate});
  auto* fieldBar = new QToolBar(tsTemplates);
  fieldBar->addActions({acAddField, acRemoveField, acFieldUp, acFieldDown});
  auto* tl = new QVBoxLayout;
  tl->addWidget(templateBar);
  tl->addWidget(pvgTemplates, 1);
  auto* head = new QHBoxLayout;
  head->addWidget(new QLabel(QStringLiteral("Template Title:"), tsTemplates));
  head->addWidget(edTitle, 1);
  head->addWidget(new QLabel(QStringLiteral("Display:"), tsTemplates));
  head->addWidget(cbDisplayRule);
  auto* tr = new QVBoxLayout;
  tr->addLayout(head);
  tr->addWidget(fieldBar);
  tr->addWidget(pvgFields, 1);
  tr->addWidget(lblFieldError);
  auto* tpage = new QHBoxLayout(tsTemplates);
  tpage->addLayout(tl, 1);
  tpage->addLayout(tr, 3);

  // Code lists page.
  tsCodeList = new QWidget;
  tsCodeList->setObjectName(QStringLiteral("tsCodeList"));
  pvgCodeLists = Grid(tsCodeList, "pvgCodeLists", {{QString(), 22}, {QStringLiteral("List Name"), 160}});
  pvgCodes = Grid(tsCodeList, "pvgCodes", {{QString(), 22}, {QStringLiteral("Value"), 160}, {QStringLiteral("Description"), 300}});
  pvgCodes->SetOptionOn(VelmGrid::pvgEditing, true);
  lblCodesHeading = new QLabel(tsCodeList);
  lblCodesHeading->setObjectName(QStringLiteral("lblCodesHeading"));
  lblCodeError = new QLabel(tsCodeList);
  lblCodeError->setObjectName(QStringLiteral("lblCodeError"));
  lblCodeError->hide();
  acAddList = Action(this, QStringLiteral("New..."));
  acRemoveList = Action(this, QStringLiteral("Remove"));
  acCloneList = Action(this, QStringLiteral("Clone..."));
  acAddCode = Action(this, QStringLiteral("Add"));
  acRemoveCode = Action(this, QStringLiteral("Remove"));
  acImportList = Action(this, QStringLiteral("Import..."));
  acExportList = Action(this, QStringLiteral("Export..."));
  auto* listBar = new QToolBar(tsCodeList);
  listBar->addActions({acAddList, acRemoveList, acCloneList});
  auto* codeBar = new QToolBar(tsCodeList);
  codeBar->addActions({acAddCode, acRemoveCode, acImportList, acExportList});
  auto* cl = new QVBoxLayout;
  cl->addWidget(listBar);
  cl->addWidget(pvgCodeLists, 1);
  auto* cr = new QVBoxLayout;
  cr->addWidget(lblCodesHeading);
  cr->addWidget(codeBar);
  cr->addWidget(pvgCodes, 1);
  cr->addWidget(lblCodeError);
  auto* cpage = new QHBoxLayout(tsCodeList);
  cpage->addLayout(cl, 1);
  cpage->addLayout(cr, 3);

  pcCAD->addTab(tsTemplates, QStringLiteral("&Call Attached Data templates"));
  pcCAD->addTab(tsCodeList, QStringLiteral("&List definitions"));
  pnlErrorContainer = new QLabel(QStringLiteral("Apply button is blocked until you fix errors"), this);
  pnlErrorContainer->setObjectName(QStringLiteral("pnlErrorContainer"));
  pnlErrorContainer->setStyleSheet(QStringLiteral("color: #b00000"));
  btnApply = new QPushButton(QStringLiteral("&Apply"), this);
  btnApply->setObjectName(QStringLiteral("btnApply"));
  btnCloseCancel = new QPushButton(QStringLiteral("&Close"), this);
  btnCloseCancel->setObjectName(QStringLiteral("btnCloseCancel"));
  btnCloseCancel->setProperty("cancel", true);
  pnlSystemFilter = new QWidget(this);
  pnlSystemFilter->setObjectName(QStringLiteral("pnlSystemFilter"));
  cbSystemFilter = new QComboBox(pnlSystemFilter);
  cbSystemFilter->setObjectName(QStringLiteral("cbSystemFilter"));
  auto* fl = new QHBoxLayout(pnlSystemFilter);
  fl->setContentsMargins(0, 0, 0, 0);
  fl->addWidget(new QLabel(QStringLiteral("Location"), pnlSystemFilter));
  fl->addWidget(cbSystemFilter);
  pnlSystemFilter->hide();
  connect(cbSystemFilter, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { RefreshDataFilter(); });
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(pnlSystemFilter);
  bottom->addWidget(pnlErrorContainer);
  bottom->addStretch(1);
  bottom->addWidget(btnApply);
  bottom->addWidget(btnCloseCancel);
  auto* main = new QVBoxLayout(this);
  main->addWidget(pcCAD, 1);
  main->addLayout(bottom);

  // Ins adds and Ctrl+Del removes in the grid that has the focus.
  const std::tuple<TVedavoGrid*, QAction*, QAction*> keyed[] = {{pvgTemplates, acAddTemplate, acRemoveTemplate},
                                                                 {pvgFields, acAddField, acRemoveField},
                                                                 {pvgCodeLists, acAddList, acRemoveList},
                                                                 {pvgCodes, acAddCode, acRemoveCode}};
  // Four pairs of actions share the same two keys. Adding each action to its grid and limiting its
  // context to that widget lets the focus decide; with Qt's default window-wide context the keys
  // would be ambiguous and trigger none of the actions.
  for (const auto& [grid, add, remove] : keyed) {
    add->setShortcut(QKeySequence(Qt::Key_Insert));
    remove->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    for (QAction* a : {add, remove}) {
      a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      grid->addAction(a);
    }
  }
  connect(acAddTemplate, &QAction::triggered, this, [this] { AddTemplate(); });
  connect(acRemoveTemplate, &QAction::triggered, this, [this] { RemoveTemplate(); });
  connect(acCloneTemplate, &QAction::triggered, this, [this] { CloneTemplate(); });
  connect(acAddField, &QAction::triggered, this, [this] { AddField(); });
  connect(acRemoveField, &QAction::triggered, this, [this] { RemoveField(); });
  connect(acFieldUp, &QAction::triggered, this, [this] { MoveField(-1); });
  connect(acFieldDown, &QAction::triggered, this, [this] { MoveField(1); });
  connect(acAddList, &QAction::triggered, this, [this] { AddCodeList(); });
  connect(acRemoveList, &QAction::triggered, this, [this] { RemoveCodeList(); });
  connect(acCloneList, &QAction::triggered, this, [this] { CloneCodeList(); });
  connect(acAddCode, &QAction::triggered, this, [this] { AddCode(); });
  connect(acRemoveCode, &QAction::triggered, this, [this] { RemoveCode(); });
  connect(acImportList, &QAction::triggered, this, [this] {
    if (!FCodeList) return;
    TfrmCADCodeListImport dlg(this, FCodeList);
    // No chosen file, no import window. Once the window has been shown, CodesReplaced runs
    // whatever its result: after a cancel it links the defaults to the same codes again, after an
    // import to the new ones.
    if (!dlg.BrowseFile()) return;
    dlg.exec();
    CodesReplaced();
    // The window takes the focus back from the import window.
    activateWindow();
    pvgCodes->setFocus();
  });
  connect(acExportList, &QAction::triggered, this, [this] {
    if (!FCodeList) return;
    QFileDialog dlg(this, QString(), FCodeList->Name() + QStringLiteral(".csv"), QStringLiteral("Comma-separated values (*.csv)"));
    dlg.setObjectName(QStringLiteral("sdExport"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    if (qtvcl::DialogRunner::ExecModal(&dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    ExportCodes(dlg.selectedFiles().first());
  });
  // Another page: what is being typed into a cell is taken first.
  connect(pcCAD, &QTabWidget::currentChanged, this, [this] { CloseGridEditors(); });
  // The lists of templates and code lists: one row at a time, sorted by name from the start
  // (a click on the name's header turns the order round).
  FTemplatesMediator = std::make_unique<TTemplatesMediator>([this] { return FCADTemplates.get(); });
  FCodeListsMediator = std::make_unique<TCodeListsMediator>([this] { return FCADCodeLists.get(); });
  FFieldsMediator = std::make_unique<TFieldsMediator>(this);
  FCodesMediator = std::make_unique<TCodesMediator>(this);
  for (TVedavoGrid* grid : {pvgTemplates, pvgCodeLists}) {
    grid->SetSelectionType(VelmGrid::TSelectionType::stOneRow);
    TVedavoGridColumn* name = grid->Columns()->FindByTag(1);
    name->SetSortable(true);
    name->SortOrder = 0;
  }
  pvgTemplates->SetMediator(FTemplatesMediator.get());
  pvgCodeLists->SetMediator(FCodeListsMediator.get());
  pvgFields->SetMediator(FFieldsMediator.get());
  pvgCodes->SetMediator(FCodesMediator.get());
  pvgTemplates->Sort();
  pvgCodeLists->Sort();
  pvgTemplates->OnCurrentCellChanged = [this](TVedavoGrid* g) {
    // Moving between cells of one row changes nothing here, as the row's item is already the
    // current one. The same test ends the recursion: SelectTemplate sets FTemplate before it moves
    // the grid, so the handler, called again, finds both equal. FGridFills holds off moves made by
    // FillTemplates.
    if (FGridFills == 0 && g->CurrentRowData() != FTemplate) SelectTemplate(g->DataRow());
  };
  pvgCodeLists->OnCurrentCellChanged = [this](TVedavoGrid* g) {
    if (FGridFills == 0 && g->CurrentRowData() != FCodeList) SelectCodeList(g->DataRow());
  };
  // A different current field means a different error text and different limits for Move Up, Move
  // Down and Remove.
  pvgFields->OnCurrentCellChanged = [this](TVedavoGrid*) {
    RefreshFieldError();
    EnDisableControls();
  };
  pvgCodes->OnCurrentCellChanged = [this](TVedavoGrid*) {
    RefreshCodeError();
    EnDisableControls();
  };
  // The text as the edit keeps it (held to 256 UTF-8 bytes); filling it shows the stored title.
  connect(edTitle, &QLineEdit::textChanged, this, [this] {
    const QString t = edTitle->text();
    // The silent counter covers RefreshFields filling the edit. The comparison with the stored
    // title keeps a template from being marked as changed, and Apply from being enabled, when the
    // text is the same.
    if (FSilentModeCount > 0 || !FTemplate || IsReadOnly() || FTemplate->Title() == t) return;
    FTemplate->SetTitle(t);
    FTemplate->SetStateModifiedIfNotNew();
    EnDisableControls();
  });
  // Qt sends `activated` for a choice of the user and not for setCurrentIndex, so showing another
  // template does not come here.
  connect(cbDisplayRule, qOverload<int>(&QComboBox::activated), this, [this](int i) {
    if (FSilentModeCount > 0 || !FTemplate || IsReadOnly() || int(FTemplate->DisplayRule()) == i) return;
    FTemplate->SetDisplayRule(TCADTemplateDisplayRule(i));
    FTemplate->SetStateModifiedIfNotNew();
    EnDisableControls();
  });
  connect(btnApply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(btnCloseCancel, &QPushButton::clicked, this, [this] {
    // One button with two meanings, matching the caption EnDisableControls gives it. Without
    // changes it closes the window; with changes it asks, drops them and leaves the window open on
    // freshly loaded data.
    if (!SomethingChanged()) {
      close();
      return;
    }
    CloseGridEditors();
    if (DiscardConfirmed()) Discard();
  });

  CreateLists();
  ShowHideSystemFilter();
  qtvcl::MessageBus::RegisterWindow(this);
}

void TfrmCADConfig::ShowHideSystemFilter() {
  const TfrmACDConfig::TNetworkGroupView group =
      TfrmACDConfig::NetworkGroupSource ? TfrmACDConfig::NetworkGroupSource() : TfrmACDConfig::TNetworkGroupView();
  FGroupMember = group.Member;
  {
    // Filling the combo box changes its current index, and each change would run
    // RefreshDataFilter. With the signals blocked the filter is applied once, by the call at the
    // end, when the items are complete.
    const QSignalBlocker block(cbSystemFilter);
    if (FGroupMember)
      TfrmACDConfig::FillLocationFilter(cbSystemFilter, group.Members, QLatin1String(kCADSection), QLatin1String(kCADFilterKey));
    else
      cbSystemFilter->clear();
  }
  pnlSystemFilter->setVisible(FGroupMember);
  // Called directly, since the signals were held back in both branches. Outside a group the combo
  // box is empty and the call removes the filter.
  RefreshDataFilter();
}

// The chosen location becomes the filter of both sets; "All Locations" (or none) shows everything.
void TfrmCADConfig::RefreshDataFilter() {
  // An empty combo box has index -1, which becomes kNoSystemFilter.
  const qint32 filter = cbSystemFilter->currentIndex() >= 0 ? cbSystemFilter->currentData().toInt() : kNoSystemFilter;
  FCADTemplates->SetSystemFilter(filter);
  FCADCodeLists->SetSystemFilter(filter);
  // The shown items may not belong to the new location. Cleared pointers make RowOf return -1, so
  // the refill does not search for them, and the calls below choose the first row of each list. In
  // an empty grid they leave the pointers null.
  FTemplate = nullptr;
  FCodeList = nullptr;
  ++FSilentModeCount;
  RefreshGrids();
  --FSilentModeCount;
  SelectTemplate(0);
  SelectCodeList(0);
}

// The mediators are members and go before the base class deletes the child grids. Detaching them
// here keeps a grid from calling a mediator that no longer exists while it is being destroyed.
TfrmCADConfig::~TfrmCADConfig() {
  // An in-cell editor closed by the destruction writes nothing back.
  for (TVedavoGrid* grid : {pvgTemplates, pvgFields, pvgCodeLists, pvgCodes}) grid->SetMediator(nullptr);
  qtvcl::MessageBus::UnregisterWindow(this);
  // Without a chosen location nothing is written, so the setting stored earlier stays for the next
  // time the filter is shown.
  if (cbSystemFilter->currentIndex() >= 0)
    SafeWriteIntegerSetting(QLatin1String(kCADSection), QLatin1String(kCADFilterKey), cbSystemFilter->currentData().toInt());
}

bool TfrmCADConfig::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    const qtvcl::BusMessage m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
    switch (m.Msg) {
      // The message carries the record's address as a number, and the record is gone after the
      // send, so the changes have to be handled before this returns and cannot be put off.
      case VELM_EXT_CHANGE_NOTIFICATION: DispatchExternalChanges(reinterpret_cast<const TAdminUINotification*>(m.WParam)); return true;
      case VELM_ADMIN_RELOGIN: EnDisableControls(); return true;  // the rights may differ
      // A change of the group and a change of the locations both alter the choices of the filter,
      // so both rebuild it. The selection goes back to the first rows as a consequence.
      case VELM_GROUP_CHANGE:
      case 2255:  // VELM_LOCATIONS_CHANGED
        ShowHideSystemFilter();
        return true;
      default: break;
    }
  }
  return QWidget::event(e);
}

namespace cadconfigform {
// "updated 2 template(s) deleted 1 template(s)": the parts of a set with a count above 0.
QString ComposeStats(const TExternalChangeResult& r, const QString& noun) {
  // With both counts at 0 the result is empty, which DispatchExternalChanges takes as nothing to
  // report for that set.
  QStringList parts;
  if (r.Changed > 0) parts << QStringLiteral("updated %1 %2").arg(r.Changed).arg(noun);
  if (r.Deleted > 0) parts << QStringLiteral("deleted %1 %2").arg(r.Deleted).arg(noun);
  return parts.join(QLatin1Char(' '));
}
}  // namespace cadconfigform

// Brings changes made elsewhere into the window's copies while it is open. Code lists are
// processed before templates, because template fields are afterwards linked to the list objects.
// The order is: remember the ids, clear the pointers, process, link, sort, check, find the shown
// items again.
void TfrmCADConfig::DispatchExternalChanges(const TAdminUINotification* n) {
  if (!n) return;
  const TAdminUINotification copy = *n;  // the record lives only during the send
  const TExternalChangeDescr descr = GetExternalChangeTypeSet(&copy);
  const bool templates = descr.Has(echkCADTemplate), lists = descr.Has(echkCustomCodeList);
  if (!templates && !lists) return;
  // The shown items may go: they are found again by id.
  const DB_ID shownTemplate = FTemplate ? FTemplate->GetObjectId() : NullDB_ID;
  const DB_ID shownList = FCodeList ? FCodeList->GetObjectId() : NullDB_ID;
  FTemplate = nullptr;
  FCodeList = nullptr;
  TExternalChangeResult templateRes, listRes;
  if (lists) {
    FCADCodeLists->ProcessExternalChanges(&descr, listRes);
    FCADCodeLists->Sort();
    FCADCodeLists->Check();
  }
  if (templates) FCADTemplates->ProcessExternalChanges(&descr, templateRes);
  // Done after a change of the lists alone as well: the fields hold pointers to list objects, and
  // processing the lists may have replaced or removed some of them.
  FCADTemplates->AssignCustomCodeListToTemplate(*FCADCodeLists);
  FCADTemplates->Sort();
  FCADTemplates->Check();
  FTemplate = FCADTemplates->GetByDB_ID(shownTemplate);
  FCodeList = FCADCodeLists->GetCodeListByDB_ID(shownList);
  ++FSilentModeCount;
  RefreshGrids();
  --FSilentModeCount;
  // An item that was removed elsewhere is not found by its id, and the first row is shown in its
  // place.
  SelectTemplate(FTemplate ? RowOf(pvgTemplates, FTemplate) : 0);
  SelectCodeList(FCodeList ? RowOf(pvgCodeLists, FCodeList) : 0);
  const QString templatePart = ComposeStats(templateRes, QStringLiteral("template(s)"));
  const QString listPart = ComposeStats(listRes, QStringLiteral("custom code list(s)"));
  // The display is up to date by now; the message appears only when something was counted as
  // updated or deleted. For two updated templates and one deleted list its middle reads "updated 2
  // template(s) deleted 1 custom code list(s)".
  if (templatePart.isEmpty() && listPart.isEmpty()) return;
  ShowInfoDlg(QStringLiteral("Another administrator or Velm has been %1 you edited. Your changes are ignored")
                  .arg(templatePart + (templatePart.isEmpty() ? QString() : QStringLiteral(" ")) + listPart));
}

// Asked anew at each call and not kept, so after another login a single EnDisableControls is
// enough to show the new rights.
bool TfrmCADConfig::IsReadOnly() const { return !HasEditRight(kRightCAD); }

bool TfrmCADConfig::SomethingChanged() const { return FCADCodeLists->SomethingChanged() || FCADTemplates->SomethingChanged(); }

bool TfrmCADConfig::CanApply() const {
  // Errors in one set block the other too, as both are stored in the same transaction and
  // templates refer to the lists.
  return SomethingChanged() && !IsReadOnly() && !FCADCodeLists->HasErrors() && !FCADTemplates->HasErrors();
}

void TfrmCADConfig::CreateLists() {
  // The assignments below destroy the former sets, and these pointers would otherwise refer to
  // deleted items.
  FTemplate = nullptr;
  FCodeList = nullptr;
  FCADCodeLists = std::make_unique<TCADCodeLists>();
  FCADCodeLists->Velm_GetCustomCodeLists();
  // A reference to the pointer in the central store, so templates made here are there for the rest
  // of the program. They are read from the system only while the store is empty; the code lists
  // are read anew on each call.
  TCADTemplates*& global = CentralLists().VelmCADTemplates;
  if (!global) global = new TCADTemplates;
  if (global->Count() == 0) global->Velm_GetTemplateFieldList();
  FCADTemplates = std::make_unique<TCADTemplates>();
  // The window edits this clone. Discarding means throwing it away, and Apply brings the edits
  // back with MergeWithClone; until then the shared templates stay as they are.
  global->Clone(*FCADTemplates);
  // Fields must point to the lists loaded above, which are the ones this window shows and edits,
  // so both sets have to exist first.
  FCADTemplates->AssignCustomCodeListToTemplate(*FCADCodeLists);
  FCADCodeLists->Sort();
  FCADTemplates->Sort();
  FCADCodeLists->Check();
  FCADTemplates->Check();
}

// Undoes nothing step by step: it loads both sets again and puts the chosen location on them. The
// counter covers the whole reload, and RefreshDataFilter raises it once more inside, which is why
// it is a count.
void TfrmCADConfig::Discard() {
  ++FSilentModeCount;
  CreateLists();
  RefreshDataFilter();
  --FSilentModeCount;
}

void TfrmCADConfig::closeEvent(QCloseEvent* e) {
  // Nothing could be stored over a broken connection: no question.
  if (!ConnectionBroken() && SomethingChanged() && !DiscardConfirmed()) {
    // The ignored event keeps the window open and so also keeps it from being deleted.
    e->ignore();
    return;
  }
  e->accept();
}

// ---- showing -----------------------------------------------------------------------------------

int TfrmCADConfig::RowOf(TVedavoGrid* grid, const void* item) {
  // No item gives -1, which the Fill methods take as "leave the current row alone". The cast is
  // needed only because the grid's row type is not const; the item is looked up by address and not
  // changed.
  return item ? grid->FindDataRow(const_cast<void*>(item)) : -1;
}

// Ending the editor mode sends the typed value through the mediator into SetFieldCell or
// SetCodeCell. Callers that go on to read or replace the sets have to do this first, or the last
// cell would be missed.
void TfrmCADConfig::CloseGridEditors() {
  // What is being typed into a cell is taken.
  for (TVedavoGrid* grid : {pvgFields, pvgCodes})
    if (grid->EditorMode()) grid->SetEditorMode(false);
}

void TfrmCADConfig::FillTemplates() {
  // The rows the recount moves the current row to are not chosen by the user.
  const TCounted filling(FGridFills);
  // The recount comes before the search because FTemplate may have just been added and have no row
  // yet. Adding and cloning rely on this: they set FTemplate and call this method, and the new row
  // becomes the current one.
  pvgTemplates->UpdateRowCount();
  if (const int row = RowOf(pvgTemplates, FTemplate); row >= 0) pvgTemplates->SetSelectionAndCurrentCell(TAG_TEMPLATE_NAME, row);
  pvgTemplates->InvalidateGrid();
}

// Works as FillTemplates does and raises the same counter, which the handlers of both list grids
// test.
void TfrmCADConfig::FillCodeLists() {
  const TCounted filling(FGridFills);
  pvgCodeLists->UpdateRowCount();
  if (const int row = RowOf(pvgCodeLists, FCodeList); row >= 0) pvgCodeLists->SetSelectionAndCurrentCell(TAG_CODELIST_NAME, row);
  pvgCodeLists->InvalidateGrid();
}

void TfrmCADConfig::RefreshGrids() {
  FillTemplates();
  FillCodeLists();
  RefreshFields();
  RefreshCodes();
}

void TfrmCADConfig::SelectTemplate(int row) {
  // `row` is a row of the sorted and filtered grid, not an index in the set. A row outside the
  // grid, such as -1 after the last template was removed, clears the selection, and RefreshFields
  // then empties the right side.
  FTemplate = row >= 0 && row < pvgTemplates->DataRowCount() ? static_cast<TCADTemplate*>(pvgTemplates->GetRowData(row)) : nullptr;
  if (FTemplate && pvgTemplates->DataRow() != row) pvgTemplates->SetSelectionAndCurrentCell(TAG_TEMPLATE_NAME, row);
  RefreshFields();
}

void TfrmCADConfig::SelectCodeList(int row) {
  // The same rules as in SelectTemplate: -1 or a row past the end leaves no list, and the codes,
  // their heading and their actions follow from that.
  FCodeList = row >= 0 && row < pvgCodeLists->DataRowCount() ? static_cast<TCADCodeList*>(pvgCodeLists->GetRowData(row)) : nullptr;
  if (FCodeList && pvgCodeLists->DataRow() != row) pvgCodeLists->SetSelectionAndCurrentCell(TAG_CODELIST_NAME, row);
  RefreshCodes();
}

// Read Only and Mandatory exclude each other: while one is set, the other's cell is disabled, so a
// user has to clear Mandatory before Read Only can be chosen. SetFieldCell tests the same
// conditions before it writes, and a new rule belongs in both.
bool TfrmCADConfig::FieldCellDisabled(const TCADTemplateField& f, int tag) {
  switch (tag) {
    case TAG_FIELDS_RESTRICTIONS: return !IsRestricted(f.FieldType());
    case TAG_FIELDS_CDR: return f.FieldType() == CAD_FTYPE_TEXT;
    case TAG_FIELDS_MANDATORY: return f.IsReadOnly();
    case TAG_FIELDS_READONLY: return f.IsMandatory();
    default: return false;
  }
}

void TfrmCADConfig::RefreshFields() {
  // Without the counter, setText would reach the title handler as if the user had typed. Showing
  // no template means an empty title and the rule index -1, which selects nothing.
  ++FSilentModeCount;
  edTitle->setText(FTemplate ? FTemplate->Title() : QString());
  cbDisplayRule->setCurrentIndex(FTemplate ? int(FTemplate->DisplayRule()) : -1);
  pvgFields->UpdateRowCount();
  // The editor kind of the current cell may have changed (not while an editor writes).
  if (FCellWrites == 0) pvgFields->RefreshCurrentCellInfo();
  pvgFields->InvalidateGrid();
  --FSilentModeCount;
  // The error text and the actions depend on the grid's current row, so they come after the
  // recount.
  RefreshFieldError();
  EnDisableControls();
}

void TfrmCADConfig::RefreshCodes() {
  // The heading is set again on each refresh and is empty without a list. The steps below follow
  // RefreshFields: count the rows, repaint, then the error text and the actions, which read the
  // current row.
  lblCodesHeading->setText(FCodeList ? QStringLiteral("%1:").arg(FCodeList->Name()) : QString());
  pvgCodes->UpdateRowCount();
  // The editor kind of the current cell may have changed (not while an editor writes).
  if (FCellWrites == 0) pvgCodes->RefreshCurrentCellInfo();
  pvgCodes->InvalidateGrid();
  RefreshCodeError();
  EnDisableControls();
}

void TfrmCADConfig::RefreshFieldError() {
  // Without a template the grid's current row is not looked at, and the label is emptied and
  // hidden.
  const TCADItem* f = FTemplate ? static_cast<const TCADItem*>(pvgFields->CurrentRowData()) : nullptr;
  lblFieldError->setVisible(f && f->ErrorLevel() != octNone);
  lblFieldError->setText(f ? f->ErrorMsg() : QString());
}

void TfrmCADConfig::RefreshCodeError() {
  const TCADItem* c = FCodeList ? static_cast<const TCADItem*>(pvgCodes->CurrentRowData()) : nullptr;
  lblCodeError->setVisible(c && c->ErrorLevel() != octNone);
  lblCodeError->setText(c ? c->ErrorMsg() : QString());
}

// Derives the state of the actions and buttons from the selection, the rights and the two sets,
// and keeps nothing of its own. It has to run after a change of any of these, and it needs both
// sets to exist.
void TfrmCADConfig::EnDisableControls() {
  const bool ro = IsReadOnly();
  const bool list = FCodeList != nullptr;
  const bool code = list && pvgCodes->CurrentRowData() != nullptr;
  pvgCodes->setEnabled(list);
  // Exporting changes nothing, so it needs no edit right. Without a chosen list its handler
  // returns at once.
  acExportList->setEnabled(true);
  acImportList->setEnabled(list && !ro);
  acAddCode->setEnabled(list && !ro);
  acRemoveCode->setEnabled(code && !ro);
  acCloneList->setEnabled(code && !ro);  // as "Remove" of the codes
  // Removing acts on FCodeList, so the action is offered only while the grid's current row is that
  // same list. The templates below follow the same rule for removing and cloning.
  acRemoveList->setEnabled(list && pvgCodeLists->CurrentRowData() == FCodeList && !ro);
  acAddList->setEnabled(!ro);
  const bool tmpl = FTemplate != nullptr;
  const int fields = tmpl ? FTemplate->Count() : 0;
  // The value -1 for no current field fails the range tests of Remove, Move Up and Move Down
  // below.
  const int fieldRow = tmpl && pvgFields->CurrentRowData() ? pvgFields->DataRow() : -1;
  pvgFields->setEnabled(tmpl);
  edTitle->setEnabled(tmpl);
  // Read-only and not disabled, so that a user without the right can still select and copy the
  // title.
  edTitle->setReadOnly(ro);
  cbDisplayRule->setEnabled(tmpl && !ro);
  acAddTemplate->setEnabled(!ro);
  acAddField->setEnabled(tmpl && !ro);
  acRemoveField->setEnabled(tmpl && !ro && fieldRow >= 0 && fieldRow < fields);
  const bool templateRow = tmpl && pvgTemplates->CurrentRowData() == FTemplate;
  acRemoveTemplate->setEnabled(templateRow && !ro);
  acCloneTemplate->setEnabled(templateRow && !ro);
  // With three fields, row 0 can only go down, row 1 both ways and row 2 only up: moving down
  // needs a row below fields - 1 = 2.
  acFieldUp->setEnabled(tmpl && !ro && fieldRow > 0 && fields >= 2);
  acFieldDown->setEnabled(tmpl && !ro && fieldRow >= 0 && fieldRow < fields - 1 && fields >= 2);
  btnApply->setEnabled(CanApply());
  btnCloseCancel->setText(SomethingChanged() ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
  const bool templateErrors = FCADTemplates->HasErrors(), listErrors = FCADCodeLists->HasErrors();
  pnlErrorContainer->setVisible(templateErrors || listErrors);
  pcCAD->setTabIcon(pcCAD->indexOf(tsTemplates), CommonGlyphIcon(templateErrors ? cgkError : cgkNoGlyph));
  pcCAD->setTabIcon(pcCAD->indexOf(tsCodeList), CommonGlyphIcon(listErrors ? cgkError : cgkNoGlyph));
}

// ---- names -------------------------------------------------------------------------------------

bool TfrmCADConfig::InputUniqueName(const QString& prompt, const TCADItemLists& set, QString& name) {
  // Repeats until the name is accepted or the input is cancelled. `name` is both the proposal and
  // the result, so after a refusal the user gets the last text back to correct it.
  for (;;) {
    if (!OnInputName || !OnInputName(prompt, name)) return false;
    if (name.trimmed().isEmpty()) {
      ShowErrorDlg(QStringLiteral("%1 cannot be empty.").arg(prompt));
      continue;
    }
    bool taken = false;
    // The whole set is searched, including items the location filter hides, so a name may be
    // refused that the user does not see in the grid. Deleted items stay in the set until Apply
    // but no longer hold their name. Case counts: "Sales" and "sales" are two names.
    for (int i = 0; i < set.Count(); ++i)
      if (set.ItemLists(i)->InternalObjectState() != iosDeleted && set.ItemLists(i)->Name() == name) taken = true;
    if (taken) {
      ShowErrorDlg(QStringLiteral("%1 \"%2\" already exists. Try another one.").arg(prompt, name));
      continue;
    }
    return true;
  }
}

// ---- templates and fields ----------------------------------------------------------------------

void TfrmCADConfig::AddTemplate() {
  if (IsReadOnly()) return;
  QString name;
  if (!InputUniqueName(QStringLiteral("Template Name"), *FCADTemplates, name)) return;
  auto* t = new TCADTemplate;
  t->SetName(name);
  // The system has not given the new template an id yet; a unique made-up one tells it apart from
  // the others until it is stored.
  t->SetListID(FCADTemplates->GetUniqFakeId());
  t->SetInternalObjectState(iosNew);
  t->SetTitle(name);
  t->SetDisplayRule(CAD_DR_ON_ANSWER);
  t->SetCADCodeLists(FCADCodeLists.get());
  FCADTemplates->AddVisibleItem(t);
  FCADTemplates->Check();
  // Set before FillTemplates, which makes the row of FTemplate the current one. With the old
  // pointer the grid would go back to the former template.
  FTemplate = t;
  FillTemplates();
  RefreshFields();
}

void TfrmCADConfig::CloneTemplate() {
  if (!FTemplate || IsReadOnly()) return;
  QString name = CloneName(FTemplate->Name());
  if (!InputUniqueName(QStringLiteral("Template Name"), *FCADTemplates, name)) return;
  auto* t = new TCADTemplate;
  t->SetName(name);
  t->SetListID(FCADTemplates->GetUniqFakeId());
  t->SetInternalObjectState(iosNew);
  // The title starts as the new name and is not taken from the source, while the display rule and
  // the fields are.
  t->SetTitle(name);
  t->SetDisplayRule(FTemplate->DisplayRule());
  t->SetHomeSystem(FTemplate->HomeSystem());
  t->SetCADCodeLists(FCADCodeLists.get());
  for (int i = 0; i < FTemplate->Count(); ++i) {
    const TCADTemplateField* s = FTemplate->Items(i);
    TCADTemplateField* f = t->Add();
    f->SetName(s->Name());
    f->SetFieldType(s->FieldType());
    f->SetMaxLength(s->MaxLength());
    f->SetFlags(s->GetFlags());
    // The clone refers to the same list and code objects as its source; the lists themselves are
    // not copied, so a later edit of a list shows in both templates.
    f->SetCustomCodeList(s->CustomCodeList());
    f->SetCustomCodeListID(s->CustomCodeListID());
    f->SetDefaultValue(s->DefaultValue());
    f->SetDefaultValueLink(s->DefaultValueLink());
  }
  // Set again after the fields are in, so the template ends as a new one whatever adding them did
  // to its state.
  t->SetInternalObjectState(iosNew);
  FCADTemplates->AddVisibleItem(t);
  FCADTemplates->Check();
  FTemplate = t;
  FillTemplates();
  RefreshFields();
}

void TfrmCADConfig::RemoveTemplate() {
  if (!FTemplate || IsReadOnly()) return;
  // A template in use by a service or a user profile stays; both lists are read when empty.
  QApplication::processEvents();
  const DB_ID id = FTemplate->ListID();
  const auto uses = [&](const auto& set) {
    // An id has two parts, and both must match. A service or a profile names one template for
    // inbound and one for outbound calls, and either of them blocks the removal.
    const auto same = [&](const auto& x) { return x.boxID == id.boxID && x.dbID == id.dbID; };
    return same(set.inbound) || same(set.outbound);
  };
  QString usedBy;
  {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Puts the cursor back when the block ends, also when loading a list throws. The block closes
    // before the messages below, so they appear with the normal cursor.
    const struct Restore {
      ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    TCentralLists& lists = CentralLists();
    if (lists.SystemServices && lists.SystemServices->Count() == 0) lists.SystemServices->Velm_GetSystemServiceList();
    // The search stops at the first use, as the message names only one. Services come before
    // profiles: a template used in both is reported with the service.
    for (int i = 0; lists.SystemServices && usedBy.isEmpty() && i < lists.SystemServices->Count(); ++i) {
      const TVelmSystemService* s = lists.SystemServices->SystemServices(i);
      if (uses(s->CADTemplates)) usedBy = QStringLiteral("%1 \"%2\"").arg(KindOf(s), s->PlanName);
    }
    if (lists.VelmUserProfiles && lists.VelmUserProfiles->Count() == 0) lists.VelmUserProfiles->Velm_GetUserProfileList();
    for (int i = 0; lists.VelmUserProfiles && usedBy.isEmpty() && i < lists.VelmUserProfiles->Count(); ++i) {
      const TVelmUserProfile* p = lists.VelmUserProfiles->UserProfiles(i);
      if (uses(p->CADTemplates)) usedBy = QStringLiteral("User Profile \"%1\"").arg(p->ProfileName());
    }
  }
  if (!usedBy.isEmpty()) {
    ShowErrorDlg(QStringLiteral("Template \"%1\" is used in %2").arg(FTemplate->Name(), usedBy));
    return;
  }
  if (VelmMessageDlg(this, windowTitle(), QStringLiteral("Are you sure you want to delete the %1?").arg(QStringLiteral("template")),
                     mtConfirmation, mbYes | mbNo, 0) != mrYes)
    return;
  // The grid is sorted, so its row cannot serve as an index; the position among the visible items
  // is looked up from the object.
  FCADTemplates->DeleteVisibleItem(FCADTemplates->VisibleIndexOf(FTemplate));
  FCADTemplates->Check();
  // Cleared before the refill, which would otherwise look for the removed template's row.
  FTemplate = nullptr;
  FillTemplates();
  SelectTemplate(pvgTemplates->DataRowCount() > 0 ? 0 : -1);
}

void TfrmCADConfig::AddField() {
  if (!FTemplate || IsReadOnly()) return;
  FTemplate->Add();
  FTemplate->SetStateModifiedIfNotNew();
  FTemplate->Check();
  RefreshFields();
  // Comes after RefreshFields, since the grid must have counted the new row before it can go
  // there. The new field is the last one, and its name cell becomes current, ready for typing.
  pvgFields->GoToDataCell(TAG_FIELDS_NAME, FTemplate->Items(FTemplate->Count() - 1), false);
  // The check may have changed whether the template has errors, and its glyph in the list has to
  // follow.
  FillTemplates();
  EnDisableControls();
}

void TfrmCADConfig::RemoveField() {
  // The field is taken from the grid's current row by its address and turned into an index of the
  // template, so the method does not depend on row numbers. No template gives -1, which the next
  // line refuses.
  const int row = FTemplate ? FTemplate->IndexOf(static_cast<TCADTemplateField*>(pvgFields->CurrentRowData())) : -1;
  if (!FTemplate || IsReadOnly() || row < 0 || row >= FTemplate->Count()) return;
  FTemplate->Delete(row);
  FTemplate->SetStateModifiedIfNotNew();
  FTemplate->Check();
  RefreshFields();
  FillTemplates();
}

void TfrmCADConfig::MoveField(int step) {
  const int row = FTemplate ? FTemplate->IndexOf(static_cast<TCADTemplateField*>(pvgFields->CurrentRowData())) : -1;
  const int other = row + step;
  // Both positions are tested on their own. Row 2 of three fields with step 1 gives 3 and is
  // refused; without a current field row is -1 and step 1 would give a valid 0, which the test of
  // `row` stops.
  if (!FTemplate || IsReadOnly() || row < 0 || other < 0 || row >= FTemplate->Count() || other >= FTemplate->Count()) return;
  FTemplate->Swap(row, other);
  FTemplate->SetStateModifiedIfNotNew();
  RefreshFields();
  // The rows stay with their fields: the moved one is current again.
  pvgFields->GoToDataCell(TAG_FIELDS_NAME, FTemplate->Items(other), false);
  EnDisableControls();
}

bool TfrmCADConfig::SetFieldCell(int row, int tag, const QString& value) {
  // While this is above 0, RefreshFields does not renew the current cell's editor, which at this
  // moment may be the one that is writing.
  const TCounted writing(FCellWrites);
  if (!FTemplate || IsReadOnly() || row < 0 || row >= FTemplate->Count()) return false;
  TCADTemplateField* f = FTemplate->Items(row);
  const bool on = value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
  const bool restricted = f->FieldType() == CAD_FTYPE_STRING || f->FieldType() == CAD_FTYPE_NUMERIC_STRING ||
                          f->FieldType() == CAD_FTYPE_TEXT;
  bool ok = true;
  switch (tag) {
    case TAG_FIELDS_NAME: f->SetName(QString::fromUtf8(value.toUtf8().left(32))); break;
    case TAG_FIELDS_TYPE: {
      // The plain types are compared first, then the visible lists until one matches; a text that
      // matches nothing leaves the field as it was. Choosing a plain type also drops the link to
      // the list, so the field no longer counts on it.
      ok = false;
      for (int t = 0; t < 4; ++t)
        if (value == sFieldTypes[t]) {
          f->SetFieldType(TCADTemplateFieldType(t));
          f->SetCustomCodeList(nullptr);
          ok = true;
        }
      for (int i = 0; i < FCADCodeLists->VisibleItemCount() && !ok; ++i) {
        auto* l = static_cast<TCADCodeList*>(FCADCodeLists->GetVisibleItem(i));
        if (value == QStringLiteral("List: %1").arg(l->Name())) {
          f->SetFieldType(CAD_FTYPE_CUSTOM_CODE_LIST);
          f->SetCustomCodeList(l);
          ok = true;
        }
      }
      break;
    }
    case TAG_FIELDS_RESTRICTIONS: {
      // toInt clears `ok` for text that is no number. The range test comes before the cast, so the
      // value fits a qint16: 2048 is stored, while 2049 or "abc" is refused and the old length
      // stays.
      const int n = value.toInt(&ok);
      ok = ok && restricted && n >= 1 && n <= 2048;
      if (ok) f->SetMaxLength(qint16(n));
      break;
    }
    // The flags are refused here too and not just in the grid, because this method is the one
    // place where cell values are written to a field.
    case TAG_FIELDS_READONLY: ok = !f->IsMandatory(); if (ok) f->SetIsReadOnly(on); break;
    case TAG_FIELDS_MANDATORY: ok = !f->IsReadOnly(); if (ok) f->SetIsMandatory(on); break;
    case TAG_FIELDS_CDR: ok = f->FieldType() != CAD_FTYPE_TEXT; if (ok) f->SetIsCDR(on); break;
    case TAG_FIELDS_VELMIE: {
      ok = false;
      for (int l = 1; l <= 4; ++l)
        if (value == sFieldLocations[l]) {
          f->SetVelmIELocation(TVelmIEFieldLocation(l));
          ok = true;
        }
      break;
    }
    case TAG_FIElDS_DEFAULT:
      // The single space is the blank entry of the drop-down lists. Text and link are cleared
      // together, so no link remains to a code the field no longer shows.
      if (value == QLatin1String(" ")) {
        f->SetDefaultValue(QString());
        f->SetDefaultValueLink(nullptr);
      } else {
        f->SetDefaultValue(value);
        // A list field keeps its default twice, as text and as a link to the code object;
        // RemoveCode and SetCodeCell depend on these uses being known. Other types have no list
        // and get no link.
        f->SetDefaultValueLink(f->CustomCodeList() ? f->CustomCodeList()->FindByCode(value) : nullptr);
      }
      break;
    default: ok = false;
  }
  if (ok) {
    // A refused value leaves the template unmarked, so it does not enable Apply.
    FTemplate->SetStateModifiedIfNotNew();
    FTemplate->Check();
  }
  // Runs after a refusal as well, so the cell shows the stored value again and not the refused
  // text.
  RefreshFields();
  FillTemplates();
  return ok;
}

// ---- code lists and codes ----------------------------------------------------------------------

void TfrmCADConfig::AddCodeList() {
  if (IsReadOnly()) return;
  QString name;
  if (!InputUniqueName(QStringLiteral("List Name"), *FCADCodeLists, name)) return;
  auto* l = new TCADCodeList;
  l->SetName(name);
  l->SetListID(FCADCodeLists->GetUniqFakeId());
  l->SetInternalObjectState(iosNew);
  FCADCodeLists->AddVisibleItem(l);
  FCADCodeLists->Check();
  // As with a new template, the pointer is set first and the refill then makes its row current.
  FCodeList = l;
  FillCodeLists();
  RefreshCodes();
}

void TfrmCADConfig::CloneCodeList() {
  if (!FCodeList || IsReadOnly()) return;
  QString name = CloneName(FCodeList->Name());
  if (!InputUniqueName(QStringLiteral("List Name"), *FCADCodeLists, name)) return;
  auto* l = new TCADCodeList;
  l->SetName(name);
  l->SetListID(FCADCodeLists->GetUniqFakeId());
  l->SetHomeSystem(FCodeList->HomeSystem());
  // The codes are made anew from their texts, so later edits of the clone do not touch the source.
  // Fields that use the source list stay linked to it.
  for (int i = 0; i < FCodeList->Count(); ++i) l->Add(FCodeList->Items(i)->Code(), FCodeList->Items(i)->Description());
  // Comes after the codes, so that adding them cannot leave the clone in another state than new.
  l->SetInternalObjectState(iosNew);
  FCADCodeLists->AddVisibleItem(l);
  FCADCodeLists->Check();
  FCodeList = l;
  FillCodeLists();
  RefreshCodes();
}

void TfrmCADConfig::RemoveCodeList() {
  if (!FCodeList || IsReadOnly()) return;
  // Template fields point to the list object, so a list in use is refused. The test comes before
  // the question: the user is not asked to confirm something that would then fail.
  if (const TCADTemplate* t = FCADTemplates->IsCADListUsed(FCodeList)) {
    ShowErrorDlg(QStringLiteral("Custom Code List \"%1\" is used in Template \"%2\"").arg(FCodeList->Name(), t->Name()));
    return;
  }
  if (VelmMessageDlg(this, windowTitle(), QStringLiteral("Are you sure you want to delete the %1?").arg(QStringLiteral("list")),
                     mtConfirmation, mbYes | mbNo, 0) != mrYes)
    return;
  FCADCodeLists->DeleteVisibleItem(FCADCodeLists->VisibleIndexOf(FCodeList));
  FCADCodeLists->Check();
  // The removed list must not be searched for by the refill; the first remaining list is chosen
  // afterwards, or none.
  FCodeList = nullptr;
  FillCodeLists();
  SelectCodeList(pvgCodeLists->DataRowCount() > 0 ? 0 : -1);
}

void TfrmCADConfig::AddCode() {
  if (!FCodeList || IsReadOnly()) return;
  FCodeList->Add(QString(), QString());
  FCodeList->Check();
  RefreshCodes();
  // An empty code is added at the end and its value cell becomes current for typing. The grid has
  // to know the row first, hence RefreshCodes before it.
  pvgCodes->GoToDataCell(TAG_CODE_VALUE, FCodeList->Items(FCodeList->Count() - 1), false);
  FillCodeLists();
}

void TfrmCADConfig::RemoveCode() {
  const int row = FCodeList ? FCodeList->IndexOf(static_cast<TCADCodeItem*>(pvgCodes->CurrentRowData())) : -1;
  if (!FCodeList || IsReadOnly() || row < 0 || row >= FCodeList->Count()) return;
  // A field's default may link to this very code object, and deleting it would leave that link
  // without a target. The message names the template found.
  if (const TCADTemplate* t = FCADTemplates->IsCADCodeUsed(FCodeList->Items(row))) {
    ShowErrorDlg(QStringLiteral("Code \"%1\" is used as Default Value in Template \"%2\"").arg(FCodeList->Items(row)->Code(), t->Name()));
    return;
  }
  FCodeList->Delete(row);
  FCodeList->SetStateModifiedIfNotNew();
  FCodeList->Check();
  RefreshCodes();
  FillCodeLists();
}

bool TfrmCADConfig::SetCodeCell(int row, int tag, const QString& value) {
  const TCounted writing(FCellWrites);
  if (!FCodeList || IsReadOnly() || row < 0 || row >= FCodeList->Count()) return false;
  TCADCodeItem* c = FCodeList->Items(row);
  // A text that is too long is cut and not refused; the limit counts bytes of UTF-8, so fewer
  // characters fit when they take several bytes each.
  const QString cut = callgroups::Utf8Left(value, CADCodeListFiles::kMaxCodeBytes);
  if (tag == TAG_CODE_VALUE) {
    c->SetCode(cut);
    // Fields that have this code as default hold its text as well, so a changed value has to be
    // passed on to the templates. That is why the fields are refreshed at the end too, although
    // the edit was made on the other page.
    FCADTemplates->ReplaceDefaultValue(FCodeList, c);
  } else if (tag == TAG_CODE_DESCR) {
    c->SetDescription(cut);
  } else {
    // Leaves before the list is marked as changed, so a tag that cannot be written has no effect.
    return false;
  }
  FCodeList->SetStateModifiedIfNotNew();
  FCodeList->Check();
  RefreshCodes();
  FillCodeLists();
  RefreshFields();
  return true;
}

bool TfrmCADConfig::ImportCodes(const QString& fileName, QChar delimiter) {
  if (!FCodeList || IsReadOnly()) return false;
  CADCodeListFiles::TImportSettings settings;
  settings.FileName = fileName;
  settings.Delimiter = delimiter;
  QString error, notice;
  const bool ok = CADCodeListFiles::ImportCodeList(*FCodeList, settings, error, &notice);
  // A failure shows its error alone; a notice is shown only with a successful import that has
  // something to tell.
  if (!ok) ShowErrorDlg(error);
  else if (!notice.isEmpty()) ShowWarningDlg(notice);
  CodesReplaced();
  return ok;
}

// Needs a chosen list; the callers test FCodeList before they get here. Call it after anything
// that replaces the list's codes, because the defaults would otherwise still link to the former
// code objects. It goes through the whole template set, so templates hidden by the location filter
// are linked as well.
void TfrmCADConfig::CodesReplaced() {
  // The shown list's codes are new objects: defaults of its list fields link to them again by
  // their value (a default whose code is gone keeps its text, unlinked).
  for (int t = 0; t < FCADTemplates->Count(); ++t) {
    TCADTemplate* tmpl = FCADTemplates->Templates(t);
    for (int i = 0; i < tmpl->Count(); ++i) {
      TCADTemplateField* f = tmpl->Items(i);
      // The field's list is matched by id. Fields of other types and of other lists keep their
      // links.
      if (f->FieldType() != CAD_FTYPE_CUSTOM_CODE_LIST || !IsEqual(f->GetCustomCodeListDB_ID(), FCodeList->ListID())) continue;
      // If a default is "02" and the new codes contain "02", the field links to that new object.
      // An empty default gets no link and is not searched for.
      f->SetDefaultValueLink(f->DefaultValue().isEmpty() ? nullptr : FCodeList->FindByCode(f->DefaultValue()));
    }
  }
  FCodeList->Check();
  RefreshCodes();
  FillCodeLists();
}

bool TfrmCADConfig::ExportCodes(const QString& fileName) {
  if (!FCodeList) return false;
  QString error;
  // Writes the window's copy of the list, so edits that have not been applied yet are in the file.
  if (CADCodeListFiles::ExportCodeList(*FCodeList, fileName, error)) return true;
  ShowErrorDlg(error);
  return false;
}

// ---- storing -----------------------------------------------------------------------------------

bool TfrmCADConfig::Apply() {
  // What is being typed into a cell counts.
  CloseGridEditors();
  // Tested after the editors are closed, because the last cell may hold the only change or bring
  // in an error that blocks storing.
  if (!CanApply()) return false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool ok = false;
  try {
    // Both sets are stored or neither. The lists go first, as the fields of the templates refer to
    // them.
    StartTransaction();
    FCADCodeLists->Velm_SetCustomCodeLists();
    // Carries the edits of the clone into the shared templates, the counterpart of the Clone call
    // in CreateLists.
    CentralLists().VelmCADTemplates->MergeWithClone(*FCADTemplates);
    CommitTransaction();
    ok = true;
  } catch (const ECommunicationError&) {
    // The connection is gone: the program reports it; the edits stay.
    QApplication::restoreOverrideCursor();
    return false;
  } catch (const EVelmDllException& e) {
    // Given up before the message appears, so the transaction does not stay open while the user
    // reads it.
    AbandonTransaction();
    ShowError(e.Message());
  }
  QApplication::restoreOverrideCursor();
  // What the system holds now is shown, after a refusal as well (the copies' marks went with it);
  // the template and the list shown stay shown, found again by name (new ones have real ids now).
  const QString shownTemplate = FTemplate ? FTemplate->Name() : QString();
  // Both names are copied before the reload, which destroys the objects FTemplate and FCodeList
  // point to.
  const QString shownList = FCodeList ? FCodeList->Name() : QString();
  try {
    Discard();
  } catch (const EVelmDllException&) {
  }
  // Gives the grid row of the item with that name, as the Select methods expect. An empty name,
  // when nothing was shown, or a name that is gone gives 0, the first row.
  const auto rowNamed = [](TVedavoGrid* grid, const QString& name) {
    for (int r = 0; r < grid->DataRowCount(); ++r)
      if (!name.isEmpty() && static_cast<const TCADItemList*>(grid->GetRowData(r))->Name() == name) return r;
    return 0;
  };
  SelectTemplate(rowNamed(pvgTemplates, shownTemplate));
  SelectCodeList(rowNamed(pvgCodeLists, shownList));
  EnDisableControls();
  // False after a refusal, although the window has been reloaded by then; the result tells whether
  // the edits were stored.
  return ok;
}
