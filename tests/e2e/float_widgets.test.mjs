// The floating panel page's shared widgets in Chromium at the window's minimum size (320 × 460):
// the confirm dialog, the context menu, the select picker and the toast; an injection probe in
// names and ids stays inert; screenshots of the dialog and an open picker.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { openFloat } from './lib/float-page.mjs';
import { startPages, shotsFolder } from './lib/page-suite.mjs';

const shots = shotsFolder();

let engine;
let server;
let pages;
before(async () => ({ engine, server } = pages = await startPages()));
after(() => pages.close());

// Counts the document's key listeners, so that a handler left behind by a dialog shows.
const countKeyListeners = (p) => p.addInitScript(() => {
  window.__keyListeners = 0;
  const add = Document.prototype.addEventListener;
  const remove = Document.prototype.removeEventListener;
  const live = new Set();
  Document.prototype.addEventListener = function (type, fn, opts) {
    if (type === 'keydown' && !live.has(fn)) { live.add(fn); window.__keyListeners++; }
    return add.call(this, type, fn, opts);
  };
  Document.prototype.removeEventListener = function (type, fn, opts) {
    if (type === 'keydown' && live.delete(fn)) window.__keyListeners--;
    return remove.call(this, type, fn, opts);
  };
});

// Opens a question; its answer lands in window.__answers[i].
function ask(page, message, opts) {
  return page.evaluate(([m, o]) => {
    window.__answers = window.__answers || [];
    const i = window.__answers.push('pending') - 1;
    __ui.confirm.showConfirm(m, o).then((a) => { window.__answers[i] = a; });
    return i;
  }, [message, opts]);
}
const answers = (page) => page.evaluate(() => window.__answers.slice());
const dialogShown = (page) => page.evaluate(() => !document.getElementById('confirmMask').hidden);

