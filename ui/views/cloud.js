// The page's client of the cloud server (`cloud`): its base address and token from the program,
// the request wrapper of every write, the library reads, the forced return to the log-in
// window, and the sync runner wired to the library store. The rules for reading answers live
// in lib/cloud-rules.js, the sync's in lib/sync.js; this file only sends and hands over.
import {
  DEV_API_BASE, TEXT, categoriesAnswer, foretoldPages, namedBase, replyPageAnswer, versionAnswer, wantsNextPage, wholeLibrary,
  writeAnswer,
} from '../lib/cloud-rules.js';
import { DEFAULT_GROUPS } from '../lib/library.js';
import { fingerprint } from '../lib/fingerprint.js';
import { versionCheckAnswer } from '../lib/update.js';
import { createSync, errorText, mirrorLibrary } from '../lib/sync.js';
import { endSession, store } from './library-store.js';
import { inShell, invoke } from './shell.js';
import { showToast } from './toast.js';

// What the rest of the page does when a sync changed the library (the main view and the
// management tree register their redraws here).
export const syncHooks = { render: () => {} };

function failure(text, extra = {}) {
  const e = new Error(text);
  Object.assign(e, extra);
  return e;
}

let reloginFired = false;

// Only the first call per page load acts; a failure of the command is ignored.
export function forceRelogin(msg) {
  if (reloginFired) return Promise.resolve();
  reloginFired = true;
  return endSession('force_relogin', { msg: msg || TEXT.expired }).catch(() => {});
}

const bearer = () => ({ Authorization: 'Bearer ' + cloud.token });

// Inside the shell requests go only to a server the program named; until it names one, the
// reason why not. The development base is for a plain browser alone.
let baseNamed = false;
let baseError = TEXT.emptyBase;

// The address of one request; inside the shell without a named server it throws, before
// anything is sent, as a request that cannot connect does.
function url(path) {
  if (inShell() && !baseNamed) throw failure(baseError);
  return cloud.base + path;
}

async function send(address, init) {
  const r = await fetch(address, init);
  return { status: r.status, text: await r.text() };
}

async function req(method, path, body, { needId = false } = {}) {
  if (!cloud.token) throw failure(TEXT.notLoggedIn);
  const init = { method, headers: { 'Content-Type': 'application/json', ...bearer() } };
  if (body !== undefined) init.body = JSON.stringify(body);
  const { status, text } = await send(url(path), init);
  const a = writeAnswer(status, text, { strict: method !== 'GET', needId });
  if (!a.ok) {
    if (a.relogin) forceRelogin(a.text);
    throw failure(a.text, { status: a.status, code: a.code });
  }
  if (method !== 'GET') {
    try { sync.noteLocalWrite(); } catch { /* the write itself went through */ }
  }
  return a.data;
}

async function readReplyPage(n) {
  const { status, text } = await send(url('/replies?page=' + n + '&page_size=100'), { headers: bearer() });
  return replyPageAnswer(status, text);
}

// The first page says the total; the pages it foretells are asked for side by side (the engine
// keeps a few connections to the server at a time) and taken in order as if read one by one:
// the pull ends, or fails with a page's own error, where reading them in turn would have. A
// list that grew meanwhile is read on page by page. The pages read must then make the whole
// library; when they do not, the error says the pull may be tried again.
async function fetchReplies() {
  if (!cloud.token) return null;
  const pages = [];
  let collected = 0;
  const take = (a) => {
    if (!a.ok) throw failure(a.text, { status: a.status, code: a.code });
    pages.push(a);
    collected += a.list.length;
    return wantsNextPage({ collected, total: a.total, pageLength: a.list.length, pagesRead: pages.length });
  };
  const whole = () => {
    const w = wholeLibrary(pages);
    if (!w.ok) throw failure(w.text, { retry: true });
    return w.list;
  };
  const first = await readReplyPage(1);
  if (!take(first)) return whole();
  const ahead = foretoldPages(first.total).map((page) => readReplyPage(page).then(
    (a) => ({ a }), (error) => ({ error })));
  for (const next of ahead) {
    const { a, error } = await next;
    if (error) throw error;
    if (!take(a)) return whole();
  }
  for (;;) {
    if (!take(await readReplyPage(pages.length + 1))) return whole();
  }
}

async function fetchCategories() {
  if (!cloud.token) return [];
  const { status, text } = await send(url('/categories'), { headers: bearer() });
  const a = categoriesAnswer(status, text);
  if (!a.ok) throw failure(a.text, { status: a.status });
  return a.list;
}

