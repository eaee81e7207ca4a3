#include "RegistrationLinesFrame.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

#include "DPFrame.h"
#include "DPUtils.h"
#include "grid/DisplayControls.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridMediator.h"
#include "grid/VelmSpin.h"
#include "qtvcl/CodePage1252.h"
#include "qtvcl/DialogRunner.h"

using namespace VelmGrid;

namespace {
const char* const kSourceNames[] = {"Velm Address", "Specified Address", "Domain", "DNS SRV", "Do not use", "Redundancy"};
const char* const kTransportNames[] = {"UDP", "TCP", "TLS"};
const char* const kAddressNames[] = {"Registrar", "SIP Proxy", "Outbound Proxy", "Backup Registrar", "Backup SIP Proxy"};
constexpr int kKeepAliveDefault = 21;

// The settings keep their texts as Windows-1252 bytes.
QString regText(const std::string& s) { return qtvcl::CodePage1252::ToUnicode(QByteArray::fromStdString(s)); }
std::string regBytes(const QString& s) { return qtvcl::CodePage1252::FromUnicode(s).toStdString(); }
// A typed text the settings cannot hold is refused with an error box; false then.
bool regStorable(QWidget* parent, const QString& text, const QString& setting) {
  const QString refused = FirstCharOutside1252(text);
  if (refused.isEmpty()) return true;
  qtvcl::DialogRunner::MessageBox(parent, QMessageBox::Critical, QStringLiteral("Error"),
                                  sInvalidCharacter_Fmt.arg(refused, setting), QMessageBox::Ok);
  return false;
}
int regNumber(const QString& text, int def, bool* ok = nullptr) {
  bool good = false;
  const int v = text.trimmed().toInt(&good);
  if (ok) *ok = good;
  return good ? v : def;
}
}  // namespace

QString AddressSourceName(TAddressSource s) {
  return s >= asVelm && s <= asRedundancy ? QString::fromLatin1(kSourceNames[s]) : QString();
}
QString AddressSIPTransportName(TAddressSIPTransport t) {
  return t >= astUDP && t <= astTLS ? QString::fromLatin1(kTransportNames[t]) : QString();
}
QString AddressTypeName(TAddressType t) {
  return t >= atRegistrar && t <= atBackupSipProxy ? QString::fromLatin1(kAddressNames[t]) : QString();
}
TAddressSource AddressSourceByName(const QString& name, TAddressSource def) {
  for (int i = asVelm; i <= asRedundancy; ++i)
    if (name == QLatin1String(kSourceNames[i])) return TAddressSource(i);
  return def;
}
TAddressSIPTransport AddressSIPTransportByName(const QString& name) {
  for (int i = astUDP; i <= astTLS; ++i)
    if (name == QLatin1String(kTransportNames[i])) return TAddressSIPTransport(i);
  return astUDP;
}

void TRegLineSystem::Load(IDevicePluginServant* servant) {
  *this = TRegLineSystem();
  if (!servant) return;
  TDPStringList all;
  DPS_GetAllIPAddresses(servant, all);
  const int udp = DPS_GetUDPPort(servant, 0);
  for (qsizetype i = 0; i < all.Strings.size(); ++i) {
    // Each address carries its own SIP port (a media relay's differs from the system's).
    const std::int64_t own = all.Numbers.value(i);
    Addresses.emplace_back(all.Strings[i], own > 0 ? int(own) : udp > 0 ? udp : VELM_DEFAULT_SIP_PORT);
  }
  UDPPort = udp;
  TCPPort = DPS_GetTCPPort(servant, 0);
  TLSPort = DPS_GetTLSPort(servant, 0);
  RegistrationExpires = DPS_GetRegExpTime(servant, 0);
  MinRegistrationInterval = DPS_GetMinRegExpInterval(servant, 0);
}

int TRegLineSystem::GetSIPPortByVelmIP(const QString& address) const {
  for (const auto& a : Addresses)
    if (a.first.compare(address, Qt::CaseInsensitive) == 0) return a.second;
  return VELM_DEFAULT_SIP_PORT;
}

void RegLineSetSource(TRegistrationLine& line, TAddressSource source) {
  line.Source = source;
  line.Registrar.Source = source;
}

void RegLineSetEnabled(TRegistrationLine& line, bool enabled) {
  if (line.Enabled() == enabled) return;
  RegLineSetSource(line, enabled ? (line.IsFirstLine() ? asVelm : asSpecified) : asNone);
}

