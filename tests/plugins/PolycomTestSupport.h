// Helpers of the DP_VendorPolycom tests: a servant answering a fixed system, proxies over the
// stand-in host, the expected files.
#pragma once

#include <QFile>

#include "PolycomProxies.h"
#include "TarnTestSupport.h"

// The system 10.1.2.3 with SIP ports 5060 (UDP), 5061 (TCP), 5062 (TLS), registrations of 3600 s.
inline void AnswerPolycomSystem(THostServant& s) {
  s.numbers[4] = 0x0A010203u;
  s.numbers[5] = 5060;
  s.numbers[32] = 5061;
  s.numbers[33] = 5062;
  s.numbers[7] = 3600;
  s.numbers[10] = 101;
}

inline QString ExpectedPolycomFile(const QString& name) {
  QFile f(QStringLiteral(POLYCOM_EXPECTED_DIR "/") + name);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
  return QString::fromUtf8(f.readAll());
}

inline TdpMACAddress Mac(std::initializer_list<int> bytes) {
  TdpMACAddress m;
  int i = 0;
  for (int b : bytes) m.mac[i++] = static_cast<std::uint8_t>(b);
  return m;
}
