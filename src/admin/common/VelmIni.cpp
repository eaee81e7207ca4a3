#include "VelmIni.h"

#include "Tools.h"
#include "qtvcl/IniFile.h"
#include "qtvcl/ScreenMetrics.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

namespace {
QString& programFolderOverride() {
  static QString folder;
  return folder;
}
bool g_restoreLayout = false;
bool g_versionRecorded = false;
QString g_version;

QString withSlash(const QString& folder) { return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'); }

QString ensureFolder(const QString& folder) {
  if (folder.isEmpty()) return GetProgramFolder();
  return QDir().mkpath(folder) ? withSlash(folder) : GetProgramFolder();
}

bool sameFile(const QString& a, const QString& b) {
  return QString::compare(QFileInfo(a).absoluteFilePath(), QFileInfo(b).absoluteFilePath(), Qt::CaseInsensitive) == 0;
}

// Moves from to to unless to exists; falls back to copy and delete.
void moveSettingsFile(const QString& from, const QString& to) {
  if (sameFile(from, to)) return;
  if (QFileInfo::exists(to) || !QFileInfo::exists(from)) return;
  if (QFile::rename(from, to)) return;
  if (QFile::copy(from, to)) QFile::remove(from);
}

// The window whose placement is kept: the sub-window around a form in the MDI frame.
QWidget* placedWindow(QWidget* form) {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) return sub;
  return form;
}

// The form that owns a control: the nearest window, or the widget held by a sub-window.
QWidget* owningForm(QWidget* control) {
  for (QWidget* w = control->parentWidget(); w; w = w->parentWidget())
    if (w->isWindow() || qobject_cast<QMdiSubWindow*>(w->parentWidget())) return w;
  return control->window();
}

QRect referenceArea(QWidget* window) {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(window); sub && sub->mdiArea()) return sub->mdiArea()->viewport()->rect();
  if (QWidget* parent = window->parentWidget()) return parent->rect();
  const QRect work = qtvcl::ScreenMetrics::WorkArea();
  return work.isValid() ? work : QRect(0, 0, 1024, 768);
}
}  // namespace

QString GetProgramFolder() {
  if (!programFolderOverride().isEmpty()) return withSlash(programFolderOverride());
  return withSlash(QCoreApplication::applicationDirPath());
}

void SetProgramFolder(const QString& folder) { programFolderOverride() = folder; }

