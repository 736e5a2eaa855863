// The library as a mirror of the cloud: the mapping of the server's lists, the change
// fingerprint, and the sync runner's locks, baseline, own writes and owed syncs over fake ports.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fingerprint } from '../../../ui/lib/fingerprint.js';
import { SYNC_READS, SYNC_TEXT, createSync, mirrorLibrary, versionMoved } from '../../../ui/lib/sync.js';

const T1 = '2025-06-01T08:00:00.000Z';
const MS1 = Date.parse(T1);

test('the server\'s lists become the library', () => {
  const current = {
    subCats: [
      { id: 'cat_5', _cloudId: 5, parentId: 'group_personal', name: '旧名' },
      { id: 'sub_x', parentId: 'group_personal', name: ' 我的常用 ' },
      { id: 'sub_local', parentId: 'group_gone', name: '本地分类' },
    ],
    templates: [
      { id: 'srv_9', _cloudId: 9, title: '旧', content: '旧', subCat: 'cat_5', fav: true, createdAt: 111, updatedAt: 222 },
      { id: 'loc_1', title: '未上传', content: '本地', subCat: 'sub_local', fav: true, createdAt: 5, updatedAt: 6 },
      { id: 'loc_2', title: '分类没了', content: '本地', subCat: 'sub_x', fav: false, createdAt: 7, updatedAt: 8 },
    ],
  };
  const cats = [
    { id: 5, name: '改名了' },                         // no scope, twin by id in group_personal
    { id: 6, name: '我的常用' },                       // no scope, twin by name
    { id: 7, name: '售后', scope: 'private' },
    { id: 8, name: '新的' },                           // no scope, no twin
    { id: 'bad', name: '坏 id' }, { id: 2.5, name: '小数' }, { id: 7, name: '重复', scope: 'shared' }, null,
  ];
  const replies = [
    { id: 9, category_id: 5, title: '', content: null, created_at: 'not a time', updated_at: T1 },
    { id: 10, category_id: 99, title: '无分类', content: 'x', created_at: T1 },
    { id: 11, category_id: null, content: 'y' },
    { id: -1, title: '负 id' }, { id: 9, title: '重复' }, 'junk',
  ];
  const got = mirrorLibrary(current, replies, cats);
  // New categories go before the known one of their group that the server lists after them,
  // else to the end; a local category whose group is gone counts as new in its new group.
  assert.deepEqual(got.subCats.map((c) => [c.id, c.parentId, c.name, c.scope, c._cloudId ?? null, c.order]), [
    ['cat_5', 'group_personal', '改名了', 'shared', 5, 0],
    ['cat_6', 'group_personal', '我的常用', 'shared', 6, 1],
    ['cat_7', 'group_personal', '售后', 'private', 7, 2],
    ['sub_x', 'group_personal', ' 我的常用 ', undefined, null, 3],
    ['cat_8', 'group_work', '新的', 'shared', 8, 4],
    ['sub_local', 'group_work', '本地分类', undefined, null, 5],
  ]);
  assert.deepEqual(got.templates.map((t) => [t.id, t.title, t.content, t.subCat, t.fav, t.createdAt, t.updatedAt, t.order]), [
    ['srv_9', '未命名', '', 'cat_5', true, 111, MS1, 0],     // an unreadable time keeps the record's own
    ['loc_1', '未上传', '本地', 'sub_local', true, 5, 6, 1],  // never uploaded: kept in its place
    ['loc_2', '分类没了', '本地', 'sub_x', false, 7, 8, 2],
    ['srv_10', '无分类', 'x', '', false, MS1, 0, 3],         // unknown category; no time and no twin: 0
    ['srv_11', '未命名', 'y', '', false, 0, 0, 4],
  ]);
  assert.equal(current.templates[0].title, '旧', 'the current library is not changed');

  // The end of clear-all drops what was never uploaded.
  const cleared = mirrorLibrary(current, [], [], { dropLocal: true });
  assert.deepEqual([cleared.subCats, cleared.templates], [[], []]);
  // A local reply whose local category went with it becomes unassigned.
  const gone = mirrorLibrary({ subCats: [], templates: [{ id: 'l', subCat: 'sub_gone' }] }, [], []);
  assert.equal(gone.templates[0].subCat, '');
});

