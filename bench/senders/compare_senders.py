#!/usr/bin/python3
"""Sendolin against the limit of sending, whole programs side by side, in one
run.

Starts the SMTP sink of bench/SmtpSink on 127.0.0.1 (plain, and with TLS from
the first byte and a test certificate made for this run) and measures:

  attachment  a message with an attachment of random bytes for every size
              (--sizes, MiB): Sendolin composing and sending it; curl -T
              sending the very same message already composed (the bytes the
              sink received from Sendolin), which is the limit of sending.
              Plain and over TLS.
  text        a 10 MiB body of long lines (--text-mib): Sendolin composing
              and sending it; curl -T sending the message already composed.
  1 KiB       a message of about 1 KiB: Sendolin, curl -T of the finished
              message, and /bin/true, the cost of starting any process.

Every batch has a warm-up run, which also gives the peak resident memory
(through /usr/bin/time), and --runs measured runs; the table shows the
medians. The 1 KiB commands run under hyperfine, --small-runs times in all,
shared among --small-rounds rounds that turn the order of the commands, and
their times are pooled. The sink checks that every message arrived whole
(counted after its end-of-data line, with at least the bytes expected). The ratios compare Sendolin with each
peer in the same run: Sendolin's median time / the peer's.
"""
import argparse
import json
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
SUBJECT = "Bench"


class Sink:
    """The SMTP sink, started afresh for every batch so that its counts belong
    to that batch alone."""

    def __init__(self, program, workdir, tls=None, save=None):
        self.command = [program, "--report", os.path.join(workdir, "sink.report")]
        self.report = self.command[-1]
        if tls:
            self.command += ["--tls", tls.cert, tls.key]
        if save:
            self.command += ["--save", save]

    def __enter__(self):
        if os.path.exists(self.report):
            os.remove(self.report)
        self.process = subprocess.Popen(self.command, stdout=subprocess.PIPE, text=True)
        self.port = int(self.process.stdout.readline().split()[1])
        return self

    def __exit__(self, *exc):
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(timeout=30)
        with open(self.report) as f:
            self.counts = {key: int(value) for key, value in (item.split("=") for item in f.read().split())}
        return False


class Certificate:
    """A self-signed certificate for 127.0.0.1 and localhost, made with the
    openssl command for this run only."""

    def __init__(self, workdir):
        self.cert = os.path.join(workdir, "cert.pem")
        self.key = os.path.join(workdir, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=localhost", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
                        "-keyout", self.key, "-out", self.cert], check=True, capture_output=True)


