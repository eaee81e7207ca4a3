// The SIP Servers and ITSPs window offscreen against velmsim systems (127.0.0.210, and
// 127.0.0.211 for the hardware limit): entries, servers and realms added through the wrappers and
// read back after a new login, the checks that block Apply, deletion of an entry in use, the
// realm dialog's checks, the header policy controls, a refused commit, and the window's picture.
#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>
#include "GridInput.h"
#include "ProfileSettingsSupport.h"

#include "SIPServersForm.h"
#include "PSTN_Protocols.h"
#include "PSTNConfigContainer.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/ModelFeatures.h"
#include "core/WindowRegistry.h"
#include "grid/DialogPanel.h"
#include "common/AdminGlyphs.h"
#include "grid/ErrorList.h"
#include "grid/VedavoGrid.h"
#include "kdb/KDBUtils.h"
#include "kdb/modules/CallRouting.h"
#include "qtvcl/DialogRunner.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_System_Store.h"
#include "../../../sim/SimTestSupport.h"
#include "../../central/CentralTestSupport.h"
#include "../../callrules/CallRuleWindowsSupport.h"
#include "../devices/ShownMessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QMenu>
#include <QPushButton>
#include <QContextMenuEvent>
#include <QTimer>

using namespace callrules_test;
using namespace central_test;
using namespace KDB_CallRouting;

namespace {

constexpr const char* kSipPassword = "Trunks-SipServers-Pw1";

class SIPServersWindow : public ::testing::Test {
 protected:
  void SetUp() override { login(); }
  void TearDown() override {
    qtvcl::DialogRunner::ClearScript();
    logout();
  }
  virtual QString address() const { return QStringLiteral("127.0.0.210"); }
  void login() {
    ASSERT_TRUE(login_and_load(address(), QLatin1String(kSipPassword)));
    TKDBModulesList::Get().RefreshAll(true);
  }
  void logout() {
    FreePSTNConfigModule();
    disconnect_from_velm();
    FreeGlobalClasses();
  }
  void relogin() {
    logout();
    login();
  }
  std::unique_ptr<TfrmSIPServers> open() {
    auto* f = qobject_cast<TfrmSIPServers*>(TWindowRegistry::Create(QStringLiteral("TfrmSIPServers"), nullptr));
    EXPECT_NE(f, nullptr);
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    f->resize(1092, 602);
    f->show();
    return std::unique_ptr<TfrmSIPServers>(f);
  }
  static Velmsim_Options options(std::uint32_t host) {
    Velmsim_Options o;
    o.address = (127u << 24) | host;
    o.admin_password = kSipPassword;
    o.system_type = 1;
    return o;
  }
  static bool tableSet(Remote& r, const char* table, const char* column, const QString& text) {
    TUTCRequest q = Remote::make(utc_table_set, table, column, text.toUtf8().constData());
    r.wrapper->SetParams(&q);
    return r.wrapper->UTCTableSet();
  }
  static QString tableGet(Remote& r, const char* table, const char* column) {
    TUTCRequest q = Remote::make(utc_table_get, table, column, "");
    r.wrapper->SetParams(&q);
    return r.wrapper->UTCTableGet();
  }
  static bool tableFind(Remote& r, const char* table, const char* column, const char* text) {
    TUTCRequest q = Remote::make(utc_table_find, table, column, text);
    r.wrapper->SetParams(&q);
    return r.wrapper->UTCTableFind();
  }
  static TITSP* byName(const TITSPConfig* c, const QString& name) {
    for (int i = 0; c && i < c->ITSP()->Count(); ++i)
      if (c->ITSP()->GetItem(i)->name == name) return c->ITSP()->GetItem(i);
    return nullptr;
  }
  static QStringList errorLines(TfrmSIPServers& f) {
    QStringList r;
    for (int i = 0; i < f.elServers->Items().Count(); ++i) r << f.elServers->Items().Strings(i);
    return r;
  }
  Sim_Fixture system{options(210)};
};

// Through the wrappers: a SIP server with two servers, an ITSP that registers, and a realm;
// applied and read back as a second administrator sees them.
TEST_F(SIPServersWindow, EntriesServersAndARealmAddedThroughTheWrappersAreReadBack) {
  {
    auto f = open();
    Remote r(f.get());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.command("SIPServers"), 0);
    EXPECT_EQ(r.command("Add"), 0);
    EXPECT_EQ(tableGet(r, "SIPServersGrid", "Name"), QStringLiteral("NewSIP"));
    EXPECT_EQ(tableGet(r, "ITSPGrid", "Type"), QStringLiteral("Internal"));  // both names mean one grid
    EXPECT_TRUE(tableSet(r, "SIPServersGrid", "Name", QStringLiteral("Branch PBX")));  // the blank is not allowed
    EXPECT_EQ(tableGet(r, "SIPServersGrid", "Name"), QStringLiteral("BranchPBX"));
    EXPECT_TRUE(tableSet(r, "SIPServersGrid", "SIP Transport", QStringLiteral("TCP")));
    EXPECT_TRUE(tableSet(r, "SIPServersGrid", "Codec Profile", QStringLiteral("Low bandwidth")));
    EXPECT_FALSE(tableSet(r, "NoSuchGrid", "Name", QStringLiteral("x")));
    EXPECT_FALSE(tableSet(r, "SIPServersGrid", "No such column", QStringLiteral("x")));
    EXPECT_EQ(r.command("AddServer"), 0);
    EXPECT_TRUE(tableSet(r, "ServersGrid", "Address", QStringLiteral("10.0.0.5")));
    EXPECT_EQ(r.command("AddServer"), 0);
    EXPECT_TRUE(tableSet(r, "ServersGrid", "Address", QStringLiteral("pbx2.example")));
    EXPECT_TRUE(tableSet(r, "ServersGrid", "Port", QStringLiteral("5070")));
    EXPECT_EQ(r.get("ServersCount"), QStringLiteral("2"));

    EXPECT_EQ(r.command("ITSPs"), 0);
    EXPECT_EQ(r.command("Add"), 0);
    EXPECT_EQ(tableGet(r, "ITSPGrid", "Name"), QStringLiteral("NewITSP"));
    EXPECT_TRUE(tableSet(r, "ITSPGrid", "Name", QStringLiteral("Carrier")));
    EXPECT_EQ(r.command("RequestDNS"), 0);
    EXPECT_TRUE(r.set("Service", QStringLiteral("carrier.example")));
    EXPECT_EQ(r.get("Service"), QString());  // the wrapper never reads the edit back
    // The box is set from the text, never flipped: "True" twice leaves it checked.
    for (const auto& [text, on] : {std::pair{"True", true}, std::pair{"True", true}, std::pair{"false", false},
                                   std::pair{"", false}, std::pair{"TRUE", true}}) {
      EXPECT_EQ(r.command("Register", text), 0) << text;
      EXPECT_EQ(f->cbRegister->isChecked(), on) << text;
    }
    EXPECT_TRUE(r.set("UserName", QStringLiteral("acct1")));
    EXPECT_TRUE(r.set("Timeout", QStringLiteral("600")));
    EXPECT_EQ(r.command("UseFollowingAddress"), 0);
    EXPECT_TRUE(r.set("Address", QStringLiteral("calls.example")));
    EXPECT_EQ(r.get("Nonsense"), QStringLiteral("Error!!!"));

    EXPECT_EQ(r.command("Authentication"), 0);
    qtvcl::DialogRunner::PushScript([](QDialog* w) {
      Remote d(w);
      d.set("Domain", QStringLiteral("carrier.example"));
      d.set("UserName", QStringLiteral("acct1"));
      d.set("Password", QStringLiteral("s3cret"));
      d.set("Confirm", QStringLiteral("s3cret"));
      d.command("OK");
      return w->result();
    });
    r.command("AddRealm");
    EXPECT_EQ(tableGet(r, "RealmGrid", "Password"), QStringLiteral("******"));
    EXPECT_EQ(tableGet(r, "RealmGrid", "Realm"), QStringLiteral("carrier.example"));
    EXPECT_TRUE(f->dpMain->CanApply()) << errorLines(*f).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(r.command("Close"), -1);  // unsaved changes: the window stays
    EXPECT_TRUE(f->isVisible());
    const int shown = SuppressedMessages().size();
    EXPECT_EQ(r.command("Apply"), 0);
    EXPECT_FALSE(f->dpMain->DataChanged());
    ASSERT_GT(SuppressedMessages().size(), shown);
    EXPECT_TRUE(SuppressedMessages().back().contains(QStringLiteral("Bandwidth Management")));
    EXPECT_EQ(r.command("Apply"), -1);  // nothing left to apply
  }
  relogin();
  const TITSPConfig* c = GlobalITSP();
  const TITSP* pbx = byName(c, QStringLiteral("BranchPBX"));
  ASSERT_NE(pbx, nullptr);
  EXPECT_EQ(pbx->itsp_sip_type, T_ITSP_SIP_Type::ist_SIP);
  EXPECT_EQ(pbx->itsp_type, TITSPType::TSIP_INTERNAL);
  EXPECT_EQ(pbx->connection_type, TConnectionType::ctLAN);  // the first new internal entry
  EXPECT_EQ(pbx->sip_trasnport, TSIPTransportType::TSIP_TCP);
  EXPECT_EQ(pbx->codec_profile_id, 2);
  ASSERT_EQ(pbx->servers->Count(), 2);
  EXPECT_EQ(pbx->servers->GetItem(0)->address, QStringLiteral("10.0.0.5"));
  EXPECT_EQ(pbx->servers->GetItem(0)->port, 5060);
  EXPECT_EQ(pbx->servers->GetItem(1)->port, 5070);
  const TITSP* carrier = byName(c, QStringLiteral("Carrier"));
  ASSERT_NE(carrier, nullptr);
  EXPECT_EQ(carrier->itsp_sip_type, T_ITSP_SIP_Type::ist_ITSP);
  EXPECT_EQ(carrier->connection_type, TConnectionType::ctWAN);
  EXPECT_EQ(carrier->list_kind, TSIPServersListKind::slkService);
  EXPECT_EQ(carrier->service_addr, QStringLiteral("carrier.example"));
  EXPECT_TRUE(carrier->registration->enable);
  EXPECT_EQ(carrier->registration->user_name, QStringLiteral("acct1"));
  EXPECT_EQ(carrier->registration->timeout, 600);
  EXPECT_EQ(carrier->from_source->_type, TFromHeaderSourceType::FROM_HEADER_CUSTOM);
  EXPECT_EQ(carrier->from_source->custom, QStringLiteral("calls.example"));
  ASSERT_EQ(c->realms->Count(), 1);
  EXPECT_EQ(c->realms->GetItem(0)->realm_id, 0);
  EXPECT_EQ(c->realms->GetItem(0)->user_name, QStringLiteral("acct1"));
  EXPECT_EQ(c->realms->GetItem(0)->password, QStringLiteral("s3cret"));
  auto f = open();  // the second administrator's window shows them, unchanged
  Remote r(f.get());
  EXPECT_EQ(r.command("ITSPs"), 0);
  EXPECT_TRUE(tableFind(r, "ITSPGrid", "Name", "Carrier"));
  EXPECT_FALSE(tableFind(r, "ITSPGrid", "Name", "BranchPBX"));  // a SIP server, not on this tab
  EXPECT_FALSE(f->dpMain->DataChanged());
}

