// The log-in page against the program under Wine and the cloud stand-in, in Chromium, with every
// reply of the program held to the contract: a new phone registered with the captcha answer and
// SMS code from the test channel brings up the panel page and the session file; after a log-out
// the log-in page comes back filled from the program's own password store and logs in; a reset
// returns to 登录 and the new password works; the panel page cannot read the store; an update
// offered by the cloud shows its banner; no line of the program's output holds a password.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser } from './lib/browser.mjs';
import { startCloud } from './lib/cloud.mjs';
import { loginStarted, message } from './lib/login-page.mjs';
import { appDataFolder, freePort, openChecked, startProgram, waitFor } from './lib/program.mjs';
import { exposeModules, started } from './lib/float-page.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const shots = path.join(process.env.VEL_BUILD || path.join(root, 'build'), 'artifacts/pages');
const pageGone = (page) => page.isClosed() || page.url() === 'about:blank';
const authFile = () => path.join(appDataFolder(), 'auth.json');
const storeFile = () => path.join(appDataFolder(), 'saved-login.bin');

async function openLoginPage(t, browser, url) {
  const page = await openChecked(t, browser, url);
  await page.setViewportSize({ width: 360, height: 480 });
  await loginStarted(page);
  return page;
}

// Steps 1 and 2 of the three-step form with the cloud's test channel for the answers.
async function passSteps(page, cloud, phone, purpose) {
  await page.fill('#regPhone', phone);
  const token = await page.evaluate(() => __login.state.captchaToken);
  const { answer } = await cloud.request('GET', '/__test/captcha?token=' + encodeURIComponent(token));
  await page.fill('#captchaInput', String(answer));
  await page.click('#btnSendCode');
  await page.waitForSelector('#step2:not([hidden])');
  const sms = await cloud.request('GET', `/__test/sms?phone=${phone}&purpose=${purpose}`);
  await page.fill('#smsCode', sms.sms_code);
  await page.click('#btnVerify');
  await page.waitForSelector('#step3:not([hidden])');
}

