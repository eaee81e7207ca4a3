/*
 * Loads plug-in libraries, checks them and keeps them until unloading. TPluginManager turns masks
 * into files, and takes each through dlopen, creation, a duplicate check and Initialize, calling
 * DoOn hooks on the way. TDevicePluginManager fills in those hooks: it orders files newest first,
 * tests interface versions, and sorts the modules of each plug-in into a loaded and a disabled
 * list that Find and RequestFeature read. Those lists hold bare pointers into the libraries, so
 * their records must go before a library is closed.
 */
#include "dphost/PluginManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

#include <algorithm>

#include "common/FileVersionInfo.h"
#include "plugins/sdk/CommonPlugins.h"
#include "plugins/sdk/DLLStr.h"
#include "qtvcl/CodePage1252.h"

namespace {

// Text that is not one whole number counts as 0: " 8 " gives 8, while "8.1" and an empty text give
// 0.
int version_number(const QString& text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  return ok ? v : 0;
}

// Rethrowing is the way to get at the type behind an exception_ptr; anything not derived from
// std::exception gets the general text.
QString exception_text(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return QString::fromLocal8Bit(x.what());
  } catch (...) {
  }
  return QStringLiteral("unknown exception");
}

// Runs a call into a plug-in; an exception it lets out becomes a loading error.
template <typename F>
auto call_plugin(const char* what, F&& f) -> decltype(f()) {
  // A loading error passes unchanged and everything else is wrapped into one, so LoadPlugin can
  // clean up in a single catch block.
  try {
    return f();
  } catch (const EPluginLoadingError&) {
    throw;
  } catch (...) {
    throw EPluginLoadingError(QStringLiteral("Plugin raised an exception in %1: %2")
                                  .arg(QLatin1String(what), exception_text(std::current_exception())));
  }
}

}  // namespace

