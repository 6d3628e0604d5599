"""Debian's headless Chromium driven over the DevTools protocol on a pipe (fds 3 and 4,
NUL-terminated JSON), and the page's folder served on 127.0.0.1: Python's standard
library only."""
import base64
import fcntl
import functools
import http.server
import json
import os
import select
import shutil
import subprocess
import tempfile
import threading
import time


class Site:
    """The folder on an HTTP server of its own, on a free port."""

    def __init__(self, folder):
        handler = functools.partial(Quiet, directory=folder)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm"}

    def log_message(self, *args):
        pass


def chromium_binary():
    # Debian's /usr/bin/chromium is a shell launcher: at every start it runs a dozen short
    # programs (grep, find, findmnt, ls, expr...), sources /etc/chromium.d and adds flags of
    # its own, and it ends with status 1 and a message about the processor whenever its grep
    # of /proc/cpuinfo cannot run. The browser it starts is started here directly.
    behind_launcher = "/usr/lib/chromium/chromium"
    if os.access(behind_launcher, os.X_OK):
        return behind_launcher
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    raise RuntimeError("no chromium found")


class Browser:
    """One headless browser with its own profile; commands wait for their answers and
    events are kept until asked for."""

    def __init__(self, profile=None, extra=()):
        self.profile = profile or tempfile.mkdtemp(prefix="varnok-chromium-")
        self.own_profile = profile is None
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()

        # Both ends are first moved above 4: a pipe end that is itself fd 3 or 4 would
        # otherwise be overwritten by the other's dup2.
        def child_fds():
            reading = fcntl.fcntl(to_browser_r, fcntl.F_DUPFD, 10)
            writing = fcntl.fcntl(from_browser_w, fcntl.F_DUPFD, 10)
            os.dup2(reading, 3)
            os.dup2(writing, 4)

        args = [chromium_binary(), "--headless=new", "--no-sandbox", "--remote-debugging-pipe",
                "--user-data-dir=" + self.profile, "--no-first-run", "--no-default-browser-check",
                "--disable-gpu", "--disable-extensions", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--mute-audio", "--disable-breakpad",
                "--disable-crash-reporter",
                "--window-size=1280,1000", *extra, "about:blank"]
        # What the browser says goes to a log that a browser which ends shows.
        log_fd, self.log_path = tempfile.mkstemp(prefix="varnok-chromium-", suffix=".log")
        self.log = os.fdopen(log_fd, "wb")
        self.process = subprocess.Popen(args, pass_fds=(3, 4), preexec_fn=child_fds,
                                        stdout=self.log, stderr=self.log)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        self.session = None

    def close(self):
        try:
            self.send("Browser.close", session=False, wait=False)
            self.process.wait(timeout=10)
        except Exception:
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)
        self.log.close()
        os.remove(self.log_path)
        if self.own_profile:
            shutil.rmtree(self.profile, ignore_errors=True)

    def _read_message(self, timeout=30):
        while b"\0" not in self.buffer:
            if not select.select([self.from_browser], [], [], timeout)[0]:
                raise RuntimeError("the browser has not answered for %d s" % timeout)
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                raise RuntimeError("the browser closed its pipe: %s" % self.ended())
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def ended(self):
        """How the browser ended, and the last lines of its log."""
        try:
            code = self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            code = None
        self.log.flush()
        with open(self.log_path, "rb") as f:
            lines = f.read().decode("utf-8", "replace").splitlines()[-40:]
        return "%s; its log ends:\n%s" % (
            "it is still running" if code is None else "it ended with %s" % code, "\n".join(lines))

    def send(self, method, params=None, session=True, wait=True):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        if not wait:
            return None
        while True:
            answer = self._read_message()
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            self.events.append(answer)

    def open(self, url, downloads, before_load=None):
        """A page of its own at url; downloads land in the folder downloads; before_load, a
        script that runs in every document before the page's own."""
        target = self.send("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        self.session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True},
                                 session=False)["sessionId"]
        self.send("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads,
                                                  "eventsEnabled": True}, session=False)
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": 1280, "height": 1000, "deviceScaleFactor": 1, "mobile": False})
        self.send("Page.enable")
        self.send("Runtime.enable")
        if before_load:
            self.send("Page.addScriptToEvaluateOnNewDocument", {"source": before_load})
        self.navigate(url)

    def navigate(self, url):
        self.send("Page.navigate", {"url": url})

    def reload(self):
        self.send("Page.reload", {"ignoreCache": False})

    def evaluate(self, expression, awaiting=False):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": awaiting})
        if "exceptionDetails" in result:
            raise RuntimeError("page: %s" % result["exceptionDetails"])
        return result["result"].get("value")

    def wait_event(self, method, seconds):
        """The first event named method that comes within seconds (kept ones first), or None;
        it asks the page nothing, so a page held by a dialog does not stop it."""
        end = time.time() + seconds
        while True:
            for event in self.events:
                if event.get("method") == method:
                    self.events.remove(event)
                    return event
            left = end - time.time()
            if left <= 0:
                return None
            try:
                self.events.append(self._read_message(timeout=left))
            except RuntimeError:
                if not self.process.poll() is None:
                    raise
                return None

    def pump(self, seconds):
        """Takes the events that come within seconds."""
        end = time.time() + seconds
        while time.time() < end:
            self.evaluate("0")
            time.sleep(0.02)

    def mouse(self, kind, x, y, button="none", buttons=0, clicks=0):
        self.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": button,
                                               "buttons": buttons, "clickCount": clicks})

    def touch(self, x, y):
        """A tap: a finger down and up at (x, y)."""
        point = [{"x": x, "y": y, "id": 1}]
        self.send("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": point})
        self.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def key(self, key, code, virtual, text=None, modifiers=0, location=0):
        down = {"type": "keyDown" if text else "rawKeyDown", "key": key, "code": code,
                "windowsVirtualKeyCode": virtual, "nativeVirtualKeyCode": virtual,
                "modifiers": modifiers, "location": location}
        if text:
            down["text"] = text
            down["unmodifiedText"] = text
        self.send("Input.dispatchKeyEvent", down)
        self.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "code": code,
                                             "windowsVirtualKeyCode": virtual,
                                             "nativeVirtualKeyCode": virtual,
                                             "modifiers": modifiers, "location": location})

    def frame(self):
        """The page's 320x200 frame as the window shows it, as RGB bytes (varnokFrame)."""
        data = self.evaluate("(() => { const f = varnokFrame(); let s = '';"
                             " for (let i = 0; i < f.length; i += 0x8000)"
                             " s += String.fromCharCode.apply(null, f.subarray(i, i + 0x8000));"
                             " return btoa(s); })()")
        rgba = base64.b64decode(data)
        rgb = bytearray(len(rgba) // 4 * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = rgba[0::4], rgba[1::4], rgba[2::4]
        return bytes(rgb)


def decode_png_rgb(data):
    """(width, height, RGB bytes) of an 8-bit RGB, RGBA or paletted PNG."""
    import struct
    import zlib
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, palette = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8, "bit depth %d" % depth
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
    channels = {2: 3, 6: 4, 3: 1}[colour]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            a = row[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + a) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + b) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(row))
        previous = row
    rgb = bytearray()
    for row in rows:
        if colour == 3:
            for index in row:
                rgb += palette[index * 3:index * 3 + 3]
        else:
            for x in range(width):
                rgb += row[x * channels:x * channels + 3]
    return width, height, bytes(rgb)
