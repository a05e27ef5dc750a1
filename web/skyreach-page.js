// The page around the game: the persistent folder, the canvas's size, the loading bar, the
// safe area, full screen, the back button, pausing when hidden, sound on the first touch,
// offline play. The game itself is skyreach.js / skyreach.wasm (app/web/WebMain.cpp).
'use strict';
(function () {
  const params = new URLSearchParams(location.search);
  // Page-only parameters; every other one is a game option: ?seed=3 is --seed 3, ?quiet is
  // --quiet.
  const pageParams = new Set(['dpr', 'nosw']);
  // A phone's 3x screen would draw 9x the pixels of its layout size; 2x looks as sharp at arm's
  // length and keeps the frame inside the budget (docs/web.md has the measurement).
  const kPixelRatioCap = 2;
  const cap = Number(params.get('dpr')) > 0 ? Number(params.get('dpr')) : kPixelRatioCap;
  const persistFolder = '/persist';

  const canvas = document.getElementById('canvas');
  const loading = document.getElementById('loading');
  const statusText = document.getElementById('status');
  const fill = document.getElementById('fill');

  const args = [];
  for (const [key, value] of params) {
    if (pageParams.has(key)) continue;
    args.push('--' + key);
    if (value !== '') args.push(value);
  }

  const hook = {
    firstFrame: null, // a promise, resolved at the game's first frame on screen
    frames: 0,
    syncs: 0,
    stopped: null,
    command(line) { return Module.ccall('skyreach_command', 'string', ['string'], [line]); },
    persisted() { return persist.idle(); },
  };
  let resolveFirst;
  hook.firstFrame = new Promise((resolve) => { resolveFirst = resolve; });
  window.skyreach = hook;

  function ratio() { return Math.min(window.devicePixelRatio || 1, cap); }

  // The canvas's backing store follows its CSS size at the capped ratio; the game follows
  // the backing store (it reads it every frame).
  function fitCanvas() {
    const r = ratio();
    const w = Math.max(1, Math.round(canvas.clientWidth * r));
    const h = Math.max(1, Math.round(canvas.clientHeight * r));
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    if (Module.calledRun) {
      const s = getComputedStyle(document.getElementById('safe'));
      const px = (v) => Math.round(parseFloat(v) * r) || 0;
      Module._skyreach_safe_area(px(s.paddingLeft), px(s.paddingTop), px(s.paddingRight),
                                 px(s.paddingBottom));
    }
  }
  window.addEventListener('resize', fitCanvas);

  // IndexedDB behind the game's data folder. The folder is read from it before the game
  // starts (IDBFS); afterwards every file the game changed in a frame is written back at the
  // frame's end, in one transaction made and committed before the frame's call returns (one
  // for the frame however many commits it made), and again at once when the page is hidden
  // or closed. The entries are IDBFS's own, so the next visit reads them as it reads its own.
  const persist = {
    changed: new Set(),
    db: null,
    pending: 0,
    waiters: [],
    watch(path) {
      if (typeof path === 'string' && path.startsWith(persistFolder + '/')) this.changed.add(path);
    },
    open(done) {
      IDBFS.getDB(persistFolder, (err, db) => {
        if (err) console.warn('skyreach: IndexedDB cannot be opened; nothing is saved', err);
        this.db = db || null;
        done();
      });
    },
    sync() {
      if (!this.db || this.changed.size === 0) return;
      const paths = [...this.changed];
      this.changed.clear();
      let tx;
      try {
        tx = this.db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
      } catch (e) {
        console.warn('skyreach: the saved data could not be written to IndexedDB', e);
        return;
      }
      const store = tx.objectStore(IDBFS.DB_STORE_NAME);
      for (const path of paths) {
        let stat = null;
        try { stat = FS.stat(path); } catch (e) { stat = null; }
        if (stat === null) {
          store.delete(path);
        } else if (FS.isDir(stat.mode)) {
          store.put({ timestamp: stat.mtime, mode: stat.mode }, path);
        } else if (FS.isFile(stat.mode)) {
          store.put({ timestamp: stat.mtime, mode: stat.mode, contents: FS.readFile(path) }, path);
        }
      }
      this.pending++;
      const finished = () => {
        this.pending--;
        hook.syncs++;
        if (this.pending === 0) { const w = this.waiters; this.waiters = []; w.forEach((f) => f()); }
      };
      tx.oncomplete = finished;
      tx.onabort = tx.onerror = () => {
        console.warn('skyreach: the saved data could not be written to IndexedDB', tx.error);
        finished();
      };
      if (tx.commit) tx.commit();
    },
    idle() {
      this.sync();
      if (this.pending === 0) return Promise.resolve();
      return new Promise((resolve) => this.waiters.push(resolve));
    },
  };

  function setProgress(done, total) {
    fill.style.width = total > 0 ? Math.round(100 * done / total) + '%' : '0';
  }

  function stop(text) {
    loading.style.display = 'flex';
    loading.classList.add('failed');
    statusText.textContent = text;
  }

  var Module = {
    canvas,
    arguments: args,
    print: (t) => console.log(t),
    // The game's log goes to standard error; it is a log, not a page error.
    printErr: (t) => console.log(t),
    setStatus(text) {
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
      if (m) {
        setProgress(Number(m[1]), Number(m[2]));
        statusText.textContent = 'Loading ' + Math.round(Number(m[1]) / 1048576) + ' / ' +
            Math.round(Number(m[2]) / 1048576) + ' MB';
      }
    },
    preRun: [function () {
      FS.mkdir(persistFolder);
      FS.mount(IDBFS, {}, persistFolder);
      // Every change to the folder passes through one of these file-system calls.
      const watched = {
        write: (stream) => [stream.path], ftruncate: (fd) => [(FS.getStream(fd) || {}).path],
        truncate: (path) => [path], rename: (from, to) => [from, to], unlink: (path) => [path],
        rmdir: (path) => [path], mkdir: (path) => [path],
      };
      for (const name of Object.keys(watched)) {
        const call = FS[name];
        FS[name] = function (...a) {
          for (const p of watched[name](...a)) {
            persist.watch(typeof p === 'string' && !p.startsWith('/') ? FS.cwd() + '/' + p : p);
          }
          return call.apply(this, a);
        };
      }
      addRunDependency('persist');
      FS.syncfs(true, (err) => {
        if (err) console.warn('skyreach: no saved data could be read from IndexedDB', err);
        persist.open(() => removeRunDependency('persist'));
      });
    }],
    onRuntimeInitialized() {
      hook.runtimeReadyAt = performance.now();
      fitCanvas();
    },
    // Called in the animation frame that drew the game's first picture; the picture is
    // presented when that frame ends, so the moment is taken in the next animation frame
    // (bench/web-triangle.html takes its own the same way).
    onFirstFrame() {
      loading.style.display = 'none';
      requestAnimationFrame(() => {
        hook.firstFrameAt = performance.now();
        resolveFirst(hook.firstFrameAt);
      });
    },
    persistFrameEnd() {
      hook.frames++;
      persist.sync();
    },
    onGameStopped(text) {
      hook.stopped = text;
      stop('The game stopped: ' + text);
    },
    onAbort(what) {
      hook.stopped = String(what);
      console.error('skyreach: the game stopped', what);
      stop('The game stopped. Reload the page to play again.');
    },
  };
  window.Module = Module;
  fitCanvas();

  // Sound: browsers start audio suspended until the player touches or presses something.
  function resumeAudio() {
    const sdl = Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state === 'suspended') {
      sdl.audioContext.resume();
    }
  }

  // Full screen, where the browser allows it, on the first tap of a touch screen; landscape
  // where the browser can lock it.
  let askedFullscreen = false;
  function firstTap(e) {
    resumeAudio();
    if (askedFullscreen || e.pointerType !== 'touch') return;
    askedFullscreen = true;
    const el = document.documentElement;
    const request = el.requestFullscreen || el.webkitRequestFullscreen;
    if (request && !document.fullscreenElement) {
      Promise.resolve(request.call(el, { navigationUI: 'hide' }))
        .then(() => screen.orientation && screen.orientation.lock &&
                    screen.orientation.lock('landscape'))
        .catch(() => {});
    }
  }
  window.addEventListener('pointerdown', firstTap, { capture: true });
  window.addEventListener('touchend', resumeAudio, { capture: true });
  window.addEventListener('keydown', resumeAudio, { capture: true });

  // The browser's back is the phone's back: the page keeps one entry of its own on the
  // history, and going back from it goes to the game instead of away from the page.
  history.pushState({ skyreach: true }, '');
  window.addEventListener('popstate', () => {
    history.pushState({ skyreach: true }, '');
    if (Module.calledRun) Module._skyreach_back();
  });

  // Hidden: the game pauses as a phone app going to the background does, and whatever it
  // saved is written out now (the browser may close a hidden page without warning).
  document.addEventListener('visibilitychange', () => {
    if (Module.calledRun) Module._skyreach_visible(document.hidden ? 0 : 1);
    if (document.hidden) persist.sync();
  });
  window.addEventListener('pagehide', () => persist.sync());

  // After the first visit the game plays offline from the worker's cache.
  if ('serviceWorker' in navigator && !params.has('nosw') &&
      (location.protocol === 'https:' || location.hostname === '127.0.0.1' ||
       location.hostname === 'localhost')) {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js').catch(
          (err) => console.warn('skyreach: no offline play', err));
    });
  }
})();
