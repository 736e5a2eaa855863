// What a page suite starts before its tests and ends after them: the browser engine, the pages'
// server and, when asked, the cloud stand-in the pages reach; and the folder its pictures go to.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchEngine } from './browser.mjs';
import { startCloud } from './cloud.mjs';
import { startStaticServer } from './static-server.mjs';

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
