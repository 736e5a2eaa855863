// Opens the floating panel page from ui/ (the static server) in a fresh browser context, with the
// stand-in interface or as in a plain browser, and checks at the end of the test that no
// policy was violated, no script error was thrown and the contract was kept.
import assert from 'node:assert/strict';
import { installStandIn, watchPage } from './stand-in.mjs';

// Page storage to start from: set on the page's origin before the page itself loads.
async function seedStorage(page, server, storage) {
  await page.goto(server.url('__seed'));
  await page.evaluate((items) => {
    for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
  }, storage);
}

export async function openFloat(t, engine, server, options = {}) {
  const { standIn = true, window = 'float', scripts = {}, viewport = { width: 320, height: 460 }, storage = null,
    beforeLoad = null, contextOptions = {} } = options;
  const context = await engine.newContext({ viewport, ...contextOptions });
  context.setDefaultTimeout(15000);
  const page = await context.newPage();
  const seen = await watchPage(page);
  // The page's cloud is the static server itself unless the test names one: a logged-in page
  // then syncs against an address its policy allows, and fails.
  const shell = standIn ? await installStandIn(page, { window, scripts: { api_base: () => server.origin + '/api', ...scripts } }) : null;
  t.after(async () => {
    await context.close();
    assert.deepEqual(seen.violations, [], 'no content security policy violation');
    assert.deepEqual(seen.errors, [], 'no script error');
    if (shell) shell.assertClean();
  });
  if (storage) await seedStorage(page, server, storage);
  if (beforeLoad) await beforeLoad(page);
  await page.goto(server.url('float.html'));
  await started(page);
  await exposeModules(page);
  return { page, shell, seen, context };
}

// Waits for the page's start-up to finish.
export function started(page) {
  return page.evaluate(() => import(new URL('views/float-page.js', document.baseURI).href).then((m) => m.started));
}

const MODULES = {
  page: 'views/float-page.js', store: 'views/library-store.js', confirm: 'views/confirm.js', menu: 'views/ctx-menu.js',
  picker: 'views/select-picker.js', toast: 'views/toast.js', shell: 'views/shell.js',
  cloud: 'views/cloud.js', main: 'views/main-view.js', session: 'views/session.js',
  editing: 'views/editing.js', manager: 'views/manager.js', emoji: 'views/emoji-picker.js', transfer: 'views/transfer.js',
  ai: 'views/ai-toolbox.js', account: 'views/account.js', update: 'views/update.js',
};

// Puts the page's own modules (the very instances the page runs) under `window.__ui`, for tests
// to drive: `page.evaluate(() => __ui.confirm.showConfirm('…'))`.
export function exposeModules(page) {
  return page.evaluate(async (files) => {
    const ui = {};
    for (const [k, f] of Object.entries(files)) ui[k] = await import(new URL(f, document.baseURI).href);
    window.__ui = ui;
  }, MODULES);
}

// The page at 380 × 680 signed in to the cloud stand-in of `pages` as `acc` (its faults cleared
// first), with `options` as openFloat takes them.
export async function openSignedIn(t, pages, acc, options = {}) {
  const { cloud } = pages;
  await cloud.request('DELETE', '/__test/faults');
  return openFloat(t, pages.engine, pages.server, {
    viewport: { width: 380, height: 680 },
    ...options,
    scripts: {
      api_base: () => cloud.base,
      get_auth: () => ({ loggedIn: true, token: acc.token, user: JSON.stringify(acc.user) }),
      ...(options.scripts || {}),
    },
  });
}

// The same once its first sync has ended, with the stand-in's request log and the toast emptied.
export async function openSynced(t, pages, acc, options = {}) {
  const opened = await openSignedIn(t, pages, acc, options);
  await opened.page.waitForFunction(() => __ui.cloud.sync.baseline !== null && !__ui.cloud.sync.busy);
  await pages.cloud.request('DELETE', '/__test/requests');
  await opened.page.evaluate(() => __ui.toast.showToast(''));
  return opened;
}

// Whether the stand-in's logged request came from the page: the page's carry an Origin, the
// test's own do not.
export const fromPage = (r) => Object.keys(r.headers || {}).some((k) => k.toLowerCase() === 'origin');
