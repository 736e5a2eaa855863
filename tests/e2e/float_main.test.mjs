// The panel page's main view in Chromium under the stand-in interface and the cloud stand-in:
// clicks and keys on cards become pastes (de-duplicated per card), the session check before a
// use (one request per 30 s, rechecked after a network error, one forced re-login on a 401),
// the category area's two rows, the toggles drawn from the program's flags, and the word that
// the page is ready even while the server hangs.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { openFloat } from './lib/float-page.mjs';
import { startPages } from './lib/page-suite.mjs';
import { reject } from './lib/stand-in.mjs';
import { waitFor } from './lib/program.mjs';

const artifacts = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../build/artifacts');

let engine;
let cloud;
let server;
let pages;
let acc;
before(async () => {
  ({ engine, cloud, server } = pages = await startPages({ cloud: true }));
  acc = await cloud.account('13700000001');
});
after(() => pages.close());

const library = (cats, replies) => JSON.stringify({
  schema: 3, updatedAt: 1,
  subCats: cats.map((name, i) => ({ id: 'sub_' + i, parentId: 'group_work', name })),
  templates: replies.map((title, i) => ({ id: 'r' + i, title, content: title + '的内容', subCat: cats.length ? 'sub_0' : '' })),
});
const FIVE = library(['售后'], ['一', '二', '三', '四', '五']);
const fault = (rule) => cloud.request('POST', '/__test/fault', rule);
const meRequests = async () => (await cloud.request('GET', '/__test/requests?path=/auth/me&method=GET')).length;
const toastText = (page) => page.evaluate(() => document.getElementById('toast').textContent);

// A logged-in page whose own cloud calls (sync, poll) never reach the server: only the session
// check does, so the request log counts it alone.
async function openMain(t, options = {}) {
  await cloud.request('DELETE', '/__test/faults');
  await fault({ path: '/replies*', drop: true });
  await fault({ path: '/categories', drop: true });
  const opened = await openFloat(t, engine, server, {
    viewport: { width: 380, height: 680 },
    ...options,
    scripts: {
      api_base: () => cloud.base,
      get_auth: () => ({ loggedIn: true, token: acc.token, user: JSON.stringify(acc.user) }),
      storage_load: () => FIVE,
      paste_to_wechat: () => '已粘贴到微信',
      send_to_wechat: () => '已发送到微信',
      ...(options.scripts || {}),
    },
  });
  // The page's own start-up asks /auth/me once for the account section; the log is cleared
  // after that answer, so the session checks below count only their own requests.
  await opened.page.waitForFunction(() => !__ui.cloud.cloud.token || __ui.account.account.accountInfo !== null);
  await cloud.request('DELETE', '/__test/requests');
  return opened;
}
const pastes = (shell) => shell.callsOf('paste_to_wechat').map((c) => c.args.text);
const card = (page, i) => page.locator('#templateList .card').nth(i);

test('clicks on cards paste once per gesture, and quick uses of different cards all go', async (t) => {
  const { page, shell } = await openMain(t);
  await card(page, 0).dblclick();
  await waitFor(() => pastes(shell).length === 1, 'the paste');
  await page.waitForTimeout(450);
  assert.deepEqual(pastes(shell), ['一的内容'], 'a double-click: one paste');
  assert.equal(await toastText(page), '✓ 已粘贴到微信：一');

  await card(page, 1).click();
  await page.waitForTimeout(100);
  await card(page, 2).click();
  await waitFor(() => pastes(shell).length === 3, 'two more pastes');
  await page.waitForTimeout(500);
  await card(page, 2).click();
  await waitFor(() => pastes(shell).length === 4, 'the same card 500 ms later');
  assert.deepEqual(pastes(shell).slice(1), ['二的内容', '三的内容', '三的内容']);
  assert.equal(await meRequests(), 1, 'one session check for every use within 30 s');

  // "📋" twice: one paste, and the selection stays on card 3.
  await page.waitForTimeout(450);
  await card(page, 4).hover();
  await card(page, 4).locator('.copy').dblclick();
  await page.waitForTimeout(450);
  assert.equal(pastes(shell).length, 5);
  assert.equal(await page.evaluate(() => __ui.main.view.selectedIndex), 2);

  // "➤" sends, every click.
  await card(page, 0).hover();
  await card(page, 0).locator('.send').click();
  await waitFor(() => shell.callsOf('send_to_wechat').length === 1, 'the send');
  await waitFor(async () => (await toastText(page)) === '✓ 已发送：一', 'the send toast');
  assert.equal(pastes(shell).length, 5, 'sending does not paste');

  shell.script('paste_to_wechat', () => reject('未找到微信窗口'));
  await page.waitForTimeout(450);
  await card(page, 3).click();
  await waitFor(async () => (await toastText(page)) === '复制失败: 未找到微信窗口', 'the failure toast');
});

