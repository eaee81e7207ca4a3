// Firmware packages: reading and checking ".pack" files, clean-install dependencies with packages
// built by rpmbuild, and the update and download orders, the update order answered by velmsim.
#include "core/ServerRecords.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "UpdateInstallClasses.h"
#include "uilib/control/ControlExports.h"
#include "core/Login.h"
#include "core/SystemController.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Queries.h"
#include "sim/Sim_System_Store.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "IPC_Update.h"
#include "IPC_VelmGroups_Types.h"
#include "xrpc/XRPC.h"

#include <cstring>

namespace {

using namespace UpdateInstall;

// Used both as the simulator's admin password and in the login of the tests at the end, so the two
// sides cannot drift apart.
constexpr const char* kUpdPassword = "UpdateInstall-Test-Pw1";

// A package folder with its component files; texts shown and questions asked are recorded.
class PackFolder : public ::testing::Test {
 protected:
  // Every test starts as a connected system of type 1 running 2.5.29600, so a package has to be
  // newer than that to pass as an update. Set env fields before calling Check, which builds its
  // holder from env.
  void SetUp() override {
    env.ProgramVersion = QStringLiteral("2.5.29600");
    env.ConnectedSystemType = 1;
    env.ShowError = [this](const QString& m) { errors << m; };
    // The callback reads `answer` at the moment of the question, so a test can switch between yes
    // and no by setting the member, without installing a new callback.
    env.AskYes = [this](const QString& m) {
      questions << m;
      return answer;
    };
    // The three component files must exist before a package is checked, because a missing one is a
    // reason for refusal. One byte of text is enough for the package check; the test that needs a
    // real RPM builds its own.
    for (const char* f : {"apps.rpm", "fs.rpm", "kernel.rpm"}) Write(QLatin1String(f), "x");
  }
  // Returns the full path. The local QFile closes when the function returns, so the text is on
  // disk before a caller opens the file. EXPECT is used because the fatal ASSERT macros only work
  // in functions returning void.
  QString Write(const QString& name, const QByteArray& text) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return f.fileName();
  }
  // A package of version `ver` whose applications' internal version is `internal`.
  QString Pack(const QByteArray& general, const QByteArray& internal = "2.6.100", const QByteArray& extra = {}) {
    // `general` continues the open [General] section, while `extra` comes after [Kernel] and must
    // therefore start with a section header of its own, or its keys would belong to the kernel. A
    // null `internal` leaves the InternalVersion line out; an empty but non-null one would write
    // the key with no value.
    QByteArray t = "[General]\n" + general +
                   "\n[Applications]\nFile=apps.rpm\nVersion=2.6-1\n" +
                   (internal.isNull() ? QByteArray() : "InternalVersion=" + internal + "\n") +
                   "[FileSystem]\nFile=fs.rpm\nVersion=1.1-2\n[Kernel]\nFile=kernel.rpm\nVersion=5.4-3\n" + extra;
    // The name is the same each time, so a second call replaces the earlier package and a test has
    // one p.pack at a time.
    return Write(QStringLiteral("p.pack"), t);
  }
  bool Check(const QString& file, int systemType, TUpdateWizardMode mode = uwmUpdate, unsigned* flags = nullptr) {
    // A new holder for each check keeps the version and parser results of an earlier package from
    // leaking into the next one. It stays in the member so that the test can look at it
    // afterwards, until the next Check replaces it.
    holder = std::make_unique<TPackHolder>(mode, env);
    holder->SystemType = systemType;
    holder->PackFileName = file;
    // With `flags` given, open questions come back as bits and nobody is asked; with null, the
    // check asks through AskYes and a "no" makes it fail.
    return holder->IsPackageKosher(true, flags);
  }
  // Members are destroyed in reverse order, so the holder goes before the environment it was built
  // from, and the folder is removed last.
  QTemporaryDir dir;
  TUpdateEnvironment env;
  QStringList errors, questions;
  bool answer = true;
  std::unique_ptr<TPackHolder> holder;
};

TEST_F(PackFolder, AWellFormedPackageIsRead) {
  const QString p = Pack("PackageVersion=2.6\nFormatVersion=1\nLangDistribVersion=7\nSystemType=VELM_HERON");
  unsigned flags = 0;
  ASSERT_TRUE(Check(QLatin1Char('"') + p + QLatin1Char('"'), 1, uwmUpdate, &flags)) << errors.join(QLatin1Char('|')).toStdString();
  const TPackageParser& r = holder->Parser();
  EXPECT_EQ(holder->PackFileName, p);  // the quotes of a copied name are dropped
  // Components are indexed 0 applications, 1 file system, 2 kernel. The package names bare files,
  // and the parser joins them to the package's own folder.
  EXPECT_EQ(r.PackageComponents[2].FileName, dir.filePath(QStringLiteral("kernel.rpm")));
  EXPECT_EQ(r.PackageComponents[1].Version, QStringLiteral("1.1-2"));
  // InternalVersion wins over PackageVersion: the package says 2.6, but the real version is
  // 2.6.100, and that is also what NewVersion reports after acceptance.
  EXPECT_EQ(r.RealVersion(), QStringLiteral("2.6.100"));
  EXPECT_EQ(r.LangDistribVersion(), 7);
  EXPECT_FALSE(r.IsBeta());
  EXPECT_EQ(flags, unsigned(TPackHolder::qfLanguages));
  EXPECT_EQ(holder->NewVersion(), QStringLiteral("2.6.100"));
  EXPECT_NE(holder->Helper(), nullptr);
  EXPECT_TRUE(errors.isEmpty());
}

