// The library as a mirror of the account's cloud library: the mapping of the server's lists onto
// a new library that keeps the user's favourite marks and order, and the sync runner with its
// two locks, the version baseline, the count of the page's own writes, the sync owed to a
// request that found the runner busy, and the rereads of a library that changed while it was
// read. The requests, the store and the screen are ports; tests hand in their own.
import { shiftedText } from './cloud-rules.js';
import { categoryIdOf, replyIdOf, serverId } from './ids.js';
import { DEFAULT_GROUPS } from './library.js';
import { keepLocalOrder } from './ordering.js';

export const POLL_MS = 30000;
export const UNTITLED = '未命名';

const ISO_DATE_TIME = /^\d{4}-\d{2}-\d{2}([T ]\d{2}:\d{2}(:\d{2}(\.\d{1,9})?)?)?(Z|[+-]\d{2}(:?\d{2})?)?$/i;

// Milliseconds since 1970 of an ISO 8601 date-time text, or null.
export function parseTime(v) {
  if (typeof v !== 'string' || !ISO_DATE_TIME.test(v.trim())) return null;
  const t = Date.parse(v.trim());
  return Number.isFinite(t) ? t : null;
}

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const nameKey = (name) => String(name ?? '').trim().toLowerCase();
const isLocalOnly = (r) => r._cloudId === undefined || r._cloudId === null;
const asText = (v) => (typeof v === 'string' ? v : v === undefined || v === null ? '' : String(v));

function timeOf(serverText, twin, field) {
  const t = parseTime(serverText);
  if (t !== null) return t;
  const kept = twin ? twin[field] : undefined;
  return typeof kept === 'number' && Number.isFinite(kept) ? kept : 0;
}

// A record's key across a replace: its server id, or for a record the server never knew its
// local id.
const recordKey = (r) => (isLocalOnly(r) ? 'local:' + r.id : 'cloud:' + r._cloudId);

// The library after a replace: the server's categories and replies mapped onto local records,
// then (unless `dropLocal`) the records never written to the server. What the server says of
// titles, contents, categories and groups wins; the marks and the order are the user's and live
// only here: each reply keeps the favourite mark of the reply with its server id in `current`,
// and records `current` holds keep their order there, what the server brings new taking its
// place by keepLocalOrder. `current` is the library in memory; it is read, never changed.
// Records without a usable server id, or repeating one, are left out.
export function mirrorLibrary(current, replies, cats, { dropLocal = false } = {}) {
  const groupIds = new Set(DEFAULT_GROUPS.map((g) => g.id));
  const parentByCloud = new Map();
  const parentByName = new Map();
  const catTwin = new Map();
  for (const c of current.subCats) {
    if (!isLocalOnly(c)) {
      parentByCloud.set(c._cloudId, c.parentId);
      catTwin.set(c._cloudId, c);
    }
    parentByName.set(nameKey(c.name), c.parentId);  // of several, the last in list order
  }
  const replyTwin = new Map();
  for (const t of current.templates) if (!isLocalOnly(t) && !replyTwin.has(t._cloudId)) replyTwin.set(t._cloudId, t);

  const subCats = [];
  const catIds = new Set();
  for (const sc of Array.isArray(cats) ? cats : []) {
    if (!isRecord(sc)) continue;
    const id = serverId(sc.id);
    if (id === null || catIds.has('cat_' + id)) continue;
    let parentId;
    if (sc.scope === 'private') parentId = 'group_personal';
    else if (sc.scope === 'shared') parentId = 'group_work';
    else {
      const taken = parentByCloud.has(id) ? parentByCloud.get(id) : parentByName.get(nameKey(sc.name));
      parentId = groupIds.has(taken) ? taken : 'group_work';
    }
    const twin = catTwin.get(id);
    subCats.push({
      id: categoryIdOf(id), parentId, name: asText(sc.name),
      scope: typeof sc.scope === 'string' && sc.scope !== '' ? sc.scope : 'shared', _cloudId: id,
      createdAt: timeOf(sc.created_at, twin, 'createdAt'), updatedAt: timeOf(sc.updated_at, twin, 'updatedAt'),
    });
    catIds.add(categoryIdOf(id));
  }
  const serverCatIds = new Set(catIds);
  if (!dropLocal) {
    for (const c of current.subCats) {
      if (!isLocalOnly(c) || catIds.has(c.id)) continue;
      subCats.push({ ...c, parentId: groupIds.has(c.parentId) ? c.parentId : 'group_work' });
      catIds.add(c.id);
    }
  }

  const templates = [];
  const replyIds = new Set();
  for (const r of Array.isArray(replies) ? replies : []) {
    if (!isRecord(r)) continue;
    const id = serverId(r.id);
    if (id === null || replyIds.has('srv_' + id)) continue;
    const cat = categoryIdOf(r.category_id);
    const twin = replyTwin.get(id);
    const title = asText(r.title);
    templates.push({
      id: replyIdOf(id), _cloudId: id, title: title === '' ? UNTITLED : title, content: asText(r.content),
      subCat: cat !== null && serverCatIds.has(cat) ? cat : '', fav: twin ? twin.fav === true : false,
      createdAt: timeOf(r.created_at, twin, 'createdAt'), updatedAt: timeOf(r.updated_at, twin, 'updatedAt'),
    });
    replyIds.add(replyIdOf(id));
  }
  if (!dropLocal) {
    for (const t of current.templates) {
      if (!isLocalOnly(t) || replyIds.has(t.id)) continue;
      templates.push({ ...t, subCat: catIds.has(t.subCat) ? t.subCat : '' });
      replyIds.add(t.id);
    }
  }
  const ordered = {
    subCats: keepLocalOrder(current.subCats, subCats, recordKey, (c) => c.parentId),
    templates: keepLocalOrder(current.templates, templates, recordKey, (t) => t.subCat),
  };
  ordered.subCats.forEach((c, i) => { c.order = i; });
  ordered.templates.forEach((t, i) => { t.order = i; });
  return ordered;
}

