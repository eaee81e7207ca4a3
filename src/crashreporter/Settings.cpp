#include "Settings.h"

#include "common/FileVersionInfo.h"
#include "common/VelmVersionNote.h"

#include <dlfcn.h>

#include <QFile>

#include <stdexcept>

VELM_VERSION_NOTE("CompanyName\0" "Vedavo\0" "ProductName\0" "CrashReporter\0" "ProductVersion\0" "3.0.0\0"
                  "FileVersion\0" "3.0.0.0\0");

namespace crashrep {

namespace WinUtil {
QString GetPrimaryModuleName() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&GetPrimaryModuleName), &info) == 0 || !info.dli_fname) return {};
  return QFile::decodeName(info.dli_fname);
}

void GetModuleProductInfo(const QString& modulePath, QString& company, QString& product, QString& version) {
  const auto item = [&](const char* key, QString& out) {
    const QString v = GetFileVersionItem(modulePath, QString::fromLatin1(key));
    if (v != QLatin1String("N/A")) out = v;
  };
  item("CompanyName", company);
  item("ProductName", product);
  item("ProductVersion", version);
}
}  // namespace WinUtil

namespace {
// Keeps the file private: it may hold the upload password.
struct PrivateSettings : QSettings {
  using QSettings::QSettings;
  ~PrivateSettings() override {
    sync();
    if (QFile::exists(fileName())) QFile::setPermissions(fileName(), QFile::ReadOwner | QFile::WriteOwner);
  }
};
}  // namespace

std::shared_ptr<QSettings> settings() {
  // Named from the version note; without one the program's own names stand in.
  QString company = QStringLiteral("Vedavo"), product = QStringLiteral("CrashReporter"), version;
  WinUtil::GetModuleProductInfo(WinUtil::GetPrimaryModuleName(), company, product, version);
  return std::make_shared<PrivateSettings>(QSettings::NativeFormat, QSettings::UserScope, company, product);
}

QString readSettingText(const QString& key) {
  const QVariant v = settings()->value(key);
  return v.canConvert<QString>() ? v.toString() : QString();
}

std::uint32_t readSettingUInt(const QString& key) {
  bool ok = false;
  const qulonglong v = settings()->value(key).toULongLong(&ok);
  return ok && v <= 0xffffffffULL ? std::uint32_t(v) : 0;
}

void writeSetting(const QString& key, int value) { settings()->setValue(key, value); }

std::uint32_t readHangDetect() { return readSettingUInt(QString::fromLatin1(kHangDetectKey)); }

namespace {
QString textOr(const char* key, const char* fallback) {
  const QString v = readSettingText(QString::fromLatin1(key));
  return v.isEmpty() ? QString::fromLatin1(fallback) : v;
}
}  // namespace

QString serviceUrl() { return textOr(kServiceUrlKey, kDefaultServiceUrl); }
QString uploadUser() { return textOr(kUploadUserKey, kDefaultUploadUser); }
QString uploadPassword() { return textOr(kUploadPasswordKey, kDefaultUploadPassword); }

void raiseQtError(const char* file, const char* function, int line) {
  std::string text = std::string("Error: file=") + file + " ,function=" + function + " , line=" + std::to_string(line) +
                     "\n" + "The error with and description=" + "General QT error";
  throw std::runtime_error(text);
}

}  // namespace crashrep
