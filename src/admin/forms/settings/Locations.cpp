/*
 * Edits a private copy of the stored locations: one grid holds their names, time zones, caller IDs
 * and park patterns, and the right side holds the current location's emergency numbers, routes and
 * IP ranges. Two mediators read and write that copy for the grids, and an edit ends in
 * CheckAllErrors and a refresh that tells the dialog panel what state the copy is in. Apply queues
 * the copy in a transaction and then loads a fresh one. A reload frees the objects in use, so bus
 * messages that ask for one are held back while a TLocModalGuard lives. A wrapper at the end
 * drives the window for UI tests.
 */
#include "Locations.h"
#include "common/AdminGlyphs.h"

#include "IPRangeEdit.h"
#include "MinorClasses.h"
#include "TimeZoneDialog.h"

#include "forms/callrules/RouteList.h"
#include "common/IPDomainUtils.h"
#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/Limits.h"
#include "core/MessageDlg.h"
#include "core/ResidentDevices.h"
#include "core/SystemController.h"
#include "core/SystemServices.h"
#include "core/VelmExceptions.h"
#include "core/WindowRegistry.h"
#include "grid/DialogPanel.h"
#include "grid/ErrorList.h"
#include "grid/SmallDialogs.h"
#include "grid/StrictVelmControls.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridMediator.h"
#include "grid/VelmSortedGrid.h"
#include "kdb/modules/CallRouting.h"
#include "kdb/modules/GlobalCircuits.h"
#include "kdb/modules/GlobalVelmSlaves.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"
#include "qtvcl/StringList.h"
#include "utc/UTCWrapper.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

using KDB_CallRouting::CallRoutingModule;
using KDB_CallRouting::GlobalDialPlan;
using KDB_CallRouting::GlobalLocations;
using KDB_CallRouting::GlobalLocCodecs;
using KDB_CallRouting::TDialPlan;
using KDB_CallRouting::TEmergencyPhone;
using KDB_CallRouting::TEmergencyRoute;
using KDB_CallRouting::TIPRange;
using KDB_CallRouting::TIPRange_Base;
using KDB_CallRouting::TLocation;
using KDB_CallRouting::TLocationCodecs;
using KDB_CallRouting::TLocations;
using KDB_CallRouting::TRoute;
using KDB_CallRouting::TRouteType;
using VelmGrid::TEditType;
using VelmGrid::TRowData;
using VelmGrid::TVedavoGrid;

namespace {

constexpr int kLocationsRight = 38;  // artLocations
constexpr int kRightSideMinWidth = 300;
// Rows with errors: bold red text.
constexpr VelmGrid::TColor kErrorColour = 0xFFFF0000;

// The locations in grid order: the default location first, the others in list order.
std::vector<TLocation*> LocOrdered(const TLocations& l) {
  // The position in this list is the row number in the locations grid, and CurrentLocation builds
  // the same list again to turn a row back into a location. With D as the default, a list A, B, D,
  // E gives the rows D, A, B, E; without a default the list order stays as it is.
  std::vector<TLocation*> rows;
  TLocation* d = l.DefaultLocation();
  if (d) rows.push_back(d);
  for (int i = 0; i < l.Locations()->Count(); ++i)
    if (l.Locations()->GetItem(i) != d) rows.push_back(l.Locations()->GetItem(i));
  return rows;
}

// Keeps a widget two fifths of the height of the widget it watches, on every resize.
class TTwoFifths : public QObject {
public:
  TTwoFifths(QWidget* share, QObject* parent) : QObject(parent), FShare(share) {}
  // The watched widget already has its new height when this runs: 520 gives 208, and the division
  // rounds down. Returning false passes the event on to the widget.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Resize) FShare->setFixedHeight(static_cast<QWidget*>(watched)->height() * 2 / 5);
    return false;
  }

private:
  QWidget* FShare;
};

// Keeps ASCII letters and digits plus the characters in allowed, and cuts to max only afterwards,
// so dropped characters do not use up the length. A letter or digit outside ASCII goes even if
// allowed names it. With the set used for names, "Büro 2-A" becomes "Bro2-A".
QString LocFilter(const QString& text, const QString& allowed, int max) {
  QString out;
  for (QChar c : text)
    if (c.isLetterOrNumber() ? c.unicode() < 128 : allowed.contains(c)) out += c;
  return out.left(max);
}

bool SameIDs(const DB_ID& a, const DB_ID& b) { return a.dbID == b.dbID && a.boxID == b.boxID; }

// What a message asked for while a dialog of the window was open.
enum : unsigned {
  kPendingReload = 1,   // reload keeping the selection
  kPendingNotice = 2,   // another administrator stored the locations: tell, when modified
  kPendingLoad = 4,     // reconnected: load again
  kPendingRelogin = 8,  // logged in anew: the rights again
};

// The stored bounds are signed 32-bit numbers and the dialog's are unsigned. A bound stored as
// -1062731775 is read here as 3232235521 (0xC0A80001); NewIPRange and EditIPRange cast it back the
// same way.
TIPRangeValue LocRangeValue(const TIPRange& r) { return {quint32(r.first), quint32(r.last), r.nml}; }

void LocConfigureColumns(TVedavoGrid* g, std::initializer_list<std::tuple<int, const char*, int>> columns) {
  g->SetColumnsCount(int(columns.size()));
  // The final tags lie below 100, so with these provisional ones no column that the next loop has
  // yet to reach holds a tag that is being given out.
  for (int i = 0; i < int(columns.size()); ++i) g->Columns()->AllItems(i)->SetTag(100 + i);
  int i = 0;
  for (const auto& [tag, caption, width] : columns) {
    VelmGrid::TVedavoGridColumn* c = g->Columns()->AllItems(i++);
    c->SetTag(tag);
    c->SetHeaderCaption(QLatin1String(caption));
    c->SetWidth(width);
  }
}

}  // namespace

// ---- the mediators ---------------------------------------------------------------------------------

// What the locations grid and the emergency grid share: the window and its edited locations.
class TLocationsBaseMediator : public VelmGrid::TVedavoGridMediator {
public:
  explicit TLocationsBaseMediator(TfrmLocations* form) : LocForm(form) {}
  TLocations* Locations() const { return LocForm->HasEdited() ? &LocForm->Edited() : nullptr; }

protected:
  TfrmLocations* const LocForm;
};

