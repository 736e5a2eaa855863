// Measures the panel page in Chromium: applyFilter per keystroke over 5,000 replies; a keystroke
// in the search box and a click on a group or category chip, each from the input event to the
// second animation frame after it (the list drawn and painted), under the stand-in interface;
// and a full pull of 5,000 replies from the cloud stand-in into the program's float page with
// its data-file write, cut into the reads with their mapping, the file write, and the redraw.
// The file write is set beside its floor, measured in the same run, paired with each pull: a page
// of the same engine POSTing the same document, with the same body type, to a minimal Windows
// server on the same HTTP library that writes, flushes and renames it the same way
// (bench/pages_floor.cpp). Prints medians (and the worst input) and the write's ratio to the
// floor; it checks only that everything arrived.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { launchEngine } from '../tests/e2e/lib/browser.mjs';
import { startCloud } from '../tests/e2e/lib/cloud.mjs';
import { exposeModules, openFloat, started } from '../tests/e2e/lib/float-page.mjs';
import { appDataFolder, dataFile, freePort, logIn, programExe, startProgram, toWindowsPath } from '../tests/e2e/lib/program.mjs';
import { startStaticServer } from '../tests/e2e/lib/static-server.mjs';

const N = 5000;
const runs = Number(process.argv[2] || 5);
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const worst = (xs) => Math.max(...xs);

// The floor's server under Wine, writing beside the program's data file; resolves with its
// origin once it listens.
function startFloor() {
  const exe = path.join(path.dirname(programExe), '..', 'bench', 'pages_floor.exe');
  const child = spawn(process.env.VEL_WINE64 || '/usr/lib/wine/wine64', [exe, toWindowsPath(appDataFolder())], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let out = '';
    child.on('exit', (code) => reject(new Error('the floor server ended with ' + code)));
    child.stdout.on('data', (d) => {
      out += d.toString();
      const m = /port (\d+)/.exec(out);
      if (m) resolve({ origin: 'http://127.0.0.1:' + m[1], stop: () => child.kill('SIGKILL') });
    });
  });
}
const t = { after: () => {} };

