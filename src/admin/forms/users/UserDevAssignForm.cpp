/*
 * Shows users and devices in two grids and turns selections, filters, drags and buttons into
 * changes of the working copy in FModel. A refill takes the central lists, filters them by the
 * working copy's links, writes the rows and sorts them, while FFilling keeps the grids' own
 * callbacks from starting another refill. Rows carry an index into FUserIds or FDeviceIds, so an
 * id is found through its row even after sorting. Assignments stay in the working copy until Apply
 * sends them. Bus messages reach event, which updates the working copy or the columns where needed
 * and then redraws.
 */
#include "core/ServerRecords.h"
#include "core/VelmOptions.h"
#include "forms/users/UserDevAssignForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QDrag>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/ResidentDevices.h"
#include "core/UserDevAssocs.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "core/VelmUsers.h"
#include "core/WindowRegistry.h"
#include "common/ColumnOrder.h"
#include "common/VelmIni.h"
#include "core/CallRecProfiles.h"
#include "core/CustomProperties.h"
#include "core/PagingGroups.h"
#include "core/VelmProfiles.h"
#include "core/DllErrors.h"
#include "core/VelmGroupsAll.h"
#include "forms/users/UserDialogs.h"
#include "forms/users/UsersGrid.h"
#include "forms/users/UserFrames.h"
#include "grid/VelmSortedGrid.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"

namespace user_dev_assign_detail {

// The two locate messages work in both directions: received here they select a row, and the jump
// methods send them to the window they have just opened.
constexpr quint32 kDeviceLocate = 2315;
constexpr quint32 kUserLocate = 2319;
constexpr quint32 kUseVoiceDIDChange = 2258;      // VELM_PCM_USE_VOICE_DID_CHANGE
constexpr quint32 kUseFaxDIDChange = 2337;        // VELM_PCM_USE_FAX_DID_CHANGE
constexpr quint32 kCustomPropListUpdated = 2354;  // VELM_CUSTOM_PROP_LIST_UPDATED
const char* const kDeviceDragMime = "application/x-velm-device-id";
// The user columns shown when first added; the device ids (1-4) shown when first added.
const char* const kUserColumnsShown[] = {"First Name", "Last Name", "Fax Number", "Recording Profile"};
// Device columns are identified by PropertyID {0, 1} to {0, 4}. MergeDevColListWithWholeData drops
// records outside this range and adds the missing ones, so the count and the ids have to change
// together.
constexpr int kDeviceColumnCount = 4;
constexpr int kDeviceColumnsShown[] = {1, 2};
// The widths a column gets when first added.
constexpr int kUserColumnWidth = 110, kDeviceColumnWidth = 140;
// A press this far from where the button went down starts dragging the device.
constexpr int kDragDistance = 5;

// These names are compared with the record's Name, so they have to match the entries of
// UsersBuiltInColumns letter for letter.
bool IsGroupColumn(const QString& name) {
  return name == QLatin1String("Home Velm") || name == QLatin1String("Current Velm");
}
// Tells a built-in user column from a custom property. Built-in ones are added with {0, -1}, and
// {0, 0} counts as null too; {0, 3} is a real id, which is why device columns pass as non-null.
bool IsNullPropertyId(const DB_ID& id) { return id.dbID == -1 || (id.boxID == 0 && id.dbID == 0); }

// The comma operator runs the registration during static initialization and then yields true for
// the constant. The factory calls Open because the constructor builds widgets and columns but
// loads no data.
const bool kAssignFormRegistered = (TWindowRegistry::Register(QStringLiteral("TfrmUserDevAssign"),
                                                              [](QWidget* owner) -> QWidget* {
                                                                auto* w = new TfrmUserDevAssign(owner);
                                                                w->Open();
                                                                return w;
                                                              }),
                                    true);

// An option of the window: 0 outside 0..max.
int AssignOption(int value, int max) { return value >= 0 && value <= max ? value : 0; }

// Packs both halves into one hash key: box 2 with db 5 gives 0x0000000200000005. The cast to
// quint32 stops a dbID of -1 from being sign-extended over the box half.
quint64 IdKey(const DB_ID& id) { return (quint64(id.boxID) << 32) | quint32(id.dbID); }

// The users and the devices with any association, and those linked with one object, read in one
// pass over the working copy (10 000 rows are filled without a scan per row).
struct TLinkSets {
  std::unordered_set<quint64> Users, Devices, Tracked;
  // A null pointer means that this side is not tracked. ShowUsers passes a device and ShowDevices
  // a user, so Tracked holds ids of one kind; with both given, user and device keys would mix in
  // the same set.
  TLinkSets(const TVelmUserDevAssList& l, const DB_ID* trackedUser, const DB_ID* trackedDevice) {
    for (int i = 0; i < l.Count(); ++i) {
      Users.insert(IdKey(l[i].UserId));
      Devices.insert(IdKey(l[i].DeviceID));
      if (trackedUser && DB_IDCmp(l[i].UserId, *trackedUser) == 0) Tracked.insert(IdKey(l[i].DeviceID));
      if (trackedDevice && DB_IDCmp(l[i].DeviceID, *trackedDevice) == 0) Tracked.insert(IdKey(l[i].UserId));
    }
  }
  // Same rule as UserPasses and DevicePasses of the model, answered from the prepared sets instead
  // of by a search of the list for each row.
  static bool Passes(const std::unordered_set<quint64>& linked, const DB_ID& id, TAssignFilter f) {
    return f == afAll || (linked.count(IdKey(id)) > 0) == (f == afAssigned);
  }
};

bool SameId(const DB_ID& a, const DB_ID& b) { return DB_IDCmp(a, b) == 0; }

// The picture column's glyphs by state: 0 linked with the other grid's current object (while this
// grid follows it), 1 linked with anything; a free row (state 2) shows none.
struct TPictures {
  QString Tracked, Linked;
  // The glyph in the cell is where a row's state is stored, and this reads it back for sorting and
  // drawing. The two glyphs of a pair therefore have to differ, and a text that matches neither
  // counts as free.
  int State(const QString& cell) const { return cell.isEmpty() ? 2 : cell == Tracked ? 0 : cell == Linked ? 1 : 2; }
  QString Of(int state) const { return state == 0 ? Tracked : state == 1 ? Linked : QString(); }
};
const TPictures kUserPictures{QStringLiteral("\u260E"), QStringLiteral("\u2706")};
const TPictures kDevicePictures{QStringLiteral("\u263A"), QStringLiteral("\u263B")};

// Sorting: the picture column compares state numbers, the others their texts; the first non-zero
// result wins, negated for a descending column. While this grid follows the other grid's current
// object (state 0 rows exist only then), a text column puts that object's rows first whatever its
// direction.
void ComparePictureRows(const VelmGrid::TKStringGrid* grid, const TPictures& pictures, const VelmGrid::TKGridColumnList& sorted,
                        int a, int b, int& result) {
  const int stateA = pictures.State(grid->Cells(0, a)), stateB = pictures.State(grid->Cells(0, b));
  const bool trackedA = stateA == 0, trackedB = stateB == 0;
  // Whether the picture column takes part in the sort decides if the text result passed in may
  // stand.
  bool picture = false;
  for (int i = 0; i < sorted.Count() && !picture; ++i) picture = sorted.Items(i)->Name() == QLatin1String("pic");
  if (!picture) {
    // The texts are already compared; only the tracked rows go first.
    if (trackedA != trackedB) result = trackedA ? -1 : 1;
    return;
  }
  // Starts again from zero, because the result passed in did not compare the picture column by
  // state. Columns are then tried in sort order until one of them differs.
  result = 0;
  for (int i = 0; i < sorted.Count() && result == 0; ++i) {
    const VelmGrid::TKGridColumn* c = sorted.Items(i);
    const bool descending = c->SortOrder() == VelmGrid::TColumnSorting::csDsc;
    if (c->Name() == QLatin1String("pic")) {
      // A tracked row (0) against a free one (2) gives -2 and goes first; descending turns this
      // into 2, so the free row goes first.
      result = stateA - stateB;
      if (descending) result = -result;
    } else if (trackedA != trackedB) {
      // Not negated for a descending column, so the tracked rows stay on top in both directions.
      // The non-zero result also ends the loop before the texts are compared.
      result = trackedA ? -1 : 1;
    } else {
      result = VelmGrid::CompareTextAscii(c->GetValue(a), c->GetValue(b));
      if (descending) result = -result;
    }
  }
}

// The central lists the window shows, read when empty; a server-library error is shown.
void LoadAssignCentralLists() {
  TCentralLists& g = CentralLists();
  // One try covers all the reads, so the first server-library error skips the lists after it.
  // Those still have a count of 0, and the next call, for example after a reconnect, tries them
  // again.
  try {
    if (g.ResidentDeviceProfiles && g.ResidentDeviceProfiles->Count() == 0) g.ResidentDeviceProfiles->Velm_GetDeviceProfileList();
    if (g.ResidentDevices && g.ResidentDevices->Count() == 0) g.ResidentDevices->Velm_GetResidentDeviceList();
    // The profile names of the user columns.
    if (g.VelmUserProfiles && g.VelmUserProfiles->Count() == 0) g.VelmUserProfiles->Velm_GetUserProfileList();
    if (g.VelmAdminProfiles && g.VelmAdminProfiles->Count() == 0) g.VelmAdminProfiles->Velm_GetAdminProfileList();
    if (g.VelmPagingProfiles && g.VelmPagingProfiles->Count() == 0) g.VelmPagingProfiles->Velm_GetPagingProfileList();
    if (g.VelmCallRecProfiles && g.VelmCallRecProfiles->Count() == 0) g.VelmCallRecProfiles->Velm_GetCallRecProfileList();
    if (g.CustomPropNames && g.CustomPropNames->Count() == 0) g.CustomPropNames->Velm_GetCustomPropNames();
    if (g.VelmUsers && g.VelmUsers->Count() == 0) g.VelmUsers->Velm_GetUserList();
    if (g.UserDevAssocs && g.UserDevAssocs->Count() == 0) g.UserDevAssocs->Velm_GetUserDevAssList();
  } catch (const EVelmDllException& e) {
    ShowError(e.Message());
  }
}
// Looks at dbID alone, unlike IsNullPropertyId: {0, -1} is the "no object" value used throughout
// this window, while {0, 0} is not null here.
bool NullId(const DB_ID& a) { return a.dbID == -1; }

// The record a grid column stands for, while the list still holds it (compared, not read).
TColRec* ListedRecord(const TColList& list, const void* data) {
  // A null pointer ends the loop at once, so a column without a record and a column whose record
  // has been deleted both give null. Comparing addresses avoids reading through a pointer that may
  // be stale.
  for (int i = 0; data && i < list.Count(); ++i)
    if (list.GetCol(i) == data) return list.GetCol(i);
  return nullptr;
}

}  // namespace user_dev_assign_detail