QString GetRoamingAppDataFolder() {
  return ensureFolder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString GetLocalAppDataFolder() {
  const QString local = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (local.isEmpty()) return GetRoamingAppDataFolder();
  return ensureFolder(local);
}

QString GetVelmRoamingAppDataFolder() {
  return ensureFolder(GetRoamingAppDataFolder() + QStringLiteral("Vedavo/Velm Administrator/VelmHeron"));
}

QString FullIniFileName() { return GetVelmRoamingAppDataFolder() + QStringLiteral("velmadmin.ini"); }

QString OldFullIniFileName() { return GetProgramFolder() + QStringLiteral("velmadmin.ini"); }

void PrepareIniFile() { moveSettingsFile(OldFullIniFileName(), FullIniFileName()); }

void OnVersionUpdate(const QString& version) {
  g_versionRecorded = true;
  g_version = version;
}

void PrepareIniFileForNextRun() {
  if (!g_versionRecorded) return;
  const QString v = g_version.trimmed();
  if (v.isEmpty() || CompareVersion(v, QStringLiteral("2.5.29600")) < 0) moveSettingsFile(FullIniFileName(), OldFullIniFileName());
  g_versionRecorded = false;
  g_version.clear();
}

QString SafeReadStringSetting(const QString& section, const QString& key) {
  return qtvcl::IniFile(FullIniFileName()).ReadString(section, key, QString());
}

int SafeReadIntegerSetting(const QString& section, const QString& key) {
  return qtvcl::IniFile(FullIniFileName()).ReadInteger(section, key, -1);
}

void SafeWriteStringSetting(const QString& section, const QString& key, const QString& value) {
  qtvcl::IniFile(FullIniFileName()).WriteString(section, key, value);
}

void SafeWriteIntegerSetting(const QString& section, const QString& key, int value) {
  qtvcl::IniFile(FullIniFileName()).WriteInteger(section, key, value);
}

void SetRestoreLayoutFlag(bool on) { g_restoreLayout = on; }

bool RestoreLayoutFlag() { return g_restoreLayout; }

QString FormSection(const QWidget* form) {
  const QString name = QString::fromLatin1(form->metaObject()->className());
  return g_restoreLayout ? name + QLatin1Char('_') : name;
}

void SaveFormPlacement(QWidget* form) { SaveFormPlacementToSection(form, FormSection(form)); }

void SaveFormPlacementToSection(QWidget* form, const QString& section) {
  struct ClearFlag {
    ~ClearFlag() { g_restoreLayout = false; }
  } clearFlag;
  QWidget* w = placedWindow(form);
  QRect r = w->geometry();
  if ((w->isMinimized() || w->isMaximized()) && w->normalGeometry().isValid()) r = w->normalGeometry();
  const int state = w->isMinimized() ? 1 : w->isMaximized() ? 2 : 0;
  qtvcl::IniFile ini(FullIniFileName());
  ini.WriteInteger(section, QStringLiteral("Left"), r.left());
  ini.WriteInteger(section, QStringLiteral("Top"), r.top());
  ini.WriteInteger(section, QStringLiteral("Width"), r.width());
  ini.WriteInteger(section, QStringLiteral("Height"), r.height());
  ini.WriteInteger(section, QStringLiteral("WindowState"), state);
}

void ReadFormPlacement(QWidget* form, bool positionOnly) { ReadFormPlacementFromSection(form, FormSection(form), positionOnly); }

void CenterOnMainWindow(QWidget* form) {
  QWidget* w = placedWindow(form);
  const QRect area = referenceArea(w);
  QRect r = w->geometry();
  r.moveCenter(area.center());
  w->move(r.topLeft());
}

void ReadFormPlacementFromSection(QWidget* form, const QString& section, bool positionOnly) {
  const QString file = FullIniFileName();
  if (!QFileInfo::exists(file)) {
    CenterOnMainWindow(form);
    return;
  }
  QWidget* w = placedWindow(form);
  qtvcl::IniFile ini(file);
  const QRect current = w->geometry();
  const int left = ini.ReadInteger(section, QStringLiteral("Left"), current.left());
  const int top = ini.ReadInteger(section, QStringLiteral("Top"), current.top());
  int width = current.width(), height = current.height();
  if (!positionOnly) {
    width = ini.ReadInteger(section, QStringLiteral("Width"), width);
    height = ini.ReadInteger(section, QStringLiteral("Height"), height);
  }
  const QRect area = referenceArea(w);
  const int m = qtvcl::ScreenMetrics::MinimizedWindowHeight();
  const bool accepted = width >= qtvcl::ScreenMetrics::MinWindowWidth() &&
                        height >= qtvcl::ScreenMetrics::MinWindowHeight() && left + width >= m &&
                        left <= area.width() - m && top + height >= m && top <= area.height() - m;
  if (accepted) {
    w->setGeometry(left, top, width, height);
    const int state = ini.ReadInteger(section, QStringLiteral("WindowState"), -1);
    switch (state) {
      case 0:
        if (w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) {
          w->showNormal();
          w->setGeometry(left, top, width, height);
        }
        break;
      case 1:
        w->setWindowState(Qt::WindowMinimized);
        break;
      case 2:
        w->setWindowState(Qt::WindowMaximized);
        break;
      default:
        CenterOnMainWindow(form);
        break;
    }
  } else {
    CenterOnMainWindow(form);
  }
  g_restoreLayout = false;
}

namespace {
QString pageKey(QWidget* control) { return control->objectName() + QStringLiteral("_ActivePage"); }
QString pageSection(QWidget* control) { return QString::fromLatin1(owningForm(control)->metaObject()->className()); }
}  // namespace

void SaveActivePageTab(QTabWidget* pages) { SafeWriteIntegerSetting(pageSection(pages), pageKey(pages), pages->currentIndex()); }

void ReadActivePageTab(QTabWidget* pages) {
  const int index = std::max(0, SafeReadIntegerSetting(pageSection(pages), pageKey(pages)));
  if (index < pages->count() && pages->isTabVisible(index) && pages->isTabEnabled(index)) pages->setCurrentIndex(index);
}

void SaveActivePageTab(QTabBar* tabs) { SafeWriteIntegerSetting(pageSection(tabs), pageKey(tabs), tabs->currentIndex()); }

void ReadActivePageTab(QTabBar* tabs) {
  const int index = std::max(0, SafeReadIntegerSetting(pageSection(tabs), pageKey(tabs)));
  if (index < tabs->count()) tabs->setCurrentIndex(index);
}
