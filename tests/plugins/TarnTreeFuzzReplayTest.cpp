// The settings-tree fuzz target's round trip, run here over its seed corpus and over mutations of
// the seeds drawn from a fixed seed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <random>

#include "TarnTestSupport.h"
#include "TarnTreeRoundTrip.h"

namespace {

QList<QByteArray> Seeds() {
  QList<QByteArray> seeds;
  const QDir dir(QStringLiteral(TARNR_CORPUS_DIR));
  for (const QString& name : dir.entryList(QDir::Files)) {
    QFile f(dir.filePath(name));
    if (f.open(QIODevice::ReadOnly)) seeds << f.readAll();
  }
  return seeds;
}

bool RoundTripOf(const QByteArray& input) {
  return tarn_fuzz::RoundTrip(reinterpret_cast<const std::uint8_t*>(input.constData()),
                              static_cast<std::size_t>(input.size()));
}

TEST(TarnTreeRoundTrip, SeedsAreStable) {
  SettingsSandbox settings;
  const QList<QByteArray> seeds = Seeds();
  ASSERT_GE(seeds.size(), 13);
  for (const QByteArray& s : seeds) EXPECT_TRUE(RoundTripOf(s)) << s.left(200).toStdString();
}

TEST(TarnTreeRoundTrip, MutatedSeedsAreStable) {
  SettingsSandbox settings;
  const QList<QByteArray> seeds = Seeds();
  std::mt19937 rnd(39);
  const char alphabet[] = "{}[],=\" -19xAaZ.\\\n%";
  for (int round = 0; round < 400; ++round) {
    QByteArray m = seeds[static_cast<int>(rnd() % seeds.size())];
    const int edits = 1 + static_cast<int>(rnd() % 4);
    for (int e = 0; e < edits && m.size() > 1; ++e) {
      const int at = 1 + static_cast<int>(rnd() % (m.size() - 1));
      switch (rnd() % 3) {
        case 0: m[at] = alphabet[rnd() % (sizeof alphabet - 1)]; break;
        case 1: m.remove(at, 1 + static_cast<int>(rnd() % 8)); break;
        default: m.insert(at, alphabet[rnd() % (sizeof alphabet - 1)]); break;
      }
    }
    m[0] = static_cast<char>(rnd() % 26);
    EXPECT_TRUE(RoundTripOf(m)) << m.toStdString();
  }
}

}  // namespace
