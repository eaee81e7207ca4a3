/*
 * Checks and converts certificate bytes with OpenSSL before an upload, and decodes the escaped
 * texts the system answers with. CertFileProblem parses PEM text only, so binary content has to
 * pass through CertAsPem first; it then compares the block count, checks the dates and, for a
 * chain, looks for the issuer of Velm's certificate. The functions keep no state of their own, but
 * OpenSSL keeps an error queue per thread, which is cleared after parsing that may fail.
 */
#include "CertFiles.h"

#include <QDateTime>
#include <QTimeZone>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// CR LF is first reduced to LF, so existing pairs do not gain a second CR: "a\r\nb\n" becomes
// "a\nb\n" and then "a\r\nb\r\n".
QString CertCRLF(QString t) { return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n")); }

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

// The certificates of a PEM text, with the number of certificate blocks it holds.
std::vector<X509Ptr> ReadPemCerts(const QByteArray& data, int& blocks) {
  // Reading stops at the end or at the first block that does not parse, so a list shorter than
  // this count tells the caller that a certificate is damaged.
  blocks = int(data.count("-----BEGIN CERTIFICATE-----"));
  std::vector<X509Ptr> out;
  BIO* b = BIO_new_mem_buf(data.constData(), int(data.size()));
  while (X509* x = PEM_read_bio_X509(b, nullptr, nullptr, nullptr)) out.emplace_back(x);
  BIO_free(b);
  ERR_clear_error();
  return out;
}

QString CertName(X509* x) {
  X509_NAME* n = X509_get_subject_name(x);
  const int at = X509_NAME_get_index_by_NID(n, NID_commonName, -1);
  if (at < 0) return QStringLiteral("(no name)");
  unsigned char* utf8 = nullptr;
  const int len = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(n, at)));
  const QString name = len > 0 ? QString::fromUtf8(reinterpret_cast<const char*>(utf8), len) : QString();
  OPENSSL_free(utf8);
  return name;
}

QString CertTime(const ASN1_TIME* t) {
  std::tm tm{};
  if (!ASN1_TIME_to_tm(t, &tm)) return QString();
  return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), QTime(tm.tm_hour, tm.tm_min, tm.tm_sec), QTimeZone::utc())
      .toString(QStringLiteral("yyyy-MM-dd hh:mm 'UTC'"));
}

}  // namespace

QByteArray CertAsPem(const QByteArray& data) {
  if (data.contains("-----BEGIN")) return data;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data.constData());
  X509Ptr der(d2i_X509(nullptr, &p, long(data.size())));
  ERR_clear_error();
  // d2i_X509 moves p past the bytes it parsed, and p has to land exactly on the end. A 900-byte
  // certificate with one byte after it leaves p at 900 of 901, and the data is returned unchanged.
  if (!der || p != reinterpret_cast<const unsigned char*>(data.constData()) + data.size()) return data;
  BIO* b = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(b, der.get());
  char* text = nullptr;
  const long n = BIO_get_mem_data(b, &text);
  // The text belongs to the BIO, so it is copied before BIO_free.
  QByteArray pem(text, int(n));
  BIO_free(b);
  return pem;
}

QString CertFileProblem(const QByteArray& data, int what, const QByteArray& own) {
  int blocks = 0;
  std::vector<X509Ptr> certs = ReadPemCerts(data, blocks);
  if (blocks == 0) return QStringLiteral("The file holds no certificate (PEM text or binary DER).");
  if (int(certs.size()) != blocks)
    return QStringLiteral("Certificate %1 of %2 in the file is damaged and cannot be read.").arg(certs.size() + 1).arg(blocks);
  if (what != 1 && certs.size() != 1)
    return QStringLiteral("The file holds %1 certificates; a single certificate is expected here.").arg(certs.size());
  for (const X509Ptr& c : certs) {
    // X509_cmp_current_time returns 0 for a time it cannot read. Both date comparisons include 0,
    // so such a certificate is refused.
    if (X509_cmp_current_time(X509_get0_notBefore(c.get())) >= 0)
      return QStringLiteral("The certificate \"%1\" is not valid yet: it is valid from %2.")
          .arg(CertName(c.get()), CertTime(X509_get0_notBefore(c.get())));
    if (X509_cmp_current_time(X509_get0_notAfter(c.get())) <= 0)
      return QStringLiteral("The certificate \"%1\" has expired: it was valid until %2.")
          .arg(CertName(c.get()), CertTime(X509_get0_notAfter(c.get())));
  }
  if (what == 1) {
    int ownBlocks = 0;
    std::vector<X509Ptr> mine = ReadPemCerts(own, ownBlocks);
    if (!mine.empty() && std::none_of(certs.begin(), certs.end(), [&](const X509Ptr& c) {
          return X509_check_issued(c.get(), mine[0].get()) == X509_V_OK;
        })) {
      ERR_clear_error();
      return QStringLiteral("No certificate of this chain issued Velm's certificate \"%1\". The installed chain is kept.")
          .arg(CertName(mine[0].get()));
    }
    ERR_clear_error();
  }
  return QString();
}

QString DecodeCertEscapes(const QString& input) {
  QString text = CertCRLF(input);
  QString out;
  QByteArray bytes;
  auto flush = [&] {
    if (bytes.isEmpty()) return;
    out += QString::fromUtf8(bytes);
    bytes.clear();
  };
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // Tested before the hex form, so "\\41" gives a backslash and "41", not a backslash and "A".
    if (c == QLatin1Char('\\') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\\')) {
      flush();
      out += QLatin1Char('\\');
      ++i;
      continue;
    }
    if (c == QLatin1Char('\\') && i + 2 < text.size()) {
      bool ok = false;
      const int b = text.mid(i + 1, 2).toInt(&ok, 16);
      if (ok) {
        // Hex bytes are collected until something else follows, since one character may span
        // several: "\C3\BC" is decoded as a pair to "ü".
        bytes.append(char(b));
        i += 2;
        continue;
      }
    }
    flush();
    out += c;
  }
  flush();
  return out;
}
