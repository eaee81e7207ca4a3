/*
 * Turns a picture kind into a resource name, reads that Qt resource into memory and decodes it as
 * PNG; GetInterfaceGraphic runs the whole chain and drops the result, so callers tell a failure by
 * the empty picture.
 */
#include "VelmGraphicRes.h"

#include <QFile>

QString GetInterfaceGraphicResName(TVelmInterfaceGraphic kind) {
  // Indexed by the enum value, so the order must match TVelmInterfaceGraphic; vlig_IG_Clock, value
  // 1, gives ID_INTF_IG_CLOCK.
  static const char* const kNames[VelmInterfaceGraphicCount] = {
      "ID_INTF_IG_CALENDAR",   "ID_INTF_IG_CLOCK",      "ID_INTF_IG_EARTH",
      "ID_INTF_EARTH_SMALL",   "ID_INTF_PASSWORD_KEY",  "ID_INTF_CALLRULE_EDIT",
      "ID_INTF_CALLRULE_TOP",  "ID_INTF_CALLRULE_CLIENT", "ID_INTF_CALLRULE_BOTTOM"};
  const int i = static_cast<int>(kind);
  Q_ASSERT_X(i >= 0 && i < VelmInterfaceGraphicCount, "GetInterfaceGraphicResName", "unknown interface graphic");
  // Q_ASSERT_X does nothing in release builds, so this check guards the table there.
  if (i < 0 || i >= VelmInterfaceGraphicCount) return QString();
  return QString::fromLatin1(kNames[i]);
}

bool LoadResourceData(const QString& type, const QString& name, QByteArray& data) {
  data.clear();
  if (type.isEmpty() || name.isEmpty()) return false;
  QFile f(QStringLiteral(":/%1/%2").arg(type, name));
  if (!f.open(QIODevice::ReadOnly)) return false;
  data = f.readAll();
  return !data.isEmpty();
}

bool LoadPNGResource(const QString& name, TVelmPNGImage& picture) {
  picture = QImage();
  QByteArray data;
  if (!LoadResourceData(QStringLiteral("RC_DATA"), name, data)) return false;
  QImage img;
  if (!img.loadFromData(data, "PNG")) return false;
  picture = img;
  return true;
}

void GetInterfaceGraphic(TVelmInterfaceGraphic kind, TVelmPNGImage& picture) {
  picture = QImage();
  const QString name = GetInterfaceGraphicResName(kind);
  if (!name.isEmpty()) LoadPNGResource(name, picture);
}
