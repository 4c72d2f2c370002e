// Texts, numbers and colour classes of the widget: pure functions, shared by the page and its tests.

export const DEFAULT_SETTINGS = Object.freeze({
  showTarget: false,
  target: '-14',
  showCurve: true,
  showDetails: true,
});

export const RESULT_CLASSES = ['ok', 'warn', 'bad'];

/** "–" for a missing value, else the value with `digits` decimals and a full stop. */
export function fmt(v, digits = 1) {
  if (v === null || v === undefined || typeof v !== 'number' || Number.isNaN(v)) return '–';
  return v.toFixed(digits);
}

/** The stored settings over the defaults, member by member; extra members stay. */
export function mergeSettings(stored) {
  const merged = { ...DEFAULT_SETTINGS };
  if (stored && typeof stored === 'object' && !Array.isArray(stored)) Object.assign(merged, stored);
  return merged;
}

function targetNumber(settings) {
  const t = Number(settings.target);
  return Number.isFinite(t) ? t : null;
}

/** Class for an integrated loudness against the chosen target, or null when not compared. */
export function targetClass(lufs, settings) {
  if (!settings.showTarget || lufs === null || lufs === undefined) return null;
  const t = targetNumber(settings);
  if (t === null) return null;
  const a = Math.abs(t - lufs);
  if (a <= 1) return 'ok';
  if (a <= 3) return 'warn';
  return 'bad';
}

/** How far the loudness lies from the target, in German. */
export function targetText(lufs, settings) {
  const t = targetNumber(settings);
  if (t === null || lufs === null || lufs === undefined) return '';
  const d = t - lufs;
  const a = Math.abs(d);
  if (a < 0.05) return `genau auf Ziel (${t})`;
  return `${a.toFixed(1)} dB zu ${d > 0 ? 'leise' : 'laut'} (Ziel ${t})`;
}

/** Warning classes of a true peak: above 0 dBTP bad, above -1 dBTP warn. */
export function truePeakClass(tp) {
  if (tp === null || tp === undefined) return null;
  if (tp > 0) return 'bad';
  if (tp > -1) return 'warn';
  return null;
}

/** The list footer: progress while measuring, else the number of files. */
export function listCountText(entries) {
  const pending = entries.filter((e) => e.pending).length;
  if (pending > 0) return `${entries.length - pending} / ${entries.length} gemessen …`;
  return `${entries.length} Dateien`;
}

/**
 * The part of a dropped path after its last backslash or slash, for showing. A byte of a name that is not
 * UTF-8 arrives as a lone surrogate; it is shown as the replacement mark, as the report's file name has it.
 */
export function baseName(path) {
  const text = String(path ?? '');
  const name = text.slice(Math.max(text.lastIndexOf('/'), text.lastIndexOf('\\')) + 1);
  return name.replace(/[\ud800-\udfff]/gu, '\ufffd');
}

/** Which view a drop of `count` paths leads to. */
export function viewAfterDrop(count, currentView, entryCount) {
  return count > 1 || (currentView === 'list' && entryCount > 0) ? 'list' : 'detail';
}
