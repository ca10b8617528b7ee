#!/usr/bin/python3
"""The scripted fake server of tests/support/FakeServer.h, as a peer process
for the tests built for Windows (FakeServerWindows.cpp drives it).

It speaks the steps of FakeServer.h with the same meaning, TLS included, on
127.0.0.1 or ::1, one connection after the other. The test drives it over its
control connection (peer_control.py), one JSON object a line, each answered
with one line:
  {"responder": {"greeting": text, "replies": {verb: text}}}
                       answer as the SMTP responder of FakeServer.h
  {"script": [steps]}  a script for the next connection that has none yet
  {"resume": true}     lets connections that wait in "P" go on
  {"record": true}     waits until every connection so far has ended, then
                       answers {"connections": [...]}, the bytes in hex
The first line it sends is {"port": n}, or {"error": text} when it cannot
listen or load the certificate.
"""

import argparse
import json
import os
import select
import socket
import ssl
import struct
import threading
import time

from peer_control import Control

SETTLE_LIMIT = 30  # seconds; a guard against a test that forgot to close its client


def parse_arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--control-port", type=int, required=True)
    parser.add_argument("--address", default="127.0.0.1")
    parser.add_argument("--cert", help="PEM file of the certificate (and any intermediate ones)")
    parser.add_argument("--key", help="PEM file of its key")
    parser.add_argument("--implicit-tls", action="store_true")
    return parser.parse_args()


class Stop(Exception):
    """The connection has ended (the client closed, or a step closed it)."""


class Session:
    def __init__(self, server, sock, record):
        self.server = server
        self.socket = sock
        self.record = record
        self.tls = None
        self.incoming = None
        self.outgoing = None
        self.pending = b""

    def flush(self):
        data = self.outgoing.read()
        if data:
            self.socket.sendall(data)

    def pull(self):
        data = self.socket.recv(65536)
        if data:
            self.incoming.write(data)
        else:
            self.incoming.write_eof()
        return data

    def send(self, data):
        try:
            if self.tls:
                self.tls.write(data)
                self.flush()
            else:
                self.socket.sendall(data)
        except (OSError, ssl.SSLError):
            raise Stop()

    def start_tls(self):
        self.incoming, self.outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
        self.server.current = self.record
        self.tls = self.server.context.wrap_bio(self.incoming, self.outgoing, server_side=True)
        try:
            while True:
                try:
                    self.tls.do_handshake()
                    self.flush()
                    break
                except ssl.SSLWantReadError:
                    self.flush()
                    if not self.pull():
                        raise ssl.SSLError("the client closed during the handshake")
        except (OSError, ssl.SSLError) as error:
            self.record["tlsFailure"] = str(error) or type(error).__name__
            self.tls = None
            return False
        self.record["tls"] = True
        return True

    def fill(self):
        try:
            while True:
                if self.tls:
                    try:
                        data = self.tls.read(65536)
                    except ssl.SSLWantReadError:
                        self.flush()
                        if not self.pull():
                            raise Stop()
                        continue
                    except ssl.SSLZeroReturnError:
                        data = b""
                    if not data:  # Python reads the client's close_notify as the end
                        self.record["closeNotify"] = True
                        raise Stop()
                else:
                    data = self.socket.recv(65536)
                if not data:
                    raise Stop()
                self.pending += data
                self.record["received"] += data
                return
        except (OSError, ssl.SSLError):
            raise Stop()

    def receive_line(self):
        while b"\r\n" not in self.pending:
            self.fill()
        line, self.pending = self.pending.split(b"\r\n", 1)
        self.record["lines"].append(line)
        return line

    def close(self):
        """FIN first, then what has arrived unread, so that the client sees an
        orderly close rather than a reset; bounded, as FakeServer's."""
        try:
            if self.tls:
                try:
                    self.tls.unwrap()
                except (ssl.SSLWantReadError, ssl.SSLError):
                    pass
                self.flush()
            self.socket.shutdown(socket.SHUT_WR)
            for _ in range(64):
                if not self.socket.recv(4096):
                    break
        except OSError:
            pass
        self.socket.close()

    def reset(self):
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.socket.close()


