#!/usr/bin/env python3
"""The web page in headless Chromium, served on 127.0.0.1, driven as a user drives it;
each run is compared with the native editor on the same input (native_run):
  Frames             the frames shown (title, a list, pages)
  SaveAndReload      a typed value's Save downloads the native Save's RULES.INI, and the
                     value is still there after a reload
  FileInput          a RULES.INI given to the file input is imported
  DropRefusal        a refused drop is shown in the box; the Escape that closes it does not
                     reach the editor, which goes on
  SwitchThreeClicks  a switch clicked three times toggles three times
  ValueClicksAndHold a value clicked twice steps twice, held 0.8 s it repeats as on the desktop
  MorePages          "> More" pages forth and "< More" back
  TwoSaves           two Saves, an edit between, each downloads its RULES.INI once
  Defaults           Defaults after an edit brings back the built-in values
  Keypad             numbers typed on the keypad, in the numeric field and on the canvas
  TapEntry           taps and the numeric field of a touch keyboard; a tap outside cancels
  TabToTheBar        Tab and Shift+Tab between the canvas and the bar; Enter and Space there
  LeavingWithEdits   Escape and a reload with unsaved edits ask first
  WithoutIndexedDB   a browser without IndexedDB starts with the built-in values and says so
  FailedSave         a Save whose storage write fails shows its report; the page goes on
  Conventions        file://, offline with a query, favicon, names, the summary at 375 px
  FolderSave         a game folder's RULES.INI imported; Save writes the desktop's bytes there
                     and keeps the user's file; over the editor's own file it keeps no copy
  FolderWriteInto    Write into RULES.INI changes only the edited line, as --write-into
  FolderFailure      a folder that refuses the write: reported, nothing changed, the page goes
                     on; a file changed since it was read is not replaced unseen
  FolderRemembered   a reload opens the folder again
  Manifest           the manifest, its colours and icons; no installability errors
  NewVersion         a new site replaces the old cache; the page says so once and takes it
                     at the next reload
  web_page_test.py CASE --site DIR --program FILE --screenshots TOOL --native-run TOOL"""
import argparse
import base64
import json
import os
import re
import shutil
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
DefaultsSpot, LowerMore = (210, 175), (90, 159)
CloakableRow, WeaponRow = (180, 61), (180, 135)  # the vehicle page: a switch, a value 0..36
PointerCentre = 8
Title, Unsaved = "Varnok - editor", "Varnok - editor *"
# Scan codes of the keys typed, and the browser's names for them.
ScanEscape, ScanEnter = 1, 28
DigitScan = {d: 11 if d == "0" else 1 + int(d) for d in "0123456789"}
# A start without IndexedDB, as in some private windows.
NoIndexedDB = ("Object.defineProperty(window, 'indexedDB', {value: undefined, configurable: true});"
               "for (const n of ['mozIndexedDB', 'webkitIndexedDB', 'msIndexedDB']) delete window[n];")


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


class Page:
    def __init__(self, browser, folder):
        self.browser = browser
        self.folder = folder
        self.rect = None

    def start(self, url, before_load=None):
        self.browser.open(url, self.folder, before_load)
        self.wait_started()

    def wait_started(self):
        end = time.time() + 20
        ready = ("!window.varnokLeft && typeof Module === 'object' && Module.calledRun === true"
                 " && typeof varnokFrame === 'function'")
        while time.time() < end:
            try:  # a page still navigating answers with an error
                if self.browser.evaluate(ready) and any(self.browser.frame()):
                    self.measure()
                    return
            except RuntimeError:
                pass
            time.sleep(0.05)
        raise Failure("the page never showed a frame")

    # Where the canvas is: a bar that wraps a long line moves it.
    def measure(self):
        self.rect = self.browser.evaluate(
            "(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
            " return [r.left, r.top, r.width, r.height]; })()")

    # A reload: the old page is marked, so that it is not taken for the new one.
    def reload(self):
        self.browser.evaluate("window.varnokLeft = true")
        self.browser.reload()
        self.wait_started()

    # The host position whose frame pixel puts the sprite's corner at (x, y).
    def host(self, spot):
        self.measure()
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

    def hold(self, spot, seconds):
        x, y = self.host(spot)
        self.browser.mouse("mouseMoved", x, y)
        self.browser.mouse("mousePressed", x, y, "left", 1, 1)
        time.sleep(seconds)
        self.browser.mouse("mouseReleased", x, y, "left", 0, 1)
        self.browser.pump(0.15)

    def tap(self, spot, settle=0.2):
        self.browser.touch(*self.host(spot))
        self.browser.pump(settle)

    # The prompt pauses 150 ms after each digit; a click in a pause would be lost.
    def type_digits(self, digits, keypad=False):
        for d in digits:
            if keypad:
                self.browser.key(d, "Numpad" + d, 96 + int(d), d, location=3)
            else:
                self.browser.key(d, "Digit" + d, ord(d), d)
            self.browser.pump(0.3)

    def enter(self, keypad=False):
        self.browser.key("Enter", "NumpadEnter" if keypad else "Enter", 13, "\r", location=3 if keypad else 0)
        self.browser.pump(0.6)

    def escape(self):
        self.browser.key("Escape", "Escape", 27)
        self.browser.pump(0.3)

    def tab(self, back=False):
        self.browser.key("Tab", "Tab", 9, modifiers=8 if back else 0)
        self.browser.pump(0.1)

    def bar(self, button):
        self.browser.evaluate("document.getElementById('%s').click()" % button)

    def status(self):
        return self.browser.evaluate("document.getElementById('status').textContent")

    def focused(self):
        return self.browser.evaluate("document.activeElement ? document.activeElement.id : ''")

    def title(self):
        return self.browser.evaluate("document.title")

    def wait_for(self, expression, what, timeout=5):
        end = time.time() + timeout
        while time.time() < end:
            if self.browser.evaluate(expression):
                return
            self.browser.pump(0.05)
        raise Failure(what)

    def wait_title(self, title):
        self.wait_for("document.title === %s" % json.dumps(title),
                      "the title is %r, not %r" % (self.title(), title))

    def dialog_open(self, name):
        return self.browser.evaluate("document.getElementById('%s').classList.contains('open')" % name)

    def expect_frame(self, expected_png, what):
        _, _, want = decode_png_rgb(open(expected_png, "rb").read())
        end, got = time.time() + 5, b""
        while time.time() < end:
            got = self.browser.frame()
            if got == want:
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
                    self.browser.events = [e for e in self.browser.events
                                           if not e.get("method", "").startswith("Browser.download")]
                    with open(os.path.join(self.folder, guid), "rb") as f:
                        return f.read()
            self.browser.pump(0.05)
        raise Failure("no download of %s came" % name)

    def no_download(self, seconds):
        self.browser.pump(seconds)
        begun = [e for e in self.browser.events if e.get("method") == "Browser.downloadWillBegin"]
        check(not begun, "%d more downloads came" % len(begun))

    def stored(self):
        return self.browser.evaluate("Module.page.stored || 0")


