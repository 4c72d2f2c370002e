import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import {
  DEFAULT_SETTINGS,
  baseName,
  fmt,
  listCountText,
  mergeSettings,
  targetClass,
  targetText,
  truePeakClass,
  viewAfterDrop,
} from '../../src/format.js';

const compared = (target) => ({ ...DEFAULT_SETTINGS, showTarget: true, target });

describe('fmt', () => {
  it('writes one decimal with a full stop and an en dash for missing values', () => {
    assert.equal(fmt(-14.04), '-14.0');
    assert.equal(fmt(-0.04), '-0.0');
    assert.equal(fmt(3.25, 2), '3.25');
    assert.equal(fmt(0), '0.0');
    assert.equal(fmt(null), '–');
    assert.equal(fmt(undefined), '–');
  });
});

describe('target comparison', () => {
  const cases = [
    { lufs: -13.2, target: '-14', cls: 'ok', text: '0.8 dB zu laut (Ziel -14)' },
    { lufs: -18.5, target: '-14', cls: 'bad', text: '4.5 dB zu leise (Ziel -14)' },
    { lufs: -17.0, target: '-14', cls: 'warn', text: '3.0 dB zu leise (Ziel -14)' },
    { lufs: -15.0, target: '-14', cls: 'ok', text: '1.0 dB zu leise (Ziel -14)' },
    { lufs: -23.04, target: '-23', cls: 'ok', text: 'genau auf Ziel (-23)' },
    { lufs: -8.96, target: '-9', cls: 'ok', text: 'genau auf Ziel (-9)' },
    { lufs: -8.9, target: '-9', cls: 'ok', text: '0.1 dB zu laut (Ziel -9)' },
    { lufs: -5.0, target: '-9', cls: 'bad', text: '4.0 dB zu laut (Ziel -9)' },
    { lufs: -20.5, target: '-23.5', cls: 'warn', text: '3.0 dB zu laut (Ziel -23.5)' }, // hand-edited target
  ];
  for (const c of cases) {
    it(`${c.lufs} LUFS against ${c.target}`, () => {
      assert.equal(targetClass(c.lufs, compared(c.target)), c.cls);
      assert.equal(targetText(c.lufs, compared(c.target)), c.text);
    });
  }

  it('has no class while the comparison is off or without a value', () => {
    assert.equal(targetClass(-30, DEFAULT_SETTINGS), null);
    assert.equal(targetClass(null, compared('-14')), null);
  });
});

describe('truePeakClass', () => {
  for (const [tp, expected] of [[0.3, 'bad'], [0.0, 'warn'], [-0.5, 'warn'], [-1.0, null], [-6, null], [null, null]]) {
    it(`${tp} dBTP → ${expected}`, () => assert.equal(truePeakClass(tp), expected));
  }
});

describe('list footer', () => {
  it('counts finished entries while measuring, then the files', () => {
    const entries = [{ pending: true }, { pending: true }, { pending: true }];
    assert.equal(listCountText(entries), '0 / 3 gemessen …');
    entries[0].pending = false;
    assert.equal(listCountText(entries), '1 / 3 gemessen …');
    entries[1].pending = false;
    entries[2].pending = false;
    assert.equal(listCountText(entries), '3 Dateien');
  });
});

describe('baseName', () => {
  it('takes the part after the last slash or backslash', () => {
    assert.equal(baseName('/home/anna/Musik/Mix.wav'), 'Mix.wav');
    assert.equal(baseName('C:\\Musik\\Mix 2.flac'), 'Mix 2.flac');
    assert.equal(baseName('Mix.wav'), 'Mix.wav');
    assert.equal(baseName('/tmp/dir/'), '');
  });

  it('shows stray bytes of a name as replacement marks and keeps real characters', () => {
    assert.equal(baseName('/m/Caf\udce9 \u{1f600}.wav'), 'Caf\ufffd \u{1f600}.wav');
  });
});

describe('settings', () => {
  it('overwrites the defaults member by member and keeps extra members', () => {
    assert.deepEqual(mergeSettings(null), DEFAULT_SETTINGS);
    assert.deepEqual(mergeSettings('text'), DEFAULT_SETTINGS);
    assert.deepEqual(mergeSettings({ target: '-23', extra: 1 }), { ...DEFAULT_SETTINGS, target: '-23', extra: 1 });
  });
  it('starts with curve and details on, comparison off and -14 chosen', () => {
    assert.deepEqual({ ...DEFAULT_SETTINGS }, { showTarget: false, target: '-14', showCurve: true, showDetails: true });
  });
});

describe('view after a drop', () => {
  it('lists several files, keeps a showing list, else shows one reading', () => {
    assert.equal(viewAfterDrop(3, 'detail', 0), 'list');
    assert.equal(viewAfterDrop(1, 'list', 2), 'list');
    assert.equal(viewAfterDrop(1, 'list', 0), 'detail');
    assert.equal(viewAfterDrop(1, 'detail', 5), 'detail');
  });
});
