#include "core/CDRSecret.h"

#include "common/VelmIni.h"
#include "core/VelmExceptions.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <memory>

namespace {

constexpr int kKeyLen = 32;
constexpr int kNonceLen = 12;
constexpr int kTagLen = 16;
const QString kPrefix = QStringLiteral("v1:");

using Ctx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

bool readAll(int fd, unsigned char* out, int len) {
  int got = 0;
  while (got < len) {
    ssize_t n = ::read(fd, out + got, size_t(len - got));
    if (n <= 0) return false;
    got += int(n);
  }
  return true;
}

// The user's key; made (0600, never replaced) when there is none.
std::array<unsigned char, kKeyLen> key() {
  std::array<unsigned char, kKeyLen> k{};
  const QByteArray path = QFile::encodeName(SecretKeyFileName());
  QDir().mkpath(QFileInfo(SecretKeyFileName()).absolutePath());
  int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (RAND_bytes(k.data(), kKeyLen) != 1) throw EVelmError(QStringLiteral("Unable to make a secret key"));
    fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      const bool ok = ::write(fd, k.data(), kKeyLen) == kKeyLen && ::fsync(fd) == 0;
      ::close(fd);
      if (!ok) {
        ::unlink(path.constData());
        throw EVelmError(QStringLiteral("Unable to store the secret key"));
      }
      return k;
    }
    fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);  // another copy made it
    if (fd < 0) throw EVelmError(QStringLiteral("Unable to read the secret key"));
  }
  struct stat st {};
  const bool ok = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0 &&
                  st.st_size == kKeyLen && readAll(fd, k.data(), kKeyLen);
  ::close(fd);
  if (!ok) throw EVelmError(QStringLiteral("The secret key file is not private or not valid"));
  return k;
}

}  // namespace

QString SecretKeyFileName() { return GetVelmRoamingAppDataFolder() + QStringLiteral("VelmAdmin/secret.key"); }

QString SealSecret(const QString& clear) {
  const auto k = key();
  const QByteArray plain = clear.toUtf8();
  QByteArray out(kNonceLen + plain.size() + kTagLen, '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  if (RAND_bytes(o, kNonceLen) != 1) throw EVelmError(QStringLiteral("Unable to seal a secret"));
  Ctx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int len = 0, fin = 0;
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k.data(), o) != 1 ||
      EVP_EncryptUpdate(ctx.get(), o + kNonceLen, &len, reinterpret_cast<const unsigned char*>(plain.constData()),
                        int(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), o + kNonceLen + len, &fin) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagLen, o + kNonceLen + plain.size()) != 1)
    throw EVelmError(QStringLiteral("Unable to seal a secret"));
  return kPrefix + QString::fromLatin1(out.toBase64());
}

std::optional<QString> OpenSecret(const QString& sealed) {
  if (!sealed.startsWith(kPrefix)) return std::nullopt;
  const QByteArray raw = QByteArray::fromBase64(sealed.mid(kPrefix.size()).toLatin1());
  if (raw.size() < kNonceLen + kTagLen) return std::nullopt;
  std::array<unsigned char, kKeyLen> k;
  try {
    k = key();
  } catch (const EVelmError&) {
    return std::nullopt;
  }
  const auto* r = reinterpret_cast<const unsigned char*>(raw.constData());
  const int ctLen = int(raw.size()) - kNonceLen - kTagLen;
  QByteArray plain(ctLen, '\0');
  auto* p = reinterpret_cast<unsigned char*>(plain.data());
  Ctx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int len = 0, fin = 0;
  std::array<unsigned char, kTagLen> tag;
  std::copy(r + kNonceLen + ctLen, r + kNonceLen + ctLen + kTagLen, tag.begin());
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k.data(), r) != 1 ||
      EVP_DecryptUpdate(ctx.get(), p, &len, r + kNonceLen, ctLen) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagLen, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), p + len, &fin) != 1)
    return std::nullopt;
  return QString::fromUtf8(plain);
}