// The rows of the address grid, in the order the family keeps a line's addresses.
std::vector<TAddressType> RegLineAddressTypes() { return {atRegistrar, atBackupRegistrar, atOutboundProxy}; }

TAddress* RegLineAddress(TRegistrationLine& line, TAddressType type) {
  switch (type) {
    case atRegistrar: return &line.Registrar;
    case atOutboundProxy: return &line.OutboundProxy;
    case atBackupRegistrar: return &line.BackupRegistrar;
    case atSipProxy: return &line.SIPProxy;
    case atBackupSipProxy: return &line.BackupSIPProxy;
    default: return nullptr;
  }
}

void RegLinesReset(std::vector<TRegistrationLine>& lines, int count, const TRegLineSystem& system) {
  lines.clear();
  TRegistrationLine first;
  first.Number = 1;
  RegLineSetSource(first, asVelm);
  first.SIPTransport = astUDP;
  first.VoiceMail = VELM_DEFAULT_VOICE_MAIL;
  first.Expires = system.GetDefaultRegistrationExpires();
  first.Registrar.Host = regBytes(system.GetDefaultVelmHost());
  first.Registrar.Port = system.GetDefaultVelmPort();
  lines.push_back(first);
  for (int n = 2; n <= count; ++n) {
    TRegistrationLine l;
    l.Number = n;
    lines.push_back(l);
  }
}

// ---- mediators

class TRegistrationNumbersMediator : public TVedavoGridMediator {
 public:
  explicit TRegistrationNumbersMediator(TRegLinesFrame* f) : F(f) {}
  TRegLinesFrame* F;
  int GetRootChildrenCount(TVedavoGrid*) override { return F->FLines ? int(F->FLines->size()) : 0; }
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override { info.Data = IntToRowData(i, -1); }
  QVariant GetCellValue(TVedavoGrid*, int col, TRowData row, TGetCellValuePurpose) override {
    const int r = RowDataToInt(row, -1);
    if (col == rlcEnable) {
      const TRegistrationLine* l = F->LineAt(r);
      return l && l->Enabled();
    }
    return F->LineCellText(r, TRegLineColumn(col));
  }
  void SetCellValue(TVedavoGrid*, int col, TRowData row, const QVariant& value) override {
    const QString text = col == rlcEnable ? (value.toBool() ? QStringLiteral("1") : QStringLiteral("0")) : value.toString();
    F->SetLineCell(RowDataToInt(row, -1), TRegLineColumn(col), text);
  }
  void SetCellEditType(TVedavoGrid*, int col, TRowData row, TEditType& type) override {
    const int r = RowDataToInt(row, -1);
    if (!F->LineCellEditable(r, TRegLineColumn(col))) {
      type = TEditType::etNone;
      return;
    }
    switch (col) {
      case rlcEnable: type = TEditType::etCheckBox; break;
      case rlcSource:
      case rlcTransport: type = TEditType::etComboBox; break;
      case rlcExpires: type = TEditType::etVelmSpinEdit; break;
      default: type = TEditType::etDefaultEdit;
    }
  }
  void SetCellEditControl(TVedavoGrid*, int col, TRowData row, TEditType, QWidget*& control) override {
    const int r = RowDataToInt(row, -1);
    if (col == rlcSource) control = F->cbRegistarSource;
    else if (col == rlcTransport) control = F->cbSIPTransport;
    else if (col == rlcVoiceMail) control = F->edVoiceMailExt;
    else if (col == rlcExpires) {
      const auto [lo, hi] = F->ExpiresLimits(r);
      F->seRegistrationExpires->SetMinValue(lo);
      F->seRegistrationExpires->SetMaxValue(hi);
      control = F->seRegistrationExpires;
    }
  }
  void SetDataCellDrawAttributes(TVedavoGrid*, int col, TRowData row, TVedavoGridCellDrawState, TFont& font, TBrush&,
                                 TCellDrawAttributes&) override {
    const int r = RowDataToInt(row, -1);
    const TRegistrationLine* l = F->LineAt(r);
    if (!l || col == rlcLine) return;
    bool disabled = F->ReadOnly();
    if (col == rlcVoiceMail && l->Source == asVelm) disabled = true;
    if (l->IsFirstLine() && col != rlcExpires && col != rlcSource && col != rlcTransport) disabled = true;
    if (!l->Enabled() && col != rlcEnable) disabled = true;
    if (disabled) font.Color = qRgb(0x80, 0x80, 0x80);
  }
};

