/*
 * Edits the PCM trunk circuits and voice groups of a system and stores them. The adapter holds the
 * configuration objects; FImage is a table of strings made from its circuits, with rules for what
 * a cell may hold, and the four circuit grids show columns of it. A circuit edit goes into the
 * image, then SetConfigurationChanged(true) copies the image back to the adapter and checks for
 * errors. Voice groups are edited directly in the adapter's records through a mediator. Loading or
 * filtering replaces the circuits, so it must be followed by a new image, grid sizes and type
 * buttons.
 */
#include "PCMInterfacesForm.h"

#include "grid/AttachableControls.h"
#include "common/AdminGlyphs.h"

#include "AdapterPSTN.h"
#include "PSTNApply.h"
#include "PCMProvisioning.h"
#include "PSTN.h"
#include "PSTNNodeBridge.h"
#include "PSTN_Protocols.h"
#include "ProfilesDialog.h"
#include "TableImage.h"
#include "KDBMirror_Isdn.h"
#include "KDBMirror_MfR2.h"
#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/ModelFeatures.h"
#include "core/SystemController.h"
#include "core/VelmExceptions.h"
#include "core/WindowRegistry.h"
#include "core/velmsSelect.h"
#include "grid/ErrorList.h"
#include "grid/SelectionDrawGrid.h"
#include "grid/SmallDialogs.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "kdb/modules/CallRouting.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"
#include "qtvcl/StringList.h"
#include "utc/UTCWrapper.h"

#include <stdexcept>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using KDB_Circuits::PCMVoiceGroupRec;
using KDB_Circuits::TPCMCircuit;
using KDB_Circuits::TPCMConfiguration;
using VelmGrid::TSelectionDrawGrid;
using VelmGrid::TVedavoGrid;
using VelmGrid::TVedavoGridColumn;
using VelmGrid::TRowData;
using VelmGrid::TEditType;

namespace PCMWindowUi {

constexpr int kRightProvPCM = 13;  // artProvPCM
constexpr std::uint32_t kPCMConfigurationChange = 2257;

// In this list and the next two, an item's position is the value of the matching enum, and the
// voice-group mediator casts both ways. Items cannot be moved or inserted without the enum
// changing alike.
const QStringList& FacilityTexts() {
  static const QStringList t = {QStringLiteral("PSTN"), QStringLiteral("Tie Line")};
  return t;
}
const QStringList& AttenuationTexts() {
  static const QStringList t = {QStringLiteral("0 dB"), QStringLiteral("-7.5 dB"), QStringLiteral("-15 dB"), QStringLiteral("-22.5 dB")};
  return t;
}
const QStringList& DirectionTexts() {
  static const QStringList t = {QStringLiteral("Inbound"), QStringLiteral("Outbound"), QStringLiteral("Bidirectional")};
  return t;
}
// These services bring up the Data page and are what CheckData counts. "Mixed" carries voice as
// well, so ShowHideTabs tests for it on the voice side too.
const QStringList& DataServices() {
  static const QStringList t = {QStringLiteral("Data (full)"), QStringLiteral("Data (fractional)"), QStringLiteral("Mixed"),
                                QStringLiteral("Data (unstructured)")};
  return t;
}

bool GroupNameChar(QChar c) {
  // Plain ASCII ranges on purpose of the test: accented letters, spaces and characters such as '#'
  // fail it, where QChar::isLetter would let the accented ones through.
  const ushort u = c.unicode();
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || QStringLiteral("!'()*-._~").contains(c);
}

QString CleanGroupName(const QString& text) {
  // Characters are dropped before the cut to 31, so rejected ones use up no room: "North #1"
  // becomes "North1".
  QString r;
  for (QChar c : text)
    if (GroupNameChar(c)) r += c;
  return r.left(31);
}

// The typed number; anything else counts as 0, and so does a negative one.
int TypedCount(const QVariant& value) {
  // The conversion also fails for "12a" and for a number too large for int, so both give 0 and not
  // a partial value. The callers then fit the 0 into their own limits.
  bool ok = false;
  const int n = value.toString().trimmed().toInt(&ok);
  return ok && n > 0 ? n : 0;
}

TPCMConfiguration* ConfigOfGroup(const PCMVoiceGroupRec& g) {
  // Climbs the parents of the record until it meets a PCM configuration. The result is null for a
  // group that has none above it, so callers test it before use.
  TKDBObject* p = g.KDBParent();
  while (p && !dynamic_cast<TPCMConfiguration*>(p)) p = p->KDBParent();
  return dynamic_cast<TPCMConfiguration*>(p);
}

}  // namespace PCMWindowUi

using namespace PCMWindowUi;

// The circuit grids: hooks for the mouse and the keys that the window handles.
class TPCMGrid : public TSelectionDrawGrid {
public:
  using TSelectionDrawGrid::TSelectionDrawGrid;
  // The hooks are optional and tested before each call. OnKey answers whether it used the key;
  // true keeps it from the grid's own handling.
  std::function<void(int col, int row)> OnMouseUpCell;
  std::function<void(int col, int row)> OnDblClickCell;
  std::function<bool(QChar key)> OnKey;
  void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override {
    // The base goes first, so that Col() and Row() already name the clicked cell when the hook
    // reads them.
    TSelectionDrawGrid::MouseUp(button, shift, x, y);
    if (button == Qt::LeftButton && OnMouseUpCell) OnMouseUpCell(Col(), Row());
  }
  void DblClick() override {
    if (OnDblClickCell) OnDblClickCell(Col(), Row());
  }
  void KeyPress(QChar& key) override {
    if (OnKey && OnKey(key)) return;
    TSelectionDrawGrid::KeyPress(key);
  }
};

// ---- the voice-group grid -------------------------------------------------------------------------

class TPCMVoiceGroupMediator : public VelmGrid::TVedavoGridMediator {
public:
  // Row data is the address of the adapter's own group record. After records are added, removed or
  // reloaded the grid has to be told with UpdateRowCount, or its rows would point at old ones.
  explicit TPCMVoiceGroupMediator(TfrmPCMInterfaces* form) : F(form) {}
  int GetRootChildrenCount(TVedavoGrid*) override { return F->Adapter().voice_group_count(); }
  void GetRootChild(TVedavoGrid*, int i, VelmGrid::TVedavoGridRowInfo& info) override { info.Data = F->Adapter().VoiceGroup(i); }
  QVariant GetCellValue(TVedavoGrid*, int tag, TRowData row, VelmGrid::TGetCellValuePurpose purpose) override {
    auto* g = static_cast<PCMVoiceGroupRec*>(row);
    if (!g) return QString();
    switch (tag) {
      case TfrmPCMInterfaces::vgGroup:
        // By number (rows compare as text); equal numbers of different nodes keep the adapter's order.
        if (purpose == VelmGrid::TGetCellValuePurpose::gvForSort) {
          // Builds a key of fixed width because rows compare as text, where "10" would come before
          // "2". Group 2 at adapter position 5 gives "0000000002.000005", which sorts ahead of
          // "0000000010.000000".
          int at = 0;
          while (at < F->Adapter().voice_group_count() && F->Adapter().VoiceGroup(at) != g) ++at;
          return QStringLiteral("%1.%2").arg(g->groupNo, 10, 10, QLatin1Char('0')).arg(at, 6, 10, QLatin1Char('0'));
        }
        return QString::number(g->groupNo);
      case TfrmPCMInterfaces::vgName: return g->name;
      case TfrmPCMInterfaces::vgFacility: return FacilityTexts().value(int(g->facility));
      case TfrmPCMInterfaces::vgAttenuation: return AttenuationTexts().value(int(g->attenuation));
      case TfrmPCMInterfaces::vgDirection: return DirectionTexts().value(int(g->direction));
      // Counted from the slot map at each read and not stored, so it follows map edits as soon as
      // the grid repaints.
      case TfrmPCMInterfaces::vgTotalTS: return QString::number(F->GetCircuitCountForGroups(*g, QStringLiteral("VI")));
      case TfrmPCMInterfaces::vgInboundTS: return QString::number(g->reservedIncomingTimeSlots);
      case TfrmPCMInterfaces::vgOutFax: return QString::number(g->outboundFaxChannels);
      case TfrmPCMInterfaces::vgRecord: return g->record_calls;
      default: return QString();
    }
  }
  void SetCellValue(TVedavoGrid*, int tag, TRowData row, const QVariant& value) override {
    auto* g = static_cast<PCMVoiceGroupRec*>(row);
    if (!g || !F->EditAllowed()) return;
    const QString text = value.toString();
    const int total = F->GetCircuitCountForGroups(*g, QStringLiteral("VI"));
    switch (tag) {
      case TfrmPCMInterfaces::vgName: g->name = CleanGroupName(text); break;
      case TfrmPCMInterfaces::vgFacility:
      case TfrmPCMInterfaces::vgAttenuation:
      case TfrmPCMInterfaces::vgDirection: {
        const QStringList& list = tag == TfrmPCMInterfaces::vgFacility      ? FacilityTexts()
                                  : tag == TfrmPCMInterfaces::vgAttenuation ? AttenuationTexts()
                                                                            : DirectionTexts();
        const int i = int(list.indexOf(text));
        // A text that is not in the list leaves the record alone, and returning here also keeps
        // the configuration from being marked as changed.
        if (i < 0) return;
        if (tag == TfrmPCMInterfaces::vgFacility) g->facility = KDB_Circuits::TrunkFacilityEnum(i);
        else if (tag == TfrmPCMInterfaces::vgAttenuation) g->attenuation = KDB_Circuits::PCMVoiceGroupAttenuationEnum(i);
        else g->direction = KDB_Circuits::PSTNDirectionEnum(i);
        break;
      }
      case TfrmPCMInterfaces::vgInboundTS: {
        if (g->direction != KDB_Circuits::PSTNDirectionEnum::BIDIRECTIONAL) return;
        const int typed = TypedCount(value);
        const int inboundOnly = F->GetCircuitCountForGroups(*g, QStringLiteral("I"));
        const int ceiling = total - g->outboundFaxChannels;
        // The ceiling is tested first and wins if the limits cross. With 24 slots, 4 fax channels
        // and 2 slots marked I, the ceiling is 20: typing 30 stores 20, typing 0 stores 2, and 10
        // is stored as typed.
        g->reservedIncomingTimeSlots = typed > ceiling ? ceiling : typed < inboundOnly ? inboundOnly : typed;
        break;
      }
      case TfrmPCMInterfaces::vgOutFax:
        // Fax channels can take what the inbound reservation leaves: 24 slots with 18 reserved
        // allow 6. The outer max covers a total that has fallen below the reservation, such as 10
        // with 18 reserved, and gives 0.
        g->outboundFaxChannels = std::max(0, std::min(TypedCount(value), total - g->reservedIncomingTimeSlots));
        break;
      case TfrmPCMInterfaces::vgRecord:
        // A check box hands over a bool, which is stored as it is; a value of another type flips
        // the present state.
        g->record_calls = value.typeId() == QMetaType::Bool ? value.toBool() : !g->record_calls;
        break;
      default: return;
    }
    // A new direction relies on this call: CheckInboundTS, run inside it, brings the inbound
    // reservation into line, for example down to 0 for Outbound. The early returns above skip it,
    // so a refused edit changes nothing.
    F->SetConfigurationChanged(true);
    F->EnDisableEditControls();
  }
  void SetCellEditType(TVedavoGrid*, int tag, TRowData row, TEditType& t) override {
    t = TEditType::etNone;
    auto* g = static_cast<PCMVoiceGroupRec*>(row);
    if (!g || !F->EditAllowed()) return;
    switch (tag) {
      case TfrmPCMInterfaces::vgName: t = TEditType::etCustomEdit; break;  // its own editor: edGroupName
      case TfrmPCMInterfaces::vgFacility:
      case TfrmPCMInterfaces::vgAttenuation:
      case TfrmPCMInterfaces::vgDirection: t = TEditType::etComboBox; break;
      case TfrmPCMInterfaces::vgInboundTS:
        // For the other two directions CheckInboundTS dictates the number, so there is nothing to
        // type.
        if (g->direction == KDB_Circuits::PSTNDirectionEnum::BIDIRECTIONAL) t = TEditType::etDefaultEdit;
        break;
      case TfrmPCMInterfaces::vgOutFax: t = TEditType::etDefaultEdit; break;
      case TfrmPCMInterfaces::vgRecord: t = TEditType::etCheckBox; break;
      default: break;
    }
  }
  void SetCellEditControl(TVedavoGrid*, int tag, TRowData, TEditType, QWidget*& editControl) override {
    if (tag == TfrmPCMInterfaces::vgName) {
      // Made on first use and then reused. The form is the parent and destroys it, so the mediator
      // needs no cleanup of its own.
      if (!FName) {
        FName = new QLineEdit(F);
        FName->setObjectName(QStringLiteral("edGroupName"));
        FName->setMaxLength(31);
        FName->hide();
        QObject::connect(FName, &QLineEdit::textEdited, FName, [edit = FName](const QString& text) {
          const QString clean = CleanGroupName(text);
          if (clean == text) return;
          // setText puts the cursor at the end, so the caret is worked out beforehand: after
          // typing '#' into "North" to get "No#rth" it stands at 3, one character goes, and it
          // returns to 2. setText also clears the modified flag, which is set again below, and
          // does not emit textEdited, so this handler is not entered twice.
          const int caret = std::max(0, edit->cursorPosition() - int(text.size() - clean.size()));
          edit->setText(clean);
          edit->setCursorPosition(caret);
          edit->setModified(true);
        });
      }
      editControl = FName;
      return;
    }
    const QStringList* items = tag == TfrmPCMInterfaces::vgFacility      ? &FacilityTexts()
                               : tag == TfrmPCMInterfaces::vgAttenuation ? &AttenuationTexts()
                               : tag == TfrmPCMInterfaces::vgDirection   ? &DirectionTexts()
                                                                         : nullptr;
    if (!items) return;
    if (!FCombo) {
      FCombo = new QComboBox(F);
      FCombo->setObjectName(QStringLiteral("cbVoiceGroup"));
      FCombo->hide();
    }
    // One combo serves three columns, so its items are replaced for each cell it opens on.
    FCombo->clear();
    FCombo->addItems(*items);
    editControl = FCombo;
  }

private:
  TfrmPCMInterfaces* F;
  QLineEdit* FName = nullptr;
  QComboBox* FCombo = nullptr;
};

