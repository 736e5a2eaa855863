// The log-in page in Chromium with the stand-in interface and a faked account server: refusals
// that send nothing, the exact log-in body and the hand-over, nothing sent before the program
// names the server, cookies with the captcha and the SMS request alone, server failures in their
// own words, one request per Enter while one runs, no request without the program's server
// address (a listener on the development port sees nothing), the device id that never stops a
// log-in or registration, the remembered log-in and its password kept out of page storage, the
// forms' roles, tabs and steps.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { FINGERPRINT, fakeAuth, message, ok, openLogin } from './lib/login-page.mjs';
import { startPages, shotsFolder, watchDevServer } from './lib/page-suite.mjs';
import { waitFor } from './lib/program.mjs';
import { reject } from './lib/stand-in.mjs';
import { startStaticServer } from './lib/static-server.mjs';

const shots = shotsFolder();

let engine;
let server;
let pages;
before(async () => ({ engine, server } = pages = await startPages()));
after(() => pages.close());

const USER = { id: 7, phone: '13800000000', name: '小李', role: 'owner', account_code: '1001' };
const captcha = () => ok({ question: '3 + 4 = ?', token: 'cap-1' });
const loginOk = () => ok({ token: 'tok-1', user: USER });
const CRED_KEY = 'vf_saved_login';

async function fill(page, values) {
  for (const [id, v] of Object.entries(values)) await page.fill('#' + id, v);
}

// The owner's log-in, answered.
async function logIn(page) {
  await fill(page, { loginPhone: '13800000000', loginPassword: 'secret' });
  await page.click('#btnLogin');
  await page.waitForFunction(() => document.getElementById('msg').textContent === '登录成功');
}

// A registration through its three steps, from the 注册 tab to its success.
async function register(page) {
  await page.click('#tabRegister');
  await page.waitForFunction(() => document.getElementById('btnCaptcha').textContent !== '加载中...');
  await fill(page, { regPhone: '13800000001', captchaInput: '7' });
  await page.click('#btnSendCode');
  await page.waitForSelector('#step2:not([hidden])');
  await fill(page, { smsCode: '123456' });
  await page.click('#btnVerify');
  await page.waitForSelector('#step3:not([hidden])');
  await fill(page, { newPassword: 'secret1', confirmPassword: 'secret1' });
  await page.click('#btnFinish');
  await page.waitForFunction(() => document.getElementById('msg').textContent === '注册成功！正在登录...');
}

const storedEntry = (page) => page.evaluate((k) => localStorage.getItem(k), CRED_KEY);
const posts = (requests, p) => requests.filter((r) => r.method === 'POST' && r.path.endsWith(p));

test('a form that fails its checks sends nothing and says why', async (t) => {
  const { page, requests, shell } = await openLogin(t, engine, server, { beforeLoad: (p) => fakeAuth(p, { '/captcha': captcha, '/login': loginOk }) });
  const cases = [
    [{ role: 'member', loginCode: '123', loginPhone: '13800000000', loginPassword: 'x' }, '请输入主账号分配给你的工号（如 1002）'],
    [{ role: 'member', loginCode: '12a4', loginPhone: '13800000000', loginPassword: 'x' }, '请输入主账号分配给你的工号（如 1002）'],
    [{ role: 'owner', loginPhone: '12800000000', loginPassword: 'x' }, '请输入有效的手机号'],
    [{ role: 'owner', loginPhone: '1380000000', loginPassword: 'x' }, '请输入有效的手机号'],
    [{ role: 'owner', loginPhone: '13800000000', loginPassword: '' }, '请输入密码'],
  ];
  for (const [{ role, ...values }, want] of cases) {
    await page.click(role === 'member' ? '#roleMember' : '#roleOwner');
    await fill(page, values);
    await page.click('#btnLogin');
    assert.deepEqual(await message(page), { text: want, kind: 'error' }, JSON.stringify(values));
  }
  assert.deepEqual(posts(requests, '/login'), []);
  assert.deepEqual(shell.callsOf('get_device_fingerprint'), []);
});

