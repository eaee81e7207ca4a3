// The TFTP area wrapper against velmsim (127.0.178.1): the upload queue keeps destination names
// (a leading "/" too), names stay plain file names inside the folder, and a replacement uploads
// first and deletes only after that succeeded. As a flat directory wrapper it lists the area's
// root, checks a destination in its own folder before asking to replace it, and reports a failed
// file while the next one goes on. The server path helpers quote segments holding blanks.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/CentralLists.h"
#include "core/DirectoryWrappers.h"
#include "sim/Sim_Files.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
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
  EXPECT_TRUE(w.DownloadFile(QStringLiteral("s.cfg"), out.filePath(QStringLiteral("s.cfg"))));
  EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("s.cfg"))));
  EXPECT_FALSE(w.DownloadFile(QStringLiteral("missing.cfg"), out.filePath(QStringLiteral("missing.cfg"))));
  EXPECT_TRUE(w.DeleteFile(QStringLiteral("s.cfg")));
  EXPECT_FALSE(w.DeleteFile(QStringLiteral("s.cfg")));
}

TEST(ServerPaths, DivideAndQuote) {
  QStringList parts;
  DividePath(parts, QStringLiteral("//phones/a b//c.cfg/"));
  EXPECT_EQ(parts, (QStringList{QStringLiteral("phones"), QStringLiteral("a b"), QStringLiteral("c.cfg")}));
  DividePath(parts, QStringLiteral("/"));
  EXPECT_TRUE(parts.isEmpty());

  EXPECT_EQ(DoubleQuoteFile(QStringLiteral("a b.cfg")), QStringLiteral("\"a b.cfg\""));
  EXPECT_EQ(DoubleQuoteFile(QStringLiteral("\"a b.cfg\"")), QStringLiteral("\"a b.cfg\""));
  EXPECT_EQ(DoubleQuoteFile(QStringLiteral("ab.cfg")), QStringLiteral("ab.cfg"));

  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"a b.cfg", "a b.cfg"},                      // one segment: unchanged
      {"/a b.cfg", "/a b.cfg"},                    // one segment, absolute: unchanged
      {"set/a b.cfg", "set/\"a b.cfg\""},          // a blank
      {"/my set/a.cfg", "/\"my set\"/a.cfg"},      // absolute stays absolute
      {"set/x\"y.cfg", "set/\"x\"\"y.cfg\""},      // an inner quote doubled
      {"set/tab\there.cfg", "set/\"tab\there.cfg\""},  // a control character
      {"set//deep/", "set/deep"},                  // empty segments dropped
  };
  for (const auto& c : cases) {
    QString path = QString::fromUtf8(c.in);
    DoubleQuoteFilePath(path);
    EXPECT_EQ(path, QString::fromUtf8(c.out)) << c.in;
  }

  // Queue entries: the destination only when it differs from the source's own file name.
  EXPECT_EQ(TFlatDirectoryWrapper::EncodeSrcAndDst(QStringLiteral("/l/a.cfg"), QStringLiteral("a.cfg")), QStringLiteral("/l/a.cfg"));
  EXPECT_EQ(TFlatDirectoryWrapper::EncodeSrcAndDst(QStringLiteral("/l/a.cfg"), QString()), QStringLiteral("/l/a.cfg"));
  EXPECT_EQ(TFlatDirectoryWrapper::EncodeSrcAndDst(QStringLiteral("/l/a.cfg"), QStringLiteral("set/a.cfg")),
            QStringLiteral("/l/a.cfg\tset/a.cfg"));
  QString src, dst;
  TFlatDirectoryWrapper::DecodeSrcAndDst(QStringLiteral("/l/a.cfg"), src, dst);
  EXPECT_EQ(src, QStringLiteral("/l/a.cfg"));
  EXPECT_EQ(dst, QStringLiteral("a.cfg"));
  TFlatDirectoryWrapper::DecodeSrcAndDst(QStringLiteral("/l/a.cfg\tmy set/a.cfg"), src, dst);
  EXPECT_EQ(dst, QStringLiteral("\"my set\"/a.cfg"));
}

TEST_F(Wrapper, AsAFlatWrapperItListsTheRootAndChecksDestinationsInTheirFolders) {
  const QString root = QString::fromStdString(system.sim->files().area_folder(Sim_Files::kFileManager, kTFTP));
  QDir().mkpath(root + QStringLiteral("/my set"));
  QFile old(root + QStringLiteral("/my set/a.cfg"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  QFile top(root + QStringLiteral("/top.cfg"));
  ASSERT_TRUE(top.open(QIODevice::WriteOnly));
  top.close();

  TFlatDirectoryWrapper& flat = w;
  ASSERT_TRUE(flat.Dir());  // the area's root files
  EXPECT_EQ(flat.DirectoryFiles(), QStringList{QStringLiteral("top.cfg")});

  QStringList asked, ended;
  flat.OnAskReplaceFTPConfirm = [&](const QString& name) {
    asked << name;
    return false;
  };
  flat.OnUploadFileEnd = [&](const QString& source, bool ok) { ended << QFileInfo(source).fileName() + (ok ? "+" : "-"); };
  EXPECT_TRUE(flat.AddFileToUploadQueue(local("a.cfg", "new"), QStringLiteral("my set/a.cfg")));
  EXPECT_TRUE(flat.AddFileToUploadQueue(dir.filePath(QStringLiteral("gone.cfg")), QStringLiteral("my set/gone.cfg")));
  EXPECT_TRUE(flat.AddFileToUploadQueue(local("b.cfg", "B"), QStringLiteral("my set/b.cfg")));
  flat.StartUpload();

  // The existing file in the sub-folder was found and kept; the missing source was reported and
  // the next file still went.
  EXPECT_EQ(asked, QStringList{QStringLiteral("\"my set\"/a.cfg")});
  QFile kept(root + QStringLiteral("/my set/a.cfg"));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("old"));
  EXPECT_EQ(ended, (QStringList{QStringLiteral("gone.cfg-"), QStringLiteral("b.cfg+")}));
  EXPECT_EQ(errors.size(), 1);
  EXPECT_TRUE(QFile::exists(root + QStringLiteral("/my set/b.cfg")));
  // Files stored in another folder are not added to the root's listing.
  EXPECT_EQ(flat.DirectoryFiles(), QStringList{QStringLiteral("top.cfg")});
}

}  // namespace