test('keys in the search box move the highlight and use a card', async (t) => {
  const { page, shell } = await openMain(t);
  const selected = () => page.evaluate(() => [...document.querySelectorAll('.card')].map((c, i) => (c.classList.contains('selected') ? i : -1)).filter((i) => i >= 0));
  const search = page.locator('#searchInput');
  await card(page, 2).click();
  await waitFor(() => pastes(shell).length === 1, 'the click\'s paste');
  await search.focus();
  await search.press('ArrowDown');
  assert.deepEqual(await selected(), [3]);
  await search.press('ArrowUp');
  await search.press('ArrowUp');
  assert.deepEqual(await selected(), [1]);
  await search.press('Enter');
  await waitFor(() => pastes(shell).length === 2, 'Enter\'s paste');
  assert.equal(pastes(shell)[1], '二的内容');

  await search.fill('  四  ');
  assert.equal(await page.locator('.card').count(), 1);
  await search.press('Enter');
  await waitFor(() => pastes(shell).length === 3, 'Enter after typing uses the first match');
  assert.equal(pastes(shell)[2], '四的内容');
  await search.fill('没有这句');
  await search.press('ArrowDown');
  await search.press('Enter');
  await page.waitForTimeout(200);
  assert.equal(pastes(shell).length, 3, 'Enter on an empty list does nothing');
  assert.match(await page.textContent('#templateList'), /没有找到话术，点 ＋ 管理 可新增分类和话术/);
  assert.equal(await page.textContent('#resultCount'), '0 条话术');
  fs.mkdirSync(artifacts, { recursive: true });
  await page.screenshot({ path: path.join(artifacts, 'main-view-empty.png') });
});

test('the session check: one request per 30 s, network errors recheck, a 401 ends the session once', async (t) => {
  const { page, shell } = await openMain(t, { beforeLoad: (p) => p.clock.install() });
  await card(page, 0).click();
  await waitFor(() => pastes(shell).length === 1, 'the first paste');
  await page.clock.runFor(29000);
  await card(page, 1).click();
  await waitFor(() => pastes(shell).length === 2, 'a use within 30 s');
  assert.equal(await meRequests(), 1);
  await page.clock.runFor(1500);

  await fault({ path: '/auth/me', status: 502, body: '<html>bad gateway</html>', times: 1 });
  await card(page, 2).click();
  await waitFor(async () => (await toastText(page)) === '网络连接异常，请检查网络后重试', 'the network toast');
  assert.equal(pastes(shell).length, 2, 'nothing pasted');
  await page.clock.runFor(5000);
  await card(page, 3).click();
  await waitFor(() => pastes(shell).length === 3, 'the next use checks again and goes through');
  assert.equal(await meRequests(), 3);

  await page.clock.runFor(31000);
  await fault({ path: '/auth/me', status: 401, json: { code: 40101, message: '已在新设备登录' } });
  await card(page, 4).click();
  await page.clock.runFor(500);
  await card(page, 0).click();
  await waitFor(() => shell.callsOf('force_relogin').length >= 1, 'the forced re-login');
  await page.waitForTimeout(300);
  assert.deepEqual(shell.callsOf('force_relogin').map((c) => c.args), [{ msg: '已在新设备登录' }]);
  assert.equal(pastes(shell).length, 3);
});

