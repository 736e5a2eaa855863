// The account section of the panel page in Chromium, with the stand-in interface and the cloud
// stand-in: the owner's rows and member cards, the version badge and the page it opens, a
// member's view without team requests, the creation dialog (row limits, password checks, the
// one-time list and its copies, an answer for a dialog closed meanwhile), the user record kept
// over a failing GET /auth/me, another account logged in while the page lives, disabling and
// deleting members on the server, the log-in entries, and the log-out with its confirmation.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { openFloat } from './lib/float-page.mjs';
import { shotsFolder, startPages } from './lib/page-suite.mjs';
import { waitFor } from './lib/program.mjs';
import { toastMark, toastReader, toastShown, toastsSince, unreachable } from './lib/stand-in.mjs';

let engine;
let cloud;
let server;
let pages;
let phoneSeq = 0;
let shots;
before(async () => {
  ({ engine, server, cloud } = pages = await startPages({ cloud: true }));
  shots = shotsFolder();
});
after(() => pages.close());

const requests = (query = '') => cloud.request('GET', '/__test/requests' + query);
const fault = (rule) => cloud.request('POST', '/__test/fault', rule);
const bearerOf = (r) => Object.entries(r.headers).find(([k]) => k.toLowerCase() === 'authorization')?.[1];
const rows = (page) => page.$$eval('#mgrAccount .acc-row', (rs) => rs.map((r) => [r.querySelector('.acc-key').textContent, r.querySelector('.acc-val').textContent]));
const memberCards = (page) => page.$$eval('#mgrAccount .acc-member', (cs) => cs.map((c) => ({
  who: c.querySelector('.acc-m-who').textContent, acts: [...c.querySelectorAll('.acc-act')].map((b) => b.textContent), off: c.classList.contains('off'),
})));

// An owner with `members` ([name, password, status?]) made on the server.
async function owner(members = []) {
  const acc = await cloud.account('1390000' + String(++phoneSeq).padStart(4, '0'));
  const made = members.length ? (await cloud.request('POST', '/auth/subaccounts', { accounts: members.map(([name, password]) => ({ name, password })) }, acc.token)).accounts : [];
  for (let i = 0; i < members.length; i++) {
    if (members[i][2]) await cloud.request('PATCH', '/auth/subaccounts/' + made[i].id, { status: members[i][2] }, acc.token);
  }
  return { ...acc, members: made };
}

async function memberLogin(acc, code, password) {
  const data = await cloud.request('POST', '/auth/login', { phone: acc.phone, password, accountCode: code, plat: 'desktop', deviceId: 'e2e-m' });
  return { phone: acc.phone, token: data.token, user: data.user };
}

const authOf = (session) => ({ loggedIn: true, token: session.token, user: JSON.stringify(session.user) });

async function openAccount(t, session, scripts = {}, options = {}) {
  await cloud.request('DELETE', '/__test/faults');
  const o = await openFloat(t, engine, server, {
    viewport: { width: 380, height: 680 },
    ...options,
    scripts: {
      api_base: () => cloud.base,
      get_auth: () => authOf(session),
      clipboard_write: () => null,
      ...scripts,
    },
  });
  await o.page.waitForFunction(() => __ui.cloud.sync.baseline !== null && !__ui.cloud.sync.busy && __ui.account.account.accountInfo !== null);
  await cloud.request('DELETE', '/__test/requests');
  await o.page.click('#btnManage');
  await waitFor(() => o.page.evaluate(() => __ui.account.account.subAccState.loaded && !__ui.account.account.subAccState.loading), 'the member list');
  return o;
}