class TLocationsMediator : public TLocationsBaseMediator {
public:
  enum : int { colName = 0, colTimeZone = 1, colANI = 2, colPark = 3 };
  explicit TLocationsMediator(TfrmLocations* form) : TLocationsBaseMediator(form) {}
  // The grid gets its mediator before the constructor calls Load, so the count can be asked for
  // while there are no edited locations yet.
  int GetRootChildrenCount(TVedavoGrid*) override { return LocForm->HasEdited() ? int(LocOrdered(LocForm->Edited()).size()) : 0; }
  void GetRootChild(TVedavoGrid*, int childIndex, VelmGrid::TVedavoGridRowInfo& info) override {
    // The row data is the plain TLocation pointer, and the cell methods below cast it straight
    // back. It dies with the edited copy, so the rows have to be taken anew after a Reload.
    info.Data = LocOrdered(LocForm->Edited()).at(std::size_t(childIndex));
  }
  QVariant GetCellValue(TVedavoGrid*, int colTag, TRowData row, VelmGrid::TGetCellValuePurpose) override {
    auto* l = static_cast<TLocation*>(row);
    switch (colTag) {
      case colName: return l->name;
      case colTimeZone: return l->timezone;
      case colANI: return l->ANI;
      case colPark: return l->free_range_park_auto_mask;
      default: return QString();
    }
  }
  // Applies the limits of the cell editors once more, so they hold however a value arrives. The
  // time zone has no case here because it is chosen in a dialog; its tag ends in default, which
  // returns before the checks.
  void SetCellValue(TVedavoGrid*, int colTag, TRowData row, const QVariant& value) override {
    auto* l = static_cast<TLocation*>(row);
    const QString text = value.toString();
    switch (colTag) {
      case colName: l->name = LocFilter(text, QStringLiteral("!'()*-._~"), 32).trimmed(); break;
      case colANI: l->ANI = text.trimmed().left(31); break;
      case colPark: {
        // The capitals must come before the filter, which knows only N and X: "7nx/1" is stored as
        // "7NX1". The cut to 30 comes first, so a character dropped later still counts towards it.
        QString p = text.trimmed().left(30);
        p.replace(QLatin1Char('n'), QLatin1Char('N')).replace(QLatin1Char('x'), QLatin1Char('X'));
        QString kept;
        for (QChar c : p)
          if (c.isDigit() || QStringLiteral("#*+,-@NX[]").contains(c)) kept += c;
        l->free_range_park_auto_mask = kept;
        break;
      }
      default: return;
    }
    // Errors are worked out first, because RefreshRight fills the error list and sets the panel's
    // state from them.
    LocForm->CheckAllErrors();
    LocForm->RefreshRight();
  }
  void SetDataCellDrawAttributes(TVedavoGrid*, int, TRowData row, VelmGrid::TVedavoGridCellDrawState, VelmGrid::TFont& font,
                                 VelmGrid::TBrush&, VelmGrid::TCellDrawAttributes&) override {
    auto* l = static_cast<TLocation*>(row);
    if (l->is_default) font.Font.setBold(true);
    if (l->HasErrors()) {
      font.Font.setBold(true);
      font.Color = kErrorColour;
    }
  }
  void SetCellEditType(TVedavoGrid*, int colTag, TRowData, TEditType& editType) override {
    // etDialog is what leads to DoEditing for the time zone; the other columns get their editor
    // from SetCellEditControl.
    editType = !LocForm->CanEdit() ? TEditType::etNone : colTag == colTimeZone ? TEditType::etDialog : TEditType::etCustomEdit;
  }
  // Each text column types only what it may hold.
  void SetCellEditControl(TVedavoGrid* grid, int colTag, TRowData, TEditType, QWidget*& editControl) override {
    if (colTag != colName && colTag != colANI && colTag != colPark) return;
    // e refers to the member itself, so the editor made below is stored there and used again for
    // each later edit in that column. The viewport is its parent and frees it. Its length limit
    // must match the one in SetCellValue, or text that was accepted while typing would be cut on
    // storing.
    VelmGrid::TStrictEdit*& e = colTag == colName ? FName : colTag == colANI ? FANI : FPark;
    if (!e) {
      using VelmGrid::TEditorFilter;
      const TEditorFilter digits = TEditorFilter::Range('0', '9');
      if (colTag == colANI) {
        e = new VelmGrid::TPhoneEdit(grid->viewport());
        e->setMaxLength(31);
      } else if (colTag == colName) {
        e = new VelmGrid::TStrictEdit(grid->viewport());
        e->SetEditorFilter(TEditorFilter{'!', '\'', '(', ')', '*', '-', '.', '_', '~'} + digits + TEditorFilter::Range('A', 'Z') +
                           TEditorFilter::Range('a', 'z'));
        e->setMaxLength(32);
      } else {
        e = new VelmGrid::TStrictEdit(grid->viewport());
        e->SetEditorFilter(TEditorFilter{'#', '*', '+', ',', '-', '@', 'N', 'X', '[', ']'} + digits);
        // Typed n and x turn into the two capitals the filter accepts, as SetCellValue does for
        // text that did not come through this editor.
        e->SetUppercased(TEditorFilter{'n', 'x'});
        e->setMaxLength(30);
      }
      e->setObjectName(colTag == colName ? QStringLiteral("edCellName") : colTag == colANI ? QStringLiteral("edCellCallerID")
                                                                                            : QStringLiteral("edCellParkPattern"));
      e->hide();
    }
    editControl = e;
  }
  void DoEditing(TVedavoGrid*, int colTag, TRowData) override {
    if (colTag == colTimeZone) LocForm->EditTimeZone();
  }

private:
  VelmGrid::TStrictEdit *FName = nullptr, *FANI = nullptr, *FPark = nullptr;
};

class TEmergRoutingMediator : public TLocationsBaseMediator {
public:
  enum : int { colGlyph = 0, colDialed = 1, colRoute = 2, colTransmitted = 3 };
  explicit TEmergRoutingMediator(TfrmLocations* form) : TLocationsBaseMediator(form) {}
  TRouteList Routes;
  QComboBox* RouteCombo = nullptr;

