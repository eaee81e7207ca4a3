// UI-test wrappers of the TarnM frames, registered with the program's wrapper registry when the
// library loads. The TarnM Alder's and the TarnR Magnolia's frames have wrappers of their own;
// the other models' frames answer to the family frames' wrappers. Only the Alder's device wrapper
// sets the screen name and the auto-fill box.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>

#include "RegistrationLinesFrame.h"
#include "TarnMDeviceCustomSettingsDlg.h"
#include "TarnMKeyProvisioningFrame.h"
#include <QPlainTextEdit>
#include <QPushButton>

#include "ProvisioningSettingsFrame.h"
#include "TarnMFrames.h"
#include "VoiceCodecsSettingsFrame.h"
#include "grid/VelmIPAddress.h"
#include "grid/VedavoGrid.h"
#include "grid/VelmSpin.h"
#include "utc/UTCWrapper.h"

namespace {

// Sets a control the way the administrator's edit does; true when the value reads back.
bool setControl(QWidget* control, const QString& value) {
  // The spin's change handler is called by hand after SetValue, so the frame's own code sees the
  // new number. Text that is not a whole number is refused before the control is touched, and a
  // spin that ends up holding another number answers false.
  if (auto* spin = qobject_cast<VelmGrid::TVelmSpinEdit*>(control)) {
    bool ok = false;
    const int v = value.toInt(&ok);
    if (!ok) return false;
    spin->SetValue(v);
    if (spin->OnChange) spin->OnChange(spin);
    return spin->GetValue() == v;
  }
  // The comparison is on the text the control gives back, so an address that it writes in another
  // form than the one passed in answers false.
  if (auto* ip = qobject_cast<VelmGrid::TCustomVelmIPAddress*>(control)) {
    ip->SetText(value);
    emit ip->Change();
    return ip->Text() == value;
  }
  // Only "1" and "true" in any letter case check the box. Other text, an empty one included,
  // clears it. The generic wrapper answers 0 for success, which is why the result is compared with
  // 0.
  if (auto* box = qobject_cast<QCheckBox*>(control))
    return TUTCGenericWrapper::CheckBox(box, value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                                                 value == QLatin1String("1")) == 0;
  return TUTCGenericWrapper::SetText(control, value);
}

// The key frame's items, shared by the profile's Keys tab and the device's key dialog:
// "Template" (a title), "KeyGroup" (a tab title), "Module<n>" (selects a module),
// "Module<n>.<column>" and "Key<n>.<column>" (the key's number in the shown group). Answers -1
// for a name that is not the key frame's, else 1 or 0.
int setKeyFrameItem(TTarnMKeyProvisioningFrm* k, const QString& name, const QString& value) {
  // An unknown title or a disabled box answers 0 before anything changes. The index is set first
  // and the key set is then applied by an explicit ChooseKeySet with the same index.
  if (name == QLatin1String("Template")) {
    const int i = k->cbPredefinedKeySet->findText(value);
    if (i < 0 || !k->cbPredefinedKeySet->isEnabled()) return 0;
    k->cbPredefinedKeySet->setCurrentIndex(i);
    k->ChooseKeySet(i);
    return 1;
  }
  // The group number comes from the tab's data and not from its position, so the search by title
  // holds even if tabs are left out or ordered otherwise.
  if (name == QLatin1String("KeyGroup")) {
    for (int i = 0; i < k->tcKeys->count(); ++i)
      if (k->tcKeys->tabText(i) == value) {
        k->SelectGroup(TKeyGroup(k->tcKeys->tabData(i).toInt()));
        return 1;
      }
    return 0;
  }
  // "Module2" captures 2 and an empty column and so selects the module; "Module2.Model" captures
  // both and writes a cell. Numbers in the names start at 1 and rows at 0, hence the subtraction.
  static const QRegularExpression moduleItem(QStringLiteral("^Module(\\d+)(?:\\.(.+))?$"));
  if (const QRegularExpressionMatch m = moduleItem.match(name); m.hasMatch()) {
    const int row = m.captured(1).toInt() - 1;
    if (m.captured(2).isEmpty()) {
      // The row is checked here because "Module0" gives -1, and so do digits too long for an int,
      // which convert to 0.
      if (row < 0 || row >= k->pvgExpansionModule->DataRowCount()) return 0;
      k->SelectModule(row);
      // The selection is read back, so a module that the frame declines to select answers 0.
      return k->CurrentModule() == row ? 1 : 0;
    }
    // The position of a name in this list is cast to TModuleColumn, so the list must stay in that
    // enum's order. "Model" is 2; an unknown name gives -1 and is refused below.
    static const QStringList columns{"Num", "Enable", "Model", "Keys"};
    const int col = columns.indexOf(m.captured(2));
    if (col < 0 || !k->ModuleCellEnabled(row, TModuleColumn(col))) return 0;
    k->SetModuleCell(row, TModuleColumn(col), value);
    return 1;
  }
  static const QRegularExpression keyCell(QStringLiteral("^Key(\\d+)\\.(.+)$"));
  const QRegularExpressionMatch m = keyCell.match(name);
  // This is the one place that answers -1, after each of the name forms has been tried. The
  // profile wrapper depends on it: -1 sends the name on to its own control table, while 0 ends the
  // search with a failure.
  if (!m.hasMatch()) return -1;
  static const QStringList columns{"Key", "Use Profile", "Type", "Label", "Value", "Line"};
  // "Key3.Label" asks for index 2 and column 3. IndexToRow turns the key's index in the shown
  // group into a grid row, and the column list has to follow the order of TKeyColumn.
  const int row = k->IndexToRow(m.captured(1).toInt() - 1), col = columns.indexOf(m.captured(2));
  if (col < 0 || !k->IsCellEnabled(row, TKeyColumn(col))) return 0;
  k->SetCellValue(row, TKeyColumn(col), value);
  return 1;
}

// Drives a TarnM profile frame by item names. UTCCommand turns to a tab, UTCSet writes one control
// or cell, and the two table calls work on a whole grid. UTCSet tries the names that need special
// handling first, then the line cells, then the key frame, and last a table of plain controls.
class TUTCTarnMBaseProfileWrapper : public TUTCFormWrapper {
 public:
  explicit TUTCTarnMBaseProfileWrapper(QWidget* c) : TUTCFormWrapper(TFrameOf{c}) { UTCCast<TTarnMBaseProfileFrame>(c); }
  // The cast is made anew at each call and answers null for a missing widget or one of another
  // class, so each method tests the result before it touches a control.
  TTarnMBaseProfileFrame* Frame() const { return qobject_cast<TTarnMBaseProfileFrame*>(FFrame.data()); }

