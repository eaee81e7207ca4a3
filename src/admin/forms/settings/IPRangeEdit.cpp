/*
 * Edits one IPv4 range or subnet as a TIPRangeValue and refuses it when it is malformed or
 * overlaps another. SetRange fills the controls of the chosen kind, Range builds the value back
 * from them, and Accept runs CheckIPRangeEdit on it before the dialog may close. The overlap test
 * compares First and Last for both kinds, which is why Range also works out Last for a subnet. A
 * wrapper at the end lets UI tests drive the same controls by name.
 */
#include "IPRangeEdit.h"

#include "common/IPDomainUtils.h"
#include "grid/VelmIPAddress.h"
#include "utc/UTCWrapper.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <QVBoxLayout>

// A range needs a nonzero First and a Last not below it; a single address is allowed. A subnet
// needs a prefix of 1 to 31 and no host bits in First: with 24 the mask is 0xFFFFFF00, so
// 0x0A000100 passes and 0x0A000105 does not. Last is not looked at for a subnet.
bool TIPRangeValue::IsValid() const {
  if (NML == -1) return First != 0 && Last >= First;
  // Has to come before the shift: a length of 0 would shift a 32-bit value by 32, which is
  // undefined.
  if (NML < 1 || NML > 31) return false;
  const quint32 mask = ~quint32(0) << (32 - NML);
  return First != 0 && (First & ~mask) == 0;
}

QString TIPRangeValue::AsString() const {
  if (NML == -1) return NumIpAddrToString(First) + QStringLiteral(" - ") + NumIpAddrToString(Last);
  return NumIpAddrToString(First) + QLatin1Char('/') + QString::number(NML);
}

// Both ends belong to the range: 10..20 and 20..30 overlap, 10..20 and 21..30 do not. Subnets need
// their Last filled in for this.
bool IPRangesOverlap(const TIPRangeValue& a, const TIPRangeValue& b) { return a.First <= b.Last && b.First <= a.Last; }

QString CheckIPRangeEdit(const TIPRangeValue& range, bool hasDuplicates) {
  const QString kind = range.NML == -1 ? QStringLiteral("IP Range") : QStringLiteral("Subnet");
  // Validity comes first, so an invalid entry is never reported as a duplicate.
  if (!range.IsValid()) return QStringLiteral("Invalid %1").arg(kind);
  if (hasDuplicates) return QStringLiteral("Duplicate or overlapped %1").arg(kind);
  return QString();
}

// The list must not contain the range being edited, or it would be found to overlap itself.
QString CheckIPRangeEdit(const TIPRangeValue& range, const std::vector<TIPRangeValue>& others) {
  return CheckIPRangeEdit(range, std::any_of(others.begin(), others.end(),
                                             [&](const TIPRangeValue& o) { return IPRangesOverlap(range, o); }));
}

