// The call and protocol monitor: the bounded batch reader, packets and their columns, the filter,
// linking to global call ids on Stop, and the window following velmsim's capture (127.0.0.237).
#include <gtest/gtest.h>

#include "ServedAfterLogout.h"
#include "SIPCallMonitoring.h"
#include "SIPCallMonitoringTypes.h"
#include "IVS2Monitoring.h"

#include "core/InternMessages.h"
#include "core/Login.h"
#include "core/MessageDlg.h"
#include "core/SystemController.h"
#include "core/ConnectionLost.h"
#include "sim/Sim_Model.h"
#include "IPC_AdminConsole_Interfaces.h"

#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Monitor.h"
#include "sim/Sim_Queries.h"
#include "sim/Sim_Traffic.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "ScreenPicture.h"
#include "AssertReports.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include "grid/VelmSortedGrid.h"
#include "qtvcl/IniFile.h"
#include "common/VelmIni.h"
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QApplication>
#include <QPushButton>
#include <QLineEdit>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Host-order record images, as the library hands them over.
struct HostBatch {
  std::vector<std::uint8_t> b;
  // Copies the value's raw bytes with no padding, so the order of the calls is the record layout.
  // The type sets the width: callers name it for literals, since a plain 2 would be an int and the
  // wrong size for a 16-bit field.
  template <class T>
  void put(T v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    b.insert(b.end(), p, p + sizeof v);
  }
  void text(const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
  // The header is 28 bytes with the ports before the addresses, unlike the argument order: type at
  // 0, ports at 4 and 6, addresses at 8 and 12, time at 20, direction at 24, length at 26, text
  // from 28. The length field has 16 bits, so msg must stay below 65536 bytes for the next record
  // to be found.
  void sip(std::uint32_t src, std::uint16_t sport, std::uint32_t dst, std::uint16_t dport, std::uint16_t dir, const std::string& msg) {
    put<std::uint32_t>(2);
    put(sport);
    put(dport);
    put(src);
    put(dst);
    put<std::uint32_t>(0);
    put<std::uint32_t>(1700000000);
    put(dir);
    put<std::uint16_t>(std::uint16_t(msg.size()));
    text(msg);
  }
  // A 16-byte header: type at 0, id at 4, length at 12. The length has 32 bits here, not 16 as in
  // the other two records.
  void gcid(std::int64_t id, const std::string& callId) {
    put<std::uint32_t>(1);
    put(id);
    put<std::uint32_t>(std::uint32_t(callId.size()));
    text(callId);
  }
  // The header is 308 bytes: the URL field fills 28 to 283, the time is at 288, direction, method
  // and status are at 292, 294 and 296, and the body length at 306. ToNetwork relies on these
  // offsets, so a field added here must be added there too.
  void http(std::uint16_t dir, std::uint16_t method, std::uint16_t status, const std::string& url, const std::string& body) {
    put<std::uint32_t>(5);
    put<std::uint32_t>(1);   // tid
    put<std::uint32_t>(7);   // requestID
    put<std::int64_t>(0);    // callID
    put<std::uint32_t>(0x1a2b);  // localCallID
    put<std::uint32_t>(0x0A000001);  // local_ip
    std::string u = url;
    // The URL field has a fixed width: a shorter URL is filled with NULs and a longer one is cut,
    // so the fields behind it keep their offsets.
    u.resize(256, '\0');
    text(u);
    put<std::uint32_t>(0);
    put<std::uint32_t>(1700000000);
    put(dir);
    put(method);
    put(status);
    put<std::uint32_t>(0);
    put<std::uint32_t>(0);
    put<std::uint16_t>(std::uint16_t(body.size()));
    text(body);
  }
};

// The same in network order, as the system sends them (velmsim's capture).
std::vector<std::uint8_t> ToNetwork(const HostBatch& h) {
  // Swap each field of the records written above; the layouts are fixed per type.
  std::vector<std::uint8_t> b = h.b;
  // Reverses n bytes in place. A field must be swapped exactly once, as a second swap would put it
  // back into host order.
  auto sw = [&b](std::size_t at, int n) { std::reverse(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + std::size_t(n))); };
  std::size_t at = 0;
  // Each pass handles one record and moves on by its header size plus its text length. Any type
  // other than 2 and 1 is taken for an HTTP record, so the input has to come from HostBatch.
  while (at + 4 <= b.size()) {
    std::uint32_t type;
    // The type is copied out before it is swapped, because the branches below compare it in host
    // order. memcpy is used since texts of odd length leave later records unaligned.
    std::memcpy(&type, &b[at], 4);
    sw(at, 4);
    if (type == 2) {
      std::uint16_t len;
      // The length is read before the swaps below turn it round; it is still needed in host order
      // to find the next record.
      std::memcpy(&len, &b[at + 26], 2);
      // Offset 16 is swapped as one field of eight bytes. On a little-endian host the record holds
      // a zero word and then the time, so the reversed field starts with the time and ends with
      // the zero word.
      for (auto [o, n] : {std::pair{4, 2}, {6, 2}, {8, 4}, {12, 4}, {16, 8}, {24, 2}, {26, 2}}) sw(at + std::size_t(o), n);
      at += 28 + len;
    } else if (type == 1) {
      std::uint32_t len;
      // The same order as above: length first, then the swaps. The Call-ID text from offset 16 is
      // bytes and stays as it is.
      std::memcpy(&len, &b[at + 12], 4);
      for (auto [o, n] : {std::pair{4, 8}, {12, 4}}) sw(at + std::size_t(o), n);
      at += 16 + len;
    } else {
      std::uint16_t len;
      std::memcpy(&len, &b[at + 306], 2);
      // The list jumps from 24 to 284 because the URL between them is text and has no byte order.
      for (auto [o, n] : {std::pair{4, 4}, {8, 4}, {12, 8}, {20, 4}, {24, 4}, {284, 8}, {292, 2}, {294, 2}, {296, 2}, {298, 4}, {302, 4}, {306, 2}})
        sw(at + std::size_t(o), n);
      at += 308 + len;
    }
  }
  return b;
}

