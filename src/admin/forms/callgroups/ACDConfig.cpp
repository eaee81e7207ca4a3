/*
 * Builds and runs an administration window that edits call groups: a sortable group list on the
 * left, detail tabs on the right and a strip with Apply and Close below. It works on private
 * copies of the services, the ACD configuration and the agent assignments, which are read together
 * and shown through grid mediators and plain controls. FLastGroup names the group whose data the
 * controls hold: moving to another group first writes the controls back with SaveTabs, then loads
 * the new one with UpdateControls. FInternalChanges silences the change handlers while code fills
 * controls, and FHoldDepth delays reloads announced over the message bus while a dialog or a read
 * still uses the records. An accepted edit ends in CheckConflicts, which saves the tabs, rebuilds
 * the conflict list and enables Apply when something is modified and no conflict is an error.
 */
#include "core/ServerRecords.h"
#include "core/SharedNames.h"
#include "common/AdminGlyphs.h"

#include "ACDConfig.h"

#include "ACDDef.h"
#include "QueueFrames.h"
#include "WebChatAgentTemplates.h"

#include <QAction>
#include <QTimer>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QComboBox>
#include <QPointer>
#include <QDropEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QPalette>
#include <QLocale>
#include <QSet>
#include <QStyledItemDelegate>
#include <QSpinBox>
#include <QTabWidget>
#include <QTime>
#include <QTimeEdit>
#include <QTextCursor>
#include <QMouseEvent>
#include <QIcon>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "common/Tools.h"
#include "common/VelmIni.h"
#include "common/VelmStatedObject.h"
#include "core/CADTemplates.h"
#include "grid/StrictVelmControls.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridEditors.h"
#include "common/DrawTools.h"
#include "core/CentralLists.h"
#include "core/CentralServices.h"
#include "core/WindowRegistry.h"
#include "qtvcl/MdiFrame.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/FileIO.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/ModelFeatures.h"
#include "core/ServiceConflicts.h"
#include "core/SystemServices.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "core/VelmGroupsAll.h"
#include "core/Limits.h"
#include "core/VoiceMailLimits.h"
#include "core/VelmUsers.h"
#include "kdb/modules/CallRouting.h"
#include "kdb/modules/ConfigurationModules.h"
#include "kdb/modules/GlobalSettings.h"
#include "kdb/modules/GlobalCircuits.h"
#include "forms/trunks/AdapterPSTN.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"
#include "qtvcl/TextRules.h"

#include "AACommon.h"
#include "AAWav.h"
#include "TTS_Classes.h"
#include "frmEditMessageU.h"
#include "AgentScripts.h"

#include <QTemporaryDir>

using KDB_Acd::TACDGroup;
using KDB_Acd::TCommonActionType;

// The voice-mail notification rule editor of the call-rules area (linked into the program).
void EditVMNotifications(QWidget* owner, const DB_ID& ownerId, qint32 ownerType, const QString& caption, bool editable);

namespace acdconfigform {
using namespace callgroups;

// Passed to the profile's CanView and CanModify. Viewing with this right lists groups whatever the
// user's own record says, and modifying with it is needed to add or delete one.
constexpr int kRightACDFull = 42;        // artACDFullRights
// Not enough by itself: IsUserSupervisor also wants the logged-in user to be marked as supervisor
// in the assignment to the shown group.
constexpr int kRightACDSupervisor = 43;  // artACDSuperVisorRights
// The longest queue of a system without a SIP session limit.
constexpr int kMaxQueueLength = 10000;
// Settings section for the sort orders and the name of the group shown last. The location filters
// are kept under kFilterSection instead.
const char* const kSection = "frmACDConfig";

// Group list columns in screen order.
enum : int { gcWarn = 0, gcType, gcName, gcExt, gcDID, gcChat, gcHome, gcCurrent, gcCount };
// The member grid's columns; their tags are those of its mediator.
constexpr int mcCount = constAgColCanChat + 1;

// The call distributions in the order the list shows them.
constexpr CallDistribution kCallDistribs[] = {cdLastBuzy, cdRingAll, cdRoundRobin, cdLongestIdle_Global};

// Translates a column tag of the group grid into the screen-order index that FGroupSort and
// GroupGridSortTag use. An unknown tag gives -1, which SortByColumn turns down as out of range.
int GridColumnOfTag(int tag) {
  switch (tag) {
    case TfrmACDConfig::constColType: return gcType;
    case TfrmACDConfig::constColName: return gcName;
    case TfrmACDConfig::constColExt: return gcExt;
    case TfrmACDConfig::constColDID: return gcDID;
    case TfrmACDConfig::constColChat: return gcChat;
    case TfrmACDConfig::constColWarnType: return gcWarn;
    case TfrmACDConfig::constColHomeVelm: return gcHome;
    case TfrmACDConfig::constColCurrentVelm: return gcCurrent;
    default: return -1;
  }
}

// The parent owns the box, so Qt deletes it together with its page. The object name makes it
// reachable through findChild.
QCheckBox* Check(QWidget* parent, const char* name, const QString& caption) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(QLatin1String(name));
  return c;
}

// QSpinBox clamps what setValue gives it. With the range 1 to 999 of the ring timeout, a stored 0
// is shown as 1, and the tab savers take the shown value.
QSpinBox* Spin(QWidget* parent, const char* name, int low, int high) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(QLatin1String(name));
  s->setRange(low, high);
  return s;
}

// A length of 0 or less leaves Qt's own limit in place.
QLineEdit* Edit(QWidget* parent, const char* name, int maxLength) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  if (maxLength > 0) e->setMaxLength(maxLength);
  return e;
}

// The set of allowed actions belongs to the section, not to the frame type: the queue timeout, for
// example, does not offer to place the call in the queue, while the section for unavailable agents
// does.
TframeQueueAction* ActionFrame(QWidget* parent, const char* name, std::initializer_list<TCommonActionType> allowed) {
  auto* f = new TframeQueueAction(parent);
  f->setObjectName(QLatin1String(name));
  f->SetAllowedActions(allowed);
  return f;
}

// The box comes without a layout and, unlike the controls made above, without an object name.
// Callers add both, and sections looked up later with findChild, such as velmdvdMisc, depend on
// the name they set.
QGroupBox* Divider(const QString& caption, QWidget* parent) {
  auto* g = new QGroupBox(caption, parent);
  return g;
}

// Rounds half to even, as the hour and minute spins show their seconds.
int RoundHalfEven(double v) { return int(std::nearbyint(v)); }

// The tags under which the grids' sort orders are kept, by column; empty: sortable, not kept.
QString GroupGridSortTag(int column) {
  // These strings are written to the settings file, so a changed string loses the stored order of
  // its column. The glyph, chat, home and current system columns fall to the empty default, and
  // GetGridSorting leaves them out.
  switch (column) {
    case gcType: return QStringLiteral("Type");
    case gcName: return QStringLiteral("Name");
    case gcExt: return QStringLiteral("Ext");
    case gcDID: return QStringLiteral("DID");
    default: return QString();
  }
}

QString MembersGridSortTag(int column) {
  // Indexed by the member column's tag and bounded by mcCount. A column added behind
  // constAgColCanChat raises mcCount, so it needs its own entry here, or the index runs past the
  // array.
  static const char* const tags[] = {"colExt", "colName", "colPriority", "colMailbox", "colSuper", "colCanCall", "colCanChat"};
  return column >= 0 && column < mcCount ? QLatin1String(tags[column]) : QString();
}

QString NonMembersGridSortTag(int column) {
  // Columns past the second get an empty tag: they can be sorted while the window is open, but
  // their order is not stored.
  return column == 0 ? QStringLiteral("colExt") : column == 1 ? QStringLiteral("colName") : QString();
}

QString RecordingGridSortTag(int column) {
  // The spelling is part of the stored format, since RestoreGridSorting compares the tags exactly
  // with what an earlier run wrote.
  static const char* const tags[] = {"colAgent", "colOnDemand", "colAutormatic"};
  return column >= 0 && column < 3 ? QLatin1String(tags[column]) : QString();
}

QString InboundGridSortTag(int column) {
  // The music column has a tag like the others, although SortByColumn refuses a click on it.
  static const char* const tags[] = {"colNumber", "colExt", "colDescr", "colMoH"};
  return column >= 0 && column < 4 ? QLatin1String(tags[column]) : QString();
}

// Stable sort of a grid's rows by the sort columns; the extension column compares as extensions.
template <class T, class TextOf>
void SortGridRows(std::vector<T*>& rows, const std::vector<TfrmACDConfig::TGridSortColumn>& sort, int extColumn,
                  TextOf text) {
  // An empty sort list keeps the caller's order. Otherwise the first sort column in which two rows
  // differ decides and the later columns break ties. Rows equal in all of them stay in the order
  // they came in, so members with the same name remain ordered by priority after FillMembers.
  if (sort.empty()) return;
  std::stable_sort(rows.begin(), rows.end(), [&](const T* a, const T* b) {
    for (const auto& c : sort) {
      const QString ta = text(a, c.Column), tb = text(b, c.Column);
      // A caller without an extension column passes -1, which equals no column, so its columns
      // compare as plain text whatever the case.
      const int r = c.Column == extColumn ? CompareExtension(ta, tb) : QString::compare(ta, tb, Qt::CaseInsensitive);
      // Descending order tests r > 0 instead of negating the result. Two equal rows are then never
      // "before" each other, which std::stable_sort requires of its comparison.
      if (r != 0) return c.Ascending ? r < 0 : r > 0;
    }
    return false;
  });
}

// Gives check-box columns a text that SortGridRows can compare: ascending order puts the unchecked
// rows ("0") before the checked ones ("1").
QString CheckText(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// Runs the handler on a left click on the widget.
class TClickFilter : public QObject {
public:
  TClickFilter(QObject* parent, std::function<void()> handler) : QObject(parent), FHandler(std::move(handler)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    // Acts on the release rather than the press and answers false, so the widget still gets the
    // event and handles it as usual.
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) FHandler();
    return false;
  }

private:
  std::function<void()> FHandler;
};

// The filter is a child of the widget it watches. It lives exactly as long as that widget and
// needs no other owner.
void OnClick(QWidget* w, std::function<void()> handler) { w->installEventFilter(new TClickFilter(w, std::move(handler))); }

// Hands each key press of the widget to the handler, which drops it by answering true.
class TKeyPressFilter : public QObject {
public:
  TKeyPressFilter(QObject* parent, std::function<bool(QKeyEvent*)> handler) : QObject(parent), FHandler(std::move(handler)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    // Qt drops an event when its filter answers true. That happens here for a key press the
    // handler answers with true; other events do not even reach the handler.
    return e->type() == QEvent::KeyPress && FHandler(static_cast<QKeyEvent*>(e));
  }

private:
  std::function<bool(QKeyEvent*)> FHandler;
};

// VelmLark and VelmLarkPlus record no calls automatically.
bool NoAutomaticRecording() {
  const std::int32_t type = GetSystemType();
  return type == 3 || type == 6;
}

// A tree grid's column by tag, caption and width.
VelmGrid::TVedavoGridColumn* AddGridColumn(VelmGrid::TVedavoGrid* grid, int tag, const QString& caption, int width) {
  // The mediators are given the tag, not the position, so columns may be placed in another order
  // as long as each keeps its tag.
  auto* c = grid->AddColumn();
  c->SetTag(tag);
  c->SetHeaderCaption(caption);
  c->SetWidth(width);
  return c;
}

}  // namespace acdconfigform

namespace acdconfiggrids {

using namespace acdconfigform;
using VelmGrid::TEditType;
using VelmGrid::TGetCellValuePurpose;
using VelmGrid::TRowData;
using VelmGrid::TVedavoGrid;
using VelmGrid::TVedavoGridCellDrawState;
using VelmGrid::TVedavoGridRowInfo;

// Makes a cell editor at the first edit and hands out the same widget for later ones. It starts
// hidden, since the grid decides when and where to show it. The mediator keeps a plain pointer;
// the widget belongs to its owner and is deleted with it.
template <class T>
T* CellControl(T*& control, QWidget* owner, const char* name) {
  if (!control) {
    control = new T(owner);
    control->setObjectName(QLatin1String(name));
    control->hide();
  }
  return control;
}

// The group's inbound numbers in the window's order (0 Main DID, 1 Extension, 2 Description,
// 3 Music on Hold); writes go through the window.
class TAssociationsMediator : public VelmGrid::TVedavoGridMediator {
 public:
  explicit TAssociationsMediator(TfrmACDConfig* form) : F(form) {}
  // The count is 0 without a current group. GetRootChild below relies on that, because it uses the
  // group without testing it.
  int GetRootChildrenCount(TVedavoGrid*) override { return F->GetCurACDGroup() ? int(F->FInboundRows.size()) : 0; }
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override {
    // FInboundRows translates a shown row into an index of the group's list. With FInboundRows =
    // {2, 0, 1}, row 0 shows the group's third number.
    info.Data = F->GetCurACDGroup()->inbound_DIDs->GetItem(F->FInboundRows[size_t(i)]);
  }
  QVariant GetCellValue(TVedavoGrid*, int tag, TRowData row, TGetCellValuePurpose) override {
    const auto* d = static_cast<const KDB_Acd::TInboundDID*>(row);
    if (!d) return QString();
    switch (tag) {
      case 0: return d->number;
      case 1: return d->extension;
      case 2: return d->description;
      case 3: {
        // A playlist that no longer exists shows as an empty cell.
        if (d->moh_playlist.isEmpty()) return QStringLiteral("Do not change");
        bool exists = false;
        // This runs while cells are painted and sorted, so a failed query raises no dialog here.
        // It counts as "does not exist" and the cell stays empty.
        try {
          exists = KDB_Settings::MoHPlaylistExists(d->moh_playlist);
        } catch (const EVelmDllException&) {
        }
        return exists ? d->moh_playlist : QString();
      }
      default: return QString();
    }
  }
  void SetCellValue(TVedavoGrid* grid, int tag, TRowData row, const QVariant& value) override {
    // A refused value leaves the record as it was, and the refill puts the stored text back into
    // the cell. After an accepted one SetAssociationCell has already refilled the grid itself.
    if (!F->SetAssociationCell(grid->FindDataRow(row), tag, VelmGrid::VariantToText(value))) F->FillInboundNumbers();
  }
  void SetDataCellDrawAttributes(TVedavoGrid*, int tag, TRowData, TVedavoGridCellDrawState, VelmGrid::TFont& font,
                                 VelmGrid::TBrush&, VelmGrid::TCellDrawAttributes&) override {
    // Grey text marks the columns the user may not change. The test is the one that decides about
    // the editor below, so the colour and the behaviour agree.
    font.Color = Editable(tag) ? VelmGrid::clWindowText : VelmGrid::clGray;
  }
  void SetCellEditType(TVedavoGrid*, int tag, TRowData row, TEditType& t) override {
    t = !row || !Editable(tag) ? TEditType::etNone : tag == 3 ? TEditType::etComboBox : TEditType::etCustomEdit;
  }
  void SetCellEditControl(TVedavoGrid* grid, int tag, TRowData, TEditType, QWidget*& editControl) override {
    QWidget* owner = grid->viewport();
    switch (tag) {
      case 0: editControl = CellControl(FNumber, owner, "edInboundDID"); return;
      case 1: editControl = CellControl(FExtension, owner, "edAssocExt"); return;
      case 2: {
        if (!FDescription) {
          // Characters a description may not hold are dropped as they are typed or pasted.
          QLineEdit* e = CellControl(FDescription, owner, "edAssocDescription");
          e->setMaxLength(32);
          QObject::connect(e, &QLineEdit::textChanged, e, [e](const QString& text) {
            const QString clean = TfrmACDConfig::DescriptionText(text);
            if (clean == text) return;
            // Counts the characters dropped to the left of the cursor and moves the cursor back by
            // that number. In "ab#c" with the cursor at 3, the left part "ab#" becomes "ab", so
            // the cursor goes to 2 and stays in front of the "c".
            const int cursor = e->cursorPosition() - int(text.left(e->cursorPosition()).size() -
                                                         TfrmACDConfig::DescriptionText(text.left(e->cursorPosition())).size());
            // Setting the text runs this handler a second time, but then the text equals its
            // cleaned form and the handler returns at once. QLineEdit also clears its modified
            // flag here, which is why the flag is set again below.
            e->setText(clean);
            e->setCursorPosition(std::max(0, cursor));
            e->setModified(true);
          });
        }
        editControl = FDescription;
        return;
      }
      case 3: {
        // "Do not change" and the system's playlists, read again for every edit.
        QStringList items;
        // When the playlists cannot be read, the list still offers the one choice that needs none
        // of them.
        try {
          KDB_Settings::GetMusicOnHoldPlaylists(items);
        } catch (const EVelmDllException&) {
          items = QStringList{QString::fromLatin1(KDB_Settings::kMoHNoChange)};
        }
        QComboBox* combo = CellControl(FMoH, F, "cbAssocNumMoH");
        combo->clear();
        combo->addItems(items);
        editControl = combo;
        return;
      }
      default: return;
    }
  }

  // The extension column compares as extensions, the others as text whatever the case.
  int CompareRowsByColumn(TVedavoGrid* grid, int tag, bool, TRowData a, TRowData b) override {
    // Sorting uses the shown texts, so a playlist that is gone sorts as an empty cell and not
    // under its stored name.
    const QString x = VelmGrid::VariantToText(GetCellValue(grid, tag, a, TGetCellValuePurpose::gvForSort));
    const QString y = VelmGrid::VariantToText(GetCellValue(grid, tag, b, TGetCellValuePurpose::gvForSort));
    return tag == 1 ? CompareExtension(x, y) : QString::compare(x, y, Qt::CaseInsensitive);
  }

 private:
  // The main DID follows the wider right, which can also hold for a group of another system. The
  // other columns need IsUserSupervisor, which is false for such a group. SetAssociationCell
  // repeats this distinction when a value is written, so the two have to change together.
  bool Editable(int tag) const { return tag == 0 ? F->CanModifyAlienNode() : F->IsUserSupervisor(); }
  TfrmACDConfig* F;
  VelmGrid::TPhoneEdit* FNumber = nullptr;
  VelmGrid::TExtensionEdit* FExtension = nullptr;
  QLineEdit* FDescription = nullptr;
  QComboBox* FMoH = nullptr;
};

// The agents of the group with their recording options (0 Agent, 1 Recording on demand, 2 Access
// to automatic recordings); read-only cells are shaded and have no editor.
class TCallRecordingMediator : public VelmGrid::TVedavoGridMediator {
 public:
  explicit TCallRecordingMediator(TfrmACDConfig* form) : F(form) {}
  // The rows are FRecordingRows, the window's own copy of the member list in the order of this
  // grid. They can be sorted differently from the Members tab.
  int GetRootChildrenCount(TVedavoGrid*) override { return F->RecordingRowCount(); }
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override { info.Data = F->RecordingRow(i); }
  QVariant GetCellValue(TVedavoGrid*, int tag, TRowData row, TGetCellValuePurpose) override {
    const auto* a = static_cast<const TAgentAssignment*>(row);
    if (!a) return QString();
    if (tag == 0) return a->GetFormattedName();
    // Mode 2 is what the check box shows as on. SetRecordingCell writes 2 for a checked box and 0
    // for a cleared one.
    if (tag == 1) return int(a->CallRecordMode) == 2;
    if (tag == 2) return NoAutomaticRecording() ? QStringLiteral("No access") : a->AccessStr();
    return QString();
  }
  void SetCellValue(TVedavoGrid* grid, int tag, TRowData row, const QVariant& value) override {
    // A check box delivers a bool while the window's setter takes text, so the value becomes
    // "True" or "False" here. The setter compares that text whatever the case.
    const QString text = tag == 1 ? QLatin1String(value.toBool() ? "True" : "False") : VelmGrid::VariantToText(value);
    F->SetRecordingCell(grid->FindDataRow(row), tag, text);
  }
  void SetDataCellDrawAttributes(TVedavoGrid* grid, int tag, TRowData row, TVedavoGridCellDrawState, VelmGrid::TFont& font,
                                 VelmGrid::TBrush& brush, VelmGrid::TCellDrawAttributes& attr) override {
    if (tag != 0) attr.Alignment = VelmGrid::TAlignment::taCenter;
    // Window colours, also for the selected cell; read-only options shaded.
    font.Color = grid->palette().color(QPalette::Text).rgb();
    brush.Color = grid->palette().color(QPalette::Base).rgb();
    // The shading asks IsRecordingCellReadOnly, the same question the cell editor and
    // SetRecordingCell ask. A shaded cell therefore has no editor and refuses a value as well.
    if (tag != 0 && F->IsRecordingCellReadOnly(grid->FindDataRow(row), tag))
      brush.Color = ShadeColor(grid->palette().color(QPalette::Base), 25).rgb();
  }
  void SetCellEditType(TVedavoGrid* grid, int tag, TRowData row, TEditType& t) override {
    t = TEditType::etNone;
    if (!row || tag == 0 || F->IsRecordingCellReadOnly(grid->FindDataRow(row), tag)) return;
    t = tag == 1 ? TEditType::etCheckBox : TEditType::etComboBox;
  }
  void SetCellEditControl(TVedavoGrid*, int tag, TRowData, TEditType, QWidget*& editControl) override {
    if (tag != 2) return;
    QComboBox* combo = CellControl(FAccess, F, "cbRecordingAccess");
    // Filled at the first use and kept, because the names are constants. The template combo below
    // is refilled each time, since its list can change.
    if (combo->count() == 0) combo->addItems(constCallRecordingAccessNames);
    editControl = combo;
  }

  int CompareRowsByColumn(TVedavoGrid* grid, int tag, bool, TRowData a, TRowData b) override {
    return QString::compare(VelmGrid::VariantToText(GetCellValue(grid, tag, a, TGetCellValuePurpose::gvForSort)),
                            VelmGrid::VariantToText(GetCellValue(grid, tag, b, TGetCellValuePurpose::gvForSort)),
                            Qt::CaseInsensitive);
  }

 private:
  TfrmACDConfig* F;
  QComboBox* FAccess = nullptr;
};

// The agent-script templates preloaded for the group (0 Name, chosen from the configuration's
// templates; 1 Description).
class TTemplatesMediator : public VelmGrid::TVedavoGridMediator {
 public:
  explicit TTemplatesMediator(TfrmACDConfig* form) : F(form) {}
  int GetRootChildrenCount(TVedavoGrid*) override {
    const KDB_Acd::TACDGroup* g = F->GetCurACDGroup();
    // Without a current group the grid has no rows, so GetRootChild, which does not test the
    // group, has nothing to fetch.
    return g ? g->template_ids->Count() : 0;
  }
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override { info.Data = F->GetCurACDGroup()->template_ids->GetItem(i); }
  QVariant GetCellValue(TVedavoGrid*, int tag, TRowData row, TGetCellValuePurpose) override {
    const auto* link = static_cast<const KDB_Acd::TScriptTemplateLink*>(row);
    // The group stores just the id of a template, and name and description are looked up each time
    // a cell is read. A link whose id matches no template, such as the -1 of a row just added,
    // shows empty cells.
    const KDB_Acd::TScriptTemplate* t = link ? GetTemplateById(link->script_id) : nullptr;
    if (!t) return QString();
    return tag == 0 ? t->name : tag == 1 ? t->desc : QString();
  }
  void SetCellValue(TVedavoGrid*, int tag, TRowData row, const QVariant& value) override {
    auto* link = static_cast<KDB_Acd::TScriptTemplateLink*>(row);
    if (!link || tag != 0 || !F->IsUserSupervisor()) return;
    // The chosen name is turned into an id at once, since the link stores nothing else. With two
    // templates of the same name the first in the list is taken.
    link->script_id = GetTemplateIdByName(VelmGrid::VariantToText(value));
    F->FillTemplateGrid();
    F->OnTemplatesChange();
  }
  void SetCellEditType(TVedavoGrid*, int tag, TRowData row, TEditType& t) override {
    t = row && tag == 0 && F->IsUserSupervisor() ? TEditType::etComboBox : TEditType::etNone;
  }
  void SetCellEditControl(TVedavoGrid*, int tag, TRowData, TEditType, QWidget*& editControl) override {
    if (tag != 0) return;
    QComboBox* combo = CellControl(FNames, F, "cbTemplCombo");
    // Refilled for each edit, as the template dialog opened from this page is handed the same
    // configuration and may have changed its templates in the meantime.
    F->FillTemplateCombo(combo);
    editControl = combo;
  }
  const KDB_Acd::TScriptTemplate* GetTemplateById(int id) const {
    const auto& templates = *F->FACDConfig->ACDConfig()->templates;
    for (int i = 0; i < templates.Count(); ++i)
      if (templates.GetItem(i)->id == id) return templates.GetItem(i);
    return nullptr;
  }
  // The first template of that exact name; -1 (refused at Apply) when there is none.
  int GetTemplateIdByName(const QString& name) const {
    // The comparison respects case and spaces. That fits the combo, whose entries are the template
    // names themselves.
    const auto& templates = *F->FACDConfig->ACDConfig()->templates;
    for (int i = 0; i < templates.Count(); ++i)
      if (templates.GetItem(i)->name == name) return templates.GetItem(i)->id;
    return -1;
  }

 private:
  TfrmACDConfig* F;
  QComboBox* FNames = nullptr;
};

// The call groups the administrator may see (the window's rows in its sort order); cells by the
// column tags of the window, writes through the window.
class TACDMediator : public VelmGrid::TVedavoGridMediator {
 public:
  explicit TACDMediator(TfrmACDConfig* form) : F(form) {}
  int GetRootChildrenCount(TVedavoGrid*) override { return F->RowCount(); }
  // A row is a pointer into FEditedServices. It stays usable until that list is read again, after
  // which FillGroupGrid has to run before the grid is painted.
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override { info.Data = F->RowService(i); }
  QVariant GetCellValue(TVedavoGrid*, int tag, TRowData row, TGetCellValuePurpose) override {
    const auto* s = static_cast<const TVelmSystemService*>(row);
    if (!s) return QString();
    switch (tag) {
      case TfrmACDConfig::constColType: return KDB_Acd::ACDServiceName(s->ServiceType);
      case TfrmACDConfig::constColName: return s->PlanName;
      case TfrmACDConfig::constColExt: return s->Extension;
      case TfrmACDConfig::constColDID: return s->DID();
      case TfrmACDConfig::constColChat: return s->IsChat;
      case TfrmACDConfig::constColHomeVelm: return GetSystemNameByID(s->HomeSystem, true);
      case TfrmACDConfig::constColCurrentVelm: return GetSystemNameByID(s->CurrentSystem, true);
      default: return QString();
    }
  }
  void SetCellValue(TVedavoGrid* grid, int tag, TRowData row, const QVariant& value) override {
    const QString text = tag == TfrmACDConfig::constColChat ? QLatin1String(value.toBool() ? "True" : "False")
                                                            : VelmGrid::VariantToText(value);
    // SetGroupCell answers false before it has changed anything, so the refill brings the old text
    // back into the cell.
    if (!F->SetGroupCell(grid->FindDataRow(row), tag, text)) F->FillGroupGrid();
  }
  void SetDataCellDrawAttributes(TVedavoGrid* grid, int tag, TRowData, TVedavoGridCellDrawState, VelmGrid::TFont& font,
                                 VelmGrid::TBrush& brush, VelmGrid::TCellDrawAttributes&) override {
    // The DID column looks disabled while the outside dial plan uses no DIDs for voice.
    if (tag != TfrmACDConfig::constColDID || VoiceDIDs()) return;
    // The cell is shaded but can still be read: the text keeps the normal colour and just the
    // background becomes darker.
    brush.Color = ShadeColor(grid->palette().color(QPalette::Base), 25).rgb();
    font.Color = grid->palette().color(QPalette::Text).rgb();
  }
  // The glyph column: one glyph per entry of the window's conflict list about the row, drawn
  // over each other in list order.
  void CustomDrawDataCell(TVedavoGrid* grid, int tag, TRowData row, TVedavoGridCellDrawState, QRect& rect) override {
    if (!row || tag != TfrmACDConfig::constColWarnType || !F->SSConflictList) return;
    const TConflictList& conflicts = *F->SSConflictList;
    for (int i = 0; i < conflicts.Count(); ++i) {
      const TConflictContainer& c = conflicts.ConflictContainers(i);
      // The conflict list stores the address of the base object. The untyped row pointer is
      // therefore cast to the service first and to its base second; casting it straight to the
      // base would give a wrong address if the base does not sit at the start of the service.
      if (c.ConflictObject != static_cast<const TVelmStatedObject*>(static_cast<const TVelmSystemService*>(row))) continue;
      const TObjectConflictType type = c.ConflictDetails.ConfType();
      // Errors and warnings have glyphs of their own; any other type of conflict entry gets the
      // success glyph.
      DrawGridCellGlyph(grid, rect, type == octError ? cgkError : type == octWarning ? cgkWarning : cgkSuccess);
    }
  }
  void SetCellEditType(TVedavoGrid*, int tag, TRowData row, TEditType& t) override {
    const auto* s = static_cast<const TVelmSystemService*>(row);
    t = TEditType::etNone;
    if (!s) return;
    // The full rights edit every row, a user who lists the group in his own record that row; of a
    // foreign group only the DID.
    const bool rights = Globals().CurrLogUsrAdminProfile.CanModify(kRightACDFull) || F->CanModifyByGroup(s);
    // Rights alone are not enough for type, name, extension and chat: the group must also be homed
    // on this system. The DID case below tests the rights without this second condition.
    const bool editable = rights && !s->IsAlien();
    // SetGroupCell checks the same conditions again when the value arrives. This switch decides
    // what the user is offered, the setter decides what is stored, and a changed rule has to go
    // into both.
    switch (tag) {
      case TfrmACDConfig::constColType: t = editable && s->IdIsFake() ? TEditType::etComboBox : TEditType::etNone; break;
      case TfrmACDConfig::constColName:
      case TfrmACDConfig::constColExt: t = editable ? TEditType::etCustomEdit : TEditType::etNone; break;
      case TfrmACDConfig::constColDID: t = rights && VoiceDIDs() ? TEditType::etCustomEdit : TEditType::etNone; break;
      case TfrmACDConfig::constColChat:
        t = editable && (s->ServiceType == stACD || s->ServiceType == stAdvancedACD) ? TEditType::etCheckBox : TEditType::etNone;
        break;
      default: break;
    }
  }
  void SetCellEditControl(TVedavoGrid* grid, int tag, TRowData, TEditType, QWidget*& editControl) override {
    QWidget* owner = grid->viewport();
    switch (tag) {
      case TfrmACDConfig::constColType: {
        QComboBox* combo = CellControl(FKinds, F, "cbGridCombo");
        // The kinds are constants, so one fill is enough for the life of the editor.
        if (combo->count() == 0) F->FillGridCombo(combo);
        editControl = combo;
        return;
      }
      case TfrmACDConfig::constColName: {
        if (!FName) {
          QLineEdit* e = CellControl(FName, owner, "edGridEdit");
          // Typing a name marks the window modified before the cell takes it.
          QObject::connect(e, &QLineEdit::textEdited, e, [form = F] { form->SetIsModified(true); });
        }
        QLineEdit* e = FName;
        // The same 31 characters to which SetGroupCell cuts the name. With equal limits a user
        // does not lose typed characters when the cell is stored. The extension has such a pair
        // too, with 8.
        e->setMaxLength(31);
        editControl = e;
        return;
      }
      case TfrmACDConfig::constColExt: {
        VelmGrid::TExtensionEdit* e = CellControl(FExt, owner, "edExt");
        e->setMaxLength(8);
        editControl = e;
        return;
      }
      case TfrmACDConfig::constColDID: editControl = CellControl(FDID, owner, "edPhoneEdit"); return;
      default: return;
    }
  }
  // The extension column compares as extensions, the glyph column by conflict state, the others
  // as text whatever the case.
  int CompareRowsByColumn(TVedavoGrid* grid, int tag, bool, TRowData a, TRowData b) override {
    const auto* x = static_cast<const TVelmSystemService*>(a);
    const auto* y = static_cast<const TVelmSystemService*>(b);
    // Rows without a service compare as equal, so the sort leaves them where they are and nothing
    // below meets a null pointer.
    if (!x || !y) return 0;
    // Compared straight from the records; going through GetCellValue would give the same text by a
    // longer way.
    if (tag == TfrmACDConfig::constColExt) return CompareExtension(x->Extension, y->Extension);
    if (tag == TfrmACDConfig::constColWarnType)
      return QString::compare(QString::number(x->StateNumber()), QString::number(y->StateNumber()));
    return QString::compare(VelmGrid::VariantToText(GetCellValue(grid, tag, a, TGetCellValuePurpose::gvForSort)),
                            VelmGrid::VariantToText(GetCellValue(grid, tag, b, TGetCellValuePurpose::gvForSort)),
                            Qt::CaseInsensitive);
  }

