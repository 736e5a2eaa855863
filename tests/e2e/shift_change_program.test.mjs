// Two people changing shifts on one machine, through the program under Wine and the demo-seeded
// cloud stand-in: owner, team member, owner again, each logged in through the log-in page's form
// and logged out from the management panel, in one run and one browser profile (page storage
// kept across the rounds, as the engine's app windows keep it), every page handed out through the
// app-window opener as `scripts/run` has it. Every log-in brings the panel up and shows exactly
// what the server gives that account: the owner its private category and replies, the member none
// of them, whoever was logged in before. Earlier pages stay open to the end, as app windows stay
// open after their window is gone.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchBrowser } from './lib/browser.mjs';
import { startCloud } from './lib/cloud.mjs';
import { exposeModules, started } from './lib/float-page.mjs';
import { loginStarted } from './lib/login-page.mjs';
import { appDataFolder, freePort, openChecked, startProgram, waitFor } from './lib/program.mjs';

const PHONE = '13800000000';
const PASSWORD = 'demo1234';
const authFile = () => path.join(appDataFolder(), 'auth.json');

// What the demo account's library holds for each of its people.
const SHARED = ['售前咨询', '售后服务', '物流快递'];
const PRIVATE = ['我的常用'];
const ROUNDS = [
  { who: 'owner', code: '1001', categories: [...SHARED, ...PRIVATE], replies: 9 },
  { who: 'member', code: '1002', categories: SHARED, replies: 7 },
  { who: 'owner', code: '1001', categories: [...SHARED, ...PRIVATE], replies: 9 },
  { who: 'member', code: '1002', categories: SHARED, replies: 7 },
  { who: 'owner', code: '1001', categories: [...SHARED, ...PRIVATE], replies: 9 },
];

async function logInThroughForm(page, { who, code }) {
  await loginStarted(page);
  await page.click(who === 'owner' ? '#roleOwner' : '#roleMember');
  await page.fill('#loginPhone', PHONE);
  if (who !== 'owner') await page.fill('#loginCode', code);
  await page.fill('#loginPassword', PASSWORD);
  await page.click('#btnLogin');
}

async function logOutThroughPanel(page) {
  await page.click('#btnManage');
  await page.waitForSelector('#mgrLayer:not([hidden])');
  await page.click('.acc-logout');
  await page.waitForSelector('#confirmMask:not([hidden])');
  await page.click('#confirmOk');
}

// What the panel shows once its sync is over: the category chips drawn under each group when its
// chip is clicked, and the number of replies it counts in all.
async function shown(page) {
  await page.waitForFunction(() => __ui.cloud.cloud.token !== null && !__ui.cloud.sync.busy && __ui.cloud.sync.baseline !== null);
  const chipsOf = async (group) => {
    await page.click(`#navChips [data-group="${group}"]`);
    return page.$$eval('#subChips .sub-chip:not(.add)', (cs) => cs.map((c) => c.textContent).sort());
  };
  const work = await chipsOf('group_work');
  const personal = await chipsOf('group_personal');
  const replies = await page.evaluate(() => __ui.store.store.data.templates.length);
  return { work, personal, replies };
}

test('owner, member and owner again on one machine: each log-in shows that account\'s own library', async (t) => {
  const cloud = await startCloud({ seedDemo: true });
  t.after(() => cloud.stop());
  fs.rmSync(authFile(), { force: true });
  const browser = await launchBrowser();
  t.after(() => browser.close());
  const program = startProgram({}, { cloud, pagePort: await freePort(), appWindows: true });
  t.after(() => program.stop());

  for (const [n, round] of ROUNDS.entries()) {
    await t.test(`round ${n + 1}: the ${round.who} logs in and out`, async (tt) => {
      const login = await openChecked(tt, browser, await program.pageUrl('login', n));
      // The page stays open when its window goes, as an app window's page does.
      await login.evaluate(() => { window.close = () => {}; });
      await logInThroughForm(login, round);
      await waitFor(() => fs.existsSync(authFile()), 'the session file');
      const float = await openChecked(tt, browser, await program.pageUrl('float', n));
      await float.evaluate(() => { window.close = () => {}; });
      await started(float);
      await exposeModules(float);
      const seen = await shown(float);
      assert.deepEqual(seen, {
        work: SHARED.filter((c) => round.categories.includes(c)).sort(),
        personal: PRIVATE.filter((c) => round.categories.includes(c)).sort(),
        replies: round.replies,
      });
      await logOutThroughPanel(float);
      await waitFor(() => !fs.existsSync(authFile()), 'the log-out');
    });
  }
  const shownLines = program.log().split('\n').filter((l) => l.includes('[auth] 主窗已显示') || l.includes('窗口已显示（IsWindowVisible=true）'));
  assert.ok(shownLines.length >= ROUNDS.length, 'the panel came up at every log-in:\n' + program.log());
});
