// The panel page's keyboard in Chromium with real key presses, against the cloud stand-in: each
// form and dialog opens with its first field taking the typing, Enter in a one-line field does
// its primary button (a line break in the content), Tab goes round inside the open dialog or
// layer and shows where it is; Esc closes the topmost open layer, one per press, wherever the
// focus is, and with none open Esc in the search box hides the window; at 320 × 460 the chips
// stay inside the window and the emoji grid scrolls inside what shows. Screenshots of both.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fromPage, openSynced } from './lib/float-page.mjs';
import { startPages, shotsFolder } from './lib/page-suite.mjs';
import { waitFor } from './lib/program.mjs';
import { toastReader } from './lib/stand-in.mjs';

const shots = shotsFolder();

let cloud;
let pages;
let phoneSeq = 0;
before(async () => ({ cloud } = pages = await startPages({ cloud: true })));
after(() => pages.close());

// A fresh owner whose library holds `cats`: { name: [titles] }, all shared.
async function owner(cats) {
  const acc = await cloud.account('1360000' + String(++phoneSeq).padStart(4, '0'));
  const made = {};
  for (const [name, titles] of Object.entries(cats)) {
    const c = await cloud.request('POST', '/categories', { name, scope: 'shared' }, acc.token);
    made[name] = c;
    for (const title of titles) await cloud.request('POST', '/replies', { title, content: title + '的内容', category_id: c.id }, acc.token);
  }
  return { ...acc, cats: made };
}

const writes = async () => (await cloud.request('GET', '/__test/requests'))
  .filter((r) => fromPage(r) && r.method !== 'GET' && r.method !== 'OPTIONS').map((r) => r.method + ' ' + r.path);
const clearRequests = () => cloud.request('DELETE', '/__test/requests');
const focused = (page) => page.evaluate(() => {
  const a = document.activeElement;
  return a && a !== document.body ? a.id || a.className : '';
});
// The toast the opening emptied has faded, out of the pictures.
const toastFaded = (page) => page.waitForFunction(() => {
  const toast = document.getElementById('toast');
  return !toast || getComputedStyle(toast).opacity === '0';
});
const clickItem = (page, label) => page.locator('#ctxMenu .ctx-item', { hasText: label }).first().click();

// The layers open now, by the names the page's key rule gives them.
const openLayers = (page) => page.evaluate(() => {
  const shown = (id) => { const e = document.getElementById(id); return !!e && !e.hidden; };
  return [
    document.querySelector('.pick-panel') ? 'picker' : '',
    shown('confirmMask') ? 'confirm' : '',
    shown('ctxMenu') ? 'menu' : '',
    shown('emojiPanel') ? 'emoji' : '',
    shown('subAccModal') ? 'members' : '',
    shown('tplModal') ? 'reply' : '',
    shown('subModal') ? 'category' : '',
    shown('mgrLayer') ? 'manager' : '',
  ].filter(Boolean);
});

// A signed-in owner with one category of two replies, on that category.
async function openOwner(t, options = {}) {
  const acc = await owner({ 售后: ['退换货', '质量问题'] });
  const opened = await openSynced(t, pages, acc, { scripts: { paste_to_wechat: () => '已粘贴到微信', clipboard_write: () => null }, ...options });
  const { page } = opened;
  await page.waitForFunction(() => __ui.account.account.accountInfo !== null);
  await page.click('.sub-chip:not(.add) >> nth=0');
  await clearRequests();
  return { ...opened, acc };
}

