/*
 * Checks the numbers, users and destinations typed into call rules and keeps the destination lines
 * of a rule. The functions that return a QString give an empty string for valid input and a
 * message otherwise. TDestinationList turns lines into prefixed text and back, and its mutators
 * finish with Changed(), which keeps an empty line available and updates the "all my phones"
 * flags.
 */
#include "forms/callrules/CallRuleChecks.h"

#include "common/IPDomainUtils.h"

#include <algorithm>

using namespace KDB_CallRouting;

// Empty text passes, so callers that need a number test for blank text first. Digits are compared
// by code, which refuses digits of other scripts.
bool CHR_IsValidPhoneNumber(const QString& text) {
  for (QChar c : text) {
    const ushort u = c.unicode();
    if ((u >= '0' && u <= '9') || u == ' ' || u == '#' || u == '(' || u == ')' || u == '*' || u == '+' || u == ',' ||
        u == '-' || u == '.')
      continue;
    return false;
  }
  return true;
}

bool CHR_IsValidVoiceMailBoxNumber(const QString& text) {
  QString rest;
  // The prefixes are case-sensitive, and just these three spellings count.
  for (const char* prefix : {"voicemail.", "voice.mail.", "Voice.Mail."})
    if (text.startsWith(QLatin1String(prefix))) {
      rest = text.mid(int(qstrlen(prefix)));
      break;
    }
  if (rest.isNull()) return false;
  if (rest.startsWith(QLatin1Char('.'))) rest.remove(0, 1);
  if (rest.isEmpty()) return false;
  // What follows the last dot must be a number from -3 to 4. "voicemail.100.2" splits into box
  // "100" and 2, while "voicemail.100.7" is refused.
  const int dot = int(rest.lastIndexOf(QLatin1Char('.')));
  if (dot < 0) return CHR_IsValidPhoneNumber(rest);
  bool ok = false;
  const int greeting = rest.mid(dot + 1).toInt(&ok);
  return ok && greeting >= -3 && greeting <= 4 && CHR_IsValidPhoneNumber(rest.left(dot));
}

bool CHR_IsPhoneNumber(const QString& entry) { return entry.isEmpty() || entry.startsWith(QLatin1Char('#')); }

namespace {

bool HasControlCharacter(const QString& text) {
  return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

}  // namespace

QString CheckForwardDestination(const QString& destination) {
  // A rule's text cannot hold a double quote or a control character in a destination.
  if (destination.contains(QLatin1Char('"')) || HasControlCharacter(destination))
    return QStringLiteral("Phone number or extension you entered is invalid!");
  const int at = int(destination.indexOf(QLatin1Char('@')));
  if (at >= 0) {
    const QString host = destination.mid(at + 1);
    // An IPv4 address written exactly in its dotted form needs no host-name check.
    const quint32 ip = StringToNumIpAddr(host);
    if (!host.isEmpty() && ip != 0xFFFFFFFFu && NumIpAddrToString(ip) == host) return {};
    QString err;
    if (!IsValidHostName(host, err, ipMandatory)) return err;
    return {};
  }
  if (CHR_IsValidPhoneNumber(destination) || CHR_IsValidVoiceMailBoxNumber(destination)) return {};
  return QStringLiteral("Phone number or extension you entered is invalid!");
}

QString ValidateNumberOrUser(const QString& text) {
  const QString invalid = QStringLiteral("\"%1\" is invalid Phone Number or User ID").arg(text);
  if (text.trimmed().isEmpty()) return invalid;
  if (text.contains(QLatin1Char('@'))) {
    QString err;
    return IsValidEMail(text, err, emMandatory) ? QString() : err;
  }
  return CHR_IsValidPhoneNumber(text) || CHR_IsValidVoiceMailBoxNumber(text) ? QString() : invalid;
}

// The entry is written on success alone and must not be null. "100" becomes "#100"; text with an
// '@' is stored unchanged. Voice mail boxes are not accepted here, unlike in ValidateNumberOrUser.
QString ValidateCallerEntry(const QString& text, QString* entry) {
  const QString invalid = QStringLiteral("\"%1\" is invalid Phone Number or User ID").arg(text);
  if (text.trimmed().isEmpty()) return invalid;
  // A rule's caller list separates entries by commas and quotes each: neither may be in one.
  if (text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\'')) || text.contains(QLatin1Char(',')) ||
      HasControlCharacter(text))
    return invalid;
  if (!text.contains(QLatin1Char('@'))) {
    if (!CHR_IsValidPhoneNumber(text)) return invalid;
    *entry = QLatin1Char('#') + text;
    return {};
  }
  QString err;
  if (!IsValidEMail(text, err, emMandatory)) return err;
  *entry = text;
  return {};
}

bool IsPhoneIdText(const QString& text) {
  for (QChar c : text) {
    // The limit of 128 keeps out accented and non-Latin letters, which isLetterOrNumber() accepts.
    if (c.isLetterOrNumber() && c.unicode() < 128) continue;
    if (QStringLiteral("!'()*-._~").contains(c)) continue;
    return false;
  }
  return true;
}

