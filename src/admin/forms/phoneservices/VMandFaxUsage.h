// The "Voice Mail and Fax Usage" window: per mailbox the messages, message time, faxes and fax
// pages used against their limits, reloaded once a minute, filtered by users and call groups, and
// the clearing of selected mailboxes. The rows (`TUsageList`) sit apart from the window.
#pragma once

#include "core/ServerRecords.h"
#include "IPC_VM_SimpleServer.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QCheckBox;
class QPushButton;
class TUsageMediator;

namespace VelmGrid {
class TVedavoGrid;
}

struct TMailboxInfo {
  TOwnerType FObjectType = OT_UNDEFINED;
  DB_ID FId{};
  SystemServiceType FServiceType{};
  QString FName = QStringLiteral("<unknown>");
  bool FIsHomeNode = false;
  qint32 FMsgCount = 0, FMsgLimit = 0, FMsgTime = 0, FMsgTimeLimit = 0;
  qint32 FFaxCount = 0, FFaxLimit = 0, FFaxPageCount = 0, FFaxPageLimit = 0;

  // used × 100 / limit; none for a limit of 0.
  static std::optional<double> Quota(qint32 used, qint32 limit);
  std::optional<double> GetMsgQuota() const { return Quota(FMsgCount, FMsgLimit); }
  std::optional<double> GetTimeQuota() const { return Quota(FMsgTime, FMsgTimeLimit); }
  std::optional<double> GetFaxQuota() const { return Quota(FFaxCount, FFaxLimit); }
  std::optional<double> GetFaxPageQuota() const { return Quota(FFaxPageCount, FFaxPageLimit); }
};

struct TUsageFilter {
  bool ShowUsers = true;
  bool ShowGroups = true;
};

// A mailbox owner as the central lists know it: name, home and (groups) service type.
struct TMailboxOwner {
  QString Name;
  bool IsHomeNode = false;
  SystemServiceType ServiceType{};
};

class TUsageList {
public:
  using TOwnerLookup = std::function<std::optional<TMailboxOwner>(TOwnerType, const DB_ID&)>;
  // One row per entry that the server answered (result ok, owner defined), in answer order.
  void Fill(const vm_simple_server_usage_info_response& response, const TOwnerLookup& owners);
  void ApplyFilter(const TUsageFilter& filter);
  int Count() const { return int(FList.size()); }
  int VisibleCount() const { return int(FVisibleList.size()); }
  TMailboxInfo* Visible(int i) const { return FVisibleList.at(size_t(i)); }
  TMailboxInfo* Item(int i) const { return FList.at(size_t(i)).get(); }

private:
  std::vector<std::unique_ptr<TMailboxInfo>> FList;
  std::vector<TMailboxInfo*> FVisibleList;
  TUsageFilter FFilter;
};

// The percentage text: "---" without a quota, else two decimals in the locale's format.
QString QuotaText(const std::optional<double>& quota);

class TfrmVMandFaxUsage : public QWidget {
  Q_OBJECT
public:
  explicit TfrmVMandFaxUsage(QWidget* parent = nullptr);
  ~TfrmVMandFaxUsage() override;

  QCheckBox *chbUsers, *chbGroups;
  VelmGrid::TVedavoGrid* pvgVMUsage;
  QPushButton *btnHelp, *btnLimits, *btnClose;
  QAction* aClearMailbox;

  // Asks the server for every local user's and call group's mailbox.
  void Reload();
  void FilterChanged();
  // The selected rows' mailboxes cleared after the question; the list read again.
  void ClearMailboxes();
  const TUsageList& List() const { return FList; }
  std::vector<TMailboxInfo*> SelectedMailboxes() const;

protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  void UpdateActions();

  TUsageList FList;
  std::unique_ptr<TUsageMediator> FMediator;
  int FTicks = 0;
  bool FShown = false;
};

void RegisterVMandFaxUsage();
