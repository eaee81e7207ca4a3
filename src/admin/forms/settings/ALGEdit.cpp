/*
 * Shows the border controller configuration in two tabs, a grid of networks and a triangular grid
 * of RTP links, and saves it. The window works on its own copy, FALGConfig: Load fills it from the
 * stored configuration, the controls write into it, and UpdateState compares it with the stored
 * one to set the modified flag and the buttons. Apply checks the copy, commits it together with
 * the policy for untrusted networks, passes address and port changes on to the device profiles,
 * and loads again. FSilentMode keeps the controls' signals from counting as edits while Load fills
 * them. A wrapper at the end lets UI tests drive the same controls by name.
 */
#include "ALGEdit.h"

#include "ALGConfig.h"
#include "ExtPorts.h"
#include "common/DrawTools.h"
#include "common/IPDomainUtils.h"
#include "common/Tools.h"
#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "core/DBMgrConnection.h"
#include "core/DeviceProfileSweeps.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/MessageDlg.h"
#include "core/VelmExceptions.h"
#include "core/WindowRegistry.h"
#include "grid/DrawGrids.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridCellAttributes.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VelmIPAddress.h"
#include "kdb/modules/GlobalSettings.h"
#include "qtvcl/MessageBus.h"
#include "utc/UTCWrapper.h"

#include <QAction>
#include <algorithm>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace KDB_Network;
using namespace VelmGrid;

namespace {

constexpr int kRightALG = 53;  // artALG
// Has to stay equal to kAlgVelmcpPMapIP in ALGConfig.cpp, which reports changes of the same
// parameter.
constexpr std::int32_t kAlgEditPMapIPParam = 5;  // the device profiles' public-address parameter
// The order matters: TALGMediator::Disabled takes every tag from algPublicIP upwards as a port
// mapping column, so a new column that does not depend on mapping belongs before it.
enum : int {
  algAddress = 0, algNml = 1, algMask = 2, algTrusted = 3, algPortMapping = 4, algPublicIP = 5, algSipPort = 6,
  algRtpStart = 7, algRtpEnd = 8
};

QPushButton* AlgButton(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  return b;
}

QString NetworkHeader(const RTP_SBC_Network* n) {
  return QStringLiteral("%1/%2").arg(NumIpAddrToString(n->networkIPAddress)).arg(n->nml);
}

// A cell that is not used: a 30 % shade of the window colour with a diagonal hatch over it.
QColor AlgUnusedShade(const QWidget* grid) { return ShadeColor(grid->palette().color(QPalette::Window), 30); }

void AlgDrawUnusedCell(QPainter* p, const QWidget* grid, const QRect& rect) {
  if (!p) return;
  const QColor shade = AlgUnusedShade(grid);
  // The clip, the pen and the fill are local to this cell; without the restore they would carry
  // over to whatever the grid draws next.
  p->save();
  p->setClipRect(rect);
  p->fillRect(rect, shade);
  p->setPen(shade.darker(125));
  // Each line rises to the right by the height of the cell, so the first one starts a full height
  // left of the cell. In a cell 20 high at x = 100 the lines start at 80, 86, 92 and so on, and
  // the clip cuts off what falls outside.
  for (int x = rect.left() - rect.height(); x < rect.right(); x += 6) p->drawLine(x, rect.bottom(), x + rect.height(), rect.top());
  p->restore();
}

// A dotted address, else false.
bool AlgParseIPv4(const QString& text, std::uint32_t& ip) {
  // ip is written only when the text is valid, so a caller's value survives bad input.
  const QString t = text.trimmed();
  if (!IsValidIP(t)) return false;
  ip = StringToNumIpAddr(t);
  return true;
}

}  // namespace

// ---- the networks grid ---------------------------------------------------------------------------

