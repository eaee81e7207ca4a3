// Helpers of the TarnT and Aastra tests: a servant answering the system's values, the body of a
// configuration text as ordered key and value pairs.
#pragma once

#include <QStringList>

#include <utility>
#include <vector>

#include "TarnTPlugin.h"
#include "TarnTestSupport.h"

using KeyValues = std::vector<std::pair<QString, QString>>;

// Main address 10.1.1.1, SIP UDP port 5060, TCP port 5070, registration expiry 3600, voice mail
// 500, paging 600, SIP domain velm.example.
inline void AnswerTarnT(THostServant& s) {
  s.numbers[4] = 0x0A010101u;
  s.numbers[5] = 5060;
  s.numbers[32] = 5070;
  s.numbers[7] = 3600;
  s.texts[11] = "500";
  s.texts[12] = "600";
  s.texts[6] = "velm.example";
}

// A body of CR LF lines "key : value".
inline KeyValues Pairs(const QString& body) {
  KeyValues out;
  for (const QString& line : body.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
    const int at = static_cast<int>(line.indexOf(QStringLiteral(" : ")));
    out.emplace_back(at < 0 ? line : line.left(at), at < 0 ? QString() : line.mid(at + 3));
  }
  return out;
}

inline QString ValueOf(const KeyValues& kv, const QString& key) {
  for (const auto& p : kv)
    if (p.first == key) return p.second;
  return QStringLiteral("<absent>");
}

inline void ResetTarnTCaches() { TTarnTSystemCache::Reset(); }
