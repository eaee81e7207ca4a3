// The outbound dialer's campaigns against velmsim (127.0.0.241): campaigns added, copied and
// deleted with their call lists and numbers, the checks of every campaign, and everything stored
// in one transaction with the new services' ids carried into the campaigns and the managers.
#include <QTest>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/ServerRecords.h"

#include "KDBMirror_Occ.h"
#include "ODCampaigns.h"
#include "ODCommonProps.h"
#include "ODCampaignPages.h"
#include "ODDialerForm.h"
#include "ScreenPicture.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QPushButton>
#include "core/CentralLists.h"
#include "common/AdminGlyphs.h"
#include "common/DrawTools.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "qtvcl/MessageBus.h"
#include "core/SystemServices.h"
#include "core/VelmUsers.h"
#include "ODCampaignViewer.h"
#include "sim/Sim_CampaignImport.h"
#include "sim/Sim_Files.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Queries.h"
#include "utc/UTCWrapper.h"
#include "../../central/CentralTestSupport.h"

using namespace central_test;

namespace {

struct DialerRequest {
  explicit DialerRequest(QWidget* w) : wr(WrapperManager()->GetWrapper(w)) {}
  TUTCGenericWrapper* operator()(const char* cmd, const QString& p2 = QString(), const QString& p3 = QString()) {
    r = TUTCRequest{};
    r.name = cmd;
    r.p2 = p2.toUtf8();
    r.p3 = p3.toUtf8();
    wr->SetParams(&r);
    return wr.get();
  }
  std::unique_ptr<TUTCGenericWrapper> wr;
  TUTCRequest r;
};

constexpr const char* kCampaignsPassword = "OD-Campaigns-Pw-241";
const QStringList kScripts{QStringLiteral("welcome"), QStringLiteral("survey")};

// "Add campaign" in the dialer window, keeping the type its open type editor offers; the new
// row, or -1 when no editor opened.
int AddCampaignKeepingItsType(TfrmOutboundDialer& w) {
  w.aAddCampaign->trigger();
  const int row = w.pvgCampaigns->currentRow();
  auto* type = w.pvgCampaigns->findChild<QComboBox*>(QStringLiteral("cbTypeSelector"));
  if (row < 0 || !type) return -1;
  QTest::keyClick(type, Qt::Key_Return);
  QApplication::processEvents();  // the delegate commits queued
  return row;
}

class Campaigns : public ::testing::Test {
protected:
  void SetUp() override {
    Sim_DataManager& dm = system.sim->datamanager();
    other_admin(dm, Sim_DataManager::kAdd, Sim_DataManager::kUser, user_row("501", "mgr"));
    // A system always has services; the campaigns come on top of them.
    TVelmSystemService op;
    op.ServiceType = stPageServer;
    op.PlanName = QStringLiteral("Paging");
    op.Extension = QStringLiteral("600");
    op.PlanID = NullDB_ID;
    SystemService r;
    op.InitStructure(r);
    Sim_DataManager::Row row;
    row.key1 = "Paging";
    row.key2 = "600";
    row.value = sim_xdr_encode(&xdr_SystemService, &r);
    TVelmSystemService::FreeStructure(r);
    ASSERT_GT(other_admin(dm, Sim_DataManager::kAdd, Sim_DataManager::kSystemService, row), 0);
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.0.241"), QLatin1String(kCampaignsPassword)));
    OccModule().RefreshAll();
    ed.LoadData(true);
  }
  void TearDown() override {
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  static void Valid(TODCampaignsEditor& e, TVelmSystemService* s, const QString& name) {
    s->PlanName = name;
    e.CampaignOf(s)->callProcessing->onAnswered->scriptName = QStringLiteral("welcome");
  }
  Sim_Fixture system{sim_options(0, 241, kCampaignsPassword)};
  TODCampaignsEditor ed;
};

TEST_F(Campaigns, AddCopyDeleteAndNumbers) {
  const std::size_t before = ed.CampaignServices().size();
  TVelmSystemService* a = ed.AddCampaign();
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->IdIsFake());
  EXPECT_EQ(a->Extension, QStringLiteral("***"));
  KDB_Occ::TCampaign* c = ed.CampaignOf(a);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->maxSimultCalls, 4);
  EXPECT_EQ(c->callProcessing->onNotAnswered->onCallResult->Count(), 2);
  KDB_Occ::TCallList* l = ed.CallListOf(c);
  ASSERT_NE(l, nullptr);
  const int na = CallListNumberOf(l->id);
  EXPECT_TRUE(ed.IsCallListNew(na));
  TVelmSystemService* b = ed.AddCampaign();
  const int nb = CallListNumberOf(ed.CallListOf(ed.CampaignOf(b))->id);
  EXPECT_EQ(nb, na + 1);
  // Custom-field ids: the first free of the list.
  EXPECT_EQ(ed.GetNextCustomFieldId(na), 1);
  EXPECT_EQ(ed.GetNextCustomFieldId(na), 2);
  // Deleting a new campaign leaves no trace; its number is given again.
  ed.DeleteCampaign(a);
  EXPECT_EQ(ed.CampaignServices().size(), before + 1);
  TVelmSystemService* again = ed.AddCampaign();
  EXPECT_EQ(CallListNumberOf(ed.CallListOf(ed.CampaignOf(again))->id), na);
  // A copy: the name cut to 31 characters, its own call list and the source's managers.
  b->PlanName = QString(29, QLatin1Char('x'));
  const DB_ID user = CentralLists().VelmUsers->VelmUsers(0)->UserId;
  ed.Managers().Add(b->PlanID, user);
  TVelmSystemService* copy = ed.CopyCampaign(b);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->PlanName, QString(29, QLatin1Char('x')) + QStringLiteral("-C"));
  EXPECT_NE(CallListNumberOf(ed.CallListOf(ed.CampaignOf(copy))->id), nb);
  EXPECT_TRUE(ed.Managers().CheckManagerExists(copy->PlanID, user));
}

