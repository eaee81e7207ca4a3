/*
 * Edits a device profile on tabbed pages and writes accepted changes straight into the settings
 * held by the profile proxy. The constructor builds the widgets, StartupControls connects them,
 * and InitControls fills the lists and loads the stored values. Two mediators feed the
 * registration and codec grids from the same settings. Silent mode is the shared guard: code that
 * sets widgets turns it on, and most handlers return early while it lasts. A user's change runs
 * from handler to settings, then to dependent widgets, and ends in Changed, which validates.
 * Choosing the last tab generates the configuration files anew.
 */
#include "PolycomProfileFrame.h"

#include <QAction>
#include <QPainter>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>

#include "qtvcl/DialogRunner.h"
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <stdexcept>

#include "DPUtils.h"
#include "DeskPhoneFrames.h"
#include "PolycomConvert.h"
#include "VelmnetworkRedundancyFrame.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridMediator.h"
#include "grid/VelmIPAddress.h"
#include "grid/VelmSpin.h"

using VelmGrid::TCustomVelmIPAddress;
using VelmGrid::TVedavoGrid;

namespace polycom_profile_frame {

// Column numbers of the registration grid. The constructor tags its columns 0 to 3 in the order of
// its caption and width arrays, so all three must be changed together.
enum { rcNumber = 0, rcExpires = 1, rcSource = 2, rcTransport = 3 };
// Column numbers of the codec grid, matching the tags set in the constructor. The order matters
// beyond that: CustomDrawDataCell treats everything from ccPayload upwards as a number column.
enum { ccDisabled = 0, ccName = 1, ccPayload = 2, ccMinJit = 3, ccMaxJit = 4 };

const char* const kTitleUpdate = "Update to new version";
const char* const kTitleDowngrade = "Downgrade configuration version";

// The position of an item equals its value. Handlers store "index == 1" and LoadControls selects 0
// or 1 from the flag, so "No" has to stay first.
QComboBox* NoYes(QWidget* parent, const char* name) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QLatin1String(name));
  c->addItem(QStringLiteral("No"), 0);
  c->addItem(QStringLiteral("Yes"), 1);
  return c;
}

// Builds today's date in the shape a date code describes, as a sample for the list. On Tuesday 5
// March "D,dM" gives "Tue,5 Mar" and "Md,D" gives "Mar 5,Tue".
QString DateSample(const QString& code) {
  const QDate today = QDate::currentDate();
  // The C locale gives English names whatever the user's own locale is.
  const QLocale c = QLocale::c();
  QString out;
  for (int i = 0; i < code.size(); ++i) {
    const QChar ch = code[i];
    if (ch == QLatin1Char(',')) {
      out += QLatin1Char(',');
    } else {
      // 'D' is the weekday and 'M' the month; any other letter counts as the day of the month.
      // QDate numbers weekdays from 1 for Monday, as QLocale::dayName expects.
      out += ch == QLatin1Char('D') ? c.dayName(today.dayOfWeek(), QLocale::ShortFormat)
             : ch == QLatin1Char('M') ? c.monthName(today.month(), QLocale::ShortFormat)
                                      : QString::number(today.day());
    }
    // A part is followed by a space unless a comma comes next, and a comma adds none itself. The
    // space after the last part is removed by the trim below.
    if (ch != QLatin1Char(',') && !(i + 1 < code.size() && code[i + 1] == QLatin1Char(','))) out += QLatin1Char(' ');
  }
  return out.trimmed();
}

// The first item is the unset value and DSCP v sits one place further down, at v + 1. Code that
// reads or selects an item therefore goes by its data, not by its index.
void FillDscp(QComboBox* c) {
  static const struct {
    int value;
    const char* name;
  } phb[] = {{10, "AF11"}, {12, "AF12"}, {14, "AF13"}, {18, "AF21"}, {20, "AF22"}, {22, "AF23"}, {26, "AF31"},
             {28, "AF32"}, {30, "AF33"}, {34, "AF41"}, {36, "AF42"}, {38, "AF43"}, {46, "EF"}};
  // The data is stored as qlonglong, and LoadControls searches with the same type. The handlers
  // cast it back to std::uint32_t, the type the settings use.
  c->addItem(QStringLiteral("Disabled"), qlonglong(kPolyDscpUnset));
  for (int v = 0; v <= 63; ++v) {
    QString text = QString::number(v);
    // A value with a per-hop behaviour name shows both, as in "46 (EF)"; the others show the bare
    // number.
    for (const auto& p : phb)
      if (p.value == v) text = QStringLiteral("%1 (%2)").arg(v).arg(QLatin1String(p.name));
    c->addItem(text, qlonglong(v));
  }
}

// The range is set before the value because setValue clamps to the current range. With QSpinBox's
// default maximum of 99, a start value of 5060 would otherwise end up as 99.
QSpinBox* Spin(QWidget* parent, const char* name, int min, int max, int value) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(QLatin1String(name));
  s->setRange(min, max);
  s->setValue(value);
  return s;
}

// Gives back the pointer it was handed with its type unchanged, so a widget can be created, named
// and assigned in one expression.
template <class W>
W* Named(W* w, const char* name) {
  w->setObjectName(QLatin1String(name));
  return w;
}

}  // namespace polycom_profile_frame

using namespace polycom_profile_frame;

// ---- mediators ----

namespace polycom_profile_frame {

// Serves the registration grid. A row's data is its index in the list and not a pointer, so after
// a deletion an index past the end is recognised by Reg instead of leading to a removed object.
class TRegistrationNumbersMediator : public VelmGrid::TVedavoGridMediator {
 public:
  explicit TRegistrationNumbersMediator(TPolycomProfileFrame* f) : F(f) {}
  TPolycomProfileFrame* F;
  // Null means that the row no longer matches a registration; the callers then show nothing or
  // store nothing. It relies on the settings being there, and GetRootChildrenCount reports no rows
  // while they are not.
  TRegNumber* Reg(VelmGrid::TRowData row) const {
    const int i = RowDataToInt(row, -1);
    TRegistrationNumbers& r = F->Settings()->RegistrationNumbers;
    return i >= 0 && i < r.Count() ? r.Numbers(i) : nullptr;
  }
  int GetRootChildrenCount(TVedavoGrid*) override { return F->Settings() ? F->Settings()->RegistrationNumbers.Count() : 0; }
  void GetRootChild(TVedavoGrid*, int i, VelmGrid::TVedavoGridRowInfo& info) override { info.Data = IntToRowData(i, -1); }
  QVariant GetCellValue(TVedavoGrid*, int col, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose) override {
    const TRegNumber* r = Reg(row);
    if (!r) return QString();
    switch (col) {
      case rcNumber: return r->Number;
      case rcExpires: return r->Expires;
      case rcSource: return RegistrarSourceName(r->RegistrarSource);
      case rcTransport: return SIPTransportDisplay(r->SIPTransport);
      default: throw std::logic_error("Assertion failure: registration column");
    }
  }
  // Stores one edited cell and then refreshes what depends on it. A new source or transport can
  // change the address, port and voice mail shown below the grid.
  void SetCellValue(TVedavoGrid*, int col, VelmGrid::TRowData row, const QVariant& value) override {
    TRegNumber* r = Reg(row);
    if (!r) return;
    switch (col) {
      case rcNumber: {
        bool ok = false;
        // Text that is not a whole number leaves the old number in place; the refresh at the end
        // still runs and shows it again.
        const int n = value.toString().toInt(&ok);
        if (ok) r->Number = n;
        break;
      }
      case rcExpires: r->Expires = value.toInt(); break;
      case rcSource: {
        // The editor delivers the displayed name, so the value is found by comparing names, and an
        // unknown text ends as plrsDontReg. The loop includes plrsRedundancy, which the list does
        // not offer, so a cell that already shows it maps back to itself.
        int s = plrsDontReg;
        for (int i = 0; i <= plrsRedundancy; ++i)
          if (RegistrarSourceName(TPolyRegistrarSourceEnum(i)) == value.toString()) s = i;
        r->RegistrarSource = TPolyRegistrarSourceEnum(s);
        // The system's domain and port are copied once, at the moment of choosing, as a starting
        // point. Both can be edited afterwards in the details panel.
        if (s == plrsDomain) {
          r->Address = DPS_GetDomain(F->Container(), QString());
          r->Port = F->SystemSIPPort(r->SIPTransport);
        }
        // Starts from the same system value that SetCellEditControl uses as the upper limit for
        // this source, so the editor opens with a number inside its range.
        if (s == plrsExternalAddress) r->Expires = DPS_GetRegExpTime(F->Container(), 3600);
        break;
      }
      case rcTransport: {
        // Found by name as for the source, with UDP as the result for an unknown text.
        int t = psipUDP;
        for (int i = psipUDP; i <= psipTLS; ++i)
          if (SIPTransportDisplay(TPolySIPTransportType(i)) == value.toString()) t = i;
        r->SIPTransport = TPolySIPTransportType(t);
        break;
      }
      default: throw std::logic_error("Assertion failure: registration column");
    }
    F->pvgRegNumbers->viewport()->update();
    // Has to run before Changed: for some sources it also writes derived values such as the port
    // into the registration, and the validation should see them.
    F->UpdateRegnumDetails();
    F->Changed();
  }
  // A read-only frame gets no editor in any column, so SetCellValue is not reached from typing
  // there.
  void SetCellEditType(TVedavoGrid*, int col, VelmGrid::TRowData, VelmGrid::TEditType& type) override {
    if (F->ReadOnlyFrame()) {
      type = VelmGrid::TEditType::etNone;
      return;
    }
    type = col == rcSource || col == rcTransport ? VelmGrid::TEditType::etComboBox : VelmGrid::TEditType::etSpinEdit;
  }
  // Lends the grid one of the frame's hidden editors. One widget serves all rows, so its range is
  // set again for the row at hand every time.
  void SetCellEditControl(TVedavoGrid*, int col, VelmGrid::TRowData row, VelmGrid::TEditType, QWidget*& control) override {
    const TRegNumber* r = Reg(row);
    switch (col) {
      case rcNumber:
        // The editor's minimum is 1. A maximum below that would pull the minimum down with it in
        // QSpinBox, so a line count of 0 is raised to 1.
        F->seGridNumber->setMaximum(std::max(1, F->Settings()->MaxLineNumber()));
        control = F->seGridNumber;
        break;
      case rcExpires:
        // The system's own limits apply when the phone registers with the system; for other
        // sources the range is fixed.
        if (r && r->RegistrarSource == plrsExternalAddress)
          F->seGridExpires->setRange(DPS_GetMinRegExpInterval(F->Container(), 0), DPS_GetRegExpTime(F->Container(), 3600));
        else
          F->seGridExpires->setRange(0, 86400);
        control = F->seGridExpires;
        break;
      case rcSource: control = F->cbGridSource; break;
      case rcTransport: control = F->cbGridTransport; break;
      default: break;
    }
  }
};

// Serves the codec grid. A row's data is a pointer to the codec itself; MoveCodec exchanges the
// contents of two codecs and leaves the objects where they are, so these pointers stay good across
// a move.
class TCodecsMediator : public VelmGrid::TVedavoGridMediator {
 public:
  explicit TCodecsMediator(TPolycomProfileFrame* f) : F(f) {}
  TPolycomProfileFrame* F;
  static TPolycomVoiceCodec* Codec(VelmGrid::TRowData row) { return static_cast<TPolycomVoiceCodec*>(row); }
  int GetRootChildrenCount(TVedavoGrid*) override { return F->Settings() ? F->Settings()->VoiceCodes.VisibleCount() : 0; }
  void GetRootChild(TVedavoGrid*, int i, VelmGrid::TVedavoGridRowInfo& info) override {
    info.Data = F->Settings()->VoiceCodes.VisibleItems(i);
  }
  // The three numbers of an unused codec are shown as empty text, which hides the stored values
  // without changing them.
  QVariant GetCellValue(TVedavoGrid*, int col, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose) override {
    const TPolycomVoiceCodec* c = Codec(row);
    switch (col) {
      case ccDisabled: return c->Disabled();
      case ccName: return QString::fromLatin1(PolyCodecInfo(c->CodecType).Display);
      case ccPayload: return c->Disabled() ? QVariant(QString()) : QVariant(c->Payload);
      case ccMinJit: return c->Disabled() ? QVariant(QString()) : QVariant(c->MinJit);
      case ccMaxJit: return c->Disabled() ? QVariant(QString()) : QVariant(c->MaxJit);
      default: return QString();
    }
  }
  void SetCellValue(TVedavoGrid*, int col, VelmGrid::TRowData row, const QVariant& value) override {
    TPolycomVoiceCodec* c = Codec(row);
    switch (col) {
      case ccDisabled: c->SetDisabled(value.toBool()); break;
      case ccPayload: c->Payload = value.toInt(); break;
      case ccMinJit: c->MinJit = value.toInt(); break;
      case ccMaxJit: c->MaxJit = value.toInt(); break;
      // The name column ends here as well: SetCellEditType gives it no editor, so a value for it
      // would be a programming mistake.
      default: throw std::logic_error("Assertion failure: codec column");
    }
    // Only a change of the "Do not use" flag calls for new priorities. They are settled before
    // ShowCodecs, so the grid and the arrow buttons show the final order.
    if (col == ccDisabled) F->Settings()->VoiceCodes.AdjustPriorities();
    F->ShowCodecs();
    F->Changed();
  }
  // Name and payload are for display. The jitter cells open only for a codec in use, while the
  // flag stays editable in each row so that an unused codec can be taken back into use.
  void SetCellEditType(TVedavoGrid*, int col, VelmGrid::TRowData row, VelmGrid::TEditType& type) override {
    const TPolycomVoiceCodec* c = Codec(row);
    if (F->ReadOnlyFrame() || col == ccName || col == ccPayload || ((col == ccMinJit || col == ccMaxJit) && c->Disabled()))
      type = VelmGrid::TEditType::etNone;
    else
      type = col == ccDisabled ? VelmGrid::TEditType::etCheckBox : VelmGrid::TEditType::etVelmSpinEdit;
  }
  void SetCellEditControl(TVedavoGrid*, int col, VelmGrid::TRowData, VelmGrid::TEditType, QWidget*& control) override {
    // A minimum can go up to 290 and a maximum up to 300, one step of the editor's 10 apart. The
    // limit is set on each call because both columns share the one editor.
    if (col == ccMinJit || col == ccMaxJit) {
      F->velmseJitBuf->SetMaxValue(col == ccMinJit ? 290 : 300);
      control = F->velmseJitBuf;
    }
  }
  // The payload of a codec in use is not editable: grey text, except in the selected current cell.
  void SetDataCellDrawAttributes(TVedavoGrid*, int col, VelmGrid::TRowData row, VelmGrid::TVedavoGridCellDrawState state,
                                 VelmGrid::TFont& font, VelmGrid::TBrush&, VelmGrid::TCellDrawAttributes&) override {
    // The cell counts as selected and current only when the state holds all three bits; the cell
    // under the cursor in a row that is not selected is still greyed.
    const bool selectedCurrent = (state & VelmGrid::pvsSelected) && (state & VelmGrid::pvsCurCol) &&
                                 (state & VelmGrid::pvsCurDataRow);
    if (col == ccPayload && !Codec(row)->Disabled() && !selectedCurrent)
      font.Color = F->palette().color(QPalette::Disabled, QPalette::Text).rgb();
  }
  // The payload and jitter cells of an unused codec are hatched in the window colour darkened by 30.
  void CustomDrawDataCell(TVedavoGrid* grid, int col, VelmGrid::TRowData row, VelmGrid::TVedavoGridCellDrawState,
                          QRect& rect) override {
    if (col < ccPayload || !Codec(row)->Disabled()) return;
    QPainter* p = grid->Canvas();
    if (!p) return;
    const QColor window = F->palette().color(QPalette::Window);
    // Each channel stops at 0: a window channel of 20 would otherwise become -10, and QColor
    // treats a negative component as an invalid colour.
    const QColor hatch(std::max(0, window.red() - 30), std::max(0, window.green() - 30), std::max(0, window.blue() - 30));
    p->fillRect(rect.adjusted(-2, -2, 3, 3), QBrush(hatch, Qt::BDiagPattern));
  }
};
}  // namespace polycom_profile_frame

