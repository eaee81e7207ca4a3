#include "DPIni.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <dlfcn.h>

#include "common/VelmIni.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"

namespace dp_ini {

QWidget* OwningFrame(QWidget* w) {
  QWidget* top = w;
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (p->inherits("TPluginFrame")) top = p;
  return top;
}

QString Key(VelmGrid::TVedavoGrid* grid) {
  QWidget* frame = OwningFrame(grid);
  QString owner;
  for (QWidget* p = grid->parentWidget(); p && p != frame; p = p->parentWidget())
    if (p->inherits("QFrame") && !p->objectName().isEmpty() && p->metaObject()->className() != QStringLiteral("QFrame")) {
      owner = p->objectName();
      break;
    }
  if (owner.isEmpty()) owner = frame->objectName();
  return QString::fromLatin1(frame->metaObject()->className()) + QLatin1Char('/') + owner + QLatin1Char('.') +
         grid->objectName() + QStringLiteral("_ColumnWidths");
}

}  // namespace dp_ini

QString DPIniFileName() {
  Dl_info info{};
  QString file = QStringLiteral("DevicePlugin");
  if (dladdr(reinterpret_cast<void*>(&DPIniFileName), &info) && info.dli_fname)
    file = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).completeBaseName();
  return GetVelmRoamingAppDataFolder() + file + QStringLiteral(".ini");
}

void DPSaveGridColumnWidths(VelmGrid::TVedavoGrid* grid) {
  QStringList widths;
  for (int i = 0; i < grid->Columns()->Count(); ++i) widths << QString::number(grid->Columns()->AllItems(i)->Width());
  QSettings ini(DPIniFileName(), QSettings::IniFormat);
  ini.setValue(dp_ini::Key(grid), widths.join(QLatin1Char(',')));
}

void DPReadGridColumnWidths(VelmGrid::TVedavoGrid* grid) {
  QSettings ini(DPIniFileName(), QSettings::IniFormat);
  const QStringList items = ini.value(dp_ini::Key(grid)).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
  const int n = std::min(int(items.size()), grid->Columns()->Count());
  for (int i = 0; i < n; ++i) {
    bool ok = false;
    const int w = items[i].trimmed().toInt(&ok);
    if (!ok || w < 0 || w > 10000) break;
    grid->Columns()->AllItems(i)->SetWidth(w);
  }
}
