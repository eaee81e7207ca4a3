// Media and WAV descriptor records: constructors (per array element), golden encodings, texts,
// hidden keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../idlgen/RecordKit.h"
#include "IPC_Media_Types.h"
#include "WireKit.h"
#include "esl/ESL_Object_Manager.h"

namespace {

using namespace wire_kit;

class Media : public ::testing::Test {
 protected:
  // Open from before the test body until after it, so the allocations and frees made by the tests
  // fall within its life.
  ESL_Object_Manager_Scope om_;
};

TEST_F(Media, ConstructedSipMediaNumbersItsDescriptionsAndClearsEveryCodec) {
  t_sip_media m;
  // Without the fill, zero codecs could be mere luck with the stack; with it, each zero must have
  // been written by the constructor.
  dirty(m);
  t_sip_media_Construct(&m);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(V(m.DList[i].ID), i);
    EXPECT_EQ(V(m.DList[i].Type), SIPMEDIA_UNDEFINED);
    for (int j = 0; j < 6; ++j) EXPECT_EQ(V(m.DList[i].Codecs[j].Type), CODEC_UNDEFINED) << j;
  }
  // Two descriptions of ID, type and six codecs; no count words.
  Bytes one = words({0, 0, 0, 0, 0, 0, 0, 0});
  Bytes two = words({1, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(encode(&m, xdr_t_sip_media), cat({one, two}));
}

TEST_F(Media, ConstructedMediaExtLeavesOnlyTheApplication) {
  t_media_ext e;
  dirty(e);
  t_media_ext_Construct(&e);
  EXPECT_EQ(V(e.ADescr.type), MT_UNDEFINED);
  EXPECT_EQ(V(e.ADescr.id.mid), -1);
  EXPECT_EQ(V(e.ADescr.id.hash), -1);
  EXPECT_EQ(V(e.ADescr.addr.ip), 0u);
  EXPECT_EQ(V(e.ADescr.addr.port), 0u);
  EXPECT_EQ(V(e.ADescr.app.node), 0x5C5C5C5C);  // not touched
  EXPECT_EQ(V(e.SIPMedia.DList[1].ID), 1);
  EXPECT_EQ(V(e.SIPMedia.DList[1].Codecs[5].Type), CODEC_UNDEFINED);
  EXPECT_FALSE(V(e.noJBreduction));
  EXPECT_EQ(V(e.MediaMode), MM_NORMAL);
  EXPECT_EQ(V(e.VideoBandwidth), 0u);

  // The constructor left the application as it was, so both of its fields are set before anything
  // is encoded.
  e.ADescr.app.type = AT_RTP;
  e.ADescr.app.node = 3;
  e.ADescr.addr.ip = 0x7F000001u;
  e.ADescr.addr.port = 5004;
  e.MediaMode = MM_TRANSIT;
  e.VideoBandwidth = 384;
  Bytes sip = cat({words({0, 0, 0, 0, 0, 0, 0, 0}), words({1, 0, 0, 0, 0, 0, 0, 0})});
  // Type and both id halves are -1, then address and port, then application type 7 and node 3.
  // After the two descriptions come the bool as a full word, transit mode 3 and the bandwidth.
  Bytes want = cat({words({M1, M1, M1, 0x7F000001u, 5004, 7, 3}), sip, words({0, 3, 384})});
  Bytes got = encode(&e, xdr_t_media_ext);
  EXPECT_EQ(got, want);
  t_media_ext back;
  // Must get the same fill as e: the comparison below covers the whole memory, and padding bytes
  // that decoding does not write match only if they started equal.
  dirty(back);
  decode(got, &back, xdr_t_media_ext);
  EXPECT_EQ(std::memcmp(&back, &e, sizeof e), 0);
}

TEST_F(Media, UndefinedMediaTypeIsAllOnesAndItsNames) {
  t_media_addr_descr a;
  dirty(a);
  a.type = MT_UNDEFINED;
  Bytes got = encode(&a, xdr_t_media_addr_descr);
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 4), words({M1}));
  // Tries both edges of the enum: -1 and 11 have names, while their outer neighbours -2 and 12
  // fall back to the unknown text.
  struct {
    int v;
    const char* text;
  } cases[] = {{-1, "MT_UNDEFINED"}, {11, "MT_WEBCHAT"}, {12, "<Unknown:t_media_type>"},
               {-2, "<Unknown:t_media_type>"}};
  for (const auto& c : cases) EXPECT_STREQ(__E2S_t_media_type(static_cast<t_media_type>(c.v)), c.text);
  EXPECT_STREQ(__E2S_t_path_type(PATH_RELATIVE), "PATH_RELATIVE");
  EXPECT_STREQ(__E2S_t_wav_type(WAV_DIRPOLLING), "WAV_DIRPOLLING");
  EXPECT_STREQ(__E2S_t_wav_type(static_cast<t_wav_type>(16)), "<Unknown:t_wav_type>");
  EXPECT_STREQ(__E2S_t_media_codec(CODEC_telephoneEvent), "CODEC_telephoneEvent");
  EXPECT_STREQ(__E2S_t_sip_media_descr_type(SIPMEDIA_OTHER), "SIPMEDIA_OTHER");
  EXPECT_STREQ(__E2S_t_media_mode(static_cast<t_media_mode>(4)), "<Unknown:t_media_mode>");
  EXPECT_STREQ(__E2S_TVRRecordingType(VRRT_EMERGENCY), "VRRT_EMERGENCY");
  // Here -1 has no name, unlike in the media type above.
  EXPECT_STREQ(__E2S_TVRRecordingType(static_cast<TVRRecordingType>(-1)), "<Unknown:TVRRecordingType>");
}

