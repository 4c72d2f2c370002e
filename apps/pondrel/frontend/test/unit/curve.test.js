import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { curveScale, hexAlpha, labelBaseline, pointX, timeLabel } from '../../src/curve.js';

describe('timeLabel', () => {
  for (const [secs, text] of [[0, '0:00'], [9.99, '0:09'], [59.5, '0:59'], [60, '1:00'], [3725.9, '62:05']]) {
    it(`${secs} s → ${text}`, () => assert.equal(timeLabel(secs), text));
  }
});

describe('hexAlpha', () => {
  it('turns #rrggbb into rgba with the opacity', () => {
    assert.equal(hexAlpha('#3ee8f2', 0.35), 'rgba(62, 232, 242, 0.35)');
    assert.equal(hexAlpha(' #FFB74A', 1), 'rgba(255, 183, 74, 1)');
  });
});

describe('curveScale', () => {
  const height = 108; // 100 px of drawing between the 4 px margins

  it('puts the top 3 LU above the loudest value, rounded up, over a 30 LU window', () => {
    const { top, bottom, y } = curveScale([-20, -10.2, -40], -12.0, null, height);
    assert.equal(top, -7);
    assert.equal(bottom, -37);
    assert.equal(y(-7), 4);
    assert.equal(y(-50), 104); // below the window: along the bottom margin
  });

  it('places a silent file 3/30 below the top margin', () => {
    const { top, bottom, y } = curveScale(new Array(600).fill(-60), null, null, height);
    assert.equal(top, -57);
    assert.equal(bottom, -87);
    assert.equal(y(-60), 4 + 10);
  });

  it('lets a loud target lift the window', () => {
    const { top, y } = curveScale([-31, -30, -29.5], -30, -9, 56); // the smallest curve
    assert.equal(top, -6);
    assert.ok(y(-9) < 12);
    assert.equal(labelBaseline(Math.round(y(-9)) + 0.5), Math.round(y(-9)) + 10.5); // label below the line
    assert.equal(labelBaseline(50.5), 47.5);
  });
});

describe('pointX', () => {
  it('spreads a reduced curve of 600 points over the full width', () => {
    assert.equal(pointX(0, 600, 276), 0);
    assert.equal(pointX(599, 600, 276), 276);
    assert.ok(Math.abs(pointX(1, 600, 276) - 276 / 599) < 1e-12);
  });
  it('draws two points as one segment across the width', () => {
    assert.deepEqual([pointX(0, 2, 200), pointX(1, 2, 200)], [0, 200]);
  });
});