// ---- the window ----------------------------------------------------------------------------------

namespace {
// The system's inactive-caption colour, a fixed value like the grid's named colours.
constexpr VelmGrid::TColor kInactiveCaption = 0xFFBFCDDB;

// The Enabled cell's image, centred in the cell: a box, with a check mark when enabled.
void DrawEnabledImage(QPainter& p, const QRect& cell, const QColor& colour, bool checked) {
  // The box is 13 pixels at most and shrinks with the cell, leaving room at the edges: a cell 100
  // wide and 10 high gets a box of 8. Below 5 pixels nothing is drawn, as the mark would not be
  // readable.
  const int side = std::min({13, cell.width() - 2, cell.height() - 2});
  if (side < 5) return;
  const QRect box(cell.center().x() - side / 2, cell.center().y() - side / 2, side, side);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(colour, 1));
  p.setBrush(Qt::NoBrush);
  // A rectangle outlined with a one-pixel pen covers one pixel more than its width and height, so
  // it is drawn one smaller to stay inside the box.
  p.drawRect(box.adjusted(0, 0, -1, -1));
  if (checked) {
    p.setPen(QPen(colour, 2));
    const QPointF mark[] = {{box.left() + side * 0.22, box.top() + side * 0.5},
                            {box.left() + side * 0.42, box.top() + side * 0.72},
                            {box.left() + side * 0.78, box.top() + side * 0.28}};
    p.drawPolyline(mark, 3);
  }
  p.restore();
}

TPCMGrid* MakePCMGrid(QWidget* parent, const char* name) {
  auto* g = new TPCMGrid(parent);
  g->setObjectName(QLatin1String(name));
  g->SetFixedRows(1);
  return g;
}
// The position in these lists is the grid column, and ImageColumn turns it into an image column by
// a fixed offset. The order therefore has to match the columns of the table image.
const QStringList kUsageHeaders = {QStringLiteral("#"), QStringLiteral("Enabled"), QStringLiteral("Frame"),
                                   QStringLiteral("Line"), QStringLiteral("Service")};
const QStringList kVoiceHeaders = {QStringLiteral("#"), QStringLiteral("Signalling"), QStringLiteral("Protocol"),
                                   QStringLiteral("Side"), QStringLiteral("B-channel allocation"), QStringLiteral("Group"),
                                   QStringLiteral("Profile")};
const QStringList kDataHeaders = {QStringLiteral("#"), QStringLiteral("Protocol"), QStringLiteral("Channel rate (kb/s)")};
}  // namespace

