// The country table against iso-codes, the system's country and time-zone lists against tzdata,
// the time-zone picker, the billing and contact frames, the credentials dialog, the System
// Settings window with its DHCP, LDAP (against slapd, plain and over TLS), proxy, TTS, web and
// miscellaneous pages, the Locations window and the certificate window (requests and chains
// checked with openssl), against velmsim systems on 127.0.0.220; slapd listens on 127.0.0.221.
#include <gtest/gtest.h>

#include "ScreenPicture.h"
#include "grid/ErrorList.h"

#include "CDRSettings.h"
#include "CountriesUtils.h"
#include "DHCPOptions.h"
#include "FrameCSSContactInfo.h"
#include "LDAPTestConnection.h"
#include "IPRangeEdit.h"
#include "Locations.h"
#include "CertManagement.h"
#include "MinorClasses.h"
#include "StrEncodingTools.h"
#include "SystemSettings.h"
#include "SystemSettingsChecks.h"
#include "TimeZoneDialog.h"
#include "UserNamePassword.h"

#include "common/AdminGlyphs.h"
#include "common/IPDomainUtils.h"
#include "core/CentralLists.h"
#include "core/InternMessages.h"
#include "core/DBMgrConnection.h"
#include "core/SystemController.h"
#include "core/InitialWizardFrm.h"
#include "qtvcl/MessageBus.h"
#include "core/DllMessageReceiver.h"
#include "../devices/ShownMessageBoxes.h"
#include "../../core/SystemRestartWatch.h"
#include "FirstOpen.h"
#include "WaitFor.h"
#include "common/VelmIni.h"
#include "grid/DisplayControls.h"
#include <QPainter>
#include <QToolBar>
#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/AdminMain.h"
#include "core/WindowRegistry.h"
#include "grid/DrawGrids.h"
#include "grid/VedavoGrid.h"
#include "grid/VelmIPAddress.h"
#include "kdb/modules/CallRouting.h"
#include "kdb/modules/GlobalVelmSlaves.h"
#include "sim/Sim_System_Store.h"
#include "sim/Sim_Control.h"
#include "sim/Sim_Login.h"
#include "IPC_IpDefaults.h"
#include "IPC_IPSwitch.h"
#include "uilib/system/SystemExports.h"
#include "core/MessageDlg.h"
#include "kdb/KDBUtils.h"
#include "kdb/modules/GlobalSettings.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/StringList.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "../../central/CentralTestSupport.h"
#include "common/VelmVersionNote.h"
#include "../../central/FramedProfiles.h"
#include "core/DeviceTypeFeatures.h"
#include <QTemporaryDir>
#include "../../callrules/CallRuleWindowsSupport.h"

#include "IPC_SC_Boards.h"
// The macro is in force only while the next two headers are read: what they declare as
// SC_IsConsolePort enters this translation unit as SC_IsConsolePort_OfTheLibrary and stays a
// separate identifier from an SC_IsConsolePort that the other headers bring. An include moved into
// or out of this bracket changes the name it declares, and a guarded header that was already read
// earlier is not renamed here.
#define SC_IsConsolePort SC_IsConsolePort_OfTheLibrary
#include "uilib/control/ControlExports.h"
#include "uilib/sysmgmt/SYS_Exports.h"
#undef SC_IsConsolePort
#include "IPC_SC_Time.h"

#include <QCheckBox>
#include <functional>
#include <QMdiSubWindow>
#include <QApplication>
#include <QFileDialog>
#include <QTreeWidget>
#include <QHostAddress>
#include "core/VelmExceptions.h"
#include <cstring>
#include <string>
#include <QTest>
#include <QCompleter>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QFormLayout>
#include <QToolButton>
#include "GridInput.h"
#include "PopUpMenu.h"
#include "grid/VelmSortedGrid.h"
#include <QFile>
#include <QGroupBox>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QComboBox>
#include <QMessageBox>
#include <QRadioButton>
#include <QTabWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>

#include <cstring>
#include <map>
#include <set>

using namespace callrules_test;
using namespace central_test;
using namespace KDB_Settings;

namespace {

// One password serves the simulated system's own options, each login and each account that a test
// adds with add_admin. A login fails as soon as the fixture and the account stop sharing it, so
// the constant is passed everywhere instead of a second literal.
constexpr const char* kSysPassword = "Settings-Sys-Pw1";

// ---- the country table ---------------------------------------------------------------------------

TEST(KnownCountries, LookupsTable) {
  // Both lookups answer a row index of the country table, or -1 when nothing matches. Code 1
  // belongs to two rows, and IndexOfCode answers the first of them: row 10, although the USA,
  // which shares the code, stands at row 67 in the names below. Codes 0, -1 and 999 show that
  // there is no default row.
  struct Case {
    std::int32_t code;
    int row;
  } codes[] = {{1, 10}, {967, 68}, {93, 0}, {852, 22}, {0, -1}, {-1, -1}, {999, -1}};
  // The code is streamed after the check so that a failure names the table entry, which the row
  // numbers alone would not tell.
  for (const Case& c : codes) EXPECT_EQ(IndexOfCode(c.code), c.row) << c.code;
  // Names are compared without regard to case: "yemen" and "Yemen" both end at row 68. The empty
  // text is a miss like "Atlantis" and must not match the first row.
  struct Name {
    const char* name;
    int row;
  } names[] = {{"yemen", 68}, {"Yemen", 68}, {"USA", 67}, {"new zealand", 43}, {"Atlantis", -1}, {"", -1}};
  for (const Name& n : names) EXPECT_EQ(IndexOfCountry(QLatin1String(n.name)), n.row) << n.name;
}

// The three lists run parallel: entry n of each list belongs to row n of the table. The number in
// an entry's object is not that row. The ISO entry at position 65 carries 31, so code that needs
// the number has to read the object instead of using the index.
TEST(KnownCountries, ListsInTableOrder) {
  qtvcl::StringList names, tones, isos;
  // This entry is put in beforehand to see that GetKnownCountries empties a list before filling
  // it. If it appended instead, the count below would be one too high and every row would be
  // shifted by one.
  names.Add(QStringLiteral("left over"));
  GetKnownCountries(&names, &tones, &isos);
  ASSERT_EQ(names.Count(), kKnownCountryCount);
  ASSERT_EQ(tones.Count(), kKnownCountryCount);
  // The call-tones text is built as "code | name". Row 22 is also the row that IndexOfCode answers
  // for 852, so the text and the lookup describe the same entry. The remote "CallProgress" field
  // of the settings window takes its values in this form.
  EXPECT_EQ(tones.Strings(22), QStringLiteral("852 | HongKong"));
  EXPECT_EQ(names.Strings(67), QStringLiteral("USA"));
  EXPECT_EQ(names.Objects(67), kCountryUSA);
  EXPECT_EQ(names.Objects(31), kCountryJapan);
  EXPECT_EQ(isos.Strings(65), QStringLiteral("GB"));
  EXPECT_EQ(isos.Objects(65), 31);
  GetKnownCountries(nullptr, nullptr, &isos);  // any list may be left out
  EXPECT_EQ(isos.Count(), kKnownCountryCount);
  // Every country number once; names in alphabetical order.
  std::set<int> numbers;
  // A set drops duplicates, so a size equal to the row count shows that no two countries share a
  // number.
  for (int i = 0; i < kKnownCountryCount; ++i) numbers.insert(int(names.Objects(i)));
  EXPECT_EQ(numbers.size(), std::size_t(kKnownCountryCount));
  // rbegin is the largest number. Row 68 exists, so there are at least 69 rows, and 69 different
  // numbers of which none exceeds 68 cover 0 to 68 without a gap, provided that none is negative.
  EXPECT_EQ(*numbers.rbegin(), 68);
  qtvcl::StringList states;
  GetUSstates(states);
  // The list holds the fifty states and the capital's district as an entry of its own, hence 51.
  // The state list of the certificate dialog is a different one with 50 entries, so the two counts
  // must not be made equal.
  ASSERT_EQ(states.Count(), 51);
  EXPECT_EQ(states.Strings(0), QStringLiteral("Alabama"));
  EXPECT_EQ(states.Strings(47), QStringLiteral("Washington,D.C."));
  EXPECT_EQ(states.Strings(50), QStringLiteral("Wyoming"));
}

// The ISO codes of the table are the published two-letter codes of iso-codes.
TEST(KnownCountries, ISOCodesAreKnownToIsoCodes) {
  // The file comes from a system package, so its absence skips the test and does not fail it. It
  // is read as a JSON object whose "3166-1" array holds one object per country.
  QFile f(QStringLiteral("/usr/share/iso-codes/json/iso_3166-1.json"));
  if (!f.open(QIODevice::ReadOnly)) GTEST_SKIP() << "iso-codes is not installed";
  const QJsonArray all = QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("3166-1")).toArray();
  std::set<QString> known;
  for (const QJsonValue& v : all) known.insert(v.toObject().value(QStringLiteral("alpha_2")).toString());
  // More than 200 codes shows that the file was understood. With a changed key the array and the
  // set would be empty, and each row of the country table would be reported as wrong although the
  // table is right.
  ASSERT_GT(known.size(), 200u);
  for (const TCountryDescription& c : KnownCountries) EXPECT_TRUE(known.count(QLatin1String(c.Short))) << c.Name;
}

TEST(SystemLists, FixedWidthFieldsEndAtZeroOrTheirWidth) {
  // The array has no terminating zero, because two letters fill it. FixedFieldText therefore has
  // to stop at the width it is given, since reading on to a zero would run past the array. The
  // second array has the opposite case: the zero after "U" ends the text, and the bytes behind it
  // are ignored.
  const char full[2] = {'D', 'E'};
  EXPECT_EQ(FixedFieldText(full, 2), QStringLiteral("DE"));
  const char shortText[4] = {'U', 0, 'X', 'Y'};
  EXPECT_EQ(FixedFieldText(shortText, 4), QStringLiteral("U"));
  // A byte above 127 is taken as one Latin-1 character: 0xE9 becomes U+00E9. Read as UTF-8, a lone
  // 0xE9 would be an incomplete sequence and give a replacement character.
  const char latin[2] = {char(0xE9), 0};
  EXPECT_EQ(FixedFieldText(latin, 2), QString(QChar(0xE9)));
}

TEST(SystemLists, LookupsAndDefaultZone) {
  TVelmTimeZoneList zones;
  // An empty list has no default zone and answers null. Callers have to check the pointer, as the
  // next step shows: a list that holds zones but no Los Angeles entry answers null as well, and
  // not its first zone.
  EXPECT_EQ(zones.GetDefaultTimeZone(), nullptr);
  zones.Add(std::make_unique<TVelmTimeZone>(QStringLiteral("Europe/Berlin"), QStringLiteral("DE")));
  EXPECT_EQ(zones.GetDefaultTimeZone(), nullptr);  // no Los Angeles zone
  zones.Add(std::make_unique<TVelmTimeZone>(QStringLiteral("America/New_York"), QStringLiteral("US")));
  zones.Add(std::make_unique<TVelmTimeZone>(QStringLiteral("America/Los_Angeles"), QStringLiteral("US")));
  ASSERT_NE(zones.GetDefaultTimeZone(), nullptr);
  EXPECT_EQ(zones.GetDefaultTimeZone()->ZoneID(), QStringLiteral("America/Los_Angeles"));
  EXPECT_EQ(zones.TimeZonesById(QStringLiteral("europe/berlin")), nullptr);  // exact id
  qtvcl::StringList us;
  // The names come in the order of the zone list, not sorted: New York was added before Los
  // Angeles and stays before it. The Berlin entry is left out because its country code differs.
  zones.AssignTZNamesForCountry(us, QStringLiteral("US"));
  EXPECT_EQ(us.Texts(), (QStringList{QStringLiteral("America/New_York"), QStringLiteral("America/Los_Angeles")}));
  // The country code is compared exactly, so "us" finds nothing. The list held two names from the
  // call before, and the count of 0 shows that it is emptied even when there is no match.
  zones.AssignTZNamesForCountry(us, QStringLiteral("us"));
  EXPECT_EQ(us.Count(), 0);
}

// ---- against the system --------------------------------------------------------------------------

class SettingsSystem : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so no test works on a half-open
  // connection. The modules are refreshed after the login because they read their data from the
  // system that was logged in to.
  void SetUp() override {
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.0.220"), QLatin1String(kSysPassword)));
    TKDBModulesList::Get().RefreshAll(true);
  }
  // Answers left in the dialog script are dropped first, otherwise the next test's first dialog
  // would take them. The connection is closed before the global classes are freed.
  void TearDown() override {
    qtvcl::DialogRunner::ClearScript();
    disconnect_from_velm();
    FreeGlobalClasses();
  }
  // Reads the contact record straight from the system, past the frame and its caches. The record
  // is returned by value together with the pointers to its texts, so the caller owns them and has
  // to call t_csinfo_Free exactly once for each call.
  static IPC_SC::t_csinfo stored_contact() {
    IPC_SC::t_csinfo r;
    IPC_SC::t_csinfo_Construct(&r);
    SCCS_GetInfo(&r);
    return r;
  }
  // The simulated system is a member, so it is started before SetUp logs in and destroyed after
  // TearDown has disconnected. The 220 matches the last part of the address that SetUp logs in to,
  // and the two have to be changed together.
  Sim_Fixture system{sim_options(0, 220, kSysPassword)};
};

// The system's lists: countries sorted by name, zones in the system's order, each zone a zone of
// tzdata with a country that the system's country list or iso-codes knows.
TEST_F(SettingsSystem, CountriesAndZonesOfTheSystem) {
  TVelmCountryList countries;
  // The list is filled from the system by this call, and the constructor alone leaves nothing to
  // compare. More than one entry is demanded next, because the loop over neighbours would pass
  // without a single check on a list of one.
  countries.Velm_GetCountryList();
  ASSERT_GT(countries.Count(), 1);
  // Comparing neighbours is enough to prove the whole order. Both names are case-folded before the
  // locale's comparison, and equal names are allowed since the check is "less or equal".
  for (int i = 1; i < countries.Count(); ++i)
    EXPECT_LE(QString::localeAwareCompare(countries.VelmCountries(i - 1)->CountryName().toCaseFolded(),
                                          countries.VelmCountries(i)->CountryName().toCaseFolded()),
              0);
  qtvcl::StringList names;
  countries.AssignContryNames(names);
  EXPECT_EQ(names.Count(), countries.Count());
  // The name list carries the pointer to the country object itself and no copy of it. Such an
  // entry may therefore be used only as long as the country list exists.
  EXPECT_EQ(names.ObjectAs<TVelmCountry>(0), countries.VelmCountries(0));
  TVelmTimeZoneList zones;
  zones.Velm_GetTimeZones();
  ASSERT_GT(zones.Count(), 1);
  for (int i = 0; i < zones.Count(); ++i) {
    const TVelmTimeZone* z = zones.VelmTimeZones(i);
    // A zone id is also a path below the tzdata directory: Europe/Berlin is the file Berlin in the
    // directory Europe. The existence of the file therefore proves that tzdata knows the zone.
    EXPECT_TRUE(QFile::exists(QStringLiteral("/usr/share/zoneinfo/") + z->ZoneID())) << z->ZoneID().toStdString();
    EXPECT_EQ(z->CountryCode().size(), 2) << z->ZoneID().toStdString();
  }
  ASSERT_NE(zones.TimeZonesById(QStringLiteral("Europe/Berlin")), nullptr);
  EXPECT_EQ(zones.TimeZonesById(QStringLiteral("Europe/Berlin"))->CountryCode(), QStringLiteral("DE"));
}

TEST_F(SettingsSystem, TimeZonePickerAndItsWrapper) {
  // Both lists are declared before the dialog, so they are destroyed after it. The dialog is given
  // their addresses and answers a zone pointer, which would dangle if the order were turned round.
  TVelmCountryList countries;
  countries.Velm_GetCountryList();
  TVelmTimeZoneList zones;
  zones.Velm_GetTimeZones();
  TdlgTimeZones d;
  // Only the zone is given. The country selected in the left list is derived from the zone's
  // country code, and the zone list is then filled with that country's zones before the zone
  // itself is selected.
  d.InitDialog(&countries, &zones, zones.TimeZonesById(QStringLiteral("America/Chicago")));
  ASSERT_NE(d.lbCountry->currentItem(), nullptr);
  EXPECT_EQ(d.lbCountry->currentItem()->text(), QStringLiteral("United States"));
  ASSERT_NE(d.SelectedZone(), nullptr);
  EXPECT_EQ(d.SelectedZone()->ZoneID(), QStringLiteral("America/Chicago"));
  EXPECT_TRUE(d.btnOk->isEnabled());
  EXPECT_EQ(d.lblComments->text(), QStringLiteral("Central (most areas)"));
  // The same country again keeps the zone.
  d.CountryClick();
  ASSERT_NE(d.SelectedZone(), nullptr);
  EXPECT_EQ(d.SelectedZone()->ZoneID(), QStringLiteral("America/Chicago"));

  // Remote drives the dialog through the wrapper registered for it, by field name, as a test tool
  // outside the program would. If no wrapper was found, ok() is false and the calls below would
  // have nothing to act on.
  Remote r(&d);
  ASSERT_TRUE(r.ok());
  // A value that is no item of the list answers false and changes nothing. The zone is checked
  // after the call as well, because a selection cleared by accident would be as bad as a wrong
  // answer.
  EXPECT_FALSE(r.set("Country", QStringLiteral("Atlantis")));
  EXPECT_EQ(d.SelectedZone()->ZoneID(), QStringLiteral("America/Chicago"));  // no handler ran
  // The item is found without regard to case. Changing the country empties the zone selection, so
  // the comment label is cleared and OK stays disabled until a zone of the new country is chosen.
  EXPECT_TRUE(r.set("Country", QStringLiteral("germany")));
  EXPECT_EQ(d.SelectedZone(), nullptr);  // another country's zones, none chosen
  EXPECT_FALSE(d.btnOk->isEnabled());
  EXPECT_EQ(d.lblComments->text(), QString());
  EXPECT_TRUE(r.set("TimeZone", QStringLiteral("Europe/Berlin")));
  ASSERT_NE(d.SelectedZone(), nullptr);
  EXPECT_EQ(d.SelectedZone()->ZoneID(), QStringLiteral("Europe/Berlin"));
  // Paris is a zone the system may know, but it is not listed while Germany is selected, so the
  // call answers false. Berlin stays selected, which is why the OK command that follows is still
  // accepted.
  EXPECT_FALSE(r.set("TimeZone", QStringLiteral("Europe/Paris")));
  // A command answers 0 when it was carried out. The dialog has not been run modally, so its
  // outcome is read from result().
  EXPECT_EQ(r.command("Ok"), 0);
  EXPECT_EQ(d.result(), QDialog::Accepted);
}

// A country chosen with the arrow keys lists its own zones; none of them is chosen, so OK waits.
TEST_F(SettingsSystem, TimeZonePickerFollowsTheKeyboard) {
  TVelmCountryList countries;
  countries.Velm_GetCountryList();
  TVelmTimeZoneList zones;
  zones.Velm_GetTimeZones();
  TdlgTimeZones d;
  d.InitDialog(&countries, &zones, zones.TimeZonesById(QStringLiteral("America/Chicago")));
  d.show();
  ASSERT_NE(d.SelectedZone(), nullptr);
  d.lbCountry->setFocus();
  QTest::keyClick(d.lbCountry, Qt::Key_Down);
  // The country names are sorted, so "United States" can be the last entry, where the Down key has
  // no effect. In that case the Up key moves to another country.
  if (d.lbCountry->currentItem()->text() == QStringLiteral("United States")) QTest::keyClick(d.lbCountry, Qt::Key_Up);
  ASSERT_NE(d.lbCountry->currentItem(), nullptr);
  EXPECT_NE(d.lbCountry->currentItem()->text(), QStringLiteral("United States"));
  // The item's data is an untyped pointer to the country object. It has to be cast back to exactly
  // the type that was stored, and it is valid as long as the country list above lives.
  const QString code = static_cast<TVelmCountry*>(d.lbCountry->currentItem()->data(Qt::UserRole).value<void*>())->CountryCode();
  // Each listed zone is checked for the new country's code. One zone left over from the United
  // States would show that the keyboard path does not refill the list in the way a mouse click
  // does.
  for (int i = 0; i < d.lbTimeZone->count(); ++i)
    EXPECT_EQ(static_cast<TVelmTimeZone*>(d.lbTimeZone->item(i)->data(Qt::UserRole).value<void*>())->CountryCode(), code)
        << d.lbTimeZone->item(i)->text().toStdString();
  EXPECT_EQ(d.SelectedZone(), nullptr);
  EXPECT_FALSE(d.btnOk->isEnabled());
}

TEST_F(SettingsSystem, TimeZonePickerEdgeCases) {
  TVelmCountryList countries;
  // The country list knows Finland alone while both zones belong to Germany, so the zone's country
  // cannot be found. Such a list can be built by hand because the dialog works on the lists it is
  // given and does not ask the system.
  countries.Add(std::make_unique<TVelmCountry>(QStringLiteral("FI"), QStringLiteral("Finland")));
  TVelmTimeZoneList zones;
  zones.Add(std::make_unique<TVelmTimeZone>(QStringLiteral("Europe/Berlin"), QStringLiteral("DE"), QStringLiteral("A & B")));
  zones.Add(std::make_unique<TVelmTimeZone>(QStringLiteral("Europe/Busingen"), QStringLiteral("DE")));
  // A zone whose country is not listed: no country, but the zone list is filled and the zone chosen.
  TdlgTimeZones d;
  d.InitDialog(&countries, &zones, zones.TimeZonesById(QStringLiteral("Europe/Berlin")));
  EXPECT_EQ(d.lbCountry->currentItem(), nullptr);
  // Both German zones are listed although no country is selected: the filter uses the code of the
  // given zone and not the country item.
  EXPECT_EQ(d.lbTimeZone->count(), 2);
  ASSERT_NE(d.SelectedZone(), nullptr);
  EXPECT_EQ(d.lblComments->text(), QStringLiteral("A & B"));
  // No zone given and no default zone: nothing selected, OK disabled.
  TdlgTimeZones e;
  // With a null zone the dialog falls back on the list's default zone. That is Los Angeles, which
  // this list does not hold, so nothing remains to select and the zone list stays empty.
  e.InitDialog(&countries, &zones, nullptr);
  EXPECT_EQ(e.lbTimeZone->count(), 0);
  EXPECT_EQ(e.SelectedZone(), nullptr);
  EXPECT_FALSE(e.btnOk->isEnabled());
  // Entering the zone list without a selection takes its first item.
  d.lbTimeZone->clearSelection();
  // The handler is called directly and stands for the focus entering the list. With no selection
  // it takes the first item, which turns a move with the Tab key into a usable choice.
  d.ZoneEnter();
  ASSERT_NE(d.SelectedZone(), nullptr);
  EXPECT_EQ(d.SelectedZone()->ZoneID(), QStringLiteral("Europe/Berlin"));
}

// ---- the external billing frame ------------------------------------------------------------------

TEST_F(SettingsSystem, BillingFrameChecksOnlyAnEnabledReceiver) {
  TfrmCDRSettings f;
  int changes = 0;
  // The callback counts the changes that the frame reports to its window. The exact number is left
  // open below, because one user action may change several controls.
  f.OnChanged = [&] { ++changes; };
  f.LoadData();
  EXPECT_EQ(f.Caption(), QStringLiteral("CDR Settings"));
  // With the receiver off, the frame checks nothing: an address that is no host name passes. The
  // address field and its panel are disabled at the same time, so the user cannot be asked to
  // correct a field that is locked.
  f.chbEnabled->setChecked(false);
  f.edAddress->setText(QStringLiteral("no such host name"));
  EXPECT_TRUE(f.Check());
  EXPECT_FALSE(f.pnlHost->isEnabled());
  EXPECT_FALSE(f.edAddress->isEnabled());
  // The message log runs on through the whole process and is not cleared between steps. The tests
  // therefore remember its size and compare the growth, or look only at the entries from that
  // index on.
  const int shown = SuppressedMessages().size();
  f.edAddress->clear();
  f.chbEnabled->setChecked(true);
  EXPECT_TRUE(f.edAddress->isEnabled());
  EXPECT_FALSE(f.Check());
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  // The text shown to the user is the first entry of Errors(), so a window that embeds the frame
  // can show or compare the same text without running the check again.
  EXPECT_EQ(SuppressedMessages().back(), f.Errors().value(0));
  EXPECT_FALSE(f.Errors().isEmpty());
  f.chbEnabled->setChecked(false);
  EXPECT_TRUE(f.Check());
  EXPECT_GT(changes, 0);
}

TEST_F(SettingsSystem, BillingFrameSavesOnlyAChangeAndKeepsTheOtherFields) {
  // The queue size has no control in this frame. It is remembered here and compared after the
  // save, which shows that Save changes a copy of the stored settings and does not build a new
  // record with defaults.
  const std::int32_t queue = SettingsModule().cdr()->receiver->maxQueueSize;
  TfrmCDRSettings f;
  f.LoadData();
  {
    // Unchanged settings queue nothing: the transaction commits empty.
    TransactionDescription t = StartTransaction();
    // Save answers true although there is nothing to store. The result means "no error" and not
    // "something was written", and the caller goes on to commit either way.
    EXPECT_TRUE(f.Save(t));
    CommitTransaction();
  }
  f.chbEnabled->setChecked(true);
  // The spaces around the host are typed on purpose. The stored host below is without them, so
  // trimming happens between the edit and the stored settings.
  f.edAddress->setText(QStringLiteral("  billing.example.org "));
  f.sePort->setValue(7000);
  ASSERT_TRUE(f.Check());
  TransactionDescription t = StartTransaction();
  EXPECT_TRUE(f.Save(t));
  CommitTransaction();
  // The module is read again from the system before the checks. Without this call they could see
  // an old copy or values that exist on the client side only.
  SettingsModule().RefreshAll();
  const TCDRSettings* s = SettingsModule().cdr();
  EXPECT_TRUE(s->receiver->enabled);
  EXPECT_EQ(s->receiver->endpoint->host, QStringLiteral("billing.example.org"));
  EXPECT_EQ(s->receiver->endpoint->port, 7000);
  EXPECT_EQ(s->receiver->maxQueueSize, queue);
}

// ---- the support contact frame -------------------------------------------------------------------

TEST_F(SettingsSystem, ContactFrameTakesTheCompanyNameAndChecks) {
  // Settings are changed on a clone that the caller owns. QueueForUpdate gets a plain pointer to
  // it, so the clone has to live until the commit. The unique_ptr is therefore declared outside
  // the block of the transaction.
  std::unique_ptr<TCompanyAddress> a(SettingsModule().Clone_company_addr());
  a->CompanyName = QStringLiteral("Example Works");
  {
    TransactionDescription t = StartTransaction();
    SettingsModule().QueueForUpdate(t, {a.get()});
    CommitTransaction();
  }
  SettingsModule().RefreshAll();
  TFrmCSSContactInfo f;
  // The frame fills its first edit from the stored company name, so LoadData has to follow the
  // refresh above. The user has no need to type the name again.
  f.LoadData();
  EXPECT_EQ(f.Edits[0]->text(), QStringLiteral("Example Works"));
  // The checks run in the order first name, last name, contact fields, and the first failure
  // decides the message. A single space as last name counts as empty. Of the contact fields one is
  // enough, here the secondary address alone.
  struct Case {
    const char* first;
    const char* last;
    const char* secondary;
    const char* message;  // empty: passes
  } cases[] = {
      {"", "Smith", "a@example.org", "First Name is empty"},
      {"Ann", " ", "a@example.org", "Last Name is empty"},
      {"Ann", "Smith", "", "At least one contact field should be filled"},
      {"Ann", "Smith", "a@example.org", ""},
  };
  for (const Case& c : cases) {
    // The nine edits follow the order of the fields in the contact record: company, first name,
    // last name, title, office, mobile, emergency, primary and secondary address. Index 8 is
    // therefore the secondary address and index 4, used further down, is the office phone.
    f.Edits[1]->setText(QLatin1String(c.first));
    f.Edits[2]->setText(QLatin1String(c.last));
    f.Edits[8]->setText(QLatin1String(c.secondary));
    EXPECT_EQ(f.CheckErrors(), !*c.message) << c.message;
    // The frame is not shown in this test, so isVisible would be false for the error panel in each
    // case. isHidden tells whether the panel itself was hidden, regardless of its parents.
    EXPECT_EQ(f.pnlError->isHidden(), !*c.message) << c.message;
    if (*c.message) EXPECT_EQ(f.lblError->text(), QLatin1String(c.message));
  }
  // After a failure every edit checks again; completing the data hides the error.
  f.Edits[8]->clear();
  EXPECT_FALSE(f.CheckErrors());
  // Filling the office phone repeats the check by itself, because a check has failed before. It
  // passes at once, since the names of the last table entry are still there, and the error panel
  // goes away without another call.
  f.Edits[4]->setText(QStringLiteral("555"));
  EXPECT_TRUE(f.pnlError->isHidden());
  ASSERT_TRUE(f.SaveData());
  IPC_SC::t_csinfo r = stored_contact();
  // A text that was not given can come back as a null pointer or as an empty string. The helper
  // maps both to an empty string, so the comparison does not depend on which of them the system
  // chose.
  auto text = [](const char* t) { return std::string(t ? t : ""); };
  EXPECT_EQ(text(r.company), "Example Works");
  EXPECT_EQ(text(r.firstname), "Ann");
  EXPECT_EQ(text(r.office), "555");
  EXPECT_EQ(text(r.title), "");
  // The record is assigned anew further down, and that would overwrite the only pointers to these
  // texts. It has to be freed first.
  IPC_SC::t_csinfo_Free(&r);
  // All nine cleared: a record without texts.
  for (QLineEdit* e : f.Edits) e->clear();
  // A frame without a single text counts as empty and is stored without the demand for names. This
  // is how a contact is removed, while a partly filled frame has to pass the checks above.
  EXPECT_TRUE(f.IsEmpty());
  ASSERT_TRUE(f.SaveData());
  r = stored_contact();
  for (const char* t : {r.company, r.firstname, r.lastname, r.title, r.office, r.mobile, r.emergency, r.primary_email,
                        r.secondary_email})
    EXPECT_TRUE(t == nullptr || !*t);
  IPC_SC::t_csinfo_Free(&r);
}

// ---- credentials and text conversion -------------------------------------------------------------

TEST(Credentials, PasswordsMustMatchExactly) {
  // The dialog is used without being shown. Accept runs the comparison that the OK button runs and
  // answers whether the dialog may close, so both outcomes can be seen without a modal loop.
  TfrmUserNamePassword d;
  d.SetUserName(QStringLiteral("proxy"));
  // SetPassword fills the confirmation as well. An administrator who changes only the user name
  // can therefore close the dialog without typing the password a second time.
  d.SetPassword(QStringLiteral("Secret-1"));
  EXPECT_EQ(d.edConfirm->text(), QStringLiteral("Secret-1"));
  EXPECT_EQ(d.edPassword->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(d.Accept());
  // The confirmation differs from the password in the case of one letter only. The comparison is
  // exact, so this is already a mismatch.
  d.edConfirm->setText(QStringLiteral("secret-1"));
  const int shown = SuppressedMessages().size();
  EXPECT_FALSE(d.Accept());
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Password is not equal to the Confirmed password"));
  d.SetUserName(QString());
  d.SetPassword(QString());
  EXPECT_TRUE(d.Accept());  // both may be empty
  EXPECT_EQ(d.GetUserName(), QString());
}

// OK clicked with passwords that differ keeps the dialog open on the password edit; matching ones
// close it with OK.
TEST(Credentials, OKClosesOnlyOnMatchingPasswords) {
  TfrmUserNamePassword d;
  d.SetUserName(QStringLiteral("proxy"));
  d.SetPassword(QString());
  d.show();
  EXPECT_EQ(d.minimumSize(), d.maximumSize()) << "a single border: not resizable";
  // The texts are typed and not set, so they pass through whatever the edits do with keys. The two
  // passwords have the same length and differ in their last character.
  QTest::keyClicks(d.edPassword, QStringLiteral("Secret-1"));
  QTest::keyClicks(d.edConfirm, QStringLiteral("Secret-2"));
  const int shown = SuppressedMessages().size();
  QTest::mouseClick(d.btOK, Qt::LeftButton);
  EXPECT_TRUE(d.isVisible());
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Password is not equal to the Confirmed password"));
  // The focus change is carried out by events, so it is waited for and not read right after the
  // click. Both conditions matter: the dialog is still open and the cursor is where the correction
  // begins.
  EXPECT_TRUE(wait_for([&] { QCoreApplication::processEvents(); return d.edPassword->hasFocus(); }, 3000));
  // Backspace removes the wrong last character and the key after it types the right one. The same
  // dialog then closes with OK, which shows that a refusal leaves it fully usable.
  QTest::keyClick(d.edConfirm, Qt::Key_Backspace);
  QTest::keyClicks(d.edConfirm, QStringLiteral("1"));
  QTest::mouseClick(d.btOK, Qt::LeftButton);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.GetUserName(), QStringLiteral("proxy"));
  EXPECT_EQ(d.GetPassword(), QStringLiteral("Secret-1"));
}

// Two bytes, 0xC3 and 0xBC, decode to the single character U+00FC. A null pointer is accepted and
// gives an empty text, so the library's optional texts can be passed without a check before.
TEST(StrEncoding, Utf8ToAnsiStr) {
  EXPECT_EQ(Utf8ToAnsiStr("\xc3\xbc"), QString(QChar(0xFC)));
  EXPECT_EQ(Utf8ToAnsiStr(""), QString());
  EXPECT_EQ(Utf8ToAnsiStr(nullptr), QString());
}

// ---- the System Settings window ------------------------------------------------------------------

quint32 ip4(const char* dotted) { return StringToNumIpAddr(QLatin1String(dotted)); }

// CheckSystemIP answers an empty text for accepted addresses and otherwise the first rule that is
// broken. Nearly all rows start from the same main address with host number 3 and change one
// thing, so the message can be traced to that change.
TEST(SystemSettingsRules, SystemAddressRulesTable) {
  struct Case {
    const char *main, *rtp, *gw, *internal;
    // nml is the length of the network part in bits. With 24 the third number belongs to the
    // network, so a main address in network 2 and an internal one in network 3 are apart. With 16
    // they fall into the same network and are refused.
    int nml;
    int type;
    const char* message;  // empty: accepted
  } cases[] = {
      {"10.1.2.3", "10.1.2.4", "10.1.2.1", "172.16.0.1", 24, kSystemTypeHeron, ""},
      {"10.1.2.3", "0.0.0.0", "0.0.0.0", "172.16.0.1", 24, 2, ""},  // no gateway; RTP counts only on the Heron
      {"10.1.2.3", "10.1.2.4", "10.1.2.3", "172.16.0.1", 24, kSystemTypeHeron,
       "Default Gateway must not be the same as the Main IP address"},
      {"10.1.2.3", "10.1.2.4", "10.1.2.4", "172.16.0.1", 24, kSystemTypeHeron,
       "Default Gateway must not be the same as the RTP IP address"},
      {"10.1.2.3", "10.1.2.4", "10.1.9.1", "172.16.0.1", 24, kSystemTypeHeron,
       "Default Gateway must be on the same network as the main IP"},
      {"10.1.2.3", "10.1.2.3", "10.1.2.1", "172.16.0.1", 24, kSystemTypeHeron,
       "RTP IP address must not be the same as the main IP address"},
      {"10.1.2.3", "10.1.3.4", "10.1.2.1", "172.16.0.1", 24, kSystemTypeHeron,
       "RTP IP must be on the same network as the main IP"},
      {"10.1.2.3", "0.0.0.0", "0.0.0.0", "10.1.2.9", 24, 2, "Internal IP can not be in the same subnet as the main IP address"},
      {"10.1.2.3", "0.0.0.0", "0.0.0.0", "10.1.2.9", 24, kSystemTypeOwl, ""},  // not on the Owl
      {"10.1.2.3", "0.0.0.0", "0.0.0.0", "10.1.3.9", 16, 2, "Internal IP can not be in the same subnet as the main IP address"},
      {"10.1.2.5", "0.0.0.0", "0.0.0.0", "10.1.2.9", 30, 2, "Main IP can not be in the same subnet as the internal IP address"},
  };
  // The last row needs a prefix of 30, which makes blocks of four addresses: host 5 lies in the
  // block from 4 to 7 and host 9 in the block from 8 to 11. Seen from the main address the two
  // networks differ, yet the pair is refused, with the message that starts from the internal
  // address. The rule thus looks from both sides.
  for (const Case& c : cases) {
    TSystemAddresses a;
    a.Main = ip4(c.main);
    a.RTP = ip4(c.rtp);
    a.Gateway = ip4(c.gw);
    a.Internal = ip4(c.internal);
    // A prefix of 24 shifts the ones by 8 and gives 0xFFFFFF00. A prefix of 0 has its own branch
    // because shifting a 32-bit value by 32 is undefined in C++.
    a.Mask = c.nml ? ~quint32(0) << (32 - c.nml) : 0;
    a.SystemType = c.type;
    EXPECT_EQ(CheckSystemIP(a), QLatin1String(c.message)) << c.main << " " << c.gw << " " << c.internal;
  }
  TSystemAddresses bad;
  // A main address of zero is refused by the check of a single address, before the relations
  // between addresses are looked at. Its text is wrapped in the prefix that names the field, so
  // only the prefix is compared.
  bad.Main = 0;
  bad.Mask = 0xFFFFFF00u;
  bad.Internal = ip4("172.16.0.1");
  EXPECT_TRUE(CheckSystemIP(bad).startsWith(QStringLiteral("Error in Main IP Address: ")));
}

TEST(SystemSettingsRules, CountryRowsCodecsReasonsAndDuplicates) {
  // Two values choose two rows: the country number chooses the country row and the dialling code
  // the call-tones row. Each falls back on the other when it is not found, and with neither known
  // both rows become 67, the USA.
  struct Case {
    std::int32_t key, code;
    int country, tones;
  } rows[] = {
      {4, 1, 10, 67},      // Canada shares 1 with the USA: the later row carries the tones
      {9, 49, 20, 20},     // Germany
      {9, 12345, 20, 20},  // no row has the code: the country row
      {99, 12345, 67, 67}, // neither: USA
      {99, 44, 65, 65},    // no country: the call-tones row
  };
  for (const Case& c : rows) {
    // The order of the arguments matters: 9 with 49 means country number 9 and dialling code 49.
    // Code 1 gives tones row 67 here, whereas IndexOfCode answers row 10 for it, so the two
    // functions do not replace each other.
    const TCountryRows r = CountryRowsFor(c.key, c.code);
    EXPECT_EQ(r.Country, c.country) << c.key << "/" << c.code;
    EXPECT_EQ(r.CallTones, c.tones) << c.key << "/" << c.code;
  }
  // The answer is the index of the codec in the settings window: 0 for the codes 852 and 81, and 1
  // for 44. There index 0 is shown as "U-law" and index 1 as "A-law".
  EXPECT_EQ(CodecForDiallingCode(852), 0);
  EXPECT_EQ(CodecForDiallingCode(81), 0);
  EXPECT_EQ(CodecForDiallingCode(44), 1);
  // The three flags stand for the internal address, the external address and the call progress
  // tones. The reasons that apply are joined with "or", and an empty text means that no restart is
  // needed.
  EXPECT_EQ(RebootReasons(true, true, false), QStringLiteral("internal IP or external IP"));
  EXPECT_EQ(RebootReasons(false, false, true), QStringLiteral("call progress tones"));
  EXPECT_EQ(RebootReasons(false, false, false), QString());
  // Duplicates are looked for inside each list and reported with one line per kind of server. The
  // two time servers differ only in capital letters and still count as the same, since host names
  // have no case.
  EXPECT_EQ(DuplicateServerWarning({QStringLiteral("10.0.0.1"), QString(), QStringLiteral("10.0.0.1")}, {},
                                   {QStringLiteral("Pool.ntp.org"), QStringLiteral("pool.NTP.org")}),
            QStringLiteral("Duplicate DNS Server address.\nDuplicate NTP Server address."));
  // Empty entries are fields left blank. Two of them are equal as texts but must not be reported
  // as a duplicate address.
  EXPECT_EQ(DuplicateServerWarning({QString(), QString()}, {}, {}), QString());
}

class SystemSettingsWindow : public SettingsSystem {
 protected:
  // Replaces the base class's SetUp and does not call it, because the login has to use the
  // built-in account. The base class's TearDown still applies. The account has to exist before
  // CoreLogin, and the central lists are loaded only after the global classes were created.
  void SetUp() override {
    InstallLibrarySystemControllerCalls();
    // The system is told to answer as real hardware. The answer is cached on the client side, so
    // the cache is reset further down, after the login; an answer cached by an earlier test would
    // otherwise decide which checks the window runs.
    ASSERT_TRUE(system.sim->configure("simulator", "0"));
    system.sim->system_store().set_number("inner_base_ip", 0xAC100001);  // 172.16.0.1
    // Outside console mode only the built-in "Administrator" account edits the system's addresses.
    ASSERT_TRUE(system.sim->login().add_admin("Administrator", kSysPassword, 1));
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.220"), QStringLiteral("Administrator"), QLatin1String(kSysPassword)));
    InitGlobalClasses();
    LoadCentralLists();
    TKDBModulesList::Get().RefreshAll(true);
    ResetSimulatorCache();
    // The system gets a main address, an RTP address and a gateway that all lie in one network
    // with a prefix of 24. Later tests rely on these host numbers: 3 is the main address, 4 the
    // RTP address and 1 the gateway.
    IpDefaults d{};
    d.ip = ip4("10.1.2.3");
    d.ip_alt = ip4("10.1.2.4");
    d.nml = 24;
    d.gw = ip4("10.1.2.1");
    // The address is written between start and commit like any other change. The transaction
    // object that StartTransaction answers is not needed, because SetSystemExternalIP takes no
    // such argument.
    StartTransaction();
    SetSystemExternalIP(d);
    CommitTransaction();
  }
  std::unique_ptr<TfrmSystemSettings> open() {
    // The window is created by its class name through the registry, the way the program opens it,
    // and not by its constructor. A class that is no longer registered is noticed here.
    auto* f = qobject_cast<TfrmSystemSettings*>(TWindowRegistry::Create(QStringLiteral("TfrmSystemSettings"), nullptr));
    EXPECT_NE(f, nullptr);
    // The returned unique_ptr owns the window. With the delete-on-close attribute left on, a test
    // that closes the window would destroy it once through Qt and once more through the pointer.
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    // The size is fixed because the pictures taken by compareScreen depend on it. Another size
    // would change each stored picture of this window.
    f->resize(760, 560);
    f->show();
    return std::unique_ptr<TfrmSystemSettings>(f);
  }
  // The simulated system counts the restarts it was asked for, and 0 is the answer before the
  // first one. The tests compare this number with the one read before the action.
  std::int64_t restarts() { return system.sim->control().number("count:restart", 0); }
};

TEST_F(SystemSettingsWindow, OpensWithTheStoredSettings) {
  auto f = open();
  EXPECT_EQ(f->windowTitle(), QStringLiteral("System Settings"));
  // DHCP is not active: its page is not listed.
  EXPECT_EQ(f->PageNames(), (QStringList{QStringLiteral("Company"), QStringLiteral("Contact Info"), QStringLiteral("IP Addresses"),
                                         QStringLiteral("Servers"), QStringLiteral("Proxies"), QStringLiteral("TTS"),
                                         QStringLiteral("LDAP Configuration"), QStringLiteral("Web Services"),
                                         QStringLiteral("Miscellaneous")}));
  Remote r(f.get());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(f->edCompanyName->text(), QStringLiteral("Example Company"));
  EXPECT_EQ(r.get("Domain"), QStringLiteral("example.com"));
  EXPECT_EQ(r.get("CallProgress"), QStringLiteral("1 | USA"));  // the later row with code 1
  EXPECT_EQ(f->cbCountry->currentText(), QStringLiteral("United States"));  // the stored text
  EXPECT_EQ(r.get("MainIP"), QStringLiteral("10.1.2.3"));
  EXPECT_EQ(r.get("RTPIP"), QStringLiteral("10.1.2.4"));
  EXPECT_EQ(r.get("DefGateaway"), QStringLiteral("10.1.2.1"));
  EXPECT_EQ(r.get("GetApplyStatus"), QStringLiteral("False"));
  // An unknown field does not fail loudly: the wrapper answers this fixed text as the value. A
  // misspelt field name in a test would therefore read as a strange value and not as an error.
  EXPECT_EQ(r.get("NoSuchField"), QStringLiteral("Error!!!"));
  EXPECT_EQ(f->bCloseCancel->text(), QStringLiteral("&Close"));
  // Asks the wrapper whether a row of the ports table holds a text in the named column. A column
  // that does not exist answers false, just as a text that is not found, as the last of the four
  // calls shows.
  auto portFind = [&](const char* column, const char* text) {
    // SetParams takes the address of the request, so the request has to exist until UTCTableFind
    // has returned. Keeping both calls in one lambda makes sure of that.
    TUTCRequest q = Remote::make(utc_table_find, "ExternalPortsGrid", column, text);
    r.wrapper->SetParams(&q);
    return r.wrapper->UTCTableFind();
  };
  EXPECT_TRUE(portFind("Application", "SIP"));
  EXPECT_TRUE(portFind("IPAddress", "127.0.0.220"));
  EXPECT_FALSE(portFind("Application", "Telnet"));
  EXPECT_FALSE(portFind("NoColumn", "SIP"));
  EXPECT_TRUE(f->ExtIPEnabled());
  // The picture is taken of the window as it stands, so the order of the steps is part of the
  // check. Nothing has been edited up to here, and the button still reads "&Close" in it.
  compareScreen(f.get(), QStringLiteral("SystemSettingsCompany"));
  EXPECT_EQ(r.command("IPAddress"), 0);
  compareScreen(f.get(), QStringLiteral("SystemSettingsAddresses"));
  EXPECT_EQ(r.command("Servers"), 0);
  compareScreen(f.get(), QStringLiteral("SystemSettingsServers"));
  f->PageSettings->setCurrentWidget(f->tshContactInfo);
  compareScreen(f.get(), QStringLiteral("SystemSettingsContact"));
  f->PageSettings->setCurrentWidget(f->tshLDAP);
  // The server row is added after the other pictures were taken. From here on the window counts as
  // edited, which also changes its buttons.
  f->aAddServerExecute();
  TUTCGenericWrapper::PvGridSetText(f->pvgServers, 1, 0, QStringLiteral("ldap.example.org"));
  compareScreen(f.get(), QStringLiteral("SystemSettingsLDAP"));
}

// A full round trip: values are set through the wrapper, applied, read back from the settings
// modules and from the system, and finally shown by a second window. An error in loading and an
// equal error in saving could hide each other, which the separate reading rules out.
TEST_F(SystemSettingsWindow, EditedThroughTheWrapperAppliedAndReadBack) {
  auto f = open();
  Remote r(f.get());
  ASSERT_TRUE(r.set("CompanyName", QStringLiteral("Velm Test Works")));
  ASSERT_TRUE(r.set("Domain", QStringLiteral("works.example.org")));
  ASSERT_TRUE(r.set("MainPhoneNumber", QStringLiteral("+15550199")));
  ASSERT_TRUE(r.set("DNSPrimary", QStringLiteral("10.1.2.53")));
  ASSERT_TRUE(r.set("DNSSecondary", QStringLiteral("10.1.2.54")));
  // The sub-directory is typed in small letters and comes back in capitals below. The edit
  // converts it, so the stored name is the converted one.
  f->edConfigSubdir->setText(QStringLiteral("devcfg77"));
  EXPECT_EQ(r.get("GetApplyStatus"), QStringLiteral("True"));
  EXPECT_EQ(f->bCloseCancel->text(), QStringLiteral("&Cancel"));
  // The number of restarts is read just before Apply. Taking it earlier would let a restart caused
  // by an earlier step hide one caused by this one.
  const std::int64_t before = restarts();
  EXPECT_EQ(r.command("Apply"), 0);
  EXPECT_TRUE(f->LastSaveSucceeded());
  EXPECT_EQ(restarts(), before);  // nothing here needs a restart
  EXPECT_EQ(r.get("GetApplyStatus"), QStringLiteral("False"));
  SettingsModule().RefreshAll();
  EXPECT_EQ(SettingsModule().company_addr()->CompanyName, QStringLiteral("Velm Test Works"));
  EXPECT_EQ(SettingsModule().company_addr()->DomainName, QStringLiteral("works.example.org"));
  EXPECT_EQ(SettingsModule().company_addr()->MainPhoneNum, QStringLiteral("+15550199"));
  EXPECT_EQ(SettingsModule().sip()->ConfigSubdir, QStringLiteral("DEVCFG77"));
  // The DNS servers are asked from the system directly, since they are stored by a call of their
  // own and not by the settings modules that were refreshed above.
  IPC_SC::t_dns_servers dns{};
  SYS_GetDNSServers(&dns);
  EXPECT_EQ(dns.DNS_SERV_1, ip4("10.1.2.53"));
  EXPECT_EQ(dns.DNS_SERV_2, ip4("10.1.2.54"));
  // The second window is opened while the first one still exists. It has to load its own data, so
  // it shows whether the stored values alone are enough to fill the fields.
  auto again = open();
  EXPECT_EQ(again->edCompanyName->text(), QStringLiteral("Velm Test Works"));
  EXPECT_EQ(Remote(again.get()).get("DNSPrimary"), QStringLiteral("10.1.2.53"));
}

// An internal address the window offers, chosen with the keyboard, is stored (after the restart
// question) and the system restarts.
TEST_F(SystemSettingsWindow, AnOfferedInternalAddressIsStored) {
  auto f = open();
  // The index is looked up by text, so the test does not depend on the position of the entry. A
  // missing entry answers -1 and stops the test before the key loops, which would otherwise run
  // towards an index that does not exist.
  const int internal = f->cbInternalIP->findText(QStringLiteral("10.0.0.1"));
  ASSERT_GE(internal, 0);
  // If the wanted entry is already the current one, no key press would change anything and the
  // window would not notice a choice. Stepping away first makes the loops below produce a real
  // change.
  if (f->cbInternalIP->currentIndex() == internal) QTest::keyClick(f->cbInternalIP, Qt::Key_Up);
  while (f->cbInternalIP->currentIndex() < internal) QTest::keyClick(f->cbInternalIP, Qt::Key_Down);
  while (f->cbInternalIP->currentIndex() > internal) QTest::keyClick(f->cbInternalIP, Qt::Key_Up);
  // The list only offers addresses. The choice is copied into the address editor beside it, and
  // this editor holds the value that is shown again by the next window.
  EXPECT_EQ(f->ipedInternalIP->Text(), QStringLiteral("10.0.0.1"));
  const std::int64_t before = restarts();
  // The watch is created before Apply, because the restart begins inside that call. Asking back()
  // afterwards tells whether the system returned.
  SystemRestartWatch restart(*system.sim);
  // The answer is queued before the command that asks the question. The dialog runs modally inside
  // Apply, so there is no moment between the two at which it could be answered.
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);  // the restart question
  EXPECT_EQ(Remote(f.get()).command("Apply"), 0);
  EXPECT_TRUE(f->LastSaveSucceeded()) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(restarts(), before + 1);
  ASSERT_TRUE(restart.back());
  // The program is connected again: the same window takes the next change.
  ASSERT_TRUE(f->isEnabled());
  f->PageSettings->setCurrentWidget(f->tshCompany);
  f->edCompanyName->selectAll();
  QTest::keyClicks(f->edCompanyName, QStringLiteral("After Restart Ltd"));
  ASSERT_TRUE(f->bApply->isEnabled());
  QTest::mouseClick(f->bApply, Qt::LeftButton);
  EXPECT_TRUE(f->LastSaveSucceeded()) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  // The second change is a company name, which needs no restart. The counter still stands at one
  // above the start, so neither a repeated question nor a leftover restart mark led to another
  // restart.
  EXPECT_EQ(restarts(), before + 1);
  SettingsModule().RefreshAll();
  EXPECT_EQ(SettingsModule().company_addr()->CompanyName, QStringLiteral("After Restart Ltd"));
  auto again = open();
  EXPECT_EQ(again->ipedInternalIP->Text(), QStringLiteral("10.0.0.1"));
}

// Opening the internal address list selects the entry equal to the address shown, none when the
// address is not offered; the call tones show their code and name in two columns; the wizard's
// page starts on its first page whenever it is shown.
TEST_F(SystemSettingsWindow, ListsPreselectDrawInColumnsAndShowingStartsOnTheFirstPage) {
  auto f = open();
  QComboBox* list = f->cbInternalIP;
  // The list holds the three networks in a fixed order, so the expected index also says which
  // entry was found. The third address lies in the network of the first entry but is not equal to
  // it, and gives -1: the match is on the whole address.
  const struct {
    const char* shown;
    int selected;
  } cases[] = {{"192.168.0.1", 1}, {"172.16.0.1", 0}, {"172.16.5.1", -1}, {"10.0.0.1", 2}};
  for (const auto& c : cases) {
    f->ipedInternalIP->SetText(QLatin1String(c.shown));
    // The list is first put on an entry other than the expected one. Otherwise an entry that was
    // already current would pass although opening the list did nothing.
    list->setCurrentIndex(c.selected == 0 ? 2 : 0);
    QTest::mouseClick(list, Qt::LeftButton);
    EXPECT_EQ(list->currentIndex(), c.selected) << c.shown;
    // The popup has to be closed before the next round, since the next click would close it and
    // not open it, and the handler that selects the entry would not run.
    list->hidePopup();
  }
  auto* tones = qobject_cast<VelmGrid::TColumnsComboBox*>(f->cbCallTones);
  ASSERT_NE(tones, nullptr);
  QImage canvas(400, 30, QImage::Format_RGB32);
  QPainter p(&canvas);
  // DrawItem answers the texts it drew, one for each column. "1 | USA" is split at the bar and the
  // blanks beside it stay, hence "1 " and " USA".
  EXPECT_EQ(tones->DrawItem(p, tones->currentIndex(), canvas.rect()), (QStringList{QStringLiteral("1 "), QStringLiteral(" USA")}));
  p.end();
  EXPECT_GT(tones->ColWidths(0), 0);

  // The window keeps its page when shown again (as a child window restored); the wizard's page
  // starts on the first page each time the wizard shows it.
  Remote r(f.get());
  // The page is changed first, so that a reset to the first page while the window is hidden and
  // shown again could be seen.
  ASSERT_EQ(r.command("Servers"), 0);
  f->hide();
  f->show();
  EXPECT_EQ(f->PageSettings->currentWidget(), f->tshServers);
  TInitialWizard wizard;
  auto* page = new TfrmSystemSettingsModal;
  wizard.AddForm(page);
  wizard.AddForm(new TInitialWizardFinalForm);
  page->show();
  QListWidget* pages = page->lbPages;
  // The click goes to the viewport, because that is the widget of a list that receives the mouse.
  // Item 3 stands for any page other than the first, and the ASSERT after it makes sure that the
  // page has really changed.
  QTest::mouseClick(pages->viewport(), Qt::LeftButton, {}, pages->visualItemRect(pages->item(3)).center());
  ASSERT_NE(page->PageSettings->currentWidget(), page->tshCompany);
  page->hide();
  page->show();
  EXPECT_EQ(page->PageSettings->currentWidget(), page->tshCompany);
  EXPECT_EQ(page->lbPages->currentRow(), 0);
  // Both hooks are replaced before the forms are closed, so leaving the wizard restarts nothing
  // and its exit question counts as confirmed.
  wizard.Restart = [] {};
  wizard.ExitConfirmed = [] { return true; };
  wizard.CloseAllForms();
}

// "&Discard Changes" in the restart question puts the stored call tones back and leaves the window
// unchanged; the external provisioning server without an address asks first, and No stores
// nothing.
TEST_F(SystemSettingsWindow, DiscardInTheRestartQuestionAndTheExternalTFTPQuestion) {
  auto f = open();
  Remote r(f.get());
  // New call tones are a change that needs a restart, so the Apply below has to ask. The value has
  // the "code | name" form of the list.
  ASSERT_TRUE(r.set("CallProgress", QStringLiteral("44 | UK")));
  ASSERT_TRUE(f->SettingsChanged());
  const std::int64_t before = restarts();
  // The script runs in place of the user while the dialog is open. It looks for the button by its
  // text and clicks it, so the button itself is tested and not just a result code.
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    for (QPushButton* b : d->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("&Discard Changes")) QTest::mouseClick(b, Qt::LeftButton);
    return int(QMessageBox::Cancel);  // not reached when the button closed it
  });
  EXPECT_EQ(r.command("Apply"), 0);
  EXPECT_FALSE(f->LastSaveSucceeded());
  // Discard reloads the stored settings into the window. The edit is gone and the window counts as
  // unchanged, so a second Apply would have nothing to do.
  EXPECT_EQ(r.get("CallProgress"), QStringLiteral("1 | USA"));
  EXPECT_FALSE(f->SettingsChanged());
  EXPECT_EQ(restarts(), before);
  SettingsModule().RefreshAll();
  EXPECT_EQ(SettingsModule().local_settings()->CountryCode, 1);

  // In the tests that create this object the message boxes are looked up in DialogRunner::Asked
  // and answered through PushAnswer. In the other tests they are found in SuppressedMessages.
  ShownMessageBoxes shown;
  // Clears what the first half of the test left behind, so that the count of asked dialogs below
  // covers this Apply alone.
  qtvcl::DialogRunner::ClearScript();
  ASSERT_EQ(r.command("TFTPExternal"), 0);
  ASSERT_TRUE(f->SettingsChanged());
  const QString question = QStringLiteral(
      "You have selected to use external TFTP server, but its parameters are not set properly. Do you want to set them now?");
  qtvcl::DialogRunner::PushAnswer(QMessageBox::No);
  EXPECT_EQ(r.command("Apply"), 0);
  ASSERT_EQ(qtvcl::DialogRunner::Asked().size(), 1) << qtvcl::DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  // An entry of Asked can have something in front of the text, so the end is compared. The same
  // holds for the other places that look at Asked.
  EXPECT_TRUE(qtvcl::DialogRunner::Asked()[0].endsWith(question));
  EXPECT_FALSE(f->LastSaveSucceeded());
  // The refusal keeps the edit: the choice of the external server is still there, and the
  // administrator can fill in its address. The stored setting is read afterwards to see that the
  // refusal came before anything was written.
  EXPECT_TRUE(f->SettingsChanged());
  SettingsModule().RefreshAll();
  EXPECT_TRUE(SettingsModule().tftp()->internal_server);
  EXPECT_EQ(restarts(), before);
}

// The wizard's page neither takes the window's stored placement nor stores its own over it.
TEST_F(SystemSettingsWindow, TheWizardPageKeepsNoPlacement) {
  {
    // The size is unlike the one that open() sets, so it can come from nowhere but this block. The
    // unique_ptr destroys the window at the end of the block, and that is when the placement is
    // stored.
    auto f = open();
    f->resize(910, 610);
  }  // the window stores its placement
  {
    TInitialWizard wizard;
    auto* page = new TfrmSystemSettingsModal;
    wizard.AddForm(page);
    wizard.AddForm(new TInitialWizardFinalForm);
    EXPECT_NE(page->size(), QSize(910, 610)) << "the window's placement taken";
    // The page gets a third size before it is closed. If it stored a placement under the window's
    // name, the last check would find 700 by 500 and not the size of the window.
    page->resize(700, 500);
    wizard.Restart = [] {};
    wizard.ExitConfirmed = [] { return true; };
    wizard.CloseAllForms();
  }
  auto again = open();
  // open() has just resized the window, so the stored placement is read again explicitly. Only
  // after that does the size tell what was stored.
  ReadFormPlacement(again.get(), false);
  EXPECT_EQ(again->size(), QSize(910, 610)) << "the page's size stored over the window's";
}

TEST_F(SystemSettingsWindow, RefusedInputsShowTheirMessageAndSaveNothing) {
  // Each entry makes one input wrong and names the start of the message expected. An empty text
  // for the message matches any message, since each text starts with it; the billing entry uses
  // that because its text comes from the host check.
  struct Case {
    std::function<void(TfrmSystemSettings&)> edit;
    const char* message;  // a prefix of the message shown
  } cases[] = {
      {[](TfrmSystemSettings& f) { f.edCompanyName->setText(QStringLiteral("  ")); }, "Company Name is empty"},
      {[](TfrmSystemSettings& f) { f.edDefaultDomain->setText(QStringLiteral("bad domain")); }, "Invalid Default Domain: "},
      {[](TfrmSystemSettings& f) { f.ipedExternalDefGateway->SetText(QStringLiteral("10.1.2.3")); },
       "Default Gateway must not be the same as the Main IP address"},
      {[](TfrmSystemSettings& f) { f.ipedExternalIP_RTP->SetText(QStringLiteral("10.1.3.4")); },
       "RTP IP must be on the same network as the main IP"},
      {[](TfrmSystemSettings& f) { f.ipedInternalIP->SetText(QStringLiteral("10.1.2.200")); },
       "Internal IP can not be in the same subnet as the main IP address"},
      // On a system 0.0.0.0 is left to the address rules.
      {[](TfrmSystemSettings& f) { f.ipedExternalIP->SetText(QStringLiteral("0.0.0.0")); }, "Error in Main IP Address: "},
      {[](TfrmSystemSettings& f) {
         f.frameCDRSettings->chbEnabled->setChecked(true);
         f.frameCDRSettings->edAddress->clear();
       },
       ""},
  };
  for (const Case& c : cases) {
    auto f = open();
    c.edit(*f);
    // A valid edit is made beside the wrong one. The city has to keep its stored value at the end,
    // which shows that a refused Apply stores nothing at all, not even the fields that were right.
    f->edCity->setText(QStringLiteral("Changed City"));
    const int shown = SuppressedMessages().size();
    EXPECT_EQ(Remote(f.get()).command("Apply"), 0) << c.message;
    EXPECT_FALSE(f->LastSaveSucceeded()) << c.message;
    // Exactly one message may appear. The checks stop at the first failure, so the administrator
    // is not shown a chain of boxes for one mistake.
    ASSERT_EQ(SuppressedMessages().size(), shown + 1) << c.message;
    EXPECT_TRUE(SuppressedMessages().back().startsWith(QLatin1String(c.message))) << SuppressedMessages().back().toStdString();
    EXPECT_TRUE(f->SettingsChanged()) << c.message;  // the edits stay
    SettingsModule().RefreshAll();
    EXPECT_EQ(SettingsModule().company_addr()->City, QStringLiteral("Springfield")) << c.message;
  }
}

TEST_F(SystemSettingsWindow, CallTonesAskForTheRestartWhichFollowsTheSave) {
  auto f = open();
  Remote r(f.get());
  // Choosing call tones also fills the country code and the default codec. 852 gives "U-law" and
  // 44 gives "A-law", the same choice that CodecForDiallingCode makes.
  ASSERT_TRUE(r.set("CallProgress", QStringLiteral("852 | HongKong")));
  EXPECT_EQ(f->edCountryCode->text(), QStringLiteral("852"));
  EXPECT_EQ(f->cbDefaultCodec->currentText(), QStringLiteral("U-law"));
  ASSERT_TRUE(r.set("CallProgress", QStringLiteral("44 | UK")));
  EXPECT_EQ(f->cbDefaultCodec->currentText(), QStringLiteral("A-law"));
  const std::int64_t before = restarts();
  // Cancel: nothing stored, the edits stay.
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Cancel);
  EXPECT_EQ(r.command("Apply"), 0);
  // The reason is kept by the window and can be read after the question is closed. It is the text
  // that the question gives to the administrator.
  EXPECT_EQ(f->RebootReasonText(), QStringLiteral("call progress tones"));
  EXPECT_FALSE(f->LastSaveSucceeded());
  EXPECT_TRUE(f->SettingsChanged());
  EXPECT_EQ(restarts(), before);
  SettingsModule().RefreshAll();
  EXPECT_EQ(SettingsModule().local_settings()->CountryCode, 1);
  // A failing commit (the restart consented): no restart, the window stays changed, and the DNS
  // servers typed meanwhile stay unwritten.
  ASSERT_TRUE(r.set("DNSPrimary", QStringLiteral("10.1.2.77")));
  // With this setting the simulated system fails the commit, although the checks passed and the
  // restart was agreed to. The value -1 further down switches the failure off again.
  ASSERT_TRUE(system.sim->configure("config_fail_after", "0"));
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);
  EXPECT_EQ(r.command("Apply"), 0);
  EXPECT_EQ(f->RebootReasonText(), QStringLiteral("call progress tones"));
  EXPECT_FALSE(f->LastSaveSucceeded());
  EXPECT_TRUE(f->SettingsChanged());
  EXPECT_EQ(r.get("GetApplyStatus"), QStringLiteral("True"));
  EXPECT_EQ(restarts(), before);
  {
    IPC_SC::t_dns_servers dns{};
    // Read from the system itself: the DNS servers are not part of the failed transaction, so
    // their absence shows that the window writes them after a successful commit only.
    SYS_GetDNSServers(&dns);
    EXPECT_NE(dns.DNS_SERV_1, ip4("10.1.2.77"));
  }
  ASSERT_TRUE(system.sim->configure("config_fail_after", "-1"));
  // Stored, then the restart.
  SystemRestartWatch restart(*system.sim);
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);
  EXPECT_EQ(r.command("Apply"), 0);
  EXPECT_TRUE(f->LastSaveSucceeded()) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(restarts(), before + 1);
  ASSERT_TRUE(restart.back());
  SettingsModule().RefreshAll();
  EXPECT_EQ(SettingsModule().local_settings()->CountryCode, 44);
  EXPECT_EQ(SettingsModule().local_settings()->UserCountryCode, 44);
  // The codec is stored as the index that was chosen for code 44, although nobody touched the
  // codec list. The derived value is saved like one that was picked by hand.
  EXPECT_EQ(int(SettingsModule().local_settings()->def_codec), 1);
}

TEST_F(SystemSettingsWindow, OpensFirstShowingItsColumnsWhole) {
  // The helper opens the window by its registered name, so no call of open() precedes it; that one
  // would resize the window. Only the picture's name and directory are given.
  firstopen::ExpectWholeAtFirstOpen(QStringLiteral("TfrmSystemSettings"), QStringLiteral(VELM_SCREENS_DIR),
                                    QStringLiteral("system-settings-first-open"));
}

TEST_F(SystemSettingsWindow, CompanyPageEdgeCases) {
  auto f = open();
  Remote r(f.get());
  // The country code edit: a text that is no number becomes "1" on leaving.
  ASSERT_TRUE(r.set("CountryCode", QString()));
  EXPECT_EQ(f->edCountryCode->text(), QStringLiteral("1"));
  // USA shows the state list.
  EXPECT_TRUE(r.set("Country", QStringLiteral("USA")));
  EXPECT_FALSE(f->cbStates->isHidden());
  EXPECT_TRUE(f->edState->isHidden());
  EXPECT_TRUE(r.set("State", QStringLiteral("Ohio")));
  // The choice from the list is copied into the free text edit although that edit is hidden. Code
  // that reads the state can therefore use this edit whichever control is shown.
  EXPECT_EQ(f->edState->text(), QStringLiteral("Ohio"));
  // A country that is no item still answers true and runs the change handler.
  EXPECT_TRUE(r.set("Country", QStringLiteral("Atlantis")));
  EXPECT_TRUE(f->cbStates->isHidden());
  // The short sub-directory warning.
  f->edConfigSubdir->setText(QStringLiteral("ABCDEF"));
  EXPECT_TRUE(f->lblShortDir->isHidden());
  f->edConfigSubdir->setText(QStringLiteral("ABCDE"));
  EXPECT_FALSE(f->lblShortDir->isHidden());
  // The capitals are made for a text set by the program as well, not just for typed keys.
  f->edConfigSubdir->setText(QStringLiteral("abc"));
  EXPECT_EQ(f->edConfigSubdir->text(), QStringLiteral("ABC"));
  // Japan was not loaded: choosing it and leaving it never calls the hook.
  EXPECT_TRUE(r.set("Country", QStringLiteral("Japan")));
  EXPECT_TRUE(r.set("Country", QStringLiteral("Germany")));
  // The flag is about leaving Japan as the stored country. Passing through it during editing
  // changes nothing on the system, so the flag stays off.
  EXPECT_FALSE(f->NeedRemJapanSettings());
}

// Typing into "Country or region" drops down the countries that start with the text (in any
// case); the one taken with the keyboard selects its call progress tones and country code.
TEST_F(SystemSettingsWindow, TypingACountryDropsDownItsMatches) {
  auto f = open();
  f->activateWindow();
  f->cbCountry->setFocus();
  // The text is selected so that the first key replaces it. The stored country would otherwise
  // stay in front of the typed letters and no country would match.
  f->cbCountry->lineEdit()->selectAll();
  QTest::keyClicks(f->cbCountry->lineEdit(), QStringLiteral("ger"));
  // The popup belongs to the completer and not to the combo box. It is a separate widget, and the
  // keys that choose an entry have to be sent to it.
  QAbstractItemView* popup = f->cbCountry->completer()->popup();
  ASSERT_TRUE(wait_for([&] {
    QCoreApplication::processEvents();
    return popup->isVisible();
  }, 5000));
  // One row is expected because a single country name starts with "ger", whatever the case. A
  // completer that looks for the letters anywhere in a name could offer more entries.
  ASSERT_EQ(popup->model()->rowCount(), 1);
  EXPECT_EQ(popup->model()->index(0, 0).data().toString(), QStringLiteral("Germany"));
  QTest::keyClick(popup, Qt::Key_Down);
  QTest::keyClick(popup, Qt::Key_Return);
  EXPECT_FALSE(popup->isVisible());
  EXPECT_EQ(f->cbCountry->currentText(), QStringLiteral("Germany"));
  // Taking the entry with the keyboard has to do the same as picking it from the list: the tones
  // and the country code follow, and the window counts as changed.
  EXPECT_EQ(f->cbCallTones->currentText(), QStringLiteral("49 | Germany"));
  EXPECT_EQ(f->edCountryCode->text(), QStringLiteral("49"));
  EXPECT_TRUE(f->bApply->isEnabled());
}

// A top-level window that keeps the country numbers announced to it.
class CountryListener : public QWidget {
public:
  // The numbers are collected and not just counted, so that the test can compare both how often
  // the message came and which number it carried.
  std::vector<qintptr> countries;

protected:
  // Messages of the program arrive as Qt events of a registered type. The number of message 2341
  // is kept, each other bus message is swallowed, and ordinary Qt events go on to the base class,
  // without which the widget would not work.
  bool event(QEvent* e) override {
    if (e->type() == qtvcl::BusMessageEvent::EventType()) {
      const auto& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
      if (m.Msg == 2341) countries.push_back(m.WParam);  // the country changed
      return true;
    }
    return QWidget::event(e);
  }
};

// A save that changes the country tells every window the new country number, once.
TEST_F(SystemSettingsWindow, AStoredCountryChangeIsAnnouncedToEveryWindow) {
  // The listener is created before the window and lives until the end of the test, so it is
  // present when the save announces the change.
  CountryListener listener;
  auto f = open();
  Remote r(f.get());
  const std::int32_t before = SettingsModule().local_settings()->CountryKey;
  ASSERT_TRUE(r.set("Country", QStringLiteral("Germany")));
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);  // the restart the call tones need
  EXPECT_EQ(r.command("Apply"), 0);
  ASSERT_TRUE(f->LastSaveSucceeded()) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  // The announcement is delivered by the event loop and not by the Apply call, so events are
  // processed until it arrives. Three seconds limit the wait if it does not come.
  QElapsedTimer waited;
  waited.start();
  while (listener.countries.empty() && waited.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  SettingsModule().RefreshAll();
  const std::int32_t now = SettingsModule().local_settings()->CountryKey;
  EXPECT_NE(now, before);
  ASSERT_EQ(listener.countries.size(), 1u);
  // The announced value is compared with the stored one, read after a refresh. A window that
  // reacts to the message can thus use the number without asking the system.
  EXPECT_EQ(listener.countries[0], now);
  // One more round of events gives a second announcement the chance to arrive before the count is
  // checked again.
  QCoreApplication::processEvents();
  EXPECT_EQ(listener.countries.size(), 1u) << "announced once";
}

TEST_F(SystemSettingsWindow, LeavingTheLoadedJapanCallsItsHook) {
  // Japan has to be stored before the window opens, because the hook depends on the country that
  // was loaded. The country number and the dialling code are separate fields and are set together.
  std::unique_ptr<TLocalSettings> l(SettingsModule().Clone_local_settings());
  l->CountryKey = kCountryJapan;
  l->CountryCode = 81;
  {
    TransactionDescription t = StartTransaction();
    SettingsModule().QueueForUpdate(t, {l.get()});
    CommitTransaction();
  }
  SettingsModule().RefreshAll();
  auto f = open();
  // Row 31 is Japan's place in the country table, and the combo box shows the table in its own
  // order. The index is therefore the row and not the country number kept in the item.
  EXPECT_EQ(f->cbCountry->currentIndex(), 31);
  EXPECT_EQ(f->cbCallTones->currentText(), QStringLiteral("81 | Japan"));
  Remote r(f.get());
  EXPECT_TRUE(r.set("Country", QStringLiteral("Germany")));
  EXPECT_EQ(f->cbCallTones->currentText(), QStringLiteral("49 | Germany"));
  EXPECT_EQ(f->cbDefaultCodec->currentText(), QStringLiteral("A-law"));
  // Leaving the loaded country sets the mark at once, before anything is stored. Choosing Japan
  // again does not take it back.
  EXPECT_TRUE(f->NeedRemJapanSettings());
  EXPECT_TRUE(r.set("Country", QStringLiteral("Japan")));
  EXPECT_TRUE(f->NeedRemJapanSettings());  // stays until Apply
  // The country code is written back explicitly, so the Apply below stores the code that was there
  // at the start.
  f->edCountryCode->setText(QStringLiteral("81"));
  EXPECT_EQ(r.command("Apply"), 0);
  EXPECT_TRUE(f->LastSaveSucceeded());
}

// The system answers as a simulator or as a real system, asked as the program's start-up asks;
// the answer is forgotten afterwards.
struct SimulatorMode {
  // The setting has to be in place before the cache is cleared. Cleared first, the cache could be
  // filled again with the old answer before the system was told its new role.
  SimulatorMode(Velmsim& sim, bool simulator) {
    sim.configure("simulator", simulator ? "1" : "0");
    InstallLibrarySystemControllerCalls();
    ResetSimulatorCache();
  }
  // Only the cached answer is dropped at the end. The simulated system keeps the role it was
  // given, and a later object of this type sets its own.
  ~SimulatorMode() { ResetSimulatorCache(); }
};

// Outside console mode the addresses are edited only by the "Administrator" account or on a
// simulator: another administrator with every right sees both groups disabled with the reason in
// their titles, and Apply leaves the system's addresses as they are.
TEST_F(SystemSettingsWindow, OnlyTheAdministratorAccountEditsTheAddresses) {
  // The account gets profile 1, as the "Administrator" account does in SetUp. The two logins
  // therefore differ in name and not in rights, and the name alone decides about the addresses.
  ASSERT_TRUE(system.sim->login().add_admin("installer", kSysPassword, 1));
  // A second login needs a fresh start: the old connection and the global classes built on it go
  // first, then the classes and lists are made again for the new account. The same sequence
  // appears wherever a test changes the account.
  disconnect_from_velm();
  FreeGlobalClasses();
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.220"), QStringLiteral("installer"), QLatin1String(kSysPassword)));
  InitGlobalClasses();
  LoadCentralLists();
  TKDBModulesList::Get().RefreshAll(true);
  const struct {
    bool simulator;
    const char* suffix;
  } cases[] = {{false, " (change to console mode to enable)"}, {true, ""}};
  for (const auto& c : cases) {
    // The mode is set before the window is opened, because the window decides about the address
    // groups when it loads.
    SimulatorMode mode(*system.sim, c.simulator);
    auto f = open();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("System Settings")) << c.simulator;
    EXPECT_EQ(f->ExtIPEnabled(), c.simulator);
    EXPECT_EQ(f->gbEthernet->isEnabled(), c.simulator);
    EXPECT_EQ(f->gbInternal->isEnabled(), c.simulator);
    EXPECT_EQ(f->gbEthernet->title(), QStringLiteral("Ethernet LAN") + QLatin1String(c.suffix));
    EXPECT_EQ(f->gbInternal->title(), QStringLiteral("Internal") + QLatin1String(c.suffix));
    // The rest of the loop body is about the locked window. On the simulator the groups are
    // enabled, and editing them is covered by other tests.
    if (c.simulator) continue;
    // The company name is still edited and stored; the addresses are not touched.
    Remote r(f.get());
    ASSERT_TRUE(r.command("IPAddress") == 0);
    // A key is sent to the disabled editor on purpose. The address must not change, so the group
    // box locks the editor and does not just look locked.
    QTest::keyClicks(f->ipedExternalIP, QStringLiteral("7"));
    EXPECT_EQ(r.get("MainIP"), QStringLiteral("10.1.2.3"));
    ASSERT_TRUE(r.set("CompanyName", QStringLiteral("Installer Works")));
    const std::int64_t before = restarts();
    EXPECT_EQ(r.command("Apply"), 0);
    EXPECT_TRUE(f->LastSaveSucceeded());
    EXPECT_EQ(restarts(), before);
    IpDefaults d{};
    // The address is read from the system and not from the window. Saving the company name must
    // not write the addresses again, not even with their old values, as the restart count just
    // before also shows.
    GetSystemExternalIP(d);
    EXPECT_EQ(d.ip, ip4("10.1.2.3"));
    SettingsModule().RefreshAll();
    EXPECT_EQ(SettingsModule().company_addr()->CompanyName, QStringLiteral("Installer Works"));
  }
}

// On a simulator 0.0.0.0 is refused for the internal, main and RTP addresses and the gateway, on
// their page with the editor focused; on a system a gateway of 0.0.0.0 is none and passes.
TEST_F(SystemSettingsWindow, ZeroAddressesAreRefusedOnASimulatorOnly) {
  {
    SimulatorMode mode(*system.sim, true);
    // The table holds pointers to members, so the same code can pick a different editor in a newly
    // opened window for each entry.
    const struct {
      VelmGrid::TCustomVelmIPAddress* TfrmSystemSettings::*field;
      const char* message;
    } cases[] = {{&TfrmSystemSettings::ipedInternalIP, "Invalid Internal IP Address"},
                 {&TfrmSystemSettings::ipedExternalIP, "Invalid Main IP Address"},
                 {&TfrmSystemSettings::ipedExternalIP_RTP, "Invalid RTP IP Address"},
                 {&TfrmSystemSettings::ipedExternalDefGateway, "Invalid Default Gateway"}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.message);
      auto f = open();
      f->activateWindow();
      // Focus is part of the check, and Qt gives focus only within the active window. Without
      // these calls the last check of the loop could fail for a reason that has nothing to do with
      // the window.
      QApplication::setActiveWindow(f.get());
      VelmGrid::TCustomVelmIPAddress* edit = (*f).*c.field;
      if (!edit->isEnabled()) continue;  // the RTP address only where the model has one
      // The test starts on the Company page. The refusal has to bring the Addresses page to the
      // front by itself, and starting there would hide a missing switch.
      f->PageSettings->setCurrentWidget(f->tshCompany);
      edit->SetText(QStringLiteral("0.0.0.0"));
      f->edCity->setText(QStringLiteral("Changed City"));
      const int shown = SuppressedMessages().size();
      EXPECT_EQ(Remote(f.get()).command("Apply"), 0);
      EXPECT_FALSE(f->LastSaveSucceeded());
      ASSERT_EQ(SuppressedMessages().size(), shown + 1);
      EXPECT_EQ(SuppressedMessages().back(), QLatin1String(c.message));
      EXPECT_EQ(f->PageSettings->currentWidget(), f->tshAddresses);
      // The address editor is made of parts, so the focus may be on the editor or on a widget
      // inside it. Both count.
      EXPECT_TRUE(edit->hasFocus() || edit->isAncestorOf(QApplication::focusWidget()));
    }
  }
  SimulatorMode real(*system.sim, false);
  auto f = open();
  f->ipedExternalDefGateway->SetText(QStringLiteral("0.0.0.0"));
  qtvcl::DialogRunner::ClearScript();
  // The question is cancelled because reaching it is enough: it comes after all checks. Its reason
  // then proves that the gateway of zero was accepted.
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Cancel);  // the restart the new address needs
  const int shown = SuppressedMessages().size();
  EXPECT_EQ(Remote(f.get()).command("Apply"), 0);
  EXPECT_EQ(SuppressedMessages().size(), shown) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(f->RebootReasonText(), QStringLiteral("external IP")) << "every check passed";
}

// An entry reached on several addresses has a row as many rows high, its addresses wrapped one
// under the other in their cell; the other cells stay on one line, vertically centred.
TEST_F(SystemSettingsWindow, ThePortsGridWrapsTheAddressesOfAnEntry) {
  IPC_SC::t_velm_srv_address_list l;
  IPC_SC::t_velm_srv_address_list_Construct(&l);
  // The records point into these arrays on the stack. The list is therefore not given to the
  // library's free function, which would try to release memory that was not allocated for it.
  t_ip_address one[1]{}, three[3]{};
  one[0].version = 4;
  one[0].ip4 = ip4("127.0.0.220");
  const char* rtp[3] = {"192.168.100.101", "192.168.100.102", "192.168.100.103"};
  for (int i = 0; i < 3; ++i) {
    three[i].version = 4;
    three[i].ip4 = ip4(rtp[i]);
  }
  // Each service gets the one address except RTP, which gets three. The two kinds of row can then
  // be compared in the same grid.
  for (int i = 0; i < IPC_SC::VELM_SRV_TOTAL; ++i) {
    l.srv_addresses[i].addr.len = i == IPC_SC::VELM_SRV_RTP ? 3 : 1;
    l.srv_addresses[i].addr.val = i == IPC_SC::VELM_SRV_RTP ? three : one;
  }
  // The list is handed to the simulated system in its encoded form before the window opens. The
  // window reads it while loading, so a later change would not be seen here.
  system.sim->control().set_record("srv_addresses", IPC_SC::xdr_t_velm_srv_address_list, l);
  auto f = open();
  f->PageSettings->setCurrentWidget(f->tshAddresses);
  QApplication::processEvents();
  VelmGrid::TStringGrid* g = f->dgExtPorts;
  int rtpRow = -1, sipRow = -1;
  // Row 0 is the header, so the search begins at 1. The SIP service can have several rows, and the
  // first one is kept. A row that was not found stays at -1 and stops the test.
  for (int row = 1; row < g->RowCount(); ++row) {
    if (g->Cells(0, row) == QLatin1String("RTP")) rtpRow = row;
    if (g->Cells(0, row) == QLatin1String("SIP") && sipRow < 0) sipRow = row;
  }
  ASSERT_GT(rtpRow, 0);
  ASSERT_GT(sipRow, 0);
  // The cell's text is one line with commas; the line breaks exist in the drawing only. Code that
  // reads the cell, such as the remote table search, sees the addresses side by side.
  EXPECT_EQ(g->Cells(2, rtpRow), QStringLiteral("192.168.100.101, 192.168.100.102, 192.168.100.103"));
  EXPECT_EQ(g->RowHeights(rtpRow), 3 * g->DefaultRowHeight());
  const QImage shot = g->viewport()->grab().toImage();
  // The lines of text in a cell: runs of pixel rows holding dark pixels.
  auto lines = [&](int col, int row, int* middle) {
    const QRect r = g->CellRect(col, row).intersected(shot.rect());
    int count = 0, first = -1, last = -1;
    bool inLine = false;
    for (int y = r.top(); y <= r.bottom(); ++y) {
      bool ink = false;
      // A pixel darker than 110 on the grey scale of 0 to 255 counts as text. One such pixel is
      // enough for a row of pixels, so the inner loop stops at the first.
      for (int x = r.left(); x <= r.right() && !ink; ++x) ink = qGray(shot.pixel(x, y)) < 110;
      // A line of text begins where a row with dark pixels follows one without. Three addresses
      // under each other give three such changes, and text wrapped in the wrong place would give
      // another number.
      if (ink && !inLine) ++count;
      if (ink) {
        if (first < 0) first = y;
        last = y;
      }
      inLine = ink;
    }
    // The answer is how far the middle of the text lies from the middle of the cell. Text from row
    // 10 to row 40 in a cell centred on 24 gives 25 minus 24, so 1. A few pixels are allowed,
    // because letters do not fill their line evenly.
    if (middle) *middle = (first + last) / 2 - r.center().y();
    return count;
  };
  int offset = 0;
  EXPECT_EQ(lines(2, rtpRow, &offset), 3) << "one address a line";
  EXPECT_LE(std::abs(offset), 3) << "vertically centred";
  EXPECT_EQ(lines(0, rtpRow, &offset), 1);
  EXPECT_LE(std::abs(offset), 3);
  EXPECT_EQ(lines(2, sipRow, nullptr), 1);
}

// Entering the "Security" cell drops its list down; a choice from the list ends the edit at once
// and the port follows it.
TEST_F(SystemSettingsWindow, TheSecurityListDropsDownAndAChoiceEndsTheEdit) {
  auto f = open();
  f->PageSettings->setCurrentWidget(f->tshLDAP);
  VelmGrid::TVedavoGrid* g = f->pvgServers;
  f->aAddServer->trigger();
  ASSERT_EQ(g->DataRowCount(), 1);
  auto* cb = f->findChild<QComboBox*>(QStringLiteral("cbSecurity"));
  ASSERT_NE(cb, nullptr);
  // Two ways of counting columns meet here. The mouse helper takes the column's tag, where host is
  // 0, port 1, security 2 and timeout 3, while the wrapper's text functions count the status
  // column as 0 and so have host at 1 and security at 3.
  grid_input::Click(g, 2, g->GetRowData(0));  // "Security"
  grid_input::Key(g, Qt::Key_F2);
  ASSERT_TRUE(g->EditorMode());
  // The list is shown by an event after the editor opens, so the test waits for it. The keys that
  // follow go to the view of the list and would be lost if it were not yet visible.
  ASSERT_TRUE(QTest::qWaitFor([&] { return cb->view()->isVisible(); }, 3000)) << "the list drops down";
  QTest::keyClick(cb->view(), Qt::Key_Down);
  QTest::keyClick(cb->view(), Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !g->EditorMode(); }, 3000)) << "the choice ends the edit";
  EXPECT_FALSE(cb->isVisible());
  // The new value is read from the grid and not from the combo box. This shows that the choice was
  // stored in the row and that the port moved from its old standard value to 636.
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(g, 3, 0), QStringLiteral("SSL/TLS"));
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(g, 2, 0), QStringLiteral("636"));
  EXPECT_TRUE(f->IsSomethingChanged());
  // Entering again shows the list with the stored choice.
  grid_input::Key(g, Qt::Key_F2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return cb->view()->isVisible(); }, 3000));
  EXPECT_EQ(cb->currentText(), QStringLiteral("SSL/TLS"));
  // Escape closes the list without a choice. The stored protocol has to remain, so merely looking
  // at the list changes nothing.
  QTest::keyClick(cb->view(), Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !cb->view()->isVisible(); }, 3000));
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(g, 3, 0), QStringLiteral("SSL/TLS"));
}

TEST_F(SystemSettingsWindow, AReadOnlyAdministratorChangesNothing) {
  Sim_Login_Store& l = system.sim->login();
  // The profile is filled with one and the same character for all its entries, which makes an
  // account that may look but not change. The account and its profile have to exist before the
  // login below.
  ASSERT_TRUE(l.set_profile(3, "Viewers", std::string(80, '2')));
  ASSERT_TRUE(l.add_admin("viewer", kSysPassword, 3));
  disconnect_from_velm();
  FreeGlobalClasses();
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.220"), QStringLiteral("viewer"), QLatin1String(kSysPassword)));
  InitGlobalClasses();
  LoadCentralLists();
  TKDBModulesList::Get().RefreshAll(true);
  auto f = open();
  EXPECT_EQ(f->windowTitle(), QStringLiteral("System Settings (Read Only)"));
  EXPECT_FALSE(f->tshCompany->isEnabled());
  // setText works on a disabled edit, so the window is given a change that the user could not
  // make.
  f->edCompanyName->setText(QStringLiteral("Not Stored"));
  EXPECT_FALSE(f->bApply->isEnabled());
  // The method is called directly, past the disabled button. The right is checked inside it too,
  // so another route to it, such as the remote command, cannot store anything either.
  f->ApplyChanges();
  EXPECT_FALSE(f->LastSaveSucceeded());
  SettingsModule().RefreshAll();
  EXPECT_EQ(SettingsModule().company_addr()->CompanyName, QStringLiteral("Example Company"));
}

// The messages of other windows reach an open window: a stored location change shows the default
// location again, a reconnect reloads, a re-login re-applies the right, an installed language
// keeps the choice and the changed state.
constexpr std::uint32_t kMsgLanguageInstalledId = 2335;  // VELM_LANGUAGE_INSTALLED

TEST_F(SystemSettingsWindow, TheWindowFollowsTheMessagesItGets) {
  auto f = open();
  {
    // The locations are changed through their own module, as the Locations window does it. No
    // refresh is called here: the open window has to learn of the change from the message that
    // follows the commit.
    std::unique_ptr<KDB_CallRouting::TLocations> l(KDB_CallRouting::CallRoutingModule().Clone_locations());
    ASSERT_NE(l->DefaultLocation(), nullptr);
    l->DefaultLocation()->name = QStringLiteral("Head Office");
    l->DefaultLocation()->timezone = QStringLiteral("Europe/Berlin");
    TransactionDescription t = StartTransaction();
    KDB_CallRouting::CallRoutingModule().QueueForUpdate(t, {l.get()});
    CommitTransaction();
  }
  EXPECT_TRUE(wait_for([&] {
    QCoreApplication::processEvents();
    return f->edDefaultLocation->text() == QStringLiteral("Head Office");
  }, 5000)) << f->edDefaultLocation->text().toStdString();
  EXPECT_EQ(f->edDefaultTimeZone->text(), QStringLiteral("Europe/Berlin"));
  EXPECT_EQ(f->bCloseCancel->text(), QStringLiteral("&Close")) << "a stored change is no edit";

  ASSERT_GT(f->cbLanguage->count(), 0);
  // The chosen language is kept as the item's data and not as an index, because the list is filled
  // again and its order could differ afterwards.
  const QVariant language = f->cbLanguage->currentData();
  f->edCompanyName->setFocus();
  // The keys are appended to the stored name. The window is then in the edited state, which the
  // next message must not reset.
  QTest::keyClicks(f->edCompanyName, QStringLiteral(" Ltd"));
  ASSERT_TRUE(f->bApply->isEnabled());
  NotifyAllFormsSend(kMsgLanguageInstalledId, 0, 0);
  EXPECT_EQ(f->cbLanguage->currentData(), language);
  EXPECT_TRUE(f->bApply->isEnabled()) << "the edit still counts";
  EXPECT_EQ(f->edCompanyName->text(), QStringLiteral("Example Company Ltd"));

  // After a reconnect the window loads everything again, and unlike the language message this
  // drops the edits. The appended text is gone and Apply is off.
  NotifyAllFormsSend(VELM_ADMIN_DISPATH_RECONNECT, 0, 0);
  EXPECT_EQ(f->edCompanyName->text(), QStringLiteral("Example Company"));
  EXPECT_FALSE(f->bApply->isEnabled());
  NotifyAllFormsSend(kMsgLanguageInstalledId, 0, 0);
  EXPECT_FALSE(f->bApply->isEnabled()) << "a refilled list is no edit";
  EXPECT_EQ(f->cbLanguage->currentData(), language);

  // The reference goes to the live rights of the logged-in account. Changing an entry has no
  // effect on an open window until the re-login message makes it look again.
  TLoggedAdminProfile& profile = Globals().CurrLogUsrAdminProfile;
  const AdminAccessType before = profile.Rights[23];
  profile.Rights[23] = aatView;
  NotifyAllFormsSend(VELM_ADMIN_RELOGIN, 0, 0);
  EXPECT_EQ(f->windowTitle(), QStringLiteral("System Settings (Read Only)"));
  EXPECT_FALSE(f->tshCompany->isEnabled());
  // The right is put back before the next step, so that the checks on the address groups start
  // from an editable window.
  profile.Rights[23] = before;
  NotifyAllFormsSend(VELM_ADMIN_RELOGIN, 0, 0);
  EXPECT_EQ(f->windowTitle(), QStringLiteral("System Settings"));
  EXPECT_TRUE(f->tshCompany->isEnabled());
  // A new login of another account takes the address groups away; "Administrator" gives them back.
  ASSERT_TRUE(f->gbEthernet->isEnabled());
  const QString login = Globals().CurrAdminLogin;
  // Only the name of the account is changed and its rights stay. The address groups are locked by
  // this alone, which is the rule for real hardware outside console mode.
  Globals().CurrAdminLogin = QStringLiteral("installer");
  NotifyAllFormsSend(VELM_ADMIN_RELOGIN, 0, 0);
  EXPECT_FALSE(f->gbEthernet->isEnabled());
  EXPECT_FALSE(f->gbInternal->isEnabled());
  EXPECT_EQ(f->gbEthernet->title(), QStringLiteral("Ethernet LAN (change to console mode to enable)"));
  // Giving the name back and sending the message again has to restore the title as well, without
  // the added reason.
  Globals().CurrAdminLogin = login;
  NotifyAllFormsSend(VELM_ADMIN_RELOGIN, 0, 0);
  EXPECT_TRUE(f->gbEthernet->isEnabled());
  EXPECT_EQ(f->gbEthernet->title(), QStringLiteral("Ethernet LAN"));
}

// The contact and billing frames inside the window, typed into and clicked: each edit marks the
// window changed, Apply stores both; a ticked receiver without an address is refused with the host
// check's text and nothing of it is stored.
TEST_F(SystemSettingsWindow, TheContactAndBillingFramesAreTypedIntoAndStored) {
  auto f = open();
  // Finds a page by its name in the list and clicks it. The names are indented by two blanks in
  // the list, so they are added before the exact search.
  auto showPage = [&](const char* name) {
    const QList<QListWidgetItem*> items = f->lbPages->findItems(QStringLiteral("  ") + QLatin1String(name), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << name;
    QTest::mouseClick(f->lbPages->viewport(), Qt::LeftButton, {}, f->lbPages->visualItemRect(items[0]).center());
  };
  // Replaces a text the way a user does: all is selected, removed and typed again. It works for
  // the spin box too, which takes the same keys.
  auto type = [](QWidget* w, const QString& text) {
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Backspace);
    QTest::keyClicks(w, text);
  };
  showPage("Contact Info");
  ASSERT_TRUE(f->frameContactInfo->isVisible());
  type(f->frameContactInfo->Edits[1], QStringLiteral("Ann"));
  // The frame reports its change to the window. Without that link the edit would be visible but
  // Apply would stay disabled.
  EXPECT_TRUE(f->bApply->isEnabled()) << "a contact edit marks the window changed";
  type(f->frameContactInfo->Edits[2], QStringLiteral("Smith"));
  type(f->frameContactInfo->Edits[5], QStringLiteral("555 0101"));

  showPage("Servers");
  TfrmCDRSettings* cdr = f->frameCDRSettings;
  ASSERT_TRUE(cdr->chbEnabled->isVisible());
  ASSERT_FALSE(cdr->chbEnabled->isChecked());
  EXPECT_FALSE(cdr->edAddress->isEnabled());
  // The click is placed six pixels from the left edge, on the box itself. A click in the middle of
  // a wide check box can miss both the box and its text.
  QTest::mouseClick(cdr->chbEnabled, Qt::LeftButton, {}, QPoint(6, cdr->chbEnabled->height() / 2));
  ASSERT_TRUE(cdr->chbEnabled->isChecked());
  EXPECT_TRUE(cdr->edAddress->isEnabled());
  EXPECT_TRUE(cdr->sePort->isEnabled());

  // Ticked with no address: refused, nothing stored.
  const int shown = SuppressedMessages().size();
  QTest::mouseClick(f->bApply, Qt::LeftButton);
  EXPECT_FALSE(f->LastSaveSucceeded());
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  // The window shows the frame's own text and adds nothing to it, so the message can be compared
  // with the frame's first error.
  EXPECT_EQ(SuppressedMessages().back(), cdr->Errors().value(0));
  SettingsModule().RefreshAll();
  EXPECT_FALSE(SettingsModule().cdr()->receiver->enabled);

  // The same edits are completed and not started again, so the refused Apply has left the contact
  // fields and the tick as they were.
  type(cdr->edAddress, QStringLiteral("billing.example.org"));
  type(cdr->sePort, QStringLiteral("7000"));
  QTest::mouseClick(f->bApply, Qt::LeftButton);
  ASSERT_TRUE(f->LastSaveSucceeded()) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(f->bApply->isEnabled());
  SettingsModule().RefreshAll();
  const TCDRSettings* s = SettingsModule().cdr();
  EXPECT_TRUE(s->receiver->enabled);
  EXPECT_EQ(s->receiver->endpoint->host, QStringLiteral("billing.example.org"));
  EXPECT_EQ(s->receiver->endpoint->port, 7000);
  IPC_SC::t_csinfo r = stored_contact();
  auto text = [](const char* t) { return std::string(t ? t : ""); };
  // The company was not typed in this test. The frame takes it from the stored company settings
  // and sends it along with the contact.
  EXPECT_EQ(text(r.company), "Example Company");
  EXPECT_EQ(text(r.firstname), "Ann");
  EXPECT_EQ(text(r.lastname), "Smith");
  EXPECT_EQ(text(r.mobile), "555 0101");
  IPC_SC::t_csinfo_Free(&r);
}

// The ports grid lists again what another window stored: the SIP TCP port, the RTP range and the
// internal provisioning server each reach an open window.
TEST_F(SystemSettingsWindow, ThePortsGridFollowsStoredChanges) {
  auto f = open();
  VelmGrid::TStringGrid* g = f->dgExtPorts;
  // A row is made into one text from the columns application, protocol and port. The address
  // column is left out, since it does not take part in this test.
  auto rows = [&] {
    QStringList l;
    for (int row = 1; row < g->RowCount(); ++row) l << g->Cells(0, row) + QLatin1Char('|') + g->Cells(1, row) + QLatin1Char('|') + g->Cells(3, row);
    return l;
  };
  // Takes the function that queues the change, so the start and the commit are written once. The
  // clone inside that function is destroyed before the commit, which is possible here because
  // queuing is finished by then.
  auto store = [](const std::function<void(TransactionDescription&)>& queue) {
    TransactionDescription t = StartTransaction();
    queue(t);
    CommitTransaction();
  };
  struct Case {
    const char* what;
    std::function<void(TransactionDescription&)> queue;
    QString row;
    bool listed;
  } cases[] = {
      {"SIP TCP port",
       [](TransactionDescription& t) {
         std::unique_ptr<TSIPSettings> s(SettingsModule().Clone_sip());
         s->TCP_Port = 5071;
         SettingsModule().QueueForUpdate(t, {s.get()});
       },
       QStringLiteral("SIP|TCP|5071"), true},
      {"RTP range",
       [](TransactionDescription& t) {
         std::unique_ptr<TRTPSettings> s(SettingsModule().Clone_rtp());
         // Only the first port is changed. The grid then shows 14000 to 14999, so the range spans
         // 1000 ports counted from the first one.
         s->first_port = 14000;
         SettingsModule().QueueForUpdate(t, {s.get()});
       },
       QStringLiteral("RTP|UDP|14000 - 14999"), true},
      {"provisioning server",
       [](TransactionDescription& t) {
         std::unique_ptr<TTFTPSetup> s(SettingsModule().Clone_tftp());
         // The provisioning server is switched to the other state, whichever it has. The expected
         // result in the table is worked out before the switch: if the server is on now, its row
         // has to be gone afterwards.
         s->internal_server = !s->internal_server;
         SettingsModule().QueueForUpdate(t, {s.get()});
       },
       QStringLiteral("TFTP|UDP|69"), !SettingsModule().tftp()->internal_server},
  };
  for (const Case& c : cases) {
    // Makes sure that the row is not yet in the expected state. Without this check the wait below
    // could succeed at once although the grid was not updated.
    ASSERT_NE(rows().contains(c.row), c.listed) << c.what << ": " << rows().join(QLatin1Char(' ')).toStdString();
    store(c.queue);
    EXPECT_TRUE(wait_for([&] {
      QCoreApplication::processEvents();
      return rows().contains(c.row) == c.listed;
    }, 5000)) << c.what << ": " << rows().join(QLatin1Char(' ')).toStdString();
  }
  EXPECT_FALSE(f->bApply->isEnabled()) << "a reloaded grid is no edit";
}

// The billing frame follows its own right (sessions), not the window's: without it the box and the
// host panel stay disabled in an editable window, and a click changes nothing.
TEST_F(SystemSettingsWindow, BillingIsEditedOnlyWithTheSessionsRight) {
  TLoggedAdminProfile& profile = Globals().CurrLogUsrAdminProfile;
  // Entry 29 is the right that governs the billing frame. It is changed before the window is
  // opened, because the frame looks at it while loading.
  const AdminAccessType before = profile.Rights[29];
  profile.Rights[29] = aatView;
  {
    auto f = open();
    TfrmCDRSettings* cdr = f->frameCDRSettings;
    EXPECT_EQ(f->windowTitle(), QStringLiteral("System Settings"));
    EXPECT_EQ(cdr->Caption(), QStringLiteral("CDR Settings (Read Only)"));
    EXPECT_FALSE(cdr->chbEnabled->isEnabled());
    EXPECT_FALSE(cdr->pnlHost->isEnabled());
    f->PageSettings->setCurrentWidget(f->tshServers);
    // The click on the disabled box has to do nothing at all: no tick, and no change reported to
    // the window.
    QTest::mouseClick(cdr->chbEnabled, Qt::LeftButton, {}, QPoint(6, cdr->chbEnabled->height() / 2));
    EXPECT_FALSE(cdr->chbEnabled->isChecked());
    EXPECT_FALSE(f->bApply->isEnabled());
  }
  // The right is restored before the second window is opened, and also so that the next checks do
  // not run with a reduced account.
  profile.Rights[29] = before;
  auto f = open();
  EXPECT_EQ(f->frameCDRSettings->Caption(), QStringLiteral("CDR Settings"));
  EXPECT_TRUE(f->frameCDRSettings->chbEnabled->isEnabled());
}

// Typed with the keyboard: each edit keeps only what its filter admits and its limit allows; the
// typed default domain is DHCP option 15.
TEST_F(SystemSettingsWindow, TypedCompanyAndProvisioningTextsAreFiltered) {
  auto f = open();
  // Each entry gives the typed keys and what has to remain of them. For the code, "+4a9 1x23"
  // keeps the digits 4, 9, 1, 2 and 3, of which the limit of four leaves 4912. The sub-directory
  // loses the blank, the dot and the slash and is put into capitals.
  struct Case {
    QLineEdit* edit;
    QString typed;
    QString shown;
  } cases[] = {
      {f->edCountryCode, QStringLiteral("+4a9 1x23"), QStringLiteral("4912")},  // digits only, at most 4
      {f->edConfigSubdir, QStringLiteral("ab-c_1 .x/Y"), QStringLiteral("AB-C_1XY")},
      {f->edMainPhoneNumber, QString(40, QLatin1Char('5')), QString(32, QLatin1Char('5'))},
      {f->edDefaultDomain, QStringLiteral("lan.example.net"), QStringLiteral("lan.example.net")},
  };
  for (const Case& c : cases) {
    // An edit on a hidden page cannot take the focus, so the page that holds it is brought to the
    // front first.
    f->PageSettings->setCurrentWidget(c.edit == f->edConfigSubdir ? f->tshServers : f->tshCompany);
    c.edit->setFocus();
    QTest::keyClick(c.edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(c.edit, Qt::Key_Delete);
    QTest::keyClicks(c.edit, c.typed);
    EXPECT_EQ(c.edit->text(), c.shown) << c.edit->objectName().toStdString();
  }
  EXPECT_TRUE(f->bApply->isEnabled());
  // The typed domain goes into the DHCP options at once, not just when the settings are applied.
  // That row is linked to the domain from the start.
  EXPECT_EQ(f->DHCPOptions().OptionValue(TDHCPOptions::rowDomain), QStringLiteral("lan.example.net"));
  EXPECT_EQ(f->edDefaultDomain->maxLength(), 127);
  // A short sub-directory shows the warning label; clicking it explains.
  f->PageSettings->setCurrentWidget(f->tshServers);
  f->edConfigSubdir->setFocus();
  // The edit holds eight characters at this point, AB-C_1XY. Three times Backspace leaves five,
  // which is below the limit of six and brings up the warning.
  QTest::keyClick(f->edConfigSubdir, Qt::Key_Backspace);
  QTest::keyClick(f->edConfigSubdir, Qt::Key_Backspace);
  QTest::keyClick(f->edConfigSubdir, Qt::Key_Backspace);
  ASSERT_EQ(f->edConfigSubdir->text(), QStringLiteral("AB-C_"));
  ASSERT_TRUE(f->lblShortDir->isVisible());
  const int shown = SuppressedMessages().size();
  QTest::mouseClick(f->lblShortDir, Qt::LeftButton, {}, QPoint(12, f->lblShortDir->height() / 2));
  // The explanation is shown by an event that follows the click, so the test waits until the log
  // has grown.
  ASSERT_TRUE(wait_for([&] { QCoreApplication::processEvents(); return SuppressedMessages().size() > shown; }, 3000));
  EXPECT_EQ(SuppressedMessages().back(),
            QStringLiteral("You have entered a short / simple directory name. This may reduce the security of the system as it "
                           "makes it easier to \nguess the location of the device configuration files.\n\nIt is recommended "
                           "to use alphanumeric names with more than six characters."));
  EXPECT_EQ(SuppressedMessageCaptions().back(), QStringLiteral("Warning"));
}

// ---- DHCP ----------------------------------------------------------------------------------------

TEST(DHCPRules, DefaultScopeAndLease) {
  // The first choice is the range from 100 to 200. If the main address lies inside it, the longer
  // side is taken: host 150 has 149 addresses below and 104 above, so the range is 1 to 149, while
  // host 120 has 119 below and 134 above, so it is 121 to 254. The bounds 100 and 200 count as
  // inside.
  struct Case {
    const char *main, *first, *last;
  } cases[] = {{"10.0.0.50", "10.0.0.100", "10.0.0.200"}, {"10.0.0.150", "10.0.0.1", "10.0.0.149"},
               {"10.0.0.120", "10.0.0.121", "10.0.0.254"}, {"10.0.0.100", "10.0.0.101", "10.0.0.254"},
               {"10.0.0.200", "10.0.0.1", "10.0.0.199"},   {"10.0.0.201", "10.0.0.100", "10.0.0.200"}};
  for (const Case& c : cases) {
    const TDHCPRange r = DHCPDefaultRange(ip4(c.main));
    EXPECT_EQ(NumIpAddrToString(r.First), QLatin1String(c.first)) << c.main;
    EXPECT_EQ(NumIpAddrToString(r.Last), QLatin1String(c.last)) << c.main;
  }
  int d = 5, h = 6, m = 7;
  // 90061 seconds are one day of 86400, one hour of 3600, one minute of 60 and one second. The
  // second is dropped, since the window offers days, hours and minutes only.
  SplitLease(90061, d, h, m);
  EXPECT_EQ(std::tuple(d, h, m), std::tuple(1, 1, 1));
  d = 5, h = 6, m = 7;
  // A lease of 0 means that none is stored. The days get the default of 2 and the other two
  // arguments are left alone, so the caller has to set them before the call.
  SplitLease(0, d, h, m);
  EXPECT_EQ(std::tuple(d, h, m), std::tuple(2, 6, 7));  // hours and minutes stay
  EXPECT_EQ(LeaseSeconds(1, 1, 1), 90060u);  // whole minutes
}

TEST(DHCPRules, OptionRowsListsAndLinks) {
  TDHCPOptions o;
  EXPECT_TRUE(o.OptionLinked(TDHCPOptions::rowDomain));
  // The list is split at the commas and the blank entry between them is skipped. The second
  // address therefore lands in row 2 and not in row 3, and joining the rows again gives the list
  // without a gap.
  o.SetDNS(QStringLiteral("10.0.0.1, ,10.0.0.2"));
  EXPECT_EQ(o.OptionValue(1), QStringLiteral("10.0.0.1"));
  EXPECT_EQ(o.OptionValue(2), QStringLiteral("10.0.0.2"));
  EXPECT_EQ(o.OptionValue(3), QString());
  EXPECT_EQ(o.DNS(), QStringLiteral("10.0.0.1,10.0.0.2"));
  // Unlinked rows keep what was typed; linking the first row carries its companions.
  o.SyncOption(1, QStringLiteral("10.9.9.9"));
  EXPECT_EQ(o.OptionValue(1), QStringLiteral("10.0.0.1"));
  o.SetOptionLinked(1, true);
  // The three DNS rows are one option and share one link. Setting it on the first row sets it on
  // the third as well.
  EXPECT_TRUE(o.OptionLinked(3));
  EXPECT_EQ(o.OptionValue(2), QStringLiteral("10.0.0.2"));  // linking keeps the value
  o.SyncOption(1, QStringLiteral("10.9.9.9"));
  EXPECT_EQ(o.OptionValue(1), QStringLiteral("10.9.9.9"));
  o.SetOptionLinked(1, false);  // unlinking clears the three rows
  EXPECT_EQ(o.DNS(), QString());
  // Four servers are given and three rows exist, so the last one is dropped without an error.
  o.SetNTP(QStringLiteral("a.example,b.example,c.example,d.example"));
  EXPECT_EQ(o.NTP(), QStringLiteral("a.example,b.example,c.example"));
  // The function answers the number of the DHCP option for a row of the grid, as a text. The row
  // index and the option number are different things: row 8 shows option 66.
  EXPECT_EQ(TDHCPOptions::OptionNumber(8), QStringLiteral("66"));
  EXPECT_EQ(TDHCPOptions::OptionName(0), QStringLiteral("Router (Default Gateway)"));
  EXPECT_EQ(o.DefRouter(), 0u);
}

TEST(DHCPRules, GatewayAndScopeChecksTable) {
  const quint32 mask = 0xFFFFFF00u;
  // The severity has three levels: 0 passes, 1 is a router inside the network that differs from
  // the gateway, and 2 is a router outside the network or none at all. A generic gateway of zero
  // gives nothing to compare with, so any router in the network passes.
  struct Gw {
    const char *router, *gateway;
    int severity;
  } gws[] = {{"10.1.2.1", "10.1.2.1", 0}, {"10.1.2.1", "0.0.0.0", 0}, {"10.1.2.9", "10.1.2.1", 1},
             {"10.1.3.1", "10.1.2.1", 2}, {"0.0.0.0", "10.1.2.1", 2}};
  // The main address and the mask define the network, and the router is tested against it first.
  // The comparison with the generic gateway matters only for a router that passed.
  for (const Gw& g : gws) EXPECT_EQ(CheckDHCPGateway(ip4(g.router), ip4("10.1.2.3"), ip4(g.gateway), mask).Severity, g.severity) << g.router;
  EXPECT_EQ(CheckDHCPGateway(0, ip4("10.1.2.3"), 0, mask).Message, QStringLiteral("Default Gateway must be on the same network as the main IP"));
  struct Scope {
    // The first scope is good and the others each break one rule. The mask 0xFFFF00FF has a gap in
    // its ones and is refused. The last scope spans two values of the third number, which is right
    // with a mask of 16 bits.
    quint32 mask;
    const char *first, *last;
    bool heron;
    const char* message;  // a prefix
  } scopes[] = {
      {mask, "10.1.2.100", "10.1.2.200", true, ""},
      {0xFFFF00FFu, "10.1.2.100", "10.1.2.200", false, "Wrong DHCP subnet mask"},
      {mask, "10.1.2.0", "10.1.2.200", false, "Error in DHCP Starting Address: "},
      {mask, "10.1.2.100", "10.1.2.255", false, "Error in DHCP Ending Address: "},
      {mask, "10.1.5.100", "10.1.5.200", false, "Main IP and starting DHCP IP belong to different subnets"},
      {mask, "10.1.2.200", "10.1.2.100", false, "Starting DHCP IP must be less or equal than Ending DHCP IP"},
      {0xFFFF0000u, "10.1.2.100", "10.1.3.200", false, ""},
  };
  for (const Scope& c : scopes) {
    // The RTP address counts only if the flag for the Heron is set. The last two arguments are the
    // RTP address and the router, and the check that follows the loop makes them equal.
    const QString m = CheckDHCPScope(c.mask, ip4(c.first), ip4(c.last), ip4("10.1.2.3"), c.heron, ip4("10.1.2.4"), ip4("10.1.2.1"));
    if (!*c.message) EXPECT_EQ(m, QString()) << c.first;
    else EXPECT_TRUE(m.startsWith(QLatin1String(c.message))) << m.toStdString();
  }
  EXPECT_EQ(CheckDHCPScope(mask, ip4("10.1.2.100"), ip4("10.1.2.200"), ip4("10.1.2.3"), true, ip4("10.1.2.1"), ip4("10.1.2.1")),
            QStringLiteral("Your Default Gateway for DHCP is the same as RTP IP"));
}

TEST_F(SystemSettingsWindow, TheInternalDHCPServerIsConfiguredAndStored) {
  auto f = open();
  Remote r(f.get());
  // The DHCP group is disabled on a system without the switch application. The test has nothing to
  // do there and is skipped.
  if (!f->gbDHCP->isEnabled()) GTEST_SKIP() << "the system has no switch application";
  EXPECT_FALSE(f->DHCPActive());
  EXPECT_FALSE(f->PageNames().contains(QStringLiteral("DHCP")));
  // Choosing the internal server makes the DHCP page appear in the list. The page can be opened by
  // the remote command only after that.
  EXPECT_EQ(r.command("DHCPInternal"), 0);
  EXPECT_TRUE(f->DHCPActive());
  EXPECT_TRUE(f->PageNames().contains(QStringLiteral("DHCP")));
  EXPECT_EQ(r.command("DHCP"), 0);
  // The default button derives everything from values already in the window: the range from the
  // main address, whose host number 3 leads to 100 to 200, the domain from the Company page, and
  // the time and provisioning servers from the main address.
  f->btDHCPDefaultClick();
  EXPECT_EQ(f->DHCPOptions().OptionValue(TDHCPOptions::rowNTP1), QStringLiteral("10.1.2.3"));
  EXPECT_EQ(f->DHCPOptions().OptionValue(TDHCPOptions::rowDomain), QStringLiteral("example.com"));
  EXPECT_EQ(f->DHCPOptions().OptionValue(TDHCPOptions::rowTFTP), QStringLiteral("10.1.2.3"));  // internal provisioning
  // The server is typed on another page after the defaults were set. It still reaches the DHCP
  // options, because the default button left the DNS rows linked.
  ASSERT_TRUE(r.set("DNSPrimary", QStringLiteral("10.1.2.53")));
  EXPECT_EQ(f->DHCPOptions().OptionValue(1), QStringLiteral("10.1.2.53"));  // linked
  compareScreen(f.get(), QStringLiteral("SystemSettingsDHCP"));
  // The simulated system has its own counter for restarts of the DHCP service. It has to grow by
  // one, while the system itself is not asked to restart.
  const std::int64_t restartsBefore = system.sim->system_store().number("dhcp_restarts", 0);
  EXPECT_EQ(r.command("Apply"), 0);
  ASSERT_TRUE(f->LastSaveSucceeded()) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(system.sim->system_store().number("dhcp_restarts", 0), restartsBefore + 1);
  // The record is constructed, filled and freed with the library's functions. Its texts belong to
  // the record, so they are copied or compared before the free call.
  t_dhcp_cfg c;
  t_dhcp_cfg_Construct(&c);
  IPS_get_dhcp_cfg(&c);
  EXPECT_TRUE(c.is_used);
  // The unary plus passes a copy of the value to the check and not a reference to the field inside
  // the record. The other checks on this record use it for the same reason.
  EXPECT_EQ(+c.vlan1cfg.range.first, ip4("10.1.2.100"));
  EXPECT_EQ(+c.vlan1cfg.range.last, ip4("10.1.2.200"));
  EXPECT_EQ(+c.vlan1cfg.mask, 0xFFFFFF00u);
  // The subnet is not typed by the user. It is the start address with the mask applied, so host
  // 100 with 24 bits gives host 0.
  EXPECT_EQ(+c.vlan1cfg.subnet, ip4("10.1.2.0"));
  // 172800 seconds are two days, the default lease that SplitLease gives for a lease of zero.
  EXPECT_EQ(+c.vlan1cfg.opt.def_lease_time, 172800u);
  EXPECT_TRUE(c.vlan1cfg.opt.dns_default);
  EXPECT_EQ(std::string(c.vlan1cfg.opt.ntp ? c.vlan1cfg.opt.ntp : ""), "10.1.2.3");
  EXPECT_EQ(std::string(c.vlan1cfg.opt.dns ? c.vlan1cfg.opt.dns : ""), "10.1.2.53");
  EXPECT_EQ(std::string(c.vlan1cfg.opt.def_domain ? c.vlan1cfg.opt.def_domain : ""), "example.com");
  t_dhcp_cfg_Free(&c);
  // Loaded again: active, the page listed, the scope shown.
  auto again = open();
  EXPECT_TRUE(again->DHCPActive());
  EXPECT_EQ(again->ipedStartDHCPIP->Text(), QStringLiteral("10.1.2.100"));
  EXPECT_EQ(again->seLeaseDays->value(), 2);
  // The link of the time server row is found again after loading. It is stored with the
  // configuration, so a later change on the Servers page still reaches the option.
  EXPECT_TRUE(again->DHCPOptions().OptionLinked(TDHCPOptions::rowNTP1));
}

TEST_F(SystemSettingsWindow, ABadDHCPScopeIsRefusedAndNothingIsWritten) {
  auto f = open();
  Remote r(f.get());
  if (!f->gbDHCP->isEnabled()) GTEST_SKIP() << "the system has no switch application";
  EXPECT_EQ(r.command("DHCPInternal"), 0);
  f->btDHCPDefaultClick();
  // The router is set to the generic gateway, so the check of the gateway has nothing to ask. The
  // error in the scope is then the only one left.
  f->DHCPOptions().SetOptionValue(TDHCPOptions::rowRouter, QStringLiteral("10.1.2.1"));
  // The start is moved to 220 while the end stays at 200, where the default button put it.
  ASSERT_TRUE(r.set("StartingIP", QStringLiteral("10.1.2.220")));
  const int shown = SuppressedMessages().size();
  EXPECT_EQ(r.command("Apply"), 0);
  EXPECT_FALSE(f->LastSaveSucceeded());
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Starting DHCP IP must be less or equal than Ending DHCP IP"));
  t_dhcp_cfg c;
  t_dhcp_cfg_Construct(&c);
  IPS_get_dhcp_cfg(&c);
  // The system's own configuration still says that DHCP is not in use, although the window has the
  // internal server selected.
  EXPECT_FALSE(c.is_used);
  t_dhcp_cfg_Free(&c);
}

// "Value" is edited with an address editor: a typed address is stored when the focus leaves the
// cell, a reserved one leaves the cell empty, and "&Default" ends the edit before it fills the grid.
TEST_F(SystemSettingsWindow, DHCPOptionValuesAreTypedIntoAnAddressEditor) {
  auto f = open();
  Remote r(f.get());
  if (!f->gbDHCP->isEnabled()) GTEST_SKIP() << "the system has no switch application";
  EXPECT_EQ(r.command("DHCPInternal"), 0);
  EXPECT_EQ(r.command("DHCP"), 0);
  VelmGrid::TVedavoGrid* g = f->pvgDHCPOptions;
  // Opens the editor of a "Value" cell and types an address. The editor is a child of the window
  // with a fixed name, shared by the rows, so it is found by that name after F2 has brought it up.
  auto type = [&](int row, const char* address) {
    grid_input::Click(g, 2, g->GetRowData(row));  // "Value"
    grid_input::Key(g, Qt::Key_F2);
    ASSERT_TRUE(g->EditorMode());
    auto* editor = f->findChild<VelmGrid::TCustomVelmIPAddress*>(QStringLiteral("ipaDHCPValue"));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    editor->setFocus();
    // The keys go to the widget that has the focus, because the address editor hands the focus on
    // to one of its parts. Sent to the editor itself they could be lost.
    for (QChar c : QString::fromLatin1(address)) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
  };
  type(TDHCPOptions::rowRouter, "10.1.2.9");
  // The click on another control takes the focus away from the cell, and this ends the edit and
  // stores the value. No Enter key is involved.
  QTest::mouseClick(f->seLeaseDays, Qt::LeftButton);  // a click elsewhere in the window stores it
  EXPECT_EQ(f->DHCPOptions().OptionValue(TDHCPOptions::rowRouter), QStringLiteral("10.1.2.9"));
  EXPECT_TRUE(f->IsSomethingChanged());
  type(TDHCPOptions::rowRouter, "127.0.0.5");  // loopback: reserved
  QTest::mouseClick(f->seLeaseDays, Qt::LeftButton);
  // A refused address does not keep the old value: the option becomes zero, and the grid draws
  // zero as an empty cell. The two checks look at the two sides of this.
  EXPECT_EQ(f->DHCPOptions().OptionValue(TDHCPOptions::rowRouter), QStringLiteral("0.0.0.0"));
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(g, 2, TDHCPOptions::rowRouter), QString());
  // An edit still open when "&Default" is clicked does not overwrite the router it sets.
  type(TDHCPOptions::rowRouter, "10.1.2.77");
  QTest::mouseClick(f->btDHCPDefault, Qt::LeftButton);
  // The default button sets the router to the main address. The address ending in 77 was still in
  // the open editor, and an edit ended too late would have overwritten the default with it.
  EXPECT_EQ(f->DHCPOptions().OptionValue(TDHCPOptions::rowRouter), QStringLiteral("10.1.2.3"));
}

// The "Linked" box of the DNS row, clicked: cleared it empties the three DNS rows, ticked it fills
// them from the Servers page. A router typed outside the main network is answered Yes to on Apply:
// the system gets the generic gateway, not the typed one.
TEST_F(SystemSettingsWindow, TheLinkedBoxAndTheGatewayQuestion) {
  auto f = open();
  Remote r(f.get());
  if (!f->gbDHCP->isEnabled()) GTEST_SKIP() << "the system has no switch application";
  EXPECT_EQ(r.command("DHCPInternal"), 0);
  ASSERT_TRUE(r.set("DNSPrimary", QStringLiteral("10.1.2.53")));
  ASSERT_TRUE(r.set("DNSSecondary", QStringLiteral("10.1.2.54")));
  EXPECT_EQ(r.command("DHCP"), 0);
  QTest::mouseClick(f->btDHCPDefault, Qt::LeftButton);
  VelmGrid::TVedavoGrid* g = f->pvgDHCPOptions;
  // The reference follows the window's own options, so the waiting loops below see each change
  // without asking for them again.
  const TDHCPOptions& o = f->DHCPOptions();
  ASSERT_TRUE(o.OptionLinked(TDHCPOptions::rowDNS1));
  EXPECT_EQ(o.DNS(), QStringLiteral("10.1.2.53,10.1.2.54"));
  grid_input::Click(g, 3, g->GetRowData(TDHCPOptions::rowDNS1));  // "Linked"
  // The box reacts through the event loop, so its effect is waited for. The other rows of the
  // group are checked only after the first one has changed.
  EXPECT_TRUE(wait_for([&] { QCoreApplication::processEvents(); return !o.OptionLinked(TDHCPOptions::rowDNS1); }, 3000));
  for (int row = TDHCPOptions::rowDNS1; row <= TDHCPOptions::rowDNS3; ++row) {
    EXPECT_FALSE(o.OptionLinked(row)) << row;
    EXPECT_EQ(o.OptionValue(row), QString()) << row;
  }
  EXPECT_TRUE(o.OptionLinked(TDHCPOptions::rowNTP1)) << "the NTP rows keep their link";
  // Another cell is clicked in between, because a click on the cell that is already current can
  // start editing it and need not act like a first click.
  grid_input::Click(g, 1, g->GetRowData(TDHCPOptions::rowDNS1));
  grid_input::Click(g, 3, g->GetRowData(TDHCPOptions::rowDNS1));
  EXPECT_TRUE(wait_for([&] { QCoreApplication::processEvents(); return o.OptionLinked(TDHCPOptions::rowDNS1); }, 3000));
  // Ticking the box fetches the addresses again from the Servers page. They come back although the
  // rows were emptied, so the link is the source and not a saved copy.
  EXPECT_EQ(o.DNS(), QStringLiteral("10.1.2.53,10.1.2.54"));

  // Moves to another cell first and then into the router's cell, opens the editor and types. The
  // edit is left open on purpose, and each use decides itself how it ends.
  auto typeRouter = [&](const char* address) {
    grid_input::Click(g, 1, g->GetRowData(TDHCPOptions::rowDNS1 + 1));
    grid_input::Click(g, 2, g->GetRowData(TDHCPOptions::rowRouter));
    grid_input::Key(g, Qt::Key_F2);
    ASSERT_TRUE(g->EditorMode());
    auto* editor = f->findChild<VelmGrid::TCustomVelmIPAddress*>(QStringLiteral("ipaDHCPValue"));
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    for (char c : std::string(address)) QTest::keyClick(QApplication::focusWidget(), c);
  };
  // Asks the system for the router it has stored. The number is copied out before the record is
  // freed.
  auto storedRouter = [] {
    t_dhcp_cfg c;
    t_dhcp_cfg_Construct(&c);
    IPS_get_dhcp_cfg(&c);
    const quint32 r = c.vlan1cfg.opt.def_gateway;
    t_dhcp_cfg_Free(&c);
    return r;
  };
  // The generic gateway, still being typed when Apply is clicked: taken as typed, no question.
  typeRouter("10.1.2.1");
  int shown = SuppressedMessages().size();
  // The click on Apply is itself what ends the edit. The typed address has to be taken over before
  // the checks run, or they would see the old router.
  QTest::mouseClick(f->bApply, Qt::LeftButton);
  ASSERT_TRUE(f->LastSaveSucceeded()) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(SuppressedMessages().size(), shown) << SuppressedMessages().mid(shown).join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(storedRouter(), ip4("10.1.2.1"));
  // A router on another network: the question (message boxes answer Yes in the test run) puts the
  // generic gateway in its place.
  typeRouter("10.9.9.9");
  grid_input::Click(g, 1, g->GetRowData(TDHCPOptions::rowDNS1 + 1));  // leaving the cell stores it
  ASSERT_TRUE(f->bApply->isEnabled());
  shown = SuppressedMessages().size();
  QTest::mouseClick(f->bApply, Qt::LeftButton);
  ASSERT_TRUE(f->LastSaveSucceeded()) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  ASSERT_GT(SuppressedMessages().size(), shown);
  // The question has two parts: the text of the gateway check and the offer to correct it. The
  // text is searched in all new messages, since others may appear in the same Apply.
  EXPECT_TRUE(SuppressedMessages().mid(shown).join(QLatin1Char('|')).contains(
      QStringLiteral("Default Gateway must be on the same network as the main IP\r\nDo you want to set the address of the "
                     "default gateway to be the same as generic Default Gateway?")))
      << SuppressedMessages().mid(shown).join(QLatin1Char('|')).toStdString();
  // After Yes the option in the window is changed as well, not just the stored value, so the grid
  // shows what the system has.
  EXPECT_EQ(o.OptionValue(TDHCPOptions::rowRouter), QStringLiteral("10.1.2.1"));
  t_dhcp_cfg c;
  t_dhcp_cfg_Construct(&c);
  IPS_get_dhcp_cfg(&c);
  EXPECT_EQ(+c.vlan1cfg.opt.def_gateway, ip4("10.1.2.1"));
  EXPECT_TRUE(c.vlan1cfg.opt.dns_default);
  EXPECT_EQ(std::string(c.vlan1cfg.opt.dns ? c.vlan1cfg.opt.dns : ""), "10.1.2.53,10.1.2.54");
  t_dhcp_cfg_Free(&c);
}

// Every window hears of the new DHCP configuration at once, before the system has it.
class DHCPListener : public QWidget {
public:
  // One entry for each message, holding what the system answered at that moment. The number of
  // entries and their values are both compared later.
  std::vector<bool> usedWhenTold;  // the system's DHCP state at each message

protected:
  // The system is asked from inside the handler, which is the only way to see its state at the
  // time of the message. Bus messages other than 2353 are swallowed without an entry, and ordinary
  // events go to the base class.
  bool event(QEvent* e) override {
    if (e->type() == qtvcl::BusMessageEvent::EventType()) {
      if (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == 2353) {  // the DHCP configuration changed
        t_dhcp_cfg c;
        t_dhcp_cfg_Construct(&c);
        IPS_get_dhcp_cfg(&c);
        usedWhenTold.push_back(c.is_used);
        t_dhcp_cfg_Free(&c);
      }
      return true;
    }
    return QWidget::event(e);
  }
};

TEST_F(SystemSettingsWindow, WindowsAreToldOfTheDHCPConfigurationBeforeItIsWritten) {
  DHCPListener listener;
  auto f = open();
  Remote r(f.get());
  if (!f->gbDHCP->isEnabled()) GTEST_SKIP() << "the system has no switch application";
  EXPECT_EQ(r.command("DHCPInternal"), 0);
  EXPECT_EQ(r.command("DHCP"), 0);
  QTest::mouseClick(f->btDHCPDefault, Qt::LeftButton);
  QTest::mouseClick(f->bApply, Qt::LeftButton);
  ASSERT_TRUE(f->LastSaveSucceeded()) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  // A vector with one false says two things at once: the message came exactly once, and the system
  // did not yet have the new configuration. A window that reacts to it must therefore not read the
  // configuration from the system.
  EXPECT_EQ(listener.usedWhenTold, std::vector<bool>{false}) << "told once, before the write";
  t_dhcp_cfg c;
  t_dhcp_cfg_Construct(&c);
  IPS_get_dhcp_cfg(&c);
  EXPECT_TRUE(c.is_used);
  t_dhcp_cfg_Free(&c);
  // One more round of events, so that a second message that was merely posted would still be
  // noticed.
  QCoreApplication::processEvents();
  EXPECT_EQ(listener.usedWhenTold.size(), 1u);
}

// ---- LDAP ----------------------------------------------------------------------------------------

TEST(LDAPRules, NamesAndTexts) {
  // The name has to match exactly, and an unknown text gives 0, the unencrypted kind. A wrongly
  // written protocol is therefore not reported here but treated as "Regular".
  EXPECT_EQ(GetSecurityProtocolByString(QStringLiteral("StartTLS")), 2);
  EXPECT_EQ(GetSecurityProtocolByString(QStringLiteral("starttls")), 0);  // exact
  // If both flags are set, the first one decides and gives 1. Only with the first flag off does
  // the second one give 2.
  EXPECT_EQ(LDAPEncryptionOf(true, true), 1);
  EXPECT_EQ(LDAPEncryptionOf(false, true), 2);
  // The text of a failure combines the number and the message, and a success is always
  // "Connected". The window shows this text below the grid for a failed server.
  TConnectionResponse r{false, QStringLiteral("Invalid credentials"), 49};
  EXPECT_EQ(r.AsString(), QStringLiteral("Error [49]: Invalid credentials"));
  EXPECT_EQ((TConnectionResponse{true, QString(), 0}).AsString(), QStringLiteral("Connected"));
  TConnectStatus c;
  c.Host = QStringLiteral("ldap.example.org");
  c.Port = 636;
  EXPECT_EQ(c.FullName(), QStringLiteral("ldap.example.org:636"));
}

// A host typed into the grid and still open stays with its server when a tool bar button moves the
// rows; the pop-up menu holds the tool bar's actions with its separators.
// The first server, added from the tool bar, is typed into its "Host" cell; it can be tested once
// it has a host.
TEST_F(SystemSettingsWindow, AServerAddedFromTheToolBarIsTypedIntoItsHostCell) {
  auto f = open();
  f->PageSettings->setCurrentWidget(f->tshLDAP);
  VelmGrid::TVedavoGrid* g = f->pvgServers;
  ASSERT_EQ(g->DataRowCount(), 0);
  // The tool bar creates its buttons itself, so they have no name of their own. The right one is
  // found by the action it carries.
  QToolButton* add = nullptr;
  for (QToolButton* b : f->findChildren<QToolButton*>())
    if (b->defaultAction() == f->aAddServer) add = b;
  ASSERT_NE(add, nullptr);
  QTest::mouseClick(add, Qt::LeftButton);
  ASSERT_EQ(g->DataRowCount(), 1);
  // A server without a host cannot be tested, so the action stays off. It becomes available after
  // the host is stored in the row, as the end of the test shows.
  EXPECT_FALSE(f->aTestConnection->isEnabled());
  grid_input::Click(g, 0, g->GetRowData(0));  // "Host"
  ASSERT_NE(g->CurrentColumn(), nullptr);
  // The tag identifies the column independently of its position on the screen, and 0 stands for
  // the host.
  EXPECT_EQ(g->CurrentColumn()->Tag(), 0);
  grid_input::Key(g, Qt::Key_F2);
  ASSERT_TRUE(g->EditorMode());
  QTest::keyClicks(g->InplaceEditor(), QStringLiteral("ldap.example.org"));
  QTest::keyClick(g->InplaceEditor(), Qt::Key_Return);
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(g, 1, 0), QStringLiteral("ldap.example.org"));
  EXPECT_TRUE(f->aTestConnection->isEnabled());
  EXPECT_TRUE(f->IsSomethingChanged());
}

TEST_F(SystemSettingsWindow, AnOpenLDAPHostEditStaysWithItsServer) {
  auto f = open();
  f->PageSettings->setCurrentWidget(f->tshLDAP);
  VelmGrid::TVedavoGrid* g = f->pvgServers;
  // Two servers are needed so that the second one can be moved up. The host is written to the last
  // row, the one that was just added.
  for (const char* h : {"a.example.org", "b.example.org"}) {
    f->aAddServerExecute();
    TUTCGenericWrapper::PvGridSetText(g, 1, g->DataRowCount() - 1, QLatin1String(h));
  }
  grid_input::Click(g, 0, g->GetRowData(1));  // "Host" of the second server
  grid_input::Key(g, Qt::Key_F2);
  ASSERT_TRUE(g->EditorMode());
  g->InplaceEditor()->selectAll();
  QTest::keyClicks(g->InplaceEditor(), QStringLiteral("typed.example.org"));
  QToolButton* up = nullptr;
  for (QToolButton* b : f->findChildren<QToolButton*>())
    if (b->defaultAction() == f->aMoveServerUp) up = b;
  ASSERT_NE(up, nullptr);
  ASSERT_TRUE(f->aMoveServerUp->isEnabled());
  // The button moves the rows while the editor is still open. The typed text has to be stored
  // first, otherwise it would end up with the server that takes the old place.
  QTest::mouseClick(up, Qt::LeftButton);
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(g, 1, 0), QStringLiteral("typed.example.org"));
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(g, 1, 1), QStringLiteral("a.example.org"));
  QStringList menu;
  // The menu is made of the grid's own actions, and a separator is shown as a dash in the compared
  // text. Order and grouping are therefore checked together with the names.
  for (QAction* a : g->actions()) menu << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(menu.join(QLatin1Char('|')), QStringLiteral("Add Server|Remove Server|-|Move Up|Move Down|-|Test Connection"));
}

// The status cell cannot be chosen: a click on a failed server's status shows its error below the
// grid, a click on another cell hides it. Loading starts on "Host"; "Port" is edited with a spin.
TEST_F(SystemSettingsWindow, AFailedServersErrorShowsFromItsStatusCell) {
  {
    auto f = open();
    Remote r(f.get());
    f->aAddServerExecute();
    // Nothing answers at this address and port, so the state is a failure in a predictable way.
    // The server has to be stored first, because the system reports on stored servers only.
    TUTCGenericWrapper::PvGridSetText(f->pvgServers, 1, 0, QStringLiteral("127.0.0.222"));
    TUTCGenericWrapper::PvGridSetText(f->pvgServers, 2, 0, QStringLiteral("3891"));  // nothing listens there
    EXPECT_EQ(r.command("Apply"), 0);
    ASSERT_TRUE(f->LastSaveSucceeded()) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  }
  auto f = open();
  f->PageSettings->setCurrentWidget(f->tshLDAP);
  VelmGrid::TVedavoGrid* g = f->pvgServers;
  ASSERT_EQ(g->DataRowCount(), 1);
  ASSERT_NE(g->CurrentColumn(), nullptr);
  EXPECT_EQ(g->CurrentColumn()->Tag(), 0);  // "Host"
  // The first tick of the monitor fetches the states at once, so a single call is enough and the
  // test does not depend on a running timer.
  f->LDAPTimerEvent();
  grid_input::Click(g, 9, g->GetRowData(0));  // the status cell
  // The status cell does not become the current one. The click still shows the error, so the
  // action hangs on the mouse click and not on a change of the current cell.
  EXPECT_EQ(g->CurrentColumn()->Tag(), 0);
  EXPECT_TRUE(f->pnlLDAPError->isVisible());
  EXPECT_TRUE(f->edLDAPError->text().startsWith(QStringLiteral("Error ["))) << f->edLDAPError->text().toStdString();
  grid_input::Click(g, 3, g->GetRowData(0));  // "Timeout"
  EXPECT_FALSE(f->pnlLDAPError->isVisible());
  // "Port" through its spin: typed digits are stored when Enter ends the edit.
  grid_input::Click(g, 1, g->GetRowData(0));
  grid_input::Key(g, Qt::Key_F2);
  ASSERT_TRUE(g->EditorMode());
  auto* spin = f->findChild<QSpinBox*>(QStringLiteral("seLDAPPort"));
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->maximum(), 65536);
  // The spin box is given the focus explicitly because typing is about to start. Its text is
  // selected so that the digits replace the old port and are not added to it.
  spin->setFocus();
  spin->selectAll();
  QTest::keyClicks(spin, QStringLiteral("10389"));
  QTest::keyClick(spin, Qt::Key_Return);
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(g, 2, 0), QStringLiteral("10389"));
  EXPECT_TRUE(f->IsSomethingChanged());
}

TEST_F(SystemSettingsWindow, LDAPServersAreEditedAndStored) {
  auto f = open();
  VelmGrid::TVedavoGrid* g = f->pvgServers;
  EXPECT_TRUE(f->aAddServer->isEnabled());
  f->aAddServerExecute();
  ASSERT_EQ(g->DataRowCount(), 1);
  // A new row starts with "Regular", port 389 and a timeout of 30. The port belongs to the
  // protocol, and the checks below follow this link.
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(g, 3, 0), QStringLiteral("Regular"));
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(g, 2, 0), QStringLiteral("389"));
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(g, 4, 0), QStringLiteral("30"));
  EXPECT_FALSE(f->aTestConnection->isEnabled());  // no host yet
  TUTCGenericWrapper::PvGridSetText(g, 1, 0, QStringLiteral("ldap1.example.org"));
  TUTCGenericWrapper::PvGridSetText(g, 2, 0, QStringLiteral("10389"));
  TUTCGenericWrapper::PvGridSetText(g, 3, 0, QStringLiteral("SSL/TLS"));
  // Choosing a protocol sets its standard port and overwrites the 10389 typed before. A port of
  // one's own has to be entered after the protocol.
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(g, 2, 0), QStringLiteral("636"));
  TUTCGenericWrapper::PvGridSetText(g, 3, 0, QStringLiteral("StartTLS"));
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(g, 2, 0), QStringLiteral("389"));
  // The actions are updated explicitly, since the values were set by the program and not by user
  // events that would do it.
  f->UpdateLDAPActions();
  EXPECT_TRUE(f->aTestConnection->isEnabled());
  EXPECT_FALSE(f->aMoveServerUp->isEnabled());
  EXPECT_FALSE(f->aMoveServerDown->isEnabled());
  f->aAddServerExecute();
  TUTCGenericWrapper::PvGridSetText(g, 1, 1, QStringLiteral("ldap2.example.org"));
  f->aAddServerExecute();
  TUTCGenericWrapper::PvGridSetText(g, 1, 2, QStringLiteral("ldap3.example.org"));
  // The rows are ldap1, ldap2 and ldap3, and the middle one can move both ways. Moving it up gives
  // ldap2, ldap1, ldap3, and the removal of row 2 then takes out ldap3.
  g->SetDataRow(1);
  f->UpdateLDAPActions();
  EXPECT_TRUE(f->aMoveServerUp->isEnabled());
  EXPECT_TRUE(f->aMoveServerDown->isEnabled());
  f->MoveLDAPServer(-1);
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(g, 1, 0), QStringLiteral("ldap2.example.org"));
  g->SetDataRow(2);
  // The current row is removed, which is why SetDataRow is called right before. The two servers
  // left are compared in their stored order at the end.
  f->aRemoveServerExecute();
  f->edLDAPAccount->setText(QStringLiteral("uid=admin,dc=example,dc=org"));
  f->edLDAPPassword->setText(QStringLiteral("Ldap-Pw-7"));
  f->chbLDAPEnabled->setChecked(true);
  EXPECT_EQ(Remote(f.get()).get("GetApplyStatus"), QStringLiteral("True"));
  // A reported state matches only the same host, port and encryption.
  TConnectStatus st;
  // The name is written with capitals and does not match the server in the grid. Host names have
  // no case on the network, but here the text that the system reports has to be equal to the one
  // in the row.
  st.Host = QStringLiteral("LDAP2.example.org");
  st.Port = 389;
  st.Response = {false, QStringLiteral("Can't contact LDAP server"), -1};
  f->SetLDAPStatuses({st});
  EXPECT_EQ(f->LDAPStatusText(0), QString());
  EXPECT_EQ(f->LDAPStatusGlyph(0), cgkNoGlyph);
  st.Host = QStringLiteral("ldap2.example.org");
  f->SetLDAPStatuses({st});
  EXPECT_EQ(f->LDAPStatusText(0), QStringLiteral("Error [-1]: Can't contact LDAP server"));
  // The status column shows the failure glyph, no text.
  EXPECT_EQ(f->LDAPStatusGlyph(0), cgkError);
  EXPECT_EQ(TUTCGenericWrapper::PvGridGetText(g, 0, 0), QString());
  st.Response = {true, QString(), 0};
  f->SetLDAPStatuses({st});
  EXPECT_EQ(f->LDAPStatusGlyph(0), cgkSuccess);
  st.Response = {false, QStringLiteral("Can't contact LDAP server"), -1};
  f->SetLDAPStatuses({st});
  EXPECT_EQ(Remote(f.get()).command("Apply"), 0);
  ASSERT_TRUE(f->LastSaveSucceeded()) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  SettingsModule().RefreshAll();
  const TLDAPClientAuth* a = SettingsModule().ldap_client()->auth;
  EXPECT_TRUE(a->enabled);
  EXPECT_EQ(a->cred->name, QStringLiteral("uid=admin,dc=example,dc=org"));
  ASSERT_EQ(a->srv->Count(), 2);
  EXPECT_EQ(a->srv->GetItem(0)->host, QStringLiteral("ldap2.example.org"));
  // The order in the grid is the order in the stored list. It matters, because moving a server up
  // or down has no other effect than this.
  EXPECT_EQ(a->srv->GetItem(1)->host, QStringLiteral("ldap1.example.org"));
  EXPECT_TRUE(a->srv->GetItem(1)->StartTLS);
  EXPECT_FALSE(f->IsSomethingChanged());
  // The system reports the state of the servers stored, without waiting for each of them.
  QElapsedTimer t;
  t.start();
  const TConnectStatusArray states = GetConnectStatus();
  // Neither server exists, so waiting for each of them would take its whole timeout of 30 seconds.
  // An answer within three seconds shows that the system reports a known state and does not try to
  // connect during the call.
  EXPECT_LT(t.elapsed(), 3000);
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0].Host, QStringLiteral("ldap2.example.org"));
  EXPECT_EQ(states[1].Host, QStringLiteral("ldap1.example.org"));
  EXPECT_FALSE(states[0].Response.Success);
}

TEST_F(SystemSettingsWindow, TheLDAPStateRefreshRunsOnTheFirstTickAndEveryFifth) {
  auto f = open();
  // Eleven calls go through the ticks 0 to 10. The counter has to count each call, including those
  // that do not refresh anything.
  for (int i = 0; i < 11; ++i) f->LDAPTimerEvent();
  EXPECT_EQ(f->LDAPUpdateStatusTick(), 11);  // refreshed on ticks 0, 5 and 10
}

// A state refresh the system fails draws no states and says why below the grid, once while the
// refreshes keep failing; the next refresh that works takes the text away.
TEST_F(SystemSettingsWindow, AFailedStateRefreshIsShownBelowTheGridOnce) {
  {
    // A first window stores the server and is destroyed. The second one then loads it, so its
    // state refresh has something to ask about.
    auto stored = open();
    stored->aAddServerExecute();
    TUTCGenericWrapper::PvGridSetText(stored->pvgServers, 1, 0, QStringLiteral("127.0.0.222"));
    EXPECT_EQ(Remote(stored.get()).command("Apply"), 0);
    ASSERT_TRUE(stored->LastSaveSucceeded()) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  }
  auto f = open();
  f->PageSettings->setCurrentWidget(f->tshLDAP);
  ASSERT_EQ(f->pvgServers->DataRowCount(), 1);
  TConnectStatus st;
  st.Host = QStringLiteral("127.0.0.222");
  st.Port = 389;
  st.Response = {false, QStringLiteral("Can't contact LDAP server"), -1};
  // A state is put in by hand, so that the failing refresh has something to remove. An old glyph
  // left in place would suggest that the server had just been checked.
  f->SetLDAPStatuses({st});
  ASSERT_EQ(f->LDAPStatusGlyph(0), cgkError);
  const int messages = SuppressedMessages().size();
  const QString prefix = QStringLiteral("Server states unavailable: ");
  // Monitor ticks until `done`, the system's channel being restored meanwhile.
  auto ticks = [&](const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 15000) {
      for (int i = 0; i < 5; ++i) f->LDAPTimerEvent();
      QTest::qWait(50);
    }
    return done();
  };
  // From here on the call that fetches the states fails. The setting names the call and the kind
  // of fault, and the empty setting further down removes it.
  ASSERT_TRUE(system.sim->configure("faults", "error:0x74010002=3"));  // LDAP_GetConnectStatus
  f->LDAPTimerEvent();
  EXPECT_EQ(f->LDAPStatusGlyph(0), cgkNoGlyph);
  EXPECT_TRUE(f->pnlLDAPError->isVisible());
  EXPECT_TRUE(f->edLDAPError->text().startsWith(prefix)) << f->edLDAPError->text().toStdString();
  // The text has to be longer than the prefix, so the reason itself is given and not just the
  // announcement of one.
  EXPECT_GT(f->edLDAPError->text().size(), prefix.size());
  ASSERT_TRUE(system.sim->configure("faults", ""));
  EXPECT_TRUE(ticks([&] { return !f->pnlLDAPError->isVisible(); })) << f->edLDAPError->text().toStdString();
  EXPECT_EQ(f->edLDAPError->text(), QString());
  // Failing again: shown; a click on another cell hides it, and the failures that follow leave it
  // hidden.
  ASSERT_TRUE(system.sim->configure("faults", "error:0x74010002=3"));
  // The panel comes up again because a working refresh lay in between. The notice belongs to the
  // change from working to failing and not to each failure.
  ASSERT_TRUE(ticks([&] { return f->pnlLDAPError->isVisible(); }));
  grid_input::Click(f->pvgServers, 3, f->pvgServers->GetRowData(0));  // "Timeout"
  EXPECT_FALSE(f->pnlLDAPError->isVisible());
  // Fifteen ticks contain three refreshes, all of them failing. The panel stays hidden, so a
  // notice the user has put away does not return on its own.
  for (int i = 0; i < 15; ++i) f->LDAPTimerEvent();
  EXPECT_FALSE(f->pnlLDAPError->isVisible());
  ASSERT_TRUE(system.sim->configure("faults", ""));
  // The failures are reported in the panel only. A message box from a background refresh would
  // interrupt the administrator again and again.
  EXPECT_EQ(SuppressedMessages().size(), messages) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
}

// slapd on 127.0.0.221 with a small directory, plain on 3890 and ldaps on 6636 with a certificate
// for the address that the system trusts.
class SlapdDirectory {
 public:
  static constexpr const char* kHost = "127.0.0.221";
  // Each step needs the one before: the certificate is named in the configuration, the
  // configuration is read by slapadd, and the server opens the database that slapadd has filled. A
  // failing step returns early and leaves ready_ false, which the tests check first.
  SlapdDirectory() {
    const QString d = dir_.path();
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.221"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.221"),
                   QStringLiteral("-keyout"), d + QStringLiteral("/key.pem"), QStringLiteral("-out"), d + QStringLiteral("/cert.pem")});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) return;
    // The database directory has to exist before slapadd runs, because the tool creates the files
    // in it but not the directory.
    QDir().mkpath(d + QStringLiteral("/db"));
    QFile conf(d + QStringLiteral("/slapd.conf"));
    conf.open(QIODevice::WriteOnly);
    conf.write(QStringLiteral("include /etc/ldap/schema/core.schema\ninclude /etc/ldap/schema/cosine.schema\n"
                              "include /etc/ldap/schema/inetorgperson.schema\nmodulepath /usr/lib/ldap\nmoduleload back_mdb\n"
                              "pidfile %1/slapd.pid\nTLSCertificateFile %1/cert.pem\nTLSCertificateKeyFile %1/key.pem\n"
                              "access to attrs=userPassword by anonymous auth by * none\naccess to * by * read\n"
                              "database mdb\nmaxsize 10485760\nsuffix \"dc=velm,dc=test\"\nrootdn \"cn=admin,dc=velm,dc=test\"\n"
                              "directory %1/db\n").arg(d).toUtf8());
    // The file is closed here so that its content is on disk before another process reads it. The
    // data file further down is closed for the same reason.
    conf.close();
    QFile ldif(d + QStringLiteral("/data.ldif"));
    ldif.open(QIODevice::WriteOnly);
    ldif.write("dn: dc=velm,dc=test\nobjectClass: dcObject\nobjectClass: organization\no: Velm\ndc: velm\n\n"
               "dn: uid=carol,dc=velm,dc=test\nobjectClass: inetOrgPerson\nuid: carol\ncn: Carol\nsn: C\n"
               "userPassword: Carol-Pw-3\n\n"
               // uid=jürgen with the password "Jürgen-Pw-4" (UTF-8, base64 as LDIF wants it)
               "dn:: dWlkPWrDvHJnZW4sZGM9dmVsbSxkYz10ZXN0\nobjectClass: inetOrgPerson\nuid:: asO8cmdlbg==\ncn:: SsO8cmdlbg==\nsn: J\n"
               "userPassword:: SsO8cmdlbi1Qdy00\n\n");
    ldif.close();
    QProcess add;
    add.start(QStringLiteral("/usr/sbin/slapadd"), {QStringLiteral("-q"), QStringLiteral("-f"), d + QStringLiteral("/slapd.conf"),
                                                   QStringLiteral("-l"), d + QStringLiteral("/data.ldif")});
    // The data is loaded while the server is not running, since slapadd works on the database
    // files directly.
    if (!add.waitForFinished(60000) || add.exitCode() != 0) return;
    server_.start(QStringLiteral("/usr/sbin/slapd"),
                  {QStringLiteral("-d"), QStringLiteral("0"), QStringLiteral("-f"), d + QStringLiteral("/slapd.conf"),
                   QStringLiteral("-h"), QStringLiteral("ldap://127.0.0.221:3890/ ldaps://127.0.0.221:6636/")});
    // A started process is not yet a server that answers, so both ports are tried as well. The
    // plain one and the encrypted one open separately.
    ready_ = server_.waitForStarted(10000) && PortOpen(3890) && PortOpen(6636);
  }
  // Waits until the process has ended, so that the ports are free for the next object and the
  // files are no longer in use when the temporary directory is removed.
  ~SlapdDirectory() {
    server_.terminate();
    server_.waitForFinished(10000);
  }
  bool ready() const { return ready_; }
  QString CertFile() const { return dir_.path() + QStringLiteral("/cert.pem"); }

 private:
  // Tries to connect for up to ten seconds. A new socket is made for each attempt, and a short
  // pause keeps the loop from running without a break while the connection is refused at once.
  static bool PortOpen(int port) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
      QTcpSocket s;
      s.connectToHost(QLatin1String(kHost), quint16(port));
      if (s.waitForConnected(500)) return true;
      QThread::msleep(100);
    }
    return false;
  }
  // Members are destroyed in reverse order: the process object goes first and the directory with
  // its files last.
  QTemporaryDir dir_;
  QProcess server_;
  bool ready_ = false;
};

// Runs one connection test with the dialog open and answers the text it shows. The connection is
// made outside the event loop's thread of control as seen here, so events are processed until the
// dialog is no longer connecting or 30 seconds have passed.
QString RunLDAPTest(const TTestConnectionReq& q) {
  TdlgLDAPTestConnection d(q);
  d.show();
  QElapsedTimer t;
  t.start();
  while (d.Connecting() && t.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return d.Connecting() ? QStringLiteral("still connecting") : d.lblResult->text();
}

// The window's own Test Connection, from its tool bar button: the typed account, domain and search
// base and the current server's host and port reach a real directory through the system.
TEST_F(SystemSettingsWindow, TestConnectionFromTheWindowReachesARealDirectory) {
  SlapdDirectory directory;
  ASSERT_TRUE(directory.ready());
  auto f = open();
  VelmGrid::TVedavoGrid* g = f->pvgServers;
  f->aAddServerExecute();
  TUTCGenericWrapper::PvGridSetText(g, 1, 0, QLatin1String(SlapdDirectory::kHost));
  TUTCGenericWrapper::PvGridSetText(g, 2, 0, QStringLiteral("3890"));
  // The values were written by the program, so the actions are brought up to date by hand.
  // Otherwise the test button would still be disabled from the time when the row had no host.
  f->UpdateLDAPActions();
  f->edLDAPSearchBase->setText(QStringLiteral("dc=velm,dc=test"));
  f->edLDAPDomain->setText(QStringLiteral("velm.test"));
  // Here the button is asked from the tool bar by its action, and a tool bar that does not hold
  // the action answers null. The loop thus finds the one that has it.
  QWidget* button = nullptr;
  for (QToolBar* bar : f->findChildren<QToolBar*>())
    if (QWidget* w = bar->widgetForAction(f->aTestConnection)) button = w;
  ASSERT_NE(button, nullptr);
  const struct {
    const char *account, *password, *result;
  } cases[] = {
      {"jürgen", "Jürgen-Pw-4", "Successfully connected  to \"127.0.0.221\""},
      {"jürgen", "wrong", "Failed to connect to \"127.0.0.221\" \r\n[49] "},
  };
  for (const auto& c : cases) {
    f->edLDAPAccount->setText(QString::fromUtf8(c.account));
    f->edLDAPPassword->setText(QString::fromUtf8(c.password));
    QString result;
    bool ignorant = false;
    // The script waits for the result inside the modal dialog. The click that opens the dialog
    // returns only after the script has ended, so the references to the local variables stay
    // valid.
    qtvcl::DialogRunner::PushScript([&result, &ignorant](QDialog* d) {
      auto* t = qobject_cast<TdlgLDAPTestConnection*>(d);
      if (!t) return int(QDialog::Rejected);
      // Read while the dialog is open, since the mode is on only during the test. After the click
      // it is read again to see that it was switched off.
      ignorant = TAdminDLLMessageReciever::Instance().IgnorantMode();
      QElapsedTimer waited;
      waited.start();
      while (t->Connecting() && waited.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      result = t->lblResult->text();
      return int(QDialog::Rejected);
    });
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    // No script is left, so the click really opened the dialog. Without this check a button that
    // does nothing would show up only as an empty result.
    EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
    EXPECT_TRUE(result.startsWith(QString::fromUtf8(c.result))) << c.password << ": " << result.toStdString();
    // The library's notifications are dropped only while the test runs.
    EXPECT_TRUE(ignorant);
    EXPECT_FALSE(TAdminDLLMessageReciever::Instance().IgnorantMode());
  }
}

TEST_F(SettingsSystem, TheConnectionTestAgainstARealDirectory) {
  SlapdDirectory directory;
  ASSERT_TRUE(directory.ready());
  // The system trusts the directory's certificate (read when the directory library first starts).
  qputenv("LDAPTLS_CACERT", directory.CertFile().toUtf8());
  // An account can be given as a short name, which is completed with the help of the default
  // domain, or as the full name in the directory. The port 3899 has no listener and stands for a
  // server that cannot be reached, with the number -1 in place of the directory's 49.
  struct Case {
    const char* account;
    const char* password;
    int port;
    bool ssl;
    const char* result;  // a prefix
  } cases[] = {
      {"carol", "Carol-Pw-3", 3890, false, "Successfully connected  to \"127.0.0.221\""},
      {"uid=carol,dc=velm,dc=test", "Carol-Pw-3", 6636, true, "Successfully connected  to \"127.0.0.221\""},
      {"carol", "wrong", 3890, false, "Failed to connect to \"127.0.0.221\" \r\n[49] "},
      {"carol", "Carol-Pw-3", 3899, false, "Failed to connect to \"127.0.0.221\" \r\n[-1] "},      // Names and passwords go to the directory as UTF-8.
      {"jürgen", "Jürgen-Pw-4", 3890, false, "Successfully connected  to \"127.0.0.221\""},
      {"uid=jürgen,dc=velm,dc=test", "Jürgen-Pw-4", 6636, true, "Successfully connected  to \"127.0.0.221\""},
      {"jürgen", "Jurgen-Pw-4", 3890, false, "Failed to connect to \"127.0.0.221\" \r\n[49] "},
  };
  for (const Case& c : cases) {
    TTestConnectionReq q;
    q.search_base = QStringLiteral("dc=velm,dc=test");
    q.default_domain = QStringLiteral("velm.test");
    q.account_name = QString::fromUtf8(c.account);
    q.account_passwd = QString::fromUtf8(c.password);
    q.host = QLatin1String(SlapdDirectory::kHost);
    q.port = c.port;
    q.ssl = c.ssl;
    q.timeout = 5;
    const QString result = RunLDAPTest(q);
    // Only the beginning is compared, because the directory's own explanation follows the number
    // and its wording depends on the library.
    EXPECT_TRUE(result.startsWith(QLatin1String(c.result))) << c.account << " " << c.port << ": " << result.toStdString();
  }
}

TEST_F(SettingsSystem, AnAbandonedTestIsReportedAndItsOutcomeDropped) {
  TTestConnectionReq q;
  // Nothing listens at this address, and the timeout is two seconds. The dialog is therefore still
  // connecting when the cancel click comes.
  q.host = QStringLiteral("127.0.0.222");
  q.port = 3899;
  q.timeout = 2;
  TdlgLDAPTestConnection d(q);
  d.show();
  ASSERT_TRUE(d.Connecting());
  EXPECT_FALSE(d.btnTryAgain->isVisible());
  EXPECT_EQ(d.btnCancel->text(), QStringLiteral("&Cancel"));
  d.CancelClick();
  // The click takes effect at once, without waiting for the attempt to end. The attempt itself
  // goes on in the background, and its later result must not reach the label.
  EXPECT_FALSE(d.Connecting());
  EXPECT_EQ(d.lblResult->text(), QStringLiteral("Failed to connect to \"127.0.0.222\" \r\nOperation aborted"));
  EXPECT_EQ(d.btnCancel->text(), QStringLiteral("&Close"));
  // Three seconds are longer than the timeout of two, so the outcome of the abandoned attempt has
  // arrived by then. The text after the wait has to be the same as before it.
  screenpicture::Settle(3000);  // the cancelled attempt's own time-out passes
  EXPECT_EQ(d.lblResult->text(), QStringLiteral("Failed to connect to \"127.0.0.222\" \r\nOperation aborted"));
}

// ---- Proxies, TTS, Web Services and Miscellaneous ------------------------------------------------

TEST(ProxyAndTTSRules, ChecksTable) {
  // An empty message stands for accepted values. The last column tells which of the two fields is
  // to blame, and it is compared for refused entries only, since it has no meaning otherwise.
  struct Proxy {
    const char *address, *port;
    const char* message;  // a prefix; empty: passes
    bool addressAtFault;
  } proxies[] = {
      {"proxy.example.org", "8080", "", true},
      {"", "8080", "Please specify proxy server address for Velm.", true},
      {"proxy.example.org", "70000", "Incorrect port number for Velm proxy server. It must be within 0-65535 range.", false},
      {"proxy.example.org", "-1", "Incorrect port number for Velm proxy server. It must be within 0-65535 range.", false},
      {"proxy.example.org", "", "", true},  // an empty port counts as 0
      {"proxy.example.org", "0", "", true},
      {"proxy.example.org", "65535", "", true},
      {"bad host", "70000", "Incorrect port number", false},  // the port is checked before the address
      {"bad host", "3128", "Invalid address: ", true},
  };
  for (const Proxy& c : proxies) {
    // The flag is cleared before each call, so a function that leaves it alone cannot pass with
    // the value of the previous entry. The group's name is passed in as well and appears in the
    // messages.
    bool atAddress = false;
    const QString m = CheckProxyGroup(QStringLiteral("Velm"), QLatin1String(c.address), QLatin1String(c.port), atAddress);
    if (!*c.message) {
      EXPECT_EQ(m, QString()) << c.address;
    } else {
      EXPECT_TRUE(m.startsWith(QLatin1String(c.message))) << m.toStdString();
      EXPECT_EQ(atAddress, c.addressAtFault) << c.address << " " << c.port;
    }
  }
  // The argument is the index of the protocol in the list. Index 2 is SOCKS5 with the port 1080,
  // and index 0 has the web port 80.
  EXPECT_EQ(ProxyDefaultPort(2), 1080);
  EXPECT_EQ(ProxyDefaultPort(0), 80);
  // A server address without a scheme is accepted, as this row shows. It is the starting point for
  // the other rows, each of which replaces one of its three fields.
  const TTTSRow ok{QStringLiteral("en-us"), QStringLiteral("Joanna"), QStringLiteral("tts.example.org:8080")};
  // The table follows the order of the checks: passwords, the forbidden user name, language,
  // voice, address, scheme. Each refused entry breaks one of them while the others are right, so
  // its message can have one cause only.
  struct Tts {
    const char *password, *confirm, *user;
    TTTSRow row;
    const char* message;
  } tts[] = {
      {"a", "a", "u", ok, ""},
      {"a", "b", "u", ok, "TTS Password does not match!\nPlease, enter password again."},
      {"a", "a", "6082", ok, "6082 is prohibited user name for TTS server"},
      {"a", "a", "u", {QString(), ok.voice, ok.url}, "Please, specify TTS language."},
      {"a", "a", "u", {ok.language, QString(), ok.url}, "Please, specify TTS voice."},
      {"a", "a", "u", {ok.language, ok.voice, QString()}, "Please, specify TTS server URL."},
      {"a", "a", "u", {ok.language, ok.voice, QStringLiteral("ftp://tts.example.org/")},
       "Wrong URL scheme. Please, specify HTTP scheme for TTS server URL."},
      {"a", "a", "u", {ok.language, ok.voice, QStringLiteral("http://tts.example.org/")}, ""},
      // URLs that do not parse: the parser's text, then the request.
      {"a", "a", "u", {ok.language, ok.voice, QStringLiteral("http://")},
       "URL Host Name is empty. Please, specify valid TTS server URL."},
      {"a", "a", "u", {ok.language, ok.voice, QStringLiteral("http://tts.example.org:99999/")},
       "Cannot crack URL. Please, specify valid TTS server URL."},
  };
  for (const Tts& c : tts)
    EXPECT_EQ(CheckTTSServers(QLatin1String(c.password), QLatin1String(c.confirm), QLatin1String(c.user), {c.row}),
              QLatin1String(c.message))
        << c.message;
}

// Insert and Delete add and remove real-time TTS servers only while the TTS list has the focus:
// the same keys typed into the user name beside it, or pressed on the Proxies page, leave the
// list alone.
TEST_F(SystemSettingsWindow, TTSKeysActOnlyInTheirList) {
  auto f = open();
  f->PageSettings->setCurrentWidget(f->tshTTS);
  QApplication::setActiveWindow(f.get());
  f->activateWindow();
  QCoreApplication::processEvents();
  // The number of servers stored on the system does not matter, and only its changes are compared.
  const std::size_t before = f->TTSServers().size();
  // Gives a widget the focus and presses one key. The ASSERT makes sure that the focus has really
  // arrived, because the rule under test depends on nothing else.
  auto press = [&](QWidget* w, Qt::Key key) {
    w->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), w);
    QTest::keyClick(w, key);
    QCoreApplication::processEvents();
  };
  press(f->edRT_TTSUserName, Qt::Key_Insert);
  EXPECT_EQ(f->TTSServers().size(), before) << "Insert in the user name";
  press(f->pvgTTS, Qt::Key_Insert);
  ASSERT_EQ(f->TTSServers().size(), before + 1);
  press(f->edRT_TTSUserName, Qt::Key_Delete);
  EXPECT_EQ(f->TTSServers().size(), before + 1) << "Delete in the user name";
  f->PageSettings->setCurrentWidget(f->tshProxies);
  QCoreApplication::processEvents();
  // The key is pressed on another page while the list still has its new row. A shortcut that is
  // valid for the whole window would delete that row unseen.
  press(f->rbVelmUseProxy, Qt::Key_Delete);
  EXPECT_EQ(f->TTSServers().size(), before + 1) << "Delete on the Proxies page";
  f->PageSettings->setCurrentWidget(f->tshTTS);
  QCoreApplication::processEvents();
  press(f->pvgTTS, Qt::Key_Delete);
  EXPECT_EQ(f->TTSServers().size(), before);
}

TEST_F(SystemSettingsWindow, ProxiesTTSWebAndMiscAreEditedAndStored) {
  auto f = open();
  Remote r(f.get());
  // The Velm proxy with SOCKS5 and credentials typed in the window.
  f->rbVelmUseProxy->click();
  EXPECT_TRUE(f->edVelmAddress->isEnabled());
  f->cbVelmProtocol->setCurrentIndex(2);
  // setCurrentIndex changes the entry but does not send the signal for a choice by the user, and
  // the port is set by the handler of that signal. It is therefore sent by hand.
  emit f->cbVelmProtocol->activated(2);
  EXPECT_EQ(f->edVelmPort->text(), QStringLiteral("1080"));
  f->edVelmAddress->setText(QStringLiteral("proxy.example.org"));
  f->chbVelmAuth->click();
  EXPECT_TRUE(f->btVelmCredentials->isEnabled());
  // The call stands for the credentials dialog. The values are kept in the window until Apply, as
  // the next check on the stored settings shows.
  f->SetProxyCredentials(true, QStringLiteral("proxyuser"), QStringLiteral("Proxy-Pw-5"));
  EXPECT_EQ(SettingsModule().proxy()->velm_proxy->user_name, QString());  // not before Apply
  // With this choice the second proxy group takes over the first one's settings, so its own fields
  // are locked.
  f->rbUISameAsVelm->click();
  EXPECT_FALSE(f->edUIAddress->isEnabled());
  f->cbSupportPort->setCurrentIndex(3);
  // TTS: 32 servers at most.
  for (int i = 0; i < 33; ++i) f->aTTSAddExecute();
  EXPECT_EQ(f->TTSServers().size(), 32u);
  // The list is the window's own, so it can be cut to one entry and filled directly. This replaces
  // typing into the grid, which another test covers.
  f->TTSServers().resize(1);
  f->TTSServers()[0] = {QStringLiteral("en-us"), QStringLiteral("Joanna"), QStringLiteral("http://tts.example.org/")};
  ASSERT_TRUE(r.set("UserName", QStringLiteral("ttsuser")));
  ASSERT_TRUE(r.set("Password", QStringLiteral("Tts-Pw-1")));
  // The confirmation is wrong on purpose. Among many changes on several pages this single error
  // has to stop the whole Apply.
  ASSERT_TRUE(r.set("ConfirmPw", QStringLiteral("Tts-Pw-2")));
  const int shown = SuppressedMessages().size();
  EXPECT_EQ(r.command("Apply"), 0);
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("TTS Password does not match!\nPlease, enter password again."));
  ASSERT_TRUE(r.set("ConfirmPw", QStringLiteral("Tts-Pw-1")));
  // Miscellaneous and web services.
  EXPECT_EQ(r.command("Misc"), 0);
  EXPECT_EQ(r.command("PlayAtStart", "True"), 0);
  // Repeating the tone is possible only after the tone at the start was switched on, so the order
  // of the two commands matters. The field for the seconds is enabled last.
  EXPECT_EQ(r.command("PlayEvery", "True"), 0);
  EXPECT_TRUE(f->velmseRepeatPlay->isEnabled());
  ASSERT_TRUE(r.set("Seconds", QStringLiteral("45")));
  ASSERT_TRUE(r.set("NumberRetries", QStringLiteral("7")));
  f->rbOriginalCLI->click();
  f->chbWebEnabled->click();
  EXPECT_TRUE(f->cbWebProtocol->isEnabled());
  EXPECT_EQ(r.command("Apply"), 0);
  ASSERT_TRUE(f->LastSaveSucceeded()) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  SettingsModule().RefreshAll();
  const TProxyConfig* p = SettingsModule().proxy();
  EXPECT_TRUE(p->velm_proxy->enabled);
  EXPECT_EQ(int(p->velm_proxy->protocol), 2);
  EXPECT_EQ(p->velm_proxy->port, 1080);
  EXPECT_EQ(p->velm_proxy->user_name, QStringLiteral("proxyuser"));
  EXPECT_TRUE(p->ui_use_velm_proxy);
  // Entry 3 of the support port list is 443. The port is stored as a number and not as the index.
  EXPECT_EQ(p->velm_support_port, 443);
  const TMiscellany* m = SettingsModule().misc();
  EXPECT_TRUE(m->call_rec->tone_every_time);
  EXPECT_EQ(m->call_rec->tone_repeat_period, 45);
  EXPECT_EQ(int(m->ForwardCLIpolicy), 1);
  // The 32 rows added before were cut down to one, and the stored list has to contain just that
  // one.
  ASSERT_EQ(m->tts_realtime->servers->Count(), 1);
  EXPECT_EQ(m->tts_realtime->servers->GetItem(0)->voice, QStringLiteral("Joanna"));
  EXPECT_EQ(m->tts_realtime->user_name, QStringLiteral("ttsuser"));
  EXPECT_EQ(SettingsModule().fax()->number_of_retries, 7);
  EXPECT_TRUE(SettingsModule().web()->api->enabled);
  EXPECT_FALSE(f->IsSomethingChanged());
  // Clearing "Play beeps at start" clears and disables the rest.
  EXPECT_EQ(r.command("PlayAtStart", "False"), 0);
  EXPECT_FALSE(f->cbPlayEveryTime->isChecked());
  EXPECT_FALSE(f->cbPlayEveryTime->isEnabled());
  EXPECT_FALSE(f->velmseRepeatPlay->isEnabled());
  // The pictures are taken after the values were stored, so they show filled pages. Clearing the
  // tones before has already changed the Miscellaneous page and belongs to its picture.
  f->PageSettings->setCurrentWidget(f->tshProxies);
  compareScreen(f.get(), QStringLiteral("SystemSettingsProxies"));
  f->PageSettings->setCurrentWidget(f->tshTTS);
  compareScreen(f.get(), QStringLiteral("SystemSettingsTTS"));
  f->PageSettings->setCurrentWidget(f->tshMisc);
  compareScreen(f.get(), QStringLiteral("SystemSettingsMisc"));
  f->PageSettings->setCurrentWidget(f->tshWeb);
  compareScreen(f.get(), QStringLiteral("SystemSettingsWeb"));
}

// A URL typed into the TTS grid and still open counts: closing asks "Discard Changes?" (answered
// Yes here, so nothing is stored), and Apply stores it.
TEST_F(SystemSettingsWindow, AnOpenTTSCellEditIsNotLostByCloseOrApply) {
  {
    // The row is stored beforehand, so the window opened next starts unchanged and the open editor
    // is the only edit in it.
    auto f = open();
    Remote r(f.get());
    f->aTTSAddExecute();
    f->TTSServers()[0] = {QStringLiteral("en-us"), QStringLiteral("Joanna"), QStringLiteral("http://tts.example.org/")};
    EXPECT_EQ(r.command("Apply"), 0);
    ASSERT_TRUE(f->LastSaveSucceeded()) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  }
  // Types into the address cell and leaves the editor open, without Enter and without a change of
  // focus. This is the state that closing and applying have to notice.
  auto typeUrl = [](TfrmSystemSettings* f, const char* url) {
    f->PageSettings->setCurrentWidget(f->tshTTS);
    VelmGrid::TVedavoGrid* g = f->pvgTTS;
    ASSERT_EQ(g->DataRowCount(), 1);
    grid_input::Click(g, 2, g->GetRowData(0));  // "URL"
    grid_input::Key(g, Qt::Key_F2);
    ASSERT_TRUE(g->EditorMode());
    g->InplaceEditor()->selectAll();
    QTest::keyClicks(g->InplaceEditor(), QLatin1String(url));
  };
  auto storedUrl = [] {
    // The refresh belongs to the helper, so each use compares what the system has and not what the
    // module remembered.
    SettingsModule().RefreshAll();
    return SettingsModule().misc()->tts_realtime->servers->GetItem(0)->url;
  };
  {
    auto f = open();
    ASSERT_FALSE(f->IsSomethingChanged());
    typeUrl(f.get(), "http://tts2.example.org/");
    const int shown = SuppressedMessages().size();
    // The open editor alone makes the window count as changed. The question is then answered with
    // Yes by the test run, so the window closes and the typed address is lost as agreed.
    EXPECT_TRUE(f->close());
    EXPECT_EQ(SuppressedMessages().mid(shown), QStringList{QStringLiteral("Discard Changes?")});
  }
  EXPECT_EQ(storedUrl(), QStringLiteral("http://tts.example.org/"));
  // Typed and left open, Apply stores it.
  auto f = open();
  typeUrl(f.get(), "http://tts3.example.org/");
  f->PageSettings->setCurrentWidget(f->tshTTS);
  ASSERT_TRUE(f->pvgTTS->EditorMode());
  // Apply has to take the text from the open editor before it looks at the settings. The editor is
  // still open just before the call, as the ASSERT shows.
  f->ApplyChanges();
  ASSERT_TRUE(f->LastSaveSucceeded()) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(storedUrl(), QStringLiteral("http://tts3.example.org/"));
}

// Labels follow their controls: a proxy group's with its edits, the web services' "Protocol" with its
// list; "port" stays disabled.
TEST_F(SystemSettingsWindow, LabelsAreEnabledWithTheirControls) {
  auto f = open();
  // The label is found through the form layout that holds the control, since the labels are not
  // members of the window. A control outside such a layout gives null, which is why the five
  // controls used are checked first.
  auto label = [](QWidget* w) -> QWidget* {
    auto* form = qobject_cast<QFormLayout*>(w->parentWidget()->layout());
    return form ? form->labelForField(w) : nullptr;
  };
  for (QWidget* w : std::initializer_list<QWidget*>{f->edVelmAddress, f->cbSupportPort, f->edUIPort, f->cbWebProtocol, f->seWebPort})
    ASSERT_NE(label(w), nullptr) << w->objectName().toStdString();
  f->rbVelmDirect->click();
  EXPECT_FALSE(label(f->edVelmAddress)->isEnabled());
  EXPECT_FALSE(label(f->cbSupportPort)->isEnabled());
  f->rbVelmUseProxy->click();
  EXPECT_TRUE(label(f->edVelmAddress)->isEnabled());
  EXPECT_TRUE(label(f->cbSupportPort)->isEnabled());
  f->rbUIUseProxy->click();
  EXPECT_TRUE(label(f->edUIPort)->isEnabled());
  f->rbUISameAsVelm->click();
  EXPECT_FALSE(label(f->edUIPort)->isEnabled());
  // The box may already be ticked by the stored settings. It is brought to the unticked state
  // first, so that each of the two clicks has a known effect.
  if (f->chbWebEnabled->isChecked()) f->chbWebEnabled->click();
  EXPECT_FALSE(label(f->cbWebProtocol)->isEnabled());
  f->chbWebEnabled->click();
  EXPECT_TRUE(label(f->cbWebProtocol)->isEnabled());
  EXPECT_FALSE(label(f->seWebPort)->isEnabled());
}

// A stored support port that is not offered shows "25" and is stored as 25 with the next Apply.
TEST_F(SystemSettingsWindow, AnUnofferedSupportPortFallsBackTo25) {
  {
    std::unique_ptr<TProxyConfig> p(SettingsModule().Clone_proxy());
    // The value is written through the module, because the window offers no way to choose a port
    // that is not in its list.
    p->velm_support_port = 8080;
    TransactionDescription t = StartTransaction();
    SettingsModule().QueueForUpdate(t, {p.get()});
    CommitTransaction();
  }
  SettingsModule().RefreshAll();
  auto f = open();
  EXPECT_EQ(f->cbSupportPort->currentText(), QStringLiteral("25"));
  f->PageSettings->setCurrentWidget(f->tshMisc);
  f->edFaxNumber->clear();
  // An edit on a different page makes the window count as changed. The Apply then writes all
  // settings, and the fallback of the support port goes to the system with them.
  QTest::keyClicks(f->edFaxNumber, QStringLiteral("5550"));
  Remote r(f.get());
  EXPECT_EQ(r.command("Apply"), 0);
  ASSERT_TRUE(f->LastSaveSucceeded()) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  SettingsModule().RefreshAll();
  EXPECT_EQ(SettingsModule().proxy()->velm_support_port, 25);
  EXPECT_EQ(SettingsModule().fax()->company_fax, QStringLiteral("5550"));
}

// The fax number takes digits, and "+" only typed into an empty edit; the main phone number takes
// the characters of a phone number.
TEST_F(SystemSettingsWindow, TheFaxNumberTakesPlusOnlyFirst) {
  auto f = open();
  f->PageSettings->setCurrentWidget(f->tshMisc);
  QLineEdit* e = f->edFaxNumber;
  e->clear();
  // The letter is dropped, and the plus is dropped because the edit already holds digits.
  QTest::keyClicks(e, QStringLiteral("55a5+0"));
  EXPECT_EQ(e->text(), QStringLiteral("5550"));
  QTest::keyClick(e, Qt::Key_Home);
  // The cursor is at the very beginning, yet the plus is refused: the rule asks for an empty edit
  // and not for the first position.
  QTest::keyClick(e, '+');
  EXPECT_EQ(e->text(), QStringLiteral("5550"));
  e->clear();
  QTest::keyClicks(e, QStringLiteral("+15550+"));
  EXPECT_EQ(e->text(), QStringLiteral("+15550"));
  // "Main phone number" is a phone edit: phone characters only, one "+".
  f->PageSettings->setCurrentWidget(f->tshCompany);
  f->edMainPhoneNumber->clear();
  // The letter is dropped and so is the second plus, while blanks and brackets stay. What remains
  // is the number as people write it.
  QTest::keyClicks(f->edMainPhoneNumber, QStringLiteral("+1 (555) x+0199"));
  EXPECT_EQ(f->edMainPhoneNumber->text(), QStringLiteral("+1 (555) 0199"));
}

TEST_F(SystemSettingsWindow, AsAWizardPageTheDefaultLocationIsStoredOnNext) {
  // The same page class works in two ways. Added to a wizard it is in wizard mode, where the
  // default location can be edited in place and Apply does not store.
  TInitialWizard wizard;
  auto* f = new TfrmSystemSettingsModal;
  wizard.AddForm(f);
  wizard.AddForm(new TInitialWizardFinalForm);
  ASSERT_TRUE(f->WizardMode());
  EXPECT_TRUE(f->edDefaultLocation->isEnabled());
  EXPECT_FALSE(f->btnTimeZone->isHidden());
  f->edDefaultLocation->setText(QStringLiteral("Main Office"));
  // setText does not send the signal for typing, and the page reacts to that signal. It is sent by
  // hand after the text is set.
  emit f->edDefaultLocation->textEdited(QStringLiteral("Main Office"));
  // Next stores the default location right away, through the locations module, while the page's
  // other settings wait for the end of the wizard.
  f->WizardNextClick();
  KDB_CallRouting::CallRoutingModule().RefreshAll();
  EXPECT_EQ(KDB_CallRouting::GlobalLocations()->DefaultLocationName(), QStringLiteral("Main Office"));
  // Apply in wizard mode neither commits nor restarts: the wizard's finish does both.
  const std::int64_t before = restarts();
  f->edCity->setText(QStringLiteral("Wizard City"));
  f->ApplyChanges();
  SettingsModule().RefreshAll();
  EXPECT_EQ(SettingsModule().company_addr()->City, QStringLiteral("Springfield"));
  EXPECT_EQ(restarts(), before);
  wizard.Restart = [] {};
  wizard.ExitConfirmed = [] { return true; };
  wizard.CloseAllForms();
}

// Apply on the wizard's page opens no transaction and leaves the page changed: the session's next
// change is stored at once, and the wizard's finish stores the page.
TEST_F(SystemSettingsWindow, AsAWizardPageApplyLeavesNoTransactionOpen) {
  Sim_DataManager& dm = system.sim->datamanager();
  // The user is created by another administrator's session, so the program's own session has no
  // transaction open from it. It serves as something to delete later.
  const std::int32_t user = other_admin(dm, Sim_DataManager::kAdd, Sim_DataManager::kUser, user_row("301", "carl"));
  ASSERT_GT(user, 0);
  TInitialWizard wizard;
  wizard.Restart = [] {};
  wizard.ExitConfirmed = [] { return true; };
  auto* f = new TfrmSystemSettingsModal;
  wizard.AddForm(f);
  wizard.AddForm(new TInitialWizardFinalForm);
  f->edCity->setText(QStringLiteral("Wizard City"));
  // The text was set by the program, so the page is told of the change. The wizard stores only
  // pages that count as changed.
  f->SettingChange();
  f->ApplyChanges();
  EXPECT_TRUE(f->IsSomethingChanged());
  // An ordinary change made right after Apply. If Apply had left a transaction open, the deletion
  // would wait in it and the user would still be found on the system.
  DeleteUser(id(user));
  Sim_DataManager::Row row;
  EXPECT_FALSE(dm.get(std::string(), Sim_DataManager::kUser, user, &row));
  SettingsModule().RefreshAll();
  EXPECT_EQ(SettingsModule().company_addr()->City, QStringLiteral("Springfield"));
  // Finish is the step that stores the page. The city then has the new value, and the page counts
  // as unchanged again.
  wizard.Finish();
  SettingsModule().RefreshAll();
  EXPECT_EQ(SettingsModule().company_addr()->City, QStringLiteral("Wizard City"));
  EXPECT_FALSE(f->IsSomethingChanged());
}

// ---- Locations -----------------------------------------------------------------------------------

TEST(LocationRules, IPRangeDialogChecksTable) {
  // The third value is the prefix length of a subnet, and -1 marks a plain range from one address
  // to another. The list holds the other ranges of the location, against which a new one is
  // tested.
  const std::vector<TIPRangeValue> others = {{ip4("10.0.0.20"), ip4("10.0.0.30"), -1}};
  // A subnet has to begin at the first address of its block: host 3 with a prefix of 24 is refused
  // because the block begins at 0. The prefix 32 stands for a single address and does not fit a
  // first and a last address that differ.
  struct Case {
    TIPRangeValue range;
    const char* message;
  } cases[] = {
      {{ip4("10.0.0.1"), ip4("10.0.0.10"), -1}, ""},
      {{ip4("10.0.0.1"), ip4("10.0.0.50"), -1}, "Duplicate or overlapped IP Range"},
      {{ip4("10.0.0.30"), ip4("10.0.0.40"), -1}, "Duplicate or overlapped IP Range"},  // touching bounds overlap
      {{0, ip4("10.0.0.10"), -1}, "Invalid IP Range"},
      {{ip4("10.0.0.10"), ip4("10.0.0.1"), -1}, "Invalid IP Range"},
      {{ip4("10.1.2.0"), ip4("10.1.2.255"), 24}, ""},
      {{ip4("10.1.2.3"), ip4("10.1.2.255"), 24}, "Invalid Subnet"},
      {{ip4("10.0.0.0"), ip4("10.0.0.255"), 24}, "Duplicate or overlapped Subnet"},
      {{ip4("10.1.2.0"), ip4("10.1.2.255"), 32}, "Invalid Subnet"},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckIPRangeEdit(c.range, others), QLatin1String(c.message)) << c.range.AsString().toStdString();
  // A subnet is written with its prefix and a plain range with both ends. These texts appear in
  // the grid of the Locations window and are compared there.
  EXPECT_EQ((TIPRangeValue{ip4("10.1.2.0"), ip4("10.1.2.255"), 24}).AsString(), QStringLiteral("10.1.2.0/24"));
  EXPECT_EQ((TIPRangeValue{ip4("10.0.0.1"), ip4("10.0.0.9"), -1}).AsString(), QStringLiteral("10.0.0.1 - 10.0.0.9"));
}

TEST(LocationRules, IPRangeDialogThroughItsWrapper) {
  TdlgIPRangeEdit d;
  d.SetNew(true);
  EXPECT_EQ(d.windowTitle(), QStringLiteral("New IP range"));
  Remote r(&d);
  ASSERT_TRUE(r.ok());
  // The dialog has two groups of fields, and the command chooses which of them counts. The values
  // of the other group are kept but not used.
  EXPECT_EQ(r.command("IPSubnet"), 0);
  EXPECT_TRUE(r.set("Subnet", QStringLiteral("10.1.2.0")));
  EXPECT_TRUE(r.set("SubnetMask", QStringLiteral("24")));
  // The last address is not entered for a subnet. It is worked out from the prefix: with 24 bits
  // the block starting at 0 ends at 255.
  const TIPRangeValue v = d.Range();
  EXPECT_EQ(v.First, ip4("10.1.2.0"));
  EXPECT_EQ(v.Last, ip4("10.1.2.255"));
  EXPECT_EQ(v.NML, 24);
  EXPECT_TRUE(d.Accept());
  EXPECT_EQ(r.command("IPRange"), 0);
  EXPECT_TRUE(r.set("FirstIP", QStringLiteral("10.0.0.9")));
  EXPECT_TRUE(r.set("LastIP", QStringLiteral("10.0.0.1")));
  // An address the control does not take is answered false.
  EXPECT_FALSE(r.set("Subnet", QStringLiteral("10.1.300.0")));
  const int shown = SuppressedMessages().size();
  EXPECT_FALSE(d.Accept());
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Invalid IP Range"));
}

class LocationsWindow : public SettingsSystem {
 protected:
  // Opens the window by its registered name, as the program does. The returned pointer owns it, so
  // the automatic deletion on closing is switched off here as well.
  std::unique_ptr<TfrmLocations> open() {
    auto* f = qobject_cast<TfrmLocations*>(TWindowRegistry::Create(QStringLiteral("TfrmLocations"), nullptr));
    EXPECT_NE(f, nullptr);
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    f->resize(900, 520);
    f->show();
    return std::unique_ptr<TfrmLocations>(f);
  }
  // A key on the IP ranges grid, as the administrator presses it there.
  static void PressOnRanges(TfrmLocations& f, int key) {
    // The keys belong to the grid, and a closed dialog leaves the focus elsewhere. The grid is
    // therefore given the focus before each key.
    grid_input::Focus(f.sgIPRanges);
    grid_input::Key(f.sgIPRanges, key);
  }
  // The dialog of the next modal run gets this range and OK.
  static void AnswerRange(const char* first, const char* last) {
    // The script keeps the two pointers and not copies of the texts. They have to stay valid until
    // the dialog has run, which holds for literals; built texts must be kept alive by the caller.
    qtvcl::DialogRunner::PushScript([first, last](QDialog* d) {
      auto* e = qobject_cast<TdlgIPRangeEdit*>(d);
      // If another dialog comes first, it is closed with Cancel. The test then fails at its next
      // check and does not hang in a modal loop.
      if (!e) return int(QDialog::Rejected);
      e->SetRange({ip4(first), ip4(last), -1});
      return e->Accept() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
  }
};

TEST_F(LocationsWindow, OpensFirstShowingItsColumnsWhole) {
  firstopen::ExpectWholeAtFirstOpen(QStringLiteral("TfrmLocations"), QStringLiteral(VELM_SCREENS_DIR),
                                    QStringLiteral("locations-first-open"));
}

TEST_F(LocationsWindow, LocationsRangesAndEmergencyNumbersAreEditedAndStored) {
  // The last stored location's park pattern 7XX gives a new location 8XX.
  {
    std::unique_ptr<KDB_CallRouting::TLocations> l(KDB_CallRouting::CallRoutingModule().Clone_locations());
    // The pattern is given to the last stored location, because that is the one a new location's
    // pattern is derived from. The count minus one also covers a system with a single location.
    l->Locations()->GetItem(l->Locations()->Count() - 1)->free_range_park_auto_mask = QStringLiteral("7XX");
    TransactionDescription t = StartTransaction();
    KDB_CallRouting::CallRoutingModule().QueueForUpdate(t, {l.get()});
    CommitTransaction();
    KDB_CallRouting::CallRoutingModule().RefreshAll();
  }
  auto f = open();
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Locations"));
  Remote r(f.get());
  ASSERT_TRUE(r.ok());
  // The number of stored locations depends on the simulated system, so the new row is counted from
  // this value.
  const int before = f->pvgLocations->DataRowCount();
  EXPECT_FALSE(f->aDeleteLocation->isEnabled());  // the default location is first and current
  EXPECT_EQ(r.command("NewLocation"), 0);
  ASSERT_EQ(f->pvgLocations->DataRowCount(), before + 1);
  // The pointer leads to the window's edited copy. It follows the changes made in the grids below,
  // and the stored locations stay as they were until Apply.
  KDB_CallRouting::TLocation* loc = f->CurrentLocation();
  ASSERT_NE(loc, nullptr);
  EXPECT_EQ(loc->name, QStringLiteral("NewLocation"));
  EXPECT_EQ(loc->free_range_park_auto_mask, QStringLiteral("8XX"));
  TUTCRequest q = Remote::make(utc_table_set, "Location", "LocationName", "Branch-West");
  r.wrapper->SetParams(&q);
  EXPECT_TRUE(r.wrapper->UTCTableSet());
  EXPECT_EQ(loc->name, QStringLiteral("Branch-West"));
  // A location needs an emergency number: Apply is refused until it has one.
  EXPECT_FALSE(f->btnApply->isEnabled());
  const int shown = SuppressedMessages().size();
  EXPECT_FALSE(f->Apply());
  ASSERT_GE(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Please fix all errors in locations list before applying changes."));
  EXPECT_EQ(r.command("NewPhone"), 0);
  ASSERT_EQ(loc->emergency_phones()->Count(), 1);
  // The columns 1 and 3 of the wrapper are the dialled number and the transmitted number. Both are
  // filled, because a number without its outgoing form would still be an error.
  TUTCGenericWrapper::PvGridSetText(f->pvgEmergency, 1, 0, QStringLiteral("911"));
  TUTCGenericWrapper::PvGridSetText(f->pvgEmergency, 3, 0, QStringLiteral("911"));
  EXPECT_EQ(loc->emergency_phones()->GetItem(0)->dialed_phone, QStringLiteral("911"));
  // An IP range through the dialog.
  AnswerRange("10.40.0.1", "10.40.0.50");
  PressOnRanges(*f, Qt::Key_Insert);
  ASSERT_EQ(loc->ip_ranges()->Count(), 1);
  EXPECT_EQ(loc->ip_ranges()->GetItem(0)->AsString(), QStringLiteral("10.40.0.1 - 10.40.0.50"));
  // The second range lies wholly within the first. The dialog refuses it, so the script ends with
  // Cancel and the count stays at one.
  AnswerRange("10.40.0.20", "10.40.0.30");  // overlaps within the location: refused, nothing added
  PressOnRanges(*f, Qt::Key_Insert);
  EXPECT_EQ(loc->ip_ranges()->Count(), 1);
  // The errors are collected first and the buttons are updated from them afterwards. In the other
  // order Apply would follow the errors from before.
  f->CheckAllErrors();
  f->UpdateActions();
  EXPECT_TRUE(f->btnApply->isEnabled()) << f->lbErrors->Items().Count();
  compareScreen(f.get(), QStringLiteral("Locations"));
  // Only an internal route: the warning names the location and Apply goes on.
  const int warned = SuppressedMessages().size();
  EXPECT_TRUE(f->Apply());
  EXPECT_GT(SuppressedMessages().size(), warned);
  EXPECT_TRUE(SuppressedMessages().join(QLatin1Char('|')).contains(QStringLiteral("Branch-West")));
  KDB_CallRouting::CallRoutingModule().RefreshAll();
  // The stored object is looked up again after the refresh. Pointers into the module from before
  // the refresh would no longer be of use.
  const KDB_CallRouting::TLocation* stored = KDB_CallRouting::GlobalLocations()->GetLocationByName(QStringLiteral("Branch-West"));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->ip_ranges()->Count(), 1);
  EXPECT_EQ(stored->emergency_phones()->Count(), 1);
  EXPECT_FALSE(f->Modified());
}

TEST_F(LocationsWindow, OverlappingRangesOfTwoLocationsAreErrors) {
  auto f = open();
  KDB_CallRouting::TLocation* first = f->CurrentLocation();
  ASSERT_NE(first, nullptr);
  // The first location gets the hosts 1 to 10 and the second one 10 to 20. They share the single
  // address 10, and that is enough for an overlap.
  AnswerRange("10.0.0.1", "10.0.0.10");
  PressOnRanges(*f, Qt::Key_Insert);
  f->NewLocation();
  KDB_CallRouting::TLocation* second = f->CurrentLocation();
  ASSERT_NE(second, first);
  AnswerRange("10.0.0.10", "10.0.0.20");
  PressOnRanges(*f, Qt::Key_Insert);
  // The dialog looks at the ranges of its own location only, so it accepted the second range. The
  // conflict between two locations is found by the check of the whole window.
  f->CheckAllErrors();
  qtvcl::StringList errors;
  // The function given decides which errors are collected. Here it answers true for each error, so
  // the full list is searched for the text.
  second->GetErrorsIf(errors, [](const TUserInputError*) { return true; });
  EXPECT_TRUE(errors.Texts().join(QLatin1Char('|')).contains(QStringLiteral("IP range overlaps with IP range of location")))
      << errors.Texts().join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(f->btnApply->isEnabled());
}

// ---- certificates --------------------------------------------------------------------------------

// An alternative address typed the way the administrator does: "&Add", F2 on the new cell opens
// the drop-down of known hosts, the text is typed; Enter ends the editing unless `open` is set.
void TypeAltHost(TdlgCertCustomerInfo* c, const QString& text, bool open = false) {
  // The button appends an empty row, and the new row is the last one. It is looked up by the count
  // after the click.
  QTest::mouseClick(c->btnAdd, Qt::LeftButton);
  VelmGrid::TVedavoGrid* g = c->pvgAltHosts;
  grid_input::Click(g, 0, g->GetRowData(g->DataRowCount() - 1));
  grid_input::Key(g, Qt::Key_F2);
  // One combo box is used for editing all the cells and is a child of the dialog. It becomes
  // visible on the cell after F2.
  auto* editor = c->findChild<QComboBox*>(QStringLiteral("cbAltHost"));
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->isVisible());
  QTest::keyClicks(editor->lineEdit(), text);
  if (!open) QTest::keyClick(editor->lineEdit(), Qt::Key_Return);
}

TEST(CertRules, EscapedTextsAreDecoded) {
  // Two hexadecimal numbers after backslashes are the bytes of one UTF-8 character, so they have
  // to be collected before decoding. A doubled backslash stands for one backslash, and a plain
  // line feed becomes the pair that the text box expects.
  EXPECT_EQ(DecodeCertEscapes(QStringLiteral("Caf\\C3\\A9")), QStringLiteral("Caf") + QChar(0xE9));
  EXPECT_EQ(DecodeCertEscapes(QStringLiteral("a\\\\b")), QStringLiteral("a\\b"));
  EXPECT_EQ(DecodeCertEscapes(QStringLiteral("l1\nl2")), QStringLiteral("l1\r\nl2"));
  EXPECT_EQ(DecodeCertEscapes(QStringLiteral("\\C3\\A9!")), QString(QChar(0xE9)) + QLatin1Char('!'));
}

// Runs a program and gives its exit code and output (both streams).
std::pair<int, QString> RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  // openssl writes some of its verdicts to the error stream. With both streams merged a test can
  // search one text and need not know where a message appears.
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  // A program that does not start or does not end within a minute gives -1, which no check takes
  // for success.
  if (!p.waitForFinished(60000)) return {-1, QString()};
  return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

TEST_F(SettingsSystem, CertificatesKeyRequestChainAndTrustedList) {
  QTemporaryDir dir;
  const QString d = dir.path();
  QString chosen;
  TfrmCertManagement f;
  // The hook replaces the file dialogs for opening and saving. It reads the variable at the time
  // of the call, so a test sets the path just before each action.
  f.ChooseFile = [&chosen](bool, const QString&, const QString&) { return chosen; };
  // Without a key only the key's Generate and Upload and the certificate uploads are possible.
  if (f.KeyExists()) f.RemoveKey();
  EXPECT_FALSE(f.KeyExists());
  EXPECT_TRUE(f.aGenerateKey->isEnabled());
  EXPECT_TRUE(f.aUploadKey->isEnabled());
  EXPECT_FALSE(f.aGenerateRequest->isEnabled());
  EXPECT_FALSE(f.aGenerateCertificate->isEnabled());
  EXPECT_TRUE(f.aUploadCertificate->isEnabled());
  // Without a key only the actions that can bring one, or that do not need one, are open. A
  // request or a self-made certificate has to be signed with the key.
  EXPECT_EQ(f.lblKeyStatus->text(), QStringLiteral("Velm doesn't have security key. Please generate or upload one."));
  f.GenerateKey();
  ASSERT_TRUE(f.KeyExists());
  EXPECT_EQ(f.lblKeyStatus->text(), QStringLiteral("Security key is OK"));
  // A certificate request with the subject and alternative names, checked by openssl.
  chosen = d + QStringLiteral("/velm.csr");
  // The script fills in the dialog and then presses its action button. The request itself is made
  // by the window after the dialog, or during the click, and written to the path chosen above.
  qtvcl::DialogRunner::PushScript([](QDialog* dlg) {
    auto* c = qobject_cast<TdlgCertCustomerInfo*>(dlg);
    if (!c) return int(QDialog::Rejected);
    QStringList sections;
    for (const QGroupBox* b : c->findChildren<QGroupBox*>()) sections << b->title();
    EXPECT_EQ(sections, (QStringList{QStringLiteral("General Info"), QStringLiteral("Alternative Host Addresses")}));
    // The code is entered in small letters and appears in capitals in the request, as the openssl
    // text shows.
    c->cbCountryCode->setEditText(QStringLiteral("us"));
    c->edLocality->setText(QStringLiteral("Springfield"));
    c->edOrganization->setText(QStringLiteral("Example Company"));
    c->edOrganizationUnit->setText(QStringLiteral("Telephony"));
    c->cbHostAddress->setEditText(QStringLiteral("velm.example.com"));
    const int loaded = c->pvgAltHosts->DataRowCount();  // the system's other addresses
    TypeAltHost(c, QStringLiteral("10.1.2.3"));
    // A blank row and a row left empty are dropped when the action runs. The count after it is two
    // above the start, although four rows were added.
    TypeAltHost(c, QStringLiteral("   "));  // blank: dropped
    QTest::mouseClick(c->btnAdd, Qt::LeftButton);  // left empty: dropped
    TypeAltHost(c, QStringLiteral("pbx.example.com"));
    const bool ok = c->ActionClick();
    EXPECT_EQ(c->pvgAltHosts->DataRowCount(), loaded + 2);
    return ok ? int(QDialog::Accepted) : int(QDialog::Rejected);
  });
  f.RunCustomerDialog(cdtRequest);
  ASSERT_TRUE(QFile::exists(chosen));
  // openssl recomputes the signature of the request with the public key inside it. This proves
  // that the request was signed with the system's own key.
  const auto [verified, text] = RunTool(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-verify"), QStringLiteral("-in"),
                                                                    chosen, QStringLiteral("-noout"), QStringLiteral("-text")});
  EXPECT_EQ(verified, 0) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("verify OK")) || text.contains(QStringLiteral("Certificate request self-signature verify OK")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("C = US"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("O = Example Company"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("CN = velm.example.com"))) << text.toStdString();
  // The two alternative names are of different kinds: a numeric address becomes an IP entry and a
  // name becomes a DNS entry. A client that connects by address would not accept the address as a
  // DNS entry.
  EXPECT_TRUE(text.contains(QStringLiteral("IP Address:10.1.2.3"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("DNS:pbx.example.com"))) << text.toStdString();
  EXPECT_EQ(f.CustomerInfo().Organization, QStringLiteral("Example Company"));  // kept for the next dialog
  // A test authority signs the request; the certificate and the chain are installed and verify.
  const QString ca = d + QStringLiteral("/ca.crt"), caKey = d + QStringLiteral("/ca.key"), cert = d + QStringLiteral("/velm.crt");
  // The authority exists for this test only and signs its own certificate. Its key stays in the
  // temporary directory.
  ASSERT_EQ(RunTool(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                                              QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                                              QStringLiteral("/CN=Velm Test Authority"), QStringLiteral("-keyout"), caKey, QStringLiteral("-out"), ca})
                .first,
            0);
  ASSERT_EQ(RunTool(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), chosen, QStringLiteral("-CA"), ca,
                                              QStringLiteral("-CAkey"), caKey, QStringLiteral("-CAcreateserial"), QStringLiteral("-days"),
                                              QStringLiteral("2"), QStringLiteral("-out"), cert})
                .first,
            0);
  chosen = cert;
  // The argument 0 is the system's own certificate and 1 its chain. The certificate goes first,
  // since a chain is judged by whether it fits the certificate.
  f.Upload(0);
  EXPECT_TRUE(f.aDownloadCertificate->isEnabled());
  EXPECT_TRUE(f.mmCertificate->toPlainText().contains(QStringLiteral("velm.example.com"))) << f.mmCertificate->toPlainText().toStdString();
  chosen = ca;
  f.Upload(1);
  EXPECT_TRUE(f.aDownloadChain->isEnabled());
  const QString gotCert = d + QStringLiteral("/got.crt"), gotChain = d + QStringLiteral("/gotchain.crt");
  chosen = gotCert;
  // What is downloaded is checked and not the files that were uploaded. The chain as the system
  // holds it has to be enough for openssl to accept the certificate as the system holds it.
  f.Download(false);
  chosen = gotChain;
  f.Download(true);
  const auto [chainOk, chainText] = RunTool(QStringLiteral("openssl"), {QStringLiteral("verify"), QStringLiteral("-CAfile"), gotChain, gotCert});
  EXPECT_EQ(chainOk, 0) << chainText.toStdString();
  EXPECT_TRUE(chainText.contains(QStringLiteral(": OK"))) << chainText.toStdString();
  // A certificate made for another key is refused with its message and changes nothing.
  const QString other = d + QStringLiteral("/other.crt");
  // This certificate belongs to a key made on the spot, so it cannot match the key of the system.
  ASSERT_EQ(RunTool(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                                              QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                                              QStringLiteral("/CN=other.example.com"), QStringLiteral("-keyout"), d + QStringLiteral("/other.key"),
                                              QStringLiteral("-out"), other})
                .first,
            0);
  const int shown = SuppressedMessages().size();
  chosen = other;
  f.Upload(0);
  EXPECT_GT(SuppressedMessages().size(), shown);
  EXPECT_TRUE(SuppressedMessages().join(QLatin1Char('|')).contains(QStringLiteral("The certificate was not made for Velm's security key.")))
      << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  // The text of the first certificate is still shown, so the refused one has not replaced it, not
  // even in the window.
  EXPECT_TRUE(f.mmCertificate->toPlainText().contains(QStringLiteral("velm.example.com")));
  // The chain's authority is among the trusted certificates and cannot be removed alone.
  if (f.lvTrusted->topLevelItemCount() > 0) {
    f.lvTrusted->setCurrentItem(f.lvTrusted->topLevelItem(0));
    const TTrustedData* t = f.SelectedTrusted();
    ASSERT_NE(t, nullptr);
    // Certificates that belong to the chain cannot be removed one by one, and the entry's own flag
    // tells which they are. The attempt gives a message and leaves the list alone.
    if (!t->CanRemove) {
      f.RemoveTrusted();
      EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("This certificate belongs to Velm Certificate Chain and could be "
                                                             "removed only with Velm Certificate Chain."));
    }
  }
  // The CN option is stored at once; removing the certificate clears and stores it.
  f.pcCertificates->setCurrentWidget(f.tsHTTPS);
  f.chbCNValidation->click();
  SettingsModule().RefreshAll();
  // The stored setting is the opposite of the tick: it says that the default certificate is used,
  // while the tick asks for validation. A mix-up of the two would be easy to make here.
  EXPECT_EQ(SettingsModule().web()->phone->default_crt, !f.chbCNValidation->isChecked());
  if (!f.chbCNValidation->isChecked()) {
    f.chbCNValidation->click();
    // Both ways of storing go without an Apply button, so the module is read again after each
    // click.
    SettingsModule().RefreshAll();
  }
  EXPECT_FALSE(SettingsModule().web()->phone->default_crt);
  compareScreen(&f, QStringLiteral("CertManagement"));
  // The argument false means the certificate and not the chain. Validation needs a certificate, so
  // its option is switched off and stored in the same step.
  f.RemoveCertificate(false);
  EXPECT_FALSE(f.chbCNValidation->isChecked());
  SettingsModule().RefreshAll();
  EXPECT_TRUE(SettingsModule().web()->phone->default_crt);
  // Removing the key asks first.
  const int asked = SuppressedMessages().size();
  f.RemoveKey();
  ASSERT_GT(SuppressedMessages().size(), asked);
  // The index is the size of the log before the call, so this is the first message that the
  // removal caused. Others may follow it.
  EXPECT_TRUE(SuppressedMessages()[asked].startsWith(QStringLiteral("Remove the security key from Velm?")));
  EXPECT_EQ(SuppressedMessageCaptions()[asked], QStringLiteral("Security Certificate Management"));
  EXPECT_FALSE(f.KeyExists());
}

// ---- certificates against openssl ---------------------------------------------------------------

int Openssl(const QStringList& args) { return RunTool(QStringLiteral("openssl"), args).first; }

// Types any text, one key event per character (accented and non-Latin letters too).
void TypeText(QWidget* w, const QString& text) {
  // Each character is sent as the text of a key event without a key code. The simple typing
  // function of the test library works with ASCII keys and could not send accented or Cyrillic
  // letters.
  for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A window with a security key, and the files of a small authority: a root, an intermediate it
// signed, and certificates for the system's key made from the window's request.
class CertFiles {
 public:
  // The window's file hook refers to this object, so the window must not choose a file after the
  // object is gone. A key is generated if there is none, since a request cannot be made without
  // it.
  explicit CertFiles(TfrmCertManagement& f) : f_(f) {
    f_.ChooseFile = [this](bool, const QString&, const QString&) { return chosen; };
    if (!f_.KeyExists()) f_.aGenerateKey->trigger();
  }
  QString Path(const char* name) const { return dir_.path() + QLatin1Char('/') + QLatin1String(name); }
  // The request typed into the customer dialog and saved where `file` says.
  bool Request(const QString& file, const std::function<void(TdlgCertCustomerInfo*)>& type) {
    // The path is set before the dialog opens, because the file is chosen during the click on the
    // action button.
    chosen = file;
    qtvcl::DialogRunner::PushScript([type](QDialog* dlg) {
      auto* c = qobject_cast<TdlgCertCustomerInfo*>(dlg);
      if (!c) return int(QDialog::Rejected);
      type(c);
      // The action button makes the request and the second button closes the dialog. With a
      // refused request the dialog stays open after the first click, so the second one is needed
      // in that case too.
      QTest::mouseClick(c->btnAction, Qt::LeftButton);
      QTest::mouseClick(c->btnClose, Qt::LeftButton);
      return c->result();
    });
    f_.aGenerateRequest->trigger();
    // The existence of the file is the sign of success. A caller therefore has to use a name that
    // no earlier request has written, otherwise a refused request would look like a saved one.
    return QFile::exists(file);
  }
  bool MakeAuthority() {
    QFile ext(Path("ca.ext"));
    ext.open(QIODevice::WriteOnly);
    // These extensions mark a certificate as an authority. A certificate signed from a request
    // does not get them by itself, and openssl would refuse the intermediate one as an issuer.
    ext.write("basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n");
    ext.close();
    return Openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                    QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=Velm Test Root"),
                    QStringLiteral("-keyout"), Path("root.key"), QStringLiteral("-out"), Path("root.crt")}) == 0 &&
           Openssl({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-subj"),
                    QStringLiteral("/CN=Velm Test Intermediate"), QStringLiteral("-keyout"), Path("inter.key"), QStringLiteral("-out"),
                    Path("inter.csr")}) == 0 &&
           Sign(Path("inter.csr"), "root", 2, Path("inter.crt"), true);
  }
  // The name of the authority stands for two files, its certificate and its key. A negative number
  // of days gives a certificate that has already expired, which the tests use for refused cases.
  bool Sign(const QString& csr, const char* ca, int days, const QString& out, bool authority = false) {
    QStringList a{QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), csr, QStringLiteral("-CA"),
                  Path(ca) + QStringLiteral(".crt"), QStringLiteral("-CAkey"), Path(ca) + QStringLiteral(".key"),
                  QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QString::number(days), QStringLiteral("-out"), out};
    if (authority) a << QStringLiteral("-extfile") << Path("ca.ext");
    return Openssl(a) == 0;
  }
  // Files joined into one.
  QString Join(const char* name, std::initializer_list<QString> parts) const {
    // The order of the parts is the order in the joined file. Whether the root or the intermediate
    // comes first is what one of the tests is about.
    QByteArray all;
    for (const QString& p : parts) {
      QFile f(p);
      f.open(QIODevice::ReadOnly);
      all += f.readAll();
    }
    QFile out(Path(name));
    out.open(QIODevice::WriteOnly);
    out.write(all);
    return Path(name);
  }
  // A copy with a few characters in the middle of its last certificate's base64 changed.
  QString Damaged(const char* name, const QString& from) const {
    QFile f(from);
    f.open(QIODevice::ReadOnly);
    QByteArray text = f.readAll();
    // The position is taken from the last certificate in the file, so in a chain of two it is the
    // second one that gets damaged. An offset of 200 lies behind the header line and inside the
    // encoded data.
    const qsizetype at = text.lastIndexOf("-----BEGIN CERTIFICATE-----") + 200;
    // The exclamation mark is not part of the base64 alphabet. Eight characters replace eight, so
    // the length stays and only the content is wrong.
    text.replace(at, 8, "!!!!!!!!");
    QFile out(Path(name));
    out.open(QIODevice::WriteOnly);
    out.write(text);
    return Path(name);
  }
  // Read by the file hook at the moment a file is asked for. Tests that start an upload or a
  // download themselves set it right before.
  QString chosen;

 private:
  TfrmCertManagement& f_;
  QTemporaryDir dir_;
};

// Accented and non-Latin subject fields reach the request as UTF-8; addresses, IPv6 too, become
// IP alternative names; the installed certificate shows the names as typed.
TEST_F(SettingsSystem, ARequestCarriesUTF8NamesAndIPAlternativeNames) {
  TfrmCertManagement f;
  CertFiles files(f);
  const QString csr = files.Path("velm.csr");
  ASSERT_TRUE(files.Request(csr, [&f](TdlgCertCustomerInfo* c) {
    // The edit is emptied first, because the dialog starts with values kept from the window and
    // typed letters would be added to them.
    c->cbCountryCode->setEditText(QString());
    QTest::keyClicks(c->cbCountryCode, QStringLiteral("de"));
    c->edLocality->clear();
    TypeText(c->edLocality, QStringLiteral("München"));
    c->edOrganization->clear();
    TypeText(c->edOrganization, QStringLiteral("Müller & Söhne GmbH"));
    TypeText(c->edOrganizationUnit, QStringLiteral("Телефония"));
    c->cbHostAddress->setEditText(QString());
    QTest::keyClicks(c->cbHostAddress, QStringLiteral("velm.example.com"));
    // Typed into the drop-down of known hosts that edits a cell, left open: the next Add or the
    // action ends the editing.
    for (const char* alt : {"2001:db8::1", "127.0.0.1", "pbx.example.com"}) TypeAltHost(c, QLatin1String(alt), true);
    // The list of the editor offers the known hosts. Typing other addresses into it must not add
    // them to the list.
    EXPECT_EQ(c->findChild<QComboBox*>(QStringLiteral("cbAltHost"))->count(), f.KnownHosts().size());
  })) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  const auto [verified, text] =
      RunTool(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-verify"), QStringLiteral("-in"), csr, QStringLiteral("-noout"),
                                          QStringLiteral("-text"), QStringLiteral("-nameopt"), QStringLiteral("oneline,-esc_msb")});
  EXPECT_EQ(verified, 0) << text.toStdString();
  // The main host name appears twice, as the common name and as a DNS entry, although it was typed
  // once. The IPv6 address is compared in the long form that openssl prints.
  for (const char* part : {"C = DE", "L = München", "O = Müller & Söhne GmbH", "OU = Телефония", "CN = velm.example.com",
                           "DNS:velm.example.com", "IP Address:2001:DB8:0:0:0:0:0:1", "IP Address:127.0.0.1", "DNS:pbx.example.com"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
  // The addresses must not appear as DNS names in addition to their IP entries. A search for the
  // right entry alone would not notice such a double.
  EXPECT_FALSE(text.contains(QStringLiteral("DNS:2001"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("DNS:127.0.0.1"))) << text.toStdString();
  // Signed and installed, the window shows the names as they were typed.
  ASSERT_TRUE(files.MakeAuthority());
  // The certificate is signed by the intermediate authority without a chain being installed. The
  // system takes it, as only the key and the dates decide about a certificate by itself.
  ASSERT_TRUE(files.Sign(csr, "inter", 2, files.Path("velm.crt")));
  files.chosen = files.Path("velm.crt");
  f.aUploadCertificate->trigger();
  EXPECT_TRUE(f.mmCertificate->toPlainText().contains(QStringLiteral("München"))) << f.mmCertificate->toPlainText().toStdString();
  EXPECT_TRUE(f.mmCertificate->toPlainText().contains(QStringLiteral("Телефония"))) << f.mmCertificate->toPlainText().toStdString();
}

// The alternative addresses are a one-column grid: "&Add" appends an empty row, its cell is edited
// with the drop-down of the known hosts (a typed key or F2 starts the editing, Enter ends it and
// leaves the dialog open, Escape drops it), "&Delete" removes the current row and is enabled only
// while rows exist.
TEST_F(SettingsSystem, AlternativeAddressesAreEditedInTheHostGrid) {
  TfrmCertManagement f;
  CertFiles files(f);
  bool ran = false;
  qtvcl::DialogRunner::PushScript([&f, &ran](QDialog* dlg) {
    auto* c = qobject_cast<TdlgCertCustomerInfo*>(dlg);
    if (!c) return int(QDialog::Rejected);
    ran = true;
    // The checks stand in an inner function that is called at once. A failed ASSERT leaves a
    // function that returns nothing, which the script does not, and the code behind the call still
    // closes the dialog.
    [&f, c] {
      VelmGrid::TVedavoGrid* g = c->pvgAltHosts;
      // Reads the value that a cell displays through the grid's mediator, and so does not depend
      // on the editor or on what is painted.
      auto cell = [g](int row) {
        return g->Mediator()->GetCellValue(g, 0, g->GetRowData(row), VelmGrid::TGetCellValuePurpose::gvForDisplay).toString();
      };
      // Loaded from the window's customer information: every host after the first.
      const QStringList hosts = f.CustomerInfo().Hosts;
      // The first host is the main address and has its own field. The grid therefore starts with
      // one row fewer than there are hosts, and with none if there are no hosts.
      EXPECT_EQ(g->DataRowCount(), std::max<qsizetype>(0, hosts.size() - 1));
      for (int r = 0; r + 1 < hosts.size() && r < g->DataRowCount(); ++r) EXPECT_EQ(cell(r), hosts[r + 1]);
      // The rows are removed with the button until it switches itself off. The limit of 64 keeps a
      // button that fails to do so from causing an endless loop.
      for (int n = 0; c->btnDelete->isEnabled() && n < 64; ++n) QTest::mouseClick(c->btnDelete, Qt::LeftButton);
      EXPECT_EQ(g->DataRowCount(), 0);
      EXPECT_FALSE(c->btnDelete->isEnabled());

      QTest::mouseClick(c->btnAdd, Qt::LeftButton);
      ASSERT_EQ(g->DataRowCount(), 1);
      EXPECT_EQ(cell(0), QString());
      EXPECT_TRUE(c->btnDelete->isEnabled());
      // A key typed on the cell opens the drop-down with that key in it.
      grid_input::Click(g, 0, g->GetRowData(0));
      // The first letter opens the editor and must not be lost in doing so. The rest is typed into
      // the editor, and the stored text has to contain both parts.
      grid_input::Key(g, Qt::Key_P);
      auto* editor = c->findChild<QComboBox*>(QStringLiteral("cbAltHost"));
      ASSERT_NE(editor, nullptr);
      ASSERT_TRUE(g->EditorMode());
      EXPECT_TRUE(editor->isVisible());
      EXPECT_TRUE(editor->isEditable());
      QStringList items;
      for (int i = 0; i < editor->count(); ++i) items << editor->itemText(i);
      EXPECT_EQ(items, f.KnownHosts());
      QTest::keyClicks(editor->lineEdit(), QStringLiteral("bx.example.com"));
      QTest::keyClick(editor->lineEdit(), Qt::Key_Return);
      EXPECT_FALSE(g->EditorMode());
      EXPECT_FALSE(editor->isVisible());
      EXPECT_EQ(cell(0), QStringLiteral("pbx.example.com"));
      // Enter would normally press the default button of a dialog. Here it belongs to the open
      // editor, so the dialog is still open and its result is unchanged.
      EXPECT_TRUE(c->isVisible());  // Enter ended the editing, not the dialog
      EXPECT_EQ(c->result(), int(QDialog::Rejected));

      // Escape drops what was typed.
      QTest::mouseClick(c->btnAdd, Qt::LeftButton);
      ASSERT_EQ(g->DataRowCount(), 2);
      grid_input::Click(g, 0, g->GetRowData(1));
      grid_input::Key(g, Qt::Key_F2);
      ASSERT_TRUE(g->EditorMode());
      QTest::keyClicks(editor->lineEdit(), QStringLiteral("dropped.example.com"));
      // Escape has two meanings as well. It ends the editing and restores the old empty value, and
      // the dialog must not take it as Cancel.
      QTest::keyClick(editor->lineEdit(), Qt::Key_Escape);
      EXPECT_FALSE(g->EditorMode());
      EXPECT_EQ(cell(1), QString());
      EXPECT_TRUE(c->isVisible());
      // A known host chosen from the list with the arrow key.
      if (!f.KnownHosts().isEmpty()) {
        grid_input::Key(g, Qt::Key_F2);
        ASSERT_TRUE(g->EditorMode());
        // The cell is empty, so the Down key goes from no entry to the first one. The value is
        // then compared with the first known host.
        QTest::keyClick(editor, Qt::Key_Down);
        QTest::keyClick(editor->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(cell(1), f.KnownHosts().value(0));
      }

      // Delete removes the current row; the one above stays.
      grid_input::Click(g, 0, g->GetRowData(1));
      QTest::mouseClick(c->btnDelete, Qt::LeftButton);
      ASSERT_EQ(g->DataRowCount(), 1);
      EXPECT_EQ(cell(0), QStringLiteral("pbx.example.com"));
      EXPECT_TRUE(c->btnDelete->isEnabled());
      QTest::mouseClick(c->btnDelete, Qt::LeftButton);
      EXPECT_EQ(g->DataRowCount(), 0);
      EXPECT_FALSE(c->btnDelete->isEnabled());
    }();
    QTest::mouseClick(c->btnClose, Qt::LeftButton);
    return c->result();
  });
  f.aGenerateRequest->trigger();
  // The flag shows that the script ran to its checks. Without it, a dialog that does not open
  // would let the test pass.
  EXPECT_TRUE(ran);
}

// What cannot go into a certificate is named before anything is sent.
TEST_F(SettingsSystem, ARequestWithBadFieldsSaysWhatIsWrong) {
  TfrmCertManagement f;
  CertFiles files(f);
  // One wrong field for each entry, with the full text expected. The message repeats the value
  // where that helps to find it, as for the two host fields.
  struct Case {
    const char* field;  // "host", "alt", "org", "unit", "country"
    QString value;
    const char* message;
  } cases[] = {
      {"host", QStringLiteral("bad host name!"),
       "Host Address \"bad host name!\" cannot be used: a host name holds only letters, digits and hyphens between its dots."},
      {"alt", QStringLiteral("pbx..example.com"),
       "Alternative Host Address \"pbx..example.com\" cannot be used: a host name has no empty labels (two dots in a row, "
       "or a dot at either end)."},
      {"org", QString(65, QLatin1Char('o')), "Organization Name is too long: a certificate allows at most 64 characters."},
      {"unit", QString(65, QChar(0x436)), "Organization Unit is too long: a certificate allows at most 64 characters."},
      // Counted in characters: 65 outside the basic plane (130 UTF-16 units) are one too many.
      {"unit", QString::fromUcs4(std::u32string(65, U'\U0001F600').data(), 65),
       "Organization Unit is too long: a certificate allows at most 64 characters."},
      {"country", QStringLiteral("D1"), "Country Code must be two letters (ISO 3166), such as \"DE\"."},
  };
  for (const Case& c : cases) {
    const QString csr = files.Path("bad.csr");
    // The same file name is used for all entries. This works because none of the requests is
    // saved, so the file does not exist at any time.
    const int shown = SuppressedMessages().size();
    EXPECT_FALSE(files.Request(csr, [&c](TdlgCertCustomerInfo* d) {
      // A good host name is set first, so the other fields are tested with a valid one. The entry
      // for the host itself overwrites it on the next lines.
      d->cbHostAddress->setEditText(QStringLiteral("velm.example.com"));
      const QString field = QLatin1String(c.field);
      if (field == QLatin1String("host")) d->cbHostAddress->setEditText(c.value);
      if (field == QLatin1String("alt")) {
        TypeAltHost(d, c.value);
      }
      if (field == QLatin1String("org")) d->edOrganization->setText(c.value);
      if (field == QLatin1String("unit")) d->edOrganizationUnit->setText(c.value);
      if (field == QLatin1String("country")) d->cbCountryCode->setEditText(c.value);
    })) << c.field;
    EXPECT_TRUE(SuppressedMessages().mid(shown).contains(QLatin1String(c.message)))
        << c.field << ": " << SuppressedMessages().mid(shown).join(QLatin1Char('|')).toStdString();
  }
}

// The window and the system agree on what a host address may be: a host name the window lets
// through the system takes, and one the window refuses is refused with its reason before anything
// is sent (never the bare "Certificate Error").
TEST_F(SettingsSystem, HostAddressesFollowTheSystemsRule) {
  TfrmCertManagement f;
  CertFiles files(f);
  // The limits are tested from both sides: a label may have 63 characters and 64 are too many. The
  // same is done for the whole name with 253 and 254.
  const QString label63(63, QLatin1Char('a')), label64(64, QLatin1Char('a'));
  // 253 and 254 characters in labels of at most 63.
  const QString name253 = QString(63, QLatin1Char('a')) + QLatin1Char('.') + QString(63, QLatin1Char('b')) + QLatin1Char('.') +
                          QString(63, QLatin1Char('c')) + QLatin1Char('.') + QString(61, QLatin1Char('d'));
  // Three labels of 63, one of 61 and three dots make 253. The added letter makes the last label
  // 62 long, which is still allowed, so only the length of the whole name is exceeded.
  const QString name254 = name253 + QLatin1Char('d');
  ASSERT_EQ(name253.size(), 253);
  // Each entry says whether the address is taken and, if not, which reason has to be given. Two
  // names that look odd are right: a wildcard as the first label, and a last label that begins
  // with a digit but is not made of digits only.
  const struct {
    QString host;
    bool taken;
    const char* why;  // the reason named when refused
  } cases[] = {
      {QStringLiteral("a_b.example.com"), false, "a host name holds only letters, digits and hyphens between its dots"},
      {QStringLiteral("fe80::1%eth0"), false, "an IPv6 address with a zone (such as %eth0) cannot be named in a certificate"},
      {label64 + QStringLiteral(".example.com"), false, "a label of a host name has at most 63 characters"},
      {label63 + QStringLiteral(".example.com"), true, ""},
      {QStringLiteral("*.example.com"), true, ""},
      {QStringLiteral("www.*.example.com"), false, "only the first label may be the wildcard \"*\""},
      {QStringLiteral("pbx.3com"), true, ""},
      {QStringLiteral("10.1.2.300"), false, "it is not a valid IPv4 address, and a host name cannot end in a label of digits only"},
      {QStringLiteral("example.com."), false, "a host name has no empty labels"},
      {QStringLiteral("-pbx.example.com"), false, "a label of a host name cannot begin or end with a hyphen"},
      {QStringLiteral("2001:db8::1"), true, ""},
      {QStringLiteral("2001:db8::1::2"), false, "it is not a valid IPv6 address"},
      {name253, true, ""},
      {name254, false, "a host name has at most 253 characters"},
  };
  // What the system answers for the address itself, named the way the window names it.
  auto systemTakes = [](const QString& host) {
    // The kind of the entry is decided as the window does it: a colon means IPv6 and four valid
    // numbers mean IPv4. Everything else is sent as a name, including a wrong IPv4 address.
    const bool ip = host.contains(QLatin1Char(':')) || QHostAddress(host).protocol() == QAbstractSocket::IPv4Protocol;
    // The records hold plain pointers into these byte arrays. They are named variables, since
    // temporary ones would be gone before the call.
    QByteArray main("velm.example.com"), alt = host.toUtf8(), empty("");
    IPC_SC::t_certificate_host hosts[2]{};
    hosts[0].identifier = IPC_SC::HOST_DNS;
    hosts[0].name = main.data();
    hosts[1].identifier = ip ? IPC_SC::HOST_IP : IPC_SC::HOST_DNS;
    hosts[1].name = alt.data();
    IPC_SC::t_certificate_req_content c{};
    // The field holds exactly two letters and no terminating zero, so the letters are copied as
    // bytes.
    std::memcpy(c.Country_Code, "DE", 2);
    c.State_Province = c.Locality = c.Organization = c.Organization_Unit = empty.data();
    c.Hosts.len = 2;
    c.Hosts.val = hosts;
    IPC_SC::t_cert_req req;
    IPC_SC::t_cert_req_Construct(&req);
    bool taken = false;
    try {
      // A refusal arrives as an exception, and it counts as an answer here, not as an error. The
      // record is freed afterwards in both cases.
      CERT_GetCertificateRequest(&req, &c);
      taken = req.request && *req.request;
    } catch (const EVelmDllException&) {
    }
    IPC_SC::t_cert_req_Free(&req);
    return taken;
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each entry gets a file name of its own, because the helper decides by the existence of the
    // file. A name used twice would let an earlier success hide a refusal.
    const QString csr = files.Path("host") + QString::number(++n) + QStringLiteral(".csr");
    const int shown = SuppressedMessages().size();
    const bool saved = files.Request(csr, [&c](TdlgCertCustomerInfo* d) {
      d->cbHostAddress->setEditText(QStringLiteral("velm.example.com"));
      TypeAltHost(d, c.host);
    });
    const QString said = SuppressedMessages().mid(shown).join(QLatin1Char('|'));
    // The window and the system are asked separately, and both have to agree with the table. A
    // difference between them would mean that the user sees either a needless refusal or an error
    // from the system without a reason.
    EXPECT_EQ(saved, c.taken) << c.host.toStdString() << ": " << said.toStdString();
    EXPECT_EQ(systemTakes(c.host), c.taken) << c.host.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("Certificate Error"))) << c.host.toStdString() << ": " << said.toStdString();
    if (!c.taken) {
      EXPECT_TRUE(said.contains(QStringLiteral("Alternative Host Address \"") + c.host + QStringLiteral("\" cannot be used: ") +
                                QLatin1String(c.why)))
          << c.host.toStdString() << ": " << said.toStdString();
    } else {
      const auto [code, text] = RunTool(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-in"), csr, QStringLiteral("-noout"),
                                                                    QStringLiteral("-text")});
      EXPECT_EQ(code, 0) << text.toStdString();
      // openssl prints an IPv6 address in its long form with capitals, so the expected text is
      // given that way and not as it was typed.
      const QString named = c.host.contains(QLatin1Char(':')) ? QStringLiteral("IP Address:2001:DB8:0:0:0:0:0:1") : QStringLiteral("DNS:") + c.host;
      EXPECT_TRUE(text.contains(named)) << c.host.toStdString() << "\n" << text.toStdString();
    }
  }
  // A wildcard as the host address itself names the certificate.
  const QString csr = files.Path("wildcard.csr");
  // The main address is used on its own here, without alternative ones. The wildcard has to reach
  // the subject of the request unchanged.
  ASSERT_TRUE(files.Request(csr, [](TdlgCertCustomerInfo* d) { d->cbHostAddress->setEditText(QStringLiteral("*.example.com")); }));
  const auto [code, text] = RunTool(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-in"), csr, QStringLiteral("-noout"),
                                                                QStringLiteral("-subject")});
  EXPECT_TRUE(text.contains(QStringLiteral("CN = *.example.com")) || text.contains(QStringLiteral("CN=*.example.com"))) << text.toStdString();
}

// Limits are counted in characters: 64 characters outside the basic plane fit where 64 are allowed.
// The first two characters of the country code are sent.
TEST_F(SettingsSystem, SubjectFieldsAreCountedInCharactersAndTheCountryCodeCut) {
  TfrmCertManagement f;
  CertFiles files(f);
  const QString unit = QString::fromUcs4(std::u32string(64, U'\U0001F600').data(), 64);
  // Each of these characters takes two units in a QString, so 64 of them have a size of 128. A
  // limit that counted units would refuse the text at half its allowed length.
  ASSERT_EQ(unit.size(), 128);
  const QString csr = files.Path("wide.csr");
  ASSERT_TRUE(files.Request(csr, [&unit](TdlgCertCustomerInfo* d) {
    d->cbCountryCode->setEditText(QString());
    QTest::keyClicks(d->cbCountryCode, QStringLiteral("deu"));
    // The field accepts three letters and shows them all. The cut to two happens when the request
    // is made, as the "DE" in the openssl output shows.
    EXPECT_EQ(d->cbCountryCode->currentText(), QStringLiteral("DEU"));
    d->edOrganizationUnit->clear();
    const std::u32string points = unit.toStdU32String();
    // A character outside the basic plane is sent in one event with both of its units. Sent one by
    // one, the two halves would not be valid characters.
    for (char32_t p : points) QTest::sendKeyEvent(QTest::Click, d->edOrganizationUnit, Qt::Key_unknown, QString::fromUcs4(&p, 1), Qt::NoModifier);
    EXPECT_EQ(d->edOrganizationUnit->text(), unit);
    d->cbHostAddress->setEditText(QStringLiteral("velm.example.com"));
  })) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  const auto [code, text] = RunTool(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-in"), csr, QStringLiteral("-noout"), QStringLiteral("-text"),
                                                                QStringLiteral("-nameopt"), QStringLiteral("oneline,-esc_msb")});
  EXPECT_EQ(code, 0) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("C = DE,"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("OU = ") + unit)) << text.toStdString();
}

// With the country code "US" the state is picked from the list, and the state the request carries
// is the one the next dialog starts from; any other code brings the free text back.
TEST_F(SettingsSystem, TheUSStateSentIsTheStateKept) {
  TfrmCertManagement f;
  CertFiles files(f);
  QString sent;
  const QString first = files.Path("us1.csr");
  ASSERT_TRUE(files.Request(first, [&sent](TdlgCertCustomerInfo* d) {
    // The dialog goes from one country to the other and back to see both controls. The text typed
    // for the first country must not end up in the request for the second.
    d->cbCountryCode->setEditText(QString());
    QTest::keyClicks(d->cbCountryCode, QStringLiteral("de"));
    EXPECT_FALSE(d->edState->isHidden());
    EXPECT_TRUE(d->cbStates->isHidden());
    d->edState->clear();
    QTest::keyClicks(d->edState, QStringLiteral("Bayern"));
    d->cbCountryCode->setEditText(QString());
    QTest::keyClicks(d->cbCountryCode, QStringLiteral("us"));
    EXPECT_TRUE(d->edState->isHidden());
    EXPECT_FALSE(d->cbStates->isHidden());
    EXPECT_EQ(d->cbStates->count(), 50);
    // The entry was not touched by the user. It is remembered because a preselected state has to
    // be sent like a chosen one.
    sent = d->cbStates->currentText();  // preselected, left as it is
    d->cbHostAddress->setEditText(QStringLiteral("velm.example.com"));
  }));
  ASSERT_FALSE(sent.isEmpty());
  // Answers the subject line of a request as openssl prints it. The option gives the form with
  // blanks around the equals sign that the comparison expects.
  auto subject = [](const QString& csr) {
    return RunTool(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-in"), csr, QStringLiteral("-noout"), QStringLiteral("-subject"),
                                               QStringLiteral("-nameopt"), QStringLiteral("oneline")})
        .second;
  };
  EXPECT_TRUE(subject(first).contains(QStringLiteral("ST = ") + sent)) << subject(first).toStdString();
  // The window keeps what was sent for the next dialog. The kept state has to be the one from the
  // list and not the text typed before for the other country.
  EXPECT_EQ(f.CustomerInfo().StateProvince, sent);
  // The next dialog shows that state; one chosen with the keys goes the same way.
  QString shown, chosen;
  const QString second = files.Path("us2.csr");
  ASSERT_TRUE(files.Request(second, [&](TdlgCertCustomerInfo* d) {
    EXPECT_EQ(d->cbCountryCode->currentText(), QStringLiteral("US"));
    EXPECT_FALSE(d->cbStates->isHidden());
    shown = d->cbStates->currentText();
    d->cbStates->setFocus();
    // Two steps are needed, so the direction is chosen by the current position. Near the top of
    // the list the keys go down, and otherwise up, so neither step runs against an end.
    const Qt::Key key = d->cbStates->currentIndex() >= 2 ? Qt::Key_Up : Qt::Key_Down;
    QTest::keyClick(d->cbStates, key);
    QTest::keyClick(d->cbStates, key);
    chosen = d->cbStates->currentText();
  }));
  EXPECT_EQ(shown, sent);
  EXPECT_NE(chosen, sent);
  EXPECT_TRUE(subject(second).contains(QStringLiteral("ST = ") + chosen)) << subject(second).toStdString();
  EXPECT_EQ(f.CustomerInfo().StateProvince, chosen);
  // Another country: the free text again, holding the state last chosen.
  const QString third = files.Path("us3.csr");
  ASSERT_TRUE(files.Request(third, [&](TdlgCertCustomerInfo* d) {
    d->cbCountryCode->setEditText(QString());
    QTest::keyClicks(d->cbCountryCode, QStringLiteral("de"));
    EXPECT_FALSE(d->edState->isHidden());
    EXPECT_TRUE(d->cbStates->isHidden());
    // The free text shows the state last chosen from the list. It is not the text typed in the
    // first dialog, which was replaced by the later choice.
    EXPECT_EQ(d->edState->text(), chosen);
  }));
}

// The trusted list's pop-up offers its entries only when they can act: without the right none,
// without a selection only "Add...". A double click shows an entry only when "Show" may.
TEST_F(SettingsSystem, TheTrustedPopUpFollowsRightsAndSelection) {
  QTemporaryDir dir;
  const QString trusted = dir.path() + QStringLiteral("/trusted.crt");
  ASSERT_EQ(RunTool(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                                              QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                                              QStringLiteral("/CN=Trusted Peer"), QStringLiteral("-keyout"), dir.path() + QStringLiteral("/t.key"),
                                              QStringLiteral("-out"), trusted})
                .first,
            0);
  // Opens the pop-up over the list and answers its entries, with "(off)" added to the disabled
  // ones. The empty name picks nothing, so the menu is merely read.
  auto popUp = [](TfrmCertManagement& f) {
    return PopUpAndPick(f.lvTrusted->viewport(), QPoint(5, 5), QString());
  };
  {
    TfrmCertManagement f;
    f.ChooseFile = [&trusted](bool, const QString&, const QString&) { return trusted; };
    f.show();
    f.pcCertificates->setCurrentWidget(f.tsTrusted);
    // The selection is removed explicitly, because a filled list can have a current entry as soon
    // as it is shown.
    f.lvTrusted->setCurrentItem(nullptr);
    EXPECT_EQ(popUp(f), (QStringList{QStringLiteral("Add..."), QStringLiteral("Show (off)"), QStringLiteral("Remove (off)")}));
    // The entry is chosen in the menu itself, and the file comes from the replaced hook. The
    // certificate added here is also needed by the second half of the test, after the new login.
    PopUpAndPick(f.lvTrusted->viewport(), QPoint(5, 5), QStringLiteral("Add..."));
    ASSERT_GE(f.lvTrusted->topLevelItemCount(), 1);
    f.lvTrusted->setCurrentItem(f.lvTrusted->topLevelItem(0));
    EXPECT_EQ(popUp(f), (QStringList{QStringLiteral("Add..."), QStringLiteral("Show"), QStringLiteral("Remove")}));
  }
  // The first window is already destroyed at this point. It held data of the old connection, which
  // is closed below.
  Sim_Login_Store& l = system.sim->login();
  ASSERT_TRUE(l.set_profile(3, "Viewers", std::string(80, '2')));  // may view, not change
  ASSERT_TRUE(l.add_admin("viewer", kSysPassword, 3));
  disconnect_from_velm();
  FreeGlobalClasses();
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.220"), QStringLiteral("viewer"), QLatin1String(kSysPassword)));
  InitGlobalClasses();
  LoadCentralLists();
  TKDBModulesList::Get().RefreshAll(true);
  TfrmCertManagement f;
  f.show();
  f.pcCertificates->setCurrentWidget(f.tsTrusted);
  ASSERT_GE(f.lvTrusted->topLevelItemCount(), 1);
  f.lvTrusted->setCurrentItem(f.lvTrusted->topLevelItem(0));
  EXPECT_EQ(popUp(f), (QStringList{QStringLiteral("Add... (off)"), QStringLiteral("Show (off)"), QStringLiteral("Remove (off)")}));
  const QRect r = f.lvTrusted->visualItemRect(f.lvTrusted->topLevelItem(0));
  // A double click is a second way to show an entry. It has to obey the same right as the menu, so
  // no information window may exist afterwards.
  QTest::mouseDClick(f.lvTrusted->viewport(), Qt::LeftButton, {}, r.center());
  EXPECT_EQ(f.TrustedInfoWindow(), nullptr);
}

// The warning behind the CN link carries the window's caption.
TEST_F(SettingsSystem, TheCNWarningCarriesTheWindowsCaption) {
  TfrmCertManagement f;
  f.show();
  f.pcCertificates->setCurrentWidget(f.tsHTTPS);
  // The link is on a page that is not the first, so the page is shown before the click. A click on
  // a hidden label would not reach its handler.
  ASSERT_TRUE(f.lblCNWarning->isVisible());
  const int shown = SuppressedMessages().size();
  QTest::mouseClick(f.lblCNWarning, Qt::LeftButton, {}, QPoint(8, f.lblCNWarning->height() / 2));
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Only enable CN validation when a valid Trusted Certificate is installed on Velm"));
  EXPECT_EQ(SuppressedMessageCaptions().back(), QStringLiteral("Security Certificate Management"));
}

// Certificates and chains are installed where openssl verify accepts them and refused with what
// is wrong where it refuses them; a chain given root first is stored sender first.
TEST_F(SettingsSystem, InstallsFollowOpensslVerify) {
  TfrmCertManagement f;
  CertFiles files(f);
  const QString csr = files.Path("velm.csr");
  ASSERT_TRUE(files.Request(csr, [](TdlgCertCustomerInfo* c) { c->cbHostAddress->setEditText(QStringLiteral("velm.example.com")); }));
  ASSERT_TRUE(files.MakeAuthority());
  const QString root = files.Path("root.crt"), inter = files.Path("inter.crt");
  // Both certificates are made from the same request and thus for the same key. They differ in
  // their dates alone, so the refusal of the second can have no other cause.
  ASSERT_TRUE(files.Sign(csr, "inter", 2, files.Path("velm.crt")));
  ASSERT_TRUE(files.Sign(csr, "inter", -1, files.Path("expired.crt")));
  // The old intermediate has the same name and the same key as the good one, because it comes from
  // the same request. It would fit into the chain if it had not expired.
  ASSERT_TRUE(files.Sign(files.Path("inter.csr"), "root", -1, files.Path("oldinter.crt"), true));
  // The same certificate in its binary form. It is uploaded to see that the form of the file does
  // not matter.
  ASSERT_EQ(Openssl({QStringLiteral("x509"), QStringLiteral("-in"), files.Path("velm.crt"), QStringLiteral("-outform"), QStringLiteral("der"),
                     QStringLiteral("-out"), files.Path("velm.der")}),
            0);
  ASSERT_EQ(Openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                     QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=Other Root"), QStringLiteral("-keyout"),
                     files.Path("other.key"), QStringLiteral("-out"), files.Path("other.crt")}),
            0);
  const QString chain = files.Join("chain.crt", {inter, root});
  // openssl's answer for a certificate with a chain file.
  auto opensslAccepts = [&](const QString& cert, const QString& chainFile) {
    // openssl's own verdict is used as the measure. The table's expectation is compared with it as
    // well, so a wrong table entry is noticed too.
    return Openssl({QStringLiteral("verify"), QStringLiteral("-CAfile"), chainFile, cert}) == 0;
  };
  // The certificate the system holds is the file's (same fingerprint).
  auto fingerprint = [](const QString& file) {
    // The fingerprint identifies a certificate regardless of how its file is written. A file that
    // cannot be read gives an empty text.
    const auto [code, text] = RunTool(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-in"), file, QStringLiteral("-noout"),
                                                                  QStringLiteral("-fingerprint"), QStringLiteral("-sha256")});
    return code == 0 ? text : QString();
  };
  // Downloads the certificate that the system holds and compares it with a file. The check for an
  // empty text is needed because two failed readings would otherwise count as equal.
  auto holds = [&](const QString& file) {
    if (!f.aDownloadCertificate->isEnabled()) return false;
    files.chosen = files.Path("held.crt");
    f.aDownloadCertificate->trigger();
    return !fingerprint(file).isEmpty() && fingerprint(file) == fingerprint(files.Path("held.crt"));
  };
  // The refused files come first in the table, while no certificate is installed. The check
  // whether the system holds the file can then be false for all of them.
  struct Upload {
    const char* what;
    QString file;
    bool installed;
    const char* message;  // a prefix; empty: none
  } certs[] = {
      {"damaged", files.Damaged("damaged.crt", files.Path("velm.crt")), false, "Certificate 1 of 1 in the file is damaged"},
      {"expired", files.Path("expired.crt"), false, "The certificate \"velm.example.com\" has expired: it was valid until "},
      {"other key", files.Path("other.crt"), false, "The certificate was not made for Velm's security key."},
      {"DER", files.Path("velm.der"), true, ""},  // sent as the PEM text it holds
      {"good", files.Path("velm.crt"), true, ""},
  };
  for (const Upload& u : certs) {
    const int shown = SuppressedMessages().size();
    files.chosen = u.file;
    f.aUploadCertificate->trigger();
    // Three answers have to agree for each file: openssl's, the system's and the table's.
    EXPECT_EQ(opensslAccepts(u.file, chain), u.installed) << u.what;
    EXPECT_EQ(holds(u.file), u.installed) << u.what;
    const QString said = SuppressedMessages().mid(shown).join(QLatin1Char('|'));
    if (*u.message)
      EXPECT_TRUE(said.startsWith(QLatin1String(u.message))) << u.what << ": " << said.toStdString();
    else
      EXPECT_EQ(said, QString()) << u.what;
  }
  const QString velm = files.Path("velm.crt");
  // The good chain is the first entry, since the refused ones after it must leave it in place. It
  // is given with the root first, which is not the order in which it is stored.
  Upload chains[] = {
      {"root first", files.Join("rootfirst.crt", {root, inter}), true, ""},
      {"unrelated", files.Path("other.crt"), false, "No certificate of this chain issued Velm's certificate \"velm.example.com\"."},
      {"damaged root", files.Damaged("damagedroot.crt", chain), false, "Certificate 2 of 2 in the file is damaged"},
      {"expired link", files.Join("expiredlink.crt", {files.Path("oldinter.crt"), root}), false,
       "The certificate \"Velm Test Intermediate\" has expired"},
  };
  for (const Upload& u : chains) {
    const int shown = SuppressedMessages().size();
    files.chosen = u.file;
    f.aUploadChain->trigger();
    EXPECT_EQ(opensslAccepts(velm, u.file), u.installed) << u.what;
    const QString said = SuppressedMessages().mid(shown).join(QLatin1Char('|'));
    if (*u.message)
      EXPECT_TRUE(said.startsWith(QLatin1String(u.message))) << u.what << ": " << said.toStdString();
    else
      EXPECT_EQ(said, QString()) << u.what;
    // A refused chain leaves the installed one (the root-first chain, stored sender first).
    ASSERT_TRUE(f.aDownloadChain->isEnabled()) << u.what;
    files.chosen = files.Path("got.crt");
    f.aDownloadChain->trigger();
    // The downloaded chain is checked after each upload. After a refused one it still has to be
    // the chain from the first round.
    EXPECT_TRUE(opensslAccepts(velm, files.Path("got.crt"))) << u.what;
    // openssl reads only the first certificate of a file here. It has to be the intermediate one,
    // which signed the system's certificate, so the chain was put in order by the system.
    const auto [code, first] = RunTool(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-in"), files.Path("got.crt"),
                                                                   QStringLiteral("-noout"), QStringLiteral("-subject")});
    EXPECT_TRUE(first.contains(QStringLiteral("Velm Test Intermediate"))) << u.what << ": " << first.toStdString();
  }
  // The chain's certificates are trusted and go only with the chain.
  f.pcCertificates->setCurrentWidget(f.tsTrusted);
  // The two certificates of the chain appear in this list by themselves. No other was added in
  // this test, so the count is exact.
  ASSERT_EQ(f.lvTrusted->topLevelItemCount(), 2);
  EXPECT_EQ(f.lvTrusted->headerItem()->text(0), QStringLiteral("Certificate name"));
  f.lvTrusted->setCurrentItem(f.lvTrusted->topLevelItem(0));
  f.aRemoveTrusted->trigger();
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("This certificate belongs to Velm Certificate Chain and could be "
                                                         "removed only with Velm Certificate Chain."));
  EXPECT_EQ(SuppressedMessageCaptions().back(), f.windowTitle());  // the window's caption, not "Warning"
  // The number of entries is compared again after the attempt, because a message alone would not
  // prove that nothing was removed.
  EXPECT_EQ(f.lvTrusted->topLevelItemCount(), 2);
  // Its details in the "Certificate info" window, which stays open beside the window.
  f.lvTrusted->setCurrentItem(f.lvTrusted->topLevelItem(1));
  f.aShowTrusted->trigger();
  ASSERT_NE(f.TrustedInfoWindow(), nullptr);
  EXPECT_TRUE(f.TrustedInfoWindow()->isVisible());
  // The window stays on top but is not modal, so the list can be used while the details are open.
  EXPECT_FALSE(f.TrustedInfoWindow()->isModal());
  EXPECT_TRUE(f.TrustedInfoWindow()->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(f.TrustedInfoWindow()->windowTitle(), QStringLiteral("Certificate info"));
  EXPECT_TRUE(f.TrustedInfoWindow()->mmInfo->toPlainText().contains(QStringLiteral("Velm Test Root")))
      << f.TrustedInfoWindow()->mmInfo->toPlainText().toStdString();
  QTest::keyClick(f.TrustedInfoWindow(), Qt::Key_Escape);
  // The window is deleted later by an event that has to be delivered before the pointer can be
  // null. Sending this one kind of event is enough.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(f.TrustedInfoWindow(), nullptr);
  // A chain that stops short of a root is kept with the warning (openssl accepts it as a partial chain).
  files.chosen = inter;
  RegisterHostUI();  // the program's start-up installs the library's message boxes
  qtvcl::DialogRunner::ClearScript();
  f.aUploadChain->trigger();
  // The warning comes from a box that the library asks for. It is therefore looked up among the
  // asked dialogs and not in the log used before.
  EXPECT_TRUE(qtvcl::DialogRunner::Asked().join(QLatin1Char('|')).contains(QStringLiteral("Incomplete (wrong) certificate chain, might not work")))
      << qtvcl::DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Openssl({QStringLiteral("verify"), QStringLiteral("-partial_chain"), QStringLiteral("-CAfile"), inter, velm}), 0);
}

// The save dialog of a request gives a typed name the extension csr.
TEST_F(SettingsSystem, TheRequestIsSavedWithItsExtension) {
  TfrmCertManagement f;
  if (!f.KeyExists()) f.aGenerateKey->trigger();
  // The starting text tells later which stage was reached. If the file dialog does not come up at
  // all, the check shows this text and not an empty one.
  QString suffix = QStringLiteral("no dialog");
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    auto* c = qobject_cast<TdlgCertCustomerInfo*>(d);
    if (!c) return int(QDialog::Rejected);
    c->cbHostAddress->setEditText(QStringLiteral("velm.example.com"));
    // The click opens the file dialog while the first dialog is still open. Both scripts are
    // therefore queued before the action is started, and they are used in that order.
    QTest::mouseClick(c->btnAction, Qt::LeftButton);
    return int(QDialog::Rejected);
  });
  qtvcl::DialogRunner::PushScript([&suffix](QDialog* d) {
    auto* file = qobject_cast<QFileDialog*>(d);
    suffix = file ? file->defaultSuffix() : QStringLiteral("not a file dialog");
    // The file dialog is cancelled. Only its settings are of interest, and no file is written.
    return int(QDialog::Rejected);
  });
  f.aGenerateRequest->trigger();
  EXPECT_EQ(suffix, QStringLiteral("csr"));
}

// The main menu opens the certificate window modal, reading the system each time.
TEST_F(SettingsSystem, TheCertificateWindowOpensModalWithFreshData) {
  // The main form enables its actions according to this flag, so it is set before EnableActions is
  // called.
  Globals().VelmConnected = true;
  TMainForm form;
  form.EnableActions();
  QAction* a = form.Action(QStringLiteral("aCertManagement"));
  ASSERT_TRUE(a && a->isEnabled());
  // The system is brought into the state without a certificate and without a key. The certificate
  // goes first, since it belongs to the key.
  if (CERT_CertificateExists()) CERT_RemoveCertificate();
  IPC_SC::t_certificate_pack pack;
  IPC_SC::t_certificate_pack_Construct(&pack);
  CERT_GetCertificatePack(&pack);
  if (pack.key_exists) CERT_RemoveCertificateKey();
  IPC_SC::t_certificate_pack_Free(&pack);
  QStringList statuses;
  // The window is opened twice from the same action. The key is made in between without the
  // window, so the second opening shows whether the data is read again.
  for (int i = 0; i < 2; ++i) {
    bool modal = false;
    qtvcl::DialogRunner::PushScript([&](QDialog* d) {
      auto* c = qobject_cast<TfrmCertManagement*>(d);
      if (!c) return int(QDialog::Rejected);
      // Modal means here that the dialog blocks the application and is not a child window inside
      // the main form's area.
      modal = QApplication::activeModalWidget() == d && !qobject_cast<QMdiSubWindow*>(d->parentWidget());
      statuses << c->lblKeyStatus->text();
      // The script answers that the dialog was accepted, which closes it and lets the trigger call
      // return.
      return int(QDialog::Accepted);
    });
    a->trigger();
    EXPECT_TRUE(modal) << i;
    EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0) << i;
    if (i == 0) CERT_GenerateCertificateKey();  // meanwhile, by another administrator
  }
  EXPECT_EQ(statuses, (QStringList{QStringLiteral("Velm doesn't have security key. Please generate or upload one."),
                                   QStringLiteral("Security key is OK")}));
}

// Overwriting the certificate with a new self-signed one really replaces it.
TEST_F(SettingsSystem, ANewSelfSignedCertificateReplacesTheOldOne) {
  TfrmCertManagement f;
  CertFiles files(f);
  // The first round starts without a certificate, so no question may appear. In the second round
  // it has to.
  for (const char* organization : {"First Company", "Second Company"}) {
    const int shown = SuppressedMessages().size();
    qtvcl::DialogRunner::PushScript([organization](QDialog* dlg) {
      auto* c = qobject_cast<TdlgCertCustomerInfo*>(dlg);
      if (!c) return int(QDialog::Rejected);
      c->cbHostAddress->setEditText(QStringLiteral("velm.example.com"));
      c->edOrganization->setText(QLatin1String(organization));
      QTest::mouseClick(c->btnAction, Qt::LeftButton);
      return c->result();
    });
    f.aGenerateCertificate->trigger();
    EXPECT_TRUE(f.mmCertificate->toPlainText().contains(QLatin1String(organization))) << f.mmCertificate->toPlainText().toStdString();
    // One comparison covers both rounds: the question is in the log exactly when the second
    // company is being written.
    EXPECT_EQ(SuppressedMessages().mid(shown).contains(
                  QStringLiteral("Velm already has certificate. Do you want to overwrite existing certificate?")),
              QLatin1String(organization) == QLatin1String("Second Company"));
    EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("New certificate successfully generated."));
  }
}

// Closing the window with edits asks "Discard Changes?" first (answered Yes here) and stores nothing.
TEST_F(LocationsWindow, ClosingWithEditsAsksDiscardChanges) {
  auto f = open();
  // The number is taken from the stored locations and not from the window, because the window's
  // own list grows with the next call.
  const int stored = KDB_CallRouting::GlobalLocations()->Locations()->Count();
  f->NewLocation();
  ASSERT_TRUE(f->Modified());
  const int shown = SuppressedMessages().size();
  EXPECT_TRUE(f->close());
  // The list of new messages is compared as a whole. A second question or another message would
  // fail the check as well.
  EXPECT_EQ(SuppressedMessages().mid(shown), QStringList{QStringLiteral("Discard Changes?")});
  KDB_CallRouting::CallRoutingModule().RefreshAll();
  EXPECT_EQ(KDB_CallRouting::GlobalLocations()->Locations()->Count(), stored);
  // Unchanged, it closes without a question.
  auto again = open();
  const int before = SuppressedMessages().size();
  EXPECT_TRUE(again->close());
  EXPECT_EQ(SuppressedMessages().size(), before);
}

// The range dialog gives the focus to its first enabled address: "First IP" for a new range, the
// subnet's address for a subnet.
TEST_F(LocationsWindow, TheRangeDialogFocusesTheFirstEnabledAddress) {
  auto f = open();
  f->NewLocation();
  // The dialog is asked for its own focus widget, which it has even when its window is not the
  // active one. The address editor hands the focus to a part of itself, so an inner widget counts
  // too.
  auto focused = [](QDialog* d, QWidget* w) {
    QWidget* now = d->focusWidget();
    return now && (now == w || w->isAncestorOf(now));
  };
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* e = qobject_cast<TdlgIPRangeEdit*>(d);
    if (!e) return int(QDialog::Rejected);
    EXPECT_TRUE(focused(e, e->ipaRangeFirst));
    // The kind is changed before the range is set, so the values are entered as a subnet. The
    // range is stored by OK and edited again below.
    e->rbSubnet->setChecked(true);
    e->SetRange({ip4("10.50.0.0"), ip4("10.50.0.255"), 24});
    return e->Accept() ? int(QDialog::Accepted) : int(QDialog::Rejected);
  });
  PressOnRanges(*f, Qt::Key_Insert);
  ASSERT_EQ(f->CurrentLocation()->ip_ranges()->Count(), 1);
  bool checked = false;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* e = qobject_cast<TdlgIPRangeEdit*>(d);
    if (!e) return int(QDialog::Rejected);
    checked = true;
    EXPECT_TRUE(e->rbSubnet->isChecked());
    EXPECT_TRUE(focused(e, e->ipaSubnetIP));
    return int(QDialog::Rejected);
  });
  PressOnRanges(*f, Qt::Key_Return);
  // Without this flag the test would pass even if the Enter key did not open the dialog, since the
  // checks stand inside the script.
  EXPECT_TRUE(checked);
}

// The name, caller id and park pattern cells type only what they may hold, up to their lengths.
TEST_F(LocationsWindow, LocationCellsTypeOnlyWhatTheyMayHold) {
  auto f = open();
  f->NewLocation();
  KDB_CallRouting::TLocation* loc = f->CurrentLocation();
  ASSERT_NE(loc, nullptr);
  VelmGrid::TVedavoGrid* g = f->pvgLocations;
  ASSERT_NE(g->CurrentColumn(), nullptr);
  // A new location starts in its name cell, so the administrator can type the name at once. The
  // row is compared with the object and not with an index.
  EXPECT_EQ(g->CurrentColumn()->Tag(), 0);  // New selects the new location's name
  EXPECT_EQ(g->CurrentRowData(), static_cast<VelmGrid::TRowData>(loc));
  // The tag names the column, and each column has its own editor. The name drops blanks and the
  // hash sign but takes the exclamation mark. The long name is cut at 32 characters: the 26
  // letters and six digits.
  struct Case {
    int tag;
    const char* editor;
    const char* typed;
    QString stored;
  } cases[] = {
      {0, "edCellName", "Branch West#1!", QStringLiteral("BranchWest1!")},
      {0, "edCellName", "abcdefghijklmnopqrstuvwxyz0123456789", QStringLiteral("abcdefghijklmnopqrstuvwxyz012345")},
      {2, "edCellCallerID", "+1 (555) 0199x", QStringLiteral("+1 (555) 0199")},
      {3, "edCellParkPattern", "7nx#a", QStringLiteral("7NX#")},
  };
  for (const Case& c : cases) {
    // The current cell is chosen anew for each entry, because the previous edit may have moved it.
    // F2 then opens the editor that belongs to the column.
    grid_input::Click(g, c.tag, static_cast<KDB_CallRouting::TLocation*>(loc));
    grid_input::Key(g, Qt::Key_F2);
    ASSERT_TRUE(g->EditorMode()) << c.typed;
    auto* e = f->findChild<QLineEdit*>(QLatin1String(c.editor));
    ASSERT_NE(e, nullptr) << c.editor;
    e->selectAll();
    QTest::keyClicks(e, QLatin1String(c.typed));
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_FALSE(g->EditorMode());
    // The value is read from the location object, so it is compared after it was stored and not as
    // it stands in the editor.
    const QString stored = c.tag == 0 ? loc->name : c.tag == 2 ? loc->ANI : loc->free_range_park_auto_mask;
    EXPECT_EQ(stored, c.stored) << c.typed;
  }
  // The emergency numbers are phone edits of at most 64 characters.
  g = f->pvgEmergency;
  grid_input::Focus(g);
  grid_input::Key(g, Qt::Key_Insert);  // New Phone
  ASSERT_EQ(loc->emergency_phones()->Count(), 1);
  KDB_CallRouting::TEmergencyPhone* phone = loc->emergency_phones()->GetItem(0);
  // The letters of a word are dropped, but the blank before them is allowed and stays at the end
  // of the typed text. The limit cuts 70 digits to 64.
  const struct {
    int tag;
    const char* editor;
    QString typed;
    QString stored;
  } numbers[] = {
      {1, "edCellDialed", QStringLiteral("9-1-1 call"), QStringLiteral("9-1-1 ")},
      {3, "edCellTransmitted", QStringLiteral("+1 (555) 0100+x"), QStringLiteral("+1 (555) 0100")},
      {3, "edCellTransmitted", QString(70, QLatin1Char('1')), QString(64, QLatin1Char('1'))},
  };
  for (const auto& c : numbers) {
    grid_input::Click(g, c.tag, static_cast<TKDBObject*>(phone));
    grid_input::Key(g, Qt::Key_F2);
    ASSERT_TRUE(g->EditorMode()) << c.editor;
    auto* e = f->findChild<QLineEdit*>(QLatin1String(c.editor));
    ASSERT_NE(e, nullptr) << c.editor;
    ASSERT_TRUE(e->isVisible()) << c.editor;
    e->selectAll();
    QTest::keyClicks(e, c.typed);
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_FALSE(g->EditorMode());
    const QString stored = c.tag == 1 ? phone->dialed_phone : phone->routes()->GetItem(0)->real_phone;
    // The blanks at the ends are removed when the number is stored, so the expected text is
    // trimmed before the comparison.
    EXPECT_EQ(stored, c.stored.trimmed()) << c.typed.toStdString();
  }
}

// A number typed into the emergency grid and still open counts: closing asks "Discard Changes?".
TEST_F(LocationsWindow, AnOpenEmergencyNumberEditIsNotLostByClose) {
  const QString name = QStringLiteral("Branch-East");
  {
    // A complete location is stored first: a name, an emergency number and a range. The window
    // opened afterwards can then be closed with an open editor as its only change.
    auto f = open();
    Remote r(f.get());
    f->NewLocation();
    TUTCRequest q = Remote::make(utc_table_set, "Location", "LocationName", "Branch-East");
    r.wrapper->SetParams(&q);
    ASSERT_TRUE(r.wrapper->UTCTableSet());
    EXPECT_EQ(r.command("NewPhone"), 0);
    TUTCGenericWrapper::PvGridSetText(f->pvgEmergency, 1, 0, QStringLiteral("911"));
    TUTCGenericWrapper::PvGridSetText(f->pvgEmergency, 3, 0, QStringLiteral("911"));
    AnswerRange("10.41.0.1", "10.41.0.50");
    PressOnRanges(*f, Qt::Key_Insert);
    f->CheckAllErrors();
    f->UpdateActions();
    ASSERT_TRUE(f->Apply()) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  }
  auto f = open();
  KDB_CallRouting::TLocation* loc = f->Edited().GetLocationByName(name);
  ASSERT_NE(loc, nullptr);
  // The row is changed by the program here, so the grids on the right are filled again by the next
  // call. A click by the user would do both.
  f->pvgLocations->GoToDataCell(0, loc, false);
  f->RefreshRight();
  ASSERT_EQ(f->CurrentLocation(), loc);
  ASSERT_FALSE(f->Modified());
  KDB_CallRouting::TEmergencyPhone* phone = loc->emergency_phones()->GetItem(0);
  VelmGrid::TVedavoGrid* g = f->pvgEmergency;
  grid_input::Click(g, 1, static_cast<TKDBObject*>(phone));  // "Number Dialed"
  grid_input::Key(g, Qt::Key_F2);
  ASSERT_TRUE(g->EditorMode());
  auto* editor = f->findChild<QLineEdit*>(QStringLiteral("edCellDialed"));
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, QStringLiteral("112"));
  const int shown = SuppressedMessages().size();
  // The editor is still open when the window is closed. Its text has to count as a change,
  // otherwise the number would be lost without a question.
  EXPECT_TRUE(f->close());  // "Discard Changes?" answered Yes
  EXPECT_EQ(SuppressedMessages().mid(shown), QStringList{QStringLiteral("Discard Changes?")});
  KDB_CallRouting::CallRoutingModule().RefreshAll();
  EXPECT_EQ(KDB_CallRouting::GlobalLocations()->GetLocationByName(name)->emergency_phones()->GetItem(0)->dialed_phone,
            QStringLiteral("911"));
}

}  // namespace

namespace KDB_CallRouting {
// Declared here by hand for the use further down. The declaration has to stay the same as the
// definition, because no common header would show a difference at compile time.
void SetRouteLocationId(TRoute& route, std::int32_t box, std::int32_t id);  // with the route list
}  // namespace KDB_CallRouting

namespace {

// A phone of the device list at a location.
Sim_DataManager::Row PhoneAt(const std::string& uniqueId, std::int32_t profile, std::int32_t location) {
  // The structure is zeroed as a whole first, so fields that are not set have a known value. The
  // copy of the id then leaves out the last byte, which remains zero and ends the text.
  Managed_Device d;
  std::memset(static_cast<void*>(&d), 0, sizeof d);
  std::strncpy(d.Unique_ID, uniqueId.c_str(), sizeof d.Unique_ID - 1);
  d.Device_Profile_ID = RecDB_ID{0, profile};
  d.Normal_Location_ID = RecDB_ID{0, location};
  d.Enabled = true;
  Sim_DataManager::Row r;
  // The row repeats the id, the profile and the location beside the encoded record. The simulated
  // system can search by these columns without decoding the value, so both have to agree unless a
  // test wants them to differ.
  r.key1 = uniqueId;
  r.ref1 = profile;
  r.ref2 = location;
  r.value = sim_xdr_encode(&xdr_Managed_Device, &d);
  return r;
}

// Del on a location's row deletes an unused location and selects the row at its place; the
// default location cannot be deleted, and a location that phones, a codec exception or the dial
// plan's source use stays with the reason.
TEST_F(LocationsWindow, DelDeletesAnUnusedLocationAndRefusesOneInUse) {
  // The ids are given by the module when the locations are added. They are kept by name, since the
  // phones, the exception and the dial plan refer to a location by its id.
  std::map<QString, std::int32_t> ids;
  {
    std::unique_ptr<KDB_CallRouting::TLocations> l(KDB_CallRouting::CallRoutingModule().Clone_locations());
    for (const char* n : {"OnePhone", "TwoPhones", "CodecSite", "PlanSource", "Quiet", "Last"})
      ids[QLatin1String(n)] = l->AddLocation2(QLatin1String(n), QStringLiteral("America/New_York"), QString())->location_id;
    std::unique_ptr<KDB_CallRouting::TLocationCodecs> c(KDB_CallRouting::CallRoutingModule().Clone_loc_codecs());
    // The exception joins the location with the default one. Either end of such an exception would
    // count as a use of the location.
    auto* e = static_cast<KDB_CallRouting::TSpecialCodec*>(KDB_CallRouting::TSpecialCodec_Base::CreateInstance(c.get()));
    e->first_location = ids[QStringLiteral("CodecSite")];
    e->second_location = l->DefaultLocation()->location_id;
    e->codec_profile_id = -1;
    c->Exceptions()->Add(e);
    std::unique_ptr<KDB_CallRouting::TDialPlan> plan(KDB_CallRouting::CallRoutingModule().Clone_dial_plan());
    KDB_CallRouting::TDialPlanEntry* entry = plan->AddEntry();
    entry->enabled = true;
    entry->SetPattern(QStringLiteral("6XX"));
    // The dial plan entry has the location as its source. The entry also needs a pattern and a
    // route to be stored as a usable one.
    KDB_CallRouting::SetRouteLocationId(*entry->Source(), 0, ids[QStringLiteral("PlanSource")]);
    entry->AddRoute()->transform = QStringLiteral("~");
    TransactionDescription t = StartTransaction();
    // All three objects are stored in one transaction, because two of them refer to locations that
    // are created by the third.
    KDB_CallRouting::CallRoutingModule().QueueForUpdate(t, {l.get(), c.get(), plan.get()});
    CommitTransaction();
    KDB_CallRouting::CallRoutingModule().RefreshAll();
  }
  // Makes sure that the system kept the ids. A different numbering would make the references point
  // to other locations, and the refusals below would be mixed up.
  for (const auto& [name, id] : ids) ASSERT_EQ(KDB_CallRouting::GlobalLocations()->GetLocationByName(name)->location_id, id);
  Sim_DataManager& dm = system.sim->datamanager();
  const std::int32_t desk = other_admin(dm, Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile, device_profile_row("Desk"));
  ASSERT_GT(desk, 0);
  // The phones are added by another session, as they would be by the system or another
  // administrator. The two lists are then read again, since the window counts the phones in them.
  ASSERT_GT(other_admin(dm, Sim_DataManager::kAdd, Sim_DataManager::kDevice, PhoneAt("SEP-1", desk, ids[QStringLiteral("OnePhone")])), 0);
  for (const char* uid : {"SEP-2", "SEP-3"})
    ASSERT_GT(other_admin(dm, Sim_DataManager::kAdd, Sim_DataManager::kDevice, PhoneAt(uid, desk, ids[QStringLiteral("TwoPhones")])), 0);
  CentralLists().ResidentDeviceProfiles->Velm_GetDeviceProfileList();
  CentralLists().ResidentDevices->Velm_GetResidentDeviceList();

  auto f = open();
  VelmGrid::TVedavoGrid* g = f->pvgLocations;
  // Looks the row up by name in the window's edited list at the time of the call. After a deletion
  // it answers null, which the last branch uses.
  auto row = [&](const char* name) { return static_cast<VelmGrid::TRowData>(f->Edited().GetLocationByName(QLatin1String(name))); };
  // A null name stands for the default location, which is left without a message. An empty refusal
  // for a named location means that it is deleted.
  const struct {
    const char* location;  // nullptr: the default location
    QString refusal;       // empty: deleted
  } cases[] = {
      {nullptr, QString()},
      {"OnePhone", QStringLiteral("Location can not be deleted because 1 phone has this location")},
      {"TwoPhones", QStringLiteral("Location can not be deleted because 2 phones have this location")},
      {"CodecSite", QStringLiteral("Location can not be deleted because it is used in Codecs Exceptions list.")},
      {"PlanSource", QStringLiteral("Location cannot be deleted because it is used as a source for Dial Plan")},
      {"Quiet", QString()},
  };
  for (const auto& c : cases) {
    VelmGrid::TRowData data = c.location ? row(c.location) : static_cast<VelmGrid::TRowData>(f->Edited().DefaultLocation());
    ASSERT_NE(data, nullptr);
    const int count = g->DataRowCount();
    // The position is remembered before the key is pressed. After a deletion the next location has
    // moved up to it.
    const int at = g->FindDataRow(data);
    grid_input::Click(g, 0, data);
    ASSERT_EQ(g->CurrentRowData(), data);
    const int shown = SuppressedMessages().size();
    grid_input::Key(g, Qt::Key_Delete);
    const QStringList messages = SuppressedMessages().mid(shown);
    if (!c.location) {
      EXPECT_EQ(g->DataRowCount(), count) << "the default location";
      EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    } else if (!c.refusal.isEmpty()) {
      EXPECT_EQ(messages, QStringList{c.refusal}) << c.location;
      EXPECT_EQ(g->DataRowCount(), count) << c.location;
      // The row still belongs to the same object, so a refused deletion did not remove and add it
      // again.
      EXPECT_EQ(row(c.location), data) << c.location;
    } else {
      EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
      EXPECT_EQ(g->DataRowCount(), count - 1);
      EXPECT_EQ(row(c.location), nullptr);
      EXPECT_EQ(g->DataRow(), at);  // the row that took its place
      // "Last" was added after "Quiet", so it is the row that takes its place. This entry of the
      // table exists for that check alone.
      EXPECT_EQ(g->CurrentRowData(), row("Last"));
    }
  }
  // A single deletion among several refusals is enough to make the window changed.
  EXPECT_TRUE(f->Modified());
  EXPECT_EQ(f->btnCloseCancel->text(), QStringLiteral("&Cancel"));
}

// A location that no phone of the device list names but where the system counts phones (a phone
// whose own location is the default one, found at this one) is deleted only after the question,
// which names the count, the location and its id: No keeps it, Yes deletes it.
TEST_F(LocationsWindow, DeletingALocationWithPhonesPresentAsksFirst) {
  std::int32_t roaming = 0, home = 0;
  {
    std::unique_ptr<KDB_CallRouting::TLocations> l(KDB_CallRouting::CallRoutingModule().Clone_locations());
    roaming = l->AddLocation2(QStringLiteral("Roaming"), QStringLiteral("America/New_York"), QString())->location_id;
    home = l->DefaultLocation()->location_id;
    TransactionDescription t = StartTransaction();
    KDB_CallRouting::CallRoutingModule().QueueForUpdate(t, {l.get()});
    CommitTransaction();
    KDB_CallRouting::CallRoutingModule().RefreshAll();
  }
  Sim_DataManager& dm = system.sim->datamanager();
  const std::int32_t desk = other_admin(dm, Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile, device_profile_row("Desk"));
  ASSERT_GT(desk, 0);
  Sim_DataManager::Row phone = PhoneAt("SEP-R1", desk, home);
  // The record names the default location as the phone's own, while the column tells where the
  // system finds it now. The list of phones gives no reason to refuse, and only the count from the
  // system does.
  phone.ref2 = roaming;  // where the system finds it now
  ASSERT_GT(other_admin(dm, Sim_DataManager::kAdd, Sim_DataManager::kDevice, phone), 0);
  CentralLists().ResidentDeviceProfiles->Velm_GetDeviceProfileList();
  CentralLists().ResidentDevices->Velm_GetResidentDeviceList();

  auto f = open();
  VelmGrid::TVedavoGrid* g = f->pvgLocations;
  const QString question = QStringLiteral(
                               "There are 1 phones which have location Roaming selected.\r\nIf you delete location %1 the Velm "
                               "will treat emergency calls from these phones as calls from the default location.\r\n\r\n"
                               "Do you still wish to delete this location?")
                               .arg(roaming);
  ShownMessageBoxes boxes;
  // The answer No comes first, because the location has to be there for the second round. After
  // Yes it is gone.
  for (const int answer : {int(QMessageBox::No), int(QMessageBox::Yes)}) {
    auto data = static_cast<VelmGrid::TRowData>(f->Edited().GetLocationByName(QStringLiteral("Roaming")));
    ASSERT_NE(data, nullptr);
    // A click on the current cell would edit it: the row is taken from another one.
    grid_input::Click(g, 0, static_cast<VelmGrid::TRowData>(f->Edited().DefaultLocation()));
    grid_input::Click(g, 0, data);
    ASSERT_EQ(g->CurrentRowData(), data);
    // The script is cleared in each round, so the number of asked dialogs is one for each answer
    // and not two at the end.
    qtvcl::DialogRunner::ClearScript();
    qtvcl::DialogRunner::PushAnswer(answer);
    grid_input::Key(g, Qt::Key_Delete);
    ASSERT_EQ(qtvcl::DialogRunner::Asked().size(), 1) << answer;
    EXPECT_TRUE(qtvcl::DialogRunner::Asked()[0].endsWith(question)) << qtvcl::DialogRunner::Asked()[0].toStdString();
    EXPECT_EQ(f->Edited().GetLocationByName(QStringLiteral("Roaming")) != nullptr, answer == QMessageBox::No) << answer;
    EXPECT_EQ(f->Modified(), answer == QMessageBox::Yes) << answer;
  }
}

// New (Ins on the locations grid) takes the park pattern of the last stored location with its
// first digit one up; two new locations in a row both follow the stored list.
TEST_F(LocationsWindow, InsGivesANewLocationTheNextParkPattern) {
  // The first digit is raised by one: 7 becomes 8, and 9 starts again at 0. A pattern that does
  // not begin with a digit, and an empty one, are taken over unchanged.
  const struct {
    const char* stored;
    const char* given;
  } cases[] = {{"7XX", "8XX"}, {"9XX", "0XX"}, {"*1", "*1"}, {"", ""}};
  for (const auto& c : cases) {
    {
      std::unique_ptr<KDB_CallRouting::TLocations> l(KDB_CallRouting::CallRoutingModule().Clone_locations());
      // The pattern is stored anew for each entry, and the window is opened after that. It
      // therefore derives its value from what the module holds at this time.
      l->Locations()->GetItem(l->Locations()->Count() - 1)->free_range_park_auto_mask = QLatin1String(c.stored);
      TransactionDescription t = StartTransaction();
      KDB_CallRouting::CallRoutingModule().QueueForUpdate(t, {l.get()});
      CommitTransaction();
      KDB_CallRouting::CallRoutingModule().RefreshAll();
    }
    auto f = open();
    VelmGrid::TVedavoGrid* g = f->pvgLocations;
    const int count = g->DataRowCount();
    grid_input::Focus(g);
    ASSERT_FALSE(g->EditorMode());
    // Two locations are added in a row and both get the same pattern. The second is not derived
    // from the first, because that one is not stored yet.
    for (int i = 1; i <= 2; ++i) {
      grid_input::Key(g, Qt::Key_Insert);
      ASSERT_EQ(g->DataRowCount(), count + i) << c.stored;
      KDB_CallRouting::TLocation* loc = f->CurrentLocation();
      ASSERT_NE(loc, nullptr);
      EXPECT_EQ(loc->name, QStringLiteral("NewLocation"));
      EXPECT_EQ(loc->timezone, f->Edited().DefaultLocation()->timezone);
      EXPECT_EQ(loc->free_range_park_auto_mask, QLatin1String(c.given)) << c.stored << " new location " << i;
      ASSERT_NE(g->CurrentColumn(), nullptr);
      EXPECT_EQ(g->CurrentColumn()->Tag(), 0);  // its name cell
    }
  }
}

// A module holding no location shows "<Default Location>" in "America/Los_Angeles" as the
// default, and the window counts as changed at once.
TEST_F(LocationsWindow, NoStoredLocationShowsADefaultOne) {
  {
    std::unique_ptr<KDB_CallRouting::TLocations> l(KDB_CallRouting::CallRoutingModule().Clone_locations());
    while (l->Locations()->Count() > 0) l->Locations()->Delete(0);
    // Storing an empty list is possible through the module, although the window itself would not
    // allow the last location to be deleted.
    TransactionDescription t = StartTransaction();
    KDB_CallRouting::CallRoutingModule().QueueForUpdate(t, {l.get()});
    CommitTransaction();
    KDB_CallRouting::CallRoutingModule().RefreshAll();
  }
  ASSERT_EQ(KDB_CallRouting::GlobalLocations()->Locations()->Count(), 0);
  auto f = open();
  ASSERT_EQ(f->pvgLocations->DataRowCount(), 1);
  const KDB_CallRouting::TLocation* d = f->Edited().DefaultLocation();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->name, QStringLiteral("<Default Location>"));
  EXPECT_EQ(d->timezone, QStringLiteral("America/Los_Angeles"));
  // The row data is a plain pointer to the object, so const has to be taken off for the
  // comparison. Nothing is changed through it.
  EXPECT_EQ(f->pvgLocations->GetRowData(0), static_cast<VelmGrid::TRowData>(const_cast<KDB_CallRouting::TLocation*>(d)));
  // The location shown was made by the window and is not stored yet. Counting as changed lets the
  // administrator store it with Apply or leave it with Cancel.
  EXPECT_TRUE(f->Modified());
  EXPECT_EQ(f->btnCloseCancel->text(), QStringLiteral("&Cancel"));
}

// The emergency grid's keys: Ins adds a number with an internal route and selects its "Number
// Dialed"; Ctrl+Ins adds a route to the current number, up to four, and selects its "Route";
// Ctrl+Del removes a further route, Del the number with its routes.
TEST_F(LocationsWindow, EmergencyKeysAddAndRemoveNumbersAndRoutes) {
  auto f = open();
  f->NewLocation();
  KDB_CallRouting::TLocation* loc = f->CurrentLocation();
  ASSERT_NE(loc, nullptr);
  // Without a number the location's errors are listed under the grid, each with the error glyph.
  ASSERT_TRUE(f->lbErrors->isVisible());
  // A new location has no emergency number, which is an error by itself. The list is needed so
  // that the loop has entries to look at.
  ASSERT_GT(f->lbErrors->Items().Count(), 0);
  for (int i = 0; i < f->lbErrors->Items().Count(); ++i)
    EXPECT_EQ(f->lbErrors->GetGlyphIndex(i), int(cgkError)) << f->lbErrors->Items().Strings(i).toStdString();
  VelmGrid::TVedavoGrid* g = f->pvgEmergency;
  grid_input::Focus(g);
  grid_input::Key(g, Qt::Key_Insert);
  ASSERT_EQ(loc->emergency_phones()->Count(), 1);
  KDB_CallRouting::TEmergencyPhone* phone = loc->emergency_phones()->GetItem(0);
  ASSERT_EQ(phone->routes()->Count(), 1);
  // The number comes with a first route of the internal kind. A number therefore has a route from
  // the beginning, and the window can warn if that is the only kind.
  EXPECT_EQ(phone->routes()->GetItem(0)->route()->Get_type(), KDB_CallRouting::TRouteType::rtInternal);
  // The row data is compared as a pointer to the common base class, because numbers and routes
  // share the grid. The cast has to go through that class, since a pointer to another part of the
  // object could differ.
  EXPECT_EQ(g->CurrentRowData(), static_cast<VelmGrid::TRowData>(static_cast<TKDBObject*>(phone)));
  ASSERT_NE(g->CurrentColumn(), nullptr);
  EXPECT_EQ(g->CurrentColumn()->HeaderCaption(), QStringLiteral("Number Dialed"));
  // The first route came with the number, so three more are added here. After each one the new
  // route is the current row, ready to be changed.
  for (int routes = 2; routes <= 4; ++routes) {
    grid_input::Key(g, Qt::Key_Insert, Qt::ControlModifier);
    ASSERT_EQ(phone->routes()->Count(), routes);
    KDB_CallRouting::TEmergencyRoute* added = phone->routes()->GetItem(routes - 1);
    EXPECT_EQ(added->route()->Get_type(), KDB_CallRouting::TRouteType::rtInternal);
    EXPECT_EQ(g->CurrentRowData(), static_cast<VelmGrid::TRowData>(static_cast<TKDBObject*>(added))) << routes;
    ASSERT_NE(g->CurrentColumn(), nullptr);
    EXPECT_EQ(g->CurrentColumn()->HeaderCaption(), QStringLiteral("Route")) << routes;
  }
  // Four rows for four routes: the first route is shown on the row of the number, and each further
  // route has its own.
  EXPECT_EQ(g->DataRowCount(), 4);
  const int shown = SuppressedMessages().size();
  // The fifth route is refused with a message, and the number of routes stays at four.
  grid_input::Key(g, Qt::Key_Insert, Qt::ControlModifier);
  EXPECT_EQ(phone->routes()->Count(), 4);
  EXPECT_EQ(SuppressedMessages().mid(shown), QStringList{QStringLiteral("The emergency phone cannot have more than 4 routes.")});
  // Ctrl+Del on the last route's row removes it; on the number's row it removes nothing.
  grid_input::Key(g, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(phone->routes()->Count(), 3);
  // The row of the number is chosen, where the first route is shown. Ctrl+Del does nothing on it,
  // so a number cannot be left without a route.
  grid_input::Click(g, 1, static_cast<TKDBObject*>(phone));
  grid_input::Key(g, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(phone->routes()->Count(), 3);
  // The plain Del key removes the whole number. The routes have no rows without it, so the grid is
  // empty afterwards.
  grid_input::Key(g, Qt::Key_Delete);
  EXPECT_EQ(loc->emergency_phones()->Count(), 0);
  EXPECT_EQ(g->DataRowCount(), 0);
}

// The IP ranges grid's keys: Ins runs the dialog as "New IP range" and appends the range, Enter
// edits the current range in the dialog, Del removes it without asking.
// The IP range dialog asks the window whether a range meets another range of the location: a
// new range over a stored one is refused with "Duplicate or overlapped IP Range"; an edited range
// may overlap its own old value.
TEST_F(LocationsWindow, TheRangeDialogRefusesARangeOverAnotherOfItsLocation) {
  auto f = open();
  f->NewLocation();
  KDB_CallRouting::TLocation* loc = f->CurrentLocation();
  ASSERT_NE(loc, nullptr);
  VelmGrid::TVelmStringGrid* g = f->sgIPRanges;
  // The two addresses are copied into the script, and the outcome goes to the caller's variable.
  // That variable has to exist until the dialog has run.
  auto answer = [](quint32 first, quint32 last, bool* accepted) {
    qtvcl::DialogRunner::PushScript([=](QDialog* d) {
      auto* e = qobject_cast<TdlgIPRangeEdit*>(d);
      if (!e) return int(QDialog::Rejected);
      e->SetRange({first, last, -1});
      *accepted = e->Accept();
      return *accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
  };
  bool accepted = false;
  answer(ip4("10.0.0.20"), ip4("10.0.0.30"), &accepted);
  grid_input::Focus(g);
  grid_input::Key(g, Qt::Key_Insert);
  EXPECT_TRUE(accepted);
  ASSERT_EQ(loc->ip_ranges()->Count(), 1);
  const int messages = SuppressedMessages().size();
  // The new range surrounds the stored one completely. Neither of its ends lies inside the old
  // range, so a test of the ends alone would miss the overlap.
  answer(ip4("10.0.0.1"), ip4("10.0.0.50"), &accepted);
  grid_input::Focus(g);
  grid_input::Key(g, Qt::Key_Insert);
  EXPECT_FALSE(accepted);
  EXPECT_EQ(SuppressedMessages().mid(messages), QStringList{QStringLiteral("Duplicate or overlapped IP Range")});
  EXPECT_EQ(loc->ip_ranges()->Count(), 1);
  // The edited range runs from 25 to 40 and the old one from 20 to 30. They overlap, but the old
  // one is about to be replaced and must not count.
  answer(ip4("10.0.0.25"), ip4("10.0.0.40"), &accepted);
  grid_input::Focus(g);
  grid_input::Key(g, Qt::Key_Return);
  EXPECT_TRUE(accepted);
  ASSERT_EQ(loc->ip_ranges()->Count(), 1);
  EXPECT_EQ(loc->ip_ranges()->GetItem(0)->AsString(), QStringLiteral("10.0.0.25 - 10.0.0.40"));
}

TEST_F(LocationsWindow, IPRangeKeysAddEditAndDelete) {
  auto f = open();
  f->NewLocation();
  KDB_CallRouting::TLocation* loc = f->CurrentLocation();
  ASSERT_NE(loc, nullptr);
  VelmGrid::TVelmStringGrid* g = f->sgIPRanges;
  // The caption tells the two uses of the dialog apart. It is read inside the script, since the
  // dialog is gone afterwards.
  QString caption;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* e = qobject_cast<TdlgIPRangeEdit*>(d);
    if (!e) return int(QDialog::Rejected);
    caption = e->windowTitle();
    e->SetRange({ip4("10.60.0.1"), ip4("10.60.0.9"), -1});
    return e->Accept() ? int(QDialog::Accepted) : int(QDialog::Rejected);
  });
  grid_input::Focus(g);
  grid_input::Key(g, Qt::Key_Insert);
  EXPECT_EQ(caption, QStringLiteral("New IP range"));
  ASSERT_EQ(loc->ip_ranges()->Count(), 1);
  EXPECT_EQ(g->RowCount(), 1);
  // The new range becomes the current row, so the Enter key that follows edits it without a click.
  EXPECT_EQ(g->Row(), 0);
  EXPECT_EQ(g->Cells(0, 0), QStringLiteral("10.60.0.1 - 10.60.0.9"));
  TIPRangeValue shown{};
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* e = qobject_cast<TdlgIPRangeEdit*>(d);
    if (!e) return int(QDialog::Rejected);
    caption = e->windowTitle();
    // The range that the dialog shows at its start is copied before it is changed. It has to be
    // the range of the current row.
    shown = e->Range();
    e->rbSubnet->setChecked(true);
    e->SetRange({ip4("10.60.1.0"), ip4("10.60.1.255"), 24});
    return e->Accept() ? int(QDialog::Accepted) : int(QDialog::Rejected);
  });
  grid_input::Key(g, Qt::Key_Return);
  EXPECT_EQ(caption, QStringLiteral("Edit IP Range"));
  EXPECT_EQ(shown.First, ip4("10.60.0.1"));
  EXPECT_EQ(shown.Last, ip4("10.60.0.9"));
  ASSERT_EQ(loc->ip_ranges()->Count(), 1);
  EXPECT_EQ(loc->ip_ranges()->GetItem(0)->AsString(), QStringLiteral("10.60.1.0/24"));
  EXPECT_EQ(g->Cells(0, 0), QStringLiteral("10.60.1.0/24"));
  // The keypad's Enter edits too.
  caption.clear();
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* e = qobject_cast<TdlgIPRangeEdit*>(d);
    if (!e) return int(QDialog::Rejected);
    caption = e->windowTitle();
    e->SetRange({ip4("10.60.2.1"), ip4("10.60.2.9"), -1});
    return e->Accept() ? int(QDialog::Accepted) : int(QDialog::Rejected);
  });
  grid_input::Focus(g);
  grid_input::Key(g, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(caption, QStringLiteral("Edit IP Range"));
  EXPECT_EQ(g->Cells(0, 0), QStringLiteral("10.60.2.1 - 10.60.2.9"));
  const int messages = SuppressedMessages().size();
  grid_input::Focus(g);  // the keyboard back on the grid after the dialog
  grid_input::Key(g, Qt::Key_Delete);
  EXPECT_EQ(loc->ip_ranges()->Count(), 0);
  // The grid has no header row, so its row count is the number of ranges and goes down to 0. The
  // wrapper grids of this window count their rows separately from a header.
  EXPECT_EQ(g->RowCount(), 0);
  EXPECT_EQ(SuppressedMessages().size(), messages);
  EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
}

// A range row's "..." button edits that range; the pop-up over the row under the right button
// deletes that row's range. Without the locations right the rows have no button and the pop-up's
// entries are off.
TEST_F(LocationsWindow, TheRangeButtonAndThePopUpActOnTheRowUnderTheMouse) {
  auto f = open();
  f->NewLocation();
  KDB_CallRouting::TLocation* loc = f->CurrentLocation();
  ASSERT_NE(loc, nullptr);
  VelmGrid::TVelmStringGrid* g = f->sgIPRanges;
  // The literals live for the whole run, so the script may keep the pointers to them.
  for (const auto& [first, last] : {std::pair{"10.70.0.1", "10.70.0.9"}, std::pair{"10.71.0.1", "10.71.0.9"}}) {
    AnswerRange(first, last);
    grid_input::Focus(g);
    grid_input::Key(g, Qt::Key_Insert);
  }
  ASSERT_EQ(g->RowCount(), 2);
  EXPECT_EQ(g->Row(), 1);  // the new range's row
  // The first row is chosen although the second one is current after the additions. The button
  // then belongs to a row other than the last one used.
  grid_input::Click(g, 0, 0);
  ASSERT_EQ(g->Row(), 0);
  QCoreApplication::processEvents();
  // The button is placed when the current cell is painted, so the grid is repainted before the
  // button is asked for.
  g->repaint();
  QToolButton* button = g->CellButton();
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isVisible());
  EXPECT_TRUE(g->CellRect(0, 0).contains(button->geometry().center()));
  TIPRangeValue shown{};
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* e = qobject_cast<TdlgIPRangeEdit*>(d);
    if (!e) return int(QDialog::Rejected);
    shown = e->Range();
    e->SetRange({ip4("10.70.0.1"), ip4("10.70.0.20"), -1});
    return e->Accept() ? int(QDialog::Accepted) : int(QDialog::Rejected);
  });
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(shown.First, ip4("10.70.0.1"));
  EXPECT_EQ(g->Cells(0, 0), QStringLiteral("10.70.0.1 - 10.70.0.20"));
  EXPECT_EQ(loc->ip_ranges()->GetItem(0)->AsString(), QStringLiteral("10.70.0.1 - 10.70.0.20"));

  const QPoint at = grid_input::CellCenter(g, 0, 1);
  // The right button makes the row under the mouse the current one, before the menu comes up. The
  // entries of the menu then act on that row.
  QTest::mousePress(g->viewport(), Qt::RightButton, {}, at);
  QTest::mouseRelease(g->viewport(), Qt::RightButton, {}, at);
  ASSERT_EQ(g->Row(), 1);
  EXPECT_EQ(PopUpAndPick(g->viewport(), at, QStringLiteral("Delete   Del")),
            (QStringList{QStringLiteral("New      Ins"), QStringLiteral("Edit       Enter"), QStringLiteral("Delete   Del")}));
  ASSERT_EQ(loc->ip_ranges()->Count(), 1);
  // The range that is left is the one edited before, so the menu removed the second row and not
  // the first.
  EXPECT_EQ(loc->ip_ranges()->GetItem(0)->AsString(), QStringLiteral("10.70.0.1 - 10.70.0.20"));
  EXPECT_EQ(g->RowCount(), 1);

  TLoggedAdminProfile& profile = Globals().CurrLogUsrAdminProfile;
  const AdminAccessType before = profile.Rights[38];
  // Entry 38 is the right to change the locations. The message makes the open window look at it
  // again.
  profile.Rights[38] = aatView;
  NotifyAllFormsSend(VELM_ADMIN_RELOGIN, 0, 0);
  // The destructor gives the right back even if an ASSERT ends the test early. Otherwise the
  // account would stay reduced while the window is still being torn down.
  struct Restore {
    TLoggedAdminProfile& p;
    AdminAccessType a;
    ~Restore() {
      p.Rights[38] = a;
      NotifyAllFormsSend(VELM_ADMIN_RELOGIN, 0, 0);
    }
  } restore{profile, before};
  ASSERT_GT(g->RowCount(), 0);
  grid_input::Click(g, 0, 0);
  g->repaint();
  // No button at all and a hidden one are both right here, so the pointer is tested before the
  // visibility.
  EXPECT_FALSE(g->CellButton() && g->CellButton()->isVisible());
  EXPECT_EQ(PopUpAndPick(g->viewport(), grid_input::CellCenter(g, 0, 0), QString()),
            (QStringList{QStringLiteral("New      Ins (off)"), QStringLiteral("Edit       Enter (off)"),
                         QStringLiteral("Delete   Del (off)")}));
}

// A stored range that is not valid shows bold red in the ranges grid, and its location, which has
// the error, bold red in the locations grid.
TEST_F(LocationsWindow, AnInvalidRangeAndItsLocationShowRed) {
  {
    std::unique_ptr<KDB_CallRouting::TLocations> l(KDB_CallRouting::CallRoutingModule().Clone_locations());
    KDB_CallRouting::TLocation* bad = l->AddLocation2(QStringLiteral("BadRange"), QStringLiteral("America/New_York"), QString());
    ASSERT_NE(bad, nullptr);
    // The dialog refuses such a range, so it is built with the module's classes and stored past
    // the window. The range is created for its location and then added to that location's list.
    auto* r = static_cast<KDB_CallRouting::TIPRange*>(KDB_CallRouting::TIPRange_Base::CreateInstance(bad));
    r->first = std::int32_t(ip4("10.80.0.9"));
    r->last = std::int32_t(ip4("10.80.0.1"));  // below the first: not valid
    r->nml = -1;
    bad->ip_ranges()->Add(r);
    TransactionDescription t = StartTransaction();
    KDB_CallRouting::CallRoutingModule().QueueForUpdate(t, {l.get()});
    CommitTransaction();
    KDB_CallRouting::CallRoutingModule().RefreshAll();
  }
  auto f = open();
  KDB_CallRouting::TLocation* bad = f->Edited().GetLocationByName(QStringLiteral("BadRange"));
  ASSERT_NE(bad, nullptr);
  ASSERT_EQ(bad->ip_ranges()->Count(), 1);
  grid_input::Click(f->pvgLocations, 0, static_cast<VelmGrid::TRowData>(bad));
  // The click has to make the bad location the current one, because the grid on the right shows
  // the ranges of the current location.
  ASSERT_EQ(f->CurrentLocation(), bad);
  VelmGrid::TVelmStringGrid* g = f->sgIPRanges;
  ASSERT_EQ(g->RowCount(), 1);
  EXPECT_EQ(g->Cells(0, 0), QStringLiteral("10.80.0.9 - 10.80.0.1"));
  // Red text where a widget shows the rectangle.
  auto hasRed = [](QWidget* w, const QRect& r) {
    // A grab of the rectangle is searched for a pixel that is clearly red: much red and little of
    // the other two. One such pixel is enough, since letters cover a small part of a cell.
    const QImage shot = w->grab(r).toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QRgb p = shot.pixel(x, y);
        if (qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80) return true;
      }
    return false;
  };
  EXPECT_TRUE(hasRed(g->viewport(), g->CellRect(0, 0)));
  // The location's row, no longer the current one.
  grid_input::Click(f->pvgLocations, 0, static_cast<VelmGrid::TRowData>(f->Edited().DefaultLocation()));
  const QPoint centre = grid_input::CellCenter(f->pvgLocations, 0, static_cast<VelmGrid::TRowData>(bad));
  // The rectangle is a strip of 120 by 12 pixels around the middle of the cell. It stays inside
  // the cell, so red from a neighbouring row cannot be found by mistake.
  EXPECT_TRUE(hasRed(f->pvgLocations->viewport(), QRect(centre - QPoint(60, 6), QSize(120, 12))));
}

// The button panel follows the edits: a new location (Ins) changes the window, so the second
// button reads "&Cancel", and its missing emergency number, listed under the emergency grid,
// keeps Apply off; the number typed in, Apply stores it and the button reads "&Close" again; a
// further change is discarded by "&Cancel" after the question; unchanged, "&Close" closes.
TEST_F(LocationsWindow, TheButtonPanelFollowsTheEditsAndItsButtonsApplyAndDiscard) {
  auto f = open();
  // The window has just been loaded, so Apply is off and the second button closes. This is the
  // state the panel has to return to after storing and after discarding.
  EXPECT_FALSE(f->btnApply->isEnabled());
  EXPECT_EQ(f->btnCloseCancel->text(), QStringLiteral("&Close"));
  EXPECT_FALSE(f->lbErrors->isVisible());  // the default location has no error
  grid_input::Focus(f->pvgLocations);
  grid_input::Key(f->pvgLocations, Qt::Key_Insert);
  KDB_CallRouting::TLocation* loc = f->CurrentLocation();
  ASSERT_NE(loc, nullptr);
  ASSERT_EQ(loc->name, QStringLiteral("NewLocation"));
  EXPECT_EQ(f->btnCloseCancel->text(), QStringLiteral("&Cancel"));
  EXPECT_FALSE(f->btnApply->isEnabled());
  EXPECT_TRUE(f->lbErrors->isVisible());
  EXPECT_TRUE(f->lbErrors->Items().Texts().contains(QStringLiteral("No emergency service number is configured for location")))
      << f->lbErrors->Items().Texts().join(QLatin1Char('|')).toStdString();
  // The disabled button does nothing.
  int shown = SuppressedMessages().size();
  QTest::mouseClick(f->btnApply, Qt::LeftButton);
  // A click on a disabled button must not even lead to the message about errors, which the Apply
  // method gives when it is called directly.
  EXPECT_EQ(SuppressedMessages().size(), shown);

  VelmGrid::TVedavoGrid* g = f->pvgEmergency;
  grid_input::Focus(g);
  grid_input::Key(g, Qt::Key_Insert);
  ASSERT_EQ(loc->emergency_phones()->Count(), 1);
  KDB_CallRouting::TEmergencyPhone* phone = loc->emergency_phones()->GetItem(0);
  // The two numbers have different editors. Both have to be filled before the location is free of
  // errors, and the order does not matter to the check.
  for (const auto& [tag, editorName] : {std::pair{1, "edCellDialed"}, std::pair{3, "edCellTransmitted"}}) {
    grid_input::Click(g, tag, static_cast<TKDBObject*>(phone));
    grid_input::Key(g, Qt::Key_F2);
    auto* editor = f->findChild<QLineEdit*>(QLatin1String(editorName));
    ASSERT_NE(editor, nullptr) << editorName;
    ASSERT_TRUE(editor->isVisible()) << editorName;
    QTest::keyClicks(editor, QStringLiteral("911"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The errors and the buttons are updated by events after the edit has ended, so they are
    // processed before the next step.
    QCoreApplication::processEvents();
  }
  ASSERT_EQ(phone->dialed_phone, QStringLiteral("911"));
  ASSERT_EQ(phone->routes()->GetItem(0)->real_phone, QStringLiteral("911"));
  EXPECT_TRUE(f->btnApply->isEnabled()) << f->lbErrors->Items().Texts().join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(f->lbErrors->isVisible());
  QTest::mouseClick(f->btnApply, Qt::LeftButton);
  EXPECT_FALSE(f->Modified());
  EXPECT_FALSE(f->btnApply->isEnabled());
  EXPECT_EQ(f->btnCloseCancel->text(), QStringLiteral("&Close"));
  KDB_CallRouting::CallRoutingModule().RefreshAll();
  const KDB_CallRouting::TLocation* stored = KDB_CallRouting::GlobalLocations()->GetLocationByName(QStringLiteral("NewLocation"));
  // The location keeps its default name, which is allowed. It is looked up in the module after a
  // refresh, so it comes from the system.
  ASSERT_NE(stored, nullptr);
  ASSERT_EQ(stored->emergency_phones()->Count(), 1);
  EXPECT_EQ(stored->emergency_phones()->GetItem(0)->dialed_phone, QStringLiteral("911"));

  grid_input::Focus(f->pvgLocations);
  grid_input::Key(f->pvgLocations, Qt::Key_Insert);
  ASSERT_EQ(f->btnCloseCancel->text(), QStringLiteral("&Cancel"));
  shown = SuppressedMessages().size();
  // As "&Cancel" the button drops the edits and keeps the window open. It then turns into
  // "&Close", and only the second click closes the window.
  QTest::mouseClick(f->btnCloseCancel, Qt::LeftButton);  // "Discard Changes?" answered Yes
  EXPECT_EQ(SuppressedMessages().mid(shown), QStringList{QStringLiteral("Discard Changes?")});
  EXPECT_FALSE(f->Modified());
  EXPECT_EQ(f->btnCloseCancel->text(), QStringLiteral("&Close"));
  EXPECT_TRUE(f->isVisible());
  QTest::mouseClick(f->btnCloseCancel, Qt::LeftButton);
  EXPECT_FALSE(f->isVisible());
}

// A location holds at most 64 ranges: the 65th, given in the dialog, is refused with the list's
// message and nothing is added.
TEST_F(LocationsWindow, ASixtyFifthRangeIsRefused) {
  auto f = open();
  f->NewLocation();
  KDB_CallRouting::TLocation* loc = f->CurrentLocation();
  ASSERT_NE(loc, nullptr);
  VelmGrid::TVelmStringGrid* g = f->sgIPRanges;
  // The scripts keep pointers into these texts, so they are stored for the length of the test.
  // Texts built inside the loop would be gone too early.
  std::vector<std::string> addresses;
  for (int i = 0; i <= 64; ++i) addresses.push_back("10.99." + std::to_string(i) + ".1");
  for (int i = 0; i < 64; ++i) {
    // A range may consist of a single address, with its first and last being the same. Each
    // address lies in a network of its own, so none of them overlap.
    AnswerRange(addresses[std::size_t(i)].c_str(), addresses[std::size_t(i)].c_str());
    grid_input::Focus(g);
    grid_input::Key(g, Qt::Key_Insert);
  }
  ASSERT_EQ(loc->ip_ranges()->Count(), 64);
  ASSERT_EQ(g->RowCount(), 64);
  const int shown = SuppressedMessages().size();
  // The 65th address has not been used before and is right by itself. The limit is therefore the
  // only reason for the refusal.
  AnswerRange(addresses[64].c_str(), addresses[64].c_str());
  grid_input::Focus(g);
  grid_input::Key(g, Qt::Key_Insert);
  EXPECT_EQ(SuppressedMessages().mid(shown), QStringList{QStringLiteral("The location cannot have more than 64 IP ranges.")});
  EXPECT_EQ(loc->ip_ranges()->Count(), 64);
  EXPECT_EQ(g->RowCount(), 64);
  // The last row stays the current one, counted from 0. The refused addition has not moved the
  // selection.
  EXPECT_EQ(g->Row(), 63);
}

// A new login without the locations right makes the open window read only: the caption says so,
// the keys add nothing and no cell opens an editor; the right given back makes it editable again.
TEST_F(LocationsWindow, ARelogInReappliesTheLocationsRight) {
  auto f = open();
  VelmGrid::TVedavoGrid* g = f->pvgLocations;
  TLoggedAdminProfile& profile = Globals().CurrLogUsrAdminProfile;
  const AdminAccessType before = profile.Rights[38];
  profile.Rights[38] = aatView;
  NotifyAllFormsSend(VELM_ADMIN_RELOGIN, 0, 0);
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Locations (Read Only)"));
  // The buttons and menus hang on these actions, so the state of the actions covers each way to
  // start them.
  for (QAction* a : {f->aNewLocation, f->aDeleteLocation, f->aNewIPRange, f->aNewPhone}) EXPECT_FALSE(a->isEnabled());
  const int rows = g->DataRowCount();
  grid_input::Focus(g);
  grid_input::Key(g, Qt::Key_Insert);
  // The key is tried in addition to the action, because the grid handles keys itself.
  EXPECT_EQ(g->DataRowCount(), rows);
  grid_input::Click(g, 0, g->GetRowData(0));
  grid_input::Key(g, Qt::Key_F2);
  EXPECT_FALSE(g->EditorMode());
  EXPECT_FALSE(f->btnApply->isEnabled());
  // The right is given back and announced again. The same window has to become editable without
  // being opened anew.
  profile.Rights[38] = before;
  NotifyAllFormsSend(VELM_ADMIN_RELOGIN, 0, 0);
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Locations"));
  grid_input::Focus(g);
  grid_input::Key(g, Qt::Key_Insert);
  EXPECT_EQ(g->DataRowCount(), rows + 1);
}

// The IP ranges take two fifths of the right side's height at every size; the splitter dragged
// to the right edge leaves the right side its minimum width.
TEST_F(LocationsWindow, TheRightSideKeepsItsShareAndItsWidth) {
  auto f = open();
  auto* split = f->findChild<QSplitter*>(QStringLiteral("splLocations"));
  auto* right = f->findChild<QWidget*>(QStringLiteral("pnlRight"));
  ASSERT_NE(split, nullptr);
  ASSERT_NE(right, nullptr);
  // The grid stands inside a panel with its caption, and the share of the height belongs to the
  // panel.
  QWidget* ranges = f->sgIPRanges->parentWidget();
  for (const QSize size : {QSize(900, 520), QSize(1100, 800), QSize(800, 400)}) {
    f->resize(size);
    EXPECT_TRUE(wait_for([&] {
      QCoreApplication::processEvents();
      // The height is compared with two fifths of the right side. One pixel of difference is
      // allowed, since the layout works with whole pixels.
      return f->size() == size && std::abs(ranges->height() - right->height() * 2 / 5) <= 1;
    }, 5000)) << size.width() << "x" << size.height() << ": " << ranges->height() << " of " << right->height();
  }
  f->resize(900, 520);
  QCoreApplication::processEvents();
  // Handle 1 lies between the first and the second part of the splitter. Handle 0 exists as well
  // but is never shown.
  QSplitterHandle* handle = split->handle(1);
  ASSERT_NE(handle, nullptr);
  const QPoint grip = handle->rect().center();
  QTest::mousePress(handle, Qt::LeftButton, {}, grip);
  // The mouse is moved by the full width of the window, further than the handle can go. The
  // splitter has to stop at the minimum width of the right side.
  QTest::mouseMove(handle, grip + QPoint(f->width(), 0));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(f->width(), 0));
  QCoreApplication::processEvents();
  EXPECT_GE(right->width(), right->minimumWidth());
  EXPECT_GE(right->minimumWidth(), 300);
  // The left side has to have grown. Otherwise the minimum on the right would hold simply because
  // nothing moved.
  EXPECT_GT(f->pvgLocations->width(), 520) << "the splitter moved";
}

// Another administrator stores the locations: the system's notice of the change, as the program
// hands it to its windows.
void StoreLocationsElsewhere(const std::function<void(KDB_CallRouting::TLocations&)>& edit) {
  {
    // The change is stored and the module is refreshed, so the new locations are already there
    // when the windows are told of them.
    std::unique_ptr<KDB_CallRouting::TLocations> l(KDB_CallRouting::CallRoutingModule().Clone_locations());
    edit(*l);
    TransactionDescription t = StartTransaction();
    KDB_CallRouting::CallRoutingModule().QueueForUpdate(t, {l.get()});
    CommitTransaction();
    KDB_CallRouting::CallRoutingModule().RefreshAll();
  }
  // The notice is zeroed first, so only the list with one kind of data is filled in. The list
  // points to a local array.
  TAdminUINotification n;
  std::memset(static_cast<void*>(&n), 0, sizeof n);
  DBDataKind kinds[] = {dbdk_Locations};
  n.change_Events.List.len = 1;
  n.change_Events.List.val = kinds;
  const TExternalChangeDescr changes = GetExternalChangeTypeSet(&n);
  // Both pointers are passed as numbers in the message. It is sent and handled before the call
  // returns, so they may point to local variables, and a receiver must not keep them.
  NotifyAllFormsSend(VELM_EXT_CHANGE_NOTIFICATION, reinterpret_cast<qintptr>(&n), reinterpret_cast<qintptr>(&changes));
}

// The whole text is one message with a line break in it. It is kept in one place because two tests
// compare it.
const QString kLocationsUpdatedElsewhere =
    QStringLiteral("Locations have been updated by other Administrator.\r\nThe changes you made will be lost.");

// Another administrator's store reloads the window; the notice that edits are lost comes only
// when there were edits.
TEST_F(LocationsWindow, AnotherAdministratorsStoreReloadsAndTellsOfLostEdits) {
  auto f = open();
  ASSERT_FALSE(f->Modified());
  int shown = SuppressedMessages().size();
  StoreLocationsElsewhere([](KDB_CallRouting::TLocations& l) { l.DefaultLocation()->ANI = QStringLiteral("5550111"); });
  // Without edits the window reloads silently. The new value below shows that it did reload and
  // not just stay quiet.
  EXPECT_EQ(SuppressedMessages().size(), shown) << SuppressedMessages().mid(shown).join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(f->Edited().DefaultLocation()->ANI, QStringLiteral("5550111"));
  const int rows = f->pvgLocations->DataRowCount();
  grid_input::Focus(f->pvgLocations);
  grid_input::Key(f->pvgLocations, Qt::Key_Insert);
  ASSERT_EQ(f->pvgLocations->DataRowCount(), rows + 1);
  ASSERT_TRUE(f->Modified());
  shown = SuppressedMessages().size();
  StoreLocationsElsewhere([](KDB_CallRouting::TLocations& l) { l.DefaultLocation()->ANI = QStringLiteral("5550112"); });
  EXPECT_EQ(SuppressedMessages().mid(shown), QStringList{kLocationsUpdatedElsewhere});
  // The row that was added and not stored is gone, and the window counts as unchanged. The edits
  // are dropped and not merged with the other administrator's.
  EXPECT_EQ(f->pvgLocations->DataRowCount(), rows);
  EXPECT_EQ(f->Edited().DefaultLocation()->ANI, QStringLiteral("5550112"));
  EXPECT_FALSE(f->Modified());
}

// A store elsewhere that arrives while one of the window's dialogs is open (an IP range edited or
// added, a time zone chosen) reloads the window once the dialog is done: what the dialog's OK
// wrote is dropped with the other edits, and nothing is written into the list the reload replaced.
TEST_F(LocationsWindow, AStoreElsewhereWhileADialogIsOpenReloadsAfterIt) {
  // The values are remembered before anything is changed, to compare them with the window after
  // each reload. The default location of the simulated system has to have one range for this.
  const QString storedRange = KDB_CallRouting::GlobalLocations()->DefaultLocation()->ip_ranges()->GetItem(0)->AsString();
  const QString storedZone = KDB_CallRouting::GlobalLocations()->DefaultLocation()->timezone;
  enum Kind { EditRange, NewRange, TimeZone };
  // Each round stores a different caller id. The value of the round before is still on the system
  // and could otherwise pass for a reload.
  const struct {
    Kind kind;
    const char* ani;
  } cases[] = {{EditRange, "5550121"}, {NewRange, "5550122"}, {TimeZone, "5550123"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ani);
    auto f = open();
    ASSERT_EQ(f->CurrentLocation(), f->Edited().DefaultLocation());
    const QString ani = QLatin1String(c.ani);
    bool stored = false;
    qtvcl::DialogRunner::ClearScript();
    qtvcl::DialogRunner::PushScript([&](QDialog* d) {
      // The other administrator's change arrives while the dialog is open. The window must not
      // replace its list now, because the dialog is working on an object from it.
      StoreLocationsElsewhere([&](KDB_CallRouting::TLocations& l) { l.DefaultLocation()->ANI = ani; });
      stored = true;
      if (auto* e = qobject_cast<TdlgIPRangeEdit*>(d)) {
        e->SetRange({ip4("10.70.0.1"), ip4("10.70.0.9"), -1});
        // The dialog is ended with OK, so its result is written into the old list before the
        // reload takes place. This is the change that has to be lost.
        return e->Accept() ? int(QDialog::Accepted) : int(QDialog::Rejected);
      }
      if (auto* z = qobject_cast<TdlgTimeZones*>(d)) {
        Remote r(z);
        r.set("Country", QStringLiteral("Germany"));
        r.set("TimeZone", QStringLiteral("Europe/Berlin"));
        return z->SelectedZone() ? int(QDialog::Accepted) : int(QDialog::Rejected);
      }
      return int(QDialog::Rejected);
    });
    const int shown = SuppressedMessages().size();
    // Enter edits the range that is current after loading, which is why the stored default
    // location needs one. The other two ways add a range or go to the time zone.
    if (c.kind == EditRange) PressOnRanges(*f, Qt::Key_Return);
    if (c.kind == NewRange) PressOnRanges(*f, Qt::Key_Insert);
    if (c.kind == TimeZone) {
      // The time zone cell's button, shown on the current cell.
      grid_input::Click(f->pvgLocations, 1, static_cast<VelmGrid::TRowData>(f->Edited().DefaultLocation()));
      QPushButton* button = nullptr;
      // The buttons of the window are searched for the visible one with the three dots, since the
      // cell's button has no name that a test could use.
      for (QPushButton* b : f->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("...") && b->isVisible()) button = b;
      ASSERT_NE(button, nullptr);
      QTest::mouseClick(button, Qt::LeftButton);
    }
    QCoreApplication::processEvents();  // the reload that waited for the dialog
    ASSERT_TRUE(stored);
    EXPECT_EQ(SuppressedMessages().mid(shown), QStringList{kLocationsUpdatedElsewhere});
    const KDB_CallRouting::TLocation* d = f->Edited().DefaultLocation();
    EXPECT_EQ(d->ANI, ani);
    ASSERT_EQ(d->ip_ranges()->Count(), 1);
    EXPECT_EQ(d->ip_ranges()->GetItem(0)->AsString(), storedRange);
    EXPECT_EQ(f->sgIPRanges->Cells(0, 0), storedRange);
    EXPECT_EQ(d->timezone, storedZone);
    // The zone was changed in the dialog, and such a change needs a restart. The reload has to
    // clear this mark as well, not just the value.
    EXPECT_FALSE(f->NeedToReboot());
    EXPECT_FALSE(f->Modified());
  }
}

// New on the locations grid at the hardware limit: the capacity text, nothing added.
TEST_F(LocationsWindow, InsAtTheHardwareLimitTellsOfTheCapacity) {
  auto f = open();
  VelmGrid::TVedavoGrid* g = f->pvgLocations;
  const int rows = g->DataRowCount();
  // The limit is set to the number of locations that already exist, so the next one is too many.
  // It belongs to the type of the simulated system.
  system.sim->system_store().set_hardware_limit(system.sim->model().system_type.load(), "DM_LocationsLimit", rows);
  const int shown = SuppressedMessages().size();
  grid_input::Focus(g);
  grid_input::Key(g, Qt::Key_Insert);
  EXPECT_EQ(SuppressedMessages().mid(shown),
            QStringList{QStringLiteral("The current number of locations reaches the hardware capacities of your system.\r\n"
                                       "To add new location you have to make this system a part of a cluster.")});
  EXPECT_EQ(g->DataRowCount(), rows);
  EXPECT_FALSE(f->Modified());
  // With the limit raised by one the same key works in the same window. The limit is therefore
  // asked each time and not remembered from opening.
  system.sim->system_store().set_hardware_limit(system.sim->model().system_type.load(), "DM_LocationsLimit", rows + 1);
  grid_input::Key(g, Qt::Key_Insert);
  EXPECT_EQ(g->DataRowCount(), rows + 1);
}

// A location where a branch system stands stays, with the number of such systems.
TEST_F(LocationsWindow, ALocationOfBranchSystemsCannotBeDeleted) {
  std::int32_t remote = 0;
  {
    std::unique_ptr<KDB_CallRouting::TLocations> l(KDB_CallRouting::CallRoutingModule().Clone_locations());
    remote = l->AddLocation2(QStringLiteral("Remote"), QStringLiteral("America/New_York"), QString())->location_id;
    TransactionDescription t = StartTransaction();
    // The location is stored first, because the branch system refers to it by its id. The block
    // after it uses a second transaction for another module.
    KDB_CallRouting::CallRoutingModule().QueueForUpdate(t, {l.get()});
    CommitTransaction();
    KDB_CallRouting::CallRoutingModule().RefreshAll();
  }
  {
    using namespace KDB_VelmSlaves;
    std::unique_ptr<TVelmMaster> m(VelmSlavesModule().Clone_master());
    TVelmSlave* s = m->AddSlave();
    // The branch system stands at the location by its id. The name of the system does not appear
    // in the message, which gives the number of such systems only.
    s->name = QStringLiteral("Branch West");
    s->location_id = remote;
    TransactionDescription t = StartTransaction();
    VelmSlavesModule().QueueForUpdate(t, {m.get()});
    CommitTransaction();
    VelmSlavesModule().RefreshAll();
  }
  // Makes sure that the reference was stored and is counted. Without it a missing message could
  // mean that the test data was wrong.
  ASSERT_EQ(KDB_VelmSlaves::GlobalVelmMaster()->IsLocationInUse(remote), 1);
  auto f = open();
  VelmGrid::TVedavoGrid* g = f->pvgLocations;
  auto data = static_cast<VelmGrid::TRowData>(f->Edited().GetLocationByName(QStringLiteral("Remote")));
  ASSERT_NE(data, nullptr);
  grid_input::Click(g, 0, data);
  ASSERT_EQ(g->CurrentRowData(), data);
  const int rows = g->DataRowCount();
  const int shown = SuppressedMessages().size();
  grid_input::Key(g, Qt::Key_Delete);
  EXPECT_EQ(SuppressedMessages().mid(shown),
            QStringList{QStringLiteral("Location cannot be deleted because it is used by VelmWren 1 systems!")});
  EXPECT_EQ(g->DataRowCount(), rows);
  EXPECT_FALSE(f->Modified());
}

// Locations whose emergency numbers all have an internal first route are named in the Apply
// warning, each after a line break and a tab, separated by commas; Apply goes on and stores them.
TEST_F(LocationsWindow, ApplyNamesTheLocationsWithoutAnExternalEmergencyRoute) {
  auto f = open();
  Remote r(f.get());
  VelmGrid::TVedavoGrid* g = f->pvgLocations;
  // Both locations get a number with the internal route that each new number starts with. They are
  // complete enough to be stored and differ from a good one in the kind of route alone.
  for (const char* name : {"East", "West"}) {
    grid_input::Focus(g);
    grid_input::Key(g, Qt::Key_Insert);
    TUTCRequest q = Remote::make(utc_table_set, "Location", "LocationName", name);
    r.wrapper->SetParams(&q);
    ASSERT_TRUE(r.wrapper->UTCTableSet());
    grid_input::Focus(f->pvgEmergency);
    grid_input::Key(f->pvgEmergency, Qt::Key_Insert);
    TUTCGenericWrapper::PvGridSetText(f->pvgEmergency, 1, 0, QStringLiteral("911"));
    TUTCGenericWrapper::PvGridSetText(f->pvgEmergency, 3, 0, QStringLiteral("911"));
  }
  ASSERT_TRUE(f->btnApply->isEnabled()) << f->lbErrors->Items().Count();
  const int shown = SuppressedMessages().size();
  QTest::mouseClick(f->btnApply, Qt::LeftButton);
  // The names come in the order of the grid. The line breaks are written in the order line feed,
  // carriage return, and the comparison is exact, so they must not be turned round.
  EXPECT_EQ(SuppressedMessages().mid(shown),
            QStringList{QStringLiteral("No external route defined for emergency calls for location(s):\n\r\n\r\tEast,\n\r\tWest")});
  EXPECT_FALSE(f->Modified());
  KDB_CallRouting::CallRoutingModule().RefreshAll();
  EXPECT_NE(KDB_CallRouting::GlobalLocations()->GetLocationByName(QStringLiteral("East")), nullptr);
  EXPECT_NE(KDB_CallRouting::GlobalLocations()->GetLocationByName(QStringLiteral("West")), nullptr);
}

// A click on a location's cell selects its whole row.
TEST_F(LocationsWindow, AClickSelectsTheLocationsWholeRow) {
  auto f = open();
  f->NewLocation();
  VelmGrid::TVedavoGrid* g = f->pvgLocations;
  EXPECT_EQ(g->SelectionType(), VelmGrid::TSelectionType::stOneRow);
  auto first = static_cast<VelmGrid::TRowData>(f->Edited().DefaultLocation());
  grid_input::Click(g, 2, first);  // "Caller ID"
  ASSERT_EQ(g->CurrentRowData(), first);
  // Each column of the row has to count as selected, while the cell was clicked in one of them.
  // The second row is checked in one column to see that the selection ends with the row.
  for (int col = 0; col < g->ColumnsCount(); ++col) EXPECT_TRUE(g->Selected(col, 0)) << col;
  EXPECT_FALSE(g->Selected(0, 1));
  // Drawn so: the row's first cell in the selection's colour, like its current cell.
  settle(50);
  const QImage shot = g->viewport()->grab().toImage();
  const QRect name = g->CellRect(0, g->DataRowToGridRow(0)), caller = g->CellRect(2, g->DataRowToGridRow(0));
  const QRect other = g->CellRect(0, g->DataRowToGridRow(1));
  // The pixel lies three away from the right and the upper edge of the cell. It is free of text
  // and of the grid lines there, so it has the colour of the background.
  auto background = [&](const QRect& c) { return shot.pixel(c.right() - 3, c.top() + 3); };
  EXPECT_EQ(background(name), background(caller));
  EXPECT_NE(background(name), background(other));
}

// A change stored meanwhile reaches the open window: it shows the stored locations again.
TEST_F(LocationsWindow, AStoredChangeReloadsTheWindow) {
  auto f = open();
  f->NewLocation();
  ASSERT_TRUE(f->Modified());
  {
    // The change is made in the program's own session and without a refresh. The window has to
    // hear of it through the notice of the commit.
    std::unique_ptr<KDB_CallRouting::TLocations> l(KDB_CallRouting::CallRoutingModule().Clone_locations());
    l->DefaultLocation()->ANI = QStringLiteral("5550123");
    TransactionDescription t = StartTransaction();
    KDB_CallRouting::CallRoutingModule().QueueForUpdate(t, {l.get()});
    CommitTransaction();
  }
  QElapsedTimer t;
  t.start();
  while (f->Modified() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  // The unsaved new location is dropped by the reload, which is how the test can see that it took
  // place. The value below shows that the data is new as well.
  EXPECT_FALSE(f->Modified());
  EXPECT_EQ(f->Edited().DefaultLocation()->ANI, QStringLiteral("5550123"));
}

TEST_F(SystemSettingsWindow, AChangedGatewayIsWrittenToTheSystem) {
  auto f = open();
  // The new gateway lies in the network of the main address, so the address rules accept it. Host
  // 254 is used by no other address in these tests.
  f->ipedExternalDefGateway->SetText(QStringLiteral("10.1.2.254"));
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);  // the restart, where the model needs one
  EXPECT_EQ(Remote(f.get()).command("Apply"), 0);
  ASSERT_TRUE(f->LastSaveSucceeded()) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  IpDefaults d{};
  GetSystemExternalIP(d);
  EXPECT_EQ(+d.gw, ip4("10.1.2.254"));
  // The main address is written in the same record as the gateway. It has to keep its value when
  // only the gateway was edited.
  EXPECT_EQ(+d.ip, ip4("10.1.2.3"));
}

// The current location's time zone changed to Europe/Berlin in the time-zone picker; Apply with
// `answer` queued for the restart question (none: nothing queued). The answer: how many dialogs
// Apply ran, and whether the zone was stored.
std::pair<int, bool> ChangeTimeZoneAndApply(TfrmLocations& f, int answer) {
  // The script answers the time zone picker through its wrapper. The country has to be set before
  // the zone, because the zone list shows the zones of the chosen country only.
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    auto* z = qobject_cast<TdlgTimeZones*>(d);
    if (!z) return int(QDialog::Rejected);
    Remote r(z);
    r.set("Country", QStringLiteral("Germany"));
    r.set("TimeZone", QStringLiteral("Europe/Berlin"));
    return z->SelectedZone() ? int(QDialog::Accepted) : int(QDialog::Rejected);
  });
  f.EditTimeZone();
  EXPECT_TRUE(f.NeedToReboot());
  // Clears the record of the picker as well, so the number answered at the end counts the dialogs
  // of Apply alone.
  qtvcl::DialogRunner::ClearScript();
  // A negative answer means that no question is expected and nothing is queued. With No as an
  // answer the value is a button code, so it cannot be confused with that.
  if (answer >= 0) qtvcl::DialogRunner::PushAnswer(answer);
  const bool applied = f.Apply();
  KDB_CallRouting::CallRoutingModule().RefreshAll();
  const bool stored = KDB_CallRouting::GlobalLocations()->DefaultLocation()->timezone == QLatin1String("Europe/Berlin");
  // Apply's own answer has to agree with what the system holds after a refresh. A success reported
  // without storing, or the opposite, fails here for each caller of the helper.
  EXPECT_EQ(applied, stored);
  return {int(qtvcl::DialogRunner::Asked().size()), stored};
}

TEST_F(LocationsWindow, AChangedTimeZoneIsStoredAndTheSystemRestarts) {
  // The object is created before the window and lives to the end of the test. The check after it
  // shows that the cached answer has really changed.
  SimulatorMode mode(*system.sim, false);
  ASSERT_FALSE(Is_Simulator());
  auto f = open();
  const std::int64_t before = system.sim->control().number("count:restart", 0);
  SystemRestartWatch restart(*system.sim);
  // One dialog was asked and the zone was stored. The helper answers both, so an Apply that stored
  // without asking would be noticed.
  EXPECT_EQ(ChangeTimeZoneAndApply(*f, QMessageBox::Yes), std::make_pair(1, true));
  EXPECT_EQ(system.sim->control().number("count:restart", 0), before + 1);
  ASSERT_TRUE(restart.back());
}

// The restart question answered otherwise: "&Discard Changes" (No) drops the edits and the
// restart mark, Cancel keeps both; neither stores nor restarts.
TEST_F(LocationsWindow, ARefusedRestartStoresNothing) {
  SimulatorMode mode(*system.sim, false);
  ASSERT_FALSE(Is_Simulator());
  const QString stored = KDB_CallRouting::GlobalLocations()->DefaultLocation()->timezone;
  // The test needs a stored zone that differs from the new one. With the same zone there would be
  // no change and no question.
  ASSERT_NE(stored, QStringLiteral("Europe/Berlin"));
  const struct {
    int answer;
    bool keptEdits;
  } cases[] = {{QMessageBox::No, false}, {QMessageBox::Cancel, true}};
  // Both answers are tried in a window of their own. Neither stores anything, so the second round
  // finds the same stored zone as the first.
  for (const auto& c : cases) {
    auto f = open();
    const std::int64_t before = system.sim->control().number("count:restart", 0);
    EXPECT_EQ(ChangeTimeZoneAndApply(*f, c.answer), std::make_pair(1, false)) << c.answer;
    EXPECT_EQ(system.sim->control().number("count:restart", 0), before) << c.answer;
    // The zone is read from the window's edited copy. After No it is the stored one again, and
    // after Cancel the new one is still there for another attempt.
    EXPECT_EQ(f->Edited().DefaultLocation()->timezone, c.keptEdits ? QStringLiteral("Europe/Berlin") : stored) << c.answer;
    EXPECT_EQ(f->NeedToReboot(), c.keptEdits) << c.answer;
    EXPECT_EQ(f->Modified(), c.keptEdits) << c.answer;
  }
}

// On a simulator a changed time zone is stored without the restart question and no restart.
TEST_F(LocationsWindow, AChangedTimeZoneIsStoredWithoutARestartOnASimulator) {
  SimulatorMode mode(*system.sim, true);
  ASSERT_TRUE(Is_Simulator());
  auto f = open();
  const std::int64_t before = system.sim->control().number("count:restart", 0);
  // Nothing is queued as an answer, and no dialog may be asked. The change is stored all the same,
  // since a simulator need not be restarted for it.
  EXPECT_EQ(ChangeTimeZoneAndApply(*f, -1), std::make_pair(0, true));
  EXPECT_EQ(system.sim->control().number("count:restart", 0), before);
}

}  // namespace

// A model whose address change needs a restart (the Finch), on a system that reports additional
// default gateways.
class FinchSystemSettingsWindow : public SystemSettingsWindow {
 protected:
  // The type of the system is set before the base class logs in, because the program learns it
  // then. The base class writes addresses of its own, so those of this class come after it.
  void SetUp() override {
    ASSERT_TRUE(system.sim->configure("system_type", std::to_string(kSystemTypeFinch)));
    SystemSettingsWindow::SetUp();
    IpDefaults d{};
    d.ip = ip4("10.1.2.3");
    d.nml = 24;
    d.gw = ip4("10.1.2.1");
    // This field tells that the system has more default gateways. It is written directly to the
    // system, since no control of the settings window sets it.
    d.gw_alert = true;
    ASSERT_EQ(SYS_SetSystemExtIP(&d), 0);
  }
};

// Changing the gateway warns of the loss of connectivity first: No stores nothing, restarts
// nothing and keeps the edit; Yes goes on to the restart question and stores the gateway.
TEST_F(FinchSystemSettingsWindow, AdditionalDefaultGatewaysAreWarnedOfBeforeAnAddressChange) {
  ASSERT_EQ(GetSystemType(), kSystemTypeFinch);
  auto f = open();
  ASSERT_TRUE(f->ipedExternalDefGateway->isEnabled());
  Remote r(f.get());
  const QString warning = QStringLiteral(
      "As there are currently additional default gateways configured with a metric between 0 and 5, this change may "
      "result in loss of connectivity to the system following restart. Do you want to proceed?");
  const std::int64_t restartsBefore = restarts();
  f->ipedExternalDefGateway->SetText(QStringLiteral("10.1.2.254"));
  ShownMessageBoxes shown;
  // Leftovers from SetUp and opening the window are removed, so the first asked dialog is the
  // warning.
  qtvcl::DialogRunner::ClearScript();
  qtvcl::DialogRunner::PushAnswer(QMessageBox::No);
  EXPECT_EQ(r.command("Apply"), 0);
  ASSERT_EQ(qtvcl::DialogRunner::Asked().size(), 1) << qtvcl::DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(qtvcl::DialogRunner::Asked()[0].endsWith(warning));
  EXPECT_FALSE(f->LastSaveSucceeded());
  IpDefaults d{};
  GetSystemExternalIP(d);
  EXPECT_EQ(+d.gw, ip4("10.1.2.1"));
  EXPECT_EQ(restarts(), restartsBefore);
  // The refused change stays in the editor, and the window still counts as changed. The second
  // half of the test goes on from here without typing the address again.
  EXPECT_EQ(f->ipedExternalDefGateway->Text(), QStringLiteral("10.1.2.254"));  // the edit stays
  EXPECT_TRUE(f->IsSomethingChanged());
  qtvcl::DialogRunner::ClearScript();
  SystemRestartWatch restart(*system.sim);
  // Two questions follow each other, and the answers are used in the order in which they are
  // queued. The warning comes first, because there is no point in asking for the restart if the
  // change is not wanted.
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);  // the warning
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);  // the restart
  EXPECT_EQ(r.command("Apply"), 0);
  ASSERT_TRUE(f->LastSaveSucceeded()) << qtvcl::DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  // Exactly two dialogs are expected. The first one is compared with the warning, so the order is
  // checked as well.
  ASSERT_EQ(qtvcl::DialogRunner::Asked().size(), 2) << qtvcl::DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(qtvcl::DialogRunner::Asked()[0].endsWith(warning));
  GetSystemExternalIP(d);
  EXPECT_EQ(+d.gw, ip4("10.1.2.254"));
  EXPECT_EQ(restarts(), restartsBefore + 1);
  ASSERT_TRUE(restart.back());
}

#ifdef DP_FRAMED_FILE
// The device plug-ins are loaded against the host's interface version.
VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0");

// A stored main address change lets every device profile follow it: a profile whose failover
// address was the old main address takes the new one; another keeps its own.
TEST_F(SystemSettingsWindow, DeviceProfilesFollowAChangedMainAddress) {
  // The profiles are handled by a plug-in, which has to be loaded before they can be made or
  // changed. The central lists are loaded again after it.
  ASSERT_TRUE(framed_profiles::FramedPluginLoaded(DP_FRAMED_FILE));
  LoadCentralLists();
  ASSERT_NE(CentralLists().ResidentDeviceProfiles, nullptr);
  // The two profiles differ in their failover address alone. The first has the main address that
  // SetUp stored, the second another host of the same network.
  framed_profiles::AddProfile("Follows", "10.1.2.3");
  framed_profiles::AddProfile("Other", "10.1.2.9");
  // Asks for the failover address that is stored for a profile of this name. The profiles are
  // therefore compared as the system has them, and not as a list in memory shows them.
  auto stored = [](const char* name) { return framed_profiles::StoredFailover(QLatin1String(name)); };
  ASSERT_EQ(stored("Follows"), QStringLiteral("10.1.2.3"));
  auto f = open();
  ASSERT_TRUE(f->ipedExternalIP->isEnabled());
  // The new address lies in the same network and is neither the gateway nor the RTP address, so no
  // address rule refuses it.
  f->ipedExternalIP->SetText(QStringLiteral("10.1.2.7"));
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Yes);  // the restart, where the model needs one
  EXPECT_EQ(Remote(f.get()).command("Apply"), 0);
  ASSERT_TRUE(f->LastSaveSucceeded()) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  IpDefaults d{};
  GetSystemExternalIP(d);
  EXPECT_EQ(+d.ip, ip4("10.1.2.7"));
  // The profile was changed by the same Apply that stored the main address. The second profile
  // shows that the old address is compared first and that not each profile is overwritten.
  EXPECT_EQ(stored("Follows"), QStringLiteral("10.1.2.7"));
  EXPECT_EQ(stored("Other"), QStringLiteral("10.1.2.9"));
}
#endif
