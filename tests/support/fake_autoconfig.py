#!/usr/bin/python3
"""A fake web server of published mail settings, built on fake_web_service.

Serves GET <path> with the content of a file for every "--document
<path>=<file>" given (as text/xml), and 404 for every other path; each
request is recorded as fake_web_service records it.
"""

import argparse

from fake_web_service import add_arguments, serve


class Documents:
    def __init__(self, pairs):
        self.files = dict(pair.split("=", 1) for pair in pairs)

    def serve(self, handler, body):
        if handler.command != "GET" or handler.path not in self.files:
            handler.answer(404, b"not found", [("Content-Type", "text/plain")])
            return True
        with open(self.files[handler.path], "rb") as document:
            handler.answer(200, document.read(), [("Content-Type", "text/xml")])
        return True


def main():
    parser = argparse.ArgumentParser()
    add_arguments(parser)
    parser.add_argument("--document", action="append", default=[], help="<path>=<file> to serve")
    options = parser.parse_args()
    serve(options, Documents(options.document))


if __name__ == "__main__":
    main()
