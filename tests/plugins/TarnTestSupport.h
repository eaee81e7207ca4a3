// Helpers of the TarnR and TarnK tests: proxies over the stand-in host, settings in a sandbox,
// the expected trees.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

#include "DPTestHost.h"
#include "PluginObjectProxies.h"

// The user settings of the test live in a temporary folder.
struct SettingsSandbox {
  QTemporaryDir dir;
  SettingsSandbox() {
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    QCoreApplication::setOrganizationName(QStringLiteral("VelmTest"));
    QCoreApplication::setApplicationName(QStringLiteral("TarnR"));
    QSettings().clear();
  }
  void Set(const QString& key, const QString& value) {
    QSettings s;
    s.setValue(key, value);
    s.sync();
  }
};

// A servant answering the system's main IP 10.1.2.3, first RTP port 40000, SIP UDP port 5062.
inline void AnswerSystem(THostServant& s) {
  s.numbers[4] = 0x0A010203u;
  s.numbers[9] = 40000;
  s.numbers[5] = 5062;
}

// A proxy of a profile being created: defaults and fixed values.
template <class P>
std::unique_ptr<P> NewProfileProxy(THostProfile& profile, THostServant& servant) {
  auto p = MakeProxy<P>(&profile, &servant);
  p->Initialize(PluginFrameFlag(pffCreating), false);
  return p;
}

// A proxy of a stored profile: loaded, fixed values only.
template <class P>
std::unique_ptr<P> StoredProfileProxy(THostProfile& profile, THostServant& servant) {
  auto p = MakeProxy<P>(&profile, &servant);
  p->Initialize(0, true);
  return p;
}

// A device proxy over a profile proxy that it owns.
template <class D, class P>
std::unique_ptr<D> DeviceProxy(THostDevice& device, THostServant& servant, std::unique_ptr<P> profile,
                               TPluginFrameFlags flags = 0) {
  auto d = MakeProxy<D>(&device, &servant, profile.release(), true);
  d->Initialize(flags, true);
  return d;
}

inline QByteArray ExpectedTree(const QString& name) {
  QFile f(QStringLiteral(TARNR_EXPECTED_DIR "/") + name);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
  return f.readAll();
}

// The level and message of a validation.
struct Verdict {
  TDeviceConflictLevel level;
  QString message;
};
inline Verdict Check(TPluginObjectProxy& p) {
  const TDeviceConflictLevel l = p.Validate();
  return {l, p.Conflict().Message};
}

inline TdpIPAddressRec Ip(const char* dotted) {
  TdpIPAddressRec r;
  unsigned a, b, c, d;
  if (std::sscanf(dotted, "%u.%u.%u.%u", &a, &b, &c, &d) == 4) {
    r.version = 4;
    r.ip4 = (a << 24) | (b << 16) | (c << 8) | d;
  }
  return r;
}

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
