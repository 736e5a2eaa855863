// Export, import and clear-all of the panel page in Chromium, under the stand-in interface
// (which captures `export_file`) and against the cloud stand-in: the export's outcomes, a round
// trip of a library with every awkward kind of text, an import that holds the sync off until
// its last write and syncs once after, a failure part-way, refused files (one by its size alone),
// a closing sync that fails, and clear-all with its confirmation.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { openFloat, fromPage, openSynced } from './lib/float-page.mjs';
import { startPages } from './lib/page-suite.mjs';
import { reject, toastMark, toastReader, toastShown, toastsSince } from './lib/stand-in.mjs';

let engine;
let cloud;
let server;
let pages;
let phoneSeq = 0;
before(async () => ({ engine, cloud, server } = pages = await startPages({ cloud: true })));
after(() => pages.close());

async function owner(cats = {}) {
  const acc = await cloud.account('1360000' + String(++phoneSeq).padStart(4, '0'));
  const made = {};
  for (const [name, replies] of Object.entries(cats)) {
    const c = await cloud.request('POST', '/categories', { name, scope: 'shared' }, acc.token);
    made[name] = c;
    for (const [title, content] of replies) await cloud.request('POST', '/replies', { title, content, category_id: c.id }, acc.token);
  }
  const mobile = await cloud.request('POST', '/auth/login', { phone: acc.phone, password: 'test1234', accountCode: '1001', plat: 'mobile', deviceId: 'phone' });
  return { ...acc, cats: made, mobile: mobile.token };
}

const fault = (rule) => cloud.request('POST', '/__test/fault', rule);
const requests = (query = '') => cloud.request('GET', '/__test/requests' + query);
const pageRequests = async () => (await requests()).filter((r) => fromPage(r) && r.method !== 'OPTIONS');
const lib = (page) => page.evaluate(() => __ui.store.store.data);
const serverLib = async (acc) => ({
  replies: (await cloud.request('GET', '/replies?page=1&page_size=100', undefined, acc.token)).list,
  cats: await cloud.request('GET', '/categories', undefined, acc.token),
});


// Chooses a file in the hidden field as the user would and gives the import's closing toast;
// `content` is the file's text or bytes, or { path } of a file on disk.
async function importThrough(page, name, content) {
  const mark = await toastMark(page);
  if (content.path) {
    await page.setInputFiles('#importFileInput', content.path);
  } else {
    const buffer = Buffer.isBuffer(content) ? content : Buffer.from(content, 'utf8');
    await page.setInputFiles('#importFileInput', { name, mimeType: 'text/plain', buffer });
  }
  assert.equal(await page.$eval('#importFileInput', (f) => f.value), '', 'the field is emptied at once');
  return toastShown(page, /^导入(完成|失败)/, mark);
}

test('export: its outcomes', async (t) => {
  const acc = await owner({ 售后: [['问候', '您好']] });
  let answer = () => 'C:\\Users\\me\\话术导出.csv';
  const { page, shell } = await openSynced(t, pages, acc, { scripts: { export_file: (args) => answer(args) } });
  const toasts = toastReader(page);
  await page.evaluate(() => __ui.transfer.exportData());
  await toasts.shown('已导出 1 条到：C:\\Users\\me\\话术导出.csv');
  const call = shell.callsOf('export_file')[0].args;
  assert.deepEqual({ ...call, contents: undefined }, { filename: '话术导出.csv', contents: undefined, filterLabel: 'CSV 表格', filterExt: 'csv' });
  assert.ok(call.contents.startsWith('\uFEFF"标题","一级导航","二级分类","内容","收藏","变量","创建时间"\n"问候","工作","售后","您好","否",""'));

  const cases = [
    { answer: () => null, toast: '', why: 'a cancelled dialog says nothing' },
    { answer: () => reject('写入失败: 磁盘已满'), toast: '导出失败：写入失败: 磁盘已满' },
  ];
  for (const c of cases) {
    answer = c.answer;
    const mark = await toastMark(page);
    await page.evaluate(() => __ui.transfer.exportData());
    if (c.toast) await toastShown(page, c.toast, mark);
    else assert.deepEqual(await toastsSince(page, mark), [], c.why);
  }
  await page.evaluate(() => { __ui.store.store.data.templates = []; });
  const before = shell.callsOf('export_file').length;
  await page.evaluate(() => __ui.transfer.exportData());
  await toasts.shown('还没有话术可导出');
  assert.equal(shell.callsOf('export_file').length, before);

  // A page outside the program has no way to write the file, and says so.
  const plain = await openFloat(t, engine, server, { standIn: false, storage: null });
  await plain.page.evaluate(() => { __ui.store.store.data.templates = [{ id: 'x', title: 'x', content: 'y', subCat: '' }]; });
  await plain.page.evaluate(() => __ui.transfer.exportData());
  await toastReader(plain.page).shown('导出失败：桌面端接口不可用');
});

