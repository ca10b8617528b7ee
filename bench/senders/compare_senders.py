#!/usr/bin/python3
"""Sendolin against the mail senders people use, whole programs side by side.

Starts the SMTP sink of bench/SmtpSink on 127.0.0.1 and sends, through each
sender in turn, one message with an attachment of random bytes for every size
(after one warm-up run, --runs times each), then a message of about 1 KiB
without attachment (--small-runs times each). For every run it takes the wall
time, the CPU time (user + system) and the peak resident memory of the
sender's process (the peak from the warm-up run), and it checks that the sink received the message whole
(counted after its end-of-data line, with at least the bytes the base64 form
of the attachment needs). It prints the medians and Sendolin's ratio to each
peer: peer time / Sendolin time, from this same run.
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

MIB = 1024 * 1024
FROM = "absender@example.com"
TO = "empfaenger@example.com"


class Sink:
    """The SMTP sink, started afresh for every batch of runs so that its
    counts belong to that batch alone."""

    def __init__(self, program, workdir):
        self.program = program
        self.report = os.path.join(workdir, "sink.report")

    def __enter__(self):
        if os.path.exists(self.report):
            os.remove(self.report)
        self.process = subprocess.Popen([self.program, "--report", self.report], stdout=subprocess.PIPE, text=True)
        self.port = int(self.process.stdout.readline().split()[1])
        return self

    def __exit__(self, *exc):
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(timeout=30)
        with open(self.report) as f:
            self.counts = {key: int(value) for key, value in (item.split("=") for item in f.read().split())}
        return False


def measure(command, stdin_path, env):
    """Runs command once; returns (wall seconds, CPU seconds). CPU time is the
    child's own: it starts at zero when the child is made."""
    with open(stdin_path, "rb") as stdin:
        start = time.perf_counter()
        process = subprocess.Popen(command, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
        error = process.stderr.read()
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.perf_counter() - start
    process.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(f"{command[0]} failed: {error.decode(errors='replace').strip()}")
    return wall, usage.ru_utime + usage.ru_stime


def peak_memory(command, stdin_path, env, workdir):
    """Runs command once under /usr/bin/time and returns its peak resident
    memory in KiB. The peak of a child made by this Python process would
    carry Python's own memory; time's small process makes the sender."""
    figures = os.path.join(workdir, "time.out")
    with open(stdin_path, "rb") as stdin:
        subprocess.run(["/usr/bin/time", "-o", figures, "-f", "%M"] + command, stdin=stdin,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, check=True)
    with open(figures) as f:
        return int(f.read().split()[-1])


class Senders:
    """How each program is asked to send the same message."""

    def __init__(self, build, workdir):
        self.workdir = workdir
        self.body = os.path.join(workdir, "body.txt")
        with open(self.body, "w") as f:
            f.write("Hallo,\n\nim Anhang die Zahlen.\n\nGruss\n" + "Text einer kurzen Nachricht. " * 30 + "\n")
        self.message = os.path.join(workdir, "message.eml")
        with open(self.message, "w") as f:
            f.write(f"From: {FROM}\nTo: {TO}\nSubject: Bench\n\n")
            f.write(open(self.body).read())
        # Sendolin reads Mail.ini beside itself.
        self.sendolin_folder = os.path.join(workdir, "sendolin")
        os.mkdir(self.sendolin_folder)
        shutil.copy(os.path.join(build, "sendolin"), self.sendolin_folder)
        self.env = {key: value for key, value in os.environ.items()
                    if key not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}

    def configure(self, port):
        with open(os.path.join(self.sendolin_folder, "Mail.ini"), "w") as f:
            f.write(f"[Smtp]\r\nServerName=127.0.0.1\r\nServerPort={port}\r\nSecurity=0\r\n"
                    f"[Email]\r\nPersonalEmail={FROM}\r\n")
        self.port = port

    def command(self, sender, attachment):
        port = self.port
        if sender == "sendolin":
            command = [os.path.join(self.sendolin_folder, "sendolin"), f"/T:{TO}", "/s:Bench", f"/B:{self.body}",
                       "/sofort"]
            return command + ([f"/A:{attachment}"] if attachment else []), "/dev/null"
        if sender == "curl":
            command = ["curl", "-sS", "--url", f"smtp://127.0.0.1:{port}", "--mail-from", FROM, "--mail-rcpt", TO,
                       "-H", "Subject: Bench", "-F", f"=<{self.body};type=text/plain"]
            return command + (["-F", f"=@{attachment};encoder=base64"] if attachment else []), "/dev/null"
        if sender == "s-nail":
            command = ["s-nail", "-n", "-S", "v15-compat=yes", "-S", f"mta=smtp://127.0.0.1:{port}",
                       "-S", "smtp-auth=none", "-S", "sendwait", "-r", FROM, "-s", "Bench"]
            return command + (["-a", attachment] if attachment else []) + [TO], self.body
        if sender == "swaks":
            command = ["swaks", "--server", f"127.0.0.1:{port}", "--from", FROM, "--to", TO,
                       "--header", "Subject: Bench", "--body", f"@{self.body}", "--suppress-data"]
            return command + (["--attach", f"@{attachment}"] if attachment else []), "/dev/null"
        if sender == "msmtp":
            return ["msmtp", "--host=127.0.0.1", f"--port={port}", f"--from={FROM}", TO], self.message
        raise ValueError(sender)


def run_batch(sink_program, senders, sender, attachment, runs, expected_bytes):
    """One warm-up and `runs` measured sends; returns the medians."""
    with Sink(sink_program, senders.workdir) as sink:
        senders.configure(sink.port)
        command, stdin = senders.command(sender, attachment)
        # The warm-up run measures the peak memory.
        peak = peak_memory(command, stdin, senders.env, senders.workdir)
        samples = [measure(command, stdin, senders.env) for _ in range(runs)]
    sent = runs + 1
    counts = sink.counts
    whole = counts["messages"] == sent and counts["data_bytes"] >= sent * expected_bytes
    if not whole:
        raise RuntimeError(f"{sender}: the sink counted {counts} for {sent} messages of at least "
                           f"{expected_bytes} bytes each")
    return statistics.median(wall for wall, _ in samples), statistics.median(cpu for _, cpu in samples), peak


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--sizes", type=int, nargs="+", default=[1, 10, 100], help="attachment sizes in MiB")
    parser.add_argument("--runs", type=int, default=3, help="measured runs per sender and size (after a warm-up)")
    parser.add_argument("--small-runs", type=int, default=10, help="measured runs of the 1 KiB message")
    args = parser.parse_args()
    sink_program = os.path.join(args.build, "bench", "SmtpSink", "smtp_sink")

    with tempfile.TemporaryDirectory(prefix="sendolin-bench-") as workdir:
        senders = Senders(args.build, workdir)
        results = []  # (label, sender, wall, cpu, peak)
        for size in args.sizes:
            attachment = os.path.join(workdir, f"attachment-{size}MiB.bin")
            with open(attachment, "wb") as f:
                for _ in range(size):
                    f.write(os.urandom(MIB))
            for sender in ("sendolin", "curl", "s-nail", "swaks"):
                wall, cpu, peak = run_batch(sink_program, senders, sender, attachment, args.runs, size * MIB * 4 // 3)
                results.append((f"{size} MiB", sender, wall, cpu, peak))
                print(f"  {size} MiB {sender}: {wall * 1000:.1f} ms", file=sys.stderr, flush=True)
            os.remove(attachment)
        for sender in ("sendolin", "curl", "s-nail", "swaks", "msmtp"):
            wall, cpu, peak = run_batch(sink_program, senders, sender, None, args.small_runs, 1024)
            results.append(("1 KiB", sender, wall, cpu, peak))

    print(f"\n{'message':<9} {'sender':<9} {'wall ms':>9} {'CPU ms':>8} {'peak MiB':>9} {'peer/Sendolin':>14}")
    for label in dict.fromkeys(row[0] for row in results):
        rows = [row for row in results if row[0] == label]
        base = next(row[2] for row in rows if row[1] == "sendolin")
        for _, sender, wall, cpu, peak in rows:
            ratio = "" if sender == "sendolin" else f"{wall / base:.2f}x"
            print(f"{label:<9} {sender:<9} {wall * 1000:9.1f} {cpu * 1000:8.1f} {peak / 1024:9.1f} {ratio:>14}")
    print("\nEvery message reached the sink whole (counted after its end-of-data line, with the bytes expected).")
    return 0


if __name__ == "__main__":
    sys.exit(main())
