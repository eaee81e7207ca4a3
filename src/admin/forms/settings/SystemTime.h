// The clock of a node as the System Clock window sets it: the offset sent for a correction of the
// local time, of GMT or from the PC's clock, and the node's NTP server list with its duplicate and
// length rules and its record; and the "NTP Server" dialog that asks for one address.
#pragma once

#include "core/MessageDlg.h"

#include <QDateTime>
#include <QStringList>

#include <cstdint>
#include <vector>

class QLineEdit;
class QPushButton;
namespace IPC_SC {
struct t_ntp_server;
struct t_ntp_server_list;
}

enum TTypeOfTimeCorrection { tocUTC = 0, tocLocal = 1, tocPCSync = 2 };

// The node's clock as read: its local and GMT times, the PC time of the answer and the round trip.
struct TClockReading {
  QDateTime VelmTime, VelmUTCTime, WhenVelmTimeRequested;
  qint64 RoundTripMs = 0;
};

// The offset to send, in milliseconds; the corrected time's milliseconds count as 0.
qint64 ClockOffsetMs(TTypeOfTimeCorrection kind, const TClockReading& reading, const QDateTime& correctedLocal,
                     const QDateTime& correctedUTC, const QDateTime& whenCorrected, const QDateTime& now);
// Whole seconds and the millisecond part, both with the offset's sign.
void SplitClockOffset(qint64 offsetMs, std::int32_t& seconds, std::int32_t& milliseconds);

inline constexpr int kMaxNTPServerLength = 99;

class TNTPServerList {
public:
  QStringList Items;
  // Each gives the refusal ("Duplicate %s Address"), empty when done. Duplicates compare without
  // regard to case; an entry may keep its own text.
  QString Add(const QString& address);
  QString Modify(int index, const QString& address);
  void Delete(int index);
  // One 100-byte slot per entry, held by `buffer`; false with "NTP server name exceeded
  // MAX_NTP_SERVER_LENGTH" for a longer address (nothing filled).
  bool ToRecord(std::vector<IPC_SC::t_ntp_server>& buffer, IPC_SC::t_ntp_server_list& out, QString& error) const;
};

// "NTP Server": one host address, checked on OK.
class TfrmSNTPAddress : public TVelmDialog {
  Q_OBJECT
public:
  explicit TfrmSNTPAddress(QWidget* parent = nullptr);
  QLineEdit* edAddress;
  QPushButton *btOK, *btCancel;
  // The host-name check; its message is shown and false keeps the dialog open.
  bool Accept();
};
