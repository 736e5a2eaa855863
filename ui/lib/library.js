// The reply library as plain data: the data document's shape, the normalisation and clean-ups a
// loaded document goes through, the choice between the file and the page cache, and the read
// functions the views query it with. No DOM, no shell: every input comes in as an argument.
import { serverId } from './ids.js';

export const SCHEMA_VERSION = 3;
export const MAX_TOMBSTONES = 500;
export const UNASSIGNED_LABEL = '待归置';

export const DEFAULT_GROUPS = Object.freeze([
  Object.freeze({ id: 'group_work', name: '工作', icon: '💼', type: 'shared', builtin: true }),
  Object.freeze({ id: 'group_personal', name: '私人', icon: '👤', type: 'private', builtin: true }),
]);

export function emptyLibrary() {
  return { groups: [], subCats: [], templates: [], trash: [], tombstones: [] };
}

function isRecord(v) {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

// A parsed data document, or null when the text is missing, unparsable or not an object.
export function parseDocument(text) {
  if (typeof text !== 'string' || text === '') return null;
  try {
    const doc = JSON.parse(text);
    return isRecord(doc) ? doc : null;
  } catch {
    return null;
  }
}

function timeOf(doc) {
  const t = Number(doc && doc.updatedAt);
  return Number.isFinite(t) ? t : 0;
}

// Who a cached document belongs to: the phone and member code of the logged-in user, or null
// when nobody is logged in. A cache is only ever used for the same owner.
export function ownerOf(auth) {
  if (!auth || auth.loggedIn !== true) return null;
  let user = auth.user;
  if (typeof user === 'string') {
    try { user = JSON.parse(user); } catch { user = null; }
  }
  if (!isRecord(user)) user = {};
  const text = (v) => (v === undefined || v === null ? '' : String(v));
  return { phone: text(user.phone), account_code: text(user.account_code) };
}

export function sameOwner(a, b) {
  if (!a || !b) return !a && !b;
  return a.phone === b.phone && a.account_code === b.account_code;
}

// The owner recorded in a cached document; a document without the member counts as nobody's.
export function cachedOwner(doc) {
  return isRecord(doc && doc.owner) ? { phone: String(doc.owner.phone ?? ''), account_code: String(doc.owner.account_code ?? '') } : null;
}

// Which layer to start from. `cache` is dropped first when it belongs to another owner; then the
// cache wins only when it is strictly newer than the file; the legacy document is the last resort.
export function chooseDocument({ file = null, cache = null, legacy = null, owner = null }) {
  const usableCache = cache && sameOwner(cachedOwner(cache), owner) ? cache : null;
  if (usableCache && (!file || timeOf(usableCache) > timeOf(file))) return { doc: usableCache, source: 'cache' };
  if (file) return { doc: file, source: 'file' };
  if (legacy) return { doc: legacy, source: 'legacy' };
  return { doc: null, source: 'none' };
}

// Copies of the records with what older writers left out filled in. `makeId` gives ids to
// records that have none.
export function normalizeRecords(list, now, makeId) {
  const out = [];
  list.forEach((item, index) => {
    if (!isRecord(item)) return;
    const r = { ...item };
    if (r.id === undefined || r.id === null || r.id === '') r.id = makeId();
    if (!r.createdAt) r.createdAt = now;
    if (!r.updatedAt) r.updatedAt = r.createdAt;
    if (typeof r.order !== 'number' || !Number.isFinite(r.order)) r.order = index;
    if ('_cloudId' in r && r._cloudId !== null) r._cloudId = serverId(r._cloudId);
    out.push(r);
  });
  return out;
}

function byOrder(list) {
  return list
    .map((r, i) => ({ r, i, o: typeof r.order === 'number' && Number.isFinite(r.order) ? r.order : 0 }))
    .sort((a, b) => a.o - b.o || a.i - b.i)
    .map((x) => x.r);
}

// The first built-in shared group, else the first group, else null.
export function defaultGroup(lib) {
  return lib.groups.find((g) => g.builtin && g.type === 'shared') || lib.groups[0] || null;
}

// Records the removal of a group or category; at most one per kind and id, the newest 500 kept.
export function addTombstone(lib, kind, id, now, deviceId) {
  if (!id) return;
  lib.tombstones = lib.tombstones.filter((t) => !(t && t.kind === kind && t.id === id));
  lib.tombstones.push({ kind, id, deletedAt: now, deviceId });
  if (lib.tombstones.length > MAX_TOMBSTONES) {
    const at = (t) => Number(t && t.deletedAt) || 0;
    lib.tombstones = lib.tombstones
      .map((t, i) => ({ t, i }))
      .sort((a, b) => at(a.t) - at(b.t) || a.i - b.i)
      .slice(-MAX_TOMBSTONES)
      .map((x) => x.t);
  }
}

// Both built-in groups present at their places, marked built-in, the old name of the private
// group replaced. True when it changed something.
export function ensureBuiltinGroups(lib, now) {
  let changed = false;
  DEFAULT_GROUPS.forEach((builtin, index) => {
    const found = lib.groups.find((g) => g.id === builtin.id);
    if (!found) {
      lib.groups.splice(Math.min(index, lib.groups.length), 0, { ...builtin, createdAt: now, updatedAt: now });
      changed = true;
      return;
    }
    if (!found.builtin) {
      found.builtin = true;
      changed = true;
    }
    if (found.id === 'group_personal' && typeof found.name === 'string' && found.name.trim() === '个人') {
      found.name = '私人';
      changed = true;
    }
  });
  return changed;
}

// Removes the first-level groups older versions let users create: their categories move to the
// default group, replies filed directly under them become unassigned, each leaves a tombstone.
// `view` is the views' selection, re-homed when it stood on a removed group.
export function pruneCustomGroups(lib, view, now, deviceId) {
  const extras = lib.groups.filter((g) => !g.builtin);
  if (extras.length === 0) return false;
  // The target is chosen among the groups that stay, so categories never move into a group
  // that is being removed.
  const kept = lib.groups.filter((g) => g.builtin);
  const target = defaultGroup({ groups: kept });
  if (!target) return false;
  const extraIds = new Set(extras.map((g) => g.id));
  for (const c of lib.subCats) if (extraIds.has(c.parentId)) c.parentId = target.id;
  for (const t of lib.templates) if (extraIds.has(t.subCat)) t.subCat = '';
  for (const g of extras) addTombstone(lib, 'group', g.id, now, deviceId);
  lib.groups = kept;
  if (view) {
    if (extraIds.has(view.currentGroup)) {
      view.currentGroup = target.id;
      view.currentSub = '';
    }
    if (extraIds.has(view.mgrSubSet)) view.mgrSubSet = '';
  }
  return true;
}

// Drops categories whose group is gone; their replies stay, unassigned. Then drops replies that
// name a category that does not exist. True when it changed something.
export function dropOrphans(lib) {
  const groupIds = new Set(lib.groups.map((g) => g.id));
  const dropped = new Set();
  const subCats = lib.subCats.filter((c) => {
    if (groupIds.has(c.parentId)) return true;
    dropped.add(c.id);
    return false;
  });
  const subIds = new Set(subCats.map((c) => c.id));
  for (const t of lib.templates) {
    if (dropped.has(t.subCat) && !subIds.has(t.subCat)) t.subCat = '';
  }
  const templates = lib.templates.filter((t) => !(typeof t.subCat === 'string' && t.subCat !== '' && !subIds.has(t.subCat)));
  const changed = subCats.length !== lib.subCats.length || templates.length !== lib.templates.length || dropped.size > 0;
  lib.subCats = subCats;
  lib.templates = templates;
  return changed;
}

function nameKey(c) {
  return String(c.parentId ?? '') + ' ' + String(c.name ?? '').trim().toLowerCase();
}

// Merges categories of one group whose names differ only in case or surrounding white space into
// the first of them; their replies follow. True when it changed something.
export function mergeDuplicateSubCats(lib, now, deviceId) {
  const first = new Map();
  const mapped = new Map();
  const duplicates = new Set();
  for (const c of lib.subCats) {
    const key = nameKey(c);
    const kept = first.get(key);
    if (!kept) {
      first.set(key, c);
      continue;
    }
    duplicates.add(c);
    if (c.id !== kept.id) mapped.set(c.id, kept.id);
  }
  if (duplicates.size === 0) return false;
  for (const t of lib.templates) if (mapped.has(t.subCat)) t.subCat = mapped.get(t.subCat);
  for (const id of mapped.keys()) addTombstone(lib, 'subCat', id, now, deviceId);
  lib.subCats = lib.subCats.filter((c) => !duplicates.has(c));
  return true;
}

// Keeps the view on "fav" or an existing group, else moves it to the default group ("all" when
// there is none) and clears its category filter.
export function normalizeCurrentGroup(lib, view) {
  if (!view) return;
  if (view.currentGroup === 'fav' || lib.groups.some((g) => g.id === view.currentGroup)) return;
  const g = defaultGroup(lib);
  view.currentGroup = g ? g.id : 'all';
  view.currentSub = '';
}

// The document in memory form: normalised, sorted and cleaned. `saves` counts the clean-ups that
// changed something (each of them saves in the running page).
export function cleanDocument(doc, { now, makeId, deviceId, view }) {
  const lib = emptyLibrary();
  const list = (v) => (Array.isArray(v) ? v : []);
  const groups = Array.isArray(doc.groups) && doc.groups.length > 0 ? doc.groups : DEFAULT_GROUPS;
  lib.groups = byOrder(normalizeRecords(groups, now, makeId));
  lib.subCats = byOrder(normalizeRecords(list(doc.subCats), now, makeId));
  lib.templates = byOrder(normalizeRecords(list(doc.templates), now, makeId));
  for (const c of lib.subCats) if (typeof c.scope !== 'string' || c.scope === '') c.scope = 'shared';
  for (const t of lib.templates) {
    if (t.subCat === undefined || t.subCat === null) t.subCat = '';
    if (typeof t.fav !== 'boolean') t.fav = t.fav === true;
  }
  lib.trash = list(doc.trash).slice();
  lib.tombstones = list(doc.tombstones).slice();
  let saves = 0;
  if (ensureBuiltinGroups(lib, now)) saves++;
  if (pruneCustomGroups(lib, view, now, deviceId)) saves++;
  dropOrphans(lib);
  if (mergeDuplicateSubCats(lib, now, deviceId)) saves++;
  normalizeCurrentGroup(lib, view);
  return { lib, saves };
}

// The document as written: every record's order rewritten to its index, keys in a fixed order.
export function buildDocument(lib, { now, deviceId }) {
  for (const list of [lib.groups, lib.subCats, lib.templates]) list.forEach((r, i) => { r.order = i; });
  return {
    schema: SCHEMA_VERSION,
    deviceId,
    updatedAt: now,
    groups: lib.groups,
    subCats: lib.subCats,
    templates: lib.templates,
    trash: lib.trash,
    tombstones: lib.tombstones,
  };
}

// --- Read functions -------------------------------------------------------------------------

export function parentOfSub(lib, subId) {
  const c = lib.subCats.find((s) => s.id === subId);
  return c ? c.parentId : '';
}

export function groupMeta(lib, id) {
  return lib.groups.find((g) => g.id === id) || null;
}

export function subName(lib, id) {
  const c = lib.subCats.find((s) => s.id === id);
  return c ? c.name : UNASSIGNED_LABEL;
}

export function catName(lib, subId) {
  return subId ? subName(lib, subId) : UNASSIGNED_LABEL;
}

export function groupName(lib, gId) {
  const g = groupMeta(lib, gId);
  return g ? g.name : UNASSIGNED_LABEL;
}

export function countInGroup(lib, gId) {
  if (gId === 'all') return lib.templates.length;
  if (gId === 'fav') return lib.templates.filter((t) => t.fav === true).length;
  const subs = new Set(lib.subCats.filter((c) => c.parentId === gId).map((c) => c.id));
  return lib.templates.filter((t) => subs.has(t.subCat)).length;
}

export function countInSub(lib, subId) {
  return lib.templates.filter((t) => t.subCat === subId).length;
}

export function isOrphanSub(lib, subId) {
  return !subId || !lib.subCats.some((c) => c.id === subId);
}

// The distinct names written between braces, trimmed, in order of first appearance.
export function extractVars(content) {
  const out = [];
  for (const m of String(content ?? '').matchAll(/\{([^{}]+)\}/g)) {
    const name = m[1].trim();
    if (name && !out.includes(name)) out.push(name);
  }
  return out;
}
