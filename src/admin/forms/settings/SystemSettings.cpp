/*
 * Builds the system settings window page by page in code, fills it from the settings module and
 * the system library, checks what was typed and stores it. InitLoad fills the pages under
 * FSilentMode, which keeps the controls' change signals from marking the window as changed. Apply
 * then runs CheckData, UserConsentsReboot, SaveData and AfterSave in that order: the settings go
 * into one transaction, and DHCP, contact info, addresses and a possible restart follow its
 * commit. In wizard mode SaveData only queues into the transaction it is given, and AfterSave
 * writes the rest without starting a restart. Grid mediators hold or reach the edited DHCP, LDAP
 * and TTS rows, and a wrapper at the end lets UI tests drive the same controls.
 */
#include "SystemSettings.h"
#include "qtvcl/KeyFilter.h"
#include "grid/DisplayControls.h"
#include "core/DllMessageReceiver.h"
#include "common/AdminGlyphs.h"

#include "CDRSettings.h"
#include "CountriesUtils.h"
#include "DHCPOptions.h"
#include "ExtPorts.h"
#include "FrameCSSContactInfo.h"
#include "LDAPTestConnection.h"
#include "Locations.h"
#include "UserNamePassword.h"
#include "AAScriptModel.h"
#include "MinorClasses.h"
#include "SystemSettingsChecks.h"
#include "TimeZoneDialog.h"

#include "common/IPDomainUtils.h"
#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "core/CentralLists.h"
#include "core/CentralServices.h"
#include "core/ResidentDevices.h"
#include "core/DBMgrConnection.h"
#include "core/DeviceProfileSweeps.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/ModelFeatures.h"
#include "core/SystemController.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "core/WindowRegistry.h"
#include "grid/DrawGrids.h"
#include "grid/SmallDialogs.h"
#include "grid/StrictVelmControls.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridMediator.h"
#include "common/IP4IntervalIndex.h"
#include "grid/VelmIPAddress.h"
#include "kdb/modules/CallRouting.h"
#include "kdb/modules/GlobalCircuits.h"
#include "kdb/modules/GlobalSettings.h"
#include "qtvcl/CodePage1252.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"
#include "qtvcl/StringList.h"
#include "utc/UTCWrapper.h"

#include "IPC_IpDefaults.h"
#include "IPC_IPSwitch.h"
#include "uilib/system/SystemExports.h"
#include "IPC_SC_Time.h"
// The header is read with this name replaced, so whatever it declares under SC_IsConsolePort gets
// another name and does not clash with the function ExtIPAllowed calls. The #undef must follow
// directly after the include, or the calls further down would be renamed too.
#define SC_IsConsolePort SC_IsConsolePort_OfTheLibrary
#include "uilib/sysmgmt/SYS_Exports.h"
#undef SC_IsConsolePort

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QToolBar>
#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QAbstractItemView>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>

using namespace KDB_Settings;

namespace {

constexpr int kRightSysSettings = 23;  // artSystemSettings
constexpr int kRightSysCMDevices = 7;  // artCMDevices
// Sent to all forms by SaveData, with the new country as parameter, when a stored save changed the
// country. It is not sent when the save failed.
constexpr std::uint32_t kMsgCountryChanged = 2341;
// Received in event(): the language list is filled again and the language chosen before is
// selected by its id.
constexpr std::uint32_t kMsgLanguageInstalled = 2335;
constexpr std::uint32_t kMsgDHCPConfigChanged = 2353;
// On receipt of one of these the grid of external ports is read again; see the last branch of
// event().
constexpr std::uint32_t kPortMessages[] = {2351, 2367, 2368, 2369, 2370};
// Offered in cbInternalIP. Choosing one copies its text into ipedInternalIP, and only that edit is
// checked and saved, so an address outside this list can be typed as well.
constexpr const char* kInternalChoices[] = {"172.16.0.1", "192.168.0.1", "10.0.0.1"};

// A drop-down list that tells before it opens.
class TDropDownComboBox : public QComboBox {
public:
  using QComboBox::QComboBox;
  // Runs before the popup is built, so an index set here is the row the list opens on. It may be
  // left empty.
  std::function<void()> OnDropDown;
  void showPopup() override {
    if (OnDropDown) OnDropDown();
    QComboBox::showPopup();
  }
};

// Returns the pointer with its own type, so that a control can be created, named and assigned to
// its member in one expression.
template <class T>
T* SysNamed(T* w, const char* name) {
  w->setObjectName(QLatin1String(name));
  return w;
}

// The length limit also cuts text set by the program, so a stored value longer than maxLength
// would be shown, and then saved, shortened.
QLineEdit* SysEdit(QWidget* parent, const char* name, int maxLength) {
  auto* e = SysNamed(new QLineEdit(parent), name);
  e->setMaxLength(maxLength);
  return e;
}

// Enables a control together with the label its form layout shows beside it.
void SysEnable(QWidget* w, bool on) {
  // The label is found only when the parent's own layout is a form layout that holds the control
  // directly. A control in a nested row layout, or one without a parent, is switched alone.
  w->setEnabled(on);
  if (auto* f = w->parentWidget() ? qobject_cast<QFormLayout*>(w->parentWidget()->layout()) : nullptr)
    if (QWidget* label = f->labelForField(w)) label->setEnabled(on);
}

// The DNS edits and the DHCP scope edits turn this setting on again after creation, because those
// addresses may be left out.
VelmGrid::TCustomVelmIPAddress* SysIP(QWidget* parent, const char* name) {
  auto* e = SysNamed(new VelmGrid::TCustomVelmIPAddress(parent), name);
  e->SetNullAsEmpty(false);
  return e;
}

// Stands for the system's own DHCP range while a new range is checked.
class SysNoInterval : public TIP4IntervalGroup {
public:
  // Reports no overlap for whatever range it is asked about. CheckDHCPIPconsistency passes it in
  // place of the system's own registered range, which would otherwise collide with the new range
  // that is to replace it.
  bool HasIntersection(const TIP4Interval&, TIP4IntervalIndexEntry*&) override { return false; }
};

// A list that drops down when its in-cell editor comes up on a cell.
class SysDropDownOnEnter : public QObject {
public:
  using QObject::QObject;
  // Opening the list is put off to the next turn of the event loop, because the editor is still
  // being shown when this event arrives. The combo box is the timer's context, so the call is
  // dropped if the box is destroyed first, and visibility is asked again because the editor may
  // have closed in between. Returning false lets the event take its normal course.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show)
      if (auto* cb = qobject_cast<QComboBox*>(o))
        QTimer::singleShot(0, cb, [cb] {
          if (cb->isVisible() && !cb->view()->isVisible()) cb->showPopup();
        });
    return false;
  }
};

// The wait cursor lasts as long as the object, on every way out including an exception. Qt stacks
// override cursors, so a nested use, as in InitLoad calling LoadCompany, restores the outer wait
// cursor and not the arrow.
struct SysCursor {
  SysCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~SysCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// The DHCP option rows: number and name fixed, the value editable while the row is not linked,
// the link box on the DNS and NTP rows.
class TDHCPOptMediator : public VelmGrid::TVedavoGridMediator {
public:
  // These are column tags, not positions. The mediator's methods get the tag, so the constructor
  // must give each grid column its tag from this list.
  enum : int { colOption = 0, colName = 1, colValue = 2, colLinked = 3 };
  // Keeps no option values of its own: it reads and writes through the form's DHCPOptions(). The
  // form owns the mediator and takes it off the grid before it goes.
  explicit TDHCPOptMediator(TfrmSystemSettings* form) : F(form) {}
  int GetRootChildrenCount(VelmGrid::TVedavoGrid*) override { return TDHCPOptions::kRows; }
  void GetRootChild(VelmGrid::TVedavoGrid*, int childIndex, VelmGrid::TVedavoGridRowInfo& info) override {
    // The row's data is just its index, which Row() takes out again. The rows are fixed in number,
    // so no bounds test follows in this class.
    info.Data = IntToRowData(childIndex, -1);
  }
  static int Row(VelmGrid::TRowData row) { return RowDataToInt(row, -1); }
  QVariant GetCellValue(VelmGrid::TVedavoGrid*, int colTag, VelmGrid::TRowData data, VelmGrid::TGetCellValuePurpose) override {
    const int row = Row(data);
    const TDHCPOptions& o = F->DHCPOptions();
    switch (colTag) {
      case colOption: return TDHCPOptions::OptionNumber(row);
      case colName: return TDHCPOptions::OptionName(row);
      case colValue: {
        // Only a usable host name or address is shown.
        QString err;
        return IsValidHostName(o.OptionValue(row), err, ipMandatory) ? o.OptionValue(row) : QString();
      }
      case colLinked:
        // The box on the first DNS row and on the first NTP row stands for its whole group. Other
        // rows give an empty variant and have no box; the TFTP option is linked too, but through
        // the provisioning radio buttons in LinkTFTPOption.
        if (row == TDHCPOptions::rowDNS1 || row == TDHCPOptions::rowNTP1) return o.OptionLinked(row);
        return QVariant();
      default: return QString();
    }
  }
  void SetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData data, const QVariant& value) override {
    const int row = Row(data);
    TDHCPOptions& o = F->DHCPOptions();
    // A value that is a real bool is taken as it is; anything else flips the present link state.
    if (colTag == colLinked && (row == TDHCPOptions::rowDNS1 || row == TDHCPOptions::rowNTP1)) {
      o.SetOptionLinked(row, value.typeId() == QMetaType::Bool ? value.toBool() : !o.OptionLinked(row));
    } else if (colTag == colValue && !o.OptionLinked(row)) {
      // A valid host address is kept as dotted text, anything else as 0.0.0.0 (shown empty).
      const QString text = value.toString().trimmed();
      QString err;
      const quint32 ip = text.isEmpty() ? 0 : StringToNumIpAddr(text);
      o.SetOptionValue(row, ip != 0 && IsValidHostIP(ip, err, ipMandatory) ? NumIpAddrToString(ip) : QStringLiteral("0.0.0.0"));
    } else {
      // A linked value or a fixed column is left alone, and leaving here also skips the change
      // report, so the window does not become modified by a refused edit.
      return;
    }
    grid->viewport()->update();
    // Has the form bring the DNS and NTP rows in line with the general settings again, so that
    // ticking a link box shows the linked values at once, and marks the window as changed.
    F->DHCPOptionsChanged();
  }
  void SetDataCellDrawAttributes(VelmGrid::TVedavoGrid*, int colTag, VelmGrid::TRowData data, VelmGrid::TVedavoGridCellDrawState,
                                 VelmGrid::TFont&, VelmGrid::TBrush& brush, VelmGrid::TCellDrawAttributes&) override {
    const int row = Row(data);
    // Gives the cells that cannot be typed into, the fixed columns and a linked value, a
    // background of their own. The condition must match SetCellEditType, or a cell would look
    // editable when it is not.
    if (colTag == colOption || colTag == colName || (colTag == colValue && F->DHCPOptions().OptionLinked(row)))
      brush.Color = 0xFFF0F0F0;
  }
  void SetCellEditType(VelmGrid::TVedavoGrid*, int colTag, VelmGrid::TRowData data, VelmGrid::TEditType& editType) override {
    const int row = Row(data);
    editType = VelmGrid::TEditType::etNone;
    // Without a visible Apply button, and outside the wizard, nothing could store an edit, so no
    // cell gets an editor.
    if (!F->bApply->isVisible() && !F->WizardMode()) return;
    if (colTag == colValue && !F->DHCPOptions().OptionLinked(row)) editType = VelmGrid::TEditType::etCustom;
    if (colTag == colLinked && (row == TDHCPOptions::rowDNS1 || row == TDHCPOptions::rowNTP1))
      editType = VelmGrid::TEditType::etCheckBox;
  }
  // "Value" is edited with an address editor.
  void SetCellEditControl(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData, VelmGrid::TEditType,
                          QWidget*& editControl) override {
    if (colTag != colValue) return;
    // The editor is created on first use and then shared by all rows. It is a child of the grid's
    // viewport, which destroys it, and stays hidden until the grid places it on a cell.
    if (!FAddress) {
      FAddress = new VelmGrid::TCustomVelmIPAddress(grid->viewport());
      FAddress->setObjectName(QStringLiteral("ipaDHCPValue"));
      FAddress->hide();
    }
    editControl = FAddress;
  }
  QString ValueAsAddress(VelmGrid::TRowData data) const {
    const quint32 ip = StringToNumIpAddr(F->DHCPOptions().OptionValue(Row(data)).trimmed());
    return ip ? NumIpAddrToString(ip) : QString();
  }
  void GetCustomEditorCellValue(VelmGrid::TVedavoGrid*, QWidget* editor, int, VelmGrid::TRowData data, QWidget*&) override {
    if (editor == FAddress) FAddress->SetText(ValueAsAddress(data));
  }
  void SetCustomEditorCellValue(VelmGrid::TVedavoGrid* grid, QWidget* editor, int colTag, VelmGrid::TRowData data) override {
    // Writes only when the address differs from the one loaded. Merely entering and leaving the
    // cell therefore does not mark the window as changed.
    if (editor == FAddress && FAddress->Text() != ValueAsAddress(data)) SetCellValue(grid, colTag, data, FAddress->Text());
  }

private:
  TfrmSystemSettings* F;
  // Owned by the grid's viewport through the Qt parent, so it is not deleted here.
  VelmGrid::TCustomVelmIPAddress* FAddress = nullptr;
};

// The LDAP servers in their order, with the states the system reports for them.
struct TLDAPServerRow {
  // The defaults are what a server added by aAddServerExecute starts with: no host, the standard
  // LDAP port 389, no encryption and a timeout of 30.
  QString host;
  std::int32_t port = 389;
  bool ssl = false, StartTLS = false;
  std::int32_t timeout = 30;
};

class TLDAPServerMediator : public VelmGrid::TVedavoGridMediator {
public:
  // Column tags. The status column has a tag apart from the data columns although it is shown
  // first, so tags and positions differ here: Host has tag 0 but stands second.
  enum : int { colStatus = 9, colHost = 0, colPort = 1, colSecurity = 2, colTimeout = 3 };
  // The rows being edited, in the order they will be stored. OnLDAPChanged writes them into the
  // form's LDAPClientSettings, so code that changes this vector directly must call it afterwards.
  std::vector<TLDAPServerRow> Servers;
  // The states last reported by the system, matched to rows by content and not by index. They
  // therefore stay right when rows are moved or removed.
  TConnectStatusArray CurrentStatuses;
  // Called after an accepted cell edit. The form uses it to carry the rows into its settings copy.
  std::function<void()> OnChanged;

  int GetRootChildrenCount(VelmGrid::TVedavoGrid*) override { return int(Servers.size()); }
  void GetRootChild(VelmGrid::TVedavoGrid*, int childIndex, VelmGrid::TVedavoGridRowInfo& info) override {
    info.Data = IntToRowData(childIndex, -1);
  }
  static int Row(VelmGrid::TRowData row) { return RowDataToInt(row, -1); }
  // The first reported state of the same host (exactly), port and encryption.
  const TConnectStatus* GetServerStatus(const TLDAPServerRow& s) const {
    // An edited row loses its state as soon as one of the three differs: changing the port from
    // 389 to 636 shows no glyph until the system reports a state for the new port. The pointer
    // returned points into CurrentStatuses and is valid only until that array is replaced.
    for (const TConnectStatus& c : CurrentStatuses)
      if (c.Host == s.host && c.Port == s.port && c.Encryption == LDAPEncryptionOf(s.ssl, s.StartTLS)) return &c;
    return nullptr;
  }
  QString GetStatusText(int row) const {
    // A row outside the list and a row without a reported state both give an empty text, so
    // callers may pass -1 for no row.
    if (row < 0 || row >= int(Servers.size())) return QString();
    const TConnectStatus* c = GetServerStatus(Servers[std::size_t(row)]);
    return c ? c->Response.AsString() : QString();
  }
  void UpdateCurrentStatuses(VelmGrid::TVedavoGrid* grid) {
    // An exception from the query passes to the caller before anything is replaced, so the old
    // states stay until the caller clears them, as LDAPTimerEvent does.
    CurrentStatuses = GetConnectStatus();
    grid->viewport()->update();
  }
  QVariant GetCellValue(VelmGrid::TVedavoGrid*, int colTag, VelmGrid::TRowData data,
                        VelmGrid::TGetCellValuePurpose purpose) override {
    const int row = Row(data);
    if (row < 0 || row >= int(Servers.size())) return QString();
    const TLDAPServerRow& s = Servers[std::size_t(row)];
    switch (colTag) {
      case colHost: return s.host;
      case colPort: return QString::number(s.port);
      case colSecurity: return kLDAPSecurityProtocols.at(LDAPEncryptionOf(s.ssl, s.StartTLS));
      case colTimeout: return QString::number(s.timeout);
      case colStatus: {
        // Shown as its glyph.
        const TConnectStatus* c = GetServerStatus(s);
        // The cell's text is blank on screen because CustomDrawDataCell paints the glyph there.
        // For purposes other than display the state is given as a word.
        if (!c || purpose == VelmGrid::TGetCellValuePurpose::gvForDisplay) return QString();
        return c->Response.Success ? QStringLiteral("OK") : QStringLiteral("Failed");
      }
      default: return QString();
    }
  }
  // The server's status: the success or the failure glyph, nothing without a status.
  TCommonGlyphKind StatusGlyph(int row) const {
    // Tells three cases apart: no glyph for a missing row or an unreported server, and otherwise
    // success or error by the response.
    if (row < 0 || row >= int(Servers.size())) return cgkNoGlyph;
    const TConnectStatus* c = GetServerStatus(Servers[std::size_t(row)]);
    return !c ? cgkNoGlyph : c->Response.Success ? cgkSuccess : cgkError;
  }
  // The status glyph centred at the top of its cell.
  void CustomDrawDataCell(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData data, VelmGrid::TVedavoGridCellDrawState,
                          QRect& rect) override {
    if (colTag != colStatus) return;
    // The drawing area is cut to the height of one glyph, so that in a row 40 high with glyphs of
    // 16 the glyph sits in the upper 16 and not in the middle.
    const QRect top(rect.left(), rect.top(), rect.width(), std::min(rect.height(), GlyphsDM()->ImageList->Height()));
    DrawGridCellGlyph(grid, top, StatusGlyph(Row(data)));
  }
  void SetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData data, const QVariant& value) override {
    const int row = Row(data);
    if (row < 0 || row >= int(Servers.size())) return;
    TLDAPServerRow& s = Servers[std::size_t(row)];
    const QString text = value.toString();
    bool ok = false;
    switch (colTag) {
      case colHost: s.host = text.left(255); break;
      case colPort: {
        const int p = text.toInt(&ok);
        // Text that is not a number or is out of range leaves the row as it was, and returning
        // here skips the redraw and OnChanged.
        if (!ok || p < 0 || p > 65536) return;
        s.port = p;
        break;
      }
      case colSecurity:
        // The text is compared with the entries of the security list, so the order of
        // kLDAPSecurityProtocols matters: entry 1 means ssl, entry 2 means StartTLS, and other
        // text clears both. Choosing entry 1 on a row with port 3000 sets ssl and makes the port
        // 636; choosing entry 2 afterwards makes it 389.
        s.ssl = text == kLDAPSecurityProtocols[1];
        s.StartTLS = text == kLDAPSecurityProtocols[2];
        s.port = s.ssl ? 636 : 389;  // every choice resets the port
        break;
      case colTimeout: {
        const int t = text.toInt(&ok);
        // The limits are the same as those of the spin edit, repeated here because a value can
        // reach this method by another way than the editor.
        if (!ok || t < 0 || t > 1800) return;
        s.timeout = t;
        break;
      }
      default: return;
    }
    grid->viewport()->update();
    // Comes after the row is written, since the form's handler copies all rows into its settings
    // at once.
    if (OnChanged) OnChanged();
  }
  void SetCellEditType(VelmGrid::TVedavoGrid*, int colTag, VelmGrid::TRowData, VelmGrid::TEditType& editType) override {
    // The status column falls to the default branch and gets no editor; it is filled from the
    // system's reports only.
    switch (colTag) {
      case colSecurity: editType = VelmGrid::TEditType::etComboBox; break;
      case colPort:
      case colTimeout: editType = VelmGrid::TEditType::etSpinEdit; break;
      case colHost: editType = VelmGrid::TEditType::etDefaultEdit; break;
      default: editType = VelmGrid::TEditType::etNone;
    }
  }
  // "Port" 0..65536 and "Timeout" 0..1800 through spin edits.
  void SetCellEditControl(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData, VelmGrid::TEditType,
                          QWidget*& editControl) override {
    // This list is made by the form and handed in, unlike the two spin edits, which are created
    // here when first needed.
    if (colTag == colSecurity) editControl = SecurityCombo;
    if (colTag != colPort && colTag != colTimeout) return;
    // A reference to the member pointer, so that the spin edit created below is remembered under
    // the right column. The port and timeout columns keep separate editors because their ranges
    // differ.
    QSpinBox*& spin = colTag == colPort ? PortSpin : TimeoutSpin;
    if (!spin) {
      spin = new QSpinBox(grid->viewport());
      spin->setObjectName(colTag == colPort ? QStringLiteral("seLDAPPort") : QStringLiteral("seLDAPTimeout"));
      spin->setRange(0, colTag == colPort ? 65536 : 1800);
      spin->setAlignment(Qt::AlignRight);
      spin->hide();
    }
    editControl = spin;
  }
  // Belongs to the grid as its child and is set by the form's constructor. It must be set before
  // the grid asks for an editor in the security column.
  QComboBox* SecurityCombo = nullptr;
  QSpinBox* PortSpin = nullptr;
  QSpinBox* TimeoutSpin = nullptr;
};

