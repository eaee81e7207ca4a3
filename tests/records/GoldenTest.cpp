// Golden encodings, constructors, bounds and names of records whose bytes are known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "IPC_DBMgr.h"
#include "IPC_DBMgrResponse.h"
#include "IPC_DBMgrGlobal.h"
#include "IPC_DBMgrGlobalTypes.h"
#include "IPC_DBMgrVelmIETypes.h"
#include "IPC_DeviceProfileLookup.h"
#include "IPC_DeviceTypes.h"
#include "IPC_FilePath.h"
#include "IPC_File_Info.h"
#include "IPC_File_List_io.h"
#include "IPC_File_Transfer_io.h"
#include "IPC_File_io.h"
#include "IPC_File_io_Result.h"
#include "IPC_FindMe.h"
#include "IPC_IpDefaults.h"
#include "IPC_LED.h"
#include "IPC_Monitor_Types.h"
#include "IPC_PwdChange.h"
#include "IPC_SC_Cluster.h"
#include "IPC_SC_Security.h"
#include "IPC_SC_Time.h"
#include "IPC_SysMon_Stat.h"
#include "IPC_SIP2UI_DbgLog.h"
#include "IPC_VelmUser_Types.h"
#include "IPC_MP4.h"
#include "IPC_UI_Update.h"
#include "IPC_UpdateWren.h"
#include "IPC_UTC.h"
#include "IPC_UTC2UI.h"
#include "IPC_VelmGate_Types.h"
#include "IPC_VelmN_Types.h"
#include "IPC_CdrSessionView.h"
#include "IPC_Presence_Types.h"
#include "KDB_Cas.h"
#include "KDB_Isdn.h"
#include "KDB_MfR2.h"
#include "KDB_Network.h"
#include "KDB_VelmGroups.h"
#include "KDB_Occ.h"
#include "KDB_Settings.h"
#include "KDB_SipProfiles.h"
#include "KDB_Webchat.h"
#include "KDB_VelmSlaves.h"
#include "SWR.h"
#include "WireKit.h"
#include "esl/ESL_Object_Manager.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Memory_Stream.h"

