// The tree's errors stop here: a plug-in on the other side of this boundary cannot take an
// exception, so a refused setter changes nothing and a refused lookup answers null.
#include "uilib/kdbtree/KDB_Exports.h"

#include <cstring>
#include <string>

#include "uilib/kdbtree/KDB_DataTree.h"

namespace {

KDB_DataValue* item_of(KDB_ItemHandle h) { return static_cast<KDB_DataValue*>(h); }

template <typename F>
auto guarded(F&& f, decltype(f()) fallback) -> decltype(f()) {
  try {
    return f();
  } catch (const KDB_TreeError& e) {
    e.Report();
  } catch (const std::exception&) {
  }
  return fallback;
}

template <typename F>
void guarded_void(F&& f) {
  try {
    f();
  } catch (const KDB_TreeError& e) {
    e.Report();
  } catch (const std::exception&) {
  }
}

}  // namespace

KDB_TreeHandle KDB_DataTree_Create(const char* text) {
  if (!text) return nullptr;
  auto* tree = new (std::nothrow) KDB_DataTree();
  if (!tree) return nullptr;
  if (*text && !guarded([&] { return KDB_LoadFromString(tree, text); }, false)) {
    delete tree;
    return nullptr;
  }
  return tree;
}

void KDB_DataTree_Destroy(KDB_TreeHandle tree) { delete static_cast<KDB_DataTree*>(tree); }

void KDB_DataTree_ToString(KDB_TreeHandle tree, void* context, KDB_ToStringCallback callback) {
  std::string text;
  if (!guarded([&] { return static_cast<KDB_DataTree*>(tree)->ToString(text); }, false)) return;
  if (callback) callback(context, text.c_str());
}

KDB_ItemHandle KDB_DataTree_GetRoot(KDB_TreeHandle tree) {
  return guarded([&]() -> KDB_ItemHandle { return static_cast<KDB_DataTree*>(tree)->GetRoot(); },
                 nullptr);
}

const char* KDB_DataValue_GetString(KDB_ItemHandle item) { return item_of(item)->Value().c_str(); }
const char* KDB_DataValue_GetName(KDB_ItemHandle item) { return item_of(item)->Name().c_str(); }

void KDB_DataValue_SetString(KDB_ItemHandle item, const char* text) {
  guarded_void([&] { item_of(item)->SetString(text ? text : ""); });
}
std::int32_t KDB_DataValue_GetInt(KDB_ItemHandle item) { return item_of(item)->GetInt(); }
void KDB_DataValue_SetInt(KDB_ItemHandle item, std::int32_t value) {
  guarded_void([&] { item_of(item)->SetInt(value); });
}
std::uint32_t KDB_DataValue_GetUInt(KDB_ItemHandle item) { return item_of(item)->GetUInt(); }
void KDB_DataValue_SetUInt(KDB_ItemHandle item, std::uint32_t value) {
  guarded_void([&] { item_of(item)->SetUInt(value); });
}
bool KDB_DataValue_GetBool(KDB_ItemHandle item) { return item_of(item)->GetBool(); }
void KDB_DataValue_SetBool(KDB_ItemHandle item, std::uint32_t value) {
  guarded_void([&] { item_of(item)->SetBool((value & 0xFFu) != 0); });
}
bool KDB_DataValue_IsArrayItem(KDB_ItemHandle item) { return item_of(item)->IsArrayItem(); }
void KDB_DataValue_SetArray(KDB_ItemHandle item, bool flag) { item_of(item)->SetArray(flag); }
bool KDB_DataValue_IsArray(KDB_ItemHandle item) { return item_of(item)->IsArray(); }
std::uint32_t KDB_DataValue_ArraySize(KDB_ItemHandle item) { return item_of(item)->ArraySize(); }

KDB_ItemHandle KDB_DataValue_FindSubItemByName(KDB_ItemHandle item, const char* name,
                                               bool no_create) {
  return guarded(
      [&]() -> KDB_ItemHandle {
        return item_of(item)->FindSubItemByName(name ? name : "", no_create, false);
      },
      nullptr);
}

KDB_ItemHandle KDB_DataValue_FindSubItemByIndex(KDB_ItemHandle item, std::int32_t index) {
  return guarded(
      [&]() -> KDB_ItemHandle {
        return item_of(item)->FindSubItemByIndex(static_cast<std::uint32_t>(index), false);
      },
      nullptr);
}
