// The loudness curve of the detail view: a fixed 30 LU window under the loudest value, with the integrated
// loudness and the target as dashed lines and the duration in a corner.

const WINDOW_LU = 30;
const HEADROOM_LU = 3;
const MARGIN = 4;
const RADIUS = 8;
const FLOOR = -60;
const LABEL_FONT = '9px -apple-system, Segoe UI, Roboto, sans-serif';

/** Whole minutes, ":" and two-digit seconds; minutes are not folded into hours. */
export function timeLabel(secs) {
  const total = Math.max(0, Math.floor(Number(secs) || 0));
  return `${Math.floor(total / 60)}:${String(total % 60).padStart(2, '0')}`;
}

/** "#rrggbb" with opacity a as an rgba() colour. */
export function hexAlpha(hex, a) {
  const m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(String(hex).trim());
  if (!m) return `rgba(0, 0, 0, ${a})`;
  return `rgba(${parseInt(m[1], 16)}, ${parseInt(m[2], 16)}, ${parseInt(m[3], 16)}, ${a})`;
}

/** The vertical scale: top is 3 LU above the loudest of points, integrated and target, rounded up. */
export function curveScale(points, integrated, target, height) {
  let loudest = Math.max(integrated ?? FLOOR, target ?? FLOOR);
  for (const p of points) if (p > loudest) loudest = p;
  const top = Math.ceil(loudest + HEADROOM_LU);
  const bottom = top - WINDOW_LU;
  const y = (v) => MARGIN + ((top - Math.min(top, Math.max(bottom, v))) / WINDOW_LU) * (height - 2 * MARGIN);
  return { top, bottom, y };
}

/** Point i of n across the full width. */
export function pointX(i, n, width) {
  return n > 1 ? (i / (n - 1)) * width : 0;
}

export function roundRect(ctx, x, y, w, h, r) {
  ctx.beginPath();
  ctx.moveTo(x + r, y);
  ctx.arcTo(x + w, y, x + w, y + h, r);
  ctx.arcTo(x + w, y + h, x, y + h, r);
  ctx.arcTo(x, y + h, x, y, r);
  ctx.arcTo(x, y, x + w, y, r);
  ctx.closePath();
}

/** Where a reference line's label goes: below a line near the top, else above it. */
export function labelBaseline(yy) {
  return yy < 12 ? yy + 10 : yy - 3;
}

/** Draws report `r` on `canvas`; `target` is a number or null. */
export function drawCurve(canvas, r, target) {
  const w = canvas.clientWidth;
  const h = canvas.clientHeight;
  if (!w || !h) return;
  const ratio = window.devicePixelRatio || 1;
  canvas.width = Math.round(w * ratio);
  canvas.height = Math.round(h * ratio);
  const ctx = canvas.getContext('2d');
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  ctx.clearRect(0, 0, w, h);

  const css = getComputedStyle(document.documentElement);
  const colour = (name) => css.getPropertyValue(name).trim();
  const accent = colour('--accent');
  const points = r.curve ?? [];
  const n = points.length;
  const { y } = curveScale(points, r.integrated, target, h);

  ctx.save();
  roundRect(ctx, 0, 0, w, h, RADIUS);
  ctx.fillStyle = 'rgba(255, 255, 255, 0.03)';
  ctx.fill();
  ctx.clip();

  if (n > 1) {
    const gradient = ctx.createLinearGradient(0, 0, 0, h);
    gradient.addColorStop(0, hexAlpha(accent, 0.35));
    gradient.addColorStop(1, hexAlpha(accent, 0.02));
    ctx.beginPath();
    ctx.moveTo(0, h);
    points.forEach((p, i) => ctx.lineTo(pointX(i, n, w), y(p)));
    ctx.lineTo(w, h);
    ctx.closePath();
    ctx.fillStyle = gradient;
    ctx.fill();

    ctx.beginPath();
    points.forEach((p, i) => (i === 0 ? ctx.moveTo(0, y(p)) : ctx.lineTo(pointX(i, n, w), y(p))));
    ctx.strokeStyle = accent;
    ctx.lineWidth = 1.4;
    ctx.lineJoin = 'round';
    ctx.stroke();
  }

  const reference = (value, stroke, label, align) => {
    const yy = Math.round(y(value)) + 0.5;
    ctx.save();
    ctx.setLineDash([3, 3]);
    ctx.lineWidth = 1;
    ctx.strokeStyle = stroke;
    ctx.beginPath();
    ctx.moveTo(0, yy);
    ctx.lineTo(w, yy);
    ctx.stroke();
    ctx.restore();
    ctx.fillStyle = stroke;
    ctx.font = LABEL_FONT;
    ctx.textAlign = align;
    ctx.fillText(label, align === 'left' ? 4 : w - 4, labelBaseline(yy));
  };
  if (r.integrated !== null && r.integrated !== undefined) {
    reference(r.integrated, hexAlpha(colour('--text'), 0.75), `I ${r.integrated.toFixed(1)}`, 'left');
  }
  if (target !== null && target !== undefined) reference(target, colour('--warn'), `Ziel ${target}`, 'right');

  ctx.fillStyle = colour('--muted');
  ctx.font = LABEL_FONT;
  ctx.textAlign = 'right';
  ctx.fillText(timeLabel(r.duration_secs), w - 4, h - 4);
  ctx.restore();
}
