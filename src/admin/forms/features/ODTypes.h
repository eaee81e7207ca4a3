// The outbound dialer's shared vocabulary: the display tables of every choice with their stored
// values, the campaign type names, the fake id and the call-list id scheme, the change list of
// manager assignments, the translation of system-service ids after a store, and the checks of
// custom-field values.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "common/VelmTypes.h"
#include "core/MessageDlg.h"

class QCheckBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class TVelmSystemServiceList;
struct TAdminUINotification;

struct TODChoice {
  const char* Text;
  int Value;
};
struct TODChoices {
  const TODChoice* Items;
  int Count;
  // The text of the first entry with the value ("" when none).
  QString TextOf(int value) const;
  // The index of the first entry with the value (-1 when none).
  int IndexOf(int value) const;
  QStringList Texts() const;
};

extern const TODChoices sODCampaignTypes;
extern const TODChoices sODAutoDestroyPeriodNames;
extern const TODChoices sODRedialDelay;
extern const TODChoices sODRemoveOlderThan;
extern const TODChoices sODSwitch;
extern const TODChoices sODCallResults;
extern const TODChoices sVariableFieldTypes;
extern const TODChoices sExportConditionCategory;
extern const TODChoices sODOutputFormats;
extern const TODChoices sODOutputProtocols;
extern const TODChoices sODInputFormats;
extern const TODChoices sODInputProtocols;
extern const TODChoices sODAfterUploadActions;
extern const TODChoices sODCheckEvery;
extern const char* const sODDefaultScheme;
extern const char* const sODRenameAfterUploadExtensions[2];

inline constexpr int kStOutbCampaign = 11;
inline constexpr int kStOutbSICampaign = 12;
inline constexpr DB_ID FAKE_ID = {2147483647u, 2147483647};

int GetSystemServiceByTypeName(const QString& text);
QString GetTypeNameBySystemService(int type);
bool DB_IDEquals(const DB_ID& a, const DB_ID& b);
// The call list's id for a call-list number (from the data manager); raises the library error.
DB_ID GenCallListId(int callListNumber);
// The call-list number of an id: the upper 16 bits of its database id.
int CallListNumberOf(const DB_ID& id);

// ---- manager assignments --------------------------------------------------------------------

struct TManager {
  DB_ID Id{};
  QString Name;
  QString Extension;
};
using TManagerList = std::vector<TManager>;

enum TManagerActionType { matNone = 0, matAdd = 1, matRemove = 2 };

struct TManagerAction {
  TManagerActionType ActionType = matNone;
  DB_ID Id = FAKE_ID;
  DB_ID CampaignId{};
  DB_ID UserId{};
};

// What the administrator did to the assignments of all campaigns since loading; nothing reaches
// the system before SubmitToVelm.
class TManagerActionChain {
public:
  int Count() const { return int(FItems.size()); }
  const TManagerAction& Items(int i) const { return FItems[size_t(i)]; }
  // Replaces the chain with the stored assignments (unchanged when the read fails).
  void LoadFromVelm();
  void Add(const DB_ID& campaign, const DB_ID& user);
  void Delete(const DB_ID& campaign, const DB_ID& user);
  void RemoveByCampaign(const DB_ID& campaign);
  void RemoveByUser(const DB_ID& user);
  void ResetActionType();
  bool CheckManagerExists(const DB_ID& campaign, const DB_ID& user) const;
  TManagerList GetFilteredManagers(const DB_ID& campaign) const;
  TManagerList GetFilteredUsers(const DB_ID& campaign) const;
  void HandlerUsersNotifications(const TAdminUINotification& n);
  // Sends the additions and removals in chain order; raises the library error, which stops.
  void SubmitToVelm();
  // Campaign ids of new campaigns change when stored.
  void ReplaceCampaignId(const DB_ID& oldId, const DB_ID& newId);

private:
  int Find(const DB_ID& campaign, const DB_ID& user) const;
  std::vector<TManagerAction> FItems;
};

// ---- id translation ---------------------------------------------------------------------------

struct TDBIDPair {
  DB_ID OldId{};
  DB_ID NewId{};
  QString Name;
};

class TDBIDPairList {
public:
  void LoadOldIds(const TVelmSystemServiceList& services);
  void LoadNewIds(const TVelmSystemServiceList& services);
  TDBIDPair* ByName(const QString& name);
  DB_ID GetNewId(const DB_ID& oldId) const;
  int Count() const { return int(FItems.size()); }

private:
  std::vector<TDBIDPair> FItems;
};

// ---- custom-field values ------------------------------------------------------------------------

namespace odvft {
enum TVariableFieldType : int { VFT_UNDEF = 0, VFT_STRING = 1, VFT_INTEGER = 2, VFT_DOUBLE = 3, VFT_DATE = 4, VFT_TIME = 5 };
}  // namespace odvft

bool IsInteger(const QString& text);
bool IsFloat(const QString& text);
bool IsDate(const QString& text);
bool IsTime(const QString& text);
bool CheckCustomFieldDataType(const QString& text, int type);

// ---- call-result selection ------------------------------------------------------------------------

class TdlgCallResult : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgCallResult(QWidget* parent = nullptr);

  QListWidget* clbCallResults = nullptr;
  QRadioButton *rbAny = nullptr, *rbSpecified = nullptr;
  QPushButton *btnOK = nullptr, *btnCancel = nullptr;

  // The checked call results (their values).
  std::vector<int> Checked() const;
  void SetChecked(const std::vector<int>& results);

private:
  void UpdateList();
};
