import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';

import { LEAVE_DELAY, createDock, findEdge } from '../../src/dock.js';

const monitor = (x, y, width, height, workArea) => ({ x, y, width, height, workArea });
const full = (m) => ({ x: m.x, y: m.y, w: m.width, h: m.height });

describe('findEdge', () => {
  const single = [monitor(0, 0, 1920, 1080, { x: 0, y: 0, width: 1920, height: 1040 })];

  it('snaps within SNAP logical pixels, scaled by the pixel ratio', () => {
    const at = (x) => findEdge({ x, y: 100, w: 450, h: 585 }, single, 1.5);
    assert.equal(at(1920 - 450 - 21)?.side, 'right'); // right side 21 px short of the edge
    assert.equal(at(1920 - 450 - 22), null);
    assert.equal(at(21)?.side, 'left');
    assert.equal(at(22), null);
    assert.equal(at(1900)?.side, 'right'); // tucked away beyond the edge
  });

  it('never docks at an edge shared with a monitor beside it', () => {
    const sideBySide = [monitor(0, 0, 1920, 1080), monitor(1920, 0, 1920, 1080)];
    const g = (x) => ({ x, y: 300, w: 300, h: 390 });
    assert.equal(findEdge(g(1620), sideBySide), null); // inner right edge of the left monitor
    assert.equal(findEdge(g(1920), sideBySide), null); // inner left edge of the right monitor
    assert.deepEqual(findEdge(g(3540), sideBySide), { side: 'right', area: full(sideBySide[1]) });
    assert.deepEqual(findEdge(g(0), sideBySide), { side: 'left', area: full(sideBySide[0]) });
  });

  it('does not count a monitor above or below as a neighbour', () => {
    const stacked = [monitor(0, 0, 1920, 1080), monitor(0, 1080, 1920, 1080)];
    assert.equal(findEdge({ x: 1620, y: 1200, w: 300, h: 390 }, stacked)?.side, 'right');
    assert.equal(findEdge({ x: 0, y: 200, w: 300, h: 390 }, stacked)?.side, 'left');
  });

  it('tests the right edge first and ignores monitors beside the window centre', () => {
    const narrow = [monitor(0, 0, 310, 1000)];
    assert.equal(findEdge({ x: 5, y: 0, w: 300, h: 390 }, narrow)?.side, 'right');
    assert.equal(findEdge({ x: 0, y: 900, w: 300, h: 390 }, narrow), null); // centre below the monitor
  });
});

// A window that moves only when told to, a pointer, and timers that run at once (no waiting in tests).
function fakeShell({ x, y = 100, w = 300, h = 390, monitors }) {
  const calls = [];
  const shell = {
    geometry: { x, y, w, h },
    pointer: { x: -1000, y: -1000 },
    listeners: {},
    listen(event, handler) {
      shell.listeners[event] = handler;
    },
    window: {
      outerPosition: async () => ({ x: shell.geometry.x, y: shell.geometry.y }),
      outerSize: async () => ({ width: shell.geometry.w, height: shell.geometry.h }),
      setPosition: async (nx, ny) => {
        calls.push(['setPosition', nx, ny]);
        Object.assign(shell.geometry, { x: nx, y: ny });
      },
      center: async () => {
        calls.push(['center']);
        Object.assign(shell.geometry, { x: 810, y: 345 });
      },
      monitors: async () => monitors,
      cursorPosition: async () => shell.pointer,
    },
    calls,
  };
  return shell;
}

const immediateTimers = {
  setTimeout: (fn) => {
    queueMicrotask(fn);
    return 1;
  },
  clearTimeout: () => {},
  setInterval: () => 2,
  clearInterval: () => {},
};