TfrmPCMInterfaces::TfrmPCMInterfaces(QWidget* owner)
    : TBaseWizardForm(owner), FAdapter(std::make_unique<TPCMAdapter>()), FProfiles(std::make_unique<T_PSTN_ProfileContainer>()) {
  setObjectName(QStringLiteral("frmPCMInterfaces"));
  setWindowFlag(Qt::Window);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  auto* content = new QWidget(this);
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(0, 0, 0, 0);
  splitter = new QSplitter(content);
  frameTVVelmSlaves = new TframeTVVelmSlaves(splitter);
  pcPCMPages = new QTabWidget(splitter);
  pcPCMPages->setObjectName(QStringLiteral("pcPCMPages"));
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({150, 700});
  v->addWidget(splitter, 1);
  auto* page = static_cast<QVBoxLayout*>(layout());
  // Depends on the base form's layout being a vertical box whose first item can give way to this
  // content. Deleting the layout item frees only the item, not a widget it may refer to.
  delete page->takeAt(0);
  page->insertWidget(0, content, 1);

  tshUsage = new QWidget;
  tshUsage->setObjectName(QStringLiteral("tshUsage"));
  auto* uv = new QVBoxLayout(tshUsage);
  pnlType = new QWidget(tshUsage);
  auto* tl = new QHBoxLayout(pnlType);
  tl->setContentsMargins(0, 0, 0, 0);
  tl->addWidget(new QLabel(QStringLiteral("Type"), pnlType));
  rbT1 = new QRadioButton(QStringLiteral("&T1"), pnlType);
  rbT1->setObjectName(QStringLiteral("rbT1"));
  rbE1 = new QRadioButton(QStringLiteral("&E1"), pnlType);
  rbE1->setObjectName(QStringLiteral("rbE1"));
  tl->addWidget(rbT1);
  tl->addWidget(rbE1);
  tl->addStretch(1);
  uv->addWidget(pnlType);
  sdgPCM = MakePCMGrid(tshUsage, "sdgPCM");
  uv->addWidget(sdgPCM, 1);
  tshVoice = new QWidget;
  tshVoice->setObjectName(QStringLiteral("tshVoice"));
  auto* vv = new QVBoxLayout(tshVoice);
  sdgVoice = MakePCMGrid(tshVoice, "sdgVoice");
  vv->addWidget(sdgVoice, 1);
  vv->addWidget(new QLabel(QStringLiteral("   Groups"), tshVoice));
  pvgVoiceGroup = new TVedavoGrid(tshVoice);
  pvgVoiceGroup->setObjectName(QStringLiteral("pvgVoiceGroup"));
  vv->addWidget(pvgVoiceGroup, 1);
  tshData = new QWidget;
  tshData->setObjectName(QStringLiteral("tshData"));
  auto* dv = new QVBoxLayout(tshData);
  sdgData = MakePCMGrid(tshData, "sdgData");
  dv->addWidget(sdgData, 1);
  tshMap = new QWidget;
  tshMap->setObjectName(QStringLiteral("tshMap"));
  auto* mv = new QVBoxLayout(tshMap);
  auto* mh = new QHBoxLayout;
  sdgMap = MakePCMGrid(tshMap, "sdgMap");
  // The map's column widths are computed from the width of the viewport, and resize events reach
  // the viewport, not the grid; eventFilter recalculates them there.
  sdgMap->viewport()->installEventFilter(this);
  sgChanNRates = new TSelectionDrawGrid(tshMap);
  sgChanNRates->setObjectName(QStringLiteral("sgChanNRates"));
  sgChanNRates->SetColCount(1);
  sgChanNRates->SetFixedCols(0);
  sgChanNRates->SetFixedRows(1);
  sgChanNRates->setMaximumWidth(110);
  sgChanNRates->SetColWidths(0, 100);
  mh->addWidget(sdgMap, 1);
  mh->addWidget(sgChanNRates);
  mv->addLayout(mh, 1);
  elMapConflicts = new VelmGrid::TErrorList(tshMap);
  elMapConflicts->setObjectName(QStringLiteral("elMapConflicts"));
  elMapConflicts->UseErrorLevelGlyphs();
  mv->addWidget(elMapConflicts);
  pcPCMPages->addTab(tshUsage, QStringLiteral("&Usage"));
  pcPCMPages->addTab(tshVoice, QStringLiteral("V&oice"));
  pcPCMPages->addTab(tshData, QStringLiteral("&Data"));
  pcPCMPages->addTab(tshMap, QStringLiteral("&Map"));

  WizardCombo = new VelmGrid::TAttachableComboBox(this);
  WizardCombo->setObjectName(QStringLiteral("WizardCombo"));
  WizardCombo->hide();
  // It shows the cell's text; a chosen item goes to every selected row (ComboChosen), not to the
  // one cell.
  WizardCombo->SetOnGetEditText([this](QObject*, int col, int row, QString& value) {
    // With no cell attached, or a column without image data, the combo's text is empty.
    const int ic = FComboGrid ? ImageColumn(FComboGrid, col) : -1;
    value = ic >= 0 && FImage ? FImage->GetRow(row).at(ic) : QString();
  });
  WizardCombo->SetOnSetEditText([](QObject*, int, int, const QString&) {});
  btnPRISettings = new QPushButton(QStringLiteral("&PRI Settings"), pnlWizardButtons);
  btnPRISettings->setObjectName(QStringLiteral("btnPRISettings"));
  btnPRISettings->move(200, 5);
  btnPRISettings->hide();

  ChangeOnClick = new QAction(QStringLiteral("Change On Click"), this);
  ChangeOnClick->setObjectName(QStringLiteral("ChangeOnClick"));
  SelectFromList = new QAction(QStringLiteral("Select From List"), this);
  SelectFromList->setObjectName(QStringLiteral("SelectFromList"));
  // An action group is exclusive by default, so exactly one mode is on. In "Select From List" a
  // click opens the combo on the cell; in "Change On Click" a double click does what a click on
  // the header button does.
  auto* modes = new QActionGroup(this);
  for (QAction* a : {ChangeOnClick, SelectFromList}) {
    a->setCheckable(true);
    modes->addAction(a);
  }
  SelectFromList->setChecked(true);
  aAddVG = new QAction(QStringLiteral("Add Voice Group"), this);
  aAddVG->setObjectName(QStringLiteral("aAddVG"));
  aDelVG = new QAction(QStringLiteral("Delete Voice Group"), this);
  aDelVG->setObjectName(QStringLiteral("aDelVG"));
  pvgVoiceGroup->setContextMenuPolicy(Qt::ActionsContextMenu);
  pvgVoiceGroup->addActions({aAddVG, aDelVG});
  connect(aAddVG, &QAction::triggered, this, &TfrmPCMInterfaces::AddVoiceGroup);
  connect(aDelVG, &QAction::triggered, this, &TfrmPCMInterfaces::DeleteVoiceGroup);

  const struct {
    int tag;
    const char* caption;
    int width;
  } vgColumns[] = {{vgGroup, "Group", 50},        {vgName, " Name", 120},          {vgFacility, "Facility", 80},
                   {vgAttenuation, " Attenuation", 90}, {vgDirection, " Direction", 100}, {vgTotalTS, " Total TS", 70},
                   {vgInboundTS, " Inbound TS", 80},    {vgOutFax, "Outbound fax channels", 140}, {vgRecord, "Record Calls", 90}};
  for (const auto& c : vgColumns) {
    auto* col = new TVedavoGridColumn(pvgVoiceGroup);
    col->SetGrid(pvgVoiceGroup);
    col->SetTag(c.tag);
    col->SetHeaderCaption(QLatin1String(c.caption));
    col->SetWidth(c.width);
  }
  pvgVoiceGroup->SetOptionOn(VelmGrid::pvgEditing, true);
  // The group numbers: a fixed, centred column the rows are sorted by.
  pvgVoiceGroup->SetFixedCols(1);
  VGColumn(vgGroup)->DataAttributes()->SetAlignment(VelmGrid::TAlignment::taCenter);
  VGColumn(vgGroup)->SortOrder = 0;
  FVGMediator = std::make_unique<TPCMVoiceGroupMediator>(this);
  FNodes = std::make_unique<TPSTNNodeBridge>(*FAdapter);

  for (TSelectionDrawGrid* sg : {sdgPCM, sdgVoice, sdgData, sdgMap}) {
    // Valid because MakePCMGrid creates all four of these grids as TPCMGrid. sgChanNRates is a
    // plain selection grid and must stay out of this list.
    auto* g = static_cast<TPCMGrid*>(sg);
    g->GetCellDrawText = [this, g](QObject*, int col, int row, QString& text) {
      text = EnabledCell(g, col, row) ? QString() : CellText(g, col, row);  // an image instead
    };
    g->setContextMenuPolicy(Qt::ActionsContextMenu);
    if (sg != sdgMap) {
      g->addActions({ChangeOnClick, SelectFromList});
      g->OnHeaderClick = [this, g](QObject*, int col, int) { DoHeaderClick(g, col); };
      g->OnSelChanged = [this, g](QObject*) {
        // Which header buttons show depends on the selected rows, and the settings button on the
        // signalling of the current voice row, so both are renewed when the selection changes.
        CheckHeaderButtonState(g);
        if (g == sdgVoice) CheckSettingsBtn(sdgVoice->Row());
      };
      g->OnMouseUpCell = [this, g](int col, int row) {
        if (!SelectFromList->isChecked() || row < 1) return;
        // A click on the Enabled column toggles the circuit at once instead of opening a list, and
        // only while the column's header button is shown for the selected rows.
        if (g == sdgPCM && ImageColumn(g, col) == tci_PCM_ENABLED) {
          if (g->HeaderButton(col) && !g->HeaderButton(col)->isHidden()) PCMEnable(row);
          return;
        }
        PrepareAndAttachCombo(g, col, row);
      };
      g->OnDblClickCell = [this, g](int col, int row) {
        if (ChangeOnClick->isChecked() && row >= 1) DoHeaderClick(g, col);
      };
    } else {
      g->OnKey = [this](QChar key) { return InterpretMapKey(key); };
      g->OnDblClickCell = [this](int col, int row) { MapDblClick(col, row); };
      g->GetCellColor = [this](QObject*, int col, int row, VelmGrid::TColor& color) {
        QStringList choices;
        // A slot with one permitted value or none cannot be stepped to another, so it is shaded.
        // Selected cells keep the selection colour.
        if (row >= 1 && col >= 1 && !sdgMap->Selected(col, row) && FImage &&
            (!FImage->GetChoices(row, tci_DATA_MAP0 + col - 1, choices) || choices.size() <= 1))
          color = kInactiveCaption;
      };
    }
  }
  // Enabled: a check image for YES, an empty box for NO, in the selected-text colour inside the
  // selection, else in the font colour.
  sdgPCM->OnDrawCell = [this](QObject*, int col, int row, const QRect& rect, VelmGrid::TGridDrawState state) {
    // EnabledCell has to come before the read below: it makes sure that the image exists and that
    // the row is one it can answer for.
    if ((state & VelmGrid::gdFixed) || !EnabledCell(sdgPCM, col, row) || !sdgPCM->Canvas()) return;
    const QString value = FImage->GetRow(row).at(tci_PCM_ENABLED);
    if (value != QLatin1String("YES") && value != QLatin1String("NO")) return;
    const VelmGrid::TColor colour = sdgPCM->Selected(col, row) ? sdgPCM->SelectedFontColor() : sdgPCM->FontColor();
    DrawEnabledImage(*sdgPCM->Canvas(), rect, QColor::fromRgb(colour), value == QLatin1String("YES"));
  };
  sgChanNRates->GetCellDrawText = [this](QObject*, int, int row, QString& text) {
    if (row == 0) text = QStringLiteral("Voice channels");
    else text = row - 1 < int(ChannelCounts.size()) ? QString::number(ChannelCounts[std::size_t(row - 1)]) : QString();
  };
  connect(WizardCombo, &QComboBox::activated, this, [this](int) { ComboChosen(WizardCombo->currentText()); });
  connect(rbT1, &QRadioButton::clicked, this, [this] { TypeClick(0); });
  connect(rbE1, &QRadioButton::clicked, this, [this] { TypeClick(1); });
  connect(btnPRISettings, &QPushButton::clicked, this, &TfrmPCMInterfaces::PRISettingsClick);
  connect(pcPCMPages, &QTabWidget::currentChanged, this, [this](int) {
    DetachCombo();
    // The header buttons are worked out from selected rows. When the page opens with nothing
    // selected in the current column, the first circuit is selected so that there is a row to work
    // on.
    if (pcPCMPages->currentWidget() == tshVoice && sdgVoice->RowCount() > 1 && sdgVoice->CountSelected(sdgVoice->Col()) == 0) {
      sdgVoice->SetCol(1);
      sdgVoice->SetRow(1);
      sdgVoice->SetSelected(1, 1, true);
    }
    CheckSettingsBtn();
  });
  elMapConflicts->OnGetErrors = [this](QObject*, qtvcl::StringList& lines) {
    lines.Clear();
    FAdapter->GetErrors(lines);
  };

  // While FLoading is set, TypeClick runs without the edit right and does not mark the
  // configuration as changed. Setting the type during loading counts as no edit.
  FLoading = true;
  try {
    FAdapter->LoadConfigs();
  } catch (const EVelmDllException& e) {
    // A failed load is reported, and the window still opens on whatever the adapter holds.
    ShowDLLException(e);
  }
  pvgVoiceGroup->SetMediator(FVGMediator.get());
  pvgVoiceGroup->Sort();
  // Rows as high as the combo laid over their cells.
  for (TSelectionDrawGrid* g : {sdgPCM, sdgVoice, sdgData, sdgMap})
    g->SetDefaultRowHeight(WizardCombo->sizeHint().height() - 2 * g->GridLineWidth());
  // The steps build on each other. The grids need their columns before header buttons can be
  // attached, SetTypeRb writes into the image and so follows CreateImage, and InvalidateMap needs
  // the type in the rows to choose between 24 and 32 slots.
  SetGridSizes(FAdapter->circuit_count());
  CreateImage();
  SetTypeRb();
  for (TSelectionDrawGrid* g : {sdgPCM, sdgVoice, sdgData}) g->AttachButtons(true);
  InvalidateMap();
  ShowHideTabs();
  pcPCMPages->setCurrentWidget(tshUsage);
  FLoading = false;
  SetCaption(QStringLiteral("PCM Interfaces"));
  resize(900, 520);
  ReadFormPlacement(this, false);
  SetConfigurationChanged(false);
  pnlType->setEnabled(FAdapter->Filtered());
  HideUnusedColumns();
  CheckHeadersButtonState();
  CalculateChannelsAndRates();
  SetPermissions();
  QApplication::restoreOverrideCursor();
  // Comes last, so that the first bus message finds the adapter, the image and the grids in place;
  // event() may reload all of them.
  qtvcl::MessageBus::RegisterWindow(this);
}

TfrmPCMInterfaces::~TfrmPCMInterfaces() {
  // The child widgets outlive the members: they are deleted by the QWidget base after FNodes and
  // FVGMediator are gone. Both are detached here while they still exist.
  frameTVVelmSlaves->SetPSTNAdapter(nullptr);
  pvgVoiceGroup->SetMediator(nullptr);
}

bool TfrmPCMInterfaces::EditAllowed() const { return HasEditRight(kRightProvPCM); }

TVedavoGridColumn* TfrmPCMInterfaces::VGColumn(int tag) const { return pvgVoiceGroup->Columns()->FindByTag(tag); }

void TfrmPCMInterfaces::CreateImage() {
  // The new image is made from the adapter's circuits, and whatever was only in the old one is
  // lost. Code that must keep edits calls GetCircuitsFromForm first, as the node filter does.
  // SetTypeRb has to follow, because a new image does not yet know which type button is checked.
  FImage = MakePCMTableImage(*FAdapter, FProfiles.get());
  FImage->OnNeedUpdateVoiceProfileRules = [this](int, int row) {
    if (!FImage->IsRowKosher(row)) return;
    // The profiles a row accepts depend on its signalling: PRI profiles for ISDN, R2 profiles for
    // MFCR2 on E1. For other signalling the rules stay as they are.
    const QString signalling = FImage->GetRow(row).at(tci_VOICE_TYPE);
    if (signalling == QLatin1String("ISDN")) FImage->UpdateVoiceProfileRule1(FProfiles->PRIProfiles().List().Displays());
    else if (signalling == QLatin1String("MFCR2") && FImage->rbE1_Checked)
      FImage->UpdateVoiceProfileRule2(FProfiles->R2Profiles().List().Displays());
  };
}

void TfrmPCMInterfaces::SetGridSizes(int n) {
  // n is the number of circuits, and row 0 is the header. Grid row r, image row r and adapter
  // circuit r - 1 belong together throughout this form.
  for (TSelectionDrawGrid* g : {sdgPCM, sdgVoice, sdgData, sdgMap}) g->SetRowCount(n + 1);
  sdgPCM->SetColCount(kUsageHeaders.size());
  sdgVoice->SetColCount(kVoiceHeaders.size());
  sdgData->SetColCount(kDataHeaders.size());
  sgChanNRates->SetRowCount(n + 1);
  for (TSelectionDrawGrid* g : {sdgPCM, sdgVoice, sdgData}) {
    g->SetColWidths(0, 30);
    for (int c = 1; c < g->ColCount(); ++c) g->SetColWidths(c, g == sdgVoice ? 110 : 130);
  }
}

int TfrmPCMInterfaces::MapSlotCount() const {
  // The image's row count includes the header, so fewer than 2 means no circuits, and then the
  // checked button decides. Otherwise the first circuit speaks for all, as TypeClick writes one
  // type into each row.
  if (!FImage || FImage->RowCount() < 2) return rbE1->isChecked() ? 32 : 24;
  return FImage->GetRow(1).at(tci_PCM_TYPE) == QLatin1String("E1") ? 32 : 24;
}

