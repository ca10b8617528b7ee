#!/usr/bin/python3
"""A fake OAuth 2.0 identity provider for the sign-in tests.

It listens on 127.0.0.1 on a port the system picks, prints "PORT <n>" once it
listens (with --control-port, says it on that control connection instead,
peer_control.py, and ends when the test closes it), and serves until it is
terminated:

  GET  /authorize  approves at once: redirects to redirect_uri with a code and
                   the state it was given (RFC 6749 section 4.1.2)
  POST /token      authorization_code (with the PKCE S256 check of RFC 7636
                   section 4.6), refresh_token, the device_code grant of
                   RFC 8628 and client_credentials
  POST /device     the device authorization request of RFC 8628 section 3.1

Every request is appended to the --record file as one JSON line:
{"method", "path", "params"} where params holds the query or form fields.
The options below make it misbehave on purpose.
"""

import argparse
import base64
import hashlib
import http.server
import json
import secrets
import ssl
import sys
import threading
import urllib.parse

from peer_control import Control


def parse_arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--record", required=True, help="file for the JSON lines of the requests")
    parser.add_argument("--client-id", default="sendolin-test")
    parser.add_argument("--client-secret", default="", help="the confidential client's secret")
    parser.add_argument("--expires-in", type=json.loads, default=3600,
                        help="lifetime of access tokens, as the JSON value to send")
    parser.add_argument("--access-token-bytes", type=int, default=0, help="give access tokens of this size")
    parser.add_argument("--endless-token-response", action="store_true",
                        help="answer the token endpoint with a body that never ends")
    parser.add_argument("--refresh-token", action="append", default=[],
                        help="a refresh token the provider takes from the start")
    parser.add_argument("--revoked-refresh-token", action="append", default=[],
                        help="a refresh token the provider refuses, echoing it in its description")
    parser.add_argument("--rotate-refresh-tokens", action="store_true",
                        help="give a new refresh token with every refresh")
    parser.add_argument("--wrong-state", action="store_true", help="redirect with another state")
    parser.add_argument("--deny", action="store_true", help="the user refuses: redirect with access_denied")
    parser.add_argument("--break-pkce", action="store_true",
                        help="remember another code challenge than the one given")
    parser.add_argument("--interval", type=json.loads, default=None,
                        help="interval of the device authorization, as the JSON value to send")
    parser.add_argument("--device-expires-in", default="600",
                        help="expires_in of the device authorization as the JSON value to send, or omit")
    parser.add_argument("--device-slow-down-always", action="store_true",
                        help="answer every poll before the outcome with slow_down")
    parser.add_argument("--user-code", default="WDJB-MJHT", help="the user code of the device authorization")
    parser.add_argument("--device-pending", type=int, default=0,
                        help="the first polls, before the outcome: authorization_pending or slow_down")
    parser.add_argument("--device-slow-down", type=int, action="append", default=[],
                        help="the number (from 1) of one of those polls that is answered slow_down")
    parser.add_argument("--device-outcome", choices=["approve", "deny", "expire"], default="approve")
    parser.add_argument("--tls-cert", help="PEM certificate: speak https")
    parser.add_argument("--tls-key", help="PEM key of the certificate")
    parser.add_argument("--control-port", type=int, help="report to a test built for Windows (peer_control.py)")
    return parser.parse_args()


class Provider:
    """The provider's memory: codes, tokens and device authorizations."""

    def __init__(self, options):
        self.options = options
        self.lock = threading.Lock()
        self.codes = {}  # code -> what the authorization request said
        self.refresh_tokens = set(options.refresh_token)
        self.devices = {}  # device_code -> number of polls so far
        self.issued = 0

    def issue_tokens(self, with_refresh_token):
        self.issued += 1
        access_token = f"access-{self.issued}-{secrets.token_urlsafe(12)}"
        if self.options.access_token_bytes:
            access_token = access_token.ljust(self.options.access_token_bytes, "A")
        answer = {
            "access_token": access_token,
            "token_type": "Bearer",
            "expires_in": self.options.expires_in,
        }
        if with_refresh_token:
            refresh_token = f"refresh-{self.issued}-{secrets.token_urlsafe(12)}"
            self.refresh_tokens.add(refresh_token)
            answer["refresh_token"] = refresh_token
        return answer


def challenge_of(verifier):
    digest = hashlib.sha256(verifier.encode("ascii")).digest()
    return base64.urlsafe_b64encode(digest).rstrip(b"=").decode("ascii")


