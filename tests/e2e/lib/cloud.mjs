// The local cloud stand-in (tools/cloud) for page tests: started on a free port with a fresh
// database and its test channel open; accounts made through the channel and logged in as the
// log-in page would.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

// `seedDemo`: the demo account of --seed-demo is there from the start.
export async function startCloud({ seedDemo = false } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velmarinth-cloud-'));
  const child = spawn('python3', [path.join(root, 'tools/cloud/server.py'), '--port', '0', '--db', path.join(dir, 'cloud.db'), '--test-mode', ...(seedDemo ? ['--seed-demo'] : [])],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  let err = '';
  child.stderr.on('data', (d) => { err += d; });
  const first = await new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: child.stdout });
    const timer = setTimeout(() => reject(new Error('the cloud stand-in did not start: ' + err)), 20000);
    lines.once('line', (line) => { clearTimeout(timer); resolve(line); });
    child.once('exit', (code) => { clearTimeout(timer); reject(new Error(`the cloud stand-in ended (${code}): ${err}`)); });
  });
  const base = first.replace(/^cloud: listening on /, '').trim();
  const origin = new URL(base).origin;

  async function request(method, p, body, token) {
    const headers = { 'Content-Type': 'application/json' };
    if (token) headers.Authorization = 'Bearer ' + token;
    const r = await fetch(p.startsWith('/__test') ? origin + p : base + p, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
    const json = await r.json();
    if (json.code !== 0) throw new Error(`${method} ${p}: ${r.status} ${JSON.stringify(json)}`);
    return json.data;
  }

  return {
    base,
    origin,
    request,
    // A new owner account (member code 1001) and its log-in: { phone, token, user (object) }.
    async account(phone, password = 'test1234', name = '客服' + phone.slice(-4)) {
      await request('POST', '/__test/accounts', { phone, password, name });
      const data = await request('POST', '/auth/login', { phone, password, accountCode: '1001', plat: 'desktop', deviceId: 'e2e' });
      return { phone, token: data.token, user: data.user };
    },
    // Arms a fault that keeps each matching request waiting until the test lets it go:
    // `inFlight()` resolves once one is waiting, `release()` lets every held one go on (then
    // answered as the rest of the rule says). A request a test wants to catch in flight is held
    // this way, never delayed by a fixed time, so a loaded machine cannot outrun the test.
    async hold(rule) {
      const { id } = await request('POST', '/__test/fault', { ...rule, hold: true });
      return {
        id,
        async inFlight(limitMs = 30000) {
          const end = Date.now() + limitMs;
          for (;;) {
            const held = await request('GET', '/__test/held');
            if (held.some((h) => h.id === id)) return;
            if (Date.now() > end) {
              const q = new URLSearchParams({ ...(rule.path ? { path: rule.path } : {}), ...(rule.method ? { method: rule.method } : {}) });
              const seen = (await request('GET', '/__test/requests?' + q)).map((r) => `${r.method} ${r.path} ${r.status}`);
              throw new Error(`no request was held by ${JSON.stringify(rule)}; the server got ${JSON.stringify(seen)}, holds ${JSON.stringify(held)}`);
            }
            await new Promise((r) => setTimeout(r, 20));
          }
        },
        release: () => request('POST', '/__test/release', { id }),
      };
    },
    async stop() {
      if (child.exitCode === null) child.kill('SIGTERM');
      await new Promise((r) => (child.exitCode !== null ? r() : child.once('exit', r)));
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}