TEST_F(Campaigns, ChecksOfEveryCampaign) {
  TVelmSystemService* a = ed.AddCampaign();
  a->PlanName = QStringLiteral("Spring sale");  // a blank is not allowed
  EXPECT_FALSE(ed.Validate(kScripts));
  EXPECT_EQ(ed.ProblemsOf(a).value(0), QStringLiteral("System Service name contains invalid characters"));
  a->PlanName = QStringLiteral("Spring");
  EXPECT_FALSE(ed.Validate(kScripts));
  EXPECT_EQ(ed.ProblemsOf(a).value(0), QStringLiteral("Please, specify script to play when call is answered"));
  KDB_Occ::TCampaign* c = ed.CampaignOf(a);
  c->callProcessing->onAnswered->scriptName = QStringLiteral("gone");
  ed.Validate(kScripts);
  EXPECT_EQ(ed.ProblemsOf(a).value(0), QStringLiteral("Script \"gone\" no longer exists"));
  // The auto-remove problem hides the script problem.
  c->autoRemoveOnCount->enabled = true;
  c->autoRemoveOnCount->removeDownToCount = 2000;
  ed.Validate(kScripts);
  EXPECT_TRUE(ed.ProblemsOf(a).value(0).startsWith(QLatin1String("Auto removed finished records")));
  c->autoRemoveOnCount->enabled = false;
  c->callProcessing->onAnswered->scriptName = QStringLiteral("WELCOME");
  // Instance ids 7 and 007 conflict; an empty one never does.
  TVelmSystemService* b = ed.AddCampaign();
  Valid(ed, b, QStringLiteral("Autumn"));
  c->numericID = QStringLiteral("7");
  ed.CampaignOf(b)->numericID = QStringLiteral("007");
  EXPECT_FALSE(ed.Validate(kScripts));
  EXPECT_EQ(ed.ProblemsOf(b).value(0), QStringLiteral("Duplicate outbound campaign Default Instance Id"));
  ed.CampaignOf(b)->numericID = QStringLiteral("0");
  ed.Validate(kScripts);
  EXPECT_EQ(ed.ProblemsOf(b).value(0), QStringLiteral("Default Instance Id can not be zero (0)"));
  ed.CampaignOf(b)->numericID.clear();
  EXPECT_TRUE(ed.Validate(kScripts)) << ed.ProblemsOf(a).join(QLatin1Char(';')).toStdString();
  // The ninth single-instance campaign and every campaign after it.
  std::vector<TVelmSystemService*> singles;
  for (int i = 0; i < 9; ++i) {
    TVelmSystemService* s = ed.AddCampaign();
    Valid(ed, s, QStringLiteral("single%1").arg(i));
    s->ServiceType = SystemServiceType(kStOutbSICampaign);
    singles.push_back(s);
  }
  TVelmSystemService* last = ed.AddCampaign();
  Valid(ed, last, QStringLiteral("multi-last"));
  EXPECT_FALSE(ed.Validate(kScripts));
  EXPECT_TRUE(ed.ProblemsOf(singles[7]).isEmpty());
  EXPECT_EQ(ed.ProblemsOf(singles[8]).value(0), QStringLiteral("You cannot create more than 8 single instance campaigns"));
  EXPECT_FALSE(ed.ProblemsOf(last).isEmpty());
  ed.DeleteCampaign(singles[0]);
  EXPECT_TRUE(ed.Validate(kScripts));
}

TEST_F(Campaigns, FileTransferURLsHoldNoPassword) {
  const struct {
    const char* url;
    bool password;
  } urls[] = {{"ftp://user:secret@host/in", true}, {"ftp://user@host/in", false},  {"ftp://host/a:b@c", false},
              {"ftp://host/in", false},            {"user:pw@host", true},         {"", false},
              {"ftp://us:er@ho@st/in", true}};
  for (const auto& u : urls) EXPECT_EQ(TODCampaignsEditor::URLHoldsPassword(QLatin1String(u.url)), u.password) << u.url;
  TVelmSystemService* a = ed.AddCampaign();
  Valid(ed, a, QStringLiteral("Spring"));
  KDB_Occ::TCampaign* c = ed.CampaignOf(a);
  ASSERT_TRUE(ed.Validate(kScripts));
  c->autoImport->url = QStringLiteral("ftp://dialer:secret@files.example.com/in");
  EXPECT_FALSE(ed.Validate(kScripts)) << "checked also while auto import is off";
  EXPECT_EQ(ed.ProblemsOf(a).value(0), QStringLiteral("Auto import URL to input directory must not contain a password"));
  c->autoImport->url = QStringLiteral("ftp://dialer@files.example.com/in");
  c->autoExportProcFinish->exportPath = QStringLiteral("ftp://dialer:secret@files.example.com/out");
  EXPECT_FALSE(ed.Validate(kScripts));
  EXPECT_EQ(ed.ProblemsOf(a).value(0), QStringLiteral("Auto export URL to output directory must not contain a password"));
  c->autoExportProcFinish->exportPath = QStringLiteral("ftp://dialer@files.example.com/out");
  EXPECT_TRUE(ed.Validate(kScripts));
}