 private:
  // UsesVoiceDIDs is a replaceable static function. An empty one counts as "no DIDs for voice",
  // the answer the default function also gives when the dial plan cannot be read.
  static bool VoiceDIDs() { return TfrmACDConfig::UsesVoiceDIDs && TfrmACDConfig::UsesVoiceDIDs(); }
  TfrmACDConfig* F;
  QComboBox* FKinds = nullptr;
  QLineEdit* FName = nullptr;
  VelmGrid::TExtensionEdit* FExt = nullptr;
  VelmGrid::TPhoneEdit* FDID = nullptr;
};

// The group's agents (tags as the member columns); the edits go through the window.
class TMembersGridMediator : public VelmGrid::TVedavoGridMediator {
 public:
  explicit TMembersGridMediator(TfrmACDConfig* form) : F(form) {}
  int GetRootChildrenCount(TVedavoGrid*) override { return F->MemberCount(); }
  // Rows come through the window, which keeps them in FAgentsMediator. FillMembers has put them in
  // order by then.
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override { info.Data = F->MemberRow(i); }
  QVariant GetCellValue(TVedavoGrid*, int tag, TRowData row, TGetCellValuePurpose) override {
    const auto* a = static_cast<const TAgentAssignment*>(row);
    if (!a) return QString();
    switch (tag) {
      case callgroups::constAgColMailbox: return a->IsMailbox;
      case callgroups::constAgColSupervisor: return a->IsSupervisor;
      case callgroups::constAgColCanCall: return a->CanCall;
      case callgroups::constAgColCanChat: return a->CanChat;
      case callgroups::constAgColPriority: return a->Priority;
      // Number and name come from the mediator the window shares with its own sorting, so the grid
      // and SortGridRows see the same text.
      default: return F->FAgentsMediator->GetCellValue(a, tag);
    }
  }
  void SetCellValue(TVedavoGrid* grid, int tag, TRowData row, const QVariant& value) override {
    // Relies on the order of the column constants: from constAgColMailbox upwards they are check
    // boxes, below that they are text. A new text column must not be placed behind the mailbox
    // column without a change here.
    const QString text = tag >= callgroups::constAgColMailbox ? QLatin1String(value.toBool() ? "True" : "False")
                                                              : VelmGrid::VariantToText(value);
    // The window fills the lists again after the edit: once the closing editor is done.
    (void)grid;
    TfrmACDConfig* form = F;
    // By the time the timer fires the rows may have been filled again. The pointer is therefore
    // only compared with the current rows, and the edit is dropped when it is no longer among
    // them. Its new position is what SetMemberCell gets, as the row number may have changed too.
    // The window as context object cancels the call if it is destroyed first.
    QTimer::singleShot(0, F, [form, row, tag, text] {
      const std::vector<TAgentAssignment*>& rows = form->FAgentsMediator->Rows();
      const auto at = std::find(rows.begin(), rows.end(), static_cast<TAgentAssignment*>(row));
      if (at != rows.end()) form->SetMemberCell(int(at - rows.begin()), tag, text);
    });
  }
  void SetDataCellDrawAttributes(TVedavoGrid*, int tag, TRowData, TVedavoGridCellDrawState, VelmGrid::TFont&,
                                 VelmGrid::TBrush&, VelmGrid::TCellDrawAttributes& attr) override {
    // Relies on the column order as well: the priority and the check boxes behind it are centred,
    // number and name keep the default.
    if (tag >= callgroups::constAgColPriority) attr.Alignment = VelmGrid::TAlignment::taCenter;
  }
  void SetCellEditType(TVedavoGrid*, int tag, TRowData row, TEditType& t) override {
    t = TEditType::etNone;
    // Number and name come before constAgColPriority and belong to the user's record, so this grid
    // has no editor for them.
    if (!row || !F->IsUserSupervisor() || tag < callgroups::constAgColPriority) return;
    t = tag == callgroups::constAgColPriority ? TEditType::etCustomEdit : TEditType::etCheckBox;
  }
  void SetCellEditControl(TVedavoGrid* grid, int tag, TRowData, TEditType, QWidget*& editControl) override {
    if (tag != callgroups::constAgColPriority) return;
    if (!FPriority) {
      // The priority takes digits only.
      CellControl(FPriority, grid->viewport(), "edPriorityEd");
      FPriority->SetEditorFilter(VelmGrid::TEditorFilter::Range('0', '9'));
    }
    editControl = FPriority;
  }
  // The headers keep no room for a sort mark.
  int GetColumnSortMarkWidth(TVedavoGrid*, VelmGrid::TVedavoGridColumn*) override { return 0; }
  int CompareRowsByColumn(TVedavoGrid* grid, int tag, bool, TRowData a, TRowData b) override {
    const QString x = VelmGrid::VariantToText(GetCellValue(grid, tag, a, TGetCellValuePurpose::gvForSort));
    const QString y = VelmGrid::VariantToText(GetCellValue(grid, tag, b, TGetCellValuePurpose::gvForSort));
    return tag == callgroups::constAgColNumber ? CompareExtension(x, y) : QString::compare(x, y, Qt::CaseInsensitive);
  }

 private:
  TfrmACDConfig* F;
  VelmGrid::TStrictEdit* FPriority = nullptr;
};

// The users the group does not have, read only.
class TNonMembersGridMediator : public VelmGrid::TVedavoGridMediator {
 public:
  explicit TNonMembersGridMediator(TfrmACDConfig* form) : F(form) {}
  int GetRootChildrenCount(TVedavoGrid*) override { return F->NonMemberCount(); }
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override { info.Data = F->NonMemberRow(i); }
  QVariant GetCellValue(TVedavoGrid*, int tag, TRowData row, TGetCellValuePurpose) override {
    const auto* u = static_cast<const TVelmUser*>(row);
    // The tag is passed on unchanged, so the column tags of this grid have to be the ones
    // FUsersMediator understands.
    return u ? F->FUsersMediator->GetCellValue(u, tag) : QString();
  }
  int CompareRowsByColumn(TVedavoGrid* grid, int tag, bool, TRowData a, TRowData b) override {
    const QString x = VelmGrid::VariantToText(GetCellValue(grid, tag, a, TGetCellValuePurpose::gvForSort));
    const QString y = VelmGrid::VariantToText(GetCellValue(grid, tag, b, TGetCellValuePurpose::gvForSort));
    return tag == callgroups::constUserColNumber ? CompareExtension(x, y) : QString::compare(x, y, Qt::CaseInsensitive);
  }

 private:
  TfrmACDConfig* F;
};

}  // namespace acdconfiggrids

namespace acdconfigform {

// The prompts' language of a group: "SYSTEM LANGUAGE" and "CALL LANGUAGE" stand for the system's own.
int ResolveGroupLanguage(int language) {
  // Other codes name a language the group has chosen itself and are returned as they are.
  if (language != KDB_Acd::kACDSystemLanguage && language != 999) return language;
  const KDB_Settings::TLocalSettings* local = KDB_Settings::SettingsModule().local_settings();
  // Without local settings the special code itself is returned, so the caller has to cope with a
  // value that names no actual language.
  return local ? local->Language : language;
}

// The selected rows of a grid, in row order.
std::vector<int> SelectedGridRows(const VelmGrid::TVedavoGrid* grid) {
  // The rows are collected before anything is done with them, because the callers assign or remove
  // members and thereby change both the lists and the selection. The walk ends at a negative row
  // or at one behind the last data row.
  std::vector<int> out;
  for (int r = grid->FirstSelected(); r >= 0 && r < grid->DataRowCount(); r = grid->NextSelected(r)) out.push_back(r);
  return out;
}

// The current data row of a grid, -1 without one.
int CurrentDataRow(const VelmGrid::TVedavoGrid* grid) { return grid->CurrentRowData() ? grid->DataRow() : -1; }

// The location filter's key in the program's settings file, under the window's class name.
const char* const kFilterSection = "TfrmACDConfig";

// The combo is handed back through the reference, still empty. ShowHideGroupControls fills it and
// shows the panel, which starts hidden, once this system is a member of a network group.
QWidget* LocationFilterPanel(QWidget* parent, const QString& name, QComboBox*& combo, const QString& comboName) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(name);
  panel->setToolTip(QStringLiteral("Show users at location"));
  auto* l = new QHBoxLayout(panel);
  l->setContentsMargins(0, 0, 0, 0);
  combo = new QComboBox(panel);
  combo->setObjectName(comboName);
  combo->setMinimumWidth(145);
  l->addWidget(combo);
  l->addStretch();
  panel->hide();
  return panel;
}

}  // namespace acdconfigform

using namespace acdconfigform;

// ---- creation ----------------------------------------------------------------------------------

namespace {
// A hidden strip of a page: a glyph beside a text that wraps ("pnl", "img" and "lbl" + name).
QWidget* WarningStrip(QWidget* parent, const QString& name, QLabel*& image, QLabel*& text) {
  // Hands both labels back through the references, so the caller can set glyph and text later
  // without searching for them. The strip starts hidden and takes no room until it is shown.
  auto* panel = new QWidget(parent);
  panel->setObjectName(QStringLiteral("pnl") + name);
  image = new QLabel(panel);
  image->setObjectName(QStringLiteral("img") + name);
  image->setAlignment(Qt::AlignTop);
  text = new QLabel(panel);
  text->setObjectName(QStringLiteral("lbl") + name);
  text->setWordWrap(true);
  auto* l = new QHBoxLayout(panel);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(image);
  l->addWidget(text, 1);
  panel->hide();
  return panel;
}
}  // namespace

// The smallest size that shows the whole window; inside a smaller frame the window takes what the
// frame offers and scrolls the group list and the pages.
QSize TfrmACDConfig::DefaultSize() const {
  QSize size(kMinWidth, kMinHeight);
  if (const QMdiArea* frame = qtvcl::MdiFrame::Frame()) {
    // The size of a sub-window includes its frame, so border and title are taken off the viewport
    // first. With a border of 4 and a title of 30, a viewport of 800 by 600 leaves 792 by 562.
    const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const QSize room = frame->viewport()->size() - QSize(2 * border, title + 2 * border);
    // A frame that leaves no room at all says nothing useful about a size, so the default stays.
    if (room.width() > 0 && room.height() > 0) size = size.boundedTo(room);
  }
  return size;
}

// The order of the steps matters. The controls must exist before handlers are connected, the sort
// orders must be restored before the first read fills the grids, and the change handlers come
// after that read, so filling the controls does not mark the window modified. The message bus is
// joined once everything can answer a message, and the first group is selected at the very end.
TfrmACDConfig::TfrmACDConfig(QWidget* parent)
    : QWidget(parent),
      FACDConfig(std::make_unique<KDB_Acd::TVelmACDConfig>()),
      FEditedServices(std::make_unique<TVelmSystemServiceList>()),
      FReadServices(std::make_unique<TVelmSystemServiceList>()),
      SSConflictList(std::make_unique<TConflictList>()),
      FMsgList(std::make_unique<TMsgList>()),
      CurMsgItem(std::make_unique<TMsgItem>()) {
  // Both lists are passed because a member is either assigned or waiting to be deleted, and a
  // removal moves a stored one from the first kind to the second.
  FAgentsMediator = std::make_unique<callgroups::TAgentsMediator>(FAgentAssignments, FDeletedAssignments);
  // The filter is asked when the rows are built, not now: cbSystemFilter does not exist before
  // CreateControls.
  FUsersMediator = std::make_unique<callgroups::TUsersMediator>(
      FAgentAssignments, [this](qint32 homeSystem) { return MatchesFilter(cbSystemFilter, homeSystem); });
  setObjectName(QStringLiteral("TfrmACDConfig"));
  setWindowTitle(QStringLiteral("Operator and Call Groups"));
  // Closing the window destroys it. This is what makes the destructor the right place to store
  // sort orders, filters and position.
  setAttribute(Qt::WA_DeleteOnClose);
  CreateControls();
  KeepMinimumSize();
  resize(DefaultSize());
  SetupActionFrames();
  ConnectPromptControls();
  ConnectRuleHandlers();
  // Kept as a function object so that the prompt dialog can be replaced by a function that just
  // supplies a result. SelectWavFile takes an empty one as a cancelled dialog.
  OnShowPromptDialog = [](TfrmEditMessage& dialog) { return dialog.exec(); };
  ReadFormPlacement(this, false);
  {
    const TNetworkGroupView group = NetworkGroupSource ? NetworkGroupSource() : TNetworkGroupView();
    // Membership decides about the columns for home and current system, the two location filters
    // and the network tab.
    FGroupMember = group.Member;
    FGroupMembers = group.Members;
  }
  // No services have been read yet, so columns and combos are set up but the filter is not
  // applied; applying it would refill an empty group list.
  ShowHideGroupControls(false);
  // These are the grids GridSort knows. The template grid is missing here because it has no sort
  // list: its rows stay in the order of the group's links.
  for (VelmGrid::TVedavoGrid* grid : {GroupGrid, CallRecordingGrid, pvgInboundNumbers, MembersGrid, NonMembersGrid}) {
    RestoreGridSorting(grid, SafeReadStringSetting(QLatin1String(kSection), grid->objectName()));
    // Turning off the grid's own click handling keeps it from sorting by itself; the click goes to
    // SortByColumn, which updates the window's sort list and then the grid. The two would disagree
    // if both reacted.
    grid->SetHeaderClickable(false);  // the window sorts the rows
    grid->OnClickHeader = [this](VelmGrid::TVedavoGrid* g, int tag, QPoint) { SortByColumn(g, SortColumnOfTag(g, tag)); };
  }
  ReadDataAndInitControls();
  ConnectChangeHandlers();
  qtvcl::MessageBus::RegisterWindow(this);

  // Showing: the group saved last, else the first row.
  FOldGridPos = SafeReadStringSetting(QLatin1String(kSection), QStringLiteral("InitialGroupPos"));
  // The group is found again by name. A group that was renamed or deleted in the meantime falls
  // back to the first row, and with an empty list SelectRow(0) still runs the rules that disable
  // the pages.
  if (!RestoreGridPos(FOldGridPos)) SelectRow(0);
  // Without a group the pages are disabled with "General" in front, and the tab of the last run
  // must not replace it.
  if (GetCurSysService()) ReadActivePageTab(pcGroupDetails);
  CheckConflicts();
}

TfrmACDConfig::~TfrmACDConfig() {
  // An in-cell editor closed by the destruction writes nothing back.
  qtvcl::MessageBus::UnregisterWindow(this);
  // Reads the grids, the filters and the current row, so it has to run while these are still
  // complete and attached to their mediators.
  WriteSettings();
  // The mediators are members of this class and are destroyed before the QWidget base deletes the
  // child grids. A grid that still had its mediator could call into a destroyed object in that
  // gap.
  for (VelmGrid::TVedavoGrid* grid : {GroupGrid, pvgInboundNumbers, CallRecordingGrid, pvgTemplates, MembersGrid, NonMembersGrid})
    grid->SetMediator(nullptr);
  CleanupTempWavFiles();
}

// The local copies of prompts go with the window; a file that cannot be deleted stays.
void TfrmACDConfig::CleanupTempWavFiles() {
  // The folder is created at the first use of PromptFolder, so a window in which no prompt was
  // touched has nothing to remove.
  if (!FPromptDir || !FPromptDir->isValid()) return;
  QDir dir(FPromptDir->path());
  // QDir leaves hidden and system files out unless it is asked for them, and a file left behind
  // would keep the folder from being empty.
  for (const QString& f : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) dir.remove(f);
}

void TfrmACDConfig::FillGridCombo(QComboBox* combo) const {
  combo->clear();
  // The item's data holds the kind, but the grid writes back the text, and SetGroupCell finds the
  // kind by that name. The names in constACDServices must therefore differ from each other.
  for (const KDB_Acd::TACDServiceName& k : KDB_Acd::constACDServices) combo->addItem(QLatin1String(k.Name), int(k.ServiceType));
}

void TfrmACDConfig::FillTemplateCombo(QComboBox* combo) const {
  combo->clear();
  const auto& templates = *FACDConfig->ACDConfig()->templates;
  // The id travels with the name as item data, although the cell hands back the text, which
  // GetTemplateIdByName turns into an id again.
  for (int i = 0; i < templates.Count(); ++i) combo->addItem(templates.GetItem(i)->name, templates.GetItem(i)->id);
}

// The window's lists: the fax groups and the CAD templates (the type, template and access lists
// of the grids are filled as their cell editors open).
void TfrmACDConfig::PrepareControls() {
  FillFaxGroups();
  const bool was = FInternalChanges;
  FInternalChanges = true;
  TCustomCADTemplateSet set{};
  // The choice is read before the refill and set again afterwards, because filling a combo anew
  // loses its selection. FInternalChanges keeps this round trip from looking like an edit.
  GetCADTemplateSetFromComboboxes(set, cbInboundTemplate, cbOutboundTemplate);
  FillCADTemplateCombobox(cbInboundTemplate);
  FillCADTemplateCombobox(cbOutboundTemplate);
  SetCADTemplateSetToComboboxes(set, cbInboundTemplate, cbOutboundTemplate);
  FInternalChanges = was;
}

// The member, non-member, call-recording, inbound-number and template grids of the current group.
void TfrmACDConfig::SetMediatorsParams() {
  // Fills the call-recording grid as well, at its end, which is why that grid has no line of its
  // own here.
  FillMembers();
  FillInboundNumbers();
  FillTemplateGrid();
}

void TfrmACDConfig::WriteSettings() {
  SaveFormPlacement(this);
  // Each order is stored under the object name of its grid, the key the constructor reads it back
  // with. Renaming a grid object loses its stored order.
  for (const QWidget* grid : std::initializer_list<const QWidget*>{GroupGrid, MembersGrid, NonMembersGrid, CallRecordingGrid, pvgInboundNumbers})
    SafeWriteStringSetting(QLatin1String(kSection), grid->objectName(), GetGridSorting(grid));
  SaveSystemFilterID();
  SaveActivePageTab(pcGroupDetails);
  const TVelmSystemService* s = GetCurSysService();
  SafeWriteStringSetting(QLatin1String(kSection), QStringLiteral("InitialGroupPos"), s ? s->PlanName : QString());
}

void TfrmACDConfig::CreateControls() {
  // Builds the widgets once for the life of the window; group data comes later through
  // UpdateControls. Pages are created before the tab widget gets them, and the handlers set here
  // are the ones that need no data yet. Those that mark the window modified are connected
  // separately by ConnectChangeHandlers.
  GroupGrid = new VelmGrid::TVedavoGrid(this);
  GroupGrid->setObjectName(QStringLiteral("GroupGrid"));
  // In screen order: the glyph column keeps its width, Ext. and DID keep 40 at least; rows 18 and
  // the header 17 pixels high; one row selected; the columns fill the grid.
  {
    // The size gcCount ties this table to the enum of sort columns: with more entries than the
    // enum has the code does not compile. The tags still have to be listed in the enum's order,
    // which GridColumnOfTag assumes.
    const struct {
      int Tag;
      const char* Caption;
      int Width;
    } columns[gcCount] = {{constColWarnType, "", 20},     {constColType, "Type", 160},      {constColName, "Name", 80},
                          {constColExt, "Ext.", 40},      {constColDID, "DID", 40},         {constColChat, "Chat", 40},
                          {constColHomeVelm, "Home Velm", 79}, {constColCurrentVelm, "Current Velm", 13}};
    for (const auto& c : columns) {
      VelmGrid::TVedavoGridColumn* column = AddGridColumn(GroupGrid, c.Tag, QLatin1String(c.Caption), c.Width);
      if (c.Tag == constColWarnType) column->SetResizeable(false);
      if (c.Tag == constColExt || c.Tag == constColDID) column->WidthConstraints()->SetMin(40);
    }
  }
  GroupGrid->SetSelectionType(VelmGrid::TSelectionType::stOneRow);
  GroupGrid->SetOptionOn(VelmGrid::pvgEditing, true);
  GroupGrid->SetOptionOn(VelmGrid::pvgColumnsFillClientArea, true);
  GroupGrid->SetDefaultRowHeight(18);
  GroupGrid->SetHeaderRowHeight(17);
  FACDMediator = std::make_unique<acdconfiggrids::TACDMediator>(this);
  GroupGrid->SetMediator(FACDMediator.get());
  GroupGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
  aAdd = new QAction(QStringLiteral("Add"), this);
  aAdd->setShortcut(QKeySequence(Qt::Key_Insert));
  aDelete = new QAction(QStringLiteral("Delete"), this);
  aDelete->setShortcut(QKeySequence(Qt::Key_Delete));
  aVMNotification = new QAction(QStringLiteral("Notification Rules"), this);
  for (QAction* a : {aAdd, aDelete, aVMNotification}) {
    // Limits Insert and Delete to the time the focus is inside the grid. With a window-wide
    // shortcut, pressing Delete on one of the tabs would offer to delete the group.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    GroupGrid->addAction(a);
  }
  connect(aVMNotification, &QAction::triggered, this, [this] {
    // Keeps the service behind the pointer alive while the rule editor is open: a reload announced
    // meanwhile waits until this scope ends.
    THoldScope hold(*this);
    const TVelmSystemService* s = GetCurSysService();
    // Rules belong to a stored group of this system.
    if (!s || s->IsAlien() || s->IdIsFake()) return;
    // The rights a user gets from his own record or as a supervisor do not count here. He may
    // still look at the rules, and the caption tells him that they are read-only.
    const bool editable = Globals().CurrLogUsrAdminProfile.CanModify(kRightACDFull);
    QString caption = QStringLiteral("Notification Rules (%1)").arg(s->PlanName);
    if (!editable) caption += QStringLiteral(" (Read Only)");
    EditVMNotifications(this, s->PlanID, vmnrot_SystemService, caption, editable);
  });
  connect(aAdd, &QAction::triggered, this, [this] { AddGroup(); });
  connect(aDelete, &QAction::triggered, this, [this] { DeleteGroup(); });

  pnlErrors = new QLabel(QStringLiteral("Apply button is blocked until you fix errors in the Call Group List."), this);
  pnlErrors->setObjectName(QStringLiteral("pnlErrors"));
  pnlErrors->setToolTip(pnlErrors->text());
  pnlErrors->setWordWrap(true);
  pnlErrors->setStyleSheet(QStringLiteral("color: #b00000"));
  pnlErrors->hide();

  pcGroupDetails = new QTabWidget(this);
  pcGroupDetails->setObjectName(QStringLiteral("pcGroupDetails"));
  pgGeneral = CreateGeneralPage();
  pgACDMembers = CreateMembersPage();
  pgMemberSettings = CreateMemberSettingsPage();
  pgCallHandling = CreateCallHandlingPage();
  pgNumAssociations = CreateNumAssociationsPage();
  pgQueConfig = CreateQueuePage();
  pgVoiceRecord = CreateRecordingPage();
  pgVelmGroup = CreateVelmGroupPage();
  pgWebChat = CreateWebChatPage();
  pgReturningCustomers = CreateReturningCustomersPage();
  // The order on screen. Code finds a tab by its page through indexOf, but FLastACDTab keeps a
  // plain index into this order.
  const std::pair<QWidget*, const char*> pages[] = {
      {pgGeneral, "General"},
      {pgACDMembers, "Members"},
      {pgMemberSettings, "Member Settings"},
      {pgCallHandling, "Call handling"},
      {pgNumAssociations, "Number associations"},
      {pgQueConfig, "Queue configuration"},
      {pgVoiceRecord, "Call recording"},
      {pgVelmGroup, "Velmnetwork"},
      {pgWebChat, "Web chat"},
      {pgReturningCustomers, "Returning customers"}};
  for (const auto& [page, caption] : pages) pcGroupDetails->addTab(page, QLatin1String(caption));

  pnlWarningInformation = new QWidget(this);
  pnlWarningInformation->setObjectName(QStringLiteral("pnlWarningInformation"));
  imgWarningInformation = new QLabel(pnlWarningInformation);
  imgWarningInformation->setObjectName(QStringLiteral("imgWarningInformation"));
  lblWarningInformation = new QLabel(pnlWarningInformation);
  lblWarningInformation->setObjectName(QStringLiteral("lblWarningInformation"));
  auto* warningLayout = new QHBoxLayout(pnlWarningInformation);
  warningLayout->setContentsMargins(0, 0, 0, 0);
  warningLayout->addWidget(imgWarningInformation);
  warningLayout->addWidget(lblWarningInformation, 1);
  pnlWarningInformation->hide();
  btApply = new QPushButton(QStringLiteral("Apply"), this);
  btApply->setObjectName(QStringLiteral("btApply"));
  btApply->setEnabled(false);
  btCancel = new QPushButton(QStringLiteral("&Close"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  btCancel->setProperty("cancel", true);
  connect(btApply, &QPushButton::clicked, this, [this] {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The cursor comes back also when Apply throws.
    const struct Restore {
      ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    Apply();
  });
  connect(btCancel, &QPushButton::clicked, this, [this] {
    // The button has two jobs, following the caption CheckConflicts gives it. Without changes it
    // closes the window. With changes it asks first and then drops them through Cancel, which
    // reads the data again and leaves the window open.
    if (!FIsModified) {
      close();
      return;
    }
    if (DiscardConfirmed()) Cancel();
  });

  auto* left = new QVBoxLayout;
  left->addWidget(pnlErrors);
  left->addWidget(GroupGrid, 1);
  pnlGroupFilter = LocationFilterPanel(this, QStringLiteral("pnlGroupFilter"), cbGroupSystemFilter,
                                       QStringLiteral("cbGroupSystemFilter"));
  left->addWidget(pnlGroupFilter);
  // There is no test of FInternalChanges here. ShowHideGroupControls blocks the combo's signals
  // while it refills the list, so what arrives is a real change of the filter.
  connect(cbGroupSystemFilter, &QComboBox::currentIndexChanged, this, [this] { cbGroupSystemFilterChange(); });
  auto* top = new QHBoxLayout;
  top->addLayout(left, 3);
  top->addWidget(pcGroupDetails, 5);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(pnlWarningInformation, 1);
  bottom->addStretch();
  bottom->addWidget(btApply);
  bottom->addWidget(btCancel);
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  bottom->addWidget(btnHelp);
  // The group list and the pages keep their smallest size inside a scroll area; the strip with
  // Apply and Cancel stays in view however small the window is.
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("pnlContent"));
  top->setContentsMargins(0, 0, 0, 0);
  content->setLayout(top);
  scrContent = new QScrollArea(this);
  scrContent->setObjectName(QStringLiteral("scrContent"));
  scrContent->setFrameShape(QFrame::NoFrame);
  scrContent->setWidgetResizable(true);
  scrContent->setWidget(content);
  auto* main = new QVBoxLayout(this);
  main->addWidget(scrContent, 1);
  main->addLayout(bottom);
  const QMargins m = main->contentsMargins();
  // The smallest window size less margins, spacing and button strip. At exactly kMinWidth by
  // kMinHeight the content just fits and the scroll area shows no bars; below that it begins to
  // scroll.
  content->setMinimumSize(kMinWidth - m.left() - m.right(),
                          kMinHeight - m.top() - m.bottom() - main->spacing() - bottom->sizeHint().height());

  GroupGrid->OnCurrentCellChanged = [this](VelmGrid::TVedavoGrid*) { GroupGridCurrentCellChanged(); };
  // A selection that moves to another group is handled once that group is loaded (the current
  // cell's handler then runs this too).
  GroupGrid->OnSelectionChanged = [this](VelmGrid::TVedavoGrid*) {
    // During a row change the grid can report the selection before the current cell has been
    // handled. FLastGroup is then still the old group, and the comparison holds the handler back
    // until the tabs belong to the new one.
    if (!FInternalChanges && GetCurSysService() == FLastGroup) GroupGridSelectionChanged();
  };
}

QWidget* TfrmACDConfig::CreateGeneralPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("pgGeneral"));
  auto* voice = Divider(QStringLiteral("Voice and Fax"), page);
  velmdvdVoice = voice;
  edFaxDID = Edit(voice, "edFaxDID", 31);
  cbFaxGroup = new QComboBox(voice);
  cbFaxGroup->setObjectName(QStringLiteral("cbFaxGroup"));
  cbCallDistrib = new QComboBox(voice);
  cbCallDistrib->setObjectName(QStringLiteral("cbCallDistrib"));
  // The distribution itself is the item's data. UpdateGeneralTab finds it by value and
  // SaveGeneralTabToConfig reads it back, so the order of the list can change without touching
  // stored groups.
  for (const CallDistribution d : kCallDistribs) cbCallDistrib->addItem(CallDistributionName(d), int(d));
  cbLanguage = new QComboBox(voice);
  cbLanguage->setObjectName(QStringLiteral("cbLanguage"));
  // These two need no list from the system and make the box usable until FillLanguages has read
  // the real one.
  cbLanguage->addItem(QStringLiteral("SYSTEM LANGUAGE"), KDB_Acd::kACDSystemLanguage);
  cbLanguage->addItem(QStringLiteral("CALL LANGUAGE"), 999);
  cbSetLanguageToCalls = Check(voice, "cbSetLanguageToCalls", QStringLiteral("Keep Language on Transfers"));
  cbMoHPlaylist = new QComboBox(voice);
  cbMoHPlaylist->setObjectName(QStringLiteral("cbMoHPlaylist"));
  cbCallReturn = Check(voice, "cbCallReturn", QStringLiteral("Call return from VM"));
  cbPromptCallback = Check(voice, "cbPromptCallback", QStringLiteral("Prompt for callback number"));
  auto* vf = new QFormLayout(voice);
  vf->addRow(QStringLiteral("Fax DID"), edFaxDID);
  vf->addRow(QStringLiteral("Fax group"), cbFaxGroup);
  vf->addRow(QStringLiteral("Call distribution"), cbCallDistrib);
  vf->addRow(QStringLiteral("Language"), cbLanguage);
  vf->addRow(cbSetLanguageToCalls);
  vf->addRow(QStringLiteral("Music on Hold"), cbMoHPlaylist);
  vf->addRow(cbCallReturn);
  vf->addRow(cbPromptCallback);
  auto* misc = Divider(QStringLiteral("Miscellaneous"), page);
  misc->setObjectName(QStringLiteral("velmdvdMisc"));
  edDescription = new QPlainTextEdit(misc);
  edDescription->setObjectName(QStringLiteral("edDescription"));
  edDescription->setMaximumHeight(60);
  auto* mf = new QFormLayout(misc);
  mf->addRow(QStringLiteral("Description"), edDescription);
  // The agent-script templates preloaded for the group: kept with the configuration, never shown.
  auto* preloaded = Divider(QStringLiteral("Preloaded Screen Pop Templates"), page);
  preloaded->setObjectName(QStringLiteral("velmdvdTemplates"));
  pvgTemplates = new VelmGrid::TVedavoGrid(preloaded);
  pvgTemplates->setObjectName(QStringLiteral("pvgTemplates"));
  AddGridColumn(pvgTemplates, 0, QStringLiteral("Name"), 138);
  AddGridColumn(pvgTemplates, 1, QStringLiteral("Description"), 348);
  pvgTemplates->SetOptionOn(VelmGrid::pvgEditing, true);
  FTemplatesMediator = std::make_unique<acdconfiggrids::TTemplatesMediator>(this);
  pvgTemplates->SetMediator(FTemplatesMediator.get());
  pvgTemplates->setContextMenuPolicy(Qt::ActionsContextMenu);
  aAddTempl = new QAction(QStringLiteral("&Add"), this);
  aDeleteTempl = new QAction(QStringLiteral("&Delete"), this);
  pvgTemplates->addAction(aAddTempl);
  pvgTemplates->addAction(aDeleteTempl);
  btnEditTemplates = new QPushButton(QStringLiteral("&Edit Templates..."), preloaded);
  btnEditTemplates->setObjectName(QStringLiteral("btnEditTemplates"));
  auto* pl0 = new QVBoxLayout(preloaded);
  pl0->addWidget(pvgTemplates);
  pl0->addWidget(btnEditTemplates, 0, Qt::AlignRight);
  preloaded->hide();
  connect(aAddTempl, &QAction::triggered, this, [this] {
    TACDGroup* g = GetCurACDGroup();
    if (!g) return;
    // The smart pointer owns the new link until Add has answered with an index. After a failed Add
    // the link is not released and is deleted at the end of this handler.
    std::unique_ptr<KDB_Acd::TScriptTemplateLink> link(KDB_Acd::TScriptTemplateLink::CreateInstance(nullptr));
    link->script_id = -1;
    if (g->template_ids->Add(link.get()) >= 0) link.release();
    FillTemplateGrid();
    // This grid keeps the order of the group's links, so the link just added is in the last row.
    pvgTemplates->SetSelectionAndCurrentCell(0, pvgTemplates->DataRowCount() - 1);
    SetIsModified(true);
    UpdateTemplateGridActions();
  });
  connect(aDeleteTempl, &QAction::triggered, this, [this] {
    TACDGroup* g = GetCurACDGroup();
    const int row = pvgTemplates->CurrentRowData() ? pvgTemplates->DataRow() : -1;
    // The row number can serve directly as index, since the rows here are not sorted. The inbound
    // numbers, which can be, need a translation through FInboundRows for the same step.
    if (!g || row < 0 || row >= g->template_ids->Count()) return;
    g->template_ids->Delete(row);
    FillTemplateGrid();
    SetIsModified(true);
    UpdateTemplateGridActions();
  });
  pvgTemplates->OnCurrentCellChanged = [this](VelmGrid::TVedavoGrid*) { UpdateTemplateGridActions(); };
  connect(btnEditTemplates, &QPushButton::clicked, this, [this] {
    TfrmAgentScripts dialog(this, FACDConfig.get(), FEditedServices.get());
    // The dialog is given the window's own configuration and services, so OK just has to mark the
    // window modified. The grid is refilled whatever the answer, because it looks the names up
    // again.
    if (qtvcl::DialogRunner::ExecModal(&dialog) == mrOk) SetIsModified(true);
    FillTemplateGrid();
  });
  auto* cad = Divider(QStringLiteral("CAD Templates"), page);
  cbInboundTemplate = new QComboBox(cad);
  cbInboundTemplate->setObjectName(QStringLiteral("cbInboundTemplate"));
  cbOutboundTemplate = new QComboBox(cad);
  cbOutboundTemplate->setObjectName(QStringLiteral("cbOutboundTemplate"));
  btnEditCADTemplates = new QPushButton(QStringLiteral("Edit Templates..."), cad);
  btnEditCADTemplates->setObjectName(QStringLiteral("btnEditCADTemplates"));
  auto* cl = new QHBoxLayout(cad);
  cl->addWidget(new QLabel(QStringLiteral("Inbound"), cad));
  cl->addWidget(cbInboundTemplate, 1);
  cl->addWidget(new QLabel(QStringLiteral("Outbound"), cad));
  cl->addWidget(cbOutboundTemplate, 1);
  cl->addWidget(btnEditCADTemplates);
  auto* vm = Divider(QStringLiteral("Voice mails / fax messages / on demand recordings"), page);
  cbDistributeToList = Check(vm, "cbDistributeToList", QStringLiteral("Distribute messages to user mailbox of each member"));
  cbRemoveAfterDistr = Check(vm, "cbRemoveAfterDistr", QStringLiteral("Do not save messages to the group mailbox "));
  auto* vml = new QVBoxLayout(vm);
  vml->addWidget(cbDistributeToList);
  vml->addWidget(cbRemoveAfterDistr);
  auto* stat = Divider(QStringLiteral("Statistics settings"), page);
  stat->setObjectName(QStringLiteral("velmdvdStatistics"));
  dtResetTime = new QTimeEdit(stat);
  dtResetTime->setObjectName(QStringLiteral("dtResetTime"));
  dtResetTime->setDisplayFormat(QStringLiteral("HH:mm"));
  auto* sf = new QFormLayout(stat);
  sf->addRow(QStringLiteral("Reset at"), dtResetTime);
  auto* level = Divider(QStringLiteral("Service Level"), stat);
  level->setObjectName(QStringLiteral("gbServiceLevel"));
  seStatTime = new QSpinBox(level);
  seStatTime->setObjectName(QStringLiteral("seStatTime"));
  seStatTime->setRange(0, 5000);
  auto statBox = [level](const char* name, const char* caption) {
    auto* b = new QCheckBox(QLatin1String(caption), level);
    b->setObjectName(QLatin1String(name));
    return b;
  };
  cbStatAnswered = statBox("cbStatAnswered", "answered");
  // The saver stores "answered" as true whatever the box shows, so the user gets no choice here.
  cbStatAnswered->setEnabled(false);
  cbStatAnswered->setChecked(true);
  cbStatAbandoned = statBox("cbStatAbandoned", "abandoned");
  cbStatRedirected = statBox("cbStatRedirected", "redirected");
  cbStatDisconnected = statBox("cbStatDisconnected", "disconnected");
  cbStatAll = statBox("cbStatAll", "all inbound calls");
  auto* ll = new QGridLayout(level);
  auto* within = new QHBoxLayout;
  within->addWidget(new QLabel(QStringLiteral("Percentage of calls answered within"), level));
  within->addWidget(seStatTime);
  within->addWidget(new QLabel(QStringLiteral("seconds"), level));
  within->addStretch();
  ll->addLayout(within, 0, 0, 1, 3);
  ll->addWidget(new QLabel(QStringLiteral("relative to"), level), 1, 0, 1, 3);
  ll->addWidget(cbStatAnswered, 2, 0);
  ll->addWidget(cbStatAbandoned, 2, 1);
  ll->addWidget(cbStatRedirected, 2, 2);
  ll->addWidget(cbStatDisconnected, 3, 0);
  ll->addWidget(cbStatAll, 3, 1, 1, 2);
  sf->addRow(level);
  // clicked is emitted for the user's click but not for setChecked. The boxes can therefore set
  // each other in these two handlers without starting a chain.
  connect(cbStatAll, &QCheckBox::clicked, this, [this] { cbStatAllClick(); });
  for (QCheckBox* b : {cbStatAbandoned, cbStatRedirected, cbStatDisconnected})
    connect(b, &QCheckBox::clicked, this, [this] { cbStatOtherClick(); });
  connect(seStatTime, &QSpinBox::valueChanged, this, [this] {
    if (!FInternalChanges) SetIsModified(true);
  });
  pnlGeneralTabWarning = WarningStrip(page, QStringLiteral("GeneralTabWarning"), imgGeneralTabWarning, lblGeneralTabWarning);
  // The ICC sections make the page taller than the tab: it scrolls.
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("pgGeneralContent"));
  auto* l = new QVBoxLayout(content);
  l->addWidget(voice);
  l->addWidget(misc);
  l->addWidget(preloaded);
  l->addWidget(cad);
  l->addWidget(vm);
  l->addWidget(stat);
  l->addWidget(pnlGeneralTabWarning);
  l->addStretch();
  // The page holds nothing but this scroll area, and the sections are children of its content
  // widget. RulePanel exists because of that: enabling the direct children of the page would reach
  // the scroll area instead of the sections.
  auto* scroll = new QScrollArea(page);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(content);
  auto* pl = new QVBoxLayout(page);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->addWidget(scroll);
  return page;
}

