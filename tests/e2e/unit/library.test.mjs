// The library as plain data: which layer the page starts from, the normalisation and clean-ups
// of a loaded document, tombstones, the written document and the read functions.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import {
  DEFAULT_GROUPS, MAX_TOMBSTONES, addTombstone, buildDocument, chooseDocument, cleanDocument, countInGroup,
  countInSub, catName, emptyLibrary, extractVars, groupName, isOrphanSub, ownerOf, parentOfSub, parseDocument, subName,
} from '../../../ui/lib/library.js';
import { categoryIdOf, replyIdOf, serverId, uid, newDeviceId } from '../../../ui/lib/ids.js';

const NOW = 1_760_000_000_000;
const A = { phone: '13800000001', account_code: '1001' };
const B = { phone: '13800000002', account_code: '1001' };
const owned = (doc, owner) => ({ ...doc, owner });

function clean(doc, view = { currentGroup: 'all', currentSub: '', mgrSubSet: '' }) {
  let n = 0;
  const { lib, saves } = cleanDocument(doc, { now: NOW, makeId: () => 'new' + n++, deviceId: 'pc_test', view });
  return { lib, saves, view };
}

test('the page starts from the right layer', () => {
  const file = { updatedAt: 500, tag: 'file' };
  const cases = [
    { name: 'file alone', in: { file }, source: 'file' },
    { name: 'cache alone', in: { cache: owned({ updatedAt: 1, tag: 'cache' }, A), owner: A }, source: 'cache' },
    { name: 'newer cache', in: { file, cache: owned({ updatedAt: 501, tag: 'cache' }, A), owner: A }, source: 'cache' },
    { name: 'older cache', in: { file, cache: owned({ updatedAt: 499, tag: 'cache' }, A), owner: A }, source: 'file' },
    { name: 'equal times take the file', in: { file, cache: owned({ updatedAt: 500, tag: 'cache' }, A), owner: A }, source: 'file' },
    { name: 'native file (updatedAt 0) loses to any later cache',
      in: { file: { updatedAt: 0, tag: 'file' }, cache: owned({ updatedAt: 1, tag: 'cache' }, A), owner: A }, source: 'cache' },
    { name: 'missing time counts as 0',
      in: { file: { tag: 'file' }, cache: owned({ tag: 'cache' }, A), owner: A }, source: 'file' },
    { name: 'unreadable file falls back to the cache', in: { file: null, cache: owned({ updatedAt: 1, tag: 'cache' }, A), owner: A }, source: 'cache' },
    { name: 'v2 only', in: { legacy: { tag: 'legacy' } }, source: 'legacy' },
    { name: 'v2 is not used when a file exists', in: { file, legacy: { tag: 'legacy' } }, source: 'file' },
    { name: 'nothing', in: {}, source: 'none' },
    { name: 'another owner\'s cache is ignored',
      in: { cache: owned({ updatedAt: 9, tag: 'cache' }, A), owner: B, legacy: { tag: 'legacy' } }, source: 'legacy' },
    { name: 'another owner\'s newer cache does not beat the file',
      in: { file, cache: owned({ updatedAt: 9e12, tag: 'cache' }, A), owner: B }, source: 'file' },
    { name: 'a logged-in user does not take a cache written logged out',
      in: { cache: owned({ updatedAt: 9, tag: 'cache' }, null), owner: A }, source: 'none' },
    { name: 'a cache without owner is nobody\'s', in: { cache: { updatedAt: 9, tag: 'cache' }, owner: A }, source: 'none' },
    { name: 'logged out, a cache written logged out', in: { cache: owned({ updatedAt: 9, tag: 'cache' }, null) }, source: 'cache' },
  ];
  for (const c of cases) {
    const got = chooseDocument(c.in);
    assert.equal(got.source, c.source, c.name);
    if (c.source !== 'none') assert.equal(got.doc.tag, c.source, c.name);
  }
});

test('owners come from get_auth\'s user', () => {
  assert.equal(ownerOf(null), null);
  assert.equal(ownerOf({ loggedIn: false, token: null, user: null }), null);
  assert.deepEqual(ownerOf({ loggedIn: true, token: 't', user: JSON.stringify({ phone: '138', account_code: '1002', name: 'x' }) }),
    { phone: '138', account_code: '1002' });
  assert.deepEqual(ownerOf({ loggedIn: true, token: 't', user: '{not json' }), { phone: '', account_code: '' });
});

test('unreadable texts are no document', () => {
  for (const text of [null, '', '{', 'null', '42', '[]', '"x"']) assert.equal(parseDocument(text), null, String(text));
  assert.deepEqual(parseDocument('{"schema":3}'), { schema: 3 });
});

