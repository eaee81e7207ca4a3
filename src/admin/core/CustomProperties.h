// Custom user properties: the definitions (id, name, order) as stated objects, and their list,
// linked both ways with a user list whose value arrays it keeps aligned; the commit of an edited
// copy.
#pragma once

#include "core/ServerRecords.h"

#include "common/VelmStatedObject.h"

#include <QString>

#include <cstdint>

class TVelmUserList;
class TUserColumnOrderList;

// Broadcast after a committed copy changed the definitions.
enum : std::uint32_t { VELM_CUSTOM_PROP_LIST_UPDATED = 2354 };

class TVelmCustomProperty : public TVelmStatedObject {
public:
  static constexpr int kMaxNameLength = 31;

  TVelmCustomProperty() = default;
  // From the server record (state initial).
  static TVelmCustomProperty* CreateByStruct(const CustomUserField& r);
  void InitByStruct(const CustomUserField& r);
  // Copies id, name and order; the target's state becomes initial.
  TVelmCustomProperty& Clone(TVelmCustomProperty& target) const;

  DB_ID GetObjectId() const override { return PropertyId; }
  const QString& PropertyName() const { return FPropertyName; }
  void SetPropertyName(const QString& name) { FPropertyName = name.left(kMaxNameLength); }

  DB_ID Velm_NewCustomProperty() const;
  void Velm_ChangeCustomProperty() const;
  void Velm_DeleteCustomProperty() const;

  DB_ID PropertyId = NullDB_ID;
  std::int32_t OrderNum = 0;

private:
  QString FPropertyName;
};

class TVelmCustomProperties : public TFakeIdGeneratorList {
public:
  TVelmCustomProperties() = default;
  ~TVelmCustomProperties() override;

  // Null (empty text) for an index outside the list.
  TVelmCustomProperty* CustomPropObjects(int i) const;
  QString CustomPropNames(int i) const;
  int IndexById(const DB_ID& id) const;
  // Exact comparison: AA and aa are different properties.
  int IndexByName(const QString& name) const;
  TVelmCustomProperty* GetCustomPropById(const DB_ID& id) const { return CustomPropObjects(IndexById(id)); }
  TVelmCustomProperty* GetCustomPropByName(const QString& name) const {
    return CustomPropObjects(IndexByName(name));
  }

  TVelmCustomProperty* CustomPropById(const DB_ID& id) const { return GetCustomPropById(id); }
  TVelmCustomProperty* CustomPropByName(const QString& name) const { return GetCustomPropByName(name); }

  using TFakeIdGeneratorList::Add;
  // Appends a definition as it stands on the server (state initial).
  void Add(const DB_ID& id, const QString& name);

  // Empties the list and reads the definitions from the server, in its order.
  void Velm_GetCustomPropNames();
  // A new property (name cut to 31 characters), stored on the server when `realAdd` (its id the
  // server's) else with a fake id; every linked user gets an empty value at the end.
  TVelmCustomProperty* AddProperty(const QString& name, bool realAdd);
  // Removes the property (from the server too when `realDelete`) and each linked user's value.
  void DeleteProperty(int index, bool realDelete);
  // Renames the property here and on the server.
  void ModifyProperty(int index, const QString& newName);
  // Empties `target` and copies every property into it, in order (states initial).
  TVelmCustomProperties& Clone(TVelmCustomProperties& target) const;
  // Commits an edited copy inside the caller's transaction: deletions, then the copy's new and
  // renamed properties in its order (new ones take their server ids, also in `columns`); one
  // broadcast when anything changed. A library error passes on at once.
  bool MergeWithClone(TVelmCustomProperties& clone, TUserColumnOrderList* columns);

  TVelmUserList* LinkedUsers() const { return FLinkedUsers; }
  void SetLinkedUsers(TVelmUserList* users);

private:
  TVelmUserList* FLinkedUsers = nullptr;
};