// ---- frame ----

TPolycomProfileFrame::TPolycomProfileFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module)
    : TPluginProfileFrame(owner, container, module) {
  // Only builds widgets. Nothing is connected before StartupControls, so the start values given
  // here reach no handler, and no settings are read.
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(0, 0, 0, 0);
  pcTabs = Named(new QTabWidget(this), "pcTabs");
  top->addWidget(pcTabs);
  ftfSyslogReg = new TSyslogRegFeatureFrame(this);
  ftfLocOnPhone = new TLocOnPhoneFeatureFrame(this);
  top->addWidget(ftfSyslogReg);
  top->addWidget(ftfLocOnPhone);
  // Both inherited feature frames are created, but they are hidden and their boxes disabled, so
  // this profile does not offer these two options.
  for (QCheckBox* box : {ftfSyslogReg->chbSyslogIfNotRegistered, ftfLocOnPhone->chbAllowLocationSpecOnPhone}) {
    box->setEnabled(false);
    box->hide();
  }
  ftfSyslogReg->hide();
  ftfLocOnPhone->hide();

  // General
  auto* general = new QWidget;
  auto* gl = new QVBoxLayout(general);
  auto* admin = new QGroupBox(QStringLiteral("Phone Administration"), general);
  auto* af = new QFormLayout(admin);
  // Letters and digits only; the star lets empty text pass. A validator filters what is typed or
  // pasted, while setText in LoadControls can still show a stored password with other characters.
  auto* letters = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9]*")), this);
  edLocalUserPass = Named(new QLineEdit(admin), "edLocalUserPass");
  edLocalAdminPass = Named(new QLineEdit(admin), "edLocalAdminPass");
  edLocalUserPass->setValidator(letters);
  edLocalAdminPass->setValidator(letters);
  // The phone's passwords are not shown in the clear.
  edLocalUserPass->setEchoMode(QLineEdit::Password);
  edLocalAdminPass->setEchoMode(QLineEdit::Password);
  af->addRow(QStringLiteral("Local User Password"), edLocalUserPass);
  af->addRow(QStringLiteral("Local Administrator Password"), edLocalAdminPass);
  auto* misc = new QGroupBox(QStringLiteral("Miscellaneous"), general);
  auto* mf = new QFormLayout(misc);
  cbWelcomeSound = NoYes(misc, "cbWelcomeSound");
  cbOneTouchVM = NoYes(misc, "cbOneTouchVM");
  cbCallPark = NoYes(misc, "cbCallPark");
  cbDisplayTo = NoYes(misc, "cbDisplayTo");
  cbAutoAnswer = NoYes(misc, "cbAutoAnswer");
  mf->addRow(QStringLiteral("Welcome Sound"), cbWelcomeSound);
  mf->addRow(QStringLiteral("One Touch Voice Mail"), cbOneTouchVM);
  mf->addRow(QStringLiteral("Enable Call Park"), cbCallPark);
  mf->addRow(QStringLiteral("Display 'To' information for incoming calls"), cbDisplayTo);
  mf->addRow(QStringLiteral("Auto-answer Intercom calls"), cbAutoAnswer);
  frRedundancy = Named(new TfrmVelmnetworkRedundancy(general), "frRedundancy");
  gl->addWidget(admin);
  gl->addWidget(misc);
  gl->addWidget(frRedundancy);
  gl->addStretch(1);
  pcTabs->addTab(general, QStringLiteral("General"));

  // Regional
  auto* regional = new QWidget;
  auto* rl = new QVBoxLayout(regional);
  auto* rg = new QGroupBox(QStringLiteral("Regional Settings"), regional);
  auto* rf = new QFormLayout(rg);
  cbLanguage = Named(new QComboBox(rg), "cbLanguage");
  cbDayMonth = Named(new QComboBox(rg), "cbDayMonth");
  cbTimeFormat = Named(new QComboBox(rg), "cbTimeFormat");
  cbDateFormat = Named(new QComboBox(rg), "cbDateFormat");
  // The unit is seconds: 46800 is 13 hours to either side, and the start value of -28800 is 8
  // hours behind.
  seGMTOffset = Spin(rg, "seGMTOffset", -46800, 46800, -28800);
  auto* gmt = new QHBoxLayout;
  gmt->addWidget(seGMTOffset);
  gmt->addWidget(new QLabel(QStringLiteral("seconds"), rg));
  rf->addRow(QStringLiteral("Language"), cbLanguage);
  rf->addRow(QStringLiteral("Day and month format"), cbDayMonth);
  rf->addRow(QStringLiteral("Time format"), cbTimeFormat);
  rf->addRow(QStringLiteral("Date format"), cbDateFormat);
  rf->addRow(QStringLiteral("Time zone offset"), gmt);
  rl->addWidget(rg);
  rl->addStretch(1);
  pcTabs->addTab(regional, QStringLiteral("Regional"));

  // SIP
  auto* sip = new QWidget;
  auto* sl = new QVBoxLayout(sip);
  auto* sf = new QFormLayout;
  cbModel = Named(new QComboBox(sip), "cbModel");
  cbVersion = Named(new QComboBox(sip), "cbVersion");
  edSipApp = Named(new QLineEdit(sip), "edSipApp");
  cbExpansion = Named(new QComboBox(sip), "cbExpansion");
  stExpansion = new QLabel(QStringLiteral("Number of expansion modules"), sip);
  lbTotalLines = Named(new QLabel(sip), "lbTotalLines");
  sf->addRow(QStringLiteral("Phone Model"), cbModel);
  sf->addRow(QStringLiteral("Polycom software version"), cbVersion);
  sf->addRow(QStringLiteral("Polycom SIP app file name"), edSipApp);
  sf->addRow(stExpansion, cbExpansion);
  sf->addRow(QStringLiteral("Total Number of lines"), lbTotalLines);
  sl->addLayout(sf);
  auto* regs = new QGroupBox(QStringLiteral("Registration Numbers"), sip);
  auto* rgl = new QVBoxLayout(regs);
  pvgRegNumbers = Named(new TVedavoGrid(regs), "pvgRegNumbers");
  // Allows editing for the grid as a whole; the mediator then decides for each cell whether an
  // editor opens and which one.
  pvgRegNumbers->SetOptionOn(VelmGrid::pvgEditing, true);
  const char* regCaptions[] = {" Number", " Registration Expires", "Registrar Source", "SIP Transport"};
  const int regWidths[] = {70, 140, 160, 100};
  for (int i = 0; i < 4; ++i) {
    VelmGrid::TVedavoGridColumn* c = pvgRegNumbers->AddColumn();
    // The tag is the column number that the mediator's switches test, so it must equal the value
    // in the rc enum.
    c->SetTag(i);
    c->SetHeaderCaption(QString::fromLatin1(regCaptions[i]));
    c->SetWidth(regWidths[i]);
  }
  cbGridSource = Named(new QComboBox(regs), "cbGridSource");
  // Stops before plrsRedundancy, so a user cannot pick that source. A registration that already
  // has it still shows its name in the grid.
  for (int i = plrsExternalAddress; i < plrsRedundancy; ++i) cbGridSource->addItem(RegistrarSourceName(TPolyRegistrarSourceEnum(i)));
  cbGridTransport = Named(new QComboBox(regs), "cbGridTransport");
  for (int i = psipUDP; i <= psipTLS; ++i) cbGridTransport->addItem(SIPTransportDisplay(TPolySIPTransportType(i)));
  seGridNumber = Spin(regs, "seGridNumber", 1, 65535, 1);
  seGridExpires = Spin(regs, "seGridExpires", 0, 360000, 3600);
  // No layout places these four. Without hiding they would appear in the corner of the group box;
  // they show up only once the mediator lends one to the grid.
  for (QWidget* w : {static_cast<QWidget*>(cbGridSource), static_cast<QWidget*>(cbGridTransport),
                     static_cast<QWidget*>(seGridNumber), static_cast<QWidget*>(seGridExpires)})
    w->hide();
  // With this policy the grid's own actions form its context menu, so the two addAction calls
  // below provide the menu entries and the shortcuts at once.
  pvgRegNumbers->setContextMenuPolicy(Qt::ActionsContextMenu);
  aAddNew = Named(new QAction(QStringLiteral("Add New"), this), "aAddNew");
  aAddNew->setShortcut(QKeySequence(Qt::Key_Insert));
  aDelete = Named(new QAction(QStringLiteral("Delete"), this), "aDelete");
  aDelete->setShortcut(QKeySequence(Qt::Key_Delete));
  pvgRegNumbers->addAction(aAddNew);
  pvgRegNumbers->addAction(aDelete);
  rgl->addWidget(pvgRegNumbers, 1);
  pnlDetails = Named(new QWidget(regs), "pnlDetails");
  auto* dl = new QFormLayout(pnlDetails);
  lbDetails = Named(new QLabel(pnlDetails), "lbDetails");
  QFont bold = lbDetails->font();
  bold.setBold(true);
  lbDetails->setFont(bold);
  edVoiceMail = Named(new QLineEdit(pnlDetails), "edVoiceMail");
  stRegAddress = new QLabel(QStringLiteral("Registrar Address"), pnlDetails);
  edRegAddress = Named(new QLineEdit(pnlDetails), "edRegAddress");
  stRegPort = new QLabel(QStringLiteral("Registrar Port"), pnlDetails);
  // UpdateRegnumDetails clamps stored ports to these same limits, 1025 and 65535, before showing
  // them. The limits have to be changed in both places.
  seRegPort = Spin(pnlDetails, "seRegPort", 1025, 65535, 5060);
  dl->addRow(lbDetails);
  dl->addRow(QStringLiteral("Voice Mail Extension"), edVoiceMail);
  dl->addRow(stRegAddress, edRegAddress);
  dl->addRow(stRegPort, seRegPort);
  gbOutbound = Named(new QGroupBox(QStringLiteral("Outbound Proxy"), pnlDetails), "gbOutbound");
  auto* of = new QFormLayout(gbOutbound);
  cbProxySource = Named(new QComboBox(gbOutbound), "cbProxySource");
  edProxyAddress = Named(new QLineEdit(gbOutbound), "edProxyAddress");
  stProxyPort = new QLabel(QStringLiteral("Port"), gbOutbound);
  seProxyPort = Spin(gbOutbound, "seProxyPort", 1025, 65535, 5060);
  of->addRow(QStringLiteral("Address Source"), cbProxySource);
  of->addRow(QStringLiteral("Address"), edProxyAddress);
  of->addRow(stProxyPort, seProxyPort);
  dl->addRow(gbOutbound);
  rgl->addWidget(pnlDetails);
  sl->addWidget(regs, 1);
  pcTabs->addTab(sip, QStringLiteral("SIP"));

  // Audio & RTP
  auto* audio = new QWidget;
  auto* al = new QVBoxLayout(audio);
  auto* dtmf = new QGroupBox(QStringLiteral("DTMF for RTP"), audio);
  auto* dtl = new QHBoxLayout(dtmf);
  rbInband = Named(new QRadioButton(QStringLiteral("Inband"), dtmf), "rbInband");
  rbRFC2833 = Named(new QRadioButton(QStringLiteral("RFC 2833"), dtmf), "rbRFC2833");
  // 96 to 127 is RTP's range of dynamic payload types. The start value of 101 is also what
  // choosing "Inband" restores.
  sePayload = Spin(dtmf, "sePayload", 96, 127, 101);
  dtl->addWidget(rbInband);
  dtl->addWidget(rbRFC2833);
  dtl->addWidget(new QLabel(QStringLiteral("Payload"), dtmf));
  dtl->addWidget(sePayload);
  dtl->addStretch(1);
  al->addWidget(dtmf);
  auto* codecs = new QGroupBox(QStringLiteral("Codecs"), audio);
  auto* cl = new QVBoxLayout(codecs);
  tbCodecs = Named(new QToolBar(codecs), "tbCodecs");
  aIncPriority = Named(tbCodecs->addAction(QStringLiteral("Increase Priority")), "aIncPriority");
  aDecPriority = Named(tbCodecs->addAction(QStringLiteral("Decrease Priority")), "aDecPriority");
  pvgCodecs = Named(new TVedavoGrid(codecs), "pvgCodecs");
  pvgCodecs->SetOptionOn(VelmGrid::pvgEditing, true);
  const char* codecCaptions[] = {"Do not use", "Codec Name", "Payload Size", "Min Jitter Buffer (ms)", "Max Jitter Buffer (ms)"};
  const int codecWidths[] = {80, 100, 90, 150, 150};
  for (int i = 0; i < 5; ++i) {
    VelmGrid::TVedavoGridColumn* c = pvgCodecs->AddColumn();
    c->SetTag(i);
    c->SetHeaderCaption(QString::fromLatin1(codecCaptions[i]));
    c->SetWidth(codecWidths[i]);
  }
  velmseJitBuf = Named(new VelmGrid::TVelmSpinEdit(codecs), "velmseJitBuf");
  // Step and minimum hold for both jitter columns; the maximum given below is replaced by the
  // codec mediator each time it hands out the editor.
  velmseJitBuf->SetIncrement(10);
  velmseJitBuf->SetMinValue(10);
  velmseJitBuf->SetMaxValue(500);
  velmseJitBuf->hide();
  cl->addWidget(tbCodecs);
  cl->addWidget(pvgCodecs, 1);
  al->addWidget(codecs, 1);
  chbSRTP = Named(new QCheckBox(QStringLiteral("Voice encryption (SRTP)"), audio), "chbSRTP");
  al->addWidget(chbSRTP);
  auto* qos = new QGroupBox(QStringLiteral("Quality of Service: ToS/Diffserv"), audio);
  auto* qf = new QFormLayout(qos);
  cbRTPDSCP = Named(new QComboBox(qos), "cbRTPDSCP");
  cbSIPDSCP = Named(new QComboBox(qos), "cbSIPDSCP");
  FillDscp(cbRTPDSCP);
  FillDscp(cbSIPDSCP);
  qf->addRow(QStringLiteral("RTP DSCP"), cbRTPDSCP);
  qf->addRow(QStringLiteral("SIP DSCP"), cbSIPDSCP);
  al->addWidget(qos);
  auto* row = new QHBoxLayout;
  auto* hold = new QGroupBox(QStringLiteral("Hold Reminder"), audio);
  auto* hl = new QHBoxLayout(hold);
  rbHoldOn = Named(new QRadioButton(QStringLiteral("On"), hold), "rbHoldOn");
  rbHoldOff = Named(new QRadioButton(QStringLiteral("Off"), hold), "rbHoldOff");
  seHoldPeriod = Spin(hold, "seHoldPeriod", 1, 99999, 60);
  hl->addWidget(rbHoldOn);
  hl->addWidget(rbHoldOff);
  hl->addWidget(new QLabel(QStringLiteral("every"), hold));
  hl->addWidget(seHoldPeriod);
  hl->addWidget(new QLabel(QStringLiteral("second"), hold));
  auto* silence = new QGroupBox(QStringLiteral("Silence Suppression"), audio);
  auto* sil = new QHBoxLayout(silence);
  rbSilenceOn = Named(new QRadioButton(QStringLiteral("On"), silence), "rbSilenceOn");
  rbSilenceOff = Named(new QRadioButton(QStringLiteral("Off"), silence), "rbSilenceOff");
  sil->addWidget(rbSilenceOn);
  sil->addWidget(rbSilenceOff);
  row->addWidget(hold);
  row->addWidget(silence);
  al->addLayout(row);
  auto* amisc = new QGroupBox(QStringLiteral("Miscellaneous"), audio);
  auto* amf = new QFormLayout(amisc);
  seRTPPort = Spin(amisc, "seRTPPort", 1025, 65534, 2222);
  amf->addRow(QStringLiteral("RTP Starting Port"), seRTPPort);
  al->addWidget(amisc);
  pcTabs->addTab(audio, QStringLiteral("Audio && RTP"));

  // IP & Provisioning
  auto* ip = new QWidget;
  auto* il = new QVBoxLayout(ip);
  auto* servers = new QGroupBox(QStringLiteral("Servers"), ip);
  auto* svf = new QFormLayout(servers);
  auto* sntp = new QHBoxLayout;
  rbSNTPDHCP = Named(new QRadioButton(QStringLiteral("Obtain from DHCP"), servers), "rbSNTPDHCP");
  rbSNTPFixed = Named(new QRadioButton(QStringLiteral("Fixed"), servers), "rbSNTPFixed");
  edSNTP = Named(new QLineEdit(servers), "edSNTP");
  sntp->addWidget(rbSNTPDHCP);
  sntp->addWidget(rbSNTPFixed);
  sntp->addWidget(edSNTP, 1);
  velmipPrimaryDNS = Named(new TCustomVelmIPAddress(servers), "velmipPrimaryDNS");
  velmipSecondaryDNS = Named(new TCustomVelmIPAddress(servers), "velmipSecondaryDNS");
  svf->addRow(QStringLiteral("SNTP Server"), sntp);
  svf->addRow(QStringLiteral("Primary DNS"), velmipPrimaryDNS);
  svf->addRow(QStringLiteral("Secondary DNS"), velmipSecondaryDNS);
  il->addWidget(servers);
  auto* vlan = new QHBoxLayout;
  chbVLAN = Named(new QCheckBox(QStringLiteral("VLAN Support"), ip), "chbVLAN");
  seVLAN = Spin(ip, "seVLAN", 0, 4096, 0);
  vlan->addWidget(chbVLAN);
  lblVLANID = Named(new QLabel(QStringLiteral("VLAN ID"), ip), "lblVLANID");
  vlan->addWidget(lblVLANID);
  vlan->addWidget(seVLAN);
  vlan->addStretch(1);
  il->addLayout(vlan);
  auto* cos = Named(new QGroupBox(QStringLiteral("Class of Service (CoS)"), ip), "gbCoS");
  gbCoS = cos;
  auto* cof = new QFormLayout(cos);
  cbCoSRTP = Named(new QComboBox(cos), "cbCoSRTP");
  cbCoSSIP = Named(new QComboBox(cos), "cbCoSSIP");
  cbCoSOther = Named(new QComboBox(cos), "cbCoSOther");
  // The item's position is the priority itself, 0 to 7, which is all that the three priority bits
  // of an Ethernet VLAN tag can hold. The handlers therefore store the index directly.
  for (QComboBox* c : {cbCoSRTP, cbCoSSIP, cbCoSOther})
    for (int i = 0; i <= 7; ++i) c->addItem(QString::number(i));
  cof->addRow(QStringLiteral("Voice (RTP)"), cbCoSRTP);
  cof->addRow(QStringLiteral("Call Control (SIP)"), cbCoSSIP);
  cof->addRow(QStringLiteral("Other"), cbCoSOther);
  il->addWidget(cos);
  auto* prov = new QGroupBox(QStringLiteral("Provisioning"), ip);
  auto* pl = new QHBoxLayout(prov);
  auto* srv = new QGroupBox(QStringLiteral("Server Address"), prov);
  auto* srvl = new QVBoxLayout(srv);
  rbProvVelm = Named(new QRadioButton(QStringLiteral("Velm"), srv), "rbProvVelm");
  rbProvFixed = Named(new QRadioButton(QStringLiteral("Fixed"), srv), "rbProvFixed");
  edProvAddress = Named(new QLineEdit(srv), "edProvAddress");
  rbProvDHCP = Named(new QRadioButton(QStringLiteral("DHCP"), srv), "rbProvDHCP");
  srvl->addWidget(rbProvVelm);
  srvl->addWidget(rbProvFixed);
  srvl->addWidget(edProvAddress);
  srvl->addWidget(rbProvDHCP);
  auto* proto = new QGroupBox(QStringLiteral("Protocol"), prov);
  auto* prl = new QFormLayout(proto);
  rbTFTP = Named(new QRadioButton(QStringLiteral("TFTP"), proto), "rbTFTP");
  rbHTTP = Named(new QRadioButton(QStringLiteral("HTTP"), proto), "rbHTTP");
  rbHTTPS = Named(new QRadioButton(QStringLiteral("HTTPS"), proto), "rbHTTPS");
  rbFTP = Named(new QRadioButton(QStringLiteral("FTP"), proto), "rbFTP");
  edProvUser = Named(new QLineEdit(proto), "edProvUser");
  edProvPassword = Named(new QLineEdit(proto), "edProvPassword");
  edProvPassword->setEchoMode(QLineEdit::Password);
  prl->addRow(rbTFTP);
  prl->addRow(rbHTTP);
  prl->addRow(rbHTTPS);
  prl->addRow(rbFTP);
  prl->addRow(QStringLiteral("User name"), edProvUser);
  prl->addRow(QStringLiteral("Password"), edProvPassword);
  pl->addWidget(srv);
  pl->addWidget(proto);
  il->addWidget(prov);
  il->addStretch(1);
  pcTabs->addTab(ip, QStringLiteral("IP && Provisioning"));
  // Each set gets a group of its own, which keeps its choice exclusive wherever the buttons sit.
  // Choosing one switches another off, so two toggled signals arrive; the handlers act only on the
  // one that goes on.
  for (auto group : {std::initializer_list<QRadioButton*>{rbInband, rbRFC2833}, {rbHoldOn, rbHoldOff},
                     {rbSilenceOn, rbSilenceOff}, {rbSNTPDHCP, rbSNTPFixed}, {rbProvVelm, rbProvFixed, rbProvDHCP},
                     {rbTFTP, rbHTTP, rbHTTPS, rbFTP}}) {
    auto* g = new QButtonGroup(this);
    for (QRadioButton* b : group) g->addButton(b);
  }

  // Advanced
  auto* advanced = new QWidget;
  auto* adl = new QVBoxLayout(advanced);
  lbFiles = Named(new QListWidget(advanced), "lbFiles");
  lbFiles->setMaximumHeight(90);
  mConfigXml = Named(new QPlainTextEdit(advanced), "mConfigXml");
  mConfigXml->setLineWrapMode(QPlainTextEdit::NoWrap);
  adl->addWidget(lbFiles);
  adl->addWidget(mConfigXml, 1);
  // Has to remain the last tab. The tab handler and the read-only loop in InitControls recognise
  // it by its position, count - 1, and not by its name.
  pcTabs->addTab(advanced, QStringLiteral("Advanced "));
}

