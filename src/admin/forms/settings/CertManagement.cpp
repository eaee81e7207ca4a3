/*
 * Runs the certificate window, which shows Velm's key state, certificate, chain and trusted
 * certificates and changes them through the CERT_ calls; the CN validation option goes through a
 * settings transaction instead. LoadData fetches the whole state, fills members and controls and
 * ends in UpdateActions, which enables commands by key, memo texts, selected row and user right.
 * Commands that change the key, certificate or chain call LoadData again rather than patching the
 * window. The customer dialog edits a TCertCustomerInfo, shares its list of alternative hosts with
 * a grid mediator, checks the input and then makes a certificate or a request file.
 */
#include "CertManagement.h"
#include "CertFiles.h"

#include "common/FormUtils.h"
#include "CountriesUtils.h"
#include "StrEncodingTools.h"

#include "common/IPDomainUtils.h"
#include "common/VelmIni.h"
#include "core/DBMgrConnection.h"
#include "core/DPProgramFacts.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/SystemController.h"
#include "core/VelmExceptions.h"
#include "core/WindowRegistry.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridMediator.h"
#include "kdb/modules/GlobalSettings.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"
#include "qtvcl/StringList.h"
#include "qtvcl/WaitCursor.h"
#include "utc/UTCWrapper.h"

#include "IPC_IpDefaults.h"
#include "IPC_SC_Security.h"
// While the next header is read, the name SC_IsConsolePort in it is replaced by the longer one, so
// that header does not declare the plain name. The #undef must follow directly, or code further
// down would be renamed too.
#define SC_IsConsolePort SC_IsConsolePort_OfTheLibrary
#include "uilib/control/ControlExports.h"
#undef SC_IsConsolePort

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHostAddress>
#include <QRegularExpression>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>


#include <vector>

using KDB_Settings::SettingsModule;

namespace {

constexpr int kRightCertificateManager = 71;  // artCertificateManager
// This text and the next are also state: LoadData shows them when the system sends no text, and
// HasCertificate and HasChain compare the memo with them. A different wording put into a memo
// would count as an installed certificate.
const char* const kNoCertificate = "Velm has no certificate. You can generate or upload it.";
const char* const kNoChain = "There is no Certificate Chain. You can  upload it.";
const char* const kCaption = "Security Certificate Management";

// The system speaks UTF-8: subject fields, host names and the escaped texts it answers.
QString CertText(const char* t) { return Utf8ToAnsiStr(t); }

// A record's texts point into these buffers for the length of one call.
struct CertTexts {
  std::vector<QByteArray> Keep;
  // The returned pointer survives later calls: when the vector grows, a QByteArray hands over its
  // heap buffer and the bytes stay where they are. It ends with this object, so the object must
  // outlive the CERT_ call that reads the record.
  char* Of(const QString& t) {
    Keep.push_back(t.toUtf8());
    return Keep.back().data();
  }
};

// An IPv4 address in dotted form or an IPv6 address without a zone: an IP alternative name.
bool IsCertIPAddress(const QString& host) {
  static const QRegularExpression dotted(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}$"));
  if (host.contains(QLatin1Char('%'))) return false;
  const QHostAddress a(host);
  if (a.protocol() == QAbstractSocket::IPv6Protocol) return host.contains(QLatin1Char(':'));
  return a.protocol() == QAbstractSocket::IPv4Protocol && dotted.match(host).hasMatch();
}

// Why a host address cannot be named in a certificate; empty when it can. An address is an IP
// address as above or a host name: at most 253 characters of dot-separated labels, each 1 to 63
// letters, digits and inner hyphens, the last not of digits only; the first label may be the
// wildcard "*". The system applies the same rule.
QString CertHostProblem(const QString& host) {
  if (IsCertIPAddress(host)) return QString();
  if (host.contains(QLatin1Char(':'))) {
    if (host.contains(QLatin1Char('%')))
      return QStringLiteral("an IPv6 address with a zone (such as %eth0) cannot be named in a certificate");
    return QStringLiteral("it is not a valid IPv6 address");
  }
  QString name = host;
  // Only a leading "*." is taken off, so "*.example.com" is checked as "example.com". In "a.*.com"
  // the star stays and the loop below refuses it. The length limit applies to what is left.
  if (name.startsWith(QLatin1String("*."))) name = name.mid(2);
  if (name.size() > 253) return QStringLiteral("a host name has at most 253 characters");
  const QStringList labels = name.split(QLatin1Char('.'));
  for (const QString& label : labels) {
    // A blank host also ends here, because splitting an empty string gives one empty label. For
    // the same reason labels.last() further down has an element to return.
    if (label.isEmpty()) return QStringLiteral("a host name has no empty labels (two dots in a row, or a dot at either end)");
    if (label == QLatin1String("*")) return QStringLiteral("only the first label may be the wildcard \"*\"");
    if (label.size() > 63) return QStringLiteral("a label of a host name has at most 63 characters");
    // isLetterOrNumber accepts letters of every script, so the test below 128 is what keeps "ü"
    // out of a host name.
    for (const QChar c : label)
      if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('-'))))
        return QStringLiteral("a host name holds only letters, digits and hyphens between its dots");
    if (label.startsWith(QLatin1Char('-')) || label.endsWith(QLatin1Char('-')))
      return QStringLiteral("a label of a host name cannot begin or end with a hyphen");
  }
  static const QRegularExpression digits(QStringLiteral("^\\d+$"));
  if (digits.match(labels.last()).hasMatch())
    return QStringLiteral("it is not a valid IPv4 address, and a host name cannot end in a label of digits only");
  return QString();
}

// Characters as a certificate counts them (code points, not UTF-16 units).
qsizetype CertLength(const QString& value) { return value.toUcs4().size(); }

// What is wrong with the customer information before it goes to the system; empty when nothing.
QString CertContentProblem(const TCertCustomerInfo& info) {
  // The first two characters are sent; they must be letters.
  const QString code = info.CountryCode.trimmed().left(2);
  // A blank code is accepted, so the country is optional. Longer input is cut first: "USA" is
  // checked as "US", while "D1" is refused. The bound of 127 keeps out letters that would not fit
  // the two single-byte characters sent.
  if (!code.isEmpty() && (code.size() != 2 || !code[0].isLetter() || !code[1].isLetter() || code[0].unicode() > 127 ||
                          code[1].unicode() > 127))
    return QStringLiteral("Country Code must be two letters (ISO 3166), such as \"DE\".");
  // The upper bounds of X.509 names.
  const struct {
    const char* field;
    // The last entry binds this reference to the temporary returned by Hosts.value(0). Brace
    // initialization of the array keeps that temporary alive as long as the array, so the loop
    // below may read it.
    const QString& value;
    int most;
  } fields[] = {{"State or province", info.StateProvince, 128},
                {"Locality", info.Locality, 128},
                {"Organization Name", info.Organization, 64},
                {"Organization Unit", info.OrganizationUnit, 64},
                {"Host Address", info.Hosts.value(0), 64}};
  // Only the first host is held to 64 characters here. A name of 70 characters is refused as Host
  // Address but passes as an alternative address, where the 253 of CertHostProblem is the limit.
  for (const auto& f : fields)
    if (CertLength(f.value) > f.most)
      return QStringLiteral("%1 is too long: a certificate allows at most %2 characters.").arg(QLatin1String(f.field)).arg(f.most);
  // The position decides the name used in the message: entry 0 is the Host Address field, the
  // later ones are rows of the alternative list.
  for (int i = 0; i < info.Hosts.size(); ++i)
    if (const QString why = CertHostProblem(info.Hosts[i]); !why.isEmpty())
      return QStringLiteral("%1 \"%2\" cannot be used: %3.")
          .arg(i == 0 ? QStringLiteral("Host Address") : QStringLiteral("Alternative Host Address"), info.Hosts[i], why);
  return QString();
}