// The real-time text-to-speech servers: language (by its formatted name), voice and URL.
class TTTSMediator : public VelmGrid::TVedavoGridMediator {
public:
  // Here the tags equal the column positions, and the form's constructor relies on that by using
  // the loop index as the tag.
  enum : int { colLanguage = 0, colVoice = 1, colURL = 2 };
  explicit TTTSMediator(std::vector<TTTSRow>& servers) : Servers(servers) {}
  // A reference to the form's own vector, not a copy: loading, adding and deleting rows in the
  // form show up here without a hand-over. The vector must exist before the mediator is built and
  // outlive its use.
  std::vector<TTTSRow>& Servers;
  std::function<void()> OnChanged;
  QComboBox* LanguageCombo = nullptr;

  static QString FormattedLanguage(const QString& code) {
    // The language name, a space and the code, as the editor's list shows them. A code that is not
    // in the table gives an empty text, so such a row shows an empty language cell while its
    // stored code stays.
    for (const TTSLanguageStruct& l : constTTSLanguages)
      if (code == QLatin1String(l.Code)) return QStringLiteral("%1 %2").arg(QLatin1String(l.Language), QLatin1String(l.Code));
    return QString();
  }
  int GetRootChildrenCount(VelmGrid::TVedavoGrid*) override { return int(Servers.size()); }
  void GetRootChild(VelmGrid::TVedavoGrid*, int childIndex, VelmGrid::TVedavoGridRowInfo& info) override {
    info.Data = IntToRowData(childIndex, -1);
  }
  QVariant GetCellValue(VelmGrid::TVedavoGrid*, int colTag, VelmGrid::TRowData data, VelmGrid::TGetCellValuePurpose) override {
    const int row = RowDataToInt(data, -1);
    // A row index that no longer fits the vector, for instance after a deletion, reads as an empty
    // cell.
    if (row < 0 || row >= int(Servers.size())) return QString();
    const TTTSRow& s = Servers[std::size_t(row)];
    return colTag == colLanguage ? FormattedLanguage(s.language) : colTag == colVoice ? s.voice : s.url;
  }
  void SetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData data, const QVariant& value) override {
    const int row = RowDataToInt(data, -1);
    if (row < 0 || row >= int(Servers.size())) return;
    TTTSRow& s = Servers[std::size_t(row)];
    const QString text = value.toString();
    // The editor's list gives the formatted name, which is turned back into the code here, since
    // only the code is stored. Text that matches no entry leaves the row's language as it is.
    if (colTag == colLanguage) {
      // A formatted name or a bare code.
      for (const TTSLanguageStruct& l : constTTSLanguages)
        if (text == FormattedLanguage(QLatin1String(l.Code)) || text == QLatin1String(l.Code)) s.language = QLatin1String(l.Code);
    } else if (colTag == colVoice) {
      // Longer text is cut rather than refused: voice at 64 characters, URL at 256.
      s.voice = text.left(64);
    } else {
      s.url = text.left(256);
    }
    grid->viewport()->update();
    if (OnChanged) OnChanged();
  }
  void SetCellEditType(VelmGrid::TVedavoGrid*, int colTag, VelmGrid::TRowData, VelmGrid::TEditType& editType) override {
    editType = colTag == colLanguage ? VelmGrid::TEditType::etComboBox : VelmGrid::TEditType::etDefaultEdit;
  }
  void SetCellEditControl(VelmGrid::TVedavoGrid*, int colTag, VelmGrid::TRowData, VelmGrid::TEditType, QWidget*& editControl) override {
    // The voice and URL columns use the grid's default edit, so no control is set for them.
    if (colTag == colLanguage) editControl = LanguageCombo;
  }
};

// A window opened in the normal way keeps its placement; the second constructor lets a caller turn
// that off.
TfrmSystemSettings::TfrmSystemSettings(QWidget* owner) : TfrmSystemSettings(owner, true) {}