test('the confirm dialog', async (t) => {
  const { page } = await openFloat(t, engine, server, { beforeLoad: countKeyListeners });
  const baseListeners = await page.evaluate(() => window.__keyListeners);

  await t.test('texts: defaults, options, line feeds as lines', async () => {
    await ask(page, '删除这条话术？\n删除后无法恢复\n请确认');
    assert.deepEqual(await page.evaluate(() => [
      document.getElementById('confirmTitle').textContent, document.getElementById('confirmOk').textContent,
      document.getElementById('confirmMsg').innerText.split('\n').length]), ['⚠️ 确认操作', '确定', 3]);
    await page.click('#confirmCancel');
    await ask(page, 'x', { title: '清空数据', okText: '清空' });
    assert.deepEqual(await page.evaluate(() => [document.getElementById('confirmTitle').textContent, document.getElementById('confirmOk').textContent]),
      ['清空数据', '清空']);
    await page.keyboard.press('Escape');
  });

  await t.test('every way out', async () => {
    await page.evaluate(() => { window.__answers = []; });
    const ways = [
      ['确定', () => page.click('#confirmOk'), true],
      ['取消', () => page.click('#confirmCancel'), false],
      ['Esc', () => page.keyboard.press('Escape'), false],
      ['the mask beside the box', () => page.mouse.click(6, 6), false],
    ];
    for (const [i, [, leave]] of ways.entries()) {
      await ask(page, '第 ' + i + ' 个问题');
      await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'confirmCancel');
      await leave();
      assert.equal(await dialogShown(page), false);
    }
    // A click inside the box is not a way out.
    await ask(page, '框内点击');
    await page.click('#confirmMsg');
    assert.equal(await dialogShown(page), true);
    await page.click('#confirmCancel');
    assert.deepEqual(await answers(page), [...ways.map((w) => w[2]), false]);
    assert.equal(await page.evaluate(() => window.__keyListeners), baseListeners, 'no key handler is left behind');
  });

  await t.test('ten in a row, then one Esc answers only the open one', async () => {
    await page.evaluate(() => { window.__answers = []; });
    for (let i = 0; i < 10; i++) {
      await ask(page, '问题 ' + i);
      await page.click(i % 2 ? '#confirmOk' : '#confirmCancel');
    }
    await ask(page, '第十一个');
    // Esc reaches the dialog through the page's one key handler: the dialog adds none of its own.
    assert.equal(await page.evaluate(() => window.__keyListeners), baseListeners);
    await page.keyboard.press('Escape');
    const got = await answers(page);
    assert.deepEqual(got, [...Array.from({ length: 10 }, (_, i) => i % 2 === 1), false]);
    assert.equal(await page.evaluate(() => window.__keyListeners), baseListeners);
  });

  await t.test('a second question answers the first with no', async () => {
    await page.evaluate(() => { window.__answers = []; });
    await ask(page, '第一个');
    await ask(page, '第二个');
    assert.deepEqual(await answers(page), [false, 'pending']);
    assert.equal(await page.textContent('#confirmMsg'), '第二个');
    await page.click('#confirmOk');
    assert.deepEqual(await answers(page), [false, true]);
    assert.equal(await page.evaluate(() => window.__keyListeners), baseListeners);
  });

  await t.test('an Enter right away never confirms', async () => {
    await page.evaluate(() => { window.__answers = []; });
    await page.evaluate(() => {
      const b = document.createElement('button');
      b.id = 'danger';
      b.textContent = '删除';
      b.addEventListener('click', () => {
        window.__answers.push('pending');
        const i = window.__answers.length - 1;
        __ui.confirm.showConfirm('删除？').then((a) => { window.__answers[i] = a; });
      });
      document.getElementById('app').appendChild(b);
    });
    await page.focus('#danger');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    await page.waitForTimeout(50);
    if (await dialogShown(page)) await page.keyboard.press('Escape');
    const got = await answers(page);
    assert.ok(got.length >= 1 && got.every((a) => a === false), JSON.stringify(got));
  });

  await t.test('both buttons fit the narrowest window', async () => {
    await ask(page, '窄窗口');
    const boxes = await page.evaluate(() => ['confirmCancel', 'confirmOk'].map((id) => document.getElementById(id).getBoundingClientRect().toJSON()));
    for (const b of boxes) {
      assert.ok(b.width >= 88, 'at least 88 px wide');
      assert.ok(b.left >= 0 && b.right <= 320 && b.bottom <= 460, JSON.stringify(b));
    }
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('confirmOk')).backgroundColor),
      'rgb(102, 126, 234)', 'the confirming button in the accent colour');
    await page.screenshot({ path: path.join(shots, 'float-confirm-320x460.png') });
    await page.click('#confirmCancel');
  });
});

test('the context menu', async (t) => {
  const { page } = await openFloat(t, engine, server);
  const open = (x, y, items) => page.evaluate(([px, py, list]) => {
    window.__ran = [];
    __ui.menu.openCtxMenu(px, py, list.map((it) => (it && it.label ? { ...it, onClick: () => window.__ran.push(it.label) } : it)));
  }, [x, y, items]);
  const box = () => page.evaluate(() => document.getElementById('ctxMenu').getBoundingClientRect().toJSON());
  const isOpen = () => page.evaluate(() => __ui.menu.isCtxMenuOpen() && !document.getElementById('ctxMenu').hidden);
  const items = [{ label: '编辑' }, null, { label: '不可用', disabled: true }, {}, { label: '删除', danger: true }];

  for (const [x, y] of [[319, 459], [300, 10], [5, 455], [-10, -10]]) {
    await open(x, y, items);
    const b = await box();
    assert.ok(b.left >= 4 && b.top >= 4, `${x},${y}: ${JSON.stringify(b)}`);
    assert.ok(b.right <= 320 - 6 + 0.5 && b.bottom <= 460 - 6 + 0.5, `${x},${y}: ${JSON.stringify(b)}`);
    assert.ok(b.width >= 132);
  }
  await open(40, 50, items);
  assert.deepEqual([(await box()).left, (await box()).top], [40, 50], 'where it fits it opens at the point');
  assert.equal(await page.locator('#ctxMenu .ctx-sep').count(), 2);
  assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('.ctx-item.danger')).color), 'rgb(229, 72, 77)');

  await page.click('.ctx-item.disabled', { force: true });
  assert.deepEqual(await page.evaluate(() => window.__ran), [], 'a disabled item does nothing');
  await open(40, 50, items);
  await page.click('text=删除');
  assert.deepEqual(await page.evaluate(() => window.__ran), ['删除']);
  assert.equal(await isOpen(), false, 'closed before the action ran');

  // Closing: a click anywhere, a right-click outside sortable elements, leaving the window.
  await page.evaluate(() => {
    const card = document.createElement('div');
    card.id = 'card';
    card.dataset.drag = '0';
    card.textContent = '卡片';
    card.style.cssText = 'position:fixed;left:200px;top:300px;width:80px;height:40px';
    document.getElementById('app').appendChild(card);
  });
  await open(10, 10, items);
  await page.click('#card', { button: 'right' });
  assert.equal(await isOpen(), true, 'a right-click on a sortable element keeps it');
  // In a text field: the blank area of the panel opens a menu of its own instead.
  await page.click('#searchInput', { button: 'right' });
  assert.equal(await isOpen(), false);
  await open(10, 10, items);
  await page.mouse.click(250, 420);
  assert.equal(await isOpen(), false);
  await open(10, 10, items);
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  assert.equal(await isOpen(), false);
});

