// The panel page's cloud mirror in Chromium under the stand-in interface, against the cloud
// stand-in with its faults and request log: paging, unchanged syncs, own writes, stars and
// order through syncs, failed and overlapping syncs, edits during a slow sync, bad and shifted
// reply pages, answers that only look like success, and no request with the token anywhere
// when the program names no server.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { openFloat, openSignedIn } from './lib/float-page.mjs';
import { startPages, watchDevServer } from './lib/page-suite.mjs';
import { waitFor } from './lib/program.mjs';
import { toastMark, toastReader, toastShown, toastsSince } from './lib/stand-in.mjs';

let cloud;
let pages;
let phoneSeq = 0;
before(async () => ({ cloud } = pages = await startPages({ cloud: true })));
after(() => pages.close());

// A fresh owner with `count` replies in one shared category, and its second session on the
// "mobile" slot, which leaves the desktop session alone.
async function owner(count = 0) {
  const acc = await cloud.account('1390000' + String(++phoneSeq).padStart(4, '0'));
  const cat = await cloud.request('POST', '/categories', { name: '售后', scope: 'shared' }, acc.token);
  if (count > 0) {
    const items = Array.from({ length: count }, (_, i) => ({ title: '话术' + i, content: '内容' + i, categoryId: cat.id }));
    await cloud.request('POST', '/replies/importBulk', { items }, acc.token);
  }
  const mobile = await cloud.request('POST', '/auth/login', { phone: acc.phone, password: 'test1234', accountCode: '1001', plat: 'mobile', deviceId: 'phone' });
  return { ...acc, cat, mobile: mobile.token };
}

const fault = (rule) => cloud.request('POST', '/__test/fault', rule);
const clearFaults = () => cloud.request('DELETE', '/__test/faults');
const requests = (query) => cloud.request('GET', '/__test/requests' + query);
const titles = (page) => page.evaluate(() => __ui.store.store.data.templates.map((t) => t.title));

async function openSynced(t, acc, options = {}) {
  return openSignedIn(t, pages, acc, { ...options, scripts: { paste_to_wechat: () => '已粘贴到微信', ...(options.scripts || {}) } });
}

test('a first sync of 250 replies reads three pages and says so once', async (t) => {
  const acc = await owner(250);
  await cloud.request('DELETE', '/__test/requests');
  const { page, shell } = await openSynced(t, acc);
  await page.waitForFunction(() => __ui.store.store.data.templates.length === 250);
  await toastReader(page).shown('已从云端同步话术：共 250 条');
  const pages = (await requests('?path=/replies&method=GET')).filter((r) => r.path.endsWith('/replies'));
  // Pages 2 and 3 are asked for side by side: they reach the server in either order.
  assert.deepEqual(pages.map((r) => new URLSearchParams(r.query).get('page')).sort(), ['1', '2', '3']);
  assert.ok(pages.every((r) => new URLSearchParams(r.query).get('page_size') === '100'));
  assert.equal(await page.textContent('#resultCount'), '250 条话术');
  // The list holds all of them: its end shows the last one.
  await page.locator('#templateList').evaluate((list) => { list.scrollTop = list.scrollHeight; });
  await page.locator('.card[data-index="249"]').waitFor();

  // The same data again: written again, drawn never, said nothing.
  const saves = shell.callsOf('storage_save').length;
  await page.evaluate(() => { document.querySelector('.card[data-index="249"]').dataset.mark = 'kept'; });
  const mark = await toastMark(page);
  await page.evaluate(() => __ui.cloud.syncFromCloud());
  assert.equal(shell.callsOf('storage_save').length, saves + 1);
  assert.equal(await page.locator('.card[data-mark="kept"]').count(), 1, 'the list was not redrawn');
  assert.deepEqual(await toastsSince(page, mark), []);
});