def measure(command, stdin_path, env):
    """Runs command once; returns (wall seconds, CPU seconds of the child)."""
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
    memory in KiB (time's small process makes the sender, so Python's own
    memory does not count)."""
    figures = os.path.join(workdir, "time.out")
    with open(stdin_path, "rb") as stdin:
        subprocess.run(["/usr/bin/time", "-o", figures, "-f", "%M"] + command, stdin=stdin,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, check=True)
    with open(figures) as f:
        return int(f.read().split()[-1])


class Senders:
    """How each program is asked to send."""

    def __init__(self, build, workdir, certificate):
        self.workdir = workdir
        self.certificate = certificate
        self.short_body = os.path.join(workdir, "body.txt")
        with open(self.short_body, "w") as f:
            f.write("Hallo,\n\nim Anhang die Zahlen.\n\nGruss\n" + "Text einer kurzen Nachricht. " * 30 + "\n")
        # Sendolin reads Mail.ini beside itself.
        self.sendolin_folder = os.path.join(workdir, "sendolin")
        os.mkdir(self.sendolin_folder)
        shutil.copy(os.path.join(build, "sendolin"), self.sendolin_folder)
        for module in os.listdir(build):
            if module.startswith("libsendolin") and module.endswith(".so"):
                shutil.copy(os.path.join(build, module), self.sendolin_folder)
        self.env = {key: value for key, value in os.environ.items()
                    if key not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS")}

    def configure(self, port, tls):
        security = f"Security=3\r\nCAFile={self.certificate.cert}\r\n" if tls else "Security=0\r\n"
        with open(os.path.join(self.sendolin_folder, "Mail.ini"), "w") as f:
            f.write(f"[Smtp]\r\nServerName=127.0.0.1\r\nServerPort={port}\r\n{security}"
                    f"[Email]\r\nPersonalEmail={FROM}\r\n")

    def command(self, sender, port, tls, body, attachment=None, message=None):
        """The command line and the file its standard input reads."""
        if sender == "sendolin":
            command = [os.path.join(self.sendolin_folder, "sendolin"), f"/T:{TO}", f"/s:{SUBJECT}", f"/B:{body}"]
            return command + ([f"/A:{attachment}"] if attachment else []) + ["/sofort"], "/dev/null"
        if sender == "curl -T":
            url = f"smtps://127.0.0.1:{port}" if tls else f"smtp://127.0.0.1:{port}"
            command = ["curl", "-sS", "--url", url, "--mail-from", FROM, "--mail-rcpt", TO, "-T", message]
            return command + (["--ssl-reqd", "--cacert", self.certificate.cert] if tls else []), "/dev/null"
        if sender == "/bin/true":
            return ["/bin/true"], "/dev/null"
        raise ValueError(sender)


class Bench:
    def __init__(self, args, workdir):
        self.args = args
        self.workdir = workdir
        self.sink_program = os.path.join(args.build, "bench", "SmtpSink", "smtp_sink")
        self.certificate = Certificate(workdir)
        self.senders = Senders(args.build, workdir, self.certificate)
        self.rows = []  # (group, sender, wall, cpu, peak KiB)

    def batch(self, group, sender, expected_bytes, tls=False, body=None, attachment=None, message=None, save=None):
        """One warm-up and --runs measured sends; the medians go into the table."""
        with Sink(self.sink_program, self.workdir, self.certificate if tls else None, save) as sink:
            self.senders.configure(sink.port, tls)
            command, stdin = self.senders.command(sender, sink.port, tls, body or self.senders.short_body,
                                                  attachment, message)
            peak = peak_memory(command, stdin, self.senders.env, self.workdir)
            samples = [measure(command, stdin, self.senders.env) for _ in range(self.args.runs)]
        self.check(sender, sink.counts, self.args.runs + 1, expected_bytes)
        wall = statistics.median(w for w, _ in samples)
        self.rows.append((group, sender, wall, statistics.median(c for _, c in samples), peak))
        print(f"  {group} {sender}: {wall * 1000:.1f} ms", file=sys.stderr, flush=True)

    @staticmethod
    def check(sender, counts, sent, expected_bytes):
        if counts["messages"] != sent or counts["data_bytes"] < sent * expected_bytes:
            raise RuntimeError(f"{sender}: the sink counted {counts} for {sent} messages of at least "
                               f"{expected_bytes} bytes each")

    def finished_message(self, saved, name):
        """The message data the sink kept, as a file for curl -T: without the
        end-of-data line and with the dots of the data lines taken out again
        (RFC 5321, section 4.5.2), since curl puts them in itself."""
        with open(saved, "rb") as f:
            data = f.read()
        if not data.endswith(b"\r\n.\r\n"):
            raise RuntimeError("the sink kept no whole message")
        data = data[:-3]
        data = (b"\r\n" + data).replace(b"\r\n..", b"\r\n.")[2:]
        message = os.path.join(self.workdir, name)
        with open(message, "wb") as f:
            f.write(data)
        os.remove(saved)
        return message, len(data)

    def attachments(self):
        for size in self.args.sizes:
            attachment = os.path.join(self.workdir, f"attachment-{size}MiB.bin")
            with open(attachment, "wb") as f:
                for _ in range(size):
                    f.write(os.urandom(MIB))
            coded = size * MIB * 4 // 3
            saved = os.path.join(self.workdir, "saved.eml")
            for tls in (False, True):
                group = f"{size} MiB" + (" TLS" if tls else "")
                self.batch(group, "sendolin", coded, tls, attachment=attachment, save=None if tls else saved)
                if not tls:
                    message, length = self.finished_message(saved, f"message-{size}MiB.eml")
                self.batch(group, "curl -T", length, tls, message=message)
            os.remove(attachment)
            os.remove(message)

    def long_lines(self):
        """A body of long lines in German text, umlauts included, so that it
        needs the quoted-printable transfer encoding (lines longer than 998
        bytes, RFC 5322, section 2.1.1)."""
        body = os.path.join(self.workdir, "long-lines.txt")
        line = ("Grüße aus der Änderungsabteilung, die über große Zahlen schreibt; " * 40).strip() + "\n"
        count = self.args.text_mib * MIB // len(line.encode())
        with open(body, "w") as f:
            f.write(line * count)
        # At least one byte for every character: a sender may choose
        # ISO-8859-1, where every umlaut takes one.
        size = len(line) * count
        group = f"{self.args.text_mib} MiB text"
        saved = os.path.join(self.workdir, "saved.eml")
        self.batch(group, "sendolin", size, body=body, save=saved)
        message, length = self.finished_message(saved, "message-text.eml")
        self.batch(group, "curl -T", length, message=message)
        os.remove(body)
        os.remove(message)

    def small(self):
        """1 KiB under hyperfine, which starts the commands with the least
        cost of its own."""
        saved = os.path.join(self.workdir, "saved.eml")
        group = "1 KiB"
        with Sink(self.sink_program, self.workdir, save=saved) as sink:
            self.senders.configure(sink.port, False)
            sendolin, _ = self.senders.command("sendolin", sink.port, False, self.senders.short_body)
            # The warm-up run, which gives the finished message to curl.
            peaks = {"sendolin": peak_memory(sendolin, "/dev/null", self.senders.env, self.workdir)}
        message, length = self.finished_message(saved, "message-small.eml")
        with Sink(self.sink_program, self.workdir) as sink:
            self.senders.configure(sink.port, False)
            commands = {sender: self.senders.command(sender, sink.port, False, self.senders.short_body,
                                                     message=message)[0]
                        for sender in ("sendolin", "curl -T", "/bin/true")}
            for sender in ("curl -T", "/bin/true"):
                peaks[sender] = peak_memory(commands[sender], "/dev/null", self.senders.env, self.workdir)
            times, cpu = self.interleaved(commands)
        # Warm-up and measured runs of the two senders, one run under time each.
        warmed_and_measured = self.args.small_rounds * (2 + self.small_runs_per_round())
        self.check("sendolin, curl -T", sink.counts, 2 * warmed_and_measured + 1, length)
        for sender in commands:
            self.rows.append((group, sender, statistics.median(times[sender]), cpu[sender], peaks[sender]))

    def small_runs_per_round(self):
        return max(1, self.args.small_runs // self.args.small_rounds)

    def interleaved(self, commands):
        """The commands under hyperfine in rounds, each round in another order,
        so that a slow spell of the machine falls on every command alike rather
        than on whichever batch it meets. Gives every command's run times,
        pooled, and its mean CPU time."""
        runs = self.small_runs_per_round()
        report = os.path.join(self.workdir, "hyperfine.json")
        names = list(commands)
        times = {name: [] for name in names}
        cpu = {name: 0.0 for name in names}
        for round_number in range(self.args.small_rounds):
            shift = round_number % len(names)
            order = names[shift:] + names[:shift]
            subprocess.run(["hyperfine", "-N", "--style", "none", "--warmup", "2", "--runs", str(runs),
                            "--export-json", report] + [subprocess.list2cmdline(commands[name]) for name in order],
                           env=self.senders.env, check=True, stdout=subprocess.DEVNULL)
            with open(report) as f:
                for name, result in zip(order, json.load(f)["results"]):
                    times[name] += result["times"]
                    cpu[name] += (result["user"] + result["system"]) / self.args.small_rounds
        return times, cpu

    def print_table(self):
        print(f"\n{'message':<14} {'sender':<10} {'wall ms':>9} {'CPU ms':>8} {'peak MiB':>9}"
              f" {'Sendolin/peer':>14} {'(CPU)':>6}")
        for group in dict.fromkeys(row[0] for row in self.rows):
            rows = [row for row in self.rows if row[0] == group]
            base = next(row for row in rows if row[1] == "sendolin")
            for _, sender, wall, cpu, peak in rows:
                ratio = "" if sender == "sendolin" else f"{base[2] / wall:.2f}"
                cpu_ratio = "" if sender == "sendolin" else f"{base[3] / cpu:.2f}"
                print(f"{group:<14} {sender:<10} {wall * 1000:9.1f} {cpu * 1000:8.1f} {peak / 1024:9.1f}"
                      f" {ratio:>14} {cpu_ratio:>6}")
        print("\n(1 KiB: CPU is the mean under hyperfine; elsewhere the median. On a busy machine the wall")
        print("times carry the waits for a core; the CPU ratio shows the work alone.)")
        print("Every message reached the sink whole (counted after its end-of-data line, with the bytes expected).")

    def print_targets(self):
        def row(group, sender):
            return next((r for r in self.rows if r[0] == group and r[1] == sender), None)

        checks = []
        largest = max(self.args.sizes)
        for suffix in ("", " TLS"):
            group = f"{largest} MiB{suffix}"
            sendolin, curl = row(group, "sendolin"), row(group, "curl -T")
            if sendolin and curl:
                ratio = sendolin[2] / curl[2]
                checks.append((f"{group}: Sendolin / curl -T <= 1.15", f"{ratio:.2f}", ratio <= 1.15))
            smallest = row(f"{min(self.args.sizes)} MiB{suffix}", "sendolin")
            if sendolin and smallest and largest != min(self.args.sizes):
                growth = (sendolin[4] - smallest[4]) / 1024
                checks.append((f"peak{suffix or ' plain'}: {largest} MiB - {min(self.args.sizes)} MiB <= 10 MiB",
                               f"{growth:.1f} MiB", growth <= 10))
        sendolin, floor = row("1 KiB", "sendolin"), row("1 KiB", "/bin/true")
        if sendolin and floor:
            checks.append(("1 KiB: Sendolin median <= 5 ms", f"{sendolin[2] * 1000:.1f} ms", sendolin[2] <= 0.005))
            ratio = sendolin[2] / floor[2]
            checks.append(("1 KiB: Sendolin / /bin/true <= 2.5", f"{ratio:.2f}", ratio <= 2.5))
        print("\ntarget                                      measured    met")
        for name, value, met in checks:
            print(f"{name:<43} {value:>10}    {'yes' if met else 'NO'}")
        with open("/proc/loadavg") as f:
            print(f"\nload average at the end: {' '.join(f.read().split()[:3])} on {os.cpu_count()} cores")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--sizes", type=int, nargs="+", default=[1, 10, 100], help="attachment sizes in MiB")
    parser.add_argument("--text-mib", type=int, default=10, help="size of the body of long lines in MiB")
    parser.add_argument("--runs", type=int, default=5, help="measured runs per batch (after a warm-up)")
    parser.add_argument("--small-runs", type=int, default=270, help="measured runs of the 1 KiB message, in all")
    parser.add_argument("--small-rounds", type=int, default=9,
                        help="rounds the 1 KiB runs are shared among, the commands in another order in each")
    parser.add_argument("--only", choices=["attachments", "text", "small"], nargs="+",
                        default=["attachments", "text", "small"], help="the parts to run")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="sendolin-bench-") as workdir:
        bench = Bench(args, workdir)
        with open("/proc/loadavg") as f:
            print(f"load average at the start: {' '.join(f.read().split()[:3])} on {os.cpu_count()} cores",
                  file=sys.stderr)
        for part in args.only:
            {"attachments": bench.attachments, "text": bench.long_lines, "small": bench.small}[part]()
        bench.print_table()
        bench.print_targets()
    return 0


if __name__ == "__main__":
    sys.exit(main())
