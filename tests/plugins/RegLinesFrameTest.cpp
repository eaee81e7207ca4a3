// The registration lines editor: the line rules (enabling, sources moving to the system, expiry
// limits), which cells may be edited, and the address details of the selected line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <functional>

#include "DPTestHost.h"
#include "RegistrationLinesFrame.h"
#include "GridInput.h"
#include "grid/VedavoGrid.h"
#include "grid/VelmSpin.h"
#include "qtvcl/DialogRunner.h"

namespace {

TRegLineSystem system_facts() {
  TRegLineSystem s;
  s.Addresses = {{QStringLiteral("127.0.175.1"), 5060}, {QStringLiteral("127.0.175.2"), 5070}};
  s.UDPPort = 5060;
  s.TCPPort = 5061;
  s.TLSPort = 5062;
  s.RegistrationExpires = 1800;
  s.MinRegistrationInterval = 60;
  return s;
}

class RegLines : public ::testing::Test {
 protected:
  void SetUp() override {
    RegLinesReset(lines, 3, system_facts());
    frame.SetLines(&lines, nullptr);
    frame.SetSystem(system_facts());
    frame.SetOnChange([this](TBasePluginSettingsFrame*) { ++changes; });
  }
  std::vector<TRegistrationLine> lines;
  TRegLinesFrame frame;
  int changes = 0;
};

TEST(RegLinesModel, ResetWithoutSystemAddressesUsesTheWildcardHost) {
  std::vector<TRegistrationLine> lines;
  RegLinesReset(lines, 2, TRegLineSystem());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Source, asVelm);
  EXPECT_EQ(lines[0].Registrar.Source, asVelm);
  EXPECT_EQ(lines[0].Registrar.Host, "0.0.0.0");
  EXPECT_EQ(lines[0].Registrar.Port, 5060);
  EXPECT_EQ(lines[0].Expires, 3600);
  EXPECT_EQ(lines[0].VoiceMail, "voice.mail");
  EXPECT_FALSE(lines[1].Enabled());
  EXPECT_EQ(lines[1].Number, 2);
}

// Each of the system's addresses keeps the SIP port the host gives with it (a media relay's is
// its own); an address without one takes the system's UDP port.
TEST(RegLinesModel, SystemAddressesKeepTheirOwnPorts) {
  TDPStringList addresses;
  addresses.Add(QStringLiteral("10.0.0.5"), 5060);
  addresses.Add(QStringLiteral("198.51.100.7"), 5080);
  addresses.Add(QStringLiteral("10.0.0.6"), 0);
  THostServant servant;
  servant.numbers[13] = reinterpret_cast<std::uintptr_t>(&addresses);
  servant.numbers[5] = 5070;
  TRegLineSystem s;
  s.Load(&servant);
  ASSERT_EQ(s.Addresses.size(), 3u);
  EXPECT_EQ(s.GetSIPPortByVelmIP(QStringLiteral("198.51.100.7")), 5080);
  EXPECT_EQ(s.GetSIPPortByVelmIP(QStringLiteral("10.0.0.5")), 5060);
  EXPECT_EQ(s.GetSIPPortByVelmIP(QStringLiteral("10.0.0.6")), 5070);
}

TEST(RegLinesModel, NamesAndTheirValues) {
  EXPECT_EQ(AddressSourceName(asDNS), QStringLiteral("DNS SRV"));
  EXPECT_EQ(AddressSourceByName(QStringLiteral("Do not use"), asVelm), asNone);
  EXPECT_EQ(AddressSourceByName(QStringLiteral("nonsense"), asVelm), asVelm);
  EXPECT_EQ(AddressSIPTransportByName(QStringLiteral("TLS")), astTLS);
  EXPECT_EQ(AddressSIPTransportByName(QStringLiteral("SCTP")), astUDP);
  EXPECT_EQ(AddressTypeName(atBackupRegistrar), QStringLiteral("Backup Registrar"));
  EXPECT_EQ(system_facts().GetSIPPortByVelmIP(QStringLiteral("127.0.175.2")), 5070);
  EXPECT_EQ(system_facts().GetSIPPortByVelmIP(QStringLiteral("10.9.9.9")), 5060);
}

TEST_F(RegLines, EnablingALaterLineMakesItSpecifiedAndDisablingClearsItsCells) {
  frame.SetLineCell(2, rlcEnable, QStringLiteral("1"));
  EXPECT_EQ(lines[2].Source, asSpecified);
  EXPECT_EQ(frame.LineCellText(2, rlcSource), QStringLiteral("Specified Address"));
  EXPECT_GT(changes, 0);
  frame.SetLineCell(2, rlcEnable, QStringLiteral("0"));
  EXPECT_FALSE(lines[2].Enabled());
  EXPECT_EQ(frame.LineCellText(2, rlcLine), QStringLiteral("3"));
  EXPECT_EQ(frame.LineCellText(2, rlcEnable), QStringLiteral("0"));
  for (TRegLineColumn c : {rlcSource, rlcExpires, rlcVoiceMail, rlcTransport})
    EXPECT_TRUE(frame.LineCellText(2, c).isEmpty()) << c;
  // An unused line edits only its check box.
  EXPECT_TRUE(frame.LineCellEditable(2, rlcEnable));
  EXPECT_FALSE(frame.LineCellEditable(2, rlcSource));
}