class TALGMediator : public TVedavoGridMediator {
public:
  // The window owns the mediator through FMediator, so F is a plain back pointer and is not freed
  // here.
  explicit TALGMediator(TfrmALGEdit* form) : F(form) {}
  int GetRootChildrenCount(TVedavoGrid*) override { return F->Config().networks->Count(); }
  void GetRootChild(TVedavoGrid*, int childIndex, TVedavoGridRowInfo& info) override {
    // The row's data is the network object itself, and the other callbacks cast it back. After a
    // network is added or deleted, RefreshNetworkGrid has to run so that the grid asks for its
    // rows again.
    info.Data = F->Config().networks->GetItem(childIndex);
  }
  // The end of the external range can't be edited in any row, as it follows from the start. The
  // public address, SIP port and range start are open only while the row's port mapping is on.
  static bool Disabled(const RTP_SBC_Network* n, int colTag) {
    if (colTag == algRtpEnd) return true;
    return !n->pmap_is_enabled && colTag >= algPublicIP;
  }
  QVariant GetCellValue(TVedavoGrid*, int colTag, TRowData row, TGetCellValuePurpose) override {
    auto* n = static_cast<RTP_SBC_Network*>(row);
    // A disabled cell shows no text, with one exception: the range end of a mapped network is
    // locked but still displayed.
    if (Disabled(n, colTag) && !(colTag == algRtpEnd && n->pmap_is_enabled)) return QString();
    switch (colTag) {
      case algAddress: return NumIpAddrToString(n->networkIPAddress);
      case algNml: return QString::number(n->nml);
      case algMask: return NumIpAddrToString(NML2SubnetMask(n->nml));
      case algTrusted: return n->trusted_network;
      case algPortMapping: return n->pmap_is_enabled;
      case algPublicIP: return NumIpAddrToString(n->pmap_ip);
      case algSipPort: return QString::number(n->pmap_sip_port);
      case algRtpStart: return QString::number(n->pmap_rtp_start_port);
      case algRtpEnd: return QString::number(n->pmap_rtp_stop_port);
      default: return QString();
    }
  }
  // A case that returns leaves the network as it was and reports nothing; a case that breaks has
  // stored a value and reaches DataChanged at the end.
  void SetCellValue(TVedavoGrid*, int colTag, TRowData row, const QVariant& value) override {
    if (!F->CanEdit()) return;
    auto* n = static_cast<RTP_SBC_Network*>(row);
    if (Disabled(n, colTag)) return;
    const QString text = value.toString();
    std::uint32_t ip = 0;
    bool ok = false;
    switch (colTag) {
      case algAddress:
        if (!AlgParseIPv4(text, ip)) {
          ShowErrorDlg(QStringLiteral("\"%1\" is not a valid IP address.").arg(text));
          return;
        }
        n->networkIPAddress = ip;
        break;
      case algNml: {
        int nml = 0;
        if (text.trimmed() == QString::number(n->nml)) return;  // left unchanged (the default network's 0)
        if (!ParseNml(text, nml)) {
          ShowErrorDlg(QLatin1String(kNmlRangeMessage));
          return;
        }
        n->nml = nml;
        break;
      }
      case algTrusted: n->trusted_network = value.toBool(); break;
      // Switching mapping on may also fill in the SIP port and the RTP range, so the whole row can
      // change and not just this cell.
      case algPortMapping: SetPortMapping(*n, value.toBool(), F->MaxALGSessions()); break;
      case algPublicIP:
        if (!AlgParseIPv4(text, ip)) {
          ShowErrorDlg(QStringLiteral("\"%1\" is not a valid IP address.").arg(text));
          return;
        }
        n->pmap_ip = ip;
        break;
      case algSipPort: {
        const int p = text.toInt(&ok);
        if (!ok) return;
        // Out of range numbers are moved to the nearest limit without a message: 80 becomes 1024
        // and 70000 becomes 65535. Text that is no number is dropped.
        n->pmap_sip_port = std::uint16_t(qBound(1024, p, 65535));
        break;
      }
      case algRtpStart: {
        const int p = text.toInt(&ok);
        if (!ok) return;
        n->pmap_rtp_start_port = std::uint16_t(qBound(1024, p, 65535));
        // The end has to follow each change of the start: with 240 sessions, 2000 gives 2959. A
        // start of 65535 wraps to 958, which is accepted here and refused by CheckALGConfig at
        // Apply.
        n->pmap_rtp_stop_port = CalcRTPEndPort(n->pmap_rtp_start_port, F->MaxALGSessions());
        break;
      }
      default: return;
    }
    F->DataChanged();
  }
  void SetCellEditType(TVedavoGrid*, int colTag, TRowData row, TEditType& editType) override {
    // Starts from no editor, so read-only windows, locked cells and the mask, which is derived
    // from the NML, need no case of their own.
    editType = TEditType::etNone;
    auto* n = static_cast<RTP_SBC_Network*>(row);
    if (!F->CanEdit() || Disabled(n, colTag) || colTag == algMask) return;
    if (colTag == algTrusted || colTag == algPortMapping) editType = TEditType::etCheckBox;
    else if (colTag == algAddress || colTag == algPublicIP) editType = TEditType::etCustom;
    else if (colTag == algSipPort || colTag == algRtpStart) editType = TEditType::etSpinEdit;
    else editType = TEditType::etDefaultEdit;
  }
  // Addresses through an address editor, ports through a spin edit of 1024..65535.
  void SetCellEditControl(TVedavoGrid*, int colTag, TRowData, TEditType, QWidget*& editControl) override {
    if (colTag == algAddress || colTag == algPublicIP) {
      // One address editor is created on first use and then serves both address columns. The
      // window is its parent and deletes it.
      if (!FAddress) {
        FAddress = new TCustomVelmIPAddress(F);
        FAddress->setObjectName(QStringLiteral("ipaCellAddress"));
        FAddress->hide();
      }
      editControl = FAddress;
    } else if (colTag == algSipPort || colTag == algRtpStart) {
      if (!FPort) {
        FPort = new QSpinBox(F);
        FPort->setObjectName(QStringLiteral("seCellPort"));
        FPort->setRange(1024, 65535);
        FPort->hide();
      }
      editControl = FPort;
    }
  }
  // Loads the shared address editor with the text of the cell being opened, so nothing of the
  // previously edited cell remains in it.
  void GetCustomEditorCellValue(TVedavoGrid* grid, QWidget* editor, int colTag, TRowData row, QWidget*&) override {
    if (editor == FAddress) FAddress->SetText(GetCellValue(grid, colTag, row, TGetCellValuePurpose::gvForEdit).toString());
  }
  void SetCustomEditorCellValue(TVedavoGrid* grid, QWidget* editor, int colTag, TRowData row) override {
    // An unchanged address is not written back, so opening and closing the editor causes no
    // validation and no state update.
    if (editor == FAddress && FAddress->Text() != GetCellValue(grid, colTag, row, TGetCellValuePurpose::gvForEdit).toString())
      SetCellValue(grid, colTag, row, FAddress->Text());
  }
  void SetDataCellDrawAttributes(TVedavoGrid* grid, int colTag, TRowData row, TVedavoGridCellDrawState, TFont& font,
                                 TBrush& brush, TCellDrawAttributes&) override {
    auto* n = static_cast<RTP_SBC_Network*>(row);
    // The range end of a mapped network gets grey text on the normal background, while other
    // locked cells get the shade that the hatch is drawn over.
    if (colTag == algRtpEnd && n->pmap_is_enabled) font.Color = 0xFF6D6D6D;  // inactive caption text
    else if (Disabled(n, colTag)) brush.Color = AlgUnusedShade(grid).rgb();
  }
  // A disabled cell without text is hatched over its shade.
  void CustomDrawDataCell(TVedavoGrid* grid, int colTag, TRowData row, TVedavoGridCellDrawState, QRect&) override {
    auto* n = static_cast<RTP_SBC_Network*>(row);
    if (!Disabled(n, colTag) || (colTag == algRtpEnd && n->pmap_is_enabled)) return;
    // CellRect needs the column's position among the visible ones, which can differ from its tag.
    // A column that is not found gives -1 and the cell is not drawn.
    const int col = grid->Columns()->FindByTag(colTag) ? grid->Columns()->FindByTag(colTag)->VisibleIndex() : -1;
    const int dataRow = grid->FindDataRow(row);
    if (col < 0 || dataRow < 0) return;
    AlgDrawUnusedCell(grid->Canvas(), grid, grid->CellRect(col, grid->DataRowToGridRow(dataRow)));
  }

private:
  TfrmALGEdit* F;
  TCustomVelmIPAddress* FAddress = nullptr;
  QSpinBox* FPort = nullptr;
};

