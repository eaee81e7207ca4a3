/*
 * Builds and runs the settings pages of the Maple gateway phones: a profile frame with WAN,
 * routing, DHCP, firewall and VPN settings, a device frame with per-phone addresses and logins,
 * and two editable grids for filters and routes. Controls are built and connected in the
 * constructors, filled from the profile or device proxy when one is loaded, and from then on their
 * change handlers write back to that proxy. The grids work on the proxy's own lists through
 * mediators that use the address of a list entry as the row's data. Silent mode marks changes made
 * by the code itself, so that they are not taken for input of the user. The switch
 * Enable_FW_NAT_VPN decides which controls are shown, and two address controls of the base frame
 * have copies here that must be kept in step with them. Factories at the end pick the frame class
 * for a device type.
 */
#include "TarnRMapleFrames.h"

#include "plugins/sdk/CommonPlugins.h"

#include <QApplication>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "DPFrameHelper.h"
#include "DPIni.h"
#include "common/DrawTools.h"
#include "common/Tools.h"
#include "grid/DisplayControls.h"
#include "grid/DrawGrids.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VelmIPAddress.h"
#include "grid/VelmSpin.h"

using VelmGrid::TCustomVelmIPAddress;
using VelmGrid::TCustomVelmIPMask;
using VelmGrid::TEditType;
using VelmGrid::TRowData;
using VelmGrid::TVedavoGrid;
using VelmGrid::TVelmSpinEdit;

namespace maple_frames {

// Limits adding only: a list that already holds more rows is still shown whole. Both the menus and
// the add handlers test it, because the shortcuts can reach the handlers without the menu.
constexpr int kMaxGridRows = 64;

// Copies the raw bytes, with the size of the target as the length, so the two address records must
// keep the same size and field order. A field added to just one of them would shift or cut the
// address without any compile error.
TdpIPAddressRec ToDP(const TIPAddressRec& r) {
  TdpIPAddressRec d;
  std::memcpy(static_cast<void*>(&d), &r, sizeof d);
  return d;
}
// The way back of ToDP, under the same condition on the layout of the two records.
TIPAddressRec FromDP(const TdpIPAddressRec& d) {
  TIPAddressRec r;
  std::memcpy(static_cast<void*>(&r), &d, sizeof d);
  return r;
}

struct ColumnDef {
  int tag;
  const char* caption;
  int width;
  TEditType edit;
  bool resizeable;
};

// The tag, not the position, is what the mediators get to tell the columns apart. Both column
// tables here use tags equal to the position, which is why the frames can also reach a column with
// AllItems(tag). The count must match the length of the table. Since the columns can be sorted, a
// visible row number says nothing about the place in the list; see CurrentIndex.
void SetUpGrid(TVedavoGrid* grid, const ColumnDef* columns, int count) {
  grid->SetColumnsCount(count);
  for (int i = 0; i < count; ++i) {
    VelmGrid::TVedavoGridColumn* c = grid->Columns()->AllItems(i);
    c->SetTag(columns[i].tag);
    c->SetHeaderCaption(QLatin1String(columns[i].caption));
    c->SetWidth(columns[i].width);
    c->SetEditType(columns[i].edit);
    c->SetResizeable(columns[i].resizeable);
    c->SetSortable(true);
  }
  grid->SetSelectionType(VelmGrid::TSelectionType::stOneCell);
  grid->SetOptionOn(VelmGrid::pvgEditing, true);
  grid->SetOptionOn(VelmGrid::pvgColumnsFillClientArea, true);
  grid->SetDefaultRowHeight(21);
}

// List index of the current row's own entry (rows may be sorted); -1 without one.
template <class List, class Item>
int CurrentIndex(TVedavoGrid* grid, const List* list, Item* (List::*at)(int) const) {
  const TRowData row = grid->CurrentRowData();
  if (!list || !row) return -1;
  // The row data is the entry's own address as put there by GetRootChild, so comparing pointers
  // finds the entry whatever the sort order. The entry with list index 2 sorted to the top of the
  // grid still gives 2, not 0.
  for (int i = 0; i < list->Count(); ++i)
    if ((list->*at)(i) == row) return i;
  return -1;
}

// Each item carries its stored value as item data, which Select and Value work with. The Maple
// combo boxes are created empty here and get their items in FillLists.
QComboBox* Choice(QWidget* parent, const char* name, const QList<QPair<QString, int>>& items = {}) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QLatin1String(name));
  for (const auto& i : items) c->addItem(i.first, i.second);
  return c;
}
QLineEdit* Edit(QWidget* parent, const char* name, int maxLength) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  e->setMaxLength(maxLength);
  return e;
}
TVelmSpinEdit* Spin(QWidget* parent, const char* name, int lo, int hi) {
  auto* e = new TVelmSpinEdit(parent);
  e->setObjectName(QLatin1String(name));
  e->SetMinMax(lo, hi);
  return e;
}
TCustomVelmIPAddress* Address(QWidget* parent, const char* name) {
  auto* a = new TCustomVelmIPAddress(parent);
  a->setObjectName(QLatin1String(name));
  return a;
}
TCustomVelmIPMask* Mask(QWidget* parent, const char* name) {
  auto* m = new TCustomVelmIPMask(parent);
  m->setObjectName(QLatin1String(name));
  return m;
}
QCheckBox* Check(QWidget* parent, const char* name, const QString& caption) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(QLatin1String(name));
  return c;
}
// The minimum height follows the caption's own size hint plus 6 pixels, so a larger font does not
// clip the caption.
VelmGrid::TVelmDivider* Divider(QVBoxLayout* l, QWidget* parent, const QString& caption, const char* name = nullptr) {
  auto* d = new VelmGrid::TVelmDivider(parent);
  d->SetCaption(caption);
  if (name) d->setObjectName(QLatin1String(name));
  d->setMinimumHeight(d->CaptionLabel()->sizeHint().height() + 6);
  l->addWidget(d);
  return d;
}
// Returns the form layout to add rows to; the panel around it comes back through out when the
// caller has to show, hide or enable it as a whole. Adding a row makes the controls children of
// this panel, whatever parent they were created with. RowEnabled depends on that, since it looks
// for the form in the layout of the control's parent.
QFormLayout* FormPanel(QVBoxLayout* l, QWidget* parent, const char* name, QWidget** out = nullptr) {
  auto* w = new QWidget(parent);
  if (name) w->setObjectName(QLatin1String(name));
  auto* f = new QFormLayout(w);
  f->setContentsMargins(12, 0, 0, 0);
  l->addWidget(w);
  if (out) *out = w;
  return f;
}
// A value without an item gives index -1 and leaves the box blank instead of showing a wrong
// choice. Value then returns -1, and the change handlers skip a blank box, so a stored value
// unknown to the list is not overwritten just by being shown.
void Select(QComboBox* c, int value) { c->setCurrentIndex(c->findData(value)); }
int Value(QComboBox* c) { return c->currentIndex() < 0 ? -1 : c->currentData().toInt(); }
// Switches the label of the row together with the control. A control outside a form layout, or in
// a row without a label, is switched alone.
void RowEnabled(QWidget* control, bool enabled) {
  control->setEnabled(enabled);
  if (auto* f = control->parentWidget() ? qobject_cast<QFormLayout*>(control->parentWidget()->layout()) : nullptr)
    if (QWidget* l = f->labelForField(control)) l->setEnabled(enabled);
}
void RowVisible(QWidget* control, bool visible) {
  if (auto* f = control->parentWidget() ? qobject_cast<QFormLayout*>(control->parentWidget()->layout()) : nullptr)
    if (f->indexOf(control) >= 0) return f->setRowVisible(control, visible);
  control->setVisible(visible);
}

// Lets only the listed characters through a line edit.
void Filter(QLineEdit* e, const QString& pattern) {
  // The edit owns the validator, so it is freed with it. A validator checks what the user types,
  // not what setText puts in, so a stored text with other characters is still shown as it is.
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), e));
}

// The title of a filter frame is bold while the frame holds the focus.
class FocusTitle : public QObject {
 public:
  FocusTitle(QObject* parent, QLabel* title) : QObject(parent), FTitle(title) {}
  // Installed on the filter grid, whose focus it follows. Returning false lets the grid handle the
  // event as usual; returning true would swallow the focus change.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
      QFont f = FTitle->font();
      f.setBold(e->type() == QEvent::FocusIn);
      FTitle->setFont(f);
    }
    return false;
  }

 private:
  QLabel* FTitle;
};

}  // namespace maple_frames


// ---- firewall filters ----

QString TFireFilterMediator::GetIPProtocolName(int protocol) {
  // These texts are both the cell contents and the items of the protocol box, so a text picked
  // from the box can be matched exactly when it is stored. Other numbers up to 255 show as plain
  // digits, for example 50 as "50", and a value outside 0-255 shows as a blank.
  switch (protocol) {
    case 0: return QStringLiteral("Any");
    case 1: return QStringLiteral("1 - ICMP");
    case 6: return QStringLiteral("6 - TCP");
    case 17: return QStringLiteral("17 - UDP");
    default: return protocol >= 0 && protocol < 256 ? QString::number(protocol) : QStringLiteral(" ");
  }
}

// Zero rows without a list: GetRootChild uses the list unchecked and relies on this.
int TFireFilterMediator::GetRootChildrenCount(TVedavoGrid*) { return FFilterList ? FFilterList->Count() : 0; }

// The row holds the address of the filter itself, and the other mediator methods cast it back. The
// address is good only as long as the entry lives, so the grid must be told with UpdateRowCount
// after any change to the list.
void TFireFilterMediator::GetRootChild(TVedavoGrid*, int childIndex, VelmGrid::TVedavoGridRowInfo& info) {
  info.Data = FFilterList->FireFilter(childIndex);
}

QVariant TFireFilterMediator::GetCellValue(TVedavoGrid*, int colTag, TRowData row, VelmGrid::TGetCellValuePurpose) {
  auto* f = static_cast<TTarnRMapleFireFilter*>(row);
  switch (colTag) {
    case 0: return f->Enabled;
    case 1: return f->Name;
    case 2: return GetIPProtocolName(f->Protocol);
    case 3: return f->IP_Range;
    case 4: return f->Port_Range;
    default: return QString();
  }
}

// Texts are cut to the lengths kept for a filter: 31 characters for the name, 64 for the address
// range and 15 for the port range. The protocol, tag 2, has no case because it has its own editor
// and is stored by SetCustomEditorCellValue; reaching this method with it is an error in the
// program.
void TFireFilterMediator::SetCellValue(TVedavoGrid*, int colTag, TRowData row, const QVariant& value) {
  auto* f = static_cast<TTarnRMapleFireFilter*>(row);
  switch (colTag) {
    case 0: f->Enabled = value.toBool(); break;
    case 1: f->Name = value.toString().left(31); break;
    case 3: f->IP_Range = value.toString().left(64); break;
    case 4: f->Port_Range = value.toString().left(15); break;
    default: throw std::logic_error("Assertion failure");
  }
  FFrame->Changed();
}

void TFireFilterMediator::SetDataCellDrawAttributes(TVedavoGrid*, int colTag, TRowData row,
                                                    VelmGrid::TVedavoGridCellDrawState state, VelmGrid::TFont& font,
                                                    VelmGrid::TBrush& brush, VelmGrid::TCellDrawAttributes&) {
  auto* f = static_cast<TTarnRMapleFireFilter*>(row);
  // A disabled filter gets a shaded background, except in a selected cell, which keeps the colour
  // of the selection.
  if (!f->Enabled && !(state & VelmGrid::pvsSelected))
    brush.Color = ShadeColor(QColor::fromRgb(VelmGrid::clBtnFace), -20).rgb();
  // Must follow the background choice above: the text takes the final background colour and so
  // disappears. Done earlier, the port range of a disabled filter would stand out in the unshaded
  // colour. The port range itself stays stored and shows again once it counts.
  if (colTag == 4 && f->IgnorePortRange()) font.Color = brush.Color;
}

void TFireFilterMediator::SetCellEditType(TVedavoGrid*, int colTag, TRowData row, TEditType& editType) {
  // No editor opens on a port range that does not count, which fits its text being invisible.
  if (colTag == 4 && static_cast<TTarnRMapleFireFilter*>(row)->IgnorePortRange()) editType = TEditType::etNone;
}

void TFireFilterMediator::GetCustomEditorCellValue(TVedavoGrid*, QWidget* editor, int colTag, TRowData row,
                                                   QWidget*&) {
  // The text is set instead of an item being selected, because a protocol such as 50 has no item
  // in the box.
  if (colTag != 2) return;
  auto* c = qobject_cast<QComboBox*>(editor);
  if (c) c->setEditText(GetIPProtocolName(static_cast<TTarnRMapleFireFilter*>(row)->Protocol));
}

