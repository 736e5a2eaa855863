// Every file the pages load is embedded in the program: a module left out of the asset list
// would leave the panel page without its script in the shell, while a plain browser finds it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const ui = path.join(root, 'ui');

function embedded() {
  const cmake = fs.readFileSync(path.join(root, 'src/config/CMakeLists.txt'), 'utf8');
  const m = cmake.match(/set\(VEL_EMBEDDED_ASSETS([^)]*)\)/);
  return new Set(m[1].split(/\s+/).filter(Boolean));
}

// Files a page or a module refers to, relative to ui/.
function references(file) {
  const text = fs.readFileSync(path.join(ui, file), 'utf8');
  const dir = path.posix.dirname(file);
  const found = [];
  const patterns = file.endsWith('.html')
    ? [/<script[^>]*\ssrc="([^"]+)"/g, /<link[^>]*\shref="([^"]+)"/g, /<img[^>]*\ssrc="([^"]+)"/g]
    : [/^\s*import\s[^'"]*['"]([^'"]+)['"]/gm, /^\s*export\s[^'"]*\sfrom\s+['"]([^'"]+)['"]/gm];
  for (const re of patterns) for (const m of text.matchAll(re)) found.push(path.posix.normalize(path.posix.join(dir, m[1])));
  return found;
}

test('what the pages load is embedded', () => {
  const assets = embedded();
  const seen = new Set();
  const queue = ['float.html', 'login.html'];
  while (queue.length) {
    const file = queue.shift();
    if (seen.has(file)) continue;
    seen.add(file);
    assert.ok(assets.has(file), file + ' is loaded but not embedded');
    assert.ok(fs.existsSync(path.join(ui, file)), file + ' exists');
    if (/\.(html|js)$/.test(file)) queue.push(...references(file));
  }
  assert.ok(seen.has('lib/store.js') && seen.has('shell-bridge.js'));
});

test('the pages carry no inline script and no inline handlers', () => {
  for (const page of ['float.html', 'login.html']) {
    const html = fs.readFileSync(path.join(ui, page), 'utf8');
    for (const m of html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/g)) {
      assert.match(m[1], /\ssrc=/, page + ': a script without src');
      assert.equal(m[2].trim(), '', page + ': script text inside the page');
    }
    assert.doesNotMatch(html, /\son[a-z]+\s*=/i, page + ': an inline handler');
  }
  for (const dir of ['views', 'lib']) {
    for (const f of fs.readdirSync(path.join(ui, dir))) {
      const code = fs.readFileSync(path.join(ui, dir, f), 'utf8');
      assert.doesNotMatch(code, /\.innerHTML\s*=|insertAdjacentHTML|outerHTML\s*=/, dir + '/' + f + ' builds markup from strings');
    }
  }
});

// Each page has one entry module, at the top of its imports: it imports and wires the views, no
// module imports it back, every view is reached from an entry, and lib/ imports no view.
test('one entry module per page, imported by no module', () => {
  const entries = [];
  for (const page of ['float.html', 'login.html']) {
    const html = fs.readFileSync(path.join(ui, page), 'utf8');
    const modules = [...html.matchAll(/<script\b[^>]*\btype="module"[^>]*\ssrc="([^"]+)"/g)].map((m) => m[1]);
    assert.equal(modules.length, 1, page + ' loads one module: ' + modules.join(', '));
    entries.push(modules[0]);
  }
  const code = [...['views', 'lib'].flatMap((dir) => fs.readdirSync(path.join(ui, dir)).filter((f) => f.endsWith('.js')).map((f) => dir + '/' + f))];
  for (const file of code) {
    for (const ref of references(file)) {
      assert.ok(!entries.includes(ref), file + ' imports the entry ' + ref);
      if (file.startsWith('lib/')) assert.ok(!ref.startsWith('views/'), file + ' imports the view ' + ref);
    }
  }
  const reached = new Set();
  const queue = [...entries];
  while (queue.length) {
    const file = queue.shift();
    if (reached.has(file)) continue;
    reached.add(file);
    queue.push(...references(file).filter((r) => r.endsWith('.js')));
  }
  for (const file of code.filter((f) => f.startsWith('views/'))) assert.ok(reached.has(file), file + ' is reached from no entry');
});