// ---- the window ------------------------------------------------------------------------------------

TfrmALGEdit::TfrmALGEdit(QWidget* parent)
    : QWidget(parent), FALGConfig(std::make_unique<RTP_SBC_Config>(nullptr)), FMediator(std::make_unique<TALGMediator>(this)) {
  // The order below matters at its end: the controls and their signals come first, then the edit
  // right, and Load last, since it fills the controls and sets the enabled state of buttons and
  // actions.
  setObjectName(QStringLiteral("frmALGEdit"));
  auto* v = new QVBoxLayout(this);
  pcALG = new QTabWidget(this);
  pcALG->setObjectName(QStringLiteral("pcALG"));
  v->addWidget(pcALG, 1);

  tsNetworks = new QWidget;
  tsNetworks->setObjectName(QStringLiteral("tsNetworks"));
  auto* nv = new QVBoxLayout(tsNetworks);
  auto* range = new QGroupBox(QStringLiteral("Session Border Controller RTP port range"), tsNetworks);
  auto* rl = new QHBoxLayout(range);
  seRTPStartPort = new QSpinBox(range);
  seRTPStartPort->setObjectName(QStringLiteral("seRTPStartPort"));
  // The spin accepts any 16-bit value, so a stored port below 1024 can be shown as it is. The
  // lower limit is enforced at Apply.
  seRTPStartPort->setRange(0, 65535);
  seRTPEndPort = new QSpinBox(range);
  seRTPEndPort->setObjectName(QStringLiteral("seRTPEndPort"));
  seRTPEndPort->setRange(0, 65535);
  // The end port follows from the start port and the session limit, so the user can't type it.
  seRTPEndPort->setReadOnly(true);
  seRTPEndPort->setButtonSymbols(QAbstractSpinBox::NoButtons);
  rl->addWidget(new QLabel(QStringLiteral("Start port"), range));
  rl->addWidget(seRTPStartPort);
  rl->addSpacing(20);
  rl->addWidget(new QLabel(QStringLiteral("End port"), range));
  rl->addWidget(seRTPEndPort);
  rl->addStretch(1);
  nv->addWidget(range);
  auto* note = new QLabel(QStringLiteral("Configured SIP Servers and ITSPs are always treated as Trusted sources"), tsNetworks);
  nv->addWidget(note);
  rbAuthenticate = new QRadioButton(QStringLiteral("Authenticate all traffic from untrusted networks"), tsNetworks);
  rbAuthenticate->setObjectName(QStringLiteral("rbAuthenticate"));
  rbAuthenticate->setChecked(true);
  rbBlock = new QRadioButton(QStringLiteral("Block all traffic from untrusted networks"), tsNetworks);
  rbBlock->setObjectName(QStringLiteral("rbBlock"));
  nv->addWidget(rbAuthenticate);
  nv->addWidget(rbBlock);
  auto* networks = new QGroupBox(QStringLiteral("Networks"), tsNetworks);
  auto* gl = new QVBoxLayout(networks);
  pvgAddresses = new TVedavoGrid(networks);
  pvgAddresses->setObjectName(QStringLiteral("pvgAddresses"));
  const struct {
    int tag;
    const char* caption;
    int width;
  } columns[] = {{algAddress, "Network Address", 110}, {algNml, "NML", 40},          {algMask, "Mask", 100},
                 {algTrusted, "Trusted network", 60},   {algPortMapping, "Port Mapping", 60},
                 {algPublicIP, "Public IP", 100},       {algSipPort, "External SIP Port", 70},
                 {algRtpStart, "External RTP Port Range Starting", 90},
                 {algRtpEnd, "External RTP Port Range Ending", 90}};
  pvgAddresses->SetColumnsCount(9);
  // Temporary tags 100 to 108 keep clear of the final tags 0 to 8, so no two columns share a tag
  // while the loop below assigns the final ones one by one.
  for (int i = 0; i < 9; ++i) pvgAddresses->Columns()->AllItems(i)->SetTag(100 + i);
  // Long captions wrap at their blanks; each column is at least as wide as its longest word, and
  // the header row grows to the lines of the longest caption.
  for (int i = 0; i < 9; ++i) {
    auto* c = pvgAddresses->Columns()->AllItems(i);
    c->SetTag(columns[i].tag);
    VelmGrid::TCellAttributes* header = c->HeaderAttributes();
    header->SetWordWrap(true);
    header->SetAutoCalcHeight(true);
    const QString caption = QLatin1String(columns[i].caption);
    const QFontMetrics fm(header->ResolvedFont().Font);
    int word = 0;
    // Wrapping happens at blanks only, so the longest single word sets the least usable width. For
    // "External SIP Port" that is one word's width plus the margins, or 70 if that is more.
    for (const QString& w : caption.split(QLatin1Char(' '), Qt::SkipEmptyParts)) word = std::max(word, fm.horizontalAdvance(w));
    c->SetHeaderCaption(caption);
    c->SetWidth(std::max(columns[i].width, word + header->TextMargins()->Left() + header->TextMargins()->Right() + 4));
  }
  pvgAddresses->SetOptionOn(VelmGrid::pvgEditing, true);
  pvgAddresses->SetMediator(FMediator.get());
  // The header's lines are counted again once the grid has its laid-out height.
  pvgAddresses->viewport()->installEventFilter(this);
  // Whether Add and Delete are available depends on the selected row, so they are worked out again
  // with each move.
  pvgAddresses->OnCurrentCellChanged = [this](TVedavoGrid*) { UpdateActions(); };
  gl->addWidget(pvgAddresses, 1);
  nv->addWidget(networks, 1);
  pcALG->addTab(tsNetworks, QStringLiteral("Networks"));

  tsRTPMapping = new QWidget;
  tsRTPMapping->setObjectName(QStringLiteral("tsRTPMapping"));
  auto* mv = new QVBoxLayout(tsRTPMapping);
  mv->addWidget(new QLabel(QStringLiteral("Route RTP via Session Border Controller for calls between selected network pairs"),
                           tsRTPMapping));
  sgRTPMapping = new TStringGrid(tsRTPMapping);
  sgRTPMapping->setObjectName(QStringLiteral("sgRTPMapping"));
  sgRTPMapping->SetDefaultColWidth(110);
  sgRTPMapping->viewport()->installEventFilter(this);
  // Runs for each cell of the mapping grid: heads are painted over completely, unused cells get
  // the hatch, and cells in use keep what the grid itself drew.
  sgRTPMapping->OnDrawCell = [this](QObject*, int col, int row, const QRect& rect, TGridDrawState) {
    QPainter* p = sgRTPMapping->Canvas();
    if (!p) return;
    if (col == 0 || row == 0) {
      // The networks' heads: bold and centred on the button face.
      p->save();
      p->fillRect(rect, QColor::fromRgb(clBtnFace));
      QFont bold = sgRTPMapping->font();
      bold.setBold(true);
      p->setFont(bold);
      p->setPen(QColor::fromRgb(clWindowText));
      p->drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignCenter | Qt::TextSingleLine, sgRTPMapping->Cells(col, row));
      p->restore();
    } else if (!IsUsedMappingCell(col, row)) {
      // Above the diagonal: not used, hatched over what the grid drew, text and all.
      AlgDrawUnusedCell(p, sgRTPMapping, rect);
    }
  };
  mv->addWidget(sgRTPMapping, 1);
  pcALG->addTab(tsRTPMapping, QStringLiteral("RTP Mapping"));

  auto* bottom = new QHBoxLayout;
  btSIPSettings = AlgButton(this, "btSIPSettings", QStringLiteral("SIP Settings"));
  btApply = AlgButton(this, "btApply", QStringLiteral("Apply"));
  btCancel = AlgButton(this, "btCancel", QStringLiteral("Close"));
  btCancel->setProperty("cancel", true);  // Escape presses it
  btHelp = AlgButton(this, "btHelp", QStringLiteral("Help"));
  bottom->addWidget(btSIPSettings);
  bottom->addStretch(1);
  bottom->addWidget(btApply);
  bottom->addWidget(btCancel);
  bottom->addWidget(btHelp);
  v->addLayout(bottom);

  aAdd = new QAction(QStringLiteral("&Add"), this);
  aAdd->setObjectName(QStringLiteral("aAdd"));
  aDelete = new QAction(QStringLiteral("&Delete"), this);
  aDelete->setObjectName(QStringLiteral("aDelete"));
  pvgAddresses->addAction(aAdd);
  pvgAddresses->addAction(aDelete);
  pvgAddresses->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(aAdd, &QAction::triggered, this, &TfrmALGEdit::AddNetwork);
  connect(aDelete, &QAction::triggered, this, &TfrmALGEdit::DeleteNetwork);
  connect(btApply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(btCancel, &QPushButton::clicked, this, &TfrmALGEdit::CancelClick);
  connect(btSIPSettings, &QPushButton::clicked, this, &TfrmALGEdit::OpenSIPSettings);
  // StartPortChanged also runs when code sets the value, so Load has to raise FSilentMode before
  // it does so.
  connect(seRTPStartPort, &QSpinBox::valueChanged, this, &TfrmALGEdit::StartPortChanged);
  for (QRadioButton* rb : {rbAuthenticate, rbBlock})
    connect(rb, &QRadioButton::clicked, this, [this] {
      // clicked comes from the user and not from setChecked, so filling the radio buttons in Load
      // does not arrive here.
      if (!FSilentMode) UpdateState();
    });
  // Edits in the networks grid do not touch the mapping grid, so its heads and marks are rebuilt
  // when its tab is opened.
  connect(pcALG, &QTabWidget::currentChanged, this, [this](int) {
    if (pcALG->currentWidget() == tsRTPMapping) RebuildMapping();
  });

  // The right is read once. FCanEdit then gates the grid's editors, the actions, Apply and the
  // mouse clicks in the mapping grid.
  FCanEdit = HasEditRight(kRightALG);
  setWindowTitle(GetFormCaption(QStringLiteral("Session Border Controller"), FCanEdit));
  if (!FCanEdit) {
    SetReadOnly(tsNetworks, true);
    rbAuthenticate->setEnabled(false);
    rbBlock->setEnabled(false);
  }
  // The button is of use only if the program has registered the window that it opens.
  btSIPSettings->setEnabled(TWindowRegistry::IsRegistered(QStringLiteral("TfrmSIPandRTP")));
  // The window deletes itself once a close is accepted, so whoever opens it must not keep a plain
  // pointer to it beyond that.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(820, 460);
  ReadFormPlacement(this, false);
  Load();
  qtvcl::MessageBus::RegisterWindow(this);
}

