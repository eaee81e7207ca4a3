// "Network Security" (system types 8 and 9): the whitelist, blacklist and bans, changed on the
// system at once; the service-protection rules (one row per rule, checked from the top) and the
// named network definitions they use, with the "Disable Firewall" option, sent on OK with set,
// trial and commit. Every change needs the firewall modify right.
#pragma once

#include "core/MessageDlg.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
struct TIfIPAddress;
class QLabel;
class QPushButton;
class QRect;
class QRadioButton;
class QTabWidget;
class TSvcPrtGrid;
namespace VelmGrid {
class TVelmStringGrid;
struct TKCellProperties;
class TCustomVelmIPAddress;
class TCustomVelmIPMask;
}  // namespace VelmGrid
namespace SWR {
struct t_svcprt_table;
struct t_svcprt_column;
struct t_svcprt_data_list;
}  // namespace SWR

// A number of seconds as at most two parts ("1day 1h", "45s").
QString SecondsToTimeString(std::int64_t seconds);
// The "Status" text of a ban.
QString GetBanType(std::int32_t banned);
QString GetBanIssueText(int issue);

// One rule of the working copy, and one network definition.
struct TSvcPrtRule {
  QString IfName, DstAddr, SrcNetworkName, SrcNetwork, SrcNetmask;
  std::vector<std::pair<std::uint16_t, int>> Services;  // id, state
  int* State(std::uint16_t id);
  bool IsDefaultDrop() const;
};
struct TSvcPrtNet {
  QString Name;
  QStringList Subnets;  // "a.b.c.d/n"
};

// The service-protection data as sent: builds the library's record over its own storage.
class TSvcPrtDataBuilder {
public:
  TSvcPrtDataBuilder(const std::vector<TSvcPrtRule>& rules, const std::vector<TSvcPrtNet>& nets);
  ~TSvcPrtDataBuilder();
  SWR::t_svcprt_data_list& Data() { return *FData; }

private:
  std::unique_ptr<SWR::t_svcprt_data_list> FData;
  std::vector<QByteArray> FTexts;
  std::vector<std::vector<char>> FArrays;
};

class TdlgAddEditIPAddress2 : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgAddEditIPAddress2(QWidget* parent = nullptr);
  QRadioButton* rbAddress = nullptr;
  QRadioButton* rbNetwork = nullptr;
  VelmGrid::TCustomVelmIPAddress* ipedAddress = nullptr;
  VelmGrid::TCustomVelmIPAddress* ipedNetAddress = nullptr;
  VelmGrid::TCustomVelmIPMask* ipmedMask = nullptr;
  QPushButton* btOK = nullptr;
  QPushButton* btCancel = nullptr;
  void rbAddressClick();
  void rbNetworkClick();
  // Puts the object's address and prefix length into the editors and remembers it.
  void ShowAddress(const TIfIPAddress* a);
  // Whether the object entered differs from the one shown (false when none was shown).
  bool AddressWasEdited() const;
  // The object entered: a network with its prefix length, or a host (prefix length 0). False
  // with the check's message shown when it is not valid.
  bool Validate(std::uint32_t& addr, int& nml) const;

private:
  const TIfIPAddress* Fip_addr = nullptr;
};

class TfrmFirewallandnat2 : public QWidget {
  Q_OBJECT
public:
  explicit TfrmFirewallandnat2(QWidget* parent = nullptr);
  ~TfrmFirewallandnat2() override;

  QTabWidget* pgPages = nullptr;
  QWidget* tsLists = nullptr;
  QWidget* tsServiceProtection = nullptr;
  QWidget* tsDefinitions = nullptr;
  VelmGrid::TVelmStringGrid* sgAutoWhiteList = nullptr;
  QCheckBox* cbShowdynamic = nullptr;
  VelmGrid::TVelmStringGrid* sgBlackList = nullptr;
  VelmGrid::TVelmStringGrid* sgBanList = nullptr;
  VelmGrid::TVelmStringGrid* sgFirewall = nullptr;
  VelmGrid::TVelmStringGrid* sgListsNames = nullptr;
  VelmGrid::TVelmStringGrid* sgListObjects = nullptr;
  QLabel* lblListName = nullptr;
  QPushButton* btnAddRule = nullptr;
  QPushButton* btnRemoveRule = nullptr;
  QPushButton* btnMoveUp = nullptr;
  QPushButton* btnMoveDown = nullptr;
  QPushButton* btnNewList = nullptr;
  QPushButton* btnRemoveList = nullptr;
  QPushButton* btnAddField = nullptr;
  QPushButton* btnRemoveField = nullptr;
  QCheckBox* cbDisableFirewall = nullptr;
  QPushButton* btOK = nullptr;
  QPushButton* btCancel = nullptr;
  QPushButton* btnRefresh = nullptr;
  QPushButton* btHelp = nullptr;
  QAction* actRemove = nullptr;
  QAction* actServiceLeft = nullptr;   // "Move &Up"
  QAction* actServiceRight = nullptr;  // "Move &Down"