// The Call-ID is the same text that the gcid records in these tests carry; linking a packet to its
// global call id depends on that.
const std::string kInvite =
    "INVITE sip:100@velm SIP/2.0\r\nVia: SIP/2.0/UDP 10.0.0.5\r\nCall-ID: abc-123@10.0.0.5\r\nCSeq: 1 INVITE\r\n";

}  // namespace

TEST(SipCapture, ReaderStopsAtTruncatedHeadersAndUnknownTypesAndCutsTexts) {
  HostBatch h;
  h.sip(0x0A000005, 5060, 0x0A000001, 5060, 0, kInvite);
  h.gcid(77, "abc-123@10.0.0.5");
  const auto all = ReadSip2UIBatch(h.b.data(), h.b.size());
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].Type, 2u);
  EXPECT_EQ(all[0].SrcPort, 5060);
  EXPECT_EQ(all[0].Time, 1700000000u);
  EXPECT_EQ(all[1].GCID, 77);
  // 27 bytes are one short of a SIP header, while 28 hold a complete header and give a record with
  // no text. Taking one byte off the end just shortens the last Call-ID, so both records count.
  // The last row leaves 15 of the second record's 16 header bytes, so that record is dropped.
  const struct {
    std::size_t size;
    std::size_t records;
  } cuts[] = {{0, 0}, {3, 0}, {27, 0}, {28, 1}, {40, 1}, {h.b.size() - 1, 2}, {28 + kInvite.size() + 15, 1}};
  for (const auto& c : cuts) EXPECT_EQ(ReadSip2UIBatch(h.b.data(), c.size).size(), c.records) << c.size;
  // The last text is cut to the bytes left.
  EXPECT_EQ(ReadSip2UIBatch(h.b.data(), 40)[0].Data.size(), 12);
  // Each of these types ends the reading at once: the valid SIP record that follows must not turn
  // up in the result.
  for (std::uint32_t stop : {0u, 6u, 99u}) {
    HostBatch s;
    s.put(stop);
    s.put<std::uint32_t>(0);
    s.sip(1, 1, 1, 1, 0, "x");
    EXPECT_TRUE(ReadSip2UIBatch(s.b.data(), s.b.size()).empty()) << stop;
  }
}

TEST(SipCapture, PacketsColumnsAndTheLinkToGlobalCallIds) {
  TPackets store;
  HostBatch h;
  h.sip(0x0A000005, 5060, 0x0A000001, 5062, 1, kInvite);
  h.sip(0, 0, 0x0A000001, 5060, 0, "OPTIONS sip:x SIP/2.0\r\ncall-id: lower@x\r\n");
  h.gcid(5, "abc-123@10.0.0.5");
  h.gcid(0x0102030405060708, "abc-123@10.0.0.5");  // the later record wins
  h.http(0, 1, 404, "http://apps.example:8080/menu/start.xml", "<a><b>");
  h.http(1, 1, 0, "http://apps.example/menu", "");
  // Six records are read but four packets are stored. The two gcid records make no rows; the store
  // keeps them for ProcessGCIdPackets.
  EXPECT_EQ(store.TakeBatch(h.b.data(), h.b.size()), 6);
  ASSERT_EQ(store.Count(), 4);
  auto* sip = dynamic_cast<TSIPPacket*>(store.Packets(0));
  ASSERT_TRUE(sip);
  EXPECT_EQ(sip->GetValue(QStringLiteral("Packet Source"), false), QStringLiteral("10.0.0.5:5060"));
  EXPECT_EQ(sip->GetValue(QStringLiteral("Direction"), false), QStringLiteral("Tx"));
  EXPECT_EQ(sip->GetValue(QStringLiteral("Session ID"), false), QStringLiteral("abc-123@10.0.0.5"));
  // The packet is not expanded and the full text is not asked for, so the cell shows just the
  // request line.
  EXPECT_EQ(sip->GetValue(QStringLiteral("Packet"), false), QStringLiteral("INVITE sip:100@velm SIP/2.0"));
  // A source address of 0 shows as "Unknown", with no port behind it.
  EXPECT_EQ(store.Packets(1)->GetValue(QStringLiteral("Packet Source"), false), QStringLiteral("Unknown"));
  EXPECT_EQ(store.Packets(1)->GetValue(QStringLiteral("Session ID"), false), QString());  // lower-case header
  EXPECT_EQ(sip->GetValue(QStringLiteral("Global Call ID"), false), QString());  // until Stop
  // Matches the SIP packets with the gcid records by Call-ID. Two records name this call, with the
  // ids 5 and 0x0102030405060708, and the packet must get the second.
  store.ProcessGCIdPackets();
  EXPECT_EQ(sip->GetValue(QStringLiteral("Global Call ID"), false), GCIdToStr(0x0102030405060708));
  {
    // An unknown column gives an empty text and exactly one report naming the column. The block
    // ends the life of the collector before the checks that follow.
    Assert_Reports reports;
    EXPECT_EQ(sip->GetValue(QStringLiteral("No Such Column"), false), QString());
    ASSERT_EQ(reports.reports.size(), 1u);
    EXPECT_NE(reports.reports[0].find("No Such Column"), std::string::npos) << reports.reports[0];
  }
  EXPECT_FALSE(GCIdToStr(0x0102030405060708).isEmpty());
  // Nothing is left waiting after the link, although the second SIP packet has no session ID.
  EXPECT_EQ(store.WaitingForGCID(), 0u);
  // HTTP: the summary row, then the body with a line break after each ">".
  EXPECT_EQ(store.Packets(2)->GetValue(QStringLiteral("Packet"), true),
            QStringLiteral("GET 404 Not Found /menu/start.xml \r\n<a>\r\n<b>\r\n"));
  // Host and port are taken from the URL. With direction 0 the application server is the packet's
  // source; with direction 1, as in the next packet, it is the destination.
  EXPECT_EQ(store.Packets(2)->GetValue(QStringLiteral("Packet Source"), false), QStringLiteral("apps.example:8080"));
  // An HTTP packet has no Call-ID, so its local call id stands in as eight hex digits: 0x1a2b
  // becomes "00001a2b".
  EXPECT_EQ(store.Packets(2)->GetValue(QStringLiteral("Session ID"), false), QStringLiteral("00001a2b"));
  // Status 0 belongs to the request here and shows as "REQ" where the answer shows "404 Not
  // Found". Method 1 is shown as GET in both.
  EXPECT_EQ(store.Packets(3)->GetValue(QStringLiteral("Packet"), false), QStringLiteral("GET REQ /menu"));
  EXPECT_EQ(store.Packets(3)->GetValue(QStringLiteral("Packet Destination"), false), QStringLiteral("apps.example"));
}

