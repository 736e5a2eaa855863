// The floating panel page against the program under Wine and the cloud stand-in, in Chromium,
// with every reply of the program held to the contract: a log-in through the log-in page, which
// then closes itself; a data file written by the native panel comes back as a full document; the
// page cache survives a restart; the next account sees nothing of the previous one's library;
// a taken page port gives the fallback line; a data folder that refuses the saves is told once,
// and so is the save that works again.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser } from './lib/browser.mjs';
import { startCloud } from './lib/cloud.mjs';
import { exposeModules, started } from './lib/float-page.mjs';
import { dataFile, freePort, logIn, openChecked, startProgram, waitFor } from './lib/program.mjs';
import { toastMark, toastReader, toastsSince } from './lib/stand-in.mjs';

const fixture = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../fixtures/native-library.json');
const readDisk = () => { try { return JSON.parse(fs.readFileSync(dataFile(), 'utf8')); } catch { return null; } };
const pageGone = (page) => page.isClosed() || page.url() === 'about:blank';

async function openFloatPage(t, browser, url) {
  const page = await openChecked(t, browser, url);
  await started(page);
  await exposeModules(page);
  return page;
}

test('the library survives restarts and reaches no other account', async (t) => {
  const cloud = await startCloud();
  t.after(() => cloud.stop());
  // The cloud holds none of these libraries: its reads fail, so the page's sync leaves the
  // local library as it is and this test sees the file round trip alone.
  for (const path of ['/replies*', '/categories']) await cloud.request('POST', '/__test/fault', { path, method: 'GET', status: 503 });
  const first = await cloud.account('13800000101');
  const second = await cloud.account('13800000102');
  const pagePort = await freePort();
  fs.mkdirSync(path.dirname(dataFile()), { recursive: true });
  fs.writeFileSync(dataFile(), fs.readFileSync(fixture));
  const native = JSON.parse(fs.readFileSync(fixture, 'utf8'));
  const browser = await launchBrowser();
  t.after(() => browser.close());

  let program = startProgram({}, { cloud, pagePort });
  t.after(() => program.stop());

  await t.test('log in through the log-in page, which closes itself when its window goes', async (tt) => {
    const loginUrl = await program.pageUrl('login');
    assert.equal(new URL(loginUrl).port, String(pagePort));
    const login = await openChecked(tt, browser, loginUrl);
    assert.equal(await logIn(login, first), null);
    await waitFor(() => pageGone(login), 'the log-in page to go with its window');
  });

  await t.test('a data file of the native panel returns to disk as a full document', async (tt) => {
    const page = await openFloatPage(tt, browser, await program.pageUrl('float'));
    const disk = await waitFor(() => { const d = readDisk(); return d && d.updatedAt > 0 ? d : null; }, 'the flushed data file');
    assert.equal(disk.schema, 3);
    assert.match(disk.deviceId, /^pc_[0-9a-z]+$/);
    assert.deepEqual(Object.keys(disk), ['schema', 'deviceId', 'updatedAt', 'groups', 'subCats', 'templates', 'trash', 'tombstones']);
    for (const list of ['groups', 'subCats', 'templates']) {
      disk[list].forEach((r, i) => {
        assert.equal(r.order, i, list);
        assert.ok(r.createdAt > 0 && r.updatedAt >= r.createdAt, list + ' ' + r.id);
      });
    }
    assert.deepEqual(disk.templates.map((r) => [r.id, r.title, r.content, r.subCat, r.fav]),
      native.templates.map((r) => [r.id, r.title, r.content, r.subCat, r.fav]));
    assert.deepEqual(disk.subCats.map((c) => [c.id, c.name, c.parentId, c.scope]), native.subCats.map((c) => [c.id, c.name, c.parentId, 'shared']));
    assert.equal(await page.evaluate(() => __ui.store.store.data.templates.length), native.templates.length);

    // An edit just before the page goes away still reaches the file.
    await page.evaluate(() => { __ui.store.store.data.templates[0].title = '离开前改的'; __ui.store.store.saveData(); });
    await page.close();
    await waitFor(() => readDisk()?.templates[0].title === '离开前改的', 'the write on the way out');
  });

  await t.test('after a restart the cache is still there', async (tt) => {
    await program.stop();
    fs.rmSync(dataFile(), { force: true });
    program = startProgram({}, { cloud, pagePort, keepSession: true });
    const url = await program.pageUrl('float');
    assert.equal(new URL(url).port, String(pagePort), 'the same origin as before');
    const page = await openFloatPage(tt, browser, url);
    assert.equal(await page.evaluate(() => __ui.store.store.data.templates[0].title), '离开前改的');
    const disk = await waitFor(() => readDisk(), 'the file written back from the cache');
    assert.equal(disk.templates.length, native.templates.length);

    // The next account logs in on this machine after the first logs out.
    await page.evaluate(() => __ui.store.endSession('logout'));
    await waitFor(() => pageGone(page), 'the panel page to go with its window');
    assert.equal(readDisk(), null, 'the program removed the file of the account that left');
  });

  await t.test('another account sees nothing of the first library, nor gets it in its file', async (tt) => {
    const login = await openChecked(tt, browser, await program.pageUrl('login'));
    assert.equal(await logIn(login, second), null);
    const page = await openFloatPage(tt, browser, await program.pageUrl('float', 1));
    assert.deepEqual(await page.evaluate(() => [__ui.store.store.data.subCats.length, __ui.store.store.data.templates.length]), [0, 0]);
    const disk = await waitFor(() => readDisk(), 'the new account\'s file');
    assert.deepEqual([disk.subCats, disk.templates], [[], []]);
    const text = fs.readFileSync(dataFile(), 'utf8');
    for (const r of native.templates) assert.ok(!text.includes(r.content), 'nothing of the first library: ' + r.title);
    const cache = await page.evaluate(() => JSON.parse(localStorage.getItem('velMarinthPCData3')));
    assert.deepEqual(cache.owner, { phone: second.phone, account_code: '1001' });
    assert.deepEqual(cache.templates, []);
  });
});