// The grids are child widgets, deleted by the QWidget base after the frame's own members are gone.
// Detaching first keeps a grid from calling a mediator that no longer exists, also when
// DoneControls was not run.
TPolycomProfileFrame::~TPolycomProfileFrame() {
  pvgRegNumbers->SetMediator(nullptr);
  pvgCodecs->SetMediator(nullptr);
}

// One folder shared by all frames of this class. It is returned by reference, so assigning to the
// call's result sets the folder that ChangeVersion passes to the converter.
QString& TPolycomProfileFrame::ConverterFolder() {
  static QString folder;
  return folder;
}

// Taken from the module and not from a constant, so frame and module agree on the proxy class. A
// module of another type gives null.
const TProfileProxyClass* TPolycomProfileFrame::GetProfileProxyClass() const {
  auto* m = dynamic_cast<TDevicePluginModule*>(Module());
  return m ? m->ProfileClass() : nullptr;
}

// Besides returning the proxy it completes it on the way: container and check hook are set here if
// they are still missing. Code in this frame should come through here and not use the plain object
// proxy.
TPolycomProfileProxy* TPolycomProfileFrame::PolyProfileProxy() const {
  if (!PluginObjectProxy()) return nullptr;
  auto* p = dynamic_cast<TPolycomProfileProxy*>(PluginObjectProxy());
  // No proxy at all is a normal state and gives null above; a proxy of another class is a
  // programming mistake.
  if (!p) throw std::logic_error("Assertion failure: profile proxy class");
  if (!p->Container()) p->SetContainer(Container());
  // Set once for each proxy. The hook stores a value still being typed into a grid cell before the
  // settings are checked. The lambda captures nothing, so the frame travels as the context
  // pointer, and the cast is needed because this method is const.
  if (!p->OnBeforeCheck) {
    p->OnBeforeCheckContext = const_cast<TPolycomProfileFrame*>(this);
    p->OnBeforeCheck = [](void* frame) {
      static_cast<TPolycomProfileFrame*>(frame)->CloseGridEditors();
    };
  }
  return p;
}