// Stores the protocol box into the row. A text equal to an item gives that item's number, so "6 -
// TCP" gives 6. Anything else is read as a number and brought into 0-255: "50" gives 50, "300"
// gives 255 and "-4" gives 0. A text that is no number leaves the protocol as it was. The frame's
// event filter calls this too on Return, so it reports a change only when the number really
// differs, and a second call with the same text does nothing more.
void TFireFilterMediator::SetCustomEditorCellValue(TVedavoGrid* grid, QWidget* editor, int colTag, TRowData row) {
  if (colTag != 2) return;
  auto* c = qobject_cast<QComboBox*>(editor);
  auto* f = static_cast<TTarnRMapleFireFilter*>(row);
  if (!c) return;
  const int before = f->Protocol;
  const int item = c->findText(c->currentText(), Qt::MatchExactly);
  if (item >= 0) {
    f->Protocol = c->itemData(item).toInt();
  } else {
    bool ok = false;
    const long long n = c->currentText().trimmed().toLongLong(&ok);
    if (ok) f->Protocol = int(std::clamp<long long>(n, 0, 255));
  }
  // The protocol was written straight into the filter, so the grid is repainted to show the new
  // name.
  grid->viewport()->update();
  if (f->Protocol != before) FFrame->Changed();
}

TframeTarnRMapleFirewallFilters::TframeTarnRMapleFirewallFilters(QWidget* parent) : QFrame(parent) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  lbTitle = new QLabel(QStringLiteral("___ Filters"), this);
  lbTitle->setObjectName(QStringLiteral("lbTitle"));
  l->addWidget(lbTitle);
  pvgFilterList = new TVedavoGrid(this);
  pvgFilterList->setObjectName(QStringLiteral("pvgFilterList"));
  const maple_frames::ColumnDef columns[] = {{0, "Enabled", 44, TEditType::etCheckBox, false},
                               {1, "Filter Name", 108, TEditType::etDefaultEdit, true},
                               {2, "Protocol", 74, TEditType::etCustom, false},
                               {3, "IP Address Range", 110, TEditType::etDefaultEdit, true},
                               {4, "Dest. Port Range", 69, TEditType::etDefaultEdit, true}};
  maple_frames::SetUpGrid(pvgFilterList, columns, 5);
  pvgFilterList->SetOptionOn(VelmGrid::pvgColSizing, true);
  l->addWidget(pvgFilterList, 1);
  cbProtocol = new QComboBox(this);
  cbProtocol->setObjectName(QStringLiteral("cbProtocol"));
  cbProtocol->setEditable(true);  // typed protocol numbers are accepted
  // Any first, then the protocols with ports, then ICMP.
  for (int p : {0, 6, 17, 1}) cbProtocol->addItem(TFireFilterMediator::GetIPProtocolName(p), p);
  cbProtocol->hide();
  // The protocol column has the custom edit type, and this box is its editor. The mediator moves
  // the value into the box and back out of it.
  pvgFilterList->Columns()->AllItems(2)->SetEditorControl(cbProtocol);
  actAddFilter = new QAction(QStringLiteral("&Add Filter"), this);
  actAddFilter->setObjectName(QStringLiteral("actAddFilter"));
  actAddFilter->setShortcuts({QKeySequence(Qt::Key_Insert), QKeySequence(Qt::Key_F3)});
  actDeleteFilter = new QAction(QStringLiteral("&Delete Filter"), this);
  actDeleteFilter->setObjectName(QStringLiteral("actDeleteFilter"));
  actDeleteFilter->setShortcut(QKeySequence(Qt::Key_Delete));
  for (QAction* a : {actAddFilter, actDeleteFilter}) {
    // The firewall tab holds two of these frames with the same keys. Limiting the shortcuts to the
    // focused frame and its children keeps Insert and Delete from being ambiguous between the two
    // lists. A shortcut works only on a widget that has the action, hence addAction.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
  }
  pmGridMenu = new QMenu(this);
  pmGridMenu->addAction(actAddFilter);
  pmGridMenu->addAction(actDeleteFilter);
  pvgFilterList->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(pvgFilterList, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    // The states must be set before the menu opens, from the list and the current row at that
    // moment.
    pmGridMenuPopup();
    pmGridMenu->popup(pvgFilterList->mapToGlobal(p));
  });
  // The states shown on the menu would otherwise stay on the shortcuts (the handlers check).
  connect(pmGridMenu, &QMenu::aboutToHide, this, [this] {
    for (QAction* a : {actAddFilter, actDeleteFilter}) a->setEnabled(true);
  });
  connect(actAddFilter, &QAction::triggered, this, [this] { actAddFilterExecute(); });
  connect(actDeleteFilter, &QAction::triggered, this, [this] { actDeleteFilterExecute(); });
  FMediator = std::make_unique<TFireFilterMediator>(this);
  pvgFilterList->SetMediator(FMediator.get());
  // While a cell is edited Insert and Delete belong to its editor; F3 still adds a filter.
  pvgFilterList->OnStartEdit = [this](TVedavoGrid*, int, TRowData, bool&) {
    actAddFilter->setShortcuts({QKeySequence(Qt::Key_F3)});
    actDeleteFilter->setShortcuts({});
  };
  // Gives back the keys that OnStartEdit took away. The two handlers must stay a matching pair,
  // and the same keys are set in the constructor above; a key changed in one place has to be
  // changed in all of them.
  pvgFilterList->OnEndEdit = [this](TVedavoGrid*, int, TRowData, QWidget*, bool&) {
    actAddFilter->setShortcuts({QKeySequence(Qt::Key_Insert), QKeySequence(Qt::Key_F3)});
    actDeleteFilter->setShortcut(QKeySequence(Qt::Key_Delete));
  };
  // Return and Escape typed in the protocol box are handled in eventFilter of this frame.
  cbProtocol->installEventFilter(this);
  pvgFilterList->installEventFilter(new maple_frames::FocusTitle(this, lbTitle));
}

TframeTarnRMapleFirewallFilters::~TframeTarnRMapleFirewallFilters() {
  // The mediator is a member and is destroyed before the grid, which as a child widget lives until
  // the base class destructor runs. Detaching it here keeps the grid from using a mediator that is
  // gone.
  pvgFilterList->SetMediator(nullptr);
}

// Handles the two keys that end editing in the protocol box. Return stores the typed text through
// the mediator and moves the focus back to the grid; Escape drops the edit. Both return true, so
// the key does not travel on, for example to a default button of the dialog.
bool TframeTarnRMapleFirewallFilters::eventFilter(QObject* watched, QEvent* event) {
  if (watched == cbProtocol && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (TRowData row = pvgFilterList->CurrentRowData()) FMediator->SetCustomEditorCellValue(pvgFilterList, cbProtocol, 2, row);
      pvgFilterList->setFocus();
      return true;
    }
    if (key == Qt::Key_Escape) {
      pvgFilterList->CancelEdit();
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

void TframeTarnRMapleFirewallFilters::SetTitle(const QString& title) { lbTitle->setText(title); }

// The list stays the property of the caller, here the profile proxy, and is edited in place. The
// frame and the mediator hold the same pointer and are set together, before the grid asks for the
// new row count. A null list shows an empty grid, and adding or deleting then throws.
void TframeTarnRMapleFirewallFilters::SetFilterList(TTarnRMapleFireFilterList* list) {
  FList = list;
  FMediator->SetList(list);
  pvgFilterList->UpdateRowCount();
}

void TframeTarnRMapleFirewallFilters::Changed() {
  if (OnFireFilterChange) OnFireFilterChange(this);
}

// Adds an empty filter and moves to it. An open cell is closed first, with its text kept, so that
// the edit ends while the grid still matches the list. The row count has to be updated before
// GoToDataCell, since the grid does not know the new row until then. The new row is found by its
// address because sorting may place it anywhere. A full list is left alone without a message.
void TframeTarnRMapleFirewallFilters::actAddFilterExecute() {
  if (!FList) throw std::logic_error("Assertion failure");
  if (FList->Count() >= maple_frames::kMaxGridRows) return;
  pvgFilterList->SetSaveEditChanges(true);  // what is typed in an open cell is kept
  pvgFilterList->SetEditorMode(false);
  TTarnRMapleFireFilter* added = FList->Add(std::make_unique<TTarnRMapleFireFilter>());
  pvgFilterList->UpdateRowCount();
  pvgFilterList->GoToDataCell(0, added, false);
  Changed();
}

// Removes the entry behind the current row, found by address and not by its visible position. The
// open edit is cancelled and not saved, and before the entry is deleted: an editor closed later
// would write into a filter that no longer exists. Without a current row nothing happens.
void TframeTarnRMapleFirewallFilters::actDeleteFilterExecute() {
  if (!FList) throw std::logic_error("Assertion failure");
  const int row = maple_frames::CurrentIndex(pvgFilterList, FList, &TTarnRMapleFireFilterList::FireFilter);
  if (row < 0) return;
  pvgFilterList->CancelEdit();
  FList->Delete(row);
  pvgFilterList->UpdateRowCount();
  Changed();
}

// Sets the menu states by the same limits that the handlers check for themselves.
void TframeTarnRMapleFirewallFilters::pmGridMenuPopup() {
  actAddFilter->setEnabled(FList && FList->Count() < maple_frames::kMaxGridRows);
  actDeleteFilter->setEnabled(FList && pvgFilterList->DataRow() >= 0 && pvgFilterList->DataRow() < FList->Count());
}

// ---- static routes ----

int TStaticRoutesMediator::GetRootChildrenCount(TVedavoGrid*) { return FList ? FList->Count() : 0; }

// As with the filters, the row data is the address of the route, valid until the entry is deleted.
void TStaticRoutesMediator::GetRootChild(TVedavoGrid*, int childIndex, VelmGrid::TVedavoGridRowInfo& info) {
  info.Data = FList->StaticRoute(childIndex);
}

QVariant TStaticRoutesMediator::GetCellValue(TVedavoGrid*, int colTag, TRowData row, VelmGrid::TGetCellValuePurpose) {
  auto* r = static_cast<TTarnRMapleStaticRoute*>(row);
  switch (colTag) {
    case 0: return DPIPRecText(r->Route);
    // The mask is kept as a prefix length, so 24 stands for 255.255.255.0.
    case 1: return QString::number(r->Subnet_NML);
    case 2: return DPIPRecText(r->Gateway);
    default: throw std::logic_error("Assertion failure");
  }
}

void TStaticRoutesMediator::SetCellValue(TVedavoGrid*, int colTag, TRowData row, const QVariant& value) {
  // Brings the length into 1-31, the same range as the spin edit of the column: 0 becomes 1, 32
  // becomes 31, and a text that is no number counts as 0 and so also becomes 1. Route and gateway
  // are not stored here but in SetCustomEditorCellValue.
  if (colTag == 1) static_cast<TTarnRMapleStaticRoute*>(row)->Subnet_NML = std::clamp(value.toInt(), 1, 31);
  FFrame->Changed();
}

void TStaticRoutesMediator::GetCustomEditorCellValue(TVedavoGrid*, QWidget* editor, int colTag, TRowData row,
                                                     QWidget*&) {
  // One address edit serves both address columns, so the column tag decides which field it shows.
  // For any other editor the cast gives null and nothing is done.
  auto* ip = qobject_cast<TCustomVelmIPAddress*>(editor);
  auto* r = static_cast<TTarnRMapleStaticRoute*>(row);
  if (!ip) return;
  if (colTag == 0) ip->SetIPRec(maple_frames::FromDP(r->Route));
  if (colTag == 2) ip->SetIPRec(maple_frames::FromDP(r->Gateway));
}

void TStaticRoutesMediator::SetCustomEditorCellValue(TVedavoGrid*, QWidget* editor, int colTag, TRowData row) {
  auto* ip = qobject_cast<TCustomVelmIPAddress*>(editor);
  auto* r = static_cast<TTarnRMapleStaticRoute*>(row);
  if (!ip) return;
  // The tag must select the same field as in GetCustomEditorCellValue; otherwise the shared edit
  // would copy a gateway into the route or the reverse. A column without an address leaves the
  // route alone and reports no change.
  if (colTag == 0) r->Route = maple_frames::ToDP(ip->IPRec());
  else if (colTag == 2) r->Gateway = maple_frames::ToDP(ip->IPRec());
  else return;
  FFrame->Changed();
}

TframeTarnRMapleStaticRoutes::TframeTarnRMapleStaticRoutes(QWidget* parent) : QFrame(parent) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  pvgStaticRoutes = new TVedavoGrid(this);
  pvgStaticRoutes->setObjectName(QStringLiteral("pvgStaticRoutes"));
  const maple_frames::ColumnDef columns[] = {{0, "Route", 112, TEditType::etCustom, true},
                               {1, "Mask Length", 78, TEditType::etVelmSpinEdit, true},
                               {2, "Gateway", 241, TEditType::etCustom, true}};
  maple_frames::SetUpGrid(pvgStaticRoutes, columns, 3);
  l->addWidget(pvgStaticRoutes, 1);
  velmipIPEdit = maple_frames::Address(this, "velmipIPEdit");
  velmipIPEdit->hide();
  SpinEdit1 = maple_frames::Spin(this, "SpinEdit1", 1, 31);
  SpinEdit1->hide();
  // Columns 0 and 2 share one address edit. That works because a grid has one cell in edit at a
  // time, and the mediator refills the edit for the column that opens.
  pvgStaticRoutes->Columns()->AllItems(0)->SetEditorControl(velmipIPEdit);
  pvgStaticRoutes->Columns()->AllItems(1)->SetEditorControl(SpinEdit1);
  pvgStaticRoutes->Columns()->AllItems(2)->SetEditorControl(velmipIPEdit);
  actAddRoute = new QAction(QStringLiteral("&Add Static Route"), this);
  actAddRoute->setObjectName(QStringLiteral("actAddRoute"));
  actAddRoute->setShortcut(QKeySequence(Qt::Key_Insert));
  actDeleteRoute = new QAction(QStringLiteral("&Delete Static Route"), this);
  actDeleteRoute->setObjectName(QStringLiteral("actDeleteRoute"));
  actDeleteRoute->setShortcut(QKeySequence(Qt::Key_Delete));
  for (QAction* a : {actAddRoute, actDeleteRoute}) {
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
  }
  pmGridMenu = new QMenu(this);
  pmGridMenu->addAction(actAddRoute);
  pmGridMenu->addAction(actDeleteRoute);
  pvgStaticRoutes->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(pvgStaticRoutes, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    pmGridMenuPopup();
    pmGridMenu->popup(pvgStaticRoutes->mapToGlobal(p));
  });
  // The states shown on the menu would otherwise stay on the shortcuts (the handlers check).
  connect(pmGridMenu, &QMenu::aboutToHide, this, [this] {
    for (QAction* a : {actAddRoute, actDeleteRoute}) a->setEnabled(true);
  });
  connect(actAddRoute, &QAction::triggered, this, [this] { actAddRouteExecute(); });
  connect(actDeleteRoute, &QAction::triggered, this, [this] { actDeleteRouteExecute(); });
  FMediator = std::make_unique<TStaticRoutesMediator>(this);
  pvgStaticRoutes->SetMediator(FMediator.get());
  // Both actions lose all their keys during an edit, so Insert and Delete reach the cell editor.
  // Unlike in the filter frame, no other key is left for adding a route meanwhile.
  pvgStaticRoutes->OnStartEdit = [this](TVedavoGrid*, int, TRowData, bool&) {
    for (QAction* a : {actAddRoute, actDeleteRoute}) a->setShortcuts({});
  };
  pvgStaticRoutes->OnEndEdit = [this](TVedavoGrid*, int, TRowData, QWidget*, bool&) {
    actAddRoute->setShortcut(QKeySequence(Qt::Key_Insert));
    actDeleteRoute->setShortcut(QKeySequence(Qt::Key_Delete));
  };
}

