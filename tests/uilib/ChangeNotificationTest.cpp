// Change notifications of other administrators' edits and the configuration modules' update
// notices: the records on the wire, the servant that hands the notification to the host, the
// listener tables, and both upcalls sent by velmsim to a logged-in library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AdminLoginSupport.h"
#include "IPC_AdminUI.h"
#include "IPC_DBLogon.h"
#include "VelmConfigCatalogue.h"
#include "esl/ESL_Debug.h"
#include "esl/ESL_Object_Manager.h"
#include "platform/Platform.h"
#include "sim/Sim_Login_Upcalls.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "uilib/AdminUI_impl.h"
#include "uilib/Config_Update_Listeners.h"
#include "uilib/UIMessages.h"
#include "uilib/VelmUILibA.h"
#include "AdminLoginSupport.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Log.h"
#include "xrpc/XRPC_Memory_Stream.h"
#include "WaitFor.h"

namespace {

// The simulator is set up with this password in System::options and Session logs in with it, so
// both sides have to use the same constant or every end-to-end test stops at the login.
constexpr const char* kPassword = "Chg-Notify-Pw1";

// Zeroed array from the XRPC allocator, since the records' own _Free routines release it later.
// Zero bytes are not the constructed state: TPairIDStr_Construct, for one, sets dbID to -1.
// Elements whose defaults matter therefore still need their _Construct call after this.
template <class T>
T* alloc_array(std::uint32_t n) {
  auto* p = static_cast<T*>(XRPC_Alloc(sizeof(T) * n));
  std::memset(static_cast<void*>(p), 0, sizeof(T) * n);
  return p;
}

DB_ID id(int n) { return DB_ID{1, n}; }

// The search resumes one character after each hit, not after the whole piece, so overlapping
// matches count too: "aa" occurs twice in "aaa". The log lines searched for here cannot overlap
// themselves, so for them it is a plain count.
std::size_t occurrences(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// Debug settings from a configuration file of the test's own, read again by the debug manager.
void load_debug_settings(const std::string& text) {
  // The process id in the name keeps test processes that run side by side from overwriting each
  // other's file.
  const std::string ini = std::string(::testing::TempDir()) + "listeners_" + std::to_string(::getpid()) + ".ini";
  {
    // The inner block closes, and so flushes, the stream before the debug manager reads the file;
    // without it the reload could find the file empty or cut short.
    std::ofstream f(ini);
    f << text;
  }
  ESL_Debug_Manager::instance().reload(ini.c_str());
  std::filesystem::remove(ini);
}

// The listeners' groups with their built-in settings; the group of `silenced` at maximum level 0.
void load_listener_defaults(const std::string& silenced = "") {
  std::string text;
  // One section per module of the catalogue, named like the module's debug group.
  // load_listener_defaults("Acd") writes max_level=0 under [Acd] and max_level=1 under the others.
  // print_gname=1 is needed for the "[Acd] " that created_line and arrived_line expect.
  for (const Velm_Config_Module& m : velm_config_modules)
    text += std::string("[") + m.name + "]\nenabled=1\nmax_level=" + (m.name == silenced ? "0" : "1") +
            "\nprint_tid=1\nprint_ms_time=1\nprint_gname=1\n";
  load_debug_settings(text);
}

// "<M>" of a change module's name "IPC__<M>_Update".
std::string module_of(const char* def_name) {
  // "IPC__" is 5 characters and "_Update" is 7, hence the 12: "IPC__Acd_Update" has 15, so 3
  // characters from position 5 give "Acd". The name must have both parts; with a shorter one the
  // unsigned subtraction would wrap.
  const std::string n(def_name);
  return n.substr(5, n.size() - 12);
}
// The listener's lines as its group prints them.
std::string created_line(const std::string& m) { return "[" + m + "] Creating " + m + "_Listener server...\n"; }
// Prefix and line end are part of the expected text, so a line on another group does not match.
// Whatever the group prints ahead of its name, such as thread id and time, is ignored because
// occurrences looks for a substring.
std::string arrived_line(const std::string& m) { return "[" + m + "] " + m + "_Listener, RunUpdate arrived...\n"; }


// Replaces the list's pointer without freeing it, so the list must be empty on entry. All ids get
// box 1 through id().
void set_ids(DB_IDList& l, std::initializer_list<int> ids) {
  l.List.len = std::uint32_t(ids.size());
  l.List.val = alloc_array<DB_ID>(l.List.len);
  std::uint32_t i = 0;
  for (int v : ids) l.List.val[i++] = id(v);
}

// A notification with elements in most lists; every text and array is owned.
void fill(TAdminUINotification& n) {
  TAdminUINotification_Construct(&n);
  n.change_Events.List.len = 2;
  n.change_Events.List.val = alloc_array<DBDataKind>(2);
  n.change_Events.List.val[0] = dbdk_Dial_Plan;
  n.change_Events.List.val[1] = dbdk_Locations;
  set_ids(n.del_Users, {3, 4});

  n.add_Users.List.len = 1;
  n.add_Users.List.val = alloc_array<VelmUser>(1);
  VelmUser& u = n.add_Users.List.val[0];
  // alloc_array only zeroes; the constructor supplies the defaults of the fields not set below,
  // and expect_filled relies on one of them, PhoneDNDAffectsUserPresence.
  VelmUser_Construct(&u);
  u.User_ID = id(7);
  // Texts are duplicated with XRPC_Strdup because freeing the notification releases them; a
  // literal's address here would be handed to the allocator.
  u.First_Name = XRPC_Strdup("Ada");
  u.Login = XRPC_Strdup("ada");
  u.Password = XRPC_Strdup("s3cret");
  u.JabberInfo.JID = XRPC_Strdup("ada@velm");
  u.hs.DID = XRPC_Strdup("5550100");
  u.DID = XRPC_Strdup("5550101");
  u._customFieldList.len = 1;
  u._customFieldList.val = alloc_array<CustomUserFieldValue>(1);
  u._customFieldList.val[0]._value = XRPC_Strdup("blue");
  u._customFieldList.val[0]._id = id(11);
  u.stats.CurrentSystem = 2;
  u.stats.CurrentSystemChanged = 0;
  u.Default_Role = id(12);

  n.upd_UserProfiles.List.len = 1;
  n.upd_UserProfiles.List.val = alloc_array<UserProfile>(1);
  UserProfile& p = n.upd_UserProfiles.List.val[0];
  UserProfile_Construct(&p);
  p.Profile_ID = id(20);
  p.info.Profile_Name = XRPC_Strdup("Sales");
  p.info.Call_Restriction_Policy = tur_UserOnly;
  p.info.SessionControlInfo.Force = TCC_FSCT_FORCE;
  p.info.SessionControlInfo.ControlType = sct_ByVelmIE;
  p.info.DevicesAccessPolicy.BindingPolicy_ = bp_Undefined;
  p.info.DevicesAccessPolicy.DeviceLoginPolicy_ = dlp_Nobody;
  // UserRights is an array inside the record, so it is indexed directly, whereas the restrictions
  // below are a counted list that needs its own allocation.
  p.info.UserRights[0]._UserRightType = urYes;
  p.info.UserRights[0].RightId = 9;
  p.info.UserRestrictions.len = 2;
  p.info.UserRestrictions.val = alloc_array<UserRestriction>(2);
  // Only the second restriction gets values; the first stays zero. Finding 77 at index 1 later
  // shows that the elements kept their places.
  p.info.UserRestrictions.val[1].DPRouteID = 77;
  p.info.UserRestrictions.val[1].Is_blocked = true;
  p.info.Use_Call_Language_4_VM_Prompts = true;

  n.add_CallRecProfiles.List.len = 1;
  n.add_CallRecProfiles.List.val = alloc_array<CallRecProfile>(1);
  CallRecProfile& c = n.add_CallRecProfiles.List.val[0];
  CallRecProfile_Construct(&c);
  c.Profile_Name = XRPC_Strdup("Rec");
  // The set is a bit mask with one bit per enumerator. expect_filled looks for 4, which is 1 << 2,
  // so the enumerator's value 2 is pinned as well.
  c.ControlProperties.__bits = 1u << CRP_OnDemandStartStop;
  c.Profile_ID = id(30);

  n.add_ResidentDevices.List.len = 1;
  n.add_ResidentDevices.List.val = alloc_array<Managed_Device>(1);
  Managed_Device& d = n.add_ResidentDevices.List.val[0];
  Managed_Device_Construct(&d);
  d.Protocol = SIP;
  // Unique_ID, MAC_Address and the profile's Name are character arrays inside their records, so
  // the text is copied in and there is nothing to free; Greeting is a pointer and is duplicated.
  std::strcpy(d.Unique_ID, "dev-1");
  d.Assigned_IP.version = 4;
  d.Assigned_IP.ip4 = 0x0A000001u;
  std::strcpy(d.MAC_Address, "00AABBCCDDEE");
  d.Enabled = true;  // a constructed device starts disabled
  d.Greeting = XRPC_Strdup("hello");

  n.upd_SIPDevice_Profiles.List.len = 1;
  n.upd_SIPDevice_Profiles.List.val = alloc_array<SIPDevice_Profile>(1);
  SIPDevice_Profile& s = n.upd_SIPDevice_Profiles.List.val[0];
  SIPDevice_Profile_Construct(&s);
  std::strcpy(s.Name, "desk phones");
  // The options sit in an array inside the record and len says how many are in use. Entry 1 is
  // left as constructed, and expect_filled expects POT_Invalid there.
  s.SIPProfileOptions.len = 1;
  s.SIPProfileOptions.list[0].tag = POT_AutoAnswerType;
  s.SIPProfileOptions.list[0].value = 3;
  s.Custom = XRPC_Strdup("<xml/>");

  n.upd_CustomFields.List.len = 1;
  n.upd_CustomFields.List.val = alloc_array<CustomUserField>(1);
  n.upd_CustomFields.List.val[0]._name = XRPC_Strdup("Colour");
  n.upd_CustomFields.List.val[0]._id = id(11);
  set_ids(n.add_CustomCodeLists, {40});
  set_ids(n.upd_CADTemplates, {50, 51, 52});

  n.upd_UserDevPsw.List.len = 1;
  n.upd_UserDevPsw.List.val = alloc_array<TPairIDStr>(1);
  TPairIDStr_Construct(&n.upd_UserDevPsw.List.val[0]);
  n.upd_UserDevPsw.List.val[0].ID = id(7);
  n.upd_UserDevPsw.List.val[0].Str = XRPC_Strdup("4711");
}

// What the host reads of a received notification.
void expect_filled(const TAdminUINotification& n) {
  ASSERT_EQ(+n.change_Events.List.len, 2u);
  EXPECT_EQ(+n.change_Events.List.val[1], dbdk_Locations);
  ASSERT_EQ(+n.del_Users.List.len, 2u);
  EXPECT_EQ(+n.del_Users.List.val[1].dbID, 4);
  ASSERT_EQ(+n.add_Users.List.len, 1u);
  const VelmUser& u = n.add_Users.List.val[0];
  EXPECT_EQ(+u.User_ID.dbID, 7);
  EXPECT_STREQ(+u.First_Name, "Ada");
  EXPECT_STREQ(+u.Password, "s3cret");
  EXPECT_STREQ(+u.JabberInfo.JID, "ada@velm");
  EXPECT_STREQ(+u.hs.DID, "5550100");
  EXPECT_STREQ(+u.DID, "5550101");
  EXPECT_TRUE(!u.Last_Name || !*u.Last_Name);  // a null text travels as the empty one
  // fill does not set this one; the true comes from VelmUser_Construct and would be missing if the
  // element were only zeroed.
  EXPECT_TRUE(+u.PhoneDNDAffectsUserPresence);
  ASSERT_EQ(+u._customFieldList.len, 1u);
  EXPECT_STREQ(+u._customFieldList.val[0]._value, "blue");
  EXPECT_EQ(+u.stats.CurrentSystem, 2);
  EXPECT_EQ(+u.Default_Role.dbID, 12);
  // A list that fill leaves alone, right after a filled one: a length read from the wrong position
  // would show up here.
  EXPECT_EQ(+n.upd_Users.List.len, 0u);
  ASSERT_EQ(+n.upd_UserProfiles.List.len, 1u);
  const UserProfile& p = n.upd_UserProfiles.List.val[0];
  EXPECT_STREQ(+p.info.Profile_Name, "Sales");
  EXPECT_EQ(+p.info.SessionControlInfo.Force, TCC_FSCT_FORCE);
  EXPECT_EQ(+p.info.SessionControlInfo.ControlType, sct_ByVelmIE);
  EXPECT_EQ(+p.info.DevicesAccessPolicy.BindingPolicy_, bp_Undefined);
  EXPECT_EQ(+p.info.UserRights[0].RightId, 9);
  ASSERT_EQ(+p.info.UserRestrictions.len, 2u);
  EXPECT_EQ(+p.info.UserRestrictions.val[1].DPRouteID, 77);
  EXPECT_TRUE(+p.info.Use_Call_Language_4_VM_Prompts);
  ASSERT_EQ(+n.add_CallRecProfiles.List.len, 1u);
  EXPECT_EQ(+n.add_CallRecProfiles.List.val[0].ControlProperties.__bits, 4u);
  EXPECT_EQ(+n.add_CallRecProfiles.List.val[0].Profile_ID.dbID, 30);
  ASSERT_EQ(+n.add_ResidentDevices.List.len, 1u);
  const Managed_Device& d = n.add_ResidentDevices.List.val[0];
  EXPECT_EQ(+d.Protocol, SIP);
  EXPECT_STREQ(+d.Unique_ID, "dev-1");
  EXPECT_EQ(+d.Assigned_IP.version, 4);
  EXPECT_EQ(+d.Assigned_IP.ip4, 0x0A000001u);
  EXPECT_STREQ(+d.MAC_Address, "00AABBCCDDEE");
  // Default of Managed_Device_Construct, not a value from fill; the same goes for ddtAlphanum
  // below.
  EXPECT_EQ(+d.VelmWren_ID, -1);
  EXPECT_TRUE(+d.Enabled);
  EXPECT_STREQ(+d.Greeting, "hello");
  ASSERT_EQ(+n.upd_SIPDevice_Profiles.List.len, 1u);
  const SIPDevice_Profile& s = n.upd_SIPDevice_Profiles.List.val[0];
  EXPECT_STREQ(+s.Name, "desk phones");
  EXPECT_EQ(+s.DisplayType, ddtAlphanum);
  EXPECT_EQ(+s.SIPProfileOptions.len, 1);
  EXPECT_EQ(+s.SIPProfileOptions.list[0].tag, POT_AutoAnswerType);
  EXPECT_EQ(+s.SIPProfileOptions.list[1].tag, POT_Invalid);
  EXPECT_STREQ(+s.Custom, "<xml/>");
  ASSERT_EQ(+n.upd_CustomFields.List.len, 1u);
  EXPECT_STREQ(+n.upd_CustomFields.List.val[0]._name, "Colour");
  ASSERT_EQ(+n.add_CustomCodeLists.List.len, 1u);
  EXPECT_EQ(+n.add_CustomCodeLists.List.val[0].dbID, 40);
  ASSERT_EQ(+n.upd_CADTemplates.List.len, 3u);
  ASSERT_EQ(+n.upd_UserDevPsw.List.len, 1u);
  EXPECT_EQ(+n.upd_UserDevPsw.List.val[0].ID.dbID, 7);
  EXPECT_STREQ(+n.upd_UserDevPsw.List.val[0].Str, "4711");
}

// Returns just the bytes written: the buffer starts at 65536 bytes and is cut to the stream's
// size. The parameter is not const because one xdr routine serves both directions and takes a
// plain pointer.
std::vector<unsigned char> encode(TAdminUINotification& n) {
  std::vector<unsigned char> buf(1 << 16);
  XRPC_Memory_Stream::Output out(buf.data(), buf.size());
  xdr_TAdminUINotification(out.xdr(), &n);
  buf.resize(out.size());
  return buf;
}

// One message as the library passed it to the sink. For ADM_DLL_CHANGE_NOTIFICATION, lparam is the
// address of a notification that the receiver has to free.
struct Posted {
  std::uint32_t message;
  std::uintptr_t wparam;
  std::intptr_t lparam;
};

// The host's message queue; change notifications left in it are freed with it.
struct Host {
  // Guards posted: in the end-to-end tests the library may call the sink while the test thread is
  // reading the queue.
  std::mutex lock;
  std::vector<Posted> posted;
  bool accept = true;

  // Matches the plain function pointer that ADM_SetMessageReciever takes; the context is the Host
  // registered with it. Returning 1 takes the message, and with it the notification behind lparam.
  // Returning 0 stores nothing and leaves that notification with the sender.
  static int sink(void* context, std::uint32_t message, std::uintptr_t wparam,
                  std::intptr_t lparam) {
    auto* h = static_cast<Host*>(context);
    std::lock_guard<std::mutex> g(h->lock);
    if (!h->accept) return 0;
    h->posted.push_back({message, wparam, lparam});
    return 1;
  }
  // Hands over the change notifications in order of arrival and leaves other messages queued. The
  // caller then owns the pointers and frees each with TAdminUINotification_Free_Clone; as the
  // entries are gone from the queue, the destructor does not free them a second time.
  std::vector<TAdminUINotification*> take_notifications() {
    std::lock_guard<std::mutex> g(lock);
    std::vector<TAdminUINotification*> r;
    for (auto it = posted.begin(); it != posted.end();) {
      if (it->message == ADM_DLL_CHANGE_NOTIFICATION) {
        r.push_back(reinterpret_cast<TAdminUINotification*>(it->lparam));
        it = posted.erase(it);
      } else {
        ++it;
      }
    }
    return r;
  }
  ~Host() {
    for (TAdminUINotification* n : take_notifications()) TAdminUINotification_Free_Clone(n);
  }
};

}  // namespace

// ---- records ----------------------------------------------------------------------------------

TEST(NotificationRecords, EmptyNotificationIs29ZeroWords) {
  TAdminUINotification n;
  TAdminUINotification_Construct(&n);
  std::vector<unsigned char> wire = encode(n);
  // An empty counted list is nothing but its four-byte length in XDR, so the whole record takes 29
  // * 4 = 116 zero bytes. A field added to or dropped from the record changes that number and
  // breaks the exchange with the other side.
  EXPECT_EQ(wire, std::vector<unsigned char>(29 * 4, 0));
  TAdminUINotification d;
  TAdminUINotification_Construct(&d);
  XRPC_Memory_Stream::Input in(wire.data(), wire.size());
  xdr_TAdminUINotification(in.xdr(), &d);
  // Nothing left over means that the decoder consumed exactly what the encoder wrote.
  EXPECT_EQ(+in.bytes_available(), 0u);
  EXPECT_EQ(+d.upd_UserDevPsw.List.len, 0u);
  TAdminUINotification_Free(&d);
}

TEST(NotificationRecords, FilledNotificationSurvivesTheWireAndFreesWhole) {
  TAdminUINotification n;
  fill(n);
  std::vector<unsigned char> wire = encode(n);
  // The source is freed before decoding, so the decoded record can only pass with memory of its
  // own.
  TAdminUINotification_Free(&n);
  // On the heap from XRPC_Alloc because TAdminUINotification_Free_Clone releases the record along
  // with its content; records on the stack take TAdminUINotification_Free instead.
  auto* d = static_cast<TAdminUINotification*>(XRPC_Alloc(sizeof(TAdminUINotification)));
  TAdminUINotification_Construct(d);
  XRPC_Memory_Stream::Input in(wire.data(), wire.size());
  xdr_TAdminUINotification(in.xdr(), d);
  EXPECT_EQ(+in.bytes_available(), 0u);
  expect_filled(*d);
  // Every element's texts and arrays, every list and the record (checked by the leak checker).
  TAdminUINotification_Free_Clone(d);
}

TEST(NotificationRecords, ConstructorsLeaveTheDocumentedDefaults) {
  TPairIDStr p;
  // Starting from zeroes shows that the -1 in dbID is written by the constructor and is not left
  // over from the stack.
  std::memset(&p, 0, sizeof p);
  TPairIDStr_Construct(&p);
  EXPECT_EQ(+p.ID.boxID, 0u);
  EXPECT_EQ(+p.ID.dbID, -1);
  EXPECT_EQ(+p.Str, nullptr);
  DataChangeEventsList l;
  DataChangeEventsList_Construct(&l);
  EXPECT_EQ(+l.List.len, 0u);
  EXPECT_EQ(+l.List.val, nullptr);
  // 81 bytes, an odd size, is only possible without padding and with an alignment of 1; any larger
  // alignment would round it up, to 84 for instance.
  EXPECT_EQ(+sizeof(TSimplePatternData), 8u + 8u + 64u + 1u);
}

TEST(NotificationRecords, OversizedTextIsRefusedOnDecode) {
  // A custom field name longer than its 32 bytes.
  CustomUserFieldList l;
  CustomUserFieldList_Construct(&l);
  l.List.len = 1;
  l.List.val = alloc_array<CustomUserField>(1);
  std::string name(33, 'x');
  l.List.val[0]._name = XRPC_Strdup(name.c_str());
  std::vector<unsigned char> buf(256);
  XRPC_Memory_Stream::Output out(buf.data(), buf.size());
  // The length bound is checked by the xdr routine itself, here while writing. 256 bytes are ample
  // for one name of 33 characters, so it is not the buffer that runs out. After the exception the
  // list still belongs to the test, which frees it.
  EXPECT_THROW(xdr_CustomUserFieldList(out.xdr(), &l), XRPC_XDR_Error);
  CustomUserFieldList_Free(&l);
}

// ---- servant ----------------------------------------------------------------------------------

class ChangeServant : public ::testing::Test {
 protected:
  void SetUp() override { ADM_SetMessageReciever(&Host::sink, &host_); }
  // Runs before the fixture's members are destroyed, so the library no longer holds a pointer to
  // host_ when that goes away.
  void TearDown() override { ADM_SetMessageReciever(nullptr, nullptr); }
  // Declared first, so it is constructed before the servant and destroyed after it.
  ESL_Object_Manager_Scope om_;
  Host host_;
  TChangeNotificator servant_;
};

TEST_F(ChangeServant, PostsALibraryOwnedCopyAndClearsTheArgument) {
  TAdminUINotification n;
  fill(n);
  servant_.NotifyAdminUI(&n);
  // The argument no longer owns anything: freeing it (as the member handler does) frees nothing.
  EXPECT_EQ(+n.add_Users.List.val, nullptr);
  EXPECT_EQ(+n.upd_UserDevPsw.List.len, 0u);
  TAdminUINotification_Free(&n);
  ASSERT_EQ(+host_.posted.size(), 1u);
  // The number is written out because hosts compare against it. take_notifications filters by the
  // constant, so getting one notification back below also proves that the constant has this value.
  EXPECT_EQ(+host_.posted[0].message, 0x850Au);
  EXPECT_EQ(+host_.posted[0].wparam, 0u);
  std::vector<TAdminUINotification*> got = host_.take_notifications();
  ASSERT_EQ(+got.size(), 1u);
  expect_filled(*got[0]);
  TAdminUINotification_Free_Clone(got[0]);
}

TEST_F(ChangeServant, NotificationNobodyTakesIsFreed) {
  for (bool registered : {false, true}) {
    SCOPED_TRACE(registered);
    if (registered) {
      host_.accept = false;
    } else {
      ADM_SetMessageReciever(nullptr, nullptr);
    }
    TAdminUINotification n;
    fill(n);
    servant_.NotifyAdminUI(&n);
    TAdminUINotification_Free(&n);
    EXPECT_TRUE(+host_.posted.empty());  // and nothing leaks
  }
}

TEST(ChangeModule, NotifyAdminUIIsServed) {
  const XRPC_Module_Def* def = admin_ui_module_def();
  // Members are found by position, so the test pins indexes. The 15 counts entries without a stub
  // as well: member 11 has a slot but no stub, and removing such a slot would shift the members
  // behind it.
  const XRPC_Interface_Def& cn = def->interfaces_[3];
  ASSERT_EQ(+cn.count_, 15u);
  EXPECT_NE(+cn.members_[10].stub_, nullptr);
  EXPECT_EQ(+cn.members_[10].flags_ & 1u, 1u);
  EXPECT_STREQ(+cn.members_[10].name_, "NotifyAdminUI");
  EXPECT_EQ(+cn.members_[11].stub_, nullptr);
}

// ---- configuration update listeners -----------------------------------------------------------

TEST(ConfigUpdateListeners, ThirteenServedInOrderTwoMoreDefined) {
  // The factory's lines are counted below, so the listeners' groups have to be enabled at level 1
  // whatever an earlier test loaded.
  load_listener_defaults();
  // Runs parallel to names: entry i of both describes entry i of the served table, so 24 goes with
  // "IPC__Acd_Update" and 21 with "IPC__CallRouting_Update". The order is not numeric and has to
  // stay as the table has it.
  const std::vector<std::int32_t> expected{24, 21, 27, 19, 36, 28, 20, 26, 30, 25, 56, 22, 29};
  const std::vector<std::string> names{
      "IPC__Acd_Update",   "IPC__CallRouting_Update", "IPC__Cas_Update",
      "IPC__Circuits_Update", "IPC__ConfServerSettings_Update", "IPC__Isdn_Update",
      "IPC__VelmGroups_Update", "IPC__VelmSlaves_Update", "IPC__MfR2_Update",
      "IPC__Network_Update", "IPC__SPMDb_Update", "IPC__Settings_Update",
      "IPC__SipProfiles_Update"};
  const auto& served = Config_Update::served_module_defs();
  ASSERT_EQ(+served.size(), expected.size());
  for (std::size_t i = 0; i < served.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const XRPC_Module_Def* m = served[i];
    EXPECT_EQ(+m->magic_, XRPC_MODULE_DEF_MAGIC);
    EXPECT_EQ(+m->id_, expected[i]);
    EXPECT_EQ(+m->name_, names[i]);
    ASSERT_EQ(+m->count_, 2u);
    // Interface 0 is present but empty, and member 0 of "Update" has no stub; both keep RunUpdate
    // at interface 1, member 1, where the other tests look it up.
    EXPECT_EQ(+m->interfaces_[0].count_, 0u);
    const XRPC_Interface_Def& u = m->interfaces_[1];
    EXPECT_STREQ(+u.name_, "Update");
    ASSERT_EQ(+u.count_, 2u);
    EXPECT_EQ(+u.members_[0].stub_, nullptr);
    EXPECT_NE(+u.members_[1].stub_, nullptr);
    EXPECT_EQ(+u.members_[1].flags_, 1u);
    EXPECT_STREQ(+u.members_[1].name_, "RunUpdate");
    // The factory names the module's own listener, each time it is asked.
    velm::platform::Debug_Output_Capture out;
    XRPC_Interface* s = u.factory_(nullptr);
    ASSERT_NE(+s, nullptr);
    EXPECT_EQ(+occurrences(out.text(), created_line(module_of(m->name_))), 1u) << out.text();
    s->release();  // one listener serves every connection: release leaves it
    EXPECT_EQ(+u.factory_(nullptr), s);
    EXPECT_EQ(+occurrences(out.text(), created_line(module_of(m->name_))), 2u) << out.text();
    // Counts the line for any module. It equals the count for this module, so neither call made
    // another module's listener speak up.
    EXPECT_EQ(+occurrences(out.text(), "_Listener server..."), 2u) << out.text();
    EXPECT_EQ(+Config_Update::module_def(expected[i]), m);
  }
  // These two can be looked up by id but are missing from the served table, which is why the
  // server refuses 68 in the end-to-end tests.
  for (std::int32_t extra : {68, 69}) {
    const XRPC_Module_Def* m = Config_Update::module_def(extra);
    ASSERT_NE(+m, nullptr);
    for (const XRPC_Module_Def* s : served) EXPECT_NE(+s, m);
  }
  EXPECT_STREQ(+Config_Update::module_def(68)->name_, "IPC__Occ_Update");
  EXPECT_STREQ(+Config_Update::module_def(69)->name_, "IPC__Webchat_Update");
  // An id without a definition gives null, so callers have to check the result.
  EXPECT_EQ(+Config_Update::module_def(23), nullptr);
}

// The request of a member stub read from fixed bytes; no reply is expected of a one-way member.
class Request : public XRPC_Server_Context {
 public:
  explicit Request(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
  // Stands in for the connection: the stub passes its argument block and the matching xdr routine,
  // which then reads the fixed bytes. An XDR error leaves through here into the stub, as it would
  // with a real request.
  void decode_args(void* args, xdrproc_t routine) override {
    XRPC_Memory_Stream::Input in(bytes_.data(), bytes_.size());
    routine(in.xdr(), args);
  }
  void send_result(void*, xdrproc_t) override { replied = true; }
  bool replied = false;

 private:
  std::vector<unsigned char> bytes_;
};

// Most significant byte first, as XDR wants it: 1 becomes 00 00 00 01.
std::vector<unsigned char> words(std::initializer_list<std::uint32_t> ws) {
  std::vector<unsigned char> b;
  for (std::uint32_t w : ws)
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<unsigned char>(w >> s));
  return b;
}

// Every module's RunUpdate stub hands a decoded list to its listener, which writes its line, and
// sends nothing back; a list that names a variable the module does not have fails with the union
// error before the listener hears of it, and what was decoded of it (the argument block) is
// released (checked by the leak checker).
TEST(ConfigUpdateListeners, RunUpdateStubsDecodeHandOverAndFreeOnError) {
  // The stubs run here without a server, so the test provides the object manager scope itself.
  ESL_Object_Manager_Scope om;
  load_listener_defaults();
  std::vector<const XRPC_Module_Def*> defs = Config_Update::served_module_defs();
  defs.push_back(Config_Update::module_def(68));
  defs.push_back(Config_Update::module_def(69));
  for (const XRPC_Module_Def* m : defs) {
    SCOPED_TRACE(m->name_);
    const std::string module = module_of(m->name_);
    const XRPC_Member_Def& run = m->interfaces_[1].members_[1];
    // Obtained before the capture starts, so the "Creating" line is not in the captured text.
    XRPC_Interface* servant = m->interfaces_[1].factory_(nullptr);
    ASSERT_NE(+servant, nullptr);
    velm::platform::Debug_Output_Capture out;

    // Variable 0 unchanged, no transaction.
    Request good(words({1, 0, 0, 0}));
    run.stub_(&good, servant);
    EXPECT_EQ(+occurrences(out.text(), arrived_line(module)), 1u) << out.text();
    EXPECT_FALSE(+good.replied);

    // Read as a signed discriminant, these are -1 and the largest positive value, one beyond each
    // end of the valid range.
    for (std::uint32_t bad : {0xFFFFFFFFu, 0x7FFFFFFFu}) {
      // Two entries: the first is the unchanged variable 0 of the good request, the second names
      // the bad variable. The error thus strikes when part of the list is already decoded, which
      // is the part that has to be released.
      Request cut(words({2, 0, 0, bad, 0, 0}));
      std::string what, where;
      try {
        run.stub_(&cut, servant);
      } catch (const XRPC_XDR_Error& e) {
        // If nothing is thrown, both texts stay empty and the comparisons below fail, so a missing
        // exception needs no check of its own.
        what = e.what();
        where = e.where();
      }
      EXPECT_EQ(what, "invalid_union") << bad;
      EXPECT_EQ(where, module + "_Update_Arg") << bad;
      // Still the one line of the good request; a second would mean that the listener was called
      // with a broken list.
      EXPECT_EQ(+occurrences(out.text(), "_Listener, RunUpdate arrived..."), 1u) << bad << out.text();
      EXPECT_FALSE(+cut.replied);
    }
    servant->release();
  }
}

// ---- end to end against velmsim ---------------------------------------------------------------

namespace {

// Initialises the library once before the first test and shuts it down after the last, for the
// whole program. GoogleTest owns and deletes a registered environment, so it is created with new
// and never freed here.
class Library_Environment : public ::testing::Environment {
 public:
  void SetUp() override { ADLL_Init(); }
  void TearDown() override { ADLL_Fini(); }
};
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Library_Environment);

// The test's system: model 2, with the test's administrator.
struct System : Sim_Fixture {
  explicit System(std::uint32_t address) : Sim_Fixture(options(address)) {}
  // Static because it runs while the base class is still waiting for its argument, when no System
  // object exists yet.
  static Velmsim_Options options(std::uint32_t address) {
    Velmsim_Options o;
    o.address = address;
    o.admin_password = kPassword;
    o.system_type = 2;
    return o;
  }
};

// Keeps one host queue and one connection per test. The tests hold their System as a local
// variable, so the simulator is already gone when TearDown destroys the connection.
class Session : public ::testing::Test {
 protected:
  void SetUp() override { ADM_SetMessageReciever(&Host::sink, &host_); }
  void TearDown() override {
    // The connection goes first, while the receiver is still registered and host_ still exists, so
    // a message sent during the shutdown has somewhere to go.
    if (handle_) ADM_ConnectionDestroy(handle_);
    ADM_SetMessageReciever(nullptr, nullptr);
  }
  bool connect_and_login(System& sys) {
    // The handle is kept before the login is tried; if the login fails, TearDown still destroys
    // the connection.
    handle_ = connect_to_system(sys.sim->address_text());
    return handle_ && admin_login("admin", kPassword);
  }
  Host host_;
  void* handle_ = nullptr;
};

}  // namespace