TEST_F(Media, HalfKeySendsAll64BytesWhateverItsLength) {
  t_sip_key_descr k;
  dirty(k);
  t_sip_key_descr_Construct(&k);
  EXPECT_EQ(V(k.mikey_tek.len), 0);
  EXPECT_EQ(V(k.mikey_salt.len), 0);
  // The length is sent but does not shorten the key: each half is one word plus 64 bytes, so the
  // salt's length starts at byte 68 and its bytes at 72.
  k.mikey_tek.len = 5;
  for (int i = 0; i < 64; ++i) k.mikey_tek.val[i] = static_cast<unsigned char>(i);
  Bytes got = encode(&k, xdr_t_sip_key_descr);
  ASSERT_EQ(got.size(), 2u * (4 + 64));
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 4), words({5}));
  EXPECT_EQ(got[4], 0);
  EXPECT_EQ(got[67], 63);
  EXPECT_EQ(Bytes(got.begin() + 68, got.begin() + 72), words({0}));
  EXPECT_EQ(got[72], 0x5C);  // the salt's bytes as they stood

  // Neither MIKEY nor SRTP key bytes are printed.
  std::memset(k.mikey_tek.val, 0xA7, sizeof k.mikey_tek.val);
  record_kit::TextPrinter pr;
  xprint_t_sip_key_descr(&pr, "k", &k);
  EXPECT_EQ(pr.out.find("167"), std::string::npos) << pr.out;
  srtp_media s;
  std::memset(static_cast<void*>(&s), 0xA7, sizeof s);
  record_kit::TextPrinter ps;
  xprint_srtp_media(&ps, "s", &s);
  // Shows that the printer did write the record, so the missing 167 below is not just the result
  // of empty output.
  EXPECT_NE(ps.out.find("algTag"), std::string::npos);
  EXPECT_EQ(ps.out.find(" 167"), std::string::npos) << ps.out;
}

