// "Log Settings": the system's internal log groups, switched on or off per node. The list is a
// frame (TframeLogSett) that the expansion units window also shows for a branch node.
#pragma once

#include "forms/cluster/GroupVelmWren.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QPushButton;
class QTableWidget;

// One log group.
struct TLogSettRecord {
  bool Enabled = false;
  QString Name;
  QString Descr;  // the group's description as received
};

class TLogSettList {
public:
  int Count() const { return int(FRecords.size()); }
  TLogSettRecord& Records(int index) const { return *FRecords[std::size_t(index)]; }
  void Add(std::unique_ptr<TLogSettRecord> record) { FRecords.push_back(std::move(record)); }
  void Clear() { FRecords.clear(); }
  // By name, letter case aside.
  void SortByName();
  // Appends the node's groups in the order received; a server-library error is shown and the
  // list keeps what was added.
  void ReadLogSettFromSC(int node);
  // Writes every group for the node; false (and shown) when the system refused the list.
  bool WriteLogSettToSC(int node) const;

private:
  std::vector<std::unique_ptr<TLogSettRecord>> FRecords;
};

class TframeLogSett : public TUnitLogSettingsFrame {
  Q_OBJECT
public:
  explicit TframeLogSett(QWidget* parent = nullptr);

  QTableWidget* sgLogSett;

  TLogSettList& List() { return FList; }
  int VelmNode_id() const { return FVelmNode_id; }
  void SetVelmNode_id(int node) override;
  void LoadLogSettings();
  void SaveLogSettings() override;
  void DisableAll() override;
  bool SettingsChanged() const override { return FSettingsChanged; }
  // Inverts the group shown on data row `row` (1 = first group) when the administrator may.
  void ToggleRow(int row);
  static bool HasEditPermission();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void SetSettingsChanged(bool value);
  void Repaint();
  TLogSettList FList;
  int FVelmNode_id = -1;
  bool FSettingsChanged = false;
};

class TfrmLogSettings : public QWidget {
  Q_OBJECT
public:
  explicit TfrmLogSettings(QWidget* parent = nullptr);
  ~TfrmLogSettings() override;

  TframeLogSett* frLogSett;
  QPushButton *btnApply, *btnDisableAll, *btnCloseCancel, *btnHelp;

  void ApplyClick();
  void CloseCancelClick();
  void UpdateButtons();

protected:
  bool event(QEvent* e) override;
  // Closing with unapplied changes asks "Discard Changes?"; No keeps the window.
  void closeEvent(QCloseEvent* e) override;

private:
  void ApplyRights();
};

void RegisterLogSettings();