QWidget* TfrmACDConfig::CreateMembersPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("pgACDMembers"));
  MembersGrid = new VelmGrid::TVedavoGrid(page);
  MembersGrid->setObjectName(QStringLiteral("MembersGrid"));
  AddGridColumn(MembersGrid, constAgColNumber, QStringLiteral("Ext."), 50);
  {
    // "Name" takes the room the other columns leave.
    VelmGrid::TVedavoGridColumn* name = AddGridColumn(MembersGrid, constAgColName, QStringLiteral("Name"), 118);
    name->WidthConstraints()->SetStretchBase(1);
    name->WidthConstraints()->SetAutoStretch(true);
  }
  AddGridColumn(MembersGrid, constAgColPriority, QStringLiteral("Priority"), 62);
  AddGridColumn(MembersGrid, constAgColMailbox, QStringLiteral("Access mailbox"), 57);
  AddGridColumn(MembersGrid, constAgColSupervisor, QStringLiteral("Super - visor"), 57);
  AddGridColumn(MembersGrid, constAgColCanCall, QStringLiteral("Calls"), 57);
  AddGridColumn(MembersGrid, constAgColCanChat, QStringLiteral("Chats"), 57);
  MembersGrid->SetSelectionType(VelmGrid::TSelectionType::stMultRows);
  MembersGrid->SetOptionOn(VelmGrid::pvgEditing, true);
  MembersGrid->SetOptionOn(VelmGrid::pvgRowSizing, true);
  MembersGrid->SetOptionOn(VelmGrid::pvgColumnsFillClientArea, true);
  FMembersGridMediator = std::make_unique<acdconfiggrids::TMembersGridMediator>(this);
  MembersGrid->SetMediator(FMembersGridMediator.get());
  NonMembersGrid = new VelmGrid::TVedavoGrid(page);
  NonMembersGrid->setObjectName(QStringLiteral("NonMembersGrid"));
  AddGridColumn(NonMembersGrid, constUserColNumber, QStringLiteral("Ext."), 50);
  AddGridColumn(NonMembersGrid, constUserColName, QStringLiteral("Name"), 96);
  AddGridColumn(NonMembersGrid, constUserColHomeNode, QStringLiteral("Home Node"), 154);
  NonMembersGrid->SetSelectionType(VelmGrid::TSelectionType::stMultRows);
  FNonMembersGridMediator = std::make_unique<acdconfiggrids::TNonMembersGridMediator>(this);
  NonMembersGrid->SetMediator(FNonMembersGridMediator.get());
  // Rows are dragged from one list to the other; each takes a drag only from the other.
  for (VelmGrid::TVedavoGrid* grid : {MembersGrid, NonMembersGrid}) grid->SetDragMode(VelmGrid::TDragMode::dmAutomatic);
  // The answer decides whether the drop is offered; the drop handler then works with the rows
  // selected in the other grid, so a drag can carry several rows at once.
  MembersGrid->SetOnDragOver([this](VelmGrid::TVedavoGrid*, QObject* source, QPoint) { return MembersGridDragOver(source); });
  MembersGrid->OnDragDrop = [this](VelmGrid::TVedavoGrid*, QObject* source, QPoint) { MembersGridDragDrop(source); };
  NonMembersGrid->SetOnDragOver([this](VelmGrid::TVedavoGrid*, QObject* source, QPoint) { return NonMembersGridDragOver(source); });
  NonMembersGrid->OnDragDrop = [this](VelmGrid::TVedavoGrid*, QObject* source, QPoint) { NonMembersGridDragDrop(source); };
  btAddAgent = new QPushButton(QStringLiteral("&<"), page);
  btAddAgent->setObjectName(QStringLiteral("btAddAgent"));
  btRemoveAgent = new QPushButton(QStringLiteral("&>"), page);
  btRemoveAgent->setObjectName(QStringLiteral("btRemoveAgent"));
  aAssignMember = new QAction(QStringLiteral("&Add"), this);
  aDeleteMember = new QAction(QStringLiteral("&Remove"), this);
  aMoveUp = new QAction(QStringLiteral("Up"), this);
  aMoveDown = new QAction(QStringLiteral("Down"), this);
  MembersGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
  MembersGrid->addAction(aDeleteMember);
  MembersGrid->addAction(aMoveUp);
  MembersGrid->addAction(aMoveDown);
  NonMembersGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
  NonMembersGrid->addAction(aAssignMember);
  lblTotalAgents = new QLabel(page);
  lblTotalAgents->setObjectName(QStringLiteral("lblTotalAgents"));
  pnlForeignWarn = new QWidget(page);
  pnlForeignWarn->setObjectName(QStringLiteral("pnlForeignWarn"));
  imgForeignWarn = new QLabel(pnlForeignWarn);
  imgForeignWarn->setObjectName(QStringLiteral("imgForeignWarn"));
  SetLabelGlyph(imgForeignWarn, cgkWarning);
  lblForeignWarn = new QLabel(QStringLiteral("Foreign users must log directly into this Velm"), pnlForeignWarn);
  lblForeignWarn->setObjectName(QStringLiteral("lblForeignWarn"));
  {
    auto* strip = new QHBoxLayout(pnlForeignWarn);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->addWidget(imgForeignWarn);
    strip->addWidget(lblForeignWarn, 1);
  }
  pnlForeignWarn->hide();
  for (QLabel* part : {imgForeignWarn, lblForeignWarn}) {
    part->setCursor(Qt::PointingHandCursor);
    OnClick(part, [] {
      ShowWarningDlg(QStringLiteral(
          "You are adding users from other Velms to a Call Group configured on this Velm. If you require users to be "
          "active members of this Call Group when logged into another Velm system you must enable the \"Visible to "
          "other Velm nodes\" option located on the Velmnetwork tab. When visibility is set to \u201CLocal\u201D then a "
          "user must log directly into this Velm to become an active member of this call group."));
    });
  }
  auto* memberBox = Divider(QStringLiteral("Member list"), page);
  auto* ml = new QVBoxLayout(memberBox);
  ml->addWidget(MembersGrid, 1);
  ml->addWidget(pnlForeignWarn);
  ml->addWidget(lblTotalAgents);
  auto* otherBox = Divider(QStringLiteral("Not member list"), page);
  auto* ol = new QVBoxLayout(otherBox);
  pnlSystemFilter = LocationFilterPanel(otherBox, QStringLiteral("pnlSystemFilter"), cbSystemFilter,
                                        QStringLiteral("cbSystemFilter"));
  ol->addWidget(pnlSystemFilter);
  ol->addWidget(NonMembersGrid, 1);
  // The filter concerns the list of non-members, but FillMembers rebuilds both lists, as they are
  // filled from the same state. The guard keeps changes made by code from refilling the grids.
  connect(cbSystemFilter, &QComboBox::currentIndexChanged, this, [this] {
    if (!FInternalChanges) FillMembers();
  });
  auto* buttons = new QVBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btAddAgent);
  buttons->addWidget(btRemoveAgent);
  buttons->addStretch();
  auto* l = new QHBoxLayout(page);
  l->addWidget(memberBox, 3);
  l->addLayout(buttons);
  l->addWidget(otherBox, 2);

  connect(aAssignMember, &QAction::triggered, this, [this] { AssignMembers(SelectedGridRows(NonMembersGrid)); });
  connect(aDeleteMember, &QAction::triggered, this, [this] { RemoveMembers(SelectedGridRows(MembersGrid)); });
  // The buttons trigger the actions instead of having code of their own. Button and context menu
  // thus run the same handler, and UpdateAgentsControls copies the enabled state from action to
  // button.
  connect(btAddAgent, &QPushButton::clicked, aAssignMember, &QAction::trigger);
  connect(btRemoveAgent, &QPushButton::clicked, aDeleteMember, &QAction::trigger);
  // Moves the current member by one place by shifting two priorities against each other. Moving up
  // a member with 4 below one with 3 gives 3 and 4 the other way round. If both have 5, they
  // become 4 and 6, so equal priorities separate too.
  auto move = [this](int step) {
    const int row = CurrentDataRow(MembersGrid);
    const int other = row + step;
    if (row < 0 || other < 0 || other >= MemberCount() || !IsUserSupervisor()) return;
    TAgentAssignment* a = MemberRow(row);
    TAgentAssignment* b = MemberRow(other);
    a->Priority += step;
    b->Priority -= step;
    // Both records changed, not just the one that was moved. Without the mark on the neighbour its
    // new priority would not count as a member edit in HasMemberEdits.
    a->IsModified = b->IsModified = true;
    FillMembers();
    // FillMembers has put the rows in a new order, so the moved member is found by its address.
    // The assignments themselves are not read again in between, which keeps the pointer valid.
    const std::vector<TAgentAssignment*>& rows = FAgentsMediator->Rows();
    const int at = int(std::find(rows.begin(), rows.end(), a) - rows.begin());
    // Selecting the row is no action of the user. UpdateAgentsControls is called by hand below,
    // once the selection is complete.
    const bool was = FInternalChanges;
    FInternalChanges = true;
    MembersGrid->SetSelectionAndCurrentCell(constAgColName, at);
    FInternalChanges = was;
    UpdateAgentsControls();
    SetIsModified(true);
  };
  connect(aMoveUp, &QAction::triggered, this, [move] { move(-1); });
  connect(aMoveDown, &QAction::triggered, this, [move] { move(1); });
  for (VelmGrid::TVedavoGrid* grid : {MembersGrid, NonMembersGrid}) {
    // Selection and current cell can change separately, and the rules for the buttons depend on
    // both.
    grid->OnSelectionChanged = [this](VelmGrid::TVedavoGrid*) { UpdateAgentsControls(); };
    grid->OnCurrentCellChanged = [this](VelmGrid::TVedavoGrid*) { UpdateAgentsControls(); };
  }
  return page;
}

QWidget* TfrmACDConfig::CreateMemberSettingsPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("pgMemberSettings"));
  chbUseClientSettings = Check(page, "chbUseClientSettings", QStringLiteral("Configure on client side"));
  chbUserBusyOnACDCall = Check(page, "chbUserBusyOnACDCall", QStringLiteral("When active on a call as Agent or Operator, become busy as User"));
  chbUserBusyOnChat = Check(page, "chbUserBusyOnChat", QStringLiteral("When active on a chat, become busy as User"));
  seACDWrapupTime = Spin(page, "seACDWrapupTime", 0, 600);
  chbAcceptPersonalCalls = Check(page, "chbAcceptPersonalCalls", QStringLiteral("Can accept a personal call when on a call as Agent"));
  chbAcceptACDCalls = Check(page, "chbAcceptACDCalls", QStringLiteral("Can accept an Agent call when on a personal call "));
  cbEnforceAgentTransfer = Check(page, "cbEnforceAgentTransfer", QStringLiteral("Force all member to member transfers via queue"));
  velmseDropAgent = Spin(page, "velmseDropAgent", 0, 3600);
  auto* f = new QFormLayout(page);
  f->addRow(chbUseClientSettings);
  f->addRow(chbUserBusyOnACDCall);
  f->addRow(chbUserBusyOnChat);
  f->addRow(QStringLiteral("Wrap up time, seconds"), seACDWrapupTime);
  f->addRow(chbAcceptPersonalCalls);
  f->addRow(chbAcceptACDCalls);
  f->addRow(cbEnforceAgentTransfer);
  pnlDropAgent = new QWidget(page);
  pnlDropAgent->setObjectName(QStringLiteral("pnlDropAgent"));
  // The spin moves from the page into the panel, which makes spin, unit and label one form row.
  // EnableDisableMemberSettingsControls can then hide the whole row through pnlDropAgent.
  velmseDropAgent->setParent(pnlDropAgent);
  auto* drop = new QHBoxLayout(pnlDropAgent);
  drop->setContentsMargins(0, 0, 0, 0);
  drop->addWidget(velmseDropAgent);
  drop->addWidget(new QLabel(QStringLiteral("seconds"), pnlDropAgent));
  drop->addStretch();
  f->addRow(QStringLiteral("Drop agent assignment after"), pnlDropAgent);
  return page;
}

QWidget* TfrmACDConfig::CreateCallHandlingPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("pgCallHandling"));
  using A = TCommonActionType;
  auto* fwd = Divider(QStringLiteral("Forward all calls"), page);
  cbEnableForward = Check(fwd, "cbEnableForward", QStringLiteral("Enable"));
  forwardAllCallsActionFrame = ActionFrame(fwd, "forwardAllCallsActionFrame", {A::chaForwardTo, A::chaForwardToVM});
  auto* fl = new QHBoxLayout(fwd);
  fl->addWidget(cbEnableForward);
  fl->addWidget(forwardAllCallsActionFrame, 1);
  auto* busy = Divider(QStringLiteral("Not available call handling"), page);
  busy->setObjectName(QStringLiteral("velmdvdNotAvailable"));
  busyActionFrame = ActionFrame(busy, "busyActionFrame", {A::chaForwardTo, A::chaForwardToVM, A::chaPlaceCallInQue, A::chaPlayBusyTone});
  (new QHBoxLayout(busy))->addWidget(busyActionFrame);
  auto* noAnswer = Divider(QStringLiteral("No answer call handling"), page);
  noAnswer->setObjectName(QStringLiteral("velmdvdNoAnswer"));
  noAnswerActionFrame = ActionFrame(noAnswer, "noAnswerActionFrame",
                                    {A::chaForwardTo, A::chaForwardToVM, A::chaForwardToNext, A::chaAddNextMember});
  // The spin's lower bound of 1 also means that a group cannot be given a ring time of zero here.
  edRingTimeout = Spin(noAnswer, "edRingTimeout", 1, 999);
  cbEnableRNA = Check(noAnswer, "cbEnableRNA", QStringLiteral("Auto log out RNA agents"));
  chkLogoutAgent = Check(noAnswer, "chkLogoutAgent", QStringLiteral("all call groups"));
  chkDNDLogout = Check(noAnswer, "chkDNDLogout", QStringLiteral("Auto log out DND agents"));
  chkDNDLogoutAll = Check(noAnswer, "chkDNDLogoutAll", QStringLiteral("all call groups"));
  auto* nl = new QGridLayout(noAnswer);
  nl->addWidget(new QLabel(QStringLiteral("Ring timeout"), noAnswer), 0, 0);
  nl->addWidget(edRingTimeout, 0, 1);
  nl->addWidget(noAnswerActionFrame, 0, 2);
  nl->addWidget(cbEnableRNA, 1, 0, 1, 2);
  nl->addWidget(chkLogoutAgent, 1, 2);
  nl->addWidget(chkDNDLogout, 2, 0, 1, 2);
  nl->addWidget(chkDNDLogoutAll, 2, 2);
  auto* rna = Divider(QStringLiteral("Group ring no answer handling"), page);
  rna->setObjectName(QStringLiteral("velmdvdGroupRNA"));
  groupRNAActionFrame = ActionFrame(rna, "groupRNAActionFrame", {A::chaForwardTo, A::chaForwardToVM, A::chaPlaceCallInQue, A::chaPlayBusyTone});
  (new QHBoxLayout(rna))->addWidget(groupRNAActionFrame);
  auto* logged = Divider(QStringLiteral("All agents logged out"), page);
  logged->setObjectName(QStringLiteral("velmdvdLoggedOut"));
  velmdvdLoggedOut = logged;
  agentsLoggedOutActionFrame = ActionFrame(logged, "agentsLoggedOutActionFrame",
                                           {A::chaForwardTo, A::chaForwardToVM, A::chaPlaceCallInQue, A::chaPlayBusyTone});
  (new QHBoxLayout(logged))->addWidget(agentsLoggedOutActionFrame);
  auto* timeout = Divider(QStringLiteral("Queue timeout"), page);
  timeout->setObjectName(QStringLiteral("velmdvdQueTimeout"));
  edQueTimeout = Spin(timeout, "edQueTimeout", 5, 999999);
  queueTimeoutActionFrame = ActionFrame(timeout, "queueTimeoutActionFrame", {A::chaForwardTo, A::chaForwardToVM, A::chaPlayBusyTone});
  auto* tl = new QHBoxLayout(timeout);
  tl->addWidget(new QLabel(QStringLiteral("Caller has been in queue longer than"), timeout));
  tl->addWidget(edQueTimeout);
  tl->addWidget(queueTimeoutActionFrame, 1);
  auto* overflow = Divider(QStringLiteral("Queue overflow handling"), page);
  overflow->setObjectName(QStringLiteral("velmdvdOverflow"));
  velmdvdOverflow = overflow;
  cbAverageTime = Check(overflow, "cbAverageTime", QStringLiteral("Average time longer than"));
  edAverageTime = Spin(overflow, "edAverageTime", 5, 999999);
  avgTimeOverflowAction = ActionFrame(overflow, "avgTimeOverflowAction", {A::chaForwardTo, A::chaForwardToVM, A::chaPlayBusyTone});
  cbQueLen = Check(overflow, "cbQueLen", QStringLiteral("Queue length longer than"));
  // A provisional maximum. UpdateQueTab lowers it to the number of SIP sessions when the system
  // has such a limit.
  edQueLength = Spin(overflow, "edQueLength", 1, kMaxQueueLength);
  queueLengthOverflowAction = ActionFrame(overflow, "queueLengthOverflowAction", {A::chaForwardTo, A::chaForwardToVM, A::chaPlayBusyTone});
  auto* ol = new QGridLayout(overflow);
  ol->addWidget(cbAverageTime, 0, 0);
  ol->addWidget(edAverageTime, 0, 1);
  ol->addWidget(avgTimeOverflowAction, 0, 2);
  ol->addWidget(cbQueLen, 1, 0);
  ol->addWidget(edQueLength, 1, 1);
  ol->addWidget(queueLengthOverflowAction, 1, 2);
  // The sections EnableDisableCHRControls disables while all calls are forwarded. The overflow
  // section is not among them; it is shown or hidden by the kind of group.
  FNotForwardedDividers = {busy, noAnswer, rna, logged, timeout};
  auto* l = new QVBoxLayout(page);
  for (QWidget* w : {static_cast<QWidget*>(fwd), static_cast<QWidget*>(busy), static_cast<QWidget*>(noAnswer),
                     static_cast<QWidget*>(rna), static_cast<QWidget*>(logged), static_cast<QWidget*>(timeout),
                     static_cast<QWidget*>(overflow)})
    l->addWidget(w);
  l->addStretch();
  return page;
}

QWidget* TfrmACDConfig::CreateNumAssociationsPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("pgNumAssociations"));
  auto* out = Divider(QStringLiteral("Outgoing calling party number"), page);
  velmdvdOutPartyNum = out;
  rbOutPartyNumMainDID = new QRadioButton(QStringLiteral("Main DID of group"), out);
  rbOutPartyNumMainDID->setObjectName(QStringLiteral("rbOutPartyNumMainDID"));
  rbOutPartyNumMainCompany = new QRadioButton(QStringLiteral("Main company number"), out);
  rbOutPartyNumMainCompany->setObjectName(QStringLiteral("rbOutPartyNumMainCompany"));
  rbOutPartyNumCustom = new QRadioButton(QStringLiteral("Specify"), out);
  rbOutPartyNumCustom->setObjectName(QStringLiteral("rbOutPartyNumCustom"));
  edOutPartyNum = Edit(out, "edOutPartyNum", 32);
  auto* ol = new QGridLayout(out);
  ol->addWidget(rbOutPartyNumMainDID, 0, 0);
  ol->addWidget(rbOutPartyNumMainCompany, 1, 0);
  ol->addWidget(rbOutPartyNumCustom, 2, 0);
  ol->addWidget(edOutPartyNum, 2, 1);
  auto* in = Divider(QStringLiteral("Inbound DIDs"), page);
  velmdvdInboundDIDs = in;
  pvgInboundNumbers = new VelmGrid::TVedavoGrid(in);
  pvgInboundNumbers->setObjectName(QStringLiteral("pvgInboundNumbers"));
  // The tags 0 to 3 are the cases in TAssociationsMediator and the columns SetAssociationCell
  // switches on, and SortByColumn refuses tag 3 by number.
  AddGridColumn(pvgInboundNumbers, 0, QStringLiteral("Main DID"), 160);
  AddGridColumn(pvgInboundNumbers, 1, QStringLiteral("Extension"), 76);
  AddGridColumn(pvgInboundNumbers, 2, QStringLiteral("Description"), 120);
  AddGridColumn(pvgInboundNumbers, 3, QStringLiteral("Music on Hold"), 180);
  pvgInboundNumbers->SetOptionOn(VelmGrid::pvgEditing, true);
  pvgInboundNumbers->SetOptionOn(VelmGrid::pvgColumnsFillClientArea, true);
  FAssociationsMediator = std::make_unique<acdconfiggrids::TAssociationsMediator>(this);
  pvgInboundNumbers->SetMediator(FAssociationsMediator.get());
  pvgInboundNumbers->setContextMenuPolicy(Qt::ActionsContextMenu);
  aAddAssoc = new QAction(QStringLiteral("Add"), this);
  aDeleteAssoc = new QAction(QStringLiteral("Delete"), this);
  pvgInboundNumbers->addAction(aAddAssoc);
  pvgInboundNumbers->addAction(aDeleteAssoc);
  (new QVBoxLayout(in))->addWidget(pvgInboundNumbers);
  connect(aAddAssoc, &QAction::triggered, this, [this] { AddAssociation(); });
  connect(aDeleteAssoc, &QAction::triggered, this, [this] { DeleteAssociation(); });
  auto* l = new QVBoxLayout(page);
  l->addWidget(out);
  l->addWidget(in, 1);
  return page;
}

QWidget* TfrmACDConfig::CreateQueuePage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("pgQueConfig"));
  auto* ann = Divider(QStringLiteral(" Queue Announcements "), page);
  cbCustomPhrase = Check(ann, "cbCustomPhrase", QStringLiteral("Custom phrase on entry"));
  edCustomPhrase1 = Edit(ann, "edCustomPhrase1", 256);
  cbAgentUnavailable = Check(ann, "cbAgentUnavailable", QStringLiteral("Play only if no agents available"));
  auto* al = new QGridLayout(ann);
  btCustomPhrase1 = new QPushButton(QStringLiteral("..."), ann);
  btCustomPhrase1->setObjectName(QStringLiteral("btCustomPhrase1"));
  btCustomPhrase1->setFixedWidth(28);
  al->addWidget(cbCustomPhrase, 0, 0);
  al->addWidget(edCustomPhrase1, 0, 1);
  al->addWidget(btCustomPhrase1, 0, 2);
  al->addWidget(cbAgentUnavailable, 1, 1, 1, 3);
  // The arrays count from 0 and the object names from 1, so index 0 belongs to cbEnable1. The same
  // index selects the entry of que_msgs when the tab is filled and saved.
  for (int i = 0; i < 5; ++i) {
    cbEnable[i] = Check(ann, QStringLiteral("cbEnable%1").arg(i + 1).toLatin1().constData(), QStringLiteral("While in queue"));
    cbRepeat[i] = Check(ann, QStringLiteral("cbRepeat%1").arg(i + 1).toLatin1().constData(), QStringLiteral("Repeat every"));
    edInterval[i] = Spin(ann, QStringLiteral("edInterval%1").arg(i + 1).toLatin1().constData(), 0, 1000);
    edQueMsg[i] = new QComboBox(ann);
    edQueMsg[i]->setObjectName(QStringLiteral("edQueMsg%1").arg(i + 1));
    // Besides the two built-in announcements the box takes a typed file name, which UpdateMsgField
    // turns into a reference.
    edQueMsg[i]->setEditable(true);
    btPhrase[i] = new QPushButton(QStringLiteral("..."), ann);
    btPhrase[i]->setObjectName(QStringLiteral("btPhrase%1").arg(i + 1));
    btPhrase[i]->setFixedWidth(28);
    // The five messages fill the grid rows 2 to 6. The controls for leaving the queue follow with
    // the fixed rows from 7 on, so another number of messages would move these as well.
    al->addWidget(cbEnable[i], 2 + i, 0);
    al->addWidget(edQueMsg[i], 2 + i, 1);
    al->addWidget(btPhrase[i], 2 + i, 2);
    al->addWidget(cbRepeat[i], 2 + i, 3);
    al->addWidget(edInterval[i], 2 + i, 4);
  }
  cbOnLeavingQue = Check(ann, "cbOnLeavingQue", QStringLiteral("Custom phrase"));
  edCustomPhrase2 = Edit(ann, "edCustomPhrase2", 256);
  cbAnnounceAgent = Check(ann, "cbAnnounceAgent", QStringLiteral("Announce agent's directory name"));
  chkPlayRingBack = Check(ann, "chkPlayRingBack", QStringLiteral("Play ring back tone for"));
  edRingbackSecs = Spin(ann, "edRingbackSecs", 2, 90);
  cbMusicOnHold = Check(ann, "cbMusicOnHold", QStringLiteral("Enable music on hold"));
  btCustomPhrase2 = new QPushButton(QStringLiteral("..."), ann);
  btCustomPhrase2->setObjectName(QStringLiteral("btCustomPhrase2"));
  btCustomPhrase2->setFixedWidth(28);
  al->addWidget(cbOnLeavingQue, 7, 0);
  al->addWidget(edCustomPhrase2, 7, 1);
  al->addWidget(btCustomPhrase2, 7, 2);
  al->addWidget(cbAnnounceAgent, 8, 0);
  al->addWidget(chkPlayRingBack, 9, 0);
  al->addWidget(edRingbackSecs, 9, 1);
  al->addWidget(cbMusicOnHold, 10, 0);
  auto* quit = Divider(QStringLiteral(" Quit queue options "), page);
  quit->setObjectName(QStringLiteral("gbQuitQueue"));
  gbQuitQueue = quit;
  auto* ql = new QVBoxLayout(quit);
  for (int i = 0; i < 3; ++i) {
    quitQueOpt[i] = new TframeQueueQuit(quit);
    quitQueOpt[i]->setObjectName(QStringLiteral("quitQueOpt%1").arg(i + 1));
    ql->addWidget(quitQueOpt[i]);
  }
  auto* cb = Divider(QStringLiteral("Automatic Callback"), page);
  cb->setObjectName(QStringLiteral("velmdvdCallback"));
  velmdvdCallback = cb;
  cbEnableCallback = Check(cb, "cbEnableCallback", QStringLiteral("When caller presses"));
  cbCallbackKey = new QComboBox(cb);
  cbCallbackKey->setObjectName(QStringLiteral("cbCallbackKey"));
  // Digit k sits at index k - '0'. UpdateCHTab and SaveCHTabToConfig convert between key and index
  // with exactly this relation, so nothing else may be put in front.
  for (char k = '0'; k <= '9'; ++k) cbCallbackKey->addItem(QString(QChar::fromLatin1(k)));
  edCallbackTimeout = Edit(cb, "edCallbackTimeout", 6);
  edAANumber = Edit(cb, "edAANumber", 8);
  auto* cl = new QHBoxLayout(cb);
  cl->addWidget(cbEnableCallback);
  cl->addWidget(cbCallbackKey);
  cl->addWidget(new QLabel(QStringLiteral("Timeout"), cb));
  cl->addWidget(edCallbackTimeout);
  cl->addWidget(new QLabel(QStringLiteral("sec"), cb));
  cl->addWidget(new QLabel(QStringLiteral("use Auto Attendant"), cb));
  cl->addWidget(edAANumber);
  auto* l = new QVBoxLayout(page);
  l->addWidget(ann);
  l->addWidget(quit);
  l->addWidget(cb);
  l->addStretch();
  return page;
}

QWidget* TfrmACDConfig::CreateRecordingPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("pgVoiceRecord"));
  auto* pref = Divider(QStringLiteral("Preferences"), page);
  cbPlayTone = Check(pref, "cbPlayTone", QStringLiteral("Play beep at start"));
  cbPlayInterval = Check(pref, "cbPlayInterval", QStringLiteral("Play beep every"));
  edRepeatInterval = Spin(pref, "edRepeatInterval", 1, 120);
  cbPromptCaller = Check(pref, "cbPromptCaller", QStringLiteral("Ask for caller's permission before recording a call"));
  cbAutomaticRecording = Check(pref, "cbAutomaticRecording", QStringLiteral("Enable automatic call recording"));
  cbAllowPause = Check(pref, "cbAllowPause", QStringLiteral("Allow pause"));
  auto* pl = new QGridLayout(pref);
  pl->addWidget(cbPlayTone, 0, 0);
  pl->addWidget(cbPlayInterval, 1, 0);
  pl->addWidget(edRepeatInterval, 1, 1);
  pl->addWidget(cbPromptCaller, 2, 0);
  pl->addWidget(cbAutomaticRecording, 3, 0);
  pl->addWidget(cbAllowPause, 4, 0);
  auto* agents = Divider(QStringLiteral("Agent Options"), page);
  CallRecordingGrid = new VelmGrid::TVedavoGrid(agents);
  CallRecordingGrid->setObjectName(QStringLiteral("CallRecordingGrid"));
  // The agent's name takes the free width; the two options keep theirs (at least their captions').
  AddGridColumn(CallRecordingGrid, 0, QStringLiteral("Agent"), 215)->WidthConstraints()->SetAutoStretch(true);
  {
    const char* const captions[] = {"Recording on demand", "Access to automatic recordings"};
    const int widths[] = {102, 144};
    for (int c = 1; c <= 2; ++c) {
      const QString caption = QLatin1String(captions[c - 1]);
      // The width is the larger of a fixed value and the caption in the current font plus 16
      // pixels. A larger system font therefore widens the column instead of cutting its header.
      auto* column = AddGridColumn(CallRecordingGrid, c, caption,
                                   std::max(widths[c - 1], CallRecordingGrid->fontMetrics().horizontalAdvance(caption) + 16));
      column->SetResizeable(false);
    }
  }
  CallRecordingGrid->SetOptionOn(VelmGrid::pvgEditing, true);
  CallRecordingGrid->SetOptionOn(VelmGrid::pvgColumnsFillClientArea, true);
  FCallRecordingMediator = std::make_unique<acdconfiggrids::TCallRecordingMediator>(this);
  CallRecordingGrid->SetMediator(FCallRecordingMediator.get());
  (new QVBoxLayout(agents))->addWidget(CallRecordingGrid);
  auto* l = new QVBoxLayout(page);
  l->addWidget(pref);
  l->addWidget(agents, 1);
  return page;
}

QWidget* TfrmACDConfig::CreateVelmGroupPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("pgVelmGroup"));
  auto* vis = Divider(QStringLiteral("Visibility"), page);
  velmdvdVisibility = vis;
  rbGroupLocal = new QRadioButton(QStringLiteral("Local"), vis);
  rbGroupLocal->setObjectName(QStringLiteral("rbGroupLocal"));
  rbGroupGlobal = new QRadioButton(QStringLiteral("Visible to other Velm nodes"), vis);
  rbGroupGlobal->setObjectName(QStringLiteral("rbGroupGlobal"));
  auto* vl = new QVBoxLayout(vis);
  vl->addWidget(rbGroupLocal);
  vl->addWidget(rbGroupGlobal);
  pnlVelmGroupTabWarning = WarningStrip(page, QStringLiteral("VelmGroupTabWarning"), imgVelmGroupTabWarning, lblVelmGroupTabWarning);
  auto* red = Divider(QStringLiteral("Redundancy"), page);
  velmdvdRedundancy = red;
  cbFailoverVelmnode = new QComboBox(red);
  cbFailoverVelmnode->setObjectName(QStringLiteral("cbFailoverVelmnode"));
  cbFailoverDelay = new QComboBox(red);
  cbFailoverDelay->setObjectName(QStringLiteral("cbFailoverDelay"));
  FillFailoverDelayCombo(cbFailoverDelay);
  cbMirror = Check(red, "cbMirror", QStringLiteral("Mirror voice mails and faxes to Failover system"));
  auto* rl = new QFormLayout(red);
  rl->addRow(QStringLiteral("Failover Velm"), cbFailoverVelmnode);
  rl->addRow(QStringLiteral("Automatic failover delay"), cbFailoverDelay);
  rl->addRow(cbMirror);
  auto* l = new QVBoxLayout(page);
  l->addWidget(vis);
  l->addWidget(pnlVelmGroupTabWarning);
  l->addWidget(red);
  l->addStretch();
  return page;
}