// The checks of the configuration mark rows, list their texts on the tab of their kind and block
// Apply until they are mended.
TEST_F(SIPServersWindow, InputErrorsBlockApplyAndAreListedByKind) {
  auto f = open();
  f->TabChanged(TfrmSIPServers::tabITSP);
  f->tcMain->setCurrentIndex(TfrmSIPServers::tabITSP);
  f->AddEntry();
  TITSP* e = f->CurrentEntry();
  ASSERT_NE(e, nullptr);
  struct Case {
    const char* what;
    std::function<void(TITSP&)> edit;
    const char* error;  // nullptr: valid
  } cases[] = {
      {"blank name", [](TITSP& x) { x.name = QStringLiteral("   "); }, "Empty ITSP name"},
      {"the provider's name", [](TITSP& x) { x.name = QStringLiteral("Telephone provider"); }, "Duplicated ITSP name"},
      {"active without servers", [](TITSP&) {}, "You should add at least one ITSP Server"},
      {"inactive without servers", [](TITSP& x) { x.active = false; }, nullptr},
      {"register with a blank user", [](TITSP& x) {
         x.CreateServer()->address = QStringLiteral("10.1.1.1");
         x.registration->enable = true;
       }, "User name cannot be blank"},
      {"two forms of one address", [](TITSP& x) {
         x.CreateServer()->address = QStringLiteral("10.0.0.1");
         x.CreateServer()->address = QStringLiteral("10.00.0.1");
       }, "Duplicate server address: 10.0.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e->name = QStringLiteral("Fresh");
    e->active = true;
    e->servers->Clear();
    e->registration->enable = false;
    c.edit(*e);
    f->ITSPChanged();
    const QStringList lines = errorLines(*f);
    if (c.error) {
      EXPECT_TRUE(lines.contains(QLatin1String(c.error))) << lines.join(QLatin1Char('|')).toStdString();
      EXPECT_EQ(f->elServers->GetGlyphIndex(int(lines.indexOf(QLatin1String(c.error)))), int(cgkError));  // its level's glyph
      EXPECT_FALSE(f->dpMain->CanApply());
      EXPECT_FALSE(f->tcMain->tabIcon(TfrmSIPServers::tabITSP).isNull());
    } else {
      EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('|')).toStdString();
      EXPECT_TRUE(f->dpMain->CanApply());
    }
    EXPECT_TRUE(f->tcMain->tabIcon(TfrmSIPServers::tabSIP).isNull());  // no SIP server is wrong
  }
  // A SIP server with the ITSP's name: the duplicate crosses the kinds, listed on each tab.
  e->name = QStringLiteral("Shared");
  e->active = false;
  f->tcMain->setCurrentIndex(TfrmSIPServers::tabSIP);
  f->AddEntry();
  f->CurrentEntry()->name = QStringLiteral("Shared");
  f->CurrentEntry()->active = false;
  f->ITSPChanged();
  EXPECT_TRUE(errorLines(*f).contains(QStringLiteral("Duplicated SIP name")));
  EXPECT_FALSE(f->tcMain->tabIcon(TfrmSIPServers::tabITSP).isNull());
}

