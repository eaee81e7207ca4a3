/*
 * Turns an old-format configuration text into a new document rooted at polycomConfig, one
 * attribute at a time. CfcConvertText asks CfcConvertKey for the new path of each attribute,
 * writes the value there and files the outcome in the reports. CfcConvertKey tries the codec
 * preferences first, then patterns built once from the key table, and last a fallback that only
 * swaps the root.
 */
#include "CfcConvert.h"

#include <QRegularExpression>

#include <vector>

#include "PolycomKeys.h"
#include "PolycomSettings.h"
#include "PolycomXml.h"

namespace cfc_convert {

struct Rule {
  QRegularExpression pattern;
  QString target;  // with %d/%s placeholders; empty: dropped
};

const std::vector<Rule>& Rules() {
  static const std::vector<Rule> rules = [] {
    std::vector<Rule> out;
    for (int i = 0; i < kPolyKeyCount; ++i) {
      const QString old = QString::fromLatin1(PolyKeyCell(i, pks20));
      if (old.isEmpty() || old.contains(QLatin1String("%s%s"))) continue;  // codec preferences: below
      QString re = QRegularExpression::escape(old);
      // The form with the backslash has to go first: replacing the bare "%d" inside "\%d" would
      // leave the backslash in front of the group and turn its parenthesis into a literal one.
      re.replace(QStringLiteral("\\%d"), QStringLiteral("(\\d+)")).replace(QStringLiteral("%d"), QStringLiteral("(\\d+)"));
      re.replace(QStringLiteral("\\%s"), QStringLiteral("([A-Za-z0-9_]+)")).replace(QStringLiteral("%s"), QStringLiteral("([A-Za-z0-9_]+)"));
      // Anchored at both ends, so a pattern has to cover the whole key. Where several match, the
      // earlier table row wins.
      out.push_back({QRegularExpression(QLatin1Char('^') + re + QLatin1Char('$')), PolyKey(i, pks33)});
    }
    return out;
  }();
  return rules;
}

// "voice.codecPref.<codec>[.<model suffix>]" with the codec in either format's spelling.
QString CodecPreference(const QString& oldKey, bool& matched) {
  static const QString prefix = QStringLiteral("/sip/voice/codecs/preferences/voice.codecPref.");
  matched = false;
  if (!oldKey.startsWith(prefix)) return QString();
  const QString rest = oldKey.mid(prefix.size());
  const QString codec = rest.section(QLatin1Char('.'), 0, 0);
  const QString suffix = rest.section(QLatin1Char('.'), 1);
  // "<codec>.IP_4000" splits into the codec and "IP_4000". Another kind of suffix leaves matched
  // false, and the key goes on to the table patterns.
  if (!suffix.isEmpty() && !suffix.startsWith(QLatin1String("IP_"))) return QString();
  for (int t = 0; t < kPolyCodecCount; ++t) {
    const TPolyCodecInfo& c = PolyCodecInfo(static_cast<TVoiceCodecType>(t));
    if (codec == QLatin1String(c.Key) || codec == QLatin1String(c.Key33)) {
      matched = true;
      // The model suffix is not passed on, so old keys that differ only in it share one new key.
      return PolyKeyFormat(PolyKey(74, pks33), {QString::fromLatin1(c.Key33)});
    }
  }
  return QString();
}

}  // namespace cfc_convert

QString CfcConvertKey(const QString& oldKey, bool* known) {
  bool matched = false;
  const QString pref = cfc_convert::CodecPreference(oldKey, matched);
  if (matched) {
    if (known) *known = true;
    return pref;
  }
  for (const cfc_convert::Rule& r : cfc_convert::Rules()) {
    const QRegularExpressionMatch m = r.pattern.match(oldKey);
    if (!m.hasMatch()) continue;
    if (known) *known = true;
    if (r.target.isEmpty()) return QString();
    QStringList args;
    // Captures are passed in the order of the old key, so they fill the placeholders of the new
    // key by position.
    for (int i = 1; i <= m.lastCapturedIndex(); ++i) args << m.captured(i);
    return PolyKeyFormat(r.target, args);
  }
  if (known) *known = false;
  // Unknown settings keep their place below the new root.
  const int second = oldKey.indexOf(QLatin1Char('/'), 1);
  // "/sip/a/b" becomes "/polycomConfig/a/b"; a key with no second slash yields an empty result and
  // is reported as removed.
  return second < 0 ? QString() : QStringLiteral("/polycomConfig") + oldKey.mid(second);
}

QString CfcConvertText(const QString& text, TCfcReports& reports) {
  TPolycomXml in(text);
  const QString root = in.Root();
  if (!in.IsXmlValid() || (root != QLatin1String("sip") && root != QLatin1String("phone1"))) {
    reports.Warnings << QStringLiteral("not converted: not a configuration text of the old format");
    return text;
  }
  TPolycomXml out(QStringLiteral("<polycomConfig></polycomConfig>"));
  for (const auto& [key, value] : in.Attributes()) {
    // Attribute names with a namespace prefix, such as "xmlns:xsi", are passed over without a
    // report entry.
    if (key.section(QLatin1Char('/'), -1).contains(QLatin1Char(':'))) continue;
    bool known = false;
    const QString target = CfcConvertKey(key, &known);
    if (target.isEmpty()) {
      reports.Removed << key;
      continue;
    }
    if (!known) reports.Warnings << QStringLiteral("unknown setting kept: ") + key;
    if (target.startsWith(QLatin1String("/polycomConfig/"))) {
      out.SetValue(target, value);
    } else {
      reports.Removed << key;  // a place outside the converted root
      continue;
    }
    reports.Changed << key + QStringLiteral(" -> ") + target;
    // Reports never carry secrets.
    const bool secret = target.section(QLatin1Char('/'), -1).contains(QLatin1String("password"), Qt::CaseInsensitive);
    reports.NonDefault << target + QStringLiteral(" = ") + (secret ? QStringLiteral("(hidden)") : value);
  }
  return out.Body();
}
