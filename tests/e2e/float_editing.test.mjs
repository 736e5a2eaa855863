// Editing the library by hand in Chromium, under the stand-in interface and against the cloud
// stand-in with its faults and request log: the category dialog and the reply form with their
// refusals, server-first saves, deletions in two steps (a category's replies one by one, a
// failure part-way), the item menus, ordering by drag, the management tree and the emoji
// picker; screenshots of the management layer, the form with its picker and a card menu.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fromPage, openSynced } from './lib/float-page.mjs';
import { startPages, shotsFolder } from './lib/page-suite.mjs';
import { waitFor } from './lib/program.mjs';
import { toastMark, toastReader, toastShown } from './lib/stand-in.mjs';

const shots = shotsFolder();

let cloud;
let server;
let pages;
let phoneSeq = 0;
before(async () => ({ cloud, server } = pages = await startPages({ cloud: true })));
after(() => pages.close());

// A fresh owner whose library holds `cats`: { name: [titles] } in the shared scope unless the
// name is given in `privateCats`.
async function owner(cats = {}, privateCats = []) {
  const acc = await cloud.account('1370000' + String(++phoneSeq).padStart(4, '0'));
  const made = {};
  for (const [name, titles] of Object.entries(cats)) {
    const c = await cloud.request('POST', '/categories', { name, scope: privateCats.includes(name) ? 'private' : 'shared' }, acc.token);
    made[name] = c;
    for (const title of titles) await cloud.request('POST', '/replies', { title, content: title + '的内容', category_id: c.id }, acc.token);
  }
  return { ...acc, cats: made };
}

