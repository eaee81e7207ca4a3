// Compares a rendered widget with a stored picture under tests/admin/grid/screens, allowing a
// small difference per colour channel. VELM_UPDATE_SCREENS=1 rewrites the stored pictures.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QWidget>

namespace screentest {

inline ::testing::AssertionResult MatchesStored(QWidget* widget, const QString& name, int tolerance = 12) {
  const QImage shot = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QString stored = QStringLiteral(VELM_SCREENS_DIR "/%1.png").arg(name);
  // A differing shot is kept beside the run as "<name>.actual.png" to look at.
  const auto differs = [&] {
    shot.save(QDir::current().absoluteFilePath(name + QStringLiteral(".actual.png")));
    return ::testing::AssertionFailure();
  };
  if (qEnvironmentVariableIntValue("VELM_UPDATE_SCREENS") == 1) {
    if (!shot.save(stored)) return ::testing::AssertionFailure() << "cannot write " << stored.toStdString();
    return ::testing::AssertionSuccess();
  }
  QImage ref(stored);
  if (ref.isNull()) return ::testing::AssertionFailure() << "no stored picture " << stored.toStdString();
  ref = ref.convertToFormat(QImage::Format_RGB32);
  if (ref.size() != shot.size())
    return differs() << name.toStdString() << ": size " << shot.width() << "x" << shot.height()
                                         << ", stored " << ref.width() << "x" << ref.height();
  int worst = 0, differing = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb a = shot.pixel(x, y), b = ref.pixel(x, y);
      const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
      worst = std::max(worst, d);
      if (d > tolerance) ++differing;
    }
  if (differing > 0)
    return differs() << name.toStdString() << ": " << differing
                                         << " pixels differ beyond the tolerance (worst " << worst << ")";
  return ::testing::AssertionSuccess();
}

}  // namespace screentest
