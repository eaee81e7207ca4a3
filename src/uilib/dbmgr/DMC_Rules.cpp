// Call-handling and voice-mail notification rules over the data manager's per-user interface, and
// the local conversion between a voice-mail notification rule's text and the host's record.
#include <cstdlib>
#include <cstring>

#include "esl/ESL_Singleton.h"
#include "uilib/VmEscalationRule.h"
#include "uilib/dbmgr/DMC_Exports.h"
#include "uilib/dbmgr/DMC_Frame.h"

VELM_EXTERN_C_API void DMC_AdminGetProfileCallHandlingRuleList(CallHandlingRuleList* out, DB_ID* profile) {
  if (!out || !profile) return;
  dm_frame(__LINE__, [&](DBManager& db) { db.regularUser().GetProfileCallHandlingRuleList(profile, out); });
}

VELM_EXTERN_C_API void DMC_AdminGetUserCallHandlingRuleList(CallHandlingRuleList* out, DB_ID* user) {
  if (!out || !user) return;
  dm_frame(__LINE__, [&](DBManager& db) { db.regularUser().GetUserCallHandlingRuleList(user, out); });
}

VELM_EXTERN_C_API void DMC_AdminAddCallHandlingRule(DB_Add_Result* out, CallHandlingRuleInfo* rule) {
  if (!out || !rule) return;
  dm_frame(__LINE__, [&](DBManager& db) { db.regularUser().AddCallHandlingRule(rule, out); });
}

VELM_EXTERN_C_API std::int32_t DMC_AdminSetCallHandlingRule(CallHandlingRule* rule) {
  if (!rule) return OK_DB;
  return dm_change(__LINE__, OK_DB,
                   [&](DBManager& db) { return std::int32_t(db.regularUser().SetCallHandlingRule(rule)); });
}

VELM_EXTERN_C_API std::int32_t DMC_AdminDeleteCallHandlingRule(UserAndCallHandlingRule* key) {
  if (!key) return OK_DB;
  return dm_change(__LINE__, OK_DB,
                   [&](DBManager& db) { return std::int32_t(db.regularUser().DeleteCallHandlingRule(key)); });
}

VELM_EXTERN_C_API void DMC_GetVMNotificationRuleList(VMNotificationRuleList* out, DB_ID* user) {
  if (!out || !user) return;
  dm_frame(__LINE__, [&](DBManager& db) { db.regularUser().GetVMNotificationRuleList(user, out); });
}

VELM_EXTERN_C_API void DMC_GetServiceVMNotificationRuleList(VMNotificationRuleList* out, DB_ID* service) {
  if (!out || !service) return;
  dm_frame(__LINE__, [&](DBManager& db) { db.regularUser().GetServiceVMNotificationRuleList(service, out); });
}

VELM_EXTERN_C_API void DMC_RunVMNotificationRuleChange(TVMNotificationRuleChangeResult* out,
                                                       TVMNotificationRuleChangeArg* change) {
  if (!out || !change) return;
  dm_frame(__LINE__, [&](DBManager& db) { db.regularUser().RunVMNotificationRuleChange(change, out); });
}

// ---- rule text conversion --------------------------------------------------------------------

namespace {

// One per process: the rule of the last conversion and its text. Texts handed out point into it
// and stay valid until the next conversion.
struct VMNotificationCompilerHolder {
  VmEscalationRule rule;
  ESL_String compiled;
};

// Created on first use, released when the library shuts down.
VMNotificationCompilerHolder& holder() { return *ESL_Singleton<VMNotificationCompilerHolder>::instance(); }

}  // namespace

VELM_EXTERN_C_API void DMC_CompileVMNotifyRule(const char** text, const t_vm_notify_record* rec) {
  if (!text || !rec) return;
  try {
    VMNotificationCompilerHolder& h = holder();
    h.rule = VmEscalationRule();
    VmEscalationRule& r = h.rule;
    r.filter.number_from = ESL_String(rec->from ? rec->from : "");
    r.filter.source_media = rec->sourceMediaTypes;
    r.filter.classes = rec->messageClass;
    r.filter.min_from = rec->minutesFrom;
    r.filter.min_to = rec->minutesTo;
    r.filter.dow = rec->daysOfWeek;
    r.hours_aggregate = rec->periodInHours;
    r.aggregation_start_sec = rec->startInSecs;
    r.filter.older_than_sec = rec->olderThan;
    r.post_proc = rec->vmPostProcessing;
    r.enabled = rec->enabled;
    for (std::int32_t i = 0; rec->statements.items && i < rec->statements.count; ++i) {
      const t_VMNotificationStatement& s = rec->statements.items[i];
      VmEscalationRule::Try t;
      t.transp = s.transport;
      t.dest = ESL_String(s.destinations ? s.destinations : "");
      t.method = s.method;
      t.attempts = s.repeatCounter;
      t.toattach = s.attachMedia;
      t.pause_mins = s.pauseMins;
      r.tries.push_back(t);
    }
    h.compiled = r.Serialize();
    *text = h.compiled.c_str();
  } catch (...) {
    *text = nullptr;
  }
}

VELM_EXTERN_C_API void DMC_ParseVMNotifyRule(t_vm_notify_record* rec, const char* text) {
  if (!rec) return;
  try {
    VMNotificationCompilerHolder& h = holder();
    h.rule = VmEscalationRule();
    h.rule.Parse(text ? text : "");
    const VmEscalationRule& r = h.rule;
    rec->from = r.filter.number_from.c_str();
    rec->sourceMediaTypes = r.filter.source_media;
    rec->messageClass = r.filter.classes;
    rec->minutesFrom = r.filter.min_from;
    rec->minutesTo = r.filter.min_to;
    rec->daysOfWeek = r.filter.dow;
    rec->periodInHours = std::int16_t(r.hours_aggregate);
    rec->startInSecs = r.aggregation_start_sec;
    rec->olderThan = r.filter.older_than_sec;
    rec->vmPostProcessing = VMNotificationPostprocessingType(r.post_proc);
    rec->enabled = r.enabled;
    rec->statements.count = std::int32_t(r.tries.size());
    rec->statements.items = nullptr;
    if (r.tries.empty()) return;
    auto* items = static_cast<t_VMNotificationStatement*>(
        std::calloc(r.tries.size(), sizeof(t_VMNotificationStatement)));
    if (!items) {
      rec->statements.count = 0;
      return;
    }
    std::size_t i = 0;
    for (const VmEscalationRule::Try& t : r.tries) {
      t_VMNotificationStatement& s = items[i++];
      s.transport = VMNotificationTransport(t.transp);
      s.destinations = t.dest.c_str();
      s.method = VMNotificationDistribution(t.method);
      s.repeatCounter = t.attempts;
      s.attachMedia = t.toattach;
      s.pauseMins = t.pause_mins;
    }
    rec->statements.items = items;
  } catch (...) {
    rec->statements.count = 0;
    rec->statements.items = nullptr;
  }
}

VELM_EXTERN_C_API void _DMC_CompilerFree() {}