TEST(SipCapture, SortingComparesEachColumnByItsValuesAndKindsStayApart) {
  TSIPPacket a, b;
  // The addresses decide before the ports: a has the smaller address but the larger port and must
  // still come first by "Packet Source".
  a.SourceIPAsInt = 0x0A000002;  // 10.0.0.2
  b.SourceIPAsInt = 0xC0A80001;  // 192.168.0.1: larger unsigned, though "10..." < "192..." holds too
  a.SourcePort = 5070;
  b.SourcePort = 5060;
  a.DestIPAsInt = b.DestIPAsInt = 0x0A000001;
  a.DestinationPort = 5062;
  b.DestinationPort = 5061;
  a.Direction = 1;
  b.Direction = 0;
  // The date decides over the time of day: a is later although its clock shows 10:00 against
  // 23:00.
  a.FTimeStamp = QDateTime(QDate(2026, 1, 2), QTime(10, 0));
  b.FTimeStamp = QDateTime(QDate(2026, 1, 1), QTime(23, 0));
  // The texts differ in case alone and must compare as equal.
  a.FData = QStringLiteral("invite");
  b.FData = QStringLiteral("INVITE");
  a.FGCID = -5;  // signed: before any positive id
  b.FGCID = 7;
  // Case is ignored here too: "c" comes before "D", so a is smaller. A comparison by character
  // codes would put "abc" after "ABD".
  a.FSIPCId = QStringLiteral("abc");
  b.FSIPCId = QStringLiteral("ABD");
  const struct {
    const char* column;
    int sign;  // of a compared with b
  } cases[] = {{"Packet Source", -1}, {"Packet Destination", 1}, {"Direction", 1},   {"Time Stamp", 1},
               {"Packet", 0},         {"Global Call ID", -1},    {"Session ID", -1}, {"Packet Type", 0}};
  // Just the sign of CompareByColumn is tested, so its result is brought down to -1, 0 or 1. Each
  // pair is compared both ways round, because a sort needs opposite signs when the operands change
  // places.
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const auto& c : cases) {
    EXPECT_EQ(sign(a.CompareByColumn(b, QLatin1String(c.column))), c.sign) << c.column;
    EXPECT_EQ(sign(b.CompareByColumn(a, QLatin1String(c.column))), -c.sign) << c.column;
  }
  // The port decides between equal addresses.
  b.SourceIPAsInt = a.SourceIPAsInt;
  // With equal source addresses, port 5070 of a comes after port 5060 of b.
  EXPECT_GT(a.CompareByColumn(b, QStringLiteral("Packet Source")), 0);

  // Other kinds never read SIP fields: SIP rows come before ISDN rows, ISDN before HTTP.
  TISDNPacket isdn;
  isdn.FSource = QStringLiteral("PRI ig:1");
  THttpPacket http1, http2;
  http1.Direction = 1;
  http2.Direction = 0;
  // Between packets of different kinds the kind alone settles the order, the same way for each of
  // these columns, so a column's fields are not read from a packet that lacks them.
  for (const char* column : {"Packet Source", "Direction", "Session ID"}) {
    EXPECT_LT(a.CompareByColumn(isdn, QLatin1String(column)), 0) << column;
    EXPECT_GT(http1.CompareByColumn(isdn, QLatin1String(column)), 0) << column;
  }
  EXPECT_GT(http1.CompareByColumn(http2, QStringLiteral("Direction")), 0);
  // A packet compared with itself gives 0, as a sort requires.
  EXPECT_EQ(isdn.CompareByColumn(isdn, QStringLiteral("Packet Source")), 0);
}

TEST(SipCapture, FilterItemsAndKinds) {
  TSIPPacketFilter f;
  TSIPPacket a, b;
  a.SourceIPAsInt = 0x0A000005;
  a.SourcePort = 5060;
  b.SourceIPAsInt = 0x0A000006;
  b.SourcePort = 5070;
  // The text is split at commas, the blanks around the items are removed and empty items are
  // dropped. Items() joins what is left with a comma and a blank, so the two trailing commas are
  // gone.
  f.SetItems(pfiSourceIP, QStringLiteral("10.0.0.5, 10.0.0.6,,"));
  EXPECT_EQ(f.Items(pfiSourceIP), QStringLiteral("10.0.0.5, 10.0.0.6"));
  EXPECT_TRUE(a.IsMatchFilter(&f));
  EXPECT_TRUE(b.IsMatchFilter(&f));
  f.SetItems(pfiSourcePort, QStringLiteral("x5060"));
  EXPECT_FALSE(a.IsMatchFilter(&f));  // a port that is not a number matches nothing
  // SetItems replaces the earlier port list. A packet must now pass the address list and the port
  // list: a has a listed address but port 5060 and fails, while b passes both.
  f.SetItems(pfiSourcePort, QStringLiteral("5070"));
  EXPECT_FALSE(a.IsMatchFilter(&f));
  EXPECT_TRUE(b.IsMatchFilter(&f));

  // Three ISDN packets: an RR frame on BRI with ig 3, one on PRI with ig 12 and one without a
  // source.
  TISDNPacket rr, pri, noIg;
  rr.FMainPacket = QStringLiteral("RR sapi 0");
  rr.FSource = QStringLiteral("BRI ig:3");
  pri.FSource = QStringLiteral("PRI Ig:12 ch 1");
  TSIPPacketFilter d;
  EXPECT_FALSE(rr.IsMatchFilter(&d));  // RR frames hidden at first
  d.ShowRRMessages = true;
  EXPECT_TRUE(rr.IsMatchFilter(&d));
  d.ShowPRI = false;
  EXPECT_FALSE(pri.IsMatchFilter(&d));
  d.ShowPRI = true;
  // The number is read after "ig:" in either case and ends before " ch 1", giving 12. Without an
  // "ig:" in the source the result is -1.
  EXPECT_EQ(pri.GetIg(), 12);
  EXPECT_EQ(noIg.GetIg(), -1);
  d.SetItems(pfiISDNIg, QStringLiteral("12, none"));
  EXPECT_TRUE(pri.IsMatchFilter(&d));
  EXPECT_TRUE(noIg.IsMatchFilter(&d));  // "none" reads as -1
  // RR frames are switched on by now, so it is the list that keeps this packet out: its ig is 3
  // and the list holds 12 and -1.
  EXPECT_FALSE(rr.IsMatchFilter(&d));
  THttpPacket http;
  d.ShowHTTP = false;
  EXPECT_FALSE(http.IsMatchFilter(&d));
}

