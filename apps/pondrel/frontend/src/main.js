// The widget page: drop files, measure them one after another through the back end, show one reading or
// the list, the settings panel with the loudness target, and the docking controller's inputs.

import { drawCurve } from './curve.js';
import { createDock } from './dock.js';
import {
  DEFAULT_SETTINGS,
  RESULT_CLASSES,
  baseName,
  fmt,
  listCountText,
  mergeSettings,
  targetClass,
  targetText,
  truePeakClass,
  viewAfterDrop,
} from './format.js';

const shell = window.kvShell;
const $ = (id) => document.getElementById(id);

const page = {
  entries: [],
  selected: 0,
  view: 'detail',
  settings: { ...DEFAULT_SETTINGS },
};

function cls(element, c) {
  element.classList.remove(...RESULT_CLASSES);
  if (c) element.classList.add(c);
}

function show(element, visible) {
  element.hidden = !visible;
}

function comparedTarget() {
  return page.settings.showTarget ? Number(page.settings.target) : null;
}

// ---- Settings panel and targets ----

function showSettings() {
  $('opt-target').checked = Boolean(page.settings.showTarget);
  $('target').value = String(page.settings.target);
  $('target').disabled = !page.settings.showTarget;
  $('opt-curve').checked = Boolean(page.settings.showCurve);
  $('opt-details').checked = Boolean(page.settings.showDetails);
}

function saveSettings() {
  shell.invoke('save_settings', { ui: page.settings }).catch(() => {});
}

function settingsOpen() {
  return !$('settings').hidden;
}

function installSettingsHandlers() {
  const changed = (apply) => (event) => {
    apply(event.target);
    saveSettings();
    render();
  };
  $('opt-target').addEventListener('change', changed((box) => {
    page.settings.showTarget = box.checked;
    $('target').disabled = !box.checked;
  }));
  $('target').addEventListener('change', changed((list) => {
    page.settings.target = list.value;
  }));
  $('opt-curve').addEventListener('change', changed((box) => {
    page.settings.showCurve = box.checked;
  }));
  $('opt-details').addEventListener('change', changed((box) => {
    page.settings.showDetails = box.checked;
  }));
  $('gear').addEventListener('click', () => {
    const open = !settingsOpen();
    show($('settings'), open);
    $('gear').classList.toggle('on', open);
    render();
  });
}

// ---- Views ----

function renderList() {
  const rows = $('rows');
  rows.replaceChildren();
  page.entries.forEach((entry, index) => {
    const row = document.createElement('div');
    row.className = 'row';
    const name = document.createElement('span');
    name.className = 'fn';
    name.textContent = entry.name;
    name.title = entry.name;
    row.append(name);

    if (entry.error !== undefined) {
      const error = document.createElement('span');
      error.className = 'err';
      error.textContent = 'nicht lesbar';
      error.title = entry.error;
      row.append(error);
    } else {
      const report = entry.report;
      if (page.settings.showDetails && report && report.true_peak !== null && report.true_peak !== undefined) {
        const tp = document.createElement('span');
        tp.className = 'tp';
        tp.textContent = `TP ${fmt(report.true_peak)}`;
        cls(tp, truePeakClass(report.true_peak));
        row.append(tp);
      }
      const value = document.createElement('span');
      value.className = 'v';
      if (entry.pending) {
        value.textContent = '…';
      } else {
        value.textContent = fmt(report.integrated);
        const unit = document.createElement('span');
        unit.className = 'u';
        unit.textContent = 'LUFS';
        value.append(unit);
        cls(value, targetClass(report.integrated, page.settings));
      }
      row.append(value);
    }
    row.addEventListener('click', () => {
      page.selected = index;
      page.view = 'detail';
      render();
    });
    rows.append(row);
  });
  $('l-count').textContent = listCountText(page.entries);
}