test('a log-in sends exactly its body, remembers the entry and hands the user over as JSON text', async (t) => {
  // The program takes its time to name the server: the page waits for the answer.
  let baseAnsweredAt = null;
  const { page, requests, shell } = await openLogin(t, engine, server, {
    beforeLoad: (p) => fakeAuth(p, { '/captcha': captcha, '/login': loginOk }),
    scripts: {
      get_device_fingerprint: () => 'd'.repeat(200),
      api_base: async () => {
        await new Promise((r) => setTimeout(r, 200));
        baseAnsweredAt = Date.now();
        return server.origin + '/api';
      },
    },
  });
  // The base is asked once, and nothing is asked of the server before its answer.
  assert.equal(shell.callsOf('api_base').length, 1);
  assert.deepEqual(requests.map((r) => r.path), ['/api/auth/captcha']);
  assert.ok(baseAnsweredAt !== null && requests[0].at >= baseAnsweredAt,
    `the captcha went out at ${requests[0].at}, the base was known at ${baseAnsweredAt}`);
  await page.click('#roleMember');
  await fill(page, { loginPhone: '13800000000', loginCode: ' 1002 ', loginPassword: ' pass word ' });
  await page.click('#btnLogin');
  await page.waitForFunction(() => document.getElementById('btnLogin').textContent === '登录');
  assert.deepEqual(await message(page), { text: '登录成功', kind: 'success' });
  const [sent] = posts(requests, '/login');
  assert.deepEqual(JSON.parse(sent.body), {
    phone: '13800000000', password: ' pass word ', accountCode: '1002', plat: 'desktop', deviceId: 'd'.repeat(128),
  });
  assert.equal(sent.headers['content-type'], 'application/json');
  assert.equal(sent.headers.authorization, undefined);
  const [handed] = shell.callsOf('login_success');
  assert.deepEqual(handed.args, { token: 'tok-1', user: JSON.stringify(USER) });
  // The entry is exactly the three members; the password goes to the program alone.
  assert.deepEqual(JSON.parse(await storedEntry(page)), { phone: '13800000000', code: '1002', role: 'member' });
  assert.deepEqual(shell.callsOf('cred_save').map((c) => c.args), [{ phone: '13800000000', code: '1002', role: 'member', password: ' pass word ' }]);
  const everything = await page.evaluate(() => JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage }) + document.cookie);
  assert.ok(!everything.includes('pass word'), everything);
  assert.equal(await page.textContent('#btnLogin'), '登录');
  assert.equal(await page.isDisabled('#btnLogin'), false);
});

test('cookies go with the captcha and the SMS request only', async (t) => {
  // The captcha's answer ties it to a cookie; the code request needs it back, nothing else may carry it.
  const cookies = {};
  const seen = (sub, reply) => (_body, headers) => {
    (cookies[sub] = cookies[sub] || []).push(headers.cookie ?? null);
    return reply();
  };
  const { page } = await openLogin(t, engine, server, {
    beforeLoad: (p) => fakeAuth(p, {
      '/captcha': seen('/captcha', () => ({ ...captcha(), headers: { 'set-cookie': 'captcha_sid=s1; Path=/' } })),
      '/login': seen('/login', loginOk),
      '/send-code': seen('/send-code', () => ok()),
      '/verify-code': seen('/verify-code', () => ok({ tempToken: 'temp' })),
      '/complete-register': seen('/complete-register', () => ok({ token: 'tok-new', user: USER })),
    }),
  });
  await logIn(page);
  await register(page);
  assert.deepEqual(cookies, {
    '/captcha': [null, 'captcha_sid=s1'],
    '/login': [null],
    '/send-code': ['captcha_sid=s1'],
    '/verify-code': [null],
    '/complete-register': [null],
  });
});

