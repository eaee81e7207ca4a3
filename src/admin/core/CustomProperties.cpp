#include "core/CustomProperties.h"

#include "common/ColumnOrder.h"
#include "core/DBMgrConnection.h"
#include "core/InternMessages.h"
#include "core/VelmUsers.h"

#include <QSet>

#include <cstring>

// ---- one property ------------------------------------------------------------------------------

TVelmCustomProperty* TVelmCustomProperty::CreateByStruct(const CustomUserField& r) {
  auto* p = new TVelmCustomProperty;
  p->InitByStruct(r);
  return p;
}

void TVelmCustomProperty::InitByStruct(const CustomUserField& r) {
  SetPropertyName(QString::fromUtf8(r._name ? r._name : ""));
  PropertyId = Id(r._id);
}

TVelmCustomProperty& TVelmCustomProperty::Clone(TVelmCustomProperty& target) const {
  target.PropertyId = PropertyId;
  target.FPropertyName = FPropertyName;
  target.OrderNum = OrderNum;
  target.SetInternalObjectState(iosInitial);
  return target;
}

DB_ID TVelmCustomProperty::Velm_NewCustomProperty() const { return AddCustomUserField(FPropertyName); }

void TVelmCustomProperty::Velm_ChangeCustomProperty() const {
  QByteArray name = FPropertyName.toUtf8();
  CustomUserField f;
  std::memset(static_cast<void*>(&f), 0, sizeof f);
  f._id = Rec(PropertyId);
  f._name = name.data();
  RenameCustomUserField(f);
}

void TVelmCustomProperty::Velm_DeleteCustomProperty() const { DeleteCustomUserField(PropertyId); }

// ---- the list ----------------------------------------------------------------------------------

TVelmCustomProperties::~TVelmCustomProperties() = default;

TVelmCustomProperty* TVelmCustomProperties::CustomPropObjects(int i) const {
  return i >= 0 && i < Count() ? static_cast<TVelmCustomProperty*>(StatedObjects(i)) : nullptr;
}

QString TVelmCustomProperties::CustomPropNames(int i) const {
  const TVelmCustomProperty* p = CustomPropObjects(i);
  return p ? p->PropertyName() : QString();
}

int TVelmCustomProperties::IndexById(const DB_ID& id) const { return GetVelmStatedObjectIndexById(id); }

int TVelmCustomProperties::IndexByName(const QString& name) const {
  for (int i = 0; i < Count(); ++i)
    if (CustomPropObjects(i)->PropertyName() == name) return i;
  return -1;
}

void TVelmCustomProperties::Add(const DB_ID& id, const QString& name) {
  auto* p = new TVelmCustomProperty;
  p->PropertyId = id;
  p->SetPropertyName(name);
  TFakeIdGeneratorList::Add(p);
}

void TVelmCustomProperties::SetLinkedUsers(TVelmUserList* users) {
  if (FLinkedUsers == users) return;
  FLinkedUsers = users;
  if (users && users->LinkedCustomProps() != this) users->SetLinkedCustomProps(this);
}

void TVelmCustomProperties::Velm_GetCustomPropNames() {
  Clear();
  CustomUserFieldList l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  struct Release {
    CustomUserFieldList* l;
    ~Release() { CustomUserFieldList_Free(l); }
  } release{&l};
  GetCustomUserFieldList(l);
  for (xrpc_uint32_t i = 0; i < l.List.len; ++i)
    TFakeIdGeneratorList::Add(TVelmCustomProperty::CreateByStruct(l.List.val[i]));
  if (FLinkedUsers) FLinkedUsers->SetVelmUsersCustomFieldCount(Count());
}

TVelmCustomProperty* TVelmCustomProperties::AddProperty(const QString& name, bool realAdd) {
  auto p = std::make_unique<TVelmCustomProperty>();
  p->SetPropertyName(name);
  p->PropertyId = realAdd ? p->Velm_NewCustomProperty() : GetUniqFakeId();
  TVelmCustomProperty* added = p.get();
  TFakeIdGeneratorList::Add(p.release());
  if (FLinkedUsers) FLinkedUsers->SetVelmUsersCustomFieldCount(Count());
  return added;
}

void TVelmCustomProperties::DeleteProperty(int index, bool realDelete) {
  TVelmCustomProperty* p = CustomPropObjects(index);
  if (!p) return;
  if (realDelete) p->Velm_DeleteCustomProperty();
  Delete(index);
  if (FLinkedUsers)
    FLinkedUsers->DeleteVelmUserCustomProperty(index);
}

void TVelmCustomProperties::ModifyProperty(int index, const QString& newName) {
  TVelmCustomProperty* p = CustomPropObjects(index);
  if (!p) return;
  p->SetPropertyName(newName);
  p->Velm_ChangeCustomProperty();
}

TVelmCustomProperties& TVelmCustomProperties::Clone(TVelmCustomProperties& target) const {
  target.Clear();
  for (int i = 0; i < Count(); ++i) {
    auto* p = new TVelmCustomProperty;
    CustomPropObjects(i)->Clone(*p);
    target.TFakeIdGeneratorList::Add(p);
  }
  return target;
}

bool TVelmCustomProperties::MergeWithClone(TVelmCustomProperties& clone, TUserColumnOrderList* columns) {
  bool changed = false;
  for (int i = 0; i < Count();) {
    if (clone.IndexById(CustomPropObjects(i)->PropertyId) < 0) {
      DeleteProperty(i, true);
      changed = true;
    } else {
      ++i;
    }
  }
  for (int i = 0; i < clone.Count(); ++i) {
    TVelmCustomProperty* c = clone.CustomPropObjects(i);
    switch (c->InternalObjectState()) {
      case iosNew: {
        const DB_ID fake = c->PropertyId;
        c->PropertyId = AddProperty(c->PropertyName(), true)->PropertyId;
        if (columns) {
          const int col = columns->GetIndexByPropID(fake, TUserColRecType::ucrtCustProp);
          if (col >= 0) columns->ColumnRecs(col)->PropertyID = c->PropertyId;
        }
        changed = true;
        break;
      }
      case iosModified: {
        const int at = IndexById(c->PropertyId);
        if (at >= 0) ModifyProperty(at, c->PropertyName());
        changed = true;
        break;
      }
      default:
        break;
    }
    if (c->InternalObjectState() != iosInitial) ProgressStepIt();
  }
  if (changed) NotifyAllForms(VELM_CUSTOM_PROP_LIST_UPDATED, 0, 0);
  return true;
}
