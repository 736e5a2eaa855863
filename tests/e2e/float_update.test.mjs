// The update notice on the floating panel page in Chromium, on the page's clock, with the
// stand-in interface and a faked version endpoint: the banner and its dialog 600 ms later, the
// 24-hour throttles across page loads, a required update at every check, a pop-up that never
// pushes a question aside and a dialog pushed aside that is no dismissal, failures that count as
// no answer, the re-check every four hours, the request itself, server texts kept as text, the
// dialog's buttons and a plain browser sent to web addresses only.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { openFloat, started } from './lib/float-page.mjs';
import { startPages, shotsFolder } from './lib/page-suite.mjs';
import { waitFor } from './lib/program.mjs';

const shots = shotsFolder();

let engine;
let server;
let pages;
before(async () => ({ engine, server } = pages = await startPages()));
after(() => pages.close());

const T0 = new Date('2025-06-01T08:00:00Z').getTime();
const HOUR = 3600000;
const OPTIONAL = { has_update: true, must_update: false, version: '1.0.8', notes: '修复若干问题', download_url: '', page_url: '' };

// A version endpoint whose answer the test changes; every request is kept.
function versionServer() {
  const v = { answer: { status: 200, json: { code: 0, data: { has_update: false, must_update: false, version: '1.0.7' } } }, requests: [] };
  v.install = (page) => page.route('**/api/app/version*', async (route) => {
    const r = route.request();
    v.requests.push({ url: r.url(), headers: r.headers() });
    const a = v.answer;
    await route.fulfill({ status: a.status, contentType: 'application/json', body: a.body ?? JSON.stringify(a.json) });
  });
  v.offer = (data) => { v.answer = { status: 200, json: { code: 0, data } }; };
  return v;
}

async function open(t, v, { storage = null, time = T0 } = {}) {
  const o = await openFloat(t, engine, server, {
    storage,
    beforeLoad: async (p) => {
      await v.install(p);
      await p.clock.install({ time });
      await p.clock.pauseAt(time + 1000);
    },
  });
  await waitFor(() => updateLines(o.shell).length > 0, 'the first check');
  return o;
}

// Reloads the page and waits until the new page's own check was answered: the re-check timer is
// armed with the answer, after the banner and the pop-up's timer were decided. A count of
// requests cannot tell that check from those the page before it still had under way.
async function reloadChecked(page) {
  await page.reload();
  await started(page);
  await waitFor(() => page.evaluate(async () => {
    const { updateView } = await import(new URL('views/update.js', document.baseURI).href);
    return updateView.updateCheckTimer !== null;
  }), 'the check of the reloaded page');
}

const updateLines = (shell) => shell.callsOf('dev_log').map((c) => c.args.msg).filter((m) => m.startsWith('[update]'));
// One line for each check answered.
const checkLines = (shell) => updateLines(shell).filter((m) => m.startsWith('[update] 本机'));
const bannerShown = (page) => page.evaluate(() => !document.getElementById('updateBanner').hidden);
const dialogShown = (page) => page.evaluate(() => !document.getElementById('confirmMask').hidden);
const stored = (page) => page.evaluate(() => ({ dismissed: localStorage.getItem('updateBannerDismissedAt'), popup: localStorage.getItem('updateLastPopupAt') }));

test('an optional update: banner, dialog 600 ms later, both throttled for 24 hours across page loads', async (t) => {
  const v = versionServer();
  v.offer(OPTIONAL);
  let { page, shell } = await open(t, v);
  assert.equal(await bannerShown(page), true);
  assert.equal(await page.textContent('#updateBanner .ub-title'), '发现新版本 v1.0.8');
  assert.equal(await page.textContent('#updateBanner .ub-notes'), '修复若干问题');
  assert.deepEqual(updateLines(shell), ['[update] 本机 v1.0.7 → 最新 v1.0.8，must_update=0，download_url=无']);
  const [req] = v.requests;
  assert.equal(new URL(req.url).searchParams.get('current'), '1.0.7');
  assert.equal(req.headers.authorization, undefined);
  assert.equal(req.headers['content-type'], 'application/json');
  assert.equal(Number((await stored(page)).popup), T0 + 1000, 'the pop-up time is kept at once');

  await page.clock.runFor(590);
  assert.equal(await dialogShown(page), false);
  await page.clock.runFor(20);
  assert.equal(await dialogShown(page), true);
  assert.equal(await page.textContent('#confirmTitle'), '🎉 发现新版本');
  assert.equal(await page.textContent('#confirmOk'), '去下载');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'confirmCancel');
  await page.screenshot({ path: path.join(shots, 'update-dialog.png') });
  await page.click('#confirmCancel');
  // Cancelling is "稍后": the banner goes for 24 hours.
  assert.equal(await bannerShown(page), false);
  assert.equal(Number((await stored(page)).dismissed), T0 + 1000 + 610);
  assert.ok(updateLines(shell).includes('[update] 用户点了横幅「稍后」，24h 内不再显示'));

  // Reloaded 23 hours later: neither banner nor dialog.
  await page.clock.runFor(23 * HOUR);
  await reloadChecked(page);
  await page.clock.runFor(1000);
  assert.equal(await bannerShown(page), false);
  assert.equal(await dialogShown(page), false);

  // A day after both: the banner and the dialog are back.
  await page.clock.runFor(2 * HOUR);
  await reloadChecked(page);
  assert.equal(await bannerShown(page), true);
  await page.clock.runFor(600);
  assert.equal(await dialogShown(page), true);
});

