"""The web build in headless Chromium, driven through the DevTools protocol.

Serves the build folder on 127.0.0.1 and opens the page in fresh browser profiles:
- the game on a first start: its first frame, the world package fetched in the background
  with its progress in the page, stored in the file store; after a reload the package comes
  from the store, the menu shows the campfire clearing, and Enter takes the saved kitten into
  the world;
- the game from a folder whose package the server first sends damaged: refused by its md5,
  fetched again, its progress shown in the menu while entering, and the world loads;
- the check program (language picker, save slots, ".sync" stamp, pixel budget) across a reload.
The server holds the package's bytes where the test asks, so every progress step is seen."""
import base64
import gzip
import hashlib
import http.server
import json
import re
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Cdp  # noqa: E402
from picture import Picture  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
DATA_DIR = "/home/web_user/.local/share/virla"
# Generous bound for one wait (software WebGL on a loaded machine); a pass never waits it out.
PATIENCE = 300.0
# What the page downloads before the program starts, and the world package beside it.
DOWNLOAD = ["index.html", "virla-page.js", "virla.js", "virla.wasm", "virla.data"]
NEEDED = DOWNLOAD + ["mundo.pck", "mundo.txt", "virla_web_check.js", "virla_web_check.wasm", "virla_web_check.data"]
# The first frame's cover, (0.03, 0.02, 0.02) in 8 bits.
COVER = (8, 5, 5)
# A folder whose first package download is damaged.
DAMAGED = "damaged"

passed = 0
failed = 0


def check(ok, what):
    global passed, failed
    if ok:
        passed += 1
        print(f"[ OK ] {what}", flush=True)
    else:
        failed += 1
        print(f"[FAIL] {what}", flush=True)


def near(a, b, tolerance=3):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


# --- The server ---------------------------------------------------------------------------

class Gate:
    """How much of each package download the server lets through: all, or a share of it
    that the test moves on step by step."""

    def __init__(self):
        self.cond = threading.Condition()
        self.share = None  # None: everything
        self.closed = False

    def hold(self, share):
        with self.cond:
            self.share = share
            self.cond.notify_all()

    def release(self):
        self.hold(None)

    def close(self):
        with self.cond:
            self.closed = True
            self.cond.notify_all()

    def allowed(self, size, sent):
        """Blocks while the bytes sent reach the held share; how many may go now."""
        with self.cond:
            while not self.closed and self.share is not None and sent >= int(size * self.share):
                self.cond.wait()
            if self.closed:
                return 0
            return size - sent if self.share is None else int(size * self.share) - sent


class Site:
    def __init__(self, folder):
        self.folder = folder
        self.gate = Gate()
        self.lock = threading.Lock()
        self.requests = {}  # path -> count

    def count(self, path):
        with self.lock:
            return self.requests.get(path, 0)

    def seen(self, path):
        with self.lock:
            self.requests[path] = self.requests.get(path, 0) + 1
            return self.requests[path]


def make_handler(site):
    class Handler(http.server.SimpleHTTPRequestHandler):
        extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                          ".wasm": "application/wasm", ".js": "text/javascript",
                          ".data": "application/octet-stream", ".pck": "application/octet-stream"}

        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=site.folder, **kwargs)

        def log_message(self, *args):
            pass

        def do_GET(self):
            path = self.path.split("?", 1)[0]
            n = site.seen(path)
            folder, _, name = path.lstrip("/").rpartition("/")
            if folder not in ("", DAMAGED):
                self.send_error(404)
                return
            if name == "mundo.pck":
                self.send_pack(folder == DAMAGED and n == 1)
                return
            # Both folders serve the same build.
            self.path = "/" + name
            super().do_GET()

        def send_pack(self, damaged):
            with open(os.path.join(site.folder, "mundo.pck"), "rb") as f:
                body = bytearray(f.read())
            if damaged:
                body[len(body) // 2] ^= 0x5A
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            sent = 0
            try:
                while sent < len(body):
                    n = len(body) - sent if damaged else site.gate.allowed(len(body), sent)
                    if n <= 0:
                        return
                    self.wfile.write(body[sent:sent + n])
                    self.wfile.flush()
                    sent += n
            except (BrokenPipeError, ConnectionResetError):
                pass

    return Handler


def serve(site):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), make_handler(site))
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


# --- The browser --------------------------------------------------------------------------

