// The floating panel page's client update notice: the check with the server and its timer, the
// banner above the reply list, the dismissal, the details dialog and the opening of download
// pages in the browser. The decisions live in lib/update.js; server texts go in as text.
import {
  POPUP_DELAY_MS, RECHECK_MS, UPDATE_KEYS, badgeTarget, bannerShown, bannerText, detailText, downloadTarget, hasUpdate,
  isWebAddress, noUpdateLine, popupDue, updateLine,
} from '../lib/update.js';
import { DEFAULT_SITE_ROOT } from '../lib/cloud-rules.js';
import { cloud } from './cloud.js';
import { isConfirmOpen, showConfirm } from './confirm.js';
import { appLog, inShell, invoke } from './shell.js';
import { showToast } from './toast.js';

// The account section draws the version badge from `updateView`; the page hands its redraw in.
export const updateHooks = { redrawAccount: () => {} };

export const updateView = {
  appVersion: '',
  appUpdate: null,
  updateDismissed: false,
  updateCheckTimer: null,
};

const errorText = (e) => (e && typeof e.message === 'string' && e.message !== '' ? e.message : String(e));

function readKey(key) {
  try { return localStorage.getItem(key); } catch { return null; }
}

// null removes the entry.
function writeKey(key, value) {
  try {
    if (value === null) localStorage.removeItem(key);
    else localStorage.setItem(key, value);
  } catch { /* ignored */ }
}

function redrawAccount() {
  try { updateHooks.redrawAccount(); } catch (e) { console.error(e); }
}

export async function fetchAppVersion() {
  if (updateView.appVersion) return updateView.appVersion;
  if (!inShell()) return '';
  try {
    const v = await invoke('app_version');
    if (typeof v === 'string' && v !== '') updateView.appVersion = v;
  } catch { /* stays unknown */ }
  return updateView.appVersion;
}

export function renderUpdateBanner() {
  const box = document.getElementById('updateBanner');
  if (!box) return;
  const u = updateView.appUpdate;
  const shown = bannerShown({
    update: u, dismissed: updateView.updateDismissed, dismissedAt: readKey(UPDATE_KEYS.dismissedAt), now: Date.now(),
  });
  box.replaceChildren();
  box.hidden = !shown;
  if (!shown) return;
  const { title, notes } = bannerText(u);
  const text = document.createElement('div');
  text.className = 'ub-text';
  const t = document.createElement('div');
  t.className = 'ub-title';
  t.textContent = title;
  const n = document.createElement('div');
  n.className = 'ub-notes';
  n.textContent = notes;
  text.append(t, n);
  const go = document.createElement('button');
  go.type = 'button';
  go.className = 'ub-go';
  go.textContent = '去更新';
  go.addEventListener('click', () => openUpdateDetail());
  const later = document.createElement('button');
  later.type = 'button';
  later.className = 'ub-later';
  later.title = '24 小时内不再提示';
  later.textContent = '稍后';
  later.addEventListener('click', () => dismissUpdate());
  box.className = 'update-banner';
  box.append(text, go, later);
}

export function dismissUpdate() {
  updateView.updateDismissed = true;
  writeKey(UPDATE_KEYS.dismissedAt, String(Date.now()));
  appLog('[update] 用户点了横幅「稍后」，24h 内不再显示');
  renderUpdateBanner();
}

export async function openExternal(url) {
  try {
    if (inShell()) {
      await invoke('open_url', { url });
    } else {
      if (!isWebAddress(url)) throw new Error('只支持 http/https 链接');
      window.open(url, '_blank', 'noopener');
    }
    showToast('已在浏览器打开下载页');
  } catch (e) {
    showToast('打开失败：' + errorText(e));
  }
}

export async function openUpdateDetail() {
  const u = updateView.appUpdate;
  if (!hasUpdate(u)) {
    showToast('暂无更新信息');
    return;
  }
  // A dialog pushed aside by another question was not declined: only the user's cancel dismisses.
  const yes = await showConfirm(detailText(updateView.appVersion, u), { title: '🎉 发现新版本', okText: '去下载', ifDisplaced: null });
  if (yes === null) return;
  if (!yes) {
    dismissUpdate();
    return;
  }
  const target = downloadTarget(u);
  if (target.url) await openExternal(target.url);
  else showToast(target.toast);
}

// The version badge of the account section.
export function openDownloadPage(ev) {
  if (ev) {
    ev.preventDefault();
    ev.stopPropagation();
  }
  return openExternal(badgeTarget(updateView.appUpdate, DEFAULT_SITE_ROOT));
}

// The pop-up never pushes aside a question on screen, the user's own or the update dialog still
// open from an earlier check: it is left out, the banner stays, and a pop-up left out counts as
// none for the throttle.
function maybePopupUpdate() {
  if (isConfirmOpen()) return;
  const now = Date.now();
  const lastPopupAt = readKey(UPDATE_KEYS.lastPopupAt);
  if (!popupDue({ update: updateView.appUpdate, lastPopupAt, now })) return;
  writeKey(UPDATE_KEYS.lastPopupAt, String(now));
  setTimeout(() => {
    if (isConfirmOpen()) {
      writeKey(UPDATE_KEYS.lastPopupAt, lastPopupAt);
      return;
    }
    openUpdateDetail().catch(() => {});
  }, POPUP_DELAY_MS);
}

export async function checkAppUpdate() {
  try {
    const version = await fetchAppVersion();
    if (!version) return;
    const answer = await cloud.checkVersion(version);
    if (!hasUpdate(answer)) {
      updateView.appUpdate = null;
      renderUpdateBanner();
      if (answer) redrawAccount();
      appLog(noUpdateLine(version, answer));
    } else {
      updateView.appUpdate = answer;
      appLog(updateLine(version, answer));
      renderUpdateBanner();
      redrawAccount();
      maybePopupUpdate();
    }
    if (answer && updateView.updateCheckTimer === null) {
      updateView.updateCheckTimer = setInterval(() => { checkAppUpdate(); }, RECHECK_MS);
    }
  } catch (e) {
    appLog('[update] 检查失败: ' + errorText(e));
  }
}
