// The page around the web build: the program's arguments, the file store (IDBFS) at the
// per-user data folder, loaded back before the program starts and written out after each
// change, the loading progress, the engine object the world package is stored through, and
// a small report in the DOM (#report) that tests read.
'use strict';
(function () {
  var DATA_DIR = '/home/web_user/.local/share/virla';
  var params = new URLSearchParams(location.search);
  var started = performance.now();
  var report = { frames: 0, firstFrameMs: null, probes: null, lineProbes: null, sceneFrameMs: null, sceneFrame: null,
                 store: 'loading', syncs: 0, errors: [] };
  var reportEl = document.getElementById('report');
  var statusEl = document.getElementById('status');
  var progressEl = document.getElementById('progress');

  function publish() { reportEl.textContent = JSON.stringify(report); }

  // Pixels of the current frame at fractions of the drawing size, as [r, g, b, a].
  function probe(points) {
    var gl = Module.ctx;
    if (!gl) return null;
    var w = gl.drawingBufferWidth, h = gl.drawingBufferHeight, px = new Uint8Array(4), out = [];
    points.forEach(function (p) {
      var x = Math.min(w - 1, Math.floor(p[0] * w)), y = Math.min(h - 1, Math.floor((1 - p[1]) * h));
      gl.readPixels(x, y, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px);
      out.push({ at: p, rgba: Array.from(px) });
    });
    return out;
  }
  var PROBES = [[0.5, 0.5], [0.05, 0.05], [0.95, 0.05], [0.05, 0.95], [0.95, 0.95], [0.5, 0.2], [0.5, 0.8]];
  // Two rows across the middle of the picture, through the first frame's loading line (its
  // one or two lines).
  var LINE = [];
  for (var i = 0; i <= 60; i++) LINE.push([0.35 + i * 0.005, 0.485], [0.35 + i * 0.005, 0.52]);
  function sameColor(a, b) { return a.every(function (v, k) { return Math.abs(v - b[k]) <= 8; }); }

  // Writing the store back is queued: one pass at a time, another after it when files changed
  // meanwhile. A pass starts after the program's current call, so a file written to a temporary
  // name and then moved over its target is seen once moved. A pass that fails while files
  // changed under it (one went away before it was read) is simply run again.
  var syncing = false, again = false, queued = false;
  function flush() {
    report.pending = true;
    if (syncing) { again = true; return; }
    if (queued) return;
    queued = true;
    setTimeout(function () {
      queued = false;
      syncing = true;
      FS.syncfs(false, function (err) {
        syncing = false;
        if (err && !again) report.errors.push('syncfs: ' + err);
        else if (!err) report.syncs++;
        report.store = 'saved';
        if (again) { again = false; flush(); } else { report.pending = false; }
        publish();
      });
    }, 0);
  }
  function underData(path) { return typeof path === 'string' && path.indexOf(DATA_DIR) === 0; }

  var args = ['root=/game'];
  params.getAll('arg').forEach(function (a) { args.push(a); });

  window.Module = {
    canvas: document.getElementById('canvas'),
    arguments: args,
    print: function (t) { console.log(t); },
    printErr: function (t) { console.warn(t); },
    setStatus: function (t) {
      var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(t || '');
      if (m) { progressEl.value = Number(m[1]) / Number(m[2]); }
      statusEl.textContent = (t || '').replace(/\(.*\)/, '') || 'Cargando…';
    },
    preRun: [function () {
      FS.mkdirTree(DATA_DIR);
      FS.mount(IDBFS, {}, DATA_DIR);
      addRunDependency('virla-store');
      FS.syncfs(true, function (err) {
        if (err) report.errors.push('load store: ' + err);
        report.store = 'loaded';
        // Every change under the data folder (a written file closed, a rename, a removal,
        // a new folder) writes the store out.
        var wrap = function (name, paths) {
          var original = FS[name];
          FS[name] = function () {
            var result = original.apply(this, arguments);
            if (paths(arguments).some(underData)) flush();
            return result;
          };
        };
        wrap('close', function (a) { var st = a[0]; return st && (st.flags & 3) ? [st.path] : []; });
        wrap('rename', function (a) { return [a[0], a[1]]; });
        wrap('unlink', function (a) { return [a[0]]; });
        wrap('rmdir', function (a) { return [a[0]]; });
        wrap('mkdir', function (a) { return [a[0]]; });
        removeRunDependency('virla-store');
      });
    }],
    onRuntimeInitialized: function () { document.getElementById('loading').style.display = 'none'; },
    onFrame: function () {
      report.frames++;
      if (report.firstFrameMs === null) {
        report.firstFrameMs = Math.round(performance.now() - started);
        report.probes = probe(PROBES);
        report.lineProbes = probe(LINE);
        publish();
      } else if (report.sceneFrameMs === null && report.probes) {
        // The first frame in which the scene shows through the first frame's cover (a corner changed).
        var now = probe(PROBES.slice(1, 5));
        if (now && now.some(function (p, k) { return !sameColor(p.rgba, report.probes[k + 1].rgba); })) {
          report.sceneFrameMs = Math.round(performance.now() - started);
          report.sceneFrame = report.frames;
          publish();
        }
      } else if (report.frames % 30 === 0) {
        publish();
      }
      // A test asks for probes of the next frame by setting virlaProbeNext.
      if (window.virlaProbeNext) {
        window.virlaProbeNext = false;
        report.lastProbes = probe(PROBES);
        report.lastProbesFrame = report.frames;
        publish();
      }
      if (Module.virlaCheck !== undefined) report.check = JSON.parse(Module.virlaCheck);
    },
    onAbort: function (what) { report.errors.push('abort: ' + what); publish(); }
  };
  window.addEventListener('error', function (e) { report.errors.push(String(e.message)); publish(); });
  // The engine object the game's download script hands the world package to.
  window.virlaEngine = {
    copyToFS: function (path, bytes) {
      FS.mkdirTree(path.substring(0, path.lastIndexOf('/')));
      FS.writeFile(path, bytes);
    }
  };
  window.virlaReport = report;
  window.virlaPublish = publish;
  window.virlaProbe = probe;
  publish();

  // The program: virla.js, or another build of the same folder named by ?program=.
  var program = (params.get('program') || 'virla').replace(/[^a-z_]/g, '');
  var script = document.createElement('script');
  script.src = program + '.js';
  script.async = true;
  document.body.appendChild(script);
})();
