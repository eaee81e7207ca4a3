// "RAID Manager": the disk mirror's state, a running format, mirror or check with its progress,
// one row per disk slot, the RAID events of the system log, and adding, removing, formatting
// and checking disks (with the right, after asking before anything that loses data).
#pragma once

#include "SyslogConnection.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QLabel;
class QMenu;
class QAction;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;
namespace VelmGrid {
class TVelmStringGrid;
}
class QWidget;

enum RAID_Disk_Operation { DO_NONE = 0, DO_FORMAT = 1, DO_MIRROR = 2, DO_CHECK = 3 };

QString RaidStateName(int state);
QString RaidDiskStatusName(int status);
QString RaidOperationName(int operation);

// What one state answer shows.
struct TRaidSlotRow {
  int Slot = 0;
  int Status = 0;
  QString StatusText, Information;
};
struct TRaidView {
  QString StatusText;     // "OPERATIONAL (Mirroring)"
  QString SpareText;      // "PRESENT" or "ABSENT"
  bool OperationShown = false;
  QString OperationText;  // "Mirroring:"
  int Progress = 0;
  int Operation = DO_NONE;
  int ActiveDisks = 0;
  bool Busy = false;
  bool Syncing = false;   // a sync runs (progress below 100)
  std::vector<TRaidSlotRow> Rows;
};
struct TRaidStateValues {
  int Busy = 0, State = 0, MasterSlot = 0, SlaveSlot = 0, SyncOperation = 0, SyncProgress = 100;
  struct Slot {
    int Number = 0, Status = 0;
    QString VelmSN, HardwareName;
  };
  std::vector<Slot> Slots;
};
TRaidView RaidViewOf(const TRaidStateValues& s);

// The pop-up commands for the slot at row (-1 none).
struct TRaidMenu {
  QString AddCaption;
  bool Add = false, Remove = false, Format = false, Check = false;
};
TRaidMenu RaidMenuFor(const TRaidView& view, int row);
// Only messages whose text begins with "RAID" (any case) are listed.
bool IsRaidLogMessage(const QString& text);

class TfrmRAIDManager : public QWidget, public ISysLogObserver {
  Q_OBJECT
public:
  explicit TfrmRAIDManager(QWidget* parent = nullptr);
  ~TfrmRAIDManager() override;

  QLabel* lbStatus = nullptr;
  QLabel* lbSpare = nullptr;
  QWidget* pnOperation = nullptr;
  QLabel* lbOperation = nullptr;
  QProgressBar* pbOperation = nullptr;
  QLabel* lbProgress = nullptr;
  VelmGrid::TVelmStringGrid* tgSlots = nullptr;
  QMenu* pmSlots = nullptr;
  QAction *aAdd, *aRemove, *aFormat, *aCheck;
  QTreeWidget* lvLog = nullptr;
  QWidget* pnLoading = nullptr;
  QProgressBar* pbLoading = nullptr;
  QPushButton* btClose = nullptr;
  QTimer* tmUpdateStatus = nullptr;

  const TRaidView& View() const { return FView; }
  void RefreshControls(bool first);
  // Sets the commands' states for the current row (the pop-up's opening).
  void UpdateMenu();
  bool AddDisk();
  bool RemoveDisk();
  bool FormatDisk();
  bool CheckDisk();
  void FillLogTable();
  bool CanModify() const;

  void OnStartInitLoad() override;
  void OnFinishInitLoad() override;
  void OnProgressInitLoad(std::uint32_t position) override;
  void OnAfterMessagesReceived(const TMessagesReceivedEventArgs& args) override;

protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  int CurrentSlotRow() const;
  // An empty slot's row (every row while no slot is known) is shaded and cannot be selected.
  bool SlotRowLocked(int row) const;
  void AddLogItem(const TLogServMessage& m);
  TRaidView FView;
};
