/*
 * Draws a phone system's Ethernet ports and circuit boards as small socket grids and opens a
 * details window for a chosen socket. CreateMediator picks the view for the system type;
 * LoadBoardInformation then gives it a node and a state manager and stores the board codes, from
 * which the grids' size, visibility and interface kind follow. Cells read the state manager while
 * they paint, so poll messages and the blink timer mainly ask for repaints. The views hold that
 * manager by plain pointer, so it has to outlive them. A details window has a manager of its own
 * and closes after a reconnect if its socket reports state 0.
 */
#include "CircuitStatus.h"
#include "core/GlobalConversions.h"

#include "core/SWRTexts.h"

#include "PSTN.h"
#include "PSTN_Protocols.h"
#include "GlobalCircuits.h"
#include "common/VelmIni.h"
#include "core/ClusterStatus.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/ModelFeatures.h"
#include "core/PollManagement.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "core/WindowRegistry.h"
#include "grid/DrawGrids.h"
#include "qtvcl/MdiFrame.h"
#include "qtvcl/MessageBus.h"

#include <QApplication>
#include <QDateTime>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <stdexcept>

namespace CircuitStatusUi {

// Pixels of one socket. An option slot's empty plate is four sockets wide with one-pixel gaps: (33
// + 1) * 4 + 1 = 137.
constexpr int kCellWidth = 33, kCellHeight = 38;
// Height of the coloured strip above the glyph of a two-state socket. It equals the difference
// between the two grid heights in CustomizeOptBoardAppearance, 46 and 40.
constexpr int kBandHeight = 6;
constexpr int kPCMDetailsHeight = 483;  // the PCM details window with every group shown

// Indexed by the board code that the library reports for a slot, so the order of the entries is
// the mapping: codes 0 to 20, and a new entry belongs at its code's position. An interface of -1
// yields no log number, and such a socket is drawn as "0". The FXO entries are visible but have no
// details, which keeps their grids disabled.
const TCircuitBoardInfo kBoards[] = {
    {"Empty", 1, -1, false, false},     {"Empty", 1, -1, false, false}, {"Empty", 1, PSTN_FXS, true, false},
    {"Empty", 8, PSTN_FXS, false, false}, {"PCM", 2, PSTN_PCM, true, true}, {"FXO", 8, PSTN_FXO, true, false},
    {"BRI-U", 4, PSTN_BRI, true, true}, {"BRI-ST", 4, PSTN_BRI, true, true}, {"FXS", 8, PSTN_FXS, true, true},
    {"Empty", 1, -1, true, false},      {"FXO", 8, PSTN_FXO, true, false}, {"BRI-ST", 1, PSTN_BRI, true, true},
    {"FXO", 2, PSTN_FXO, true, false},  {"FXO", 4, PSTN_FXO, true, false}, {"BRI-ST", 2, PSTN_BRI, true, true},
    {"PCM", 1, PSTN_PCM, true, true},   {"FXO", 8, PSTN_FXO, true, false}, {"Empty", 1, PSTN_FXS, false, false},
    {"FXS", 4, PSTN_FXS, true, false},  {"FXS", 8, PSTN_FXS, true, false}, {"PCM", 2, PSTN_PCM, true, true},
};
// Taken from the table itself, so CircuitBoardInfo accepts an added entry without a second change.
constexpr int kBoardCount = int(sizeof kBoards / sizeof kBoards[0]);

QColor GlyphRgb(const char* name) { return QColor(QLatin1String(name)); }

// Makes a one-row grid whose tag identifies it later: drawing and the event filter read the tag
// back as the slot number. The fixed width counts one grid line per column plus the closing one,
// so two columns with a line of 1 need (33 + 1) * 2 + 1 = 69 pixels.
VelmGrid::TCustomDrawGrid* MakeSocketGrid(QWidget* parent, int tag, int columns) {
  auto* g = new VelmGrid::TCustomDrawGrid(parent);
  g->setProperty("tag", tag);
  g->SetColCount(columns);
  for (int c = 0; c < columns; ++c) g->SetColWidths(c, kCellWidth);
  g->SetRowCount(1);
  g->SetFixedRows(0);
  g->SetFixedCols(0);
  g->SetDefaultColWidth(kCellWidth);
  // Both horizontal grid lines come off the cell height, so a line of 1 leaves 38 - 2 = 36 pixels.
  g->SetDefaultRowHeight(kCellHeight - 2 * g->GridLineWidth());
  g->SetScrollBars(VelmGrid::TScrollStyle::ssNone);
  g->setToolTip(QStringLiteral("Double click to see details"));
  g->setCursor(Qt::PointingHandCursor);
  g->setFixedSize((kCellWidth + g->GridLineWidth()) * columns + g->GridLineWidth(), 40);
  // The cells are painted in full by the OnDrawCell handler that the view's constructor sets,
  // including the background and the focus frame.
  g->DefaultDrawing = false;
  return g;
}

}  // namespace CircuitStatusUi

using namespace CircuitStatusUi;
using VelmGrid::TCustomDrawGrid;

// A code outside the table falls back to entry 0, the invisible empty slot, so callers may pass
// whatever the library returned.
const TCircuitBoardInfo& CircuitBoardInfo(int board) { return kBoards[board >= 0 && board < kBoardCount ? board : 0]; }

// True for sockets that show a second state as a strip above the glyph: the ISDN link of PCM, the
// data link of BRI and, on system type 2, the registration of FXS. Grid height and drawing both
// ask here, so they have to agree through this one test.
bool IsDblStateIface(int iface, int systemType) {
  return iface == PSTN_PCM || iface == PSTN_BRI || (iface == PSTN_FXS && systemType == 2);
}

// Scales a load of 0 to 1000 to a bar of 0 to 22 pixels. With duplex 1 the busier direction
// counts, otherwise the sum, capped at 1000. For tx 300 and rx 500 that is 500 * 22 / 1000 = 11
// pixels with duplex 1 and 800 * 22 / 1000 = 17 without. A load of 1 to 45 would round down to
// nothing and is raised to one pixel.
int EthernetLoadBarWidth(int txLoad, int rxLoad, int duplex) {
  const int load = std::min(1000, duplex == 1 ? std::max(txLoad, rxLoad) : txLoad + rxLoad);
  if (load <= 0) return 0;
  return std::max(1, load * 22 / 1000);
}

// Gives the left offset of the speed mark within the cell, or -1 for no mark. A speed of 100000
// makes 10000000 and puts the mark at 1; 1000000 makes 100000000 and puts it at 24; other speeds
// have none. The value is widened before the multiplication because 32 bits would wrap for speeds
// above 42949672.
int EthernetSpeedMarkLeft(unsigned speed) {
  const quint64 bits = quint64(speed) * 100;
  return bits == 10000000ull ? 1 : bits == 100000000ull ? 24 : -1;
}

// Splits a span into days, hours, minutes and seconds: 93784 gives "1 days 2 h 3 m 4 s". A
// negative span, possible when two clocks disagree, counts as zero.
QString CircuitElapsedText(qint64 seconds) {
  seconds = std::max<qint64>(0, seconds);
  const qint64 days = seconds / 86400, rest = seconds % 86400;
  return QStringLiteral("%1 days %2 h %3 m %4 s").arg(days).arg(rest / 3600).arg(rest % 3600 / 60).arg(rest % 60);
}

// ---- legend samples --------------------------------------------------------------------------------

namespace {

// One picture of the legend: its colour, its meaning, and whether it blinks.
struct TLegendSample {
  const char* color;  // null: a caption line of the group
  const char* text;
  // Decides how LegendGroup treats the sample: a failure sample can be left out or collected for
  // blinking, and a looped-back one is handed to the caller by pointer.
  enum { plain, failure, loopedBack } kind = plain;
};

// The list is built on the first call and then kept, so the returned reference stays valid while
// the panel legend and the legend window iterate over it.
const std::vector<TLegendSample>& FxsFxoSamples() {
  static const std::vector<TLegendSample> v = {{"lime", "On hook"}, {"orange", "Off hook"}, {"red", "Shut down"},
                                               {"black", "Not configured"}, {"red", "Hardware failure", TLegendSample::failure}};
  return v;
}
// Has to keep its looped-back entry: the panel legend takes the label made from it and uses that
// pointer without a test.
const std::vector<TLegendSample>& PcmSamples() {
  static const std::vector<TLegendSample> v = {
      {"lime", "L1 OK"},          {"red", "LOS or LOF"},   {"yellow", "Receive RAI"},
      {"blue", "Receive AIS"},    {"black", "Not configured"}, {"#FF8000", "Looped back", TLegendSample::loopedBack},
      {"lime", "L2 Up"},          {"red", "L2 Down"},      {"red", "Hardware failure", TLegendSample::failure}};
  return v;
}
// The entry without a colour is a caption inside the column. The samples above it describe layer
// 1, those below it the data link.
const std::vector<TLegendSample>& BriSamples() {
  static const std::vector<TLegendSample> v = {{"lime", "Activated"},    {"gray", "Deactivated"}, {"red", "Activation failed"},
                                               {"yellow", "Polling OK"}, {"black", "Not Configured"}, {nullptr, "Data Link"},
                                               {"lime", "Up"},           {"red", "Down"},
                                               {"red", "Hardware failure", TLegendSample::failure}};
  return v;
}

// Returns the whole style sheet of a sample, so a blinking label is restyled by replacing it. The
// bar width has to be the one the label was made with, 10 in the panel and 12 in the legend
// window, or the text would shift at each blink.
QString SampleStyle(int bar, const QString& color) {
  return QStringLiteral("border-left: %1px solid %2; padding-left: 4px;").arg(bar).arg(color);
}

// A column of the legend: its bold title and its samples (the blinking hardware-failure ones
// only when asked for); the blinking samples are handed back.
QVBoxLayout* LegendGroup(QWidget* owner, const char* title, const std::vector<TLegendSample>& samples, bool withFailures,
                         int bar, std::vector<QLabel*>* failures, QLabel** loopedBack) {
  // The labels belong to `owner`, so the pointers handed back stay usable as long as that widget
  // lives. The layout has no owner until the caller adds it to another one.
  auto* box = new QVBoxLayout;
  box->setSpacing(1);
  auto* t = new QLabel(QLatin1String(title), owner);
  QFont f = t->font();
  f.setBold(true);
  t->setFont(f);
  box->addWidget(t);
  for (const TLegendSample& s : samples) {
    // Skipped before the label is made, so a legend without failure samples leaves no gap for
    // them.
    if (s.kind == TLegendSample::failure && !withFailures) continue;
    auto* l = new QLabel(QLatin1String(s.text), owner);
    if (s.color) l->setStyleSheet(SampleStyle(bar, QLatin1String(s.color)));
    if (s.kind == TLegendSample::failure && failures) failures->push_back(l);
    if (s.kind == TLegendSample::loopedBack && loopedBack) *loopedBack = l;
    box->addWidget(l);
  }
  // Pushes the samples to the top when a neighbouring column is longer.
  box->addStretch(1);
  return box;
}

}  // namespace