TEST_F(Campaigns, StoredInOneTransactionWithTheNewIds) {
  TVelmSystemService* a = ed.AddCampaign();
  Valid(ed, a, QStringLiteral("Renewals"));
  const DB_ID user = CentralLists().VelmUsers->VelmUsers(0)->UserId;
  ed.Managers().Add(a->PlanID, user);
  ASSERT_TRUE(ed.Validate(kScripts));
  ASSERT_TRUE(ed.Apply());
  EXPECT_FALSE(ed.Modified());

  TODCampaignsEditor back;
  back.LoadData(true);
  TVelmSystemService* stored = nullptr;
  for (TVelmSystemService* s : back.CampaignServices())
    if (s->PlanName == QStringLiteral("Renewals")) stored = s;
  ASSERT_NE(stored, nullptr);
  EXPECT_FALSE(stored->IdIsFake());
  KDB_Occ::TCampaign* c = back.CampaignOf(stored);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->callProcessing->onAnswered->scriptName, QStringLiteral("welcome"));
  EXPECT_NE(back.CallListOf(c), nullptr);
  EXPECT_TRUE(back.Managers().CheckManagerExists(stored->PlanID, user));
}


TEST_F(Campaigns, ARefusedStoreLeavesNothingStored) {
  TVelmSystemService* a = ed.AddCampaign();
  Valid(ed, a, QStringLiteral("Refused"));
  const DB_ID user = CentralLists().VelmUsers->VelmUsers(0)->UserId;
  ed.Managers().Add(a->PlanID, user);
  ASSERT_TRUE(ed.Validate(kScripts));
  // The services go through; the manager assignment after them is refused.
  ASSERT_TRUE(system.sim->configure("dm_fail", "-5@1"));
  EXPECT_FALSE(ed.Apply());
  system.sim->configure("dm_fail", "0");
  TVelmSystemServiceList stored;
  stored.Velm_GetSystemServiceList();
  EXPECT_LT(stored.GetServiceByPlanName(QStringLiteral("Refused")), 0);
  TManagerActionChain managers;
  managers.LoadFromVelm();
  EXPECT_EQ(managers.Count(), 0);
}


TEST_F(Campaigns, DialerWindowCreatesNamesAssignsAndStoresACampaign) {
  TfrmOutboundDialer w;
  w.resize(960, 640);
  w.show();
  EXPECT_EQ(w.btnClose->text(), QStringLiteral("&Close"));
  EXPECT_FALSE(w.btnApply->isEnabled());
  const int before = w.pvgCampaigns->rowCount();
  w.aAddCampaign->trigger();
  ASSERT_EQ(w.pvgCampaigns->rowCount(), before + 1);
  const int row = w.pvgCampaigns->currentRow();
  EXPECT_EQ(row, before);
  EXPECT_EQ(w.btnClose->text(), QStringLiteral("&Cancel"));
  EXPECT_EQ(w.lblCampaignTitle->text(), QStringLiteral("<please specify campaign name>"));
  // The new row's type editor is open: a single-instance campaign shows the auto-import section.
  auto* type = w.pvgCampaigns->findChild<QComboBox*>(QStringLiteral("cbTypeSelector"));
  ASSERT_NE(type, nullptr);
  type->setCurrentIndex(type->findText(QStringLiteral("Single Instance")));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(type, &enter);
  QApplication::processEvents();  // the delegate commits queued
  EXPECT_EQ(int(w.GetCurSystemService()->ServiceType), kStOutbSICampaign);
  EXPECT_FALSE(w.Pages->grpAutoImport->isHidden());
  EXPECT_TRUE(w.Pages->edDefaultInstanceId->isHidden());
  EXPECT_FALSE(w.pnlError->text().isEmpty()) << "a nameless campaign has a problem";
  w.pvgCampaigns->item(row, 2)->setText(QStringLiteral("Winter"));
  EXPECT_EQ(w.lblCampaignTitle->text(), QStringLiteral("Winter"));
  w.Pages->SetScripts({QStringLiteral("welcome")}, {});
  w.Pages->cbAnsweredScript->setCurrentIndex(0);
  emit w.Pages->cbAnsweredScript->activated(0);
  EXPECT_TRUE(w.Validate()) << w.pnlError->text().toStdString();
  EXPECT_TRUE(w.pnlError->text().isEmpty());
  // A manager from the users' grid.
  ASSERT_GT(w.pvgUsers->rowCount(), 0);
  const QString ext = w.pvgUsers->item(0, 0)->text();
  w.pvgUsers->selectRow(0);
  ASSERT_TRUE(w.btnAddManager->isEnabled());
  w.btnAddManager->click();
  ASSERT_EQ(w.pvgManagers->rowCount(), 1);
  EXPECT_EQ(w.pvgManagers->item(0, 0)->text(), ext);
  screenpicture::Settle(100);
  screenpicture::Compare(w.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("OutboundDialer"));
  ASSERT_TRUE(w.Apply());
  EXPECT_FALSE(w.Modified());

  TODCampaignsEditor back;
  back.LoadData(true);
  TVelmSystemService* stored = nullptr;
  for (TVelmSystemService* s : back.CampaignServices())
    if (s->PlanName == QStringLiteral("Winter")) stored = s;
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(back.CampaignOf(stored)->callProcessing->onAnswered->scriptName, QStringLiteral("welcome"));
  EXPECT_EQ(back.Managers().GetFilteredManagers(stored->PlanID).size(), 1u);
  // Deleting it again through the window.
  w.LoadData(true);
  for (int r = 0; r < w.pvgCampaigns->rowCount(); ++r)
    if (w.pvgCampaigns->item(r, 2)->text() == QStringLiteral("Winter")) w.SelectCampaign(r);
  w.aDeleteCampaign->trigger();
  EXPECT_EQ(w.pvgCampaigns->rowCount(), before);
  ASSERT_TRUE(w.Apply());
  TVelmSystemServiceList services;
  services.Velm_GetSystemServiceList();
  EXPECT_LT(services.GetServiceByPlanName(QStringLiteral("Winter")), 0);
}