// Stores the value still being typed into a grid. Needed before the settings are used as a whole
// or rows change: generating files, adding a registration, moving a codec, and the proxy's check.
void TPolycomProfileFrame::CloseGridEditors() const {
  // Only an open editor is closed: closing stores its value, and the check that storing runs
  // must not close (and store) it again.
  for (VelmGrid::TVedavoGrid* g : {pvgRegNumbers, pvgCodecs})
    if (g->EditorMode()) g->SetEditorMode(false);
}

// Null without a proxy. The pointer leads to the proxy's own settings, so writing through it is
// the change itself; no later step copies values over.
TPolycomProfileSettings* TPolycomProfileFrame::Settings() const {
  TPolycomProfileProxy* p = PolyProfileProxy();
  return p ? &p->Settings() : nullptr;
}

// The grid's row number serves as the list index because GetRootChild hands out indices in list
// order. Null when no row is current or the row lies past the end.
TRegNumber* TPolycomProfileFrame::CurrentRegNumber() const {
  TPolycomProfileSettings* s = Settings();
  const int row = pvgRegNumbers->DataRow();
  return s && row >= 0 && row < s->RegistrationNumbers.Count() ? s->RegistrationNumbers.Numbers(row) : nullptr;
}

// Either reason is enough: the frame was opened read-only, or the container says that the user may
// not modify.
bool TPolycomProfileFrame::ReadOnlyFrame() const { return HasFlag(pffReadOnly) || !DPS_CanModify(Container()); }

// Each transport has its own port in the system; any value other than TCP and TLS takes the UDP
// port.
int TPolycomProfileFrame::SystemSIPPort(TPolySIPTransportType t) const {
  switch (t) {
    case psipTCP: return DPS_GetTCPPort(Container(), 5060);
    case psipTLS: return DPS_GetTLSPort(Container(), 5060);
    default: return DPS_GetUDPPort(Container(), 5060);
  }
}

QString TPolycomProfileFrame::SystemIP() const {
  const std::uint32_t ip = DPS_GetMainIP(Container(), 0);
  // The highest byte is the first part of the address: 0x01020304 is printed as 1, 2, 3 and 4 with
  // dots between.
  return QStringLiteral("%1.%2.%3.%4").arg(ip >> 24).arg((ip >> 16) & 0xFF).arg((ip >> 8) & 0xFF).arg(ip & 0xFF);
}

// The last call of the handlers for user edits. In silent mode the widgets are merely being filled
// from the settings, which must not mark the profile as modified.
void TPolycomProfileFrame::Changed() {
  if (SilentMode()) return;
  ValidateSetModified();
}