// The version cases show which number is used where. For "same version" the internal 2.5.29600 is
// compared with the running 2.5.29600, while the message names the package version 2.5.
TEST_F(PackFolder, RejectedPackagesShowTheirReason) {
  const QString model = QStringLiteral("VelmHeron");
  struct Case {
    const char* name;
    QByteArray general;
    QByteArray internal;
    int systemType;
    QString error;  // "%f" stands for the package file
  } cases[] = {
      {"no format version", "PackageVersion=2.6", "2.6.100", 1, QStringLiteral("Wrong distributive format: file %f")},
      {"same version", "PackageVersion=2.5\nFormatVersion=1", "2.5.29600", 1,
       QStringLiteral("Version 2.5 of the software you are trying to install to VelmHeron is same as the current "
                      "version.\r\nPlease choose a newer version to update Velm System.")},
      {"older version", "PackageVersion=2.4\nFormatVersion=1", "2.4.9", 1,
       QStringLiteral("Version 2.4 of the software you are trying to install to VelmHeron is older than the current "
                      "version.\r\nPlease choose a newer version to update Velm System.")},
      {"other model", "PackageVersion=2.6\nFormatVersion=1\nSystemType=VELM_LARK", "2.6.100", 1,
       QStringLiteral("This package is not VelmHeron package. It can not be installed on VelmHeron system.")},
      {"finch package on a finch", "PackageVersion=2.6\nFormatVersion=1\nSystemType=VELM_FINCH", "2.6.100", 9,
       QStringLiteral("This package is not VelmFinch package. It can not be installed on VelmFinch system.")},
  };
  // Comparing the whole list demands exactly one message per refusal, so a second one would fail
  // as well; that is why the list is emptied before each case.
  for (const Case& c : cases) {
    errors.clear();
    const QString p = Pack(c.general, c.internal);
    EXPECT_FALSE(Check(p, c.systemType)) << c.name;
    EXPECT_EQ(errors, QStringList{QString(c.error).replace(QStringLiteral("%f"), p)}) << c.name;
    // NewVersion stays empty after a refusal, so a filled one marks a package that was accepted.
    EXPECT_TRUE(holder->NewVersion().isEmpty()) << c.name;
  }
  errors.clear();
  EXPECT_FALSE(Check(dir.filePath(QStringLiteral("none.pack")), 1));
  EXPECT_EQ(errors, QStringList{QStringLiteral("File \"%1\" does not exist!").arg(dir.filePath(QStringLiteral("none.pack")))});
  errors.clear();
  // Removing the component comes last, since every package in the cases above needs fs.rpm to get
  // as far as its own error.
  QFile::remove(dir.filePath(QStringLiteral("fs.rpm")));
  EXPECT_FALSE(Check(Pack("PackageVersion=2.6\nFormatVersion=1"), 1));
  EXPECT_EQ(errors, QStringList{QStringLiteral("File %1 required for installation does not exist.")
                                    .arg(dir.filePath(QStringLiteral("fs.rpm")))});
}

TEST_F(PackFolder, ModelCheckAndVersions) {
  // Passing flags to each check keeps the questions out of this test, so the result depends on the
  // model and the versions alone.
  unsigned flags = 0;
  // No system type in the package: no model check.
  EXPECT_TRUE(Check(Pack("PackageVersion=2.6\nFormatVersion=1"), 4, uwmUpdate, &flags));
  // A VelmFinch takes packages made for the VelmOwl.
  EXPECT_TRUE(Check(Pack("PackageVersion=2.6\nFormatVersion=1\nSystemType=VELM_OWL"), 9, uwmUpdate, &flags));
  // Without an applications' internal version the package version is the real one.
  EXPECT_TRUE(Check(Pack("PackageVersion=2.6\nFormatVersion=1", QByteArray()), 1, uwmUpdate, &flags));
  EXPECT_EQ(holder->Parser().RealVersion(), QStringLiteral("2.6"));
  EXPECT_FALSE(holder->Parser().IsBeta());
  // A clean install does not compare versions but refuses old firmware on a hosted VelmFinch.
  EXPECT_TRUE(Check(Pack("PackageVersion=2.4\nFormatVersion=1", "2.4.9"), 1, uwmCleanInstall, &flags));
  // An accepted update has a helper, as the first test shows; a clean install has none, so callers
  // must not use Helper() in that mode.
  EXPECT_EQ(holder->Helper(), nullptr);
  // The limit for type 9 in this mode falls between two neighbouring builds: 11.9.8700 is refused
  // and 11.9.8701 passes. Type 1 above took 2.4.9 without complaint.
  env.SystemMode = 4;
  EXPECT_FALSE(Check(Pack("PackageVersion=11.9\nFormatVersion=1", "11.9.8700"), 9, uwmCleanInstall, &flags));
  EXPECT_EQ(errors.value(0), QStringLiteral("Firmware version you are trying to install is not suitable for this Velm"));
  EXPECT_TRUE(Check(Pack("PackageVersion=11.9\nFormatVersion=1", "11.9.8701"), 9, uwmCleanInstall, &flags));
}

