// The floating panel page's bridge in Chromium: each member becomes its command with the agreed
// arguments under the stand-in interface, rejections reach callers as bare text, an existing
// `window.api` keeps its members, the start-up order holds, and outside the shell every member
// falls back as a plain browser allows.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { openFloat } from './lib/float-page.mjs';
import { startPages } from './lib/page-suite.mjs';
import { waitFor } from './lib/program.mjs';
import { reject } from './lib/stand-in.mjs';

let engine;
let server;
let pages;
before(async () => ({ engine, server } = pages = await startPages()));
after(() => pages.close());

const AI = { ok: true, text: '您好，已为您查询', error: null };

test('each bridge member carries its command and arguments', async (t) => {
  const { page, shell } = await openFloat(t, engine, server, {
    scripts: {
      snap_to_wechat: () => '已吸附到聊天窗口右侧',
      paste_to_wechat: () => '已粘贴到微信',
      debug_windows: () => ['WeChat.exe 微信'],
      ai_generate: () => AI,
    },
  });
  const cases = [
    ['api.clipboard.write(12)', 'clipboard_write', { text: '12' }, null],
    ['api.window.close()', 'close_window', {}, null],
    ['api.window.minimize()', 'minimize_window', {}, null],
    ['api.window.setAlwaysOnTop(1)', 'toggle_always_on_top', { on: true }, null],
    ['api.window.setSnap(0)', 'set_snap', { enabled: false }, null],
    ['api.window.snapToWechat()', 'snap_to_wechat', {}, '已吸附到聊天窗口右侧'],
    ['api.window.pasteToWechat("稍等")', 'paste_to_wechat', { text: '稍等' }, '已粘贴到微信'],
    ['api.window.debugWindows()', 'debug_windows', {}, ['WeChat.exe 微信']],
    ['api.ai.generate({ message: "在吗", scenario: "售后", count: 3, extra: 1 })', 'ai_generate',
      { message: '在吗', scenario: '售后', count: 3 }, AI],
    ['api.ai.generate({ message: "在吗" })', 'ai_generate', { message: '在吗' }, AI],
  ];
  // The page writes its seeded library once after start-up; the table counts only its own calls.
  await waitFor(() => shell.callsOf('storage_save').length > 0, 'the seeded library\'s file write');
  for (const [expr, name, args, result] of cases) {
    const before = shell.calls.length;
    const got = await page.evaluate('window.' + expr);
    assert.deepEqual(shell.calls.slice(before).map((c) => [c.name, c.args]), [[name, args]], expr);
    assert.deepEqual(got, result, expr);
  }
});

test('rejections reach the caller as the bare text', async (t) => {
  const { page } = await openFloat(t, engine, server, { scripts: { paste_to_wechat: () => reject('未找到微信窗口') } });
  const reason = (expr) => page.evaluate(`(${expr}).then((v) => ({ resolved: v }),
    (e) => ({ type: typeof e, text: e, message: e && e.message, error: e && e.error }))`);
  const bare = (text) => ({ type: 'string', text, message: undefined, error: undefined });
  assert.deepEqual(await reason('api.window.pasteToWechat("x")'), bare('未找到微信窗口'));
  assert.deepEqual(await reason('api.shell.invoke("paste_To_wechat", { text: "x" })'), bare('Command paste_To_wechat not found'));
  assert.deepEqual(await reason('api.shell.invoke("set_snap", { enabled: "yes" })'), bare('命令 set_snap 的参数 enabled 无效：应为 true 或 false'));
  assert.deepEqual(await reason('api.shell.invoke("ai_generate", { message: "m", count: 2.5 })'),
    bare('命令 ai_generate 的参数 count 无效：应为 32 位整数或 null'));
});

test('an existing window.api keeps its members; the event members are always the bridge\'s', async (t) => {
  const { page, shell } = await openFloat(t, engine, server, {
    beforeLoad: (p) => p.addInitScript(() => {
      window.api = { clipboard: { write: () => Promise.resolve('own copy') }, on: { focusSearch: 'stale', keep: 1 } };
    }),
  });
  assert.equal(await page.evaluate(() => window.api.clipboard.write('x')), 'own copy');
  assert.equal(shell.callsOf('clipboard_write').length, 0);
  assert.equal(await page.evaluate(() => window.api.on.keep), 1);
  assert.equal(await page.evaluate(() => typeof window.api.on.focusSearch), 'function');
  assert.equal(await page.evaluate(() => typeof window.api.window.pasteToWechat), 'function', 'absent namespaces are installed');
});

