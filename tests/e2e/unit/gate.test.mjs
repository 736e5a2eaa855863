// One run at a time: a call while a run is under way runs nothing, and every way a run ends
// frees the gate.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createGate } from '../../../ui/lib/gate.js';

test('a gate holds while its run waits and frees it however the run ends', async () => {
  // [how the first run ends, what the first call gives]
  const endings = [
    ['returns', (v) => v, 'done'],
    ['returns early with nothing', () => undefined, undefined],
    ['throws', () => { throw new Error('500'); }, Error],
  ];
  for (const [why, end, want] of endings) {
    const gate = createGate();
    let release;
    let runs = 0;
    const first = gate.run(async () => {
      runs++;
      await new Promise((r) => { release = r; });
      return end('done');
    }, 'import');
    assert.equal(gate.holder, 'import', why);
    assert.equal(await gate.run(async () => { runs++; return 'second'; }), undefined, why);
    assert.equal(runs, 1, why + ': the second call ran nothing');
    release();
    if (want === Error) await assert.rejects(first, /500/, why);
    else assert.equal(await first, want, why);
    assert.equal(gate.holder, null, why + ': freed');
    assert.equal(await gate.run(async () => 'next'), 'next', why + ': the next run goes');
  }
});