namespace {

constexpr const char* kPassword = "SipMon-Test-Pw1";

// Gives each test its own simulator and an admin session logged in to it. The simulator has to be
// up before CoreLogin, and both use kPassword.
class SipMonitorSim : public ::testing::Test {
 protected:
  void SetUp() override {
    Velmsim_Options o;
    o.address = loopback(237u);
    o.admin_password = kPassword;
    system = std::make_unique<Sim_Fixture>(o);
    InstallLibrarySystemControllerCalls();
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.237"), QStringLiteral("admin"), QLatin1String(kPassword)));
  }
  // Runs before the fixture's members are destroyed, so the connection is closed while the
  // simulator is still there to answer.
  void TearDown() override { disconnect_from_velm(); }
  std::unique_ptr<Sim_Fixture> system;
};

}  // namespace

TEST_F(SipMonitorSim, WindowFollowsTheCaptureFiltersAndLinksCallsOnStop) {
  qtvcl::IniFile ini(FullIniFileName());
  // Column settings saved by an earlier run would change the widths and positions checked below.
  // The section is erased again at the end so that this test leaves none behind either.
  ini.EraseSection(QStringLiteral("TfrmSIPCallMonitoring"));
  // Held by pointer because the window has to be destroyed in the middle of the test: that is when
  // it writes its column settings.
  auto window = std::make_unique<TfrmSIPCallMonitoring>();
  TfrmSIPCallMonitoring& w = *window;
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Call and Protocol Monitoring"));
  HostBatch h;
  h.sip(0x0A000005, 5060, 0x0A000001, 5060, 0, kInvite);
  h.gcid(0x0102030405060708, "abc-123@10.0.0.5");
  h.http(0, 1, 200, "http://apps.example/menu", "<ok/>");
  // The simulator sends what it is given, so the block must be in network order. It is queued
  // before the start, ready for the first tick.
  system->sim->queries().push_sip_block(ToNetwork(h));
  w.aStart->trigger();
  EXPECT_TRUE(system->sim->queries().sip_running());
  // The tick is called directly, so the test does not wait for a timer. The block has three
  // records but gives two rows, since the gcid record is no packet.
  w.MonitorTimerTick();
  ASSERT_EQ(w.RowCount(), 2);
  EXPECT_EQ(w.sgReceivedPackets->Cells(1, 0), QStringLiteral("SIP"));
  // The expected text is built in the PC's own zone and locale, so the check holds wherever the
  // test runs.
  const QString when = QLocale().toString(QDateTime::fromSecsSinceEpoch(1700000000).toLocalTime(), QLocale::ShortFormat);
  EXPECT_EQ(w.sgReceivedPackets->Cells(5, 0), when);
  EXPECT_EQ(w.sgReceivedPackets->Cells(5, 1), when);
  EXPECT_EQ(w.sgReceivedPackets->Cells(7, 0), QString());
  // Quick filter: HTTP off hides the HTTP row.
  w.cbQuickHTTP->click();
  EXPECT_EQ(w.RowCount(), 1);
  w.cbQuickHTTP->click();
  EXPECT_EQ(w.RowCount(), 2);
  // Stop ends the capture on the system and also links the calls: column 7, empty until now, then
  // shows the global call id.
  w.aStop->trigger();
  EXPECT_FALSE(system->sim->queries().sip_running());
  EXPECT_EQ(w.sgReceivedPackets->Cells(7, 0), GCIdToStr(0x0102030405060708));
  // The first column widened by dragging its border; the column state is kept under the
  // monitor's own class name when the window goes.
  w.resize(900, 300);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  VelmGrid::TVelmStringGrid* g = w.sgReceivedPackets;
  const QRect first = g->TStringGrid::CellRect(0, 0);
  // QRect::right() is the last pixel inside the cell, so one more lands on the border that the
  // mouse has to take hold of.
  const QPoint border(first.right() + 1, first.center().y());
  QTest::mousePress(g->viewport(), Qt::LeftButton, {}, border);
  QTest::mouseMove(g->viewport(), border + QPoint(20, 0));
  QTest::mouseMove(g->viewport(), border + QPoint(40, 0));
  QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, border + QPoint(40, 0));
  // Checked before the window goes, so that a drag that failed is not mistaken for a fault in the
  // saving.
  ASSERT_EQ(g->VisibleColumns()[0]->Width(), 100);
  // Destroying the window saves its columns. w and g point into it and must not be used after this
  // line.
  window.reset();
  // Each column is saved as its quoted title and three numbers, the last of them the width: the
  // 100 reached by dragging appears behind "#".
  EXPECT_TRUE(ini.ReadString(QStringLiteral("TfrmSIPCallMonitoring"), QStringLiteral("sgReceivedPackets_ColumnOrder"), QString())
                  .startsWith(QStringLiteral("\"#\",1,0,100,\"Packet Type\",1,0,100,")));
  ini.EraseSection(QStringLiteral("TfrmSIPCallMonitoring"));
}

