// Server-interface records of the client sessions, the user-registration manager and the user
// profiles: every record and union of each unit round trips (encode, decode, field-by-field
// compare, re-encode, deep copy, print, free), plus each unit's golden encodings, limits,
// constructors, texts and union edge cases.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "IPC_Client_Types.h"
#include "IPC_URM_Client.h"
#include "IPC_URM_IMS.h"
#include "IPC_URM_Types.h"
#include "IPC_UserRights.h"
#include "RecordKit.h"
#include "xrpc/XRPC_Free.h"

namespace {

using record_kit::Bytes;
using record_kit::cat;
using record_kit::Case;
using record_kit::decode;
using record_kit::encode;
using record_kit::text_words;
using record_kit::words;
using record_kit::xdr_error;

#define V(x) (static_cast<std::remove_cvref_t<decltype(x)>>(x))

const record_kit::Unit kUnits[] = {
    RECORD_KIT_UNIT(IPC_Client_Types), RECORD_KIT_UNIT(IPC_URM_Types),
    RECORD_KIT_UNIT(IPC_URM_Client),   RECORD_KIT_UNIT(IPC_UserRights),
    RECORD_KIT_UNIT(IPC_URM_IMS),
};

class RoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(RoundTrip, FilledValueSurvivesEncodeDecodeCopyAndFree) {
  const Case& c = GetParam();
  ASSERT_NE(c.entry->desc, nullptr);
  EXPECT_EQ(record_kit::round_trip(*c.entry, c.arm), "") << c.entry->name << " arm " << c.arm;
}

INSTANTIATE_TEST_SUITE_P(Units, RoundTrip, ::testing::ValuesIn(record_kit::cases_of(kUnits)),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return record_kit::case_name(i.param);
                         });

// Storage that holds 0x5C wherever a constructor leaves a member as the memory held.
template <class T>
void poison(T& v) {
  std::memset(static_cast<void*>(&v), 0x5C, sizeof v);
}

// What a refused encoding wrote before it stopped.
template <class T>
std::pair<std::string, std::size_t> encode_until_error(T& v, xdrproc_t proc, std::string* where) {
  Bytes buf(1 << 16);
  XRPC_Memory_Stream::Output out(buf.data(), buf.size());
  std::string e = xdr_error([&] { proc(out.xdr(), &v); }, where);
  return {e, out.size()};
}

const Bytes kNullClientId = words({0, 9, 0xFFFF, 0});  // CT_UNDEFINED, AT_CC, the empty id
const Bytes kNullDbId = words({0, 0xFFFFFFFF});

// ---- client binding, login and profile records

TEST(ClientTypes, BindInfoArms) {
  t_bind_info b;
  poison(b);
  b.bind_type = BIND_INVALID;
  EXPECT_EQ(encode(&b, xdr_t_bind_info), words({0}));
  b.bind_type = BIND_DEVICE_NUM;
  b.device_num = {7, 8};
  EXPECT_EQ(encode(&b, xdr_t_bind_info), words({3, 7, 8}));
  b.bind_type = BIND_CONTACT_ID;
  EXPECT_EQ(encode(&b, xdr_t_bind_info), words({2, 7, 8}));
  b.bind_type = BIND_DEVICE_ID;
  std::memset(b.device_id.device_id, 'd', sizeof b.device_id.device_id);
  EXPECT_EQ(encode(&b, xdr_t_bind_info), cat({words({1}), text_words(31, 'd')}));
  std::string where;
  b.bind_type = static_cast<t_bind_type>(5);
  EXPECT_EQ(xdr_error([&] { encode(&b, xdr_t_bind_info); }, &where), "invalid_union");
  EXPECT_EQ(where, "t_bind_info");
}

