// A device plug-in for the provisioning-file tests: module "Test Files", whose devices name in
// their greeting the files the host is to apply, "|"-separated: "up:<name>=<content>" uploads,
// "rm:<name>" removes. A device's file names are its uploads and "missing.cfg"; a profile's file
// is "profile-<profile name>.cfg".
#include "DevicePluginModule.h"
#include "Plugin.h"
#include "common/VelmVersionNote.h"
#include "plugins/sdk/DLLStr.h"

// Lets test data dictate the provisioning files, so that a test can predict each upload and
// removal. The plug-in object creates one module, and the module's two class records name the
// factories that build the profile and device proxies. The proxies add no state of their own: they
// work out their files from Name or Greeting at each call.
VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0"
                  "Internal Version\0" "14.0.6\0");

namespace {

class TFilesProfileProxy : public TProfileProxy {
 public:
  using TProfileProxy::TProfileProxy;
  TdpNameString GetDeviceType() const override { return DPNameString("Test Files"); }
  void UpdateConfigFiles(TConfigFileArray& files) override {
    TConfigFile f;
    f.FileName = fileName();
    f.Content = QStringLiteral("profile ") + QString::fromLatin1(DPNameText(Name));
    // Replaces whatever the array held, so a profile has exactly one file.
    files = {f};
  }
  void GetConfigFileNames(TFileNamesArray& names) override { names = {fileName()}; }

 private:
  QString fileName() const { return QStringLiteral("profile-") + QString::fromLatin1(DPNameText(Name)) + QStringLiteral(".cfg"); }
};

class TFilesDeviceProxy : public TDeviceProxy {
 public:
  using TDeviceProxy::TDeviceProxy;
  void UpdateConfigFiles(TConfigFileArray& files) override {
    files.clear();
    // Empty parts are skipped, so an empty greeting yields no files.
    for (const QString& item : Greeting.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
      TConfigFile f;
      if (item.startsWith(QLatin1String("rm:"))) {
        f.FileName = item.mid(3);
        f.Operation = cfoRemove;
      } else if (item.startsWith(QLatin1String("up:"))) {
        // Splits at the first "=", so the content may contain more of them. In "up:a.cfg=x" it is
        // at index 8: the name is the 5 characters from index 3, and the content is "x".
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        f.FileName = item.mid(3, eq - 3);
        f.Content = item.mid(eq + 1);
      }
      files.append(f);
    }
  }
  void GetConfigFileNames(TFileNamesArray& names) override {
    names.clear();
    TConfigFileArray files;
    // Reuses the parsing above, so names and uploads cannot disagree.
    UpdateConfigFiles(files);
    for (const TConfigFile& f : files)
      if (f.Operation == cfoUpload) names.append(f.FileName);
    // Added without a matching upload, which gives the host a name with no file behind it.
    names.append(QStringLiteral("missing.cfg"));
  }
};

// Must stay equal to the type the profile proxy reports.
TdpNameString files_type() { return DPNameString("Test Files"); }
std::unique_ptr<TBasicProfileProxy> make_profile(IDeviceProfile* p, IDevicePluginServant* s) {
  return MakeProxy<TFilesProfileProxy>(p, s);
}
std::unique_ptr<TBasicDeviceProxy> make_device(IDevice* d, IDevicePluginServant* s, TBasicProfileProxy* p, bool owns) {
  return MakeProxy<TFilesDeviceProxy>(d, s, p, owns);
}
constexpr TProfileProxyClass kProfileClass{&files_type, &make_profile};
constexpr TDeviceProxyClass kDeviceClass{false, &make_device};

class TFilesModule : public TDevicePluginModule {
 public:
  explicit TFilesModule(IDevicePlugin* plugin) : TDevicePluginModule(plugin, &kProfileClass, &kDeviceClass) {
    SetPedigreeInfo(PHI(QStringLiteral("Test"), QString(), 1));
  }

 protected:
  // Claims these two features and answers no to the rest.
  bool Feature(std::uint32_t index) override { return index == DPF_DEVICE_TYPE || index == DPF_USES_PROFILES; }
};

class TFilesPlugin : public TDevicePlugin {
 public:
  TFilesPlugin() { SetPluginID(QStringLiteral("Test Files")); }

 protected:
  void CreateModules() override { AddModule(std::make_unique<TFilesModule>(this)); }
};

}  // namespace

DP_PLUGIN_ENTRY_POINTS(TFilesPlugin)