const fault = (rule) => cloud.request('POST', '/__test/fault', rule);
const requests = (query = '') => cloud.request('GET', '/__test/requests' + query);
const writes = async () => (await requests()).filter((r) => fromPage(r) && r.method !== 'GET' && r.method !== 'OPTIONS').map((r) => r.method + ' ' + r.path);
const lib = (page) => page.evaluate(() => __ui.store.store.data);
// A toast that begins with `text`, whatever the server's reason after it.
const startingWith = (text) => new RegExp('^' + text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'));
// A screenshot without the emptied toast left on screen: sent away, and taken once its fade has
// ended.
async function shoot(page, name) {
  await page.evaluate(() => document.getElementById('toast').classList.remove('show'));
  await page.waitForFunction(() => getComputedStyle(document.getElementById('toast')).opacity === '0');
  await page.screenshot({ path: path.join(shots, name) });
}


// Opens the context menu of an element and gives its items as { label, disabled, danger }.
async function menuOf(page, selector) {
  await page.click(selector, { button: 'right' });
  return page.$$eval('#ctxMenu .ctx-item, #ctxMenu .ctx-sep', (els) => els.map((e) => (e.classList.contains('ctx-sep') ? '—'
    : { label: e.textContent, disabled: e.classList.contains('disabled'), danger: e.classList.contains('danger') })));
}
const clickItem = (page, label) => page.locator('#ctxMenu .ctx-item', { hasText: label }).first().click();

test('the category dialog: scope by group, refusals, names unique per group', async (t) => {
  const acc = await owner({ VIP客户: [] });
  const { page } = await openSynced(t, pages, acc);
  const toasts = toastReader(page);
  const save = async (group, name) => {
    await page.evaluate((g) => __ui.editing.openSubModal(g), group);
    await page.fill('#subName', name);
    await page.click('#subOk');
  };

  await t.test('no group, no name: refused before any request', async () => {
    await page.evaluate(() => { __ui.store.store.view.currentGroup = 'fav'; });
    await page.evaluate(() => __ui.editing.ctxCreateSub());
    assert.equal(await page.$eval('#subParent', (s) => s.value), '', 'no preset outside a real group');
    assert.equal(await page.$eval('#subParent', (s) => s.options[0].disabled && s.options[0].selected), true);
    assert.deepEqual(await page.$$eval('#subParent option', (os) => os.map((o) => o.textContent)),
      ['请选择一级导航', '💼 工作（共享）', '👤 私人（私有）']);
    await page.fill('#subName', '新的');
    await page.click('#subOk');
    await toasts.shown('请先选择所属一级导航');
    await save('group_work', '   ');
    await toasts.shown('请输入分类名称');
    assert.deepEqual(await writes(), []);
    assert.equal(await page.isVisible('#subModal'), true, 'the dialog stays open');
  });

  await t.test('a name differing in case and blanks is refused in its group, taken in the other', async () => {
    await save('group_work', '  vip客户 ');
    await toasts.shown('「vip客户」已存在，请换个名称');
    assert.deepEqual(await page.$eval('#subName', (f) => [f.selectionStart, f.selectionEnd, f.value.length]), [0, 8, 8], 'the name is selected');
    assert.deepEqual(await writes(), []);
    await save('group_personal', 'vip客户');
    await toasts.shown('已新增分类');
    assert.equal(await page.isVisible('#subModal'), false);
  });

  await t.test('the group decides the scope sent, and the record written', async () => {
    await save('group_work', '售前');
    await toasts.shown('已新增分类');
    const posts = (await requests('?path=/categories&method=POST')).map((r) => JSON.parse(r.body));
    assert.deepEqual(posts, [{ name: 'vip客户', scope: 'private' }, { name: '售前', scope: 'shared' }]);
    const cats = (await lib(page)).subCats;
    const last = cats.at(-1);
    assert.equal(last.name, '售前');
    assert.equal(last.parentId, 'group_work');
    assert.equal(last.scope, 'shared');
    assert.equal(last.id, 'cat_' + last._cloudId);
    assert.deepEqual(cats.map((c) => c.name), ['VIP客户', 'vip客户', '售前']);
  });

  await t.test('a refused request keeps the dialog and the library', async () => {
    await fault({ path: '/categories', method: 'POST', status: 500, times: 1 });
    await save('group_work', '坏的');
    await toasts.shown(startingWith('新增分类失败：'));
    assert.equal(await page.isVisible('#subModal'), true);
    assert.equal(await page.inputValue('#subName'), '坏的');
    assert.equal((await lib(page)).subCats.length, 3);
  });
});

test('the reply form: refusals, server-first saves, a reply without server id', async (t) => {
  const acc = await owner({ 售后: ['甲', '乙'] });
  const catId = acc.cats['售后'].id;
  // A reply of older data that never reached the server, a favourite, between two others.
  const local = { id: 'old1', title: '旧话术', content: '旧', subCat: 'cat_' + catId, fav: true, createdAt: 1234, updatedAt: 1234 };
  const orphan = { id: 'old2', title: '孤儿', content: '无类', subCat: '', fav: false, createdAt: 99, updatedAt: 99 };
  const doc = JSON.stringify({ schema: 3, updatedAt: 1, subCats: [{ id: 'cat_' + catId, _cloudId: catId, parentId: 'group_work', name: '售后' }], templates: [local, orphan] });
  const { page } = await openSynced(t, pages, acc, { scripts: { storage_load: () => doc } });
  const toasts = toastReader(page);

  await t.test('an empty library of categories asks first', async () => {
    const empty = await owner();
    const other = await openSynced(t, pages, empty);
    const opened = other.page.evaluate(() => __ui.editing.openTplForm());
    await other.page.waitForSelector('#confirmMask:not([hidden])');
    assert.equal(await other.page.textContent('#confirmMsg'), '请先创建一个二级分类。\n\n话术需要归到某个二级分类下，现在去创建吗？');
    await other.page.click('#confirmOk');
    assert.equal(await opened, false);
    assert.equal(await other.page.isVisible('#tplModal'), false);
    assert.equal(await other.page.isVisible('#subModal'), true, 'the category dialog instead');
  });

  await t.test('refusals', async () => {
    assert.equal(await page.evaluate(() => __ui.editing.openTplForm('nope')), false);
    assert.equal(await page.evaluate(() => __ui.editing.openTplForm('old2')), true);
    assert.equal(await page.$eval('#tplCat', (s) => s.value), '', 'an orphan opens on the placeholder');
    assert.deepEqual(await page.$$eval('#tplCat optgroup', (gs) => gs.map((g) => g.label)), ['工作（共享）'], 'groups without categories are left out');
    await page.fill('#tplTitle', '  ');
    await page.click('#tplSave');
    await toasts.shown('请输入话术标题');
    await page.fill('#tplTitle', '孤儿');
    await page.click('#tplSave');
    await toasts.shown('请选择二级分类，未分类不能保存');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'tplCat');
    assert.deepEqual(await writes(), []);
    await page.click('#tplCancel');
  });

  await t.test('a failed save keeps the form and the library', async () => {
    const before = await lib(page);
    await page.evaluate(() => __ui.editing.openTplForm());
    await page.fill('#tplTitle', '新的');
    await page.fill('#tplContent', '内容');
    await page.selectOption('#tplCat', 'cat_' + catId);
    await fault({ path: '/replies', method: 'POST', status: 500, times: 1 });
    await page.click('#tplSave');
    await toasts.shown(startingWith('保存失败：'));
    assert.equal(await page.isVisible('#tplModal'), true);
    assert.equal(await page.inputValue('#tplTitle'), '新的');
    assert.deepEqual((await lib(page)).templates, before.templates);
    await page.click('#tplSave');
    await toasts.shown('已保存话术');
    const added = (await lib(page)).templates.find((r) => r.title === '新的');
    assert.equal(added.title, '新的');
    assert.equal(added.id, 'srv_' + added._cloudId);
    assert.equal(added.fav, false);
    assert.equal(added.subCat, 'cat_' + catId);
  });

  await t.test('saving a reply without server id creates it, keeping place, favourite and creation time', async () => {
    // The sync that followed the last save is over.
    await page.waitForFunction(() => !__ui.cloud.sync.busy);
    await cloud.request('DELETE', '/__test/requests');
    assert.equal(await page.evaluate(() => __ui.editing.openTplForm('old1')), true);
    assert.equal(await page.$eval('#tplModalTitle', (e) => e.textContent), '编辑话术');
    await page.fill('#tplTitle', '旧话术改');
    // Read as the save ends, before the sync its write starts replaces the records.
    const { place, rec } = await page.evaluate(async () => {
      const at = __ui.store.store.data.templates.findIndex((r) => r.id === 'old1');
      await __ui.editing.saveTplForm();
      return { place: at, rec: { ...__ui.store.store.data.templates[at] } };
    });
    assert.ok(place >= 0);
    await toasts.shown('已保存话术');
    const posted = await requests('?path=/replies&method=POST');
    assert.equal(posted.length, 1);
    assert.deepEqual(JSON.parse(posted[0].body), { title: '旧话术改', content: '旧', category_id: catId });
    assert.equal(rec.id, 'srv_' + rec._cloudId);
    assert.equal(rec.title, '旧话术改');
    assert.equal(rec.fav, true);
    assert.equal(rec.createdAt, 1234);
    assert.ok(rec.updatedAt > 1234);

    // Now it has one: the next edit is a PUT.
    await page.evaluate((id) => __ui.editing.openTplForm(id), rec.id);
    await page.fill('#tplContent', '新内容');
    await page.click('#tplSave');
    await waitFor(async () => (await requests('?method=PUT')).length === 1, 'the PUT');
    assert.equal((await requests('?method=PUT'))[0].path, '/api/replies/' + rec._cloudId);
  });
});

