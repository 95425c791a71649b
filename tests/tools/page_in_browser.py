#!/usr/bin/env python3
"""Opens a page in headless Chromium at a window width and reports, as JSON,
what a person sees there: the summary's state and problems, each figure's
heading, caption, title and description and size, the links as coloured,
the times that wrapped onto a second line, and whether the page is wider
than the window (a horizontal scroll) and what sticks out. With --screenshot it saves the whole
page (or --clip-height pixels of it) as a PNG.

Chromium is driven over its DevTools protocol on a pipe (--remote-debugging-
pipe: JSON messages ended by a NUL byte on descriptors 3 and 4), so nothing
listens on a port and nothing outside the standard library is needed.

Usage: page_in_browser.py URL --width W [--height H] [--screenshot FILE]
       [--clip-height H] [--chromium PATH]
"""
import argparse
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

# What a person sees, gathered in the page itself after it loaded.
FACTS = r"""
(() => {
  const text = e => e ? e.innerText.trim() : null;
  const box = e => { const r = e.getBoundingClientRect(); return {width: r.width, height: r.height}; };
  return {
    width: window.innerWidth,
    scroll_width: document.documentElement.scrollWidth,
    state: text(document.getElementById('state')),
    summary_class: document.getElementById('summary') ? document.getElementById('summary').className : null,
    problems: [...document.querySelectorAll('#problems li')].map(li => ({
      kind: li.dataset.kind, text: text(li), colour: getComputedStyle(li.querySelector('.what')).color})),
    figures: [...document.querySelectorAll('figure')].map(f => {
      const svg = f.querySelector('svg');
      return {id: f.id, heading: text(f.querySelector('h3')), caption: text(f.querySelector('figcaption')),
              title: svg && svg.querySelector('title') ? svg.querySelector('title').textContent : null,
              desc: svg && svg.querySelector('desc') ? svg.querySelector('desc').textContent : null,
              svg: svg ? box(svg) : null, right: svg ? svg.getBoundingClientRect().right : null};
    }),
    links: [...document.querySelectorAll('#links-now .link')].map(l => ({
      text: text(l), up: l.classList.contains('up'), colour: getComputedStyle(l).color})),
    times: document.querySelectorAll('.t').length,
    wrapped_times: [...document.querySelectorAll('.t')].filter(t => t.getClientRects().length > 1)
                       .map(t => t.textContent),
    events: document.querySelectorAll('#events tr').length - 1,
    // What sticks out of the window: each element past its right edge
    // whose parent does not, but inside a box that scrolls of its own (a
    // wide table on a phone).
    too_wide: [...document.querySelectorAll('body *')].filter(e => {
        if (e.getBoundingClientRect().right <= window.innerWidth + 0.5 ||
            e.parentElement.getBoundingClientRect().right > window.innerWidth + 0.5) return false;
        for (let a = e.parentElement; a; a = a.parentElement) {
          if (getComputedStyle(a).overflowX !== 'visible') return false;
        }
        return true;
      })
      .slice(0, 5).map(e => e.tagName.toLowerCase() + (e.id ? '#' + e.id : '') + ': ' + e.textContent.slice(0, 40)),
    body_text: document.body.innerText,
  };
})()
"""


class Browser:
    def __init__(self, chromium, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile, "--remote-debugging-pipe", "--hide-scrollbars", "about:blank"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            flags.insert(0, "--no-sandbox")  # Chromium will not start as root without it
        # Descriptors 3 and 4 are the protocol's: the shell puts them there.
        self.process = subprocess.Popen(
            ["sh", "-c", 'exec "$0" "$@" 3<&%d 4>&%d' % (to_browser_r, from_browser_w), chromium] + flags,
            pass_fds=(to_browser_r, from_browser_w), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def _read(self, deadline):
        while b"\0" not in self.buffer:
            if time.time() > deadline:
                raise TimeoutError("Chromium did not answer in time")
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise EOFError("Chromium ended")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=None, seconds=30):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.time() + seconds
        while True:
            answer = self._read(deadline)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            self.events.append(answer)

    def wait_for(self, method, seconds=30):
        deadline = time.time() + seconds
        while True:
            for i, event in enumerate(self.events):
                if event.get("method") == method:
                    return self.events.pop(i)
            self.events.append(self._read(deadline))

    def close(self):
        try:
            self.call("Browser.close", seconds=5)
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("url")
    parser.add_argument("--width", type=int, required=True)
    parser.add_argument("--height", type=int, default=900)
    parser.add_argument("--screenshot")
    parser.add_argument("--clip-height", type=int, default=0)
    parser.add_argument("--chromium", default=os.environ.get("CHROMIUM") or shutil.which("chromium")
                        or shutil.which("chromium-browser"))
    args = parser.parse_args()
    if not args.chromium:
        sys.exit("no chromium on PATH (set CHROMIUM to name one)")
    profile = tempfile.mkdtemp(prefix="velmo-chromium-")
    browser = Browser(args.chromium, profile)
    try:
        target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = browser.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        # A phone's width as a phone shows it: the page's viewport meta counts.
        browser.call("Emulation.setDeviceMetricsOverride",
                     {"width": args.width, "height": args.height, "deviceScaleFactor": 1,
                      "mobile": args.width < 600}, session)
        browser.call("Page.enable", {}, session)
        browser.call("Page.navigate", {"url": args.url}, session)
        browser.wait_for("Page.loadEventFired")
        facts = browser.call("Runtime.evaluate", {"expression": FACTS, "returnByValue": True}, session)
        print(json.dumps(facts["result"]["value"], indent=1))
        if args.screenshot:
            size = browser.call("Page.getLayoutMetrics", {}, session)["cssContentSize"]
            height = min(size["height"], args.clip_height) if args.clip_height else size["height"]
            shot = browser.call("Page.captureScreenshot",
                                {"format": "png", "captureBeyondViewport": True,
                                 "clip": {"x": 0, "y": 0, "width": args.width, "height": height, "scale": 1}},
                                session)
            with open(args.screenshot, "wb") as out:
                out.write(base64.b64decode(shot["data"]))
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