test('an export reads back: clear-all, import, and importing again skips every row', async (t) => {
  const awkward = [
    ['说 "你好"', '他说："请稍等"，然后, 又说'],
    ['多行', '第一行\n第二行\r\n第三行'],
    ['=SUM(A1)', '=1+1 不是公式'],
    ['◆ 要点', '● 发货 ■ 退换 ▲ 注意 ◆'],
    ['表情😀', '谢谢👍❤️'],
    ['变量', '{姓名}您好，订单{单号}已发出'],
  ];
  const acc = await owner({ 售前: awkward.slice(0, 3), '售后, 退换': awkward.slice(3) });
  let exported = null;
  const { page, shell } = await openSynced(t, pages, acc, { scripts: { export_file: (args) => { exported = args.contents; return 'C:\\out.csv'; } } });
  const toasts = toastReader(page);
  const before = await serverLib(acc);
  await page.evaluate(() => __ui.transfer.exportData());
  assert.ok(exported && exported.startsWith('\uFEFF'));

  // Clear-all asks first; "取消" sends nothing.
  await cloud.request('DELETE', '/__test/requests');
  const cancelled = page.evaluate(() => __ui.transfer.clearAll());
  await page.waitForSelector('#confirmMask:not([hidden])');
  assert.equal(await page.textContent('#confirmMsg'), '确定清空所有话术数据吗？\n\n共 6 条话术将被删除，此操作不可恢复。');
  await page.click('#confirmCancel');
  await cancelled;
  // Nothing written; the version poll may have asked meanwhile on a slow machine.
  assert.deepEqual((await pageRequests()).filter((r) => r.method !== 'GET'), []);
  assert.equal((await lib(page)).templates.length, 6);

  // "确定": the server, the view and the file are empty, a reply never sent to the server too.
  await page.evaluate(() => { __ui.store.store.data.templates.push({ id: 'only-here', title: '本地', content: 'x', subCat: '' }); __ui.main.selectGroup('fav'); });
  const confirmed = page.evaluate(() => __ui.transfer.clearAll());
  await page.waitForSelector('#confirmMask:not([hidden])');
  await page.click('#confirmOk');
  await confirmed;
  await toasts.shown('已清空数据：删除话术 6 条');
  assert.deepEqual(await serverLib(acc), { replies: [], cats: [] });
  assert.deepEqual((await lib(page)).templates, []);
  assert.deepEqual((await lib(page)).subCats, []);
  const saved = JSON.parse(shell.callsOf('storage_save').at(-1).args.contents);
  assert.deepEqual([saved.templates, saved.subCats], [[], []], 'the file is written at once');
  assert.equal(await page.evaluate(() => __ui.store.store.view.currentGroup), 'group_work');
  assert.equal(await page.locator('.card').count(), 0);
  assert.equal(await page.evaluate(() => __ui.cloud.sync.syncing), false);

  const first = await importThrough(page, '话术导出.csv', exported);
  assert.equal(first, '导入完成：成功 6 条');
  const back = await serverLib(acc);
  assert.deepEqual(back.replies.map((r) => [r.title, r.content]), before.replies.map((r) => [r.title, r.content]));
  assert.deepEqual(back.cats.map((c) => [c.name, c.scope]), [['售前', 'shared'], ['售后, 退换', 'shared'], ['导入的话术', 'shared']]);
  const names = (l) => l.templates.map((r) => [r.title, l.subCats.find((c) => c.id === r.subCat)?.name, l.subCats.find((c) => c.id === r.subCat)?.parentId]);
  assert.deepEqual(names(await lib(page)), awkward.map(([title], i) => [title, i < 3 ? '售前' : '售后, 退换', 'group_work']));

  const again = await importThrough(page, '话术导出.csv', exported);
  assert.equal(again, '导入完成：成功 0 条。提醒：同一个二级分类中存在相同的话术标题，已自动过滤 6 条，只保留第一条');
  assert.equal((await serverLib(acc)).replies.length, 6);
});