test('register, log out, come back remembered, reset the password', async (t) => {
  const cloud = await startCloud();
  t.after(() => cloud.stop());
  const pagePort = await freePort();
  fs.rmSync(storeFile(), { force: true });
  const browser = await launchBrowser();
  t.after(() => browser.close());
  const program = startProgram({}, { cloud, pagePort });
  t.after(() => program.stop());
  const phone = '13800000231';

  await t.test('a new phone registers and the panel page appears', async (tt) => {
    const login = await openLoginPage(tt, browser, await program.pageUrl('login'));
    await login.click('#tabRegister');
    await login.waitForFunction(() => document.getElementById('btnCaptcha').textContent !== '加载中...');
    await page_shot(login, 'login-register-step1.png');
    await passSteps(login, cloud, phone, 'register');
    await login.fill('#newPassword', 'first-pass');
    await login.fill('#confirmPassword', 'first-pass');
    await login.click('#btnFinish');
    await waitFor(() => fs.existsSync(authFile()), 'the session file');
    await waitFor(() => pageGone(login), 'the log-in page to go with its window');
    const float = await openChecked(tt, browser, await program.pageUrl('float'));
    await started(float);
    const auth = await float.evaluate(() => window.__velmarinthShell.invoke('get_auth'));
    assert.equal(auth.loggedIn, true);
    assert.equal(JSON.parse(auth.user).phone, phone);
  });

  await t.test('the panel page cannot reach the password store, and logs out', async (tt) => {
    const float = await openChecked(tt, browser, await program.pageUrl('float'));
    await started(float);
    const refused = await float.evaluate(() => window.__velmarinthShell.invoke('cred_load', { phone: '13800000231', code: '1001', role: 'owner' })
      .then((v) => ({ ok: v }), (e) => ({ error: e })));
    assert.deepEqual(refused, { error: '该命令仅限登录窗口使用' });
    await float.evaluate(() => window.__velmarinthShell.invoke('logout'));
    await waitFor(() => !fs.existsSync(authFile()), 'the session file to go');
  });

  await t.test('a log-in remembers, and the next log-in page is filled from the program\'s store', async (tt) => {
    let login = await openLoginPage(tt, browser, await program.pageUrl('login', 1));
    await login.fill('#loginPhone', phone);
    await login.fill('#loginPassword', 'first-pass');
    assert.equal(await login.isChecked('#rememberMe'), true);
    await login.click('#btnLogin');
    await waitFor(() => fs.existsSync(authFile()) && fs.existsSync(storeFile()), 'the session and the stored password');
    const bytes = fs.readFileSync(storeFile());
    assert.ok(!bytes.includes(Buffer.from('first-pass', 'utf8')) && !bytes.includes(Buffer.from('first-pass', 'utf16le')));
    await waitFor(() => pageGone(login), 'the log-in page to go');
    // Every log-out unloads the panel window: each log-in builds a new one.
    const float = await openChecked(tt, browser, await program.pageUrl('float', 1));
    await started(float);
    await float.evaluate(() => window.__velmarinthShell.invoke('logout'));
    await waitFor(() => !fs.existsSync(authFile()), 'the log-out');
    assert.ok(fs.existsSync(storeFile()), 'a log-out keeps the remembered password');

    login = await openLoginPage(tt, browser, await program.pageUrl('login', 2));
    assert.deepEqual(await login.evaluate(() => ['loginPhone', 'loginCode', 'loginPassword'].map((id) => document.getElementById(id).value)),
      [phone, '1001', 'first-pass']);
    await page_shot(login, 'login-remembered-program.png');
    assert.deepEqual(JSON.parse(await login.evaluate(() => localStorage.getItem('vf_saved_login'))), { phone, code: '1001', role: 'owner' });
    await login.click('#btnLogin');
    await waitFor(() => fs.existsSync(authFile()), 'the remembered log-in');
    await waitFor(() => pageGone(login), 'the log-in page to go');
    const f2 = await openChecked(tt, browser, await program.pageUrl('float', 2));
    await started(f2);
    await f2.evaluate(() => window.__velmarinthShell.invoke('logout'));
    await waitFor(() => !fs.existsSync(authFile()), 'the log-out');
  });

  await t.test('a reset returns to 登录 and the new password works', async (tt) => {
    const login = await openLoginPage(tt, browser, await program.pageUrl('login', 3));
    await login.click('#forgotLink');
    await login.waitForFunction(() => document.getElementById('btnCaptcha').textContent !== '加载中...');
    await passSteps(login, cloud, phone, 'reset');
    await login.fill('#newPassword', 'second-pass');
    await login.fill('#confirmPassword', 'second-pass');
    await login.click('#btnFinish');
    await login.waitForFunction(() => document.getElementById('msg').textContent === '密码已重置，请用新密码登录');
    await login.waitForSelector('#loginForm:not([hidden])');
    // The old password is refused in the server's words; the remembered one is left as it was.
    await login.fill('#loginPassword', 'first-pass');
    await login.click('#btnLogin');
    await login.waitForFunction(() => document.getElementById('btnLogin').textContent === '登录' && !document.getElementById('msg').hidden
      && document.getElementById('msg').classList.contains('error'));
    const refused = await message(login);
    assert.equal(refused.kind, 'error');
    await page_shot(login, 'login-error.png');
    await login.fill('#loginPassword', 'second-pass');
    await login.click('#btnLogin');
    await waitFor(() => fs.existsSync(authFile()), 'the log-in with the new password');
  });

  await t.test('an update offered by the cloud shows its banner', async (tt) => {
    await cloud.request('POST', '/__test/app-version', { version: '1.0.9', notes: '新功能', page_url: 'https://dl.example/download' });
    const float = await openChecked(tt, browser, await program.pageUrl('float', 3));
    await started(float);
    await exposeModules(float);
    await float.waitForSelector('#updateBanner:not([hidden])');
    assert.equal(await float.textContent('#updateBanner .ub-title'), '发现新版本 v1.0.9');
    const seen = await cloud.request('GET', '/__test/requests?path=/app/version&method=GET');
    assert.ok(seen.some((r) => r.query.includes('current=1.0.7') && !Object.keys(r.headers).some((h) => h.toLowerCase() === 'authorization')),
      JSON.stringify(seen));
  });

  await t.test('no line the program wrote holds a password', () => {
    // Its log lines and the pages' lines all go to its output; each log-in left one there.
    const log = program.log();
    assert.ok(log.split('[auth] token 已保存').length - 1 >= 4, 'the log-ins are in the output');
    for (const password of ['first-pass', 'second-pass']) {
      const wide = [...password].join('\0');
      assert.ok(!log.includes(password) && !log.includes(wide), password + ' is in the output');
    }
  });
});

async function page_shot(page, name) {
  fs.mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: path.join(shots, name) });
}
