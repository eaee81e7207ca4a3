/*
 * Works out clock corrections, keeps the list of NTP server names and provides the dialog for
 * entering one name. The list refuses duplicates without regard to case and is packed into the IPC
 * record by ToRecord, which points into a buffer the caller supplies. The dialog closes with OK
 * only after the host name passes validation. A wrapper lets UI tests fill in the name and press
 * OK.
 */
#include "SystemTime.h"

#include "common/IPDomainUtils.h"
#include "utc/UTCWrapper.h"

#include "IPC_SC_Time.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

// The result is the corrected time minus the system's reading, less the time elapsed since that
// reading and half the round trip. A reading of 12:00:00 corrected to 12:01:00 five seconds later,
// with no round trip, gives 60000 - 5000 = 55000 ms.
qint64 ClockOffsetMs(TTypeOfTimeCorrection kind, const TClockReading& r, const QDateTime& correctedLocal,
                     const QDateTime& correctedUTC, const QDateTime& whenCorrected, const QDateTime& now) {
  // Drops the milliseconds, so 12:01:00.700 counts as 12:01:00.
  auto whole = [](QDateTime t) {
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second(), 0));
    return t;
  };
  const qint64 half = r.RoundTripMs / 2;
  switch (kind) {
    case tocUTC:
      return r.VelmUTCTime.msecsTo(whole(correctedUTC)) - r.WhenVelmTimeRequested.msecsTo(now) - half;
    case tocLocal:
      return r.VelmTime.msecsTo(whole(correctedLocal)) - r.WhenVelmTimeRequested.msecsTo(now) - half;
    case tocPCSync:
      // Elapsed time ends at whenCorrected rather than now, so a delay before this call does not
      // shift the result.
      return r.VelmUTCTime.msecsTo(whole(correctedUTC)) - r.WhenVelmTimeRequested.msecsTo(whenCorrected) - half;
  }
  return 0;
}

// Both parts carry the sign of the offset: -1500 ms becomes -1 s and -500 ms, which add up to the
// original.
void SplitClockOffset(qint64 offsetMs, std::int32_t& seconds, std::int32_t& milliseconds) {
  const qint64 sign = offsetMs < 0 ? -1 : 1;
  const qint64 a = offsetMs < 0 ? -offsetMs : offsetMs;
  seconds = std::int32_t(sign * (a / 1000));
  milliseconds = std::int32_t(sign * (a % 1000));
}

// Returns an empty string once the address is appended; a refused duplicate leaves the list
// unchanged.
QString TNTPServerList::Add(const QString& address) {
  for (const QString& s : Items)
    if (s.compare(address, Qt::CaseInsensitive) == 0) return QStringLiteral("Duplicate %1 Address").arg(address);
  Items << address;
  return QString();
}

// An index out of range changes nothing and also returns an empty string, so the result alone does
// not prove a change. The entry itself is left out of the comparison, so its letter case can be
// edited.
QString TNTPServerList::Modify(int index, const QString& address) {
  if (index < 0 || index >= Items.size()) return QString();
  for (int i = 0; i < Items.size(); ++i)
    if (i != index && Items[i].compare(address, Qt::CaseInsensitive) == 0) return QStringLiteral("Duplicate %1 Address").arg(address);
  Items[index] = address;
  return QString();
}

void TNTPServerList::Delete(int index) {
  if (index >= 0 && index < Items.size()) Items.removeAt(index);
}

// On success out points into buffer, so buffer must outlive out and not be resized meanwhile. An
// empty list gives length 0 and a null pointer.
bool TNTPServerList::ToRecord(std::vector<IPC_SC::t_ntp_server>& buffer, IPC_SC::t_ntp_server_list& out,
                              QString& error) const {
  out.items.len = 0;
  out.items.val = nullptr;
  buffer.clear();
  for (const QString& s : Items)
    if (s.toLocal8Bit().size() > kMaxNTPServerLength) {
      error = QStringLiteral("NTP server name exceeded MAX_NTP_SERVER_LENGTH");
      return false;
    }
  buffer.resize(std::size_t(Items.size()));
  for (int i = 0; i < Items.size(); ++i) {
    // The copy below brings no terminator; the zero fill ends shorter names and clears the
    // remaining bytes.
    std::memset(buffer[std::size_t(i)].name, 0, sizeof buffer[std::size_t(i)].name);
    const QByteArray b = Items[i].toLocal8Bit();
    std::memcpy(buffer[std::size_t(i)].name, b.constData(), std::size_t(b.size()));
  }
  out.items.len = std::uint32_t(buffer.size());
  out.items.val = buffer.empty() ? nullptr : buffer.data();
  return true;
}

TfrmSNTPAddress::TfrmSNTPAddress(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("TfrmSNTPAddress"));
  setWindowTitle(QStringLiteral("NTP Server"));
  auto* v = new QVBoxLayout(this);
  auto* f = new QFormLayout;
  edAddress = new QLineEdit(this);
  edAddress->setObjectName(QStringLiteral("edAddr"));
  // This limit counts characters, so a name with multi-byte letters can fit here and still be
  // refused by ToRecord.
  edAddress->setMaxLength(kMaxNTPServerLength);
  f->addRow(QStringLiteral("Host address"), edAddress);
  v->addLayout(f);
  auto* b = new QHBoxLayout;
  btOK = new QPushButton(QStringLiteral("OK"), this);
  btOK->setObjectName(QStringLiteral("btOk"));
  btOK->setDefault(true);
  // The field starts empty and textChanged fires only on a change, so the button must be disabled
  // by hand first.
  btOK->setEnabled(false);
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  b->addStretch(1);
  b->addWidget(btOK);
  b->addWidget(btCancel);
  v->addLayout(b);
  connect(edAddress, &QLineEdit::textChanged, this, [this](const QString& t) { btOK->setEnabled(!t.isEmpty()); });
  connect(btOK, &QPushButton::clicked, this, [this] {
    // Accept validates and reports; the lower-case accept closes the dialog. After a refusal it
    // stays open with the text kept.
    if (Accept()) accept();
  });
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmSNTPAddress::Accept() {
  QString message;
  if (!IsValidHostName(edAddress->text(), message, ipMandatory)) {
    ShowErrorDlg(message);
    return false;
  }
  return true;
}

// ---- the UI-test wrapper ---------------------------------------------------------------------------

namespace {

// F is tested before each use, and names not handled here return -1 or false.
class TUTCNTPAddressWrapper : public TUTCFormWrapper {
public:
  explicit TUTCNTPAddressWrapper(QWidget* control) : TUTCFormWrapper(control), F(UTCCast<TfrmSNTPAddress>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCNTPAddressWrapper(control); }
  int UTCCommand() override {
    if (F && CmdName() == QLatin1String("OK")) return SimpleButton(F->btOK);
    return -1;  // the window's own names only
  }
  bool UTCSet() override {
    if (F && CmdName() == QLatin1String("Host")) return SetText(F->edAddress, P2());
    return false;
  }

private:
  TfrmSNTPAddress* F;
};

}  // namespace

void RegisterSystemTime() { RegisterFormWrapper(&TfrmSNTPAddress::staticMetaObject, &TUTCNTPAddressWrapper::Create); }