  int UTCCommand() override {
    TTarnMBaseProfileFrame* f = Frame();
    if (!f) return -1;
    // Maps a command to the title of its tab. The titles are compared with the raw tab text, in
    // which Qt writes a visible ampersand as "&&", so "IPandProv" has to look for "IP &&
    // Provisioning".
    static const QHash<QString, QString> pages{{"General", "General"},   {"Regional", "Regional"},
                                               {"SIP", "SIP"},           {"IPandProv", "IP && Provisioning"},
                                               {"AudioAndRTP", "Audio && RTP"}, {"VLAN", "VLAN"},
                                               {"Keys", "Keys"},         {"Advanced", "Advanced"}};
    const QString title = pages.value(CmdName());
    // An unknown command yields an empty title, which skips the loop and answers -1, as does a
    // title that no tab carries.
    for (int i = 0; !title.isEmpty() && i < f->pcTabs->count(); ++i)
      if (f->pcTabs->tabText(i) == title) return ChangeTab(f->pcTabs, i);
    return -1;
  }

  bool UTCSet() override {
    TTarnMBaseProfileFrame* f = Frame();
    if (!f) return false;
    const QString name = CmdName(), value = P2();
    if (name == QLatin1String("SubnetMask")) {
      setControl(f->velmipSubnetMask, value);
      return true;
    }
    if (name == QLatin1String("rbVelm")) {
      SelectRadioButton(f->ProvisioningFrame->rbVelm);
      return true;
    }
    // The item is called rbFixed, but the button behind it is rbCustom.
    if (name == QLatin1String("rbFixed")) {
      SelectRadioButton(f->ProvisioningFrame->rbCustom);
      return true;
    }
    // "Line<n>.<column>": a cell of the registration lines grid, written as its editor does.
    static const QRegularExpression lineCell(QStringLiteral("^Line(\\d+)\\.(.+)$"));
    if (const QRegularExpressionMatch m = lineCell.match(name); m.hasMatch()) {
      static const QStringList columns{"Line", "Enable", "Registrar Source", "Registration Expires", "Voice Mail",
                                       "SIP Transport"};
      // "Line2.Voice Mail" becomes row 1 and column 4. The column list must keep the order of
      // TRegLineColumn, since its position is cast to that type.
      const int row = m.captured(1).toInt() - 1, col = columns.indexOf(m.captured(2));
      if (col < 0 || !f->RegLinesFrame->LineCellEditable(row, TRegLineColumn(col))) return false;
      f->RegLinesFrame->SetLineCell(row, TRegLineColumn(col), value);
      // Success means that the cell shows exactly the text passed in, so a value has to be spelled
      // the way the grid displays it.
      return f->RegLinesFrame->LineCellText(row, TRegLineColumn(col)) == value;
    }
    if (const int keys = setKeyFrameItem(f->KeysFrame, name, value); keys >= 0) return keys == 1;
    // Built at each call and not static like the column lists above, because the pointers belong
    // to the frame this wrapper serves.
    const QHash<QString, QWidget*> controls{
        {"Language", f->cbLanguage},           {"DialTone", f->cbDialTone},         {"TimeFormat", f->cbTimeFormat},
        {"TimeZone", f->cbTimeZone},           {"DateFormat", f->cbDateFormat},     {"Backlight", f->cbBacklight},
        {"ROMProtocol", f->cbROMProtocol},     {"ROMFile", f->cbROMFile},           {"ROMCustomURL", f->edROMCustomUrl},
        {"IntRing", f->cbIntRing},             {"ExtRing", f->cbExtRing},
        {"LocalUserPass", f->edLocalUserPass}, {"LocalAdminPass", f->edLocalAdminPass}, {"BLF", f->velmseBLF},
        {"MissedCallInd", f->cbMissedCallInd}, {"AutoIntercom", f->cbAutoIntercom}, {"MuteIntercom", f->cbMuteIntercom},
        {"DisableDND", f->cbDisableDND},       {"SendSyslog", f->cbSendSyslog},     {"DHCP", f->chbDHCP},
        {"DefGateway", f->velmipDefGateway},   {"EditNTP", f->edNTP},               {"EditPrDNS", f->velmipPrDNS},
        {"EditSecDNS", f->velmipSecDNS},       {"Protocol", f->ProvisioningFrame->cbProtocol},
        {"FixedSrv", f->ProvisioningFrame->edServer}, {"SRTP", f->CodecsFrame->cbSRTP},
        {"SendUDPkeepalive", f->RegLinesFrame->chbUDPKeepAlive},
        {"SendUDPkeepaliveSec", f->RegLinesFrame->edUDPKeepAliveTime}};
    QWidget* control = controls.value(name);
    // A name that is not in the table gives a null pointer, which answers false without calling
    // setControl.
    return control && setControl(control, value);
  }

