// The Dial Plan window's plan pointed at a voice group, as a test's set-up: the plan's first route
// to a SIP server is the one changed. Likewise a location's emergency number and the outside dial
// plan's default route sent to a voice group, stored as another administrator would.
#pragma once

#include <QCoreApplication>
#include <QTest>
#include <QPushButton>

#include <memory>

#include "DialPlanForm.h"
#include "core/DBMgrConnection.h"
#include "core/InternMessages.h"
#include "forms/callrules/DialPlanFrame.h"
#include "kdb/modules/CallRouting.h"

namespace dialplanroute {

// The first route of the window's edited plan that goes to a SIP server; null when none does.
inline KDB_CallRouting::TRoute* FirstSIPRoute(TfrmDialPlan& f) {
  using namespace KDB_CallRouting;
  TDialPlan* plan = f.frameDialPlan->EditedDialPlan();
  for (int i = 0; i < plan->Plans()->Count(); ++i)
    for (int r = 0; r < plan->Plans()->GetItem(i)->RouteCount(); ++r)
      if (TRoute* route = plan->Plans()->GetItem(i)->DPRoute(r)->route(); route->Get_type() == TRouteType::rtSipServer)
        return route;
  return nullptr;
}

// Changes that route with `point` and stores the plan by a click on Apply; false when the plan has
// no such route or the window did not store it.
template <class Point>
bool StoreFirstSIPRouteAs(TfrmDialPlan& f, Point point) {
  KDB_CallRouting::TRoute* route = FirstSIPRoute(f);
  if (!route) return false;
  point(*route);
  f.frameDialPlan->CheckErrors();
  f.frameDialPlan->MediatorDataChanged();
  if (!f.btnSave->isEnabled()) return false;
  QTest::mouseClick(f.btnSave, Qt::LeftButton);
  return !f.PlanChanged();
}

// Stores the PSTN configuration of an adapter's kind as another administrator would: an adapter of
// its own loaded, edited by `edit` and committed.
template <class Adapter, class Edit>
void StorePSTNElsewhere(Edit edit) {
  Adapter other;
  other.LoadConfigs();
  edit(other);
  const TransactionDescription tx = StartTransaction();
  other.QueueForUpdate(tx);
  CommitTransaction();
}

// The same, followed by the outside-change notice of the configuration kinds `kinds` (bits), as
// the program sends it; the messages posted meanwhile are handled.
template <class Adapter, class Edit>
void StorePSTNElsewhereAndNotify(unsigned kinds, Edit edit) {
  StorePSTNElsewhere<Adapter>(edit);
  TExternalChangeDescr changes;
  changes.KDBChanges = kinds;
  NotifyAllFormsSend(VELM_EXT_CHANGE_NOTIFICATION, 0, reinterpret_cast<qintptr>(&changes));
  QCoreApplication::processEvents();
}

// Stores a new location whose emergency number 112 goes where `point` sends its route.
template <class Point>
void StoreEmergencyRoute(Point point) {
  using namespace KDB_CallRouting;
  TCallRoutingModule& m = CallRoutingModule();
  std::unique_ptr<TLocations> locations(m.Clone_locations());
  TEmergencyPhone* phone = locations->AddLocation(QStringLiteral("Depot"), QStringLiteral("Europe/Berlin"))->AddEmergencyPhone();
  phone->dialed_phone = QStringLiteral("112");
  TEmergencyRoute* route = phone->AddEmergencyRoute();
  route->real_phone = QStringLiteral("112");
  point(*route->route());
  const TransactionDescription tx = StartTransaction();
  m.QueueForUpdate(tx, {locations.get()});
  CommitTransaction();
}

// Stores the outside dial plan with its default route (where unrecognized DIDs go) sent where
// `point` sends it.
template <class Point>
void StoreDIDSink(Point point) {
  using namespace KDB_CallRouting;
  TCallRoutingModule& m = CallRoutingModule();
  std::unique_ptr<TOutsideDialPlan> outside(m.Clone_outside());
  point(*outside->def_routing()->default_sink());
  const TransactionDescription tx = StartTransaction();
  m.QueueForUpdate(tx, {outside.get()});
  CommitTransaction();
}

}  // namespace dialplanroute
