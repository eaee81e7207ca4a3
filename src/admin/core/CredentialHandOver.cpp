#include "core/CredentialHandOver.h"

#include "core/VelmConnection.h"
#include "common/VelmIni.h"

#include "uilib/UTC_Mode.h"
#include "platform/UserFiles.h"
#include "qtvcl/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray RandomFiller() {
  QByteArray b;
  int n = 4 + int(QRandomGenerator::system()->bounded(16));
  for (int i = 0; i < n; ++i) b.append(char(32 + QRandomGenerator::system()->bounded(91)));
  return b;
}

// The program's per-user settings folder, shared with the library's registry values.
const char kProgram[] = "VelmAdmin";

QString HandOverFolder() {
  return QFile::decodeName(velm::platform::user_folder(velm::platform::UserBase::config, kProgram).c_str());
}

const char kMagic[] = "VelmSUP1";

}  // namespace

std::vector<std::uint32_t> ScrambleSUP(QByteArray s) {
  while (s.size() % 4) s += char(8);
  const int n = int(s.size());
  if (n < 4) return {};
  auto* b = reinterpret_cast<unsigned char*>(s.data());
  for (int k = 2; k < n; ++k) b[k] = b[k - 1] ^ b[k];
  b[0] = b[n - 1] ^ b[0];
  const int N = n - 3;
  std::vector<std::uint32_t> words(static_cast<std::size_t>(N), 0u);
  for (int j = 0; j < N; ++j) {
    int k = n - 3 - j;
    words[std::size_t(j)] = std::uint32_t(b[k + 1]) | (std::uint32_t(b[k]) << 8) |
                            (std::uint32_t(b[k - 1]) << 16) | (std::uint32_t(b[k + 2]) << 24);
  }
  s.fill(0);
  return words;
}

QByteArray UnscrambleSUP(const std::vector<std::uint32_t>& code) {
  if (code.empty()) return {};
  const int N = int(code.size()), n = N + 3;
  QByteArray s(n, '\0');
  auto* b = reinterpret_cast<unsigned char*>(s.data());
  for (int j = 0; j < N; ++j) b[N - 1 - j] = (code[std::size_t(j)] >> 16) & 0xFF;
  b[n - 3] = (code[0] >> 8) & 0xFF;
  b[n - 2] = code[0] & 0xFF;
  b[n - 1] = (code[0] >> 24) & 0xFF;
  b[0] = b[n - 1] ^ b[0];
  for (int k = n - 1; k >= 2; --k) b[k] = b[k - 1] ^ b[k];
  return s;
}

std::vector<std::uint32_t> EncodeSUP(const QString& address, const QString& userName, const QString& password,
                                     const QDateTime& stamp) {
  QByteArray s;
  const char tab = 9;
  s += RandomFiller(); s += tab; s += address.toUtf8(); s += tab;
  s += RandomFiller(); s += tab; s += userName.toUtf8(); s += tab;
  s += RandomFiller(); s += tab; s += password.toUtf8(); s += tab;
  s += RandomFiller(); s += tab; s += stamp.toString(Qt::ISODate).toUtf8(); s += tab;
  s += RandomFiller();
  std::vector<std::uint32_t> words = ScrambleSUP(s);
  s.fill(0);
  return words;
}

bool DecodeSUP(const std::vector<std::uint32_t>& code, QString& address, QString& userName,
               QDateTime& timestamp, QString& password) {
  if (code.empty()) return false;
  QByteArray s = UnscrambleSUP(code);
  QList<QByteArray> f = s.split(9);
  auto field = [&](int i) { return i < f.size() ? QString::fromUtf8(f[i]) : QString(); };
  address = field(1);
  userName = field(3);
  password = field(5);
  timestamp = QDateTime::fromString(field(7), Qt::ISODate);
  if (!timestamp.isValid()) timestamp = QDateTime::currentDateTime();
  for (QByteArray& x : f) x.fill(0);
  s.fill(0);
  return true;
}

