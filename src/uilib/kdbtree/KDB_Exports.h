// Exported settings-tree functions: a tree of the configuration text reached through handles.
// Handles are the addresses of the library's objects, valid until the tree is destroyed.
#pragma once

#include <cstdint>

#include "platform/VelmExport.h"

using KDB_TreeHandle = void*;
using KDB_ItemHandle = void*;
using KDB_ToStringCallback = void (*)(void* context, const char* text);

// A tree of the text; null when the text does not load (the reason goes to the "KDB" log).
VELM_EXTERN_C_API KDB_TreeHandle KDB_DataTree_Create(const char* text);
VELM_EXTERN_C_API void KDB_DataTree_Destroy(KDB_TreeHandle tree);
// Calls `callback` once with the tree's text, lent for the call.
VELM_EXTERN_C_API void KDB_DataTree_ToString(KDB_TreeHandle tree, void* context,
                                             KDB_ToStringCallback callback);
VELM_EXTERN_C_API KDB_ItemHandle KDB_DataTree_GetRoot(KDB_TreeHandle tree);

// Texts handed out stay valid until the item's value changes or its tree is destroyed.
VELM_EXTERN_C_API const char* KDB_DataValue_GetString(KDB_ItemHandle item);
VELM_EXTERN_C_API const char* KDB_DataValue_GetName(KDB_ItemHandle item);
// The setters leave an array or a section unchanged (the refusal goes to the "KDB" log).
VELM_EXTERN_C_API void KDB_DataValue_SetString(KDB_ItemHandle item, const char* text);
VELM_EXTERN_C_API std::int32_t KDB_DataValue_GetInt(KDB_ItemHandle item);
VELM_EXTERN_C_API void KDB_DataValue_SetInt(KDB_ItemHandle item, std::int32_t value);
VELM_EXTERN_C_API std::uint32_t KDB_DataValue_GetUInt(KDB_ItemHandle item);
VELM_EXTERN_C_API void KDB_DataValue_SetUInt(KDB_ItemHandle item, std::uint32_t value);
VELM_EXTERN_C_API bool KDB_DataValue_GetBool(KDB_ItemHandle item);
VELM_EXTERN_C_API void KDB_DataValue_SetBool(KDB_ItemHandle item, std::uint32_t value);
VELM_EXTERN_C_API bool KDB_DataValue_IsArrayItem(KDB_ItemHandle item);
VELM_EXTERN_C_API void KDB_DataValue_SetArray(KDB_ItemHandle item, bool flag);
VELM_EXTERN_C_API bool KDB_DataValue_IsArray(KDB_ItemHandle item);
VELM_EXTERN_C_API std::uint32_t KDB_DataValue_ArraySize(KDB_ItemHandle item);
// Null for an optional item, and with no-create for a missing one.
VELM_EXTERN_C_API KDB_ItemHandle KDB_DataValue_FindSubItemByName(KDB_ItemHandle item,
                                                                 const char* name, bool no_create);
// Null for an optional element or an index beyond the element limit.
VELM_EXTERN_C_API KDB_ItemHandle KDB_DataValue_FindSubItemByIndex(KDB_ItemHandle item,
                                                                  std::int32_t index);
