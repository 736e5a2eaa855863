// Start-up of the floating panel page: the library drawn from local data first, the cloud sync
// behind it, the window toggles as the program holds them, the page's listeners, the log-in
// state, and then the word to the program that the page may be shown.
import { store } from './library-store.js';
import { inShell, invoke, listen } from './shell.js';
import { installCtxMenuClosers } from './ctx-menu.js';
import { initSelectPickers } from './select-picker.js';
import { showToast } from './toast.js';
import { syncFromCloud, syncHooks } from './cloud.js';
import { openLoginWindow, openSite, refreshAuthState } from './session.js';
import { drawPin, drawSnap, refreshAllMain, renderAll, view, wireMainView } from './main-view.js';
import { wireEditing } from './editing.js';
import { initEmojiPicker } from './emoji-picker.js';
import { wireManager } from './manager.js';

const AI_FIELD_MIN_PX = 44;

// Reactions to a log-in made while this page lives; the account section adds its own.
export const authChangedHandlers = [];

// Steps of the editing and update parts, filled in when they load.
export const initHooks = { initEmojiPicker: () => {}, checkAppUpdate: async () => {} };

// The page's module runs once the markup is parsed and before the deferred bridge; the document
// is complete for scripts (the bridge included) when DOMContentLoaded fires.
function documentReady() {
  if ((window.api && window.api.shell) || document.readyState === 'complete') return Promise.resolve();
  return new Promise((resolve) => document.addEventListener('DOMContentLoaded', resolve, { once: true }));
}

function focusSearch() {
  const box = document.getElementById('searchInput');
  if (box) {
    box.focus();
    if (typeof box.select === 'function') box.select();
  }
}

// The toggles as the program holds them: a rebuilt page shows what the user set before.
async function drawWindowToggles() {
  if (inShell()) {
    try {
      const f = await invoke('panel_flags');
      if (f && typeof f.snap === 'boolean') view.snapEnabled = f.snap;
      if (f && typeof f.topmost === 'boolean') view.pinEnabled = f.topmost;
    } catch { /* the start values stay */ }
  }
  drawSnap();
  drawPin();
}

// Multi-line inputs that grow with their content, never below `min` pixels.
function autoGrow(id, min = 0) {
  const box = document.getElementById(id);
  if (!box) return;
  const fit = () => { box.style.height = 'auto'; box.style.height = Math.max(min, box.scrollHeight) + 'px'; };
  box.addEventListener('input', fit);
  fit();
}

async function init() {
  await store.loadData();
  refreshAllMain();
  syncFromCloud().catch(() => {});
  initHooks.initEmojiPicker();
  initSelectPickers();
  await drawWindowToggles();
  window.api.on.focusSearch(focusSearch);
  for (const id of ['aiMsg', 'polishMsg', 'momentsMsg']) autoGrow(id, AI_FIELD_MIN_PX);
  document.getElementById('siteLink').addEventListener('click', (e) => { e.preventDefault(); openSite(); });
  document.getElementById('loginLink').addEventListener('click', (e) => { e.preventDefault(); openLoginWindow(); });
  if (inShell()) {
    listen('auth-changed', (e) => {
      refreshAuthState({ syncCloud: true }).catch(() => console.log('[auth] 刷新失败'));
      for (const h of authChangedHandlers) {
        try { h(e ? e.payload : null); } catch (err) { console.error(err); }
      }
    }).catch(() => {});
  }
  await refreshAuthState();
  initHooks.checkAppUpdate().catch(() => {});
}

async function start() {
  await documentReady();
  installCtxMenuClosers();
  syncHooks.render = renderAll;
  wireMainView();
  wireEditing();
  wireManager();
  initHooks.initEmojiPicker = initEmojiPicker;
  window.api.on.refresh(() => {
    store.loadData().then(refreshAllMain, () => {});
  });
  try {
    await init();
  } catch (e) {
    console.log('[init] 初始化失败');
    showToast('加载数据失败：' + (e && e.message ? e.message : String(e)));
  }
  if (inShell()) await invoke('ui_ready').catch(() => {});
}

export const started = start();