test('own writes bring no toast, and another device\'s change just before one arrives', async (t) => {
  const acc = await owner(2);
  const { page } = await openSynced(t, acc);
  // The start-up sync and a poll both over before the other device writes: a poll still owed
  // then would rightly bring that change in with its toast.
  await page.waitForFunction(() => __ui.store.store.data.templates.length === 2 && __ui.cloud.sync.baseline !== null && !__ui.cloud.sync.busy);
  await page.evaluate(() => __ui.cloud.sync.pollCloudVersion());
  await page.waitForFunction(() => !__ui.cloud.sync.busy);
  await cloud.request('POST', '/replies', { title: '手机上加的', content: 'm', category_id: acc.cat.id }, acc.mobile);
  const mark = await toastMark(page);
  const id = await page.evaluate((cat) => __ui.cloud.cloud.createReply({ title: '自己加的', content: 'o', categoryId: cat }).then((d) => d.id), acc.cat.id);
  assert.ok(Number.isSafeInteger(id));
  await waitFor(async () => (await titles(page)).includes('自己加的'), 'the own reply in the library');
  assert.deepEqual((await titles(page)).slice(-2), ['手机上加的', '自己加的']);
  assert.deepEqual(await toastsSince(page, mark), [], 'no toast for the page\'s own edit');
  await page.waitForFunction(() => !__ui.cloud.sync.busy);
  const before = (await requests('?path=/replies&method=GET')).length;
  await page.evaluate(() => __ui.cloud.pollCloudVersion());
  assert.equal((await requests('?path=/replies&method=GET')).length, before, 'the next poll fetches nothing');
  assert.deepEqual(await toastsSince(page, mark), []);
});

test('stars and the user\'s order survive every sync; what another session changes comes in', async (t) => {
  const acc = await owner(4);
  const { page } = await openSynced(t, acc);
  await page.waitForFunction(() => __ui.store.store.data.templates.length === 4 && __ui.cloud.sync.baseline !== null && !__ui.cloud.sync.busy);
  const cards = () => page.$$eval('.card', (els) => els.map((e) => e.querySelector('.t').textContent + (e.querySelector('.fav') ? '⭐' : '')));
  const stored = () => page.evaluate(() => JSON.parse(localStorage.getItem('velMarinthPCData3')).templates
    .map((r) => [r.title + (r.fav ? '⭐' : ''), r.order]));
  const onMenu = async (index, label) => {
    await page.click(`.card >> nth=${index}`, { button: 'right' });
    await page.locator('#ctxMenu .ctx-item', { hasText: label }).first().click();
  };
  // Waits for the sync that takes in the server's present version.
  const synced = async () => {
    const { v } = await cloud.request('GET', '/replies/version', undefined, acc.token);
    await page.waitForFunction((want) => __ui.cloud.sync.baseline === want && !__ui.cloud.sync.busy, v);
  };
  const expectShown = async (want, why) => {
    assert.deepEqual(await cards(), want, why + ': the cards');
    // Page storage takes a sync's library a moment after the file does.
    const inStorage = want.map((title, i) => [title, i]);
    let last = null;
    await waitFor(async () => {
      last = await stored();
      return JSON.stringify(last) === JSON.stringify(inStorage);
    }, why + ': page storage').catch(() => {});
    assert.deepEqual(last, inStorage, why + ': page storage');
  };
  assert.deepEqual(await cards(), ['话术0', '话术1', '话术2', '话术3']);

  await onMenu(0, '⭐ 收藏');
  await onMenu(1, '⭐ 收藏');
  await onMenu(3, '⤒ 置顶');
  await expectShown(['话术3', '话术0⭐', '话术1⭐', '话术2'], 'marked and moved');

  await onMenu(3, '✎ 编辑');
  await page.fill('#tplTitle', '话术2 改');
  await page.click('#tplSave');
  await page.waitForSelector('#tplModal', { state: 'hidden' });
  await synced();
  await expectShown(['话术3', '话术0⭐', '话术1⭐', '话术2 改'], 'after the own edit\'s sync');

  // Another session deletes a starred reply and adds one; the version poll brings both.
  const gone = (await page.evaluate(() => __ui.store.store.data.templates.find((r) => r.title === '话术1')))._cloudId;
  await cloud.request('DELETE', '/replies/' + gone, undefined, acc.mobile);
  await cloud.request('POST', '/replies', { title: '手机新建', content: 'm', category_id: acc.cat.id }, acc.mobile);
  await page.evaluate(() => __ui.cloud.pollCloudVersion());
  await synced();
  await expectShown(['话术3', '话术0⭐', '话术2 改', '手机新建'], 'after another session\'s changes');
  assert.equal(await page.evaluate(() => __ui.store.store.data.templates.filter((r) => r.fav).length), 1, 'the deleted reply\'s star went with it');
});

