/*
 * Holds the rules for SIP and RTP settings apart from any widget, as functions that keep no state:
 * one maps a value to a list index, one corrects a port, one returns the first refusal as text.
 */
#include "SIPandRTPChecks.h"

int SIPValueIndex(const QList<std::int32_t>& list, std::int32_t value) {
  const int i = list.indexOf(value);
  if (i >= 0) return i;
  // Lists are told apart by address, so a copy of kRegExpTimes would get 0. Index 9 there is 3600,
  // and index 4 below is 600.
  if (&list == &kRegExpTimes) return 9;
  if (&list == &kMinRegIntervals) return 4;
  if (&list == &kSIPExpTimes) return 7;
  if (&list == &kMinSIPExpTimes) return 7;
  if (&list == &kMaxRetryTimeouts) return 1;
  return 0;
}

int NormalizeRTPStart(const QString& text) {
  bool ok = false;
  qlonglong v = text.trimmed().toLongLong(&ok);
  if (!ok) return 13000;
  // With the cap the last RTP port is 31768 + 1000 - 1 = 32767. An odd 14001 ends as 14000.
  if (v > 31768) v = 31768;
  if (v < 13000) return 13000;
  return int(v) & ~1;
}

QString CheckSIPandRTP(const TSIPRTPValues& v, int sbcStart, int sbcStop) {
  if (v.TCPPort == v.TLSPort && v.TCPPort != 0) return QStringLiteral("SIP TLS port must not be the same as the TCP port.");
  const int rtpFirst = v.RTPStart, rtpLast = v.RTPStart + kRTPPortCount - 1;
  if (!(rtpLast < sbcStart || sbcStop < rtpFirst))
    return QStringLiteral("System RTP port range overlaps with RTP ports of Application Level Gateway.");
  // Only the primary UDP port is checked against the two UDP ranges.
  if (v.UDPPort >= rtpFirst && v.UDPPort <= rtpLast) return QStringLiteral("SIP communication port is in the range of RTP ports.");
  if (v.UDPPort >= sbcStart && v.UDPPort <= sbcStop)
    return QStringLiteral("SIP communication port is in the range of RTP ports of Application Level Gateway.");
  if (v.RegExpTime < v.MinRegInterval) return QStringLiteral("SIP Registration Interval is not valid.");
  if (v.Charset.size() < 4) return QStringLiteral("Charset for device password must be 4 or above characters length.");
  if (v.SessionExp < v.MinSessionExp) return QStringLiteral("SIP Session Expires Timer is not valid.");
  return QString();
}
