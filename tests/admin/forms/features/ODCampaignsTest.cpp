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
#include "ODImportScheme.h"
#if VELM_WITH_AUTOATTENDANT
#include "AAWindows.h"
#endif
#include "CoreLogin.h"
#include "GridInput.h"
#include "PopUpMenu.h"
#include "ScreenPicture.h"
#include "WaitFor.h"
#include "grid/VedavoGrid.h"
#include <QPainter>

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
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QScrollBar>
#include "qtvcl/MdiFrame.h"
#include <QPointer>
#include <QPushButton>
#include "core/CentralLists.h"
#include "common/AdminGlyphs.h"
#include "common/DrawTools.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/WindowRegistry.h"
#include "qtvcl/DialogRunner.h"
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

// Campaign column tags.
constexpr int kTagStatus = 4, kTagName = 1, kTagType = 2, kTagCallerId = 3;

// Scrolls the grid with the arrows of its horizontal scroll bar, as a user does, until the column
// of `tag` is wholly in view (a narrow pane shows only some of the campaigns' columns).
void Reach(VelmGrid::TVedavoGrid* g, int tag) {
  const int c = g->Columns()->FindByTag(tag)->VisibleIndex();
  QScrollBar* bar = g->horizontalScrollBar();
  for (int i = 0; i < 16; ++i) {
    const bool left = c < g->LeftCol();
    if (!left && c < g->LeftCol() + g->VisibleColCount()) return;
    if (!bar->isVisible()) break;
    QTest::mouseClick(bar, Qt::LeftButton, {}, left ? QPoint(3, bar->height() / 2) : QPoint(bar->width() - 4, bar->height() / 2));
    QApplication::processEvents();
  }
  ADD_FAILURE() << "column " << tag << " cannot be scrolled into view";
}

// "Add campaign" in the dialer window, keeping the type its open type editor offers (Enter on the
// choice); the new data row, or -1 when no editor opened.
int AddCampaignKeepingItsType(TfrmOutboundDialer& w) {
  w.aAddCampaign->trigger();
  const int row = w.pvgCampaigns->DataRow();
  if (row < 0 || !w.cbTypeSelector->isVisible()) return -1;
  QTest::keyClick(w.cbTypeSelector, Qt::Key_Return);
  QApplication::processEvents();
  return row;
}

// Text typed into a cell of the current campaign's row: a click on the cell, F2, the text over
// what the editor shows, Enter.
void TypeIntoCampaignCell(TfrmOutboundDialer& w, int tag, const QString& text) {
  VelmGrid::TVedavoGrid* g = w.pvgCampaigns;
  TVelmSystemService* s = w.GetCurSystemService();
  ASSERT_NE(s, nullptr);
  Reach(g, tag);
  ASSERT_NE(grid_input::CellCenter(g, tag, s), QPoint(-1, -1));
  grid_input::Click(g, tag, s);
  if (!qobject_cast<QLineEdit*>(QApplication::focusWidget())) grid_input::Key(g, Qt::Key_F2);
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
  editor->selectAll();
  QTest::keyClicks(editor, text);
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
}

// The data row showing the campaign of that name, -1 for none.
int RowOf(TfrmOutboundDialer& w, const QString& name) {
  for (int r = 0; r < w.pvgCampaigns->DataRowCount(); ++r)
    if (w.ServiceAt(r)->PlanName == name) return r;
  return -1;
}