// The grid is a child widget and is deleted after this class's members, so it has to let go of the
// mediator before FMediator frees it.
TfrmALGEdit::~TfrmALGEdit() { pvgAddresses->SetMediator(nullptr); }

// Needed after any change in the number of networks; a repaint alone, as in DataChanged, is enough
// when only values changed.
void TfrmALGEdit::RefreshNetworkGrid() {
  pvgAddresses->UpdateRowCount();
  pvgAddresses->viewport()->update();
}

// Discards the edits and starts again from the stored configuration. It serves the first display,
// a cancel and the end of a successful Apply.
void TfrmALGEdit::Load() {
  FSilentMode = true;
  try {
    NetworkConfiguration().RefreshAll();
    FMaxALGSessions = GetHardwareLimit(QStringLiteral("SWR_MaxALG_Sessions"), kDefaultMaxALGSessions);
  } catch (const EVelmDllException& e) {
    // A failed refresh is reported and loading goes on with whatever configuration and session
    // limit are at hand, so the window still opens.
    ShowDLLException(e);
  }
  // A limit of 0 or less would give a range that ends before it starts, so the default of 240
  // sessions takes its place.
  if (FMaxALGSessions <= 0) FMaxALGSessions = kDefaultMaxALGSessions;
  if (const RTP_SBC_Config* stored = NetworkConfiguration().sbc()) FALGConfig->Assign(*stored);
  seRTPStartPort->setValue(FALGConfig->rtp_start_port);
  // The end shown is worked out from the current session limit and not taken from the stored end
  // port. FALGConfig keeps the stored one until the start port is edited.
  seRTPEndPort->setValue(CalcRTPEndPort(FALGConfig->rtp_start_port, FMaxALGSessions));
  const auto* sip = KDB_Settings::SettingsModule().sip();
  // The policy for untrusted networks belongs to the SIP settings, not to this configuration.
  // Without SIP settings, authentication is shown.
  const bool block = sip && sip->UntrustedNetworkPolicy == KDB_Settings::TUntrustedAuthPolicy::uapBlock;
  rbBlock->setChecked(block);
  rbAuthenticate->setChecked(!block);
  RefreshNetworkGrid();
  if (FALGConfig->networks->Count() > 0) pvgAddresses->SetDataRow(0);
  RebuildMapping();
  FSilentMode = false;
  // Runs after all controls are filled, since it reads the radio buttons as well as the
  // configuration.
  UpdateState();
}