// A package version of 2.6.100 counts as beta here, whereas 2.6 with the same internal version
// 2.6.100 does not in the first test. The form of PackageVersion therefore matters, not just the
// real version.
TEST_F(PackFolder, BetaPackagesAskOnceOrLeaveTheQuestion) {
  const QString p = Pack("PackageVersion=2.6.100\nFormatVersion=1", "2.6.100");
  unsigned flags = 0;
  ASSERT_TRUE(Check(p, 1, uwmUpdate, &flags));
  EXPECT_TRUE(holder->Parser().IsBeta());
  // The flags are bits that can be combined: the language question is pending as for an ordinary
  // package, and the beta question is added to it.
  EXPECT_EQ(flags, unsigned(TPackHolder::qfLanguages | TPackHolder::qfBeta));
  EXPECT_TRUE(questions.isEmpty());
  env.HasMainWindow = false;  // the language question is not asked without a main window
  answer = false;
  EXPECT_FALSE(Check(p, 1));
  // Fatal on purpose, because the next line indexes the list. The count also shows that the beta
  // question is put once per check.
  ASSERT_EQ(questions.size(), 1);
  EXPECT_TRUE(questions[0].startsWith(QStringLiteral("This is a beta firmware version")));
  EXPECT_TRUE(holder->NewVersion().isEmpty());
  answer = true;
  EXPECT_TRUE(Check(p, 1));
}

TEST_F(PackFolder, WarningsApplyByProgramVersion) {
  const QString p = Pack("PackageVersion=2.6\nFormatVersion=1", "2.6.100",
                         "[WarnMessage1]\nMessage=  first  \n"
                         "[warnMessage2]\nMessage=wrong case\n"
                         "[WarnMessageOld]\nVersionTo=2.4\nMessage=too old\n"
                         "[WarnMessageNew]\nVersionFrom=2.5.29600\nVersionTo=2.5.29600\nMessage=exact\n"
                         "[WarnMessageEmpty]\nMessage=\n");
  unsigned flags = 0;
  ASSERT_TRUE(Check(p, 1, uwmUpdate, &flags));
  QStringList list{QStringLiteral("kept")};
  // Against 2.5.29600, WarnMessage1 has no limits and applies, WarnMessageOld ends at 2.4 and does
  // not, and WarnMessageNew applies because both limits are inclusive. The lower-case section is
  // ignored and the blank message adds no entry. Texts are trimmed and appended after what the
  // list already held.
  EXPECT_EQ(holder->Parser().GetWarnMessages(list, QStringLiteral("2.5.29600")), 3);
  EXPECT_EQ(list, (QStringList{QStringLiteral("kept"), QStringLiteral("first"), QStringLiteral("exact")}));
}

TEST_F(PackFolder, ManufacturingFileOnlyForACleanInstallOfAFinch) {
  const QByteArray general = "PackageVersion=2.6\nFormatVersion=1";
  Write(QStringLiteral("mfg.rpm"), "m");
  // The v2 section has a file but no Version, which is what makes it incomplete; the older section
  // has both and is the one used.
  const QString p = Pack(general, "2.6.100", "[Manufacturing_v2]\nFile=mfg.rpm\n[Manufacturing]\nFile=mfg.rpm\nVersion=3-1\n");
  // One parser is used for all the calls, so each ProcessPackage has to set the manufacturing flag
  // afresh: it goes from true to false when the mode changes to update.
  TPackageParser r;
  env.ConnectedSystemType = 9;
  r.ProcessPackage(p, true, uwmCleanInstall, env);
  EXPECT_TRUE(r.DoesManufacturingPresent);  // the incomplete v2 section falls back to the old one
  EXPECT_EQ(r.ManufacturingComponent.Version, QStringLiteral("3-1"));
  r.ProcessPackage(p, true, uwmUpdate, env);
  EXPECT_FALSE(r.DoesManufacturingPresent);
  QFile::remove(dir.filePath(QStringLiteral("mfg.rpm")));
  r.ProcessPackage(p, true, uwmCleanInstall, env);
  EXPECT_FALSE(r.DoesManufacturingPresent);  // missing file: no error, no manufacturing step
  env.ConnectedSystemType = 1;
  r.ProcessPackage(p, false, uwmCleanInstall, env);
  EXPECT_FALSE(r.DoesManufacturingPresent);
}

// ---- clean-install dependencies ----