// The picture of a data cell as the grid drew it.
QImage CellPicture(VelmGrid::TVedavoGrid* g, int tag, VelmGrid::TRowData row) {
  Reach(g, tag);
  const QPoint c = grid_input::CellCenter(g, tag, row);
  const VelmGrid::TVedavoGridColumn* col = g->Columns()->FindByTag(tag);
  const QRect r = g->CellRect(col->VisibleIndex(), g->DataRowToGridRow(g->FindDataRow(row)));
  EXPECT_TRUE(r.contains(c));
  g->repaint();
  return g->viewport()->grab(r).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Whether the picture holds the glyph as the grid centres it in a cell: every pixel the glyph
// covers in place, allowing a pixel or two of margin.
bool ShowsGlyph(const QImage& cell, TCommonGlyphKind kind) {
  QImage glyph(cell.size(), QImage::Format_ARGB32);
  glyph.fill(Qt::transparent);
  {
    QPainter p(&glyph);
    DrawCommonGlyph(kind, p, QRect(QPoint(0, 0), cell.size()), Qt::AlignCenter);
  }
  const auto near = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) < 12 && std::abs(qGreen(a) - qGreen(b)) < 12 && std::abs(qBlue(a) - qBlue(b)) < 12;
  };
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      int covered = 0;
      bool all = true;
      for (int y = 0; all && y < glyph.height(); ++y)
        for (int x = 0; all && x < glyph.width(); ++x) {
          const QRgb g = glyph.pixel(x, y);
          if (qAlpha(g) < 250) continue;
          const QPoint at(x + dx, y + dy);
          if (!cell.rect().contains(at) || !near(cell.pixel(at), g)) all = false;
          ++covered;
        }
      if (all && covered > 0) return true;
    }
  return false;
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
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const int before = w.pvgCampaigns->DataRowCount();
  w.aAddCampaign->trigger();
  ASSERT_EQ(w.pvgCampaigns->DataRowCount(), before + 1);
  const int row = w.pvgCampaigns->DataRow();
  EXPECT_EQ(row, before);
  EXPECT_EQ(w.btnClose->text(), QStringLiteral("&Cancel"));
  EXPECT_EQ(w.lblCampaignTitle->text(), QStringLiteral("<please specify campaign name>"));
  // The new row's type editor is open: a single-instance campaign shows the auto-import section.
  QComboBox* type = w.cbTypeSelector;
  ASSERT_TRUE(type->isVisible());
  EXPECT_EQ(w.pvgCampaigns->CurrentColumn()->Tag(), kTagType);
  QTest::keyClick(type, Qt::Key_Down);  // "Multi Instance" -> "Single Instance"
  ASSERT_EQ(type->currentText(), QStringLiteral("Single Instance"));
  QTest::keyClick(type, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_FALSE(type->isVisible());
  EXPECT_EQ(int(w.GetCurSystemService()->ServiceType), kStOutbSICampaign);
  EXPECT_EQ(w.pvgCampaigns->Cells(3, row).toString(), QStringLiteral("Single Instance"));
  EXPECT_FALSE(w.Pages->grpAutoImport->isHidden());
  EXPECT_TRUE(w.Pages->edDefaultInstanceId->isHidden());
  EXPECT_FALSE(w.pnlError->text().isEmpty()) << "a nameless campaign has a problem";
  TypeIntoCampaignCell(w, kTagName, QStringLiteral("Winter"));
  EXPECT_EQ(w.GetCurSystemService()->PlanName, QStringLiteral("Winter"));
  EXPECT_EQ(w.lblCampaignTitle->text(), QStringLiteral("Winter"));
  w.Pages->SetScripts({QStringLiteral("welcome")}, {});
  w.Pages->cbAnsweredScript->setCurrentIndex(0);
  emit w.Pages->cbAnsweredScript->activated(0);
  EXPECT_TRUE(w.Validate()) << w.pnlError->text().toStdString();
  EXPECT_TRUE(w.pnlError->text().isEmpty());
  // A manager from the users' grid: a click on the user, then "&<".
  w.Pages->Tabs->setCurrentIndex(1);  // "Managers"
  ASSERT_GT(w.pvgUsers->DataRowCount(), 0);
  const QString ext = w.pvgUsers->Cells(0, 0).toString();
  EXPECT_FALSE(w.btnAddManager->isEnabled());
  grid_input::Click(w.pvgUsers, 0, w.pvgUsers->GetRowData(0));
  ASSERT_TRUE(w.btnAddManager->isEnabled());
  QTest::mouseClick(w.btnAddManager, Qt::LeftButton);
  ASSERT_EQ(w.pvgManagers->DataRowCount(), 1);
  EXPECT_EQ(w.pvgManagers->Cells(0, 0).toString(), ext);
  w.Pages->Tabs->setCurrentIndex(0);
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
  const int winter = RowOf(w, QStringLiteral("Winter"));
  ASSERT_GE(winter, 0);
  // The pop-up over the right button's row deletes that row's campaign.
  Reach(w.pvgCampaigns, kTagName);
  const QPoint at = grid_input::CellCenter(w.pvgCampaigns, kTagName, w.ServiceAt(winter));
  grid_input::Focus(w.pvgCampaigns);
  QTest::mousePress(w.pvgCampaigns->viewport(), Qt::RightButton, {}, at);
  QTest::mouseRelease(w.pvgCampaigns->viewport(), Qt::RightButton, {}, at);
  ASSERT_EQ(w.GetCurSystemService()->PlanName, QStringLiteral("Winter"));
  EXPECT_EQ(PopUpAndPick(w.pvgCampaigns->viewport(), at, QStringLiteral("Delete Campaign")),
            QStringList({QStringLiteral("Add Campaign"), QStringLiteral("Copy Campaign"), QStringLiteral("Delete Campaign")}));
  EXPECT_EQ(w.pvgCampaigns->DataRowCount(), before);
  EXPECT_EQ(RowOf(w, QStringLiteral("Winter")), -1);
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
  VelmGrid::TVedavoGrid* g = w.pvgCampaigns;
  const auto add = [&](const QString& name) {
    ASSERT_GE(AddCampaignKeepingItsType(w), 0);
    ASSERT_EQ(w.GetCurSystemService(), w.ServiceAt(g->DataRow()));
    TypeIntoCampaignCell(w, kTagName, name);
    EXPECT_EQ(w.GetCurSystemService()->PlanName, name);
  };
  const auto names = [&] {
    QStringList r;
    for (int i = 0; i < g->DataRowCount(); ++i)
      if (w.ServiceAt(i)->PlanName.startsWith(QLatin1String("Z-"))) r << w.ServiceAt(i)->PlanName;
    return r.join(QLatin1Char(' '));
  };
  add(QStringLiteral("Z-b"));
  add(QStringLiteral("Z-c"));
  add(QStringLiteral("Z-a"));
  EXPECT_EQ(names(), QStringLiteral("Z-b Z-c Z-a"));  // the system's order until a header is clicked
  const auto clickHeader = [&](int tag) {
    Reach(g, tag);
    grid_input::Focus(g);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(g->Columns()->FindByTag(tag)->VisibleIndex(), 0).center());
    QApplication::processEvents();
  };
  clickHeader(kTagName);
  EXPECT_EQ(names(), QStringLiteral("Z-a Z-b Z-c"));
  clickHeader(kTagName);
  EXPECT_EQ(names(), QStringLiteral("Z-c Z-b Z-a"));
  clickHeader(kTagName);
  ASSERT_EQ(names(), QStringLiteral("Z-a Z-b Z-c"));
  // The status column does not sort.
  clickHeader(kTagStatus);
  ASSERT_EQ(names(), QStringLiteral("Z-a Z-b Z-c"));
  // The row of "Z-b" edits and titles "Z-b"; a rename moves it and it stays current.
  const int row = RowOf(w, QStringLiteral("Z-b"));
  ASSERT_GE(row, 0);
  Reach(g, kTagName);
  grid_input::Click(g, kTagName, w.ServiceAt(row));
  EXPECT_EQ(w.lblCampaignTitle->text(), QStringLiteral("Z-b"));
  TypeIntoCampaignCell(w, kTagCallerId, QStringLiteral("555"));
  TypeIntoCampaignCell(w, kTagName, QStringLiteral("Z-d"));
  EXPECT_EQ(names(), QStringLiteral("Z-a Z-c Z-d"));
  ASSERT_NE(w.GetCurSystemService(), nullptr);
  EXPECT_EQ(w.GetCurSystemService()->PlanName, QStringLiteral("Z-d"));
  EXPECT_EQ(w.GetCurSystemService()->CallerId, QStringLiteral("555"));
  EXPECT_EQ(w.lblCampaignTitle->text(), QStringLiteral("Z-d"));
  // Names and caller ids keep their first 31 characters.
  TypeIntoCampaignCell(w, kTagCallerId, QString(40, QLatin1Char('7')));
  EXPECT_EQ(w.GetCurSystemService()->CallerId, QString(31, QLatin1Char('7')));
  // Delete removes the current row's campaign, not the one at its place in the system's order.
  Reach(g, kTagName);
  grid_input::Click(g, kTagName, w.ServiceAt(RowOf(w, QStringLiteral("Z-a"))));
  ASSERT_EQ(w.GetCurSystemService()->PlanName, QStringLiteral("Z-a"));
  w.aDeleteCampaign->trigger();
  EXPECT_EQ(names(), QStringLiteral("Z-c Z-d"));
}