class Handler(http.server.BaseHTTPRequestHandler):
    provider = None
    record_file = None

    def log_message(self, *arguments):
        pass

    def record(self, params):
        line = json.dumps({"method": self.command, "path": urllib.parse.urlsplit(self.path).path, "params": params})
        with Handler.provider.lock, open(Handler.record_file, "a", encoding="utf-8") as record:
            record.write(line + "\n")

    def send_json(self, status, body):
        data = json.dumps(body).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Cache-Control", "no-store")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def send_endless_body(self):
        """A JSON text that never ends, until the client hangs up."""
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.end_headers()
        self.close_connection = True
        chunk = b"A" * 65536
        try:
            self.wfile.write(b'{"access_token": "')
            while True:
                self.wfile.write(chunk)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def send_error_json(self, status, error, description=""):
        body = {"error": error}
        if description:
            body["error_description"] = description
        self.send_json(status, body)

    def do_GET(self):
        parts = urllib.parse.urlsplit(self.path)
        params = dict(urllib.parse.parse_qsl(parts.query))
        self.record(params)
        if parts.path != "/authorize":
            self.send_error_json(404, "not_found")
            return
        self.authorize(params)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        form = dict(urllib.parse.parse_qsl(self.rfile.read(length).decode("utf-8")))
        self.record(form)
        path = urllib.parse.urlsplit(self.path).path
        if path == "/token":
            self.token(form)
        elif path == "/device":
            self.device(form)
        else:
            self.send_error_json(404, "not_found")

    def authorize(self, params):
        provider = Handler.provider
        options = provider.options
        redirect_uri = params.get("redirect_uri", "")
        state = params.get("state", "")
        if options.wrong_state:
            state = "not-" + state
        answer = {"state": state}
        if params.get("client_id") != options.client_id or params.get("response_type") != "code":
            answer["error"] = "unauthorized_client"
        elif params.get("code_challenge_method") != "S256" or not params.get("code_challenge"):
            answer["error"] = "invalid_request"
        elif options.deny:
            answer["error"] = "access_denied"
        else:
            code = secrets.token_urlsafe(16)
            challenge = params["code_challenge"]
            if options.break_pkce:
                challenge = challenge_of("another verifier than the client's")
            with provider.lock:
                provider.codes[code] = {"challenge": challenge, "redirect_uri": redirect_uri,
                                        "scope": params.get("scope", "")}
            answer["code"] = code
        separator = "&" if "?" in redirect_uri else "?"
        self.send_response(302)
        self.send_header("Location", redirect_uri + separator + urllib.parse.urlencode(answer))
        self.send_header("Content-Length", "0")
        self.end_headers()

    def client_authenticated(self, form):
        options = Handler.provider.options
        if form.get("client_id") != options.client_id:
            return False
        return not options.client_secret or form.get("client_secret") == options.client_secret

    def token(self, form):
        provider = Handler.provider
        options = provider.options
        if not self.client_authenticated(form):
            self.send_error_json(401, "invalid_client", "Client authentication failed.")
            return
        grant = form.get("grant_type")
        if options.endless_token_response:
            self.send_endless_body()
            return
        with provider.lock:
            if grant == "authorization_code":
                remembered = provider.codes.pop(form.get("code", ""), None)
                if remembered is None:
                    self.send_error_json(400, "invalid_grant", "Unknown or used authorization code.")
                elif remembered["redirect_uri"] != form.get("redirect_uri"):
                    self.send_error_json(400, "invalid_grant", "redirect_uri does not match.")
                elif challenge_of(form.get("code_verifier", "")) != remembered["challenge"]:
                    self.send_error_json(400, "invalid_grant",
                                         "PKCE verification failed for verifier " + form.get("code_verifier", ""))
                else:
                    self.send_json(200, provider.issue_tokens(with_refresh_token=True))
            elif grant == "refresh_token":
                token = form.get("refresh_token", "")
                if token in options.revoked_refresh_token or token not in provider.refresh_tokens:
                    self.send_error_json(400, "invalid_grant", f"The refresh token {token} has been revoked.")
                else:
                    rotate = options.rotate_refresh_tokens
                    if rotate:
                        provider.refresh_tokens.discard(token)
                    self.send_json(200, provider.issue_tokens(with_refresh_token=rotate))
            elif grant == "urn:ietf:params:oauth:grant-type:device_code":
                self.poll_device(form.get("device_code", ""))
            elif grant == "client_credentials":
                if not options.client_secret:
                    self.send_error_json(400, "unauthorized_client")
                else:
                    self.send_json(200, provider.issue_tokens(with_refresh_token=False))
            else:
                self.send_error_json(400, "unsupported_grant_type")

    def poll_device(self, device_code):
        provider = Handler.provider
        options = provider.options
        if device_code not in provider.devices:
            self.send_error_json(400, "invalid_grant", "Unknown device code.")
            return
        provider.devices[device_code] += 1
        poll = provider.devices[device_code]
        if poll <= options.device_pending:
            slow_down = options.device_slow_down_always or poll in options.device_slow_down
            self.send_error_json(400, "slow_down" if slow_down else "authorization_pending")
        elif options.device_outcome == "deny":
            self.send_error_json(400, "access_denied")
        elif options.device_outcome == "expire":
            self.send_error_json(400, "expired_token")
        else:
            self.send_json(200, provider.issue_tokens(with_refresh_token=True))

    def device(self, form):
        provider = Handler.provider
        if form.get("client_id") != provider.options.client_id:
            self.send_error_json(401, "invalid_client")
            return
        device_code = secrets.token_urlsafe(24)
        with provider.lock:
            provider.devices[device_code] = 0
        host, port = self.server.server_address[:2]
        answer = {"device_code": device_code, "user_code": provider.options.user_code,
                  "verification_uri": f"http://{host}:{port}/device"}
        if provider.options.device_expires_in != "omit":
            answer["expires_in"] = json.loads(provider.options.device_expires_in)
        if provider.options.interval is not None:
            answer["interval"] = provider.options.interval
        self.send_json(200, answer)


def main():
    options = parse_arguments()
    Handler.provider = Provider(options)
    Handler.record_file = options.record
    open(options.record, "w", encoding="utf-8").close()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    if options.tls_cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.tls_cert, options.tls_key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    if options.control_port:
        control = Control(options.control_port)
        control.send_line(f"PORT {server.server_address[1]}")
        control.end_when_closed()
    else:
        print(f"PORT {server.server_address[1]}", flush=True)
        sys.stdout.close()
    server.serve_forever()


if __name__ == "__main__":
    main()