// Parts compare as numbers, so 8.10 is above 8.9. Missing parts count as 0, which makes 8.2 equal
// to 8.2.0; a part that is no number is 0 too.
int ComparePluginVersions(const QString& a, const QString& b) {
  const QStringList pa = a.split(QLatin1Char('.')), pb = b.split(QLatin1Char('.'));
  const auto n = std::max(pa.size(), pb.size());
  for (qsizetype i = 0; i < n; ++i) {
    const qlonglong x = i < pa.size() ? pa[i].toLongLong() : 0;
    const qlonglong y = i < pb.size() ? pb[i].toLongLong() : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// ---- TPluginManager ----

TPluginManager::TPluginManager() = default;

TPluginManager::~TPluginManager() { UnloadPlugins(); }

void TPluginManager::LoadPlugins(const QString& masks) { LoadPlugins(masks.split(QLatin1Char('\n'))); }

void TPluginManager::LoadPlugins(const QStringList& masks) {
  QStringList files;
  ObtainPluginFiles(masks, files);
  // A loading error is reported inside LoadPlugin, which then returns null, so one bad file does
  // not keep the next from loading.
  for (const QString& f : files) LoadPlugin(f, false);
}

void TPluginManager::ObtainPluginFiles(const QStringList& masks, QStringList& files) {
  for (const QString& raw : masks) {
    const QString mask = raw.trimmed();
    if (mask.isEmpty()) continue;
    const QFileInfo info(mask);
    QDir dir = info.dir();
    // Wildcards work in the file name only, and subfolders are not searched. The order is left
    // open here.
    const QStringList names = dir.entryList({info.fileName()}, QDir::Files | QDir::Readable, QDir::NoSort);
    for (const QString& n : names) files.append(dir.absoluteFilePath(n));
  }
}

// The base hooks do nothing, so a plain TPluginManager accepts each file and drops its error
// messages.
void TPluginManager::DoOnAcceptLoad(const QString&, bool&) {}
void TPluginManager::DoOnAcceptInit(const QString&, IInterface*, bool&) {}
void TPluginManager::DoOnLoadingError(const QString&, const QString&) {}
void TPluginManager::DoOnLoad(IInterface*) {}
void TPluginManager::DoOnUnload(IInterface*) {}

// The plug-in is destroyed before dlclose because both its code and the destroy function live in
// the library. An exception from destroy is swallowed so that the library is still closed.
void TPluginManager::Kill(IInterface* plugin, void* handle, TDestroyPluginProc destroy) {
  if (destroy) {
    try {
      destroy(plugin);
    } catch (...) {
    }
  }
  if (handle) dlclose(handle);
}

IInterface* TPluginManager::LoadPlugin(const QString& fileName, bool isPackage) {
  // Declared outside the try block so that the handler can pass Kill whatever had been obtained
  // when the error struck.
  void* handle = nullptr;
  TDestroyPluginProc destroy = nullptr;
  IInterface* plugin = nullptr;
  try {
    bool accept = true;
    // Asked before dlopen, which already runs the library's static initialisers; a file refused
    // here has executed no code.
    DoOnAcceptLoad(fileName, accept);
    if (!accept) return nullptr;

    dlerror();
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a later call.
    // RTLD_LOCAL keeps one plug-in's symbols from resolving those of libraries loaded after it.
    handle = dlopen(QFile::encodeName(fileName).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* err = dlerror();
      throw EPluginLoadingError(QString::fromLocal8Bit(err ? err : "the library could not be loaded"));
    }
    auto create = reinterpret_cast<TCreatePluginProc>(dlsym(handle, DP_CREATE_PLUGIN));
    if (!create)
      throw EPluginLoadingError(QStringLiteral("Export function \"%1\" is not found").arg(QLatin1String(DP_CREATE_PLUGIN)));
    // Looked up before anything is created, so no plug-in object can come into being without a way
    // to destroy it.
    destroy = reinterpret_cast<TDestroyPluginProc>(dlsym(handle, DP_DESTROY_PLUGIN));
    if (!destroy)
      throw EPluginLoadingError(QStringLiteral("Export function \"%1\" is not found").arg(QLatin1String(DP_DESTROY_PLUGIN)));

    plugin = call_plugin("CreatePlugin", [&] { return create(); });
    if (!plugin) throw EPluginLoadingError(QStringLiteral("Invalid reference returned (%1)").arg(QStringLiteral("invalid pointer")));
    IPlugin* ip = call_plugin("QueryInterface", [&] { return GetIPlugin(plugin); });
    if (!ip)
      throw EPluginLoadingError(
          QStringLiteral("Invalid reference returned (%1)").arg(QStringLiteral("interface is not supported")));

    const QByteArray id = call_plugin("getPluginID", [&] { return DLLStrGetFree8(ip->getPluginID(), ip); });
    // The new plug-in is not in recs_ yet, so it is compared only with others. On equal ids the
    // one loaded earlier stays.
    for (const auto& rec : recs_) {
      IPlugin* other = GetIPlugin(rec->Plugin);
      if (other && DLLStrGetFree8(other->getPluginID(), other) == id)
        throw EPluginLoadingError(QStringLiteral("Multiple instances of this plugin are not allowed"));
    }

    accept = true;
    DoOnAcceptInit(fileName, plugin, accept);
    if (!accept) {
      // A plain refusal unloads quietly. A hook that wants the reason reported throws
      // EPluginLoadingError instead.
      Kill(plugin, handle, destroy);
      return nullptr;
    }
    // The record is added only after this succeeds, so a plug-in that calls back into the manager
    // from Initialize does not find itself in the list.
    if (!call_plugin("Initialize", [&] { return ip->Initialize(this); }))
      throw EPluginLoadingError(QStringLiteral("Plugin failed to be initialized"));

    auto rec = std::make_unique<TPluginRec>();
    rec->Plugin = plugin;
    rec->ModuleHandle = handle;
    rec->IsPackage = isPackage;
    rec->DestroyProc = destroy;
    rec->FileName = QFileInfo(fileName).absoluteFilePath();
    recs_.push_back(std::move(rec));
  } catch (const EPluginLoadingError& e) {
    Kill(plugin, handle, destroy);
    DoOnLoadingError(fileName, QString::fromStdString(e.what()));
    return nullptr;
  }
  // Runs outside the try block with the record already stored, so trouble in this hook does not go
  // through the unloading path above.
  DoOnLoad(plugin);
  return plugin;
}

IPlugin* TPluginManager::IntfPlugins(int index) const {
  IPlugin* p = GetIPlugin(Plugins(index));
  if (!p)
    throw std::logic_error(
        "TPluginManager.GetIntfPlugin() : Can't get IPlugin interface from the Plugin object");
  return p;
}

void TPluginManager::UnloadPlugin(int index) {
  // An index out of range is ignored.
  if (index < 0 || index >= PluginsCount()) return;
  const auto at = recs_.begin() + index;
  // The record leaves the list first, so code called during unloading no longer meets this plug-in
  // there. The local keeps its data until Kill is done.
  std::unique_ptr<TPluginRec> rec = std::move(*at);
  recs_.erase(at);
  // Has to come before Kill, so that a derived manager can drop its pointers into the library
  // while they are still valid.
  DoOnUnload(rec->Plugin);
  Kill(rec->Plugin, rec->ModuleHandle, rec->DestroyProc);
}

// Goes from the back, unloading in the reverse of the loading order.
void TPluginManager::UnloadPlugins() {
  while (!recs_.empty()) UnloadPlugin(PluginsCount() - 1);
}

std::int32_t TPluginManager::QueryInterface(const TGUID& iid, void** obj) {
  if (iid == IID_IPluginManager || iid == IID_IBaseInterface || iid == IID_IInterface) {
    *obj = static_cast<IPluginManager*>(this);
    return DP_S_OK;
  }
  *obj = nullptr;
  return DP_E_NOINTERFACE;
}

void TPluginManager::FreeStr(PAnsiString* s) { DLLStrFree(s); }
void TPluginManager::FreeStr(PUnicodeString* s) { DLLStrFree(s); }
bool TPluginManager::PerformMessage(std::uint32_t, std::uintptr_t, std::uintptr_t*) { return false; }

// Each object travels as an integer in the message, and a null one is not sent. What the plug-ins
// answer is ignored.
void TPluginManager::SendWhatsThisControls(QObject* menuItem, QObject* toolbarButton) {
  for (int i = 0; i < PluginsCount(); ++i) {
    IPlugin* p = GetIPlugin(Plugins(i));
    if (!p) continue;
    std::uintptr_t ignored = 0;
    if (menuItem) p->PerformMessage(DP_MSG_WT_MENU_ITEM, reinterpret_cast<std::uintptr_t>(menuItem), &ignored);
    if (toolbarButton)
      p->PerformMessage(DP_MSG_WT_TOOLBAR_BUTTON, reinterpret_cast<std::uintptr_t>(toolbarButton), &ignored);
  }
}

// ---- TDevicePluginManager ----

TDevicePluginManager::TDevicePluginManager()
    : TDevicePluginManager(version_number(AppVersionItem(fviDPIntfVersion)),
                           version_number(AppVersionItem(fviMinDPIntfVersion))) {}

TDevicePluginManager::TDevicePluginManager(int appDPVersion, int minLibDPVersion)
    : appDPVersion_(appDPVersion), minLibDPVersion_(minLibDPVersion) {}

// Unloading must happen here: in the base destructor the DoOnUnload override and both module lists
// would already be gone. The base destructor then finds nothing left to do.
TDevicePluginManager::~TDevicePluginManager() { UnloadPlugins(); }

// Built on first use, which is also when the program's interface versions are read.
TDevicePluginManager& TDevicePluginManager::Instance() {
  static TDevicePluginManager instance;
  return instance;
}

void TDevicePluginManager::LoadFromProgramFolder() {
  LoadFromFolder(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("DevicePlugins")));
}

void TDevicePluginManager::LoadFromFolder(const QString& folder) {
  LoadPlugins(QDir(folder).filePath(QStringLiteral("DP_*.plg")));
}

void TDevicePluginManager::ObtainPluginFiles(const QStringList& masks, QStringList& files) {
  TPluginManager::ObtainPluginFiles(masks, files);
  struct Entry {
    QString file, version;
  };
  std::vector<Entry> entries;
  for (const QString& f : files)
    entries.push_back({f, GetFileVersionItem(f, QString::fromLatin1(DP_ITEM_INTERNAL_VERSION))});
  // Newest first decides who wins: when two files share a plug-in id or a device type, the one
  // loaded earlier is kept. 8.10 thus comes before 8.9, and equal versions go by file path without
  // regard to case.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const int c = ComparePluginVersions(a.version, b.version);
    if (c != 0) return c > 0;
    return a.file.compare(b.file, Qt::CaseInsensitive) < 0;
  });
  files.clear();
  for (const Entry& e : entries) files.append(e.file);
}

