// The special dial plan as the Phone Services window keeps it: the entries of the system's own
// servers (voice mail, park, bind and page servers, caller-ID blocking, phone login), and the
// rules of the Servers and Call Parking pages that do not need a window.
#pragma once

#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

#include "CallRouting.h"

namespace phone_services {

// call_park_range of the group-pickup settings.
enum TCallParkRange {
  cprSingleDigit = 0,         // "0 to 9"
  cprNonZeroSingleDigit = 1,  // "1 to 9"
  cprDoubleDigit = 2,         // "0 to 99"
  cprNonZeroDoubleDigit = 3,  // "1 to 99"
  cprEnhanced = 4,            // enhanced call parking
};

// assignment of the group-pickup settings.
enum TParkAssignment { paUseLowest = 0, paCircularly = 1 };

// Longest extension a server entry of the special dial plan keeps.
constexpr int kServerExtensionLength = 8;

// The longest park-server extension the Servers page accepts for a park range; enhanced parking
// takes the hardware limit "PARK.MaxLinesTotal" (`maxLinesTotal`).
int ParkExtensionMaxLength(int parkRange, int maxLinesTotal);

// The slot range of a park range: low 0 for the ranges starting at 0, else 1; high 99 for the
// two-digit ranges, else `maxLinesTotal`.
struct TParkSlots {
  int low = 0;
  int hi = 0;
  bool operator==(const TParkSlots&) const = default;
};
TParkSlots ParkSlots(int parkRange, int maxLinesTotal);

// Thrown when the special dial plan cannot take an entry (it is full) or lacks the intercom entry
// a page-server write needs; the plan is left as it was.
class ESpecialPlanError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Writes the entry of `type` for `extension` (its first 8 characters): the park server rebuilds
// its park and pickup entries for `parkRange`; any other type sets the pattern and transform of
// its first entry (a new one named after the type is put at the top when there is none), and the
// page server also sets the intercom entry.
void WriteServerEntry(KDB_CallRouting::TDialPlan& plan, KDB_CallRouting::TRouteType type, const QString& extension,
                      int parkRange = cprSingleDigit);

// The conference server's two entries for the main extension `extension` (n characters) and an
// access ID of `idLength` digits: the entry named "Conference" takes pattern extension + X*idLength
// and transform D*n + X*idLength; the first other conference entry (the new-conference entry)
// takes the extension and D*n. A missing one is put at the top ("Conference", "New Conference").
// A plan without room for them is left as it was.
void WriteConferenceEntries(KDB_CallRouting::TDialPlan& plan, const QString& extension, int idLength);

// The invitation template's variable list as laid out on the Conference page: its non-empty
// lines, each cut into runs; a run from a "%" up to and including the next "%" is a variable
// (shown highlighted), everything else plain. An unclosed "%" starts a variable to the line's end.
struct TTemplateRun {
  QString text;
  bool variable = false;
  bool operator==(const TTemplateRun&) const = default;
};
std::vector<std::vector<TTemplateRun>> TemplateVariableRuns(const QString& text);

// Removes every park-server entry and, for a non-empty extension, puts the park entry first and
// the pickup entry (when the range has one) second; the intercom entry then moves to the end.
void RebuildParkEntries(KDB_CallRouting::TDialPlan& plan, const QString& extension, int parkRange);

// The page-server extension: the first page-server pattern (31 characters) without its last two.
QString PageExtension(const KDB_CallRouting::TDialPlan& plan);
// The caller-ID blocking prefix: the first anonymizer pattern without its last character, empty
// when that pattern is one character or there is none.
QString BlockCallerIdPrefix(const KDB_CallRouting::TDialPlan& plan);
// Sets the caller-ID blocking prefix: a non-empty text writes the anonymizer entry, an empty one
// removes every anonymizer entry. True when the plan changed.
bool SetBlockCallerIdPrefix(KDB_CallRouting::TDialPlan& plan, const QString& prefix);

// The Apply check of default auto attendants: empty text when exactly one is default; the
// warning (Apply goes on) for none; the error (Apply stops) for more than one.
struct TDefaultServicesCheck {
  bool error = false;
  QString text;
};
TDefaultServicesCheck CheckDefaultAutoAttendants(int defaults, bool voiceDIDs);

// The Apply check of a service's voice DID: the error for a DID of one or two characters, else
// empty.
QString CheckServiceDIDLength(const QString& did, const QString& serviceName);

// The numbers of the system's own servers that device profiles may hold: remembered at load and
// after Apply, compared after Apply. A number is absent when no service (or entry) had it.
struct TServerNumbers {
  std::optional<QString> VoiceMail, ParkServer, PageServer;
};

// One change of a server number for the device profiles (parameter as the device plug-ins number
// them: voice mail 1, park server 2, page server 3; data word 0).
struct TServerNumberChange {
  int Parameter = 0;
  QString OldValue, NewValue;
  bool operator==(const TServerNumberChange&) const = default;
};
inline constexpr int kDPParamVoiceMail = 1, kDPParamParkServer = 2, kDPParamPageServer = 3;

// The page server first, then voice mail, then the park server; each only when it was
// remembered and its number differs (case-sensitive) from the current one.
std::vector<TServerNumberChange> ServerNumberChanges(const TServerNumbers& remembered, const TServerNumbers& now);

}  // namespace phone_services
