#!/usr/bin/env python3
"""A small text-to-speech service for tests, on one loopback address.

It answers the speaker-list request (/props.asp) and the conversion request (/tts.asp) in the
service's record format and serves the sound it made with espeak-ng, converted by sox to the
system's prompt format (mono, 8 kHz, 8-bit mu-law). Requests with another account are refused.
A test picks a behaviour through /control?mode=...:

  normal     the sound as above
  pcm        espeak-ng's own sound (16-bit PCM, 22 kHz), not converted
  otherhost  the sound's address names another host
  huge       the sound's address serves more bytes than any prompt may have
  nofile     the conversion answer carries no file
  error      every request answers 500
  blanklang  the first speaker's lang_id ends in a blank
  hold       a conversion request waits until /control?release=1

A proxy on a second port of the same address carries requests to the service as an HTTP proxy
(basic authentication), a SOCKS 4 proxy (the user id) or a SOCKS 5 proxy (user name and password),
all with the account PROXY_USER / PROXY_PASSWORD; /proxied lists "<kind>:<user>" per connection.

Usage: tts_service.py ADDRESS ACCOUNT PASSWORD; prints "PORT <n>" and "PROXY <n>" once it listens.
"""
import base64
import select
import socket
import socketserver
import struct
import http.server
import os
import subprocess
import sys
import tempfile
import threading
import urllib.parse

ADDRESS, ACCOUNT, PASSWORD = sys.argv[1], sys.argv[2], sys.argv[3]
WORK = tempfile.mkdtemp(prefix="tts-service-")
STATE = {"mode": "normal", "count": 0, "requests": [], "proxied": []}
PROXY_USER, PROXY_PASSWORD = "pxuser", "pxpass"
LOCK = threading.Lock()
RELEASE = threading.Event()


