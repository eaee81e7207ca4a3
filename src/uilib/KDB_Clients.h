// The configuration modules' read and update clients exported by the library:
// `void KDB_<M>Get_<table>(X_<M>_<T>*)` for every table and `int KDB_<M>Update(<M>_Update_ArgList*)`
// for every module whose records are generated.
#pragma once

#include <cstdint>

#include "VelmConfigUnits.h"
#include "platform/VelmExport.h"

#define VELM_KDB_DECLARE_READ(M, table, T, number, arm) \
  VELM_EXTERN_C_API void KDB_##M##Get_##table(::T* record);
#define VELM_KDB_DECLARE_MODULE(M)                    \
  VELM_CONFIG_TABLES_##M(VELM_KDB_DECLARE_READ)       \
  VELM_EXTERN_C_API std::int32_t KDB_##M##Update(::M##_Update_ArgList* list);
VELM_CONFIG_RECORD_MODULES(VELM_KDB_DECLARE_MODULE)
#undef VELM_KDB_DECLARE_MODULE
#undef VELM_KDB_DECLARE_READ