TEST_F(Session, SystemsChangeNotificationReachesTheHost) {
  // A loopback address; each of these tests uses a different one, so their simulators do not meet.
  System sys(0x7F000E01u);
  ASSERT_TRUE(+connect_and_login(sys));
  TAdminUINotification n;
  fill(n);
  EXPECT_EQ(+velmsim_post_change_notification(*sys.sim, &n), 1u);
  TAdminUINotification_Free(&n);
  TAdminUINotification empty;
  TAdminUINotification_Construct(&empty);
  EXPECT_EQ(+velmsim_post_change_notification(*sys.sim, &empty), 1u);

  std::vector<TAdminUINotification*> got;
  // got lives outside the lambda because each poll empties the queue: one poll may find only the
  // first notification, and a later one adds the second.
  ASSERT_TRUE(+wait_for([&] {
    for (TAdminUINotification* r : host_.take_notifications()) got.push_back(r);
    return got.size() == 2;
  }));
  // One-way calls on one channel keep their order.
  expect_filled(*got[0]);
  EXPECT_EQ(+got[1]->add_Users.List.len, 0u);
  EXPECT_EQ(+got[1]->change_Events.List.len, 0u);
  for (TAdminUINotification* r : got) TAdminUINotification_Free_Clone(r);
}

TEST_F(Session, RunUpdateReachesEachServedListener) {
  load_listener_defaults();
  System sys(0x7F000E02u);
  ASSERT_TRUE(+connect_and_login(sys));
  velm::platform::Debug_Output_Capture out;
  for (const XRPC_Module_Def* m : Config_Update::served_module_defs()) {
    SCOPED_TRACE(m->name_);
    const std::string module = module_of(m->name_);
    EXPECT_EQ(+velmsim_post_config_update(*sys.sim, m->id_), 1u);
    // Waits for each notice before the next is posted, so a failure points at the module named in
    // the trace.
    EXPECT_TRUE(+wait_for([&] { return occurrences(out.text(), arrived_line(module)) == 1; })) << out.text();
    EXPECT_EQ(+occurrences(out.text(), created_line(module)), 1u);
  }
  // A listener that is defined but not served gets nothing (the server refuses the module); the
  // connection keeps taking notices.
  velmsim_post_config_update(*sys.sim, 68);
  EXPECT_TRUE(+wait_for([&] { return out.contains("invalid module 68"); })) << out.text();
  EXPECT_EQ(+velmsim_post_config_update(*sys.sim, 24), 1u);
  // Two, because the capture still holds the Acd line from the loop above.
  EXPECT_TRUE(+wait_for([&] { return occurrences(out.text(), arrived_line("Acd")) == 2; })) << out.text();
  EXPECT_EQ(out.text().find("Occ_Listener"), std::string::npos) << out.text();
}