// The SIP proxy choice follows the model; a second proxy is an error.
TEST_F(SIPServersWindow, SipProxiesFollowTheModel) {
  auto f = open();
  f->AddEntry();
  Remote r(f.get());
  const bool proxies = ThisModelSupportsSIPProxies();
  EXPECT_EQ(tableSet(r, "SIPServersGrid", "Type", QStringLiteral("SIP Proxy")), true);
  EXPECT_EQ(f->CurrentEntry()->itsp_type == TITSPType::TSIP_SIP_PROXY, proxies);
  if (!proxies) return;
  EXPECT_FALSE(f->rbService->isEnabled());  // a proxy uses its server list
  f->AddEntry();
  EXPECT_TRUE(tableSet(r, "SIPServersGrid", "Type", QStringLiteral("SIP Proxy")));
  EXPECT_TRUE(errorLines(*f).contains(QStringLiteral("Too many SIP Proxies")));
}

// The quick filter matches inside names in any letter case; the count shows the rows of the tab.
TEST_F(SIPServersWindow, TheQuickFilterAndTheCountOfShownRows) {
  auto f = open();
  f->tcMain->setCurrentIndex(TfrmSIPServers::tabITSP);
  EXPECT_EQ(f->lblConfigured->text(), QStringLiteral("Configured servers: 1"));
  f->AddEntry();
  f->CurrentEntry()->name = QStringLiteral("Backup");
  f->edFilter->setText(QStringLiteral("PROVIDER"));
  ASSERT_EQ(f->Rows().size(), 1u);
  EXPECT_EQ(f->Rows()[0]->name, QStringLiteral("Telephone provider"));
  EXPECT_EQ(f->lblConfigured->text(), QStringLiteral("Configured servers: 1"));
  f->edFilter->clear();
  EXPECT_EQ(f->lblConfigured->text(), QStringLiteral("Configured servers: 2"));
  f->pvgITSP->SetDataRow(1);
  ASSERT_EQ(f->CurrentEntry()->name, QStringLiteral("Backup"));
  f->tcMain->setCurrentIndex(TfrmSIPServers::tabSIP);
  EXPECT_EQ(f->lblConfigured->text(), QStringLiteral("Configured servers: 0"));
  f->tcMain->setCurrentIndex(TfrmSIPServers::tabITSP);
  EXPECT_EQ(f->CurrentEntry()->name, QStringLiteral("Backup"));  // the entry of the kind, remembered
  // Up or Down typed in the filter moves the focus into the entry grid; other keys type.
  for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up}) {
    QTest::mouseClick(f->edFilter, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(f->edFilter->hasFocus());
    QTest::keyClick(f->edFilter, Qt::Key_B);
    EXPECT_EQ(f->edFilter->text(), QStringLiteral("b"));
    EXPECT_TRUE(f->edFilter->hasFocus());
    QTest::keyClick(f->edFilter, key);
    QApplication::processEvents();
    EXPECT_TRUE(f->pvgITSP->hasFocus()) << int(key);
    EXPECT_EQ(f->edFilter->text(), QStringLiteral("b"));
    f->edFilter->clear();
  }
}

// Servers: at most 64 per entry, moved up and down with their ports, deleted after a question.
TEST_F(SIPServersWindow, ServerListLimitMovesAndDeletion) {
  auto f = open();
  f->tcMain->setCurrentIndex(TfrmSIPServers::tabITSP);
  TITSP* e = f->CurrentEntry();
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->servers->Count(), 1);
  f->AddServer();
  e->servers->GetItem(1)->address = QStringLiteral("second.example");
  e->servers->GetItem(1)->port = 5080;
  EXPECT_TRUE(f->aServerUp->isEnabled());
  EXPECT_FALSE(f->aServerDown->isEnabled());
  f->MoveServer(-1);
  EXPECT_EQ(e->servers->GetItem(0)->address, QStringLiteral("second.example"));
  EXPECT_EQ(e->servers->GetItem(0)->port, 5080);
  EXPECT_EQ(e->servers->GetItem(1)->address, QStringLiteral("sip.provider.example"));
  EXPECT_EQ(f->pvgServers->DataRow(), 0);
  while (e->servers->Count() < 64) f->AddServer();
  const int shown = SuppressedMessages().size();
  f->AddServer();
  EXPECT_EQ(e->servers->Count(), 64);
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("You cannot have more than 64 servers."));
  f->pvgServers->SetDataRow(0);
  f->DeleteServer();
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Are you sure you want to delete the SIP Server?"));
  EXPECT_EQ(e->servers->Count(), 63);
  EXPECT_EQ(e->servers->GetItem(0)->address, QStringLiteral("sip.provider.example"));
}

// An address typed into the server grid is kept when the user clicks elsewhere in the window, and
// reaches the system through a click on Apply; Escape in the editor still drops what was typed.
TEST_F(SIPServersWindow, AnAddressTypedInTheGridSurvivesAClickElsewhereAndApply) {
  QString entry;
  {
    auto f = open();
    f->tcMain->setCurrentIndex(TfrmSIPServers::tabITSP);
    TITSP* e = f->CurrentEntry();
    ASSERT_NE(e, nullptr);
    entry = e->name;
    TSIPServer* s = e->servers->GetItem(0);
    VelmGrid::TVedavoGrid* g = f->pvgServers;
    auto typeAddress = [&](const char* text) {
      grid_input::Click(g, 0, s);
      grid_input::Key(g, Qt::Key_F2);
      ASSERT_TRUE(g->EditorMode());
      g->InplaceEditor()->selectAll();
      QTest::keyClicks(g->InplaceEditor(), QLatin1String(text));
    };
    // Escape in the port's spin editor drops what was typed; the click after it stores nothing.
    const int oldPort = s->port;
    grid_input::Click(g, 1, s);
    grid_input::Key(g, Qt::Key_F2);
    QSpinBox* port = nullptr;
    for (QSpinBox* b : f->findChildren<QSpinBox*>())
      if (b->isVisible() && b->hasFocus()) port = b;  // the editor laid over the cell
    ASSERT_NE(port, nullptr);
    port->selectAll();
    QTest::keyClicks(port, QString::number(oldPort == 5071 ? 5072 : 5071));
    QTest::keyClick(port, Qt::Key_Escape);
    EXPECT_FALSE(g->EditorMode());
    QTest::mouseClick(f->edFilter, Qt::LeftButton);
    EXPECT_EQ(s->port, oldPort);
    EXPECT_FALSE(f->dpMain->DataChanged());

    typeAddress("sip2.provider.example");
    QTest::mouseClick(f->edFilter, Qt::LeftButton);
    EXPECT_FALSE(g->EditorMode());
    EXPECT_TRUE(f->edFilter->hasFocus());
    EXPECT_EQ(s->address, QStringLiteral("sip2.provider.example"));
    ASSERT_TRUE(f->dpMain->btApply()->isEnabled());
    QTest::mouseClick(f->dpMain->btApply(), Qt::LeftButton);
    EXPECT_FALSE(f->dpMain->DataChanged());
  }
  relogin();
  const TITSP* back = byName(GlobalITSP(), entry);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->servers->GetItem(0)->address, QStringLiteral("sip2.provider.example"));
}

