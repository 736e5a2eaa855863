// The AI toolbox and the team end to end: the program under Wine with the demo-seeded cloud
// stand-in and the stand-in chat application, its panel page in Chromium with every reply held
// to the contract. Smart replies and polish through the program's AI commands, a card sent into
// the chat and saved as a reply on the server; the owner creates, copies, disables and deletes
// team members; a member sees no team; the log-out removes the session and the data file and
// brings back the log-in page, where member 1002 logs in and finds no team in the new panel.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser, launchEngine } from './lib/browser.mjs';
import { startCloud } from './lib/cloud.mjs';
import { startFakeChat } from './lib/fake-chat.mjs';
import { exposeModules, openFloat, started } from './lib/float-page.mjs';
import { loginStarted } from './lib/login-page.mjs';
import { appDataFolder, dataFile, freePort, logIn, openChecked, shellCallOf, startProgram, waitFor } from './lib/program.mjs';
import { toastReader } from './lib/stand-in.mjs';
import { startStaticServer } from './lib/static-server.mjs';

const shots = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../build/artifacts');
const DEMO = { phone: '13800000000', password: 'demo1234' };
const pageGone = (page) => page.isClosed() || page.url() === 'about:blank';
const authFile = () => path.join(appDataFolder(), 'auth.json');