test('an owner: the rows, the member cards in server order, the copy without password', async (t) => {
  const acc = await owner([['小王', 'pass1234'], ['<img src=x onerror=1>', 'pass1234', 'disabled'], ['', 'pass1234']]);
  const { page, shell } = await openAccount(t, acc);
  const toasts = toastReader(page);
  assert.deepEqual((await rows(page)).slice(0, 2), [['手机号', acc.phone.slice(0, 3) + '****' + acc.phone.slice(7)], ['账号', acc.user.name + ' · 主账号']]);
  assert.match((await rows(page))[2][1], /^v1\.0\.7 (已最新|可更新 v.+)$/);
  assert.deepEqual((await rows(page))[3], ['子账号', '3 / 50 个']);
  const codes = acc.members.map((m) => m.account_code);
  assert.deepEqual(await memberCards(page), [
    { who: codes[0] + '小王', acts: ['复制', '停用', '删除'], off: false },
    { who: codes[1] + '<img src=x onerror=1>（已停用）', acts: ['复制', '启用', '删除'], off: true },
    { who: codes[2] + '员工' + codes[2], acts: ['复制', '停用', '删除'], off: false },
  ]);
  assert.equal(await page.$$eval('#mgrAccount img', (e) => e.length), 0);
  assert.equal(await page.isVisible('text=＋ 新建子账号'), true);
  await page.evaluate(() => { const t = document.getElementById('toast'); t.style.transition = 'none'; t.classList.remove('show'); });
  await page.locator('#mgrAccount .acc-btns').scrollIntoViewIfNeeded();
  await page.screenshot({ path: path.join(shots, 'float-account-members.png') });

  await page.locator('#mgrAccount .acc-member').nth(0).locator('.acc-act', { hasText: '复制' }).click();
  await toasts.shown('已复制登录信息');
  const copied = shell.callsOf('clipboard_write').at(-1).args.text;
  assert.equal(copied, `Tessavine 登录信息\n登录手机号：${acc.phone}\n工号：${codes[0]}\u3000昵称：小王`);
  assert.equal(await page.evaluate(() => window.__hit), undefined);
});

test('the version badge: what the last check said, and the page its click opens', async (t) => {
  const release = (r) => (r ? cloud.request('POST', '/__test/app-version', r) : cloud.request('DELETE', '/__test/app-version'));
  t.after(() => release(null));
  const page_url = 'https://dl.example/notes';
  const download_url = 'https://dl.example/setup.exe';
  await release({ version: '9.9.9', page_url, download_url });
  const acc = await owner();
  // A pop-up shown a moment ago: the 24-hour throttle keeps the update dialog away.
  const { page, shell } = await openAccount(t, acc, {}, { storage: { updateLastPopupAt: String(Date.now()) } });
  await page.evaluate(() => {
    window.__sectionClicks = 0;
    document.getElementById('mgrAccount').addEventListener('click', () => { window.__sectionClicks += 1; });
  });
  const steps = [
    ['an update with its page', null, 'v1.0.7 可更新 v9.9.9', 'acc-badge-new', page_url],
    ['an update with only its file', { version: '9.9.9', download_url }, 'v1.0.7 可更新 v9.9.9', 'acc-badge-new', download_url],
    ['no update any more', {}, 'v1.0.7 已最新', 'acc-badge-ok', 'http://localhost:8082/download.html'],
  ];
  for (const [what, offer, shown, kind, url] of steps) {
    if (offer) {
      await release(offer);
      await page.evaluate(() => __ui.update.checkAppUpdate());
    }
    await waitFor(async () => (await rows(page))[2][1] === shown, what + ': ' + shown);
    assert.equal(await page.getAttribute('#mgrAccount .acc-badge', 'class'), 'acc-badge ' + kind, what);
    const opened = shell.callsOf('open_url').length;
    const mark = await toastMark(page);
    await page.click('#mgrAccount .acc-badge');
    await toastShown(page, '已在浏览器打开下载页', mark);
    assert.deepEqual(shell.callsOf('open_url').slice(opened).map((c) => c.args), [{ url }], what);
  }
  assert.equal(await page.evaluate(() => window.__sectionClicks), 0, 'the click stays on the badge');
  assert.equal(await page.evaluate(() => location.hash), '');
  assert.equal(await page.isVisible('#mgrLayer'), true);
});

test('a member: its own rows and log-out, no team rows and no team request', async (t) => {
  const acc = await owner([['小李', 'pass1234']]);
  const member = await memberLogin(acc, acc.members[0].account_code, 'pass1234');
  const { page } = await openAccount(t, member);
  await page.evaluate(() => __ui.manager.closeMgr());
  await page.click('#btnManage');
  await page.waitForTimeout(200);
  assert.deepEqual((await rows(page)).map((r) => r[0]), ['手机号', '账号', '软件版本']);
  assert.equal((await rows(page))[1][1], '小李 · 子账号 ' + acc.members[0].account_code);
  assert.equal(await page.locator('#mgrAccount .acc-member').count(), 0);
  assert.deepEqual(await page.$$eval('#mgrAccount button', (bs) => bs.map((b) => b.textContent)), ['退出登录']);
  assert.deepEqual(await requests('?path=/auth/subaccounts'), []);
});