test('a second press of a save while the first one waits sends nothing', async (t) => {
  const acc = await owner({ 售后: [] });
  const catId = acc.cats['售后'].id;
  const { page } = await openSynced(t, pages, acc);
  const toasts = toastReader(page);
  // [case, endpoint, form, opening and filling it, the double press, its failure and success toasts, records named so]
  const forms = [
    ['the reply form: 保存 clicked twice', '/replies', '#tplModal', async () => {
      await page.evaluate(() => __ui.editing.openTplForm());
      await page.fill('#tplTitle', '问候');
      await page.fill('#tplContent', '您好');
      await page.selectOption('#tplCat', 'cat_' + catId);
    }, () => page.dblclick('#tplSave'), '保存失败：', '已保存话术', (l) => l.templates.filter((r) => r.title === '问候')],
    ['the category dialog: Enter twice in its name', '/categories', '#subModal', async () => {
      await page.evaluate(() => __ui.editing.openSubModal('group_work'));
      await page.fill('#subName', '物流');
    }, async () => {
      await page.press('#subName', 'Enter');
      await page.press('#subName', 'Enter');
    }, '新增分类失败：', '已新增分类', (l) => l.subCats.filter((c) => c.name === '物流')],
  ];
  for (const [name, endpoint, form, open, press, failed, saved, named] of forms) {
    await t.test(name, async () => {
      const posts = async () => (await requests('?path=' + endpoint + '&method=POST')).length;
      await cloud.request('DELETE', '/__test/requests');
      await open();
      // Both presses land while the first request waits on the server. A slow refusal first: one
      // request, and the form takes the next save once it is answered.
      const pressWhileHeld = async (rule) => {
        const held = await cloud.hold({ path: endpoint, method: 'POST', times: 1, ...rule });
        try {
          await press();
          await held.inFlight();
        } finally {
          await held.release();
        }
      };
      await pressWhileHeld({ status: 500 });
      await toasts.shown(startingWith(failed));
      assert.equal(await posts(), 1);
      assert.equal(await page.isVisible(form), true);
      await pressWhileHeld({});
      await toasts.shown(saved);
      await page.waitForFunction(() => !__ui.cloud.sync.busy);
      assert.equal(await posts(), 2, 'one request per save');
      assert.equal(named(await lib(page)).length, 1);
      assert.equal(await page.isVisible(form), false);
    });
  }
});

