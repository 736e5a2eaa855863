// The library store over fake ports: start-up from the layers, the delayed and immediate writes,
// the unload write, the end of writing with the session, the owner in the cache, the device id.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { CACHE_KEY, DEVICE_KEY, LEGACY_KEY, SAVE_TEXT, createStore, saveFailureText, withOwner } from '../../../ui/lib/store.js';

const USER_A = JSON.stringify({ phone: '13800000001', account_code: '1001', name: 'A' });
const USER_B = JSON.stringify({ phone: '13800000002', account_code: '1001', name: 'B' });

// A page's world: page storage, the data file behind the shell, the session, a clock and timers.
function world({ file = null, cache = {}, inShell = true, user = USER_A, auth = undefined, fileRead, fileWrite, storageFails = false } = {}) {
  const w = {
    time: 1_760_000_000_000,
    storage: new Map(Object.entries(cache)),
    file,
    writes: [],
    logs: [],
    notices: [],
    timers: [],
  };
  w.ports = {
    now: () => w.time,
    random: () => 0.25,
    storage: {
      get: (k) => { if (storageFails) throw new Error('denied'); return w.storage.has(k) ? w.storage.get(k) : null; },
      set: (k, v) => { if (storageFails) throw new Error('denied'); w.storage.set(k, v); },
    },
    file: {
      available: () => inShell,
      read: fileRead || (async () => w.file ?? ''),
      write: fileWrite || (async (text) => { w.writes.push({ at: w.time, text }); w.file = text; }),
    },
    auth: async () => (auth !== undefined ? auth : user ? { loggedIn: true, token: 't', user } : { loggedIn: false, token: null, user: null }),
    setTimer: (fn, ms) => { const t = { due: w.time + ms, fn }; w.timers.push(t); return t; },
    clearTimer: (t) => { w.timers = w.timers.filter((x) => x !== t); },
    log: (line) => w.logs.push(line),
    notify: (text) => w.notices.push(text),
  };
  w.advance = (ms) => {
    const end = w.time + ms;
    for (;;) {
      const next = w.timers.filter((t) => t.due <= end).sort((a, b) => a.due - b.due)[0];
      if (!next) break;
      w.time = next.due;
      w.timers = w.timers.filter((t) => t !== next);
      next.fn();
    }
    w.time = end;
  };
  w.cached = () => JSON.parse(w.storage.get(CACHE_KEY));
  w.onDisk = () => JSON.parse(w.file);
  return w;
}

const doc = (over = {}) => JSON.stringify({
  schema: 3, updatedAt: 100,
  groups: [{ id: 'group_work', name: '工作', icon: '💼', type: 'shared', builtin: true },
    { id: 'group_personal', name: '私人', icon: '👤', type: 'private', builtin: true }],
  subCats: [], templates: [{ id: 'r1', title: '文件里的', content: 'x', subCat: '' }], trash: [], tombstones: [],
  ...over,
});