test('a replace keeps each reply\'s favourite mark and the user\'s order', async (t) => {
  const cats = [{ id: 1, name: '售后', scope: 'shared' }, { id: 2, name: '物流', scope: 'shared' }];
  const reply = (id, cat, title = 'r' + id) => ({ id, category_id: cat, title, content: title + '的内容' });
  const server = [reply(1, 1), reply(2, 1), reply(3, 1), reply(4, 2)];
  const first = mirrorLibrary({ subCats: [], templates: [] }, server, cats);
  const shape = (lib) => lib.templates.map((r) => r.title + (r.fav ? '*' : '') + '@' + r.subCat);
  const cases = [
    { why: 'a fresh library: no stars, the server\'s order', local: null, server, want: ['r1@cat_1', 'r2@cat_1', 'r3@cat_1', 'r4@cat_2'] },
    { why: 'an edit on the server keeps the star and the place',
      local: (l) => { l.templates[1].fav = true; l.templates.unshift(l.templates.pop()); },
      server: [reply(1, 1), reply(2, 1, 'r2 改'), reply(3, 1), reply(4, 2)],
      want: ['r4@cat_2', 'r1@cat_1', 'r2 改*@cat_1', 'r3@cat_1'] },
    { why: 'a reply deleted on the server goes with its star', local: (l) => { l.templates[2].fav = true; },
      server: [reply(1, 1), reply(2, 1), reply(4, 2)], want: ['r1@cat_1', 'r2@cat_1', 'r4@cat_2'] },
    { why: 'a reply created elsewhere joins the end of its category\'s known ones',
      local: (l) => { l.templates.reverse(); l.templates[0].fav = true; },
      server: [...server, reply(5, 1)], want: ['r4*@cat_2', 'r3@cat_1', 'r2@cat_1', 'r1@cat_1', 'r5@cat_1'] },
    { why: 'a reply moved to another category keeps its star, placed there by the server',
      local: (l) => { l.templates[0].fav = true; },
      server: [reply(1, 2), reply(2, 1), reply(3, 1), reply(4, 2)], want: ['r2@cat_1', 'r3@cat_1', 'r1*@cat_2', 'r4@cat_2'] },
    { why: 'the server\'s own order changes nothing of the user\'s',
      local: (l) => { l.templates[3].fav = true; }, server: [...server].reverse(), want: ['r1@cat_1', 'r2@cat_1', 'r3@cat_1', 'r4*@cat_2'] },
  ];
  for (const c of cases) {
    await t.test(c.why, () => {
      const local = c.local ? structuredClone(first) : { subCats: [], templates: [] };
      if (c.local) c.local(local);
      const got = mirrorLibrary(local, c.server, cats);
      assert.deepEqual(shape(got), c.want);
      got.templates.forEach((r, i) => assert.equal(r.order, i));
    });
  }

  await t.test('categories keep the user\'s order within their group', () => {
    const local = structuredClone(first);
    local.subCats.reverse();
    const got = mirrorLibrary(local, server, [...cats, { id: 3, name: '新分类', scope: 'shared' }]);
    assert.deepEqual(got.subCats.map((c) => c.name), ['物流', '售后', '新分类']);
  });
});

