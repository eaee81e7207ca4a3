// Feeds arbitrary text to the schedule readers (the version 2 token text and the version 1
// object text); an accepted record is written and read again.
#include "SchedulerDef.h"

#include <cstddef>
#include <cstdint>

using namespace RulesReader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  TScheduleHolidays holidays;
  holidays.Exists = [](const DB_ID& id) { return id.dbID % 2 == 0; };
  try {
    TUIScheduleRecord r;
    TRulesReader reader(text);
    r.ReadFromStringStream_Ver2(reader, &holidays);
    TRulesWriter w;
    r.WriteToStringStream(w);
    TRulesReader again(w.Stream());
    TUIScheduleRecord back;
    back.ReadFromStringStream_Ver2(again, nullptr);
  } catch (const ERulesReaderException&) {
  } catch (const ERulesConvertError&) {
  }
  try {
    TUIScheduleRecord r;
    r.ReadFromStringStream_Ver1(text);
    TUIScheduleRecord back;
    back.ReadFromStringStream_Ver1(r.WriteVer1Text());
  } catch (const ERulesConvertError&) {
  }
  return 0;
}
