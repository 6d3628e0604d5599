#!/usr/bin/env python3
"""The web page in headless Chromium, served on 127.0.0.1:
  Frames         the canvas shows the native program's frames (title, a list, pages)
  SaveAndReload  a typed value's Save downloads the native Save's RULES.INI, and the value
                 is still there after a reload
  FileInput      a RULES.INI given to the file input is imported, and its box closes
  DropRefusal    a file dropped onto the page and refused is shown in the box; the Escape
                 that closes it does not reach the editor, which goes on
  web_page_test.py CASE --site DIR --program FILE --screenshots TOOL --native-edit TOOL"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, Site, decode_png_rgb  # noqa: E402

# Pointer positions (the sprite's top-left corner), as the native screenshots walk uses.
InfantryEntry, VehiclesEntry = (40, 35), (40, 45)
ListRow2, ListRow3, RestOnRow2 = (90, 38), (90, 47), (114, 40)
RestOnPrice, PriceSpot, SaveSpot = (173, 68), (180, 72), (255, 175)
PointerCentre = 8


class Failure(Exception):
    pass


class Page:
    def __init__(self, browser, folder):
        self.browser = browser
        self.folder = folder
        self.rect = None

    def start(self, url):
        self.browser.open(url, self.folder)
        self.wait_started()

    def wait_started(self):
        end = time.time() + 20
        ready = ("!window.varnokLeft && typeof Module === 'object' && Module.calledRun === true"
                 " && document.getElementById('canvas') !== null")
        while time.time() < end:
            try:  # a page still navigating answers with an error
                if self.browser.evaluate(ready) and any(self.browser.canvas_pixels()[2]):
                    self.rect = self.browser.evaluate(
                        "(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
                        " return [r.left, r.top, r.width, r.height]; })()")
                    return
            except RuntimeError:
                pass
            time.sleep(0.05)
        raise Failure("the page never showed a frame")

    # A reload: the old page is marked, so that it is not taken for the new one.
    def reload(self):
        self.browser.evaluate("window.varnokLeft = true")
        self.browser.reload()
        self.wait_started()

    # The host position whose frame pixel puts the sprite's corner at (x, y).
    def host(self, spot):
        left, top, width, height = self.rect
        return (left + (spot[0] + PointerCentre + 0.5) * width / 320,
                top + (spot[1] + PointerCentre + 0.5) * height / 200)

    def move(self, spot, settle=0.12):
        x, y = self.host(spot)
        self.browser.mouse("mouseMoved", x, y)
        self.browser.pump(settle)

    def click(self, spot, settle=0.15):
        x, y = self.host(spot)
        self.browser.mouse("mouseMoved", x, y)
        self.browser.mouse("mousePressed", x, y, "left", 1, 1)
        self.browser.mouse("mouseReleased", x, y, "left", 0, 1)
        self.browser.pump(settle)

    # The prompt pauses 150 ms after each digit; a click in a pause would be lost.
    def type_digits(self, digits):
        for d in digits:
            self.browser.key(d, "Digit" + d, ord(d), d)
            self.browser.pump(0.3)

    def enter(self):
        self.browser.key("Enter", "Enter", 13, "\r")
        self.browser.pump(0.6)

    def bar(self, button):
        self.browser.evaluate("document.getElementById('%s').click()" % button)

    def status(self):
        return self.browser.evaluate("document.getElementById('status').textContent")

    def expect_frame(self, expected_png, what):
        _, _, want = decode_png_rgb(open(expected_png, "rb").read())
        end, got = time.time() + 5, b""
        while time.time() < end:
            width, height, got = self.browser.canvas_pixels()
            if (width, height) == (320, 200) and got == want:
                return
            time.sleep(0.05)
        differ = sum(1 for i in range(0, len(want), 3) if got[i:i + 3] != want[i:i + 3])
        raise Failure("%s: %d of 64000 pixels differ from the native frame" % (what, differ))

    def download(self, name, timeout=10):
        """The bytes of the next download, which must be offered as name."""
        end = time.time() + timeout
        guid = None
        while time.time() < end:
            for event in self.browser.events:
                method, params = event.get("method"), event.get("params", {})
                if method == "Browser.downloadWillBegin" and guid is None:
                    if params["suggestedFilename"] != name:
                        raise Failure("a download named %r, not %r" % (params["suggestedFilename"], name))
                    guid = params["guid"]
                if method == "Browser.downloadProgress" and params.get("guid") == guid \
                        and params["state"] == "completed":
                    self.browser.events.clear()
                    with open(os.path.join(self.folder, guid), "rb") as f:
                        return f.read()
            self.browser.pump(0.05)
        raise Failure("no download of %s came" % name)


def allow_named_downloads(browser, folder):
    browser.send("Browser.setDownloadBehavior", {"behavior": "allowAndName", "downloadPath": folder,
                                                 "eventsEnabled": True}, session=False)


def frames(page, args, work):
    shots = os.path.join(work, "native")
    subprocess.run([args.screenshots, args.program, shots], check=True, stdout=subprocess.DEVNULL)
    page.expect_frame(os.path.join(shots, "title.png"), "title")
    page.click((0, 0))
    page.click(InfantryEntry)
    page.click(ListRow3)
    page.move(RestOnPrice)
    page.expect_frame(os.path.join(shots, "infantry_page.png"), "infantry page")
    page.click(VehiclesEntry)
    page.move(RestOnRow2)
    page.expect_frame(os.path.join(shots, "vehicle_list.png"), "vehicle list")
    page.click(ListRow2)
    page.move(RestOnPrice)
    page.expect_frame(os.path.join(shots, "vehicle_page.png"), "vehicle page")


def native_rules(args, work):
    path = os.path.join(work, "native-RULES.INI")
    subprocess.run([args.native_edit, args.program, path], check=True)
    return open(path, "rb").read()


def save_and_reload(page, args, work):
    want = native_rules(args, work)
    page.click((0, 0))
    page.click(VehiclesEntry)
    page.click(ListRow2)
    page.click(PriceSpot)
    page.type_digits("900")
    page.enter()
    page.click(SaveSpot)
    if page.download("RULES.INI") != want:
        raise Failure("the Save's RULES.INI is not the native Save's")
    page.move(RestOnPrice)
    # The tables reach the browser's storage; a reload starts from them.
    end = time.time() + 10
    while not page.browser.evaluate("Module.page.stored >= 1") and time.time() < end:
        page.browser.pump(0.05)
    page.reload()
    page.click((0, 0))
    page.bar("save")
    if page.download("RULES.INI") != want:
        raise Failure("after a reload the tables are not those saved")


def file_input(page, args, work):
    want = native_rules(args, work)
    given = os.path.join(work, "RULES.INI")
    with open(given, "wb") as f:
        f.write(want)
    page.click((0, 0))
    browser = page.browser
    browser.send("DOM.enable")
    node = browser.send("DOM.querySelector", {"nodeId": browser.send("DOM.getDocument")["root"]["nodeId"],
                                              "selector": "#file"})["nodeId"]
    browser.send("DOM.setFileInputFiles", {"nodeId": node, "files": [given]})
    end = time.time() + 5
    while "RULES.INI" not in page.status() and time.time() < end:
        browser.pump(0.05)
    if "RULES.INI" not in page.status():
        raise Failure("no import summary in the bar: %r" % page.status())
    # An accepted import says in the box what it changed; the editor waits until it closes.
    evaluate = browser.evaluate
    end = time.time() + 5
    while evaluate("document.getElementById('box').className") != "open" and time.time() < end:
        browser.pump(0.05)
    title = evaluate("document.getElementById('box-title').textContent")
    if title != "Imported; nothing is saved until Save.":
        raise Failure("no box after the accepted import (title %r)" % title)
    browser.key("Escape", "Escape", 27)
    browser.pump(0.3)
    if evaluate("document.getElementById('box').className") == "open":
        raise Failure("Escape did not close the box")
    page.bar("save")
    if page.download("RULES.INI") != want:
        raise Failure("the imported values are not those of the file given")


def drop_refusal(page, args, work):
    shots = os.path.join(work, "native")
    subprocess.run([args.screenshots, args.program, shots], check=True, stdout=subprocess.DEVNULL)
    given = os.path.join(work, "RULES.INI")
    with open(given, "wb") as f:
        f.write(b"\0 not a text file\r\n")
    page.click((0, 0))
    x, y = page.host((150, 100))
    data = {"items": [], "files": [given], "dragOperationsMask": 1}
    for kind in ("dragEnter", "dragOver", "drop"):
        page.browser.send("Input.dispatchDragEvent", {"type": kind, "x": x, "y": y, "data": data})
    evaluate = page.browser.evaluate
    end = time.time() + 5
    while evaluate("document.getElementById('box').className") != "open" and time.time() < end:
        page.browser.pump(0.05)
    title = evaluate("document.getElementById('box-title').textContent")
    if title != "Import refused; nothing was changed.":
        raise Failure("no refusal box after the drop (title %r)" % title)
    # Escape would quit the editor from its menu: it must close the box only.
    page.browser.key("Escape", "Escape", 27)
    page.browser.pump(0.3)
    if evaluate("document.getElementById('box').className") == "open":
        raise Failure("Escape did not close the box")
    page.click(VehiclesEntry)
    page.move(RestOnRow2)
    page.expect_frame(os.path.join(shots, "vehicle_list.png"), "vehicle list after the box")


CASES = {"Frames": frames, "SaveAndReload": save_and_reload, "FileInput": file_input,
         "DropRefusal": drop_refusal}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--site", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--screenshots", required=True)
    parser.add_argument("--native-edit", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="varnok-web-") as work:
        downloads = os.path.join(work, "downloads")
        os.mkdir(downloads)
        site = Site(args.site)
        browser = Browser(profile=os.path.join(work, "profile"))
        try:
            page = Page(browser, downloads)
            page.start(site.url)
            allow_named_downloads(browser, downloads)
            CASES[args.case](page, args, work)
        except Failure as failure:
            print("FAILED: %s" % failure, file=sys.stderr)
            return 1
        finally:
            browser.close()
            site.close()
    print("%s: passed" % args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