  // The line, address and codec grids by name, their columns by header.
  bool UTCTableSet() override {
    const auto [grid, columns] = Table();
    return grid && DoPvTableSet(grid, columns);
  }
  bool UTCTableFind() override {
    const auto [grid, columns] = Table();
    return grid && DoPvTableFind(grid, columns);
  }

 private:
  // Answers the grid for the current command name together with its headers in column order. An
  // unknown name or a missing frame gives a null grid, which both callers test first. The first
  // header of the address grid is a single blank, not an empty text.
  std::pair<VelmGrid::TVedavoGrid*, QStringList> Table() const {
    TTarnMBaseProfileFrame* f = Frame();
    if (!f) return {};
    const QString name = CmdName();
    if (name == QLatin1String("RegNumbers"))
      return {f->RegLinesFrame->pvgRegNumbers,
              {"Line", "Enable", "Registrar Source", "Registration Expires", "Voice Mail", "SIP Transport"}};
    if (name == QLatin1String("Addresses"))
      return {f->RegLinesFrame->pvgAddresses, {" ", "Address Source", "Address", "Port"}};
    if (name == QLatin1String("Codecs")) return {f->CodecsFrame->pvgCodecs, {"Disable", "Codec Name"}};
    return {};
  }
};

// Drives the fields that the family's device frames share and the two buttons that open dialogs.
// The dialogs have wrappers of their own below, so a test opens one here and then works on it
// there.
class TUTCTarnMBaseDeviceWrapper : public TUTCFormWrapper {
 public:
  explicit TUTCTarnMBaseDeviceWrapper(QWidget* c) : TUTCFormWrapper(TFrameOf{c}) { UTCCast<TTarnMBaseDeviceFrame>(c); }
  TTarnMBaseDeviceFrame* Frame() const { return qobject_cast<TTarnMBaseDeviceFrame*>(FFrame.data()); }