// The order is fixed by need: members first, then the pages and their controls, then the signal
// connections, then permissions and placement, and InitLoad near the end. Handlers refer to
// controls on several pages, so no signal that reaches them may fire before all pages exist. The
// mediator members are created before the grids that are given them.
TfrmSystemSettings::TfrmSystemSettings(QWidget* owner, bool keepPlacement)
    : TBaseWizardForm(owner),
      TimeZones(std::make_unique<TVelmTimeZoneList>()),
      CountryList(std::make_unique<TVelmCountryList>()),
      FDHCPOptions(std::make_unique<TDHCPOptions>()),
      FDHCPOptMediator(std::make_unique<TDHCPOptMediator>(this)),
      FLDAPMediator(std::make_unique<TLDAPServerMediator>()),
      FTTSServers(std::make_unique<std::vector<TTTSRow>>()),
      FTTSMediator(std::make_unique<TTTSMediator>(*FTTSServers)) {
  setObjectName(QStringLiteral("frmSystemSettings"));
  setWindowFlag(Qt::Window);
  auto* content = new QSplitter(this);
  lbPages = SysNamed(new QListWidget(content), "lbPages");
  PageSettings = SysNamed(new QTabWidget(content), "PageSettings");
  // The list on the left takes the place of the tab bar. It can leave out a page, as it does with
  // DHCP, while the tab widget keeps all of them.
  PageSettings->tabBar()->hide();
  content->setStretchFactor(1, 1);
  content->setSizes({150, 560});

  // Company
  tshCompany = SysNamed(new QWidget, "tshCompany");
  auto* cv = new QVBoxLayout(tshCompany);
  auto* company = new QGroupBox(QStringLiteral("Company Settings"), tshCompany);
  auto* cf = new QFormLayout(company);
  edCompanyName = SysEdit(company, "edCompanyName", 256);
  cf->addRow(QStringLiteral("Company Name"), edCompanyName);
  edDefaultDomain = SysEdit(company, "edDefaultDomain", 127);
  cf->addRow(QStringLiteral("Default domain"), edDefaultDomain);
  cbCountry = SysNamed(new QComboBox(company), "cbCountry");
  cbCountry->setEditable(true);
  // Typed text is not added to the list. Rows are used as indexes into KnownCountries, so an added
  // row would break that match.
  cbCountry->setInsertPolicy(QComboBox::NoInsert);
  cbCountry->lineEdit()->setMaxLength(124);
  // Typing drops down the countries that start with the text.
  cbCountry->completer()->setCompletionMode(QCompleter::PopupCompletion);
  cbCountry->completer()->setCaseSensitivity(Qt::CaseInsensitive);
  cf->addRow(QStringLiteral("Country or region"), cbCountry);
  auto* state = new QHBoxLayout;
  // Two controls share this place: a free text for other countries and a list of states for the
  // USA. SaveData reads only edState, so a choice in the list has to be copied there by
  // StatesExit.
  edState = SysEdit(company, "edState", 124);
  cbStates = SysNamed(new QComboBox(company), "cbStates");
  cbStates->hide();
  lblProvince = new QLabel(QStringLiteral("or province"), company);
  state->addWidget(edState, 1);
  state->addWidget(cbStates, 1);
  auto* stateLabel = new QWidget(company);
  auto* sl = new QVBoxLayout(stateLabel);
  sl->setContentsMargins(0, 0, 0, 0);
  sl->setSpacing(0);
  sl->addWidget(new QLabel(QStringLiteral("State "), stateLabel));
  sl->addWidget(lblProvince);
  cf->addRow(stateLabel, state);
  edCity = SysEdit(company, "edCity", 124);
  cf->addRow(QStringLiteral("City or town"), edCity);
  cbLanguage = SysNamed(new QComboBox(company), "cbLanguage");
  cf->addRow(QStringLiteral("Language"), cbLanguage);
  cbDefaultCodec = SysNamed(new QComboBox(company), "cbDefaultCodec");
  // Never shown: it only carries the codec's index, set from the stored settings or from the call
  // tones. SaveData casts that index to the stored type, so the order of the two items must match
  // it.
  cbDefaultCodec->addItems({QStringLiteral("U-law"), QStringLiteral("A-law")});
  cbDefaultCodec->hide();
  cbCallTones = SysNamed(new VelmGrid::TColumnsComboBox(company), "cbCallTones");
  cf->addRow(QStringLiteral("Call progress tones"), cbCallTones);
  edCountryCode = SysEdit(company, "edCountryCode", 4);
  // Empty text is accepted on purpose of the pattern, so editingFinished still comes when the
  // field is left blank, and CountryCodeExit can then put 1 in it.
  edCountryCode->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), edCountryCode));
  cf->addRow(QStringLiteral("Country code"), edCountryCode);
  edMainPhoneNumber = SysNamed(new VelmGrid::TPhoneEdit(company), "edMainPhoneNumber");
  edMainPhoneNumber->setMaxLength(32);
  cf->addRow(QStringLiteral("Main phone number"), edMainPhoneNumber);
  edDefaultLocation = SysEdit(company, "edDefaultLocation", 32);
  cf->addRow(QStringLiteral("Name for this location "), edDefaultLocation);
  auto* tz = new QHBoxLayout;
  edDefaultTimeZone = SysNamed(new QLineEdit(company), "edDefaultTimeZone");
  // The zone changes only through the button beside it, which edits the default location itself.
  // The text here merely shows that location's zone.
  edDefaultTimeZone->setReadOnly(true);
  btnTimeZone = SysNamed(new QPushButton(QStringLiteral("..."), company), "btnTimeZone");
  btnTimeZone->setFixedWidth(28);
  tz->addWidget(edDefaultTimeZone, 1);
  tz->addWidget(btnTimeZone);
  cf->addRow(QStringLiteral("Time Zone"), tz);
  cv->addWidget(company);
  cv->addStretch(1);
  PageSettings->addTab(tshCompany, QStringLiteral("Company"));

  // Contact Info
  tshContactInfo = SysNamed(new QWidget, "tshContactInfo");
  auto* ci = new QVBoxLayout(tshContactInfo);
  frameContactInfo = new TFrmCSSContactInfo(tshContactInfo);
  frameContactInfo->lblHint2->hide();
  ci->addWidget(frameContactInfo);
  PageSettings->addTab(tshContactInfo, QStringLiteral("Contact Info"));

  // IP Addresses
  tshAddresses = SysNamed(new QWidget, "tshAddresses");
  auto* av = new QVBoxLayout(tshAddresses);
  gbEthernet = SysNamed(new QGroupBox(QStringLiteral("Ethernet LAN"), tshAddresses), "gbEthernet");
  auto* ef = new QFormLayout(gbEthernet);
  ipedExternalIP = SysIP(gbEthernet, "ipedExternalIP");
  ef->addRow(QStringLiteral(" IP Address (main)"), ipedExternalIP);
  ipmExternalMask = SysNamed(new VelmGrid::TCustomVelmIPMask(gbEthernet), "ipmExternalMask");
  ef->addRow(QStringLiteral(" Subnet Mask "), ipmExternalMask);
  ipedExternalDefGateway = SysIP(gbEthernet, "ipedExternalDefGateway");
  ef->addRow(QStringLiteral(" Default Gateway"), ipedExternalDefGateway);
  ipedExternalIP_RTP = SysIP(gbEthernet, "ipedExternalIP_RTP");
  ef->addRow(QStringLiteral(" IP Address (RTP)"), ipedExternalIP_RTP);
  av->addWidget(gbEthernet);
  gbInternal = SysNamed(new QGroupBox(QStringLiteral("Internal"), tshAddresses), "gbInternal");
  auto* il = new QHBoxLayout(gbInternal);
  il->addWidget(new QLabel(QStringLiteral("2 consecutive IP addresses starting from"), gbInternal));
  auto* internalChoices = SysNamed(new TDropDownComboBox(gbInternal), "cbInternalIP");
  cbInternalIP = internalChoices;
  for (const char* c : kInternalChoices) cbInternalIP->addItem(QLatin1String(c));
  il->addWidget(cbInternalIP);
  ipedInternalIP = SysIP(gbInternal, "ipedInternalIP");
  // Opening the list selects the entry equal to the current address, none when absent.
  internalChoices->OnDropDown = [this] { cbInternalIP->setCurrentIndex(cbInternalIP->findText(ipedInternalIP->Text())); };
  il->addWidget(ipedInternalIP);
  il->addStretch(1);
  av->addWidget(gbInternal);
  auto* ports = new QGroupBox(QStringLiteral("External ports in use"), tshAddresses);
  auto* pl = new QVBoxLayout(ports);
  dgExtPorts = SysNamed(new VelmGrid::TStringGrid(ports), "dgExtPorts");
  dgExtPorts->SetColCount(4);
  // One fixed header row and one row below it; ReloadPorts keeps at least this many when no port
  // is in use.
  dgExtPorts->SetRowCount(2);
  dgExtPorts->SetFixedRows(1);
  dgExtPorts->SetFixedCols(0);
  const int widths[4] = {150, 70, 130, 120};
  const char* heads[4] = {"Application", "Protocol", "IP Address", "Ports"};
  for (int c = 0; c < 4; ++c) {
    dgExtPorts->SetColWidths(c, widths[c]);
    dgExtPorts->SetCells(c, 0, QLatin1String(heads[c]));
  }
  dgExtPorts->OnGetEditText = [this](QObject*, int col, int row, QString& value) { value = dgExtPorts->Cells(col, row); };
  // No cell can be chosen: the grid is for reading only.
  dgExtPorts->OnSelectCell = [](QObject*, int, int, bool& can) { can = false; };
  // The addresses of an entry with several are wrapped over its taller row, vertically centred.
  dgExtPorts->OnDrawCell = [this](QObject*, int col, int row, const QRect& rect, VelmGrid::TGridDrawState) {
    // Counts are kept per entry, so grid row 1 belongs to index 0. Rows with a single address, the
    // header and the other columns keep the grid's normal drawing.
    if (col != 2 || row < 1 || row > int(FExtPortAddressCounts.size()) || FExtPortAddressCounts[std::size_t(row - 1)] <= 1)
      return;
    QPainter* p = dgExtPorts->Canvas();
    if (!p) return;
    // The cell is filled first, since the grid's own one-line drawing of the same text must not
    // show through under the wrapped text.
    p->fillRect(rect, QColor::fromRgb(dgExtPorts->CanvasBrushColor()));
    p->setPen(QColor::fromRgb(dgExtPorts->CanvasFontColor()));
    p->drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, dgExtPorts->Cells(col, row));
  };
  pl->addWidget(dgExtPorts, 1);
  av->addWidget(ports, 1);
  PageSettings->addTab(tshAddresses, QStringLiteral("IP Addresses"));

  // Servers
  tshServers = SysNamed(new QWidget, "tshServers");
  auto* sv = new QVBoxLayout(tshServers);
  gbDNS = SysNamed(new QGroupBox(QStringLiteral("DNS Servers"), tshServers), "gbDNS");
  auto* df = new QFormLayout(gbDNS);
  ipedPrimaryDNS = SysIP(gbDNS, "ipedPrimaryDNS");
  ipedSecondaryDNS = SysIP(gbDNS, "ipedSecondaryDNS");
  ipedTertiaryDNS = SysIP(gbDNS, "ipedTertiaryDNS");
  // A DNS server may be left out, and an address of 0 stands for that; SaveData and SyncDNS treat
  // 0 as an empty text.
  for (auto* dns : {ipedPrimaryDNS, ipedSecondaryDNS, ipedTertiaryDNS}) dns->SetNullAsEmpty(true);
  df->addRow(QStringLiteral("&Primary"), ipedPrimaryDNS);
  df->addRow(QStringLiteral("&Secondary"), ipedSecondaryDNS);
  lblTertiaryDNS = new QLabel(QStringLiteral("&Tertiary"), gbDNS);
  lblTertiaryDNS->setBuddy(ipedTertiaryDNS);
  df->addRow(lblTertiaryDNS, ipedTertiaryDNS);
  sv->addWidget(gbDNS);
  gbDHCP = SysNamed(new QGroupBox(QStringLiteral("DHCP"), tshServers), "gbDHCP");
  auto* dh = new QHBoxLayout(gbDHCP);
  rbDHCPInternal = SysNamed(new QRadioButton(QStringLiteral("&Internal"), gbDHCP), "rbDHCPInternal");
  rbDHCPExternal = SysNamed(new QRadioButton(QStringLiteral("&External"), gbDHCP), "rbDHCPExternal");
  // Set before the toggled signal is connected further down, so this starting state does not run
  // rbDHCPClick. The load sets the real state.
  rbDHCPExternal->setChecked(true);
  dh->addWidget(rbDHCPInternal);
  dh->addWidget(rbDHCPExternal);
  dh->addStretch(1);
  sv->addWidget(gbDHCP);
  auto* prov = new QGroupBox(QStringLiteral("Provisioning Server"), tshServers);
  auto* pv = new QVBoxLayout(prov);
  pv->addWidget(new QLabel(QStringLiteral("Sub-directory to store device configuration files:"), prov));
  auto* dir = new QHBoxLayout;
  edConfigSubdir = SysNamed(new QLineEdit(prov), "edConfigSubdir");
  // Lower case letters pass the validator although the name is kept in capitals, because the
  // textChanged handler turns them into capitals while the user types.
  edConfigSubdir->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9A-Z_a-z]*")), edConfigSubdir));
  imgShortDir = SysNamed(new QLabel(prov), "imgShortDir");
  imgShortDir->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
  lblShortDir = SysNamed(new QLabel(QStringLiteral("<a href=\"w\">Short directory name may reduce system security</a>"), prov),
                         "lblShortDir");
  dir->addWidget(edConfigSubdir, 1);
  dir->addWidget(imgShortDir);
  dir->addWidget(lblShortDir);
  pv->addLayout(dir);
  auto* tftp = new QHBoxLayout;
  rbTFTPExternal = SysNamed(new QRadioButton(QStringLiteral("E&xternal"), prov), "rbTFTPExternal");
  rbTFTPInternal = SysNamed(new QRadioButton(QStringLiteral("I&nternal"), prov), "rbTFTPInternal");
  btnTFTPSettings = SysNamed(new QPushButton(QStringLiteral("T&FTP Settings"), prov), "btnTFTPSettings");
  tftp->addWidget(rbTFTPExternal);
  tftp->addWidget(rbTFTPInternal);
  tftp->addStretch(1);
  tftp->addWidget(btnTFTPSettings);
  pv->addLayout(tftp);
  sv->addWidget(prov);
  frameCDRSettings = new TfrmCDRSettings(tshServers);
  sv->addWidget(frameCDRSettings);
  sv->addStretch(1);
  PageSettings->addTab(tshServers, QStringLiteral("Servers"));

  // DHCP
  tshDHCP = SysNamed(new QWidget, "tshDHCP");
  auto* dv = new QVBoxLayout(tshDHCP);
  auto* scope = new QGroupBox(QStringLiteral("Scope"), tshDHCP);
  auto* scf = new QFormLayout(scope);
  ipedStartDHCPIP = SysIP(scope, "ipedStartDHCPIP");
  ipedEndDHCPIP = SysIP(scope, "ipedEndDHCPIP");
  for (auto* e : {ipedStartDHCPIP, ipedEndDHCPIP}) e->SetNullAsEmpty(true);
  ipmDHCPMask = SysNamed(new VelmGrid::TCustomVelmIPMask(scope), "ipmDHCPMask");
  // The mask is not set on its own: it follows the mask of the Ethernet group whenever that
  // changes.
  ipmDHCPMask->SetReadOnly(true);
  scf->addRow(QStringLiteral("Starting IP Address"), ipedStartDHCPIP);
  scf->addRow(QStringLiteral("Ending IP Address  "), ipedEndDHCPIP);
  scf->addRow(QStringLiteral("Subnet Mask        "), ipmDHCPMask);
  dv->addWidget(scope);
  auto* opts = new QGroupBox(QStringLiteral("DHCP Options "), tshDHCP);
  auto* ov = new QVBoxLayout(opts);
  pvgDHCPOptions = SysNamed(new VelmGrid::TVedavoGrid(opts), "pvgDHCPOptions");
  const struct {
    int tag;
    const char* caption;
    int width;
  } dhcpColumns[] = {{TDHCPOptMediator::colOption, "Option", 50}, {TDHCPOptMediator::colName, "Name", 180},
                     {TDHCPOptMediator::colValue, "Value", 150}, {TDHCPOptMediator::colLinked, "Linked", 60}};
  pvgDHCPOptions->SetColumnsCount(4);
  // The tags are first moved to 100 and up, clear of the final ones. Without this step a column
  // could be given a tag that a later column still holds.
  for (int i = 0; i < 4; ++i) pvgDHCPOptions->Columns()->AllItems(i)->SetTag(100 + i);
  for (int i = 0; i < 4; ++i) {
    VelmGrid::TVedavoGridColumn* c = pvgDHCPOptions->Columns()->AllItems(i);
    c->SetTag(dhcpColumns[i].tag);
    c->SetHeaderCaption(QLatin1String(dhcpColumns[i].caption));
    c->SetWidth(dhcpColumns[i].width);
  }
  // Editing is only allowed in principle here. Whether a given cell opens an editor is decided by
  // the mediator's SetCellEditType.
  pvgDHCPOptions->SetOptionOn(VelmGrid::pvgEditing, true);
  pvgDHCPOptions->SetMediator(FDHCPOptMediator.get());
  ov->addWidget(pvgDHCPOptions, 1);
  dv->addWidget(opts, 1);
  auto* lease = new QGroupBox(QStringLiteral("Lease Duration "), tshDHCP);
  auto* ll = new QHBoxLayout(lease);
  seLeaseDays = SysNamed(new QSpinBox(lease), "seLeaseDays");
  seLeaseDays->setRange(0, 10000);
  seLeaseHours = SysNamed(new QSpinBox(lease), "seLeaseHours");
  seLeaseHours->setRange(0, 23);
  seLeaseMinutes = SysNamed(new QSpinBox(lease), "seLeaseMinutes");
  seLeaseMinutes->setRange(0, 59);
  // valueChanged also fires when the load or the Default button sets a value. FSilentMode keeps
  // the load from counting as a change, while the Default button is meant to count.
  for (auto [spin, unit] : {std::pair{seLeaseDays, "days"}, std::pair{seLeaseHours, "hours"}, std::pair{seLeaseMinutes, "minutes"}}) {
    ll->addWidget(spin);
    ll->addWidget(new QLabel(QLatin1String(unit), lease));
    connect(spin, &QSpinBox::valueChanged, this, &TfrmSystemSettings::SettingChange);
  }
  ll->addStretch(1);
  btDHCPDefault = SysNamed(new QPushButton(QStringLiteral("&Default"), lease), "btDHCPDefault");
  ll->addWidget(btDHCPDefault);
  dv->addWidget(lease);
  PageSettings->addTab(tshDHCP, QStringLiteral("DHCP"));

  // LDAP Configuration
  tshLDAP = SysNamed(new QWidget, "tshLDAP");
  auto* lv = new QVBoxLayout(tshLDAP);
  auto* cred = new QGroupBox(QStringLiteral("Credentials to access LDAP Server"), tshLDAP);
  auto* crf = new QFormLayout(cred);
  edLDAPAccount = SysEdit(cred, "edLDAPAccount", 1024);
  edLDAPPassword = SysEdit(cred, "edLDAPPassword", 255);
  edLDAPPassword->setEchoMode(QLineEdit::Password);
  crf->addRow(QStringLiteral("Distinguished name"), edLDAPAccount);
  crf->addRow(QStringLiteral("Password"), edLDAPPassword);
  lv->addWidget(cred);
  auto* lf = new QFormLayout;
  edLDAPDomain = SysEdit(tshLDAP, "edLDAPDomain", 255);
  edLDAPDomain->setPlaceholderText(QStringLiteral("example.com"));
  edLDAPSearchBase = SysEdit(tshLDAP, "edLDAPSearchBase", 1023);
  edLDAPSearchBase->setPlaceholderText(QStringLiteral("dc=example,dc=com"));
  lf->addRow(QStringLiteral("Domain"), edLDAPDomain);
  lf->addRow(QStringLiteral("Search Base"), edLDAPSearchBase);
  lv->addLayout(lf);
  auto* en = new QHBoxLayout;
  chbLDAPEnabled = SysNamed(new QCheckBox(QStringLiteral("Enable Authentication"), tshLDAP), "chbLDAPEnabled");
  btnLDAPAdvanced = SysNamed(new QPushButton(QStringLiteral("Ad&vanced options..."), tshLDAP), "btnLDAPAdvanced");
  en->addWidget(chbLDAPEnabled);
  en->addStretch(1);
  en->addWidget(btnLDAPAdvanced);
  lv->addLayout(en);
  auto* servers = new QGroupBox(QStringLiteral("LDAP Servers"), tshLDAP);
  auto* svl = new QVBoxLayout(servers);
  auto* bar = new QToolBar(servers);
  // Each action goes to the tool bar here and is added to the grid's context menu further down, so
  // one action serves both and is enabled or disabled in one place.
  auto action = [this, bar](const char* name, const char* text, const char* hint) {
    auto* a = new QAction(QLatin1String(text), this);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(QLatin1String(hint));
    bar->addAction(a);
    return a;
  };
  aAddServer = action("aAddServer", "Add Server", "Add LDAP Server");
  aRemoveServer = action("aRemoveServer", "Remove Server", "Remove selected LDAP server");
  bar->addSeparator();
  aMoveServerUp = action("aMoveServerUp", "Move Up", "Move Up selected server");
  aMoveServerDown = action("aMoveServerDown", "Move Down", "Move Down selected server");
  bar->addSeparator();
  aTestConnection = action("aTestConnection", "Test Connection", "Test connection");
  svl->addWidget(bar);
  pvgServers = SysNamed(new VelmGrid::TVedavoGrid(servers), "pvgServers");
  const struct {
    int tag;
    const char* caption;
    int width;
  } ldapColumns[] = {{TLDAPServerMediator::colStatus, "", 24}, {TLDAPServerMediator::colHost, "Host", 200},
                     {TLDAPServerMediator::colPort, "Port", 60}, {TLDAPServerMediator::colSecurity, "Security", 90},
                     {TLDAPServerMediator::colTimeout, "Timeout", 60}};
  pvgServers->SetColumnsCount(5);
  // As with the DHCP columns the tags first go out of the way. Here final tag and position differ,
  // so a clash would otherwise be easy: the second column gets tag 0.
  for (int i = 0; i < 5; ++i) pvgServers->Columns()->AllItems(i)->SetTag(100 + i);
  for (int i = 0; i < 5; ++i) {
    VelmGrid::TVedavoGridColumn* c = pvgServers->Columns()->AllItems(i);
    c->SetTag(ldapColumns[i].tag);
    c->SetHeaderCaption(QLatin1String(ldapColumns[i].caption));
    c->SetWidth(ldapColumns[i].width);
  }
  // One list is shared by all rows as the in-cell editor for the security column. Its texts must
  // be the entries of kLDAPSecurityProtocols, because the mediator compares a choice with them.
  auto* security = SysNamed(new QComboBox(pvgServers), "cbSecurity");
  security->addItems(kLDAPSecurityProtocols);
  security->hide();
  // Entering the cell drops the list down; a choice ends the edit at once.
  security->installEventFilter(new SysDropDownOnEnter(security));
  // activated comes only from a choice by the user, not when the grid loads the cell's value.
  // Saving must be switched on before the editor is hidden, since hiding it is what ends the edit.
  connect(security, &QComboBox::activated, this, [this] {
    if (!pvgServers->EditorMode()) return;
    pvgServers->SetSaveEditChanges(true);
    pvgServers->HideEditor();
  });
  FLDAPMediator->SecurityCombo = security;
  // The mediator changes its own row first and then calls this, which copies all rows into the
  // settings copy and updates the actions.
  FLDAPMediator->OnChanged = [this] { OnLDAPChanged(); };
  pvgServers->SetOptionOn(VelmGrid::pvgEditing, true);
  pvgServers->SetMediator(FLDAPMediator.get());
  // The pop-up menu: the tool bar's actions with its separators.
  auto separator = [this] {
    auto* a = new QAction(this);
    a->setSeparator(true);
    return a;
  };
  for (QAction* a : {aAddServer, aRemoveServer, separator(), aMoveServerUp, aMoveServerDown, separator(), aTestConnection})
    pvgServers->addAction(a);
  pvgServers->setContextMenuPolicy(Qt::ActionsContextMenu);
  // The status cell cannot be chosen: a click on it shows a failed server's state below the grid,
  // any other cell hides it.
  pvgServers->OnCanChangeCurrentCell = [this](VelmGrid::TVedavoGrid*, int colTag, VelmGrid::TRowData data, bool& can) {
    // The text stays empty for an ordinary cell, for a server without a state and for one that
    // succeeded, and an empty text hides the panel in ShowLDAPError.
    QString error;
    if (colTag == TLDAPServerMediator::colStatus) {
      can = false;
      const int row = TLDAPServerMediator::Row(data);
      if (row >= 0 && row < int(FLDAPMediator->Servers.size()))
        if (const TConnectStatus* c = FLDAPMediator->GetServerStatus(FLDAPMediator->Servers[std::size_t(row)]);
            c && !c->Response.Success)
          error = c->Response.AsString();
    }
    ShowLDAPError(error);
  };
  // Moving up or down, removing and testing depend on the current row, so they are set again on
  // each move.
  pvgServers->OnCurrentCellChanged = [this](VelmGrid::TVedavoGrid*) { UpdateLDAPActions(); };
  svl->addWidget(pvgServers, 1);
  pnlLDAPError = SysNamed(new QWidget(servers), "pnlLDAPError");
  auto* el = new QHBoxLayout(pnlLDAPError);
  el->setContentsMargins(0, 0, 0, 0);
  edLDAPError = SysNamed(new QLineEdit(pnlLDAPError), "edLDAPError");
  edLDAPError->setReadOnly(true);
  el->addWidget(edLDAPError);
  pnlLDAPError->hide();
  svl->addWidget(pnlLDAPError);
  lv->addWidget(servers, 1);
  PageSettings->addTab(tshLDAP, QStringLiteral("LDAP Configuration"));

  // Proxies (before the LDAP page)
  tshProxies = SysNamed(new QWidget, "tshProxies");
  auto* pxv = new QVBoxLayout(tshProxies);
  // Builds the controls that both proxy groups have and hands them back through the references,
  // leaving the layout to the caller because the radio buttons differ. The prefix goes into the
  // object names: "UI" gives edUIAddress and cbUIProtocol. The name strings are temporaries, but
  // SysNamed copies them before the statement ends.
  auto proxyGroup = [](QWidget* page, const QString& title, QLineEdit*& address, QLineEdit*& port, QComboBox*& protocol,
                       QCheckBox*& auth, QPushButton*& credentials, const char* prefix, const QString& credCaption) {
    auto* g = new QGroupBox(title, page);
    address = SysEdit(g, (std::string("ed") + prefix + "Address").c_str(), 256);
    port = SysEdit(g, (std::string("ed") + prefix + "Port").c_str(), 6);
    port->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), port));
    protocol = SysNamed(new QComboBox(g), (std::string("cb") + prefix + "Protocol").c_str());
    protocol->addItems(kProxyProtocols);
    auth = SysNamed(new QCheckBox(QStringLiteral("Authentication required"), g), (std::string("chb") + prefix + "Auth").c_str());
    credentials = SysNamed(new QPushButton(credCaption, g), (std::string("bt") + prefix + "Credentials").c_str());
    return g;
  };
  gbUIProxy = proxyGroup(tshProxies, QStringLiteral("Admin UI connection to Internet"), edUIAddress, edUIPort, cbUIProtocol,
                         chbUIAuth, btUICredentials, "UI", QStringLiteral("Cr&edentials"));
  {
    auto* f = new QFormLayout(gbUIProxy);
    rbUIUseProxy = SysNamed(new QRadioButton(QStringLiteral("Use the following Proxy"), gbUIProxy), "rbUIUseProxy");
    rbUIDirect = SysNamed(new QRadioButton(QStringLiteral("Direct connection to the internet"), gbUIProxy), "rbUIDirect");
    rbUISameAsVelm = SysNamed(new QRadioButton(QStringLiteral("Use the same proxy settings as Velm"), gbUIProxy), "rbUISameAsVelm");
    f->addRow(rbUIDirect);
    f->addRow(rbUISameAsVelm);
    f->addRow(rbUIUseProxy);
    f->addRow(QStringLiteral("Address:"), edUIAddress);
    f->addRow(QStringLiteral("Port:"), edUIPort);
    f->addRow(QStringLiteral("Protocol:"), cbUIProtocol);
    auto* a = new QHBoxLayout;
    a->addWidget(chbUIAuth);
    a->addStretch(1);
    a->addWidget(btUICredentials);
    f->addRow(a);
  }
  pxv->addWidget(gbUIProxy);
  gbVelmProxy = proxyGroup(tshProxies, QStringLiteral("Velm connection to Internet"), edVelmAddress, edVelmPort, cbVelmProtocol,
                           chbVelmAuth, btVelmCredentials, "Velm", QStringLiteral("C&redentials"));
  {
    auto* f = new QFormLayout(gbVelmProxy);
    rbVelmDirect = SysNamed(new QRadioButton(QStringLiteral("Direct connection to the internet"), gbVelmProxy), "rbVelmDirect");
    rbVelmUseProxy = SysNamed(new QRadioButton(QStringLiteral("Use the following Proxy"), gbVelmProxy), "rbVelmUseProxy");
    f->addRow(rbVelmDirect);
    f->addRow(rbVelmUseProxy);
    f->addRow(QStringLiteral("Address:"), edVelmAddress);
    f->addRow(QStringLiteral("Port:"), edVelmPort);
    f->addRow(QStringLiteral("Protocol:"), cbVelmProtocol);
    auto* a = new QHBoxLayout;
    a->addWidget(chbVelmAuth);
    a->addStretch(1);
    a->addWidget(btVelmCredentials);
    f->addRow(a);
    cbSupportPort = SysNamed(new QComboBox(gbVelmProxy), "cbSupportPort");
    // The port number is also kept as item data, which loading searches and saving reads, so
    // neither depends on the shown text.
    for (int port : kSupportPorts) cbSupportPort->addItem(QString::number(port), port);
    f->addRow(QStringLiteral("For Vedavo support server connection use port"), cbSupportPort);
  }
  pxv->addWidget(gbVelmProxy);
  pxv->addStretch(1);
  // The place is looked up rather than given as a number. TTS is inserted in the same way later,
  // so the order becomes Proxies, TTS, LDAP.
  PageSettings->insertTab(PageSettings->indexOf(tshLDAP), tshProxies, QStringLiteral("Proxies"));
  // Choosing to use a proxy fills in the default port of the chosen protocol. clicked comes only
  // from the user, so the stored port survives the load, which sets the buttons with setChecked.
  // No protocol chosen, index -1, counts as the first one.
  for (QRadioButton* r : {rbUIUseProxy, rbVelmUseProxy})
    connect(r, &QRadioButton::clicked, this, [this, r] {
      QComboBox* protocol = r == rbUIUseProxy ? cbUIProtocol : cbVelmProtocol;
      (r == rbUIUseProxy ? edUIPort : edVelmPort)->setText(QString::number(ProxyDefaultPort(std::max(0, protocol->currentIndex()))));
      UpdateProxyControls();
      SettingChange();
    });
  // A new protocol replaces the port, including one typed by hand. Loading uses setCurrentIndex,
  // which does not emit activated, and so keeps the stored port.
  for (QComboBox* c : {cbUIProtocol, cbVelmProtocol})
    connect(c, &QComboBox::activated, this, [this, c](int i) {
      (c == cbUIProtocol ? edUIPort : edVelmPort)->setText(QString::number(ProxyDefaultPort(i)));
      SettingChange();
    });
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{rbUIDirect, rbUISameAsVelm, rbVelmDirect, chbUIAuth, chbVelmAuth})
    connect(b, &QAbstractButton::clicked, this, [this] {
      UpdateProxyControls();
      SettingChange();
    });
  // textEdited, unlike textChanged, stays silent when the program sets the text, as the default
  // port and the load do. The handlers that set a port call SettingChange themselves.
  for (QLineEdit* e : {edUIAddress, edUIPort, edVelmAddress, edVelmPort}) connect(e, &QLineEdit::textEdited, this, &TfrmSystemSettings::SettingChange);
  connect(cbSupportPort, &QComboBox::activated, this, &TfrmSystemSettings::SettingChange);
  connect(btUICredentials, &QPushButton::clicked, this, [this] { CallCredentialsForm(false); });
  connect(btVelmCredentials, &QPushButton::clicked, this, [this] { CallCredentialsForm(true); });

  // TTS (before the LDAP page)
  tshTTS = SysNamed(new QWidget, "tshTTS");
  auto* ttv = new QVBoxLayout(tshTTS);
  auto* tts = new QGroupBox(QStringLiteral("Real-time TTS server"), tshTTS);
  auto* tsv = new QVBoxLayout(tts);
  pvgTTS = SysNamed(new VelmGrid::TVedavoGrid(tts), "pvgTTS");
  pvgTTS->SetColumnsCount(3);
  for (int i = 0; i < 3; ++i) pvgTTS->Columns()->AllItems(i)->SetTag(100 + i);
  const char* ttsHeads[3] = {"Language", "Voice", "URL"};
  const int ttsWidths[3] = {170, 120, 240};
  for (int i = 0; i < 3; ++i) {
    VelmGrid::TVedavoGridColumn* c = pvgTTS->Columns()->AllItems(i);
    c->SetTag(i);
    c->SetHeaderCaption(QLatin1String(ttsHeads[i]));
    c->SetWidth(ttsWidths[i]);
  }
  auto* ttsLanguage = SysNamed(new QComboBox(pvgTTS), "cbTTSLanguage");
  // The items are built with the same function that SetCellValue compares against, so each choice
  // finds its code again.
  for (const TTSLanguageStruct& l : constTTSLanguages) ttsLanguage->addItem(TTTSMediator::FormattedLanguage(QLatin1String(l.Code)));
  ttsLanguage->hide();
  FTTSMediator->LanguageCombo = ttsLanguage;
  FTTSMediator->OnChanged = [this] { SettingChange(); };
  pvgTTS->SetOptionOn(VelmGrid::pvgEditing, true);
  pvgTTS->SetMediator(FTTSMediator.get());
  aTTSAdd = new QAction(QStringLiteral("&Add"), this);
  aTTSAdd->setObjectName(QStringLiteral("aTTSAdd"));
  aTTSAdd->setShortcut(Qt::Key_Insert);
  aTTSDelete = new QAction(QStringLiteral("&Delete"), this);
  aTTSDelete->setObjectName(QStringLiteral("aTTSDelete"));
  aTTSDelete->setShortcut(Qt::Key_Delete);
  // Insert and Delete act on the TTS list only while it (or its cell editor) has the focus.
  for (QAction* a : {aTTSAdd, aTTSDelete}) a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  pvgTTS->addAction(aTTSAdd);
  pvgTTS->addAction(aTTSDelete);
  pvgTTS->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(aTTSAdd, &QAction::triggered, this, &TfrmSystemSettings::aTTSAddExecute);
  connect(aTTSDelete, &QAction::triggered, this, &TfrmSystemSettings::aTTSDeleteExecute);
  tsv->addWidget(pvgTTS, 1);
  auto* ttf = new QFormLayout;
  edRT_TTSUserName = SysEdit(tts, "edRT_TTSUserName", 256);
  edRT_TTSPassword = SysEdit(tts, "edRT_TTSPassword", 256);
  edRT_TTSPasswordConfirm = SysEdit(tts, "edRT_TTSPasswordConfirm", 256);
  for (QLineEdit* e : {edRT_TTSPassword, edRT_TTSPasswordConfirm}) e->setEchoMode(QLineEdit::Password);
  ttf->addRow(QStringLiteral("User name"), edRT_TTSUserName);
  ttf->addRow(QStringLiteral("Password"), edRT_TTSPassword);
  ttf->addRow(QStringLiteral("Confirm password"), edRT_TTSPasswordConfirm);
  tsv->addLayout(ttf);
  ttv->addWidget(tts, 1);
  PageSettings->insertTab(PageSettings->indexOf(tshLDAP), tshTTS, QStringLiteral("TTS"));
  for (QLineEdit* e : {edRT_TTSUserName, edRT_TTSPassword, edRT_TTSPasswordConfirm})
    connect(e, &QLineEdit::textEdited, this, &TfrmSystemSettings::SettingChange);

  // Web Services
  tshWeb = SysNamed(new QWidget, "tshWeb");
  auto* wf = new QFormLayout(tshWeb);
  chbWebEnabled = SysNamed(new QCheckBox(QStringLiteral("Enable Web Services"), tshWeb), "chbWebEnabled");
  cbWebProtocol = SysNamed(new QComboBox(tshWeb), "cbWebProtocol");
  cbWebProtocol->addItems({QStringLiteral("HTTP"), QStringLiteral("HTTPS")});
  seWebPort = SysNamed(new QSpinBox(tshWeb), "seWebPort");
  seWebPort->setRange(0, 65535);
  seWebPort->setEnabled(false);
  wf->addRow(chbWebEnabled);
  wf->addRow(QStringLiteral("Protocol"), cbWebProtocol);
  wf->addRow(QStringLiteral("port"), seWebPort);
  SysEnable(seWebPort, false);  // the port and its label stay disabled
  PageSettings->addTab(tshWeb, QStringLiteral("Web Services"));
  // The handler writes both controls into WebSettings and updates the enabled state. It is bound
  // to user signals; the load calls it on its own under FSilentMode, where it does not write back.
  connect(chbWebEnabled, &QCheckBox::clicked, this, &TfrmSystemSettings::UpdateWebControls);
  connect(cbWebProtocol, &QComboBox::activated, this, &TfrmSystemSettings::UpdateWebControls);

  // Miscellaneous
  tshMisc = SysNamed(new QWidget, "tshMisc");
  auto* mv = new QVBoxLayout(tshMisc);
  gbCallRecording = SysNamed(new QGroupBox(QStringLiteral("Personal call recording"), tshMisc), "gbCallRecording");
  auto* crl = new QHBoxLayout(gbCallRecording);
  cbPlayAtStart = SysNamed(new QCheckBox(QStringLiteral("Play beeps at start"), gbCallRecording), "cbPlayAtStart");
  cbPlayEveryTime = SysNamed(new QCheckBox(QStringLiteral("Play beeps every"), gbCallRecording), "cbPlayEveryTime");
  velmseRepeatPlay = SysNamed(new QSpinBox(gbCallRecording), "velmseRepeatPlay");
  velmseRepeatPlay->setRange(1, 120);
  velmseRepeatPlay->setSuffix(QStringLiteral(" seconds"));
  crl->addWidget(cbPlayAtStart);
  crl->addWidget(cbPlayEveryTime);
  crl->addWidget(velmseRepeatPlay);
  crl->addStretch(1);
  mv->addWidget(gbCallRecording);
  auto* fax = new QGroupBox(QStringLiteral("Fax Settings"), tshMisc);
  auto* ff = new QFormLayout(fax);
  velmseNumberOfRetries = SysNamed(new QSpinBox(fax), "velmseNumberOfRetries");
  velmseNumberOfRetries->setRange(0, 99);
  velmseIntervalBetweenRetries = SysNamed(new QSpinBox(fax), "velmseIntervalBetweenRetries");
  velmseIntervalBetweenRetries->setRange(1, 1440);
  velmseIntervalBetweenRetries->setSuffix(QStringLiteral(" minutes"));
  edFaxCompanyName = SysEdit(fax, "edFaxCompanyName", 40);
  edFaxCompanyName->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[ !'-*\\-.0-9A-Z_a-z~]*")), edFaxCompanyName));
  edFaxNumber = SysEdit(fax, "edFaxNumber", 23);
  // The pattern allows a plus sign only in front, for pasted text as well; the key filter below
  // handles typing.
  edFaxNumber->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\+?[0-9]*")), edFaxNumber));
  // The fax number takes "+" only as the first character typed into an empty edit.
  new qtvcl::KeyFilter(edFaxNumber, [](QChar c, const QLineEdit& e) { return c != QLatin1Char('+') || e.text().isEmpty(); });
  cbFaxFormat = SysNamed(new QComboBox(fax), "cbFaxFormat");
  cbFaxFormat->addItems({QStringLiteral("TIFF"), QStringLiteral("PDF")});
  ff->addRow(QStringLiteral("Number of retries"), velmseNumberOfRetries);
  ff->addRow(QStringLiteral("Interval between retries "), velmseIntervalBetweenRetries);
  ff->addRow(QStringLiteral("Company Name"), edFaxCompanyName);
  ff->addRow(QStringLiteral("FAX number"), edFaxNumber);
  ff->addRow(QStringLiteral("FAX file format"), cbFaxFormat);
  mv->addWidget(fax);
  auto* fwd = new QGroupBox(QStringLiteral("For calls forwarded by Velm:"), tshMisc);
  auto* fl = new QVBoxLayout(fwd);
  rbMainNumber = SysNamed(new QRadioButton(QStringLiteral("Use main number"), fwd), "rbMainNumber");
  rbOriginalCLI = SysNamed(new QRadioButton(QStringLiteral("Preserve original caller id from incoming call"), fwd), "rbOriginalCLI");
  fl->addWidget(rbMainNumber);
  fl->addWidget(rbOriginalCLI);
  mv->addWidget(fwd);
  gbPowerManagement = SysNamed(new QGroupBox(QStringLiteral("Power Management"), tshMisc), "gbPowerManagement");
  auto* pml = new QVBoxLayout(gbPowerManagement);
  chbShutdownOnPowerLoss = SysNamed(new QCheckBox(QStringLiteral("System Shutdown on AC power loss"), gbPowerManagement),
                                    "chbShutdownOnPowerLoss");
  pml->addWidget(chbShutdownOnPowerLoss);
  mv->addWidget(gbPowerManagement);
  mv->addStretch(1);
  PageSettings->addTab(tshMisc, QStringLiteral("Miscellaneous"));
  for (QCheckBox* c : {cbPlayAtStart, cbPlayEveryTime})
    connect(c, &QCheckBox::clicked, this, [this] {
      UpdateMiscControls();
      SettingChange();
    });
  for (QSpinBox* sp : {velmseRepeatPlay, velmseNumberOfRetries, velmseIntervalBetweenRetries})
    connect(sp, &QSpinBox::valueChanged, this, &TfrmSystemSettings::SettingChange);
  for (QLineEdit* e : {edFaxCompanyName, edFaxNumber}) connect(e, &QLineEdit::textEdited, this, &TfrmSystemSettings::SettingChange);
  connect(cbFaxFormat, &QComboBox::activated, this, &TfrmSystemSettings::SettingChange);
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{rbMainNumber, rbOriginalCLI, chbShutdownOnPowerLoss})
    connect(b, &QAbstractButton::clicked, this, &TfrmSystemSettings::SettingChange);
  // Models without the feature do not show the group. Its controls still exist and are still
  // loaded and saved, so a stored value passes through unchanged.
  gbCallRecording->setVisible(HasFeature(HasCallRecording));
  gbPowerManagement->setVisible(HasFeature(SupportsPowerManagement));
  // These signals also fire when LoadLDAPSettings sets the texts. OnLDAPChanged returns at once
  // under FSilentMode; otherwise the first text set would write the still unfilled controls over
  // the copy being loaded.
  for (QLineEdit* e : {edLDAPAccount, edLDAPPassword, edLDAPDomain, edLDAPSearchBase})
    connect(e, &QLineEdit::textChanged, this, &TfrmSystemSettings::OnLDAPChanged);
  connect(chbLDAPEnabled, &QCheckBox::toggled, this, &TfrmSystemSettings::OnLDAPChanged);
  connect(btnLDAPAdvanced, &QPushButton::clicked, this, &TfrmSystemSettings::btnLDAPAdvancedClick);
  connect(aAddServer, &QAction::triggered, this, &TfrmSystemSettings::aAddServerExecute);
  connect(aRemoveServer, &QAction::triggered, this, &TfrmSystemSettings::aRemoveServerExecute);
  connect(aMoveServerUp, &QAction::triggered, this, [this] { MoveLDAPServer(-1); });
  connect(aMoveServerDown, &QAction::triggered, this, [this] { MoveLDAPServer(1); });
  connect(aTestConnection, &QAction::triggered, this, &TfrmSystemSettings::aTestConnectionExecute);
  connect(btDHCPDefault, &QPushButton::clicked, this, &TfrmSystemSettings::btDHCPDefaultClick);
  for (auto* e : {ipedStartDHCPIP, ipedEndDHCPIP}) connect(e, &VelmGrid::TCustomVelmIPAddress::Change, this, &TfrmSystemSettings::SettingChange);
  // Switching toggles both radio buttons, one off and one on. Acting only on the one that goes on
  // runs the handler once for a switch.
  for (QRadioButton* r : {rbDHCPInternal, rbDHCPExternal})
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      if (on) rbDHCPClick();
    });

  // Relies on the base's layout being a vertical box whose first item is the spacer. If the base
  // changes its layout, this place must change with it.
  auto* page = static_cast<QVBoxLayout*>(layout());
  delete page->takeAt(0);  // the base's spacer gives way to the pages
  page->insertWidget(0, content, 1);

  // Change tracking.
  for (QLineEdit* e : {edCompanyName, edState, edCity, edMainPhoneNumber})
    connect(e, &QLineEdit::textChanged, this, &TfrmSystemSettings::SettingChange);
  // The DHCP domain option always repeats the company's default domain, also while loading, since
  // textChanged fires for set text too.
  connect(edDefaultDomain, &QLineEdit::textChanged, this, [this](const QString& t) {
    FDHCPOptions->SetOptionValue(TDHCPOptions::rowDomain, t);
    pvgDHCPOptions->viewport()->update();
    SettingChange();
  });
  connect(edCountryCode, &QLineEdit::textChanged, this, &TfrmSystemSettings::SettingChange);
  connect(edCountryCode, &QLineEdit::editingFinished, this, &TfrmSystemSettings::CountryCodeExit);
  connect(cbCountry, &QComboBox::currentTextChanged, this, [this] { CountryChange(); });
  // Only a choice by the user counts here. Code that sets the row itself, such as CountryChange,
  // calls CallTonesChange afterwards.
  connect(cbCallTones, &QComboBox::activated, this, [this] { CallTonesChange(); });
  connect(cbLanguage, &QComboBox::currentIndexChanged, this, &TfrmSystemSettings::SettingChange);
  connect(cbStates, &QComboBox::currentIndexChanged, this, [this] { StatesExit(); });
  // The name goes straight into the edited copy of the locations, which WizardNextClick compares
  // with the stored one. ShowDefaultLocation sets the text without a textEdited signal, so showing
  // a name does not write it back.
  connect(edDefaultLocation, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (EditedLocations && EditedLocations->DefaultLocation()) EditedLocations->DefaultLocation()->name = t;
    SettingChange();
  });
  connect(btnTimeZone, &QPushButton::clicked, this, [this] {
    // The dialog works on the location inside EditedLocations, so after it is accepted only the
    // display and the change mark are left to do here.
    KDB_CallRouting::TLocation* d = EditedLocations ? EditedLocations->DefaultLocation() : nullptr;
    if (!d) return;
    if (TfrmLocations::EditTimeZoneForLocation(this, d, TimeZones->TimeZonesById(d->timezone), TimeZones.get(), CountryList.get())) {
      ShowDefaultLocation();
      SettingChange();
    }
  });
  // One change feeds several fields. On a model without an RTP address of its own the RTP edit
  // repeats the main address, and the DHCP options for NTP and TFTP are synchronised with the new
  // address.
  connect(ipedExternalIP, &VelmGrid::TCustomVelmIPAddress::Change, this, [this] {
    if (!UseRTPIP()) ipedExternalIP_RTP->SetIPv4(ipedExternalIP->IPv4());
    SyncNTP();
    FDHCPOptions->SyncOption(TDHCPOptions::rowTFTP, ipedExternalIP->Text());
    pvgDHCPOptions->viewport()->update();
    SettingChange();
  });
  // The DHCP scope has the same mask as the LAN, so its read-only field is set here and not by the
  // user.
  connect(ipmExternalMask, &VelmGrid::TCustomVelmIPMask::Change, this, [this] {
    ipmDHCPMask->SetNML(ExternalNML());
    SettingChange();
  });
  for (auto* e : {ipedExternalDefGateway, ipedExternalIP_RTP, ipedInternalIP})
    connect(e, &VelmGrid::TCustomVelmIPAddress::Change, this, &TfrmSystemSettings::SettingChange);
  for (auto* e : {ipedPrimaryDNS, ipedSecondaryDNS, ipedTertiaryDNS})
    connect(e, &VelmGrid::TCustomVelmIPAddress::Change, this, [this] {
      SyncDNS();
      SettingChange();
    });
  connect(cbInternalIP, &QComboBox::activated, this, [this](int i) {
    ipedInternalIP->SetText(cbInternalIP->itemText(i));
    SettingChange();
  });
  connect(edConfigSubdir, &QLineEdit::textChanged, this, [this](const QString& t) {
    // Setting the capital text calls this handler a second time, and that inner call shows or
    // hides the warning and marks the change. With "abc" the outer call sets "ABC" and returns;
    // the inner one sees 3 characters, fewer than 6, and shows the warning. setText moves the
    // cursor to the end, so its place is put back.
    const int pos = edConfigSubdir->cursorPosition();
    if (t != t.toUpper()) {
      edConfigSubdir->setText(t.toUpper());
      edConfigSubdir->setCursorPosition(pos);
      return;
    }
    imgShortDir->setVisible(t.size() < 6);
    lblShortDir->setVisible(t.size() < 6);
    SettingChange();
  });
  connect(lblShortDir, &QLabel::linkActivated, this, &TfrmSystemSettings::ShowShortDirWarning);
  for (QRadioButton* r : {rbTFTPExternal, rbTFTPInternal})
    connect(r, &QRadioButton::toggled, this, [this] {
      LinkTFTPOption();
      SettingChange();
    });
  connect(btnTFTPSettings, &QPushButton::clicked, this, [this] { OpenTFTPDialog(rbTFTPInternal->isChecked()); });
  frameCDRSettings->OnChanged = [this] { SettingChange(); };
  frameContactInfo->OnChange = [this] { SettingChange(); };
  // The row -1, reported when the list is cleared, is ignored. The page comes from the item's data
  // because rows and tab numbers differ while DHCP is left out.
  connect(lbPages, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) PageSettings->setCurrentIndex(lbPages->item(row)->data(Qt::UserRole).toInt());
  });
  // A page chosen otherwise (a remote controller, a failed check) is shown in the list too.
  connect(PageSettings, &QTabWidget::currentChanged, this, [this](int page) {
    for (int i = 0; i < lbPages->count(); ++i)
      if (lbPages->item(i)->data(Qt::UserRole).toInt() == page && lbPages->currentRow() != i) lbPages->setCurrentRow(i);
  });

  // Next stores the default location first (wizard mode).
  disconnect(bNext, &QPushButton::clicked, nullptr, nullptr);
  connect(bNext, &QPushButton::clicked, this, &TfrmSystemSettings::WizardNextClick);

  ApplyPermissions();
  const int type = GetSystemType();
  // Comes before the load and also sets FExtIPEnabled, which later decides whether addresses are
  // checked and saved on Apply.
  SetExtIPEnabled(ExtIPAllowed());
  resize(760, 560);
  FKeepPlacement = keepPlacement;
  if (FKeepPlacement) ReadFormPlacement(this, false);
  // The third DNS server is hidden on the models that IsOwlOrFinch names, but its edit still takes
  // part in loading and saving.
  lblTertiaryDNS->setVisible(!IsOwlOrFinch(type));
  ipedTertiaryDNS->setVisible(!IsOwlOrFinch(type));
  LabelsFollowTheirFields(this);
  // Runs when every control and connection is in place, as loading touches all pages and sets off
  // their handlers. The window joins the message bus only after it, so a broadcast does not reach
  // a half-built window by that way.
  InitLoad();
  qtvcl::MessageBus::RegisterWindow(this);
}