def make_sound(voice, text, name):
    raw = os.path.join(WORK, name + ".raw.wav")
    out = os.path.join(WORK, name + ".wav")
    subprocess.run(["espeak-ng", "-v", voice or "en-us", "-w", raw, "--", text], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    if STATE["mode"] == "pcm":
        os.replace(raw, out)
    else:
        subprocess.run(["sox", raw, "-r", "8000", "-c", "1", "-e", "u-law", "-b", "8", out],
                       check=True, timeout=60)
        os.remove(raw)
    return out


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def reply(self, code, body, kind="text/html"):
        self.send_response(code)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        q = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        with LOCK:
            STATE["requests"].append(self.path)
            mode = STATE["mode"]
        if url.path == "/control":
            if "release" in q:
                RELEASE.set()
                return self.reply(200, b"ok")
            with LOCK:
                STATE["mode"] = q.get("mode", "normal")
                RELEASE.clear()
            return self.reply(200, b"ok")
        if url.path == "/proxied":
            with LOCK:
                body = "\n".join(STATE["proxied"]).encode()
            return self.reply(200, body, "text/plain")
        if url.path == "/requests":
            with LOCK:
                body = "\n".join(STATE["requests"]).encode()
            return self.reply(200, body, "text/plain")
        if mode == "error":
            return self.reply(500, b"failure")
        if url.path in ("/props.asp", "/tts.asp") and (q.get("id") != ACCOUNT or q.get("passw") != PASSWORD):
            return self.reply(403, b"wrong account")
        host = "%s:%d" % (ADDRESS, self.server.server_address[1])
        if url.path == "/props.asp":
            lang = "1033 " if mode == "blanklang" else "1033"
            body = ("<html>Params = START<br>"
                    "speaker=Anna|speaker_id=en-us|desc=US English|lang_id=%s|server_ip=%s<br>"
                    "speaker=Klaus|speaker_id=de|desc=German|lang_id=x|server_ip=%s<br>"
                    "Params = END<br></html>" % (lang, host, host))
            return self.reply(200, body.encode())
        if url.path == "/tts.asp":
            if mode == "nofile":
                return self.reply(200, b"status=ok<br>file=<br>")
            if mode == "hold":
                RELEASE.wait(60)
            with LOCK:
                STATE["count"] += 1
                name = "s%d" % STATE["count"]
            try:
                make_sound(q.get("voice", ""), q.get("text", ""), name)
            except Exception as e:  # noqa: BLE001 - the test sees the failure as an HTTP error
                return self.reply(500, str(e).encode())
            where = {"otherhost": "http://127.0.0.2:%d/files/%s.wav" % (self.server.server_address[1], name),
                     "huge": "/files/huge.wav"}.get(mode, "http://%s/files/%s.wav" % (host, name))
            return self.reply(200, ("status=ok|file=%s<br>" % where).encode())
        if url.path == "/files/huge.wav":
            return self.reply(200, b"\0" * (6 * 1024 * 1024), "audio/wav")
        if url.path.startswith("/files/"):
            path = os.path.join(WORK, os.path.basename(url.path))
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    return self.reply(200, f.read(), "audio/wav")
        return self.reply(404, b"not found")


def relay(a, b):
    socks = [a, b]
    while True:
        ready, _, _ = select.select(socks, [], [], 30)
        if not ready:
            return
        for s in ready:
            data = s.recv(65536)
            if not data:
                return
            (b if s is a else a).sendall(data)


class ProxyHandler(socketserver.StreamRequestHandler):
    rbufsize = 0  # unbuffered: what follows a handshake is relayed from the socket itself

    def note(self, kind, user):
        with LOCK:
            STATE["proxied"].append("%s:%s" % (kind, user))

    def exact(self, n):
        data = b""
        while len(data) < n:
            chunk = self.rfile.read(n - len(data))
            if not chunk:
                raise EOFError()
            data += chunk
        return data

    def forward(self, host, port, first=b""):
        upstream = socket.create_connection((host, port), timeout=30)
        try:
            if first:
                upstream.sendall(first)
            relay(self.connection, upstream)
        finally:
            upstream.close()

    def socks4(self):
        cmd, port = struct.unpack(">BH", self.exact(3))
        ip = socket.inet_ntoa(self.exact(4))
        user = b""
        while True:
            c = self.exact(1)
            if c == b"\0":
                break
            user += c
        self.note("socks4", user.decode())
        if cmd != 1 or user.decode() != PROXY_USER:
            self.connection.sendall(b"\0\x5b" + b"\0" * 6)
            return
        self.connection.sendall(b"\0\x5a" + b"\0" * 6)
        self.forward(ip, port)

    def socks5(self):
        n = self.exact(1)[0]
        methods = self.exact(n)
        if 2 not in methods:
            self.connection.sendall(b"\x05\xff")
            return
        self.connection.sendall(b"\x05\x02")
        self.exact(1)
        user = self.exact(self.exact(1)[0]).decode()
        password = self.exact(self.exact(1)[0]).decode()
        ok = user == PROXY_USER and password == PROXY_PASSWORD
        self.connection.sendall(b"\x01\x00" if ok else b"\x01\x01")
        if not ok:
            return
        _, cmd, _, atyp = struct.unpack("BBBB", self.exact(4))
        if atyp == 1:
            host = socket.inet_ntoa(self.exact(4))
        elif atyp == 3:
            host = self.exact(self.exact(1)[0]).decode()
        else:
            host = socket.inet_ntop(socket.AF_INET6, self.exact(16))
        port = struct.unpack(">H", self.exact(2))[0]
        self.note("socks5", user)
        self.connection.sendall(b"\x05\x00\x00\x01" + b"\0" * 6)
        self.forward(host, port)

    def http(self, first):
        line = (first + self.rfile.readline()).decode("latin-1")
        headers = []
        user = None
        while True:
            h = self.rfile.readline().decode("latin-1")
            if h in ("\r\n", "\n", ""):
                break
            name, _, value = h.partition(":")
            if name.strip().lower() == "proxy-authorization":
                scheme, _, cred = value.strip().partition(" ")
                if scheme.lower() == "basic":
                    u, _, p = base64.b64decode(cred).decode().partition(":")
                    if u == PROXY_USER and p == PROXY_PASSWORD:
                        user = u
            elif name.strip().lower() not in ("proxy-connection", "connection"):
                headers.append(h)
        if user is None:
            self.connection.sendall(b"HTTP/1.1 407 Proxy Authentication Required\r\n"
                                    b"Proxy-Authenticate: Basic realm=\"tts\"\r\nContent-Length: 0\r\n\r\n")
            return
        method, target, _ = line.split(" ", 2)
        url = urllib.parse.urlsplit(target)
        self.note("http", user)
        path = url.path + ("?" + url.query if url.query else "")
        first = ("%s %s HTTP/1.0\r\n%sConnection: close\r\n\r\n" % (method, path, "".join(headers))).encode("latin-1")
        self.forward(url.hostname, url.port or 80, first)

    def handle(self):
        try:
            kind = self.exact(1)
            if kind == b"\x04":
                self.socks4()
            elif kind == b"\x05":
                self.socks5()
            else:
                self.http(kind)
        except (EOFError, OSError, ValueError):
            pass


class ProxyServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    server = http.server.ThreadingHTTPServer((ADDRESS, 0), Handler)
    proxy = ProxyServer((ADDRESS, 0), ProxyHandler)
    threading.Thread(target=proxy.serve_forever, daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)
    print("PROXY %d" % proxy.server_address[1], flush=True)
    try:
        server.serve_forever()
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