// How many times one sync reads the library before it gives up on a library that keeps
// changing under it.
export const SYNC_READS = 3;

// Whether the library's version moved between two reads; a read that failed tells nothing.
export function versionMoved(before, after) {
  return typeof before === 'string' && typeof after === 'string' && before !== after;
}

export const SYNC_TEXT = Object.freeze({
  bulkSkip: '[cloud] 批量操作进行中，跳过同步',
  busySkip: '[cloud] 上一次同步未完成，跳过（下轮轮询会补）',
  failedLine: '[cloud] 同步失败',
  failedToast: (text) => '云端同步失败：' + text,
  pollToast: '话术已在其他设备更新，已自动同步',
  shifted: shiftedText,
  startToast: (n) => '已从云端同步话术：共 ' + n + ' 条',
  unchangedLine: (n) => '[cloud] 同步完成，数据无变化（不重渲染）共 ' + n + ' 条',
});

// How a sync tells the user: a poll's sync announces another device's change, a plain sync its
// count, the sync after an own write nothing. A sync owed to several requests speaks as the
// loudest of them.
const LOUDNESS = { silent: 0, plain: 1, poll: 2 };
const louder = (a, b) => (LOUDNESS[a] >= LOUDNESS[b] ? a : b);

// ports: {
//   auth() -> Promise<get_auth's answer | null>            (settles base and token),
//   hasToken() -> bool,
//   dataVersion() -> Promise<text | null>,
//   fetchReplies() -> Promise<list>, fetchCategories() -> Promise<list>,
//   fingerprint() -> text, replace(replies, cats) -> Promise<count>,
//   render(), toast(text), log(line),
//   setInterval(fn, ms),
// }
export function createSync(ports) {
  const s = {
    busy: false,       // a sync is running
    syncing: false,    // a bulk operation writes to the server; no sync starts
    baseline: null,    // the version the library in memory stands for
    writes: 0,         // own writes to the server so far
    owed: null,        // the kind of the sync owed to a request that could not run
    polling: false,
    lastFailure: null, // the error text of the last pass that failed, null after one that did not
    failureShown: false, // a failure was shown since the last pass that went through
  };
  let running = null;  // the promise of the sync under way

  function owe(kind) {
    s.owed = s.owed === null ? kind : louder(s.owed, kind);
  }

  // One pass: the version, every reply and category, the version again, and the replace. The
  // lists are taken only as one state of the server: when the version moved while they were
  // read, or the reply pages did not make the whole library (the error says `retry`), the pass
  // replaces nothing and gives { again } while `mayReadAgain`, else fails. An own write that
  // came in meanwhile (the lists may predate it) replaces nothing either: the pass gives null.
  async function pass(mayReadAgain) {
    const writesAtStart = s.writes;
    const version = await ports.dataVersion().catch(() => null);
    let replies;
    try {
      replies = await ports.fetchReplies();
    } catch (e) {
      if (e && e.retry === true && mayReadAgain) return { again: true };
      throw e;
    }
    const cats = await ports.fetchCategories();
    const after = await ports.dataVersion().catch(() => null);
    if (s.writes !== writesAtStart) return null;
    if (versionMoved(version, after)) {
      if (mayReadAgain) return { again: true };
      throw new Error(SYNC_TEXT.shifted);
    }
    const before = ports.fingerprint();
    const total = await ports.replace(replies, cats);
    if (version !== null) s.baseline = version;
    return { changed: ports.fingerprint() !== before, total };
  }

  async function run(kind) {
    s.busy = true;
    let rereads = 0;  // reads of this sync given up because the library changed under them
    try {
      for (;;) {
        // A pass starting now covers what was owed before it.
        if (s.owed !== null) {
          kind = louder(kind, s.owed);
          s.owed = null;
        }
        let outcome = null;
        s.lastFailure = null;
        try {
          const auth = await ports.auth();
          if (!auth || auth.loggedIn !== true) return;
          outcome = await pass(rereads < SYNC_READS - 1);
          if (outcome && !outcome.again) s.failureShown = false;
          if (outcome && outcome.changed) {
            ports.render();
            if (kind === 'poll') ports.toast(SYNC_TEXT.pollToast);
            else if (kind === 'plain') ports.toast(SYNC_TEXT.startToast(outcome.total));
          } else if (outcome && !outcome.again) {
            ports.log(SYNC_TEXT.unchangedLine(outcome.total));
          }
        } catch (e) {
          outcome = { failed: true };
          s.lastFailure = errorText(e);
          // The sync after an own write fails quietly: the write itself went through, and the
          // baseline stays where it was, so the next poll tries again. The poll's sync, tried
          // again every period while the server keeps failing, says so once until one goes
          // through.
          if (kind === 'plain' || (kind === 'poll' && !s.failureShown)) {
            ports.toast(SYNC_TEXT.failedToast(errorText(e)));
            s.failureShown = true;
          }
          ports.log(SYNC_TEXT.failedLine);
        }
        if (outcome !== null && outcome.again) rereads++;
        if (outcome === null || outcome.again) {
          // A bulk operation took the lock while this pass ran: the rerun waits for the
          // operation's closing sync, since the server holds only part of its writes.
          if (s.syncing) {
            owe(kind);
            return;
          }
          continue;
        }
        if (s.owed === null || s.syncing) return;
        kind = s.owed;
        s.owed = null;
        rereads = 0;
      }
    } finally {
      s.busy = false;
    }
  }

  // kind: "plain" (start-up, log-in, end of a bulk operation), "poll", "silent" (own write).
  function request(kind) {
    if (s.syncing) {
      ports.log(SYNC_TEXT.bulkSkip);
      owe(kind);
      return running || Promise.resolve();
    }
    if (s.busy) {
      ports.log(SYNC_TEXT.busySkip);
      owe(kind);
      return running;
    }
    running = run(kind).finally(() => { running = null; });
    return running;
  }

  function syncFromCloud(fromPoll = false) {
    return request(fromPoll ? 'poll' : 'plain');
  }

  // One version poll; every failure is silent and the next period tries again. The baseline
  // moves only with a finished replace, so a sync that fails is tried again by the next poll.
  async function pollCloudVersion() {
    if (!ports.hasToken()) return;
    const v = await ports.dataVersion().catch(() => null);
    if (typeof v !== 'string') return;
    if (s.baseline === null) {
      s.baseline = v;
      return;
    }
    if (v === s.baseline) return;
    await request('poll');
  }

  // The page has just written to the server: the fetched lists of a sync under way may predate
  // the write, and the server's new version is the page's own. A silent sync takes it in,
  // together with whatever another device wrote just before.
  function noteLocalWrite() {
    s.writes++;
    request('silent').catch(() => {});
  }

  function startCloudPolling() {
    if (s.polling) return;
    s.polling = true;
    ports.setInterval(() => { pollCloudVersion().catch(() => {}); }, POLL_MS);
  }

  function resetBaseline() {
    s.baseline = null;
  }

  // Bulk operations hold this lock over their writes; releasing it leaves the owed sync to the
  // operation's own closing sync.
  function setBulk(on) {
    s.syncing = !!on;
  }

  return Object.assign(s, { syncFromCloud, pollCloudVersion, noteLocalWrite, startCloudPolling, resetBaseline, setBulk, request });
}

export function errorText(e) {
  if (typeof e === 'string') return e;
  if (e && typeof e.message === 'string') return e.message;
  return String(e);
}