test('server answers: code 200 counts as success, others show their message only', async (t) => {
  let answer = null;
  const { page, shell } = await openLogin(t, engine, server, {
    storage: { [CRED_KEY]: JSON.stringify({ phone: '13900000000', code: '1001', role: 'owner' }) },
    beforeLoad: (p) => fakeAuth(p, { '/captcha': captcha, '/login': () => answer }),
  });
  const cases = [
    [{ status: 401, json: { code: 40101, message: '该账号已在另一台设备登录<b>x</b>' } }, '该账号已在另一台设备登录<b>x</b>', false],
    [{ status: 400, json: { code: 40001 } }, '登录失败', false],
    [{ status: 502, body: '<html>bad gateway</html>' }, null, false],
    [{ status: 200, json: { code: 200, data: { token: 'tok-200', user: USER } } }, '登录成功', true],
  ];
  for (const [a, want, success] of cases) {
    answer = a;
    await fill(page, { loginPhone: '13800000000', loginPassword: 'secret' });
    await page.click('#btnLogin');
    await page.waitForFunction(() => document.getElementById('btnLogin').textContent === '登录' && !document.getElementById('msg').hidden);
    const m = await message(page);
    if (want === null) assert.match(m.text, /^无法连接服务器，请检查网络后重试（.+）$/);
    else assert.equal(m.text, want);
    assert.equal(m.kind, success ? 'success' : 'error');
    // Markup in a server's message stays text.
    assert.equal(await page.locator('#msg b').count(), 0);
    assert.equal(shell.callsOf('login_success').length, success ? 1 : 0, JSON.stringify(a));
    if (!success) {
      // A failed log-in changes neither the entry nor the stored password.
      assert.deepEqual(JSON.parse(await storedEntry(page)), { phone: '13900000000', code: '1001', role: 'owner' });
      assert.deepEqual(shell.callsOf('cred_save').concat(shell.callsOf('cred_clear')), []);
    }
  }
});

test('a refused hand-over is a failed log-in, not a lost connection', async (t) => {
  const { page } = await openLogin(t, engine, server, {
    beforeLoad: (p) => fakeAuth(p, { '/captcha': captcha, '/login': () => ok({ token: '  ', user: USER }) }),
    scripts: { login_success: () => reject('token 为空') },
  });
  await fill(page, { loginPhone: '13800000000', loginPassword: 'secret' });
  await page.click('#btnLogin');
  await page.waitForFunction(() => document.getElementById('msg').textContent.startsWith('登录失败'));
  assert.deepEqual(await message(page), { text: '登录失败：token 为空', kind: 'error' });
});

test('Enter while a request runs, or before the next step shows, sends no second one, at every step', async (t) => {
  let release;
  const gate = () => new Promise((r) => { release = r; });
  let pending = null;
  const slow = (reply) => async () => { pending = gate(); await pending; return reply(); };
  const { page, requests, shell } = await openLogin(t, engine, server, {
    beforeLoad: (p) => fakeAuth(p, {
      '/captcha': captcha,
      '/login': slow(() => ok({ token: 't', user: USER })),
      '/send-code': slow(() => ok()),
      '/verify-code': slow(() => ok({ tempToken: 'temp' })),
      '/complete-register': slow(() => ok({ token: 't2', user: USER })),
    }),
  });
  const twice = async (endpoint) => {
    pending = null;
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    // Both presses are in while the first request waits for its answer.
    await waitFor(() => pending !== null, endpoint + ' on its way');
    release();
    await new Promise((r) => setTimeout(r, 300));
    // Answered: the next step shows a second later; Enter meanwhile is the same step again.
    if (endpoint !== '/login' && endpoint !== '/complete-register') await page.keyboard.press('Enter');
    await new Promise((r) => setTimeout(r, 100));
    assert.equal(posts(requests, endpoint).length, 1, endpoint);
  };
  await fill(page, { loginPhone: '13800000000', loginPassword: 'secret' });
  await page.focus('#loginPassword');
  await twice('/login');
  assert.equal(shell.callsOf('login_success').length, 1);

  await page.click('#tabRegister');
  await fill(page, { regPhone: '13800000001', captchaInput: '7' });
  await twice('/send-code');
  await page.waitForSelector('#step2:not([hidden])');
  await fill(page, { smsCode: '123456' });
  await twice('/verify-code');
  await page.waitForSelector('#step3:not([hidden])');
  await fill(page, { newPassword: 'secret1', confirmPassword: 'secret1' });
  await twice('/complete-register');
  assert.equal(shell.callsOf('login_success').length, 2);
});

