// The externally managed (text) dial plans: the texts the frame shows, reading a plan file for
// upload, and the check that keeps a plan in use by the dial plan from being deleted.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace KDB_CallRouting {
class TDialPlan;
}

// The largest plan file "Load from file" sends.
inline constexpr qint64 kMaxExternalPlanFile = 1 << 20;

// "Never" for 0; otherwise the stamp (seconds since 1970 UTC) in the workstation's time zone, in
// the short date format, a blank and the short time format without seconds.
QString ExternalPlanLastLoadedText(std::uint32_t stamp);
// The update choices in order ("manually", "every 1 min", "every 5 min", "every hour") and their
// periods in seconds; the index of a period, -1 for another period.
QStringList ExternalPlanUpdateNames();
int ExternalPlanUpdatePeriod(int index);
int ExternalPlanUpdateIndex(int period);
QString ExternalPlanUpdateText(int period);
// A plan text for viewing: when it holds no CR LF pair, every LF becomes CR LF.
QString ExternalPlanViewText(const QString& text);
// Reads a plan file whole, as bytes: refused (false, with the reason) when it cannot be read, is
// larger than kMaxExternalPlanFile or holds a NUL byte (the plan travels as one zero-terminated
// text).
bool ReadExternalPlanFile(const QString& path, QByteArray* bytes, QString* error);
// The error text when an entry of the edited dial plan routes to the plan; empty when none does.
QString ExternalPlanDeleteRefusal(const KDB_CallRouting::TDialPlan* editedPlan, const QString& name);