// A name typed into the entry grid's editor is kept when a detail control is clicked while the
// editor is open, and when Apply is clicked with the editor open; both reach the system.
TEST_F(SIPServersWindow, ANameTypedInTheGridSurvivesDetailEditsAndApply) {
  {
    auto f = open();
    f->tcMain->setCurrentIndex(TfrmSIPServers::tabITSP);
    TITSP* e = f->CurrentEntry();
    ASSERT_NE(e, nullptr);
    ASSERT_FALSE(e->registration->enable);
    VelmGrid::TVedavoGrid* g = f->pvgITSP;
    auto typeName = [&](const char* text) {
      grid_input::Click(g, 0, e);
      grid_input::Key(g, Qt::Key_F2);
      ASSERT_TRUE(g->EditorMode());
      g->InplaceEditor()->selectAll();
      QTest::keyClicks(g->InplaceEditor(), QLatin1String(text));
    };
    typeName("Typed-Carrier");
    ASSERT_TRUE(f->cbRegister->isEnabled());
    QTest::mouseClick(f->cbRegister, Qt::LeftButton, {}, QPoint(6, f->cbRegister->height() / 2));  // its box
    EXPECT_FALSE(g->EditorMode());
    EXPECT_TRUE(e->registration->enable);
    EXPECT_EQ(e->name, QStringLiteral("Typed-Carrier"));
    EXPECT_EQ(f->pnlTitle->text(), QStringLiteral("Typed-Carrier"));
    QTest::mouseClick(f->edUsername, Qt::LeftButton);
    QTest::keyClicks(f->edUsername, QStringLiteral("trunk7"));
    EXPECT_EQ(e->registration->user_name, QStringLiteral("trunk7"));
    EXPECT_EQ(e->name, QStringLiteral("Typed-Carrier"));

    typeName("Typed-Carrier2");
    ASSERT_TRUE(f->dpMain->btApply()->isEnabled());
    QTest::mouseClick(f->dpMain->btApply(), Qt::LeftButton);  // reloads: `e` is gone
    EXPECT_FALSE(g->EditorMode());
    EXPECT_FALSE(f->dpMain->DataChanged());
    ASSERT_NE(f->CurrentEntry(), nullptr);
    EXPECT_EQ(f->CurrentEntry()->name, QStringLiteral("Typed-Carrier2"));
  }
  relogin();
  const TITSP* back = byName(GlobalITSP(), QStringLiteral("Typed-Carrier2"));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->registration->enable);
  EXPECT_EQ(back->registration->user_name, QStringLiteral("trunk7"));
}

// A SIP profile that an entry uses in the window stays, also when the stored entries do not use it
// yet: Apply would store an entry naming a profile that is gone.
TEST_F(SIPServersWindow, ASIPProfileAnEntryUsesCannotBeDeleted) {
  auto f = open();
  f->tcMain->setCurrentIndex(TfrmSIPServers::tabITSP);
  Remote r(f.get());
  ASSERT_TRUE(r.ok());
  const profilesettings::Profile copy = profilesettings::DuplicateFirst(f->btnSIPProfiles);
  ASSERT_FALSE(copy.name.isEmpty());
  ASSERT_TRUE(tableSet(r, "ITSPGrid", "SIP Profile", copy.display));
  ASSERT_NE(f->CurrentEntry(), nullptr);
  ASSERT_EQ(f->CurrentEntry()->profile_name, copy.name);
  ASSERT_FALSE(GlobalITSP()->IsProfileUsed(copy.name));
  const int shown = SuppressedMessages().size();
  const auto [before, after] = profilesettings::TryDelete(f->btnSIPProfiles, copy.display);
  ASSERT_GT(before, 0);
  EXPECT_EQ(after, before);
  ASSERT_GT(SuppressedMessages().size(), shown);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Profile can not be deleted because it is used in SIP configuration"));
}

// The realm dialog: a mismatch is reported before a blank; OK writes back; the 65th realm goes.
TEST_F(SIPServersWindow, RealmDialogChecksAndTheRealmLimit) {
  TSIPRealm realm(nullptr);
  realm.name = QStringLiteral("old.example");
  TfrmSIPServerEdit d(nullptr, realm);
  EXPECT_EQ(d.edPassword->echoMode(), QLineEdit::Password);
  EXPECT_EQ(d.edConfirmPassword->echoMode(), QLineEdit::Password);
  struct Case {
    const char *user, *password, *confirm, *error;
  } cases[] = {
      {"a b", "x y", "z", "Password is not equal to the Confirmed password"},
      {"a b", "xy", "xy", "Spaces are not allowed in User Name and Password fields."},
      {"ab", "x y", "x y", "Spaces are not allowed in User Name and Password fields."},
      {"ab", "xy", "xy", ""},
  };
  for (const Case& c : cases) {
    d.edUserName->setText(QLatin1String(c.user));
    d.edPassword->setText(QLatin1String(c.password));
    d.edConfirmPassword->setText(QLatin1String(c.confirm));
    EXPECT_EQ(d.Check(), QLatin1String(c.error)) << c.user << "/" << c.password;
  }
  d.edName->setText(QStringLiteral("new.example"));
  d.OkClick();
  EXPECT_EQ(realm.name, QStringLiteral("new.example"));
  EXPECT_EQ(realm.user_name, QStringLiteral("ab"));
  EXPECT_EQ(realm.password, QStringLiteral("xy"));

  auto f = open();
  for (int i = 0; i < 64; ++i) {
    qtvcl::DialogRunner::PushScript([i](QDialog* w) {
      auto* e = qobject_cast<TfrmSIPServerEdit*>(w);
      e->edName->setText(QStringLiteral("r%1.example").arg(i));
      e->OkClick();
      return w->result();
    });
    f->AddRealm();
  }
  EXPECT_EQ(f->Config().realms->Count(), 64);
  EXPECT_EQ(f->Config().realms->GetItem(63)->realm_id, 63);
  qtvcl::DialogRunner::PushScript([](QDialog* w) {
    qobject_cast<TfrmSIPServerEdit*>(w)->OkClick();
    return w->result();
  });
  f->AddRealm();
  EXPECT_EQ(f->Config().realms->Count(), 64);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("You cannot have more than 64 SIP realms"));
}