// A capture tick posted while connected and served after the logout asks nothing (the server-call
// library reports no call made without a connection), shows no box and keeps the rows.
TEST_F(SipMonitorSim, ACaptureTickServedAfterTheLogoutAsksNothing) {
  TfrmSIPCallMonitoring w;
  HostBatch h;
  h.sip(0x0A000005, 5060, 0x0A000001, 5060, 0, kInvite);
  system->sim->queries().push_sip_block(ToNetwork(h));
  w.aStart->trigger();
  ASSERT_TRUE(system->sim->queries().sip_running());
  qtvcl::MessageBus::Send(&w, VELM_MONITOR_TIMER, 0, 0);  // the first tick of three reads
  ASSERT_EQ(w.RowCount(), 1);
  // One timer message in three asks the system. The first did so; these two use up the messages
  // that do not, so that the posted one would really make a server call.
  qtvcl::MessageBus::Send(&w, VELM_MONITOR_TIMER, 0, 0);
  qtvcl::MessageBus::Send(&w, VELM_MONITOR_TIMER, 0, 0);
  qtvcl::MessageBus::Post(&w, VELM_MONITOR_TIMER, 0, 0);  // the next one reads
  // The dialog record is cleared here, so that what Asked() returns below comes from the logout
  // and the tick served after it.
  qtvcl::DialogRunner::ClearScript();
  const QByteArray written = LogOutAndServePosted();
  // The library's report of a call made without a connection names this source file, so its
  // absence shows that the tick made no such call.
  EXPECT_FALSE(written.contains("src/uilib/Connection.cpp")) << written.toStdString();
  EXPECT_TRUE(qtvcl::DialogRunner::Asked().isEmpty()) << qtvcl::DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(w.RowCount(), 1);
  // Logs in again so that TearDown finds a connection to close, as after any other test.
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.237"), QStringLiteral("admin"), QLatin1String(kPassword)));
}

// "Filter..." opens the filter dialog with the window's filter; what is chosen there filters the
// rows and the quick filter follows.
TEST_F(SipMonitorSim, FilterDialogEditsTheWindowsFilter) {
  TfrmSIPCallMonitoring w;
  HostBatch h;
  h.sip(0x0A000005, 5060, 0x0A000001, 5060, 0, kInvite);
  h.sip(0x0A000006, 5070, 0x0A000001, 5060, 0, kInvite);
  h.http(0, 1, 200, "http://apps.example/menu", "<ok/>");
  system->sim->queries().push_sip_block(ToNetwork(h));
  w.aStart->trigger();
  w.MonitorTimerTick();
  ASSERT_EQ(w.RowCount(), 3);
  // Tells whether the lambda got as far as the dialog. An ASSERT inside it leaves just the lambda,
  // so the test body has to check for itself.
  bool seen = false;
  // Must be set up before aFilter is triggered: the modal dialog keeps trigger() from returning,
  // and this timer fires inside the dialog's own event loop.
  QTimer::singleShot(0, [&] {
    auto* dlg = dynamic_cast<TfrmSIPCallMonitoringFilter*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    seen = true;
    EXPECT_TRUE(dlg->cbShowSIP->isChecked());
    EXPECT_TRUE(dlg->cbShowHTTP->isChecked());
    // Nothing to show: OK is disabled; the SIP page goes with its packet type.
    for (QCheckBox* c : {dlg->cbShowSIP, dlg->cbShowISDN, dlg->cbShowHTTP})
      if (c->isChecked()) c->click();
    EXPECT_FALSE(dlg->btOK->isEnabled());
    EXPECT_FALSE(dlg->pcFilter->isTabVisible(1));
    // Turning one packet type back on is enough to enable OK, and the SIP page returns with its
    // type. ISDN and HTTP stay off.
    dlg->cbShowSIP->click();
    EXPECT_TRUE(dlg->btOK->isEnabled());
    EXPECT_TRUE(dlg->pcFilter->isTabVisible(1));
    dlg->pcFilter->setCurrentIndex(1);
    dlg->cbBySource->click();
    dlg->edSourceIP->setFocus();
    QTest::keyClicks(dlg->edSourceIP, QStringLiteral("10.0.0.6"));
    // OK ends the modal loop, so trigger() returns and the checks below can run.
    dlg->btOK->click();
  });
  w.aFilter->trigger();
  ASSERT_TRUE(seen);
  // Of the three rows just the second SIP message is left: the first has another source address,
  // and HTTP was switched off in the dialog.
  ASSERT_EQ(w.RowCount(), 1);
  EXPECT_EQ(w.sgReceivedPackets->Cells(1, 0), QStringLiteral("SIP"));
  EXPECT_FALSE(w.cbQuickHTTP->isChecked());
  EXPECT_TRUE(w.cbQuickSIP->isChecked());
  EXPECT_EQ(w.SipPackets().SipFilter().Items(pfiSourceIP), QStringLiteral("10.0.0.6"));
  w.aStop->trigger();
}

TEST_F(SipMonitorSim, Picture) {
  qtvcl::IniFile(FullIniFileName()).EraseSection(QStringLiteral("TfrmSIPCallMonitoring"));  // the columns as they come
  TfrmSIPCallMonitoring w;
  HostBatch h;
  h.sip(0x0A000005, 5060, 0x0A000001, 5060, 0, kInvite);
  // The answer runs the other way, with source and destination exchanged and direction 1, but has
  // the same Call-ID, so both rows belong to one call.
  h.sip(0x0A000001, 5060, 0x0A000005, 5060, 1, "SIP/2.0 180 Ringing\r\nCall-ID: abc-123@10.0.0.5\r\n");
  h.gcid(0x0102030405060708, "abc-123@10.0.0.5");
  h.http(0, 1, 404, "http://apps.example:8080/menu/start.xml", "<a>");
  system->sim->queries().push_sip_block(ToNetwork(h));
  w.aStart->trigger();
  w.MonitorTimerTick();
  // Stopped before the picture is taken, so that the global call id is already in its column.
  w.aStop->trigger();
  w.resize(900, 420);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  screenpicture::Settle(200);
  // The first packet expanded by a click on its mark.
  const QPoint mark = w.sgReceivedPackets->CellRect(6, 0).topLeft() + QPoint(8, 8);
  QTest::mouseClick(w.sgReceivedPackets->viewport(), Qt::LeftButton, {}, mark);
  // If the click misses the mark, the test stops here instead of comparing a picture of the
  // collapsed row.
  ASSERT_TRUE(w.RowPacket(0)->Expanded());
  // Times are shown in the PC's zone: the picture shows them fixed.
  w.sgReceivedPackets->VisibleColumns()[5]->SetVisible(false);
  // Gives the window time to repaint without the hidden column before it is grabbed.
  screenpicture::Settle(100);
  const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
  screenpicture::Compare(shot, QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("SIPCallMonitoring"));
}