// The system's refusal of a file that passed the checks above, told as what is wrong.
QString CertRefusal(int what) {
  switch (what) {
    case 0: return QStringLiteral("The certificate was not made for Velm's security key.");
    case 1: return QStringLiteral("The chain does not lead from Velm's certificate to a valid root. The installed chain is kept.");
    default: return QStringLiteral("Velm refused the certificate.");
  }
}

// The error class is told by the start of the message text. Callers explain these refusals in
// their own words and pass other exceptions to ShowDLLException.
bool IsCertError(const EVelmDllException& e) { return e.Message().startsWith(QLatin1String("Certificate Error")); }

bool CertAskYes(const QString& text) { return ShowQuestionDlg(text) == mrYes; }

}  // namespace

QStringList GetVelmIPs() { return RoutedAddresses(true); }

// The alternative addresses: one row per address, each cell edited with an editable drop-down of
// the known hosts; Enter ends the editing.
class THostMediator : public VelmGrid::TVedavoGridMediator {
public:
  // hosts is kept by reference: an edit in the grid changes the dialog's own list at once, with no
  // copying back. The list must therefore outlive the mediator. known is a copy that only feeds
  // the drop-down.
  THostMediator(QStringList& hosts, QStringList known, QWidget* owner)
      : FHosts(hosts), FKnown(std::move(known)), FOwner(owner) {}
  int GetRootChildrenCount(VelmGrid::TVedavoGrid*) override { return int(FHosts.size()); }
  void GetRootChild(VelmGrid::TVedavoGrid*, int childIndex, VelmGrid::TVedavoGridRowInfo& info) override {
    // A row carries its position in the list, not the address itself. After an insertion or
    // removal the same number can mean another address, so the readers below check the range
    // first.
    info.Data = IntToRowData(childIndex, -1);
  }
  QVariant GetCellValue(VelmGrid::TVedavoGrid*, int, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose) override {
    const int r = RowDataToInt(row, -1);
    return r >= 0 && r < FHosts.size() ? FHosts[r] : QString();
  }
  void SetCellValue(VelmGrid::TVedavoGrid* grid, int, VelmGrid::TRowData row, const QVariant& value) override {
    const int r = RowDataToInt(row, -1);
    if (r < 0 || r >= FHosts.size()) return;
    FHosts[r] = value.toString().trimmed();
    grid->viewport()->update();
  }
  void SetCellEditType(VelmGrid::TVedavoGrid*, int, VelmGrid::TRowData, VelmGrid::TEditType& editType) override {
    editType = VelmGrid::TEditType::etCustom;
  }
  void SetCellEditControl(VelmGrid::TVedavoGrid*, int, VelmGrid::TRowData, VelmGrid::TEditType, QWidget*& editControl) override {
    if (!FCombo) {
      // One combo box is made at the first edit and then reused for the rows. FOwner owns it as
      // its parent; the QPointer turns null if the widget is destroyed, and the next edit makes a
      // new one.
      FCombo = new QComboBox(FOwner);
      FCombo->setObjectName(QStringLiteral("cbAltHost"));
      FCombo->setEditable(true);
      // Otherwise Enter would add the typed text to the drop-down, and it would be offered as a
      // known host in later rows.
      FCombo->setInsertPolicy(QComboBox::NoInsert);
      FCombo->addItems(FKnown);
      FCombo->hide();
    }
    editControl = FCombo;
  }
  void GetCustomEditorCellValue(VelmGrid::TVedavoGrid* grid, QWidget* editor, int colTag, VelmGrid::TRowData row,
                                QWidget*& focus) override {
    if (editor != FCombo) return;
    // The box still holds the choice made for an earlier row. Clearing the index also clears the
    // edit text, so this has to come before setEditText.
    FCombo->setCurrentIndex(-1);
    FCombo->setEditText(GetCellValue(grid, colTag, row, VelmGrid::TGetCellValuePurpose::gvForEdit).toString());
    FCombo->lineEdit()->selectAll();
    focus = FCombo->lineEdit();
  }
  void SetCustomEditorCellValue(VelmGrid::TVedavoGrid* grid, QWidget* editor, int colTag, VelmGrid::TRowData row) override {
    if (editor != FCombo) return;
    if (FCombo->currentText().trimmed() != GetCellValue(grid, colTag, row, VelmGrid::TGetCellValuePurpose::gvForEdit).toString())
      SetCellValue(grid, colTag, row, FCombo->currentText());
  }

private:
  QStringList& FHosts;
  QStringList FKnown;
  QWidget* FOwner;
  QPointer<QComboBox> FCombo;
};

// ---- the trusted certificate's details -------------------------------------------------------------

