// DP_VendorPolycom's phone files: both formats against the expected files, each checked by
// xmllint, the master's list, the names the host deletes by, the converter, and the plug-in
// file loaded by the host's loader.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include "CfcConvert.h"
#include "PolycomConvert.h"
#include "PolycomTestSupport.h"
#include "common/VelmVersionNote.h"
#include "dphost/PluginManager.h"

// Each literal ends in its own \0 and the numbers start a new literal. Joined up, \07 would be
// read as one octal escape instead of a terminator followed by the digit 7. The loader test at the
// end passes the same 8 and 7 to TDevicePluginManager.
VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0");

namespace {

// hp and hd stand for the host's stored records. The helpers open a new proxy on them for each
// call, so a test sees an edit in the files only after FlushChanges has written it back. A proxy
// opened before a change elsewhere must not be expected to show it.
class PolycomFiles : public testing::Test {
 protected:
  // The numbers set here show up in the file names the tests expect: profile 3 gives 3.profile.*,
  // device 7 gives 7.device.*, and the MAC gives the master 0004f2a1b2c3.cfg. hd.ProfileID has to
  // equal hp.ProfileID.
  void SetUp() override {
    AnswerPolycomSystem(servant);
    hp.ProfileID = 3;
    hp.DeviceType = DPNameString("Polycom");
    hd.DeviceID = 7;
    hd.ProfileID = 3;
    hd.Mac = Mac({0x00, 0x04, 0xF2, 0xA1, 0xB2, 0xC3});
  }
  // A stored IP 650 profile of the version with two registrations, and its device 7.
  void Store(TPolycomSoftwareVersion v, const QString& sipApp = QStringLiteral("2345-12600-001.sip.ld")) {
    // Tests call Store more than once, for one version after the other, so what the previous round
    // stored must go first.
    hp.Custom.clear();
    hd.Custom.clear();
    auto p = NewProfileProxy<TPolycomProfileProxy>(hp, servant);
    // The model is stored on its own and the profile opened again before the other settings are
    // made, so those are applied to a stored IP 650 profile.
    p->Settings().Model = plk_IP650;
    p->FlushChanges();
    p = StoredProfileProxy<TPolycomProfileProxy>(hp, servant);
    TPolycomProfileSettings& s = p->Settings();
    s.Version = v;
    s.SipAppFileName = sipApp;
    s.LocalAdminPassword = QStringLiteral("456");
    s.RTPDSCP = 46;
    TRegNumber* r2 = s.RegistrationNumbers.AddRegNumber();
    r2->RegistrarSource = plrsSpecifiedAddress;
    r2->Address = QStringLiteral("sip.example.org");
    r2->Port = 5070;
    r2->SIPTransport = psipTCP;
    p->FlushChanges();
    // The device is opened on a profile loaded after the flush above, so that it sees both
    // registrations. Lines(1) below depends on the second one.
    auto d = DeviceProxy<TPolycomDeviceProxy>(hd, servant, StoredProfileProxy<TPolycomProfileProxy>(hp, servant));
    TPolyDeviceLine* l1 = d->Lines().Lines(0);
    l1->RegAddress = QStringLiteral("201");
    l1->LineLabel = QStringLiteral("Desk 201");
    l1->AuthUserId = QStringLiteral("201");
    l1->AuthPassword = QStringLiteral("s3cret");
    l1->LineKeys = 2;
    TPolyDeviceLine* l2 = d->Lines().Lines(1);
    l2->RegAddress = QStringLiteral("alice");
    // The label holds an ampersand and a letter outside ASCII, so the expected files cover both
    // the XML escape and the character reference.
    l2->LineLabel = QString::fromUtf8("Zo\xc3\xab & Co");
    d->FlushChanges();
  }
  // The caller gets its own proxy, loaded from hd and from a newly loaded profile. Changes made
  // through it are lost unless the caller flushes them.
  std::unique_ptr<TPolycomDeviceProxy> Device() {
    return DeviceProxy<TPolycomDeviceProxy>(hd, servant, StoredProfileProxy<TPolycomProfileProxy>(hp, servant));
  }
  TConfigFileArray ProfileFiles() {
    TConfigFileArray files;
    StoredProfileProxy<TPolycomProfileProxy>(hp, servant)->UpdateConfigFiles(files);
    return files;
  }
  // This can change hd: for a device still in the old format under a profile of the new one,
  // producing the files also stores the converted device.
  TConfigFileArray DeviceFiles() {
    TConfigFileArray files;
    Device()->UpdateConfigFiles(files);
    return files;
  }
  // The last step of the path names an attribute, not an element: CONFIG_FILES of the root
  // APPLICATION.
  static QString ConfigFiles(const TConfigFile& master) {
    return TPolycomXml(master.Content).GetValue(QStringLiteral("/APPLICATION/CONFIG_FILES"));
  }
  THostServant servant;
  THostProfile hp;
  THostDevice hd;
};

// Any version other than psv20 falls into v33, so a further version needs its own case here and
// its own folder of expected files.
QString VersionFolder(TPolycomSoftwareVersion v) { return v == psv20 ? QStringLiteral("v32") : QStringLiteral("v33"); }

TEST_F(PolycomFiles, MatchTheExpectedFiles) {
  for (TPolycomSoftwareVersion v : {psv20, psv33}) {
    Store(v);
    const TConfigFileArray all = ProfileFiles() + DeviceFiles();
    // Four files of the profile and three of the device: the master, the custom file and the auto
    // file.
    ASSERT_EQ(all.size(), 7) << v;
    for (const TConfigFile& f : all) {
      EXPECT_EQ(f.Operation, cfoUpload);
      // The upload folder is cut off and the version's folder put in front:
      // POLYCOM_CFG/7.device.phone1.auto.cfg becomes v32/7.device.phone1.auto.cfg.
      const QString name = VersionFolder(v) + QLatin1Char('/') + f.FileName.section(QLatin1Char('/'), -1);
      // With this variable set, the run overwrites the expected files and skips the comparison, so
      // it passes whatever the writer produced. Look through the changed files, then run again
      // without the variable.
      if (qEnvironmentVariableIsSet("VELM_WRITE_EXPECTED")) {
        QFile out(QStringLiteral(POLYCOM_EXPECTED_DIR "/") + name);
        QDir().mkpath(QFileInfo(out).path());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f.Content.toUtf8());
        continue;
      }
      EXPECT_EQ(f.Content, ExpectedPolycomFile(name)) << name.toStdString();
    }
  }
}

