// Injected by the shell before the page's own scripts: the page's only way to the back end and the window.
// Every call returns a promise; failures reject with a text.
(() => {
  'use strict';
  const channel = window.webkit.messageHandlers.kv;
  const listeners = new Map();
  const waiting = new Map();
  let nextId = 1;

  // A byte of a file name that is not UTF-8 comes from the shell as NUL plus the character of the byte's
  // number; the page holds it as a lone surrogate U+DC80..U+DCFF (shown as a replacement mark) and it goes
  // back the same way, so the name reaches the back end byte for byte.
  const eachString = (value, map) => {
    if (typeof value === 'string') return map(value);
    if (Array.isArray(value)) return value.map((item) => eachString(item, map));
    if (value !== null && typeof value === 'object') {
      return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, eachString(item, map)]));
    }
    return value;
  };
  const toPage = (value) =>
    eachString(value, (text) =>
      text.replace(/\u0000([\u0080-\u00ff])/g, (_, byte) => String.fromCharCode(0xdc00 + byte.charCodeAt(0))),
    );
  const toShell = (value) =>
    eachString(value, (text) =>
      text.replace(/[\udc80-\udcff]/gu, (stray) => `\u0000${String.fromCharCode(stray.charCodeAt(0) - 0xdc00)}`),
    );

  const call = (op, args) =>
    new Promise((resolve, reject) => {
      const id = nextId++;
      waiting.set(id, { resolve, reject });
      channel.postMessage({ id, op, args: toShell(args ?? {}) });
    });

  const shell = {
    invoke: (command, args) => call('invoke', { command, args: args ?? {} }),
    listen(event, handler) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event).add(handler);
      return () => listeners.get(event).delete(handler);
    },
    window: Object.freeze({
      close: () => call('window.close'),
      isAlwaysOnTop: () => call('window.isAlwaysOnTop'),
      setAlwaysOnTop: (on) => call('window.setAlwaysOnTop', { on: Boolean(on) }),
      outerPosition: () => call('window.outerPosition'),
      outerSize: () => call('window.outerSize'),
      setPosition: (x, y) => call('window.setPosition', { x, y }),
      center: () => call('window.center'),
      startDragging: () => call('window.startDragging'),
      monitors: () => call('window.monitors'),
      cursorPosition: () => call('window.cursorPosition'),
    }),
    // Called by the shell with the answer to request `id`.
    __settle(id, answer) {
      const pending = waiting.get(id);
      if (!pending) return;
      waiting.delete(id);
      if (answer.ok) {
        pending.resolve(toPage(answer.value));
      } else {
        pending.reject(answer.error);
      }
    },
    // Called by the shell with an event name and its payload.
    __emit(event, payload) {
      for (const handler of listeners.get(event) ?? []) {
        try {
          handler(toPage(payload));
        } catch (error) {
          console.error(error);
        }
      }
    },
  };
  Object.defineProperty(window, 'kvShell', { value: Object.freeze(shell), enumerable: false });
})();