test('an import holds every sync off until its last write, then syncs once', async (t) => {
  const acc = await owner({ 售后: [['旧', '旧的']] });
  const { page } = await openSynced(t, pages, acc);
  const rows = Array.from({ length: 1200 }, (_, i) => `"话术${i}","工作","${i % 2 ? '售后' : '新类'}","内容${i}"`);
  rows.push('"话术0","","新类","重复的一行"', '"没分类","","无","x"', '"三格","",""');
  const csv = '标题,一级导航,二级分类,内容\r\n' + rows.join('\r\n');

  // The first batch waits; meanwhile another device writes and the page polls the version.
  const firstBatch = await cloud.hold({ path: '/replies/importBulk', method: 'POST', times: 1 });
  t.after(() => firstBatch.release());
  const done = importThrough(page, 'big.csv', csv);
  await firstBatch.inFlight();
  await cloud.request('POST', '/replies', { title: '手机上加的', content: 'm', category_id: acc.cats['售后'].id }, acc.mobile);
  await page.evaluate(() => __ui.cloud.pollCloudVersion());
  await page.evaluate(() => __ui.cloud.syncFromCloud());
  await firstBatch.release();
  const toast = await done;
  assert.equal(toast, '导入完成：成功 1201 条；其中 1 条没写分类，已归入「导入的话术」。提醒：同一个二级分类中存在相同的话术标题，已自动过滤 1 条，只保留第一条');
  await page.waitForFunction(() => !__ui.cloud.sync.busy);

  const log = await pageRequests();
  const isWrite = (r) => r.method === 'POST';
  const firstWrite = log.findIndex(isWrite);
  const lastWrite = log.length - 1 - [...log].reverse().findIndex(isWrite);
  const reads = (from, to) => log.slice(from, to).filter((r) => r.method === 'GET' && /\/(replies|categories)$/.test(r.path));
  assert.deepEqual(reads(firstWrite, lastWrite), [], 'no library read between the first and the last write');
  assert.deepEqual(log.filter(isWrite).map((r) => r.path + (r.path.endsWith('importBulk') ? ':' + JSON.parse(r.body).items.length : '')),
    ['/api/categories', '/api/categories', '/api/replies/importBulk:500', '/api/replies/importBulk:500', '/api/replies/importBulk:201']);
  assert.deepEqual(log.filter(isWrite).slice(0, 2).map((r) => JSON.parse(r.body)), [{ name: '新类', scope: 'shared' }, { name: '导入的话术', scope: 'shared' }]);
  assert.equal(reads(lastWrite).filter((r) => r.path.endsWith('/categories')).length, 1, 'one sync after');
  const titles = (await lib(page)).templates.map((r) => r.title);
  assert.equal(titles.length, 1203);
  assert.ok(titles.includes('手机上加的') && titles.includes('没分类'));
});

