// What the file and backup tests share: the library connected to an in-process velmsim and
// logged in, the host's reports, local files and their SHA-256.
#pragma once

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "AdminLoginSupport.h"
#include "HostReports.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "uilib/Connection.h"
#include "uilib/VelmUILibA.h"

namespace files_test {

// An inline variable has one definition however many sources include the header, so the
// environment is registered once per program, before main() runs the tests. GoogleTest takes
// ownership of it.
inline ::testing::Environment* const uilib_env = ::testing::AddGlobalTestEnvironment(new Uilib_Environment);

using Report = Host_Report;

// A missing file reads as an empty string, so a test that must tell the two apart needs exists()
// as well.
inline std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream out;
  out << f.rdbuf();
  return std::move(out).str();
}
inline void write_file(const std::string& path, const std::string& data) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
}
// The same size and seed give the same bytes. For n = 10 there are two draws, and the second
// copies only min(8, 10 - 8) = 2 bytes, so nothing is written past the end.
inline std::string random_bytes(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  std::mt19937_64 rng(seed);
  for (std::size_t i = 0; i < n; i += 8) {  // eight bytes a draw
    const std::uint64_t v = rng();
    std::memcpy(s.data() + i, &v, std::min<std::size_t>(8, n - i));
  }
  return s;
}
// Hashes in pieces of 64 KiB, so large files need not be held in memory.
inline std::string sha256_file(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  // This word can never equal a digest of 64 hex digits, so comparing it with the hash of an
  // existing file fails.
  if (!f) return "missing";
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
  std::vector<unsigned char> b(1 << 16);
  std::size_t n;
  while ((n = std::fread(b.data(), 1, b.size(), f)) > 0) EVP_DigestUpdate(ctx, b.data(), n);
  std::fclose(f);
  unsigned char md[32];
  unsigned len = 0;
  EVP_DigestFinal_ex(ctx, md, &len);
  EVP_MD_CTX_free(ctx);
  std::string hex;
  char h[3];
  for (unsigned i = 0; i < len; ++i) {
    std::snprintf(h, sizeof h, "%02x", md[i]);
    hex += h;
  }
  return hex;
}
// lstat does not follow links, so a link counts as existing even if its target is gone.
inline bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}
// Names in a folder (recursively) that start with `prefix`.
inline std::vector<std::string> names_with_prefix(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> out;
  // With an error code a missing folder yields an empty list instead of an exception.
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->path().filename().string().rfind(prefix, 0) == 0) out.push_back(it->path().string());
  return out;
}

// velmsim on `address` with the library connected to it and logged in.
class Connected : public ::testing::Test {
 protected:
  static constexpr const char* kPassword = "Files-Test-Pw1";
  explicit Connected(std::uint32_t address) : address_(address) {}
  // The simulator must be up before the login. Reports from before the test are dropped before
  // recording starts, so each test counts only its own.
  void SetUp() override {
    Velmsim_Options o;
    o.address = address_;
    o.admin_password = kPassword;
    sys_ = std::make_unique<Sim_Fixture>(o);
    local_ = sys_->folder + "/local";
    std::filesystem::create_directories(local_);
    conn_ = std::make_unique<Admin_Connection>(sys_->address(), kPassword);
    ASSERT_TRUE(conn_->ok());
    take_reports();
    ADLL_SetExceptionCallback(&record_report);
  }
  // Reverse order of SetUp: recording ends first, then the connection goes while the simulator it
  // talks to still exists.
  void TearDown() override {
    ADLL_DelExceptionCallback();
    conn_.reset();
    sys_.reset();
  }
  Velmsim& sim() { return *sys_->sim; }
  std::string local(const std::string& name) const { return local_ + "/" + name; }

  std::uint32_t address_;
  std::unique_ptr<Sim_Fixture> sys_;
  std::string local_;
  std::unique_ptr<Admin_Connection> conn_;
};

}  // namespace files_test
