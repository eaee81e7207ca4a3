// The reporter's own settings (QSettings in its native format: $XDG_CONFIG_HOME/<company>/<product>.conf,
// kept 0600 because it may hold the upload password), named from the program's version note.
#pragma once

#include <QSettings>
#include <QString>

#include <cstdint>
#include <memory>

namespace crashrep {

inline constexpr const char* kHangDetectKey = "HangDetect";
inline constexpr const char* kServiceUrlKey = "ServiceUrl";
inline constexpr const char* kUploadUserKey = "UploadUser";
inline constexpr const char* kUploadPasswordKey = "UploadPassword";

inline constexpr const char* kDefaultServiceUrl = "http://crashreport.vedavo.com";
inline constexpr const char* kDefaultUploadUser = "Rk4m7Tq2Wz";
inline constexpr const char* kDefaultUploadPassword = "Pb3Xn8Hc5V";

std::shared_ptr<QSettings> settings();
QString readSettingText(const QString& key);
std::uint32_t readSettingUInt(const QString& key);
void writeSetting(const QString& key, int value);
std::uint32_t readHangDetect();

// Upload settings; each falls back to its default when missing or empty.
QString serviceUrl();
QString uploadUser();
QString uploadPassword();

namespace WinUtil {
// Full path of the file that holds the reporter's code.
QString GetPrimaryModuleName();
// Company name, product name and product version from the file's version note; a value that is
// missing leaves its output unchanged.
void GetModuleProductInfo(const QString& modulePath, QString& company, QString& product, QString& version);
}  // namespace WinUtil

// Throws the connection error text as std::runtime_error.
[[noreturn]] void raiseQtError(const char* file, const char* function, int line);

}  // namespace crashrep

// Connects and raises the connection error when that fails.
#define CR_CONNECT(...)                                                        \
  do {                                                                         \
    if (!QObject::connect(__VA_ARGS__)) ::crashrep::raiseQtError(__FILE__, __func__, __LINE__); \
  } while (0)