test('the creation dialog: limits, password checks, the one-time list forgotten on closing', async (t) => {
  const acc = await owner([['老员工', 'pass1234']]);
  const { page, shell } = await openAccount(t, acc);
  const toasts = toastReader(page);
  const base = Number(acc.members[0].account_code) + 1;
  await page.click('text=＋ 新建子账号');
  await waitFor(() => page.evaluate(() => document.activeElement && document.activeElement.classList.contains('sa-name')), 'the first nickname focused');
  // Opened again and straight into the password: the first nickname's later focus leaves it
  // there (a timer set after the dialog's own runs after it).
  const typedInto = await page.evaluate(() => new Promise((resolve) => {
    document.getElementById('subAccClose').click();
    document.querySelector('#mgrAccount button.primary').click();
    document.querySelector('#subAccRows .sa-pw').focus();
    setTimeout(() => resolve(document.activeElement.className), 500);
  }));
  assert.equal(typedInto, 'sa-pw');
  const codes = () => page.$$eval('#subAccRows .sa-code', (cs) => cs.map((c) => c.textContent));

  await t.test('the only row stays; the 21st is refused', async () => {
    await page.click('#subAccRows .sa-del');
    await toasts.shown('至少保留一行');
    for (let i = 1; i < 20; i++) await page.click('#subAccAdd');
    assert.equal((await codes()).length, 20);
    assert.equal(await page.textContent('#subAccSave'), '创建 20 个');
    await page.click('#subAccAdd');
    await toasts.shown('一次最多 20 个');
    assert.equal((await codes()).length, 20);
    while ((await codes()).length > 2) await page.locator('#subAccRows .sa-del').last().click();
    assert.deepEqual(await codes(), [String(base), String(base + 1)]);
    assert.equal(await page.textContent('#subAccSave'), '创建 2 个');
  });

  await t.test('a short password in row 2 is named with its code, nothing sent', async () => {
    await page.locator('#subAccRows .sa-pw').nth(0).fill('secret01');
    await page.locator('#subAccRows .sa-pw').nth(1).fill('abcde');
    await page.click('#subAccSave');
    await toasts.shown(`第 2 行（工号 ${base + 1}）密码长度需在 6-72 位之间`);
    assert.deepEqual(await requests('?path=/auth/subaccounts&method=POST'), []);
  });

  await t.test('created: the done list with passwords once, copies, then forgotten', async () => {
    await page.locator('#subAccRows .sa-name').nth(0).fill('  小张 ');
    await page.locator('#subAccRows .sa-pw').nth(1).fill('secret02');
    await page.click('#subAccSave');
    await waitFor(async () => (await page.textContent('#subAccTitle')) === '子账号创建成功', 'the done list');
    await toasts.shown('已创建 2 个');
    const [post] = await requests('?path=/auth/subaccounts&method=POST');
    assert.deepEqual(JSON.parse(post.body), { accounts: [{ name: '小张', password: 'secret01' }, { name: '', password: 'secret02' }] });
    assert.deepEqual(await page.$$eval('#subAccDone .sa-done-row', (rs) => rs.map((r) => [...r.children].map((c) => c.textContent))),
      [[String(base), '小张', 'secret01', '复制'], [String(base + 1), '员工' + (base + 1), 'secret02', '复制']]);
    assert.equal(await page.isVisible('#subAccSave'), false);
    await page.evaluate(() => { const t = document.getElementById('toast'); t.style.transition = 'none'; t.classList.remove('show'); });
    await page.screenshot({ path: path.join(shots, 'float-account-created.png') });
    await page.click('#subAccCopyAll');
    assert.equal(shell.callsOf('clipboard_write').at(-1).args.text, `Tessavine 登录信息\n登录手机号：${acc.phone}\n`
      + `工号：${base}\u3000昵称：小张\u3000密码：secret01\n工号：${base + 1}\u3000昵称：员工${base + 1}\u3000密码：secret02`);
    await toasts.shown('已复制全部登录信息');
    await page.locator('#subAccDone .acc-act').nth(1).click();
    await toasts.shown(`已复制 工号${base + 1} 的登录信息`);
    await waitFor(async () => (await memberCards(page)).length === 3, 'the list reloaded');
    await page.click('#subAccClose');
    assert.equal(await page.evaluate(() => __ui.account.account.lastSubAccDone), null);
    assert.equal(await page.evaluate(() => document.body.innerHTML.includes('secret0')), false, 'no password left in the page');
    await page.click('text=＋ 新建子账号');
    assert.deepEqual(await codes(), [String(base + 2)]);
    assert.equal(await page.textContent('#subAccTitle'), '新建子账号');
  });
});