// With appDPVersion_ 8 and minLibDPVersion_ 7, a plug-in that needs at least 9 is refused as too
// new and one built for 6 as too old, while one built for 7 passes. An interface number that
// cannot be read counts as 0 and fails the second test.
void TDevicePluginManager::DoOnAcceptLoad(const QString& fileName, bool& accept) {
  accept = true;
  const int minDP = version_number(GetFileVersionItem(fileName, QString::fromLatin1(DP_ITEM_MIN_INTERFACE)));
  if (minDP > appDPVersion_)
    throw EPluginLoadingError(
        QStringLiteral("You have to install Velm Software version %1 or newer in order to use this plugin")
            .arg(GetFileVersionItem(fileName, QString::fromLatin1(DP_ITEM_MIN_SOFTWARE))));
  const int dp = version_number(GetFileVersionItem(fileName, QString::fromLatin1(DP_ITEM_INTERFACE)));
  if (dp < minLibDPVersion_)
    throw EPluginLoadingError(QStringLiteral(
        "This device plugin was designed for an older version of Velm software and can not be used"));
}

void TDevicePluginManager::DoOnAcceptInit(const QString&, IInterface* plugin, bool& accept) {
  accept = true;
  IDevicePlugin* dp = call_plugin("QueryInterface", [&] { return GetIDevicePlugin(plugin); });
  // The type is asked for only if the interface exists. Both failures end in the same error,
  // thrown so that it reaches the error list.
  const bool device = dp && call_plugin("getPluginType", [&] {
                        return DLLStrGetFree8(dp->getPluginType(), dp) == "DevicePlugin";
                      });
  if (!device) throw EPluginLoadingError(QStringLiteral("This plugin is not a device plugin"));
}

