// The simulated system's outward tests: an SMTP session with a given mail server and an LDAP
// bind with a given directory server. Both really connect; neither logs a password.
#pragma once

#include <cstdint>
#include <string>

struct Sim_Smtp_Test {
  std::string address;  // host name or IPv4 address
  int port = 25;
  int protocol = 0;     // 0 plain SMTP, 1 SMTP over SSL/TLS, 2 SMTP with STARTTLS
  bool need_login = false;
  std::string username;
  std::string password;
  int timeout_ms = 5000;
};

struct Sim_Smtp_Result {
  int code = 0;  // email_result_code
  std::string text;
};

// Greeting, EHLO, STARTTLS (protocol 2; protocol 1 starts with the TLS handshake), AUTH (when
// asked), MAIL FROM, RSET and QUIT. TLS checks the server's certificate and name. A text with CR or
// LF in any field is refused before connecting.
Sim_Smtp_Result sim_smtp_test(const Sim_Smtp_Test& t);

struct Sim_Ldap_Test {
  std::string host;
  int port = 389;
  int encryption = 0;  // 0 none, 1 SSL (ldaps), 2 StartTLS
  int timeout_s = 5;
  std::string bind_dn;   // empty: anonymous bind
  std::string password;
  std::string search_base;  // when set with an account name, the account is looked up there
  std::string account;      // account name searched as uid or cn (value escaped)
};

struct Sim_Ldap_Result {
  bool success = false;
  int code = 0;
  std::string text;
};

Sim_Ldap_Result sim_ldap_test(const Sim_Ldap_Test& t);
// The value escaped for use inside an LDAP search filter.
std::string sim_ldap_escape_filter(const std::string& value);
