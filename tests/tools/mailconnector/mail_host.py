#!/usr/bin/env python3
"""A mail host for the connector tests, on aiosmtpd.

Usage: mail_host.py ADDRESS PORT USER PASSWORD [CERT KEY]
With CERT and KEY it offers STARTTLS and AUTH PLAIN/LOGIN only after it; without them AUTH in the
clear. Only USER/PASSWORD log in. Prints "ready" once it listens; runs until stdin closes.
"""

import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

ADDRESS, PORT, USER, PASSWORD = sys.argv[1:5]
CERT, KEY = (sys.argv[5:7] + [None, None])[:2]


class Sink:
    async def handle_DATA(self, server, session, envelope):
        return "250 OK"


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = (isinstance(auth_data, LoginPassword) and auth_data.login.decode() == USER
          and auth_data.password.decode() == PASSWORD)
    return AuthResult(success=ok, handled=False)


if CERT:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(CERT, KEY)
    host = Controller(Sink(), hostname=ADDRESS, port=int(PORT), tls_context=context, require_starttls=False,
                      auth_require_tls=True, authenticator=authenticator, server_hostname=ADDRESS)
else:
    host = Controller(Sink(), hostname=ADDRESS, port=int(PORT), auth_require_tls=False,
                      authenticator=authenticator, server_hostname=ADDRESS)
host.start()
print("ready", flush=True)
sys.stdin.read()
host.stop()