// A click on the "Name" header sorts the campaigns; the current row then shows, edits and deletes
// its own campaign, and a new campaign is selected wherever the sort puts it.
TEST_F(Campaigns, TheDialersHeaderClickSortsAndTheActionsFollowTheRow) {
  TfrmOutboundDialer w;
  w.resize(960, 640);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const auto add = [&](const QString& name) {
    w.aAddCampaign->trigger();
    auto* type = w.pvgCampaigns->findChild<QComboBox*>(QStringLiteral("cbTypeSelector"));
    ASSERT_NE(type, nullptr);
    QTest::keyClick(type, Qt::Key_Return);
    QApplication::processEvents();  // the delegate commits queued
    ASSERT_EQ(w.GetCurSystemService(), w.ServiceAt(w.pvgCampaigns->currentRow()));
    w.pvgCampaigns->item(w.pvgCampaigns->currentRow(), 2)->setText(name);
    EXPECT_EQ(w.GetCurSystemService()->PlanName, name);
  };
  const auto names = [&] {
    QStringList r;
    for (int i = 0; i < w.pvgCampaigns->rowCount(); ++i)
      if (w.pvgCampaigns->item(i, 2)->text().startsWith(QLatin1String("Z-"))) r << w.pvgCampaigns->item(i, 2)->text();
    return r.join(QLatin1Char(' '));
  };
  add(QStringLiteral("Z-b"));
  add(QStringLiteral("Z-c"));
  add(QStringLiteral("Z-a"));
  EXPECT_EQ(names(), QStringLiteral("Z-b Z-c Z-a"));  // the system's order until a header is clicked
  QHeaderView* header = w.pvgCampaigns->horizontalHeader();
  const auto clickHeader = [&](int column) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(column) + 8, header->height() / 2));
    QApplication::processEvents();
  };
  clickHeader(2);
  EXPECT_EQ(names(), QStringLiteral("Z-a Z-b Z-c"));
  clickHeader(2);
  EXPECT_EQ(names(), QStringLiteral("Z-c Z-b Z-a"));
  clickHeader(2);
  ASSERT_EQ(names(), QStringLiteral("Z-a Z-b Z-c"));
  // The row of "Z-b" edits and titles "Z-b"; a rename moves it and it stays current.
  const auto rowOf = [&](const char* name) {
    for (int i = 0; i < w.pvgCampaigns->rowCount(); ++i)
      if (w.pvgCampaigns->item(i, 2)->text() == QLatin1String(name)) return i;
    return -1;
  };
  const int row = rowOf("Z-b");
  ASSERT_GE(row, 0);
  QTest::mouseClick(w.pvgCampaigns->viewport(), Qt::LeftButton, {}, w.pvgCampaigns->visualItemRect(w.pvgCampaigns->item(row, 2)).center());
  EXPECT_EQ(w.lblCampaignTitle->text(), QStringLiteral("Z-b"));
  w.pvgCampaigns->item(row, 4)->setText(QStringLiteral("555"));
  w.pvgCampaigns->item(w.pvgCampaigns->currentRow(), 2)->setText(QStringLiteral("Z-d"));
  EXPECT_EQ(names(), QStringLiteral("Z-a Z-c Z-d"));
  ASSERT_NE(w.GetCurSystemService(), nullptr);
  EXPECT_EQ(w.GetCurSystemService()->PlanName, QStringLiteral("Z-d"));
  EXPECT_EQ(w.GetCurSystemService()->CallerId, QStringLiteral("555"));
  // Delete removes the current row's campaign, not the one at its place in the system's order.
  w.SelectCampaign(rowOf("Z-a"));
  ASSERT_EQ(w.GetCurSystemService()->PlanName, QStringLiteral("Z-a"));
  w.aDeleteCampaign->trigger();
  EXPECT_EQ(names(), QStringLiteral("Z-c Z-d"));
}