// The managers' grids as the user reaches them: a double click on a user makes them a manager, a
// double click on a manager gives them back; "Copy Campaign" of the pop-up copies the current
// campaign with its managers and opens the copy's name editor.
TEST_F(Campaigns, ManagersMoveByDoubleClicksAndACopyEditsItsName) {
  TfrmOutboundDialer w;
  w.resize(960, 640);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  ASSERT_GE(AddCampaignKeepingItsType(w), 0);
  TypeIntoCampaignCell(w, kTagName, QStringLiteral("Ops"));
  w.Pages->Tabs->setCurrentIndex(1);  // "Managers"
  const int users = w.pvgUsers->DataRowCount();
  ASSERT_GT(users, 0);
  ASSERT_EQ(w.pvgManagers->DataRowCount(), 0);
  EXPECT_FALSE(w.btnRemoveManager->isEnabled());
  const QString ext = w.pvgUsers->Cells(0, 0).toString();
  grid_input::Focus(w.pvgUsers);
  QTest::mouseDClick(w.pvgUsers->viewport(), Qt::LeftButton, {}, grid_input::CellCenter(w.pvgUsers, 1, w.pvgUsers->GetRowData(0)));
  QApplication::processEvents();
  ASSERT_EQ(w.pvgManagers->DataRowCount(), 1);
  EXPECT_EQ(w.pvgManagers->Cells(0, 0).toString(), ext);
  EXPECT_EQ(w.pvgUsers->DataRowCount(), users - 1);
  EXPECT_TRUE(w.btnRemoveManager->isEnabled());
  EXPECT_TRUE(w.Modified());

  // The copy keeps the manager; its name editor is open with the source's name and "-Copy".
  TVelmSystemService* source = w.GetCurSystemService();
  Reach(w.pvgCampaigns, kTagName);
  const QPoint at = grid_input::CellCenter(w.pvgCampaigns, kTagName, source);
  grid_input::Focus(w.pvgCampaigns);
  PopUpAndPick(w.pvgCampaigns->viewport(), at, QStringLiteral("Copy Campaign"));
  TVelmSystemService* copy = w.GetCurSystemService();
  ASSERT_NE(copy, source);
  ASSERT_TRUE(w.edNameEditor->isVisible());
  EXPECT_EQ(w.edNameEditor->text(), QStringLiteral("Ops-Copy"));
  QTest::keyClick(w.edNameEditor, Qt::Key_Return);
  EXPECT_EQ(copy->PlanName, QStringLiteral("Ops-Copy"));
  ASSERT_EQ(w.pvgManagers->DataRowCount(), 1);
  EXPECT_EQ(w.pvgManagers->Cells(0, 0).toString(), ext);

  // A double click on the copy's manager gives them back to the users.
  grid_input::Focus(w.pvgManagers);
  QTest::mouseDClick(w.pvgManagers->viewport(), Qt::LeftButton, {}, grid_input::CellCenter(w.pvgManagers, 0, w.pvgManagers->GetRowData(0)));
  QApplication::processEvents();
  EXPECT_EQ(w.pvgManagers->DataRowCount(), 0);
  EXPECT_EQ(w.pvgUsers->DataRowCount(), users);
  EXPECT_FALSE(w.btnRemoveManager->isEnabled());
  // The source keeps its own.
  w.SelectCampaign(RowOf(w, QStringLiteral("Ops")));
  EXPECT_EQ(w.pvgManagers->DataRowCount(), 1);
}

// A campaign has at most 16 managers: "&<" takes the users selected with Shift and Ctrl clicks
// only while they fit.
TEST_F(Campaigns, TheSelectedUsersBecomeManagersOnlyWhileSixteenAreNotPassed) {
  for (int ext = 502; ext <= 518; ++ext)
    other_admin(system.sim->datamanager(), Sim_DataManager::kAdd, Sim_DataManager::kUser,
                user_row(std::to_string(ext), "user" + std::to_string(ext)));
  CentralLists().VelmUsers->Velm_GetUserList();
  TfrmOutboundDialer w;
  w.resize(960, 720);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  ASSERT_GE(AddCampaignKeepingItsType(w), 0);
  w.Pages->Tabs->setCurrentIndex(1);  // "Managers"
  VelmGrid::TVedavoGrid* users = w.pvgUsers;
  ASSERT_GE(users->DataRowCount(), 18);
  const auto user = [users](int row) { return users->GetRowData(row); };
  grid_input::Click(users, 0, user(0));
  grid_input::Click(users, 0, user(14), Qt::ShiftModifier);
  ASSERT_EQ(users->CountSelected(), 15);
  ASSERT_TRUE(w.btnAddManager->isEnabled());
  QTest::mouseClick(w.btnAddManager, Qt::LeftButton);
  ASSERT_EQ(w.pvgManagers->DataRowCount(), 15);

  grid_input::Click(users, 0, user(0));
  grid_input::Click(users, 0, user(1), Qt::ControlModifier);
  ASSERT_EQ(users->CountSelected(), 2);
  EXPECT_FALSE(w.btnAddManager->isEnabled()) << "15 and 2 make 17";
  grid_input::Click(users, 0, user(1), Qt::ControlModifier);
  ASSERT_EQ(users->CountSelected(), 1);
  ASSERT_TRUE(w.btnAddManager->isEnabled());
  QTest::mouseClick(w.btnAddManager, Qt::LeftButton);
  ASSERT_EQ(w.pvgManagers->DataRowCount(), 16);
  grid_input::Click(users, 0, user(0));
  EXPECT_FALSE(w.btnAddManager->isEnabled());
  QTest::mouseDClick(users->viewport(), Qt::LeftButton, {}, grid_input::CellCenter(users, 0, user(0)));
  QApplication::processEvents();
  EXPECT_EQ(w.pvgManagers->DataRowCount(), 16) << "a double click adds no seventeenth";
}