// Detaches the mediator before it is destroyed as a member, because the grid outlives it by a
// moment.
TframeTarnRMapleStaticRoutes::~TframeTarnRMapleStaticRoutes() { pvgStaticRoutes->SetMediator(nullptr); }

// The routes are edited in place in the caller's list, which must outlive its use here or be
// replaced by another call.
void TframeTarnRMapleStaticRoutes::SetStatRoutList(TTarnRMapleStaticRouteList* list) {
  FList = list;
  FMediator->SetList(list);
  pvgStaticRoutes->UpdateRowCount();
}

void TframeTarnRMapleStaticRoutes::Changed() {
  if (OnStaticRouteChange) OnStaticRouteChange(this);
}

// The same order as when adding a filter: end the edit, add, update the row count, then go to the
// new row by its address.
void TframeTarnRMapleStaticRoutes::actAddRouteExecute() {
  if (!FList) throw std::logic_error("Assertion failure");
  if (FList->Count() >= maple_frames::kMaxGridRows) return;
  pvgStaticRoutes->SetSaveEditChanges(true);
  pvgStaticRoutes->SetEditorMode(false);
  TTarnRMapleStaticRoute* added = FList->Add(std::make_unique<TTarnRMapleStaticRoute>());
  pvgStaticRoutes->UpdateRowCount();
  pvgStaticRoutes->GoToDataCell(0, added, false);
  Changed();
}

// The edit is cancelled before the route is deleted, because its row data points at that route.
void TframeTarnRMapleStaticRoutes::actDeleteRouteExecute() {
  if (!FList) throw std::logic_error("Assertion failure");
  const int row = maple_frames::CurrentIndex(pvgStaticRoutes, FList, &TTarnRMapleStaticRouteList::StaticRoute);
  if (row < 0) return;
  pvgStaticRoutes->CancelEdit();
  FList->Delete(row);
  pvgStaticRoutes->UpdateRowCount();
  Changed();
}

void TframeTarnRMapleStaticRoutes::pmGridMenuPopup() {
  actAddRoute->setEnabled(FList && FList->Count() < maple_frames::kMaxGridRows);
  actDeleteRoute->setEnabled(FList && pvgStaticRoutes->DataRow() >= 0 && pvgStaticRoutes->DataRow() < FList->Count());
}

// ---- Maple profile frame ----

TTarnRMapleProfileFrame::TTarnRMapleProfileFrame(QWidget* owner, IPluginFrameContainer* container,
                                                 IDevicePluginModule* module)
    : TTarnBaseProfileFrame(owner, container, module) {
  // The base constructor has already built the tabs and layouts that BuildMaple adds to.
  // ConnectMaple comes second because it needs the controls, and it runs while no lists are filled
  // and no profile is loaded; the handlers allow for that by checking for a proxy.
  BuildMaple();
  ConnectMaple();
}