test('inside the program, no server address means no request anywhere', async (t) => {
  const { seen, site } = await watchDevServer(t);
  const cases = [
    ['an empty address', () => '', '服务器地址为空'],
    ['a failing command', null, '读取服务器地址失败'],
  ];
  // The program's api_base never fails; a shell whose call does is put in the stand-in's place.
  const failingShell = (p) => p.addInitScript(() => {
    window.__velmarinthShell = {
      invoke: (name) => (name === 'api_base' ? Promise.reject('读取服务器地址失败') : Promise.resolve(null)),
      listen: () => Promise.resolve(() => {}),
    };
  });
  for (const [what, script, reason] of cases) {
    await t.test(what, async (tt) => {
      const { page, requests } = await openLogin(tt, engine, site, script
        ? { scripts: { api_base: script } }
        : { standIn: false, beforeLoad: failingShell });
      assert.equal(await page.textContent('#btnCaptcha'), '加载失败');
      await fill(page, { loginPhone: '13800000000', loginPassword: 'secret' });
      await page.click('#btnLogin');
      await page.waitForFunction(() => document.getElementById('btnLogin').textContent === '登录' && !document.getElementById('msg').hidden);
      assert.deepEqual(await message(page), { text: '无法连接服务器，请检查网络后重试（' + reason + '）', kind: 'error' });
      assert.deepEqual(requests, []);
    });
  }
  assert.deepEqual(seen, [], 'the loopback development server saw nothing');
});

test('a machine without a fingerprint still logs in and registers, with an empty device id', async (t) => {
  const { page, requests, shell } = await openLogin(t, engine, server, {
    beforeLoad: (p) => fakeAuth(p, {
      '/captcha': captcha, '/login': loginOk, '/send-code': () => ok(), '/verify-code': () => ok({ tempToken: 'temp-9' }),
      '/complete-register': () => ok({ token: 'tok-new', user: USER }),
    }),
    scripts: { get_device_fingerprint: () => reject('无法获取设备硬件信息') },
  });
  await logIn(page);
  assert.equal(JSON.parse(posts(requests, '/login')[0].body).deviceId, '');
  await register(page);
  assert.deepEqual(JSON.parse(posts(requests, '/complete-register')[0].body),
    { tempToken: 'temp-9', password: 'secret1', deviceFingerprint: '', plat: 'desktop', deviceId: '' });
  assert.equal(shell.callsOf('login_success').at(-1).args.token, 'tok-new');
  // Registration remembers nothing.
  assert.equal(shell.callsOf('cred_save').length, 1);
});

test('the remembered log-in: prefilled after a reload, forgotten when unticked', async (t) => {
  const store = new Map();
  const key = (a) => [a.phone, a.code, a.role].join('|');
  const { page, shell, reload } = await openLogin(t, engine, server, {
    beforeLoad: (p) => fakeAuth(p, { '/captcha': captcha, '/login': loginOk }),
    scripts: {
      cred_save: (a) => { store.clear(); store.set(key(a), a.password); return null; },
      cred_load: (a) => store.get(key(a)) ?? null,
      cred_clear: () => { store.clear(); return null; },
    },
  });
  assert.equal(await page.isChecked('#rememberMe'), true);
  await page.click('#roleMember');
  await fill(page, { loginPhone: '13800000000', loginCode: '1003', loginPassword: 'remember-me' });
  await page.click('#btnLogin');
  await page.waitForFunction(() => document.getElementById('msg').textContent === '登录成功');

  await reload();
  assert.deepEqual(await page.evaluate(() => ['loginPhone', 'loginCode', 'loginPassword'].map((id) => document.getElementById(id).value)),
    ['13800000000', '1003', 'remember-me']);
  assert.equal(await page.evaluate(() => document.getElementById('loginCode').readOnly), false);
  assert.equal(await page.textContent('#codeHint'), '请输入主账号分配给你的工号');
  assert.deepEqual(shell.callsOf('cred_load').at(-1).args, { phone: '13800000000', code: '1003', role: 'member' });
  await page.screenshot({ path: path.join(shots, 'login-remembered.png') });

  await page.uncheck('#rememberMe');
  await page.click('#btnLogin');
  await page.waitForFunction(() => document.getElementById('msg').textContent === '登录成功');
  assert.equal(await storedEntry(page), null);
  assert.equal(shell.callsOf('cred_clear').length, 1);
  assert.equal(store.size, 0);

  await reload();
  assert.equal(await page.inputValue('#loginPhone'), '');
  assert.equal(await page.inputValue('#loginCode'), '1001');
});