// "&Apply" leaves the window showing what the system holds: a new campaign stays in the grid, a
// deleted one does not come back, and a later Apply of another change keeps the new one stored.
TEST_F(Campaigns, TheDialersApplyKeepsNewAndDeletedCampaignsAsStored) {
  const auto rowOf = [](TfrmOutboundDialer& w, const QString& name) { return RowOf(w, name); };
  const auto storedHas = [](const QString& name) {
    TVelmSystemServiceList services;
    services.Velm_GetSystemServiceList();
    return services.GetServiceByPlanName(name) >= 0;
  };
  TfrmOutboundDialer w;
  w.resize(960, 640);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const int before = w.pvgCampaigns->DataRowCount();
  const auto add = [&](const QString& name) {
    const int row = AddCampaignKeepingItsType(w);
    ASSERT_GE(row, 0);
    TypeIntoCampaignCell(w, kTagName, name);
    w.Pages->SetScripts({QStringLiteral("welcome")}, {});
    w.Pages->cbAnsweredScript->setCurrentIndex(0);
    emit w.Pages->cbAnsweredScript->activated(0);
  };
  add(QStringLiteral("Winter"));
  ASSERT_TRUE(w.btnApply->isEnabled()) << w.pnlError->text().toStdString();
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(w.Modified());
  ASSERT_EQ(w.pvgCampaigns->DataRowCount(), before + 1);
  ASSERT_GE(rowOf(w, QStringLiteral("Winter")), 0);
  EXPECT_TRUE(storedHas(QStringLiteral("Winter")));

  // A second campaign applied from the same window leaves the first one stored.
  add(QStringLiteral("Spring"));
  ASSERT_TRUE(w.btnApply->isEnabled()) << w.pnlError->text().toStdString();
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(w.pvgCampaigns->DataRowCount(), before + 2);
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
  EXPECT_EQ(w.pvgCampaigns->DataRowCount(), before + 1);
  EXPECT_FALSE(storedHas(QStringLiteral("Winter")));
  EXPECT_TRUE(storedHas(QStringLiteral("Spring")));
}

TEST_F(Campaigns, TheDialerKeepsItsGridsColumnsAndSorting) {
  const auto clickHeader = [](VelmGrid::TVedavoGrid* g, int tag) {
    grid_input::Focus(g);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(g->Columns()->FindByTag(tag)->VisibleIndex(), 0).center());
    QApplication::processEvents();
  };
  {
    TfrmOutboundDialer w;
    w.resize(960, 640);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.pvgCampaigns->Columns()->FindByTag(kTagCallerId)->SetWidth(97);
    w.pvgUsers->Columns()->FindByTag(0)->SetWidth(61);
    w.Pages->Tabs->setCurrentIndex(1);  // "Managers"
    clickHeader(w.pvgUsers, 1);
    clickHeader(w.pvgUsers, 1);  // "Name", descending
    ASSERT_TRUE(w.pvgUsers->Columns()->FindByTag(1)->SortDescending);
    w.close();  // closing keeps the states
  }
  TfrmOutboundDialer back;
  back.resize(960, 640);
  back.show();
  EXPECT_EQ(back.pvgCampaigns->Columns()->FindByTag(kTagCallerId)->Width(), 97);
  EXPECT_EQ(back.pvgUsers->Columns()->FindByTag(0)->Width(), 61);
  EXPECT_TRUE(back.pvgUsers->IsSorted());
  EXPECT_EQ(back.pvgUsers->Columns()->FindByTag(1)->SortOrder, 0);
  EXPECT_TRUE(back.pvgUsers->Columns()->FindByTag(1)->SortDescending);
  // A reload after a reconnection keeps what the administrator set since.
  back.pvgManagers->Columns()->FindByTag(0)->SetWidth(73);
  qtvcl::MessageBus::Send(&back, VELM_ADMIN_DISPATH_RECONNECT);
  EXPECT_EQ(back.pvgManagers->Columns()->FindByTag(0)->Width(), 73);
  EXPECT_EQ(back.pvgCampaigns->Columns()->FindByTag(kTagCallerId)->Width(), 97);
}