TdlgTrustedCertificateInfo::TdlgTrustedCertificateInfo(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlgTrustedCertificateInfo"));
  setWindowTitle(QStringLiteral("Certificate info"));
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  setModal(false);
  // Closing destroys the window, which runs the destructor and so stores the placement that the
  // constructor reads at the next opening.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* v = new QVBoxLayout(this);
  mmInfo = new QPlainTextEdit(this);
  mmInfo->setObjectName(QStringLiteral("mmInfo"));
  mmInfo->setReadOnly(true);
  v->addWidget(mmInfo, 1);
  btnClose = new QPushButton(QStringLiteral("&Close"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  auto* b = new QHBoxLayout;
  b->addStretch(1);
  b->addWidget(btnClose);
  v->addLayout(b);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::close);  // Escape closes it too
  resize(420, 300);
  ReadFormPlacement(this, false);
}

TdlgTrustedCertificateInfo::~TdlgTrustedCertificateInfo() { SaveFormPlacement(this); }

// ---- the customer dialog ---------------------------------------------------------------------------

TdlgCertCustomerInfo::TdlgCertCustomerInfo(TCertDialogType type, TfrmCertManagement* owner)
    : TVelmDialog(owner), FType(type), FOwner(owner) {
  setObjectName(QStringLiteral("dlgCertCustomerInfo"));
  setWindowTitle(type == cdtGenerate ? QStringLiteral("Generate New Certificate") : QStringLiteral("Generate Certificate Request"));
  auto* v = new QVBoxLayout(this);
  auto* general = new QGroupBox(QStringLiteral("General Info"), this);
  general->setObjectName(QStringLiteral("gbGeneralInfo"));
  auto* f = new QFormLayout(general);
  cbCountryCode = new QComboBox(this);
  cbCountryCode->setObjectName(QStringLiteral("cbCountryCode"));
  cbCountryCode->setEditable(true);
  cbCountryCode->lineEdit()->setMaxLength(124);
  qtvcl::StringList codes;
  GetKnownCountries(nullptr, nullptr, &codes);
  cbCountryCode->addItems(codes.Texts());
  f->addRow(QStringLiteral("Country Code"), cbCountryCode);
  auto* st = new QHBoxLayout;
  edState = new QLineEdit(this);
  edState->setObjectName(QStringLiteral("edState"));
  edState->setMaxLength(255);
  cbStates = new QComboBox(this);
  cbStates->setObjectName(QStringLiteral("cbStates"));
  qtvcl::StringList states;
  GetUSstates(states);
  for (const QString& s : states.Texts())
    if (s != QLatin1String("Washington,D.C.")) cbStates->addItem(s);  // the 50 states
  // Starts hidden beside edState in the same form row. CountryChange shows exactly one of the two,
  // and Info reads the state from the one in use.
  cbStates->hide();
  st->addWidget(edState, 1);
  st->addWidget(cbStates, 1);
  f->addRow(QStringLiteral("State or province"), st);
  auto edit = [this](const char* name) { return NewNamedEdit(this, name, 255); };
  edLocality = edit("edLocality");
  edOrganization = edit("edOrganization");
  edOrganizationUnit = edit("edOrganizationUnit");
  f->addRow(QStringLiteral("Locality"), edLocality);
  f->addRow(QStringLiteral("Organization Name"), edOrganization);
  f->addRow(QStringLiteral("Organization Unit"), edOrganizationUnit);
  seDays = new QSpinBox(this);
  seDays->setObjectName(QStringLiteral("seDays"));
  seDays->setRange(1, 65535);
  seDays->setValue(365);
  f->addRow(QStringLiteral("Days"), seDays);
  // The validity period is sent only when a certificate is generated; the request record is filled
  // without it. The spin box still exists for both types, so LoadFrom and Info can use it without
  // a test and the days survive a request dialog.
  if (type != cdtGenerate) {
    seDays->hide();
    f->labelForField(seDays)->hide();
  }
  cbHostAddress = new QComboBox(this);
  cbHostAddress->setObjectName(QStringLiteral("cbHostAddress"));
  cbHostAddress->setEditable(true);
  cbHostAddress->addItems(owner ? owner->KnownHosts() : QStringList());
  f->addRow(QStringLiteral("Host Address"), cbHostAddress);
  v->addWidget(general);
  auto* alternative = new QGroupBox(QStringLiteral("Alternative Host Addresses"), this);
  alternative->setObjectName(QStringLiteral("gbAlternativeHosts"));
  auto* av = new QVBoxLayout(alternative);
  // The mediator works directly on FAltHosts. Code that adds, removes or replaces entries there
  // must close the open editor first and call UpdateRowCount afterwards.
  FHostMediator = std::make_unique<THostMediator>(FAltHosts, owner ? owner->KnownHosts() : QStringList(), this);
  pvgAltHosts = new VelmGrid::TVedavoGrid(alternative);
  pvgAltHosts->setObjectName(QStringLiteral("pvgAltHosts"));
  pvgAltHosts->SetColumnsCount(1);
  pvgAltHosts->Columns()->AllItems(0)->SetTag(0);
  pvgAltHosts->SetOptionOn(VelmGrid::pvgColumnsFillClientArea, true);
  pvgAltHosts->SetOptionOn(VelmGrid::pvgEditing, true);
  pvgAltHosts->SetMediator(FHostMediator.get());
  av->addWidget(pvgAltHosts, 1);
  v->addWidget(alternative, 1);
  auto* ab = new QHBoxLayout;
  btnAdd = new QPushButton(QStringLiteral("&Add"), this);
  btnDelete = new QPushButton(QStringLiteral("&Delete"), this);
  ab->addWidget(btnAdd);
  ab->addWidget(btnDelete);
  ab->addStretch(1);
  av->addLayout(ab);
  auto* b = new QHBoxLayout;
  btnAction = new QPushButton(type == cdtGenerate ? QStringLiteral("&Generate Certificate") : QStringLiteral("&Generate Request"), this);
  btnAction->setObjectName(QStringLiteral("btnAction"));
  btnClose = new QPushButton(QStringLiteral("&Close"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  b->addStretch(1);
  b->addWidget(btnAction);
  b->addWidget(btnClose);
  v->addLayout(b);
  // Typing "us" sets the text to "US", which emits this signal again. The nested call finds
  // nothing left to change and runs CountryChange, so the outer one returns without repeating it.
  connect(cbCountryCode, &QComboBox::editTextChanged, this, [this](const QString& t) {
    if (t != t.toUpper()) {
      cbCountryCode->setEditText(t.toUpper());
      return;
    }
    CountryChange();
  });
  // activated is emitted for a user's choice, not for setCurrentIndex. The state picked is copied
  // to edState, so it is still there when another country is entered and the plain edit returns.
  connect(cbStates, &QComboBox::activated, this, [this] { edState->setText(cbStates->currentText()); });
  connect(cbHostAddress, &QComboBox::editTextChanged, this, &TdlgCertCustomerInfo::UpdateControls);
  connect(btnAdd, &QPushButton::clicked, this, &TdlgCertCustomerInfo::AddHost);
  connect(btnDelete, &QPushButton::clicked, this, &TdlgCertCustomerInfo::DeleteHost);
  // A generated certificate closes the dialog. After a request the dialog stays open, so a further
  // request can be made from the same data.
  connect(btnAction, &QPushButton::clicked, this, [this] {
    if (ActionClick() && FType == cdtGenerate) accept();
  });
  // Once an action has succeeded, Close counts as acceptance, so RunCustomerDialog keeps the
  // entered data. Without a success the input is dropped.
  connect(btnClose, &QPushButton::clicked, this, [this] { FDone ? accept() : reject(); });
  resize(460, 460);
  UpdateControls();
}

// The members, and with them the mediator, are destroyed before the base class deletes the child
// widgets. Detaching it here keeps the grid from using a mediator that is gone.
TdlgCertCustomerInfo::~TdlgCertCustomerInfo() { pvgAltHosts->SetMediator(nullptr); }

void TdlgCertCustomerInfo::AddHost() {
  pvgAltHosts->HideEditor();  // an open edit goes to its own row first
  // The new row is blank until it is edited. Rows left blank do no harm, since ActionClick drops
  // them.
  FAltHosts << QString();
  pvgAltHosts->UpdateRowCount();
  pvgAltHosts->SetDataRow(int(FAltHosts.size()) - 1);
  pvgAltHosts->setFocus();
  UpdateControls();
}

void TdlgCertCustomerInfo::DeleteHost() {
  // The open edit is written back while the row numbers still match the list. Closed after the
  // removal, it could write into the address that moved up.
  pvgAltHosts->HideEditor();
  const int row = pvgAltHosts->DataRow();
  if (row < 0 || row >= FAltHosts.size()) return;
  FAltHosts.removeAt(row);
  pvgAltHosts->UpdateRowCount();
  // The selection stays at the same position, or moves to the new last row. Deleting row 2 of
  // three leaves two rows, and min(2, 1) selects row 1.
  if (!FAltHosts.isEmpty()) pvgAltHosts->SetDataRow(std::min(row, int(FAltHosts.size()) - 1));
  pvgAltHosts->viewport()->update();
  UpdateControls();
}

void TdlgCertCustomerInfo::CountryChange() {
  const bool us = cbCountryCode->currentText() == QLatin1String("US");
  if (us) {
    // The state already entered is preferred, then the one of the company address. If neither is
    // in the list, findText gives -1 and max picks entry 0, so a US address has a state selected
    // as long as the list has entries.
    int i = cbStates->findText(edState->text());
    if (i < 0 && SettingsModule().company_addr()) i = cbStates->findText(SettingsModule().company_addr()->State_Province);
    cbStates->setCurrentIndex(std::max(0, i));
  }
  // edState keeps its text while it is hidden, so a province typed earlier comes back when the
  // country changes from "US" to another one.
  cbStates->setVisible(us);
  edState->setVisible(!us);
}

void TdlgCertCustomerInfo::UpdateControls() {
  btnAction->setEnabled(!cbHostAddress->currentText().trimmed().isEmpty());
  btnDelete->setEnabled(!FAltHosts.isEmpty());
}

void TdlgCertCustomerInfo::LoadFrom(const TCertCustomerInfo& info) {
  // When this changes the text, CountryChange already runs here, with edState still holding its
  // old content. That is why it is called once more below, after the state has been filled in.
  cbCountryCode->setEditText(info.CountryCode.toUpper());
  edState->setText(info.StateProvince);
  edLocality->setText(info.Locality);
  edOrganization->setText(info.Organization);
  edOrganizationUnit->setText(info.OrganizationUnit);
  seDays->setValue(info.Days);
  cbHostAddress->setEditText(info.Hosts.value(0));
  // Must precede the replacement of the list, or an open edit would be written into a row of the
  // new one.
  pvgAltHosts->HideEditor();
  FAltHosts = info.Hosts.mid(1);
  pvgAltHosts->UpdateRowCount();
  CountryChange();
  UpdateControls();
}

TCertCustomerInfo TdlgCertCustomerInfo::Info() const {
  TCertCustomerInfo i;
  i.CountryCode = cbCountryCode->currentText();
  // The US-state list stands in for the edit while the country is "US" (also once the dialog
  // has closed and nothing is visible).
  i.StateProvince = !cbStates->isHidden() ? cbStates->currentText() : edState->text();
  i.Locality = edLocality->text();
  i.Organization = edOrganization->text();
  i.OrganizationUnit = edOrganizationUnit->text();
  i.Days = seDays->value();
  // Entry 0 is added even when it is blank, since LoadFrom and the checks rely on the first place
  // being the host address.
  i.Hosts << cbHostAddress->currentText().trimmed();
  for (const QString& h : FAltHosts) i.Hosts << h.trimmed();
  return i;
}

// Returns true only when the certificate was generated or the request was written to a file. A
// declined question, a failed check, a cancelled file choice or a refusal returns false and leaves
// the dialog open with its input.
bool TdlgCertCustomerInfo::ActionClick() {
  // An address still being typed counts.
  pvgAltHosts->HideEditor();
  // Blank alternative addresses are dropped without a question.
  FAltHosts.removeIf([](const QString& h) { return h.trimmed().isEmpty(); });
  pvgAltHosts->UpdateRowCount();
  pvgAltHosts->viewport()->update();
  UpdateControls();
  if (!FAltHosts.isEmpty() &&
      VelmMessageDlg(QStringLiteral("Warning! Alternative addresses you entered will be used to generate X509v3 Subject "
                                    "Alternative Name data. Please be advised that some systems do not recognize that "
                                    "information and will verify certificate based on Host Address information only."),
                     mtWarning, mbOK | mbCancel, 0) != mrOk)
    return false;
  // Taken after the blank rows were removed; a blank alternative address would otherwise fail the
  // host check as an empty label.
  const TCertCustomerInfo info = Info();
  if (const QString problem = CertContentProblem(info); !problem.isEmpty()) {
    ShowErrorDlg(problem);
    return false;
  }
  // Declared outside the try block and ahead of the host records, because their name pointers, and
  // later those of the subject fields, lead into its buffers until the CERT_ call has returned.
  CertTexts t;
  std::vector<IPC_SC::t_certificate_host> hosts;
  for (const QString& h : info.Hosts) {
    IPC_SC::t_certificate_host x{};
    x.identifier = IsCertIPAddress(h) ? IPC_SC::HOST_IP : IPC_SC::HOST_DNS;
    x.name = t.Of(h);
    hosts.push_back(x);
  }
  // Cut in the same way as in CertContentProblem, so the characters sent are the ones that were
  // checked.
  const QByteArray country = info.CountryCode.trimmed().left(2).toLatin1();
  try {
    if (FType == cdtGenerate) {
      if (CERT_CertificateExists() &&
          !CertAskYes(QStringLiteral("Velm already has certificate. Do you want to overwrite existing certificate?")))
        return false;
      IPC_SC::t_certificate_content c{};
      // The record was zeroed by its braces, and only the characters present are copied. A blank
      // code therefore leaves the field zero instead of reading past the text.
      std::memcpy(c.Country_Code, country.constData(), std::size_t(std::min<qsizetype>(2, country.size())));
      c.State_Province = t.Of(info.StateProvince);
      c.Locality = t.Of(info.Locality);
      c.Organization = t.Of(info.Organization);
      c.Organization_Unit = t.Of(info.OrganizationUnit);
      c.Hosts.len = std::uint32_t(hosts.size());
      c.Hosts.val = hosts.data();
      c.Days = info.Days;
      CERT_GenerateCertificate(&c);
      // The window behind the dialog is refreshed before the message appears, so it already shows
      // the new certificate while the user reads it.
      if (FOwner) FOwner->LoadData();
      ShowInfoDlg(QStringLiteral("New certificate successfully generated."));
    } else {
      IPC_SC::t_certificate_req_content c{};
      std::memcpy(c.Country_Code, country.constData(), std::size_t(std::min<qsizetype>(2, country.size())));
      c.State_Province = t.Of(info.StateProvince);
      c.Locality = t.Of(info.Locality);
      c.Organization = t.Of(info.Organization);
      c.Organization_Unit = t.Of(info.OrganizationUnit);
      c.Hosts.len = std::uint32_t(hosts.size());
      c.Hosts.val = hosts.data();
      IPC_SC::t_cert_req req;
      IPC_SC::t_cert_req_Construct(&req);
      CERT_GetCertificateRequest(&req, &c);
      // The text is copied into a QString first, because the record's memory is released by the
      // next call.
      const QString text = CertText(req.request);
      IPC_SC::t_cert_req_Free(&req);
      if (text.isEmpty()) {
        ShowErrorDlg(QStringLiteral("Failed to retrieve certificate request"));
        return false;
      }
      // Without an owner or a file chooser the path stays empty, which is handled like a cancelled
      // choice: no message, and the action does not count as done.
      const QString path = FOwner && FOwner->ChooseFile
                               ? FOwner->ChooseFile(true, QStringLiteral("Certification Request (*.csr);;All files (*)"),
                                                    QStringLiteral("VelmRequest.csr"))
                               : QString();
      if (path.isEmpty()) return false;
      QFile out(path);
      if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ShowErrorDlg(QStringLiteral("Cannot write %1").arg(path));
        return false;
      }
      out.write(text.toLatin1());
    }
  } catch (const EVelmDllException& e) {
    // Only certificate errors get the wording below; other failures are shown by ShowDLLException
    // as they came.
    if (!IsCertError(e)) {
      ShowDLLException(e);
      return false;
    }
    // The system refused what the checks above let through: said as what it refused.
    ShowErrorDlg(FType == cdtGenerate
                     ? QStringLiteral("Velm refused to generate the certificate: it did not accept the subject fields or "
                                      "the host addresses.")
                     : QStringLiteral("Velm refused to make the certificate request: it did not accept the subject fields "
                                      "or the host addresses."));
    return false;
  }
  // Set after full success and not reset here, so a later attempt that fails does not turn Close
  // back into a rejection.
  FDone = true;
  return true;
}

// ---- the window ------------------------------------------------------------------------------------

TfrmCertManagement::TfrmCertManagement(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("frmCertManagement"));
  setWindowTitle(QLatin1String(kCaption));
  auto* v = new QVBoxLayout(this);
  pcCertificates = new QTabWidget(this);
  pcCertificates->setObjectName(QStringLiteral("pcCertificates"));
  auto memo = [](QWidget* page, const char* name) {
    auto* m = new QPlainTextEdit(page);
    m->setObjectName(QLatin1String(name));
    m->setReadOnly(true);
    auto* l = new QVBoxLayout(page);
    l->addWidget(m);
    return m;
  };
  tsCertificate = new QWidget;
  mmCertificate = memo(tsCertificate, "mmCertificate");
  pcCertificates->addTab(tsCertificate, QStringLiteral("Certificate"));
  tsChain = new QWidget;
  mmChain = memo(tsChain, "mmChain");
  pcCertificates->addTab(tsChain, QStringLiteral("Certificate Chain"));
  tsTrusted = new QWidget;
  auto* tv = new QVBoxLayout(tsTrusted);
  auto* bar = new QToolBar(tsTrusted);
  aAddTrusted = new QAction(QStringLiteral("Add trusted certificate..."), this);
  aShowTrusted = new QAction(QStringLiteral("Show trusted certificate"), this);
  aRemoveTrusted = new QAction(QStringLiteral("Remove trusted certificate"), this);
  for (QAction* a : {aAddTrusted, aShowTrusted, aRemoveTrusted}) bar->addAction(a);
  tv->addWidget(bar);
  lvTrusted = new QTreeWidget(tsTrusted);
  lvTrusted->setObjectName(QStringLiteral("lvTrusted"));
  lvTrusted->setColumnCount(1);
  lvTrusted->setHeaderLabels({QStringLiteral("Certificate name")});
  lvTrusted->setRootIsDecorated(false);
  // The pop-up's entries follow the toolbar actions' enabled states.
  for (auto [action, text] : {std::pair{aAddTrusted, "Add..."}, std::pair{aShowTrusted, "Show"}, std::pair{aRemoveTrusted, "Remove"}}) {
    auto* item = new QAction(QLatin1String(text), lvTrusted);
    // enabledChanged reports only later changes, so the starting state is copied by hand.
    item->setEnabled(action->isEnabled());
    // The menu entry triggers the toolbar action instead of the command itself, so both ways run
    // through the same connection below.
    connect(item, &QAction::triggered, action, &QAction::trigger);
    connect(action, &QAction::enabledChanged, item, &QAction::setEnabled);
    lvTrusted->addAction(item);
  }
  lvTrusted->setContextMenuPolicy(Qt::ActionsContextMenu);
  tv->addWidget(lvTrusted, 1);
  pcCertificates->addTab(tsTrusted, QStringLiteral("Trusted certificates"));
  tsHTTPS = new QWidget;
  auto* hv = new QVBoxLayout(tsHTTPS);
  hv->addWidget(new QLabel(QStringLiteral("HTTPS secure provisioning global settings"), tsHTTPS));
  chbCNValidation = new QCheckBox(QStringLiteral("Show 'Common Name (CN) validation' option in device profiles"), tsHTTPS);
  chbCNValidation->setObjectName(QStringLiteral("chbCNValidation"));
  hv->addWidget(chbCNValidation);
  lblCNWarning = new QLabel(QStringLiteral("<a href=\"w\">Only enable CN validation when a valid Trusted Certificate is installed on Velm </a>"),
                            tsHTTPS);
  lblCNWarning->setObjectName(QStringLiteral("lblCNWarning"));
  hv->addWidget(lblCNWarning);
  hv->addStretch(1);
  pcCertificates->addTab(tsHTTPS, QStringLiteral("HTTPS Server Settings"));
  v->addWidget(pcCertificates, 1);
  lblKeyStatus = new QLabel(this);
  lblKeyStatus->setObjectName(QStringLiteral("lblKeyStatus"));
  v->addWidget(lblKeyStatus);

  // Each item pairs the address of a member pointer with a caption, and the action made for the
  // menu is stored through that address. The buttons must therefore be built before the connect
  // calls below use those members.
  auto menuButton = [this](const char* name, const QString& text, std::initializer_list<std::pair<QAction**, const char*>> items) {
    auto* b = new QToolButton(this);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setPopupMode(QToolButton::InstantPopup);
    auto* m = new QMenu(b);
    for (auto [slot, caption] : items) {
      *slot = m->addAction(QLatin1String(caption));
    }
    b->setMenu(m);
    return b;
  };
  btnGenerate = menuButton("btnGenerate", QStringLiteral("&Generate"),
                           {{&aGenerateKey, "Security &Key..."}, {&aGenerateRequest, "C&ertificate Request..."},
                            {&aGenerateCertificate, "Self-Signed &Certificate..."}});
  btnUpload = menuButton("btnUpload", QStringLiteral("&Upload"),
                         {{&aUploadKey, "Security &Key..."}, {&aUploadCertificate, "&Certificate..."}, {&aUploadChain, "C&ertificate Chain..."}});
  btnDownload = menuButton("btnDownload", QStringLiteral("&Download"),
                           {{&aDownloadCertificate, "&Certificate..."}, {&aDownloadChain, "C&ertificate Chain..."}});
  btnRemove = menuButton("btnRemove", QStringLiteral("&Remove"),
                         {{&aRemoveKey, "Security &Key..."}, {&aRemoveCertificate, "&Certificate"}, {&aRemoveChain, "C&eritifcate Chain"}});
  btnClose = new QPushButton(QStringLiteral("&Close"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  auto* b = new QHBoxLayout;
  for (QToolButton* t : {btnGenerate, btnUpload, btnDownload, btnRemove}) b->addWidget(t);
  b->addStretch(1);
  b->addWidget(btnClose);
  v->addLayout(b);

  connect(aGenerateKey, &QAction::triggered, this, &TfrmCertManagement::GenerateKey);
  connect(aUploadKey, &QAction::triggered, this, &TfrmCertManagement::UploadKey);
  connect(aRemoveKey, &QAction::triggered, this, &TfrmCertManagement::RemoveKey);
  // The number selects the target throughout the upload: 0 the certificate, 1 the chain, 2 a
  // trusted certificate. Upload passes it on to CertFileProblem and CertRefusal.
  connect(aUploadCertificate, &QAction::triggered, this, [this] { Upload(0); });
  connect(aUploadChain, &QAction::triggered, this, [this] { Upload(1); });
  connect(aAddTrusted, &QAction::triggered, this, [this] { Upload(2); });
  connect(aDownloadCertificate, &QAction::triggered, this, [this] { Download(false); });
  connect(aDownloadChain, &QAction::triggered, this, [this] { Download(true); });
  connect(aRemoveCertificate, &QAction::triggered, this, [this] { RemoveCertificate(false); });
  connect(aRemoveChain, &QAction::triggered, this, [this] { RemoveCertificate(true); });
  connect(aGenerateCertificate, &QAction::triggered, this, [this] { RunCustomerDialog(cdtGenerate); });
  connect(aGenerateRequest, &QAction::triggered, this, [this] { RunCustomerDialog(cdtRequest); });
  connect(aShowTrusted, &QAction::triggered, this, &TfrmCertManagement::ShowTrusted);
  connect(aRemoveTrusted, &QAction::triggered, this, &TfrmCertManagement::RemoveTrusted);
  // A double click does not go through the action, so its enabled state, and with it the user's
  // right, is tested here.
  connect(lvTrusted, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (aShowTrusted->isEnabled()) ShowTrusted();
  });
  connect(lvTrusted, &QTreeWidget::currentItemChanged, this, &TfrmCertManagement::UpdateActions);
  connect(pcCertificates, &QTabWidget::currentChanged, this, &TfrmCertManagement::UpdateActions);
  // clicked is emitted for user input, not for setChecked. LoadData can thus set the box without
  // storing it, and UpdateActions has to call CNValidationClick itself after unticking it.
  connect(chbCNValidation, &QCheckBox::clicked, this, &TfrmCertManagement::CNValidationClick);
  connect(lblCNWarning, &QLabel::linkActivated, this, [this] {
    Box(QStringLiteral("Only enable CN validation when a valid Trusted Certificate is installed on Velm"), mtWarning, mbOK);
  });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  // The commands ask for a path through this replaceable function. An empty string means that
  // nothing was chosen, and the callers also treat a missing function that way.
  ChooseFile = [this](bool save, const QString& filter, const QString& proposed) {
    QFileDialog d(this, windowTitle(), save ? proposed : QString(), filter);
    d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The first pattern of the filter gives the extension a typed name gets (crt, csr, pem).
    static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
    const QRegularExpressionMatch m = pattern.match(filter);
    if (m.hasMatch()) d.setDefaultSuffix(m.captured(1));
    return qtvcl::DialogRunner::ExecModal(&d) == QDialog::Accepted ? d.selectedFiles().value(0) : QString();
  };
  resize(620, 460);
  ReadFormPlacement(this, false);
  FillDefaultCustomerInfo();
  // Runs after the widgets, actions and connections exist, because it fills them and ends in
  // UpdateActions, which touches nearly all of them.
  LoadData();
  // Lets event() receive the bus messages, such as the one sent after a new login.
  qtvcl::MessageBus::RegisterWindow(this);
}

TfrmCertManagement::~TfrmCertManagement() { SaveFormPlacement(this); }

void TfrmCertManagement::ShowHTTPSSettings() { pcCertificates->setCurrentWidget(tsHTTPS); }

// Prepares the first content of the customer dialog from the company address. It runs once, from
// the constructor; later the data of an accepted dialog replaces it while the window lives.
void TfrmCertManagement::FillDefaultCustomerInfo() {
  const KDB_Settings::TCompanyAddress* a = SettingsModule().company_addr();
  FCustomer = TCertCustomerInfo{};
  if (a) {
    // A country that is not in the table gives a negative row and leaves the code blank, which the
    // later check accepts.
    const int row = IndexOfCountry(a->Country);
    FCustomer.CountryCode = row >= 0 ? QLatin1String(KnownCountries[std::size_t(row)].Short) : QString();
    FCustomer.StateProvince = a->State_Province;
    FCustomer.Organization = a->CompanyName;
    FCustomer.Locality = a->City;
  }
  FKnownHosts.clear();
  try {
    FKnownHosts = GetVelmIPs();
  } catch (const EVelmDllException&) {
    // Without the addresses the host is typed by hand.
  }
  // Copied before the domain name is added. With two addresses and the domain example.com, the
  // dialog starts with the first as Host Address and the second as an alternative, while
  // velm.example.com is merely offered in the drop-downs.
  FCustomer.Hosts = FKnownHosts;
  if (a && !a->DomainName.isEmpty()) FKnownHosts << QStringLiteral("velm.") + a->DomainName;
}

void TfrmCertManagement::LoadData() {
  qtvcl::TWaitCursor hourglass;
  // Clearing the list and setting the box below can reach UpdateActions and, through it,
  // CNValidationClick. The flag keeps half-loaded state from being stored as a setting.
  FLoading = true;
  IPC_SC::t_certificate_pack pack;
  IPC_SC::t_certificate_pack_Construct(&pack);
  CERT_GetCertificatePack(&pack);
  const QString cert = CertText(pack.velm.info);
  // The constant must be set exactly as it is when there is no text, since HasCertificate
  // recognizes the missing certificate by it.
  mmCertificate->setPlainText(cert.isEmpty() ? QLatin1String(kNoCertificate) : DecodeCertEscapes(cert));
  // The body stays undecoded. Download writes it to a file, and Upload needs it to find the issuer
  // of Velm's certificate in a new chain.
  FCertBody = CertText(pack.velm.body);
  const QString chain = CertText(pack.CA.info);
  mmChain->setPlainText(chain.isEmpty() ? QLatin1String(kNoChain) : DecodeCertEscapes(chain));
  FChainBody = CertText(pack.CA.body);
  FKeyExists = pack.key_exists;
  IPC_SC::t_certificate_pack_Free(&pack);

  // Remembered by Idx, because the row may shift in the new list. It has to be read before
  // FTrusted is cleared, as SelectedTrusted returns a pointer into that list.
  const int selected = SelectedTrusted() ? SelectedTrusted()->Idx : -1;
  FTrusted.clear();
  IPC_SC::t_certificate_list list;
  IPC_SC::t_certificate_list_Construct(&list);
  CERT_GetTrustedList(&list);
  for (std::uint32_t i = 0; i < list.list.len; ++i) {
    const IPC_SC::t_certificate_info& c = list.list.val[i];
    // The texts are copied, since the record is freed right after the loop. A body without text is
    // taken as an empty one.
    FTrusted.push_back({c.idx, DecodeCertEscapes(CertText(c.name)), QString::fromUtf8(c.body ? c.body : ""),
                        DecodeCertEscapes(CertText(c.info)), c.removable});
  }
  IPC_SC::t_certificate_list_Free(&list);
  // Sorted before the tree is filled, so that row n of lvTrusted and entry n of FTrusted are the
  // same certificate. SelectedTrusted and RemoveTrusted depend on that order.
  std::stable_sort(FTrusted.begin(), FTrusted.end(), [](const TTrustedData& a, const TTrustedData& b) { return a.Idx < b.Idx; });
  lvTrusted->clear();
  for (const TTrustedData& t : FTrusted) new QTreeWidgetItem(lvTrusted, {t.Name});
  for (int i = 0; i < int(FTrusted.size()); ++i)
    if (FTrusted[std::size_t(i)].Idx == selected) lvTrusted->setCurrentItem(lvTrusted->topLevelItem(i));

  // A private copy of the web settings; CNValidationClick changes this one and sends it off.
  FWeb.reset(SettingsModule().Clone_web());
  // The box shows the opposite of default_crt: false gives a tick. Without web or phone settings
  // it is unticked.
  chbCNValidation->setChecked(FWeb && FWeb->phone && !FWeb->phone->default_crt);
  // Cleared before UpdateActions on purpose of order: if the box is ticked while no certificate is
  // installed, the unticking done there is to be stored, and CNValidationClick ignores calls while
  // the flag is set.
  FLoading = false;
  UpdateActions();
}

bool TfrmCertManagement::HasCertificate() const { return mmCertificate->toPlainText() != QLatin1String(kNoCertificate); }
bool TfrmCertManagement::HasChain() const { return mmChain->toPlainText() != QLatin1String(kNoChain); }

// The pointer leads into FTrusted and is good only until that list changes. Null means that no row
// is selected or that the row has no entry.
const TTrustedData* TfrmCertManagement::SelectedTrusted() const {
  const int row = lvTrusted && lvTrusted->currentItem() ? lvTrusted->indexOfTopLevelItem(lvTrusted->currentItem()) : -1;
  return row >= 0 && row < int(FTrusted.size()) ? &FTrusted[std::size_t(row)] : nullptr;
}

void TfrmCertManagement::UpdateActions() {
  const bool may = HasEditRight(kRightCertificateManager);
  const bool cert = HasCertificate(), chain = HasChain();
  // A key is never replaced in one step: generating and uploading are offered only while there is
  // none, so the old key has to be removed first.
  aGenerateKey->setEnabled(!FKeyExists && may);
  aUploadKey->setEnabled(!FKeyExists && may);
  aRemoveKey->setEnabled(FKeyExists && may);
  // Both commands need the key in place. Uploading a certificate or chain is offered without one,
  // and the system decides about it.
  aGenerateCertificate->setEnabled(FKeyExists && may);
  aGenerateRequest->setEnabled(FKeyExists && may);
  aRemoveCertificate->setEnabled(cert && may);
  aDownloadCertificate->setEnabled(cert && may);
  aRemoveChain->setEnabled(chain && may);
  aDownloadChain->setEnabled(chain && may);
  aUploadCertificate->setEnabled(may);
  aUploadChain->setEnabled(may);
  aAddTrusted->setEnabled(may);
  aShowTrusted->setEnabled(SelectedTrusted() && may);
  aRemoveTrusted->setEnabled(SelectedTrusted() && may);
  const bool trustedTab = pcCertificates->currentWidget() == tsTrusted;
  // The trusted tab has its own toolbar, and the four buttons act on the key, certificate and
  // chain only.
  for (QToolButton* t : {btnGenerate, btnUpload, btnDownload, btnRemove}) t->setVisible(!trustedTab);
  lblKeyStatus->setText(FKeyExists ? QStringLiteral("Security key is OK")
                                   : QStringLiteral("Velm doesn't have security key. Please generate or upload one."));
  chbCNValidation->setEnabled(cert);
  // The option needs a certificate. When the certificate has been removed, the box is unticked
  // and, since setChecked does not emit clicked, the change is stored by a direct call. That call
  // does not lead back here, so there is no loop.
  if (!cert && chbCNValidation->isChecked()) {
    chbCNValidation->setChecked(false);
    CNValidationClick();
  }
}

int TfrmCertManagement::Box(const QString& text, TMsgDlgType type, unsigned buttons) {
  return VelmMessageDlg(this, windowTitle(), text, type, buttons, 0);
}

void TfrmCertManagement::GenerateKey() {
  if (!AskYes(QStringLiteral("You are going to modify security key on Velm. All certificates are going to be verified and "
                             "removed in case of incompatible."),
              mtWarning))
    return;
  CERT_GenerateCertificateKey();
  // A new key can cost the installed certificates, so the whole state is fetched again, not just
  // the key status.
  LoadData();
}

void TfrmCertManagement::UploadKey() {
  if (!AskYes(QStringLiteral("You are going to modify security key on Velm. All certificates are going to be verified and "
                             "removed in case of incompatible."),
              mtWarning))
    return;
  const QString path = ChooseFile ? ChooseFile(false, QStringLiteral("Security Keys (*.pem);;All files (*)"), QString()) : QString();
  QFile f(path);
  // A cancelled choice and a file that cannot be opened both end here without a message, before
  // anything is sent.
  if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) return;
  QByteArray body = f.readAll();
  // The record points into body, which must stay unchanged until the call has returned.
  IPC_SC::t_cert_key k{};
  k.body = body.data();
  try {
    CERT_SetCertificateKey(&k);
  } catch (const EVelmDllException& e) {
    // A refusal is explained by looking at the file: without the end of a "PRIVATE KEY-----" line
    // it was no PEM key at all, otherwise the key itself was not accepted.
    if (!IsCertError(e))
      ShowDLLException(e);
    else if (!body.contains("PRIVATE KEY-----"))
      Box(QStringLiteral("The file holds no private key in PEM text form."), mtError, mbOK);
    else
      Box(QStringLiteral("Velm refused the key: it is encrypted, damaged or does not belong to Velm's certificate."), mtError, mbOK);
  }
  // The key text is overwritten before the buffer is released. Standing behind the try block, this
  // also runs after a refused key.
  body.fill('\0');
  LoadData();
}

void TfrmCertManagement::RemoveKey() {
  // The certificates depend on the key: removing it is asked first.
  if (!AskYes(QStringLiteral("Remove the security key from Velm? Certificates made for it will no longer work."))) return;
  CERT_RemoveCertificateKey();
  // Certificates depend on the key, so their texts and the enabled commands are refreshed along
  // with the key status.
  LoadData();
}

void TfrmCertManagement::Upload(int what) {
  const QString path = ChooseFile ? ChooseFile(false, QStringLiteral("Certificates (*.crt);;All files (*)"), QString()) : QString();
  QFile f(path);
  if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) return;
  // Converted before the check, because CertFileProblem counts PEM blocks and would find none in a
  // binary certificate.
  QByteArray body = CertAsPem(f.readAll());
  // Problems that can be seen in the file are told here, before the system is called. FCertBody
  // matters for a chain only: one certificate of the chain must be the issuer of the installed
  // certificate.
  if (const QString problem = CertFileProblem(body, what, FCertBody.toLatin1()); !problem.isEmpty()) {
    Box(problem, mtError, mbOK);
    return;
  }
  // Only the body is supplied. info points to an empty text, so the record carries a valid pointer
  // there too.
  QByteArray info;
  IPC_SC::t_certificate c{};
  c.info = info.data();
  c.body = body.data();
  try {
    if (what == 0) CERT_SetCertificate(&c);
    if (what == 1) CERT_SetCertificateChain(&c);
    if (what == 2) CERT_AddTrusted(&c);
  } catch (const EVelmDllException& e) {
    IsCertError(e) ? void(Box(CertRefusal(what), mtError, mbOK)) : ShowDLLException(e);
  }
  // Also runs after a refusal, so the window shows what the system really holds, such as the chain
  // that was kept.
  LoadData();
}