test('the same server data gives the same fingerprint, sync after sync', () => {
  const cats = [{ id: 1, name: 'A', scope: 'shared' }, { id: 2, name: 'B' }];
  const replies = [{ id: 1, category_id: 1, title: 't', content: 'c' }, { id: 2, title: 'u', created_at: 'x' }];
  const first = mirrorLibrary({ subCats: [], templates: [] }, replies, cats);
  const again = mirrorLibrary(first, replies, cats);
  assert.equal(fingerprint(again), fingerprint(first), 'times without a text stay put');

  const base = fingerprint(first);
  const changes = [
    ['category order only', (l) => { l.subCats.reverse(); }, false],
    ['a favourite', (l) => { l.templates[0].fav = true; }, false],
    ['reply order', (l) => { l.templates.forEach((t) => { t.order = 9; }); }, false],
    ['groups reset', (l) => { l.groups = []; }, false],
    ['a title', (l) => { l.templates[0].title = 'T'; }, true],
    ['a category name', (l) => { l.subCats[0].name = 'Z'; }, true],
    ['a category\'s group', (l) => { l.subCats[1].parentId = 'group_personal'; }, true],
    ['reply order in the list', (l) => { l.templates.reverse(); }, true],
    ['an update time', (l) => { l.templates[1].updatedAt = 5; }, true],
    ['a reply\'s category', (l) => { l.templates[1].subCat = 'cat_1'; }, true],
    ['a field separator in a title', (l) => { l.templates[0].title = 't\u0001c'; l.templates[0].content = ''; }, true],
  ];
  for (const [name, change, differs] of changes) {
    const lib = structuredClone(first);
    change(lib);
    assert.equal(fingerprint(lib) !== base, differs, name);
  }
});

// A fake world for the runner: a server whose answers the test sets, and a library.
function world() {
  const w = {
    server: { v: '1', replies: [{ id: 1, title: 'a' }], cats: [] },
    lib: { subCats: [], templates: [] },
    toasts: [], logs: [], renders: 0, fetches: 0, loggedIn: true, gates: [], fail: null,
    // Called while the replies are read, with the number of the read: another device's doing.
    duringRead: null,
  };
  // A fetch that waits until the test opens its gate.
  const gated = async () => {
    if (w.hold) await new Promise((r) => w.gates.push(r));
  };
  w.open = () => { const g = w.gates.splice(0); g.forEach((r) => r()); };
  w.ports = {
    auth: async () => ({ loggedIn: w.loggedIn }),
    hasToken: () => w.loggedIn,
    dataVersion: async () => w.server.v,
    fetchReplies: async () => {
      w.fetches++;
      const snapshot = structuredClone(w.server.replies);
      await gated();
      if (w.duringRead) w.duringRead(w.fetches);
      if (w.fail) throw Object.assign(new Error(w.fail), w.failRetry ? { retry: true } : {});
      return snapshot;
    },
    fetchCategories: async () => structuredClone(w.server.cats),
    fingerprint: () => fingerprint(w.lib),
    replace: async (list, cats) => { Object.assign(w.lib, mirrorLibrary(w.lib, list, cats)); return w.lib.templates.length; },
    render: () => { w.renders++; },
    toast: (t) => w.toasts.push(t),
    log: (l) => w.logs.push(l),
    setInterval: () => {},
  };
  w.sync = createSync(w.ports);
  w.serverWrite = (title) => {
    w.server.replies = [...w.server.replies, { id: w.server.replies.length + 1, title }];
    w.server.v = String(Number(w.server.v) + 1);
  };
  return w;
}
const tick = () => new Promise((r) => setImmediate(r));
const titles = (w) => w.lib.templates.map((t) => t.title);

test('a sync tells the user once, and an unchanged one says nothing', async () => {
  const w = world();
  await w.sync.syncFromCloud();
  assert.deepEqual([w.toasts, w.renders, w.sync.baseline], [[SYNC_TEXT.startToast(1)], 1, '1']);
  await w.sync.syncFromCloud();
  assert.deepEqual([w.toasts.length, w.renders], [1, 1]);
  assert.equal(w.logs.at(-1), SYNC_TEXT.unchangedLine(1));
  w.loggedIn = false;
  await w.sync.syncFromCloud();
  assert.equal(w.fetches, 2, 'logged out: no request');
});

