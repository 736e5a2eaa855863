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
import { reject, toastMark, toastReader, toastShown } from './lib/stand-in.mjs';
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
  const toasts = toastReader(page);
  await card(page, 0).dblclick();
  await waitFor(() => pastes(shell).length === 1, 'the paste');
  await page.waitForTimeout(450);
  assert.deepEqual(pastes(shell), ['一的内容'], 'a double-click: one paste');
  await toasts.shown('✓ 已粘贴到微信：一');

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
  await toasts.shown('✓ 已发送：一');
  assert.equal(pastes(shell).length, 5, 'sending does not paste');

  shell.script('paste_to_wechat', () => reject('未找到微信窗口'));
  await page.waitForTimeout(450);
  await card(page, 3).click();
  await toasts.shown('复制失败: 未找到微信窗口');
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

// 5,000 replies whose content takes none, one or two lines, every seventh a favourite.
const BIG = 5000;
const bigLibrary = () => JSON.stringify({
  schema: 3, updatedAt: 1,
  subCats: [{ id: 'sub_0', parentId: 'group_work', name: '售后' }],
  templates: Array.from({ length: BIG }, (_, i) => ({
    id: 'r' + i, title: '话术' + i, subCat: 'sub_0', fav: i % 7 === 0,
    content: ['', '好的 ' + i, '亲，关于您的订单 ' + i + ' 的问题，我们已经为您加急处理，请您耐心等待，稍后会有专人联系您。'][i % 3],
  })),
});

test('5,000 replies drawn in parts behave as the whole list: scrolling, keys, drag, menus and pastes', async (t) => {
  const { page, shell } = await openMain(t, { scripts: { storage_load: bigLibrary } });
  const list = page.locator('#templateList');
  const at = (i) => page.locator(`#templateList .card[data-index="${i}"]`);
  const scrollTo = (where) => list.evaluate((l, w) => { l.scrollTop = w === 'end' ? l.scrollHeight : w; }, where);
  const shown = (i) => page.evaluate((n) => ({ title: __ui.main.view.filtered[n].title, content: __ui.main.view.filtered[n].content }), i);
  // The drawn cards: in list order in the page, each the list's gap below the one before it,
  // and where the list shows them.
  const drawn = () => page.evaluate(() => {
    const l = document.getElementById('templateList');
    const view = l.getBoundingClientRect();
    const cards = [...l.querySelectorAll('.card')].map((c) => ({ i: Number(c.dataset.index), r: c.getBoundingClientRect() }));
    const gaps = new Set();
    cards.forEach((c, k) => { if (k > 0 && c.i === cards[k - 1].i + 1) gaps.add(Math.round(c.r.top - cards[k - 1].r.bottom)); });
    return {
      ordered: cards.every((c, k) => k === 0 || c.i > cards[k - 1].i), gaps: [...gaps],
      inView: cards.filter((c) => c.r.bottom > view.top && c.r.top < view.bottom).map((c) => c.i),
      rest: l.scrollHeight - l.scrollTop - l.clientHeight,
    };
  });
  const selected = () => page.evaluate(() => {
    const l = document.getElementById('templateList');
    const cards = [...l.querySelectorAll('.card.selected')];
    const v = l.getBoundingClientRect();
    return cards.map((c) => { const r = c.getBoundingClientRect(); return [Number(c.dataset.index), r.top >= v.top - 0.5 && r.bottom <= v.bottom + 0.5]; });
  });
  assert.equal(await page.textContent('#resultCount'), '5000 条话术');

  await t.test('the end of the list is its last card, every card at its place on the way', async () => {
    for (const where of [1000, 40000, 'end']) {
      await scrollTo(where);
      // Drawn once the scroll has reached the page: cards in view, the last one at the end.
      await page.waitForFunction((w) => {
        const l = document.getElementById('templateList');
        const v = l.getBoundingClientRect();
        const seen = [...l.querySelectorAll('.card')].filter((c) => { const r = c.getBoundingClientRect(); return r.bottom > v.top && r.top < v.bottom; });
        return seen.length > 0 && (w !== 'end' || seen.some((c) => c.dataset.index === '4999'));
      }, where);
      const d = await drawn();
      assert.ok(d.ordered, where + ': in list order');
      assert.deepEqual(d.gaps, [6], where + ': one gap between neighbours, no card over another');
    }
    const end = await drawn();
    assert.ok(end.rest <= 1 && end.inView.at(-1) === 4999, 'scrolled to the end, the last card shows: ' + JSON.stringify(end));
    const last = await page.evaluate(() => {
      const l = document.getElementById('templateList').getBoundingClientRect();
      return l.bottom - document.querySelector('.card[data-index="4999"]').getBoundingClientRect().bottom;
    });
    assert.ok(last >= 0 && last <= 8, 'the list ends below the last card with its padding: ' + last);
    await at(4999).hover();
    assert.equal(await at(4999).locator('.send').evaluate((b) => getComputedStyle(b).visibility), 'visible', 'hover shows the send button');
  });

  await t.test('the keys move the selection past the view and bring it into view, Enter uses it', async () => {
    await scrollTo(0);
    await at(0).waitFor();
    const search = page.locator('#searchInput');
    await search.focus();
    for (let k = 0; k < 26; k++) await search.press('ArrowDown');
    assert.deepEqual(await selected(), [[25, true]]);
    for (let k = 0; k < 20; k++) await search.press('ArrowUp');
    assert.deepEqual(await selected(), [[5, true]]);
    await search.press('Enter');
    await waitFor(() => pastes(shell).length === 1, 'Enter\'s paste');
    assert.equal(pastes(shell)[0], (await shown(5)).content);
  });

  await t.test('a card dragged from far down to the top', async () => {
    await scrollTo('end');
    await at(4990).waitFor();
    const dragged = await shown(4990);
    await page.evaluate(() => {
      const src = document.querySelector('#templateList .card[data-index="4990"]');
      window.__drag = { src, dt: new DataTransfer() };
      src.dispatchEvent(new DragEvent('dragstart', { bubbles: true, dataTransfer: window.__drag.dt }));
    });
    // The list scrolls to its top while the card is held.
    await scrollTo(0);
    await at(0).waitFor();
    const drop = await page.evaluate(() => {
      const { src, dt } = window.__drag;
      const dst = document.querySelector('#templateList .card[data-index="0"]');
      const r = dst.getBoundingClientRect();
      const point = { clientX: r.left + 5, clientY: r.top + r.height * 0.25 };
      const held = src.isConnected && src.classList.contains('dragging');
      dst.dispatchEvent(new DragEvent('dragover', { bubbles: true, cancelable: true, dataTransfer: dt, ...point }));
      const mark = dst.classList.contains('drop-before');
      dst.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: dt, ...point }));
      src.dispatchEvent(new DragEvent('dragend', { bubbles: true, dataTransfer: dt }));
      return { held, mark };
    });
    assert.deepEqual(drop, { held: true, mark: true }, 'the held card stays in the page, the top card shows where it goes');
    assert.equal(await at(0).locator('.t').textContent(), dragged.title);
    assert.deepEqual(await selected(), [[0, true]], 'the moved card is the selected one');
    assert.deepEqual(await page.evaluate(() => { const t = __ui.store.store.data.templates; return [t.length, t[0].id, t[4990].id, t[4991].id]; }),
      [BIG, 'r4990', 'r4989', 'r4991'], 'the library holds the new order');
    assert.equal(await page.locator('.dragging, .drop-before, .drop-after').count(), 0, 'no mark is left');
    assert.equal(await page.textContent('#resultCount'), '5000 条话术');
  });

  await t.test('the menu of a card far down moves it by its list position', async () => {
    await scrollTo('end');
    await at(4998).waitFor();
    const second = await shown(4998);
    await at(4998).click({ button: 'right' });
    const items = await page.$$eval('#ctxMenu .ctx-item', (els) => els.slice(0, 4).map((e) => e.textContent + (e.classList.contains('disabled') ? ' (off)' : '')));
    assert.deepEqual(items, ['⬆ 上移一位', '⬇ 下移一位', '⤒ 置顶', '⤓ 置底']);
    await page.locator('#ctxMenu .ctx-item', { hasText: '⬇ 下移一位' }).click();
    await page.waitForFunction((title) => document.querySelector('#templateList .card[data-index="4999"] .t')?.textContent === title, second.title);
    assert.equal((await shown(4999)).title, second.title);
  });

  await t.test('a double click on the last card pastes it once', async () => {
    await scrollTo('end');
    await at(4999).waitFor();
    const lastReply = await shown(4999);
    const before = pastes(shell).length;
    const mark = await toastMark(page);
    await at(4999).dblclick();
    await toastShown(page, '✓ 已粘贴到微信：' + lastReply.title, mark);
    assert.deepEqual(pastes(shell).slice(before), [lastReply.content]);
  });

  await t.test('typing and Enter use the first match', async () => {
    const search = page.locator('#searchInput');
    await search.fill('话术4321');
    assert.equal(await page.textContent('#resultCount'), '1 条话术');
    const before = pastes(shell).length;
    await search.press('Enter');
    await waitFor(() => pastes(shell).length === before + 1, 'the paste');
    assert.equal(pastes(shell).at(-1), '好的 4321');
    await search.fill('');
    assert.equal(await page.textContent('#resultCount'), '5000 条话术');
  });
});