test('a loaded document is normalised and sorted', () => {
  const { lib } = clean({
    updatedAt: 0,
    groups: [DEFAULT_GROUPS[1], { ...DEFAULT_GROUPS[0], order: -1, createdAt: 5 }],
    subCats: [
      { id: 'cat_2', parentId: 'group_work', name: 'B', order: 2, _cloudId: 2 },
      { id: 'cat_1', parentId: 'group_work', name: 'A', order: 1, createdAt: 7, _cloudId: '1' },
      { parentId: 'group_work', name: 'C', _cloudId: 'x" onmouseover="alert(1)' },
    ],
    templates: [
      { id: 't1', title: 'T', content: 'c', subCat: 'cat_1', _cloudId: 2 ** 53 },
      null,
      { id: 't2', title: 'U', content: 'd', order: 'first', _cloudId: -4 },
    ],
  });
  assert.deepEqual(lib.groups.map((g) => g.id), ['group_work', 'group_personal']);
  assert.deepEqual(lib.subCats.map((c) => c.id), ['cat_1', 'cat_2', 'new0'], 'the record without id got one and kept index order');
  const [a, , c] = lib.subCats;
  assert.equal(a.createdAt, 7);
  assert.equal(a.updatedAt, 7, 'updatedAt falls back to createdAt');
  assert.equal(c.createdAt, NOW);
  assert.equal(c.scope, 'shared');
  assert.equal(a._cloudId, 1, 'a decimal server id becomes a number');
  assert.equal(c._cloudId, null, 'anything but a safe integer is no server id');
  assert.deepEqual(lib.templates.map((t) => t.id), ['t1', 't2'], 'a record that is not an object is skipped');
  assert.equal(lib.templates[0]._cloudId, null);
  assert.equal(lib.templates[1]._cloudId, null);
  assert.equal(lib.templates[1].order, 2, 'an order that is not a number becomes its index in the document');
  assert.equal(lib.templates[1].subCat, '');
  assert.equal(lib.templates[1].fav, false);
});