TfrmSystemSettings::~TfrmSystemSettings() {
  // The mediators are members and go before the base class deletes the child widgets. The grids
  // must let go of them first, or they would hold dangling pointers while they are torn down.
  pvgDHCPOptions->SetMediator(nullptr);
  pvgServers->SetMediator(nullptr);
  pvgTTS->SetMediator(nullptr);
  if (FKeepPlacement) SaveFormPlacement(this);
}

void TfrmSystemSettings::showEvent(QShowEvent* e) {
  TBaseWizardForm::showEvent(e);
  // The window starts on its first page once; a wizard page each time the wizard shows it (a
  // child window restored from its minimized state keeps its page).
  if (e->spontaneous() || (FShownOnce && !WizardMode())) return;
  // Set before the list is refreshed and the first page chosen. Outside the wizard a later hide
  // and show then keeps the page the user was on.
  FShownOnce = true;
  RefreshPageList();
  lbPages->setCurrentRow(0);
}

bool TfrmSystemSettings::GetReadOnly() { return !HasEditRight(kRightSysSettings); }

// The base calls this when the window's mode changes the controls; a missing edit means the
// Company page is not built yet and there is nothing to adjust.
void TfrmSystemSettings::AdjustControls() {
  TBaseWizardForm::AdjustControls();
  // The default location's name and zone are edited only as a wizard page.
  if (!edDefaultLocation) return;
  edDefaultLocation->setEnabled(WizardMode() && EditedLocations && EditedLocations->DefaultLocation());
  ShowDefaultLocation();
}

void TfrmSystemSettings::ApplyPermissions() {
  // Only the pages are disabled, not the list beside them, so a user without the right can still
  // look through all of them. A new login runs this again.
  const bool edit = !GetReadOnly();
  SetCaption(GetFormCaption(QStringLiteral("System Settings"), edit));
  for (int i = 0; i < PageSettings->count(); ++i) PageSettings->widget(i)->setEnabled(edit);
}

// FExtIPEnabled is more than a display state: CheckData skips the address rules and
// UserConsentsReboot finds no address change while it is false.
void TfrmSystemSettings::SetExtIPEnabled(bool v) {
  FExtIPEnabled = v;
  const int type = GetSystemType();
  gbEthernet->setEnabled(v);
  gbInternal->setEnabled(v);
  gbInternal->setVisible(!IsOwlOrFinch(type));
  QString suffix;
  if (!v) suffix = Is_Simulator() ? QStringLiteral(" (only on some models)") : QStringLiteral(" (change to console mode to enable)");
  gbEthernet->setTitle(QStringLiteral("Ethernet LAN") + suffix);
  gbInternal->setTitle(QStringLiteral("Internal") + suffix);
  // Within an enabled group the RTP edit still stays disabled unless the model has a separate RTP
  // address; there it only repeats the main one.
  ipedExternalIP_RTP->setEnabled(v && UseRTPIP());
}