// Builds the widgets, the callbacks and empty column lists; Open brings the options, the stored
// columns and the data. The bus registration stands at the end, when the grids, lists and actions
// that event uses exist.
TfrmUserDevAssign::TfrmUserDevAssign(QWidget* parent) : QWidget(parent) {
  namespace D = user_dev_assign_detail;
  setObjectName(QStringLiteral("frmUserDevAssign"));
  setWindowTitle(QStringLiteral("Assignment"));
  // Closing deletes the window, and that runs the destructor which writes the columns and the
  // placement.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* outer = new QVBoxLayout(this);
  Splitter = new QSplitter(Qt::Horizontal, this);
  outer->addWidget(Splitter, 1);
  // Builds one half of the window and hands its widgets back through the reference parameters, so
  // both halves get the same structure.
  auto side = [this](const char* label, const char* track, const char* hint, const QStringList& tabs, QLabel*& lbl,
                     QCheckBox*& box, QLineEdit*& filter, QTabBar*& tabBar, VelmGrid::TVelmStringGrid*& grid,
                     const char* gridName) {
    auto* w = new QWidget(Splitter);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout;
    lbl = new QLabel(QString::fromLatin1(label), w);
    box = new QCheckBox(QString::fromLatin1(track), w);
    filter = new QLineEdit(w);
    filter->setClearButtonEnabled(true);
    filter->setToolTip(QString::fromLatin1(hint));
    filter->setPlaceholderText(QString::fromLatin1(hint));
    head->addWidget(lbl);
    head->addWidget(box);
    head->addStretch(1);
    head->addWidget(filter);
    l->addLayout(head);
    tabBar = new QTabBar(w);
    // The tab order has to follow TAssignFilter (0 all, 1 assigned, 2 free), because UserFilter
    // and DeviceFilter cast the tab index straight to it.
    for (const QString& t : tabs) tabBar->addTab(t);
    l->addWidget(tabBar);
    grid = new VelmGrid::TVelmStringGrid(w);
    grid->setObjectName(QString::fromLatin1(gridName));
    grid->SetGridOptions(grid->GridOptions() | VelmGrid::goRowSelect | VelmGrid::goColSizing);
    lbl->setBuddy(grid);
    l->addWidget(grid, 1);
    return w;
  };
  QWidget* users = side("&Users", "&Track Devices", "User Filter",
                        {QStringLiteral("Sho&w All Users"), QStringLiteral("Show Ass&igned"), QStringLiteral("Show Fr&ee")},
                        lblUsers, chbTrackDevices, edUserFilter, tcUsers, sgUsers, "sgUsers");
  frameNetworkFilter = new TVelmnetworkFilter(users);
  frameNetworkFilter->setObjectName(QStringLiteral("frameNetworkFilter"));
  // Index 1 puts the frame between the heading row, which is item 0, and the tab bar. The cast
  // relies on side giving its widget a QVBoxLayout.
  static_cast<QVBoxLayout*>(users->layout())->insertWidget(1, frameNetworkFilter);
  QWidget* devices = side("&Devices", "Trac&k Users", "Device Filter",
                          {QStringLiteral("Show A&ll Devices"), QStringLiteral("Show Assi&gned"), QStringLiteral("Show Fr&ee")},
                          lblDevices, chbTrackUsers, edDeviceFilter, tcDevices, sgDevices, "sgDevices");
  devices->setMinimumWidth(286);
  Splitter->setChildrenCollapsible(false);
  Splitter->setSizes({317, 400});
  chbTrackDevices->setObjectName(QStringLiteral("chbTrackDevices"));
  chbTrackUsers->setObjectName(QStringLiteral("chbTrackUsers"));
  edUserFilter->setObjectName(QStringLiteral("edUserFilter"));
  edDeviceFilter->setObjectName(QStringLiteral("edDeviceFilter"));
  tcUsers->setObjectName(QStringLiteral("tcUsers"));
  tcDevices->setObjectName(QStringLiteral("tcDevices"));

  auto* buttons = new QHBoxLayout;
  auto button = [&](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromLatin1(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    buttons->addWidget(b);
    return b;
  };
  btnAssign = button("btnAssign", "&Assign");
  btnFree = button("btnFree", "&Free");
  buttons->addStretch(1);
  btnColumns = button("btnColumns", "C&olumns");
  btnSave = button("btnSave", "A&pply");
  btnCloseCancel = button("btnCloseCancel", "&Close");
  outer->addLayout(buttons);
  aAssign = new QAction(QStringLiteral("&Assign"), this);
  aAssign->setObjectName(QStringLiteral("aAssign"));
  aFree = new QAction(QStringLiteral("&Free"), this);
  aFree->setObjectName(QStringLiteral("aFree"));
  connect(aAssign, &QAction::triggered, this, [this] { Assign(); });
  connect(aFree, &QAction::triggered, this, [this] { Free(); });
  // The button goes through the action, and QAction::trigger does nothing while the action is
  // disabled, so one enabled state governs both.
  connect(btnAssign, &QPushButton::clicked, aAssign, &QAction::trigger);
  connect(btnFree, &QPushButton::clicked, aFree, &QAction::trigger);
  connect(btnSave, &QPushButton::clicked, this, [this] { Apply(); });
  aColumns = new QAction(QStringLiteral("C&olumns"), this);
  aColumns->setObjectName(QStringLiteral("aColumns"));
  connect(aColumns, &QAction::triggered, this, [this] { ColumnsDialog(); });
  connect(btnColumns, &QPushButton::clicked, aColumns, &QAction::trigger);
  connect(btnCloseCancel, &QPushButton::clicked, this, [this] { CloseClicked(); });
  // Uses clicked and not toggled: clicked comes from the user, so the setChecked calls in Open,
  // TrackChanged and the locate methods do not come back here.
  connect(chbTrackDevices, &QCheckBox::clicked, this, [this](bool on) { TrackChanged(on ? aftDevices : aftNothing); });
  connect(chbTrackUsers, &QCheckBox::clicked, this, [this](bool on) { TrackChanged(on ? aftUsers : aftNothing); });
  // currentChanged is also sent when code moves the tab. Open holds it off with FFilling and
  // TabsForTracking with a signal blocker.
  connect(tcUsers, &QTabBar::currentChanged, this, [this] { FilterChanged(true); });
  connect(tcDevices, &QTabBar::currentChanged, this, [this] { FilterChanged(false); });
  connect(edUserFilter, &QLineEdit::textChanged, this, [this] { FilterChanged(true); });
  connect(edDeviceFilter, &QLineEdit::textChanged, this, [this] { FilterChanged(false); });
  frameNetworkFilter->OnChange = [this](QObject*) { FilterChanged(true); };
  // The object of the selected row is taken now: the row may hold another one once the queued
  // tracking runs.
  sgUsers->OnSelectCell = [this](QObject*, int, int row, bool&) {
    // Refills and SelectRowOf move the current row themselves; without this test each of those
    // moves would queue another refill of the opposite grid.
    if (FFilling) return;
    const DB_ID user = UserIdOfRow(row);
    // Queued so that the refill does not run inside the grid's own selection callback. With this
    // as the context object, Qt drops the call if the window is destroyed first. The track kind is
    // read when the call runs, so a box switched off in between is respected.
    QMetaObject::invokeMethod(this, [this, user] {
      if (TrackKind() == aftDevices && !user_dev_assign_detail::NullId(user)) DevicesTrack(user);
      RefreshActions();
    }, Qt::QueuedConnection);
  };
  sgDevices->OnSelectCell = [this](QObject*, int, int row, bool&) {
    if (FFilling) return;
    const DB_ID device = DeviceIdOfRow(row);
    QMetaObject::invokeMethod(this, [this, device] {
      if (TrackKind() == aftUsers && !user_dev_assign_detail::NullId(device)) UsersTrack(device);
      RefreshActions();
    }, Qt::QueuedConnection);
  };
  // The model calls this when the device already has users. The argument carries the last choice
  // in and the new one out, and Cancel leaves it unchanged.
  Confirm = [this](int& choice) {
    TdlgUserDevAssignConfirm dlg(this);
    dlg.InitDialog(choice);
    if (qtvcl::DialogRunner::ExecModal(&dlg) != QDialog::Accepted) return false;
    choice = dlg.ChoiceIndex();
    return true;
  };
  EditColumns = [this](TColList& users, TColList& devices) {
    TfrmUsersDevicesCols dlg(this);
    return dlg.Execute(users, devices);
  };
  StartDrag = [this](const DB_ID& device) {
    auto* drag = new QDrag(sgDevices);
    auto* data = new QMimeData;
    // The id travels as text and is read back with StrToDB_ID in eventFilter, so the two
    // conversions have to stay a pair.
    data->setData(QLatin1String(D::kDeviceDragMime), DB_IDToStr(device).toLatin1());
    drag->setMimeData(data);
    // exec returns when the drag has ended, so eventFilter can keep DragDevId set around this
    // call.
    drag->exec(Qt::LinkAction);
  };
  // The jumps to the windows of devices and users.
  pmDevices = new QMenu(this);
  pmDevices->setObjectName(QStringLiteral("pmDevices"));
  aShowDeviceStatus = pmDevices->addAction(QStringLiteral("Show Device Status"));
  aShowDeviceStatus->setObjectName(QStringLiteral("aShowDeviceStatus"));
  aShowManagedDevices = pmDevices->addAction(QStringLiteral("Show Managed Devices"));
  aShowManagedDevices->setObjectName(QStringLiteral("aShowManagedDevices"));
  pmUsers = new QMenu(this);
  pmUsers->setObjectName(QStringLiteral("pmUsers"));
  aShowUsers = pmUsers->addAction(QStringLiteral("Show Users"));
  aShowUsers->setObjectName(QStringLiteral("aShowUsers"));
  connect(aShowDeviceStatus, &QAction::triggered, this, [this] { ShowDeviceStatus(); });
  connect(aShowManagedDevices, &QAction::triggered, this, [this] { ShowManagedDevices(); });
  connect(aShowUsers, &QAction::triggered, this, [this] { ShowUsersWindow(); });
  sgDevices->OnContextPopup = [this](QObject*, int x, int y) {
    // The states are refreshed before the menu opens, so that its entries fit the row that is
    // current now.
    RefreshActions();
    pmDevices->popup(QPoint(x, y));
  };
  sgUsers->OnContextPopup = [this](QObject*, int x, int y) {
    RefreshActions();
    pmUsers->popup(QPoint(x, y));
  };
  // Sorting by a header click keeps the current object (refills sort on their own).
  sgUsers->OnBeforeSort = [this](QObject*) {
    // The sort moves rows, so the object is remembered by id before it starts. One field serves
    // both grids because AfterHeaderSort takes the value and resets it right after the sort.
    if (!FFilling) FSortKept = CurrentUserId();
  };
  sgUsers->AfterSort = [this](QObject*) {
    if (!FFilling) AfterHeaderSort(sgUsers);
  };
  sgDevices->OnBeforeSort = [this](QObject*) {
    if (!FFilling) FSortKept = CurrentDeviceId();
  };
  sgDevices->AfterSort = [this](QObject*) {
    if (!FFilling) AfterHeaderSort(sgDevices);
  };
  // The picture column sorts by state, the tracked rows first; while tracking, the rows of the
  // tracked object are bold. Picture cells keep the grid's background, the current row's too.
  for (VelmGrid::TVelmStringGrid* grid : {sgUsers, sgDevices}) {
    // The callbacks below capture this reference. It stays valid after the constructor because it
    // names one of two constants with static storage.
    const D::TPictures& pictures = grid == sgUsers ? D::kUserPictures : D::kDevicePictures;
    grid->OnCompareRows = [grid, &pictures](const VelmGrid::TKGridColumnList& sorted, int a, int b, int& result) {
      D::ComparePictureRows(grid, pictures, sorted, a, b, result);
    };
    grid->OnGetCellProps = [grid, &pictures](QObject*, int col, int row, VelmGrid::TKCellProperties& props) {
      if (row >= 0 && row < grid->RowCount() && props.Font && pictures.State(grid->Cells(0, row)) == 0)
        props.Font->Font.setBold(true);
      // col counts the visible columns, so the picture column is recognised by its name and not by
      // a fixed index.
      const VelmGrid::TKGridColumnList& shown = grid->VisibleColumns();
      if (col >= 0 && col < shown.Count() && shown.Items(col)->Name() == QLatin1String("pic")) {
        props.Color = grid->Color();
        if (props.Font) props.Font->Color = grid->GridFont().Color;
      }
    };
  }
  // A device row dragged onto a user row assigns it.
  sgDevices->viewport()->installEventFilter(this);
  // Mouse and drag events of a scrolling widget arrive at its viewport, which is why the filter
  // sits there and not on the grid. Without setAcceptDrops Qt would deliver no drag events to the
  // user side.
  sgUsers->viewport()->installEventFilter(this);
  sgUsers->viewport()->setAcceptDrops(true);
  // The records in these lists are what the grid columns point to through Data, so deleting a
  // record leaves such a pointer stale until the columns are rebuilt.
  FUsrColList = std::make_unique<TColList>(true);
  FDevColList = std::make_unique<TColList>(true);
  BuildColumns();
  qtvcl::MessageBus::RegisterWindow(this);
  (void)D::kAssignFormRegistered;
}

TfrmUserDevAssign::~TfrmUserDevAssign() {
  // An exception leaving a destructor ends the program, so a failed write of the settings is
  // dropped.
  try {
    // Has to run first: widths and sort orders changed in the grids live in the grid columns until
    // they are copied into the records written below.
    StoreGridsIntoLists();
    WriteOrderedVelmGridState(sgUsers, *FUsrColList, false);
    WriteOrderedVelmGridState(sgDevices, *FDevColList, false);
    SaveFormPlacement(this);
    SafeWriteIntegerSetting(QStringLiteral("frmUserDevAssign"), QStringLiteral("UserPanelWidth"), Splitter->sizes().value(0));
  } catch (const std::exception&) {
  }
}

bool TfrmUserDevAssign::GroupMember() const {
  // If the role cannot be read, the window behaves as outside a group and leaves the network
  // columns out.
  try {
    return GetGroupRole() != 0;
  } catch (...) {
    return false;
  }
}

// Brings the stored columns in line with the columns there are now: outdated records go, missing
// built-in ones are added at the end, then the custom properties. Order, width and visibility of
// the surviving records are kept. Grid columns may point to deleted records afterwards, so a
// rebuild has to follow.
void TfrmUserDevAssign::MergeUserColListWithWholeData() {
  namespace D = user_dev_assign_detail;
  TColList& l = *FUsrColList;
  const QStringList& builtIn = UsersBuiltInColumns();
  const TVelmCustomProperties* props = CentralLists().CustomPropNames;
  // Runs backwards because Delete moves the later records down; going forwards would skip the one
  // after each deletion.
  for (int i = l.Count() - 1; i >= 0; --i) {
    const TColRec* r = l.GetCol(i);
    const bool custom = !D::IsNullPropertyId(r->PropertyID);
    // A custom column stays while its property still exists, a built-in one while its name is
    // still known. Without a list of properties all custom columns go.
    if (custom ? !(props && props->GetCustomPropById(r->PropertyID)) : !builtIn.contains(r->Name)) l.Delete(i);
  }
  for (const QString& name : builtIn) {
    // The property id is tested along with the name, so a custom property that happens to be
    // called like a built-in column does not hide that the built-in one is missing.
    bool present = false;
    for (int i = 0; i < l.Count() && !present; ++i)
      present = D::IsNullPropertyId(l.GetCol(i)->PropertyID) && l.GetCol(i)->Name == name;
    if (present) continue;
    bool shown = false;
    for (const char* s : D::kUserColumnsShown) shown = shown || name == QLatin1String(s);
    l.GetCol(l.AddColumn(name, shown, DB_ID{0, -1}))->Width = D::kUserColumnWidth;
  }
  for (int k = 0; props && k < props->Count(); ++k) {
    const TVelmCustomProperty* p = props->CustomPropObjects(k);
    // Custom columns are matched by id, so a renamed property keeps its place and width and just
    // gets the new name. A new one starts hidden.
    const int at = l.IndexById(p->PropertyId);
    if (at < 0) l.GetCol(l.AddColumn(p->PropertyName(), false, p->PropertyId))->Width = D::kUserColumnWidth;
    else l.GetCol(at)->Name = p->PropertyName();
  }
}

// Same job for the device columns, which have fixed ids instead of names: {0, 5} or a null id is
// deleted, a missing id from 1 to 4 is added, and the name is set anew for those present.
void TfrmUserDevAssign::MergeDevColListWithWholeData() {
  namespace D = user_dev_assign_detail;
  TColList& l = *FDevColList;
  for (int i = l.Count() - 1; i >= 0; --i) {
    const DB_ID id = l.GetCol(i)->PropertyID;
    if (D::IsNullPropertyId(id) || id.dbID < 1 || id.dbID > D::kDeviceColumnCount) l.Delete(i);
  }
  for (int id = 1; id <= D::kDeviceColumnCount; ++id) {
    const int at = l.IndexById(DB_ID{0, id});
    const QString name = TResidentDevice::GetDisplayPropertyNameById(id);
    if (at >= 0) {
      l.GetCol(at)->Name = name;
      continue;
    }
    bool shown = false;
    for (int s : D::kDeviceColumnsShown) shown = shown || s == id;
    l.GetCol(l.AddColumn(name, shown, DB_ID{0, id}))->Width = D::kDeviceColumnWidth;
  }
}

// One grid's columns: the picture column, then each visible record in list order (the network
// columns only in a group); the sort sequence is kept by record.
void TfrmUserDevAssign::BuildGridColumns(VelmGrid::TVelmStringGrid* grid, TColList& list, bool users) {
  namespace D = user_dev_assign_detail;
  // Notes the sort sequence as record pointers, because the grid columns themselves are about to
  // be deleted while the records remain. The picture column has no record and is passed over.
  std::vector<const TColRec*> sequence;
  for (int i = 0; i < grid->SortedColumns().Count(); ++i)
    if (const auto* r = static_cast<const TColRec*>(grid->SortedColumns().Items(i)->Data)) sequence.push_back(r);
  const bool autoSort = grid->AutoSort();
  // Auto sort is off during the rebuild so that no sort meets half-built columns. The sorted list
  // is emptied before the columns, as it refers to them.
  grid->SetAutoSort(false);
  grid->SortedColumnsRef().Clear();
  grid->SetRowCount(0);
  grid->Columns()->Clear();
  VelmGrid::TKGridColumn* pic = grid->Columns()->Add();
  pic->SetName(QStringLiteral("pic"));
  pic->SetWidth(30);
  const bool member = GroupMember();
  for (int i = 0; i < list.Count(); ++i) {
    TColRec* r = list.GetCol(i);
    // A network column left out here keeps its record, so it returns in its place once the system
    // is in a group.
    if (!r->Visible() || (users && !member && D::IsGroupColumn(r->Name))) continue;
    VelmGrid::TKGridColumn* c = grid->Columns()->Add();
    c->SetName(r->Name);
    c->SetCaption(r->Name);
    c->SetWidth(r->Width);
    c->Data = r;
    c->SetSortOrder(r->SortOrder);
  }
  // Restores the old sequence, starting at index 1 to pass the picture column. Columns that are
  // now hidden or no longer sorted fall out.
  for (const TColRec* r : sequence)
    for (int i = 1; i < grid->Columns()->Count(); ++i)
      if (grid->Columns()->Items(i)->Data == r && grid->Columns()->Items(i)->SortOrder() != VelmGrid::TColumnSorting::csNone)
        grid->SortedColumnsRef().Append(grid->Columns()->Items(i));
  // With no sequence left, for example at the first build, the sorted columns are taken from left
  // to right: sort orders on the second and fourth column give the second as first key.
  if (grid->SortedColumns().Count() == 0)
    for (int i = 1; i < grid->Columns()->Count(); ++i)
      if (grid->Columns()->Items(i)->SortOrder() != VelmGrid::TColumnSorting::csNone)
        grid->SortedColumnsRef().Append(grid->Columns()->Items(i));
  // A sort started by switching auto sort back on must not be taken for a header click by
  // OnBeforeSort and AfterSort.
  FFilling = true;
  grid->SetAutoSort(autoSort);
  FFilling = false;
}

// Leaves both grids without rows, so the callers that show data have to fill them afterwards.
void TfrmUserDevAssign::BuildColumns() {
  FFilling = true;
  BuildGridColumns(sgUsers, *FUsrColList, true);
  BuildGridColumns(sgDevices, *FDevColList, false);
  FFilling = false;
}

// Copies widths and sort orders from the grids into the records; order and visibility already live
// in the lists. It has to come before a merge, a rebuild or the columns dialog, or the widths the
// user has dragged would be lost.
void TfrmUserDevAssign::StoreGridsIntoLists() {
  namespace D = user_dev_assign_detail;
  for (VelmGrid::TVelmStringGrid* g : {sgUsers, sgDevices})
    for (int i = 1; i < g->Columns()->Count(); ++i) {
      VelmGrid::TKGridColumn* c = g->Columns()->Items(i);
      // A record merged away since the grid was built is not written to.
      if (auto* r = D::ListedRecord(g == sgUsers ? *FUsrColList : *FDevColList, c->Data)) {
        r->Width = c->Width();
        r->SortOrder = c->SortOrder();
      }
    }
}

void TfrmUserDevAssign::RefreshAllGridsAndData() {
  // Read before the id lists are cleared, since afterwards both calls return the null id and the
  // selection could not be restored.
  const DB_ID user = CurrentUserId(), device = CurrentDeviceId();
  StoreGridsIntoLists();
  FFilling = true;
  // With FDeviceIds empty, ShowUsers does not refill the devices by itself while tracking, so they
  // are filled once, by the call below.
  FUserIds.clear();
  FDeviceIds.clear();
  BuildColumns();
  FFilling = false;
  ShowUsers(user, device);
  ShowDevices(user, device);
}

void TfrmUserDevAssign::ColumnsDialog() {
  namespace D = user_dev_assign_detail;
  StoreGridsIntoLists();
  // Outside a group the network columns stay out of the dialog and keep their places.
  TColList users(false), devices(false);
  // Remembers each left-out column with its index in the full list, so that it can be put back at
  // the same place.
  std::vector<std::pair<int, TColRec*>> kept;
  const bool member = GroupMember();
  for (int i = 0; i < FUsrColList->Count(); ++i) {
    TColRec* r = FUsrColList->GetCol(i);
    if (!member && D::IsGroupColumn(r->Name)) kept.emplace_back(i, r);
    else users.Add(r);
  }
  for (int i = 0; i < FDevColList->Count(); ++i) devices.Add(FDevColList->GetCol(i));
  // The dialog may reorder the records and change them, but has to return as many as it got: the
  // loops below take one for each free place. Without an EditColumns function this counts as
  // Cancel.
  const bool accepted = EditColumns && EditColumns(users, devices);
  // The records go back to their own lists, in the order chosen (the kept ones in their places).
  auto restore = [](TColList& target, const std::vector<TColRec*>& records) {
    for (size_t i = 0; i < records.size(); ++i) {
      // Ownership is switched off for the exchange, because the record being replaced is still
      // needed at another place and must not be deleted with its slot. FList is then set back to
      // the owning list.
      target.SetOwnsObjects(false);
      target.SetCol(int(i), records[i]);
      target.SetOwnsObjects(true);
      records[i]->FList = &target;
    }
    target.RefreshVisibleItems();
  };
  std::vector<TColRec*> userOrder, deviceOrder;
  size_t next = 0;
  // Merges the chosen order around the kept places. For A, Home Velm, B outside a group the dialog
  // sees A, B; if it returns B, A, the result is B, Home Velm, A.
  for (int i = 0; i < FUsrColList->Count(); ++i) {
    auto k = std::find_if(kept.begin(), kept.end(), [i](const auto& p) { return p.first == i; });
    userOrder.push_back(k != kept.end() ? k->second
                        : accepted     ? users.GetCol(int(next++))
                                       : FUsrColList->GetCol(i));
  }
  for (int i = 0; i < FDevColList->Count(); ++i) deviceOrder.push_back(accepted ? devices.GetCol(i) : FDevColList->GetCol(i));
  // Also runs after Cancel, since the records were added to two local lists that end with this
  // method and have to refer to their own lists again.
  restore(*FUsrColList, userOrder);
  restore(*FDevColList, deviceOrder);
  if (!accepted) return;
  RefreshAllGridsAndData();
}

// The order matters here: lists, options and tabs, stored columns, merge, grid columns, sort
// sequence and finally the rows. Each step uses what the ones before it have set up.
void TfrmUserDevAssign::Open() {
  namespace D = user_dev_assign_detail;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  D::LoadAssignCentralLists();
  QApplication::restoreOverrideCursor();
  {
    // Keeps the tab changes below from reaching FilterChanged, which would save options and fill
    // grids that have no columns yet.
    FFilling = true;
    // A stored value outside the enum counts as 0: a track kind of 7 becomes aftNothing, and a
    // filter of 7 becomes afAll.
    const int track = D::AssignOption(Options().optUserDeviceFormTrackKind, aftUsers);
    chbTrackDevices->setChecked(track == aftDevices);
    chbTrackUsers->setChecked(track == aftUsers);
    tcUsers->setCurrentIndex(D::AssignOption(Options().optUserDeviceUsrFilter, afFree));
    tcDevices->setCurrentIndex(D::AssignOption(Options().optUserDeviceDevFilter, afFree));
    // Follows the check boxes and tabs, because it removes the third tab while tracking and moves
    // a stored afFree to afAll.
    TabsForTracking();
    const int width = SafeReadIntegerSetting(QStringLiteral("frmUserDevAssign"), QStringLiteral("UserPanelWidth"));
    Splitter->setSizes({width > 0 ? width : 317, 400});
    // The column lists as last left, brought up to the properties there are now.
    try {
      ReadOrderedVelmGridState(sgUsers, *FUsrColList);
      ReadOrderedVelmGridState(sgDevices, *FDevColList);
    } catch (const std::exception&) {
      // Both lists are emptied if either read fails, so no half-read state is left; the merges
      // below then build the default columns.
      FUsrColList->Clear();
      FDevColList->Clear();
    }
    MergeUserColListWithWholeData();
    MergeDevColListWithWholeData();
    BuildColumns();
    // The sequence refers to grid columns, so it can be read once BuildColumns has created them.
    ReadVelmGridSortSeq(sgUsers);
    ReadVelmGridSortSeq(sgDevices);
    FFilling = false;
  }
  InitDataLoad();
  ReadFormPlacement(this, false);
}

// Starts again from the central list, which drops unsaved changes. Open, the Cancel button and a
// reconnect use it. The ids are read first so that the refills can return to the same rows.
void TfrmUserDevAssign::InitDataLoad() {
  const DB_ID user = CurrentUserId(), device = CurrentDeviceId();
  if (TVelmUserDevAssList* central = CentralLists().UserDevAssocs) FModel.Load(*central);
  try {
    // If the filter frame cannot load, the grids are still filled.
    frameNetworkFilter->Load(0);
  } catch (const std::exception&) {
  }
  ShowUsers(user, device);
  ShowDevices(user, device);
}

// QTabBar reports -1 when no tab is current, which is treated as afAll.
TAssignFilter TfrmUserDevAssign::UserFilter() const { return TAssignFilter(std::max(0, tcUsers->currentIndex())); }
TAssignFilter TfrmUserDevAssign::DeviceFilter() const { return TAssignFilter(std::max(0, tcDevices->currentIndex())); }

TAssignFormTracking TfrmUserDevAssign::TrackKind() const {
  // The check boxes themselves hold the track kind; there is no second copy that could disagree
  // with them.
  return chbTrackDevices->isChecked() ? aftDevices : chbTrackUsers->isChecked() ? aftUsers : aftNothing;
}

// The texts of a user's visible columns; the assigned devices as the working copy has them.
QStringList TfrmUserDevAssign::UserCells(const TVelmUser* u, const std::vector<const TColRec*>& columns,
                                         const std::vector<QString>* assigned) const {
  // Gives one text for each column, an empty one for a missing record too, because ShowUsers
  // writes text c into grid column c + 1 and a gap would shift the rest.
  QStringList cells;
  cells.reserve(qsizetype(columns.size()));
  for (const TColRec* r : columns) {
    if (!r) cells << QString();
    else if (!user_dev_assign_detail::IsNullPropertyId(r->PropertyID)) cells << u->GetCustomFieldById(r->PropertyID);
    else if (r->Name == QLatin1String("Assigned Device(s)")) cells << (assigned ? assigned->front() : QString());
    else cells << u->GetMandatoryFieldByName(r->Name);
  }
  return cells;
}

namespace user_dev_assign_detail {
// The records of a grid's columns after the picture column (null for one merged away).
std::vector<const TColRec*> ShownRecords(const VelmGrid::TVelmStringGrid* grid, const TColList& list) {
  std::vector<const TColRec*> records;
  for (int i = 1; i < grid->Columns()->Count(); ++i) records.push_back(ListedRecord(list, grid->Columns()->Items(i)->Data));
  return records;
}
bool AnyCellContains(const QStringList& cells, const QString& text) {
  for (const QString& c : cells)
    if (c.contains(text, Qt::CaseInsensitive)) return true;
  return false;
}
}  // namespace user_dev_assign_detail

// The k-th object associated with the tracked one (working copy order) to row k, when listed.
void TfrmUserDevAssign::BringTrackedToTop(VelmGrid::TVelmStringGrid* grid, const std::vector<DB_ID>& associated,
                                          bool sortFirst) {
  // Relies on each row's data moving along with the row, both in Sort and in ExchangeRows, since
  // the ids are looked up through it.
  if (sortFirst && grid->SortedColumns().Count() > 0) grid->Sort();
  // k counts the ids found, so an id hidden by a filter leaves no gap. Rows A B C D with C, X, A
  // associated and X not listed become C B A D, then C A B D.
  int k = 0;
  for (const DB_ID& id : associated) {
    for (int row = 0; row < grid->RowCount(); ++row) {
      const DB_ID at = grid == sgUsers ? UserIdOfRow(row) : DeviceIdOfRow(row);
      if (!user_dev_assign_detail::SameId(at, id)) continue;
      if (row != k) grid->ExchangeRows(row, k);
      ++k;
      break;
    }
  }
}

// Refills the user grid. The parameter user is the row to select again; device is the tracked
// object whose users go on top in aftUsers mode. Rows are gathered first and written afterwards,
// so the grid gets its final row count in one step.
void TfrmUserDevAssign::ShowUsers(const DB_ID& user, const DB_ID& device) {
  namespace D = user_dev_assign_detail;
  FFilling = true;
  sgUsers->SetRowCount(0);
  FUserIds.clear();
  const TVelmUserList* users = CentralLists().VelmUsers;
  const int home = frameNetworkFilter->HomeSystem();
  const QString quick = edUserFilter->text();
  // The glyphs follow the device that is current in the other grid, which need not be the device
  // passed in.
  const DB_ID pictureDevice = CurrentDeviceId();
  const D::TLinkSets links(FModel.Edited(), nullptr, &pictureDevice);
  const std::vector<const TColRec*> columns = D::ShownRecords(sgUsers, *FUsrColList);
  // The counting below goes through all associations, so it is done just when the column is shown.
  bool wantsAssigned = false;
  for (const TColRec* r : columns) wantsAssigned = wantsAssigned || (r && r->Name == QLatin1String("Assigned Device(s)"));
  // "Assigned Device(s)" as the working copy has them: the device type, or how many.
  std::unordered_map<quint64, std::vector<QString>> assigned;
  if (wantsAssigned) {
    std::unordered_map<quint64, int> count;
    std::unordered_map<quint64, DB_ID> first;
    const TVelmUserDevAssList& l = FModel.Edited();
    for (int i = 0; i < l.Count(); ++i) {
      const quint64 key = D::IdKey(l[i].UserId);
      // The counter is still 0 at a user's first link, so that device is noted, and later links
      // merely raise the count.
      if (count[key]++ == 0) first[key] = l[i].DeviceID;
    }
    const TResidentDeviceList* devices = CentralLists().ResidentDevices;
    for (const auto& [key, n] : count) {
      const TResidentDevice* d = n == 1 && devices ? devices->DevicesById(first[key]) : nullptr;
      // Two or more links give a text such as "Multiple: 2", a single one gives the type of its
      // device. A device missing from the central list gets the fixed text.
      assigned[key] = {n > 1 ? QStringLiteral("Multiple: %1").arg(n) : d ? d->DeviceType() : QStringLiteral("<unkown>")};
    }
  }
  // Stands in for users without an association, so that UserCells finds an element to read.
  static const std::vector<QString> kNone{QString()};
  std::vector<std::pair<const TVelmUser*, QStringList>> shown;
  for (int i = 0; users && i < users->Count(); ++i) {
    const TVelmUser* u = users->VelmUsers(i);
    if (u->InternalObjectState() == iosDeleted) continue;
    if (home != TVelmnetworkFilter::kAllSystems && u->HomeSystem != home) continue;
    if (!D::TLinkSets::Passes(links.Users, u->UserId, UserFilter())) continue;
    auto a = assigned.find(D::IdKey(u->UserId));
    QStringList cells = UserCells(u, columns, a != assigned.end() ? &a->second : &kNone);
    // The quick filter searches the texts of the shown columns, so hiding a column also takes its
    // content out of the search.
    if (!quick.isEmpty() && !D::AnyCellContains(cells, quick)) continue;
    shown.emplace_back(u, std::move(cells));
  }
  sgUsers->BeginUpdate();
  sgUsers->SetRowCount(int(shown.size()));
  FUserIds.reserve(shown.size());
  for (size_t r = 0; r < shown.size(); ++r) {
    const TVelmUser* u = shown[r].first;
    FUserIds.push_back(u->UserId);
    // Stores the position in FUserIds plus one. Zero is left to mean "no data", and because the
    // value moves with the row, the id is still found after sorting.
    sgUsers->SetRowData(int(r), reinterpret_cast<void*>(quintptr(r + 1)));
    const quint64 key = D::IdKey(u->UserId);
    const int state = TrackKind() == aftUsers && links.Tracked.count(key) ? 0 : links.Users.count(key) ? 1 : 2;
    sgUsers->SetCell(0, int(r), D::kUserPictures.Of(state));
    for (qsizetype c = 0; c < shown[r].second.size(); ++c) sgUsers->SetCell(int(c) + 1, int(r), shown[r].second[c]);
  }
  sgUsers->EndUpdate();
  // Sorting comes before the tracked rows are brought up, since a later sort would scatter them
  // again.
  if (sgUsers->SortedColumns().Count() > 0) sgUsers->Sort();
  const bool trackedToTop = TrackKind() == aftUsers && !D::NullId(device);
  if (trackedToTop) BringTrackedToTop(sgUsers, FModel.Edited().GetUserIdsByDevID(device), false);
  FFilling = false;
  // While tracking, the first associated user is at row 0 and becomes current; otherwise the
  // former user is looked up again.
  if (!shown.empty()) SelectRowOf(sgUsers, trackedToTop ? UserIdOfRow(0) : user);
  // In aftDevices mode the current user may have changed, so the devices have to follow. An empty
  // FDeviceIds means that the caller fills them itself or that none are listed.
  if (TrackKind() == aftDevices && !FDeviceIds.empty()) ShowDevices(CurrentUserId(), DB_ID{0, -1});
  RefreshActions();
}

// Counterpart of ShowUsers for the devices, with user as the tracked object. It must not call
// ShowUsers, which calls this method and would start an endless round.
void TfrmUserDevAssign::ShowDevices(const DB_ID& user, const DB_ID& device) {
  namespace D = user_dev_assign_detail;
  FFilling = true;
  sgDevices->SetRowCount(0);
  FDeviceIds.clear();
  const TResidentDeviceList* devices = CentralLists().ResidentDevices;
  const QString quick = edDeviceFilter->text();
  const DB_ID pictureUser = CurrentUserId();
  const D::TLinkSets links(FModel.Edited(), &pictureUser, nullptr);
  const std::vector<const TColRec*> columns = D::ShownRecords(sgDevices, *FDevColList);
  std::vector<std::pair<const TResidentDevice*, QStringList>> shown;
  for (int i = 0; devices && i < devices->Count(); ++i) {
    const TResidentDevice* d = devices->Devices(i);
    if (d->InternalObjectState() == iosDeleted) continue;
    if (!D::TLinkSets::Passes(links.Devices, d->GetObjectId(), DeviceFilter())) continue;
    QStringList cells;
    for (const TColRec* r : columns) cells << (r ? d->GetDisplayPropertyValueById(r->PropertyID) : QString());
    if (!quick.isEmpty() && !D::AnyCellContains(cells, quick)) continue;
    shown.emplace_back(d, std::move(cells));
  }
  sgDevices->BeginUpdate();
  sgDevices->SetRowCount(int(shown.size()));
  for (size_t r = 0; r < shown.size(); ++r) {
    const TResidentDevice* d = shown[r].first;
    FDeviceIds.push_back(d->GetObjectId());
    // Same scheme as for the users: the index into FDeviceIds plus one, which DeviceIdOfRow turns
    // back into an id.
    sgDevices->SetRowData(int(r), reinterpret_cast<void*>(quintptr(r + 1)));
    const quint64 key = D::IdKey(d->GetObjectId());
    const int state = TrackKind() == aftDevices && links.Tracked.count(key) ? 0 : links.Devices.count(key) ? 1 : 2;
    sgDevices->SetCell(0, int(r), D::kDevicePictures.Of(state));
    for (qsizetype c = 0; c < shown[r].second.size(); ++c) sgDevices->SetCell(int(c) + 1, int(r), shown[r].second[c]);
  }
  sgDevices->EndUpdate();
  if (sgDevices->SortedColumns().Count() > 0) sgDevices->Sort();
  const bool trackedToTop = TrackKind() == aftDevices && !D::NullId(user);
  if (trackedToTop) BringTrackedToTop(sgDevices, FModel.Edited().GetDevIdsByUserID(user), false);
  FFilling = false;
  if (!shown.empty()) SelectRowOf(sgDevices, trackedToTop ? DeviceIdOfRow(0) : device);
  RefreshActions();
}

void TfrmUserDevAssign::AfterHeaderSort(VelmGrid::TVelmStringGrid* grid) {
  const bool users = grid == sgUsers;
  // Takes the id noted before the sort and clears the field, so that it cannot be applied to a
  // later sort.
  const DB_ID kept = FSortKept;
  FSortKept = DB_ID{0, -1};
  FFilling = true;
  // The comparison may leave the tracked rows in another order or place, for example when sorting
  // by a descending picture column. This puts them on top in the working copy's order.
  if (users && TrackKind() == aftUsers)
    BringTrackedToTop(grid, FModel.Edited().GetUserIdsByDevID(CurrentDeviceId()), false);
  else if (!users && TrackKind() == aftDevices)
    BringTrackedToTop(grid, FModel.Edited().GetDevIdsByUserID(CurrentUserId()), false);
  FFilling = false;
  if (!user_dev_assign_detail::NullId(kept)) SelectRowOf(grid, kept);
  RefreshActions();
}

// Turns a row into an id through the row data: a value of 3 means FUserIds[2]. A row out of range
// or without data gives the null id, so callers may pass -1 from a mouse position outside the
// rows.
DB_ID TfrmUserDevAssign::UserIdOfRow(int row) const {
  if (FUserIds.empty() || row < 0 || row >= sgUsers->RowCount()) return DB_ID{0, -1};
  const quintptr k = quintptr(sgUsers->RowData(row));
  return k >= 1 && k <= FUserIds.size() ? FUserIds[k - 1] : DB_ID{0, -1};
}

DB_ID TfrmUserDevAssign::DeviceIdOfRow(int row) const {
  if (FDeviceIds.empty() || row < 0 || row >= sgDevices->RowCount()) return DB_ID{0, -1};
  const quintptr k = quintptr(sgDevices->RowData(row));
  return k >= 1 && k <= FDeviceIds.size() ? FDeviceIds[k - 1] : DB_ID{0, -1};
}

// Falls back to row 0 if the id is not listed and does not report it. A caller that needs exactly
// this object has to compare the current id afterwards, as DropOnUserRow does.
void TfrmUserDevAssign::SelectRowOf(VelmGrid::TVelmStringGrid* grid, const DB_ID& id) {
  const bool users = grid == sgUsers;
  int row = 0;
  for (int r = 0; r < grid->RowCount(); ++r)
    if (user_dev_assign_detail::SameId(users ? UserIdOfRow(r) : DeviceIdOfRow(r), id)) row = r;
  // The former value is put back instead of false, so a call from within a refill does not end the
  // guard early. As OnSelectCell is held off, callers start the tracking themselves.
  const bool filling = FFilling;
  FFilling = true;
  if ((users ? FUserIds : FDeviceIds).size() > 0) grid->SetRow(row);
  FFilling = filling;
}

DB_ID TfrmUserDevAssign::CurrentUserId() const { return UserIdOfRow(FUserIds.empty() ? -1 : sgUsers->Row()); }

DB_ID TfrmUserDevAssign::CurrentDeviceId() const { return DeviceIdOfRow(FDeviceIds.empty() ? -1 : sgDevices->Row()); }

// Selects the user and makes the device side show that user's devices, switching the tracking on
// if needed. setChecked sends no clicked signal, so TrackChanged is called by hand.
void TfrmUserDevAssign::LocateUser(const DB_ID& user) {
  SelectRowOf(sgUsers, user);
  if (!chbTrackDevices->isChecked()) {
    chbTrackDevices->setChecked(true);
    TrackChanged(aftDevices);
  } else {
    DevicesTrack(CurrentUserId());
  }
}

void TfrmUserDevAssign::LocateDevice(const DB_ID& device) {
  SelectRowOf(sgDevices, device);
  if (!chbTrackUsers->isChecked()) {
    chbTrackUsers->setChecked(true);
    TrackChanged(aftUsers);
  } else {
    // The box is already on, so refilling the users for the new current device is enough.
    UsersTrack(CurrentDeviceId());
  }
}

// Unlike LocateUser this leaves the track kind alone and refills the devices just when they
// already follow the user.
void TfrmUserDevAssign::SetCurrentUser(const DB_ID& user) {
  SelectRowOf(sgUsers, user);
  if (TrackKind() == aftDevices) DevicesTrack(CurrentUserId());
  RefreshActions();
}

void TfrmUserDevAssign::SetCurrentDevice(const DB_ID& device) {
  SelectRowOf(sgDevices, device);
  if (TrackKind() == aftUsers) UsersTrack(CurrentDeviceId());
  RefreshActions();
}

void TfrmUserDevAssign::SetTrackKind(TAssignFormTracking kind) {
  chbTrackDevices->setChecked(kind == aftDevices);
  chbTrackUsers->setChecked(kind == aftUsers);
  TrackChanged(kind);
}

// Hides the "free" tab while tracking and brings it back afterwards. The count of 3 or 2 tells
// whether it is there, so repeated calls change nothing.
void TfrmUserDevAssign::TabsForTracking() {
  const bool tracking = TrackKind() != aftNothing;
  for (QTabBar* t : {tcUsers, tcDevices}) {
    // Without the blocker, changing the tabs would call FilterChanged, which saves the filter
    // option and refills a grid in the middle of the switch.
    const QSignalBlocker block(t);
    if (tracking && t->count() == 3) {
      // Moves off the tab before it is removed, so that the filter becomes afAll and not whichever
      // tab Qt would pick.
      if (t->currentIndex() == afFree) t->setCurrentIndex(afAll);
      t->removeTab(2);
    } else if (!tracking && t->count() == 2) {
      t->addTab(t == tcDevices ? QStringLiteral("Show F&ree") : QStringLiteral("Show Fr&ee"));
    }
  }
}

void TfrmUserDevAssign::TrackChanged(TAssignFormTracking kind) {
  // Stops a nested call while the two boxes are being set below.
  if (FExternalTrackChange) return;
  FExternalTrackChange = true;
  // Makes the boxes exclude each other while still allowing both to be off: switching on one
  // clears the other.
  chbTrackDevices->setChecked(kind == aftDevices);
  chbTrackUsers->setChecked(kind == aftUsers);
  FExternalTrackChange = false;
  SetOption(&TVelmOptions::optUserDeviceFormTrackKind, int(kind));
  // The ids are taken before the refills, and the tabs are adjusted before them too, because
  // ShowUsers and ShowDevices read their filter from the tabs.
  const DB_ID user = CurrentUserId(), device = CurrentDeviceId();
  TabsForTracking();
  if (kind == aftUsers) {
    ShowUsers(user, device);
    ShowDevices(user, device);
    // Runs after the device grid has its current row again, since the user glyphs are taken from
    // the current device.
    UsersTrack(device);
  } else if (kind == aftDevices) {
    ShowUsers(user, device);
    DevicesTrack(user);
  } else {
    ShowUsers(user, device);
    ShowDevices(user, device);
  }
}

void TfrmUserDevAssign::UsersTrack(const DB_ID& device) {
  const DB_ID keep = CurrentUserId();
  (void)keep;
  // Passes no user to return to: the first user of the device is brought to row 0 and becomes
  // current there.
  ShowUsers(DB_ID{0, -1}, device);
}

void TfrmUserDevAssign::DevicesTrack(const DB_ID& user) { ShowDevices(user, DB_ID{0, -1}); }

void TfrmUserDevAssign::FilterChanged(bool usersSide) {
  if (FFilling) return;
  // Saves the tab of the side that changed. A change of the filter text comes through here as
  // well, but the text itself is not saved.
  SetOption(usersSide ? &TVelmOptions::optUserDeviceUsrFilter : &TVelmOptions::optUserDeviceDevFilter,
            int(usersSide ? UserFilter() : DeviceFilter()));
  const DB_ID user = CurrentUserId(), device = CurrentDeviceId();
  if (usersSide) ShowUsers(user, device);
  else ShowDevices(user, device);
}

// Works out the button and menu states from the current rows, the edit right and the working copy.
// Assign and Free rely on these states, so this has to run after each change of selection or data.
void TfrmUserDevAssign::RefreshActions() {
  const bool right = HasEditRight(IPC_DBMgr::artDevUserAssign);
  const DB_ID user = CurrentUserId(), device = CurrentDeviceId();
  const bool both = !user_dev_assign_detail::NullId(user) && !user_dev_assign_detail::NullId(device);
  const bool linked = both && FModel.Edited().IsAssociationExists(user, device);
  // Assign and Free exclude each other: a linked pair can be freed, an unlinked one assigned, and
  // with a side missing both are off.
  aAssign->setEnabled(right && both && !linked);
  aFree->setEnabled(right && linked);
  btnAssign->setEnabled(aAssign->isEnabled());
  btnFree->setEnabled(aFree->isEnabled());
  btnSave->setEnabled(right && FModel.AssocsChanged());
  // The caption shows what CloseClicked will do: discard the changes, or close the window.
  btnCloseCancel->setText(FModel.AssocsChanged() ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
  // The device is looked up in the central list, so one that has disappeared from it turns both
  // device jumps off.
  const TResidentDevice* d = !user_dev_assign_detail::NullId(device) && CentralLists().ResidentDevices
                                 ? CentralLists().ResidentDevices->DevicesById(device)
                                 : nullptr;
  aShowManagedDevices->setEnabled(d && TWindowRegistry::IsRegistered(QStringLiteral("TfrmMDevices")));
  aShowDeviceStatus->setEnabled(d && !d->IsAnalog() && TWindowRegistry::IsRegistered(QStringLiteral("TfrmDeviceStatus")));
  aShowUsers->setEnabled(!user_dev_assign_detail::NullId(user) && TWindowRegistry::IsRegistered(QStringLiteral("TfrmUsers")));
}

void TfrmUserDevAssign::ShowDeviceStatus() {
  // The state may be older than the click, so it is worked out again before it is trusted. The
  // other two jumps do the same.
  RefreshActions();
  if (!aShowDeviceStatus->isEnabled()) return;
  const DB_ID device = CurrentDeviceId();
  if (QWidget* w = TWindowRegistry::Invoke(QStringLiteral("TfrmDeviceStatus"), window()))
    NotifyOneFormWithID(w, user_dev_assign_detail::kDeviceLocate, 0, device);
}

void TfrmUserDevAssign::ShowManagedDevices() {
  RefreshActions();
  if (!aShowManagedDevices->isEnabled()) return;
  const DB_ID device = CurrentDeviceId();
  if (QWidget* w = TWindowRegistry::Invoke(QStringLiteral("TfrmMDevices"), window()))
    NotifyOneFormWithID(w, user_dev_assign_detail::kDeviceLocate, 0, device);
}

void TfrmUserDevAssign::ShowUsersWindow() {
  RefreshActions();
  if (!aShowUsers->isEnabled()) return;
  // The id is copied before the other window opens, so it does not depend on what happens to this
  // selection meanwhile.
  const DB_ID user = CurrentUserId();
  if (QWidget* w = TWindowRegistry::Invoke(QStringLiteral("TfrmUsers"), window()))
    NotifyOneFormWithID(w, user_dev_assign_detail::kUserLocate, 0, user);
}

// Decides both the cursor feedback during the drag and the drop itself. A point outside the rows
// or foreign drag data ends in a null id and is refused.
bool TfrmUserDevAssign::CanDropOnUserRow(int row, const DB_ID& device) const {
  const DB_ID user = UserIdOfRow(row);
  return HasEditRight(IPC_DBMgr::artDevUserAssign) && !user_dev_assign_detail::NullId(user) &&
         !user_dev_assign_detail::NullId(device) && !FModel.Edited().IsAssociationExists(user, device);
}

bool TfrmUserDevAssign::DropOnUserRow(int row, const DB_ID& device) {
  if (!CanDropOnUserRow(row, device)) return false;
  const DB_ID user = UserIdOfRow(row);
  SelectRowOf(sgUsers, user);
  // Refilling the devices for the new user changes their rows and selection, so the dragged device
  // is selected after this and not before.
  if (TrackKind() == aftDevices) DevicesTrack(user);
  SelectRowOf(sgDevices, device);
  RefreshActions();
  // SelectRowOf has gone to row 0 in this case, so calling Assign here would link a different
  // device. The model is called with the dragged id directly.
  if (!user_dev_assign_detail::SameId(CurrentDeviceId(), device)) {
    // The device is not listed here (a filter hides it): assign it all the same.
    const int users = CentralLists().VelmUsers ? CentralLists().VelmUsers->Count() : 0;
    const QString error = FModel.Assign(user, device, users, Confirm);
    if (!error.isEmpty()) ShowErrorDlg(error);
    ShowUsers(user, device);
    ShowDevices(user, device);
    return error.isEmpty();
  }
  const bool before = FModel.Edited().IsAssociationExists(user, device);
  Assign();
  // Assign reports nothing, so the outcome is read from the working copy: a refused limit or a
  // cancelled question gives false.
  return !before && FModel.Edited().IsAssociationExists(user, device);
}

bool TfrmUserDevAssign::eventFilter(QObject* watched, QEvent* e) {
  namespace D = user_dev_assign_detail;
  if (watched == sgDevices->viewport()) {
    if (e->type() == QEvent::MouseButtonPress) {
      const auto* m = static_cast<QMouseEvent*>(e);
      const QPoint p = m->position().toPoint();
      // Notes where the left button went down on a row; (-1, -1) means that no drag is prepared.
      FDevDragPoint = m->button() == Qt::LeftButton && sgDevices->MouseCoord(p.x(), p.y()).Y >= 0 ? p : QPoint(-1, -1);
    } else if (e->type() == QEvent::MouseButtonDblClick) {
      // A double click drops the prepared point, so a small movement during it does not start a
      // drag.
      FDevDragPoint = QPoint(-1, -1);
    } else if (e->type() == QEvent::MouseMove && FDevDragPoint.x() >= 0) {
      const auto* m = static_cast<QMouseEvent*>(e);
      const QPoint p = m->position().toPoint();
      // Five pixels along one axis are enough. From (40, 60) a move to (43, 64) does nothing, a
      // move to (45, 60) starts the drag. With Shift held none starts.
      if ((m->buttons() & Qt::LeftButton) && !(m->modifiers() & Qt::ShiftModifier) &&
          (std::abs(p.x() - FDevDragPoint.x()) >= D::kDragDistance || std::abs(p.y() - FDevDragPoint.y()) >= D::kDragDistance)) {
        // Takes the row under the press point, not under the pointer, which may already be over
        // the next row.
        const DB_ID device = DeviceIdOfRow(sgDevices->MouseCoord(FDevDragPoint.x(), FDevDragPoint.y()).Y);
        // Reset before the drag starts, because the drag may swallow the button release that would
        // otherwise clear it.
        FDevDragPoint = QPoint(-1, -1);
        if (!D::NullId(device) && HasEditRight(IPC_DBMgr::artDevUserAssign)) {
          DragDevId = device;
          if (StartDrag) StartDrag(device);
          DragDevId = DB_ID{0, -1};
          return true;
        }
      }
    } else if (e->type() == QEvent::MouseButtonRelease) {
      FDevDragPoint = QPoint(-1, -1);
    }
  } else if (watched == sgUsers->viewport()) {
    // Gives the null id for data of another format, which CanDropOnUserRow refuses.
    auto draggedDevice = [](const QMimeData* data) {
      return data && data->hasFormat(QLatin1String(D::kDeviceDragMime))
                 ? StrToDB_ID(QString::fromLatin1(data->data(QLatin1String(D::kDeviceDragMime))))
                 : DB_ID{0, -1};
    };
    if (e->type() == QEvent::DragEnter) {
      auto* d = static_cast<QDragEnterEvent*>(e);
      // Entering is accepted by format alone; whether the row takes the device is decided at each
      // move. Refusing here would keep the moves from arriving.
      if (d->mimeData() && d->mimeData()->hasFormat(QLatin1String(D::kDeviceDragMime))) d->acceptProposedAction();
      else d->ignore();
      return true;
    }
    if (e->type() == QEvent::DragMove) {
      // Only a user row whose user does not have the device yet takes it.
      auto* d = static_cast<QDragMoveEvent*>(e);
      const QPoint p = d->position().toPoint();
      if (CanDropOnUserRow(sgUsers->MouseCoord(p.x(), p.y()).Y, draggedDevice(d->mimeData()))) d->acceptProposedAction();
      else d->ignore();
      return true;
    }
    if (e->type() == QEvent::Drop) {
      auto* d = static_cast<QDropEvent*>(e);
      const QPoint p = d->position().toPoint();
      if (DropOnUserRow(sgUsers->MouseCoord(p.x(), p.y()).Y, draggedDevice(d->mimeData()))) d->acceptProposedAction();
      else d->ignore();
      return true;
    }
  }
  // Presses, releases and short moves are passed on, so the grid still selects rows as usual.
  return QWidget::eventFilter(watched, e);
}

void TfrmUserDevAssign::Assign() {
  const DB_ID user = CurrentUserId(), device = CurrentDeviceId();
  // The action state stands for the edit right, two current rows and a pair not linked yet, so
  // these are not tested again here.
  if (!aAssign->isEnabled()) return;
  const int users = CentralLists().VelmUsers ? CentralLists().VelmUsers->Count() : 0;
  const QString error = FModel.Assign(user, device, users, Confirm);
  // An error means the working copy is unchanged, so the grids are not refilled.
  if (!error.isEmpty()) {
    ShowErrorDlg(error);
    return;
  }
  ShowUsers(user, device);
  ShowDevices(user, device);
}

void TfrmUserDevAssign::Free() {
  const DB_ID user = CurrentUserId(), device = CurrentDeviceId();
  // The model is asked to remove the link only if the action is enabled; without a removal there
  // is nothing to redraw.
  if (!aFree->isEnabled() || !FModel.Free(user, device)) return;
  ShowUsers(user, device);
  ShowDevices(user, device);
}

bool TfrmUserDevAssign::Apply() {
  TVelmUserDevAssList* central = CentralLists().UserDevAssocs;
  // Returns false for "nothing to apply" as well as for a failed apply.
  if (!central || !FModel.AssocsChanged()) return false;
  const DB_ID user = CurrentUserId(), device = CurrentDeviceId();
  const bool done = FModel.Apply(*central, this);
  // Redraws after a failure too, because a server-library error has replaced the working copy with
  // the central list.
  ShowUsers(user, device);
  ShowDevices(user, device);
  return done;
}

void TfrmUserDevAssign::CloseClicked() {
  if (!FModel.AssocsChanged()) {
    close();
    return;
  }
  // With unsaved changes the button discards them and leaves the window open; the next click then
  // closes it.
  if (DiscardConfirmed()) InitDataLoad();
}

void TfrmUserDevAssign::closeEvent(QCloseEvent* e) {
  // A broken connection closes without the question.
  const bool broken = VelmConnection() && VelmConnection()->ConnectionBroken();
  // The order of the tests matters: the question appears only if there are changes and the
  // connection still works.
  if (FModel.AssocsChanged() && !broken && !DiscardConfirmed()) {
    e->ignore();
    return;
  }
  try {
    // A filter setting that cannot be saved does not keep the window open.
    frameNetworkFilter->Save();
  } catch (const std::exception&) {
  }
  e->accept();
}

bool TfrmUserDevAssign::event(QEvent* e) {
  namespace D = user_dev_assign_detail;
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    const qtvcl::BusMessage& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
    // Taken before the message is handled, since the refills below clear the rows these ids are
    // read from.
    const DB_ID user = CurrentUserId(), device = CurrentDeviceId();
    switch (m.Msg) {
      case D::kUserLocate:
        // WParam carries the address of an id, so the sender has to keep that id alive until the
        // message is handled. A null address is ignored, but the message still counts as handled.
        if (m.WParam) LocateUser(*reinterpret_cast<const DB_ID*>(m.WParam));
        return true;
      case D::kDeviceLocate:
        if (m.WParam) LocateDevice(*reinterpret_cast<const DB_ID*>(m.WParam));
        return true;
      case VELM_USER_DEV_ASSOC_CHANGE:
        // WParam identifies the list that sent the change, which lets the model skip its own;
        // LParam is used to look up the actions that were announced.
        if (const TVelmUserDevAssList* central = CentralLists().UserDevAssocs)
          FModel.MergeApplied(reinterpret_cast<const void*>(m.WParam), central->AnnouncedActions(m.LParam), *central);
        ShowUsers(user, device);
        ShowDevices(user, device);
        return true;
      case VELM_USER_LIST_UPDATED:
        ShowUsers(user, device);
        ShowDevices(user, device);
        return true;
      case VELM_RESIDENT_DEVICE_CHANGE:
        // A deleted device loses its associations here too, queued ones included.
        if (m.LParam == dckDelete && m.WParam) {
          const DB_ID gone = *reinterpret_cast<const DB_ID*>(m.WParam);
          // Queued changes count as well as links, because a device whose association was removed
          // here may still be named in the queue.
          if (FModel.Edited().IsDeviceAssociated(gone) || FModel.Edited().ChangesCount() > 0) {
            FModel.Edited().RemoveDevAssociations(gone);
            ShowUsers(user, device);
          }
          // Redrawn even if no association was touched, since the deleted device has to leave the
          // grid.
          ShowDevices(user, device);
        }
        return true;
      case VELM_USER_EXTERNAL_CHANGE:
        if (m.LParam == 1 && m.WParam) {
          FModel.Edited().RemoveUsrAssociations(*reinterpret_cast<const DB_ID*>(m.WParam));
          ShowUsers(user, device);
          ShowDevices(user, device);
        }
        return true;
      case VELM_EXT_CHANGE_NOTIFICATION: {
        const auto* n = reinterpret_cast<const TAdminUINotification*>(m.WParam);
        const TExternalChangeDescr d = GetExternalChangeTypeSet(n);
        // Changes of users or devices can affect associations and go into the working copy.
        // Profile changes alter only texts, so for them the redraw below is enough.
        if (d.Has(echkUser) || d.Has(echkDevice)) {
          TExternalChangeResult r;
          FModel.Edited().ProcessExternalChanges(&d, r);
        }
        if (d.Has(echkUser) || d.Has(echkUserProfile) || d.Has(echkDevice) || d.Has(echkDeviceProfile)) {
          ShowUsers(user, device);
          ShowDevices(user, device);
        }
        return true;
      }
      case VELM_ADMIN_DISPATH_RECONNECT:
        // Reads the lists that are empty and then reloads the working copy, so unsaved assignments
        // do not survive a reconnect.
        D::LoadAssignCentralLists();
        InitDataLoad();
        return true;
      case VELM_ADMIN_RELOGIN:
        RefreshActions();
        return true;
      case D::kCustomPropListUpdated:
        // Widths are saved first, then the records are merged, then the columns are rebuilt.
        // Merging first would delete records the grid still points to, and their columns have to
        // go at once.
        StoreGridsIntoLists();
        MergeUserColListWithWholeData();
        RefreshAllGridsAndData();
        return true;
      case VELM_GROUP_CHANGE:
        // Joining or leaving a group changes both the systems in the filter and whether the
        // network columns appear, so the filter is loaded before the columns are rebuilt.
        try {
          frameNetworkFilter->Load(0);
          RefreshAllGridsAndData();
        } catch (const EVelmDllException& ex) {
          ShowDLLException(ex);
        }
        return true;
      case D::kUseVoiceDIDChange:
      case D::kUseFaxDIDChange: {
        // A DID the dial plan no longer uses loses its column.
        const bool voice = m.Msg == D::kUseVoiceDIDChange;
        // A DID that is still in use changes nothing here, and a hidden column is not shown again
        // by itself.
        if (UsersDialPlanUsesDIDs(voice)) return true;
        StoreGridsIntoLists();
        // The record is hidden and not deleted: it belongs to a built-in column, which the next
        // merge would add again at the end of the list.
        if (TColRec* r = FUsrColList->ColByName(voice ? QStringLiteral("Voice DID") : QStringLiteral("Fax DID")))
          r->SetVisible(false);
        RefreshAllGridsAndData();
        return true;
      }
      default:
        // Bus messages not listed here go on to QWidget::event like other events.
        break;
    }
  }
  return QWidget::event(e);
}
