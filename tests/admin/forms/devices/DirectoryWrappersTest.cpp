// The TFTP area wrapper against velmsim (127.0.178.1): the upload queue keeps destination names
// (a leading "/" too), names stay plain file names inside the folder, and a replacement uploads
// first and deletes only after that succeeded.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/CentralLists.h"
#include "forms/devices/DirectoryWrappers.h"
#include "sim/Sim_Fixture.h"
#include "../../../sim/SimTestSupport.h"
#include "../../central/CentralTestSupport.h"
#include "../../core/CoreLogin.h"
#include "../../core/CoreTestEnvironment.h"

using namespace central_test;

namespace {

constexpr const char* kPassword = "Tftp-Pw-178";
constexpr std::int32_t kTFTP = 14;
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

class Wrapper : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallCentralLists();
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.178.1"), QLatin1String(kPassword)));
    w.OnFileError = [this](const QString& m) { errors << m; };
  }
  void TearDown() override {
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  QString local(const char* name, const QByteArray& content) {
    const QString path = dir.filePath(QLatin1String(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
  }
  Sim_Fixture system{sim_options(178, 1, kPassword)};
  QTemporaryDir dir;
  TTFTPWrapper w{kTFTP};
  QStringList errors;
};

TEST_F(Wrapper, QueueKeepsDestinationsAndUploadsIntoTheirFolders) {
  const QString a = local("a.cfg", "A");
  ASSERT_TRUE(w.Dir());
  EXPECT_TRUE(w.AddFileToUploadQueue(a, QStringLiteral("/phones/a.cfg")));
  EXPECT_TRUE(w.AddFileToUploadQueue(a, QStringLiteral("a.cfg")));
  EXPECT_TRUE(w.AddFileToUploadQueue(a, QStringLiteral("a.cfg")));  // the same entry once
  ASSERT_EQ(w.UploadQueue().size(), 2);
  QString src, dst;
  TTFTPWrapper::DecodeSrcAndDst(w.UploadQueue()[0], src, dst);
  EXPECT_EQ(dst, QStringLiteral("/phones/a.cfg"));
  TTFTPWrapper::DecodeSrcAndDst(w.UploadQueue()[1], src, dst);
  EXPECT_EQ(dst, QStringLiteral("a.cfg"));
  for (const char* bad : {"../a.cfg", "/phones/../../a.cfg", "sub\\a.cfg", "/"})
    EXPECT_FALSE(w.AddFileToUploadQueue(a, QLatin1String(bad))) << bad;

  w.StartUpload();
  EXPECT_TRUE(w.UploadQueue().isEmpty());
  EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
  EXPECT_TRUE(w.DirectoryFiles().contains(QStringLiteral("a.cfg")));
  ASSERT_TRUE(w.Dir(QStringLiteral("/phones")));
  EXPECT_TRUE(w.DirectoryFiles().contains(QStringLiteral("a.cfg")));
}

TEST_F(Wrapper, ReplaceUploadsFirstAndDeletesOnlyAfterSuccess) {
  ASSERT_TRUE(w.Dir());
  w.AddFileToUploadQueue(local("old.cfg", "old"), QString());
  w.StartUpload();
  ASSERT_TRUE(w.DirectoryFiles().contains(QStringLiteral("old.cfg")));

  // A failed upload keeps the old file.
  EXPECT_FALSE(w.ReplaceFile(QStringLiteral("old.cfg"), dir.filePath(QStringLiteral("missing.cfg")), QStringLiteral("new.cfg")));
  EXPECT_FALSE(errors.isEmpty());
  ASSERT_TRUE(w.Dir());
  EXPECT_TRUE(w.DirectoryFiles().contains(QStringLiteral("old.cfg")));

  EXPECT_TRUE(w.ReplaceFile(QStringLiteral("old.cfg"), local("new.cfg", "new"), QStringLiteral("new.cfg")));
  ASSERT_TRUE(w.Dir());
  EXPECT_FALSE(w.DirectoryFiles().contains(QStringLiteral("old.cfg")));
  EXPECT_TRUE(w.DirectoryFiles().contains(QStringLiteral("new.cfg")));
}

TEST_F(Wrapper, RenameDeleteAndDownloadStayInsideTheFolder) {
  ASSERT_TRUE(w.Dir());
  w.AddFileToUploadQueue(local("r.cfg", "r"), QString());
  w.StartUpload();
  EXPECT_FALSE(w.RenameFile(QStringLiteral("r.cfg"), QStringLiteral("../r.cfg")));
  EXPECT_FALSE(w.RenameFile(QStringLiteral("nope.cfg"), QStringLiteral("x.cfg")));
  EXPECT_TRUE(w.RenameFile(QStringLiteral("r.cfg"), QStringLiteral("s.cfg")));
  QTemporaryDir out;
  EXPECT_TRUE(w.DownloadFile(QStringLiteral("s.cfg"), out.path()));
  EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("s.cfg"))));
  EXPECT_FALSE(w.DownloadFile(QStringLiteral("missing.cfg"), out.path()));
  EXPECT_TRUE(w.DeleteFile(QStringLiteral("s.cfg")));
  EXPECT_FALSE(w.DeleteFile(QStringLiteral("s.cfg")));
}

}  // namespace