test('polls: the first answer is the baseline; a failed poll sync is tried again', async () => {
  const w = world();
  await w.sync.pollCloudVersion();
  assert.deepEqual([w.sync.baseline, w.fetches], ['1', 0]);
  w.serverWrite('b');
  w.fail = 'Failed to fetch';
  await w.sync.pollCloudVersion();
  assert.deepEqual(w.toasts, [SYNC_TEXT.failedToast('Failed to fetch')]);
  assert.equal(w.sync.baseline, '1', 'the baseline stays');
  w.fail = null;
  await w.sync.pollCloudVersion();
  assert.deepEqual([titles(w), w.toasts.at(-1), w.sync.baseline], [['a', 'b'], SYNC_TEXT.pollToast, '2']);
  await w.sync.pollCloudVersion();
  assert.equal(w.fetches, 2, 'same version: nothing fetched');
});

test('a poll sync that keeps failing says so once, and again only after one went through', async () => {
  const w = world();
  await w.sync.pollCloudVersion();
  const failed = SYNC_TEXT.failedToast('Failed to fetch');
  // [step, toasts of failure after it]
  const steps = [
    ['the first failure', () => { w.serverWrite('b'); w.fail = 'Failed to fetch'; }, 1],
    ['the next period fails again', () => {}, 1],
    ['and again', () => {}, 1],
    ['a sync that goes through', () => { w.fail = null; }, 1],
    ['the server fails once more', () => { w.serverWrite('c'); w.fail = 'Failed to fetch'; }, 2],
    ['and again', () => {}, 2],
  ];
  for (const [step, change, shown] of steps) {
    change();
    await w.sync.pollCloudVersion();
    assert.equal(w.toasts.filter((x) => x === failed).length, shown, step);
  }
  assert.equal(w.logs.filter((l) => l === SYNC_TEXT.failedLine).length, 5, 'every failure is logged');
  // A sync the user started always says why it failed.
  await w.sync.syncFromCloud();
  assert.equal(w.toasts.at(-1), failed);
  assert.equal(w.toasts.filter((x) => x === failed).length, 3);
});

test('own writes: no toast, another device\'s change comes along, and the next poll is quiet', async () => {
  const w = world();
  await w.sync.syncFromCloud();
  w.toasts.length = 0;
  w.serverWrite('other device');
  w.serverWrite('own');
  w.sync.noteLocalWrite();
  await tick(); await tick(); await tick();
  while (w.sync.busy) await tick();
  assert.deepEqual(titles(w), ['a', 'other device', 'own']);
  assert.deepEqual(w.toasts, []);
  const fetched = w.fetches;
  await w.sync.pollCloudVersion();
  assert.equal(w.fetches, fetched, 'the own version is the baseline already');
});

test('a write during a sync discards its replace and runs it again; requests meanwhile are owed', async () => {
  const w = world();
  w.hold = true;
  const first = w.sync.syncFromCloud();
  await tick();
  w.serverWrite('edited meanwhile');
  w.sync.noteLocalWrite();
  const owedPoll = w.sync.syncFromCloud(true);
  assert.equal(w.logs.filter((l) => l === SYNC_TEXT.busySkip).length, 2);
  w.hold = false;
  w.open();
  await first;
  await owedPoll;
  assert.deepEqual(titles(w), ['a', 'edited meanwhile']);
  assert.equal(w.fetches, 2, 'the discarded pass and its rerun, which covers what was owed');

  // The bulk lock: nothing starts; the owed sync goes with the operation's closing sync.
  w.sync.setBulk(true);
  w.serverWrite('imported');
  w.sync.noteLocalWrite();
  await w.sync.syncFromCloud(true);
  assert.equal(w.fetches, 2);
  assert.ok(w.logs.includes(SYNC_TEXT.bulkSkip));
  w.sync.setBulk(false);
  await w.sync.syncFromCloud();
  assert.deepEqual([w.fetches, titles(w).at(-1), w.toasts.at(-1)], [3, 'imported', SYNC_TEXT.pollToast]);
});

