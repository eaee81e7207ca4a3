// The value dialogs of call-rule conditions: callers, date spans and time frames.
#pragma once

#include <algorithm>

#include "core/RuleFramework.h"
#include "utc/UTCWrapper.h"

#include <QStringList>

#include <array>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTimeEdit;

enum TContactType { ctPhoneNumber = 0, ctUserID = 1, ctInternal = 2, ctExternal = 3 };

// "Call Received From...": one caller entry.
class TfrmCallFromSource : public TUTCDialog {
  Q_OBJECT
public:
  explicit TfrmCallFromSource(QWidget* parent = nullptr);
  void SetEntry(const QString& entry);
  QString Entry() const { return FEntry; }
  TContactType ContactType() const { return FType; }
  QLineEdit* Number() const { return FNumber; }
  void accept() override;

private:
  void UpdateControls();
  QLineEdit* FNumber;
  QRadioButton *FPhone, *FInternal, *FExternal;
  QPushButton* FBook;
  QString FEntry;
  TContactType FType = ctPhoneNumber;
};

// "Call From": the list of caller entries.
class TfrmCallRuleFrom : public TUTCDialog {
  Q_OBJECT
public:
  explicit TfrmCallRuleFrom(QWidget* parent = nullptr);
  void SetEntries(const QStringList& entries);
  QStringList Entries() const { return FEntries; }
  QListWidget* List() const { return FList; }
  // The buttons and the list's pop-up menu run these.
  QAction *aAdd, *aModify, *aDelete;
  // Add, Modify and Delete, with the entry dialog answered by `run`.
  std::function<int(TfrmCallFromSource&)> RunEntryDialog;
  void Add();
  void Modify();
  void Delete();

private:
  void Refill(int select);
  void UpdateButtons();
  QStringList FEntries;
  QListWidget* FList;
  QPushButton *FAdd, *FModify, *FDelete, *FOk;
};

// "Calls Received": the first date span of a list.
class TfrmCallRuleDateSpan : public TUTCDialog {
  Q_OBJECT
public:
  explicit TfrmCallRuleDateSpan(QWidget* parent = nullptr);
  void SetList(TDateSpanList* list);
  QCheckBox* FromBox() const { return FCheckFrom; }
  QCheckBox* ToBox() const { return FCheckTo; }
  QDateEdit* From() const { return FFrom; }
  QDateEdit* To() const { return FTo; }
  void accept() override;

private:
  void UpdateControls();
  TDateSpanList* FList = nullptr;
  QCheckBox *FCheckFrom, *FCheckTo;
  QDateEdit *FFrom, *FTo;
  QPushButton* FOk;
};

// "Calls Received": up to three time frames.
class TfrmCallRuleTimeFrame : public TUTCDialog {
  Q_OBJECT
public:
  explicit TfrmCallRuleTimeFrame(QWidget* parent = nullptr);
  void SetList(TTimeFrameList* list);
  int VisibleFrames() const { return int(std::count(FShown.begin(), FShown.end(), true)); }
  bool FrameShown(int i) const { return FShown[size_t(i)]; }
  QPushButton* More() const { return FMore; }
  QPushButton* Less() const { return FLess; }
  QTimeEdit* FromEdit(int i) const { return FFrom[size_t(i)]; }
  QTimeEdit* ToEdit(int i) const { return FTo[size_t(i)]; }
  void accept() override;

private:
  void UpdateControls();
  TTimeFrameList* FList = nullptr;
  std::array<QWidget*, 3> FPanels{};
  std::array<QTimeEdit*, 3> FFrom{}, FTo{};
  std::array<bool, 3> FShown{true, false, false};  // panel i shows frame i
  QPushButton *FMore, *FLess;
};

// "Your Presence": the presences offered in call rules, as a set of bits by presence value.
class TfrmCallRulePresence : public TUTCDialog {
  Q_OBJECT
public:
  explicit TfrmCallRulePresence(QWidget* parent = nullptr);
  void SetPresences(quint16 presences);
  quint16 Presences() const;
  QListWidget* List() const { return FList; }

private:
  void UpdateControls();
  QListWidget* FList;
  QPushButton* FOk;
};

// "Location Rule": one of the given locations.
class TfrmCallRuleLocation : public TUTCDialog {
  Q_OBJECT
public:
  explicit TfrmCallRuleLocation(QWidget* parent = nullptr);
  void SetLocations(const std::vector<TRuleLocation>& locations, int currentId);
  // -1 and an empty name when none is selected.
  int LocationID() const;
  QString LocationName() const;
  QComboBox* Locations() const { return FLocations; }

private:
  QComboBox* FLocations;
  QPushButton* FOk;
};