void TfrmCertManagement::Download(bool chain) {
  const QString path = ChooseFile ? ChooseFile(true, QStringLiteral("Certificates (*.crt);;All files (*)"),
                                               chain ? QStringLiteral("VelmCertificateChain.crt") : QStringLiteral("VelmCertificate.crt"))
                                  : QString();
  if (path.isEmpty()) return;
  QFile f(path);
  // Text mode writes line feeds as the platform's line ends. Truncate removes the rest of a longer
  // file that is overwritten.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
    Box(QStringLiteral("Cannot write %1").arg(path), mtError, mbOK);
    return;
  }
  // Writes the body fetched by the last LoadData; the system is not asked again.
  f.write((chain ? FChainBody : FCertBody).toLatin1());
}

void TfrmCertManagement::RemoveCertificate(bool chain) {
  if (!AskYes(chain ? QStringLiteral("Remove Certificate Chain from Velm?") : QStringLiteral("Remove Certificate from Velm?"))) return;
  chain ? CERT_RemoveCertificateChain() : CERT_RemoveCertificate();
  LoadData();
}

void TfrmCertManagement::RunCustomerDialog(TCertDialogType type) {
  TdlgCertCustomerInfo d(type, this);
  d.LoadFrom(FCustomer);
  // The data is kept for the next certificate or request made in this window. After a rejection
  // FCustomer stays as it was, and the next dialog starts from the earlier values.
  if (qtvcl::DialogRunner::ExecModal(&d) == QDialog::Accepted) FCustomer = d.Info();
  LoadData();
}

