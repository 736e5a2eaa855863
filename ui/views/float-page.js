// Start-up of the floating panel page: once the document and the bridge are there, the widgets
// get ready, the library loads, the page's listeners are registered and the program is told
// the page has started.
import { store } from './library-store.js';
import { inShell, invoke, listen } from './shell.js';
import { installCtxMenuClosers } from './ctx-menu.js';
import { initSelectPickers } from './select-picker.js';

// Reactions to a log-in made while this page lives; the account section adds its own.
export const authChangedHandlers = [];

// The page's module runs once the markup is parsed and before the deferred bridge; the document
// is complete for scripts (the bridge included) when DOMContentLoaded fires.
function documentReady() {
  if ((window.api && window.api.shell) || document.readyState === 'complete') return Promise.resolve();
  return new Promise((resolve) => document.addEventListener('DOMContentLoaded', resolve, { once: true }));
}

function focusSearch() {
  const box = document.getElementById('search');
  if (box) {
    box.focus();
    if (typeof box.select === 'function') box.select();
  }
}

async function start() {
  await documentReady();
  installCtxMenuClosers();
  initSelectPickers();
  if (inShell()) {
    listen('auth-changed', (e) => {
      for (const h of authChangedHandlers) {
        try { h(e ? e.payload : null); } catch (err) { console.error(err); }
      }
    }).catch(() => {});
  }
  window.api.on.refresh(() => { store.loadData().catch(() => {}); });
  try {
    await store.loadData();
  } catch (e) {
    console.error('[init]', e);
  }
  window.api.on.focusSearch(focusSearch);
  if (inShell()) await invoke('ui_ready').catch(() => {});
}

export const started = start();