// ---- voice-service monitor and console --------------------------------------------------------

namespace {

// One trace record in host order (as the library hands it over) or network order (velmsim).
std::vector<std::uint8_t> TraceRecord(std::int64_t callId, std::uint16_t level, const std::string& script,
                                      const std::string& dialog, const std::string& trace, bool network) {
  // A record always has 980 bytes. They start as zeros, so a text shorter than its field is
  // followed by NULs.
  std::vector<std::uint8_t> r(980, 0);
  // Copies a number to its fixed offset and, for network order, reverses just those bytes. Texts
  // go through the other helper and are never reversed.
  auto put = [&r, network](std::size_t at, const void* v, std::size_t n) {
    std::memcpy(&r[at], v, n);
    if (network) std::reverse(r.begin() + std::ptrdiff_t(at), r.begin() + std::ptrdiff_t(at + n));
  };
  // Copies at most the width of the field. A text that fills it has no NUL at the end, which the
  // reader test below needs.
  auto text = [&r](std::size_t at, const std::string& s, std::size_t width) { std::memcpy(&r[at], s.data(), std::min(s.size(), width)); };
  put(0, &callId, 8);
  const std::uint16_t type = 2;
  put(8, &type, 2);
  // Each offset is the one before plus that field's width: 10 + 64 = 74, 74 + 32 = 106, and so on
  // up to 468 + 512 = 980. Changing one width moves all the fields behind it.
  text(10, script, 64);
  text(74, "100", 32);
  text(106, "200", 32);
  const std::int64_t t = 1700000000;
  put(138, &t, 8);
  text(146, dialog, 32);
  text(178, "Play", 32);
  text(210, "Play the greeting", 256);
  put(466, &level, 2);
  text(468, trace, 512);
  return r;
}

}  // namespace

TEST(Ivs2Traces, ReaderLevelsAndFilterItems) {
  std::vector<std::uint8_t> batch = TraceRecord(0, 0, "main.vxml", "Main Menu", "started", false);
  // The 600 characters are cut to the 512 of the trace field, leaving it without a NUL.
  const auto second = TraceRecord(5, 3, "main.vxml", "Options", std::string(600, 'x'), false);
  batch.insert(batch.end(), second.begin(), second.end());
  batch.push_back(0xFF);  // 1961 bytes: two records, the last byte ignored
  const auto records = ReadIVS2TraceBatch(batch.data(), batch.size());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].Trace.size(), 512);  // a field without NUL ends at its width
  EXPECT_EQ(records[0].Dialog, QByteArray("Main Menu"));
  // 979 bytes are one short of a record, and unlike a SIP text a trace record is not taken in
  // part.
  EXPECT_TRUE(ReadIVS2TraceBatch(batch.data(), 979).empty());

  TIVS2Packets store;
  EXPECT_EQ(store.TakeBatch(batch.data(), batch.size()), 2);
  EXPECT_EQ(store.VisibleCount(), 1);  // Detail is above Info
  // Changing the filter does not touch the visible list by itself; ApplyFilter has to follow.
  store.IvsFilter().FTraceLevel = tlDetails;
  store.ApplyFilter();
  EXPECT_EQ(store.VisibleCount(), 2);
  // Blanks separate items just as commas do, unless the words are in quotes: the same two words
  // give two items without quotes and one item with them.
  EXPECT_EQ(IVS2FilterItems(QStringLiteral("Main Menu, \"Main Menu\",x")),
            (QStringList{QStringLiteral("Main"), QStringLiteral("Menu"), QStringLiteral("Main Menu"), QStringLiteral("x")}));
  // One matching item is enough, and case is ignored: "options" finds the dialog "Options" while
  // "nothing" finds none.
  store.IvsFilter().DialogName = IVS2FilterItems(QStringLiteral("options,nothing"));
  store.ApplyFilter();
  ASSERT_EQ(store.VisibleCount(), 1);
  EXPECT_EQ(store.VisiblePackets(0)->GetValue(QStringLiteral("Dialog Name"), false), QStringLiteral("Options"));
  EXPECT_EQ(store.VisiblePackets(0)->GetValue(QStringLiteral("Level"), false), QStringLiteral("Detail"));
  // Trace texts are in the system's 8-bit code page.
  const auto accented = TraceRecord(6, 0, "main.vxml", "Caf\xE9", "started", false);
  // A new store starts with its own default filter, so the level and dialog name set above do not
  // affect this record. Its level 0 is shown by default.
  TIVS2Packets other;
  ASSERT_EQ(other.TakeBatch(accented.data(), accented.size()), 1);
  ASSERT_EQ(other.VisibleCount(), 1);
  EXPECT_EQ(other.VisiblePackets(0)->GetValue(QStringLiteral("Dialog Name"), false), QStringLiteral("Caf\u00E9"));
  // A column outside the table is reported by the always-on check and shows nothing.
  Assert_Reports reports;
  EXPECT_EQ(store.VisiblePackets(0)->GetValue(QStringLiteral("No Such Column"), false), QString());
  ASSERT_EQ(reports.reports.size(), 1u);
  EXPECT_NE(reports.reports[0].find("No Such Column"), std::string::npos) << reports.reports[0];
}