def chromium():
    return shutil.which("chromium") or (os.path.exists("/usr/bin/chromium") and "/usr/bin/chromium")


def start_browser(profile, size="1280,720"):
    args = [chromium(), "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
            "--remote-debugging-port=0", f"--user-data-dir={profile}", "--no-first-run",
            "--no-default-browser-check", "--disable-dev-shm-usage", f"--window-size={size}", "about:blank"]
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")
    proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    port_file = os.path.join(profile, "DevToolsActivePort")
    deadline = time.monotonic() + PATIENCE
    while not os.path.exists(port_file) or not open(port_file).read().strip():
        if proc.poll() is not None or time.monotonic() > deadline:
            raise RuntimeError("chromium did not start its DevTools endpoint")
        time.sleep(0.1)
    port = int(open(port_file).read().split()[0])
    targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list"))
    page = next(t for t in targets if t["type"] == "page")
    cdp = Cdp(page["webSocketDebuggerUrl"])
    cdp.call("Page.enable")
    cdp.call("Runtime.enable")
    return proc, cdp


def stop_browser(proc):
    if not proc:
        return
    proc.terminate()
    try:
        proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        proc.kill()


class Page:
    """One browser tab: the program's report, its console lines and screenshots."""

    def __init__(self, cdp):
        self.cdp = cdp
        self.lines = []
        self.png = b""

    def evaluate(self, expression):
        return self.cdp.evaluate(expression)

    def console(self):
        """Every console line the page printed so far (all navigations)."""
        for e in self.cdp.events:
            if e.get("method") == "Runtime.consoleAPICalled":
                self.lines.append(" ".join(str(a.get("value", a.get("description", ""))) for a in e["params"]["args"]))
        self.cdp.events.clear()
        return self.lines

    def said(self, part):
        return sum(1 for line in self.console() if part in line)

    def report(self):
        return json.loads(self.evaluate("document.getElementById('report').textContent") or "{}")

    def errors(self):
        return self.evaluate("window.virlaReport ? window.virlaReport.errors : []") or []

    def frames(self):
        return self.evaluate("window.virlaReport ? window.virlaReport.frames : 0") or 0

    def wait_for(self, condition, what):
        """Polls until condition() is truthy; its value, or None when the page never got there
        (or stopped with a script error or an abort)."""
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            try:
                value = condition()
                errors = None if value else self.errors()
            except RuntimeError as e:
                # A page in the middle of a reload has no context to evaluate in yet.
                if "navigated or closed" not in str(e) and "context" not in str(e):
                    raise
                time.sleep(0.2)
                continue
            if value:
                return value
            if errors:
                print(f"       stopped waiting for {what}: {errors}")
                return None
            time.sleep(0.2)
        print(f"       gave up waiting for {what}")
        return None

    def wait_frames(self, n, what):
        """Waits until the program drew n more frames."""
        start = self.frames()
        return self.wait_for(lambda: self.frames() >= start + n, what)

    def open(self, url):
        self.evaluate("window.virlaBeforeReload = true")
        self.cdp.call("Page.navigate", url=url)
        return self.wait_for(lambda: self.evaluate(
            "(function(){var r=window.virlaReport;return window.virlaBeforeReload===undefined&&r&&"
            "r.firstFrameMs!==null&&r.store!=='loading'?r:null})()"), "the first frame of " + url)

    def picture(self):
        self.png = base64.b64decode(self.cdp.call("Page.captureScreenshot", format="png")["data"])
        return Picture.from_png(self.png)

    def save(self, path):
        """Keeps the last picture taken, for a person to look at."""
        with open(path, "wb") as f:
            f.write(self.png)

    def press(self, key, code, keycode):
        for kind in ("keyDown", "keyUp"):
            self.cdp.call("Input.dispatchKeyEvent", type=kind, key=key, code=code,
                          windowsVirtualKeyCode=keycode, nativeVirtualKeyCode=keycode)

    def download(self):
        return self.evaluate("window.virlaMundo ? {done: window.virlaMundo.done, state: window.virlaMundo.state} : null")

    def stored(self):
        return self.evaluate(
            f"(function(){{try{{var p='{DATA_DIR}/mundo.pck';"
            "return {size: FS.stat(p).size, md5: FS.readFile(p + '.md5', {encoding: 'utf8'})};}"
            "catch(e){return {error: String(e)};}})()")

    def write_store(self, files):
        """Writes files under the per-user data folder and waits until the store holds them."""
        before = self.evaluate("window.virlaReport.syncs")
        for name, text in files.items():
            folder = os.path.dirname(f"{DATA_DIR}/{name}")
            self.evaluate(f"FS.mkdirTree({json.dumps(folder)}); "
                          f"FS.writeFile({json.dumps(DATA_DIR + '/' + name)}, {json.dumps(text)}); true")
        return self.wait_for(lambda: self.evaluate(
            f"window.virlaReport.syncs > {before} && !window.virlaReport.pending"), "the file store to be written")


