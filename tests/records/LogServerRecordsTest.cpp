// Log server records: event messages and their bound, the hardware monitors with their fixed
// arrays, SIP and provider statistics and what their frees release.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "IPC_LogServer.h"
#include "WireKit.h"
#include "esl/ESL_Object_Manager.h"

namespace {

using namespace wire_kit;
using namespace IPC_LogServer;

class LogServerRecords : public ::testing::Test {
 protected:
  // gtest makes a new fixture for each test, so the scope opens before the test body and closes
  // after it, with every allocation and free of the body in between.
  ESL_Object_Manager_Scope om_;
};

TEST_F(LogServerRecords, EventMessageOf512CharactersAndNoMore) {
  LogEventRecord e;
  // Fills the record with 0x5C bytes first, so a field the constructor skips shows as 0x5C5C5C5C
  // and one it sets can be told from memory that happened to be zero.
  dirty(e);
  LogEventRecord_Construct(&e);
  EXPECT_EQ(V(e.eventMessage), nullptr);
  EXPECT_EQ(V(e.eventId), 0x5C5C5C5C);  // numbers are left alone
  e.eventId = 7;
  e.eventTypeId = 2;
  e.severity = 3;
  e.timestamp = 0x80000000u;
  std::string m512(512, 'm');
  // The record only borrows the string's buffer here. It must not be passed to
  // LogEventRecord_Free, which is for messages the record owns.
  e.eventMessage = m512.data();
  Bytes w = encode(&e, xdr_LogEventRecord);
  EXPECT_EQ(w, cat({words({7, 2, 3, 0x80000000u}), text(m512)}));
  std::string m513(513, 'm');
  e.eventMessage = m513.data();
  EXPECT_EQ(xdr_error([&] { encode(&e, xdr_LogEventRecord); }), "invalid_size");
  LogEventRecord back;
  LogEventRecord_Construct(&back);
  // The wire image is put together by hand because the encoder refuses to produce it. This shows
  // that the decoder checks the bound on its own.
  EXPECT_EQ(xdr_error([&] { decode(cat({words({7, 2, 3, 0}), text(m513)}), &back, xdr_LogEventRecord); }),
            "invalid_size");
  LogEventRecord_Free(&back);
}

TEST_F(LogServerRecords, ConstructedHardwareMonitorsAndTheirFixedArrays) {
  HardwareMonitorsRecord h;
  dirty(h);
  HardwareMonitorsRecord_Construct(&h);
  // Left as the memory held them: the node id, the rest of the name, the USB node and slave ids.
  EXPECT_EQ(V(h.nodeOrSlaveId), 0x5C5C5C5C);
  EXPECT_EQ(h.nodeName[0], 0);
  EXPECT_EQ(h.nodeName[1], 0x5C);
  EXPECT_EQ(V(h.HWUsbStatus.nodeId), 0x5C5C5C5C);
  EXPECT_EQ(V(h.HWUsbStatus.slaveId), 0x5C5C5C5C);
  EXPECT_EQ(V(h.HWUsbStatus.status[1]), USB_Undefined);
  for (bool f : h.isFanOk) EXPECT_FALSE(f);

  // The constructor leaves these ids at the fill pattern, so they need values before the encoding
  // can be compared.
  h.nodeOrSlaveId = 1;
  h.HWUsbStatus.nodeId = 2;
  h.HWUsbStatus.slaveId = 3;
  h.isFanOk[2] = true;
  h.cpuUtilization[6] = 99;
  h.discFreePercents[0] = 50;
  // Fixed arrays go out as bare elements with no count ahead of them, and each bool takes a whole
  // word: the third fan flag is the 1 in {0, 0, 1, 0}. Adding an element to an array would shift
  // all that follows.
  Bytes want = cat({words({1}), words({0}), words({0, 0, 0, 0}), words({0, 0, 1, 0}),  // fans
                    words({0, PS_UNDEFINED, PS_UNDEFINED}), words({0, 0, 0, 0, 0, 0, 99}),
                    words({50, 0, 0, 0, 0, 0}), words({RAID_STATUS_UNDEFINED, 0, 0, 0}),
                    words({0, 0}), words({2, 0, 3, USB_Undefined, USB_Undefined})});
  Bytes w = encode(&h, xdr_HardwareMonitorsRecord);
  EXPECT_EQ(w, want);
  HardwareMonitorsRecord back;
  // Zeroed and not constructed, so the nonzero values checked below can only have come from the
  // decoding.
  dirty(back, 0);
  decode(w, &back, xdr_HardwareMonitorsRecord);
  EXPECT_EQ(V(back.cpuUtilization[6]), 99);
  EXPECT_TRUE(V(back.isFanOk[2]));
  EXPECT_EQ(V(back.HWUsbStatus.slaveId), 3);
}

TEST_F(LogServerRecords, SipStatisticsCountersHaveNoCountWords) {
  // Not constructed: each of the 14 words in the expected encoding is assigned below, one counter,
  // two runs of six and the reset time.
  SIPStatisticsRecord s;
  s.failedRegAtt = 4;
  for (int i = 0; i < 6; ++i) {
    s.responcesTNxx[i] = i + 1;
    s.responcesRNxx[i] = 10 + i;
  }
  s.reset_time = 12345;
  EXPECT_EQ(encode(&s, xdr_SIPStatisticsRecord),
            words({4, 1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15, 12345}));
}

// The address is a heap copy that travels in the returned record. The record it is assigned to
// owns it and has to be freed to release it.
TServerInfo server(const char* address, TSIPRegStatus st) {
  TServerInfo s;
  TServerInfo_Construct(&s);
  s.server_address.address = XRPC_Strdup(address);
  s.server_address.port = 5060;
  s.reg_status = st;
  s.outbound_proxy = false;
  s.transport = SipTransport_TLS;
  return s;
}

TEST_F(LogServerRecords, ProviderStatisticsRoundTripAndFreeReleasesEverything) {
  // The outer record is on the heap too, because Free_Clone at the end releases the record itself
  // as well as its contents. The decoded copy further down is a local and gets the plain Free.
  auto* arr = static_cast<ITSP_StatisticsRecord_Array*>(XRPC_Alloc(sizeof(ITSP_StatisticsRecord_Array)));
  ITSP_StatisticsRecord_Array_Construct(arr);
  arr->itsp_stat_list.len = 2;
  arr->itsp_stat_list.val =
      static_cast<ITSP_StatisticsRecord*>(XRPC_Alloc(2 * sizeof(ITSP_StatisticsRecord)));
  for (unsigned i = 0; i < 2; ++i) {
    ITSP_StatisticsRecord& r = arr->itsp_stat_list.val[i];
    // XRPC_Alloc is not relied on for the contents: each element is dirtied, constructed and then
    // given the numbers the constructor may leave alone.
    dirty(r);
    ITSP_StatisticsRecord_Construct(&r);
    EXPECT_EQ(V(r.service_domain), nullptr);
    EXPECT_EQ(V(r.servers.len), 0u);
    r.tid.idx = static_cast<unsigned short>(i);
    r.tid.hash = 1;
    r.active = r.is_single_server = r.is_service = r.registration_enabled = true;
    r.registered_at = r.expires_at = r.registration_duration = 0;
  }
  ITSP_StatisticsRecord& p = arr->itsp_stat_list.val[1];
  p.ITSP_Name = XRPC_Strdup("carrier");
  p.service_domain = XRPC_Strdup("sip.example.net");
  p.registration_username = XRPC_Strdup("trunk1");
  p.server_addresses.len = 1;
  p.server_addresses.val = static_cast<TSIPServer*>(XRPC_Alloc(sizeof(TSIPServer)));
  TSIPServer_Construct(p.server_addresses.val);
  p.server_addresses.val[0].address = XRPC_Strdup("10.0.0.1");
  p.server_addresses.val[0].port = 5061;
  p.servers.len = 2;
  p.servers.val = static_cast<TServerInfo*>(XRPC_Alloc(2 * sizeof(TServerInfo)));
  p.servers.val[0] = server("10.0.0.1", SipReg_Yes);
  p.servers.val[1] = server("10.0.0.2", SipReg_Failed);

  Bytes w = encode(arr, xdr_ITSP_StatisticsRecord_Array);
  // The provider left without texts or servers: null texts go out as empty ones, and both empty
  // lists as a zero count.
  Bytes first = cat({words({0, 1}), text(""), words({1, 1, 1}), text(""), words({0, 1}), text(""),
                     words({0, 0, 0, 0})});
  // Skips nothing: the word 2 in front is the element count, and the first provider follows it
  // directly.
  EXPECT_EQ(Bytes(w.begin(), w.begin() + 4 + first.size()), cat({words({2}), first}));
  // The last server, then three zeros for the provider's registration start, expiry and duration,
  // which come after its server list.
  Bytes tail = cat({text("10.0.0.2"), words({5060, SipReg_Failed, 0, SipTransport_TLS, 0, 0, 0})});
  EXPECT_EQ(Bytes(w.end() - tail.size(), w.end()), tail);

  ITSP_StatisticsRecord_Array back;
  ITSP_StatisticsRecord_Array_Construct(&back);
  decode(w, &back, xdr_ITSP_StatisticsRecord_Array);
  ASSERT_EQ(V(back.itsp_stat_list.len), 2u);
  EXPECT_STREQ(back.itsp_stat_list.val[1].servers.val[1].server_address.address, "10.0.0.2");
  // Encoding the decoded copy again compares all fields at once, including those not looked at one
  // by one.
  EXPECT_EQ(encode(&back, xdr_ITSP_StatisticsRecord_Array), w);
  ITSP_StatisticsRecord_Array_Free(&back);
  EXPECT_EQ(V(back.itsp_stat_list.val), nullptr);
  // Free clears the pointer but keeps the count, so code that walks the list after a free has to
  // test val and not len.
  EXPECT_EQ(V(back.itsp_stat_list.len), 2u);

  // Names, domains, user names, every server address of both arrays and the arrays themselves:
  // ASan's leak check fails the test if any is left.
  ITSP_StatisticsRecord_Array_Free_Clone(arr);
}

TEST_F(LogServerRecords, EventArraysFreeTheirMessages) {
  LogEventArray a;
  LogEventArray_Construct(&a);
  a.events.len = 3;
  a.events.val = static_cast<LogEventRecord*>(XRPC_Alloc(3 * sizeof(LogEventRecord)));
  for (unsigned i = 0; i < 3; ++i) {
    LogEventRecord_Construct(&a.events.val[i]);
    a.events.val[i].eventId = static_cast<int>(100 + i);
    a.events.val[i].eventTypeId = a.events.val[i].severity = 0;
    a.events.val[i].timestamp = 0;
  }
  // Only the last event gets a message; the free below has to cope with the two null ones.
  a.events.val[2].eventMessage = XRPC_Strdup("disk full");
  Bytes w = encode(&a, xdr_LogEventArray);
  // Four words (16 bytes) of numbers precede the message. 102 is 100 + 2, the id of the third
  // event, so the tail also shows the order of the elements.
  EXPECT_EQ(Bytes(w.end() - 16 - text("disk full").size(), w.end()),
            cat({words({102, 0, 0, 0}), text("disk full")}));
  LogEventArray_Free(&a);
  EXPECT_EQ(V(a.events.val), nullptr);
}

}  // namespace