void TPolycomProfileFrame::StartupControls() {
  TPluginProfileFrame::StartupControls();
  // The frame owns both mediators and the grids hold bare pointers to them, which is why
  // DoneControls and the destructor detach the grids first.
  FRegMediator = std::make_unique<TRegistrationNumbersMediator>(this);
  FCodecMediator = std::make_unique<TCodecsMediator>(this);
  pvgRegNumbers->SetMediator(FRegMediator.get());
  pvgCodecs->SetMediator(FCodecMediator.get());
  // A text the settings cannot carry is the edit's input error and leaves the stored value, so
  // that no save, forced or not, writes it. A password's refusal does not name the character.
  auto text = [this](QLineEdit* e, std::function<QString()> setting, std::function<void(const QString&)> store) {
    // textEdited is sent for the user's typing but not for setText, so loading stored values does
    // not come through here.
    connect(e, &QLineEdit::textEdited, this, [this, e, setting, store] {
      if (SilentMode()) return;
      const QString refused = PolycomTextRefusal(e->text(), setting(), e->echoMode() != QLineEdit::Normal);
      // Handles both outcomes: a reason records the error on the edit, and an empty one clears an
      // earlier error as soon as the text is accepted.
      ProcessInputError(!refused.isEmpty(), e, refused, dclError);
      if (refused.isEmpty()) store(e->text());
      // Runs for a refused text too, so that the validation takes in the error just recorded.
      Changed();
    });
  };
  // The setting's name is passed as a function and not as text, because for the registration
  // fields it contains the number of the row that is current while typing.
  auto named = [](const char* setting) { return [setting] { return QString::fromLatin1(setting); }; };
  auto ofRegistration = [this](const char* setting) {
    return [this, setting] {
      const TRegNumber* r = CurrentRegNumber();
      return QStringLiteral("%1 (registration number %2)").arg(QString::fromLatin1(setting)).arg(r ? r->Number : 0);
    };
  };
  text(edLocalUserPass, named("Local User Password"), [this](const QString& v) { Settings()->LocalUserPassword = v; });
  text(edLocalAdminPass, named("Local Administrator Password"),
       [this](const QString& v) { Settings()->LocalAdminPassword = v; });
  text(edSipApp, named("Polycom SIP app file name"), [this](const QString& v) { Settings()->SipAppFileName = v; });
  text(edVoiceMail, ofRegistration("Voice Mail Extension"), [this](const QString& v) {
    if (TRegNumber* r = CurrentRegNumber()) r->VoiceMailExt = v;
  });
  // The name in a refusal follows the label that UpdateRegnumDetails puts beside this edit: server
  // hostname, domain or registrar address.
  text(edRegAddress, [this] {
    const TRegNumber* r = CurrentRegNumber();
    const TPolyRegistrarSourceEnum src = r ? r->RegistrarSource : plrsSpecifiedAddress;
    return QStringLiteral("%1 (registration number %2)")
        .arg(src == plrsDNS ? QStringLiteral("Server Hostname") : src == plrsDomain ? QStringLiteral("Domain")
                                                                                    : QStringLiteral("Registrar Address"))
        .arg(r ? r->Number : 0);
  }, [this](const QString& v) {
    TRegNumber* r = CurrentRegNumber();
    if (!r) return;
    // Host name and address are separate fields behind one edit. Typing a host name leaves the
    // address as it was, and the other way round.
    if (r->RegistrarSource == plrsDNS)
      r->Hostname = v;
    else
      r->Address = v;
  });
  text(edProxyAddress, ofRegistration("Outbound Proxy Address"), [this](const QString& v) {
    if (TRegNumber* r = CurrentRegNumber()) r->OutboundProxy.Address = v;
  });
  text(edSNTP, named("SNTP Server"), [this](const QString& v) { Settings()->SNTPAddress = v; });
  text(edProvAddress, named("Provisioning Server Address"), [this](const QString& v) { Settings()->ProvServerAddress = v; });
  text(edProvUser, named("User name"), [this](const QString& v) { Settings()->ProvFTPUser = v; });
  text(edProvPassword, named("Password"), [this](const QString& v) { Settings()->ProvFTPPassword = v; });
  // Unlike textEdited, valueChanged is also sent when code sets the value, so the silent mode test
  // is what keeps loading from storing.
  auto spin = [this](QSpinBox* s, std::function<void(int)> store) {
    connect(s, &QSpinBox::valueChanged, this, [this, store](int v) {
      if (SilentMode()) return;
      store(v);
      Changed();
    });
  };
  spin(seGMTOffset, [this](int v) { Settings()->GMTOffset = v; });
  spin(seRegPort, [this](int v) {
    TRegNumber* r = CurrentRegNumber();
    // For the system's own address the port is derived in UpdateRegnumDetails, and for DNS the box
    // is hidden. A value from the box is stored only where the user chooses the port.
    if (r && (r->RegistrarSource == plrsSpecifiedAddress || r->RegistrarSource == plrsDomain)) r->Port = v;
  });
  spin(seProxyPort, [this](int v) {
    TRegNumber* r = CurrentRegNumber();
    // With DNS as the source UpdateRegnumDetails keeps the stored port at 0, so the box must not
    // overwrite it.
    if (r && r->OutboundProxy.Source != obpsDNS) r->OutboundProxy.Port = v;
  });
  spin(sePayload, [this](int v) { Settings()->RFC2833Payload = v; });
  spin(seHoldPeriod, [this](int v) { Settings()->HoldReminderPeriod = std::uint16_t(v); });
  spin(seRTPPort, [this](int v) { Settings()->RTPStartingPort = v; });
  spin(seVLAN, [this](int v) { Settings()->VLANID = v; });
  // An index of -1 comes from clearing a list and is no choice by the user, so it is not stored.
  auto combo = [this](QComboBox* c, std::function<void(int)> store) {
    connect(c, &QComboBox::currentIndexChanged, this, [this, c, store] {
      if (SilentMode() || c->currentIndex() < 0) return;
      store(c->currentIndex());
      Changed();
    });
  };
  combo(cbWelcomeSound, [this](int i) { Settings()->WelcomSound = i == 1; });
  combo(cbOneTouchVM, [this](int i) { Settings()->OneTouchVoiceMail = i == 1; });
  combo(cbCallPark, [this](int i) { Settings()->EnableCallPark = i == 1; });
  combo(cbAutoAnswer, [this](int i) {
    Settings()->AutoAnswerIntercom = i == 1;
    // The same choice is kept twice, in the settings and as an option of the proxy. Both are
    // written here so that they agree.
    PolyProfileProxy()->Options.GetOrCreate(POT_AutoAnswerIntercomCalls, 0)->Value = i;
  });
  combo(cbDisplayTo, [this](int i) {
    // LoadControls creates this option with GetOrCreate, so it has to exist by the time a user can
    // change the list.
    TDPOptionValue* o = PolyProfileProxy()->Options.FindByTag(POT_displayToFrom);
    if (!o) throw std::logic_error("Assertion failure: no display option");
    o->Value = i;
  });
  // Goes by the item's data and not by the index passed in, since the unset item at the top shifts
  // the list by one: DSCP 46 is item 47.
  combo(cbRTPDSCP, [this](int) { Settings()->RTPDSCP = std::uint32_t(cbRTPDSCP->currentData().toLongLong()); });
  combo(cbSIPDSCP, [this](int) { Settings()->SIPDSCP = std::uint32_t(cbSIPDSCP->currentData().toLongLong()); });
  combo(cbCoSRTP, [this](int i) { Settings()->CoSVoiceRTP = i; });
  combo(cbCoSSIP, [this](int i) { Settings()->CoSCallControlSIP = i; });
  combo(cbCoSOther, [this](int i) { Settings()->CoSOther = i; });
  combo(cbTimeFormat, [this](int i) {
    // Time and day formats are kept per language. Language numbers start at 1 and the list at 0,
    // hence n - 1; a language without a number stores nothing.
    const int n = PolyLanguageNumber(Settings()->Language);
    if (n > 0) Settings()->TimeFormat[n - 1] = i;
  });
  combo(cbDayMonth, [this](int i) {
    const int n = PolyLanguageNumber(Settings()->Language);
    if (n > 0) Settings()->DayAndMonthFormat[n - 1] = i;
  });
  connect(cbDateFormat, &QComboBox::currentIndexChanged, this, [this] {
    const int n = PolyLanguageNumber(Settings() ? Settings()->Language : QString());
    if (!Settings() || n <= 0 || cbDateFormat->currentIndex() < 0) return;
    Settings()->DateFormat[n - 1] = cbDateFormat->currentData().toString();  // also in silent mode
    Changed();
  });
  combo(cbLanguage, [this](int) {
    // The list leaves out languages the model does not support, so the language number comes from
    // the item's data and not from its position. ShowRegional then shows the formats kept for the
    // new language.
    const int n = cbLanguage->currentData().toInt();
    Settings()->Language = n > 0 ? QString::fromLatin1(PolyLanguage(n).Id) : QString::fromLatin1(kPolyDefaultLanguage);
    ShowRegional();
  });
  connect(cbExpansion, &QComboBox::currentIndexChanged, this, [this] {
    if (!Settings() || cbExpansion->currentIndex() < 0) return;
    Settings()->ExpansionSlots = cbExpansion->currentIndex();  // also in silent mode
    ShowLines();
    Changed();
  });
  connect(cbModel, &QComboBox::currentIndexChanged, this, [this] { ModelChosen(); });
  connect(cbVersion, &QComboBox::currentIndexChanged, this, [this] { VersionChosen(); });
  connect(cbProxySource, &QComboBox::currentIndexChanged, this, [this] {
    TRegNumber* r = CurrentRegNumber();
    if (SilentMode() || !r || cbProxySource->currentIndex() < 0) return;
    // The cast needs the list in enum order, which InitControls ensures by adding the names from 0
    // to obpsDNS.
    r->OutboundProxy.Source = TOutboundProxySourceEnum(cbProxySource->currentIndex());
    // The system's domain and UDP port are copied as a starting point, and both can still be
    // changed in the details.
    if (r->OutboundProxy.Source == obpsDomain) {
      r->OutboundProxy.Address = DPS_GetDomain(Container(), QString());
      r->OutboundProxy.Port = DPS_GetUDPPort(Container(), 5060);
    }
    UpdateRegnumDetails();
    Changed();
  });
  // The button that goes off sends toggled as well. Ignoring that signal makes one choice store
  // once.
  auto radio = [this](QRadioButton* b, std::function<void()> store) {
    connect(b, &QRadioButton::toggled, this, [this, store](bool on) {
      if (SilentMode() || !on) return;
      store();
      Changed();
    });
  };
  radio(rbInband, [this] {
    Settings()->Inband = true;
    Settings()->RFC2833 = false;
    // Going back to inband also resets the payload. If the box showed another number, setValue
    // runs its own handler, which stores the same 101 again.
    Settings()->RFC2833Payload = 101;
    sePayload->setValue(101);
    EnDisableControls();
  });
  radio(rbRFC2833, [this] {
    Settings()->Inband = false;
    Settings()->RFC2833 = true;
    EnDisableControls();
  });
  radio(rbHoldOn, [this] { Settings()->HoldReminder = true; EnDisableControls(); });
  radio(rbHoldOff, [this] { Settings()->HoldReminder = false; EnDisableControls(); });
  radio(rbSilenceOn, [this] { Settings()->SilenceSuppression = true; });
  radio(rbSilenceOff, [this] { Settings()->SilenceSuppression = false; });
  radio(rbSNTPDHCP, [this] { Settings()->SNTPType = sntpDHCP; EnDisableControls(); });
  radio(rbSNTPFixed, [this] { Settings()->SNTPType = sntpFixed; EnDisableControls(); });
  auto server = [this](TProvServerAddressTypeEnum t) {
    Settings()->ProvServerAddressType = t;
    // With the Velm server FTP and HTTPS are not available, so a profile set to either falls back
    // to TFTP. ShowProvisioning disables those two buttons under the same condition.
    if (t == psaVelm && (Settings()->ProvProtocolType == pppFTP || Settings()->ProvProtocolType == pppHTTPS)) {
      Settings()->ProvProtocolType = pppTFTP;
      // Silent, because checking the TFTP button would otherwise run its handler and report a
      // change from inside this one.
      PushSilentMode(true);
      rbTFTP->setChecked(true);
      PopSilentMode();
    }
    ShowProvisioning();
  };
  radio(rbProvVelm, [server] { server(psaVelm); });
  radio(rbProvFixed, [server] { server(psaFixed); });
  radio(rbProvDHCP, [server] { server(psaDHCP); });
  auto protocol = [this](TProvProtocolTypeEnum p) {
    Settings()->ProvProtocolType = p;
    ShowProvisioning();
  };
  radio(rbTFTP, [protocol] { protocol(pppTFTP); });
  radio(rbHTTP, [protocol] { protocol(pppHTTP); });
  radio(rbHTTPS, [protocol] { protocol(pppHTTPS); });
  radio(rbFTP, [protocol] { protocol(pppFTP); });
  connect(chbSRTP, &QCheckBox::toggled, this, [this](bool on) {
    if (SilentMode()) return;
    Settings()->SRTP = on;
    Changed();
  });
  connect(chbVLAN, &QCheckBox::toggled, this, [this](bool on) {
    if (SilentMode()) return;
    Settings()->EnableVLAN = on;
    PushSilentMode(true);
    // The minimum is set before the value because setValue clamps: with a minimum of 1 still in
    // force, switching off would show 1 and not 0.
    seVLAN->setMinimum(on ? 1 : 0);
    // Switching off shows 0 but leaves the stored ID alone, so an ID of 42 is back when VLAN is
    // switched on again. A stored 0 becomes 1.
    seVLAN->setValue(on ? std::max(1, Settings()->VLANID) : 0);
    PopSilentMode();
    // Needed because the box was changed silently: its handler did not store the number, which may
    // have been raised to 1.
    if (on) Settings()->VLANID = seVLAN->value();
    ShowProvisioning();
    Changed();
  });
  for (TCustomVelmIPAddress* a : {velmipPrimaryDNS, velmipSecondaryDNS})
    connect(a, &TCustomVelmIPAddress::Change, this, [this, a] {
      if (SilentMode()) return;
      (a == velmipPrimaryDNS ? Settings()->PrimaryDNS : Settings()->SecondaryDNS) = a->Text();
      Changed();
    });
  connect(aAddNew, &QAction::triggered, this, [this] { AddRegNumber(); });
  connect(aDelete, &QAction::triggered, this, [this] { DeleteRegNumber(); });
  // The details panel belongs to the current row, so it is filled again whenever the grid's cursor
  // moves.
  pvgRegNumbers->OnCurrentCellChanged = [this](TVedavoGrid*) { UpdateRegnumDetails(); };
  // Whether a codec can go up or down depends on the row that is current.
  pvgCodecs->OnCurrentCellChanged = [this](TVedavoGrid*) { EnDisableControls(); };
  pvgRegNumbers->OnStartEdit = [this](TVedavoGrid*, int, VelmGrid::TRowData, bool&) { UpdateModifiedStateIfNeeded(true); };
  connect(aIncPriority, &QAction::triggered, this, [this] { MoveCodec(-1); });
  connect(aDecPriority, &QAction::triggered, this, [this] { MoveCodec(+1); });
  connect(pcTabs, &QTabWidget::currentChanged, this, [this](int i) {
    // Only the last tab needs work here; the other pages already show the settings as they are
    // edited.
    if (i != pcTabs->count() - 1 || !Settings()) return;
    // The files show what was typed into a cell on another tab.
    CloseGridEditors();
    // Generated again on each visit, so edits made on the other tabs appear in the files. The
    // list's rows are indices into this collection.
    ConfigFiles = PolyProfileProxy()->GenerateConfigFiles();
    // A custom block that does not parse is shown as stored, for the administrator to mend.
    for (int k = 0; k < ConfigFiles.Count(); ++k) {
      TPolycomFile& f = ConfigFiles.Items(k);
      const QString stored = Settings()->CustomSetting(f.Name);
      // Generated files keep their new body, and blank stored text is left for ShowFile, which
      // puts an empty block in its place.
      if (!f.Auto && !stored.trimmed().isEmpty() && !TPolycomXml::VerifyXml(stored)) f.Body = stored;
    }
    PushSilentMode(true);
    lbFiles->clear();
    for (int k = 0; k < ConfigFiles.Count(); ++k)
      lbFiles->addItem(ConfigFiles.Items(k).Name + QStringLiteral(".cfg - ") +
                       (ConfigFiles.Items(k).Auto ? QStringLiteral("auto") : QStringLiteral("custom")));
    // Picks the second file when there are two or more; one file gives row 0, and an empty list
    // gives -1, which means no selection.
    lbFiles->setCurrentRow(lbFiles->count() >= 2 ? 1 : lbFiles->count() - 1);
    PopSilentMode();
    // Called directly as well, because the list sends no signal when its row stays the same, for
    // example at -1. At this point silent mode is off again, so dropped errors can lead to a new
    // validation.
    ShowFile();
  });
  connect(lbFiles, &QListWidget::currentRowChanged, this, [this] { ShowFile(); });
  connect(mConfigXml, &QPlainTextEdit::textChanged, this, [this] {
    const int row = lbFiles->currentRow();
    // Text is taken only from a custom file that may be edited. Generated files are built from the
    // settings, so there is no place to store typed text for them.
    if (SilentMode() || ReadOnlyFrame() || row < 0 || row >= ConfigFiles.Count() || ConfigFiles.Items(row).Auto) return;
    TPolycomFile& f = ConfigFiles.Items(row);
    const QString body = mConfigXml->toPlainText();
    const QString refused = PolycomTextRefusal(body, f.Name + QStringLiteral(".cfg"));
    ProcessInputError(!refused.isEmpty(), mConfigXml, refused, dclError);
    // A refused text reaches neither the file list nor the settings; both keep the last accepted
    // block.
    if (refused.isEmpty()) {
      f.Body = body;
      Settings()->SetCustomSetting(f.Name, f.Body);
    }
    if (ValidateSetModified() && Container()) Container()->SetConflict(clvNone, ckdLogical, "No conflicts found");
  });
  frRedundancy->SetOnChange([this](TBasePluginSettingsFrame*) {
    TPolycomProfileProxy* p = PolyProfileProxy();
    // The edit's own text: a change of another failover control leaves a refused text standing.
    const QString refused = PolycomTextRefusal(frRedundancy->edFailoverSIPIP->text(), QStringLiteral("Failover SIP IP"));
    ProcessInputError(!refused.isEmpty(), frRedundancy->edFailoverSIPIP, refused, dclError);
    // The kept copy is the last accepted address. An accepted text renews it, and a refused one
    // puts it back into the proxy, so that the refused text is not saved.
    if (refused.isEmpty())
      FKeptFailoverSIPIP = p->FailoverSIPIP;
    else
      p->FailoverSIPIP = FKeptFailoverSIPIP;
    // Runs once the failover address is settled, and before the grid and the details are
    // refreshed, so they show the state after the synchronisation.
    p->SyncRedundancyConfig();
    pvgRegNumbers->viewport()->update();
    UpdateRegnumDetails();
    frRedundancy->EnDisableControls();
    Changed();
  });
}

