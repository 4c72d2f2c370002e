// The page in headless Chromium with a stand-in shell: views, texts, classes, settings and one screenshot.
import assert from 'node:assert/strict';
import { readFile, mkdir } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const source = path.join(here, '../../src');
const origin = 'http://pondrel.test';
const shotDir = process.env.PONDREL_SHOT_DIR ?? path.join(os.tmpdir(), 'pondrel-shots');
const CSP = "default-src 'self'; style-src 'self' 'unsafe-inline'; script-src 'self'";
const TYPES = { '.html': 'text/html', '.css': 'text/css', '.js': 'text/javascript' };

const curve = Array.from({ length: 600 }, (_, i) => -23 + 4 * Math.sin(i / 40) - (i < 30 ? (30 - i) : 0));
const reference = (overrides = {}) => ({
  file_name: 'mix.wav',
  integrated: -13.2,
  lra: 5.4,
  true_peak: -0.5,
  sample_peak: -0.9,
  max_short_term: -10.1,
  max_momentary: -8.7,
  curve,
  sample_rate: 48000,
  channels: 2,
  duration_secs: 215.4,
  ...overrides,
});

let browser;
const fakeShell = await readFile(path.join(here, 'fake-shell.js'), 'utf8');

async function openWidget({ stored = null, scale = 1, width = 300, height = 390 } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: scale });
  await context.addInitScript({ content: fakeShell });
  await context.addInitScript({ content: `window.__storedSettings = ${JSON.stringify(stored)};` });
  // Served like the shell serves the embedded files: same origin, with the page's content policy.
  await context.route(`${origin}/**`, async (route) => {
    const name = new URL(route.request().url()).pathname.slice(1);
    try {
      const body = await readFile(path.join(source, path.basename(name)));
      await route.fulfill({
        body,
        headers: {
          'Content-Type': TYPES[path.extname(name)] ?? 'application/octet-stream',
          'Content-Security-Policy': CSP,
        },
      });
    } catch {
      await route.fulfill({ status: 404, body: '' });
    }
  });
  context.setDefaultTimeout(5000);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('console', (message) => message.type() === 'error' && problems.push(message.text()));
  await page.addInitScript(() => window.__test.setStored(window.__storedSettings));
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(() => window.__test.record.calls.some(([c]) => c === 'load_settings'));
  return { page, context, problems };
}

const text = (page, selector) => page.locator(selector).textContent();
const classes = (page, selector) =>
  page.locator(selector).evaluate((e) => [...e.classList].filter((c) => ['ok', 'warn', 'bad'].includes(c)));
const visible = (page, selector) => page.locator(selector).isVisible();

async function measure(page, files) {
  await page.evaluate((entries) => {
    for (const [p, report] of entries) window.__test.setReport(p, report);
    window.__test.drop(entries.map(([p]) => p));
  }, files);
}
const finishNext = (page) => page.evaluate(() => window.__test.finishNext());

before(async () => {
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
});
after(async () => browser?.close());

