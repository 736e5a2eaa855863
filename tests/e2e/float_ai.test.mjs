// The AI toolbox on the panel page in Chromium under the stand-in interface: smart replies
// split into cards, failures in the red box as text, the button held while its request runs,
// polish and social post with their request texts and busy labels, and the card actions
// (send, copy, save as a reply, double-click paste) in and outside the shell.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { openFloat } from './lib/float-page.mjs';
import { shotsFolder, startPages } from './lib/page-suite.mjs';
import { reject, toastMark, toastReader, toastShown } from './lib/stand-in.mjs';
import { waitFor } from './lib/program.mjs';

let engine;
let server;
let pages;
let shots;
before(async () => {
  ({ engine, server } = pages = await startPages());
  shots = shotsFolder();
});
after(() => pages.close());

const FIVE = ['安抚式', '专业式', '简洁式', '拉近式', '行动式'].map((t, i) => `【${t}】第${i + 1}条回复`).join('\n');
const ok = (text) => ({ ok: true, text, error: null });
const failed = (error) => ({ ok: false, text: null, error });

const cards = (box) => (page) => page.$$eval(`#${box} .ai-card`, (cs) => cs.map((c) => [c.querySelector('.ai-card-tag').textContent, c.querySelector('.ai-card-text').textContent]));
const replyCards = cards('aiResults');

function deferred() {
  let resolve;
  const promise = new Promise((r) => { resolve = r; });
  return { promise, resolve };
}

async function openAi(t, scripts = {}, options = {}) {
  const o = await openFloat(t, engine, server, { viewport: { width: 380, height: 680 }, scripts, ...options });
  await o.page.click('#tabAiTools');
  await o.page.evaluate(() => __ui.toast.showToast(''));
  return o;
}

async function generate(page, message) {
  await page.fill('#aiMsg', message);
  await page.click('#aiGenBtn');
}

test('smart reply: the request, the cards, the failures as text', async (t) => {
  let answer = ok(FIVE);
  const { page, shell } = await openAi(t, { ai_generate: () => answer });
  const toasts = toastReader(page);

  await t.test('an empty message sends nothing', async () => {
    await generate(page, '  \n ');
    await toasts.shown('请先粘贴对方发来的消息');
    assert.equal(shell.callsOf('ai_generate').length, 0);
  });

  await t.test('the chosen count, target and scene reach the command; one card per entry', async () => {
    await page.selectOption('#aiTarget', '领导');
    await page.selectOption('#aiScene', '熟人闲聊');
    await generate(page, '  你们这产品到底行不行  ');
    await waitFor(async () => (await replyCards(page)).length === 5, 'five cards');
    assert.deepEqual(shell.callsOf('ai_generate').at(-1).args, { message: '你们这产品到底行不行', scenario: '对方身份：领导；场景：熟人闲聊', count: 5 });
    assert.deepEqual((await replyCards(page))[1], ['专业式', '第2条回复']);
    await page.evaluate(() => { const t = document.getElementById('toast'); t.style.transition = 'none'; t.classList.remove('show'); });
    await page.screenshot({ path: path.join(shots, 'float-ai-smart-reply.png') });
    await page.click('#aiTones .ai-tone[data-count="3"]');
    assert.deepEqual(await page.$$eval('#aiTones .ai-tone.active', (cs) => cs.map((c) => c.textContent)), ['3 条']);
    await page.click('#aiGenBtn');
    await waitFor(async () => (await replyCards(page)).length === 3, 'three cards');
    assert.equal(shell.callsOf('ai_generate').at(-1).args.count, 3);
  });

  await t.test('failures fill the red box, server text shown literally', async () => {
    const cases = [
      [failed('<img src=x onerror="window.__hit=1">额度不足'), '⚠️ <img src=x onerror="window.__hit=1">额度不足'],
      [ok('【回复】只有别的标签'), '⚠️ AI 没有返回有效内容'],
      [{ ok: true, text: null, error: null }, '⚠️ AI 没有返回有效内容'],
    ];
    for (const [a, shown] of cases) {
      answer = a;
      await page.click('#aiGenBtn');
      await waitFor(async () => (await page.$$eval('#aiResults .ai-error', (e) => e.length)) === 1, 'the red box');
      assert.equal(await page.textContent('#aiResults .ai-error'), shown);
      assert.equal(await page.$$eval('#aiResults img', (e) => e.length), 0, 'no markup from the answer');
    }
    assert.equal(await page.evaluate(() => window.__hit), undefined);
  });
});

