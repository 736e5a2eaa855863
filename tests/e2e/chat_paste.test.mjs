// A page puts a reply into the chat application's input box through the page channel, as the
// panel page does: send (text and Enter) and paste (text only), into a stand-in chat program.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from './lib/browser.mjs';
import { startFakeChat } from './lib/fake-chat.mjs';
import { startProgram, waitFor } from './lib/program.mjs';

test('a page sends and pastes a reply into the chat window', async (t) => {
  const chat = startFakeChat(t);
  await waitFor(() => chat.read(), 'the chat window');
  const program = startProgram();
  t.after(() => program.stop());
  const browser = await launchBrowser();
  t.after(() => browser.close());
  const page = await browser.context.newPage();
  await page.goto(await program.pageUrl('login'));
  const invoke = (name, args) => page.evaluate(([n, a]) => window.__velmarinthShell.invoke(n, a), [name, args]);

  const reply = '您好，您的订单已发货，单号 SF1234567890。';
  assert.equal(await invoke('send_to_wechat', { text: reply }), '已发送到微信');
  const sent = await waitFor(() => { const r = chat.read(); return r && r.enters === 1 ? r : null; }, 'the sent reply');
  assert.equal(sent.sent, reply);
  assert.equal(sent.text, '', 'Enter sent the box');

  const draft = '稍等，我帮您查一下。';
  await invoke('paste_to_wechat', { text: draft });
  const pasted = await waitFor(() => { const r = chat.read(); return r && r.text === draft ? r : null; }, 'the pasted reply');
  assert.equal(pasted.enters, 1, 'pasting does not send');

  const rejected = await page.evaluate(() => window.__velmarinthShell.invoke('send_to_wechat', { text: 5 }).then(() => 'resolved', (e) => typeof e));
  assert.equal(rejected, 'string');
});
