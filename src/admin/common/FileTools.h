// File-name checks, the temporary folder, and text resources of the program.
#pragma once

#include "AdminKitExport.h"

#include <QByteArray>
#include <QString>

VELM_ADMINKIT_EXPORT bool IsFileNameProhibited(const QString& name);
// Any identifier to a portable file name: reserved characters become %nnn, '%' becomes "%%".
VELM_ADMINKIT_EXPORT QString TranslateIdToValidFileName(const QString& identifier);
VELM_ADMINKIT_EXPORT bool IsValidPath(const QString& path);
VELM_ADMINKIT_EXPORT bool IsValidFullFileName(const QString& fullName);
// The system's temporary folder with a trailing '/'; raises EInOutError when there is none.
VELM_ADMINKIT_EXPORT QString GetTempPath();
// Without surrounding double quotes (there are no separate short names here).
VELM_ADMINKIT_EXPORT QString ToShortFileName(const QString& name);
// Resources are Qt resources at ":/<type>/<name>"; empty when missing.
VELM_ADMINKIT_EXPORT QByteArray GetResourceAsBytes(const QString& name, const QString& type);
// The data of an uncompressed resource and its size; null (size 0) when missing or empty.
VELM_ADMINKIT_EXPORT const uchar* GetResourceAsPointer(const QString& name, const QString& type, qint64& size);
// The "TEXT" resource of that name as Windows-1252 text.
VELM_ADMINKIT_EXPORT QString GetResourceAsString(const QString& name);