QWidget* TfrmACDConfig::CreateWebChatPage() {
  using A = TCommonActionType;
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("pgWebChat"));
  pcWebChat = new QTabWidget(page);
  pcWebChat->setObjectName(QStringLiteral("pcWebChat"));
  pgWebChatGenaral = new QWidget;
  pgWebChatGenaral->setObjectName(QStringLiteral("pgWebChatGenaral"));
  // Both boxes stay unchecked and disabled: the system takes no call and chat at once.
  auto* simultaneous = Divider(QStringLiteral("Simultaneous call and chat"), pgWebChatGenaral);
  simultaneous->setObjectName(QStringLiteral("velmdvdSimultaneous"));
  chbAcceptACD = Check(simultaneous, "chbAcceptACD", QStringLiteral("Call"));
  chbAcceptChat = Check(simultaneous, "chbAcceptChat", QStringLiteral("Chat"));
  auto* sl = new QHBoxLayout(simultaneous);
  sl->addWidget(chbAcceptACD);
  sl->addWidget(chbAcceptChat);
  sl->addStretch();
  chbSendWarningIfInactive = Check(pgWebChatGenaral, "chbSendWarningIfInactive", QStringLiteral("Send warning if chat is inactive"));
  velmsedChatInactive = Spin(pgWebChatGenaral, "velmsedChatInactive", 5, 999999);
  cbDiscloseNames = new QComboBox(pgWebChatGenaral);
  cbDiscloseNames->setObjectName(QStringLiteral("cbDiscloseNames"));
  // The index is stored directly as the disclose value and cast back when read. The order of these
  // texts is therefore part of the stored format.
  cbDiscloseNames->addItems({QStringLiteral("Use agent first name"), QStringLiteral("Use agent full name"),
                             QStringLiteral("Use agent pseudonym"), QStringLiteral("Do not disclose agent name")});
  auto* gl = new QFormLayout(pgWebChatGenaral);
  gl->addRow(simultaneous);
  gl->addRow(chbSendWarningIfInactive);
  auto* inactive = new QHBoxLayout;
  inactive->addWidget(velmsedChatInactive);
  inactive->addWidget(new QLabel(QStringLiteral("sec after last message"), pgWebChatGenaral));
  inactive->addStretch();
  gl->addRow(QStringLiteral("Treat chat as inactive in"), inactive);
  gl->addRow(QStringLiteral("Agent name"), cbDiscloseNames);
  btnReplySuggestions = new QPushButton(QStringLiteral("&Edit reply suggestions\u2026"), pgWebChatGenaral);
  btnReplySuggestions->setObjectName(QStringLiteral("btnReplySuggestions"));
  gl->addRow(btnReplySuggestions);

  pgWebChatHandling = new QWidget;
  pgWebChatHandling->setObjectName(QStringLiteral("pgWebChatHandling"));
  QWidget* h = pgWebChatHandling;
  auto* forwardChats = Divider(QStringLiteral("Forward all chats"), h);
  forwardChats->setObjectName(QStringLiteral("velmdvdChatForward"));
  cbChatEnableForward = Check(forwardChats, "cbChatEnableForward", QStringLiteral("Enable"));
  forwardAllChatsActionFrame = ActionFrame(forwardChats, "forwardAllChatsActionFrame", {A::chaForwardTo});
  auto* fcl = new QHBoxLayout(forwardChats);
  fcl->addWidget(cbChatEnableForward);
  fcl->addWidget(forwardAllChatsActionFrame, 1);
  busyChatActionFrame = ActionFrame(h, "busyChatActionFrame", {A::chaForwardTo, A::chaPlaceCallInQue, A::chaDisconnect});
  agentsChatLoggedOutActionFrame = ActionFrame(h, "agentsChatLoggedOutActionFrame", {A::chaForwardTo, A::chaPlaceCallInQue, A::chaDisconnect});
  noAnswerChatActionFrame = ActionFrame(h, "noAnswerChatActionFrame", {A::chaForwardTo, A::chaForwardToNext, A::chaDisconnect});
  edChatNotificationTimeout = Spin(h, "edChatNotificationTimeout", 1, 900);
  chkChatRNALogout = Check(h, "chkChatRNALogout", QStringLiteral("Auto log out RNA agents"));
  chkChatRNALogoutAll = Check(h, "chkChatRNALogoutAll", QStringLiteral("all call groups"));
  groupRNAChatActionFrame = ActionFrame(h, "groupRNAChatActionFrame", {A::chaForwardTo, A::chaPlaceCallInQue, A::chaDisconnect});
  edChatQueTimeout = Spin(h, "edChatQueTimeout", 5, 999999);
  edChatQueTimeout->setValue(300);
  queueChatTimeoutActionFrame = ActionFrame(h, "queueChatTimeoutActionFrame", {A::chaForwardTo, A::chaDisconnect});
  cbAverageChatTime = Check(h, "cbAverageChatTime", QStringLiteral("Average time longer than"));
  edAverageChatTime = Spin(h, "edAverageChatTime", 5, 999999);
  avgTimeOverflowChatAction = ActionFrame(h, "avgTimeOverflowChatAction", {A::chaForwardTo, A::chaDisconnect});
  cbQueChatLen = Check(h, "cbQueChatLen", QStringLiteral("Queue length longer than"));
  edQueChatLength = Spin(h, "edQueChatLength", 1, 10000);
  queueLengthOverflowChatAction = ActionFrame(h, "queueLengthOverflowChatAction", {A::chaForwardTo, A::chaDisconnect});
  // Rows are added as label and field pairs. EnableDisableWebChatHandlingControls later asks this
  // layout for the label of a control to grey out both together.
  auto* hl = new QFormLayout(h);
  hl->addRow(forwardChats);
  hl->addRow(QStringLiteral("Not available chat handling"), busyChatActionFrame);
  hl->addRow(QStringLiteral("All agents logged out"), agentsChatLoggedOutActionFrame);
  hl->addRow(QStringLiteral("Notification timeout"), edChatNotificationTimeout);
  hl->addRow(QStringLiteral("No answer chat handling"), noAnswerChatActionFrame);
  hl->addRow(chkChatRNALogout, chkChatRNALogoutAll);
  hl->addRow(QStringLiteral("Group ring no answer handling"), groupRNAChatActionFrame);
  hl->addRow(QStringLiteral("Chat has been in queue longer than"), edChatQueTimeout);
  hl->addRow(QStringLiteral("Queue timeout"), queueChatTimeoutActionFrame);
  hl->addRow(cbAverageChatTime, edAverageChatTime);
  hl->addRow(QString(), avgTimeOverflowChatAction);
  hl->addRow(cbQueChatLen, edQueChatLength);
  hl->addRow(QString(), queueLengthOverflowChatAction);

  pgWebChatQueConfig = new QWidget;
  pgWebChatQueConfig->setObjectName(QStringLiteral("pgWebChatQueConfig"));
  QWidget* q = pgWebChatQueConfig;
  auto* entering = Divider(QStringLiteral("On entering queue"), q);
  entering->setObjectName(QStringLiteral("velmdvdChatEntering"));
  velmdvdChatEntering = entering;
  chkChatCustomPhraseEnter = Check(entering, "chkChatCustomPhraseEnter", QStringLiteral("Custom phrase"));
  edChatCustomPhraseEnter = new QPlainTextEdit(entering);
  edChatCustomPhraseEnter->setObjectName(QStringLiteral("edChatCustomPhraseEnter"));
  chkChatNoAgents = Check(entering, "chkChatNoAgents", QStringLiteral("Play only if no agents available"));
  auto* el = new QVBoxLayout(entering);
  el->addWidget(chkChatCustomPhraseEnter);
  el->addWidget(edChatCustomPhraseEnter);
  el->addWidget(chkChatNoAgents);
  auto* leaving = Divider(QStringLiteral("On leaving queue"), q);
  chkChatCustomPhraseLeave = Check(leaving, "chkChatCustomPhraseLeave", QStringLiteral("Custom phrase"));
  edChatCustomPhraseLeave = new QPlainTextEdit(leaving);
  edChatCustomPhraseLeave->setObjectName(QStringLiteral("edChatCustomPhraseLeave"));
  auto* ll = new QVBoxLayout(leaving);
  ll->addWidget(chkChatCustomPhraseLeave);
  ll->addWidget(edChatCustomPhraseLeave);
  auto* ql = new QVBoxLayout(q);
  ql->addWidget(entering);
  ql->addWidget(leaving);
  pcWebChat->addTab(pgWebChatGenaral, QStringLiteral("General"));
  pcWebChat->addTab(pgWebChatHandling, QStringLiteral("Chat handling"));
  pcWebChat->addTab(pgWebChatQueConfig, QStringLiteral("Chat queue configuration"));
  (new QVBoxLayout(page))->addWidget(pcWebChat);
  return page;
}

QWidget* TfrmACDConfig::CreateReturningCustomersPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("pgReturningCustomers"));
  // Zero hours is a valid choice and means that nothing is remembered: EnableDisableRCControls
  // then disables the rest of this page.
  spMaxTimeout = Spin(page, "spMaxTimeout", 0, 80);
  cbCallerID = Check(page, "cbCallerID", QStringLiteral("Caller ID of answered calls"));
  cbDID = Check(page, "cbDID", QStringLiteral("DID of outgoing calls"));
  cbLastAgent = Check(page, "cbLastAgent", QStringLiteral("Last agent assigned"));
  edCAD = Edit(page, "edCAD", 512);
  edCAD->setToolTip(QStringLiteral("Enter CAD variable names, separate multiple entries with a comma"));
  spRepeatTime = Spin(page, "spRepeatTime", 0, 600);
  edRepeatExt = Edit(page, "edRepeatExt", 256);
  edRepeatExt->setToolTip(QStringLiteral("Enter extension/name"));
  edAllOtherExt = Edit(page, "edAllOtherExt", 256);
  auto* f = new QFormLayout(page);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("For"), page));
  top->addWidget(spMaxTimeout);
  top->addWidget(new QLabel(QStringLiteral("hours maintain:"), page));
  top->addStretch();
  f->addRow(top);
  f->addRow(cbCallerID);
  f->addRow(cbDID);
  f->addRow(cbLastAgent);
  f->addRow(QStringLiteral("CAD"), edCAD);
  auto* rep = new QHBoxLayout;
  rep->addWidget(new QLabel(QStringLiteral("Calls repeated within"), page));
  rep->addWidget(spRepeatTime);
  rep->addWidget(new QLabel(QStringLiteral("min route directly to"), page));
  rep->addWidget(edRepeatExt);
  f->addRow(rep);
  f->addRow(QStringLiteral("All other calls route directly to"), edAllOtherExt);
  return page;
}

void TfrmACDConfig::SetupActionFrames() {
  // Frames inside a quit option are passed over, because the option reports for them through its
  // own OnChange, set below. The search covers the whole window, so a frame added to a page later
  // is found without a change here.
  for (TframeQueueAction* f : findChildren<TframeQueueAction*>())
    if (!qobject_cast<TframeQueueQuit*>(f->parentWidget())) f->OnChange = [this](QWidget*) { SomethingChanged(); };
  for (TframeQueueQuit* q : quitQueOpt) q->OnChange = [this](QWidget*) { SomethingChanged(); };
}

// Every plain control of the tabs marks the window modified.
void TfrmACDConfig::ConnectChangeHandlers() {
  // The controls with handlers of their own.
  connect(chbAcceptPersonalCalls, &QCheckBox::toggled, this, [this] { chbAcceptPersonalCallsClick(); });
  connect(chbAcceptACDCalls, &QCheckBox::toggled, this, [this] { chbAcceptACDCallsClick(); });
  connect(cbEnforceAgentTransfer, &QCheckBox::toggled, this, [this] { cbEnforceAgentTransferClick(); });
  connect(edDescription, &QPlainTextEdit::textChanged, this, [this] { edDescriptionChange(); });
  connect(dtResetTime, &QTimeEdit::timeChanged, this, [this] { dtResetTimeChange(); });
  for (QCheckBox* c : {chbAcceptACD, chbAcceptChat}) connect(c, &QCheckBox::toggled, this, [this] { ValueChanged(); });
  connect(velmsedChatInactive, qOverload<int>(&QSpinBox::valueChanged), this, [this] { ValueChanged(); });
  connect(cbDiscloseNames, qOverload<int>(&QComboBox::activated), this, [this] { ValueChanged(); });
  connect(chbSendWarningIfInactive, &QCheckBox::toggled, this, [this] { chbSendWarningIfInactiveClick(); });
  for (QSpinBox* e : {edRingTimeout, edChatNotificationTimeout})
    connect(e, qOverload<int>(&QSpinBox::valueChanged), this, [this] { edBusyForwardChange(); });
  connect(cbCallbackKey, qOverload<int>(&QComboBox::activated), this, [this] { onCallbackKeyChange(); });
  connect(edCallbackTimeout, &QLineEdit::textEdited, this, [this] { onCallbackTimeOutChange(); });
  edCallbackTimeout->installEventFilter(new TKeyPressFilter(edCallbackTimeout, [this](QKeyEvent* e) { return onCallbackTimeOutKeyPress(e); }));
  // Controls listed here have a handler already. The loops below leave them out, so one change
  // runs one handler.
  const QSet<const QObject*> own = {chbAcceptPersonalCalls, chbAcceptACDCalls, cbEnforceAgentTransfer, edDescription,
                                    dtResetTime, chbAcceptACD, chbAcceptChat, velmsedChatInactive, cbDiscloseNames,
                                    chbSendWarningIfInactive, edRingTimeout, edChatNotificationTimeout, cbCallbackKey,
                                    edCallbackTimeout};
  // Every other control of the pages marks the window modified.
  auto mark = [this] { SetIsModified(true); };
  // The Members page is missing on purpose of the rules: its grids report their edits through
  // SetMemberCell, and its location filter changes what is shown but nothing that is stored.
  const QList<QWidget*> pages = {pgGeneral, pgMemberSettings, pgCallHandling, pgNumAssociations, pgQueConfig,
                                 pgVoiceRecord, pgVelmGroup, pgWebChat, pgReturningCustomers};
  for (QWidget* page : pages) {
    // Boxes that sit directly in a quit option are left out, since the option's OnChange reports
    // them.
    for (QCheckBox* c : page->findChildren<QCheckBox*>())
      if (!own.contains(c) && !qobject_cast<TframeQueueQuit*>(c->parentWidget())) connect(c, &QCheckBox::toggled, this, mark);
    // The three buttons for the outgoing party number need the forced variant, which is connected
    // further down.
    for (QRadioButton* r : page->findChildren<QRadioButton*>())
      if (r->parentWidget() != velmdvdOutPartyNum) connect(r, &QRadioButton::toggled, this, mark);
    for (QSpinBox* s : page->findChildren<QSpinBox*>())
      if (!own.contains(s)) connect(s, qOverload<int>(&QSpinBox::valueChanged), this, mark);
    // Left out are the editors inside combos and action frames, which report through their owner,
    // the two custom phrases, whose handlers also write the record, and the outgoing number, which
    // is connected below with force.
    for (QLineEdit* e : page->findChildren<QLineEdit*>())
      if (!own.contains(e) && !e->parentWidget()->inherits("QComboBox") && !qobject_cast<TframeQueueAction*>(e->parentWidget()) &&
          e != edCustomPhrase1 && e != edCustomPhrase2 && e != edOutPartyNum)
        connect(e, &QLineEdit::textEdited, this, mark);
    // activated comes from a choice of the user and not from setCurrentIndex, so loading a group
    // does not run the handler. The five announcement boxes are connected in
    // ConnectPromptControls, as their text has to be converted as well.
    for (QComboBox* c : page->findChildren<QComboBox*>())
      if (!own.contains(c) && !qobject_cast<TframeQueueAction*>(c->parentWidget()) && !qobject_cast<TframeQueueQuit*>(c->parentWidget()) &&
          std::find(std::begin(edQueMsg), std::end(edQueMsg), c) == std::end(edQueMsg))
        connect(c, qOverload<int>(&QComboBox::activated), this, mark);
    for (QPlainTextEdit* m : page->findChildren<QPlainTextEdit*>())
      if (!own.contains(m)) connect(m, &QPlainTextEdit::textChanged, this, mark);
    for (QTimeEdit* t : page->findChildren<QTimeEdit*>())
      if (!own.contains(t)) connect(t, &QTimeEdit::timeChanged, this, mark);
  }
  // The Fax DID marks the window modified even for an administrator who may not edit the group.
  connect(edFaxDID, &QLineEdit::textEdited, this, [this] {
    if (!FInternalChanges) SetIsModifiedEx(true, true);
  });
  // The outgoing calling party number is changed by whoever may change the group, also of another
  // system: the choice and the typed number count without the supervisor's right.
  for (QRadioButton* r : {rbOutPartyNumMainDID, rbOutPartyNumMainCompany, rbOutPartyNumCustom})
    connect(r, &QRadioButton::clicked, this, [this] {
      if (!FInternalChanges) SetIsModifiedEx(true, true);
    });
  connect(edOutPartyNum, &QLineEdit::textEdited, this, [this] { SetIsModifiedEx(true, true); });
  // editingFinished also comes when the focus merely passes through the field. isModified tells a
  // typed change from that and is false after a setText by UpdateNumberAssocTab.
  connect(edOutPartyNum, &QLineEdit::editingFinished, this, [this] {
    if (!FInternalChanges && edOutPartyNum->isModified()) SetIsModifiedEx(true, true);
  });
  // The memos hold at most their field's length, also while typing.
  LimitMemoLength(edDescription, 1024);
  LimitMemoLength(edChatCustomPhraseEnter, 512);
  LimitMemoLength(edChatCustomPhraseLeave, 512);
}

void TfrmACDConfig::chbAcceptPersonalCallsClick() { SetIsModified(true); }
void TfrmACDConfig::chbAcceptACDCallsClick() { SetIsModified(true); }
void TfrmACDConfig::cbEnforceAgentTransferClick() { SetIsModified(true); }
void TfrmACDConfig::edDescriptionChange() { SetIsModified(true); }
void TfrmACDConfig::dtResetTimeChange() { SetIsModified(true); }
void TfrmACDConfig::ValueChanged() { SetIsModified(true); }

void TfrmACDConfig::chbSendWarningIfInactiveClick() {
  // While code fills the tab the spin is left alone, because UpdateDependentControls sets it at
  // the end of the loading.
  if (!FInternalChanges) velmsedChatInactive->setEnabled(chbSendWarningIfInactive->isChecked());
  SetIsModified(true);
}

void TfrmACDConfig::edBusyForwardChange() { SetIsModified(true); }
void TfrmACDConfig::onCallbackKeyChange() { SetIsModified(true); }

void TfrmACDConfig::onCallbackTimeOutChange() {
  // A pasted text keeps its digits only.
  const QString t = edCallbackTimeout->text();
  QString digits;
  for (QChar c : t)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
  // setText does not emit textEdited, so this handler is not entered a second time. Pasting "1m30"
  // leaves "130" in the field.
  if (digits != t) edCallbackTimeout->setText(digits);
  SetIsModified(true);
}

