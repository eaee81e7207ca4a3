// The call frame of the data-manager exports: the frame of every export with the data manager's
// stubs, the result handling of the add and change kinds, and macros for the plain record
// exports. Reports name the data manager's source module.
#pragma once

#include <cstdint>

#include "uilib/CallFrame.h"
#include "uilib/ConnectionStubHolder.h"
#include "uilib/DBMgr_Connection.h"

#define VELM_DM_FILE "DBMgr_Connection.cpp"

// Runs `call(DBManager&)` in the call frame; false when it did not complete. A failure is
// reported once, by the frame; whatever the host raises from its report passes on unchanged.
template <class F>
bool dm_frame(int line, F&& call) {
  return run_in_call_frame(VELM_DM_FILE, line, [&](ConnectionStubHolder& h) {
    call(*h.GetDb(VELM_DM_FILE, line));
  });
}

// Add kind: on dbadd_OK the new id goes to `id`; else the answer's DBError is reported and `id`
// stays. A call that did not complete reports only the frame's failure.
template <class F>
void dm_add(int line, DB_ID* id, F&& call) {
  DB_Add_Result result;
  result.Type = dbadd_Err;
  result.Error = OK_DB;
  dm_frame(line, [&](DBManager& db) { call(db, &result); });
  if (result.Type == dbadd_OK) {
    if (id) *id = result.ID;
  } else {
    ReportDBError(result.Error);
  }
}

// Change kind, examined: the answer (start value `start` when the call did not complete) is
// reported when below zero and returned.
template <class F>
std::int32_t dm_change(int line, std::int32_t start, F&& call) {
  std::int32_t result = start;
  dm_frame(line, [&](DBManager& db) { result = call(db); });
  ReportDBError(result);
  return result;
}

#define VELM_DM_FILL0(Name, Out, Member)                                                  \
  VELM_EXTERN_C_API void Name(Out* out) {                                                 \
    if (!out) return;                                                                     \
    dm_frame(__LINE__, [&](DBManager& db) { db.admin().Member(out); });                   \
  }
#define VELM_DM_FILL1(Name, Out, In, Member)                                              \
  VELM_EXTERN_C_API void Name(Out* out, In* in) {                                         \
    if (!out || !in) return;                                                              \
    dm_frame(__LINE__, [&](DBManager& db) { db.admin().Member(in, out); });               \
  }
#define VELM_DM_FILL_KEY_FIRST(Name, Out, In, Member)                                     \
  VELM_EXTERN_C_API void Name(In* in, Out* out) {                                         \
    if (!out || !in) return;                                                              \
    dm_frame(__LINE__, [&](DBManager& db) { db.admin().Member(in, out); });               \
  }
#define VELM_DM_ADD(Name, In, Member)                                                     \
  VELM_EXTERN_C_API void Name(DB_ID* id, In* in) {                                        \
    if (!in) return;                                                                      \
    dm_add(__LINE__, id, [&](DBManager& db, DB_Add_Result* r) { db.admin().Member(in, r); }); \
  }
#define VELM_DM_ADD_TEXT(Name, In, Member)                                                \
  VELM_EXTERN_C_API void Name(DB_ID* id, const char* in) {                                \
    if (!in) return;                                                                      \
    dm_add(__LINE__, id, [&](DBManager& db, DB_Add_Result* r) { db.admin().Member(in, r); }); \
  }
#define VELM_DM_CHANGE(Name, In, Member)                                                  \
  VELM_EXTERN_C_API void Name(In* in) {                                                   \
    if (!in) return;                                                                      \
    dm_change(__LINE__, OK_DB, [&](DBManager& db) { return std::int32_t(db.admin().Member(in)); }); \
  }
#define VELM_DM_CHANGE_UNEXAMINED(Name, In, Member)                                       \
  VELM_EXTERN_C_API void Name(In* in) {                                                   \
    if (!in) return;                                                                      \
    dm_frame(__LINE__, [&](DBManager& db) { (void)db.admin().Member(in); });              \
  }
// A delete answered with a change notification whose Error is examined.
#define VELM_DM_CHANGE_NOTE(Name, In, Member)                                             \
  VELM_EXTERN_C_API void Name(In* in) {                                                   \
    if (!in) return;                                                                      \
    dm_change(__LINE__, OK_DB, [&](DBManager& db) {                                       \
      IPC_DBMgr::ChangeNotification note;                                                 \
      note.Error = OK_DB;                                                                 \
      db.admin().Member(in, &note);                                                       \
      return std::int32_t(note.Error);                                                    \
    });                                                                                   \
  }
