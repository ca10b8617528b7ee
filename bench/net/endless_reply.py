#!/usr/bin/python3
"""Peak memory of the program facing a server whose greeting never ends.

For each size, a server on 127.0.0.1 sends "220 " and then that many MiB of
one line without a line end (or fewer, when the program closes first), and
the built program sends a message to it with /sofort, headless, beside a
Mail.ini of its own. Prints the program's peak resident set size, how many
bytes the server got rid of and the program's error. The peak must not grow
with the line: the program gives up once the line is longer than any
reply line may be.

    bench/net/endless_reply.py [--build build] [--sizes 1 64 256]
"""
import argparse
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading


def serve_endless_line(listener, size, sent):
    connection, _ = listener.accept()
    block = b"x" * 65536
    try:
        connection.sendall(b"220 ")
        total = 0
        while total < size:
            connection.sendall(block)
            total += len(block)
    except OSError:
        pass  # the program closed the connection
    finally:
        sent.append(total)
        connection.close()


def run(program, size):
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    sent = []
    server = threading.Thread(target=serve_endless_line, args=(listener, size, sent))
    server.start()
    with tempfile.TemporaryDirectory() as folder:
        copy = os.path.join(folder, "sendolin")
        shutil.copy(program, copy)
        with open(os.path.join(folder, "Mail.ini"), "w") as ini:
            ini.write(f"[Smtp]\r\nServerName=127.0.0.1\r\nServerPort={listener.getsockname()[1]}\r\n"
                      "[Email]\r\nPersonalEmail=absender@example.com\r\n")
        environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        child = subprocess.Popen([copy, "/T:a@example.com", "/s:x", "/sofort"], env=environment,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        error = child.stderr.read().strip()
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
    server.join()
    listener.close()
    return usage.ru_maxrss, sent[0], child.returncode, error


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "..", "build"))
    parser.add_argument("--sizes", type=int, nargs="+", default=[1, 64, 256], help="line lengths in MiB")
    args = parser.parse_args()
    program = os.path.join(args.build, "sendolin")

    rows = [(size,) + run(program, size * 1024 * 1024) for size in args.sizes]
    print(f"{'line':>9} {'peak RSS':>12} {'server sent':>14} {'exit':>5}  error")
    for size, peak, sent, status, error in rows:
        print(f"{size:>5} MiB {peak / 1024:>8.1f} MiB {sent / 1024:>10.0f} KiB {status:>5}  {error}")
    growth = rows[-1][1] - rows[0][1]
    print(f"peak growth from {rows[0][0]} MiB to {rows[-1][0]} MiB: {growth / 1024:.1f} MiB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
