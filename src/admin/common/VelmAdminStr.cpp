#include "VelmAdminStr.h"

QString GetFormCaption(const QString& caption, bool editable) {
  return editable ? caption : caption + QStringLiteral(" (Read Only)");
}