// ---- the views -----------------------------------------------------------------------------------

TCircuitStatusMediator::TCircuitStatusMediator(QWidget* owner, int systemType, const TLayout& layout)
    : FSystemType(systemType), FBoards(std::size_t(layout.Slots), 0) {
  // Builds all widgets of the panel with every board code still 0, so the option slots first
  // appear as empty plates; a later LoadBoardInformation fills in the real boards. The frame
  // receives a pointer to this view while the view is still under construction.
  FFrame = layout.MakeFrame(owner, this);
  auto* h = new QHBoxLayout(FFrame);
  h->setContentsMargins(2, 2, 2, 2);
  // The block of fixed interfaces is left out if the layout has none, and `col` moves on just for
  // the parts that exist, so there are no empty columns.
  if (layout.EthernetPorts > 0 || layout.MainFxs || layout.Audio) {
    auto* fixed = new QGridLayout;
    int col = 0;
    if (layout.EthernetPorts > 0) {
      fixed->addWidget(new QLabel(QStringLiteral("Ethernet"), FFrame), 0, col);
      // Tag 4 tells the event filter that this is the Ethernet grid. Option slots use their own
      // number as tag, so a layout must not reach slot 4.
      FEthernet = MakeSocketGrid(FFrame, 4, layout.EthernetPorts);
      FEthernet->setObjectName(QStringLiteral("sgEthernet"));
      fixed->addWidget(FEthernet, 1, col++);
    }
    if (layout.MainFxs) {
      FFxsCaption = new QLabel(QStringLiteral("FXS"), FFrame);
      fixed->addWidget(FFxsCaption, 0, col);
      FMainFxs = MakeSocketGrid(FFrame, 0, 2);
      FMainFxs->setObjectName(QStringLiteral("sgMainFxs"));
      // These sockets offer no details. The grid is disabled here, and CreateMediator does not
      // attach the event filter to it.
      FMainFxs->setEnabled(false);
      fixed->addWidget(FMainFxs, 1, col++);
    }
    if (layout.Audio) {
      FAudioCaption = new QLabel(QStringLiteral("Audio"), FFrame);
      fixed->addWidget(FAudioCaption, 0, col);
      FAudio = new QLabel(QStringLiteral("IN"), FFrame);
      FAudio->setObjectName(QStringLiteral("lblAudioIn"));
      fixed->addWidget(FAudio, 1, col++);
      // Made together with the audio sample and hidden until the Heron view shows it for a system
      // of more than one node.
      FNodeBox = new QLabel(FFrame);
      FNodeBox->setObjectName(QStringLiteral("lblNode"));
      FNodeBox->hide();
      fixed->addWidget(FNodeBox, 1, col++);
    }
    h->addLayout(fixed);
  }
  auto* options = new QGridLayout;
  // Slots counts slot 0 too, so four slots give three option columns. The span is held at one or
  // more because a grid layout needs at least one column.
  options->addWidget(new QLabel(QStringLiteral("Option Slots"), FFrame), 0, 0, 1, std::max(1, layout.Slots - 1));
  // Element 0 stays null in all three lists, so a slot number can be used as the index directly.
  FGrids.assign(std::size_t(layout.Slots), nullptr);
  FPlates.assign(std::size_t(layout.Slots), nullptr);
  FCaptions.assign(std::size_t(layout.Slots), nullptr);
  for (int slot = 1; slot < layout.Slots; ++slot) {
    auto* caption = new QLabel(FFrame);
    caption->setObjectName(QStringLiteral("lblSlot%1").arg(slot));
    auto* grid = MakeSocketGrid(FFrame, slot, 1);
    grid->setObjectName(QStringLiteral("sgSlot%1").arg(slot));
    auto* plate = new QLabel(FFrame);
    plate->setObjectName(QStringLiteral("imgPlate%1").arg(slot));
    plate->setFixedSize((kCellWidth + 1) * 4 + 1, 40);
    plate->setFrameShape(QFrame::Panel);
    plate->setFrameShadow(QFrame::Sunken);
    // Plate and grid lie on top of each other in this holder, and CustomizeOptBoardAppearance
    // shows one of the two. Its height of 50 leaves room for the 46-pixel grid of a two-state
    // board.
    auto* cell = new QWidget(FFrame);
    cell->setFixedSize(plate->width(), 50);
    // Changing the parent hides a Qt widget, so visibility has to be set after these two lines,
    // which CustomizeOptBoardAppearance does at the end of the loop. That method also reaches the
    // holder as the grid's parent in order to widen it.
    grid->setParent(cell);
    plate->setParent(cell);
    plate->move(0, 3);
    grid->move(0, 3);
    options->addWidget(caption, 1, slot - 1);
    options->addWidget(cell, 2, slot - 1);
    FGrids[std::size_t(slot)] = grid;
    FPlates[std::size_t(slot)] = plate;
    FCaptions[std::size_t(slot)] = caption;
    // Called after the lists are filled, since it fetches grid and plate through the accessors and
    // does nothing while they return null.
    CustomizeOptBoardAppearance(slot);
  }
  h->addLayout(options);
  if (layout.Legend) {
    // The legend of the panel's boards: no audio, no Ethernet and no blinking failure samples, and
    // the FXS ports' registration.
    auto* legend = new QVBoxLayout;
    legend->addWidget(new QLabel(QStringLiteral("Legend"), FFrame));
    auto* groups = new QHBoxLayout;
    groups->setSpacing(8);
    auto* analog = new QVBoxLayout;  // the FXS ports' registration under the analog samples
    analog->addLayout(LegendGroup(FFrame, "FXS/ FXO", FxsFxoSamples(), false, 10, nullptr, nullptr));
    analog->addLayout(LegendGroup(FFrame, "Status", {{"lime", "Registered"}, {"red", "Not Registered"}}, false, 10, nullptr, nullptr));
    groups->addLayout(analog);
    // Hands back the looped-back label, which InvalidateBlinkingControls restyles later. In a
    // layout without a legend the pointer is not set here.
    groups->addLayout(LegendGroup(FFrame, "PCM", PcmSamples(), false, 10, nullptr, &FLoopbackSample));
    groups->addLayout(LegendGroup(FFrame, "BRI", BriSamples(), false, 10, nullptr, nullptr));
    FLoopbackSample->setObjectName(QStringLiteral("lblLoopback"));
    legend->addLayout(groups);
    h->addLayout(legend);
  }
  h->addStretch(1);
  // Connects a grid with the drawing code and accepts null for parts the layout lacks. The handler
  // captures this view, which is why the view's destructor has to take the frame and its grids
  // along.
  auto hookGrid = [this](TCustomDrawGrid* g) {
    if (!g) return;
    g->OnDrawCell = [this, g](QObject*, int col, int, const QRect& rect, VelmGrid::TGridDrawState state) {
      DrawCircuitCell(g, col, rect, state);
    };
  };
  hookGrid(FEthernet);
  hookGrid(FMainFxs);
  for (int slot = 1; slot < layout.Slots; ++slot) {
    hookGrid(FGrids[std::size_t(slot)]);
  }
  FFrame->setProperty("circuitStatusView", true);
}

// The frame's grids call back into this view, and the event filter, a child of the frame, holds a
// reference to it. Deleting the frame here ends both before the view is gone.
TCircuitStatusMediator::~TCircuitStatusMediator() { delete FFrame; }