TEST_F(RegLines, FirstLineCannotBeSwitchedOffAndEditsOnlyThreeColumns) {
  EXPECT_FALSE(frame.LineCellEditable(0, rlcEnable));
  frame.SetLineCell(0, rlcEnable, QStringLiteral("0"));
  EXPECT_TRUE(lines[0].Enabled());
  const struct {
    TRegLineColumn col;
    bool editable;
  } cases[] = {{rlcLine, false}, {rlcEnable, false}, {rlcSource, true}, {rlcExpires, true}, {rlcVoiceMail, false},
               {rlcTransport, true}};
  for (const auto& c : cases) EXPECT_EQ(frame.LineCellEditable(0, c.col), c.editable) << c.col;
  frame.SetReadOnly(true);
  EXPECT_FALSE(frame.LineCellEditable(0, rlcSource));
}

TEST_F(RegLines, SwitchingToTheSystemOverTcpTakesItsPortAndCopiesTheProxy) {
  frame.SetLineCell(0, rlcSource, QStringLiteral("Domain"));
  lines[0].OutboundProxy = {asSpecified, 5090, "proxy.example.test"};
  lines[0].SIPProxy = {asDomain, 5060, "sip.example.test"};
  lines[0].BackupRegistrar = {asSpecified, 5070, "backup.example.test"};
  lines[0].Expires = 100000;
  frame.SetLineCell(0, rlcTransport, QStringLiteral("TCP"));
  frame.SetLineCell(0, rlcSource, QStringLiteral("Velm Address"));
  EXPECT_EQ(lines[0].Registrar.Source, asVelm);
  EXPECT_EQ(lines[0].Registrar.Host, "127.0.175.1");
  EXPECT_EQ(lines[0].Registrar.Port, 5061);
  EXPECT_EQ(lines[0].OutboundProxy.Host, "127.0.175.1");
  EXPECT_EQ(lines[0].OutboundProxy.Port, 5061);
  EXPECT_EQ(lines[0].OutboundProxy.Source, asVelm);
  EXPECT_EQ(lines[0].SIPProxy.Host, "127.0.175.1");
  EXPECT_EQ(lines[0].SIPProxy.Port, 5061);
  EXPECT_EQ(lines[0].SIPProxy.Source, asVelm);
  EXPECT_EQ(lines[0].BackupRegistrar.Host, "backup.example.test");  // not a proxy: kept
  EXPECT_EQ(lines[0].Expires, 1800);  // outside [60, 1800]: the system's expiry
  EXPECT_EQ(lines[0].VoiceMail, "voice.mail");
  EXPECT_EQ(frame.ExpiresLimits(0), std::make_pair(60, 1800));
  frame.SetLineCell(0, rlcSource, QStringLiteral("Specified Address"));
  EXPECT_EQ(frame.ExpiresLimits(0), std::make_pair(0, 86400));
  frame.SetLineCell(0, rlcExpires, QStringLiteral("abc"));
  EXPECT_EQ(lines[0].Expires, 0);
}

TEST_F(RegLines, AddressDetailsFollowTheirSources) {
  frame.SetCurrentRegLine(0);
  ASSERT_EQ(frame.AddressRowCount(), 3);
  EXPECT_EQ(frame.AddressCellText(0, racTitle), QStringLiteral("Registrar"));
  // The family's order: registrar, backup registrar, outbound proxy.
  EXPECT_EQ(frame.AddressCellText(1, racTitle), QStringLiteral("Backup Registrar"));
  EXPECT_EQ(frame.AddressCellText(2, racTitle), QStringLiteral("Outbound Proxy"));
  EXPECT_FALSE(frame.AddressCellEnabled(0, racSource));  // the registrar follows the line
  EXPECT_FALSE(frame.AddressCellEnabled(0, racPort));    // on the system
  EXPECT_TRUE(frame.AddressCellEnabled(0, racAddress));
  // A proxy on DNS SRV: port 0 and no port edit.
  frame.SetAddressCell(2, racSource, QStringLiteral("Specified Address"));
  EXPECT_EQ(lines[0].OutboundProxy.Port, 5060);
  frame.SetAddressCell(2, racSource, QStringLiteral("DNS SRV"));
  EXPECT_EQ(lines[0].OutboundProxy.Port, 0);
  EXPECT_FALSE(frame.AddressCellEnabled(2, racPort));
  // An address on the system takes that address's SIP port.
  frame.SetAddressCell(0, racAddress, QStringLiteral("127.0.175.2"));
  EXPECT_EQ(lines[0].Registrar.Port, 5070);
  // A backup registrar on redundancy is locked.
  lines[0].BackupRegistrar.Source = asRedundancy;
  EXPECT_FALSE(frame.AddressCellEnabled(1, racSource));
  // Lines not in use show only the titles.
  frame.SetCurrentRegLine(1);
  EXPECT_EQ(frame.AddressCellText(0, racTitle), QStringLiteral("Registrar"));
  EXPECT_TRUE(frame.AddressCellText(0, racSource).isEmpty());
  EXPECT_FALSE(frame.AddressCellEnabled(0, racAddress));
}

