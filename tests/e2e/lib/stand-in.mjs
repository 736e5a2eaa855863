// A stand-in for the shell's script interface, for page tests without the program. It reads the
// contract: it records every call with its arguments, refuses unknown names and unreadable
// arguments with the program's texts, refuses a command from a window whose page never calls
// it, answers from the test's scripts (whose replies must fit the agreed shapes) and emits
// events. Everything that breaks the contract lands in `problems`, which a test checks at the end.
import assert from 'node:assert/strict';
import { argumentRefusal, command, event, fits, notFound, replyProblems } from './contract.mjs';

const REJECT = Symbol('reject');
const UNREACHABLE = Symbol('unreachable');

// A script's way of making the body fail with `text`.
export function reject(text) {
  return { [REJECT]: true, text };
}

// A script's way of making the call fail with `text` before it reaches any body, as the page's
// road to the program does when the program is gone: any command then, even one whose body
// never fails.
export function unreachable(text) {
  return { [UNREACHABLE]: true, text };
}

const DEFAULTS = {
  get_auth: () => ({ loggedIn: false, token: null, user: null }),
  storage_load: () => '',
  api_base: () => 'http://127.0.0.1:9/api',
  app_version: () => '1.0.7',
  debug_windows: () => [],
  panel_flags: () => ({ snap: true, topmost: false }),
};

// The page's side: the global interface, and where events come in.
function pageSide() {
  const handlers = {};
  const shell = {
    invoke(name, args) {
      let raw;
      try { raw = JSON.stringify(args === undefined || args === null ? {} : args); } catch (e) { return Promise.reject(String(e)); }
      return window.__standInCall(String(name), JSON.parse(raw), raw, Date.now()).then((r) => {
        if (r.ok) return r.value;
        throw r.error;
      });
    },
    listen(name, handler) {
      (handlers[name] = handlers[name] || []).push(handler);
      window.__standInNote('listen', String(name));
      return Promise.resolve(() => {
        const list = handlers[name] || [];
        const i = list.indexOf(handler);
        if (i >= 0) list.splice(i, 1);
      });
    },
  };
  Object.defineProperty(window, '__velmarinthShell', { value: Object.freeze(shell), configurable: false, writable: false });
  Object.defineProperty(window, '__standInEmit', {
    value: (name, payload) => {
      for (const h of (handlers[name] || []).slice()) {
        try { h({ event: name, payload }); } catch (e) { console.error(e); }
      }
    },
  });
}

// Collects content-security-policy violations and page errors of every page of `page`.
export async function watchPage(page) {
  const seen = { violations: [], errors: [] };
  page.on('pageerror', (e) => seen.errors.push(String(e && e.message ? e.message : e)));
  await page.exposeBinding('__policyNote', (_source, text) => { seen.violations.push(text); });
  await page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (e) => {
      window.__policyNote(`${e.violatedDirective} blocked ${e.blockedURI || 'inline'} (${e.sourceFile}:${e.lineNumber})`);
    });
    // Every text the page's toast was given, in order: a notice lives about two seconds and the
    // next one replaces it, so a test on a loaded machine reads what was shown from here.
    window.__toastLog = [];
    const follow = (toast) => new MutationObserver((records) => {
      for (const r of records) {
        if (r.type !== 'childList') continue;
        const text = [...r.addedNodes].map((n) => n.textContent).join('');
        if (text || !r.target.firstChild) window.__toastLog.push(text);
      }
    }).observe(toast, { childList: true });
    document.addEventListener('DOMContentLoaded', () => {
      const toast = document.getElementById('toast');
      if (toast) { follow(toast); return; }
      // A page that makes its toast on first use.
      const watch = new MutationObserver(() => {
        const made = document.getElementById('toast');
        if (made) { watch.disconnect(); follow(made); }
      });
      watch.observe(document.body, { childList: true });
    });
  });
  return seen;
}

// The number of texts the toast of `page` has shown so far: a mark to look from.
export const toastMark = (page) => page.evaluate(() => window.__toastLog.length);

