#!/usr/bin/env python3
"""Loopback HTTP server for the network tests: crafted answers and injected faults.

A test starts it itself (tests/support/FaultServer.h): it binds 127.0.0.1 on an ephemeral port,
and on a second one with TLS when --cert and --key are given, prints "ready <port> <tls port>"
(0 without TLS) and serves until its standard input closes or it is killed. HTTP/1.1 with
keep-alive; every answer carries Date (http.server adds it). Error bodies hold the marker
VELMO-ERROR-BODY, so a test can scan a cache folder for an error body stored by mistake.

Routes (parameters in the query):
  /res/<name>         a resource of `size` bytes (default 1000), its bytes fixed by name and
                      version; ETag "<name>-v<version>" (etag=0: none), Last-Modified moving
                      with the version (lm=0: none), Cache-Control from cc, Expires from expires
                      (seconds after now). Answers 304 to a matching If-None-Match or
                      If-Modified-Since, 206 to "Range: bytes=N-" unless If-Range names another
                      version. chunk and delay (ms) send the body slowly, piece by piece;
                      hold=N stops a body from its start after N bytes until /release/<name>.
  /bump/<name>        the resource's next version
  /release/<name>     lets held bodies of the resource go on (this one and any later), and held
                      static files of that key
  /sum/<name>         sha256 (hex) of the resource's current bytes for that size
  /status/<code>      that status; 3xx with Location from `to`; answered after `delay` ms
  /redirect/<code>    a redirect with Location `to` (none without it)
  /loop/<n>           302 to loop/<n+1> (relative)
  /seq/<name>         hit i plays steps[i] of steps=200,404,reset,stall,... (the last repeats)
  /stall              headers (and `after` bytes of a `size` body), then silence
  /stallhead          reads the request and never answers
  /reset              `after` of `size` promised bytes, then a TCP reset
  /short              `after` of `size` promised bytes, then a clean close
  /gzip, /badgzip     gzip-coded body (size bytes decoded), or coded bytes that do not inflate
  /gzipbomb           `size` zero bytes gzip-coded: a small body that inflates a thousandfold
  /text               the bytes of `body` (percent-decoded) as text/plain with `charset`, if given;
                      Cache-Control from cc
  /json               `size` bytes of JSON text, an array of 1,000-letter strings (application/json);
                      gzip=1 codes it (it shrinks some thousandfold); Cache-Control from cc
  /inject             a 200 carrying the runtime's own Velmo- header names
  /dup, /early        a header sent twice; a 103 head before the answer
  /cookie/set, /cookie/get   Set-Cookie velmo=<v>; the Cookie header back as the body
  /bigheader          a header of `size` bytes
  /big                `size` bytes fast, ETag "big-<size>" (304 to it)
  /echo               JSON: method, path, headers, bodyLength, bodySha256
  /upload             a multipart/form-data POST read back as JSON: method, files (field name,
                      file name, sha256 of the bytes) and fields (name and text of each text part)
  /hits               requests seen for `path`, or for paths starting with `prefix`
  /lastrequest        JSON of the last request's headers for `path`
  /static/<name>      the file <name> of the folder given with --static (a page and its scripts
                      for a browser that records reference behaviour, or for the runtime's
                      launch); no subfolders; Cache-Control from cc (default no-store). hold=KEY
                      answers only once /release/KEY came or a file was answered with served=KEY
                      (a minute at most): a page's download held until another one has left
  /report, /reported  a POST body kept; the last one kept (empty before any)
"""

import argparse
import email.parser
import email.policy
import email.utils
import gzip
import hashlib
import http.server
import json
import os
import select
import socket
import ssl
import struct
import sys
import threading
import time
import urllib.parse
import zlib

MARKER = b"VELMO-ERROR-BODY"
BIG_BLOCK = bytes(range(256)) * 4096  # 1 MiB
BASE_TIME = 1_600_000_000  # Last-Modified of version 1; each version adds a day

