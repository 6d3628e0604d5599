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
  web_page_test.py CASE --site DIR --program FILE --screenshots TOOL --native-run TOOL"""
import argparse
import json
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
            elif kind in ("key", "idle", "shot", "rules"):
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
    page.tab()
    check(page.focused() == "import", "Tab went to %r, not the bar's first button" % page.focused())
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
    page.browser.key(" ", "Space", 32, " ")
    check(len(page.download("RULES.CSV")) > 0, "Space on Export CSV gave nothing")
    page.tab(back=True)
    page.tab(back=True)
    check(page.focused() == "import", "Shift+Tab went to %r" % page.focused())
    for _ in range(4):
        page.tab()
    check(page.focused() == "canvas", "Tab from the bar's last button went to %r" % page.focused())
    page.tab(back=True)
    check(page.focused() == "reset", "Shift+Tab from the canvas went to %r" % page.focused())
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


CASES = {"Frames": frames, "SaveAndReload": save_and_reload, "FileInput": file_input,
         "DropRefusal": drop_refusal, "SwitchThreeClicks": switch_three_clicks,
         "ValueClicksAndHold": value_clicks_and_hold, "MorePages": more_pages, "TwoSaves": two_saves,
         "Defaults": defaults, "Keypad": keypad, "TapEntry": tap_entry, "TabToTheBar": tab_to_the_bar,
         "LeavingWithEdits": leaving_with_edits, "WithoutIndexedDB": without_indexed_db,
         "FailedSave": failed_save, "Conventions": conventions}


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
        site = Site(args.site)
        browser = Browser(profile=os.path.join(work, "profile"))
        try:
            page = Page(browser, downloads)
            page.site = site.url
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
