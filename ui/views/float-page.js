// The floating panel page's one entry: it imports the views, wires them to one another (each
// view's steps handed to the views that call them), and starts the page: the library drawn from
// local data first, the cloud sync behind it, the window toggles as the program holds them, the
// page's listeners, the log-in state, the update check, and then the word to the program that
// the page may be shown. No view imports this module.
import { store } from './library-store.js';
import { inShell, invoke, listen } from './shell.js';
import { installCtxMenuClosers, menuLayer } from './ctx-menu.js';
import { initSelectPickers, pickerLayer } from './select-picker.js';
import { confirmLayer } from './confirm.js';
import { installLayerKeys } from './layer-keys.js';
import { showToast } from './toast.js';
import { syncFromCloud, syncHooks } from './cloud.js';
import { openLoginWindow, openSite, refreshAuthState, sessionHooks } from './session.js';
import { closeWindow, drawPin, drawSnap, refreshAllMain, renderAll, view, wireMainView } from './main-view.js';
import { categoryLayer, replyLayer, wireEditing } from './editing.js';
import { emojiLayer, initEmojiPicker } from './emoji-picker.js';
import { managerHooks, managerLayer, wireManager } from './manager.js';
import { wireAiToolbox } from './ai-toolbox.js';
import { checkAppUpdate, updateHooks } from './update.js';
import {
  accountChanged, accountOnOpen, membersLayer, refreshAccountInfo, renderMgrAccount, wireAccount,
} from './account.js';

const AI_FIELD_MIN_PX = 44;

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
  initEmojiPicker();
  initSelectPickers();
  await drawWindowToggles();
  window.api.on.focusSearch(focusSearch);
  for (const id of ['aiMsg', 'polishMsg', 'momentsMsg']) autoGrow(id, AI_FIELD_MIN_PX);
  document.getElementById('siteLink').addEventListener('click', (e) => { e.preventDefault(); openSite(); });
  document.getElementById('loginLink').addEventListener('click', (e) => { e.preventDefault(); openLoginWindow(); });
  if (inShell()) {
    listen('auth-changed', () => {
      refreshAuthState({ syncCloud: true }).catch(() => console.log('[auth] 刷新失败'));
      try { accountChanged(); } catch (err) { console.error(err); }
    }).catch(() => {});
  }
  await refreshAuthState();
  checkAppUpdate().catch(() => {});
}

// Each view's steps that other views take: the redraw after a sync, the account section's part
// in the session, the update notice and the management panel.
function wireViews() {
  syncHooks.render = renderAll;
  wireMainView();
  wireEditing();
  wireManager();
  wireAiToolbox();
  wireAccount();
  sessionHooks.refreshAccountInfo = refreshAccountInfo;
  updateHooks.redrawAccount = renderMgrAccount;
  managerHooks.onOpen.push(accountOnOpen);
}

// Esc and Tab over the page's layers, by the names of lib/layers.js.
function wireLayerKeys() {
  installLayerKeys({
    picker: pickerLayer, confirm: confirmLayer, menu: menuLayer, emoji: emojiLayer,
    members: membersLayer, reply: replyLayer, category: categoryLayer, manager: managerLayer,
  }, { hideWindow: closeWindow, searchBox: () => document.getElementById('searchInput') });
}

async function start() {
  await documentReady();
  installCtxMenuClosers();
  wireLayerKeys();
  wireViews();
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