test('roles, tabs, the forgotten-password flow and the steps', async (t) => {
  const { page, requests } = await openLogin(t, engine, server, {
    beforeLoad: (p) => fakeAuth(p, {
      '/captcha': () => ok({ question: '<i>9 - 2</i> = ?', token: 'cap' }),
      '/send-code': () => ok(), '/verify-code': () => ok({ tempToken: 'temp' }), '/reset-password': () => ok(),
    }),
  });
  const code = () => page.evaluate(() => { const c = document.getElementById('loginCode'); return [c.value, c.readOnly, c.title]; });
  const tooltip = '主账号工号固定为 1001，切换到子账号登录后可填写';
  assert.deepEqual(await code(), ['1001', true, tooltip]);
  await page.click('#roleMember');
  assert.deepEqual(await code(), ['', false, tooltip]);
  await page.fill('#loginCode', '1005');
  await page.click('#roleOwner');
  assert.deepEqual(await code(), ['1001', true, tooltip]);
  assert.equal(await page.textContent('#codeHint'), '主账号工号固定 1001');

  // The captcha question is shown as text.
  assert.equal(await page.textContent('#btnCaptcha'), '<i>9 - 2</i> = ?');

  await page.click('#forgotLink');
  assert.deepEqual(await message(page), { text: '输入注册时的手机号，验证后可设置新密码', kind: 'success' });
  assert.equal(await page.textContent('#tabRegister'), '重置密码');
  assert.equal(await page.textContent('#btnFinish'), '重置密码');
  await fill(page, { regPhone: '13800000000', captchaInput: '7' });
  await page.click('#btnSendCode');
  await page.waitForSelector('#step2:not([hidden])');
  assert.equal(await page.textContent('#smsHint'), '验证码已发送至 13800000000');
  // The code goes to the number it was sent to, whatever the field says now.
  await page.evaluate(() => { document.getElementById('regPhone').value = '13900000000'; });
  await fill(page, { smsCode: '654321' });
  await page.click('#btnVerify');
  await page.waitForSelector('#step3:not([hidden])');
  assert.deepEqual(JSON.parse(posts(requests, '/verify-code')[0].body), { phone: '13800000000', code: '654321', purpose: 'reset' });
  assert.equal(JSON.parse(posts(requests, '/send-code')[0].body).purpose, 'reset');
  assert.deepEqual(await page.evaluate(() => [1, 2, 3].map((i) => document.getElementById('bar' + i).classList.contains('on'))), [true, true, true]);
  await page.click('#back2');
  assert.equal(await page.isVisible('#step2'), true);
  assert.equal(await page.inputValue('#smsCode'), '654321');
  await page.click('#btnVerify');
  await page.waitForSelector('#step3:not([hidden])');

  for (const [pw, confirm, want] of [['12345', '12345', '密码长度需在 6-72 之间'], ['123456', '123457', '两次密码输入不一致']]) {
    await fill(page, { newPassword: pw, confirmPassword: confirm });
    await page.click('#btnFinish');
    assert.deepEqual(await message(page), { text: want, kind: 'error' });
  }
  assert.equal(posts(requests, '/reset-password').length, 0);
  await fill(page, { newPassword: 'x'.repeat(72), confirmPassword: 'x'.repeat(72) });
  await page.click('#btnFinish');
  await page.waitForFunction(() => document.getElementById('msg').textContent === '密码已重置，请用新密码登录');
  assert.equal(await page.textContent('#btnFinish'), '完成注册');
  assert.equal(await page.textContent('#tabRegister'), '注册');
  await page.waitForSelector('#loginForm:not([hidden])');
  const reset = JSON.parse(posts(requests, '/reset-password')[0].body);
  assert.deepEqual(reset, { tempToken: 'temp', password: 'x'.repeat(72), deviceFingerprint: FINGERPRINT, plat: 'desktop', deviceId: FINGERPRINT });

  // From the reset flow to the 注册 tab: registration again, at step 1, with a new captcha.
  await page.click('#forgotLink');
  const captchas = requests.filter((r) => r.path.endsWith('/captcha')).length;
  await page.click('#tabRegister');
  assert.equal(await page.textContent('#tabRegister'), '注册');
  assert.equal(await page.isVisible('#step1'), true);
  await page.waitForFunction(() => document.getElementById('btnCaptcha').textContent !== '加载中...');
  assert.ok(requests.filter((r) => r.path.endsWith('/captcha')).length > captchas);
  assert.equal(await page.evaluate(() => document.title), '登录 · Tessavine');
});

