#!/usr/bin/python3
"""A browser for the sign-in tests, given as $BROWSER: it opens the address it
is given, follows the provider's redirect to the program's loopback port like
a browser that the user signed in with, and reads the page that it gets.

With the environment variable TEST_BROWSER_LOG it appends the status and
the page of the last request to that file.
"""

import os
import sys
import urllib.error
import urllib.request


class NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *arguments):
        return None


def main():
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({}), NoRedirect())
    address = sys.argv[1]
    # Like a real browser: redirects are followed, whatever their status.
    for _ in range(5):
        try:
            response = opener.open(address, timeout=30)
            status, body = response.status, response.read()
        except urllib.error.HTTPError as error:
            status, body = error.code, error.read()
            location = error.headers.get("Location")
            if status in (301, 302, 303, 307, 308) and location:
                address = location
                continue
        break
    log = os.environ.get("TEST_BROWSER_LOG")
    if log:
        with open(log, "a", encoding="utf-8") as file:
            file.write(f"{status}\n{body.decode('utf-8', 'replace')}\n")


if __name__ == "__main__":
    main()