test('deleting in two steps', async (t) => {
  const acc = await owner({ 待删: ['一', '二', '三'], 留着: ['四'] });
  const del = acc.cats['待删'];
  const { page } = await openSynced(t, pages, acc);
  const toasts = toastReader(page);
  const serverTitles = async () => (await cloud.request('GET', '/replies?page=1&page_size=100', undefined, acc.token)).list.map((r) => r.title);
  await page.evaluate(() => __ui.main.selectGroup('group_work'));

  await t.test('a reply: the menu item opens a confirmation; a failure keeps the card', async () => {
    await page.evaluate((id) => __ui.main.selectSub('cat_' + id), acc.cats['留着'].id);
    await menuOf(page, '.card');
    await clickItem(page, '🗑 删除话术');
    await page.waitForSelector('#ctxMenu .ctx-item.danger');
    assert.deepEqual(await page.$$eval('#ctxMenu > div', (els) => els.map((e) => e.textContent || '—')), ['⚠ 确认删除「四」', '—', '取消']);
    await fault({ path: '/replies/*', method: 'DELETE', status: 500, times: 1 });
    await clickItem(page, '⚠ 确认删除');
    await toasts.shown(startingWith('删除失败：'));
    assert.equal(await page.locator('.card').count(), 1);
    await menuOf(page, '.card');
    await clickItem(page, '🗑 删除话术');
    await page.waitForSelector('#ctxMenu .ctx-item.danger');
    await clickItem(page, '⚠ 确认删除');
    await toasts.shown('已删除话术「四」');
    assert.equal(await page.locator('.card').count(), 0);
    assert.ok(!(await serverTitles()).includes('四'));
  });

  await t.test('a category part-way: the replies the server deleted go, the rest and the category stay', async () => {
    await page.evaluate((id) => __ui.main.selectSub('cat_' + id), del.id);
    const replies = (await lib(page)).templates.filter((r) => r.subCat === 'cat_' + del.id);
    await cloud.request('DELETE', '/__test/requests');
    await fault({ path: '/replies/' + replies[1]._cloudId, method: 'DELETE', status: 500, times: 1 });
    await page.evaluate((id) => __ui.editing.doDeleteSub('cat_' + id), del.id);
    await toasts.shown(startingWith('删除分类失败：'));
    const left = (await lib(page)).templates.filter((r) => r.subCat === 'cat_' + del.id).map((r) => r.title);
    assert.deepEqual(left, ['二', '三']);
    assert.ok((await lib(page)).subCats.some((c) => c.id === 'cat_' + del.id));
    assert.deepEqual(await serverTitles(), ['二', '三']);
    assert.deepEqual(await writes(), ['DELETE /api/replies/' + replies[0]._cloudId, 'DELETE /api/replies/' + replies[1]._cloudId]);
  });

  await t.test('a category from its chip menu: its replies one by one, then the category', async () => {
    await cloud.request('POST', '/replies', { title: '再加', content: 'x', category_id: del.id }, acc.token);
    await page.evaluate(() => __ui.cloud.syncFromCloud());
    await page.evaluate((id) => __ui.main.selectSub('cat_' + id), del.id);
    const replies = (await lib(page)).templates.filter((r) => r.subCat === 'cat_' + del.id);
    assert.equal(replies.length, 3);
    await cloud.request('DELETE', '/__test/requests');
    const items = await menuOf(page, `.sub-chip[data-sub="cat_${del.id}"]`);
    assert.deepEqual(items.filter((i) => i !== '—').map((i) => i.label),
      ['⬅ 前移一位', '➡ 后移一位', '⤒ 移到最前', '⤓ 移到最后', '＋ 新建话术', '＋ 新建二级分类', '🗑 删除分类']);
    await clickItem(page, '🗑 删除分类');
    await page.waitForSelector('#ctxMenu .ctx-item.danger');
    assert.equal(await page.textContent('#ctxMenu .ctx-item.danger'), '⚠ 确认删除「待删」及 3 条话术');
    await clickItem(page, '⚠ 确认删除');
    await toasts.shown('已删除分类「待删」');
    assert.deepEqual(await writes(), [...replies.map((r) => 'DELETE /api/replies/' + r._cloudId), 'DELETE /api/categories/' + del.id]);
    assert.equal(await page.evaluate(() => __ui.store.store.view.currentSub), '', 'the filter on it is cleared');
    assert.ok(!(await lib(page)).subCats.some((c) => c.id === 'cat_' + del.id));
  });

  await t.test('from the tree: the confirm dialog counts the replies', async () => {
    await page.evaluate(() => __ui.manager.openMgr());
    const cat = (await lib(page)).subCats.find((c) => c.name === '留着');
    await page.click(`.mgr-tag[data-sub="${cat.id}"] .mgr-tag-del`);
    await page.waitForSelector('#confirmMask:not([hidden])');
    assert.equal(await page.textContent('#confirmMsg'), '删除二级分类「留着」？\n\n该分类下暂无话术。');
    await page.click('#confirmCancel');
    assert.ok((await lib(page)).subCats.some((c) => c.id === cat.id));
  });
});