// Writes both ends of the range into the copy and shows the new end. With 240 sessions a start of
// 10000 gives 10959, and a start of 0 gives 0.
void TfrmALGEdit::StartPortChanged(int value) {
  if (FSilentMode) return;
  FALGConfig->rtp_start_port = std::uint16_t(value);
  FALGConfig->rtp_stop_port = CalcRTPEndPort(std::uint16_t(value), FMaxALGSessions);
  seRTPEndPort->setValue(FALGConfig->rtp_stop_port);
  UpdateState();
}

// The mediator calls this after storing a cell. The repaint covers the whole grid because one cell
// can change others, as the NML does with the mask.
void TfrmALGEdit::DataChanged() {
  pvgAddresses->viewport()->update();
  UpdateState();
}

void TfrmALGEdit::UpdateState() {
  const RTP_SBC_Config* stored = NetworkConfiguration().sbc();
  const auto* sip = KDB_Settings::SettingsModule().sip();
  const bool storedBlock = sip && sip->UntrustedNetworkPolicy == KDB_Settings::TUntrustedAuthPolicy::uapBlock;
  // Without a stored configuration the window always counts as modified. The policy is compared
  // separately because FALGConfig does not hold it. Setting a value back to the stored one clears
  // the flag again.
  FIsModified = (stored ? !FALGConfig->Equals(*stored) : true) || rbBlock->isChecked() != storedBlock;
  btApply->setEnabled(FIsModified && FCanEdit);
  // The caption tells what CancelClick will do, since both depend on FIsModified.
  btCancel->setText(FIsModified ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
  UpdateActions();
}

void TfrmALGEdit::UpdateActions() {
  const int row = pvgAddresses->DataRow();
  const bool current = row >= 0 && row < FALGConfig->networks->Count();
  // Add needs a selected row, except in an empty list, where there is none to select.
  aAdd->setEnabled(FCanEdit && (current || FALGConfig->networks->Count() == 0));
  // A network with address 0 is the default network and can't be deleted. A newly added network
  // also has address 0, so Delete stays off for it until an address is entered.
  aDelete->setEnabled(FCanEdit && current && FALGConfig->networks->GetItem(row)->networkIPAddress != 0);
}

void TfrmALGEdit::AddNetwork() {
  // Checks the action's state again, so a direct call is held to the same conditions as the menu.
  if (!aAdd->isEnabled()) return;
  AddALGNetwork(*FALGConfig);
  RefreshNetworkGrid();
  pvgAddresses->SetDataRow(FALGConfig->networks->Count() - 1);
  UpdateState();
}

// Asks once in general and a second time if device profiles use the public address. Nothing is
// changed until both answers are in.
void TfrmALGEdit::DeleteNetwork() {
  if (!aDelete->isEnabled()) return;
  const int row = pvgAddresses->DataRow();
  if (ShowQuestionDlg(QStringLiteral("Are you sure you want to delete the %1?").arg(QStringLiteral("network"))) != mrYes)
    return;
  const RTP_SBC_Network* n = FALGConfig->networks->GetItem(row);
  const RTP_SBC_Config* stored = NetworkConfiguration().sbc();
  // The search goes through the stored networks because device profiles are compared with the
  // committed address, not with an unsaved edit. A network that was never stored or had no mapping
  // there skips this question.
  for (int i = 0; stored && i < stored->networks->Count(); ++i) {
    const RTP_SBC_Network* s = stored->networks->GetItem(i);
    if (s->id != n->id || !s->pmap_is_enabled) continue;
    QStringList names;
    try {
      if (DPMod_IsConfigParameterUsedByDeviceProfiles(kAlgEditPMapIPParam, NumIpAddrToString(s->pmap_ip), s->id, names)) {
        QStringList quoted;
        for (const QString& p : names) quoted << QLatin1Char('"') + p + QLatin1Char('"');
        const QString text =
            QStringLiteral("Network with Public IP %1 is in use by the following device profile(s):\r\n%2\r\n\r\n"
                           "Do you want to delete the network anyway?")
                .arg(QLatin1Char('\'') + NumIpAddrToString(s->pmap_ip) + QLatin1Char('\''), quoted.join(QStringLiteral(", ")));
        if (VelmMessageDlg(this, windowTitle(), text, mtWarning, mbYes | mbNo, 0) != mrYes) return;
      }
    } catch (const EVelmDllException& e) {
      // If the profiles can't be checked, the network is kept.
      ShowDLLException(e);
      return;
    }
    break;
  }
  DeleteALGNetwork(*FALGConfig, row);
  RefreshNetworkGrid();
  // The selection stays at the same position or moves to the new last row: deleting row 2 of three
  // networks leaves two, and qMin(2, 1) selects row 1.
  if (FALGConfig->networks->Count() > 0) pvgAddresses->SetDataRow(qMin(row, FALGConfig->networks->Count() - 1));
  // The deletion also removed links and shifted the later networks, so the rows and columns of the
  // mapping no longer match.
  RebuildMapping();
  UpdateState();
}

// Links have no direction, so one half of the square is enough. Column 2, row 3 is used and column
// 3, row 2 is not. The diagonal counts as used and stands for the link of a network to itself.
bool TfrmALGEdit::IsUsedMappingCell(int col, int row) const { return col > 0 && row > 0 && row >= col; }

void TfrmALGEdit::RebuildMapping() {
  const int n = FALGConfig->networks->Count();
  // Row 0 and column 0 hold the heads, so network i sits at row and column i + 1. With no networks
  // a single empty cell remains.
  sgRTPMapping->SetColCount(n + 1);
  sgRTPMapping->SetRowCount(n + 1);
  if (n > 0) {
    sgRTPMapping->SetFixedCols(1);
    sgRTPMapping->SetFixedRows(1);
  }
  sgRTPMapping->SetCells(0, 0, QString());
  for (int i = 0; i < n; ++i) {
    const QString h = NetworkHeader(FALGConfig->networks->GetItem(i));
    sgRTPMapping->SetCells(i + 1, 0, h);
    sgRTPMapping->SetCells(0, i + 1, h);
  }
  for (int c = 1; c <= n; ++c)
    for (int r = 1; r <= n; ++r) {
      // The mark is more than display: a click reads it back from the cell to decide the new
      // state, so the same two characters must be used here, in CheckRoute and in eventFilter.
      QString t;
      if (IsUsedMappingCell(c, r))
        t = HasRtpLink(*FALGConfig, FALGConfig->networks->GetItem(c - 1)->id, FALGConfig->networks->GetItem(r - 1)->id)
                ? QStringLiteral("\u2611")
                : QStringLiteral("\u2610");
      sgRTPMapping->SetCells(c, r, t);
    }
  sgRTPMapping->viewport()->update();
}

void TfrmALGEdit::CheckRoute(int col, int row, bool checked) {
  // Positions outside the grid, in the heads or in the unused half are ignored, so callers may
  // pass them unchecked.
  if (!IsUsedMappingCell(col, row) || col > FALGConfig->networks->Count() || row > FALGConfig->networks->Count()) return;
  SetRtpLink(*FALGConfig, FALGConfig->networks->GetItem(col - 1)->id, FALGConfig->networks->GetItem(row - 1)->id, checked);
  // Only this cell changes, so its mark is set directly without a rebuild of the grid.
  sgRTPMapping->SetCells(col, row, checked ? QStringLiteral("\u2611") : QStringLiteral("\u2610"));
  UpdateState();
}

// Starting each row at its column visits every pair once: three networks give six cells, three of
// them on the diagonal.
void TfrmALGEdit::CheckAllRoutes(bool checked) {
  const int n = FALGConfig->networks->Count();
  for (int c = 1; c <= n; ++c)
    for (int r = c; r <= n; ++r) CheckRoute(c, r, checked);
}

// Events are observed and then passed on, so both grids keep their own handling of mouse and size.
bool TfrmALGEdit::eventFilter(QObject* watched, QEvent* e) {
  if (watched == pvgAddresses->viewport()) {
    if (e->type() == QEvent::Show || e->type() == QEvent::Resize) pvgAddresses->AutoResizeHeaderRow();
    return QWidget::eventFilter(watched, e);
  }
  if (watched == sgRTPMapping->viewport()) {
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease) {
      auto* me = static_cast<QMouseEvent*>(e);
      if (me->button() == Qt::LeftButton) {
        const TGridCoord c = sgRTPMapping->MouseCoord(int(me->position().x()), int(me->position().y()));
        // A press only remembers its cell. The link is toggled on release, and only if that is
        // still the same cell, so dragging away cancels the click.
        if (e->type() == QEvent::MouseButtonPress) {
          FPressCol = c.X;
          FPressRow = c.Y;
        } else {
          if (FCanEdit && c.X == FPressCol && c.Y == FPressRow && IsUsedMappingCell(c.X, c.Y))
            CheckRoute(c.X, c.Y, sgRTPMapping->Cells(c.X, c.Y) != QStringLiteral("\u2611"));
          FPressCol = FPressRow = -1;
        }
      }
    } else if (e->type() == QEvent::MouseButtonDblClick) {
      // The second press of a double click arrives as this event. Clearing the remembered cell
      // keeps the release that follows from toggling again, so a double click changes the link
      // once.
      FPressCol = FPressRow = -1;
    }
  }
  return QWidget::eventFilter(watched, e);
}