void TfrmCertManagement::ShowTrusted() {
  const TTrustedData* t = SelectedTrusted();
  if (!t) return;
  FTrustedInfo = t->Info;
  // An open window is reused, so showing a second certificate replaces the text of the first. The
  // test relies on FInfoWindow being null once the window, which deletes itself on closing, is
  // gone.
  if (!FInfoWindow) FInfoWindow = new TdlgTrustedCertificateInfo(this);
  FInfoWindow->mmInfo->setPlainText(t->Info);
  FInfoWindow->show();
  FInfoWindow->raise();
}

void TfrmCertManagement::RemoveTrusted() {
  const TTrustedData* t = SelectedTrusted();
  // The right is tested again at the moment of removal, in addition to the enabled state of the
  // action.
  if (!t || !HasEditRight(kRightCertificateManager)) return;
  // The system marks such certificates as not removable when it sends the list. They go away with
  // the chain, so the user is told that instead of being asked.
  if (!t->CanRemove) {
    Box(QStringLiteral("This certificate belongs to Velm Certificate Chain and could be removed only with Velm "
                       "Certificate Chain."),
        mtWarning, mbOK);
    return;
  }
  if (Box(QStringLiteral("Remove selected trusted certificate?"), mtConfirmation, mbOK | mbCancel) != mrOk) return;
  const int row = lvTrusted->indexOfTopLevelItem(lvTrusted->currentItem());
  // The system is told first: if the call throws, list and tree stay unchanged and still match. t
  // points into FTrusted, so its Idx has to be read before the entry is erased.
  CERT_RemoveTrusted(t->Idx);
  FTrusted.erase(FTrusted.begin() + row);
  // takeTopLevelItem hands the item over to the caller, so it is deleted here.
  delete lvTrusted->takeTopLevelItem(row);
  // Selects the row that moved up, or the new last one. Removing row 2 of three gives min(2, 1) =
  // 1. After the last certificate the index is -1, topLevelItem returns null and nothing is
  // selected.
  lvTrusted->setCurrentItem(lvTrusted->topLevelItem(std::min(row, lvTrusted->topLevelItemCount() - 1)));
  UpdateActions();
}