void TTarnRMapleProfileFrame::BuildMaple() {
  // General: the master switch on top, then the gateway's own dividers.
  chbEnableFW_NAT_VPN = maple_frames::Check(tsGeneral, "chbEnableFW_NAT_VPN", QStringLiteral("&Enable Firewall, NAT, and VPN"));
  GeneralTop->addWidget(chbEnableFW_NAT_VPN);
  maple_frames::Divider(GeneralTop, tsGeneral, QStringLiteral("Emergency Numbers"));
  QFormLayout* em = maple_frames::FormPanel(GeneralTop, tsGeneral, nullptr);
  edEmergency1 = maple_frames::Edit(tsGeneral, "edEmergency1", 31);
  edEmergency2 = maple_frames::Edit(tsGeneral, "edEmergency2", 31);
  edEmergency3 = maple_frames::Edit(tsGeneral, "edEmergency3", 31);
  em->addRow(QStringLiteral("Emergency Number 1"), edEmergency1);
  em->addRow(QStringLiteral("Emergency Number 2"), edEmergency2);
  em->addRow(QStringLiteral("Emergency Number 3"), edEmergency3);
  maple_frames::Divider(GeneralTop, tsGeneral, QStringLiteral("Bluetooth"));
  chbBlueTooth = maple_frames::Check(tsGeneral, "chbBlueTooth", QStringLiteral("Enable Bluetooth"));
  maple_frames::FormPanel(GeneralTop, tsGeneral, nullptr)->addRow(chbBlueTooth);
  maple_frames::Divider(GeneralTop, tsGeneral, QStringLiteral("Analog Line"));
  QFormLayout* analog = maple_frames::FormPanel(GeneralTop, tsGeneral, nullptr);
  chbEnableAnalog = maple_frames::Check(tsGeneral, "chbEnableAnalog", QStringLiteral("Enable outgoing calls on analog line"));
  cbHookControl = maple_frames::Choice(tsGeneral, "cbHookControl");
  analog->addRow(chbEnableAnalog);
  analog->addRow(QStringLiteral("Hook Control"), cbHookControl);
  pnlGateway = new QWidget(tsGeneral);
  pnlGateway->setObjectName(QStringLiteral("pnlGateway"));
  auto* gw = new QHBoxLayout(pnlGateway);
  gw->setContentsMargins(0, 0, 0, 0);
  // The two radio buttons share a parent and so exclude each other. That is why a handler on
  // rbFromLastAssign alone is enough to follow the choice.
  rbArbitraryExt = new QRadioButton(QStringLiteral("Arbitrary extension "), pnlGateway);
  rbArbitraryExt->setObjectName(QStringLiteral("rbArbitraryExt"));
  edGW_Ext = maple_frames::Edit(pnlGateway, "edGW_Ext", 31);
  rbFromLastAssign = new QRadioButton(QStringLiteral("From last assignment"), pnlGateway);
  rbFromLastAssign->setObjectName(QStringLiteral("rbFromLastAssign"));
  gw->addWidget(rbArbitraryExt);
  gw->addWidget(edGW_Ext, 1);
  gw->addWidget(rbFromLastAssign);
  analog->addRow(pnlGateway);

  // Audio.
  QFormLayout* ring = maple_frames::FormPanel(AudioBottom, tsAudio, nullptr);
  cbAnalogLineRingTone = maple_frames::Choice(tsAudio, "cbAnalogLineRingTone");
  edCustAnalogRing = maple_frames::Edit(tsAudio, "edCustAnalogRing", 255);
  ring->addRow(QStringLiteral("Analog line ring tone"), cbAnalogLineRingTone);
  ring->addRow(QStringLiteral("Custom analog line ring"), edCustAnalogRing);

  // IP: WAN, this frame's LAN and the source addresses, above the servers.
  auto* ipLayout = static_cast<QVBoxLayout*>(tsIP->layout());
  auto* block = new QVBoxLayout;
  // Position 2 puts the whole block after the first two items that the base frame has in this tab.
  // If the base layout changes at its top, this number has to follow. The cast above also counts
  // on the tab having a vertical box layout.
  ipLayout->insertLayout(2, block);
  velmdWAN = maple_frames::Divider(block, tsIP, QStringLiteral("WAN"), "velmdWAN");
  QWidget* wanBox = nullptr;
  // No member keeps this panel: ApplyGatewayVisibility finds it again by the name "pnlWAN".
  // Renaming it here alone would leave the panel out of the switching between the modes.
  QFormLayout* wan = maple_frames::FormPanel(block, tsIP, "pnlWAN", &wanBox);
  cbConnType = maple_frames::Choice(wanBox, "cbConnType");
  wan->addRow(QStringLiteral("Connection Type"), cbConnType);
  // Mask and gateway have a panel of their own so that both can be disabled at once when the WAN
  // address comes from DHCP.
  pnlWANMaskGW = new QWidget(wanBox);
  pnlWANMaskGW->setObjectName(QStringLiteral("pnlWANMaskGW"));
  auto* wmg = new QFormLayout(pnlWANMaskGW);
  wmg->setContentsMargins(0, 0, 0, 0);
  velmimWAN_NML = maple_frames::Mask(pnlWANMaskGW, "velmimWAN_NML");
  velmipWANGateway = maple_frames::Address(pnlWANMaskGW, "velmipWANGateway");
  wmg->addRow(QStringLiteral("Subnet mask"), velmimWAN_NML);
  wmg->addRow(QStringLiteral("Default Gateway"), velmipWANGateway);
  wan->addRow(pnlWANMaskGW);
  velmdMapleLAN = maple_frames::Divider(block, tsIP, QStringLiteral("LAN"), "velmdMapleLAN");
  QFormLayout* lan = maple_frames::FormPanel(block, tsIP, "pnlMapleLAN", &pnlMapleLAN);
  velmimLANSubnetMask = maple_frames::Mask(pnlMapleLAN, "velmimLANSubnetMask");
  lan->addRow(QStringLiteral("Subnet mask"), velmimLANSubnetMask);
  velmdSourceAddresses = maple_frames::Divider(block, tsIP, QStringLiteral("SIP and RTP Source Addresses"), "velmdSourceAddresses");
  QFormLayout* src = maple_frames::FormPanel(block, tsIP, "pnlSourceAddresses", &pnlSourceAddresses);
  cbSIPBinding = maple_frames::Choice(pnlSourceAddresses, "cbSIPBinding");
  cbRTPBinding = maple_frames::Choice(pnlSourceAddresses, "cbRTPBinding");
  // Wraps the box in a row of its own with a text behind it, so that the line reads as a sentence:
  // the source IP is the LAN or WAN address of the phone.
  auto sourceRow = [this](QComboBox* c) {
    auto* w = new QWidget(pnlSourceAddresses);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(c);
    h->addWidget(new QLabel(QStringLiteral("address of the phone"), w));
    h->addStretch(1);
    return w;
  };
  src->addRow(QStringLiteral("Source IP for SIP is"), sourceRow(cbSIPBinding));
  src->addRow(QStringLiteral("Source IP for RTP is"), sourceRow(cbRTPBinding));

  // Routing.
  tsRouting = new QWidget(pcTarnRand5);
  tsRouting->setObjectName(QStringLiteral("tsRouting"));
  auto* rl = new QVBoxLayout(tsRouting);
  frameStaticRoutes = new TframeTarnRMapleStaticRoutes(tsRouting);
  frameStaticRoutes->setObjectName(QStringLiteral("frameStaticRoutes"));
  rl->addWidget(frameStaticRoutes, 1);
  pcTarnRand5->addTab(tsRouting, QStringLiteral("Routing"));

  // DHCP.
  tsDHCP = new QWidget(pcTarnRand5);
  tsDHCP->setObjectName(QStringLiteral("tsDHCP"));
  auto* dl = new QVBoxLayout(tsDHCP);
  chbDHCP_Enable = maple_frames::Check(tsDHCP, "chbDHCP_Enable", QStringLiteral("&Act as DHCP Server for LAN"));
  dl->addWidget(chbDHCP_Enable);
  pnlDHCP = new QWidget(tsDHCP);
  pnlDHCP->setObjectName(QStringLiteral("pnlDHCP"));
  auto* pl = new QVBoxLayout(pnlDHCP);
  maple_frames::Divider(pl, pnlDHCP, QStringLiteral("DHCP Options "));
  QFormLayout* opts = maple_frames::FormPanel(pl, pnlDHCP, nullptr);
  chbDHCP_IamGW = maple_frames::Check(pnlDHCP, "chbDHCP_IamGW", QStringLiteral("Use the phone LAN IP as the default gateway"));
  velmimDHCP_Scope = maple_frames::Mask(pnlDHCP, "velmimDHCP_Scope");
  opts->addRow(chbDHCP_IamGW);
  opts->addRow(QStringLiteral("Subnet Mask        "), velmimDHCP_Scope);
  sgDHCPOptions = new VelmGrid::TStringGrid(pnlDHCP);
  sgDHCPOptions->setObjectName(QStringLiteral("sgDHCPOptions"));
  sgDHCPOptions->SetColCount(3);
  sgDHCPOptions->SetRowCount(9);
  sgDHCPOptions->SetFixedRows(1);
  sgDHCPOptions->SetFixedCols(0);
  sgDHCPOptions->SetColWidths(0, 50);
  sgDHCPOptions->SetColWidths(1, 150);
  sgDHCPOptions->SetColWidths(2, 220);
  sgDHCPOptions->SetDefaultRowHeight(22);
  sgDHCPOptions->SetScrollBars(VelmGrid::TScrollStyle::ssNone);
  // The table is only a backdrop with the option numbers and names. The values are typed into
  // separate edits laid over its third column, so the table itself takes no input.
  sgDHCPOptions->setEnabled(false);
  // Room for the header and the eight options without scroll bars: nine rows of 22 pixels plus one
  // each and a rest of 4 give 211, and the columns take 50 + 150 + 220 = 420 of the 430 pixels.
  // Another option needs another row here and in StartupControls.
  sgDHCPOptions->setFixedSize(430, 9 * 23 + 4);
  pl->addWidget(sgDHCPOptions);
  // These eight edits are in no layout on purpose. The event filter installed in StartupControls
  // places them over the value cells of the table.
  velmipDHCPPrimaryDNS = maple_frames::Address(pnlDHCP, "velmipDHCPPrimaryDNS");
  velmipDHCPSecondaryDNS = maple_frames::Address(pnlDHCP, "velmipDHCPSecondaryDNS");
  velmipDHCPTertiaryDNS = maple_frames::Address(pnlDHCP, "velmipDHCPTertiaryDNS");
  edDHCPDefaultDomain = maple_frames::Edit(pnlDHCP, "edDHCPDefaultDomain", 255);
  edPrimaryNTP = maple_frames::Edit(pnlDHCP, "edPrimaryNTP", 255);
  edSecondaryNTP = maple_frames::Edit(pnlDHCP, "edSecondaryNTP", 255);
  edTetraryNTP = maple_frames::Edit(pnlDHCP, "edTetraryNTP", 255);
  edTFTPServerIP = maple_frames::Edit(pnlDHCP, "edTFTPServerIP", 255);
  maple_frames::Divider(pl, pnlDHCP, QStringLiteral("Lease Duration "));
  auto* lease = new QWidget(pnlDHCP);
  auto* ll = new QHBoxLayout(lease);
  // At the upper limits the lease comes to 10000 days, 23 hours and 59 minutes, or 864086340
  // seconds, which still fits the 32-bit field.
  velmseLeaseDays = maple_frames::Spin(lease, "velmseLeaseDays", 0, 10000);
  velmseLeaseHours = maple_frames::Spin(lease, "velmseLeaseHours", 0, 23);
  velmseLeaseMin = maple_frames::Spin(lease, "velmseLeaseMin", 0, 59);
  for (TVelmSpinEdit* e : {velmseLeaseDays, velmseLeaseHours, velmseLeaseMin}) e->setMinimumWidth(70);
  ll->addWidget(velmseLeaseDays);
  ll->addWidget(new QLabel(QStringLiteral("days"), lease));
  ll->addWidget(velmseLeaseHours);
  ll->addWidget(new QLabel(QStringLiteral("hours"), lease));
  ll->addWidget(velmseLeaseMin);
  ll->addWidget(new QLabel(QStringLiteral("minutes"), lease));
  ll->addStretch(1);
  pl->addWidget(lease);
  pl->addStretch(1);
  dl->addWidget(pnlDHCP, 1);
  pcTarnRand5->addTab(tsDHCP, QStringLiteral("DHCP"));

  // Firewall.
  tsFirewall = new QWidget(pcTarnRand5);
  tsFirewall->setObjectName(QStringLiteral("tsFirewall"));
  auto* fl = new QVBoxLayout(tsFirewall);
  frameLANFilters = new TframeTarnRMapleFirewallFilters(tsFirewall);
  frameLANFilters->setObjectName(QStringLiteral("frameLANFilters"));
  frameLANFilters->SetTitle(QStringLiteral("LAN to WAN Filters"));
  frameWANFilters = new TframeTarnRMapleFirewallFilters(tsFirewall);
  frameWANFilters->setObjectName(QStringLiteral("frameWANFilters"));
  frameWANFilters->SetTitle(QStringLiteral("WAN to LAN Filters"));
  // Only the caption differs between the two filter lists; the column still edits IP_Range.
  frameWANFilters->pvgFilterList->Columns()->AllItems(3)->SetHeaderCaption(QStringLiteral("LAN IP Address"));
  fl->addWidget(frameLANFilters, 1);
  fl->addWidget(frameWANFilters, 1);
  pcTarnRand5->addTab(tsFirewall, QStringLiteral("Firewall"));

  // VPN.
  tsVPN = new QWidget(pcTarnRand5);
  tsVPN->setObjectName(QStringLiteral("tsVPN"));
  auto* vl = new QVBoxLayout(tsVPN);
  chbVPN_Enable = maple_frames::Check(tsVPN, "chbVPN_Enable", QStringLiteral("Enable VPN Tunnel"));
  vl->addWidget(chbVPN_Enable);
  pnlVPN = new QWidget(tsVPN);
  pnlVPN->setObjectName(QStringLiteral("pnlVPN"));
  auto* pv = new QVBoxLayout(pnlVPN);
  maple_frames::Divider(pv, pnlVPN, QStringLiteral("Remote Network"));
  QFormLayout* remote = maple_frames::FormPanel(pv, pnlVPN, nullptr);
  auto* net = new QWidget(pnlVPN);
  auto* nl = new QHBoxLayout(net);
  nl->setContentsMargins(0, 0, 0, 0);
  velmipVPN_Remote_Net = maple_frames::Address(net, "velmipVPN_Remote_Net");
  velmseVPN_Remote_NML = maple_frames::Spin(net, "velmseVPN_Remote_NML", 1, 32);
  nl->addWidget(velmipVPN_Remote_Net);
  nl->addWidget(new QLabel(QStringLiteral("/"), net));
  nl->addWidget(velmseVPN_Remote_NML);
  remote->addRow(QStringLiteral("Remote LAN Network"), net);
  velmipVPN_Remote_Gw = maple_frames::Address(pnlVPN, "velmipVPN_Remote_Gw");
  velmseVPN_DPD_Delay = maple_frames::Spin(pnlVPN, "velmseVPN_DPD_Delay", 0, 120);
  chbVPN_Keep_Alive_Enable = maple_frames::Check(pnlVPN, "chbVPN_Keep_Alive_Enable", QStringLiteral("Enable Keep Alives"));
  remote->addRow(QStringLiteral("Remote IP Network Gateway"), velmipVPN_Remote_Gw);
  remote->addRow(QStringLiteral("DPD Delay (seconds)"), velmseVPN_DPD_Delay);
  remote->addRow(chbVPN_Keep_Alive_Enable);
  pnlKeepAlive = new QWidget(pnlVPN);
  pnlKeepAlive->setObjectName(QStringLiteral("pnlKeepAlive"));
  auto* ka = new QFormLayout(pnlKeepAlive);
  ka->setContentsMargins(0, 0, 0, 0);
  velmseVPN_Keep_Alive_Time = maple_frames::Spin(pnlKeepAlive, "velmseVPN_Keep_Alive_Time", 5, 300);
  velmipVPN_Keep_Alive_IP = maple_frames::Address(pnlKeepAlive, "velmipVPN_Keep_Alive_IP");
  ka->addRow(QStringLiteral("Keep Alive Time (seconds)"), velmseVPN_Keep_Alive_Time);
  ka->addRow(QStringLiteral("Keep Alive IP"), velmipVPN_Keep_Alive_IP);
  remote->addRow(pnlKeepAlive);
  maple_frames::Divider(pv, pnlVPN, QStringLiteral("Phase 1"));
  QFormLayout* p1 = maple_frames::FormPanel(pv, pnlVPN, nullptr);
  cbKeyManagement = maple_frames::Choice(pnlVPN, "cbKeyManagement");
  p1->addRow(QStringLiteral("Key Management"), cbKeyManagement);
  // This panel and pnlManualKey are alternatives: ApplyVPNRule shows the one that fits the key
  // management.
  QFormLayout* autoKey = maple_frames::FormPanel(pv, pnlVPN, "pnlAutoKey", &pnlAutoKey);
  cbP1EncryptAlgo = maple_frames::Choice(pnlAutoKey, "cbP1EncryptAlgo");
  cbP1HashAlgo = maple_frames::Choice(pnlAutoKey, "cbP1HashAlgo");
  cbP1Mode = maple_frames::Choice(pnlAutoKey, "cbP1Mode");
  cbP1MyIDType = maple_frames::Choice(pnlAutoKey, "cbP1MyIDType");
  velmseP1KeyLifetime = maple_frames::Spin(pnlAutoKey, "velmseP1KeyLifetime", 0, TVelmSpinEdit::kMaxLimit);
  // Ten digits are enough for 2147483647, the largest number the 32-bit field behind this edit can
  // hold.
  velmseP1KeyLifetime->Edit()->setMaxLength(10);
  autoKey->addRow(QStringLiteral("Encryption Algorithm"), cbP1EncryptAlgo);
  autoKey->addRow(QStringLiteral("Hash Algorithm"), cbP1HashAlgo);
  autoKey->addRow(QStringLiteral("Mode"), cbP1Mode);
  autoKey->addRow(QStringLiteral("Identification Type"), cbP1MyIDType);
  autoKey->addRow(QStringLiteral("Key Lifetime (seconds)"), velmseP1KeyLifetime);
  QFormLayout* manual = maple_frames::FormPanel(pv, pnlVPN, "pnlManualKey", &pnlManualKey);
  // The length limits of the two keys are only a start. ApplyKeyLimits sets them again to fit the
  // chosen algorithms.
  edEncryptionKey = maple_frames::Edit(pnlManualKey, "edEncryptionKey", 18);
  edAuthenticationKey = maple_frames::Edit(pnlManualKey, "edAuthenticationKey", 18);
  edInboundSPI = maple_frames::Edit(pnlManualKey, "edInboundSPI", 8);
  edOutboundSPI = maple_frames::Edit(pnlManualKey, "edOutboundSPI", 8);
  for (QLineEdit* e : {edEncryptionKey, edAuthenticationKey}) e->setEchoMode(QLineEdit::Password);
  manual->addRow(QStringLiteral("Encryption Key"), edEncryptionKey);
  manual->addRow(QStringLiteral("Authentication Key"), edAuthenticationKey);
  manual->addRow(QStringLiteral("Inbound SPI"), edInboundSPI);
  manual->addRow(QStringLiteral("Outbound SPI"), edOutboundSPI);
  maple_frames::Divider(pv, pnlVPN, QStringLiteral("Phase 2"));
  QFormLayout* p2 = maple_frames::FormPanel(pv, pnlVPN, nullptr);
  cbVPN_Encryption = maple_frames::Choice(pnlVPN, "cbVPN_Encryption");
  cbVPN_Authentication = maple_frames::Choice(pnlVPN, "cbVPN_Authentication");
  p2->addRow(QStringLiteral("Encryption"), cbVPN_Encryption);
  p2->addRow(QStringLiteral("Authentication"), cbVPN_Authentication);
  QFormLayout* pfs = maple_frames::FormPanel(pv, pnlVPN, "pnlPFS", &pnlPFS);
  cbVPN_PF_Secrecy = maple_frames::Choice(pnlPFS, "cbVPN_PF_Secrecy");
  velmseVPN_Key_lifetime = maple_frames::Spin(pnlPFS, "velmseVPN_Key_lifetime", 0, TVelmSpinEdit::kMaxLimit);
  velmseVPN_Key_lifetime->Edit()->setMaxLength(10);
  pfs->addRow(QStringLiteral("Perfect Forward Secrecy"), cbVPN_PF_Secrecy);
  pfs->addRow(QStringLiteral("Key Lifetime (seconds)"), velmseVPN_Key_lifetime);
  pv->addStretch(1);
  vl->addWidget(pnlVPN, 1);
  pcTarnRand5->addTab(tsVPN, QStringLiteral("VPN"));
}

