#!/usr/bin/env python3
"""An HTTPS server on loopback that publishes licence lists as their
authorities do, and fails as a network does, for ordwin --fetch's tests.

Usage: list_server.py FOLDER CERT KEY PORT_FILE LOG [SECONDS]

Serves FOLDER's files over TLS (CERT, KEY) on 127.0.0.1, on a port it
chooses and writes to PORT_FILE, and ends by itself after SECONDS (default
300). Each request is logged to LOG as "PATH STATUS".
  /NAME            the file, with its ETag and Last-Modified; 304 when
                   If-None-Match or If-Modified-Since says it is unchanged
  /truncated/NAME  its length declared, half of it sent, then the close
  /endless/NAME    bytes without end (no length), until the client stops
  /stall/NAME      the headers and a few bytes, then nothing
  /html/NAME       an HTML page (a portal's) with status 200
"""
import email.utils
import hashlib
import http.server
import os
import ssl
import sys
import threading
import time

FOLDER, CERT, KEY, PORT_FILE, LOG = sys.argv[1:6]
LIFETIME = float(sys.argv[6]) if len(sys.argv) > 6 else 300.0
log_lock = threading.Lock()


def log(path, status):
    with log_lock, open(LOG, "a") as out:
        out.write(f"{path} {status}\n")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        parts = self.path.strip("/").split("/")
        mode, name = (parts[0], parts[1]) if len(parts) == 2 else ("plain", parts[0])
        path = os.path.join(FOLDER, os.path.basename(name))
        if not os.path.isfile(path):
            log(self.path, 404)
            return self.send(404, b"not here\n", [("Content-Type", "text/plain")])
        data = open(path, "rb").read()
        kind = "application/zip" if name.endswith(".zip") else "text/plain"
        if mode == "html":
            log(self.path, 200)
            return self.send(200, b"<!DOCTYPE html><html><body>Please log in</body></html>\n",
                             [("Content-Type", "text/html; charset=utf-8")])
        if mode in ("endless", "stall"):
            log(self.path, 200)
            self.send_response(200)
            self.send_header("Content-Type", kind)
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            started = time.monotonic()
            try:
                self.wfile.write(data[:16])
                while time.monotonic() - started < 60:
                    if mode == "stall":
                        time.sleep(0.2)
                    else:
                        self.wfile.write(b"x" * 65536)
            except OSError:
                pass  # the client stopped: what the test wants
            return
        etag = '"' + hashlib.sha1(data).hexdigest() + '"'
        modified = email.utils.formatdate(int(os.stat(path).st_mtime), usegmt=True)
        headers = [("Content-Type", kind), ("ETag", etag), ("Last-Modified", modified)]
        if mode == "truncated":
            log(self.path, 200)
            self.send_response(200)
            for header, value in headers:
                self.send_header(header, value)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        since = self.headers.get("If-Modified-Since")
        unchanged = self.headers.get("If-None-Match") == etag
        if not self.headers.get("If-None-Match") and since:
            try:
                unchanged = int(os.stat(path).st_mtime) <= email.utils.parsedate_to_datetime(since).timestamp()
            except (TypeError, ValueError):
                unchanged = False
        if unchanged:
            log(self.path, 304)
            self.send_response(304)
            self.send_header("ETag", etag)
            self.end_headers()
            return
        log(self.path, 200)
        self.send(200, data, headers)


class Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        pass  # a client that distrusts the certificate, or stops a transfer: what the tests do


server = Server(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(CERT, KEY)
# The handshake in the request's thread, not in the one that accepts.
server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
with open(PORT_FILE + ".tmp", "w") as out:
    out.write(str(server.server_address[1]))
os.rename(PORT_FILE + ".tmp", PORT_FILE)
threading.Timer(LIFETIME, server.shutdown).start()
server.serve_forever()
