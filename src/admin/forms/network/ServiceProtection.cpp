#include "forms/network/ServiceProtection.h"

#include "core/VelmExceptions.h"
#include "uilib/router/SWR_Exports.h"

TSvcPrtApply Velm_ApplySvcPrtData(SWR::t_svcprt_data_list& data, QString* message) {
  SWR::t_svcprt_data_result result{};
  try {
    SWR_Set_Svc_Prt_Data(&result, &data);
    if (result.err != SWR::SVCPRT_OK || result.hash == 0) {
      // No hash without a code: the data never reached the system (the call is only logged).
      if (message)
        *message = result.err == SWR::SVCPRT_OK ? QStringLiteral("Service protection data could not be sent to the system.")
                                                : QStringLiteral("Service protection data refused (%1)").arg(int(result.err));
      return TSvcPrtApply::Refused;
    }
    SWR_Start_Trial_Svc_Prt_Data(result.hash);
  } catch (const EVelmError& e) {
    if (message) *message = e.Message();
    return TSvcPrtApply::Refused;
  }
  try {
    // The commit travels under the trial's rules: rules that shut this connection out never
    // reach it, and the system goes back to the previous ones.
    SWR_Commit_Svc_Prt_Data(result.hash);
  } catch (const EVelmDllLogicalError& e) {
    // The system answered (busy, timed out): the connection stands and the trial runs out.
    if (message) *message = e.Message();
    return TSvcPrtApply::Refused;
  } catch (const EVelmError&) {
    if (message) *message = kSvcPrtRevertedText;
    return TSvcPrtApply::NotConfirmed;
  }
  return TSvcPrtApply::Committed;
}