// Null for slot 0, which has no option grid, and for numbers out of range.
TCustomDrawGrid* TCircuitStatusMediator::OptBoardGrid(int slot) const {
  return slot > 0 && slot < int(FGrids.size()) ? FGrids[std::size_t(slot)] : nullptr;
}
QLabel* TCircuitStatusMediator::OptPlate(int slot) const {
  return slot > 0 && slot < int(FPlates.size()) ? FPlates[std::size_t(slot)] : nullptr;
}
QLabel* TCircuitStatusMediator::SlotCaption(int slot) const {
  return slot > 0 && slot < int(FCaptions.size()) ? FCaptions[std::size_t(slot)] : nullptr;
}

// Stores the code and adapts the slot's caption and grid. A slot the panel does not have is
// ignored, so a caller may read more slots than are drawn.
void TCircuitStatusMediator::SetBoard(int slot, int board) {
  if (slot < 0 || slot >= SlotCount()) return;
  FBoards[std::size_t(slot)] = board;
  // Slot 0 has a code but no caption, grid or plate; going on would use a null caption.
  if (slot == 0) return;
  SlotCaption(slot)->setText(QStringLiteral("%1 %2").arg(slot).arg(QLatin1String(CircuitBoardInfo(board).Caption)));
  CustomizeOptBoardAppearance(slot);
}

// Derives everything visible of an option slot from its board code, so it has to run again after
// each change of the code. Invisible boards give way to the plate.
void TCircuitStatusMediator::CustomizeOptBoardAppearance(int slot) {
  TCustomDrawGrid* g = OptBoardGrid(slot);
  QLabel* plate = OptPlate(slot);
  if (!g || !plate) return;
  const int board = Board(slot);
  const TCircuitBoardInfo& info = CircuitBoardInfo(board);
  g->setVisible(info.Visible);
  g->setEnabled(info.Details);
  if (info.Visible) {
    g->SetColCount(info.Sockets);
    for (int c = 0; c < info.Sockets; ++c) g->SetColWidths(c, kCellWidth);
    // Eight sockets with a line of 1 need 34 * 8 + 1 = 273 pixels, more than the plate's 137, and
    // the holder is widened to fit. Two sockets need 69 and leave the holder at the plate's width.
    const int width = (kCellWidth + g->GridLineWidth()) * info.Sockets + g->GridLineWidth();
    int left = 0;
    if ((board >= PSTN_BRI_ST_LARK && board <= PSTN_PCM_LARK) || board == PSTN_P2PCM_LARK)
      left = ((4 - info.Sockets) * kCellWidth) / 2;  // centred on the four-socket plate
    const bool dbl = IsDblStateIface(info.Iface, FSystemType);
    // A two-state board is six pixels higher for its strip and starts at the top of the holder;
    // the others start three pixels lower, level with the plate.
    const int height = dbl ? 46 : 40;
    g->setFixedSize(width, height);
    g->move(left, dbl ? 0 : 3);
    g->SetDefaultRowHeight(height - 2 * g->GridLineWidth());
    // The slot is as wide as its plate or its board, whichever is wider.
    if (QWidget* cell = g->parentWidget()) cell->setFixedWidth(std::max(plate->width(), left + width));
  }
  // Exactly one of grid and plate is shown, as they share the same place.
  plate->setVisible(!info.Visible);
}

// Translates slot and socket into the log number under which the state manager knows the circuit,
// here with node 1. A board without an interface and a failed library call both give -1, which
// callers treat as "no circuit".
int TCircuitStatusMediator::GetPSTNLogNum(int iface, int slot, int col) const {
  if (iface < 0) return -1;
  try {
    return PSTNPanelToLog(TPSTNKind(iface), 1, slot, col);
  } catch (const std::exception&) {
    return -1;
  }
}

// For Ethernet the column itself is returned, before the tag is read as a slot, because that
// grid's tag is not a slot number. The main FXS sockets count as slot 0 with a fixed interface,
// whatever code slot 0 holds.
int TCircuitStatusMediator::GetCircuitLogNum(const TCustomDrawGrid* grid, int col) const {
  if (grid == FEthernet) return col;
  const int slot = grid == FMainFxs ? 0 : grid->property("tag").toInt();
  const int iface = slot == 0 ? int(PSTN_FXS) : CircuitBoardInfo(Board(slot)).Iface;
  return GetPSTNLogNum(iface, slot, col);
}

// Maps library slots from `first` on to view slots from 0 on: with first = 4 and count = 4,
// library slots 4 to 7 land in view slots 0 to 3. An exception from `moduleType` leaves the
// remaining slots with their old codes.
void TCircuitStatusMediator::ReadSlots(int first, int count, const std::function<int(int)>& moduleType) {
  for (int slot = 0; slot < count && slot < SlotCount(); ++slot) SetBoard(slot, moduleType(first + slot));
}

// Keeps node and states for drawing; the manager stays the caller's property. The derived views
// call this first and read their boards afterwards, since their slot and socket numbers can depend
// on the node stored here.
void TCircuitStatusMediator::LoadBoardInformation(int node, TCircuitsStateManager* states, int nodeCount) {
  if (!states) throw std::logic_error("No circuit state manager");
  FStates = states;
  FNode = node;
  FNodeCount = nodeCount;
}

// Follows the poll message. The repaint is merely scheduled, and the new state is read when the
// cells are drawn.
void TCircuitStatusMediator::InvalidateMonitorControls() {
  for (TCustomDrawGrid* g : {FEthernet, FMainFxs})
    if (g) g->viewport()->update();
  for (int slot = 1; slot < SlotCount(); ++slot)
    if (Occupied(slot)) OptBoardGrid(slot)->viewport()->update();
  if (FAudio && FStates)
    FAudio->setStyleSheet(FStates->GetAudioInStatus() ? QStringLiteral("color: lime;") : QStringLiteral("color: black;"));
}

// Repaints what can change with the blink phase. The Ethernet grid is left out, since its colours
// depend on the port state alone.
void TCircuitStatusMediator::InvalidateBlinkingControls() {
  if (FMainFxs) FMainFxs->viewport()->update();
  for (int slot = 1; slot < SlotCount(); ++slot)
    if (Occupied(slot)) OptBoardGrid(slot)->viewport()->update();
  // The sample blinks with the manager's phase, and so in step with its own repaint requests; the
  // bar width of 10 is the one used in the constructor.
  if (FLoopbackSample && FStates)
    FLoopbackSample->setStyleSheet(SampleStyle(10, FStates->IsGlow() ? QStringLiteral("black") : QStringLiteral("#FF8000")));
}

// Paints one socket from top to bottom: the strip of a two-state interface, the glyph, and the
// number or name. `offset` is the height used so far, and the text starts below it.
void TCircuitStatusMediator::DrawCircuitCell(TCustomDrawGrid* grid, int col, const QRect& rect, VelmGrid::TGridDrawState state) {
  QPainter* p = grid->Canvas();
  if (!p) return;
  p->fillRect(rect, Qt::white);
  const int logNum = GetCircuitLogNum(grid, col);
  // Numbers are shown counting from 1: log number 3 reads "4", and a socket without a circuit (-1)
  // reads "0". Ethernet ports show their column until a display name replaces it.
  QString text = QString::number((grid == FEthernet ? col : std::max(-1, logNum)) + 1);
  const int slot = grid == FMainFxs ? 0 : grid->property("tag").toInt();
  const int iface = grid == FEthernet ? -1 : slot == 0 ? int(PSTN_FXS) : CircuitBoardInfo(Board(slot)).Iface;
  int offset = IsDblStateIface(iface, FSystemType) ? kBandHeight : 0;
  QImage picture;
  QColor ethernet;
  const SWR::BriefIfState* port = nullptr;
  if (grid == FEthernet) {
    // The column is translated to a port of this view's node and checked against the ports known
    // to the manager. If there is none, `port` stays null and the cell is black with no bar or
    // mark.
    const int n = EthernetPortByCol(col);
    if (FStates && n >= 0 && n < FStates->EthernetStatesCount()) port = &FStates->EthernetStates(n);
    // The colours are those of the legend window: red for down, lime for up with traffic, green
    // for up but idle, black for the rest.
    ethernet = !port                            ? QColor(Qt::black)
               : port->state == SWR::IFS_DOWN   ? GlyphRgb("red")
               : port->state == SWR::IFS_UP     ? (port->load != 0 ? GlyphRgb("lime") : GlyphRgb("green"))
                                                : QColor(Qt::black);
  } else if (FStates && logNum >= 0 && logNum <= 25) {
    // Log numbers outside 0 to 25 do not get here. Without a picture the strip is left out as
    // well, and the number moves up.
    picture = FStates->GetImageByIface(t_pstn_type(iface), logNum);
  }
  // A box of 20 by 16 pixels centred in the cell; in a 33-pixel cell it starts at (33 - 20) / 2 =
  // 6.
  const QRect glyph(rect.left() + (rect.width() - 20) / 2, rect.top() + offset, 20, 16);
  if (grid == FEthernet) {
    p->fillRect(glyph, ethernet);
    // On these system types the port's display name takes the place of the number, which stays if
    // the name is null.
    if (port && (SystemType() == 3 || SystemType() == 6 || SystemType() == 7)) {
      // The record is packed: its pointer is copied out rather than read in place.
      const char* name = nullptr;
      std::memcpy(static_cast<void*>(&name), reinterpret_cast<const char*>(port) + offsetof(SWR::BriefIfState, display_name), sizeof name);
      if (name) text = QString::fromLatin1(name);
    }
    // Load bar and speed mark have a meaning for a port that is up, so other states keep the bare
    // glyph.
    if (port && port->state == SWR::IFS_UP) {
      const int bar = EthernetLoadBarWidth(port->tx_load, port->rx_load, int(port->duplex));
      if (bar > 0) p->fillRect(QRect(rect.left() + 5, rect.top() + 8, bar, 11), Qt::yellow);
      const int mark = EthernetSpeedMarkLeft(port->speed);
      // The left mark ends at 8 and the right one at 31, both inside the 33-pixel cell, so the
      // position tells the speed and the colour the duplex mode.
      if (mark >= 0) {
        const QRect box(rect.left() + mark, rect.top() + 1, 7, 5);
        p->fillRect(box, port->duplex == 1 ? GlyphRgb("lime") : QColor(Qt::yellow));
        p->setPen(Qt::gray);
        p->drawRect(box);
      }
    }
    offset += glyph.height();
  } else if (!picture.isNull()) {
    p->drawImage(QPoint(rect.left() + (rect.width() - picture.width()) / 2, rect.top() + offset), picture);
    // `offset` is still the strip's height here, so above zero means a two-state interface.
    if (offset > 0 && FStates && logNum >= 0) {
      QColor band;
      if (iface == PSTN_PCM) {
        const IsdnStateRecord* isdn = nullptr;
        // A PCM circuit without an ISDN record gets the neutral button colour, since neither up
        // nor down applies. The record may be used only when GetISDNState returned true.
        band = FStates->GetISDNState(logNum, isdn) ? (isdn->isdnStatus == 0 ? GlyphRgb("lime") : GlyphRgb("red"))
                                                   : grid->palette().color(QPalette::Button);
      } else if (iface == PSTN_BRI) {
        band = FStates->GetBRIDataLinkStatus(logNum) == 0 ? GlyphRgb("lime") : GlyphRgb("red");
      } else {
        band = FStates->GetFXSRegistrStatus(logNum) ? GlyphRgb("lime") : GlyphRgb("red");
      }
      // As high as the offset the picture was drawn at, so it fills the gap above without covering
      // the picture.
      p->fillRect(QRect(rect.left(), rect.top(), rect.width(), kBandHeight), band);
    }
    offset += picture.height();
  }
  if (logNum < 0 && grid != FEthernet) text = QStringLiteral("0");
  p->setPen(Qt::black);
  p->drawText(QRect(rect.left(), rect.top() + offset + 1, rect.width(), rect.height() - offset - 1),
              Qt::AlignHCenter | Qt::AlignTop, text);
  // With default drawing switched off, the focus frame has to be painted here too.
  if (state & VelmGrid::gdFocused) {
    p->setPen(QPen(Qt::black, 1, Qt::DotLine));
    p->setBrush(Qt::NoBrush);
    p->drawRect(rect.adjusted(0, 0, -1, -1));
  }
}

