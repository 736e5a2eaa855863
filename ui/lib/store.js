// The page's library store: the library in memory, its page cache and the data file behind
// ports, the start-up choice between them, the delayed and immediate writes with the notices of
// failed ones, and the end of writing once the session is being ended. The ports are the page's
// (page storage, shell commands, timers, the toast); tests hand in their own.
import { createDocumentText } from './doc-text.js';
import { newDeviceId, uid as makeUid } from './ids.js';
import {
  DEFAULT_GROUPS, addTombstone as tombstone, buildDocument, chooseDocument, cleanDocument, defaultGroup,
  emptyLibrary, ensureBuiltinGroups, mergeDuplicateSubCats, normalizeCurrentGroup, normalizeRecords,
  ownerOf, parseDocument, pruneCustomGroups,
} from './library.js';
import * as read from './library.js';

export const CACHE_KEY = 'velMarinthPCData3';
export const LEGACY_KEY = 'velMarinthPCData2';
export const DEVICE_KEY = 'velMarinthDeviceId';
export const SAVE_DELAY_MS = 250;

// ports: {
//   now() -> ms, random() -> [0, 1),
//   storage: { get(key) -> text | null, set(key, text) }   (either may throw),
//   file: { available() -> bool, read() -> Promise<text>, write(text) -> Promise },
//   auth() -> Promise<get_auth's answer | null>,
//   setTimer(fn, ms) -> handle, clearTimer(handle),
//   log(line)   (the developer console),
//   notify(text)   (the user: the toast),
// }
const knownOwner = (owner) => !!owner && (owner.phone !== '' || owner.account_code !== '');

// The cache's text: the JSON text of a document without an owner member, with the member
// `owner` added last, as JSON.stringify({ ...doc, owner }) writes it (an undefined owner adds
// nothing), without serialising the whole library a second time.
export function withOwner(text, owner) {
  if (owner === undefined) return text;
  const members = text === '{}' ? '' : text.slice(1, -1) + ',';
  return '{' + members + '"owner":' + JSON.stringify(owner) + '}';
}

// What the page tells the user about its file writes: the first failure of a run, with the reason
// in plain words where it is a known one, and the first write that works after it. The reasons
// are the system's words, in the system's language.
export const SAVE_TEXT = Object.freeze({
  failed: (reason) => '本地保存失败：' + reason + '，改动暂未写入文件',
  works: '本地保存已恢复，改动已写入文件',
});
const KNOWN_REASONS = [
  [/disk full|not enough space|磁盘已满|磁盘空间不足/i, '磁盘已满'],
  [/access (is )?denied|拒绝访问/i, '数据文件夹拒绝写入'],
];
const STEP_PREFIX = /^(写入临时文件失败|替换数据文件失败): /;
const CLOSING_STOP = /[.。\s]+$/;

export function saveFailureText(error) {
  const text = typeof error === 'string' ? error : String((error && error.message) || error);
  const known = KNOWN_REASONS.find(([pattern]) => pattern.test(text));
  return SAVE_TEXT.failed(known ? known[1] : text.replace(STEP_PREFIX, '').replace(CLOSING_STOP, ''));
}

