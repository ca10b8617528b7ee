#!/usr/bin/python3
"""Fake Microsoft Graph and Gmail API services for the send tests.

Built on fake_web_service.py (listening, record, options there). It checks
what the real services require and answers as they do:

  POST /v1.0/me/sendMail, /v1.0/users/<user>/sendMail
        text/plain, the MIME message in base64: 202
  POST /v1.0/<mailbox>/messages                    a draft from MIME: 201 {"id"}
  POST /v1.0/<mailbox>/messages/<id>/attachments   a fileAttachment (JSON): 201
  POST /v1.0/<mailbox>/messages/<id>/attachments/createUploadSession
                                                   201 {"uploadUrl"}
  PUT  /upload/<n>                                 a piece, Content-Range, no token
  POST /v1.0/<mailbox>/messages/<id>/send          sends the draft: 202
  POST /upload/gmail/v1/users/me/messages/send?uploadType=media
        message/rfc822, the message itself: 200 {"id", "threadId"}

Every request but an upload piece needs "Authorization: Bearer <token>".
Each message sent is appended to <record>.sent as a JSON line: {"service",
"mailbox", "message_file", "attachments": [{"name", "contentType",
"contentId", "file"}]}. A refusal answers as the services do:
{"error": {"code", "message"}}.
"""

import argparse
import base64
import binascii
import json
import re
import threading
import time
import urllib.parse

import fake_web_service

UPLOAD_PIECE = 320 * 1024
REQUEST_LIMIT = 4 * 1024 * 1024


