"""A headless Chromium driven through its DevTools protocol, and a static server for build-web/.

Only the standard library: the protocol's websocket is spoken here directly (text frames, client
masking, ping and close). Used by web_test.py and web_figures.py; the server is scripts/serve-web.py's.
"""

import base64
import sys
import json
import os
import queue
import re
import shutil
import socket
import struct
import subprocess
import tempfile
import threading
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
serve_web = __import__("serve-web")
StaticServer = serve_web.StaticServer

CHROMIUM = os.environ.get("PEBBLE_CHROMIUM", "/usr/bin/chromium")


class WebSocket:
    def __init__(self, url):
        m = re.match(r"ws://([^/:]+):(\d+)(/.*)", url)
        self.sock = socket.create_connection((m.group(1), int(m.group(2))))
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(("GET %s HTTP/1.1\r\nHost: %s:%s\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n"
                           % (m.group(3), m.group(1), m.group(2), key)).encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(1)
            if not chunk:
                raise ConnectionError("websocket handshake cut off")
            head += chunk
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise ConnectionError("websocket handshake refused: %r" % head[:200])

    def _exact(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise ConnectionError("websocket closed")
            data += chunk
        return data

    def send(self, text):
        payload = text.encode()
        head = bytes([0x81])
        n = len(payload)
        if n < 126:
            head += bytes([0x80 | n])
        elif n < 65536:
            head += bytes([0x80 | 126]) + struct.pack(">H", n)
        else:
            head += bytes([0x80 | 127]) + struct.pack(">Q", n)
        mask = os.urandom(4)
        self.sock.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))

    def receive(self):
        message = b""
        while True:
            b0, b1 = self._exact(2)
            n = b1 & 0x7F
            if n == 126:
                n = struct.unpack(">H", self._exact(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._exact(8))[0]
            data = self._exact(n)
            opcode = b0 & 0x0F
            if opcode == 8:
                raise ConnectionError("websocket closed by the browser")
            if opcode == 9:  # ping: answer with the same payload
                self.sock.sendall(bytes([0x8A, 0x80 | len(data)]) + b"\0\0\0\0" + data)
                continue
            message += data
            if b0 & 0x80:
                return message.decode()


class Browser:
    """One headless Chromium with one page; console lines are collected as they come."""

    def __init__(self, width=600, height=800, touch=True, scale=1, flags=()):
        self.profile = tempfile.mkdtemp(prefix="pebble-chromium-")
        extra = flags
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--user-data-dir=" + self.profile,
                 "--remote-debugging-port=0", "--window-size=%d,%d" % (width, height),
                 "--autoplay-policy=user-gesture-required"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        flags += list(extra)
        self.proc = subprocess.Popen([CHROMIUM] + flags + ["about:blank"], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, text=True)
        port = None
        deadline = time.time() + 30
        while time.time() < deadline and port is None:
            line = self.proc.stderr.readline()
            if not line and self.proc.poll() is not None:
                break
            m = re.search(r"DevTools listening on ws://127\.0\.0\.1:(\d+)/", line)
            if m:
                port = int(m.group(1))
        if port is None:
            self.close()
            raise RuntimeError("chromium did not start its DevTools server")
        threading.Thread(target=self._drain, daemon=True).start()
        self.port = port
        pages = []
        while not pages and time.time() < deadline:
            with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port) as r:
                pages = [t for t in json.load(r) if t.get("type") == "page"]
        self._attach(pages[0], width, height, touch, scale)

    def new_tab(self):
        """Another tab of the same browser (same profile, same storage), with this tab's screen."""
        request = urllib.request.Request("http://127.0.0.1:%d/json/new?about:blank" % self.port, method="PUT")
        with urllib.request.urlopen(request) as r:
            target = json.load(r)
        tab = Browser.__new__(Browser)
        tab.proc, tab.profile, tab.port = None, None, self.port
        tab._attach(target, *self.screen)
        return tab

    def _attach(self, target, width, height, touch, scale):
        self.target = target["id"]
        self.screen = (width, height, touch, scale)
        self.ws = WebSocket(target["webSocketDebuggerUrl"])
        self.next_id = 0
        self.events = queue.Queue()
        self.replies = {}
        self.lock = threading.Lock()
        self.console = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.call("Runtime.enable")
        self.call("Page.enable")
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=scale,
                  mobile=touch)
        if touch:
            self.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def _drain(self):
        for _ in self.proc.stderr:
            pass

    def _read(self):
        try:
            while True:
                msg = json.loads(self.ws.receive())
                if "id" in msg:
                    with self.lock:
                        self.replies[msg["id"]].put(msg)
                elif msg.get("method") == "Runtime.consoleAPICalled":
                    args = msg["params"]["args"]
                    text = " ".join(str(a.get("value", a.get("description", ""))) for a in args)
                    self.console.append((msg["params"]["type"], text))
                elif msg.get("method") == "Runtime.exceptionThrown":
                    d = msg["params"]["exceptionDetails"]
                    self.console.append(("exception", d.get("exception", {}).get("description", d.get("text"))))
                else:
                    self.events.put(msg)
        except (ConnectionError, OSError):
            pass

    def call(self, method, timeout=60, **params):
        with self.lock:
            self.next_id += 1
            ident = self.next_id
            self.replies[ident] = queue.Queue()
        self.ws.send(json.dumps({"id": ident, "method": method, "params": params}))
        try:
            reply = self.replies[ident].get(timeout=timeout)
        except queue.Empty:
            raise TimeoutError("%s got no answer in %d s" % (method, timeout))
        if "error" in reply:
            raise RuntimeError("%s: %s" % (method, reply["error"]))
        return reply.get("result", {})

    def eval(self, expression, timeout=60):
        r = self.call("Runtime.evaluate", timeout=timeout, expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in r:
            raise RuntimeError("page error in %s: %s" % (expression, r["exceptionDetails"]))
        return r["result"].get("value")

    def wait_for(self, expression, timeout=60, what=None):
        deadline = time.time() + timeout
        while time.time() < deadline:
            try:
                value = self.eval(expression)
            except RuntimeError:  # the page is still loading: its names are not there yet
                value = None
            if value:
                return value
            time.sleep(0.05)
        raise TimeoutError("waited %d s for %s; console:\n%s" % (timeout, what or expression, self.console_text()))

    def _leave(self, go):
        # Marks the old document, so nothing below runs against it while the new one is on its way.
        try:
            self.eval("window.pebbleOldPage = true")
        except RuntimeError:
            pass
        self.console.clear()
        go()
        self.wait_for("document.readyState !== 'loading' && !window.pebbleOldPage", 30, "the new page")

    def open(self, url):
        self._leave(lambda: self.call("Page.navigate", url=url))

    def reload(self):
        self._leave(lambda: self.call("Page.reload", ignoreCache=True))

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def console_text(self):
        return "\n".join("%s: %s" % c for c in self.console[-60:])

    def close(self):
        if self.proc is None:  # a tab of another Browser: only the tab goes
            try:
                urllib.request.urlopen("http://127.0.0.1:%d/json/close/%s" % (self.port, self.target)).close()
            except OSError:
                pass
            return
        try:
            self.proc.terminate()
            self.proc.wait(timeout=10)
        except Exception:
            self.proc.kill()
        shutil.rmtree(self.profile, ignore_errors=True)