class TAddressMediator : public TVedavoGridMediator {
 public:
  explicit TAddressMediator(TRegLinesFrame* f) : F(f) {}
  TRegLinesFrame* F;
  int GetRootChildrenCount(TVedavoGrid*) override { return F->AddressRowCount(); }
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override { info.Data = IntToRowData(i, -1); }
  QVariant GetCellValue(TVedavoGrid*, int col, TRowData row, TGetCellValuePurpose) override {
    return F->AddressCellText(RowDataToInt(row, -1), TRegAddressColumn(col));
  }
  void SetCellValue(TVedavoGrid*, int col, TRowData row, const QVariant& value) override {
    F->SetAddressCell(RowDataToInt(row, -1), TRegAddressColumn(col), value.toString());
  }
  void SetCellEditType(TVedavoGrid*, int col, TRowData row, TEditType& type) override {
    const int r = RowDataToInt(row, -1);
    if (col == racTitle || F->ReadOnly() || !F->AddressCellEnabled(r, TRegAddressColumn(col))) {
      type = TEditType::etNone;
      return;
    }
    type = col == racSource ? TEditType::etComboBox : col == racPort ? TEditType::etVelmSpinEdit : TEditType::etCustomEdit;
    if (col == racAddress) {
      TRegistrationLine* l = F->CurrentRegLine();
      const TAddress* a = l ? RegLineAddress(*l, RegLineAddressTypes()[std::size_t(r)]) : nullptr;
      if (a && a->Source == asVelm) type = TEditType::etComboBox;
    }
  }
  void SetCellEditControl(TVedavoGrid*, int col, TRowData, TEditType type, QWidget*& control) override {
    if (col == racSource) control = F->cbAddressSource;
    else if (col == racPort) control = F->spnPort;
    else if (col == racAddress) control = type == TEditType::etComboBox ? static_cast<QWidget*>(F->cbIPs) : F->edAddress;
  }
  void SetDataCellDrawAttributes(TVedavoGrid*, int col, TRowData row, TVedavoGridCellDrawState, TFont& font, TBrush& brush,
                                 TCellDrawAttributes&) override {
    if (col == racTitle) {
      brush.Color = qRgb(0xF0, 0xF0, 0xF0);
      font.Color = qRgb(0x80, 0x80, 0x80);
    } else if (!F->AddressCellEnabled(RowDataToInt(row, -1), TRegAddressColumn(col))) {
      font.Color = qRgb(0x80, 0x80, 0x80);
    }
  }
};

// ---- frame