test('a failed poll sync is tried again at the next period', async (t) => {
  const acc = await owner(1);
  const { page } = await openSynced(t, acc, { beforeLoad: (p) => p.clock.install() });
  const toasts = toastReader(page);
  await page.waitForFunction(() => __ui.store.store.data.templates.length === 1 && __ui.cloud.sync.baseline !== null && !__ui.cloud.sync.busy);
  await cloud.request('POST', '/replies', { title: '别处改的', content: 'x', category_id: acc.cat.id }, acc.mobile);
  await fault({ path: '/replies', method: 'GET', status: 500, times: 1 });
  await page.clock.runFor(30000);
  await toasts.shown('云端同步失败：拉取话术失败（500）');
  assert.deepEqual(await titles(page), ['话术0'], 'the library is unchanged');
  await page.waitForFunction(() => !__ui.cloud.sync.busy);
  await page.clock.runFor(30000);
  await waitFor(async () => (await titles(page)).includes('别处改的'), 'the retried sync');
  await toasts.shown('话术已在其他设备更新，已自动同步');
});

test('an edit made during a slow sync survives it, and a poll meeting a sync gets its sync after', async (t) => {
  const acc = await owner(1);
  const { page } = await openSynced(t, acc);
  await page.waitForFunction(() => __ui.store.store.data.templates.length === 1 && !__ui.cloud.sync.busy);

  const slowCategories = () => cloud.hold({ path: '/categories', method: 'GET', times: 1 });
  let held = await slowCategories();
  const slow = page.evaluate(() => __ui.cloud.syncFromCloud());
  await held.inFlight();
  await page.evaluate((cat) => __ui.cloud.cloud.createReply({ title: '同步中新建', content: 'n', categoryId: cat }), acc.cat.id);
  await held.release();
  await slow;
  await page.waitForFunction(() => !__ui.cloud.sync.busy);
  assert.ok((await titles(page)).includes('同步中新建'), 'the edit survived the slow sync');

  held = await slowCategories();
  const running = page.evaluate(() => __ui.cloud.syncFromCloud());
  await held.inFlight();
  await cloud.request('POST', '/replies', { title: '另一台设备', content: 'd', category_id: acc.cat.id }, acc.mobile);
  const mark = await toastMark(page);
  // The poll's promise ends with the sync it is owed, after the held one: it is let go once
  // the running sync owes it.
  const poll = page.evaluate(() => __ui.cloud.pollCloudVersion());
  await page.waitForFunction(() => __ui.cloud.sync.owed === 'poll');
  await held.release();
  await running;
  await poll;
  await waitFor(async () => (await titles(page)).includes('另一台设备'), 'the owed sync right after');
  await toastShown(page, '话术已在其他设备更新，已自动同步', mark);
});