// Builds selects for the picker tests: two groups of options with a placeholder, at `top`.
function addSelect(page, { id, top, value = '', options = null, native = false, height = 0 }) {
  return page.evaluate(([sid, y, v, opts, nat, h]) => {
    const host = document.createElement('div');
    host.style.cssText = `position:absolute;left:12px;top:${y}px;width:150px`;
    const sel = document.createElement('select');
    sel.id = sid;
    if (h) sel.style.height = h + 'px';
    sel.setAttribute('aria-label', '二级分类');
    if (nat) sel.dataset.pickNative = '1';
    const groups = opts || [['', [['', '请选择分类']]], ['工作', [['c1', '售前'], ['c2', '售后'], ['c3', '物流', true]]], ['私人', [['c4', '我的常用']]]];
    for (const [label, list] of groups) {
      const parent = label ? document.createElement('optgroup') : sel;
      if (label) parent.label = label;
      for (const [val, text, disabled] of list) {
        const o = document.createElement('option');
        o.value = val;
        o.textContent = text;
        o.disabled = !!disabled;
        parent.appendChild(o);
      }
      if (label) sel.appendChild(parent);
    }
    sel.value = v;
    window.__changes = [];
    document.addEventListener('change', (e) => window.__changes.push([e.target.id, e.target.value]));
    host.appendChild(sel);
    document.getElementById('app').appendChild(host);
    __ui.picker.initSelectPickers();
  }, [id, top, value, options, native, height]);
}
const panel = (page) => page.evaluate(() => {
  const p = document.querySelector('.pick-panel');
  if (!p) return null;
  return {
    box: p.getBoundingClientRect().toJSON(),
    side: p.dataset.side,
    headings: [...p.querySelectorAll('.pick-group')].map((h) => h.textContent),
    rows: [...p.querySelectorAll('.pick-row')].map((r) => ({
      text: r.querySelector('.pick-label').textContent, cls: r.className.replace('pick-row', '').trim(), tick: !!r.querySelector('.pick-tick'),
    })),
  };
});

