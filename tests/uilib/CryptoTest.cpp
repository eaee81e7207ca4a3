// SHA-1 and Blowfish-CBC texts in base64.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/Platform.h"
#include "uilib/zCrypto.h"

namespace {
int g_asserts = 0;
velm::platform::Assert_Answer count_assert(const char*, void*) {
  ++g_asserts;
  return velm::platform::Assert_Answer::ignore;
}
}  // namespace

TEST(Crypto, RoundingAndBase64Lines) {
  EXPECT_EQ(data_size_round8(0), 0u);
  EXPECT_EQ(data_size_round8(1), 8u);
  EXPECT_EQ(data_size_round8(8), 8u);
  EXPECT_EQ(data_size_round8(9), 16u);
  unsigned char bytes[64];
  for (int i = 0; i < 64; ++i) bytes[i] = static_cast<unsigned char>(i * 7);
  std::string b64 = Base64Encode(bytes, sizeof bytes);
  ASSERT_EQ(b64.size(), 88u + 2u);
  EXPECT_EQ(b64[64], '\n');
  EXPECT_EQ(b64.back(), '\n');
  std::string back = Base64Decode(b64.c_str(), b64.size());
  EXPECT_EQ(back, std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
}

TEST(Crypto, Sha1Base64) {
  char out[64];
  SHA1Base64("abc", out, sizeof out);
  EXPECT_STREQ(out, "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=\n");
  char small[10];
  SHA1Base64("abc", small, sizeof small);
  EXPECT_EQ(std::string(small, sizeof small), "qZk+NkcGgW");
}

TEST(Crypto, BlowfishTextsRoundTrip) {
  char enc[97], dec[97];
  // Empty in, empty out.
  ASSERT_TRUE(EncryptBFBase64("", enc, sizeof enc));
  EXPECT_STREQ(enc, "");
  ASSERT_TRUE(DecryptBFBase64("", dec, sizeof dec));
  EXPECT_STREQ(dec, "");
  // Eight characters give one block: 12 base64 characters and a line feed.
  ASSERT_TRUE(EncryptBFBase64("12345678", enc, sizeof enc));
  EXPECT_EQ(std::strlen(enc), 13u);
  EXPECT_EQ(enc[12], '\n');
  char again[97];
  EncryptBFBase64("12345678", again, sizeof again);
  EXPECT_STREQ(enc, again);
  ASSERT_TRUE(DecryptBFBase64(enc, dec, sizeof dec));
  EXPECT_STREQ(dec, "12345678");
  for (const char* text : {"a", "cdr_reader", "s3cret-with-some-length-0123456789"}) {
    ASSERT_TRUE(EncryptBFBase64(text, enc, sizeof enc));
    EXPECT_STRNE(enc, text);
    ASSERT_TRUE(DecryptBFBase64(enc, dec, sizeof dec));
    EXPECT_STREQ(dec, text);
  }
}

// Cipher texts worked out apart from this code (Blowfish-CBC of the zero-padded text under the key
// "PLUMWEXIDROBASEN" and the IV 5a17c2e9b0d43f68), so a wrong key, IV, mode or padding shows.
TEST(Crypto, BlowfishKnownAnswers) {
  struct Case {
    const char* plain;
    const char* cipher;
  } cases[] = {{"password", "f055AzEy1sA=\n"}, {"cdr_admin", "5cTAOl+vJidR56yNM33gjA==\n"}};
  for (const Case& c : cases) {
    char enc[97], dec[97];
    ASSERT_TRUE(EncryptBFBase64(c.plain, enc, sizeof enc));
    EXPECT_STREQ(enc, c.cipher) << c.plain;
    ASSERT_TRUE(DecryptBFBase64(c.cipher, dec, sizeof dec));
    EXPECT_STREQ(dec, c.plain);
  }
}

TEST(Crypto, TooSmallOutputsAreRefusedWithoutOverrun) {
  g_asserts = 0;
  velm::platform::set_assert_handler(&count_assert, nullptr);
  char out[8];
  std::memset(out, 'z', sizeof out);
  EXPECT_FALSE(EncryptBFBase64("123456789", out, sizeof out));
  EXPECT_EQ(out[0], 0);
  // Fits the cipher bytes but not their base64 text.
  char mid[16];
  EXPECT_FALSE(EncryptBFBase64("1234567890", mid, sizeof mid));
  // A plain text of exactly the output's size would lose its terminator.
  char enc[97];
  ASSERT_TRUE(EncryptBFBase64("12345678", enc, sizeof enc));
  char dec[8];
  EXPECT_FALSE(DecryptBFBase64(enc, dec, sizeof dec));
  EXPECT_EQ(g_asserts, 3);
  velm::platform::set_assert_handler(nullptr, nullptr);
}
