// A holiday record for the holiday tests.
#pragma once

#include <QDate>
#include <QString>

#include "core/Holidays.h"

namespace central_test {

// A range when `to` is given; the caller owns the record until a list takes it.
inline THolidayRecord* holiday(const QString& name, QDate from, QDate to = QDate(), bool annual = false,
                               bool enabled = true) {
  auto* r = new THolidayRecord;
  r->Name = name;
  r->DateFrom = from;
  r->DateTo = to;
  r->IsDateTo = to.isValid();
  r->IsRecurrent = annual;
  r->Enabled = enabled;
  return r;
}

}  // namespace central_test