test('start-up: the session first, then the library, then ready; listeners where the bridge exists', async (t) => {
  const file = JSON.stringify({ schema: 3, updatedAt: 5, templates: [{ id: 'r', title: '文件里的', subCat: '' }] });
  const { page, shell } = await openFloat(t, engine, server, { scripts: { storage_load: () => file } });
  const names = shell.calls.map((c) => c.name);
  assert.deepEqual(names.slice(0, 3), ['get_auth', 'storage_load', 'storage_save'], 'the session first, then the library');
  // The update check runs beside the start-up, unawaited: its calls may come on either side.
  const startUp = names.filter((n) => n !== 'app_version' && n !== 'dev_log');
  assert.equal(startUp.at(-1), 'ui_ready', 'the loaded library reaches the file before the page says it is ready');
  assert.equal(names.filter((n) => n === 'ui_ready').length, 1);
  assert.deepEqual(shell.listens, ['refresh', 'focusSearch', 'auth-changed']);

  // The refresh event reloads the library from the file.
  shell.script('storage_load', () => JSON.stringify({ schema: 3, updatedAt: Date.now() + 1e6, templates: [{ id: 'r', title: '刷新后', subCat: '' }] }));
  await shell.emit('refresh', null);
  await page.waitForFunction(() => __ui.store.store.data.templates.some((x) => x.title === '刷新后'));

  // focusSearch focuses the search box and selects its text.
  await page.evaluate(() => {
    const box = document.getElementById('searchInput');
    box.value = '售后';
    box.blur();
  });
  await shell.emit('focusSearch', null);
  assert.deepEqual(await page.evaluate(() => [document.activeElement.id, document.activeElement.selectionStart, document.activeElement.selectionEnd]),
    ['searchInput', 0, 2]);
});

test('outside the shell every member degrades', async (t) => {
  const { page } = await openFloat(t, engine, server, {
    standIn: false,
    contextOptions: { permissions: ['clipboard-read', 'clipboard-write'] },
  });
  const clipboard = () => page.evaluate(() => navigator.clipboard.readText());
  assert.equal(await page.evaluate(() => typeof window.__velmarinthShell), 'undefined');

  await page.evaluate(() => window.api.clipboard.write('复制这句'));
  assert.equal(await clipboard(), '复制这句');

  // Pasting cannot happen here, but the reply still reaches the clipboard the caller announces.
  assert.deepEqual(await page.evaluate(() => window.api.window.pasteToWechat('粘贴这句')), { error: '当前环境不支持自动粘贴' });
  assert.equal(await clipboard(), '粘贴这句');

  assert.deepEqual(await page.evaluate(() => window.api.window.debugWindows()), []);
  for (const expr of ['snapToWechat()', 'minimize()', 'setAlwaysOnTop(true)', 'setSnap(false)']) {
    assert.equal(await page.evaluate(`window.api.window.${expr}.then((v) => v === undefined)`), true, expr);
  }
  assert.equal(await page.evaluate(() => { window.api.on.refresh(() => {}); return 'registered nothing'; }), 'registered nothing');

  await page.route('**/api/ai', (route) => route.fulfill({ json: { choices: [{ message: { content: '第一条' } }] } }));
  assert.deepEqual(await page.evaluate(() => window.api.ai.generate({ message: 'm' })), { text: '第一条' });
  await page.unroute('**/api/ai');
  await page.route('**/api/ai', (route) => {
    assert.deepEqual(route.request().postDataJSON(), { message: 'm', count: 2 });
    return route.fulfill({ json: { text: '直接', choices: [{ message: { content: '第一条' } }] } });
  });
  assert.deepEqual(await page.evaluate(() => window.api.ai.generate({ message: 'm', count: 2 })), { text: '直接' });

  // The library lives in page storage alone.
  const cached = await page.evaluate(() => JSON.parse(localStorage.getItem('velMarinthPCData3')));
  assert.deepEqual(cached.groups.map((g) => g.id), ['group_work', 'group_personal']);
  assert.equal(cached.owner, null);
});

test('outside the shell the copy falls back to the copy command, and says when that fails', async (t) => {
  const { page } = await openFloat(t, engine, server, {
    standIn: false,
    beforeLoad: (p) => p.addInitScript(() => {
      navigator.clipboard.writeText = () => Promise.reject(new Error('denied'));
      window.__copies = [];
      window.__copyWorks = true;
      document.execCommand = (name) => {
        const area = document.activeElement;
        window.__copies.push([name, area && area.tagName, area && area.value.slice(area.selectionStart, area.selectionEnd)]);
        return window.__copyWorks;
      };
    }),
  });
  assert.equal(await page.evaluate(() => window.api.clipboard.write('回退复制').then(() => 'ok')), 'ok');
  assert.deepEqual(await page.evaluate(() => window.__copies), [['copy', 'TEXTAREA', '回退复制']]);
  assert.equal(await page.evaluate(() => document.querySelectorAll('textarea:not(#tplContent):not(.ai-input)').length), 0, 'the text area is removed');
  await page.evaluate(() => { window.__copyWorks = false; });
  assert.equal(await page.evaluate(() => window.api.clipboard.write('x').then(() => 'ok', (e) => e)), '复制失败');
});
