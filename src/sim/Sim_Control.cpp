/*
 * Keeps the simulated system's certificates, private key, trusted list and control state in a
 * SQLite file and answers the system-control, speaker and login-counter interfaces from it. The
 * servants add no state of their own: each call finds the store through control(), which goes by
 * the model serving the calling thread. Certificate input is parsed and checked with OpenSSL and
 * written back as freshly encoded PEM. The other servants mostly answer a stored value or a
 * built-in default, and leave a counted note of the commands they receive. The functions at the
 * end put these servants into the module tables.
 */
#include "sim/Sim_Control.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "IPC_LoginUser_server_Interfaces.h"
#include "IPC_SC.h"
#include "IPC_SC_Speaker_Interfaces.h"
#include "esl/ESL_String.h"
#include "sim/Sim_Config_Store.h"
#include "sim/Sim_Model.h"
#include "sim/Sim_Packages.h"
#include "sim/Sim_Sqlite.h"
#include "sim/Sim_Objects.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Free.h"
#include "xrpc/XRPC_Server.h"

namespace {

// Maps a model to its store. As a local static it is built on first use, so no other static object
// can reach it before it exists.
Sim_Model_Registry<Sim_Control>& registry() {
  static Sim_Model_Registry<Sim_Control> r;
  return r;
}

// Reads the message of the connection's latest error, so it has to be called before anything else
// runs on that connection.
[[noreturn]] void fail(sqlite3* db, const char* what) {
  throw ESL_Exception("Control store: %s: %s", what, sqlite3_errmsg(db));
}

// A failed prepare leaves by exception, so the callers can bind and step the statement without
// testing it.
void prepare(sqlite3* db, Sim_Stmt& st, const char* sql) {
  if (sqlite3_prepare_v2(db, sql, -1, &st.s, nullptr) != SQLITE_OK) fail(db, "prepare");
}

// Gives the servants a store or an exception, never null. A servant that calls this first has
// therefore changed nothing when the thread serves no system with a store.
Sim_Control& control() {
  Sim_Control* c = sim_current_control();
  if (!c) throw_internal_error("velmsim", "no control store serves this call");
  return *c;
}

}  // namespace

// ---- store ----------------------------------------------------------------------------------------

Sim_Control::Sim_Control(const std::string& path, Sim_Model* model) : model_(model) {
  db_.reset(sim_sqlite_open(path, "control store"));
  values_.create();
  exec("CREATE TABLE IF NOT EXISTS control_pems (kind TEXT PRIMARY KEY, pem TEXT NOT NULL)");
  exec("CREATE TABLE IF NOT EXISTS control_trusted (seq INTEGER PRIMARY KEY AUTOINCREMENT, pem TEXT NOT NULL)");
  // Registration comes last: when opening the file or creating a table throws, the destructor does
  // not run, and no entry for a half-built store would be left behind.
  registry().add(model_, this);
}

// The body runs before the members are destroyed, so the entry is gone from the registry before
// the database goes away.
Sim_Control::~Sim_Control() {
  registry().remove(model_, this);
}

// Takes no lock itself; set_trusted calls it several times while holding lock_, which a std::mutex
// does not allow to be taken twice.
void Sim_Control::exec(const char* sql) { sim_sqlite_exec(db_, sql, "control store"); }

// The detail first: a reader that sees the new count also sees its detail.
void Sim_Control::note(const std::string& name, const std::string& detail) {
  // The count is read, raised and written in separate calls. Without this lock two notes of the
  // same name could both read 4 and both write 5, losing one event.
  std::lock_guard<std::mutex> g(note_lock_);
  set_value("last:" + name, detail);
  set_number("count:" + name, count(name) + 1);
}

// Returns nullopt when no row of that kind exists, which the servants take as "not installed". The
// kinds used here are "cert", "key" and "chain".
std::optional<std::string> Sim_Control::pem(const std::string& kind) {
  std::lock_guard<std::mutex> g(lock_);
  Sim_Stmt st;
  prepare(db_, st, "SELECT pem FROM control_pems WHERE kind = ?1");
  // SQLITE_TRANSIENT makes SQLite take its own copy of the text, so the statement does not depend
  // on how long the caller's string lives.
  sqlite3_bind_text(st.s, 1, kind.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(st.s) != SQLITE_ROW) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0)));
}

// The kind is the primary key, so INSERT OR REPLACE keeps at most one text per kind and the new
// one takes the place of the old. The text is not examined here; the servants check it before they
// call.
void Sim_Control::set_pem(const std::string& kind, const std::string& text) {
  std::lock_guard<std::mutex> g(lock_);
  Sim_Stmt st;
  prepare(db_, st, "INSERT OR REPLACE INTO control_pems (kind, pem) VALUES (?1, ?2)");
  sqlite3_bind_text(st.s, 1, kind.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st.s, 2, text.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(st.s) != SQLITE_DONE) fail(db_, "set certificate");
}

// Deleting a kind that has no row also ends in SQLITE_DONE, so this is no error; a caller that
// must tell the difference asks pem() first.
void Sim_Control::erase_pem(const std::string& kind) {
  std::lock_guard<std::mutex> g(lock_);
  Sim_Stmt st;
  prepare(db_, st, "DELETE FROM control_pems WHERE kind = ?1");
  sqlite3_bind_text(st.s, 1, kind.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(st.s) != SQLITE_DONE) fail(db_, "remove certificate");
}

std::vector<std::string> Sim_Control::trusted() {
  std::lock_guard<std::mutex> g(lock_);
  Sim_Stmt st;
  // The sequence number grows with each insert, so this order is the order of the vector last
  // given to set_trusted, and positions in the result can serve as indexes.
  prepare(db_, st, "SELECT pem FROM control_trusted ORDER BY seq");
  std::vector<std::string> out;
  while (sqlite3_step(st.s) == SQLITE_ROW)
    out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0)));
  return out;
}