test('smart reply: the button is held while the request runs, in every outcome', async (t) => {
  let pending = deferred();
  const { page, shell } = await openAi(t, { ai_generate: () => pending.promise });
  for (const outcome of [ok('【简洁式】收到'), failed('网络错误')]) {
    await generate(page, '在吗');
    await waitFor(async () => shell.callsOf('ai_generate').length > 0 && (await page.$$eval('#aiResults .ai-skeleton', (e) => e.length)) === 5, 'five placeholders');
    assert.equal(await page.isDisabled('#aiGenBtn'), true);
    await page.click('#aiGenBtn', { force: true });
    assert.equal(shell.callsOf('ai_generate').length, 1, 'a press meanwhile starts nothing');
    pending.resolve(outcome);
    await waitFor(async () => !(await page.isDisabled('#aiGenBtn')), 'the button back');
    assert.equal(await page.$$eval('#aiResults .ai-skeleton', (e) => e.length), 0);
    pending = deferred();
    shell.calls.length = 0;
  }
});

test('polish and social post: request texts, busy labels, results and failures', async (t) => {
  let answer = () => '  润色好的话  ';
  let pending = null;
  const { page, shell } = await openAi(t, { ai_custom: async (args) => { if (pending) await pending.promise; return answer(args); } });
  const toasts = toastReader(page);
  const tools = [
    { tab: '#aiTabPolish', field: '#polishMsg', btn: '#polishBtn', box: 'polishResult', label: '✨ 帮我润色', busy: '✨ 生成中...', wait: '正在生成润色版本...', empty: '请输入你想说的话',
      set: async () => { await page.selectOption('#polishStyle', '更专业正式'); await page.selectOption('#polishTarget', '领导'); }, tag: '更专业正式',
      prompt: (m) => `你是一个中文表达润色助手。请把以下内容润色为"更专业正式"的风格，适合发给领导。只输出润色后的内容，不要输出其他说明或序号。\n\n原文：${m}` },
    { tab: '#aiTabMoments', field: '#momentsMsg', btn: '#momentsBtn', box: 'momentsResult', label: '📷 生成文案', busy: '📷 生成中...', wait: '正在生成朋友圈文案...', empty: '请输入主题或想发什么',
      set: async () => { await page.selectOption('#momentsLength', '长（5 句以上）'); }, tag: '真诚朴实',
      prompt: (m) => `你是朋友圈文案助手。基于主题"${m}"，用"真诚朴实"风格，写一段长（5 句以上）的朋友圈文案。只输出文案内容，不要输出标题、序号或其他说明。` },
  ];
  for (const x of tools) {
    await t.test(x.label, async () => {
      await page.click(x.tab);
      await waitFor(() => page.evaluate((f) => document.activeElement === document.querySelector(f), x.field), 'the field focused');
      await page.click(x.btn);
      await toasts.shown(x.empty);
      await x.set();
      answer = () => '  润色好的话  ';
      pending = deferred();
      await page.fill(x.field, ' 价格不能再低了 ');
      await page.click(x.btn);
      await waitFor(() => shell.callsOf('ai_custom').length === 1, 'the request');
      assert.equal(await page.textContent('#' + x.btn.slice(1)), x.busy);
      assert.equal(await page.isDisabled(x.btn), true);
      assert.equal(await page.textContent(`#${x.box} .ai-wait`), x.wait);
      assert.deepEqual(shell.callsOf('ai_custom')[0].args, { prompt: x.prompt('价格不能再低了'), text: '价格不能再低了' });
      pending.resolve();
      pending = null;
      await waitFor(async () => (await cards(x.box)(page)).length === 1, 'the card');
      assert.deepEqual(await cards(x.box)(page), [[x.tag, '润色好的话']]);
      const outcomes = [[() => '   ', '生成失败，请重试'], [() => reject('<b>服务繁忙</b>'), '生成出错：<b>服务繁忙</b>']];
      for (const [a, line] of outcomes) {
        answer = a;
        await page.click(x.btn);
        await waitFor(async () => (await page.$$eval(`#${x.box} .ai-fail`, (e) => e.length)) === 1, line);
        assert.equal(await page.textContent(`#${x.box} .ai-fail`), line);
        assert.equal(await page.$$eval(`#${x.box} b`, (e) => e.length), 0);
        assert.equal(await page.textContent(x.btn), x.label);
        assert.equal(await page.isDisabled(x.btn), false);
      }
      shell.calls.length = 0;
    });
  }
});