QString RunRpmbuild(const QString& top, const QString& spec) {
  // Returns an empty string on success and rpmbuild's error output on failure, so comparing the
  // result with QString() prints the reason. Setting _topdir and _dbpath keeps the build tree and
  // the RPM database inside the test's folder instead of the user's or the system's.
  QProcess p;
  p.start(QStringLiteral("rpmbuild"), {QStringLiteral("-bb"), QStringLiteral("--quiet"), QStringLiteral("--define"),
                                       QStringLiteral("_topdir ") + top, QStringLiteral("--define"),
                                       QStringLiteral("_dbpath ") + top, QStringLiteral("--define"),
                                       QStringLiteral("_build_id_links none"), spec});
  if (!p.waitForFinished(120000) || p.exitCode() != 0) return QString::fromLocal8Bit(p.readAllStandardError());
  return {};
}

TEST(CleanInstallDependencies, HolderStatesAndTheFileCheck) {
  // Type 2 becomes the kernel and type 1 the file system, as the captions below show. The record
  // only points at string literals and this local array, so it must not be handed to an XDR free
  // routine.
  IPC_Update::t_rpm_ver vers[3] = {{IPC_Update::t_install_type(2), const_cast<char*>("5.4-3")},
                                   {IPC_Update::t_install_type(1), const_cast<char*>("1.2-3")},
                                   {IPC_Update::t_install_type(0), const_cast<char*>("9-9")}};
  IPC_Update::t_rpm_dep dep;
  std::memset(static_cast<void*>(&dep), 0, sizeof dep);
  dep.ok = true;
  dep.array.len = 3;
  dep.array.val = vers;
  TCleanInstallDependencyHolder h;
  EXPECT_TRUE(h.IsEmpty());
  // With no dependencies there is nothing to wait for, so an empty holder already counts as ready
  // for extraction.
  EXPECT_TRUE(h.IsReadyForExtract());
  h.AddByDepRecord(dep);
  ASSERT_EQ(h.Count(), 2);  // the third is ignored
  EXPECT_TRUE(h.IsFull());
  EXPECT_EQ(h.Dependencies(0)->Caption(), QStringLiteral("Kernel version 5.4-3"));
  EXPECT_EQ(h.Dependencies(1)->Caption(), QStringLiteral("File System version 1.2-3"));
  EXPECT_TRUE(h.HasItemsNotReadyForUpload());
  EXPECT_FALSE(h.HasItemsReadyForUpload());
  // A name of blanks counts as no file. One item is then ready for upload and the other is not, so
  // both questions are answered yes at the same time.
  h.Dependencies(0)->FileName = QStringLiteral("  ");
  h.Dependencies(1)->FileName = QStringLiteral("fs.rpm");
  EXPECT_TRUE(h.HasItemsReadyForUpload());
  EXPECT_TRUE(h.HasItemsNotReadyForUpload());
  h.Dependencies(0)->State = cidsUploaded;
  EXPECT_TRUE(h.HasItemsReadyForExtract());
  // A single uploaded item answers "has items ready", but the holder as a whole is ready only when
  // every item is in the uploaded state.
  EXPECT_FALSE(h.IsReadyForExtract());
  h.Dependencies(1)->State = cidsUploaded;
  EXPECT_TRUE(h.IsReadyForExtract());
  // Ready means uploaded and not yet extracted, so moving one item on to extracted makes the
  // holder not ready again.
  h.Dependencies(1)->State = cidsExtracted;
  EXPECT_FALSE(h.IsReadyForExtract());

  QTemporaryDir dir;
  const QString top = dir.filePath(QStringLiteral("top"));
  const QString spec = dir.filePath(QStringLiteral("fs.spec"));
  QFile f(spec);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // A noarch package with an empty file list needs no sources or compiler, and its output path
  // does not depend on the machine's architecture.
  f.write("Name: velm-fs\nVersion: 1.2\nRelease: 3\nSummary: File system\nLicense: Proprietary\nBuildArch: noarch\n"
          "%description\nFile system.\n%files\n");
  f.close();
  ASSERT_EQ(RunRpmbuild(top, spec), QString());
  const QString rpm = top + QStringLiteral("/RPMS/noarch/velm-fs-1.2-3.noarch.rpm");
  ASSERT_TRUE(QFile::exists(rpm));

  TCleanInstallDependency d(1, QStringLiteral("1.2-3"));
  d.FileName = rpm;
  EXPECT_NO_THROW(d.CheckFile());
  // The release is part of the comparison: 1.2-3 passed above, and 1.2-4 is refused although the
  // version part is equal.
  d.Version = QStringLiteral("1.2-4");
  try {
    d.CheckFile();
    // Reached only when CheckFile returns normally. The try block is used in place of EXPECT_THROW
    // because the message text is checked too.
    ADD_FAILURE() << "another version passed";
  } catch (const EVelmInstallError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("File %1 has version 1.2\r\nVersion required for successful installation is 1.2-4").arg(rpm));
  }
  d.FileName = dir.filePath(QStringLiteral("gone.rpm"));
  EXPECT_THROW(d.CheckFile(), EVelmInstallError);
  // A text file named like a package is refused with the installer's own error.
  d.FileName = spec;
  try {
    d.CheckFile();
    ADD_FAILURE() << "a text file passed";
  } catch (const EVelmInstallError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("File %1 is not a valid RPM package").arg(spec));
  }
}