# --- What the pictures show ---------------------------------------------------------------

def flame(p):
    return p[0] >= 200 and p[2] <= 30 and p[1] <= 175


def check_first_frame(r, first_start, earlier=None):
    """The first frame is the opaque fade cover; across its middle the language picker's panel
    on a first start, else the loading line."""
    probes = r.get("probes") or []
    line = r.get("lineProbes") or []
    check(len(probes) > 0 and len(line) > 0, "pixel probes were taken from the first frame")
    check(all(p["rgba"][3] == 255 for p in probes + line), "the first frame covers the canvas (opaque at every probe)")
    edges = [p for p in probes if p["at"] != [0.5, 0.5]]
    check(all(near(p["rgba"], COVER) for p in edges),
          f"the first frame is the near-black cover at its edges ({[p['rgba'][:3] for p in edges]})")
    lit = [p for p in line if sum(p["rgba"][:3]) > 400 and p["rgba"][0] >= p["rgba"][2]]
    dark = [p for p in line if near(p["rgba"], COVER, 40)]
    if first_start:
        check(len(lit) >= 0.6 * len(line),
              f"on a first start the language picker's light panel stands in the middle ({len(lit)} of {len(line)} probes)")
    else:
        check(len(lit) >= 3 and len(dark) >= 0.4 * len(line),
              f"the loading line's light letters stand across the middle of the cover ({len(lit)} lit, {len(dark)} dark "
              f"of {len(line)} probes)")
    if earlier:
        check([p["rgba"] for p in probes + line] == [p["rgba"] for p in earlier.get("probes", []) + earlier.get("lineProbes", [])],
              "the first frame is the same picture on every later visit")


def menu_settled(p):
    """The select screen has faded in: the notebook at the right is bright parchment."""
    r, g, b = p.mean(0.73, 0.7, 0.9, 0.8)
    return min(r, g, b) > 170 and r > b + 15


def check_menu(p):
    """The campfire clearing at dusk with the notebook beside it."""
    # Right of the seat at the left of the fire: the kitten's orange fur is flame-coloured too.
    fire = [(x, y) for y in range(p.height) for x in range(int(p.width * 0.24), int(p.width * 0.7)) if flame(p.rgb[y][x])]
    inside = [(x, y) for x, y in fire if 0.26 * p.width <= x <= 0.40 * p.width and 0.40 * p.height <= y <= 0.66 * p.height]
    check(len(fire) >= 150 and len(inside) >= 0.9 * len(fire),
          f"the campfire burns left of the middle, in front of the seats ({len(inside)} of {len(fire)} flame pixels there)")
    r, g, b = p.mean(0.3, 0.2, 0.65, 0.3)
    check(r > b + 40 and r > 150, f"the dusk haze between the trees glows warm ({r:.0f}, {g:.0f}, {b:.0f})")
    r, g, b = p.mean(0.0, 0.8, 0.6, 1.0)
    check(g > r + 15 and g > b + 40, f"the clearing's grass is green ({r:.0f}, {g:.0f}, {b:.0f})")
    r, g, b = p.mean(0.73, 0.7, 0.9, 0.8)
    check(min(r, g, b) > 170 and r > b + 15, f"the notebook stands at the right in parchment ({r:.0f}, {g:.0f}, {b:.0f})")


# Where the loading line is written over the cover.
LOADING_LINE = (0.3, 0.45, 0.7, 0.55)


def covered(p):
    return near(p.rgb[2][2], COVER) and near(p.rgb[-3][-3], COVER) and near(p.rgb[2][-3], COVER)


