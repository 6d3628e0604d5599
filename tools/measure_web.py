#!/usr/bin/env python3
"""The web page's figures in Debian's headless Chromium on this machine: the processor
time of a browser's whole process tree, for six browsers side by side in one run and over
the same seconds, so that they share the machine's load:
  blank       about:blank
  wake-ups    a page that only wakes 70 times a second, as the editor's paced loop does
  wake+layer  the same, and a 17x17 layer over a scaled canvas that changes colour ten
              times a second, as the pointer's colour cycle does: what any page with the
              editor's pace and the pointer's changes costs this browser
  title, vehicle list, vehicle page
              the editor, the pointer resting on the list and the page
Each is split by where the time goes: the renderer's main thread (scripts, the program,
style and paint), its compositor thread, the display compositor (the GPU process, which
draws the frames in software here), and the rest. Also the time from navigation to the
first frame, and the site's size, plain and gzipped.
  tools/measure_web.py [site folder, default build/web/site] [seconds per round, default 10]
    [rounds, default 3]
Every process it starts is ended by its id."""
import collections
import gzip
import os
import statistics
import sys
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "tests", "web"))
from browser import Browser, Site  # noqa: E402
from web_page_test import Page, VehiclesEntry, ListRow2, RestOnRow2, RestOnPrice  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
# V8 compiles the program's hot functions again, optimised, for some seconds after the
# start; the rounds begin after that.
SETTLE_SECONDS = 12
PARTS = ["main thread", "compositor", "display", "rest"]

WAKE_UPS = """<!DOCTYPE html><title>wake-ups</title><script>
(function wake() { setTimeout(wake, 1000 / 70.086); })();
</script>"""
WAKE_AND_LAYER = """<!DOCTYPE html><title>wake-ups and a layer</title>
<body style="margin:0;background:#000;display:flex;justify-content:center">
<div style="position:relative;width:1280px;height:960px">
<canvas id="canvas" width="320" height="200" style="position:absolute;width:100%;height:100%;image-rendering:pixelated"></canvas>
<canvas id="layer" width="17" height="17" style="position:absolute;width:calc(100% * 17 / 320);height:calc(100% * 17 / 200);image-rendering:pixelated;will-change:transform;transform:translate(700%, 300%)"></canvas>
</div><script>
const layer = document.getElementById('layer').getContext('2d');
let frame = 0;
(function wake() {
  if (++frame % 7 === 0) {
    layer.fillStyle = ['#0c0', '#0f0', '#080'][(frame / 7) % 3];
    layer.fillRect(0, 0, 17, 17);
  }
  setTimeout(wake, 1000 / 70.086);
})();
</script>"""


def tree(pid):
    """pid and every process below it."""
    children = collections.defaultdict(list)
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    children[int(f.read().rsplit(")", 1)[1].split()[1])].append(int(entry))
            except OSError:
                pass
    found, stack = [pid], [pid]
    while stack:
        for child in children[stack.pop()]:
            found.append(child)
            stack.append(child)
    return found


def part(kind, thread):
    if kind == "renderer" and thread == "chromium":
        return "main thread"
    if kind == "renderer" and thread == "Compositor":
        return "compositor"
    if kind == "gpu-process" and thread.startswith("VizCompositor"):
        return "display"
    return "rest"


def thread_ticks(pid):
    """(pid, tid) -> (part, utime + stime in ticks) for every thread of the browser's tree."""
    threads = {}
    for process in tree(pid):
        try:
            with open("/proc/%d/cmdline" % process, "rb") as f:
                words = f.read().replace(b"\0", b" ").split()
            kind = next((w[7:].decode() for w in words if w.startswith(b"--type=")), "browser")
            for tid in os.listdir("/proc/%d/task" % process):
                with open("/proc/%d/task/%s/stat" % (process, tid)) as f:
                    stat = f.read()
                name = stat[stat.index("(") + 1:stat.rindex(")")]
                fields = stat.rsplit(")", 1)[1].split()
                threads[(process, int(tid))] = (part(kind, name), int(fields[11]) + int(fields[12]))
        except OSError:
            continue
    return threads


