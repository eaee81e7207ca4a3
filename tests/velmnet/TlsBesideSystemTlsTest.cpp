// The tunnel's own TLS beside the machine's shared one in one process: libcurl (linked with the
// machine's libssl.so.3) fetches a page over TLS, a tunnel then connects with the anonymous suite,
// and libcurl fetches again. The two copies never call into each other: the process's global
// OpenSSL symbols are the shared library's, the tunnel's are its own.
#include <curl/curl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "TunnelTestPeer.h"
#include "esl/ESL_Object_Manager.h"
#include "velmnet/SSL_Socket.h"
#include "velmnet/VelmN_Server.h"
#include "velmnet/VelmN_Socket.h"

namespace {

constexpr std::uint32_t LOOPBACK = 0x7F000001;

// The machine's openssl command serving a page over TLS with a fresh self-signed certificate
// (its default suites: nothing the tunnel speaks), ended at destruction.
struct Https_Server {
  std::filesystem::path dir;
  std::uint16_t port = 0;
  std::unique_ptr<tunnel_test::Child> server;

  Https_Server() {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/velm-https-XXXXXX";
    if (!::mkdtemp(tmpl.data())) return;
    dir = tmpl;
    const std::string cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
    const std::string req = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '" +
                            key + "' -out '" + cert + "' >/dev/null 2>&1";
    if (std::system(req.c_str()) != 0) return;
    port = tunnel_test::free_port();
    server = std::make_unique<tunnel_test::Child>(std::vector<std::string>{
        "openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert", cert, "-key", key, "-www",
        "-quiet"});
  }
  ~Https_Server() {
    server.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  bool started() const { return server && server->pid > 0; }
  std::string url() const { return "https://127.0.0.1:" + std::to_string(port) + "/"; }
};

size_t discard(char*, size_t size, size_t n, void*) { return size * n; }

// One libcurl fetch over TLS without verification (the certificate is the test's own): the
// transfer's result and the HTTP status.
struct Fetch {
  CURLcode code = CURLE_FAILED_INIT;
  long status = 0;
};

Fetch fetch(const std::string& url) {
  Fetch f;
  CURL* c = curl_easy_init();
  if (!c) return f;
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 0L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discard);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 20L);
  curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  f.code = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &f.status);
  curl_easy_cleanup(c);
  return f;
}

// The file that holds the code at `address`.
std::string object_of(const void* address) {
  Dl_info info{};
  return ::dladdr(address, &info) && info.dli_fname ? info.dli_fname : "";
}

// Retries the fetch while the server is still starting (refused connections only).
Fetch fetch_when_up(const std::string& url) {
  Fetch f;
  for (int i = 0; i < 200; ++i) {
    f = fetch(url);
    if (f.code != CURLE_COULDNT_CONNECT) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return f;
}

class TlsBesideSystemTls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  static void TearDownTestSuite() { curl_global_cleanup(); }
  void TearDown() override { velmn_notify_shutdown(); }
};

TEST_F(TlsBesideSystemTls, ATunnelConnectsBetweenTwoFetchesOfTheSharedLibrary) {
  Https_Server https;
  ASSERT_TRUE(https.started()) << "the openssl command could not serve a page";

  const Fetch before = fetch_when_up(https.url());
  ASSERT_EQ(before.code, CURLE_OK) << curl_easy_strerror(before.code);
  EXPECT_EQ(before.status, 200);

  // A tunnel between two servers of this process, with the suite the machine's copy may refuse.
  ssl_socket_init();
  tunnel_test::Collector upcall;
  auto sys = std::make_unique<VelmN_Server>("velm:0", 100, &upcall, nullptr, 60000, 250000);
  sys->set_bind_address(LOOPBACK);
  std::uint16_t port = 0;
  ASSERT_GE(sys->new_VelmN_tunnel_acceptor_safe(0, 100, &port), 0);
  auto lib = std::make_unique<VelmN_Server>("adminui:unknown_user", 100, nullptr, nullptr, 60000, 250000);
  const std::int32_t id = lib->new_VelmN_tunnel_safe("velm:0", {LOOPBACK, port}, 30000, nullptr);
  ASSERT_GE(id, 0);
  EXPECT_TRUE(wait_for([&] { return lib->pending_count() == 0 && sys->stats()->tunnels.load() == 1; }));
  EXPECT_TRUE(lib->handle_exists_safe(id));
  VelmN_socket* c = nullptr;
  ASSERT_GE(lib->open_velmn_socket_safe("no-buffer;velm:0;app:AT_ADMIN_UI", &c), 0);
  c->send("hello", 5);
  VelmN_socket* s = upcall.take();
  ASSERT_NE(s, nullptr);
  char buf[8] = {};
  s->recv_exact(buf, 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
  s->destroy();
  c->destroy();

  const Fetch after = fetch(https.url());
  EXPECT_EQ(after.code, CURLE_OK) << curl_easy_strerror(after.code);
  EXPECT_EQ(after.status, 200);
  lib.reset();
  sys.reset();
}

TEST_F(TlsBesideSystemTls, TheProcessWideSymbolsAreTheSharedLibrarysAndTheTunnelsItsOwn) {
  // libcurl has loaded the machine's library; a lookup by name finds its definitions, not the
  // copy linked into this program (whose symbols are kept out of the dynamic symbol table).
  curl_version_info(CURLVERSION_NOW);
  void* shared_new = ::dlsym(RTLD_DEFAULT, "SSL_CTX_new");
  ASSERT_NE(shared_new, nullptr);
  EXPECT_NE(object_of(shared_new).find("libssl.so"), std::string::npos) << object_of(shared_new);
  const void* own_new = reinterpret_cast<const void*>(&SSL_CTX_new);
  EXPECT_NE(shared_new, own_new);
  EXPECT_EQ(object_of(own_new).find("libssl.so"), std::string::npos) << object_of(own_new);
  // Each copy's state is its own: the shared library's version text answers from its own data.
  using Version_Fn = const char* (*)(int);
  auto shared_version = reinterpret_cast<Version_Fn>(::dlsym(RTLD_DEFAULT, "OpenSSL_version"));
  ASSERT_NE(shared_version, nullptr);
  EXPECT_NE(reinterpret_cast<const void*>(shared_version), reinterpret_cast<const void*>(&OpenSSL_version));
  EXPECT_NE(object_of(reinterpret_cast<const void*>(shared_version)).find("libcrypto.so"), std::string::npos);
}

class Esl_Environment : public ::testing::Environment {
 public:
  void SetUp() override { ESL_Object_Manager::startup(); }
  void TearDown() override { ESL_Object_Manager::shutdown(); }
};
const auto* const esl_env = ::testing::AddGlobalTestEnvironment(new Esl_Environment);

}  // namespace