  // Row data in this grid is a TKDBObject pointer for phones and routes alike, and the untyped
  // value must be cast back to exactly that type before dynamic_cast can tell them apart. That is
  // why every place that hands out or looks for a row casts to TKDBObject first. Null means the
  // row is a route.
  static TEmergencyPhone* Phone(TRowData row) { return dynamic_cast<TEmergencyPhone*>(static_cast<TKDBObject*>(row)); }
  // A phone's own row also shows its first route, and only the further ones get rows of their own.
  // A phone with three routes has route 0 on its row and routes 1 and 2 on two child rows. The
  // result is null for a phone without routes, so callers test it.
  static TEmergencyRoute* RouteOf(TRowData row) {
    if (TEmergencyPhone* p = Phone(row)) return p->routes()->Count() ? p->routes()->GetItem(0) : nullptr;
    return dynamic_cast<TEmergencyRoute*>(static_cast<TKDBObject*>(row));
  }
  int GetRootChildrenCount(TVedavoGrid*) override {
    TLocation* l = LocForm->CurrentLocation();
    return l ? l->emergency_phones()->Count() : 0;
  }
  void GetRootChild(TVedavoGrid*, int childIndex, VelmGrid::TVedavoGridRowInfo& info) override {
    // There is no test for a missing location here: GetRootChildrenCount gives 0 in that case, so
    // there is no child to ask for.
    TEmergencyPhone* p = LocForm->CurrentLocation()->emergency_phones()->GetItem(childIndex);
    info.Data = static_cast<TKDBObject*>(p);
    info.HasChildren = p->routes()->Count() > 1 ? VelmGrid::THasChildren::chYes : VelmGrid::THasChildren::chNo;
    info.Expanded = true;
  }
  int GetNodeChildrenCount(TVedavoGrid*, TRowData node) override {
    TEmergencyPhone* p = Phone(node);
    // The first route is on the phone's row and is not counted. Without max, a phone with no
    // routes would report -1 children.
    return p ? std::max(0, p->routes()->Count() - 1) : 0;
  }
  void GetNodeChild(TVedavoGrid*, TRowData node, int childIndex, VelmGrid::TVedavoGridRowInfo& info) override {
    // Child 0 is route 1, since route 0 belongs to the parent row.
    info.Data = static_cast<TKDBObject*>(Phone(node)->routes()->GetItem(childIndex + 1));
    info.Indent = 1;
  }
  bool RowHasErrors(TRowData row) {
    TEmergencyPhone* p = Phone(row);
    TEmergencyRoute* r = RouteOf(row);
    // A phone's row answers for the phone and for its first route, as it shows both; a child row
    // answers for its own route alone.
    return p ? p->HasErrors() || (r && r->HasErrors()) : r && r->HasErrors();
  }
  void CustomDrawDataCell(TVedavoGrid* grid, int colTag, TRowData row, VelmGrid::TVedavoGridCellDrawState, QRect& rect) override {
    if (colTag == colGlyph && RowHasErrors(row)) DrawGridCellGlyph(grid, rect, cgkError);
  }
  QVariant GetCellValue(TVedavoGrid*, int colTag, TRowData row, VelmGrid::TGetCellValuePurpose purpose) override {
    TEmergencyPhone* p = Phone(row);
    TEmergencyRoute* r = RouteOf(row);
    switch (colTag) {
      case colGlyph:
        // On screen the mark is painted by CustomDrawDataCell, so the display text stays empty.
        // Other purposes get "!", which lets an error be found as text.
        return purpose != VelmGrid::TGetCellValuePurpose::gvForDisplay && RowHasErrors(row) ? QStringLiteral("!") : QString();
      case colDialed: return p ? p->dialed_phone : QString();
      case colRoute: return r && r->route() ? TRouteList::GetRouteAsText(*r->route(), false, false) : QString();
      case colTransmitted: return r ? r->real_phone : QString();
      default: return QString();
    }
  }
  void SetCellValue(TVedavoGrid*, int colTag, TRowData row, const QVariant& value) override {
    TEmergencyPhone* p = Phone(row);
    TEmergencyRoute* r = RouteOf(row);
    const QString text = value.toString();
    if (colTag == colDialed && p) {
      p->dialed_phone = text.trimmed().left(64);
    } else if (colTag == colTransmitted && r) {
      r->real_phone = text.trimmed().left(64);
    } else if (colTag == colRoute && r && r->route()) {
      // The list is empty until the route editor has been opened once, but a value can be set
      // without that, so it is filled here when needed.
      if (Routes.Count() == 0) Routes.FillEmergencyRoutes();
      const TRoute* chosen = Routes.RouteOfText(text);
      // A text that matches no route leaves the old one in place and skips the checks, since
      // nothing has changed.
      if (!chosen) return;
      // The contents go into the route object the location already has. The pointer into Routes is
      // not kept, because the list is filled again whenever the editor opens.
      r->route()->Assign(*chosen);
    } else {
      return;
    }
    // Only this grid's data has changed, so the ranges and the row count need no refresh; the
    // buttons do, as the errors and the modified state may differ.
    LocForm->CheckAllErrors();
    LocForm->UpdateActions();
  }
  void SetDataCellDrawAttributes(TVedavoGrid*, int colTag, TRowData row, VelmGrid::TVedavoGridCellDrawState, VelmGrid::TFont& font,
                                 VelmGrid::TBrush& brush, VelmGrid::TCellDrawAttributes&) override {
    // A child row has no dialed number of its own: the cell is grey here, and SetCellEditType
    // gives it no editor.
    if (colTag == colDialed && !Phone(row)) brush.Color = 0xFFC0C0C0;
    TEmergencyRoute* r = RouteOf(row);
    if ((Phone(row) && Phone(row)->HasErrors()) || (r && r->HasErrors())) {
      font.Font.setBold(true);
      font.Color = kErrorColour;
    }
  }
  void SetCellEditType(TVedavoGrid*, int colTag, TRowData row, TEditType& editType) override {
    editType = TEditType::etNone;
    if (!LocForm->CanEdit()) return;
    if (colTag == colDialed && Phone(row)) editType = TEditType::etCustomEdit;
    if (colTag == colTransmitted) editType = TEditType::etCustomEdit;
    if (colTag == colRoute) editType = TEditType::etComboBox;
  }
  void SetCellEditControl(TVedavoGrid* grid, int colTag, TRowData, TEditType, QWidget*& editControl) override {
    // Both numbers are typed into phone edits of at most 64 characters.
    if (colTag == colDialed || colTag == colTransmitted) {
      VelmGrid::TPhoneEdit*& e = colTag == colDialed ? FDialed : FTransmitted;
      if (!e) {
        e = new VelmGrid::TPhoneEdit(grid->viewport());
        e->setMaxLength(64);
        e->setObjectName(colTag == colDialed ? QStringLiteral("edCellDialed") : QStringLiteral("edCellTransmitted"));
        e->hide();
      }
      editControl = e;
      return;
    }
    if (colTag != colRoute || !RouteCombo) return;
    // The choices are read again each time the list opens.
    Routes.FillEmergencyRoutes();
    // The combo must show the texts of the same Routes that SetCellValue searches, because the
    // choice comes back as text only.
    RouteCombo->clear();
    RouteCombo->addItems(Routes.Texts());
    editControl = RouteCombo;
  }

private:
  VelmGrid::TPhoneEdit *FDialed = nullptr, *FTransmitted = nullptr;
};

// ---- the window ------------------------------------------------------------------------------------

// Held while code of the window runs a dialog and then uses the locations it took before: a reload
// asked for meanwhile would free them, so it waits until the last such code is done and its
// callers (a grid's cell editor among them) have returned.
class TLocModalGuard {
public:
  // Guards may nest, so the window counts them. With two alive the depth is 2, and only the end of
  // the outer one brings it to 0 and lets the reload go.
  explicit TLocModalGuard(TfrmLocations* form) : F(form) { ++F->FModalDepth; }
  ~TLocModalGuard() {
    // The window is the context object of the queued call, so Qt drops the call if the window is
    // destroyed before it runs.
    if (--F->FModalDepth == 0 && F->FPendingReloads != 0)
      QMetaObject::invokeMethod(F, [f = F] { f->RunPendingReloads(); }, Qt::QueuedConnection);
  }
  TLocModalGuard(const TLocModalGuard&) = delete;
  TLocModalGuard& operator=(const TLocModalGuard&) = delete;

private:
  TfrmLocations* F;
};