// The expected files themselves, apart from the writer: a generated file is exactly what libxml2
// makes of it when it reads and formats it again (ASCII, references for the rest); a custom file
// is the empty custom block of its root; each master names exactly its folder's files.
QByteArray LibxmlFormatted(const QByteArray& text) {
  // Dropping the blank nodes lets the save below indent the tree afresh. If they were kept,
  // libxml2 would see mixed content and leave the old spacing alone, and a wrongly indented file
  // would compare equal to itself.
  xmlDocPtr doc = xmlReadMemory(text.constData(), int(text.size()), nullptr, "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  // This text equals no expected file, so a broken one shows up as a failed comparison and a null
  // document never reaches the save calls.
  if (!doc) return QByteArray("<not well-formed>");
  xmlBufferPtr buf = xmlBufferCreate();
  xmlSaveCtxtPtr save = xmlSaveToBuffer(buf, "ASCII", XML_SAVE_FORMAT | XML_SAVE_NO_DECL);
  xmlSaveDoc(save, doc);
  // Closing the context flushes what is still pending into buf, so it has to come before the
  // content is read. The QByteArray then takes a copy, which outlives xmlBufferFree.
  xmlSaveClose(save);
  QByteArray out(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
  xmlBufferFree(buf);
  xmlFreeDoc(doc);
  // libxml2 ends the document with a newline, which the expected files do not have.
  return out.trimmed();
}

TEST(PolycomExpectedFiles, AreWhatLibxml2WritesAndListEachOther) {
  for (const QString& version : {QStringLiteral("v32"), QStringLiteral("v33")}) {
    const QDir dir(QStringLiteral(POLYCOM_EXPECTED_DIR "/") + version);
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(names.size(), 7) << version.toStdString();
    QStringList listed;
    for (const QString& name : names) {
      QFile f(dir.filePath(name));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      const QByteArray text = f.readAll();
      const std::string where = (version + QLatin1Char('/') + name).toStdString();
      // The master's name holds neither piece, so it is not listed, which leaves six names. The
      // folder is added because CONFIG_FILES gives names with it.
      if (name.contains(QLatin1String(".device.")) || name.contains(QLatin1String(".profile.")))
        listed << QStringLiteral("POLYCOM_CFG/") + name;
      // Where plain char is signed, bytes from 0x80 up are negative and would pass the comparison
      // without the cast.
      for (char c : text) EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80) << where;
      if (name.endsWith(QLatin1String(".custom.cfg"))) {
        // Counted from the end, the third piece is the root: 3.profile.sip.custom.cfg gives sip.
        // Counting from the end works for device and profile names alike.
        const QByteArray root = name.section(QLatin1Char('.'), -3, -3).toLatin1();
        // Custom files are compared as literal text because they hold CR LF, and an XML parser
        // turns that into a single LF. Sent through LibxmlFormatted they could not come back the
        // same.
        EXPECT_EQ(text, "<" + root + ">\r\n<!-- put your custom/override settings here -->\r\n</" + root + ">") << where;
        continue;
      }
      EXPECT_EQ(text, LibxmlFormatted(text)) << where;
    }
    QFile master(dir.filePath(QStringLiteral("0004f2a1b2c3.cfg")));
    ASSERT_TRUE(master.open(QIODevice::ReadOnly));
    QStringList configFiles = TPolycomXml(QString::fromLatin1(master.readAll()))
                                  .GetValue(QStringLiteral("/APPLICATION/CONFIG_FILES"))
                                  .split(QStringLiteral(", "));
    if (version == QLatin1String("v32")) {
      // The stock files of that software come last; they are not written here.
      ASSERT_GE(configFiles.size(), 2);
      EXPECT_EQ(configFiles.mid(configFiles.size() - 2), (QStringList{QStringLiteral("sip.cfg"), QStringLiteral("phone1.cfg")}));
      configFiles.resize(configFiles.size() - 2);
    }
    // Sorting leaves the order out of this check, which is about the set of names.
    // MasterListsExactlyTheUploadedFiles below checks the order.
    configFiles.sort();
    listed.sort();
    EXPECT_EQ(configFiles, listed) << version.toStdString();
  }
}

// xmllint's verdict on files, written as the host writes them; empty when all are well-formed.
QString XmllintErrors(const TConfigFileArray& files) {
  // The tests that call this look for xmllint first and skip when it is not installed, so an empty
  // path is not handled here.
  const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
  QTemporaryDir dir;
  QStringList paths;
  for (const TConfigFile& f : files) {
    const QString path = dir.filePath(f.FileName.section(QLatin1Char('/'), -1));
    // The file object ends with each round of the loop, which flushes and closes the file before
    // xmllint reads it.
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write ") + path;
    out.write(f.Content.toLatin1());
    paths << path;
  }
  QProcess p;
  p.start(xmllint, QStringList{QStringLiteral("--noout"), QStringLiteral("--nonet")} + paths);
  // waitForFinished also returns false when the program could not be started, so this message
  // covers that case too.
  if (!p.waitForFinished(30000)) return QStringLiteral("xmllint did not end");
  // The added text keeps the result from being empty when xmllint fails without printing anything.
  // An empty result means success to the callers.
  return p.exitCode() == 0 ? QString() : QString::fromLocal8Bit(p.readAllStandardError()) + QStringLiteral(" (exit code)");
}

TEST_F(PolycomFiles, EveryFilePassesXmllint) {
  if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
    GTEST_SKIP() << "xmllint is not installed (scripts/setup installs it)";
  for (TPolycomSoftwareVersion v : {psv20, psv33}) {
    Store(v);
    EXPECT_EQ(XmllintErrors(ProfileFiles() + DeviceFiles()), QString());
  }
}

// Names and passwords holding every control character, the XML specials and text outside ASCII
// still make well-formed files; the characters XML cannot carry are left out, the rest kept (the
// settings tree keeps the Windows-1252 characters).
TEST_F(PolycomFiles, AnyTypedTextKeepsTheFilesWellFormed) {
  if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
    GTEST_SKIP() << "xmllint is not installed (scripts/setup installs it)";
  QString text = QStringLiteral("a&<>\"'b") + QString::fromUtf8("\xc3\xa9\xe2\x82\xac");
  // This adds 0x01 to 0x1F in rising order. XML 1.0 allows just tab (9), line feed (10) and
  // carriage return (13) of these, which is why the kept text below ends in them, in that order.
  for (char16_t c = 0x01; c < 0x20; ++c) text += QChar(c);
  for (TPolycomSoftwareVersion v : {psv20, psv33}) {
    Store(v);
    {
      auto p = StoredProfileProxy<TPolycomProfileProxy>(hp, servant);
      p->Settings().LocalAdminPassword = text;
      p->FlushChanges();
      auto d = Device();
      d->Lines().Lines(0)->LineLabel = text;
      d->Lines().Lines(0)->AuthPassword = text;
      d->Lines().Lines(1)->AuthUserId = text;
      d->FlushChanges();
    }
    const TConfigFileArray files = ProfileFiles() + DeviceFiles();
    EXPECT_EQ(XmllintErrors(files), QString()) << v;
    // The label reads back as typed, less the characters XML cannot carry.
    QString kept = QStringLiteral("a&<>\"'b") + QString::fromUtf8("\xc3\xa9\xe2\x82\xac") +
                   QStringLiteral("\t\n\r");
    // Each version has its own path for the label, so one of the two finds it and the other does
    // not. The match also shows that tab and line breaks are written as references: a parser turns
    // raw ones in an attribute into spaces.
    bool label = false;
    for (const TConfigFile& f : files)
      for (const QString& attr : {QStringLiteral("/phone1/reg/reg.1.label"), QStringLiteral("/polycomConfig/reg/reg.1.label")})
        if (f.FileName.contains(QLatin1String(".auto.")) && TPolycomXml(f.Content).GetValue(attr) == kept) label = true;
    EXPECT_TRUE(label) << v;
  }
}

TEST_F(PolycomFiles, MasterListsExactlyTheUploadedFiles) {
  Store(psv20);
  TConfigFileArray device = DeviceFiles();
  ASSERT_EQ(device.size(), 3);
  EXPECT_EQ(device[0].FileName, QStringLiteral("0004f2a1b2c3.cfg"));
  // The order is part of the check: device before profile, custom before auto within each pair,
  // and the two stock files last.
  EXPECT_EQ(ConfigFiles(device[0]),
            QStringLiteral("POLYCOM_CFG/7.device.phone1.custom.cfg, POLYCOM_CFG/7.device.phone1.auto.cfg, "
                           "POLYCOM_CFG/3.profile.sip.custom.cfg, POLYCOM_CFG/3.profile.sip.auto.cfg, "
                           "POLYCOM_CFG/3.profile.phone1.custom.cfg, POLYCOM_CFG/3.profile.phone1.auto.cfg, sip.cfg, "
                           "phone1.cfg"));
  Store(psv33);
  device = DeviceFiles();
  const TConfigFileArray profile = ProfileFiles();
  QStringList uploaded;
  // The loop starts at 1 because entry 0 is the master itself, which does not list its own name.
  for (int i = 1; i < device.size(); ++i) uploaded << device[i].FileName;
  for (const TConfigFile& f : profile) uploaded << f.FileName;
  EXPECT_EQ(ConfigFiles(device[0]), uploaded.join(QStringLiteral(", ")));
  QStringList profileUploaded;
  for (const TConfigFile& f : profile) profileUploaded << f.FileName;
  EXPECT_EQ(StoredProfileProxy<TPolycomProfileProxy>(hp, servant)->ConfigFileNamesInOrder(), profileUploaded);
  EXPECT_TRUE(ConfigFiles(device[0]).endsWith(QStringLiteral("3.profile.sip.auto.cfg")));
  // The host deletes a device by exactly the names it uploaded.
  TFileNamesArray names;
  Device()->GetConfigFileNames(names);
  QStringList deviceNames;
  for (const TConfigFile& f : device) deviceNames << f.FileName;
  // Both lists are sorted because the set of names counts here, not their order.
  names.sort();
  deviceNames.sort();
  EXPECT_EQ(names, deviceNames);
  TFileNamesArray profileNames;
  StoredProfileProxy<TPolycomProfileProxy>(hp, servant)->GetConfigFileNames(profileNames);
  // The profile gives six names though four files are uploaded, so the loop below checks that each
  // uploaded name is among them and does not ask for equal lists.
  EXPECT_EQ(profileNames.size(), 6);
  for (const TConfigFile& f : profile) EXPECT_TRUE(profileNames.contains(f.FileName)) << f.FileName.toStdString();
}

TEST_F(PolycomFiles, MasterWithoutApplicationFile) {
  // With an empty application file name the attribute is left out altogether, while MISC_FILES is
  // still written, as an empty value.
  Store(psv20, QString());
  const TConfigFileArray device = DeviceFiles();
  EXPECT_FALSE(device[0].Content.contains(QStringLiteral("APP_FILE_PATH"))) << device[0].Content.toStdString();
  EXPECT_TRUE(device[0].Content.contains(QStringLiteral("MISC_FILES=\"\"")));
}

TEST_F(PolycomFiles, ChangedMacRemovesTheFormerMasterOnce) {
  Store(psv20);
  auto d = Device();
  d->MacAddress = Mac({0x00, 0x04, 0xF2, 0x00, 0x00, 0x01});
  d->FlushChanges();
  TConfigFileArray files = DeviceFiles();
  // The removal of the old master comes on top of the usual three uploads and stands before them.
  ASSERT_EQ(files.size(), 4);
  EXPECT_EQ(files[0].FileName, QStringLiteral("0004f2a1b2c3.cfg"));
  EXPECT_EQ(files[0].Operation, cfoRemove);
  EXPECT_EQ(files[1].FileName, QStringLiteral("0004f2000001.cfg"));
  // A save that leaves the MAC alone ends the removal, so the next list is back to three uploads.
  Device()->FlushChanges();  // saved again with the same MAC
  files = DeviceFiles();
  EXPECT_EQ(files.size(), 3);
  EXPECT_EQ(files[0].Operation, cfoUpload);
}

TEST_F(PolycomFiles, DeviceCustomBlockReachesItsFile) {
  Store(psv33);
  auto d = Device();
  d->Settings().Custom = QStringLiteral("<polycomConfig><up up.backlight=\"3\"/></polycomConfig>");
  d->FlushChanges();
  const TConfigFileArray files = DeviceFiles();
  // Entry 0 is the master, 1 the custom file and 2 the auto file. The typed block goes into entry
  // 1, and the line settings stay in entry 2.
  EXPECT_EQ(files[1].FileName, QStringLiteral("POLYCOM_CFG/7.device.polycomConfig.custom.cfg"));
  EXPECT_EQ(TPolycomXml(files[1].Content).GetValue(QStringLiteral("/polycomConfig/up/up.backlight")), QStringLiteral("3"));
  EXPECT_EQ(TPolycomXml(files[2].Content).GetValue(QStringLiteral("/polycomConfig/reg/reg.1.address")), QStringLiteral("201"));
}

// ---- conversion ----

TEST(PolycomConverter, KeysOfTheTable) {
  // An empty target means the key is dropped. The rows cover numbers carried over (reg.4 stays
  // reg.4), a model suffix cut off (.IP_650), two old spellings with one new key, a numbered
  // feature that becomes a named one, and a key outside the table that just gets the new root.
  const struct {
    const char* from;
    const char* to;
  } cases[] = {
      {"/phone1/reg/reg.4.server.1.address", "/polycomConfig/reg/server/reg.4.server.1.address"},
      {"/phone1/reg/reg.2.label", "/polycomConfig/reg/reg.2.label"},
      {"/sip/device/device.auth.localUserPassword", "/polycomConfig/device/device.auth.localUserPassword"},
      {"/sip/voice/codecs/preferences/voice.codecPref.G711_Mu.IP_650", "/polycomConfig/voice/codecs/codecPref/voice.codecPref.G711_Mu"},
      {"/sip/voice/codecs/preferences/voice.codecPref.G711Mu.IP_650", "/polycomConfig/voice/codecs/codecPref/voice.codecPref.G711_Mu"},
      {"/sip/voice/codecs/profiles/voice.audioProfile.G729AB.payloadSize",
       "/polycomConfig/voice/codecs/audioProfile/voice.audioProfile.G729AB.payloadSize"},
      {"/sip/feature/feature.10.enabled", "/polycomConfig/feature/feature.callPark/feature.callPark.enabled"},
      {"/sip/feature/feature.10.name", ""},
      {"/sip/vedavo/vedavo.phone.model", ""},
      {"/sip/up/up.backlight", "/polycomConfig/up/up.backlight"},
  };
  for (const auto& c : cases) EXPECT_EQ(CfcConvertKey(QString::fromLatin1(c.from)), QString::fromLatin1(c.to)) << c.from;
}

// What the old format writes, converted, is what the new format writes, for every key both
// columns of the table name.
TEST(PolycomConverter, OldFilesConvertToTheNewFiles) {
  THostServant servant;
  AnswerPolycomSystem(servant);
  THostProfile hp;
  auto p = NewProfileProxy<TPolycomProfileProxy>(hp, servant);
  TPolycomProfileSettings& s = p->Settings();
  // Many settings are given values so that more keys are written and can be compared.
  s.Model = plk_IP650;
  s.LocalUserPassword = QStringLiteral("1");
  s.SNTPType = sntpFixed;
  s.SNTPAddress = QStringLiteral("10.0.0.1");
  s.PrimaryDNS = QStringLiteral("10.0.0.2");
  s.EnableVLAN = true;
  s.VLANID = 5;
  s.RTPDSCP = 46;
  s.SIPDSCP = 26;
  s.ProvProtocolType = pppFTP;
  s.ProvFTPUser = QStringLiteral("u");
  p->RegistrationNumbers().AddRegNumber()->RegistrarSource = plrsDNS;
  p->FlushChanges();
  p = StoredProfileProxy<TPolycomProfileProxy>(hp, servant);
  // No version has been set up to here, so this relies on a new profile starting in the old
  // format.
  const TPolycomFileCollection old = p->GenerateConfigFiles();
  p->Settings().Version = psv33;
  // A fresh proxy: the new format's documents hold nothing left from the old one.
  p->FlushChanges();
  p = StoredProfileProxy<TPolycomProfileProxy>(hp, servant);
  const TPolycomFileCollection now = p->GenerateConfigFiles();
  TPolycomXml converted(QStringLiteral("<polycomConfig/>"));
  TCfcReports reports;
  // The old format spreads its settings over several documents. Their converted bodies are merged
  // into one tree, and custom blocks are left out because they hold no generated settings.
  for (int i = 0; i < old.Count(); ++i)
    if (old.Items(i).Auto) converted.MergeBody(CfcConvertText(old.Items(i).Body, reports));
  TPolycomXml expected(now.Items(1).Body);
  ASSERT_EQ(now.Items(1).Name, QStringLiteral("polycomConfig"));
  int compared = 0;
  for (const auto& [key, value] : expected.Attributes()) {
    bool inBoth = false;
    for (int row = 0; row < kPolyKeyCount && !inBoth; ++row) {
      const QString k20 = QString::fromLatin1(PolyKeyCell(row, pks20)), k33 = PolyKey(row, pks33);
      // A row with an empty cell has a setting that just one of the formats knows, so there is
      // nothing to compare.
      if (k20.isEmpty() || k33.isEmpty()) continue;
      QString re = QRegularExpression::escape(k33);
      // escape() puts a backslash before the percent sign too, so the escaped placeholders are
      // replaced first and the next line takes any that were left plain. A key such as
      // reg.%d.label becomes reg\.\d+\.label and matches reg.2.label.
      re.replace(QStringLiteral("\\%d"), QStringLiteral("\\d+")).replace(QStringLiteral("\\%s"), QStringLiteral("[A-Za-z0-9_]+"));
      re.replace(QStringLiteral("%d"), QStringLiteral("\\d+")).replace(QStringLiteral("%s"), QStringLiteral("[A-Za-z0-9_]+"));
      // The anchors keep a short key from matching inside a longer one, and the optional .set lets
      // that companion attribute count under its setting's row.
      inBoth = QRegularExpression(QLatin1Char('^') + re + QStringLiteral("(\\.set)?$")).match(key).hasMatch();
    }
    if (!inBoth) continue;
    ++compared;
    // The default tells a key the conversion lost from one it wrote with an empty value.
    EXPECT_EQ(converted.GetValue(key, QStringLiteral("<missing>")), value) << key.toStdString();
  }
  // Without this the test would also pass if the patterns matched nothing and the loop compared no
  // key.
  EXPECT_GT(compared, 100);
  // Reports name no secret.
  EXPECT_TRUE(reports.NonDefault.join(QLatin1Char('\n')).contains(QStringLiteral("localUserPassword = (hidden)")));
}

TEST(PolycomConverter, TheConverterProgram) {
  QString converted, report;
  const QString tools = QStringLiteral(DP_PLUGINS_DIR);
  // Two blocks of the old format become one text of the new format.
  EXPECT_TRUE(ConvertCustomConfig({QStringLiteral("<sip><up up.backlight=\"3\"/></sip>"),
                                   QStringLiteral("<phone1><reg reg.1.label=\"L\"/></phone1>")},
                                  converted, report, tools));
  TPolycomXml x(converted);
  EXPECT_EQ(x.Root(), QStringLiteral("polycomConfig"));
  EXPECT_EQ(x.GetValue(QStringLiteral("/polycomConfig/up/up.backlight")), QStringLiteral("3"));
  EXPECT_EQ(x.GetValue(QStringLiteral("/polycomConfig/reg/reg.1.label")), QStringLiteral("L"));
  // A key the table does not know is kept under the new root and named in the report, so the user
  // can check it.
  EXPECT_TRUE(report.contains(QStringLiteral("unknown setting kept: /sip/up/up.backlight"))) << report.toStdString();
  // Nothing to convert.
  EXPECT_TRUE(ConvertCustomConfig({}, converted, report, tools));
  EXPECT_EQ(converted, PolycomEmptyCustomBlock(QStringLiteral("polycomConfig")));
  // No converter where the plug-ins are.
  QTemporaryDir empty;
  // On failure the output is emptied, so the text of the call before does not remain in it.
  EXPECT_FALSE(ConvertCustomConfig({QStringLiteral("<sip/>")}, converted, report, empty.path()));
  EXPECT_TRUE(converted.isEmpty());
  // A converter that does not end in time is stopped and counts as failed.
  QFile slow(empty.filePath(QStringLiteral("cfcUtility")));
  ASSERT_TRUE(slow.open(QIODevice::WriteOnly));
  // exec puts sleep in the shell's place, so stopping the process stops the sleep itself and
  // leaves no child behind.
  slow.write("#!/bin/sh\nexec sleep 30\n");
  // The script has to be closed before it is run, since Linux refuses to execute a file that is
  // open for writing.
  slow.close();
  slow.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(ConvertCustomConfig({QStringLiteral("<sip/>")}, converted, report, empty.path(), 300));
  // The limit given is 300 ms and the script sleeps 30 s. Ending within 10 s shows it was stopped
  // and not waited for, with room for a slow machine.
  EXPECT_LT(t.elapsed(), 10000);
}

// A device stored in the old format under a profile of the new one is converted when its block
// is used, not by a load alone; producing its files writes the converted device back once.
TEST_F(PolycomFiles, OldDeviceUnderNewProfileIsConvertedOnce) {
  Store(psv20);
  auto d = Device();
  d->Settings().Custom = QStringLiteral("<phone1><up up.backlight=\"2\"/></phone1>");
  d->FlushChanges();
  auto p = StoredProfileProxy<TPolycomProfileProxy>(hp, servant);
  p->Settings().Version = psv33;
  p->FlushChanges();
  // Changing the version of the stored profile tells the host that its devices need an update.
  EXPECT_TRUE(hp.UpdateDevicesRequired);
  const QByteArray before = hd.Custom;

  // A load that only checks the device leaves it as stored, and needs no converter.
  d = Device();
  EXPECT_TRUE(d->BroughtToProfileVersion());
  d.reset();
  EXPECT_EQ(hd.Custom, before);

  // The converter folder is shared by all device proxies and outlives the test. The destructor
  // resets it even when an ASSERT leaves the test early, so later tests do not inherit it.
  struct Folder {
    Folder() { TPolycomDeviceProxy::ConverterFolder() = QStringLiteral(DP_PLUGINS_DIR); }
    ~Folder() { TPolycomDeviceProxy::ConverterFolder().clear(); }
  } folder;
  d = Device();
  // Reading the settings is what runs the conversion. The result lives in this proxy and is gone
  // after the reset below.
  EXPECT_EQ(d->Settings().Version, psv33);
  EXPECT_EQ(TPolycomXml(d->Settings().Custom).GetValue(QStringLiteral("/polycomConfig/up/up.backlight")), QStringLiteral("2"))
      << d->Settings().Custom.toStdString();
  d.reset();
  EXPECT_EQ(hd.Custom, before);  // nothing stored without a save or files

  // The files carry the converted block and the device comes back converted, once.
  TConfigFileArray files = DeviceFiles();
  ASSERT_EQ(files.size(), 3);
  EXPECT_EQ(TPolycomXml(files[1].Content).GetValue(QStringLiteral("/polycomConfig/up/up.backlight")), QStringLiteral("2"));
  EXPECT_NE(hd.Custom, before);
  // The version is stored as a number, 1 for the new format.
  EXPECT_TRUE(hd.Custom.contains("Version = 1")) << hd.Custom.toStdString();
  d = Device();
  EXPECT_FALSE(d->BroughtToProfileVersion());
  d.reset();
  const QByteArray converted = hd.Custom;
  // With no converter to be found, the block can come only from the stored, already converted
  // device. The unchanged hd.Custom below shows that nothing is written a second time.
  TPolycomDeviceProxy::ConverterFolder() = QStringLiteral("/nonexistent");  // no converter any more
  files = DeviceFiles();
  EXPECT_EQ(TPolycomXml(files[1].Content).GetValue(QStringLiteral("/polycomConfig/up/up.backlight")), QStringLiteral("2"));
  EXPECT_EQ(hd.Custom, converted);
}

// A conversion that fails keeps the stored block for a later attempt; the files carry the empty
// block meanwhile.
TEST_F(PolycomFiles, AFailedConversionIsNotStored) {
  Store(psv20);
  auto d = Device();
  d->Settings().Custom = QStringLiteral("<phone1><up up.backlight=\"2\"/></phone1>");
  d->FlushChanges();
  auto p = StoredProfileProxy<TPolycomProfileProxy>(hp, servant);
  p->Settings().Version = psv33;
  p->FlushChanges();
  const QByteArray before = hd.Custom;
  QTemporaryDir empty;
  // The folder exists but holds no converter, so the conversion fails.
  TPolycomDeviceProxy::ConverterFolder() = empty.path();
  const TConfigFileArray files = DeviceFiles();
  // The shared folder is reset before the first ASSERT, which could otherwise leave the test with
  // it still set.
  TPolycomDeviceProxy::ConverterFolder().clear();
  ASSERT_EQ(files.size(), 3);
  EXPECT_EQ(files[1].Content, PolycomEmptyCustomBlock(QStringLiteral("polycomConfig")));
  // The old block is still stored unchanged, so a later run with a converter can convert it.
  EXPECT_EQ(hd.Custom, before);
}

// ---- the plug-in files ----

TEST(PolycomPluginFiles, TheHostLoadsAllThreeAndGetsFiles) {
  // The three plug-ins are copied into a folder of their own so that the loader finds nothing
  // else. m is declared after dir and so is destroyed before the folder is removed.
  QTemporaryDir dir;
  for (const char* file : {DP_POLYCOM_FILE, DP_CISCO_FILE, DP_ANYSIP_FILE})
    ASSERT_TRUE(QFile::copy(QString::fromLatin1(file), dir.filePath(QFileInfo(QString::fromLatin1(file)).fileName())));
  TDevicePluginManager m(8, 7);
  m.LoadFromFolder(dir.path());
  EXPECT_TRUE(m.LoadingErrors().isEmpty()) << m.LoadingErrors().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(m.PluginsCount(), 3);
  ASSERT_EQ(m.ModulesCount(), 3);
  const struct {
    const char* type;
    const char* pedigree;
    int order;
    bool mac;
  } rows[] = {{"Polycom", "Polycom SIP Phones/Polycom", 50000, true},
              {"CISCO 7960", "CISCO SIP Phones/Cisco 7960", 30000, true},
              {"Generic", "Generic SIP device", 40000, false}};
  for (const auto& r : rows) {
    IDevicePluginModule* mod = m.Find(QLatin1String(r.type));
    ASSERT_NE(mod, nullptr) << r.type;
    // The string is passed on together with the module it came from.
    EXPECT_EQ(DLLStrGetFree8(mod->getPedigree(), mod), QByteArray(r.pedigree));
    EXPECT_EQ(mod->getPedigreeOrder(), r.order);
    // Features 1, 2 and 5 hold for each of the three types and 8 for the two that use a MAC. The
    // other numbers up to 9 must be false.
    for (std::uint32_t f = 0; f <= 9; ++f)
      EXPECT_EQ(mod->getFeature(f), f == 1 || f == 2 || f == 5 || (f == 8 && r.mac)) << r.type << " " << f;
  }
  IDevicePluginModule* polycom = m.Find(QStringLiteral("Polycom"));
  THostServant servant;
  AnswerPolycomSystem(servant);
  THostProfile hp;
  hp.ProfileID = 3;
  THostDevice hd;
  hd.DeviceID = 9;
  hd.Mac = Mac({0, 4, 0xF2, 1, 2, 3});
  TConfigFileArray files;
  polycom->UpdateProfileConfigFiles(&hp, &servant, &files);
  EXPECT_EQ(files.size(), 4);
  polycom->UpdateDeviceConfigFiles(&hd, &hp, &servant, &files);
  // The same array still held the four profile files. A size of 3, not 7, shows that the call
  // replaces what is in the array and does not add to it.
  ASSERT_EQ(files.size(), 3);
  EXPECT_EQ(files[0].FileName, QStringLiteral("0004f2010203.cfg"));
  PAnsiString message = nullptr;
  EXPECT_EQ(polycom->ValidateProfile(&hp, &servant, &message), clvNone);
  DLLStrGetFree8(message, polycom);
}

}  // namespace