namespace {

// Atomic because a report may come on a thread of the library while the test reads the count.
std::atomic<int> g_reports{0};
void count_report(std::int32_t, const char*, void*) { ++g_reports; }

}  // namespace

// A module's notice on a connection: the first one creates the listener ("Creating ..."), each
// one writes "Acd_Listener, RunUpdate arrived..." on group "Acd" with its default settings, and
// neither a window message nor a report reaches the host. With the group's maximum level set to
// 0 in the configuration file both lines are silent and the notice is still taken and dropped:
// a later notice of another module on the same channel is heard, the connection stays.
TEST_F(Session, AcdListenerLogsOnItsOwnGroupOnly) {
  load_listener_defaults();
  System sys(0x7F000E03u);
  ASSERT_TRUE(+connect_and_login(sys));
  // Registered only after the login and followed by a reset, so the count covers the notices
  // alone.
  ADLL_SetExceptionCallback(&count_report);
  g_reports = 0;
  std::size_t posted_before;
  {
    std::lock_guard<std::mutex> g(host_.lock);
    // Connecting and logging in may have posted messages of their own, so the end of the test
    // compares with this count, not with zero.
    posted_before = host_.posted.size();
  }
  constexpr std::int32_t acd = 24, routing = 21;
  const std::string created = created_line("Acd");
  const std::string arrived = arrived_line("Acd");
  {
    velm::platform::Debug_Output_Capture out;
    for (int i = 1; i <= 2; ++i) {
      EXPECT_EQ(+velmsim_post_config_update(*sys.sim, acd), 1u);
      ASSERT_TRUE(+wait_for([&] { return occurrences(out.text(), arrived) == std::size_t(i); })) << out.text();
      // Stays at 1 after the second notice: the connection keeps the listener it got with the
      // first one, whereas each direct call of the factory writes the line again.
      EXPECT_EQ(+occurrences(out.text(), created), 1u) << out.text();
    }
    EXPECT_LT(+out.text().find(created), +out.text().find(arrived));
  }
  // Silenced: the server's own line after the stub returned ("dispatch(<call id>) exit", on its
  // group at level 3) shows that the notice was taken.
  load_listener_defaults("Acd");
  ESL_Debug_Group* server_log = ESL_Singleton<__ESL_xrpc_debug_group>::instance();
  // Saved so that the raised level can be undone; the group is a singleton shared by the whole
  // process.
  const ESL_Debug_Settings server_settings = server_log->settings();
  ESL_Debug_Settings detailed = server_settings;
  detailed.enabled = true;
  detailed.max_level = 3;
  server_log->set_settings(detailed);
  {
    velm::platform::Debug_Output_Capture out;
    EXPECT_EQ(+velmsim_post_config_update(*sys.sim, acd), 1u);
    // The result is kept and the settings are restored before the assertion, because a failed
    // ASSERT returns at once and would leave the server's group at level 3. The call id's top
    // byte, 0x18, is 24, the id of the module just posted.
    const bool taken = wait_for([&] { return out.contains("dispatch(0x18010101) exit"); });
    server_log->set_settings(server_settings);
    ASSERT_TRUE(+taken) << out.text();
    // Absence proves something only after the wait above: by then the stub has returned, so a line
    // from the listener would already be in the text.
    EXPECT_EQ(out.text().find("Acd_Listener"), std::string::npos) << out.text();
  }
  // Gives the Acd group its level 1 back; the setting belongs to the process and would carry over
  // into later tests.
  load_listener_defaults();
  // A module the library does not serve: the server refuses it as an unknown module, no listener
  // hears it, nothing is written on its group; the connection still takes notices.
  {
    velm::platform::Debug_Output_Capture out;
    velmsim_post_config_update(*sys.sim, 68);
    ASSERT_TRUE(+wait_for([&] { return out.contains("invalid module 68"); })) << out.text();
    EXPECT_EQ(out.text().find("Occ_Listener"), std::string::npos) << out.text();
    // Sent after the refused module on the same connection, so its arrival shows that the refusal
    // did not close the channel.
    EXPECT_EQ(+velmsim_post_config_update(*sys.sim, routing), 1u);
    ASSERT_TRUE(+wait_for([&] { return occurrences(out.text(), arrived_line("CallRouting")) == 1; }))
        << out.text();
  }
  {
    std::lock_guard<std::mutex> g(host_.lock);
    EXPECT_EQ(+host_.posted.size(), posted_before);
  }
  EXPECT_EQ(+g_reports.load(), 0);
  ADLL_DelExceptionCallback();
}