test('saves the data folder refuses are told once, and so is the save that works again', async (t) => {
  const cloud = await startCloud();
  t.after(() => cloud.stop());
  // The cloud's reads fail, so no sync writes the file meanwhile.
  for (const path of ['/replies*', '/categories']) await cloud.request('POST', '/__test/fault', { path, method: 'GET', status: 503 });
  const account = await cloud.account('13800000103');
  fs.mkdirSync(path.dirname(dataFile()), { recursive: true });
  fs.writeFileSync(dataFile(), fs.readFileSync(fixture));
  const browser = await launchBrowser();
  t.after(() => browser.close());
  const program = startProgram({}, { cloud, pagePort: await freePort() });
  t.after(() => program.stop());
  const login = await openChecked(t, browser, await program.pageUrl('login'));
  assert.equal(await logIn(login, account), null);
  const page = await openFloatPage(t, browser, await program.pageUrl('float'));
  await waitFor(() => readDisk()?.updatedAt > 0, 'the flushed data file');

  // A folder where the save's temporary file goes: the data folder refuses every save.
  const squatter = dataFile() + '.tmp';
  fs.mkdirSync(squatter);
  t.after(() => fs.rmSync(squatter, { recursive: true, force: true }));
  const before = fs.readFileSync(dataFile(), 'utf8');
  const mark = await toastMark(page);
  const toasts = toastReader(page);
  const save = (title) => page.evaluate((t) => { __ui.store.store.data.templates[0].title = t; return __ui.store.store.flushData(); }, title);
  assert.equal(await save('写不进去'), false);
  assert.equal(await save('还是写不进去'), false);
  await toasts.shown('本地保存失败：数据文件夹拒绝写入，改动暂未写入文件');
  assert.equal(fs.readFileSync(dataFile(), 'utf8'), before, 'the file is the last save that was done');

  fs.rmSync(squatter, { recursive: true });
  assert.equal(await save('又能写了'), true);
  await toasts.shown('本地保存已恢复，改动已写入文件');
  assert.equal(readDisk().templates[0].title, '又能写了');
  assert.equal((await toastsSince(page, mark)).filter((text) => text.startsWith('本地保存失败')).length, 1, 'one notice for the run of failures');
});

test('a taken page port gives the fallback line', async (t) => {
  const blocker = net.createServer();
  await new Promise((r) => blocker.listen(0, '127.0.0.1', r));
  t.after(() => new Promise((r) => blocker.close(r)));
  const taken = blocker.address().port;
  const program = startProgram({}, { pagePort: taken });
  t.after(() => program.stop());
  const url = await program.pageUrl('login');
  const port = Number(new URL(url).port);
  assert.notEqual(port, taken);
  await waitFor(() => program.log().includes(`[shell] 页面端口 ${taken} 不可用，改用 ${port}：页面存储从空开始`), 'the fallback line');
});
