// The Dial Plan window's plan pointed at a voice group, as a test's set-up: the plan's first route
// to a SIP server is the one changed.
#pragma once

#include <QTest>
#include <QPushButton>

#include "DialPlanForm.h"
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

}  // namespace dialplanroute
