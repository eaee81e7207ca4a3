// The certificate window's file reader: whatever bytes an administrator picks as a certificate,
// chain or trusted certificate, the checks answer without crashing, and a DER file the window
// turns into PEM reads back as one certificate.
#include <cstdint>
#include <cstdlib>

#include "CertFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int what = data[0] % 3;
  QByteArray file(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  // Bytes after a NUL stand for Velm's own certificate, which a chain must have issued.
  QByteArray own;
  if (const qsizetype nul = file.indexOf('\0'); nul >= 0) {
    own = file.mid(nul + 1);
    file.truncate(nul);
  }
  const QByteArray body = CertAsPem(file);
  const QString problem = CertFileProblem(body, what, own);
  if (body != file) {
    // Converted from DER: exactly one readable certificate.
    const QString asTrusted = CertFileProblem(body, 2, QByteArray());
    if (asTrusted.startsWith(QLatin1String("The file holds")) || asTrusted.startsWith(QLatin1String("Certificate ")))
      std::abort();
  }
  (void)problem;
  DecodeCertEscapes(QString::fromLatin1(file));
  return 0;
}