// ---- destination lines -------------------------------------------------------------------------

bool TDestinationLine::IsDefined() const {
  if (!Active || Data.DType == chrdtUndefined) return false;
  // A phone number counts once it has visible text; for the other types the type is enough.
  return Data.DType != chrdtPhoneNumber || !Data.DisplayValue.trimmed().isEmpty();
}

QString TDestinationLine::FormattedDestination() const {
  // The type indexes the prefix table, so the table must follow the order of the enum.
  return QLatin1String(sCHR_DestPrefixes[size_t(Data.DType)]) + Data.Value;
}

// At least one line is created, so FLines[0] exists even for a count of 0.
TDestinationList::TDestinationList(int lines, std::vector<TMetaDevice> metaDevices)
    : FLines(size_t(std::max(lines, 1))), FMetaDevices(std::move(metaDevices)) {
  FLines[0].Active = true;
  Changed();
}

void TDestinationList::SetDestination(int line, TCHRDestinationType type, const QString& display, const QString& value) {
  // at() throws for a line out of range; a negative line becomes a huge index and throws too.
  TDestinationLine& l = FLines.at(size_t(line));
  l.Data = {display, value, type};
  if (type != chrdtUndefined) l.Active = true;
  Changed();
}

void TDestinationList::SetFormattedDestination(int line, const QString& formatted) {
  // Blank text leaves the line as it was, and the return also protects at(0) below.
  if (formatted.trimmed().isEmpty()) return;
  const QString value = formatted.mid(1);
  switch (formatted.at(0).unicode()) {
    case '#': SetDestination(line, chrdtPhoneNumber, value, value); break;
    case '*': SetDestination(line, chrdtAllDevices, QStringLiteral("All my phones"), value); break;
    case '$': {
      // A predefined phone's id reads as that phone with its detailed name; any other id is a phone.
      for (const TMetaDevice& m : FMetaDevices)
        if (m.ID == value) {
          SetDestination(line, chrdtMetaDevice, m.DetailedName, value);
          return;
        }
      SetDestination(line, chrdtDeviceID, value, value);
      break;
    }
    default: break;
  }
}

// Lines past the last entry keep their contents, so call ClearAll first to replace the whole list.
// An entry with an unknown prefix still uses up a line.
void TDestinationList::SetDelimitedText(const QString& text) {
  int line = 0;
  for (const QString& entry : SplitFormattedContacts(text)) {
    if (entry.trimmed().isEmpty()) continue;
    if (line >= Count()) break;  // the dialog holds as many destinations as it has lines
    SetFormattedDestination(line++, entry);
  }
  Changed();
}

QString TDestinationList::GetDelimitedText() const {
  QStringList entries;
  for (const auto& l : FLines)
    if (l.Active && l.Data.DType != chrdtUndefined) entries << l.FormattedDestination();
  return JoinFormattedContacts(entries);
}

QString TDestinationList::GetContacts() const {
  QStringList shown;
  for (const auto& l : FLines)
    if (l.Active && l.Data.DType != chrdtUndefined)
      shown << (l.Data.DType == chrdtAllDevices ? QStringLiteral("All my phones") : l.Data.DisplayValue);
  return shown.join(QStringLiteral(", "));
}

bool TDestinationList::IsAnyDefinedDestination() const {
  return std::any_of(FLines.begin(), FLines.end(), [](const TDestinationLine& l) { return l.IsDefined(); });
}

bool TDestinationList::IsAnyDestination(TCHRDestinationType type) const {
  return std::any_of(FLines.begin(), FLines.end(), [type](const TDestinationLine& l) { return l.Active && l.Data.DType == type; });
}

QString TDestinationList::Check() {
  for (auto& l : FLines) {
    if (!l.Active || l.Data.DType != chrdtPhoneNumber) continue;
    // A phone line left blank is turned back into an empty line instead of being reported.
    if (l.Data.Value.trimmed().isEmpty()) {
      l.Data = {};
      continue;
    }
    if (const QString e = ValidateNumberOrUser(l.Data.Value); !e.isEmpty()) return e;
  }
  Changed();
  return {};
}

void TDestinationList::ClearAll() {
  for (size_t i = 0; i < FLines.size(); ++i) {
    FLines[i].Data = {};
    FLines[i].Active = i == 0;
  }
  Changed();
}

void TDestinationList::Changed() {
  bool sawEmpty = false;
  for (auto& l : FLines) {
    // An empty active line stops any further one from opening. With two filled lines and two
    // inactive ones, the third becomes active and the fourth does not.
    if (l.Active && l.Data.DType == chrdtUndefined) sawEmpty = true;
    if (!l.Active && !sawEmpty) {
      l.Active = true;  // one empty line after the filled ones
      break;
    }
  }
  // Once one active line means all phones, the flag goes off for every line, that one included.
  const bool all = IsAnyDestination(chrdtAllDevices);
  for (auto& l : FLines) l.AllMyPhonesEnabled = !all;
}