// Replaces the whole list. Delete and inserts share one transaction, so a failure at any entry
// brings the former list back and the exception reaches the caller; an empty vector simply clears
// the list.
void Sim_Control::set_trusted(const std::vector<std::string>& pems) {
  std::lock_guard<std::mutex> g(lock_);
  exec("BEGIN");
  try {
    exec("DELETE FROM control_trusted");
    Sim_Stmt st;
    prepare(db_, st, "INSERT INTO control_trusted (pem) VALUES (?1)");
    for (const std::string& p : pems) {
      // A statement that has been stepped must be reset before it takes a new binding. On the
      // first pass there is nothing to reset and the call does no harm.
      sqlite3_reset(st.s);
      sqlite3_bind_text(st.s, 1, p.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(st.s) != SQLITE_DONE) fail(db_, "set trusted");
    }
    exec("COMMIT");
  } catch (...) {
    // Uses the plain SQLite call and ignores its result, so that a failing rollback cannot replace
    // the exception being handled, which is the one rethrown.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// Null when the thread serves no model; control() turns a null result into an exception.
Sim_Control* sim_current_control() {
  Sim_Model* m = sim_current_model();
  return m ? registry().find(m) : nullptr;
}

// ---- certificates ---------------------------------------------------------------------------------

namespace {

struct Bio_Free { void operator()(BIO* b) const { BIO_free(b); } };
struct X509_Free { void operator()(X509* x) const { X509_free(x); } };
struct Key_Free { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
struct Req_Free { void operator()(X509_REQ* r) const { X509_REQ_free(r); } };
struct Store_Free { void operator()(X509_STORE* s) const { X509_STORE_free(s); } };
struct Ctx_Free { void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); } };
// Frees the stack and also releases one reference of every certificate on it, so a certificate
// that has another owner needs an extra reference before it is pushed.
struct Stack_Free { void operator()(STACK_OF(X509)* s) const { sk_X509_pop_free(s, X509_free); } };
using X509_Ptr = std::unique_ptr<X509, X509_Free>;
using Key_Ptr = std::unique_ptr<EVP_PKEY, Key_Free>;

// The BIO reads straight from the string's memory without copying it, so the text must outlive the
// returned object. That is why parse_certs keeps its own string.
std::unique_ptr<BIO, Bio_Free> read_bio(const std::string& text) {
  return std::unique_ptr<BIO, Bio_Free>(BIO_new_mem_buf(text.data(), int(text.size())));
}

// The data pointer belongs to the BIO and ends with it, so the bytes are copied out here. An empty
// BIO gives an empty string.
std::string bio_text(BIO* b) {
  char* p = nullptr;
  long n = BIO_get_mem_data(b, &p);
  return std::string(p ? p : "", n > 0 ? std::size_t(n) : 0);
}

// Every certificate of a PEM text, in order; empty when there is none or any block is malformed
// (a damaged last certificate must not shorten a chain silently).
std::vector<X509_Ptr> parse_certs(const char* text) {
  std::vector<X509_Ptr> out;
  if (!text) return out;
  const std::string held(text);
  // Counts the opening markers independently of the parser, to have a number to compare the parsed
  // certificates with.
  std::size_t blocks = 0;
  for (std::size_t at = held.find("-----BEGIN CERTIFICATE-----"); at != std::string::npos;
       at = held.find("-----BEGIN CERTIFICATE-----", at + 1))
    ++blocks;
  auto bio = read_bio(held);
  while (X509* x = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) out.emplace_back(x);
  // The read loop ends on an error even for good input, because running out of blocks counts as
  // one. It is cleared so that it does not stay in the thread's OpenSSL error queue.
  ERR_clear_error();
  // Reading stops at the first block that fails. With three markers and a damaged second block,
  // one certificate is read, 1 differs from 3, and the result is empty instead of a chain of one.
  if (out.size() != blocks) out.clear();
  return out;
}

// Whether a certificate is valid now.
bool valid_now(X509* x) {
  // The comparison gives a negative number for a past time, a positive one for a future time and 0
  // for a time it cannot read. Since 0 passes neither test, an unreadable date counts as not
  // valid.
  return X509_cmp_current_time(X509_get0_notBefore(x)) < 0 && X509_cmp_current_time(X509_get0_notAfter(x)) > 0;
}

// Null when the text holds no readable private key. The callback is passed because OpenSSL's
// default one would ask for the pass phrase on the terminal and hold up the call.
Key_Ptr parse_key(const std::string& text) {
  auto bio = read_bio(text);
  // No pass phrase: an encrypted key is refused rather than asked for.
  Key_Ptr k(PEM_read_bio_PrivateKey(bio.get(), nullptr, [](char*, int, int, void*) { return 0; }, nullptr));
  ERR_clear_error();
  return k;
}

std::string cert_pem(X509* x) {
  std::unique_ptr<BIO, Bio_Free> b(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(b.get(), x);
  return bio_text(b.get());
}

// Writes the key without encryption, as no cipher is given, which lets parse_key read it back
// without a pass phrase.
std::string key_pem(EVP_PKEY* k) {
  std::unique_ptr<BIO, Bio_Free> b(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey(b.get(), k, nullptr, nullptr, 0, nullptr, nullptr);
  return bio_text(b.get());
}

// The system's escaped form of a text: bytes above 127 as \XX, a backslash doubled.
std::string escaped(const std::string& utf8) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  // The bytes must be unsigned: as signed values those above 127 would be negative and miss the
  // 0x80 test. Byte 0xC3 gives 12 and 3, written as \C3. Doubling a real backslash keeps it
  // distinct from such an escape.
  for (unsigned char ch : utf8) {
    if (ch == '\\') {
      out += "\\\\";
    } else if (ch >= 0x80) {
      out += '\\';
      out += hex[ch >> 4];
      out += hex[ch & 15];
    } else {
      out += char(ch);
    }
  }
  return out;
}

// "/C=DE/L=M\C3\BCnchen/CN=..." with the values as escaped UTF-8.
std::string subject_text(X509* x) {
  X509_NAME* n = X509_get_subject_name(x);
  std::string out;
  for (int i = 0; i < X509_NAME_entry_count(n); ++i) {
    X509_NAME_ENTRY* e = X509_NAME_get_entry(n, i);
    const int nid = OBJ_obj2nid(X509_NAME_ENTRY_get_object(e));
    unsigned char* utf8 = nullptr;
    const int len = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(e));
    // A field type unknown to OpenSSL is shown as "?", and a value that cannot be converted to
    // UTF-8 as empty, so the entry still appears in the text.
    out += std::string("/") + (nid == NID_undef ? "?" : OBJ_nid2sn(nid)) + "=" +
           escaped(len > 0 ? std::string(reinterpret_cast<char*>(utf8), std::size_t(len)) : std::string());
    OPENSSL_free(utf8);
  }
  return out;
}

std::string common_name(X509* x) {
  X509_NAME* n = X509_get_subject_name(x);
  // Starting at -1 searches from the beginning, so a subject with several common names answers its
  // first. One with none gives an empty string.
  const int at = X509_NAME_get_index_by_NID(n, NID_commonName, -1);
  if (at < 0) return "";
  unsigned char* utf8 = nullptr;
  const int len = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(n, at)));
  std::string out = len > 0 ? std::string(reinterpret_cast<char*>(utf8), std::size_t(len)) : std::string();
  OPENSSL_free(utf8);
  return escaped(out);
}