def steady_cover(page):
    """The entering cover once its loading line stays the same over 20 frames: past the fade,
    and longer than the 0.1 s pause before the line shows the download (20 frames take more
    than that at any browser frame rate), so the line shows the download."""
    a = page.picture()
    if not covered(a) or not page.wait_frames(20, "frames over the cover"):
        return None
    b = page.picture()
    return b if covered(b) and a.difference(b, *LOADING_LINE) == 0 else None


def world_drawn(p):
    red = p.share(0.2, 0.75, 0.36, 1.0, lambda c: c[0] > 150 and c[1] < 90 and c[2] < 90)
    blue = p.share(0.64, 0.75, 0.8, 1.0, lambda c: c[2] > 150 and c[0] < 100)
    return (red, blue) if red > 0.1 and blue > 0.1 else None


def enter_world(page, name):
    """Presses Enter until the menu loads the selected slot (a press during the intro only skips
    it); 15 frames for each press to show."""
    said = f"[save] ranura 1: {name}"
    deadline = time.monotonic() + PATIENCE
    for _ in range(10):
        page.press("Enter", "Enter", 13)
        before = page.frames()
        while page.frames() < before + 15 and time.monotonic() < deadline:
            if page.said(said):
                return True
            if page.errors():
                return False
            time.sleep(0.2)
    return page.said(said) > 0


# --- The runs -----------------------------------------------------------------------------

def game_first_start(site, base, build, pack, results):
    profile = tempfile.mkdtemp(prefix="virla-web-game-")
    proc = None
    size = len(pack)
    try:
        proc, cdp = start_browser(profile)
        page = Page(cdp)
        site.gate.hold(0.25)
        r = page.open(base + "index.html")
        check(bool(r), "the page starts the program and a frame is drawn")
        r = page.report()
        results["first_frame_ms"] = r.get("firstFrameMs")
        print(f"       first frame after {r.get('firstFrameMs')} ms of page time; errors: {r.get('errors')}")
        check(r.get("errors") == [], "no script errors or aborts")
        check(cdp.evaluate("typeof Module.ctx === 'object' && Module.ctx instanceof WebGL2RenderingContext") is True,
              "the program draws through WebGL 2")
        check_first_frame(r, first_start=True)
        scene = page.wait_for(lambda: page.evaluate("window.virlaReport.sceneFrameMs"), "the clearing behind the cover")
        results["scene_frame_ms"] = scene
        print(f"       the clearing shows through the cover after {scene} ms, frame {page.report().get('sceneFrame')}")

        # The package, held by the server at a quarter and then three quarters: the page's
        # download reports each step while the program keeps drawing.
        steps = []
        for share in (0.25, 0.75):
            site.gate.hold(share)
            want = int(size * share)
            d = page.wait_for(lambda: (lambda d: d if d and d["done"] == want else None)(page.download()),
                              f"{want} bytes of the package")
            steps.append(d)
            check(bool(d) and d["state"] == "bajando" and bool(page.wait_frames(3, "frames during the download")),
                  f"the download reports {want} of {size} bytes while the menu keeps drawing")
        check(page.said("[mundo] listo") == 0, "the world is not mounted before the package is complete")
        site.gate.release()
        done = page.wait_for(lambda: page.said("[mundo] listo"), "the package to be mounted")
        check(bool(done) and page.download() == {"done": size, "state": "listo"},
              f"the whole package arrived ({size} bytes), passed its md5 and was mounted")
        check(site.count("/mundo.pck") == 1 and site.count("/mundo.txt") == 1, "one info file and one package were fetched")
        stored = page.stored()
        check(stored.get("size") == size and stored.get("md5") == hashlib.md5(pack).hexdigest(),
              f"the package and its md5 are kept in the file store ({stored})")

        # A saved kitten and a chosen language for the next visits.
        with open(os.path.join(HERE, "slot_1.json")) as f:
            slot = f.read()
        check(bool(page.write_store({"saves/slot_1.json": slot, "settings.cfg": '[game]\nlanguage="es"\n'})),
              "a saved character and the language are written to the file store")

        # The next visit mounts the stored package without downloading it.
        again = page.open(base + "index.html")
        check(bool(again), "the page starts again after a reload")
        results["later_first_frame"] = page.report()
        check_first_frame(results["later_first_frame"], first_start=False)
        mounted = page.wait_for(lambda: page.said("[mundo] listo") >= 2, "the stored package to be mounted")
        check(bool(mounted) and site.count("/mundo.pck") == 1 and site.count("/mundo.txt") == 2
              and page.download() is None, "a later visit mounts the stored package: mundo.txt asked again, no download")

        # The menu: the clearing at dusk, the fire at its place, the notebook beside it.
        menu = page.wait_for(lambda: (lambda p: p if menu_settled(p) else None)(page.picture()), "the select screen")
        if menu:
            page.save(os.path.join(build, "web_menu.png"))
            check_menu(menu)
        check(page.said("[menu] Mishi en la ranura 1") == 1, "the saved kitten takes its seat at the fire")

        # Enter takes the kitten into the world: its HUD with the red and blue orbs.
        check(enter_world(page, "Mishi"), "Enter loads the selected slot")
        world = page.wait_for(lambda: world_drawn(page.picture()), "the world with its HUD")
        if world:
            page.save(os.path.join(build, "web_world.png"))
        check(bool(world), f"the world is drawn with the HUD's orbs (red {world and round(world[0], 2)}, "
                           f"blue {world and round(world[1], 2)} of their boxes)")
        check(page.said("[ui] HUD listo") >= 1, "the world scene built its HUD")
        check(not [l for l in page.console() if "shader" in l.lower()], "no shader went missing in the menu or the world")
        check(page.errors() == [], f"no script errors or aborts in the menu or the world ({page.errors()})")
    finally:
        site.gate.release()
        stop_browser(proc)
        shutil.rmtree(profile, ignore_errors=True)


