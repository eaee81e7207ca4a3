#!/usr/bin/env python3
"""Stands in for the crash-report service: stores every POST to /crash_report/report.php as
<n>.query, <n>.auth and <n>.body in OUTDIR. Usage: report_server.py ADDRESS OUTDIR; prints the
port it listens on."""
import http.server
import os
import sys

OUT = sys.argv[2]
count = [0]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        path, _, query = self.path.partition("?")
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        if path != "/crash_report/report.php":
            self.send_response(404)
            self.end_headers()
            return
        count[0] += 1
        base = os.path.join(OUT, str(count[0]))
        with open(base + ".body.tmp", "wb") as f:
            f.write(body)
        with open(base + ".query", "w") as f:
            f.write(query)
        with open(base + ".auth", "w") as f:
            f.write(self.headers.get("Authorization", ""))
        os.rename(base + ".body.tmp", base + ".body")
        self.send_response(200)
        self.send_header("Content-Length", "2")
        self.end_headers()
        self.wfile.write(b"OK")

    def log_message(self, *args):
        pass


server = http.server.HTTPServer((sys.argv[1], 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
