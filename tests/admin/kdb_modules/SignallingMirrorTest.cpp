// The signalling records of the mirror on their own: the CAS state machines, the CAS, FXS and
// FXO protocols and profiles, the MFC-R2 profiles and dialers, and the ISDN profiles: what new
// objects hold, what a read takes and keeps, when two objects are equal, that copies share
// nothing, and what is written for the system.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KDBMirror_Cas.h"
#include "KDBMirror_Isdn.h"
#include "KDBMirror_MfR2.h"

using namespace KDB_Cas;

namespace {

// The record points straight at the caller's characters; nothing is copied, and the const is cast
// away only to fit the field's type. The text must therefore outlive the record, which holds for
// the literals used here. Records built this way are only read with CopyFromX; FreeToXMem is
// called just on records that CopyToX has filled.
XStringUnion text(const char* s) { return {sau_Changed, {const_cast<char*>(s)}}; }
X_intUnion number(std::int32_t v) { return {sau_Changed, {v}}; }

// Events made here differ only in `event`, since `next_state` is fixed. The result is a bare
// pointer that each caller puts straight into a sigEvents list.
TSigEvent* sig_event(TPtlState& owner, const QString& event) {
  auto* e = new TSigEvent(&owner);
  e->event = event;
  e->next_state = QStringLiteral("IDLE");
  return e;
}

// A state of `events` signalling events, no call-control event, one timer.
TPtlState* state(TKDBObject* owner, const QString& name, int events) {
  auto* s = new TPtlState(owner);
  s->state_name = name;
  s->line_pattern = QStringLiteral("1001");
  // An event is named after its state plus its index: state "IDLE" with 2 events holds "IDLE0" and
  // "IDLE1". The copy test and the write test check for such names, so a change here must be made
  // there too.
  for (int i = 0; i < events; ++i) s->sigEvents->Add(sig_event(*s, name + QString::number(i)));
  auto* t = new TStateTimer(s);
  // The write test expects this timeout again in the record.
  t->timeout_ms = 4000;
  s->stateTmr->Add(t);
  return s;
}

void set_params(TIntegerVarArray& a, std::vector<std::int32_t> values) {
  // Emptying first makes a second call replace the values instead of appending to them: {1, 2}
  // followed by {2, 1} leaves two parameters, not four.
  a.SetCount(0);
  for (std::int32_t v : values) a.Add(v);
}

TEST(CasMirror, NewObjectsHoldTheFirstMembersAndEmptyTexts) {
  TCasProtocol cas(nullptr);
  EXPECT_EQ(cas.DialType, CAS_DialerEnum::CDL_DTMF);
  EXPECT_EQ(cas.CID_Rx, CIDEnum::CID_NA);
  for (const QString* t : {&cas.Name, &cas.Display, &cas.DefaultProfile, &cas.UsrFsm, &cas.NetFsm, &cas.DialerProtocol})
    EXPECT_TRUE(t->isEmpty());
  TFxsProfile fxs(nullptr);
  EXPECT_EQ(fxs.OnOrigDisc, CP_Enum::CP_BUSY_TONE);
  EXPECT_EQ(fxs.OnOTermDisc, CP_Enum::CP_BUSY_TONE);
  // An assertion rather than an expectation, because the next line dereferences the pointer. The
  // array has to exist from construction on, as the tests below fill it without creating it.
  ASSERT_NE(fxs.Param, nullptr);
  EXPECT_EQ(fxs.Param->Count(), 0);
  TFxoProtocol fxo(nullptr);
  EXPECT_FALSE(fxo.noWaitDialTone);
  EXPECT_EQ(fxo.LoopType, TAnalogLoopTypeEnum::ALT_LOOP);
  EXPECT_EQ(fxo.CID, CIDEnum::CID_NA);
  TPtlState st(nullptr);
  // The constructor alone sets these maxima, before anything is read. The 1 for the timers is the
  // limit that the next test runs into.
  EXPECT_EQ(st.sigEvents->MaxSize(), 16);
  EXPECT_EQ(st.ccEvents->MaxSize(), 16);
  EXPECT_EQ(st.stateTmr->MaxSize(), 1);
  TCasFsm fsm(nullptr);
  EXPECT_EQ(fsm.states->MaxSize(), 20);
}

// A state has one timer or none: a second one read is the overflow with maximum 1.
TEST(CasMirror, AStateReadWithTwoTimersOverflowsAtOne) {
  X_Cas_TStateTimer timers[2];
  // Cleared whole, so that fields not set below hold zero flags and null pointers instead of
  // whatever was on the stack.
  std::memset(static_cast<void*>(timers), 0, sizeof timers);
  for (auto& t : timers) {
    t.NewState = sau_Changed;
    t.val_.timeout_ms = number(200);
  }
  Cas_TPtlState wire;
  std::memset(static_cast<void*>(&wire), 0, sizeof wire);
  wire.state_name = text("SEIZED");
  wire.stateTmr.NewState = sau_Changed;
  // Both permitted sizes are read into a fresh state, so neither result depends on the round
  // before. With count 0 the array pointer is still not null: the length alone decides how many
  // timers are taken.
  for (std::uint32_t count : {0u, 1u}) {
    wire.stateTmr.dynamic_array = {count, timers};
    TPtlState s(nullptr);
    s.CopyFromX(wire);
    EXPECT_EQ(s.stateTmr->Count(), int(count));
    EXPECT_EQ(s.state_name, QStringLiteral("SEIZED"));
  }
  wire.stateTmr.dynamic_array = {2, timers};
  TPtlState s(nullptr);
  try {
    s.CopyFromX(wire);
    // Reached only if the read throws nothing. ADD_FAILURE records the failure and goes on, so a
    // missing exception cannot pass unnoticed.
    ADD_FAILURE() << "two timers read";
  } catch (const EKDBArrayOverflow& e) {
    // The exception reports the list's maximum, 1, and not the 2 timers that arrived.
    EXPECT_EQ(e.ListLimit, 1);
  }
}

// States that arrive unflagged leave the machine's states as they were; flagged texts are taken.
TEST(CasMirror, AMachineKeepsItsStatesWhenTheyArriveUnflagged) {
  TCasFsm fsm(nullptr);
  // The two states get different numbers of events, 1 and 2, so the checks at the end can tell
  // that the second one is still in its place with its own contents.
  fsm.states->Add(state(&fsm, QStringLiteral("IDLE"), 1));
  fsm.states->Add(state(&fsm, QStringLiteral("SEIZED"), 2));
  Cas_TCasFsm wire;
  std::memset(static_cast<void*>(&wire), 0, sizeof wire);
  wire.Name = text("cas_usr");
  wire.version.NewState = sau_Same;
  wire.states.NewState = sau_Same;
  // Length 5 with a null array is a trap: a read that ignored the flag would dereference null.
  wire.states.dynamic_array = {5, nullptr};  // not read
  // Set before the read, while the record's version is unflagged and empty. If the flag were
  // ignored, "1.0" would be lost.
  fsm.version = QStringLiteral("1.0");
  fsm.CopyFromX(wire);
  EXPECT_EQ(fsm.Name, QStringLiteral("cas_usr"));
  EXPECT_EQ(fsm.version, QStringLiteral("1.0"));
  ASSERT_EQ(fsm.states->Count(), 2);
  EXPECT_EQ(fsm.states->GetItem(1)->state_name, QStringLiteral("SEIZED"));
  EXPECT_EQ(fsm.states->GetItem(1)->sigEvents->Count(), 2);
}

TEST(CasMirror, EqualityTakesOrderAndLetterCase) {
  TPtlState a(nullptr), b(nullptr);
  a.sigEvents->Add(sig_event(a, QStringLiteral("seize")));
  a.sigEvents->Add(sig_event(a, QStringLiteral("wink")));
  b.sigEvents->Add(sig_event(b, QStringLiteral("seize")));
  b.sigEvents->Add(sig_event(b, QStringLiteral("wink")));
  EXPECT_TRUE(a.Equals(b));
  // Deleting the first event leaves "wink", and adding "seize" again puts it last. Both states
  // then hold the same two events, a as seize, wink and b as wink, seize, so only the order can
  // make them unequal.
  b.sigEvents->Delete(0);
  b.sigEvents->Add(sig_event(b, QStringLiteral("seize")));
  EXPECT_FALSE(a.Equals(b)) << "the same events in another order";
  TSigEvent x(nullptr), y(nullptr);
  x.event = QStringLiteral("seize");
  y.event = QStringLiteral("Seize");
  EXPECT_FALSE(x.Equals(y));

  TCasProtocol p(nullptr), q(nullptr);
  p.Display = q.Display = QStringLiteral("E&M Wink");
  EXPECT_TRUE(p.Equals(q));
  q.CID_Rx = CIDEnum::CID_DTMF;
  EXPECT_FALSE(p.Equals(q));
  // Takes back the previous difference, so that the next comparison depends on the letter case of
  // Display alone.
  q.CID_Rx = p.CID_Rx;
  q.Display = QStringLiteral("E&M WINK");
  EXPECT_FALSE(p.Equals(q));

  TCasProfile r(nullptr), s(nullptr);
  set_params(*r.Param, {1, 2});
  set_params(*s.Param, {1, 2});
  EXPECT_TRUE(r.Equals(s));
  set_params(*s.Param, {2, 1});
  EXPECT_FALSE(r.Equals(s)) << "the same parameters in another order";
  // The first two values match those of r, so only the count tells the arrays apart. A comparison
  // that stopped at the end of the shorter array would call them equal.
  set_params(*s.Param, {1, 2, 3});
  EXPECT_FALSE(r.Equals(s)) << "one parameter more";

  TFxoProtocol o1(nullptr), o2(nullptr);
  EXPECT_TRUE(o1.Equals(o2));
  o2.noWaitDialTone = true;
  EXPECT_FALSE(o1.Equals(o2));
  TFxsProfile f1(nullptr), f2(nullptr);
  EXPECT_TRUE(f1.Equals(f2));
  f2.OnOTermDisc = CP_Enum::CP_SILENCE;
  EXPECT_FALSE(f1.Equals(f2));
}

// A copy owns its own lists, items and parameters.
TEST(CasMirror, CopiesShareNothingWithTheirSource) {
  // Held by pointer so that the source can be destroyed while its copy is still being checked.
  auto src = std::make_unique<TCasFsm>(nullptr);
  src->Name = QStringLiteral("cas_net");
  src->states->Add(state(src.get(), QStringLiteral("IDLE"), 2));
  std::unique_ptr<TCasFsm> copy(TCasFsm::CreateCopy(*src, nullptr));
  EXPECT_TRUE(copy->Equals(*src));
  EXPECT_NE(copy->states->GetItem(0), src->states->GetItem(0));
  // From here on the copy has to stand by itself. A list, state or event still shared with the
  // source would now be freed memory when the lines below read it.
  src.reset();
  ASSERT_EQ(copy->states->Count(), 1);
  ASSERT_EQ(copy->states->GetItem(0)->sigEvents->Count(), 2);
  EXPECT_EQ(copy->states->GetItem(0)->sigEvents->GetItem(1)->event, QStringLiteral("IDLE1"));

  TCasProfile cas(nullptr);
  set_params(*cas.Param, {1, 2, 3});
  std::unique_ptr<TCasProfile> cas_copy(TCasProfile::CreateCopy(cas, nullptr));
  // Writes through the copy and then looks at the source: index 2 becomes 9 in the copy and must
  // still be 3 in the original.
  cas_copy->Param->SetItem(2, 9);
  EXPECT_EQ(cas.Param->GetItem(2), 3);
  TFxsProfile fxs(nullptr);
  set_params(*fxs.Param, {4, 5, 6});
  std::unique_ptr<TFxsProfile> fxs_copy(TFxsProfile::CreateCopy(fxs, nullptr));
  cas_copy.reset();
  fxs_copy->Param->SetItem(2, 9);
  EXPECT_EQ(fxs.Param->GetItem(2), 6);
  EXPECT_EQ(fxs_copy->Param->Count(), 3);
}

// Unflagged fields of a read leave the object's values; flagged ones are taken.
TEST(CasMirror, AReadTakesOnlyFlaggedFields) {
  TFxoProtocol fxo(nullptr);
  // The value true is neither the default nor what the record carries, so it can survive the read
  // only if the unflagged field is really skipped.
  fxo.noWaitDialTone = true;
  fxo.Name = QStringLiteral("old");
  Cas_TFxoProtocol wire;
  std::memset(static_cast<void*>(&wire), 0, sizeof wire);
  wire.Name = text("fxo_loop_start");
  wire.LoopType = {sau_Changed, xALT_GROUND};
  // Holds a value that differs from the object's but is marked as unchanged. The flag, not the
  // value, has to decide.
  wire.noWaitDialTone = {sau_Same, {false}};
  fxo.CopyFromX(wire);
  EXPECT_EQ(fxo.Name, QStringLiteral("fxo_loop_start"));
  EXPECT_EQ(fxo.LoopType, TAnalogLoopTypeEnum::ALT_GROUND);
  EXPECT_TRUE(fxo.noWaitDialTone);

  TCasProfile profile(nullptr);
  set_params(*profile.Param, {7, 8});
  Cas_TCasProfile pw;
  std::memset(static_cast<void*>(&pw), 0, sizeof pw);
  pw.Param.NewState = sau_Same;
  pw.Param.dynamic_array = {3, nullptr};  // not read
  profile.CopyFromX(pw);
  ASSERT_EQ(profile.Param->Count(), 2);
  EXPECT_EQ(profile.Param->GetItem(1), 8);
  // Flagged: the elements flagged changed, in order.
  X_intUnion values[3] = {number(1), {sau_Same, {2}}, number(3)};
  // Of the three elements 1, 2 and 3 the middle one is unflagged, so the read leaves 1 and 3. They
  // replace the earlier 7 and 8 rather than follow them. The count is 2 before and after, so it is
  // the two values that prove the change.
  pw.Param = {sau_Changed, {3, values}};
  profile.CopyFromX(pw);
  ASSERT_EQ(profile.Param->Count(), 2);
  EXPECT_EQ(profile.Param->GetItem(0), 1);
  EXPECT_EQ(profile.Param->GetItem(1), 3);
}

// A machine of 3 states of 2 signalling events each is written whole: every flag 1, the states
// and their events in order, each text cut to its 256 bytes.
TEST(CasMirror, AMachineIsWrittenWholeWithEveryFlagSet) {
  TCasFsm fsm(nullptr);
  // 300 one-byte characters, 44 more than fit. A length of exactly 256 afterwards means that the
  // terminating zero comes on top of the 256 bytes and does not take one of them.
  fsm.Name = QString(300, QLatin1Char('n'));
  fsm.version = QStringLiteral("2");
  // States are named S0 to S2 and their events carry one digit more: the second event of the third
  // state is "S21". Each name thus shows both indexes, and a swapped state or event would be
  // noticed below.
  for (int i = 0; i < 3; ++i) fsm.states->Add(state(&fsm, QStringLiteral("S%1").arg(i), 2));
  Cas_TCasFsm w;
  // Cleared beforehand, so a flag found set afterwards can only come from CopyToX.
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  fsm.CopyToX(w);
  EXPECT_EQ(w.Name.NewState, sau_Changed);
  EXPECT_EQ(std::strlen(w.Name.val_), 256u);
  EXPECT_STREQ(w.version.val_, "2");
  ASSERT_EQ(w.states.NewState, sau_Changed);
  ASSERT_EQ(w.states.dynamic_array.len, 3u);
  for (std::uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const X_Cas_TPtlState& st = w.states.dynamic_array.val[i];
    ASSERT_EQ(st.NewState, sau_Changed);
    EXPECT_EQ(st.val_.state_name.NewState, sau_Changed);
    EXPECT_EQ(std::string(st.val_.state_name.val_), "S" + std::to_string(i));
    EXPECT_EQ(st.val_.line_pattern.NewState, sau_Changed);
    // An empty list is written as changed with length 0, which differs from an unflagged list: on
    // a read, an unflagged list leaves the receiver's items as they were.
    EXPECT_EQ(st.val_.ccEvents.NewState, sau_Changed);
    EXPECT_EQ(st.val_.ccEvents.dynamic_array.len, 0u);
    ASSERT_EQ(st.val_.stateTmr.NewState, sau_Changed);
    ASSERT_EQ(st.val_.stateTmr.dynamic_array.len, 1u);
    EXPECT_EQ(st.val_.stateTmr.dynamic_array.val[0].val_.timeout_ms.val_, 4000);
    ASSERT_EQ(st.val_.sigEvents.NewState, sau_Changed);
    ASSERT_EQ(st.val_.sigEvents.dynamic_array.len, 2u);
    for (std::uint32_t k = 0; k < 2; ++k) {
      const X_Cas_TSigEvent& e = st.val_.sigEvents.dynamic_array.val[k];
      EXPECT_EQ(e.NewState, sau_Changed);
      // `cause` and `notf_to_cc_layer` were never given a value by sig_event, and neither was
      // `qual_timer`; they must be flagged all the same.
      for (const XStringUnion* t : {&e.val_.event, &e.val_.next_state, &e.val_.cause, &e.val_.notf_to_cc_layer})
        EXPECT_EQ(t->NewState, sau_Changed);
      EXPECT_EQ(e.val_.qual_timer.NewState, sau_Changed);
      EXPECT_EQ(std::string(e.val_.event.val_), "S" + std::to_string(i) + std::to_string(k));
    }
  }
  // Comes last because the checks above read through the arrays that hang from w.
  TCasFsm::FreeToXMem(w);
}

// An FXO protocol is written with all seven flags set, the Boolean's included; a list writes one
// envelope per protocol, each flagged.
TEST(CasMirror, AnFxoProtocolListIsWrittenWithEveryFlagSet) {
  TFxoProtocolList list(nullptr, 32);
  for (int i = 0; i < 3; ++i) {
    auto* p = new TFxoProtocol(nullptr);
    p->Name = QStringLiteral("fxo%1").arg(i);
    // Only the middle protocol is true, so both Boolean values are written, and the flag is seen
    // to be set for false as well.
    p->noWaitDialTone = i == 1;
    list.Add(p);
  }
  std::uint32_t len = 0;
  X_Cas_TFxoProtocol* val = nullptr;
  // Both arguments are filled by the call: the length and the array of envelopes. The same pair
  // goes back to FreeToXMem, which also resets the pointer to null.
  list.CopyToX(len, val);
  ASSERT_EQ(len, 3u);
  for (std::uint32_t i = 0; i < len; ++i) {
    SCOPED_TRACE(i);
    const X_Cas_TFxoProtocol& e = val[i];
    EXPECT_EQ(e.NewState, sau_Changed);
    for (StateAfterUpdate f : {e.val_.Name.NewState, e.val_.Display.NewState, e.val_.DefaultProfile.NewState,
                               e.val_.LoopType.NewState, e.val_.Fsm.NewState, e.val_.CID.NewState,
                               e.val_.noWaitDialTone.NewState})
      EXPECT_EQ(f, sau_Changed);
    EXPECT_EQ(std::string(e.val_.Name.val_), "fxo" + std::to_string(i));
    EXPECT_EQ(e.val_.noWaitDialTone.val_, i == 1);
  }
  TFxoProtocolList::FreeToXMem(len, val);
  EXPECT_EQ(val, nullptr);
}

// ---- MFC-R2 ---------------------------------------------------------------------------------

// 33 protocols read into the CAS user protocols: the overflow with maximum 32, after 32.
TEST(CasMirror, ThirtyThreeUserProtocolsReadOverflowAtThirtyTwo) {
  std::vector<X_Cas_TCasProtocol> rows(33);
  std::memset(static_cast<void*>(rows.data()), 0, sizeof(X_Cas_TCasProtocol) * rows.size());
  for (auto& r : rows) {
    r.NewState = sau_Changed;
    r.val_.Name = text("cas");
  }
  Cas_TCasUsrProtList wire;
  std::memset(static_cast<void*>(&wire), 0, sizeof wire);
  wire.List.NewState = sau_Changed;
  wire.List.dynamic_array = {33, rows.data()};
  // Declared outside the try block so that its contents can be examined after the exception.
  TCasUsrProtList l(nullptr);
  try {
    l.CopyFromX(wire);
    ADD_FAILURE() << "33 protocols read";
  } catch (const EKDBArrayOverflow& e) {
    EXPECT_EQ(e.ListLimit, 32);
  }
  // The failed read is not rolled back: the 32 protocols added before the limit was met stay in
  // the list.
  EXPECT_EQ(l.List->Count(), 32);
}


namespace r2 {

using namespace KDB_MfR2;

// Returns void because ASSERT_NE needs that. A failed assertion leaves only this helper, not the
// test that called it. Texts that were never set must arrive as empty strings, not as null
// pointers, and the null check has to come before the string comparison.
void expect_all_flagged(const MfR2_TR2_Kdb_Event_Action& a) {
  for (const XStringUnion* t : {&a.tone2Send, &a.action1, &a.action2, &a.nextState, &a.timer2Start, &a.timer2Stop,
                                &a.notification, &a.cause}) {
    EXPECT_EQ(t->NewState, sau_Changed);
    ASSERT_NE(t->val_, nullptr);
    EXPECT_STREQ(t->val_, "");
  }
}

TEST(R2Mirror, NewProfilesAndEventsAreWrittenWithEveryFlagSet) {
  TR2Profile p(nullptr);
  EXPECT_TRUE(p.Name.isEmpty());
  EXPECT_TRUE(p.Display.isEmpty());
  EXPECT_FALSE(p.txSendClgNum || p.rxGetCat || p.rxGetClgNum || p.rxBlockCollect);
  // The bitwise OR is 0 only if each of the four numbers is 0, so one comparison covers them.
  EXPECT_EQ(p.txClgCategory | p.rxNumDidDigits | p.rxNumClgDigits | p.rxT3timeout, 0);
  MfR2_TR2Profile pw;
  std::memset(static_cast<void*>(&pw), 0, sizeof pw);
  p.CopyToX(pw);
  for (StateAfterUpdate f : {pw.Name.NewState, pw.Display.NewState, pw.txSendClgNum.NewState, pw.txClgCategory.NewState,
                             pw.rxGetCat.NewState, pw.rxGetClgNum.NewState, pw.rxNumDidDigits.NewState,
                             pw.rxNumClgDigits.NewState, pw.rxBlockCollect.NewState, pw.rxT3timeout.NewState})
    EXPECT_EQ(f, sau_Changed);
  TR2Profile::FreeToXMem(pw);

  TR2_Kdb_Event_Data e(nullptr);
  // A new event already owns both action objects. Other code here, such as dialer(), sets fields
  // through `falseAction` without creating it first.
  ASSERT_NE(e.trueAction, nullptr);
  ASSERT_NE(e.falseAction, nullptr);
  MfR2_TR2_Kdb_Event_Data ew;
  std::memset(static_cast<void*>(&ew), 0, sizeof ew);
  e.CopyToX(ew);
  ASSERT_EQ(ew.trueAction.NewState, sau_Changed);
  ASSERT_EQ(ew.falseAction.NewState, sau_Changed);
  expect_all_flagged(ew.trueAction.val_);
  expect_all_flagged(ew.falseAction.val_);
  TR2_Kdb_Event_Data::FreeToXMem(ew);
}

// Events read into a state are new objects: an unflagged false action is an empty one, the
// flagged true action is taken; unflagged events are left out, the others kept in order.
TEST(R2Mirror, AStateReadTakesItsFlaggedEventsAfresh) {
  X_MfR2_TR2_Kdb_Event_Data events[3];
  std::memset(static_cast<void*>(events), 0, sizeof events);
  const char* names[] = {"A1", "A2", "A3"};
  for (int i = 0; i < 3; ++i) {
    // The middle event is the unflagged one, so of A1, A2 and A3 the read should leave A1 and A3,
    // at indexes 0 and 1.
    events[i].NewState = i == 1 ? sau_Same : sau_Changed;
    events[i].val_.event = text(names[i]);
    events[i].val_.trueAction.NewState = sau_Changed;
    events[i].val_.trueAction.val_.nextState = text("WAIT");
    events[i].val_.falseAction.NewState = sau_Same;
    // A text that is itself flagged, inside an action that is not. The outer flag wins, and
    // nothing below it is taken.
    events[i].val_.falseAction.val_.nextState = text("not read");
  }
  MfR2_TR2_Kdb_State wire;
  std::memset(static_cast<void*>(&wire), 0, sizeof wire);
  wire.state = text("SEND");
  wire.evData = {sau_Changed, {3, events}};
  TR2_Kdb_State s(nullptr);
  // An event that is in the list before the read, with a text in its false action. If the read
  // refilled existing events instead of making new ones, that text would show through in the first
  // event, because the false action arrives unflagged.
  auto* old = new TR2_Kdb_Event_Data(&s);
  old->falseAction->nextState = QStringLiteral("kept?");
  s.evData->Add(old);
  s.CopyFromX(wire);
  ASSERT_EQ(s.evData->Count(), 2);
  EXPECT_EQ(s.evData->GetItem(0)->event, QStringLiteral("A1"));
  EXPECT_EQ(s.evData->GetItem(1)->event, QStringLiteral("A3"));
  EXPECT_EQ(s.evData->GetItem(0)->trueAction->nextState, QStringLiteral("WAIT"));
  EXPECT_TRUE(s.evData->GetItem(0)->falseAction->nextState.isEmpty());
  // Unflagged: the list stays as it is.
  wire.evData.NewState = sau_Same;
  // Length 1 with a null array would crash a read that went by the length and not by the flag.
  wire.evData.dynamic_array = {1, nullptr};
  s.CopyFromX(wire);
  EXPECT_EQ(s.evData->Count(), 2);
}

// Builds 2 states of 2 events each. The caller owns the returned dialer.
TR2Dialer* dialer(const char* cause) {
  auto* d = new TR2Dialer(nullptr);
  d->Name = QStringLiteral("r2_dialer");
  for (int i = 0; i < 2; ++i) {
    auto* st = new TR2_Kdb_State(d);
    st->state = QStringLiteral("S%1").arg(i);
    for (int k = 0; k < 2; ++k) {
      auto* e = new TR2_Kdb_Event_Data(st);
      e->event = QStringLiteral("E%1").arg(k);
      // The given cause goes only into the last event of the last state; the other three get "16".
      // Two dialers built with different causes therefore differ in a single text at the deepest
      // level, which Equals finds only if it goes through states, events and actions.
      e->falseAction->cause = (i == 1 && k == 1) ? QString::fromLatin1(cause) : QStringLiteral("16");
      st->evData->Add(e);
    }
    d->ptlStates->Add(st);
  }
  return d;
}

TEST(R2Mirror, DialersDifferingInOneFalseActionsCauseAreNotEqual) {
  std::unique_ptr<TR2Dialer> a(dialer("17")), b(dialer("17")), c(dialer("18"));
  EXPECT_TRUE(a->Equals(*b));
  EXPECT_FALSE(a->Equals(*c));
}

TEST(R2Mirror, CopiesAndAssignmentsShareNothingWithTheirSource) {
  std::unique_ptr<TR2Dialer> src(dialer("17"));
  std::unique_ptr<TR2Dialer> copy(TR2Dialer::CreateCopy(*src, nullptr));
  // Assign fills an object that already exists, while CreateCopy makes a new one. Both have to
  // copy in depth, so the same checks run on both.
  TR2Dialer assigned(nullptr);
  assigned.Assign(*src);
  EXPECT_TRUE(copy->Equals(*src));
  EXPECT_TRUE(assigned.Equals(*src));
  // Compares the addresses of the deepest objects. Equal contents alone would not show a shared
  // action.
  EXPECT_NE(copy->ptlStates->GetItem(1)->evData->GetItem(1)->falseAction,
            src->ptlStates->GetItem(1)->evData->GetItem(1)->falseAction);
  // Destroys the source before the loop, so that both results are read without it.
  src.reset();
  for (TR2Dialer* d : {copy.get(), &assigned}) {
    ASSERT_EQ(d->ptlStates->Count(), 2);
    ASSERT_EQ(d->ptlStates->GetItem(1)->evData->Count(), 2);
    EXPECT_EQ(d->ptlStates->GetItem(1)->evData->GetItem(1)->falseAction->cause, QStringLiteral("17"));
  }
}

// 33 states read into a dialer: the overflow with maximum 32, after the first 32 are taken.
TEST(R2Mirror, ADialerOfThirtyThreeStatesOverflowsAfterThirtyTwo) {
  std::vector<X_MfR2_TR2_Kdb_State> states(33);
  std::memset(static_cast<void*>(states.data()), 0, sizeof(X_MfR2_TR2_Kdb_State) * states.size());
  for (auto& st : states) {
    st.NewState = sau_Changed;
    st.val_.state = text("S");
  }
  MfR2_TR2Dialer wire;
  std::memset(static_cast<void*>(&wire), 0, sizeof wire);
  wire.ptlStates = {sau_Changed, {33, states.data()}};
  TR2Dialer d(nullptr);
  try {
    d.CopyFromX(wire);
    ADD_FAILURE() << "33 states read";
  } catch (const EKDBArrayOverflow& e) {
    EXPECT_EQ(e.ListLimit, 32);
  }
  // The dialer remains usable after the exception and keeps what it had taken up to the limit.
  EXPECT_EQ(d.ptlStates->Count(), 32);
}

}  // namespace r2

namespace isdn {

using namespace KDB_Isdn;

// A new profile: empty texts, every enumeration at 0, no parameter; written with all fifteen
// fields flagged.
TEST(IsdnMirror, ANewProfileIsEmptyAndWrittenWithAllFifteenFieldsFlagged) {
  TIsdnProfile p(nullptr);
  EXPECT_TRUE(p.Name.isEmpty() && p.Display.isEmpty());
  // The fields are converted to int so that values of different enumeration types can be added up
  // in one check.
  EXPECT_EQ(int(p.clgPresInd) + int(p.clgScrnInd) + int(p.clgTypeOfNum) + int(p.clgNumPlan) + int(p.cldTypeOfNum) +
                int(p.cldNumPlan) + int(p.OverlapRx) + int(p.sabmeOrigin) + int(p.restartOnEst) +
                int(p.alertProgSeq) + int(p.setupChPrefExcl) + int(p.respChPrefExcl),
            0);
  ASSERT_NE(p.Param, nullptr);
  EXPECT_EQ(p.Param->Count(), 0);
  Isdn_TIsdnProfile w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  p.CopyToX(w);
  // The array follows the order in which the fields are listed here, and the loop prints the index
  // on failure: 0 is Name, 8 is OverlapRx and 14 is Param.
  const StateAfterUpdate flags[] = {w.Name.NewState,          w.Display.NewState,      w.clgPresInd.NewState,
                                    w.clgScrnInd.NewState,    w.clgTypeOfNum.NewState, w.clgNumPlan.NewState,
                                    w.cldTypeOfNum.NewState,  w.cldNumPlan.NewState,   w.OverlapRx.NewState,
                                    w.sabmeOrigin.NewState,   w.restartOnEst.NewState, w.alertProgSeq.NewState,
                                    w.setupChPrefExcl.NewState, w.respChPrefExcl.NewState, w.Param.NewState};
  for (std::size_t i = 0; i < std::size(flags); ++i) EXPECT_EQ(flags[i], sau_Changed) << i;
  EXPECT_EQ(w.Param.dynamic_array.len, 0u);
  TIsdnProfile::FreeToXMem(w);
}

TEST(IsdnMirror, OneParameterOrTheCaseOfOneLetterMakesProfilesDiffer) {
  TIsdnProfile a(nullptr), b(nullptr);
  a.Name = b.Name = QStringLiteral("pri_default");
  for (std::int32_t v : {1, 2, 3}) {
    a.Param->Add(v);
    b.Param->Add(v);
  }
  EXPECT_TRUE(a.Equals(b));
  // Changes the middle parameter from 2 to 7. The count stays at 3, so the values themselves have
  // to be compared.
  b.Param->SetItem(1, 7);
  EXPECT_FALSE(a.Equals(b));
  // Restores the parameter first, so that the last comparison fails on the letter case of Name and
  // on nothing else.
  b.Param->SetItem(1, 2);
  b.Name = QStringLiteral("PRI_default");
  EXPECT_FALSE(a.Equals(b));
}

// A user list takes 32 profiles and refuses a 33rd; 33 protocols read overflow after 32.
TEST(IsdnMirror, ListsHoldThirtyTwoItems) {
  TPriUsrPrfList l(nullptr);
  // Each profile is created with the list's own parent as its owner. Add returns the position, so
  // a negative result would mean that the profile was not taken.
  for (int i = 0; i < 32; ++i) ASSERT_GE(l.List->Add(new TIsdnProfile(l.List->Parent())), 0);
  // Kept in a variable because the test must still be able to reach the profile after the list has
  // refused it.
  auto* extra = new TIsdnProfile(l.List->Parent());
  try {
    l.List->Add(extra);
    ADD_FAILURE() << "a 33rd profile taken";
  } catch (const EKDBArrayOverflow& e) {
    EXPECT_EQ(e.ListLimit, 32);
  }
  // A refused profile still belongs to the test and is deleted here. The lookup guards the other
  // outcome: if the list had taken it, deleting it here as well would free it twice.
  if (l.List->IndexOf(extra) < 0) delete extra;
  EXPECT_EQ(l.List->Count(), 32);

  // The second half reaches the same limit by another path, reading a record with CopyFromX
  // instead of calling Add directly, and on the protocol list instead of the profile list.
  std::vector<X_Isdn_TIsdnProtocol> rows(33);
  std::memset(static_cast<void*>(rows.data()), 0, sizeof(X_Isdn_TIsdnProtocol) * rows.size());
  for (auto& r : rows) {
    r.NewState = sau_Changed;
    r.val_.Name = text("isdn");
  }
  Isdn_TPriDefProtList w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  w.List.NewState = sau_Changed;
  w.List.dynamic_array = {33, rows.data()};
  TPriDefProtList d(nullptr);
  try {
    d.CopyFromX(w);
    ADD_FAILURE() << "33 protocols read";
  } catch (const EKDBArrayOverflow& e) {
    EXPECT_EQ(e.ListLimit, 32);
  }
  EXPECT_EQ(d.List->Count(), 32);
}

}  // namespace isdn

}  // namespace
