#include "uilib/zCrypto.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/bio.h>
#include <openssl/blowfish.h>
#include <openssl/buffer.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "esl/ESL_Assert.h"
#include "esl/ESL_Ini.h"
#include "platform/Platform.h"
#include "uilib/VelmUILibA.h"

namespace {

// The key and vector the system's stored logins use; the program's INI may name others (section
// "Login_Cipher": "Key", 1 to 56 characters, and "IV", 16 hexadecimal digits).
constexpr char kDefaultKey[] = "PLUMWEXIDROBASEN";
constexpr unsigned char kDefaultIv[8] = {0x5a, 0x17, 0xc2, 0xe9, 0xb0, 0xd4, 0x3f, 0x68};
constexpr std::size_t kWorkSize = 256;

struct Cipher_Setting {
  BF_KEY key;
  unsigned char iv[8];
};

bool hex_bytes(const std::string& text, unsigned char* out, std::size_t count) {
  if (text.size() != 2 * count) return false;
  for (std::size_t i = 0; i < 2 * count; ++i) {
    const char c = text[i];
    const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (v < 0) return false;
    out[i / 2] = static_cast<unsigned char>(i % 2 ? (out[i / 2] << 4) | v : v);
  }
  return true;
}

Cipher_Setting load_cipher_setting() {
  std::string key = kDefaultKey;
  Cipher_Setting s{};
  std::memcpy(s.iv, kDefaultIv, sizeof s.iv);
  const std::string program = velm::platform::executable_path();
  if (std::FILE* f = program.empty() ? nullptr : std::fopen((program + ".ini").c_str(), "r")) {
    char block[2048];
    const std::size_t n = ESL_ini_get_section(f, "Login_Cipher", block, sizeof block);
    std::fclose(f);
    ESL_String_Vector entries;
    if (n) entries.assign_multi_sz(block, n);
    const ESL_String k = ESL_ini_get_value(entries, "Key");
    const ESL_String iv = ESL_ini_get_value(entries, "IV");
    if (!k.empty()) {
      if (k.length() <= 56) key = k.c_str();
      else ESL_debug_print("Login_Cipher: the key is longer than 56 characters; the default is used\n");
    }
    unsigned char given[8];
    if (!iv.empty()) {
      if (hex_bytes(iv.c_str(), given, sizeof given)) std::memcpy(s.iv, given, sizeof s.iv);
      else ESL_debug_print("Login_Cipher: the IV is not 16 hexadecimal digits; the default is used\n");
    }
  }
  (void)EVP_add_cipher(EVP_bf_cbc());
  BF_set_key(&s.key, int(key.size()), reinterpret_cast<const unsigned char*>(key.data()));
  return s;
}

const Cipher_Setting& cipher_setting() {
  static const Cipher_Setting s = load_cipher_setting();
  return s;
}

// Encrypts or decrypts `size` bytes (zero-padded to a multiple of 8) into `out`, which is
// zero-filled first. Returns the number of bytes written, or 0 when they do not fit.
std::size_t CryptBF(const unsigned char* data, unsigned char* out, int enc, std::size_t size,
                    std::size_t out_size) {
  std::memset(out, 0, out_size);
  std::size_t n = data_size_round8(size);
  if (n > kWorkSize || n > out_size) return 0;
  unsigned char work[kWorkSize] = {};
  if (size) std::memcpy(work, data, size);
  const Cipher_Setting& setting = cipher_setting();
  unsigned char iv[8];
  std::memcpy(iv, setting.iv, sizeof iv);
  if (n) BF_cbc_encrypt(work, out, long(n), &setting.key, iv, enc);
  OPENSSL_cleanse(work, sizeof work);
  return n;
}

}  // namespace

// Failed checks are reported at this module's fixed places.
#define ZCRYPTO_CHECK(cond, line, text)                                                     \
  do {                                                                                      \
    if (!(cond) && ESL_assert_failed("_COMMON/Cryptography/zCrypto", line, text))          \
      ESL_debug_break();                                                                    \
  } while (0)

std::size_t data_size_round8(std::size_t size) { return (size + 7) / 8 * 8; }

