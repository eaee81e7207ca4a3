// The start-up repair of the special dial plan (the entries of the system's own servers): the
// park entry must route the park server's extension, and the intercom entry, built from the page
// server's extension, must stand last. The plan work reads the call-routing module's mirror and the
// start-up routine the central services list; they live in separate translation units because
// the module mirrors and the program's record ids are not read by one.
#pragma once

#include <QString>

#include <memory>

namespace KDB_CallRouting {
class TDialPlan;
}
struct TransactionDescription;

// What one repair mended.
struct TSpecialPlanRepair {
  bool ParkInserted = false;
  bool IntercomChanged = false;
  bool IntercomMoved = false;
  bool Changed() const { return ParkInserted || IntercomChanged || IntercomMoved; }
};

// Mends `plan` in place for the park server's extension `parkExtension` (empty: there is none).
TSpecialPlanRepair RepairSpecialDialPlan(KDB_CallRouting::TDialPlan& plan, const QString& parkExtension);

// A working copy of the call-routing module's special dial plan (the module is made, and loaded,
// on first use), freed with this object.
class TSpecialDialPlanCopy {
public:
  TSpecialDialPlanCopy();
  ~TSpecialDialPlanCopy();
  TSpecialDialPlanCopy(const TSpecialDialPlanCopy&) = delete;
  TSpecialDialPlanCopy& operator=(const TSpecialDialPlanCopy&) = delete;

  KDB_CallRouting::TDialPlan& Plan() { return *FPlan; }
  TSpecialPlanRepair Repair(const QString& parkExtension) { return RepairSpecialDialPlan(*FPlan, parkExtension); }
  // Queues the copy in the open transaction as the module's special dial plan.
  void QueueForUpdate(const TransactionDescription& transaction);

private:
  std::unique_ptr<KDB_CallRouting::TDialPlan> FPlan;
};

// The park server's extension: that of the last park-server service of the central services
// list, which is loaded first when it is empty; empty when there is none.
QString ParkServerExtension();

// Repairs the special dial plan and, when anything was mended, stores it in a transaction of its
// own. A library error is shown and swallowed (the transaction is closed without the change);
// other errors pass on to the start-up, which shows them and continues.
void CheckSpecialDialPlan();
// The start-up step: CheckSpecialDialPlan, then a splash step; any error is shown and the
// start-up goes on (without the step).
void StartupCheckSpecialDialPlan();