def allow_named_downloads(browser, folder):
    browser.send("Browser.setDownloadBehavior", {"behavior": "allowAndName", "downloadPath": folder,
                                                 "eventsEnabled": True}, session=False)


class Native:
    """The native editor on the same steps: ("title",), ("click", spot), ("move", spot),
    ("key", code), ("idle", frames), ("shot", name): a picture of that moment, ("rules",
    name): the RULES.INI that the Saves so far wrote."""

    def __init__(self, args, work):
        self.args, self.work, self.runs = args, work, 0

    def run(self, steps):
        self.runs += 1
        out = os.path.join(self.work, "native-%d" % self.runs)
        words = []
        for step in steps:
            kind = step[0]
            if kind in ("click", "move"):
                words.append("%s=%d,%d" % (kind, step[1][0], step[1][1]))
            elif kind in ("key", "idle", "shot", "rules", "drop"):
                words.append("%s=%s" % (kind, step[1]))
            else:
                words.append(kind)
        subprocess.run([self.args.native_run, self.args.program, out, *words], check=True)
        return out


def on_page(page, native_out, steps):
    """The same steps on the page, each picture and RULES.INI compared with the native's."""
    for step in steps:
        kind = step[0]
        if kind == "title":
            page.click((0, 0))
        elif kind == "click":
            page.click(step[1])
        elif kind == "move":
            page.move(step[1])
        elif kind == "key":
            if step[1] == ScanEnter:
                page.enter()
            elif step[1] == ScanEscape:
                page.escape()
            else:
                page.type_digits([d for d, code in DigitScan.items() if code == step[1]])
        elif kind == "idle":
            page.browser.pump(step[1] / 70)
        elif kind == "shot":
            page.expect_frame(os.path.join(native_out, step[1] + ".png"), step[1])
        elif kind == "rules":
            got = page.download("RULES.INI")
            with open(os.path.join(native_out, step[1]), "rb") as f:
                check(got == f.read(), "%s: the page's RULES.INI is not the native one" % step[1])


def differ(out, a, b, what, rest, same=False):
    """The native run's pictures a and b differ (or are the same) outside the pointer, which
    rests at rest in both: the steps do what they name."""
    pictures = []
    for name in (a, b):
        with open(os.path.join(out, name + ".png"), "rb") as f:
            rgb = bytearray(decode_png_rgb(f.read())[2])
        for y in range(rest[1], min(rest[1] + 17, 200)):
            rgb[(y * 320 + rest[0]) * 3:(y * 320 + min(rest[0] + 17, 320)) * 3] = bytes(3 * (min(rest[0] + 17, 320) - rest[0]))
        pictures.append(rgb)
    check((pictures[0] == pictures[1]) == same, "natively, " + what)


def compared(page, native, steps):
    on_page(page, native.run(steps), steps)


LightTank = [("title",), ("click", VehiclesEntry), ("click", ListRow2)]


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


TypedPrice = LightTank + [("click", PriceSpot), ("key", DigitScan["9"]), ("key", DigitScan["0"]),
                          ("key", DigitScan["0"]), ("key", ScanEnter), ("click", SaveSpot), ("idle", 5),
                          ("rules", "typed")]


def save_and_reload(page, args, work):
    native = Native(args, work)
    out = native.run(TypedPrice)
    on_page(page, out, TypedPrice)
    want = open(os.path.join(out, "typed"), "rb").read()
    page.move(RestOnPrice)
    # The tables reach the browser's storage; a reload starts from them.
    page.wait_for("Module.page.stored >= 1", "the tables never reached the storage", 10)
    page.reload()
    page.click((0, 0))
    page.bar("save")
    check(page.download("RULES.INI") == want, "after a reload the tables are not those saved")


def file_input(page, args, work):
    native = Native(args, work)
    want = open(os.path.join(native.run(TypedPrice), "typed"), "rb").read()
    given = os.path.join(work, "RULES.INI")
    with open(given, "wb") as f:
        f.write(want)
    page.click((0, 0))
    give_file(page, given)
    page.wait_for("document.getElementById('status').textContent.includes('RULES.INI')",
                  "no import summary in the bar")
    close_box_if_open(page)
    page.bar("save")
    check(page.download("RULES.INI") == want, "the imported values are not those of the file given")


def close_box_if_open(page):
    """The box an accepted import shows, closed by Enter."""
    try:
        page.wait_for("document.getElementById('box').classList.contains('open')", "", 2)
    except Failure:
        return
    page.browser.key("Enter", "Enter", 13, "\r")
    page.wait_for("!document.getElementById('box').classList.contains('open')", "Enter did not close the box")


def give_file(page, path):
    browser = page.browser
    browser.send("DOM.enable")
    node = browser.send("DOM.querySelector", {"nodeId": browser.send("DOM.getDocument")["root"]["nodeId"],
                                              "selector": "#file"})["nodeId"]
    browser.send("DOM.setFileInputFiles", {"nodeId": node, "files": [path]})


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
    page.wait_for("document.getElementById('box').classList.contains('open')", "no box after the drop")
    title = page.browser.evaluate("document.getElementById('box-title').textContent")
    check(title == "Import refused; nothing was changed.", "no refusal box after the drop (title %r)" % title)
    # Escape would quit the editor from its menu: it must close the box only.
    page.escape()
    check(not page.dialog_open("box"), "Escape did not close the box")
    page.click(VehiclesEntry)
    page.move(RestOnRow2)
    page.expect_frame(os.path.join(shots, "vehicle_list.png"), "vehicle list after the box")