TfrmLocations::TfrmLocations(QWidget* parent)
    : QWidget(parent),
      FTimeZones(std::make_unique<TVelmTimeZoneList>()),
      FCountries(std::make_unique<TVelmCountryList>()),
      FLocMediator(std::make_unique<TLocationsMediator>(this)),
      FEmergMediator(std::make_unique<TEmergRoutingMediator>(this)) {
  setObjectName(QStringLiteral("frmLocations"));
  auto* v = new QVBoxLayout(this);
  auto* split = new QSplitter(this);
  pvgLocations = new TVedavoGrid(split);
  pvgLocations->setObjectName(QStringLiteral("pvgLocations"));
  pvgLocations->SetSelectionType(VelmGrid::TSelectionType::stOneRow);  // the whole row of the location
  LocConfigureColumns(pvgLocations, {{TLocationsMediator::colName, "Location Name", 140},
                                     {TLocationsMediator::colTimeZone, "Time Zone", 150},
                                     {TLocationsMediator::colANI, "Caller ID", 100},
                                     {TLocationsMediator::colPark, "Park ID Pattern", 100}});
  // The right side: the emergency routing above the IP ranges, which take two fifths of its height.
  auto* right = new QWidget(split);
  right->setObjectName(QStringLiteral("pnlRight"));
  right->setMinimumWidth(kRightSideMinWidth);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  auto* emerg = new QWidget(right);
  auto* ev = new QVBoxLayout(emerg);
  ev->setContentsMargins(0, 0, 0, 0);
  ev->addWidget(new QLabel(QStringLiteral("Emergency Routing"), emerg));
  pvgEmergency = new TVedavoGrid(emerg);
  pvgEmergency->setObjectName(QStringLiteral("pvgEmergency"));
  LocConfigureColumns(pvgEmergency, {{TEmergRoutingMediator::colGlyph, "", 20},
                                     {TEmergRoutingMediator::colDialed, "Number Dialed", 110},
                                     {TEmergRoutingMediator::colRoute, "Route", 160},
                                     {TEmergRoutingMediator::colTransmitted, "Number Transmitted", 130}});
  ev->addWidget(pvgEmergency, 1);
  // The current location's errors, each with the glyph of its level; hidden while there is none.
  lbErrors = new VelmGrid::TErrorList(emerg);
  lbErrors->setObjectName(QStringLiteral("lbErrors"));
  lbErrors->setFixedHeight(70);
  lbErrors->UseErrorLevelGlyphs();
  // The filter accepts every error of the current location. With no location nothing is added to
  // the list.
  lbErrors->OnGetErrors = [this](QObject*, qtvcl::StringList& lines) {
    if (TLocation* l = CurrentLocation()) l->GetErrorsIf(lines, [](const TUserInputError*) { return true; });
  };
  ev->addWidget(lbErrors);
  auto* ranges = new QWidget(right);
  auto* rv = new QVBoxLayout(ranges);
  rv->setContentsMargins(0, 0, 0, 0);
  rv->addWidget(new QLabel(QStringLiteral("IP Ranges for Location"), ranges));
  sgIPRanges = new VelmGrid::TVelmStringGrid(ranges);
  sgIPRanges->setObjectName(QStringLiteral("sgIPRanges"));
  {
    VelmGrid::TKGridColumn* c = sgIPRanges->Columns()->Add();
    c->SetName(QStringLiteral("IPRange"));
    c->SetCaption(QStringLiteral(" IP Range"));
    c->SetWidth(260);
    c->SetReadOnly(true);  // a range is edited in its dialog only
  }
  // The ranges in the location's order; a row's "..." button edits it.
  sgIPRanges->SetAutoSort(false);
  sgIPRanges->SetGridOptions((sgIPRanges->GridOptions() | VelmGrid::goRowSelect) &
                             ~VelmGrid::TGridOptions(VelmGrid::goEditing | VelmGrid::goRangeSelect));
  sgIPRanges->OnButtonClick = [this](QObject*) { EditIPRange(); };
  sgIPRanges->OnGetCellProps = [this](QObject*, int, int row, VelmGrid::TKCellProperties& props) {
    TLocation* l = CurrentLocation();
    // A grid row is used directly as an index into ip_ranges, here and in the edit, delete and
    // duplicate code. This holds only while the grid does not sort itself. The bounds are tested
    // because a cell can be drawn when the location or its ranges have just changed.
    if (!l || !props.Font || row < 0 || row >= l->ip_ranges()->Count() || l->ip_ranges()->GetItem(row)->IsValid()) return;
    props.Font->Font.setBold(true);
    props.Font->Color = kErrorColour;
  };
  rv->addWidget(sgIPRanges, 1);
  rightLayout->addWidget(emerg, 1);
  rightLayout->addWidget(ranges);
  right->installEventFilter(new TTwoFifths(ranges, right));
  split->setObjectName(QStringLiteral("splLocations"));
  split->setChildrenCollapsible(false);  // the right side never narrower than its minimum
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 1);
  // At the first size both sides show their columns whole, a scroll bar beside them.
  split->setSizes({520, 450});
  v->addWidget(split, 1);
  // Apply, Close or Cancel, Help: the panel sets them from what the window tells it.
  DialogPanel = new VelmGrid::TDialogPanel(this);
  DialogPanel->setObjectName(QStringLiteral("DialogPanel"));
  DialogPanel->setFixedHeight(DialogPanel->height());
  btnApply = DialogPanel->btApply();
  btnCloseCancel = DialogPanel->btClose();
  btnHelp = DialogPanel->btHelp();
  btnHelp->setText(QStringLiteral("Help"));
  {
    // Each button wide enough for its caption (the second one for both of its captions).
    int width = DialogPanel->ButtonWidth(), height = DialogPanel->ButtonHeight();
    // The size hint depends on the caption set at that moment, so each caption is put on the
    // button and measured in turn. The button is left with "Close" until the panel sets it.
    for (const QString& caption : {QStringLiteral("&Cancel"), QStringLiteral("&Close")}) {
      btnCloseCancel->setText(caption);
      width = std::max(width, btnCloseCancel->minimumSizeHint().width());
    }
    for (QPushButton* b : {btnApply, btnHelp}) width = std::max(width, b->minimumSizeHint().width());
    for (QPushButton* b : {btnApply, btnCloseCancel, btnHelp}) height = std::max(height, b->minimumSizeHint().height());
    DialogPanel->SetButtonWidth(width);
    DialogPanel->SetButtonHeight(height);
    DialogPanel->setFixedHeight(std::max(DialogPanel->height(), height + 12));
  }
  v->addWidget(DialogPanel);

  auto action = [this](QWidget* grid, const char* name, const char* text, QKeySequence key) {
    auto* a = new QAction(QLatin1String(text), this);
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty()) a->setShortcut(key);
    // Insert and Delete are used in all three grids. With the widget context a key triggers only
    // the action of the grid that has the focus; a wider context would make the same key
    // ambiguous.
    a->setShortcutContext(Qt::WidgetShortcut);
    grid->addAction(a);
    return a;
  };
  aNewLocation = action(pvgLocations, "aNewLocation", "New      Ins", QKeySequence(Qt::Key_Insert));
  aDeleteLocation = action(pvgLocations, "aDeleteLocation", "Delete   Del", QKeySequence(Qt::Key_Delete));
  aNewIPRange = action(sgIPRanges, "aNewIPRange", "New      Ins", QKeySequence(Qt::Key_Insert));
  aEditIPRange = action(sgIPRanges, "aEditIPRange", "Edit       Enter", QKeySequence(Qt::Key_Return));
  aEditIPRange->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});  // either Enter key
  aDeleteIPRange = action(sgIPRanges, "aDeleteIPRange", "Delete   Del", QKeySequence(Qt::Key_Delete));
  aNewPhone = action(pvgEmergency, "aNewPhone", "New Phone", QKeySequence(Qt::Key_Insert));
  aDeletePhone = action(pvgEmergency, "aDeletePhone", "Delete Phone", QKeySequence(Qt::Key_Delete));
  aNewRoute = action(pvgEmergency, "aNewRoute", "New Route", QKeySequence(Qt::CTRL | Qt::Key_Insert));
  aDeleteRoute = action(pvgEmergency, "aDeleteRoute", "Delete Route", QKeySequence(Qt::CTRL | Qt::Key_Delete));
  for (QWidget* g : std::initializer_list<QWidget*>{pvgLocations, pvgEmergency}) g->setContextMenuPolicy(Qt::ActionsContextMenu);
  // The ranges' pop-up over the right button's row.
  pmIPRanges = new QMenu(this);
  pmIPRanges->setObjectName(QStringLiteral("pmIPRanges"));
  pmIPRanges->addActions({aNewIPRange, aEditIPRange, aDeleteIPRange});
  sgIPRanges->OnContextPopup = [this](QObject*, int x, int y) {
    // The actions are brought up to date before the menu opens, so its items suit the row it
    // belongs to.
    UpdateActions();
    pmIPRanges->exec(QPoint(x, y));
  };
  connect(aNewLocation, &QAction::triggered, this, &TfrmLocations::NewLocation);
  connect(aDeleteLocation, &QAction::triggered, this, &TfrmLocations::DeleteLocation);
  connect(aNewIPRange, &QAction::triggered, this, &TfrmLocations::NewIPRange);
  connect(aEditIPRange, &QAction::triggered, this, &TfrmLocations::EditIPRange);
  connect(aDeleteIPRange, &QAction::triggered, this, &TfrmLocations::DeleteIPRange);
  connect(aNewPhone, &QAction::triggered, this, &TfrmLocations::NewPhone);
  connect(aDeletePhone, &QAction::triggered, this, &TfrmLocations::DeletePhone);
  connect(aNewRoute, &QAction::triggered, this, &TfrmLocations::NewRoute);
  connect(aDeleteRoute, &QAction::triggered, this, &TfrmLocations::DeleteRoute);
  DialogPanel->SetOnApply([this](QObject*) { Apply(); });
  // The edits are asked about again at the click: a cell edit still open is one.
  DialogPanel->OnCancel = [this](QObject*) { CloseCancelClick(); };
  DialogPanel->OnClose = [this](QObject*) { CloseCancelClick(); };
  // The mediator was made before any widget existed, so it gets its combo box here; until then it
  // offers no editor for the route column.
  FEmergMediator->RouteCombo = new QComboBox(pvgEmergency);
  FEmergMediator->RouteCombo->hide();
  pvgLocations->OnCurrentCellChanged = [this](TVedavoGrid*) { RefreshRight(); };
  pvgEmergency->OnCurrentCellChanged = [this](TVedavoGrid*) { UpdateActions(); };

  // This has to be known before Load, which sets the actions and the range buttons from it.
  FCanEdit = HasEditRight(kLocationsRight);
  setWindowTitle(GetFormCaption(QStringLiteral("Locations"), FCanEdit));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(990, 520);
  ReadFormPlacement(this, false);
  for (TVedavoGrid* g : {pvgLocations, pvgEmergency}) g->SetOptionOn(VelmGrid::pvgEditing, true);
  pvgLocations->SetMediator(FLocMediator.get());
  pvgEmergency->SetMediator(FEmergMediator.get());
  // Load comes after all widgets, actions and mediators are in place, because its refresh touches
  // them. Registering for messages is last, so the first message finds a loaded window.
  Load();
  qtvcl::MessageBus::RegisterWindow(this);
}

