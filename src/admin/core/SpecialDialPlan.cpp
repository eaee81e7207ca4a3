// The special dial plan's repair at start-up: the central services list and the transaction.
#include "core/SpecialDialPlan.h"

#include "core/ServerRecords.h"

#include "core/AdminMain.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/MessageDlg.h"
#include "core/SystemServices.h"
#include "core/VelmExceptions.h"

QString ParkServerExtension() {
  TVelmSystemServiceList* services = CentralLists().SystemServices;
  if (!services) return {};
  if (services->Count() == 0) services->Velm_GetSystemServiceList();
  for (int i = services->Count() - 1; i >= 0; --i)
    if (const TVelmSystemService* s = services->SystemServices(i); s->ServiceType == stParkServer) return s->Extension;
  return {};
}

void CheckSpecialDialPlan() {
  try {
    const QString park = ParkServerExtension();
    TSpecialDialPlanCopy copy;
    if (!copy.Repair(park).Changed()) return;
    const TransactionDescription transaction = StartTransaction();
    try {
      copy.QueueForUpdate(transaction);
      CommitTransaction();
    } catch (...) {
      // Nothing queued may ride along with the next commit of this session.
      AbandonTransaction();
      throw;
    }
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

void StartupCheckSpecialDialPlan() {
  try {
    CheckSpecialDialPlan();
    SplashStep();
  } catch (const std::exception& e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}
