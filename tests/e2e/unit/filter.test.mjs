// Which replies the main view lists, where the keys move the selection, and which uses of a
// card the copy de-duplication lets through.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { COPY_DEDUP_MS, applyFilter, copyDedup, listKey } from '../../../ui/lib/filter.js';

// Two groups, a category in each, a favourite, an orphan naming a vanished category and one
// with no category at all.
const LIB = {
  groups: [{ id: 'group_work' }, { id: 'group_personal' }],
  subCats: [{ id: 'cat_1', parentId: 'group_work' }, { id: 'cat_2', parentId: 'group_work' }, { id: 'cat_3', parentId: 'group_personal' }],
  templates: [
    { id: 'a', title: '发货时间', content: '今天发货', subCat: 'cat_1', fav: false },
    { id: 'b', title: '退换货', content: '支持 ABC 七天无理由', subCat: 'cat_2', fav: true },
    { id: 'c', title: '下班', content: '明天见', subCat: 'cat_3', fav: true },
    { id: 'd', title: '旧分类的', content: 'abc 孤儿', subCat: 'cat_gone', fav: false },
    { id: 'e', content: '没有标题 也没有分类', subCat: '', fav: true },
  ],
};

test('the filter: group, category, keyword, favourites and orphans', () => {
  const cases = [
    ['all', '', '', ['a', 'b', 'c', 'd', 'e']],
    ['group_work', '', '', ['a', 'b', 'd', 'e']],
    ['group_personal', '', '', ['c', 'd', 'e']],
    ['group_work', 'cat_2', '', ['b']],
    ['group_personal', 'cat_1', '', []],
    ['all', 'cat_1', '', ['a', 'b', 'c', 'd', 'e']],
    ['fav', '', '', ['b', 'c', 'e']],
    ['fav', 'cat_2', '', ['b', 'c', 'e']],
    ['group_work', '', 'ABC', ['b', 'd']],
    ['group_work', '', 'abc', ['b', 'd']],
    ['group_personal', '', '没有', ['e']],
    ['fav', '', '发货', []],
    ['group_work', 'cat_gone', '', ['d']],
    ['group_gone', '', '', ['d', 'e']],
    ['all', '', '不存在的词', []],
  ];
  for (const [currentGroup, currentSub, keyword, ids] of cases) {
    assert.deepEqual(applyFilter(LIB, { currentGroup, currentSub, keyword }).map((t) => t.id), ids, `${currentGroup}/${currentSub}/${keyword}`);
  }
});

test('the filter keeps document order and lists an orphan once per group', () => {
  const lib = { groups: [], subCats: [], templates: [{ id: 'x', subCat: '' }, { id: 'y', subCat: 'nope' }] };
  assert.deepEqual(applyFilter(lib, { currentGroup: 'group_work' }).map((t) => t.id), ['x', 'y']);
});

test('a reply edited in place is searched by its new text', () => {
  const reply = { id: 'x', title: 'Old', content: 'first' };
  const lib = { groups: [], subCats: [], templates: [reply] };
  const found = (keyword) => applyFilter(lib, { keyword }).map((t) => t.id);
  assert.deepEqual(found('old'), ['x']);
  Object.assign(reply, { title: 'New', content: 'Second' });
  assert.deepEqual([found('old'), found('first'), found('second'), found('NEW')], [[], [], ['x'], ['x']]);
});

test('copy de-duplication is by card and 400 ms', () => {
  const cases = [
    ['same card within the window', [[0, 0], [0, 150], [0, COPY_DEDUP_MS - 1]], [true, false, false]],
    ['same card 500 ms apart', [[2, 0], [2, 500]], [true, true]],
    ['different cards 100 ms apart', [[0, 0], [1, 100], [0, 200]], [true, true, true]],
    ['the window counts from the last use that passed', [[3, 0], [3, 300], [3, 401]], [true, false, true]],
  ];
  for (const [name, uses, passes] of cases) {
    let last = null;
    const got = uses.map(([i, at]) => { const d = copyDedup(last, i, at); last = d.last; return d.pass; });
    assert.deepEqual(got, passes, name);
  }
});

test('keys in the search box move the selection and use a card', () => {
  const cases = [
    ['ArrowDown', 2, 5, 3, -1],
    ['ArrowDown', 4, 5, 4, -1],
    ['ArrowDown', -1, 0, -1, -1],
    ['ArrowUp', -1, 5, 0, -1],
    ['ArrowUp', 3, 5, 2, -1],
    ['Enter', 3, 5, 3, 3],
    ['Enter', -1, 5, -1, 0],
    ['Enter', -1, 0, -1, -1],
  ];
  for (const [key, selected, count, next, use] of cases) {
    const k = listKey(key, selected, count);
    assert.deepEqual([k.handled, k.selected, k.use], [true, next, use], `${key} at ${selected} of ${count}`);
  }
  assert.equal(listKey('a', 1, 5).handled, false);
});