// Null info and body mean there is no certificate. A stored text yields one subject line per
// certificate, joined by line breaks; if it does not parse, info is empty while body still carries
// the text.
void fill_certificate(IPC_SC::t_certificate& out, const std::optional<std::string>& pem) {
  out.info = nullptr;
  out.body = nullptr;
  if (!pem) return;
  std::vector<X509_Ptr> certs = parse_certs(pem->c_str());
  std::string info;
  for (const X509_Ptr& c : certs) info += (info.empty() ? "" : "\n") + subject_text(c.get());
  out.info = XRPC_Strdup(info.c_str());
  out.body = XRPC_Strdup(pem->c_str());
}

bool add_name(X509_NAME* n, const char* field, const char* value) {
  // An absent or empty field is left out of the subject and counts as success; only a value that
  // OpenSSL refuses, for instance one over the length limit of its field, makes this false.
  if (!value || !*value) return true;
  return X509_NAME_add_entry_by_txt(n, field, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(value), -1, -1,
                                    0) == 1;
}

// A host name: dot-separated labels of letters, digits and inner hyphens, a leading "*." allowed;
// the last label is not of digits only (that is a malformed IPv4 address).
bool dns_name(const std::string& name) {
  // Only one leading wildcard label is taken off. The star in "a.*.org" stays in and is refused by
  // the character test below.
  std::string rest = name.rfind("*.", 0) == 0 ? name.substr(2) : name;
  if (rest.empty() || rest.size() > 253) return false;
  std::size_t start = 0;
  bool digits_only = false;
  // The limit is inclusive so that a trailing dot is seen. For "a." the second pass starts at 2,
  // equal to the size, finds an empty label and refuses the name; a plain "a" moves start past the
  // size and ends.
  while (start <= rest.size()) {
    std::size_t end = rest.find('.', start);
    if (end == std::string::npos) end = rest.size();
    const std::string label = rest.substr(start, end - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    // Set again for every label, so after the loop it describes the last one. "a.b.300" is refused
    // for its "300", while "300.b.a" passes.
    digits_only = true;
    for (char ch : label) {
      if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-') return false;
      if (!std::isdigit(static_cast<unsigned char>(ch))) digits_only = false;
    }
    start = end + 1;
  }
  return !digits_only;
}

// Accepts what OpenSSL reads as an IPv4 or IPv6 address. A failed parse leaves an error in the
// queue, cleared here because a refusal is an ordinary answer.
bool ip_address(const std::string& name) {
  ASN1_OCTET_STRING* ip = a2i_IPADDRESS(name.c_str());
  ERR_clear_error();
  ASN1_OCTET_STRING_free(ip);
  return ip != nullptr;
}

// Subject and host names of a content record; false when a field is refused (an address that is
// not one, a host that is no host name, a field longer than X.509 allows).
template <class C>
bool fill_name(X509_NAME* n, const C& c, std::string& alt_names) {
  // The code is taken as exactly two characters, and the added zero ends the string. A code that
  // starts with zero is an empty string, so add_name leaves the country out.
  char country[3] = {c.Country_Code[0], c.Country_Code[1], 0};
  std::string cn;
  for (std::uint32_t i = 0; i < c.Hosts.len; ++i) {
    const std::string name = c.Hosts.val[i].name ? c.Hosts.val[i].name : "";
    const bool ip = c.Hosts.val[i].identifier == IPC_SC::HOST_IP;
    // The check comes before the name enters alt_names because commas separate the entries there;
    // a host name that passes dns_name holds only letters, digits, hyphens, dots and a leading
    // star, so it cannot add an entry of its own.
    if (ip ? !ip_address(name) : !dns_name(name)) return false;
    if (cn.empty()) cn = name;
    // Builds the text form OpenSSL's extension parser takes. Hosts "a.org" and "b.org" give
    // "DNS:a.org,DNS:b.org", and the first of them is also the common name.
    alt_names += std::string(alt_names.empty() ? "" : ",") + (ip ? "IP:" : "DNS:") + name;
  }
  // At least one host is required. As common name, the first one must also fit the 64 characters
  // X.509 allows there, although dns_name accepts up to 253.
  if (cn.empty()) return false;
  return add_name(n, "C", country) && add_name(n, "ST", c.State_Province) && add_name(n, "L", c.Locality) &&
         add_name(n, "O", c.Organization) && add_name(n, "OU", c.Organization_Unit) && add_name(n, "CN", cn.c_str());
}

// The chain from the certificate that issued `cert` up to the root, sender first; empty when a
// certificate of `chain` is not part of that path.
std::vector<X509_Ptr> chain_in_order(X509* cert, std::vector<X509_Ptr> chain) {
  std::vector<X509_Ptr> ordered;
  X509* current = cert;
  for (;;) {
    // A self-issued certificate is the root and ends the path. The system's own certificate is
    // exempt, so that for a self-signed one the chain may consist of a copy of itself.
    if (X509_check_issued(current, current) == X509_V_OK && current != cert) break;
    auto issuer = std::find_if(chain.begin(), chain.end(),
                               [&](const X509_Ptr& c) { return X509_check_issued(c.get(), current) == X509_V_OK; });
    if (issuer == chain.end()) break;
    ordered.push_back(std::move(*issuer));
    // The moved-from entry is null and must leave the vector before the next search, which hands
    // each remaining pointer to OpenSSL.
    chain.erase(issuer);
    // Points at the certificate itself, not at the vector's slot, so it stays valid when the
    // vector grows.
    current = ordered.back().get();
  }
  ERR_clear_error();
  // Certificates left over are not on the path. This test covers names and key identifiers, not
  // signatures; those are checked by verify_with_chain.
  if (!chain.empty()) ordered.clear();
  return ordered;
}

// The verification of `cert` with `chain`, the chain's self-signed certificates trusted:
// X509_V_OK or the first error.
int verify_with_chain(X509* cert, std::vector<X509_Ptr>& chain) {
  // Trust comes only from the chain given, not from the computer's certificate store, so the
  // result tells whether the chain by itself reaches a self-signed root with valid signatures and
  // dates.
  std::unique_ptr<X509_STORE, Store_Free> store(X509_STORE_new());
  std::unique_ptr<STACK_OF(X509), Stack_Free> untrusted(sk_X509_new_null());
  for (X509_Ptr& c : chain) {
    if (X509_check_issued(c.get(), c.get()) == X509_V_OK)
      X509_STORE_add_cert(store.get(), c.get());
    else {
      // The stack releases its certificates when it goes, while the chain keeps owning them, so
      // each one pushed needs a reference of its own. Without it the certificate would be freed
      // twice.
      X509_up_ref(c.get());
      sk_X509_push(untrusted.get(), c.get());
    }
  }
  // Declared after the store and the stack so that it is destroyed before them, since it refers to
  // both.
  std::unique_ptr<X509_STORE_CTX, Ctx_Free> ctx(X509_STORE_CTX_new());
  if (!X509_STORE_CTX_init(ctx.get(), store.get(), cert, untrusted.get())) return X509_V_ERR_UNSPECIFIED;
  const int result = X509_verify_cert(ctx.get()) == 1 ? X509_V_OK : X509_STORE_CTX_get_error(ctx.get());
  ERR_clear_error();
  return result;
}

// These errors mean that an issuer was not found. Others, such as an expired certificate or a bad
// signature, are not in the list and make SetCertificateChain refuse the input.
bool incomplete_chain(int error) {
  return error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY || error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT ||
         error == X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE;
}

// Works on three stored texts: the system's key, its certificate and the issuing chain. The
// setters check new input against the texts already stored, so the usual order is key, then
// certificate, then chain.
class SC_Certificates : public IPC_SC::Certificate_Management_servant {
 public:
  // The error code speaks of the system's certificate alone; a missing chain shows only as null
  // texts in CA.
  void GetCertificatePack(IPC_SC::t_certificate_pack* r) override {
    Sim_Control& c = control();
    std::optional<std::string> cert = c.pem("cert");
    r->err = cert ? IPC_SC::CERT_OK : IPC_SC::CERT_NoCertificate;
    r->key_exists = c.pem("key").has_value();
    fill_certificate(r->velm, cert);
    fill_certificate(r->CA, c.pem("chain"));
  }

  // A certificate for the system's key: refused when malformed or made for another key.
  IPC_SC::CERT_ErrCode SetCertificate(IPC_SC::t_certificate* a) override {
    Sim_Control& c = control();
    std::vector<X509_Ptr> certs = parse_certs(a ? a->body : nullptr);
    // Exactly one certificate is accepted, so a whole chain is refused here. A null argument
    // parses to an empty list and is refused by the same test.
    if (certs.size() != 1 || !valid_now(certs[0].get())) return IPC_SC::CERT_Error;
    std::optional<std::string> key = c.pem("key");
    if (!key) return IPC_SC::CERT_NoKey;
    Key_Ptr k = parse_key(*key);
    if (!k || X509_check_private_key(certs[0].get(), k.get()) != 1) {
      ERR_clear_error();
      return IPC_SC::CERT_Error;
    }
    // Stores the certificate encoded anew, so text around the PEM block in the input is not kept.
    c.set_pem("cert", cert_pem(certs[0].get()));
    return IPC_SC::CERT_OK;
  }

  // The chain is stored sender first. One that does not certify the system's certificate, holds
  // a damaged or unrelated certificate or fails verification is refused and the stored chain
  // stays; one that stops short of a root is kept and answered as a bad chain.
  IPC_SC::CERT_ErrCode SetCertificateChain(IPC_SC::t_certificate* a) override {
    Sim_Control& c = control();
    std::vector<X509_Ptr> chain = parse_certs(a ? a->body : nullptr);
    if (chain.empty()) return IPC_SC::CERT_Error;
    std::optional<std::string> cert = c.pem("cert");
    if (!cert) return IPC_SC::CERT_NoCertificate;
    std::vector<X509_Ptr> own = parse_certs(cert->c_str());
    if (own.empty()) return IPC_SC::CERT_Error;
    // Ordering comes before verification: it needs the system's certificate as its starting point
    // and drops a chain with unrelated members, which verification alone would ignore.
    chain = chain_in_order(own[0].get(), std::move(chain));
    if (chain.empty()) return IPC_SC::CERT_Error;
    const int verified = verify_with_chain(own[0].get(), chain);
    if (verified != X509_V_OK && !incomplete_chain(verified)) return IPC_SC::CERT_Error;
    std::string text;
    for (X509_Ptr& x : chain) text += cert_pem(x.get());
    c.set_pem("chain", text);
    // CERT_BadChain is returned after the chain has been stored, so to a caller it means "kept but
    // incomplete", unlike CERT_Error, which leaves the stored chain alone.
    return verified == X509_V_OK ? IPC_SC::CERT_OK : IPC_SC::CERT_BadChain;
  }

  IPC_SC::CERT_ErrCode RemoveCertificate() override { return remove("cert", IPC_SC::CERT_NoCertificate); }
  IPC_SC::CERT_ErrCode RemoveCertificateChain() override { return remove("chain", IPC_SC::CERT_NoCertificate); }

  // A self-signed certificate for the system's key; it replaces the current one.
  IPC_SC::CERT_ErrCode GenerateCertificate(IPC_SC::t_certificate_content* a) override {
    Sim_Control& c = control();
    std::optional<std::string> key = c.pem("key");
    if (!key) return IPC_SC::CERT_NoKey;
    Key_Ptr k = parse_key(*key);
    // Days must be positive; zero would give a certificate that ends the moment it begins.
    if (!k || !a || a->Days <= 0) return IPC_SC::CERT_Error;
    X509_Ptr x(X509_new());
    std::string alt;
    // Version value 2 stands for X.509 version 3, which is needed for the subject alternative name
    // extension added below.
    if (!X509_set_version(x.get(), 2) || !fill_name(X509_get_subject_name(x.get()), *a, alt)) return IPC_SC::CERT_Error;
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    // Clears the top bit, so a first byte of 0xFF becomes 0x7F. The number stays below 2^63 and
    // fits eight bytes as a positive integer, where a set top bit would need a ninth.
    serial[0] &= 0x7F;
    ASN1_INTEGER_set_uint64(X509_get_serialNumber(x.get()), [&] {
      std::uint64_t v = 0;
      for (unsigned char b : serial) v = v << 8 | b;
      return v;
    }());
    // Copies the subject as issuer, which makes the certificate self-issued, so it must come after
    // fill_name has completed the subject.
    X509_set_issuer_name(x.get(), X509_get_subject_name(x.get()));
    X509_gmtime_adj(X509_getm_notBefore(x.get()), 0);
    X509_time_adj_ex(X509_getm_notAfter(x.get()), a->Days, 0, nullptr);
    X509_set_pubkey(x.get(), k.get());
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is both issuer and subject of the extension context, because it signs
    // itself.
    X509V3_set_ctx(&ctx, x.get(), x.get(), nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, alt.c_str());
    if (!ext) {
      ERR_clear_error();
      return IPC_SC::CERT_Error;
    }
    // The certificate takes a copy of the extension, so the one made here is still ours to free.
    X509_add_ext(x.get(), ext, -1);
    X509_EXTENSION_free(ext);
    // Signing is the last change, since the signature covers the names, dates, key and extension
    // set before it.
    if (!X509_sign(x.get(), k.get(), EVP_sha256())) {
      ERR_clear_error();
      return IPC_SC::CERT_Error;
    }
    c.set_pem("cert", cert_pem(x.get()));
    return IPC_SC::CERT_OK;
  }

  void GetCertificateRequest(IPC_SC::t_certificate_req_content* a, IPC_SC::t_cert_req* r) override {
    Sim_Control& c = control();
    // Set first, so that the early returns for a missing key or a failure hand back a null
    // request.
    r->request = nullptr;
    std::optional<std::string> key = c.pem("key");
    if (!key) {
      r->err = IPC_SC::CERT_NoKey;
      return;
    }
    Key_Ptr k = parse_key(*key);
    std::unique_ptr<X509_REQ, Req_Free> req(X509_REQ_new());
    std::string alt;
    // The order of the tests matters: the key and the argument are known to be non-null before
    // they are used, and later steps are skipped once one fails.
    bool made = k && a && fill_name(X509_REQ_get_subject_name(req.get()), *a, alt) && X509_REQ_set_pubkey(req.get(), k.get());
    if (made) {
      // The host addresses as the request's subject alternative names.
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, alt.c_str());
      STACK_OF(X509_EXTENSION)* exts = sk_X509_EXTENSION_new_null();
      const bool pushed = ext && exts && sk_X509_EXTENSION_push(exts, ext) > 0;
      made = pushed && X509_REQ_add_extensions(req.get(), exts) == 1;
      // Once pushed, the extension belongs to the stack and is freed with it below; only one that
      // was never pushed is freed here. Doing both would free it twice.
      if (!pushed && ext) X509_EXTENSION_free(ext);
      if (exts) sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
    }
    // When made is false the signing is not tried, so a null key never reaches it.
    if (!made || !X509_REQ_sign(req.get(), k.get(), EVP_sha256())) {
      ERR_clear_error();
      r->err = IPC_SC::CERT_Error;
      return;
    }
    std::unique_ptr<BIO, Bio_Free> b(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509_REQ(b.get(), req.get());
    r->err = IPC_SC::CERT_OK;
    r->request = XRPC_Strdup(bio_text(b.get()).c_str());
  }

  IPC_SC::CERT_ErrCode GenerateCertificateKey() override {
    Sim_Control& c = control();
    // An existing key is never replaced here, as that would leave a stored certificate without its
    // matching key. It has to be removed first.
    if (c.pem("key")) return IPC_SC::CERT_AlreadyExist;
    Key_Ptr k(EVP_RSA_gen(2048));
    if (!k) {
      ERR_clear_error();
      return IPC_SC::CERT_Error;
    }
    c.set_pem("key", key_pem(k.get()));
    return IPC_SC::CERT_OK;
  }

  void GetCertificateKey(IPC_SC::t_cert_key_err* r) override {
    std::optional<std::string> key = control().pem("key");
    r->err = key ? IPC_SC::CERT_OK : IPC_SC::CERT_NoKey;
    r->body = key ? XRPC_Strdup(key->c_str()) : nullptr;
  }

  // A key that does not belong to the current certificate is refused.
  IPC_SC::CERT_ErrCode SetCertificateKey(IPC_SC::t_cert_key* a) override {
    Sim_Control& c = control();
    // A null argument or body becomes an empty text, which holds no key and is refused like a
    // malformed one.
    Key_Ptr k = parse_key(a && a->body ? a->body : "");
    if (!k) return IPC_SC::CERT_Error;
    // Without a certificate any readable key is accepted. With one, the public keys must match,
    // and a stored certificate that no longer parses refuses the new key too.
    if (std::optional<std::string> cert = c.pem("cert")) {
      std::vector<X509_Ptr> own = parse_certs(cert->c_str());
      if (own.empty() || X509_check_private_key(own[0].get(), k.get()) != 1) {
        ERR_clear_error();
        return IPC_SC::CERT_Error;
      }
    }
    c.set_pem("key", key_pem(k.get()));
    return IPC_SC::CERT_OK;
  }

  IPC_SC::CERT_ErrCode RemoveCertificateKey() override { return remove("key", IPC_SC::CERT_NoKey); }

  // The trusted certificates: those added, then the chain's, which go only with the chain.
  void GetTrustedList(IPC_SC::t_certificate_list* r) override {
    Sim_Control& c = control();
    std::vector<std::string> pems = c.trusted();
    // Marks where the added certificates end. With two added and a chain of two, entries 0 and 1
    // are removable and 2 and 3 are not. RemoveTrusted counts in the added ones only, so idx 2 is
    // answered there with CERT_NoCertificate.
    const std::size_t added = pems.size();
    if (std::optional<std::string> chain = c.pem("chain"))
      for (const X509_Ptr& x : parse_certs(chain->c_str())) pems.push_back(cert_pem(x.get()));
    r->list.len = std::uint32_t(pems.size());
    r->list.val = sim_alloc_array<IPC_SC::t_certificate_info>(r->list.len);
    for (std::size_t i = 0; i < pems.size(); ++i) {
      IPC_SC::t_certificate_info& e = r->list.val[i];
      std::vector<X509_Ptr> certs = parse_certs(pems[i].c_str());
      e.info = XRPC_Strdup(certs.empty() ? "" : subject_text(certs[0].get()).c_str());
      e.body = XRPC_Strdup(pems[i].c_str());
      e.idx = std::int32_t(i);
      e.name = XRPC_Strdup(certs.empty() ? "" : common_name(certs[0].get()).c_str());
      e.removable = i < added;
    }
  }

  IPC_SC::CERT_ErrCode AddTrusted(IPC_SC::t_certificate* a) override {
    Sim_Control& c = control();
    std::vector<X509_Ptr> certs = parse_certs(a ? a->body : nullptr);
    if (certs.size() != 1 || !valid_now(certs[0].get())) return IPC_SC::CERT_Error;
    // Comparing the newly encoded form finds a duplicate even when the input had other text around
    // its PEM block, because the stored entries were encoded the same way.
    std::string pem = cert_pem(certs[0].get());
    std::vector<std::string> list = c.trusted();
    for (const std::string& p : list)
      if (p == pem) return IPC_SC::CERT_AlreadyExist;
    list.push_back(pem);
    c.set_trusted(list);
    return IPC_SC::CERT_OK;
  }

  IPC_SC::CERT_ErrCode RemoveTrusted(xrpc_int32_t index) override {
    Sim_Control& c = control();
    std::vector<std::string> list = c.trusted();
    // The sign is tested first, since a negative index cast to an unsigned size would become a
    // huge number. Removing an entry moves the later ones down by one, so a client needs a fresh
    // list before it removes another.
    if (index < 0 || std::size_t(index) >= list.size()) return IPC_SC::CERT_NoCertificate;
    list.erase(list.begin() + index);
    c.set_trusted(list);
    return IPC_SC::CERT_OK;
  }

  // The servants are created with new in make(), so this call ends the object's life and nothing
  // may use it afterwards.
  void release() override { delete this; }

 private:
  // Shared by the three remove calls: a kind that is not stored answers the given code, and only a
  // stored one is deleted.
  static IPC_SC::CERT_ErrCode remove(const char* kind, IPC_SC::CERT_ErrCode missing) {
    Sim_Control& c = control();
    if (!c.pem(kind)) return missing;
    c.erase_pem(kind);
    return IPC_SC::CERT_OK;
  }
};

}  // namespace

