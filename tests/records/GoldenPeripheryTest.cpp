// Golden encodings, constructors, bounds and names of the data-archive, notification-service,
// operator, e-mail, messaging-gateway, IP-switch, outbound-campaign, calibration, PSTN-board,
// script, session-control and live-log interface records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "WireKit.h"
#include "esl/ESL_Object_Manager.h"
#include "IPC_Countries.h"
#include "IPC_DA_External.h"
#include "IPC_DA_Types.h"
#include "IPC_DBMgrLDAP_Types.h"
#include "IPC_EMPSAdmin.h"
#include "IPC_EMPSAdminListener.h"
#include "IPC_EMPS_Types.h"
#include "IPC_EmailServer.h"
#include "IPC_IPSwitch.h"
#include "IPC_NTS_Types.h"
#include "IPC_OCC_Types.h"
#include "IPC_Operator_Types.h"
#include "IPC_OutbCampaign.h"
#include "IPC_OutbCampaignNotify.h"
#include "IPC_PSTN_resource.h"
#include "IPC_Phone.h"
#include "IPC_SIP2UI_DbgLog.h"
#include "IPC_SIP2UI_DbgLog_Interfaces.h"
#include "IPC_Script_Types.h"
#include "IPC_SesCtrlTypes.h"
#include "xrpc/XRPC_Free.h"