void TDevicePluginManager::DoOnLoadingError(const QString& fileName, const QString& message) {
  loadingErrors_.append(QFileInfo(fileName).fileName() + QStringLiteral(": ") + message);
}

// The conditions add up: a module that is both a debug and an analog one needs debugMode_ as well
// as analogCircuits_.
bool TDevicePluginManager::ModuleAllowed(IDevicePluginModule* module, const QString& type) const {
  if (type.isEmpty()) return false;
  if (!debugMode_ && module->getFeature(DPF_DEBUG)) return false;
  if (!debugMode_ && module->getFeature(DPF_TEST_MODEL)) return false;
  if (analogCircuits_) return true;
  return !module->getFeature(DPF_ANALOG);
}

void TDevicePluginManager::DoOnLoad(IInterface* plugin) {
  IDevicePlugin* dp = GetIDevicePlugin(plugin);
  if (!dp) return;
  try {
    const int count = dp->getModulesCount();
    for (int i = 0; i < count; ++i) {
      IDevicePluginModule* m = dp->getModule(i);
      if (!m) continue;
      const QString type = qtvcl::CodePage1252::ToUnicode(DPNameText(m->getDeviceType()));
      // Looks at the loaded modules only, so a type that was merely disabled can still be supplied
      // by a later file.
      if (!type.isEmpty() && FindModule(type) >= 0) continue;  // the file loaded first wins
      if (ModuleAllowed(m, type)) {
        loaded_.push_back({plugin, m, type});
        // The type has now become available, so its record must not go on showing it as disabled.
        const auto it = std::find_if(disabled_.begin(), disabled_.end(),
                                     [&](const TDPMRecord& r) { return r.DeviceType == type; });
        if (it != disabled_.end()) disabled_.erase(it);
      } else {
        disabled_.push_back({plugin, m, type});
      }
    }
  } catch (...) {
    // Modules registered before the exception stay in the lists, and the plug-in stays loaded.
    loadingErrors_.append(QStringLiteral("Plugin raised an exception while its modules were registered: ") +
                          exception_text(std::current_exception()));
  }
}

// After this Find can no longer hand out modules of the plug-in, whose library is closed next.
void TDevicePluginManager::DoOnUnload(IInterface* plugin) {
  auto drop = [plugin](std::vector<TDPMRecord>& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [plugin](const TDPMRecord& r) { return r.Plugin == plugin; }),
               list.end());
  };
  drop(loaded_);
  drop(disabled_);
}

// The match is exact, case included.
int TDevicePluginManager::FindModule(const QString& deviceType) const {
  for (std::size_t i = 0; i < loaded_.size(); ++i)
    if (loaded_[i].DeviceType == deviceType) return static_cast<int>(i);
  return -1;
}

IDevicePluginModule* TDevicePluginManager::Find(const QString& deviceType) const {
  const int i = FindModule(deviceType);
  return i < 0 ? nullptr : loaded_[static_cast<std::size_t>(i)].Module;
}

void TDevicePluginManager::RequestFeature(std::uint32_t feature, QStringList& destination) const {
  // A higher number is no known request and leaves destination as it was; otherwise its old
  // content is replaced.
  if (feature > DPF_DISABLED_MODULES) return;
  destination.clear();
  const std::vector<TDPMRecord>& list = feature == DPF_DISABLED_MODULES ? disabled_ : loaded_;
  QStringList types;
  for (const TDPMRecord& r : list) {
    bool has = feature == DPF_EVERY_MODULE || feature == DPF_DISABLED_MODULES;
    if (!has) {
      try {
        // A module that throws when asked counts as not having the feature, so the others are
        // still listed.
        has = r.Module->getFeature(feature);
      } catch (...) {
        has = false;
      }
    }
    if (!has) continue;
    // Types that differ only in case can both be loaded, since FindModule tells them apart. They
    // appear here once, in the spelling found first.
    bool dup = false;
    for (const QString& t : types)
      if (t.compare(r.DeviceType, Qt::CaseInsensitive) == 0) dup = true;
    if (!dup) types.append(r.DeviceType);
  }
  std::sort(types.begin(), types.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  destination.append(types);
}
