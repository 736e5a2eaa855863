// The emoji picker's table and the insertion at the caret.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { EMOJI_GROUPS, insertAt } from '../../../ui/lib/emoji.js';

test('seven groups with their counts, ends and tabs', () => {
  const want = [
    ['微', '微信表情', 104, '[微笑]', null], ['😀', '表情', 36, '😀', '😞'], ['👍', '手势', 24, '👍', '👊'],
    ['❤️', '心情', 24, '❤️', '❗'], ['🎁', '事物', 24, '🎁', '📊'], ['✅', '符号', 24, '✅', '🔄'], ['🍎', '生活', 24, '🍎', '🍀'],
  ];
  assert.deepEqual(EMOJI_GROUPS.map((g) => [g.tab, g.name, g.items.length, g.items[0], g.placeholders ? null : g.items.at(-1)]), want);
  assert.deepEqual(EMOJI_GROUPS.map((g) => g.placeholders), [true, false, false, false, false, false, false]);
  for (const g of EMOJI_GROUPS) assert.equal(new Set(g.items).size, g.items.length, g.name + ' has no repeats');
});

test('the placeholders are 104 distinct bracketed names, the known ones among them', () => {
  const names = EMOJI_GROUPS[0].items;
  for (const n of names) assert.match(n, /^\[[^[\]\s]+\]$/);
  for (const n of ['[微笑]', '[撇嘴]', '[破涕为笑]', '[666]', '[福]']) assert.ok(names.includes(n), n);
});

test('nothing newer than Unicode 13', () => {
  // Emoji added by Unicode 14 and later sit at or above U+1FA70's newer rows or at these points.
  const newer = (c) => c >= 0x1fa70 || (c >= 0x1f6dc && c <= 0x1f6df) || c === 0x1f7f0 || c === 0x1f979 || c === 0x1f9cc;
  for (const g of EMOJI_GROUPS.slice(1)) {
    for (const e of g.items) {
      for (const p of e) assert.ok(!newer(p.codePointAt(0)), `${e} in ${g.name}`);
      assert.match(e, /\p{Extended_Pictographic}/u, e);
    }
  }
});

test('an entry replaces the selection and the caret lands behind it by UTF-16 length', () => {
  const cases = [
    { v: 'ab', s: 1, e: 1, entry: '😀', want: 'a😀b', caret: 3 },
    { v: 'abcd', s: 1, e: 3, entry: '[微笑]', want: 'a[微笑]d', caret: 5 },
    { v: '😀x', s: 2, e: 2, entry: '❤️', want: '😀❤️x', caret: 4 },
    { v: 'ab', s: null, e: null, entry: '👍', want: 'ab👍', caret: 4, why: 'no caret: at the end' },
    { v: '', s: 0, e: 0, entry: '🍎', want: '🍎', caret: 2 },
  ];
  for (const c of cases) assert.deepEqual(insertAt(c.v, c.s, c.e, c.entry), { value: c.want, caret: c.caret }, c.why || c.want);
});
