// Starts the built program under Wine for a page test, with its pages recorded instead of
// opened, and hands the test the recorded page addresses, its log and its exit.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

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

export async function waitFor(check, what, limitMs = 15000) {
  const end = Date.now() + limitMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await new Promise((r) => setTimeout(r, 50));
  }
}

export function startProgram(env = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velmarinth-e2e-'));
  const pagesFile = path.join(dir, 'pages.txt');
  const urlLog = path.join(dir, 'opened-urls.txt');
  fs.rmSync(path.join(appDataFolder(), 'auth.json'), { force: true });
  const child = spawn(process.env.VEL_WINE64 || '/usr/lib/wine/wine64', [programExe], {
    env: {
      ...process.env,
      VELMARINTH_PAGE_OPENER: 'record:' + toWindowsPath(pagesFile),
      VELMARINTH_URL_LOG: urlLog,
      VELMARINTH_BROWSER: '',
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
    async pageUrl(label) {
      return waitFor(() => {
        if (!fs.existsSync(pagesFile)) return null;
        const line = fs.readFileSync(pagesFile, 'utf8').split('\n').find((l) => l.startsWith(label + '\t'));
        return line ? line.slice(label.length + 1) : null;
      }, 'the page of window ' + label);
    },
    async stop() {
      if (child.exitCode === null) child.kill('SIGKILL');
      await exited;
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}