// "&Apply" leaves the window showing what the system holds: a new campaign stays in the grid, a
// deleted one does not come back, and a later Apply of another change keeps the new one stored.
TEST_F(Campaigns, TheDialersApplyKeepsNewAndDeletedCampaignsAsStored) {
  const auto rowOf = [](TfrmOutboundDialer& w, const QString& name) {
    for (int r = 0; r < w.pvgCampaigns->rowCount(); ++r)
      if (w.pvgCampaigns->item(r, 2)->text() == name) return r;
    return -1;
  };
  const auto storedHas = [](const QString& name) {
    TVelmSystemServiceList services;
    services.Velm_GetSystemServiceList();
    return services.GetServiceByPlanName(name) >= 0;
  };
  TfrmOutboundDialer w;
  w.resize(960, 640);
  w.show();
  const int before = w.pvgCampaigns->rowCount();
  const auto add = [&](const QString& name) {
    const int row = AddCampaignKeepingItsType(w);
    ASSERT_GE(row, 0);
    w.pvgCampaigns->item(row, 2)->setText(name);
    w.Pages->SetScripts({QStringLiteral("welcome")}, {});
    w.Pages->cbAnsweredScript->setCurrentIndex(0);
    emit w.Pages->cbAnsweredScript->activated(0);
  };
  add(QStringLiteral("Winter"));
  ASSERT_TRUE(w.btnApply->isEnabled()) << w.pnlError->text().toStdString();
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(w.Modified());
  ASSERT_EQ(w.pvgCampaigns->rowCount(), before + 1);
  ASSERT_GE(rowOf(w, QStringLiteral("Winter")), 0);
  EXPECT_TRUE(storedHas(QStringLiteral("Winter")));

  // A second campaign applied from the same window leaves the first one stored.
  add(QStringLiteral("Spring"));
  ASSERT_TRUE(w.btnApply->isEnabled()) << w.pnlError->text().toStdString();
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(w.pvgCampaigns->rowCount(), before + 2);
  EXPECT_TRUE(storedHas(QStringLiteral("Winter")));
  EXPECT_TRUE(storedHas(QStringLiteral("Spring")));

  // Deleting one: it leaves the grid and the system and does not come back after Apply.
  w.Pages->SetScripts({QStringLiteral("welcome")}, {});  // the reload read the system's scripts
  w.SelectCampaign(rowOf(w, QStringLiteral("Winter")));
  w.aDeleteCampaign->trigger();
  ASSERT_TRUE(w.btnApply->isEnabled());
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(rowOf(w, QStringLiteral("Winter")), -1);
  EXPECT_GE(rowOf(w, QStringLiteral("Spring")), 0);
  EXPECT_EQ(w.pvgCampaigns->rowCount(), before + 1);
  EXPECT_FALSE(storedHas(QStringLiteral("Winter")));
  EXPECT_TRUE(storedHas(QStringLiteral("Spring")));
}

