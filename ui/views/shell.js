// The page's road to the program through the bridge: whether the shell is there, command calls,
// event subscriptions, and lines for the program's log. The bridge is loaded after the page's
// modules, so these are used only once the page has started (see float-page.js).
function channel() {
  return window.api && window.api.shell;
}

export function inShell() {
  const c = channel();
  return !!(c && c.present());
}

export function invoke(name, args = {}) {
  const c = channel();
  if (!c) return Promise.reject('当前环境不支持该操作');
  return c.invoke(name, args);
}

export function listen(name, handler) {
  const c = channel();
  return c ? c.listen(name, handler) : Promise.resolve(() => {});
}

// One line into the program's log; never disturbs the caller.
export function appLog(msg) {
  try {
    if (!inShell()) return;
    invoke('dev_log', { msg: String(msg) }).catch(() => {});
  } catch {
    /* logging never raises */
  }
}
