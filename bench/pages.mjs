// Measures the panel page in Chromium: applyFilter per keystroke over 5,000 replies with the
// time until the list is drawn (under the stand-in interface), and a full pull of 5,000 replies
// from the cloud stand-in into the program's float page with its data-file write, cut into the
// reads with their mapping, the file write, and the redraw. Prints medians; it checks only that
// everything arrived.
import fs from 'node:fs';
import { launchEngine } from '../tests/e2e/lib/browser.mjs';
import { startCloud } from '../tests/e2e/lib/cloud.mjs';
import { exposeModules, openFloat, started } from '../tests/e2e/lib/float-page.mjs';
import { dataFile, freePort, logIn, startProgram } from '../tests/e2e/lib/program.mjs';
import { startStaticServer } from '../tests/e2e/lib/static-server.mjs';

const N = 5000;
const runs = Number(process.argv[2] || 5);
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const t = { after: () => {} };

const engine = await launchEngine();
const cloud = await startCloud();
const server = await startStaticServer({ port: 0, cloudOrigin: cloud.origin });
try {
  const words = ['发货', '退换', '优惠', '物流', '售后', '您好', '稍等', '订单'];
  const lib = JSON.stringify({
    schema: 3, updatedAt: 1,
    subCats: [{ id: 'sub_0', parentId: 'group_work', name: '售后' }],
    templates: Array.from({ length: N }, (_, i) => ({ id: 'r' + i, title: words[i % 8] + '话术' + i, content: '亲，关于' + words[(i * 3) % 8] + '的问题，编号 ' + i + ' 为您处理。', subCat: 'sub_0' })),
  });
  const { page } = await openFloat(t, engine, server, { viewport: { width: 380, height: 680 }, scripts: { storage_load: () => lib } });
  const keys = await page.evaluate(async (typed) => {
    const box = document.getElementById('searchInput');
    const filter = [];
    const drawn = [];
    for (const text of typed) {
      __ui.main.view.keyword = text;
      let t0 = performance.now();
      __ui.main.applyFilter();
      filter.push(performance.now() - t0);
      t0 = performance.now();
      box.value = text;
      box.dispatchEvent(new Event('input'));
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      drawn.push(performance.now() - t0);
    }
    return { filter, drawn };
  }, ['发', '发货', '发货话', '发货话术', '发货话术1', '亲', '亲，', '亲，关于', '处理', '', '编号 4', '编号 49']);
  console.log(`pages: applyFilter over ${N} replies: median ${median(keys.filter).toFixed(2)} ms per keystroke (target 10 ms); `
    + `to the drawn list ${median(keys.drawn).toFixed(1)} ms`);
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
    const pulls = [];
    const parts = [];
    for (let r = 0; r < runs; r++) {
      // A fresh context each run: nothing cached from the run before (preflights included).
      const context = await engine.newContext({ viewport: { width: 380, height: 680 } });
      const p = await context.newPage();
      await p.goto(floatUrl);
      await started(p);
      await exposeModules(p);
      await p.waitForFunction(() => !__ui.cloud.sync.busy && __ui.store.store.data.templates.length > 0, null, { timeout: 60000 });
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
      const disk = JSON.parse(fs.readFileSync(dataFile(), 'utf8'));
      if (disk.templates.length !== N) throw new Error('the data file holds ' + disk.templates.length);
      pulls.push(m.ms);
      parts.push(m);
      await context.close();
    }
    await login.close();
    console.log(`pages: full pull of ${N} replies with the file write: median ${median(pulls).toFixed(0)} ms over ${runs} runs (target 2000 ms); `
      + `reads and mapping ${median(parts.map((m) => m.read)).toFixed(0)} ms, file write ${median(parts.map((m) => m.write)).toFixed(0)} ms, `
      + `redraw ${median(parts.map((m) => m.draw)).toFixed(0)} ms`);
  } finally {
    await program.stop();
  }
} finally {
  await server.close();
  await cloud.stop();
  await engine.close();
}