test('one bulk operation at a time: a second import or clear-all meanwhile is refused', async (t) => {
  const csv = (title) => '标题,一级导航,二级分类,内容\n' + title + ',,售后,x';
  const clearConfirmed = async (page) => {
    page.evaluate(() => { __ui.transfer.clearAll(); });
    await page.waitForSelector('#confirmMask:not([hidden])');
    await page.click('#confirmOk');
  };
  // [case, its slow request, how it starts, its closing toast, the refusal, its writes]
  const cases = [
    ['an import runs', '/replies/importBulk', (page) => page.setInputFiles('#importFileInput', { name: 'first.csv', mimeType: 'text/plain', buffer: Buffer.from(csv('第一个')) }),
      /^导入完成：成功 1 条$/, '正在导入，请等导入完成后再试', ['/api/categories', '/api/replies/importBulk']],
    ['a clear-all runs', '/replies/clearAll', clearConfirmed, /^已清空数据：删除话术 1 条$/, '正在清空数据，请等数据清空后再试', ['/api/replies/clearAll']],
  ];
  for (const [name, slow, start, closing, refusal, written] of cases) {
    await t.test(name, async (st) => {
      const acc = await owner({ 售后: [['旧', '旧的']] });
      const { page } = await openSynced(st, pages, acc);
      const first = await cloud.hold({ path: slow, method: 'POST', times: 1 });
      st.after(() => first.release());
      await start(page);
      await first.inFlight();

      // The same refusal twice: each from a mark of its own.
      const importMark = await toastMark(page);
      await page.setInputFiles('#importFileInput', { name: 'second.csv', mimeType: 'text/plain', buffer: Buffer.from(csv('第二个')) });
      await toastShown(page, refusal, importMark);
      const clearMark = await toastMark(page);
      await page.evaluate(() => { __ui.transfer.clearAll(); });
      await toastShown(page, refusal, clearMark);
      assert.equal(await page.isVisible('#confirmMask'), false, 'no question asked');
      assert.equal(await page.evaluate(() => __ui.cloud.sync.syncing), true, 'the lock stays with the first');

      const mark = await toastMark(page);
      await first.release();
      await toastShown(page, closing, mark);
      assert.deepEqual((await pageRequests()).filter((r) => r.method === 'POST').map((r) => r.path), written, 'the first one\'s writes alone');
      assert.equal(await page.evaluate(() => __ui.cloud.sync.syncing), false);
      assert.ok(!(await lib(page)).templates.some((r) => r.title === '第二个'));
    });
  }
});

