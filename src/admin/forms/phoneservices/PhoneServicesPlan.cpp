// The special dial plan's server entries and the Phone Services window's page rules.
#include "PhoneServicesPlan.h"

#include <algorithm>
#include <memory>

namespace phone_services {

using namespace KDB_CallRouting;

namespace {

// One "D" for each extension character, so "300" gives "DDD" and an empty extension gives an empty
// string.
QString PhsDigits(qsizetype count) { return QString(count, QLatin1Char('D')); }

// The tail goes behind both the extension in the pattern and the D's in the transform, which keeps
// the two the same length. PageExtension cuts two characters off the page pattern and
// BlockCallerIdPrefix cuts one off the anonymizer pattern, so a change of either tail's length
// must be made there too.
QString PhsTail(TRouteType type) {
  switch (type) {
    case TRouteType::rtBindServer: return QStringLiteral("XXX");
    case TRouteType::rtPageServer: return QStringLiteral("XX");
    case TRouteType::rtVMserver:
    case TRouteType::rtAnonymizer:
    case TRouteType::rtPhoneLogin: return QStringLiteral("@");
    // Any other type gets no tail: its pattern is the bare extension.
    default: return {};
  }
}

// Only the first route is written, and the entry must have one. The callers pass new entries,
// entries found by their route type, or entries whose route count they have checked.
void PhsSetEntry(TDialPlanEntry* e, const QString& pattern, const QString& transform) {
  e->SetPattern(pattern);
  e->DPRoute(0)->transform = transform;
}

// A new entry of one route of `type` at the top of the plan.
TDialPlanEntry* PhsInsert(TDialPlan& plan, TRouteType type, const QString& name) {
  // A null result is reported as a full plan. Callers that remove or insert several entries count
  // the room beforehand, because a throw at this point would come after part of their work was
  // done.
  TDialPlanEntry* e = plan.InsertEntry(type);
  if (!e) throw ESpecialPlanError("The special dial plan is full");
  e->name = name;
  return e;
}

}  // namespace

// Enhanced parking and any value outside the enumeration both end in the default branch and get
// `maxLinesTotal` unchanged.
int ParkExtensionMaxLength(int parkRange, int maxLinesTotal) {
  switch (parkRange) {
    case cprSingleDigit:
    case cprNonZeroSingleDigit: return 2;
    case cprDoubleDigit:
    case cprNonZeroDoubleDigit: return 3;
    default: return maxLinesTotal;
  }
}

// With `maxLinesTotal` 20, cprNonZeroDoubleDigit gives 1 to 99 and the limit plays no part, while
// cprEnhanced gives 1 to 20.
TParkSlots ParkSlots(int parkRange, int maxLinesTotal) {
  TParkSlots s;
  s.low = (parkRange == cprSingleDigit || parkRange == cprDoubleDigit) ? 0 : 1;
  s.hi = (parkRange == cprDoubleDigit || parkRange == cprNonZeroDoubleDigit) ? 99 : maxLinesTotal;
  return s;
}

// The extension is cut before anything is derived from it, so pattern and transform stay the same
// length. Extension "70" with a two-digit range gives "70XX" with "DDXX" for parking and "70" with
// "DD" for pickup; enhanced parking gives the single entry "70@" with "DD@".
void RebuildParkEntries(TDialPlan& plan, const QString& extension, int parkRange) {
  const QString ext = extension.left(kServerExtensionLength);
  const QString d = PhsDigits(ext.size());
  // Room first, so that a full plan is left as it was.
  if (!ext.isEmpty()) {
    // The present park entries are counted because their places become free before the new ones go
    // in. In a full plan of 20 with two park entries, 20 - 2 + 2 still fits; with only one, 20 - 1
    // + 2 is 21 and the call throws.
    int parks = 0;
    for (int i = 0; i < plan.Plans()->Count(); ++i) {
      const TDialPlanEntry* e = plan.Plans()->GetItem(i);
      if (e->RouteCount() > 0 && e->FirstRouteType() == TRouteType::rtParkServer) ++parks;
    }
    const int needed = parkRange == cprEnhanced ? 1 : 2;
    // A negative maximum switches the room check off.
    const int max = plan.Plans()->MaxSize();
    if (max >= 0 && plan.Plans()->Count() - parks + needed > max)
      throw ESpecialPlanError("The special dial plan is full");
  }
  // With an empty extension the work on park entries ends with this removal.
  plan.RemovePlansByRoute(TRouteType::rtParkServer);
  if (!ext.isEmpty()) {
    if (parkRange == cprEnhanced) {
      PhsSetEntry(PhsInsert(plan, TRouteType::rtParkServer, QStringLiteral("Park or Pickup")), ext + QLatin1Char('@'),
                  d + QLatin1Char('@'));
    } else {
      const QString slot = parkRange == cprDoubleDigit || parkRange == cprNonZeroDoubleDigit ? QStringLiteral("XX")
                                                                                             : QStringLiteral("X");
      // Inserted at the top: the pickup entry first, so that the park entry ends up before it.
      PhsSetEntry(PhsInsert(plan, TRouteType::rtParkServer, QStringLiteral("Pickup Call")), ext, d);
      PhsSetEntry(PhsInsert(plan, TRouteType::rtParkServer, QStringLiteral("Park Call")), ext + slot, d + slot);
    }
  }
  // The target index is taken after the removals and insertions, so it is the last place of the
  // finished plan. The move also happens for an empty extension, and is skipped when there is no
  // intercom entry.
  if (TDialPlanEntry* intercom = plan.GetFirstPlanByRoute(TRouteType::rtIntercom))
    plan.PlanEntryMove(intercom, plan.Plans()->Count() - 1);
}

// "Hi %name%!" becomes three runs: "Hi " plain, "%name%" variable and "!" plain. The runs of a
// line joined together give the line back, percent signs included.
std::vector<std::vector<TTemplateRun>> TemplateVariableRuns(const QString& text) {
  std::vector<std::vector<TTemplateRun>> lines;
  QString all = text;
  // Without this a "\r" would stay at the end of each line, and a blank line would no longer count
  // as empty.
  all.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  for (const QString& line : all.split(QLatin1Char('\n'))) {
    if (line.isEmpty()) continue;
    std::vector<TTemplateRun> runs;
    qsizetype at = 0;
    while (at < line.size()) {
      const qsizetype open = line.indexOf(QLatin1Char('%'), at);
      if (open < 0) {
        runs.push_back({line.mid(at), false});
        break;
      }
      if (open > at) runs.push_back({line.mid(at, open - at), false});
      const qsizetype close = line.indexOf(QLatin1Char('%'), open + 1);
      // The end lies beyond the opening "%" in either case, so the loop moves on each time and
      // stops at the line's end. "%%" is a variable run of two characters.
      const qsizetype end = close < 0 ? line.size() : close + 1;
      runs.push_back({line.mid(open, end - open), true});
      at = end;
    }
    lines.push_back(std::move(runs));
  }
  return lines;
}

// For extension "500" and `idLength` 4 the main entry gets "500XXXX" with "DDDXXXX" and the other
// one "500" with "DDD". Unlike the server entries, the extension is not shortened here.
void WriteConferenceEntries(TDialPlan& plan, const QString& extension, int idLength) {
  const QString conference = QStringLiteral("Conference");
  TDialPlanEntry* main = nullptr;
  TDialPlanEntry* fresh = nullptr;
  for (int i = 0; i < plan.Plans()->Count(); ++i) {
    TDialPlanEntry* e = plan.Plans()->GetItem(i);
    if (e->RouteCount() == 0 || e->FirstRouteType() != TRouteType::rtConference) continue;
    // The name alone tells the two entries apart, compared exactly. Further entries of either kind
    // are left untouched.
    if (e->name == conference) {
      if (!main) main = e;
    } else if (!fresh) {
      fresh = e;
    }
  }
  // Both gaps are counted before the first insertion; otherwise the second could fail with the
  // first already in the plan.
  const int missing = (main ? 0 : 1) + (fresh ? 0 : 1);
  const int max = plan.Plans()->MaxSize();
  if (missing > 0 && max >= 0 && plan.Plans()->Count() + missing > max)
    throw ESpecialPlanError("The special dial plan is full");
  // Each insertion goes to the top, so when both are missing the new-conference entry ends up
  // above the main one.
  if (!main) main = PhsInsert(plan, TRouteType::rtConference, conference);
  if (!fresh) fresh = PhsInsert(plan, TRouteType::rtConference, QStringLiteral("New ") + conference);
  // A negative length counts as zero; both entries then have the same pattern.
  const QString id(std::max(idLength, 0), QLatin1Char('X'));
  const QString d = PhsDigits(extension.size());
  PhsSetEntry(main, extension + id, d + id);
  PhsSetEntry(fresh, extension, d);
}

// Page extension "300" gives the page entry "300XX" with "DDDXX" and the intercom entry "300@"
// with "DDD@". `parkRange` matters for the park server only.
void WriteServerEntry(TDialPlan& plan, TRouteType type, const QString& extension, int parkRange) {
  if (type == TRouteType::rtParkServer) {
    RebuildParkEntries(plan, extension, parkRange);
    return;
  }
  const QString ext = extension.left(kServerExtensionLength);
  const QString d = PhsDigits(ext.size());
  TDialPlanEntry* intercom = nullptr;
  if (type == TRouteType::rtPageServer) {
    // Looked up before anything is written, so that the throw leaves the page entry unchanged.
    intercom = plan.GetFirstPlanByRoute(TRouteType::rtIntercom);
    if (!intercom) throw ESpecialPlanError("Internal error: the special dial plan has no intercom entry");
  }
  TDialPlanEntry* e = plan.GetFirstPlanByRoute(type);
  if (!e) e = PhsInsert(plan, type, GetNameByRouteType(type));
  const QString tail = PhsTail(type);
  PhsSetEntry(e, ext + tail, d + tail);
  if (intercom) PhsSetEntry(intercom, ext + QLatin1Char('@'), d + QLatin1Char('@'));
}

// Reverses what WriteServerEntry appended: "300XX" gives "300". A pattern of two characters or
// fewer holds no extension and gives an empty string.
QString PageExtension(const TDialPlan& plan) {
  const TDialPlanEntry* e = plan.GetFirstPlanByRoute(TRouteType::rtPageServer);
  if (!e) return {};
  const QString p = e->Pattern().left(31);
  return p.size() > 2 ? p.chopped(2) : QString();
}

// The character cut off is the "@" that WriteServerEntry appends, so "123@" reads back as "123".
QString BlockCallerIdPrefix(const TDialPlan& plan) {
  const TDialPlanEntry* e = plan.GetFirstPlanByRoute(TRouteType::rtAnonymizer);
  if (!e || e->Pattern().size() <= 1) return {};
  return e->Pattern().chopped(1);
}

// WriteServerEntry keeps the first eight characters, so a longer prefix reads back shortened.
bool SetBlockCallerIdPrefix(TDialPlan& plan, const QString& prefix) {
  if (prefix.isEmpty()) return plan.RemovePlansByRoute(TRouteType::rtAnonymizer);
  WriteServerEntry(plan, TRouteType::rtAnonymizer, prefix);
  return true;
}

// `error` stays false for no default, so the caller must look at the text as well to notice the
// warning. `voiceDIDs` changes the wording only, not the outcome.
TDefaultServicesCheck CheckDefaultAutoAttendants(int defaults, bool voiceDIDs) {
  const QString kind = QStringLiteral("Auto Attendant");
  TDefaultServicesCheck r;
  if (defaults == 0) {
    r.text = (voiceDIDs ? QStringLiteral("No %1 is designated as default one (with empty DID). No %2 will be "
                                         "available for external callers.")
                        : QStringLiteral("No %1 is designated as default one. No %2 will be available for external "
                                         "callers."))
                 .arg(kind, kind);
  } else if (defaults > 1) {
    r.error = true;
    r.text = (voiceDIDs ? QStringLiteral("%1 %2s are designated as default. Only one %3 can be default (with empty DID).")
                        : QStringLiteral("There are %1 %2s. If no DID is used for incoming calls then only one %3 can "
                                         "be in the system"))
                 .arg(QString::number(defaults), kind, kind);
  }
  return r;
}

// An empty DID passes, as does one of three or more characters; "12" is reported.
QString CheckServiceDIDLength(const QString& did, const QString& serviceName) {
  if (did.size() != 1 && did.size() != 2) return {};
  return QStringLiteral("DID \"%1\" of System Service \"%2\" is shorter than minimum length %3.")
      .arg(did, serviceName, QString::number(3));
}

// A number that has since disappeared is compared as an empty string: a page server remembered as
// "300" and now absent gives parameter 3 with "300" and "". One remembered as empty and now absent
// gives no change.
std::vector<TServerNumberChange> ServerNumberChanges(const TServerNumbers& remembered, const TServerNumbers& now) {
  std::vector<TServerNumberChange> out;
  const struct {
    int parameter;
    // References into the two arguments; the table lives only as long as this call.
    const std::optional<QString>& before;
    const std::optional<QString>& after;
  } numbers[] = {{kDPParamPageServer, remembered.PageServer, now.PageServer},
                 {kDPParamVoiceMail, remembered.VoiceMail, now.VoiceMail},
                 {kDPParamParkServer, remembered.ParkServer, now.ParkServer}};
  for (const auto& n : numbers) {
    const QString after = n.after.value_or(QString());
    if (n.before && n.before->compare(after, Qt::CaseSensitive) != 0) out.push_back({n.parameter, *n.before, after});
  }
  return out;
}

}  // namespace phone_services
