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

Usage: tts_service.py ADDRESS ACCOUNT PASSWORD; prints "PORT <n>" once it listens.
"""
import http.server
import os
import subprocess
import sys
import tempfile
import threading
import urllib.parse

ADDRESS, ACCOUNT, PASSWORD = sys.argv[1], sys.argv[2], sys.argv[3]
WORK = tempfile.mkdtemp(prefix="tts-service-")
STATE = {"mode": "normal", "count": 0, "requests": []}
LOCK = threading.Lock()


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
            with LOCK:
                STATE["mode"] = q.get("mode", "normal")
            return self.reply(200, b"ok")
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
            body = ("<html>Params = START<br>"
                    "speaker=Anna|speaker_id=en-us|desc=US English|lang_id=1033|server_ip=%s<br>"
                    "speaker=Klaus|speaker_id=de|desc=German|lang_id=x|server_ip=%s<br>"
                    "Params = END<br></html>" % (host, host))
            return self.reply(200, body.encode())
        if url.path == "/tts.asp":
            if mode == "nofile":
                return self.reply(200, b"status=ok<br>file=<br>")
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


def main():
    server = http.server.ThreadingHTTPServer((ADDRESS, 0), Handler)
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