TEST(SystemTypeSet, SortedWithoutDuplicates) {
  TSystemTypeSet s;
  // Five values go in and the repeated 1 is dropped, which leaves -1, 1, 4, 9.
  for (int t : {9, 1, 4, 1, -1}) s.Include(t);
  ASSERT_EQ(s.Count(), 4);
  EXPECT_EQ(s.Items(0), -1);
  EXPECT_EQ(s.Items(3), 9);
  int i = 0;
  EXPECT_FALSE(s.Find(5, i));
  // When the value is missing, Find still sets the index to the place where it would be inserted:
  // 5 belongs between 4 at index 2 and 9 at index 3.
  EXPECT_EQ(i, 3);
  EXPECT_EQ(s.IndexOf(4), 2);
  s.Exclude(4);
  // IndexOf throws for a missing value, so code that is unsure whether a type is in the set should
  // call Find.
  EXPECT_THROW(s.IndexOf(4), std::logic_error);
}

// ---- orders ----

class UpdateOrders : public PackFolder {
 protected:
  void SetUp() override {
    // The base set-up goes first, because it creates the component files that the package written
    // here refers to. That package names no system type, so the same file can serve members of
    // both types.
    PackFolder::SetUp();
    env.MemberSystemType = [](int id) { return id == 2 ? 8 : 1; };
    Pack("PackageVersion=2.6\nFormatVersion=1");
  }
  // Packages for the members: two of type 1 (ids 1, 3) and one of type 8 (id 2).
  std::unique_ptr<TPacks> GroupPacks(std::vector<int> ids) {
    auto packs = std::make_unique<TPacks>(uwmUpdate, env);
    // UpdateIds groups the members by system type and makes one holder per type: {3, 2, 1} gives a
    // holder of type 1 for members 3 and 1, and one of type 8 for member 2.
    packs->UpdateIds(ids);
    for (int i = 0; i < packs->Count(); ++i) {
      TPackHolder* h = packs->Items(i);
      h->PackFileName = dir.filePath(QStringLiteral("p.pack"));
      // The parser is run directly, without the version checks and questions of IsPackageKosher.
      // It has to run before an order is filled, since the orders take file names and versions
      // from the parsed components.
      h->Parser().ProcessPackage(h->PackFileName, true, uwmUpdate, env);
      h->FTPUpdate.Host = QStringLiteral("ftp.example");
      h->FTPUpdate.Port = 2121;
      h->FTPUpdate.Login = QStringLiteral("op");
      h->FTPUpdate.Password = QStringLiteral("pw");
      // SetPath turns backslashes into slashes: for type 8 the stored path becomes
      // /rel/VELM_OWL.pack.
      h->FTPUpdate.SetPath(QStringLiteral("\\rel\\") + SystemTypeText(h->SystemType) + QStringLiteral(".pack"));
    }
    return packs;
  }
};