// The columns as the administrator left them survive "&Apply" and "&Cancel": a border dragged
// wider and a sort by a header click stay, whatever the last close stored.
TEST_F(Campaigns, TheDialersApplyKeepsTheColumnsAsShown) {
  for (const char* name : {"Winter", "Autumn"}) {
    TVelmSystemService* s = ed.AddCampaign();
    ASSERT_NE(s, nullptr);
    Valid(ed, s, QLatin1String(name));
  }
  ASSERT_TRUE(ed.Apply());
  {
    TfrmOutboundDialer first;  // its close stores the columns as they were
    first.show();
    first.close();
  }
  TfrmOutboundDialer w;
  w.resize(1200, 640);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  VelmGrid::TVedavoGrid* g = w.pvgCampaigns;
  VelmGrid::TVedavoGridColumn* callerId = g->Columns()->FindByTag(kTagCallerId);
  const int was = callerId->Width();
  // The right border of the column's header dragged by `by` pixels.
  const auto dragBorder = [&](int by) {
    const QRect header = g->CellRect(callerId->VisibleIndex(), 0);
    ASSERT_LE(header.right(), g->viewport()->width());
    const QPoint edge(header.right() + 1, header.center().y());
    grid_input::Focus(g);
    QTest::mousePress(g->viewport(), Qt::LeftButton, {}, edge);
    QTest::mouseMove(g->viewport(), edge + QPoint(by, 0));
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, edge + QPoint(by, 0));
  };
  dragBorder(30);
  ASSERT_EQ(callerId->Width(), was + 30);
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(g->Columns()->FindByTag(kTagName)->VisibleIndex(), 0).center());
  ASSERT_TRUE(g->IsSorted());
  ASSERT_EQ(g->Columns()->FindByTag(kTagName)->SortOrder, 0);

  grid_input::Click(g, kTagName, w.ServiceAt(0));
  TypeIntoCampaignCell(w, kTagCallerId, QStringLiteral("4085550100"));
  w.Pages->SetScripts({QStringLiteral("welcome")}, {});
  w.Pages->cbAnsweredScript->setCurrentIndex(0);
  emit w.Pages->cbAnsweredScript->activated(0);
  ASSERT_TRUE(w.btnApply->isEnabled()) << w.pnlError->text().toStdString();
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  QApplication::processEvents();  // the system's change notice reloads the window as well
  ASSERT_FALSE(w.Modified());
  EXPECT_EQ(callerId->Width(), was + 30);
  EXPECT_TRUE(g->IsSorted());
  EXPECT_EQ(g->Columns()->FindByTag(kTagName)->SortOrder, 0);
  EXPECT_EQ(w.ServiceAt(0)->PlanName, QStringLiteral("Autumn"));

  // "&Cancel" drops a change and keeps the columns as well.
  dragBorder(-20);
  ASSERT_EQ(callerId->Width(), was + 10);
  TypeIntoCampaignCell(w, kTagCallerId, QStringLiteral("4085550199"));
  ASSERT_TRUE(w.Modified());
  ASSERT_EQ(w.btnClose->text(), QStringLiteral("&Cancel"));
  QTest::mouseClick(w.btnClose, Qt::LeftButton);  // the discard question answered Yes
  ASSERT_FALSE(w.Modified());
  EXPECT_EQ(w.GetCurSystemService()->CallerId, QStringLiteral("4085550100"));
  EXPECT_EQ(callerId->Width(), was + 10);
  EXPECT_EQ(g->Columns()->FindByTag(kTagName)->SortOrder, 0);
}

// The window fits a 1024-wide screen: in the area of a main window of that width it opens inside
// the area and may shrink to it; the campaigns' columns that do not fit their pane scroll into
// view with the grid's scroll bar, and a click on a header so reached sorts by it.
TEST_F(Campaigns, TheDialerFitsA1024WideScreenAndItsColumnsScroll) {
  for (const char* name : {"Spring", "Summer"}) {
    TVelmSystemService* s = ed.AddCampaign();
    ASSERT_NE(s, nullptr);
    Valid(ed, s, QLatin1String(name));
    s->CallerId = QLatin1String(name) == QLatin1String("Spring") ? QStringLiteral("2") : QStringLiteral("1");
  }
  ASSERT_TRUE(ed.Apply());
  QMainWindow main;
  auto* area = new QMdiArea;
  main.setCentralWidget(area);
  main.resize(1024, 740);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  qtvcl::MdiFrame::SetFrame(area);
  struct Unset {
    ~Unset() { qtvcl::MdiFrame::SetFrame(nullptr); }
  } unset;
  auto* w = new TfrmOutboundDialer;
  QMdiSubWindow* sub = qtvcl::MdiFrame::AddChild(w);
  ASSERT_NE(sub, nullptr);
  QApplication::processEvents();
  const int room = area->viewport()->width();
  EXPECT_LE(sub->minimumSizeHint().width(), room);
  EXPECT_LE(sub->width(), room);
  EXPECT_LE(w->minimumSizeHint().width(), room);

  VelmGrid::TVedavoGrid* g = w->pvgCampaigns;
  VelmGrid::TVedavoGridColumn* callerId = g->Columns()->FindByTag(kTagCallerId);
  const auto inView = [&] {
    const int c = callerId->VisibleIndex();
    return c >= g->LeftCol() && c < g->LeftCol() + g->VisibleColCount();
  };
  QScrollBar* bar = g->horizontalScrollBar();
  for (int i = 0; i < 8 && !inView(); ++i) {
    ASSERT_TRUE(bar->isVisible()) << "a column out of view and no way to reach it";
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 4, bar->height() / 2));  // its right arrow
    QApplication::processEvents();
  }
  ASSERT_TRUE(inView());
  grid_input::Focus(g);
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(callerId->VisibleIndex(), 0).center());
  QApplication::processEvents();
  EXPECT_TRUE(g->IsSorted());
  EXPECT_EQ(callerId->SortOrder, 0);
  ASSERT_GE(g->DataRowCount(), 2);
  EXPECT_EQ(w->ServiceAt(0)->PlanName, QStringLiteral("Summer"));
  EXPECT_EQ(w->ServiceAt(1)->PlanName, QStringLiteral("Spring"));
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
  TypeIntoCampaignCell(w, kTagName, QStringLiteral("Contacts"));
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
  TypeIntoCampaignCell(w, kTagName, QStringLiteral("Autumn"));
  w.Pages->SetScripts({QStringLiteral("welcome")}, {});
  w.Pages->cbAnsweredScript->setCurrentIndex(0);
  emit w.Pages->cbAnsweredScript->activated(0);
  EXPECT_TRUE(w.btnApply->isEnabled()) << w.pnlError->text().toStdString();
  EXPECT_TRUE(w.pnlError->text().isEmpty());
  EXPECT_FALSE(w.imgError->isVisible());

  // Another administrator without the right to configure the dialer.
  Globals().CurrLogUsrAdminProfile.Rights[77] = aatView;
  qtvcl::MessageBus::Send(&w, VELM_ADMIN_RELOGIN);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Outbound Dialer (Read Only)"));
  EXPECT_FALSE(w.btnApply->isEnabled());
  Globals().CurrLogUsrAdminProfile.Rights[77] = aatYes;
  qtvcl::MessageBus::Send(&w, VELM_ADMIN_RELOGIN);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Outbound Dialer"));
}