// Picks the details window from the board's interface. State 0 opens nothing, and the same state
// closes an open window after a reconnect. The exception is for kinds without a window, such as
// FXO, whose disabled grids the event filter already turns away.
void TCircuitStatusMediator::ShowIfaceInfoForOptSlot(int slot, int col) {
  if (!FStates) return;
  const int iface = CircuitBoardInfo(Board(slot)).Iface;
  const int n = GetPSTNLogNum(iface, slot, col);
  if (n < 0) return;
  switch (iface) {
    case PSTN_FXS:
      if (FStates->GetFXSStatus(n) != 0) ShowFXSSocketDetailsForm(n, *FStates);
      break;
    case PSTN_PCM:
      if (FStates->GetPCMStatus(n) != 0) ShowPCMSocketDetailsForm(n, *FStates);
      break;
    case PSTN_BRI:
      if (FStates->GetBRILayer1Status(n) != 0) ShowBRISocketDetailsForm(n, *FStates);
      break;
    default: throw std::logic_error("Type is not supported");
  }
}

void TCircuitStatusMediator::ShowIfaceInfoForEthernetSlot(int col) {
  const int n = EthernetPortByCol(col);
  // The port number can be out of range for a column that has no port in the present states, so it
  // is tested before the lookup.
  if (!FStates || n < 0 || n >= FStates->EthernetStatesCount()) return;
  const char* name = FStates->EthernetStates(n).ifname;
  TWindowRegistry::InvokeByProperty(QStringLiteral("TdlgInterfaceInfo"), "IfaceName", QString::fromUtf8(name ? name : ""),
                                    nullptr);
}

namespace {

// Opens details on a double click, or on Enter or Space without modifiers, over an option slot or
// the Ethernet ports.
class TCircuitGridEvents : public QObject {
public:
  // The filter becomes a child of the view's frame, and the view deletes that frame in its
  // destructor, so the reference does not outlive the view.
  TCircuitGridEvents(TCircuitStatusMediator& view, QObject* parent) : QObject(parent), FView(view) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    // Mouse events reach the grid's viewport, keys the grid itself.
    auto* g = qobject_cast<TCustomDrawGrid*>(o);
    if (!g && o) g = qobject_cast<TCustomDrawGrid*>(o->parent());
    // A disabled grid (FXO sockets) opens nothing.
    if (!g || !g->isEnabled() || g->property("tag").toInt() < 1 || g->property("tag").toInt() > 4) return false;
    const bool dbl = e->type() == QEvent::MouseButtonDblClick;
    // The numeric keypad's Enter has a key code of its own in Qt (Key_Enter) and is not taken
    // here.
    const bool key = e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier &&
                     (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return || static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space);
    if (!dbl && !key) return false;
    // The socket is the grid's current column, not the mouse position, which lets mouse and keys
    // share this path.
    if (g->property("tag").toInt() == 4)
      FView.ShowIfaceInfoForEthernetSlot(g->Col());
    else
      FView.ShowIfaceInfoForOptSlot(g->property("tag").toInt(), g->Col());
    // The event is passed on, so the grid still does its own handling of clicks and keys.
    return false;
  }

private:
  TCircuitStatusMediator& FView;
};

// Turns a frame class into a function whose address fits into the layout description. The base
// constructor can then make the right frame although the derived constructor's body has not run
// yet.
template <class Frame>
TFrameCircStatus* MakeFrame(QWidget* owner, TCircuitStatusMediator* mediator) {
  return new Frame(owner, mediator);
}

// One panel for one node of a system that can have several. Port, slot and circuit numbers run on
// across the nodes, so they are derived from FNode and are valid after LoadBoardInformation.
class TCircuitStatusMediatorHeron : public TCircuitStatusMediator {
public:
  TCircuitStatusMediatorHeron(QWidget* owner, int systemType) : TCircuitStatusMediator(owner, systemType, {&MakeFrame<TframeCircStatusHeron>, 4, 2, true, true, false}) {
    FFrame->setObjectName(QStringLiteral("frameCircStatusHeron%1").arg(quintptr(FFrame), 0, 16));
  }
  // Two ports per node: column 1 of node 2 is port 1 + 2 * (2 - 1) = 3.
  int EthernetPortByCol(int col) const override { return col + 2 * (FNode - 1); }
  // Differs from the base in passing the view's own node. System type 9 drawn on this panel uses
  // node 1.
  int GetPSTNLogNum(int iface, int slot, int col) const override {
    if (iface < 0) return -1;
    try {
      return PSTNPanelToLog(TPSTNKind(iface), SystemType() == 9 ? 1 : FNode, slot, col);
    } catch (const std::exception&) {
      return -1;
    }
  }
  void LoadBoardInformation(int node, TCircuitsStateManager* states, int nodeCount) override {
    TCircuitStatusMediator::LoadBoardInformation(node, states, nodeCount);
    FNodeBox->setText(QString::number(node));
    // The node number is of use only when there are several panels to tell apart.
    FNodeBox->setVisible(nodeCount > 1);
    // Audio and the main FXS sockets are shown on the first node's panel alone, and not at all for
    // system type 9.
    const bool first = node == 1 && SystemType() != 9;
    for (QWidget* w : {static_cast<QWidget*>(FAudioCaption), static_cast<QWidget*>(FAudio), static_cast<QWidget*>(FFxsCaption),
                       static_cast<QWidget*>(FMainFxs)})
      w->setVisible(first);
    // The library numbers slots through all nodes, four to a node, so node 3 starts at 4 * (3 - 1)
    // = 8.
    const int base = SystemType() == 9 ? 0 : 4 * (node - 1);
    // A standard exception from here is not held back as in the other views; it reaches
    // BuildViews, which drops all views and closes the window.
    ReadSlots(base, 4, [](int s) { return PSTNLibModuleType(s); });
  }
};

class TCircuitStatusMediatorWren : public TCircuitStatusMediator {
public:
  TCircuitStatusMediatorWren(QWidget* owner, int systemType) : TCircuitStatusMediator(owner, systemType, {&MakeFrame<TFrameCircStatusWren>, 4, 0, false, false, true}) {
    FFrame->setObjectName(QStringLiteral("FrameCircStatusWren"));
  }
  void LoadBoardInformation(int node, TCircuitsStateManager* states, int nodeCount) override {
    TCircuitStatusMediator::LoadBoardInformation(node, states, nodeCount);
    try {
      // With another slot count, or after a library failure, the slots not yet read keep their
      // codes, 0 in a new view. The panel then still appears, with empty plates.
      if (PSTNSlotCount() != 4) return;
      ReadSlots(0, 4, [](int s) { return PSTNModuleType(s); });
    } catch (const std::exception&) {
    }
  }
};