TEST_F(UpdateOrders, OrdersNameEveryMemberAndPackage) {
  auto packs = GroupPacks({3, 2, 1});
  ASSERT_EQ(packs->Count(), 2);
  // Holders are sorted by system type, whatever the order of the ids, so type 1 comes before type
  // 8 even though the list began with member 3.
  EXPECT_EQ(packs->Items(0)->SystemType, 1);
  EXPECT_EQ(packs->Items(1)->SystemType, 8);
  EXPECT_EQ(packs->IndexOf(8), 1);

  IPC_VelmGroups::t_fwupdate_order order;
  std::memset(static_cast<void*>(&order), 0, sizeof order);
  packs->FillBoxInfo(order);
  packs->FillRPMInfo(order, lmFTP);
  ASSERT_EQ(unsigned(order.boxs.len), 3u);
  EXPECT_EQ(int(order.boxs.val[1].box_uid), 2);
  ASSERT_EQ(unsigned(order.systems.len), 2u);
  const auto& s = order.systems.val[1];
  EXPECT_EQ(int(s.type), 8);
  EXPECT_STREQ(s.protocol, "ftp");
  // The order carries only the folder with its closing slash; the component file names are listed
  // separately in `files`.
  EXPECT_STREQ(s.path, "/rel/");
  EXPECT_EQ(int(s.port), 2121);
  ASSERT_EQ(unsigned(s.files.len), 3u);
  EXPECT_STREQ(s.files.val[2].filename, "kernel.rpm");
  EXPECT_STREQ(s.files.val[0].ver, "2.6-1");
  // The order is filled again just below, so the memory of the first filling has to be released
  // before its pointers are overwritten.
  TPacks::FreeRequestMemory(order);
  packs->FillRPMInfo(order, lmLocal);
  // For local files the protocol is "xrpc" and the host stays null, so code reading an order must
  // not assume a host string.
  EXPECT_STREQ(order.systems.val[0].protocol, "xrpc");
  EXPECT_EQ(order.systems.val[0].host, nullptr);
  TPacks::FreeRequestMemory(order);

  EXPECT_EQ(FtpFolderOf(QStringLiteral("/a.pack")), QString());
  EXPECT_EQ(FtpFolderOf(QStringLiteral("a.pack")), QString());
  EXPECT_EQ(FtpFolderOf(QStringLiteral("x/y/a.pack")), QStringLiteral("x/y/"));

  // A reply for type 8 asking for the kernel, and one for a type without a package.
  t_rpm_descr wanted[1] = {{t_rpm_type(2), nullptr, nullptr}};
  // Both entries share the one-element array that asks for component 2. Everything in this reply
  // lives on the stack, so it is never freed.
  IPC_VelmGroups::t_fwupdate_system_info sys[2];
  std::memset(static_cast<void*>(sys), 0, sizeof sys);
  sys[0].type = t_system_type(8);
  sys[0].files.len = 1;
  sys[0].files.val = wanted;
  sys[1].type = t_system_type(3);
  sys[1].files.len = 1;
  sys[1].files.val = wanted;
  IPC_VelmGroups::t_fwupdate_order_rsp rsp;
  rsp.systems.len = 2;
  rsp.systems.val = sys;
  packs->ProcessUpdateReqResult(rsp);
  // Only the entry for type 8 counts. Type 3 has no holder and is passed over, and type 1, which
  // the reply does not mention, has nothing to upload.
  EXPECT_EQ(packs->TotalRPMsToUpload(), 1);
  EXPECT_TRUE(packs->Items(1)->Helper()->DoWeCareAboutDistribComponent(2));
  EXPECT_FALSE(packs->Items(1)->Helper()->DoWeCareAboutDistribComponent(0));
  EXPECT_FALSE(packs->Items(0)->Helper()->DoWeCareAboutDistribComponent(2));
}

TEST_F(UpdateOrders, DownloadOrderEndsWithTheMastersItems) {
  struct Case {
    std::vector<int> ids;
    int master;
    std::vector<int> boxes;  // box of each item in order
  } cases[] = {
      {{1, 3}, 1, {3, 1}},        // one package, master chosen: one item per other member plus one
      {{3, 2, 1}, 1, {3, 2, 1, 1}},  // two packages: the master gets one item per package
      {{3, 2}, 1, {3, 2, 1, 1}},     // the master fetches even when not chosen
      {{0}, 0, {0}},                 // no group: this system alone
  };
  for (const Case& c : cases) {
    auto packs = GroupPacks(c.ids);
    IPC_VelmGroups::t_download_order o;
    std::memset(static_cast<void*>(&o), 0, sizeof o);
    // Traced for {3, 2} with master 1: members 3 and 2 get one item with one file each, then the
    // master gets two items, one per package, which gives boxes 3, 2, 1, 1.
    packs->BuildDownloadOrder(o, c.master);
    ASSERT_EQ(size_t(o.boxs_order.len), c.boxes.size());
    for (size_t i = 0; i < c.boxes.size(); ++i) {
      const auto& item = o.boxs_order.val[i];
      EXPECT_EQ(int(item.box.box_uid), c.boxes[i]) << i;
      EXPECT_STREQ(item.password, "pw");
      // The master's items are the last Count() ones: with four items and two packages these are
      // indexes 2 and 3. Each of them lists the files of all packages, while another member's item
      // lists only its own.
      const bool masterItem = i + size_t(packs->Count()) >= c.boxes.size();
      ASSERT_EQ(unsigned(item.files.len), masterItem ? unsigned(packs->Count()) : 1u) << i;
    }
    const auto& last = o.boxs_order.val[c.boxes.size() - 1];
    EXPECT_STREQ(last.files.val[0].local_file, qPrintable(SystemTypeText(packs->Items(0)->SystemType) + ".pack"));
    EXPECT_STREQ(last.files.val[0].remote_file, qPrintable(packs->Items(0)->FTPUpdate.Path()));
    TPacks::FreeRequestMemory(o);
  }
}

TEST_F(UpdateOrders, PathsAreKeptPerSystemTypeWithoutThePassword) {
  auto packs = GroupPacks({1, 2});
  // Both kinds are saved because the new set below is expected to bring back the local file name
  // as well as the FTP location.
  packs->SavePaths(lmLocal);
  packs->SavePaths(lmFTP);
  TPacks again(uwmUpdate, env);
  // The saved values are found by system type and not by position: the ids come in the other
  // order, and index 1 is still the holder of type 8.
  again.UpdateIds({2, 1});
  ASSERT_EQ(again.Count(), 2);
  EXPECT_EQ(again.Items(1)->PackFileName, dir.filePath(QStringLiteral("p.pack")));
  EXPECT_EQ(again.Items(1)->FTPUpdate.Path(), QStringLiteral("/rel/VELM_OWL.pack"));
  EXPECT_EQ(again.Items(1)->FTPUpdate.Port, 2121);
  EXPECT_TRUE(again.Items(1)->FTPUpdate.Password.isEmpty());
  // Calling UpdateIds again also drops holders whose type no longer has a member.
  again.UpdateIds({1});
  EXPECT_EQ(again.Count(), 1);
}

