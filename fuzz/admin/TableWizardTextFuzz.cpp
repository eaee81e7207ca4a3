// Feeds arbitrary bytes to the table wizard's two readers: up to the first line feed, a column
// definition; after it, a rule read against those columns (or against a fixed table when the
// definition is refused). Definition and rule errors are expected; anything else (a crash, a
// hang) is a finding.
#include "TableWizard.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
  const qsizetype cut = text.indexOf(QLatin1Char('\n'));
  const QString definition = cut < 0 ? text : text.left(cut);
  const QString rule = cut < 0 ? text : text.mid(cut + 1);
  TtwTableColumns columns;
  try {
    columns.Parse(definition);
  } catch (const ETableWizardError&) {
    columns.Parse(QStringLiteral("CIRCUIT(TYPE,ENABLED,FRAME),SLOTS(M0,M1,M2,M3)"));
  }
  TTableWizardRule r;
  try {
    r.Parse(rule, columns);
  } catch (const ETableWizardError&) {
  }
  TTableRow row;
  for (int i = 0; i < columns.Count(); ++i) row << QStringLiteral("1");
  TColumnSet approved;
  approved.set();
  r.ApplicateTo(row, nullptr, approved);
  for (int i = 0; i < r.Conclusion().PairCount(); ++i)
    if (const TAbstrValue* v = r.Conclusion().GetPair(i)->Value()) {
      QStringList choices;
      if (!dynamic_cast<const TRangeValue*>(v)) v->GetChoices(choices);
      (void)v->asString();
    }
  return 0;
}