def switch_three_clicks(page, args, work):
    steps = LightTank + [("click", CloakableRow), ("move", RestOnPrice), ("shot", "once")]
    steps += [("click", CloakableRow), ("move", RestOnPrice), ("shot", "twice")]
    steps += [("click", CloakableRow), ("move", RestOnPrice), ("shot", "thrice")]
    steps += [("click", SaveSpot), ("idle", 5), ("rules", "saved")]
    native = Native(args, work)
    out = native.run(steps)
    differ(out, "once", "twice", "the switch did not toggle", RestOnPrice)
    differ(out, "once", "thrice", "the switch toggled twice or not at all", RestOnPrice, same=True)
    on_page(page, out, steps)


def value_clicks_and_hold(page, args, work):
    native = Native(args, work)
    steps = LightTank + [("click", WeaponRow), ("click", WeaponRow), ("move", RestOnPrice), ("shot", "two")]
    compared(page, native, steps)
    page.wait_title(Unsaved)
    page.hold(WeaponRow, 0.8)
    page.move(RestOnPrice)
    page.click(SaveSpot)
    got = page.download("RULES.INI")
    page.wait_title(Title)
    # The desktop's window steps 3 to 7 times in a 0.8 s hold (5 at its pace).
    for steps_held in range(3, 8):
        held = LightTank + [("click", WeaponRow)] * (2 + steps_held) + [("click", SaveSpot), ("idle", 5)]
        out = native.run(held)
        if open(os.path.join(out, "RULES.INI"), "rb").read() == got:
            return
    raise Failure("a 0.8 s hold did not step 3 to 7 times as the desktop's does")


def more_pages(page, args, work):
    steps = [("title",), ("click", VehiclesEntry), ("move", RestOnRow2), ("shot", "first"),
             ("click", LowerMore), ("move", RestOnRow2), ("shot", "second"),
             ("click", LowerMore), ("move", RestOnRow2), ("shot", "back")]
    out = Native(args, work).run(steps)
    differ(out, "first", "second", "More did not page", RestOnRow2)
    differ(out, "first", "back", "More did not page back", RestOnRow2, same=True)
    on_page(page, out, steps)


def two_saves(page, args, work):
    steps = LightTank + [("click", CloakableRow), ("click", SaveSpot), ("idle", 5), ("rules", "first"),
                         ("click", WeaponRow), ("click", SaveSpot), ("idle", 5), ("rules", "second")]
    compared(page, Native(args, work), steps)
    page.no_download(0.5)
    page.wait_for("Module.page.stored >= 2", "the second Save never reached the storage", 10)
    page.wait_title(Title)


def answer_question(page, yes, starts):
    """The page's question, which the editor asks before it drops unsaved changes,
    answered by its button."""
    page.wait_for("document.getElementById('question').classList.contains('open')",
                  "no question before the unsaved changes were dropped", 10)
    text = page.browser.evaluate("document.getElementById('question-text').textContent")
    check(text.startswith(starts), "the question is %r" % text)
    page.browser.evaluate("document.getElementById('question-%s').click()" % ("yes" if yes else "no"))
    page.wait_for("!document.getElementById('question').classList.contains('open')", "the question stayed open")


def defaults(page, args, work):
    native = Native(args, work)
    edited = LightTank + [("click", CloakableRow), ("click", WeaponRow), ("move", RestOnPrice), ("shot", "edited")]
    compared(page, native, edited)
    page.wait_title(Unsaved)
    page.click(DefaultsSpot)
    answer_question(page, True, "Restore the defaults?")
    rest = [("move", RestOnPrice), ("shot", "defaults"), ("click", SaveSpot), ("idle", 5), ("rules", "saved")]
    out = native.run(LightTank + [("click", CloakableRow), ("click", WeaponRow), ("click", DefaultsSpot)] + rest)
    on_page(page, out, rest)
    plain = native.run(LightTank + rest)
    check(open(os.path.join(out, "saved"), "rb").read() == open(os.path.join(plain, "saved"), "rb").read(),
          "the native Defaults did not bring back the built-in values")
    page.wait_title(Title)
    # The bar's Reset after an edit, then a download: the page's storage keeps no RULES.INI
    # and no copy of one, and says nothing of a file the editor did not write.
    on_page(page, out, [("click", WeaponRow)])
    page.wait_title(Unsaved)
    page.browser.events.clear()
    page.browser.send("Runtime.evaluate", {"expression": "document.getElementById('reset').click()"}, wait=False)
    asked = page.browser.wait_event("Page.javascriptDialogOpening", 5)
    check(asked is not None and asked["params"]["type"] == "confirm", "Reset did not ask")
    page.browser.send("Page.handleJavaScriptDialog", {"accept": True})
    page.wait_title(Title)  # the storage holds the defaults now
    for _ in range(2):
        page.bar("save")
        check(page.download("RULES.INI") == open(os.path.join(plain, "saved"), "rb").read(),
              "the download after Reset is not the built-in values")
    kept = page.browser.evaluate("FS.readdir('/varnok').filter(n => n !== '.' && n !== '..')")
    check(kept == ["varnok"], "the page's storage holds %r" % kept)
    check("not written by this editor" not in page.status(), "the bar says %r" % page.status())


def keypad(page, args, work):
    native = Native(args, work)
    out = native.run(TypedPrice)
    on_page(page, out, LightTank + [("click", PriceSpot)])
    check(page.focused() == "entry", "the numeric field does not hold the focus in the prompt")
    page.type_digits("900", keypad=True)
    page.enter(keypad=True)
    page.click(SaveSpot)
    check(page.download("RULES.INI") == open(os.path.join(out, "typed"), "rb").read(),
          "the keypad's 900 in the numeric field is not the native 900")
    # On the canvas itself the keypad types as well.
    page.click(PriceSpot)
    page.browser.evaluate("document.getElementById('canvas').focus()")
    page.type_digits("125", keypad=True)
    page.enter(keypad=True)
    page.click(SaveSpot)
    typed = LightTank + [("click", PriceSpot)] + [("key", DigitScan[d]) for d in "125"] + \
        [("key", ScanEnter), ("click", SaveSpot), ("idle", 5)]
    want = open(os.path.join(native.run(typed), "RULES.INI"), "rb").read()
    check(page.download("RULES.INI") == want, "the keypad's 125 on the canvas is not the native 125")


