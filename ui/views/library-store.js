// The page's one library store, wired to page storage, the shell's storage commands and the
// toast, with the write on unload and the end of writing when the page ends the session.
import { createStore } from '../lib/store.js';
import { inShell, invoke } from './shell.js';
import { showToast } from './toast.js';

function pageStorage() {
  return {
    get: (key) => window.localStorage.getItem(key),
    set: (key, value) => window.localStorage.setItem(key, value),
  };
}

export const store = createStore({
  now: () => Date.now(),
  random: Math.random,
  storage: pageStorage(),
  file: {
    available: inShell,
    read: () => invoke('storage_load'),
    write: (contents) => invoke('storage_save', { contents }),
  },
  auth: () => (inShell() ? invoke('get_auth') : Promise.resolve(null)),
  setTimer: (fn, ms) => setTimeout(fn, ms),
  clearTimer: (handle) => clearTimeout(handle),
  log: (line) => console.warn(line),
  notify: showToast,
});

window.addEventListener('pagehide', () => store.unloadWrite());

// Ends the session through `force_relogin` or `logout`. The program clears the data file of
// the account that leaves; from now on this page writes neither the file nor the cache, so
// nothing of this library reaches the next account.
export function endSession(command, args = {}) {
  if (command !== 'logout' && command !== 'force_relogin') return Promise.reject('不是结束会话的命令');
  store.retire();
  return invoke(command, args);
}