TRegLinesFrame::TRegLinesFrame(QWidget* parent)
    : TBasePluginSettingsFrame(parent),
      FLineMediator(std::make_unique<TRegistrationNumbersMediator>(this)),
      FAddressMediator(std::make_unique<TAddressMediator>(this)) {
  setObjectName(QStringLiteral("RegLinesFrame"));
  auto* layout = new QVBoxLayout(this);
  auto* divider = new TVelmDivider(this);
  divider->SetCaption(QStringLiteral("Lines"));
  divider->setMinimumHeight(divider->CaptionLabel()->sizeHint().height() + 6);
  layout->addWidget(divider);
  pvgRegNumbers = new TVedavoGrid(this);
  pvgRegNumbers->setObjectName(QStringLiteral("pvgRegNumbers"));
  pvgRegNumbers->SetOptionOn(VelmGrid::pvgEditing, true);
  const struct {
    const char* caption;
    int width;
  } lineCols[] = {{"Line", 40}, {"Enable", 55}, {"Registrar Source", 130}, {"Registration Expires", 130},
                  {"Voice Mail", 100}, {"SIP Transport", 90}};
  for (int i = 0; i < 6; ++i) {
    TVedavoGridColumn* c = pvgRegNumbers->AddColumn();
    c->SetTag(i);
    c->SetHeaderCaption(QString::fromLatin1(lineCols[i].caption));
    c->SetWidth(lineCols[i].width);
  }
  layout->addWidget(pvgRegNumbers, 1);
  lblDetails = new QLabel(this);
  lblDetails->setObjectName(QStringLiteral("lblDetails"));
  layout->addWidget(lblDetails);
  pvgAddresses = new TVedavoGrid(this);
  pvgAddresses->setObjectName(QStringLiteral("pvgAddresses"));
  pvgAddresses->SetOptionOn(VelmGrid::pvgEditing, true);
  const struct {
    const char* caption;
    int width;
  } addrCols[] = {{" ", 120}, {"Address Source", 130}, {"Address", 160}, {"Port", 70}};
  for (int i = 0; i < 4; ++i) {
    TVedavoGridColumn* c = pvgAddresses->AddColumn();
    c->SetTag(i);
    c->SetHeaderCaption(QString::fromLatin1(addrCols[i].caption));
    c->SetWidth(addrCols[i].width);
  }
  layout->addWidget(pvgAddresses);
  auto* keep = new QHBoxLayout;
  chbUDPKeepAlive = new QCheckBox(QStringLiteral("Send UDP keep-alive every"), this);
  chbUDPKeepAlive->setObjectName(QStringLiteral("chbUDPKeepAlive"));
  edUDPKeepAliveTime = new TVelmSpinEdit(this);
  edUDPKeepAliveTime->setObjectName(QStringLiteral("edUDPKeepAliveTime"));
  edUDPKeepAliveTime->SetMinValue(15);
  edUDPKeepAliveTime->SetMaxValue(120);
  edUDPKeepAliveTime->SetValue(kKeepAliveDefault);
  lblSeconds = new QLabel(QStringLiteral("seconds"), this);
  keep->addWidget(chbUDPKeepAlive);
  keep->addWidget(edUDPKeepAliveTime);
  keep->addWidget(lblSeconds);
  keep->addStretch(1);
  layout->addLayout(keep);
  lblLineCount = new QLabel(this);
  lblLineCount->hide();

  // The in-cell editors.
  cbRegistarSource = new QComboBox(this);
  for (TAddressSource s : {asVelm, asSpecified, asDomain}) cbRegistarSource->addItem(AddressSourceName(s), int(s));
  cbAddressSource = new QComboBox(this);
  for (TAddressSource s : {asVelm, asSpecified, asDomain, asNone}) cbAddressSource->addItem(AddressSourceName(s), int(s));
  cbSIPTransport = new QComboBox(this);
  for (TAddressSIPTransport t : {astUDP, astTCP, astTLS}) cbSIPTransport->addItem(AddressSIPTransportName(t), int(t));
  seRegistrationExpires = new TVelmSpinEdit(this);
  seRegistrationExpires->SetMaxValue(999999999);
  edVoiceMailExt = new QLineEdit(this);
  cbIPs = new QComboBox(this);
  edAddress = new QLineEdit(this);
  spnPort = new TVelmSpinEdit(this);
  spnPort->SetMinValue(1025);
  spnPort->SetMaxValue(65535);
  for (QWidget* w : std::initializer_list<QWidget*>{cbRegistarSource, cbAddressSource, cbSIPTransport, seRegistrationExpires,
                                                    edVoiceMailExt, cbIPs, edAddress, spnPort})
    w->hide();

  aAddNew = new QAction(QStringLiteral("Add New"), this);
  aAddNew->setShortcut(Qt::Key_Insert);
  aDelete = new QAction(QStringLiteral("Delete"), this);
  aDelete->setShortcut(Qt::Key_Delete);
  pvgRegNumbers->addAction(aAddNew);
  pvgRegNumbers->addAction(aDelete);
  pvgRegNumbers->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(aAddNew, &QAction::triggered, this, [this] { AddLine(); });
  connect(aDelete, &QAction::triggered, this, [this] { DeleteLine(); });

  pvgRegNumbers->OnCurrentCellChanged = [this](TVedavoGrid*) {
    if (!FFilling && pvgRegNumbers->DataRow() != FCurrent) {
      CommitAddressEdit();
      FCurrent = pvgRegNumbers->DataRow();
      UpdateLineDetails();
    }
  };
  pvgRegNumbers->OnStartEdit = [this](TVedavoGrid*, int, TRowData, bool&) { Changed(); };
  pvgAddresses->OnStartEdit = [this](TVedavoGrid*, int, TRowData, bool&) { Changed(); };
  connect(chbUDPKeepAlive, &QCheckBox::toggled, this, [this](bool on) {
    if (FFilling) return;
    if (TRegistrationLine* l = CurrentRegLine()) {
      l->UDPKeepAlive = on;
      const bool enable = !ReadOnly() && l->Enabled() && on;
      edUDPKeepAliveTime->setEnabled(enable);
      lblSeconds->setEnabled(enable);
      Changed();
    }
  });
  edUDPKeepAliveTime->OnChange = [this](QObject*) {
    if (FFilling) return;
    if (TRegistrationLine* l = CurrentRegLine()) {
      l->UDPKeepAliveTime = edUDPKeepAliveTime->GetValue();
      Changed();
    }
  };
  EnDisableControls();
}

