"""Runs a test's Python script for a test built for Windows (PythonWindows.cpp).

run_python.py SCRIPT INPUT OUTPUT --control-port N: runs SCRIPT with Debian's
interpreter, its standard input from INPUT and its standard output into
OUTPUT, and reports its exit status as "EXIT <status>" on the control
connection, since wine hands back no exit status of a Linux process.
"""

import argparse
import subprocess
import sys

from peer_control import Control


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("script")
    parser.add_argument("input")
    parser.add_argument("output")
    parser.add_argument("--control-port", type=int, required=True)
    options = parser.parse_args()
    control = Control(options.control_port)
    with open(options.input, "rb") as source, open(options.output, "wb") as sink:
        status = subprocess.run([sys.executable, options.script], stdin=source, stdout=sink).returncode
    control.send_line(f"EXIT {status}")
    control.read_line()


if __name__ == "__main__":
    main()