// Opens the cell's editor with a click and F2, lets `edit` work on it and commits with Enter.
void editCell(VelmGrid::TVedavoGrid* grid, int tag, int row, const std::function<void(QWidget*)>& edit) {
  grid_input::Click(grid, tag, grid->GetRowData(row));
  grid_input::Key(grid, Qt::Key_F2);
  ASSERT_TRUE(grid->EditorMode());
  QWidget* editor = QApplication::focusWidget();
  ASSERT_NE(editor, nullptr);
  edit(editor);
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
}
// Key presses carrying the text (QTest's own typing knows Latin-1 keys only).
void typeInto(QWidget* editor, const QString& text) {
  if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
  for (QChar c : text) {
    QTest::sendKeyEvent(QTest::Press, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}
void pick(QWidget* editor, const QString& item) {
  auto* combo = qobject_cast<QComboBox*>(editor);
  ASSERT_NE(combo, nullptr);
  const int at = combo->findText(item);
  ASSERT_GE(at, 0) << item.toStdString();
  combo->setCurrentIndex(at);
}

// Texts typed into the grids are kept as Windows-1252 bytes and shown back from them; a
// character outside the code page is refused with an error and nothing is changed.
TEST_F(RegLines, TypedTextsAreStoredInTheCodePageAndOthersAreRefused) {
  frame.resize(700, 500);
  frame.show();
  frame.SetLineCell(1, rlcEnable, QStringLiteral("1"));
  lines[1].VoiceMail = "caf\xE9";
  frame.pvgRegNumbers->viewport()->update();
  EXPECT_EQ(frame.LineCellText(1, rlcVoiceMail), QStringLiteral("caf\u00E9"));
  editCell(frame.pvgRegNumbers, rlcVoiceMail, 1, [](QWidget* e) { typeInto(e, QStringLiteral("\u00E9\u20AC1")); });
  EXPECT_EQ(lines[1].VoiceMail, "\xE9\x80" "1");

  qtvcl::DialogRunner::ClearScript();
  const qsizetype before = qtvcl::DialogRunner::Asked().size();
  qtvcl::DialogRunner::PushAnswer(QMessageBox::Ok);
  editCell(frame.pvgRegNumbers, rlcVoiceMail, 1, [](QWidget* e) { typeInto(e, QStringLiteral("\u0416")); });
  EXPECT_EQ(lines[1].VoiceMail, "\xE9\x80" "1");
  ASSERT_GT(qtvcl::DialogRunner::Asked().size(), before);
  EXPECT_TRUE(qtvcl::DialogRunner::Asked().back().contains(QStringLiteral("Invalid character \"\u0416\" in Voice Mail")))
      << qtvcl::DialogRunner::Asked().back().toStdString();

  frame.SetCurrentRegLine(1);
  editCell(frame.pvgAddresses, racAddress, 0, [](QWidget* e) { typeInto(e, QStringLiteral("h\u00F4te.example")); });
  EXPECT_EQ(lines[1].Registrar.Host, "h\xF4te.example");
  EXPECT_EQ(frame.AddressCellText(0, racAddress), QStringLiteral("h\u00F4te.example"));
}

// The grids' editors: line 1's "Enable" cell opens no editor; "Velm Address" takes the transport's
// port and clamps the expiry; an outbound proxy set to "Do not use" follows the registrar when the
// line moves to the system.
TEST_F(RegLines, TheGridsEditorsApplyTheLineRules) {
  frame.resize(700, 500);
  frame.show();
  grid_input::Click(frame.pvgRegNumbers, rlcEnable, frame.pvgRegNumbers->GetRowData(0));
  grid_input::Key(frame.pvgRegNumbers, Qt::Key_F2);
  EXPECT_FALSE(frame.pvgRegNumbers->EditorMode());
  grid_input::Key(frame.pvgRegNumbers, Qt::Key_Space);
  EXPECT_TRUE(lines[0].Enabled());

  frame.SetCurrentRegLine(0);
  editCell(frame.pvgAddresses, racSource, 2, [](QWidget* e) { pick(e, QStringLiteral("Specified Address")); });
  EXPECT_EQ(lines[0].OutboundProxy.Source, asSpecified);
  EXPECT_TRUE(frame.AddressCellEnabled(2, racPort));
  editCell(frame.pvgAddresses, racSource, 2, [](QWidget* e) { pick(e, QStringLiteral("Do not use")); });
  EXPECT_EQ(lines[0].OutboundProxy.Source, asNone);

  lines[0].Expires = 100000;
  editCell(frame.pvgRegNumbers, rlcTransport, 0, [](QWidget* e) { pick(e, QStringLiteral("TCP")); });
  EXPECT_EQ(lines[0].Registrar.Port, 5061);
  EXPECT_EQ(lines[0].OutboundProxy.Source, asVelm);
  EXPECT_EQ(lines[0].OutboundProxy.Host, "127.0.175.1");
  EXPECT_EQ(lines[0].OutboundProxy.Port, 5061);
  EXPECT_EQ(frame.AddressCellText(2, racSource), QStringLiteral("Velm Address"));

  editCell(frame.pvgRegNumbers, rlcSource, 0, [](QWidget* e) { pick(e, QStringLiteral("Specified Address")); });
  editCell(frame.pvgRegNumbers, rlcSource, 0, [](QWidget* e) { pick(e, QStringLiteral("Velm Address")); });
  EXPECT_EQ(lines[0].Source, asVelm);
  EXPECT_EQ(lines[0].Registrar.Port, 5061);
  EXPECT_EQ(lines[0].Expires, 1800);  // outside [60, 1800]: the system's expiry
}

// The expiry editor opened from the grid takes the line's limits: the system's minimum interval
// and expiry for a line on the system, 0 to 86400 for the others; a typed value outside them is
// stored as the nearest limit.
TEST_F(RegLines, TheExpiryEditorTakesTheLinesLimits) {
  frame.resize(700, 500);
  frame.show();
  // Line 2 in use (a click on its check box), on a specified address.
  grid_input::Click(frame.pvgRegNumbers, rlcEnable, frame.pvgRegNumbers->GetRowData(1));
  ASSERT_EQ(lines[1].Source, asSpecified);
  const struct {
    int row;
    const char* typed;
    int min, max, stored;
  } cases[] = {
      {0, "100000", 60, 1800, 1800}, {0, "5", 60, 1800, 60}, {0, "900", 60, 1800, 900},
      {1, "100000", 0, 86400, 86400}, {1, "5", 0, 86400, 5}, {1, "0", 0, 86400, 0},
  };
  for (const auto& c : cases) {
    int min = -1, max = -1;
    editCell(frame.pvgRegNumbers, rlcExpires, c.row, [&](QWidget* e) {
      auto* spin = frame.seRegistrationExpires;
      EXPECT_TRUE(spin->isAncestorOf(e)) << e->metaObject()->className();
      min = spin->MinValue();
      max = spin->MaxValue();
      typeInto(e, QString::fromLatin1(c.typed));
    });
    EXPECT_EQ(min, c.min) << c.row << " " << c.typed;
    EXPECT_EQ(max, c.max) << c.row << " " << c.typed;
    EXPECT_EQ(lines[c.row].Expires, c.stored) << c.row << " " << c.typed;
    EXPECT_EQ(frame.LineCellText(c.row, rlcExpires), QString::number(c.stored)) << c.row << " " << c.typed;
  }
}

TEST_F(RegLines, KeepAliveControlsFollowTheSelectedLine) {
  frame.SetCurrentRegLine(0);
  EXPECT_EQ(frame.lblDetails->text(), QStringLiteral("Registration details for line 1"));
  EXPECT_TRUE(frame.chbUDPKeepAlive->isEnabled());
  EXPECT_FALSE(frame.edUDPKeepAliveTime->isEnabled());
  frame.chbUDPKeepAlive->setChecked(true);
  EXPECT_TRUE(lines[0].UDPKeepAlive);
  EXPECT_TRUE(frame.edUDPKeepAliveTime->isEnabled());
  frame.edUDPKeepAliveTime->SetValue(30);
  EXPECT_EQ(lines[0].UDPKeepAliveTime, 30);
  frame.SetCurrentRegLine(1);  // not in use
  EXPECT_FALSE(frame.chbUDPKeepAlive->isEnabled());
  EXPECT_EQ(frame.lblDetails->text(), QStringLiteral("Registration details for line 2"));
  // The family keeps the number of lines fixed.
  EXPECT_FALSE(frame.aAddNew->isEnabled());
  EXPECT_FALSE(frame.aDelete->isEnabled());
}

}  // namespace