void TTarnRMapleProfileFrame::FillLists() {
  TTarnBaseProfileFrame::FillLists();
  // The item data is the position plus first, and this number is what is stored in the profile.
  // The order of the names is therefore part of the stored format: a new name may go at the end,
  // but one put in the middle would change the meaning of saved profiles. The names must also
  // follow the order of the enumerations that the handlers cast to.
  auto fill = [](QComboBox* c, const QStringList& names, int first = 0) {
    for (int i = 0; i < names.size(); ++i) c->addItem(names[i], first + i);
  };
  // Starts at 1, so the entries are 1, 2 and 3. Blocked outgoing calls are not in the list,
  // because the check box beside it stands for that state.
  fill(cbHookControl, {"Analog is default", "Digital is default", "Gateway"}, 1);
  fill(cbAnalogLineRingTone, {"Ring Pause", "Ring Ring", "Short Ring", "Bell Bell", "Custom"});
  fill(cbConnType, {"Static IP", "DHCP", "PPPoE"});
  fill(cbSIPBinding, {"LAN", "WAN"});
  fill(cbRTPBinding, {"LAN", "WAN"});
  fill(cbVPN_Encryption, {"DES", "3DES", "Blowfish", "Twofish", "AES (Rijndael)"});
  fill(cbVPN_Authentication, {"DES", "3DES", "HMAC_MD5", "HMAC_SHA1"});
  fill(cbVPN_PF_Secrecy, {"None", "DH Group 2", "DH Group 1", "DH Group 5"});
  fill(cbKeyManagement, {"Manual", "Automatic (IKE)"});
  fill(cbP1EncryptAlgo, {"DES", "3DES", "Blowfish", "AES (Rijndael)"});
  fill(cbP1HashAlgo, {"MD5", "SHA1"});
  fill(cbP1Mode, {"Main", "Aggressive", "Base"});
  fill(cbP1MyIDType, {"IP of the Phone", "IP Address", "FQDN", "User FQDN"});
}

void TTarnRMapleProfileFrame::StartupControls() {
  TTarnBaseProfileFrame::StartupControls();
  edCustomSecondCall->setMaxLength(255);
  maple_frames::Filter(edEncryptionKey, QStringLiteral("[\"0-9A-Za-z]*"));
  maple_frames::Filter(edAuthenticationKey, QStringLiteral("[\"0-9A-Za-z]*"));
  maple_frames::Filter(edInboundSPI, QStringLiteral("[0-9A-Fa-f]{0,8}"));
  maple_frames::Filter(edOutboundSPI, QStringLiteral("[0-9A-Fa-f]{0,8}"));
  // The grids have already written into the profile's own lists when they report a change, so what
  // is left to do is to mark the profile as modified.
  const auto changed = [this](QObject*) {
    if (!SilentMode()) ValidateSetModified();
  };
  frameStaticRoutes->OnStaticRouteChange = changed;
  frameLANFilters->OnFireFilterChange = changed;
  frameWANFilters->OnFireFilterChange = changed;
  // The order of the rows must match the list of editors in the Placer below. A row without a
  // number is a further value of the option above it, as DHCP options 6 and 42 carry several
  // servers.
  const QStringList options[] = {{"6", "Primary DNS Server"},   {"", "Secondary DNS Server"},
                                 {"", "Tertiary DNS Server"},   {"15", "Default Domain"},
                                 {"42", "Primary NTP Server"},  {"", "Secondary NTP Server"},
                                 {"", "Tertiary NTP Server"},   {"66", "TFTP Server"}};
  sgDHCPOptions->SetCells(0, 0, QStringLiteral("Option"));
  sgDHCPOptions->SetCells(1, 0, QStringLiteral("Name"));
  sgDHCPOptions->SetCells(2, 0, QStringLiteral("Value"));
  for (int r = 0; r < 8; ++r) {
    sgDHCPOptions->SetCells(0, r + 1, options[r][0]);
    sgDHCPOptions->SetCells(1, r + 1, options[r][1]);
  }
  // Each value editor lies over its row's maple_frames::Value cell, wherever the table is laid out.
  struct Placer : QObject {
    TTarnRMapleProfileFrame* f;
    Placer(QObject* parent, TTarnRMapleProfileFrame* frame) : QObject(parent), f(frame) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Move || e->type() == QEvent::Resize || e->type() == QEvent::Show) {
        // Row r of the table belongs to editors[r]; the header shifts it to r + 1 in the grid. The
        // cell rectangle is relative to the grid's viewport, while the editors are children of the
        // panel, so the viewport's origin in the panel is added. raise keeps the editors above the
        // table.
        QWidget* editors[] = {f->velmipDHCPPrimaryDNS, f->velmipDHCPSecondaryDNS, f->velmipDHCPTertiaryDNS,
                              f->edDHCPDefaultDomain,  f->edPrimaryNTP,           f->edSecondaryNTP,
                              f->edTetraryNTP,         f->edTFTPServerIP};
        VelmGrid::TStringGrid* g = f->sgDHCPOptions;
        const QPoint origin = g->viewport()->mapTo(g->parentWidget(), QPoint(0, 0));
        for (int r = 0; r < 8; ++r) {
          const QRect cell = g->CellRect(2, r + 1);
          editors[r]->setGeometry(origin.x() + cell.x(), origin.y() + cell.y(), cell.width(), cell.height());
          editors[r]->raise();
        }
      }
      // The table still has to handle its own move, resize and show events.
      return false;
    }
  };
  // The table owns the placer, which is therefore gone before the frame it points to.
  sgDHCPOptions->installEventFilter(new Placer(sgDHCPOptions, this));
  DPReadGridColumnWidths(frameLANFilters->pvgFilterList);
  DPReadGridColumnWidths(frameWANFilters->pvgFilterList);
}

void TTarnRMapleProfileFrame::ShutdownControls() {
  // The widths are saved while the frame is still fully set up, before the base class shuts its
  // controls down. StartupControls reads them back.
  DPSaveGridColumnWidths(frameLANFilters->pvgFilterList);
  DPSaveGridColumnWidths(frameWANFilters->pvgFilterList);
  TTarnBaseProfileFrame::ShutdownControls();
}

void TTarnRMapleProfileFrame::LoadControls() {
  TTarnBaseProfileFrame::LoadControls();
  TTarnRMapleProfileProxy* p = ProfileProxy();
  chbEnableFW_NAT_VPN->setChecked(p->Enable_FW_NAT_VPN);
  edEmergency1->setText(p->EmergencyNo1);
  edEmergency2->setText(p->EmergencyNo2);
  edEmergency3->setText(p->EmergencyNo3);
  chbBlueTooth->setChecked(p->BlueTooth);
  // One stored mode drives two controls: the box shows whether outgoing calls are allowed, the
  // list which way. A mode without an entry leaves the list blank.
  chbEnableAnalog->setChecked(p->fxoMode != FXO_BLOCK_OUTB);
  maple_frames::Select(cbHookControl, p->fxoMode);
  rbFromLastAssign->setChecked(p->GW_from_assign);
  rbArbitraryExt->setChecked(!p->GW_from_assign);
  edGW_Ext->setText(p->GW_Ext);
  maple_frames::Select(cbAnalogLineRingTone, p->FXO_Ring_Tone);
  edCustAnalogRing->setText(p->Custom_FXO_Ring);
  maple_frames::Select(cbConnType, p->ConnType);
  velmimWAN_NML->SetNML(p->WAN_NML);
  maple_frames::Select(cbSIPBinding, p->SIP_Binding);
  maple_frames::Select(cbRTPBinding, p->RTP_Binding);
  // The grids get the lists of the profile itself, not copies, so an edit in a cell changes the
  // profile at once.
  frameStaticRoutes->SetStatRoutList(&p->StaticRoutes);
  frameLANFilters->SetFilterList(&p->LAN_Filters);
  frameWANFilters->SetFilterList(&p->WAN_Filters);
  chbDHCP_Enable->setChecked(p->DHCP_Enable);
  chbDHCP_IamGW->setChecked(p->DHCP_IamGW);
  // The mask edit takes an IPv4 mask; an address of another version is shown as an empty mask of
  // 0.
  velmimDHCP_Scope->SetMask(p->DHCP_Scope.version == 4 ? p->DHCP_Scope.ip4 : 0);
  velmipDHCPPrimaryDNS->SetIPRec(maple_frames::FromDP(p->DHCP_DNS1));
  velmipDHCPSecondaryDNS->SetIPRec(maple_frames::FromDP(p->DHCP_DNS2));
  velmipDHCPTertiaryDNS->SetIPRec(maple_frames::FromDP(p->DHCP_DNS3));
  edDHCPDefaultDomain->setText(p->DHCP_Domain);
  edPrimaryNTP->setText(p->DHCP_NTP1);
  edSecondaryNTP->setText(p->DHCP_NTP2);
  edTetraryNTP->setText(p->DHCP_NTP3);
  edTFTPServerIP->setText(p->DHCP_TFTP);
  // Splits the seconds for the three edits. A lease of 93784 seconds gives 93784 / 86400 = 1 day,
  // 26 % 24 = 2 hours and 1563 % 60 = 3 minutes. The last 4 seconds are not shown, and they are
  // lost once one of the edits is changed.
  velmseLeaseDays->SetValue(p->DHCP_Lease / 86400);
  velmseLeaseHours->SetValue(p->DHCP_Lease / 3600 % 24);
  velmseLeaseMin->SetValue(p->DHCP_Lease / 60 % 60);
  chbVPN_Enable->setChecked(p->VPN_Enable);
  velmipVPN_Remote_Net->SetIPRec(maple_frames::FromDP(p->VPN_Remote_Net));
  velmseVPN_Remote_NML->SetValue(p->VPN_Remote_NML);
  velmipVPN_Remote_Gw->SetIPRec(maple_frames::FromDP(p->VPN_Remote_Gw));
  velmseVPN_DPD_Delay->SetValue(p->VPN_DPD_Delay);
  chbVPN_Keep_Alive_Enable->setChecked(p->VPN_Keep_Alive_Enable);
  velmseVPN_Keep_Alive_Time->SetValue(p->VPN_Keep_Alive_Time);
  velmipVPN_Keep_Alive_IP->SetIPRec(maple_frames::FromDP(p->VPN_Keep_Alive_IP));
  maple_frames::Select(cbKeyManagement, p->VPN_Key_Auto ? 1 : 0);
  maple_frames::Select(cbP1EncryptAlgo, p->VPN_P1_Encr);
  maple_frames::Select(cbP1HashAlgo, p->VPN_P1_Hash);
  maple_frames::Select(cbP1Mode, p->VPN_P1_Mode);
  maple_frames::Select(cbP1MyIDType, p->VPN_P1_IDType);
  velmseP1KeyLifetime->SetValue(p->VPN_P1_KeyLifetime);
  edEncryptionKey->setMaxLength(255);  // the stored key shows whole; the limit follows below
  edAuthenticationKey->setMaxLength(255);
  // The room has to be widened before this, because setText cuts the text to the maximum length. A
  // stored key of 40 characters under a limit of 18 left from before would otherwise lose its end.
  edEncryptionKey->setText(p->VPN_Encryption_Key);
  edAuthenticationKey->setText(p->VPN_Authentication_Key);
  edInboundSPI->setText(p->VPN_Inbound_SPI);
  edOutboundSPI->setText(p->VPN_Outbound_SPI);
  maple_frames::Select(cbVPN_Encryption, p->VPN_Encryption);
  maple_frames::Select(cbVPN_Authentication, p->VPN_Authentication);
  maple_frames::Select(cbVPN_PF_Secrecy, p->VPN_PF_Secrecy);
  velmseVPN_Key_lifetime->SetValue(p->VPN_Key_lifetime);
  // Comes after the base class has loaded its controls, since the copies are filled from those and
  // not from the profile.
  CopyAddressControls(true);
}

