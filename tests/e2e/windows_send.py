#!/usr/bin/python3
"""The Windows program end to end under wine (scripts/test-windows).

A batch file in code page 850 calls sendolin.exe with an umlaut subject and
an attachment with an umlaut name; it delivers over STARTTLS to aiosmtpd
(scripts/smtp-capture) with a certificate from a test CA that the wine
prefix trusts, and Python's email package must read back exactly what was
given. Wine does not hand a Linux process the exit status of a Windows
program reliably, so the batch file writes it to a file.

Usage: windows_send.py BUILD_FOLDER CA_FOLDER (with WINEPREFIX set up by the
caller); the test CA and the server's certificate stay in CA_FOLDER for
windows_signin.py.
"""
import email
import email.policy
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SUBJECT = "Grüße"
ATTACHMENT = "Prüfbericht.pdf"
RECIPIENT = "empfaenger@example.org"
SENDER = "Jörg Müller"


def run(command, **options):
    return subprocess.run(command, check=True, capture_output=True, **options)


def make_certificates(folder):
    """A test CA and a server certificate for localhost that it signed."""
    ca_key, ca = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.pem")
    key, request, cert = (os.path.join(folder, name) for name in ("server.key", "server.csr", "server.pem"))
    run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca, "-days", "2",
         "-subj", "/CN=Sendolin Test-CA", "-addext", "basicConstraints=critical,CA:TRUE",
         "-addext", "keyUsage=critical,keyCertSign,cRLSign"])
    run(["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", request, "-subj", "/CN=localhost"])
    extensions = os.path.join(folder, "server.ext")
    with open(extensions, "w") as f:
        f.write("subjectAltName=DNS:localhost\nextendedKeyUsage=serverAuth\n")
    run(["openssl", "x509", "-req", "-in", request, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-out", cert,
         "-days", "2", "-extfile", extensions])
    return ca, cert, key


def start_server(maildir, cert, key):
    server = subprocess.Popen(["/usr/bin/python3", os.path.join(SOURCE, "scripts", "smtp-capture"),
                               "--maildir", maildir, "--tls-cert", cert, "--tls-key", key],
                              stdout=subprocess.PIPE, text=True)
    line = server.stdout.readline()
    if not line.startswith("PORT "):
        server.kill()
        raise SystemExit("smtp-capture did not start")
    return server, int(line.split()[1])


def main():
    build, certificates = (os.path.abspath(path) for path in sys.argv[1:3])
    os.makedirs(certificates, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="sendolin-windows-") as work:
        ca, cert, key = make_certificates(certificates)
        # The Windows side trusts the test CA in the prefix's machine root store.
        run([os.path.join(SOURCE, "tests", "support", "wine-run"), os.path.join(build, "tests", "trust-certificate.exe"),
             ca])
        maildir = os.path.join(work, "mail")
        os.mkdir(maildir)
        server, port = start_server(maildir, cert, key)
        try:
            program = os.path.join(work, "sendolin")
            os.mkdir(program)
            shutil.copy(os.path.join(build, "sendolin.exe"), program)
            with open(os.path.join(program, "Mail.ini"), "w", encoding="utf-8") as f:
                # Security=2: STARTTLS or no delivery.
                f.write(f"[Smtp]\r\nServerName=localhost\r\nServerPort={port}\r\nSecurity=2\r\n"
                        f"[Email]\r\nPersonalEmail=absender@example.org\r\n")
            attachment_bytes = bytes(range(256)) * 40
            with open(os.path.join(program, ATTACHMENT), "wb") as f:
                f.write(attachment_bytes)
            # The batch file in code page 850, as an editor of a German
            # Windows console saves it.
            batch = (f"@echo off\r\nchcp 850 >nul\r\n"
                     f"sendolin.exe /N:\"{SENDER}\" /T:{RECIPIENT} /s:{SUBJECT} /A:{ATTACHMENT} /sofort > ausgabe.txt 2>&1\r\n"
                     f"echo %ERRORLEVEL% > status.txt\r\n")
            with open(os.path.join(program, "senden.bat"), "wb") as f:
                f.write(batch.encode("cp850"))
            subprocess.run([os.path.join(SOURCE, "tests", "support", "wine-run"), "cmd", "/c", "senden.bat"],
                           cwd=program, check=False, capture_output=True, timeout=120)
            with open(os.path.join(program, "status.txt")) as f:
                status = f.read().strip()
            output = open(os.path.join(program, "ausgabe.txt"), "rb").read().decode("utf-8", "replace")
            if status != "0":
                raise SystemExit(f"sendolin.exe ended with {status}:\n{output}")
            deadline = time.monotonic() + 10
            while not os.path.exists(os.path.join(maildir, "1.eml")) and time.monotonic() < deadline:
                time.sleep(0.1)
            with open(os.path.join(maildir, "1.eml"), "rb") as f:
                message = email.message_from_binary_file(f, policy=email.policy.default)
            with open(os.path.join(maildir, "1.json")) as f:
                envelope = json.load(f)
        finally:
            server.terminate()
            server.wait()
    failures = []
    if not envelope["tls"]:
        failures.append("the message did not travel inside TLS")
    if message["Subject"] != SUBJECT:
        failures.append(f"subject {message['Subject']!r}")
    if message["From"].addresses[0].display_name != SENDER:
        failures.append(f"sender {message['From']!r}")
    if message["To"].addresses[0].username != "empfaenger":
        failures.append(f"recipient {message['To']!r}")
    attachments = list(message.iter_attachments())
    if len(attachments) != 1 or attachments[0].get_filename() != ATTACHMENT:
        failures.append(f"attachment names {[a.get_filename() for a in attachments]}")
    elif attachments[0].get_content() != attachment_bytes:
        failures.append("the attachment's bytes differ")
    if failures:
        raise SystemExit("windows_send: " + "; ".join(failures))
    print("windows_send: delivered over STARTTLS and read back exactly")


if __name__ == "__main__":
    main()
