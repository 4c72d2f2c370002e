import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, it } from 'node:test';
import vm from 'node:vm';

// The shell's injected script in a bare window with a recording message channel.
function loadBridge() {
  const posted = [];
  const window = { webkit: { messageHandlers: { kv: { postMessage: (message) => posted.push(message) } } } };
  vm.runInNewContext(readFileSync(new URL('../../../shell/bridge.js', import.meta.url), 'utf8'), { window });
  return { shell: window.kvShell, posted };
}

describe('bridge file names', () => {
  // "Caf" 0xE9 ".wav" and a name with a valid pair after a stray byte, as the shell sends them.
  const cases = [
    { name: 'Latin-1 byte', fromShell: '/m/Caf\u0000\u00e9.wav', onPage: '/m/Caf\udce9.wav' },
    { name: 'stray byte before an emoji', fromShell: '/m/\u0000\u00ff\u{1f600}.wav', onPage: '/m/\udcff\u{1f600}.wav' },
    { name: 'valid UTF-8 untouched', fromShell: '/m/Café \u{10080}.wav', onPage: '/m/Café \u{10080}.wav' },
  ];

  for (const { name, fromShell, onPage } of cases) {
    it(`${name}: dropped path reaches the page and the back end unchanged`, () => {
      const { shell, posted } = loadBridge();
      let dropped;
      shell.listen('drag', (event) => { dropped = event.paths; });
      shell.__emit('drag', { type: 'drop', paths: [fromShell] });
      assert.deepEqual(dropped, [onPage]);

      shell.invoke('analyze', { path: dropped[0] });
      assert.equal(posted[0].args.args.path, fromShell);
    });
  }

  it('maps command results on their way to the page', async () => {
    const { shell, posted } = loadBridge();
    const answer = shell.invoke('load_settings');
    shell.__settle(posted[0].id, { ok: true, value: { note: 'a\u0000\u0080' } });
    assert.equal((await answer).note, 'a\udc80');
  });
});