test('start-up from the layers', async (t) => {
  await t.test('the file is applied and flushed: the file at once, the cache within 250 ms', async () => {
    const w = world({ file: doc() });
    assert.equal(await createStore(w.ports).loadData(), 'file');
    assert.equal(w.writes.length, 1, 'flushed before any edit');
    assert.equal(w.onDisk().templates[0].title, '文件里的');
    w.advance(250);
    assert.equal(w.cached().templates[0].title, '文件里的');
    assert.deepEqual(w.cached().owner, { phone: '13800000001', account_code: '1001' });
    assert.equal(w.onDisk().owner, undefined, 'the file carries no owner');
    assert.match(w.onDisk().deviceId, /^pc_/);
  });

  await t.test('no file: the cache of the same owner is written to the file', async () => {
    const mine = JSON.parse(doc({ updatedAt: 5, templates: [{ id: 'c', title: '缓存里的', subCat: '' }] }));
    const w = world({ cache: { [CACHE_KEY]: JSON.stringify({ ...mine, owner: { phone: '13800000001', account_code: '1001' } }) } });
    assert.equal(await createStore(w.ports).loadData(), 'cache');
    assert.equal(w.onDisk().templates[0].title, '缓存里的');
  });

  await t.test('another account finds nothing of the previous library, in memory or in its file', async () => {
    const theirs = JSON.parse(doc({ updatedAt: 5, subCats: [{ id: 'p', parentId: 'group_personal', name: '私密' }],
      templates: [{ id: 'c', title: 'A 的私密话术', subCat: 'p' }] }));
    const w = world({ user: USER_B, cache: { [CACHE_KEY]: JSON.stringify({ ...theirs, owner: { phone: '13800000001', account_code: '1001' } }) } });
    const store = createStore(w.ports);
    assert.equal(await store.loadData(), 'none');
    assert.deepEqual([store.data.subCats.length, store.data.templates.length], [0, 0]);
    w.advance(250);
    assert.deepEqual(w.onDisk().templates, []);
    assert.ok(!w.file.includes('A 的私密话术'));
    assert.deepEqual(w.cached().owner, { phone: '13800000002', account_code: '1001' });
  });

  await t.test('a file the native panel saved after the cache: its stars and its order', async () => {
    const native = JSON.parse(fs.readFileSync(new URL('../../fixtures/native-library.json', import.meta.url), 'utf8'));
    const w0 = world();
    const older = JSON.parse(doc({ updatedAt: w0.time - 5000, templates: [{ id: 'srv_101', _cloudId: 101, title: '问候', subCat: '', fav: true }] }));
    const saved = { ...native, updatedAt: w0.time - 1000 };
    const w = world({ file: JSON.stringify(saved), cache: { [CACHE_KEY]: JSON.stringify({ ...older, owner: { phone: '13800000001', account_code: '1001' } }) } });
    const store = createStore(w.ports);
    assert.equal(await store.loadData(), 'file');
    assert.deepEqual(store.data.templates.map((r) => [r.id, r.fav]), native.templates.map((r) => [r.id, r.fav]));
  });

  await t.test('an unreadable file falls back to the cache and says so', async () => {
    for (const fileRead of [async () => { throw '读取失败'; }, async () => '{"groups":[']) {
      const mine = JSON.parse(doc({ updatedAt: 5 }));
      const w = world({ fileRead, cache: { [CACHE_KEY]: JSON.stringify({ ...mine, owner: { phone: '13800000001', account_code: '1001' } }) } });
      assert.equal(await createStore(w.ports).loadData(), 'cache');
      assert.deepEqual(w.logs, ['[storage] 读文件失败，回退缓存']);
    }
  });

  await t.test('v2 only: migrated to schema 3 in both layers, the v2 value left in place', async () => {
    const v2 = JSON.stringify({ groups: [], subCats: [{ id: 's', parentId: 'group_work', name: '旧' }], templates: [{ id: 't', title: '旧话术', subCat: 's' }], trash: [{ id: 'd' }] });
    const w = world({ cache: { [LEGACY_KEY]: v2 } });
    assert.equal(await createStore(w.ports).loadData(), 'legacy');
    assert.deepEqual(w.logs, ['[storage] 检测到 v2 数据，迁移到 v3']);
    const disk = w.onDisk();
    assert.equal(disk.schema, 3);
    assert.equal(disk.templates[0].order, 0);
    assert.ok(disk.templates[0].createdAt > 0);
    assert.deepEqual(disk.trash, [{ id: 'd' }]);
    w.advance(250);
    assert.equal(w.cached().schema, 3);
    assert.equal(w.storage.get(LEGACY_KEY), v2);
  });

  await t.test('nothing at all: the built-in groups reach both layers within 250 ms', async () => {
    const w = world();
    const store = createStore(w.ports);
    assert.equal(await store.loadData(), 'none');
    assert.deepEqual(w.cached().groups.map((g) => g.id), ['group_work', 'group_personal']);
    assert.equal(w.writes.length, 0);
    w.advance(250);
    assert.equal(w.writes.length, 1);
    assert.deepEqual(w.onDisk().groups.map((g) => g.id), ['group_work', 'group_personal']);
    assert.equal(store.view.currentGroup, 'group_work');
  });

  await t.test('a document that breaks the clean-up is replaced by an empty library', async () => {
    // A name that cannot become text makes the duplicate check throw.
    const w = world({ fileRead: async () => '{"subCats":[{"id":"s","parentId":"group_work","name":{"toString":1}}]}' });
    const store = createStore(w.ports);
    assert.equal(await store.loadData(), 'seed');
    assert.deepEqual(w.logs, ['[storage] 数据损坏，重建']);
    assert.deepEqual(store.data.subCats, []);
    assert.deepEqual(store.data.groups.map((g) => g.id), ['group_work', 'group_personal']);
  });

  await t.test('outside the shell: cache only, no file calls', async () => {
    const w = world({ inShell: false, user: null, fileRead: async () => assert.fail('no file outside the shell') });
    const store = createStore(w.ports);
    await store.loadData();
    w.advance(1000);
    assert.equal(w.writes.length, 0);
    assert.equal(w.cached().owner, null);
  });
});