bool TfrmPCMInterfaces::eventFilter(QObject* watched, QEvent* e) {
  if (sdgMap && watched == sdgMap->viewport() && e->type() == QEvent::Resize) InvalidateMap();
  return TBaseWizardForm::eventFilter(watched, e);
}

void TfrmPCMInterfaces::InvalidateMap() {
  const int slotCount = MapSlotCount();
  sdgMap->SetColCount(slotCount + 1);
  const int width = std::max(200, sdgMap->viewport()->width());
  // The slot columns share the width equally, and column 0 takes the remainder. With 24 slots, a
  // width of 1010 and one-pixel lines, each slot gets (1010 - 25) / 25 = 39 and column 0 gets 1010
  // - 936 - 25 = 49. The minimum widths win in a narrow window, whose columns then no longer fit.
  const int each = std::max(14, (width - sdgMap->GridLineWidth() * (slotCount + 1)) / (slotCount + 1));
  for (int c = 1; c <= slotCount; ++c) sdgMap->SetColWidths(c, each);
  sdgMap->SetColWidths(0, std::max(24, width - each * slotCount - sdgMap->GridLineWidth() * (slotCount + 1)));
  sdgMap->update();
}

int TfrmPCMInterfaces::ImageColumn(TSelectionDrawGrid* grid, int col) const {
  // Column 0 holds only the row number and has no data behind it. Usage columns start at image
  // column 2, while the other grids start at the first constant of their table. A result of -1
  // must be tested before it is used as an index.
  if (col < 1) return -1;
  if (grid == sdgPCM) return col < kUsageHeaders.size() ? col + 1 : -1;
  if (grid == sdgVoice) return col < kVoiceHeaders.size() ? tci_VOICE_TYPE + col - 1 : -1;
  if (grid == sdgData) return col < kDataHeaders.size() ? tci_DATA_DPROT + col - 1 : -1;
  if (grid == sdgMap) return col <= MapSlotCount() ? tci_DATA_MAP0 + col - 1 : -1;
  return -1;
}

bool TfrmPCMInterfaces::EnabledCell(TSelectionDrawGrid* grid, int col, int row) const {
  return grid == sdgPCM && row >= 1 && FImage && grid->RowCount() > 1 && FImage->IsRowKosher(row) &&
         ImageColumn(grid, col) == tci_PCM_ENABLED;
}

QString TfrmPCMInterfaces::CellText(TSelectionDrawGrid* grid, int col, int row) {
  if (col == 0) return row == 0 ? QStringLiteral("#") : QString::number(row);
  if (row == 0) {
    if (grid == sdgPCM) return kUsageHeaders.value(col);
    if (grid == sdgVoice) return kVoiceHeaders.value(col);
    if (grid == sdgData) return kDataHeaders.value(col);
    // E1 slots are headed 0 to 31 and T1 slots 1 to 24. The image names them from M0 in both
    // cases, so the heading is not the image name for T1.
    if (grid == sdgMap) return QString::number(MapSlotCount() == 32 ? col - 1 : col);
    return {};
  }
  if (!FImage || grid->RowCount() <= 1 || !FImage->IsRowKosher(row)) return {};
  const int ic = ImageColumn(grid, col);
  if (ic < 0) return {};
  const QString text = FImage->GetRow(row).at(ic);
  // "N" is shown as a blank cell; on the map this also empties the slots set to N.
  if (text == QLatin1String("N")) return {};
  if (ic == tci_VOICE_GROUP && FAdapter->voice_group_count() == 0) return {};
  // This text serves callers that read the cell, such as the UI-test wrapper. On screen the grid's
  // text hook blanks the cell and the image is painted in its place.
  if (grid == sdgPCM && ic == tci_PCM_ENABLED) return text == QLatin1String("YES") ? QStringLiteral("\u2611") : QStringLiteral("\u2610");
  return text;
}

bool TfrmPCMInterfaces::BranchCircuit(int row) const {
  // Node id -1 stands for the node that is not a branch. Rows outside the circuits give false, so
  // callers need no range test of their own.
  return row >= 1 && row - 1 < FAdapter->circuit_count() && TCommonPSTNAdapter::NodeIdByObj(FAdapter->pcms(row - 1)) != -1;
}

QStringList TfrmPCMInterfaces::GroupNumbersOfRow(int row) const {
  QStringList r;
  if (row < 1 || row - 1 >= FAdapter->circuit_count()) return r;
  // The numbers come from the configuration that holds this row's circuit, so groups of another
  // node are not offered.
  const TPCMConfiguration* config = FAdapter->GetPcmByCircuitIndex(row - 1);
  for (int i = 0; config && i < config->voiceGroups->Count(); ++i) r << QString::number(config->voiceGroups->GetItem(i)->groupNo);
  return r;
}

bool TfrmPCMInterfaces::CellChoices(TSelectionDrawGrid* grid, int col, int row, QStringList& choices) {
  choices.clear();
  const int ic = ImageColumn(grid, col);
  // Enabled has no list because PCMEnable toggles it. Groups and profiles are taken from the
  // adapter and the profile lists as they are at this moment; the remaining columns follow the
  // image's rules for the row.
  if (ic < 0 || row < 1 || !FImage->IsRowKosher(row) || ic == tci_PCM_ENABLED) return false;
  if (ic == tci_VOICE_GROUP) {
    choices = GroupNumbersOfRow(row);
    return !choices.isEmpty();
  }
  if (ic == tci_VOICE_PROFILE) {
    const QString signalling = FImage->GetRow(row).at(tci_VOICE_TYPE);
    if (signalling == QLatin1String("ISDN")) choices = FProfiles->PRIProfiles().List().Displays();
    else if (signalling == QLatin1String("MFCR2") && rbE1->isChecked()) choices = FProfiles->R2Profiles().List().Displays();
    return !choices.isEmpty();
  }
  if (ic == tci_VOICE_TYPE && BranchCircuit(row)) return false;  // a branch node's circuit signals ISDN
  return FImage->GetChoices(row, ic, choices) && !choices.isEmpty();
}

void TfrmPCMInterfaces::PrepareAndAttachCombo(TSelectionDrawGrid* grid, int col, int row) {
  // One combo is shared by the grids, so it is released from its previous cell before the tests
  // below can return. A cell that cannot be changed thus also closes a list left open elsewhere.
  DetachCombo();
  if (!EditAllowed()) return;
  const int ic = ImageColumn(grid, col);
  // A hidden header button means the column cannot be set for the present selection, and then no
  // list opens. The profile column is exempt and goes by its choices alone.
  if (ic != tci_VOICE_PROFILE && (!grid->HeaderButton(col) || grid->HeaderButton(col)->isHidden())) return;
  QStringList choices;
  if (!CellChoices(grid, col, row, choices)) return;
  WizardCombo->clear();
  WizardCombo->addItems(choices);
  // The hook that supplies the combo's text reads FComboGrid, so the cell is recorded before the
  // combo is attached.
  FComboGrid = grid;
  FComboCol = col;
  FComboRow = row;
  WizardCombo->AttachTo(grid, col, row);
}

void TfrmPCMInterfaces::DetachCombo() {
  WizardCombo->Detach(false);
  WizardCombo->hide();
  FComboGrid = nullptr;
  FComboCol = FComboRow = -1;
}

void TfrmPCMInterfaces::ComboChosen(const QString& text) {
  // Copied first because DetachCombo clears all three members.
  TSelectionDrawGrid* grid = FComboGrid;
  const int col = FComboCol, row = FComboRow;
  DetachCombo();
  if (!grid || col < 0) return;
  // A choice made in a cell outside the selection must not land in rows selected earlier, so the
  // column's selection is narrowed to this cell.
  if (!grid->Selected(col, row)) {
    grid->SelectCol(col, false);
    grid->SetSelected(col, row, true);
  }
  SetColInSelected(grid, col, text);
  SetConfigurationChanged(true);
  ShowHideTabs();
}

void TfrmPCMInterfaces::SetColInSelected(TSelectionDrawGrid* grid, int col, const QString& text) {
  // Writes to the image only. The caller has to follow with SetConfigurationChanged(true), which
  // carries the values to the adapter's circuits.
  const int ic = ImageColumn(grid, col);
  if (ic < 0 || !EditAllowed()) return;
  for (int row = grid->FirstSelected(col); row > 0 && row < grid->RowCount(); row = grid->NextSelected(col, row)) {
    // Branch circuits keep their ISDN signalling. The test is made per row, so the other rows of a
    // mixed selection still take the new value.
    if (ic == tci_VOICE_TYPE && BranchCircuit(row)) continue;
    FImage->ChangeData(row, ic, text);
  }
  if (grid == sdgVoice) pvgVoiceGroup->viewport()->update();
  CheckHeadersButtonState();
  if (ic == tci_PCM_ENABLED || ic == tci_PCM_SERVICE || ic == tci_VOICE_TYPE || ic == tci_DATA_CHRATE) CalculateChannelsAndRates();
  // A circuit being enabled may still name a group that has been deleted in the meantime, so the
  // group numbers are checked again.
  if (ic == tci_PCM_ENABLED && text == QLatin1String("YES")) CheckVGLinks();
  RepaintGrids();
}

void TfrmPCMInterfaces::CheckVGLinks() {
  for (int row = 1; row < FImage->RowCount(); ++row) {
    const TPCMConfiguration* config = FAdapter->GetPcmByCircuitIndex(row - 1);
    const int groups = config ? config->voiceGroups->Count() : 0;
    bool ok = false;
    const int n = FImage->GetRow(row).at(tci_VOICE_GROUP).toInt(&ok);
    // Compares the number with how many groups the circuit's node has. With two groups a row
    // holding "3" is moved to "1"; with none its group is emptied, and a missing configuration
    // counts as none. Cells that are not a number are left alone.
    if (ok && n > groups) FImage->ChangeData(row, tci_VOICE_GROUP, groups > 0 ? QStringLiteral("1") : QString());
  }
}

void TfrmPCMInterfaces::UpdateVoiceProfileRules() {
  FImage->UpdateVoiceProfileRule1(FProfiles->PRIProfiles().List().Displays());
  FImage->UpdateVoiceProfileRule2(FProfiles->R2Profiles().List().Displays());
}

void TfrmPCMInterfaces::CheckHeaderButtonState(TSelectionDrawGrid* grid) {
  if (!FImage || grid == sdgMap) return;
  if (grid == sdgVoice) UpdateVoiceProfileRules();
  // Gathers each row that has at least one selected cell, once and in ascending order. The columns
  // are then judged over all these rows together.
  std::vector<int> rows;
  for (int r = 1; r < grid->RowCount(); ++r)
    for (int c = 1; c < grid->ColCount(); ++c)
      if (grid->Selected(c, r)) {
        rows.push_back(r);
        break;
      }
  const QString table = grid == sdgPCM ? QStringLiteral("USAGE") : grid == sdgVoice ? QStringLiteral("VOICE") : QStringLiteral("DATA");
  const std::vector<bool> common = CommonValueColumns(*FImage, table, rows);
  // Grid column c shows the table's column at the image column's offset in it.
  const int first = FImage->Columns().TableFstCol(table);
  for (int c = 1; c < grid->ColCount(); ++c) {
    QToolButton* b = grid->HeaderButton(c);
    if (!b) continue;
    // A column that maps to nothing, or lies beyond the table's columns, falls outside the bounds,
    // and its button is hidden.
    const int at = ImageColumn(grid, c) - first;
    b->setVisible(at >= 0 && at < int(common.size()) && common[std::size_t(at)]);
  }
  grid->AdjustHeaderButtons();
}

