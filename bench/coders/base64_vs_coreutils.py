#!/usr/bin/python3
"""Compares the throughput of the message writer's base64 path for an
attachment (the Base64Attachment benchmark of coders_bench) with coreutils'
`base64 -w 76` on the very same 64 MiB of random bytes, in one run.

Both sides run alternately several times and the best run of each counts, as
the machine may be shared. Throughput is input bytes per second, in MB/s
(10^6 bytes). The coreutils figure includes starting the process, which is
about a millisecond of a run of some 100 ms.

usage: bench/coders/base64_vs_coreutils.py [--benchmark build/bench/coders/coders_bench] [--runs 5]
"""

import argparse
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import time

INPUT_SIZE = 64 << 20
TARGET_RATIO = 0.5
REPOSITORY = pathlib.Path(__file__).resolve().parents[2]


def encoder_bytes_per_second(benchmark, input_path):
    """Runs the benchmark once over the input file; returns its bytes/s."""
    result = subprocess.run(
        [benchmark, "--benchmark_filter=^Base64Attachment", "--benchmark_format=json"],
        env=dict(os.environ, SENDOLIN_BENCH_INPUT=input_path),
        check=True, capture_output=True, text=True)
    runs = json.loads(result.stdout)["benchmarks"]
    if not runs or runs[0].get("error_occurred"):
        sys.exit("the benchmark failed: " + result.stdout + result.stderr)
    if int(runs[0]["input_bytes"]) != INPUT_SIZE:
        sys.exit("the benchmark did not read the input file")
    return runs[0]["bytes_per_second"]


def coreutils_bytes_per_second(input_path):
    """Runs `base64 -w 76` once over the input file; returns its bytes/s."""
    with open(input_path, "rb") as source:
        start = time.perf_counter()
        subprocess.run(["base64", "-w", "76"], stdin=source, stdout=subprocess.DEVNULL, check=True)
        seconds = time.perf_counter() - start
    return INPUT_SIZE / seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--benchmark", default=str(REPOSITORY / "build/bench/coders/coders_bench"))
    parser.add_argument("--runs", type=int, default=5)
    arguments = parser.parse_args()

    version = subprocess.run(["base64", "--version"], check=True, capture_output=True, text=True)
    with tempfile.NamedTemporaryFile(prefix="sendolin-bench-") as data:
        data.write(os.urandom(INPUT_SIZE))
        data.flush()
        encoder, coreutils = [], []
        for _ in range(arguments.runs):
            encoder.append(encoder_bytes_per_second(arguments.benchmark, data.name))
            coreutils.append(coreutils_bytes_per_second(data.name))

    best_encoder, best_coreutils = max(encoder), max(coreutils)
    ratio = best_encoder / best_coreutils
    def runs(values):
        return ", ".join(f"{value / 1e6:.0f}" for value in values)

    print(f"input                    {INPUT_SIZE} random bytes, best of {arguments.runs} runs each")
    print(f"Sendolin base64 path     {best_encoder / 1e6:7.1f} MB/s  (runs: {runs(encoder)})")
    print(f"coreutils base64 -w 76   {best_coreutils / 1e6:7.1f} MB/s  (runs: {runs(coreutils)}; "
          f"{version.stdout.splitlines()[0]})")
    print(f"ratio                    {ratio:7.2f}       (target: at least {TARGET_RATIO:.2f})")

if __name__ == "__main__":
    main()
