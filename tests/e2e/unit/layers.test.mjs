// The panel page's layers as one stack: what one Esc closes from each mix of open layers, and
// which box keeps Tab inside it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { LAYER_ORDER, escTarget, trapLayer } from '../../../ui/lib/layers.js';

const open = (...names) => Object.fromEntries(names.map((n) => [n, true]));

test('Esc closes the topmost open layer, one per press, and with none the search box hides the window', () => {
  // [open layers, the focus in the search box, what Esc closes]
  const cases = [
    [[], true, 'window'],
    [[], false, null],
    [['manager'], true, 'manager'],
    [['manager'], false, 'manager'],
    [['picker', 'category'], false, 'picker'],
    [['picker', 'manager'], true, 'picker'],
    [['confirm', 'manager'], false, 'confirm'],
    [['confirm', 'reply', 'emoji'], false, 'confirm'],
    [['emoji', 'reply', 'manager'], false, 'emoji'],
    [['reply', 'manager'], false, 'reply'],
    [['category', 'manager'], false, 'category'],
    [['members', 'manager'], false, 'members'],
    [['menu'], true, 'menu'],
    [['menu', 'manager'], false, 'menu'],
    [['picker', 'confirm', 'menu', 'emoji', 'members', 'reply', 'category', 'manager'], false, 'picker'],
  ];
  for (const [layers, inSearch, want] of cases) {
    assert.equal(escTarget(open(...layers), { inSearch }), want, layers.join('+') + (inSearch ? ' (search)' : ''));
  }
  // Pressed again and again over everything at once: each layer once, in the stack's order.
  const all = open(...LAYER_ORDER);
  const closed = [];
  for (let t; (t = escTarget(all, { inSearch: true })) !== 'window';) {
    closed.push(t);
    all[t] = false;
  }
  assert.deepEqual(closed, LAYER_ORDER);
});

test('Tab stays in the topmost open dialog or layer; a list, a menu or the emoji panel keep none', () => {
  const cases = [
    [[], null],
    [['manager'], 'manager'],
    [['reply', 'manager'], 'reply'],
    [['emoji', 'reply'], 'reply'],
    [['picker', 'category'], 'category'],
    [['menu'], null],
    [['picker'], null],
    [['confirm', 'members', 'manager'], 'confirm'],
  ];
  for (const [layers, want] of cases) assert.equal(trapLayer(open(...layers)), want, layers.join('+'));
});