// Deleting the provider that the dial plan routes to is refused; an unused entry goes after a
// question and its id is kept until Apply.
TEST_F(SIPServersWindow, DeletionOfAnEntryInUseIsRefused) {
  auto f = open();
  f->tcMain->setCurrentIndex(TfrmSIPServers::tabITSP);
  ASSERT_EQ(f->CurrentEntry()->name, QStringLiteral("Telephone provider"));
  f->DeleteEntry();
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("ITSP server can not be deleted because it is used in dial plan route."));
  EXPECT_EQ(f->Config().ITSP()->Count(), 1);
  f->CloneEntry();
  EXPECT_EQ(f->CurrentEntry()->name, QStringLiteral("CloneOfTelephone provider"));
  EXPECT_FALSE(f->CurrentEntry()->IsNew);
  const int id = f->CurrentEntry()->itsp_id;
  EXPECT_EQ(id, 2);
  f->DeleteEntry();
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Are you sure you want to delete the CloneOfTelephone provider?"));
  EXPECT_EQ(f->Config().ITSP()->Count(), 1);
  EXPECT_EQ(f->DeletedIds(), std::vector<int>{id});
}

// Apply after only cloning stores the copy without the bandwidth hint.
TEST_F(SIPServersWindow, ACloneIsAppliedWithoutTheBandwidthHint) {
  {
    auto f = open();
    f->tcMain->setCurrentIndex(TfrmSIPServers::tabITSP);
    f->CloneEntry();
    f->CurrentEntry()->servers->GetItem(0)->address = QStringLiteral("copy.provider.example");
    f->ITSPChanged();
    ASSERT_TRUE(f->dpMain->CanApply()) << errorLines(*f).join(QLatin1Char('|')).toStdString();
    const int shown = SuppressedMessages().size();
    EXPECT_TRUE(f->Apply());
    EXPECT_EQ(SuppressedMessages().size(), shown);
  }
  relogin();
  EXPECT_NE(byName(GlobalITSP(), QStringLiteral("CloneOfTelephone provider")), nullptr);
}

// The system refuses the commit: the error is shown, the window keeps its edits and its changed
// state, and the system holds what it held.
TEST_F(SIPServersWindow, ARefusedApplyLeavesBothSidesUnchanged) {
  {
    auto f = open();
    f->tcMain->setCurrentIndex(TfrmSIPServers::tabITSP);
    f->CurrentEntry()->name = QStringLiteral("Renamed");
    f->ITSPChanged();
    ASSERT_TRUE(f->dpMain->CanApply());
    ASSERT_TRUE(system.sim->configure("config_fail_after", "0"));
    const int shown = SuppressedMessages().size();
    EXPECT_FALSE(f->Apply());
    ASSERT_TRUE(system.sim->configure("config_fail_after", "-1"));
    EXPECT_EQ(SuppressedMessages().size(), shown + 1);
    EXPECT_TRUE(f->dpMain->DataChanged());
    EXPECT_EQ(f->CurrentEntry()->name, QStringLiteral("Renamed"));
  }
  relogin();
  EXPECT_NE(byName(GlobalITSP(), QStringLiteral("Telephone provider")), nullptr);
  EXPECT_EQ(byName(GlobalITSP(), QStringLiteral("Renamed")), nullptr);
}

// A deletion that the system refuses stays listed; one whose entry has come into use meanwhile
// makes Apply revert the window to what the system holds.
TEST_F(SIPServersWindow, DeletionsSurviveARefusedSaveAndOneNowInUseRevertsTheWindow) {
  {
    auto f = open();
    f->tcMain->setCurrentIndex(TfrmSIPServers::tabITSP);
    f->CloneEntry();
    f->CurrentEntry()->name = QStringLiteral("Spare");
    f->CurrentEntry()->servers->GetItem(0)->address = QStringLiteral("spare.example");
    f->ITSPChanged();
    ASSERT_TRUE(f->Apply());
  }
  relogin();
  auto f = open();
  f->tcMain->setCurrentIndex(TfrmSIPServers::tabITSP);
  for (std::size_t i = 0; i < f->Rows().size(); ++i)
    if (f->Rows()[i]->name == QLatin1String("Spare")) f->pvgITSP->SetDataRow(int(i));
  ASSERT_EQ(f->CurrentEntry()->name, QStringLiteral("Spare"));
  const int spare = f->CurrentEntry()->itsp_id;
  f->DeleteEntry();
  ASSERT_EQ(f->DeletedIds(), std::vector<int>{spare});
  ASSERT_TRUE(system.sim->configure("config_fail_after", "0"));
  EXPECT_FALSE(f->Apply());
  ASSERT_TRUE(system.sim->configure("config_fail_after", "-1"));
  EXPECT_EQ(f->DeletedIds(), std::vector<int>{spare});  // still to be deleted
  // Meanwhile the dial plan routes to it: Apply brings it back and drops the rename.
  byName(&f->Config(), QStringLiteral("Telephone provider"))->name = QStringLiteral("Main carrier");
  TDialPlan* plan = GlobalDialPlan();
  ASSERT_NE(plan, nullptr);
  for (int i = 0; i < plan->Plans()->Count(); ++i)
    for (int r = 0; r < plan->Plans()->GetItem(i)->RouteCount(); ++r)
      if (plan->Plans()->GetItem(i)->DPRoute(r)->route()->Get_type() == TRouteType::rtSipServer)
        plan->Plans()->GetItem(i)->DPRoute(r)->route()->Setsip_server_id(spare);
  f->ITSPChanged();
  EXPECT_FALSE(f->Apply());
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("You have deleted a ITSP or SIP Server, but it is used.\r\nChanges will be reverted!"));
  EXPECT_TRUE(f->DeletedIds().empty());
  const TITSP* back = byName(&f->Config(), QStringLiteral("Spare"));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->itsp_id, spare);
  EXPECT_EQ(back->servers->GetItem(0)->address, QStringLiteral("spare.example"));
  EXPECT_EQ(byName(&f->Config(), QStringLiteral("Main carrier")), nullptr);
  EXPECT_NE(byName(&f->Config(), QStringLiteral("Telephone provider")), nullptr);
  EXPECT_FALSE(f->dpMain->DataChanged());
}

