// Live status windows: "SIP server and ITSP status" (registrations per SIP server or ITSP) and
// "Direre/VelmIE & CSTA Status" (the desktop clients, agent phones and CSTA applications
// connected); both refresh on the program's monitor tick.
#pragma once

#include "utc/VelmDialog.h"

#include <QDateTime>
#include <QDialog>
#include <functional>
#include <QString>
#include <QWidget>

#include <memory>
#include <unordered_map>
#include <vector>

class QAction;
class QLineEdit;
class QListWidget;
class QPushButton;
class TFindDialog;
class QTabWidget;
// The status windows' grid mediators (the trunks area has a mediator of the same name).
namespace statuswnd {
class TLDAPStatusMediator;
class TITSPMediator;
class TClientMediator;
}  // namespace statuswnd
namespace VelmGrid {
class TVedavoGrid;
}

// One SIP server or ITSP as the log server reports it.
struct TITSPStat {
  QString Name;
  bool IsSingleServer = false, IsService = false, RegistrationEnabled = false;
  QString ServiceDomain, Username;
  std::vector<QString> Addresses;
  struct Server {
    QString Address;
    int RegStatus = 0, Transport = 0;
    bool OutboundProxy = false;
  };
  std::vector<Server> Servers;
  std::int64_t RegisteredAt = 0, ExpiresAt = 0, Duration = 0;
};
// The rows of the records: {record, sub-index}; every record one main row (sub 0) and one more
// per further address or server.
std::vector<std::pair<int, int>> ITSPRows(const std::vector<TITSPStat>& stats);
inline constexpr int kITSPColumnCount = 12;
QString ITSPColumnCaption(int column);
// A cell; timeText turns a Unix time into the system's local date-time text.
QString ITSPCellText(const TITSPStat& s, int sub, int column, const std::function<QString(std::int64_t)>& timeText);
// The columns always shown: 0 and 4-7.
bool ITSPColumnFixed(int column);

// "Select columns": every column of the status grid, checked when shown; the always shown ones
// cannot be unchecked.
class TdlgSIPStateColumns : public QDialog {
  Q_OBJECT
public:
  explicit TdlgSIPStateColumns(QWidget* parent = nullptr);
  QListWidget* clbColumns;
  QPushButton *btOK, *btCancel, *btHelp;
};

class TfrmITSPandSIPStatus : public QWidget {
  Q_OBJECT
public:
  explicit TfrmITSPandSIPStatus(QWidget* parent = nullptr);
  ~TfrmITSPandSIPStatus() override;
  VelmGrid::TVedavoGrid* pvgStatus = nullptr;
  QPushButton* btColumns = nullptr;
  const std::vector<TITSPStat>& Stats() const { return FStats; }
  void Update();
  // Column visibility by the columns dialog (fixed columns stay shown).
  void SetColumnShown(int column, bool shown);
  bool ColumnShown(int column) const;
  // A row's record and the line of it the row shows (0: its main row).
  const std::vector<std::pair<int, int>>& Rows() const { return FRows; }
  // "Col&umns..": the columns dialog; on OK every column follows its check mark.
  void ColumnsClick();

protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  std::vector<TITSPStat> FStats;
  std::vector<std::pair<int, int>> FRows;
  std::unique_ptr<statuswnd::TITSPMediator> FMediator;
};

struct TClientInfo {
  qint64 ConnectedSecs = 0;
  QString AccountName, AgentName, AgentVersion, PlatformName, Address, UserName, UserExtension, Location;
  QDateTime Connected;
};
// "a.b.c.d", or "Unknown IP version: <n>" for a version other than 0 and 4.
QString ClientAddressText(int version, std::uint32_t ip4);
// "[<n> day(s) ]hh:mm:ss" from start to now.
QString ClientDurationText(const QDateTime& start, const QDateTime& now);

class TdlgClientMonitor : public QWidget {
  Q_OBJECT
public:
  explicit TdlgClientMonitor(QWidget* parent = nullptr);
  ~TdlgClientMonitor() override;
  VelmGrid::TVedavoGrid* pvgClients = nullptr;
  QPushButton* btFind = nullptr;
  QPushButton* btSaveAs = nullptr;  // kept hidden
  QAction* aFind = nullptr;
  TFindDialog* fdClients = nullptr;
  const std::vector<TClientInfo>& Clients() const { return FClients; }
  // The clock of the connection durations; replaceable for tests.
  std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
  // The client a row shows (nil for a row of an earlier answer).
  const TClientInfo* ClientOf(void* rowData) const;
  void RefreshData();
  // Finds text from the current cell in the direction; false (and the message) past the end.
  bool Find(const QString& text, bool matchCase, bool wholeWord, bool down);

protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  std::vector<TClientInfo> FClients;
  // A row's data is its client's number: a client of the earlier answer (same account, address
  // and connect time) keeps its number, so the current row follows it.
  std::vector<int> FRowIds;
  std::unordered_map<int, int> FIndexOfId;
  int FLastId = 0;
  int FTicks = 0;
  std::unique_ptr<statuswnd::TClientMediator> FMediator;
};

// One LDAP server's connection state: "host:port" and "Connected" or "Error [code]: message".
struct TLDAPConnectStatus {
  QString FullName, Status;
};
std::vector<TLDAPConnectStatus> GetLDAPConnectStatus();

// "System Service Statuses": the data-archive service's connection and the LDAP servers'. A
// modal dialog; it refreshes itself on the main window's tick while it is open.
class TdlgSystemServiceStatus : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgSystemServiceStatus(QWidget* parent = nullptr);
  QTabWidget* pcStatus = nullptr;
  QLineEdit *edDAServer, *edDATime, *edDAStatus;
  VelmGrid::TVedavoGrid* pvgLDAP = nullptr;
  ~TdlgSystemServiceStatus() override;
  void RefreshStatuses();

protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  int FRefreshTimer = 0;
  std::unique_ptr<statuswnd::TLDAPStatusMediator> FLDAPMediator;
};