class TCircuitStatusMediatorLark : public TCircuitStatusMediator {
public:
  TCircuitStatusMediatorLark(QWidget* owner, int systemType) : TCircuitStatusMediator(owner, systemType, {&MakeFrame<TFrameCircStatusLark>, 2, 2, false, false, false}) {
    FFrame->setObjectName(QStringLiteral("FrameCircStatusLark"));
  }
  // Serves system types 3 and 9. Slot 0 and a single option slot are read without asking for the
  // slot count, and a failure leaves the remaining slots as they were.
  void LoadBoardInformation(int node, TCircuitsStateManager* states, int nodeCount) override {
    TCircuitStatusMediator::LoadBoardInformation(node, states, nodeCount);
    try {
      ReadSlots(0, SlotCount(), [](int s) { return PSTNModuleType(s); });
    } catch (const std::exception&) {
    }
  }
};

// VelmLarkPlus and VelmKite: the library must report three slots; only PCM boards blink.
class TCircuitStatusMediatorThreeSlots : public TCircuitStatusMediator {
public:
  using TCircuitStatusMediator::TCircuitStatusMediator;
  void LoadBoardInformation(int node, TCircuitsStateManager* states, int nodeCount) override {
    TCircuitStatusMediator::LoadBoardInformation(node, states, nodeCount);
    try {
      if (PSTNSlotCount() != 3) return;
      ReadSlots(0, SlotCount(), [](int s) { return PSTNModuleType(s); });
    } catch (const std::exception&) {
    }
  }
  // Repaints less than the base on each blink. Other boards on these panels follow the poll
  // message, whose handler is not overridden.
  void InvalidateBlinkingControls() override {
    for (int slot = 1; slot < SlotCount(); ++slot)
      if (Board(slot) == PSTN_PCM_HERON) OptBoardGrid(slot)->viewport()->update();
  }
};

// Three slots mean option slots 1 and 2. Four Ethernet ports are shown, against two in the Kite
// view.
class TCircuitStatusMediatorLarkPlus : public TCircuitStatusMediatorThreeSlots {
public:
  TCircuitStatusMediatorLarkPlus(QWidget* owner, int systemType)
      : TCircuitStatusMediatorThreeSlots(owner, systemType, {&MakeFrame<TFrameCircStatusLarkPlus>, 3, 4, true, false, false}) {
    FFrame->setObjectName(QStringLiteral("FrameCircStatusLarkPlus"));
  }
};

class TCircuitStatusMediatorKite : public TCircuitStatusMediatorThreeSlots {
public:
  TCircuitStatusMediatorKite(QWidget* owner, int systemType) : TCircuitStatusMediatorThreeSlots(owner, systemType, {&MakeFrame<TFrameCircStatusKite>, 3, 2, true, false, false}) {
    FFrame->setObjectName(QStringLiteral("FrameCircStatusKite"));
  }
};

}  // namespace

// Makes the view and then attaches the event filter, which is possible now because the constructor
// has made the frame and grids. The result still needs LoadBoardInformation before it shows boards
// or states. It is null for type 8, and an unknown type raises logic_error.
std::unique_ptr<TCircuitStatusMediator> TCircuitStatusMediator::CreateMediator(QWidget* owner, int systemType, int systemMode) {
  // A VelmFinch in system mode 4 is drawn as a Heron panel; the view keeps the connected type for
  // the VelmFinch rules of that panel (no audio or main FXS, slots and sockets of node 1).
  const int layout = systemType == 9 && systemMode == 4 ? 1 : systemType;
  std::unique_ptr<TCircuitStatusMediator> m;
  switch (layout) {
    case 1: m = std::make_unique<TCircuitStatusMediatorHeron>(owner, systemType); break;
    case 2: m = std::make_unique<TCircuitStatusMediatorWren>(owner, systemType); break;
    case 3:
    case 9: m = std::make_unique<TCircuitStatusMediatorLark>(owner, systemType); break;
    case 6: m = std::make_unique<TCircuitStatusMediatorLarkPlus>(owner, systemType); break;
    case 7: m = std::make_unique<TCircuitStatusMediatorKite>(owner, systemType); break;
    case 8: return nullptr;
    default: throw std::logic_error("Unknown system type");
  }
  // Owned by the frame, so it goes away together with the grids it listens to.
  auto* events = new TCircuitGridEvents(*m, m->Frame());
  auto listen = [events](TCustomDrawGrid* g) {
    if (!g) return;
    g->installEventFilter(events);
    g->viewport()->installEventFilter(events);
  };
  for (int slot = 1; slot < m->SlotCount(); ++slot) listen(m->OptBoardGrid(slot));
  listen(m->EthernetGrid());
  return m;
}

std::unique_ptr<TCircuitStatusMediator> TCircuitStatusMediator::CreateMediator(QWidget* owner) {
  return CreateMediator(owner, GetSystemType(), GetSystemMode());
}

// ---- the Circuit Status window ---------------------------------------------------------------------------

TfrmCircuitStatusVelmHeron::TfrmCircuitStatusVelmHeron(QWidget* parent)
    : QWidget(parent), FStates(std::make_unique<TCircuitsStateManager>()) {
  setObjectName(QStringLiteral("frmCircuitStatusVelmHeron"));
  setWindowTitle(QStringLiteral("Circuit Status"));
  setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  // The window frees itself when closed, so the code that opens it does not delete it.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* v = new QVBoxLayout(this);
  auto* captions = new QHBoxLayout;
  lblFixed = new QLabel(QStringLiteral("Fixed Interfaces"), this);
  lblOptions = new QLabel(QStringLiteral("Option Slots"), this);
  for (QLabel* l : {lblFixed, lblOptions}) {
    l->setStyleSheet(QStringLiteral("background: #808080; color: white;"));
    captions->addWidget(l, 1);
  }
  v->addLayout(captions);
  FViews = new QWidget(this);
  new QVBoxLayout(FViews);
  FViews->layout()->setContentsMargins(0, 0, 0, 0);
  v->addWidget(FViews, 1);
  auto* buttons = new QHBoxLayout;
  btnClose = new QPushButton(QStringLiteral("&Close"), this);
  btnLegend = new QPushButton(QStringLiteral("&Legend"), this);
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnClose->setProperty("cancel", true);  // Escape in this window only
  buttons->addStretch(1);
  for (QPushButton* b : {btnClose, btnLegend, btnHelp}) buttons->addWidget(b);
  v->addLayout(buttons);
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
  // One legend: a child window of the main window's frame, brought forward when open already.
  connect(btnLegend, &QPushButton::clicked, this, [this] {
    // If the frame already holds a legend, `w` stays null and the registry deals with it.
    // Otherwise the legend remembered from an earlier click is reused.
    QWidget* w = qtvcl::MdiFrame::Find("TfrmCircutStatusLegend") ? nullptr : FLegend.data();
    if (!w) w = TWindowRegistry::Invoke(QStringLiteral("TfrmCircutStatusLegend"), this);
    if (!w) return;
    FLegend = w;
    if (!w->isVisible()) w->show();  // no frame to open it in
    w->raise();
  });
  // The callback runs over the views through this window, so the destructor takes it away first.
  FStates->OnBlinkTimer = [this] {
    for (auto& m : FNodeMediators) m->InvalidateBlinkingControls();
  };
  ReadFormPlacement(this, true);
  // From here on the window gets bus messages as events, which event() handles.
  qtvcl::MessageBus::RegisterWindow(this);
}

TfrmCircuitStatusVelmHeron::~TfrmCircuitStatusVelmHeron() {
  // No blink may arrive while the views are being destroyed. They are cleared here, while the
  // state manager they point to still exists, whatever the order of the members.
  FStates->OnBlinkTimer = nullptr;
  FNodeMediators.clear();
}

// Makes one view per active cluster node, all reading the same state manager. It runs at the first
// show and again after a reconnect, hence the clearing at the start. False means that the views
// could not be built and the window is about to close.
bool TfrmCircuitStatusVelmHeron::BuildViews() {
  FNodeMediators.clear();
  try {
    int members = 1;
    try {
      TClasterStatus status;
      status.ReadStatus();
      int active = 0;
      for (int i = 0; i < status.Nodes.Count(); ++i)
        if (const TClusterNodeStatus* n = status.StatusNode(i)) active += n->State != 0;
      // Nodes with a state other than 0 count as active, so states 1, 0 and 1 give two views. An
      // empty list still gives one.
      members = std::max(1, active);
    } catch (const std::exception&) {
      members = 1;  // no cluster: the system alone
    }
    for (int j = 1; j <= members; ++j) {
      std::unique_ptr<TCircuitStatusMediator> m = TCircuitStatusMediator::CreateMediator(FViews);
      // A system type without a view ends the loop, and the window stays open with no panels.
      if (!m) break;
      // Done before the frame is shown and measured, since the boards decide which parts are
      // visible and how wide the slots are.
      m->LoadBoardInformation(j, FStates.get(), members);
      FViews->layout()->addWidget(m->Frame());
      m->Frame()->show();  // counted in the window's size now, not when the layout shows it later
      FNodeMediators.push_back(std::move(m));
    }
    if (members == 1 && GetSystemType() == 7) lblFixed->setFixedWidth(267);
    FitToViews();
  } catch (const std::exception&) {
    FNodeMediators.clear();
    // Queued because this can run inside the window's own show event; the close then comes after
    // that event has been handled.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    return false;
  }
  return true;
}