// The header policy controls: a caller-id source out of range shows as the first choice; the
// optional header's check box stores none and, checked again, takes the first header type.
TEST_F(SIPServersWindow, HeaderPolicyControls) {
  auto f = open();
  f->tcMain->setCurrentIndex(TfrmSIPServers::tabITSP);
  TITSP* e = f->CurrentEntry();
  e->from_name->_type = TFromNameSourceType(7);
  f->ShowEntry();
  EXPECT_EQ(f->cbCallerIdSource->currentText(), QStringLiteral("Registration user name"));
  EXPECT_EQ(e->from_name->_type, TFromNameSourceType::FROM_NAME_REGISTER);
  EXPECT_FALSE(f->edCallerIdCustom->isEnabled());
  f->cbCallerIdSource->setCurrentIndex(2);
  EXPECT_TRUE(f->edCallerIdCustom->isEnabled());
  f->edCallerIdCustom->setText(QStringLiteral("Main line"));
  EXPECT_EQ(e->from_name->custom, QStringLiteral("Main line"));
  f->cbCallerIdSource->setCurrentIndex(1);
  EXPECT_TRUE(f->edCallerIdCustom->text().isEmpty());
  EXPECT_TRUE(e->from_name->custom.isEmpty());

  f->cbOptHeader->setChecked(true);
  EXPECT_EQ(e->cid_opt_header->_type, TCIdOptionalHeaderType::cohPAI);
  f->cbOptHeaderType->setCurrentIndex(1);
  EXPECT_EQ(e->cid_opt_header->_type, TCIdOptionalHeaderType::cohRPID);
  f->cbOptHeader->setChecked(false);
  EXPECT_EQ(e->cid_opt_header->_type, TCIdOptionalHeaderType::cohNone);
  EXPECT_FALSE(f->pnlOptHeader->isEnabled());
  f->cbOptHeaderType->setCurrentIndex(-1);
  f->cbOptHeader->setChecked(true);
  EXPECT_EQ(f->cbOptHeaderType->currentText(), QStringLiteral("P-Asserted-Identity"));
  EXPECT_EQ(e->cid_opt_header->_type, TCIdOptionalHeaderType::cohPAI);

  // Registration: the NTLM domain shows only for NTLM; OPTIONs only with NAT On or Auto.
  f->cbRegister->setChecked(true);
  f->cbAuthType->setCurrentIndex(1);
  EXPECT_FALSE(f->edDomain->isHidden());
  f->cbAuthType->setCurrentIndex(0);
  EXPECT_TRUE(f->edDomain->isHidden());
  f->cbNAT->setCurrentIndex(0);
  EXPECT_FALSE(f->seNATInterval->isEnabled());
  f->cbNAT->setCurrentIndex(2);
  EXPECT_TRUE(f->seNATInterval->isEnabled());
  f->cbRegister->setChecked(false);
  EXPECT_FALSE(f->cbNAT->isEnabled());
  EXPECT_FALSE(f->edUsername->isEnabled());
  EXPECT_TRUE(f->dpMain->DataChanged());

  // The registration labels follow their controls, clicked as the user clicks them.
  const std::vector<QLabel*> labels = {f->lblUsername, f->lblTimeout, f->lblAuthName, f->lblPassword,
                                       f->lblAuthType, f->lblNAT,     f->lblNATEvery, f->lblNATSec};
  for (QLabel* l : labels) EXPECT_FALSE(l->isEnabled()) << l->text().toStdString();
  QTest::mouseClick(f->cbRegister, Qt::LeftButton, {}, QPoint(6, f->cbRegister->height() / 2));
  ASSERT_TRUE(f->cbRegister->isChecked());
  for (QLabel* l : labels) EXPECT_TRUE(l->isEnabled()) << l->text().toStdString();  // NAT is Auto
  f->cbNAT->setCurrentIndex(0);  // Off
  EXPECT_TRUE(f->lblNAT->isEnabled());
  EXPECT_FALSE(f->lblNATEvery->isEnabled());
  EXPECT_FALSE(f->lblNATSec->isEnabled());
  EXPECT_FALSE(f->seNATInterval->isEnabled());
  QTest::mouseClick(f->cbRegister, Qt::LeftButton, {}, QPoint(6, f->cbRegister->height() / 2));
  ASSERT_FALSE(f->cbRegister->isChecked());
  for (QLabel* l : labels) EXPECT_FALSE(l->isEnabled()) << l->text().toStdString();
}

// ---- commands from the popups and buttons, and dialogs over a reload ----------------------

// Opens the popup of `grid` over its rows and clicks `action` in it; false when the popup did not
// offer it enabled.
bool PopupClick(VelmGrid::TVedavoGrid* grid, QAction* action) {
  bool clicked = false;
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    if (!menu->actions().contains(action) || !action->isEnabled()) {
      menu->close();
      return;
    }
    clicked = true;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
  });
  QWidget* rows = grid->viewport();
  const QPoint at(5, 5);
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, rows->mapToGlobal(at));
  QApplication::sendEvent(rows, &menu);
  QCoreApplication::processEvents();
  return clicked;
}

// Stores the ITSP configuration as another administrator does, and the window hears of it.
void StoreITSPElsewhere(const std::function<void(TITSPConfig&)>& edit) {
  TCallRoutingModule& m = CallRoutingModule();
  std::unique_ptr<TITSPConfig> c(m.Clone_itsp());
  ASSERT_NE(c, nullptr);
  edit(*c);
  const TransactionDescription tx = StartTransaction();
  m.QueueForUpdate(tx, {c.get()});
  CommitTransaction();
  NotifyAllFormsSend(2347, 0, 0);  // VELM_SIP_SERVERS_CHANGE
  QCoreApplication::processEvents();
}

TSIPRealm* AddRealmTo(TITSPConfig& c, const char* name) {
  int id = -1;
  for (int i = 0; i < c.realms->Count(); ++i) id = std::max(id, int(c.realms->GetItem(i)->realm_id));
  auto* r = new TSIPRealm(&c);
  r->realm_id = id + 1;
  r->name = QLatin1String(name);
  r->user_name = QStringLiteral("user");
  c.realms->Add(r);
  return r;
}

void DeleteRealmFrom(TITSPConfig& c, const char* name) {
  for (int i = 0; i < c.realms->Count(); ++i)
    if (c.realms->GetItem(i)->name == QLatin1String(name)) {
      c.realms->Delete(i);
      return;
    }
}

TSIPRealm* RealmNamed(const TITSPConfig& c, const char* name) {
  for (int i = 0; i < c.realms->Count(); ++i)
    if (c.realms->GetItem(i)->name == QLatin1String(name)) return c.realms->GetItem(i);
  return nullptr;
}