function renderDetail() {
  const entries = page.entries;
  const entry = entries[page.selected] ?? entries[entries.length - 1];
  const report = entry.report;
  $('r-name').textContent = entry.name;
  $('r-name').title = entry.name;
  show($('to-list'), entries.length >= 2);
  show($('r-hint'), entries.length < 2);

  const hasCurve = Boolean(report && Array.isArray(report.curve) && report.curve.length > 1);
  const curveShown = Boolean(page.settings.showCurve) && hasCurve;
  const detailsShown = Boolean(page.settings.showDetails && report);
  show($('curve'), curveShown);
  show($('details'), detailsShown);
  $('result').classList.toggle('compact', !curveShown && !page.settings.showDetails);

  const big = $('r-int');
  const delta = $('r-delta');
  delta.textContent = '';
  cls(delta, null);
  cls(big, null);
  if (entry.pending) {
    big.textContent = '…';
    delta.textContent = 'wird gemessen …';
    return;
  }
  if (entry.error !== undefined) {
    big.textContent = '✕';
    cls(big, 'bad');
    delta.textContent = entry.error;
    cls(delta, 'bad');
    return;
  }

  big.textContent = fmt(report.integrated);
  if (report.integrated === null || report.integrated === undefined) {
    delta.textContent = 'zu leise oder zu kurz';
    cls(delta, 'warn');
  } else if (page.settings.showTarget) {
    cls(big, targetClass(report.integrated, page.settings));
    delta.textContent = targetText(report.integrated, page.settings);
  }
  $('r-tp').textContent = fmt(report.true_peak);
  cls($('r-tp'), truePeakClass(report.true_peak));
  $('r-lra').textContent = fmt(report.lra);
  if (curveShown) drawCurve($('curve'), report, comparedTarget());
}

function render() {
  if (page.entries.length === 0) {
    show($('empty'), true);
    show($('result'), false);
    show($('list'), false);
    return;
  }
  show($('empty'), false);
  show($('result'), page.view === 'detail');
  show($('list'), page.view === 'list');
  if (page.view === 'list') {
    renderList();
  } else {
    renderDetail();
  }
}

// ---- Measuring ----

let dock = null;

async function analyzeAll(paths) {
  if (!paths.length) return;
  page.view = viewAfterDrop(paths.length, page.view, page.entries.length);
  const fresh = paths.map((path) => ({ path, name: baseName(path), pending: true }));
  page.entries.push(...fresh);
  if (page.view === 'detail') page.selected = page.entries.length - 1;
  render();
  for (const entry of fresh) {
    try {
      entry.report = await shell.invoke('analyze', { path: entry.path });
    } catch (failure) {
      entry.error = String(failure);
    }
    entry.pending = false;
    render();
  }
  dock?.measured();
}

function onDrag(event) {
  const body = document.body;
  switch (event?.type) {
    case 'enter':
      body.classList.add('dragging');
      dock?.dragEnter().catch(() => {});
      break;
    case 'over':
      body.classList.add('dragging');
      break;
    case 'leave':
      body.classList.remove('dragging');
      dock?.dragEnd();
      break;
    case 'drop':
      body.classList.remove('dragging');
      dock?.dragEnd();
      analyzeAll(Array.isArray(event.paths) ? event.paths : []);
      break;
    default:
      break;
  }
}

function installButtons() {
  $('to-list').addEventListener('click', () => {
    page.view = 'list';
    render();
  });
  $('clear').addEventListener('click', () => {
    page.entries = [];
    page.view = 'detail';
    render();
  });
  $('pin').addEventListener('click', () => {
    const on = !$('pin').classList.contains('on');
    shell.window.setAlwaysOnTop(on).then(() => $('pin').classList.toggle('on', on), () => {});
  });
  $('close').addEventListener('click', () => shell.window.close().catch(() => {}));
  // The header's brand and spacer move the window.
  $('header').addEventListener('mousedown', (event) => {
    if (event.button === 0 && !event.target.closest('button')) shell.window.startDragging().catch(() => {});
  });
}

function start() {
  showSettings();
  shell.invoke('load_settings').then(
    (stored) => {
      page.settings = mergeSettings(stored);
      showSettings();
      render();
    },
    () => {},
  );
  shell.window.isAlwaysOnTop().then((on) => $('pin').classList.toggle('on', Boolean(on)), () => {});
  installSettingsHandlers();
  installButtons();
  shell.listen('drag', onDrag);

  dock = createDock({ shell, body: document.body, settingsOpen });
  dock.setBusy(() => page.entries.some((e) => e.pending));
  dock.init().catch(() => {});
  shell.listen('reveal', () => dock.reveal().catch(() => {}));

  new ResizeObserver(() => render()).observe($('drop'));
  render();
}

start();