bool TfrmALGEdit::Apply() {
  // An open cell edit is stored first.
  pvgAddresses->HideEditor();
  // This test must follow HideEditor, because storing the open cell may be what sets the modified
  // flag.
  if (!FCanEdit || !FIsModified) return false;
  TALGCheckError error;
  const bool ok = CheckALGConfig(
      *FALGConfig, seRTPStartPort->value(), seRTPEndPort->value(),
      [](int first, int last, QString& conflict) { return PortRangeIsKosher(first, last, VELM_SRV_ALG, conflict, {}); },
      error);
  // The grid is refreshed even after a failed check, since the check may already have reduced
  // addresses in the copy.
  RefreshNetworkGrid();
  if (!ok) {
    // The row number is still valid here because the list is reordered only after the check has
    // passed.
    if (error.Network >= 0) pvgAddresses->SetDataRow(error.Network);
    ShowErrorDlg(error.Message);
    return false;
  }
  // Comes after the check, so that error rows match what the user sees, and before the copy is
  // made, so that the default network is saved too.
  EnsureDefaultNetworkLast(*FALGConfig);
  try {
    TransactionDescription t = StartTransaction();
    try {
      // A copy is queued, so FALGConfig remains the window's own object and still holds the edits
      // if the transaction fails.
      std::unique_ptr<RTP_SBC_Config> copy(RTP_SBC_Config::CreateCopy(*FALGConfig, nullptr));
      NetworkConfiguration().QueueForUpdate(t, {copy.get()});
      // The policy goes into a clone of the SIP settings and into the same transaction, so the
      // networks and the policy are committed together.
      std::unique_ptr<KDB_Settings::TSIPSettings> sip(KDB_Settings::SettingsModule().Clone_sip());
      sip->UntrustedNetworkPolicy =
          rbBlock->isChecked() ? KDB_Settings::TUntrustedAuthPolicy::uapBlock : KDB_Settings::TUntrustedAuthPolicy::uapAuthenticate;
      KDB_Settings::SettingsModule().QueueForUpdate(t, {sip.get()});
    } catch (const EVelmDllException& e) {
      // Nothing of a half-queued change is stored: the transaction is dropped and the edits stay
      // for another Apply.
      AbandonTransaction();
      ShowDLLException(e);
      UpdateState();
      return false;
    }
    // The earlier values are copied before the commit, as ALGProfileChanges needs them to find
    // which public addresses and SIP ports have changed.
    std::unique_ptr<RTP_SBC_Config> old;
    if (const RTP_SBC_Config* stored = NetworkConfiguration().sbc()) old.reset(RTP_SBC_Config::CreateCopy(*stored, nullptr));
    CommitTransaction();
    if (old) {
      const std::vector<TDPConfigChange> changes = ALGProfileChanges(*old, *FALGConfig);
      // The profiles are updated only once the commit has gone through, so they do not follow a
      // configuration that was refused.
      if (!changes.empty()) DPMod_UpdateVelmConfigInAllDeviceProfiles(changes);
    }
  } catch (const EVelmDllException& e) {
    // The system refused the commit: the edits stay, and so does the modified state.
    ShowDLLException(e);
    UpdateState();
    return false;
  }
  // Loading again makes the stored state the new base for comparison, which clears the modified
  // flag.
  Load();
  return true;
}