class MailServices:
    def __init__(self, options):
        self.options = options
        self.lock = threading.Lock()
        self.refused_token = None
        self.throttled_at = None
        self.drafts = {}
        self.uploads = {}
        self.counter = 0
        self.sent_file = options.record + ".sent"
        open(self.sent_file, "w", encoding="utf-8").close()

    def next_number(self):
        self.counter += 1
        return self.counter

    def keep_file(self, data, suffix):
        path = f"{self.options.record}.{self.next_number()}.{suffix}"
        with open(path, "wb") as stored:
            stored.write(data)
        return path

    def record_sent(self, service, mailbox, message, attachments=()):
        entry = {"service": service, "mailbox": mailbox, "message_file": self.keep_file(message, "eml"),
                 "attachments": list(attachments)}
        with open(self.sent_file, "a", encoding="utf-8") as sent:
            sent.write(json.dumps(entry) + "\n")

    @staticmethod
    def refuse(handler, status, code, message, headers=()):
        handler.answer_json(status, {"error": {"code": code, "message": message}}, headers)
        return True

    def authorized(self, handler):
        """False (and answered) when the token is missing or refused."""
        field = handler.headers.get("Authorization", "")
        if not field.startswith("Bearer ") or len(field) <= len("Bearer "):
            return not self.refuse(handler, 401, "InvalidAuthenticationToken", "Access token is empty.")
        token = field[len("Bearer "):]
        if self.options.refuse_first_token and self.refused_token in (None, token):
            self.refused_token = token
            return not self.refuse(handler, 401, "InvalidAuthenticationToken", "Lifetime validation failed.")
        return True

    def throttled(self, handler):
        """True (and answered 429) for the first send, and for a retry before the wait it named."""
        wait = self.options.throttle_once
        if wait is None:
            return False
        now = time.monotonic()
        if self.throttled_at is None or now - self.throttled_at < wait:
            if self.throttled_at is None:
                self.throttled_at = now
            self.refuse(handler, 429, "ApplicationThrottled", "Too many requests.", [("Retry-After", str(wait))])
            return True
        return False

    def serve(self, handler, body):
        url = urllib.parse.urlsplit(handler.path)
        # Segments are decoded one by one: an identifier may hold "/" as %2F.
        path = url.path
        with self.lock:
            if handler.command == "PUT" and path.startswith("/upload/") and not path.startswith("/upload/gmail"):
                return self.upload_piece(handler, path, body)
            if not self.authorized(handler):
                return True
            if path == "/upload/gmail/v1/users/me/messages/send":
                return self.gmail_send(handler, url, body)
            match = re.fullmatch(r"/v1\.0/(me|users/[^/]+)/(.*)", path)
            if handler.command != "POST" or not match:
                return False
            mailbox, rest = urllib.parse.unquote(match.group(1)), match.group(2)
            if rest == "sendMail":
                return self.graph_send(handler, mailbox, body)
            if rest == "messages":
                return self.create_draft(handler, body)
            draft = re.fullmatch(r"messages/([^/]+)/(attachments|attachments/createUploadSession|send)", rest)
            if not draft or urllib.parse.unquote(draft.group(1)) not in self.drafts:
                return self.refuse(handler, 404, "ErrorItemNotFound", "The specified object was not found.")
            identifier, action = draft.groups()
            identifier = urllib.parse.unquote(identifier)
            if action == "attachments":
                return self.add_attachment(handler, identifier, body)
            if action == "send":
                return self.send_draft(handler, mailbox, identifier)
            return self.create_upload(handler, identifier, body)

    def mime_of(self, handler, body):
        if handler.headers.get("Content-Type") != "text/plain":
            self.refuse(handler, 415, "ErrorInvalidRequest", "MIME content must be text/plain.")
            return None
        if len(body) > REQUEST_LIMIT:
            self.refuse(handler, 413, "ErrorRequestEntityTooLarge", "The request is larger than 4 MB.")
            return None
        try:
            return base64.b64decode(body, validate=True)
        except binascii.Error:
            self.refuse(handler, 400, "ErrorMimeContentInvalidBase64String", "Invalid base64 string for MIME content.")
            return None

    def graph_send(self, handler, mailbox, body):
        if self.throttled(handler):
            return True
        if self.options.send_as_denied:
            return self.refuse(handler, 403, "ErrorSendAsDenied",
                               "The user account which was used to submit this request does not have the right "
                               "to send mail on behalf of the specified sending account.")
        message = self.mime_of(handler, body)
        if message is not None:
            self.record_sent("graph", mailbox, message)
            handler.answer(202)
        return True

    def create_draft(self, handler, body):
        message = self.mime_of(handler, body)
        if message is not None:
            identifier = f"AAMkAD{self.next_number()}/x="
            self.drafts[identifier] = {"message": message, "attachments": []}
            handler.answer_json(201, {"id": identifier})
        return True

    def add_attachment(self, handler, identifier, body):
        if len(body) > REQUEST_LIMIT:
            return self.refuse(handler, 413, "ErrorRequestEntityTooLarge", "The request is larger than 4 MB.")
        item = json.loads(body)
        if item.get("@odata.type") != "#microsoft.graph.fileAttachment":
            return self.refuse(handler, 400, "ErrorInvalidRequest", "Not a file attachment.")
        data = base64.b64decode(item["contentBytes"], validate=True)
        self.drafts[identifier]["attachments"].append(
            {"name": item["name"], "contentType": item.get("contentType", ""), "contentId": item.get("contentId", ""),
             "file": self.keep_file(data, "part")})
        handler.answer_json(201, {"id": f"attachment-{self.counter}"})
        return True

    def create_upload(self, handler, identifier, body):
        item = json.loads(body)["AttachmentItem"]
        if item.get("attachmentType") != "file" or not isinstance(item.get("size"), int):
            return self.refuse(handler, 400, "ErrorInvalidRequest", "The attachment item is not valid.")
        number = self.next_number()
        self.uploads[number] = {"draft": identifier, "item": item, "data": bytearray()}
        host, port = handler.server.server_address[:2]
        handler.answer_json(201, {"uploadUrl": f"https://{host}:{port}/upload/{number}?authtoken=upload-{number}",
                                  "nextExpectedRanges": ["0-"]})
        return True

    def upload_piece(self, handler, path, body):
        number = int(path.rsplit("/", 1)[1])
        upload = self.uploads.get(number)
        if upload is None:
            return self.refuse(handler, 404, "ErrorItemNotFound", "No such upload session.")
        if "Authorization" in handler.headers:
            return self.refuse(handler, 401, "InvalidAuthenticationToken", "An upload takes no token.")
        found = re.fullmatch(r"bytes (\d+)-(\d+)/(\d+)", handler.headers.get("Content-Range", ""))
        data = upload["data"]
        size = upload["item"]["size"]
        if not found:
            return self.refuse(handler, 400, "InvalidContentRange", "Content-Range is missing.")
        first, last, total = map(int, found.groups())
        complete = last + 1 == total
        if (first != len(data) or last - first + 1 != len(body) or total != size
                or (not complete and len(body) % UPLOAD_PIECE) or len(body) > REQUEST_LIMIT):
            return self.refuse(handler, 416, "InvalidContentRange", "The range is not the one expected.")
        data.extend(body)
        if not complete:
            handler.answer_json(200, {"nextExpectedRanges": [f"{len(data)}-"]})
            return True
        item = upload["item"]
        self.drafts[upload["draft"]]["attachments"].append(
            {"name": item["name"], "contentType": item.get("contentType", ""), "contentId": item.get("contentId", ""),
             "file": self.keep_file(bytes(data), "part")})
        del self.uploads[number]
        handler.answer(201, headers=[("Location", f"https://127.0.0.1/attachments/{number}")])
        return True

    def send_draft(self, handler, mailbox, identifier):
        if self.throttled(handler):
            return True
        draft = self.drafts.pop(identifier)
        self.record_sent("graph", mailbox, draft["message"], draft["attachments"])
        handler.answer(202)
        return True

    def gmail_send(self, handler, url, body):
        if urllib.parse.parse_qs(url.query).get("uploadType") != ["media"]:
            return self.refuse(handler, 400, "badRequest", "uploadType=media expected.")
        if handler.headers.get("Content-Type") != "message/rfc822":
            return self.refuse(handler, 400, "badContent", "Media type is not message/rfc822.")
        if self.throttled(handler):
            return True
        self.record_sent("gmail", "me", body)
        handler.answer_json(200, {"id": "18c0ffee", "threadId": "18c0ffee", "labelIds": ["SENT"]})
        return True


def main():
    parser = argparse.ArgumentParser()
    fake_web_service.add_arguments(parser)
    parser.add_argument("--refuse-first-token", action="store_true",
                        help="answer 401 to the first token and to every request that brings it again")
    parser.add_argument("--throttle-once", type=int, metavar="SECONDS",
                        help="answer the first send 429 with this Retry-After, and a retry before it too")
    parser.add_argument("--send-as-denied", action="store_true",
                        help="refuse every Graph sendMail as a mailbox without the right to send as the sender")
    options = parser.parse_args()
    fake_web_service.serve(options, MailServices(options))


if __name__ == "__main__":
    main()
