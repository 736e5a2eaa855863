// The account section's decisions: the masked phone number, the member-code preview, the
// copyable log-in text, the password check of the creation rows, the user record from
// GET /auth/me and the member ids let through.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { accountAnswer, maskPhone, memberId, nextCodeBase, passwordProblem, saveLabel, subAccInfoText } from '../../../ui/lib/team.js';

test('a phone number is masked only at 11 characters', () => {
  const cases = [['13800138000', '138****8000'], ['1380013800', '1380013800'], ['138001380001', '138001380001'], ['', '—'], [undefined, '—']];
  for (const [p, want] of cases) assert.equal(maskPhone(p), want, String(p));
});

test('the code preview follows the largest numeric member code, from 1002', () => {
  const list = (...codes) => codes.map((c) => ({ account_code: c }));
  const cases = [
    [list('1002', '1003', '1007'), 1008],
    [[], 1002],
    [undefined, 1002],
    [list('abc', '1004', '12x', ''), 1005],
    [list('7'), 1002],
    [[{}, null, { account_code: 1010 }], 1002],
  ];
  for (const [l, want] of cases) assert.equal(nextCodeBase(l), want, JSON.stringify(l));
});

test('the log-in text: U+3000 between fields, default names, passwords only when asked', () => {
  const rows = [{ code: '1002', name: '小王', password: 'secret1' }, { code: '1003', name: '', password: '' }];
  assert.equal(subAccInfoText('13800138000', rows, true),
    'Tessavine 登录信息\n登录手机号：13800138000\n工号：1002\u3000昵称：小王\u3000密码：secret1\n工号：1003\u3000昵称：员工1003');
  const without = subAccInfoText('13800138000', rows, false);
  assert.ok(!without.includes('密码：'));
  assert.ok(!without.endsWith('\n'));
});

test('the first bad password is named with its row and previewed code when there are several rows', () => {
  const row = (code, password) => ({ code, password });
  const cases = [
    [[row(1002, '123456')], null],
    [[row(1002, '12345')], '密码长度需在 6-72 位之间'],
    [[row(1002, 'x'.repeat(73))], '密码长度需在 6-72 位之间'],
    [[row(1002, 'x'.repeat(72)), row(1003, 'abcde'), row(1004, '')], '第 2 行（工号 1003）密码长度需在 6-72 位之间'],
    [[row(1002, ''), row(1003, 'abcde')], '第 1 行（工号 1002）密码长度需在 6-72 位之间'],
  ];
  for (const [rows, want] of cases) assert.equal(passwordProblem(rows), want, JSON.stringify(rows));
  assert.deepEqual([1, 2, 20].map(saveLabel), ['创建', '创建 2 个', '创建 20 个']);
});

test('only a 2xx answer with code 0 replaces the user record', () => {
  const user = { phone: '13800138000', role: 'owner' };
  const cases = [
    [200, JSON.stringify({ code: 0, data: { user } }), { action: 'replace', user }],
    [200, JSON.stringify({ code: 0, data: {} }), { action: 'replace', user: null }],
    [401, '{}', { action: 'relogin' }],
    [500, JSON.stringify({ code: 0, data: { user } }), { action: 'keep' }],
    [200, JSON.stringify({ code: 50001, data: { user } }), { action: 'keep' }],
    [200, '<html>', { action: 'keep' }],
    [200, '', { action: 'keep' }],
  ];
  for (const [status, text, want] of cases) assert.deepEqual(accountAnswer(status, text), want, `${status} ${text}`);
});

test('member ids: positive safe integers only', () => {
  const cases = [[7, 7], [0, null], [-3, null], [1.5, null], [2 ** 53, null], ['7', null], ['7"><img>', null], [null, null]];
  for (const [v, want] of cases) assert.equal(memberId(v), want, String(v));
});
