#!/usr/bin/python3
"""Compares the throughput of the message writer's base64 path for an
attachment (the Base64Attachment benchmark of coders_bench) with coreutils'
`base64 -w 76` on the very same 64 MiB of random bytes, in one run.

Both sides run alternately, in passes of some 100 ms each, and the best pass
of each side counts, as the machine may be shared. Throughput is input bytes
per second, in MB/s (10^6 bytes). The coreutils figure includes starting the process, which is
about a millisecond of a run of some 100 ms.

usage: bench/coders/base64_vs_coreutils.py [--benchmark build/bench/coders/coders_bench] [--rounds 5]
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
RUNS_PER_ROUND = 3
TARGET_RATIO = 0.5
REPOSITORY = pathlib.Path(__file__).resolve().parents[2]


def encoder_bytes_per_second(benchmark, input_path, repetitions):
    """Runs the benchmark over the input file, each repetition a single pass
    of some 100 ms like one coreutils run; returns the bytes/s of each."""
    result = subprocess.run(
        [benchmark, "--benchmark_filter=^Base64Attachment", "--benchmark_format=json",
         "--benchmark_min_time=0.01", f"--benchmark_repetitions={repetitions}"],
        env=dict(os.environ, SENDOLIN_BENCH_INPUT=input_path),
        check=True, capture_output=True, text=True)
    runs = [run for run in json.loads(result.stdout)["benchmarks"] if run["run_type"] == "iteration"]
    if len(runs) != repetitions or any(run.get("error_occurred") for run in runs):
        sys.exit("the benchmark failed: " + result.stdout + result.stderr)
    if any(int(run["input_bytes"]) != INPUT_SIZE for run in runs):
        sys.exit("the benchmark did not read the input file")
    return [run["bytes_per_second"] for run in runs]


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
    parser.add_argument("--rounds", type=int, default=5)
    arguments = parser.parse_args()

    version = subprocess.run(["base64", "--version"], check=True, capture_output=True, text=True)
    with tempfile.NamedTemporaryFile(prefix="sendolin-bench-") as data:
        data.write(os.urandom(INPUT_SIZE))
        data.flush()
        encoder, coreutils = [], []
        # Alternate the two in small rounds, so that a busy spell of a shared
        # machine does not fall on one side only.
        for _ in range(arguments.rounds):
            encoder += encoder_bytes_per_second(arguments.benchmark, data.name, RUNS_PER_ROUND)
            coreutils += [coreutils_bytes_per_second(data.name) for _ in range(RUNS_PER_ROUND)]

    best_encoder, best_coreutils = max(encoder), max(coreutils)
    ratio = best_encoder / best_coreutils
    def runs(values):
        return ", ".join(f"{value / 1e6:.0f}" for value in values)

    print(f"input                    {INPUT_SIZE} random bytes, best of {len(encoder)} runs each")
    print(f"Sendolin base64 path     {best_encoder / 1e6:7.1f} MB/s  (runs: {runs(encoder)})")
    print(f"coreutils base64 -w 76   {best_coreutils / 1e6:7.1f} MB/s  (runs: {runs(coreutils)}; "
          f"{version.stdout.splitlines()[0]})")
    print(f"ratio                    {ratio:7.2f}       (target: at least {TARGET_RATIO:.2f})")

if __name__ == "__main__":
    main()