void TfrmCertManagement::CNValidationClick() {
  if (FLoading || !FWeb || !FWeb->phone) return;
  // The box is the inverse of the stored flag, as in LoadData: ticked stores false.
  FWeb->phone->default_crt = !chbCNValidation->isChecked();
  try {
    const TransactionDescription t = StartTransaction();
    // A fresh clone from the module receives the content of FWeb and is queued. FWeb itself stays
    // with the window for the next click.
    std::unique_ptr<KDB_Settings::TWebSettings> w(SettingsModule().Clone_web());
    w->Assign(*FWeb);
    SettingsModule().QueueForUpdate(t, {w.get()});
    CommitTransaction();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

bool TfrmCertManagement::event(QEvent* e) {
  if (e->type() != qtvcl::BusMessageEvent::EventType()) return TVelmDialog::event(e);
  // Another user may have other rights, so the commands are enabled anew. The data is not loaded
  // again. Other bus messages are ignored but still count as handled.
  if (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == VELM_ADMIN_RELOGIN) UpdateActions();
  return true;
}

// Hands over a factory under the class name, so a caller that knows only this name can open the
// window. Each call of the factory makes a new window for the given owner.
void RegisterCertManagement() {
  TWindowRegistry::Register(QStringLiteral("TfrmCertManagement"), [](QWidget* owner) -> QWidget* { return new TfrmCertManagement(owner); });
}
