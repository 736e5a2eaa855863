// The page's knowledge of the session: the check with the server before a reply is used (good
// for 30 s), and the refresh of the log-in state when the page starts or a log-in completes.
import { sessionVerdict, webBase } from '../lib/cloud-rules.js';
import { cloud, forceRelogin, pollCloudVersion, startCloudPolling, sync, syncFromCloud } from './cloud.js';
import { inShell, invoke } from './shell.js';
import { showToast } from './toast.js';

export const AUTH_CHECK_TTL = 30000;

// Steps of the account section, which the page hands in.
export const sessionHooks = { refreshAccountInfo: async () => {} };

export const sessionView = { lastAuthCheckAt: 0 };

// The verdict with the text the log-in window shows when the session is gone.
export async function checkSession() {
  const token = cloud.token;
  if (!token) return sessionVerdict({ token });
  let status = null;
  let text = '';
  try {
    const r = await fetch(cloud.url('/auth/me'), {
      headers: { 'Content-Type': 'application/json', Authorization: 'Bearer ' + token },
      cache: 'no-store',
    });
    status = r.status;
    text = await r.text();
  } catch {
    status = null;
  }
  return sessionVerdict({ token, status, text });
}

export async function verifySessionOnline() {
  return (await checkSession()).verdict;
}

// Whether a reply may be used now. Only a successful check is remembered, from the time it
// started; a failed one leaves the next use to check again.
export async function gateUse() {
  const now = Date.now();
  if (now - sessionView.lastAuthCheckAt < AUTH_CHECK_TTL) return true;
  const { verdict, text } = await checkSession();
  if (verdict === 'ok') {
    sessionView.lastAuthCheckAt = now;
    return true;
  }
  if (verdict === 'kicked') {
    forceRelogin(text);
    return false;
  }
  showToast('网络连接异常，请检查网络后重试');
  return false;
}

export function applyAuthFooter(loggedIn) {
  const link = document.getElementById('loginLink');
  const sep = document.getElementById('loginSep');
  if (link) link.hidden = !!loggedIn;
  if (sep) sep.hidden = !!loggedIn;
}

export async function openLoginWindow() {
  if (!inShell()) {
    showToast('登录窗仅在桌面端可用');
    return;
  }
  try {
    await invoke('open_login');
  } catch (e) {
    showToast('打开登录窗失败：' + (e && e.message ? e.message : e));
  }
}

// Base and token from the program, the footer, a fresh version baseline with the poll running,
// and with `syncCloud` the whole library mirrored.
export async function refreshAuthState({ syncCloud = false } = {}) {
  const a = await cloud.auth();
  const loggedIn = !!(a && a.loggedIn === true && cloud.token);
  applyAuthFooter(loggedIn);
  sync.resetBaseline();
  if (loggedIn) {
    startCloudPolling();
    pollCloudVersion().catch(() => {});
  }
  if (syncCloud) await syncFromCloud();
  // The user record follows on its own: a hanging server must not hold the page's start-up.
  sessionHooks.refreshAccountInfo().catch(() => {});
}

export function siteAddress(page) {
  return webBase(cloud.base) + page;
}

// The user centre of the site, in the default browser; the panel never leaves its page.
export async function openSite() {
  const url = siteAddress('/profile.html');
  try {
    if (inShell()) await invoke('open_url', { url });
    else window.open(url, '_blank', 'noopener');
  } catch (e) {
    showToast('打开失败：' + (typeof e === 'string' ? e : e && e.message ? e.message : String(e)));
  }
}
