// Ordering as list order: a visible sub-list written back into its places, moves among one
// group's categories, the drop rule of a drag, the move items of the item menus and the user's
// order through a whole-library replace.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  REPLY_MOVE_LABELS, dropTarget, isAfterHalf, keepLocalOrder, moveItem, moveMenuItems, moveSubCatIn, rewriteVisibleOrder,
} from '../../../ui/lib/ordering.js';

const recs = (ids) => ids.split('').map((id) => ({ id }));
const ids = (list) => (list ? list.map((r) => r.id).join('') : null);

test('a visible sub-list is written into the places its replies hold', () => {
  const cases = [
    { all: 'ABCDE', visible: 'DB', want: 'ADCBE', why: 'D to the top of the visible B, D' },
    { all: 'ABCDE', visible: 'BD', want: 'ABCDE', why: 'unchanged visible order' },
    { all: 'ABCDE', visible: 'EDCBA', want: 'EDCBA', why: 'everything visible' },
    { all: 'ABCDE', visible: 'CA', want: 'CBADE', why: 'replies outside the list keep their places' },
    { all: 'ABC', visible: '', want: 'ABC', why: 'nothing visible' },
    { all: 'ABC', visible: 'XA', want: null, why: 'a visible reply the document no longer holds' },
  ];
  for (const c of cases) assert.equal(ids(rewriteVisibleOrder(recs(c.all), recs(c.visible))), c.want, c.why);
});

test('a move takes an item out and puts it at the target', () => {
  const cases = [
    [0, 2, 'BCA'], [2, 0, 'CAB'], [1, 2, 'ACB'],
    [1, 1, null], [-1, 0, null], [0, 3, null], [3, 0, null], [0.5, 1, null],
  ];
  for (const [from, to, want] of cases) assert.equal(ids(moveItem(recs('ABC'), from, to)), want, `${from} → ${to}`);
});

test('a category moves among its own group only', () => {
  // w: group_work, p: group_personal, interleaved in the whole list.
  const subs = [
    { id: 'w1', parentId: 'group_work' }, { id: 'p1', parentId: 'group_personal' }, { id: 'w2', parentId: 'group_work' },
    { id: 'p2', parentId: 'group_personal' }, { id: 'w3', parentId: 'group_work' },
  ];
  const order = (l) => (l ? l.map((c) => c.id).join(' ') : null);
  const cases = [
    { sub: 'w3', to: 0, group: 'group_work', want: 'w3 p1 w1 p2 w2' },
    { sub: 'w1', to: 2, group: 'group_work', want: 'w2 p1 w3 p2 w1' },
    { sub: 'p2', to: 0, group: 'group_personal', want: 'w1 p2 w2 p1 w3' },
    { sub: 'w1', to: 0, group: 'group_personal', want: null, why: 'another group\'s category' },
    { sub: 'w1', to: 0, group: 'group_work', want: null, why: 'the same place' },
    { sub: 'w1', to: 3, group: 'group_work', want: null, why: 'beyond the siblings' },
    { sub: 'w1', to: -1, group: 'group_work', want: null },
    { sub: 'nope', to: 0, group: 'group_work', want: null },
  ];
  for (const c of cases) assert.equal(order(moveSubCatIn(subs, c.sub, c.to, c.group)), c.want, c.why || `${c.sub} → ${c.to}`);
});

test('a drop lands before or after the item by the pointer\'s half', () => {
  // Items 40 px high starting at 100.
  const halves = [[100, false], [119, false], [120, false], [121, true], [139, true]];
  for (const [y, after] of halves) assert.equal(isAfterHalf(y, 100, 40), after, 'pointer at ' + y);
  const cases = [
    { source: 0, over: 1, after: true, want: 1, why: 'A onto the lower half of B: B, A, C' },
    { source: 0, over: 1, after: false, want: 0, why: 'A onto the upper half of B: no move' },
    { source: 2, over: 0, after: false, want: 0, why: 'C above A' },
    { source: 2, over: 0, after: true, want: 1 },
    { source: 1, over: 1, after: true, want: 1, why: 'onto itself: no move' },
    { source: 0, over: 2, after: true, want: 2, why: 'behind the last' },
  ];
  for (const c of cases) {
    const target = dropTarget(c.source, c.over, c.after);
    assert.equal(target, c.want, c.why || JSON.stringify(c));
    const moved = moveItem(recs('ABC'), c.source, target);
    if (c.why && c.why.includes('B, A, C')) assert.equal(ids(moved), 'BAC');
    if (c.why && c.why.includes('no move')) assert.equal(moved, null);
  }
});