TdlgIPRangeEdit::TdlgIPRangeEdit(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("dlgIPRangeEdit"));
  setWindowTitle(QStringLiteral("Edit IP Range"));
  auto* v = new QVBoxLayout(this);
  auto* f = new QFormLayout;
  rbIPRange = new QRadioButton(QStringLiteral("IP Range"), this);
  rbIPRange->setObjectName(QStringLiteral("rbIPRange"));
  rbIPRange->setChecked(true);
  ipaRangeFirst = new VelmGrid::TCustomVelmIPAddress(this);
  ipaRangeFirst->setObjectName(QStringLiteral("ipaRangeFirst"));
  ipaRangeLast = new VelmGrid::TCustomVelmIPAddress(this);
  ipaRangeLast->setObjectName(QStringLiteral("ipaRangeLast"));
  f->addRow(rbIPRange);
  f->addRow(QStringLiteral("First IP"), ipaRangeFirst);
  f->addRow(QStringLiteral("Last IP"), ipaRangeLast);
  rbSubnet = new QRadioButton(QStringLiteral("Subnet"), this);
  rbSubnet->setObjectName(QStringLiteral("rbSubnet"));
  ipaSubnetIP = new VelmGrid::TCustomVelmIPAddress(this);
  ipaSubnetIP->setObjectName(QStringLiteral("ipaSubnetIP"));
  ipmaSubnet = new VelmGrid::TCustomVelmIPMask(this);
  ipmaSubnet->setObjectName(QStringLiteral("ipmaSubnet"));
  // Starts from a prefix length that IsValid accepts.
  ipmaSubnet->SetNML(31);
  f->addRow(rbSubnet);
  f->addRow(QStringLiteral("IP"), ipaSubnetIP);
  f->addRow(QStringLiteral("Subnet"), ipmaSubnet);
  v->addLayout(f);
  auto* b = new QHBoxLayout;
  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  b->addStretch(1);
  b->addWidget(btnOk);
  b->addWidget(btnCancel);
  v->addLayout(b);
  // One connection is enough: the two radio buttons share a parent and exclude each other, so
  // choosing Subnet also toggles this one.
  connect(rbIPRange, &QRadioButton::toggled, this, &TdlgIPRangeEdit::UpdateControls);
  // The dialog closes through accept() only after Accept() has passed the entry.
  connect(btnOk, &QPushButton::clicked, this, [this] {
    if (Accept()) accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  UpdateControls();
}

// Besides the title, the flag reaches RangeHasDuplicates, which must leave out the edited range
// itself when it is not new.
void TdlgIPRangeEdit::SetNew(bool isNew) {
  FNew = isNew;
  setWindowTitle(isNew ? QStringLiteral("New IP range") : QStringLiteral("Edit IP Range"));
}

void TdlgIPRangeEdit::UpdateControls() {
  const bool range = rbIPRange->isChecked();
  ipaRangeFirst->setEnabled(range);
  ipaRangeLast->setEnabled(range);
  ipaSubnetIP->setEnabled(!range);
  ipmaSubnet->setEnabled(!range);
}

void TdlgIPRangeEdit::showEvent(QShowEvent* e) {
  TVelmDialog::showEvent(e);
  (rbIPRange->isChecked() ? ipaRangeFirst : ipaSubnetIP)->setFocus();
}

// For a subnet r.Last is not used; Range derives it again from the address and prefix length.
void TdlgIPRangeEdit::SetRange(const TIPRangeValue& r) {
  if (r.NML == -1) {
    rbIPRange->setChecked(true);
    ipaRangeFirst->SetIPv4(r.First);
    ipaRangeLast->SetIPv4(r.Last);
  } else {
    rbSubnet->setChecked(true);
    ipaSubnetIP->SetIPv4(r.First);
    ipmaSubnet->SetNML(r.NML);
  }
  UpdateControls();
}

TIPRangeValue TdlgIPRangeEdit::Range() const {
  TIPRangeValue r;
  if (rbIPRange->isChecked()) {
    r.First = ipaRangeFirst->IPv4();
    r.Last = ipaRangeLast->IPv4();
    r.NML = -1;
  } else {
    r.First = ipaSubnetIP->IPv4();
    r.NML = ipmaSubnet->NML();
    // With length 24 the mask is 0xFFFFFF00, so First 0x0A000100 gives Last 0x0A0001FF. A length
    // outside 1 to 31 takes mask 0 to avoid an undefined shift; Last is then 0xFFFFFFFF, and
    // IsValid rejects the value by its length.
    const quint32 mask = r.NML > 0 && r.NML < 32 ? ~quint32(0) << (32 - r.NML) : 0;
    r.Last = r.First | ~mask;
  }
  return r;
}

bool TdlgIPRangeEdit::Accept() {
  const TIPRangeValue r = Range();
  // The callback is asked only about valid ranges, and if none is set there is no overlap check.
  const QString m = CheckIPRangeEdit(r, r.IsValid() && RangeHasDuplicates && RangeHasDuplicates(r, FNew));
  if (m.isEmpty()) return true;
  ShowErrorDlg(m);
  return false;
}

// ---- the UI-test wrapper ---------------------------------------------------------------------------

namespace {

// Translates the test commands into the dialog's buttons and edits. With F null, commands answer
// -1 and settings answer false.
class TUTCLocationIPEditWrapper : public TUTCFormWrapper {
public:
  explicit TUTCLocationIPEditWrapper(QWidget* control) : TUTCFormWrapper(control), F(UTCCast<TdlgIPRangeEdit>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCLocationIPEditWrapper(control); }
  int UTCCommand() override {
    if (!F) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Apply")) return SimpleButton(F->btnOk);
    if (c == QLatin1String("Close")) return SimpleButton(F->btnCancel);
    if (c == QLatin1String("IPRange")) return SelectRadioButton(F->rbIPRange);
    if (c == QLatin1String("IPSubnet")) return SelectRadioButton(F->rbSubnet);
    return -1;  // the window's own names only
  }
  bool UTCSet() override {
    if (!F) return false;
    const QString n = CmdName();
    const std::pair<const char*, VelmGrid::TCustomVelmIPAddress*> addresses[] = {
        {"FirstIP", F->ipaRangeFirst}, {"LastIP", F->ipaRangeLast}, {"Subnet", F->ipaSubnetIP}};
    for (const auto& [name, edit] : addresses)
      if (n == QLatin1String(name)) {
        edit->SetText(P2());
        // Reads the text back, so a value that the edit changed or did not take counts as a
        // failure.
        return edit->Text() == P2();
      }
    // Takes the prefix length as a decimal number, such as 24, not as a dotted mask. Text that is
    // no number throws, while an unknown name just returns false.
    if (n == QLatin1String("SubnetMask")) {
      bool ok = false;
      const int nml = P2().toInt(&ok);
      if (!ok) throw std::invalid_argument("not a number");
      F->ipmaSubnet->SetNML(nml);
      return true;
    }
    return false;
  }

private:
  TdlgIPRangeEdit* F;
};

}  // namespace

// Registers the factory under the dialog's meta-object, so it is tied to the class and not to one
// window.
void RegisterIPRangeEdit() { RegisterFormWrapper(&TdlgIPRangeEdit::staticMetaObject, &TUTCLocationIPEditWrapper::Create); }
