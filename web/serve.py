#!/usr/bin/env python3
"""Serves the browser build on 127.0.0.1 (never on other addresses) and prints the address.

    web/serve.py DIR [PORT]     without PORT: 8080, or a free one when that is taken; 0: a free one
"""
import errno
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".data": "application/octet-stream",
                      ".js": "text/javascript"}

    def end_headers(self):
        # A rebuilt game is what the next load gets.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):
        pass


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: serve.py DIR [PORT]")
    try:
        ports = [int(sys.argv[2])] if len(sys.argv) == 3 else [8080, 0]
        if not 0 <= ports[0] <= 65535:
            raise ValueError
    except ValueError:
        sys.exit("serve.py: the port must be a number from 0 to 65535")
    handler = functools.partial(Handler, directory=sys.argv[1])
    server = None
    for port in ports:
        try:
            server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
            break
        except OSError as e:
            if e.errno != errno.EADDRINUSE or port == ports[-1]:
                sys.exit(f"serve.py: cannot listen on 127.0.0.1:{port}: {e.strerror}")
    with server:
        print(f"http://127.0.0.1:{server.server_address[1]}/tethered.html", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
