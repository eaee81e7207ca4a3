// SHA-1 and Blowfish-CBC texts in base64.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "platform/Platform.h"
#include "uilib/zCrypto.h"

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

namespace {
std::vector<std::string> g_reports;
velm::platform::Assert_Answer note_assert(const char* report, void*) {
  g_reports.push_back(report ? report : "");
  return velm::platform::Assert_Answer::ignore;
}
}  // namespace

// A too small output is refused with the check of the module's fixed place, and nothing is
// written beyond it; an output that fits raises nothing.
TEST(Crypto, TooSmallOutputsFailTheModulesChecks) {
  char eight[97], seven[97];
  ASSERT_TRUE(EncryptBFBase64("12345678", eight, sizeof eight));
  ASSERT_TRUE(EncryptBFBase64("1234567", seven, sizeof seven));
  const struct Case {
    const char* what;
    bool encrypt;
    const char* text;
    std::size_t out_size;
    int line;  // 0: no check fails
    const char* condition;
  } cases[] = {
      {"cipher bytes do not fit", true, "123456789", 8, 79, "out_size >= data_size_round8(data_size)"},
      {"their base64 text does not fit", true, "1234567890", 16, 82, "out_size > strlen(b64)"},
      {"the base64 text fits", true, "1234567890", 26, 0, ""},
      {"the plain block does not fit", false, eight, 7, 91, "out_size >= data_size_round8(dest_size)"},
      // A text filling its block would lose its terminator; a shorter one ends in its padding.
      {"a full block", false, eight, 8, 91, "out_size > data_size_round8(dest_size)"},
      {"a padded block", false, seven, 8, 0, ""},
      {"a full block with room", false, eight, 9, 0, ""},
  };
  velm::platform::set_assert_handler(&note_assert, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_reports.clear();
    char out[64];
    std::memset(out, 'z', sizeof out);
    const bool ok = c.encrypt ? EncryptBFBase64(c.text, out, c.out_size)
                              : DecryptBFBase64(c.text, out, c.out_size);
    for (std::size_t i = c.out_size; i < sizeof out; ++i) ASSERT_EQ(out[i], 'z') << "written at " << i;
    if (!c.line) {
      EXPECT_TRUE(ok);
      EXPECT_TRUE(g_reports.empty()) << g_reports.front();
      if (!c.encrypt) EXPECT_STREQ(out, c.text == eight ? "12345678" : "1234567");
      continue;
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(out[0], 0);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0], std::string("Assertion failed:\nfile '_COMMON/Cryptography/zCrypto'\nline ") +
                                std::to_string(c.line) + "\nCondition: '" + c.condition + "'");
  }
  velm::platform::set_assert_handler(nullptr, nullptr);
}

// Run as a copy of this program beside an INI of its own: the cipher text of "password" and its
// decryption, as the login data functions make them.
TEST(Crypto, CipherOfACopy) {
  if (!std::getenv("VELM_CRYPTO_CHILD")) GTEST_SKIP() << "runs as the copy only";
  char enc[97], dec[97];
  EncryptBFBase64("password", enc, sizeof enc);
  DecryptBFBase64(enc, dec, sizeof dec);
  std::printf("cipher=%splain=%s\n", enc, dec);
  std::fflush(stdout);
  std::_Exit(0);
}

// The key and the vector are those of the system unless the program's INI names others; a value
// that cannot be a key or a vector leaves the system's.
TEST(Crypto, KeyAndVectorAreSettingsWithTheSystemsDefaults) {
  if (std::getenv("VELM_CRYPTO_CHILD")) GTEST_SKIP();
  std::string t = TempTemplate("uilib-crypto-XXXXXX");
  const std::string dir = ::mkdtemp(t.data());
  const std::string copy = dir + "/crypto-copy";
  std::filesystem::copy_file(velm::platform::executable_path(), copy);
  const std::string standard = "cipher=f055AzEy1sA=\nplain=password\n";
  const struct Case {
    const char* ini;  // null: none
    bool standard;
  } cases[] = {
      {nullptr, true},
      {"[Login_Cipher]\nKey=PLUMWEXIDROBASEN\nIV=5a17c2e9b0d43f68\n", true},
      {"[Login_Cipher]\nKey=ANOTHERKEY123456\n", false},
      {"[Login_Cipher]\nIV=0011223344556677\n", false},
      {"[Login_Cipher]\nIV=5a17c2e9\nKey=\n", true},
      {"[Login_Cipher]\nKey=" "0123456789012345678901234567890123456789012345678901234567\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini ? c.ini : "no INI");
    std::filesystem::remove(copy + ".ini");
    if (c.ini) std::ofstream(copy + ".ini") << c.ini;
    const std::string command =
        "VELM_CRYPTO_CHILD=1 '" + copy + "' --gtest_filter=Crypto.CipherOfACopy 2>/dev/null";
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
      char buffer[512];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
      ::pclose(p);
    }
    const std::size_t at = out.find("cipher=");
    ASSERT_NE(at, std::string::npos) << out;
    const std::string line = out.substr(at, out.find("\n", out.find("plain=", at)) + 1 - at);
    if (c.standard) {
      EXPECT_EQ(line, standard);
    } else {
      EXPECT_NE(line, standard);
      EXPECT_NE(line.find("\nplain=password\n"), std::string::npos) << line;
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