test('menus, favourites and ordering', async (t) => {
  const acc = await owner({ 售后: ['A', 'B', 'C'], 物流: [], 私用: ['P'] }, ['私用']);
  const { page } = await openSynced(t, pages, acc);
  await page.evaluate((id) => { __ui.main.selectGroup('group_work'); __ui.main.selectSub('cat_' + id); }, acc.cats['售后'].id);
  const shown = () => page.$$eval('.card .t', (els) => els.map((e) => e.textContent));
  const docTitles = async () => (await lib(page)).templates.map((r) => r.title);

  await t.test('the card menu: items, and the ends disabled', async () => {
    const items = await menuOf(page, '.card >> nth=0');
    assert.deepEqual(items.map((i) => (i === '—' ? i : i.label + (i.disabled ? ' (off)' : '') + (i.danger ? ' (danger)' : ''))), [
      '⬆ 上移一位 (off)', '⬇ 下移一位', '—', '⤒ 置顶 (off)', '⤓ 置底', '—', '⭐ 收藏', '✎ 编辑', '—',
      '＋ 新建话术', '＋ 新建二级分类', '—', '🗑 删除话术 (danger)',
    ]);
    await shoot(page, 'float-card-menu-380x680.png');
    await page.keyboard.press('Escape');
    await page.mouse.click(200, 20);
    const last = await menuOf(page, '.card >> nth=2');
    assert.deepEqual(last.filter((i) => i !== '—').slice(0, 4).map((i) => i.disabled), [false, true, false, true]);
    await page.mouse.click(200, 20);
  });

  await t.test('a single card has all four moves disabled', async () => {
    await page.evaluate((id) => { __ui.main.selectGroup('group_personal'); }, null);
    const items = await menuOf(page, '.card');
    assert.deepEqual(items.filter((i) => i !== '—').slice(0, 4).map((i) => i.disabled), [true, true, true, true]);
    await page.mouse.click(200, 20);
    await page.evaluate((id) => { __ui.main.selectGroup('group_work'); __ui.main.selectSub('cat_' + id); }, acc.cats['售后'].id);
  });

  await t.test('favourite from the menu: local only', async () => {
    await menuOf(page, '.card >> nth=1');
    await clickItem(page, '⭐ 收藏');
    assert.equal((await lib(page)).templates.find((r) => r.title === 'B').fav, true);
    assert.equal(await page.locator('.card >> nth=1').locator('.fav').count(), 1);
    const items = await menuOf(page, '.card >> nth=1');
    assert.ok(items.some((i) => i.label === '☆ 取消收藏'));
    await page.mouse.click(200, 20);
    assert.deepEqual(await writes(), [], 'favourites never reach the server');
    // The next whole-library replace keeps it.
    await cloud.request('POST', '/replies', { title: 'D', content: 'd', category_id: acc.cats['售后'].id }, acc.token);
    await page.evaluate(() => __ui.cloud.syncFromCloud());
    assert.equal((await lib(page)).templates.find((r) => r.title === 'B').fav, true);
    assert.equal(await page.locator('.card >> nth=1').locator('.fav').count(), 1);
    await menuOf(page, '.card >> nth=1');
    await clickItem(page, '☆ 取消收藏');
    assert.equal((await lib(page)).templates.find((r) => r.title === 'B').fav, false);
  });

  await t.test('menu moves in a filtered list keep the other replies in place', async () => {
    // Visible: A, B, C, D of 售后; P of 私用 sits between in the document.
    assert.deepEqual(await docTitles(), ['A', 'B', 'C', 'P', 'D']);
    await menuOf(page, '.card >> nth=3');
    await clickItem(page, '⤒ 置顶');
    assert.deepEqual(await shown(), ['D', 'A', 'B', 'C']);
    assert.deepEqual(await docTitles(), ['D', 'A', 'B', 'P', 'C']);
    assert.equal(await page.locator('.card.selected .t').textContent(), 'D', 'the moved card is the selected one');
    assert.deepEqual(await writes(), []);
  });

  // Drags by DragEvents with a DataTransfer, the pointer at a share of the target's height
  // (or width on axis x).
  const drag = (from, to, share, axis = 'y') => page.evaluate(([f, tt, s, ax]) => {
    const src = document.querySelector(f);
    const dst = document.querySelector(tt);
    const dt = new DataTransfer();
    const r = dst.getBoundingClientRect();
    const at = ax === 'y' ? { clientX: r.left + 5, clientY: r.top + r.height * s } : { clientX: r.left + r.width * s, clientY: r.top + 5 };
    src.dispatchEvent(new DragEvent('dragstart', { bubbles: true, dataTransfer: dt }));
    dst.dispatchEvent(new DragEvent('dragover', { bubbles: true, cancelable: true, dataTransfer: dt, ...at }));
    const marks = [...dst.classList].filter((c) => c.startsWith('drop-'));
    dst.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: dt, ...at }));
    src.dispatchEvent(new DragEvent('dragend', { bubbles: true, dataTransfer: dt }));
    return { marks, data: dt.getData('text/plain') };
  }, [from, to, share, axis]);

  await t.test('cards by drag: the lower half puts it behind, the upper half leaves it', async () => {
    const card = (i) => `.card[data-drag="${i}"]`;
    const first = await drag(card(0), card(1), 0.25);
    assert.deepEqual(first.marks, ['drop-before']);
    assert.equal(first.data, '0');
    assert.deepEqual(await shown(), ['D', 'A', 'B', 'C'], 'the upper half of the next card: no move');
    const second = await drag(card(0), card(1), 0.75);
    assert.deepEqual(second.marks, ['drop-after']);
    assert.deepEqual(await shown(), ['A', 'D', 'B', 'C']);
    assert.equal(await page.locator('.dragging, .drop-before, .drop-after').count(), 0, 'no mark is left');
    // The binding does not pile up over redraws: one drop moves by one place.
    await drag(card(3), card(0), 0.1);
    assert.deepEqual(await shown(), ['C', 'A', 'D', 'B']);
  });

  await t.test('category chips and tree tags by drag, each group its own scope', async () => {
    const wid = (name) => 'cat_' + acc.cats[name].id;
    await drag(`.sub-chip[data-sub="${wid('物流')}"]`, `.sub-chip[data-sub="${wid('售后')}"]`, 0.2, 'x');
    assert.deepEqual((await lib(page)).subCats.map((c) => c.name), ['物流', '售后', '私用']);
    await page.evaluate(() => __ui.manager.openMgr());
    await drag(`.mgr-tag[data-sub="${wid('物流')}"]`, `.mgr-tag[data-sub="${wid('私用')}"]`, 0.8, 'x');
    assert.deepEqual((await lib(page)).subCats.map((c) => c.name), ['物流', '售后', '私用'], 'no move into the other group');
    await drag(`.mgr-tag[data-sub="${wid('物流')}"]`, `.mgr-tag[data-sub="${wid('售后')}"]`, 0.8, 'x');
    assert.deepEqual((await lib(page)).subCats.map((c) => c.name), ['售后', '物流', '私用']);
    assert.deepEqual(await page.$$eval('.sub-chip:not(.add)', (els) => els.map((e) => e.textContent)), ['售后', '物流'], 'the chips follow');
    assert.deepEqual(await writes(), [], 'order never reaches the server');
    await page.evaluate(() => __ui.manager.closeMgr());
  });

  await t.test('the blank-area menu, and the web view\'s own in the search field', async () => {
    await page.evaluate(() => __ui.main.selectGroup('fav'));
    const items = await menuOf(page, '#templateList .empty');
    assert.deepEqual(items.map((i) => i.label), ['＋ 新建话术', '＋ 新建二级分类']);
    await clickItem(page, '＋ 新建二级分类');
    assert.equal(await page.isVisible('#subModal'), true);
    await page.click('#subCancel');
    await page.click('#searchInput', { button: 'right' });
    assert.equal(await page.isVisible('#ctxMenu'), false);
  });
});