describe('docking controller', () => {
  const screen = [monitor(0, 0, 1920, 1080)];
  let clock;
  let body;
  let options;

  beforeEach(() => {
    clock = 0;
    body = { classes: new Set(), classList: null };
    body.classList = {
      toggle: (c, on) => (on ? body.classes.add(c) : body.classes.delete(c)),
      contains: (c) => body.classes.has(c),
    };
    options = { body, ratio: () => 1, now: () => clock, timers: immediateTimers };
  });

  const settle = () => new Promise((resolve) => setImmediate(resolve));

  it('slides out after the pointer has been away for the leave delay, and back in over the strip', async () => {
    const shell = fakeShell({ x: 1620, monitors: screen });
    const dock = createDock({ shell, ...options });
    await dock.init();
    assert.equal(dock.state.side, 'right');
    assert.ok(body.classes.has('dock-right'));

    clock = LEAVE_DELAY;
    await dock.tick();
    assert.equal(dock.state.collapsed, false); // not more than the delay yet
    clock = LEAVE_DELAY + 1;
    await dock.tick();
    await settle();
    assert.equal(dock.state.collapsed, true);
    assert.ok(body.classes.has('tucked'));
    assert.equal(shell.geometry.x, 1920 - 16);
    assert.equal(shell.calls.filter(([op]) => op === 'setPosition').length, 8);

    shell.pointer = { x: 1910, y: 200 };
    await dock.tick();
    await settle();
    assert.equal(dock.state.collapsed, false);
    assert.equal(shell.geometry.x, 1620);
  });

  it('leaves 24 physical pixels on screen at a pixel ratio of 1.5', async () => {
    const shell = fakeShell({ x: 1920 - 450, w: 450, h: 585, monitors: screen });
    const dock = createDock({ shell, ...options, ratio: () => 1.5 });
    await dock.init();
    clock = LEAVE_DELAY + 1;
    await dock.tick();
    await settle();
    assert.equal(shell.geometry.x, 1920 - 24);
  });

  it('stays open while measuring, for the hold after it, and while the settings are open', async () => {
    let settingsOpen = false;
    let busy = true;
    const shell = fakeShell({ x: 0, monitors: screen });
    const dock = createDock({ shell, ...options, settingsOpen: () => settingsOpen });
    dock.setBusy(() => busy);
    await dock.init();
    assert.equal(dock.state.side, 'left');

    clock = 10000;
    await dock.tick();
    busy = false;
    dock.measured();
    clock = 13000;
    await dock.tick();
    settingsOpen = true;
    clock = 20000;
    await dock.tick();
    assert.equal(dock.state.collapsed, false);

    settingsOpen = false;
    clock = 20000 + LEAVE_DELAY + 1;
    await dock.tick();
    await settle();
    assert.equal(dock.state.collapsed, true);
    assert.equal(shell.geometry.x, -300 + 16);
  });

  it('comes up tucked without a slide when stored tucked, and opens when a file is dragged in', async () => {
    const shell = fakeShell({ x: 1920 - 16, monitors: screen });
    const dock = createDock({ shell, ...options });
    await dock.init();
    assert.equal(dock.state.collapsed, true);
    assert.ok(body.classes.has('tucked'));
    assert.deepEqual(shell.calls, []);

    await dock.dragEnter();
    await settle();
    assert.equal(shell.geometry.x, 1620);
    assert.equal(body.classes.has('tucked'), false);
  });

  it('centres a window stored on a monitor that is gone and leaves it undocked', async () => {
    const shell = fakeShell({ x: 4000, y: 200, monitors: screen });
    const dock = createDock({ shell, ...options });
    await dock.init();
    assert.deepEqual(shell.calls, [['center']]);
    assert.equal(dock.state.side, null);
  });

  it('undocks when a move ends away from every edge', async () => {
    const shell = fakeShell({ x: 1620, monitors: screen });
    const dock = createDock({ shell, ...options });
    await dock.init();
    shell.geometry.x = 700;
    shell.listeners.moved({ x: 700, y: 100 });
    await settle();
    assert.equal(dock.state.side, null);
    assert.equal(body.classes.has('dock-right'), false);
  });
});
