// The remote display page in headless Chromium, served by the built plug-in while a host plays a sine into it:
// live readouts, the lost-connection overlay when the instance goes away, and recovery when it is back.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtemp, mkdir, rm, writeFile } from 'node:fs/promises';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { after, before, describe, it } from 'node:test';

import { chromium } from 'playwright-core';

const hostProgram = process.env.GLIMRA_PAGE_HOST;
const pluginPath = process.env.GLIMRA_PLUGIN;

// A port that nobody listens on just now (the server takes the first free one from it).
const freePort = () => new Promise((resolve, reject) => {
  const server = net.createServer();
  server.once('error', reject);
  server.listen(0, '0.0.0.0', () => {
    const { port } = server.address();
    server.close(() => resolve(port));
  });
});

let browser, host, lines, home, port;

function expectLine(wanted) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`host did not say ${wanted}`)), 20000);
    lines.once('line', (line) => {
      clearTimeout(timer);
      line === wanted ? resolve() : reject(new Error(`host said ${line}`));
    });
  });
}

before(async () => {
  home = await mkdtemp(path.join(os.tmpdir(), 'glimra-page-'));
  port = await freePort();
  const folder = path.join(home, 'Kelvara Audio', 'KV Glimra');
  await mkdir(folder, { recursive: true });
  await writeFile(path.join(folder, 'remote.cfg'), `enabled=1\nport=${port}\n`);
  host = spawn(hostProgram, [pluginPath], { env: { ...process.env, XDG_CONFIG_HOME: home }, stdio: ['pipe', 'pipe', 'inherit'] });
  lines = readline.createInterface({ input: host.stdout });
  await expectLine('ready');
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  await browser?.close();
  host?.stdin.end();
  host?.kill();
  await rm(home, { recursive: true, force: true });
});

const readout = (page, id) => page.locator(id).textContent();

describe('remote display page', () => {
  it('shows the live meters, loses the stream with the instance and resumes with the next', async () => {
    const context = await browser.newContext({ viewport: { width: 1200, height: 800 } });
    // Generous: the stand-in host plays in real time and a loaded machine (ASan, parallel tests) runs it slowly.
    context.setDefaultTimeout(60000);
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    await page.goto(`http://127.0.0.1:${port}/`);
    assert.equal(await page.title(), 'KV Glimra Remote');

    // A -23 dBFS peak 1 kHz sine in both channels reads about -23 LUFS momentary and -23 dBFS peak.
    await page.waitForFunction(() => Math.abs(parseFloat(document.getElementById('r-m').textContent) + 23) < 1);
    assert.ok(Math.abs(parseFloat(await readout(page, '#r-tp')) + 23) < 1, await readout(page, '#r-tp'));
    assert.match(await readout(page, '#source'), new RegExp(`\u00b7 Plug-in :${port}$`));
    assert.equal(await readout(page, '#sub-level'), 'STEREO · 48.0 KHZ');
    assert.equal(await page.locator('#overlay').isVisible(), false);

    host.stdin.write('stop\n');
    await expectLine('stopped');
    await page.waitForFunction(() => {
      const o = document.getElementById('overlay');
      return !o.hidden && o.textContent === 'Connection lost. Reconnecting…';
    });
    assert.ok(await page.locator('#dot').evaluate((e) => e.classList.contains('lost')));

    host.stdin.write('start\n');
    await expectLine('ready');
    await page.waitForFunction(() => document.getElementById('overlay').hidden);
    assert.ok(await page.locator('#dot').evaluate((e) => e.classList.contains('live')));
    assert.deepEqual(problems, []);
    await context.close();
  });
});