// A row's status glyph is that of its worst problem: a name the system keeps for itself is only a
// warning, which leaves "&Apply" on; a nameless campaign is an error. A stored campaign's type cell
// is read only, shaded and opens no editor.
TEST_F(Campaigns, TheRowGlyphFollowsTheWorstProblem) {
  TfrmOutboundDialer w;
  w.resize(960, 640);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  VelmGrid::TVedavoGrid* g = w.pvgCampaigns;
  const int row = AddCampaignKeepingItsType(w);
  ASSERT_GE(row, 0);
  TVelmSystemService* s = w.ServiceAt(row);
  EXPECT_TRUE(ShowsGlyph(CellPicture(g, kTagStatus, s), cgkError)) << "nameless";
  EXPECT_FALSE(ShowsGlyph(CellPicture(g, kTagStatus, s), cgkWarning));
  w.Pages->SetScripts({QStringLiteral("welcome")}, {});
  w.Pages->cbAnsweredScript->setCurrentIndex(0);
  emit w.Pages->cbAnsweredScript->activated(0);
  // The name typed into its cell.
  TypeIntoCampaignCell(w, kTagName, QStringLiteral("park"));
  ASSERT_EQ(w.GetCurSystemService()->PlanName, QStringLiteral("park"));
  EXPECT_TRUE(ShowsGlyph(CellPicture(g, kTagStatus, s), cgkWarning)) << w.pnlError->text().toStdString();
  EXPECT_FALSE(ShowsGlyph(CellPicture(g, kTagStatus, s), cgkError));
  EXPECT_FALSE(w.pnlError->text().isEmpty());
  ASSERT_TRUE(w.btnApply->isEnabled());
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  ASSERT_FALSE(w.Modified());
  QApplication::processEvents();  // the system's change notice reloads the window
  const int stored = RowOf(w, QStringLiteral("park"));
  ASSERT_GE(stored, 0);
  s = w.ServiceAt(stored);
  // Stored, the row's type cell is shaded (seen with another row current, out of the selection).
  ASSERT_GE(AddCampaignKeepingItsType(w), 0);
  ASSERT_NE(w.GetCurSystemService(), s);
  const QColor shaded = ShadeColor(QColor::fromRgb(g->Color()), 25);
  const auto corner = [&](TVelmSystemService* x, int tag) {
    const QImage p = CellPicture(g, tag, x);
    return QColor(p.pixel(p.width() - 4, 4));
  };
  EXPECT_EQ(corner(s, kTagType), shaded);
  EXPECT_NE(corner(s, kTagName), shaded);
  Reach(g, kTagType);
  grid_input::Click(g, kTagType, s);
  grid_input::Key(g, Qt::Key_F2);
  EXPECT_FALSE(w.cbTypeSelector->isVisible());
  EXPECT_EQ(qobject_cast<QComboBox*>(QApplication::focusWidget()), nullptr);
}