class Server:
    def __init__(self, options):
        self.options = options
        self.responder = None
        self.context = None
        if options.cert:
            self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self.context.load_cert_chain(options.cert, options.key)
            self.context.sni_callback = self.note_server_name
        family = socket.AF_INET6 if options.address == "::1" else socket.AF_INET
        self.listener = socket.socket(family, socket.SOCK_STREAM)
        if family == socket.AF_INET6:
            self.listener.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
        self.listener.bind((options.address, 0))
        self.listener.listen(16)
        self.condition = threading.Condition()
        self.scripts = []
        self.connections = []
        self.parked = []
        self.busy = False
        self.resumed = False
        self.current = None

    def note_server_name(self, _ssl_object, name, _context):
        if name:
            self.current["serverName"] = name

    def serve(self):
        while True:
            sock, _ = self.listener.accept()
            with self.condition:
                self.busy = True
                record = {"lines": [], "received": b"", "tls": False, "tlsFailure": "", "serverName": "",
                          "closeNotify": False}
                index = len(self.connections)
                self.connections.append(record)
                steps = None if self.responder else self.scripts[min(index, len(self.scripts) - 1)]
            session = Session(self, sock, record)
            try:
                if self.options.implicit_tls and not session.start_tls():
                    self.record_until_closed(session)
                elif self.responder:
                    self.run_smtp(session)
                else:
                    self.run_script(session, steps)
            except Stop:
                pass
            if session.socket.fileno() >= 0 and session.socket not in self.parked:
                session.socket.close()
            with self.condition:
                self.busy = False
                self.condition.notify_all()

    @staticmethod
    def record_until_closed(session):
        while True:
            session.receive_line()

    def run_script(self, session, steps):
        for step in steps:
            tag, text = step[:2], step[2:]
            if text.startswith(" "):
                text = text[1:]
            if tag == "S:":
                session.send(text.encode("utf-8") + b"\r\n")
            elif tag == "R:":
                session.send(text.encode("utf-8"))
            elif step == "C:":
                session.receive_line()
            elif step == "D:":
                while session.receive_line() != b".":
                    pass
            elif step == "X":
                session.close()
                return
            elif step == "Z":
                session.reset()
                return
            elif step == "W":
                self.parked.append(session.socket)
                return
            elif step == "P":
                with self.condition:
                    self.condition.wait_for(lambda: self.resumed)
            elif step == "T":
                if not session.start_tls():
                    break
        self.record_until_closed(session)

    def run_smtp(self, session):
        replies = self.responder["replies"]

        def send(text):
            if text:
                session.send(text.encode("utf-8") + b"\r\n")

        send(self.responder["greeting"])
        in_data = False
        while True:
            line = session.receive_line()
            if in_data:
                if line == b".":
                    in_data = False
                    send(replies.get(".", "250 OK queued"))
                continue
            verb = line.split(b" ", 1)[0].decode("latin-1").upper()
            if verb == "DATA":
                answer = replies.get(verb, "354 End data with <CR><LF>.<CR><LF>")
                in_data = answer.startswith("354")
                send(answer)
            elif verb == "STARTTLS" and self.context:
                answer = replies.get(verb, "220 Ready to start TLS")
                send(answer)
                if answer.startswith("220") and not session.start_tls():
                    self.record_until_closed(session)
            elif verb == "QUIT":
                # RFC 5321, section 4.1.1.10: the server replies, then closes.
                try:
                    send(replies.get(verb, "221 Bye"))
                except Stop:
                    pass
                session.close()
                return
            else:
                send(replies.get(verb, "250 OK"))

    def connection_pending(self):
        return bool(select.select([self.listener], [], [], 0)[0])

    def record(self):
        deadline = time.monotonic() + SETTLE_LIMIT
        with self.condition:
            while self.busy or self.connection_pending():
                if time.monotonic() > deadline:
                    return {"error": "fake server: a connection is still open; close the client before reading "
                                     "the record"}
                self.condition.wait(0.01)
            return {"connections": [dict(record, lines=[line.hex() for line in record["lines"]],
                                         received=record["received"].hex()) for record in self.connections]}

    def obey(self, command):
        if "responder" in command:
            with self.condition:
                self.responder = command["responder"]
            return {"ok": True}
        if "script" in command:
            with self.condition:
                self.scripts.append(command["script"])
            return {"ok": True}
        if "resume" in command:
            with self.condition:
                self.resumed = True
                self.condition.notify_all()
            return {"ok": True}
        return self.record()


def main():
    options = parse_arguments()
    control = Control(options.control_port)
    try:
        server = Server(options)
    except (OSError, ssl.SSLError) as error:
        control.send_line(json.dumps({"error": f"fake server: cannot start: {error}"}))
        return
    control.send_line(json.dumps({"port": server.listener.getsockname()[1]}))
    threading.Thread(target=server.serve, daemon=True).start()
    # The test's commands, until it closes the connection: then the process
    # ends, and every connection with it.
    while (line := control.read_line()) is not None:
        control.send_line(json.dumps(server.obey(json.loads(line))))
    os._exit(0)


if __name__ == "__main__":
    main()