// Fills the fixed lists, brings the redundancy data up to date and loads the settings, in that
// order, because LoadControls selects items in lists that must already be filled. Lists are
// cleared first, so a second run does not double them.
void TPolycomProfileFrame::InitControls() {
  TPluginProfileFrame::InitControls();
  // Leaving the last tab here means that the next visit to it is a tab change again, which
  // regenerates the files.
  pcTabs->setCurrentIndex(0);
  PushSilentMode(true);
  cbModel->clear();
  // The position in the list is cast to TPolycomType, so the names must come in enum order. The
  // same goes for the two versions below.
  cbModel->addItems(PolycomModelNames());
  cbVersion->clear();
  cbVersion->addItems({PolycomVersionName(psv20), PolycomVersionName(psv33)});
  cbProxySource->clear();
  for (int i = 0; i <= obpsDNS; ++i) cbProxySource->addItem(OutboundProxySourceName(TOutboundProxySourceEnum(i)));
  cbTimeFormat->clear();
  cbTimeFormat->addItems({QStringLiteral("12 hour"), QStringLiteral("24 hour")});
  const QDate today = QDate::currentDate();
  cbDayMonth->clear();
  // Item 0 is the short form and item 1 the long one, such as "Tue, Mar" and "Tuesday, March". The
  // index is the stored setting.
  cbDayMonth->addItems({QLocale::c().toString(today, QStringLiteral("ddd, MMM")),
                        QLocale::c().toString(today, QStringLiteral("dddd, MMMM"))});
  cbDateFormat->clear();
  // The code is the item's data and the stored value; the text is a sample made from today's date
  // and may differ from day to day.
  for (const char* code : {"D,dM", "D,Md", "dM,D", "Md,D"})
    cbDateFormat->addItem(DateSample(QLatin1String(code)), QLatin1String(code));
  PopSilentMode();
  const bool redundancy = DPS_VelmnetworkExists(Container());
  frRedundancy->setVisible(redundancy);
  frRedundancy->SetReadOnly(ReadOnlyFrame());
  if (redundancy) {
    frRedundancy->InitControls();
    frRedundancy->UpdateControls();
  }
  // Done before LoadControls, so the registrations are loaded in their synchronised state.
  PolyProfileProxy()->SyncRedundancyConfig();
  // Gives the redundancy handler an address to go back to when the first text typed is refused.
  FKeptFailoverSIPIP = PolyProfileProxy()->FailoverSIPIP;
  LoadControls();
  // The last page stays enabled so that the files can still be chosen and scrolled; ShowFile makes
  // their text read-only.
  if (ReadOnlyFrame())
    for (int i = 0; i + 1 < pcTabs->count(); ++i) pcTabs->widget(i)->setEnabled(false);
}

// Expects silent mode to be on, because clearing the list and adding the first item both change
// the current index. LoadControls and ModelChosen see to that and select the language afterwards
// with ShowRegional.
void TPolycomProfileFrame::FillLanguages() {
  cbLanguage->clear();
  for (int n = 1; n <= kPolyLanguageCount; ++n)
    if (LanguageSupported(Settings()->Model, n)) cbLanguage->addItem(QString::fromLatin1(PolyLanguage(n).Display), n);
}

void TPolycomProfileFrame::ShowRegional() {
  PushSilentMode(true);
  TPolycomProfileSettings* s = Settings();
  int n = PolyLanguageNumber(s->Language);
  int i = cbLanguage->findData(n);
  // The model may not offer the stored language. The page then shows the default language and its
  // formats, while the stored language is left as it is.
  if (i < 0) {
    n = PolyLanguageNumber(QString::fromLatin1(kPolyDefaultLanguage));
    i = cbLanguage->findData(n);
  }
  cbLanguage->setCurrentIndex(i);
  cbDateFormat->setCurrentIndex(cbDateFormat->findData(s->DateFormat.value(n - 1)));
  cbTimeFormat->setCurrentIndex(s->TimeFormat.value(n - 1));
  // A language without an entry counts as 1, the long form, and not as 0.
  cbDayMonth->setCurrentIndex(s->DayAndMonthFormat.value(n - 1, 1));
  seGMTOffset->setValue(s->GMTOffset);
  PopSilentMode();
}

void TPolycomProfileFrame::ShowExpansion() {
  PushSilentMode(true);
  TPolycomProfileSettings* s = Settings();
  cbExpansion->clear();
  // Counts from 0 up to and including the number of slots, so 3 slots give four items and the
  // index is the number of modules.
  for (int i = 0; i <= s->ModelInfo().Slots; ++i) cbExpansion->addItem(QString::number(i));
  const bool takes = s->ModelInfo().Slots > 0;
  // A model without slots resets the stored count, so that modules chosen for an earlier model do
  // not stay behind.
  if (!takes) s->ExpansionSlots = 0;
  cbExpansion->setCurrentIndex(std::min(s->ExpansionSlots, s->ModelInfo().Slots));
  cbExpansion->setEnabled(takes && !ReadOnlyFrame());
  stExpansion->setEnabled(takes);
  PopSilentMode();
}