namespace {

using namespace wire_kit;

// Googletest creates a new fixture object for each TEST_F, so om_ is constructed before a test
// body starts and destroyed after the body's own locals are gone. Records that a body decodes and
// frees are therefore handled while the scope exists, and a test that uses plain TEST instead of
// this fixture would run without it.
class Golden : public ::testing::Test {
 protected:
  // Held only for its lifetime: no test body reads it. It has to be a member of the fixture, not a
  // local of one test, so that it surrounds the whole body, including records decoded or freed on
  // the last lines.
  ESL_Object_Manager_Scope om_;
};

// Force picks what follows it on the wire. The constructed value 0 codes as one word with no
// control type, while TCC_FSCT_FORCE codes as 1 followed by the control type, here also 1. A
// reader must therefore look at the first word before it knows the record's length.
TEST_F(Golden, SessionControlOverride) {
  TCC_ForceSessionControlInfo f;
  TCC_ForceSessionControlInfo_Construct(&f);
  EXPECT_EQ(encode(&f, xdr_TCC_ForceSessionControlInfo), words({0}));
  f.Force = TCC_FSCT_FORCE;
  f.ControlType = sct_ByVelmIE;
  EXPECT_EQ(encode(&f, xdr_TCC_ForceSessionControlInfo), words({1, 1}));
  // The cast produces a selector with no case in the union. Encoding must refuse it, and the error
  // has to name the record type, because that name is what leads from a failed coding back to the
  // record at fault.
  f.Force = static_cast<TCC_ForceSessionControlType>(2);
  std::string where;
  EXPECT_EQ(xdr_error([&] { encode(&f, xdr_TCC_ForceSessionControlInfo); }, &where), "invalid_union");
  EXPECT_NE(where.find("TCC_ForceSessionControlInfo"), std::string::npos);
  TCC_ForceSessionControlInfo back{};
  // Only the selector is supplied, with no bytes behind it. The expected error is still the union
  // error, so decoding must judge the 2 before it tries to read an arm.
  EXPECT_EQ(xdr_error([&] { decode(words({2}), &back, xdr_TCC_ForceSessionControlInfo); }), "invalid_union");
}

TEST_F(Golden, GlobalEnumerationNames) {
  EXPECT_STREQ(__E2S_BindingPolicyType(bp_Undefined), "bp_Undefined");
  // A value without a name yields the text <Unknown:Type>, not a null pointer, so the result can
  // be printed without a check. -2 also shows that a negative value must not be used as an index
  // into a table of names.
  EXPECT_STREQ(__E2S_BindingPolicyType(static_cast<BindingPolicyType>(-2)), "<Unknown:BindingPolicyType>");
  EXPECT_STREQ(__E2S_RouteType(rtVoiceGroupBRI), "rtVoiceGroupBRI");
  EXPECT_STREQ(__E2S_RouteType(static_cast<RouteType>(9)), "<Unknown:RouteType>");
  SystemServiceType t = stVM;
  // The string lookup writes its output only on success. The first call changes t from stVM to
  // stOutbSICampaign; the upper-case spelling then fails, since names match by exact case, and t
  // must still hold the earlier result.
  EXPECT_TRUE(S2E_SystemServiceType("stOutbSICampaign", &t));
  EXPECT_EQ(t, stOutbSICampaign);
  EXPECT_FALSE(S2E_SystemServiceType("STOUTBSICAMPAIGN", &t));
  EXPECT_EQ(t, stOutbSICampaign);
  EUserPrefFlags_set s;
  // The bits are set to 7 beforehand so that the 0 seen afterwards must come from the constructor
  // and not from memory that happened to be zero.
  s.__bits = 7;
  EUserPrefFlags_set_Construct(&s);
  EXPECT_EQ(V(s.__bits), 0u);
  EXPECT_STREQ(__E2S_DBN_ContactTypeMask(CTM_FAILOVER), "CTM_FAILOVER");
  // A mask is looked up as one exact value and not split into bits: 3 has no name of its own, so
  // the result is the unknown text.
  EXPECT_STREQ(__E2S_DBN_ContactTypeMask(static_cast<DBN_ContactTypeMask>(3)), "<Unknown:DBN_ContactTypeMask>");
  EXPECT_STREQ(__E2S_SIPDeviceFeature(sdfTotal), "sdfTotal");
  EXPECT_STREQ(__E2S_SIPDeviceFeature(static_cast<SIPDeviceFeature>(21)), "<Unknown:SIPDeviceFeature>");
  // The enumerators here are spread-out values, some of them negative, so the lookup has to
  // compare values. -273 finds its name, while a table indexed from 0 could not hold it.
  EXPECT_STREQ(__E2S_THM_TemperatureTresholder(static_cast<THM_TemperatureTresholder>(-273)), "HM_ZR_TEMP_SET_MARK");
  EXPECT_STREQ(IPC_SC::__E2S_t_time_set_result(static_cast<IPC_SC::t_time_set_result>(0)),
               "<Unknown:t_time_set_result>");
}

TEST_F(Golden, ConstructedUserClientInfo) {
  UserClientInfo u;
  // The object is filled with 0xAB before construction, so a field the constructor forgets would
  // reach the wire as AB bytes and fail the comparison. Starting from zeroed memory would hide a
  // missing assignment for any field whose initial value is 0. The cast to void* marks the raw
  // overwrite as deliberate.
  std::memset(static_cast<void*>(&u), 0xAB, sizeof u);
  UserClientInfo_Construct(&u);
  // 4 texts, 2 ids, HomeSystem, Enabled, policy, 7 texts, DND, 4 texts.
  Bytes want = cat({words({0, 0, 0, 0, 0, M1, 0, M1, 0, 1, 1, 0, 0, 0}), words({0, 0, 0, 0, 0, 0, 0}),
                    words({1, 0, 0, 0, 0})});
  // The expected image is 26 words. A null text costs one 0 word, the same as an empty text, and
  // an unset id costs two words, 0 and then M1.
  EXPECT_EQ(encode(&u, xdr_UserClientInfo), want);
  // The bound of PresenceNote is inclusive: 65 characters raise invalid_size and 64 pass. The
  // pointer is not assigned again after the resize, so the second encode relies on the shrunken
  // string keeping its buffer.
  std::string note(65, 'n');
  u.PresenceNote = note.data();
  EXPECT_EQ(xdr_error([&] { encode(&u, xdr_UserClientInfo); }), "invalid_size");
  note.resize(64);
  EXPECT_EQ(xdr_error([&] { encode(&u, xdr_UserClientInfo); }), "");
  // The characters belong to note, which is declared after u and so is destroyed first. Clearing
  // the pointer keeps the record from holding an address that has gone.
  u.PresenceNote = nullptr;
}

TEST_F(Golden, RoamingBlockAndBuddyUpdate) {
  UserAndRoaming r;
  UserAndRoaming_Construct(&r);
  unsigned char three[3] = {1, 2, 3};
  r.data.len = 3;
  r.data.val = three;
  // A counted byte block is its length, the bytes and zero fill up to a multiple of four. Three
  // bytes 1, 2, 3 therefore become the word 3 and then 0x01020300, where the last 00 is fill. The
  // two words after it are the unset id.
  EXPECT_EQ(encode(&r, xdr_UserAndRoaming), cat({words({3, 0x01020300}), words({0, M1})}));
  r.data.val = nullptr;
  BuddyObserverUpdate b{};
  b._Buddy = {1, 2};
  b._User_ID = {1, 3};
  b.change_ = bout_Delete;
  b.buddyOrObserver_ = bo_Observer;
  // The two ids take two words each, giving 1, 2 and 1, 3. The last two words are the change and
  // the buddy-or-observer choice; both enumerators have the value 1, so swapping those two fields
  // would not be noticed by this check.
  EXPECT_EQ(encode(&b, xdr_BuddyObserverUpdate), words({1, 2, 1, 3, 1, 1}));
}

TEST_F(Golden, ConstructedCallHandlingRuleAndFixedExtension) {
  CallHandlingRule r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  CallHandlingRule_Construct(&r);
  // OwnerType, user id, Number, name, Enabled, rule block, text, Command, Address, Addressee,
  // SystemID, SendDID, Script, ModifiedSystem, stamp, Rule_ID.
  EXPECT_EQ(encode(&r, xdr_CallHandlingRule),
            words({0, 0, M1, 0, 0, 0, 0, 0, 0, 0, 0, M1, 0, 0, 0, 0, M1, 0xFFFF, 0, M1}));
  // The 33 characters are one more than a text of 32 and must be refused. Only the failing side of
  // the bound is tested here, so the test does not show that 32 pass.
  std::string name(33, 'r');
  r.Rule_Name = name.data();
  EXPECT_EQ(xdr_error([&] { encode(&r, xdr_CallHandlingRule); }), "invalid_size");
  r.Rule_Name = nullptr;

  TServiceInfo s;
  std::memset(static_cast<void*>(&s), 0, sizeof s);
  TServiceInfo_Construct(&s);
  // The copy fills all eight bytes of Extension and leaves no room for a terminator. The coding
  // must stop at the size of the buffer and keeps one byte for the terminator, so 12345678 goes
  // out as the count 7, the digits 1 to 7 and one zero byte of fill.
  std::memcpy(s.Extension, "12345678", 8);  // no terminator in the buffer
  Bytes wire = encode(&s, xdr_TServiceInfo);
  Bytes ext = cat({words({7}), Bytes{'1', '2', '3', '4', '5', '6', '7', 0}});
  // The fragment is searched for in the whole encoding, since only the extension matters here.
  // Fields may be added before or after it without breaking the test, but the count, digits and
  // fill must stay next to each other.
  EXPECT_NE(std::search(wire.begin(), wire.end(), ext.begin(), ext.end()), wire.end());
}

TEST_F(Golden, DeviceProfilesAndLookups) {
  SIPDevice_Profile p;
  // The profile's initial values are not all zero, so they are checked one by one over memory
  // filled with 0xAB. A flag that is expected to be false, such as Is_Default, proves something
  // only because the fill would read as non-zero.
  std::memset(static_cast<void*>(&p), 0xAB, sizeof p);
  SIPDevice_Profile_Construct(&p);
  EXPECT_EQ(V(p.Codecs), 15);
  EXPECT_TRUE(V(p.SendsSIPRegister));
  EXPECT_TRUE(V(p.UnsolicitedMWI));
  EXPECT_EQ(V(p.DisplayType), ddtAlphanum);
  EXPECT_EQ(V(p.FailoverVelmNodeSIPPort), 5060);
  EXPECT_TRUE(V(p.SIP_Cfg_Update_Support));
  EXPECT_FALSE(V(p.Is_Default));
  EXPECT_EQ(V(p.SIPProfileOptions.len), 0);
  // The length is 0, yet the tag at index 8 must still be POT_Invalid. The constructor has to
  // initialise the entries of the fixed array itself and not just the count, because the whole
  // array is coded whatever the count says.
  EXPECT_EQ(V(p.SIPProfileOptions.list[8].tag), POT_Invalid);

  Managed_Device d;
  std::memset(static_cast<void*>(&d), 0xAB, sizeof d);
  Managed_Device_Construct(&d);
  EXPECT_FALSE(V(d.Enabled));
  // An unassigned VelmWren_ID is -1 and not 0, so that 0 remains available as a real number. The
  // port beside it uses 0 for unassigned, which means the two fields need different tests for
  // being unset.
  EXPECT_EQ(V(d.VelmWren_ID), -1);
  EXPECT_EQ(V(d.Assigned_Port), 0);

  TSIPDevice_Profile_Option_List o;
  TSIPDevice_Profile_Option_List_Construct(&o);
  // The size is 76 bytes although the list is empty. That fits one count word and nine entries of
  // two words each, 1 + 9 * 2 = 19, index 8 above being the ninth entry.
  EXPECT_EQ(encode(&o, xdr_TSIPDevice_Profile_Option_List).size(), 19u * 4);

  // Two unions are nested here. A failure is the single word 1 and no profile follows; success is
  // 0 followed by the device type, and dt_NonResident adds nothing more. Filling in deviceProfile
  // has no effect on the wire unless Result is rd2p_OK.
  ProfileLookupResult r{};
  r.Result = rd2p_Failure;
  EXPECT_EQ(encode(&r, xdr_ProfileLookupResult), words({1}));
  r.Result = rd2p_OK;
  r.deviceProfile.devType = dt_NonResident;
  EXPECT_EQ(encode(&r, xdr_ProfileLookupResult), words({0, 1}));
  r.deviceProfile.devType = static_cast<DeviceType>(2);
  std::string where;
  EXPECT_EQ(xdr_error([&] { encode(&r, xdr_ProfileLookupResult); }, &where), "invalid_union");
  // The outer selector is valid, so the error has to name the inner union,
  // DeviceProfileDescription. If the outer record were reported instead, the reader would look at
  // the wrong selector.
  EXPECT_NE(where.find("DeviceProfileDescription"), std::string::npos);
}

TEST_F(Golden, NotificationRecords) {
  DBN_Contact c;
  std::memset(static_cast<void*>(&c), 0xAB, sizeof c);
  DBN_Contact_Construct(&c);
  EXPECT_EQ(encode(&c, xdr_DBN_Contact), words({0, M1, 0, M1, 0, M1, M1, 0, 1}));

  DBN_User u;
  std::memset(static_cast<void*>(&u), 0, sizeof u);
  DBN_User_Construct(&u);
  // All 33 bytes are p, so no terminator is found in the buffer. The coding keeps to 32
  // characters, and since 32 is a multiple of four no fill follows them.
  std::memset(u.DevicePsw, 'p', sizeof u.DevicePsw);  // 33 bytes, no terminator
  Bytes wire = encode(&u, xdr_DBN_User);
  Bytes psw = cat({words({32}), Bytes(32, 'p')});
  EXPECT_NE(std::search(wire.begin(), wire.end(), psw.begin(), psw.end()), wire.end());
  DBN_User_Free(&u);

  PlanRoute r;
  PlanRoute_Construct(&r);
  r._RouteType = rtSipServer;
  r.VoiceGroupNum = -1;
  // The route type goes out as its value 3, followed by the group number -1 as M1. The closing 0
  // is a field the test leaves as constructed.
  EXPECT_EQ(encode(&r, xdr_PlanRoute), words({3, M1, 0}));
}

TEST_F(Golden, AdministrationRecords) {
  IPC_DBMgr::AdminProfileInfo a;
  std::memset(static_cast<void*>(&a), 0, sizeof a);
  IPC_DBMgr::AdminProfileInfo_Construct(&a);
  // Only the size is checked: one word and 160 further words, 644 bytes in all. The size does not
  // shrink for a profile with nothing set, so the block is not coded as a list of its used
  // entries.
  EXPECT_EQ(encode(&a, IPC_DBMgr::xdr_AdminProfileInfo).size(), 4u + 160 * 4);
  IPC_DBMgr::ResetUserParam p{};
  // type_ takes several flags at once. PasswordReset and VMBoxReset combine to 3, which is sent as
  // it is, so this field must not be narrowed to a check against single enumerators.
  p.type_ = IPC_DBMgr::PasswordReset | IPC_DBMgr::VMBoxReset;
  p.id_ = {1, 42};
  EXPECT_EQ(encode(&p, IPC_DBMgr::xdr_ResetUserParam), words({3, 1, 42}));
  IPC_DBMgr::TLoginData l;
  IPC_DBMgr::TLoginData_Construct(&l);
  // The login may have 96 characters: 97 raise invalid_size and 96 pass. The pointer is cleared
  // afterwards because long_login owns the characters and is destroyed before the record.
  std::string long_login(97, 'l');
  l.login = long_login.data();
  EXPECT_EQ(xdr_error([&] { encode(&l, IPC_DBMgr::xdr_TLoginData); }), "invalid_size");
  long_login.resize(96);
  EXPECT_EQ(xdr_error([&] { encode(&l, IPC_DBMgr::xdr_TLoginData); }), "");
  l.login = nullptr;
}

TEST_F(Golden, UserRecordBounds) {
  VelmUser u;
  std::memset(static_cast<void*>(&u), 0xAB, sizeof u);
  VelmUser_Construct(&u);
  EXPECT_TRUE(V(u.PhoneDNDAffectsUserPresence));
  EXPECT_EQ(V(u.User_ID.dbID), -1);
  EXPECT_EQ(V(u.Default_Role.dbID), -1);
  // An extension of nine digits is refused and one of eight passes. The same buffer serves both
  // cases, shortened in place between the two calls.
  std::string ext(9, '1');
  u.Extension = ext.data();
  EXPECT_EQ(xdr_error([&] { encode(&u, xdr_VelmUser); }), "invalid_size");
  ext.resize(8);
  EXPECT_EQ(xdr_error([&] { encode(&u, xdr_VelmUser); }), "");
  // The extension must be cleared before the free below, because its characters belong to ext and
  // were not allocated for the record. Leaving the pointer in place would hand memory of a
  // std::string to VelmUser_Free.
  u.Extension = nullptr;
  VelmUser_Free(&u);
}

TEST_F(Golden, SmallSystemRecords) {
  IpDefaults d;
  std::memset(static_cast<void*>(&d), 0xAB, sizeof d);
  IpDefaults_Construct(&d);
  EXPECT_EQ(encode(&d, xdr_IpDefaults), words({0, 0, 0, 0, 0, 0}));

  UptimeRecord up;
  std::memset(static_cast<void*>(&up), 0xAB, sizeof up);
  UptimeRecord_Construct(&up);
  EXPECT_EQ(encode(&up, xdr_UptimeRecord), words({0, 0}));
  CollectionOf_DiskStatus disks;
  std::memset(static_cast<void*>(&disks), 0xAB, sizeof disks);
  CollectionOf_DiskStatus_Construct(&disks);
  EXPECT_EQ(V(disks.DiskCount), 0);

  PsuStatusRecord p;
  PsuStatusRecord_Construct(&p);
  // The status is a char that is widened with its sign. 0xC8 is 200 without a sign and -56 with
  // one, so the word on the wire is 0xFFFFFFC8. The expectation relies on char being signed on the
  // platform the tests run on.
  p.psuStatus = static_cast<char>(0xC8);
  p.slaveId = 0;
  EXPECT_EQ(encode(&p, xdr_PsuStatusRecord), words({static_cast<std::uint32_t>(-56), 0, 0, 0}));

  IPC_SC::t_timezone_info z{};
  // Two kinds of text sit side by side. The id is a counted text: 3, then UTC and one byte of
  // fill. The country is a fixed block without a count, its two letters followed by two zero
  // bytes, so it can be copied in without a terminator.
  std::strcpy(z.id, "UTC");
  std::memcpy(z.country, "US", 2);
  EXPECT_EQ(encode(&z, IPC_SC::xdr_t_timezone_info),
            cat({words({3}), Bytes{'U', 'T', 'C', 0}, Bytes{'U', 'S', 0, 0}, words({0, 0, 0})}));

  IPC_SC::t_postal_packet pp{};
  // The values 0 and 2 lie on either side of the one type used below, and both must be refused.
  // The check runs before any arm is coded, so the zeroed packet content plays no part in the
  // outcome.
  for (int type : {0, 2}) {
    pp.type = static_cast<IPC_SC::t_postal_packet_type>(type);
    std::string where;
    EXPECT_EQ(xdr_error([&] { encode(&pp, IPC_SC::xdr_t_postal_packet); }, &where), "invalid_union");
    EXPECT_NE(where.find("t_postal_packet"), std::string::npos);
  }
  pp.type = IPC_SC::PT_RESET_PASSWORD;
  // The size is 520 bytes: the type, one more word and two blocks of 256 bytes. The blocks are
  // zero here and still go out at full length, so the packet does not become shorter for short
  // texts.
  EXPECT_EQ(encode(&pp, IPC_SC::xdr_t_postal_packet).size(), 4u + 4 + 256 + 256);

  IPC_File_List_io::TFileListRsp f;
  std::memset(static_cast<void*>(&f), 0xAB, sizeof f);
  IPC_File_List_io::TFileListRsp_Construct(&f);
  // An unanswered listing must be told apart from a successful one, so the initial result is
  // FLR_UNDEFINED and not the 0 of FLR_OK. The empty list is initialised with it, since the memory
  // held AB bytes before.
  EXPECT_EQ(V(f.Result), IPC_File_List_io::FLR_UNDEFINED);
  EXPECT_EQ(V(f.Files.len), 0u);
  EXPECT_STREQ(IPC_File_List_io::__E2S_EFLResultCode(static_cast<IPC_File_List_io::EFLResultCode>(5)),
               "<Unknown:EFLResultCode>");

  IPC_SIP2UI_DbgLog::t_sip_dbg_data s;
  IPC_SIP2UI_DbgLog::t_sip_dbg_data_Construct(&s);
  s.ok = true;
  EXPECT_EQ(encode(&s, IPC_SIP2UI_DbgLog::xdr_t_sip_dbg_data), words({1, 0}));
}

TEST_F(Golden, PasswordChangeAnswer) {
  PwdChangeResp r{};
  // The result code decides which detail follows, and the codes are negative numbers sent with
  // their sign. Too short is -5 with the minimum length 6, a bad symbol is -4 with the character
  // widened to a word, and an old-password mismatch is -3 with nothing behind it.
  r.Type = pcr_TooShort;
  r.MinLength = 6;
  EXPECT_EQ(encode(&r, xdr_PwdChangeResp), words({static_cast<std::uint32_t>(-5), 6}));
  r.Type = pcr_OldPasswordMismatch;
  EXPECT_EQ(encode(&r, xdr_PwdChangeResp), words({static_cast<std::uint32_t>(-3)}));
  r.Type = pcr_InvalidNewPassword;
  r.InvalidSymbol = '%';
  EXPECT_EQ(encode(&r, xdr_PwdChangeResp), words({static_cast<std::uint32_t>(-4), '%'}));
  // One value above and one below the codes used above. Both must be reported as a union error
  // naming PwdChangeResp, so a range check that looks at only one end would fail this loop.
  for (int bad : {1, -12}) {
    r.Type = static_cast<PwdChangeResult>(bad);
    std::string where;
    EXPECT_EQ(xdr_error([&] { encode(&r, xdr_PwdChangeResp); }, &where), "invalid_union");
    EXPECT_NE(where.find("PwdChangeResp"), std::string::npos);
  }
  PwdChange c;
  std::memset(static_cast<void*>(&c), 0xAB, sizeof c);
  PwdChange_Construct(&c);
  EXPECT_EQ(V(c._type), pt_Numeric);
  EXPECT_EQ(V(c._userID.dbID), -1);
}

TEST_F(Golden, FindMeActions) {
  TTryAction a;
  std::memset(static_cast<void*>(&a), 0xAB, sizeof a);
  TTryAction_Construct(&a);
  EXPECT_EQ(V(a.Body._Type), TRY_ACTION_UNDEFINED);
  // An undefined action or address is no value to send.
  EXPECT_EQ(xdr_error([&] { encode(&a.Body, xdr_TTryActionBody); }), "invalid_union");
  TTryAddress addr;
  TTryAddress_Construct(&addr);
  EXPECT_EQ(xdr_error([&] { encode(&addr, xdr_TTryAddress); }), "invalid_union");
  TTryAction_Reject r;
  TTryAction_Reject_Construct(&r);
  EXPECT_EQ(V(r.Cause), TRY_RESULT_DND);
  TTrySwitch sw;
  std::memset(static_cast<void*>(&sw), 0xAB, sizeof sw);
  TTrySwitch_Construct(&sw);
  // The switch is seven case words with no count in front, so the reader must know the number
  // seven. A variable-length list would have started with its length.
  EXPECT_EQ(encode(&sw, xdr_TTrySwitch), words({0, 0, 0, 0, 0, 0, 0}));

  // Constructed over dirty memory, every field has its initial value: what a caller that
  // constructs and encodes sends.
  TCC_VMBoxCallParam vm;
  std::memset(static_cast<void*>(&vm), 0xAB, sizeof vm);
  TCC_VMBoxCallParam_Construct(&vm);
  EXPECT_EQ(encode(&vm, xdr_TCC_VMBoxCallParam), words({0, 0}));
  TTryActionHeader h;
  std::memset(static_cast<void*>(&h), 0xAB, sizeof h);
  TTryActionHeader_Construct(&h);
  EXPECT_EQ(encode(&h, xdr_TTryActionHeader), words({0}));
  TTryAction_Try t;
  std::memset(static_cast<void*>(&t), 0xAB, sizeof t);
  TTryAction_Try_Construct(&t);
  // Timeout 0, OnConnectDo TRY_CONNECT_UNDEFINED, no addresses, seven zero case words.
  EXPECT_EQ(encode(&t, xdr_TTryAction_Try), words({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(V(a.Header.AnnoncementForCaller), 0);
  TTryAction_Try_Free(&t);
}

// Each address and action kind codes its kind and then its own arm only, as the find-me layout
// gives them; phone numbers are fixed strings of 32.
TEST_F(Golden, FindMeAddressAndActionArms) {
  TTryAddress a;
  TTryAddress_Construct(&a);
  char uri[] = "sip:anna@velm";
  a._Type = TRY_ADDRESS_URI;
  a.URI.Addr = uri;
  // The kind 1 comes first, then the URI as a counted text: 13 characters and three bytes of fill.
  // None of the other arms leaves anything in the output.
  EXPECT_EQ(encode(&a, xdr_TTryAddress), cat({words({1}), text("sip:anna@velm")}));
  a.URI.Addr = nullptr;
  a._Type = TRY_ADDRESS_PHONE_NUMBER;
  // The phone number is a buffer inside the record, unlike the URI, which is a pointer. It is
  // zeroed first so that the seven copied digits are followed by a terminator and not by bytes
  // left from the earlier arm.
  std::memset(a.Phone.Addr, 0, sizeof a.Phone.Addr);
  std::memcpy(a.Phone.Addr, "5551234", 7);
  EXPECT_EQ(encode(&a, xdr_TTryAddress), cat({words({2}), text("5551234")}));
  // 31 characters pass whole; 32 without a terminator go out as 31.
  const std::string n31(31, '7');
  // The copy fills bytes 0 to 30 and leaves byte 31 at the zero written before, so all 31 digits
  // go out. The next step overwrites byte 31 as well, and the text is then cut to 31 characters
  // without an error.
  std::memcpy(a.Phone.Addr, n31.data(), 31);
  EXPECT_EQ(encode(&a, xdr_TTryAddress), cat({words({2}), text(n31)}));
  std::memset(a.Phone.Addr, '8', sizeof a.Phone.Addr);
  EXPECT_EQ(encode(&a, xdr_TTryAddress), cat({words({2}), text(std::string(31, '8'))}));
  TTryAddress back{};
  decode(cat({words({2}), text(n31)}), &back, xdr_TTryAddress);
  EXPECT_EQ(V(back._Type), TRY_ADDRESS_PHONE_NUMBER);
  EXPECT_EQ(std::string(back.Phone.Addr), n31);
  // Encoding shortens an over-long number but decoding refuses one. A received count of 32 would
  // leave no byte for the terminator in the 32-byte buffer, so it raises invalid_size.
  TTryAddress longer{};
  EXPECT_EQ(xdr_error([&] { decode(cat({words({2}), text(std::string(32, '9'))}), &longer, xdr_TTryAddress); }),
            "invalid_size");
  a._Type = TRY_ADDRESS_DEVICE;
  a.DeviceDBID.ID = DB_ID{0, 42};
  EXPECT_EQ(encode(&a, xdr_TTryAddress), words({3, 0, 42}));
  a._Type = TRY_ADDRESS_USER;
  a.User.UserID = DB_ID{1, 7};
  // The enumerators are bit positions and have to be shifted before they are combined. Desktop and
  // mobile set bits 1 and 2, 2 + 4 = 6, which is the last word expected. Assigning an enumerator
  // directly would select a different device.
  a.User.Devices._Devices.__bits = (1u << METADEV_LINKED_DESKTOP) | (1u << METADEV_LINKED_MOBILE);
  EXPECT_EQ(encode(&a, xdr_TTryAddress), words({4, 1, 7, 6}));
  a._Type = TRY_ADDRESS_VM;
  a.VoiceMail.UserID = DB_ID{0, 9};
  a.VoiceMail.Param.Greeting = 2;
  a.VoiceMail.Param.Options.__bits = 1u << VMBOX_NO_RECORDING;
  // The voice-mail arm is the kind 5, the user id 0 and 9, the greeting 2 and the option bits.
  // VMBOX_NO_RECORDING is position 0, so its bit is 1.
  EXPECT_EQ(encode(&a, xdr_TTryAddress), words({5, 0, 9, 2, 1}));
  // 6 is one past the voice-mail kind 5, the highest address kind coded above. Adding a new kind
  // means moving this value on, or the test will reject the new kind.
  a._Type = static_cast<ETryAddressType>(6);
  std::string where;
  EXPECT_EQ(xdr_error([&] { encode(&a, xdr_TTryAddress); }, &where), "invalid_union");
  EXPECT_NE(where.find("TTryAddress"), std::string::npos);

  // A try of one phone number for 20 seconds, asking on connect, then case words 1..7.
  TTryActionBody body;
  TTryActionBody_Construct(&body);
  TTryAddress to;
  TTryAddress_Construct(&to);
  to._Type = TRY_ADDRESS_PHONE_NUMBER;
  std::memcpy(to.Phone.Addr, "100", 4);
  body._Type = TRY_ACTION_TRY;
  body.Try.Timeout = 20;
  body.Try.OnConnectDo = TRY_CONNECT_ASK;
  // The list points at a local address and does not own it. The body must therefore not be freed
  // in this state, and the pointer is withdrawn below before the body turns into another action.
  body.Try.CallTo.AddrList.len = 1;
  body.Try.CallTo.AddrList.val = &to;
  for (std::uint32_t k = 0; k < 7; ++k) body.Try.NoSuccessGoTo._CaseList[k] = k + 1;
  // The words read: action 1, timeout 20, ask 2, one address, address kind 2. After the text 100
  // come the seven case words, again without a count, so they directly follow the last address.
  EXPECT_EQ(encode(&body, xdr_TTryActionBody),
            cat({words({1, 20, 2, 1, 2}), text("100"), words({1, 2, 3, 4, 5, 6, 7})}));
  body.Try.CallTo.AddrList.len = 0;
  body.Try.CallTo.AddrList.val = nullptr;
  body._Type = TRY_ACTION_TRANSFER;
  body.Transfer.To = to;
  EXPECT_EQ(encode(&body, xdr_TTryActionBody), cat({words({2, 2}), text("100")}));
  TTryAction action;
  TTryAction_Construct(&action);
  action.Header.AnnoncementForCaller = 5;
  action.Body._Type = TRY_ACTION_REJECT;
  action.Body.Reject.Cause = TRY_RESULT_BUSY;
  // The header's announcement number 5 comes before the body, then the action kind 3 and the cause
  // 2. The header is not part of the union, so it is sent for any kind of action.
  EXPECT_EQ(encode(&action, xdr_TTryAction), words({5, 3, 2}));
  TTryAction two[2] = {action, action};
  two[1].Header.AnnoncementForCaller = 0;
  two[1].Body.Reject.Cause = TRY_RESULT_NO_RIGHTS;
  TTryActionList list;
  TTryActionList_Construct(&list);
  EXPECT_EQ(encode(&list, xdr_TTryActionList), words({0}));
  list.ActionList.len = 2;
  list.ActionList.val = two;
  // The list is its count followed by whole actions with no separator: 2, then 5, 3, 2 for the
  // busy rejection and 0, 3, 4 for the one with no rights. An empty list, checked just above, is
  // the count 0 alone.
  EXPECT_EQ(encode(&list, xdr_TTryActionList), words({2, 5, 3, 2, 0, 3, 4}));
  list.ActionList.len = 0;
  list.ActionList.val = nullptr;

  EXPECT_STREQ(__E2S_EVMBoxCallOption(VMBOX_NO_RECORDING), "VMBOX_NO_RECORDING");
  EXPECT_STREQ(__E2S_EVMBoxCallOption(static_cast<EVMBoxCallOption>(1)), "<Unknown:EVMBoxCallOption>");
  EXPECT_STREQ(__E2S_ETryMetaDevice(METADEV_WEBCHAT), "METADEV_WEBCHAT");
  EXPECT_STREQ(__E2S_ETryMetaDevice(static_cast<ETryMetaDevice>(15)), "<Unknown:ETryMetaDevice>");
  // The closing counter of the enumeration has a name like the real results, so a name coming back
  // does not prove that a value is a usable result.
  EXPECT_STREQ(__E2S_ETryResultCode(TRY_RESULT_TOTAL), "TRY_RESULT_TOTAL");
  EXPECT_STREQ(__E2S_ETryResultCode(static_cast<ETryResultCode>(8)), "<Unknown:ETryResultCode>");
  EXPECT_STREQ(__E2S_ETryAddressType(TRY_ADDRESS_VM), "TRY_ADDRESS_VM");
  EXPECT_STREQ(__E2S_ETryActionType(static_cast<ETryActionType>(4)), "<Unknown:ETryActionType>");
  EXPECT_STREQ(__E2S_ETryOnConnect(TRY_CONNECT_ASK), "TRY_CONNECT_ASK");
}

// Both find-me lists hand 16 to the array primitive as their maximum: a block the caller gives is
// filled with up to sixteen entries and a longer list is refused; the primitive checks the maximum
// nowhere else (a new block takes the count as sent, and coding writes what the record holds).
TEST_F(Golden, FindMeListsHandSixteenAsTheirMaximum) {
  // Both images start with the count 17 and carry 17 entries of three words. An address is the
  // device kind 3, id half 0 and the running number i; an action is header 0, rejection 3 and
  // cause 2. The running number later shows which entry landed where.
  Bytes addressWords = words({17}), actionWords = words({17});
  for (std::uint32_t i = 0; i < 17; ++i) {
    addressWords = cat({addressWords, words({3, 0, i})});
    actionWords = cat({actionWords, words({0, 3, 2})});
  }
  // The image is taken by value, so changing its first four bytes leaves the original with count
  // 17. With n set to 16 the seventeenth entry stays behind as unread bytes, which decoding
  // accepts because it reads only as far as the count tells it.
  auto withCount = [](Bytes b, std::uint32_t n) {
    const Bytes c = words({n});
    std::copy(c.begin(), c.end(), b.begin());
    return b;
  };
  // The blocks have room for 17 entries although the maximum is 16. The refusal of 17 therefore
  // comes from the check itself, and if that check were lost the decoding would still stay inside
  // the vector.
  std::vector<TTryAddress> addressBlock(17);
  std::vector<TTryAction> actionBlock(17);
  for (const std::uint32_t n : {16u, 17u}) {
    SCOPED_TRACE(n);
    TTryAddressList al{};
    // A non-null val with a zero len is how a caller offers its own block to the decoder. The
    // vector keeps ownership, so these lists must not be passed to the matching free function.
    al.AddrList.val = addressBlock.data();
    TTryActionList tl{};
    tl.ActionList.val = actionBlock.data();
    const std::string addressError =
        xdr_error([&] { decode(withCount(addressWords, n), &al, xdr_TTryAddressList); });
    const std::string actionError = xdr_error([&] { decode(withCount(actionWords, n), &tl, xdr_TTryActionList); });
    if (n == 16) {
      EXPECT_EQ(addressError, "");
      EXPECT_EQ(actionError, "");
      ASSERT_EQ(al.AddrList.len, 16u);
      EXPECT_EQ(V(addressBlock[15].DeviceDBID.ID.dbID), 15);
      ASSERT_EQ(tl.ActionList.len, 16u);
      EXPECT_EQ(V(actionBlock[15].Body.Reject.Cause), TRY_RESULT_BUSY);
    } else {
      EXPECT_EQ(addressError, "invalid_size");
      EXPECT_EQ(actionError, "invalid_size");
    }
  }

  // Here val is null, so the decoder allocates a block for the count it received, and all 17
  // entries arrive. The same list is then coded in full, giving back the image with which the loop
  // started.
  TTryAddressList fresh{};
  decode(addressWords, &fresh, xdr_TTryAddressList);
  ASSERT_EQ(fresh.AddrList.len, 17u);
  EXPECT_EQ(V(fresh.AddrList.val[16].DeviceDBID.ID.dbID), 16);
  EXPECT_EQ(encode(&fresh, xdr_TTryAddressList), addressWords);
  // This array was allocated by the decoder and so has to be released here, in contrast to the
  // vectors in the loop above.
  TTryAddressList_Free(&fresh);
}

TEST_F(Golden, SoftwareRouterRecords) {
  SWR::pingResult r{};
  r.rtt_in_ms = 1.5f;
  // A float goes out as its IEEE 754 bit pattern in one word. 1.5 has sign 0, the biased exponent
  // 127 and the fraction one half, which gives 0x3FC00000; converting the number to an integer
  // would have sent 1.
  EXPECT_EQ(encode(&r, SWR::xdr_pingResult), words({0, 0, 0, 0x3FC00000, 0}));
  SWR::CoSSettingsForRTP c;
  std::memset(static_cast<void*>(&c), 0xAB, sizeof c);
  SWR::CoSSettingsForRTP_Construct(&c);
  // The first setting starts at 78 and the other two at 0. Because the memory held AB bytes
  // before, all three words must have been written by the constructor.
  EXPECT_EQ(encode(&c, SWR::xdr_CoSSettingsForRTP), words({78, 0, 0}));
  SWR::IKEPeer p;
  std::memset(static_cast<void*>(&p), 0, sizeof p);
  SWR::IKEPeer_Construct(&p);
  EXPECT_EQ(V(p.dpd_delay), 10);
  EXPECT_EQ(V(p.p1_mode), SWR::P1M_UNDEFINED);
  SWR::IKEPeer_Free(&p);
}


// ---- configuration records: the words written from the records' layouts --------------------

// A slave whose local settings are left unchanged codes them as one 0 word.
TEST_F(Golden, VelmSlavesRecords) {
  VelmSlaves_TVelmSlave slave;
  VelmSlaves_TVelmSlave_Construct(&slave);
  // A wrapped field is a state and a value. sau_Changed is sent as 1 with the value behind it;
  // sau_Same is sent as 0 and the value is left out. Id 7 is therefore the words 1, 7, the name is
  // 1 and its text, and a field nobody sets costs one word.
  slave.slave_id = {sau_Changed, {7}};
  char name[] = "ab";
  slave.name.NewState = sau_Changed;
  slave.name.val_ = name;
  slave.location_id = {sau_Changed, {3}};
  slave.disconnect_timeout = {sau_Changed, {30}};
  EXPECT_EQ(encode(&slave, xdr_VelmSlaves_TVelmSlave),
            cat({words({1, 7, 1}), text("ab"), words({1, 3, 1, 30, 0})}));

  // The bool of a slave's configuration: one byte in memory, one word on the wire.
  static_assert(sizeof(X_boolUnion::val_) == 1);
  VelmSlaves_TSlaveConfig config;
  VelmSlaves_TSlaveConfig_Construct(&config);
  // Four unchanged fields make four words. Changing is_slave adds its value and makes five, so the
  // length of a configuration record depends on the flags and cannot be taken from its layout.
  EXPECT_EQ(encode(&config, xdr_VelmSlaves_TSlaveConfig), words({0, 0, 0, 0}));
  config.is_slave.NewState = sau_Changed;
  config.is_slave.val_ = true;
  EXPECT_EQ(encode(&config, xdr_VelmSlaves_TSlaveConfig), words({1, 1, 0, 0, 0}));

  VelmSlaves_Update_Arg arg;
  VelmSlaves_Update_Arg_Construct(&arg);
  // The number of the variable selects the arm of the update argument. 2 belongs to no variable of
  // this module and must be refused both when sending and when receiving, since the reader could
  // not tell which record follows.
  arg.varID = static_cast<VelmSlaves_Instances>(2);
  std::string where;
  EXPECT_EQ(xdr_error([&] { encode(&arg, xdr_VelmSlaves_Update_Arg); }, &where), "invalid_union");
  EXPECT_NE(where.find("VelmSlaves_Update_Arg"), std::string::npos) << where;
  EXPECT_EQ(xdr_error([&] {
              VelmSlaves_Update_Arg back{};
              decode(words({2}), &back, xdr_VelmSlaves_Update_Arg);
            }, &where), "invalid_union");
}

TEST_F(Golden, MfR2Records) {
  // An event whose true action is unchanged: its two texts, a 0 word, then the false action.
  MfR2_TR2_Kdb_Event_Data event;
  MfR2_TR2_Kdb_Event_Data_Construct(&event);
  char ev[] = "ev", one[] = "1";
  event.event = {sau_Changed, {ev}};
  event.falseAction.NewState = sau_Changed;
  MfR2_TR2_Kdb_Event_Action_Construct(&event.falseAction.val_);
  event.falseAction.val_.tone2Send = {sau_Changed, {one}};
  // In order: the changed event text, its unchanged second text, the unchanged true action, the
  // changed false action and its changed tone. The seven closing zeros are the other fields of the
  // false action, which stay unchanged.
  const Bytes coded = cat({words({1}), text("ev"), words({0, 0, 1, 1}), text("1"), words({0, 0, 0, 0, 0, 0, 0})});
  EXPECT_EQ(encode(&event, xdr_MfR2_TR2_Kdb_Event_Data), coded);
  // Decoding leaves the unchanged true action as it was.
  MfR2_TR2_Kdb_Event_Data back;
  // The target is zeroed and then given one marker inside the true action. Decoding an unchanged
  // wrapper must stop after its flag, so the marker has to survive; clearing or constructing the
  // inner record would wipe it.
  std::memset(static_cast<void*>(&back), 0, sizeof back);
  back.trueAction.val_.cause.NewState = sau_Changed;  // not a value the wire carries
  decode(coded, &back, xdr_MfR2_TR2_Kdb_Event_Data);
  EXPECT_EQ(V(back.trueAction.NewState), sau_Same);
  EXPECT_EQ(V(back.trueAction.val_.cause.NewState), sau_Changed);
  EXPECT_STREQ(back.event.val_, "ev");
  EXPECT_STREQ(back.falseAction.val_.tone2Send.val_, "1");
  // The marker was planted by the test and not received, so it is taken back before the record is
  // freed. The texts reached through the other flags come from the decoder and are released by the
  // free.
  back.trueAction.val_.cause.NewState = sau_Same;
  MfR2_TR2_Kdb_Event_Data_Free(&back);

  // A profile's four bools take a whole word each.
  MfR2_TR2Profile profile;
  MfR2_TR2Profile_Construct(&profile);
  profile.txSendClgNum.NewState = sau_Changed;
  profile.txSendClgNum.val_ = true;
  profile.rxGetCat.NewState = sau_Changed;
  profile.rxGetCat.val_ = false;
  profile.rxBlockCollect.NewState = sau_Changed;
  profile.rxBlockCollect.val_ = true;
  // The ten fields read 0, 0, then 1, 1 for the true flag, 0, then 1, 0 for the false one, three
  // zeros, 1, 1 and a last 0. A field changed to false is two words, 1 and 0, and must not be
  // confused with an unchanged field, which is 0 alone.
  EXPECT_EQ(encode(&profile, xdr_MfR2_TR2Profile), words({0, 0, 1, 1, 0, 1, 0, 0, 0, 0, 1, 1, 0}));

  // 33 events of a state are coded and read back: the maximum of 32 is not enforced.
  MfR2_TR2_Kdb_State state;
  MfR2_TR2_Kdb_State_Construct(&state);
  std::vector<X_MfR2_TR2_Kdb_Event_Data> events(33);
  for (auto& e : events) X_MfR2_TR2_Kdb_Event_Data_Construct(&e);
  state.evData.NewState = sau_Changed;
  state.evData.dynamic_array = {33, events.data()};
  // Three unchanged texts, the flag of the event list, the count 33 and then one 0 word for each
  // unchanged event, 38 words in all. The wrappers inside the list have flags of their own, so
  // even an unchanged entry takes part in the count.
  Bytes expected = words({0, 0, 0, 1, 33});
  for (int i = 0; i < 33; ++i) expected = cat({expected, words({0})});
  EXPECT_EQ(encode(&state, xdr_MfR2_TR2_Kdb_State), expected);
  MfR2_TR2_Kdb_State read;
  std::memset(static_cast<void*>(&read), 0, sizeof read);
  EXPECT_EQ(xdr_error([&] { decode(expected, &read, xdr_MfR2_TR2_Kdb_State); }), "");
  EXPECT_EQ(V(read.evData.dynamic_array.len), 33u);
  // Only the decoded copy is freed. The array in state is the storage of the events vector, so
  // freeing state would release memory that the vector owns.
  MfR2_TR2_Kdb_State_Free(&read);

  // A dialer of three states with two events each: the six events inline, each state's events
  // after its three texts.
  char st_name[] = "S";
  std::vector<X_MfR2_TR2_Kdb_Event_Data> six(6);
  for (auto& e : six) X_MfR2_TR2_Kdb_Event_Data_Construct(&e);
  six[3].NewState = sau_Changed;
  MfR2_TR2_Kdb_Event_Data_Construct(&six[3].val_);
  six[3].val_.event = {sau_Changed, {ev}};
  std::vector<X_MfR2_TR2_Kdb_State> states(3);
  for (int i = 0; i < 3; ++i) {
    X_MfR2_TR2_Kdb_State_Construct(&states[i]);
    states[i].NewState = sau_Changed;
    MfR2_TR2_Kdb_State_Construct(&states[i].val_);
    states[i].val_.state = {sau_Changed, {st_name}};
    states[i].val_.evData.NewState = sau_Changed;
    // The states share one vector, two events each: entries 0 and 1, 2 and 3, 4 and 5. Entry 3,
    // the only changed one, is thus the second event of the middle state. The vector must not grow
    // afterwards, since the states point into it.
    states[i].val_.evData.dynamic_array = {2, &six[std::size_t(2 * i)]};
  }
  MfR2_TR2Dialer dialer;
  MfR2_TR2Dialer_Construct(&dialer);
  dialer.ptlStates.NewState = sau_Changed;
  dialer.ptlStates.dynamic_array = {3, states.data()};
  // The head is the entry's own flag, the flag of its name, the name S, two unchanged texts, the
  // flag of the event list and the count 2. It is the same for all three states, which differ only
  // in the events that follow.
  const Bytes state_head = cat({words({1, 1}), text("S"), words({0, 0, 1, 2})});
  // The dialer begins with two unchanged fields, then the flag and the count 3. After the middle
  // head, 0 is event 2, then 1, 1 and ev are event 3 with its text, and three zeros close that
  // event. The outer states contribute two 0 words each.
  EXPECT_EQ(encode(&dialer, xdr_MfR2_TR2Dialer),
            cat({words({0, 0, 1, 3}), state_head, words({0, 0}), state_head,
                 words({0, 1, 1}), text("ev"), words({0, 0, 0}), state_head, words({0, 0})}));

  // A variable outside the module's six.
  MfR2_Update_Arg arg;
  MfR2_Update_Arg_Construct(&arg);
  arg.varID = static_cast<MfR2_Instances>(6);
  std::string where;
  EXPECT_EQ(xdr_error([&] { encode(&arg, xdr_MfR2_Update_Arg); }, &where), "invalid_union");
  EXPECT_NE(where.find("MfR2_Update_Arg"), std::string::npos) << where;

  // An unchanged list releases nothing, whatever its pointer holds.
  X_MfR2_TR2Profile kept[1];
  X_MfR2_TR2UsrPrfList list;
  std::memset(static_cast<void*>(&list), 0, sizeof list);
  list.NewState = sau_Same;
  list.val_.List.NewState = sau_Changed;
  list.val_.List.dynamic_array = {1, kept};
  X_MfR2_TR2UsrPrfList_Free(&list);
  EXPECT_EQ(V(list.val_.List.dynamic_array.val), kept);
}

// ---- system controller and monitor records: the words written from the records' layouts -----

TEST_F(Golden, MonitorAndSystemControllerNames) {
  EXPECT_STREQ(__E2S_THM_TemperatureTresholder(static_cast<THM_TemperatureTresholder>(75)), "HM_CR_TEMP_SET_MARK");
  EXPECT_STREQ(__E2S_THM_TemperatureTresholder(static_cast<THM_TemperatureTresholder>(0)),
               "<Unknown:THM_TemperatureTresholder>");
  // Value 15 is the closing counter and has a name; 16 is the first value beyond it. The two lines
  // together fix the end of the enumeration.
  EXPECT_STREQ(__E2S_RAID_Status(static_cast<RAID_Status>(15)), "_N_RAID_STATUS");
  EXPECT_STREQ(__E2S_RAID_Status(static_cast<RAID_Status>(16)), "<Unknown:RAID_Status>");
  EXPECT_STREQ(__E2S_VelmClusterNodeRole(static_cast<VelmClusterNodeRole>(4)), "<Unknown:VelmClusterNodeRole>");
  EXPECT_STREQ(IPC_SC::__E2S_VelmClusterMetallicSwitchStatus(static_cast<IPC_SC::VelmClusterMetallicSwitchStatus>(1)),
               "QRB_OPERATIONAL");
  // The PAM codes are not consecutive: 255 and 512 have names while the small value 2 has none.
  // The lookup must compare values, not just test for a range.
  EXPECT_STREQ(IPC_SC::__E2S_PAM_Err_Code(static_cast<IPC_SC::PAM_Err_Code>(255)), "PAM_SYNTAX_ERROR_2");
  EXPECT_STREQ(IPC_SC::__E2S_PAM_Err_Code(static_cast<IPC_SC::PAM_Err_Code>(512)), "PAM_NO_SCRIPT");
  EXPECT_STREQ(IPC_SC::__E2S_PAM_Err_Code(static_cast<IPC_SC::PAM_Err_Code>(2)), "<Unknown:PAM_Err_Code>");
  // The expected text follows the enumerator letter for letter, including its spelling. Correcting
  // it on one side only would break the match between name and value.
  EXPECT_STREQ(__E2S_SyslogEventSeverity(static_cast<SyslogEventSeverity>(4)), "selWarting");
  EXPECT_STREQ(__E2S_SyslogEventSeverity(static_cast<SyslogEventSeverity>(8)), "<Unknown:SyslogEventSeverity>");
  EXPECT_STREQ(__E2S_t_time_const(static_cast<t_time_const>(60)), "TIME_MIN");
  EXPECT_STREQ(__E2S_t_time_const(static_cast<t_time_const>(2)), "<Unknown:t_time_const>");
  EXPECT_STREQ(__E2S_t_graphic_type(static_cast<t_graphic_type>(0)), "<Unknown:t_graphic_type>");
}

TEST_F(Golden, MonitorRecords) {
  // Two fans counted, four states sent.
  FanStatusesRecord fans;
  FanStatusesRecord_Construct(&fans);
  fans.FanCount = 2;
  fans.isFanOK[0] = true;
  fans.isFanOK[1] = false;
  fans.isFanOK[2] = true;
  fans.isFanOK[3] = true;
  fans.nodeid = 5;
  fans.slaveId = 6;
  fans.isSlave = true;
  // The count comes first and all four states follow it, then the node, the slave number and the
  // slave flag. FanCount says how many states are meaningful, not how many are sent, so a reader
  // must take four words in any case.
  EXPECT_EQ(encode(&fans, xdr_FanStatusesRecord), words({2, 1, 0, 1, 1, 5, 6, 1}));

  t_sensor_data sample{1.0, true};
  // A double takes two words with the high half first. 1.0 is 0x3FF0000000000000, hence 0x3FF00000
  // and 0, and the validity flag follows as a whole word.
  EXPECT_EQ(encode(&sample, xdr_t_sensor_data), words({0x3FF00000u, 0, 1}));
  t_sensor_data_list_ex samples;
  t_sensor_data_list_ex_Construct(&samples);
  samples.start_time = 100;
  samples.last_index = 7;
  // The list is empty, start_time is 100 and last_index is 7. The index is sent as it was set and
  // is not compared with the number of samples.
  EXPECT_EQ(encode(&samples, xdr_t_sensor_data_list_ex), words({0, 100, 7}));
}

TEST_F(Golden, ClusterRecords) {
  // The names of a duplicated master are fixed blocks: 20 + 76 + 20 + 76 bytes whatever they hold.
  IPC_SC::t_cluster_dup_master_info dup;
  std::memset(static_cast<void*>(&dup), 0, sizeof dup);
  EXPECT_EQ(encode(&dup, IPC_SC::xdr_t_cluster_dup_master_info), Bytes(192, 0));
  std::memcpy(dup.MasterNodeName, "ab", 2);
  std::memset(dup.PassiveStandbyDescription, 'z', sizeof dup.PassiveStandbyDescription);
  const Bytes filled = encode(&dup, IPC_SC::xdr_t_cluster_dup_master_info);
  ASSERT_EQ(filled.size(), 192u);
  EXPECT_EQ(filled[0], 'a');
  EXPECT_EQ(filled[1], 'b');
  // The four blocks have no counts, so positions can be calculated: the last description begins at
  // 20 + 76 + 20 = 116. Its 75 bytes end at 190 and byte 191 is fill, which is why z is expected
  // at 190 and 0 at 191.
  EXPECT_EQ(filled[20 + 76 + 20], 'z');
  EXPECT_EQ(filled[20 + 76 + 20 + 74], 'z');
  EXPECT_EQ(filled[191], 0);  // the filling of the 75-byte block

  // A constructed local status: type, id, port, role, two version-0 addresses, the serial block
  // (50 bytes and two of filling) and three words.
  IPC_SC::t_cluster_local_status status;
  // The record is filled with zeros here, so fields the constructor leaves alone also code as 0.
  // The test is about the length: four words, two single-word addresses, 13 words for the 52-byte
  // serial block and three more words make 22.
  dirty(status, 0);
  IPC_SC::t_cluster_local_status_Construct(&status);
  EXPECT_EQ(encode(&status, IPC_SC::xdr_t_cluster_local_status), Bytes(22 * 4, 0));
}

// The declared bounds of the cluster lists are not enforced: 9 nodes, 3 switches, 9 node states
// and 73 applications code and decode like shorter lists; the node count is not compared with the
// list.
TEST_F(Golden, ClusterListsPastTheirDeclaredBounds) {
  std::vector<IPC_SC::t_cluster_node_config> nodes(9);
  std::memset(static_cast<void*>(nodes.data()), 0, sizeof(IPC_SC::t_cluster_node_config) * nodes.size());
  std::vector<t_ip_address> switch_ips(3);
  std::memset(static_cast<void*>(switch_ips.data()), 0, sizeof(t_ip_address) * switch_ips.size());
  std::vector<t_ethernet_address> switch_macs(3);
  std::memset(static_cast<void*>(switch_macs.data()), 0, sizeof(t_ethernet_address) * switch_macs.size());
  IPC_SC::t_full_cluster_config config;
  dirty(config);
  IPC_SC::t_full_cluster_config_Construct(&config);
  // The node count is set to 2 on purpose while the list holds nine. Both numbers must come
  // through the round trip as they are, so code that walks the nodes has to use the length of the
  // list and not NumberOfNodes.
  config.NumberOfNodes = 2;
  config.ClusterNode = {9, nodes.data()};
  config.MetallicSwitchIPAddr = {3, switch_ips.data()};
  config.MetallicSwitchMacAddress = {3, switch_macs.data()};
  // Type, id, node count; 9 nodes of five words (port, role, two version-0 addresses, empty
  // serial); the main address; 3 switch addresses of one word; 3 switch MACs of 6 bytes and fill.
  const Bytes coded = cat({words({0, 0, 2, 9}), Bytes(9 * 5 * 4, 0), words({0, 3, 0, 0, 0, 3}), Bytes(3 * 8, 0)});
  EXPECT_EQ(encode(&config, IPC_SC::xdr_t_full_cluster_config), coded);
  IPC_SC::t_full_cluster_config back;
  std::memset(static_cast<void*>(&back), 0, sizeof back);
  EXPECT_EQ(xdr_error([&] { decode(coded, &back, IPC_SC::xdr_t_full_cluster_config); }), "");
  EXPECT_EQ(V(back.NumberOfNodes), 2);
  EXPECT_EQ(V(back.ClusterNode.len), 9u);
  EXPECT_EQ(V(back.MetallicSwitchIPAddr.len), 3u);
  EXPECT_EQ(V(back.MetallicSwitchMacAddress.len), 3u);
  // The decoded lists were allocated for back and are released here. The config above borrows its
  // three arrays from vectors and is deliberately not freed.
  IPC_SC::t_full_cluster_config_Free(&back);

  std::vector<IPC_SC::t_cluster_node_info> infos(9);
  std::memset(static_cast<void*>(infos.data()), 0, sizeof(IPC_SC::t_cluster_node_info) * infos.size());
  IPC_SC::t_full_cluster_config_status status;
  dirty(status);
  IPC_SC::t_full_cluster_config_status_Construct(&status);
  status.NodeInfo = {9, infos.data()};
  // The status is compared only with itself: its own encoding is decoded again and the list length
  // checked. What matters is that nine entries are accepted in both directions, so the exact words
  // are not fixed by this test.
  const Bytes status_coded = encode(&status, IPC_SC::xdr_t_full_cluster_config_status);
  IPC_SC::t_full_cluster_config_status status_back;
  std::memset(static_cast<void*>(&status_back), 0, sizeof status_back);
  EXPECT_EQ(xdr_error([&] { decode(status_coded, &status_back, IPC_SC::xdr_t_full_cluster_config_status); }), "");
  EXPECT_EQ(V(status_back.NodeInfo.len), 9u);
  IPC_SC::t_full_cluster_config_status_Free(&status_back);

  std::vector<t_app_type> apps(73, static_cast<t_app_type>(1));
  IPC_SC::t_register_node_rsp rsp;
  dirty(rsp);
  IPC_SC::t_register_node_rsp_Construct(&rsp);
  rsp.errcode = IPC_SC::CL_REGISTRATION_OK;
  rsp.app2run = {73, apps.data()};
  const Bytes rsp_coded = encode(&rsp, IPC_SC::xdr_t_register_node_rsp);
  // The error code and the count are two words and each application type is one, so 73 types give
  // 75 words or 300 bytes. A coding that stopped at a declared maximum would come out shorter.
  EXPECT_EQ(rsp_coded.size(), (2u + 73u) * 4);
  IPC_SC::t_register_node_rsp rsp_back;
  std::memset(static_cast<void*>(&rsp_back), 0, sizeof rsp_back);
  EXPECT_EQ(xdr_error([&] { decode(rsp_coded, &rsp_back, IPC_SC::xdr_t_register_node_rsp); }), "");
  EXPECT_EQ(V(rsp_back.app2run.len), 73u);
  IPC_SC::t_register_node_rsp_Free(&rsp_back);
}

TEST_F(Golden, CertificateAndRaidRecords) {
  // The key flag is a whole word between the error and the two certificates' four texts.
  IPC_SC::t_certificate_pack pack;
  IPC_SC::t_certificate_pack_Construct(&pack);
  char info[] = "i", body[] = "", ca_info[] = "", ca_body[] = "b";
  pack.err = IPC_SC::CERT_BadChain;
  pack.key_exists = true;
  pack.velm = {info, body};
  pack.CA = {ca_info, ca_body};
  // The error 4 and the key flag 1 are followed by information and body of the first certificate
  // and then of the second. An empty text is a count of 0 and no bytes, yet it must keep its place
  // or the last text would be read as a different one.
  EXPECT_EQ(encode(&pack, IPC_SC::xdr_t_certificate_pack),
            cat({words({4, 1}), text("i"), text(""), text(""), text("b")}));

  // A request with a two-letter country and no hosts: the counted code, four counted texts and the
  // count 0; a received code of three letters is refused.
  IPC_SC::t_certificate_req_content req;
  IPC_SC::t_certificate_req_content_Construct(&req);
  // Three bytes are copied so that the terminator comes along. The code is sent as a counted text,
  // here 2 and then US with two bytes of fill, and this is also the form in which the over-long
  // code below arrives.
  std::memcpy(req.Country_Code, "US", 3);
  char st[] = "CA", loc[] = "", org[] = "Velm", unit[] = "";
  req.State_Province = st;
  req.Locality = loc;
  req.Organization = org;
  req.Organization_Unit = unit;
  const Bytes coded_req =
      cat({text("US"), text("CA"), text(""), text("Velm"), text(""), words({0})});
  EXPECT_EQ(encode(&req, IPC_SC::xdr_t_certificate_req_content), coded_req);
  IPC_SC::t_certificate_req_content three;
  // The target is zeroed before a decoding that is expected to stop early. Fields that were not
  // reached then hold null pointers and empty lists, and the free after the failure has nothing
  // undefined to follow.
  std::memset(static_cast<void*>(&three), 0, sizeof three);
  // Any error is accepted here. The test requires that a three-letter code is refused, not which
  // of the errors reports it.
  EXPECT_NE(xdr_error([&] {
              decode(cat({text("USA"), text(""), text(""), text(""), text(""), words({0})}), &three,
                     IPC_SC::xdr_t_certificate_req_content);
            }),
            "");
  IPC_SC::t_certificate_req_content_Free(&three);

  // Two slots: busy, state, the four words of the syncing, the count, then each slot's two words
  // and five texts.
  IPC_SC::t_raid_state raid;
  IPC_SC::t_raid_state_Construct(&raid);
  raid.busy = 1;
  raid.state = IPC_SC::RS_DEGRADED;
  raid.syncing = {1, 2, IPC_SC::SO_MIRRORING, 40};
  char sn[] = "SN1", dev[] = "sda", none[] = "";
  IPC_SC::t_raid_slot_params slots[2] = {{1, IPC_SC::DS_ACTIVE, sn, dev, none, none, none},
                                         {2, IPC_SC::DS_FAILED, none, none, none, none, none}};
  raid.params = {2, slots};
  // The words read: busy 1, state 2, the syncing 1, 2, 2, 40, the count 2 and then slot 1 with
  // state 1. The second slot starts with 2, 3. An unused text is still sent as a count of 0, so
  // each slot has five texts.
  EXPECT_EQ(encode(&raid, IPC_SC::xdr_t_raid_state),
            cat({words({1, 2, 1, 2, 2, 40, 2, 1, 1}), text("SN1"), text("sda"), text(""), text(""), text(""),
                 words({2, 3}), text(""), text(""), text(""), text(""), text("")}));
}

TEST_F(Golden, SettingsCdrAndLdapClientRecords) {
  // Both truncation fields changed: four words.
  X_Settings_TCDRTruncationSettings truncation;
  X_Settings_TCDRTruncationSettings_Construct(&truncation);
  truncation.NewState = sau_Changed;
  truncation.val_.behaviour.NewState = sau_Changed;
  truncation.val_.behaviour.val_ = xcdrtbByTime;
  truncation.val_.value.NewState = sau_Changed;
  truncation.val_.value.val_ = 300;
  // The same object is coded twice. Passing val_ with the inner routine leaves out the outer flag
  // and gives four words; passing the wrapper with its own routine puts one more 1 in front.
  // Routine and object must match, since both are handed over untyped.
  EXPECT_EQ(encode(&truncation.val_, xdr_Settings_TCDRTruncationSettings), words({1, 1, 1, 300}));
  EXPECT_EQ(encode(&truncation, xdr_X_Settings_TCDRTruncationSettings), words({1, 1, 1, 1, 300}));

  X_Settings_TLDAPClientConnect connect;
  std::memset(static_cast<void*>(&connect), 0, sizeof connect);
  // The flag itself is the selector of a union with the cases 0 and 1. A 5 is refused with the
  // name of the wrapper, not of the record inside it, so the message shows that the flag was
  // wrong.
  connect.NewState = static_cast<StateAfterUpdate>(5);
  std::string where;
  EXPECT_EQ(xdr_error([&] { encode(&connect, xdr_X_Settings_TLDAPClientConnect); }, &where), "invalid_union");
  EXPECT_NE(where.find("X_Settings_TLDAPClientConnect"), std::string::npos) << where;
}

TEST_F(Golden, PhoneSettingsEnumerations) {
  EXPECT_STREQ(__E2S_MP_COUNTRY_TONE(static_cast<MP_COUNTRY_TONE>(12)), "CT_MAX_COUNTRIES");
  EXPECT_STREQ(__E2S_MP_COUNTRY_TONE(static_cast<MP_COUNTRY_TONE>(13)), "<Unknown:MP_COUNTRY_TONE>");
  EXPECT_STREQ(__E2S_MP_COUNTRY_TONE(static_cast<MP_COUNTRY_TONE>(0)), "CT_AUSTRALIA");
  EXPECT_STREQ(__E2S_MP_CODEC_TYPE(static_cast<MP_CODEC_TYPE>(0)), "CT_G_711_u_LAW");
  // Starting from CT_TOTAL makes a stray write visible. CT_US has the prefix that codec names also
  // use and still must not match, and neither does the lower-case spelling; the variable changes
  // only with the exact name, to 2.
  MP_CODEC_TYPE codec = CT_TOTAL;
  EXPECT_FALSE(S2E_MP_CODEC_TYPE("CT_US", &codec));
  EXPECT_FALSE(S2E_MP_CODEC_TYPE("ct_g_729_a", &codec));
  EXPECT_EQ(codec, CT_TOTAL);
  EXPECT_TRUE(S2E_MP_CODEC_TYPE("CT_G_729_A", &codec));
  EXPECT_EQ(V(codec), 2);
}

TEST_F(Golden, WebchatRecords) {
  X_Webchat_TSys sys;
  X_Webchat_TSys_Construct(&sys);
  sys.NewState = sau_Changed;
  sys.val_.enabled = {sau_Changed, {true}};
  sys.val_.maxAgentLegs = {sau_Changed, {3}};
  sys.val_.maxMsgLen.NewState = sau_Same;
  sys.val_.maxChatLen.NewState = sau_Same;
  // The outer flag is 1, enabled is 1, 1, the number of agent legs is 1, 3, and the two unchanged
  // lengths are 0, 0. The bool and the number have the same shape on the wire, so their order is
  // what tells them apart.
  EXPECT_EQ(encode(&sys, xdr_X_Webchat_TSys), words({1, 1, 1, 1, 3, 0, 0}));

  // One update of Sys and no transaction.
  Webchat_Update_Arg arg;
  std::memset(static_cast<void*>(&arg), 0, sizeof arg);
  arg.varID = inst_Webchat_Sys;
  arg.Sys_val = sys;
  Webchat_Update_ArgList list;
  Webchat_Update_ArgList_Construct(&list);
  list.list = {1, &arg};
  // The list adds a frame around the seven words of the record: the count 1 and the variable
  // number 0 in front, the transaction 0 behind. An absent transaction still takes its word.
  EXPECT_EQ(encode(&list, xdr_Webchat_Update_ArgList), words({1, 0, 1, 1, 1, 1, 3, 0, 0, 0}));
  // The list points at a local argument, so it is emptied before the test ends and keeps no
  // address of memory it does not own.
  list.list = {0, nullptr};

  EXPECT_STREQ(__E2S_Webchat_Instances(static_cast<Webchat_Instances>(1)), "<Unknown:Webchat_Instances>");
  // Nothing of the module's records is owned: freeing them leaves every byte as it was.
  X_Webchat_TSys filled;
  dirty(filled);
  // A byte copy is compared with the object after the free. Since the fields were filled with
  // arbitrary bytes, a free that reset even one length or flag would show as a difference.
  const X_Webchat_TSys before = filled;
  X_Webchat_TSys_Free(&filled);
  EXPECT_EQ(std::memcmp(&filled, &before, sizeof filled), 0);
  Webchat_Update_Arg a2;
  dirty(a2);
  const Webchat_Update_Arg a2_before = a2;
  Webchat_Update_Arg_Free(&a2);
  EXPECT_EQ(std::memcmp(&a2, &a2_before, sizeof a2), 0);
}

TEST_F(Golden, SipProfilesRecords) {
  // One default profile named "Default", its other fields unchanged.
  char name[] = "Default";
  X_SipProfiles_TSIPProfile profile;
  std::memset(static_cast<void*>(&profile), 0, sizeof profile);
  profile.NewState = sau_Changed;
  profile.val_.Name = {sau_Changed, {name}};
  X_SipProfiles_TDefaultSIPProfiles def;
  std::memset(static_cast<void*>(&def), 0, sizeof def);
  def.NewState = sau_Changed;
  def.val_.list.NewState = sau_Changed;
  def.val_.list.dynamic_array = {1, &profile};
  // The five leading ones are, in order, the outer flag, the flag of the list, the count, the flag
  // of the profile and the flag of its name. They look alike in a dump, so adding a field or
  // another profile must be matched against the layout, not against the pattern.
  EXPECT_EQ(encode(&def, xdr_X_SipProfiles_TDefaultSIPProfiles),
            cat({words({1, 1, 1, 1, 1}), text("Default"), words({0, 0, 0})}));

  // Both variables in one list: count, each variable's number and value, the transaction.
  SipProfiles_Update_Arg args[2];
  std::memset(static_cast<void*>(args), 0, sizeof args);
  args[0].varID = inst_SipProfiles_def_profiles;
  args[1].varID = inst_SipProfiles_user_profiles;
  SipProfiles_Update_ArgList list;
  SipProfiles_Update_ArgList_Construct(&list);
  list.list = {2, args};
  // The count 2 is followed by the pairs 0, 0 and 1, 0, each a variable number with the flag of an
  // unchanged value. The last 0 is the transaction, which comes once for the whole list.
  EXPECT_EQ(encode(&list, xdr_SipProfiles_Update_ArgList), words({2, 0, 0, 1, 0, 0}));
  list.list = {0, nullptr};

  SipProfiles_Update_Arg bad;
  std::memset(static_cast<void*>(&bad), 0, sizeof bad);
  bad.varID = static_cast<SipProfiles_Instances>(2);
  std::string where;
  EXPECT_EQ(xdr_error([&] { encode(&bad, xdr_SipProfiles_Update_Arg); }, &where), "invalid_union");
  EXPECT_NE(where.find("SipProfiles_Update_Arg"), std::string::npos) << where;
}


// ---- outbound campaign records ----------------------------------------------------------------

TEST_F(Golden, OccCallResultsCustomFieldsAndMatchRules) {
  // One call result, every flag changed: 36 bytes.
  char busy[] = "Busy";
  X_Occ_TCallResult result;
  dirty(result);
  result.NewState = sau_Changed;
  result.val_.id.NewState = sau_Changed;
  result.val_.id.val_ = xcallres_busy;
  result.val_.name = {sau_Changed, {busy}};
  X_Occ_TCallResultVector results;
  dirty(results);
  results.NewState = sau_Changed;
  results.val_.results.NewState = sau_Changed;
  results.val_.results.dynamic_array = {1, &result};
  const Bytes callResults = encode(&results, xdr_X_Occ_TCallResultVector);
  // The ones are the outer flag, the flag of the list, the count, the flag of the entry, the flag
  // of the id, the id itself and the flag of the name. Seven words and the eight bytes of Busy
  // with its count give the 36 bytes checked next.
  EXPECT_EQ(callResults, cat({words({1, 1, 1, 1, 1, 1, 1}), text("Busy")}));
  EXPECT_EQ(callResults.size(), 36u);

  Occ_Update_Arg bad;
  dirty(bad);
  bad.varID = static_cast<Occ_Instances>(3);
  std::string where;
  EXPECT_EQ(xdr_error([&] { encode(&bad, xdr_Occ_Update_Arg); }, &where), "invalid_union");
  EXPECT_NE(where.find("Occ_Update_Arg"), std::string::npos) << where;

  // A custom field with only its id changed.
  Occ_TCustomField field;
  dirty(field);
  // The record is dirtied first and only the flags of the other three fields are set. Their values
  // still hold arbitrary bytes, which must not matter, because the value behind an unchanged flag
  // is not looked at.
  field.id = {sau_Changed, {42}};
  field.name.NewState = sau_Same;
  field.type.NewState = sau_Same;
  field.def_value.NewState = sau_Same;
  EXPECT_EQ(encode(&field, xdr_Occ_TCustomField), words({1, 42, 0, 0, 0}));

  // A number match rule: 44 bytes.
  char phone[] = "Phone";
  Occ_TContactNumberImportMatchRule rule;
  dirty(rule);
  rule.num = {sau_Changed, {0}};
  rule.rule.NewState = sau_Changed;
  rule.rule.val_.coltype.NewState = sau_Changed;
  rule.rule.val_.coltype.val_ = xcmt_occ_name;
  rule.rule.val_.colid = {sau_Changed, {phone}};
  rule.rule.val_.mandatory = {sau_Changed, {true}};
  const Bytes ruleBytes = encode(&rule, xdr_Occ_TContactNumberImportMatchRule);
  // The number is changed to 0 and so is sent as 1, 0. Then come the flag of the rule, its column
  // type 1, 1 and the column text, whose five letters take 12 bytes with count and fill; with the
  // mandatory flag this makes 24 + 12 + 8 = 44.
  EXPECT_EQ(ruleBytes, cat({words({1, 0, 1, 1, 1, 1}), text("Phone"), words({1, 1})}));
  EXPECT_EQ(ruleBytes.size(), 44u);

  // An enumeration wrapper's constructor sets only the flag.
  X_Occ_ECallResult e;
  dirty(e);
  // A known value is written before construction and must still be there afterwards. Code that
  // switches the flag to changed therefore has to set the value too, or it sends whatever the
  // memory held.
  e.val_ = static_cast<Occ_ECallResult>(5);
  X_Occ_ECallResult_Construct(&e);
  EXPECT_EQ(e.NewState, sau_Same);
  EXPECT_EQ(int(e.val_), 5);
}

// Freeing a call list follows the flags: a changed list whose custom fields are unchanged keeps
// them, and an unchanged list releases nothing at all, whatever its pointers hold.
TEST_F(Golden, OccCallListFreeFollowsTheFlags) {
  // The array lives on the stack and serves as a tripwire: releasing it would be an error in
  // itself, and a reset of the pointer would fail the comparison. The list is freed twice with
  // different flags around the same array.
  X_Occ_TCustomField kept[1];
  dirty(kept[0]);
  X_Occ_TCallList list;
  dirty(list);
  list.NewState = sau_Changed;
  list.val_.id.NewState = sau_Same;
  list.val_.cf.NewState = sau_Same;
  list.val_.cf.dynamic_array = {1, kept};
  X_Occ_TCallList_Free(&list);
  EXPECT_EQ(V(list.val_.cf.dynamic_array.val), kept);
  EXPECT_EQ(V(list.val_.cf.dynamic_array.len), 1u);
  list.NewState = sau_Same;
  // This is the reverse of the first case: the inner flag now says changed but the outer one does
  // not. The outer flag decides first, so the inner record is not even visited.
  list.val_.cf.NewState = sau_Changed;
  X_Occ_TCallList_Free(&list);
  EXPECT_EQ(V(list.val_.cf.dynamic_array.val), kept);
}

// Freeing a changed campaign releases the changed texts of its auto-import and of each changed
// schema, and leaves the unchanged ones where they point.
TEST_F(Golden, OccCampaignFreeReleasesWhatIsFlaggedChanged) {
  // Texts that the record is going to release must come from XRPC_Alloc, with one byte added for
  // the terminator. A literal or a std::string buffer in their place would be handed to a
  // deallocator that does not own it.
  auto owned = [](const char* t) {
    char* p = static_cast<char*>(XRPC_Alloc(std::strlen(t) + 1));
    std::strcpy(p, t);
    return p;
  };
  char outside[] = "not owned";
  X_Occ_TCampaign c;
  std::memset(static_cast<void*>(&c), 0, sizeof c);
  c.NewState = sau_Changed;
  // The reference keeps the auto-import at hand for the checks after the free. It refers to the
  // record itself, so it sees the pointers that the free has reset and not an earlier copy.
  Occ_TAutoImport& a = c.val_.autoImport.val_;
  c.val_.autoImport.NewState = sau_Changed;
  a.schema = {sau_Changed, {owned("schema")}};
  a.url = {sau_Same, {outside}};
  a.filePattern = {sau_Changed, {owned("*.csv")}};
  a.skipExt = {sau_Same, {outside}};
  a.renameAfterUploadExt = {sau_Changed, {owned(".done")}};
  a.receiptFile = {sau_Same, {outside}};
  X_Occ_TImportConversion imports[2];
  std::memset(static_cast<void*>(imports), 0, sizeof imports);
  imports[0].NewState = sau_Changed;
  imports[0].val_.name = {sau_Changed, {owned("first")}};
  // The second schema is unchanged as a whole, while its name claims to be changed and points to
  // the local text. The free has to skip the entry at its own flag, or it would release a local
  // array.
  imports[1].NewState = sau_Same;
  imports[1].val_.name = {sau_Changed, {outside}};
  // The array itself is released too, so it has to be allocated like the texts. The entries are
  // prepared on the stack and copied bytewise; from then on the block holds the only pointer to
  // the first name that gets released.
  auto* block = static_cast<X_Occ_TImportConversion*>(XRPC_Alloc(sizeof imports));
  std::memcpy(static_cast<void*>(block), imports, sizeof imports);
  c.val_.imports = {sau_Changed, {2, block}};
  c.val_.description = {sau_Same, {outside}};
  X_Occ_TCampaign_Free(&c);
  EXPECT_EQ(V(a.schema.val_), nullptr);
  EXPECT_EQ(V(a.filePattern.val_), nullptr);
  EXPECT_EQ(V(a.renameAfterUploadExt.val_), nullptr);
  EXPECT_EQ(V(a.url.val_), outside);
  EXPECT_EQ(V(a.skipExt.val_), outside);
  EXPECT_EQ(V(a.receiptFile.val_), outside);
  EXPECT_EQ(V(c.val_.description.val_), outside);
  EXPECT_EQ(V(c.val_.imports.dynamic_array.val), nullptr);
  // The free resets the pointer of the array but leaves its length at 2. Code that reuses a freed
  // record must therefore test the pointer or construct the record again before it trusts the
  // length.
  EXPECT_EQ(V(c.val_.imports.dynamic_array.len), 2u);
}

TEST_F(Golden, OccSilentTimeAndAnUnchangedCampaign) {
  Occ_TSilentTime quiet;
  dirty(quiet);
  quiet.enabled = {sau_Changed, {true}};
  quiet.beginMinsFromMidnight.NewState = sau_Same;
  quiet.endMinsFromMidnight.NewState = sau_Same;
  EXPECT_EQ(encode(&quiet, xdr_Occ_TSilentTime), words({1, 1, 0, 0}));
  // The record owns no memory, so a comparison before and after the free is enough. Even the
  // changed flag has to remain, which means a freed record is not the same as a newly constructed
  // one.
  const Occ_TSilentTime quietBefore = quiet;
  Occ_TSilentTime_Free(&quiet);
  EXPECT_EQ(std::memcmp(&quiet, &quietBefore, sizeof quiet), 0);

  // Every flag unchanged: eighteen 0 words, whatever the values hold.
  Occ_TCampaign campaign;
  dirty(campaign);
  // Packed records: each flag set through its own member, never through a pointer.
  const auto same = [](auto&... w) { ((w.NewState = sau_Same), ...); };
  Occ_TCampaign& c = campaign;
  same(c.sys_service_id, c.description, c.numericID, c.autoDestroyAfterMins, c.maxSimultCalls, c.calllist_id,
       c.dialPrefix, c.defaultImportSchemaName, c.defaultExportSchemaName, c.enqueuedThresholdMins,
       c.autoRemoveOlderThan, c.autoRemoveOnCount, c.callProcessing, c.silentTime, c.autoImport,
       c.autoExportProcFinish, c.imports, c.exports);
  EXPECT_EQ(encode(&campaign, xdr_Occ_TCampaign), Bytes(18 * 4, 0));
}

// ---- settings records -------------------------------------------------------------------------

TEST_F(Golden, SettingsSmallRecords) {
  // Twenty-seven unchanged SIP fields: 27 zero words, the nested velmwren only its own flag.
  Settings_TSIPSettings v;
  // The record is not constructed but filled, so all flags must be named in the call below.
  // Twenty-seven fields at one word each give the 108 bytes, and a new field would need its place
  // in both the call and the size.
  dirty(v);
  const auto same = [](auto&... w) { ((w.NewState = sau_Same), ...); };
  same(v.TCP_Port, v.UDP_Port, v.RegExpTime, v.MinRegInterval, v.IdleTCPConTimeout, v.Timer_T1, v.Timer_T2,
       v.SessionExpTimer, v.MinSessionExpTimer, v.SubsExpTime, v.MinSubsInterval, v.AuthUnmanagedDev,
       v.AuthManagedDev, v.velmwren, v.VMscript, v.MaxRetryTimeout, v.ExtensionInDisplay, v.BlockPeriod, v.BlockType,
       v.AllowRegByExtension, v.AttackDetectionSens, v.UntrustedNetworkPolicy, v.UDP_Port2, v.TLS_Port,
       v.ConfigSubdir, v.GenPswCharset, v.GenPswLen);
  EXPECT_EQ(encode(&v, xdr_Settings_TSIPSettings), Bytes(108, 0));

  // A changed proxy gate: its flag and the two changed addresses.
  X_Settings_TSIPproxyGate gate;
  dirty(gate);
  gate.NewState = sau_Changed;
  gate.val_.firstIP = {sau_Changed, {0x0A000001u}};
  gate.val_.lastIP = {sau_Changed, {0x0A0000FEu}};
  // An address is sent as one number with the high byte first, after its own flag. The lower end
  // of the range comes before the upper one, and no check of their order is involved in the
  // expected words.
  EXPECT_EQ(encode(&gate, xdr_X_Settings_TSIPproxyGate), words({1, 1, 0x0A000001u, 1, 0x0A0000FEu}));

  Settings_TVMNotificationSettings notify;
  dirty(notify);
  notify.enabled = {sau_Changed, {true}};
  notify.email.NewState = sau_Same;
  EXPECT_EQ(encode(&notify, xdr_Settings_TVMNotificationSettings), words({1, 1, 0}));

  Settings_TCDRTruncationSettings truncation;
  dirty(truncation);
  truncation.behaviour.NewState = sau_Changed;
  truncation.behaviour.val_ = xcdrtbByTime;
  truncation.value = {sau_Changed, {90}};
  EXPECT_EQ(encode(&truncation, xdr_Settings_TCDRTruncationSettings), words({1, 1, 1, 90}));
}

// ---- presence and session records ---------------------------------------------------------------

TEST_F(Golden, PresenceEventBodiesAndSizes) {
  PresenceEventBody body;
  dirty(body);
  // A successful login has no detail, so the kind 1 is the entire body although the rest of the
  // record is filled with other bytes. Permission for video is the kind 9 with its bool as a
  // second word.
  body.Type = PET_SuccessLogin;
  EXPECT_EQ(encode(&body, xdr_PresenceEventBody), words({1}));
  body.Type = PET_AllowVideo;
  body.AllowVideo = true;
  EXPECT_EQ(encode(&body, xdr_PresenceEventBody), words({9, 1}));
  for (int type : {11, -1}) {
    body.Type = static_cast<PresenceEventType>(type);
    std::string where;
    EXPECT_EQ(xdr_error([&] { encode(&body, xdr_PresenceEventBody); }, &where), "invalid_union") << type;
    EXPECT_NE(where.find("PresenceEventBody"), std::string::npos) << where;
  }

  PresenceEvent event;
  dirty(event);
  event.UserID = {3, 7};
  event.client_type = static_cast<ClientType>(1);
  event.Body.Type = PET_SuccessLogin;
  // The event is the user id 3, 7, the client type 1 and then the body, whose kind also happens to
  // be 1. The later cases keep the first three words and change only the body, so a difference
  // points to the arm in question.
  EXPECT_EQ(encode(&event, xdr_PresenceEvent), words({3, 7, 1, 1}));
  event.Body.Type = PET_ManualUserPresence;
  event.Body.UserPresence = static_cast<Client_Presence>(2);
  EXPECT_EQ(encode(&event, xdr_PresenceEvent), words({3, 7, 1, 2, 2}));
  event.Body.Type = PET_GroupCallback;
  event.Body.CallbackEvent.Type = PCET_Active;
  event.Body.CallbackEvent.GroupID = {0, 12};
  // The group callback is the longest body here: the kind 8, the callback type 1 and the group id
  // 0, 12. The arm is itself a record, and its fields follow the kind without a length.
  EXPECT_EQ(encode(&event, xdr_PresenceEvent), words({3, 7, 1, 8, 1, 0, 12}));

  EXPECT_STREQ(__E2S_Client_Presence(static_cast<Client_Presence>(1)), "Client_Avaliable");
  Client_Presence presence = static_cast<Client_Presence>(5);
  // The failed lookup must leave the 5 that was put there. The expected name is spelled as in the
  // enumeration, so the lookup matches that spelling and in exact case only.
  EXPECT_FALSE(S2E_Client_Presence("client_avaliable", &presence));
  EXPECT_EQ(int(presence), 5);
  EXPECT_TRUE(S2E_Client_Presence("Client_Avaliable", &presence));
  EXPECT_EQ(int(presence), 1);
}

TEST_F(Golden, SessionNotifications) {
  using namespace IPC_CdrSessionView;
  SvNotification none;
  SvNotification_Construct(&none);
  none.type = SV_INCREMENTAL;
  // A notification without updates is still valid: the type 1 and the count 0.
  EXPECT_EQ(encode(&none, xdr_SvNotification), words({1, 0}));

  SvSessionUpdate updates[2];
  dirty(updates[0]);
  dirty(updates[1]);
  updates[0].operation = SV_OP_DEL;
  // A deleted session is described by its id alone, so this update is two words, 1 and 77. The
  // filled bytes of the larger arm for a new session must not appear.
  updates[0].deletedSession.sessionId = 77;
  // The helper zeroes the member before copying the texts, because the record was filled with
  // other bytes. The number is used twice, as the party number and as the extension, and the start
  // time is the same for both members, so they differ in name, number, user and leg.
  auto member = [](SvSessionMember& m, const char* name, const char* number, DB_ID user, std::int32_t leg) {
    std::memset(static_cast<void*>(&m), 0, sizeof m);
    m.startTime = 1000;
    std::strcpy(m.name, name);
    std::strcpy(m.partyNo, number);
    m.userId = user;
    std::strcpy(m.deviceName, "dev");
    std::strcpy(m.extension, number);
    m.legId = leg;
  };
  updates[1].operation = SV_OP_NEW;
  updates[1].newSession.isEmergency = true;
  updates[1].newSession.sessionId = 78;
  updates[1].newSession.connectTimestamp = 990;
  member(updates[1].newSession.originatingMember, "Anna", "100", DB_ID{0, 5}, 31);
  member(updates[1].newSession.terminatingMember, "Bob", "911", DB_ID{0, -1}, 32);
  SvNotification two;
  SvNotification_Construct(&two);
  two.type = SV_FULL;
  two.updates = {2, updates};
  // After the type 0 and the count 2 come the deletion 1, 77 and then the new session: 0, the
  // emergency flag 1, the id 78, the connect time 990 and the originating member. In words 31,
  // 1000 the first member ends with its leg and the second begins with its start time.
  EXPECT_EQ(encode(&two, xdr_SvNotification),
            cat({words({0, 2, 1, 77, 0, 1, 78, 990, 1000}), text("Anna"), text("100"), words({0, 5}), text("dev"),
                 text("100"), words({31, 1000}), text("Bob"), text("911"), words({0, M1}), text("dev"), text("911"),
                 words({32})}));
  two.updates = {0, nullptr};
}


// ---- VelmGroups, Isdn and Network records ---------------------------------------------------------

// A variable number outside the module's list is the union error naming the update argument.
template <class Arg>
void ExpectBadVariable(int varID, xdrproc_t proc, const char* name) {
  // The arms are filled with arbitrary bytes and the argument is not constructed. The error must
  // therefore come from the number itself, before any arm is touched; a routine that coded the arm
  // first could follow a wild pointer.
  Arg bad;
  dirty(bad);
  // Each module has its own enumeration for its variables. Taking the type from the member lets
  // one template serve all of them while callers pass a plain int, including numbers the
  // enumeration does not have.
  bad.varID = static_cast<decltype(bad.varID)>(varID);
  std::string where;
  EXPECT_EQ(xdr_error([&] { encode(&bad, proc); }, &where), "invalid_union") << name;
  EXPECT_NE(where.find(name), std::string::npos) << where;
}

TEST_F(Golden, GroupIsdnAndNetworkRecords) {
  // The one-byte bool travels as a full word.
  VelmGroups_TVelmGroupLink link;
  dirty(link);
  link.dest_id = {sau_Changed, {5}};
  link.max_calls.NewState = sau_Same;
  link.codec_profile_id.NewState = sau_Same;
  link.is_same_subnet = {sau_Changed, {true}};
  EXPECT_EQ(encode(&link, xdr_VelmGroups_TVelmGroupLink), words({1, 5, 0, 0, 1, 1}));

  // Enumerators travel as their values, not their positions.
  X_Isdn_TNumPlan plan;
  dirty(plan);
  plan.NewState = sau_Changed;
  plan.val_ = xNUM_PLAN_PRIVATE;
  // The private numbering plan is sent as 9 and the abbreviated type below as 6. A coding that
  // counted the enumerators from 0 would send smaller numbers, so these two cases must not be
  // replaced by ones where value and position agree.
  EXPECT_EQ(encode(&plan, xdr_X_Isdn_TNumPlan), words({1, 9}));
  X_Isdn_TNumType type;
  dirty(type);
  type.NewState = sau_Changed;
  type.val_ = xNUM_TYPE_ABBREVIATED;
  EXPECT_EQ(encode(&type, xdr_X_Isdn_TNumType), words({1, 6}));
  X_Isdn_TIsdnProfile_Param param;
  dirty(param);
  param.NewState = sau_Changed;
  param.dynamic_array = {0, nullptr};
  // A list changed to empty is 1, 0, while an unchanged list is 0 alone. The difference matters to
  // the receiver: the first replaces its list with nothing and the second leaves it as it is.
  EXPECT_EQ(encode(&param, xdr_X_Isdn_TIsdnProfile_Param), words({1, 0}));
  param.NewState = sau_Same;
  EXPECT_EQ(encode(&param, xdr_X_Isdn_TIsdnProfile_Param), words({0}));

  // An empty changed network list, everything else unchanged.
  Network_RTP_SBC_Config sbc;
  dirty(sbc);
  sbc.rtp_start_port.NewState = sau_Same;
  sbc.rtp_stop_port.NewState = sau_Same;
  sbc.networks.NewState = sau_Changed;
  sbc.networks.dynamic_array = {0, nullptr};
  sbc.networks_RtpMap.NewState = sau_Same;
  sbc.forceNAT.NewState = sau_Same;
  // Two unchanged ports, then the changed list as 1, 0, then two unchanged fields. The 0 in the
  // middle is a count and not a flag, which only the 1 before it reveals.
  EXPECT_EQ(encode(&sbc, xdr_Network_RTP_SBC_Config), words({0, 0, 1, 0, 0, 0}));

  // The numbers 4, 8 and 1 are outside the variables of their modules. When a module gains a
  // variable, its number here may become valid and has to be moved on.
  ExpectBadVariable<VelmGroups_Update_Arg>(4, xdr_VelmGroups_Update_Arg, "VelmGroups_Update_Arg");
  ExpectBadVariable<Isdn_Update_Arg>(8, xdr_Isdn_Update_Arg, "Isdn_Update_Arg");
  ExpectBadVariable<Network_Update_Arg>(1, xdr_Network_Update_Arg, "Network_Update_Arg");
}


TEST_F(Golden, CasStatesAndVariables) {
  // Empty changed arrays after the two texts.
  char idle[] = "IDLE";
  char pattern[] = "1001";
  Cas_TPtlState state;
  dirty(state);
  state.state_name = {sau_Changed, {idle}};
  state.line_pattern = {sau_Changed, {pattern}};
  state.sigEvents.NewState = sau_Changed;
  state.sigEvents.dynamic_array = {0, nullptr};
  state.ccEvents.NewState = sau_Changed;
  state.ccEvents.dynamic_array = {0, nullptr};
  state.stateTmr.NewState = sau_Changed;
  state.stateTmr.dynamic_array = {0, nullptr};
  // Both texts have four letters and need no fill, so each takes a flag, a count and one word. The
  // three lists are changed but empty, giving the pair 1, 0 three times.
  EXPECT_EQ(encode(&state, xdr_Cas_TPtlState), cat({words({1}), text("IDLE"), words({1}), text("1001"), words({1, 0, 1, 0, 1, 0})}));

  // Variable 17 is the last one: its arm; 18 is none.
  Cas_Update_Arg last;
  dirty(last);
  last.varID = static_cast<Cas_Instances>(17);
  last.FxoUsrPrfList_val.NewState = sau_Same;
  // The highest variable is sent as 17 with the flag of its unchanged value. Testing 17 and 18
  // together fixes the end of the list, so a forgotten last arm and a missing check would both be
  // noticed.
  EXPECT_EQ(encode(&last, xdr_Cas_Update_Arg), words({17, 0}));
  ExpectBadVariable<Cas_Update_Arg>(18, xdr_Cas_Update_Arg, "Cas_Update_Arg");

  X_Cas_TSigEvent event;
  dirty(event);
  event.NewState = static_cast<StateAfterUpdate>(2);
  std::string where;
  EXPECT_EQ(xdr_error([&] { encode(&event, xdr_X_Cas_TSigEvent); }, &where), "invalid_union");
  EXPECT_NE(where.find("X_Cas_TSigEvent"), std::string::npos) << where;
}

// File paths, listings and file-operation replies: every record in its wire order, the one bound
// (a listed file's name of at most 256 characters), the constructed values and the names.
TEST_F(Golden, FilePathsListingsAndReplies) {
  // IO_WAV 8, IO_NEW_WAV 12, IO_RPM 9, IO_LOG 10; AT_FILE_MANAGER 17.
  IPC_File_io::t_link_info link{};
  link.oldpath.type = static_cast<t_io_type>(8);
  // The name is a pointer to non-const char, so a literal needs the cast. That works because
  // encoding only reads the text and the record is not freed; a record that goes to a free
  // function must not hold a literal.
  link.oldpath.name = const_cast<char*>("a.wav");
  link.newpath.type = static_cast<t_io_type>(12);
  link.newpath.name = const_cast<char*>("b");
  EXPECT_EQ(encode(&link, IPC_File_io::xdr_t_link_info), cat({words({8}), text("a.wav"), words({12}), text("b")}));
  IPC_File_io::t_merge merge{};
  merge.type = static_cast<t_io_type>(10);
  merge.src1 = const_cast<char*>("x");
  merge.src2 = const_cast<char*>("yyyy");
  EXPECT_EQ(encode(&merge, IPC_File_io::xdr_t_merge), cat({words({10}), text("x"), text("yyyy"), words({0})}));
  IPC_File_io::t_path_async pa{};
  pa.id = -2;
  pa.app = static_cast<t_app_type>(17);
  pa.path.type = static_cast<t_io_type>(9);
  pa.path.name = const_cast<char*>("pkg");
  // The negative id -2 is sent as 0xFFFFFFFE, written M1 - 1. After it come the application 17 and
  // the path, whose type 9 stands directly before its name.
  EXPECT_EQ(encode(&pa, IPC_File_io::xdr_t_path_async), cat({words({M1 - 1, 17, 9}), text("pkg")}));
  t_rpm_stage_type st{};
  st.stage = static_cast<t_pack_stage>(2);
  st.type = static_cast<t_rpm_type>(5);
  EXPECT_EQ(encode(&st, xdr_t_rpm_stage_type), words({2, 5}));
  t_rpm_stage_files sf{};
  sf.stage = static_cast<t_pack_stage>(1);
  sf.fs = const_cast<char*>("fs");
  // The second word is the missing application text and the last is the missing kernel text. Null
  // texts keep their place, so the file-system text is still found between them.
  EXPECT_EQ(encode(&sf, xdr_t_rpm_stage_files), cat({words({1, 0}), text("fs"), words({0})}));

  IPC_File_io_Result::t_io_rsp io{};
  io.id = 4;
  io.ok = true;
  EXPECT_EQ(encode(&io, IPC_File_io_Result::xdr_t_io_rsp), words({4, 1}));
  IPC_File_io_Result::t_open_rsp open{};
  open.ok = true;
  open.cid = 5;
  open.node = 6;
  open.file.id = 7;
  open.file.hash = -8;
  EXPECT_EQ(encode(&open, IPC_File_io_Result::xdr_t_open_rsp), words({1, 5, 6, 7, M1 - 7}));
  IPC_File_io_Result::t_close_rsp close{};
  // The two replies have the same fields in the same order, so a byte copy carries all values
  // over. If either record gets a field of its own, this copy has to be replaced by assignments.
  std::memcpy(static_cast<void*>(&close), &open, sizeof close);  // the same fields
  EXPECT_EQ(encode(&close, IPC_File_io_Result::xdr_t_close_rsp), words({1, 5, 6, 7, M1 - 7}));
  IPC_File_io_Result::t_copy_rsp copy{};
  copy.cid = 3;
  EXPECT_EQ(encode(&copy, IPC_File_io_Result::xdr_t_copy_rsp), words({0, 3}));

  IPC_File_Info::t_file_name_res res{};
  res.result = IPC_File_Info::FILE_NOT_FOUND;
  res.name = const_cast<char*>("n");
  EXPECT_EQ(encode(&res, IPC_File_Info::xdr_t_file_name_res), cat({words({1}), text("n")}));
  IPC_File_Info::t_file_id fid{};
  fid.id = 0x100000002LL;
  // A 64-bit id takes two words with the high half first: 0x100000002 becomes 1 and 2. The size of
  // the listed file below is treated the same way and gives 3 and 4.
  EXPECT_EQ(encode(&fid, IPC_File_Info::xdr_t_file_id), words({1, 2}));

  // A listed file's name: 256 characters are coded, 257 are refused.
  std::string name(256, 'f');
  IPC_File_List_io::TFileDescr file{};
  file.Name = name.data();
  file.Size = 0x300000004LL;
  IPC_File_List_io::TFileListRsp list{};
  list.Result = IPC_File_List_io::FLR_OK;
  list.Files.len = 1;
  list.Files.val = &file;
  // The answer is the result 0, the count 1, the name and the size in two words. 256 is a multiple
  // of four, so no fill stands between the name and the size.
  EXPECT_EQ(encode(&list, IPC_File_List_io::xdr_TFileListRsp), cat({words({0, 1}), text(name), words({3, 4})}));
  std::string too_long(257, 'f');
  file.Name = too_long.data();
  EXPECT_EQ(xdr_error([&] { encode(&list, IPC_File_List_io::xdr_TFileListRsp); }), "invalid_size");

  // A directory's name has no bound; its nested list keeps its own result.
  const std::string dir(300, 'd');
  // The first directory has the 300-letter name, the result 1 and no files; the second is e with
  // result 0 and one file g of size 9. The failed directory must not affect the one after it,
  // which is why it is placed first.
  const Bytes dirs = cat({words({1, 2}), text(dir), words({1, 0}), text("e"), words({0, 1}), text("g"), words({0, 9})});
  IPC_File_List_io::TDirFileListRsp got;
  // The construction gives the decoder a null array, so it allocates one. Leaving it out would
  // offer the random bytes in got as a block that the caller supplies.
  IPC_File_List_io::TDirFileListRsp_Construct(&got);
  decode(dirs, &got, IPC_File_List_io::xdr_TDirFileListRsp);
  ASSERT_EQ(V(got.DirFiles.len), 2u);
  EXPECT_EQ(std::string(got.DirFiles.val[0].DirName), dir);
  EXPECT_EQ(V(got.DirFiles.val[0].Files.Result), IPC_File_List_io::FLR_BAD_PATH);
  EXPECT_EQ(V(got.DirFiles.val[0].Files.Files.len), 0u);
  EXPECT_EQ(V(got.DirFiles.val[1].Files.Files.len), 1u);
  EXPECT_STREQ(got.DirFiles.val[1].Files.Files.val[0].Name, "g");
  EXPECT_EQ(V(got.DirFiles.val[1].Files.Files.val[0].Size), 9);
  EXPECT_EQ(encode(&got, IPC_File_List_io::xdr_TDirFileListRsp), dirs);
  // Freeing releases the names, the nested lists and the array (the leak check sees a miss).
  IPC_File_List_io::TDirFileListRsp_Free(&got);
  // The free clears pointers but leaves plain values such as ok alone. A freed answer can
  // therefore still read as successful, and only its pointers show that nothing is left in it.
  EXPECT_TRUE(V(got.ok));
  EXPECT_EQ(V(got.DirFiles.val), nullptr);

  // Constructed: texts null, arrays empty, the listing's result FLR_UNDEFINED; nothing else set.
  IPC_File_io::t_link_info cl;
  dirty(cl);
  IPC_File_io::t_link_info_Construct(&cl);
  EXPECT_EQ(V(cl.oldpath.name), nullptr);
  EXPECT_EQ(V(cl.newpath.name), nullptr);
  // 0x5C5C5C5C is the filling written by dirty. Finding it after construction proves that the
  // field was not touched, so callers must set the type themselves before they send the record.
  EXPECT_EQ(V(cl.oldpath.type), static_cast<t_io_type>(0x5C5C5C5C));
  IPC_File_io::t_merge cm;
  dirty(cm);
  IPC_File_io::t_merge_Construct(&cm);
  EXPECT_EQ(V(cm.src1), nullptr);
  EXPECT_EQ(V(cm.src2), nullptr);
  EXPECT_EQ(V(cm.dst), nullptr);
  IPC_File_io::t_path_async cp;
  dirty(cp);
  IPC_File_io::t_path_async_Construct(&cp);
  EXPECT_EQ(V(cp.path.name), nullptr);
  EXPECT_EQ(V(cp.id), 0x5C5C5C5C);
  IPC_File_List_io::t_string_array ca;
  dirty(ca);
  IPC_File_List_io::t_string_array_Construct(&ca);
  EXPECT_EQ(V(ca.array.len), 0u);
  EXPECT_EQ(V(ca.array.val), nullptr);
  IPC_File_List_io::TDirFileListRsp cd;
  dirty(cd);
  IPC_File_List_io::TDirFileListRsp_Construct(&cd);
  EXPECT_EQ(V(cd.DirFiles.len), 0u);
  t_rpm_stage_files cf;
  dirty(cf);
  t_rpm_stage_files_Construct(&cf);
  EXPECT_EQ(V(cf.app), nullptr);
  EXPECT_EQ(V(cf.fs), nullptr);
  EXPECT_EQ(V(cf.kernel), nullptr);
  IPC_File_Info::t_file_name_res cr;
  dirty(cr);
  IPC_File_Info::t_file_name_res_Construct(&cr);
  EXPECT_EQ(V(cr.name), nullptr);

  const char* names[] = {"FLR_OK", "FLR_BAD_PATH", "FLR_NO_RIGHTS", "FLR_INTERNAL_ERROR", "FLR_UNDEFINED"};
  // The position in the array is the value of the enumerator, so the loop checks the order as well
  // as the texts. A name inserted in the middle of the enumeration would shift all later ones and
  // fail here.
  for (int v = 0; v < 5; ++v)
    EXPECT_STREQ(IPC_File_List_io::__E2S_EFLResultCode(static_cast<IPC_File_List_io::EFLResultCode>(v)), names[v]);
}

// Group and node status: the enumerations' names (0 is the local member id, never the invalid
// one), the constructed values, a member's wire order with its name bound and address check,
// the notification records with their fixed name, and the group status freed whole.
TEST_F(Golden, GroupAndNodeStatusRecords) {
  struct Name {
    std::int32_t value;
    const char* text;
  };
  // These values are not consecutive, so each is paired with its text. -3 and 1 lie next to named
  // values and have no name, which rules out a lookup that just tests for a range.
  const Name muids[] = {{0, "VELMN_LOCAL_MUID"}, {-1, "VELMN_MASTER_MUID"}, {-2, "VELMN_BROADCAST_MUID"},
                        {-10, "VELMN_INQUIRE_MUID"}, {-3, "<Unknown:TVelmN_MUID_SpecValue>"},
                        {1, "<Unknown:TVelmN_MUID_SpecValue>"}};
  for (const Name& n : muids)
    EXPECT_STREQ(__E2S_TVelmN_MUID_SpecValue(static_cast<TVelmN_MUID_SpecValue>(n.value)), n.text) << n.value;
  // The extra entry at the end is the text for the first value past the enumeration. The loop
  // bound is therefore one more than the number of names, here 7 for six names, and both have to
  // grow together.
  const char* conn[] = {"VELMN_CONNECTION_OK", "VELMN_NO_CONNECTION", "VELMN_AUTH_FAILURE", "VELMN_AUTH_FAILURE_NAME",
                        "VELMN_AUTH_FAILURE_GROUP", "VELMN_AUTH_FAILURE_PASSWORD", "<Unknown:TVelmN_ConnectionStatus>"};
  for (int v = 0; v < 7; ++v) EXPECT_STREQ(__E2S_TVelmN_ConnectionStatus(static_cast<TVelmN_ConnectionStatus>(v)), conn[v]);
  const char* sync[] = {"VELMGRP_SYNCH_OK", "VELMGRP_SYNCH_PROGRESS", "VELMGRP_SYNCH_WARNINGS", "VELMGRP_SYNCH_FATALS",
                        "VELMGRP_SYNCH_INCOMPATIBLE", "VELMGRP_SYNCH_OUTOFTIMESYNC", "VELMGRP_NO_SYNCH",
                        "<Unknown:TVelmGroupSynchStatus>"};
  for (int v = 0; v < 8; ++v) EXPECT_STREQ(__E2S_TVelmGroupSynchStatus(static_cast<TVelmGroupSynchStatus>(v)), sync[v]);
  const char* result[] = {"eVelmNSR_OK", "eVelmNSR_Failure", "<Unknown:eVelmN_SyncResult>"};
  for (int v = 0; v < 3; ++v) EXPECT_STREQ(__E2S_eVelmN_SyncResult(static_cast<eVelmN_SyncResult>(v)), result[v]);
  const char* role[] = {"VELM_GRP_NOT_MEMBER", "VELM_GRP_MASTER", "VELM_GRP_SLAVE", "<Unknown:TVelm_GroupRole>"};
  for (int v = 0; v < 4; ++v) EXPECT_STREQ(__E2S_TVelm_GroupRole(static_cast<TVelm_GroupRole>(v)), role[v]);
  const char* upgrade[] = {"UT_UPLOAD_AND_UPGRADE", "UT_UPLOAD_DEFERRED", "UT_UPGRADE_DEFERRED", "<Unknown:UpgradeType>"};
  for (int v = 0; v < 4; ++v) EXPECT_STREQ(__E2S_UpgradeType(static_cast<UpgradeType>(v)), upgrade[v]);
  // A negative value must also give the unknown text. A lookup that compared only with the upper
  // end would read in front of its table of names.
  EXPECT_STREQ(__E2S_UpgradeType(static_cast<UpgradeType>(-1)), "<Unknown:UpgradeType>");

  // Constructed: no connection and no synchronisation (1 and 6), member 0; texts null, arrays
  // empty, the address without a version; the rest as the memory held.
  TVelmN_NTF_NodeStatus ns;
  dirty(ns);
  TVelmN_NTF_NodeStatus_Construct(&ns);
  // No connection is 1 and no synchronisation is 6, because 0 means a working state in both
  // enumerations. Leaving the fields at zero would report a node as connected before anything is
  // known about it.
  EXPECT_EQ(encode(&ns, xdr_TVelmN_NTF_NodeStatus), words({1, 6}));
  VelmN_Node node;
  dirty(node);
  VelmN_Node_Construct(&node);
  EXPECT_EQ(encode(&node, xdr_VelmN_Node), words({0}));
  TVelmGroupMemberStatus cm;
  dirty(cm);
  TVelmGroupMemberStatus_Construct(&cm);
  EXPECT_EQ(V(cm.name), nullptr);
  EXPECT_EQ(V(cm.addr.version), 0);
  EXPECT_EQ(V(cm.rpm.len), 0u);
  // The member id and the clock keep their filling, while the name, the address version and the
  // package list are set. The constructor only makes the record fit to be decoded into or freed,
  // not to be sent.
  EXPECT_EQ(V(cm.member_id), 0x5C5C5C5Cu);
  EXPECT_EQ(V(cm.clock), 0x5C5C5C5Cu);
  TVelmGroupStatus cg;
  dirty(cg);
  TVelmGroupStatus_Construct(&cg);
  EXPECT_EQ(V(cg.member_status.len), 0u);
  EXPECT_EQ(V(cg.my_id), 0x5C5C5C5C);
  t_rpm_descr cd;
  dirty(cd);
  t_rpm_descr_Construct(&cd);
  EXPECT_EQ(V(cd.ver), nullptr);
  EXPECT_EQ(V(cd.filename), nullptr);

  // One member: identity, name, address, time-out, states, model (VELM_LARK 3), packages, clock,
  // daylight-saving flag and offset, in that order.
  t_rpm_package pkg{};
  pkg.type = static_cast<t_rpm_type>(1);
  pkg.version = const_cast<char*>("1.2");
  std::string name = "m2";
  TVelmGroupMemberStatus m{};
  m.member_id = 7;
  m.name = name.data();
  m.addr.version = 4;
  m.addr.ip4 = 0x0A000001u;
  m.disconnect_timeout = -1;
  m.conn_status = VELMN_AUTH_FAILURE;
  m.synch_status = VELMGRP_SYNCH_FATALS;
  m.sys_type = static_cast<t_system_type>(3);
  m.rpm.len = 1;
  m.rpm.val = &pkg;
  m.clock = 0x12345678u;
  m.isdst = true;
  m.gmtoff = -3600;
  // After the name, the second group is the address version 4, the address, the time-out -1, the
  // connection state 2, the synchronisation state 3, the system type 3, one package and its type
  // 1. The states and types are adjacent small numbers, so their order needs care when a field is
  // added.
  const Bytes member = cat({words({7}), text("m2"), words({4, 0x0A000001u, M1, 2, 3, 3, 1, 1}), text("1.2"),
                            words({0x12345678u, 1, static_cast<std::uint32_t>(-3600)})});
  EXPECT_EQ(encode(&m, xdr_TVelmGroupMemberStatus), member);
  // Assigning a longer text may move the string's buffer, so m.name is set again after each
  // assignment. 32 characters pass and 33 are refused.
  name.assign(32, 'n');
  m.name = name.data();
  EXPECT_EQ(xdr_error([&] { encode(&m, xdr_TVelmGroupMemberStatus); }), "");
  name.assign(33, 'n');
  m.name = name.data();
  EXPECT_EQ(xdr_error([&] { encode(&m, xdr_TVelmGroupMemberStatus); }), "invalid_size");
  name = "m2";
  m.name = name.data();
  // 5 is no known address version. The error comes from the address inside the member, so it must
  // name t_ip_address and not the member record.
  m.addr.version = 5;
  std::string where;
  EXPECT_EQ(xdr_error([&] { encode(&m, xdr_TVelmGroupMemberStatus); }, &where), "invalid_union");
  EXPECT_NE(where.find("t_ip_address"), std::string::npos) << where;
  // The version is put back because the same member is sent again as part of the group below.
  m.addr.version = 4;

  TVelmGroupStatus g{};
  g.my_role = VELM_GRP_MASTER;
  g.my_id = 3;
  g.member_status.len = 1;
  g.member_status.val = &m;
  g.group_update_count = 9;
  const Bytes group = cat({words({1, 3, 1}), member, words({9})});
  EXPECT_EQ(encode(&g, xdr_TVelmGroupStatus), group);
  // Decoded and freed: every member's name and packages, then the member array.
  const Bytes two = cat({words({2, M1, 2}), member, member, words({0})});
  TVelmGroupStatus back;
  TVelmGroupStatus_Construct(&back);
  decode(two, &back, xdr_TVelmGroupStatus);
  ASSERT_EQ(V(back.member_status.len), 2u);
  // The last fields of the second member are checked because they are reached only if everything
  // before them, including both nested package lists, was read at the right length.
  EXPECT_STREQ(back.member_status.val[1].rpm.val[0].version, "1.2");
  EXPECT_EQ(V(back.member_status.val[1].gmtoff), -3600);
  TVelmGroupStatus_Free(&back);
  EXPECT_EQ(V(back.member_status.val), nullptr);

  t_rpm_descr d{};
  d.type = static_cast<t_rpm_type>(2);
  d.ver = const_cast<char*>("v");
  EXPECT_EQ(encode(&d, xdr_t_rpm_descr), cat({words({2}), text("v"), words({0})}));

  // The notification records: the member's name is a fixed text of 32 bytes (31 characters
  // travel at most).
  TVelmN_NTF_MemberStatus ms{};
  ms.member.node.member_ = 5;
  std::memcpy(ms.member._name, "n1", 3);
  ms.status.conn = VELMN_CONNECTION_OK;
  ms.status.sync = VELMGRP_SYNCH_PROGRESS;
  ms.net.master_node.member_ = VELMN_MASTER_MUID;
  ms.net.my_node.member_ = 5;
  // The id 5 and the two-letter name are followed by the last field of the description, 0. Then
  // come the connection 0, the synchronisation 1, the master node -1 and the own node 5.
  EXPECT_EQ(encode(&ms, xdr_TVelmN_NTF_MemberStatus),
            cat({words({5, 2}), Bytes{'n', '1', 0, 0}, words({0, 0, 1, M1, 5})}));
  std::memset(ms.member._name, 'x', sizeof ms.member._name);
  // The name buffer has 32 bytes and no terminator, so it is cut to 31 characters. One byte of
  // fill completes the last word before the closing field.
  EXPECT_EQ(encode(&ms.member, xdr_TVelmN_NTF_MemberDescr), cat({words({5}), text(std::string(31, 'x')), words({0})}));
}

// The UI-test records: small numbers travel as whole words (8- and 16-bit unsigned ones
// zero-extended, the 16-bit instance sign-extended), each text has its own bound, the
// constructor sets only the texts, and freeing a decoded command leaves its window id.
TEST_F(Golden, UiTestRecords) {
  std::string user = "user";
  IPC_UTC::t_lreg reg{};
  reg.reg_app = 35;
  reg.reg_address = 0x7F000001u;
  // The values are chosen so that a wrong widening shows. The port 40000 would turn negative if
  // its 16 bits were extended with a sign, while the instance -1 must become M1 and not 65535.
  reg.reg_port = 40000;
  reg.reg_pid = 1234;
  reg.reg_instance = -1;
  reg.reg_active = true;
  reg.reg_mode = 2;
  reg.reg_description = user.data();
  EXPECT_EQ(encode(&reg, IPC_UTC::xdr_t_lreg),
            cat({words({35, 0x7F000001u, 40000, 1234, M1, 1, 2}), text("user"), words({0})}));
  struct Bound {
    const char* name;
    // set stores a text in one field of a captured record and code encodes that same record.
    // Keeping the two apart lets a single loop try different lengths on fields of unrelated types.
    std::function<void(char*)> set;
    std::function<Bytes()> code;
    std::size_t max;
  };
  IPC_UTC::t_lrec rec{};
  IPC_UTC::t_lrec1 rec1{};
  IPC_UTC::t_UTC_stat stat{};
  IPC_UTC2UI::cparm parm{};
  // The lambdas refer to the records by reference, so all records must be declared before the
  // table and outlive the loop. Two entries share reg, which works because each iteration clears
  // its field before the next one starts.
  const Bound bounds[] = {
      {"reg_description", [&](char* t) { reg.reg_description = t; }, [&] { return encode(&reg, IPC_UTC::xdr_t_lreg); }, 128},
      {"reg_user_name", [&](char* t) { reg.reg_user_name = t; }, [&] { return encode(&reg, IPC_UTC::xdr_t_lreg); }, 48},
      {"rec_text", [&](char* t) { rec.rec_text = t; }, [&] { return encode(&rec, IPC_UTC::xdr_t_lrec); }, 4096},
      {"rec1 rec_text", [&](char* t) { rec1.rec_text = t; }, [&] { return encode(&rec1, IPC_UTC::xdr_t_lrec1); }, 4096},
      {"stat_text", [&](char* t) { stat.stat_text = t; }, [&] { return encode(&stat, IPC_UTC::xdr_t_UTC_stat); }, 16},
      {"cparm name", [&](char* t) { parm.name = t; }, [&] { return encode(&parm, IPC_UTC2UI::xdr_cparm); }, 128},
  };
  for (const Bound& b : bounds) {
    // The texts belong to one pass of the loop. The field is set to null at the end of the pass,
    // as the record would otherwise point to a destroyed string when it is used again below.
    std::string at(b.max, 'a'), over(b.max + 1, 'a');
    b.set(at.data());
    EXPECT_EQ(xdr_error([&] { b.code(); }), "") << b.name;
    b.set(over.data());
    EXPECT_EQ(xdr_error([&] { b.code(); }), "invalid_size") << b.name;
    b.set(nullptr);
  }
  // No bound on the command's two parameters.
  std::string long_text(5000, 'p');
  parm.wid = -1;
  parm.p2 = long_text.data();
  // The 5000 characters pass here, although the name of the same record is limited to 128. The
  // words before them are the window -1 and the missing name, and the 0 after them is the third
  // parameter.
  EXPECT_EQ(encode(&parm, IPC_UTC2UI::xdr_cparm), cat({words({M1, 0}), text(long_text), words({0})}));
  parm.p2 = nullptr;

  rec.rec_type = 0xFF;
  rec.rec_subtype = 1;
  rec.rec_code = 0xFFFF;
  rec.rec_value = 7;
  rec.rec_text = const_cast<char*>("t");
  // The highest 8-bit and 16-bit values must come out as 255 and 65535. Sign extension would turn
  // either of them into M1.
  EXPECT_EQ(encode(&rec, IPC_UTC::xdr_t_lrec), cat({words({255, 1, 65535, 7}), text("t")}));
  rec1.rec_type = 2;
  rec1.rec_code = 3;
  rec1.rec_subcode = 0x8000;
  rec1.rec_value = M1;
  EXPECT_EQ(encode(&rec1, IPC_UTC::xdr_t_lrec1), words({2, 3, 0x8000, M1, 0}));

  IPC_UTC::t_lreg cr;
  dirty(cr);
  IPC_UTC::t_lreg_Construct(&cr);
  EXPECT_EQ(V(cr.reg_description), nullptr);
  EXPECT_EQ(V(cr.reg_user_name), nullptr);
  EXPECT_EQ(V(cr.reg_pid), 0x5C5C5C5Cu);
  IPC_UTC::t_lrec cl;
  dirty(cl);
  IPC_UTC::t_lrec_Construct(&cl);
  EXPECT_EQ(V(cl.rec_text), nullptr);
  IPC_UTC2UI::cparm back;
  // The record is filled, constructed and then decoded into. Without the construction the decoder
  // would find the filling in the three text pointers and could take it for memory supplied by the
  // caller.
  dirty(back);
  IPC_UTC2UI::cparm_Construct(&back);
  EXPECT_EQ(V(back.name), nullptr);
  EXPECT_EQ(V(back.p2), nullptr);
  EXPECT_EQ(V(back.p3), nullptr);
  EXPECT_EQ(V(back.wid), 0x5C5C5C5C);
  decode(cat({words({9}), text("Button1"), text("x"), text("yz")}), &back, IPC_UTC2UI::xdr_cparm);
  EXPECT_STREQ(back.p3, "yz");
  IPC_UTC2UI::cparm_Free(&back);
  EXPECT_EQ(V(back.wid), 9);
  EXPECT_EQ(V(back.name), nullptr);
  EXPECT_EQ(V(back.p2), nullptr);
  EXPECT_EQ(V(back.p3), nullptr);
}

// Data-manager answers: a request id and a response in wire order, the ends of the error names,
// the request source's names both ways, frees that own nothing.
TEST_F(Golden, DataManagerResponses) {
  DBResponse r{};
  r.RequestID.tid.idx = 0xFFFF;
  r.RequestID.tid.hash = 2;
  r.RequestID.src = DTS_UI;
  r.Type = static_cast<UpdateType>(2);  // utDelete
  r.Reason = static_cast<DBError>(-14);  // DeviceNotFound
  // The request id is three words: the index 0xFFFF, the hash 2 and the source 3. The update type
  // 2 and the error -14 follow, the error with its sign.
  EXPECT_EQ(encode(&r, xdr_DBResponse), words({0xFFFF, 2, 3, 2, static_cast<std::uint32_t>(-14)}));
  DBN_BS_Request b{};
  b.RequestID = r.RequestID;
  EXPECT_EQ(encode(&b, xdr_DBN_BS_Request), words({0xFFFF, 2, 3}));
  const DBResponse kept = r;
  DBResponse_Free(&r);
  EXPECT_EQ(std::memcmp(&kept, &r, sizeof r), 0);
  // A clone is a block from XRPC_Alloc and is released as a whole, while DBResponse_Free above
  // only deals with the contents of a record someone else holds. The original is a local variable
  // and must not be passed to the clone's free.
  auto* clone = static_cast<DBResponse*>(XRPC_Alloc(sizeof(DBResponse)));
  std::memcpy(static_cast<void*>(clone), &kept, sizeof kept);
  DBResponse_Free_Clone(clone);  // the block goes back (the leak check sees a miss)

  // The error numbers run downwards from 0. Checking -46 and -47 at one end and 0 and 1 at the
  // other fixes both limits, and the names in between catch a shift in the numbering.
  const std::pair<std::int32_t, const char*> errors[] = {
      {0, "OK_DB"}, {-1, "UnknownDBError"}, {-26, "TrOwerflow"}, {-45, "InvalidRequest"},
      {-46, "MAX_DBERROR_ID"}, {-47, "<Unknown:DBError>"}, {1, "<Unknown:DBError>"}};
  for (const auto& [v, name] : errors) EXPECT_STREQ(__E2S_DBError(static_cast<DBError>(v)), name) << v;
  const char* srcs[] = {"DTS_Invalid", "DTS_Sip", "DTS_Client", "DTS_UI", "<Unknown:DBN_TID_Src>"};
  for (int v = 0; v < 5; ++v) EXPECT_STREQ(__E2S_DBN_TID_Src(static_cast<DBN_TID_Src>(v)), srcs[v]);
  DBN_TID_Src src = DTS_Sip;
  EXPECT_TRUE(S2E_DBN_TID_Src("DTS_UI", &src));
  EXPECT_EQ(src, DTS_UI);
  src = DTS_Sip;
  EXPECT_FALSE(S2E_DBN_TID_Src("dts_ui", &src));
  EXPECT_EQ(src, DTS_Sip);
}

// The LED records: constructed patterns are all LED_PAT_TOTAL (20) with null texts, a pattern
// beyond the enumeration codes unchanged, a setting codes its LED then its pattern text.
TEST_F(Golden, LedRecords) {
  TLED_LEDs_Status st;
  dirty(st);
  TLED_LEDs_Status_Construct(&st);
  // The unset pattern is 20 and not 0, because 0 could stand for a real pattern. The three
  // patterns come first and the three missing texts after them.
  EXPECT_EQ(encode(&st, xdr_TLED_LEDs_Status), words({20, 20, 20, 0, 0, 0}));
  TLED_LEDs_Pattern pat;
  dirty(pat);
  TLED_LEDs_Pattern_Construct(&pat);
  pat.Load = static_cast<TLED_Pattern>(21);
  pat.Status = static_cast<TLED_Pattern>(12);  // LED_PAT_RRRR
  // Power keeps the constructed 20, and the 21 is sent although the enumeration ends before it.
  // The coding treats the pattern as a plain number, so a receiver has to check the range itself.
  EXPECT_EQ(encode(&pat, xdr_TLED_LEDs_Pattern), words({20, 21, 12}));
  TLED_LEDs_Description desc;
  dirty(desc);
  TLED_LEDs_Description_Construct(&desc);
  EXPECT_EQ(V(desc.szPower), nullptr);
  EXPECT_EQ(V(desc.szLoad), nullptr);
  EXPECT_EQ(V(desc.szStatus), nullptr);
  TLED_Setting set;
  dirty(set);
  TLED_Setting_Construct(&set);
  EXPECT_EQ(V(set.Pattern), nullptr);
  EXPECT_EQ(V(set.LED), static_cast<TLED_LEDType>(0x5C5C5C5C));
  set.LED = static_cast<TLED_LEDType>(2);  // LED_STATUS
  std::string text_of(300, 'G');
  set.Pattern = text_of.data();
  EXPECT_EQ(encode(&set, xdr_TLED_Setting), cat({words({2}), text(text_of)}));
  // Decoded descriptions are released by the record's free (the leak check sees a miss).
  decode(cat({words({1, 9, 19}), text("power on"), text(""), text("red")}), &st, xdr_TLED_LEDs_Status);
  EXPECT_EQ(V(st.pattern.Status), static_cast<TLED_Pattern>(19));
  EXPECT_STREQ(st.description.szPower, "power on");
  EXPECT_STREQ(st.description.szLoad, "");
  TLED_LEDs_Status_Free(&st);
  EXPECT_EQ(V(st.description.szPower), nullptr);
  EXPECT_EQ(V(st.description.szStatus), nullptr);
}

// File transfer and package records: wire order, byte blocks with their count and fill, the two
// package lists coded alike, the constructor's nulls, a copy freed of its two names only.
TEST_F(Golden, FileTransferAndPackageRecords) {
  namespace FT = IPC_File_Transfer_io;
  // IO_AA_USER 5, IO_RPM 9; AT_STREAMER 18.
  FT::t_open open{};
  open.read = true;
  open.binary = false;
  open.path.type = static_cast<t_io_type>(5);
  open.path.name = const_cast<char*>("menu.wav");
  const Bytes open_bytes = cat({words({1, 0, 5}), text("menu.wav")});
  EXPECT_EQ(encode(&open, FT::xdr_t_open), open_bytes);
  FT::t_open_async oa{};
  oa.open = open;
  oa.app = static_cast<t_app_type>(18);
  oa.node = -1;
  oa.udp = true;
  oa.cid = 77;
  // The asynchronous request begins with exactly the bytes of the plain one and adds the
  // application 18, the node -1, the udp flag 1 and the id 77. A change to the plain request
  // therefore moves these fields too.
  EXPECT_EQ(encode(&oa, FT::xdr_t_open_async), cat({open_bytes, words({18, M1, 1, 77})}));
  FT::t_close_async ca{};
  ca.file.id = 3;
  ca.file.hash = 4;
  ca.app = static_cast<t_app_type>(17);
  ca.cid = 5;
  // The file is 3, 4 and the application 17. The node and the udp flag were left at zero and are
  // still sent, so the id 5 is the sixth word.
  EXPECT_EQ(encode(&ca, FT::xdr_t_close_async), words({3, 4, 17, 0, 0, 5}));
  FT::t_file_id_descr fid{};
  fid.app = static_cast<t_app_type>(17);
  fid.id = -2;
  // The id is 64 bits wide. -2 extends into the high half, so M1 comes first and M1 - 1 second; a
  // 32-bit field would have given a single word after the application.
  EXPECT_EQ(encode(&fid, FT::xdr_t_file_id_descr), words({17, M1, M1 - 1}));
  FT::t_file_size fs{};
  fs.file.id = 1;
  fs.file.hash = 2;
  fs.size = 65536;
  EXPECT_EQ(encode(&fs, FT::xdr_t_file_size), words({1, 2, 65536}));
  FT::t_open_result orr{};
  orr.ok = true;
  orr.file.id = 9;
  orr.file.hash = M1;
  EXPECT_EQ(encode(&orr, FT::xdr_t_open_result), words({1, 9, M1}));
  FT::t_length len{};
  len.length = 12;
  EXPECT_EQ(encode(&len, FT::xdr_t_length), words({0, 12}));

  // Byte blocks: the count, the bytes, zero fill; an empty block is its count word alone.
  unsigned char five[5] = {1, 2, 3, 4, 5};
  FT::t_send_block sb{};
  sb.file.id = 6;
  sb.file.hash = 7;
  EXPECT_EQ(encode(&sb, FT::xdr_t_send_block), words({6, 7, 0}));
  sb.data.len = 5;
  sb.data.val = five;
  // Five bytes need three of fill to reach eight, while the four bytes in the next case need none.
  // The count gives the real length, so the fill is not taken for data.
  EXPECT_EQ(encode(&sb, FT::xdr_t_send_block), cat({words({6, 7, 5}), Bytes{1, 2, 3, 4, 5, 0, 0, 0}}));
  FT::t_recv_block rb{};
  rb.ok = true;
  rb.data.len = 4;
  rb.data.val = five;
  // The block points to an array of five bytes but has the length 4, and the fifth byte must not
  // be sent. The length alone decides, as there is no terminator in binary data.
  EXPECT_EQ(encode(&rb, FT::xdr_t_recv_block), cat({words({1, 4}), Bytes{1, 2, 3, 4}}));
  FT::t_write w{};
  w.path.type = static_cast<t_io_type>(5);
  w.data.len = 1;
  w.data.val = five;
  EXPECT_EQ(encode(&w, FT::xdr_t_write), cat({words({5, 0, 1}), Bytes{1, 0, 0, 0}}));
  FT::t_write_rpm wr{};
  EXPECT_EQ(encode(&wr, FT::xdr_t_write_rpm), words({0}));
  FT::t_read_data rd{};
  EXPECT_EQ(encode(&rd, FT::xdr_t_read_data), words({0, 0}));

  FT::t_rollback_info rbi{};
  rbi.ver = const_cast<char*>("7.1");
  rbi.rollback_possible = true;
  EXPECT_EQ(encode(&rbi, FT::xdr_t_rollback_info), cat({text("7.1"), words({1})}));
  FT::t_rpm_ver ver{};
  ver.ok = true;
  ver.data.version = const_cast<char*>("12.0.3");
  EXPECT_EQ(encode(&ver, FT::xdr_t_rpm_ver), cat({words({1}), text("12.0.3")}));
  t_rpm_package pk[2] = {};
  pk[0].type = static_cast<t_rpm_type>(1);
  pk[0].version = const_cast<char*>("a");
  pk[1].type = static_cast<t_rpm_type>(4);
  // The success flag 1 and the count 2 are followed by type 1 with its version a and type 4
  // without one. The same bytes are expected from both list records, so a change to one of them
  // has to be made to the other.
  const Bytes packages = cat({words({1, 2, 1}), text("a"), words({4, 0})});
  FT::t_rpm_ver_array va{};
  va.ok = true;
  va.array.len = 2;
  va.array.val = pk;
  EXPECT_EQ(encode(&va, FT::xdr_t_rpm_ver_array), packages);
  FT::t_rpm_dep_array da{};
  da.ok = true;
  da.array.len = 2;
  da.array.val = pk;
  EXPECT_EQ(encode(&da, FT::xdr_t_rpm_dep_array), packages);
  FT::t_rpm_item item{};
  item.type = static_cast<t_rpm_type>(2);
  item.path.type = static_cast<t_io_type>(9);
  item.path.name = const_cast<char*>("x.rpm");
  FT::t_rpm_array ra{};
  ra.items.len = 1;
  ra.items.val = &item;
  EXPECT_EQ(encode(&ra, FT::xdr_t_rpm_array), cat({words({1, 2, 9}), text("x.rpm")}));

  FT::t_copy copy{};
  copy.cid = 4;
  copy.binary = true;
  copy.to.type = static_cast<t_io_type>(8);
  copy.to.name = const_cast<char*>("to");
  copy.from.muid = -1;
  copy.from.path.type = static_cast<t_io_type>(12);
  copy.from.path.name = const_cast<char*>("from");
  // The id, the binary flag and the target path come first. The source follows with its node -1
  // before its own path, which is why the two paths are not coded alike.
  const Bytes copy_bytes = cat({words({4, 1, 8}), text("to"), words({M1, 12}), text("from")});
  EXPECT_EQ(encode(&copy, FT::xdr_t_copy), copy_bytes);
  FT::t_open_grp og{};
  og.read = true;
  og.muid = -2;
  og.path.type = static_cast<t_io_type>(8);
  EXPECT_EQ(encode(&og, FT::xdr_t_open_grp), words({1, 0, M1 - 1, 8, 0}));

  // Construct: names, versions, blocks and arrays empty; flags, ids and kinds untouched.
  FT::t_copy cc;
  dirty(cc);
  FT::t_copy_Construct(&cc);
  EXPECT_EQ(V(cc.to.name), nullptr);
  EXPECT_EQ(V(cc.from.path.name), nullptr);
  // The id still holds the filling, so a caller who forgets to set it sends an arbitrary number.
  // Only what a free would follow, pointers and lengths, is given a value.
  EXPECT_EQ(V(cc.cid), 0x5C5C5C5C);
  EXPECT_EQ(V(cc.from.muid), 0x5C5C5C5C);
  FT::t_open_async coa;
  dirty(coa);
  FT::t_open_async_Construct(&coa);
  EXPECT_EQ(V(coa.open.path.name), nullptr);
  EXPECT_EQ(V(coa.cid), 0x5C5C5C5C);
  FT::t_rpm_ver cv;
  dirty(cv);
  FT::t_rpm_ver_Construct(&cv);
  EXPECT_EQ(V(cv.data.version), nullptr);
  FT::t_send_block cs;
  dirty(cs);
  FT::t_send_block_Construct(&cs);
  EXPECT_EQ(V(cs.data.len), 0u);
  EXPECT_EQ(V(cs.data.val), nullptr);
  EXPECT_EQ(V(cs.file.hash), 0x5C5C5C5C);
  FT::t_rpm_array cr;
  dirty(cr);
  FT::t_rpm_array_Construct(&cr);
  EXPECT_EQ(V(cr.items.len), 0u);
  FT::t_rollback_info cb;
  dirty(cb);
  FT::t_rollback_info_Construct(&cb);
  EXPECT_EQ(V(cb.ver), nullptr);

  // A decoded copy freed: its two names go, the numbers stay.
  decode(copy_bytes, &cc, FT::xdr_t_copy);
  EXPECT_STREQ(cc.from.path.name, "from");
  FT::t_copy_Free(&cc);
  EXPECT_EQ(V(cc.to.name), nullptr);
  EXPECT_EQ(V(cc.from.path.name), nullptr);
  EXPECT_EQ(V(cc.cid), 4);
  EXPECT_EQ(V(cc.from.muid), -1);
  EXPECT_TRUE(V(cc.binary));
}

// Program-update and appliance-update records: the system information decoded from an empty
// text, the interface list nested two deep and freed whole, the appliance's open request, its
// version zero-filled by the constructor, the install modes' names.
TEST_F(Golden, ProgramAndApplianceUpdateRecords) {
  IPC_UI_Update::t_velm_info info;
  IPC_UI_Update::t_velm_info_Construct(&info);
  EXPECT_EQ(V(info.info), nullptr);
  // An empty text is sent as the count 0, the same word that a null text gives when encoding.
  // Decoding turns it into an allocated empty string, so a null does not survive a round trip, and
  // a caller that tests for missing information must look at the first character.
  decode(words({0, 0}), &info, IPC_UI_Update::xdr_t_velm_info);
  ASSERT_NE(V(info.info), nullptr);
  EXPECT_STREQ(info.info, "");
  IPC_UI_Update::t_velm_info_Free(&info);
  EXPECT_EQ(V(info.info), nullptr);

  IPC_UI_Update::t_interface_ver iv{};
  iv.ok = true;
  iv.ver = const_cast<char*>("3.2");
  iv.date = 0x80000001u;
  iv.time = 7;
  // The date has its highest bit set and must pass unchanged as an unsigned word. The success flag
  // and the version text stand in front of it.
  EXPECT_EQ(encode(&iv, IPC_UI_Update::xdr_t_interface_ver), cat({words({1}), text("3.2"), words({0x80000001u, 7})}));
  IPC_UI_Update::t_interface_info ii{};
  ii.name = const_cast<char*>("IFVersion");
  ii.magic = 0xFFFFFFFEu;
  ii.id = -3;
  // The magic number 0xFFFFFFFE and the id -3 are neighbouring values, written M1 - 1 and M1 - 2,
  // so exchanging the two fields would be noticed. The leading 0 is the success flag, which was
  // not set.
  EXPECT_EQ(encode(&ii, IPC_UI_Update::xdr_t_interface_info), cat({words({0}), text("IFVersion"), words({M1 - 1, M1 - 2})}));
  IPC_UI_Update::t_open uo{};
  uo.binary = true;
  uo.path = const_cast<char*>("setup.exe");
  EXPECT_EQ(encode(&uo, IPC_UI_Update::xdr_t_open), cat({words({0, 1}), text("setup.exe")}));
  IPC_UI_Update::t_file_size ufs{};
  ufs.file.id = 1;
  ufs.file.hash = 2;
  ufs.size = 0xFFFFFFFFu;
  EXPECT_EQ(encode(&ufs, IPC_UI_Update::xdr_t_file_size), words({1, 2, M1}));

  // Two items of three functions each: eight texts, two function arrays and the item block.
  const Bytes item_a = cat({text("A"), words({0x11, 3}), text("f1"), words({1}), text("f2"), words({0}), text("f3"), words({M1})});
  const Bytes item_b = cat({text("B"), words({0x22, 3}), text("g1"), words({2}), text(""), words({0}), text("g3"), words({4})});
  const Bytes list_bytes = cat({words({1, 2}), item_a, item_b});
  IPC_UI_Update::t_interface_list list;
  dirty(list);
  IPC_UI_Update::t_interface_list_Construct(&list);
  EXPECT_EQ(V(list.items.len), 0u);
  decode(list_bytes, &list, IPC_UI_Update::xdr_t_interface_list);
  ASSERT_EQ(V(list.items.len), 2u);
  EXPECT_STREQ(list.items.val[1].name, "B");
  EXPECT_EQ(V(list.items.val[1].hash), 0x22u);
  ASSERT_EQ(V(list.items.val[0].funcs.len), 3u);
  EXPECT_EQ(V(list.items.val[0].funcs.val[2].flags), M1);
  EXPECT_EQ(encode(&list, IPC_UI_Update::xdr_t_interface_list), list_bytes);
  // The free has to go from the inside out: function names, function arrays, item names and
  // finally the item block. Releasing the block first would lose the pointers to everything below
  // it.
  IPC_UI_Update::t_interface_list_Free(&list);  // the leak check sees anything left
  EXPECT_EQ(V(list.items.val), nullptr);

  // The appliance: the file name, then the two mode words (reading a binary file: 0 and 1).
  IPC_UpdateWren::t_open wo;
  dirty(wo);
  IPC_UpdateWren::t_open_Construct(&wo);
  EXPECT_EQ(V(wo.path.filename), nullptr);
  wo.path.filename = const_cast<char*>("image.bin");
  wo.mode.rw = IPC_UpdateWren::OPEN_READ;
  wo.mode.bin = IPC_UpdateWren::OPEN_BIN;
  // The name comes before the mode here, unlike the open requests for files, where the flags come
  // first. Reading is 0 and binary is 1, so the two words also show the order inside the mode.
  EXPECT_EQ(encode(&wo, IPC_UpdateWren::xdr_t_open), cat({text("image.bin"), words({0, 1})}));
  IPC_UpdateWren::t_version wv;
  // Another filling than usual is used, and the whole object is then compared with a zeroed one.
  // Unlike the constructors that set only the texts, this one has to clear all bytes, numbers
  // included.
  dirty(wv, 0xA5);
  IPC_UpdateWren::t_version_Construct(&wv);
  const IPC_UpdateWren::t_version zero{};
  EXPECT_EQ(std::memcmp(&wv, &zero, sizeof wv), 0);
  EXPECT_EQ(encode(&wv, IPC_UpdateWren::xdr_t_version), words({0, 0, 0, 0, 0, 0}));
  wv.build = const_cast<char*>("b");
  wv.buildHost = const_cast<char*>("h");
  // The two texts are the fourth and the sixth field. With both null the record is six zero words,
  // as checked above, so only the filled texts reveal their positions.
  EXPECT_EQ(encode(&wv, IPC_UpdateWren::xdr_t_version), cat({words({0, 0, 0}), text("b"), words({0}), text("h")}));
  IPC_UpdateWren::t_buffer wb;
  IPC_UpdateWren::t_buffer_Construct(&wb);
  EXPECT_EQ(encode(&wb, IPC_UpdateWren::xdr_t_buffer), words({0}));

  // The install modes begin at 1, so 0 has no name and a zeroed record does not ask for an upgrade
  // by accident. The pairs cover the values just outside both ends.
  const std::pair<std::int32_t, const char*> modes[] = {
      {0, "<Unknown:t_inst_mode>"}, {1, "UPGRADE"}, {2, "CLEAN_INSTALL"}, {3, "<Unknown:t_inst_mode>"}};
  for (const auto& [v, name] : modes)
    EXPECT_STREQ(IPC_UpdateWren::__E2S_t_inst_mode(static_cast<IPC_UpdateWren::t_inst_mode>(v)), name) << v;
  EXPECT_STREQ(IPC_UpdateWren::__E2S_t_rw_mode(IPC_UpdateWren::OPEN_WRITE), "OPEN_WRITE");
  EXPECT_STREQ(IPC_UpdateWren::__E2S_t_bin_mode(static_cast<IPC_UpdateWren::t_bin_mode>(2)), "<Unknown:t_bin_mode>");
  EXPECT_STREQ(IPC_UpdateWren::__E2S_t_ver_id(IPC_UpdateWren::BACKUP_IMAGE), "BACKUP_IMAGE");
}

}  // namespace