lock = threading.Lock()
versions = {}
releases = {}  # name -> threading.Event, set by /release/<name>


def release_of(name):
    with lock:
        return releases.setdefault(name, threading.Event())
hits = {}
last_headers = {}
content_cache = {}
reported = b""


def content(name, version, size):
    key = (name, version, size)
    with lock:
        cached = content_cache.get(key)
    if cached is not None:
        return cached
    blocks = (hashlib.sha256(f"{name}:{version}:{i}".encode()).digest() for i in range((size + 31) // 32))
    data = b"".join(blocks)[:size]
    with lock:
        content_cache[key] = data
    return data


def http_date(seconds):
    return email.utils.formatdate(seconds, usegmt=True)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "VelmoFaultServer/1"
    disable_nagle_algorithm = True  # headers and body leave at once, without a delayed-ACK wait

    def log_message(self, *args):
        pass

    def finish(self):
        try:
            super().finish()
        except (OSError, ValueError):
            pass

    # ---- plumbing -------------------------------------------------------------------------

    def params(self):
        parsed = urllib.parse.urlsplit(self.path)
        return parsed.path, {k: v[-1] for k, v in urllib.parse.parse_qs(parsed.query).items()}

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def answer(self, code, body=b"", headers=(), send_body=True):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        no_body = code in (204, 304) or 100 <= code < 200
        if not no_body:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if send_body and not no_body and self.command != "HEAD":
            self.wfile.write(body)

    def error_body(self, code):
        return MARKER + f" status {code}".encode()

    def reset(self):
        self.wfile.flush()
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.connection.close()
        self.close_connection = True

    def stall(self, limit=60):
        self.wfile.flush()
        end = time.time() + limit
        while time.time() < end:
            readable, _, _ = select.select([self.connection], [], [], 0.5)
            if readable:
                try:
                    if not self.connection.recv(4096):
                        break
                except OSError:
                    break
        self.close_connection = True

    def handle_any(self):
        path, q = self.params()
        body = self.read_body()
        if path not in ("/hits", "/lastrequest", "/sum", "/reported") and not path.startswith("/sum/"):
            with lock:
                hits[path] = hits.get(path, 0) + 1
                last_headers[path] = [[k, v] for k, v in self.headers.items()]
        parts = path.strip("/").split("/")
        route = getattr(self, "route_" + parts[0], None) if parts[0] else None
        if route is None:
            self.answer(404, self.error_body(404))
            return
        route(parts[1:], q, body)

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = do_PATCH = do_OPTIONS = handle_any

    # ---- resources with validators --------------------------------------------------------

    def route_res(self, rest, q, body, name=None):
        name = name or "/".join(rest)
        size = int(q.get("size", 1000))
        with lock:
            version = versions.get(name, 1)
        data = content(name, version, size)
        etag = f'"{name}-v{version}"' if q.get("etag", "1") != "0" else None
        modified = BASE_TIME + version * 86400 if q.get("lm", "1") != "0" else None
        headers = []
        if etag:
            headers.append(("ETag", etag))
        if modified:
            headers.append(("Last-Modified", http_date(modified)))
        if "cc" in q:
            headers.append(("Cache-Control", q["cc"]))
        if "expires" in q:
            headers.append(("Expires", http_date(time.time() + int(q["expires"]))))
        headers.append(("Content-Type", "application/octet-stream"))

        if etag and self.headers.get("If-None-Match") == etag:
            self.answer(304, headers=headers)
            return
        since = self.headers.get("If-Modified-Since")
        if modified and since and not self.headers.get("If-None-Match"):
            parsed = email.utils.parsedate_to_datetime(since).timestamp()
            if modified <= parsed:
                self.answer(304, headers=headers)
                return
        start = 0
        rng = self.headers.get("Range", "")
        if_range = self.headers.get("If-Range")
        same = if_range is None or if_range == etag or (modified and if_range == http_date(modified))
        if rng.startswith("bytes=") and rng.endswith("-") and same:
            start = int(rng[6:-1])
            if start >= size:
                self.answer(416, self.error_body(416), [("Content-Range", f"bytes */{size}")])
                return
            headers.append(("Content-Range", f"bytes {start}-{size - 1}/{size}"))
        code = 206 if start else 200
        self.send_response(code)
        for h in headers:
            self.send_header(*h)
        self.send_header("Content-Length", str(size - start))
        self.end_headers()
        if self.command == "HEAD":
            return
        chunk = int(q.get("chunk", 0))
        delay = int(q.get("delay", 0)) / 1000.0
        rest_bytes = data[start:]
        # A held body waits part-way for the test (a pause or an abort lands mid-body however slow
        # the machine), a minute at most; a body that resumes past the hold does not wait again.
        hold = int(q.get("hold", 0)) if not start else 0
        if hold:
            self.wfile.write(rest_bytes[:hold])
            self.wfile.flush()
            release_of(name).wait(60)
            rest_bytes = rest_bytes[hold:]
        if not chunk:
            self.wfile.write(rest_bytes)
            return
        for i in range(0, len(rest_bytes), chunk):
            self.wfile.write(rest_bytes[i:i + chunk])
            self.wfile.flush()
            if delay:
                time.sleep(delay)

    def route_bump(self, rest, q, body):
        name = "/".join(rest)
        with lock:
            versions[name] = versions.get(name, 1) + 1
        self.answer(200, b"ok")

    def route_release(self, rest, q, body):
        release_of("/".join(rest)).set()
        self.answer(200, b"ok")

    def route_sum(self, rest, q, body):
        name = "/".join(rest)
        with lock:
            version = versions.get(name, 1)
        data = content(name, version, int(q.get("size", 1000)))
        self.answer(200, hashlib.sha256(data).hexdigest().encode())

    def route_big(self, rest, q, body):
        size = int(q.get("size", 1 << 20))
        etag = f'"big-{size}"'
        if self.headers.get("If-None-Match") == etag:
            self.answer(304, headers=[("ETag", etag)])
            return
        self.send_response(200)
        self.send_header("ETag", etag)
        self.send_header("Content-Length", str(size))
        self.end_headers()
        left = size
        while left > 0:
            piece = BIG_BLOCK[:min(left, len(BIG_BLOCK))]
            self.wfile.write(piece)
            left -= len(piece)

    # ---- statuses and redirects -----------------------------------------------------------

    def route_status(self, rest, q, body):
        code = int(rest[0])
        time.sleep(int(q.get("delay", 0)) / 1000.0)
        headers = [("Location", q["to"])] if "to" in q else []
        payload = self.error_body(code) if code >= 400 else f"status {code}".encode()
        self.answer(code, payload, headers)

    def route_redirect(self, rest, q, body):
        headers = [("Location", q["to"])] if "to" in q else []
        self.answer(int(rest[0]), b"redirect", headers)

    def route_loop(self, rest, q, body):
        self.answer(302, b"loop", [("Location", str(int(rest[0]) + 1))])

    def route_seq(self, rest, q, body):
        name = "/".join(rest)
        with lock:
            hit = hits.get(self.params()[0], 1) - 1
        steps = q.get("steps", "200").split(",")
        step = steps[min(hit, len(steps) - 1)]
        size = int(q.get("size", 1000))
        if step == "200":
            self.route_res(rest, {"size": str(size)}, body, name="seq-" + name)
        elif step == "reset":
            self.partial(size, size // 2)
            self.reset()
        elif step == "stall":
            self.partial(size, 0)
            self.stall()
        else:
            self.answer(int(step), self.error_body(int(step)))

    # ---- faults ---------------------------------------------------------------------------

    def partial(self, size, after):
        self.send_response(200)
        self.send_header("Content-Length", str(size))
        self.end_headers()
        self.wfile.write(content("partial", 1, size)[:after])

    def route_stall(self, rest, q, body):
        self.partial(int(q.get("size", 1000)), int(q.get("after", 0)))
        self.stall()

    def route_stallhead(self, rest, q, body):
        self.stall()

    def route_reset(self, rest, q, body):
        size = int(q.get("size", 100000))
        self.partial(size, int(q.get("after", size // 2)))
        self.reset()

    def route_short(self, rest, q, body):
        size = int(q.get("size", 1000))
        self.partial(size, int(q.get("after", size // 2)))
        self.wfile.flush()
        self.close_connection = True

    def route_gzip(self, rest, q, body):
        data = content("gzip", 1, int(q.get("size", 5000)))
        self.answer(200, gzip.compress(data), [("Content-Encoding", "gzip")])

    def route_gzipbomb(self, rest, q, body):
        size = int(q.get("size", 1 << 26))
        with lock:
            coded = content_cache.get(("gzipbomb", size))
        if coded is None:
            packer = zlib.compressobj(9, zlib.DEFLATED, 31)  # gzip framing
            block = bytes(1 << 20)
            parts = [packer.compress(block[:min(len(block), size - done)]) for done in range(0, size, len(block))]
            coded = b"".join(parts) + packer.flush()
            with lock:
                content_cache[("gzipbomb", size)] = coded
        self.answer(200, coded, [("Content-Encoding", "gzip")])

    def route_text(self, rest, q, body):
        data = urllib.parse.unquote_to_bytes(self.path.split("body=", 1)[1].split("&", 1)[0]) if "body=" in self.path else b""
        kind = "text/plain" + ("; charset=" + q["charset"] if "charset" in q else "")
        headers = [("Content-Type", kind)]
        if "cc" in q:
            headers.append(("Cache-Control", q["cc"]))
        self.answer(200, data, headers)

    def route_json(self, rest, q, body):
        size = int(q.get("size", 5000))
        coded = q.get("gzip") == "1"
        with lock:
            data = content_cache.get(("json", size, coded))
        if data is None:
            item = b'"' + b"a" * 1000 + b'",'
            count = max(0, (size - 4) // len(item))
            tail = size - 1 - count * len(item) - 1  # bytes left for the last string and its quotes
            data = b"[" + item * count + b'"' + b"z" * max(0, tail - 2) + b'"]'
            if coded:
                packer = zlib.compressobj(6, zlib.DEFLATED, 31)
                data = b"".join(packer.compress(data[i:i + (1 << 20)]) for i in range(0, len(data), 1 << 20)) + packer.flush()
            with lock:
                content_cache[("json", size, coded)] = data
        headers = [("Content-Type", "application/json")]
        if coded:
            headers.append(("Content-Encoding", "gzip"))
        if "cc" in q:
            headers.append(("Cache-Control", q["cc"]))
        self.answer(200, data, headers)

    def route_badgzip(self, rest, q, body):
        coded = bytearray(gzip.compress(content("gzip", 1, 5000)))
        coded[20:40] = b"\xff" * 20
        self.answer(200, bytes(coded), [("Content-Encoding", "gzip")])

    def route_inject(self, rest, q, body):
        self.answer(200, b"injected", [
            ("Velmo-Response-Code", "301"), ("Location", "http://127.0.0.1:9/planted"),
            ("Velmo-Save-Time", "99999999999"), ("velmo-response-time", "99999999999"),
            ("ETag", '"inject"'), ("Cache-Control", "max-age=600")])

    def route_dup(self, rest, q, body):
        self.answer(200, b"dup", [("X-Dup", "a"), ("x-dup", "b"), ("X-Single", "c"),
                                  ("X-Text", "caf\u00e9 \u4e16\u754c".encode().decode("latin-1"))])

    def route_early(self, rest, q, body):
        self.send_response_only(103)
        self.send_header("Link", "</style.css>; rel=preload")
        self.send_header("X-Early", "1")
        self.end_headers()
        self.answer(200, b"after early hints", [("X-Final", "1")])

    def route_cookie(self, rest, q, body):
        if rest and rest[0] == "set":
            self.answer(200, b"set", [("Set-Cookie", f"velmo={q.get('v', '1')}; Path=/")])
        else:
            self.answer(200, (self.headers.get("Cookie") or "").encode())

    def route_bigheader(self, rest, q, body):
        self.answer(200, b"big header", [("X-Big", "x" * int(q.get("size", 200000)))])

    # ---- a browser's page ----------------------------------------------------------------

    def route_static(self, rest, q, body):
        folder = self.server.static_folder
        # One plain name inside the folder: nothing else on the disk is served.
        if not folder or len(rest) != 1 or rest[0] in ("", ".", "..") or "\\" in rest[0]:
            self.answer(404, self.error_body(404))
            return
        try:
            with open(os.path.join(folder, rest[0]), "rb") as f:
                data = f.read()
        except OSError:
            self.answer(404, self.error_body(404))
            return
        if "hold" in q:
            release_of(q["hold"]).wait(60)
        kind = "text/html" if rest[0].endswith(".html") else "text/javascript"
        self.answer(200, data, [("Content-Type", kind + "; charset=utf-8"), ("Cache-Control", q.get("cc", "no-store"))])
        if "served" in q:
            self.wfile.flush()
            release_of(q["served"]).set()

    def route_report(self, rest, q, body):
        global reported
        with lock:
            reported = body
        self.answer(204)

    def route_reported(self, rest, q, body):
        with lock:
            kept = reported
        self.answer(200, kept, [("Cache-Control", "no-store")])

    # ---- inspection -----------------------------------------------------------------------

    def route_echo(self, rest, q, body):
        report = {
            "method": self.command,
            "path": self.path,
            "headers": [[k, v] for k, v in self.headers.items()],
            "bodyLength": len(body),
            "bodySha256": hashlib.sha256(body).hexdigest(),
            "body": body[:4096].decode("latin-1"),
        }
        self.answer(200, json.dumps(report).encode(), [("Content-Type", "application/json")])

    def route_upload(self, rest, q, body):
        message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
            b"Content-Type: " + (self.headers.get("Content-Type") or "").encode() + b"\r\n\r\n" + body)
        files, fields = [], {}
        if message.is_multipart():
            for part in message.iter_parts():
                name = part.get_param("name", header="content-disposition")
                data = part.get_payload(decode=True) or b""
                if part.get_filename() is not None:
                    files.append({"field": name, "fileName": part.get_filename(),
                                  "sha256": hashlib.sha256(data).hexdigest()})
                else:
                    fields[name] = data.decode("utf-8", "replace")
        report = {"method": self.command, "files": files, "fields": fields}
        self.answer(200, json.dumps(report).encode(), [("Content-Type", "application/json")])

    def route_hits(self, rest, q, body):
        with lock:
            if "prefix" in q:
                count = sum(n for p, n in hits.items() if p.startswith(q["prefix"]))
            else:
                count = hits.get(q.get("path", ""), 0)
        self.answer(200, str(count).encode())

    def route_lastrequest(self, rest, q, body):
        with lock:
            seen = last_headers.get(q.get("path", ""), [])
        self.answer(200, json.dumps(seen).encode(), [("Content-Type", "application/json")])


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 128

    def handle_error(self, request, client_address):
        pass  # clients that hang up mid-answer are what the faults are about


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--static")
    args = parser.parse_args()

    plain = Server(("127.0.0.1", 0), Handler)
    servers = [plain]
    tls_port = 0
    if args.cert and args.key:
        secure = Server(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        secure.socket = context.wrap_socket(secure.socket, server_side=True)
        servers.append(secure)
        tls_port = secure.server_address[1]
    for s in servers:
        s.static_folder = args.static
        threading.Thread(target=s.serve_forever, daemon=True).start()
    print(f"ready {plain.server_address[1]} {tls_port}", flush=True)
    # The test holds our standard input open; when it ends, so do we.
    sys.stdin.buffer.read()
    os._exit(0)


if __name__ == "__main__":
    main()
