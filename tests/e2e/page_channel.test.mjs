// A page in a real browser engine talks to the program under Wine through the page channel:
// commands with their results and bare-text rejections, an event, opening a link, a call too
// large for the channel, and exit.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from './lib/browser.mjs';
import { checkCalls, startProgram, waitFor } from './lib/program.mjs';

test('a page calls the program and hears its events', async (t) => {
  const program = startProgram();
  t.after(() => program.stop());
  const browser = await launchBrowser();
  t.after(() => browser.close());

  const url = await program.pageUrl('login');
  const page = await browser.context.newPage();
  const problems = await checkCalls(page);
  await page.goto(url);

  const shell = '__velmarinthShell';
  assert.equal(await page.evaluate((g) => typeof window[g].invoke, shell), 'function');
  assert.equal(await page.evaluate((g) => window[g].invoke('app_version', {}), shell), '1.0.7');
  assert.equal(await page.evaluate((g) => window[g].invoke('set_snap', { enabled: false }), shell), null);

  const rejection = (name, args) =>
    page.evaluate(([g, n, a]) => window[g].invoke(n, a).then(
      (v) => ({ resolved: v }),
      (e) => ({ type: typeof e, text: e, message: e && e.message, error: e && e.error })), [shell, name, args]);

  assert.deepEqual(await rejection('No_such_command', {}),
    { type: 'string', text: 'Command No_such_command not found', message: undefined, error: undefined });
  const badArg = await rejection('set_snap', { enabled: 'yes' });
  assert.equal(badArg.type, 'string');
  assert.match(badArg.text, /enabled/);

  // An event emitted by a command reaches the listening page.
  const heard = page.evaluate((g) => new Promise((resolve) => {
    window[g].listen('focusSearch', (e) => resolve(e.payload === null ? 'null payload' : e.payload));
  }), shell);
  await waitFor(async () => {
    await page.evaluate((g) => window[g].invoke('focus_search', {}), shell);
    return Promise.race([heard, new Promise((r) => setTimeout(() => r(null), 200))]);
  }, 'the focusSearch event');
  assert.equal(await heard, 'null payload');

  // A link goes to the system's opener; a quote in it is refused.
  const link = 'https://example.com/help?from=panel';
  assert.equal(await page.evaluate(([g, l]) => window[g].invoke('open_url', { url: '  ' + l + ' ' }), [shell, link]), null);
  await waitFor(() => program.openedUrls().some((u) => u.includes(link)), 'the opened link');
  assert.deepEqual((await rejection('open_url', { url: 'https://example.com/"x' })).text, '链接包含非法字符');

  // A request from another origin with the page's secret still is refused.
  const other = await browser.context.newPage();
  await other.goto('about:blank');
  const secret = new URL(url).pathname.split('/')[2];
  const status = await other.evaluate(async ([origin, s]) => {
    try {
      const r = await fetch(origin + '/__shell/invoke', {
        method: 'POST', headers: { 'Content-Type': 'application/json', 'X-Shell-Secret': s },
        body: JSON.stringify({ cmd: 'exit_app' }) });
      return r.status;
    } catch (e) { return 'blocked'; }
  }, [new URL(url).origin, secret]);
  assert.notEqual(status, 200);
  assert.equal(program.child.exitCode, null, 'the program is still running');

  // A call above the channel's limit reaches the page as the refusal's words, not as a cut
  // connection, though the page was still sending when the program answered. The page goes
  // through the engine's own network road here (the contract check above routes its calls).
  const plain = await browser.context.newPage();
  await plain.goto(url);
  const refusal = await plain.evaluate((g) => window[g].invoke('storage_save', { contents: 'x'.repeat(65 * 1024 * 1024) })
    .then(() => 'saved', (e) => e), shell);
  assert.equal(refusal, '请求内容过大（超过 64 MB）');
  await plain.close();

  assert.deepEqual(problems, [], 'every reply kept to the contract');
  page.evaluate((g) => window[g].invoke('exit_app', {}), shell).catch(() => {});
  assert.equal(await program.exited, 0);
});
