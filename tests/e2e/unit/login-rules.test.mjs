// The log-in page's decisions: the form checks in their order, the account answer, the base of
// the account endpoints inside and outside the program, the device id, the remembered entry, the
// field a form's focus goes to and whose Enter a key is.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  FALLBACK_AUTH_BASE, authBase, browserFingerprint, connectionFailText, deviceIdFrom, enterIsForms, finalStepBody,
  firstEmptyField, loginBody, loginCheck, newPasswordCheck, readAuthAnswer, readSavedEntry, sendCodeCheck, smsCodeCheck, validPhone,
} from '../../../ui/lib/login-rules.js';

test('phone numbers: 1, a digit from 3 to 9, nine more digits', () => {
  const cases = [
    ['13800000000', true], ['19999999999', true], ['15012345678', true],
    ['12800000000', false], ['10800000000', false], ['1380000000', false], ['138000000000', false],
    ['23800000000', false], ['1380000000a', false], [' 13800000000', false], ['', false], [undefined, false],
    ['１３８００００００００', false],
  ];
  for (const [phone, ok] of cases) assert.equal(validPhone(phone), ok, JSON.stringify(phone));
});

test('the log-in form is checked in order and stops at the first failure', () => {
  const good = { role: 'owner', phone: '13800000000', code: '1001', password: 'x' };
  const cases = [
    [{}, null],
    [{ role: 'member', code: '1002' }, null],
    [{ role: 'member', code: '123456' }, null],
    [{ role: 'member', code: '123' }, '请输入主账号分配给你的工号（如 1002）'],
    [{ role: 'member', code: '12a4' }, '请输入主账号分配给你的工号（如 1002）'],
    [{ role: 'member', code: '1234567' }, '请输入主账号分配给你的工号（如 1002）'],
    [{ role: 'member', code: '' }, '请输入主账号分配给你的工号（如 1002）'],
    // The code is checked before the phone, the phone before the password.
    [{ role: 'member', code: '12', phone: '12800000000', password: '' }, '请输入主账号分配给你的工号（如 1002）'],
    [{ phone: '12800000000', password: '' }, '请输入有效的手机号'],
    [{ role: 'owner', code: 'abc' }, null],
    [{ password: '' }, '请输入密码'],
    [{ password: ' ' }, null],
  ];
  for (const [change, want] of cases) assert.equal(loginCheck({ ...good, ...change }), want, JSON.stringify(change));
});

test('the steps of the three-step form', () => {
  assert.equal(sendCodeCheck({ phone: '13800000000', captcha: '7' }), null);
  assert.equal(sendCodeCheck({ phone: '12800000000', captcha: '' }), '请输入有效的手机号');
  assert.equal(sendCodeCheck({ phone: '13800000000', captcha: '' }), '请输入图形验证码');
  for (const [code, ok] of [['123456', true], ['12345', false], ['1234567', false], ['12345a', false], ['', false]]) {
    assert.equal(smsCodeCheck(code), ok ? null : '请输入6位数字验证码', code);
  }
  const units = (n) => 'a'.repeat(n);
  const cases = [
    [units(5), units(5), '密码长度需在 6-72 之间'],
    [units(6), units(6), null],
    [units(72), units(72), null],
    [units(73), units(73), '密码长度需在 6-72 之间'],
    // Counted in UTF-16 units: three emoji are six units.
    ['😀😀😀', '😀😀😀', null],
    ['😀😀', '😀😀', '密码长度需在 6-72 之间'],
    [' abcde', ' abcde', null],
    ['abcdef', 'abcdeg', '两次密码输入不一致'],
    ['abcdef', 'abcdef ', '两次密码输入不一致'],
  ];
  for (const [pw, confirm, want] of cases) assert.equal(newPasswordCheck(pw, confirm), want, `${pw.length} units`);
});

test('an account answer: code 0 or 200 is success whatever the status, other bodies give their message', () => {
  const cases = [
    ['{"code":0,"data":{"token":"t"}}', { ok: true, data: { token: 't' } }],
    ['{"code":200,"data":{"tempToken":"x"}}', { ok: true, data: { tempToken: 'x' } }],
    ['{"code":0}', { ok: true, data: null }],
    ['{"code":40101,"message":"已在另一台设备登录"}', { ok: false, message: '已在另一台设备登录' }],
    ['{"code":40000}', { ok: false, message: '' }],
    ['{"code":"0","message":"m"}', { ok: false, message: 'm' }],
    ['{"code":0.5}', { ok: false, message: '' }],
    ['{"message":"no code"}', { ok: false, message: 'no code' }],
    ['[0]', { ok: false, message: '' }],
    ['null', { ok: false, message: '' }],
  ];
  for (const [text, want] of cases) assert.deepEqual(readAuthAnswer(text), want, text);
  for (const text of ['<html>502</html>', '', '{"code":0']) assert.throws(() => readAuthAnswer(text), text);
});