test('an answer for a creation dialog closed or reopened meanwhile: a toast and the list, no password', async (t) => {
  const acc = await owner();
  const { page } = await openAccount(t, acc);
  let made = 0;
  for (const [what, reopen] of [['closed', false], ['closed and reopened', true]]) {
    await t.test(what, async (st) => {
      const creation = await cloud.hold({ path: '/auth/subaccounts', method: 'POST', times: 1 });
      // Whatever fails below, the request goes on and the dialog closes, so the next case starts
      // from the panel and not behind this dialog's mask.
      st.after(async () => {
        await creation.release();
        await page.evaluate(() => { if (!document.getElementById('subAccModal').hidden) document.getElementById('subAccClose').click(); });
      });
      const mark = await toastMark(page);
      await page.click('text=＋ 新建子账号');
      await page.fill('#subAccRows .sa-pw', 'late-pass' + made);
      await page.click('#subAccSave');
      await creation.inFlight();
      assert.equal(await page.textContent('#subAccSave'), '创建中…');
      await page.click('#subAccClose');
      if (reopen) await page.click('text=＋ 新建子账号');
      made += 1;
      await creation.release();
      await toastShown(page, '已创建 1 个', mark);
      await waitFor(async () => (await memberCards(page)).length === made, 'the list reloaded');
      assert.equal(await page.evaluate(() => __ui.account.account.lastSubAccDone), null);
      assert.equal(await page.locator('#subAccDone .sa-done-row').count(), 0);
      assert.equal(await page.evaluate(() => document.body.innerHTML.includes('late-pass')), false, 'no password in the page');
      assert.equal(await page.isVisible('#subAccModal'), reopen);
      if (reopen) {
        assert.equal(await page.textContent('#subAccTitle'), '新建子账号');
        assert.deepEqual([await page.textContent('#subAccSave'), await page.isEnabled('#subAccSave')], ['创建', true]);
        await page.click('#subAccClose');
      }
    });
  }
});

test('a failing GET /auth/me keeps the user; a 401 forgets it', async (t) => {
  const acc = await owner([['小王', 'pass1234']]);
  const { page } = await openAccount(t, acc);
  const before = await rows(page);
  const failures = [{ status: 500 }, { json: { code: 50001, message: '服务繁忙' } }, { body: '<html>bad gateway</html>' }];
  for (const f of failures) {
    await cloud.request('DELETE', '/__test/faults');
    await fault({ path: '/auth/me', ...f });
    await page.evaluate(() => __ui.account.refreshAccountInfo());
    assert.deepEqual(await rows(page), before, JSON.stringify(f));
    assert.equal(await page.locator('#mgrAccount .acc-member').count(), 1);
  }
  await cloud.request('DELETE', '/__test/faults');
  await fault({ path: '/auth/me', status: 401, json: { code: 40101, message: '' }, times: 1 });
  await page.evaluate(() => __ui.account.refreshAccountInfo().then(() => __ui.account.renderMgrAccount()));
  assert.deepEqual(await rows(page), [['登录状态', '未登录']]);
  assert.equal(await page.isVisible('#loginLink'), true);
});