// ---- applications and system status ---------------------------------------------------------------

namespace {

class SC_Application_Management : public IPC_SC::Application_Management_servant {
 public:
  void GetAppRegList(IPC_SC::t_app_reg_list* r) override {
    Sim_Model* m = sim_current_model();
    if (!m) throw_internal_error("velmsim", "no simulated system serves this call");
    // Read once, so the overall status and that of the entries agree even if another thread
    // changes it meanwhile.
    auto status = static_cast<IPC_SC::t_app_status>(m->app_status.load());
    r->status = status;
    for (int j = 0; j < AT_TOTAL; ++j) {
      auto& item = r->items[j];
      // Clears the whole entry first, so the fields not set below are zero. Entry 3 then gets type
      // 3, port 7103 and process number 1003.
      std::memset(static_cast<void*>(&item), 0, sizeof item);
      item.type = static_cast<t_app_type>(j);
      item.address.ep.addr.version = 4;
      item.address.ep.addr.ip4 = m->address();
      item.address.ep.port = static_cast<std::uint16_t>(7100 + j);
      item.status = status;
      item.pid.pid = 1000 + j;
    }
  }
  void GetAppStatusList(IPC_SC::t_app_status_list* r) override {
    Sim_Model* m = sim_current_model();
    if (!m) throw_internal_error("velmsim", "no simulated system serves this call");
    auto status = static_cast<IPC_SC::t_app_status>(m->app_status.load());
    r->status = status;
    for (auto& s : r->items) s = status;
  }
  void SystemUpdateRestart() override { control().note("update_restart"); }
  // The event is noted before the model's shutdown hook is called, so it is in the store by the
  // time the system goes down. A model without a hook only records the request.
  void SystemShutdown(t_stop_mode mode) override {
    Sim_Control& c = control();
    c.note("shutdown", std::to_string(int(mode)));
    c.set_number("reboot_requested", 0);
    // Both modes end with the system down; it serves again only when started anew.
    if (Sim_Model* m = sim_current_model(); m && m->shutdown) m->shutdown();
  }
  void SystemRestart(t_stop_mode mode) override {
    Sim_Control& c = control();
    c.note("restart", std::to_string(int(mode)));
    c.set_number("reboot_requested", 0);
    // Both modes end in a reboot: the system goes down shortly after answering and comes back.
    if (Sim_Model* m = sim_current_model(); m && m->reboot) m->reboot();
  }
  void DiskMaintenanceEnable() override { control().note("disk_maintenance"); }
  // The servers' addresses as set by a test, else the system's own address for every kind.
  void GetVelmSrvAddresses(IPC_SC::t_velm_srv_address_list* r) override {
    Sim_Control& c = control();
    // A stored list is answered as it is; the loop below runs only when there is none and gives
    // each kind an array of one IPv4 address.
    if (c.record("srv_addresses", IPC_SC::xdr_t_velm_srv_address_list, r)) return;
    for (IPC_SC::t_velm_srv_addresses& kind : r->srv_addresses) {
      kind.addr.len = 1;
      kind.addr.val = sim_alloc_array<t_ip_address>(1);
      kind.addr.val[0].version = 4;
      kind.addr.val[0].ip4 = c.model()->address();
    }
  }
  void PrepareForCleanInstall() override { control().note("prepare_clean_install"); }
  void release() override { delete this; }
};

class SC_System : public IPC_SC::System_servant {
 public:
  void GetRtSysStatus(IPC_SC::t_rt_sys_status* r) override {
    Sim_Control& c = control();
    r->cond = static_cast<IPC_SC::t_app_status>(c.model()->app_status.load());
    r->reboot_requested = c.number("reboot_requested", 0) != 0;
    // When the firmware update supplies the status, it is taken as it stands. The stored
    // "rt_state" below serves only when it does not.
    if (sim_fwupdate_status(&r->rt)) return;
    // "rt_state": 1 while a firmware upgrade runs (its progress record stays empty).
    r->rt.state = static_cast<IPC_SC::e_rt_state>(c.number("rt_state", IPC_SC::RTS_IDLE));
    if (r->rt.state == IPC_SC::RTS_IDLE) r->rt.last_result = static_cast<IPC_SC::e_success_code>(0);
    // A patch being applied is one being installed.
    if (r->rt.state == IPC_SC::RTS_PATCH) r->rt.patch_update.state = IPC_SC::PMS_INSTALL_IN_PROGRESS;
    r->reboot_requested = c.number("reboot_requested", 0) != 0;
  }
  void release() override { delete this; }
};

// ---- customer support ---------------------------------------------------------------------------

class SC_Customer_Service : public IPC_SC::CustomerService_servant {
 public:
  // State is kept per node by adding the number to the key, so node 7 uses "cs_ip:7" and
  // "cs_status:7". A null address is stored as empty text.
  void Connect(IPC_SC::t_cs_connect* a) override {
    Sim_Control& c = control();
    std::string node = std::to_string(a->node_id);
    c.set_value("cs_ip:" + node, a->ip ? a->ip : "");
    c.set_number("cs_status:" + node, IPC_SC::CS_CONNECTED);
    c.note("cs_connect", node + " " + (a->ip ? a->ip : ""));
  }
  void Disconnect(xrpc_int32_t node) override {
    Sim_Control& c = control();
    c.set_number("cs_status:" + std::to_string(node), IPC_SC::CS_NOT_RUNNING);
    c.note("cs_disconnect", std::to_string(node));
  }
  void GetStatus(xrpc_int32_t node, IPC_SC::t_cs_status* r) override {
    r->status = static_cast<IPC_SC::cs_status>(control().number("cs_status:" + std::to_string(node), 0));
  }
  bool IsConnectionRequired() override { return control().number("cs_connection_required", 0) != 0; }
  bool IsInfoRequired() override { return control().number("cs_info_required", 0) != 0; }
  // Receiving the information also answers the open question, so IsInfoRequired is false
  // afterwards.
  void SetInfo(IPC_SC::t_csinfo* a) override {
    Sim_Control& c = control();
    c.set_record("cs_info", IPC_SC::xdr_t_csinfo, *a);
    c.set_number("cs_info_required", 0);
  }
  void GetInfo(IPC_SC::t_csinfo* r) override {
    control().record("cs_info", IPC_SC::xdr_t_csinfo, r);
  }
  void ConnectionRejected() override { answered("cs_connection_required", "cs_connection_rejected", ""); }
  void ConnectionPostponed(xrpc_uint32_t delay) override {
    answered("cs_connection_required", "cs_connection_postponed", std::to_string(delay));
  }
  void InfoRejected() override { answered("cs_info_required", "cs_info_rejected", ""); }
  void InfoPostponed(xrpc_uint32_t delay) override {
    answered("cs_info_required", "cs_info_postponed", std::to_string(delay));
  }
  void release() override { delete this; }