describe('widget page', () => {
  it('starts empty with the default settings and the pin on', async () => {
    const { page, context, problems } = await openWidget();
    assert.ok(await visible(page, '#empty'));
    assert.equal(await visible(page, '#result'), false);
    assert.equal(await visible(page, '#settings'), false);
    await page.click('#gear');
    assert.ok(await visible(page, '#settings'));
    assert.equal(await page.isChecked('#opt-target'), false);
    assert.equal(await page.inputValue('#target'), '-14');
    assert.ok(await page.isDisabled('#target'));
    assert.ok(await page.isChecked('#opt-curve'));
    assert.ok(await page.isChecked('#opt-details'));
    assert.ok(await page.locator('#pin').evaluate((e) => e.classList.contains('on')));
    const font = (selector) => page.locator(selector).evaluate((e) => getComputedStyle(e).fontFamily);
    const pageFont = await font('body');
    for (const control of ['#target', '#to-list', '#clear']) assert.equal(await font(control), pageFont, control);
    assert.deepEqual(problems, []);
    await context.close();
  });

  it('measures one dropped file in the detail view, then switches to the next', async () => {
    const { page, context } = await openWidget();
    await measure(page, [['/music/mix.wav', reference({ true_peak: 0.3 })]]);
    assert.equal(await text(page, '#r-int'), '…');
    assert.equal(await text(page, '#r-delta'), 'wird gemessen …');
    assert.equal(await page.evaluate(() => document.body.classList.contains('dragging')), false);

    await finishNext(page);
    await page.waitForFunction(() => document.getElementById('r-int').textContent !== '…');
    assert.equal(await text(page, '#r-name'), 'mix.wav');
    assert.equal(await text(page, '#r-int'), '-13.2');
    assert.equal(await text(page, '#r-tp'), '0.3');
    assert.deepEqual(await classes(page, '#r-tp'), ['bad']);
    assert.equal(await text(page, '#r-lra'), '5.4');
    assert.ok(await visible(page, '#r-hint'));
    assert.equal(await visible(page, '#to-list'), false);
    assert.equal(await visible(page, '#r-delta'), false); // empty without a comparison

    await measure(page, [['C:\\Musik\\quiet.flac', reference({ integrated: null, true_peak: -1.0, lra: null })]]);
    await finishNext(page);
    await page.waitForFunction(() => document.getElementById('r-int').textContent === '–');
    assert.equal(await text(page, '#r-name'), 'quiet.flac');
    assert.equal(await text(page, '#r-delta'), 'zu leise oder zu kurz');
    assert.deepEqual(await classes(page, '#r-delta'), ['warn']);
    assert.deepEqual(await classes(page, '#r-tp'), []);
    assert.ok(await visible(page, '#to-list'));
    await context.close();
  });

  it('lists several files with their progress, errors and names as plain text', async () => {
    const { page, context } = await openWidget();
    const hostile = '/x/<img src=x onerror="window.__owned=1">.wav';
    await measure(page, [
      ['/a/one.wav', reference({ integrated: -14.04, true_peak: -0.2 })],
      [hostile, reference({ integrated: -20.0 })],
      ['/a/notes.txt', 'Format wird nicht unterstützt'],
    ]);
    assert.ok(await visible(page, '#list'));
    assert.equal(await text(page, '#l-count'), '0 / 3 gemessen …');
    await finishNext(page);
    await page.waitForFunction(() => document.getElementById('l-count').textContent.startsWith('1 / 3'));
    await finishNext(page);
    await page.waitForFunction(() => document.getElementById('l-count').textContent.startsWith('2 / 3'));
    await finishNext(page);
    await page.waitForFunction(() => document.getElementById('l-count').textContent === '3 Dateien');

    const rows = page.locator('#rows .row');
    assert.equal(await rows.count(), 3);
    assert.equal(await rows.nth(0).locator('.v').textContent(), '-14.0LUFS');
    assert.equal(await rows.nth(0).locator('.tp').textContent(), 'TP -0.2');
    assert.deepEqual(await classes(page, '#rows .row:nth-child(1) .tp'), ['warn']);
    assert.equal(await rows.nth(1).locator('.fn').textContent(), '<img src=x onerror="window.__owned=1">.wav');
    assert.equal(await page.locator('#rows img').count(), 0);
    assert.equal(await page.evaluate(() => window.__owned), undefined);
    assert.equal(await rows.nth(2).locator('.err').textContent(), 'nicht lesbar');
    assert.equal(await rows.nth(2).locator('.err').getAttribute('title'), 'Format wird nicht unterstützt');

    // One more file while the list shows: it is appended to the list.
    await measure(page, [['/a/four.wav', reference()]]);
    assert.equal(await rows.count(), 4);
    assert.ok(await visible(page, '#list'));

    await rows.nth(2).click();
    assert.ok(await visible(page, '#result'));
    assert.equal(await text(page, '#r-int'), '✕');
    assert.deepEqual(await classes(page, '#r-int'), ['bad']);
    assert.equal(await text(page, '#r-delta'), 'Format wird nicht unterstützt');

    await page.click('#to-list');
    await page.click('#clear');
    assert.ok(await visible(page, '#empty'));
    await context.close();
  });

  it('compares with the chosen target and saves every change', async () => {
    const { page, context } = await openWidget({ stored: { target: '-14', showTarget: false, extra: 'kept' } });
    await measure(page, [
      ['/a/loud.wav', reference({ integrated: -13.2 })],
      ['/a/soft.wav', reference({ integrated: -18.5 })],
    ]);
    await finishNext(page);
    await finishNext(page);
    await page.waitForFunction(() => document.getElementById('l-count').textContent === '2 Dateien');
    assert.deepEqual(await classes(page, '#rows .row:nth-child(1) .v'), []);

    await page.click('#gear');
    await page.click('text=Zielwert vergleichen');
    assert.deepEqual(await classes(page, '#rows .row:nth-child(1) .v'), ['ok']);
    assert.deepEqual(await classes(page, '#rows .row:nth-child(2) .v'), ['bad']);
    await page.selectOption('#target', '-16');
    assert.deepEqual(await classes(page, '#rows .row:nth-child(2) .v'), ['warn']);
    await page.selectOption('#target', '-14');
    await page.click('#gear'); // the panel floats over the list

    await page.locator('#rows .row').nth(0).click();
    assert.equal(await text(page, '#r-delta'), '0.8 dB zu laut (Ziel -14)');
    assert.deepEqual(await classes(page, '#r-int'), ['ok']);
    assert.deepEqual(await classes(page, '#r-delta'), []);

    const saved = await page.evaluate(() => window.__test.record.saved);
    assert.equal(saved.length, 3);
    assert.deepEqual(saved.at(-1),
      { showTarget: true, target: '-14', showCurve: true, showDetails: true, extra: 'kept' });
    await context.close();
  });

  it('centres a larger number when curve and details are off', async () => {
    const { page, context } = await openWidget({ stored: { showCurve: false, showDetails: false } });
    await measure(page, [['/a/one.wav', reference()]]);
    await finishNext(page);
    await page.waitForFunction(() => document.getElementById('r-int').textContent === '-13.2');
    assert.ok(await page.locator('#result').evaluate((e) => e.classList.contains('compact')));
    assert.equal(await page.locator('#r-int').evaluate((e) => getComputedStyle(e).fontSize), '60px');
    assert.equal(await visible(page, '#curve'), false);
    assert.equal(await visible(page, '#details'), false);
    await context.close();
  });

  it('draws the curve at the pixel ratio and again after a resize', async () => {
    const { page, context } = await openWidget({ scale: 1.5 });
    await measure(page, [['/a/one.wav', reference()]]);
    await finishNext(page);
    await page.waitForFunction(() => document.getElementById('r-int').textContent === '-13.2');
    const size = () => page.locator('#curve').evaluate((c) => [c.width, c.height, c.clientWidth, c.clientHeight]);
    let [w, h, cw, ch] = await size();
    assert.equal(w, Math.round(cw * 1.5));
    assert.equal(h, Math.round(ch * 1.5));
    await page.setViewportSize({ width: 360, height: 460 });
    await page.waitForFunction((before) => document.getElementById('curve').width !== before, w);
    [w, h, cw, ch] = await size();
    assert.equal(w, Math.round(cw * 1.5));
    await context.close();
  });

  it('shows the dock tab only while tucked, on the side that stays on screen', async () => {
    const { page, context } = await openWidget();
    const tab = () => page.locator('.dock-tab').boundingBox();
    const side = (box) => (box.x + box.width / 2 < 150 ? 'left' : 'right');
    assert.equal(await tab(), null);
    await page.evaluate(() => document.body.classList.add('dock-right', 'tucked'));
    let box = await tab();
    assert.equal(side(box), 'left');
    assert.equal(box.width, 16);
    assert.equal(box.x < 3, true); // against the body's border
    await page.evaluate(() => document.body.classList.replace('dock-right', 'dock-left'));
    box = await tab();
    assert.equal(side(box), 'right');
    assert.equal(box.x + box.width > 297, true);
    await context.close();
  });

  it('shows a measured file as designed (screenshot)', async () => {
    const { page, context, problems } = await openWidget({ stored: { showTarget: true, target: '-14' } });
    await measure(page, [['/music/Song – Master v3.wav', reference()]]);
    await finishNext(page);
    await page.waitForFunction(() => document.getElementById('r-int').textContent === '-13.2');
    await mkdir(shotDir, { recursive: true });
    const file = path.join(shotDir, 'pondrel-widget.png');
    await page.screenshot({ path: file });
    assert.deepEqual(problems, []);
    await context.close();
  });
});