// Outside console mode only the built-in "Administrator" account changes the system's addresses.
bool TfrmSystemSettings::ExtIPAllowed() const {
  // On the Owl type the account makes no difference: there only console mode or a simulator opens
  // the address fields.
  return SC_IsConsolePort() || Is_Simulator() ||
         (GetSystemType() != kSystemTypeOwl && Globals().CurrAdminLogin == QLatin1String("Administrator"));
}

// True for one system type only. Where it is false, the RTP field mirrors the main address, is not
// compared, and is stored as 0.
bool TfrmSystemSettings::UseRTPIP() const { return GetSystemType() == kSystemTypeHeron; }
quint32 TfrmSystemSettings::SubnetMask() const { return ipmExternalMask->Mask(); }
int TfrmSystemSettings::ExternalNML() const { return ipmExternalMask->NML(); }

void TfrmSystemSettings::SetSettingsChanged(bool value) {
  // During a load the flag keeps its value, but the buttons are brought up to date all the same.
  // Code that wants to clear the flag must therefore leave silent mode first.
  if (!FSilentMode) FSettingsChanged = value;
  EnDisableEditControls();
}

void TfrmSystemSettings::EnDisableEditControls() {
  TBaseWizardForm::EnDisableEditControls();
  // The TFTP button depends on the right for devices, not on whether something changed, so it is
  // set after the base has done its part.
  btnTFTPSettings->setEnabled(HasEditRight(kRightSysCMDevices));
}

bool TfrmSystemSettings::IsSomethingChanged() {
  // The flag answers for most controls. The LDAP, web and TTS data exist as copies that can be
  // compared with the stored settings, so a difference there counts even when the flag is not set.
  if (FSettingsChanged) return true;
  const TLDAPClientSettings* stored = SettingsModule().ldap_client();
  if (LDAPClientSettings && stored && !stored->Equals(*LDAPClientSettings)) return true;
  const TWebSettings* web = SettingsModule().web();
  if (WebSettings && web && !web->Equals(*WebSettings)) return true;
  // The stored servers are brought into the same row form as the edited ones; the comparison then
  // covers number, order and content. With no stored list it is empty, and any edited row counts
  // as a change.
  std::vector<TTTSRow> stored_tts;
  const TMiscellany* misc = SettingsModule().misc();
  if (misc && misc->tts_realtime && misc->tts_realtime->servers)
    for (int i = 0; i < misc->tts_realtime->servers->Count(); ++i) {
      const TTSServer* t = misc->tts_realtime->servers->GetItem(i);
      stored_tts.push_back({t->language, t->voice, t->url});
    }
  return stored_tts != *FTTSServers;
}

void TfrmSystemSettings::InitLoad() {
  // Stays on for the whole load, in which many setters fire change signals. An exception from the
  // library ends the load where it is and is shown; the steps after the catch still run, so the
  // window never stays silent.
  FSilentMode = true;
  SysCursor cursor;
  try {
    TimeZones->Velm_GetTimeZones();
    CountryList->Velm_GetCountryList();
    // Addresses, DNS and provisioning.
    ipedInternalIP->SetIPv4(GetInternalIP());
    const TTFTPSetup* tftp = SettingsModule().tftp();
    (tftp && tftp->internal_server ? rbTFTPInternal : rbTFTPExternal)->setChecked(true);
    const TSIPSettings* sip = SettingsModule().sip();
    edConfigSubdir->setText(sip ? sip->ConfigSubdir : QString());
    const bool shortDir = edConfigSubdir->text().size() < 6;
    imgShortDir->setVisible(shortDir);
    lblShortDir->setVisible(shortDir);
    // Must come before GetAndShowDHCP, which takes the DHCP mask from the Ethernet mask and
    // decides whether NTP is linked by comparing with the main address.
    LoadEthernet();
    IPC_SC::t_dns_servers dns{};
    SYS_GetDNSServers(&dns);
    ipedPrimaryDNS->SetIPv4(dns.DNS_SERV_1);
    ipedSecondaryDNS->SetIPv4(dns.DNS_SERV_2);
    ipedTertiaryDNS->SetIPv4(dns.DNS_SERV_3);
    ReloadPorts();
    FDHCPActive = true;  // the DHCP load sets the real state
    GetAndShowDHCP();
    // The default location.
    EditedLocations.reset(KDB_CallRouting::GlobalLocations() ? KDB_CallRouting::CallRoutingModule().Clone_locations() : nullptr);
    edDefaultLocation->setEnabled(WizardMode() && EditedLocations && EditedLocations->DefaultLocation());
    ShowDefaultLocation();
    // Lists and pages.
    qtvcl::StringList names, tones;
    GetKnownCountries(&names, &tones, nullptr);
    cbCountry->clear();
    cbCallTones->clear();
    // Both lists keep the order they are given, because a row in them is used as an index into
    // KnownCountries. They must not be sorted, in contrast to the language list, whose items carry
    // their id.
    for (int i = 0; i < names.Count(); ++i) cbCountry->addItem(names.Strings(i), int(names.Objects(i)));
    for (int i = 0; i < tones.Count(); ++i) cbCallTones->addItem(tones.Strings(i));
    cbLanguage->clear();
    FillComboLanguages(*cbLanguage, false, false);
    cbLanguage->model()->sort(0);
    // The lists must be filled before this, since it selects rows in them.
    LoadCompany();
    frameCDRSettings->LoadData();
    frameContactInfo->LoadData();
    LoadLDAPSettings();
    LoadProxyMiscWeb();
    qtvcl::StringList states;
    GetUSstates(states);
    cbStates->clear();
    cbStates->addItems(states.Texts());
    ShowStateControl();
    if (Is_Simulator()) {
      // A simulator has no DNS or DHCP of its own to set: the groups are disabled and the DHCP
      // page leaves the list.
      gbDNS->setEnabled(false);
      gbDHCP->setEnabled(false);
      SetDHCPActive(false);
    }
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  RefreshPageList();
  // Silent mode must end before SetSettingsChanged, which ignores the value while it is on. The
  // Japan mark is cleared because filling the country box also runs CountryChange.
  FSilentMode = false;
  FNeedRemJapanSettings = false;
  SetSettingsChanged(false);
}

void TfrmSystemSettings::LoadEthernet() {
  IpDefaults d{};
  GetSystemExternalIP(d);
  ipedExternalIP->SetIPv4(d.ip);
  ipmExternalMask->SetNML(d.nml);
  ipedExternalDefGateway->SetIPv4(d.gw);
  // A model without an RTP address shows the main address in that field, the same rule as in the
  // change handler of ipedExternalIP.
  ipedExternalIP_RTP->SetIPv4(UseRTPIP() ? d.ip_alt : d.ip);
}

void TfrmSystemSettings::LoadCountryCodes() {
  // Without stored local settings the USA, code 1 and the first codec are shown. Nothing is
  // written by this; the defaults are stored only with a save.
  const TLocalSettings* l = SettingsModule().local_settings();
  const std::int32_t key = l ? l->CountryKey : kCountryUSA;
  const std::int32_t code = l ? l->CountryCode : 1;
  // Two different things are remembered: FOrigCountry is the stored key, which SaveData compares
  // to tell other windows, and FOldContry is a row, which CountryChange looks up in
  // KnownCountries.
  FOrigCountry = key;
  // Country and call tones are two rows because they may be stored differently; the key and the
  // code together find them.
  const TCountryRows rows = CountryRowsFor(key, code);
  FOldContry = rows.Country;
  cbCountry->setCurrentIndex(rows.Country);
  cbCallTones->setCurrentIndex(rows.CallTones);
  edCountryCode->setText(QString::number(l ? l->UserCountryCode : 1));
  cbDefaultCodec->setCurrentIndex(l ? int(l->def_codec) : 0);
  // A stored language that is not installed leaves the list's selection as it is.
  const int lang = l ? cbLanguage->findData(l->Language) : -1;
  if (lang >= 0) cbLanguage->setCurrentIndex(lang);
}

void TfrmSystemSettings::LoadCompany() {
  SysCursor cursor;
  LoadCountryCodes();
  const TCompanyAddress* a = SettingsModule().company_addr();
  if (!a) return;
  edCompanyName->setText(a->CompanyName);
  edDefaultDomain->setText(a->DomainName);
  // Set after the row was chosen, so the stored name is what is seen even if it is not one of the
  // listed countries.
  cbCountry->setEditText(a->Country);
  // Kept apart from the edit so that ShowStateControl can still find the stored state after the
  // edit's text was changed to something that is not in the list.
  FStoredState = a->State_Province;
  edState->setText(a->State_Province);
  edCity->setText(a->City);
  edMainPhoneNumber->setText(a->MainPhoneNum);
}

void TfrmSystemSettings::ShowStateControl() {
  const bool usa = cbCountry->currentText().compare(QStringLiteral("USA"), Qt::CaseInsensitive) == 0;
  // The selection is made only when the list is about to appear, so a state chosen later is not
  // reset by another call. isHidden is asked and not isVisible, because isVisible is also false
  // while the whole window is not shown yet.
  if (usa && cbStates->isHidden()) {
    const bool silent = FSilentMode;
    FSilentMode = true;
    // Looks for the text in the edit first, then for the stored state, and falls back to the first
    // entry. Silent mode is put back to what it was, not simply switched off, since this also runs
    // inside a load.
    int i = cbStates->findText(edState->text());
    if (i < 0) i = cbStates->findText(FStoredState);
    cbStates->setCurrentIndex(i < 0 ? 0 : i);
    FSilentMode = silent;
  }
  cbStates->setVisible(usa);
  edState->setVisible(!usa);
  lblProvince->setVisible(!usa);
}

void TfrmSystemSettings::StatesExit() {
  // Brings the choice into edState, the only one of the two that is saved. While the list is
  // hidden its selection means nothing and is not copied.
  if (cbStates->isVisible() && cbStates->currentIndex() >= 0) edState->setText(cbStates->currentText());
}

void TfrmSystemSettings::CountryChange() {
  ShowStateControl();
  SettingChange();
  // The search ignores case and the next line then asks for the exact spelling, so "france" typed
  // in small letters does not yet move the call tones. The loop through the signals ends because
  // the tones are set only when their row differs.
  const int row = cbCountry->findText(cbCountry->currentText(), Qt::MatchFixedString);
  if (row >= 0 && cbCountry->currentText() == cbCountry->itemText(row)) {
    if (cbCallTones->currentIndex() != row) {
      cbCallTones->setCurrentIndex(row);
      // Setting the row by code does not emit activated, so the dialling code and codec have to be
      // updated by this call.
      CallTonesChange();
    }
    // Compares with the country that was loaded. Leaving Japan marks the Japanese circuit settings
    // for removal, which SaveData does in the same transaction as the new country.
    if (FOldContry >= 0 && KnownCountries[std::size_t(FOldContry)].Enum == kCountryJapan &&
        KnownCountries[std::size_t(row)].Enum != kCountryJapan)
      FNeedRemJapanSettings = true;
  }
}

int TfrmSystemSettings::SelectedCallTonesCode() const {
  // The row is the index into KnownCountries. -1 means that no row is chosen, and callers then
  // leave the stored code alone.
  const int row = cbCallTones->currentIndex();
  return row >= 0 && row < kKnownCountryCount ? int(KnownCountries[std::size_t(row)].Code) : -1;
}

void TfrmSystemSettings::CallTonesChange() {
  SettingChange();
  const int code = SelectedCallTonesCode();
  if (code < 0) return;
  // The chosen tones bring their dialling code and codec with them: a row whose Code is 44 puts 44
  // into the country code field, over whatever was typed there.
  edCountryCode->setText(QString::number(code));
  cbDefaultCodec->setCurrentIndex(CodecForDiallingCode(std::uint32_t(code)));
}

void TfrmSystemSettings::CountryCodeExit() {
  bool ok = false;
  // Empty text does not convert to a number and is replaced by 1; a text such as "0044" converts
  // and stays as typed.
  edCountryCode->text().toInt(&ok);
  if (!ok) edCountryCode->setText(QStringLiteral("1"));
}

void TfrmSystemSettings::ShowShortDirWarning() {
  ShowWarningDlg(QStringLiteral("You have entered a short / simple directory name. This may reduce the security of the "
                                "system as it makes it easier to \n"
                                "guess the location of the device configuration files.\n\n"
                                "It is recommended to use alphanumeric names with more than six characters."));
}

void TfrmSystemSettings::ShowDefaultLocation() {
  // The earlier state is kept and restored, because this runs both inside a load and on its own.
  // Switching the mode off at the end would let the rest of the load count as changes.
  const bool silent = FSilentMode;
  FSilentMode = true;
  KDB_CallRouting::TLocation* d = EditedLocations ? EditedLocations->DefaultLocation() : nullptr;
  edDefaultLocation->setText(d ? d->name : QString());
  edDefaultTimeZone->setText(d ? d->timezone : QString());
  btnTimeZone->setVisible(WizardMode());
  edDefaultTimeZone->setEnabled(WizardMode());
  FSilentMode = silent;
}

void TfrmSystemSettings::ReloadPorts() {
  TExternalConnections list;
  GetExternalConnections(list);
  // The grid keeps one (empty) row below its header when no port is in use.
  dgExtPorts->SetRowCount(std::max(2, int(list.size()) + 1));
  // Row 1 is emptied because it stays when the list is empty and would otherwise show the last
  // entry again.
  for (int c = 0; c < 4; ++c) dgExtPorts->SetCells(c, 1, QString());
  const int h = dgExtPorts->DefaultRowHeight();
  FExtPortAddressCounts.clear();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const int row = int(i) + 1;
    const TExternalConnection& c = list[i];
    dgExtPorts->SetCells(0, row, c.Name);
    dgExtPorts->SetCells(1, row, c.Protocol);
    dgExtPorts->SetCells(2, row, c.Addresses);
    dgExtPorts->SetCells(3, row, c.Ports);
    // The height follows the number of addresses: an entry with 3 is three default rows high, one
    // with 0 or 1 has a single row. The count goes into a list beside the grid, which the cell
    // drawing reads with row minus one.
    dgExtPorts->SetRowHeights(row, h * std::max(1, int(c.NumOfIP)));
    FExtPortAddressCounts.push_back(int(c.NumOfIP));
  }
}

QStringList TfrmSystemSettings::PageNames() const {
  QStringList n;
  // The list's texts begin with two spaces as an indent, which are taken off here.
  for (int i = 0; i < lbPages->count(); ++i) n << lbPages->item(i)->text().trimmed();
  return n;
}

void TfrmSystemSettings::RefreshPageList() {
  // The page is remembered by its text, as row numbers shift when DHCP comes or goes. If the page
  // is no longer listed, the first one is chosen.
  const QString selected = lbPages->currentItem() ? lbPages->currentItem()->text() : QString();
  lbPages->clear();
  for (int i = 0; i < PageSettings->count(); ++i) {
    // The tab number is kept as item data. DHCP is tab 4, so while it is left out row 4 is Proxies
    // with tab number 5.
    if (PageSettings->widget(i) == tshDHCP && !FDHCPActive) continue;
    auto* item = new QListWidgetItem(QStringLiteral("  ") + PageSettings->tabText(i), lbPages);
    item->setData(Qt::UserRole, i);
  }
  const QList<QListWidgetItem*> again = lbPages->findItems(selected, Qt::MatchExactly);
  lbPages->setCurrentRow(again.isEmpty() ? 0 : lbPages->row(again.first()));
}

void TfrmSystemSettings::FocusOn(QWidget* page, QWidget* control) {
  // Changing the tab also moves the row in the list through the currentChanged handler. A disabled
  // control is not focused, but its page is still shown.
  PageSettings->setCurrentWidget(page);
  if (control && control->isEnabled()) control->setFocus();
}

bool TfrmSystemSettings::CheckIPs() {
  const bool simulator = Is_Simulator();
  struct Field {
    VelmGrid::TCustomVelmIPAddress* edit;
    QWidget* page;
    const char* name;
    bool zeroAllowed;
  } fields[] = {
      // 0.0.0.0 is refused only on a simulator; on a system the address rules judge these.
      {ipedInternalIP, tshAddresses, "Internal IP Address", !simulator},
      {ipedExternalIP, tshAddresses, "Main IP Address", !simulator},
      {ipedExternalIP_RTP, tshAddresses, "RTP IP Address", !simulator},
      {ipedExternalDefGateway, tshAddresses, "Default Gateway", !simulator},
      {ipedPrimaryDNS, tshServers, "Primary DNS", true},
      {ipedSecondaryDNS, tshServers, "Secondary DNS", true},
      {ipedTertiaryDNS, tshServers, "Tetriary DNS", true},
      {ipedStartDHCPIP, tshDHCP, "DHCP Starting Address", true},
      {ipedEndDHCPIP, tshDHCP, "DHCP Ending Address", true},
  };
  // The first bad field ends the check, after its page is opened and the edit focused, so one
  // message is shown at a time. The DHCP scope fields are passed over while DHCP is external,
  // since their page is not in the list then.
  for (const Field& f : fields) {
    if ((f.edit == ipedStartDHCPIP || f.edit == ipedEndDHCPIP) && !FDHCPActive) continue;
    // An address of 0 passes only where the field allows it. On a real system an empty main
    // address therefore gets through here and is judged by CheckSystemIP, if the address fields
    // are open to this user.
    if (!f.edit->IsValidText(true) || (f.edit->IPv4() == 0 && !f.zeroAllowed)) {
      FocusOn(f.page, f.edit);
      ShowErrorDlg(QStringLiteral("Invalid %1").arg(QLatin1String(f.name)));
      return false;
    }
  }
  return true;
}

void TfrmSystemSettings::FinishCellEdits() { VelmGrid::CloseAllVedavoGridEditors(this); }

// A cell edit still open counts as a change when the window closes.
void TfrmSystemSettings::closeEvent(QCloseEvent* e) {
  FinishCellEdits();
  TBaseWizardForm::closeEvent(e);
}

bool TfrmSystemSettings::CheckData(bool quiet) {
  // Next in the wizard checks what is typed, open cell edits included.
  FinishCellEdits();
  // An unchanged window passes without any check, so settings that were already stored in a
  // doubtful state do not block Close or Next.
  if (!IsSomethingChanged()) return true;
  if (!CheckIPs()) return false;
  QString err;
  if (!IsValidHostName(edDefaultDomain->text(), err, ipMandatory)) {
    FocusOn(tshCompany, edDefaultDomain);
    ShowErrorDlg(QStringLiteral("Invalid Default Domain: %1").arg(err));
    return false;
  }
  (void)quiet;
  // This check can ask the user and change the router option itself, so it must run before the
  // scope check, which uses the router.
  if (FDHCPActive && !CheckDefGateway()) return false;
  // Where the user may not change the addresses, no message about them would help, so the rules
  // are skipped.
  if (FExtIPEnabled) {
    TSystemAddresses a;
    a.Main = ipedExternalIP->IPv4();
    a.RTP = ipedExternalIP_RTP->IPv4();
    a.Gateway = ipedExternalDefGateway->IPv4();
    a.Internal = ipedInternalIP->IPv4();
    a.Mask = SubnetMask();
    a.SystemType = GetSystemType();
    const QString m = CheckSystemIP(a);
    if (!m.isEmpty()) {
      ShowErrorDlg(m);
      return false;
    }
  }
  // Not done on a simulator, where DHCP is switched off by the load in any case.
  if (FDHCPActive && !Is_Simulator()) {
    const QString m = CheckDHCPIPconsistency();
    if (!m.isEmpty()) {
      ShowErrorDlg(m);
      return false;
    }
  }
  // Blanks alone do not count as a name.
  if (edCompanyName->text().trimmed().isEmpty()) {
    FocusOn(tshCompany, edCompanyName);
    ShowErrorDlg(QStringLiteral("Company Name is empty"));
    return false;
  }
  if (rbTFTPExternal->isChecked()) {
    const TTFTPSetup* t = SettingsModule().tftp();
    if (!t || !t->external_ftp || t->external_ftp->address.trimmed().isEmpty()) {
      // The dialog stores its settings itself, so the module is asked again after it and the
      // earlier pointer is not reused. If the address is still empty, the check fails without a
      // second message.
      if (ShowQuestionDlg(QStringLiteral("You have selected to use external TFTP server, but its parameters are not set "
                                         "properly. Do you want to set them now?")) != mrYes)
        return false;
      OpenTFTPDialog(false);
      const TTFTPSetup* again = SettingsModule().tftp();
      if (!again || !again->external_ftp || again->external_ftp->address.trimmed().isEmpty()) return false;
    }
  }
  if (!CheckProxyAndTTS()) return false;
  if (!frameCDRSettings->Check()) {
    FocusOn(tshServers, nullptr);
    return false;
  }
  return true;
}