test('the move items are disabled at the ends', () => {
  const disabled = (index, count) => moveMenuItems(index, count, REPLY_MOVE_LABELS).filter(Boolean).map((i) => i.disabled);
  assert.deepEqual(disabled(0, 3), [true, false, true, false], 'first card: up and top');
  assert.deepEqual(disabled(2, 3), [false, true, false, true], 'last card: down and bottom');
  assert.deepEqual(disabled(1, 3), [false, false, false, false]);
  assert.deepEqual(disabled(0, 1), [true, true, true, true], 'a single card');
  assert.deepEqual(moveMenuItems(1, 3, REPLY_MOVE_LABELS).filter(Boolean).map((i) => [i.label, i.to]),
    [['⬆ 上移一位', 0], ['⬇ 下移一位', 2], ['⤒ 置顶', 0], ['⤓ 置底', 2]]);
});

test('a replace keeps the user\'s order and puts what is new beside its known neighbours', () => {
  // Records as "A1.x": key A (the letter; "_" for none), id A1 (the letter when nothing follows
  // it), group x.
  const rec = (token) => {
    const [id, group] = token.split('.');
    return { id, key: id[0] === '_' ? null : id[0], group };
  };
  const list = (text) => (text ? text.split(' ').map(rec) : []);
  const order = (l) => l.map((r) => r.id + '.' + r.group).join(' ');
  const cases = [
    { why: 'order kept', local: 'C.x A.x B.x', server: 'A.x B.x C.x', want: 'C.x A.x B.x' },
    { why: 'a new one between two known ones', local: 'A.x B.x', server: 'A.x N.x B.x', want: 'A.x N.x B.x' },
    { why: 'a new one goes before the known one the server lists after it', local: 'B.x A.x', server: 'A.x N.x B.x', want: 'N.x B.x A.x' },
    { why: 'new ones at the end', local: 'B.x A.x', server: 'A.x B.x N.x M.x', want: 'B.x A.x N.x M.x' },
    { why: 'new ones before the same neighbour keep the server\'s order', local: 'B.x A.x', server: 'M.x N.x A.x B.x', want: 'B.x M.x N.x A.x' },
    { why: 'only a neighbour of its own group counts', local: 'A.x B.y', server: 'N.x B.y A.x', want: 'N.x A.x B.y' },
    { why: 'no known one of its group after it: the end', local: 'A.x B.y', server: 'B.y N.y A.x', want: 'A.x B.y N.y' },
    { why: 'deleted on the server', local: 'C.x B.x A.x', server: 'A.x C.x', want: 'C.x A.x' },
    { why: 'moved to another group: placed as a new one there', local: 'C.y A.x B.x', server: 'A.x B.y C.y', want: 'B.y C.y A.x' },
    { why: 'an empty local list gives the server\'s order', local: '', server: 'B.x A.y C.x', want: 'B.x A.y C.x' },
    { why: 'a key held twice locally: the first place counts', local: 'A1.x B.x A2.x', server: 'B.x A.x', want: 'A.x B.x' },
    { why: 'a key the server repeats: the repeat is a new one', local: 'B.x A.x', server: 'A1.x B.x A2.x', want: 'B.x A1.x A2.x' },
    { why: 'records without a key are new ones, locally and on the server', local: '_1.x B.x A.x', server: 'A.x B.x _1.x', want: 'B.x A.x _1.x' },
  ];
  for (const c of cases) {
    const server = list(c.server);
    const got = keepLocalOrder(list(c.local), server, (r) => r.key, (r) => r.group);
    assert.equal(order(got), c.want, c.why);
    assert.equal(got.length, server.length, c.why + ': every record of the server, once');
  }
});
