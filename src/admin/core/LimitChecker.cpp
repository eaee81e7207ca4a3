/*
 * Compares a device count with the system's limit, read through a function that callers can
 * replace, and builds the text naming the excess. One shared instance serves all callers.
 */
#include "core/LimitChecker.h"

#include "core/DBMgrConnection.h"

TLimitChecker::TLimitChecker()
    : FReader([](const QString& name, std::int32_t def) { return GetHardwareLimit(name, def); }) {}

TLimitChecker& TLimitChecker::GetInstance() {
  static TLimitChecker instance;
  return instance;
}

void TLimitChecker::SetLimitReader(TLimitReader reader) {
  // An empty function brings the system's reader back, so FReader can be called at any time.
  FReader = reader ? std::move(reader)
                   : TLimitReader([](const QString& name, std::int32_t def) { return GetHardwareLimit(name, def); });
}

QString LimitExceededMessage(const QString& unit, std::int32_t excess) {
  return QStringLiteral("The current number of %1 exceeds the hardware capacities of your system.\r\n"
                        "You have to make this system a part of a cluster or delete %2 %3 to make your "
                        "configuration consistent.\r\n")
      .arg(unit)
      .arg(excess)
      .arg(unit);
}

bool TLimitChecker::CheckManagedDevicesLimit(std::int32_t count, QString& message, TLimitCheckType) {
  const std::int32_t limit = FReader(QStringLiteral("ManagedDeviceLimit"), -1);
  // A count equal to the limit passes: with a limit of 50, 53 fails with an excess of 3.
  if (limit < 0 || count <= limit) return true;
  message = LimitExceededMessage(QStringLiteral("devices"), count - limit);
  return false;
}