const focused = (page) => page.evaluate(() => document.activeElement?.id || null);

test('keys: the first empty field takes the typing, Tab passes the fixed code, Enter on a button is that button', async (t) => {
  // What is remembered decides where the typing lands as the page opens.
  const openings = [
    ['nothing remembered', null, null, 'loginPhone'],
    ['an owner with the password', { phone: '13800000000', code: '1001', role: 'owner' }, 'pw', 'loginPassword'],
    ['an owner without it', { phone: '13800000000', code: '1001', role: 'owner' }, null, 'loginPassword'],
    ['a member without it', { phone: '13800000000', code: '1003', role: 'member' }, null, 'loginPassword'],
    ['a member with no phone kept', { phone: '', code: '1003', role: 'member' }, null, 'loginPhone'],
  ];
  for (const [name, entry, password, want] of openings) {
    const { page } = await openLogin(t, engine, server, {
      beforeLoad: (p) => fakeAuth(p, { '/captcha': captcha }),
      storage: entry ? { [CRED_KEY]: JSON.stringify(entry) } : null,
      scripts: { cred_load: () => password },
    });
    assert.equal(await focused(page), want, name);
    const before = await page.inputValue('#' + want);
    await page.keyboard.type('13');
    assert.equal(await page.inputValue('#' + want), before + '13', name + ': the keys land there');
  }

  const { page, requests } = await openLogin(t, engine, server, {
    beforeLoad: (p) => fakeAuth(p, { '/captcha': captcha, '/send-code': () => ok(), '/verify-code': () => ok({ tempToken: 'temp' }) }),
  });
  // The owner's fixed code is no stop; the member's is.
  const tabs = [
    ['#roleOwner', 'Tab', 'loginPassword'],
    ['#roleOwner', 'Shift+Tab', 'loginPhone'],
    ['#roleMember', 'Tab', 'loginCode'],
  ];
  for (const [role, key, want] of tabs) {
    await page.click(role);
    await page.focus(key === 'Tab' ? '#loginPhone' : '#loginPassword');
    await page.keyboard.press(key);
    assert.equal(await focused(page), want, role + ' ' + key);
  }
  await page.click('#roleOwner');

  // Enter on a tab or a link is that tab or link, never the log-in; every step opens on its field.
  await page.focus('#tabRegister');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#registerForm:not([hidden])');
  assert.equal(await focused(page), 'regPhone');
  assert.deepEqual(posts(requests, '/login'), []);
  await page.keyboard.type('13800000001');
  await page.keyboard.press('Tab');
  assert.equal(await focused(page), 'captchaInput');
  await page.keyboard.type('7');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#step2:not([hidden])');
  assert.equal(await focused(page), 'smsCode');
  await page.keyboard.type('123456');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#step3:not([hidden])');
  assert.equal(await focused(page), 'newPassword');
  await page.focus('#back2');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#step2:not([hidden])');
  assert.equal(await focused(page), 'smsCode', 'a filled step puts the focus on its last field');
  assert.equal(posts(requests, '/verify-code').length, 1);
  await page.focus('#tabLogin');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#loginForm:not([hidden])');
  assert.equal(await focused(page), 'loginPhone');
  await page.focus('#forgotLink');
  await page.keyboard.press('Enter');
  assert.equal(await page.textContent('#tabRegister'), '重置密码');
  // The phone typed before is kept; the new captcha's answer is what is missing.
  assert.equal(await focused(page), 'captchaInput');
  assert.deepEqual(posts(requests, '/login'), []);
});