test('card actions in the shell', async (t) => {
  let sendAnswer = () => 'ok';
  let pasteAnswer = () => 'ok';
  const { page, shell } = await openAi(t, {
    ai_generate: () => ok('【安抚式】别着急\n【专业式】已核实'),
    send_to_wechat: (a) => sendAnswer(a), paste_to_wechat: (a) => pasteAnswer(a), clipboard_write: () => null,
  });
  await generate(page, '在吗');
  await waitFor(async () => (await replyCards(page)).length === 2, 'two cards');
  const card = (i) => page.locator('#aiResults .ai-card').nth(i);
  const clickBtn = (i, label) => card(i).locator('.ai-card-btn', { hasText: label }).click();

  await t.test('send, copy and double-click: each with its toast, none reaching the others', async () => {
    const cases = [
      [() => clickBtn(0, '➤'), '✓ 已发送', 'send_to_wechat', '别着急'],
      [() => { sendAnswer = () => reject('未找到微信窗口'); return clickBtn(1, '➤'); }, '发送失败: 未找到微信窗口', 'send_to_wechat', '已核实'],
      [() => clickBtn(1, '复制'), '已复制回复', 'clipboard_write', '已核实'],
      [() => card(0).dblclick(), '✓ 已粘贴到微信', 'paste_to_wechat', '别着急'],
      [() => { pasteAnswer = () => reject('未找到微信窗口'); return card(0).dblclick(); }, '复制失败: 未找到微信窗口', 'paste_to_wechat', '别着急'],
    ];
    for (const [act, toast, command, text] of cases) {
      shell.calls.length = 0;
      const mark = await toastMark(page);
      await act();
      await toastShown(page, toast, mark);
      const used = shell.calls.filter((c) => ['send_to_wechat', 'paste_to_wechat', 'clipboard_write'].includes(c.name));
      assert.deepEqual(used.map((c) => [c.name, c.args.text]), [[command, text]], toast);
    }
  });

  await t.test('save as reply: the form gets the text; without categories the offer to create one', async () => {
    await clickBtn(0, '存为话术');
    assert.equal(await page.isVisible('#confirmMask'), true, 'no category yet: the offer');
    assert.equal(await page.isVisible('#tplModal'), false);
    await page.click('#confirmCancel');
    await page.evaluate(() => {
      __ui.store.store.data.subCats.push({ id: 'sub_t', parentId: 'group_work', name: '售后', order: 0 });
    });
    const mark = await toastMark(page);
    await clickBtn(1, '存为话术');
    assert.equal(await page.isVisible('#tplModal'), true);
    assert.equal(await page.inputValue('#tplContent'), '已核实');
    await toastShown(page, '已填入新建话术', mark);
    await page.click('#tplCancel');
  });
});

test('outside the shell: sending refused, a double-click copies before its toast', async (t) => {
  const { page } = await openFloat(t, engine, server, { standIn: false, viewport: { width: 380, height: 680 } });
  const toasts = toastReader(page);
  await page.click('#tabAiTools');
  await page.evaluate(() => __ui.ai.renderSingleResultCard(document.getElementById('polishResult'), '更礼貌得体', '您好'));
  await page.click('#aiTabPolish');
  const card = page.locator('#polishResult .ai-card');
  await card.locator('.ai-card-btn', { hasText: '➤' }).click();
  await toasts.shown('一键发送仅在桌面程序中可用');
  await card.locator('.ai-card-btn', { hasText: '复制' }).click();
  await toasts.shown('已复制');
  await card.dblclick();
  await toasts.shown('✓ 已复制（未找到微信）');
});

test('the fields start at 44 px and grow with their content; tabs keep results', async (t) => {
  const { page } = await openAi(t, { ai_generate: () => ok('【简洁式】收到') });
  assert.equal(await page.$eval('#aiMsg', (f) => f.getBoundingClientRect().height), 44);
  await page.fill('#aiMsg', '一\n二\n三\n四\n五\n六');
  assert.ok(await page.$eval('#aiMsg', (f) => f.getBoundingClientRect().height) > 60);
  await page.click('#aiGenBtn');
  await waitFor(async () => (await replyCards(page)).length === 1, 'the card');
  await page.click('#tabTemplates');
  await page.click('#tabAiTools');
  assert.deepEqual(await replyCards(page), [['简洁式', '收到']]);
  assert.equal(await page.textContent('#resultCount'), 'AI 工具箱');
});