bool HandOverStampIsFresh(const QDateTime& stamp, const QDateTime& now) {
  // Whole minutes between the two, either way.
  return stamp.isValid() && qAbs(stamp.msecsTo(now)) / 60000 < kHandOverMinutes;
}

QString JoinCommandLine(const QStringList& args) {
  QStringList parts;
  for (const QString& a : args) parts << (a.contains(QLatin1Char(' ')) ? QLatin1Char('"') + a + QLatin1Char('"') : a);
  return parts.join(QLatin1Char(' '));
}

QString PathToKeyName(const QString& path) {
  QString k = path.toUpper();
  k.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
  return k;
}

QString GetKryptoRegistryKeyName() { return PathToKeyName(QCoreApplication::applicationFilePath()); }

QString HandOverFileName(const QString& keyName) {
  return HandOverFolder() + QLatin1Char('/') + keyName + QStringLiteral(".sup");
}

void WriteUTCUpdateValues() {
  try {
    QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty()) args.removeFirst();
    qtvcl::Registry reg;
    reg.OpenKey(QLatin1String(kUTCUpdateKey), true);
    reg.WriteString(QStringLiteral("UTCUpdate"), JoinCommandLine(args));
    reg.WriteString(QStringLiteral("UTCUpdateTimestamp"), QDateTime::currentDateTime().toString(Qt::ISODate));
  } catch (...) {
  }
}

bool WriteSUPToRegistry(const QString& keyName, const QString& address, const QString& userName,
                        const QString& password) {
  if (!velm::platform::make_user_folder(velm::platform::UserBase::config, kProgram)) return false;
  std::vector<std::uint32_t> words = EncodeSUP(address, userName, password);
  std::uint32_t sum = 0;
  for (auto w : words) sum += w;
  QByteArray data(kMagic);
  auto put = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) data.append(char((v >> (8 * i)) & 0xFF));
  };
  std::int32_t instance = 0;
  const bool utc = CMN_Is_UTC_Mode(&instance);
  if (utc) WriteUTCUpdateValues();
  put(utc ? 1u : 0u);
  put(std::uint32_t(instance));
  put(QRandomGenerator::system()->bounded(2147483647u));
  put(sum);
  put(QRandomGenerator::system()->bounded(2147483647u));
  put(std::uint32_t(words.size()));
  for (auto w : words) put(w);
  QSaveFile file(HandOverFileName(keyName));
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  file.write(data);
  data.fill(0);
  return file.commit();
}

bool ReadSUPFromRegistry(const QString& keyName, QString& address, QString& userName, int& utcInstance,
                         bool& utcMode, QDateTime& timestamp, QString& password) {
  address.clear();
  userName.clear();
  password.clear();
  const QString name = HandOverFileName(keyName);
  struct stat st {};
  if (::stat(QFile::encodeName(name).constData(), &st) != 0) return false;
  // Only a record of this user that no one else can read is taken.
  if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) return false;
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) return false;
  QByteArray data = file.read(1 << 16);
  const int magic = int(sizeof kMagic) - 1;
  if (!data.startsWith(kMagic) || data.size() < magic + 24) return false;
  auto get = [&](int offset) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(std::uint8_t(data[offset + i])) << (8 * i);
    return v;
  };
  utcMode = get(magic) != 0;
  utcInstance = int(get(magic + 4));
  const std::uint32_t check = get(magic + 12);
  const std::uint32_t count = get(magic + 20);
  if (count < 1 || data.size() != magic + 24 + qsizetype(count) * 4) return false;
  std::vector<std::uint32_t> words(count);
  std::uint32_t sum = 0;
  for (std::uint32_t i = 0; i < count; ++i) sum += (words[i] = get(magic + 24 + int(i) * 4));
  data.fill(0);
  if (sum != check) return false;
  return DecodeSUP(words, address, userName, timestamp, password);
}

bool RemoveSUPFromRegistry(const QString& keyName) { return QFile::remove(HandOverFileName(keyName)); }

void SaveLastSUP() {
  TConnection* c = VelmConnection();
  if (!c) return;
  WriteSUPToRegistry(GetKryptoRegistryKeyName(), c->Host(), c->LoginName(), c->Password());
}