test('imports that fail', async (t) => {
  const acc = await owner({ 售后: [['旧', '旧的']] });
  const { page } = await openSynced(t, pages, acc);

  await t.test('refused files send nothing', async () => {
    const gbkGarbage = Buffer.from([0x80, 0xff, 0xfe, 0x00, 0x41, 0x2c, 0x42]);
    const utf16 = Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from('标题,一级导航,二级分类,内容\r\n问候,,售后,您好\r\n', 'utf16le')]);
    // One byte above the limit and none of it written: read, it would be refused as garbled.
    const big = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'velmarinth-import-')), '很大.csv');
    fs.closeSync(fs.openSync(big, 'w'));
    fs.truncateSync(big, 50 * 1024 * 1024 + 1);
    t.after(() => fs.rmSync(path.dirname(big), { recursive: true, force: true }));
    const cases = [
      ['很大.csv', { path: big }, '导入失败：文件过大（超过 50 MB），请拆分后再导入'],
      ['a.json', '{"list": []}', '导入失败：格式不正确：缺少 templates'],
      ['a.json', '{bad', '导入失败：JSON 格式不正确'],
      ['a.csv', '标题,一级导航,二级分类,内容\n', '导入失败：没有可导入的行'],
      ['a.csv', utf16, /^导入失败：文件内容疑似乱码（编码异常）：第 1 条含异常字符 —— /],
      ['a.csv', gbkGarbage, /^导入失败：文件内容疑似乱码（编码异常）：第 1 条含异常字符 —— /],
    ];
    for (const [name, content, want] of cases) {
      const got = await importThrough(page, name, content);
      if (typeof want === 'string') assert.equal(got, want);
      else assert.match(got, want);
    }
    assert.deepEqual((await pageRequests()).filter((r) => r.method === 'POST'), []);
  });

  await t.test('a GB18030 file without mark is read as such', async () => {
    // 标题,一级导航,二级分类,内容 / 你好,,售后,电话 in GBK.
    const gbk = Buffer.from('b1eacce2' + '2c' + 'd2bbbcb6b5bcbabd' + '2c' + 'b6febcb6b7d6c0e0' + '2c' + 'c4dac8dd' + '0a'
      + 'c4e3bac3' + '2c2c' + 'cadbbaf3' + '2c' + 'b5e7bbb0', 'hex');
    assert.equal(await importThrough(page, 'gbk.csv', gbk), '导入完成：成功 1 条');
    const rec = (await lib(page)).templates.find((r) => r.title === '你好');
    assert.equal(rec.content, '电话');
  });

  await t.test('a failure part-way frees the lock and syncs what reached the server', async () => {
    await cloud.request('DELETE', '/__test/requests');
    const rows = Array.from({ length: 700 }, (_, i) => `半路${i},,售后,内容${i}`).join('\n');
    // The first armed rule that matches is used: the first batch goes through, the second fails.
    await fault({ path: '/replies/importBulk', method: 'POST', delay_ms: 1, times: 1 });
    await fault({ path: '/replies/importBulk', method: 'POST', status: 500, json: { code: 50000, message: '服务器忙' }, times: 1 });
    const toast = await importThrough(page, 'half.csv', '标题,一级导航,二级分类,内容\n' + rows);
    assert.equal(toast, '导入失败：服务器忙');
    assert.equal(await page.evaluate(() => __ui.cloud.sync.syncing), false, 'the lock is free');
    await page.waitForFunction(() => !__ui.cloud.sync.busy);
    const titles = (await lib(page)).templates.map((r) => r.title);
    assert.equal(titles.filter((x) => x.startsWith('半路')).length, 500, 'the first batch is in the library');
    const after = (await pageRequests()).filter((r) => r.method === 'GET' && r.path.endsWith('/categories'));
    assert.equal(after.length, 1, 'one sync ran');
  });

  await t.test('a closing sync that fails shows after the import\'s toast', async () => {
    await fault({ path: '/categories', method: 'GET', status: 500, times: 1 });
    const toast = await importThrough(page, 'one.csv', '标题,一级导航,二级分类,内容\n再一条,,售后,x');
    assert.match(toast, /^导入完成：成功 1 条；本地刷新失败：.+/);
    assert.ok(!(await lib(page)).templates.some((r) => r.title === '再一条'), 'the library waits for the next sync');
  });
});

test('clear-all by a team member is refused by the server', async (t) => {
  const acc = await owner({ 售后: [['旧', '旧的']] });
  await cloud.request('POST', '/auth/subaccounts', { accounts: [{ name: '小王', password: 'test1234' }] }, acc.token);
  const login = await cloud.request('POST', '/auth/login', { phone: acc.phone, password: 'test1234', accountCode: '1002', plat: 'desktop', deviceId: 'e2e' });
  const member = { ...acc, token: login.token, user: login.user };
  const { page } = await openSynced(t, pages, member);
  const mark = await toastMark(page);
  const run = page.evaluate(() => __ui.transfer.clearAll());
  await page.waitForSelector('#confirmMask:not([hidden])');
  await page.click('#confirmOk');
  await run;
  const toast = await toastShown(page, /^清空失败：/, mark);
  assert.match(toast, /^清空失败：.+/);
  assert.equal(toast.includes('[object'), false);
  assert.equal((await lib(page)).templates.length, 1);
  assert.equal((await serverLib(acc)).replies.length, 1);
  assert.equal(await page.evaluate(() => __ui.cloud.sync.syncing), false);
});

test('a clear-all whose closing sync fails says so after its own toast', async (t) => {
  const acc = await owner({ 售后: [['旧', '旧的']] });
  const { page } = await openSynced(t, pages, acc);
  const toasts = toastReader(page);
  await fault({ path: '/replies', method: 'GET', status: 500, times: 1 });
  const run = page.evaluate(() => __ui.transfer.clearAll());
  await page.waitForSelector('#confirmMask:not([hidden])');
  await page.click('#confirmOk');
  await run;
  await toasts.shown(/^已清空数据：删除话术 1 条；本地刷新失败：.+/);
  assert.deepEqual(await serverLib(acc), { replies: [], cats: [] });
  assert.equal(await page.evaluate(() => __ui.cloud.sync.syncing), false);
});