 private:
  // Closes the question and then notes the answer. A connection postponed by 30 sets
  // "cs_connection_required" to 0, stores "30" as the last detail of "cs_connection_postponed" and
  // raises its count by one.
  static void answered(const char* question, const char* event, const std::string& detail) {
    Sim_Control& c = control();
    c.set_number(question, 0);
    c.note(event, detail);
  }
};

// ---- hardware ---------------------------------------------------------------------------------------

bool stored(const char* key, xdrproc_t xdr, void* out) { return control().record(key, xdr, out); }

class SC_Boards : public IPC_SC::Board_Management_servant {
 public:
  // The boards a test set, else one main board.
  void GetHwdInfoList(IPC_SC::t_board_list* r) override {
    if (stored("board_list", IPC_SC::xdr_t_board_list, r)) return;
    r->items.len = 1;
    r->items.val = sim_alloc_array<IPC_SC::t_board_reg_info>(1);
    IPC_SC::t_board_hw_info& hw = r->items.val[0].info;
    hw.cpu = XRPC_Strdup("x86_64");
    hw.revision = XRPC_Strdup("1");
    hw.bogomips = XRPC_Strdup("4800.00");
    hw.vendor = XRPC_Strdup("velmsim");
    hw.machine = XRPC_Strdup("simulated");
    hw.board = XRPC_Strdup("main");
    hw.serial_number = XRPC_Strdup("SIM0001");
    hw.hw_revision = XRPC_Strdup("A");
    hw.date = XRPC_Strdup("2026-01-01");
    hw.assembly = XRPC_Strdup("");
    hw.CPLD = XRPC_Strdup("");
    hw.FPGA = XRPC_Strdup("");
    hw.boot.version = XRPC_Strdup("1.0");
    hw.boot.build = XRPC_Strdup("1");
    hw.boot.date = XRPC_Strdup("2026-01-01");
    hw.boot.host = XRPC_Strdup("velmsim");
  }
  void release() override { delete this; }
};

// RAID: the state a test set (else operational and idle); an action on a disk slot outside 0-3
// answers -1, else the answer a test set (default 0), and is noted.
class SC_Raid : public IPC_SC::RAID_Management_servant {
 public:
  void GetState(IPC_SC::t_raid_state* r) override {
    if (stored("raid_state", IPC_SC::xdr_t_raid_state, r)) return;
    r->busy = 0;
    r->state = IPC_SC::RS_OPERATIONAL;
  }
  xrpc_int32_t Build(IPC_SC::t_raid_slots* s) override {
    std::string detail = std::to_string(s->raid_member_1_slot) + " " + std::to_string(s->raid_member_2_slot) +
                         " " + std::to_string(s->raid_spare_slot);
    // The two members must be different disks: slots 0 and 1 pass, while 2 and 2 answer -1.
    bool ok = slot_ok(s->raid_member_1_slot) && slot_ok(s->raid_member_2_slot) &&
              s->raid_member_1_slot != s->raid_member_2_slot;
    return action("raid_build", ok, detail);
  }
  xrpc_int32_t AddMember(xrpc_int32_t slot) override { return action("raid_add", slot_ok(slot), std::to_string(slot)); }
  xrpc_int32_t RemoveMember(xrpc_int32_t slot) override {
    return action("raid_remove", slot_ok(slot), std::to_string(slot));
  }
  xrpc_int32_t CheckDisk(xrpc_int32_t slot) override { return action("raid_check", slot_ok(slot), std::to_string(slot)); }
  xrpc_int32_t FormatDisk(xrpc_int32_t slot) override {
    return action("raid_format", slot_ok(slot), std::to_string(slot));
  }
  void release() override { delete this; }