void TfrmALGEdit::CancelClick() {
  if (!FIsModified) {
    close();
    return;
  }
  // With changes pending, the button does not close the window: once confirmed it drops the edits
  // and reloads.
  if (DiscardConfirmed()) Load();
}

void TfrmALGEdit::closeEvent(QCloseEvent* e) {
  pvgAddresses->HideEditor();  // an open cell edit counts as a change
  // Declining to discard keeps the window open with its edits; without changes there is no
  // question.
  if (FIsModified && !DiscardConfirmed()) {
    e->ignore();
    return;
  }
  QWidget::closeEvent(e);
}

void TfrmALGEdit::OpenSIPSettings() { TWindowRegistry::Invoke(QStringLiteral("TfrmSIPandRTP"), nullptr); }

// ---- the UI-test wrapper ---------------------------------------------------------------------------

namespace {

// Finding and setting share these names, so a test addresses the grid's columns alike in both.
const QStringList kAlgNetworkColumns = {QStringLiteral("IPAddress"), QStringLiteral("NML"), QStringLiteral("Mask"),
                                        QStringLiteral("AddressSpace")};

// Translates the named commands of UI tests into work on the window. Buttons and actions are
// triggered as a user would trigger them, so their enabled state counts, while links are set
// directly through CheckRoute and CheckAllRoutes.
class TUTCALGWrapper : public TUTCFormWrapper {
public:
  // F is null if the control is not this window, so each entry point tests it first and answers
  // with its own failure value.
  explicit TUTCALGWrapper(QWidget* control) : TUTCFormWrapper(control), F(UTCCast<TfrmALGEdit>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCALGWrapper(control); }