TEST_F(SipMonitorSim, VoiceMonitorFollowsTheTraceStreamAndTheConsoleAnswers) {
  TfrmIVS2Monitoring w;
  std::vector<std::uint8_t> block = TraceRecord(0x0102030405060708, 1, "main.vxml", "Main Menu", "no input", true);
  const auto info = TraceRecord(0, 2, "main.vxml", "Main Menu", "greeting played", true);
  block.insert(block.end(), info.begin(), info.end());
  system->sim->queries().push_script_block(block);
  w.aStart->trigger();
  w.MonitorTimerTick();
  ASSERT_EQ(w.RowCount(), 2);
  EXPECT_EQ(w.sgReceivedPackets->Cells(1, 0), QStringLiteral("Warning"));
  // The entry is looked up by its level value, so the test does not depend on the order of the
  // list.
  w.cbTraceLevel->setCurrentIndex(w.cbTraceLevel->findData(int(tlWarning)));
  // Warning keeps the record of level 1 and hides the one of level 2. Choosing Detail afterwards
  // brings it back, as the store never dropped it.
  EXPECT_EQ(w.RowCount(), 1);
  w.cbTraceLevel->setCurrentIndex(w.cbTraceLevel->findData(int(tlDetails)));
  EXPECT_EQ(w.RowCount(), 2);
  w.aStop->trigger();
  w.resize(900, 300);
  w.show();
  screenpicture::Settle(200);
  w.sgReceivedPackets->VisibleColumns()[2]->SetVisible(false);  // the time shows in the PC's zone
  screenpicture::Compare(w.grab().toImage().convertToFormat(QImage::Format_RGB32), QStringLiteral(VELM_SCREENS_DIR),
                         QStringLiteral("IVS2Monitoring"));

  TfrmAdminConsole console;
  // Nothing is typed first: the console sends what its request field starts with, and the answer
  // is the help list.
  console.Send();
  EXPECT_EQ(console.mResponse->toPlainText(),
            QStringLiteral("help - this list\nversion - the software version\nsessions - the number of active sessions"));
  // Each line of the answer must be a paragraph of its own, not one block with breaks in it.
  EXPECT_EQ(console.mResponse->document()->blockCount(), 3);
  console.resize(520, 260);
  console.show();
  screenpicture::Settle(100);
  screenpicture::Compare(console.grab().toImage().convertToFormat(QImage::Format_RGB32), QStringLiteral(VELM_SCREENS_DIR),
                         QStringLiteral("AdminConsole"));
}

// The level combo box and "Filter..." reached with keys and clicks: the level hides the more
// detailed records (the store keeps them), the dialog's texts become the filter's lists.
TEST_F(SipMonitorSim, VoiceMonitorLevelKeysAndFilterDialog) {
  TfrmIVS2Monitoring w;
  std::vector<std::uint8_t> block;
  // One record for each level from 0 to 3, so the row count shows the chosen level: 2 rows for
  // Warning, 3 for Info, 4 for Detail.
  for (const auto& [level, dialog] : std::vector<std::pair<std::uint16_t, std::string>>{
           {0, "Main Menu"}, {1, "Options"}, {2, "Main Menu"}, {3, "Goodbye"}}) {
    const auto r = TraceRecord(0, level, "main.vxml", dialog, "step", true);
    block.insert(block.end(), r.begin(), r.end());
  }
  system->sim->queries().push_script_block(block);
  w.resize(900, 300);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QTest::mouseClick(w.btStart, Qt::LeftButton);
  w.MonitorTimerTick();
  ASSERT_EQ(w.RowCount(), 3);  // Info at first: the Detail record waits in the store
  w.cbTraceLevel->setFocus();
  QTest::keyClick(w.cbTraceLevel, Qt::Key_Up);  // Warning
  EXPECT_EQ(w.cbTraceLevel->currentText(), QStringLiteral("Warning"));
  EXPECT_EQ(w.RowCount(), 2);
  QTest::keyClick(w.cbTraceLevel, Qt::Key_End);  // Detail
  EXPECT_EQ(w.RowCount(), 4);

  bool seen = false;
  // Queued before the button is clicked, because that click does not return until the modal dialog
  // is closed.
  QTimer::singleShot(0, [&] {
    auto* dlg = dynamic_cast<TdlgIVS2MonitoringFilter*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    seen = true;
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Filter"));
    QTest::keyClicks(dlg->edDialogName, QStringLiteral("goodbye, options"));
    // The OK button is found by its text and clicked with the mouse, which closes the dialog and
    // lets the click on btFilter return.
    for (auto* b : dlg->findChildren<QPushButton*>())
      if (b->text() == QLatin1String("OK")) QTest::mouseClick(b, Qt::LeftButton);
  });
  QTest::mouseClick(w.btFilter, Qt::LeftButton);
  ASSERT_TRUE(seen);
  EXPECT_EQ(w.IvsPackets().IvsFilter().DialogName, (QStringList{QStringLiteral("goodbye"), QStringLiteral("options")}));
  // The level is still Detail, so just the dialog names filter: "Options" at level 1 and "Goodbye"
  // at level 3 remain, in the order they arrived.
  ASSERT_EQ(w.RowCount(), 2);
  EXPECT_EQ(w.sgReceivedPackets->Cells(1, 0), QStringLiteral("Warning"));
  EXPECT_EQ(w.sgReceivedPackets->Cells(1, 1), QStringLiteral("Detail"));
  QTest::mouseClick(w.btStop, Qt::LeftButton);
}