// The default gateway and the subnet mask each exist twice, in a base control and in a copy on the
// gateway's own panels, while the profile has one field for both. This brings the hidden control
// in line before the view changes. It is silent because the profile already has the value; the
// handlers of the copies would otherwise treat the update as input.
void TTarnRMapleProfileFrame::CopyAddressControls(bool toCopies) {
  PushSilentMode(true);
  if (toCopies) {
    velmipWANGateway->SetIPRec(velmipGateway->IPRec());
    velmimLANSubnetMask->SetMask(velmimSubnetMask->Mask());
  } else {
    velmipGateway->SetIPRec(velmipWANGateway->IPRec());
    velmimSubnetMask->SetMask(velmimLANSubnetMask->Mask());
  }
  PopSilentMode();
}

ConnectionType TTarnRMapleProfileFrame::EffectiveConnType() const {
  // The base DHCP box counts only while the base LAN block is in use. isVisibleTo asks whether the
  // block is hidden within its tab, not whether it is on the screen, so the answer is right even
  // when another tab is in front.
  if (velmdTarnR_LAN->isVisibleTo(tsIP) && chbEnableDHCP->isChecked()) return ct_DHCP;
  return ProfileProxy()->ConnType;
}

// Switches the page between plain phone and gateway. It reads Enable_FW_NAT_VPN from the profile,
// so that field must be set before the call. The type comes as a parameter because
// EffectiveConnType depends on the visibility that is changed here and has to be asked beforehand.
void TTarnRMapleProfileFrame::ApplyGatewayVisibility(ConnectionType type) {
  TTarnRMapleProfileProxy* p = ProfileProxy();
  const bool gateway = p->Enable_FW_NAT_VPN;
  PushSilentMode(true);
  if (gateway) {
    maple_frames::Select(cbConnType, type);
    // A type without an entry shows the first one, "Static IP", so that the box is not blank.
    if (cbConnType->currentIndex() < 0) cbConnType->setCurrentIndex(0);
  }
  PopSilentMode();
  ArrangeNetControls();
  pnlWANMaskGW->setEnabled(type != ct_DHCP);
  PushSilentMode(true);
  // Keeps the base box in step with the type, so that it is right when the gateway is switched off
  // and the box is shown again. Silent, because the type itself has not been changed by this.
  chbEnableDHCP->setChecked(type == ct_DHCP);
  PopSilentMode();
  velmdTarnR_LAN->setVisible(!gateway);
  pnlLAN->setVisible(!gateway);
  // The base LAN block above and these gateway blocks exclude each other. The WAN panel is looked
  // up by name, and a lookup that finds nothing is skipped.
  for (QWidget* w : {static_cast<QWidget*>(velmdWAN), velmdWAN->parentWidget()->findChild<QWidget*>(QStringLiteral("pnlWAN")),
                     static_cast<QWidget*>(velmdMapleLAN), pnlMapleLAN, static_cast<QWidget*>(velmdSourceAddresses),
                     pnlSourceAddresses})
    if (w) w->setVisible(gateway);
  // VLAN settings belong to the plain phone, and the other four tabs to the gateway.
  ShowTab(tsVLAN, !gateway);
  ShowTab(tsRouting, gateway);
  ShowTab(tsDHCP, gateway);
  ShowTab(tsFirewall, gateway);
  ShowTab(tsVPN, gateway);
}

void TTarnRMapleProfileFrame::ApplyKeyLimits() {
  // Both tables are indexed by the item data given in FillLists, so a new algorithm needs an entry
  // at the same place here and a higher bound below. With "3DES" chosen for encryption, index 1,
  // the key may have 50 characters. A blank box gives -1 and leaves the limit as it is.
  static const int encryption[] = {18, 50, 114, 66, 66};
  static const int authentication[] = {18, 50, 34, 42};
  const int e = maple_frames::Value(cbVPN_Encryption), a = maple_frames::Value(cbVPN_Authentication);
  if (e >= 0 && e < 5) LimitKeyInput(edEncryptionKey, encryption[e]);
  if (a >= 0 && a < 4) LimitKeyInput(edAuthenticationKey, authentication[a]);
}

// The limit holds typing only: a longer key already in the edit stays whole (the proxy reports
// its length), and the edit's room shrinks with it as characters are removed.
void TTarnRMapleProfileFrame::LimitKeyInput(QLineEdit* edit, int limit) {
  // The nominal limit is kept on the edit because the maximum length may have to be larger for a
  // while. With a limit of 18 and a key of 40 characters the room is 40; cut down to 30 characters
  // it is 30, and at 10 characters it stays at 18. The textChanged handler calls this again after
  // each change to get that effect.
  edit->setProperty("keyLimit", limit);
  edit->setMaxLength(std::max(limit, int(edit->text().size())));
}

void TTarnRMapleProfileFrame::ApplyAnalogRules() {
  TTarnRMapleProfileProxy* p = ProfileProxy();
  // The hook list matters while outgoing calls are allowed, the gateway panel in gateway mode, and
  // the extension edit in that mode when the extension is not taken from the last assignment.
  maple_frames::RowEnabled(cbHookControl, p->fxoMode != FXO_BLOCK_OUTB);
  pnlGateway->setEnabled(p->fxoMode == ENABLE_GATEWAY);
  edGW_Ext->setEnabled(p->fxoMode == ENABLE_GATEWAY && !p->GW_from_assign);
}

void TTarnRMapleProfileFrame::ApplyDHCPRule() {
  pnlDHCP->setEnabled(ProfileProxy()->DHCP_Enable);
  // Enabling the panel is for the edits over the table; the table stays out of use as a backdrop.
  sgDHCPOptions->setEnabled(false);
}

void TTarnRMapleProfileFrame::ApplyVPNRule() {
  TTarnRMapleProfileProxy* p = ProfileProxy();
  pnlVPN->setEnabled(p->VPN_Enable);
  // Manual and automatic keys swap their panels, while the settings of perfect forward secrecy
  // stay visible and are just disabled for manual keys.
  pnlManualKey->setVisible(!p->VPN_Key_Auto);
  pnlAutoKey->setVisible(p->VPN_Key_Auto);
  pnlPFS->setEnabled(p->VPN_Enable && p->VPN_Key_Auto);
  // The panel lies inside pnlVPN, so with the tunnel off it is disabled through its parent even
  // when keep alives are on.
  pnlKeepAlive->setEnabled(p->VPN_Keep_Alive_Enable);
}

void TTarnRMapleProfileFrame::EnDisableControls() {
  TTarnBaseProfileFrame::EnDisableControls();
  // The rules below all read the profile and cannot run without one.
  if (!ProfileProxy()) return;
  const bool readOnly = IsReadOnly();
  ApplyKeyLimits();
  ApplyGatewayVisibility(EffectiveConnType());
  ApplyAnalogRules();
  maple_frames::RowEnabled(edCustAnalogRing, ProfileProxy()->FXO_Ring_Tone == 4);
  ApplyDHCPRule();
  ApplyVPNRule();
  // Has to be the last step: the rules above enable controls by the profile's values and would
  // undo the read-only state if they ran after it.
  if (readOnly) SetReadOnly(pcTarnRand5, true);
}