// ---- against a velmsim system ----

class UpdateOrderAgainstSystem : public UpdateOrders {
 protected:
  void SetUp() override {
    UpdateOrders::SetUp();
    InstallLibrarySystemControllerCalls();
    Velmsim_Options o;
    o.address = loopback(245u);
    o.admin_password = kUpdPassword;
    // The simulator has to be running before the login, which connects to the same loopback
    // address, 127.0.0.245.
    system = std::make_unique<Sim_Fixture>(o);
    // A fatal failure in SetUp makes googletest skip the test body, so no test runs without a
    // session.
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.245"), QStringLiteral("admin"), QLatin1String(kUpdPassword)));
  }
  void TearDown() override {
    // The session is closed while the simulator still exists; only then is the simulator
    // destroyed.
    disconnect_from_velm();
    system.reset();
  }
  std::unique_ptr<Sim_Fixture> system;
};

TEST_F(UpdateOrderAgainstSystem, TheSystemAsksOnlyForComponentsThatDiffer) {
  // The installed kernel 5.4-3 equals the one in the package, and the file system 1.0-1 differs
  // from 1.1-2. The system is therefore expected to ask for components 0 and 1 and to leave out
  // the kernel.
  system->sim->system_store().install_package(2, "velm-kernel", "5.4-3");
  system->sim->system_store().install_package(1, "velm-fs", "1.0-1");
  env.ConnectedSystemType = 1;
  TPacks packs(uwmUpdate, env);
  packs.UpdateIds();
  ASSERT_EQ(packs.Count(), 1);
  TPackHolder* h = packs.Items(0);
  h->PackFileName = dir.filePath(QStringLiteral("p.pack"));
  unsigned flags = 0;
  ASSERT_TRUE(h->IsPackageKosher(true, &flags)) << errors.join(QLatin1Char('|')).toStdString();
  packs.AskWhatToUpload();
  EXPECT_EQ(packs.TotalRPMsToUpload(), 2);
  EXPECT_TRUE(h->Helper()->DoWeCareAboutDistribComponent(0));
  EXPECT_TRUE(h->Helper()->DoWeCareAboutDistribComponent(1));
  EXPECT_FALSE(h->Helper()->DoWeCareAboutDistribComponent(2));

  packs.CleanRpms();
  IPC_VelmGroups::t_op_request cleaned;
  std::memset(static_cast<void*>(&cleaned), 0, sizeof cleaned);
  ASSERT_TRUE(system->sim->system_store().record("group_clean_rpms", IPC_VelmGroups::xdr_t_op_request, &cleaned));
  ASSERT_EQ(unsigned(cleaned.box_ids.len), 1u);
  // Without a group the connected system is addressed as box 0.
  EXPECT_EQ(int(cleaned.box_ids.val[0]), 0);
  // Decoding the record allocates its arrays and strings, so it is released with the same XDR
  // routine that read it. The memset before decoding matters too: XDR allocates only where it
  // finds null pointers.
  XDR_Free(&cleaned, IPC_VelmGroups::xdr_t_op_request);

  // From an FTP location: the order names the folder and the update starts.
  h->FTPUpdate.Host = QStringLiteral("ftp.example");
  h->FTPUpdate.Login = QStringLiteral("op");
  h->FTPUpdate.SetPath(QStringLiteral("/rel/p.pack"));
  packs.SendRemoteDownloadRequest();
  EXPECT_EQ(system->sim->system_store().number("group_update_starts", 0), 1);
  IPC_VelmGroups::t_fwupdate_order sent;
  std::memset(static_cast<void*>(&sent), 0, sizeof sent);
  ASSERT_TRUE(system->sim->system_store().record("group_update_order", IPC_VelmGroups::xdr_t_fwupdate_order, &sent));
  ASSERT_EQ(unsigned(sent.systems.len), 1u);
  EXPECT_STREQ(sent.systems.val[0].protocol, "ftp");
  EXPECT_STREQ(sent.systems.val[0].host, "ftp.example");
  EXPECT_STREQ(sent.systems.val[0].path, "/rel/");
  XDR_Free(&sent, IPC_VelmGroups::xdr_t_fwupdate_order);

  // The download: started, then refused by the system with the program's message.
  packs.Env().UpdateInProgress = [] { return false; };
  packs.Env().GroupMasterId = [] { return 0; };
  h->FTPUpdate.Host = QStringLiteral("127.0.0.1");
  h->FTPUpdate.SetPath(QStringLiteral("/rel/p.pack"));
  EXPECT_TRUE(packs.StartDownloadPacks());
  // Set only after the first download was accepted, so the two calls differ in nothing but the
  // system's answer.
  system->sim->system_store().set_number("group_download_refuse", 1);
  EXPECT_FALSE(packs.StartDownloadPacks());
  EXPECT_EQ(errors.value(errors.size() - 1), QStringLiteral("Cannot start download"));
}