test('no token: back to the log-in window with the text of a missing session', async (t) => {
  const { page, shell } = await openMain(t, { scripts: { get_auth: () => ({ loggedIn: false, token: null, user: null }) } });
  await card(page, 0).click();
  await waitFor(() => shell.callsOf('force_relogin').length === 1, 'the forced re-login');
  assert.deepEqual(shell.callsOf('force_relogin')[0].args, { msg: '未登录，请重新登录' });
  assert.equal(await meRequests(), 0);
});

test('category chips: 25 take two rows and scroll, three take one', async (t) => {
  for (const [count, rows, scrolls] of [[25, 2, true], [3, 1, false]]) {
    await t.test(count + ' categories', async (tt) => {
      const names = Array.from({ length: count }, (_, i) => '分类' + i);
      const { page } = await openMain(tt, { scripts: { storage_load: () => library(names, ['一']) } });
      const m = await page.evaluate(() => {
        const area = document.getElementById('subChips');
        const chip = area.firstElementChild.getBoundingClientRect();
        const tops = new Set([...area.children].map((c) => Math.round(c.getBoundingClientRect().top)));
        return { client: area.clientHeight, scroll: area.scrollHeight, chip: chip.height, rowsTotal: tops.size };
      });
      const seen = Math.round((m.client + 6) / (m.chip + 6));
      assert.equal(seen, rows, JSON.stringify(m));
      assert.equal(m.scroll > m.client, scrolls, JSON.stringify(m));
      if (scrolls) assert.ok(m.rowsTotal > 2);
    });
  }
});

test('the toggles show the program\'s flags; pinning turns docking off', async (t) => {
  const { page, shell } = await openMain(t, { scripts: { panel_flags: () => ({ snap: false, topmost: true }), snap_to_wechat: () => '已吸附到聊天窗口右侧' } });
  const on = () => page.evaluate(() => ['btnSnap', 'btnPin'].map((id) => document.getElementById(id).classList.contains('on')));
  assert.deepEqual(await on(), [false, true]);
  await page.click('#btnPin');
  assert.deepEqual(await on(), [false, false]);
  assert.deepEqual(shell.callsOf('toggle_always_on_top').map((c) => c.args), [{ on: false }]);
  await page.click('#btnSnap');
  await page.click('#btnPin');
  assert.deepEqual(await on(), [false, true]);
  assert.deepEqual(shell.callsOf('set_snap').map((c) => c.args.enabled), [true, false]);
  assert.equal(await toastText(page), '已固定位置（始终置顶）');
});

test('the page says it is ready after its first render, also while the server hangs', async (t) => {
  await cloud.request('DELETE', '/__test/faults');
  const hanging = await cloud.hold({ path: '*' });
  t.after(() => cloud.request('DELETE', '/__test/faults'));
  let cardsAtReady = null;
  let pageRef = null;
  const { page, shell } = await openFloat(t, engine, server, {
    scripts: {
      api_base: () => cloud.base,
      get_auth: () => ({ loggedIn: true, token: acc.token, user: JSON.stringify(acc.user) }),
      storage_load: () => FIVE,
      ui_ready: async () => {
        cardsAtReady = pageRef ? await pageRef.evaluate(() => document.querySelectorAll('.card').length) : 'unknown';
        return null;
      },
    },
    beforeLoad: (p) => { pageRef = p; },
  });
  assert.equal(shell.callsOf('ui_ready').length, 1);
  assert.equal(cardsAtReady, 5, 'the list was drawn before the page said it was ready');
  // The page's requests are never answered before the test ends: it was ready without them.
  await hanging.inFlight();
  await page.evaluate(() => window.stop());
});
