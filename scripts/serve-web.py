#!/usr/bin/python3
"""Serves the browser build (build-web/) on 127.0.0.1, as a static web server set up for it would:

- a file's brotli (`NAME.br`) or gzip (`NAME.gz`) copy beside it is sent instead when the browser takes
  that encoding (`Content-Encoding`, `Vary: Accept-Encoding`);
- files named by their content (`pebbletown.3f9c0a1b2c3d.wasm`) are kept by browsers for a year
  (`Cache-Control: public, max-age=31536000, immutable`); everything else (the page, sw.js, the
  manifest, the icons) is asked for again each time (`no-cache`), so a new build is seen at once.

Usage: serve-web.py [--port 8080] [FOLDER]
Tests import StaticServer from here; they may serve further folders under their own URL prefixes, and
refuse chosen requests (a download that fails).
"""

import argparse
import http.server
import os
import re
import threading

CONTENT_NAMED = re.compile(r"\.[0-9a-f]{12}\.[a-z]+$")
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


class StaticServer:
    """Serves `root` on 127.0.0.1:`port` (0: a free port) in a background thread; `extra` maps URL
    prefixes to further folders. `refuse(path)`, when given and true for a request's path, answers
    503 instead; tests may change `server.refuse` and `server.root` (a new version) at any time."""

    def __init__(self, root, port=0, extra=None, refuse=None):
        extra = dict(extra or {})
        self.refuse = refuse
        self.root = root
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                              ".wasm": "application/wasm", ".js": "text/javascript",
                              ".data": "application/octet-stream",
                              ".webmanifest": "application/manifest+json", ".ico": "image/x-icon"}

            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=server.root, **kwargs)

            def translate_path(self, path):
                path = path.split("?", 1)[0].split("#", 1)[0]
                for prefix, folder in extra.items():
                    if path.startswith(prefix):
                        parts = [p for p in path[len(prefix):].split("/") if p not in ("", ".", "..")]
                        return os.path.join(folder, *parts)
                return super().translate_path(path)

            def send_head(self):
                path = self.path.split("?", 1)[0]
                if server.refuse and server.refuse(path):
                    self.send_error(503, "refused for the test")
                    return None
                plain = self.translate_path(self.path)
                self.encoding = None
                if path.endswith("/") and os.path.isfile(os.path.join(plain, "index.html")):
                    plain = os.path.join(plain, "index.html")
                if os.path.isfile(plain):
                    taken = self.headers.get("Accept-Encoding", "")
                    for name, suffix in ENCODINGS:
                        if re.search(r"\b%s\b" % name, taken) and os.path.isfile(plain + suffix):
                            self.encoding = name
                            return self.send_file(plain + suffix, self.guess_type(plain))
                return super().send_head()

            def send_file(self, path, content_type):
                f = open(path, "rb")
                self.send_response(200)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
                self.end_headers()
                return f

            def end_headers(self):
                path = self.path.split("?", 1)[0]
                if CONTENT_NAMED.search(path):
                    self.send_header("Cache-Control", "public, max-age=31536000, immutable")
                else:
                    self.send_header("Cache-Control", "no-cache")
                if getattr(self, "encoding", None):
                    self.send_header("Content-Encoding", self.encoding)
                self.send_header("Vary", "Accept-Encoding")
                super().end_headers()

            def log_message(self, *args):
                pass

        class Server(http.server.ThreadingHTTPServer):
            daemon_threads = True

            def handle_error(self, request, client_address):
                pass  # a page that goes away mid-download is no fault of the server

        self.httpd = Server(("127.0.0.1", port), Handler)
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
