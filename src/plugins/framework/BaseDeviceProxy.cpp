#include "BaseDeviceProxy.h"

#include "DPUtils.h"
#include "plugins/sdk/DLLStr.h"
#include "qtvcl/CodePage1252.h"

const QString kDeviceIDCharacters = QStringLiteral(
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!'()*-._~");
const char* const kMetaDeviceNames[5] = {"bound", "home", "cell", "assigned", "virtual"};

QString TBaseDeviceProxy::UniqueIDSettingName() const {
  return RangeMode() ? QStringLiteral("Device Prefix") : QStringLiteral("Device ID");
}

void TBaseDeviceProxy::CheckErrors() {
  TDeviceProxy::CheckErrors();
  const QString id = qtvcl::CodePage1252::ToUnicode(DPNameText(UniqueID));
  if (!RangeMode() && id.isEmpty()) SetError(EmptySetting(QStringLiteral("Device ID")), dclError);
  Helper()->CheckString(id, kDeviceIDCharacters, UniqueIDSettingName());
  if (RangeMode()) return;
  for (const char* meta : kMetaDeviceNames)
    if (id == QLatin1String(meta)) SetError(QStringLiteral("Device ID equals to one of meta devices"), dclError);
}