// The console sends what is typed on Enter or "&Send", shows the answer line by line, and keeps
// its placement in the settings file.
TEST_F(SipMonitorSim, AdminConsoleSendsTypedCommandsAndKeepsItsPlacement) {
  // Held by pointer so that it can be destroyed before a second console is opened to read the
  // saved placement.
  auto console = std::make_unique<TfrmAdminConsole>();
  console->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(console.get()));
  EXPECT_TRUE(console->edRequest->hasFocus());
  // The field already holds a text; selecting it makes the typed command replace it instead of
  // being added to it.
  console->edRequest->selectAll();
  QTest::keyClicks(console->edRequest, QStringLiteral("bogus"));
  QTest::keyClick(console->edRequest, Qt::Key_Return);
  EXPECT_EQ(console->mResponse->toPlainText(), QStringLiteral("Unknown command: bogus"));
  console->edRequest->selectAll();
  QTest::keyClicks(console->edRequest, QStringLiteral("help"));
  QTest::mouseClick(console->btSend, Qt::LeftButton);
  EXPECT_EQ(console->mResponse->document()->blockCount(), 3);
  EXPECT_EQ(console->mResponse->document()->lastBlock().text(), QStringLiteral("sessions - the number of active sessions"));
  // A typed "é" goes out as the system's one byte and comes back as "é".
  console->edRequest->selectAll();
  QTest::keyClicks(console->edRequest, QStringLiteral("caf"));
  // The letter is sent as a key event with its text given outright, so it does not depend on the
  // keyboard layout.
  QTest::sendKeyEvent(QTest::Press, console->edRequest, Qt::Key_Eacute, QStringLiteral("\u00E9"), Qt::NoModifier);
  QTest::sendKeyEvent(QTest::Release, console->edRequest, Qt::Key_Eacute, QStringLiteral("\u00E9"), Qt::NoModifier);
  ASSERT_EQ(console->edRequest->text(), QStringLiteral("caf\u00E9"));
  QTest::keyClick(console->edRequest, Qt::Key_Return);
  ASSERT_FALSE(system->sim->queries().console_lines().empty());
  // One byte, 0xE9, and not the two bytes that UTF-8 would use for the same letter.
  EXPECT_EQ(system->sim->queries().console_lines().back(), std::string("caf\xE9"));
  EXPECT_EQ(console->mResponse->toPlainText(), QStringLiteral("Unknown command: caf\u00E9"));
  console->setGeometry(140, 120, 530, 290);
  const QRect placed = console->geometry();
  // The placement is written when the console goes, so it must be destroyed before the next one is
  // built. Just the size is compared, not the position.
  console.reset();
  TfrmAdminConsole again;
  EXPECT_EQ(again.geometry().size(), placed.size());
}

// A console command the system refuses: the library's error is shown by the standard display (a
// broken connection's by nobody), the memo keeps the line naming the command, and the cursor is the
// normal one again.
TEST_F(SipMonitorSim, ARefusedConsoleCommandKeepsItsLineAndTheCursor) {
  TfrmAdminConsole console;
  console.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&console));
  SetIgnoreLostConnection(true);  // the refused call takes the connection down
  // The setting outlives this test, so a destructor puts it back, even when an ASSERT leaves the
  // test early.
  struct Restore {
    ~Restore() { SetIgnoreLostConnection(false); }
  } restore;
  // The fault is added after login and meets just the console's Inquiry call, so the command
  // itself is what fails.
  system->sim->model().add_fault({IPC_AdminConsole::ICommand::call_Inquiry, SF_ERROR_REPLY, 3});
  console.edRequest->setFocus();
  console.edRequest->selectAll();
  QTest::keyClicks(console.edRequest, QStringLiteral("help"));
  // The list may already hold messages, so the test compares the count before and after instead of
  // expecting an empty list.
  const int boxes = int(SuppressedMessages().size());
  qtvcl::DialogRunner::ClearScript();
  EXPECT_NO_THROW(QTest::keyClick(console.edRequest, Qt::Key_Return));  // nothing leaves the handler
  system->sim->model().clear_faults();
  EXPECT_EQ(console.mResponse->toPlainText(), QStringLiteral("Executing \"help\" ..."));
  // A null override cursor means that every cursor set during the call was taken off again,
  // although the call failed.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // A lost connection is no error of the command's own: no box.
  EXPECT_EQ(int(SuppressedMessages().size()), boxes) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(qtvcl::DialogRunner::Asked().isEmpty());
}

// ---- velmsim's traffic stream ----------------------------------------------------------------

TEST_F(SipMonitorSim, TheCaptureMonitorsFollowVelmsimsTrafficStepByStep) {
  Sim_Traffic traffic(*system->sim);
  TfrmSIPCallMonitoring sip;
  TfrmIVS2Monitoring voice;
  // At Detail no trace record is hidden, so the row count below equals the number of records
  // received.
  voice.cbTraceLevel->setCurrentIndex(voice.cbTraceLevel->findData(int(tlDetails)));
  sip.aStart->trigger();
  voice.aStart->trigger();
  // Read once, so that each step has a known time, now + s, to compare the rows with.
  const std::uint32_t now = std::uint32_t(QDateTime::currentSecsSinceEpoch());
  // The steps come after both monitors have started. Ten SIP messages and one HTTP packet make the
  // lower bound of 11 rows; ISDN frames that are not RR come on top, so the count is not exact.
  for (std::uint32_t s = 0; s < 5; ++s) traffic.step(now + s);
  sip.MonitorTimerTick();
  voice.MonitorTimerTick();
  // Five steps: two SIP messages and an ISDN frame each (RR frames hidden at first), one HTTP.
  EXPECT_GE(sip.RowCount(), 11);
  // Each step gives exactly one trace record.
  EXPECT_EQ(voice.RowCount(), 5);
  // Every packet shows the time the system captured it at.
  QStringList times;
  // The five steps may run across a change of minute, so each row's time is looked up in a list of
  // all five instead of being compared with one text.
  for (std::uint32_t s = 0; s < 5; ++s)
    times << QLocale().toString(QDateTime::fromSecsSinceEpoch(now + s).toLocalTime(), QLocale::ShortFormat);
  for (int r = 0; r < sip.RowCount(); ++r)
    EXPECT_TRUE(times.contains(sip.sgReceivedPackets->Cells(5, r)))
        << "row " << r << ": " << sip.sgReceivedPackets->Cells(5, r).toStdString();
  sip.aStop->trigger();
  // Not every row can have a global call id, so it is enough that Stop has filled column 7 in at
  // least one.
  bool linked = false;
  for (int r = 0; r < sip.RowCount(); ++r)
    linked = linked || !sip.sgReceivedPackets->Cells(7, r).isEmpty();
  EXPECT_TRUE(linked);
  EXPECT_GE(system->sim->monitor().value_count("Telephony|Calls", "Active"), 361);
}