test('the session check: one request per 30 s, network errors recheck, a 401 ends the session once', async (t) => {
  const { page, shell } = await openMain(t, { beforeLoad: (p) => p.clock.install() });
  const toasts = toastReader(page);
  await card(page, 0).click();
  await waitFor(() => pastes(shell).length === 1, 'the first paste');
  await page.clock.runFor(29000);
  await card(page, 1).click();
  await waitFor(() => pastes(shell).length === 2, 'a use within 30 s');
  assert.equal(await meRequests(), 1);
  await page.clock.runFor(1500);

  await fault({ path: '/auth/me', status: 502, body: '<html>bad gateway</html>', times: 1 });
  await card(page, 2).click();
  await toasts.shown('网络连接异常，请检查网络后重试');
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
  const mark = await toastMark(page);
  await page.click('#btnPin');
  assert.deepEqual(await on(), [false, true]);
  assert.deepEqual(shell.callsOf('set_snap').map((c) => c.args.enabled), [true, false]);
  await toastShown(page, '已固定位置（始终置顶）', mark);
});

test('the page says it is ready after its first render, also while the server hangs', async (t) => {
  await cloud.request('DELETE', '/__test/faults');
  const hanging = await cloud.hold({ path: '*' });
  t.after(() => cloud.request('DELETE', '/__test/faults'));
  let cardsAtReady = null;
  let pageRef = null;
  // A window tall enough for all five cards: cards beyond the view are drawn later, while idle,
  // and at the narrowest size, once the chips wrap, only four are in view.
  const { page, shell } = await openFloat(t, engine, server, {
    viewport: { width: 380, height: 680 },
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
