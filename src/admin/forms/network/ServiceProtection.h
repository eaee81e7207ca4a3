// Sending service-protection data: set (the system answers with a hash naming the pending data),
// start the trial, then commit, one after the other. The commit is sent under the trial's rules:
// when they shut this connection out it never arrives, and the system returns to the previous
// rules when the trial times out.
#pragma once

#include <QString>

namespace SWR {
struct t_svcprt_data_list;
}

// Service ids of the service-protection table; ids from 100 are special.
enum SvcPrt_Service_Id : int {
  SERVICE_ID_MIN = 10,
  SERVICE_ID_SPECIAL_MIN = 100,
  SERVICE_ID_PRIMARY_INTERFACE = 100,
  SERVICE_ID_PRIMARY_SOURCE_RULE = 101,
};

enum class TSvcPrtApply {
  Committed,     // the new rules are in force
  Refused,       // the system refused the data (or the trial); nothing changed
  NotConfirmed,  // the connection did not survive the trial: the previous rules come back
};

inline const QString kSvcPrtRevertedText =
    QStringLiteral("Velm Administrator UI connection was lost. Service protection rules reverted to previous settings.");

// `message`: the system's refusal, or kSvcPrtRevertedText.
TSvcPrtApply Velm_ApplySvcPrtData(SWR::t_svcprt_data_list& data, QString* message);