test('each form opens with its first field taking the typing, and Enter in a one-line field does its primary button', async (t) => {
  const { page } = await openOwner(t);
  const toasts = toastReader(page);
  // [form, how the user opens it, the field the typing lands in, what is typed before Enter
  //  (keys), the request Enter sends, the toast after it]
  const cases = [
    ['新建话术 from a card\'s menu', async () => {
      await page.click('.card >> nth=0', { button: 'right' });
      await clickItem(page, '＋ 新建话术');
    }, 'tplTitle', async () => page.keyboard.type('新话术'), 'POST /api/replies', '已保存话术'],
    ['编辑话术 from a card\'s menu', async () => {
      await page.click('.card >> nth=0', { button: 'right' });
      await clickItem(page, '✎ 编辑');
    }, 'tplTitle', async () => page.keyboard.type('（改）'), 'PUT /api/replies/', '已保存话术'],
    ['新增二级分类 from the ＋ chip', () => page.click('.sub-chip.add'), 'subName', async () => page.keyboard.type('物流'),
      'POST /api/categories', '已新增分类'],
    ['新建子账号 from the management panel: Tab from the nickname to the password', async () => {
      await page.click('#btnManage');
      await page.click('text=＋ 新建子账号');
    }, 'sa-name', async () => {
      await page.keyboard.type('小李');
      await page.keyboard.press('Tab');
      assert.equal(await focused(page), 'sa-pw');
      await page.keyboard.type('pass1234');
    }, 'POST /api/auth/subaccounts', '已创建 1 个'],
  ];
  for (const [name, open, field, typing, request, toast] of cases) {
    await open();
    await waitFor(async () => (await focused(page)) === field, name + ': the focus in ' + field);
    await typing();
    assert.deepEqual(await writes(), [], name + ': nothing sent while typing');
    await page.keyboard.press('Enter');
    await toasts.shown(toast);
    const sent = await writes();
    assert.equal(sent.length, 1, name + ': ' + JSON.stringify(sent));
    assert.ok(sent[0].startsWith(request), name + ': ' + sent[0]);
    await clearRequests();
    // Out of the way for the next one.
    await page.evaluate(() => { __ui.account.closeSubAccModal(); __ui.manager.closeMgr(); });
  }
  const titles = (await page.evaluate(() => __ui.store.store.data.templates.map((r) => r.title))).sort();
  assert.deepEqual(titles, ['新话术', '质量问题', '退换货（改）'].sort());

  await t.test('the content takes Enter as a line break; Enter in a refused form keeps it open', async () => {
    await page.evaluate(() => __ui.editing.openTplForm());
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'tplContent', 'Tab from the title passes the category list to the content');
    await page.keyboard.type('第一行');
    await page.keyboard.press('Enter');
    await page.keyboard.type('第二行');
    assert.equal(await page.inputValue('#tplContent'), '第一行\n第二行');
    assert.equal(await page.isVisible('#tplModal'), true);
    await page.focus('#tplTitle');
    await page.keyboard.press('Enter');
    await toasts.shown('请输入话术标题');
    assert.equal(await page.isVisible('#tplModal'), true, 'the refusal keeps the form and what was typed');
    assert.equal(await page.inputValue('#tplContent'), '第一行\n第二行');
    assert.deepEqual(await writes(), []);
    await page.keyboard.press('Escape');
    assert.equal(await page.isVisible('#tplModal'), false);
  });

  await t.test('Enter that ends a word of the input method sends nothing', async () => {
    await page.click('.sub-chip.add');
    await waitFor(async () => (await focused(page)) === 'subName', 'the name field');
    await page.keyboard.type('wu');
    // The key as the browser hands it over while a word is being composed.
    await page.$eval('#subName', (f) => f.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', keyCode: 229, isComposing: true, bubbles: true })));
    assert.deepEqual(await writes(), []);
    assert.equal(await page.isVisible('#subModal'), true);
    await page.keyboard.press('Escape');
    assert.equal(await page.isVisible('#subModal'), false);
  });
});

