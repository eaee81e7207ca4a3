// The provisioning, codec and failover settings sub-frames inside a profile frame.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

#include "DPProfileFrame.h"
#include "DPTestHost.h"
#include "DPCommonSettingsKdb.h"
#include "DPUtils.h"
#include "KDBDataTree.h"
#include "ProvisioningSettingsFrame.h"
#include "VelmnetworkRedundancyFrame.h"
#include "VoiceCodecsSettingsFrame.h"
#include "grid/VedavoGrid.h"
#include "grid/VelmSpin.h"
#include "qtvcl/CodePage1252.h"

namespace {

// Key presses carrying any text (QTest's own typing knows Latin-1 keys only).
void typeText(QWidget* w, const QString& text) {
  // Each QChar becomes one press and one release that carry the character as event text.
  // Qt::Key_unknown leaves the widget nothing but that text to go by, so a Cyrillic letter arrives
  // as well as an ASCII one.
  for (QChar c : text) {
    QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

// Stands in for the host. A message is answered from the node list, the address map or the number
// table, and a test steers the frame by filling these three before or between its steps.
class TContainer : public THostObject<IPluginFrameContainer> {
 public:
  // Answers by message id. The table is looked up on each call, so an entry added in the middle of
  // a test counts from the next message on.
  std::map<std::uint32_t, std::uintptr_t> numbers;
  TDPStringList nodes;
  QMap<std::uintptr_t, QByteArray> nodeIPs;
  // Counts only the calls with true and never goes down, so it shows that a change was reported
  // but not whether the flag was reset later.
  int modified = 0;
  bool PerformMessage(std::uint32_t m, std::uintptr_t params, std::uintptr_t* out) override {
    // The host's own list is handed out by address, not a copy, so the container must outlive
    // every use of that pointer.
    if (m == DPM_NETWORK_NODES) {
      *out = reinterpret_cast<std::uintptr_t>(&nodes);
      return true;
    }
    // The node id comes in params. An id without an entry, such as 0 or 3 in this fixture, gives
    // an empty byte array and still counts as answered.
    if (m == DPM_NETWORK_NODE_IP) {
      *out = reinterpret_cast<std::uintptr_t>(DLLStrSet(nodeIPs.value(params)));
      return true;
    }
    // find() instead of operator[], which would insert a 0 for an unknown message and make it look
    // answered. With false the caller's out value stays untouched.
    auto it = numbers.find(m);
    if (it == numbers.end()) return false;
    *out = it->second;
    return true;
  }
  void SetModified(bool m) override { modified += m ? 1 : 0; }
  void SetConflict(TConflictLevel, TConflictKind, const char*) override {}

 protected:
  TGUID Iid() const override { return IID_IPluginFrameContainer; }
};

class TProxy : public TProfileProxy {
 public:
  using TProfileProxy::TProfileProxy;
  TdpNameString GetDeviceType() const override { return DPNameString("Test Phone"); }
  // As a family's proxy: its defaults (a fixed port here), replaced by the stored provisioning
  // section, which is read while the tree is loaded.
  static TProfileProvisioningKdb Defaults() {
    TProfileProvisioningKdb p;
    p.Port = 69;
    return p;
  }
  TProfileProvisioningKdb Provisioning = Defaults();
  // Lets the frame tell a section that was read from the bare defaults. Without it InitControls
  // would overwrite the settings a test prepared with those defaults.
  bool ProvisioningStored = false;
  void Load() override {
    TProfileProxy::Load();
    // Runs after the base class's Load, since CustomRoot() is the root of the tree that the base
    // has loaded by then.
    ProvisioningStored = Provisioning.LoadFromKdb(CustomRoot());
  }
};
TdpNameString type() { return DPNameString("Test Phone"); }
std::unique_ptr<TBasicProfileProxy> make(IDeviceProfile* p, IDevicePluginServant* s) { return MakeProxy<TProxy>(p, s); }
// The frame returns the address of this table, so it has static lifetime. Its two functions give
// the device type and build a TProxy for it.
const TProfileProxyClass kClass{&type, &make};

// A profile frame with the three sub-frames stacked in one layout. They work on the data members
// of this class through pointers, so a test reads the result of an edit straight from settings or
// codecList.
class TFrame : public TPluginProfileFrame {
 public:
  TFrame(IPluginFrameContainer* c) : TPluginProfileFrame(nullptr, c, nullptr) {
    auto* l = new QVBoxLayout(this);
    provisioning = new TProvisioningFrame(this);
    codecs = new TVoiceCodecsSettingsFrame(this);
    failover = new TfrmVelmnetworkRedundancy(this);
    l->addWidget(provisioning);
    l->addWidget(codecs);
    l->addWidget(failover);
  }
  TProvisioningFrame* provisioning;
  TVoiceCodecsSettingsFrame* codecs;
  TfrmVelmnetworkRedundancy* failover;
  // Handed to the provisioning sub-frame by address in InitControls. What a test writes here
  // before ShowProfile is what the controls show, unless the profile holds a stored section.
  TProvisioningSettings settings;
  TVoiceCodecs codecList;

 protected:
  const TProfileProxyClass* GetProfileProxyClass() const override { return &kClass; }
  // The order matters: the base call comes first, then the stored section is copied into settings,
  // and only then do the sub-frames get their data and refresh. Copied later, the section would
  // not be in the controls when UpdateControls fills them.
  void InitControls() override {
    TPluginProfileFrame::InitControls();
    // A stored section replaces the settings the test gave.
    if (auto* proxy = static_cast<TProxy*>(ProfileProxy()); proxy->ProvisioningStored) settings = proxy->Provisioning;
    // The list holds the addresses offered in cbVelmIP. Its first entry also replaces a stored
    // address that is not in the list.
    provisioning->SetSettings(&settings, {"10.0.0.1", "10.0.0.2"});
    provisioning->UpdateControls();
    codecs->SetCodecs(&codecList);
    failover->InitControls();
    failover->UpdateControls();
  }
};

// Builds a frame that is set up but not yet showing a profile. Each test first adjusts the
// settings, codecs or profile text and then calls ShowProfile, which loads them.
struct SettingsFrames : ::testing::Test {
  QWidget window;
  TContainer container;
  THostProfile profile;
  TFrame* frame = nullptr;
  void SetUp() override {
    container.numbers[DPM_NETWORK_EXISTS] = 1;
    // Node 3 is the entry "None" and node 1, the default for failover, is "North" in the list
    // below.
    container.numbers[DPM_HOME_NODE] = 3;
    container.numbers[DPM_DEFAULT_FAILOVER_NODE] = 1;
    // The number is the node id, which differs from the position in the list: the combo box
    // positions 0, 1, 2 and 3 stand for the ids 0, 3, 1 and 5.
    container.nodes.Add(QStringLiteral("Default (North)"), 0);
    container.nodes.Add(QStringLiteral("None"), 3);
    container.nodes.Add(QStringLiteral("North"), 1);
    container.nodes.Add(QStringLiteral("South"), 5);
    container.nodeIPs[1] = "10.1.1.1";
    container.nodeIPs[5] = "10.5.5.5";
    frame = MakePluginFrame<TFrame>(&container);
    frame->setParent(&window);
    // The order of adding is the order of VisibleItems at the start: 0 is vcG722, 1 is vcG711Mu, 2
    // is vcG711A and 3 is vcG729AB. No priority is set here, so a test enables the codecs it needs
    // itself.
    for (TVoiceCodecType t : {vcG722, vcG711Mu, vcG711A, vcG729AB}) {
      TVoiceCodec& c = frame->codecList.Add(t);
      c.SetVisible(true);
    }
    window.resize(600, 700);
    // Qt reports a child as visible only while all its ancestors are shown, so without this the
    // isVisible() checks on the certificate box could not succeed.
    window.show();
  }
  // Runs before the fixture's members are destroyed. The window is the frame's Qt parent and would
  // delete a child it still had, so the frame has to go first.
  void TearDown() override { FreePluginFrame(frame); }
};

// Walks through the protocols in one frame: DHCP leaves the details disabled, TFTP keeps the Velm
// server selected, FTP forces the fixed server and port 21, and HTTPS moves the port on to 443.
TEST_F(SettingsFrames, ChoosingFtpSwitchesToAFixedServerWithPort21) {
  ASSERT_TRUE(frame->ShowProfile(&profile, 0));
  TProvisioningFrame* p = frame->provisioning;
  EXPECT_FALSE(p->pnlProvisioningDetails->isEnabled());  // DHCP
  // The entry is found by its protocol value, so the test does not depend on the order of the
  // list.
  p->cbProtocol->setCurrentIndex(p->cbProtocol->findData(int(ppTFTP)));
  EXPECT_TRUE(p->rbVelm->isChecked());
  EXPECT_TRUE(p->rbVelm->isEnabled());
  p->cbProtocol->setCurrentIndex(p->cbProtocol->findData(int(ppFTP)));
  EXPECT_TRUE(p->rbCustom->isChecked());
  EXPECT_FALSE(frame->settings.UseVelmServer);
  EXPECT_EQ(frame->settings.Port, 21);
  EXPECT_EQ(frame->settings.Protocol, ppFTP);
  EXPECT_TRUE(p->edFTPUserName->isEnabled());
  // With FTP the Velm choice is not just deselected but locked, whereas under TFTP it was still
  // open.
  EXPECT_FALSE(p->rbVelm->isEnabled());
  EXPECT_GT(container.modified, 0);
  p->cbProtocol->setCurrentIndex(p->cbProtocol->findData(int(ppHTTPS)));
  EXPECT_EQ(frame->settings.Port, 443);
}

TEST_F(SettingsFrames, TextsAreWindows1252AndACharacterOutsideItIsRefused) {
  frame->settings.Protocol = ppFTP;
  frame->settings.UseVelmServer = false;
  frame->settings.Port = 21;
  // A hex escape goes on for as long as hex digits follow. Here "s", and "u" in the user name, end
  // it, so each escape is exactly one byte.
  frame->settings.Password = "p\xE4ss";
  frame->settings.Path = "caf\xE9";
  // Byte 0x80 tells the two encodings apart: it is the euro sign in Windows-1252 but a control
  // character in Latin-1. The umlaut and the accented e have the same byte in both.
  frame->settings.User = "\x80uro";
  ASSERT_TRUE(frame->ShowProfile(&profile, 0));
  TProvisioningFrame* p = frame->provisioning;
  EXPECT_EQ(p->edFTPPassword->text(), QStringLiteral("p\u00E4ss"));
  EXPECT_EQ(p->edPath->text(), QStringLiteral("caf\u00E9"));
  EXPECT_EQ(p->edFTPUserName->text(), QStringLiteral("\u20ACuro"));

  // An edit of another field stores every field again: the stored bytes stay as they were.
  p->edServer->setFocus();
  QTest::keyClicks(p->edServer, QStringLiteral("ftp.example.test"));
  EXPECT_EQ(frame->settings.CustomServer, "ftp.example.test");
  EXPECT_EQ(frame->settings.Password, "p\xE4ss");
  EXPECT_EQ(frame->settings.Path, "caf\xE9");
  EXPECT_EQ(frame->settings.User, "\x80uro");

  // Typed letters of the code page are stored as its bytes.
  p->edPath->setFocus();
  // The typed text has to replace the old path. Without the selection it would be inserted next to
  // "caf\xE9".
  p->edPath->selectAll();
  typeText(p->edPath, QStringLiteral("d\u00E9j\u00E0\u2026"));
  // The ellipsis U+2026 is the single byte 0x85 in the code page, so five typed characters are
  // stored as five bytes.
  EXPECT_EQ(frame->settings.Path, "d\xE9j\xE0\x85");

  // A letter outside it is refused with the edit's input error, which names no character of the
  // password; the stored password stays.
  auto* ext = static_cast<TExtPluginObjectProxy*>(frame->PluginObjectProxy());
  p->edFTPPassword->setFocus();
  typeText(p->edFTPPassword, QStringLiteral("\u0416"));
  EXPECT_EQ(frame->settings.Password, "p\xE4ss");
  // A fatal check, because the lines below read Items(0), which needs an entry.
  ASSERT_EQ(ext->ExternalConflicts().Count(), 1);
  EXPECT_EQ(ext->ExternalConflicts().Items(0)->AObject, p->edFTPPassword);
  EXPECT_EQ(ext->ExternalConflicts().Items(0)->Level, dclError);
  // The message is in code page bytes too and is converted before the comparison.
  EXPECT_EQ(qtvcl::CodePage1252::ToUnicode(ext->ExternalConflicts().Items(0)->Message),
            QStringLiteral("Invalid character in Provisioning Password"));
  // The open conflict makes the flush fail. It succeeds again below, once the conflict is gone.
  EXPECT_FALSE(frame->FlushChanges(false));
  // Removes only the refused letter at the end of the text. What remains can be converted again,
  // and that clears the conflict without the password being typed anew.
  QTest::keyClick(p->edFTPPassword, Qt::Key_Backspace);
  EXPECT_EQ(ext->ExternalConflicts().Count(), 0);
  EXPECT_EQ(frame->settings.Password, "p\xE4ss");
  EXPECT_TRUE(frame->FlushChanges(false));
}

// A stored section read into the frame: every value is read, a missing "UseVelm" is false (the
// fixed server) and a missing "Port" is 0, whatever the family's defaults hold.
TEST_F(SettingsFrames, AStoredSectionWithoutUseVelmAndPortShowsTheFixedServer) {
  // Protocol 1 reads as ppTFTP. The proxy's defaults hold port 69, so a 69 in the port check below
  // would mean that the missing item had kept its default.
  profile.Custom = "ProvisioningServer = { Protocol = 1, Server = \"tftp.example.test\", VelmIP = \"10.0.0.2\" }";
  ASSERT_TRUE(frame->ShowProfile(&profile, 0));
  TProvisioningFrame* p = frame->provisioning;
  EXPECT_FALSE(frame->settings.UseVelmServer);
  EXPECT_EQ(frame->settings.Port, 0);
  EXPECT_EQ(frame->settings.Protocol, ppTFTP);
  EXPECT_EQ(p->cbProtocol->currentData().toInt(), int(ppTFTP));
  EXPECT_TRUE(p->rbCustom->isChecked());
  EXPECT_FALSE(p->rbVelm->isChecked());
  EXPECT_EQ(p->edServer->text(), QStringLiteral("tftp.example.test"));
  EXPECT_TRUE(p->edServer->isEnabled());
  EXPECT_FALSE(p->cbVelmIP->isEnabled());
  EXPECT_EQ(p->cbVelmIP->currentText(), QStringLiteral("10.0.0.2"));

  // Both present: read as stored.
  FreePluginFrame(frame);
  // The second half needs a new frame, because the first one's settings already hold the values
  // read above. The codecs from SetUp went with the old frame, and TearDown frees this one.
  frame = MakePluginFrame<TFrame>(&container);
  frame->setParent(&window);
  profile.Custom = "ProvisioningServer = { Protocol = 3, UseVelm = 1, Port = 8081 }";
  ASSERT_TRUE(frame->ShowProfile(&profile, 0));
  EXPECT_TRUE(frame->settings.UseVelmServer);
  EXPECT_EQ(frame->settings.Port, 8081);
  EXPECT_TRUE(frame->provisioning->rbVelm->isChecked());
  EXPECT_EQ(frame->provisioning->velmsePort->GetValue(), 8081);
}

// All three codecs start enabled with priority 1, and the stored section names only vcG711Mu. The
// other two must drop to 0, so a missing entry means off and not "keep the default".
TEST(VoiceCodecsTree, ACodecMissingFromTheStoredSectionIsDisabled) {
  TVoiceCodecsKdb codecs;
  for (TVoiceCodecType t : {vcG711Mu, vcG711A, vcG729A}) {
    TVoiceCodec& c = codecs.Add(t);
    c.SetVisible(true);
    c.Priority = 1;  // a family default: enabled
  }
  const auto tree = TKDBDataTree::CreateNew(QStringLiteral("VoiceCodecs = { %1 = { Enabled = 1 } }")
                                                .arg(QString::fromLatin1(VoiceCodecKeys(vcG711Mu, kvtValue))));
  ASSERT_TRUE(tree);
  EXPECT_TRUE(codecs.LoadFromKdb(tree->Root()));
  for (int i = 0; i < codecs.VisibleCount(); ++i) {
    const TVoiceCodec& c = codecs.VisibleItems(i);
    EXPECT_EQ(c.Priority, c.CodecType == vcG711Mu ? 1 : 0) << int(c.CodecType);
    // Neither the loop nor the stored text sets a payload, so 20 is the value a codec has when
    // nothing is given, whether or not it is named in the section.
    EXPECT_EQ(c.Payload, 20) << int(c.CodecType);
  }
}

// The check is on in fresh settings, but it takes effect only with HTTPS and a host that answers
// DPM_SHOW_CN_VALIDATION. The test goes through HTTPS without that answer, HTTPS with it, and
// HTTPS over DHCP.
TEST_F(SettingsFrames, CertificateNameCheckIsOnForHttpsWhenTheHostOffersIt) {
  TProvisioningSettings fresh;
  EXPECT_TRUE(fresh.CNValidation);
  ASSERT_TRUE(frame->ShowProfile(&profile, 0));
  TProvisioningFrame* p = frame->provisioning;
  p->cbProtocol->setCurrentIndex(p->cbProtocol->findData(int(ppHTTPS)));
  EXPECT_FALSE(p->cbCNValidation->isVisible());  // not offered
  // Without the offer the setting itself is switched off, not just the box hidden.
  EXPECT_FALSE(frame->settings.CNValidation);
  container.numbers[DPM_SHOW_CN_VALIDATION] = 1;
  // Selecting the entry that is already current changes nothing in a combo box, so the test goes
  // to HTTP and back to make the frame ask the host again.
  p->cbProtocol->setCurrentIndex(p->cbProtocol->findData(int(ppHTTP)));
  p->cbProtocol->setCurrentIndex(p->cbProtocol->findData(int(ppHTTPS)));
  EXPECT_TRUE(p->cbCNValidation->isVisible());
  EXPECT_TRUE(p->cbCNValidation->isChecked());
  // On again although the first visit to HTTPS had stored false.
  EXPECT_TRUE(frame->settings.CNValidation);
  p->cbProtocol->setCurrentIndex(p->cbProtocol->findData(int(ppDHCPHTTPS)));
  EXPECT_FALSE(p->cbCNValidation->isVisible());
  EXPECT_FALSE(p->pnlProvisioningDetails->isEnabled());
}

TEST_F(SettingsFrames, UnknownVelmAddressBecomesTheFirstOffered) {
  frame->settings.Protocol = ppTFTP;
  frame->settings.VelmIP = "192.0.2.9";
  ASSERT_TRUE(frame->ShowProfile(&profile, 0));
  // The stored setting is changed as well, so the settings and the combo box agree on the address.
  EXPECT_EQ(frame->settings.VelmIP, "10.0.0.1");
  EXPECT_EQ(frame->provisioning->cbVelmIP->currentText(), QStringLiteral("10.0.0.1"));
}

// Priorities run from 1 without gaps over the enabled codecs, and 0 means disabled. The test moves
// a codec up, enables the fourth and then disables the first, checking order and numbers after
// each step.
TEST_F(SettingsFrames, CodecPrioritiesMoveAndRenumber) {
  frame->codecList.VisibleItems(0).Priority = 1;
  frame->codecList.VisibleItems(1).Priority = 2;
  frame->codecList.VisibleItems(2).Priority = 3;
  ASSERT_TRUE(frame->ShowProfile(&profile, 0));
  TVoiceCodecsSettingsFrame* c = frame->codecs;
  // Disabled codecs have a row too: three are enabled here and the grid shows four.
  ASSERT_EQ(c->pvgCodecs->DataRowCount(), 4);
  c->SetCurrentRow(1);
  EXPECT_TRUE(c->aIncPriority->isEnabled());
  EXPECT_TRUE(c->aDecPriority->isEnabled());
  // Raising the priority means a smaller number: vcG711Mu goes from 2 to 1 and changes places with
  // vcG722. The selection moves along with it to row 0, where it cannot rise further.
  c->aIncPriority->trigger();
  EXPECT_EQ(frame->codecList.VisibleItems(0).CodecType, vcG711Mu);
  EXPECT_EQ(frame->codecList.VisibleItems(0).Priority, 1);
  EXPECT_EQ(frame->codecList.VisibleItems(1).CodecType, vcG722);
  EXPECT_EQ(frame->codecList.VisibleItems(1).Priority, 2);
  EXPECT_EQ(c->CurrentRow(), 0);
  EXPECT_FALSE(c->aIncPriority->isEnabled());

  // Enabling the fourth (disabled) codec gives it the next priority, then it is renumbered.
  c->pvgCodecs->MediatorSetCellValue(0, &frame->codecList.VisibleItems(3), false);
  EXPECT_EQ(frame->codecList.VisibleItems(3).Priority, 4);
  // The renumbering is done from the event loop, so pending events have to run before the order is
  // checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(frame->codecList.VisibleItems(3).Priority, 4);
  c->SetCurrentRow(3);
  EXPECT_FALSE(c->aDecPriority->isEnabled());
  EXPECT_EQ(c->pvgCodecs->MediatorGetCellValue(2, &frame->codecList.VisibleItems(3), VelmGrid::TGetCellValuePurpose::gvForDisplay).toInt(), 20);
  // Before this the order is vcG711Mu 1, vcG722 2, vcG711A 3, vcG729AB 4. With the first one off,
  // the others close the gap as 1, 2 and 3, and vcG711Mu goes to the last row with 0.
  c->pvgCodecs->MediatorSetCellValue(0, &frame->codecList.VisibleItems(0), true);
  QCoreApplication::processEvents();
  EXPECT_EQ(frame->codecList.VisibleItems(3).CodecType, vcG711Mu);  // disabled ones go last
  EXPECT_EQ(frame->codecList.VisibleItems(3).Priority, 0);
  EXPECT_EQ(frame->codecList.VisibleItems(0).Priority, 1);
  EXPECT_EQ(c->pvgCodecs->MediatorGetCellValue(3, &frame->codecList.VisibleItems(3), VelmGrid::TGetCellValuePurpose::gvForDisplay).toString(), QString());
}

// Starts with a stored node the host does not know, then picks a real one, overrides its address,
// drops the override and ends on "None".
TEST_F(SettingsFrames, FailoverNodesFromTheHostAndTheOverride) {
  profile.FailoverNodeId = 42;  // not in the host's list
  ASSERT_TRUE(frame->ShowProfile(&profile, 0));
  TfrmVelmnetworkRedundancy* f = frame->failover;
  ASSERT_EQ(f->cbFailoverNode->count(), 4);
  EXPECT_EQ(f->cbFailoverNode->currentIndex(), -1);
  // The unknown id 42 is replaced by -1 in the proxy too, not merely left unselected in the box.
  EXPECT_EQ(frame->ProfileProxy()->FailoverNodeId, -1);
  EXPECT_FALSE(f->chbOverride->isEnabled());

  f->cbFailoverNode->setCurrentIndex(3);  // South
  EXPECT_EQ(frame->ProfileProxy()->FailoverNodeId, 5);
  // The address comes from the host, asked for node id 5, and is put into both the edit and the
  // proxy.
  EXPECT_EQ(f->edFailoverSIPIP->text(), QStringLiteral("10.5.5.5"));
  EXPECT_EQ(frame->ProfileProxy()->FailoverSIPIP, QStringLiteral("10.5.5.5"));
  EXPECT_TRUE(f->chbOverride->isEnabled());
  EXPECT_FALSE(f->edFailoverSIPIP->isEnabled());
  f->chbOverride->setChecked(true);
  EXPECT_TRUE(f->edFailoverSIPIP->isEnabled());
  f->edFailoverSIPIP->setText(QStringLiteral("10.9.9.9"));
  EXPECT_EQ(frame->ProfileProxy()->FailoverSIPIP, QStringLiteral("10.9.9.9"));
  f->chbOverride->setChecked(false);
  EXPECT_EQ(frame->ProfileProxy()->FailoverSIPIP, QStringLiteral("10.5.5.5"));

  // "None" is a real entry with id 3, yet it leaves nothing to override, so both controls are
  // disabled just as with no selection.
  f->cbFailoverNode->setCurrentIndex(1);  // "None"
  EXPECT_FALSE(f->chbOverride->isEnabled());
  EXPECT_FALSE(f->edFailoverSIPIP->isEnabled());
}

TEST(QoSLists, DscpNamesAndCos) {
  QComboBox dscp, cos;
  FillDSCP(&dscp);
  // A DSCP is a six-bit value, hence 64 entries from 0 to 63, with position, number and item data
  // all the same. Only values with a standard name get it in brackets, so 47 stands alone.
  ASSERT_EQ(dscp.count(), 64);
  EXPECT_EQ(dscp.itemText(46), QStringLiteral("46 (EF)"));
  EXPECT_EQ(dscp.itemText(47), QStringLiteral("47"));
  EXPECT_EQ(dscp.itemText(10), QStringLiteral("10 (AF11)"));
  EXPECT_EQ(dscp.itemData(46).toInt(), 46);
  FillCoS(&cos);
  // CoS has three bits, which gives the plain numbers 0 to 7.
  ASSERT_EQ(cos.count(), 8);
  EXPECT_EQ(cos.itemText(7), QStringLiteral("7"));
}

}  // namespace
