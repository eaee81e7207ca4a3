// Voice-mail limits: one entry per user profile and per call group (message and fax counts,
// lengths, ages, mirroring), their validation and the theoretical storage they allow.
#pragma once

#include "core/ServerRecords.h"

#include "common/ErrorProneObject.h"
#include "qtvcl/StringList.h"

#include <QString>

#include <array>
#include <memory>
#include <vector>

class TVoiceMailLimitsError : public TSimpleUserInputError {
public:
  using TSimpleUserInputError::TSimpleUserInputError;
};

inline constexpr int kMaxVoiceMailMessagesAndFaxes = 1500;

class TVoiceMailLimits : public TErrorProneObject {
public:
  enum : int {
    MgsCountLimit = 0, MessTimeLimit, DurationLimit, FaxLimit, MaxPagesPerFax, MaxFaxPagesTotal,
    DeleteMessagesInDays, DeleteFaxesInDays, ValueCount
  };

  explicit TVoiceMailLimits(const VmSettings& record);

  // An index outside 0 to 7 is an assertion failure.
  qint32 GetData(int index) const;
  // A different value marks the object modified.
  void SetData(int index, qint32 value);
  bool Mirroring() const { return FMirroring; }
  // Does not mark the object modified.
  void SetMirroring(bool value) { FMirroring = value; }

  bool IsUserProfile() const { return FPrototype.isUserProfile; }
  bool IsModified() const { return FIsModified; }
  DB_ID ID() const { return FID; }
  qint32 NUsers() const { return FPrototype.nUsers; }
  const QString& Name() const { return FName; }
  QString ObjectType() const;
  // Seconds of messages all users of the entry may hold.
  qint64 MaximumTime() const;
  // Fax pages all users of the entry may hold.
  qint64 MaximumFaxes() const;

  // Sends this object's values.
  void Save() const;
  // Sends this object's mirroring flag, name and user count with the limit values the system
  // holds now for the entry of this name (those read before when it has none).
  void Save2() const;

  void CheckErrors(TErrorProneObject* changedChild) override;
  void AddSimpleErr(const QString& message, bool condition);

private:
  VmSettings record(QByteArray& keepName) const;

  VmSettings FPrototype;  // as read; its name pointer is not kept
  DB_ID FID;
  QString FName;
  std::array<qint32, ValueCount> FData{};
  bool FMirroring = false;
  bool FIsModified = false;
};

class TVoiceMailList {
public:
  int Count() const { return int(FItems.size()); }
  TVoiceMailLimits* GetVMLimits(int i) const { return FItems.at(size_t(i)).get(); }
  TVoiceMailLimits* operator[](int i) const { return GetVMLimits(i); }
  // Replaces (and frees) the element.
  void SetVMLimits(int i, TVoiceMailLimits* limits) { FItems.at(size_t(i)).reset(limits); }
  void Clear() { FItems.clear(); }

  // Empties the list and reads every entry.
  void ReadVMLimitsListFromDM();
  void WriteVMLimitsListToDB(bool onlyModified) const;
  qint64 TheorSumTime() const;
  qint64 TheorSumPages() const;
  void CheckErrors();
  // Appends the error texts of every element; whether lines holds any afterwards.
  bool GetErrors(qtvcl::StringList* lines) const;
  bool HasErrors() const;

private:
  std::vector<std::unique_ptr<TVoiceMailLimits>> FItems;
};
