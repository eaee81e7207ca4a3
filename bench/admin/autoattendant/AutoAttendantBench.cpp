// The auto-attendant editor's heavy paths: a project of 500 dialogs read from its file and
// compiled through the library's builder; the overlap warnings of 100 schedules over the two
// years they are checked for.
#include "AACompile.h"
#include "AAProjectFile.h"
#include "SchedulerDef.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

// Dialog i gets a prompt and five actions on rows 1 to 5, and the finished script comes back as
// XML text, so a caller reads it just as it would read a saved file.
QByteArray bigProject(int dialogs) {
  TAAScript s;
  s.Name = QStringLiteral("Big");
  s.Properties.Vars.Items.push_back({QStringLiteral("acct"), VAR_INTEGER, QStringLiteral("0"), {}, {}});
  for (int i = 0; i < dialogs; ++i) {
    TDialogRecord* d = s.AddDialog(QStringLiteral("Menu_%1").arg(i));
    TMsgItem m;
    m.MsgType = msgLocalFile;
    m.Path = QStringLiteral("menu%1.wav").arg(i);
    d->Prompt.AddMsg(m);
    // The dialog's list takes ownership of the action; the raw pointer returned is only for
    // filling in its parameters.
    auto add = [&](int row, const char* input, TActionType t) {
      TDialogAction* a = d->ActList.Add(std::make_unique<TDialogAction>(row, &s.Properties));
      a->Choice = QLatin1String(input);
      a->Action = t;
      return a;
    };
    // The modulo closes the chain of gotos: with 500 dialogs Menu_0 goes to Menu_1 and Menu_499
    // back to Menu_0, so no goto names a missing dialog.
    add(1, "1", atGoto)->ParamRec.DialogName = QStringLiteral("Menu_%1").arg((i + 1) % dialogs);
    TDialogAction* tr = add(2, "2", atTransfer);
    tr->ParamRec.PhoneNumber = QStringLiteral("201");
    add(3, "3", atRepeat);
    add(4, "No Input", atRepeat);
    add(5, "No Match", atDisconnect);
  }
  return AA_WriteProjectXml(s);
}

// The text is built once, outside the timing. Every pass reads it into a new script and writes to
// the same output path.
void BM_OpenAndCompileProject(benchmark::State& state) {
  const QByteArray text = bigProject(int(state.range(0)));
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("Big.vxml"));
  for (auto _ : state) {
    TAAScript s;
    QString error;
    if (!AA_ReadProjectXml(text, s, error)) {
      state.SkipWithError(error.toStdString().c_str());
      return;
    }
    s.Dialogs.RebuildTree();
    TVXMLErrorList errors;
    if (!AA_CompileProject(s, out, errors)) {
      state.SkipWithError("the builder wrote no document");
      return;
    }
  }
}
BENCHMARK(BM_OpenAndCompileProject)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_ScheduleWarnings(benchmark::State& state) {
  TUIScheduleList list;
  for (int i = 0; i < state.range(0); ++i) {
    auto r = std::make_unique<TUIScheduleRecord>();
    switch (i % 4) {
      case 0:
        // 0x3E already sets bits 1 to 5, so the shifted bit adds something only when i % 7 is 0 or
        // 6: i = 4 stays 0x3E, i = 20 gives 0x7E.
        r->DaysOfWeek = TScheduleDays(1u << (i % 7)) | 0x3E;
        r->TimeFrom = QTime(i % 24, 0);
        // Some ranges run past midnight: i = 20 gives 20:00 to 01:30.
        r->TimeTo = QTime((i + 5) % 24, 30);
        break;
      case 1:
        r->DateType = dtDateFrame;
        r->DateFrom = QDate(2000, 1 + i % 12, 1 + i % 28);
        // Frames may cross the year's end: i = 9 gives 10 October to 8 January. Days stay within 1
        // to 28, so the date is valid in every month.
        r->DateTo = QDate(2000, 1 + (i + 3) % 12, 1 + (i * 7) % 28);
        break;
      case 2:
        r->DateType = dtFromDate;
        r->DateFrom = QDate(2000, 1 + i % 12, 1 + i % 28);
        r->TimeFrom = QTime(8, 0);
        r->TimeTo = QTime(18, 0);
        break;
      default:
        r->DateType = dtHolidays;
        break;
    }
    list.Add(std::move(r));
  }
  TScheduleHolidays holidays;
  holidays.Exists = [](const DB_ID&) { return true; };
  // Covers 20 days a year: the first of each month and 24 to 31 December.
  holidays.Covers = [](const DB_ID&, const QDate& d) { return d.day() == 1 || (d.month() == 12 && d.day() >= 24); };
  // The fixed start date makes every run check the same days.
  for (auto _ : state) AA_CheckForWarnings(list, holidays, QDate(2026, 1, 1));
}
BENCHMARK(BM_ScheduleWarnings)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