export function createStore(ports) {
  const store = {
    data: emptyLibrary(),
    // The views' selection that clean-ups re-home: the main view's group and category filter and
    // the management panel's selected group.
    view: { currentGroup: 'all', currentSub: '', mgrSubSet: '' },
    owner: null,
  };
  let pending = null;
  let latest = null;  // the text of the newest save or flush
  let retired = false;
  let loaded = false;  // the library in memory is the one loading chose (or seeded)
  let fileFailing = false;  // the last file write failed; the user has been told

  const now = () => ports.now();

  function deviceId() {
    let stored = null;
    try { stored = ports.storage.get(DEVICE_KEY); } catch { stored = null; }
    if (typeof stored === 'string' && stored !== '') return stored;
    const id = newDeviceId(now(), ports.random);
    try { ports.storage.set(DEVICE_KEY, id); } catch { /* a fresh id per use */ }
    return id;
  }

  // The cache holds the file's text with the owner after the document's own members.
  function writeCache(text) {
    try {
      ports.storage.set(CACHE_KEY, withOwner(text, store.owner));
    } catch { /* the file stays the copy on disk */ }
  }

  async function writeFile(text) {
    if (!ports.file.available()) return false;
    try {
      await ports.file.write(text);
      if (fileFailing) ports.notify(SAVE_TEXT.works);
      fileFailing = false;
      return true;
    } catch (e) {
      ports.log('[storage] 写文件失败，仅保留缓存');
      if (!fileFailing) ports.notify(saveFailureText(e));
      fileFailing = true;
      return false;
    }
  }

  function cancelPending() {
    if (pending !== null) ports.clearTimer(pending);
    pending = null;
  }

  function buildDoc() {
    return buildDocument(store.data, { now: now(), deviceId: deviceId() });
  }

  // The text of the document as it is now; the records that did not change keep their texts.
  const documentText = createDocumentText();
  const docText = () => documentText(buildDoc());

  function saveData() {
    if (retired) return;
    const text = docText();
    latest = text;
    writeCache(text);
    cancelPending();
    pending = ports.setTimer(() => {
      pending = null;
      if (!retired) writeFile(text);
    }, SAVE_DELAY_MS);
  }

  // Writes the library to the file now and resolves once it is there. The cache takes the same
  // text a moment later, so that the caller's next step (a pull's redraw) does not wait for a
  // megabyte of page storage; a save or flush meanwhile writes a newer text instead. When the
  // file cannot be written, the cache is written before the answer, as the copy that stays.
  async function flushData() {
    cancelPending();
    if (retired) return false;
    const text = docText();
    latest = text;
    const written = await writeFile(text);
    const cacheIfLatest = () => { if (!retired && latest === text) writeCache(text); };
    if (written) ports.setTimer(cacheIfLatest, SAVE_DELAY_MS);
    else cacheIfLatest();
    return written;
  }

  // The page is going away: a write still waiting goes out now, unawaited.
  function unloadWrite() {
    if (pending === null) return;
    cancelPending();
    if (retired) return;
    writeFile(docText());
  }

  // From here on nothing reaches the file or the cache: the session is being ended, and the
  // program clears the file of the account that leaves.
  function retire() {
    retired = true;
    cancelPending();
  }

  const ctx = () => ({ now: now(), makeId: () => makeUid(now(), ports.random), deviceId: deviceId(), view: store.view });

  function applyDoc(doc) {
    const { lib, saves } = cleanDocument(doc, ctx());
    store.data = lib;
    if (saves > 0) saveData();
  }

  function seedData() {
    const t = now();
    store.data = emptyLibrary();
    store.data.groups = DEFAULT_GROUPS.map((g) => ({ ...g, createdAt: t, updatedAt: t }));
    normalizeCurrentGroup(store.data, store.view);
    loaded = true;
    saveData();
  }

  // The session's user became known (`user`: get_auth's text or the account record). A page
  // pre-warmed before the start-up check loaded its library with the session's token alone, so
  // its cache names no owner yet: from now on the cache carries the user, and the copy there is
  // written again at once, so that a rebuilt page of the same account takes it. A user still
  // unknown changes nothing, and neither does another user than the one the cache names already.
  function learnOwner(user) {
    const owner = ownerOf({ loggedIn: true, user });
    if (!knownOwner(owner) || knownOwner(store.owner)) return;
    store.owner = owner;
    if (loaded) saveData();
  }

  function readStorage(key) {
    try { return parseDocument(ports.storage.get(key)); } catch { return null; }
  }

  async function loadData() {
    let auth = null;
    try { auth = await ports.auth(); } catch { auth = null; }
    store.owner = ownerOf(auth);

    let file = null;
    if (ports.file.available()) {
      let text = null;
      let failed = false;
      try { text = await ports.file.read(); } catch { failed = true; }
      if (!failed && typeof text === 'string' && text !== '') {
        file = parseDocument(text);
        failed = file === null;
      }
      if (failed) ports.log('[storage] 读文件失败，回退缓存');
    }
    const cache = readStorage(CACHE_KEY);
    let chosen = chooseDocument({ file, cache, owner: store.owner });
    if (chosen.source === 'none') {
      const legacy = readStorage(LEGACY_KEY);
      if (legacy) {
        ports.log('[storage] 检测到 v2 数据，迁移到 v3');
        chosen = { doc: legacy, source: 'legacy' };
      }
    }
    if (!chosen.doc) {
      seedData();
      return chosen.source;
    }
    try {
      applyDoc(chosen.doc);
      loaded = true;
      await flushData();
    } catch {
      ports.log('[storage] 数据损坏，重建');
      seedData();
      return 'seed';
    }
    return chosen.source;
  }

  function withSave(changed) {
    if (changed) saveData();
    return changed;
  }

  Object.assign(store, {
    loadData, applyDoc, saveData, flushData, buildDoc, seedData, unloadWrite, retire, deviceId,
    learnOwner,
    uid: () => makeUid(now(), ports.random),
    addTombstone: (kind, id) => tombstone(store.data, kind, id, now(), deviceId()),
    normalizeRecords: (list, t) => normalizeRecords(list, t, () => makeUid(now(), ports.random)),
    ensureBuiltinGroups: () => withSave(ensureBuiltinGroups(store.data, now())),
    pruneCustomGroups: () => withSave(pruneCustomGroups(store.data, store.view, now(), deviceId())),
    mergeDuplicateSubCats: () => withSave(mergeDuplicateSubCats(store.data, now(), deviceId())),
    normalizeCurrentGroup: () => normalizeCurrentGroup(store.data, store.view),
    defaultGroup: () => defaultGroup(store.data),
    parentOfSub: (id) => read.parentOfSub(store.data, id),
    groupMeta: (id) => read.groupMeta(store.data, id),
    subName: (id) => read.subName(store.data, id),
    catName: (id) => read.catName(store.data, id),
    groupName: (id) => read.groupName(store.data, id),
    countInGroup: (id) => read.countInGroup(store.data, id),
    countInSub: (id) => read.countInSub(store.data, id),
    isOrphanSub: (id) => read.isOrphanSub(store.data, id),
    extractVars: read.extractVars,
  });
  Object.defineProperties(store, {
    retired: { get: () => retired },
    pendingWrite: { get: () => pending !== null },
  });
  return store;
}