test('the select picker', async (t) => {
  const { page } = await openFloat(t, engine, server);

  await t.test('a list below the select, with headings, a grey placeholder and the tick', async () => {
    await addSelect(page, { id: 'sel1', top: 20, value: 'c2' });
    const sel = await page.evaluate(() => document.getElementById('sel1').getBoundingClientRect().toJSON());
    await page.click('#sel1 + .pick-open');
    const p = await panel(page);
    assert.equal(p.side, 'below');
    assert.equal(Math.round(p.box.top), Math.round(sel.bottom + 4));
    assert.deepEqual(p.headings, ['工作', '私人']);
    assert.deepEqual(p.rows, [
      { text: '请选择分类', cls: 'placeholder', tick: false },
      { text: '售前', cls: '', tick: false },
      { text: '售后', cls: 'selected', tick: true },
      { text: '物流', cls: 'disabled', tick: false },
      { text: '我的常用', cls: '', tick: false },
    ]);
    assert.ok(p.box.width >= 150 && p.box.left >= 8);
    assert.equal(await page.evaluate(() => document.querySelector('#sel1').closest('.pick-wrap').classList.contains('open')), true);
    assert.deepEqual(await page.evaluate(() => [getComputedStyle(document.querySelector('.pick-row.selected')).color,
      getComputedStyle(document.querySelector('.pick-wrap.open > .pick-select')).borderTopColor]),
    ['rgb(102, 126, 234)', 'rgb(102, 126, 234)'], 'the accent colour');
    assert.equal(await page.getAttribute('#sel1 + .pick-open', 'aria-label'), '二级分类');
    await page.screenshot({ path: path.join(shots, 'float-picker-320x460.png') });

    await page.click('.pick-row.disabled');
    assert.notEqual(await panel(page), null, 'a disabled row does nothing');
    await page.click('.pick-row >> text=售前');
    assert.equal(await panel(page), null);
    assert.deepEqual(await page.evaluate(() => [document.getElementById('sel1').value, window.__changes]), ['c1', [['sel1', 'c1']]]);
  });

  await t.test('a selected placeholder shows no tick', async () => {
    await page.evaluate(() => { document.getElementById('sel1').value = ''; });
    await page.click('#sel1 + .pick-open');
    assert.deepEqual((await panel(page)).rows[0], { text: '请选择分类', cls: 'placeholder', tick: false });
    await page.click('.pick-mask', { position: { x: 300, y: 440 } });
    assert.equal(await panel(page), null, 'the mask closes it');
  });

  await t.test('near the bottom it opens above; when neither fits it is pinned', async () => {
    await addSelect(page, { id: 'sel2', top: 420 });
    await page.click('#sel2 + .pick-open');
    const sel = await page.evaluate(() => document.getElementById('sel2').getBoundingClientRect().toJSON());
    const up = await panel(page);
    assert.equal(up.side, 'above');
    assert.ok(Math.abs(up.box.bottom - (sel.top - 4)) < 1, JSON.stringify([up.box, sel]));
    await page.keyboard.press('Escape');

    const many = [['', Array.from({ length: 14 }, (_, i) => ['v' + i, '分类 ' + i])]];
    // A tall select in the middle: the list (at most 46 % of 460 px) fits neither below nor above.
    await addSelect(page, { id: 'sel3', top: 200, height: 50, options: many });
    await page.click('#sel3 + .pick-open');
    const pinned = await panel(page);
    assert.equal(pinned.side, 'pinned');
    assert.ok(Math.abs(pinned.box.bottom - (460 - 8)) < 1, JSON.stringify(pinned.box));
    assert.ok(pinned.box.height <= 460 * 0.46 + 1, 'it scrolls inside beyond 46 % of the window');
    await page.keyboard.press('Escape');
  });

  await t.test('Esc closes the list and nothing else hears it', async () => {
    await page.evaluate(() => {
      window.__escapes = 0;
      document.addEventListener('keydown', (e) => { if (e.key === 'Escape') window.__escapes++; });
    });
    await page.click('#sel1 + .pick-open');
    await page.keyboard.press('Escape');
    assert.equal(await panel(page), null);
    assert.equal(await page.evaluate(() => window.__escapes), 0);
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => window.__escapes), 1, 'with no list open Esc goes on');
  });

  await t.test('one list at a time; enhancing twice or a native select changes nothing', async () => {
    await page.click('#sel1 + .pick-open');
    await page.evaluate(() => __ui.picker.openSelectPicker(document.getElementById('sel2')));
    assert.equal(await page.locator('.pick-panel').count(), 1);
    assert.equal(await page.locator('.pick-mask').count(), 1);
    await page.keyboard.press('Escape');
    await addSelect(page, { id: 'sel4', top: 300, native: true });
    await page.evaluate(() => __ui.picker.initSelectPickers());
    assert.equal(await page.locator('.pick-wrap:has(select[id^="sel"])').count(), 3, 'sel1, sel2, sel3 once each; sel4 stays native');
  });

  await t.test('flex values move to the wrapper', async () => {
    await page.evaluate(() => {
      const row = document.createElement('div');
      row.style.cssText = 'display:flex;position:absolute;left:0;top:250px;width:300px';
      const sel = document.createElement('select');
      sel.id = 'flexsel';
      sel.style.cssText = 'flex:2 1 40px;min-width:0';
      sel.appendChild(new Option('一', '1'));
      row.appendChild(sel);
      document.getElementById('app').appendChild(row);
      __ui.picker.enhanceSelect(sel);
    });
    assert.deepEqual(await page.evaluate(() => {
      const w = document.getElementById('flexsel').parentElement.style;
      return [w.flexGrow, w.flexShrink, w.flexBasis, w.minWidth];
    }), ['2', '1', '40px', '0px']);
  });
});