// Entries made from the popups, servers moved by the U&p and &Down buttons and added from their
// popup, a realm edited by a double click and refused and then taken by the dialog's OK button.
TEST_F(SIPServersWindow, CommandsFromThePopupsButtonsAndTheRealmDialog) {
  auto f = open();
  f->tcMain->setCurrentIndex(TfrmSIPServers::tabITSP);
  const int entries = f->Config().ITSP()->Count();
  ASSERT_TRUE(PopupClick(f->pvgITSP, f->aAdd));
  EXPECT_EQ(f->Config().ITSP()->Count(), entries + 1);
  ASSERT_NE(f->CurrentEntry(), nullptr);
  EXPECT_EQ(f->CurrentEntry()->name, QStringLiteral("NewITSP"));
  EXPECT_TRUE(f->CurrentEntry()->IsNew);
  ASSERT_TRUE(PopupClick(f->pvgITSP, f->aClone));
  EXPECT_EQ(f->CurrentEntry()->name, QStringLiteral("CloneOfNewITSP"));
  EXPECT_FALSE(f->CurrentEntry()->IsNew);

  TITSP* e = f->CurrentEntry();
  for (const char* address : {"first.example", "second.example"}) {
    ASSERT_TRUE(PopupClick(f->pvgServers, f->aAddSIPServer));
    e->servers->GetItem(e->servers->Count() - 1)->address = QLatin1String(address);
  }
  ASSERT_EQ(e->servers->Count(), 2);
  EXPECT_EQ(e->servers->GetItem(0)->port, 5060);
  EXPECT_EQ(f->pvgServers->DataRow(), 1);
  EXPECT_FALSE(f->btnDown->isEnabled());  // the last server
  QTest::mouseClick(f->btnUp, Qt::LeftButton);
  EXPECT_EQ(e->servers->GetItem(0)->address, QStringLiteral("second.example"));
  EXPECT_EQ(f->pvgServers->DataRow(), 0);
  EXPECT_FALSE(f->btnUp->isEnabled());
  QTest::mouseClick(f->btnDown, Qt::LeftButton);
  EXPECT_EQ(e->servers->GetItem(0)->address, QStringLiteral("first.example"));
  EXPECT_EQ(e->servers->GetItem(1)->address, QStringLiteral("second.example"));
  EXPECT_EQ(f->pvgServers->DataRow(), 1);

  f->tcMain->setCurrentIndex(TfrmSIPServers::tabRealms);
  qtvcl::DialogRunner::PushScript([](QDialog* w) {
    auto* d = qobject_cast<TfrmSIPServerEdit*>(w);
    d->edName->setText(QStringLiteral("one.example"));
    QTest::mouseClick(d->btOK, Qt::LeftButton);
    return w->result();
  });
  ASSERT_TRUE(PopupClick(f->pvgRealms, f->aRealmAdd));
  TSIPRealm* realm = RealmNamed(f->Config(), "one.example");
  ASSERT_NE(realm, nullptr);
  bool refused = false, stayed = false;
  qtvcl::DialogRunner::PushScript([&](QDialog* w) {
    auto* d = qobject_cast<TfrmSIPServerEdit*>(w);
    EXPECT_EQ(d->edName->text(), QStringLiteral("one.example"));
    d->edUserName->setText(QStringLiteral("acct"));
    d->edPassword->setText(QStringLiteral("pw1"));
    d->edConfirmPassword->setText(QStringLiteral("pw2"));
    const int shown = SuppressedMessages().size();
    QTest::mouseClick(d->btOK, Qt::LeftButton);
    refused = SuppressedMessages().size() == shown + 1 &&
              SuppressedMessages().back() == QLatin1String("Password is not equal to the Confirmed password");
    stayed = d->isVisible();
    d->edConfirmPassword->setText(QStringLiteral("pw1"));
    QTest::mouseClick(d->btOK, Qt::LeftButton);
    return w->result();
  });
  grid_input::Click(f->pvgRealms, 0, realm);
  QTest::mouseDClick(f->pvgRealms->viewport(), Qt::LeftButton, {}, grid_input::CellCenter(f->pvgRealms, 0, realm));
  QCoreApplication::processEvents();
  EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
  EXPECT_TRUE(refused);
  EXPECT_TRUE(stayed);
  realm = RealmNamed(f->Config(), "one.example");
  ASSERT_NE(realm, nullptr);
  EXPECT_EQ(realm->user_name, QStringLiteral("acct"));
  EXPECT_EQ(realm->password, QStringLiteral("pw1"));
  EXPECT_TRUE(f->dpMain->DataChanged());
}