TRegLinesFrame::~TRegLinesFrame() {
  pvgRegNumbers->SetMediator(nullptr);
  pvgAddresses->SetMediator(nullptr);
}

void TRegLinesFrame::SetSystem(const TRegLineSystem& system) {
  FSystem = system;
  cbIPs->clear();
  for (const auto& a : FSystem.Addresses) cbIPs->addItem(a.first);
}

void TRegLinesFrame::SetLines(std::vector<TRegistrationLine>* lines, IDevicePluginServant* servant) {
  // A pending edit is kept in its own list; the previous list of another owner may be gone.
  if (lines == FLines) {
    HideGridEditors();
  } else {
    pvgRegNumbers->CancelEdit();
    pvgAddresses->CancelEdit();
  }
  TRegLineSystem system;
  system.Load(servant);
  SetSystem(system);
  FLines = lines;
  pvgRegNumbers->SetMediator(nullptr);
  pvgAddresses->SetMediator(nullptr);
  FLineMediator = std::make_unique<TRegistrationNumbersMediator>(this);
  FAddressMediator = std::make_unique<TAddressMediator>(this);
  pvgRegNumbers->SetMediator(FLineMediator.get());
  pvgAddresses->SetMediator(FAddressMediator.get());
  FCurrent = FLines && !FLines->empty() ? 0 : -1;
  FFilling = true;
  pvgRegNumbers->UpdateRowCount();
  if (FCurrent >= 0) pvgRegNumbers->SetDataRow(FCurrent);
  FFilling = false;
  UpdateLineDetails();
  UpdateLineNumbers();
}

void TRegLinesFrame::SetMaxLineCount(int n) {
  FMaxLineCount = n;
  UpdateLineNumbers();
}

TRegistrationLine* TRegLinesFrame::LineAt(int row) const {
  return FLines && row >= 0 && row < int(FLines->size()) ? &(*FLines)[std::size_t(row)] : nullptr;
}

TRegistrationLine* TRegLinesFrame::CurrentRegLine() const { return LineAt(FCurrent); }

void TRegLinesFrame::SetCurrentRegLine(int index) {
  if (!LineAt(index)) return;
  if (index != FCurrent) CommitAddressEdit();
  FFilling = true;
  pvgRegNumbers->SetDataRow(index);
  FFilling = false;
  FCurrent = index;
  UpdateLineDetails();
}

void TRegLinesFrame::UpdateControls() {
  pvgRegNumbers->UpdateRowCount();
  pvgRegNumbers->viewport()->update();
}

void TRegLinesFrame::HideGridEditors() {
  // Only an open editor is closed: closing stores its text, and the change that follows must not
  // close it again.
  for (VelmGrid::TVedavoGrid* g : {pvgRegNumbers, pvgAddresses})
    if (g->EditorMode()) g->SetEditorMode(false);
}

void TRegLinesFrame::CommitAddressEdit() {
  // The address grid edits the selected line: text still in its editor belongs to that line and
  // is stored before another line is selected.
  if (pvgAddresses->EditorMode()) pvgAddresses->SetEditorMode(false);
}

void TRegLinesFrame::EnDisableControls() {
  // The family keeps the number of lines fixed.
  aAddNew->setEnabled(false);
  aDelete->setEnabled(false);
}

void TRegLinesFrame::Changed() {
  if (SilentMode()) return;
  if (GetPluginFrame()) ValidateSetModified();
  DoChange();
}