test('at 320 × 460: a reply deleted meanwhile, long names in the delete menus, the open emoji panel', async (t) => {
  const longCat = '长'.repeat(50);
  const longTitle = '题'.repeat(200);
  const acc = await owner({ [longCat]: [longTitle, '二', '三'] });
  const cat = 'cat_' + acc.cats[longCat].id;
  const { page } = await openSynced(t, pages, acc, { viewport: { width: 320, height: 460 } });
  await page.evaluate((id) => { __ui.main.selectGroup('group_work'); __ui.main.selectSub(id); }, cat);
  // A step that fails leaves no form or menu open for the next one.
  const closeAll = () => page.evaluate(() => { __ui.editing.closeTplForm(); __ui.menu.closeCtxMenu(); });

  await t.test('a reply another session deleted: 保存 says so, keeps the form, and then saves it as a new reply', async () => {
    const gone = (await lib(page)).templates.find((r) => r.title === '二');
    try {
      assert.equal(await page.evaluate((id) => __ui.editing.openTplForm(id), gone.id), true);
      await page.fill('#tplContent', '改过的内容，还没保存');
      await cloud.request('DELETE', '/replies/' + gone._cloudId, undefined, acc.token);
      await page.evaluate(() => __ui.cloud.syncFromCloud());
      assert.ok(!(await lib(page)).templates.some((r) => r.id === gone.id), 'the sync took it away');
      await cloud.request('DELETE', '/__test/requests');
      const mark = await toastMark(page);
      await page.click('#tplSave');
      await toastShown(page, '这条话术已被删除，内容仍在表单中，再点「保存」可另存为新话术', mark);
      assert.equal(await page.isVisible('#tplModal'), true, 'the form stays');
      assert.deepEqual([await page.inputValue('#tplTitle'), await page.inputValue('#tplContent'), await page.inputValue('#tplCat')],
        ['二', '改过的内容，还没保存', cat], 'with what was typed');
      assert.equal(await page.textContent('#tplModalTitle'), '新建话术');
      assert.deepEqual(await writes(), [], 'nothing is sent for the deleted reply');
      await page.click('#tplSave');
      await toastShown(page, '已保存话术', mark);
      assert.equal(await page.isVisible('#tplModal'), false);
      assert.deepEqual(await writes(), ['POST /api/replies']);
      const added = (await lib(page)).templates.filter((r) => r.title === '二');
      assert.deepEqual(added.map((r) => [r.content, r.subCat, r.id === gone.id]), [['改过的内容，还没保存', cat, false]]);
    } finally {
      await closeAll();
    }
  });

  // The menu's box and its danger item: the label's parts with where each ends and whether it
  // was cut.
  const dangerMenu = () => page.evaluate(() => {
    const menu = document.getElementById('ctxMenu');
    const item = menu.querySelector('.ctx-item.danger');
    const parts = [...item.querySelectorAll('.ctx-part')].map((p) => ({ text: p.textContent, right: p.getBoundingClientRect().right, cut: p.scrollWidth > p.clientWidth }));
    return { box: menu.getBoundingClientRect().toJSON(), label: item.textContent, parts, width: document.documentElement.clientWidth };
  });
  const inWindow = (m, why) => assert.ok(m.box.left >= 4 && m.box.right <= m.width - 6 + 0.5, why + ': ' + JSON.stringify(m.box));

  await t.test('the second delete menus stay inside the window: the long name cut, the rest of the label shown', async () => {
    try {
      const cases = [
        ['a reply', '.card >> nth=0', {}, '🗑 删除话术', '⚠ 确认删除「' + longTitle + '」', '」'],
        ['a category', `.sub-chip[data-sub="${cat}"]`, { position: { x: 20, y: 8 } }, '🗑 删除分类', '⚠ 确认删除「' + longCat + '」及 3 条话术', '」及 3 条话术'],
      ];
      for (const [what, target, at, first, label, tail] of cases) {
        await page.click(target, { button: 'right', ...at });
        await clickItem(page, first);
        await page.waitForSelector('#ctxMenu:not([hidden]) .ctx-item.danger');
        const m = await dangerMenu();
        inWindow(m, what);
        assert.equal(m.label, label, what + ': the whole label is the item\'s text');
        const name = m.parts.find((p) => p.cut);
        assert.ok(name && label.includes(name.text) && name.text.length > 40, what + ': the name is the part cut');
        const end = m.parts.at(-1);
        assert.deepEqual([end.text, end.cut, end.right <= m.box.right], [tail, false, true], what + ': the end of the label shows');
        await clickItem(page, '取消');
      }
      // The first-step menus as well.
      await page.click('.card >> nth=0', { button: 'right' });
      const m = await page.evaluate(() => ({ box: document.getElementById('ctxMenu').getBoundingClientRect().toJSON(), width: 320 }));
      assert.ok(m.box.left >= 4 && m.box.right <= 314.5 && m.box.top >= 4 && m.box.bottom <= 454.5, JSON.stringify(m.box));
    } finally {
      await closeAll();
    }
  });

  await t.test('the open emoji panel leaves 取消 and 保存 in reach, and its tabs', async () => {
    try {
      await page.evaluate(() => __ui.editing.openTplForm());
      await page.click('#emojiBtn');
      await page.waitForSelector('#emojiPanel:not([hidden])');
      const onTop = await page.evaluate(() => ['tplCancel', 'tplSave', 'emojiTabs'].map((id) => {
        const e = document.getElementById(id);
        const b = e.getBoundingClientRect();
        return [id, e.contains(document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2))];
      }));
      assert.deepEqual(onTop, [['tplCancel', true], ['tplSave', true], ['emojiTabs', true]]);
      assert.ok(await page.evaluate(() => document.getElementById('emojiPanel').getBoundingClientRect().bottom <= 460.5), 'the panel ends in the window');
      await page.click('#emojiGrid .emoji-item >> nth=0');
      assert.notEqual(await page.inputValue('#tplContent'), '', 'an entry of the grid is in reach');
      const mark = await toastMark(page);
      await page.click('#tplSave');
      await toastShown(page, '请输入话术标题', mark);
      await page.click('#tplCancel');
      assert.equal(await page.isVisible('#tplModal'), false);
    } finally {
      await closeAll();
    }
  });
});