std::string Base64Encode(const unsigned char* data, std::size_t count) {
  BIO* b64 = BIO_new(BIO_f_base64());
  BIO* mem = BIO_new(BIO_s_mem());
  if (!b64 || !mem) {
    BIO_free(b64);
    BIO_free(mem);
    return std::string();
  }
  BIO_push(b64, mem);
  if (count) BIO_write(b64, data, int(count));
  (void)BIO_flush(b64);
  BUF_MEM* buf = nullptr;
  BIO_get_mem_ptr(b64, &buf);
  std::string out = buf ? std::string(buf->data, buf->length) : std::string();
  BIO_free_all(b64);
  return out;
}

std::string Base64Decode(const char* text, std::size_t length) {
  if (!text || !length) return std::string();
  BIO* b64 = BIO_new(BIO_f_base64());
  BIO* mem = BIO_new_mem_buf(text, int(length));
  if (!b64 || !mem) {
    BIO_free(b64);
    BIO_free(mem);
    return std::string();
  }
  BIO_push(b64, mem);
  std::string out(length, '\0');
  int n = BIO_read(b64, out.data(), int(length));
  out.resize(n > 0 ? std::size_t(n) : 0);
  BIO_free_all(b64);
  return out;
}

bool EncryptBFBase64(const char* text, char* out, std::size_t out_size) {
  if (!out || !out_size) return false;
  if (!text) text = "";
  std::size_t size = std::strlen(text);
  bool fits = out_size >= data_size_round8(size) && data_size_round8(size) <= kWorkSize;
  ZCRYPTO_CHECK(fits, 79, "out_size >= data_size_round8(data_size)");
  if (!fits) {
    out[0] = 0;
    return false;
  }
  unsigned char cipher[kWorkSize];
  std::size_t n = CryptBF(reinterpret_cast<const unsigned char*>(text), cipher, BF_ENCRYPT, size,
                          sizeof cipher);
  std::string b64 = Base64Encode(cipher, n);
  bool ok = out_size > b64.size();
  ZCRYPTO_CHECK(ok, 82, "out_size > strlen(b64)");
  if (!ok) {
    out[0] = 0;
    return false;
  }
  std::memcpy(out, b64.c_str(), b64.size() + 1);
  return true;
}

bool DecryptBFBase64(const char* b64, char* out, std::size_t out_size) {
  if (!out || !out_size) return false;
  std::string bytes = Base64Decode(b64, b64 ? std::strlen(b64) : 0);
  const std::size_t n = data_size_round8(bytes.size());
  bool fits = out_size >= n && bytes.size() <= kWorkSize;
  ZCRYPTO_CHECK(fits, 91, "out_size >= data_size_round8(dest_size)");
  if (!fits) {
    std::memset(out, 0, out_size);
    return false;
  }
  CryptBF(reinterpret_cast<const unsigned char*>(bytes.data()),
          reinterpret_cast<unsigned char*>(out), BF_DECRYPT, bytes.size(), out_size);
  // A plain text that fills its last block ends at the zero fill beyond it, so it needs one
  // more byte of output; without that byte it would have no terminator.
  bool ended = out_size > n || n == 0 || out[n - 1] == 0;
  ZCRYPTO_CHECK(ended, 91, "out_size > data_size_round8(dest_size)");
  if (!ended) {
    std::memset(out, 0, out_size);
    return false;
  }
  return true;
}

void SHA1Base64(const char* text, char* out, std::size_t out_size) {
  if (!out || !out_size) return;
  if (!text) text = "";
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(text), std::strlen(text), digest);
  std::string b64 = Base64Encode(digest, sizeof digest);
  std::strncpy(out, b64.c_str(), out_size);
}

VELM_EXTERN_C_API void CMN_GetSHA1(const char* text, char* out, std::size_t out_size) {
  try {
    SHA1Base64(text, out, out_size);
  } catch (...) {
  }
}

VELM_EXTERN_C_API void CMN_EncryptBF(const char* text, char* out, std::size_t out_size) {
  try {
    EncryptBFBase64(text, out, out_size);
  } catch (...) {
  }
}
