/*
 * Loads the update user-interface library from the temporary folder and forwards calls to entry
 * points it looks up by name. A load reads library, companion and signature through open
 * descriptors, hashes the first two into a small manifest, verifies that with an Ed25519 key and
 * then opens both modules through the same descriptors. One static wrapper holds both module
 * handles. The forwarding calls do nothing or return false while no library is loaded, so
 * LoadUpdateUI has to come first; FreeUpdateUI drops the handles and deletes the downloaded files.
 */
#include "UpdateLibInterface.h"

#include "common/VelmIni.h"
#include "core/DllMessageReceiver.h"
#include "VelmUpdateUIApi.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cstring>

#include <openssl/evp.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef VELM_UPDATEUI_PUBLIC_KEY
#define VELM_UPDATEUI_PUBLIC_KEY ""
#endif

namespace {

TUpdateLibWrapper* gUpdateLibInstance = nullptr;

// Callback through which the library posts messages into the program's receiver. It reports 1
// whatever becomes of the message.
int updlibPost(void*, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  TAdminDLLMessageReciever::Instance().Post(message, wParam, lParam);
  return 1;
}

// ReceiverWindowHandle gives out the address of this object, so it has static storage and outlasts
// a loaded library.
TVelmMessageWindow gUpdateLibReceiver{&updlibPost, nullptr};

// A downloaded file opened for loading: a plain file of this user, not writable by others, read
// whole through the descriptor that is then loaded (a file swapped after the check is not).
struct TUpdLibFile {
  int fd = -1;
  QByteArray data;
  ~TUpdLibFile() {
    if (fd >= 0) ::close(fd);
  }
  bool Open(const QString& path) {
    // O_NOFOLLOW refuses a symbolic link as the last part of the path, and O_CLOEXEC keeps the
    // descriptor out of programs started later.
    fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)))
      return false;
    if (st.st_size > (qint64(1) << 30)) return false;
    data.resize(qsizetype(st.st_size));
    qsizetype done = 0;
    // pread may return less than asked for, so the loop goes on from done. A result of 0 means the
    // file became shorter since fstat and counts as a failure.
    while (done < data.size()) {
      const ssize_t n = ::pread(fd, data.data() + done, size_t(data.size() - done), off_t(done));
      if (n <= 0) return false;
      done += n;
    }
    return true;
  }
  // The path names the open descriptor, not the file name: descriptor 7 gives "/proc/self/fd/7".
  // It is valid only while this object lives, so dlopen has to run before the object goes out of
  // scope.
  QByteArray ProcPath() const { return QByteArray("/proc/self/fd/") + QByteArray::number(fd); }
};

// Ed25519 takes a raw key of 32 bytes (64 hex digits) and a signature of 64 bytes; other lengths
// fail here. The algorithm hashes internally, hence the null digest and the one-shot verify call.
bool updlibSignatureValid(const QByteArray& message, const QByteArray& signature, const QString& keyHex) {
  const QByteArray key = QByteArray::fromHex(keyHex.toLatin1());
  if (key.size() != 32 || signature.size() != 64) return false;
  EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                               reinterpret_cast<const unsigned char*>(key.constData()), size_t(key.size()));
  if (!pkey) return false;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pkey) == 1 &&
            EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.constData()), size_t(signature.size()),
                             reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size())) == 1;
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(pkey);
  return ok;
}

}  // namespace

// Created with the module, destroyed with it.
static TUpdateLibWrapper gUpdateLibWrapper;

TUpdateLibWrapper::TUpdateLibWrapper() { gUpdateLibInstance = this; }

TUpdateLibWrapper::~TUpdateLibWrapper() {
  FreeUpdateUI();
  if (gUpdateLibInstance == this) gUpdateLibInstance = nullptr;
}

TUpdateLibWrapper& TUpdateLibWrapper::Instance() { return *gUpdateLibInstance; }

QString TUpdateLibWrapper::GetUpdateUIRootDir() { return QDir::tempPath() + QLatin1Char('/'); }

