"""The web build in headless Chromium, driven through the DevTools protocol.

Serves the build folder on 127.0.0.1, opens the page in a fresh browser profile, waits for
markers the page writes into the DOM (#report), checks them, reloads the page in the same
profile and checks that what the program stored is still there."""
import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Cdp  # noqa: E402

DATA_DIR = "/home/web_user/.local/share/virla"
# Generous bound for one wait (software WebGL on a loaded machine); a pass never waits it out.
PATIENCE = 300.0

passed = 0
failed = 0


def check(ok, what):
    global passed, failed
    if ok:
        passed += 1
        print(f"[ OK ] {what}")
    else:
        failed += 1
        print(f"[FAIL] {what}")


class Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream"}

    def log_message(self, *args):
        pass


def serve(folder):
    handler = functools.partial(Quiet, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def start_browser(profile, size="1280,720"):
    exe = shutil.which("chromium") or "/usr/bin/chromium"
    args = [exe, "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
            "--remote-debugging-port=0", f"--user-data-dir={profile}", "--no-first-run",
            "--no-default-browser-check", f"--window-size={size}", "about:blank"]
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
    return proc, Cdp(page["webSocketDebuggerUrl"])


def wait_for(cdp, expression, what):
    """Polls a page expression until it is truthy; its value, or None when the page never got there."""
    deadline = time.monotonic() + PATIENCE
    while time.monotonic() < deadline:
        value = cdp.evaluate(expression)
        if value:
            return value
        time.sleep(0.25)
    print(f"       gave up waiting for {what}")
    return None


def reload(cdp):
    """Reloads the page and waits for the new document (the old one's marker is gone)."""
    cdp.evaluate("window.virlaBeforeReload = true")
    cdp.call("Page.reload", ignoreCache=True)
    wait_for(cdp, "window.virlaBeforeReload === undefined && !!window.virlaReport", "the reloaded page")


def report(cdp):
    return json.loads(cdp.evaluate("document.getElementById('report').textContent") or "{}")


def store_files(cdp):
    return cdp.evaluate(
        f"(function(){{try{{var d='{DATA_DIR}';var out={{}};"
        "FS.readdir(d).forEach(function(n){if(n!=='.'&&n!=='..'){var s=FS.stat(d+'/'+n);"
        "out[n]=FS.isDir(s.mode)?'<dir>':FS.readFile(d+'/'+n,{encoding:'utf8'});}});return out;}"
        "catch(e){return {error:String(e)};}})()")


def main(build):
    if not os.path.exists(os.path.join(build, "virla.wasm")):
        print(f"no web build in {build} (make web)")
        return 1
    server = serve(build)
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    profile = tempfile.mkdtemp(prefix="virla-web-profile-")
    proc = None
    try:
        proc, cdp = start_browser(profile)
        cdp.call("Page.enable")
        cdp.call("Runtime.enable")
        cdp.call("Page.navigate", url=url)

        # First start, fresh profile.
        first = wait_for(cdp, "(function(){var r=window.virlaReport;return r&&r.firstFrameMs!==null&&r.store!=='loading'})()",
                         "the first frame")
        check(bool(first), "the page starts the program and a frame is drawn")
        r = report(cdp)
        print(f"       first frame after {r.get('firstFrameMs')} ms of page time; errors: {r.get('errors')}")
        check(r.get("errors") == [], "no script errors or aborts")
        check(cdp.evaluate("typeof Module.ctx === 'object' && Module.ctx instanceof WebGL2RenderingContext") is True,
              "the program draws through WebGL 2")
        results = run_checks(cdp, r, first_start=True)

        # The same profile after a reload.
        reload(cdp)
        again = wait_for(cdp, "(function(){var r=window.virlaReport;return r&&r.firstFrameMs!==null&&r.store!=='loading'})()",
                         "the first frame after the reload")
        check(bool(again), "the page starts again after a reload")
        run_checks(cdp, report(cdp), first_start=False, earlier=results)
        proc.terminate()
        proc.wait(timeout=30)
        proc = None
        check_program(url)
    finally:
        if proc:
            proc.terminate()
            try:
                proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                proc.kill()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


def run_checks(cdp, r, first_start, earlier=None):
    """The first scene's first frame: drawn over the whole canvas (every probe opaque); the
    same picture after a reload."""
    probes = r.get("probes") or []
    check(len(probes) > 0, "pixel probes were taken from the first frame")
    check(all(p["rgba"][3] == 255 for p in probes), "the first frame covers the canvas (opaque at every probe)")
    if earlier:
        check([p["rgba"] for p in probes] == [p["rgba"] for p in earlier["probes"]],
              "the first frame after a reload is the same picture")
    return {"probes": probes}


CHECK_READY = "(function(){var r=window.virlaReport;return r&&r.check&&r.store!=='loading'?r.check:null})()"


def check_program(build_url):
    """The check program in a fresh profile: first start, then a reload of the same profile."""
    profile = tempfile.mkdtemp(prefix="virla-web-check-")
    proc = None
    try:
        # A window larger than the web pixel budget.
        proc, cdp = start_browser(profile, size="1700,1150")
        cdp.call("Page.enable")
        cdp.call("Page.navigate", url=build_url + "?program=virla_web_check")
        c = wait_for(cdp, "(function(){var r=window.virlaReport;return r&&r.check&&r.check.picker_frames>=2?r.check:null})()",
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

        # The picker's picture, then the scene without it after a choice.
        cdp.evaluate("window.virlaProbeNext = true")
        with_picker = wait_for(cdp, "window.virlaReport.lastProbes || null", "probes of the picker")
        syncs_before = cdp.evaluate("window.virlaReport.syncs")
        cdp.evaluate("delete window.virlaReport.lastProbes; Module.ccall('virla_check_choose', null, ['string'], ['en'])")
        chosen = wait_for(cdp, "(function(){var c=window.virlaReport.check;return c&&c.chosen&&c.frames>0?c:null})()",
                          "the language choice")
        check(bool(chosen) and chosen.get("language") == "en", "choosing English in the picker sets the language")
        cdp.evaluate("window.virlaProbeNext = true")
        without = wait_for(cdp, "window.virlaReport.lastProbes || null", "probes after the choice")
        changed = [a["at"] for a, b in zip(with_picker or [], without or []) if a["rgba"] != b["rgba"]]
        check(bool(with_picker) and bool(without) and len(changed) > 0,
              f"the picker is drawn over the scene (probes that changed when it closed: {changed})")

        saved = wait_for(cdp, f"window.virlaReport.syncs > {syncs_before} && !window.virlaReport.pending",
                         "the file store to be written after the choice")
        check(bool(saved), "the check program's files are written to the file store")
        first_slot = c.get("slot_1")
        reload(cdp)
        again = wait_for(cdp, "(function(){var r=window.virlaReport;return r&&r.check&&r.check.frames>=2?r.check:null})()",
                         "the check program after a reload")
        again = again or {}
        check(again.get("first_start") is False and again.get("chosen") is True and again.get("language") == "en",
              "after a reload the chosen language is kept and the picker stays closed")
        check(again.get("picker_frames") == 0, "no language picker after a reload")
        check(again.get("made_character") is False and again.get("slot_1") == first_slot,
              "the character created before the reload is still in slot 1")
        check(again.get("sync_stamp") == stamp, "the \".sync\" stamp is kept in the file store")
    finally:
        if proc:
            proc.terminate()
            try:
                proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                proc.kill()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    # A stopped run still ends its browser (the finally blocks).
    import signal
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(2))
    sys.exit(main(os.path.abspath(sys.argv[1])))
