// The AI toolbox's decisions: splitting a smart-reply answer at its style tags, the request
// texts of polish and social post, and the browser-only endpoint's answer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { browserAiAnswer, momentsPrompt, parseAIReply, polishPrompt, smartScenario } from '../../../ui/lib/ai.js';

const FIVE = '【安抚式】一【专业式】二【简洁式】三【拉近式】四【行动式】五';

test('a smart-reply answer splits at the five style tags only', () => {
  const cases = [
    ['preamble dropped, line feed trimmed, an unknown tag kept inside its entry',
      '好的，以下是回复：\n【安抚式】别着急\n【专业式】已核实【其他】稍后回复', 5,
      [{ tag: '安抚式', content: '别着急' }, { tag: '专业式', content: '已核实【其他】稍后回复' }]],
    ['five entries, three wanted', FIVE, 3, [{ tag: '安抚式', content: '一' }, { tag: '专业式', content: '二' }, { tag: '简洁式', content: '三' }]],
    ['five entries, one wanted', FIVE, 1, [{ tag: '安抚式', content: '一' }]],
    ['fewer than wanted', '【行动式】马上办', 5, [{ tag: '行动式', content: '马上办' }]],
    ['unknown tags only', '【回复】一\n【回复】二', 5, []],
    ['adjacent tags give an empty entry', '【安抚式】【简洁式】收到', 5, [{ tag: '安抚式', content: '' }, { tag: '简洁式', content: '收到' }]],
    ['line feeds inside an entry are kept', '【专业式】第一行\n第二行\n', 5, [{ tag: '专业式', content: '第一行\n第二行' }]],
    ['no text', undefined, 5, []],
  ];
  for (const [name, text, want, expected] of cases) assert.deepEqual(parseAIReply(text, want), expected, name);
});

test('the request texts of the three tools', () => {
  assert.equal(smartScenario('领导', '熟人闲聊'), '对方身份：领导；场景：熟人闲聊');
  const p = polishPrompt('更专业正式', '领导', '价格不能再低了');
  assert.equal(p, '你是一个中文表达润色助手。请把以下内容润色为"更专业正式"的风格，适合发给领导。只输出润色后的内容，不要输出其他说明或序号。\n\n原文：价格不能再低了');
  const m = momentsPrompt('新店开业', '轻松幽默', '长（5 句以上）');
  assert.equal(m, '你是朋友圈文案助手。基于主题"新店开业"，用"轻松幽默"风格，写一段长（5 句以上）的朋友圈文案。只输出文案内容，不要输出标题、序号或其他说明。');
});

test('the browser-only endpoint: the first choice, else its error, else a fixed text', () => {
  const cases = [
    [JSON.stringify({ choices: [{ message: { content: '【安抚式】好' } }, { message: { content: 'x' } }] }), { ok: true, text: '【安抚式】好', error: null }],
    [JSON.stringify({ choices: [] }), { ok: true, text: '', error: null }],
    [JSON.stringify({ error: '额度不足' }), { ok: false, text: null, error: '额度不足' }],
    [JSON.stringify({}), { ok: false, text: null, error: '请求失败' }],
    ['<html>502</html>', { ok: false, text: null, error: '响应解析失败' }],
  ];
  for (const [body, want] of cases) assert.deepEqual(browserAiAnswer(body), want, body);
});