test('the panel opened before the user is known loads the members once it is', async (t) => {
  const acc = await owner([['小王', 'pass1234']]);
  await cloud.request('DELETE', '/__test/faults');
  const record = await cloud.hold({ path: '/auth/me', times: 1 });
  t.after(() => record.release());
  const { page } = await openFloat(t, engine, server, {
    viewport: { width: 380, height: 680 },
    scripts: { api_base: () => cloud.base, get_auth: () => ({ loggedIn: true, token: acc.token, user: JSON.stringify(acc.user) }) },
  });
  await page.click('#btnManage');
  await record.inFlight();
  assert.deepEqual(await rows(page), [['登录状态', '未登录']], 'not known yet');
  await record.release();
  await waitFor(async () => (await memberCards(page)).length === 1, 'the member card');
  assert.deepEqual((await rows(page))[3], ['子账号', '1 / 50 个']);
});

test('another account logged in while the page lives: the old team and dialog go, the new owner\'s come', async (t) => {
  const a = await owner([['甲一', 'pass1234'], ['甲二', 'pass1234']]);
  const b = await owner([['乙一', 'pass1234']]);
  let session = a;
  let gate = null;
  const { page, shell } = await openAccount(t, a, { get_auth: async () => { await gate; return authOf(session); } });
  await page.click('text=＋ 新建子账号');
  await page.fill('#subAccRows .sa-pw', 'a-secret1');
  // The old account's user record is still on its way when the program names the new one, and
  // the program is slow to answer who that is.
  const oldRecord = await cloud.hold({ path: '/auth/me', times: 1 });
  t.after(() => oldRecord.release());
  await page.evaluate(() => { window.__oldRecord = __ui.account.refreshAccountInfo(); });
  await oldRecord.inFlight();
  let letThrough;
  gate = new Promise((resolve) => { letThrough = resolve; });
  session = b;
  await cloud.request('DELETE', '/__test/requests');
  await shell.emit('auth-changed', { loggedIn: true });
  assert.equal(await page.isVisible('#subAccModal'), false, 'the dialog closed');
  assert.equal(await page.locator('#subAccRows .sa-row').count(), 0);
  assert.deepEqual(await memberCards(page), []);
  await oldRecord.release();
  await page.evaluate(() => window.__oldRecord);
  letThrough();
  gate = null;
  await waitFor(async () => (await memberCards(page)).length === 1, 'the new owner\'s member');
  assert.deepEqual((await rows(page)).slice(0, 2), [['手机号', b.phone.slice(0, 3) + '****' + b.phone.slice(7)], ['账号', b.user.name + ' · 主账号']]);
  assert.equal((await memberCards(page))[0].who, b.members[0].account_code + '乙一');
  const lists = await requests('?path=/auth/subaccounts&method=GET');
  assert.ok(lists.length > 0 && lists.every((r) => bearerOf(r) === 'Bearer ' + b.token), 'the members asked for under the new token only');

  const mark = await toastMark(page);
  await page.locator('#mgrAccount .acc-member').nth(0).locator('.acc-act', { hasText: '停用' }).click();
  await toastShown(page, `已停用 ${b.members[0].account_code}（无法再登录，数据保留）`, mark);
  assert.deepEqual((await requests('?path=/auth/subaccounts*&method=PATCH')).map((r) => r.path), ['/api/auth/subaccounts/' + b.members[0].id]);
});

test('disable, enable and delete change the server', async (t) => {
  const acc = await owner([['小王', 'pass1234'], ['小赵', 'pass1234']]);
  const { page } = await openAccount(t, acc);
  const toasts = toastReader(page);
  const onServer = async () => (await cloud.request('GET', '/auth/subaccounts', undefined, acc.token)).subaccounts.map((m) => [m.account_code, m.status]);
  const [a, b] = acc.members.map((m) => m.account_code);
  const card = (i) => page.locator('#mgrAccount .acc-member').nth(i);

  await card(0).locator('.acc-act', { hasText: '停用' }).click();
  await toasts.shown(`已停用 ${a}（无法再登录，数据保留）`);
  assert.deepEqual(await onServer(), [[a, 'disabled'], [b, 'active']]);
  await waitFor(async () => (await memberCards(page))[0].off, 'the card greyed');
  await card(0).locator('.acc-act', { hasText: '启用' }).click();
  await toasts.shown('已启用 ' + a);
  assert.deepEqual(await onServer(), [[a, 'active'], [b, 'active']]);

  await card(1).locator('.acc-act', { hasText: '删除' }).click();
  assert.match(await page.textContent('#confirmMsg'), new RegExp(`^确定删除子账号 ${b}（小赵）吗？\\n\\n· 该账号将无法再登录`));
  await page.click('#confirmCancel');
  assert.deepEqual(await onServer(), [[a, 'active'], [b, 'active']]);
  await card(1).locator('.acc-act', { hasText: '删除' }).click();
  await page.click('#confirmOk');
  await toasts.shown('已删除 ' + b);
  assert.deepEqual(await onServer(), [[a, 'active']]);
  await waitFor(async () => (await memberCards(page)).length === 1, 'the list reloaded');

  await fault({ path: '/auth/subaccounts*', method: 'PATCH', json: { code: 40301, message: '无权限' }, times: 1 });
  await card(0).locator('.acc-act', { hasText: '停用' }).click();
  await toasts.shown('操作失败：无权限');
});

