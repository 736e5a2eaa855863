// The everyday road end to end: the program under Wine with the demo-seeded cloud stand-in and
// the stand-in chat application, its panel page in Chromium. The demo library shows after a
// log-in, a click pastes a reply into the chat after one session check, "➤" sends it, the
// docking toggle survives a reload, and a change written on one device reaches the other within
// one poll period, announced there once and never on the writer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser, launchEngine } from './lib/browser.mjs';
import { startCloud } from './lib/cloud.mjs';
import { startFakeChat } from './lib/fake-chat.mjs';
import { exposeModules, openFloat, started } from './lib/float-page.mjs';
import { dataFile, freePort, logIn, openChecked, startProgram, waitFor } from './lib/program.mjs';
import { toastMark, toastReader, toastShown, toastsSince } from './lib/stand-in.mjs';
import { startStaticServer } from './lib/static-server.mjs';

const artifacts = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../build/artifacts');
const DEMO = { phone: '13800000000', password: 'demo1234' };

test('log in, use a reply in the chat, and see another device\'s change', async (t) => {
  const chat = startFakeChat(t);
  await waitFor(() => chat.read(), 'the chat window');
  const cloud = await startCloud({ seedDemo: true });
  t.after(() => cloud.stop());
  const login = (plat) => cloud.request('POST', '/auth/login', { ...DEMO, accountCode: '1001', plat, deviceId: 'e2e-' + plat });
  const desktop = await login('desktop');
  fs.rmSync(dataFile(), { force: true });  // no library of an earlier run on this machine
  const program = startProgram({}, { cloud, pagePort: await freePort() });
  t.after(() => program.stop());
  const browser = await launchBrowser();
  t.after(() => browser.close());
  const meCount = async () => (await cloud.request('GET', '/__test/requests?path=/auth/me&method=GET')).length;

  const loginPage = await openChecked(t, browser, await program.pageUrl('login'));
  assert.equal(await logIn(loginPage, desktop), null);
  const page = await openChecked(t, browser, await program.pageUrl('float'));
  // Read up to the reload below: the page's record of its toasts starts again with each load.
  const toasts = toastReader(page);
  await started(page);
  await exposeModules(page);
  await page.setViewportSize({ width: 380, height: 680 });
  await page.waitForFunction(() => __ui.store.store.data.templates.length === 9);
  await page.waitForFunction(() => !__ui.cloud.sync.busy && __ui.cloud.sync.baseline !== null);
  await page.locator('#templateList .card').first().waitFor();
  fs.mkdirSync(artifacts, { recursive: true });
  await page.screenshot({ path: path.join(artifacts, 'main-view-380x680.png') });
  await page.setViewportSize({ width: 320, height: 460 });
  await page.screenshot({ path: path.join(artifacts, 'main-view-320x460.png') });
  await page.setViewportSize({ width: 380, height: 680 });

  await t.test('a click pastes into the chat after one session check', async () => {
    await cloud.request('DELETE', '/__test/requests');
    const cards = page.locator('#templateList .card');
    await cards.nth(0).click();
    const pasted = await waitFor(() => { const r = chat.read(); return r && r.text.includes('欢迎光临') ? r : null; }, 'the pasted reply');
    assert.equal(pasted.text, '您好，欢迎光临！请问有什么可以帮您？😊');
    await toasts.shown('✓ 已粘贴到微信：欢迎语');
    assert.equal(await meCount(), 1);
    await page.waitForTimeout(450);
    await cards.nth(1).click();
    await waitFor(() => chat.read().text.includes('满 199 减 30'), 'the second paste');
    assert.equal(await meCount(), 1, 'a second card within 30 s asks nothing');

    const enters = chat.read().enters;
    await cards.nth(2).hover();
    await cards.nth(2).locator('.send').click();
    const sent = await waitFor(() => { const r = chat.read(); return r.enters === enters + 1 ? r : null; }, 'the sent reply');
    assert.match(sent.sent, /16 点前付款/);
    await toasts.shown('✓ 已发送：发货时间');
  });

  await t.test('docking switched off stays off when the page is loaded again', async () => {
    assert.equal(await page.evaluate(() => document.getElementById('btnSnap').classList.contains('on')), true);
    await page.click('#btnSnap');
    await toasts.shown('已关闭磁吸（自由拖动）');
    await page.reload();
    await started(page);
    await exposeModules(page);
    assert.equal(await page.evaluate(() => document.getElementById('btnSnap').classList.contains('on')), false);
    await page.click('#btnSnap');
  });

  await t.test('a change written on this device shows on the other within one poll period', async (tt) => {
    const mobile = await login('mobile');
    const engine = await launchEngine();
    tt.after(() => engine.close());
    const server = await startStaticServer({ port: 0, cloudOrigin: cloud.origin });
    tt.after(() => server.close());
    const { page: other } = await openFloat(tt, engine, server, {
      viewport: { width: 380, height: 680 },
      scripts: {
        api_base: () => cloud.base,
        get_auth: () => ({ loggedIn: true, token: mobile.token, user: JSON.stringify(mobile.user) }),
      },
      beforeLoad: (p) => p.clock.install(),
    });
    await other.waitForFunction(() => __ui.store.store.data.templates.length === 9 && !__ui.cloud.sync.busy && __ui.cloud.sync.baseline !== null);
    await page.waitForFunction(() => !__ui.cloud.sync.busy);
    const marks = { page: await toastMark(page), other: await toastMark(other) };

    const catId = await page.evaluate(() => __ui.store.store.data.subCats[0]._cloudId);
    await page.evaluate((c) => __ui.cloud.cloud.createReply({ title: '两台设备', content: '从桌面端写入', categoryId: c }), catId);
    await page.waitForFunction(() => __ui.store.store.data.templates.some((x) => x.title === '两台设备') && !__ui.cloud.sync.busy);

    await other.clock.runFor(30000);
    await waitFor(() => other.evaluate(() => __ui.store.store.data.templates.some((x) => x.title === '两台设备')), 'the change on the other device');
    await toastShown(other, '话术已在其他设备更新，已自动同步', marks.other);
    await other.clock.runFor(30000);
    await other.waitForTimeout(500);
    const there = (await toastsSince(other, marks.other)).filter((x) => x === '话术已在其他设备更新，已自动同步').length;
    assert.equal(there, 1, 'announced once there');
    await page.waitForTimeout(500);
    assert.deepEqual((await toastsSince(page, marks.page)).filter((x) => x.includes('同步')), [], 'never on the writer');
  });
});