QString TUpdateLibWrapper::VerificationKey() {
  const QString v = SafeReadStringSetting(QStringLiteral("UpdateUI"), QStringLiteral("PublicKey")).trimmed();
  return v.isEmpty() ? QStringLiteral(VELM_UPDATEUI_PUBLIC_KEY) : v;
}

void* TUpdateLibWrapper::ReceiverWindowHandle() { return &gUpdateLibReceiver; }

bool TUpdateLibWrapper::LoadUpdateUI() {
  if (IsLoaded()) return true;
  const QString previous = QDir::currentPath();
  QDir::setCurrent(GetUpdateUIRootDir());
  TUpdLibFile lib, companion, signature;
  bool checked = lib.Open(UpdateUIFullName()) && companion.Open(UpdateUIDLLFullName()) && signature.Open(UpdateUISigFullName());
  if (checked) {
    // The signature covers exactly these bytes: two lines of name, space, lower-case hex SHA-256
    // and a newline, the library first. A changed name, order or line end makes existing
    // signatures fail.
    const QByteArray manifest =
        "VelmUpdateUI.uui " + QCryptographicHash::hash(lib.data, QCryptographicHash::Sha256).toHex() + "\nVelmUIUpd.dll " +
        QCryptographicHash::hash(companion.data, QCryptographicHash::Sha256).toHex() + "\n";
    checked = updlibSignatureValid(manifest, signature.data, VerificationKey());
  }
  if (checked) {
    // The companion first: the library's need of it is met by the one loaded.
    FCompanion = ::dlopen(companion.ProcPath().constData(), RTLD_NOW | RTLD_LOCAL);
    if (FCompanion) LibHandle = ::dlopen(lib.ProcPath().constData(), RTLD_NOW | RTLD_LOCAL);
    // Keeps both handles set or both null, so IsLoaded needs to look at LibHandle alone.
    if (!LibHandle && FCompanion) {
      ::dlclose(FCompanion);
      FCompanion = nullptr;
    }
  }
  QDir::setCurrent(previous);
  if (!checked) DeleteUpdateUIFiles();  // never loaded
  return IsLoaded();
}

bool TUpdateLibWrapper::FreeUpdateUI() {
  const bool wasLoaded = IsLoaded();
  // Unloaded in the reverse order of loading, because the library depends on its companion.
  if (LibHandle) ::dlclose(LibHandle);
  LibHandle = nullptr;
  if (FCompanion) ::dlclose(FCompanion);
  FCompanion = nullptr;
  DeleteUpdateUIFiles();
  return wasLoaded;
}

void TUpdateLibWrapper::DeleteUpdateUIFiles() {
  for (const QString& f : {UpdateUIFullName(), UpdateUIDLLFullName(), UpdateUIHlpFullName(), UpdateUICntFullName(),
                           UpdateUISigFullName()})
    QFile::remove(f);
}

void* TUpdateLibWrapper::Entry(const char* name) const { return LibHandle ? ::dlsym(LibHandle, name) : nullptr; }

void TUpdateLibWrapper::SetMessageReceiverHandle(void* window) {
  if (auto p = reinterpret_cast<TSetMessageReceiverHandleProc>(Entry("SetMessageReceiverHandle"))) p(window);
}

bool TUpdateLibWrapper::ConnectToUpdateAgent(const QString& host) {
  auto p = reinterpret_cast<TConnectToUpdateAgentProc>(Entry("ConnectToUpdateAgent"));
  if (!p) return false;
  // The entry takes a length-prefixed string without terminator: "velm" becomes the byte 4
  // followed by the four letters. Cutting at 255 bytes keeps the length within one byte and the
  // copy within the buffer.
  const QByteArray text = host.toLocal8Bit().left(255);
  unsigned char buffer[256];
  buffer[0] = static_cast<unsigned char>(text.size());
  std::memcpy(buffer + 1, text.constData(), size_t(text.size()));
  return p(buffer) != 0;
}

bool TUpdateLibWrapper::ShowWizard() {
  auto p = reinterpret_cast<TRunUpdateWizardProc>(Entry("RunUpdateWizard"));
  return p && p() != 0;
}