test('the management layer: tree with 待归置, tree clicks', async (t) => {
  const acc = await owner({ 售后: ['A'], 私用: ['P'] }, ['私用']);
  const orphan = { id: 'loose', title: '没分类', content: 'x', subCat: '', createdAt: 5, updatedAt: 5 };
  const doc = JSON.stringify({ schema: 3, updatedAt: 1, subCats: [], templates: [orphan] });
  const { page } = await openSynced(t, pages, acc, { scripts: { storage_load: () => doc } });
  const toasts = toastReader(page);
  // On favourites with nothing highlighted, the tree stands on 全部话术.
  await page.evaluate(() => { __ui.main.selectGroup('fav'); __ui.store.store.view.mgrSubSet = ''; });
  await page.click('#btnManage');
  const rows = () => page.$$eval('.mgr-row', (els) => els.map((e) => e.textContent + (e.classList.contains('active') ? ' *' : '')));
  assert.deepEqual(await rows(), ['📋全部话术3 *', '⚠️待归置1', '💼工作1', '👤私人1']);
  assert.deepEqual(await page.$$eval('.mgr-tags', (els) => els.map((e) => e.textContent)), ['售后1✕＋ 二级分类', '私用1✕＋ 二级分类']);
  await shoot(page, 'float-manager-380x680.png');

  await page.click('.mgr-row:has-text("待归置")');
  assert.equal(await page.evaluate(() => __ui.store.store.view.currentGroup), 'group_work', 'the main view stands on a real group');
  assert.ok((await rows()).includes('⚠️待归置1 *'));
  // The orphan never reached the server: the first sync leaves it where it stood, before what
  // the server brought.
  assert.deepEqual(await page.$$eval('.card .t', (els) => els.map((e) => e.textContent)), ['没分类', 'A']);

  // Giving the orphan a category removes the row; the highlight goes back to the main group.
  await page.evaluate(() => __ui.editing.openTplForm('loose'));
  await page.selectOption('#tplCat', { label: '售后' });
  await page.click('#tplSave');
  await toasts.shown('已保存话术');
  assert.deepEqual(await rows(), ['📋全部话术3', '💼工作2 *', '👤私人1']);

  await page.click('.mgr-tag-name:has-text("私用")');
  await toasts.shown('已切换到分类：私用');
  assert.equal(await page.evaluate(() => __ui.store.store.view.currentGroup), 'group_personal');
  await page.click('#mgrBack');
  assert.equal(await page.isVisible('#mgrLayer'), false);
});