test('the cache text is the document with its owner last, as a whole serialisation would give', () => {
  const library = JSON.parse(doc({ templates: [{ id: 'r1', title: '带 "引号" 和 } 括号', content: '{名字}\n', subCat: '' }] }));
  const owner = { phone: '13800000001', account_code: '1001' };
  const cases = [
    ['an owner', library, owner],
    ['logged out', library, null],
    ['no owner at all', library, undefined],
    ['an empty document', {}, owner],
  ];
  for (const [name, d, o] of cases) {
    assert.equal(withOwner(JSON.stringify(d), o), JSON.stringify({ ...d, owner: o }), name);
  }
});

test('saving', async (t) => {
  await t.test('a burst of saves writes the file once, 250 ms after the last, with the last document', async () => {
    const w = world({ file: doc() });
    const store = createStore(w.ports);
    await store.loadData();
    w.writes.length = 0;
    store.data.templates[0].title = '第一次';
    store.saveData();
    assert.equal(w.cached().templates[0].title, '第一次', 'the cache is written at once');
    w.advance(100);
    store.data.templates[0].title = '第二次';
    store.saveData();
    w.advance(249);
    assert.equal(w.writes.length, 0);
    w.advance(1);
    assert.equal(w.writes.length, 1);
    assert.equal(w.onDisk().templates[0].title, '第二次');
  });

  await t.test('flush cancels the waiting write and waits for its own', async () => {
    const w = world({ file: doc() });
    const store = createStore(w.ports);
    await store.loadData();
    w.writes.length = 0;
    store.saveData();
    assert.equal(await store.flushData(), true);
    w.advance(1000);
    assert.equal(w.writes.length, 1);
  });

  await t.test('the cache follows a flush without taking the place of a newer save', async () => {
    const cases = [
      { why: 'nothing in between', between: () => {}, cached: '拉取后' },
      { why: 'an edit saved meanwhile', between: (store) => { store.data.templates[0].title = '再编辑'; store.saveData(); }, cached: '再编辑' },
      { why: 'a second flush meanwhile', between: async (store) => { store.data.templates[0].title = '第二次拉取'; await store.flushData(); }, cached: '第二次拉取' },
    ];
    for (const c of cases) {
      const w = world({ file: doc() });
      const store = createStore(w.ports);
      await store.loadData();
      store.data.templates[0].title = '拉取后';
      assert.equal(await store.flushData(), true, c.why);
      assert.equal(w.onDisk().templates[0].title, '拉取后', c.why);
      await c.between(store);
      w.advance(1000);
      assert.equal(w.cached().templates[0].title, c.cached, c.why);
      const next = createStore(w.ports);
      await next.loadData();
      assert.equal(next.data.templates[0].title, c.cached, c.why + ': the next start');
    }
  });

  await t.test('a session ended right after a flush leaves the cache as it was', async () => {
    const w = world({ file: doc() });
    const store = createStore(w.ports);
    await store.loadData();
    const before = w.storage.get(CACHE_KEY);
    store.data.templates[0].title = '退出前';
    assert.equal(await store.flushData(), true);
    store.retire();
    w.advance(1000);
    assert.equal(w.storage.get(CACHE_KEY), before);
  });

  await t.test('a failing file write keeps the cache, which wins the next start', async () => {
    const w = world({ file: doc() });
    const store = createStore(w.ports);
    await store.loadData();
    w.ports.file.write = async () => { throw '磁盘已满'; };
    w.advance(10);
    store.data.templates[0].title = '只在缓存';
    assert.equal(await store.flushData(), false);
    assert.deepEqual(w.logs, ['[storage] 写文件失败，仅保留缓存']);
    w.ports.file.write = async (text) => { w.writes.push({ text }); w.file = text; };
    const next = createStore(w.ports);
    assert.equal(await next.loadData(), 'cache');
    assert.equal(next.data.templates[0].title, '只在缓存');
  });

  await t.test('a run of failing writes is told once, and so is the first write that works after it', async () => {
    const w = world({ file: doc() });
    const store = createStore(w.ports);
    await store.loadData();
    let refusal = null;
    const write = w.ports.file.write;
    w.ports.file.write = async (text) => { if (refusal) throw refusal; return write(text); };
    const edit = (title) => { store.data.templates[0].title = title; };
    refusal = '写入临时文件失败: Disk full.';
    edit('一');
    assert.equal(await store.flushData(), false);
    edit('二');
    store.saveData();
    w.advance(250);
    refusal = '替换数据文件失败: Access denied.';
    assert.equal(await store.flushData(), false);
    assert.deepEqual(w.notices, [SAVE_TEXT.failed('磁盘已满')], 'one notice for the run, with its first reason');
    assert.equal(w.onDisk().templates[0].title, '文件里的', 'the file is the last write that was done');
    refusal = null;
    edit('三');
    store.saveData();
    w.advance(250);
    assert.equal(w.onDisk().templates[0].title, '三');
    assert.equal(await store.flushData(), true);
    assert.deepEqual(w.notices, [SAVE_TEXT.failed('磁盘已满'), SAVE_TEXT.works]);
    refusal = '请求内容过大（超过 64 MB）';
    assert.equal(await store.flushData(), false);
    assert.equal(w.notices.at(-1), SAVE_TEXT.failed('请求内容过大（超过 64 MB）'), 'a new run is told again');
  });

  await t.test('the reason of a failed write in the notice', () => {
    const cases = [
      ['写入临时文件失败: Disk full.', '磁盘已满'],
      ['写入临时文件失败: 磁盘空间不足。', '磁盘已满'],
      ['写入临时文件失败: There is not enough space on the disk.', '磁盘已满'],
      ['写入临时文件失败: Access denied.', '数据文件夹拒绝写入'],
      ['替换数据文件失败: 拒绝访问。', '数据文件夹拒绝写入'],
      ['请求内容过大（超过 64 MB）', '请求内容过大（超过 64 MB）'],
      ['替换数据文件失败: Sharing violation.', 'Sharing violation'],
      ['替换数据文件失败: 另一个程序正在使用此文件，进程无法访问。', '另一个程序正在使用此文件，进程无法访问'],
      ['创建数据目录失败: Path not found.', '创建数据目录失败: Path not found'],
      [new Error('Failed to fetch'), 'Failed to fetch'],
    ];
    for (const [error, reason] of cases) assert.equal(saveFailureText(error), SAVE_TEXT.failed(reason), String(error));
  });

  await t.test('leaving within 250 ms of an edit still writes it', async () => {
    const w = world({ file: doc() });
    const store = createStore(w.ports);
    await store.loadData();
    w.writes.length = 0;
    store.unloadWrite();
    assert.equal(w.writes.length, 0, 'nothing waiting, nothing written');
    store.data.templates[0].title = '刚改';
    store.saveData();
    w.advance(50);
    store.unloadWrite();
    assert.equal(w.writes.length, 1);
    assert.equal(w.onDisk().templates[0].title, '刚改');
    w.advance(1000);
    assert.equal(w.writes.length, 1, 'the delayed write was cancelled');
  });

  await t.test('once the session is being ended nothing more is written', async () => {
    const w = world({ file: doc() });
    const store = createStore(w.ports);
    await store.loadData();
    w.writes.length = 0;
    w.advance(10);
    store.data.templates[0].title = '结束前';
    store.saveData();
    const cacheAtEnd = w.storage.get(CACHE_KEY);
    store.retire();
    w.advance(10);
    store.data.templates[0].title = '结束后';
    store.saveData();
    store.unloadWrite();
    assert.equal(await store.flushData(), false);
    w.advance(1000);
    assert.equal(w.writes.length, 0, 'the waiting write was dropped too');
    assert.equal(w.storage.get(CACHE_KEY), cacheAtEnd);
  });

  await t.test('clean-ups that change something save', async () => {
    const w = world({ file: doc() });
    const store = createStore(w.ports);
    await store.loadData();
    store.data.groups.push({ id: 'g_custom', name: 'X' });
    assert.equal(store.pruneCustomGroups(), true);
    assert.equal(store.pendingWrite, true);
    w.advance(250);
    assert.equal(w.onDisk().tombstones[0].id, 'g_custom');
    assert.equal(store.mergeDuplicateSubCats(), false);
    assert.equal(store.pendingWrite, false);
  });
});