void TfrmCircuitStatusVelmHeron::FitToViews() {
  // The limits of the previous fit come off first. Otherwise the window could not take a new size
  // when a reconnect brings other boards or nodes.
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  setFixedSize(sizeHint());
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  // Outside the main window's frame there is no sub-window to fit, and the placement read in the
  // constructor stands.
  if (!sub) return;
  sub->setMinimumSize(0, 0);
  sub->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  sub->setFixedSize(sub->sizeHint());
  if (!FPlaced) {
    // The position is restored (or the window centred) with the size it has now.
    FPlaced = true;
    ReadFormPlacement(this, true);
  }
}

bool TfrmCircuitStatusVelmHeron::event(QEvent* e) {
  if (e->type() == QEvent::ParentChange)
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
      // Inside the main window's frame: a fixed border with only the minimize and close boxes.
      sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  // The views are built when the window is first shown, not in the constructor, and before QWidget
  // handles the show event, so the size is already right. While there are no views, a further show
  // tries again.
  if (e->type() == QEvent::Show && FNodeMediators.empty()) BuildViews();
  if (e->type() != qtvcl::BusMessageEvent::EventType()) return QWidget::event(e);
  const qtvcl::BusMessage& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
  if (m.Msg == VELM_POLL_CIRCUIT)
    for (auto& v : FNodeMediators) v->InvalidateMonitorControls();
  else if (m.Msg == VELM_ADMIN_DISPATH_RECONNECT)
    BuildViews();
  // Bus messages end here, including those of no interest to this window.
  return true;
}

// ---- the detail windows ------------------------------------------------------------------------------------

TCircuitDetailsWindow::TCircuitDetailsWindow(int socket, const TCircuitsStateManager& from)
    : FSocket(socket), FStates(std::make_unique<TCircuitsStateManager>()) {
  // The window works on its own manager, filled from the caller's, and keeps no reference to
  // `from`. It can therefore stay open after the status window has closed.
  FStates->Assign(from);
  setWindowFlag(Qt::Window);
  setAttribute(Qt::WA_DeleteOnClose);
  auto* v = new QVBoxLayout(this);
  FBody = new QWidget(this);
  new QFormLayout(FBody);
  v->addWidget(FBody, 1);
  auto* buttons = new QHBoxLayout;
  btnClose = new QPushButton(QStringLiteral("Close"), this);
  btnClose->setShortcut(Qt::Key_Escape);
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  buttons->addStretch(1);
  buttons->addWidget(btnClose);
  buttons->addWidget(btnHelp);
  // The button row has to remain the second item of this layout: the PCM window fetches it with
  // itemAt(1) to insert its own buttons.
  v->addLayout(buttons);
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
  // No Refresh here: the value labels are made by the derived constructors, which run later and
  // end with their own first refresh.
  qtvcl::MessageBus::RegisterWindow(this);
}

TCircuitDetailsWindow::~TCircuitDetailsWindow() = default;

// The value reads "N/A" until a refresh fills it. The cast relies on FBody having the form layout
// set in the constructor.
QLabel* TCircuitDetailsWindow::AddValue(const QString& caption, const char* name) {
  auto* l = new QLabel(QStringLiteral("N/A"), FBody);
  l->setObjectName(QLatin1String(name));
  static_cast<QFormLayout*>(FBody->layout())->addRow(caption, l);
  return l;
}

// Derived windows take their own messages first and pass the rest on to this handler, which
// reaches them again through Refresh and SocketState.
bool TCircuitDetailsWindow::event(QEvent* e) {
  if (e->type() != qtvcl::BusMessageEvent::EventType()) return QWidget::event(e);
  const qtvcl::BusMessage& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
  if (m.Msg == VELM_POLL_CIRCUIT) {
    Refresh();
  } else if (m.Msg == VELM_ADMIN_DISPATH_RECONNECT) {
    // The states are polled before the socket is judged, so the decision rests on the newly
    // connected system. A socket that now reports 0 has nothing to show, and its window closes.
    TCircuitsStateManager::Poll();
    if (SocketState() == 0) close();
    else Refresh();
  }
  return true;
}

namespace {
// Indexed by the record's pcmStatus, so the order must follow its values. A value outside the list
// gives an empty text through QStringList::value.
const QStringList& TDMTexts() {
  static const QStringList t = {QStringLiteral("Not Configured"), QStringLiteral("L1 OK"), QStringLiteral("LOS"),
                                QStringLiteral("LOF"), QStringLiteral("Receive AIS"), QStringLiteral("Receive RAI"),
                                QStringLiteral("Looped Back")};
  return t;
}
// A time stamp of the system on this computer's clock: the system's clock difference (days) taken
// off.
QDateTime CircuitCorrectedTime(quint32 unixSeconds) {
  // The difference is in days, so it is multiplied by the milliseconds of a day: 0.5 takes off
  // 43200000 ms, or twelve hours.
  return UnixToLocalTime(unixSeconds).addMSecs(-qint64(VelmTimeDifference() * 86400000.0));
}
QString CircuitLocalTime(quint32 unixSeconds) { return QLocale().toString(CircuitCorrectedTime(unixSeconds), QLocale::ShortFormat); }
KDB_Circuits::TPCMConfiguration* PCMConfigOfNode(int node) {
  // The circuits module is asked only if it exists already. Callers have to accept null and then
  // do without protocol name and frame format.
  if (!TSingleton::InstanceCreated<KDB_Circuits::TCircuitsModule>()) return nullptr;
  return KDB_Circuits::CircuitsModule().pcm_config(node);
}
}  // namespace

TfrmViewPCMDetails::TfrmViewPCMDetails(int socket, const TCircuitsStateManager& from) : TCircuitDetailsWindow(socket, from) {
  setObjectName(QStringLiteral("frmViewPCMDetails"));
  auto* form = static_cast<QFormLayout*>(FBody->layout());
  lblDivider = new QLabel(FBody);
  lblDivider->setObjectName(QStringLiteral("lblDivider"));
  form->addRow(lblDivider);
  lblTDM = AddValue(QStringLiteral("TDM status"), "lblTDM");
  lblSlips = AddValue(QStringLiteral("Frame slips"), "lblSlips");
  lblBPV = AddValue(QStringLiteral("BPV errors"), "lblBPV");
  lblFrameErrors = AddValue(QStringLiteral("Frame errors"), "lblFrameErrors");
  lblCRC = AddValue(QStringLiteral("CRC errors"), "lblCRC");
  // The ISDN values, like the data link values below, sit in a widget of their own, so Refresh can
  // hide the group as a whole and subtract its height.
  grpISDN = new QWidget(FBody);
  auto* isdn = new QFormLayout(grpISDN);
  isdn->addRow(new QLabel(QStringLiteral("ISDN Status"), grpISDN));
  // Does what AddValue does, but for a form other than the body's.
  auto value = [](QWidget* parent, QFormLayout* f, const QString& caption, const char* name) {
    auto* l = new QLabel(QStringLiteral("N/A"), parent);
    l->setObjectName(QLatin1String(name));
    f->addRow(caption, l);
    return l;
  };
  lblISDN = value(grpISDN, isdn, QStringLiteral("ISDN data link status"), "lblISDN");
  lblOwnErrors = value(grpISDN, isdn, QStringLiteral("ISDN messages with cause codes indicating errors"), "lblOwnErrors");
  lblSwitchErrors = value(grpISDN, isdn, QStringLiteral("Messages with cause codes indicating errors"), "lblSwitchErrors");
  lblDlDown = value(grpISDN, isdn, QStringLiteral("Data link down"), "lblDlDown");
  lblCleared = value(grpISDN, isdn, QStringLiteral("Counter last cleared"), "lblCleared");
  lblElapsed = value(grpISDN, isdn, QStringLiteral("Elapsed"), "lblElapsed");
  form->addRow(grpISDN);
  grpDataLink = new QWidget(FBody);
  auto* dl = new QFormLayout(grpDataLink);
  dl->addRow(new QLabel(QStringLiteral("Data Link"), grpDataLink));
  lblState = value(grpDataLink, dl, QStringLiteral("State"), "lblState");
  lblSpeed = value(grpDataLink, dl, QStringLiteral("Speed"), "lblSpeed");
  lblDuplex = value(grpDataLink, dl, QStringLiteral("Duplex"), "lblDuplex");
  lblLoad = value(grpDataLink, dl, QStringLiteral("Tx Load"), "lblLoad");
  form->addRow(grpDataLink);
  btnClear = new QPushButton(QStringLiteral("&Clear"), this);
  btnDetails = new QPushButton(QStringLiteral("Details..."), this);
  // Position 0 of the row is the stretch, so the buttons read Clear, Details, Close, Help.
  static_cast<QHBoxLayout*>(static_cast<QVBoxLayout*>(layout())->itemAt(1)->layout())->insertWidget(1, btnClear);
  static_cast<QHBoxLayout*>(static_cast<QVBoxLayout*>(layout())->itemAt(1)->layout())->insertWidget(2, btnDetails);
  connect(btnClear, &QPushButton::clicked, this, &TfrmViewPCMDetails::ClearClick);
  connect(btnDetails, &QPushButton::clicked, this, &TfrmViewPCMDetails::DetailsClick);
  // Comes last, because it ends in Refresh, which writes to all the labels and buttons made above.
  Initialise();
}