  bool UTCSet() override {
    TTarnMBaseDeviceFrame* f = Frame();
    if (!f) return false;
    const QHash<QString, QWidget*> controls{
        {"Profile", f->cbProfile}, {"Location", f->cbLocation}, {"DeviceID", f->edDeviceID},
        {"MAC", f->edMAC},         {"IP", f->velmipLAN},        {"SIPPassword", f->edPassword},
        {"UseMACAsID", f->chbUseMAC}};
    QWidget* control = controls.value(CmdName());
    return control && setControl(control, P2());
  }

  int UTCCommand() override {
    TTarnMBaseDeviceFrame* f = Frame();
    if (!f) return -1;
    // The text is the class name of the dialog that TUTCTarnMDeviceKeysWrapper serves. The
    // compiler does not check it, so renaming the class calls for the same change here.
    if (CmdName() == QLatin1String("KeyProvisioning")) return ModalButton(f->btnKeyProvisioning, QStringLiteral("TdlgTarnMDeviceKeys"));
    if (CmdName() == QLatin1String("AdvancedOptions"))
      return ModalButton(f->btnAdvanced, QStringLiteral("TdlgTarnMDeviceCustomSettings"));
    return -1;
  }
};

// The device's key dialog: "Template" chooses a key template by its title, "Key<n>.<column>"
// writes a key's cell; commands press OK, Cancel and the link back to the profile's keys.
class TUTCTarnMDeviceKeysWrapper : public TUTCFormWrapper {
 public:
  using TUTCFormWrapper::TUTCFormWrapper;
  TdlgTarnMDeviceKeys* Dialog() const { return qobject_cast<TdlgTarnMDeviceKeys*>(FForm.data()); }
  int UTCCommand() override {
    TdlgTarnMDeviceKeys* d = Dialog();
    if (!d) return -1;
    if (CmdName() == QLatin1String("OK")) return SimpleButton(d->btnOK);
    if (CmdName() == QLatin1String("Cancel")) return SimpleButton(d->btnCancel);
    if (CmdName() == QLatin1String("UseProfileSettings")) {
      // The link's handler is called directly, so the enabled state is tested by hand: a disabled
      // link or one without a handler answers -1 and does nothing.
      if (!d->KeyFrame->lnkDeriveKeySet->isEnabled() || !d->KeyFrame->OnDeriveKeySet) return -1;
      d->KeyFrame->OnDeriveKeySet();
      return 0;
    }
    return -1;
  }
  bool UTCSet() override {
    TdlgTarnMDeviceKeys* d = Dialog();
    if (!d) return false;
    // Both 0, a refused write, and -1, an unknown name, become false, as this dialog has no
    // further controls to try.
    return setKeyFrameItem(d->KeyFrame, CmdName(), P2()) == 1;
  }
};

// The device's advanced-settings dialog: "View" chooses a view by its title, "Custom" types the
// custom text (in the custom view), "ShowPasswords" unmasks the generated text; "Text" reads the
// memo; commands press OK and Cancel.
class TUTCTarnMDeviceCustomSettingsWrapper : public TUTCFormWrapper {
 public:
  using TUTCFormWrapper::TUTCFormWrapper;
  TdlgTarnMDeviceCustomSettings* Dialog() const { return qobject_cast<TdlgTarnMDeviceCustomSettings*>(FForm.data()); }
  int UTCCommand() override {
    TdlgTarnMDeviceCustomSettings* d = Dialog();
    if (!d) return -1;
    if (CmdName() == QLatin1String("OK")) return SimpleButton(d->btnOK);
    if (CmdName() == QLatin1String("Cancel")) return SimpleButton(d->btnCancel);
    return -1;
  }
  bool UTCSet() override {
    TdlgTarnMDeviceCustomSettings* d = Dialog();
    if (!d) return false;
    if (CmdName() == QLatin1String("View")) {
      // An unknown title answers false and leaves the present view alone.
      const int i = d->cbView->findText(P2());
      if (i < 0) return false;
      d->cbView->setCurrentIndex(i);
      return true;
    }
    if (CmdName() == QLatin1String("ShowPasswords")) return setControl(d->chbShowPasswords, P2());
    if (CmdName() == QLatin1String("Custom")) {
      // Needed because setPlainText ignores the read-only flag, which holds back only the user's
      // typing. Without the test a script could change the text of a view that nobody can edit.
      if (d->memo->isReadOnly()) return false;
      d->memo->setPlainText(P2());
      return true;
    }
    return false;
  }
  QString UTCGet() override {
    TdlgTarnMDeviceCustomSettings* d = Dialog();
    if (!d) return {};
    if (CmdName() == QLatin1String("Text")) return d->memo->toPlainText();
    if (CmdName() == QLatin1String("View")) return d->cbView->currentText();
    // Names other than "Text" and "View" are left to the base class.
    return TUTCFormWrapper::UTCGet();
  }
};

// The TarnM Alder's and the TarnR Magnolia's frames: the family's tables; the Alder's device
// frame answers, after the family's table, a table of its own.
class TUTCTarnMAlderProfileWrapper : public TUTCTarnMBaseProfileWrapper {
 public:
  explicit TUTCTarnMAlderProfileWrapper(QWidget* c) : TUTCTarnMBaseProfileWrapper(c) { UTCCast<TTarnMAlderProfileFrame>(c); }
};

class TUTCTarnRMagnolia_ProfileWrapper : public TUTCTarnMBaseProfileWrapper {
 public:
  explicit TUTCTarnRMagnolia_ProfileWrapper(QWidget* c) : TUTCTarnMBaseProfileWrapper(c) {
    UTCCast<TTarnRMagnoliaProfileFrame>(c);
  }
};

// Lets the family's table try the name first and looks in its own table only when that answers
// false. ScreenName and AutoFill are the two names found only here; a shared name whose write
// failed in the base is tried a second time.
class TUTCTarnMAlderDeviceWrapper : public TUTCTarnMBaseDeviceWrapper {
 public:
  explicit TUTCTarnMAlderDeviceWrapper(QWidget* c) : TUTCTarnMBaseDeviceWrapper(c) { UTCCast<TTarnMAlderDeviceFrame>(c); }
  bool UTCSet() override {
    if (TUTCTarnMBaseDeviceWrapper::UTCSet()) return true;
    TTarnMBaseDeviceFrame* f = Frame();
    if (!f) return false;
    const QHash<QString, QWidget*> controls{
        {"Profile", f->cbProfile},    {"Location", f->cbLocation},   {"DeviceID", f->edDeviceID},
        {"ScreenName", f->edScreenName}, {"MAC", f->edMAC},          {"IP", f->velmipLAN},
        {"SIPPassword", f->edPassword}, {"UseMACAsID", f->chbUseMAC}, {"AutoFill", f->chbAutoFill}};
    QWidget* control = controls.value(CmdName());
    return control && setControl(control, P2());
  }
};

class TUTCTarnRMagnolia_Wrapper : public TUTCTarnMBaseDeviceWrapper {
 public:
  explicit TUTCTarnRMagnolia_Wrapper(QWidget* c) : TUTCTarnMBaseDeviceWrapper(c) { UTCCast<TTarnRMagnoliaDeviceFrame>(c); }
};

// The lambda runs while this constant is initialized, and that is what registers the wrappers; the
// value itself carries nothing. Each wrapper is filed under the meta object of its frame class. A
// frame class without its own Q_OBJECT would hand over its base's meta object and be filed under
// the base, so a new frame needs the macro before it gets a line here.
const bool kRegistered = [] {
  RegisterFormWrapper(&TdlgTarnMDeviceCustomSettings::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCTarnMDeviceCustomSettingsWrapper(c); });
  RegisterFormWrapper(&TTarnMBaseProfileFrame::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCTarnMBaseProfileWrapper(c); });
  RegisterFormWrapper(&TdlgTarnMDeviceKeys::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCTarnMDeviceKeysWrapper(c); });
  RegisterFormWrapper(&TTarnMBaseDeviceFrame::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCTarnMBaseDeviceWrapper(c); });
  RegisterFormWrapper(&TTarnMAlderProfileFrame::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCTarnMAlderProfileWrapper(c); });
  RegisterFormWrapper(&TTarnMAlderDeviceFrame::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCTarnMAlderDeviceWrapper(c); });
  RegisterFormWrapper(&TTarnRMagnoliaProfileFrame::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCTarnRMagnolia_ProfileWrapper(c); });
  RegisterFormWrapper(&TTarnRMagnoliaDeviceFrame::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCTarnRMagnolia_Wrapper(c); });
  return true;
}();

}  // namespace