def tap_entry(page, args, work):
    native = Native(args, work)
    out = native.run(TypedPrice)
    page.browser.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    for spot in [(0, 0), VehiclesEntry, ListRow2, PriceSpot]:
        page.tap(spot)
    page.wait_for("document.activeElement && document.activeElement.id === 'entry'",
                  "no field holds the focus while the prompt is open")
    check(page.browser.evaluate("document.activeElement.inputMode") == "numeric", "the field is not numeric")
    page.browser.send("Input.insertText", {"text": "900"})
    page.browser.pump(0.8)
    page.enter()
    check(page.focused() != "entry", "the field still holds the focus after Enter")
    page.tap(SaveSpot)
    want = open(os.path.join(out, "typed"), "rb").read()
    check(page.download("RULES.INI") == want, "the 900 typed in the field is not the native 900")
    # A tap outside the prompt closes it as Escape does: the value stays.
    page.tap(PriceSpot)
    page.wait_for("document.getElementById('entry').classList.contains('open')", "the prompt did not open")
    page.browser.send("Input.insertText", {"text": "1"})
    page.browser.pump(0.4)
    page.tap((250, 150))
    page.wait_for("!document.getElementById('entry').classList.contains('open')",
                  "a tap outside did not close the prompt")
    page.browser.pump(0.3)
    page.tap(SaveSpot)
    check(page.download("RULES.INI") == want, "the prompt a tap closed changed the value")


def tab_to_the_bar(page, args, work):
    native = Native(args, work)
    steps = LightTank + [("click", CloakableRow), ("move", RestOnPrice), ("shot", "edited")]
    compared(page, native, steps)
    page.wait_for("document.activeElement === document.getElementById('canvas')", "the canvas has no focus")
    # The bar's buttons as shown (the game folder's only where the browser has folder access).
    shown = page.browser.evaluate("Array.from(document.querySelectorAll('#bar button'))"
                                  ".filter(b => !b.hidden).map(b => b.id)")
    page.tab()
    check(page.focused() == "import", "Tab went to %r, not the bar's first button" % page.focused())
    for _ in range(shown.index("save")):
        page.tab()
    check(page.focused() == "save", "Tab went to %r, not the bar's Download" % page.focused())
    page.browser.key("Enter", "Enter", 13, "\r")
    want = open(os.path.join(native.run(steps + [("click", SaveSpot), ("idle", 5)]), "RULES.INI"), "rb").read()
    check(page.download("RULES.INI") == want, "Enter on Download did not download the native Save")
    check(page.focused() == "save", "Enter on the button moved the focus")
    page.wait_title(Title)  # the bar's Save is a Save: nothing is left to save
    # Keys on the bar do not reach the editor: Escape there would quit it.
    page.escape()
    page.browser.pump(0.3)
    check(not page.dialog_open("ended"), "Escape on a bar button reached the editor")
    page.tab()
    check(page.focused() == "csv", "Tab from Download went to %r" % page.focused())
    page.browser.key(" ", "Space", 32, " ")
    check(len(page.download("RULES.CSV")) > 0, "Space on Export CSV gave nothing")
    for _ in range(shown.index("csv")):
        page.tab(back=True)
    check(page.focused() == "import", "Shift+Tab went to %r" % page.focused())
    for _ in range(len(shown)):
        page.tab()
    check(page.focused() == "canvas", "Tab from the bar's last button went to %r" % page.focused())
    page.tab(back=True)
    check(page.focused() == shown[-1], "Shift+Tab from the canvas went to %r" % page.focused())
    page.tab()
    page.expect_frame(os.path.join(native.run(steps), "edited.png"), "the page after the bar")
    page.escape()
    page.wait_for("document.getElementById('ended').classList.contains('open')", "Escape on the canvas did not end it")
    text = page.browser.evaluate("document.getElementById('ended-text').textContent")
    check("start it again" in text, "the ended page does not say how to start again: %r" % text)


def leaving_with_edits(page, args, work):
    native = Native(args, work)
    steps = LightTank + [("click", CloakableRow), ("move", RestOnPrice), ("shot", "edited")]
    out = native.run(steps)
    on_page(page, out, steps)
    page.wait_title(Unsaved)
    page.escape()
    page.wait_for("document.getElementById('question').classList.contains('open')", "Escape with edits did not ask")
    check(page.browser.evaluate("document.getElementById('question').getAttribute('role')") == "dialog",
          "the question is not a dialog")
    check(page.focused() == "question-no", "No is not the question's default")
    text = page.browser.evaluate("document.getElementById('question-text').textContent")
    check(text.startswith("Quit without saving?"), "the question is %r" % text)
    page.browser.key("Enter", "Enter", 13, "\r")
    page.browser.pump(0.4)
    check(not page.dialog_open("question") and not page.dialog_open("ended"), "No did not keep the editor")
    page.expect_frame(os.path.join(out, "edited.png"), "the page after No")
    # A reload asks the browser's own question; dismissed, the page stays as it is.
    page.browser.events.clear()
    page.browser.send("Page.reload", {"ignoreCache": False}, wait=False)
    asked = page.browser.wait_event("Page.javascriptDialogOpening", 5)
    check(asked is not None and asked["params"]["type"] == "beforeunload", "a reload with edits did not ask")
    page.browser.send("Page.handleJavaScriptDialog", {"accept": False})
    page.browser.pump(0.3)
    page.expect_frame(os.path.join(out, "edited.png"), "the page after the reload was refused")
    page.wait_title(Unsaved)