// Sets what depends on the configuration, then the values. It runs again when the PCM
// configuration changes, since the protocol in the heading may be another one. If the
// configuration or the socket's entry is absent, the brackets stay empty.
void TfrmViewPCMDetails::Initialise() {
  setWindowTitle(QStringLiteral("PCM Circuit %1").arg(Socket() + 1));
  QString protocol;
  if (const KDB_Circuits::TPCMConfiguration* c = PCMConfigOfNode(States().VelmNode_id());
      c && Socket() < c->pcms()->Count())
    protocol = PSTNProtocols()
                   .PCMProtocols(int(c->circuitType), int(c->pcms()->GetItem(Socket())->voiceType))
                   .Name2Display(c->pcms()->GetItem(Socket())->ProtocolName);
  protocol.replace(QLatin1Char('&'), QStringLiteral("&&"));
  lblDivider->setText(QStringLiteral("Details for Circuit %1 (%2)").arg(Socket() + 1).arg(protocol));
  Refresh();
}

// Zero makes the base class close the window after a reconnect.
int TfrmViewPCMDetails::SocketState() const { return States().GetPCMStatus(Socket()); }

// Fills the window from the current states. Without a PCM record the groups and the Clear button
// are hidden; with one, ISDN and data link are shown separately, each if it has data.
void TfrmViewPCMDetails::Refresh() {
  const PcmStateRecord* pcm = nullptr;
  const bool has = States().GetPCMState(Socket(), pcm);
  if (!has) {
    for (QLabel* l : {lblCRC, lblSlips, lblFrameErrors, lblBPV, lblCleared, lblTDM}) l->setText(QStringLiteral("N/A"));
    grpISDN->hide();
    grpDataLink->hide();
    btnClear->hide();
  } else {
    bool noCrc = false;
    if (const KDB_Circuits::TPCMConfiguration* c = PCMConfigOfNode(States().VelmNode_id()); c && Socket() < c->pcms()->Count()) {
      const auto frame = c->pcms()->GetItem(Socket())->frameFormat;
      using KDB_Circuits::PCMFrameFormatEnum;
      // Frame formats for which no CRC count is shown: FRAME2 and FRAME16 on E1, D4_SF otherwise.
      // An E1 circuit with FRAME16 reads "N/A" even if the counter holds a number. Without a
      // configuration the counter is shown.
      noCrc = c->circuitType == KDB_Circuits::PCMCircuitTypeEnum::E1
                  ? (frame == PCMFrameFormatEnum::FRAME2 || frame == PCMFrameFormatEnum::FRAME16)
                  : frame == PCMFrameFormatEnum::D4_SF;
    }
    lblCRC->setText(noCrc ? QStringLiteral("N/A") : QString::number(pcm->crcErrors));
    lblSlips->setText(QString::number(pcm->frameSlips));
    lblFrameErrors->setText(QString::number(pcm->frameErrors));
    lblBPV->setText(QString::number(pcm->bpvErrors));
    lblCleared->setText(CircuitLocalTime(pcm->resetStatisticsTime));
    lblTDM->setText(TDMTexts().value(int(pcm->pcmStatus)));
    const IsdnStateRecord* isdn = nullptr;
    // `isdn` may be read only when this is true, so each later use is guarded by it.
    const bool hasIsdn = States().GetISDNState(Socket(), isdn);
    grpISDN->setVisible(hasIsdn);
    btnClear->setVisible(hasIsdn);
    lblISDN->setText(!hasIsdn ? QStringLiteral("N/A") : isdn->isdnStatus == 0 ? QStringLiteral("Up") : QStringLiteral("Down"));
    if (hasIsdn) {
      lblOwnErrors->setText(QString::number(isdn->noVelmCondorErrMsgs));
      lblSwitchErrors->setText(QString::number(isdn->noSwitchErrMsgs));
      lblDlDown->setText(QStringLiteral("%1 times").arg(isdn->noDlDownTimes));
    }
    // The map is asked first, as it tells whether the socket has a serial interface whose state
    // can be looked up. An interface that is down counts as having no data link to show.
    const bool serial = States().SerialStatesLogNumMap(Socket()) && States().SerialStatesByLogNum(Socket()).state > SWR::IFS_DOWN;
    grpDataLink->setVisible(serial);
    if (serial) {
      const SWR::BriefIfState& s = States().SerialStatesByLogNum(Socket());
      lblState->setText(GetIfStateName(int(s.state)));
      lblSpeed->setText(GetSpeedStr(s.speed));
      lblDuplex->setText(GetDuplexFullHalf(s.duplex));
      lblLoad->setText(QString::number(s.load));
    }
  }
  // Details of the socket's serial interface, unless the circuit carries voice only.
  const KDB_Circuits::TPCMConfiguration* c = PCMConfigOfNode(States().VelmNode_id());
  const bool fullVoice = c && Socket() < c->pcms()->Count() &&
                         c->pcms()->GetItem(Socket())->serviceType == KDB_Circuits::PCMServiceTypeEnum::FULL_VOICE;
  // If the configuration is not available, the circuit is not taken as voice only, and the button
  // depends on the serial interface alone.
  btnDetails->setEnabled(States().SerialStatesLogNumMap(Socket()) && !fullVoice);
  RefreshElapsed();
  // The full window's height less each hidden group.
  int height = kPCMDetailsHeight;
  // isHidden tells whether the group itself was hidden. isVisible would be false for both groups
  // as long as the window has not been shown, and the first height would come out too small. A
  // hidden group with a hint of 150 leaves 483 - 150 = 333.
  for (QWidget* g : {grpISDN, grpDataLink})
    if (g->isHidden()) height -= g->sizeHint().height();
  // Settles the width from the contents; the height it chooses is replaced by the next line.
  adjustSize();
  setFixedHeight(height);
}

void TfrmViewPCMDetails::DetailsClick() {
  // Tested again at the click, because the states may have changed since the button was enabled.
  if (!States().SerialStatesLogNumMap(Socket())) return;
  const char* name = States().SerialStatesByLogNum(Socket()).ifname;
  TWindowRegistry::InvokeByProperty(QStringLiteral("TdlgInterfaceInfo"), "IfaceName", QString::fromUtf8(name ? name : ""),
                                    nullptr);
}

// Kept apart from Refresh so that the monitor timer can advance the elapsed time between polls
// without rewriting the counters.
void TfrmViewPCMDetails::RefreshElapsed() {
  const PcmStateRecord* pcm = nullptr;
  if (!States().GetPCMState(Socket(), pcm)) {
    lblElapsed->setText(QStringLiteral("N/A"));
    return;
  }
  // From the reset time as "Counter last cleared" shows it, on this computer's clock.
  lblElapsed->setText(CircuitElapsedText(CircuitCorrectedTime(pcm->resetStatisticsTime).secsTo(QDateTime::currentDateTime())));
}

void TfrmViewPCMDetails::ClearClick() {
  if (ShowQuestionDlg(QStringLiteral("To reset PCM statistics?")) != mrYes) return;
  // The statistics of every PCM interface.
  try {
    PSTNResetAllPCMStatistics();
  } catch (const EVelmDllException& e) {
    // After a failed reset the counters are left as displayed, with no poll or refresh.
    ShowDLLException(e);
    return;
  }
  // Fetches the states after the reset, so that Refresh shows the new counters now and not at the
  // next poll message.
  TCircuitsStateManager::Poll();
  Refresh();
}

// Handles the timer and the configuration message itself; poll and reconnect are left to the base
// class.
bool TfrmViewPCMDetails::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    const qtvcl::BusMessage& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
    if (m.Msg == VELM_MONITOR_TIMER) {
      RefreshElapsed();
      return true;
    }
    if (m.Msg == 2257) {  // the PCM configuration changed
      Initialise();
      return true;
    }
  }
  return TCircuitDetailsWindow::event(e);
}

TfrmViewBRIDetails::TfrmViewBRIDetails(int socket, const TCircuitsStateManager& from) : TCircuitDetailsWindow(socket, from) {
  setObjectName(QStringLiteral("frmViewBRIDetails"));
  lblL1 = AddValue(QStringLiteral("BRI Layer 1 Status"), "lblL1");
  lblDataLink = AddValue(QStringLiteral("BRI Data Link Status"), "lblDataLink");
  lblTei = AddValue(QStringLiteral("Current tei"), "lblTei");
  lblOwnErrors = AddValue(QStringLiteral("BRI messages with cause codes indicating errors"), "lblOwnErrors");
  lblSwitchErrors = AddValue(QStringLiteral("Messages with cause codes indicating errors"), "lblSwitchErrors");
  Initialise();
}

// Runs from the constructor and again when the BRI configuration changes.
void TfrmViewBRIDetails::Initialise() {
  setWindowTitle(QStringLiteral("BRI Circuit %1").arg(Socket() + 1));
  Refresh();
}

bool TfrmViewBRIDetails::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType() &&
      static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == KDB_Circuits::kCircuitsNotifyMsgs[3]) {  // BRI changed
    Initialise();
    return true;
  }
  return TCircuitDetailsWindow::event(e);
}