test('Tab goes round inside the open dialog or layer, and shows where it is', async (t) => {
  const { page } = await openOwner(t);
  // [dialog, how it opens, its box, the focus when it has opened, whether it stays open under the
  //  next one]
  const cases = [
    ['the reply form', () => page.evaluate(() => __ui.editing.openTplForm()), '#tplModal .form-box', 'tplTitle', false],
    ['the category dialog', () => page.click('.sub-chip.add'), '#subModal .form-box', 'subName', false],
    // Its account section is drawn again once the members are in: the stops are counted after.
    ['the management panel', async () => {
      await page.click('#btnManage');
      await page.waitForFunction(() => { const m = __ui.account.account.subAccState; return m.loaded && !m.loading; });
    }, '#mgrLayer', 'mgrBack', true],
    ['the member dialog over it', () => page.click('text=＋ 新建子账号'), '#subAccModal .form-box', 'sa-name', true],
    ['a question over them', () => page.evaluate(() => { __ui.confirm.showConfirm('确定？'); }), '#confirmMask .confirm-box', 'confirmCancel', true],
  ];
  for (const [name, open, box, first, stays] of cases) {
    await open();
    await waitFor(async () => (await focused(page)) === first, name + ': opens with the focus on ' + first);
    const stops = await page.$$eval(box + ' :is(input, select, textarea, button, a[href], [tabindex])', (els) => els
      .filter((e) => e.tabIndex >= 0 && !e.disabled && !e.readOnly && e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden').length);
    assert.ok(stops >= 2, name + ': ' + stops + ' stops');
    const start = await page.evaluateHandle(() => document.activeElement);
    for (let i = 0; i < stops; i++) {
      await page.keyboard.press('Tab');
      assert.ok(await page.evaluate((b) => document.querySelector(b).contains(document.activeElement), box), `${name}: Tab ${i + 1} stays inside`);
    }
    assert.ok(await page.evaluate((s) => document.activeElement === s, start), name + ': round to where it began');
    await page.keyboard.press('Shift+Tab');
    assert.ok(await page.evaluate((b) => document.querySelector(b).contains(document.activeElement), box), name + ': Shift+Tab stays inside');
    await page.keyboard.press('Tab');
    // The ring on a button reached by the keys; a field's border in the accent colour.
    const look = await page.evaluate(() => {
      const a = document.activeElement;
      const cs = getComputedStyle(a);
      return { tag: a.tagName, ring: cs.outlineStyle !== 'none' && parseFloat(cs.outlineWidth) >= 2, border: cs.borderTopColor };
    });
    if (look.tag === 'BUTTON') assert.ok(look.ring, name + ': the focused button shows a ring');
    else assert.equal(look.border, 'rgb(102, 126, 234)', name + ': the focused field shows the accent border');
    if (!stays) await page.keyboard.press('Escape');
  }
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  await toastFaded(page);
  await page.screenshot({ path: path.join(shots, 'float-keys-confirm-focus-380x680.png') });
});

test('Esc closes the topmost open layer, one per press, wherever the focus is', async (t) => {
  const { page, shell } = await openOwner(t);
  const closes = () => shell.callsOf('close_window').length;
  const leaveAll = () => page.evaluate(() => {
    __ui.picker.closeSelectPicker(); __ui.confirm.cancelConfirm(); __ui.menu.closeCtxMenu(); __ui.editing.closeTplForm();
    __ui.editing.closeSubModal(); __ui.account.closeSubAccModal(); __ui.manager.closeMgr();
  });
  const card = '.card >> nth=0';
  // [situation, how the user got there (the focus left wherever the clicks put it), the layers
  //  open then from the top (each Esc closes the first of them), whether one Esc more, with
  //  nothing open, hides the window]
  const cases = [
    ['the card menu, the focus on the card clicked', async () => {
      await page.click(card);
      await page.click(card, { button: 'right' });
    }, ['menu'], false],
    ['the two-step delete menu', async () => {
      await page.click(card, { button: 'right' });
      await clickItem(page, '🗑 删除话术');
      await page.waitForSelector('#ctxMenu:not([hidden]) .ctx-item.danger');
    }, ['menu'], false],
    ['the reply form, the focus in its content', async () => {
      await page.click(card, { button: 'right' });
      await clickItem(page, '✎ 编辑');
      await page.click('#tplContent');
    }, ['reply'], false],
    ['the emoji panel over the form, the focus on an entry', async () => {
      await page.evaluate(() => __ui.editing.openTplForm());
      await page.click('#emojiBtn');
      await page.click('.emoji-item >> nth=0');
    }, ['emoji', 'reply'], false],
    ['a picker over the category dialog', async () => {
      await page.click('.sub-chip.add');
      await page.click('#subParent + .pick-open');
      await page.waitForSelector('.pick-panel');
    }, ['picker', 'category'], false],
    ['a picker over the reply form over the management panel', async () => {
      await page.click('#btnManage');
      await page.click('#tileNew');
      await page.click('#tplCat + .pick-open');
    }, ['picker', 'reply', 'manager'], false],
    ['the member dialog over the management panel', async () => {
      await page.click('#btnManage');
      await page.click('text=＋ 新建子账号');
    }, ['members', 'manager'], false],
    ['the log-out question over the management panel: no log-out', async () => {
      await page.click('#btnManage');
      await page.click('text=退出登录');
    }, ['confirm', 'manager'], false],
    ['the management panel opened from the search box, then the window', async () => {
      await page.click('#searchInput');
      await page.evaluate(() => __ui.manager.openMgr());
    }, ['manager'], true],
    ['nothing open, the focus in the search box', () => page.click('#searchInput'), [], true],
    ['nothing open, the focus on ＋ 管理 after the panel closed: the window stays', async () => {
      await page.click('#btnManage');
      await page.click('#mgrBack');
    }, [], false],
  ];
  for (const [name, arrive, stack, hides] of cases) {
    await arrive();
    assert.deepEqual(await openLayers(page), stack, name + ': open');
    const before = closes();
    for (let i = 1; i <= stack.length; i++) {
      await page.keyboard.press('Escape');
      assert.deepEqual(await openLayers(page), stack.slice(i), `${name}: after Esc ${i}`);
      assert.equal(closes(), before, `${name}: Esc ${i} closed a layer, not the window`);
    }
    await page.keyboard.press('Escape');
    await waitFor(async () => closes() === before + (hides ? 1 : 0), name + ': the window ' + (hides ? 'hidden' : 'kept'));
    assert.equal(closes(), before + (hides ? 1 : 0), name);
    await leaveAll();
  }
  assert.equal(shell.callsOf('logout').length, 0, 'Esc on the question logged nobody out');
  assert.deepEqual(await writes(), [], 'and no layer closed by Esc sent anything');
});

test('at 320 × 460 the chips stay inside the window and the emoji grid scrolls inside what shows', async (t) => {
  const long = '长'.repeat(50);
  const acc = await owner({ [long]: ['一'], 售后: ['二'] });
  const { page } = await openSynced(t, pages, acc, { viewport: { width: 320, height: 460 } });
  await page.click('.chip[data-group="group_work"]');
  const chips = await page.evaluate(() => [...document.querySelectorAll('#navChips .chip, #subChips .sub-chip')].map((c) => {
    const b = c.getBoundingClientRect();
    return { text: c.textContent, title: c.title, left: b.left, right: b.right, cut: c.scrollWidth > c.clientWidth || [...c.children].some((k) => k.scrollWidth > k.clientWidth) };
  }));
  for (const c of chips) assert.ok(c.left >= 10 - 0.5 && c.right <= 320 - 10 + 0.5, `${c.text.slice(0, 12)}: ${c.left}-${c.right}`);
  const longChip = chips.find((c) => c.text === long);
  assert.ok(longChip && longChip.cut, 'the long name ends in "…"');
  assert.equal(longChip.title, long, 'its tooltip holds the whole name');
  assert.ok(chips.some((c) => c.text === '＋'), 'the ＋ shows');
  assert.ok(chips.some((c) => c.text.includes('收藏')), '⭐ 收藏 shows');
  await toastFaded(page);
  await page.screenshot({ path: path.join(shots, 'float-chips-320x460.png') });

  await page.evaluate(() => __ui.editing.openTplForm());
  await page.click('#emojiBtn');
  for (const tab of [1, 0]) {
    await page.click('.emoji-tab >> nth=' + tab);
    const m = await page.evaluate(() => {
      const grid = document.getElementById('emojiGrid');
      const g = grid.getBoundingClientRect();
      const item = grid.querySelector('.emoji-item').getBoundingClientRect();
      const content = document.getElementById('tplContent').getBoundingClientRect();
      const at = document.elementFromPoint(content.left + content.width / 2, content.top + content.height / 2);
      return { top: g.top, bottom: g.bottom, shown: grid.clientHeight, whole: grid.scrollHeight, row: item.height, contentShows: at && at.id === 'tplContent' };
    });
    assert.ok(m.top >= 0 && m.bottom <= 460, `tab ${tab}: the grid inside the window (${m.top}-${m.bottom})`);
    assert.ok(m.shown >= 3 * m.row, `tab ${tab}: ${m.shown} px of the grid show, rows of ${m.row}`);
    assert.ok(m.whole > m.shown, `tab ${tab}: the rest scrolls inside`);
    assert.ok(m.contentShows, `tab ${tab}: the content field stays in sight`);
    if (tab === 1) await page.screenshot({ path: path.join(shots, 'float-emoji-320x460.png') });
  }
  await page.mouse.move(160, 420);
  const scrolled = await page.evaluate(() => document.getElementById('emojiGrid').scrollTop);
  await page.mouse.wheel(0, 200);
  await waitFor(async () => (await page.evaluate(() => document.getElementById('emojiGrid').scrollTop)) > scrolled, 'the wheel scrolls the grid');
  await page.keyboard.press('Escape');
  assert.deepEqual(await openLayers(page), ['reply']);
  assert.equal(await focused(page), 'tplContent', 'the focus back where the entries go');
  assert.equal(await page.evaluate(() => document.querySelector('#tplModal .form-box').style.transform), '', 'the form back in its place');
});
