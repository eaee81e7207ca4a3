// The SIP and RTP settings as the "SIP and RTP" window edits them: the value lists of its combos,
// the RTP start port rule, and the checks before Apply against the RTP and border-controller port
// ranges.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>

inline const QList<std::int32_t> kRegExpTimes = {30,   60,   120,  300,   600,   1200,  1800,  2400,
                                                 3000, 3600, 7200, 14400, 28800, 43200, 86400, 604800};
inline const QList<std::int32_t> kMinRegIntervals = {30, 60, 120, 300, 600, 1200, 1800, 2400, 3000};
inline const QList<std::int32_t> kSIPExpTimes = {120, 300, 600, 900, 1200, 1800, 2700, 3600, 4500, 5400, 6300, 7200};
inline const QList<std::int32_t> kMinSIPExpTimes = {120,  180,  300,  600,  900,  1200, 1500,
                                                    1800, 2100, 2400, 2700, 3000, 3300, 3600};
inline const QList<std::int32_t> kSipTimerT1Values = {500, 1000, 2000};
inline const QList<std::int32_t> kSipTimerT2Values = {4000, 8000};
inline const QList<std::int32_t> kMaxRetryTimeouts = {2, 4, 8, 16, 32};
// Index of the value in its list, else the list's fallback index.
int SIPValueIndex(const QList<std::int32_t>& list, std::int32_t value);

inline constexpr std::int32_t kSessionTimerOff = 2147483647;
inline constexpr int kRTPPortCount = 1000;

// The RTP start port as leaving its edit makes it: not a number 13000, at most 31768, at least
// 13000, else even.
int NormalizeRTPStart(const QString& text);

struct TSIPRTPValues {
  int UDPPort = 5060;
  int UDPPort2 = 0, TCPPort = 0, TLSPort = 0;  // 0: off
  int RTPStart = 0;                              // 0 when the edit holds no number
  int RegExpTime = 3600, MinRegInterval = 600;
  int SessionExp = 3600, MinSessionExp = 1800;
  QString Charset;
};

// The first refusal, empty when none. Only the primary UDP port is checked against the RTP range
// and the border controller's range.
QString CheckSIPandRTP(const TSIPRTPValues& v, int sbcStart, int sbcStop);
