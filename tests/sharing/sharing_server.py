#!/usr/bin/env python3
"""Loopback stand-in for the photo-sharing service, for the sharing client's tests.

Listens on 127.0.0.1 on a free port and prints the port on the first line of
standard output. Plays the REST endpoint (GET and form POST on
/services/rest/), the authorisation page (GET /services/auth/) and the
upload and replace endpoints (multipart POST on /services/upload/ and
/services/replace/).

Every request is checked here, independently of the client: api_sig must be
the MD5 (hashlib, over UTF-8) of the secret followed by every other
parameter's name and value in ascending UTF-16 order; queries and form
bodies are read as a web server reads them (urllib.parse, where "+" is a
blank); multipart bodies are read with the email package. What was seen is
appended to the --log file (one JSON object a line, written before the
answer goes out):

  method, path, query (raw), body (raw, text posts only), params (decoded),
  sig_ok, content_type, host, and for multipart posts: boundary, boundary_ok,
  part_names (in body order), photo_filename, photo_md5, photo_size,
  photo_content_type, closing_ok (body ends with the closing delimiter and two
  line ends), starts_ok, parse_error.

Replies come from the --replies file, a JSON list consumed one per request
(the file is read again whenever it changes); when it is empty the answer is
<rsp stat="ok"></rsp>. A reply with "match" answers only a request whose
"method" parameter, or else whose path, equals it (the first such reply is
taken, so requests that race each other still get their own); one without
"match" answers the next request. A reply is an object:
  {"body": "<rsp ...>"}            200 with that text/xml body
  {"status": 500, "body": "..."}   that status
  {"cut": "<rsp stat=\"ok\"><a"}  announces more bytes than it sends, then closes
  {"stall": true}                  holds the request for --stall-ms, then answers ok
  {"delay_ms": 300, "body": ...}   holds the request that long, then answers
  {"pad": 9000000, "body": ...}    that many blanks after the body

Multipart posts also record uploads_in_flight: how many upload or replace
requests were being answered when this one arrived, itself included.
"""

import argparse
import email.parser
import email.policy
import hashlib
import json
import os
import re
import socket
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

lock = threading.Lock()


def utf16_order(name):
    return name.encode("utf-16-be")


def signature(secret, params):
    text = secret + "".join(k + v for k, v in sorted(params.items(), key=lambda kv: utf16_order(kv[0])))
    return hashlib.md5(text.encode("utf-8")).hexdigest()


def check_signature(secret, params):
    if "api_sig" not in params:
        return False
    rest = {k: v for k, v in params.items() if k != "api_sig"}
    return params["api_sig"] == signature(secret, rest)


def decode_form(text):
    pairs = urllib.parse.parse_qsl(text, keep_blank_values=True, strict_parsing=bool(text),
                                   encoding="utf-8", errors="strict")
    params = {}
    for name, value in pairs:
        params[name] = value
    return params


def read_multipart(content_type, body, record):
    match = re.match(r"multipart/form-data; boundary=(.*)$", content_type or "")
    if not match:
        record["parse_error"] = "no boundary"
        return {}
    boundary = match.group(1)
    record["boundary"] = boundary
    record["boundary_ok"] = re.fullmatch(r"[1-9b-x]{15}", boundary) is not None
    delimiter = b"--" + boundary.encode("latin-1")
    record["starts_ok"] = body.startswith(delimiter + b"\r\n")
    record["closing_ok"] = body.endswith(b"\r\n" + delimiter + b"--\r\n\r\n")
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + body)
    if not message.is_multipart():
        record["parse_error"] = "not multipart"
        return {}
    params = {}
    names = []
    for part in message.iter_parts():
        name = part.get_param("name", header="content-disposition")
        names.append(name)
        payload = part.get_payload(decode=True) or b""
        if name == "photo":
            record["photo_filename"] = part.get_filename()
            record["photo_md5"] = hashlib.md5(payload).hexdigest()
            record["photo_size"] = len(payload)
            record["photo_content_type"] = part.get_content_type()
        else:
            params[name] = payload.decode("utf-8")
    record["part_names"] = names
    return params


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--secret", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--replies", required=True)
    parser.add_argument("--stall-ms", type=int, default=20000)
    args = parser.parse_args()

    queue = {"mtime": None, "items": []}
    in_flight = {"uploads": 0}

    def next_reply(record):
        with lock:
            try:
                mtime = os.stat(args.replies).st_mtime_ns
            except FileNotFoundError:
                mtime = None
            if mtime is not None and mtime != queue["mtime"]:
                queue["mtime"] = mtime
                with open(args.replies, encoding="utf-8") as source:
                    queue["items"] = json.load(source)
            method = record.get("params", {}).get("method")
            for index, item in enumerate(queue["items"]):
                match = item.get("match")
                if match is None or match == method or (method is None and match == record["path"]):
                    return queue["items"].pop(index)
            return {}

    def log(record):
        with lock:
            with open(args.log, "a", encoding="utf-8") as out:
                out.write(json.dumps(record) + "\n")

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *unused):
            pass

        def answer(self, reply, before_send=None):
            if reply.get("stall"):
                time.sleep(args.stall_ms / 1000.0)
            if "delay_ms" in reply:
                time.sleep(reply["delay_ms"] / 1000.0)
            # The request counts as answered once its first byte may reach the client.
            if before_send is not None:
                before_send()
            if "cut" in reply:
                data = reply["cut"].encode("utf-8")
                self.send_response(200)
                self.send_header("Content-Type", "text/xml; charset=utf-8")
                self.send_header("Content-Length", str(len(data) + 100))
                self.end_headers()
                self.wfile.write(data)
                self.wfile.flush()
                self.connection.shutdown(socket.SHUT_RDWR)
                self.close_connection = True
                return
            data = reply.get("body", '<rsp stat="ok"></rsp>').encode("utf-8")
            data += b" " * reply.get("pad", 0)
            self.send_response(reply.get("status", 200))
            self.send_header("Content-Type", "text/xml; charset=utf-8")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def record(self, method):
            path, _, query = self.path.partition("?")
            return {"method": method, "path": path, "query": query,
                    "content_type": self.headers.get("Content-Type"),
                    "host": self.headers.get("Host")}

        def do_GET(self):
            record = self.record("GET")
            try:
                params = decode_form(record["query"])
                record["params"] = params
                record["sig_ok"] = check_signature(args.secret, params)
            except ValueError as error:
                record["parse_error"] = str(error)
                record["sig_ok"] = False
            log(record)
            self.answer(next_reply(record))

        def do_POST(self):
            record = self.record("POST")
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            try:
                if record["path"] == "/services/rest/":
                    record["body"] = body.decode("ascii")
                    params = decode_form(record["body"])
                else:
                    params = read_multipart(record["content_type"], body, record)
                record["params"] = params
                record["sig_ok"] = check_signature(args.secret, params)
            except (ValueError, UnicodeDecodeError) as error:
                record["parse_error"] = str(error)
                record["sig_ok"] = False
            uploading = record["path"] != "/services/rest/"
            if uploading:
                with lock:
                    in_flight["uploads"] += 1
                    record["uploads_in_flight"] = in_flight["uploads"]
            log(record)

            def answered():
                if uploading:
                    with lock:
                        in_flight["uploads"] -= 1

            self.answer(next_reply(record), answered)

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