TEST_F(Campaigns, TheDialerKeepsItsTablesColumnsAndSorting) {
  {
    TfrmOutboundDialer w;
    w.resize(960, 640);
    w.show();
    w.pvgCampaigns->setColumnWidth(2, 177);
    w.pvgUsers->setColumnWidth(0, 133);
    w.pvgUsers->sortByColumn(1, Qt::DescendingOrder);
    w.close();  // closing keeps the states
  }
  TfrmOutboundDialer back;
  back.resize(960, 640);
  back.show();
  EXPECT_EQ(back.pvgCampaigns->columnWidth(2), 177);
  EXPECT_EQ(back.pvgUsers->columnWidth(0), 133);
  EXPECT_EQ(back.pvgUsers->horizontalHeader()->sortIndicatorSection(), 1);
  EXPECT_EQ(back.pvgUsers->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
  // A reload after a change of the system services keeps what the administrator set since.
  back.pvgManagers->setColumnWidth(0, 150);
  qtvcl::MessageBus::Send(&back, VELM_ADMIN_DISPATH_RECONNECT);
  EXPECT_EQ(back.pvgManagers->columnWidth(0), 150);
  EXPECT_EQ(back.pvgCampaigns->columnWidth(2), 177);
}

// The FTP server of the campaign service's input folder: Python's pyftpdlib, anonymous, writable.
class CampaignFtpServer {
public:
  CampaignFtpServer(const QString& root, int port) : port_(port) {
    p_.setProgram(QStringLiteral("/usr/bin/python3"));
    p_.setArguments({QStringLiteral("-m"), QStringLiteral("pyftpdlib"), QStringLiteral("-i"), QStringLiteral("127.0.0.241"),
                     QStringLiteral("-p"), QString::number(port), QStringLiteral("-w"), QStringLiteral("-d"), root});
    p_.setProcessChannelMode(QProcess::MergedChannels);
    p_.start();
  }
  ~CampaignFtpServer() {
    p_.kill();
    p_.waitForFinished(5000);
  }
  bool Up() {
    for (int i = 0; i < 200; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(quint16(port_));
      ::inet_pton(AF_INET, "127.0.0.241", &a.sin_addr);
      const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
      ::close(fd);
      if (ok) return true;
      QThread::msleep(50);
    }
    return false;
  }

private:
  QProcess p_;
  int port_;
};

TEST_F(Campaigns, AnImportedContactListRunsAsAnInstanceShownInTheViewer) {
  QTemporaryDir root;
  ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("in")));
  {
    QFile f(root.filePath(QStringLiteral("in/contacts.csv")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Name,Phone\r\n\"Lee,\r\nAnn\",4085550100\r\nBob,4085550101\r\nShort,12\r\n");  // a quoted line break
  }
  CampaignFtpServer ftp(root.path(), 2141);
  ASSERT_TRUE(ftp.Up());

  TfrmOutboundDialer w;
  w.resize(960, 640);
  w.show();
  DialerRequest q(&w);
  EXPECT_EQ(q("AddCampaign")->UTCCommand(), 0);
  TVelmSystemService* s = w.GetCurSystemService();
  ASSERT_NE(s, nullptr);
  w.pvgCampaigns->item(w.pvgCampaigns->currentRow(), 2)->setText(QStringLiteral("Contacts"));
  KDB_Occ::TCampaign* c = w.Editor().CampaignOf(s);
  c->callProcessing->onAnswered->scriptName = QStringLiteral("welcome");
  auto* schema = new KDB_Occ::TImportConversion(c);
  schema->name = QStringLiteral("csv");
  schema->coltype = KDB_Occ::EColumnMatchType::cmt_occ_name;
  schema->mincnrlen = 3;
  auto* main = new KDB_Occ::TContactNumberImportMatchRule(schema);
  main->num = 0;
  ASSERT_NE(main->rule, nullptr);
  main->rule->coltype = KDB_Occ::EColumnMatchType::cmt_occ_name;
  main->rule->colid = QStringLiteral("Phone");
  main->rule->mandatory = true;
  schema->cnr->Add(main);
  c->imports->Add(schema);
  c->defaultImportSchemaName = QStringLiteral("csv");
  c->autoImport->enabled = true;
  c->autoImport->url = QStringLiteral("ftp://127.0.0.241:2141/in");
  c->autoImport->filePattern = QStringLiteral("*.csv");
  c->autoImport->skipExt = QStringLiteral(".bak");
  c->autoImport->actionAfterUpload = KDB_Occ::EAutoImportAfterUploadAction::aiaua_rename;
  c->autoImport->renameAfterUploadExt = QStringLiteral(".bak");
  c->autoImport->receipt = true;
  c->autoImport->receiptFile = QStringLiteral("receipt.txt");
  w.Pages->SetScripts({QStringLiteral("welcome")}, {});
  ASSERT_TRUE(w.Validate()) << w.pnlError->text().toStdString();
  EXPECT_EQ(q("Apply")->UTCCommand(), 0);
  EXPECT_FALSE(w.Modified());

  // The campaign service's timer: the file becomes a running instance with its records.
  const std::vector<Sim_Campaign_Import_Result> done = sim_poll_campaign_imports(*system.sim);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].error, "");
  EXPECT_EQ(done[0].records, 2);
  EXPECT_EQ(done[0].refused, 1);
  EXPECT_EQ(system.sim->queries().campaign_records(done[0].instance), (std::vector<std::string>{"4085550100", "4085550101"}));
  EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("in/contacts.csv.bak"))));
  EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("in/contacts.csv"))));
  QFile receipt(root.filePath(QStringLiteral("in/receipt.txt")));
  ASSERT_TRUE(receipt.open(QIODevice::ReadOnly));
  EXPECT_EQ(receipt.readAll(), QByteArray("contacts.csv: 2 records imported, 1 refused\r\n"));
  EXPECT_TRUE(sim_poll_campaign_imports(*system.sim).empty()) << "a file is imported once";
  // A file without the schema's column is refused and stays for the administrator to mend.
  {
    QFile f(root.filePath(QStringLiteral("in/other.csv")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Name,Number\r\nCy,4085550102\r\n");
  }
  const std::vector<Sim_Campaign_Import_Result> refused = sim_poll_campaign_imports(*system.sim);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].error, "no column named \"Phone\"");
  EXPECT_TRUE(refused[0].instance.empty());
  EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("in/other.csv"))));
  receipt.close();
  ASSERT_TRUE(receipt.open(QIODevice::ReadOnly));
  EXPECT_EQ(receipt.readAll(), QByteArray("other.csv: not imported: no column named \"Phone\"\r\n"));

  // The service's own timer takes a new file by itself.
  {
    QFile f(root.filePath(QStringLiteral("in/more.csv")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Name,Phone\r\nDee,4085550103\r\n");
  }
  {
    Sim_Campaign_Import_Timer timer(*system.sim);
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(root.filePath(QStringLiteral("in/more.csv.bak"))) && t.elapsed() < 20000) QThread::msleep(50);
  }
  EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("in/more.csv.bak"))));
  EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("in/other.csv")))) << "the refused file is left alone";

  // The viewer shows the instance running, under the campaign's name (the system's change notice
  // has reloaded the central list of services).
  ASSERT_NE(CentralLists().SystemServices, nullptr);
  CentralLists().SystemServices->Velm_GetSystemServiceList();
  TfrmOutbCampaignViewer v;
  v.show();
  DialerRequest vq(&v);
  ASSERT_TRUE(vq("Find", QStringLiteral("Instance ID"), QString::fromStdString(done[0].instance))->UTCTableFind());
  EXPECT_EQ(vq("Get", QStringLiteral("Campaign"))->UTCTableGet(), QStringLiteral("Contacts"));
  EXPECT_EQ(vq("Get", QStringLiteral("State"))->UTCTableGet(), QStringLiteral("Active"));
  EXPECT_EQ(vq("Pause")->UTCCommand(), 0);
  EXPECT_EQ(system.sim->queries().campaign_state(done[0].instance), 2);
}