// 250 replies, ten of them starred and the last moved to the top by hand; page 2 of one sync
// answered with a fault. Whatever page 2 brings, the library and its file are the server's whole
// library or stay as they were: never a part of it, never a mix of two states.
test('a sync that meets a bad or shifted page applies nothing partial', async (t) => {
  const acc = await owner(250);
  const { page, shell } = await openSynced(t, acc, { beforeLoad: (p) => p.clock.install() });
  await page.waitForFunction(() => __ui.store.store.data.templates.length === 250 && __ui.cloud.sync.baseline !== null && !__ui.cloud.sync.busy);
  const STARRED = [3, 50, 99, 100, 105, 150, 199, 200, 225, 249].map((i) => '话术' + i);
  await page.evaluate(async (starred) => {
    const { store } = __ui.store;
    for (const r of store.data.templates) if (starred.includes(r.title)) r.fav = true;
    store.data.templates.unshift(store.data.templates.pop());
    store.data.templates.forEach((r, i) => { r.order = i; });
    await store.flushData();
  }, STARRED);
  const state = () => page.evaluate(() => {
    const list = __ui.store.store.data.templates;
    return { titles: list.map((r) => r.title), stars: list.filter((r) => r.fav).map((r) => r.title).sort() };
  });
  const saved = () => {
    const saves = shell.callsOf('storage_save');
    return { saves: saves.length, count: JSON.parse(saves.at(-1).args.contents).templates.length };
  };
  const page2 = (rule) => ({ path: '/replies', method: 'GET', query: { page: '2' }, times: 1, ...rule });
  const page2Reads = async () => (await requests('?path=/replies&method=GET')).filter((r) => new URLSearchParams(r.query).get('page') === '2').length;
  const whole = (await state()).titles;
  assert.equal(whole[0], '话术249');
  const sync = async () => {
    await page.evaluate(() => __ui.cloud.syncFromCloud());
    assert.equal(await page.evaluate(() => __ui.cloud.sync.busy), false);
  };
  // Library, stars and order as they were, and the sync that follows, without a fault, too.
  const expectKept = async (why, want = whole) => {
    const now = await state();
    assert.deepEqual(now.titles, want, why + ': the library and its order');
    assert.deepEqual(now.stars, STARRED.filter((x) => want.includes(x)).sort(), why + ': the stars');
  };

  const malformed = '云端同步失败：拉取话术失败：响应格式不正确（200）';
  const cases = [
    ['cut off half-way', { truncate: true }, /^云端同步失败：/],
    ['a server error', { status: 500 }, '云端同步失败：拉取话术失败（500）'],
    ['an HTML page', { body: '<html>维护中</html>' }, '云端同步失败：拉取话术失败：响应不是 JSON（200）'],
    ['a list and a total of the wrong kind', { json: { code: 0, data: { list: 'x', total: 'y' } } }, malformed],
    ['no total', { json: { code: 0, data: { list: [] } } }, malformed],
    ['items that cannot be read', { json: { code: 0, data: { list: [{ id: 'zz' }, null, 5, { id: 101, title: null, content: 'x' }], total: 250 } } },
      '云端同步失败：拉取话术失败：有 4 条话术无法读取'],
    // Short of its total: read again, and the second read is whole. Nothing changed, so
    // nothing is said, and the file is written with the whole library.
    ['an empty list short of the total', { json: { code: 0, data: { list: [], total: 250 } } }, null],
  ];
  for (const [what, rule, toast] of cases) {
    await t.test(what, async () => {
      await cloud.request('DELETE', '/__test/requests');
      await fault(page2(rule));
      const before = saved();
      const mark = await toastMark(page);
      await sync();
      const shown = await toastsSince(page, mark);
      if (toast === null) {
        assert.deepEqual(shown, []);
        assert.equal(await page2Reads(), 2, 'page 2 read again');
        assert.deepEqual(saved(), { saves: before.saves + 1, count: 250 });
      } else {
        assert.equal(shown.length, 1, JSON.stringify(shown));
        if (toast instanceof RegExp) assert.match(shown[0], toast);
        else assert.equal(shown[0], toast);
        assert.deepEqual(saved(), before, 'the file is not written');
      }
      await expectKept(what);
      await clearFaults();
      await sync();
      await expectKept(what + ', then a clean sync');
    });
  }

  await t.test('another device deletes ten replies of page 1 between two page reads', async () => {
    const gone = ['话术10', '话术11', '话术12', '话术13', '话术14', '话术15', '话术16', '话术17', '话术18', '话术19'];
    const ids = await page.evaluate((titles) => __ui.store.store.data.templates.filter((r) => titles.includes(r.title)).map((r) => r._cloudId), gone);
    assert.equal(ids.length, 10);
    const held = await cloud.hold(page2({}));
    const mark = await toastMark(page);
    const running = page.evaluate(() => __ui.cloud.syncFromCloud());
    await held.inFlight();
    for (const id of ids) await cloud.request('DELETE', '/replies/' + id, undefined, acc.mobile);
    await held.release();
    await running;
    const left = whole.filter((x) => !gone.includes(x));
    await expectKept('after the deletion', left);
    assert.deepEqual(await toastsSince(page, mark), ['已从云端同步话术：共 240 条']);
    assert.equal(saved().count, 240);
    await sync();
    await expectKept('after the deletion, then a clean sync', left);
  });
});

