#!/usr/bin/env python3
"""The web page's figures in Debian's headless Chromium on this machine: the processor
time of a browser's whole process tree on a still screen, for four browsers side by side
in one run (a blank page; the title; a vehicle list and a vehicle page, each with the
pointer resting), measured over the same seconds so that they share the machine's load;
the time from navigation to the first frame; and the site's size, plain and gzipped.
  tools/measure_web.py [site folder, default build/web/site] [seconds per round, default 10]
    [rounds, default 3]
Every process it starts is ended by its id."""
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


def tree_cpu_seconds(pid):
    """utime + stime of pid and every descendant, in seconds."""
    children, own = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        ticks = int(fields[11]) + int(fields[12])
        own[int(entry)] = ticks
        children.setdefault(int(fields[1]), []).append(int(entry))
    total, stack = own.get(pid, 0), [pid]
    while stack:
        for child in children.get(stack.pop(), []):
            total += own[child]
            stack.append(child)
    return total / TICKS


def main():
    site_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build", "web", "site")
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    names = sorted(os.listdir(site_dir))
    plain = sum(os.path.getsize(os.path.join(site_dir, n)) for n in names)
    packed = sum(len(gzip.compress(open(os.path.join(site_dir, n), "rb").read(), 9)) for n in names)
    print("site: %d bytes (%.0f KB), gzipped %d bytes (%.0f KB)" % (plain, plain / 1024, packed, packed / 1024))

    cases = ["blank", "title", "vehicle list", "vehicle page"]
    with tempfile.TemporaryDirectory(prefix="varnok-measure-") as work:
        site = Site(site_dir)
        browsers = []
        try:
            firsts = []
            for case in cases:
                browser = Browser(profile=os.path.join(work, "profile-" + case.replace(" ", "-")))
                browsers.append(browser)
                page = Page(browser, work)
                if case == "blank":
                    browser.open("about:blank", work)
                    continue
                page.start(site.url)
                firsts.append(browser.evaluate("Module.page.firstPaint"))
                if case != "title":
                    page.click((0, 0))
                    page.click(VehiclesEntry)
                    if case == "vehicle page":
                        page.click(ListRow2)
                    page.move(RestOnPrice if case == "vehicle page" else RestOnRow2)
            for browser in browsers:
                browser.pump(0.5)
            time.sleep(2)  # settle
            shares = {case: [] for case in cases}
            for _ in range(rounds):
                start = [tree_cpu_seconds(b.process.pid) for b in browsers]
                began = time.time()
                time.sleep(seconds)
                took = time.time() - began
                for case, browser, before in zip(cases, browsers, start):
                    shares[case].append((tree_cpu_seconds(browser.process.pid) - before) / took * 100)
        finally:
            for browser in browsers:
                browser.close()
            site.close()
    print("first frame after navigation: %s ms" % ", ".join("%.0f" % f for f in firsts))
    blank = statistics.median(shares["blank"])
    print("%d rounds of %.0f s, all four browsers at once; median %% of a core (each round):" % (rounds, seconds))
    for case in cases:
        figure = statistics.median(shares[case])
        each = ", ".join("%.1f" % v for v in shares[case])
        above = "" if case == "blank" else ", %.1f above blank" % (figure - blank)
        print("  %-13s %5.1f %%%s  (%s)" % (case + ":", figure, above, each))


if __name__ == "__main__":
    main()