def without_indexed_db(page, args, work):
    native = Native(args, work)
    steps = LightTank + [("click", CloakableRow), ("move", RestOnPrice), ("shot", "edited"),
                         ("click", SaveSpot), ("idle", 5), ("rules", "saved")]
    compared(page, native, steps)
    note = page.browser.evaluate("document.getElementById('note').textContent")
    check(note == "This browser keeps no storage for this page: values will not be kept.",
          "the note says %r" % note)
    check("IDBFS" not in page.status(), "the bar says %r" % page.status())


def failed_save(page, args, work):
    native = Native(args, work)
    steps = LightTank + [("click", CloakableRow), ("move", RestOnPrice), ("shot", "edited")]
    out = native.run(steps + [("click", SaveSpot), ("idle", 5), ("rules", "saved")])
    on_page(page, out, steps)
    # Every write into the page's storage fails as on a full disk.
    page.browser.evaluate("""(() => {
        window.varnokWrite = FS.write;
        FS.write = function (stream) {
          if (stream.path && stream.path.startsWith('/varnok/')) throw new FS.ErrnoError(28);
          return window.varnokWrite.apply(this, arguments);
        };
      })()""")
    page.click(SaveSpot)
    page.wait_for("document.getElementById('box').classList.contains('open')", "no report of the failed Save")
    report = page.browser.evaluate("document.getElementById('box-text').textContent")
    check("Runtime error" in report or "101" in report, "the box says %r" % report)
    page.no_download(0.3)
    page.browser.evaluate("FS.write = window.varnokWrite")
    page.browser.key("Enter", "Enter", 13, "\r")
    page.browser.pump(0.3)
    check(not page.dialog_open("box") and not page.dialog_open("ended"), "the page did not go on")
    page.wait_title(Unsaved)
    on_page(page, out, [("move", RestOnPrice), ("shot", "edited"), ("click", SaveSpot), ("rules", "saved")])
    page.wait_title(Title)


def conventions(page, args, work):
    browser = page.browser
    evaluate = browser.evaluate
    check(evaluate("document.getElementById('canvas').getAttribute('aria-label')") == "Varnok editor",
          "the canvas has no name")
    check(evaluate("document.getElementById('status').getAttribute('aria-live')") == "polite",
          "the status line is not polite-live")
    check(evaluate("document.getElementById('box').getAttribute('role')") == "dialog", "the box is no dialog")
    check(evaluate("document.querySelector('noscript') !== null"), "no noscript")
    check(evaluate("getComputedStyle(document.getElementById('screen')).outlineStyle") != "none",
          "the focused canvas shows no ring")
    icon = evaluate("fetch('favicon.ico').then(r => r.arrayBuffer())"
                    ".then(b => Array.from(new Uint8Array(b).slice(0, 4)))", awaiting=True)
    check(icon == [0, 0, 1, 0], "no icon file: %r" % icon)
    # Offline, with a query in the address, the page still starts.
    evaluate("navigator.serviceWorker.ready.then(() => true)", awaiting=True)
    page.reload()
    browser.send("Network.enable")
    browser.send("Network.emulateNetworkConditions", {"offline": True, "latency": 0, "downloadThroughput": -1,
                                                      "uploadThroughput": -1})
    browser.evaluate("window.varnokLeft = true")
    browser.navigate(page.site + "?x=1")
    page.wait_started()
    browser.send("Network.emulateNetworkConditions", {"offline": False, "latency": 0, "downloadThroughput": -1,
                                                      "uploadThroughput": -1})
    # The import summary wraps at 375 px: none of it is cut.
    page.click((0, 0))
    browser.send("Emulation.setDeviceMetricsOverride", {"width": 375, "height": 700, "deviceScaleFactor": 1,
                                                        "mobile": True})
    given = os.path.join(work, "RULES.INI")
    with open(given, "wb") as f:
        f.write(b"[DOG]\r\nCost=1234\r\n")
    give_file(page, given)
    page.wait_for("document.getElementById('status').textContent.includes('RULES.INI')",
                  "no import summary", 10)
    close_box_if_open(page)
    page.wait_title(Unsaved)
    box = evaluate("(() => { const s = document.getElementById('status'); const r = s.getBoundingClientRect();"
                   " return [s.scrollWidth, s.clientWidth, r.right, s.textContent.length]; })()")
    check(box[0] <= box[1] and box[2] <= 375, "the summary is cut at 375 px: %r" % box)
    # Opened as a file, the page says how to serve it. Leaving the import unsaved asks first.
    browser.events.clear()
    browser.send("Page.navigate", {"url": "file://" + os.path.join(os.path.abspath(args.site), "index.html")},
                 wait=False)
    asked = browser.wait_event("Page.javascriptDialogOpening", 5)
    check(asked is not None and asked["params"]["type"] == "beforeunload", "leaving an import unsaved did not ask")
    browser.send("Page.handleJavaScriptDialog", {"accept": True})
    end, message = time.time() + 5, ""
    while "python3 -m http.server" not in message and time.time() < end:
        time.sleep(0.1)
        try:  # a page still navigating answers with an error
            message = evaluate("(document.getElementById('message') || {}).textContent || ''")
        except RuntimeError:
            pass
    check("python3 -m http.server" in message, "a page opened as a file says %r" % message)

# A user's own RULES.INI in the game folder: a comment, a section the editor does not edit,
# two objects with a partial section each, a comment behind a value.
HandMade = (b"; my own rules\r\n[General]\r\nGrowthRate=2\r\n\r\n[1TNK]\r\nCost=777 ; cheaper\r\nSpeed=9\r\n"
            b"\r\n[DOG]\r\nCost=1234\r\n")
KeptCopyName = re.compile(r"^RULES\.INI\.bak-\d{8}-\d{6}(-\d+)?$")
GameFolder = "navigator.storage.getDirectory().then((root) => root.getDirectoryHandle('game', {create: true}))"


def put_folder(page, files):
    """An origin-private folder 'game' holding files (name: bytes), and nothing else."""
    page.browser.evaluate("""(async () => {
        const root = await navigator.storage.getDirectory();
        await root.removeEntry('game', {recursive: true}).catch(() => {});
        const folder = await root.getDirectoryHandle('game', {create: true});
        for (const [name, data] of Object.entries(%s)) {
          const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
          const writable = await (await folder.getFileHandle(name, {create: true})).createWritable();
          await writable.write(bytes);
          await writable.close();
        }
        return true;
      })()""" % json.dumps({name: base64.b64encode(data).decode() for name, data in files.items()}), awaiting=True)