test('a required update: the dialog at every check, "稍后" only until the page is reloaded', async (t) => {
  const v = versionServer();
  v.offer({ ...OPTIONAL, must_update: true, download_url: 'https://dl.example/setup.exe', page_url: 'https://dl.example/download' });
  const { page, shell } = await open(t, v);
  assert.equal(await page.textContent('#updateBanner .ub-title'), '发现新版本 v1.0.8（需要更新）');
  await page.clock.runFor(600);
  assert.equal(await dialogShown(page), true);
  assert.match(await page.textContent('#confirmMsg'), /这个版本需要更新后才能继续使用。\n现在去下载安装包吗？$/);
  await page.click('#confirmOk');
  await waitFor(() => shell.callsOf('open_url').length === 1, 'the download page');
  assert.deepEqual(shell.callsOf('open_url')[0].args, { url: 'https://dl.example/download' });
  assert.equal(await page.textContent('#toast'), '已在浏览器打开下载页');

  await page.click('#updateBanner .ub-later');
  assert.equal(await bannerShown(page), false);
  // The re-check four hours later opens the dialog again; the banner stays away in this load.
  // The answer's log line is written with the pop-up's timer armed; the request alone is not.
  await page.clock.runFor(4 * HOUR);
  await waitFor(() => checkLines(shell).length === 2, 'the re-check');
  assert.equal(v.requests.length, 2);
  await page.clock.runFor(600);
  assert.equal(await dialogShown(page), true);
  assert.equal(await bannerShown(page), false);
  await page.click('#confirmCancel');

  await reloadChecked(page);
  assert.equal(v.requests.length, 3);
  assert.equal(await bannerShown(page), true);
  await page.clock.runFor(600);
  assert.equal(await dialogShown(page), true);
});

test('a question on screen is never pushed aside by the pop-up, and one pushed aside is no "稍后"', async (t) => {
  const ask = (page, text) => page.evaluate((m) => { window.__answer = 'pending'; __ui.confirm.showConfirm(m).then((a) => { window.__answer = a; }); }, text);
  const undismissed = async (page, shell, what) => {
    assert.equal(await bannerShown(page), true, what);
    assert.equal((await stored(page)).dismissed, null, what);
    assert.deepEqual(updateLines(shell).filter((l) => l.includes('稍后')), [], what);
  };

  await t.test('a required update\'s dialog left open while four hours pass', async (tt) => {
    const v = versionServer();
    v.offer({ ...OPTIONAL, must_update: true });
    const { page, shell } = await open(tt, v);
    await page.clock.runFor(600);
    assert.equal(await dialogShown(page), true);
    await page.clock.runFor(4 * HOUR);
    await waitFor(() => updateLines(shell).length === 2, 'the re-check');
    await page.clock.runFor(600);
    assert.equal(await dialogShown(page), true);
    assert.equal(await page.textContent('#confirmTitle'), '🎉 发现新版本');
    await undismissed(page, shell, 'after the re-check');
  });

  await t.test('another question opened over the update dialog', async (tt) => {
    const v = versionServer();
    v.offer(OPTIONAL);
    const { page, shell } = await open(tt, v);
    await page.clock.runFor(600);
    assert.equal(await dialogShown(page), true);
    await ask(page, '删除这条话术？');
    assert.equal(await page.textContent('#confirmMsg'), '删除这条话术？');
    await page.click('#confirmCancel');
    assert.equal(await page.evaluate(() => window.__answer), false);
    await undismissed(page, shell, 'the update dialog pushed aside');
  });

  await t.test('the pop-up due while the user\'s question is open', async (tt) => {
    const v = versionServer();
    v.offer(OPTIONAL);
    const { page, shell } = await open(tt, v);
    await ask(page, '清空所有话术？');
    await page.clock.runFor(600);
    assert.equal(await page.textContent('#confirmMsg'), '清空所有话术？');
    assert.equal(await page.evaluate(() => window.__answer), 'pending');
    // Left out, the pop-up counts as none: the next check offers it.
    assert.equal((await stored(page)).popup, null);
    await undismissed(page, shell, 'the pop-up left out');
    await page.click('#confirmOk');
    assert.equal(await page.evaluate(() => window.__answer), true);
    await page.clock.runFor(4 * HOUR);
    await waitFor(() => updateLines(shell).length === 2, 'the re-check');
    await page.clock.runFor(600);
    assert.equal(await page.textContent('#confirmTitle'), '🎉 发现新版本');
  });
});