namespace {

using namespace wire_kit;

// Googletest builds a new fixture object for each test, so om_ is constructed before the test body
// and destroyed after it. The object manager scope therefore covers every allocation, encode,
// decode and free done in the body.
class Golden : public ::testing::Test {
 protected:
  ESL_Object_Manager_Scope om_;
};

// Takes the block from XRPC_Alloc so that the record's own free routine can release it later. The
// zero fill stands in for a constructor: nested pointers start as null and nested counts as 0. The
// caller still has to set the matching len itself, since nothing here ties the block to its count.
template <class T>
T* alloc_array(std::uint32_t n) {
  auto* p = static_cast<T*>(XRPC_Alloc(sizeof(T) * n));
  std::memset(static_cast<void*>(p), 0, sizeof(T) * n);
  return p;
}

// A text of n copies of 'x', owned by the library's allocator.
char* text_of(std::size_t n) { return XRPC_Strdup(std::string(n, 'x').c_str()); }

// The encoding, or nothing when the coder refuses it with the size error.
Bytes encode_or_empty(void* rec, xdrproc_t proc) {
  // b is assigned only once encode has returned, so it holds either a whole encoding or nothing,
  // not a partial one.
  Bytes b;
  if (xdr_error([&] { b = encode(rec, proc); }) != "invalid_size") return b;
  return {};
}

// Where a text of `n` 'x' characters starts (its length word) in an encoding.
std::size_t find_text(const Bytes& b, std::size_t n) {
  // The search pattern holds the length word as well as the characters, so a text of another
  // length does not match: with n = 32 the bytes looked for are the word 32 followed by 32 'x'.
  Bytes want = text(std::string(n, 'x'));
  auto it = std::search(b.begin(), b.end(), want.begin(), want.end());
  return it == b.end() ? std::string::npos : std::size_t(it - b.begin());
}

// Encoding a text of `max` characters works, one more is the size error; the same length on
// the wire is refused on decoding. `field` is the text member of `rec`.
template <class T>
void expect_text_bound(T& rec, std::size_t field, std::size_t max, xdrproc_t proc) {
  // The records are packed: the pointer is read and written bytewise.
  unsigned char* at_field = reinterpret_cast<unsigned char*>(&rec) + field;
  auto get = [&] {
    char* p;
    std::memcpy(&p, at_field, sizeof p);
    return p;
  };
  auto set = [&](char* p) { std::memcpy(at_field, &p, sizeof p); };
  // The record's own pointer is put aside and put back once both test texts are freed. A caller
  // can therefore check several fields of one record in a row and still free the record afterwards
  // without a double free.
  char* keep = get();
  set(text_of(max));
  Bytes at_max = encode(&rec, proc);
  // set only overwrites the pointer, so each test text has to be freed before the next one goes
  // in, or it would leak.
  XRPC_Free(get());
  set(text_of(max + 1));
  Bytes over = encode_or_empty(&rec, proc);
  EXPECT_TRUE(over.empty()) << "text of " << max + 1 << " characters encoded";
  XRPC_Free(get());
  set(keep);
  // The longer text on the wire: the same encoding with one character more in that text.
  std::size_t at = find_text(at_max, max);
  // A fatal assertion leaves only this helper; the calling test carries on with its next
  // statement. Without the stop, npos would be used as an offset in the copies below.
  ASSERT_NE(at, std::string::npos);
  Bytes longer(at_max.begin(), at_max.begin() + at);
  Bytes t = text(std::string(max + 1, 'x'));
  longer.insert(longer.end(), t.begin(), t.end());
  // The tail begins after the old text: 4 bytes for the length word plus the characters rounded up
  // to a multiple of 4. For max = 32 that skips 36 bytes, while the 33-character text put in their
  // place takes 4 + 36 = 40. Fields after the text therefore stay aligned and intact, and the
  // length is the sole thing wrong with the input.
  longer.insert(longer.end(), at_max.begin() + at + 4 + ((max + 3) & ~std::size_t(3)), at_max.end());
  T back{};
  EXPECT_EQ(xdr_error([&] { decode(longer, &back, proc); }), "invalid_size");
  // A decode that fails partway can already have allocated texts that come earlier in the record,
  // so back is freed although the decode was refused.
  XDR_Free_Safe(&back, proc);
}

// ---- data archive and countries -------------------------------------------------------------

TEST_F(Golden, ArchiveAndCountryNames) {
  EXPECT_STREQ(__E2S_t_da_type(DAT_TOTAL), "DAT_TOTAL");
  // DAT_ANY gives the same string as DAT_TOTAL, so a printed name cannot tell which of the two was
  // written in the source.
  EXPECT_STREQ(__E2S_t_da_type(DAT_ANY), "DAT_TOTAL");
  // A value outside the enumeration gives a fixed text that names the type, not a null pointer, so
  // the result can be printed without a check. The same form is expected of the other name
  // functions, for values below the range as well as above it.
  EXPECT_STREQ(__E2S_t_da_type(static_cast<t_da_type>(8)), "<Unknown:t_da_type>");
  EXPECT_STREQ(__E2S_TDAErrorCode(deUnknown), "deUnknown");
  EXPECT_STREQ(__E2S_t_da_file_format(DAFF_FAX_PDF), "DAFF_FAX_PDF");
  EXPECT_STREQ(__E2S_Countries(ceTaiwan), "ceTaiwan");
  EXPECT_STREQ(__E2S_Countries(ceMaxCountries), "ceMaxCountries");
  EXPECT_STREQ(__E2S_Countries(static_cast<Countries>(70)), "<Unknown:Countries>");
  EXPECT_STREQ(IPC_DA_External::__E2S_t_da_login_result(IPC_DA_External::DAL_BUSY), "DAL_BUSY");
  EXPECT_STREQ(IPC_DA_External::__E2S_t_da_login_result(static_cast<IPC_DA_External::t_da_login_result>(4)),
               "<Unknown:t_da_login_result>");
  EXPECT_STREQ(IPC_DA_External::__E2S_t_da_read_result(IPC_DA_External::DAR_NOT_ALLOWED), "DAR_NOT_ALLOWED");
  EXPECT_STREQ(IPC_DA_External::__E2S_t_da_get_result(static_cast<IPC_DA_External::t_da_get_result>(-1)),
               "<Unknown:t_da_get_result>");
}

TEST_F(Golden, ArchiveReadPortionIsBoundedBothWays) {
  using namespace IPC_DA_External;
  t_da_read_rsp r;
  t_da_read_rsp_Construct(&r);
  EXPECT_EQ(V(r.res), DAR_FAILED);
  EXPECT_FALSE(V(r.hasMore));
  r.buffer.len = 100000;
  // The block is one byte larger than the limit, so that raising len to 100001 further down still
  // describes memory that was allocated.
  r.buffer.val = alloc_array<unsigned char>(100001);
  Bytes at_max = encode(&r, xdr_t_da_read_rsp);
  // Three words come before the data: the result, the hasMore flag and the length. 100000 is a
  // multiple of 4, so no padding follows and the total is 100012 bytes.
  EXPECT_EQ(at_max.size(), 12u + 100000u);
  r.buffer.len = 100001;
  std::string where;
  EXPECT_EQ(xdr_error([&] { encode(&r, xdr_t_da_read_rsp); }, &where), "invalid_size");
  EXPECT_EQ(where, "XDR_StreamOutput::XDR_bytes");
  t_da_read_rsp_Free(&r);

  // The same length on the wire is refused before anything is allocated.
  Bytes over = words({0, 0, 100001});
  // 100001 bytes of data are padded to 100004 on the wire. Supplying all of them keeps the input
  // from running short, so the refusal can come only from the length word.
  over.resize(over.size() + 100004, 0);
  t_da_read_rsp back;
  t_da_read_rsp_Construct(&back);
  EXPECT_EQ(xdr_error([&] { decode(over, &back, xdr_t_da_read_rsp); }, &where), "invalid_size");
  EXPECT_EQ(where, "XDR_StreamInput::XDR_bytes");
  t_da_read_rsp_Free(&back);
  // The record that met the refused input is used again after its free, which shows that a failed
  // decode leaves nothing behind that would spoil the next one.
  decode(at_max, &back, xdr_t_da_read_rsp);
  EXPECT_EQ(V(back.buffer.len), 100000u);
  t_da_read_rsp_Free(&back);
}

TEST_F(Golden, ConstructedArchiveRecord) {
  using namespace IPC_DA_External;
  t_da_get_rsp g;
  // Filling the record with 0xAB first shows up any field that the constructor skips: it keeps the
  // pattern, where fresh memory might happen to hold zero. The other tests that fill a record this
  // way rely on the same effect.
  std::memset(static_cast<void*>(&g), 0xAB, sizeof g);
  t_da_get_rsp_Construct(&g);
  g.record_type = DAT_FAX;  // left unset by the constructor
  g.record_timestamp = 77;
  // DAT_FAX travels as 4 and the timestamp as 77; the other six words are what the constructor
  // set.
  EXPECT_EQ(encode(&g, xdr_t_da_get_rsp), words({0, 1, 4, 77, 0, 1, 0, 0}));

  t_da_error_message m;
  // The buffer is filled to its last byte and has no terminator. The encoding is still a text of
  // 255 characters, so the coder limits the scan by itself and does not depend on finding a zero.
  std::memset(m.data, 'e', sizeof m.data);
  EXPECT_EQ(encode(&m, xdr_t_da_error_message), text(std::string(255, 'e')));

  t_da_status s{};
  s.last_known_addr = t_ip_endpoint(0x0A000001u, 5060);
  s.last_timestamp = 99;
  s.connected = true;
  // A t_ip_endpoint takes three words, a leading 4 and then the address and the port, so the
  // timestamp is the fourth word and the flag the fifth.
  EXPECT_EQ(encode(&s, xdr_t_da_status), words({4, 0x0A000001u, 5060, 99, 1}));

  t_da_callrec_descr c;
  std::memset(static_cast<void*>(&c), 0xAB, sizeof c);
  t_da_callrec_descr_Construct(&c);
  EXPECT_EQ(V(c.gcid.id), 0);
  EXPECT_EQ(V(c.format), DAFF_DEFAULT);
  t_da_user_descr u;
  t_da_user_descr_Construct(&u);
  EXPECT_EQ(V(u.group.dbID), -1);
  EXPECT_EQ(V(u.display), nullptr);
}

TEST_F(Golden, ArchiveLoginTextsAreBounded) {
  using namespace IPC_DA_External;
  t_da_login l;
  t_da_login_Construct(&l);
  // Both calls work on the same constructed record. The helper restores the null or owned pointer
  // it found, so the passwd check does not affect the ver check, and the final free sees the
  // record as constructed.
  expect_text_bound(l, offsetof(IPC_DA_External::t_da_login, passwd), 32, xdr_t_da_login);
  expect_text_bound(l, offsetof(IPC_DA_External::t_da_login, ver), 32, xdr_t_da_login);
  t_da_login_Free(&l);
}

// ---- notification service, campaign managers, operators ---------------------------------------

TEST_F(Golden, NotifyPacketPayloadIsPadded) {
  NTS_NotifyPacket p;
  std::memset(static_cast<void*>(&p), 0xAB, sizeof p);
  NTS_NotifyPacket_Construct(&p);
  EXPECT_EQ(V(p.subscription_id.__), 0u);
  EXPECT_EQ(V(p.subscriber_id.app), AT_SC);
  EXPECT_EQ(V(p.data.len), 0u);
  p.subscription_id = {7, AT_OCC};
  p.subscriber_id = {8, AT_ADMIN_UI};
  p.subscription_type = NTS_EMAIL;
  p.data.len = 5;
  p.data.val = alloc_array<unsigned char>(5);
  std::memcpy(p.data.val, "\x01\x02\x03\x04\x05", 5);
  // Each identifier is coded as its number followed by its application: 7 with AT_OCC as 67, then
  // 8 with AT_ADMIN_UI as 35. NTS_EMAIL follows as 19 and the length as 5. The length word counts
  // the real 5 bytes, while the data itself is filled up with three zeros to 8.
  EXPECT_EQ(encode(&p, xdr_NTS_NotifyPacket),
            cat({words({7, 67, 8, 35, 19, 5}), Bytes{1, 2, 3, 4, 5, 0, 0, 0}}));
  NTS_NotifyPacket_Free(&p);
  EXPECT_EQ(V(p.data.val), nullptr);
  // The family's free keeps the count; only the block goes.
  EXPECT_EQ(V(p.data.len), 5u);
}

TEST_F(Golden, AgentAssignmentDefaultsAndNames) {
  AgentAssignment a;
  std::memset(static_cast<void*>(&a), 0xAB, sizeof a);
  AgentAssignment_Construct(&a);
  EXPECT_TRUE(V(a.Enabled));
  EXPECT_TRUE(V(a.CanCall));
  EXPECT_TRUE(V(a.CanChat));
  EXPECT_FALSE(V(a.IsSupervisor));
  EXPECT_FALSE(V(a.MailBoxAccess));
  EXPECT_EQ(V(a.CallRecordMode), crm_Off);
  EXPECT_EQ(V(a.CallRecordAccess), craNoAccess);
  EXPECT_EQ(V(a.Priority), 0);
  // The timestamp's default has all 32 bits set, so code that tests for zero would not recognise a
  // record that has just been constructed.
  EXPECT_EQ(V(a.ModifiedTS.vx), 4294967295u);
  EXPECT_EQ(V(a.UserID.dbID), -1);
  DBN_AgentAssignment d;
  std::memset(static_cast<void*>(&d), 0xAB, sizeof d);
  DBN_AgentAssignment_Construct(&d);
  EXPECT_TRUE(V(d.CanChat));
  EXPECT_EQ(V(d.ID.dbID), -1);
  EXPECT_EQ(V(d.ID.boxID), 0u);

  TCallRecordingAccess acc = craNoAccess;
  EXPECT_TRUE(S2E_TCallRecordingAccess("craViewAll", &acc));
  EXPECT_EQ(acc, craViewAll);
  // The variable gets a value other than the initial one before the failing lookup, so the check
  // after it proves that a failed lookup leaves the caller's variable alone. The lookup is also
  // case-sensitive: the right letters in capitals are refused.
  acc = craViewOwn;
  EXPECT_FALSE(S2E_TCallRecordingAccess("CRAVIEWALL", &acc));
  EXPECT_EQ(acc, craViewOwn);
  EXPECT_STREQ(__E2S_CallRecordingMode(crm_OnDemand), "crm_OnDemand");
  EXPECT_STREQ(__E2S_CallRecordingMode(static_cast<CallRecordingMode>(3)), "<Unknown:CallRecordingMode>");
  EXPECT_STREQ(__E2S_TCallRecordingAccess(static_cast<TCallRecordingAccess>(-1)),
               "<Unknown:TCallRecordingAccess>");

  OutbManager m;
  std::memset(static_cast<void*>(&m), 0xAB, sizeof m);
  OutbManager_Construct(&m);
  EXPECT_TRUE(V(m.Enabled));
  EXPECT_EQ(V(m.rights), 0);
  // Three identities come first, each a zero word and then -1, the default dbID. Enabled follows
  // as 1 and rights as 0.
  EXPECT_EQ(encode(&m, xdr_OutbManager), words({0, M1, 0, M1, 0, M1, 1, 0}));

  VmSettings v;
  std::memset(static_cast<void*>(&v), 0xAB, sizeof v);
  VmSettings_Construct(&v);
  EXPECT_EQ(V(v.Name), nullptr);
  EXPECT_FALSE(V(v.Mirroring));
  EXPECT_EQ(V(v.HomeSystem), 0);
  EXPECT_EQ(V(v.FaxSaved_MaxAgeDays), 0);
  expect_text_bound(v, offsetof(VmSettings, Name), 32, xdr_VmSettings);
}

// ---- e-mail ---------------------------------------------------------------------------------

TEST_F(Golden, EmailRequestWithoutRecipients) {
  email_request r;
  email_request_Construct(&r);
  r.header.nts_id = {3, AT_ADMIN_UI};
  r.sending_retries = 2;
  r.sending_retries_interval_mins = 10;
  // After the identifier (3, 35) come six zero words: the counts of the empty recipient and
  // attachment arrays and the lengths of four null texts, which are the sender's name and address,
  // the subject and the body. The retry count 2 and the interval 10 close the record.
  EXPECT_EQ(encode(&r, xdr_email_request), words({3, 35, 0, 0, 0, 0, 0, 0, 2, 10}));

  // Two recipients and an attachment: every text and both arrays are owned and freed.
  r._to.len = 2;
  r._to.val = alloc_array<email_addr>(2);
  r._to.val[0].name = XRPC_Strdup("Ann");
  r._to.val[0].addr = XRPC_Strdup("ann@example.org");
  // The name of the second recipient stays null from the zero fill, which gives the decode below a
  // missing text to deal with.
  r._to.val[1].addr = XRPC_Strdup("bob@example.org");
  r.from.addr = XRPC_Strdup("pbx@example.org");
  r.subject = XRPC_Strdup("s");
  r.body = XRPC_Strdup("b");
  r.attach.len = 1;
  r.attach.val = alloc_array<attach_list>(1);
  r.attach.val[0].name = XRPC_Strdup("a.wav");
  r.attach.val[0].addr.name = XRPC_Strdup("/prompts/a.wav");
  Bytes b = encode(&r, xdr_email_request);
  // The recipient count comes straight after the two identifier words, at byte 8.
  EXPECT_EQ(Bytes(b.begin() + 8, b.begin() + 12), words({2}));
  email_request back;
  email_request_Construct(&back);
  decode(b, &back, xdr_email_request);
  EXPECT_STREQ(V(back._to.val[0].addr), "ann@example.org");
  // A null text does not survive the round trip as null: it is coded with length 0 and comes back
  // as an empty string. Code that tells the two apart gets different answers before and after the
  // wire.
  EXPECT_STREQ(V(back._to.val[1].name), "");
  EXPECT_STREQ(V(back.attach.val[0].addr.name), "/prompts/a.wav");
  email_request_Free(&back);
  email_request_Free(&r);
  EXPECT_EQ(V(r._to.val), nullptr);
  EXPECT_EQ(V(r.from.addr), nullptr);
  EXPECT_EQ(V(r.attach.val), nullptr);
  EXPECT_EQ(V(r.body), nullptr);
}

TEST_F(Golden, EmailSessionInfoAndNotify) {
  email_session_info i;
  email_session_info_Construct(&i);
  i.hndl = 12;
  i.code = ERC_AttachmentTooLarge;
  i.errDescr = XRPC_Strdup("big");
  EXPECT_EQ(encode(&i, xdr_email_session_info), cat({words({12, 5}), text("big")}));
  t_email_notify n;
  t_email_notify_Construct(&n);
  n.body.event = 1;
  // The assignment copies the pointer to the text, so both records now refer to the one block
  // "big". For that reason only i is freed at the end; freeing n as well would release the block
  // twice.
  n.body.info = i;
  EXPECT_EQ(encode(&n, xdr_t_email_notify), cat({words({1, 12, 5}), text("big")}));
  email_session_info_Free(&i);
}

// ---- messaging gateway ------------------------------------------------------------------------

TEST_F(Golden, GatewayTextBounds) {
  IPC_EMPSAdmin::TUserLoginInfo l;
  IPC_EMPSAdmin::TUserLoginInfo_Construct(&l);
  expect_text_bound(l, offsetof(IPC_EMPSAdmin::TUserLoginInfo, Password), 1024, IPC_EMPSAdmin::xdr_TUserLoginInfo);
  expect_text_bound(l, offsetof(IPC_EMPSAdmin::TUserLoginInfo, Login), 1024, IPC_EMPSAdmin::xdr_TUserLoginInfo);

  IPC_EMPSAdminListener::TService s{};
  expect_text_bound(s, offsetof(IPC_EMPSAdminListener::TService, type), 64, IPC_EMPSAdminListener::xdr_TService);
  expect_text_bound(s, offsetof(IPC_EMPSAdminListener::TService, name), 1024, IPC_EMPSAdminListener::xdr_TService);
  expect_text_bound(s, offsetof(IPC_EMPSAdminListener::TService, category), 64, IPC_EMPSAdminListener::xdr_TService);

  TEMPSErrorCondition c;
  TEMPSErrorCondition_Construct(&c);
  c.condition = text_of(5000);
  // 5000 characters go well past the 64 and 1024 used as limits above and are still accepted. 5000
  // is a multiple of 4, so the size is the length word plus the text, and the record has no other
  // field on the wire.
  EXPECT_EQ(encode(&c, xdr_TEMPSErrorCondition).size(), 4u + 5000u);
  TEMPSErrorCondition_Free(&c);

  EXPECT_STREQ(__E2S_EMPSFieldType(eftTextSingle), "eftTextSingle");
  EXPECT_STREQ(__E2S_EMPSFieldType(static_cast<EMPSFieldType>(10)), "<Unknown:EMPSFieldType>");
  EXPECT_STREQ(__E2S_EMPSSubscription(esRemove), "esRemove");
  EXPECT_STREQ(__E2S_EMPSAsk(static_cast<EMPSAsk>(3)), "<Unknown:EMPSAsk>");

  IPC_EMPSAdmin::TBackConnection bc{};
  bc.local = t_ip_endpoint(0x7F000001u, 1);
  bc.peer = t_ip_endpoint(0x7F000002u, 2);
  EXPECT_EQ(encode(&bc, IPC_EMPSAdmin::xdr_TBackConnection), words({4, 0x7F000001u, 1, 4, 0x7F000002u, 2}));
}

// ---- directory (LDAP) connection test ---------------------------------------------------------

TEST_F(Golden, DirectoryConnectionRecords) {
  using namespace IPC_DBMgrLDAP;
  config_test_req req;
  config_test_req_Construct(&req);
  expect_text_bound(req, offsetof(config_test_req, account_name), 1024, xdr_config_test_req);
  expect_text_bound(req, offsetof(config_test_req, account_passwd), 256, xdr_config_test_req);
  config_test_req_Free(&req);

  // A constructed answer codes its error text as an empty text.
  Login_rsp rsp;
  dirty(rsp);
  Login_rsp_Construct(&rsp);
  rsp.complete = true;
  rsp.success = false;
  rsp.ldap_error_code = 49;
  EXPECT_EQ(encode(&rsp, xdr_Login_rsp), words({1, 0, 49, 0}));

  // Two servers and one status: the two counts are independent.
  const Bytes two_one = cat({words({2}), text("a"), words({389, 0, 5}), text("b"), words({636, 1, 7}),
                             words({1, 1, 0}), text("")});
  auth_connect_status st;
  auth_connect_status_Construct(&st);
  // These have to be fatal checks: after a failed or short decode, srv.val[1] below would index an
  // array that is missing or too small.
  ASSERT_EQ(xdr_error([&] { decode(two_one, &st, xdr_auth_connect_status); }), "");
  ASSERT_EQ(V(st.srv.len), 2u);
  EXPECT_EQ(V(st.status.len), 1u);
  EXPECT_STREQ(st.srv.val[1].host, "b");
  EXPECT_EQ(V(st.srv.val[1].encryption), CE_SSL);
  auth_connect_status_Free(&st);

  EXPECT_STREQ(__E2S_channel_encryption(static_cast<channel_encryption>(2)), "CE_StartTLS");
  EXPECT_STREQ(__E2S_channel_encryption(static_cast<channel_encryption>(3)), "<Unknown:channel_encryption>");
  channel_encryption e = CE_None;
  EXPECT_TRUE(S2E_channel_encryption("CE_StartTLS", &e));
  EXPECT_EQ(e, CE_StartTLS);
  EXPECT_FALSE(S2E_channel_encryption("ce_ssl", &e));
}

// ---- IP switch --------------------------------------------------------------------------------

Bytes default_subnet() {
  return words({0, M1, 0, 0, 0, 0x7FFFFFFFu, 0, 0, 0, 0, 0, 1, 1});
}

TEST_F(Golden, ConstructedDhcpConfiguration) {
  t_dhcp_cfg c;
  std::memset(static_cast<void*>(&c), 0xAB, sizeof c);
  t_dhcp_cfg_Construct(&c);
  EXPECT_EQ(encode(&c, xdr_t_dhcp_cfg), cat({words({0}), default_subnet(), default_subnet()}));

  // init sets the same defaults as the constructor.
  t_dhcp_cfg d;
  std::memset(static_cast<void*>(&d), 0xAB, sizeof d);
  d.init();
  // The comparison covers the raw bytes of the whole record. It works because both records were
  // filled with the same 0xAB pattern first: a byte that neither routine writes is then equal in
  // both.
  EXPECT_EQ(std::memcmp(&c, &d, sizeof c), 0);
}

TEST_F(Golden, DhcpInitDropsTextsWithoutReleasingThem) {
  t_dhcp_cfg c;
  t_dhcp_cfg_Construct(&c);
  c.is_used = true;
  c.vlan1cfg.opt.dns = XRPC_Strdup("10.0.0.53");
  c.internal_subnet_cfg.opt.tftp = XRPC_Strdup("10.0.0.69");
  // init sets the text pointers to null, so copies have to be taken before the call; afterwards
  // nothing in the record leads to the blocks any more. Code that calls init on a configuration in
  // use must likewise free its texts or keep hold of them first.
  char* dns = c.vlan1cfg.opt.dns;
  char* tftp = c.internal_subnet_cfg.opt.tftp;
  c.init();
  EXPECT_FALSE(V(c.is_used));
  EXPECT_EQ(V(c.vlan1cfg.opt.dns), nullptr);
  EXPECT_EQ(V(c.internal_subnet_cfg.opt.tftp), nullptr);
  EXPECT_EQ(V(c.vlan1cfg.mask), 0xFFFFFFFFu);
  // The texts are still alive: init left them to their owner.
  EXPECT_STREQ(dns, "10.0.0.53");
  XRPC_Free(dns);
  XRPC_Free(tftp);
}

TEST_F(Golden, NatConnectionTypeIsNotChecked) {
  // The type is coded as a plain word in both directions, so every one of these values comes back
  // unchanged. A receiver gets no error for an unexpected type and has to check it before acting
  // on it.
  for (std::int32_t type : {0, 1, 3}) {
    t_nat_conn_info n{};
    n.type = static_cast<t_conn_type>(type);
    n.local = {0x0A000001u, 5060};
    n.peer = {0x0A000002u, 65535};
    n.flags = 9;
    Bytes b = encode(&n, xdr_t_nat_conn_info);
    // These endpoints take two words each, address and port, without the leading 4 that a
    // t_ip_endpoint has. Port 65535, the top of the 16-bit range, travels as a full word without
    // change of sign.
    EXPECT_EQ(b, words({std::uint32_t(type), 0x0A000001u, 5060, 0x0A000002u, 65535, 9}));
    t_nat_conn_info back{};
    decode(b, &back, xdr_t_nat_conn_info);
    EXPECT_EQ(V(back.type), type);
  }
  IPC_IPSwitch::t_nat_translate_resp r{};
  r.ok = true;
  r.endpoint = {1, 2};
  EXPECT_EQ(encode(&r, IPC_IPSwitch::xdr_t_nat_translate_resp), words({1, 1, 2}));
}

// ---- outbound campaigns -----------------------------------------------------------------------

TEST_F(Golden, CampaignProgressBodyArms) {
  outb_campaign_notify_progress_body b;
  std::memset(static_cast<void*>(&b), 0xAB, sizeof b);
  outb_campaign_notify_progress_body_Construct(&b);
  EXPECT_EQ(V(b.status_), ocpns_stopped);
  struct Case {
    std::int32_t status;
    Bytes wire;
  };
  // Set just once, before the loop: statuses 1, 3 and 4 all code this count, although only active_
  // is written. Statuses 0, 2 and 6 carry no arm, so for them the record ends after the
  // discriminant.
  b.active_.sessionCount_ = 3;
  for (const Case& c : {Case{0, words({0})}, Case{1, words({1, 3})}, Case{2, words({2})},
                        Case{3, words({3, 3})}, Case{4, words({4, 3})}, Case{6, words({6})}}) {
    b.status_ = static_cast<outb_campaign_notify_progress_status>(c.status);
    EXPECT_EQ(encode(&b, xdr_outb_campaign_notify_progress_body), c.wire) << c.status;
  }
  b.status_ = ocpns_creating;
  std::strcpy(b.creating_.note_, "new");
  EXPECT_EQ(encode(&b, xdr_outb_campaign_notify_progress_body), cat({words({5}), text("new")}));
  // 7 lies just above the highest status in use and -1 just below the lowest, so a check of the
  // upper limit alone would not be enough.
  for (std::int32_t bad : {7, -1}) {
    b.status_ = static_cast<outb_campaign_notify_progress_status>(bad);
    std::string where;
    EXPECT_EQ(xdr_error([&] { encode(&b, xdr_outb_campaign_notify_progress_body); }, &where), "invalid_union");
    EXPECT_EQ(where, "outb_campaign_notify_progress_body");
    outb_campaign_notify_progress_body back{};
    // The input holds nothing but the discriminant. The union error therefore has to be raised
    // before any arm is read; otherwise the decoder would run out of data first.
    EXPECT_EQ(xdr_error([&] { decode(words({std::uint32_t(bad)}), &back, xdr_outb_campaign_notify_progress_body); }),
              "invalid_union");
  }

  outb_campaign_notify_progress p{};
  std::memset(p.numeric_id_, '7', sizeof p.numeric_id_);
  p.initiator_ = {1, 2};
  p.body_.status_ = ocpns_paused;
  // The buffer has no terminator, so the coder cuts it at 15 characters. The initiator follows as
  // 1 and 2, and ocpns_paused as 2 with no arm behind it.
  EXPECT_EQ(encode(&p, xdr_outb_campaign_notify_progress),
            cat({text(std::string(15, '7')), words({1, 2, 2})}));
}

TEST_F(Golden, NotifyProgressBodyArms) {
  oc_notify_progress p;
  std::memset(static_cast<void*>(&p), 0xAB, sizeof p);
  oc_notify_progress_Construct(&p);
  EXPECT_FALSE(V(p.expectMore));
  EXPECT_FALSE(V(p.isIncrement));
  // The arm storage is zero, the discriminant untouched.
  const unsigned char* arm = reinterpret_cast<const unsigned char*>(&p.body) + 4;
  for (std::size_t i = 0; i + 4 < sizeof p.body; ++i) ASSERT_EQ(arm[i], 0u) << i;
  EXPECT_EQ(V(static_cast<std::uint32_t>(p.body.Type)), 0xABABABABu);
  p.body.Type = OCNT_Undefined;
  p.expectMore = true;
  // The body comes before the two flags on the wire. An undefined type has no arm, so its 0 is
  // followed at once by expectMore as 1 and isIncrement as 0.
  EXPECT_EQ(encode(&p, xdr_oc_notify_progress), words({0, 1, 0}));
  p.body.Type = OCNT_App_Status;
  p.body.app_status.status_ = OCAST_Destroy;
  p.body.app_status.free_rec_space_ = -1;
  // OCNT_App_Status is 5, and its arm is two words: OCAST_Destroy as 0x7FFFFFFF and the free space
  // as -1. The flags come after the arm, so their position depends on the type.
  EXPECT_EQ(encode(&p, xdr_oc_notify_progress), words({5, 0x7FFFFFFFu, M1, 1, 0}));
  p.body.Type = static_cast<oc_notify_type>(6);
  std::string where;
  EXPECT_EQ(xdr_error([&] { encode(&p, xdr_oc_notify_progress); }, &where), "invalid_union");
  EXPECT_EQ(where, "oc_notify_progress_body");
  // Freeing follows the same selection: the free pass raises the union error too.
  EXPECT_EQ(xdr_error([&] { XDR_Free(&p, xdr_oc_notify_progress); }), "invalid_union");

  oc_app_status s;
  // A value other than the default goes in first, so the -1 below can come only from the
  // constructor.
  s.free_rec_space_ = 5;
  oc_app_status_Construct(&s);
  EXPECT_EQ(V(s.free_rec_space_), -1);
  oc_notify_basic_stats st;
  oc_notify_basic_stats_Construct(&st);
  EXPECT_EQ(V(st.notification_type), OCSNT_Update);
  EXPECT_FALSE(V(st.silent));
  // Here numeric_id_ is a pointer to a text and may hold the full 16 characters. Where the same
  // kind of number is kept in a 16-byte buffer, as in outb_campaign_notify_progress, only 15 fit.
  expect_text_bound(st, offsetof(oc_notify_basic_stats, numeric_id_), 16, xdr_oc_notify_basic_stats);
  expect_text_bound(st, offsetof(oc_notify_basic_stats, note_), 256, xdr_oc_notify_basic_stats);
}

TEST_F(Golden, CallListMaximaAreNotEnforced) {
  oc_clr_info_basic r;
  oc_clr_info_basic_Construct(&r);
  r.phone_numbers_.len = 5;
  r.phone_numbers_.val = alloc_array<oc_clr_phone_number>(5);
  for (std::uint32_t i = 0; i < 5; ++i) {
    // The block arrives zeroed, but the constructor may set defaults that are not zero, so each
    // entry is constructed before its number is filled in.
    oc_clr_phone_number_Construct(&r.phone_numbers_.val[i]);
    r.phone_numbers_.val[i].number_ = XRPC_Strdup(std::to_string(100 + i).c_str());
  }
  Bytes b = encode(&r, xdr_oc_clr_info_basic);
  oc_clr_info_basic back;
  oc_clr_info_basic_Construct(&back);
  decode(b, &back, xdr_oc_clr_info_basic);
  ASSERT_EQ(V(back.phone_numbers_.len), 5u);
  EXPECT_STREQ(V(back.phone_numbers_.val[4].number_), "104");
  oc_clr_info_basic_Free(&back);
  oc_clr_info_basic_Free(&r);

  // The invalid record codes the shared fields and then its reason.
  oc_clr_info_invalid inv;
  oc_clr_info_invalid_Construct(&inv);
  inv.reason_ = CLRIR_NoPhones;
  oc_clr_info_finished fin;
  oc_clr_info_finished_Construct(&fin);
  // Copies the leading part of the invalid record into a finished one, which relies on both
  // starting with the same layout. The copy would also duplicate any text pointer; both records
  // are only constructed and own no texts, so neither needs a free here.
  std::memcpy(static_cast<void*>(&fin), &inv, sizeof fin);
  Bytes shared = encode(&fin, xdr_oc_clr_info_finished);
  // The reason is one extra word at the end, CLRIR_NoPhones as 2, so everything before it is
  // identical to the finished record.
  EXPECT_EQ(encode(&inv, xdr_oc_clr_info_invalid), cat({shared, words({2})}));

  oc_record_inserted ins;
  oc_record_inserted_Construct(&ins);
  EXPECT_EQ(V(ins.priority), 0);
  ins.phone_numbers.len = 5;
  ins.phone_numbers.val = alloc_array<oc_record_phone_number>(5);
  // The five entries are only zeroed, not constructed; their null texts are coded as empty ones,
  // so the encoding raises no error.
  EXPECT_EQ(xdr_error([&] { encode(&ins, xdr_oc_record_inserted); }), "");
  oc_record_inserted_Free(&ins);
}

TEST_F(Golden, ImportExportRequestDefaults) {
  oc_importexport_request ie;
  std::memset(static_cast<void*>(&ie), 0xAB, sizeof ie);
  oc_importexport_request_Construct(&ie);
  // This constructor leaves the delimiter, the bracket and the response protocol as they were.
  // Whoever builds such a request has to set all three, unlike the separate import and export
  // requests below, whose constructors supply a comma, a double quote and AR_XRPC_RP_TCP.
  EXPECT_EQ(V(ie.delimiter), char(0xAB));
  EXPECT_EQ(V(ie.bracket), char(0xAB));
  EXPECT_EQ(V(static_cast<std::uint32_t>(ie.response_protocol)), 0xABABABABu);
  EXPECT_EQ(V(ie.callID.id), 0);
  EXPECT_EQ(V(ie.initiator.dbID), -1);
  EXPECT_EQ(V(ie.tfile.name), nullptr);

  oc_import_request im;
  std::memset(static_cast<void*>(&im), 0xAB, sizeof im);
  oc_import_request_Construct(&im);
  oc_export_request ex;
  std::memset(static_cast<void*>(&ex), 0xAB, sizeof ex);
  oc_export_request_Construct(&ex);
  EXPECT_EQ(V(im.delimiter), ',');
  EXPECT_EQ(V(ex.bracket), '"');
  EXPECT_EQ(V(im.response_protocol), AR_XRPC_RP_TCP);
  EXPECT_EQ(V(ex.app), AT_VELMIE);
  // The default index is 0xFFFF, not 0, while the hash next to it does start at 0.
  EXPECT_EQ(V(im.cid.idx), 0xFFFF);
  EXPECT_EQ(V(im.cid.hash), 0);
  EXPECT_EQ(V(im.dataLen), 0);
  EXPECT_FALSE(V(ex.deleteExported));
  EXPECT_EQ(V(ex.data[0]), 0);
  EXPECT_EQ(V(ex.schema[255]), 0);

  // The import request codes the thirteen shared fields exactly as the export request does.
  im.tfile.type = static_cast<t_io_type>(0);
  ex.tfile.type = static_cast<t_io_type>(0);
  im.dataType = ex.dataType = OCIEDT_URL;
  std::memset(im.numeric_id, 0, 16);
  std::memset(ex.numeric_id, 0, 16);
  Bytes bi = encode(&im, xdr_oc_import_request);
  Bytes be = encode(&ex, xdr_oc_export_request);
  // The export request ends in one word of its own and the import request in four, so the import
  // encoding is three words, or 12 bytes, longer. The next check therefore drops the last 4 bytes
  // of the export encoding, and the one after it looks at the last 16 bytes of the import
  // encoding.
  ASSERT_EQ(bi.size(), be.size() + 12);
  EXPECT_EQ(Bytes(bi.begin(), bi.begin() + be.size() - 4), Bytes(be.begin(), be.end() - 4));
  EXPECT_EQ(Bytes(bi.end() - 16, bi.end()), words({0, 0, 0, 0}));
}

TEST_F(Golden, NumericIdBufferAndResultOrder) {
  oc_numeric_id_request r;
  std::memset(r.numeric_id, 'n', 16);
  Bytes b = encode(&r, xdr_oc_numeric_id_request);
  // All 16 bytes are set and none is zero, yet only 15 characters are coded: the last place in the
  // buffer is kept for the terminator.
  EXPECT_EQ(b, text(std::string(15, 'n')));
  oc_numeric_id_request back{};
  std::string where;
  // A text of 16 characters would fill the buffer and leave no room for the terminator, so it is
  // refused; 15 characters then decode and end properly.
  EXPECT_EQ(xdr_error([&] { decode(text(std::string(16, 'n')), &back, xdr_oc_numeric_id_request); }, &where),
            "invalid_size");
  EXPECT_EQ(where, "XDR_StreamInput::XDR_fixedstring");
  decode(b, &back, xdr_oc_numeric_id_request);
  EXPECT_STREQ(back.numeric_id, std::string(15, 'n').c_str());

  oc_record_multiple_response m;
  oc_record_multiple_response_Construct(&m);
  m.res = OCCRC_NotInUse;
  m.items.len = 1;
  m.items.val = alloc_array<oc_record_response>(1);
  m.items.val[0] = {{1, 2}, OCCRC_IdInUse};
  // In this response the items come first: the count 1, the identity 1 and 2, and the item's
  // result OCCRC_IdInUse as 3. The result of the whole request, OCCRC_NotInUse as 6, is last. The
  // insert/update and delete results below have it the other way round, with the result word
  // before the empty rest.
  EXPECT_EQ(encode(&m, xdr_oc_record_multiple_response), words({1, 1, 2, 3, 6}));
  oc_record_multiple_response_Free(&m);
  oc_record_insupd_result u;
  oc_record_insupd_result_Construct(&u);
  u.res = OCCRC_Error;
  EXPECT_EQ(encode(&u, xdr_oc_record_insupd_result), words({5, 0}));
  oc_record_delete_result d;
  oc_record_delete_result_Construct(&d);
  d.res = OCCRC_ObjectNotFound;
  EXPECT_EQ(encode(&d, xdr_oc_record_delete_result), words({1, 0}));

  oc_create_request c;
  std::memset(static_cast<void*>(&c), 0xAB, sizeof c);
  oc_create_request_Construct(&c);
  EXPECT_EQ(V(c.state), CMPS_ACTIVE);
  EXPECT_EQ(V(c.template_id.dbID), -1);
  oc_stop_request s;
  oc_stop_request_Construct(&s);
  EXPECT_FALSE(V(s.stopActiveCalls));
  oc_record_status_multiple_request sm;
  sm.ts_calltime = 3;
  oc_record_status_multiple_request_Construct(&sm);
  EXPECT_EQ(V(sm.ts_calltime), 0);
  oc_request_sync_wrapper w;
  w.ptr = 9;
  oc_request_sync_wrapper_Construct(&w);
  EXPECT_EQ(V(w.ptr), 0);
}

// ---- analog line calibration ------------------------------------------------------------------

TEST_F(Golden, CalibrationRecords) {
  using namespace IPC_Phone;
  EXPECT_STREQ(__E2S_TCalibrProgr(CLBR_ERR), "CLBR_ERR");
  EXPECT_STREQ(__E2S_TCalibrProgr(static_cast<TCalibrProgr>(18)), "<Unknown:TCalibrProgr>");
  EXPECT_STREQ(__E2S_TCalibrFreqs(CALIBR_FREQS), "CALIBR_FREQS");
  EXPECT_STREQ(__E2S_TCalibrFreqs(static_cast<TCalibrFreqs>(4)), "<Unknown:TCalibrFreqs>");

  TCalibrTask t;
  std::memset(static_cast<void*>(&t), 0xAB, sizeof t);
  TCalibrTask_Construct(&t);
  EXPECT_EQ(V(t.pstn._InterfaceID), -1);
  EXPECT_EQ(V(t.pstn._Chan), -1);
  EXPECT_EQ(V(t.phone_no), nullptr);
  EXPECT_EQ(V(t.TxGain), static_cast<std::int32_t>(0xABABABABu));  // left as it was
  t.stack = static_cast<TStackType>(1);
  t.pstn._InterfaceID = 2;
  t.pstn._Chan = 5;
  t.TxGain = -3;
  t.RxGain = 4;
  t.phone_no = XRPC_Strdup("5550100");
  // M1 - 2 is -3 as an unsigned word, the transmit gain. The stack type comes first, then the
  // interface 2 and the channel 5, and the phone number is last.
  EXPECT_EQ(encode(&t, xdr_TCalibrTask), cat({words({1, 2, 5, M1 - 2, 4}), text("5550100")}));
  TCalibrTask_Free(&t);
  // The free above set phone_no to null, so the record can be used again here; the helper puts
  // that null back, and nothing is left to release.
  expect_text_bound(t, offsetof(TCalibrTask, phone_no), 16, xdr_TCalibrTask);

  TERAResult e;
  std::memset(static_cast<void*>(&e), 0xAB, sizeof e);
  TERAResult_Construct(&e);
  EXPECT_EQ(V(e.regs_set.len), 0u);
  e.EchoLevels[0] = 1;
  e.EchoLevels[1] = 2;
  e.EchoLevels[2] = 3;
  e.regs_set.len = 1;
  e.regs_set.val = alloc_array<TRegSetting>(1);
  e.regs_set.val[0].reg_no = 30;
  e.regs_set.val[0].val_len = 2;
  e.regs_set.val[0].data[0] = 0x12;
  e.regs_set.val[0].data[1] = 0x34;
  // One register setting is coded as its number 30, its length 2 and then a full 16 bytes of data:
  // val_len says how many of them count but does not shorten the encoding. The bytes 0x12 and 0x34
  // keep their order at the front of the first data word. The three echo levels follow without a
  // count of their own.
  EXPECT_EQ(encode(&e, xdr_TERAResult),
            cat({words({1, 30, 2, 0x12340000u, 0, 0, 0}), words({1, 2, 3})}));
  TERAResult_Free(&e);

  TGAResult g{};
  g.Rx.GLBefore[2] = 7;
  g.Rx.GLAfter[0] = 8;
  g.Rx.gain = -1;
  // One word comes before the Rx part. Then follow the three levels before (0, 0, 7), the three
  // after (8, 0, 0) and the gain of -1, so a swap of the two arrays would show up here.
  EXPECT_EQ(encode(&g, xdr_TGAResult), words({0, 0, 0, 7, 8, 0, 0, M1}));
}

// ---- PSTN boards ------------------------------------------------------------------------------

TEST_F(Golden, PstnBoardNamesAndModuleList) {
  EXPECT_STREQ(__E2S_t_pstn_board(BP_TOTAL), "BP_TOTAL");
  EXPECT_STREQ(__E2S_t_pstn_board(PSTN_P2PCM_LARK), "PSTN_P2PCM_LARK");
  for (std::int32_t bad : {22, -1})
    EXPECT_STREQ(__E2S_t_pstn_board(static_cast<t_pstn_board>(bad)), "<Unknown:t_pstn_board>");
  EXPECT_STREQ(__E2S_t_pstn_type(PSTN_TYPE_TOTAL), "PSTN_TYPE_TOTAL");
  EXPECT_STREQ(__E2S_t_pstn_type(static_cast<t_pstn_type>(6)), "<Unknown:t_pstn_type>");

  // Every one of the 16 entries travels, whatever the system says is in use; null texts code as
  // empty ones.
  t_module_info_list l;
  std::memset(static_cast<void*>(&l), 0xAB, sizeof l);
  t_module_info_list_Construct(&l);
  for (const t_module_info& m : l.info) {
    EXPECT_EQ(V(m.revision), nullptr);
    EXPECT_EQ(V(m.assembly), nullptr);
  }
  for (std::int32_t i = 0; i < 16; ++i) {
    l.info[i].type = PSTN_NONE;
    l.info[i].slot_id = i;
  }
  l.info[3].type = PSTN_FXO_LARK;
  l.info[3].board = XRPC_Strdup("FXO");
  Bytes b = encode(&l, xdr_t_module_info_list);
  // An entry without texts takes 8 words, or 32 bytes, with each null text coded as a zero length
  // word. "FXO" adds 4 bytes, its three characters and one of padding.
  EXPECT_EQ(b.size(), 16u * 8u * 4u + 4u);
  // The three entries before this one hold no texts, so entry 3 starts at 3 * 32 = 96. The 20
  // bytes checked are its type 12, its slot 3, a zero word and the board text with its length and
  // padding. Later entries have no such fixed offset, as this text moves them 4 bytes on.
  EXPECT_EQ(Bytes(b.begin() + 3 * 32, b.begin() + 3 * 32 + 20), cat({words({12, 3, 0}), text("FXO")}));
  t_module_info_list back;
  t_module_info_list_Construct(&back);
  decode(b, &back, xdr_t_module_info_list);
  EXPECT_STREQ(V(back.info[3].board), "FXO");
  EXPECT_STREQ(V(back.info[3].revision), "");
  EXPECT_EQ(V(back.info[15].slot_id), 15);
  t_module_info_list_Free(&back);
  t_module_info_list_Free(&l);
  EXPECT_EQ(V(l.info[3].board), nullptr);

  t_pstn_system s{};
  s.pstn_board_type = BT_TDM;
  s.system_type = static_cast<t_system_type>(2);
  s.n_modules = 1;
  s.modules[0] = PSTN_PCM_LARK;
  Bytes sys = encode(&s, xdr_t_pstn_system);
  // All 16 module words are sent although n_modules is 1, so the record has a fixed size of 19
  // words, or 76 bytes. A reader has to use n_modules to tell which entries count.
  ASSERT_EQ(sys.size(), (3u + 16u) * 4u);
  EXPECT_EQ(Bytes(sys.begin(), sys.begin() + 20), words({1, 2, 1, 15, 0}));
}

// ---- scripts and session control --------------------------------------------------------------

TEST_F(Golden, CloseSessionMessage) {
  TSESC_Message m;
  std::memset(static_cast<void*>(&m), 0xAB, sizeof m);
  TSESC_Message_Construct(&m);
  EXPECT_EQ(V(m.Header.FromApp), AT_TOTAL);
  EXPECT_EQ(V(m.Header.ToApp), AT_TOTAL);
  EXPECT_EQ(V(m.Body.MsgType), SESC_UNDEFINED);
  EXPECT_EQ(encode(&m, xdr_TSESC_Message), words({72, 72, 0}));

  m.Header.FromApp = AT_SC;
  m.Header.ToApp = AT_CC;
  m.Body.MsgType = SESC_CLOSE_SESSION;
  m.Body.close_session().Session.Word1 = 42;
  // set_cause finds the arm to write from MsgType, so the type has to be set first.
  m.Body.set_cause(static_cast<TCC_Cause>(2));
  // AT_SC is 0, AT_CC is 9 and the close message is 1. The session takes four words, 42 and the
  // three zeros left by the constructor, and the cause 2 ends the arm.
  EXPECT_EQ(encode(&m, xdr_TSESC_Message), words({0, 9, 1, 42, 0, 0, 0, 2}));

  // The cause goes only into the arms that carry one.
  m.Body.MsgType = SESC_STOP_ACTIVITY;
  m.Body.set_cause(static_cast<TCC_Cause>(5));
  EXPECT_EQ(encode(&m, xdr_TSESC_Message), words({0, 9, 3, 5}));
  m.Body.MsgType = SESC_ACTIVE_SESSION;
  Bytes before = encode(&m, xdr_TSESC_Message);
  m.Body.set_cause(static_cast<TCC_Cause>(6));
  EXPECT_EQ(encode(&m, xdr_TSESC_Message), before);
}

TEST_F(Golden, SessionControlUnions) {
  TSESC_MessageBody b;
  TSESC_MessageBody_Construct(&b);
  // These three types are valid but have no arm, so the discriminant is the whole encoding; they
  // must not be mistaken for the refused value 11 below.
  for (std::uint32_t none : {0u, 7u, 9u}) {
    b.MsgType = static_cast<TSESC_MsgType>(none);
    EXPECT_EQ(encode(&b, xdr_TSESC_MessageBody), words({none}));
  }
  b.MsgType = static_cast<TSESC_MsgType>(11);
  std::string where;
  EXPECT_EQ(xdr_error([&] { encode(&b, xdr_TSESC_MessageBody); }, &where), "invalid_union");
  EXPECT_EQ(where, "TSESC_MessageBody");

  TSESC_SetLimit l{};
  l.Body.LimitType = SESC_LIMIT_TYPE_0;
  l.Body.Limit = 30;
  EXPECT_EQ(encode(&l, xdr_TSESC_SetLimit), words({0, 30}));
  // The type is the only change, and the limit of 30 is still in place, so the error can come only
  // from the selection of the arm.
  l.Body.LimitType = static_cast<TSESC_LimitType>(1);
  EXPECT_EQ(xdr_error([&] { encode(&l, xdr_TSESC_SetLimit); }, &where), "invalid_union");
  EXPECT_EQ(where, "TSESC_SetLimitBody");

  TSESC_Announcement a;
  TSESC_Announcement_Construct(&a);
  expect_text_bound(a, offsetof(TSESC_Announcement, Text), 128, xdr_TSESC_Announcement);

  // An announcement arm owns its text; the body frees it.
  TSESC_MessageBody_Construct(&b);
  b.MsgType = SESC_ANNOUNCE_TO_ALL;
  b.AnnounceToAll.Announcement.Value = 1;
  b.AnnounceToAll.Announcement.Text = XRPC_Strdup("closing");
  EXPECT_EQ(encode(&b, xdr_TSESC_MessageBody), cat({words({6, 1}), text("closing")}));
  // The free routine finds the text through MsgType, so the type must still name the announcement
  // arm at this point.
  TSESC_MessageBody_Free(&b);
  EXPECT_EQ(V(b.AnnounceToAll.Announcement.Text), nullptr);
}

TEST_F(Golden, ScriptRecords) {
  ScriptInfo s;
  std::memset(static_cast<void*>(&s), 0xAB, sizeof s);
  ScriptInfo_Construct(&s);
  EXPECT_EQ(V(s.Name), nullptr);
  EXPECT_EQ(V(s.GUISettings), nullptr);
  EXPECT_EQ(V(s.ServiceId.dbID), -1);
  s.ScriptNo = -2;
  std::memset(s.Condition, 0, sizeof s.Condition);
  s.Condition[255] = 0x5A;
  Bytes b = encode(&s, xdr_ScriptInfo);
  // Two identities, the number word, an empty name, 256 condition bytes, an empty settings text.
  ASSERT_EQ(b.size(), 16u + 4u + 4u + 256u + 4u);
  EXPECT_EQ(Bytes(b.begin() + 16, b.begin() + 24), words({M1 - 1, 0}));
  // 24 bytes come before the condition: 16 for the identities, 4 for the number and 4 for the
  // empty name. The last byte of the block is therefore at 24 + 255 = 279, which shows that the
  // zeros before it did not end the copy early, as they would for a text.
  EXPECT_EQ(b[24 + 255], 0x5A);
  expect_text_bound(s, offsetof(ScriptInfo, GUISettings), 4096, xdr_ScriptInfo);
  expect_text_bound(s, offsetof(ScriptInfo, Name), 32, xdr_ScriptInfo);

  ScriptDescriptionInfo d;
  d.IsAdvanced = true;
  ScriptDescriptionInfo_Construct(&d);
  EXPECT_FALSE(V(d.IsAdvanced));
  expect_text_bound(d, offsetof(ScriptDescriptionInfo, Path), 256, xdr_ScriptDescriptionInfo);

  TSESC_AnnounceViaSession v;
  std::memset(static_cast<void*>(&v), 0xAB, sizeof v);
  TSESC_AnnounceViaSession_Construct(&v);
  EXPECT_EQ(V(v.Session.Word4), 0u);
  EXPECT_EQ(V(v.Announcement.Text), nullptr);
}

// ---- live log interfaces ----------------------------------------------------------------------

TEST_F(Golden, LiveLogInterfacesShareTheirHash) {
  using namespace IPC_SIP2UI_DbgLog;
  // The two interfaces have the same module and the same hash, so neither of these tells them
  // apart; interface_id does.
  EXPECT_EQ(ISip2UiLogger::module_id, 0xB4u);
  EXPECT_EQ(IVS2_2UiLogger::module_id, 0xB4u);
  EXPECT_EQ(ISip2UiLogger::interface_id, 1u);
  EXPECT_EQ(IVS2_2UiLogger::interface_id, 2u);
  EXPECT_EQ(ISip2UiLogger::hash, 0x96B12DF4u);
  EXPECT_EQ(IVS2_2UiLogger::hash, 0x96B12DF4u);
  // A call number is built from three parts: the module in the top byte, the interface in the next
  // byte and the call in the low 16 bits. 0xB4010003 is call 3 of interface 1 in module 0xB4, and
  // 0xB4020001 is call 1 of interface 2. Changing any of the identifiers above would therefore
  // change these numbers too.
  EXPECT_EQ(ISip2UiLogger::call_Receive, 0xB4010003u);
  EXPECT_EQ(IVS2_2UiLogger::call_Start, 0xB4020001u);
}

}  // namespace