  // Returns 0 for a command that was recognized, even if the button or action was disabled and
  // nothing happened, and -1 for a name that is not handled.
  int UTCCommand() override {
    if (!F) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Apply")) {
      // Closing the cell editor first stores its value, which may be what enables the Apply button
      // tested next.
      F->pvgAddresses->HideEditor();
      if (F->btApply->isEnabled()) F->btApply->click();
      return 0;
    }
    if (c == QLatin1String("Close")) return SimpleButton(F->btCancel);
    if (c == QLatin1String("PublicToPrivate") || c == QLatin1String("PrivateToPublic")) return -1;
    if (c == QLatin1String("Add")) {
      F->aAdd->trigger();
      // Selects the last network even if the disabled action added none.
      if (F->Config().networks->Count() > 0) F->pvgAddresses->SetDataRow(F->Config().networks->Count() - 1);
      return 0;
    }
    if (c == QLatin1String("Delete")) return SimpleAction(F->aDelete);
    if (c == QLatin1String("Networks")) {
      F->pcALG->setCurrentWidget(F->tsNetworks);
      return 0;
    }
    if (c == QLatin1String("RTPMapping")) {
      F->pcALG->setCurrentWidget(F->tsRTPMapping);
      return 0;
    }
    if (c == QLatin1String("CheckAll")) {
      // Only "1" sets the links; any other parameter clears them all.
      F->CheckAllRoutes(P2() == QLatin1String("1"));
      return 0;
    }
    return -1;  // the window's own names only
  }

  bool UTCSet() override {
    if (!F) return false;
    const QString n = CmdName();
    QSpinBox* spin = n == QLatin1String("RTPStarting") ? F->seRTPStartPort
                     : n == QLatin1String("RTPEnding") ? F->seRTPEndPort
                                                       : nullptr;
    if (spin) {
      bool ok = false;
      const int v = P2().toInt(&ok);
      if (!ok) return false;
      spin->setValue(v);
      // setValue sends no signal when the value stays the same, so it is sent here to run the
      // handler in that case too.
      Q_EMIT spin->valueChanged(spin->value());
      // The spin limits its value, so a request for 70000 ends at 65535 and is reported as failed.
      return spin->value() == v;
    }
    if (n == QLatin1String("Networks")) return false;
    return TUTCFormWrapper::UTCSet();
  }

  QString UTCGet() override {
    if (!F) return QStringLiteral("Error!!!");
    const QString n = CmdName();
    if (n == QLatin1String("RTPStarting")) return F->seRTPStartPort->text();
    if (n == QLatin1String("RTPEnding")) return F->seRTPEndPort->text();
    if (n == QLatin1String("Networks")) {
      QStringList l;
      for (int i = 0; i < F->Config().networks->Count(); ++i)
        l << NumIpAddrToString(F->Config().networks->GetItem(i)->networkIPAddress);
      return l.join(QLatin1Char(' '));
    }
    return TUTCFormWrapper::UTCGet();
  }

  bool UTCTableFind() override {
    if (!F) return false;
    const QString table = CmdName();
    if (table.compare(QLatin1String("Networks"), Qt::CaseInsensitive) == 0)
      return DoPvTableFind(F->pvgAddresses, kAlgNetworkColumns);
    if (table.compare(QLatin1String("RTP Mapping"), Qt::CaseInsensitive) == 0) {
      bool ok = false;
      const int col = P2().toInt(&ok);
      if (!ok || col < 0 || col > F->sgRTPMapping->ColCount()) return false;
      return FindInStringGrid(F->sgRTPMapping);
    }
    return false;
  }

  bool UTCTableSet() override {
    if (!F) return false;
    const QString table = CmdName();
    if (table.compare(QLatin1String("Networks"), Qt::CaseInsensitive) == 0)
      return DoPvTableSet(F->pvgAddresses, kAlgNetworkColumns);
    if (table.compare(QLatin1String("RTP Mapping"), Qt::CaseInsensitive) == 0) {
      bool okCol = false, okVal = false;
      const int col = P2().toInt(&okCol);
      const int val = P3().toInt(&okVal);
      if (!okCol || !okVal || col < 0 || val < 0) return false;
      // The column comes from the test, but the row is the mapping grid's current one, so it has
      // to be selected beforehand. Only a value of 1 sets the link; other values from 0 up clear
      // it. True is returned even if CheckRoute ignored the cell.
      F->CheckRoute(col, F->sgRTPMapping->Row(), val == 1);
      return true;
    }
    return false;
  }

private:
  TfrmALGEdit* F;
};

}  // namespace

// Makes the window available by name and ties the test wrapper to its class. The window is created
// without a parent and is freed by its delete-on-close attribute.
void RegisterALGEdit() {
  TWindowRegistry::Register(QStringLiteral("TfrmALGEdit"), [](QWidget*) { return new TfrmALGEdit; });
  RegisterFormWrapper(&TfrmALGEdit::staticMetaObject, &TUTCALGWrapper::Create);
}