test('a pass under way when a bulk operation takes the lock', async (t) => {
  // [case, lock freed before the pass ends, fetches and titles once the pass is over]
  const cases = [
    ['the lock held on: no rerun and no replace until the closing sync', false, 1, []],
    ['the lock freed meanwhile: the rerun goes at once', true, 2, ['a', 'imported']],
  ];
  for (const [name, freedEarly, fetches, afterPass] of cases) {
    await t.test(name, async () => {
      const w = world();
      w.hold = true;
      const first = w.sync.syncFromCloud();
      await tick();
      w.sync.setBulk(true);
      w.serverWrite('imported');
      w.sync.noteLocalWrite();
      if (freedEarly) w.sync.setBulk(false);
      w.hold = false;
      w.open();
      await first;
      for (let i = 0; i < 5; i++) await tick();
      assert.deepEqual([w.fetches, titles(w), w.sync.busy], [fetches, afterPass, false]);
      w.sync.setBulk(false);
      await w.sync.syncFromCloud();
      assert.deepEqual([w.fetches, titles(w)], [fetches + 1, ['a', 'imported']]);
    });
  }
});

test('the last pass\'s failure stays readable for the operation that awaited it', async () => {
  const w = world();
  w.fail = '拉取话术失败（500）';
  await w.sync.syncFromCloud();
  assert.equal(w.sync.lastFailure, '拉取话术失败（500）');
  assert.equal(w.toasts.at(-1), SYNC_TEXT.failedToast('拉取话术失败（500）'));
  w.fail = null;
  await w.sync.request('silent');
  assert.equal(w.sync.lastFailure, null, 'a pass that went through clears it');
});

test('a library that changed while it was read is read again, a few times at most, never taken', async (t) => {
  const short = '拉取话术不完整：收到 100 条，云端共 250 条';
  // [case, set-up of the world, reads, titles after, last toast, baseline after]
  const cases = [
    ['another device writes while the replies are read: read again, the newer library taken',
      (w) => { w.duringRead = (n) => { if (n === 1) w.serverWrite('b'); }; }, 2, ['a', 'b'], SYNC_TEXT.startToast(2), '2'],
    ['pages short of their total once: read again', (w) => {
      w.failRetry = true; w.duringRead = (n) => { w.fail = n === 1 ? short : null; };
    }, 2, ['a'], SYNC_TEXT.startToast(1), '1'],
    ['a library that changes at every read: given up, nothing replaced',
      (w) => { w.duringRead = () => w.serverWrite('x'); }, SYNC_READS, [], SYNC_TEXT.failedToast(SYNC_TEXT.shifted), null],
    ['pages that stay short: given up with their text',
      (w) => { w.fail = short; w.failRetry = true; }, SYNC_READS, [], SYNC_TEXT.failedToast(short), null],
    ['a page that cannot be read fails at once', (w) => { w.fail = '拉取话术失败：有 1 条话术无法读取'; }, 1, [],
      SYNC_TEXT.failedToast('拉取话术失败：有 1 条话术无法读取'), null],
    ['a version that cannot be read tells nothing: the pages alone decide',
      (w) => { w.ports.dataVersion = async () => { throw new Error('Failed to fetch'); }; }, 1, ['a'], SYNC_TEXT.startToast(1), null],
  ];
  for (const [name, setUp, reads, after, toast, baseline] of cases) {
    await t.test(name, async () => {
      const w = world();
      setUp(w);
      await w.sync.syncFromCloud();
      assert.deepEqual([w.fetches, titles(w), w.toasts.at(-1), w.sync.baseline], [reads, after, toast, baseline]);
      assert.equal(w.sync.busy, false);
    });
  }
  assert.deepEqual([['1', '2'], ['1', '1'], [null, '2'], ['1', null], [undefined, '1']].map(([a, b]) => versionMoved(a, b)),
    [true, false, false, false, false]);
});