 private:
  static bool slot_ok(std::int32_t slot) { return slot >= 0 && slot < 4; }
  // A refused action returns before the note, so the counters show only accepted ones. The stored
  // "raid_answer" is shared by every action, so a failure set there applies to all of them.
  static xrpc_int32_t action(const char* name, bool ok, const std::string& detail) {
    Sim_Control& c = control();
    if (!ok) return -1;
    c.note(name, detail);
    return static_cast<xrpc_int32_t>(c.number("raid_answer", 0));
  }
};

class SC_Leds : public IPC_SC::LED_Management_servant {
 public:
  void ClearLEDstatus() override {
    Sim_Control& c = control();
    // With the stored record gone, GetLEDstatus falls back to its defaults, which is what makes
    // the state look cleared.
    c.erase("led_status");
    c.note("led_clear");
  }
  void GetLEDstatus(TLED_LEDs_Status* r) override {
    if (stored("led_status", xdr_TLED_LEDs_Status, r)) return;
    r->pattern.Power = LED_PAT_GGGG;
    r->pattern.Load = LED_PAT_GGGG;
    r->pattern.Status = LED_PAT_GGGG;
    r->description.szPower = XRPC_Strdup("Power on");
    r->description.szLoad = XRPC_Strdup("Normal load");
    r->description.szStatus = XRPC_Strdup("System ready");
  }
  void release() override { delete this; }
};

class SC_Connection_Info : public IPC_SC::Connection_Info_servant {
 public:
  bool IsConsolePort() override { return control().number("console_port", 0) != 0; }
  void release() override { delete this; }
};

// Speaker sounds: the nine names a test or the administrator set, else empty names.
class SC_Speaker : public IPC_SC_Speaker::ISpeaker_servant {
 public:
  void SetSpeakerSound(IPC_SC_Speaker::t_sound_list* a) override {
    control().set_record("speaker_sounds", IPC_SC_Speaker::xdr_t_sound_list, *a);
  }
  void GetSpeakerSound(IPC_SC_Speaker::t_sound_list* r) override {
    if (stored("speaker_sounds", IPC_SC_Speaker::xdr_t_sound_list, r)) return;
    for (IPC_SC_Speaker::t_name& n : r->items) n.name = XRPC_Strdup(" ");  // no sound assigned
  }
  void release() override { delete this; }
};

// One factory per servant type, in the form the module tables expect. The context is not needed,
// because the servants look up their store on each call.
template <class T>
XRPC_Interface* make(XRPC_Server_Context*) {
  return new T;
}

// ---- redundancy ------------------------------------------------------------------------------------

// Counters a test set (else none) and the switch-box commands received, in their XDR form.
class URM_Client_Login : public IPC_LoginUser_server::IClientLoginServer_servant {
 public:
  void GetProfileLogCnt(IPC_LoginUser_server::TProfileUserCnt* r) override {
    stored("urm_profile_cnt", IPC_LoginUser_server::xdr_TProfileUserCnt, r);
  }
  void GetByVelmCnt(IPC_LoginUser_server::TByVelmNodesCnt* r) override {
    stored("urm_by_velm_cnt", IPC_LoginUser_server::xdr_TByVelmNodesCnt, r);
  }
  void GetForeignersCnt(IPC_LoginUser_server::TEntitiesCnt* r) override {
    stored("urm_foreigners_cnt", IPC_LoginUser_server::xdr_TEntitiesCnt, r);
  }
  void SwitchBoxByProfile(TSwitchBoxCmd* a) override { command("urm_switch_profile", *a, xdr_TSwitchBoxCmd); }
  void SwitchBoxByService(TSwitchBoxCmd* a) override { command("urm_switch_service", *a, xdr_TSwitchBoxCmd); }
  void SwitchBoxByNode(TSwitchBoxCmdAll* a) override { command("urm_switch_node", *a, xdr_TSwitchBoxCmdAll); }
  void release() override { delete this; }