async function dataVersion() {
  if (!cloud.token) return null;
  try {
    const { status, text } = await send(url('/replies/version'), { headers: bearer() });
    const v = versionAnswer(status, text);
    return v === null ? null : { v };
  } catch {
    return null;
  }
}

const categoryIdFor = (t) => (t && t.categoryId !== undefined && t.categoryId !== '' ? t.categoryId : null);

export const cloud = {
  base: DEV_API_BASE,
  token: null,

  // Settles the base before the token, so that no request after a change of server goes to
  // the old address. Outside the shell: nothing. A failing or empty answer keeps a server named
  // before, and without one nothing is sent.
  async auth() {
    if (!inShell()) return null;
    let named;
    try {
      named = namedBase({ answer: await invoke('api_base') });
    } catch (e) {
      named = namedBase({ failureText: errorText(e) });
    }
    if (named.base !== undefined) {
      cloud.base = named.base;
      baseNamed = true;
    } else {
      baseError = named.error;
    }
    let a;
    try { a = await invoke('get_auth'); } catch { return null; }
    cloud.token = a && a.loggedIn === true && a.token ? a.token : null;
    if (cloud.token) store.learnOwner(a.user);
    return a;
  },

  url,
  _req: req,
  createReply: (t) => req('POST', '/replies', { title: t.title, content: t.content, category_id: categoryIdFor(t) }, { needId: true }),
  updateReply: (id, t) => req('PUT', '/replies/' + id, { title: t.title, content: t.content, category_id: categoryIdFor(t) }),
  deleteReply: (id) => req('DELETE', '/replies/' + id),
  importBulk: (items) => req('POST', '/replies/importBulk', { items }),
  clearAll: () => req('POST', '/replies/clearAll', {}),
  createCategory: (name, scope) => req('POST', '/categories', { name, scope: scope || 'shared' }, { needId: true }),
  deleteCategory: (id) => req('DELETE', '/categories/' + id),
  fetchReplies,
  fetchCategories,
  dataVersion,
  // Never throws: every failure is null. The cache is bypassed, so that an old answer without
  // an update is never reused.
  async checkVersion(current) {
    try {
      const r = await fetch(url('/app/version?current=' + encodeURIComponent(current)),
        { headers: { 'Content-Type': 'application/json' }, cache: 'no-store' });
      return versionCheckAnswer(r.status, await r.text());
    } catch {
      return null;
    }
  },
};

// Makes the library a mirror of the server's lists that keeps the user's favourite marks and
// order, and flushes it; records never written to the server stay unless `dropLocal` (the end of
// clear-all). Gives the number of replies.
export async function replaceWithCloud(list, cats, { dropLocal = false } = {}) {
  const t = Date.now();
  const { subCats, templates } = mirrorLibrary(store.data, list, cats, { dropLocal });
  store.data.groups = DEFAULT_GROUPS.map((g, i) => ({ ...g, createdAt: t, updatedAt: t, order: i }));
  store.data.subCats = subCats;
  store.data.templates = templates;
  store.data.trash = [];
  store.data.tombstones = [];
  await store.flushData();
  return templates.length;
}

export const cloudSyncFingerprint = () => fingerprint(store.data);

export const sync = createSync({
  auth: () => cloud.auth(),
  hasToken: () => !!cloud.token,
  dataVersion: () => dataVersion().then((a) => (a ? a.v : null)),
  fetchReplies: () => fetchReplies().then((list) => {
    if (list === null) throw failure(TEXT.notLoggedIn);
    return list;
  }),
  fetchCategories: () => fetchCategories(),
  fingerprint: cloudSyncFingerprint,
  replace: (list, cats) => replaceWithCloud(list, cats, { dropLocal: dropLocalOnReplace }),
  render: () => syncHooks.render(),
  toast: showToast,
  log: (line) => console.log(line),
  setInterval: (fn, ms) => setInterval(fn, ms),
});

export const syncFromCloud = (fromPoll) => sync.syncFromCloud(fromPoll);

// The sync that closes clear-all: the server is empty, and records never written to it go too.
let dropLocalOnReplace = false;
export async function syncDroppingLocal() {
  dropLocalOnReplace = true;
  try {
    await sync.syncFromCloud();
  } finally {
    dropLocalOnReplace = false;
  }
}
export const pollCloudVersion = () => sync.pollCloudVersion();
export const noteLocalWrite = () => sync.noteLocalWrite();
export const startCloudPolling = () => sync.startCloudPolling();