void TRegLinesFrame::UpdateLineDetails() {
  FFilling = true;
  if (TRegistrationLine* l = CurrentRegLine()) {
    chbUDPKeepAlive->setEnabled(!ReadOnly() && l->Enabled());
    chbUDPKeepAlive->setChecked(l->UDPKeepAlive);
    const bool time = !ReadOnly() && l->Enabled() && l->UDPKeepAlive;
    edUDPKeepAliveTime->setEnabled(time);
    lblSeconds->setEnabled(time);
    edUDPKeepAliveTime->SetValue(l->UDPKeepAliveTime);
    lblDetails->setText(QStringLiteral("Registration details for line %1").arg(l->Number));
  } else {
    chbUDPKeepAlive->setEnabled(false);
    chbUDPKeepAlive->setChecked(false);
    edUDPKeepAliveTime->setEnabled(false);
    edUDPKeepAliveTime->SetValue(kKeepAliveDefault);
    lblSeconds->setEnabled(false);
    lblDetails->setText(QString());
  }
  FFilling = false;
  pvgAddresses->UpdateRowCount();
  pvgAddresses->viewport()->update();
  // The grid is as high as its rows.
  const int rows = AddressRowCount();
  const int rowHeight = pvgAddresses->GetRowHeights(pvgAddresses->HeaderRowCount());
  pvgAddresses->setFixedHeight(rows * (rowHeight + 1) + pvgAddresses->HeaderRowHeight() + 2 + 2 * pvgAddresses->frameWidth());
}

void TRegLinesFrame::UpdateLineNumbers() {
  if (FLines)
    for (std::size_t i = 0; i < FLines->size(); ++i) (*FLines)[i].Number = int(i) + 1;
  lblLineCount->setText(QStringLiteral("Lines %1 / %2").arg(FLines ? int(FLines->size()) : 0).arg(FMaxLineCount));
}

void TRegLinesFrame::AddLine() {
  if (!FLines) return;
  HideGridEditors();
  TRegistrationLine l;
  int top = 0;
  for (const TRegistrationLine& x : *FLines) top = std::max(top, x.Number);
  l.Number = top + 1;
  FLines->push_back(l);
  UpdateControls();
  SetCurrentRegLine(int(FLines->size()) - 1);
  Changed();
  UpdateLineNumbers();
  EnDisableControls();
}

void TRegLinesFrame::DeleteLine() {
  if (!CurrentRegLine()) return;
  HideGridEditors();
  FLines->erase(FLines->begin() + FCurrent);
  UpdateControls();
  SetCurrentRegLine(std::min(FCurrent, int(FLines->size()) - 1));
  Changed();
  UpdateLineNumbers();
  EnDisableControls();
}

// ---- the line grid

QString TRegLinesFrame::LineCellText(int row, TRegLineColumn col) const {
  const TRegistrationLine* l = LineAt(row);
  if (!l) return QString();
  if (col == rlcLine) return QString::number(l->Number);
  if (col == rlcEnable) return l->Enabled() ? QStringLiteral("1") : QStringLiteral("0");
  if (!l->Enabled()) return QString();
  switch (col) {
    case rlcExpires: return QString::number(l->Expires);
    case rlcSource: return AddressSourceName(l->Source);
    case rlcTransport: return AddressSIPTransportName(l->SIPTransport);
    case rlcVoiceMail: return regText(l->VoiceMail);
    default: return QString();
  }
}

bool TRegLinesFrame::LineCellEditable(int row, TRegLineColumn col) const {
  const TRegistrationLine* l = LineAt(row);
  if (!l || col == rlcLine) return false;
  if (col == rlcVoiceMail && l->Source == asVelm) return false;
  if (!l->Enabled()) return col == rlcEnable && !ReadOnly();
  if (l->IsFirstLine()) return (col == rlcExpires || col == rlcSource || col == rlcTransport) && !ReadOnly();
  // Other used lines follow the read-only flag of the frame as well.
  return !ReadOnly();
}

std::pair<int, int> TRegLinesFrame::ExpiresLimits(int row) const {
  const TRegistrationLine* l = LineAt(row);
  if (!l || l->Source != asVelm) return {0, 86400};
  return {FSystem.GetMinVelmRegistrationExpiration(), FSystem.GetDefaultRegistrationExpires()};
}

void TRegLinesFrame::LineMovedToSystem(TRegistrationLine& line) {
  line.Registrar.Source = line.Source;
  if (line.Source != asVelm) return;
  line.Registrar.Host = regBytes(FSystem.GetDefaultVelmHost());
  line.Registrar.Port = FSystem.PortOfTransport(line.SIPTransport);
  // The outbound proxy (an entry of every line) follows the registrar, and so does a SIP proxy
  // the line holds; the backup entries keep theirs.
  line.OutboundProxy = line.Registrar;
  if (line.SIPProxy.Source != asNone) line.SIPProxy = line.Registrar;
}