// A campaign with an error keeps "&Apply" disabled; the problem panel says why with the error's
// glyph, and both go when the campaign is complete. Without the dialer right the caption says so.
TEST_F(Campaigns, TheDialerShowsWhyApplyIsDisabled) {
  TfrmOutboundDialer w;
  w.resize(960, 640);
  w.show();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Outbound Dialer"));
  EXPECT_FALSE(w.imgError->isVisible());
  const int row = AddCampaignKeepingItsType(w);
  ASSERT_GE(row, 0);
  ASSERT_TRUE(w.Modified());
  // Nameless and without a script: an error.
  EXPECT_FALSE(w.btnApply->isEnabled());
  EXPECT_FALSE(w.pnlError->text().isEmpty());
  EXPECT_TRUE(w.imgError->isVisible());
  EXPECT_FALSE(w.imgError->pixmap().isNull());
  // Apply refused without a box of its own: the panel already says why.
  const auto boxes = SuppressedMessages().size();
  EXPECT_FALSE(w.Apply());
  EXPECT_EQ(SuppressedMessages().size(), boxes);
  w.pvgCampaigns->item(row, 2)->setText(QStringLiteral("Autumn"));
  w.Pages->SetScripts({QStringLiteral("welcome")}, {});
  w.Pages->cbAnsweredScript->setCurrentIndex(0);
  emit w.Pages->cbAnsweredScript->activated(0);
  EXPECT_TRUE(w.btnApply->isEnabled()) << w.pnlError->text().toStdString();
  EXPECT_TRUE(w.pnlError->text().isEmpty());
  EXPECT_FALSE(w.imgError->isVisible());

  // Another administrator without the right to configure the dialer.
  Globals().CurrLogUsrAdminProfile.Access[77] = aatView;
  qtvcl::MessageBus::Send(&w, VELM_ADMIN_RELOGIN);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Outbound Dialer (Read Only)"));
  EXPECT_FALSE(w.btnApply->isEnabled());
  Globals().CurrLogUsrAdminProfile.Access[77] = aatYes;
  qtvcl::MessageBus::Send(&w, VELM_ADMIN_RELOGIN);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Outbound Dialer"));
}

// A row's status glyph is that of its worst problem: a name the system keeps for itself is only a
// warning, which leaves "&Apply" on; a nameless campaign is an error.
TEST_F(Campaigns, TheRowGlyphFollowsTheWorstProblem) {
  TfrmOutboundDialer w;
  w.resize(960, 640);
  w.show();
  const int row = AddCampaignKeepingItsType(w);
  ASSERT_GE(row, 0);
  const auto glyphOf = [&w](int r) { return w.pvgCampaigns->item(r, 0)->icon().pixmap(16, 16).toImage(); };
  const QImage error = CommonGlyphIcon(cgkError).pixmap(16, 16).toImage();
  const QImage warning = CommonGlyphIcon(cgkWarning).pixmap(16, 16).toImage();
  ASSERT_NE(error, warning);
  EXPECT_EQ(glyphOf(row), error) << "nameless";
  w.Pages->SetScripts({QStringLiteral("welcome")}, {});
  w.Pages->cbAnsweredScript->setCurrentIndex(0);
  emit w.Pages->cbAnsweredScript->activated(0);
  // The name typed into its cell.
  w.activateWindow();
  w.pvgCampaigns->setFocus();
  w.pvgCampaigns->setCurrentCell(row, 2);
  QTest::keyClick(w.pvgCampaigns, Qt::Key_F2);
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
  editor->selectAll();
  QTest::keyClicks(editor, QStringLiteral("park"));
  QTest::keyClick(editor, Qt::Key_Return);
  // The delegate commits queued.
  ASSERT_TRUE(QTest::qWaitFor([&w] { return w.GetCurSystemService()->PlanName == QStringLiteral("park"); }, 10000));
  EXPECT_EQ(glyphOf(row), warning) << w.pnlError->text().toStdString();
  EXPECT_FALSE(w.pnlError->text().isEmpty());
  ASSERT_TRUE(w.btnApply->isEnabled());
  // Stored, its type can no longer change: that cell is shaded and F2 opens no editor there.
  EXPECT_EQ(w.pvgCampaigns->item(row, 3)->background().style(), Qt::NoBrush);
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  ASSERT_FALSE(w.Modified());
  int stored = -1;
  for (int r = 0; r < w.pvgCampaigns->rowCount(); ++r)
    if (w.pvgCampaigns->item(r, 2)->text() == QStringLiteral("park")) stored = r;
  ASSERT_GE(stored, 0);
  EXPECT_EQ(w.pvgCampaigns->item(stored, 3)->background().color(),
            ShadeColor(w.pvgCampaigns->palette().color(QPalette::Base), 25));
  EXPECT_EQ(w.pvgCampaigns->item(stored, 2)->background().style(), Qt::NoBrush);
  w.pvgCampaigns->setFocus();
  w.pvgCampaigns->setCurrentCell(stored, 3);
  QTest::keyClick(w.pvgCampaigns, Qt::Key_F2);
  EXPECT_EQ(qobject_cast<QComboBox*>(QApplication::focusWidget()), nullptr);
  EXPECT_EQ(w.pvgCampaigns->findChild<QComboBox*>(QStringLiteral("cbTypeSelector")), nullptr);
}