void TfrmSystemSettings::WizardNextClick() {
  try {
    const KDB_CallRouting::TLocations* stored = KDB_CallRouting::GlobalLocations();
    // Uses a transaction of its own, apart from the one at the wizard's finish, so the changed
    // location is already stored when the next pages open. If nothing differs, the transaction is
    // committed empty.
    const TransactionDescription t = StartTransaction();
    if (EditedLocations && stored && !stored->Equals(*EditedLocations))
      KDB_CallRouting::CallRoutingModule().QueueForUpdate(t, {EditedLocations.get()});
    CommitTransaction();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    // The wizard stays on this page when the location could not be stored; bNextClick is reached
    // only after the commit.
    return;
  }
  bNextClick();
}

void TfrmSystemSettings::OpenTFTPDialog(bool internal) {
  // The dialogs are made by registered name, so this file does not need their headers. A name that
  // gives no dialog does nothing, and the window made is deleted at the end of the call.
  std::unique_ptr<QWidget> w(TWindowRegistry::Create(internal ? QStringLiteral("TdlgInternalTFTP") : QStringLiteral("TdlgExternalTFTP"), this));
  if (auto* d = qobject_cast<QDialog*>(w.get())) qtvcl::DialogRunner::ExecModal(d);
}

bool TfrmSystemSettings::EthernetDiffers(const IpDefaults& d) const {
  // On a model without an RTP address both sides become 0, so the mirrored text in the RTP field
  // does not count as a difference.
  const quint32 rtp = UseRTPIP() ? ipedExternalIP_RTP->IPv4() : 0;
  const quint32 storedRtp = UseRTPIP() ? d.ip_alt : 0;
  return ipedExternalIP->IPv4() != d.ip || rtp != storedRtp || ExternalNML() != int(d.nml) ||
         ipedExternalDefGateway->IPv4() != d.gw;
}

bool TfrmSystemSettings::UserConsentsReboot() {
  // Works out afresh what the save would do, since SaveData and AfterSave read these flags later.
  // It returns true when the save may go on, which includes the case that no restart is needed.
  FRebootFlag = false;
  QStringList reasons;
  FSaveIntIPFlag = FExtIPEnabled && ipedInternalIP->IPv4() != GetInternalIP();
  bool external = false;
  IpDefaults d{};
  GetSystemExternalIP(d);
  FSaveExtIPFlag = FExtIPEnabled && EthernetDiffers(d);
  if (FSaveExtIPFlag && ThisModelNeedsRebootAfterExtIPChange()) {
    if (IsOwlOrFinch(GetSystemType())) {
      IpDefaults alert{};
      GetSystemExternalIP2(alert);
      // Asked before the general restart question, and only where the change leads to a restart on
      // these models. Saying no ends the save with the fields left as typed.
      if (alert.gw_alert &&
          ShowWarningQuestionDlg(QStringLiteral("As there are currently additional default gateways configured with a "
                                                "metric between 0 and 5, this change may result in loss of connectivity to "
                                                "the system following restart. Do you want to proceed?")) != mrYes)
        return false;
    }
    // Stays false on a model that takes a new address without a restart. FSaveExtIPFlag is still
    // set then, and AfterSave writes the address without restarting.
    external = true;
  }
  const TLocalSettings* l = SettingsModule().local_settings();
  // Changed call tones are a reason to restart as well, but only if there are stored settings to
  // compare with.
  const bool tones = l && SelectedCallTonesCode() != l->CountryCode;
  FRebootReason = RebootReasons(FSaveIntIPFlag, external, tones);
  FRebootFlag = !FRebootReason.isEmpty();
  if (!FRebootFlag) return true;
  // The function passed in puts the stored values back for the changes that need the restart,
  // should the user decide to discard them.
  return VelmGrid::IsRebootConfirmed(FRebootReason, RestartTargetName(), [this] { DiscardRebootingChanges(); });
}

void TfrmSystemSettings::DiscardRebootingChanges() {
  FSilentMode = true;
  if (FSaveIntIPFlag) {
    ipedInternalIP->SetIPv4(GetInternalIP());
    FSaveIntIPFlag = false;
  }
  if (FSaveExtIPFlag) {
    // Every model shows the stored addresses again, so that nothing unsaved counts as saved.
    LoadEthernet();
    FSaveExtIPFlag = false;
  }
  const TLocalSettings* l = SettingsModule().local_settings();
  // Brings back country, tones, codec and language together, since the tones row carries the
  // others with it.
  if (l && SelectedCallTonesCode() != l->CountryCode) LoadCountryCodes();
  FSilentMode = false;
  FRebootFlag = false;
  // Must follow the end of silent mode, or the flag would keep its old value. The controls not
  // named above keep their text.
  SetSettingsChanged(false);
}

