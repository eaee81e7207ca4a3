// The holiday list frame (embedded by the system settings' holidays window), the dialog that
// edits one holiday, and the schedule dialog's choice between all holidays and one holiday.
#pragma once

#include "core/MessageDlg.h"

#include "common/LocalServerRecords.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class THolidayList;
class THolidayRecord;

class TFrameHolidaysList : public QWidget {
  Q_OBJECT
public:
  explicit TFrameHolidaysList(QWidget* parent = nullptr);
  ~TFrameHolidaysList() override;

  void InitHolidaysFrame();
  void FiniHolidaysFrame();
  // Reloads the list from the system; the changes are dropped.
  void CancelHolidayChanges();
  // Stores the whole list. False (and still modified) when the system refused it.
  bool HolidaysApply();
  bool HolidaysModified() const { return FModified; }
  void SetModified(bool modified);
  std::function<void(TFrameHolidaysList*)> OnHolidaysChanged;

  THolidayList* WorkingList() const { return FList.get(); }
  QTreeWidget* lvHolidays = nullptr;
  QAction* aAdd = nullptr;
  QAction* aEdit = nullptr;
  QAction* aDelete = nullptr;

  void aAddExecute();
  void aEditExecute();
  void aDeleteExecute();
  void UpdateButtons();

private:
  void LoadHolidaysFromDB();
  void fillRow(QTreeWidgetItem* item, THolidayRecord* r);
  void sortByDate();
  void sortByName();
  void sortRows(const std::function<bool(QTreeWidgetItem*, QTreeWidgetItem*)>& less);
  void checkMarksChanged();

  std::unique_ptr<THolidayList> FList;
  bool FModified = false;
  bool FLoading = false;
};

class TfrmHolidayRecord : public TVelmDialog {
  Q_OBJECT
public:
  explicit TfrmHolidayRecord(QWidget* parent = nullptr);

  void SetHolidayRecord(THolidayRecord* r);
  THolidayList* AHolidayList = nullptr;
  bool AIsNewRecord = false;

  QLineEdit* edName = nullptr;
  QRadioButton* rbOneDay = nullptr;
  QRadioButton* rbRange = nullptr;
  QDateEdit* edDateFrom = nullptr;
  QDateEdit* edDateTo = nullptr;
  QLabel* lbOn = nullptr;
  QLabel* lbTill = nullptr;
  QCheckBox* cbRecurrent = nullptr;
  QCheckBox* cbOverYear = nullptr;
  QPushButton* btOk = nullptr;
  QPushButton* btCancel = nullptr;

  void btOkClick();

private:
  void HowLongGroupClick();
  void UpdateDateFormat();
  void UpdateOkState();
  void UpdateOverYear();

  THolidayRecord* FRecord = nullptr;
  QDate FFrom, FTo;
};

// "On all holidays" or "On the holiday" with a holiday of the central list.
class TFrameHoliday : public QWidget {
  Q_OBJECT
public:
  explicit TFrameHoliday(QWidget* parent = nullptr);
  void Fill();
  void SetHolidayID(const DB_ID& id);
  // Null for all holidays.
  DB_ID HolidayID() const;
  void UpdateButtons();
  // Called when the choice makes the owner's OK possible or not.
  std::function<void(bool)> OnCanAccept;

  QRadioButton* rbOnHolidays = nullptr;
  QRadioButton* rbOnSelectedHoliday = nullptr;
  QComboBox* cbHoliday = nullptr;
};
