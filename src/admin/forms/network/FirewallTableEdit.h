// The firewall table dialogs of the "Service Protection" window: "Table Editor" (a table's name and
// ordered rules with their live counters), "Tables Assignment" (an interface's NAT tables and its
// filter tables with their outbound interfaces) and "Table and Outbound Interface Assignment" (one
// filter entry). They change only the window's working copy; the table editor reads the stored
// table's rules and counters.
#pragma once

#include "core/MessageDlg.h"
#include "forms/network/FirewallTables.h"

#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class TfrmFirewallRuleEditor;

inline constexpr int kMaxRulesPerTable = 512;

class TfrmFirewallTableEdit : public TVelmDialog {
  Q_OBJECT
public:
  explicit TfrmFirewallTableEdit(QWidget* parent = nullptr);

  QLineEdit* edName = nullptr;
  QListWidget* lbRuleList = nullptr;
  QPushButton* btAdd = nullptr;
  QPushButton* btEdit = nullptr;
  QPushButton* btDelete = nullptr;
  QPushButton* btUp = nullptr;
  QPushButton* btDown = nullptr;
  QPushButton* btHelp = nullptr;
  QPushButton* btOK = nullptr;
  QPushButton* btCancel = nullptr;
  QAction* aAdd = nullptr;
  QAction* aEdit = nullptr;
  QAction* aDelete = nullptr;
  QAction* aMoveUp = nullptr;
  QAction* aMoveDown = nullptr;

  TIfTableOfRulesRecord& TableEdited() { return FTableRecord; }
  const TIfTableOfRulesRecord& OrgTable() const { return FOrgTable; }
  void SetAAllTables(TIfTableOfRulesList* tables) { FAllTables = tables; }
  void SetAOldTable(TIfTableOfRulesRecord* table) { FOldTable = table; }
  bool IsModified() const { return FIsModified; }
  void SetModified(bool value) { FIsModified = value; }

  // Reads the stored table's rules and counters and links the edited rules to them.
  void PrepareForStats();
  void DispatchTimer();
  void LoadTable();  // name and rules into the controls (done when shown)
  void UpdateControls();
  void UpdateButtons();
  void aAddExecute();
  void aEditExecute();
  void aDeleteExecute();
  void aMoveUpExecute();
  void aMoveDownExecute();
  // The first failing check's message; empty when the table may be kept.
  QString CheckTable() const;
  void btOKClick();
  QString ItemText(int i) const { return FTableRecord.TextDescription_And_StatsText_OfRule(i); }

  // Runs the rule editor modally (tests script it); by default the dialog's own modal run.
  std::function<int(TfrmFirewallRuleEditor*)> RunRuleEditor;

protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void reject() override;

private:
  int RunEditor(TfrmFirewallRuleEditor* dlg);
  void PrepareEditor(TfrmFirewallRuleEditor& dlg) const;

  TIfTableOfRulesRecord FTableRecord;
  TIfTableOfRulesRecord* FOldTable = nullptr;
  TIfTableOfRulesRecord FOrgTable;
  TIfTableOfRulesList* FAllTables = nullptr;
  bool FIsModified = false;
  bool FLoaded = false;
};

class TfrmFirewallTableAssign : public TVelmDialog {
  Q_OBJECT
public:
  explicit TfrmFirewallTableAssign(QWidget* parent = nullptr);

  QComboBox* cbTable = nullptr;
  QComboBox* cbOutIf = nullptr;
  QPushButton* btHelp = nullptr;
  QPushButton* btOK = nullptr;
  QPushButton* btCancel = nullptr;

  TIfTableOfRulesList* ATables = nullptr;
  const QStringList* AOutIfList = nullptr;
  const QStringList* AOutIfIdList = nullptr;
  QString AFilterName;
  QString AIfOutName;
  const TTablesToIfRecord* AIfRecord = nullptr;
  int ACurOutIfIndex = -1;

  void LoadLists();  // done when shown
  void UpdateOK();
  void btOKClick();

protected:
  void showEvent(QShowEvent* e) override;

private:
  bool FLoaded = false;
};

class TfrmFireWallIfaceEdit : public TVelmDialog {
  Q_OBJECT
public:
  explicit TfrmFireWallIfaceEdit(QWidget* parent = nullptr);

  QComboBox* cbDNAT = nullptr;
  QComboBox* cbSNAT = nullptr;
  QTableWidget* sgFilters = nullptr;
  QPushButton* btAdd = nullptr;
  QPushButton* btEdit = nullptr;
  QPushButton* btDelete = nullptr;
  QPushButton* btHelp = nullptr;
  QPushButton* btOK = nullptr;
  QPushButton* btCancel = nullptr;
  QAction* aAdd = nullptr;     // Insert
  QAction* aEdit = nullptr;    // Enter
  QAction* aDelete = nullptr;  // Del

  TTablesToIfRecord& ATablesToIfRecord() { return FIfRecord; }
  void SetATables(TIfTableOfRulesList* tables) { FTables = tables; }
  QStringList& AOutIfList() { return FOutIfList; }
  QStringList& AOutIfIdList() { return FOutIfIdList; }

  void LoadLists();  // done when shown
  void FillFilterGrid();
  void UpdateButtons();
  void aAddExecute();
  void aEditExecute();
  void aDeleteExecute();
  void SaveChanges();
  // The outbound interface's display name for a stored name; "Default" when unknown.
  QString OutIfText(const QString& id) const;

  // Runs the entry dialog modally (tests script it); by default the dialog's own modal run.
  std::function<int(TfrmFirewallTableAssign*)> RunAssign;

protected:
  void showEvent(QShowEvent* e) override;

private:
  int RunEntry(TfrmFirewallTableAssign* dlg);
  void PrepareEntry(TfrmFirewallTableAssign& dlg, int index);

  TTablesToIfRecord FIfRecord;
  TIfTableOfRulesList* FTables = nullptr;
  QStringList FOutIfList;
  QStringList FOutIfIdList;
  bool FLoaded = false;
};