test('the log-in entries open the log-in window, or say why they cannot', async (t) => {
  const entries = [['the footer link', '#loginLink'], ['the section button', '#mgrAccount >> text=登录 / 注册']];
  const cases = [
    ['in the program', {}, ''],
    ['the program out of reach', { scripts: { open_login: () => unreachable('Failed to fetch') } }, '打开登录窗失败：Failed to fetch'],
    ['outside the program', { standIn: false }, '登录窗仅在桌面端可用'],
  ];
  for (const [what, options, toast] of cases) {
    await t.test(what, async (tt) => {
      const { page, shell } = await openFloat(tt, engine, server, { viewport: { width: 380, height: 680 }, ...options });
      for (const [entry, selector] of entries) {
        if (selector.startsWith('#mgrAccount')) await page.click('#btnManage');
        const asked = shell ? shell.callsOf('open_login').length : 0;
        const mark = await toastMark(page);
        await page.click(selector);
        if (shell) await waitFor(() => shell.callsOf('open_login').length === asked + 1, entry + ': open_login');
        if (toast) await toastShown(page, toast, mark);
        await page.waitForTimeout(100);
        // The entry's own notice is the last one shown; the one that needs none shows none.
        const since = await toastsSince(page, mark);
        if (toast) assert.equal(since.at(-1), toast, entry);
        else assert.deepEqual(since, [], entry);
        if (shell) assert.equal(shell.callsOf('open_login').length, asked + 1, entry + ': asked once');
      }
    });
  }
});

test('log-out: cancelled leaves only its log lines; confirmed saves, then logs out', async (t) => {
  const acc = await owner();
  const { page, shell } = await openAccount(t, acc);
  shell.calls.length = 0;
  await page.click('#mgrAccount .acc-logout');
  assert.equal(await page.textContent('#confirmMsg'), '确定要退出当前账号吗？\n\n本地话术会保留，重新登录后可继续使用。');
  await page.click('#confirmCancel');
  await waitFor(() => shell.calls.length >= 2, 'the log lines');
  await page.waitForTimeout(100);
  assert.deepEqual(shell.calls.map((c) => c.name), ['dev_log', 'dev_log']);
  assert.match(shell.calls[0].args.msg, /^\[float\] logoutAccount 触发，stack=.+/);
  assert.equal(shell.calls[1].args.msg, '[float] 用户取消了退出');

  shell.calls.length = 0;
  await page.click('#mgrAccount .acc-logout');
  await page.click('#confirmOk');
  await waitFor(() => shell.callsOf('logout').length === 1, 'the log-out');
  assert.deepEqual(shell.calls.filter((c) => c.name !== 'dev_log').map((c) => c.name), ['storage_save', 'logout']);
  assert.equal(shell.callsOf('dev_log')[1].args.msg, '[float] 用户确认退出，开始 logout');
  await waitFor(() => page.evaluate(() => document.getElementById('mgrLayer').hidden), 'the panel closed');
  assert.equal(await page.isVisible('#loginLink'), true);
  await page.click('#btnManage');
  assert.deepEqual(await rows(page), [['登录状态', '未登录']]);
  assert.equal(await page.isVisible('#mgrAccount >> text=登录 / 注册'), true);
});