TEST_F(Media, SrtpWordsAndFixedKeysWithoutLength) {
  t_media_encod_descr d;
  dirty(d);
  d.Type = SIPMEDIA_AUDIO;
  d.Codec.Type = CODEC_PCMA;
  d.SRTPMedia.is_srtp = true;
  d.SRTPMedia.is_party_b = false;
  // A negative tag checks sign handling: -2 has to arrive as the word 0xFFFFFFFE.
  d.SRTPMedia.srtp_tx.algTag = -2;
  d.SRTPMedia.srtp_tx.life_span = 31;
  std::memset(d.SRTPMedia.srtp_tx.key, 0x11, 40);
  d.SRTPMedia.srtp_rx = d.SRTPMedia.srtp_tx;
  Bytes key(40, 0x11);
  // One direction takes 48 bytes: tag, life span and 40 key bytes with no length word. Transmit
  // and receive are equal here, so this test would not notice them swapped.
  Bytes alg = cat({words({0xFFFFFFFEu, 31}), key});
  EXPECT_EQ(encode(&d, xdr_t_media_encod_descr), cat({words({1, 4, 1, 0}), alg, alg}));
}

TEST_F(Media, RecordingInfoAndSets) {
  t_recording_info r;
  dirty(r);
  t_recording_info_Construct(&r);
  EXPECT_EQ(V(r.id), -1);
  EXPECT_EQ(V(r.storage.__bits), 0u);
  EXPECT_EQ(encode(&r, xdr_t_recording_info), words({0, M1}));
  // A set is one word with a bit for each enum value: bits 1 and 3 give 2 + 8 = 0xA. It is sent
  // ahead of the id.
  r.storage.__bits = (1u << VRRT_AUTOMATIC) | (1u << VRRT_EMERGENCY);
  r.id = 9;
  EXPECT_EQ(encode(&r, xdr_t_recording_info), words({0xA, 9}));
}

TEST_F(Media, CreateRequestCarriesTheCallIdAsTwoWords) {
  t_media_create_req q;
  dirty(q);
  q.cid = 4;
  // The halves differ, so the expected words 1, 2 prove that the high half goes first. The 16-bit
  // hash 0xFFFF below widens to a word without sign extension.
  q.gcid.id = 0x0000000100000002ll;
  q.lid.idx = 7;
  q.lid.hash = 0xFFFF;
  q.hyper_session_id.idx = 1;
  q.hyper_session_id.hash = 2;
  q.app = AT_CC;
  EXPECT_EQ(encode(&q, xdr_t_media_create_req), words({4, 1, 2, 7, 0xFFFF, 1, 2, 9}));
}

TEST_F(Media, WavListNullNameIsSentEmptyAndFreeKeepsTheCount) {
  t_wav_list l;
  dirty(l);
  t_wav_list_Construct(&l);
  EXPECT_EQ(V(l.files.len), 0u);
  EXPECT_EQ(V(l.files.val), nullptr);
  l.ftype = WAV_HOLD;
  l.files.len = 2;
  l.files.val = static_cast<t_wav_descr*>(XRPC_Alloc(2 * sizeof(t_wav_descr)));
  // Constructing each element gives it a null name; the second then gets a heap copy, which the
  // list owns and frees.
  t_wav_descr_Construct(&l.files.val[0]);
  t_wav_descr_Construct(&l.files.val[1]);
  l.files.val[1].name = XRPC_Strdup("hold.wav");
  // List type 8, two files, length 0 for the null name, then length 8 and the text. Eight
  // characters already end on a word boundary, so no padding follows.
  Bytes want = cat({words({8, 2, 0, 8}), Bytes{'h', 'o', 'l', 'd', '.', 'w', 'a', 'v'}});
  Bytes got = encode(&l, xdr_t_wav_list);
  EXPECT_EQ(got, want);

  t_wav_list back;
  t_wav_list_Construct(&back);
  decode(got, &back, xdr_t_wav_list);
  ASSERT_EQ(V(back.files.len), 2u);
  EXPECT_STREQ(back.files.val[1].name, "hold.wav");
  EXPECT_EQ(encode(&back, xdr_t_wav_list), want);
  t_wav_list_Free(&back);
  EXPECT_EQ(V(back.files.val), nullptr);
  // The count outlives the elements, so it says nothing about whether the list still has any.
  EXPECT_EQ(V(back.files.len), 2u);
  t_wav_list_Free(&l);
}

}  // namespace
