// Edge docking: parked at a screen's left or right edge, the widget slides out of view until a narrow strip
// remains, and slides back when the pointer comes over the strip, a file is dragged in, or the tray asks.
// All window and monitor coordinates are physical pixels.

export const SNAP = 14; // logical px: how close to a work area's edge counts as at it
export const STRIP = 16; // logical px left on screen when tucked away
export const LEAVE_DELAY = 900; // ms without the pointer before sliding out
export const POLL = 120; // ms between pointer checks while docked
const SLIDE_STEPS = 8;
const SLIDE_PAUSE = 14;
const ANIMATION_TAIL = 250;
const MOVE_SETTLE = 350;
const HOLD_AFTER_MEASURING = 4000;

const browserTimers = {
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (id) => clearTimeout(id),
  setInterval: (fn, ms) => setInterval(fn, ms),
  clearInterval: (id) => clearInterval(id),
};

function rect(r) {
  return { x: r.x, y: r.y, w: r.width, h: r.height };
}

/**
 * The edge a window geometry g ({x, y, w, h}) docks at: {side: 'right'|'left', area} or null. The right edge is
 * tested before the left, the first matching monitor wins, and an edge shared with another monitor never docks.
 */
export function findEdge(g, monitors, ratio = 1) {
  const snap = SNAP * ratio;
  const cy = g.y + g.h / 2;
  const fulls = monitors.map(rect);
  for (let i = 0; i < monitors.length; i++) {
    const full = fulls[i];
    const r = monitors[i].workArea ? rect(monitors[i].workArea) : full;
    if (cy < full.y || cy > full.y + full.h) continue;
    const neighbourAt = (x) =>
      fulls.some((o, k) => k !== i && x >= o.x && x < o.x + o.w && o.y < full.y + full.h && o.y + o.h > full.y);
    if (g.x + g.w >= r.x + r.w - snap && g.x < r.x + r.w && !neighbourAt(full.x + full.w)) {
      return { side: 'right', area: r };
    }
    if (g.x <= r.x + snap && g.x + g.w > r.x && !neighbourAt(full.x - 1)) return { side: 'left', area: r };
  }
  return null;
}

/** True when the window overlaps at least one monitor. */
export function onSomeMonitor(g, monitors) {
  return monitors.map(rect).some((m) => g.x < m.x + m.w && g.x + g.w > m.x && g.y < m.y + m.h && g.y + g.h > m.y);
}

/**
 * The docking controller. `shell` is the page's shell object; `body` receives the classes dock-left,
 * dock-right and tucked; `settingsOpen` tells whether the settings panel is showing. Clock and timers can be
 * replaced (tests).
 */
export function createDock({ shell, body, ratio = () => window.devicePixelRatio || 1, settingsOpen = () => false,
  now = () => Date.now(), timers = browserTimers }) {
  const win = shell.window;
  const sleep = (ms) => new Promise((resolve) => timers.setTimeout(resolve, ms));
  const state = {
    side: null,
    area: null,
    collapsed: false,
    animating: false,
    dragging: false,
    busy: () => false,
    holdUntil: 0,
    lastInside: 0,
    timer: null,
  };
  let moveTimer = null;

  async function geometry() {
    const [p, s] = await Promise.all([win.outerPosition(), win.outerSize()]);
    return { x: p.x, y: p.y, w: s.width, h: s.height };
  }

  async function slideTo(x) {
    state.animating = true;
    try {
      const g = await geometry();
      for (let i = 1; i <= SLIDE_STEPS; i++) {
        const t = i / SLIDE_STEPS;
        const e = 1 - (1 - t) ** 3;
        await win.setPosition(Math.round(g.x + (x - g.x) * e), g.y);
        await sleep(SLIDE_PAUSE);
      }
    } finally {
      // Move notifications of the slide itself arrive late; they are not the user's.
      timers.setTimeout(() => {
        state.animating = false;
      }, ANIMATION_TAIL);
    }
  }

  function setTucked(on) {
    state.collapsed = on;
    body.classList.toggle('tucked', on);
  }

  async function collapse() {
    if (!state.side || state.collapsed) return;
    setTucked(true);
    const strip = Math.round(STRIP * ratio());
    const g = await geometry();
    const a = state.area;
    await slideTo(state.side === 'right' ? a.x + a.w - strip : a.x - g.w + strip);
  }

  async function expand() {
    if (!state.side || !state.collapsed) return;
    setTucked(false);
    state.lastInside = now();
    const g = await geometry();
    const a = state.area;
    await slideTo(state.side === 'right' ? a.x + a.w - g.w : a.x);
  }

  function setSide(edge) {
    state.side = edge ? edge.side : null;
    state.area = edge ? edge.area : null;
    body.classList.toggle('dock-left', state.side === 'left');
    body.classList.toggle('dock-right', state.side === 'right');
    if (!state.side) setTucked(false);
    if (state.timer !== null) timers.clearInterval(state.timer);
    state.timer = state.side ? timers.setInterval(() => tick().catch(() => {}), POLL) : null;
    state.lastInside = now();
  }

  async function tick() {
    if (!state.side || state.animating) return;
    let pointer;
    let g;
    try {
      [pointer, g] = await Promise.all([win.cursorPosition(), geometry()]);
    } catch {
      return;
    }
    const inside = pointer.x >= g.x && pointer.x < g.x + g.w && pointer.y >= g.y && pointer.y < g.y + g.h;
    if (state.collapsed) {
      if (inside) await expand();
      return;
    }
    const hold = state.dragging || state.busy() || now() < state.holdUntil || settingsOpen();
    if (inside || hold) {
      state.lastInside = now();
    } else if (now() - state.lastInside > LEAVE_DELAY) {
      await collapse();
    }
  }

  async function settleAfterMove() {
    if (state.animating) return;
    const edge = findEdge(await geometry(), await win.monitors(), ratio());
    if (edge && edge.side === state.side && state.collapsed) return; // still tucked away
    setTucked(false);
    setSide(edge);
  }

  function onMoved() {
    if (state.animating) return;
    if (moveTimer !== null) timers.clearTimeout(moveTimer);
    moveTimer = timers.setTimeout(() => settleAfterMove().catch(() => {}), MOVE_SETTLE);
  }

  return {
    state,
    async init() {
      let g = await geometry();
      const monitors = await win.monitors();
      if (!onSomeMonitor(g, monitors)) {
        // Stored on a screen that is gone: come up centred and undocked.
        await win.center();
        g = await geometry();
      }
      shell.listen('moved', onMoved);
      const edge = findEdge(g, monitors, ratio());
      if (!edge) return;
      setSide(edge);
      const strip = Math.round(STRIP * ratio()) + 2;
      const visible = edge.side === 'right' ? edge.area.x + edge.area.w - g.x : g.x + g.w - edge.area.x;
      // Stored while tucked away: come up tucked, without a slide.
      if (visible <= strip) setTucked(true);
    },
    reveal() {
      state.lastInside = now();
      return expand();
    },
    dragEnter() {
      state.dragging = true;
      return expand();
    },
    dragEnd() {
      state.dragging = false;
      state.lastInside = now();
    },
    measured() {
      state.holdUntil = now() + HOLD_AFTER_MEASURING;
    },
    setBusy(predicate) {
      state.busy = predicate;
    },
    tick,
  };
}