void TfrmSystemSettings::ApplyChanges() {
  SysCursor cursor;
  FSaved = false;
  FinishCellEdits();
  if (GetReadOnly() || !CheckData(false)) return;
  // A wizard page is stored by the wizard's finish: a transaction started here would never be
  // committed, and the page would count as stored.
  if (WizardMode()) return;
  bool consent = false;
  try {
    // An exception leaves consent false, so a failed look at the present addresses ends the save
    // and does not count as a yes.
    consent = UserConsentsReboot();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  if (!consent) return;
  // Asked again because the restart question may have discarded the changes in the meantime.
  if (IsSomethingChanged()) {
    try {
      const TransactionDescription t = StartTransaction();
      SaveData(t);
    } catch (const EVelmDllException& e) {
      ShowDLLException(e);
    }
  }
}

void TfrmSystemSettings::SaveData(const TransactionDescription& transaction) {
  FSaved = false;
  QStringList dns;
  // An unset address of 0 is passed as empty text, so the check sees which servers are missing.
  for (auto* e : {ipedPrimaryDNS, ipedSecondaryDNS, ipedTertiaryDNS}) dns << (e->IPv4() ? e->Text() : QString());
  QStringList dhcpDns, ntp;
  if (FDHCPActive) {
    for (int row = TDHCPOptions::rowDNS1; row <= TDHCPOptions::rowDNS3; ++row) dhcpDns << FDHCPOptions->OptionValue(row);
    for (int row = TDHCPOptions::rowNTP1; row <= TDHCPOptions::rowNTP3; ++row) ntp << FDHCPOptions->OptionValue(row);
  }
  // Only a warning: double entries do not stop the save. The DHCP lists stay empty while DHCP is
  // external, so old options are not compared then.
  const QString duplicates = DuplicateServerWarning(dns, dhcpDns, ntp);
  if (!duplicates.isEmpty()) ShowWarningDlg(duplicates);
  bool ok = false;
  try {
    // Queued in the same transaction as the new country, so the circuits and the country change
    // together or not at all.
    if (FNeedRemJapanSettings) KDB_Circuits::RemoveJapaneseSettings(transaction);
    // The stored objects are not edited in place. Clones take the new values, so fields that have
    // no control in this window keep what is stored, and nothing shared changes if the save fails.
    std::unique_ptr<TCompanyAddress> a(SettingsModule().Clone_company_addr());
    std::unique_ptr<TLocalSettings> l(SettingsModule().Clone_local_settings());
    std::unique_ptr<TTFTPSetup> t(SettingsModule().Clone_tftp());
    a->CompanyName = edCompanyName->text();
    a->DomainName = edDefaultDomain->text();
    a->Country = cbCountry->currentText();
    a->State_Province = edState->text();
    a->City = edCity->text();
    a->MainPhoneNum = edMainPhoneNumber->text();
    // A typed name wins over the selected row: if the box still has row 3 selected but the text
    // names row 7, the key of row 7 is stored.
    const int byName = cbCountry->findText(cbCountry->currentText(), Qt::MatchFixedString);
    const int selected = cbCountry->currentIndex();
    FNewCountry = byName >= 0 && byName != selected ? KnownCountries[std::size_t(byName)].Enum
                  : selected >= 0              ? KnownCountries[std::size_t(selected)].Enum
                                               : FOrigCountry;  // no row names it: the stored country stays
    l->def_codec = decltype(l->def_codec)(cbDefaultCodec->currentIndex());
    // Without a chosen row the stored code stays. CountryCode follows the tones, while
    // UserCountryCode below holds what was typed into the field.
    if (SelectedCallTonesCode() >= 0) l->CountryCode = SelectedCallTonesCode();
    l->CountryKey = FNewCountry;
    if (cbLanguage->currentIndex() >= 0) l->Language = cbLanguage->currentData().toInt();
    l->UserCountryCode = edCountryCode->text().toInt();
    t->internal_server = rbTFTPInternal->isChecked();
    SettingsModule().QueueForUpdate(transaction, {a.get(), l.get(), t.get()});
    SaveProxyMiscWeb(transaction);
    std::unique_ptr<TSIPSettings> s(SettingsModule().Clone_sip());
    s->ConfigSubdir = edConfigSubdir->text();
    SettingsModule().QueueForUpdate(transaction, {s.get()});
    if (LDAPClientSettings) {
      // The whole edited copy is assigned to a fresh clone, which is queued in its place.
      // LDAPClientSettings itself stays with the window for further edits and comparisons.
      std::unique_ptr<TLDAPClientSettings> ldap(SettingsModule().Clone_ldap_client());
      ldap->Assign(*LDAPClientSettings);
      SettingsModule().QueueForUpdate(transaction, {ldap.get()});
    }
    frameCDRSettings->Save(transaction);
    if (!WizardMode()) CommitTransaction();
    // What lives on the system itself is written once the settings are stored (in wizard mode
    // after the wizard's commit).
    if (!WizardMode()) {
      // When a restart of the system follows anyway, the DHCP server is not restarted separately.
      // A failure here throws, so ok stays false and neither the addresses nor the restart follow,
      // although the transaction is already committed.
      SaveDHCPSettings(!FRebootFlag);
      frameContactInfo->SaveData();
    }
    ok = true;
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  if (ok) {
    // FSaved and the change flag are set only after a complete pass; a failed save leaves the
    // window modified, so the user can try again.
    FSaved = true;
    FSettingsChanged = false;
  }
  if (ok && FNewCountry != FOrigCountry) {
    // Taken over before the message goes out, so a second save with the same country sends
    // nothing.
    FOrigCountry = FNewCountry;
    NotifyAllForms(kMsgCountryChanged, FNewCountry, 0);
  }
  // The addresses and the restart follow only a stored save.
  if (!WizardMode() && ok) AfterSave();
  EnDisableEditControls();
}

bool TfrmSystemSettings::SaveIPs() {
  try {
    IpDefaults before{};
    GetSystemExternalIP(before);
    // Each address is written only if it differs from what the system has at this moment, so a
    // save without address changes touches neither.
    if (ipedInternalIP->IPv4() != GetInternalIP()) SYS_SetInnerBaseIP(ipedInternalIP->IPv4());
    bool mainChanged = false;
    if (EthernetDiffers(before)) {
      IpDefaults d{};
      d.ip = ipedExternalIP->IPv4();
      // 0 is sent where the model has no RTP address, although the field shows the main one.
      d.ip_alt = UseRTPIP() ? ipedExternalIP_RTP->IPv4() : 0;
      d.nml = std::uint8_t(ExternalNML());
      d.gw = ipedExternalDefGateway->IPv4();
      // The external address has a transaction of its own, since the one for the settings is
      // already committed.
      StartTransaction();
      SetSystemExternalIP(d);
      CommitTransaction();
      mainChanged = d.ip != before.ip;
    }
    // Device profiles hold the system's address as well, so after a change of the main address
    // they are updated from the old to the new one. This needs the values read before the write.
    // RTP, mask or gateway changes alone do not cause it.
    if (mainChanged) {
      TDPConfigChange c;
      c.Parameter = 4;  // velmcpIP
      c.OldValue = NumIpAddrToString(before.ip);
      c.NewValue = ipedExternalIP->Text();
      DPMod_UpdateVelmConfigInAllDeviceProfiles({c});
    }
    return true;
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    // Tells AfterSave not to restart: a restart should not follow addresses that were not written.
    return false;
  }
}

void TfrmSystemSettings::AfterSave() {
  // In the wizard the DHCP data are written without restarting the server and no restart is
  // started here. A failure in the first part is shown, and the addresses are still tried.
  if (WizardMode()) {
    try {
      SaveDHCPSettings(false);
      frameContactInfo->SaveData();
    } catch (const EVelmDllException& e) {
      ShowDLLException(e);
    }
    SaveIPs();
  } else if (FRebootFlag) {
    // The flag takes the result of the write, so a failed write cancels the restart that the user
    // had agreed to.
    FRebootFlag = SaveIPs();
    if (FRebootFlag) ImediateRestartIgnoreEverything(-1);
  } else if (FSaveExtIPFlag || FSaveIntIPFlag) {
    // A change that needs no restart on this model is written all the same.
    SaveIPs();
    FSaveExtIPFlag = FSaveIntIPFlag = false;
  }
  TBaseWizardForm::AfterSave();
}

bool TfrmSystemSettings::event(QEvent* e) {
  if (e->type() != qtvcl::BusMessageEvent::EventType()) return TBaseWizardForm::event(e);
  const std::uint32_t msg = static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg;
  if (msg == VELM_ADMIN_DISPATH_RECONNECT) {
    // After a new connection the stored settings may differ, so everything is read again. Edits
    // not yet saved are dropped by this.
    InitLoad();
    EnDisableEditControls();
  } else if (msg == VELM_ADMIN_RELOGIN) {
    ApplyPermissions();
    // Another account may be logged in now: the address groups follow it.
    SetExtIPEnabled(ExtIPAllowed());
    EnDisableEditControls();
  } else if (msg == VELM_LOCATIONS_CHANGED) {
    // Outside the wizard the copy is only shown: take the stored locations again. A wizard page
    // keeps the name typed into its copy.
    if (!WizardMode() && KDB_CallRouting::GlobalLocations())
      EditedLocations.reset(KDB_CallRouting::CallRoutingModule().Clone_locations());
    ShowDefaultLocation();
  } else if (msg == VELM_MONITOR_TIMER) {
    LDAPTimerEvent();
  } else if (msg == kMsgLanguageInstalled) {
    // The id is taken before the list is cleared and looked up afterwards, as positions change
    // when a language is added and the list is sorted. An id that is gone leaves no selection. The
    // refill is silent and does not count as a change.
    const QVariant id = cbLanguage->currentData();
    const bool silent = FSilentMode;
    FSilentMode = true;
    try {
      cbLanguage->clear();
      FillComboLanguages(*cbLanguage, false, false);
      cbLanguage->model()->sort(0);
      cbLanguage->setCurrentIndex(cbLanguage->findData(id));
    } catch (const EVelmDllException& ex) {
      ShowDLLException(ex);
    }
    FSilentMode = silent;
  } else {
    for (std::uint32_t m : kPortMessages)
      if (msg == m) ReloadPorts();
  }
  // Every bus message counts as handled, also one that matched no branch; other events went to the
  // base at the top.
  return true;
}

// ---- DHCP ------------------------------------------------------------------------------------------

bool TfrmSystemSettings::IPSwitchKnown() const {
  const TSystemControllerCalls& c = SystemControllerCalls();
  // Also false when the library offers no such call, so the window treats a missing function like
  // a missing switch.
  return c.ApplicationIP && c.ApplicationIP(2 /* AT_IPSWITCH */) != 0;
}

void TfrmSystemSettings::SetDHCPActive(bool value) {
  FDHCPActive = value;
  // Checking the button would run rbDHCPClick, which replaces router, DNS, NTP and TFTP options
  // with those of the general settings. While the flag is set it returns at once, so the options
  // just read stay.
  FInternalChange = true;
  (value ? rbDHCPInternal : rbDHCPExternal)->setChecked(true);
  FInternalChange = false;
  RefreshPageList();
  SettingChange();
}

void TfrmSystemSettings::GetAndShowDHCP() {
  const TSystemControllerCalls& c = SystemControllerCalls();
  // Except on the Finch type, DHCP needs a known and real switch. Otherwise it is shown as
  // external and the group cannot be changed.
  if (GetSystemType() != kSystemTypeFinch && (!IPSwitchKnown() || (c.SwitchIsSimulator && c.SwitchIsSimulator()))) {
    SetDHCPActive(false);
    gbDHCP->setEnabled(false);
    return;
  }
  gbDHCP->setEnabled(true);
  t_dhcp_cfg cfg;
  t_dhcp_cfg_Construct(&cfg);
  // The library builds the structure and must free what it put into it. The guard does so on every
  // way out, also if reading throws.
  struct Release {
    t_dhcp_cfg* c;
    ~Release() { t_dhcp_cfg_Free(c); }
  } release{&cfg};
  TDHCPManager::GetInstance().RetrieveDHCP(cfg);
  SetDHCPActive(cfg.is_used);
  ShowVLAN1Options(cfg.vlan1cfg.opt);
  ipedStartDHCPIP->SetIPv4(cfg.vlan1cfg.range.first);
  ipedEndDHCPIP->SetIPv4(cfg.vlan1cfg.range.last);
  ipmDHCPMask->SetNML(ExternalNML());
  // The present values go in and are replaced by the parts of the stored lease time, so the spin
  // edits are set once each with the final numbers.
  int days = seLeaseDays->value(), hours = seLeaseHours->value(), minutes = seLeaseMinutes->value();
  SplitLease(cfg.vlan1cfg.opt.def_lease_time, days, hours, minutes);
  seLeaseDays->setValue(days);
  seLeaseHours->setValue(hours);
  seLeaseMinutes->setValue(minutes);
}

void TfrmSystemSettings::ShowVLAN1Options(const t_dhcp_options& o) {
  // An open cell editor would write its old text over the new values, so it is closed first.
  pvgDHCPOptions->HideEditor();
  // The library's texts are in code page 1252 and may be null, which is read as empty.
  auto text = [](const char* t) { return t ? qtvcl::CodePage1252::ToUnicode(QByteArray(t)) : QString(); };
  TDHCPOptions& d = *FDHCPOptions;
  d.SetOptionLinked(TDHCPOptions::rowDNS1, o.dns_default);
  // There is no stored mark for the NTP link: it is recognised by the text being equal to the main
  // address. SaveDHCPSettings writes that address for a linked row, so the link is found again at
  // the next load.
  d.SetOptionLinked(TDHCPOptions::rowNTP1, text(o.ntp) == ipedExternalIP->Text());
  d.SetOptionValue(TDHCPOptions::rowRouter, o.def_gateway ? NumIpAddrToString(o.def_gateway) : QString());
  d.SetDNS(text(o.dns));
  d.SetNTP(text(o.ntp));
  d.SetOptionValue(TDHCPOptions::rowTFTP, text(o.tftp));
  // Taken from the Company page and not from the DHCP data. During the first load that field is
  // filled later, and its change handler then sets this option again.
  d.SetOptionValue(TDHCPOptions::rowDomain, edDefaultDomain->text());
  pvgDHCPOptions->viewport()->update();
}

void TfrmSystemSettings::SyncDNS() {
  FDHCPOptions->SyncOption(1, ipedPrimaryDNS->IPv4() ? ipedPrimaryDNS->Text() : QString());
  FDHCPOptions->SyncOption(2, ipedSecondaryDNS->IPv4() ? ipedSecondaryDNS->Text() : QString());
  FDHCPOptions->SyncOption(3, ipedTertiaryDNS->IPv4() ? ipedTertiaryDNS->Text() : QString());
  pvgDHCPOptions->viewport()->update();
}

void TfrmSystemSettings::SyncNTP() {
  // The linked time server is the system itself, so the first NTP row gets the main address and
  // the other two are emptied.
  FDHCPOptions->SyncOption(5, ipedExternalIP->Text());
  FDHCPOptions->SyncOption(6, QString());
  FDHCPOptions->SyncOption(7, QString());
  pvgDHCPOptions->viewport()->update();
}

void TfrmSystemSettings::LinkTFTPOption() {
  // The link must be set before the value is synchronised, since the link state decides how the
  // row is treated. With the internal server the devices are sent to the system's own address.
  FDHCPOptions->SetOptionLinked(TDHCPOptions::rowTFTP, rbTFTPInternal->isChecked());
  FDHCPOptions->SyncOption(TDHCPOptions::rowTFTP, ipedExternalIP->Text());
  pvgDHCPOptions->viewport()->update();
}

void TfrmSystemSettings::DHCPOptionsChanged() {
  SyncDNS();
  SyncNTP();
  SettingChange();
}

void TfrmSystemSettings::rbDHCPClick() {
  // Stops the handler while SetDHCPActive sets the buttons; only a real switch by the user goes on
  // from here.
  if (FInternalChange) return;
  FDHCPActive = rbDHCPInternal->isChecked();
  if (FDHCPActive) {
    SyncDNS();
    SyncNTP();
    // The general gateway becomes the router handed out, but an empty one does not wipe an option
    // that is already there.
    if (ipedExternalDefGateway->IPv4())
      FDHCPOptions->SetOptionValue(TDHCPOptions::rowRouter, ipedExternalDefGateway->Text());
    LinkTFTPOption();
  }
  RefreshPageList();
  SettingChange();
}

void TfrmSystemSettings::btDHCPDefaultClick() {
  // The scope is derived from the main address. The router is then set to the main address too, in
  // contrast to switching DHCP on, which takes the default gateway.
  const TDHCPRange r = DHCPDefaultRange(ipedExternalIP->IPv4());
  ipedStartDHCPIP->SetIPv4(r.First);
  ipedEndDHCPIP->SetIPv4(r.Last);
  seLeaseDays->setValue(2);
  seLeaseHours->setValue(0);
  seLeaseMinutes->setValue(0);
  pvgDHCPOptions->HideEditor();
  // Both links are set before the synchronising calls, so that those fill in the linked values.
  FDHCPOptions->SetOptionLinked(TDHCPOptions::rowDNS1, true);
  FDHCPOptions->SetOptionLinked(TDHCPOptions::rowNTP1, true);
  SyncDNS();
  SyncNTP();
  if (ipedExternalIP->IPv4()) FDHCPOptions->SetOptionValue(TDHCPOptions::rowRouter, ipedExternalIP->Text());
  pvgDHCPOptions->viewport()->update();
  SettingChange();
}

bool TfrmSystemSettings::CheckDefGateway() {
  const quint32 g = ipedExternalDefGateway->IPv4();
  TDHCPGatewayCheck c = CheckDHCPGateway(FDHCPOptions->DefRouter(), ipedExternalIP->IPv4(), g, SubnetMask());
  // Severity 0 passes, 1 is a warning that still lets the save go on, and 2 stops it. With a
  // gateway present the user is offered to copy it: yes sets the severity to 0, while no leaves
  // it, so a 1 passes and a 2 fails.
  if (c.Severity == 0) return true;
  if (g != 0) {
    if (ShowQuestionDlg(c.Message + QStringLiteral("\r\nDo you want to set the address of the default gateway to be the same "
                                                   "as generic Default Gateway?")) == mrYes) {
      pvgDHCPOptions->HideEditor();
      FDHCPOptions->SetOptionValue(TDHCPOptions::rowRouter, ipedExternalDefGateway->Text());
      pvgDHCPOptions->viewport()->update();
      SettingChange();
      c.Severity = 0;
    }
  } else if (c.Severity == 1) {
    ShowWarningDlg(c.Message);
  } else {
    ShowErrorDlg(c.Message);
  }
  return c.Severity < 2;
}

QString TfrmSystemSettings::CheckDHCPIPconsistency() {
  // The scope's own rules come first; the search among registered ranges is made only for a range
  // that is right in itself.
  const QString m = CheckDHCPScope(ipmDHCPMask->Mask(), ipedStartDHCPIP->IPv4(), ipedEndDHCPIP->IPv4(), ipedExternalIP->IPv4(),
                                   UseRTPIP(), ipedExternalIP_RTP->IPv4(), FDHCPOptions->DefRouter());
  if (!m.isEmpty()) return m;
  // The range against every other registered address range, the system's own DHCP range left out
  // (the devices' static addresses are what remains).
  SysNoInterval none;
  TIP4IntervalIndexEntry* hit = nullptr;
  // May be null when no range of the system is registered. In that case nothing is replaced in the
  // search, and null is passed for both.
  TIP4IntervalGroup* own = CentralLists().VelmDHCPInterval;
  if (TIP4Intervals::GetInstance().HasIntersection(TIP4Interval{ipedStartDHCPIP->IPv4(), ipedEndDHCPIP->IPv4()}, hit, own,
                                                   own ? &none : nullptr) &&
      hit && !hit->FList.empty())
    return QStringLiteral("DHCP range overlaps with %1").arg(static_cast<TResidentDevice*>(hit->FList.front())->UniqueId());
  return QString();
}

void TfrmSystemSettings::SaveDHCPSettings(bool restart) {
  // Starts as zeros, so the domain copied below without its end mark is still followed by a zero
  // byte. It is cut by bytes after conversion, at the same 127 as the limit of the edit.
  IPC_SC::t_dns_servers d{};
  d.DNS_SERV_1 = ipedPrimaryDNS->IPv4();
  d.DNS_SERV_2 = ipedSecondaryDNS->IPv4();
  d.DNS_SERV_3 = ipedTertiaryDNS->IPv4();
  const QByteArray domain = qtvcl::CodePage1252::FromUnicode(edDefaultDomain->text()).left(127);
  std::memcpy(d.DefaultDomain, domain.constData(), std::size_t(domain.size()));
  SYS_SetDNSServers(&d);
  // The DNS servers are stored on all systems; what follows concerns the switch's DHCP and is left
  // out without one.
  if (!IPSwitchKnown()) return;
  t_dhcp_cfg cfg;
  t_dhcp_cfg_Construct(&cfg);
  IPS_Init_dhcp_cfg(&cfg);
  cfg.is_used = FDHCPActive;
  t_dhcp_subnet_cfg& v = cfg.vlan1cfg;
  // The texts are ours and outlive the call.
  const TDHCPOptions& o = *FDHCPOptions;
  QByteArray defDomain = qtvcl::CodePage1252::FromUnicode(o.DefDomain());
  QByteArray dns = qtvcl::CodePage1252::FromUnicode(o.DNS());
  QByteArray tftp = qtvcl::CodePage1252::FromUnicode(o.TFTP());
  QByteArray ntp = qtvcl::CodePage1252::FromUnicode(o.OptionLinked(TDHCPOptions::rowNTP1) ? ipedExternalIP->Text() : o.NTP());
  // The pointers the library set are kept, because the next lines put pointers to local byte
  // arrays in their place.
  char* saved[4] = {v.opt.def_domain, v.opt.dns, v.opt.ntp, v.opt.tftp};
  v.opt.def_lease_time = LeaseSeconds(seLeaseDays->value(), seLeaseHours->value(), seLeaseMinutes->value());
  v.opt.time_offset = 0;
  v.opt.def_gateway = o.DefRouter();
  v.opt.def_domain = defDomain.data();
  v.opt.dns = dns.data();
  v.opt.tftp = tftp.data();
  v.opt.ntp = ntp.data();
  v.opt.dns_default = o.OptionLinked(TDHCPOptions::rowDNS1);
  v.opt.ntp_default = false;
  v.range.first = ipedStartDHCPIP->IPv4();
  v.range.last = ipedEndDHCPIP->IPv4();
  v.mask = SubnetMask();
  v.subnet = v.range.first & v.mask;
  // The library's pointers must be back before t_dhcp_cfg_Free runs, or it would try to free
  // memory that belongs to the byte arrays. The guard is declared after the arrays and so runs
  // before they are destroyed, also when the function throws.
  struct Restore {
    t_dhcp_cfg* c;
    char** s;
    ~Restore() {
      c->vlan1cfg.opt.def_domain = s[0];
      c->vlan1cfg.opt.dns = s[1];
      c->vlan1cfg.opt.ntp = s[2];
      c->vlan1cfg.opt.tftp = s[3];
      t_dhcp_cfg_Free(c);
    }
  } restore{&cfg, saved};
  // The registered range and the other windows are updated before the write, so they already have
  // the new data if the write then throws.
  TDHCPManager::GetInstance().UpdateVelmDHCPInterval(cfg);
  NotifyAllFormsSend(kMsgDHCPConfigChanged, 0, 0);
  const bool written = restart ? IPS_Set_Dhcp_Cfg_And_Restart_Server(&cfg) : IPS_Set_Dhcp_Cfg(&cfg);
  if (!written) throw EVelmDllException(QStringLiteral("Unable to set the DHCP configuration"));
}

// ---- LDAP ------------------------------------------------------------------------------------------

void TfrmSystemSettings::LoadLDAPSettings() {
  const bool silent = FSilentMode;
  FSilentMode = true;
  // A working copy that all LDAP controls write to. IsSomethingChanged compares it with the stored
  // settings, and SaveData stores it.
  LDAPClientSettings.reset(SettingsModule().Clone_ldap_client());
  const TLDAPClientAuth* a = LDAPClientSettings ? LDAPClientSettings->auth : nullptr;
  FLDAPMediator->Servers.clear();
  if (a) {
    chbLDAPEnabled->setChecked(a->enabled);
    edLDAPSearchBase->setText(a->search_base);
    edLDAPDomain->setText(a->default_domain);
    edLDAPAccount->setText(a->cred ? a->cred->name : QString());
    edLDAPPassword->setText(a->cred ? a->cred->passwd : QString());
    // A missing server list is treated as empty. The rows are plain copies, so the mediator holds
    // no pointers into the settings.
    for (int i = 0; a->srv && i < a->srv->Count(); ++i) {
      const TLDAPClientConnect* c = a->srv->GetItem(i);
      FLDAPMediator->Servers.push_back({c->host, c->port, c->ssl, c->StartTLS, c->timeout});
    }
  }
  pvgServers->UpdateRowCount();
  // Keeps the row that was current before a reload, or takes the first.
  if (pvgServers->DataRowCount() > 0) SelectLDAPRow(std::max(0, pvgServers->DataRow()));
  FSilentMode = silent;
  UpdateLDAPActions();
}

void TfrmSystemSettings::OnLDAPChanged() {
  // Returning under silent mode matters: during a load the controls are only partly filled, and
  // copying them would destroy the data being loaded.
  if (FSilentMode || !LDAPClientSettings || !LDAPClientSettings->auth) return;
  TLDAPClientAuth* a = LDAPClientSettings->auth;
  a->enabled = chbLDAPEnabled->isChecked();
  a->search_base = edLDAPSearchBase->text();
  a->default_domain = edLDAPDomain->text();
  if (a->cred) {
    a->cred->name = edLDAPAccount->text();
    a->cred->passwd = edLDAPPassword->text();
  }
  if (a->srv) {
    // The stored list is built again from the rows in their present order, which is simpler than
    // following single moves and deletions. The search filter is not touched here, since it has no
    // control on the page.
    a->srv->Clear();
    for (const TLDAPServerRow& r : FLDAPMediator->Servers) {
      auto* c = new TLDAPClientConnect(a);
      c->host = r.host;
      c->port = r.port;
      c->ssl = r.ssl;
      c->StartTLS = r.StartTLS;
      c->timeout = r.timeout;
      // A negative result means the list did not take the object, so it is still ours to delete.
      if (a->srv->Add(c) < 0) delete c;
    }
  }
  SettingChange();
  UpdateLDAPActions();
}

void TfrmSystemSettings::SelectLDAPRow(int row) {
  const VelmGrid::TVedavoGridColumn* c = pvgServers->CurrentColumn();
  // The status column cannot be current, so the selection goes to Host when no column, or that
  // one, is current. Otherwise the user stays in the column where he was.
  if (!c || c->Tag() == TLDAPServerMediator::colStatus) c = pvgServers->Columns()->FindByTag(TLDAPServerMediator::colHost);
  pvgServers->GoToDataCellAt(c->VisibleIndex(), row, false);
}

int TfrmSystemSettings::CurrentLDAPServer() const {
  const int row = pvgServers->DataRow();
  // The grid's row is checked against the vector, because the grid learns of added and removed
  // rows only through UpdateRowCount.
  return row >= 0 && row < int(FLDAPMediator->Servers.size()) ? row : -1;
}

void TfrmSystemSettings::UpdateLDAPActions() {
  const int row = CurrentLDAPServer();
  const int count = int(FLDAPMediator->Servers.size());
  const bool edit = !GetReadOnly();
  aAddServer->setEnabled(edit);
  aRemoveServer->setEnabled(edit && row >= 0);
  // With three servers the first row can only move down and the last only up; with one server
  // neither works. With no row, -1, all but adding are off. Testing needs no edit right, only a
  // host name.
  aMoveServerUp->setEnabled(edit && row >= 1 && row <= count - 1);
  aMoveServerDown->setEnabled(edit && row >= 0 && row <= count - 2);
  aTestConnection->setEnabled(row >= 0 && !FLDAPMediator->Servers[std::size_t(row)].host.trimmed().isEmpty());
}

void TfrmSystemSettings::aAddServerExecute() {
  pvgServers->HideEditor();  // an open edit goes to its own row before the rows change
  FLDAPMediator->Servers.push_back(TLDAPServerRow{});
  pvgServers->UpdateRowCount();
  // The new row is selected first and then carried into the settings copy, where it arrives with
  // its empty host.
  SelectLDAPRow(int(FLDAPMediator->Servers.size()) - 1);
  OnLDAPChanged();
}

void TfrmSystemSettings::aRemoveServerExecute() {
  // Closing the editor first writes an open edit to its own row. Done after the erase, it would
  // land in the row that moved up.
  pvgServers->HideEditor();
  const int row = CurrentLDAPServer();
  if (row < 0) return;
  FLDAPMediator->Servers.erase(FLDAPMediator->Servers.begin() + row);
  pvgServers->UpdateRowCount();
  OnLDAPChanged();
}

void TfrmSystemSettings::MoveLDAPServer(int by) {
  pvgServers->HideEditor();
  const int row = CurrentLDAPServer();
  const int to = row + by;
  // The row has to be tested by itself: with no current row, -1, and a move down the target would
  // be 0, which looks valid.
  if (row < 0 || to < 0 || to >= int(FLDAPMediator->Servers.size())) return;
  std::swap(FLDAPMediator->Servers[std::size_t(row)], FLDAPMediator->Servers[std::size_t(to)]);
  pvgServers->UpdateRowCount();
  SelectLDAPRow(to);
  OnLDAPChanged();
}

void TfrmSystemSettings::btnLDAPAdvancedClick() {
  if (!LDAPClientSettings || !LDAPClientSettings->auth) return;
  TfrmLDAPAuthAdvanced d(this);
  d.edSearchFilter->setText(LDAPClientSettings->auth->search_filter);
  if (qtvcl::DialogRunner::ExecModal(&d) == QDialog::Accepted) {
    // The filter is written straight into the copy, since OnLDAPChanged does not carry it. That
    // call is still needed to mark the change.
    LDAPClientSettings->auth->search_filter = d.edSearchFilter->text();
    OnLDAPChanged();
  }
}

void TfrmSystemSettings::aTestConnectionExecute() {
  const int row = CurrentLDAPServer();
  if (row < 0) return;
  pvgServers->HideEditor();
  const TLDAPServerRow& s = FLDAPMediator->Servers[std::size_t(row)];
  // The test uses what is typed now, not what is stored, so a server can be tried before Apply.
  // The editor was closed above so that an open edit is included.
  TTestConnectionReq q;
  q.search_base = edLDAPSearchBase->text();
  q.default_domain = edLDAPDomain->text();
  q.account_name = edLDAPAccount->text();
  q.account_passwd = edLDAPPassword->text();
  q.host = s.host;
  q.port = s.port;
  q.ssl = s.ssl;
  q.startTLS = s.StartTLS;
  q.timeout = s.timeout;
  // The library's notifications are logged and dropped while the test runs (it may wait as long as
  // the server's timeout); the mode it had comes back afterwards, in every case.
  TAdminDLLMessageReciever& receiver = TAdminDLLMessageReciever::Instance();
  // The earlier mode is read when the guard is created, before the mode is changed. The guard is
  // declared before the dialog, so the dialog is already gone when messages are let through again.
  struct IgnorantWhileTesting {
    TAdminDLLMessageReciever& r;
    bool before;
    ~IgnorantWhileTesting() { r.SetIgnorantMode(before); }
  } ignorant{receiver, receiver.IgnorantMode()};
  receiver.SetIgnorantMode(true);
  TdlgLDAPTestConnection d(q, this);
  qtvcl::DialogRunner::ExecModal(&d);
}

void TfrmSystemSettings::SetLDAPStatuses(const TConnectStatusArray& statuses) {
  FLDAPMediator->CurrentStatuses = statuses;
  pvgServers->viewport()->update();
}

QString TfrmSystemSettings::LDAPStatusText(int row) const { return FLDAPMediator->GetStatusText(row); }
TCommonGlyphKind TfrmSystemSettings::LDAPStatusGlyph(int row) const { return FLDAPMediator->StatusGlyph(row); }

void TfrmSystemSettings::LDAPTimerEvent() {
  const int tick = FLDAPUpdateStatusTick++;
  // The first timer message refreshes at once, tick 0, and then each fifth one: 5, 10 and so on.
  if (tick % 5 != 0) return;
  // A failed refresh leaves no state drawn and says why below the grid, once until a refresh
  // works again, which takes the text away (a box would repeat every fifth tick).
  const QString shown = edLDAPError->text();
  try {
    FLDAPMediator->UpdateCurrentStatuses(pvgServers);
    // The text is taken away only if it is still the one about the failed refresh. The user may
    // have clicked a failed server since, and that message should stay.
    if (!FLDAPStatusError.isEmpty() && shown == FLDAPStatusError) ShowLDAPError(QString());
    FLDAPStatusError.clear();
  } catch (const EVelmDllException& e) {
    SetLDAPStatuses({});
    const QString text = QStringLiteral("Server states unavailable: ") + e.Message();
    // An empty FLDAPStatusError means the last refresh worked, so the text appears only at the
    // first failure of a row of failures.
    if (FLDAPStatusError.isEmpty()) ShowLDAPError(text);
    FLDAPStatusError = text;
  }
}

void TfrmSystemSettings::ShowLDAPError(const QString& text) {
  edLDAPError->setText(text);
  pnlLDAPError->setVisible(!text.isEmpty());
}

// ---- Proxies, TTS, Web Services and Miscellaneous ----------------------------------------------------

void TfrmSystemSettings::LoadProxyMiscWeb() {
  const bool silent = FSilentMode;
  // Covers the three Update calls at the end too: UpdateWebControls would otherwise write the
  // controls back and mark the window as changed. The earlier state is restored, as this runs
  // within InitLoad.
  FSilentMode = true;
  if (const TProxyConfig* p = SettingsModule().proxy()) {
    const TProxySettings* v = p->velm_proxy;
    const TProxySettings* u = p->ui_proxy;
    if (v) {
      (v->enabled ? rbVelmUseProxy : rbVelmDirect)->setChecked(true);
      cbVelmProtocol->setCurrentIndex(int(v->protocol));
      edVelmAddress->setText(v->address);
      edVelmPort->setText(QString::number(v->port));
      chbVelmAuth->setChecked(v->auth_enabled);
      FVelmProxyUser = v->user_name;
      FVelmProxyPassword = v->password;
    }
    // A stored port that is not offered is shown as the first entry, and a later save stores that
    // one.
    const int support = cbSupportPort->findData(p->velm_support_port);
    cbSupportPort->setCurrentIndex(support < 0 ? 0 : support);
    // Using the same proxy as the system comes first: if that is set, the UI proxy's own enabled
    // mark is not looked at.
    if (u) {
      (p->ui_use_velm_proxy ? rbUISameAsVelm : u->enabled ? rbUIUseProxy : rbUIDirect)->setChecked(true);
      cbUIProtocol->setCurrentIndex(int(u->protocol));
      edUIAddress->setText(u->address);
      edUIPort->setText(QString::number(u->port));
      chbUIAuth->setChecked(u->auth_enabled);
      FUIProxyUser = u->user_name;
      FUIProxyPassword = u->password;
    }
  }
  FTTSServers->clear();
  if (const TMiscellany* m = SettingsModule().misc()) {
    if (m->call_rec) {
      cbPlayAtStart->setChecked(m->call_rec->tone_at_start);
      cbPlayEveryTime->setChecked(m->call_rec->tone_every_time);
      velmseRepeatPlay->setValue(m->call_rec->tone_repeat_period);
    }
    if (m->tts_realtime) {
      edRT_TTSUserName->setText(m->tts_realtime->user_name);
      edRT_TTSPassword->setText(m->tts_realtime->password);
      // Both password fields get the stored password, so an unchanged password passes the
      // comparison in CheckProxyAndTTS.
      edRT_TTSPasswordConfirm->setText(m->tts_realtime->password);
      for (int i = 0; m->tts_realtime->servers && i < m->tts_realtime->servers->Count(); ++i) {
        const TTSServer* t = m->tts_realtime->servers->GetItem(i);
        FTTSServers->push_back({t->language, t->voice, t->url});
      }
    }
    chbShutdownOnPowerLoss->setChecked(m->shutdown_on_power_loss);
    (int(m->ForwardCLIpolicy) == 0 ? rbMainNumber : rbOriginalCLI)->setChecked(true);
  }
  pvgTTS->UpdateRowCount();
  aTTSDelete->setEnabled(!FTTSServers->empty());
  if (const TFaxSettings* f = SettingsModule().fax()) {
    velmseNumberOfRetries->setValue(f->number_of_retries);
    velmseIntervalBetweenRetries->setValue(f->interval_between_retries);
    edFaxCompanyName->setText(f->company_name);
    edFaxNumber->setText(f->company_fax);
    cbFaxFormat->setCurrentIndex(int(f->fax_file_format) == 0 ? 0 : 1);
  }
  // A copy to edit, like the LDAP one. Its port is shown but cannot be changed here.
  WebSettings.reset(SettingsModule().Clone_web());
  if (WebSettings && WebSettings->api) {
    chbWebEnabled->setChecked(WebSettings->api->enabled);
    cbWebProtocol->setCurrentIndex(WebSettings->api->ssl ? 1 : 0);
    seWebPort->setValue(WebSettings->api->port);
  }
  UpdateProxyControls();
  UpdateMiscControls();
  UpdateWebControls();
  FSilentMode = silent;
}

void TfrmSystemSettings::UpdateProxyControls() {
  // A group's fields are open unless a direct connection is chosen, and for the admin UI also not
  // when it shares the system's proxy.
  const bool velm = !rbVelmDirect->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{edVelmAddress, edVelmPort, cbVelmProtocol, chbVelmAuth, cbSupportPort})
    SysEnable(w, velm);
  const bool ui = !rbUIDirect->isChecked() && !rbUISameAsVelm->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{edUIAddress, edUIPort, cbUIProtocol, chbUIAuth}) SysEnable(w, ui);
  // Must come after the loops, since it asks whether the checkbox is enabled. A page disabled for
  // lack of rights also makes that answer no.
  btVelmCredentials->setEnabled(chbVelmAuth->isEnabled() && chbVelmAuth->isChecked());
  btUICredentials->setEnabled(chbUIAuth->isEnabled() && chbUIAuth->isChecked());
}