// The "Enabled" box (hidden in the window's layout; shown here): clearing it on an enabled campaign
// asks first, setting it does not; the wrapper finds campaigns by a column's caption.
TEST_F(Campaigns, DisablingACampaignAsksFirstAndTheWrapperFindsRows) {
  for (const char* name : {"Spring", "Summer"}) {
    TVelmSystemService* s = ed.AddCampaign();
    ASSERT_NE(s, nullptr);
    Valid(ed, s, QLatin1String(name));
  }
  ASSERT_TRUE(ed.Apply());
  TfrmOutboundDialer w;
  w.resize(960, 640);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  VelmGrid::TVedavoGrid* g = w.pvgCampaigns;
  DialerRequest q(&w);
  ASSERT_TRUE(q("", QStringLiteral("Name"), QStringLiteral("Summer"))->UTCTableFind());
  EXPECT_EQ(w.GetCurSystemService()->PlanName, QStringLiteral("Summer"));
  EXPECT_EQ(w.lblCampaignTitle->text(), QStringLiteral("Summer"));
  EXPECT_FALSE(q("", QStringLiteral("Name"), QStringLiteral("Autumn"))->UTCTableFind());
  EXPECT_FALSE(q("", QStringLiteral("Colour"), QStringLiteral("Summer"))->UTCTableFind());
  ASSERT_TRUE(q("", QStringLiteral("Name"), QStringLiteral("Spring"))->UTCTableFind());
  TVelmSystemService* spring = w.GetCurSystemService();
  ASSERT_EQ(spring->PlanName, QStringLiteral("Spring"));
  g->Columns()->FindByTag(0)->SetVisible(true);
  ASSERT_TRUE(spring->Enabled);
  const auto boxes = SuppressedMessages().size();
  Reach(g, 0);
  grid_input::Click(g, 0, spring);  // answered Yes
  ASSERT_EQ(SuppressedMessages().size(), boxes + 1);
  EXPECT_EQ(SuppressedMessages().last(),
            QStringLiteral("Disabling of a campaign will lead to forced deletion of all campaign instances. Do you want to proceed?"));
  EXPECT_EQ(SuppressedMessageCaptions().last(), QStringLiteral("Disabling campaign warning"));
  EXPECT_FALSE(spring->Enabled);
  EXPECT_TRUE(w.Modified());
  grid_input::Key(g, Qt::Key_Space);  // enabling again asks nothing
  EXPECT_TRUE(spring->Enabled);
  EXPECT_EQ(SuppressedMessages().size(), boxes + 1);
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
  ASSERT_EQ(w.pvgCampaigns->DataRowCount(), 1);
  w.Pages->SetScripts({QStringLiteral("welcome")}, {});  // the system itself has none
  w.Pages->cbAnsweredScript->setCurrentIndex(0);
  emit w.Pages->cbAnsweredScript->activated(0);
  ASSERT_TRUE(w.btnApply->isEnabled()) << w.pnlError->text().toStdString();
  Reach(w.pvgCampaigns, kTagName);
  grid_input::Click(w.pvgCampaigns, kTagName, w.ServiceAt(0));
  if (!qobject_cast<QLineEdit*>(QApplication::focusWidget())) grid_input::Key(w.pvgCampaigns, Qt::Key_F2);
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

// Another administrator's change of the system services while the window has unsaved changes:
// the program's own change notice brings the warning and the edit is discarded. A reload notice
// (lParam 1) changes nothing; a change notice of this program's own store (lParam 0) warns too.
TEST_F(Campaigns, AnotherAdministratorsServiceChangeWarnsAndDiscardsTheEdits) {
  TVelmSystemService* s = ed.AddCampaign();
  ASSERT_NE(s, nullptr);
  Valid(ed, s, QStringLiteral("Harvest"));
  ASSERT_TRUE(ed.Apply());
  TfrmOutboundDialer w;
  w.resize(960, 640);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const int row = RowOf(w, QStringLiteral("Harvest"));
  ASSERT_GE(row, 0);
  w.SelectCampaign(row);
  const QString warning =
      QStringLiteral("Changes in System Services detected. All unsaved changes in Outbound Campaigns window will be lost!");
  const auto edit = [&w] {
    TypeIntoCampaignCell(w, kTagCallerId, QStringLiteral("4085550142"));
    ASSERT_TRUE(w.Modified());
  };
  const auto warnings = [&warning] { return SuppressedMessages().count(warning); };

  edit();
  const qsizetype before = warnings();
  Sim_DataManager::Row service;
  {
    TVelmSystemService op;
    op.ServiceType = stPageServer;
    op.PlanName = QStringLiteral("Night paging");
    op.Extension = QStringLiteral("601");
    op.PlanID = NullDB_ID;
    SystemService r;
    op.InitStructure(r);
    service.key1 = "Night paging";
    service.key2 = "601";
    service.value = sim_xdr_encode(&xdr_SystemService, &r);
    TVelmSystemService::FreeStructure(r);
  }
  ASSERT_GT(other_admin(system.sim->datamanager(), Sim_DataManager::kAdd, Sim_DataManager::kSystemService, service), 0);
  ASSERT_TRUE(WaitUntil([&w] { return !w.Modified(); }, 10000)) << "the change notice never reached the window";
  EXPECT_EQ(warnings(), before + 1);
  ASSERT_GE(RowOf(w, QStringLiteral("Harvest")), 0);
  EXPECT_NE(w.ServiceAt(RowOf(w, QStringLiteral("Harvest")))->CallerId, QStringLiteral("4085550142")) << "the edit is discarded";

  edit();
  NotifyAllForms(VELM_SYSTEM_SERVICE_CHANGE, 0, 1);  // the global list was only reloaded
  QCoreApplication::sendPostedEvents();
  QApplication::processEvents();
  EXPECT_TRUE(w.Modified());
  EXPECT_EQ(warnings(), before + 1);
  NotifyAllForms(VELM_SYSTEM_SERVICE_CHANGE, 0, 0);
  QCoreApplication::sendPostedEvents();
  QApplication::processEvents();
  EXPECT_FALSE(w.Modified());
  EXPECT_EQ(warnings(), before + 2);
}

// "Reload script list" reads the system's scripts again, keeping the choice; "Scripts..." opens
// the auto-attendant scripts window as a child of the main window's frame.
TEST_F(Campaigns, TheScriptButtonsReloadTheListAndOpenTheScriptsWindow) {
#if VELM_WITH_AUTOATTENDANT
  RegisterAutoAttendantWindows();  // what the program's start-up does for the area it links
#else
  GTEST_SKIP() << "the auto-attendant area is not built";
#endif
  QMainWindow main;
  auto* area = new QMdiArea;
  main.setCentralWidget(area);
  main.resize(1200, 800);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  qtvcl::MdiFrame::SetFrame(area);
  struct Unset {
    ~Unset() { qtvcl::MdiFrame::SetFrame(nullptr); }
  } unset;
  ASSERT_TRUE(system.sim->files().create_dir(17, 6, "greeting"));
  auto* w = new TfrmOutboundDialer;
  ASSERT_NE(qtvcl::MdiFrame::AddChild(w), nullptr);
  QApplication::processEvents();
  ASSERT_GE(AddCampaignKeepingItsType(*w), 0);
  QComboBox* scripts = w->Pages->cbAnsweredScript;
  const int welcome = scripts->findText(QStringLiteral("greeting"));
  ASSERT_GE(welcome, 0);
  scripts->setCurrentIndex(welcome);
  emit scripts->activated(welcome);
  ASSERT_EQ(scripts->findText(QStringLiteral("promo")), -1);
  ASSERT_TRUE(system.sim->files().create_dir(17, 5, "promo"));  // a user script made since
  QTest::mouseClick(w->Pages->btnRefreshVelmFiles, Qt::LeftButton);
  const int promo = scripts->findText(QStringLiteral("promo"));
  ASSERT_GE(promo, 0) << "Reload script list";
  EXPECT_EQ(scripts->itemData(promo).toInt(), 5) << "a user script";
  EXPECT_EQ(scripts->currentText(), QStringLiteral("greeting")) << "the choice kept";
  EXPECT_EQ(w->Pages->btnRefreshVelmFiles->toolTip(), QStringLiteral("Reload script list"));

  EXPECT_EQ(w->Pages->btnScripts->text(), QStringLiteral("Scripts..."));
  QTest::mouseClick(w->Pages->btnScripts, Qt::LeftButton);
  QApplication::processEvents();
  QWidget* manager = qtvcl::MdiFrame::Find("TfrmProjectMgr");
  ASSERT_NE(manager, nullptr);
  auto* sub = qobject_cast<QMdiSubWindow*>(manager->parentWidget());
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->mdiArea(), area);
  // Pressed again, the open window comes to the front; no second one.
  QTest::mouseClick(w->Pages->btnScripts, Qt::LeftButton);
  QApplication::processEvents();
  int managers = 0;
  for (QWidget* c : qtvcl::MdiFrame::Children()) managers += c->inherits("TfrmProjectMgr") ? 1 : 0;
  EXPECT_EQ(managers, 1);
  EXPECT_EQ(area->activeSubWindow(), sub);
  for (QMdiSubWindow* c : area->subWindowList()) c->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

constexpr std::uint32_t kLanguageInstalled = 2335;  // VELM_LANGUAGE_INSTALLED

// An installed language pack refills the language choice and keeps the chosen language; a list
// the library cannot read leaves the list and the choice as they were.
TEST_F(Campaigns, AnInstalledLanguageRefillsTheChoiceKeepingTheLanguage) {
  TVelmSystemService* s = ed.AddCampaign();
  ASSERT_NE(s, nullptr);
  Valid(ed, s, QStringLiteral("Lingua"));
  ASSERT_TRUE(ed.Apply());
  TfrmOutboundDialer w;
  w.resize(960, 640);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.SelectCampaign(RowOf(w, QStringLiteral("Lingua")));
  QComboBox* languages = w.Pages->cbLanguage;
  const int german = languages->findData(2);
  ASSERT_GE(german, 0);
  languages->setFocus();
  while (languages->currentIndex() != german) QTest::keyClick(languages, languages->currentIndex() < german ? Qt::Key_Down : Qt::Key_Up);
  ASSERT_EQ(languages->currentData().toInt(), 2);
  ASSERT_TRUE(w.Modified());
  system.sim->queries().add_tts_language(3, "fr-FR", "French");
  NotifyAllForms(kLanguageInstalled, 0, 0);
  QCoreApplication::sendPostedEvents();
  QApplication::processEvents();
  EXPECT_GE(languages->findData(3), 0) << "the new language is offered";
  EXPECT_EQ(languages->currentData().toInt(), 2);
  EXPECT_EQ(languages->findData(1000), languages->count() - 1) << "SYSTEM LANGUAGE last";

  const int count = languages->count();
  const qsizetype before = SuppressedMessages().size();
  ASSERT_TRUE(system.sim->configure("faults", "error:0x0001000c=3"));  // GetLanguageList
  NotifyAllForms(kLanguageInstalled, 0, 0);
  QCoreApplication::sendPostedEvents();
  QApplication::processEvents();
  ASSERT_TRUE(system.sim->configure("faults", ""));
  // The failed call broke the connection: its own handling reports that, the window adds no box.
  EXPECT_EQ(SuppressedMessages().size(), before);
  EXPECT_EQ(languages->count(), count) << "the list as it was";
  EXPECT_EQ(languages->currentData().toInt(), 2);
  EXPECT_EQ(w.Editor().CampaignOf(w.GetCurSystemService())->callProcessing->onAnswered->language, 2);
  DiscardConfirmed();
}

// A read-only window opens an import schema by its row's double click as a read-only dialog:
// its title says so, OK is off and nothing is written back.
TEST_F(Campaigns, AReadOnlyWindowShowsTheSchemaReadOnly) {
  TVelmSystemService* s = ed.AddCampaign();
  ASSERT_NE(s, nullptr);
  Valid(ed, s, QStringLiteral("Viewable"));
  KDB_Occ::TCampaign* c = ed.CampaignOf(s);
  auto* schema = new KDB_Occ::TImportConversion(c);
  schema->name = QStringLiteral("Leads");
  schema->mincnrlen = 1;
  schema->maxcnrlen = 32;
  schema->coltype = KDB_Occ::EColumnMatchType::cmt_occ_name;
  c->imports->Add(schema);
  c->defaultImportSchemaName = QStringLiteral("Leads");
  ASSERT_TRUE(ed.Apply());
  Globals().CurrLogUsrAdminProfile.Rights[77] = aatView;
  struct Restore {
    ~Restore() { Globals().CurrLogUsrAdminProfile.Rights[77] = aatYes; }
  } restore;
  TfrmOutboundDialer w;
  w.resize(960, 900);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Outbound Dialer (Read Only)"));
  w.SelectCampaign(RowOf(w, QStringLiteral("Viewable")));
  w.Pages->Tabs->setCurrentWidget(w.Pages->pageContacts);
  QApplication::processEvents();
  VelmGrid::TVedavoGrid* grid = w.Pages->pvgImportSchemas;
  ASSERT_EQ(grid->DataRowCount(), 1);
  for (QWidget* p = grid->parentWidget(); p; p = p->parentWidget())
    if (auto* scroll = qobject_cast<QScrollArea*>(p)) scroll->ensureWidgetVisible(grid);
  QApplication::processEvents();
  QString title;
  bool okEnabled = true;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* dlg = qobject_cast<TdlgODImportScheme*>(d);
    if (!dlg) return int(mrCancel);
    title = dlg->windowTitle();
    okEnabled = dlg->btnOK->isEnabled();
    dlg->edName->setText(QStringLiteral("Changed"));
    return int(mrOk);
  });
  grid_input::Focus(grid);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid_input::CellCenter(grid, 1, grid->GetRowData(0)));
  QApplication::processEvents();
  qtvcl::DialogRunner::ClearScript();
  EXPECT_EQ(title, QStringLiteral("Leads - Import Schema - Read Only"));
  EXPECT_FALSE(okEnabled);
  EXPECT_FALSE(w.Modified());
  EXPECT_EQ(w.Editor().CampaignOf(w.GetCurSystemService())->imports->GetItem(0)->name, QStringLiteral("Leads"));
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
