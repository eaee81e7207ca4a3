// Live circuit status: one view per hardware model that draws the sockets of a node as its front
// panel shows them (fixed interfaces and option slots with their boards), the "Circuit Status"
// window with one view per active cluster node, the detail windows of PCM, BRI and FXS sockets,
// and the "Circuit Status Legend" window.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;
class TCircuitsStateManager;
namespace VelmGrid {
class TCustomDrawGrid;
using TGridDrawState = quint8;
}

// One board kind of an option slot: its caption, sockets, the interface kind of its sockets
// (-1 for none), whether its grid is shown and whether a double click opens details.
struct TCircuitBoardInfo {
  const char* Caption;
  int Sockets;
  int Iface;
  bool Visible;
  bool Details;
};
// The board table; an unknown board reads as the empty slot.
const TCircuitBoardInfo& CircuitBoardInfo(int board);
// Sockets that show a layer-2 band: PCM and BRI always, FXS on a VelmWren.
bool IsDblStateIface(int iface, int systemType);
// The load bar of an Ethernet port, in pixels: the larger of the two directions on a full-duplex
// port, their sum otherwise, capped at 1000 per mille, 22 pixels at full load, at least 1.
int EthernetLoadBarWidth(int txLoad, int rxLoad, int duplex);
// Left offset of the speed mark (speed in units of 100 bit/s): 1 for 10 Mbit/s, 24 for 100 Mbit/s,
// -1 for other speeds.
int EthernetSpeedMarkLeft(unsigned speed);
// "%d days %s": whole days, then the rest as hours, minutes and seconds.
QString CircuitElapsedText(qint64 seconds);

class TCircuitStatusMediator;

// The frame of a model's view; FMediator is the view that built it and owns it.
class TFrameCircStatus : public QWidget {
  Q_OBJECT
public:
  TFrameCircStatus(QWidget* owner, TCircuitStatusMediator* mediator) : QWidget(owner), FMediator(mediator) {}
  TCircuitStatusMediator* const FMediator;
};
class TframeCircStatusHeron : public TFrameCircStatus {
  Q_OBJECT
public:
  using TFrameCircStatus::TFrameCircStatus;
};
class TFrameCircStatusWren : public TFrameCircStatus {
  Q_OBJECT
public:
  using TFrameCircStatus::TFrameCircStatus;
};
class TFrameCircStatusLark : public TFrameCircStatus {
  Q_OBJECT
public:
  using TFrameCircStatus::TFrameCircStatus;
};
class TFrameCircStatusLarkPlus : public TFrameCircStatus {
  Q_OBJECT
public:
  using TFrameCircStatus::TFrameCircStatus;
};
class TFrameCircStatusKite : public TFrameCircStatus {
  Q_OBJECT
public:
  using TFrameCircStatus::TFrameCircStatus;
};

class TCircuitStatusMediator {
public:
  // The view of a model: 1 Heron, 2 Wren, 3 and 9 Lark (9 as Heron in system mode 4), 6 LarkPlus,
  // 7 Kite; none for 8; any other type is a programming error.
  static std::unique_ptr<TCircuitStatusMediator> CreateMediator(QWidget* owner, int systemType, int systemMode);
  static std::unique_ptr<TCircuitStatusMediator> CreateMediator(QWidget* owner);
  virtual ~TCircuitStatusMediator();
  TCircuitStatusMediator(const TCircuitStatusMediator&) = delete;
  TCircuitStatusMediator& operator=(const TCircuitStatusMediator&) = delete;

  TFrameCircStatus* Frame() const { return FFrame; }
  int SystemType() const { return FSystemType; }
  int SlotCount() const { return int(FBoards.size()); }
  int Board(int slot) const { return slot >= 0 && slot < SlotCount() ? FBoards[std::size_t(slot)] : 0; }
  // Stores the board, labels the slot and adjusts its grid.
  void SetBoard(int slot, int board);
  VelmGrid::TCustomDrawGrid* OptBoardGrid(int slot) const;
  QLabel* OptPlate(int slot) const;
  QLabel* SlotCaption(int slot) const;
  VelmGrid::TCustomDrawGrid* EthernetGrid() const { return FEthernet; }
  VelmGrid::TCustomDrawGrid* MainFxsGrid() const { return FMainFxs; }
  QLabel* AudioIndicator() const { return FAudio; }
  QLabel* NodeNumberBox() const { return FNodeBox; }

  virtual int EthernetPortByCol(int col) const { return col; }
  // The logical interface of a socket (-1 when it cannot be mapped).
  virtual int GetPSTNLogNum(int iface, int slot, int col) const;
  int GetCircuitLogNum(const VelmGrid::TCustomDrawGrid* grid, int col) const;
  virtual void LoadBoardInformation(int node, TCircuitsStateManager* states, int nodeCount);
  void LoadBoardInformation(TCircuitsStateManager* states) { LoadBoardInformation(1, states, 1); }
  virtual void InvalidateMonitorControls();
  virtual void InvalidateBlinkingControls();
  void ShowIfaceInfoForOptSlot(int slot, int col);
  // The interface information window of the Ethernet port in the column, for a port the poller knows.
  void ShowIfaceInfoForEthernetSlot(int col);
  TCircuitsStateManager* States() const { return FStates; }

protected:
  struct TLayout {
    TFrameCircStatus* (*MakeFrame)(QWidget* owner, TCircuitStatusMediator* mediator);
    int Slots;
    int EthernetPorts;
    bool MainFxs;
    bool Audio;
    bool Legend;
  };
  TCircuitStatusMediator(QWidget* owner, int systemType, const TLayout& layout);
  // The socket's picture and number; the focus rectangle on the focused cell.
  void DrawCircuitCell(VelmGrid::TCustomDrawGrid* grid, int col, const QRect& rect, VelmGrid::TGridDrawState state = 0);
  void ReadSlots(int first, int count, const std::function<int(int)>& moduleType);
  bool Occupied(int slot) const { return Board(slot) != 0; }
  int FNode = 1;
  int FNodeCount = 1;
  TFrameCircStatus* FFrame = nullptr;
  VelmGrid::TCustomDrawGrid* FEthernet = nullptr;
  VelmGrid::TCustomDrawGrid* FMainFxs = nullptr;
  QLabel* FAudio = nullptr;
  QLabel* FAudioCaption = nullptr;
  QLabel* FFxsCaption = nullptr;
  QLabel* FNodeBox = nullptr;
  QLabel* FLoopbackSample = nullptr;

private:
  void CustomizeOptBoardAppearance(int slot);
  int FSystemType;
  TCircuitsStateManager* FStates = nullptr;
  std::vector<int> FBoards;
  std::vector<VelmGrid::TCustomDrawGrid*> FGrids;
  std::vector<QLabel*> FPlates, FCaptions;
};

