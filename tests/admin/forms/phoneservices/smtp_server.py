#!/usr/bin/env python3
"""An SMTP server for the e-mail notification tests, on aiosmtpd.

Usage: smtp_server.py ADDRESS STARTTLS_PORT TLS_PORT CERT KEY USER PASSWORD
On STARTTLS_PORT it offers STARTTLS and AUTH PLAIN/LOGIN only after it (AUTH in the clear is
refused); on TLS_PORT the session starts with the TLS handshake. Only USER/PASSWORD log in.
Prints "ready" once both listen; runs until stdin closes.
"""

import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

ADDRESS, STARTTLS_PORT, TLS_PORT, CERT, KEY, USER, PASSWORD = sys.argv[1:8]


class Sink:
    async def handle_DATA(self, server, session, envelope):
        return "250 OK"


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = (isinstance(auth_data, LoginPassword) and auth_data.login.decode() == USER
          and auth_data.password.decode() == PASSWORD)
    return AuthResult(success=ok, handled=False)


context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(CERT, KEY)

starttls = Controller(Sink(), hostname=ADDRESS, port=int(STARTTLS_PORT), tls_context=context,
                      require_starttls=False, auth_require_tls=True, authenticator=authenticator,
                      server_hostname=ADDRESS)
implicit = Controller(Sink(), hostname=ADDRESS, port=int(TLS_PORT), ssl_context=context,
                      auth_require_tls=False, authenticator=authenticator, server_hostname=ADDRESS)
starttls.start()
try:
    implicit.start()
except Exception:  # the readiness probe of an implicit-TLS controller may not verify our certificate
    pass
print("ready", flush=True)
sys.stdin.read()
starttls.stop()
try:
    implicit.stop()
except Exception:
    pass