test('names and ids carrying markup stay text', async (t) => {
  const probe = '<img src=x onerror="window.__pwned=1">\'"><svg onload=window.__pwned=2>';
  const idProbe = 'x" onmouseover="window.__pwned=3';
  const file = JSON.stringify({
    schema: 3, updatedAt: 1,
    subCats: [{ id: idProbe, parentId: 'group_work', name: probe, _cloudId: '1);window.__pwned=4;(' }],
    templates: [{ id: idProbe, title: probe, content: probe, subCat: idProbe, _cloudId: idProbe }],
  });
  const { page } = await openFloat(t, engine, server, { scripts: { storage_load: () => file } });
  const loaded = await page.evaluate(() => __ui.store.store.data);
  assert.equal(loaded.subCats[0].name, probe);
  assert.equal(loaded.subCats[0]._cloudId, null, 'a server id that is not a safe integer is dropped');
  assert.equal(loaded.templates[0]._cloudId, null);

  await page.evaluate((p) => {
    __ui.toast.showToast(p);
    __ui.menu.openCtxMenu(10, 10, [{ label: p }]);
    const sel = document.createElement('select');
    for (const c of __ui.store.store.data.subCats) sel.appendChild(new Option(c.name, c.id));
    document.getElementById('app').appendChild(sel);
    __ui.picker.initSelectPickers();
    __ui.picker.openSelectPicker(sel);
    __ui.confirm.showConfirm(p, { title: p, okText: p });
  }, probe);
  for (const target of ['.pick-row', '#ctxMenu .ctx-item', '#confirmMsg']) await page.hover(target, { force: true }).catch(() => {});
  await page.waitForTimeout(100);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.equal(await page.locator('img:not(.brand-icon), svg').count(), 0, 'no element was made from the text');
  assert.equal(await page.textContent('#templateList .card .t'), probe, 'the card shows the title as text');
  assert.equal(await page.textContent('#toast'), probe);
  assert.equal(await page.textContent('.pick-row .pick-label'), probe);
  assert.equal(await page.textContent('#confirmTitle'), probe);
});

test('the toast: the newest text, visible for 1.8 s', async (t) => {
  const { page } = await openFloat(t, engine, server, { beforeLoad: (p) => p.clock.install() });
  await page.clock.pauseAt(Date.now() + 60_000);
  const state = () => page.evaluate(() => [document.getElementById('toast').textContent, document.getElementById('toast').classList.contains('show')]);
  await page.evaluate(() => __ui.toast.showToast('已复制'));
  await page.clock.runFor(1000);
  await page.evaluate(() => __ui.toast.showToast('已发送'));
  await page.clock.runFor(1500);
  assert.deepEqual(await state(), ['已发送', true], 'a newer toast restarts the time');
  await page.clock.runFor(300);
  assert.deepEqual(await state(), ['已发送', false]);
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('toast')).pointerEvents), 'none');
});
