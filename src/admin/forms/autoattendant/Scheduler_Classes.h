// The auto attendants of the system with their ordered schedule lists, read from and stored as
// the data manager's script records.
#pragma once

#include "core/ServerRecords.h"

#include "SchedulerDef.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TAAProjectList;

class TAARecord {
public:
  DB_ID ServiceID = kNullScheduleId;
  bool Enabled = false;
  QString Extension;
  QString Name;
  TUIScheduleList Schedule;
};

// The holiday questions of the schedule model, answered from the central holiday list.
TScheduleHolidays AA_CentralHolidays();

class TAAScheduleList {
public:
  int Count() const { return int(FItems.size()); }
  TAARecord* AASettings(int i) const { return FItems.at(size_t(i)).get(); }
  void Clear() { FItems.clear(); }
  TAARecord* Add(std::unique_ptr<TAARecord> r);

  // Rebuilds the list from the system: one record per stored auto attendant (sorted by name),
  // each with its schedules. Library errors are shown and end the load. False when the auto
  // attendants or their schedules could not be read.
  bool GetAAList();
  bool GetSchedules();
  // Files one stored script record under its auto attendant; `error` gets the message of a text
  // that could not be read (the record then keeps what was read, or is skipped).
  void AddRecord(const TAAProjectList& projects, const Script& script, QString* error = nullptr);
  TAARecord* GetAAByServiceID(const DB_ID& id) const;
  // True when no schedule uses the project; else false with the auto attendant and schedule.
  bool CheckReferencedSchedules(const QString& projectName, TAARecord** aa = nullptr,
                                TUIScheduleRecord** schedule = nullptr) const;

private:
  std::vector<std::unique_ptr<TAARecord>> FItems;
};

// Stores the record as a version 2 text (a new record gets its identity); library errors raise.
void Velm_SaveSchedule(TUIScheduleRecord& r, RulesReader::TRulesWriter& writer);
// Deletes the stored record; false (and the record kept by the caller) when the system refused.
bool Velm_DeleteSchedule(const TUIScheduleRecord& r);
