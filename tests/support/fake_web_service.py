#!/usr/bin/python3
"""A fake HTTPS web service for the tests of the HTTP requests.

It listens on 127.0.0.1 on a port the system picks, prints "PORT <n>" once it
listens (with --control-port, says it on that control connection instead,
peer_control.py, and ends when the test closes it), and serves until it is
terminated:

  any method  /echo   answers 200 with Retry-After and Location fields and a
                      JSON body naming the method and the size of the body
  GET         /large  answers with a body larger than the client takes

Every request is appended to the --record file as one JSON line:
{"method", "path", "headers" (names in lower case), "body_file"}, the body
kept in a file of its own beside the record.
"""

import argparse
import http.server
import json
import os
import ssl
import sys
import threading

from peer_control import Control


class Recorder:
    def __init__(self, record_file):
        self.record_file = record_file
        self.lock = threading.Lock()
        self.count = 0
        open(record_file, "w", encoding="utf-8").close()

    def record(self, method, path, headers, body):
        with self.lock:
            self.count += 1
            body_file = f"{self.record_file}.body{self.count}"
            with open(body_file, "wb") as stored:
                stored.write(body)
            entry = {"method": method, "path": path,
                     "headers": {name.lower(): value for name, value in headers.items()},
                     "body_file": body_file}
            with open(self.record_file, "a", encoding="utf-8") as record:
                record.write(json.dumps(entry) + "\n")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    recorder = None
    service = None

    def log_message(self, *arguments):
        pass

    def read_body(self):
        length = int(self.headers.get("Content-Length", "0"))
        return self.rfile.read(length) if length else b""

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def answer_json(self, status, value, headers=()):
        self.answer(status, json.dumps(value).encode("utf-8"),
                    [("Content-Type", "application/json")] + list(headers))

    def handle_any(self):
        body = self.read_body()
        Handler.recorder.record(self.command, self.path, self.headers, body)
        if Handler.service is not None and Handler.service.serve(self, body):
            return
        if self.path == "/echo":
            self.answer_json(200, {"method": self.command, "size": len(body)},
                             [("Retry-After", "7"), ("Location", "https://127.0.0.1/next")])
        elif self.path == "/large":
            self.answer(200, b"x" * (1024 * 1024 + 1))
        else:
            self.answer_json(404, {"error": {"code": "NotFound", "message": "no such path"}})

    do_GET = handle_any
    do_POST = handle_any
    do_PUT = handle_any


def add_arguments(parser):
    parser.add_argument("--record", required=True, help="file for the JSON lines of the requests")
    parser.add_argument("--tls-cert", help="serve HTTPS with this certificate")
    parser.add_argument("--tls-key", help="the key of --tls-cert")
    parser.add_argument("--control-port", type=int, help="the test's control connection (peer_control.py)")


def serve(options, service=None):
    Handler.recorder = Recorder(options.record)
    Handler.service = service
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    if options.tls_cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.tls_cert, options.tls_key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    if options.control_port:
        control = Control(options.control_port)
        control.send_line(f"PORT {server.server_address[1]}")
        control.end_when_closed()
    else:
        print(f"PORT {server.server_address[1]}", flush=True)
        sys.stdout.close()
    server.serve_forever()


def main():
    parser = argparse.ArgumentParser()
    add_arguments(parser)
    serve(parser.parse_args())


if __name__ == "__main__":
    main()