bool TfrmACDConfig::onCallbackTimeOutKeyPress(const QKeyEvent* e) {
  // The text of the event is tested rather than the key code, so digits from the number pad and
  // other keyboard layouts are covered as well.
  const QString t = e->text();
  if (t.isEmpty()) return false;  // keys that type nothing: arrows, Home, ...
  const QChar c = t.at(0);
  // Control texts (Backspace, Delete's DEL, Enter) go to the edit; of the printable ones, digits.
  return c.isPrint() && !(c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// ---- reading -----------------------------------------------------------------------------------

bool TfrmACDConfig::VelmReadData() {
  // Whatever a failing read leaves, the members point at the users and services read now.
  struct TRelink {
    TfrmACDConfig& w;
    // A destructor is used because the function can be left in the middle of a read: the links are
    // then renewed on the normal return and on the one in the catch block alike.
    ~TRelink() { w.RelinkAssignments(); }
  } relink{*this};
  try {
    TCentralLists& g = CentralLists();
    // The central lists are read first. Members are linked to the central users, and the list of
    // non-members is drawn from them.
    if (g.VelmUsers) g.VelmUsers->Velm_GetUserList();
    if (g.SystemServices) g.SystemServices->Velm_GetSystemServiceList();
    // The services FReadMirroring uses as keys and FLastGroup may point at are freed here. The map
    // is cleared right after, and the caller has set FLastGroup to null before.
    FEditedServices->Clear();
    FReadMirroring.clear();
    FKeptLanguageDropped = false;
    FEditedServices->Velm_GetSystemServiceList();
    // A second copy of the list as it was read, kept apart from the one the user edits.
    FReadServices->Assign(*FEditedServices);
    // The steps inside depend on the services read above: groups without a service are dropped,
    // and the members are read against the same list.
    if (FACDConfig->Velm_LoadConfig()) {
      FACDConfig->DeleteUnreferencedGroups(KDB_Acd::ACDServiceRefs(*FEditedServices));
      FAgentAssignments.Velm_GetAssignments(FEditedServices.get());
      // When code that is itself changing the window calls this, the flag is left to that code.
      if (!FInternalChanges) FIsModified = false;
    }
    return true;
  } catch (const EVelmDllException& e) {
    // The failure is shown here and answered with false. ReadDataAndInitControls goes on
    // regardless and shows what the lists hold by then.
    ShowDLLException(e);
    return false;
  }
}

void TfrmACDConfig::ReadDataAndInitControls() {
  // Messages that arrive during the read are noted and handled once this scope has ended. Handled
  // at once, they would start a second read inside the first.
  THoldScope hold(*this);
  // Points into the list that is about to be cleared. With null, the conflict check and the row
  // change have no group to save the tabs into.
  FLastGroup = nullptr;
  VelmReadData();
  // Deletions noted before belong to the data that was just replaced. DeleteUnreferencedAgents
  // then notes new ones for stored members whose user or group no longer exists.
  FDeletedAssignments.Clear();
  DeleteUnreferencedAgents();
  // The reset time as the workstation writes times of day.
  dtResetTime->setDisplayFormat(QLocale().timeFormat(QLocale::ShortFormat));
  FEditedServices->SetEditingACDConfig(FACDConfig->ACDConfig());
  FillLanguages();
  PrepareControls();
  // Comes last, because the rows are pointers into the lists filled above and the grid paints them
  // from now on.
  FillGroupGrid();
}

void TfrmACDConfig::Cancel() {
  // The edits still in the controls are to be dropped. Clearing FLastGroup keeps the row change
  // and the conflict check from writing them into the data read afresh.
  FLastGroup = nullptr;
  SaveLastGridPos();
  ReadDataAndInitControls();
  // The group is looked for by name, since a fresh read gives new service objects. A group added
  // but not yet stored is gone, and the selection falls to the first row.
  if (!RestoreGridPos(FOldGridPos)) SelectRow(0);
  UpdateControls();
  SetIsModified(false);
}

void TfrmACDConfig::closeEvent(QCloseEvent* e) {
  // The question is asked just for a modified window, and ignoring the event keeps the window open
  // with its edits.
  if (FIsModified && !DiscardConfirmed()) {
    e->ignore();
    return;
  }
  e->accept();
}

// A window of its own is never smaller than the whole layout; inside the main window's frame the
// window may be, and scrolls.
void TfrmACDConfig::KeepMinimumSize() {
  if (qobject_cast<QMdiSubWindow*>(parentWidget())) setMinimumSize(0, 0);
  else setMinimumSize(kMinWidth, kMinHeight);
}

bool TfrmACDConfig::event(QEvent* e) {
  // Moving the window into the main window's frame or out of it changes its parent, and the
  // smallest size depends on that parent.
  if (e->type() == QEvent::ParentChange) KeepMinimumSize();
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    // This is a copy of the message. The two cases that answer something write the result into the
    // event's own message for that reason.
    const qtvcl::BusMessage m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
    switch (m.Msg) {
      case VELM_SYSTEM_SERVICE_CHANGE: ExternalServiceChange(m.LParam); return true;
      case VELM_EXT_CHANGE_NOTIFICATION: DispatchExternalChanges(reinterpret_cast<const TAdminUINotification*>(m.WParam)); return true;
      case VELM_USER_LIST_UPDATED: HandleUserChangeNotification(); return true;
      case VELM_ADMIN_DISPATH_RECONNECT: DispatchReconnect(); return true;
      // The data stays as it is. Another login can have other rights, and UpdateControls applies
      // the enabling rules again with them.
      case VELM_ADMIN_RELOGIN: UpdateControls(); return true;
      case 2335: DoDispatchNewLangInstalled(); return true;  // VELM_LANGUAGE_INSTALLED
      case 2379: DispatchMusicOnHoldUpdated(); return true;  // VELM_MUSIC_ON_HOLD_UPDATED
      case 2340: FillFaxGroups(); return true;               // VELM_FXO_CONFIGURATION_CHANGE
      case 2342: FillMembers(); return true;                 // VELM_ACD_AGENT_CHANGED: re-sorted
      case 2344:                                             // VELM_TTS_ACD_FILES_REFRESH
        if (!PromptFolder().isEmpty()) TTTS_Manager::BuildTTSFileListFromDescFiles(PromptFolder(), FTTSFiles, *FMsgList);
        return true;
      case 2258: RefillSortedGrid(GroupGrid); return true;   // VELM_PCM_USE_VOICE_DID_CHANGE
      case 2236: DispatchDialPlanChanged(); return true;     // VELM_DP_CHANGED
      case VELM_CAD_TEMPLATES_CHANGE: HandleTemplateChangeNotification(); return true;
      case 2345:  // VELM_ACD_WAV_DELETE_REQUEST
        // The answer is 1 to let the deletion go on and 0 to refuse it; the rename case below
        // answers in the same way.
        static_cast<qtvcl::BusMessageEvent*>(e)->Message().Result = WavDeleteRequest(int(m.WParam));
        return true;
      case 2373:  // VELM_ACD_WAV_RENAME_REQUEST
        static_cast<qtvcl::BusMessageEvent*>(e)->Message().Result = WavRenameRequest(int(m.WParam));
        return true;
      case VELM_GROUP_CHANGE: LoadGroupInfo(); return true;
      default: break;
    }
  }
  return QWidget::event(e);
}

void TfrmACDConfig::ExternalServiceChange(qintptr lParam) {
  // While the window stores, the changes announced are its own, and a message with the value 1
  // asks for no reload either.
  if (FStoring || lParam == 1) return;
  // A dialog or a running read still uses the service records. The change is noted as a flag, and
  // ReleaseHeldChanges calls this method again with 0 when the last hold has ended.
  if (FHoldDepth > 0) {
    FHeldServiceChange = true;
    return;
  }
  THoldScope hold(*this);
  if (FIsModified)
    ShowWarningDlg(QStringLiteral("Changes in System Services detected. All unsaved changes in ACD Groups window will be lost!"));
  SaveLastGridPos();
  ReadDataAndInitControls();
  if (!RestoreGridPos(FOldGridPos)) SelectRow(0);
  UpdateControls();
  // Set directly, since this is no edit by the user. Fresh data counts as unmodified, except when
  // showing it made the language rule uncheck a stored box. CheckConflicts brings the buttons in
  // line afterwards.
  FIsModified = FKeptLanguageDropped;
  CheckConflicts();
}

bool TfrmACDConfig::HasMemberEdits() const {
  // A removed member is no longer in FAgentAssignments and leaves its trace in the list of
  // deletions; new and changed ones carry a flag of their own.
  if (FDeletedAssignments.Count() > 0) return true;
  for (int i = 0; i < FAgentAssignments.Count(); ++i)
    if (FAgentAssignments.Assignments(i)->IsNew || FAgentAssignments.Assignments(i)->IsModified) return true;
  return false;
}

// Scopes can nest, and just the outermost one releases what was held. The release is queued rather
// than called, so it runs after the function that held the records has returned and dropped its
// pointers. With the window as context object the queued call is discarded if the window is
// destroyed first.
TfrmACDConfig::THoldScope::~THoldScope() {
  if (--FWindow.FHoldDepth == 0 && (FWindow.FHeldServiceChange || FWindow.FHeldReconnect || !FWindow.FHeldChanges.empty()))
    QMetaObject::invokeMethod(&FWindow, [w = &FWindow] { w->ReleaseHeldChanges(); }, Qt::QueuedConnection);
}

void TfrmACDConfig::ReleaseHeldChanges() {
  if (FHoldDepth > 0) return;  // the scope's end comes back here
  // The tests go from the strongest message to the weakest: a reconnect replaces the service
  // change and the single notifications, and a service change replaces the single ones.
  if (FHeldReconnect) {
    // A full read takes every held change with it.
    FHeldReconnect = FHeldServiceChange = false;
    FHeldChanges.clear();
    DispatchReconnect();
    return;
  }
  if (FHeldServiceChange) {
    FHeldServiceChange = false;
    FHeldChanges.clear();
    // The value 0 makes the call run like an ordinary message, since just 1 is turned away.
    ExternalServiceChange(0);
    return;
  }
  // Moved out before the loop. Handling one notification opens a hold of its own, during which new
  // ones can be added to FHeldChanges; they must not change the list being walked.
  const auto held = std::move(FHeldChanges);
  FHeldChanges.clear();
  for (const auto& n : held) HandleExtSystemServiceNotification(*n);
}

void TfrmACDConfig::RelinkAssignments() {
  const TVelmUserList* users = CentralLists().VelmUsers;
  // Members waiting for deletion are linked again too, as they still carry pointers to users and
  // services.
  for (TAgentAssignmentList* list : {&FAgentAssignments, &FDeletedAssignments}) {
    for (int i = 0; i < list->Count(); ++i) {
      TAgentAssignment* a = list->Assignments(i);
      // The pointer is looked up by the stored id, because the users may have been read again and
      // the old objects freed. A user who no longer exists gives null, and
      // DeleteUnreferencedAgents takes that member out later.
      a->User = users ? users->GetVelmUserByUserId(a->User_ID) : nullptr;
    }
    list->UpdateServiceLinks(FEditedServices.get());
  }
}

void TfrmACDConfig::DispatchExternalChanges(const TAdminUINotification* n) {
  if (!n) return;
  const TAdminUINotification copy = *n;  // the record lives only during the send
  const TExternalChangeDescr descr = GetExternalChangeTypeSet(&copy);
  // The central users were read again already: the members follow at once, also while the window
  // stores or a dialog is open.
  if (descr.Has(echkUser)) HandleUserChangeNotification();
  // What Apply stores comes back read whole.
  if (FStoring) return;
  if (descr.Has(echkSystemService)) {
    if (FHoldDepth > 0) {
      std::shared_ptr<TAdminUINotification> kept;
      // Copying may fail by an exception or by giving null. Both ways leave `kept` empty, so the
      // code below needs just one test. The custom deleter returns the clone through the function
      // that belongs to it.
      try {
        if (TAdminUINotification* c = ADM_CopyChangeNotification(n))
          kept.reset(c, [](TAdminUINotification* r) { TAdminUINotification_Free_Clone(r); });
      } catch (...) {
      }
      // Without a copy the services are read again whole.
      if (kept) FHeldChanges.push_back(std::move(kept));
      else FHeldServiceChange = true;
    } else {
      HandleExtSystemServiceNotification(copy);
    }
  }
  // Handled even during a hold: it refills two combos and touches none of the service records a
  // dialog may be using.
  if (descr.Has(echkCADTemplate)) HandleTemplateChangeNotification();
}

// A missing dial plan and a failed read both count as "no DIDs for voice". The DID column is then
// shaded and takes no input, which is the cautious side to err on.
std::function<bool()> TfrmACDConfig::UsesVoiceDIDs = [] {
  try {
    const KDB_CallRouting::TOutsideDialPlan* outside = KDB_CallRouting::GlobalOutside();
    return outside && outside->use_DID_for_voice;
  } catch (const EVelmDllException&) {
    return false;
  }
};

// ---- fax groups ----------------------------------------------------------------------------------

std::function<std::vector<std::pair<QString, int>>()> TfrmACDConfig::ActiveInboundFaxGroups = [] {
  std::vector<std::pair<QString, int>> out;
  // Without an FXO configuration the list stays empty and the box offers just its blank entry.
  if (const KDB_Circuits::TFXOConfiguration* fxo = KDB_Circuits::CircuitsModule().fxo())
    for (const auto& [name, number] : fxo->GetActiveInboundFaxGroupNames()) out.emplace_back(name, number);
  return out;
};

std::function<QString(int)> TfrmACDConfig::FaxGroupNameByNumber = [](int number) {
  const KDB_Circuits::TFXOConfiguration* fxo = KDB_Circuits::CircuitsModule().fxo();
  return fxo ? fxo->GetVoiceGroupNameByNumber(number) : QString();
};

// 0 stands for "no group". SaveGeneralTabToConfig stores it for the blank entry, and
// UpdateGeneralTab asks for a name only when the number is not 0.
std::function<int(const QString&)> TfrmACDConfig::FaxGroupNumberByName = [](const QString& name) {
  const KDB_Circuits::TFXOConfiguration* fxo = KDB_Circuits::CircuitsModule().fxo();
  return fxo ? fxo->GetVoiceGroupNumberByName(name) : 0;
};

void TfrmACDConfig::FillFaxGroups() {
  const QSignalBlocker block(cbFaxGroup);
  // -1 marks "nothing was selected" and is kept apart from 0, the number of the blank first entry.
  const int chosen = cbFaxGroup->currentIndex() >= 0 ? cbFaxGroup->currentData().toInt() : -1;
  std::vector<std::pair<QString, int>> groups;
  try {
    groups = ActiveInboundFaxGroups();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  cbFaxGroup->clear();
  // The blank entry takes index 0, so an index above 0 always stands for a real group. The saver
  // and the search by name rely on that.
  cbFaxGroup->addItem(QStringLiteral(" "), 0);
  for (const auto& [name, number] : groups) cbFaxGroup->addItem(name, number);
  // The choice is found again by number, not by position, as groups may have come or gone. When
  // the number is no longer listed, findData gives -1 and the box ends without a selection.
  if (chosen >= 0) cbFaxGroup->setCurrentIndex(cbFaxGroup->findData(chosen));
}

// ---- music on hold, languages, dial plan and CAD templates -------------------------------------------

void TfrmACDConfig::FillLanguages() {
  const QSignalBlocker block(cbLanguage);
  try {
    FillComboLanguages(*cbLanguage, true, true);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    // Without the system's list the two choices that need none stay.
    if (cbLanguage->findData(KDB_Acd::kACDSystemLanguage) < 0) {
      cbLanguage->clear();
      cbLanguage->addItem(QStringLiteral("SYSTEM LANGUAGE"), KDB_Acd::kACDSystemLanguage);
      cbLanguage->addItem(QStringLiteral("CALL LANGUAGE"), 999);
    }
  }
}

void TfrmACDConfig::DoDispatchNewLangInstalled() {
  THoldScope hold(*this);
  // The refill changes nothing the user entered, so the modified state is kept and handed back at
  // the end. That last call also runs the conflict check.
  const bool modified = FIsModified;
  // Code and not position is kept, since a newly installed language can shift the entries.
  const QVariant code = cbLanguage->currentIndex() >= 0 ? cbLanguage->currentData() : QVariant();
  const bool was = FInternalChanges;
  FInternalChanges = true;
  FillLanguages();
  cbLanguage->setCurrentIndex(code.isValid() ? cbLanguage->findData(code) : -1);
  FInternalChanges = was;
  SetIsModifiedEx(modified, true);
}

void TfrmACDConfig::AssignMusicOnHoldPlaylist(const TVelmSystemService* s, const TACDGroup* g) {
  const QSignalBlocker block(cbMoHPlaylist);
  cbMoHPlaylist->clear();
  // Without a group the box stays empty; it is disabled together with the pages in that case.
  if (!s || !g) return;
  QStringList items;
  try {
    KDB_Settings::GetMusicOnHoldPlaylists(items);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    items = QStringList{QString::fromLatin1(KDB_Settings::kMoHNoChange)};
  }
  cbMoHPlaylist->addItems(items);
  const QString& name = g->general->moh_playlist;
  if (name.isEmpty()) {
    cbMoHPlaylist->setCurrentIndex(0);
    return;
  }
  // The search starts at 1 because entry 0 is "Do not change". A stored name that is not found
  // leaves -1, so the box shows no selection and SaveGeneralTabToConfig keeps the stored name.
  int at = -1;
  for (int i = 1; i < cbMoHPlaylist->count() && at < 0; ++i)
    if (cbMoHPlaylist->itemText(i) == name) at = i;
  // A group of another system keeps the playlist of its own system.
  if (at < 0 && s->IsAlien()) {
    cbMoHPlaylist->addItem(name);
    at = cbMoHPlaylist->count() - 1;
  }
  cbMoHPlaylist->setCurrentIndex(at);
}

void TfrmACDConfig::DispatchMusicOnHoldUpdated() {
  // An open cell editor of the inbound numbers is closed with its value first.
  if (pvgInboundNumbers->EditorMode()) pvgInboundNumbers->SetEditorMode(false);
  const bool was = FInternalChanges;
  // Lasts over both refills, the playlist box and the inbound numbers, so neither of them marks
  // the window modified.
  FInternalChanges = true;
  // An unsaved playlist choice stays when the playlist still exists.
  const QString chosen = FIsModified && cbMoHPlaylist->currentIndex() >= 0 ? cbMoHPlaylist->currentText() : QString();
  AssignMusicOnHoldPlaylist(GetCurSysService(), GetCurACDGroup());
  if (!chosen.isEmpty())
    for (int i = 0; i < cbMoHPlaylist->count(); ++i)
      if (cbMoHPlaylist->itemText(i) == chosen) cbMoHPlaylist->setCurrentIndex(i);
  FillInboundNumbers();
  FInternalChanges = was;
  CheckConflicts();
}

void TfrmACDConfig::DispatchDialPlanChanged() { ReopenConflictList(); }

void TfrmACDConfig::HandleTemplateChangeNotification() {
  const bool was = FInternalChanges;
  FInternalChanges = true;
  TCustomCADTemplateSet set{};
  GetCADTemplateSetFromComboboxes(set, cbInboundTemplate, cbOutboundTemplate);
  // A choice not yet stored stays a change after the refill.
  const bool inChanged = cbInboundTemplate->currentIndex() != FShownCADInbound;
  const bool outChanged = cbOutboundTemplate->currentIndex() != FShownCADOutbound;
  FillCADTemplateCombobox(cbInboundTemplate);
  FillCADTemplateCombobox(cbOutboundTemplate);
  SetCADTemplateSetToComboboxes(set, cbInboundTemplate, cbOutboundTemplate);
  // -2 can equal no combo index, not even the -1 of an empty selection. The next save therefore
  // sees a difference and stores the choice. Without a pending choice the new position is
  // remembered and the stored templates stay untouched.
  FShownCADInbound = inChanged ? -2 : cbInboundTemplate->currentIndex();
  FShownCADOutbound = outChanged ? -2 : cbOutboundTemplate->currentIndex();
  FInternalChanges = was;
}

void TfrmACDConfig::HandleUserChangeNotification() {
  // The users were read again: no member may point at a user that is gone, even for the time the
  // next reads take.
  RelinkAssignments();
  // The links were renewed before this line, so from here on the longer steps can run with other
  // messages held back.
  THoldScope hold(*this);
  CommitGridEditors();  // the refill would drop what is being typed into a member's cell
  DeleteUnreferencedAgents();
  RelinkAssignments();
  FillMembers();
  CheckSystemServiceFields();
  CheckConflicts();
}

void TfrmACDConfig::DispatchReconnect() {
  if (FHoldDepth > 0) {
    FHeldReconnect = true;
    // The central lists were freed before this message came: until the full read the members
    // point at no user and the grids show no freed one.
    RelinkAssignments();
    FillMembers();
    return;
  }
  THoldScope hold(*this);
  // Kept by row number, while most other reloads look for the name. SelectRow limits the number
  // when the new list is shorter.
  const int row = CurrentGroupRow();
  ReadDataAndInitControls();
  SelectRow(row);
  UpdateControls();
  FIsModified = FKeptLanguageDropped;
  CheckConflicts();
}

// Another administrator committed service changes: with unsaved edits they are merged into this
// window's copies (the members are read again, so member edits go); without, everything is read
// again.
void TfrmACDConfig::HandleExtSystemServiceNotification(const TAdminUINotification& n) {
  THoldScope hold(*this);
  SaveLastGridPos();
  // Edits that are still in the controls go into the service first, so the merge below works with
  // them. A group no longer among the rows is left alone.
  if (FLastGroup && RowOfService(FLastGroup) >= 0) SaveTabs(FLastGroup);
  const bool wasInternal = FInternalChanges;
  FInternalChanges = true;
  try {
    // With unsaved edits the fresh services are read into a list of their own and merged into the
    // edited one, limited to the four kinds this window shows. Without edits there is nothing to
    // protect, and the branch below reads the lists again.
    if (FIsModified) {
      TVelmSystemServiceList fresh;
      fresh.Velm_GetSystemServiceList();
      const int changed = FEditedServices->MergeWithExtUpdatedList(
          fresh, n, TSystemServiceTypeSet{stOperator, stACD, stHuntGroup, stAdvancedACD});
      FReadServices->Assign(fresh);
      // Its keys are service pointers, and the merge may have replaced some of these objects.
      FReadMirroring.clear();
      FACDConfig->MergeACDConfigs(*FEditedServices);
      if (TVelmSystemServiceList* global = CentralLists().SystemServices) global->Velm_GetSystemServiceList();
      if (changed > 0) ShowInfoDlg(QStringLiteral("External changes of ACD services detected."));
    } else {
      if (TVelmSystemServiceList* global = CentralLists().SystemServices) global->Velm_GetSystemServiceList();
      FEditedServices->Clear();
      FReadMirroring.clear();
      FEditedServices->Velm_GetSystemServiceList();
      FReadServices->Assign(*FEditedServices);
      FACDConfig->Velm_LoadConfig();
      FKeptLanguageDropped = false;
    }
    // Read after the services in both branches, because the members are linked to the edited list
    // as it is now.
    FAgentAssignments.Velm_GetAssignments(FEditedServices.get());
    FDeletedAssignments.Clear();
  } catch (const EVelmDllException& e) {
    // The window shows what was read so far; nothing points at the services that went.
    FACDConfig->DeleteUnreferencedGroups(KDB_Acd::ACDServiceRefs(*FEditedServices));
    RelinkAssignments();
    DeleteUnreferencedAgents();
    FEditedServices->SetEditingACDConfig(FACDConfig->ACDConfig());
    FLastGroup = nullptr;
    FillGroupGrid();
    FInternalChanges = wasInternal;
    if (!RestoreGridPos(FOldGridPos)) SelectRow(0);
    UpdateControls();
    ShowDLLException(e);
    CheckConflicts();
    return;
  }
  FEditedServices->SetEditingACDConfig(FACDConfig->ACDConfig());
  // The group pointed to may have been replaced by the read. With null the next selection loads
  // the tabs, and no save can go into the old object.
  FLastGroup = nullptr;
  FillGroupGrid();
  // Restored before the row is chosen: GroupGridCurrentCellChanged returns at once while the flag
  // is set, and the tabs would then keep the data of the old group.
  FInternalChanges = wasInternal;
  if (!RestoreGridPos(FOldGridPos)) SelectRow(0);
  UpdateControls();
  CheckConflicts();
}

// ---- the group list ----------------------------------------------------------------------------

TVelmSystemService* TfrmACDConfig::RowService(int row) const {
  // A row outside the list gives null, which is also what CurrentGroupRow's -1 leads to. Callers
  // can therefore test the service instead of the row.
  return row >= 0 && row < RowCount() ? FRows[size_t(row)] : nullptr;
}

int TfrmACDConfig::RowOfService(const TVelmSystemService* service) const {
  for (int i = 0; i < RowCount(); ++i)
    if (FRows[size_t(i)] == service) return i;
  return -1;
}

int TfrmACDConfig::CurrentGroupRow() const {
  // A grid can have rows and still no current one, for example right after a fill. That gives -1,
  // and GetCurSysService answers null.
  return GroupGrid->DataRowCount() > 0 && GroupGrid->CurrentRowData() ? GroupGrid->DataRow() : -1;
}

TVelmSystemService* TfrmACDConfig::GetCurSysService() const { return RowService(CurrentGroupRow()); }

TACDGroup* TfrmACDConfig::GetCurACDGroup() const {
  const TVelmSystemService* s = GetCurSysService();
  // Service and ACD record are tied together by the plan id. A service without a record gives null
  // until CreateAcdGroupIfDoesnotExist, called at the start of UpdateControls, has made one.
  return s ? FACDConfig->GetACDGroupByServiceID(s->PlanID) : nullptr;
}

bool TfrmACDConfig::IsCurServiceIDFake() const {
  const TVelmSystemService* s = GetCurSysService();
  return s && s->IdIsFake();
}

void TfrmACDConfig::FillGroupGrid() {
  const bool was = FInternalChanges;
  FInternalChanges = true;
  // The rows are plain pointers into FEditedServices. This method has to run after each read of
  // that list and after each removal from it, before a row is used again.
  FRows.clear();
  const TLoggedAdminProfile& profile = Globals().CurrLogUsrAdminProfile;
  for (int i = 0; i < FEditedServices->Count(); ++i) {
    TVelmSystemService* s = FEditedServices->SystemServices(i);
    // A deleted group stays in the list, marked as deleted, and is just not shown. Services of
    // other kinds are in the same list and are passed over too.
    if (s->InternalObjectState() == iosDeleted || !KDB_Acd::IsACDServiceKind(s->ServiceType)) continue;
    // A user without the full view right sees the groups his own user record lists.
    if (!profile.CanView(kRightACDFull) && !CanModifyByGroup(s)) continue;
    if (!MatchesFilter(cbGroupSystemFilter, s->HomeSystem)) continue;
    FRows.push_back(s);
  }
  SortGridRows(FRows, FGroupSort, gcExt, [](const TVelmSystemService* g, int column) {
    switch (column) {
      case gcWarn: return QString::number(g->StateNumber());
      case gcType: return KDB_Acd::ACDServiceName(g->ServiceType);
      case gcName: return g->PlanName;
      case gcExt: return g->Extension;
      case gcDID: return g->DID();
      case gcHome: return GetSystemNameByID(g->HomeSystem, true);
      case gcCurrent: return GetSystemNameByID(g->CurrentSystem, true);
      default: return QString();
    }
  });
  const bool full = profile.CanModify(kRightACDFull);
  GroupGrid->UpdateRowCount();
  // A sorted grid orders the rows itself: the row numbers are the grid's.
  if (GroupGrid->IsSorted()) {
    FRows.clear();
    for (int r = 0; r < GroupGrid->DataRowCount(); ++r) FRows.push_back(static_cast<TVelmSystemService*>(GroupGrid->GetRowData(r)));
  }
  GroupGrid->InvalidateGrid();
  aAdd->setEnabled(full);
  FInternalChanges = was;
}

void TfrmACDConfig::SelectRow(int row) {
  // Without rows the grid has nothing to report, so the handler is called by hand. It finds no
  // group and has the pages disabled.
  if (RowCount() == 0) {
    GroupGridCurrentCellChanged();
    return;
  }
  // A row out of range is moved to the nearest one, so callers may pass a position from an older
  // and longer list.
  row = std::clamp(row, 0, RowCount() - 1);
  GroupGrid->SetSelectionAndCurrentCell(gcName, row);
  // Run directly as well, so the tabs are loaded even when the grid reports no change of its
  // current cell. A repeated run for the same group skips the loading, because FLastGroup already
  // names it.
  GroupGridCurrentCellChanged();
}

bool TfrmACDConfig::RestoreGridPos(const QString& name) {
  // Names are compared exactly and the first match wins. The answer false tells the caller to
  // choose a row itself, and each caller then takes the first one.
  for (int r = 0; r < RowCount(); ++r)
    if (FRows[size_t(r)]->PlanName == name) {
      SelectRow(r);
      return true;
    }
  return false;
}

void TfrmACDConfig::SaveLastGridPos() {
  // The name is kept rather than the row or the pointer, since a reload can change both. Without a
  // current group the name is empty.
  const TVelmSystemService* s = GetCurSysService();
  FOldGridPos = s ? s->PlanName : QString();
}

// ---- drag and drop between the member grids ----------------------------------------------------------

bool TfrmACDConfig::MembersGridDragOver(const QObject* source) const { return source && source == NonMembersGrid; }

// A drag that starts in the same grid, or anywhere outside the pair, is refused. The drop handlers
// ask this question again before they act.
bool TfrmACDConfig::NonMembersGridDragOver(const QObject* source) const { return source && source == MembersGrid; }

void TfrmACDConfig::MembersGridDragDrop(const QObject* source) {
  if (MembersGridDragOver(source)) AssignMembers(SelectedGridRows(NonMembersGrid));
}

void TfrmACDConfig::NonMembersGridDragDrop(const QObject* source) {
  if (NonMembersGridDragOver(source)) RemoveMembers(SelectedGridRows(MembersGrid));
}

// ---- sort orders ---------------------------------------------------------------------------------

std::vector<TfrmACDConfig::TGridSortColumn>* TfrmACDConfig::GridSort(const QWidget* grid) {
  // The table of grids is written once, in the const version. Casting the result back is allowed,
  // as this overload is called on a window that is not const.
  return const_cast<std::vector<TGridSortColumn>*>(std::as_const(*this).GridSort(grid));
}

// A grid without a sort list, such as the templates, gives null, and the callers take that as
// "does not sort".
const std::vector<TfrmACDConfig::TGridSortColumn>* TfrmACDConfig::GridSort(const QWidget* grid) const {
  if (grid == GroupGrid) return &FGroupSort;
  if (grid == MembersGrid) return &FMemberSort;
  if (grid == NonMembersGrid) return &FNonMemberSort;
  if (grid == CallRecordingGrid) return &FRecordingSort;
  if (grid == pvgInboundNumbers) return &FInboundSort;
  return nullptr;
}

static QString GridSortTag(const TfrmACDConfig& w, const QWidget* grid, int column) {
  if (grid == w.GroupGrid) return GroupGridSortTag(column);
  if (grid == w.MembersGrid) return MembersGridSortTag(column);
  if (grid == w.CallRecordingGrid) return RecordingGridSortTag(column);
  if (grid == w.pvgInboundNumbers) return InboundGridSortTag(column);
  return NonMembersGridSortTag(column);
}

// The sort column of a tree grid's column tag: the group list sorts by screen column.
int TfrmACDConfig::SortColumnOfTag(const QWidget* grid, int tag) const {
  // The group list has tags of its own that differ from the screen order; in the other grids the
  // tag already is the sort column.
  return grid == GroupGrid ? GridColumnOfTag(tag) : tag;
}

// The columns of a grid (a tree grid's by tag).
static int GridColumnCount(const QWidget* grid) {
  if (const auto* v = qobject_cast<const VelmGrid::TVedavoGrid*>(grid)) return v->ColumnsCount();
  return 0;
}

// Writes the sort columns with the most important one first. Sorting by name upwards and then by
// extension downwards gives "Name=1,Ext=0". A grid without a sort list gives an empty text.
QString TfrmACDConfig::GetGridSorting(const QWidget* grid) const {
  const std::vector<TGridSortColumn>* sort = GridSort(grid);
  QStringList pairs;
  for (const TGridSortColumn& c : sort ? *sort : std::vector<TGridSortColumn>()) {
    const QString tag = GridSortTag(*this, grid, c.Column);
    if (!tag.isEmpty()) pairs << tag + (c.Ascending ? QStringLiteral("=1") : QStringLiteral("=0"));
  }
  return qtvcl::TextRules::CommaText(pairs);
}

void TfrmACDConfig::RestoreGridSorting(QWidget* grid, const QString& order) {
  std::vector<TGridSortColumn>* sort = GridSort(grid);
  if (!sort) return;
  sort->clear();
  for (const QString& pair : qtvcl::TextRules::FromCommaText(order)) {
    const qsizetype eq = pair.indexOf(QLatin1Char('='));
    const QString tag = eq < 0 ? pair : pair.left(eq);
    int value = 0;
    // The entry is ascending when a number other than 0 follows the equals sign. A missing or
    // unreadable number sorts descending.
    const bool ascending = qtvcl::TextRules::TryStrToInt(eq < 0 ? QString() : pair.mid(eq + 1), value) && value != 0;
    // The tag is compared with the tags of all columns of the grid. One that fits none is dropped,
    // so an unknown entry in the settings file does no harm, and a column already in the list is
    // not taken a second time.
    for (int c = 0; c < GridColumnCount(grid); ++c)
      if (!tag.isEmpty() && GridSortTag(*this, grid, c) == tag &&
          std::none_of(sort->begin(), sort->end(), [c](const TGridSortColumn& s) { return s.Column == c; }))
        sort->push_back({c, ascending});
  }
  RefillSortedGrid(grid);
}

void TfrmACDConfig::SortByColumn(QWidget* grid, int column) {
  std::vector<TGridSortColumn>* sort = GridSort(grid);
  if (!sort || column < 0 || column >= GridColumnCount(grid)) return;
  if (grid == GroupGrid && column == gcChat) return;          // the web-chat flag does not sort
  if (grid == pvgInboundNumbers && column == 3) return;       // nor does the music on hold
  // The first click on a column sorts ascending, the next one on the same column reverses it: name
  // up, name down, name up. The click replaces the whole list, so an order restored with several
  // columns shrinks to one.
  const bool ascending = sort->empty() || sort->front().Column != column || !sort->front().Ascending;
  *sort = {{column, ascending}};
  RefillSortedGrid(grid);
}

void TfrmACDConfig::RefillSortedGrid(QWidget* grid) {
  const std::vector<TGridSortColumn>* sort = GridSort(grid);
  if (!sort) return;
  if (grid == GroupGrid) SaveLastGridPos();  // while the row numbers are the shown ones
  if (auto* tree = qobject_cast<VelmGrid::TVedavoGrid*>(grid)) {
    // The grid sorts by the window's sort columns; the rows the window keeps follow the grid's
    // order (the fills below read it back).
    for (int i = 0; i < tree->ColumnsCount(); ++i) {
      VelmGrid::TVedavoGridColumn* c = tree->Columns()->AllItems(i);
      // Marks are cleared on each column first and then set again from the sort list, so a column
      // sorted before does not keep its old mark. The order number is the rank: 0 for the first
      // sort column, 1 for the next.
      c->SortOrder = -1;
      c->SortDescending = false;
      for (size_t k = 0; k < sort->size(); ++k)
        if ((*sort)[k].Column == SortColumnOfTag(tree, c->Tag())) {
          c->SortOrder = int(k);
          c->SortDescending = !(*sort)[k].Ascending;
        }
    }
    // With an empty list the grid is not sorted, and the fill below keeps the order the records
    // come in.
    if (!sort->empty()) {
      const bool was = FInternalChanges;
      FInternalChanges = true;
      tree->Sort();
      FInternalChanges = was;
    }
    tree->InvalidateGrid();
  }
  if (grid == GroupGrid) {
    FillGroupGrid();
    const bool was = FInternalChanges;
    FInternalChanges = true;
    // The shown group is selected again by its address at its new row. The handlers are silent
    // meanwhile, because the group is the same and its tabs need neither saving nor loading.
    for (int r = 0; r < RowCount(); ++r)
      if (FRows[size_t(r)] == FLastGroup) GroupGrid->SetSelectionAndCurrentCell(gcName, r);
    FInternalChanges = was;
  } else if (grid == pvgInboundNumbers) {
    FillInboundNumbers();
  } else if (grid == CallRecordingGrid) {
    FillCallRecording();
  } else {
    // The member and the non-member grid share this call, as both are rebuilt together.
    FillMembers();
  }
}

// ---- location filters ------------------------------------------------------------------------------

std::function<TfrmACDConfig::TNetworkGroupView()> TfrmACDConfig::NetworkGroupSource = [] {
  TNetworkGroupView v;
  try {
    TVelmGroupsAll& g = GlobalVelmGroup();
    // A role of 0 means that this system belongs to no network group; the empty member list then
    // goes back as it is.
    v.Member = g.MyRole() != 0;
    if (!v.Member) return v;
    const int me = g.MyID();
    KDB_VelmGroups::TVelmGroupMemberList* members = g.Group ? g.Group->Members() : nullptr;
    for (int i = 0; members && i < members->Count(); ++i) {
      const KDB_VelmGroups::TVelmGroupMember* m = members->GetItem(i);
      // This system is entered with the id 0 and the name of its default location, the others with
      // their member id and their own name.
      if (m->member_id == me) {
        const KDB_CallRouting::TLocations* locations = KDB_CallRouting::GlobalLocations();
        v.Members.emplace_back(0, locations ? locations->DefaultLocationName() : QStringLiteral("Invalid location"));
      } else {
        v.Members.emplace_back(m->member_id, m->name);
      }
    }
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    // Thrown away as a whole: a failure in the middle would otherwise leave a membership with half
    // of its locations.
    v = TNetworkGroupView();
  }
  return v;
};

void TfrmACDConfig::LoadGroupInfo() {
  const TNetworkGroupView group = NetworkGroupSource ? NetworkGroupSource() : TNetworkGroupView();
  FGroupMember = group.Member;
  FGroupMembers = group.Members;
  // Runs before the filters are set up, as it shows or hides the network tab by the new membership
  // and leaves the controls in step with the current group.
  UpdateControls();
  ShowHideGroupControls(true);
  FillMembers();
}

void TfrmACDConfig::ShowHideGroupControls(bool applyFilter) {
  GroupGrid->Columns()->FindByTag(constColHomeVelm)->SetVisible(FGroupMember);
  GroupGrid->Columns()->FindByTag(constColCurrentVelm)->SetVisible(FGroupMember);
  NonMembersGrid->Columns()->FindByTag(constUserColHomeNode)->SetVisible(FGroupMember);
  pnlGroupFilter->setVisible(FGroupMember);
  pnlSystemFilter->setVisible(FGroupMember);
  {
    // Filling a combo changes its index, and each change would refill a grid. The signals are
    // blocked for both lists, and the result is applied once at the end of the method.
    const QSignalBlocker blockGroups(cbGroupSystemFilter);
    const QSignalBlocker blockUsers(cbSystemFilter);
    if (FGroupMember) {
      FillGroupFilterCombo(cbSystemFilter, QStringLiteral("ACDSystemFilterID"));
      FillGroupFilterCombo(cbGroupSystemFilter, QStringLiteral("ACDGroupSystemFilterID"));
    }
  }
  if (applyFilter) cbGroupSystemFilterChange();
}

void TfrmACDConfig::FillGroupFilterCombo(QComboBox* combo, const QString& key) {
  FillLocationFilter(combo, FGroupMembers, QLatin1String(kFilterSection), key);
}

void TfrmACDConfig::FillLocationFilter(QComboBox* combo, const std::vector<std::pair<int, QString>>& members,
                                       const QString& section, const QString& key) {
  bool ok = false;
  // A choice already made in this window wins. The stored one is read when nothing is selected
  // yet, which is the case at the first fill. `ok` tells the two situations apart.
  int previous = combo->currentIndex() >= 0 ? combo->currentData().toInt(&ok) : 0;
  if (!ok) {
    // Nothing chosen yet: the choice of the last run, -1 when there is none.
    const QString stored = SafeReadStringSetting(section, key);
    previous = stored.isEmpty() ? -1 : stored.toInt(&ok);
    if (!ok) previous = -1;
  }
  combo->clear();
  combo->addItem(QStringLiteral("All Locations"), kAllLocations);
  for (const auto& [id, name] : members) combo->addItem(name, id);
  const int at = combo->findData(previous);
  // A location that has left the group, or a stored value that could not be read, falls back to
  // "All Locations" at index 0.
  combo->setCurrentIndex(at < 0 ? 0 : at);
}

void TfrmACDConfig::SaveSystemFilterID() {
  // Without membership the combos were not filled, and the filters stored by an earlier run stay
  // as they are.
  if (!FGroupMember) return;
  const std::pair<const QComboBox*, const char*> filters[] = {{cbSystemFilter, "ACDSystemFilterID"},
                                                              {cbGroupSystemFilter, "ACDGroupSystemFilterID"}};
  for (const auto& [combo, key] : filters)
    if (combo->currentIndex() >= 0)
      SafeWriteIntegerSetting(QLatin1String(kFilterSection), QLatin1String(key), combo->currentData().toInt());
}

int TfrmACDConfig::GetFilterHomeSystem(const QComboBox* combo) const {
  // 0 is returned when there is no filter to read. MatchesFilter tests those cases before it calls
  // this, so it does not mistake that 0 for a location.
  if (!FGroupMember || !combo || combo->currentIndex() < 0) return 0;
  return combo->currentData().toInt();
}

bool TfrmACDConfig::MatchesFilter(const QComboBox* combo, qint32 homeSystem) const {
  // Index 0 is "All Locations" and lets each home system through, as does a system outside a
  // network group. That makes the method usable while the controls are still being built.
  if (!FGroupMember || !combo || combo->currentIndex() <= 0) return true;
  return homeSystem == GetFilterHomeSystem(combo);
}

void TfrmACDConfig::cbGroupSystemFilterChange() {
  // The shown group's edits go into it first: it may be hidden now.
  if (FLastGroup && FIsModified && RowOfService(FLastGroup) >= 0) SaveTabs(FLastGroup);
  SaveLastGridPos();
  FillGroupGrid();
  // When the group is still listed, restoring its position is enough. When the filter has hidden
  // it, the first row is taken and the controls are loaded for that group.
  if (!RestoreGridPos(FOldGridPos)) {
    SelectRow(0);
    UpdateControls();
  }
  CheckConflicts();
}

void TfrmACDConfig::GroupGridCurrentCellChanged() {
  // Selections made by code end here. The code that made them has to load the controls itself when
  // that is needed.
  if (FInternalChanges) return;
  TVelmSystemService* s = GetCurSysService();
  // Without a group the rules disable the pages also when none was shown before (an empty list).
  if (s != FLastGroup || !s) {
    // The edits of the group being left go into its records before the controls are overwritten. A
    // group that is no longer in the rows may have been deleted or hidden and is not written to.
    if (FLastGroup && RowOfService(FLastGroup) >= 0) SaveTabs(FLastGroup);
    // Set before the controls are loaded. UpdateControls can end in CheckConflicts, which saves
    // the tabs into FLastGroup, and by then the controls hold the data of the new group.
    FLastGroup = s;
    UpdateControls();
  }
  GroupGridSelectionChanged();
}

void TfrmACDConfig::GroupGridSelectionChanged() {
  pnlWarningInformation->hide();
  CheckForVisibilityAndPromptForCallBack();
  UpdateAgentsControls();
  ShowWarningInformation();
}

// The warning line under the window explains the current group's conflicts; the last one stays.
void TfrmACDConfig::ShowWarningInformation() {
  pnlWarningInformation->hide();
  if (const TVelmSystemService* s = GetCurSysService())
    for (int i = 0; i < SSConflictList->Count(); ++i) {
      // The search goes through the whole list without stopping, so each further entry about this
      // group overwrites the text before it.
      const TConflictContainer& c = SSConflictList->ConflictContainers(i);
      if (c.ConflictObject != s) continue;
      lblWarningInformation->setText(ServiceConflictMessage(*s, c.ConflictDetails));
      SetLabelGlyph(imgWarningInformation, c.ConflictDetails.ConfType() == octError ? cgkError : cgkWarning);
      pnlWarningInformation->show();
    }
}

// Takes a cell edit from the group grid and writes it into the service. The answer false means
// that nothing was changed, on which the mediator refills the grid. An accepted edit marks service
// and window as modified.
bool TfrmACDConfig::SetGroupCell(int row, int tag, const QString& value) {
  THoldScope hold(*this);  // the kind question keeps the service
  TVelmSystemService* s = RowService(row);
  if (!s || !(Globals().CurrLogUsrAdminProfile.CanModify(kRightACDFull) || CanModifyByGroup(s))) return false;
  // Of a group homed on another system only the DID is edited here.
  if (s->IsAlien() && tag != constColDID) return false;
  switch (tag) {
    case constColType: {
      if (!s->IdIsFake()) return false;  // a stored group keeps its kind
      for (const KDB_Acd::TACDServiceName& k : KDB_Acd::constACDServices) {
        if (value != QLatin1String(k.Name)) continue;
        // Leaving the ICC kind asks first. Any answer but yes keeps the old kind and returns
        // false, so the grid shows it again.
        if (s->ServiceType == stAdvancedACD && k.ServiceType != stAdvancedACD &&
            ShowQuestionDlg(QStringLiteral("You are trying to change %1type to %2\r\nYou will lose data for Inbound Call Center "
                                           "record!\r\n\r\nAre you sure?")
                                .arg(KDB_Acd::ACDServiceName(s->ServiceType), QLatin1String(k.Name))) != mrYes)
          return false;
        if (s->ServiceType != SystemServiceType(k.ServiceType)) {
          // Crossing into or out of ICC resets the personal-call defaults: an ICC group takes no
          // personal calls, the other kinds do; other changes leave them.
          const bool wasICC = s->ServiceType == stAdvancedACD;
          s->ServiceType = SystemServiceType(k.ServiceType);
          const bool isICC = s->ServiceType == stAdvancedACD;
          // A change from ACD to ICC sets both options to false, and one from ICC to operator sets
          // both to true. A change from hunt group to operator leaves what the user chose.
          if (TACDGroup* g = FACDConfig->GetACDGroupByServiceID(s->PlanID); g && wasICC != isICC)
            g->general->accept_personal_calls = g->general->accept_acd_when_busy = !isICC;
          // The current group needs its tabs and controls built for the new kind. For another row
          // it is enough that the ACD record exists, as its controls are loaded when it is
          // selected.
          if (s == GetCurSysService()) OnServiceTypeChange();
          else CreateAcdGroupIfDoesnotExist(s);
        }
        break;
      }
      break;
    }
    case constColName: s->PlanName = value.left(31); break;
    // Passed through Latin-1 before the cut, so the text consists of characters that fit one byte
    // each and is at most 8 of them long.
    case constColExt: s->Extension = QString::fromLatin1(value.toLatin1()).left(8); break;
    case constColDID:
      if (!UsesVoiceDIDs || !UsesVoiceDIDs()) return false;
      s->SetDID(QString::fromLatin1(value.toLatin1()));
      break;
    case constColChat:
      if (s->ServiceType != stACD && s->ServiceType != stAdvancedACD) return false;
      // The check box sends "True" or "False"; "1" is accepted as well. Other texts switch the
      // chat off.
      s->IsChat = value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || value == QLatin1String("1");
      // Just the shown group has tabs to adapt; for another row the flag in the record is enough.
      if (s == GetCurSysService()) OnWebChatChange();
      break;
    default: return false;
  }
  s->SetStateModifiedIfNotNew();
  GroupGrid->InvalidateGrid();
  // A kind change makes the chat box editable or not; looked at again once a writing editor has
  // closed.
  QTimer::singleShot(0, GroupGrid, [grid = GroupGrid] {
    if (!grid->EditorMode()) grid->RefreshCurrentCellInfo();
  });
  OnGridChange();
  return true;
}

void TfrmACDConfig::AddGroup() {
  if (!Globals().CurrLogUsrAdminProfile.CanModify(kRightACDFull)) return;
  // The current group's edits are stored now, because FLastGroup is cleared below and the row
  // change would not save them any more.
  if (FLastGroup) SaveTabs(FLastGroup);
  auto* s = new TVelmSystemService;
  // A placeholder id until the group is stored. IdIsFake recognises it, and the list is asked for
  // one it does not use yet.
  s->PlanID = FEditedServices->GetUniqFakeId();
  s->SetInternalObjectState(iosNew);
  s->Enabled = true;
  s->ServiceType = stOperator;
  // Starting values of a new operator group: 8 for the ring timeout, 30 for the voice-mail timeout
  // and the distribution cdLastBuzy. The user can change the kind while the group is not stored.
  s->OpDetails().RingTimeout = 8;
  s->OpDetails().VMTimeout = 30;
  s->OpDetails().OperCallDistrib = cdLastBuzy;
  FEditedServices->Add(s);
  CreateAcdGroupIfDoesnotExist(s);
  // Forces the selection below to load the controls for the new group and keeps the old group out
  // of it.
  FLastGroup = nullptr;
  FillGroupGrid();
  // The new group may land anywhere in a sorted list, so its row is looked up. When the location
  // filter hides it, the row is -1 and SelectRow takes the first one.
  SelectRow(RowOfService(s));
  SetIsModified(true);
}

void TfrmACDConfig::DeleteGroup() {
  THoldScope hold(*this);  // the question keeps the service
  TVelmSystemService* s = GetCurSysService();
  if (!s || !Globals().CurrLogUsrAdminProfile.CanModify(kRightACDFull)) return;
  if (s->IsAlien()) {
    ShowWarningDlg(QStringLiteral("It's not allowed to remove a foreign item."));
    return;
  }
  if (ShowQuestionDlg(QStringLiteral("Delete group %1?").arg(s->PlanName)) != mrYes) return;
  // Row and id are copied before the removal, since a group never stored is deleted at once and
  // its pointer is then no longer valid.
  const int row = CurrentGroupRow();
  const DB_ID id = s->PlanID;
  FLastGroup = nullptr;
  // The note about a new service goes first, while the service it refers to still exists.
  FACDConfig->LinksToNewServices().DeleteRecordByServiceID(id);
  // A stored group is just marked as deleted and hidden by FillGroupGrid; a new one disappears
  // from the list. The two lines after it drop the ACD record and the members that depended on it.
  FEditedServices->MarkObjectDeletedOrDeleteIfNew(id);
  FACDConfig->DeleteUnreferencedGroups(KDB_Acd::ACDServiceRefs(*FEditedServices));
  DeleteUnreferencedAgents();
  FillGroupGrid();
  // The selection stays at the same row, where the next group has moved up. After the last row was
  // deleted it goes to the one before. With an empty list the value is -1, which SelectRow does
  // not use, as it tests for rows first.
  SelectRow(std::min(row, RowCount() - 1));
  // Forced, because without a current group IsUserSupervisor answers false and the deletion would
  // not count as a change.
  SetIsModifiedEx(true, true);
}

// Gives a service its ACD record with default values when it has none. It may be called any number
// of times, and UpdateControls does so on each load, since a record that exists ends it early.
void TfrmACDConfig::CreateAcdGroupIfDoesnotExist(TVelmSystemService* service) {
  if (!service || !KDB_Acd::IsACDServiceKind(service->ServiceType)) return;
  if (FACDConfig->GetACDGroupByServiceID(service->PlanID)) return;
  std::unique_ptr<TACDGroup> g(TACDGroup::CreateInstance(nullptr));
  g->sys_service_id = service->PlanID;
  KDB_Acd::TVelmACDConfig::SetACDGroupDefaults(*g);
  // Kept as a plain pointer, because the smart pointer is empty after the release below and the
  // link still needs the record.
  TACDGroup* raw = g.get();
  // The list owns the record once Add has answered with an index; until then the smart pointer
  // does.
  if (FACDConfig->ACDConfig()->groups->Add(g.get()) >= 0) g.release();
  // A service with a placeholder id cannot be found by a stored id later. The pair of service and
  // record is noted as well, and DeleteGroup removes the note again.
  if (service->IdIsFake()) FACDConfig->LinksToNewServices().AddNewRecord(service, raw);
}

// ---- rights and the modified state -------------------------------------------------------------

bool TfrmACDConfig::CanModifyByGroup(const TVelmSystemService* service) const {
  // Answers whether the logged-in user's own record lists this group. The group is looked up by
  // its name, so a renamed group is no longer matched until the user's list names it again.
  if (!service) return false;
  const TVelmUserList* users = CentralLists().VelmUsers;
  const TConnection* c = VelmConnection();
  // The built-in administrator is no user: no user of that login stands for him.
  if (!users || !c || c->LoginName() == QLatin1String("Administrator")) return false;
  // The first user with the login decides, and an unknown login gives false.
  for (int i = 0; i < users->Count(); ++i)
    if (users->VelmUsers(i)->Login == c->LoginName()) return users->VelmUsers(i)->IsInGroupsList(service->PlanName);
  return false;
}

// The tests go from wide to narrow. A group of another system is refused for everybody. Then the
// full right or the group list in the user's record is enough. Last comes the supervisor right,
// which counts together with the supervisor mark in this very group.
bool TfrmACDConfig::IsUserSupervisor() const {
  const TVelmSystemService* s = GetCurSysService();
  if (!s || s->IsAlien()) return false;
  const TLoggedAdminProfile& profile = Globals().CurrLogUsrAdminProfile;
  if (profile.CanModify(kRightACDFull)) return true;
  if (CanModifyByGroup(s)) return true;
  if (!profile.CanModify(kRightACDSupervisor)) return false;
  const TVelmUserList* users = CentralLists().VelmUsers;
  const TConnection* c = VelmConnection();
  if (!users || !c) return false;
  for (int i = 0; i < users->Count(); ++i) {
    const TVelmUser* u = users->VelmUsers(i);
    if (u->Login != c->LoginName()) continue;
    // A user without an assignment to the group gives a null pointer here and is no supervisor.
    const TAgentAssignment* a = FAgentAssignments.GetAssignmentByServiceAndUserID(u->UserId, s->PlanID);
    return a && a->IsSupervisor;
  }
  return false;
}

// Also true for another system's group when the profile has the full rights or the user lists it.
bool TfrmACDConfig::CanModifyAlienNode() const {
  const TVelmSystemService* s = GetCurSysService();
  return s && (IsUserSupervisor() || Globals().CurrLogUsrAdminProfile.CanModify(kRightACDFull) || CanModifyByGroup(s));
}

// Changes the flag when the user may edit the group, when the caller forces it, or when the flag
// is to be cleared. Other calls leave both the flag and the buttons alone. An accepted call ends
// in CheckConflicts even if the flag keeps its value, as the data may have changed.
void TfrmACDConfig::SetIsModifiedEx(bool modified, bool force) {
  if (FInternalChanges) return;
  // Unchecking a stored language box is itself a change that has not been stored. Until the data
  // is read again, an attempt to clear the flag is turned into setting it.
  if (FKeptLanguageDropped) modified = true;
  if (IsUserSupervisor() || force || !modified) {
    FIsModified = modified;
    CheckConflicts();
  }
}

// Brings the buttons in line with the state of the window. Apply needs a change and a list without
// errors, warnings do not block it, and the red line appears when errors are the reason. The
// second button changes its caption, and with it what a click does.
void TfrmACDConfig::CheckConflicts() {
  const bool clean = ReopenConflictList();
  btApply->setEnabled(FIsModified && clean);
  pnlErrors->setVisible(FIsModified && !clean);
  btCancel->setText(FIsModified ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
  ShowWarningInformation();
}

bool TfrmACDConfig::ReopenConflictList() {
  // The controls are written into the records first, so the check judges what is on the screen. As
  // a side effect each accepted edit stores the tabs of the shown group in the window's copies.
  // The flag prevents the saving from being taken for another edit.
  if (FLastGroup && RowOfService(FLastGroup) >= 0) {
    const bool was = FInternalChanges;
    FInternalChanges = true;
    SaveTabs(FLastGroup);
    FInternalChanges = was;
  }
  SSConflictList->Clear();
  SSConflictList->CheckListConflicts(*FEditedServices);
  GroupGrid->InvalidateGrid();  // the glyph column
  return !SSConflictList->HasErrors();
}

// ---- tabs to controls and back -----------------------------------------------------------------

void TfrmACDConfig::UpdateControls() {
  const bool was = FInternalChanges;
  FInternalChanges = true;
  TVelmSystemService* s = GetCurSysService();
  // Has to come before the record is fetched in the next line; otherwise a group just created or
  // of a changed kind would have none.
  CreateAcdGroupIfDoesnotExist(s);
  TACDGroup* g = GetCurACDGroup();
  if (s) {
    UpdateGeneralTab(s, g);
    if (g) {
      UpdateCHTab(g);
      UpdateQueTab(g);
      UpdateCRTab(g);
      UpdateNumberAssocTab(g);
      UpdateWebchatGeneralTab(g);
      UpdateWebchatCHTab(g);
      UpdateWebchatQueueTab(g);
      UpdateReturningCustomers(g);
    }
    // These two take a missing ACD record into account themselves and are called without one as
    // well.
    UpdateVelmGroupTab(s, g);
    UpdateStatisticsSettings(s, g);
  }
  SetMediatorsParams();
  // Still under the flag: the rules may uncheck boxes that do not fit the group, and loading a
  // group must not look like an edit for that reason.
  ApplyEnablingRules();
  FInternalChanges = was;
  UpdateAgentsControls();
  // The rules above may have unchecked the language box while the handlers were silent. This is
  // the one correction that counts as a change, and it is reported here, after the flag has been
  // restored.
  if (FKeptLanguageDropped && !FIsModified) SetIsModified(true);
}

// Reads whatever the controls hold, so it may be called just for the group they were loaded from.
// That is what FLastGroup stands for, and the callers pass it here.
void TfrmACDConfig::SaveTabs(TVelmSystemService* service) {
  if (!service) return;
  TACDGroup* g = FACDConfig->GetACDGroupByServiceID(service->PlanID);
  SaveGeneralTabToConfig(service, g);
  if (g) {
    SaveCHTabToConfig(service, g);
    SaveQueTabToConfig(service, g);
    SaveMembersTab(service);
    SaveCRTab(g);
    SaveNumberAssocTab(g);
    SaveReturningCustomers(g);
  }
  SaveVelmGroupTabToConfig(service, g);
  SaveWebchatGeneralTab(service, g);
  SaveWebchatCHTab(service, g);
  SaveWebchatQueueTab(service, g);
  SaveStatisticsSettings(service, g);
}

// The members are stored by their grid as they are edited.
void TfrmACDConfig::SaveMembersTab(TVelmSystemService*) {}

void TfrmACDConfig::UpdateGeneralTab(TVelmSystemService* s, TACDGroup* g) {
  edFaxDID->setText(s->FaxDID);
  {
    // The entry named as the group's FXO voice group; none when that group is gone.
    QString name;
    // The record stores a number while the list is searched by name, so the name is fetched first.
    // 0 means that no group is chosen and needs no query.
    try {
      name = s->OpDetails().AnalogFaxGroup != 0 ? FaxGroupNameByNumber(s->OpDetails().AnalogFaxGroup) : QString();
    } catch (const EVelmDllException& e) {
      ShowDLLException(e);
    }
    int at = -1;
    for (int i = 1; i < cbFaxGroup->count() && at < 0 && !name.isEmpty(); ++i)
      if (cbFaxGroup->itemText(i) == name) at = i;
    cbFaxGroup->setCurrentIndex(at);
  }
  // A stored distribution that the list does not offer gives -1. The saver leaves the stored value
  // alone in that case.
  cbCallDistrib->setCurrentIndex(cbCallDistrib->findData(int(s->OpDetails().OperCallDistrib)));
  cbCallReturn->setChecked(s->OpDetails().ReturnsCallsFromVM);
  cbPromptCallback->setChecked(s->OpDetails().PromptForCallbackNo);
  cbDistributeToList->setChecked(s->OpDetails().DistributeToList);
  cbRemoveAfterDistr->setChecked(s->OpDetails().RemoveAfterDistrib);
  FillCADTemplateCombobox(cbInboundTemplate);
  FillCADTemplateCombobox(cbOutboundTemplate);
  // Starts from the stored ids turned into records, then lets the combos find the matching
  // entries.
  TCustomCADTemplateSet set{};
  set.inbound = Rec(s->CADTemplates.inbound);
  set.outbound = Rec(s->CADTemplates.outbound);
  SetCADTemplateSetToComboboxes(set, cbInboundTemplate, cbOutboundTemplate);
  // What the combos show; the service's templates change only when the choice does.
  FShownCADInbound = cbInboundTemplate->currentIndex();
  FShownCADOutbound = cbOutboundTemplate->currentIndex();
  AssignMusicOnHoldPlaylist(s, g);
  if (!g) return;
  const KDB_Acd::TGeneralSettings& gs = *g->general;
  edDescription->setPlainText(gs.description);
  // The time is stored in seconds since midnight, and the remainder keeps a larger value inside
  // one day: 90000 would be shown as 01:00.
  dtResetTime->setTime(QTime(0, 0).addSecs(int(gs.reset_config_time % 86400)));
  // Read back from the picker, not taken from the record, so the later comparison is between two
  // values the picker itself has produced.
  FShownResetTime = dtResetTime->time();
  // A language that is not in the list leaves the box without a selection.
  cbLanguage->setCurrentIndex(cbLanguage->findData(gs.Language));
  cbSetLanguageToCalls->setChecked(gs.SetLanguageToCall);
  chbUseClientSettings->setChecked(gs.member_settings_use_client);
  chbUserBusyOnACDCall->setChecked(gs.user_busy_on_acd_call);
  chbUserBusyOnChat->setChecked(gs.user_busy_on_webchat);
  seACDWrapupTime->setValue(gs.acd_wrapup_tmo);
  chbAcceptPersonalCalls->setChecked(gs.accept_personal_calls);
  chbAcceptACDCalls->setChecked(gs.accept_acd_when_busy);
  cbEnforceAgentTransfer->setChecked(gs.enforce_agent_transfer);
  velmseDropAgent->setValue(gs.drop_assignment_time);
}

// ---- statistics --------------------------------------------------------------------------------

void TfrmACDConfig::UpdateStatisticsSettings(TVelmSystemService* s, TACDGroup* g) {
  // Just ICC groups show this section. For the other kinds the controls may still hold values of
  // another group, which is why the saver below has the same test.
  if (!s || !g || s->ServiceType != stAdvancedACD) return;
  const auto& sla = *g->general->sla_settings;
  // Limited while the value is still unsigned. A huge stored number would become negative if it
  // were converted to int first.
  seStatTime->setValue(int(std::min<quint32>(sla.timeToAnswer, 5000)));
  cbStatAnswered->setChecked(sla.relativeToAnswered);
  cbStatAbandoned->setChecked(sla.relativeToAbandoned);
  cbStatRedirected->setChecked(sla.relativeToRedirected);
  cbStatDisconnected->setChecked(sla.relativeToDisconnected);
  // "All" is not stored. It is derived from the three flags, and the single boxes are locked as
  // long as it is on.
  const bool all = sla.relativeToAbandoned && sla.relativeToRedirected && sla.relativeToDisconnected;
  cbStatAll->setChecked(all);
  for (QCheckBox* b : {cbStatAbandoned, cbStatRedirected, cbStatDisconnected}) b->setEnabled(!all);
}

void TfrmACDConfig::SaveStatisticsSettings(TVelmSystemService* s, TACDGroup* g) {
  if (!s || !g || s->ServiceType != stAdvancedACD) return;
  auto& sla = *g->general->sla_settings;
  sla.timeToAnswer = quint32(seStatTime->value());
  sla.relativeToAnswered = true;
  // With "all" checked the three parts are stored as true whatever their boxes show, so the next
  // load derives "all" again.
  const bool all = cbStatAll->isChecked();
  sla.relativeToAbandoned = all || cbStatAbandoned->isChecked();
  sla.relativeToRedirected = all || cbStatRedirected->isChecked();
  sla.relativeToDisconnected = all || cbStatDisconnected->isChecked();
}

void TfrmACDConfig::cbStatAllClick() {
  if (FInternalChanges) return;
  const bool all = cbStatAll->isChecked();
  // Checking "all" checks and locks the three boxes. Clearing it unlocks and unchecks them, so the
  // user starts again from none.
  for (QCheckBox* b : {cbStatAbandoned, cbStatRedirected, cbStatDisconnected}) {
    b->setEnabled(!all);
    b->setChecked(all);
  }
  SetIsModified(true);
}

void TfrmACDConfig::cbStatOtherClick() {
  if (FInternalChanges) return;
  // The third single box completes the set, and the choice becomes "all" with the boxes locked.
  // Just clearing "all" unlocks them again.
  if (cbStatAbandoned->isChecked() && cbStatRedirected->isChecked() && cbStatDisconnected->isChecked()) {
    cbStatAll->setChecked(true);
    for (QCheckBox* b : {cbStatAbandoned, cbStatRedirected, cbStatDisconnected}) b->setEnabled(false);
  }
  SetIsModified(true);
}

void TfrmACDConfig::SaveGeneralTabToConfig(TVelmSystemService* s, TACDGroup* g) {
  // Passed through Latin-1 and cut before the comparison, so the compared text is exactly the one
  // that would be stored.
  const QString fax = QString::fromLatin1(edFaxDID->text().toLatin1()).left(31);
  if (s->FaxDID != fax) {
    s->FaxDID = fax;
    s->SetStateModifiedIfNotNew();
  }
  if (s->HasDetails()) {
    TOperatorDetails& d = s->OpDetails();
    // A copy from before the controls are read. The service is marked as modified just when the
    // details really differ, which matters because this method runs at each conflict check.
    TOperatorDetails before = d;
    int fax = 0;
    if (cbFaxGroup->currentIndex() > 0) {
      try {
        fax = FaxGroupNumberByName(cbFaxGroup->currentText());
      } catch (const EVelmDllException& e) {
        ShowDLLException(e);
      }
    }
    // Stays 0 when the blank entry is chosen or when the number cannot be looked up.
    d.AnalogFaxGroup = qint16(fax);
    // Without a selection the stored distribution remains.
    if (cbCallDistrib->currentIndex() >= 0) d.OperCallDistrib = CallDistribution(cbCallDistrib->currentData().toInt());
    d.ReturnsCallsFromVM = cbCallReturn->isChecked();
    d.PromptForCallbackNo = cbPromptCallback->isChecked();
    d.DistributeToList = cbDistributeToList->isChecked();
    d.RemoveAfterDistrib = cbRemoveAfterDistr->isChecked();
    if (!before.IsEqual(d)) s->SetStateModifiedIfNotNew();
    if (cbInboundTemplate->currentIndex() != FShownCADInbound || cbOutboundTemplate->currentIndex() != FShownCADOutbound) {
      TCustomCADTemplateSet set{};
      // Begins with the stored templates, so what the combos do not set keeps its value.
      set.inbound = Rec(s->CADTemplates.inbound);
      set.outbound = Rec(s->CADTemplates.outbound);
      GetCADTemplateSetFromComboboxes(set, cbInboundTemplate, cbOutboundTemplate);
      s->CADTemplates = TCADTemplatePair{Id(set.inbound), Id(set.outbound)};
      s->SetStateModifiedIfNotNew();
      // The new positions become the reference, so a second save of the same choice does not mark
      // the service again.
      FShownCADInbound = cbInboundTemplate->currentIndex();
      FShownCADOutbound = cbOutboundTemplate->currentIndex();
    }
  }
  if (!g) return;
  KDB_Acd::TGeneralSettings& gs = *g->general;
  gs.description = edDescription->toPlainText().left(1024);
  // The picker shows hours and minutes: the stored time changes only when the picker did.
  const QTime t = dtResetTime->time();
  if (t != FShownResetTime) {
    // A change to 07:45 is stored as 7 * 3600 + 45 * 60 = 27900. Seconds that the old value may
    // have had are not carried over.
    gs.reset_config_time = std::uint32_t(t.hour() * 3600 + t.minute() * 60);
    FShownResetTime = t;
  }
  // Without a selection the system language is stored.
  gs.Language = cbLanguage->currentIndex() >= 0 ? cbLanguage->currentData().toInt() : KDB_Acd::kACDSystemLanguage;
  gs.SetLanguageToCall = cbSetLanguageToCalls->isChecked();
  // "Do not change" stores no playlist; a list without a selection keeps the stored one.
  if (cbMoHPlaylist->currentIndex() == 0)
    gs.moh_playlist.clear();
  else if (cbMoHPlaylist->currentIndex() > 0)
    gs.moh_playlist = cbMoHPlaylist->currentText().left(32);
  gs.member_settings_use_client = chbUseClientSettings->isChecked();
  gs.user_busy_on_acd_call = chbUserBusyOnACDCall->isChecked();
  gs.user_busy_on_webchat = chbUserBusyOnChat->isChecked();
  gs.acd_wrapup_tmo = seACDWrapupTime->value();
  gs.accept_personal_calls = chbAcceptPersonalCalls->isChecked();
  gs.accept_acd_when_busy = chbAcceptACDCalls->isChecked();
  gs.enforce_agent_transfer = cbEnforceAgentTransfer->isChecked();
  gs.drop_assignment_time = velmseDropAgent->value();
}

void TfrmACDConfig::UpdateCHTab(TACDGroup* g) {
  const KDB_Acd::TCallHandlingSettings& ch = *g->call_handling;
  cbEnableForward->setChecked(ch.enable_forward);
  forwardAllCallsActionFrame->SetActionStruct(*ch.forward_action);
  busyActionFrame->SetActionStruct(*ch.busy_action);
  noAnswerActionFrame->SetActionStruct(*ch.noanswer_action);
  groupRNAActionFrame->SetActionStruct(*ch.RNA_action);
  agentsLoggedOutActionFrame->SetActionStruct(*ch.logged_action);
  edRingTimeout->setValue(ch.ring_timeout);
  cbEnableRNA->setChecked(ch.enable_RNA_logout);
  chkLogoutAgent->setChecked(ch.logout_agent);
  chkDNDLogout->setChecked(ch.enable_dnd_logout);
  chkDNDLogoutAll->setChecked(ch.dnd_logout_all);
  // The queue timeout is shown on this tab but belongs to the queue record. The callback settings
  // below likewise sit on the queue page although they are filled here.
  const KDB_Acd::TQueConfiguration& q = *g->que;
  edQueTimeout->setValue(q.howlong);
  queueTimeoutActionFrame->SetActionStruct(*q.howlong_action);
  const KDB_Acd::TQueueCallback& cb = *g->qcb;
  cbEnableCallback->setChecked(cb.enable);
  // The key is stored as a character code: '3' is 51, and 51 - 48 gives index 3. A code outside
  // '0' to '9' leaves the box without a selection.
  cbCallbackKey->setCurrentIndex(cb.input >= '0' && cb.input <= '9' ? cb.input - '0' : -1);
  edCallbackTimeout->setText(QString::number(cb.timeout));
  edAANumber->setText(cb.aa_extension);
}

void TfrmACDConfig::SaveCHTabToConfig(TVelmSystemService* s, TACDGroup* g) {
  KDB_Acd::TCallHandlingSettings& ch = *g->call_handling;
  ch.enable_forward = cbEnableForward->isChecked();
  forwardAllCallsActionFrame->GetActionStruct(ch.forward_action);
  busyActionFrame->GetActionStruct(ch.busy_action);
  noAnswerActionFrame->GetActionStruct(ch.noanswer_action);
  groupRNAActionFrame->GetActionStruct(ch.RNA_action);
  agentsLoggedOutActionFrame->GetActionStruct(ch.logged_action);
  ch.ring_timeout = edRingTimeout->value();
  ch.enable_RNA_logout = cbEnableRNA->isChecked();
  ch.logout_agent = chkLogoutAgent->isChecked();
  ch.enable_dnd_logout = chkDNDLogout->isChecked();
  ch.dnd_logout_all = chkDNDLogoutAll->isChecked();
  // Exactly one of two savers writes the queue timeout: this one for operator, ACD and hunt
  // groups, SaveQueTabToConfig for ICC groups.
  if (s->ServiceType != stAdvancedACD) {
    g->que->howlong = edQueTimeout->value();
    queueTimeoutActionFrame->GetActionStruct(g->que->howlong_action);
  }
  KDB_Acd::TQueueCallback& cb = *g->qcb;
  cb.enable = cbEnableCallback->isChecked();
  // The way back from index to character code. A box without a selection has index -1, which is
  // raised to 0 and stored as '0'.
  cb.input = static_cast<unsigned char>('0' + std::max(0, cbCallbackKey->currentIndex()));
  bool ok = false;
  const int timeout = edCallbackTimeout->text().toInt(&ok);
  // An empty or unreadable text is stored as 10.
  cb.timeout = ok ? timeout : 10;
  cb.aa_extension = edAANumber->text().left(8);
}

void TfrmACDConfig::UpdateQueTab(TACDGroup* g) {
  const KDB_Acd::TQueConfiguration& q = *g->que;
  cbCustomPhrase->setChecked(q.is_custom_phrase);
  // The record holds a reference whose prefix names the kind of file, such as "*ACD*". The edit
  // shows the bare file name, and UpdateMsgField puts the prefix back after an edit.
  edCustomPhrase1->setText(GetFileNameFromACDFileName(q.enter_que_phrase));
  cbAgentUnavailable->setChecked(q.agents_unavailable);
  for (int i = 0; i < 5; ++i) {
    const KDB_Acd::TQueMessage* m = q.que_msgs->GetItem(i);
    cbEnable[i]->setChecked(m->enable_msg);
    cbRepeat[i]->setChecked(m->enable_repeat);
    edInterval[i]->setValue(m->interval);
    // The list is built anew for each group, because a third entry may be left from the group
    // shown before.
    edQueMsg[i]->clear();
    edQueMsg[i]->addItems({QLatin1String(KDB_Acd::constQueMsgStr[1]), QLatin1String(KDB_Acd::constQueMsgStr[2])});
    // The two built-in announcements are stored by their text, without a prefix, and are found
    // directly in the list.
    const int known = IsQueMsgReservedName(m->message_) ? edQueMsg[i]->findText(m->message_) : -1;
    if (known >= 0) {
      edQueMsg[i]->setCurrentIndex(known);
    } else if (!m->message_.isEmpty()) {
      // A file becomes a third entry behind the two built-in ones, which is why index 2 is
      // selected.
      edQueMsg[i]->addItem(GetFileNameFromACDFileName(m->message_));
      edQueMsg[i]->setCurrentIndex(2);
    } else {
      edQueMsg[i]->setCurrentIndex(-1);
    }
  }
  cbOnLeavingQue->setChecked(q.enable_leaving_phrase);
  edCustomPhrase2->setText(GetFileNameFromACDFileName(q.leaving_que_phrase));
  cbAnnounceAgent->setChecked(q.enable_agent_name);
  chkPlayRingBack->setChecked(q.play_ringback);
  edRingbackSecs->setValue(q.ringback_secs);
  cbMusicOnHold->setChecked(q.enable_music_on_hold);
  cbAverageTime->setChecked(q.enable_wait_guard);
  edAverageTime->setValue(q.average_time);
  avgTimeOverflowAction->SetActionStruct(*q.que_average);
  cbQueLen->setChecked(q.enable_length_guard);
  // No longer than the system's SIP sessions allow (-1: no such limit).
  const int sessions = TLimitChecker::GetInstance().GetSipMaxSessions();
  // With a limit of 8 sessions a stored length of 20 is shown as 8, as the maximum is set before
  // the value. The maximum is kept at or above the spin's minimum, and without a positive limit
  // kMaxQueueLength applies.
  edQueLength->setMaximum(sessions > 0 ? std::max(sessions, edQueLength->minimum()) : kMaxQueueLength);
  edQueLength->setValue(q.length);
  queueLengthOverflowAction->SetActionStruct(*q.que_length);
  for (int i = 0; i < 3; ++i) quitQueOpt[i]->SetOption(*q.que_quit_opts->GetItem(i));
}

void TfrmACDConfig::SaveQueTabToConfig(TVelmSystemService* s, TACDGroup* g) {
  KDB_Acd::TQueConfiguration& q = *g->que;
  // An ICC group's queue timeout belongs to its queue; the call-handling tab saves the other kinds'.
  if (s->ServiceType == stAdvancedACD) {
    q.howlong = edQueTimeout->value();
    queueTimeoutActionFrame->GetActionStruct(q.howlong_action);
  }
  q.is_custom_phrase = cbCustomPhrase->isChecked();
  q.agents_unavailable = cbAgentUnavailable->isChecked();
  // The texts of the messages are not saved here. ConnectPromptControls and the prompt dialog
  // write each reference into the record at the moment it changes, as the box shows just the file
  // name and not the kind.
  for (int i = 0; i < 5; ++i) {
    KDB_Acd::TQueMessage* m = q.que_msgs->GetItem(i);
    m->enable_msg = cbEnable[i]->isChecked();
    m->enable_repeat = cbRepeat[i]->isChecked();
    m->interval = edInterval[i]->value();
  }
  q.enable_leaving_phrase = cbOnLeavingQue->isChecked();
  q.enable_agent_name = cbAnnounceAgent->isChecked();
  q.play_ringback = chkPlayRingBack->isChecked();
  q.ringback_secs = edRingbackSecs->value();
  q.enable_music_on_hold = cbMusicOnHold->isChecked();
  q.enable_wait_guard = cbAverageTime->isChecked();
  q.average_time = edAverageTime->value();
  avgTimeOverflowAction->GetActionStruct(q.que_average);
  q.enable_length_guard = cbQueLen->isChecked();
  q.length = edQueLength->value();
  queueLengthOverflowAction->GetActionStruct(q.que_length);
  for (int i = 0; i < 3; ++i) quitQueOpt[i]->GetOption(*q.que_quit_opts->GetItem(i));
  // The window has no box to switch this guard off, so it is stored as on.
  q.enable_howlong_guard = true;
}

void TfrmACDConfig::UpdateCRTab(TACDGroup* g) {
  cbPlayTone->setChecked(g->call_recording->play_tone);
  cbPlayInterval->setChecked(g->call_recording->beep_with_interval);
  edRepeatInterval->setValue(g->call_recording->interval);
  cbPromptCaller->setChecked(g->call_recording->prompt_user);
  // These two flags belong to the general record although their boxes are on the recording tab.
  // The general saver does not touch them, so each value has one saver.
  cbAutomaticRecording->setChecked(g->general->RecordAllCalls);
  cbAllowPause->setChecked(g->general->RecordingCanBePaused);
}

void TfrmACDConfig::SaveCRTab(TACDGroup* g) {
  g->call_recording->play_tone = cbPlayTone->isChecked();
  g->call_recording->beep_with_interval = cbPlayInterval->isChecked();
  g->call_recording->interval = edRepeatInterval->value();
  g->call_recording->prompt_user = cbPromptCaller->isChecked();
  g->general->RecordAllCalls = cbAutomaticRecording->isChecked();
  g->general->RecordingCanBePaused = cbAllowPause->isChecked();
}

void TfrmACDConfig::UpdateNumberAssocTab(TACDGroup* g) {
  using P = KDB_Acd::TOutgoingPartySource;
  // The kind is compared with three known values. If it is none of them, all three buttons are set
  // to unchecked.
  const P t = g->outgoing_party_number->_type;
  rbOutPartyNumMainDID->setChecked(t == P::psMAIN_DID_NUMBER);
  rbOutPartyNumMainCompany->setChecked(t == P::psMAIN_COMPANY_NUMBER);
  rbOutPartyNumCustom->setChecked(t == P::psSPECIFY_NUMBER);
  edOutPartyNum->setText(g->outgoing_party_number->party_number);
}

void TfrmACDConfig::SaveNumberAssocTab(TACDGroup* g) {
  using P = KDB_Acd::TOutgoingPartySource;
  // When no button is checked nothing is stored, not even the number, since the source it belongs
  // to is not known.
  if (rbOutPartyNumMainDID->isChecked()) g->outgoing_party_number->_type = P::psMAIN_DID_NUMBER;
  else if (rbOutPartyNumMainCompany->isChecked()) g->outgoing_party_number->_type = P::psMAIN_COMPANY_NUMBER;
  else if (rbOutPartyNumCustom->isChecked()) g->outgoing_party_number->_type = P::psSPECIFY_NUMBER;
  else return;
  g->outgoing_party_number->party_number = edOutPartyNum->text().left(32);
}

void TfrmACDConfig::UpdateVelmGroupTab(TVelmSystemService* s, TACDGroup* g) {
  TIdItems nodes;
  try {
    // For a group of another system the list is asked for with its home system, for an own group
    // with -1.
    GetFailoverNodes(nodes, s->IsAlien() ? s->HomeSystem : -1);
  } catch (const EVelmDllException&) {
    nodes.Clear();
  }
  cbFailoverVelmnode->clear();
  for (int i = 0; i < nodes.Texts.size(); ++i) cbFailoverVelmnode->addItem(nodes.Texts[i], nodes.Ids[i]);
  const int at = cbFailoverVelmnode->findData(s->FailoverNodeId);
  // A failover node that is not in the list falls back to the first entry, and an empty list
  // leaves the box without a selection.
  cbFailoverVelmnode->setCurrentIndex(at >= 0 ? at : (cbFailoverVelmnode->count() > 0 ? 0 : -1));
  // The network group's delays; a stored delay that is not one of them is inserted in order.
  FillFailoverDelayCombo(cbFailoverDelay);
  SetFailoverDelayCombo(cbFailoverDelay, s->FailoverTimeout);
  if (!s->isReadVMSett) {
    // The first time a group is shown its mirroring flag comes from its voice-mail settings.
    s->isReadVMSett = true;
    // The mark that the settings were read is set before the attempt. If it fails, the error is
    // shown once for this service and not each time the group is selected.
    try {
      if (const std::optional<bool> mirror = StoredMirroring(s->PlanName)) s->Mirroring = *mirror;
    } catch (const EVelmDllException& e) {
      ShowDLLException(e);
    }
    // Remembers the value the group started with. StoreMirroring later skips the groups whose flag
    // still equals it.
    FReadMirroring[s] = s->Mirroring;
  }
  cbMirror->setChecked(s->Mirroring);
  if (!g) return;
  rbGroupLocal->setChecked(s->Visibility == gvLocal);
  rbGroupGlobal->setChecked(s->Visibility == gvGlobal);
}

void TfrmACDConfig::SaveVelmGroupTabToConfig(TVelmSystemService* s, TACDGroup* g) {
  // The values before the save are kept for the comparison at the end, so a save without a change
  // does not mark the service as modified.
  const auto visibility = s->Visibility;
  const auto node = s->FailoverNodeId;
  const auto timeout = s->FailoverTimeout;
  if (g) {
    if (rbGroupLocal->isChecked()) s->Visibility = gvLocal;
    else if (rbGroupGlobal->isChecked()) s->Visibility = gvGlobal;
  }
  // A box without a selection, as after a failed read of the nodes, keeps the stored value. The
  // delay follows the same rule.
  if (cbFailoverVelmnode->currentIndex() >= 0) s->FailoverNodeId = cbFailoverVelmnode->currentData().toInt();
  if (cbFailoverDelay->currentIndex() >= 0) s->FailoverTimeout = cbFailoverDelay->currentData().toInt();
  // Not part of the comparison below, because StoreMirroring writes this flag into the voice-mail
  // settings and not into the service.
  s->Mirroring = cbMirror->isChecked();
  if (visibility != s->Visibility || node != s->FailoverNodeId || timeout != s->FailoverTimeout) s->SetStateModifiedIfNotNew();
}

void TfrmACDConfig::UpdateWebchatGeneralTab(TACDGroup* g) {
  const KDB_Acd::TWebchatGeneral& wg = *g->webchat->general;
  chbAcceptACD->setChecked(false);
  chbAcceptChat->setChecked(false);
  chbSendWarningIfInactive->setChecked(wg.inactive_trace);
  // A stored 0 means that no time was set, and the box shows 30 instead.
  velmsedChatInactive->setValue(wg.inactive_sec == 0 ? 30 : wg.inactive_sec);
  cbDiscloseNames->setCurrentIndex(int(wg.disclose));
}

void TfrmACDConfig::UpdateWebchatCHTab(TACDGroup* g) {
  const KDB_Acd::TWebchatHandling& h = *g->webchat->handling;
  cbChatEnableForward->setChecked(h.forward_enable);
  forwardAllChatsActionFrame->SetActionStruct(*h.forward_action);
  busyChatActionFrame->SetActionStruct(*h.busy_action);
  agentsChatLoggedOutActionFrame->SetActionStruct(*h.logged_action);
  noAnswerChatActionFrame->SetActionStruct(*h.RNA_action);
  groupRNAChatActionFrame->SetActionStruct(*h.group_RNA_action);
  queueChatTimeoutActionFrame->SetActionStruct(*h.howlong_action);
  avgTimeOverflowChatAction->SetActionStruct(*h.average_action);
  queueLengthOverflowChatAction->SetActionStruct(*h.length_action);
  // Stored values below 1 stand for "not set" and are shown as a default. The saver then stores
  // what the spin shows, so the default becomes the group's value at the first save with chat on.
  edChatNotificationTimeout->setValue(h.RNA_timeout < 1 ? 30 : h.RNA_timeout);
  chkChatRNALogout->setChecked(h.RNA_logout);
  chkChatRNALogoutAll->setChecked(h.RNA_logout_all);
  edChatQueTimeout->setValue(h.howlong_timeout < 1 ? 328 : h.howlong_timeout);
  cbAverageChatTime->setChecked(h.average_enable);
  edAverageChatTime->setValue(h.average < 1 ? 30 : h.average);
  cbQueChatLen->setChecked(h.length_enable);
  edQueChatLength->setValue(h.length < 1 ? 10 : h.length);
}

void TfrmACDConfig::UpdateWebchatQueueTab(TACDGroup* g) {
  const KDB_Acd::TWebchatQueue& q = *g->webchat->queue;
  chkChatCustomPhraseEnter->setChecked(q.entering_enable);
  edChatCustomPhraseEnter->setPlainText(q.entering_phrase);
  chkChatNoAgents->setChecked(q.entering_agents_unavailable);
  chkChatCustomPhraseLeave->setChecked(q.leaving_enable);
  edChatCustomPhraseLeave->setPlainText(q.leaving_phrase);
}

// The web-chat tabs are stored only for a group that takes chats.
void TfrmACDConfig::SaveWebchatGeneralTab(TVelmSystemService* s, TACDGroup* g) {
  // Without the chat flag the tab is hidden and the stored web-chat settings stay as they are.
  // They are back when the flag is set again.
  if (!g || !s->IsChat) return;
  KDB_Acd::TWebchatGeneral& wg = *g->webchat->general;
  // Matches the two boxes on the page, which are kept unchecked and disabled.
  wg.call_on_chat = wg.chat_on_call = false;
  wg.inactive_trace = chbSendWarningIfInactive->isChecked();
  wg.inactive_sec = velmsedChatInactive->value();
  // The index is the stored value, so without a selection nothing is written.
  if (cbDiscloseNames->currentIndex() >= 0) wg.disclose = KDB_Acd::TWebchatNameDiscloseType(cbDiscloseNames->currentIndex());
}

void TfrmACDConfig::SaveWebchatCHTab(TVelmSystemService* s, TACDGroup* g) {
  if (!g || !s->IsChat) return;
  KDB_Acd::TWebchatHandling& h = *g->webchat->handling;
  h.forward_enable = cbChatEnableForward->isChecked();
  forwardAllChatsActionFrame->GetActionStruct(h.forward_action);
  busyChatActionFrame->GetActionStruct(h.busy_action);
  agentsChatLoggedOutActionFrame->GetActionStruct(h.logged_action);
  noAnswerChatActionFrame->GetActionStruct(h.RNA_action);
  groupRNAChatActionFrame->GetActionStruct(h.group_RNA_action);
  queueChatTimeoutActionFrame->GetActionStruct(h.howlong_action);
  avgTimeOverflowChatAction->GetActionStruct(h.average_action);
  queueLengthOverflowChatAction->GetActionStruct(h.length_action);
  h.RNA_timeout = edChatNotificationTimeout->value();
  h.RNA_logout = chkChatRNALogout->isChecked();
  h.RNA_logout_all = chkChatRNALogoutAll->isChecked();
  h.howlong_timeout = edChatQueTimeout->value();
  h.average_enable = cbAverageChatTime->isChecked();
  h.average = edAverageChatTime->value();
  h.length_enable = cbQueChatLen->isChecked();
  h.length = edQueChatLength->value();
}

void TfrmACDConfig::SaveWebchatQueueTab(TVelmSystemService* s, TACDGroup* g) {
  if (!g || !s->IsChat) return;
  KDB_Acd::TWebchatQueue& q = *g->webchat->queue;
  q.entering_enable = chkChatCustomPhraseEnter->isChecked();
  // The same 512 characters to which the memo is limited while typing.
  q.entering_phrase = edChatCustomPhraseEnter->toPlainText().left(512);
  q.entering_agents_unavailable = chkChatNoAgents->isChecked();
  q.leaving_enable = chkChatCustomPhraseLeave->isChecked();
  q.leaving_phrase = edChatCustomPhraseLeave->toPlainText().left(512);
}

void TfrmACDConfig::UpdateReturningCustomers(TACDGroup* g) {
  const KDB_Acd::TAgentCallMemory& m = *g->call_handling->calls_memory;
  // Rounds to whole hours: 5400 seconds are 1.5 and become 2, and 9000 seconds are 2.5 and become
  // 2 as well, since halves go to the even number.
  FShownMemoryHours = RoundHalfEven(double(m.MemoryTimeout) / 3600.0);
  FShownRepeatMinutes = RoundHalfEven(double(m.EarlyBypassTimeout) / 60.0);
  spMaxTimeout->setValue(FShownMemoryHours);
  // Read back after it was set, because the spin limits the value to 80. A stored duration of 100
  // hours is shown as 80, and comparing with the calculated 100 would take that for a change by
  // the user and shorten the stored time.
  FShownMemoryHours = spMaxTimeout->value();
  spRepeatTime->setValue(FShownRepeatMinutes);
  FShownRepeatMinutes = spRepeatTime->value();
  cbCallerID->setChecked(m.CallerID);
  cbDID->setChecked(m.DID);
  cbLastAgent->setChecked(m.Agent);
  edCAD->setText(m.CAD);
  edRepeatExt->setText(m.EarlyBypassAddr);
  edAllOtherExt->setText(m.BypassAddr);
}

void TfrmACDConfig::SaveReturningCustomers(TACDGroup* g) {
  KDB_Acd::TAgentCallMemory& m = *g->call_handling->calls_memory;
  // The spins show rounded hours and minutes: a stored duration changes only when its spin did.
  if (spMaxTimeout->value() != FShownMemoryHours) {
    // Written in full hours once the user has moved the spin: 2 becomes 7200. The reference
    // follows, so the next save leaves the value alone.
    m.MemoryTimeout = std::uint32_t(spMaxTimeout->value()) * 3600u;
    FShownMemoryHours = spMaxTimeout->value();
  }
  if (spRepeatTime->value() != FShownRepeatMinutes) {
    m.EarlyBypassTimeout = std::uint32_t(spRepeatTime->value()) * 60u;
    FShownRepeatMinutes = spRepeatTime->value();
  }
  m.CallerID = cbCallerID->isChecked();
  m.DID = cbDID->isChecked();
  m.Agent = cbLastAgent->isChecked();
  m.CAD = edCAD->text().left(512);
  m.EarlyBypassAddr = edRepeatExt->text().left(256);
  m.BypassAddr = edAllOtherExt->text().left(256);
}

void TfrmACDConfig::SomethingChanged() {
  if (FInternalChanges) return;
  SetIsModified(true);
}

void TfrmACDConfig::OnServiceTypeChange() {
  TVelmSystemService* s = GetCurSysService();
  if (!s) return;
  // The new kind may be one for which the service had no ACD record yet. Loading the controls then
  // shows the tabs and options of that kind.
  CreateAcdGroupIfDoesnotExist(s);
  UpdateControls();
}

// A cell of the group list was edited: it marks the window modified even before the tab
// controls would.
void TfrmACDConfig::OnGridChange() {
  if (!GetCurSysService()) return;
  if (FIsModified) {
    SetIsModified(true);
    return;
  }
  // Forced, since the list can be edited with rights IsUserSupervisor does not give, for example
  // the DID of a group homed on another system.
  SetIsModifiedEx(true, true);
  ShowWarningInformation();
  GroupGrid->InvalidateGrid();
}

// The Chat cell changed: the tabs and the member settings follow the chat flag.
void TfrmACDConfig::OnWebChatChange() {
  // The tabs are not loaded again: the web-chat controls hold the group's data already and just
  // have to be shown or hidden.
  if (GetCurSysService()) ApplyEnablingRules();
}

void TfrmACDConfig::OnAgentsChange() {
  SetIsModified(true);
  UpdateAgentsControls();
}

// Forced, because the main DID of a group of another system can be changed without being its
// supervisor.
void TfrmACDConfig::OnAssocChange() { SetIsModifiedEx(true, true); }

void TfrmACDConfig::OnTemplatesChange() { SetIsModified(true); }

// Enabling rules: the group-list actions, the tabs by kind and chat flag, every control by the
// right to edit, then the rules by which controls follow each other.
void TfrmACDConfig::ApplyEnablingRules() {
  const TVelmSystemService* s = GetCurSysService();
  const bool any = s != nullptr;
  const bool local = any && !s->IsAlien();
  const bool full = Globals().CurrLogUsrAdminProfile.CanModify(kRightACDFull);
  // The group-list actions are set before the test for a current group, so adding stays possible
  // in an empty list.
  aAdd->setEnabled(full);
  aDelete->setEnabled(local && full);
  // Rules belong to a stored group of this system.
  aVMNotification->setEnabled(local && !s->IdIsFake());
  pcGroupDetails->setEnabled(any);
  if (!any) {
    DisableAllControls();
    return;
  }
  const bool icc = s->ServiceType == stAdvancedACD;
  for (const char* divider : {"velmdvdMisc", "velmdvdStatistics"})
    if (auto* d = pgGeneral->findChild<QWidget*>(QLatin1String(divider))) d->setVisible(icc);
  velmdvdCallback->setVisible(icc);
  // The steps build on each other. Everything is enabled first, which removes the state the last
  // group left behind. Then the pages are disabled for a user who may not edit, and the later
  // rules adjust single controls. In another order a later step would undo an earlier one.
  EnableAllControls();
  EnableTabsByGroupType();
  UpdateDependentControls();
  UpdateNumberAssociationsControls();
  UpdateGeneralControls();
  velmdvdVisibility->setEnabled(local && (full || CanModifyByGroup(s)));
  // Redundancy is offered just for a group that other nodes can see.
  velmdvdRedundancy->setVisible(rbGroupGlobal->isChecked());
  UpdateFailoverDelay();
  CheckForVisibilityAndPromptForCallBack();
}

// The page whose direct children the rules set (the General tab's are inside its scroll area).
QWidget* TfrmACDConfig::RulePanel(QWidget* page) const {
  // For the General page the content widget inside the scroll area is answered. For the other
  // pages the page itself holds the sections.
  QWidget* general = pgGeneral->findChild<QWidget*>(QStringLiteral("pgGeneralContent"));
  return page == pgGeneral && general ? general : page;
}

void TfrmACDConfig::EnableDisablePanelControls(QWidget* container, bool enable, bool force, bool recursive) {
  if (!container) return;
  for (QWidget* w : container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    // The two boxes for call and chat at once keep the state UpdateDependentControls gives them.
    // Widgets that are windows of their own, such as a dialog with the page as parent, are not
    // part of the page.
    if (w == chbAcceptACD || w == chbAcceptChat || w->isWindow()) continue;
    // Without force a control is only ever disabled: its own state is kept otherwise.
    w->setEnabled(force ? enable : enable && !w->testAttribute(Qt::WA_ForceDisabled));
    if (recursive && !w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty())
      EnableDisablePanelControls(w, enable, force, recursive);
  }
}

std::vector<QWidget*> TfrmACDConfig::RuleTabs() const {
  return {pgGeneral, pgCallHandling, pgQueConfig, pgVoiceRecord, pgVelmGroup, pgNumAssociations, pgWebChat, pgReturningCustomers};
}

void TfrmACDConfig::EnableAllControls() {
  // With force the controls are enabled even if they had been disabled one by one. Without that
  // step, a control switched off by the rules of the previous group would stay off for the next
  // one.
  for (QWidget* page : RuleTabs()) EnableDisablePanelControls(RulePanel(page), true, true, false);
  // The sections an administrator who is not the supervisor may still change: their controls too.
  for (QWidget* section : {velmdvdVoice, velmdvdOutPartyNum, velmdvdInboundDIDs}) EnableDisablePanelControls(section, true, true, false);
}

void TfrmACDConfig::EnableDisableGeneralControls(bool enable) { EnableDisablePanelControls(RulePanel(pgGeneral), enable, true, false); }

void TfrmACDConfig::DisableAllControls() {
  // The tabs of an operator group without chat, "General" shown.
  EnableTabsByGroupType();
  // Goes to the first tab because the others may be hidden now, and the disabled pages should look
  // the same each time the list is empty.
  pcGroupDetails->setCurrentIndex(0);
  pcGroupDetails->setEnabled(false);
  EnableDisableGeneralControls(false);
}

void TfrmACDConfig::EnableTabsByGroupType() {
  const TVelmSystemService* s = GetCurSysService();
  const bool icc = s && s->ServiceType == stAdvancedACD;
  const bool chat = s && s->IsChat;
  const std::pair<QWidget*, bool> tabs[] = {{pgVoiceRecord, ThisModelHasCallRecording()},
                                            {pgNumAssociations, ThisModelHasNumberAssociations()},
                                            {pgVelmGroup, FGroupMember},
                                            {pgWebChat, chat},
                                            {pgReturningCustomers, icc}};
  // Hiding the current tab makes QTabWidget move to another one. With the flag set, the handler
  // for the change of tabs does not take this for the user's choice, and FLastACDTab keeps the tab
  // he really used.
  const bool was = FInternalChanges;
  FInternalChanges = true;
  for (const auto& [page, on] : tabs) pcGroupDetails->setTabVisible(pcGroupDetails->indexOf(page), on);
  // The tab shown last; when this group hides it, the next one it shows.
  const int n = pcGroupDetails->count();
  // Tries the tabs in turn from the last one used and begins again at 0 behind the end. If "Web
  // chat" at 8 is hidden, it tries 9 and then 0, which is "General".
  for (int i = 0; i < n; ++i) {
    const int tab = (std::max(0, FLastACDTab) + i) % n;
    if (pcGroupDetails->isTabVisible(tab)) {
      pcGroupDetails->setCurrentIndex(tab);
      break;
    }
  }
  FInternalChanges = was;
  if (s) {
    // A non-supervisor (never one of a foreign group) changes nothing on the group's tabs; the
    // Members and Member Settings tabs follow rules of their own.
    const bool edit = IsUserSupervisor();
    // Works without force. For a supervisor it leaves the single states as they are, and for
    // others it disables the direct children of each page.
    for (QWidget* page : RuleTabs()) EnableDisablePanelControls(RulePanel(page), edit, false, false);
    for (QWidget* section : {velmdvdVoice, velmdvdOutPartyNum, velmdvdInboundDIDs}) EnableDisablePanelControls(section, edit, false, false);
  }
  VelmGrid::TVedavoGridColumn* super = MembersGrid->Columns()->FindByTag(constAgColSupervisor);
  VelmGrid::TVedavoGridColumn* chats = MembersGrid->Columns()->FindByTag(constAgColCanChat);
  // Done just when one of the two columns really changes, so selecting a similar group leaves the
  // column widths alone.
  if (super->Visible() != icc || chats->Visible() != chat) {
    super->SetVisible(icc);
    chats->SetVisible(chat);
    MembersGrid->ColumnsFillClientWidth();  // "Name" takes the room again
  }
}

// Controls that follow other controls of the current group. A rule only sets the control it
// names: inside a container disabled for a non-supervisor the control stays disabled.
void TfrmACDConfig::UpdateDependentControls() {
  // The rules called below use the current service without testing it, so they must not run
  // without a group.
  if (!GetCurSysService()) return;
  UpdateDistributeControls();
  updateSetLanguageToCallsControl();
  EnableDisableMemberSettingsControls();
  EnableDisableCHRControls();
  UpdateQueRadioGroups();
  EnableCustomPhraseControls();
  EnableWhileInQueControls();
  edRingbackSecs->setEnabled(chkPlayRingBack->isChecked());
  setEnabledAll({cbCallbackKey, edCallbackTimeout, edAANumber}, cbEnableCallback->isChecked());
  UpdateCRControls();
  edOutPartyNum->setEnabled(rbOutPartyNumCustom->isChecked());
  UpdateInboundControls();
  velmsedChatInactive->setEnabled(chbSendWarningIfInactive->isChecked());
  setEnabledAll({chbAcceptACD, chbAcceptChat}, false);
  EnableDisableWebChatHandlingControls();
  EnableDisableWebChatQueueControls();
  EnableDisableRCControls();
}

void TfrmACDConfig::setEnabledAll(std::initializer_list<QWidget*> controls, bool on) {
  for (QWidget* w : controls) w->setEnabled(on);
}

// The group mailbox is kept unless messages go to the members.
void TfrmACDConfig::UpdateDistributeControls() {
  const bool local = !GetCurSysService()->IsAlien();
  const bool distribute = cbDistributeToList->isChecked();
  cbRemoveAfterDistr->setEnabled(distribute && local);
  // A box that has lost its meaning is unchecked and not merely disabled, so that it is not stored
  // as on. For a group of another system the stored value is left alone.
  if (local && !distribute && cbRemoveAfterDistr->isChecked()) cbRemoveAfterDistr->setChecked(false);
}

// "CALL LANGUAGE" follows the call, so a transfer cannot keep it.
void TfrmACDConfig::updateSetLanguageToCallsControl() {
  const bool callLanguage = cbLanguage->currentData().toInt() == 999;
  // The combination is dropped and not just disabled, as a disabled box that is still checked
  // would be saved as checked. For a user who may edit the group, the loss is remembered and makes
  // the window modified.
  if (callLanguage && cbSetLanguageToCalls->isChecked()) {
    cbSetLanguageToCalls->setChecked(false);
    // Also when the group was just shown: Apply stores the box unchecked.
    if (IsUserSupervisor()) FKeptLanguageDropped = true;
  }
  // Beside the fax DID a non-supervisor changes nothing of "Voice and Fax".
  cbSetLanguageToCalls->setEnabled(!callLanguage && IsUserSupervisor());
}

void TfrmACDConfig::EnableDisableMemberSettingsControls() {
  const TVelmSystemService* s = GetCurSysService();
  const int kind = s->ServiceType;
  const bool icc = kind == stAdvancedACD, hunt = kind == stHuntGroup, acd = kind == stACD;
  // The cast relies on CreateMemberSettingsPage giving the page a form layout. The layout is
  // needed to reach the labels and to hide whole rows.
  auto* members = static_cast<QFormLayout*>(pgMemberSettings->layout());
  const bool client = chbUseClientSettings->isChecked();
  // Settings made on the client side leave these options without effect here. The label of the
  // wrap-up time is greyed out together with its spin.
  setEnabledAll({chbUserBusyOnACDCall, chbUserBusyOnChat, seACDWrapupTime, members->labelForField(seACDWrapupTime)}, !client);
  // The wrap-up time exists for ACD and ICC groups; the rows below are also shown for hunt groups.
  // For an operator group all five are hidden.
  members->setRowVisible(seACDWrapupTime, acd || icc);
  for (QWidget* w : {static_cast<QWidget*>(chbAcceptPersonalCalls), static_cast<QWidget*>(chbAcceptACDCalls),
                     static_cast<QWidget*>(cbEnforceAgentTransfer), pnlDropAgent})
    members->setRowVisible(w, acd || hunt || icc);
  members->setRowVisible(chbUserBusyOnChat, s->IsChat);
}

void TfrmACDConfig::UpdateCHRadioGroups() { forwardAllCallsActionFrame->SetEnabled(cbEnableForward->isChecked()); }

// While all calls are forwarded, the other call-handling sections have nothing to do. They sit
// directly on the tab, so for a non-supervisor they stay as disabled as the tab's other sections.
void TfrmACDConfig::EnableDisableCHRControls() {
  const int kind = GetCurSysService()->ServiceType;
  UpdateCHRadioGroups();
  const bool forward = cbEnableForward->isChecked();
  const bool edit = IsUserSupervisor();
  // Sets the state of each section outright, so the right to edit has to be part of the condition.
  // Otherwise switching the forwarding off would enable the sections for a user who may just look.
  for (QWidget* d : FNotForwardedDividers) d->setEnabled(!forward && edit);
  velmdvdLoggedOut->setVisible(kind != stHuntGroup);
  velmdvdOverflow->setVisible(kind == stAdvancedACD);
  UpdateLogoutAgentCheck();
}

void TfrmACDConfig::UpdateLogoutAgentCheck() {
  const TVelmSystemService* s = GetCurSysService();
  if (!s) return;
  const bool hunt = s->ServiceType == stHuntGroup;
  // Logging out agents who do not answer makes no sense for a hunt group, nor when the no-answer
  // action adds the next member to the ringing. The box for all call groups also needs its main
  // box to be checked.
  const bool rna = !hunt && noAnswerActionFrame->GetActionType() != TCommonActionType::chaAddNextMember;
  cbEnableRNA->setEnabled(rna);
  chkLogoutAgent->setEnabled(rna && cbEnableRNA->isChecked());
  chkDNDLogout->setEnabled(!hunt);
  chkDNDLogoutAll->setEnabled(!hunt && chkDNDLogout->isChecked());
}

void TfrmACDConfig::UpdateQueRadioGroups() {
  // An action frame is usable just while the box of its limit is checked.
  avgTimeOverflowAction->SetEnabled(cbAverageTime->isChecked());
  queueLengthOverflowAction->SetEnabled(cbQueLen->isChecked());
}

void TfrmACDConfig::EnableCustomPhraseControls() {
  const bool icc = GetCurSysService()->ServiceType == stAdvancedACD;
  for (QWidget* w : {static_cast<QWidget*>(cbCustomPhrase), static_cast<QWidget*>(edCustomPhrase1),
                     static_cast<QWidget*>(btCustomPhrase1), static_cast<QWidget*>(cbAgentUnavailable)})
    w->setVisible(icc);
  // Sets the enabled state even for hidden controls, so they are right when the group becomes an
  // ICC group.
  setEnabledAll({edCustomPhrase1, btCustomPhrase1, cbAgentUnavailable}, cbCustomPhrase->isChecked());
  setEnabledAll({edCustomPhrase2, btCustomPhrase2}, cbOnLeavingQue->isChecked());
}

void TfrmACDConfig::EnableWhileInQueControls() {
  for (int i = 0; i < 5; ++i) setEnabledAll({cbRepeat[i], edQueMsg[i], edInterval[i], btPhrase[i]}, cbEnable[i]->isChecked());
  // Forced, because this also runs while a group is loaded and FInternalChanges is set. The quit
  // options have to follow the new group then as well.
  UpdateQuitQueOptionsGroup(true);
}

// Quitting the queue needs something played while waiting.
void TfrmACDConfig::UpdateQuitQueOptionsGroup(bool force) {
  if (FInternalChanges && !force) return;
  // The entry phrase, the music on hold or one of the five messages is enough. With none of them
  // checked, the three quit options are disabled.
  bool announced = cbCustomPhrase->isChecked() || cbMusicOnHold->isChecked();
  for (QCheckBox* b : cbEnable) announced = announced || b->isChecked();
  for (TframeQueueQuit* q : quitQueOpt) {
    // The whole option is switched first; afterwards it adjusts its own controls to each other.
    EnableWinControl(q, announced);
    q->EnDisableControls();
  }
  UpdateQueRadioGroups();
}

// The beep interval needs the beep; the small models record nothing by themselves.
void TfrmACDConfig::UpdateCRControls() {
  // Clearing the beep at the start also clears the repeated beep. The interval needs both boxes,
  // so it is disabled in that step too.
  if (!cbPlayTone->isChecked() && cbPlayInterval->isChecked()) cbPlayInterval->setChecked(false);
  cbPlayInterval->setEnabled(cbPlayTone->isChecked());
  edRepeatInterval->setEnabled(cbPlayTone->isChecked() && cbPlayInterval->isChecked());
  const bool automatic = !NoAutomaticRecording();
  // The automatic recording depends on the system type alone, and the pause on the recording as
  // well.
  cbAutomaticRecording->setEnabled(automatic);
  cbAllowPause->setEnabled(automatic && cbAutomaticRecording->isChecked());
}

void TfrmACDConfig::UpdateInboundControls() {
  const bool edit = IsUserSupervisor();
  aAddAssoc->setEnabled(edit);
  // Adding needs just the right; deleting also needs a current row.
  aDeleteAssoc->setEnabled(edit && pvgInboundNumbers->CurrentRowData() != nullptr);
}

// Whoever may change the group (another system's group too, for the full rights) changes its
// number associations.
void TfrmACDConfig::UpdateNumberAssociationsControls() {
  const bool mayModify = CanModifyAlienNode();
  for (QWidget* section : {velmdvdOutPartyNum, velmdvdInboundDIDs}) section->setEnabled(mayModify);
  // Set again after the sections, because the field depends on the chosen source and not on the
  // right alone.
  edOutPartyNum->setEnabled(rbOutPartyNumCustom->isChecked());
}

// The fax DID too; the rest of "Voice and Fax" only for the supervisor.
void TfrmACDConfig::UpdateGeneralControls() {
  const bool mayModify = CanModifyAlienNode();
  velmdvdVoice->setEnabled(mayModify);
  // For a user who is no supervisor the direct children of the section are disabled one by one,
  // and the two lines after this give back the fax DID and its label. Disabling the section itself
  // would take the fax DID along.
  if (!IsUserSupervisor())
    for (QWidget* w : velmdvdVoice->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) w->setEnabled(false);
  edFaxDID->setEnabled(mayModify);
  if (QWidget* label = static_cast<QFormLayout*>(velmdvdVoice->layout())->labelForField(edFaxDID)) label->setEnabled(mayModify);
}

// The delay can be chosen from index 2 on, where the real nodes begin: index 0 is "Default", which
// uses this system's own time-out, and index 1 is "None", which sets the delay to 0. The group
// must also belong to this system and the user must be allowed to edit it.
void TfrmACDConfig::EnableDisableFailoverDelay() {
  const TVelmSystemService* s = GetCurSysService();
  // The list and its label "Automatic failover delay" together.
  const bool delay = s && cbFailoverVelmnode->currentIndex() >= 2 && !s->IsAlien() && IsUserSupervisor();
  cbFailoverDelay->setEnabled(delay);
  if (QWidget* label = static_cast<QFormLayout*>(velmdvdRedundancy->layout())->labelForField(cbFailoverDelay))
    label->setEnabled(delay);
}

void TfrmACDConfig::EnableDisableWebChatHandlingControls() {
  const bool forwardChats = cbChatEnableForward->isChecked();
  forwardAllChatsActionFrame->SetEnabled(forwardChats);
  auto* handling = static_cast<QFormLayout*>(pgWebChatHandling->layout());
  for (QWidget* w : {static_cast<QWidget*>(busyChatActionFrame), static_cast<QWidget*>(agentsChatLoggedOutActionFrame),
                     static_cast<QWidget*>(edChatNotificationTimeout), static_cast<QWidget*>(noAnswerChatActionFrame),
                     static_cast<QWidget*>(chkChatRNALogoutAll), static_cast<QWidget*>(groupRNAChatActionFrame),
                     static_cast<QWidget*>(edChatQueTimeout), static_cast<QWidget*>(queueChatTimeoutActionFrame)}) {
    // The switch covers a control and its label, so the row looks disabled as a whole.
    EnableWinControl(w, !forwardChats);
    if (QWidget* label = handling->labelForField(w)) label->setEnabled(!forwardChats);
  }
  // The loop has just enabled this box along with the others, but it also depends on the box next
  // to it. While chats are forwarded it stays disabled.
  if (!forwardChats) chkChatRNALogoutAll->setEnabled(chkChatRNALogout->isChecked());
  avgTimeOverflowChatAction->SetEnabled(cbAverageChatTime->isChecked());
  queueLengthOverflowChatAction->SetEnabled(cbQueChatLen->isChecked());
}

void TfrmACDConfig::EnableDisableWebChatQueueControls() {
  // The entry phrase is offered for ACD and ICC groups; the section is hidden for the other kinds.
  const int kind = GetCurSysService()->ServiceType;
  setEnabledAll({edChatCustomPhraseEnter, chkChatNoAgents}, chkChatCustomPhraseEnter->isChecked());
  edChatCustomPhraseLeave->setEnabled(chkChatCustomPhraseLeave->isChecked());
  velmdvdChatEntering->setVisible(kind == stACD || kind == stAdvancedACD);
}

// Nothing is remembered without a memory time.
void TfrmACDConfig::EnableDisableRCControls() {
  setEnabledAll({cbCallerID, cbDID, cbLastAgent, edCAD, spRepeatTime, edRepeatExt, edAllOtherExt},
                IsUserSupervisor() && spMaxTimeout->value() != 0);
}

// ---- members -----------------------------------------------------------------------------------

void TfrmACDConfig::FillMembers() {
  const bool was = FInternalChanges;
  FInternalChanges = true;
  TVelmSystemService* s = GetCurSysService();
  // Both mediators get the same service, so a user appears in exactly one of the two lists. Null
  // is passed on when no group is selected.
  FAgentsMediator->SetSystemService(s);
  FUsersMediator->SetSystemService(s);
  // Called for its effect and not for the count: it builds the rows that Rows() hands out below.
  FAgentsMediator->GetRootChildrenCount();
  FUsersMediator->GetRootChildrenCount(CentralLists().VelmUsers);
  // Members by priority unless the grid is sorted.
  std::vector<TAgentAssignment*>& members = FAgentsMediator->Rows();
  std::stable_sort(members.begin(), members.end(),
                   [](const TAgentAssignment* a, const TAgentAssignment* b) { return a->Priority < b->Priority; });
  SortGridRows(members, FMemberSort, constAgColNumber,
               [this](const TAgentAssignment* a, int column) { return FAgentsMediator->GetCellValue(a, column); });
  SortGridRows(FUsersMediator->Rows(), FNonMemberSort, constUserColNumber,
               [this](const TVelmUser* u, int column) { return FUsersMediator->GetCellValue(u, column); });
  // The grids show the rows in the window's order, or sort them by their columns; the window
  // reads that order back.
  MembersGrid->UpdateRowCount();
  // The grid's own order wins. Its rows are read back into the member list, so that row numbers
  // from the grid, as in MemberRow, meet the right member.
  if (MembersGrid->IsSorted()) {
    members.clear();
    for (int r = 0; r < MembersGrid->DataRowCount(); ++r) members.push_back(static_cast<TAgentAssignment*>(MembersGrid->GetRowData(r)));
  }
  MembersGrid->InvalidateGrid();
  NonMembersGrid->Columns()->FindByTag(constUserColHomeNode)->SetVisible(FGroupMember);
  NonMembersGrid->UpdateRowCount();
  if (NonMembersGrid->IsSorted()) {
    std::vector<TVelmUser*>& users = FUsersMediator->Rows();
    users.clear();
    for (int r = 0; r < NonMembersGrid->DataRowCount(); ++r) users.push_back(static_cast<TVelmUser*>(NonMembersGrid->GetRowData(r)));
  }
  NonMembersGrid->InvalidateGrid();
  // Whether the current cell has an editor may have changed; looked at again once a writing
  // editor has closed.
  QTimer::singleShot(0, MembersGrid, [grid = MembersGrid] {
    if (!grid->EditorMode()) grid->RefreshCurrentCellInfo();
  });
  FInternalChanges = was;
  // The recording grid copies the member rows, so it is filled once their order is final.
  FillCallRecording();
  ShowTotalAgentsLabel();
}

void TfrmACDConfig::ShowTotalAgentsLabel() {
  const TVelmSystemService* s = GetCurSysService();
  // Counts in the assignments and not in the grid rows, and shows 0 when no group is selected.
  lblTotalAgents->setText(QStringLiteral("Total: %1 agent(s)").arg(s ? FAgentAssignments.GetAgentsCountForGroup(s->PlanID) : 0));
}

void TfrmACDConfig::UpdateAgentsControls() {
  // Selecting a row below fires the selection handler, which calls this method again. The flag
  // ends that inner call at once, and the outer one finishes with the new selection.
  if (FUpdatingAgentsControls) return;
  FUpdatingAgentsControls = true;
  // A grid at its first row without a selection selects that row.
  for (VelmGrid::TVedavoGrid* g : {MembersGrid, NonMembersGrid})
    if (g->DataRowCount() > 0 && CurrentDataRow(g) <= 0 && g->CountSelected() == 0) g->SelectDataRow(0, true);
  const bool edit = IsUserSupervisor();
  const int selectedMembers = int(MembersGrid->CountSelected());
  // A current row alone does not enable the action: the handler works with the selected rows, so
  // at least one has to be selected.
  aAssignMember->setEnabled(edit && CurrentDataRow(NonMembersGrid) >= 0 && NonMembersGrid->CountSelected() > 0);
  aDeleteMember->setEnabled(edit && CurrentDataRow(MembersGrid) >= 0 && selectedMembers > 0);
  btAddAgent->setEnabled(aAssignMember->isEnabled());
  btRemoveAgent->setEnabled(aDeleteMember->isEnabled());
  // Moving works on the current row and would be ambiguous with several rows selected, so it needs
  // exactly one. The first row cannot go up and the last one cannot go down.
  const int cur = CurrentDataRow(MembersGrid);
  aMoveUp->setEnabled(edit && cur > 0 && selectedMembers == 1);
  aMoveDown->setEnabled(edit && cur >= 0 && cur < MemberCount() - 1 && selectedMembers == 1);
  FUpdatingAgentsControls = false;
  ShowTotalAgentsLabel();
  const TVelmSystemService* s = GetCurSysService();
  // A group limited to this system with members from other systems gets the warning strip and a
  // glyph on the tab, so it is noticed from the other tabs as well.
  const bool warn = s && FAgentsMediator->AreForeignersHere() && s->Visibility == gvLocal;
  pnlForeignWarn->setVisible(warn);
  pcGroupDetails->setTabIcon(pcGroupDetails->indexOf(pgACDMembers), CommonGlyphIcon(warn ? cgkWarning : cgkNoGlyph));
}

void TfrmACDConfig::AssignMembers(const std::vector<int>& rows) {
  TVelmSystemService* s = GetCurSysService();
  if (!s || rows.empty() || !IsUserSupervisor()) return;
  THoldScope hold(*this);  // the 16-group question keeps the service
  // Remembered so that the selection can stay near the place where the user was working.
  const int keep = CurrentDataRow(NonMembersGrid);
  // By id: a user change served by the 16-group question may read the users again.
  std::vector<DB_ID> ids;
  for (int r : rows)
    if (const TVelmUser* u = NonMemberRow(r)) ids.push_back(u->UserId);
  for (const DB_ID& id : ids) {
    const TVelmUserList* users = CentralLists().VelmUsers;
    // A user who has disappeared in the meantime is passed over, and the rest are still assigned.
    if (TVelmUser* u = users ? users->GetVelmUserByUserId(id) : nullptr) FAgentsMediator->AddAssignment(u);
  }
  FillMembers();
  SetIsModified(true);
  // The assigned rows have left the list. The selection stays at the old row number or goes to the
  // last row if the list has become too short: with 5 rows and the last one assigned, row 4
  // becomes row 3.
  if (NonMemberCount() > 0) NonMembersGrid->SetSelectionAndCurrentCell(constUserColName, std::min(std::max(keep, 0), NonMemberCount() - 1));
  UpdateAgentsControls();
}

void TfrmACDConfig::RemoveMembers(const std::vector<int>& rows) {
  if (rows.empty() || !IsUserSupervisor()) return;
  const int keep = CurrentDataRow(MembersGrid);
  // The members are collected before the first is removed, because a removal can shift the rows
  // behind it. Selected rows 1 and 2 would otherwise end up removing rows 1 and 3.
  std::vector<TAgentAssignment*> picked;
  for (int r : rows)
    if (TAgentAssignment* a = MemberRow(r)) picked.push_back(a);
  for (TAgentAssignment* a : picked) FAgentsMediator->RemoveAssignment(a);
  FillMembers();
  SetIsModified(true);
  if (MemberCount() > 0) MembersGrid->SetSelectionAndCurrentCell(constAgColName, std::min(std::max(keep, 0), MemberCount() - 1));
  UpdateAgentsControls();
}

bool TfrmACDConfig::SetMemberCell(int row, int tag, const QString& value) {
  TAgentAssignment* a = MemberRow(row);
  // The tags form a range: from the priority to the chat box they can be edited, number and name
  // in front of them cannot.
  if (!a || !IsUserSupervisor() || tag < constAgColPriority || tag > constAgColCanChat) return false;
  const bool accepted = FAgentsMediator->SetCellValue(a, tag, value);
  // Also after a refused priority: the grid shows the value kept.
  FillMembers();
  OnAgentsChange();
  return accepted;
}

void TfrmACDConfig::DeleteUnreferencedAgents() {
  const TVelmUserList* users = CentralLists().VelmUsers;
  TAgentAssignmentList stored;
  bool haveStored = false;
  // The index moves on just when the member stays. Extract takes an entry out and the next one
  // slides into its place.
  for (int i = 0; i < FAgentAssignments.Count();) {
    TAgentAssignment* a = FAgentAssignments.Assignments(i);
    const bool userThere = users && users->GetVelmUserByUserId(a->User_ID);
    // A group marked as deleted counts as gone, although its service is still in the list.
    const TVelmSystemService* s = FEditedServices->GetServiceById(a->Service_ID);
    const bool groupThere = s && s->InternalObjectState() != iosDeleted;
    if (userThere && groupThere) {
      ++i;
      continue;
    }
    std::unique_ptr<TAgentAssignment> owned = FAgentAssignments.Extract(a);
    // A member that was never stored needs no deletion on the server and is freed here by its
    // smart pointer.
    if (owned->IsNew) continue;
    // The stored assignments are read at the first member that needs them and then used for the
    // others. If the read fails, it is not tried again, and members that cannot be found in the
    // list are dropped without a deletion.
    if (!haveStored) {
      haveStored = true;
      try {
        stored.Velm_GetAssignments(FEditedServices.get());
      } catch (const EVelmDllException&) {
      }
    }
    // Just an assignment the server still has is noted for deletion. One that has already
    // disappeared together with its user or group needs nothing more.
    if (stored.GetAssignmentByServiceAndUserID(owned->User_ID, owned->Service_ID)) {
      owned->IsDeleted = true;
      FDeletedAssignments.Add(std::move(owned));
    }
  }
}

// ---- inbound numbers ---------------------------------------------------------------------------

void TfrmACDConfig::FillInboundNumbers() {
  const bool was = FInternalChanges;
  FInternalChanges = true;
  const TACDGroup* g = GetCurACDGroup();
  const int n = g ? g->inbound_DIDs->Count() : 0;
  FInboundRows.resize(size_t(n));
  // Starts with the order of the group's list, in which row and index are the same.
  for (int i = 0; i < n; ++i) FInboundRows[size_t(i)] = i;
  if (!FInboundSort.empty()) {
    // SortGridRows sorts pointers, so pointers to the indexes are sorted instead of the indexes
    // themselves.
    std::vector<const int*> order;
    for (const int& i : FInboundRows) order.push_back(&i);
    SortGridRows(order, FInboundSort, 1, [g](const int* i, int column) {
      const KDB_Acd::TInboundDID* d = g->inbound_DIDs->GetItem(*i);
      return column == 0 ? d->number : column == 1 ? d->extension : d->description;
    });
    // The sorted indexes are collected in a list of their own. The pointers still point into
    // FInboundRows, and writing there directly would change values that are yet to be read.
    std::vector<int> sorted;
    for (const int* i : order) sorted.push_back(*i);
    FInboundRows = std::move(sorted);
  }
  pvgInboundNumbers->UpdateRowCount();
  // A sorted grid orders the rows itself: the row numbers are the grid's.
  if (pvgInboundNumbers->IsSorted()) {
    // Turns the grid's order back into indexes by comparing record addresses. Afterwards row r of
    // the grid and FInboundRows[r] mean the same number.
    FInboundRows.clear();
    for (int r = 0; r < pvgInboundNumbers->DataRowCount(); ++r)
      for (int i = 0; i < n; ++i)
        if (g->inbound_DIDs->GetItem(i) == pvgInboundNumbers->GetRowData(r)) FInboundRows.push_back(i);
  }
  pvgInboundNumbers->InvalidateGrid();
  FInternalChanges = was;
}

bool TfrmACDConfig::SetAssociationCell(int row, int column, const QString& value) {
  TACDGroup* g = GetCurACDGroup();
  // Both sizes are tested: the row has to exist in the shown order as well as in the group's list.
  if (!g || row < 0 || row >= g->inbound_DIDs->Count() || row >= int(FInboundRows.size())) return false;
  if (column == 0 ? !CanModifyAlienNode() : !IsUserSupervisor()) return false;
  KDB_Acd::TInboundDID* d = g->inbound_DIDs->GetItem(FInboundRows[size_t(row)]);
  switch (column) {
    // The value is cut to its stored length here too, whatever limit the editor had.
    case 0: d->number = value.left(32); break;
    case 1: d->extension = value.left(8); break;
    case 2: d->description = DescriptionText(value).left(32); break;
    case 3: {
      // "Do not change" or the name of an existing playlist.
      if (value == QLatin1String(KDB_Settings::kMoHNoChange)) {
        d->moh_playlist.clear();
        break;
      }
      bool exists = false;
      try {
        // An empty name is refused without asking the system. "Do not change" has its own entry
        // and is stored as an empty playlist above.
        exists = !value.isEmpty() && KDB_Settings::MoHPlaylistExists(value);
      } catch (const EVelmDllException& e) {
        ShowDLLException(e);
      }
      if (!exists) return false;
      d->moh_playlist = value.left(32);
      break;
    }
    default: return false;
  }
  // Refilled before the change is reported, as a new value can move the row in a sorted grid.
  FillInboundNumbers();
  OnAssocChange();
  return true;
}

QString TfrmACDConfig::DescriptionText(const QString& text) {
  // Keeps letters, digits, the characters ! ' ( ) * - . _ ~ and control characters below 32.
  // Spaces are dropped as well, so "Desk #1" becomes "Desk1". The editor calls this while typing
  // and SetAssociationCell before storing.
  QString out;
  for (QChar c : text) {
    const ushort u = c.unicode();
    const bool allowed = u < 32 || u == '!' || (u >= '\'' && u <= '*') || u == '-' || u == '.' || (u >= '0' && u <= '9') ||
                         (u >= 'A' && u <= 'Z') || u == '_' || (u >= 'a' && u <= 'z') || u == '~';
    if (allowed) out += c;
  }
  return out;
}

// ---- call recording of the members -------------------------------------------------------------

int TfrmACDConfig::RecordingRowCount() const { return int(FRecordingRows.size()); }

TAgentAssignment* TfrmACDConfig::RecordingRow(int row) const {
  // Null for a row outside the list, which IsRecordingCellReadOnly takes as read-only.
  return row >= 0 && row < RecordingRowCount() ? FRecordingRows[size_t(row)] : nullptr;
}

bool TfrmACDConfig::IsRecordingCellReadOnly(int row, int column) const {
  const TAgentAssignment* a = RecordingRow(row);
  if (!a || !IsUserSupervisor()) return true;
  // A supervisor's on-demand recording cannot be changed here.
  if (column == 1) return a->IsSupervisor;
  // The access is locked on systems without automatic recording, and also for a member whose
  // access already has the value 2.
  if (column == 2) return NoAutomaticRecording() || a->CallRecordAccess == ::TCallRecordingAccess(2);
  return true;
}

bool TfrmACDConfig::SetRecordingCell(int row, int column, const QString& value) {
  TAgentAssignment* a = RecordingRow(row);
  if (!a || IsRecordingCellReadOnly(row, column)) {
    // The grid may be showing the refused input, and the refill brings the stored value back.
    FillCallRecording();
    return false;
  }
  if (column == 1) {
    // Texts other than "True" count as off and store 0.
    a->CallRecordMode = ::CallRecordingMode(value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ? 2 : 0);
  } else {
    // Tells an unknown text from a repeated choice. If the access stayed the same and its text
    // differs from the wanted one, the text was not understood and nothing is marked. Choosing the
    // current access again passes.
    const auto before = a->CallRecordAccess;
    a->SetAccessStr(value);
    if (a->CallRecordAccess == before && a->AccessStr() != value) return false;
  }
  a->IsModified = true;
  FillCallRecording();
  OnAgentsChange();
  return true;
}

void TfrmACDConfig::FillCallRecording() {
  const bool was = FInternalChanges;
  FInternalChanges = true;
  // A copy of the member rows, so this grid can have a sort order of its own without disturbing
  // the Members tab. It holds the same assignment pointers and is rebuilt with each FillMembers.
  FRecordingRows = FAgentsMediator->Rows();
  // The -1 says that this grid has no extension column. The check box of the on-demand column is
  // compared as "0" or "1".
  SortGridRows(FRecordingRows, FRecordingSort, -1, [](const TAgentAssignment* a, int column) {
    return column == 0 ? a->GetFormattedName() : column == 1 ? CheckText(int(a->CallRecordMode) == 2) : a->AccessStr();
  });
  CallRecordingGrid->UpdateRowCount();
  if (CallRecordingGrid->IsSorted()) {
    FRecordingRows.clear();
    for (int r = 0; r < CallRecordingGrid->DataRowCount(); ++r)
      FRecordingRows.push_back(static_cast<TAgentAssignment*>(CallRecordingGrid->GetRowData(r)));
  }
  CallRecordingGrid->InvalidateGrid();
  // Whether the current cell has an editor may have changed; looked at again once a writing
  // editor has closed.
  QTimer::singleShot(0, CallRecordingGrid, [grid = CallRecordingGrid] {
    if (!grid->EditorMode()) grid->RefreshCurrentCellInfo();
  });
  FInternalChanges = was;
}

void TfrmACDConfig::FillTemplateGrid() {
  const bool was = FInternalChanges;
  FInternalChanges = true;
  // The grid asks its mediator for the number of rows again; the links themselves stay in the
  // group's record and are not copied.
  pvgTemplates->UpdateRowCount();
  pvgTemplates->InvalidateGrid();
  FInternalChanges = was;
  UpdateTemplateGridActions();
}

void TfrmACDConfig::UpdateTemplateGridActions() {
  // A link can be added to any group, while deleting needs a current row as well.
  const bool group = GetCurACDGroup() != nullptr;
  aAddTempl->setEnabled(group);
  aDeleteTempl->setEnabled(group && pvgTemplates->CurrentRowData() != nullptr);
}

void TfrmACDConfig::AddAssociation() {
  TACDGroup* g = GetCurACDGroup();
  if (!g || !IsUserSupervisor()) return;
  std::unique_ptr<KDB_Acd::TInboundDID> d(KDB_Acd::TInboundDID::CreateInstance(nullptr));
  // The new number belongs to the group's list once Add has answered with an index, and to the
  // smart pointer before that.
  if (g->inbound_DIDs->Add(d.get()) >= 0) d.release();
  FillInboundNumbers();
  // The new number's row (the last one unless the grid is sorted).
  const auto at = std::find(FInboundRows.begin(), FInboundRows.end(), g->inbound_DIDs->Count() - 1);
  pvgInboundNumbers->SetSelectionAndCurrentCell(0, int(at - FInboundRows.begin()));
  OnAssocChange();
}

void TfrmACDConfig::DeleteAssociation() {
  TACDGroup* g = GetCurACDGroup();
  const int row = pvgInboundNumbers->CurrentRowData() ? pvgInboundNumbers->DataRow() : -1;
  if (!g || row < 0 || row >= g->inbound_DIDs->Count() || row >= int(FInboundRows.size()) || !IsUserSupervisor()) return;
  // The row is translated into the index of the group's list, since the grid may be sorted. With
  // FInboundRows = {2, 0, 1}, deleting row 0 removes the number at index 2.
  g->inbound_DIDs->Delete(FInboundRows[size_t(row)]);
  FillInboundNumbers();
  OnAssocChange();
}

TframeQueueQuit* TfrmACDConfig::GetQuitQueueControl(int index) const {
  return index >= 0 && index < 3 ? quitQueOpt[index] : nullptr;
}

// ---- queue announcements ----------------------------------------------------------------------

QString TfrmACDConfig::MsgItem2ACDFile(const TMsgItem* item) {
  if (!item) return QString();
  // Builds the stored form of a prompt: a local file "hello.wav" becomes "*ACD*hello.wav", and a
  // system prompt gets "*SYSAA*" in front. Other kinds give an empty text, which stands for "no
  // prompt".
  if (item->MsgType == msgLocalFile || item->MsgType == msgText) return QStringLiteral("*ACD*") + item->Path;
  if (item->MsgType == msgSystem) return QStringLiteral("*SYSAA*") + item->Path;
  return QString();
}

QString TfrmACDConfig::GetFileNameFromACDFileName(const QString& reference) {
  // The reverse of MsgItem2ACDFile: the kind found in the prefix is dropped and the bare file name
  // is answered.
  QString file;
  TMsgType type = msgLocalFile;
  AA_SplitACDFileName(reference, file, type);
  return file;
}

bool TfrmACDConfig::IsQueMsgReservedName(const QString& text) {
  return text == QLatin1String(KDB_Acd::constQueMsgStr[1]) || text == QLatin1String(KDB_Acd::constQueMsgStr[2]);
}

// Answers an entry of FMsgList or the shared CurMsgItem. The latter is overwritten by the next
// call and by UpdateMsgField, so the result is to be used at once and not kept.
TMsgItem* TfrmACDConfig::GetMsgItemByName(const QString& reference) {
  QString file;
  TMsgType type = msgLocalFile;
  AA_SplitACDFileName(reference, file, type);
  if (type == msgSystem) {
    CurMsgItem->MsgType = msgSystem;
    CurMsgItem->Path = file;
    return CurMsgItem.get();
  }
  // Walks the list by reference, as the address of the found entry is returned. It stays valid
  // until the list is replaced.
  for (TMsgItem& m : FMsgList->Items)
    if (m.Path == file) return &m;
  // A file that is not in the list is marked as undefined. SelectWavFile then opens its dialog
  // without a message but still for local files.
  CurMsgItem->MsgType = msgUndefined;
  CurMsgItem->Path = file;
  return CurMsgItem.get();
}

void TfrmACDConfig::UpdateMsgField(QString& field, const QString& text) {
  // During a load or an open prompt dialog the record is written by that code itself, and the text
  // shown in the box must not overwrite it.
  if (FInternalChanges) return;
  if (text.trimmed().isEmpty()) {
    field.clear();
    return;
  }
  // The built-in announcements are stored as they are, without a prefix. UpdateQueTab recognises
  // them by this text.
  if (IsQueMsgReservedName(text)) {
    field = text;
    CurMsgItem->MsgType = msgACDWav;
    CurMsgItem->Path = text;
    return;
  }
  // The box shows no kind, so it is taken from the old reference. A name typed over "*SYSAA*a.wav"
  // stays a system prompt; over an empty field it becomes a local file.
  CurMsgItem->MsgType = field.startsWith(QLatin1String("*SYSAA*")) ? msgSystem : msgLocalFile;
  CurMsgItem->Path = text;
  // The limit of 256 covers prefix and name together.
  field = MsgItem2ACDFile(CurMsgItem.get()).left(256);
}

QString TfrmACDConfig::PromptFolder() const {
  // Local copies of call-group prompts stay apart from the auto-attendant's working folder.
  if (!FPromptDir) {
    // The folder is made at the first use, even though the method is const, since asking for the
    // folder does not change the window's data. The cast is what allows that.
    auto& dir = const_cast<std::unique_ptr<QTemporaryDir>&>(FPromptDir);
    dir = std::make_unique<QTemporaryDir>();
  }
  // Ends with a slash, so a file name can be put straight behind it. An empty text says that no
  // folder could be made, and the callers then leave the files alone.
  return FPromptDir->isValid() ? FPromptDir->path() + QLatin1Char('/') : QString();
}

void TfrmACDConfig::DownloadDescFiles() {
  // The prompts point at records FTTSFiles owns. These pointers are set to null before the records
  // are deleted, or they would be left dangling.
  for (TMsgItem& m : FMsgList->Items)
    for (const auto& f : FTTSFiles)
      if (m.TTSRecord == f.get()) m.TTSRecord = nullptr;
  FTTSFiles.clear();
  const QString folder = PromptFolder();
  if (folder.isEmpty()) return;
  QStringList files;
  try {
    files = WAV_VelmGetFileList(QString(), FIO_AREA_ACD_USER);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return;
  }
  for (const QString& f : files) {
    // The list holds the recordings as well; just the description files are fetched.
    if (!f.endsWith(QLatin1String(".desc"), Qt::CaseInsensitive)) continue;
    // The server names the file; only a plain file name is written into the folder.
    if (f.contains(QLatin1Char('/')) || f.contains(QLatin1Char('\\')) || f.startsWith(QLatin1Char('.'))) continue;
    QString error;
    if (!DownloadACDMsg(f, folder + f, error)) {
      // One file that cannot be fetched is reported and passed over, and the others are still
      // read.
      ShowErrorDlg(error);
      continue;
    }
    auto file = std::make_unique<TT2SpeechFile>();
    file->FileName = f;
    TTTS_Manager::ParseTTSDescFile(*file, folder, f);
    TTTS_Manager::BindPromptToTTSFile(*FMsgList, file.get());
    // Moving the smart pointer into the list does not move the record, so the pointer given to the
    // prompts one line above stays valid.
    FTTSFiles.push_back(std::move(file));
  }
}

int TfrmACDConfig::SelectWavFile(const QString& reference) {
  QString error;
  // Read into a list of its own, so a failure leaves the prompts known so far untouched.
  TMsgList fresh;
  if (!AA_GetACDWavList(fresh, error)) {
    ShowErrorDlg(error);
    return 0;
  }
  FMsgList->Items = fresh.Items;
  // Comes after the new list is in place, because the descriptions are bound to its entries.
  DownloadDescFiles();
  TfrmEditMessage dialog(this);
  dialog.SetAAProject(nullptr, PromptFolder());
  dialog.SetMsgList(FMsgList.get());
  // "SYSTEM LANGUAGE" and "CALL LANGUAGE" are replaced by the system's own language, as the dialog
  // needs one that exists.
  dialog.SetLanguage(ResolveGroupLanguage(cbLanguage->currentIndex() >= 0 ? cbLanguage->currentData().toInt()
                                                                       : KDB_Acd::kACDSystemLanguage));
  const TMsgItem* item = GetMsgItemByName(reference);
  if (item->MsgType == msgUndefined) {
    dialog.SetMsgType(msgLocalFile);
    dialog.SetMessage(nullptr);
  } else {
    dialog.SetMsgType(item->MsgType);
    dialog.SetMessage(item);
  }
  // Without a dialog function the result is 0, as if the user had cancelled.
  const int result = OnShowPromptDialog ? OnShowPromptDialog(dialog) : 0;
  if (result == 1) {
    if (const TMsgItem* chosen = dialog.GetMessage()) {
      // The choice is copied into CurMsgItem, because the dialog ends with this method and the
      // callers build the new reference from that item.
      chosen->CopyTo(*CurMsgItem);
      CurMsgItem->MsgType = chosen->MsgType;
      CurMsgItem->Path = chosen->Path;
    }
    SetIsModified(true);
  }
  return result;
}

void TfrmACDConfig::SelectWavFileForQueMsg(int index) {
  THoldScope hold(*this);  // the dialog keeps the group's record
  TACDGroup* g = GetCurACDGroup();
  if (!g || index < 0 || index >= 5) return;
  // Set for the whole time the dialog is open. The refill of the box below would otherwise run the
  // handler for changed text, which would work out the reference again from the bare file name.
  FInternalChanges = true;
  KDB_Acd::TQueMessage* m = g->que->que_msgs->GetItem(index);
  const bool chosen = SelectWavFile(m->message_) == 1;
  if (chosen) {
    m->message_ = MsgItem2ACDFile(CurMsgItem.get());
    // Builds the list in the same order as UpdateQueTab: the two built-in announcements first and
    // the file as the third entry.
    edQueMsg[index]->clear();
    edQueMsg[index]->addItems({QLatin1String(KDB_Acd::constQueMsgStr[1]), QLatin1String(KDB_Acd::constQueMsgStr[2])});
    edQueMsg[index]->addItem(GetFileNameFromACDFileName(m->message_));
    edQueMsg[index]->setCurrentIndex(2);
  }
  FInternalChanges = false;
  // SelectWavFile has already tried to mark the window modified, but the flag kept that without
  // effect. It is done again now that the flag is off.
  if (chosen) SetIsModified(true);
}

void TfrmACDConfig::SelectCustomPhrase(bool entry) {
  THoldScope hold(*this);  // the dialog keeps the group's record
  TACDGroup* g = GetCurACDGroup();
  if (!g) return;
  // A reference into the group's record, so the assignment below stores the choice directly.
  QString& field = entry ? g->que->enter_que_phrase : g->que->leaving_que_phrase;
  if (SelectWavFile(field) != 1) return;
  field = MsgItem2ACDFile(CurMsgItem.get());
  // The text is set by code; the record already holds the complete reference.
  const bool was = FInternalChanges;
  FInternalChanges = true;
  (entry ? edCustomPhrase1 : edCustomPhrase2)->setText(GetFileNameFromACDFileName(field));
  FInternalChanges = was;
}

void TfrmACDConfig::ConnectPromptControls() {
  for (int i = 0; i < 5; ++i) {
    connect(btPhrase[i], &QPushButton::clicked, this, [this, i] { SelectWavFileForQueMsg(i); });
    // Covers typed text as well as a choice from the list, since both change the current text.
    connect(edQueMsg[i], &QComboBox::currentTextChanged, this, [this, i](const QString& text) {
      TACDGroup* g = GetCurACDGroup();
      if (!g || FInternalChanges) return;
      // Written into the record at once. SaveQueTabToConfig therefore has no need to read these
      // boxes.
      UpdateMsgField(g->que->que_msgs->GetItem(i)->message_, text);
      SetIsModified(true);
    });
  }
  connect(btCustomPhrase1, &QPushButton::clicked, this, [this] { SelectCustomPhrase(true); });
  connect(btCustomPhrase2, &QPushButton::clicked, this, [this] { SelectCustomPhrase(false); });
  connect(edCustomPhrase1, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (TACDGroup* g = GetCurACDGroup(); g && !FInternalChanges) {
      UpdateMsgField(g->que->enter_que_phrase, text);
      SetIsModified(true);
    }
  });
  connect(edCustomPhrase2, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (TACDGroup* g = GetCurACDGroup(); g && !FInternalChanges) {
      UpdateMsgField(g->que->leaving_que_phrase, text);
      SetIsModified(true);
    }
  });
}

namespace acdconfigform {
// A reference to a renamed file: the new name with the kind of the old reference.
QString RenamedReference(const QString& reference, const QString& newName) {
  // With the new name "b.wav", "*SYSAA*a.wav" becomes "*SYSAA*b.wav". A reference with any other
  // beginning gets "*ACD*".
  const QString prefix = reference.startsWith(QLatin1String("*SYSAA*")) ? QStringLiteral("*SYSAA*") : QStringLiteral("*ACD*");
  return (prefix + newName).left(256);
}

// The references of a group's queue, with the name of each for the messages.
void ForEachQueueReference(KDB_Acd::TACDGroup& g, const std::function<bool(QString& reference, const char* where)>& f) {
  // The visitor gets the text by reference and may change it; this is how a rename is carried out.
  // The answer false ends the walk, which the search for a use of a file relies on. The result for
  // the last reference has nothing left to stop.
  for (int i = 0; i < 5; ++i)
    if (!f(g.que->que_msgs->GetItem(i)->message_, "While in Queue")) return;
  if (!f(g.que->leaving_que_phrase, "On Leaving Queue")) return;
  f(g.que->enter_que_phrase, "On Entering Queue");
}
}  // namespace acdconfigform

int TfrmACDConfig::WavDeleteRequest(int index) {
  const TMsgItem* item = FMsgList->GetMsg(index);
  // An index without a prompt cannot be in use, so the deletion is not held up.
  if (!item) return 1;
  // The controls of the shown group are saved first, so the search covers the groups as they are
  // on the screen.
  if (FLastGroup && RowOfService(FLastGroup) >= 0) SaveTabs(FLastGroup);
  KDB_Acd::TACDGroupList& groups = *FACDConfig->ACDConfig()->groups;
  for (int i = 0; i < groups.Count(); ++i) {
    const char* use = nullptr;
    ForEachQueueReference(*groups.GetItem(i), [&](QString& reference, const char* where) {
      // File names are compared whatever the case and without their prefix.
      if (GetFileNameFromACDFileName(reference).compare(item->Path, Qt::CaseInsensitive) != 0) return true;
      use = where;
      // Stops at the first use, whose place is named in the message. The remaining groups are then
      // not searched.
      return false;
    });
    if (use) {
      ShowErrorDlg(QStringLiteral("This file is used in \"%1\" message and can not be deleted!").arg(QLatin1String(use)));
      return 0;
    }
  }
  return 1;
}

// The renamed file's references are rewritten in the window's copy and, so that the stored
// groups never name a file that is gone, in the system's configuration at once.
int TfrmACDConfig::WavRenameRequest(int index) {
  const TMsgItem* item = FMsgList->GetMsg(index);
  if (!item) return 1;
  // Asked from the prompt dialog of a while-in-queue message too, while the window's flag is set:
  // the references are rewritten here, not through the change handlers' path.
  const QString oldName = item->Path, newName = item->NewPath;
  // The server is changed first. If that fails, the window's copies are untouched and the rename
  // is refused. The test is for a null text, not an empty one, because an error without a message
  // comes back as an empty text.
  if (const QString error = StoreRenamedReferences(oldName, newName); !error.isNull()) {
    ShowErrorDlg(QStringLiteral("This file is used in \"%1\" message and can not be renamed!").arg(error));
    return 0;
  }
  auto rewrite = [&](KDB_Acd::TACDGroupList& groups) {
    for (int i = 0; i < groups.Count(); ++i)
      ForEachQueueReference(*groups.GetItem(i), [&](QString& reference, const char*) {
        // Empty references are passed over, so they do not receive a prefix and the new name.
        if (!reference.isEmpty() && GetFileNameFromACDFileName(reference).compare(oldName, Qt::CaseInsensitive) == 0)
          reference = RenamedReference(reference, newName);
        return true;
      });
  };
  if (FLastGroup && RowOfService(FLastGroup) >= 0) SaveTabs(FLastGroup);
  rewrite(*FACDConfig->ACDConfig()->groups);
  // The configuration as it was read is rewritten too, since the stored groups carry the new name
  // by now. It would otherwise differ from the server in a point the user has not edited.
  rewrite(*FACDConfig->OriginalACDConfig()->groups);
  return 1;
}

QString TfrmACDConfig::StoreRenamedReferences(const QString& oldName, const QString& newName) {
  try {
    KDB_Acd::TAcdModule& module = AcdModule();
    // Works on the stored configuration read again and not on the window's copy. The rename is
    // stored at once, and the window's unsaved edits must not go along with it.
    module.RefreshAll();
    const std::unique_ptr<KDB_Acd::TACDConfig> stored(module.Clone_acd_groups());
    bool used = false;
    KDB_Acd::TACDGroupList& groups = *stored->groups;
    for (int i = 0; i < groups.Count(); ++i)
      ForEachQueueReference(*groups.GetItem(i), [&](QString& reference, const char*) {
        if (reference.isEmpty() || GetFileNameFromACDFileName(reference).compare(oldName, Qt::CaseInsensitive) != 0) return true;
        reference = RenamedReference(reference, newName);
        used = true;
        return true;
      });
    // Without a reference to the file no transaction is started. The null text tells the caller
    // that all is well.
    if (!used) return {};
    const TransactionDescription t = StartTransaction();
    try {
      module.QueueForUpdate(t, {stored.get()});
      CommitTransaction();
    } catch (const EVelmDllException&) {
      // The transaction is ended before the error goes on to the outer handler, which turns it
      // into the text for the caller.
      AbandonTransaction();
      throw;
    }
    return {};
  } catch (const EVelmDllException& e) {
    // An error whose message is null is answered as an empty text, since null means success here.
    return e.Message().isNull() ? QStringLiteral("") : e.Message();
  }
}

// ---- rules of single controls -------------------------------------------------------------------

void TfrmACDConfig::CheckForVisibilityAndPromptForCallBack() {
  // Both settings concern the whole group, but each is on a tab of its own. The text, the strip
  // and the glyph are therefore set on both tabs, whichever of the two was changed.
  const bool warn = rbGroupGlobal->isChecked() && cbPromptCallback->isChecked();
  const QString text = QStringLiteral(
      "Both \u2018Visible to other Nodes\u2019 and \u2018Prompt for Callback Number\u2019 options are enabled. Agents must be "
      "logged into the call group Home Node to be notified of pending Callback requests");
  for (QLabel* l : {lblGeneralTabWarning, lblVelmGroupTabWarning}) l->setText(warn ? text : QString());
  for (QLabel* img : {imgGeneralTabWarning, imgVelmGroupTabWarning}) {
    if (warn) SetLabelGlyph(img, cgkWarning);
    else img->clear();
  }
  for (QWidget* panel : {pnlGeneralTabWarning, pnlVelmGroupTabWarning}) panel->setVisible(warn);
  for (QWidget* page : {pgGeneral, pgVelmGroup})
    pcGroupDetails->setTabIcon(pcGroupDetails->indexOf(page), CommonGlyphIcon(warn ? cgkWarning : cgkNoGlyph));
}

// Brings the delay in line with the chosen node. The argument tells a choice by the user from a
// mere refresh: "Default" fetches the system's time-out just after a choice, so showing a group
// does not overwrite the delay it has stored.
void TfrmACDConfig::UpdateFailoverDelay(bool nodeChosen) {
  TVelmSystemService* s = GetCurSysService();
  if (!s) return;
  const int node = cbFailoverVelmnode->currentIndex();
  if (node == 0 && nodeChosen) {
    // "Default" chosen: this system's own failover switch time-out.
    try {
      TVelmGroupsAll& g = GlobalVelmGroup();
      if (g.Local) s->FailoverTimeout = g.Local->my_failover_switch_timeout;
    } catch (const EVelmDllException& e) {
      ShowDLLException(e);
    }
  }
  if (node == 1) s->FailoverTimeout = 0;  // "None": no failover
  // Setting the combo would otherwise run its own handler, which marks the service as modified.
  const bool was = FInternalChanges;
  FInternalChanges = true;
  SetFailoverDelayCombo(cbFailoverDelay, s->FailoverTimeout);
  FInternalChanges = was;
  EnableDisableFailoverDelay();
}

void TfrmACDConfig::ConnectRuleHandlers() {
  auto visibility = [this] {
    // The visibility decides about three things at once: the redundancy section, the callback
    // warning and the warning about members from other systems.
    velmdvdRedundancy->setVisible(rbGroupGlobal->isChecked());
    CheckForVisibilityAndPromptForCallBack();
    UpdateAgentsControls();
  };
  connect(rbGroupLocal, &QRadioButton::toggled, this, visibility);
  connect(rbGroupGlobal, &QRadioButton::toggled, this, visibility);
  connect(cbPromptCallback, &QCheckBox::toggled, this, [this] { CheckForVisibilityAndPromptForCallBack(); });
  connect(cbFailoverVelmnode, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
    TVelmSystemService* s = GetCurSysService();
    // While a group is loaded the box changes by code, and the record must not be written from a
    // half-filled tab.
    if (FInternalChanges || !s) return;
    if (i >= 0) s->FailoverNodeId = cbFailoverVelmnode->itemData(i).toInt();
    UpdateFailoverDelay(true);
    s->SetStateModifiedIfNotNew();
    SetIsModified(true);
  });
  connect(cbFailoverDelay, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
    TVelmSystemService* s = GetCurSysService();
    // An index of -1 comes from an emptied list and is no choice.
    if (FInternalChanges || !s || i < 0) return;
    s->FailoverTimeout = cbFailoverDelay->itemData(i).toInt();
    s->SetStateModifiedIfNotNew();
    SetIsModified(true);
  });
  // The controls that others follow.
  auto follow = [this] {
    if (!FInternalChanges) UpdateDependentControls();
  };
  // Connected before ConnectChangeHandlers runs, and Qt calls the slots in the order of their
  // connection. Boxes that depend on the changed one are corrected first, and the handler that
  // marks the window modified then saves them in their final state.
  for (QWidget* page : {pgGeneral, pgMemberSettings, pgCallHandling, pgNumAssociations, pgQueConfig, pgVoiceRecord, pgWebChat}) {
    for (QCheckBox* c : page->findChildren<QCheckBox*>())
      if (!qobject_cast<TframeQueueQuit*>(c->parentWidget())) connect(c, &QCheckBox::toggled, this, follow);
    for (QRadioButton* r : page->findChildren<QRadioButton*>()) connect(r, &QRadioButton::toggled, this, follow);
  }
  connect(spMaxTimeout, qOverload<int>(&QSpinBox::valueChanged), this, follow);
  connect(cbLanguage, qOverload<int>(&QComboBox::currentIndexChanged), this, follow);
  // The rules for logging out agents depend on the chosen no-answer action, so the combo inside
  // that frame has to start them too.
  connect(noAnswerActionFrame->cbAction, qOverload<int>(&QComboBox::currentIndexChanged), this, follow);
  pvgInboundNumbers->OnCurrentCellChanged = [follow](VelmGrid::TVedavoGrid*) { follow(); };
  // Changes made by the tab rules themselves are not remembered, so the tab the user chose comes
  // back with the next group that shows it.
  connect(pcGroupDetails, &QTabWidget::currentChanged, this, [this](int tab) {
    if (!FInternalChanges && tab >= 0) FLastACDTab = tab;
  });
  connect(btnEditCADTemplates, &QPushButton::clicked, this, [this] { TWindowRegistry::Invoke(QStringLiteral("TfrmCADConfig"), this); });
  connect(btnReplySuggestions, &QPushButton::clicked, this, [this] {
    THoldScope hold(*this);  // the dialog writes into the group's record
    TACDGroup* g = GetCurACDGroup();
    if (!g) return;
    TfrmWebChatAgentTemplates dialog(this, g->webchat);
    // The dialog writes into the record while it is open, so OK has nothing left to copy and just
    // marks the window modified.
    if (qtvcl::DialogRunner::ExecModal(&dialog) == mrOk) SetIsModified(true);
  });
}

