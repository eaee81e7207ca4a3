// Feeds arbitrary bytes (as 8-bit text) to the rule-text reader, walking them the way a stored
// call-handling rule is read: the version, then the items of each section with their payloads.
// Syntax and conversion errors are expected; anything else (a crash, a hang) is a finding.
#include "core/RuleText.h"

#include <cstddef>
#include <cstdint>

namespace {

// Reads what follows an item's name, choosing the form by the name in any letter case. The item's
// closing is left to the caller, which loops over the items of a section. A findme payload calls
// this function again for the item nested in it. Syntax errors are thrown through to the entry
// point, which ends that walk and goes on to a second pass over the text.
void ReadPayload(TRulesReader& r, const QString& item) {
  const QString name = item.toLower();
  if (name == QLatin1String("noanswer") || name == QLatin1String("location") || name == QLatin1String("weekdays")) {
    r.ReadInteger();
  } else if (name == QLatin1String("presence")) {
    while (!r.EndOfSection() && !r.EndOfSream())
      if (r.ReadToken().isEmpty()) r.Skip(1);
  } else if (name == QLatin1String("callfrom") || name == QLatin1String("forwardto")) {
    r.ReadString();
  } else if (name == QLatin1String("daterange")) {
    r.ReadListBegin();
    while (!r.EndOfList()) {
      if (r.EndOfSream()) throw ERulesReaderException(QStringLiteral("\")\" expected"));
      // Two flags say which dates follow: true and false means only a start date, false and false
      // means none.
      const bool from = r.ReadBoolean(), to = r.ReadBoolean();
      if (from) r.ReadDate();
      if (to) r.ReadDate();
    }
    r.ReadListEnd();
  } else if (name == QLatin1String("timeframe")) {
    r.ReadListBegin();
    while (!r.EndOfList()) {
      if (r.EndOfSream()) throw ERulesReaderException(QStringLiteral("\")\" expected"));
      // One flag covers both times, so a frame has two times or none.
      if (r.ReadBoolean()) {
        r.ReadTime();
        r.ReadTime();
      }
    }
    r.ReadListEnd();
  } else if (name == QLatin1String("forwardtovm")) {
    if (!r.EndOfSection() && !r.EndOfSream()) {
      r.ReadInteger();
      if (r.CurChar() == QLatin1Char('.')) r.Skip(1);
      r.ReadToken();
    }
  } else if (name == QLatin1String("findme")) {
    // Each Try holds To, For and Ask in that order. The first other name ends the loop, and the
    // name read after it selects the nested payload.
    for (QString next = r.ReadSection(QString()); next.compare(QLatin1String("Try"), Qt::CaseInsensitive) == 0;
         next = r.ReadSection(QString())) {
      r.ReadSection(QStringLiteral("To"));
      r.ReadCommaSeparatedString();
      r.ReadSection(QStringLiteral("For"));
      r.ReadInteger();
      r.ReadSection(QStringLiteral("Ask"));
      r.ReadInteger();
    }
    ReadPayload(r, r.ReadSection(QString()));
    r.SkipEndOfSection();
    r.SkipEndOfSection();
    if (!r.EndOfSream() && !r.EndOfSection()) r.ReadSection(QString());
  } else if (!r.EndOfSection() && !r.EndOfSream()) {
    r.ReadInteger();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
  TRulesReader r(text);
  try {
    r.ReadSection(QStringLiteral("Version"));
    r.ReadInteger();
    r.SkipEndOfSection();
    for (const char* section : {"Triggers", "Conditions", "Actions"}) {
      r.ReadSection(QLatin1String(section));
      while (!r.EndOfSection()) {
        const QString item = r.ReadSection(QString());
        // Without this, an item with no name could be read again and again at the same place.
        if (item.isEmpty()) throw ERulesReaderException(QStringLiteral("Section name was expected but not found"));
        ReadPayload(r, item);
        r.SkipEndOfSection();
      }
      r.SkipEndOfSection();
    }
  } catch (const ERulesReaderException&) {
  } catch (const ERuleConvertError&) {
  }
  // The reader's other operations on what is left.
  TRulesReader rest(text);
  // This reader starts at the beginning of the whole text, so these calls run even when the rule
  // was refused early.
  try {
    while (!rest.EndOfSream()) {
      rest.ReadString();
      rest.ReadTime();
      if (rest.ReadToken().isEmpty()) rest.Skip(1);
    }
  } catch (const ERulesReaderException&) {
  }
  return 0;
}
