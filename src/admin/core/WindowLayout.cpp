#include "core/WindowLayout.h"

#include "common/VelmIni.h"
#include "qtvcl/IniFile.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QWidget>

QAction* ActionByFormName(const TActionFormPairList& pairs, const QString& formName) {
  for (const TActionFormPair& p : pairs)
    if (p.FormName == formName) return p.Action;
  return nullptr;
}

void SaveLayout(QMdiArea* frame) {
  QStringList classes;
  if (frame) {
    for (QMdiSubWindow* sub : frame->subWindowList(QMdiArea::CreationOrder)) {
      QWidget* form = sub->widget();
      if (!form) continue;
      const QString cls = QString::fromLatin1(form->metaObject()->className());
      if (!classes.contains(cls)) classes << cls;
      SetRestoreLayoutFlag(true);  // cleared by the save
      SaveFormPlacement(form);
    }
  }
  qtvcl::IniFile ini(FullIniFileName());
  ini.EraseSection(QLatin1String(kLayoutSection));
  for (const QString& cls : classes) ini.WriteInteger(QLatin1String(kLayoutSection), cls, 1);
}

QStringList ReadLayout() { return qtvcl::IniFile(FullIniFileName()).ReadSection(QLatin1String(kLayoutSection)); }
