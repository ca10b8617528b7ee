#!/usr/bin/python3
"""The OAuth 2.0 sign-in of the Windows program under wine (scripts/test-windows).

"sendolin.exe /ANMELDEN" with the device flow signs in at tests/support/fake_idp.py
over https (WinHTTP; its certificate from the test CA that windows_send.py made
trusted in the prefix, named by CAFile); the token must land in the Credential
Manager, not in Mail.ini; then "/sofort" sends with AUTH XOAUTH2 and the
access token the provider issued. Wine does not hand a Linux process the exit
status of a Windows program reliably, so a batch file writes it to a file.

Usage: windows_signin.py BUILD_FOLDER CA_FOLDER (ca.pem, server.pem, server.key)
"""
import base64
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WINE_RUN = os.path.join(SOURCE, "tests", "support", "wine-run")


class XOAuth2Handler:
    """Takes AUTH XOAUTH2 (any token, which it keeps) and the message."""

    def __init__(self):
        self.tokens = []
        self.messages = []

    async def auth_XOAUTH2(self, server, args):
        response = base64.b64decode(args[1]).decode() if len(args) > 1 else ""
        fields = dict(part.split("=", 1) for part in response.split("\x01") if "=" in part)
        self.tokens.append(fields.get("auth", ""))
        return AuthResult(success=True, handled=False, auth_data=fields.get("user"))

    async def handle_DATA(self, server, session, envelope):
        self.messages.append(envelope.original_content)
        return "250 OK"


def free_port():
    # The controller needs its port ahead; the system names a free one.
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def run_batch(folder, command):
    with open(os.path.join(folder, "run.bat"), "wb") as f:
        f.write(f"@echo off\r\n{command} > ausgabe.txt 2>&1\r\necho %ERRORLEVEL% > status.txt\r\n".encode("cp850"))
    subprocess.run([WINE_RUN, "cmd", "/c", "run.bat"], cwd=folder, capture_output=True, timeout=180, check=False)
    with open(os.path.join(folder, "status.txt")) as f:
        status = f.read().strip()
    output = open(os.path.join(folder, "ausgabe.txt"), "rb").read().decode("utf-8", "replace")
    return status, output


def sign_in_and_send(build, certificates, account, flow, client_secret=""):
    """Signs in (the device flow) or not (client credentials), sends, and
    returns the grants the provider saw. The Credential Manager of the
    prefix outlives a run, so each run signs in with an account of its own."""
    with tempfile.TemporaryDirectory(prefix="sendolin-windows-signin-") as work:
        record = os.path.join(work, "requests.jsonl")
        provider_options = ["--client-secret", client_secret] if client_secret else []
        provider = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(SOURCE, "tests", "support", "fake_idp.py"), "--record", record,
             "--interval", "1", "--tls-cert", os.path.join(certificates, "server.pem"),
             "--tls-key", os.path.join(certificates, "server.key"), *provider_options],
            stdout=subprocess.PIPE, text=True)
        handler = XOAuth2Handler()
        smtp = Controller(handler, hostname="127.0.0.1", port=free_port(), auth_require_tls=False)
        smtp.start()
        try:
            port = int(provider.stdout.readline().split()[1])
            base = f"https://localhost:{port}"
            program = os.path.join(work, "sendolin")
            os.mkdir(program)
            shutil.copy(os.path.join(build, "sendolin.exe"), program)
            shutil.copy(os.path.join(certificates, "ca.pem"), os.path.join(program, "ca.pem"))
            settings = (f"[Smtp]\r\nServerName=127.0.0.1\r\nServerPort={smtp.port}\r\n"
                        f"Security=0\r\nServerUser={account}\r\nSMTPAuthenticationType=2\r\n"
                        f"[Email]\r\nPersonalEmail={account}\r\n"
                        f"[OAuth2]\r\nProvider=custom\r\nClientId=sendolin-test\r\nScope=mail.send offline_access\r\n"
                        f"Flow={flow}\r\nAuthorizeUrl={base}/authorize\r\nTokenUrl={base}/token\r\n"
                        f"DeviceUrl={base}/device\r\nCAFile=ca.pem\r\nClientSecret={client_secret}\r\n")
            with open(os.path.join(program, "Mail.ini"), "w", encoding="utf-8") as f:
                f.write(settings)
            if flow == "device":
                status, output = run_batch(program, "sendolin.exe /ANMELDEN")
                if status != "0":
                    raise SystemExit(f"/ANMELDEN ended with {status}:\n{output}")
            status, output = run_batch(program, "sendolin.exe /T:empfaenger@example.org /s:Anmeldung /sofort")
            if status != "0":
                raise SystemExit(f"the send ({flow}) ended with {status}:\n{output}")
            with open(os.path.join(program, "Mail.ini"), encoding="utf-8") as f:
                if "access-" in f.read():
                    raise SystemExit("the token was written to Mail.ini instead of the Credential Manager")
        finally:
            smtp.stop()
            provider.terminate()
            provider.wait()
        with open(record) as f:
            grants = [json.loads(line)["params"].get("grant_type") for line in f if line.strip()]
    if not handler.messages or not handler.tokens or not handler.tokens[0].startswith("Bearer access-"):
        raise SystemExit(f"windows_signin ({flow}): no XOAUTH2 send with the issued token ({handler.tokens})")
    return grants


def main():
    build, certificates = (os.path.abspath(path) for path in sys.argv[1:3])
    stamp = str(int(time.time()))
    grants = sign_in_and_send(build, certificates, f"erika-{stamp}@example.com", "device")
    if "urn:ietf:params:oauth:grant-type:device_code" not in grants:
        raise SystemExit(f"windows_signin: no device flow at the provider ({grants})")
    grants = sign_in_and_send(build, certificates, f"app-{stamp}@example.com", "client", "app-secret-Xk9")
    if grants != ["client_credentials"]:
        raise SystemExit(f"windows_signin: client credentials expected, the provider saw {grants}")
    print("windows_signin: device flow and client credentials; tokens kept in the Credential Manager, "
          "sent with XOAUTH2")


if __name__ == "__main__":
    main()