// ---- voice-mail mirroring ---------------------------------------------------------------------

namespace acdconfigform {
// Calls `f` with the voice-mail settings entry of that exact name; false when there is none.
template <class F>
bool WithVmSettings(const QString& name, F&& f) {
  VmSettingsList list{};
  // Frees the list on each way out, also when `f` or the request throws. The pointer it frees
  // through must be set up before the request is made.
  struct Release {
    VmSettingsList* l;
    ~Release() { VmSettingsList_Free(l); }
  } release{&list};
  DMC_AdminGetVmSettingsList(&list);
  // The names in the list are plain bytes, so the wanted name is turned into UTF-8 once and
  // compared exactly.
  const QByteArray wanted = name.toUtf8();
  // A user profile may bear a group's name: its settings are not the group's.
  for (xrpc_uint32_t i = 0; i < list.List.len; ++i)
    if (list.List.val[i].Name && wanted == list.List.val[i].Name && !list.List.val[i].isUserProfile) {
      // The entry belongs to the list and is gone when this function returns. `f` has to finish
      // with it or copy what it needs.
      f(list.List.val[i]);
      return true;
    }
  return false;
}
}  // namespace acdconfigform

std::optional<bool> TfrmACDConfig::StoredMirroring(const QString& serviceName) {
  // Stays empty when the group has no entry of its own, so the caller can tell "no settings" from
  // "not mirrored".
  std::optional<bool> out;
  WithVmSettings(serviceName, [&](const VmSettings& e) { out = TVoiceMailLimits(e).Mirroring(); });
  return out;
}

void TfrmACDConfig::StoreMirroring() {
  for (int i = 0; i < FEditedServices->Count(); ++i) {
    const TVelmSystemService* s = FEditedServices->SystemServices(i);
    // A group that was not shown since the last read has no known flag, and storing it would
    // overwrite the setting on the server with a value nobody looked at.
    if (s->InternalObjectState() == iosDeleted || !s->isReadVMSett) continue;
    const auto read = FReadMirroring.find(s);
    // The flag still has the value it was read with, so no request is made for this group.
    if (read != FReadMirroring.end() && read->second == s->Mirroring) continue;
    WithVmSettings(s->PlanName, [&](const VmSettings& e) {
      // The settings are read again right before the change, so just the mirroring flag of the
      // current state is altered. If the server already has the wanted value, nothing is saved.
      TVoiceMailLimits limits(e);
      if (limits.Mirroring() == s->Mirroring) return;
      limits.SetMirroring(s->Mirroring);
      limits.Save();
    });
  }
}