// The language-pack question the wizard asks before an update, from the languages the system has installed:
// without a language version in the package any installed language asks; with one, only the packs of another
// version ask, named as comma text (the entry with id 666 is never counted).
TEST_F(UpdateOrderAgainstSystem, LanguageQuestionByCountOrByVersionAndItsAnswer) {
  env.ConnectedSystemType = 1;
  const QString common = QStringLiteral(
      "\r\n\r\nPlease make sure that you obtain the correct versions of all language packs you need and be prepared to "
      "install them after the software update.\r\n\r\nDo you want to proceed with software update?");
  const QString countBased =
      QStringLiteral("Installing new system software might lead to an incompatibility between the software and the "
                     "language packs installed on the system. If such an incompatibility arises, the system "
                     "automatically switches to US English and you will need to install newer language packs in order "
                     "to restore the language settings of your system.") +
      common;
  const QString versionBased =
      QStringLiteral("Installing new system software will lead to an incompatibility between the software and the "
                     "language packs installed on the system. The system will automatically switch to \"US English\" "
                     "and you will need to install newer language packs in order to restore the language settings of "
                     "your system.\r\n\r\nThe incompatible languages are listed below:\r\n%1") +
      common;
  // Builds a package and returns what ShowQuestions decides. `general` is glued to the
  // FormatVersion line, so it must be empty or begin with a line break. Passing flags to the check
  // leaves the language question for ShowQuestions.
  auto ask = [&](const QByteArray& general, bool yes) {
    Pack("PackageVersion=2.6\nFormatVersion=1" + general);
    TPacks packs(uwmUpdate, env);
    packs.UpdateIds();
    TPackHolder* h = packs.Items(0);
    h->PackFileName = dir.filePath(QStringLiteral("p.pack"));
    unsigned flags = 0;
    EXPECT_TRUE(h->IsPackageKosher(true, &flags)) << errors.join(QLatin1Char('|')).toStdString();
    questions.clear();
    answer = yes;
    return packs.ShowQuestions(flags);
  };
  // The system's two languages are of version 3.
  EXPECT_FALSE(ask(QByteArray(), false));
  EXPECT_EQ(questions, QStringList{countBased});
  EXPECT_TRUE(ask(QByteArray(), true));
  // The prepared answer is "no", yet the result is true: with matching versions nothing is asked
  // and the update may go on.
  EXPECT_TRUE(ask("\nLangDistribVersion=3", false));
  EXPECT_TRUE(questions.isEmpty());

  system->sim->queries().add_tts_language(3, "es-MX", "Spanish, Latin", 3);
  system->sim->queries().add_tts_language(666, "xx", "Internal", 1);
  system->sim->queries().add_tts_language(4, "fr-FR", "French", 4);
  EXPECT_FALSE(ask("\nLangDistribVersion=4", false));
  // Against version 4, the three languages of version 3 are listed and French is not. Comma text
  // quotes names with a space or a comma, so German stands without quotes. Entry 666 has version
  // 1, so it would appear in both lists if it were counted.
  EXPECT_EQ(questions, QStringList{versionBased.arg(QStringLiteral("\"English (US)\",German,\"Spanish, Latin\""))});
  EXPECT_TRUE(ask("\nLangDistribVersion=4", true));
  EXPECT_EQ(questions.size(), 1);
  EXPECT_FALSE(ask("\nLangDistribVersion=3", false));
  EXPECT_EQ(questions, QStringList{versionBased.arg(QStringLiteral("French"))});
}


// The dependencies of a component file are the installer's to tell: a file it cannot read and a
// session it does not have are both refused with the file named.
TEST_F(UpdateOrderAgainstSystem, DependencyChecksThatFailNameTheFile) {
  const QString text = dir.filePath(QStringLiteral("notes.rpm"));
  {
    // The inner block closes the file, so its text is written out before the installer library
    // reads it.
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a package");
  }
  TCleanInstallDependencyHolder h;
  // No installer session yet: the library's refusal comes with its own text.
  try {
    h.CheckForFileDependencies(text);
    ADD_FAILURE() << "checked without a session";
  } catch (const EVelmInstallError& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Unable to check dependency for file %1\r\nError: ").arg(text)))
        << e.Message().toStdString();
  }
  // From here there is a session, and the file is sent before it is checked. The refusal now comes
  // without the library's "Error:" part, so the whole message can be compared, not just its start.
  RPM_Start("127.0.0.245");
  RPM_Send(text.toLocal8Bit().constData(), nullptr, nullptr);
  try {
    h.CheckForFileDependencies(text);
    ADD_FAILURE() << "a file that is no package passed";
  } catch (const EVelmInstallError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Unable to check dependency for file %1").arg(text));
  }
  // Neither failed check may leave a dependency behind in the holder.
  EXPECT_TRUE(h.IsEmpty());
  RPM_Finish();
}

}  // namespace
