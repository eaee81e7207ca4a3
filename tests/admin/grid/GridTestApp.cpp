// One QApplication for every test of the binary (offscreen platform).
#include <gtest/gtest.h>

#include <QApplication>

namespace {
// Creates the QApplication that widgets need before the first test and deletes it after the last,
// choosing the offscreen platform only if QT_QPA_PLATFORM is empty.
class GridAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!QCoreApplication::instance()) {
      if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
      // QApplication keeps references to argc and argv, so they must outlive it.
      static int argc = 1;
      static char name[] = "velm_grid_test";
      static char* argv[] = {name, nullptr};
      app_ = new QApplication(argc, argv);
    }
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  QApplication* app_ = nullptr;
};

// Registered during static initialization; googletest owns and deletes the environment.
[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new GridAppEnvironment);
}  // namespace
