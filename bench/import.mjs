// Measures an import of a 10,000-row CSV in the panel page in Chromium (stand-in interface,
// cloud stand-in): reading the file, decoding it, checking and parsing it into rows (target:
// all three within 1 s), and the whole import from the chosen file to the final toast, with its
// categories, bulk requests and closing sync. Prints medians; it checks that every row arrived.
import { launchEngine } from '../tests/e2e/lib/browser.mjs';
import { startCloud } from '../tests/e2e/lib/cloud.mjs';
import { openFloat } from '../tests/e2e/lib/float-page.mjs';
import { startStaticServer } from '../tests/e2e/lib/static-server.mjs';

const N = 10000;
const runs = Number(process.argv[2] || 3);
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const t = { after: () => {} };

const cats = ['售前咨询', '售后服务', '物流快递', '优惠活动', '投诉处理'];
const csv = '\uFEFF"标题","一级导航","二级分类","内容","收藏","变量","创建时间"\n' + Array.from({ length: N }, (_, i) =>
  [`话术${i}`, '工作', cats[i % cats.length], `亲，关于"${cats[i % 5]}"的问题，\n编号 ${i} 为您处理，{姓名}请稍等 ◆`, '否', '姓名', '2026/1/1 10:00:00']
    .map((c) => '"' + c.replaceAll('"', '""') + '"').join(',')).join('\n');

const engine = await launchEngine();
const cloud = await startCloud();
const server = await startStaticServer({ port: 0, cloudOrigin: cloud.origin });
try {
  const front = [];
  const whole = [];
  for (let r = 0; r < runs; r++) {
    const acc = await cloud.account('1330000' + String(r).padStart(4, '0'));
    const { page, context } = await openFloat(t, engine, server, {
      viewport: { width: 380, height: 680 },
      scripts: { api_base: () => cloud.base, get_auth: () => ({ loggedIn: true, token: acc.token, user: JSON.stringify(acc.user) }) },
    });
    await page.waitForFunction(() => __ui.cloud.sync.baseline !== null && !__ui.cloud.sync.busy);
    const m = await page.evaluate(async (text) => {
      const lib = await import(new URL('lib/transfer.js', document.baseURI).href);
      const file = new File([new TextEncoder().encode(text)], '话术导出.csv');
      const t0 = performance.now();
      const buf = await file.arrayBuffer();
      const t1 = performance.now();
      const decoded = lib.decodeBuffer(buf);
      const t2 = performance.now();
      const rows = lib.importRows(file.name, decoded);
      const t3 = performance.now();
      const s0 = performance.now();
      await __ui.transfer.importFile(file);
      const s1 = performance.now();
      return { read: t1 - t0, decode: t2 - t1, parse: t3 - t2, rows: rows.length, whole: s1 - s0,
        n: __ui.store.store.data.templates.length, toast: document.getElementById('toast').textContent };
    }, csv);
    if (m.rows !== N || m.n !== N) throw new Error(`rows ${m.rows}, library ${m.n}: ${m.toast}`);
    front.push(m);
    whole.push(m.whole);
    await context.close();
  }
  const md = (k) => median(front.map((m) => m[k])).toFixed(0);
  console.log(`import: ${N}-row CSV (${(csv.length / 1e6).toFixed(1)} M characters): reading ${md('read')} ms, decoding ${md('decode')} ms, `
    + `checking and parsing ${md('parse')} ms; together ${median(front.map((m) => m.read + m.decode + m.parse)).toFixed(0)} ms (target 1000 ms)`);
  console.log(`import: the whole import (categories, ${Math.ceil(N / 500)} bulk requests, closing sync, redraw): median ${median(whole).toFixed(0)} ms over ${runs} runs`);
} finally {
  await server.close();
  await cloud.stop();
  await engine.close();
}