int TfrmViewBRIDetails::SocketState() const { return States().GetBRILayer1Status(Socket()); }

void TfrmViewBRIDetails::Refresh() {
  const BriStateRecord* bri = nullptr;
  if (!States().GetBRIState(Socket(), bri)) {
    lblDataLink->setText(QStringLiteral("N/A"));
    lblL1->setText(QStringLiteral("Deactivated"));
    return;
  }
  // Indexed by the record's l1Status, so the order must follow its values; a value outside the
  // list gives an empty text.
  static const QStringList l1 = {QStringLiteral("Not Configured"), QStringLiteral("Polling OK"), QStringLiteral("Activated"),
                                 QStringLiteral("Deactivated"), QStringLiteral("Activation failed")};
  // Zero means the link is up, as in the strip that DrawCircuitCell paints for BRI.
  lblDataLink->setText(bri->dlStatus == 0 ? QStringLiteral("Up") : QStringLiteral("Down"));
  lblL1->setText(l1.value(int(bri->l1Status)));
  lblTei->setText(QString::number(bri->currentTei));
  lblOwnErrors->setText(QString::number(bri->noVelmCondorErrMsgs));
  lblSwitchErrors->setText(QString::number(bri->noSwitchErrMsgs));
}

TfrmViewFXSDetailsWren::TfrmViewFXSDetailsWren(int socket, const TCircuitsStateManager& from)
    : TCircuitDetailsWindow(socket, from) {
  setObjectName(QStringLiteral("frmViewFXSDetailsWren"));
  setWindowTitle(QStringLiteral("FXS Circuit %1").arg(socket + 1));
  lblStatus = AddValue(QStringLiteral("FXS Status"), "lblStatus");
  // Refresh leaves this label alone when there is no registration record, so this text then stands
  // in place of "N/A".
  lblStatus->setText(QStringLiteral("Not Registered"));
  lblExpires = AddValue(QStringLiteral("Registration Expiration Time"), "lblExpires");
  lblContact = AddValue(QStringLiteral("Contact"), "lblContact");
  Refresh();
}

int TfrmViewFXSDetailsWren::SocketState() const { return States().GetFXSStatus(Socket()); }

void TfrmViewFXSDetailsWren::Refresh() {
  const FxsRegistryStatesRecord* r = nullptr;
  if (!States().GetFXSRegistr(Socket(), r)) {
    lblExpires->setText(QStringLiteral("N/A"));
    lblContact->setText(QStringLiteral("N/A"));
    return;
  }
  lblStatus->setText(r->status ? QStringLiteral("Registered") : QStringLiteral("Not Registered"));
  if (r->status) {
    lblExpires->setText(QLocale().toString(UnixToLocalTime(r->ExpireAt), QLocale::ShortFormat));
    // The contact is a fixed-size array that may be filled to its end without a terminator, so the
    // length is limited to the array.
    lblContact->setText(QString::fromLatin1(r->Contact, int(strnlen(r->Contact, sizeof r->Contact))));
  }
}

namespace {
// A child window of the main window, one per socket and kind (a window of its own without the
// main window).
template <class W>
TCircuitDetailsWindow* ShowCircuitDetails(int socket, const TCircuitsStateManager& from) {
  if (qtvcl::MdiFrame::Frame()) {
    // The search goes by class name and socket number together, so PCM circuit 1 and BRI circuit 1
    // can be open side by side. A window found this way keeps its own states, and `from` is not
    // used.
    if (auto* open = qobject_cast<W*>(qtvcl::MdiFrame::FindByStrProp(W::staticMetaObject.className(), "StrSocketNumber",
                                                                     QString::number(socket)))) {
      qtvcl::MdiFrame::Show(open);
      return open;
    }
    auto* w = new W(socket, from);
    // The base constructor has marked the window as a top-level one; that is undone so that it can
    // become a child of the frame.
    w->setWindowFlag(Qt::Window, false);
    qtvcl::MdiFrame::AddChild(w);
    return w;
  }
  // Without a frame there is nothing to search but the application's top-level windows. The cast
  // picks the kind, the number picks the socket.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* open = qobject_cast<W*>(w); open && open->StrSocketNumber() == QString::number(socket)) {
      open->show();
      open->raise();
      open->activateWindow();
      return open;
    }
  // Not deleted by the caller: the window removes itself when it is closed.
  auto* w = new W(socket, from);
  w->show();
  return w;
}
}  // namespace

TCircuitDetailsWindow* ShowPCMSocketDetailsForm(int socket, const TCircuitsStateManager& from) {
  return ShowCircuitDetails<TfrmViewPCMDetails>(socket, from);
}
TCircuitDetailsWindow* ShowBRISocketDetailsForm(int socket, const TCircuitsStateManager& from) {
  return ShowCircuitDetails<TfrmViewBRIDetails>(socket, from);
}
TCircuitDetailsWindow* ShowFXSSocketDetailsForm(int socket, const TCircuitsStateManager& from) {
  return ShowCircuitDetails<TfrmViewFXSDetailsWren>(socket, from);
}

// ---- the legend ------------------------------------------------------------------------------------------------

TfrmCircutStatusLegend::TfrmCircutStatusLegend(bool withAudio, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmCircutStatusLegend"));
  setWindowTitle(QStringLiteral("Circuit Status Legend"));
  setWindowFlag(Qt::Window);
  setAttribute(Qt::WA_DeleteOnClose);
  auto* v = new QVBoxLayout(this);
  // The samples' panel under its "Legend" caption bar, which spans the panel's width.
  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::StyledPanel);
  FPanel = frame;
  FPanel->setObjectName(QStringLiteral("pnlLegend"));
  auto* panel = new QVBoxLayout(FPanel);
  panel->setContentsMargins(0, 0, 0, 4);
  FCaption = new QLabel(QStringLiteral("Legend"), FPanel);
  FCaption->setObjectName(QStringLiteral("lblLegend"));
  FCaption->setStyleSheet(QStringLiteral("background: #808080; color: white; padding: 2px;"));
  panel->addWidget(FCaption);
  auto* groups = new QHBoxLayout;
  groups->setContentsMargins(4, 0, 4, 0);
  groups->addLayout(LegendGroup(this, "FXS/ FXO", FxsFxoSamples(), true, 12, &FFailures, nullptr));
  // The audio column appears only when the caller asks for it, which the registration does
  // according to the connected model.
  if (withAudio)
    groups->addLayout(LegendGroup(this, "Audio", {{"black", "Not connected"}, {"lime", "Connected"}}, true, 12, nullptr, nullptr));
  // The colours have to match those that DrawCircuitCell gives the Ethernet ports.
  groups->addLayout(LegendGroup(this, "Ethernet",
                                {{"black", "Not configured"}, {"green", "Idle"}, {"red", "Down"}, {"lime", "Data Activity"}}, true,
                                12, nullptr, nullptr));
  // Adds its failure label to the same list as the other groups and hands out the looped-back
  // label, both for Tick.
  groups->addLayout(LegendGroup(this, "PCM", PcmSamples(), true, 12, &FFailures, &FLoopedBack));
  groups->addLayout(LegendGroup(this, "BRI", BriSamples(), true, 12, &FFailures, nullptr));
  panel->addLayout(groups);
  v->addWidget(FPanel);
  auto* buttons = new QHBoxLayout;
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  buttons->addStretch(1);
  buttons->addWidget(close);
  buttons->addWidget(help);
  v->addLayout(buttons);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  FTimer = new QTimer(this);
  // Tick switches the colour every 200 ms, so a full blink takes 400 ms. The legend runs on this
  // timer of its own and needs no state manager.
  FTimer->setInterval(200);
  connect(FTimer, &QTimer::timeout, this, &TfrmCircutStatusLegend::Tick);
  FTimer->start();
  setFixedSize(sizeHint());
}

bool TfrmCircutStatusLegend::event(QEvent* e) {
  // In the main window's frame the sub-window keeps the legend's fixed size.
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  if (sub && e->type() == QEvent::ParentChange) sub->setWindowFlags(sub->windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
  if (sub && e->type() == QEvent::Show) sub->setFixedSize(sub->sizeHint());
  return QWidget::event(e);
}

// Switches all blinking samples together between black and their own colour. The bar width of 12
// is the one they were made with.
void TfrmCircutStatusLegend::Tick() {
  FGlow = !FGlow;
  if (FLoopedBack) FLoopedBack->setStyleSheet(SampleStyle(12, FGlow ? QStringLiteral("black") : QStringLiteral("#FF8000")));
  for (QLabel* l : FFailures) l->setStyleSheet(SampleStyle(12, FGlow ? QStringLiteral("black") : QStringLiteral("red")));
}

void RegisterCircuitStatusForms() {
  // Makes repeated calls harmless, so the two names are registered once.
  static bool done = false;
  if (done) return;
  done = true;
  TWindowRegistry::Register(QStringLiteral("TfrmCircuitStatusVelmHeron"), [](QWidget*) { return new TfrmCircuitStatusVelmHeron; });
  TWindowRegistry::Register(QStringLiteral("TfrmCircutStatusLegend"), [](QWidget*) {
    // Asked when the window is made, not at registration, so the audio column follows the model
    // connected at that time.
    return new TfrmCircutStatusLegend(ThisModelHas35Jack());
  });
}