  bool IsModified() const { return FIsModified; }
  void SetIsModified(bool value);
  bool HasPermissions() const;
  void Apply();
  void btnRefreshClick();
  void btCancelClick();
  void LoadLists();
  void ReloadFirewallTable();
  void ReloadFirewallTable2();
  void LoadDependencies();
  void ChangeState(int col, int row);
  void ChangeName(int row, const QString& name);
  int CellState(int col, int row) const;
  bool CellReadOnly(int col, int row) const;
  QString CellText(int col, int row) const;
  bool IsServiceCell(int col, int row) const;
  int ColumnOfId(int id) const;
  // Rules: rows from 1 (row 0 holds the titles).
  void btnAddRuleClick();
  bool actRemoveUpdate() const;
  bool actMoveUpUpdate() const;
  bool actMoveDownUpdate() const;
  void actRemoveExecute();
  void actMoveUpExecute();
  void actMoveDownExecute();
  void SelectRule(int row) { FServiceProtectionSelectedRow = row; }
  const std::vector<TSvcPrtRule>& Rules() const { return FRules; }
  const std::vector<TSvcPrtNet>& Nets() const { return FNets; }
  // Network definitions.
  void UpdateNetworkObjects(int row);
  bool isListInUse(const QString& name) const;
  void btnNewListClick();
  void btnRemoveListClick();
  void RenameList(int row, const QString& name);
  void btnAddFieldClick();
  void btnRemoveFieldClick();
  int SelectedList() const;
  // Lists page: the rows show the items of these lists, in order.
  void WhiteAdd();
  void WhiteEdit(int row);
  void WhiteDelete(int row);
  void BlackAdd();
  void BlackEdit(int row);
  void BlackDelete(int row);
  void BanDelete(int row);
  void BanMoveToWhite(int row);
  void BanMoveToBlack(int row);
  bool WhiteRowIsManual(int row) const;

  // Runs the object dialog modally (tests script it); by default the dialog's own modal run.
  std::function<int(TdlgAddEditIPAddress2*)> RunObjectDialog;

protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  struct ListItem {
    std::uint32_t addr;
    int nml;
    int type;  // the list type the item came from
  };
  struct BanItem {
    std::uint32_t ip;
    std::uint16_t port;
    int issue;
    std::int32_t banned;
  };
  void SetPermissions();
  void FreeRecords();
  void ReadOptions();
  void SetCell(int col, int row, const QString& text, int state, bool readOnly);
  void SetCellState(int col, int row, int state);
  void SetCellReadOnly(int col, int row, bool readOnly);
  void sgFirewallDrawCell(int col, int row, const QRect& rect, int state);
  void sgFirewallGetCellProps(int col, int row, VelmGrid::TKCellProperties& props);
  // Widens a grid's last column to the client width the others leave, less `less` pixels and a
  // shown vertical scroll bar; at least 20.
  void FitLastColumn(VelmGrid::TVelmStringGrid* g, int less);
  int RunDialog(TdlgAddEditIPAddress2* d);
  bool AskObject(const QString& caption, bool network, std::uint32_t addr, int nml, std::uint32_t& outAddr, int& outNml,
                 bool editing = false);
  void AddToList(int type, std::uint32_t addr, int nml);
  void RemoveFromList(int type, std::uint32_t addr, int nml);
  void EditListItem(int type, const ListItem& old, const QString& caption);
  const SWR::t_svcprt_column* ColumnDef(int col) const;
  void FillDefinitions();

  bool FIsModified = false;
  std::vector<ListItem> FWhite;
  std::vector<ListItem> FBlack;
  std::vector<BanItem> FBans;
  QString FOriginalCaption;
  int FTimerCounter = 0;
  bool FTimerEnabled = true;
  std::unique_ptr<SWR::t_svcprt_table> Ft_svcprt_table;
  std::vector<std::pair<int, QString>> FStateTitles;
  std::vector<TSvcPrtRule> FRules;
  std::vector<TSvcPrtNet> FNets;
  std::vector<int> FColumnDefs;  // grid column -> index of its definition (-1: the number column)
  int FServiceProtectionSelectedRow = -1;
  bool FNetworkSecurityEnabled = true;
  bool FReactorEnabled = false;
  bool FShown = false;
  bool FFilling = false;
};