void TPolycomProfileFrame::ShowLines() {
  lbTotalLines->setText(QString::number(Settings()->MaxLineNumber()));
  // The proxy keeps its own copy of the line total, so this has to be called whenever the model or
  // the number of modules changes.
  PolyProfileProxy()->NumberOfLines = Settings()->MaxLineNumber();
}

// The row count comes first, since the number of visible codecs may have changed. The arrow
// buttons depend on the rows and are updated last.
void TPolycomProfileFrame::ShowCodecs() {
  pvgCodecs->UpdateRowCount();
  pvgCodecs->viewport()->update();
  EnDisableControls();
}

// Copies all settings to the widgets in silent mode, so nothing counts as an edit. Some settings
// are brought into line on the way, among them SRTP and the codec priorities.
void TPolycomProfileFrame::LoadControls() {
  PushSilentMode(true);
  TPolycomProfileSettings* s = Settings();
  TPolycomProfileProxy* p = PolyProfileProxy();
  // The language list depends on the model and must be filled before ShowRegional looks up the
  // stored language in it.
  FillLanguages();
  cbModel->setCurrentIndex(s->Model);
  cbVersion->setCurrentIndex(s->Version);
  edSipApp->setText(s->SipAppFileName);
  ShowExpansion();
  ShowLines();
  pvgRegNumbers->UpdateRowCount();
  // The first registration is made current before the details are filled, since they read the
  // current row.
  if (s->RegistrationNumbers.Count() > 0) pvgRegNumbers->SetDataRow(0);
  UpdateRegnumDetails();
  ShowRegional();
  edLocalUserPass->setText(s->LocalUserPassword);
  edLocalAdminPass->setText(s->LocalAdminPassword);
  cbWelcomeSound->setCurrentIndex(s->WelcomSound ? 1 : 0);
  cbOneTouchVM->setCurrentIndex(s->OneTouchVoiceMail ? 1 : 0);
  cbCallPark->setCurrentIndex(s->EnableCallPark ? 1 : 0);
  cbAutoAnswer->setCurrentIndex(s->AutoAnswerIntercom ? 1 : 0);
  // Creating a missing option here is what lets the list's handler insist on finding it later.
  cbDisplayTo->setCurrentIndex(p->Options.GetOrCreate(POT_displayToFrom, 0)->Value ? 1 : 0);
  // Without the Velm platform SRTP is cleared in the settings too, not just in the box, and
  // EnDisableControls keeps the box disabled.
  if (!DPS_GetVelmPlatform(Container())) s->SRTP = false;
  chbSRTP->setChecked(s->SRTP);
  (s->Inband ? rbInband : rbRFC2833)->setChecked(true);
  sePayload->setValue(s->RFC2833Payload);
  s->VoiceCodes.AdjustPriorities();
  ShowCodecs();
  // A stored value that is not in the list gives -1, which leaves the list without a selection.
  cbRTPDSCP->setCurrentIndex(cbRTPDSCP->findData(qlonglong(s->RTPDSCP)));
  cbSIPDSCP->setCurrentIndex(cbSIPDSCP->findData(qlonglong(s->SIPDSCP)));
  seRTPPort->setValue(s->RTPStartingPort);
  (s->HoldReminder ? rbHoldOn : rbHoldOff)->setChecked(true);
  seHoldPeriod->setValue(s->HoldReminderPeriod);
  (s->SilenceSuppression ? rbSilenceOn : rbSilenceOff)->setChecked(true);
  (s->SNTPType == sntpFixed ? rbSNTPFixed : rbSNTPDHCP)->setChecked(true);
  edSNTP->setText(s->SNTPAddress);
  velmipPrimaryDNS->SetText(s->PrimaryDNS);
  velmipSecondaryDNS->SetText(s->SecondaryDNS);
  chbVLAN->setChecked(s->EnableVLAN);
  // Again the minimum first: a stored ID of 0 can be shown while VLAN is off, and appears as 1
  // while it is on.
  seVLAN->setMinimum(s->EnableVLAN ? 1 : 0);
  seVLAN->setValue(s->VLANID);
  cbCoSRTP->setCurrentIndex(s->CoSVoiceRTP);
  cbCoSSIP->setCurrentIndex(s->CoSCallControlSIP);
  cbCoSOther->setCurrentIndex(s->CoSOther);
  switch (s->ProvServerAddressType) {
    case psaVelm: rbProvVelm->setChecked(true); break;
    case psaFixed: rbProvFixed->setChecked(true); break;
    case psaDHCP: rbProvDHCP->setChecked(true); break;
    default: break;
  }
  edProvAddress->setText(s->ProvServerAddress);
  switch (s->ProvProtocolType) {
    case pppFTP: rbFTP->setChecked(true); break;
    case pppHTTP: rbHTTP->setChecked(true); break;
    case pppHTTPS: rbHTTPS->setChecked(true); break;
    // TFTP is also shown for any protocol value that has no button of its own.
    default: rbTFTP->setChecked(true); break;
  }
  edProvUser->setText(s->ProvFTPUser);
  edProvPassword->setText(s->ProvFTPPassword);
  ShowProvisioning();
  PopSilentMode();
  EnDisableControls();
}

// Sets only which controls are enabled, from settings that are already stored. Handlers must
// therefore write their setting before calling it.
void TPolycomProfileFrame::ShowProvisioning() {
  TPolycomProfileSettings* s = Settings();
  const bool ro = ReadOnlyFrame();
  // The group holds the CoS lists and their labels.
  for (QWidget* w : std::initializer_list<QWidget*>{lblVLANID, seVLAN, gbCoS}) w->setEnabled(!ro && s->EnableVLAN);
  edProvAddress->setEnabled(!ro && s->ProvServerAddressType == psaFixed);
  const bool velm = s->ProvServerAddressType == psaVelm;
  rbHTTPS->setEnabled(!ro && !velm);
  rbFTP->setEnabled(!ro && !velm);
  // User name and password are open for FTP alone, and never with the Velm server, even while the
  // protocol still reads FTP.
  const bool ftp = s->ProvProtocolType == pppFTP && !velm;
  edProvUser->setEnabled(!ro && ftp);
  edProvPassword->setEnabled(!ro && ftp);
  edSNTP->setEnabled(!ro && s->SNTPType == sntpFixed);
}

// Shows the current registration, and also writes derived values into it: for the system's own
// address the port and the voice mail extension, for some proxy sources the address or port. A
// caller that reports a change has to do so after this.
void TPolycomProfileFrame::UpdateRegnumDetails() {
  TRegNumber* r = CurrentRegNumber();
  aDelete->setEnabled(r && !ReadOnlyFrame());
  // A number that does not register has no details to show. The panel is hidden as well when no
  // row is current, and the method ends there.
  pnlDetails->setVisible(r && r->RegistrarSource != plrsDontReg);
  if (!r) return;
  PushSilentMode(true);
  const TPolyRegistrarSourceEnum src = r->RegistrarSource;
  lbDetails->setText(QStringLiteral("Registration details for number %1:").arg(r->Number));
  stRegAddress->setText(src == plrsDomain ? QStringLiteral("Domain")
                        : src == plrsDNS  ? QStringLiteral("Server Hostname")
                        : src == plrsRedundancy ? QString()
                                                : QStringLiteral("Registrar Address"));
  // Address and port can be typed only for the three sources the user describes himself; the
  // system's address and the redundancy setup supply their own.
  const bool editable = !ReadOnlyFrame() && (src == plrsSpecifiedAddress || src == plrsDomain || src == plrsDNS);
  edRegAddress->setReadOnly(!editable);
  // With DNS there is no port to show, so label and box disappear.
  const bool port = src == plrsExternalAddress || src == plrsSpecifiedAddress || src == plrsDomain || src == plrsRedundancy;
  stRegPort->setVisible(port);
  seRegPort->setVisible(port);
  seRegPort->setEnabled(editable && src != plrsDNS);
  edVoiceMail->setReadOnly(ReadOnlyFrame() || src == plrsExternalAddress || src == plrsRedundancy);
  if (src == plrsExternalAddress) {
    edRegAddress->setText(SystemIP());
    // Stored and not just displayed. When the transport of such a row changes in the grid, the
    // matching system port reaches the registration through here.
    r->Port = SystemSIPPort(r->SIPTransport);
    seRegPort->setValue(r->Port);
    r->VoiceMailExt = QStringLiteral("voice.mail");
  } else if (src == plrsDNS) {
    edRegAddress->setText(r->Hostname);
  } else {
    edRegAddress->setText(r->Address);
    // Only the box is clamped: a stored port of 0 shows as 1025, and silent mode keeps that number
    // from being written back.
    seRegPort->setValue(std::clamp(r->Port, 1025, 65535));
  }
  edVoiceMail->setText(r->VoiceMailExt);
  // For these two sources the proxy source is given along with the registrar, so the list is
  // locked.
  const bool registrarFixed = src == plrsExternalAddress || src == plrsRedundancy;
  cbProxySource->setCurrentIndex(r->OutboundProxy.Source);
  cbProxySource->setEnabled(!ReadOnlyFrame() && !registrarFixed);
  edProxyAddress->setReadOnly(ReadOnlyFrame() || r->OutboundProxy.Source == obpsExternalAddress || src == plrsRedundancy);
  const bool proxyPort = r->OutboundProxy.Source != obpsDNS;
  stProxyPort->setVisible(proxyPort);
  seProxyPort->setVisible(proxyPort);
  seProxyPort->setEnabled(!ReadOnlyFrame() && (r->OutboundProxy.Source == obpsSpecifiedAddress || r->OutboundProxy.Source == obpsDomain) &&
                          src != plrsRedundancy);
  // With the system's address as registrar and a failover address set, the whole proxy group is
  // hidden.
  gbOutbound->setVisible(!(src == plrsExternalAddress && !PolyProfileProxy()->FailoverSIPIP.isEmpty()));
  // As with the registrar, the system's address and port are written into the registration. For
  // DNS the port is set to 0, to match the hidden box.
  if (r->OutboundProxy.Source == obpsExternalAddress) {
    r->OutboundProxy.Address = SystemIP();
    r->OutboundProxy.Port = SystemSIPPort(r->SIPTransport);
  } else if (r->OutboundProxy.Source == obpsDNS) {
    r->OutboundProxy.Port = 0;
  }
  edProxyAddress->setText(r->OutboundProxy.Address);
  if (proxyPort) seProxyPort->setValue(std::clamp(r->OutboundProxy.Port, 1025, 65535));
  PopSilentMode();
  // Comes after silent mode is released, because DropInputErrors validates again only outside it.
  // The edits now show stored text, possibly that of another registration.
  DropInputErrors({edRegAddress, edVoiceMail, edProxyAddress});
}

void TPolycomProfileFrame::DropInputErrors(std::initializer_list<QObject*> controls) {
  // The controls show stored values again: a refusal of their typed text no longer stands.
  TPolycomProfileProxy* p = PolyProfileProxy();
  if (!p) return;
  bool dropped = false;
  // Only a control that has an error on record is cleared, so the usual call without errors costs
  // no validation.
  for (QObject* c : controls)
    if (p->ExternalConflicts().FindByObject(c) >= 0) {
      ProcessInputError(false, c, QString(), dclNone);
      dropped = true;
    }
  // One validation after the loop is enough, however many errors were dropped. While the page is
  // being loaded it is left out.
  if (dropped && !SilentMode()) Validate();
}