void TRegLinesFrame::SetLineCell(int row, TRegLineColumn col, const QString& text) {
  TRegistrationLine* l = LineAt(row);
  if (!l) return;
  switch (col) {
    case rlcEnable:
      if (l->IsFirstLine()) return;
      RegLineSetEnabled(*l, text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
      break;
    case rlcLine: l->Number = regNumber(text, l->Number); break;
    case rlcExpires: l->Expires = regNumber(text, 0); break;
    case rlcVoiceMail:
      if (!regStorable(this, text, QStringLiteral("Voice Mail"))) return;
      l->VoiceMail = regBytes(text);
      break;
    case rlcTransport:
      l->SIPTransport = AddressSIPTransportByName(text);
      LineMovedToSystem(*l);
      break;
    case rlcSource: {
      const TAddressSource s = AddressSourceByName(text, asNone);
      RegLineSetSource(*l, s);
      if (s == asVelm || s == asDomain || s == asDNS) {
        l->VoiceMail = VELM_DEFAULT_VOICE_MAIL;
        const int lo = FSystem.GetMinVelmRegistrationExpiration(), hi = FSystem.GetDefaultRegistrationExpires();
        if (l->Expires < lo || l->Expires > hi) l->Expires = hi;
      }
      LineMovedToSystem(*l);
      break;
    }
  }
  if (row == FCurrent) UpdateLineDetails();
  pvgRegNumbers->viewport()->update();
  Changed();
}

// ---- the address grid

int TRegLinesFrame::AddressRowCount() const { return CurrentRegLine() ? int(RegLineAddressTypes().size()) : 0; }

QString TRegLinesFrame::AddressCellText(int row, TRegAddressColumn col) const {
  TRegistrationLine* l = CurrentRegLine();
  const auto types = RegLineAddressTypes();
  if (!l || row < 0 || row >= int(types.size())) return QString();
  if (col == racTitle) return AddressTypeName(types[std::size_t(row)]);
  if (!l->Enabled()) return QString();
  const TAddress* a = RegLineAddress(*l, types[std::size_t(row)]);
  switch (col) {
    case racSource: return AddressSourceName(a->Source);
    case racAddress: return a->Source == asNone ? QString() : regText(a->Host);
    case racPort: return a->Source == asNone ? QString() : QString::number(a->Port);
    default: return QString();
  }
}

bool TRegLinesFrame::AddressCellEnabled(int row, TRegAddressColumn col) const {
  TRegistrationLine* l = CurrentRegLine();
  const auto types = RegLineAddressTypes();
  if (!l || row < 0 || row >= int(types.size())) return false;
  if (col == racTitle) return true;
  if (!l->Enabled()) return false;
  const TAddressType type = types[std::size_t(row)];
  const TAddress* a = RegLineAddress(*l, type);
  if (type == atBackupRegistrar && a->Source == asRedundancy) return false;
  if (col == racSource) return type != atRegistrar && !(type == atSipProxy && l->Source == asVelm);
  if (a->Source == asNone) return false;
  if (col == racPort) return a->Source != asVelm && a->Source != asDNS && a->Source != asRedundancy;
  return true;
}

void TRegLinesFrame::SetAddressCell(int row, TRegAddressColumn col, const QString& text) {
  TRegistrationLine* l = CurrentRegLine();
  const auto types = RegLineAddressTypes();
  if (!l || row < 0 || row >= int(types.size()) || col == racTitle) return;
  TAddress* a = RegLineAddress(*l, types[std::size_t(row)]);
  switch (col) {
    case racSource:
      a->Source = AddressSourceByName(text, asVelm);
      if ((a->Source == asSpecified || a->Source == asDomain) && a->Port == 0) a->Port = VELM_DEFAULT_SIP_PORT;
      else if (a->Source == asDNS) a->Port = 0;
      else if (a->Source == asVelm) {
        a->Host = regBytes(FSystem.GetDefaultVelmHost());
        a->Port = FSystem.PortOfTransport(l->SIPTransport);
      }
      break;
    case racAddress:
      if (!regStorable(this, text, AddressTypeName(types[std::size_t(row)]))) return;
      a->Host = regBytes(text);
      if (a->Source == asVelm) a->Port = FSystem.GetSIPPortByVelmIP(text);
      break;
    case racPort: a->Port = regNumber(text, a->Port); break;
    default: break;
  }
  pvgAddresses->viewport()->update();
  Changed();
}
