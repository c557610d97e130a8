#!/usr/bin/env python3
"""Loopback news feed server for the feed's tests.

Serves the files of --root at 127.0.0.1 on a free port and prints the port on
the first line of standard output. /status/<code> answers with that status.
After each request the count of GETs is written as JSON ({"gets": n}) to the
--stats file (atomically).
"""

import argparse
import json
import os
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

lock = threading.Lock()
gets = 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--stats", required=True)
    args = parser.parse_args()

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *unused):
            pass

        def answer(self, status, body, content_type="application/rss+xml"):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            global gets
            with lock:
                gets += 1
                tmp = args.stats + ".tmp"
                with open(tmp, "w", encoding="utf-8") as out:
                    json.dump({"gets": gets}, out)
                os.replace(tmp, args.stats)
            name = self.path.lstrip("/")
            if name.startswith("status/"):
                self.answer(int(name.split("/", 1)[1]), b"failed", "text/plain")
                return
            path = os.path.join(args.root, os.path.basename(name))
            if not os.path.isfile(path):
                self.answer(404, b"missing", "text/plain")
                return
            with open(path, "rb") as source:
                self.answer(200, source.read())

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
