// Starts the built program under Wine for a page test, with its pages recorded instead of
// opened, and hands the test the recorded page addresses, its log and its exit; a log-in through
// the shell as the log-in page makes it; and a checker that holds the program's replies to the
// contract.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { replyProblems } from './contract.mjs';
import { watchPage } from './stand-in.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const build = process.env.VEL_BUILD || path.join(root, 'build');
export const programExe = path.join(build, 'win/src/velmarinth.exe');

export function toWindowsPath(p) {
  return 'Z:' + p.replaceAll('/', '\\');
}

export function appDataFolder() {
  const users = path.join(process.env.WINEPREFIX, 'drive_c/users');
  const user = fs.readdirSync(users).find((u) => fs.existsSync(path.join(users, u, 'AppData/Roaming')));
  return path.join(users, user, 'AppData/Roaming/com.velmarinth.desktop');
}

export async function waitFor(check, what, limitMs = 30000) {
  const end = Date.now() + limitMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await new Promise((r) => setTimeout(r, 50));
  }
}

export const dataFile = () => path.join(appDataFolder(), 'velmarinth-data.json');

// A loopback port nobody listens on right now.
export function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

// A stand-in for a browser engine that the app-window opener starts: it appends its arguments to
// the file VEL_RECORD_ARGS names.
const recordArgs = path.join(root, 'tests/wine/helpers/record-args');

// `env`: extra environment; `cloud`: the cloud stand-in the program talks to; `pagePort`: where
// the program serves its pages (VELMARINTH_PAGE_PORT); `keepSession`: start with the session
// file the last run left; `appWindows`: each page goes to a program the app-window opener starts,
// as `scripts/run` has it, instead of a line the program itself records.
export function startProgram(env = {}, { cloud = null, pagePort = null, keepSession = false, appWindows = false } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velmarinth-e2e-'));
  const pagesFile = path.join(dir, 'pages.txt');
  const argsFile = path.join(dir, 'app-args.txt');
  const urlLog = path.join(dir, 'opened-urls.txt');
  if (!keepSession) fs.rmSync(path.join(appDataFolder(), 'auth.json'), { force: true });
  const child = spawn(process.env.VEL_WINE64 || '/usr/lib/wine/wine64', [programExe], {
    env: {
      ...process.env,
      VELMARINTH_PAGE_OPENER: appWindows ? 'app:' + toWindowsPath(recordArgs) : 'record:' + toWindowsPath(pagesFile),
      VEL_RECORD_ARGS: argsFile,
      VELMARINTH_URL_LOG: urlLog,
      VELMARINTH_BROWSER: '',
      ...(cloud ? { VELMARINTH_API: cloud.base } : {}),
      ...(pagePort !== null ? { VELMARINTH_PAGE_PORT: String(pagePort) } : {}),
      ...env,
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let log = '';
  child.stderr.on('data', (d) => { log += d.toString('utf8'); });
  child.stdout.on('data', (d) => { log += d.toString('utf8'); });
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  return {
    child,
    exited,
    log: () => log,
    openedUrls: () => (fs.existsSync(urlLog) ? fs.readFileSync(urlLog, 'utf8').split('\n').filter(Boolean) : []),
    // Every address recorded for window `label`, oldest first (a rebuilt window gets a new one).
    pageUrls(label) {
      if (appWindows) {
        if (!fs.existsSync(argsFile)) return [];
        return fs.readFileSync(argsFile, 'utf8').split('\n').filter((l) => l.startsWith('--app=')).map((l) => l.slice('--app='.length))
          .filter((url) => new URL(url).pathname.endsWith('/' + label + '.html'));
      }
      if (!fs.existsSync(pagesFile)) return [];
      return fs.readFileSync(pagesFile, 'utf8').split('\n').filter((l) => l.startsWith(label + '\t')).map((l) => l.slice(label.length + 1));
    },
    // The address of the `nth` page (0: the first) of window `label`, once it is recorded.
    async pageUrl(label, nth = 0) {
      return waitFor(() => this.pageUrls(label)[nth] || null, `page ${nth} of window ${label}`);
    },
    async stop() {
      if (child.exitCode === null) child.kill('SIGKILL');
      await exited;
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

// The page call a request to the shell carries, `{ cmd, args }` (null when unreadable), and its
// body: JSON, or, for a call whose one argument is a text, the text itself with the names in
// the head.
export function shellCallOf(request) {
  const raw = request.postDataBuffer()?.toString('utf8') ?? '';
  const head = request.headers();
  if (head['x-shell-command']) return { call: { cmd: head['x-shell-command'], args: { [head['x-shell-text']]: raw } }, raw };
  try { return { call: JSON.parse(raw), raw }; } catch { return { call: null, raw }; }
}

// Holds every reply the program gives to the page's calls to the contract; the test asserts
// `problems` is empty at its end.
export async function checkCalls(page) {
  const problems = [];
  await page.route('**/__shell/invoke', async (route) => {
    const { call, raw } = shellCallOf(route.request());
    let response;
    try {
      response = await route.fetch();
    } catch {
      await route.continue().catch(() => {});
      return;
    }
    const text = await response.text();
    if (call && response.status() === 200) {
      try {
        const reply = JSON.parse(text);
        for (const p of replyProblems(call.cmd, call.args ?? {}, raw, reply)) problems.push(p);
      } catch (e) {
        problems.push(`${call.cmd}: an unreadable reply ${text.slice(0, 80)}`);
      }
    }
    await route.fulfill({ response, body: text });
  });
  return problems;
}

// Logs in as the log-in page does: the cloud's token and user handed to login_success.
export async function logIn(page, account) {
  return page.evaluate(([token, user]) => window.__velmarinthShell.invoke('login_success', { token, user }),
    [account.token, JSON.stringify(account.user)]);
}

// Opens a page of the program in `browser` with its calls checked; the test `t` fails on any
// contract problem, policy violation or script error of that page.
export async function openChecked(t, browser, url) {
  const page = await browser.context.newPage();
  const seen = await watchPage(page);
  const problems = await checkCalls(page);
  t.after(() => {
    assert.deepEqual(problems, [], 'the program kept to the contract');
    assert.deepEqual(seen.violations, [], 'no content security policy violation');
    assert.deepEqual(seen.errors, [], 'no script error');
  });
  await page.goto(url);
  return page;
}
