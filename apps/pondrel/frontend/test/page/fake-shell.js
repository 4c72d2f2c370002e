// Stands in for the shell's injected object in the browser: answers the commands from test data, records
// what the page asks, and lets the test finish measurements one at a time.
window.kvShell = (() => {
  const listeners = new Map();
  const record = { saved: [], calls: [] };
  const waiting = [];
  const reports = {};
  let stored = null;
  let alwaysOnTop = true;

  const geometry = { x: 400, y: 200, w: 300, h: 390 };
  const shell = {
    invoke(command, args) {
      record.calls.push([command, args]);
      if (command === 'load_settings') return Promise.resolve(stored);
      if (command === 'save_settings') {
        record.saved.push(JSON.parse(JSON.stringify(args.ui)));
        return Promise.resolve(null);
      }
      if (command === 'analyze') {
        return new Promise((resolve, reject) => waiting.push({ path: args.path, resolve, reject }));
      }
      return Promise.reject(`unknown command ${command}`);
    },
    listen(event, handler) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event).add(handler);
      return () => listeners.get(event).delete(handler);
    },
    window: {
      close: () => Promise.resolve(record.calls.push(['close'])),
      isAlwaysOnTop: () => Promise.resolve(alwaysOnTop),
      setAlwaysOnTop: (on) => {
        alwaysOnTop = on;
        return Promise.resolve(null);
      },
      outerPosition: () => Promise.resolve({ x: geometry.x, y: geometry.y }),
      outerSize: () => Promise.resolve({ width: geometry.w, height: geometry.h }),
      setPosition: (x, y) => Promise.resolve(Object.assign(geometry, { x, y })),
      center: () => Promise.resolve(null),
      startDragging: () => Promise.resolve(null),
      monitors: () => Promise.resolve([{ x: 0, y: 0, width: 1920, height: 1080 }]),
      cursorPosition: () => Promise.resolve({ x: 500, y: 300 }),
    },
    __emit(event, payload) {
      for (const handler of listeners.get(event) ?? []) handler(payload);
    },
  };

  // Test controls.
  window.__test = {
    record,
    setStored(value) {
      stored = value;
    },
    setReport(path, report) {
      reports[path] = report;
    },
    pendingPaths: () => waiting.map((w) => w.path),
    finishNext() {
      const next = waiting.shift();
      const report = reports[next.path];
      if (typeof report === 'string') {
        next.reject(report);
      } else {
        next.resolve(report);
      }
      return next.path;
    },
    drop: (paths) => {
      shell.__emit('drag', { type: 'enter' });
      shell.__emit('drag', { type: 'drop', paths });
    },
  };
  return shell;
})();