void TTarnRMapleProfileFrame::ConnectMaple() {
  using P = TTarnRMapleProfileProxy;
  // Ties an edit to a text field of the profile. The proxy is looked up when the signal comes and
  // not when connecting, since the profile changes during the life of the frame. The cut to the
  // limit holds even if the edit allows more for the moment.
  auto text = [this](QLineEdit* e, QString P::*field, int limit) {
    connect(e, &QLineEdit::textChanged, this, [this, e, field, limit] {
      if (P* p = PluginObjectProxy() ? ProfileProxy() : nullptr) Store(p->*field, e->text().left(limit));
    });
  };
  // The texts the profile's check refuses a character of, under the names it gives them.
  auto ansi = [this](QLineEdit* e, QString P::*field, const char* setting, int limit) {
    connect(e, &QLineEdit::textChanged, this, [this, e, field, setting, limit] {
      if (P* p = PluginObjectProxy() ? ProfileProxy() : nullptr)
        StoreAnsiText(e, p->*field, e->text().left(limit), QString::fromLatin1(setting));
    });
  };
  ansi(edEmergency1, &P::EmergencyNo1, "Emergency Number 1", 31);
  ansi(edEmergency2, &P::EmergencyNo2, "Emergency Number 2", 31);
  ansi(edEmergency3, &P::EmergencyNo3, "Emergency Number 3", 31);
  ansi(edGW_Ext, &P::GW_Ext, "Arbitrary extension", 31);
  ansi(edCustAnalogRing, &P::Custom_FXO_Ring, "Custom analog line ring", 255);
  ansi(edDHCPDefaultDomain, &P::DHCP_Domain, "Default Domain", 255);
  ansi(edPrimaryNTP, &P::DHCP_NTP1, "Primary NTP Server", 255);
  ansi(edSecondaryNTP, &P::DHCP_NTP2, "Secondary NTP Server", 255);
  ansi(edTetraryNTP, &P::DHCP_NTP3, "Tertiary NTP Server", 255);
  ansi(edTFTPServerIP, &P::DHCP_TFTP, "TFTP Server", 255);
  text(edEncryptionKey, &P::VPN_Encryption_Key, 255);
  text(edAuthenticationKey, &P::VPN_Authentication_Key, 255);
  // Connected after the handlers that store the keys, so each change is stored first and the room
  // is shrunk afterwards. Before ApplyKeyLimits has run there is no "keyLimit" property; ok is
  // then false and the length stays as built.
  for (QLineEdit* key : {edEncryptionKey, edAuthenticationKey})
    connect(key, &QLineEdit::textChanged, this, [this, key] {
      bool ok = false;
      const int limit = key->property("keyLimit").toInt(&ok);
      if (ok) LimitKeyInput(key, limit);
    });
  text(edInboundSPI, &P::VPN_Inbound_SPI, 8);
  text(edOutboundSPI, &P::VPN_Outbound_SPI, 8);
  // The follow-up runs only when Store reports that the field took a new value, so a signal that
  // changes nothing does not rebuild the page. An empty function means that no other control
  // depends on the box.
  auto check = [this](QCheckBox* b, bool P::*field, std::function<void()> also) {
    connect(b, &QCheckBox::toggled, this, [this, b, field, also] {
      if (!PluginObjectProxy()) return;
      if (Store(ProfileProxy()->*field, b->isChecked()) && also) also();
    });
  };
  check(chbBlueTooth, &P::BlueTooth, {});
  check(chbDHCP_Enable, &P::DHCP_Enable, [this] { ApplyDHCPRule(); });
  check(chbDHCP_IamGW, &P::DHCP_IamGW, {});
  check(chbVPN_Enable, &P::VPN_Enable, [this] { ApplyVPNRule(); });
  check(chbVPN_Keep_Alive_Enable, &P::VPN_Keep_Alive_Enable, [this] { ApplyVPNRule(); });
  connect(chbEnableFW_NAT_VPN, &QCheckBox::toggled, this, [this](bool on) {
    // The comparison with the stored value stops here when the box just follows the profile.
    if (SilentMode() || !PluginObjectProxy() || ProfileProxy()->Enable_FW_NAT_VPN == on) return;
    ProfileProxy()->Enable_FW_NAT_VPN = on;
    // The order matters. The field is set first because the visibility is taken from it.
    // EffectiveConnType is evaluated while the old blocks are still in place, so a ticked base
    // DHCP box carries over as the WAN type. The addresses are copied last: to the gateway's
    // controls when switching on, back to the base ones when switching off.
    ApplyGatewayVisibility(EffectiveConnType());
    CopyAddressControls(on);
    ValidateSetModified();
  });
  // The getter returns a reference to the field, and its type gives the enumeration to cast the
  // item data to, so one helper serves all the different types.
  auto combo = [this](QComboBox* c, auto getter, std::function<void()> also) {
    connect(c, &QComboBox::currentIndexChanged, this, [this, c, getter, also] {
      // Also met while FillLists runs: the first item added to an empty box selects itself and
      // sends this signal although no profile is loaded yet.
      if (!PluginObjectProxy() || c->currentIndex() < 0) return;
      auto& field = getter(ProfileProxy());
      using F = std::remove_reference_t<decltype(field)>;
      if (Store(field, F(maple_frames::Value(c))) && also) also();
    });
  };
  // The custom ring can be edited when the tone is 4, the "Custom" entry. EnDisableControls
  // applies the same rule after loading.
  combo(cbAnalogLineRingTone, [](P* p) -> TdpMPRingType& { return p->FXO_Ring_Tone; },
        [this] { maple_frames::RowEnabled(edCustAnalogRing, ProfileProxy()->FXO_Ring_Tone == 4); });
  combo(cbSIPBinding, [](P* p) -> TTarnRMapleProtocolBinding& { return p->SIP_Binding; }, {});
  combo(cbRTPBinding, [](P* p) -> TTarnRMapleProtocolBinding& { return p->RTP_Binding; }, {});
  // Choosing DHCP here disables the WAN mask and gateway and ticks the base DHCP box to match.
  combo(cbConnType, [](P* p) -> ConnectionType& { return p->ConnType; },
        [this] { ApplyGatewayVisibility(ProfileProxy()->ConnType); });
  combo(cbP1EncryptAlgo, [](P* p) -> TTarnRMaplePhase1EncryptAlgorythm& { return p->VPN_P1_Encr; }, {});
  combo(cbP1HashAlgo, [](P* p) -> TTarnRMaplePhase1HashAlgorythm& { return p->VPN_P1_Hash; }, {});
  combo(cbP1Mode, [](P* p) -> TTarnRMaplePhase1Mode& { return p->VPN_P1_Mode; }, {});
  combo(cbP1MyIDType, [](P* p) -> TTarnRMaplePhase1IdType& { return p->VPN_P1_IDType; }, {});
  combo(cbVPN_Encryption, [](P* p) -> TTarnRMapleEncryptAlgorythm& { return p->VPN_Encryption; },
        [this] { ApplyKeyLimits(); });
  combo(cbVPN_Authentication, [](P* p) -> TTarnRMapleHashAlgorythm& { return p->VPN_Authentication; },
        [this] { ApplyKeyLimits(); });
  combo(cbVPN_PF_Secrecy, [](P* p) -> TTarnRMaplePerfectForwardSecrecy& { return p->VPN_PF_Secrecy; }, {});
  // The field is a bool, so item 1, "Automatic (IKE)", is stored as true and item 0 as false.
  connect(cbKeyManagement, &QComboBox::currentIndexChanged, this, [this] {
    if (PluginObjectProxy() && cbKeyManagement->currentIndex() >= 0 &&
        Store(ProfileProxy()->VPN_Key_Auto, maple_frames::Value(cbKeyManagement) == 1))
      ApplyVPNRule();
  });
  // The analog line: the box and the hook list make one value.
  const auto fxo = [this] {
    if (SilentMode() || !PluginObjectProxy()) return;
    int mode = FXO_BLOCK_OUTB;
    if (chbEnableAnalog->isChecked()) {
      // Ticking the box with a blank hook list needs some mode, so the first entry, number 1, is
      // taken. It is selected silently, because this handler also listens to the list and would
      // run again inside itself.
      if (cbHookControl->currentIndex() < 0) {
        PushSilentMode(true);
        cbHookControl->setCurrentIndex(0);
        PopSilentMode();
      }
      mode = maple_frames::Value(cbHookControl);
    }
    if (Store(ProfileProxy()->fxoMode, FXO_MODE(mode))) ApplyAnalogRules();
  };
  connect(chbEnableAnalog, &QCheckBox::toggled, this, fxo);
  connect(cbHookControl, &QComboBox::currentIndexChanged, this, fxo);
  connect(rbFromLastAssign, &QRadioButton::toggled, this, [this] {
    if (PluginObjectProxy() && Store(ProfileProxy()->GW_from_assign, rbFromLastAssign->isChecked())) ApplyAnalogRules();
  });
  auto spin = [this](TVelmSpinEdit* s, std::int32_t P::*field) {
    s->OnChange = [this, s, field](QObject*) {
      if (PluginObjectProxy()) Store(ProfileProxy()->*field, s->GetValue());
    };
  };
  spin(velmseVPN_Remote_NML, &P::VPN_Remote_NML);
  spin(velmseVPN_DPD_Delay, &P::VPN_DPD_Delay);
  spin(velmseVPN_Keep_Alive_Time, &P::VPN_Keep_Alive_Time);
  spin(velmseP1KeyLifetime, &P::VPN_P1_KeyLifetime);
  spin(velmseVPN_Key_lifetime, &P::VPN_Key_lifetime);
  const auto lease = [this](QObject*) {
    if (!PluginObjectProxy()) return;
    // Counted in 64 bits so that the products cannot overflow, then capped to the 32-bit field. 1
    // day, 2 hours and 3 minutes give 86400 + 7200 + 180 = 93780 seconds. Any of the three edits
    // stores the sum of all three.
    const long long seconds = 86400LL * velmseLeaseDays->GetValue() + 3600LL * velmseLeaseHours->GetValue() +
                              60LL * velmseLeaseMin->GetValue();
    Store(ProfileProxy()->DHCP_Lease, std::int32_t(std::min<long long>(seconds, INT32_MAX)));
  };
  velmseLeaseDays->OnChange = lease;
  velmseLeaseHours->OnChange = lease;
  velmseLeaseMin->OnChange = lease;
  // Ties an address edit to its field through the helper, which also gets the setting's name. The
  // silent check comes first, so filling the edit from the profile does not go through the helper
  // at all.
  auto address = [this](TCustomVelmIPAddress* a, TdpIPAddressRec P::*field, const char* setting) {
    connect(a, &TCustomVelmIPAddress::Change, this, [this, a, field, setting] {
      if (SilentMode() || !PluginObjectProxy()) return;
      Helper()->velmipAddrChange(a, ProfileProxy()->*field, QString::fromLatin1(setting), true);
    });
  };
  address(velmipDHCPPrimaryDNS, &P::DHCP_DNS1, "Primary DNS Server IP address");
  address(velmipDHCPSecondaryDNS, &P::DHCP_DNS2, "Secondary DNS Server IP address");
  address(velmipDHCPTertiaryDNS, &P::DHCP_DNS3, "Tertiary DNS Server IP address");
  address(velmipVPN_Remote_Net, &P::VPN_Remote_Net, "VPN Remote LAN Network IP");
  address(velmipVPN_Remote_Gw, &P::VPN_Remote_Gw, "VPN Remote IP Network Gateway");
  address(velmipVPN_Keep_Alive_IP, &P::VPN_Keep_Alive_IP, "VPN Keep Alive IP");
  connect(velmimDHCP_Scope, &TCustomVelmIPMask::Change, this, [this] {
    if (SilentMode() || !PluginObjectProxy()) return;
    Helper()->velmimMaskChange(velmimDHCP_Scope, ProfileProxy()->DHCP_Scope, QStringLiteral("DHCP Subnet mask"), false);
  });
  // Kept as a named function because two events use it: a change of the mask and the focus leaving
  // it.
  const auto wanMask = [this] {
    if (SilentMode() || !PluginObjectProxy()) return;
    Helper()->velmimMaskChange_NML(velmimWAN_NML, ProfileProxy()->WAN_NML, QStringLiteral("WAN Subnet mask"), false);
  };
  connect(velmimWAN_NML, &TCustomVelmIPMask::Change, this, wanMask);
  // Checked again when the focus leaves the mask (a text left incomplete).
  connect(qApp, &QApplication::focusChanged, this, [this, wanMask](QWidget* old, QWidget* now) {
    // The signal comes for the whole application, so it is narrowed to a focus that was inside the
    // mask edit and is no longer. Moving between the parts of the edit does not count. A null now,
    // when the application itself loses the focus, counts as leaving.
    if (old && velmimWAN_NML->isAncestorOf(old) && !(now && velmimWAN_NML->isAncestorOf(now))) wanMask();
  });
  // The copies stand in for the TarnBase gateway and subnet mask.
  connect(velmipWANGateway, &TCustomVelmIPAddress::Change, this, [this] {
    if (SilentMode() || !PluginObjectProxy()) return;
    // Written straight into the shared field, past the base control, which keeps its old text
    // until CopyAddressControls(false) refreshes it.
    Helper()->velmipAddrChange(velmipWANGateway, ProfileProxy()->DeviceIPSettings.Gateway,
                               QStringLiteral("Default Gateway IP address"), true);
  });
  connect(velmimLANSubnetMask, &TCustomVelmIPMask::Change, this, [this] {
    if (SilentMode() || !PluginObjectProxy()) return;
    Helper()->velmimMaskChange(velmimLANSubnetMask, ProfileProxy()->DeviceIPSettings.SubnetMask,
                               QStringLiteral("LAN Subnet mask"), false);
  });
}

// ---- Maple device frame ----

