// Certificate files and texts of the certificate window: what an administrator picks to upload and
// what the system answers. Plain functions over bytes (OpenSSL and Qt Core only).
#pragma once

#include <QByteArray>
#include <QString>

// Decodes the system's escaped texts: line feeds become CR LF, "\XX" hex bytes in a row are one
// UTF-8 sequence, "\\" is one backslash.
QString DecodeCertEscapes(const QString& text);

// A binary (DER) certificate as the PEM text the system takes; any other content as it is.
QByteArray CertAsPem(const QByteArray& data);

// What is wrong with a certificate file for an upload (0 Velm's certificate, 1 its chain, 2 a
// trusted certificate); empty when it may go to the system. `own` is Velm's certificate.
QString CertFileProblem(const QByteArray& data, int what, const QByteArray& own);