void TfrmPCMInterfaces::CheckHeadersButtonState() {
  for (TSelectionDrawGrid* g : {sdgPCM, sdgVoice, sdgData}) CheckHeaderButtonState(g);
}

void TfrmPCMInterfaces::DoHeaderClick(TSelectionDrawGrid* grid, int col) {
  QToolButton* b = grid->HeaderButton(col);
  // Header clicks, double clicks on cells and their repeats all come through here, so a hidden or
  // disabled button blocks the change whichever way it was asked for.
  if (!b || b->isHidden() || !b->isEnabled() || !EditAllowed()) return;
  const int first = grid->FirstSelected(col);
  if (first < 1 || first >= grid->RowCount()) return;
  DetachCombo();
  const int ic = ImageColumn(grid, col);
  if (ic < 0) return;
  QString text;
  // With mixed values the first click gives all selected rows the value of the topmost one. Once
  // they agree, each click moves on to the next choice and wraps: with A, B and C, C is followed
  // by A. A value that is not among the choices starts again at the first.
  if (grid->AllSelectedTheSame(col)) {
    QStringList choices;
    if (ic == tci_VOICE_GROUP) choices = GroupNumbersOfRow(first);
    else FImage->GetChoices(first, ic, choices);
    if (choices.isEmpty()) return;
    const int at = int(choices.indexOf(FImage->GetRow(first).at(ic)));
    text = at < 0 ? choices.first() : choices.at((at + 1) % choices.size());
  } else {
    text = FImage->GetRow(first).at(ic);
  }
  SetColInSelected(grid, col, text);
  SetConfigurationChanged(true);
  ShowHideTabs();
}

void TfrmPCMInterfaces::PCMEnable(int row) {
  if (!EditAllowed() || !FImage->IsRowKosher(row) || row < 1) return;
  // Anything but YES counts as off, so the first click on such a cell enables the circuit.
  const bool enabling = FImage->GetRow(row).at(tci_PCM_ENABLED) != QLatin1String("YES");
  const int col = 1;  // the Enabled column
  if (!sdgPCM->Selected(col, row)) {
    sdgPCM->SelectCol(col, false);
    sdgPCM->SetSelected(col, row, true);
  }
  SetColInSelected(sdgPCM, col, enabling ? QStringLiteral("YES") : QStringLiteral("NO"));
  if (enabling) {
    FImage->SetDefaultProfile(row);
    if (BranchCircuit(row)) FImage->ChangeData(row, tci_VOICE_TYPE, QStringLiteral("ISDN"));
    // GetCircuitCountForGroups matches rows by this node name as well as the group number.
    // Clearing it when the circuit is disabled takes the row's slots out of its group's totals.
    FImage->ChangeData(row, tci_PCM_VelmNAME, FAdapter->SystemNameByObj(FAdapter->pcms(row - 1)));
  } else {
    FImage->ChangeData(row, tci_PCM_VelmNAME, QString());
  }
  SetConfigurationChanged(true);
  ShowHideTabs();
  RepaintGrids();
}

void TfrmPCMInterfaces::TypeClick(int tag) {
  // FLoading lets SetTypeRb run this for a user without the edit right, since showing the stored
  // type changes nothing.
  if (!EditAllowed() && !FLoading) return;
  // Set before the rows are changed, because the profile-rule hook reads it to decide whether R2
  // profiles apply.
  FImage->rbE1_Checked = tag == 1;
  const QString type = tag == 1 ? QStringLiteral("E1") : QStringLiteral("T1");
  for (int row = 1; row < FImage->RowCount(); ++row) FImage->ChangeData(row, tci_PCM_TYPE, type);
  if (!FLoading) SetConfigurationChanged(true);
  ShowHideColumns();
  ShowHideTabs();
  // Has to follow the loop: the number of map columns is read from the type in row 1, so an
  // earlier call would still lay out the old one.
  InvalidateMap();
  CalculateChannelsAndRates();
  CheckHeadersButtonState();
  RepaintGrids();
}

void TfrmPCMInterfaces::ShowHideColumns() {
  // The attenuation column is shown for T1 only.
  if (TVedavoGridColumn* c = VGColumn(vgAttenuation)) c->SetVisible(!rbE1->isChecked());
}

void TfrmPCMInterfaces::SetTypeRb() {
  // An unfiltered adapter is not asked for a type. The button already checked stays, and the image
  // is told about it.
  if (!FAdapter->Filtered()) {
    if (FImage) FImage->rbE1_Checked = rbE1->isChecked();
    return;
  }
  const bool e1 = FAdapter->CircuitType() == KDB_Circuits::PCMCircuitTypeEnum(1);
  QRadioButton* b = e1 ? rbE1 : rbT1;
  // The old value is put back at the end instead of false, because most callers are themselves
  // loading and rely on the flag after this returns.
  const bool wasLoading = FLoading;
  FLoading = true;
  // setChecked does not emit clicked, the signal TypeClick is connected to, so TypeClick is called
  // by hand. If the right button is already on, only the image needs telling.
  if (!b->isChecked()) {
    b->setChecked(true);
    TypeClick(e1 ? 1 : 0);
  } else {
    FImage->rbE1_Checked = e1;
  }
  FLoading = wasLoading;
  ShowHideColumns();
}

void TfrmPCMInterfaces::ShowHideTabs() {
  bool voice = false, data = false, map = false;
  for (int row = 1; FImage && row < FImage->RowCount(); ++row) {
    const QString s = FImage->GetRow(row).at(tci_PCM_SERVICE);
    // One circuit is enough to bring up a page. "Voice (fractional)" shows Voice and Map, "Data
    // (full)" shows Data alone, "Mixed" shows all three, and without circuits only Usage remains.
    voice |= s == QLatin1String("Voice (full)") || s == QLatin1String("Voice (fractional)") || s == QLatin1String("Mixed");
    data |= DataServices().contains(s);
    map |= s == QLatin1String("Voice (fractional)") || s == QLatin1String("Data (fractional)") || s == QLatin1String("Mixed");
  }
  pcPCMPages->setTabVisible(pcPCMPages->indexOf(tshVoice), voice);
  pcPCMPages->setTabVisible(pcPCMPages->indexOf(tshData), data);
  pcPCMPages->setTabVisible(pcPCMPages->indexOf(tshMap), map);
}

void TfrmPCMInterfaces::HideUnusedColumns() {
  // Two families of systems: those with a node tree that filters the circuits, and those without
  // tree and fax column. Another value throws, and as the constructor calls this, a new system
  // type must be added here before the window can open on it.
  switch (FAdapter->SystemType()) {
    case 1: case 3: case 6: case 7: case 9:
      FNodes->Follow();
      frameTVVelmSlaves->SetPSTNAdapter(FNodes.get());
      frameTVVelmSlaves->OnPSTNFilter = [this](QWidget*, int) {
        // The edits have to be copied to the circuits before Apply changes which circuits the
        // adapter presents. The rows of the old image would otherwise be written to the wrong ones
        // or lost.
        GetCircuitsFromForm();
        const bool changed = FConfigurationChanged;
        FNodes->Apply();
        FLoading = true;
        CreateImage();
        SetGridSizes(FAdapter->circuit_count());
        pvgVoiceGroup->UpdateRowCount();
        pnlType->setEnabled(FAdapter->Filtered() && FAdapter->circuit_count() > 0);
        SetTypeRb();
        FLoading = false;
        ShowHideTabs();
        InvalidateMap();
        CalculateChannelsAndRates();
        CheckHeadersButtonState();
        RepaintGrids();
        // Changing the filter is no edit, but earlier unsaved edits still count, so the flag is
        // put back as it was. It is assigned directly, as SetConfigurationChanged(true) would copy
        // the table and check everything again.
        FConfigurationChanged = changed;
        EnDisableEditControls();
      };
      break;
    case 2: case 8:
      frameTVVelmSlaves->hide();
      if (TVedavoGridColumn* c = VGColumn(vgOutFax)) c->SetVisible(false);
      break;
    default: throw std::logic_error("Unknown system type");
  }
}

void TfrmPCMInterfaces::RepaintGrids() {
  for (TSelectionDrawGrid* g : {sdgPCM, sdgVoice, sdgData, sdgMap}) g->viewport()->update();
  sgChanNRates->viewport()->update();
  pvgVoiceGroup->viewport()->update();
}

void TfrmPCMInterfaces::CheckSettingsBtn(int row) {
  if (row < 0) row = sdgVoice->Row();
  // 0 is ISDN, 2 is MFCR2 and 1 is neither, which hides the button. PRISettingsClick chooses the
  // profile list by this value, so the caption and the dialog that opens agree.
  FCurVoiceType = 1;
  if (FImage && FImage->IsRowKosher(row) && row >= 1) {
    const QString s = FImage->GetRow(row).at(tci_VOICE_TYPE);
    if (s == QLatin1String("ISDN")) FCurVoiceType = 0;
    else if (s == QLatin1String("MFCR2")) FCurVoiceType = 2;
  }
  btnPRISettings->setText(FCurVoiceType == 2 ? QStringLiteral("M&FR2 Settings") : QStringLiteral("&PRI Settings"));
  btnPRISettings->setVisible(pcPCMPages->currentWidget() == tshVoice && FCurVoiceType != 1);
}

void TfrmPCMInterfaces::PRISettingsClick() {
  const bool r2 = FCurVoiceType == 2;
  TProfileContainer& list = r2 ? static_cast<TProfileContainer&>(FProfiles->R2Profiles()) : FProfiles->PRIProfiles();
  TProfListHolder holder;
  if (r2) holder.MFR_Prof = dynamic_cast<KDB_MfR2::TR2UsrPrfList*>(&list.UserProfiles());
  else holder.PRI_Prof = dynamic_cast<KDB_Isdn::TPriUsrPrfList*>(&list.UserProfiles());
  // The dialog asks this before deleting. A profile that a circuit uses is kept; one without a
  // name cannot be referred to and may go.
  holder.can_del = [this](const TKDBObject& profile) {
    const QString* name = TdlgIDSNProfiles::NameOf(const_cast<TKDBObject*>(&profile));
    return !name || !FAdapter->IsProfileUsed(*name);
  };
  std::unique_ptr<TdlgIDSNProfiles> d(CreateProfilesDialog(this, r2 ? pm_MFR2 : pm_PCM, holder, EditAllowed()));
  if (qtvcl::DialogRunner::ExecModal(d.get()) != QDialog::Accepted || !d->AreISDNProfilesChanged()) return;
  if (r2) list.UserProfiles().Assign(*d->ChangedProfListHolder().MFR_Prof);
  else list.UserProfiles().Assign(*d->ChangedProfListHolder().PRI_Prof);
  // Rebuild has to run before the rules are renewed, since they are made from the list's displays.
  list.Rebuild();
  // The rows are derived again against the profiles as they are now: a renamed profile's new
  // display must be one the profile rules accept, or the rows would lose it.
  UpdateVoiceProfileRules();
  FImage->Load();
  CheckHeadersButtonState();
  sdgVoice->viewport()->update();
  SetConfigurationChanged(true);
}

