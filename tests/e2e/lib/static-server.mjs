// Serves ui/ for page tests without the program: the program's look-up of a request path
// (the path, + ".html", + "/index.html", then "index.html"), its content types and its content
// security policy. It listens on a fixed port so that page storage, kept per origin, outlives a
// restart of the server; when that port is taken it takes a free one and says so.
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { contract } from './contract.mjs';

const ui = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../ui');
export const STATIC_PORT = Number(process.env.VEL_STATIC_PAGE_PORT || 18661);

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.json': 'application/json', '.png': 'image/png', '.svg': 'image/svg+xml',
};

export function policy(nonce, cloudOrigin = '') {
  return contract.contentSecurityPolicy.replace('{nonce}', nonce).replace('{cloud}', cloudOrigin ? ' ' + cloudOrigin : '');
}

function fileFor(urlPath) {
  const exists = (p) => {
    const full = path.join(ui, p);
    return full.startsWith(ui + path.sep) && fs.existsSync(full) && fs.statSync(full).isFile() ? full : null;
  };
  let key = decodeURIComponent(urlPath);
  if (key === '' || key === '/') key = '/index.html';
  return exists(key) || exists(key + '.html') || exists(key + '/index.html') || exists('/index.html');
}

// Listens on 127.0.0.1:`port`; gives the port bound, or rejects with the error (EADDRINUSE…).
export function listen(server, port) {
  return new Promise((resolve, reject) => {
    const onError = (e) => { server.off('listening', onListening); reject(e); };
    const onListening = () => { server.off('error', onError); resolve(server.address().port); };
    server.once('error', onError);
    server.once('listening', onListening);
    server.listen(port, '127.0.0.1');
  });
}

export async function startStaticServer({ port = STATIC_PORT, cloudOrigin = '' } = {}) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const file = req.method === 'GET' ? fileFor(url.pathname) : null;
    if (!file) {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found');
      return;
    }
    const type = TYPES[path.extname(file)] || 'application/octet-stream';
    const headers = { 'Content-Type': type, 'Cache-Control': 'no-store', 'X-Content-Type-Options': 'nosniff', 'Referrer-Policy': 'no-referrer' };
    if (type.startsWith('text/html')) headers['Content-Security-Policy'] = policy(crypto.randomBytes(16).toString('hex'), cloudOrigin);
    res.writeHead(200, headers);
    res.end(fs.readFileSync(file));
  });
  let bound;
  try {
    bound = await listen(server, port);
  } catch (e) {
    if (e.code !== 'EADDRINUSE') throw e;
    bound = await listen(server, 0);
    console.log(`static server: port ${port} is taken, using ${bound}: page storage starts empty`);
  }
  return {
    origin: `http://127.0.0.1:${bound}`,
    url: (p) => `http://127.0.0.1:${bound}/${p.replace(/^\//, '')}`,
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
}
