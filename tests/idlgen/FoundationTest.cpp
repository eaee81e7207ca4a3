// Generated foundation types: golden encodings, construction, release, texts, printers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "IPC_CC_Types.h"
#include "IPC_ChangeFlags.h"
#include "IPC_DBDataKind.h"
#include "IPC_DBIdentity.h"
#include "IPC_DBLogon.h"
#include "IPC_DBMgrBase.h"
#include "IPC_DBMgrGlobalTypes.h"
#include "IPC_Global.h"
#include "IPC_KDBClient.h"
#include "IPC_SC_Applications.h"
#include "IPC_SystemService.h"
#include "IPC_SystemTypes.h"
#include "IPC_TGCallID.h"
#include "IPC_Transaction.h"
#include "AssertReports.h"
#include "VelmConfigUnits.h"
#include "xrpc/XRPC_Memory_Stream.h"

namespace {

// Copies a (possibly misaligned, packed) member before gtest binds a reference to it.
#define V(x) (static_cast<std::remove_cvref_t<decltype(x)>>(x))

using Bytes = std::vector<unsigned char>;

Bytes encode(void* rec, xdrproc_t proc) {
  std::vector<unsigned char> buf(8192);
  XRPC_Memory_Stream::Output out(buf.data(), buf.size());
  proc(out.xdr(), rec);
  buf.resize(out.size());
  return buf;
}

void decode(const Bytes& b, void* rec, xdrproc_t proc) {
  XRPC_Memory_Stream::Input in(b.data(), b.size());
  proc(in.xdr(), rec);
}

Bytes words(std::initializer_list<std::uint32_t> ws) {
  Bytes b;
  for (std::uint32_t w : ws) {
    b.push_back(static_cast<unsigned char>(w >> 24));
    b.push_back(static_cast<unsigned char>(w >> 16));
    b.push_back(static_cast<unsigned char>(w >> 8));
    b.push_back(static_cast<unsigned char>(w));
  }
  return b;
}

// The name of the union error a routine raises, or "" when it raises none.
std::string union_error(const std::function<void()>& f) {
  try {
    f();
  } catch (const XRPC_XDR_Error& e) {
    EXPECT_STREQ(e.what(), "invalid_union");
    return e.where();
  }
  return "";
}

template <class T>
struct Filled {
  // Storage filled with 0xAB, so untouched members show.
  Filled() { std::memset(static_cast<void*>(&v), 0xAB, sizeof v); }
  bool untouched(const void* member, std::size_t n) const {
    const unsigned char* p = static_cast<const unsigned char*>(member);
    for (std::size_t i = 0; i < n; ++i)
      if (p[i] != 0xAB) return false;
    return true;
  }
  T v;
};

TEST(ChangeFlagUnions, ScalarGoldenEncodings) {
  X_doubleUnion d;
  X_doubleUnion_Construct(&d);
  d.NewState = sau_Changed;
  d.val_ = 1.0;
  EXPECT_EQ(encode(&d, xdr_X_doubleUnion), words({1, 0x3FF00000, 0}));
  X_doubleUnion back{};
  decode(words({1, 0x3FF00000, 0}), &back, xdr_X_doubleUnion);
  EXPECT_EQ(V(back.val_), 1.0);

  X_floatUnion f{sau_Changed, {1.0f}};
  EXPECT_EQ(encode(&f, xdr_X_floatUnion), words({1, 0x3F800000}));

  X_charUnion c{sau_Changed, {static_cast<char>(0xFF)}};
  EXPECT_EQ(encode(&c, xdr_X_charUnion), words({1, 0xFFFFFFFF}));
  X_ucharUnion uc{sau_Changed, {0xFF}};
  EXPECT_EQ(encode(&uc, xdr_X_ucharUnion), words({1, 0x000000FF}));
}

TEST(ChangeFlagUnions, OtherFlagsCarryNothingAndRaiseNothing) {
  X_intUnion i{static_cast<StateAfterUpdate>(2), {77}};
  EXPECT_EQ(encode(&i, xdr_X_intUnion), words({2}));
  X_intUnion in{sau_Same, {55}};
  decode(words({0}), &in, xdr_X_intUnion);
  EXPECT_EQ(V(in.val_), 55);
  decode(words({2}), &in, xdr_X_intUnion);
  EXPECT_EQ(V(in.val_), 55);
  EXPECT_STREQ(__E2S_StateAfterUpdate(static_cast<StateAfterUpdate>(2)), "<Unknown:StateAfterUpdate>");
}

TEST(ChangeFlagUnions, FixedStringWithoutTerminatorSendsNMinusOne) {
  XString8Union s;
  XString8Union_Construct(&s);
  s.NewState = sau_Changed;
  std::memcpy(s.val_, "ABCDEFGH", 8);
  Bytes want = words({1, 7});
  for (char ch : std::string("ABCDEFG")) want.push_back(static_cast<unsigned char>(ch));
  want.push_back(0);
  EXPECT_EQ(encode(&s, xdr_XString8Union), want);

  XString32Union t{};
  try {
    decode(words({1, 32}), &t, xdr_XString32Union);
    ADD_FAILURE() << "length 32 into char[32] decoded";
  } catch (const XRPC_XDR_Error& e) {
    EXPECT_STREQ(e.what(), "invalid_size");
  }
}

TEST(ChangeFlagUnions, NullTextSentEmptyAndDecodedNonNull) {
  XStringUnion s;
  XStringUnion_Construct(&s);
  EXPECT_EQ(V(s.val_), nullptr);
  s.NewState = sau_Changed;
  EXPECT_EQ(encode(&s, xdr_XStringUnion), words({1, 0}));
  XStringUnion back;
  XStringUnion_Construct(&back);
  decode(words({1, 0}), &back, xdr_XStringUnion);
  ASSERT_NE(V(back.val_), nullptr);
  EXPECT_STREQ(back.val_, "");
  XStringUnion_Free(&back);
  EXPECT_EQ(V(back.val_), nullptr);
  XStringUnion_Free(&back);  // a second release is harmless
}

TEST(ChangeFlagUnions, FreeSkipsTextsUnderSauSame) {
  XStringUnion s;
  XStringUnion_Construct(&s);
  decode(words({1, 2, 0x41420000}), &s, xdr_XStringUnion);
  ASSERT_STREQ(s.val_, "AB");
  s.NewState = sau_Same;
  XStringUnion_Free(&s);
  EXPECT_NE(V(s.val_), nullptr);
  s.NewState = sau_Changed;
  XStringUnion_Free(&s);
  EXPECT_EQ(V(s.val_), nullptr);
}

TEST(Identities, DbIdAndStampDefaultsAndCoding) {
  DB_ID id;
  DB_ID_Construct(&id);
  EXPECT_EQ(V(id.boxID), 0u);
  EXPECT_EQ(V(id.dbID), -1);
  EXPECT_EQ(encode(&id, xdr_DB_ID), words({0, 0xFFFFFFFF}));
  TStamp st;
  TStamp_Construct(&st);
  EXPECT_EQ(V(st.vx), 4294967295u);
  EXPECT_EQ(V(st.vminor), 65535u);
  DB_ID_Free(&id);
  EXPECT_EQ(V(id.dbID), -1);
}

TEST(Identities, ListDecodeFreeTwiceKeepsCount) {
  DB_IDList l;
  DB_IDList_Construct(&l);
  decode(words({3, 1, 2, 3, 4, 5, 6}), &l, xdr_DB_IDList);
  ASSERT_EQ(V(l.List.len), 3u);
  ASSERT_NE(V(l.List.val), nullptr);
  EXPECT_EQ(V(l.List.val[2].dbID), 6);
  DB_IDList_Free(&l);
  EXPECT_EQ(V(l.List.val), nullptr);
  EXPECT_EQ(V(l.List.len), 3u);
  DB_IDList_Free(&l);
  EXPECT_EQ(V(l.List.val), nullptr);

  DB_IDList empty;
  DB_IDList_Construct(&empty);
  EXPECT_EQ(encode(&empty, xdr_DB_IDList), words({0}));
  decode(words({0}), &empty, xdr_DB_IDList);
  EXPECT_EQ(V(empty.List.val), nullptr);
}

TEST(Scalars, BoolByteTwoIsSentAsIsAndReadBackAsOne) {
  SmartList s;
  std::memset(static_cast<void*>(&s), 2, sizeof s);
  EXPECT_EQ(encode(&s, xdr_SmartList), words({2}));
  decode(words({2}), &s, xdr_SmartList);
  unsigned char raw;
  std::memcpy(&raw, &s, 1);
  EXPECT_EQ(raw, 1);
}

TEST(Scalars, HyperHighWordFirst) {
  TGCallID c;
  TGCallID_Construct(&c);
  EXPECT_EQ(V(c.id), 0);
  c.id = (std::int64_t{1} << 32) + 2;
  EXPECT_EQ(encode(&c, xdr_TGCallID), words({1, 2}));
  TGCallID back{};
  decode(words({1, 2}), &back, xdr_TGCallID);
  EXPECT_EQ(V(back.id), c.id);
}

TEST(Unions, UnlistedDiscriminantRaisesNamedErrorInEveryMode) {
  t_ip_address a;
  t_ip_address_Construct(&a);
  EXPECT_EQ(encode(&a, xdr_t_ip_address), words({0}));
  a.version = 5;
  EXPECT_EQ(union_error([&] { encode(&a, xdr_t_ip_address); }), "t_ip_address");
  t_ip_address in{};
  EXPECT_EQ(union_error([&] { decode(words({5}), &in, xdr_t_ip_address); }), "t_ip_address");
  EXPECT_EQ(V(in.version), 5);  // the value is stored before the error

  // Free mode: a record owning texts walks the address too.
  LoginRequest r;
  LoginRequest_Construct(&r);
  r.remoteAddr.addr.version = 5;
  EXPECT_EQ(union_error([&] { XDR_Free(&r, xdr_LoginRequest); }), "t_ip_address");
  LoginRequest_Free(&r);  // the export reports, never throws

  DB_Add_Result ar{};
  ar.Type = static_cast<DB_Add_Result_Type>(2);
  EXPECT_EQ(union_error([&] { encode(&ar, xdr_DB_Add_Result); }), "DB_Add_Result");
  EXPECT_EQ(union_error([&] { decode(words({2}), &ar, xdr_DB_Add_Result); }), "DB_Add_Result");
  ar.Type = dbadd_Err;
  ar.Error = DeviceNotFound;
  EXPECT_EQ(encode(&ar, xdr_DB_Add_Result), words({1, static_cast<std::uint32_t>(-14)}));

  IPC_SC::t_rt_patch_update p{};
  EXPECT_EQ(union_error([&] { encode(&p, IPC_SC::xdr_t_rt_patch_update); }), "t_rt_patch_update");
  IPC_SC::t_rt_status_info st{};
  st.state = IPC_SC::RTS_FWUPDATE;
  st.fwupdate.state = IPC_SC::FUS_CDRDB_UPGRADE_IN_PROGRESS;
  st.fwupdate.dummy10 = true;
  EXPECT_EQ(encode(&st, IPC_SC::xdr_t_rt_status_info), words({1, 11, 1}));
  st.fwupdate.state = static_cast<IPC_SC::e_fwu_state>(12);
  EXPECT_EQ(union_error([&] { encode(&st, IPC_SC::xdr_t_rt_status_info); }), "t_rt_fwupdate_info");

  TransactionDescription td{};
  td.ValType = static_cast<TransactionIDValueType>(2);
  EXPECT_EQ(union_error([&] { encode(&td, xdr_TransactionDescription); }), "TransactionDescription");
}

// The address's own operations: a valid version is copied with its address, any other gives
// version 0 and leaves the target's address bytes; an IPv4 endpoint is version 4 even for 0.
TEST(Addresses, AssignCopiesOnlyValidVersions) {
  const unsigned char v6[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  t_ip_address four(0xC0A80001u), six{}, bad{}, none{};
  six.set_v6(v6);
  bad.version = 5;
  bad.ip4 = 0x01020304u;
  none.version = 0;
  const struct {
    const char* what;
    const t_ip_address* from;
    std::int32_t version;
  } cases[] = {{"v4", &four, 4}, {"v6", &six, 6}, {"version 5", &bad, 0}, {"version 0", &none, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Filled<t_ip_address> to;
    to.v.assign(*c.from);
    EXPECT_EQ(V(to.v.version), c.version);
    if (c.version == 4) EXPECT_EQ(V(to.v.ip4), 0xC0A80001u);
    if (c.version == 6) EXPECT_EQ(std::memcmp(to.v.ip6, v6, 16), 0);
    if (c.version == 0) EXPECT_TRUE(to.untouched(to.v.ip6, 16));

    Filled<t_ip_endpoint> e;
    new (&e.v) t_ip_endpoint(*c.from, 5060);
    EXPECT_EQ(V(e.v.addr.version), c.version);
    EXPECT_EQ(V(e.v.port), 5060);
  }
  t_ip_endpoint zero(0u, 0);
  EXPECT_EQ(V(zero.address().version), 4);
  EXPECT_EQ(encode(&zero, xdr_t_ip_endpoint), words({4, 0, 0}));
  t_ip_endpoint constructed;
  t_ip_endpoint_Construct(&constructed);
  EXPECT_EQ(V(constructed.addr.version), 0);
  EXPECT_EQ(encode(&constructed, xdr_t_ip_endpoint), words({0, 0}));
  for (std::int32_t v : {1, 5, -1}) {
    t_ip_address a{};
    a.version = v;
    EXPECT_EQ(union_error([&] { encode(&a, xdr_t_ip_address); }), "t_ip_address") << v;
  }
}

TEST(Construct, LeavesUntouchedMembersBytes) {
  Filled<GetListParameters> g;
  GetListParameters_Construct(&g.v);
  EXPECT_EQ(V(g.v.StartFromID.dbID), -1);
  EXPECT_TRUE(g.untouched(reinterpret_cast<const char*>(&g.v) + offsetof(GetListParameters, MaxNumOfItems), 4));

  Filled<t_ip_address> a;
  t_ip_address_Construct(&a.v);
  EXPECT_EQ(V(a.v.version), 0);
  EXPECT_TRUE(a.untouched(a.v.ip6, 16));

  Filled<SystemService> s;
  SystemService_Construct(&s.v);
  EXPECT_TRUE(s.untouched(reinterpret_cast<const char*>(&s.v) + offsetof(SystemService, ServiceType), 4));
  EXPECT_EQ(V(s.v.FailoverTimeout), 300);
  EXPECT_EQ(V(s.v._op.len), 0u);
  EXPECT_EQ(V(s.v._op.val), nullptr);
  EXPECT_EQ(V(s.v.cad_templates.inbound.dbID), -1);
  EXPECT_EQ(V(s.v.ServiceID.dbID), -1);
  EXPECT_EQ(V(s.v.Stats.CurrentSystem), 0);
  s.v.ServiceType = stOperator;
  s.v.VelmGroupVisibility = gvLocal;
  Bytes enc = encode(&s.v, xdr_SystemService);
  EXPECT_EQ(Bytes(enc.begin(), enc.begin() + 8), words({0, 0}));  // empty Name, ServiceType 0

  Filled<KDB_ClientTicket> t;
  KDB_ClientTicket_Construct(&t.v);
  EXPECT_EQ(encode(&t.v, xdr_KDB_ClientTicket), words({1, 0}));
  Filled<KDB_ClientID> c;
  KDB_ClientID_Construct(&c.v);
  EXPECT_EQ(encode(&c.v, xdr_KDB_ClientID), words({0, 72}));

  Filled<LoginRequest> r;
  LoginRequest_Construct(&r.v);
  EXPECT_EQ(V(r.v.login), nullptr);
  EXPECT_EQ(V(r.v.password), nullptr);
  EXPECT_EQ(encode(&r.v, xdr_LoginRequest),
            words({0, 0, 0, 0, 4, 0, 0, 4, 0, 0, 4, 0, 0, 0}));

  Filled<LoginResponse> lr;
  LoginResponse_Construct(&lr.v);
  EXPECT_EQ(V(lr.v.response), LoginResponseDeclined);
  EXPECT_EQ(V(lr.v.detailed), Login_Failed);
  EXPECT_EQ(V(lr.v.authenticated.dbID), -1);

  Filled<TID_inited> ti;
  TID_inited_Construct(&ti.v);
  EXPECT_EQ(V(ti.v.idx), 65535);
  EXPECT_EQ(V(ti.v.hash), 0);
}

TEST(Construct, StringMaximumEnforcedOnEncode) {
  IPC_SC::t_shell_command_request r;
  IPC_SC::t_shell_command_request_Construct(&r);
  std::string ok(257, 'x'), bad(258, 'x');
  r.cmd = ok.data();
  EXPECT_NO_THROW(encode(&r, IPC_SC::xdr_t_shell_command_request));
  r.cmd = bad.data();
  EXPECT_THROW(encode(&r, IPC_SC::xdr_t_shell_command_request), XRPC_XDR_Error);
  r.cmd = nullptr;
}

TEST(Vectors, AppStatusListIs73Words) {
  IPC_SC::t_app_status_list l{};
  EXPECT_EQ(encode(&l, IPC_SC::xdr_t_app_status_list).size(), 73u * 4);
  IPC_SC::t_app_req_list q{};
  EXPECT_EQ(encode(&q, IPC_SC::xdr_t_app_req_list).size(), 72u * 4);
}

struct TextCase {
  const char* got;
  const char* want;
};

TEST(EnumTexts, NamesAndUnknownTexts) {
  const TextCase cases[] = {
      {__E2S_t_app_type(static_cast<t_app_type>(4)), "AT_DSP_UNUSED"},
      {__E2S_t_app_type(static_cast<t_app_type>(51)), "AT_UPDWren"},
      {__E2S_t_app_type(static_cast<t_app_type>(55)), "<Unknown:t_app_type>"},
      {__E2S_t_app_type(static_cast<t_app_type>(64)), "AT_VelmLarkTEST"},
      {__E2S_t_app_type(static_cast<t_app_type>(72)), "AT_TOTAL"},
      {__E2S_t_app_type(static_cast<t_app_type>(73)), "<Unknown:t_app_type>"},
      {__E2S_DBError(static_cast<DBError>(-46)), "MAX_DBERROR_ID"},
      {__E2S_DBError(static_cast<DBError>(-47)), "<Unknown:DBError>"},
      {__E2S_DBError(static_cast<DBError>(1)), "<Unknown:DBError>"},
      {__E2S_DBDataKind(static_cast<DBDataKind>(16)), "dbdk_ConfServer"},
      {__E2S_UpdateType(static_cast<UpdateType>(3)), "<Unknown:UpdateType>"},
      {__E2S_t_system_type(static_cast<t_system_type>(-1)), "VELM_UNKNOWN"},
      {__E2S_t_system_type(static_cast<t_system_type>(10)), "<Unknown:t_system_type>"},
      {__E2S_t_stop_mode(static_cast<t_stop_mode>(2)), "<Unknown:t_stop_mode>"},
      {__E2S_Login_Result(static_cast<Login_Result>(-2)), "Login_ForceChangePassword"},
      {__E2S_LoginResponseCode(static_cast<LoginResponseCode>(1)), "<Unknown:LoginResponseCode>"},
      {IPC_SC::__E2S_e_success_code(static_cast<IPC_SC::e_success_code>(2)), "ESL_FWU_FAILED"},
      {IPC_SC::__E2S_t_RConStatus_enum(static_cast<IPC_SC::t_RConStatus_enum>(0)),
       "<Unknown:t_RConStatus_enum>"},
      {__E2S_KDBRecordOp(static_cast<KDBRecordOp>(5)), "<Unknown:KDBRecordOp>"},
      {__E2S_t_board_type(BT_FXO), "BT_FXO"},
  };
  for (const auto& c : cases) EXPECT_STREQ(c.got, c.want);
}

TEST(EnumTexts, TextToValueIsExactAndKeepsOutputOnMismatch) {
  t_app_type a = AT_SC;
  EXPECT_TRUE(S2E_t_app_type("AT_SYSTEM_LAST", &a));
  EXPECT_EQ(a, 4);
  EXPECT_TRUE(S2E_t_app_type("AT_TOTAL", &a));
  EXPECT_EQ(a, 72);
  EXPECT_FALSE(S2E_t_app_type("at_total", &a));
  EXPECT_FALSE(S2E_t_app_type("AT_SC ", &a));
  EXPECT_EQ(a, 72);
  t_system_type s = VELM_CONDOR;
  EXPECT_TRUE(S2E_t_system_type("VELM_UNKNOWN", &s));
  EXPECT_EQ(s, -1);
  EXPECT_FALSE(S2E_t_system_type("VELM_FINCH ", &s));
  EXPECT_EQ(s, -1);
  t_system_mode m = VELMM_DEFAULT;
  EXPECT_TRUE(S2E_t_system_mode("VELMM_VELM_GREBE", &m));
  EXPECT_EQ(m, 4);
  DBN_TID_Src src = DTS_Invalid;
  EXPECT_TRUE(S2E_DBN_TID_Src("DTS_UI", &src));
  EXPECT_FALSE(S2E_DBN_TID_Src("dts_ui", &src));
  EXPECT_EQ(src, DTS_UI);
}

class Recorder : public XRPC_Printer {
 public:
  std::string log;
  void begin(Op op, const char* name, const char* type, const void*) override {
    log += "<" + std::to_string(op) + ":" + (name ? name : "") + ":" + type;
  }
  void end(Op op, const char*) override { log += ">" + std::to_string(op); }
  void print_scalar(Op op, const char* name, std::int64_t v) override {
    log += " " + std::string(name) + "=" + std::to_string(v) + "/" + std::to_string(op);
  }
  void print_real(Op, const char* name, double v) override { log += " " + std::string(name) + "=" + std::to_string(v); }
  void print_enum(const char* name, const char* text, std::int32_t) override {
    log += " " + std::string(name) + "=" + text;
  }
  void print_string(const char* name, const char* text) override {
    log += " " + std::string(name) + "='" + (text ? text : "(null)") + "'";
  }
  void print_fixedstring(const char* name, const char*, std::uint32_t n) override {
    log += " " + std::string(name) + "[" + std::to_string(n) + "]";
  }
  void print_bytes(const char* name, const void*, std::uint32_t n) override {
    log += " " + std::string(name) + "#" + std::to_string(n);
  }
  void print_array(const char* name, const void*, std::uint32_t count, std::uint32_t, xprintproc_t) override {
    log += " " + std::string(name) + "*" + std::to_string(count);
  }
  void empty_arm(const char* name, std::int32_t d) override { log += " empty" + std::to_string(d); }
};

TEST(Printers, ReportFieldsHideSecretsAndUnknownArms) {
  LoginRequest r;
  LoginRequest_Construct(&r);
  char login[] = "admin", pw[] = "s3cret";
  r.login = login;
  r.password = pw;
  Recorder p;
  xprint_LoginRequest(&p, "req", &r);
  EXPECT_NE(p.log.find("login='admin'"), std::string::npos) << p.log;
  EXPECT_EQ(p.log.find("s3cret"), std::string::npos) << p.log;
  EXPECT_NE(p.log.find("<16:req:LoginRequest"), std::string::npos);

  Recorder q;
  DB_Add_Result ar{};
  ar.Type = static_cast<DB_Add_Result_Type>(7);
  xprint_DB_Add_Result(&q, "r", &ar);
  EXPECT_EQ(V(q.log), "<17:r:DB_Add_Result Type=<Unknown:DB_Add_Result_Type> empty7>19");

  Recorder u;
  X_intUnion x{static_cast<StateAfterUpdate>(2), {1}};
  xprint_X_intUnion(&u, "f", &x);
  EXPECT_EQ(V(u.log), "<17:f:X_intUnion NewState=<Unknown:StateAfterUpdate>>19");
}

// The visitors report the fields the program's declarations spell `_Type` and `_To` by their
// plain names; other underscored names (`_ID`) stay as declared.
TEST(Printers, TypeAndToFieldsReportTheirPlainNames) {
  Recorder owner;
  TOwnerID o;
  TOwnerID_Construct(&o);
  o._Type = OT_GROUP;
  o.Group._Type = stOperator;
  o.Group._ID = DB_ID{1, 9};
  xprint_TOwnerID(&owner, "owner", &o);
  EXPECT_NE(owner.log.find(" Type=OT_GROUP"), std::string::npos) << owner.log;
  EXPECT_NE(owner.log.find("<16:Group:TOwnerIDDescrGroup Type="), std::string::npos) << owner.log;
  EXPECT_NE(owner.log.find(":_ID:"), std::string::npos) << owner.log;
  EXPECT_EQ(owner.log.find("_Type"), std::string::npos) << owner.log;

  Recorder transfer;
  TCC_TransferReq t;
  TCC_TransferReq_Construct(&t);
  xprint_TCC_TransferReq(&transfer, "body", &t);
  EXPECT_NE(transfer.log.find("<16:body:TCC_TransferReq Type=TT_TRANSFER_BLIND"), std::string::npos)
      << transfer.log;
  EXPECT_NE(transfer.log.find(":To:"), std::string::npos) << transfer.log;
  EXPECT_EQ(transfer.log.find("_To"), std::string::npos) << transfer.log;
}

// A scalar report without a name (a printer walking an array's elements) is the visitor's check:
// it is reported and nothing is printed.
TEST(Printers, ScalarReportWithoutNameIsTheVisitorsCheck) {
  Recorder p;
  Assert_Reports r;
  xrpc_int32_t v = 5;
  velm_gen::pe_int(&p, nullptr, &v);
  velm_gen::pe_int(&p, "n", nullptr);
  velm_gen::pe_int(&p, "n", &v);
  EXPECT_EQ(V(p.log), " n=5/4");
  ASSERT_EQ(r.reports.size(), 2u);
  for (const std::string& rep : r.reports)
    EXPECT_NE(rep.find("Condition: 'printer && name && value'"), std::string::npos) << rep;
}

// A null record given to a constructor is reported as the record runtime's check and nothing is
// constructed.
TEST(Foundation, ConstructOfNullIsReportedAtXrpcLine91) {
  Assert_Reports r;
  VELMUID_Construct(nullptr);
  ASSERT_EQ(r.reports.size(), 1u);
  EXPECT_EQ(r.reports[0].rfind("Assertion failed:\nfile 'XRPC.h'\nline 91\nCondition: 'p'", 0), 0u)
      << r.reports[0];
}

// The configuration record units of Acd, CallRouting, Cas, Circuits and ConfServerSettings name
// the base library's source in that report; the other modules' units and every server record
// name XRPC.h. Nothing is constructed either way.
TEST(Foundation, ConstructOfNullNamesEachUnitsCheckFile) {
  const std::string first = "..\\..\\..\\_COMMON\\lib\\XRPC\\Src\\XRPC";
  const struct {
    const char* what;
    std::function<void()> construct;
    std::string file;
  } cases[] = {
      {"X_Acd_TACDConfig", [] { X_Acd_TACDConfig_Construct(nullptr); }, first},
      {"Acd_Update_ArgList", [] { Acd_Update_ArgList_Construct(nullptr); }, first},
      {"X_CallRouting_TITSPConfig", [] { X_CallRouting_TITSPConfig_Construct(nullptr); }, first},
      {"Cas_Update_Arg", [] { Cas_Update_Arg_Construct(nullptr); }, first},
      {"Circuits_Update_ArgList", [] { Circuits_Update_ArgList_Construct(nullptr); }, first},
      {"ConfServerSettings_Update_ArgList", [] { ConfServerSettings_Update_ArgList_Construct(nullptr); }, first},
      {"X_VelmGroups_TVelmGroupLink", [] { X_VelmGroups_TVelmGroupLink_Construct(nullptr); }, "XRPC.h"},
      {"Isdn_Update_ArgList", [] { Isdn_Update_ArgList_Construct(nullptr); }, "XRPC.h"},
      {"SPMDb_Update_ArgList", [] { SPMDb_Update_ArgList_Construct(nullptr); }, "XRPC.h"},
      {"TOwnerID", [] { TOwnerID_Construct(nullptr); }, "XRPC.h"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Assert_Reports r;
    c.construct();
    ASSERT_EQ(r.reports.size(), 1u);
    const std::string want = "Assertion failed:\nfile '" + c.file + "'\nline 91\nCondition: 'p'";
    EXPECT_EQ(r.reports[0].rfind(want, 0), 0u) << r.reports[0];
  }
}

}  // namespace
