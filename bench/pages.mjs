// Measures the panel page in Chromium under the stand-in interface: applyFilter per keystroke
// over 5,000 replies with the time until the list is drawn, and a full pull of 5,000 replies
// from the cloud stand-in into the page with its file write. Prints medians; it asserts nothing.
import { launchEngine } from '../tests/e2e/lib/browser.mjs';
import { startCloud } from '../tests/e2e/lib/cloud.mjs';
import { openFloat } from '../tests/e2e/lib/float-page.mjs';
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

  const acc = await cloud.account('13600000001');
  const cat = await cloud.request('POST', '/categories', { name: '售后', scope: 'shared' }, acc.token);
  for (let b = 0; b < N; b += 1000) {
    const items = Array.from({ length: 1000 }, (_, i) => ({ title: '话术' + (b + i), content: '内容 '.repeat(20) + (b + i), categoryId: cat.id }));
    await cloud.request('POST', '/replies/importBulk', { items }, acc.token);
  }
  const pulls = [];
  for (let r = 0; r < runs; r++) {
    const { page: p } = await openFloat(t, engine, server, {
      scripts: {
        api_base: () => cloud.base,
        get_auth: () => ({ loggedIn: true, token: acc.token, user: JSON.stringify(acc.user) }),
      },
    });
    await p.waitForFunction(() => !__ui.cloud.sync.busy);
    // An empty library again, so every run pulls and writes everything.
    const ms = await p.evaluate(async () => {
      __ui.store.store.data.templates = [];
      const t0 = performance.now();
      await __ui.cloud.syncFromCloud();
      return { ms: performance.now() - t0, n: __ui.store.store.data.templates.length };
    });
    if (ms.n !== N) throw new Error('pulled ' + ms.n);
    pulls.push(ms.ms);
    await p.context().close();
  }
  console.log(`pages: full pull of ${N} replies with the file write: median ${median(pulls).toFixed(0)} ms over ${runs} runs (target 2000 ms)`);
} finally {
  await server.close();
  await cloud.stop();
  await engine.close();
}
