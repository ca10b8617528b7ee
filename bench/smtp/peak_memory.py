#!/usr/bin/python3
"""Peak memory of sending a message with a large attachment.

Starts the SMTP sink (bench/SmtpSink), sends one message with an attachment
of each given size through SmtpClient (smtp_send_bench) under /usr/bin/time -v
and prints the peak resident set size of every run. The peak must not grow
with the attachment: the writer reads it in blocks of whole 57-byte pieces and
hands each block to the connection as soon as it is coded.

    bench/smtp/peak_memory.py [--build build] [--sizes 1 100]
"""
import argparse
import os
import re
import signal
import subprocess
import sys


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "..", "build"))
    parser.add_argument("--sizes", type=int, nargs="+", default=[1, 100], help="attachment sizes in MiB")
    args = parser.parse_args()
    sink_program = os.path.join(args.build, "bench", "SmtpSink", "smtp_sink")
    bench_program = os.path.join(args.build, "bench", "smtp", "smtp_send_bench")
    time_program = "/usr/bin/time" if os.path.exists("/usr/bin/time") else None

    sink = subprocess.Popen([sink_program], stdout=subprocess.PIPE, text=True)
    try:
        port = int(sink.stdout.readline().split()[1])
        rows = []
        for size in args.sizes:
            command = [bench_program, "--port", str(port), "--size-mib", str(size)]
            if time_program:
                command = [time_program, "-v"] + command
            run = subprocess.run(command, capture_output=True, text=True, check=True)
            figures = dict(item.split("=") for item in run.stdout.split())
            peak = int(figures["peak_rss_kib"])
            if time_program:
                peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", run.stderr).group(1))
            rows.append((size, peak, float(figures["seconds"]), float(figures["mib_per_s"])))
    finally:
        sink.send_signal(signal.SIGTERM)
        counts = sink.communicate(timeout=30)[0].strip()

    print(f"{'attachment':>12} {'peak RSS':>12} {'send time':>10} {'throughput':>12}")
    for size, peak, seconds, rate in rows:
        print(f"{size:>8} MiB {peak / 1024:>8.1f} MiB {seconds:>8.2f} s {rate:>8.1f} MiB/s")
    print(f"sink: {counts}")
    growth = rows[-1][1] - rows[0][1]
    print(f"peak growth from {rows[0][0]} MiB to {rows[-1][0]} MiB: {growth / 1024:.1f} MiB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