test('a boot message left for the page is shown as an error', async (t) => {
  const { page } = await openLogin(t, engine, server, {
    beforeLoad: (p) => fakeAuth(p, { '/captcha': captcha }),
    scripts: { login_boot_message: () => '该账号已在另一台设备登录，请重新登录' },
  });
  assert.deepEqual(await message(page), { text: '该账号已在另一台设备登录，请重新登录', kind: 'error' });
});

test('against the cloud stand-in: a real log-in, a displaced answer and a registration', async (t) => {
  const { startCloud } = await import('./lib/cloud.mjs');
  const cloud = await startCloud();
  t.after(() => cloud.stop());
  const site = await startStaticServer({ port: 0, cloudOrigin: cloud.origin });
  t.after(() => site.close());
  await cloud.request('POST', '/__test/accounts', { phone: '13800000321', password: 'cloud-pass', name: '小周' });
  const { page, shell } = await openLogin(t, engine, site, { apiBase: cloud.base + '/' });
  assert.match(await page.textContent('#btnCaptcha'), /=/);

  await cloud.request('POST', '/__test/fault', { path: '/auth/login', status: 401, json: { code: 40101, message: '该账号已在另一台设备登录，请重新登录' }, times: 1 });
  await fill(page, { loginPhone: '13800000321', loginPassword: 'cloud-pass' });
  await page.click('#btnLogin');
  await page.waitForFunction(() => document.getElementById('btnLogin').textContent === '登录' && !document.getElementById('msg').hidden);
  assert.deepEqual(await message(page), { text: '该账号已在另一台设备登录，请重新登录', kind: 'error' });
  assert.deepEqual(shell.callsOf('login_success').concat(shell.callsOf('cred_save')), []);

  await page.click('#btnLogin');
  await page.waitForFunction(() => document.getElementById('msg').textContent === '登录成功');
  const [sent] = await cloud.request('GET', '/__test/requests?path=/auth/login&method=POST').then((l) => l.slice(-1));
  assert.deepEqual(JSON.parse(sent.body), { phone: '13800000321', password: 'cloud-pass', accountCode: '1001', plat: 'desktop', deviceId: FINGERPRINT });
  const user = JSON.parse(shell.callsOf('login_success')[0].args.user);
  assert.equal(user.phone, '13800000321');

  // Registration with the captcha answer and the SMS code from the test channel.
  await page.click('#tabRegister');
  await page.waitForFunction(() => /=/.test(document.getElementById('btnCaptcha').textContent));
  await fill(page, { regPhone: '13800000322' });
  const { answer } = await cloud.request('GET', '/__test/captcha?token=' + encodeURIComponent(await page.evaluate(() => __login.state.captchaToken)));
  await fill(page, { captchaInput: String(answer) });
  await page.click('#btnSendCode');
  await page.waitForSelector('#step2:not([hidden])');
  const sms = await cloud.request('GET', '/__test/sms?phone=13800000322&purpose=register');
  await fill(page, { smsCode: sms.sms_code });
  await page.click('#btnVerify');
  await page.waitForSelector('#step3:not([hidden])');
  await fill(page, { newPassword: 'new-account', confirmPassword: 'new-account' });
  await page.click('#btnFinish');
  await page.waitForFunction(() => document.getElementById('msg').textContent === '注册成功！正在登录...');
  assert.equal(JSON.parse(shell.callsOf('login_success')[1].args.user).phone, '13800000322');
});