// Headless Chromium paces its frames at 60 Hz: the second frame after an input then comes a
// whole frame after the first one whatever the page does, and the figure would be mostly the
// clock's. Without the frame-rate limit the next frame starts once the last one is done, so the
// time to the second frame is the page's own work and painting.
const engine = await launchEngine(['--disable-frame-rate-limit', '--disable-gpu-vsync']);
const cloud = await startCloud();
const server = await startStaticServer({ port: 0, cloudOrigin: cloud.origin });
try {
  const words = ['发货', '退换', '优惠', '物流', '售后', '您好', '稍等', '订单'];
  const cats = [['sub_0', 'group_work', '售后'], ['sub_1', 'group_work', '物流'], ['sub_2', 'group_work', '发货'], ['sub_3', 'group_work', '优惠'],
    ['sub_4', 'group_personal', '私用'], ['sub_5', 'group_personal', '常用']];
  const lib = JSON.stringify({
    schema: 3, updatedAt: 1,
    subCats: cats.map(([id, parentId, name]) => ({ id, parentId, name })),
    templates: Array.from({ length: N }, (_, i) => ({
      id: 'r' + i, title: words[i % 8] + '话术' + i, subCat: cats[i % cats.length][0], fav: i % 5 === 0,
      content: i % 4 === 0 ? '好的，编号 ' + i : '亲，关于' + words[(i * 3) % 8] + '的问题，编号 ' + i + ' 为您处理，请您耐心等待，我们会尽快给您答复。',
    })),
  });
  const { page } = await openFloat(t, engine, server, { viewport: { width: 380, height: 680 }, scripts: { storage_load: () => lib } });
  const typed = ['发', '发货', '发货话', '发货话术', '发货话术1', '亲', '亲，', '亲，关于', '处理', '', '编号 4', '编号 49'];
  const filter = await page.evaluate(async (texts) => {
    const out = [];
    for (const text of texts) {
      __ui.main.view.keyword = text;
      const t0 = performance.now();
      __ui.main.applyFilter();
      out.push(performance.now() - t0);
    }
    __ui.main.view.keyword = '';
    __ui.main.applyFilter();
    return out;
  }, typed);
  console.log(`pages: applyFilter over ${N} replies: median ${median(filter).toFixed(2)} ms per keystroke (target 10 ms)`);

  // Each input is timed from its event's time stamp to the second animation frame after it.
  await page.evaluate(() => {
    window.__lag = [];
    const time = (e) => {
      const at = e.timeStamp;
      requestAnimationFrame(() => requestAnimationFrame(() => window.__lag.push(performance.now() - at)));
    };
    document.addEventListener('input', (e) => { if (e.target.id === 'searchInput') time(e); }, true);
    document.addEventListener('click', (e) => { if (e.target instanceof Element && e.target.closest('#navChips, #subChips')) time(e); }, true);
  });
  const timed = async (steps, act) => {
    const from = await page.evaluate(() => window.__lag.length);
    for (const [i, step] of steps.entries()) {
      await act(step);
      await page.waitForFunction((n) => window.__lag.length > n, from + i);
    }
    return page.evaluate((f) => window.__lag.slice(f), from);
  };
  const BS = null;
  const keys = ['发', '货', '话', '术', '1', BS, BS, BS, BS, BS, '亲', '，', '关', '于', BS, BS, BS, BS,
    '编', '号', ' ', '4', '9', BS, BS, BS, BS, BS, '处', '理', BS, BS];
  await page.focus('#searchInput');
  const typing = await timed(keys, (k) => (k === BS ? page.keyboard.press('Backspace') : page.keyboard.type(k)));
  if ((await page.inputValue('#searchInput')) !== '') throw new Error('the search box is not empty after the keystrokes');
  console.log(`pages: keystroke to the drawn list over ${N} replies: median ${median(typing).toFixed(1)} ms, worst ${worst(typing).toFixed(1)} ms `
    + `over ${typing.length} keystrokes (input event to the second animation frame; target 16.7 ms median, 33 ms worst)`);
  const chips = ['#navChips [data-group="group_personal"]', '#subChips [data-sub="sub_4"]', '#subChips [data-sub="sub_5"]',
    '#navChips [data-group="fav"]', '#navChips [data-group="group_work"]', '#subChips [data-sub="sub_0"]', '#subChips [data-sub="sub_1"]',
    '#subChips [data-sub="sub_2"]', '#navChips [data-group="group_work"]'];
  const clicks = await timed([...chips, ...chips, ...chips], (sel) => page.click(sel));
  console.log(`pages: chip click to the drawn list over ${N} replies: median ${median(clicks).toFixed(1)} ms, worst ${worst(clicks).toFixed(1)} ms `
    + `over ${clicks.length} clicks (input event to the second animation frame; target 16.7 ms median, 33 ms worst)`);
  await page.context().close();

  // The pull runs in the float page of the program itself, so the file write is the program's
  // own: the data file on disk, not a test's stand-in.
  const acc = await cloud.account('13600000001');
  const cat = await cloud.request('POST', '/categories', { name: '售后', scope: 'shared' }, acc.token);
  for (let b = 0; b < N; b += 1000) {
    const items = Array.from({ length: 1000 }, (_, i) => ({ title: '话术' + (b + i), content: '内容 '.repeat(20) + (b + i), categoryId: cat.id }));
    await cloud.request('POST', '/replies/importBulk', { items }, acc.token);
  }
  fs.rmSync(dataFile(), { force: true });
  const program = startProgram({}, { cloud, pagePort: await freePort() });
  try {
    const login = await engine.newContext();
    await (async () => {
      const lp = await login.newPage();
      await lp.goto(await program.pageUrl('login'));
      await logIn(lp, acc);
    })();
    const floatUrl = await program.pageUrl('float');
    const floor = await startFloor();
    const floorContext = await engine.newContext();
    const floorPage = await floorContext.newPage();
    await floorPage.goto(floor.origin + '/');
    const pulls = [];
    const parts = [];
    const floors = [];
    for (let r = 0; r < runs; r++) {
      // A fresh context each run: nothing cached from the run before (preflights included).
      const context = await engine.newContext({ viewport: { width: 380, height: 680 } });
      const p = await context.newPage();
      await p.goto(floatUrl);
      await started(p);
      await exposeModules(p);
      await p.waitForFunction(() => !__ui.cloud.sync.busy && __ui.store.store.data.templates.length > 0, null, { timeout: 60000 });
      // The start-up pull's copy into page storage follows its file write a moment later; the
      // measured pull starts once it is in, as a pull the user starts would.
      await p.evaluate(async () => {
        const { SAVE_DELAY_MS } = await import(new URL('lib/store.js', document.baseURI).href);
        await new Promise((resolve) => setTimeout(resolve, SAVE_DELAY_MS + 100));
      });
      fs.rmSync(dataFile(), { force: true });
      // An empty library again, so every run pulls and writes everything.
      const m = await p.evaluate(async () => {
        const st = __ui.store.store;
        const hooks = __ui.cloud.syncHooks;
        const flush = st.flushData;
        const render = hooks.render;
        const at = {};
        st.flushData = async (...a) => { at.replaced = performance.now(); const x = await flush(...a); at.written = performance.now(); return x; };
        hooks.render = (...a) => { const x = render(...a); at.drawn = performance.now(); return x; };
        st.data.templates = [];
        const t0 = performance.now();
        try {
          await __ui.cloud.syncFromCloud();
        } finally {
          st.flushData = flush;
          hooks.render = render;
        }
        return { ms: performance.now() - t0, read: at.replaced - t0, write: at.written - at.replaced, draw: at.drawn - at.written, n: st.data.templates.length };
      });
      if (m.n !== N) throw new Error('pulled ' + m.n);
      const written = fs.readFileSync(dataFile(), 'utf8');
      const disk = JSON.parse(written);
      if (disk.templates.length !== N) throw new Error('the data file holds ' + disk.templates.length);
      pulls.push(m.ms);
      parts.push(m);
      await context.close();

      // Its floor: the same document, as the page's text call sends it, to the minimal server.
      await floorPage.evaluate((text) => { window.__doc = text; }, written);
      floors.push(await floorPage.evaluate(async () => {
        const t0 = performance.now();
        const r = await fetch('/save', {
          method: 'POST', cache: 'no-store', referrerPolicy: 'no-referrer', body: new Blob([window.__doc]),
          headers: { 'Content-Type': 'text/plain;charset=UTF-8', 'X-Shell-Secret': 'floor', 'X-Shell-Command': 'storage_save', 'X-Shell-Text': 'contents' },
        });
        const answer = await r.json();
        if (!answer.ok) throw new Error('the floor server did not write');
        return performance.now() - t0;
      }));
      parts.at(-1).bytes = Buffer.byteLength(written);
    }
    await login.close();
    await floorContext.close();
    floor.stop();
    console.log(`pages: full pull of ${N} replies with the file write: median ${median(pulls).toFixed(0)} ms over ${runs} runs (target 600 ms, the file write 100 ms); `
      + `reads and mapping ${median(parts.map((m) => m.read)).toFixed(0)} ms, file write ${median(parts.map((m) => m.write)).toFixed(0)} ms, `
      + `redraw ${median(parts.map((m) => m.draw)).toFixed(0)} ms (${median(parts.map((m) => (100 * m.draw) / m.ms)).toFixed(0)} % of the pull)`);
    const writes = parts.map((m) => m.write);
    console.log(`pages: the pull's data-file write (flushData, ${(median(parts.map((m) => m.bytes)) / 1e6).toFixed(2)} MB): median ${median(writes).toFixed(0)} ms; `
      + `its floor (the same document as a Blob from a page of the same engine to a minimal server on the same HTTP library that writes, flushes and renames it): `
      + `median ${median(floors).toFixed(0)} ms; ratio ${median(writes.map((w, i) => w / floors[i])).toFixed(2)} (median of ${runs} paired runs; target 1.10)`);
  } finally {
    await program.stop();
  }
} finally {
  await server.close();
  await cloud.stop();
  await engine.close();
}