void TPolycomProfileFrame::EnDisableControls() {
  TPluginProfileFrame::EnDisableControls();
  if (!Settings()) return;
  const bool ro = ReadOnlyFrame();
  sePayload->setEnabled(!ro && Settings()->RFC2833);
  seHoldPeriod->setEnabled(!ro && Settings()->HoldReminder);
  chbSRTP->setEnabled(!ro && DPS_GetVelmPlatform(Container()));
  aAddNew->setEnabled(!ro);
  TPolycomVoiceCodecs& c = Settings()->VoiceCodes;
  const int row = pvgCodecs->DataRow();
  // A row outside the list counts as not in use, which covers the first row going up, the last
  // going down and no current row.
  auto inUse = [&](int r) { return r >= 0 && r < c.VisibleCount() && !c.VisibleItems(r)->Disabled(); };
  // The neighbour must be in use too, so a codec does not change places with an unused one. With A
  // and B in use and C not, A can go down but B cannot.
  aIncPriority->setEnabled(!ro && inUse(row) && inUse(row - 1));
  aDecPriority->setEnabled(!ro && inUse(row) && inUse(row + 1));
  frRedundancy->EnDisableControls();
}

// The grids let go of the mediators before these are destroyed, and the base class finishes last.
void TPolycomProfileFrame::DoneControls() {
  pvgRegNumbers->SetMediator(nullptr);
  pvgCodecs->SetMediator(nullptr);
  FRegMediator.reset();
  FCodecMediator.reset();
  TPluginProfileFrame::DoneControls();
}

void TPolycomProfileFrame::ShowFile() {
  const int row = lbFiles->currentRow();
  PushSilentMode(true);
  // Null when no file is selected; the editor is then empty and read-only.
  const TPolycomFile* f = row >= 0 && row < ConfigFiles.Count() ? &ConfigFiles.Items(row) : nullptr;
  // A custom file without content shows an empty block to type into. It is set in silent mode, so
  // nothing is stored until the user edits it.
  mConfigXml->setPlainText(!f ? QString() : !f->Auto && f->Body.trimmed().isEmpty() ? PolycomEmptyCustomBlock(f->Name) : f->Body);
  const bool ro = !f || f->Auto || ReadOnlyFrame();
  mConfigXml->setReadOnly(ro);
  QPalette pal = mConfigXml->palette();
  pal.setColor(QPalette::Base, ro ? QColor(240, 240, 240) : palette().color(QPalette::Base));
  mConfigXml->setPalette(pal);
  PopSilentMode();
  // An error on the editor belonged to the text it showed before, perhaps of another file, so it
  // goes with that text.
  DropInputErrors({mConfigXml});
}

// Asks, converts custom blocks where needed and then sets the version. False means that the user
// declined and the version is unchanged; the caller then has to put its own list back.
bool TPolycomProfileFrame::ChangeVersion(TPolycomSoftwareVersion to) {
  TPolycomProfileSettings* s = Settings();
  if (s->Version == to) return true;
  // The number of devices using the profile decides whether a question is needed: an update
  // without devices goes ahead unasked.
  const int devices = DPS_GetProfileDeviceCount(Container(), Profile());
  const auto ask = [this](const char* title, const QString& text) {
    return qtvcl::DialogRunner::MessageBox(this, QMessageBox::Warning, QLatin1String(title), text,
                                          QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
  };
  if (to == psv33) {
    if (devices >= 1 &&
        !ask(kTitleUpdate, QStringLiteral("Updating configuration of the device profile will affect all corresponding devices.\r\n\r\n"
                                          "Do you want to proceed?")))
      return false;
    QStringList blocks;
    // The older format has two custom roots. Their non-empty blocks are converted together into
    // one block under the new root.
    for (const QString& root : {kPolyRootSip, kPolyRootPhone1})
      if (!TPolycomXml::IsXmlEmpty(s->CustomSetting(root))) blocks << s->CustomSetting(root);
    // Without old custom blocks there is nothing to convert, and the stored block of the new root
    // is not touched.
    if (!blocks.isEmpty()) {
      QString converted, report;
      const bool ok = ConvertCustomConfig(blocks, converted, report, ConverterFolder());
      if (!ok && !ask(kTitleUpdate, QStringLiteral("Unkown error occurred while converting profile custom settings.\r\n\r\n"
                                                   "Do you want to proceed?")))
        return false;
      // Also reached when the conversion failed and the user chose to go on. Blank output is
      // stored as an empty block, so the new root has a valid frame to edit.
      s->SetCustomSetting(kPolyRootConfig, converted.trimmed().isEmpty() ? PolycomEmptyCustomBlock(kPolyRootConfig) : converted);
    }
  } else {
    // A downgrade drops the blocks of the new format.
    const bool custom = !TPolycomXml::IsXmlEmpty(s->CustomSetting(kPolyRootConfig));
    // The two questions exclude each other. Without devices the user is asked only if there are
    // custom settings to lose; with devices he is asked in any case.
    if (devices < 1 && custom &&
        !ask(kTitleDowngrade, QStringLiteral("You will lost your custom settings if you downgrade version of the profile.\r\n\r\n"
                                             "Do you want to proceed?")))
      return false;
    if (devices >= 1 &&
        !ask(kTitleDowngrade, QStringLiteral("Downgrading configuration of the device profile will affect all corresponding devices "
                                             "and all custom settings will be lost.\r\n\r\nDo you want to proceed?")))
      return false;
  }
  s->Version = to;
  // The list may still show the old version when the change came from the model list. Setting it
  // silently keeps VersionChosen from running again.
  PushSilentMode(true);
  cbVersion->setCurrentIndex(to);
  PopSilentMode();
  return true;
}

void TPolycomProfileFrame::VersionChosen() {
  if (SilentMode() || cbVersion->currentIndex() < 0) return;
  TPolycomProfileSettings* s = Settings();
  const auto to = TPolycomSoftwareVersion(cbVersion->currentIndex());
  // The list already shows the user's choice when this handler runs, so a refusal has to put the
  // stored version back, silently.
  const auto restore = [this, s] {
    PushSilentMode(true);
    cbVersion->setCurrentIndex(s->Version);
    PopSilentMode();
  };
  // Checked before ChangeVersion, so a version the model cannot run leads to no question and no
  // conversion.
  if (!s->ModelInfo().Supports(to)) {
    qtvcl::DialogRunner::MessageBox(
        this, QMessageBox::Warning, QStringLiteral("Warning"),
        QStringLiteral("Polycom phone model %1 doesn't support selected version").arg(QLatin1String(s->ModelInfo().Name)),
        QMessageBox::Ok);
    restore();
    return;
  }
  if (!ChangeVersion(to)) {
    restore();
    return;
  }
  Changed();
}

void TPolycomProfileFrame::ModelChosen() {
  if (SilentMode() || cbModel->currentIndex() < 0) return;
  TPolycomProfileSettings* s = Settings();
  const auto model = TPolycomType(cbModel->currentIndex());
  // The second half runs only when the new model does not support the present version. It then
  // switches to the other of the two versions, and if the user declines, the old model is shown
  // again and nothing is stored.
  if (!PolycomModelInfo(model).Supports(s->Version) && !ChangeVersion(s->Version == psv20 ? psv33 : psv20)) {
    PushSilentMode(true);
    cbModel->setCurrentIndex(s->Model);
    PopSilentMode();
    return;
  }
  s->Model = model;
  // The application file name belongs to the model, so the new model's default replaces whatever
  // was typed before.
  s->SipAppFileName = s->ModelInfo().GetDefaultSipAppName();
  PushSilentMode(true);
  edSipApp->setText(s->SipAppFileName);
  FillLanguages();
  PopSilentMode();
  // The order counts: the modules are limited to the new model's slots before ShowLines works out
  // the total, and the language list was filled above before ShowRegional selects in it.
  ShowExpansion();
  ShowRegional();
  ShowLines();
  Changed();
}

void TPolycomProfileFrame::AddRegNumber() {
  if (ReadOnlyFrame()) return;
  CloseGridEditors();  // a value still typed into a cell is kept, not dropped by the new row
  try {
    // Throws when no further registration is allowed. The message goes to the user and the list
    // stays as it was.
    PolyProfileProxy()->PolyHelper().ValidateRNSCount(true);
  } catch (const EPolyException& e) {
    qtvcl::DialogRunner::MessageBox(this, QMessageBox::Critical, QStringLiteral("Error"), e.Message(), QMessageBox::Ok);
    return;
  }
  TRegNumber* r = Settings()->RegistrationNumbers.AddRegNumber();
  // The same start value the grid gives when this source is chosen in a cell.
  if (r->RegistrarSource == plrsExternalAddress) r->Expires = DPS_GetRegExpTime(Container(), 3600);
  // The grid has to know the new row before it can be made current; the details then belong to the
  // new registration.
  pvgRegNumbers->UpdateRowCount();
  pvgRegNumbers->SetDataRow(Settings()->RegistrationNumbers.Count() - 1);
  UpdateRegnumDetails();
  Changed();
}

void TPolycomProfileFrame::DeleteRegNumber() {
  TRegNumber* r = CurrentRegNumber();
  if (!r || ReadOnlyFrame()) return;
  // r must not be used after this. UpdateRegnumDetails looks up the current registration afresh
  // and hides the panel if there is none left.
  Settings()->RegistrationNumbers.DeleteRegNumber(r);
  pvgRegNumbers->UpdateRowCount();
  pvgRegNumbers->viewport()->update();
  UpdateRegnumDetails();
  Changed();
}

// Moves the current codec one place, -1 up and +1 down, by exchanging contents with its neighbour.
// A move past either end, or without a current row, does nothing.
void TPolycomProfileFrame::MoveCodec(int delta) {
  TPolycomVoiceCodecs& c = Settings()->VoiceCodes;
  const int row = pvgCodecs->DataRow(), other = row + delta;
  if (row < 0 || other < 0 || other >= c.VisibleCount()) return;
  // A value still typed into a cell belongs to the codec it was typed for, whose contents move.
  CloseGridEditors();
  // Each place keeps its priority; the codecs change places.
  TPolycomVoiceCodec* a = c.VisibleItems(row);
  TPolycomVoiceCodec* b = c.VisibleItems(other);
  // Assign copies the priority along with the rest, so both are saved first and put back last.
  // With A at 1 and B at 2, the first place ends up holding B with 1 and the second A with 2.
  const int pa = a->Priority, pb = b->Priority;
  TPolycomVoiceCodec tmp;
  tmp.Assign(*a);
  a->Assign(*b);
  b->Assign(tmp);
  a->Priority = pa;
  b->Priority = pb;
  // The cursor follows the moved codec, so repeated clicks keep moving the same one.
  pvgCodecs->SetDataRow(other);
  ShowCodecs();
  Changed();
}

namespace polycom_profile_frame {
// The lambda captures nothing, so it can be kept in a constant table. The frame is made without an
// owner widget.
constexpr TPluginFrameClass kProfileFrameClass{[](IPluginFrameContainer* c, IDevicePluginModule* m) -> TPluginFrame* {
  return MakePluginFrame<TPolycomProfileFrame>(nullptr, c, m);
}};
}  // namespace polycom_profile_frame

// The address of a constant that lives for the whole run, so callers may keep it and must not
// delete it.
const TPluginFrameClass* PolycomProfileFrameClass() { return &polycom_profile_frame::kProfileFrameClass; }