test('answers that only look like success', async (t) => {
  const acc = await owner(0);
  const { page } = await openSynced(t, acc);
  await page.waitForFunction(() => __ui.cloud.cloud.token !== null && !__ui.cloud.sync.busy);
  const err = (expr) => page.evaluate(`(${expr}).then((v) => ({ ok: v }), (e) => e.message)`);

  await fault({ path: '/replies', method: 'POST', body: '<html>维护中</html>', times: 1 });
  assert.equal(await err(`__ui.cloud.cloud.createReply({ title: 'x', content: 'y' })`), '服务器响应格式不正确（200）');
  await fault({ path: '/categories', method: 'POST', json: { code: 0, data: {} }, times: 1 });
  assert.equal(await err(`__ui.cloud.cloud.createCategory('新分类')`), '服务器响应格式不正确（200）');

  // A server that repeats its first page stops the pull at the bound, short of its total.
  await cloud.request('DELETE', '/__test/requests');
  await fault({ path: '/replies', method: 'GET', json: { code: 0, data: { list: [{ id: 1, title: 'a' }], total: 250 } } });
  assert.equal(await err(`__ui.cloud.cloud.fetchReplies()`), '拉取话术不完整：收到 4 条，云端共 250 条');
  assert.equal((await requests('?path=/replies&method=GET')).length, 4);
  await clearFaults();
});

test('inside the program, no server address means no request with the token anywhere', async (t) => {
  const { seen, site } = await watchDevServer(t);
  const session = { loggedIn: true, token: 'tok-never-sent', user: JSON.stringify({ id: 1, phone: '13900000001', role: 'owner' }) };
  // The program's api_base never fails; a shell whose call does is put in the stand-in's place.
  const failingShell = (p) => p.addInitScript((auth) => {
    const answers = { get_auth: auth, storage_load: '', app_version: '1.0.7', debug_windows: [] };
    window.__velmarinthShell = {
      invoke: (name) => (name === 'api_base' ? Promise.reject('读取服务器地址失败') : Promise.resolve(answers[name] ?? null)),
      listen: () => Promise.resolve(() => {}),
    };
  }, session);
  const cases = [
    ['an empty address', { scripts: { api_base: () => '', get_auth: () => session } }, '服务器地址为空'],
    ['a failing command', { standIn: false, beforeLoad: failingShell }, '读取服务器地址失败'],
  ];
  for (const [what, options, reason] of cases) {
    await t.test(what, async (tt) => {
      const sent = [];
      const { page } = await openFloat(tt, pages.engine, site, {
        ...options,
        beforeLoad: async (p) => {
          p.on('request', (r) => { if (!r.url().startsWith(site.origin + '/')) sent.push(r.url()); });
          if (options.beforeLoad) await options.beforeLoad(p);
        },
      });
      await page.waitForFunction(() => !__ui.cloud.sync.busy);
      const err = (expr) => page.evaluate(`(${expr}).then((v) => ({ ok: v }), (e) => e.message)`);
      assert.equal(await err(`__ui.cloud.cloud.createReply({ title: 'x', content: 'y' })`), reason);
      assert.deepEqual(await err(`__ui.session.checkSession()`), { ok: { verdict: 'neterr' } });
      assert.deepEqual(await err(`__ui.cloud.cloud.checkVersion('1.0.7')`), { ok: null });
      assert.deepEqual(sent, []);
      // The start-up sync failed as a lost connection does, in the reason's words.
      assert.equal(await page.evaluate(() => __ui.cloud.sync.lastFailure), reason);
      await toastReader(page).shown('云端同步失败：' + reason);
    });
  }
  assert.deepEqual(seen, [], 'the loopback development server saw nothing');

  await t.test('a plain browser keeps the development server', async (tt) => {
    const { page } = await openFloat(tt, pages.engine, site, { standIn: false });
    assert.equal(await page.evaluate(() => __ui.cloud.cloud.url('/replies')), 'http://127.0.0.1:3007/api/replies');
  });
});