def game_damaged_pack(site, base, build, pack, results):
    profile = tempfile.mkdtemp(prefix="virla-web-damaged-")
    proc = None
    size = len(pack)
    where = f"/{DAMAGED}/mundo.pck"
    try:
        proc, cdp = start_browser(profile)
        page = Page(cdp)
        site.gate.hold(0.5)
        check(bool(page.open(base + DAMAGED + "/index.html")), "the page starts from a second folder")
        refused = page.wait_for(lambda: page.said("[mundo] no llegó (llegó distinto); otra vez (1)"),
                                "the damaged package to be refused")
        check(bool(refused), "the damaged package is refused by its md5")
        again = page.wait_for(lambda: (lambda d: d if d and d["done"] == size // 2 else None)(page.download()),
                              "the package to be fetched again")
        check(bool(again) and site.count(where) == 2 and page.said("[mundo] listo") == 0,
              "the package is fetched again and nothing was mounted")
        with open(os.path.join(HERE, "slot_1.json")) as f:
            slot = f.read()
        check(bool(page.write_store({"saves/slot_1.json": slot, "settings.cfg": '[game]\nlanguage="es"\n'})),
              "a saved character is written to the file store")

        # The next visit: the stored copy is the damaged one, so the package comes again; the
        # kitten enters while it is downloading, and the menu shows how far it got.
        check(bool(page.open(base + DAMAGED + "/index.html")), "the page starts again after a reload")
        check_first_frame(page.report(), first_start=False, earlier=results.get("later_first_frame"))
        page.wait_for(lambda: (lambda d: d if d and d["done"] == size // 2 else None)(page.download()),
                      "the third download to reach its half")
        check(site.count(where) == 3, "a stored package that does not match mundo.txt is fetched again")
        check(enter_world(page, "Mishi"), "Enter loads the selected slot while the package downloads")
        half = page.wait_for(lambda: steady_cover(page), "the cover with the progress line")
        page.save(os.path.join(build, "web_download.png"))
        site.gate.hold(0.9)
        page.wait_for(lambda: (lambda d: d if d and d["done"] == int(size * 0.9) else None)(page.download()),
                      "90 % of the package")
        # The page draws the new figure when its frame comes round: wait for the line to move on.
        later = page.wait_for(
            lambda: (lambda c: c if c and half and half.difference(c, *LOADING_LINE) > 0.002 else None)(steady_cover(page)),
            "the progress line to move on")
        lit = half.share(*LOADING_LINE, lambda c: sum(c) > 400) if half else 0
        check(bool(half and later) and lit > 0.01,
              f"the menu waits behind its cover and its loading line follows the download ({lit:.3f} of the line lit)")
        check(page.said("[ui] HUD listo") == 0, "the world waits for the package")
        site.gate.release()
        check(bool(page.wait_for(lambda: page.said("[mundo] listo"), "the package")), "the package arrives, passes its md5 and is mounted")
        world = page.wait_for(lambda: world_drawn(page.picture()), "the world with its HUD")
        check(bool(world), "the world then loads and draws its HUD")
        check(page.errors() == [], f"no script errors or aborts ({page.errors()})")
    finally:
        site.gate.release()
        stop_browser(proc)
        shutil.rmtree(profile, ignore_errors=True)


CHECK_READY = "(function(){var r=window.virlaReport;return r&&r.check&&r.store!=='loading'?r.check:null})()"


def check_program(base):
    """The check program in a fresh profile: first start, then a reload of the same profile."""
    profile = tempfile.mkdtemp(prefix="virla-web-check-")
    proc = None
    try:
        # A window larger than the web pixel budget.
        proc, cdp = start_browser(profile, size="1700,1150")
        page = Page(cdp)
        cdp.call("Page.navigate", url=base + "index.html?program=virla_web_check")
        c = page.wait_for(lambda: cdp.evaluate(
            "(function(){var r=window.virlaReport;return r&&r.check&&r.check.picker_frames>=2?r.check:null})()"),
            "the language picker to be drawn")
        check(bool(c), "the check program runs and draws the language picker")
        c = c or {}
        print(f"       check: {json.dumps({k: v for k, v in c.items() if k != 'slot_1'})}")
        check(c.get("web_build") is True, "the program runs its web branches")
        check(c.get("first_start") is True and c.get("chosen") is False, "a first start: no language was chosen")
        check(c.get("made_character") is True and c.get("slot_1", "").find('"Mishi"') >= 0,
              "a character was written to slot 1")
        stamp = c.get("sync_stamp", "")
        check(c.get("slot_2_exists") is False and stamp.replace(".", "", 1).isdigit() and float(stamp) > 0,
              "deleting a slot stamps \".sync\" with a time")
        w, h = (c.get("window") or [0, 0])
        sx, sy = (c.get("size_3d") or [0, 0])
        budget = c.get("web_budget", 0)
        check(w * h > budget and 0 < sx * sy <= budget * 1.01 and sx * sy >= budget * 0.9,
              f"the 3D view keeps to the web pixel budget ({sx}x{sy} of a {w}x{h} window)")
        check(abs(c.get("renderer_scale", 0) - c.get("scale", -1)) < 1e-6 and c.get("desktop_scale", 0) > c.get("scale", 1),
              "the renderer draws at the web scale, below the desktop one")

        # A photo of the party taken in the web build arrives through the page as a download.
        cdp.evaluate("window.virlaDownloads = []; Module.onDownload = function(n, t, d) {"
                     "window.virlaDownloads.push({name: n, type: t, size: d.length, head: Array.from(d.slice(0, 8))}); }; true")
        cdp.evaluate("Module.ccall('virla_check_photo', null, [], [])")
        shot = page.wait_for(lambda: cdp.evaluate(
            "(function(){var c=window.virlaReport.check;return c&&c.photo_done?c:null})()"), "the photo")
        got = cdp.evaluate("window.virlaDownloads") or []
        name = (shot or {}).get("photo", "")
        pw, ph = ((shot or {}).get("photo_size") or [0, 0])
        check(bool(shot) and pw > 0 and ph > 0, f"the photo captures the drawn view ({pw}x{ph})")
        check(len(got) == 1 and got[0]["name"] == name and got[0]["type"] == "image/png"
              and re.fullmatch(r"cumple_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.png", name) is not None
              and got[0]["head"] == [137, 80, 78, 71, 13, 10, 26, 10] and got[0]["size"] > 1000,
              f"the photo arrives as a PNG download named like cumple_YYYY-MM-DD_HH-MM-SS.png ({got and got[0]})")
        check(page.said(f"[cumple] foto bajada: {name}") >= 1, "the photo's download is logged with its name")

        # The picker's picture, then the scene without it after a choice.
        cdp.evaluate("window.virlaProbeNext = true")
        with_picker = page.wait_for(lambda: cdp.evaluate("window.virlaReport.lastProbes || null"), "probes of the picker")
        syncs_before = cdp.evaluate("window.virlaReport.syncs")
        cdp.evaluate("delete window.virlaReport.lastProbes; Module.ccall('virla_check_choose', null, ['string'], ['en'])")
        chosen = page.wait_for(lambda: cdp.evaluate(
            "(function(){var c=window.virlaReport.check;return c&&c.chosen&&c.frames>0?c:null})()"), "the language choice")
        check(bool(chosen) and chosen.get("language") == "en", "choosing English in the picker sets the language")
        cdp.evaluate("window.virlaProbeNext = true")
        without = page.wait_for(lambda: cdp.evaluate("window.virlaReport.lastProbes || null"), "probes after the choice")
        changed = [a["at"] for a, b in zip(with_picker or [], without or []) if a["rgba"] != b["rgba"]]
        check(bool(with_picker) and bool(without) and len(changed) > 0,
              f"the picker is drawn over the scene (probes that changed when it closed: {changed})")

        saved = page.wait_for(lambda: cdp.evaluate(f"window.virlaReport.syncs > {syncs_before} && !window.virlaReport.pending"),
                              "the file store to be written after the choice")
        check(bool(saved), "the check program's files are written to the file store")
        first_slot = c.get("slot_1")
        page.evaluate("window.virlaBeforeReload = true")
        cdp.call("Page.reload", ignoreCache=True)
        page.wait_for(lambda: cdp.evaluate("window.virlaBeforeReload === undefined && !!window.virlaReport"), "the reloaded page")
        again = page.wait_for(lambda: cdp.evaluate(
            "(function(){var r=window.virlaReport;return r&&r.check&&r.check.frames>=2?r.check:null})()"),
            "the check program after a reload")
        again = again or {}
        check(again.get("first_start") is False and again.get("chosen") is True and again.get("language") == "en",
              "after a reload the chosen language is kept and the picker stays closed")
        check(again.get("picker_frames") == 0, "no language picker after a reload")
        check(again.get("made_character") is False and again.get("slot_1") == first_slot,
              "the character created before the reload is still in slot 1")
        check(again.get("sync_stamp") == stamp, "the \".sync\" stamp is kept in the file store")
    finally:
        stop_browser(proc)
        shutil.rmtree(profile, ignore_errors=True)


def sizes(build):
    raw = zipped = 0
    for name in DOWNLOAD:
        with open(os.path.join(build, name), "rb") as f:
            data = f.read()
        raw += len(data)
        zipped += len(gzip.compress(data, 6))
    with open(os.path.join(build, "mundo.pck"), "rb") as f:
        pack = f.read()
    return raw, zipped, len(pack), len(gzip.compress(pack, 6))


def main(build):
    missing = [n for n in NEEDED if not os.path.exists(os.path.join(build, n))]
    if missing:
        print(f"[FAIL] the web build in {build} lacks {', '.join(missing)} (make web)")
        return 1
    if not chromium():
        print("[FAIL] no chromium to run the web build in (Debian package chromium)")
        return 1
    with open(os.path.join(build, "mundo.pck"), "rb") as f:
        pack = f.read()
    with open(os.path.join(build, "mundo.txt")) as f:
        info = f.read().split()
    check(info == [str(len(pack)), hashlib.md5(pack).hexdigest()], "mundo.txt gives the package's size and md5")

    site = Site(build)
    server = serve(site)
    base = f"http://127.0.0.1:{server.server_address[1]}/"
    results = {}
    try:
        for name, run in (("the first start", lambda: game_first_start(site, base, build, pack, results)),
                          ("the damaged package", lambda: game_damaged_pack(site, base, build, pack, results)),
                          ("the check program", lambda: check_program(base))):
            try:
                run()
            except Exception:  # a broken run fails and the others still run
                traceback.print_exc()
                check(False, f"{name} ran to its end")
    finally:
        site.gate.close()
        server.shutdown()
    raw, zipped, pack_raw, pack_zipped = sizes(build)
    print(f"       download before the first frame (page, script, wasm, data): {raw / 1e6:.2f} MB, "
          f"{zipped / 1e6:.2f} MB gzipped; the world package {pack_raw / 1e3:.0f} kB, {pack_zipped / 1e3:.0f} kB gzipped")
    print(f"       first drawn frame after {results.get('first_frame_ms')} ms of page time, "
          f"the clearing after {results.get('scene_frame_ms')} ms")
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    # A stopped run still ends its browsers (the finally blocks).
    import signal
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(2))
    sys.exit(main(os.path.abspath(sys.argv[1])))
