// Writes keys "<tag>_<i>" = i for i in [0, count) into one section of an INI file, one call per
// key, so that concurrent writers interleave their read-modify-write cycles.
#include "qtvcl/IniFile.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <file> <tag> <count>\n", argv[0]);
    return 2;
  }
  const QString file = QString::fromLocal8Bit(argv[1]);
  const QString tag = QString::fromLocal8Bit(argv[2]);
  const int count = std::atoi(argv[3]);
  qtvcl::IniFile ini(file);
  try {
    for (int i = 0; i < count; ++i) ini.WriteInteger(QStringLiteral("Shared"), tag + QLatin1Char('_') + QString::number(i), i);
  } catch (const qtvcl::EIniFileException& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
