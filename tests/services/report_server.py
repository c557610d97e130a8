#!/usr/bin/env python3
"""Loopback stand-in for the usage report server, for the reporter's tests.

Serves POST and GET on /api/json at 127.0.0.1 on a free port and prints the
port on the first line of standard output. Every post is decoded here with
base64 and json, independently of the program's writer. After each request
the statistics are written as JSON to the --stats file (atomically):
gets, posts, max_in_flight, content_types, documents (decoded posts), bad
(posts that did not decode) and given_up (feeds the client stopped reading
and closed before their end).

--mode accept  answers 200 to everything
--mode fail    answers 500 to posts (the GET probe still succeeds)
--mode stall   holds every post for --stall-ms before answering 200
--mode flood   answers GET /api/json with a body without end
--delay-ms N   holds every post N ms before answering, so posts overlap
--files DIR    also answers GET /files/<name> with that file of DIR (the news
               feed's tests) and GET /status/<code> with that status, and the
               hostile feeds: GET /endless (items without end, no length),
               GET /huge/<megabytes> (a well-formed feed of that size, its
               length announced) and GET /stall (a feed that stops after its
               first bytes and never ends)
"""

import argparse
import base64
import itertools
import binascii
import json
import os
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

lock = threading.Lock()
stats = {"gets": 0, "posts": 0, "in_flight": 0, "max_in_flight": 0,
         "content_types": [], "documents": [], "bad": [], "given_up": 0}


def save(path):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as out:
        json.dump(stats, out)
    os.replace(tmp, path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", default="accept", choices=["accept", "fail", "stall", "flood"])
    parser.add_argument("--delay-ms", type=int, default=0)
    parser.add_argument("--stall-ms", type=int, default=15000)
    parser.add_argument("--stats", required=True)
    parser.add_argument("--files")
    args = parser.parse_args()

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *unused):
            pass

        def answer(self, status, body=b"ok", content_type="text/plain"):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def feed(self, length=None, items=None, stall=False):
            head = (b'<?xml version="1.0"?><rss version="2.0"><channel><title>News</title>'
                    b'<link>https://news.example/</link>')
            tail = b"</channel></rss>"
            item = (b"<item><title>Item</title><link>https://news.example/i</link>"
                    b"<pubDate>Sat, 10 Jan 2026 12:00:01 +0000</pubDate></item>\n")
            self.send_response(200)
            self.send_header("Content-Type", "application/rss+xml")
            if length is None:
                self.send_header("Connection", "close")
            else:
                self.send_header("Content-Length", str(length))
            self.end_headers()
            try:
                self.wfile.write(head)
                if stall:
                    self.wfile.flush()
                    time.sleep(120)
                    return
                sent = len(head)
                block = item * 512
                for _ in itertools.count() if items is None else range(items):
                    if length is not None and sent + len(block) + len(tail) > length:
                        break
                    self.wfile.write(block)
                    sent += len(block)
                if length is not None:
                    rest = length - sent - len(tail)
                    self.wfile.write(b" " * rest + tail)
            except OSError:
                # The client gave up.
                with lock:
                    stats["given_up"] += 1
                    save(args.stats)
            self.close_connection = True

        def do_GET(self):
            with lock:
                stats["gets"] += 1
                save(args.stats)
            if args.mode == "flood" and self.path == "/api/json":
                self.send_response(200)
                self.send_header("Connection", "close")
                self.end_headers()
                try:
                    block = b"x" * 65536
                    while True:
                        self.wfile.write(block)
                except OSError:
                    pass  # the client gave up
                self.close_connection = True
                return
            if args.files and self.path == "/endless":
                self.feed()
                return
            if args.files and self.path.startswith("/huge/"):
                self.feed(length=int(self.path[len("/huge/"):]) * 1024 * 1024, items=1 << 40)
                return
            if args.files and self.path == "/stall":
                self.feed(length=100000, stall=True)
                return
            if args.files and self.path.startswith("/status/"):
                self.answer(int(self.path[len("/status/"):]))
                return
            if args.files and self.path.startswith("/files/"):
                path = os.path.join(args.files, os.path.basename(self.path))
                if os.path.isfile(path):
                    with open(path, "rb") as source:
                        self.answer(200, source.read(), "application/rss+xml")
                    return
            self.answer(200 if self.path == "/api/json" else 404)

        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            with lock:
                stats["posts"] += 1
                stats["in_flight"] += 1
                stats["max_in_flight"] = max(stats["max_in_flight"], stats["in_flight"])
                stats["content_types"].append(self.headers.get("Content-Type", ""))
                try:
                    text = base64.b64decode(body, validate=True).decode("utf-8")
                    stats["documents"].append({"text": text, "json": json.loads(text)})
                except (binascii.Error, UnicodeDecodeError, ValueError) as error:
                    stats["bad"].append(str(error))
                save(args.stats)
            hold = args.stall_ms if args.mode == "stall" else args.delay_ms
            time.sleep(hold / 1000.0)
            with lock:
                stats["in_flight"] -= 1
                save(args.stats)
            ok = self.path == "/api/json" and args.mode != "fail"
            try:
                self.answer(200 if ok else 500)
            except OSError:
                pass  # the client gave up waiting

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    with lock:
        save(args.stats)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