TfrmLocations::~TfrmLocations() {
  // The mediators and the edited locations are members and are destroyed before the child widgets,
  // which QObject deletes later. The grids must let go of the mediators here, and the range grid
  // of callbacks that read the locations, or a late paint would use freed objects.
  pvgLocations->SetMediator(nullptr);
  pvgEmergency->SetMediator(nullptr);
  sgIPRanges->OnGetCellProps = nullptr;
  sgIPRanges->OnButtonClick = nullptr;
  sgIPRanges->OnContextPopup = nullptr;
}

// Looks the location up anew on each call instead of keeping a pointer, which a Reload would leave
// dangling. The result is null before the first load and when the grid has no valid row, so
// callers test it.
TLocation* TfrmLocations::CurrentLocation() const {
  if (!EditedLocations) return nullptr;
  const std::vector<TLocation*> rows = LocOrdered(*EditedLocations);
  const int row = pvgLocations->DataRow();
  return row >= 0 && row < int(rows.size()) ? rows[std::size_t(row)] : nullptr;
}

// Sees to it that one location is the default: an empty list gets a new one, otherwise the first
// entry is marked. The other code builds on this, as the default takes the first row and cannot be
// deleted. If AddLocation returns null, the list stays empty.
void TfrmLocations::EnsureDefault() {
  if (EditedLocations->DefaultLocation()) return;
  if (EditedLocations->Locations()->Count() == 0) {
    TLocation* l = EditedLocations->AddLocation(QStringLiteral("<Default Location>"), QStringLiteral("America/Los_Angeles"));
    if (l) l->is_default = true;
  } else {
    EditedLocations->Locations()->GetItem(0)->is_default = true;
  }
}

