#!/usr/bin/env python3
"""The web page's figures in Debian's headless Chromium on this machine: the processor
time of the browser's whole process tree on a still screen (the title, a vehicle list with
the pointer resting) above a blank page, the time from navigation to the first frame,
and the site's size, plain and gzipped.
  tools/measure_web.py [site folder, default build/web/site] [seconds per case, default 10]
Every process it starts is ended by its id."""
import gzip
import os
import sys
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "tests", "web"))
from browser import Browser, Site  # noqa: E402
from web_page_test import Page, VehiclesEntry, RestOnRow2  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def tree_cpu_seconds(pid):
    """utime + stime of pid and every descendant, in seconds."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append((int(entry), int(fields[11]) + int(fields[12])))
    total, stack = 0, [pid]
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    total += int(fields[11]) + int(fields[12])
    while stack:
        for child, ticks in children.get(stack.pop(), []):
            total += ticks
            stack.append(child)
    return total / TICKS


def core_share(browser, seconds):
    browser.pump(1.0)  # settle
    start_cpu, start = tree_cpu_seconds(browser.process.pid), time.time()
    time.sleep(seconds)
    return (tree_cpu_seconds(browser.process.pid) - start_cpu) / (time.time() - start) * 100


def main():
    site_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build", "web", "site")
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10
    names = sorted(os.listdir(site_dir))
    plain = sum(os.path.getsize(os.path.join(site_dir, n)) for n in names)
    packed = sum(len(gzip.compress(open(os.path.join(site_dir, n), "rb").read(), 9)) for n in names)
    print("site: %d bytes (%.0f KB), gzipped %d bytes (%.0f KB)" % (plain, plain / 1024, packed, packed / 1024))

    with tempfile.TemporaryDirectory(prefix="varnok-measure-") as work:
        site = Site(site_dir)
        browser = Browser(profile=os.path.join(work, "profile"))
        try:
            page = Page(browser, work)
            browser.open("about:blank", work)
            blank = core_share(browser, seconds)
            firsts = []
            for _ in range(5):
                browser.navigate(site.url + "?%d" % len(firsts))
                time.sleep(0.2)
                page.wait_started()
                firsts.append(browser.evaluate("Module.page.firstPaint"))
            title = core_share(browser, seconds)
            page.click((0, 0))
            page.click(VehiclesEntry)
            page.move(RestOnRow2)
            listing = core_share(browser, seconds)
        finally:
            browser.close()
            site.close()
    firsts.sort()
    print("first frame after navigation: median %.0f ms (of %s ms)" % (firsts[2], ", ".join("%.0f" % f for f in firsts)))
    print("blank page: %.1f %% of a core" % blank)
    print("title, still: %.1f %% (%.1f above blank)" % (title, title - blank))
    print("vehicle list, pointer resting: %.1f %% (%.1f above blank)" % (listing, listing - blank))


if __name__ == "__main__":
    main()