void TfrmSystemSettings::SetProxyCredentials(bool velm, const QString& user, const QString& password) {
  (velm ? FVelmProxyUser : FUIProxyUser) = user;
  (velm ? FVelmProxyPassword : FUIProxyPassword) = password;
  // The credentials are kept in members and have no control whose signal could mark the change, so
  // it is marked here.
  SettingChange();
}

void TfrmSystemSettings::CallCredentialsForm(bool velm) {
  // The credentials stay in the window until Apply stores them with the other proxy settings.
  TfrmUserNamePassword d(this);
  d.SetUserName(velm ? FVelmProxyUser : FUIProxyUser);
  d.SetPassword(velm ? FVelmProxyPassword : FUIProxyPassword);
  if (qtvcl::DialogRunner::ExecModal(&d) == QDialog::Accepted) SetProxyCredentials(velm, d.GetUserName(), d.GetPassword());
}

void TfrmSystemSettings::UpdateMiscControls() {
  // The order forms a chain: no beep at the start turns off the repeated beep, and that in turn
  // disables its interval. Asked in another order, the interval could stay enabled.
  if (!cbPlayAtStart->isChecked()) cbPlayEveryTime->setChecked(false);
  cbPlayEveryTime->setEnabled(cbPlayAtStart->isChecked());
  velmseRepeatPlay->setEnabled(cbPlayEveryTime->isChecked());
}

void TfrmSystemSettings::UpdateWebControls() {
  // The controls are written into the copy only outside a load. The enabling below is done in both
  // cases.
  if (!FSilentMode && WebSettings && WebSettings->api) {
    WebSettings->api->enabled = chbWebEnabled->isChecked();
    WebSettings->api->ssl = cbWebProtocol->currentIndex() == 1;
    SettingChange();
  }
  SysEnable(cbWebProtocol, chbWebEnabled->isChecked() && chbWebEnabled->isEnabled());
  SysEnable(seWebPort, false);
}

void TfrmSystemSettings::aTTSAddExecute() {
  pvgTTS->HideEditor();  // an open edit goes to its own row before the rows change
  // At the limit the call does nothing; the editor has been closed by then, so an open edit is
  // kept.
  if (int(FTTSServers->size()) >= kMaxTTSServers) return;
  FTTSServers->push_back({});
  pvgTTS->UpdateRowCount();
  aTTSDelete->setEnabled(true);
  SettingChange();
}

void TfrmSystemSettings::aTTSDeleteExecute() {
  pvgTTS->HideEditor();
  const int row = pvgTTS->DataRow();
  // Covers an empty list, and a call by the shortcut while no row is current.
  if (row < 0 || row >= int(FTTSServers->size())) return;
  FTTSServers->erase(FTTSServers->begin() + row);
  pvgTTS->UpdateRowCount();
  // With the last row gone there is nothing left to delete, and the action also stops taking the
  // Delete key.
  aTTSDelete->setEnabled(!FTTSServers->empty());
  SettingChange();
}

bool TfrmSystemSettings::CheckProxyAndTTS() {
  struct Group {
    const char* name;
    QRadioButton* use;
    QLineEdit *address, *port;
  } groups[] = {{"Velm", rbVelmUseProxy, edVelmAddress, edVelmPort}, {"Admin UI", rbUIUseProxy, edUIAddress, edUIPort}};
  for (const Group& g : groups) {
    // A group that is not in use is not checked, so half-filled fields do not stand in the way of
    // a direct connection.
    if (!g.use->isChecked()) continue;
    bool addressAtFault = true;
    const QString m = CheckProxyGroup(QLatin1String(g.name), g.address->text(), g.port->text(), addressAtFault);
    if (m.isEmpty()) continue;
    // CheckProxyGroup tells through addressAtFault which of the two fields the message is about,
    // and the cursor goes there.
    FocusOn(tshProxies, addressAtFault ? g.address : g.port);
    ShowErrorDlg(m);
    return false;
  }
  const QString t = CheckTTSServers(edRT_TTSPassword->text(), edRT_TTSPasswordConfirm->text(), edRT_TTSUserName->text(), *FTTSServers);
  if (!t.isEmpty()) {
    FocusOn(tshTTS, nullptr);
    ShowErrorDlg(t);
    return false;
  }
  return true;
}

void TfrmSystemSettings::SaveProxyMiscWeb(const TransactionDescription& transaction) {
  // Works on clones throughout, as SaveData does: parts that are missing are skipped, and fields
  // without a control keep their stored values.
  std::unique_ptr<TMiscellany> m(SettingsModule().Clone_misc());
  if (m->call_rec) {
    m->call_rec->tone_at_start = cbPlayAtStart->isChecked();
    m->call_rec->tone_every_time = cbPlayEveryTime->isChecked();
    m->call_rec->tone_repeat_period = velmseRepeatPlay->value();
  }
  if (m->tts_realtime) {
    m->tts_realtime->user_name = edRT_TTSUserName->text();
    m->tts_realtime->password = edRT_TTSPassword->text();
    if (TTSServerList* l = m->tts_realtime->servers) {
      // The list is written anew from the edited rows. An object the list refuses is deleted here
      // because nobody else owns it.
      l->Clear();
      for (const TTTSRow& r : *FTTSServers) {
        auto* t = new TTSServer(m->tts_realtime);
        t->language = r.language;
        t->voice = r.voice;
        t->url = r.url;
        if (l->Add(t) < 0) delete t;
      }
    }
  }
  m->shutdown_on_power_loss = chbShutdownOnPowerLoss->isChecked();
  // 0 stands for the main number and 1 for the original caller id. Loading reads any value other
  // than 0 as the second choice.
  m->ForwardCLIpolicy = decltype(m->ForwardCLIpolicy)(rbMainNumber->isChecked() ? 0 : 1);
  SettingsModule().QueueForUpdate(transaction, {m.get()});
  std::unique_ptr<TFaxSettings> f(SettingsModule().Clone_fax());
  f->number_of_retries = velmseNumberOfRetries->value();
  f->interval_between_retries = velmseIntervalBetweenRetries->value();
  f->company_name = edFaxCompanyName->text();
  f->company_fax = edFaxNumber->text();
  f->fax_file_format = decltype(f->fax_file_format)(cbFaxFormat->currentIndex() == 1 ? 1 : 0);
  std::unique_ptr<TProxyConfig> p(SettingsModule().Clone_proxy());
  // Fills either proxy from its own controls. A missing protocol choice becomes the first one and
  // an empty port becomes 0; the credentials come from the members, not from controls. Fields are
  // stored even if the proxy is not in use, so they are there again when it is switched on.
  auto fill = [](TProxySettings* s, bool use, QComboBox* protocol, QLineEdit* address, QLineEdit* port, QCheckBox* auth,
                 const QString& user, const QString& password) {
    if (!s) return;
    s->enabled = use;
    s->protocol = decltype(s->protocol)(std::max(0, protocol->currentIndex()));
    s->address = address->text();
    s->port = port->text().toInt();
    s->auth_enabled = auth->isChecked();
    s->user_name = user;
    s->password = password;
  };
  fill(p->velm_proxy, rbVelmUseProxy->isChecked(), cbVelmProtocol, edVelmAddress, edVelmPort, chbVelmAuth, FVelmProxyUser,
       FVelmProxyPassword);
  p->velm_support_port = cbSupportPort->currentIndex() >= 0 ? cbSupportPort->currentData().toInt() : 25;
  p->ui_use_velm_proxy = rbUISameAsVelm->isChecked();
  fill(p->ui_proxy, rbUIUseProxy->isChecked(), cbUIProtocol, edUIAddress, edUIPort, chbUIAuth, FUIProxyUser, FUIProxyPassword);
  SettingsModule().QueueForUpdate(transaction, {f.get(), p.get()});
  if (WebSettings) {
    // As with LDAP, the edited copy is assigned to a clone for the queue and stays with the
    // window.
    std::unique_ptr<TWebSettings> w(SettingsModule().Clone_web());
    w->Assign(*WebSettings);
    SettingsModule().QueueForUpdate(transaction, {w.get()});
  }
}

void TfrmSystemSettingsModal::showEvent(QShowEvent* e) {
  // Only the first showing centres the dialog, so a place the user moved it to is kept when it is
  // shown again.
  if (!FCentred) {
    FCentred = true;
    CenterOnMainWindow(this);
  }
  TfrmSystemSettings::showEvent(e);
}

// ---- the UI-test wrapper ---------------------------------------------------------------------------

namespace {

// Maps the names used by UI tests to the window's controls. Most setters work on a control by
// code, which does not emit the signals of a user's action, so the handler is then called
// explicitly.
class TUTCSystSettWrapper : public TUTCFormWrapper {
public:
  // F is null when the control is not this window; the methods test for it and answer with their
  // own kind of failure.
  explicit TUTCSystSettWrapper(QWidget* control) : TUTCFormWrapper(control), F(UTCCast<TfrmSystemSettings>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCSystSettWrapper(control); }

  int UTCCommand() override {
    if (!F) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Apply")) return SimpleButton(F->bApply);
    // The wizard page has a close button of its own, so the command follows the mode.
    if (c == QLatin1String("Close")) return SimpleButton(F->WizardMode() ? F->bWizardCloseCancel : F->bCloseCancel);
    const std::pair<const char*, QWidget*> tabs[] = {
        {"Company", F->tshCompany}, {"IPAddress", F->tshAddresses}, {"Servers", F->tshServers}, {"DHCP", F->tshDHCP},
        {"Misc", F->tshMisc}};
    for (const auto& [name, page] : tabs)
      if (c == QLatin1String(name)) return ChangeTab(F->PageSettings, F->PageSettings->indexOf(page));
    if (c == QLatin1String("DHCPInternal")) return SelectRadioButton(F->rbDHCPInternal);
    if (c == QLatin1String("DHCPExternal")) return SelectRadioButton(F->rbDHCPExternal);
    if (c == QLatin1String("TFTPInternal")) return SelectRadioButton(F->rbTFTPInternal);
    if (c == QLatin1String("TFTPExternal")) return SelectRadioButton(F->rbTFTPExternal);
    // Answered as not handled, the same as a name that is not known.
    if (c == QLatin1String("TextToSpeech")) return -1;
    if (c == QLatin1String("PlayAtStart") || c == QLatin1String("PlayEvery")) {
      QCheckBox* box = c == QLatin1String("PlayAtStart") ? F->cbPlayAtStart : F->cbPlayEveryTime;
      // Setting the box by code does not emit clicked, so the dependent controls and the change
      // mark are updated here by hand.
      const int r = DoCheckBox(box, P2());
      F->UpdateMiscControls();
      F->SettingChange();
      return r;
    }
    return -1;  // the window's own names only
  }
  bool UTCSet() override {
    if (!F) return false;
    const QString n = CmdName();
    if (n == QLatin1String("CompanyName")) return SetText(F->edCompanyName, P2());
    if (n == QLatin1String("Domain")) return SetText(F->edDefaultDomain, P2());
    if (n == QLatin1String("Language")) return SetText(F->cbLanguage, P2());
    if (n == QLatin1String("Country")) {
      // An unknown name gives -1 and clears the selection. CountryChange is called in any case,
      // since no signal comes when the row was already the chosen one.
      const int i = F->cbCountry->findText(P2(), Qt::MatchFixedString);
      F->cbCountry->setCurrentIndex(i);
      if (P2() == QLatin1String("USA")) F->cbCountry->setEditText(P2());
      F->CountryChange();
      return true;
    }
    if (n == QLatin1String("State")) {
      const bool ok = SetText(F->cbStates, P2());
      // Copies the choice to edState, which is what gets saved. It has no effect while the state
      // list is hidden, so a test has to set the country first.
      F->StatesExit();
      return ok;
    }
    if (n == QLatin1String("CallProgress")) {
      const bool ok = SetText(F->cbCallTones, P2());
      // Needed because the handler is bound to activated, which only a user's choice emits.
      F->CallTonesChange();
      return ok;
    }
    if (n == QLatin1String("CountryCode")) {
      const bool ok = SetText(F->edCountryCode, P2());
      F->CountryCodeExit();
      return ok;
    }
    if (n == QLatin1String("MainPhoneNumber")) {
      F->edMainPhoneNumber->setText(P2());
      return true;
    }
    const std::pair<const char*, QWidget*> texts[] = {
        {"Seconds", F->velmseRepeatPlay}, {"NumberRetries", F->velmseNumberOfRetries},
        {"IntervalRetries", F->velmseIntervalBetweenRetries}, {"UserName", F->edRT_TTSUserName},
        {"Password", F->edRT_TTSPassword}, {"ConfirmPw", F->edRT_TTSPasswordConfirm}};
    for (const auto& [name, control] : texts)
      if (n == QLatin1String(name)) {
        const bool ok = SetText(control, P2());
        // The text fields listen to textEdited, which does not come for text set by code, so the
        // change is marked directly.
        F->SettingChange();
        return ok;
      }
    const std::pair<const char*, VelmGrid::TCustomVelmIPAddress*> addresses[] = {
        {"DNSPrimary", F->ipedPrimaryDNS}, {"DNSSecondary", F->ipedSecondaryDNS}, {"DNSTertiary", F->ipedTertiaryDNS},
        {"StartingIP", F->ipedStartDHCPIP}, {"EndingIP", F->ipedEndDHCPIP}};
    for (const auto& [name, edit] : addresses)
      if (n == QLatin1String(name)) {
        // The address edits report their own change, so no further call is made here; a text that
        // is no address is still answered with true.
        edit->SetText(P2());
        return true;
      }
    return false;
  }
  QString UTCGet() override {
    if (!F) return QStringLiteral("Error!!!");
    const QString n = CmdName();
    if (n == QLatin1String("Domain")) return F->edDefaultDomain->text();
    if (n == QLatin1String("CallProgress")) return F->cbCallTones->currentText();
    if (n == QLatin1String("NameLocation")) return F->edDefaultLocation->text();
    if (n == QLatin1String("TimeZone")) return F->edDefaultTimeZone->text();
    if (n == QLatin1String("DNSPrimary")) return F->ipedPrimaryDNS->Text();
    if (n == QLatin1String("GetApplyStatus")) return F->bApply->isEnabled() ? QStringLiteral("True") : QStringLiteral("False");
    if (n == QLatin1String("MainIP")) return F->ipedExternalIP->Text();
    if (n == QLatin1String("RTPIP")) return F->ipedExternalIP_RTP->Text();
    if (n == QLatin1String("DefGateaway")) return F->ipedExternalDefGateway->Text();
    // Names that can be set but not read give an empty text, while an unknown name gives the error
    // text, so a test can tell the two apart.
    static const char* const known[] = {"CompanyName", "Language", "Country", "State", "CountryCode", "MainPhoneNumber",
                                        "DNSSecondary", "DNSTertiary", "StartingIP", "EndingIP", "Seconds",
                                        "NumberRetries", "IntervalRetries", "UserName", "Password", "ConfirmPw"};
    for (const char* k : known)
      if (n == QLatin1String(k)) return QString();
    return QStringLiteral("Error!!!");
  }
  int PortColumn() const {
    // The order must be that of the grid's columns as the constructor sets them up. The names are
    // the tests' own: "IPAddress" has no space, unlike the column's heading. An unknown name gives
    // -1.
    static const QStringList cols = {QStringLiteral("Application"), QStringLiteral("Protocol"), QStringLiteral("IPAddress"),
                                     QStringLiteral("Ports")};
    return cols.indexOf(P2());
  }
  bool UTCTableFind() override {
    if (!F || CmdName().compare(QLatin1String("ExternalPortsGrid"), Qt::CaseInsensitive) != 0) return false;
    const int col = PortColumn();
    return col >= 0 && FindInDrawGrid(F->dgExtPorts, col);
  }
  QString UTCTableGet() override {
    if (!F) return QString();
    const int col = PortColumn();
    return col >= 0 ? GetFromDrawGrid(F->dgExtPorts, col) : QString();
  }

private:
  TfrmSystemSettings* F;
};

}  // namespace

void RegisterSystemSettings() {
  // The owner is ignored, so this window stands on its own and is not a child of the caller.
  TWindowRegistry::Register(QStringLiteral("TfrmSystemSettings"), [](QWidget*) { return new TfrmSystemSettings; });
  TWindowRegistry::Register(QStringLiteral("TfrmSystemSettingsModal"), [](QWidget* owner) -> QWidget* {
    // The wizard's variant takes the owner and is returned hidden with dialog flags; whoever asked
    // for it decides when to show it.
    auto* f = new TfrmSystemSettingsModal(owner);
    f->setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint);
    f->hide();
    return f;
  });
  // Ties the wrapper to the window's class, so that a test command for such a window creates a
  // wrapper for it.
  RegisterFormWrapper(&TfrmSystemSettings::staticMetaObject, &TUTCSystSettWrapper::Create);
}
