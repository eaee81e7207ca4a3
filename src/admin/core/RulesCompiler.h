// The byte code of the system's rule machine: a flat sequence of instructions for a stack
// machine, each an opcode byte followed by its operands (multi-byte operands least significant
// byte first).
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>

#include <cstdint>
#include <initializer_list>
#include <variant>

enum RCOperators : std::uint8_t {
  opStop = 0, opPush32 = 1, opPush16 = 2, opPush8 = 3, opPushStr = 4, opPush32U = 5, opPush16U = 6, opPush8U = 7,
  opPushSysVar = 8, opPushDB_ID = 9,
  opEQ = 100, opLE = 101, opGE = 102, opGT = 103, opLT = 104,
  opAND = 110, opOR = 111, opNOT = 112, opXOR = 113,
  opBinAND = 120, opBinOR = 121, opBinNOT = 122, opBinXOR = 123,
  opStrEQ = 130, opStrPhoneEQ = 131, opIsInternalCall = 132, opIsExternalCall = 133,
  opIsHoliday = 150, opIsHolidayByID = 151, opDelayAction = 160
};

enum RCSysVars : std::uint8_t {
  svTime = 0, svMonthAndDay = 1, svDayOfWeek = 2, svClient_time_t = 3, svClientLocation = 4,
  svCallerID = 101, svCallerURI = 102, svCallerUserID = 103, svCallWaiting = 110, svIsBusy = 111, svPresence = 112
};

// One operand of AddOperator, encoded by its kind.
struct TRCOperand {
  struct Byte {
    std::uint8_t v;
  };
  std::variant<std::int32_t, bool, Byte, QDate, QString> value;
  TRCOperand(std::int32_t v) : value(v) {}
  TRCOperand(bool v) : value(v) {}
  TRCOperand(Byte v) : value(v) {}
  TRCOperand(const QDate& v) : value(v) {}
  TRCOperand(const QString& v) : value(v) {}
};

class TRulesCompiler {
public:
  const QByteArray& CompiledCode() const { return Buffer; }
  void ClearCode() { Buffer.clear(); }
  void PushCompilerVersion() { Buffer.append(char(1)); }
  void AddOperator(RCOperators op, std::initializer_list<TRCOperand> operands = {});
  void AddPushSysVar(RCSysVars variable);
  void PushMonthDay(const QDate& date);
  void PushHourMin(const QTime& time);
  void AddCheckWeekDays(std::uint8_t dayMask);
  // Dates and times as packed values (month * 256 + day, hour * 256 + minute); a date value 0 is
  // an open side.
  void AddDateSpan(std::uint16_t from, std::uint16_t to);
  void AddWithinYearRange(std::uint16_t from, std::uint16_t to);
  void AddOverYearRange(std::uint16_t from, std::uint16_t to);
  void AddTimeFrame(std::uint16_t from, std::uint16_t to);
  void AddTimeFrameWithinDay(std::uint16_t from, std::uint16_t to);
  void AddTimeFrameOverDay(std::uint16_t from, std::uint16_t to);

private:
  void Push16U(std::uint16_t v);
  void DateBounds(std::uint16_t from, std::uint16_t to, RCOperators join);
  QByteArray Buffer;
};
