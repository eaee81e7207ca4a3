/*
 * Tracks which system log messages the host has already been told about and alerts it to new ones.
 * The constructor loads the stored id into the shared AdminUIQueueManager, RegisterAdminUI learns
 * the range the server holds, CheckImportantEvents fetches what lies between, and the destructor
 * stores the id again. The queue's id is read and changed under the queue's lock.
 */
#include "uilib/LogServMgr.h"

#include "esl/ESL_Singleton.h"
#include "uilib/AdminUIQueueManager.h"
#include "uilib/ConnectionStubHolder.h"
#include "uilib/UIMessages.h"
#include "uilib/UserRegistry.h"
#include "uilib/VelmUILibA.h"
#include "xrpc/XRPC_Free.h"

namespace {

ESL_Debug_Group* group() { return ESL_Singleton<__ESL_syslog_debug_group>::instance(); }

constexpr std::int32_t kAppLogServer = 30;
constexpr std::int32_t kMaxFetched = 1024;

t_ip_address v4(std::uint32_t address) {
  t_ip_address a;
  t_ip_address_Construct(&a);
  a.version = 4;
  a.ip4 = address;
  return a;
}

}  // namespace

LogServMgr::LogServMgr(ConnectionStubHolder* holder)
    : IPC_LogServer::LogServer_client_stub(holder->get_connection(kAppLogServer)),
      system_address_(v4(holder->system_address())),
      value_name_(MakeMessageIdValueName(holder->system_address())) {
  t_ip_address_Construct(&local_address_);
  std::uint32_t local = 0;
  std::uint16_t port = 0;
  if (holder->local_v4(&local, &port)) local_address_ = v4(local);
  // If binding the channel throws, the object never exists and its destructor does not run, so the
  // stored id is left alone.
  std::int32_t id = ReadLastSessionMessageId(value_name_);
  AdminUIQueueManager* q = AdminUIQueueManager::instance();
  ESL_Guard guard(q->lock());
  q->set_last_id(id);
}

LogServMgr::~LogServMgr() {
  AdminUIQueueManager* q = AdminUIQueueManager::instance();
  std::int32_t id;
  {
    // The lock covers only the copy; the registry write runs after it is released.
    ESL_Guard guard(q->lock());
    id = q->last_id();
  }
  SaveLastSessionMessageId(value_name_, id);
}

std::string LogServMgr::MakeMessageIdValueName(std::uint32_t a) {
  return "last_syslog_message_id_" + std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) +
         "." + std::to_string((a >> 8) & 0xFF) + "." + std::to_string(a & 0xFF);
}

std::int32_t LogServMgr::ReadLastSessionMessageId(const std::string& value_name) {
  group()->print(3, "ReadLastSessionMessageId\n");
  std::uint32_t v = 0;
  if (!UserRegistry(kRegistryKey).read_dword(value_name.c_str(), &v)) return 0;
  return static_cast<std::int32_t>(v);
}

bool LogServMgr::SaveLastSessionMessageId(const std::string& value_name, std::int32_t id) {
  group()->print(3, "SaveLastSessionMessageId\n");
  return UserRegistry(kRegistryKey).write_dword(value_name.c_str(), static_cast<std::uint32_t>(id));
}

// Must run before CheckImportantEvents: until then last_id_ is 0, and a queue id of 500 would be
// taken for a reset log and set to 0.
void LogServMgr::RegisterAdminUI(IPC_LogServer::RangeRecord* range) {
  t_ip_endpoint ep;
  t_ip_endpoint_Construct(&ep);
  ep.addr = local_address_;
  ep.port = kRegistrationPort;
  group()->print(2, "Registring server: %pe\n", &ep);
  IPC_LogServer::LogServer_client_stub::RegisterAdminUI(&ep, range);
  last_id_ = range->to;
  first_id_ = range->from;
}

void LogServMgr::ReadEventsInRange(IPC_LogServer::RangeRecord* range, IPC_LogServer::LogEventArray* events) {
  group()->print(3, "GetEventsInRange\n");
  GetEventsInRange(range, events);
  if (events->events.len == 0) return;
  // Takes the last element as the newest, which relies on the server returning events in ascending
  // id order.
  std::int32_t newest = events->events.val[events->events.len - 1].eventId;
  AdminUIQueueManager* q = AdminUIQueueManager::instance();
  ESL_Guard guard(q->lock());
  if (q->last_id() < newest) q->set_last_id(newest);
}

void LogServMgr::CheckImportantEvents() {
  group()->print(3, "CheckImportantEvents\n");
  AdminUIQueueManager* q = AdminUIQueueManager::instance();
  ESL_Guard guard(q->lock());
  if (last_id_ < q->last_id()) q->set_last_id(last_id_);  // the server's log was reset
  if (!(q->last_id() < last_id_)) return;
  if (q->last_id() < first_id_) q->set_last_id(first_id_);
  // With last_id_ 5000 and a queue id of 100 the start moves to 3977, and 3977 to 5000 is 1024 ids
  // counting both ends.
  if (last_id_ - q->last_id() > kMaxFetched - 1) q->set_last_id(last_id_ - (kMaxFetched - 1));

  IPC_LogServer::LogEventArray events;
  IPC_LogServer::LogEventArray_Construct(&events);
  try {
    IPC_LogServer::RangeRecord range{q->last_id(), last_id_};
    ReadEventsInRange(&range, &events);  // the queue's lock is recursive
    // Lower numbers are more severe. 8 stands for nothing found, so the host gets no message if no
    // event is below it.
    std::int32_t lowest = 8;
    for (std::uint32_t i = 0; i < events.events.len; ++i)
      if (events.events.val[i].severity < lowest) lowest = events.events.val[i].severity;
    if (lowest < 8) SendMessage2UIReceiver(ADM_DLL_SYSLOG_EVENT, lowest, 0);
    q->set_last_id(last_id_);
  } catch (...) {
    group()->print(0, "Exception: CheckImportantEvents call failed\n");
  }
  // Sits after the catch so that the array is freed on both paths.
  IPC_LogServer::LogEventArray_Free(&events);
}