def folder_files(page):
    """Every file of the origin-private folder 'game': name -> bytes."""
    for _ in range(50):
        listed = page.browser.evaluate("""(async () => {
            const folder = await %s;
            const files = {};
            for await (const [name, handle] of folder.entries()) {
              // The page may be writing while this looks: the browser's swap file of a write
              // in progress is skipped, and a file gone or replaced while it is read makes
              // the look start again.
              if (name.endsWith('.crswap')) continue;
              let bytes;
              try {
                bytes = new Uint8Array(await (await handle.getFile()).arrayBuffer());
              } catch (e) {
                if (e.name === 'NotFoundError' || e.name === 'NotReadableError') return null;
                throw e;
              }
              let s = '';
              for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
              files[name] = btoa(s);
            }
            return files;
          })()""" % GameFolder, awaiting=True)
        if listed is not None:
            return {name: base64.b64decode(data) for name, data in listed.items()}
        page.browser.pump(0.05)
    raise Failure("the game folder's files kept changing while they were read")


def kept_copies(files):
    return {name: data for name, data in files.items() if name.startswith("RULES.INI.bak-")}


def wait_folder(page, what, condition, timeout=10):
    end = time.time() + timeout
    while time.time() < end:
        files = folder_files(page)
        if condition(files):
            return files
        page.browser.pump(0.1)
    raise Failure("%s; the folder holds %r" % (what, sorted(files)))


def close_box_if_open(page):
    if page.dialog_open("box"):
        page.browser.evaluate("document.getElementById('box-ok').click()")
        page.browser.pump(0.2)


def use_folder(page, imported=True):
    """The page's folder function with the origin-private folder; with a RULES.INI there,
    its import's summary comes (in the bar, and in a box where the page shows one)."""
    page.browser.evaluate("document.getElementById('status').textContent = ''")
    page.browser.evaluate("%s.then((folder) => varnokUseFolder(folder))" % GameFolder, awaiting=True)
    if imported:
        page.wait_for("document.getElementById('status').textContent.includes('RULES.INI')"
                      " || document.getElementById('box').classList.contains('open')",
                      "no import summary after the folder was opened", 10)
        page.browser.pump(0.5)
        close_box_if_open(page)
    page.measure()
    check(not page.browser.evaluate("document.getElementById('write-into').hidden"),
          "no Write into RULES.INI with a folder open")