test('the emoji picker', async (t) => {
  const acc = await owner({ 售后: ['A'] });
  const { page } = await openSynced(t, pages, acc);
  await page.evaluate(() => __ui.editing.openTplForm());
  await page.fill('#tplContent', '你好');
  await page.click('#emojiBtn');
  assert.equal(await page.isVisible('#emojiPanel'), true);
  assert.equal(await page.locator('#emojiBtn.on').count(), 1);
  assert.equal(await page.textContent('#emojiTip'), '插入的是微信占位符，需微信自动转换才显示为表情。先发一条测试确认。');
  assert.equal(await page.locator('.emoji-item').count(), 104);
  assert.equal(await page.textContent('.emoji-item >> nth=0'), '微笑');
  await shoot(page, 'float-reply-form-emoji-380x680.png');

  // The caret between the two characters; the placeholder goes in whole.
  await page.$eval('#tplContent', (f) => f.setSelectionRange(1, 1));
  await page.click('.emoji-item >> nth=0');
  assert.equal(await page.inputValue('#tplContent'), '你[微笑]好');
  assert.equal(await page.$eval('#tplContent', (f) => f.selectionStart), 5);

  await page.click('.emoji-tab >> nth=1');
  assert.equal(await page.isVisible('#emojiPanel'), true, 'switching tabs keeps the panel open');
  assert.equal(await page.locator('.emoji-item').count(), 36);
  await page.click('.emoji-item >> nth=0');
  await page.click('.emoji-item >> nth=0');
  assert.equal(await page.inputValue('#tplContent'), '你[微笑]😀😀好', 'the caret sits behind each emoji by its UTF-16 length');
  assert.equal(await page.$eval('#tplContent', (f) => f.selectionStart), 9);

  await page.click('#tplTitle');
  assert.equal(await page.isVisible('#emojiPanel'), false, 'a click outside closes it');
  await page.click('#emojiBtn');
  assert.equal(await page.locator('.emoji-tab.active').textContent(), '😀', 'the group stays');
  await page.click('#tplModalTitle');
  await page.click('#tplCancel');
  await page.evaluate(() => __ui.editing.openTplForm());
  assert.equal(await page.isVisible('#emojiPanel'), false, 'opening the form closes it');
});

test('the emoji picker in the smallest window stays inside it, every entry in reach', async (t) => {
  const acc = await owner({ 售后: ['A'] });
  const { page } = await openSynced(t, pages, acc, { viewport: { width: 320, height: 460 } });
  await page.evaluate(() => __ui.editing.openTplForm());
  await page.click('#emojiBtn');
  // [group's tab, its last entry as inserted]
  const groups = [[0, '[烟花]'], [1, '😞']];
  for (const [tab, last] of groups) {
    await page.click('.emoji-tab >> nth=' + tab);
    const { bottom, height } = await page.evaluate(() => ({ bottom: document.getElementById('emojiPanel').getBoundingClientRect().bottom, height: innerHeight }));
    assert.ok(bottom <= height, `group ${tab}: the panel ends at ${bottom}, inside the window's ${height}`);
    await page.fill('#tplContent', '');
    await page.click('.emoji-item >> nth=-1', { timeout: 3000 });
    assert.equal(await page.inputValue('#tplContent'), last, `group ${tab}: its last entry`);
  }
});
