// The floating panel page's library store in Chromium under the stand-in interface: the delayed
// file write on the page's clock, the write when the page goes away, nothing written once the
// page ends the session, and a cache that never reaches another account.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { exposeModules, openFloat, started } from './lib/float-page.mjs';
import { startPages } from './lib/page-suite.mjs';
import { installStandIn } from './lib/stand-in.mjs';
import { waitFor } from './lib/program.mjs';

let engine;
let server;
let pages;
before(async () => ({ engine, server } = pages = await startPages()));
after(() => pages.close());

const user = (phone) => JSON.stringify({ id: 1, phone, name: '客服', role: 'owner', account_code: '1001' });
const auth = (phone) => () => ({ loggedIn: true, token: 'tok-' + phone, user: user(phone) });
const FILE = JSON.stringify({
  schema: 3, updatedAt: 10,
  subCats: [{ id: 'cat_1', parentId: 'group_personal', name: '我的常用', _cloudId: 1 }],
  templates: [{ id: 'srv_1', _cloudId: 1, title: '问候', content: '您好', subCat: 'cat_1' }],
});
const saves = (shell) => shell.callsOf('storage_save').map((c) => ({ at: c.pageTime, doc: JSON.parse(c.args.contents) }));
const rename = (page, title) => page.evaluate((t) => { __ui.store.store.data.templates[0].title = t; __ui.store.store.saveData(); }, title);

test('two saves 100 ms apart give one file write 250 ms after the second', async (t) => {
  const { page, shell } = await openFloat(t, engine, server, {
    scripts: { storage_load: () => FILE, get_auth: auth('13800000001') },
    beforeLoad: (p) => p.clock.install({ time: new Date('2025-06-01T08:00:00Z') }),
  });
  const flushed = saves(shell).length;
  assert.equal(flushed, 1, 'the load is flushed at once');
  // From here on time moves only when the test moves it.
  await page.clock.pauseAt(new Date('2025-06-01T09:00:00Z'));
  await rename(page, '第一次');
  const first = await page.evaluate(() => Date.now());
  await page.clock.runFor(100);
  await rename(page, '第二次');
  await page.clock.runFor(249);
  assert.equal(saves(shell).length, flushed);
  await page.clock.runFor(1);
  const after = saves(shell).slice(flushed);
  assert.equal(after.length, 1);
  assert.equal(after[0].at, first + 100 + 250);
  assert.equal(after[0].doc.templates[0].title, '第二次');
  await page.clock.runFor(1000);
  assert.equal(saves(shell).length, flushed + 1);
  const cache = await page.evaluate(() => JSON.parse(localStorage.getItem('velMarinthPCData3')));
  assert.equal(cache.templates[0].title, '第二次', 'the cache had it at once');
});

test('an edit made just before the page goes away reaches the file', async (t) => {
  const { page, shell } = await openFloat(t, engine, server, {
    scripts: { storage_load: () => FILE, get_auth: auth('13800000001') },
    beforeLoad: (p) => p.clock.install(),
  });
  await page.clock.pauseAt(Date.now() + 60_000);
  const flushed = saves(shell).length;
  await page.evaluate(() => window.dispatchEvent(new PageTransitionEvent('pagehide')));
  assert.equal(saves(shell).length, flushed, 'nothing waiting, nothing written');
  await rename(page, '马上离开');
  await page.clock.runFor(100);
  await page.evaluate(() => window.dispatchEvent(new PageTransitionEvent('pagehide')));
  await page.clock.runFor(1000);
  const after = saves(shell).slice(flushed);
  assert.equal(after.length, 1, 'one write, on the way out; the delayed one is cancelled');
  assert.equal(after[0].doc.templates[0].title, '马上离开');
});

test('after the page ends the session it writes neither the file nor the cache', async (t) => {
  for (const command of ['logout', 'force_relogin']) {
    await t.test(command, async (tt) => {
      const { page, shell } = await openFloat(tt, engine, server, { scripts: { storage_load: () => FILE, get_auth: auth('13800000001') } });
      const flushed = saves(shell).length;
      await rename(page, '退出前的修改');
      const cacheAtEnd = await page.evaluate(() => localStorage.getItem('velMarinthPCData3'));
      const args = command === 'force_relogin' ? { msg: '登录已过期，请重新登录' } : {};
      await page.evaluate(([c, a]) => __ui.store.endSession(c, a), [command, args]);
      assert.deepEqual(shell.callsOf(command).map((c) => c.args), [args]);
      await rename(page, '退出后的修改');
      await page.evaluate(() => __ui.store.store.flushData());
      await page.goto('about:blank');
      await new Promise((r) => setTimeout(r, 400));
      assert.equal(saves(shell).length, flushed, 'no file write, not even the one that was waiting');
      await page.goto(server.url('__seed'));
      assert.equal(await page.evaluate(() => localStorage.getItem('velMarinthPCData3')), cacheAtEnd);
    });
  }
});

test('the cache of one account never reaches the next', async (t) => {
  const { page, context } = await openFloat(t, engine, server, { scripts: { storage_load: () => FILE, get_auth: auth('13800000001') } });
  assert.equal(await page.evaluate(() => __ui.store.store.data.templates.length), 1);
  await page.evaluate(() => __ui.store.endSession('logout'));
  await page.close();

  // The program deleted the file at log-out; another account logs in on the same machine.
  const next = await context.newPage();
  const shell = await installStandIn(next, { scripts: { storage_load: () => '', get_auth: auth('13900000002') } });
  await next.goto(server.url('float.html'));
  await started(next);
  await exposeModules(next);
  assert.deepEqual(await next.evaluate(() => [__ui.store.store.data.subCats.length, __ui.store.store.data.templates.length]), [0, 0]);
  await waitFor(() => saves(shell).length > 0, 'the seeded library\'s file write');
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(saves(shell).length, 1);
  const written = saves(shell)[0].doc;
  assert.deepEqual([written.subCats, written.templates], [[], []]);
  const cache = await next.evaluate(() => JSON.parse(localStorage.getItem('velMarinthPCData3')));
  assert.deepEqual(cache.owner, { phone: '13900000002', account_code: '1001' });
  assert.ok(!JSON.stringify(cache).includes('我的常用'));

  // The first account comes back: its file is gone, and its old cache was replaced.
  shell.script('get_auth', auth('13800000001'));
  await next.reload();
  await started(next);
  await exposeModules(next);
  assert.equal(await next.evaluate(() => __ui.store.store.data.templates.length), 0);
  shell.assertClean();
});