 private:
  // The command is stored under "last_record:", apart from the "last:" key that note() writes, so
  // neither overwrites the other. The record goes first, so whoever sees the raised count also
  // finds the command.
  template <class T>
  static void command(const char* name, T& cmd, xdrproc_t xdr) {
    Sim_Control& c = control();
    c.set_record(std::string("last_record:") + name, xdr, cmd);
    c.note(name);
  }
};

}  // namespace

// Replaces only the factories named here; the other entries of the structure stay as the caller
// passed them.
void sim_control_factories(IPC_SC::SC_Module_factories& f) {
  f.Application_Management = make<SC_Application_Management>;
  f.System = make<SC_System>;
  f.Certificate_Management = make<SC_Certificates>;
  f.CustomerService = make<SC_Customer_Service>;
  f.Board_Management = make<SC_Boards>;
  f.RAID_Management = make<SC_Raid>;
  f.LED_Management = make<SC_Leds>;
  f.Connection_Info = make<SC_Connection_Info>;
}

XRPC_Module_Def sim_urm_module_def() {
  // Starts from the module's defaults, so the interfaces other than the login counters keep their
  // default servants.
  IPC_LoginUser_server::LoginUser_server_Module_factories f =
      IPC_LoginUser_server::LoginUser_server_Module_default_factories();
  f.IClientLoginServer = make<URM_Client_Login>;
  XRPC_Module_Def d{};
  IPC_LoginUser_server::LoginUser_server_Module_module_def(&d, f);
  return d;
}

// Returns the factories rather than a finished module definition, so the caller builds the module
// from them.
IPC_SC_Speaker::SC_Speaker_Module_factories sim_speaker_factories() {
  IPC_SC_Speaker::SC_Speaker_Module_factories f = IPC_SC_Speaker::SC_Speaker_Module_default_factories();
  f.ISpeaker = make<SC_Speaker>;
  return f;
}