test('the cache names its owner once the session\'s user is known', async () => {
  // A page pre-warmed with a restored token, before the start-up check named the user; its file
  // write fails, so the cache holds the newer library.
  const prewarmed = { loggedIn: true, token: 't', user: null };
  const w = world({ auth: prewarmed, file: doc(), fileWrite: async () => { throw '磁盘已满'; } });
  const store = createStore(w.ports);
  assert.equal(await store.loadData(), 'file');
  w.time += 1000;
  store.data.templates[0].fav = true;
  store.saveData();
  w.advance(250);
  const cachedAt = w.cached().updatedAt;
  assert.ok(cachedAt > JSON.parse(doc()).updatedAt);

  // [what the page learns, the owner the cache names after it]
  const A = { phone: '13800000001', account_code: '1001' };
  const steps = [
    ['a user still unknown', null, { phone: '', account_code: '' }],
    ['the user of the start-up check', USER_A, A],
    ['another user than the one named already', USER_B, A],
  ];
  for (const [what, user, owner] of steps) {
    store.learnOwner(user);
    assert.deepEqual(w.cached().owner, owner, what);
  }
  assert.equal(w.cached().templates[0].fav, true, 'the copy written again is the library in memory');

  // The page rebuilt later, the user known by then: it takes the newer cache over the file.
  const rebuilt = createStore({ ...w.ports, auth: async () => ({ loggedIn: true, token: 't', user: USER_A }) });
  assert.equal(await rebuilt.loadData(), 'cache');
  assert.equal(rebuilt.data.templates[0].fav, true);
});

test('the device id', async (t) => {
  await t.test('made once and kept', () => {
    const w = world();
    const store = createStore(w.ports);
    const id = store.deviceId();
    assert.match(id, /^pc_[0-9a-z]+$/);
    w.time += 5000;
    assert.equal(store.deviceId(), id);
    assert.equal(w.storage.get(DEVICE_KEY), id);
  });
  await t.test('without page storage a fresh one per use, and saving still works', async () => {
    const w = world({ storageFails: true, file: doc() });
    const store = createStore(w.ports);
    const a = store.deviceId();
    w.time += 1;
    assert.notEqual(store.deviceId(), a);
    assert.equal(await store.loadData(), 'file');
    assert.equal(w.writes.length, 1, 'a failing cache write does not stop the file write');
  });
});