test('the base of the account endpoints', () => {
  const cases = [
    [{ inShell: false }, { base: FALLBACK_AUTH_BASE }],
    [{ inShell: false, answer: 'https://x/api' }, { base: FALLBACK_AUTH_BASE }],
    [{ inShell: true, answer: 'https://cloud.example/api' }, { base: 'https://cloud.example/api/auth' }],
    [{ inShell: true, answer: 'https://cloud.example/api///' }, { base: 'https://cloud.example/api/auth' }],
    // Inside the program there is no fallback: nothing may go to another local server.
    [{ inShell: true, answer: '' }, { error: '服务器地址为空' }],
    [{ inShell: true, answer: '///' }, { error: '服务器地址为空' }],
    [{ inShell: true, answer: null }, { error: '服务器地址为空' }],
    [{ inShell: true, failure: '当前环境不支持该操作' }, { error: '当前环境不支持该操作' }],
    [{ inShell: true, failure: new Error('boom') }, { error: 'boom' }],
  ];
  for (const [input, want] of cases) assert.deepEqual(authBase(input), want, JSON.stringify(input));
  assert.equal(connectionFailText(new TypeError('Failed to fetch')), '无法连接服务器，请检查网络后重试（Failed to fetch）');
  assert.equal(connectionFailText('无法获取设备硬件信息'), '无法连接服务器，请检查网络后重试（无法获取设备硬件信息）');
});

test('device ids and request bodies', () => {
  assert.equal(deviceIdFrom('a'.repeat(200)), 'a'.repeat(128));
  assert.equal(deviceIdFrom('abc'), 'abc');
  assert.equal(deviceIdFrom(null), '');
  assert.equal(deviceIdFrom(undefined), '');
  assert.match(browserFingerprint(), /^web-fallback-[0-9a-z]{10}$/);
  assert.deepEqual(loginBody({ phone: '13800000000', password: 'p', code: '1002', deviceId: '' }),
    { phone: '13800000000', password: 'p', accountCode: '1002', plat: 'desktop', deviceId: '' });
  assert.deepEqual(finalStepBody({ tempToken: 't', password: 'secret1', fingerprint: 'f'.repeat(200) }),
    { tempToken: 't', password: 'secret1', deviceFingerprint: 'f'.repeat(200), plat: 'desktop', deviceId: 'f'.repeat(200) });
});

test('the remembered entry read back', () => {
  const cases = [
    ['{"phone":"13800000000","code":"1002","role":"member"}', { phone: '13800000000', code: '1002', role: 'member' }],
    ['{"phone":"13800000000","code":"1001","role":"admin"}', { phone: '13800000000', code: '1001', role: 'owner' }],
    ['{"phone":138,"code":null}', { phone: '', code: '', role: 'owner' }],
    ['not json', null], ['[]', null], ['null', null], [null, null],
  ];
  for (const [text, want] of cases) assert.deepEqual(readSavedEntry(text), want, String(text));
});

test('a form shows with the focus on its first empty field, a read-only one passed by', () => {
  const f = (id, value, editable = true) => ({ id, value, editable });
  const cases = [
    ['nothing remembered: the phone', [f('phone', ''), f('code', '1001', false), f('pw', '')], 'phone'],
    ['the owner remembered: the password', [f('phone', '138'), f('code', '1001', false), f('pw', '')], 'pw'],
    ['a member without a code: the code', [f('phone', '138'), f('code', ''), f('pw', 'x')], 'code'],
    ['everything filled: the last, where Enter logs in', [f('phone', '138'), f('code', '1001', false), f('pw', 'x')], 'pw'],
    ['an empty read-only field is no stop', [f('code', '', false), f('pw', 'x')], 'pw'],
    ['nothing to type in', [f('code', '1001', false)], null],
    ['no field', [], null],
  ];
  for (const [name, fields, want] of cases) assert.equal(firstEmptyField(fields), want, name);
});

test('Enter is the form\'s unless a button or a link has the focus', () => {
  const cases = [['INPUT', true], ['input', true], ['BODY', true], ['BUTTON', false], ['A', false], ['', true], [undefined, true]];
  for (const [tag, want] of cases) assert.equal(enterIsForms(tag), want, String(tag));
});