void TfrmPCMInterfaces::GetCircuitsFromForm() {
  if (!FImage) return;
  // The type is stored only when the user could set it. With the panel disabled or no filter, the
  // buttons say nothing about the circuits and must not overwrite their type.
  if (pnlType->isEnabled() && FAdapter->Filtered()) {
    KDBAssert(rbT1->isChecked() || rbE1->isChecked(), "No T1 E1 checkboxes checked");
    FAdapter->SetCircuitType(KDB_Circuits::PCMCircuitTypeEnum(rbE1->isChecked() ? 1 : 0));
  }
  for (int row = 1; row < FImage->RowCount() && row - 1 < FAdapter->circuit_count(); ++row) {
    const TTableRow& r = FImage->GetRow(row);
    // Rows without a present circuit are passed over, so their records keep what they hold.
    if (r.at(tci_PCM_PRESENT) != QLatin1String("YES")) continue;
    TPCMCircuit* c = FAdapter->pcms(row - 1);
    // The circuit's number within its own node (rows of all nodes run on across the nodes).
    int position = row - 1;
    // Reduces the index in place. If the first node has 2 circuits, row 4 starts with position 3
    // and ends with 1 in the second node, and its pcmNo becomes 2.
    FAdapter->CalcNodeIdByCircuitIndex(position);
    if (PCMProvisioning::SetFromStrings(*c, r, FProfiles.get())) c->pcmNo = position + 1;
  }
}

void TfrmPCMInterfaces::SetConfigurationChanged(bool value) {
  FConfigurationChanged = value;
  // The copy has to come before UpdateErrors, whose check runs on the adapter's circuits and would
  // otherwise judge the state before the edit. With false nothing is copied, but the error list
  // and the controls are still renewed.
  if (value) {
    GetCircuitsFromForm();
    CheckInboundTS();
  }
  UpdateErrors();
}

void TfrmPCMInterfaces::EnDisableEditControls() {
  TBaseWizardForm::EnDisableEditControls();
  SetCaption(GetFormCaption(QStringLiteral("PCM Interfaces"), EditAllowed()));
  CheckSettingsBtn();
}

void TfrmPCMInterfaces::SetPermissions() {
  const bool edit = EditAllowed();
  // The pages are disabled and not the tab widget, so a user without the right can still switch
  // between them and read. Relogging in runs this again.
  for (QWidget* w : {tshUsage, tshVoice, tshData, tshMap}) w->setEnabled(edit);
  EnDisableEditControls();
}

void TfrmPCMInterfaces::UpdateErrors() {
  // The check comes first because the list, through OnGetErrors, and MaxErrorLevel both report
  // what it found. The icon on the Map tab shows the worst level while another page is open.
  FAdapter->CheckErrors(nullptr);
  elMapConflicts->UpdateList();
  const TErrorLevel level = FAdapter->MaxErrorLevel();
  pcPCMPages->setTabIcon(pcPCMPages->indexOf(tshMap), CommonGlyphIcon(ErrorLevelGlyph(level)));
  EnDisableEditControls();
}

void TfrmPCMInterfaces::CalculateChannelsAndRates() {
  // One entry per circuit, without the header, so circuit row r is found at r - 1. The max keeps
  // an image without rows from giving a negative size.
  ChannelCounts.assign(std::size_t(std::max(0, FImage ? FImage->RowCount() - 1 : 0)), 0);
  // The slot names start at M0, so the last is M23 for T1 and M31 for E1.
  const QString last = QStringLiteral("M%1").arg(MapSlotCount() - 1);
  for (int row = 1; FImage && row < FImage->RowCount(); ++row)
    ChannelCounts[std::size_t(row - 1)] = FImage->GetRowValueCount(row, QStringLiteral("M0"), last, QStringLiteral("V"));
  sgChanNRates->viewport()->update();
}

bool TfrmPCMInterfaces::InterpretMapKey(QChar key) {
  QChar k = key.toUpper();
  // Space works as N. Other keys, and all keys without the edit right, return false and go to the
  // grid's own handling, so navigation keeps working.
  if (k == QLatin1Char(' ')) k = QLatin1Char('N');
  if (!QStringLiteral("NVDI").contains(k) || !EditAllowed()) return false;
  const VelmGrid::TGridRect s = sdgMap->GetSelection();
  // The whole selected rectangle gets the letter. Starting at 1 at least keeps the header row and
  // the number column out when the selection touches them.
  for (int row = std::max(1, s.Top); row <= s.Bottom && row < FImage->RowCount(); ++row)
    for (int col = std::max(1, s.Left); col <= s.Right && col <= MapSlotCount(); ++col)
      FImage->ChangeData(row, tci_DATA_MAP0 + col - 1, QString(k));
  SetConfigurationChanged(true);
  sdgMap->viewport()->update();
  CalculateChannelsAndRates();
  pvgVoiceGroup->viewport()->update();
  return true;
}

void TfrmPCMInterfaces::MapDblClick(int col, int row) {
  if (row < 1 || col < 1 || !EditAllowed()) return;
  QStringList choices;
  if (!FImage->GetChoices(row, tci_DATA_MAP0 + col - 1, choices) || choices.isEmpty()) return;
  // Steps through the choices of the clicked slot and wraps after the last, as a header click
  // does. The result then goes to each selected row of that column.
  const int at = int(choices.indexOf(FImage->GetRow(row).at(tci_DATA_MAP0 + col - 1)));
  const QString next = at < 0 ? choices.first() : choices.at((at + 1) % choices.size());
  if (!sdgMap->Selected(col, row)) {
    sdgMap->SelectCol(col, false);
    sdgMap->SetSelected(col, row, true);
  }
  SetColInSelected(sdgMap, col, next);
  SetConfigurationChanged(true);
  // SetColInSelected recounts only after changes to some usage, voice and data columns; a map slot
  // is not among them, so the voice channels are counted here.
  CalculateChannelsAndRates();
}

// ---- voice groups ------------------------------------------------------------------------------------

int TfrmPCMInterfaces::GetCircuitCountForGroups(const PCMVoiceGroupRec& group, const QString& letters) {
  if (!FImage) return 0;
  const QString number = QString::number(group.groupNo);
  const QString node = FAdapter->SystemNameByObj(&group);
  const QString last = QStringLiteral("M%1").arg(MapSlotCount() - 1);
  int n = 0;
  for (int row = 1; row < FImage->RowCount(); ++row) {
    const TTableRow& r = FImage->GetRow(row);
    // Group numbers repeat from node to node, so the node name has to match as well. Without it,
    // group 1 of one node would also count the slots of group 1 of another.
    if (r.at(tci_VOICE_GROUP) != number || r.at(tci_PCM_VelmNAME) != node) continue;
    for (QChar l : letters) n += FImage->GetRowValueCount(row, QStringLiteral("M0"), last, QString(l));
  }
  return n;
}

void TfrmPCMInterfaces::CheckInboundTS() {
  bool changed = false;
  for (int i = 0; i < FAdapter->voice_group_count(); ++i) {
    PCMVoiceGroupRec* g = FAdapter->VoiceGroup(i);
    const int total = GetCircuitCountForGroups(*g, QStringLiteral("VI"));
    // An inbound group reserves all its slots, an outbound one none, and a bidirectional one keeps
    // what was typed. When a group with 24 slots, 10 reserved and 8 fax channels becomes Inbound,
    // the reservation rises to 24 and the fax channels drop to 0; as Outbound it gets 0 and keeps
    // the 8.
    const int expected = g->direction == KDB_Circuits::PSTNDirectionEnum::INBOUND    ? total
                         : g->direction == KDB_Circuits::PSTNDirectionEnum::OUTBOUND ? 0
                                                                                      : g->reservedIncomingTimeSlots;
    if (expected == g->reservedIncomingTimeSlots) continue;
    g->reservedIncomingTimeSlots = expected;
    g->outboundFaxChannels = std::max(0, std::min(g->outboundFaxChannels, total - expected));
    changed = true;
  }
  if (changed) pvgVoiceGroup->viewport()->update();
}

bool TfrmPCMInterfaces::CanGroupBeDeleted(const PCMVoiceGroupRec& g) {
  using namespace KDB_CallRouting;
  // The tests run from the circuit table to the dial plan, the emergency locations and the outside
  // plan. The first that finds the group shows its own message and ends the search. A plan that is
  // not loaded counts as not using it.
  const int node = TCommonPSTNAdapter::NodeIdByObj(&g);
  // Enabled circuits of the group's node as the table shows them, edits included.
  if (FImage && FImage->GetValueCountInColumn(tci_VOICE_GROUP, node, QString::number(g.groupNo)) > 0) {
    ShowError(QStringLiteral("Voice group can not be deleted because it contains circuits"));
    return false;
  }
  if (const TDialPlan* plan = GlobalDialPlan();
      plan && plan->IsVoiceGroupInUse(TRouteType::rtVoiceGroupPCM, g.groupNo, EndpointSet({etSource, etDestination}), node)) {
    ShowError(QStringLiteral("Voice group can not be deleted because it is used in Dial Plan"));
    return false;
  }
  if (const TLocations* l = GlobalLocations(); l && l->IsVoiceGroupInUse(TRouteType::rtVoiceGroupPCM, g.groupNo, node)) {
    ShowError(QStringLiteral("Voice group can not be deleted because it is used in Emergency plans"));
    return false;
  }
  if (const TOutsideDialPlan* o = GlobalOutside(); o && o->IsVoiceGroupInUse(TRouteType::rtVoiceGroupPCM, g.groupNo)) {
    ShowError(QStringLiteral("Voice group can not be deleted because it is used in outside plans"));
    return false;
  }
  return true;
}

void TfrmPCMInterfaces::AddVoiceGroup() {
  // An open editor belongs to a row of the present list, so it is closed before the list changes.
  pvgVoiceGroup->CancelEdit();
  if (!EditAllowed()) return;
  int node = -1;
  if (!SelectVelmSlaveNode(this, node)) return;
  TPCMConfiguration* config = FAdapter->pcm_config(node);
  if (!config) return;
  // A node can have as many groups as there are PCM interfaces: with 2 interfaces, the third group
  // is refused.
  const int limit = PSTNInterfaceCountByType(kPSTN_PCM);
  if (config->voiceGroups->Count() >= limit) {
    ShowErrorDlg(QStringLiteral("You cannot create more than %1 voice groups").arg(limit));
    return;
  }
  config->AddGroup();
  pvgVoiceGroup->UpdateRowCount();
  SetConfigurationChanged(true);
}

void TfrmPCMInterfaces::DeleteVoiceGroup() {
  pvgVoiceGroup->CancelEdit();
  if (!EditAllowed() || pvgVoiceGroup->DataRowCount() == 0) return;
  auto* g = static_cast<PCMVoiceGroupRec*>(pvgVoiceGroup->GetRowData(pvgVoiceGroup->DataRow()));
  if (!g || !CanGroupBeDeleted(*g)) return;
  // The record is gone after this, so g must not be used any more, and the grid, which keeps
  // record addresses as row data, is refreshed next.
  if (TPCMConfiguration* config = ConfigOfGroup(*g)) config->DeleteVoiceGroup(*g);
  pvgVoiceGroup->UpdateRowCount();
  SetConfigurationChanged(true);
}

bool TfrmPCMInterfaces::CheckGroupInUse() {
  using namespace KDB_CallRouting;
  for (int i = 0; i < FAdapter->voice_group_count(); ++i) {
    const PCMVoiceGroupRec* g = FAdapter->VoiceGroup(i);
    const TPCMConfiguration* config = ConfigOfGroup(*g);
    // Only groups without a circuit matter here, as a route into one would have no line to use.
    // The answer comes from the adapter's circuits, so the table must have been copied to them
    // before.
    if (!config || config->DoesGroupHaveCircuits(g->groupNo)) continue;
    const int node = TCommonPSTNAdapter::NodeIdByObj(g);
    if (const TLocations* l = GlobalLocations(); l && l->IsVoiceGroupInUse(TRouteType::rtVoiceGroupPCM, g->groupNo, node)) {
      ShowError(QStringLiteral("Group \"%1\" is used for emergency routing and cannot be left without circuits.").arg(g->name));
      return false;
    }
    if (const TDialPlan* plan = GlobalDialPlan();
        plan && plan->IsVoiceGroupInUse(TRouteType::rtVoiceGroupPCM, g->groupNo, EndpointSet({etSource, etDestination}), node)) {
      ShowError(QStringLiteral("Group \"%1\" is used in the dial plan and cannot be left without circuits.").arg(g->name));
      return false;
    }
  }
  return true;
}

