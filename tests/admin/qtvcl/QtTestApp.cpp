// One QApplication for every test of the binary (offscreen platform).
#include <gtest/gtest.h>

#include <QApplication>

namespace {
class QtAppEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    if (!QCoreApplication::instance()) {
      qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
      // QApplication refers to argc and argv for as long as it lives, so they must outlast this
      // method.
      static int argc = 1;
      static char name[] = "velm_test";
      static char* argv[] = {name, nullptr};
      m_app = new QApplication(argc, argv);
    }
  }
  void TearDown() override {
    // Null if an application existed before SetUp, so that one is left alone.
    delete m_app;
    m_app = nullptr;
  }

private:
  QApplication* m_app = nullptr;
};

[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);
}  // namespace
