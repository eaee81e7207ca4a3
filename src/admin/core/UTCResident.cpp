/*
 * Takes a UI-test request from the library, turns it into a TUTCRequest, lets the wrapper of the
 * addressed window carry it out and writes the result back into the library's record. The
 * requester waits on an event, so each path that has a record signals it, errors included. A flag
 * shared with the request's fire function ensures that this happens once, even if a modal window
 * answered early. The remaining functions ask for or set the test mode and register the program
 * with the controller.
 */
#include "core/UTCResident.h"

#include "core/Login.h"
#include "core/MessageDlg.h"
#include "core/VelmExceptions.h"
#include "common/DebugOutput.h"

#include "utc/UTCWrapper.h"

#include "IPC_UTC2UI.h"
#include "uilib/UTC_Mode.h"
#include "uilib/VelmUILibA.h"

#include <cstdint>
#include <stdexcept>
#include <cstring>
#include <memory>
#include <stdexcept>

// The library's UI-test exports (declared with the library's internals, which the program does
// not include).
extern "C" std::int32_t CMN_UTC_Register(std::int32_t instance, const char* user_name);
extern "C" bool CMN_UTC_SetEvent(std::uint32_t event);

namespace {

// The library's answer record (packed, 269 bytes).
#pragma pack(push, 1)
struct HosterUTCDataRecord {
  // Selects both the wrapper method to run and the result field that is filled.
  std::int32_t command;
  std::uint32_t event;
  std::int32_t int_result;
  unsigned char bool_result;
  char str_result[256];
};
#pragma pack(pop)
// 4 + 4 + 4 + 1 + 256 bytes; without the packing the size would be rounded up to 272.
static_assert(sizeof(HosterUTCDataRecord) == 269, "layout of the library's answer record");

// Cuts the text to 255 bytes to leave room for the closing zero: of 300 bytes the first 255 are
// kept.
void SetStrResult(HosterUTCDataRecord* data, const QByteArray& text) {
  const qsizetype n = qMin<qsizetype>(text.size(), 255);
  std::memcpy(data->str_result, text.constData(), std::size_t(n));
  data->str_result[n] = 0;
}

}  // namespace

bool IsUTCMode() { return CMN_Is_UTC_Mode(nullptr); }
// Answers 0 outside the test mode.
int GetUTCInstance() {
  std::int32_t i = 0;
  return CMN_Is_UTC_Mode(&i) ? i : 0;
}
void EnforceUTCMode(int instance) { CMN_Enforce_UTC_Mode(instance); }

void ParseUTCMessage(void* dataPtr, void* paramsPtr) {
  auto* data = static_cast<HosterUTCDataRecord*>(dataPtr);
  auto* params = static_cast<IPC_UTC2UI::cparm*>(paramsPtr);
  if (!data) return;
  // Copied out, because the record may be gone by the time the event number is needed again.
  const std::uint32_t event = data->event;
  TUTCRequest request;
  request.command = data->command;
  request.wid = params ? params->wid : -1;
  if (params) {
    request.name = params->name ? QByteArray(params->name) : QByteArray();
    request.p2 = params->p2 ? QByteArray(params->p2) : QByteArray();
    request.p3 = params->p3 ? QByteArray(params->p3) : QByteArray();
  }
  // Answers are written into the library's record only up to the signal; afterwards the library
  // may free it.
  bool signalled = false;
  // Holds signalled by reference, so the request must not outlive this call.
  request.fire = [data, event, &signalled](TUTCRequest& r) {
    if (signalled) return;
    signalled = true;
    switch (r.command) {
      case utc_command: data->int_result = r.int_result; break;
      case utc_set: case utc_table_add: case utc_table_find: case utc_table_set:
        data->bool_result = r.bool_result ? 1 : 0;
        break;
      case utc_get: case utc_table_get: SetStrResult(data, r.str_result); break;
      default: break;
    }
    CMN_UTC_SetEvent(event);
  };
  // Declared after the request it will point to, and therefore destroyed before it.
  std::unique_ptr<TUTCGenericWrapper> wrapper;
  try {
    wrapper.reset(WrapperManager()->GetWrapper(qintptr(request.wid)));
  } catch (const std::exception& e) {
    // A wrapper that refuses its window: the requester is released, the error displayed.
    signalled = true;
    CMN_UTC_SetEvent(event);
    ShowError(QString::fromLocal8Bit(e.what()));
    return;
  }
  if (!wrapper) {
    // Without a wrapper the requester is released with the result fields left as they came.
    signalled = true;
    CMN_UTC_SetEvent(event);
    return;
  }
  wrapper->SetParams(&request);
  try {
    switch (request.command) {
      case utc_command: {
        int r = wrapper->UTCCommand();
        // A modal window may have answered while the command was still running; its result then
        // stands.
        if (!wrapper->Fired()) request.int_result = r;
        break;
      }
      case utc_set: request.bool_result = wrapper->UTCSet(); break;
      case utc_get: request.str_result = wrapper->UTCGet().toLocal8Bit(); break;
      case utc_table_add: request.bool_result = wrapper->UTCTableAdd(); break;
      case utc_table_find: request.bool_result = wrapper->UTCTableFind(); break;
      case utc_table_get: request.str_result = wrapper->UTCTableGet().toLocal8Bit(); break;
      case utc_table_set: request.bool_result = wrapper->UTCTableSet(); break;
      // Caught just below, so an unknown command also releases the requester and shows an error.
      default: throw std::logic_error("Unknown UTC command");
    }
  } catch (const std::exception& e) {
    // The requester is released below; the error goes to the program's display.
    wrapper->FireEvent();
    wrapper.reset();
    ShowError(QString::fromLocal8Bit(e.what()));
    return;
  }
  // Has no further effect if the request was already answered.
  wrapper->FireEvent();
}

void ConnectToUTC() {
  if (!IsUTCMode()) return;
  try {
    CMN_UTC_Register(GetUTCInstance(), UTCUserName().toLocal8Bit().constData());
  } catch (const EVelmError& e) {
    ShowErrorDlg(QStringLiteral("Cannot connect to UTC: ") + e.Message());
  }
}