test('clean-ups of a loaded document', async (t) => {
  await t.test('missing or empty groups give the built-in ones; one present gets the other at its place', () => {
    for (const groups of [undefined, [], 'x']) {
      const { lib } = clean({ groups });
      assert.deepEqual(lib.groups.map((g) => g.id), ['group_work', 'group_personal']);
    }
    const { lib, saves } = clean({ groups: [{ ...DEFAULT_GROUPS[1] }] });
    assert.deepEqual(lib.groups.map((g) => g.id), ['group_work', 'group_personal']);
    assert.equal(saves, 1, 'the repair is saved');
    const only = clean({ groups: [{ ...DEFAULT_GROUPS[0] }] }).lib;
    assert.deepEqual(only.groups.map((g) => g.id), ['group_work', 'group_personal']);
  });

  await t.test('个人 becomes 私人, other names stay; builtin is set', () => {
    const cases = [['个人', '私人'], ['  个人 ', '私人'], ['个人助理', '个人助理'], ['我的', '我的']];
    for (const [name, want] of cases) {
      const { lib } = clean({ groups: [{ ...DEFAULT_GROUPS[0] }, { id: 'group_personal', name, icon: '👤', type: 'private' }] });
      assert.equal(lib.groups[1].name, want, name);
      assert.equal(lib.groups[1].builtin, true);
    }
  });

  await t.test('a custom group moves its categories to 工作 and leaves one tombstone', () => {
    const view = { currentGroup: 'g_old', currentSub: 'cat_9', mgrSubSet: 'g_old' };
    const { lib, view: after } = clean({
      groups: [{ ...DEFAULT_GROUPS[0] }, { ...DEFAULT_GROUPS[1] }, { id: 'g_old', name: '旧分组' }],
      subCats: [{ id: 'cat_9', parentId: 'g_old', name: '售后' }],
      templates: [{ id: 'r1', subCat: 'g_old', title: '挂在分组上' }, { id: 'r2', subCat: 'cat_9', title: '在分类里' }],
    }, view);
    assert.deepEqual(lib.groups.map((g) => g.id), ['group_work', 'group_personal']);
    assert.equal(lib.subCats[0].parentId, 'group_work');
    assert.deepEqual(lib.templates.map((r) => [r.id, r.subCat]), [['r1', ''], ['r2', 'cat_9']]);
    assert.deepEqual(lib.tombstones.map((x) => [x.kind, x.id, x.deviceId]), [['group', 'g_old', 'pc_test']]);
    assert.deepEqual(after, { currentGroup: 'group_work', currentSub: '', mgrSubSet: '' });
  });

  await t.test('a custom group ahead of a private 工作 never receives the categories', () => {
    const { lib } = clean({
      groups: [{ id: 'g_x', name: 'X', type: 'shared' }, { ...DEFAULT_GROUPS[0], type: 'private' }, { ...DEFAULT_GROUPS[1] }],
      subCats: [{ id: 'c1', parentId: 'g_x', name: 'n' }],
      templates: [{ id: 'r', subCat: 'c1' }],
    });
    assert.deepEqual(lib.subCats.map((c) => [c.id, c.parentId]), [['c1', 'group_work']]);
    assert.equal(lib.templates.length, 1);
  });

  await t.test('duplicates by case and spaces merge into the first; other groups stay apart', () => {
    const { lib } = clean({
      subCats: [
        { id: 'c1', parentId: 'group_work', name: 'Shipping' },
        { id: 'c2', parentId: 'group_personal', name: 'shipping' },
        { id: 'c3', parentId: 'group_work', name: '  SHIPPING ' },
        { id: 'c4', parentId: 'group_work', name: 'Ärger' },
        { id: 'c5', parentId: 'group_work', name: 'ärger' },
      ],
      templates: [{ id: 'r1', subCat: 'c3' }, { id: 'r2', subCat: 'c2' }, { id: 'r3', subCat: 'c5' }],
    });
    assert.deepEqual(lib.subCats.map((c) => c.id), ['c1', 'c2', 'c4']);
    assert.deepEqual(lib.templates.map((r) => r.subCat), ['c1', 'c2', 'c4']);
    assert.deepEqual(lib.tombstones.map((x) => [x.kind, x.id]), [['subCat', 'c3'], ['subCat', 'c5']]);
  });

  await t.test('a category of a missing group goes, its replies stay unassigned', () => {
    const { lib } = clean({
      subCats: [{ id: 'c1', parentId: 'group_gone', name: '孤儿' }, { id: 'c2', parentId: 'group_work', name: '在' }],
      templates: [
        { id: 'local', subCat: 'c1', title: '只在本机' },
        { id: 'kept', subCat: 'c2' },
        { id: 'loose', subCat: '' },
      ],
    });
    assert.deepEqual(lib.subCats.map((c) => c.id), ['c2']);
    assert.deepEqual(lib.templates.map((r) => [r.id, r.subCat]), [['local', ''], ['kept', 'c2'], ['loose', '']]);
    assert.equal(lib.tombstones.length, 0, 'dropping an orphan leaves no tombstone');
  });

  await t.test('the view stays on fav or an existing group, else goes to the default group', () => {
    const cases = [
      [{ currentGroup: 'fav', currentSub: '' }, 'fav'],
      [{ currentGroup: 'group_personal', currentSub: 'c' }, 'group_personal'],
      [{ currentGroup: 'all', currentSub: 'c' }, 'group_work'],
      [{ currentGroup: 'vanished', currentSub: 'c' }, 'group_work'],
    ];
    for (const [view, want] of cases) {
      const keep = view.currentGroup === want;
      const { view: after } = clean({}, { ...view, mgrSubSet: '' });
      assert.equal(after.currentGroup, want, view.currentGroup);
      assert.equal(after.currentSub, keep ? view.currentSub : '');
    }
  });
});

test('tombstones: one per kind and id, the newest 500', () => {
  const lib = emptyLibrary();
  for (let i = 0; i < MAX_TOMBSTONES; i++) lib.tombstones.push({ kind: 'subCat', id: 'c' + i, deletedAt: 1000 + i, deviceId: 'd' });
  lib.tombstones.splice(3, 0, { kind: 'group', id: 'oldest', deletedAt: 1 });
  lib.tombstones.pop();
  addTombstone(lib, 'subCat', 'c10', 5000, 'pc_me');
  assert.equal(lib.tombstones.filter((x) => x.id === 'c10').length, 1, 'the same kind and id is replaced');
  assert.equal(lib.tombstones.length, MAX_TOMBSTONES);
  addTombstone(lib, 'group', 'c10', 6000, 'pc_me');
  assert.equal(lib.tombstones.length, MAX_TOMBSTONES, 'the 501st drops one');
  assert.ok(!lib.tombstones.some((x) => x.id === 'oldest'), 'the oldest is the one dropped');
  assert.deepEqual(lib.tombstones.at(-1), { kind: 'group', id: 'c10', deletedAt: 6000, deviceId: 'pc_me' });
  addTombstone(lib, 'group', '', 7000, 'pc_me');
  assert.equal(lib.tombstones.at(-1).deletedAt, 6000, 'an empty id records nothing');
});

