// Shaping the library by hand in the program's own float page under Wine, against the cloud
// stand-in, with every reply of the program held to the contract: a category and replies made
// in the management layer, a favourite, a drag to the top and a deletion, each checked on the
// server and in the data file; then an export through the real save dialog, answered from
// outside by a small program under Wine, whose file starts with the byte-order mark and imports
// back after clear-all.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchBrowser } from './lib/browser.mjs';
import { startCloud } from './lib/cloud.mjs';
import { exposeModules, started } from './lib/float-page.mjs';
import { toastReader } from './lib/stand-in.mjs';
import { dataFile, freePort, logIn, openChecked, programExe, startProgram, toWindowsPath, waitFor } from './lib/program.mjs';

const readDisk = () => { try { return JSON.parse(fs.readFileSync(dataFile(), 'utf8')); } catch { return null; } };
const saveAnswer = path.join(path.dirname(programExe), '../tests/wine/save_answer.exe');

// Answers the next save dialog of another process with `target`; resolves to the exit code.
function answerSaveDialog(target) {
  const child = spawn(process.env.VEL_WINE64 || '/usr/lib/wine/wine64', [saveAnswer, toWindowsPath(target), '30'], { stdio: 'ignore' });
  return new Promise((resolve) => child.on('exit', (code) => resolve(code)));
}

test('the library shaped by hand reaches the server and the file; an export reads back', async (t) => {
  const cloud = await startCloud();
  t.after(() => cloud.stop());
  const acc = await cloud.account('13500000201');
  const program = startProgram({}, { cloud, pagePort: await freePort() });
  t.after(() => program.stop());
  const browser = await launchBrowser();
  t.after(() => browser.close());
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'velmarinth-export-'));
  t.after(() => fs.rmSync(work, { recursive: true, force: true }));

  const login = await openChecked(t, browser, await program.pageUrl('login'));
  assert.equal(await logIn(login, acc), null);
  const page = await openChecked(t, browser, await program.pageUrl('float'));
  await started(page);
  await exposeModules(page);
  await page.waitForFunction(() => __ui.cloud.cloud.token !== null && __ui.cloud.sync.baseline !== null && !__ui.cloud.sync.busy);
  // Toasts are read from the page's record of every one shown: a toast lives two seconds.
  const toasts = toastReader(page);
  const toastIs = (text) => toasts.shown(text);
  const server = async () => ({
    cats: await cloud.request('GET', '/categories', undefined, acc.token),
    replies: (await cloud.request('GET', '/replies?page=1&page_size=100', undefined, acc.token)).list,
  });
  const onDisk = (check, what) => waitFor(() => { const d = readDisk(); return d && check(d) ? d : null; }, what);

  // A category in the management layer.
  await page.click('#btnManage');
  await page.click('.mgr-tags[data-group="group_work"] .mgr-tag.add');
  await page.fill('#subName', '售后');
  await page.click('#subOk');
  await toastIs('已新增分类');
  const cat = (await server()).cats.find((c) => c.name === '售后');
  assert.equal(cat.scope, 'shared');
  await onDisk((d) => d.subCats.some((c) => c._cloudId === cat.id && c.parentId === 'group_work'), 'the category in the file');

  // Two replies through the form.
  // Both saves end in the same toast, so each waits for its own reply on the server too: the
  // first save's toast may still be up when the second is pressed.
  const replies = [['问候', '您好😀'], ['发货', '已发货，单号 {单号}']];
  for (const [i, [title, content]] of replies.entries()) {
    await page.click('#tileNew');
    await page.fill('#tplTitle', title);
    await page.selectOption('#tplCat', 'cat_' + cat.id);
    await page.fill('#tplContent', content);
    await page.click('#tplSave');
    await toastIs('已保存话术');
    await waitFor(async () => (await server()).replies.length === i + 1, 'reply ' + title + ' on the server');
  }
  assert.deepEqual((await server()).replies.map((r) => [r.title, r.content, r.category_id]), [['问候', '您好😀', cat.id], ['发货', '已发货，单号 {单号}', cat.id]]);
  await onDisk((d) => d.templates.map((r) => r.title).join() === '问候,发货', 'both replies in the file');

  // A favourite and a drag to the top: local only.
  await page.click('#mgrBack');
  await page.evaluate((id) => { __ui.main.selectGroup('group_work'); __ui.main.selectSub('cat_' + id); }, cat.id);
  await page.click('.card >> nth=0', { button: 'right' });
  await page.locator('#ctxMenu .ctx-item', { hasText: '⭐ 收藏' }).click();
  await onDisk((d) => d.templates[0].fav === true, 'the favourite in the file');
  await page.dragAndDrop('.card[data-drag="1"]', '.card[data-drag="0"]', { targetPosition: { x: 20, y: 3 } });
  assert.deepEqual(await page.$$eval('.card .t', (els) => els.map((e) => e.textContent)), ['发货', '问候']);
  await onDisk((d) => d.templates.map((r) => r.title).join() === '发货,问候', 'the new order in the file');
  assert.deepEqual((await server()).replies.map((r) => r.title), ['问候', '发货'], 'order stays local');

  // A deletion in two steps.
  await page.click('.card >> nth=1', { button: 'right' });
  await page.locator('#ctxMenu .ctx-item', { hasText: '🗑 删除话术' }).click();
  await page.locator('#ctxMenu .ctx-item.danger', { hasText: '确认删除「问候」' }).click();
  await toastIs('已删除话术「问候」');
  assert.deepEqual((await server()).replies.map((r) => r.title), ['发货']);
  await onDisk((d) => d.templates.map((r) => r.title).join() === '发货', 'the deletion in the file');

  // The export through the program's save dialog, answered from outside.
  const target = path.join(work, 'export.csv');
  const answered = answerSaveDialog(target);
  await page.click('#btnManage');
  await page.click('#tileExport');
  assert.equal(await answered, 0, 'the save dialog showed and was answered');
  await toasts.shown(/^已导出 1 条到：/);
  const bytes = await waitFor(() => (fs.existsSync(target) ? fs.readFileSync(target) : null), 'the exported file');
  assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);

  // Clear-all, then the file imports back.
  await page.click('#tileClear');
  await page.click('#confirmOk');
  await toastIs('已清空数据：删除话术 1 条');
  assert.deepEqual(await server(), { cats: [], replies: [] });
  await onDisk((d) => d.templates.length === 0 && d.subCats.length === 0, 'the emptied file');
  await page.setInputFiles('#importFileInput', target);
  await toastIs('导入完成：成功 1 条');
  assert.deepEqual((await server()).replies.map((r) => [r.title, r.content]), [['发货', '已发货，单号 {单号}']]);
  await onDisk((d) => d.templates.map((r) => r.title).join() === '发货', 'the imported reply in the file');
});
