// Trace lines by group name and level (0 to 3). The host installs the sink that passes them to
// the server-call library's debug manager; without a sink nothing is written.
#pragma once

#include "AdminKitExport.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <functional>

using TDebugPrintSink = std::function<void(const QByteArray& group, int level, const QByteArray& text)>;
VELM_ADMINKIT_EXPORT void SetDebugPrintSink(TDebugPrintSink sink);

VELM_ADMINKIT_EXPORT void __DP(const QString& text);
// Group and text go to the sink as 8-bit (Windows-1252) text.
VELM_ADMINKIT_EXPORT void __DP(const QString& group, int level, const QString& text);
VELM_ADMINKIT_EXPORT void __DP(const QString& group, int level, const QString& format, const QVariantList& args);
