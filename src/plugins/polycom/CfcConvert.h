// The converter of configuration texts from the 3.2.x format (roots "sip" and "phone1") to the
// 3.3.0 format (root "polycomConfig"), by the columns of the key table.
#pragma once

#include <QString>
#include <QStringList>

struct TCfcReports {
  QStringList Warnings;    // settings carried over without a known place in the new format
  QStringList Changed;     // "old key -> new key"
  QStringList NonDefault;  // "new key = value" for every value written
  QStringList Removed;     // settings the new format has no place for
};

// The converted text; a text that does not parse, or is not of the old format, comes back as it
// is (with a warning).
QString CfcConvertText(const QString& text, TCfcReports& reports);
// The new format's key of an old key; empty when the setting is dropped. `known` tells whether
// the key table names it.
QString CfcConvertKey(const QString& oldKey, bool* known = nullptr);
