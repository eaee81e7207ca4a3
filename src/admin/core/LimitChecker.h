// Checks of counts against the system's hardware limits ("-1": the system sets none).
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

enum TLimitCheckType { ctApplySettings = 0, ctOther = 1 };

class TLimitChecker {
public:
  // Reads a named hardware limit, answering the default when the system gives none.
  using TLimitReader = std::function<std::int32_t(const QString& name, std::int32_t defaultValue)>;

  static TLimitChecker& GetInstance();
  // The system's limits by default (GetHardwareLimit); tests put their own reader.
  void SetLimitReader(TLimitReader reader);

  // True when the system has no "ManagedDeviceLimit" or the count does not exceed it; else false
  // with the message naming the excess.
  bool CheckManagedDevicesLimit(std::int32_t count, QString& message, TLimitCheckType checkType);

private:
  TLimitChecker();
  TLimitReader FReader;
};

// "The current number of <unit> exceeds ... delete <excess> <unit> ..."
QString LimitExceededMessage(const QString& unit, std::int32_t excess);