// Another administrator's change reloads the window while the Realm dialog or a deletion question
// is open: what is confirmed there goes to the realm, entry or server of the same identity in the
// reloaded copy, never to one that the reload replaced or to whatever row is current afterwards.
TEST_F(SIPServersWindow, DialogsActOnTheReloadedCopyAfterAChangeElsewhere) {
  StoreITSPElsewhere([](TITSPConfig& c) {
    for (const char* name : {"a.example", "b.example", "c.example"}) AddRealmTo(c, name);
    TITSP* pair = c.CreateITSP(T_ITSP_SIP_Type::ist_ITSP);
    pair->name = QStringLiteral("Pair");
    for (const char* address : {"s1.example", "s2.example"}) pair->CreateServer()->address = QLatin1String(address);
    TITSP* spare = c.CreateITSP(T_ITSP_SIP_Type::ist_ITSP);
    spare->name = QStringLiteral("Spare");
    spare->CreateServer()->address = QStringLiteral("spare.example");
  });
  ShownMessageBoxes boxes;  // the questions run their own loops, as the administrator sees them
  auto f = open();
  auto row = [&](const char* name) {
    for (std::size_t i = 0; i < f->Rows().size(); ++i)
      if (f->Rows()[i]->name == QLatin1String(name)) return f->Rows()[i];
    return static_cast<TITSP*>(nullptr);
  };

  // The realm dialog: "a.example" goes and "d.example" comes elsewhere before OK.
  f->tcMain->setCurrentIndex(TfrmSIPServers::tabRealms);
  TSIPRealm* b = RealmNamed(f->Config(), "b.example");
  ASSERT_NE(b, nullptr);
  const int bId = b->realm_id;
  qtvcl::DialogRunner::PushScript([](QDialog* w) {
    StoreITSPElsewhere([](TITSPConfig& c) {
      DeleteRealmFrom(c, "a.example");
      AddRealmTo(c, "d.example");
    });
    auto* d = qobject_cast<TfrmSIPServerEdit*>(w);
    d->edUserName->setText(QStringLiteral("edited"));
    QTest::mouseClick(d->btOK, Qt::LeftButton);
    return w->result();
  });
  grid_input::Click(f->pvgRealms, 0, b);
  QTest::mouseDClick(f->pvgRealms->viewport(), Qt::LeftButton, {}, grid_input::CellCenter(f->pvgRealms, 0, b));
  QCoreApplication::processEvents();
  EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
  EXPECT_EQ(RealmNamed(f->Config(), "a.example"), nullptr);
  ASSERT_NE(RealmNamed(f->Config(), "d.example"), nullptr);
  ASSERT_NE(RealmNamed(f->Config(), "b.example"), nullptr);
  EXPECT_EQ(RealmNamed(f->Config(), "b.example")->realm_id, bId);
  EXPECT_EQ(RealmNamed(f->Config(), "b.example")->user_name, QStringLiteral("edited"));

  // Deleting a realm: the one before it goes elsewhere during the question, so its row moves.
  TSIPRealm* c = RealmNamed(f->Config(), "c.example");
  ASSERT_NE(c, nullptr);
  grid_input::Click(f->pvgRealms, 0, c);
  ASSERT_EQ(f->CurrentRealm(), c);
  qtvcl::DialogRunner::PushScript([](QDialog*) {
    StoreITSPElsewhere([](TITSPConfig& x) { DeleteRealmFrom(x, "b.example"); });
    return int(QMessageBox::Yes);
  });
  ASSERT_TRUE(PopupClick(f->pvgRealms, f->aRealmDelete));
  EXPECT_EQ(RealmNamed(f->Config(), "b.example"), nullptr);  // reloaded
  EXPECT_EQ(RealmNamed(f->Config(), "c.example"), nullptr);  // deleted
  EXPECT_NE(RealmNamed(f->Config(), "d.example"), nullptr);

  // Adding a realm while another one is added elsewhere: the new one takes an id of its own.
  qtvcl::DialogRunner::PushScript([](QDialog* w) {
    StoreITSPElsewhere([](TITSPConfig& x) { AddRealmTo(x, "e.example"); });
    auto* d = qobject_cast<TfrmSIPServerEdit*>(w);
    d->edName->setText(QStringLiteral("f.example"));
    QTest::mouseClick(d->btOK, Qt::LeftButton);
    return w->result();
  });
  ASSERT_TRUE(PopupClick(f->pvgRealms, f->aRealmAdd));
  ASSERT_NE(RealmNamed(f->Config(), "e.example"), nullptr);
  ASSERT_NE(RealmNamed(f->Config(), "f.example"), nullptr);
  EXPECT_NE(RealmNamed(f->Config(), "f.example")->realm_id, RealmNamed(f->Config(), "e.example")->realm_id);

  // Deleting an entry while the provider is renamed and an entry added elsewhere.
  f->tcMain->setCurrentIndex(TfrmSIPServers::tabITSP);
  TITSP* spare = row("Spare");
  ASSERT_NE(spare, nullptr);
  const int spareId = spare->itsp_id;
  grid_input::Click(f->pvgITSP, TfrmSIPServers::colName, spare);
  ASSERT_EQ(f->CurrentEntry(), spare);
  qtvcl::DialogRunner::PushScript([](QDialog*) {
    StoreITSPElsewhere([](TITSPConfig& x) {
      for (int i = 0; i < x.ITSP()->Count(); ++i)
        if (x.ITSP()->GetItem(i)->name == QLatin1String("Telephone provider")) x.ITSP()->GetItem(i)->name = QStringLiteral("Main carrier");
      TITSP* extra = x.CreateITSP(T_ITSP_SIP_Type::ist_ITSP);
      extra->name = QStringLiteral("Extra");
      extra->active = false;
    });
    return int(QMessageBox::Yes);
  });
  ASSERT_TRUE(PopupClick(f->pvgITSP, f->aDelete));
  EXPECT_EQ(f->Config().ITSPById(spareId), nullptr);
  EXPECT_EQ(f->DeletedIds(), std::vector<int>{spareId});
  EXPECT_NE(byName(&f->Config(), QStringLiteral("Main carrier")), nullptr);
  EXPECT_NE(byName(&f->Config(), QStringLiteral("Extra")), nullptr);

  // Deleting a server while another one is put before it elsewhere: the chosen server goes.
  TITSP* pair = row("Pair");
  ASSERT_NE(pair, nullptr);
  grid_input::Click(f->pvgITSP, TfrmSIPServers::colName, pair);
  ASSERT_EQ(f->CurrentEntry(), pair);
  grid_input::Click(f->pvgServers, 0, pair->servers->GetItem(1));
  ASSERT_EQ(f->CurrentServer(), pair->servers->GetItem(1));
  qtvcl::DialogRunner::PushScript([](QDialog*) {
    StoreITSPElsewhere([](TITSPConfig& x) {
      TITSP* p = byName(&x, QStringLiteral("Pair"));
      p->servers->GetItem(0)->address = QStringLiteral("s0.example");
      p->servers->GetItem(1)->address = QStringLiteral("s1.example");
      p->CreateServer()->address = QStringLiteral("s2.example");
    });
    return int(QMessageBox::Yes);
  });
  ASSERT_TRUE(PopupClick(f->pvgServers, f->aDelServer));
  pair = byName(&f->Config(), QStringLiteral("Pair"));
  ASSERT_NE(pair, nullptr);
  ASSERT_EQ(pair->servers->Count(), 2);
  EXPECT_EQ(pair->servers->GetItem(0)->address, QStringLiteral("s0.example"));
  EXPECT_EQ(pair->servers->GetItem(1)->address, QStringLiteral("s1.example"));
  EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
}

TEST(SIPServersNames, TheEntryNameKeepsItsCharacterSet) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"Plain-Name_1.x~", "Plain-Name_1.x~"}, {"with blank", "withblank"}, {"a/b\\c@d", "abcd"},
               {"(ok)!'*", "(ok)!'*"}};
  for (const auto& c : cases) EXPECT_EQ(TfrmSIPServers::CleanEntryName(QLatin1String(c.in)), QLatin1String(c.out)) << c.in;
  EXPECT_EQ(TfrmSIPServers::CleanEntryName(QStringLiteral("caf\u00e9\u4e2d")), QStringLiteral("caf"));
}

// The system's hardware limit refuses Add and Clone quietly.
class SIPServersLimit : public SIPServersWindow {
 protected:
  QString address() const override { return QStringLiteral("127.0.0.211"); }
  Sim_Fixture limited{[] {
    Velmsim_Options o = options(211);
    return o;
  }()};
};

TEST_F(SIPServersLimit, AddAndCloneStopAtTheHardwareLimit) {
  limited.sim->system_store().set_hardware_limit(1, "KDB_MAX_SIP_SERVERS", 2);
  auto f = open();
  f->tcMain->setCurrentIndex(TfrmSIPServers::tabITSP);
  const int shown = SuppressedMessages().size();
  f->AddEntry();
  EXPECT_EQ(f->Config().ITSP()->Count(), 2);
  f->AddEntry();
  f->CloneEntry();
  EXPECT_EQ(f->Config().ITSP()->Count(), 2);
  EXPECT_EQ(SuppressedMessages().size(), shown);
  limited.sim->system_store().set_hardware_limit(1, "KDB_MAX_SIP_SERVERS", -1);
  f->CloneEntry();
  EXPECT_EQ(f->Config().ITSP()->Count(), 3);
}

TEST_F(SIPServersWindow, Picture) {
  auto f = open();
  f->tcMain->setCurrentIndex(TfrmSIPServers::tabITSP);
  compareScreen(f.get(), QStringLiteral("sip-servers"));
}

}  // namespace
