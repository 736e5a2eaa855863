// What a page suite starts before its tests and ends after them: the browser engine, the pages'
// server and, when asked, the cloud stand-in the pages reach; the folder its pictures go to; and
// a watch on the loopback development server's port for tests that nothing goes there.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { DEV_API_BASE } from '../../../ui/lib/cloud-rules.js';
import { launchEngine } from './browser.mjs';
import { startCloud } from './cloud.mjs';
import { listen, startStaticServer } from './static-server.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

// build/artifacts/pages, made when asked for.
export function shotsFolder() {
  const folder = path.join(process.env.VEL_BUILD || path.join(root, 'build'), 'artifacts/pages');
  fs.mkdirSync(folder, { recursive: true });
  return folder;
}

// With `cloud`, the pages' server lets the pages reach the stand-in on a port of its own.
export async function startPages({ cloud: withCloud = false } = {}) {
  const engine = await launchEngine();
  const cloud = withCloud ? await startCloud() : null;
  const server = await startStaticServer(cloud ? { port: 0, cloudOrigin: cloud.origin } : {});
  return {
    engine,
    cloud,
    server,
    async close() {
      await server.close();
      if (cloud) await cloud.stop();
      await engine.close();
    },
  };
}

// A listener on the port of the pages' loopback development server, recording every request
// that reaches it, and a pages' server whose policy lets the pages connect there, so that only
// the page's own rule keeps its requests away. Another run holding the port is waited for; a
// port that stays taken fails the test, which would otherwise pass without looking.
export async function watchDevServer(t, { limitMs = 60000 } = {}) {
  const dev = new URL(DEV_API_BASE);
  const seen = [];
  const listener = http.createServer((req, res) => { seen.push(req.method + ' ' + req.url); res.end('{}'); });
  const end = Date.now() + limitMs;
  for (;;) {
    try {
      await listen(listener, Number(dev.port));
      break;
    } catch (e) {
      if (e.code !== 'EADDRINUSE' || Date.now() > end) throw new Error(`cannot listen on ${dev.host} to watch it: ${e.message}`);
      await new Promise((r) => setTimeout(r, 250));
    }
  }
  t.after(() => new Promise((r) => { listener.closeAllConnections(); listener.close(r); }));
  const site = await startStaticServer({ port: 0, cloudOrigin: dev.origin });
  t.after(() => site.close());
  return { seen, site };
}
