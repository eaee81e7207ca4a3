// Adding devices in numbers: the MAC address list (pasted text normalised to one address a
// line, validated against itself and the existing devices by hashing) and the ids of a numbered
// range. Plain text in, plain text out.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// The MACs of the lines (12 upper-case hexadecimal digits each); false with the message of the
// first bad line ("Invalid MAC address: '%s' at line %d", "Duplicated MAC address '%s'", "MAC
// address '%s' already exists") or "MAC list is empty". `existing` holds the MACs of the devices
// not marked deleted, in the same form.
bool ValidateMacList(const QStringList& lines, const QSet<QString>& existing, QStringList& macs, QString& message);

// Pasted text rewritten one MAC a line (six dashed pairs); other text kept as its own lines.
QStringList NormalizeMacPaste(const QString& text);

// Digits of a range's numbers: ceil(log10(max(2, start + count - 1))), computed once.
int RangeIdWidth(int start, int count);
// "<prefix><number zero-padded to width>".
QString RangeDeviceId(const QString& prefix, int number, int width);