def shares(before, after, seconds):
    """Per cent of a core for each part, from two readings of thread_ticks."""
    out = dict.fromkeys(PARTS, 0.0)
    for key, (where, ticks) in after.items():
        out[where] += (ticks - before.get(key, (where, 0))[1]) / TICKS / seconds * 100
    return out


def open_case(case, browser, page, site, references):
    if case == "blank":
        browser.open("about:blank", page.folder)
    elif case == "wake-ups":
        browser.open(references.url + "wake.html", page.folder)
    elif case == "wake+layer":
        browser.open(references.url + "layer.html", page.folder)
    else:
        page.start(site.url)
        first = browser.evaluate("Module.page.firstPaint")
        if case != "title":
            page.click((0, 0))
            page.click(VehiclesEntry)
            if case == "vehicle page":
                page.click(ListRow2)
            page.move(RestOnPrice if case == "vehicle page" else RestOnRow2)
        return first
    return None


def main():
    site_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build", "web", "site")
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    names = sorted(os.listdir(site_dir))
    plain = sum(os.path.getsize(os.path.join(site_dir, n)) for n in names)
    packed = sum(len(gzip.compress(open(os.path.join(site_dir, n), "rb").read(), 9)) for n in names)
    print("site: %d bytes (%.0f KB), gzipped %d bytes (%.0f KB)" % (plain, plain / 1024, packed, packed / 1024))

    cases = ["blank", "wake-ups", "wake+layer", "title", "vehicle list", "vehicle page"]
    with tempfile.TemporaryDirectory(prefix="varnok-measure-") as work:
        reference_dir = os.path.join(work, "references")
        os.mkdir(reference_dir)
        for name, text in (("wake.html", WAKE_UPS), ("layer.html", WAKE_AND_LAYER)):
            with open(os.path.join(reference_dir, name), "w") as f:
                f.write(text)
        site, references = Site(site_dir), Site(reference_dir)
        browsers, firsts = [], []
        measured = {case: [] for case in cases}
        try:
            for case in cases:
                browser = Browser(profile=os.path.join(work, "profile-" + case.replace(" ", "-").replace("+", "-")))
                browsers.append(browser)
                first = open_case(case, browser, Page(browser, work), site, references)
                if first is not None:
                    firsts.append(first)
            time.sleep(SETTLE_SECONDS)
            for _ in range(rounds):
                start = [thread_ticks(b.process.pid) for b in browsers]
                began = time.time()
                time.sleep(seconds)
                took = time.time() - began
                for case, browser, before in zip(cases, browsers, start):
                    measured[case].append(shares(before, thread_ticks(browser.process.pid), took))
        finally:
            for browser in browsers:
                browser.close()
            site.close()
            references.close()
    print("first frame after navigation: %s ms" % ", ".join("%.0f" % f for f in firsts))
    report(cases, measured, rounds, seconds)


def report(cases, measured, rounds, seconds):
    totals = {case: [sum(r.values()) for r in measured[case]] for case in cases}
    blank = statistics.median(totals["blank"])
    print("%d rounds of %.0f s, all six browsers at once; median %% of a core:" % (rounds, seconds))
    print("  %-13s %6s %7s   %s   (each round)" % ("", "total", "above", "  ".join("%11s" % p for p in PARTS)))
    for case in cases:
        figure = statistics.median(totals[case])
        parts = "  ".join("%11.1f" % statistics.median(r[p] for r in measured[case]) for p in PARTS)
        each = ", ".join("%.1f" % v for v in totals[case])
        print("  %-13s %6.1f %7s   %s   (%s)" % (case + ":", figure, "" if case == "blank" else
                                                 "%+.1f" % (figure - blank), parts, each))


if __name__ == "__main__":
    main()