test('the written document: schema 3, fixed key order, orders rewritten', () => {
  const lib = emptyLibrary();
  lib.groups = [{ id: 'group_work', order: 9 }, { id: 'group_personal', order: 3 }];
  lib.templates = [{ id: 'a', order: 7 }];
  const doc = buildDocument(lib, { now: NOW, deviceId: 'pc_x' });
  assert.deepEqual(Object.keys(doc), ['schema', 'deviceId', 'updatedAt', 'groups', 'subCats', 'templates', 'trash', 'tombstones']);
  assert.equal(doc.schema, 3);
  assert.equal(doc.updatedAt, NOW);
  assert.deepEqual(doc.groups.map((g) => g.order), [0, 1]);
  assert.equal(doc.templates[0].order, 0);
});

test('a native panel document comes back as a full schema-3 document', () => {
  const text = fs.readFileSync(new URL('../../fixtures/native-library.json', import.meta.url), 'utf8');
  const native = parseDocument(text);
  const { lib } = clean(native);
  const doc = JSON.parse(JSON.stringify(buildDocument(lib, { now: NOW, deviceId: 'pc_x' })));
  assert.equal(doc.schema, 3);
  for (const list of ['groups', 'subCats', 'templates']) {
    doc[list].forEach((r, i) => {
      assert.equal(r.order, i);
      assert.ok(r.createdAt > 0 && r.updatedAt > 0, list + ' ' + r.id);
    });
  }
  for (const c of doc.subCats) assert.equal(typeof c.scope, 'string');
  assert.deepEqual(doc.templates.map((r) => r.content), native.templates.map((r) => r.content), 'every reply kept, in order');
  assert.deepEqual(doc.subCats.map((c) => c.name), native.subCats.map((c) => c.name));
});

test('read functions', () => {
  const lib = emptyLibrary();
  lib.groups = DEFAULT_GROUPS.map((g) => ({ ...g }));
  lib.subCats = [{ id: 'c1', parentId: 'group_work', name: '售前' }, { id: 'c2', parentId: 'group_personal', name: '我的' }];
  lib.templates = [{ id: 'a', subCat: 'c1', fav: true }, { id: 'b', subCat: 'c1' }, { id: 'c', subCat: '' , fav: true }, { id: 'd', subCat: 'c2' }];
  assert.equal(parentOfSub(lib, 'c2'), 'group_personal');
  assert.equal(parentOfSub(lib, 'nope'), '');
  assert.equal(subName(lib, 'c1'), '售前');
  assert.equal(subName(lib, 'nope'), '待归置');
  assert.equal(catName(lib, ''), '待归置');
  assert.equal(groupName(lib, 'group_work'), '工作');
  assert.equal(groupName(lib, 'x'), '待归置');
  assert.deepEqual(['all', 'fav', 'group_work', 'group_personal'].map((g) => countInGroup(lib, g)), [4, 2, 2, 1]);
  assert.equal(countInSub(lib, 'c1'), 2);
  assert.deepEqual(['', 'c1', 'gone'].map((id) => isOrphanSub(lib, id)), [true, false, true]);
});

test('variables between braces', () => {
  const cases = [
    ['您好 {name}，订单 {order} 已发货，{ name } 请查收', ['name', 'order']],
    ['{}{  }{a{b}c}', ['b']],
    ['没有变量', []],
    [null, []],
  ];
  for (const [content, want] of cases) assert.deepEqual(extractVars(content), want, String(content));
});

test('ids', () => {
  assert.match(uid(NOW, () => 0.5), /^[0-9a-z]+$/);
  assert.equal(uid(NOW, () => 0).slice(0, -5), NOW.toString(36));
  assert.match(newDeviceId(NOW, Math.random), /^pc_[0-9a-z]+$/);
  assert.equal(newDeviceId(NOW, () => 0.999999).slice(-6), 'zzzzzz');
  const ids = [
    [17, 17], ['17', 17], [2 ** 53 - 1, 2 ** 53 - 1], [2 ** 53, null], ['9007199254740993', null], [0, null], [-3, null],
    [1.5, null], ['017', null], ['1e3', null], ['12 ', null], ['1);alert(1)//', null], [true, null], [null, null], [{}, null],
  ];
  for (const [v, want] of ids) assert.equal(serverId(v), want, JSON.stringify(v));
  assert.equal(replyIdOf(5), 'srv_5');
  assert.equal(categoryIdOf('x'), null);
});