// A new name still in its cell editor when Alt+A applies (the focus stays in the editor) is the
// name stored.
TEST_F(Campaigns, ANameStillBeingTypedIsStoredByApplysKey) {
  TVelmSystemService* s = ed.AddCampaign();
  ASSERT_NE(s, nullptr);
  Valid(ed, s, QStringLiteral("Autumn"));
  ASSERT_TRUE(ed.Apply());
  TfrmOutboundDialer w;
  w.resize(960, 640);
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  ASSERT_EQ(w.pvgCampaigns->rowCount(), 1);
  w.Pages->SetScripts({QStringLiteral("welcome")}, {});  // the system itself has none
  w.Pages->cbAnsweredScript->setCurrentIndex(0);
  emit w.Pages->cbAnsweredScript->activated(0);
  ASSERT_TRUE(w.btnApply->isEnabled()) << w.pnlError->text().toStdString();
  w.pvgCampaigns->setFocus();
  w.pvgCampaigns->setCurrentCell(0, 2);
  QTest::keyClick(w.pvgCampaigns, Qt::Key_F2);
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, QStringLiteral("Spring"));
  QTest::keyClick(editor, Qt::Key_A, Qt::AltModifier);  // "&Apply"
  ASSERT_TRUE(QTest::qWaitFor([&w] { return !w.Modified(); }, 10000));
  TVelmSystemServiceList services;
  services.Velm_GetSystemServiceList();
  EXPECT_GE(services.GetServiceByPlanName(QStringLiteral("Spring")), 0);
  EXPECT_LT(services.GetServiceByPlanName(QStringLiteral("Autumn")), 0);
}

// A script added on the system after the window read the list is offered once the scripts-changed
// notice has come and the choice is opened; before the notice the list stays as read.
TEST_F(Campaigns, NewScriptsAreOfferedWhenTheChoiceOpensAfterTheNotice) {
  TfrmOutboundDialer w;
  w.resize(960, 640);
  w.show();
  ASSERT_GE(AddCampaignKeepingItsType(w), 0);
  QComboBox* scripts = w.Pages->cbAnsweredScript;
  ASSERT_TRUE(scripts->isEnabled());
  ASSERT_EQ(scripts->findText(QStringLiteral("greeting2")), -1);
  ASSERT_TRUE(system.sim->files().create_dir(17, 5, "greeting2"));  // another administrator's new script
  const auto open = [scripts] {
    QTest::mouseClick(scripts, Qt::LeftButton);
    scripts->hidePopup();
  };
  open();
  EXPECT_EQ(scripts->findText(QStringLiteral("greeting2")), -1);  // no notice yet
  qtvcl::MessageBus::Send(&w, 2381);  // VELM_AA_SCRIPTS_CHANGE
  open();
  EXPECT_GE(scripts->findText(QStringLiteral("greeting2")), 0);
}

// Escape and the close box of the common properties drop typed names only after the discard
// question; a reconnection reads the names again.
TEST_F(Campaigns, CommonPropertiesAskBeforeEscapeDropsTheNames) {
  {
    TfrmOutboundDialerCommonProps d;
    d.show();
    const auto boxes = SuppressedMessages().size();
    QTest::keyClick(&d, Qt::Key_Escape);  // nothing typed: closes without a question
    EXPECT_EQ(SuppressedMessages().size(), boxes);
    EXPECT_FALSE(d.isVisible());
  }
  TfrmOutboundDialerCommonProps d;
  d.show();
  QTest::keyClicks(d.edResults[1], QStringLiteral("Engaged"));
  ASSERT_TRUE(d.Modified());
  QTest::keyClick(d.edResults[1], Qt::Key_Escape);
  ASSERT_FALSE(SuppressedMessages().isEmpty());
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Discard Changes?"));

  TfrmOutboundDialerCommonProps other;
  other.show();
  QTest::keyClicks(other.edResults[3], QStringLiteral("Typo"));
  ASSERT_TRUE(other.Modified());
  qtvcl::MessageBus::Send(&other, VELM_ADMIN_DISPATH_RECONNECT);
  EXPECT_FALSE(other.Modified());
  EXPECT_TRUE(other.edResults[3]->text().isEmpty());
}

TEST_F(Campaigns, CommonPropertiesStoreOnlyNamedCallResults) {
  TfrmOutboundDialerCommonProps d;
  d.resize(380, 320);
  d.show();
  // The eight edits by their names, in call-result order.
  const char* const names[] = {"edAnswered",   "edBusy",          "edNoAnswer",        "edWrongNumber",
                               "edNoResource", "edConfiguration", "edSysInterruption", "edInternal"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(d.findChild<QLineEdit*>(QLatin1String(names[i])), d.edResults[i]) << names[i];
  EXPECT_FALSE(d.btnApply->isEnabled());
  d.edResults[0]->setText(QStringLiteral("  Reached "));
  d.edResults[2]->setText(QStringLiteral("No pickup"));
  d.edResults[5]->clear();
  EXPECT_EQ(d.btnCloseCancel->text(), QStringLiteral("&Cancel"));
  screenpicture::Settle(100);
  screenpicture::Compare(d.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("ODCommonProps"));
  ASSERT_TRUE(d.SaveData());
  TfrmOutboundDialerCommonProps again;
  EXPECT_EQ(again.edResults[0]->text(), QStringLiteral("Reached"));
  EXPECT_EQ(again.edResults[2]->text(), QStringLiteral("No pickup"));
  EXPECT_TRUE(again.edResults[5]->text().isEmpty());
}

}  // namespace
