// Two small frames of the user windows: a user profile's call restrictions (policy and the
// restricted routes of the dial plan), and the filter by system of the network of systems.
#pragma once

#include <QFrame>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QComboBox;
class QGroupBox;
class QRadioButton;
class TRestrictionsMediator;
class TUsrRestrictionList;
namespace VelmGrid {
class TVedavoGrid;
}

class TframeUsrProfileRestrictions : public QFrame {
  Q_OBJECT
public:
  enum : int { colDialPlan = 0, colDestination = 1, colBlocked = 2, colAccountCode = 3 };
  explicit TframeUsrProfileRestrictions(QWidget* parent = nullptr);
  ~TframeUsrProfileRestrictions() override;

  // Shows a profile's list (not owned) or none.
  void SetRestrictions(TUsrRestrictionList* list);
  // Shows a list of the frame's own (a profile being created).
  void SetFakeRestrictions(std::unique_ptr<TUsrRestrictionList> list);
  TUsrRestrictionList* Restrictions() const;
  // Target takes the shown entries; the frame's own list is freed and target is shown.
  void ReplaceRestrictions(TUsrRestrictionList& target);
  // Frees the frame's own list; nothing is shown.
  void FreeFakeRestristions();
  int Policy() const;
  // 0 phone, 1 phone and user, 2 user; no change is reported. Another value changes nothing.
  void SetPolicy(int policy);
  // A radio button clicked or a cell edited.
  std::function<void(QObject*)> OnDataChange;
  void DataChanged();

  QWidget* Panel1;
  QGroupBox *velmdPolicy, *velmdRestRoutes;
  VelmGrid::TVedavoGrid* pvgRestrictions;
  QRadioButton *rbPhoneOnly, *rbPhoneAndUser, *rbUserOnly;

private:
  std::unique_ptr<TRestrictionsMediator> FMediator;
  std::unique_ptr<TUsrRestrictionList> FOwned;
  bool FLoading = false;
};

class TVelmnetworkFilter : public QFrame {
  Q_OBJECT
public:
  // The value of "All Locations".
  static constexpr int kAllSystems = 2147483647;
  explicit TVelmnetworkFilter(QWidget* parent = nullptr);
  // Fills the list and selects the remembered, else the default system, else all.
  void Load(int defaultSystem);
  // Remembers the selection under the owner's section.
  void Save();
  int HomeSystem() const;
  bool GroupMember() const { return FGroupMember; }
  std::function<void(QObject*)> OnChange;
  // The network group as the filter sees it: whether this system is a member, and the members
  // (id, name) in the group's order, this system with id 0. Replaceable for tests.
  struct TGroupView {
    bool Member = false;
    std::vector<std::pair<int, QString>> Members;
  };
  std::function<TGroupView()> GroupSource;

  QComboBox* cbSystemFilter;

private:
  QString Section() const;
  bool FGroupMember = false;
};

// Whether the outside dial plan uses DIDs for voice calls (or for faxes); false when it cannot be
// read. Replaceable for tests.
extern std::function<bool(bool voice)> UsersDialPlanUsesDIDs;
// Whether a user column of a record is shown: "Voice DID" and "Fax DID" only while the dial plan
// uses those DIDs, "Home Velm" and "Current Velm" only while the system is in a network group.
bool UserColumnShown(const QString& name, bool recordVisible, bool groupMember);