bool TfrmPCMInterfaces::OutFaxOk(bool quiet) {
  // A quiet check asks no questions, and a model without fax has none to ask.
  if (quiet || !ThisModelSupportsFax()) return true;
  for (int i = 0; i < FAdapter->voice_group_count(); ++i) {
    const PCMVoiceGroupRec* g = FAdapter->VoiceGroup(i);
    const TPCMConfiguration* config = ConfigOfGroup(*g);
    if (!config || !config->DoesGroupHaveCircuits(g->groupNo)) continue;
    // The first group that can call out but has no fax channels raises the question, and the
    // answer settles it for the remaining ones. Groups without circuits were skipped above.
    if (g->direction != KDB_Circuits::PSTNDirectionEnum::INBOUND && g->outboundFaxChannels <= 0)
      return ShowQuestionDlg(QStringLiteral("Some of Voice Groups do not allow outbound fax.\r\nDo you want to continue and save the configuration?")) == mrYes;
  }
  return true;
}

bool TfrmPCMInterfaces::CheckDialPlan(bool quiet) {
  using namespace KDB_CallRouting;
  if (quiet) return true;
  QStringList names;
  const TDialPlan* plan = GlobalDialPlan();
  for (int i = 0; plan && i < FAdapter->voice_group_count(); ++i) {
    const PCMVoiceGroupRec* g = FAdapter->VoiceGroup(i);
    // Only use as a destination is asked for: calls cannot leave through an inbound group, while
    // its use as a source is in order.
    if (g->direction == KDB_Circuits::PSTNDirectionEnum::INBOUND &&
        plan->IsVoiceGroupInUse(TRouteType::rtVoiceGroupPCM, g->groupNo, EndpointSet({etDestination}), TCommonPSTNAdapter::NodeIdByObj(g)))
      names << QStringLiteral("\"%1\"").arg(g->name);
  }
  if (names.isEmpty()) return true;
  QString list = names.last();
  // Three names are joined as "A", "B" and "C", two with "and" alone.
  if (names.size() > 1) list = QStringList(names.mid(0, names.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
  const QString text = (names.size() == 1 ? QStringLiteral("Group %1 is %2") : QStringLiteral("Groups %1 are %2"))
                           .arg(list, QStringLiteral("used in the dial plan as destination, but configured as inbound.")) +
                       QStringLiteral("\r\nDo you want to continue and save the configuration?");
  return ShowQuestionDlg(text) == mrYes;
}

bool TfrmPCMInterfaces::CheckGroupNames() {
  const int n = FAdapter->voice_group_count();
  for (int i = 0; i < n; ++i) {
    const PCMVoiceGroupRec* g = FAdapter->VoiceGroup(i);
    QString error;
    if (g->name.isEmpty()) {
      error = QStringLiteral("Group name is empty");
    } else {
      // Each name is compared with the later ones only, which still covers each pair. The
      // comparison is case-sensitive and spans the groups of all nodes the adapter lists.
      for (int k = i + 1; k < n && error.isEmpty(); ++k)
        if (FAdapter->VoiceGroup(k)->name == g->name) error = QStringLiteral("Duplicate Group name");
    }
    if (error.isEmpty()) continue;
    // The offending group is brought into view where the Voice page can be shown; with the page
    // hidden the message has to do.
    if (pcPCMPages->isTabVisible(pcPCMPages->indexOf(tshVoice))) pcPCMPages->setCurrentWidget(tshVoice);
    pvgVoiceGroup->setFocus();
    const int row = pvgVoiceGroup->FindDataRow(const_cast<PCMVoiceGroupRec*>(g));
    if (row >= 0) pvgVoiceGroup->GoToDataCell(vgName, const_cast<PCMVoiceGroupRec*>(g), false);
    ShowError(error);
    return false;
  }
  return true;
}

bool TfrmPCMInterfaces::CheckTieLineGroupsFromDialTone() {
  using namespace KDB_CallRouting;
  const TOutsideDialPlan* outside = GlobalOutside();
  if (!outside) return true;
  const TRoute* sink = outside->def_routing()->default_sink();
  const PCMVoiceGroupRec* group = nullptr;
  auto find = [this](int node, int number) -> const PCMVoiceGroupRec* {
    // A default sink on a node the adapter does not have gives no group, and the check passes. A
    // direct PCM sink is looked up under node -1, a slave-group sink under the node named in it.
    if (!FAdapter->HasNode(node)) return nullptr;
    const TPCMConfiguration* c = FAdapter->pcm_config(node);
    for (int i = 0; c && i < c->voiceGroups->Count(); ++i)
      if (c->voiceGroups->GetItem(i)->groupNo == number) return c->voiceGroups->GetItem(i);
    return nullptr;
  };
  if (sink->Get_type() == TRouteType::rtVoiceGroupPCM) group = find(-1, sink->Getpcm_grp());
  else if (sink->Get_type() == TRouteType::rtSlaveGroup && sink->Getgrp() && sink->Getgrp()->_type == TRouteType::rtVoiceGroupPCM)
    group = find(sink->Getgrp()->slave_id, sink->Getgrp()->grp_id);
  // The warning concerns only a default sink that leads to a group which is not a tie line.
  if (!group || group->facility == KDB_Circuits::TrunkFacilityEnum::TIE_LINE) return true;
  const QString text =
      QStringLiteral("All calls with unrecognized DID number are being routed to trunk group \"%1\". If you change the facility of "
                     "this group to PSTN, the dial plan settings (see \"Outside\" of the Dial Plan) will be cleared.")
          .arg(group->name);
  if (VelmMessageDlg(text, mtWarning, mbOK | mbCancel, 0) != mrOk) {
    if (pcPCMPages->isTabVisible(pcPCMPages->indexOf(tshVoice))) pcPCMPages->setCurrentWidget(tshVoice);
    pvgVoiceGroup->setFocus();
    return false;
  }
  // The sink is changed on a clone of the outside plan and the clone is queued, so the shared
  // object behind GlobalOutside() is not altered here.
  std::unique_ptr<TOutsideDialPlan> copy(CallRoutingModule().Clone_outside());
  copy->def_routing()->default_sink()->Set_type(TRouteType::rtDefaultAA);
  const TransactionDescription t = StartTransaction();
  CallRoutingModule().QueueForUpdate(t, {copy.get()});
  CommitTransaction();
  return true;
}

bool TfrmPCMInterfaces::CheckData(bool quiet) {
  // A name or number still being typed is part of what is checked and stored.
  pvgVoiceGroup->SetEditorMode(false);
  DetachCombo();
  try {
    // The first check that fails ends the chain, so the user deals with one message at a time.
    // Quiet silences only the two questions about fax and inbound destinations; the others can
    // still refuse.
    if (!CheckGroupInUse() || !OutFaxOk(quiet) || !CheckDialPlan(quiet) || !CheckGroupNames() || !CheckTieLineGroupsFromDialTone())
      return false;
    // The limits on data circuits below do not apply to this system type.
    if (FAdapter->SystemType() == 2) return true;
    int data = 0;
    for (int row = 1; row < FImage->RowCount() && row - 1 < FAdapter->circuit_count(); ++row) {
      const TTableRow& r = FImage->GetRow(row);
      if (r.at(tci_PCM_ENABLED) != QLatin1String("YES") || !DataServices().contains(r.at(tci_PCM_SERVICE))) continue;
      // Counts enabled circuits with a data service, "Mixed" included. One on a branch node is
      // refused at once; the number is judged after the loop, where 1 passes and 2 do not.
      ++data;
      if (BranchCircuit(row)) {
        ShowError(QStringLiteral("Only PCM circuit of cluster's master can be used for data service."));
        return false;
      }
    }
    if (data >= 2) {
      ShowError(QStringLiteral("Only one PCM circuit per system can be used for data service."));
      return false;
    }
  } catch (const EKDBError& e) {
    ShowError(e.Message());
    return false;
  }
  return true;
}

void TfrmPCMInterfaces::SaveData(const TransactionDescription& transaction) {
  pvgVoiceGroup->SetEditorMode(false);
  DetachCombo();
  // The check below and the reboot test look at the adapter, so the table is copied to it first.
  GetCircuitsFromForm();
  if (!CheckData(true)) return;
  const bool restart = FAdapter->GetNeedRebootSystem() && !WizardMode();
  // The confirmation and the reboot are skipped in wizard mode and in the simulator; the data is
  // stored in either case.
  const bool real = restart && !Is_Simulator();
  if (real) {
    bool discarded = false;
    const QString target = FAdapter->NodeCount() > 0 ? QStringLiteral("system") : QString();
    if (!VelmGrid::IsRebootConfirmed(windowTitle(), target, [&] { discarded = true; })) {
      // Nothing is sent: the transaction Apply started must not stay open to hold this
      // session's later changes.
      AbandonTransaction();
      // Only a user who chose to discard gets the stored configuration back. Otherwise the edits
      // stay in the window and can be applied later.
      if (discarded) InitLoad();
      return;
    }
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    FAdapter->QueueForUpdate(transaction);
    FProfiles->QueueForUpdate(transaction);
    // In wizard mode the changes are only queued here, and the commit is left to whoever started
    // the transaction.
    if (!WizardMode()) CommitTransaction();
    // Reached only when queueing and commit went through. An exception skips it, so the edits
    // still count as unsaved and can be applied again. The reboot comes after the commit, so that
    // the systems start with the new data.
    SetConfigurationChanged(false);
    if (real) FAdapter->RebootingChangesSystems();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  QApplication::restoreOverrideCursor();
  EnDisableEditControls();
}

void TfrmPCMInterfaces::InitLoad() {
  // Both editors are closed before the load replaces the circuits and groups they stand on. Edits
  // not yet applied are dropped.
  DetachCombo();
  pvgVoiceGroup->CancelEdit();
  FLoading = true;
  try {
    FAdapter->LoadConfigs();
    FProfiles->LoadDefaults();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  SetGridSizes(FAdapter->circuit_count());
  pvgVoiceGroup->UpdateRowCount();
  CreateImage();
  SetTypeRb();
  FLoading = false;
  ShowHideTabs();
  InvalidateMap();
  RepaintGrids();
  CalculateChannelsAndRates();
  SetConfigurationChanged(false);
  CheckHeadersButtonState();
}

void TfrmPCMInterfaces::ReloadPCMConfig() {
  try {
    FAdapter->LoadConfigs();
    pvgVoiceGroup->UpdateRowCount();
    FProfiles->Rebuild();
    // The edits are gone with the load, and the flag has to say so before close() may be called
    // below.
    FConfigurationChanged = false;
    // Without PCM interfaces there is nothing left to configure, so the window closes instead of
    // showing empty grids.
    if (PSTNInterfaceCountByType(kPSTN_PCM) == 0) {
      close();
      return;
    }
    FLoading = true;
    CreateImage();
    SetGridSizes(FAdapter->circuit_count());
    SetTypeRb();
    FLoading = false;
    ShowHideTabs();
    DetachCombo();
    SetConfigurationChanged(false);
    CalculateChannelsAndRates();
    CheckHeadersButtonState();
    RepaintGrids();
  } catch (const EVelmDllException& e) {
    // The exception may have come while the flag was set. Left on, it would let TypeClick pass
    // without the edit right and without marking a change.
    FLoading = false;
    ShowDLLException(e);
  }
}

bool TfrmPCMInterfaces::event(QEvent* e) {
  if (e->type() != qtvcl::BusMessageEvent::EventType()) return TBaseWizardForm::event(e);
  const qtvcl::BusMessage& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
  switch (m.Msg) {
    case VELM_ADMIN_DISPATH_RECONNECT: ReloadPCMConfig(); break;
    case kPCMConfigurationChange:
      // Posted after every stored change of the PCM configuration, also one that reaches this
      // window before the outside-change notice: the reload drops unapplied edits, so say so.
      PSTNApply::ReloadAfterExternalChange(FConfigurationChanged, QStringLiteral("PCM"), [this] { ReloadPCMConfig(); });
      break;
    // The user who is logged in now may have other rights, so the pages and the caption are set
    // again; the data stays.
    case VELM_ADMIN_RELOGIN: SetPermissions(); break;
    case VELM_EXT_CHANGE_NOTIFICATION:
      if (PSTNApply::IsExternalChange(m, 1u))  // the PCM kind
        PSTNApply::ReloadAfterExternalChange(FConfigurationChanged, QStringLiteral("PCM"), [this] { ReloadPCMConfig(); });
      break;
    default: break;
  }
  // Bus messages end here, including those without a case; only other events reach the base class.
  return true;
}

// ---- the UI-test wrapper ---------------------------------------------------------------------------

namespace {

// The position of a name is its grid column: "Line" gives 3. These are names for test scripts and
// differ from the captions in places, such as "Allocation" for "B-channel allocation", so a column
// moved in a grid has to be moved here too.
const QStringList kPCMWrapUsage = {QStringLiteral("Tabs"), QStringLiteral("Enabled"), QStringLiteral("Frame"),
                                   QStringLiteral("Line"), QStringLiteral("Service")};
const QStringList kPCMWrapVoice = {QStringLiteral("VoiceTabs"), QStringLiteral("Signalling"), QStringLiteral("Protocol"),
                                   QStringLiteral("Side"), QStringLiteral("Allocation"), QStringLiteral("Group"),
                                   QStringLiteral("Profile")};
// Ends at the fax channels, so the Record Calls column cannot be reached through these names.
const QStringList kPCMWrapGroups = {QStringLiteral("GroupNum"), QStringLiteral("Name"), QStringLiteral("Facility"),
                                    QStringLiteral("Attenuation"), QStringLiteral("Direction"), QStringLiteral("TotalTS"),
                                    QStringLiteral("InboundTS"), QStringLiteral("OutboundFax")};

class TUTPCMWrapper : public TUTCFormWrapper {
public:
  explicit TUTPCMWrapper(QWidget* control) : TUTCFormWrapper(control), F(UTCCast<TfrmPCMInterfaces>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTPCMWrapper(control); }

  int UTCCommand() override {
    if (!F) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Apply")) return SimpleButton(F->bApply);
    if (c == QLatin1String("Close")) return SimpleButton(F->WizardMode() ? F->bWizardCloseCancel : F->bCloseCancel);
    const QList<QWidget*> pages = {F->tshUsage, F->tshVoice, F->tshData, F->tshMap};
    const QStringList names = {QStringLiteral("Usage"), QStringLiteral("Voice"), QStringLiteral("Data"), QStringLiteral("Map")};
    if (const int p = int(names.indexOf(c)); p >= 0) {
      F->pcPCMPages->setCurrentWidget(pages.at(p));
      return 0;
    }
    if (c == QLatin1String("T1")) return SelectRadioButton(F->rbT1);
    if (c == QLatin1String("E1")) return SelectRadioButton(F->rbE1);
    if (c == QLatin1String("Add") || c == QLatin1String("Delete")) {
      F->pvgVoiceGroup->setFocus();
      SimpleAction(c == QLatin1String("Add") ? F->aAddVG : F->aDelVG);
      return 0;
    }
    // Both commands press the same button, whose dialog depends on the current row's signalling;
    // they differ in the dialog class they name.
    if (c == QLatin1String("PRISettings")) return ModalButton(F->btnPRISettings, QStringLiteral("TdlgIDSNProfiles"));
    if (c == QLatin1String("MFRSettings")) return ModalButton(F->btnPRISettings, QStringLiteral("TdlgMFR2Profiles"));
    return -1;
  }

  QString UTCGet() override {
    if (!F) return QStringLiteral("Error!!!");
    const QString n = CmdName();
    if (n == QLatin1String("TabVoiceVisible"))
      return F->pcPCMPages->isTabVisible(F->pcPCMPages->indexOf(F->tshVoice)) ? QStringLiteral("True") : QStringLiteral("False");
    if (n == QLatin1String("TabDataVisible"))
      return F->pcPCMPages->isTabVisible(F->pcPCMPages->indexOf(F->tshData)) ? QStringLiteral("True") : QStringLiteral("False");
    if (n == QLatin1String("ApplyStatus")) return F->bApply->isEnabled() ? QStringLiteral("True") : QStringLiteral("False");
    // Grid names are known here and give empty text, not the error text; their cells are read
    // through UTCTableGet.
    if (QStringList{QStringLiteral("UsageGrid"), QStringLiteral("VoiceGrid"), QStringLiteral("GroupsGrid"),
                    QStringLiteral("DataGrid"), QStringLiteral("MapGrid")}.contains(n))
      return QString();
    return QStringLiteral("Error!!!");
  }

  bool UTCTableFind() override {
    if (!F) return false;
    const QString n = CmdName();
    bool ok = false;
    // P2 is a row number for the circuit grids but a column name for "GroupsGrid", so ok is tested
    // only where a number is needed.
    const int row = P2().toInt(&ok);
    if (n == QLatin1String("UsageGrid") || n == QLatin1String("VoiceGrid")) {
      TSelectionDrawGrid* g = n == QLatin1String("UsageGrid") ? F->sdgPCM : F->sdgVoice;
      if (!ok || row < 0 || row >= g->RowCount()) return false;
      g->setFocus();
      g->SetRow(row);
      g->SelectRow(row, true);
      return true;
    }
    if (n == QLatin1String("GroupsGrid")) {
      const int col = int(kPCMWrapGroups.indexOf(P2()));
      return col >= 0 && PvGridFindRow(F->pvgVoiceGroup, col, P3()) >= 0;
    }
    if (n == QLatin1String("MapGrid")) {
      if (!ok || row < 0 || row >= F->sdgMap->RowCount()) return false;
      F->sdgMap->SetRow(row);
      return true;
    }
    return false;
  }

  QString UTCTableGet() override {
    if (!F) return {};
    const QString n = CmdName();
    if (n == QLatin1String("UsageGrid") || n == QLatin1String("VoiceGrid")) {
      TSelectionDrawGrid* g = n == QLatin1String("UsageGrid") ? F->sdgPCM : F->sdgVoice;
      const int col = int((n == QLatin1String("UsageGrid") ? kPCMWrapUsage : kPCMWrapVoice).indexOf(P2()));
      return col < 0 ? QString() : F->CellText(g, col, g->Row());
    }
    if (n == QLatin1String("MapGrid")) {
      bool ok = false;
      const int col = P2().toInt(&ok);
      return ok ? F->CellText(F->sdgMap, col, F->sdgMap->Row()) : QString();
    }
    if (n == QLatin1String("GroupsGrid")) {
      const int col = int(kPCMWrapGroups.indexOf(P2()));
      if (col < 0 || F->pvgVoiceGroup->DataRowCount() == 0) return {};
      return PvGridGetText(F->pvgVoiceGroup, col, F->pvgVoiceGroup->DataRow());
    }
    return {};
  }

  bool UTCTableSet() override {
    if (!F) return false;
    const QString n = CmdName();
    if (n == QLatin1String("UsageGrid") || n == QLatin1String("VoiceGrid")) {
      const bool usage = n == QLatin1String("UsageGrid");
      TSelectionDrawGrid* g = usage ? F->sdgPCM : F->sdgVoice;
      const int col = int((usage ? kPCMWrapUsage : kPCMWrapVoice).indexOf(P2()));
      if (col < 0) return false;
      // Enabled is toggled as by a click, and P3 is not looked at.
      if (usage && col == 1) {
        F->PCMEnable(g->Row());
        return true;
      }
      QString text = P3();
      // The script gives a protocol by its name while the combo lists displays, so it is
      // translated with the list for the circuit type and signalling of the row. An unknown name
      // gives empty text, which Choose refuses.
      if (!usage && col == 2) {
        const QString signalling = F->CellText(g, 1, g->Row());
        const int voice = signalling == QLatin1String("CAS") ? kVoiceCas : signalling == QLatin1String("ISDN") ? kVoiceIsdn : kVoiceMFR2;
        const TPSTNProtocolList& list = PSTNProtocols().PCMProtocols(F->rbT1->isChecked() ? kCircuitT1 : kCircuitE1, voice);
        text = list.IndexByName(P3()) >= 0 ? list.Name2Display(P3()) : QString();
      }
      return Choose(g, col, g->Row(), text);
    }
    if (n == QLatin1String("GroupsGrid")) {
      const int col = int(kPCMWrapGroups.indexOf(P2()));
      if (col < 0) return false;
      F->pvgVoiceGroup->CancelEdit();
      PvGridSetText(F->pvgVoiceGroup, col, F->pvgVoiceGroup->DataRow(), P3());
      return true;
    }
    if (n == QLatin1String("MapGrid")) {
      const int col = TUTCGenericWrapper::ToInteger(P2()), row = TUTCGenericWrapper::ToInteger(P3());
      F->sdgMap->SetCol(col);
      F->sdgMap->SetRow(row);
      // Read before MapDblClick, which selects the cell itself. The result tells whether moving to
      // the cell had already selected it.
      const bool selected = F->sdgMap->Selected(col, row);
      F->MapDblClick(col, row);
      F->sdgMap->viewport()->update();
      return selected;
    }
    return false;
  }

private:
  // The choice of a text as a user makes it: the combo attached to the cell, the item chosen.
  bool Choose(TSelectionDrawGrid* g, int col, int row, const QString& text) {
    F->PrepareAndAttachCombo(g, col, row);
    // PrepareAndAttachCombo leaves the combo hidden for a cell that cannot be changed, so its
    // visibility is the test. The text is then matched as a whole, ignoring case.
    if (!F->WizardCombo->isVisible()) return false;
    const int i = F->WizardCombo->findText(text, Qt::MatchFixedString);
    if (text.isEmpty() || i < 0) return false;
    F->WizardCombo->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, so the handler a user's choice would trigger is
    // called directly.
    F->ComboChosen(F->WizardCombo->itemText(i));
    return true;
  }
  TfrmPCMInterfaces* F;
};

}  // namespace

void RegisterPCMInterfacesForm() {
  static bool done = false;
  if (done) return;
  done = true;
  // This entry ignores the owner it is offered and creates a window without a parent; the modal
  // one below passes the owner on.
  TWindowRegistry::Register(QStringLiteral("TfrmPCMInterfaces"), [](QWidget*) { return new TfrmPCMInterfaces; });
  TWindowRegistry::Register(QStringLiteral("TfrmPCMInterfacesModal"), [](QWidget* owner) { return new TfrmPCMInterfacesModal(owner); });
  RegisterFormWrapper(&TfrmPCMInterfaces::staticMetaObject, &TUTPCMWrapper::Create);
}