// A failure in one of the lists is shown, and the locations are loaded all the same. The calls
// share one try block, so the first failure skips the ones after it.
void TfrmLocations::Load() {
  try {
    // The devices, services and users take part in the checks.
    LoadCentralLists();
    FTimeZones->Velm_GetTimeZones();
    FCountries->Velm_GetCountryList();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  Reload(false);
}

void TfrmLocations::FinishCellEdits() { VelmGrid::CloseAllVedavoGridEditors(this); }

void TfrmLocations::Reload(bool keepSelection) {
  // The selection is remembered by location_id, because every pointer changes with the new copy.
  // When there is nothing to keep, -1 is meant to match no row, and the default location in row 0
  // is selected.
  const int id = keepSelection && CurrentLocation() ? CurrentLocation()->location_id : -1;
  // An open cell editor belongs to the old locations and must be closed while they still exist.
  FinishCellEdits();
  EditedLocations.reset(CallRoutingModule().Clone_locations());
  EnsureDefault();
  FLoadedLocations.reset(TLocations::CreateInstance(nullptr));
  // This snapshot is taken after EnsureDefault, so a default added by the window itself does not
  // count as an edit in EditedSinceLoad. Modified compares with the stored locations and does see
  // it.
  FLoadedLocations->Assign(*EditedLocations);
  NeedToRebootFlag = false;
  CheckAllErrors();
  pvgLocations->UpdateRowCount();
  int row = 0;
  const std::vector<TLocation*> rows = LocOrdered(*EditedLocations);
  for (int i = 0; i < int(rows.size()); ++i)
    if (rows[std::size_t(i)]->location_id == id) row = i;
  // The row can be set only after UpdateRowCount has taken in the new list. RefreshRight follows
  // because the right side depends on the row.
  if (!rows.empty()) pvgLocations->SetDataRow(row);
  RefreshRight();
}

// Compares with what is stored now, which decides whether there is something to apply or to lose
// on closing. With nothing stored, any edited copy counts as modified.
bool TfrmLocations::Modified() const {
  const TLocations* stored = GlobalLocations();
  return EditedLocations && (!stored || !stored->Equals(*EditedLocations));
}

// Compares with the snapshot from the last Reload. When another administrator has stored
// locations, Modified would be true even if nothing was typed here; this tells whether the user's
// own work would be lost.
bool TfrmLocations::EditedSinceLoad() const {
  return EditedLocations && (!FLoadedLocations || !FLoadedLocations->Equals(*EditedLocations));
}

void TfrmLocations::CheckAllErrors() {
  // The viewport updates below only queue a repaint, so this may run while the grids still hold
  // rows from before a change, provided the row counts are refreshed before control returns to the
  // event loop.
  if (EditedLocations) EditedLocations->CheckErrors(nullptr);
  // The rows' looks and the current location's errors under the emergency grid follow.
  pvgLocations->viewport()->update();
  pvgEmergency->viewport()->update();
  sgIPRanges->viewport()->update();
  lbErrors->UpdateList();
}

void TfrmLocations::ShowIPRanges() {
  TLocation* l = CurrentLocation();
  const int count = l ? l->ip_ranges()->Count() : 0;
  // The row is noted before the count changes and put back afterwards as far as it still exists:
  // with row 4 selected and three ranges left, the clamp gives row 2. An empty grid gets no row at
  // all.
  const int row = sgIPRanges->Row();
  sgIPRanges->BeginUpdate();
  sgIPRanges->SetRowCount(count);
  for (int i = 0; i < count; ++i) {
    sgIPRanges->SetCell(0, i, l->ip_ranges()->GetItem(i)->AsString());
    // Editable rows have the button of the dialog; without the right they are read only.
    sgIPRanges->SetCellOptions(0, i, FCanEdit ? VelmGrid::voButton : VelmGrid::voReadOnly);
  }
  sgIPRanges->EndUpdate();
  if (count > 0) sgIPRanges->SetRow(std::clamp(row, 0, count - 1));
  sgIPRanges->HideCellButton();  // shown again where the current row is drawn
}

// Follows a change of the current location or of its contents. UpdateActions comes last because it
// reads the current rows of both right-hand grids, which the steps before it may move.
void TfrmLocations::RefreshRight() {
  ShowIPRanges();
  pvgEmergency->UpdateRowCount();
  pvgEmergency->viewport()->update();
  lbErrors->UpdateList();
  UpdateActions();
}

void TfrmLocations::UpdateActions() {
  TLocation* l = CurrentLocation();
  const bool edit = FCanEdit;
  aNewLocation->setEnabled(edit);
  aDeleteLocation->setEnabled(edit && l && !l->is_default);
  aNewIPRange->setEnabled(edit && l);
  const int range = sgIPRanges->Row();
  const bool onRange = l && range >= 0 && range < l->ip_ranges()->Count();
  aEditIPRange->setEnabled(edit && onRange);
  aDeleteIPRange->setEnabled(edit && onRange);
  // The current row is read only if the grid has one. The pointer is null otherwise, and this
  // disables the phone and route deletions and New Route below.
  TRowData row = l && pvgEmergency->DataRowCount() > 0 && pvgEmergency->DataRow() >= 0 ? pvgEmergency->CurrentRowData() : nullptr;
  aNewPhone->setEnabled(edit && l);
  aDeletePhone->setEnabled(edit && row && TEmergRoutingMediator::Phone(row));
  aNewRoute->setEnabled(edit && row);
  // A phone's first route sits on the phone's own row, so only a child row offers its route for
  // deletion.
  aDeleteRoute->setEnabled(edit && row && !TEmergRoutingMediator::Phone(row));
  DialogPanel->SetHasEditRights(edit && EditedLocations);
  DialogPanel->SetHasConflicts(EditedLocations && EditedLocations->HasErrors());
  // These three calls are all the panel learns about the window. Apply later asks the panel's
  // CanApply, so the state must be passed on after every edit.
  DialogPanel->SetDataChanged(Modified());
}

// Works on what it is given and reads nothing from the window. The location is changed only after
// an accepted dialog with a selected zone; true tells the caller to check and refresh.
bool TfrmLocations::EditTimeZoneForLocation(QWidget* caller, TLocation* location, TVelmTimeZone* current,
                                            TVelmTimeZoneList* zones, TVelmCountryList* countries) {
  if (!location) return false;
  TdlgTimeZones d(caller);
  d.InitDialog(countries, zones, current);
  if (qtvcl::DialogRunner::ExecModal(&d) != QDialog::Accepted || !d.SelectedZone()) return false;
  location->timezone = d.SelectedZone()->ZoneID();
  // If the caller is this window it is also told that a reboot is needed, which leads Apply to ask
  // before storing. For any other caller the cast gives null and only the zone is set.
  if (auto* f = qobject_cast<TfrmLocations*>(caller)) f->SetNeedToReboot();
  return true;
}

void TfrmLocations::EditTimeZone() {
  TLocation* l = CurrentLocation();
  if (!l || !FCanEdit) return;
  // l is written to after the dialog closes, so a reload during the dialog must not free it.
  const TLocModalGuard guard(this);
  if (EditTimeZoneForLocation(this, l, FTimeZones->TimeZonesById(l->timezone), FTimeZones.get(), FCountries.get())) {
    CheckAllErrors();
    RefreshRight();
  }
}

void TfrmLocations::NewLocation() {
  if (!FCanEdit) return;
  QString msg;
  // The grid's rows include locations added but not yet applied, and the one about to be added
  // makes it + 1.
  if (!TLimitChecker::GetInstance().CheckLocationLimit(pvgLocations->DataRowCount() + 1, &msg, ctApplySettings)) {
    ShowWarningDlg(QStringLiteral("The current number of locations reaches the hardware capacities of your system.\r\n"
                                  "To add new location you have to make this system a part of a cluster."));
    return;
  }
  // The park pattern follows the last stored location's, its leading digit one up.
  QString park;
  if (const TLocations* stored = GlobalLocations(); stored && stored->Locations()->Count() > 0) {
    park = stored->Locations()->GetItem(stored->Locations()->Count() - 1)->free_range_park_auto_mask;
    // "3XX" becomes "4XX", and "9XX" wraps round to "0XX" through the remainder. A pattern that
    // starts with something other than a digit, such as "#7X", is taken over unchanged.
    if (!park.isEmpty() && park[0].isDigit()) park[0] = QChar('0' + (park[0].digitValue() + 1) % 10);
  }
  TLocation* l = nullptr;
  try {
    TLocation* d = EditedLocations->DefaultLocation();
    // The new location starts with the default location's time zone. AddLocation2 can refuse in
    // two ways, by null or by an exception, and both leave before the grid is touched.
    l = EditedLocations->AddLocation2(QStringLiteral("NewLocation"), d ? d->timezone : QString(), park);
    if (!l) return;
  } catch (const std::exception& e) {
    ShowErrorDlg(QString::fromStdString(e.what()));
    return;
  }
  CheckAllErrors();
  pvgLocations->UpdateRowCount();
  // The cell is found by the row's pointer, which the grid knows only after UpdateRowCount.
  pvgLocations->GoToDataCell(TLocationsMediator::colName, l, false);  // its name cell
  RefreshRight();
}

void TfrmLocations::DeleteLocation() {
  TLocation* l = CurrentLocation();
  if (!l || l->is_default || !FCanEdit) return;
  // Warnings and a question may be open below while l is still needed.
  const TLocModalGuard guard(this);
  const DB_ID id = l->LocationID();
  // The tests that forbid the deletion come first, each ending with its own warning, and the
  // question the user can answer with yes comes last. They look at systems, dial plans, phones and
  // codecs outside the edited copy, since deleting the location here does not change those.
  if (KDB_VelmSlaves::TVelmMaster* m = KDB_VelmSlaves::GlobalVelmMaster(); m && m->IsLocationInUse(l->location_id) > 0) {
    ShowWarningDlg(QStringLiteral("Location cannot be deleted because it is used by VelmWren %1 systems!").arg(m->IsLocationInUse(l->location_id)));
    return;
  }
  bool source = false;
  if (const TDialPlan* p = GlobalDialPlan())
    for (int i = 0; i < p->Plans()->Count(); ++i) {
      // Only a route of the location type carries a location as its source; for other types the ID
      // is not compared.
      const TRoute* r = p->Plans()->GetItem(i)->Source();
      source |= r && r->Get_type() == TRouteType::rtLocation && r->Getlocation_id().dbID == l->location_id;
    }
  if (source) {
    ShowWarningDlg(QStringLiteral("Location cannot be deleted because it is used as a source for Dial Plan"));
    return;
  }
  int phones = 0;
  if (TResidentDeviceList* devices = CentralLists().ResidentDevices)
    for (int i = 0; i < devices->Count(); ++i)
      if (SameIDs(devices->Devices(i)->LocationId(), id)) ++phones;
  if (phones == 1) {
    ShowWarningDlg(QStringLiteral("Location can not be deleted because 1 phone has this location"));
    return;
  }
  if (phones > 1) {
    ShowWarningDlg(QStringLiteral("Location can not be deleted because %1 phones have this location").arg(phones));
    return;
  }
  if (const TLocationCodecs* c = GlobalLocCodecs(); c && c->GetCodecWithLocationID(l->location_id)) {
    ShowWarningDlg(QStringLiteral("Location can not be deleted because it is used in Codecs Exceptions list."));
    return;
  }
  try {
    // Unlike the tests above, this one only asks: devices at the location do not forbid its
    // deletion. If the count cannot be obtained, the error is shown and nothing is deleted.
    const int count = CountDevicesAtLocation(id);
    if (count > 0 &&
        ShowQuestionDlg(QStringLiteral("There are %1 phones which have location %2 selected.\r\nIf you delete location %3 the "
                                       "Velm will treat emergency calls from these phones as calls from the default location."
                                       "\r\n\r\nDo you still wish to delete this location?")
                            .arg(QString::number(count), l->name, QString::number(l->location_id))) != mrYes)
      return;
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return;
  }
  // Taken before the deletion, after which l must not be used any more.
  const int row = pvgLocations->DataRow();
  EditedLocations->DeleteLocation(l);
  CheckAllErrors();
  pvgLocations->UpdateRowCount();
  // The row stays where it was, or moves up if the last one was deleted: row 4 of five rows
  // becomes row 3. At least one row is left, because the default location cannot be deleted.
  pvgLocations->SetDataRow(std::min(row, pvgLocations->DataRowCount() - 1));
  RefreshRight();
}

void TfrmLocations::NewIPRange() {
  TLocation* l = CurrentLocation();
  if (!l || !FCanEdit) return;
  // l receives the range after the dialog closes, so it has to outlive any reload asked for
  // meanwhile.
  const TLocModalGuard guard(this);
  TdlgIPRangeEdit d(this);
  d.SetNew(true);
  d.RangeHasDuplicates = [this](const TIPRangeValue& range, bool isNew) { return RangeHasDuplicates(range, isNew); };
  if (qtvcl::DialogRunner::ExecModal(&d) != QDialog::Accepted) return;
  const TIPRangeValue v = d.Range();
  try {
    // The list takes the range; at its limit it refuses it with its message.
    std::unique_ptr<TIPRange> r(static_cast<TIPRange*>(TIPRange_Base::CreateInstance(l)));
    r->first = std::int32_t(v.First);
    r->last = std::int32_t(v.Last);
    r->nml = v.NML;
    // Until Add accepts the range with an index of 0 or more, the unique_ptr owns it and frees it
    // on refusal or exception. Releasing it earlier would leak it, and releasing it not at all
    // would free it twice.
    if (l->ip_ranges()->Add(r.get()) >= 0) r.release();
  } catch (const std::exception& e) {
    ShowErrorDlg(QString::fromStdString(e.what()));
    return;
  }
  CheckAllErrors();
  RefreshRight();
  // ShowIPRanges keeps the row that was current before, so the selection is moved to the new range
  // here, and the actions are set again for that row.
  sgIPRanges->SetRow(sgIPRanges->RowCount() - 1);
  UpdateActions();
}

// The dialog calls this with the values typed so far, which is why the range is a parameter and
// not read from the list. Only the ranges of the current location are compared.
bool TfrmLocations::RangeHasDuplicates(const TIPRangeValue& range, bool isNew) const {
  TLocation* l = CurrentLocation();
  if (!l) return false;
  // An edited range is the current row of the ranges grid and leaves itself out.
  const int self = isNew ? -1 : sgIPRanges->Row();
  for (int i = 0; i < l->ip_ranges()->Count(); ++i)
    if (i != self && IPRangesOverlap(range, LocRangeValue(*l->ip_ranges()->GetItem(i)))) return true;
  return false;
}

void TfrmLocations::EditIPRange() {
  TLocation* l = CurrentLocation();
  const int row = sgIPRanges->Row();
  if (!l || !FCanEdit || row < 0 || row >= l->ip_ranges()->Count()) return;
  TIPRange* r = l->ip_ranges()->GetItem(row);
  // r points into the location's list and is written to after the dialog, so the guard must
  // already be there when the dialog opens.
  const TLocModalGuard guard(this);
  TdlgIPRangeEdit d(this);
  d.SetRange(LocRangeValue(*r));
  d.RangeHasDuplicates = [this](const TIPRangeValue& range, bool isNew) { return RangeHasDuplicates(range, isNew); };
  if (qtvcl::DialogRunner::ExecModal(&d) != QDialog::Accepted) return;
  const TIPRangeValue v = d.Range();
  // Written only after the dialog was accepted; until then the range in the list is unchanged, and
  // cancelling needs no undo.
  r->first = std::int32_t(v.First);
  r->last = std::int32_t(v.Last);
  r->nml = v.NML;
  CheckAllErrors();
  RefreshRight();
}

void TfrmLocations::DeleteIPRange() {
  TLocation* l = CurrentLocation();
  const int row = sgIPRanges->Row();
  if (!l || !FCanEdit || row < 0 || row >= l->ip_ranges()->Count()) return;
  // No dialog runs between reading the row and deleting, so no guard is needed here.
  l->ip_ranges()->Delete(row);
  CheckAllErrors();
  RefreshRight();
}

void TfrmLocations::NewPhone() {
  TLocation* l = CurrentLocation();
  if (!l || !FCanEdit) return;
  TEmergencyPhone* p = nullptr;
  try {
    p = l->AddEmergencyPhone();
    if (!p) return;
    // The phone gets a route at once, because its row shows and edits the first route. Without
    // one, the route and transmitted number cells of the row would have nothing to write to.
    p->AddEmergencyRoute();
  } catch (const std::exception& e) {
    ShowErrorDlg(QString::fromStdString(e.what()));
    return;
  }
  CheckAllErrors();
  RefreshRight();
  // The pointer is cast as in GetRootChild, so that it equals the row data the grid holds.
  pvgEmergency->GoToDataCell(TEmergRoutingMediator::colDialed, static_cast<TKDBObject*>(p), false);  // its number
  UpdateActions();
}

void TfrmLocations::DeletePhone() {
  TLocation* l = CurrentLocation();
  TRowData current = pvgEmergency->DataRowCount() > 0 ? pvgEmergency->CurrentRowData() : nullptr;
  // Null on a child row, so the phone can be deleted only from its own row and not by way of one
  // of its routes.
  TEmergencyPhone* p = l && current ? TEmergRoutingMediator::Phone(current) : nullptr;
  if (!p || !FCanEdit) return;
  const int index = l->emergency_phones()->IndexOf(p);
  if (index >= 0) l->emergency_phones()->Delete(index);
  CheckAllErrors();
  RefreshRight();
}

void TfrmLocations::NewRoute() {
  TRowData current = pvgEmergency->DataRowCount() > 0 ? pvgEmergency->CurrentRowData() : nullptr;
  if (!current || !FCanEdit) return;
  TEmergencyPhone* p = TEmergRoutingMediator::Phone(current);
  // On a child row the phone is the parent of that row's route, so New Route works from any row of
  // the phone.
  if (!p) {
    auto* r = TEmergRoutingMediator::RouteOf(current);
    p = r ? dynamic_cast<TEmergencyPhone*>(r->KDBParent()) : nullptr;
  }
  if (!p) return;
  TEmergencyRoute* r = nullptr;
  try {
    r = p->AddEmergencyRoute();
  } catch (const std::exception& e) {
    ShowErrorDlg(QString::fromStdString(e.what()));
    return;
  }
  CheckAllErrors();
  RefreshRight();
  if (r) pvgEmergency->GoToDataCell(TEmergRoutingMediator::colRoute, static_cast<TKDBObject*>(r), false);  // its route
  UpdateActions();
}

void TfrmLocations::DeleteRoute() {
  TRowData current = pvgEmergency->DataRowCount() > 0 ? pvgEmergency->CurrentRowData() : nullptr;
  if (!current || !FCanEdit || TEmergRoutingMediator::Phone(current)) return;
  auto* r = TEmergRoutingMediator::RouteOf(current);
  auto* p = r ? dynamic_cast<TEmergencyPhone*>(r->KDBParent()) : nullptr;
  if (!p) return;
  const int index = p->routes()->IndexOf(r);
  // Index 0 is the route on the phone's own row and is never removed here; IndexOf may also give
  // -1. Both fail the test.
  if (index > 0) p->routes()->Delete(index);
  CheckAllErrors();
  RefreshRight();
}

bool TfrmLocations::Apply() {
  // The questions below are about these edits: a reload waits until they are stored.
  const TLocModalGuard guard(this);
  // The order matters: closing the editors may change a value, the check then sees it, and
  // UpdateActions hands the result to the panel before CanApply is asked.
  FinishCellEdits();
  CheckAllErrors();
  UpdateActions();
  if (!DialogPanel->CanApply()) {
    ShowWarningDlg(QStringLiteral("Please fix all errors in locations list before applying changes."));
    return false;
  }
  QStringList internalOnly;
  for (TLocation* l : LocOrdered(*EditedLocations)) {
    // True only if there is at least one phone and the first route of each is internal. Two phones
    // with an internal and an external first route give false, as does a phone without routes. A
    // location without phones is not listed.
    bool all = l->emergency_phones()->Count() > 0;
    for (int i = 0; i < l->emergency_phones()->Count(); ++i) {
      TEmergencyPhone* p = l->emergency_phones()->GetItem(i);
      if (p->routes()->Count() == 0 || p->routes()->GetItem(0)->route()->Get_type() != TRouteType::rtInternal) all = false;
    }
    if (all) internalOnly << QStringLiteral("\n\r\t") + l->name;
  }
  // This is only a notice; the locations are stored all the same.
  if (!internalOnly.isEmpty())
    ShowWarningDlg(QStringLiteral("No external route defined for emergency calls for location(s):\n\r") + internalOnly.join(QLatin1Char(',')));
  bool restart = false;
  if (NeedToRebootFlag && !Is_Simulator()) {
    bool discarded = false;
    // The restart is agreed on before anything is stored, so a refusal leaves the stored locations
    // untouched. The callback reloads at once although a guard is alive: the guard only holds back
    // reloads asked for by messages, and no location pointer from above is used after this.
    restart = VelmGrid::IsRebootConfirmed(QStringLiteral("Locations"), RestartTargetName(), [this, &discarded] {
      discarded = true;
      Reload(false);
    });
    if (!restart) return false;
  }
  bool saved = false;
  try {
    const TransactionDescription t = StartTransaction();
    CallRoutingModule().QueueForUpdate(t, {EditedLocations.get()});
    CommitTransaction();
    // Set before Reload, so an error while loading the fresh copy does not report the storing as
    // failed.
    saved = true;
    Reload(true);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  UpdateActions();
  // Comes last, when the window is up to date. The local variable holds the answer because Reload
  // has already cleared NeedToRebootFlag.
  if (saved && restart) ImediateRestartIgnoreEverything(-1);
  return saved;
}

// Serves as both Close and Cancel. Without changes it closes the window; with changes it drops
// them once confirmed and leaves the window open on a fresh copy.
void TfrmLocations::CloseCancelClick() {
  if (!Modified()) {
    close();
    return;
  }
  if (DiscardConfirmed()) Reload(true);
}

void TfrmLocations::closeEvent(QCloseEvent* e) {
  // Comes before Modified, so that a cell still being edited is taken into account. The placement
  // is saved only once closing is allowed.
  FinishCellEdits();
  if (!CloseAllowed(e, Modified())) return;
  SaveFormPlacement(this);
  QWidget::closeEvent(e);
}

void TfrmLocations::RunPendingReloads() {
  // The call was queued, so a new dialog may have opened since, or the work may already be done.
  // In the first case the guard of that dialog queues another call when it ends.
  if (FModalDepth > 0 || FPendingReloads == 0) return;
  const unsigned pending = FPendingReloads;
  // Cleared before any dialog or reload below, so a message that arrives meanwhile is recorded as
  // a new request and not wiped out.
  FPendingReloads = 0;
  if (pending & kPendingRelogin) {
    // The rights come first, because the reload at the end sets the actions and range buttons from
    // them.
    FCanEdit = HasEditRight(kLocationsRight);
    setWindowTitle(GetFormCaption(QStringLiteral("Locations"), FCanEdit));
  }
  // The notice appears only if the user has edits to lose; the reload follows either way. It needs
  // no guard, as no location taken before it is used after it.
  if ((pending & kPendingNotice) && EditedSinceLoad())
    ShowInfoDlg(QStringLiteral("Locations have been updated by other Administrator.\r\nThe changes you made will be lost."));
  if (pending & kPendingLoad)
    Load();
  else
    Reload(true);
}

bool TfrmLocations::event(QEvent* e) {
  if (e->type() != qtvcl::BusMessageEvent::EventType()) return QWidget::event(e);
  const std::uint32_t msg = static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg;
  unsigned reload = 0;
  if (msg == VELM_LOCATIONS_CHANGED) reload |= kPendingReload;
  if (msg == VELM_EXT_CHANGE_NOTIFICATION) {
    // Only a flag is kept from the notification, not the pointer, because the work may be done
    // long after this message.
    const auto* n = reinterpret_cast<const TAdminUINotification*>(static_cast<qtvcl::BusMessageEvent*>(e)->Message().WParam);
    // Another administrator stored the locations: the edits here cannot be kept.
    if (n && (GetExternalChangeTypeSet(n).KDBChanges & (1u << 8)) != 0) reload |= kPendingNotice;  // dbdk_Locations
  }
  if (msg == VELM_ADMIN_DISPATH_RECONNECT) reload |= kPendingLoad;
  if (msg == VELM_ADMIN_RELOGIN) {
    // An open cell editor was allowed under the old rights, so it is closed before the new ones
    // are read.
    FinishCellEdits();
    reload |= kPendingRelogin;
  }
  if (reload != 0) {
    FPendingReloads |= reload;
    // Without a guard the reload runs at once. Otherwise the flags collect here, and several
    // messages during one dialog lead to a single reload.
    if (FModalDepth == 0) RunPendingReloads();
    return true;
  }
  // The users' and services' numbers take part in the checks; voice groups in the route choices.
  if (msg == VELM_SYSTEM_SERVICE_CHANGE || msg == VELM_USER_LIST_UPDATED) {
    CheckAllErrors();
    RefreshRight();
  }
  // The voice groups of the routes.
  const auto& circuits = KDB_Circuits::kCircuitsNotifyMsgs;  // PCM, FXO and BRI configuration changes
  if (msg == circuits[0] || msg == circuits[2] || msg == circuits[3] || msg == VELM_GROUP_CHANGE) {
    try {
      // The central lists are read again before the checks, which use them. If that fails, the
      // error is shown and the checks run with what is there.
      LoadCentralLists();
    } catch (const EVelmDllException& ex) {
      ShowDLLException(ex);
    }
    CheckAllErrors();
    RefreshRight();
  }
  // Every bus message ends here, known or not; none is passed to QWidget::event.
  return true;
}

// ---- the UI-test wrapper ---------------------------------------------------------------------------

namespace {

class TUTCLocationWrapper : public TUTCFormWrapper {
public:
  // The commands and table calls test F before using it, since the control may turn out not to be
  // this window.
  explicit TUTCLocationWrapper(QWidget* control) : TUTCFormWrapper(control), F(UTCCast<TfrmLocations>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCLocationWrapper(control); }
  int UTCCommand() override {
    if (!F) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Apply")) return SimpleButton(F->btnApply);
    if (c == QLatin1String("Close")) return SimpleButton(F->btnCloseCancel);
    if (c == QLatin1String("NewPhone")) return SimpleAction(F->aNewPhone);
    if (c == QLatin1String("NewLocation")) return SimpleAction(F->aNewLocation);
    if (c == QLatin1String("DeleteLocation")) return SimpleAction(F->aDeleteLocation);
    if (c == QLatin1String("DeletePhone")) return SimpleAction(F->aDeletePhone);
    if (c == QLatin1String("SelectRoute")) return -1;
    if (c == QLatin1String("NewIPRange")) {
      // The range actions belong to this grid, so it gets the focus first, as it would have if the
      // user had pressed the key.
      F->sgIPRanges->setFocus();
      return ModalAction(F->aNewIPRange, QStringLiteral("TdlgIPRangeEdit"));
    }
    if (c == QLatin1String("EditIPRange")) {
      F->sgIPRanges->setFocus();
      return ModalAction(F->aEditIPRange, QStringLiteral("TdlgIPRangeEdit"));
    }
    if (c == QLatin1String("DeleteIPRange")) {
      F->sgIPRanges->setFocus();
      return SimpleAction(F->aDeleteIPRange);
    }
    if (c == QLatin1String("TimeZone")) {
      F->pvgLocations->setFocus();
      // The waiter is set first because the next call opens the modal dialog and does not return
      // until it is closed.
      SetModalWaiter(QStringLiteral("TdlgTimeZones"), this);
      // 1 is colTimeZone, so the mediator's DoEditing goes on to EditTimeZone, the same way as
      // from the cell itself.
      F->pvgLocations->MediatorDoEditing(1, F->CurrentLocation());
      F->pvgLocations->viewport()->update();
      return -1;
    }
    return -1;  // the window's own names only
  }
  // The names stand in the order of the grid's columns, beginning with tag 0. "Warning" is the
  // glyph column, which gives "!" for a row with errors when it is read for something other than
  // display.
  QStringList Columns() const {
    if (CmdName() == QLatin1String("Location"))
      return {QStringLiteral("LocationName"), QStringLiteral("TimeZone"), QStringLiteral("ANI")};
    if (CmdName() == QLatin1String("Emergency"))
      return {QStringLiteral("Warning"), QStringLiteral("Dialed"), QStringLiteral("Route"), QStringLiteral("Transmitted")};
    return {};
  }
  VelmGrid::TVedavoGrid* Grid() const {
    if (CmdName() == QLatin1String("Location")) return F->pvgLocations;
    if (CmdName() == QLatin1String("Emergency")) return F->pvgEmergency;
    return nullptr;
  }
  bool UTCTableFind() override {
    VelmGrid::TVedavoGrid* g = F ? Grid() : nullptr;
    if (!g) return false;
    const bool found = DoPvTableFind(g, Columns());
    // The search may move the current row. The right side is refreshed so that a following
    // Emergency command works on the location just found.
    if (g == F->pvgLocations) F->RefreshRight();
    return found;
  }
  bool UTCTableSet() override {
    VelmGrid::TVedavoGrid* g = F ? Grid() : nullptr;
    return g && DoPvTableSet(g, Columns());
  }

private:
  TfrmLocations* F;
};

}  // namespace

void RegisterLocations() {
  // The window is made without a parent and deletes itself on closing, so the registry's caller
  // must not keep the pointer beyond that.
  TWindowRegistry::Register(QStringLiteral("TfrmLocations"), [](QWidget*) { return new TfrmLocations; });
  // The wrapper is tied to the class's meta object, which lets it be created for any control of
  // that class.
  RegisterFormWrapper(&TfrmLocations::staticMetaObject, &TUTCLocationWrapper::Create);
}
