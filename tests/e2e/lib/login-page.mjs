// Opens the log-in page from ui/ (the static server) in a fresh browser context with the stand-in
// interface as window "login", records every request the page makes to the account endpoints,
// and checks at the end of the test that no policy was violated, no script error was thrown and
// the contract was kept.
import assert from 'node:assert/strict';
import { installStandIn, watchPage } from './stand-in.mjs';

export const LOGIN_VIEWPORT = { width: 360, height: 480 };

// What a plain fingerprint command gives.
export const FINGERPRINT = 'f'.repeat(64);

export async function openLogin(t, engine, server, options = {}) {
  const { scripts = {}, storage = null, apiBase = server.origin + '/api', standIn = true, beforeLoad = null } = options;
  const context = await engine.newContext({ viewport: LOGIN_VIEWPORT });
  context.setDefaultTimeout(15000);
  const page = await context.newPage();
  const seen = await watchPage(page);
  const requests = [];
  page.on('request', (r) => {
    if (/\/auth\//.test(new URL(r.url()).pathname)) {
      requests.push({ method: r.method(), url: r.url(), path: new URL(r.url()).pathname, body: r.postData(), headers: r.headers(), at: Date.now() });
    }
  });
  const shell = standIn
    ? await installStandIn(page, {
      window: 'login',
      scripts: {
        api_base: () => apiBase,
        login_boot_message: () => null,
        get_device_fingerprint: () => FINGERPRINT,
        cred_load: () => null,
        ...scripts,
      },
    })
    : null;
  t.after(async () => {
    await context.close();
    assert.deepEqual(seen.violations, [], 'no content security policy violation');
    assert.deepEqual(seen.errors, [], 'no script error');
    if (shell) shell.assertClean();
  });
  if (storage) {
    await page.goto(server.url('__seed'));
    await page.evaluate((items) => { for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v); }, storage);
  }
  if (beforeLoad) await beforeLoad(page);
  await page.goto(server.url('login.html'));
  await loginStarted(page);
  return { page, shell, seen, context, requests, reload: async () => { await page.reload(); await loginStarted(page); } };
}

// Waits for the page's opening to finish and puts its module under `window.__login`.
export function loginStarted(page) {
  return page.evaluate(async () => {
    const m = await import(new URL('views/login-page.js', document.baseURI).href);
    await m.started;
    window.__login = m;
  });
}

// The text of the message box, or null when it is hidden.
export function message(page) {
  return page.evaluate(() => {
    const box = document.getElementById('msg');
    return box.hidden ? null : { text: box.textContent, kind: box.classList.contains('success') ? 'success' : 'error' };
  });
}

// Answers the account endpoints under `base` from `answers` (path after /auth → function of the
// request body and all the request's headers, cookies included, giving { status, json } or a raw
// { status, body }, with `headers` of its own when it needs them); a missing one answers 404.
export async function fakeAuth(page, answers) {
  await page.route('**/api/auth/**', async (route) => {
    const req = route.request();
    const sub = new URL(req.url()).pathname.replace(/^.*\/api\/auth/, '');
    const fn = answers[sub];
    let body = null;
    try { body = req.postData() ? JSON.parse(req.postData()) : null; } catch { body = null; }
    const a = fn ? await fn(body, await req.allHeaders()) : { status: 404, json: { code: 40400, message: 'no such path' } };
    await route.fulfill({
      status: a.status ?? 200,
      headers: a.headers,
      contentType: a.body !== undefined ? 'text/html' : 'application/json',
      body: a.body !== undefined ? a.body : JSON.stringify(a.json),
    });
  });
}

export const ok = (data = null) => ({ status: 200, json: { code: 0, message: 'ok', data } });
