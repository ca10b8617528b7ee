"""The control connection of a helper started by a test built for Windows.

wine hands a Linux program neither the pipes of its standard handles nor,
afterwards, its exit status, so such a helper (started with --control-port N)
connects to the port the test listens on, 127.0.0.1:N, and speaks there in
lines. The helper ends as soon as the test closes that connection, or the
test ends: nothing is left running.
"""

import os
import socket
import threading


class Control:
    def __init__(self, port):
        self.socket = socket.create_connection(("127.0.0.1", port))
        self.reader = self.socket.makefile("rb")
        self.lock = threading.Lock()

    def send_line(self, text):
        with self.lock:
            self.socket.sendall(text.encode("utf-8") + b"\n")

    def read_line(self):
        """The next line, without its end; None once the test has closed."""
        line = self.reader.readline()
        return line.decode("utf-8").rstrip("\n") if line else None

    def end_when_closed(self):
        """Ends the helper, at once, when the test closes the connection."""

        def watch():
            while self.read_line() is not None:
                pass
            os._exit(0)

        threading.Thread(target=watch, daemon=True).start()
