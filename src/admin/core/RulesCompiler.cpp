/*
 * Emits rule conditions as stack machine code into one growing buffer, with AddOperator writing
 * each opcode and its operands. Conditions come out in postfix order: two values are pushed, then
 * the comparison, which reads as first pushed against second pushed, so swapping the pushes means
 * swapping opLE and opGE too. The span methods choose between a plain and a wrapping range by
 * comparing the two ends.
 */
#include "core/RulesCompiler.h"

#include "qtvcl/CodePage1252.h"

namespace {
void Append(QByteArray& b, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}
}  // namespace

void TRulesCompiler::AddOperator(RCOperators op, std::initializer_list<TRCOperand> operands) {
  Buffer.append(char(op));
  // The opcode alone fixes the width of integers. Push16U(3096), which is 12 * 256 + 24 for 24
  // December, yields the bytes 6, 24, 12.
  const int intBytes = (op == opPush16 || op == opPush16U) ? 2 : 4;
  for (const TRCOperand& o : operands) {
    if (const auto* i = std::get_if<std::int32_t>(&o.value)) {
      Append(Buffer, std::uint32_t(*i), intBytes);
    } else if (const auto* b = std::get_if<bool>(&o.value)) {
      Buffer.append(char(*b ? 1 : 0));
    } else if (const auto* c = std::get_if<TRCOperand::Byte>(&o.value)) {
      Buffer.append(char(c->v));
    } else if (const auto* d = std::get_if<QDate>(&o.value)) {
      // A date operand is month * 100 + day, so 24 December is 1224 here but 3096 through
      // PushMonthDay; the two forms do not compare.
      Append(Buffer, std::uint32_t(d->month() * 100 + d->day()), 4);
    } else if (const auto* s = std::get_if<QString>(&o.value)) {
      Buffer.append(qtvcl::CodePage1252::FromUnicode(*s));
      Buffer.append('\0');
    }
  }
}

void TRulesCompiler::AddPushSysVar(RCSysVars variable) { AddOperator(opPushSysVar, {TRCOperand::Byte{variable}}); }

void TRulesCompiler::Push16U(std::uint16_t v) { AddOperator(opPush16U, {std::int32_t(v)}); }

void TRulesCompiler::PushMonthDay(const QDate& date) { Push16U(std::uint16_t(date.month() * 256 + date.day())); }

void TRulesCompiler::PushHourMin(const QTime& time) { Push16U(std::uint16_t(time.hour() * 256 + time.minute())); }

// True when the mask and svDayOfWeek share at least one bit.
void TRulesCompiler::AddCheckWeekDays(std::uint8_t dayMask) {
  AddOperator(opPush8U, {TRCOperand::Byte{dayMask}});
  AddPushSysVar(svDayOfWeek);
  AddOperator(opBinAND);
  AddOperator(opPush8U, {TRCOperand::Byte{0}});
  AddOperator(opGT);
}

void TRulesCompiler::AddDateSpan(std::uint16_t from, std::uint16_t to) {
  if (from <= to) AddWithinYearRange(from, to);
  else AddOverYearRange(from, to);
}

// A side of 0 emits no comparison, and the join is added only when both sides left a value on the
// stack. With both sides open nothing is emitted, so no value is there for a following operator.
void TRulesCompiler::DateBounds(std::uint16_t from, std::uint16_t to, RCOperators join) {
  if (from != 0) {
    Push16U(from);
    AddPushSysVar(svMonthAndDay);
    AddOperator(opLE);
  }
  if (to != 0) {
    Push16U(to);
    AddPushSysVar(svMonthAndDay);
    AddOperator(opGE);
  }
  if (from != 0 && to != 0) AddOperator(join);
}

void TRulesCompiler::AddWithinYearRange(std::uint16_t from, std::uint16_t to) { DateBounds(from, to, opAND); }

void TRulesCompiler::AddOverYearRange(std::uint16_t from, std::uint16_t to) { DateBounds(from, to, opOR); }

void TRulesCompiler::AddTimeFrame(std::uint16_t from, std::uint16_t to) {
  if (from > to) AddTimeFrameOverDay(from, to);
  else AddTimeFrameWithinDay(from, to);
}

void TRulesCompiler::AddTimeFrameWithinDay(std::uint16_t from, std::uint16_t to) {
  Push16U(from);
  AddPushSysVar(svTime);
  AddOperator(opLE);
  Push16U(to);
  AddPushSysVar(svTime);
  AddOperator(opGE);
  AddOperator(opAND);
}

// A frame past midnight holds on either side of it, hence opOR: from 22:00 (5632) to 6:00 (1536)
// accepts a time >= 5632 or <= 1536.
void TRulesCompiler::AddTimeFrameOverDay(std::uint16_t from, std::uint16_t to) {
  AddPushSysVar(svTime);
  Push16U(from);
  AddOperator(opGE);
  AddPushSysVar(svTime);
  Push16U(to);
  AddOperator(opLE);
  AddOperator(opOR);
}