TTarnRMapleDeviceFrame::TTarnRMapleDeviceFrame(QWidget* owner, IPluginFrameContainer* container,
                                               IDevicePluginModule* module)
    : TTarnBaseDeviceFrame(owner, container, module) {
  // The new row must be a child of the same box as the base controls, whose form it joins.
  QWidget* box = edUniqueID->parentWidget();
  stWAN_IP = new QLabel(QStringLiteral("W&AN IP"), box);
  stWAN_IP->setObjectName(QStringLiteral("stWAN_IP"));
  velmipWAN_IP = maple_frames::Address(box, "velmipWAN_IP");
  stWAN_IP->setBuddy(velmipWAN_IP);
  FormLayout()->addRow(stWAN_IP, velmipWAN_IP);
  pnlRight = new QWidget(this);
  pnlRight->setObjectName(QStringLiteral("pnlRight"));
  auto* r = new QVBoxLayout(pnlRight);
  r->setContentsMargins(0, 0, 0, 0);
  velmdPPPoE = maple_frames::Divider(r, pnlRight, QStringLiteral("PPPoE"), "velmdPPPoE");
  QFormLayout* pppoe = maple_frames::FormPanel(r, pnlRight, "pnlPPPoE", &pnlPPPoE);
  edPPPoE_Login = maple_frames::Edit(pnlPPPoE, "edPPPoE_Login", 31);
  edPPPoE_Password = maple_frames::Edit(pnlPPPoE, "edPPPoE_Password", 31);
  edPPPoE_Password->setEchoMode(QLineEdit::Password);
  pppoe->addRow(QStringLiteral("L&ogin"), edPPPoE_Login);
  pppoe->addRow(QStringLiteral("Passwo&rd"), edPPPoE_Password);
  velmdVPNPhase1 = maple_frames::Divider(r, pnlRight, QStringLiteral("VPN Phase 1"), "velmdVPNPhase1");
  QFormLayout* vpn = maple_frames::FormPanel(r, pnlRight, "pnlVPNPhase1", &pnlVPNPhase1);
  auto* id = new QWidget(pnlVPNPhase1);
  auto* il = new QHBoxLayout(id);
  il->setContentsMargins(0, 0, 0, 0);
  edVPN_MyID = maple_frames::Edit(id, "edVPN_MyID", 255);
  // Two edits share one place: the first holds the typed identifier, the second shows the phone's
  // own IP address and cannot be edited. EnDisableControls shows one of them, depending on the
  // identification type in the profile.
  edVPN_MyID_Disabled = maple_frames::Edit(id, "edVPN_MyID_Disabled", 255);
  edVPN_MyID_Disabled->setEnabled(false);
  il->addWidget(edVPN_MyID);
  il->addWidget(edVPN_MyID_Disabled);
  stVPN_MyID = new QLabel(QStringLiteral("M&y Identifier"), pnlVPNPhase1);
  vpn->addRow(stVPN_MyID, id);
  edVPN_PSK = maple_frames::Edit(pnlVPNPhase1, "edVPN_PSK", 255);
  edVPN_PSK->setEchoMode(QLineEdit::Password);
  vpn->addRow(QStringLiteral("Pre-shared &Key"), edVPN_PSK);
  velmdDHCP = maple_frames::Divider(r, pnlRight, QStringLiteral("DHCP"), "velmdDHCP");
  QFormLayout* dhcp = maple_frames::FormPanel(r, pnlRight, "pnlDHCPRange", &pnlDHCPRange);
  velmipDHCP_StartIP = maple_frames::Address(pnlDHCPRange, "velmipDHCP_StartIP");
  velmipDHCP_EndIP = maple_frames::Address(pnlDHCPRange, "velmipDHCP_EndIP");
  velmipDHCP_GW = maple_frames::Address(pnlDHCPRange, "velmipDHCP_GW");
  stDHCP_GW = new QLabel(QStringLiteral("Default &Gateway"), pnlDHCPRange);
  for (QWidget* a : {velmipDHCP_StartIP, velmipDHCP_EndIP, velmipDHCP_GW}) a->setMinimumHeight(22);
  dhcp->addRow(QStringLiteral("S&tarting IP"), velmipDHCP_StartIP);
  dhcp->addRow(QStringLiteral("&Ending IP"), velmipDHCP_EndIP);
  dhcp->addRow(stDHCP_GW, velmipDHCP_GW);
  r->addStretch(1);
  // Counts on the base frame having a horizontal box layout; the cast does not check it.
  static_cast<QHBoxLayout*>(layout())->addWidget(pnlRight, 1);

  auto address = [this](TCustomVelmIPAddress* a, auto getter, const char* setting) {
    connect(a, &TCustomVelmIPAddress::Change, this, [this, a, getter, setting] {
      if (SilentMode() || !PluginObjectProxy()) return;
      Helper()->velmipAddrChange(a, getter(DeviceProxy()), QString::fromLatin1(setting), true);
    });
  };
  using D = TTarnRMapleDeviceProxy*;
  address(velmipWAN_IP, [](D d) -> TdpIPAddressRec& { return d->WAN_IP; }, "WAN IP address");
  address(velmipDHCP_StartIP, [](D d) -> TdpIPAddressRec& { return d->DHCP_SRV_Start_IP; }, "DHCP Starting IP address");
  address(velmipDHCP_EndIP, [](D d) -> TdpIPAddressRec& { return d->DHCP_SRV_End_IP; }, "DHCP Ending IP address");
  address(velmipDHCP_GW, [](D d) -> TdpIPAddressRec& { return d->DHCP_SRV_Router; }, "DHCP Default Gateway IP address");
  auto text = [this](QLineEdit* e, QString TTarnRMapleDeviceProxy::*field, int limit) {
    connect(e, &QLineEdit::textChanged, this, [this, e, field, limit] {
      if (SilentMode() || !PluginObjectProxy()) return;
      const QString t = e->text().left(limit);
      // An unchanged text ends here, so the device is not marked as modified for it.
      if (DeviceProxy()->*field == t) return;
      DeviceProxy()->*field = t;
      ValidateSetModified();
    });
  };
  text(edPPPoE_Login, &TTarnRMapleDeviceProxy::PPPoE_Login, 31);
  text(edPPPoE_Password, &TTarnRMapleDeviceProxy::PPPoE_Password, 31);
  text(edVPN_MyID, &TTarnRMapleDeviceProxy::VPN_My_ID, 255);
  text(edVPN_PSK, &TTarnRMapleDeviceProxy::VPN_Preshared_Key, 255);
}

// Null means that no device is loaded, and callers must allow for it. An object of another type is
// an error in the program and throws instead of being passed off as none.
TTarnRMapleDeviceProxy* TTarnRMapleDeviceFrame::DeviceProxy() const {
  if (!PluginObjectProxy()) return nullptr;
  auto* p = dynamic_cast<TTarnRMapleDeviceProxy*>(PluginObjectProxy());
  if (!p) throw std::logic_error("Assertion failure");
  return p;
}

void TTarnRMapleDeviceFrame::StartupControls() {
  TTarnBaseDeviceFrame::StartupControls();
  // The same lengths as in the handlers of the constructor, set again after the base class has
  // started its controls. An edit that took more would show characters that are not stored.
  edPPPoE_Login->setMaxLength(31);
  edPPPoE_Password->setMaxLength(31);
  edVPN_MyID->setMaxLength(255);
  edVPN_PSK->setMaxLength(255);
}

void TTarnRMapleDeviceFrame::InitControls() {
  TTarnBaseDeviceFrame::InitControls();
  const bool range = HasFlag(pffRange);
  // A range of devices cannot share a WAN address or a DHCP address range, so these controls go.
  // EnDisableControls leaves them alone for a range, so the choice made here stays.
  FormLayout()->setRowVisible(velmipWAN_IP, !range);
  velmdDHCP->setVisible(!range);
  pnlDHCPRange->setVisible(!range);
  TTarnRMapleDeviceProxy* d = DeviceProxy();
  // The edits are filled from the device, so their handlers must not write the values back or mark
  // the device as modified.
  PushSilentMode(true);
  velmipWAN_IP->SetIPRec(maple_frames::FromDP(d->WAN_IP));
  edPPPoE_Login->setText(d->PPPoE_Login);
  edPPPoE_Password->setText(d->PPPoE_Password);
  edVPN_MyID->setText(d->VPN_My_ID);
  edVPN_PSK->setText(d->VPN_Preshared_Key);
  velmipDHCP_StartIP->SetIPRec(maple_frames::FromDP(d->DHCP_SRV_Start_IP));
  velmipDHCP_EndIP->SetIPRec(maple_frames::FromDP(d->DHCP_SRV_End_IP));
  velmipDHCP_GW->SetIPRec(maple_frames::FromDP(d->DHCP_SRV_Router));
  edVPN_MyID_Disabled->setText(velmipIP->Text());
  PopSilentMode();
}

void TTarnRMapleDeviceFrame::EnDisableControls() {
  TTarnBaseDeviceFrame::EnDisableControls();
  TTarnRMapleDeviceProxy* d = DeviceProxy();
  TTarnRMapleProfileProxy* p = d ? d->ProfileProxy() : nullptr;
  if (!p) {
    // A device shown without its profile is a caller's fault: logged, and no gateway control shown.
    __DP_DP(0, "TTarnRMapleDeviceFrame.EnDisableControls: Assertion failure (no profile proxy)");
    pnlRight->hide();
    FormLayout()->setRowVisible(velmipWAN_IP, false);
    return;
  }
  const bool range = HasFlag(pffRange);
  const bool gateway = p->Enable_FW_NAT_VPN;
  if (!range) {
    FormLayout()->setRowVisible(velmipWAN_IP, gateway);
    // The address is given by hand for a static IP and for PPPoE; with DHCP the phone gets it from
    // the network, so the field is shown but disabled.
    maple_frames::RowEnabled(velmipWAN_IP, p->ConnType == ct_StaticIP || p->ConnType == ct_PPPoE);
    stWAN_IP->setEnabled(velmipWAN_IP->isEnabled());
  }
  // Hidden while its sections are switched one by one, and shown again at the end in its final
  // form, if the phone is a gateway at all.
  pnlRight->hide();
  if (gateway) {
    const bool pppoe = p->ConnType == ct_PPPoE;
    velmdPPPoE->setVisible(pppoe);
    pnlPPPoE->setVisible(pppoe);
    // Identifier and pre-shared key are used by the automatic key exchange, so the section needs
    // both the tunnel and automatic keys.
    const bool ike = p->VPN_Enable && p->VPN_Key_Auto;
    velmdVPNPhase1->setVisible(ike);
    pnlVPNPhase1->setVisible(ike);
    if (!range) {
      velmdDHCP->setVisible(p->DHCP_Enable);
      pnlDHCPRange->setVisible(p->DHCP_Enable);
    }
    if (p->DHCP_Enable) {
      // With the phone itself as the default gateway there is no other address to enter.
      velmipDHCP_GW->setVisible(!p->DHCP_IamGW);
      stDHCP_GW->setVisible(!p->DHCP_IamGW);
    }
    if (ike) {
      const bool own = p->VPN_P1_IDType == p1id_own_ip;
      edVPN_MyID->setVisible(!own);
      edVPN_MyID_Disabled->setVisible(own);
    }
  }
  pnlRight->setVisible(gateway);
  // Lays the panel out at once instead of on the next pass of the event loop, so that the new set
  // of sections is in place right away.
  if (gateway) pnlRight->layout()->activate();
}

void TTarnRMapleDeviceFrame::MoveBottomControls(int distance) {
  TTarnBaseDeviceFrame::MoveBottomControls(distance);
}

void TTarnRMapleDeviceFrame::velmipIPChange() {
  TTarnBaseDeviceFrame::velmipIPChange();
  // Keeps the shown identifier equal to the IP address while the user types; on loading,
  // InitControls sets it itself.
  if (!SilentMode()) edVPN_MyID_Disabled->setText(velmipIP->Text());
}

// ---- newer gateway models ----

TTarnRMapleNgBaseProfileFrame::TTarnRMapleNgBaseProfileFrame(QWidget* owner, IPluginFrameContainer* container,
                                                             IDevicePluginModule* module)
    : TTarnRMapleProfileFrame(owner, container, module) {
  // The feature frame with its HTTP and TFTP choices takes the place of the plain TFTP panel,
  // which is hidden below.
  ftfNgTFTP = MakeFeatureFrame<TNgTFTPFeatureFrame>(tsIP);
  IPProvisioning->insertWidget(0, ftfNgTFTP);
  pnlTFTP->hide();
  // The source-address divider moves below the provisioning block.
  auto* ip = static_cast<QVBoxLayout*>(tsIP->layout());
  ip->removeWidget(velmdSourceAddresses);
  ip->removeWidget(pnlSourceAddresses);
  IPProvisioning->addWidget(velmdSourceAddresses);
  IPProvisioning->addWidget(pnlSourceAddresses);
}

void TTarnRMapleNgBaseProfileFrame::InitControls() {
  TTarnRMapleProfileFrame::InitControls();
  // The feature frame works directly on these two fields of the profile, so the pointers are good
  // only while this profile is loaded.
  ftfNgTFTP->ServerUseHTTP = &ProfileProxy()->ServerUseHTTP;
  ftfNgTFTP->ServerUseTFTP = &ProfileProxy()->ServerUseTFTP;
}

void TTarnRMapleNgBaseProfileFrame::DoneControls() {
  // Taken back before the base class lets go of the profile, so that the feature frame keeps no
  // pointer into an object that may be gone.
  ftfNgTFTP->ServerUseHTTP = nullptr;
  ftfNgTFTP->ServerUseTFTP = nullptr;
  TTarnRMapleProfileFrame::DoneControls();
}

void TTarnRMapleNgBaseProfileFrame::ArrangeNetControls() {
  TTarnRMapleProfileFrame::ArrangeNetControls();
  // ApplyGatewayVisibility calls this method, so the feature frame is refreshed along with every
  // switch of the connection type.
  ftfNgTFTP->EnDisableControls();
}

// ---- frame classes ----

namespace maple_frames {
// Turns the construction of one frame type into a plain function whose address fits into a
// TPluginFrameClass. The frame is made without an owner.
template <class F>
TPluginFrame* MakeMapleFrame(IPluginFrameContainer* c, IDevicePluginModule* m) {
  return MakePluginFrame<F>(nullptr, c, m);
}
// One constant object per frame type. It lives as long as the program, so the factories below can
// hand out its address and the caller has nothing to free.
template <class F>
inline constexpr TPluginFrameClass kMapleFrameClass{&MakeMapleFrame<F>};
}  // namespace maple_frames

// The device type is compared exactly, including case and spaces. Null tells the caller that the
// type is not one of these gateway models. A new model needs an entry both here and in
// TarnRMapleDeviceFrameClass.
const TPluginFrameClass* TarnRMapleProfileFrameClass(const QByteArray& deviceType) {
  if (deviceType == "TarnR Maple") return &maple_frames::kMapleFrameClass<TTarnRMapleProfileFrame>;
  if (deviceType == "TarnR Larch") return &maple_frames::kMapleFrameClass<TTarnRLarchProfileFrame>;
  if (deviceType == "TarnR Rowan") return &maple_frames::kMapleFrameClass<TTarnRRowanProfileFrame>;
  return nullptr;
}

const TPluginFrameClass* TarnRMapleDeviceFrameClass(const QByteArray& deviceType) {
  if (deviceType == "TarnR Maple") return &maple_frames::kMapleFrameClass<TTarnRMapleDeviceFrame>;
  if (deviceType == "TarnR Larch") return &maple_frames::kMapleFrameClass<TTarnRLarchDeviceFrame>;
  if (deviceType == "TarnR Rowan") return &maple_frames::kMapleFrameClass<TTarnRRowanDeviceFrame>;
  return nullptr;
}
