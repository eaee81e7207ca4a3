#!/usr/bin/env python3
"""A small SMTP listener for tests: one connection at a time on the given address and port.

Usage: smtp_listener.py ADDRESS PORT USER PASSWORD TRANSCRIPT
Answers EHLO/HELO, AUTH PLAIN (accepting only USER/PASSWORD), MAIL, RCPT, DATA, RSET, NOOP and
QUIT. Every command line it receives is appended to TRANSCRIPT, the AUTH argument replaced by
"ok" or "bad". Prints "ready" once listening.
"""

import base64
import socketserver
import sys

ADDRESS, PORT, USER, PASSWORD, TRANSCRIPT = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]


def note(line):
    with open(TRANSCRIPT, "a", encoding="utf-8") as fh:
        fh.write(line + "\n")


class Session(socketserver.StreamRequestHandler):
    def reply(self, text):
        self.wfile.write((text + "\r\n").encode())
        self.wfile.flush()

    def handle(self):
        self.reply("220 test.local ESMTP ready")
        authed = False
        while True:
            raw = self.rfile.readline(4096)
            if not raw:
                return
            line = raw.decode("latin-1").rstrip("\r\n")
            verb = line.split(" ", 1)[0].upper()
            if verb == "AUTH":
                parts = line.split(" ")
                good = False
                if len(parts) == 3 and parts[1].upper() == "PLAIN":
                    try:
                        _, user, password = base64.b64decode(parts[2]).decode().split("\0")
                        good = user == USER and password == PASSWORD
                    except ValueError:
                        good = False
                note("AUTH PLAIN " + ("ok" if good else "bad"))
                authed = good
                self.reply("235 2.7.0 Authentication successful" if good else "535 5.7.8 Authentication failed")
                continue
            note(line)
            if verb == "EHLO":
                self.reply("250-test.local")
                self.reply("250 AUTH PLAIN")
            elif verb == "HELO":
                self.reply("250 test.local")
            elif verb == "MAIL":
                if USER and not authed:
                    self.reply("530 5.7.0 Authentication required")
                else:
                    self.reply("250 2.1.0 Ok")
            elif verb in ("RCPT", "RSET", "NOOP"):
                self.reply("250 2.0.0 Ok")
            elif verb == "QUIT":
                self.reply("221 2.0.0 Bye")
                return
            else:
                self.reply("502 5.5.2 Command not recognised")


class Server(socketserver.TCPServer):
    allow_reuse_address = True


with Server((ADDRESS, PORT), Session) as server:
    print("ready", flush=True)
    server.serve_forever()