// Reads the toasts of `page` in the order they were shown: each `shown(text)` waits for `text`
// among the notices after the one the previous call found, so a step's toast is never taken for
// an earlier step's, and one already replaced by the next still counts.
export function toastReader(page) {
  let from = 0;
  return {
    async shown(text, limitMs = 30000) {
      const end = Date.now() + limitMs;
      const matches = (t) => (text instanceof RegExp ? text.test(t) : t === text);
      for (;;) {
        const log = await page.evaluate((f) => window.__toastLog.slice(f), from);
        const at = log.findIndex(matches);
        if (at >= 0) {
          from += at + 1;
          return log[at];
        }
        if (Date.now() > end) throw new Error(`timed out waiting for the toast ${text}; shown meanwhile: ${JSON.stringify(log)}`);
        await new Promise((r) => setTimeout(r, 50));
      }
    },
  };
}

// The texts the toast of `page` has shown since `mark`.
export const toastsSince = (page, mark = 0) => page.evaluate((from) => window.__toastLog.slice(from), mark);

// Waits until the toast of `page` has shown `text` (a string, or a RegExp) since `mark`, and
// gives the text; a notice already replaced or faded still counts.
export async function toastShown(page, text, mark = 0, limitMs = 30000) {
  const end = Date.now() + limitMs;
  const matches = (t) => (text instanceof RegExp ? text.test(t) : t === text);
  for (;;) {
    const log = await page.evaluate((from) => window.__toastLog.slice(from), mark);
    const hit = log.find(matches);
    if (hit !== undefined) return hit;
    if (Date.now() > end) throw new Error(`timed out waiting for the toast ${text}; shown since: ${JSON.stringify(log)}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

export async function installStandIn(page, { window = 'float', scripts = {} } = {}) {
  const s = {
    window,
    scripts: { ...DEFAULTS, ...scripts },
    calls: [],
    listens: [],
    problems: [],
    callsOf: (name) => s.calls.filter((c) => c.name === name),
    script(name, fn) { s.scripts[name] = fn; },
    async emit(name, payload) {
      const e = event(name);
      if (!e) throw new Error('no such event ' + name);
      if (!fits(payload, e.payload)) throw new Error(`payload ${JSON.stringify(payload)} does not fit ${name}`);
      await page.evaluate(([n, p]) => window.__standInEmit(n, p), [name, payload]);
    },
    assertClean() {
      assert.deepEqual(s.problems, [], 'the page and the scripts keep to the contract');
    },
  };

  async function answer(name, args, raw, pageTime) {
    const record = { name, args, pageTime };
    s.calls.push(record);
    const c = command(name);
    if (!c) return { ok: false, error: notFound(name) };
    if (!c.windows.includes(s.window)) {
      s.problems.push(`${name} called from window "${s.window}", whose page never calls it`);
      return { ok: false, error: `${name} is not for window ${s.window}` };
    }
    const refusal = argumentRefusal(name, args, raw);
    if (refusal) return { ok: false, error: refusal };
    let fn = s.scripts[name];
    if (!fn && c.result === 'null') fn = () => null;
    if (!fn) {
      s.problems.push('no script answers ' + name);
      return { ok: false, error: 'no script answers ' + name };
    }
    let reply;
    try {
      const v = await fn(args, record);
      if (v && v[UNREACHABLE]) return { ok: false, error: v.text };
      reply = v && v[REJECT] ? { ok: false, error: v.text } : { ok: true, value: v === undefined ? null : v };
    } catch (e) {
      s.problems.push(`the script of ${name} threw ${e}`);
      return { ok: false, error: String(e) };
    }
    for (const p of replyProblems(name, args, raw, reply)) s.problems.push('script: ' + p);
    return reply;
  }

  await page.exposeBinding('__standInCall', (_source, name, args, raw, pageTime) => answer(name, args, raw, pageTime));
  await page.exposeBinding('__standInNote', (_source, kind, detail) => { if (kind === 'listen') s.listens.push(detail); });
  await page.addInitScript(pageSide);
  return s;
}