TEST(ClientTypes, UnionsWithoutZeroArmRefuseTheirConstructedValue) {
  struct Row {
    const char* type;
    std::function<void(std::string*)> encode_constructed, decode_zero, free_constructed;
  };
  const Row rows[] = {
      {"TSwitchBoxCmd",
       [](std::string* w) {
         TSwitchBoxCmd c;
         TSwitchBoxCmd_Construct(&c);
         EXPECT_EQ(xdr_error([&] { encode(&c, xdr_TSwitchBoxCmd); }, w), "invalid_union");
       },
       [](std::string* w) {
         TSwitchBoxCmd c;
         TSwitchBoxCmd_Construct(&c);
         EXPECT_EQ(xdr_error([&] { decode(words({0}), &c, xdr_TSwitchBoxCmd); }, w), "invalid_union");
       },
       [](std::string* w) {
         TSwitchBoxCmd c;
         TSwitchBoxCmd_Construct(&c);
         EXPECT_EQ(xdr_error([&] { XDR_Free(&c, xdr_TSwitchBoxCmd); }, w), "invalid_union");
         TSwitchBoxCmd_Free(&c);  // the export logs the error and returns
       }},
      {"TLocationChangeReqBody",
       [](std::string* w) {
         TLocationChangeReqBody c;
         TLocationChangeReqBody_Construct(&c);
         EXPECT_EQ(xdr_error([&] { encode(&c, xdr_TLocationChangeReqBody); }, w), "invalid_union");
       },
       [](std::string* w) {
         TLocationChangeReqBody c;
         TLocationChangeReqBody_Construct(&c);
         EXPECT_EQ(xdr_error([&] { decode(words({3}), &c, xdr_TLocationChangeReqBody); }, w),
                   "invalid_union");
       },
       [](std::string* w) {
         // Nothing owned: the free export does not look at the record.
         TLocationChangeReqBody c;
         TLocationChangeReqBody_Construct(&c);
         EXPECT_EQ(xdr_error([&] { TLocationChangeReqBody_Free(&c); }, w), "");
         *w = "TLocationChangeReqBody";
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.type);
    std::string where;
    r.encode_constructed(&where);
    EXPECT_EQ(where, r.type);
    where.clear();
    r.decode_zero(&where);
    EXPECT_EQ(where, r.type);
    where.clear();
    r.free_constructed(&where);
    EXPECT_EQ(where, r.type);
  }
}

TEST(ClientTypes, SwitchBoxCommandWithAnEmptyListIsTwoWords) {
  TSwitchBoxCmd c;
  poison(c);
  TSwitchBoxCmd_Construct(&c);
  EXPECT_EQ(V(c._Cmd), SBC_UNDEFINED);
  EXPECT_EQ(V(c.GoHome.Cond), SBC_COND_UNDEFINED);  // the arm is zero-filled
  EXPECT_EQ(V(c.GoHome.ID.len), 0u);
  EXPECT_EQ(V(c.GoHome.ID.val), nullptr);
  c._Cmd = SBC_MAKE_CURRENT_HERE;
  EXPECT_EQ(encode(&c, xdr_TSwitchBoxCmd), words({3, 0}));
  c._Cmd = SBC_RELOGIN_TO_FAILOVER;
  c.GoFailover.Cond = SBC_COND_NOW;
  EXPECT_EQ(encode(&c, xdr_TSwitchBoxCmd), words({2, 1, 0}));
  TSwitchBoxCmd_Free(&c);
}

TEST(ClientTypes, LocationChangeByDevice) {
  TLocationChangeReq r;
  poison(r);
  r.Header.ClientID = {CT_VELMIE, AT_URM, {1, 2}};
  r.Header.UserID = {3, 4};
  r.Body.Selector = LOCSEL_DEVICE;
  std::memset(r.Body.DeviceName, 'n', sizeof r.Body.DeviceName);
  EXPECT_EQ(encode(&r, xdr_TLocationChangeReq),
            cat({words({1, 8, 1, 2, 3, 4, 2}), text_words(31, 'n')}));
}

TEST(ClientTypes, FixedArraysTravelWhole) {
  t_logged_in_services s;
  poison(s);
  s.succeeded = true;
  s.len = 2;
  for (t_logged_in_service& e : s.list) t_logged_in_service_Construct(&e);
  Bytes w = encode(&s, xdr_t_logged_in_services);
  EXPECT_EQ(w.size(), 8u + 16u * 6u * 4u);
  EXPECT_EQ(Bytes(w.begin(), w.begin() + 8), words({1, 2}));
  t_user_contact_list c{};
  c.len = 1;
  EXPECT_EQ(encode(&c, xdr_t_user_contact_list).size(), 8u + 8u * (8u + 4u));
}

TEST(ClientTypes, ArrayMaximumIsPassedNotEnforced) {
  T_AL_GroupByExt groups[17];
  for (T_AL_GroupByExt& g : groups) T_AL_GroupByExt_Construct(&g);
  T_AL_ChangeLoginByExtReq r;
  T_AL_ChangeLoginByExtReq_Construct(&r);
  r.Logout.len = 17;
  r.Logout.val = groups;
  Bytes w = encode(&r, xdr_T_AL_ChangeLoginByExtReq);
  r.Logout = {0, nullptr};
  EXPECT_EQ(w.size(), (6u + 1u + 17u + 1u) * 4u);
  T_AL_ChangeLoginByExtReq d;
  T_AL_ChangeLoginByExtReq_Construct(&d);
  decode(w, &d, xdr_T_AL_ChangeLoginByExtReq);
  EXPECT_EQ(V(d.Logout.len), 17u);
  T_AL_ChangeLoginByExtReq_Free(&d);
  EXPECT_EQ(V(d.Logout.val), nullptr);
  EXPECT_EQ(V(d.Logout.len), 17u);
}

TEST(ClientTypes, LinkedSystemTextLimits) {
  t_VelmGroups_item it;
  poison(it);
  t_VelmGroups_item_Construct(&it);
  EXPECT_EQ(V(it.id), -1);
  EXPECT_EQ(V(it.name), nullptr);
  std::string name(33, 'n'), address(256, 'a');
  it.address = address.data();
  EXPECT_NE(encode(&it, xdr_t_VelmGroups_item).size(), 0u);
  it.name = name.data();
  std::string where;
  EXPECT_EQ(xdr_error([&] { encode(&it, xdr_t_VelmGroups_item); }, &where), "invalid_size");
  name.pop_back();
  EXPECT_EQ(xdr_error([&] { encode(&it, xdr_t_VelmGroups_item); }), "");
}

TEST(ClientTypes, FaxCoverCopyFreesItsArmText) {
  TFaxCoverSettings_ClientCopy f;
  poison(f);
  TFaxCoverSettings_ClientCopy_Construct(&f);
  EXPECT_EQ(V(f.logo_url), nullptr);
  EXPECT_EQ(static_cast<std::uint32_t>(f.logo_type), 0x5C5C5C5Cu);  // left as the memory held
  decode(cat({words({2}), text_words(5, 'u')}), &f, xdr_TFaxCoverSettings_ClientCopy);
  ASSERT_NE(V(f.logo_url), nullptr);
  EXPECT_STREQ(f.logo_url, "uuuuu");
  TFaxCoverSettings_ClientCopy_Free(&f);
  EXPECT_EQ(V(f.logo_url), nullptr);
  f.logo_type = static_cast<TFaxCoverLogoType_ClientCopy>(3);
  std::string where;
  EXPECT_EQ(xdr_error([&] { XDR_Free(&f, xdr_TFaxCoverSettings_ClientCopy); }, &where), "invalid_union");
  EXPECT_EQ(where, "TFaxCoverSettings_ClientCopy");
}

TEST(ClientTypes, ConstructorsSetWhatTheyListAndLeaveTheRest) {
  t_login_result lr;
  poison(lr);
  t_login_result_Construct(&lr);
  EXPECT_EQ(V(lr.LoginResult), Login_Failed);
  EXPECT_EQ(V(lr.ClientId.idx), 0xFFFF);
  EXPECT_EQ(V(lr.ClientId.hash), 0);
  EXPECT_EQ(V(lr.UrmId.dbID), -1);
  EXPECT_EQ(V(lr.Location.dbID), -1);
  EXPECT_EQ(V(lr._Mod.__bits), 0u);
  EXPECT_EQ(lr.PIN[0], 0);
  EXPECT_EQ(lr.VelmSerialNumber[0], 0);
  EXPECT_EQ(V(lr.LogEnabled), false);
  EXPECT_EQ(lr.SoftRegPsw[0], 0x5C);

  t_bind_req br;
  poison(br);
  t_bind_req_Construct(&br);
  EXPECT_EQ(V(br.bind_info.bind_type), BIND_INVALID);
  EXPECT_EQ(V(br.force_session_control_info.Force), TCC_FSCT_USE_USER_PREF);
  EXPECT_EQ(encode(&br, xdr_t_bind_req), words({0, 0}));

  t_bind_result bres;
  poison(bres);
  t_bind_result_Construct(&bres);
  EXPECT_EQ(V(bres.DeviceNum.dbID), -1);
  EXPECT_EQ(bres.Display[0], 0);
  EXPECT_EQ(static_cast<std::uint32_t>(bres.BindResult), 0x5C5C5C5Cu);

  t_logged_in_service ls;
  poison(ls);
  t_logged_in_service_Construct(&ls);
  EXPECT_EQ(encode(&ls, xdr_t_logged_in_service), cat({kNullDbId, words({0, 0, 0, 0})}));

  t_user_service us;
  poison(us);
  t_user_service_Construct(&us);
  EXPECT_EQ(V(us.login_selection), LOGIN_SELECT_UNDEFINED);
  EXPECT_EQ(static_cast<std::uint32_t>(us.service_type), 0x5C5C5C5Cu);
  EXPECT_EQ(us.display[0], 0);
  EXPECT_EQ(us.ext[0], 0);

  t_one_group_subscription_req g;
  poison(g);
  t_one_group_subscription_req_Construct(&g);
  EXPECT_EQ(V(g.MediaFlags), 1u);
  EXPECT_EQ(reinterpret_cast<unsigned char&>(g.IsAdvanced), 0x5C);

  t_presence_update_group pg;
  poison(pg);
  t_presence_update_group_Construct(&pg);
  EXPECT_EQ(V(pg.Presence), Client_LoggedOut);
  EXPECT_EQ(V(pg.GroupId.dbID), -1);

  TSwitchToMode sm;
  poison(sm);
  TSwitchToMode_Construct(&sm);
  EXPECT_EQ(encode(&sm, xdr_TSwitchToMode), cat({words({0, 0}), kNullDbId, words({0, 0})}));

  TClientDeviceLink link;
  poison(link);
  TClientDeviceLink_Construct(&link);
  EXPECT_EQ(static_cast<int>(V(link.LinkType)), 3);
  EXPECT_EQ(encode(&link, xdr_TClientDeviceLink), words({3, 0, 0, 0, 0, 0, 0}));

  TLoginReq req;
  poison(req);
  TLoginReq_Construct(&req);
  EXPECT_EQ(V(req.ForcedLogin), true);
  EXPECT_EQ(V(req.LoginResult), Login_Ok);
  EXPECT_EQ(V(req.LoginType), MLT_Ordinal);
  EXPECT_EQ(V(req.LoginCapab.__bits), 0u);
  EXPECT_EQ(V(req.Header.ClientID.App), AT_CC);
  EXPECT_EQ(V(req.Header.UserID.dbID), -1);
  for (unsigned char byte : req.InstanceID.Data) EXPECT_EQ(byte, 0);

  TLoginResult res;
  poison(res);
  TLoginResult_Construct(&res);
  EXPECT_EQ(V(res.Result), Login_Failed);
  EXPECT_EQ(res._PIN[0], 0);
  EXPECT_EQ(res._URI[0], 0);
  EXPECT_EQ(res._SoftRegPsw[0], 0x5C);

  TLoginServerResult sres;
  poison(sres);
  TLoginServerResult_Construct(&sres);
  EXPECT_EQ(encode(&sres, xdr_TLoginServerResult), cat({kNullClientId, words({1, 0xFFFF, 0})}));

  TLogoutServerReq lo;
  poison(lo);
  TLogoutServerReq_Construct(&lo);
  EXPECT_EQ(V(lo.Cause), LOGOUT_CAUSE_UNDEFINED);
  EXPECT_EQ(V(lo.ServerLoginID.idx), 0x5C5C);

  TChangeAgentLoginReqResult ch;
  poison(ch);
  TChangeAgentLoginReqResult_Construct(&ch);
  EXPECT_EQ(V(ch.ObjRef), nullptr);
  EXPECT_EQ(static_cast<std::uint32_t>(ch.ErrCode), 0x5C5C5C5Cu);
}

TEST(ClientTypes, VideoCallDialIdCarriesElevenCharacters) {
  T_MV_CallRsp r{};
  r.Cause = MV_RESULT_OK;
  std::memset(r.DialID, '7', sizeof r.DialID);
  r.MaxBitrate = 256;
  r.MaxRTPPacketSize = 1400;
  EXPECT_EQ(encode(&r, xdr_T_MV_CallRsp), cat({words({1}), text_words(11, '7'), words({256, 1400})}));
  T_MV_CallRsp d{};
  std::string where;
  EXPECT_EQ(xdr_error([&] { decode(cat({words({1}), text_words(12, '7')}), &d, xdr_T_MV_CallRsp); },
                      &where),
            "invalid_size");
}

// ---- user-registration types

TEST(UrmTypes, Texts) {
  EXPECT_STREQ(__E2S_TURM_UserContactReason(static_cast<TURM_UserContactReason>(-2)), "UCR_InconsistentList");
  EXPECT_STREQ(__E2S_TURM_UserContactReason(static_cast<TURM_UserContactReason>(2)),
               "<Unknown:TURM_UserContactReason>");
  EXPECT_STREQ(__E2S_SIPnotificationResult(static_cast<SIPnotificationResult>(9)), "SNR_Timeout");
  EXPECT_STREQ(__E2S_SIPnotificationResult(static_cast<SIPnotificationResult>(404)),
               "<Unknown:SIPnotificationResult>");
  EXPECT_STREQ(__E2S_SIPnotificationResult(SNR_503_ServiceUnavailable), "SNR_503_ServiceUnavailable");
  EXPECT_STREQ(__E2S_TURM_LocationReason(LLR_InvalidUser), "LLR_InvalidUser");
  EXPECT_STREQ(__E2S_SIPNot_RequestType(SNRT_STATUS_REQUEST), "SNRT_STATUS_REQUEST");
  EXPECT_STREQ(__E2S_UnsubscribeReason(static_cast<UnsubscribeReason>(6)), "<Unknown:UnsubscribeReason>");
}

TEST(UrmTypes, AuthenticationTextsAreBoundedAndThePasswordSecret) {
  Authentication_Info a;
  poison(a);
  Authentication_Info_Construct(&a);
  EXPECT_EQ(V(a.Extension), nullptr);
  EXPECT_EQ(V(a.Realm), nullptr);
  Authentication_Info_Free(&a);  // nothing set: nothing to release
  std::string ext(49, 'e'), realm(256, 'r');
  a.Extension = ext.data();
  a.Realm = realm.data();
  std::strcpy(a.Password, "hunter2");
  std::string where;
  auto [err, written] = encode_until_error(a, xdr_Authentication_Info, &where);
  EXPECT_EQ(err, "invalid_size");
  EXPECT_EQ(written, 0u);
  ext.pop_back();
  Bytes w = encode(&a, xdr_Authentication_Info);
  record_kit::TextPrinter p;
  xprint_Authentication_Info(&p, "a", &a);
  EXPECT_EQ(p.out.find("hunter2"), std::string::npos);
  EXPECT_NE(p.out.find(realm), std::string::npos);
  a.Extension = a.Realm = nullptr;

  Authentication_Info d;
  Authentication_Info_Construct(&d);
  decode(w, &d, xdr_Authentication_Info);
  EXPECT_EQ(std::string(d.Extension), ext);
  EXPECT_STREQ(d.Password, "hunter2");
  Authentication_Info_Free(&d);
  EXPECT_EQ(V(d.Extension), nullptr);
  EXPECT_EQ(V(d.Realm), nullptr);
}

TEST(UrmTypes, ContactPageMaximumIsNotEnforced) {
  UserContact c[5];
  for (UserContact& e : c) {
    UserContact_Construct(&e);
    e.ContactType = 7;
    std::strcpy(e.Display, "d");
  }
  UserContactList l;
  UserContactList_Construct(&l);
  l.Reason = UCR_InconsistentList;
  l.List = {5, c};
  Bytes w = encode(&l, xdr_UserContactList);
  l.List = {0, nullptr};
  EXPECT_EQ(Bytes(w.begin(), w.begin() + 8), words({0xFFFFFFFE, 5}));
  EXPECT_EQ(w.size(), 8u + 5u * 5u * 4u);
  UserContactList d;
  UserContactList_Construct(&d);
  decode(w, &d, xdr_UserContactList);
  EXPECT_EQ(V(d.List.len), 5u);
  EXPECT_EQ(V(d.List.val[4].ContactType), 7);
  UserContactList_Free(&d);
}

TEST(UrmTypes, ConstructedHeadersAndProfiles) {
  TDevNotifyHeader h;
  poison(h);
  TDevNotifyHeader_Construct(&h);
  EXPECT_EQ(encode(&h, xdr_TDevNotifyHeader), words({0xFFFF, 0, 0xFFFF, 0, 0}));
  ITSP_Profile p;
  poison(p);
  ITSP_Profile_Construct(&p);
  EXPECT_EQ(encode(&p, xdr_ITSP_Profile), words({0, 0}));
  TNSIMonitoringLeg l;
  poison(l);
  TNSIMonitoringLeg_Construct(&l);
  EXPECT_EQ(encode(&l, xdr_TNSIMonitoringLeg), words({0, 0, 0xFFFF, 0}));
  TLocationListRequest r;
  poison(r);
  TLocationListRequest_Construct(&r);
  EXPECT_EQ(V(r.LastLocationID.dbID), -1);
  EXPECT_EQ(V(r.FromIndex), 0x5C5C5C5C);
}

// ---- registration client and IMS records

TEST(UrmClient, BindDeviceIdArms) {
  IPC_URM_Client::BindToDeviceID b;
  poison(b);
  IPC_URM_Client::BindToDeviceID_Construct(&b);
  EXPECT_EQ(static_cast<std::uint32_t>(b.DeviceID.Type), 0x5C5C5C5Cu);  // the sender sets it
  EXPECT_EQ(V(b.Id.idx), 0xFFFF);
  EXPECT_EQ(V(b.UserID.dbID), -1);
  b.DeviceID.Type = static_cast<BindDeviceIDType>(0);
  std::string where;
  auto [err, written] = encode_until_error(b, IPC_URM_Client::xdr_BindToDeviceID, &where);
  EXPECT_EQ(err, "invalid_union");
  EXPECT_EQ(where, "BindDeviceID");
  EXPECT_EQ(written, 4u);  // the discriminant word went out first
  b.DeviceID.Type = BDIDT_String;
  std::memset(b.DeviceID.StrDeviceID.deviceID, 's', 32);
  EXPECT_EQ(encode(&b.DeviceID, xdr_BindDeviceID), cat({words({1}), text_words(31, 's')}));
  b.DeviceID.Type = BDIDT_DBID;
  b.DeviceID.DbDeviceID = {1, 2};
  EXPECT_EQ(encode(&b, IPC_URM_Client::xdr_BindToDeviceID),
            cat({words({2, 1, 2}), words({0}), kNullDbId, words({0xFFFF, 0})}));
}

TEST(UrmClient, ConstructedRequests) {
  IPC_URM_Client::BindToExternal e;
  poison(e);
  IPC_URM_Client::BindToExternal_Construct(&e);
  EXPECT_EQ(encode(&e, IPC_URM_Client::xdr_BindToExternal),
            cat({kNullDbId, words({0xFFFF, 0, 0, 0, 0})}));
  IPC_URM_Client::UserOperatorRequest r;
  poison(r);
  IPC_URM_Client::UserOperatorRequest_Construct(&r);
  EXPECT_EQ(encode(&r, IPC_URM_Client::xdr_UserOperatorRequest), cat({kNullDbId, kNullDbId, words({0})}));
  IPC_URM_Client::UserOperatorStateList s;
  poison(s);
  IPC_URM_Client::UserOperatorStateList_Construct(&s);
  EXPECT_EQ(V(s.List.len), 0u);
  EXPECT_EQ(V(s.List.val), nullptr);
}

TEST(UrmIms, LookupRecords) {
  IPC_URM_IMS::TGetDeviceRsp r;
  r.stat = UIMS_OK;
  r.req_id = 5;
  r.dest_dev_full_addr.stack = STACK_SIP;
  TDevAddr_Construct(&r.dest_dev_full_addr.dev_addr);
  r.dest_dev_full_addr.dev_addr._Type = UD_INTERNAL;
  r.dest_dev_full_addr.dev_addr.Id = 77;
  r.last_one = true;
  EXPECT_EQ(encode(&r, IPC_URM_IMS::xdr_TGetDeviceRsp), words({1, 5, 9, 1, 77, 1}));
  IPC_URM_IMS::TServersInfo s;
  poison(s);
  IPC_URM_IMS::TServersInfo_Construct(&s);
  EXPECT_EQ(encode(&s, IPC_URM_IMS::xdr_TServersInfo), words({0}));
  IPC_URM_IMS::TGetUserInfoRsp u;
  poison(u);
  IPC_URM_IMS::TGetUserInfoRsp_Construct(&u);
  EXPECT_EQ(static_cast<std::uint32_t>(u.stat), 0x5C5C5C5Cu);  // left as the memory held
  u.stat = UIMS_RETRY;
  EXPECT_EQ(encode(&u, IPC_URM_IMS::xdr_TGetUserInfoRsp),
            cat({words({0, 0, 0, 0, 0, 0}), kNullDbId, words({0, 0, 0, 3, 0, 0, 0})}));
  IPC_URM_IMS::t_dev_full_addr a;
  poison(a);
  IPC_URM_IMS::t_dev_full_addr_Construct(&a);
  EXPECT_EQ(V(a.dev_addr._Type), UD_UNKNOWN);
  EXPECT_EQ(static_cast<std::uint32_t>(a.stack), 0x5C5C5C5Cu);
}

// ---- user rights and profiles

TEST(UserRights, ConstructedProfileDefaults) {
  UserProfileBS bs;
  poison(bs);
  UserProfileBS_Construct(&bs);
  record_kit::TextPrinter p;
  xprint_UserProfileBS(&p, "bs", &bs);
  for (const char* line : {"VelmIE_User=8:1\n", "Registers_Devices=8:1\n", "Disable_Chat=8:0\n",
                           "Direct_Pickup_Group=4:-1\n", "Max_conf_len=4:60\n", "Max_conf_members=4:60\n",
                           "FailoverTimeout=4:10\n", "maxMsgCount=4:30000\n", "maxMsgPeriod=4:120\n",
                           "minMsgCount=4:5000\n", "Language=4:-1\n", "Use_conf_DID=8:1\n",
                           "Call_Restriction_Policy=tur_PhoneOnly(0)\n", "softphone_dscp=2:0\n",
                           "ACDNotAvailOnPresence{Client_Presence_set\n__bits=5:252\n"})
    EXPECT_NE(p.out.find(line), std::string::npos) << line;
  for (unsigned char byte : bs.Allowed_Services) EXPECT_EQ(byte, 0);
  EXPECT_EQ(V(bs.MOH_Playlist), nullptr);
  EXPECT_EQ(V(bs.cad_templates.inbound.dbID), -1);
  EXPECT_EQ(V(bs.ModifiedTS.vx), 4294967295u);
  EXPECT_EQ(V(bs.Flags.__bits), 0u);
  EXPECT_EQ(reinterpret_cast<unsigned char*>(&bs.DevicesAccessPolicy)[0], 0x5C);

  UserProfileInfo info;
  poison(info);
  UserProfileInfo_Construct(&info);
  EXPECT_EQ(V(info.VM_Enable), true);
  EXPECT_EQ(V(info.VPN_Enable), true);
  EXPECT_EQ(V(info.UM_via_MS_Exchange), true);
  EXPECT_EQ(V(info.View_parked_calls), false);
  EXPECT_EQ(V(info.MinPwdLength), 0);
  EXPECT_EQ(V(info.UserRights[0].RightId), 0x5C5C5C5C);
  EXPECT_EQ(V(info.maxMsgCount), 30000);

  DBN_UserProfile dbn;
  poison(dbn);
  DBN_UserProfile_Construct(&dbn);
  EXPECT_EQ(V(dbn.FailoverTimeout), 10);
  EXPECT_EQ(V(dbn.ProfileID.dbID), -1);
  EXPECT_EQ(V(dbn.LastPWDRuleChange), 0x5C5C5C5C);
  EXPECT_EQ(reinterpret_cast<unsigned char&>(dbn.VM_Enable), 0x5C);

  UserRestriction r;
  poison(r);
  UserRestriction_Construct(&r);
  EXPECT_EQ(encode(&r, xdr_UserRestriction), words({0, 0, 0}));
}

TEST(UserRights, TheThreeProfileRecordsShareTheirFirstSixtyFields) {
  UserProfileBS bs;
  UserProfileBS_Construct(&bs);
  UserProfileInfo info;
  UserProfileInfo_Construct(&info);
  DBN_UserProfile dbn;
  DBN_UserProfile_Construct(&dbn);
  char moh[] = "playlist";
  bs.MOH_Playlist = info.MOH_Playlist = dbn.MOH_Playlist = moh;
  bs.HomeSystem = info.HomeSystem = dbn.HomeSystem = 77;
  bs.DevicesAccessPolicy = info.DevicesAccessPolicy = dbn.DevicesAccessPolicy = {};
  info.UserRights[0] = {1, urYes};
  Bytes b = encode(&bs, xdr_UserProfileBS);
  Bytes i = encode(&info, xdr_UserProfileInfo);
  Bytes d = encode(&dbn, xdr_DBN_UserProfile);
  ASSERT_GT(i.size(), b.size());
  ASSERT_GT(d.size(), b.size());
  EXPECT_EQ(Bytes(i.begin(), i.begin() + b.size()), b);
  EXPECT_EQ(Bytes(d.begin(), d.begin() + b.size()), b);
}

TEST(UserRights, LongPlaylistRefusesTheWholeProfile) {
  UserProfile p;
  UserProfile_Construct(&p);
  p.info.DevicesAccessPolicy = {};
  p.info.UserRights[0] = {1, urNo};
  std::string moh(33, 'm');
  p.info.MOH_Playlist = moh.data();
  std::string where;
  EXPECT_EQ(xdr_error([&] { encode(&p, xdr_UserProfile); }, &where), "invalid_size");
  moh.pop_back();
  EXPECT_EQ(xdr_error([&] { encode(&p, xdr_UserProfile); }), "");
}

TEST(UserRights, FreeReleasesEveryTextAndTheRestrictionsOfEachProfile) {
  // Three decoded profiles, each with its nine texts and a restriction block; the leak
  // sanitizer checks that the list's free releases all of them.
  UserProfile src[3];
  char text[] = "t";
  UserRestriction rs[2] = {{1, true, false}, {2, false, true}};
  for (UserProfile& p : src) {
    UserProfile_Construct(&p);
    p.info.DevicesAccessPolicy = {};
    p.info.UserRights[0] = {3, urYes};
    p.info.MOH_Playlist = p.info.FailoverVelmNodeURL = p.info.VelmIELayoutFile = text;
    p.info.VelmIESettingsFile = p.info.ZidaZerizozServer = p.info.imHistoryTruncVal = text;
    p.info.Profile_Name = p.info.Default_Password = p.info.VM_Default_Password = text;
    p.info.UserRestrictions = {2, rs};
  }
  UserProfileList l;
  UserProfileList_Construct(&l);
  l.List = {3, src};
  Bytes w = encode(&l, xdr_UserProfileList);
  UserProfileList d;
  UserProfileList_Construct(&d);
  decode(w, &d, xdr_UserProfileList);
  ASSERT_EQ(V(d.List.len), 3u);
  EXPECT_EQ(V(d.List.val[2].info.UserRestrictions.val[1].DPRouteID), 2);
  EXPECT_STREQ(d.List.val[1].info.VM_Default_Password, "t");

  UserProfileInfo one;
  UserProfileInfo_Construct(&one);
  decode(encode(&src[0].info, xdr_UserProfileInfo), &one, xdr_UserProfileInfo);
  UserProfileInfo_Free(&one);
  for (char* t : {one.MOH_Playlist, one.FailoverVelmNodeURL, one.VelmIELayoutFile, one.VelmIESettingsFile,
                  one.ZidaZerizozServer, one.imHistoryTruncVal, one.Profile_Name, one.Default_Password,
                  one.VM_Default_Password})
    EXPECT_EQ(t, nullptr);
  EXPECT_EQ(V(one.UserRestrictions.val), nullptr);
  EXPECT_EQ(V(one.UserRestrictions.len), 2u);
  EXPECT_EQ(V(one.UserRights[0].RightId), 3);

  UserProfileList_Free(&d);
  EXPECT_EQ(V(d.List.val), nullptr);
}

TEST(UserRights, PasswordsArePrintedAsSecrets) {
  UserProfileInfo info;
  UserProfileInfo_Construct(&info);
  char pw[] = "pa55word", vm[] = "v0icemail";
  info.Default_Password = pw;
  info.VM_Default_Password = vm;
  record_kit::TextPrinter p;
  xprint_UserProfileInfo(&p, "i", &info);
  EXPECT_EQ(p.out.find(pw), std::string::npos);
  EXPECT_EQ(p.out.find(vm), std::string::npos);
  EXPECT_NE(p.out.find("VM_Default_Password"), std::string::npos);
}

TEST(UserRights, RightTypeTexts) {
  EXPECT_STREQ(__E2S_UserRightType(urNo), "urNo");
  EXPECT_STREQ(__E2S_UserRightType(urYes), "urYes");
  EXPECT_STREQ(__E2S_UserRightType(static_cast<UserRightType>(2)), "<Unknown:UserRightType>");
  UserRightType t = static_cast<UserRightType>(9);
  EXPECT_FALSE(S2E_UserRightType("UrYes", &t));
  EXPECT_EQ(static_cast<int>(t), 9);
  EXPECT_TRUE(S2E_UserRightType("urYes", &t));
  EXPECT_EQ(t, urYes);
}

}  // namespace