test('failed checks count as no answer: no banner and no timer', async (t) => {
  const cases = [
    ['HTTP 500', { status: 500, json: { code: 0, data: OPTIONAL } }],
    ['code 1', { status: 200, json: { code: 1, message: 'x', data: OPTIONAL } }],
    ['no JSON', { status: 200, body: '<html>' }],
  ];
  for (const [what, answer] of cases) {
    await t.test(what, async (tt) => {
      const v = versionServer();
      v.answer = answer;
      const { page, shell } = await open(tt, v);
      assert.deepEqual(updateLines(shell), ['[update] 本机 v1.0.7，无更新（接口无响应）']);
      assert.equal(await bannerShown(page), false);
      await page.clock.runFor(5 * HOUR);
      await page.waitForTimeout(300);
      assert.equal(v.requests.length, 1, 'no re-check without an answer');
    });
  }
});

test('a client left open checks every four hours and shows an update published meanwhile', async (t) => {
  const v = versionServer();
  const { page, shell } = await open(t, v);
  assert.deepEqual(updateLines(shell), ['[update] 本机 v1.0.7，无更新（最新 v1.0.7）']);
  assert.equal(await bannerShown(page), false);
  v.offer({ ...OPTIONAL, notes: '<img src=x onerror="window.__hit=1">第一行\n第二行\n第三行\n第四行' });
  await page.clock.runFor(4 * HOUR - 2000);
  assert.equal(v.requests.length, 1);
  await page.clock.runFor(2000);
  await page.waitForSelector('#updateBanner:not([hidden])');
  assert.equal(v.requests.length, 2);
  // The notes are text: no element made of them, all of them in the dialog, two lines in the banner.
  const notes = await page.evaluate(() => {
    const n = document.querySelector('#updateBanner .ub-notes');
    return { children: n.children.length, lineHeight: parseFloat(getComputedStyle(n).lineHeight), height: n.clientHeight, text: n.textContent };
  });
  assert.equal(notes.children, 0);
  assert.ok(notes.text.startsWith('<img src=x'));
  assert.ok(notes.height <= notes.lineHeight * 2 + 1, JSON.stringify(notes));
  await page.clock.runFor(600);
  assert.equal(await dialogShown(page), true);
  assert.match(await page.textContent('#confirmMsg'), /本次更新：\n<img src=x onerror="window.__hit=1">第一行\n第二行\n第三行\n第四行\n\n请到官网下载最新版本。$/);
  assert.equal(await page.evaluate(() => window.__hit), undefined);
  assert.equal(await page.locator('#confirmMsg img, #updateBanner img').count(), 0);
  await page.click('#confirmCancel');
  for (const n of [3, 4]) {
    await page.clock.runFor(4 * HOUR);
    await waitFor(() => v.requests.length >= n, 'check ' + n);
  }
  await page.waitForTimeout(300);
  assert.equal(v.requests.length, 4, 'one timer only');
});

test('the dialog\'s way out when the answer names no address, and the banner on screen', async (t) => {
  const v = versionServer();
  v.offer({ ...OPTIONAL, notes: '' });
  const { page, shell } = await open(t, v);
  assert.equal(await page.textContent('#updateBanner .ub-notes'), '有新版本可用，建议更新到最新版。');
  await page.screenshot({ path: path.join(shots, 'update-banner.png') });
  await page.clock.runFor(600);
  assert.match(await page.textContent('#confirmMsg'), /\n\n请到官网下载最新版本。$/);
  await page.click('#confirmOk');
  assert.equal(await page.textContent('#toast'), '请联系客服获取最新版本');
  assert.deepEqual(shell.callsOf('open_url'), []);
  // The banner's own button opens the dialog again, at any time.
  await page.click('#updateBanner .ub-go');
  assert.equal(await dialogShown(page), true);
});

test('outside the program the page opens web addresses only, and no check runs without a version', async (t) => {
  const v = versionServer();
  const { page } = await openFloat(t, engine, server, { standIn: false, beforeLoad: (p) => v.install(p) });
  await page.evaluate(() => { window.__opened = []; window.open = (u) => { window.__opened.push(u); return null; }; });
  const mod = () => page.evaluate(() => import(new URL('views/update.js', document.baseURI).href).then(() => true));
  await mod();
  for (const [url, toast, opened] of [
    ['javascript:alert(1)', '打开失败：只支持 http/https 链接', []],
    ['file:///C:/setup.exe', '打开失败：只支持 http/https 链接', []],
    ['https://dl.example/download', '已在浏览器打开下载页', ['https://dl.example/download']],
  ]) {
    await page.evaluate(async (u) => { window.__opened = []; const m = await import(new URL('views/update.js', document.baseURI).href); await m.openExternal(u); }, url);
    assert.equal(await page.textContent('#toast'), toast, url);
    assert.deepEqual(await page.evaluate(() => window.__opened), opened, url);
  }
  assert.deepEqual(v.requests, [], 'an unknown own version asks nothing');
});