test('AI writing aids and the team through the program', async (t) => {
  const chat = startFakeChat(t);
  await waitFor(() => chat.read(), 'the chat window');
  const cloud = await startCloud({ seedDemo: true });
  t.after(() => cloud.stop());
  const demoLogin = (code, password = DEMO.password, plat = 'desktop') => cloud.request('POST', '/auth/login',
    { phone: DEMO.phone, password, accountCode: code, plat, deviceId: 'e2e-' + code + plat });
  const owner = await demoLogin('1001');
  const ownerMobile = await demoLogin('1001', DEMO.password, 'mobile');
  fs.rmSync(dataFile(), { force: true });
  const program = startProgram({}, { cloud, pagePort: await freePort() });
  t.after(() => program.stop());
  const browser = await launchBrowser();
  t.after(() => browser.close());

  const loginPage = await openChecked(t, browser, await program.pageUrl('login'));
  assert.equal(await logIn(loginPage, owner), null);
  const page = await openChecked(t, browser, await program.pageUrl('float'));
  // What the page asked the program, as the channel carried it.
  const calls = [];
  await page.route('**/__shell/invoke', (route) => {
    const { call } = shellCallOf(route.request());
    if (call) calls.push(call);
    return route.fallback();
  });
  await started(page);
  await exposeModules(page);
  await page.setViewportSize({ width: 380, height: 680 });
  await page.waitForFunction(() => __ui.cloud.cloud.token !== null && !__ui.cloud.sync.busy && __ui.cloud.sync.baseline !== null
    && __ui.account.account.accountInfo !== null);
  const toasts = toastReader(page);
  const cardTexts = (box) => page.$$eval(`#${box} .ai-card`, (cs) => cs.map((c) => [c.querySelector('.ai-card-tag').textContent, c.querySelector('.ai-card-text').textContent]));

  await t.test('smart reply and polish through the program; a card sent and saved', async () => {
    await page.click('#tabAiTools');
    await page.fill('#aiMsg', '发货太慢了');
    await page.click('#aiGenBtn');
    await waitFor(async () => (await cardTexts('aiResults')).length === 5, 'five cards');
    const cards = await cardTexts('aiResults');
    assert.deepEqual(cards.map((c) => c[0]), ['安抚式', '专业式', '简洁式', '拉近式', '行动式']);
    assert.equal(cards[2][1], '收到，「发货太慢了」马上为您处理。（对方身份：客户；场景：职场社交）');
    await page.evaluate(() => { const t = document.getElementById('toast'); t.style.transition = 'none'; t.classList.remove('show'); });
    fs.mkdirSync(shots, { recursive: true });
    await page.screenshot({ path: path.join(shots, 'float-ai-five-replies.png') });

    await page.click('#aiTabPolish');
    await page.fill('#polishMsg', '这个价我做不了');
    await page.click('#polishBtn');
    await waitFor(async () => (await cardTexts('polishResult')).length === 1, 'the polish card');
    const [[tag, text]] = await cardTexts('polishResult');
    assert.equal(tag, '更礼貌得体');
    assert.match(text, /^这个价我做不了（按要求：你是一个中文表达润色助手。请把以下内容润色为"更礼貌得体"的风格，适合发给客户。/);

    await page.click('#aiTabReply');
    const enters = chat.read().enters;
    await page.locator('#aiResults .ai-card').nth(2).locator('.ai-card-btn', { hasText: '➤' }).click();
    const sent = await waitFor(() => { const r = chat.read(); return r.enters === enters + 1 ? r : null; }, 'the sent reply');
    assert.equal(sent.sent, cards[2][1]);
    await toasts.shown('✓ 已发送');

    await page.locator('#aiResults .ai-card').nth(0).locator('.ai-card-btn', { hasText: '存为话术' }).click();
    await toasts.shown('已填入新建话术');
    await page.fill('#tplTitle', 'AI 安抚');
    const cat = await page.$eval('#tplCat', (s) => [...s.options].find((o) => !o.disabled && o.value).value);
    await page.selectOption('#tplCat', cat);
    await page.click('#tplSave');
    await toasts.shown('已保存话术');
    const replies = (await cloud.request('GET', '/replies?page=1&page_size=100', undefined, ownerMobile.token)).list;
    assert.equal(replies.find((r) => r.title === 'AI 安抚').content, cards[0][1]);
  });

  let created = [];
  await t.test('the owner creates two members, copies them, disables one and deletes the other', async (st) => {
    // A step that fails leaves no dialog open over the panel the later steps use.
    st.after(() => page.evaluate(() => { if (!document.getElementById('subAccModal').hidden) document.getElementById('subAccClose').click(); }));
    await page.click('#btnManage');
    await waitFor(() => page.evaluate(() => __ui.account.account.subAccState.loaded && !__ui.account.account.subAccState.loading), 'the member list');
    assert.deepEqual(await page.$$eval('#mgrAccount .acc-m-code', (cs) => cs.map((c) => c.textContent)), ['1002']);
    await page.click('text=＋ 新建子账号');
    await page.click('#subAccAdd');
    await page.locator('#subAccRows .sa-name').nth(0).fill('小陈');
    await page.locator('#subAccRows .sa-pw').nth(0).fill('chen-pass1');
    await page.locator('#subAccRows .sa-pw').nth(1).fill('zhou-pass2');
    await page.click('#subAccSave');
    await toasts.shown('已创建 2 个');
    created = (await cloud.request('GET', '/auth/subaccounts', undefined, ownerMobile.token)).subaccounts.slice(1);
    assert.deepEqual(created.map((m) => m.account_code), ['1003', '1004']);
    await page.click('#subAccCopyAll');
    await toasts.shown('已复制全部登录信息');
    const copy = calls.filter((c) => c.cmd === 'clipboard_write').at(-1);
    assert.equal(copy.args.text, 'Tessavine 登录信息\n登录手机号：13800000000\n'
      + '工号：1003\u3000昵称：小陈\u3000密码：chen-pass1\n工号：1004\u3000昵称：员工1004\u3000密码：zhou-pass2');
    await page.click('#subAccClose');

    const card = (code) => page.locator('#mgrAccount .acc-member', { hasText: code });
    await waitFor(async () => (await page.locator('#mgrAccount .acc-member').count()) === 3, 'three cards');
    await card('1003').locator('.acc-act', { hasText: '停用' }).click();
    await toasts.shown('已停用 1003（无法再登录，数据保留）');
    await assert.rejects(demoLogin('1003', 'chen-pass1'), /该子账号已停用/);
    await card('1004').locator('.acc-act', { hasText: '删除' }).click();
    await page.click('#confirmOk');
    await toasts.shown('已删除 1004');
    await page.click('text=＋ 新建子账号');
    assert.equal(await page.textContent('#subAccRows .sa-code'), '1004', 'the preview only follows the list');
    await page.fill('#subAccRows .sa-pw', 'next-pass3');
    await page.click('#subAccSave');
    await toasts.shown('已创建 1 个');
    assert.equal(await page.textContent('#subAccDone .sa-code'), '1005', 'a deleted code is never given again');
    await page.click('#subAccClose');
  });

  await t.test('member 1002 sees no team', async (tt) => {
    const member = await demoLogin('1002', 'demo1234', 'mobile');
    const engine = await launchEngine();
    tt.after(() => engine.close());
    const server = await startStaticServer({ port: 0, cloudOrigin: cloud.origin });
    tt.after(() => server.close());
    const { page: other } = await openFloat(tt, engine, server, {
      viewport: { width: 380, height: 680 },
      scripts: { api_base: () => cloud.base, get_auth: () => ({ loggedIn: true, token: member.token, user: JSON.stringify(member.user) }) },
    });
    await other.click('#btnManage');
    await waitFor(async () => (await other.locator('#mgrAccount .acc-row').count()) === 3, 'the member rows');
    assert.match(await other.textContent('#mgrAccount'), /子账号 1002/);
    assert.equal(await other.locator('#mgrAccount .acc-member').count(), 0);
  });

  await t.test('log-out: the session and the data file go, the log-in page comes back', async () => {
    await page.click('#mgrAccount .acc-logout');
    await page.click('#confirmOk');
    await waitFor(() => !fs.existsSync(authFile()) && !fs.existsSync(dataFile()), 'the session and data files gone');
    await waitFor(() => program.pageUrls('login').length === 2, 'a new log-in page');
    await waitFor(() => pageGone(page), 'the panel page closed');
  });

  await t.test('member 1002 logs in on the log-in page that came back: no member cards, no team request', async (tt) => {
    await cloud.request('DELETE', '/__test/requests');
    const login = await openChecked(tt, browser, await program.pageUrl('login', 1));
    await loginStarted(login);
    await login.click('#roleMember');
    await login.fill('#loginPhone', DEMO.phone);
    await login.fill('#loginCode', '1002');
    await login.fill('#loginPassword', DEMO.password);
    await login.setChecked('#rememberMe', false);
    await login.click('#btnLogin');
    await waitFor(() => fs.existsSync(authFile()), 'the member\'s session');
    await waitFor(() => pageGone(login), 'the log-in page to go');
    // Every log-out unloads the panel window: this log-in builds a new one.
    const panel = await openChecked(tt, browser, await program.pageUrl('float', 1));
    await started(panel);
    await exposeModules(panel);
    await panel.setViewportSize({ width: 380, height: 680 });
    await panel.waitForFunction(() => __ui.account.account.accountInfo !== null);
    await panel.click('#btnManage');
    await waitFor(() => panel.evaluate(() => __ui.account.account.subAccState.loaded), 'the member list settled');
    assert.deepEqual(await panel.$$eval('#mgrAccount .acc-key', (ks) => ks.map((k) => k.textContent)), ['手机号', '账号', '软件版本']);
    assert.match(await panel.textContent('#mgrAccount'), / · 子账号 1002/);
    assert.equal(await panel.locator('#mgrAccount .acc-member').count(), 0);
    assert.deepEqual(await panel.$$eval('#mgrAccount button', (bs) => bs.map((b) => b.textContent)), ['退出登录']);
    assert.deepEqual(await cloud.request('GET', '/__test/requests?path=/auth/subaccounts*'), []);
    assert.ok((await cloud.request('GET', '/__test/requests?path=/auth/me')).length > 0, 'the member\'s record was asked for');
  });
});