class TfrmCircuitStatusVelmHeron : public QWidget {
  Q_OBJECT
public:
  explicit TfrmCircuitStatusVelmHeron(QWidget* parent = nullptr);
  ~TfrmCircuitStatusVelmHeron() override;
  // One view per active cluster member; false (and the window closes) when building fails.
  bool BuildViews();
  const std::vector<std::unique_ptr<TCircuitStatusMediator>>& Views() const { return FNodeMediators; }
  TCircuitsStateManager& States() const { return *FStates; }

  QLabel *lblFixed, *lblOptions;
  QPushButton *btnClose, *btnLegend, *btnHelp;
  QPointer<QWidget> FLegend;  // the legend this window opened

protected:
  bool event(QEvent* e) override;

private:
  // The window (and its sub-window in the main window's frame) takes the size its views need and
  // keeps it.
  void FitToViews();
  std::unique_ptr<TCircuitsStateManager> FStates;
  std::vector<std::unique_ptr<TCircuitStatusMediator>> FNodeMediators;
  QWidget* FViews;
  bool FPlaced = false;
};

// The detail windows, one per socket and kind; the socket is the 0-based logical interface.
class TCircuitDetailsWindow : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString StrSocketNumber READ StrSocketNumber)
public:
  TCircuitDetailsWindow(int socket, const TCircuitsStateManager& from);
  ~TCircuitDetailsWindow() override;
  int Socket() const { return FSocket; }
  QString StrSocketNumber() const { return QString::number(FSocket); }
  TCircuitsStateManager& States() const { return *FStates; }
  virtual void Refresh() = 0;
  // The socket's state, 0 when it reports none.
  virtual int SocketState() const = 0;
  QPushButton *btnClose, *btnHelp;

protected:
  bool event(QEvent* e) override;
  QLabel* AddValue(const QString& caption, const char* name);
  QWidget* FBody;

private:
  int FSocket;
  std::unique_ptr<TCircuitsStateManager> FStates;
};

class TfrmViewPCMDetails : public TCircuitDetailsWindow {
  Q_OBJECT
public:
  TfrmViewPCMDetails(int socket, const TCircuitsStateManager& from);
  void Initialise();
  void Refresh() override;
  int SocketState() const override;
  void RefreshElapsed();
  void ClearClick();
  void DetailsClick();
  QLabel *lblDivider, *lblTDM, *lblSlips, *lblBPV, *lblFrameErrors, *lblCRC, *lblISDN, *lblOwnErrors, *lblSwitchErrors,
      *lblDlDown, *lblCleared, *lblElapsed, *lblState, *lblSpeed, *lblDuplex, *lblLoad;
  QWidget *grpISDN, *grpDataLink;
  QPushButton *btnClear, *btnDetails;

protected:
  bool event(QEvent* e) override;
};

class TfrmViewBRIDetails : public TCircuitDetailsWindow {
  Q_OBJECT
public:
  TfrmViewBRIDetails(int socket, const TCircuitsStateManager& from);
  // Caption and values, again after a change of the BRI configuration.
  void Initialise();
  void Refresh() override;
  int SocketState() const override;
  QLabel *lblL1, *lblDataLink, *lblTei, *lblOwnErrors, *lblSwitchErrors;

protected:
  bool event(QEvent* e) override;
};

class TfrmViewFXSDetailsWren : public TCircuitDetailsWindow {
  Q_OBJECT
public:
  TfrmViewFXSDetailsWren(int socket, const TCircuitsStateManager& from);
  void Refresh() override;
  int SocketState() const override;
  QLabel *lblStatus, *lblExpires, *lblContact;
};

// Opens the window of the socket, or brings the open one to front.
TCircuitDetailsWindow* ShowPCMSocketDetailsForm(int socket, const TCircuitsStateManager& from);
TCircuitDetailsWindow* ShowBRISocketDetailsForm(int socket, const TCircuitsStateManager& from);
TCircuitDetailsWindow* ShowFXSSocketDetailsForm(int socket, const TCircuitsStateManager& from);

class TfrmCircutStatusLegend : public QWidget {
  Q_OBJECT
public:
  explicit TfrmCircutStatusLegend(bool withAudio, QWidget* parent = nullptr);
  bool Glow() const { return FGlow; }
  void Tick();
  QLabel* LoopedBack() const { return FLoopedBack; }
  QLabel* Caption() const { return FCaption; }
  QWidget* Panel() const { return FPanel; }

protected:
  bool event(QEvent* e) override;

private:
  QTimer* FTimer;
  QWidget* FPanel;
  QLabel* FCaption;
  bool FGlow = false;
  QLabel* FLoopedBack = nullptr;
  std::vector<QLabel*> FFailures;
};

void RegisterCircuitStatusForms();
