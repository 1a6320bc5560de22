#!/usr/bin/python3
"""Serves the browser build (build-web/) on 127.0.0.1, as any static web server would.

Usage: serve-web.py [--port 8080] [FOLDER]
Tests import StaticServer from here; they may serve further folders under their own URL prefixes.
"""

import argparse
import functools
import http.server
import os
import threading


class StaticServer:
    """Serves `root` on 127.0.0.1:`port` (0: a free port) in a background thread; `extra` maps URL
    prefixes to further folders."""

    def __init__(self, root, port=0, extra=None):
        extra = dict(extra or {})

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                              ".wasm": "application/wasm", ".js": "text/javascript",
                              ".data": "application/octet-stream"}

            def translate_path(self, path):
                path = path.split("?", 1)[0].split("#", 1)[0]
                for prefix, folder in extra.items():
                    if path.startswith(prefix):
                        parts = [p for p in path[len(prefix):].split("/") if p not in ("", ".", "..")]
                        return os.path.join(folder, *parts)
                return super().translate_path(path)

            def end_headers(self):
                # A rebuilt game is picked up by a reload.
                self.send_header("Cache-Control", "no-cache")
                super().end_headers()

            def log_message(self, *args):
                pass

        class Server(http.server.ThreadingHTTPServer):
            daemon_threads = True

            def handle_error(self, request, client_address):
                pass  # a page that goes away mid-download is no fault of the server

        self.httpd = Server(("127.0.0.1", port), functools.partial(Handler, directory=root))
        self.port = self.httpd.server_address[1]
        self.url = "http://127.0.0.1:%d/" % self.port
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("folder", nargs="?", default=os.path.join(os.path.dirname(__file__), "..", "build-web"))
    args = parser.parse_args()
    server = StaticServer(os.path.abspath(args.folder), args.port)
    print("Pebble Town is served on %s (Ctrl-C stops)" % server.url, flush=True)
    try:
        server.thread.join()
    except KeyboardInterrupt:
        server.close()


if __name__ == "__main__":
    main()