def native_program_run(args, work, name, files, options):
    """The native program in a folder of its own holding files: its options run there;
    the folder's files afterwards, without the program file."""
    folder = os.path.join(work, name)
    os.mkdir(folder)
    shutil.copy(args.program, os.path.join(folder, "varnok"))
    for file, data in files.items():
        with open(os.path.join(folder, file), "wb") as f:
            f.write(data)
    subprocess.run([os.path.join(folder, "varnok"), *options], cwd=folder, check=True,
                   env={**os.environ, "VARNOK_NO_DIALOG": "1"}, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return {f: open(os.path.join(folder, f), "rb").read() for f in os.listdir(folder) if f != "varnok"}


def folder_save(page, args, work):
    native = Native(args, work)
    hand = os.path.join(work, "hand.ini")
    with open(hand, "wb") as f:
        f.write(HandMade)
    put_folder(page, {"RULES.INI": HandMade})
    page.click((0, 0))
    use_folder(page)
    # The import's values on the page, as the native editor shows them after the same drop.
    shown = [("click", VehiclesEntry), ("click", ListRow2), ("move", RestOnPrice), ("shot", "imported")]
    on_page(page, native.run([("title",), ("drop", hand)] + shown), shown)
    page.wait_title(Unsaved)
    # Save writes the desktop's bytes into the folder and keeps the user's file beside them.
    page.click(SaveSpot)
    files = wait_folder(page, "the Save wrote nothing into the folder", lambda f: f.get("RULES.INI") not in (None, HandMade))
    desktop = native_program_run(args, work, "desktop", {}, ["--import", hand, "--save"])
    check(files["RULES.INI"] == desktop["RULES.INI"], "the folder's RULES.INI is not the desktop's Save")
    copies = kept_copies(files)
    check(len(copies) == 1 and all(KeptCopyName.match(n) for n in copies), "kept copies: %r" % sorted(copies))
    check(list(copies.values()) == [HandMade], "the kept copy is not the user's file")
    check(set(files) == {"RULES.INI"} | set(copies), "the folder holds %r" % sorted(files))
    page.wait_title(Title)
    page.no_download(0.3)
    # The file there is the editor's own now: an edit's Save replaces it and keeps no copy.
    page.click(CloakableRow)
    page.click(SaveSpot)
    again = wait_folder(page, "the second Save wrote nothing",
                        lambda f: f.get("RULES.INI") not in (None, files["RULES.INI"]))
    edited = native.run([("title",), ("drop", hand), ("click", VehiclesEntry), ("click", ListRow2),
                         ("click", SaveSpot), ("click", CloakableRow), ("click", SaveSpot), ("idle", 5),
                         ("rules", "edited")])
    check(again["RULES.INI"] == open(os.path.join(edited, "edited"), "rb").read(),
          "the second Save is not the desktop's")
    check(kept_copies(again) == copies, "a Save over the editor's own file kept a copy: %r" % sorted(again))
    page.wait_title(Title)


def folder_write_into(page, args, work):
    hand, change = os.path.join(work, "hand.ini"), os.path.join(work, "change.ini")
    with open(hand, "wb") as f:
        f.write(HandMade)
    with open(change, "wb") as f:
        f.write(b"[1TNK]\r\nCost=900\r\n")
    put_folder(page, {"RULES.INI": HandMade})
    page.click((0, 0))
    use_folder(page)
    page.browser.evaluate("document.getElementById('status').textContent = ''")
    give_file(page, change)
    page.wait_for("document.getElementById('status').textContent.includes('change.ini')"
                  " || document.getElementById('box').classList.contains('open')", "no summary of change.ini")
    page.browser.pump(0.5)
    close_box_if_open(page)
    page.measure()
    page.bar("write-into")
    files = wait_folder(page, "Write into RULES.INI changed nothing", lambda f: f.get("RULES.INI") not in (None, HandMade))
    desktop = native_program_run(args, work, "desktop", {"RULES.INI": HandMade},
                                 ["--import", "RULES.INI", "--import", change, "--write-into", "RULES.INI"])
    check(files["RULES.INI"] == desktop["RULES.INI"], "the folder's RULES.INI is not the desktop's --write-into")
    old, new = HandMade.split(b"\r\n"), files["RULES.INI"].split(b"\r\n")
    differing = [(a, b) for a, b in zip(old, new) if a != b]
    check(len(old) == len(new) and differing == [(b"Cost=777 ; cheaper", b"Cost=900 ; cheaper")],
          "lines changed besides the edited one: %r" % differing)
    copies = kept_copies(files)
    check(list(copies.values()) == [HandMade], "no kept copy of the user's file: %r" % sorted(files))
    check(kept_copies(desktop).keys() and list(kept_copies(desktop).values()) == [HandMade],
          "the desktop kept no copy")
    # With nothing more to change, the file is left alone and no copy is made.
    page.bar("write-into")
    page.browser.pump(1.0)
    check(folder_files(page) == files, "a write with nothing to change touched the folder")


def folder_failure(page, args, work):
    put_folder(page, {"RULES.INI": HandMade})
    page.click((0, 0))
    use_folder(page)
    page.wait_title(Unsaved)
    # The folder's files turn read-only: every write into it is refused.
    page.browser.evaluate("""(() => {
        window.varnokWritable = FileSystemFileHandle.prototype.createWritable;
        FileSystemFileHandle.prototype.createWritable = function () {
          return Promise.reject(new DOMException('the file is read-only', 'NoModificationAllowedError'));
        };
      })()""")
    for how in ("button", "bar"):
        if how == "button":
            page.click(SaveSpot)
        else:
            page.bar("save")
        page.wait_for("document.getElementById('box').classList.contains('open')",
                      "no report of the refused write (%s)" % how, 10)
        report = page.browser.evaluate("document.getElementById('box-text').textContent")
        check("RULES.INI" in report and "read-only" in report, "the box says %r" % report)
        check(folder_files(page) == {"RULES.INI": HandMade}, "a refused Save changed the folder (%s)" % how)
        page.browser.evaluate("document.getElementById('box-ok').click()")
        page.browser.pump(0.3)
        check(not page.dialog_open("ended"), "the page ended")
        page.wait_title(Unsaved)
    # An edit, so that the write into RULES.INI has a line to change.
    for spot in (VehiclesEntry, ListRow2, CloakableRow):
        page.click(spot)
    page.bar("write-into")
    page.wait_for("document.getElementById('box').classList.contains('open')", "no report of a refused write-into", 10)
    page.browser.evaluate("document.getElementById('box-ok').click()")
    check(folder_files(page) == {"RULES.INI": HandMade}, "a refused write-into changed the folder")
    page.no_download(0.3)
    # Writable again, the next Save goes through.
    page.browser.evaluate("FileSystemFileHandle.prototype.createWritable = window.varnokWritable")
    page.click(SaveSpot)
    files = wait_folder(page, "the Save after the refusal wrote nothing", lambda f: f.get("RULES.INI") not in (None, HandMade))
    check(list(kept_copies(files).values()) == [HandMade], "no kept copy after the refusal")
    page.wait_title(Title)
    # A RULES.INI changed by another program after the editor read it is not replaced
    # unseen: that Save is refused, and the next keeps the new file as a copy.
    changed = files["RULES.INI"].replace(b"Cost=", b"Cost= ", 1)
    put_folder(page, {**files, "RULES.INI": changed})
    page.click(CloakableRow)
    page.click(SaveSpot)
    page.wait_for("document.getElementById('box').classList.contains('open')", "no report of the changed file", 10)
    check("changed" in page.browser.evaluate("document.getElementById('box-text').textContent"), "wrong report")
    page.browser.evaluate("document.getElementById('box-ok').click()")
    check(folder_files(page)["RULES.INI"] == changed, "a file changed since it was read was replaced")
    page.browser.pump(0.3)
    page.click(SaveSpot)
    after = wait_folder(page, "the next Save wrote nothing", lambda f: f.get("RULES.INI") not in (None, changed))
    check(sorted(kept_copies(after).values()) == sorted([HandMade, changed]),
          "the changed file was not kept: %r" % sorted(after))


def folder_remembered(page, args, work):
    put_folder(page, {"RULES.INI": HandMade})
    page.click((0, 0))
    use_folder(page)
    page.click(SaveSpot)
    saved = wait_folder(page, "the Save wrote nothing", lambda f: f.get("RULES.INI") not in (None, HandMade))
    page.wait_title(Title)
    page.wait_for("Module.page.stored >= 1", "the tables never reached the storage", 10)
    page.reload()
    # The next visit opens the folder again (an origin-private one needs no new grant) and
    # imports its RULES.INI, the editor's own now.
    page.wait_for("!document.getElementById('write-into').hidden", "the reload forgot the folder", 10)
    page.wait_for("document.getElementById('save').textContent.includes('game')", "Save does not name the folder")
    # Its import, as a drop's, comes once the title has gone.
    page.click((0, 0))
    page.wait_for("document.getElementById('status').textContent.includes('RULES.INI')"
                  " || document.getElementById('box').classList.contains('open')",
                  "no import summary after the reload", 10)
    page.browser.pump(0.5)
    close_box_if_open(page)
    page.click(VehiclesEntry)
    page.click(ListRow2)
    page.click(CloakableRow)
    page.click(SaveSpot)
    after = wait_folder(page, "a Save after the reload wrote nothing", lambda f: f.get("RULES.INI") not in (None, saved["RULES.INI"]))
    check(kept_copies(after) == kept_copies(saved), "a Save over the editor's own file kept a copy")
    page.no_download(0.3)


def manifest(page, args, work):
    evaluate = page.browser.evaluate
    href = evaluate("document.querySelector('link[rel=manifest]').href")
    data = evaluate("fetch(%s).then((r) => r.json())" % json.dumps(href), awaiting=True)
    check(data["name"] == "Varnok - editor" and data.get("short_name"), "names: %r" % data)
    check(data["display"] == "standalone" and data["start_url"], "display and start: %r" % data)
    # The colours are the title picture's: its most common colour, and one it draws with.
    title = page.browser.frame()
    counts = {}
    for i in range(0, len(title), 3):
        counts[title[i:i + 3]] = counts.get(title[i:i + 3], 0) + 1
    background = bytes.fromhex(data["background_color"][1:])
    check(max(counts, key=counts.get) == background, "the background %s is not the title's" % data["background_color"])
    check(bytes.fromhex(data["theme_color"][1:]) in counts, "the theme %s is not in the title" % data["theme_color"])
    sizes = {}
    for icon in data["icons"]:
        with open(os.path.join(args.site, icon["src"]), "rb") as f:
            width, height, rgb = decode_png_rgb(f.read())
        check(icon["sizes"] == "%dx%d" % (width, height), "%s is %dx%d" % (icon["src"], width, height))
        sizes.setdefault(width, []).append(icon.get("purpose", "any"))
        if "maskable" in icon.get("purpose", ""):
            # Outside the middle circle of 80 % a launcher may cut: the background alone.
            centre = (width - 1) / 2
            outside = [(x, y) for y in range(height) for x in range(width)
                       if (x - centre) ** 2 + (y - centre) ** 2 > (0.4 * width) ** 2]
            cut = [p for p in outside if rgb[(p[1] * width + p[0]) * 3:(p[1] * width + p[0]) * 3 + 3] != background]
            check(not cut, "the maskable icon draws %d pixels outside its safe circle" % len(cut))
            check(len(set(rgb[i:i + 3] for i in range(0, len(rgb), 3))) > 2, "the maskable icon shows no icon")
    check(192 in sizes and 512 in sizes and any("maskable" in p for ps in sizes.values() for p in ps),
          "icons: %r" % sizes)
    evaluate("navigator.serviceWorker.ready.then(() => true)", awaiting=True)
    errors = page.browser.send("Page.getInstallabilityErrors")["installabilityErrors"]
    check(errors == [], "installability errors: %r" % errors)
    parsed = page.browser.send("Page.getAppManifest")
    check(parsed.get("errors") == [], "manifest errors: %r" % parsed.get("errors"))


VersionLine = re.compile(r"^const Version = '([^']*)';$", re.M)


def new_version(page, args, work):
    browser = page.browser
    evaluate = browser.evaluate
    page.wait_for("navigator.serviceWorker.controller !== null", "no service worker took the page", 10)
    first = evaluate("caches.keys()", awaiting=True)
    offline = open(os.path.join(page.site_folder, "offline.js")).read()
    version = VersionLine.search(offline).group(1)
    check(first == ["varnok-site-" + version], "the caches are %r" % first)
    # The next version of the site: another page and its name in the offline script.
    with open(os.path.join(page.site_folder, "offline.js"), "w") as f:
        f.write(VersionLine.sub("const Version = '%s-next';" % version, offline))
    index = os.path.join(page.site_folder, "index.html")
    with open(index, "rb") as f:
        html = f.read()
    with open(index, "wb") as f:
        f.write(html.replace(b"<head>", b"<head>\n<meta name=\"varnok-site\" content=\"next\">", 1))
    evaluate("navigator.serviceWorker.getRegistration().then((r) => r.update()).then(() => true)", awaiting=True)
    page.wait_for("document.getElementById('update').textContent !== ''", "the page never said a new version is ready", 15)
    check(page.browser.evaluate("document.getElementById('update').textContent") ==
          "A new version of the editor is ready: it starts at the next reload.", "the note is wrong")
    end = time.time() + 10
    while evaluate("caches.keys()", awaiting=True) != ["varnok-site-%s-next" % version] and time.time() < end:
        browser.pump(0.1)
    check(evaluate("caches.keys()", awaiting=True) == ["varnok-site-%s-next" % version],
          "the old cache was not replaced: %r" % evaluate("caches.keys()", awaiting=True))
    # This page goes on with its version; the next reload, even offline, starts the new one.
    check(evaluate("document.querySelector('meta[name=varnok-site]') === null"), "the open page changed")
    browser.send("Network.enable")
    browser.send("Network.emulateNetworkConditions", {"offline": True, "latency": 0, "downloadThroughput": -1,
                                                      "uploadThroughput": -1})
    page.reload()
    check(evaluate("document.querySelector('meta[name=varnok-site]') !== null"), "the reload did not take the new version")
    check(evaluate("document.getElementById('update').textContent") == "", "the new version's page says it again")


CASES = {"Frames": frames, "SaveAndReload": save_and_reload, "FileInput": file_input,
         "DropRefusal": drop_refusal, "SwitchThreeClicks": switch_three_clicks,
         "ValueClicksAndHold": value_clicks_and_hold, "MorePages": more_pages, "TwoSaves": two_saves,
         "Defaults": defaults, "Keypad": keypad, "TapEntry": tap_entry, "TabToTheBar": tab_to_the_bar,
         "LeavingWithEdits": leaving_with_edits, "WithoutIndexedDB": without_indexed_db,
         "FailedSave": failed_save, "Conventions": conventions, "FolderSave": folder_save,
         "FolderWriteInto": folder_write_into, "FolderFailure": folder_failure, "FolderRemembered": folder_remembered,
         "Manifest": manifest, "NewVersion": new_version}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--site", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--screenshots", required=True)
    parser.add_argument("--native-run", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="varnok-web-") as work:
        downloads = os.path.join(work, "downloads")
        os.mkdir(downloads)
        # A new version is made in a copy of the site.
        site_folder = args.site
        if args.case == "NewVersion":
            site_folder = os.path.join(work, "site")
            shutil.copytree(args.site, site_folder)
        site = Site(site_folder)
        browser = Browser(profile=os.path.join(work, "profile"))
        try:
            page = Page(browser, downloads)
            page.site = site.url
            page.site_folder = site_folder
            page.start(site.url, NoIndexedDB if args.case == "WithoutIndexedDB" else None)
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
