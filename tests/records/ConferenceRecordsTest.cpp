// Conference and chat-group records: constructed values and their encodings, the muting union
// that never refuses a type, text and array bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "IPC_CMGR_Types.h"
#include "WireKit.h"
#include "esl/ESL_Object_Manager.h"

namespace {

using namespace wire_kit;

class Conference : public ::testing::Test {
 protected:
  ESL_Object_Manager_Scope om_;
};

const Bytes kNullTid = words({0xFFFF, 0});
const Bytes kNoDbId = words({0, M1});
const Bytes kNoReturn = words({0xFFFF, 0, M1, 0});

TEST_F(Conference, ConstructedInfoEncoding) {
  TConferenceInfo c;
  dirty(c);
  TConferenceInfo_Construct(&c);
  Bytes want = cat({kNullTid, kNoDbId, words({0, 0, 0}), kNoDbId,
                    words({CMGR_CT_RECURRING, 0, 0, 0, 0, CMGR_CWS_None, M1})});
  EXPECT_EQ(encode(&c, xdr_TConferenceInfo), want);

  TUpdateConferenceAsync u;
  dirty(u);
  TUpdateConferenceAsync_Construct(&u);
  EXPECT_EQ(encode(&u, xdr_TUpdateConferenceAsync), cat({kNoReturn, words({0, 0}), want}));
}

TEST_F(Conference, ConstructorsSetWhatTheyListAndLeaveTheRest) {
  TConferenceIterator it;
  dirty(it);
  TConferenceIterator_Construct(&it);
  EXPECT_EQ(encode(&it, xdr_TConferenceIterator), cat({kNoDbId, kNullTid, words({16})}));

  TCallParticipantIterator ci;
  dirty(ci);
  TCallParticipantIterator_Construct(&ci);
  EXPECT_EQ(encode(&ci, xdr_TCallParticipantIterator), cat({kNullTid, kNullTid, words({16})}));

  TCallParticipantPortion cp;
  dirty(cp);
  TCallParticipantPortion_Construct(&cp);
  EXPECT_EQ(encode(&cp, xdr_TCallParticipantPortion), cat({words({0}), kNullTid, words({6})}));

  TCreateConferenceFromCalls f;
  dirty(f);
  TCreateConferenceFromCalls_Construct(&f);
  EXPECT_EQ(V(f.req.OwnerCall.GCID.id), 0);
  EXPECT_EQ(V(f.req.OwnerCall.CCLegID.idx), 0x5C5Cu);  // not set
  EXPECT_EQ(V(f.req.Participants.len), 0u);
  EXPECT_EQ(V(f.req.Participants.val), nullptr);
  EXPECT_EQ(encode(&f.ret_addr, xdr_TConferenceReturnDestination), kNoReturn);

  TJoinConferenceTransferAsync j;
  dirty(j);
  TJoinConferenceTransferAsync_Construct(&j);
  EXPECT_EQ(j.req.access_id[0], 0x5C);  // not set
  EXPECT_EQ(V(j.req.Participants.val), nullptr);

  TChatGroupConfID g;
  dirty(g);
  TChatGroupConfID_Construct(&g);
  EXPECT_EQ(V(g.result), CMGR_Unsupported);
  for (char ch : g.access_id) EXPECT_EQ(ch, 0);
  EXPECT_EQ(encode(&g, xdr_TChatGroupConfID), cat({words({6, 0}), kNullTid}));

  TAddChatGroupParticipants a;
  dirty(a);
  TAddChatGroupParticipants_Construct(&a);
  EXPECT_EQ(V(a.req.conference_id.hash), 0x5C5Cu);  // not set
  EXPECT_EQ(V(a.req.name), nullptr);
  EXPECT_EQ(V(a.req.im_group_id.dbID), -1);

  TConferenceSetGainAsyncInfo s;
  dirty(s);
  TConferenceSetGainAsyncInfo_Construct(&s);
  EXPECT_EQ(encode(&s, xdr_TConferenceSetGainAsyncInfo), cat({kNoReturn, words({0, 0})}));
}

TEST_F(Conference, MutingIdCodesOnlyItsTwoArmsAndRefusesNothing) {
  TConferenceMutingAsyncInfo m;
  dirty(m);
  TConferenceMutingAsyncInfo_Construct(&m);
  EXPECT_EQ(encode(&m, xdr_TConferenceMutingAsyncInfo), cat({kNoReturn, words({0, 0, 0})}));

  TConferenceMutingID id;
  dirty(id);
  id.type = TCMIT_ParticipantID;
  id.participantID.idx = 3;
  id.participantID.hash = 4;
  EXPECT_EQ(encode(&id, xdr_TConferenceMutingID), words({1, 3, 4}));
  id.type = TCMIT_GlobalCallID;
  id.GCID.id = 0x0000000500000006ll;
  EXPECT_EQ(encode(&id, xdr_TConferenceMutingID), words({2, 5, 6}));
  id.type = static_cast<TConferenceMutingIDtype>(9);
  EXPECT_EQ(encode(&id, xdr_TConferenceMutingID), words({9}));

  TConferenceMutingID back;
  dirty(back);
  EXPECT_EQ(xdr_error([&] { decode(words({7}), &back, xdr_TConferenceMutingID); }), "");
  EXPECT_EQ(V(back.type), 7);
  EXPECT_EQ(V(back.GCID.id), 0x5C5C5C5C5C5C5C5Cll);  // the arm stays as it was
}

TEST_F(Conference, TextBoundsAndUnenforcedArrayMaximum) {
  TConferenceAccess a;
  TConferenceAccess_Construct(&a);
  char eleven[] = "12345678901";
  a.access_id = eleven;
  EXPECT_EQ(xdr_error([&] { encode(&a, xdr_TConferenceAccess); }), "invalid_size");
  eleven[10] = 0;
  EXPECT_EQ(encode(&a, xdr_TConferenceAccess), cat({words({0, 0}), text("1234567890")}));
  TConferenceAccess back;
  TConferenceAccess_Construct(&back);
  EXPECT_EQ(xdr_error([&] { decode(cat({words({0, 0}), text("12345678901")}), &back,
                                   xdr_TConferenceAccess); }),
            "invalid_size");
  TConferenceAccess_Free(&back);

  // A fixed access code of ten characters without its zero is sent as its first nine.
  TConferenceID id;
  id.result = CMGR_Success;
  std::memcpy(id.access_id, "ABCDEFGHIJ", 10);
  EXPECT_EQ(encode(&id, xdr_TConferenceID), cat({words({0}), text("ABCDEFGHI")}));

  TCallParticipantInfo p;
  dirty(p, 'n');
  EXPECT_EQ(encode(&p, xdr_TCallParticipantInfo).size(), 4u * 6 + 2 * (4 + 48));

  // Seventeen conferences of a portion that names at most sixteen are all sent.
  TConferencePortion portion;
  TConferencePortion_Construct(&portion);
  portion.list.len = 17;
  portion.list.val = static_cast<TConferenceInfo*>(XRPC_Alloc(17 * sizeof(TConferenceInfo)));
  for (unsigned i = 0; i < 17; ++i) {
    TConferenceInfo_Construct(&portion.list.val[i]);
    portion.list.val[i].start_date = static_cast<int>(i);
  }
  portion.list.val[16].name = XRPC_Strdup("last");
  Bytes w = encode(&portion, xdr_TConferencePortion);
  EXPECT_EQ(Bytes(w.begin(), w.begin() + 4), words({17}));
  TConferencePortion back2;
  TConferencePortion_Construct(&back2);
  decode(w, &back2, xdr_TConferencePortion);
  ASSERT_EQ(V(back2.list.len), 17u);
  EXPECT_STREQ(back2.list.val[16].name, "last");
  EXPECT_EQ(V(back2.list.val[16].start_date), 16);
  TConferencePortion_Free(&back2);
  TConferencePortion_Free(&portion);
  EXPECT_EQ(V(portion.list.val), nullptr);
}

TEST_F(Conference, OutboundRequestOwnsItsTextsAndParticipants) {
  auto* o = static_cast<TCreateOutboundConference*>(XRPC_Alloc(sizeof(TCreateOutboundConference)));
  TCreateOutboundConference_Construct(o);
  o->req.access_id = XRPC_Strdup("777");
  o->req.name = XRPC_Strdup("weekly");
  o->req.Participants.len = 1;
  o->req.Participants.val = static_cast<TCMGRuserAddrID*>(XRPC_Alloc(sizeof(TCMGRuserAddrID)));
  TCMGRuserAddrID& u = o->req.Participants.val[0];
  u.UserDB_ID.boxID = 1;
  u.UserDB_ID.dbID = 2;
  std::memset(u.number, 0, sizeof u.number);
  std::strcpy(u.number, "5551234");
  u.play_script = true;
  Bytes want = cat({kNoReturn, kNoDbId, text("777"), text("weekly"), words({1, 1, 2}),
                    text("5551234"), words({1}), kNoDbId});
  EXPECT_EQ(encode(o, xdr_TCreateOutboundConference), want);
  TCreateOutboundConference_Free_Clone(o);  // ASan reports anything left behind
}

}  // namespace
