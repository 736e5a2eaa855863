// The client update notice's decisions without DOM: how the version answer is read, whether the
// banner shows and the pop-up is due, the banner's and the dialog's texts, the log lines, and
// which address a click opens. The server alone decides whether an update exists.

export const UPDATE_KEYS = Object.freeze({ dismissedAt: 'updateBannerDismissedAt', lastPopupAt: 'updateLastPopupAt' });
export const DAY_MS = 86400000;
export const RECHECK_MS = 14400000;
export const POPUP_DELAY_MS = 600;

function isRecord(v) {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

const trimmed = (v) => (typeof v === 'string' ? v.trim() : '');

// GET /app/version: the answer's data, or null for a non-2xx status, a body that is not JSON, a
// code other than 0 or no data.
export function versionCheckAnswer(status, text) {
  if (!(status >= 200 && status <= 299)) return null;
  let body;
  try { body = JSON.parse(text); } catch { return null; }
  if (!isRecord(body) || body.code !== 0) return null;
  return isRecord(body.data) ? body.data : null;
}

export const hasUpdate = (data) => isRecord(data) && data.has_update === true;

// A stored time in milliseconds, or null when it is missing or unreadable.
export function readTime(text) {
  if (typeof text !== 'string' || !/^\s*\d+\s*$/.test(text)) return null;
  const n = Number(text);
  return Number.isSafeInteger(n) ? n : null;
}

// Whether the banner shows: an update is known, not dismissed in this page load, and either
// required or not dismissed within the last 24 hours (a zero time never suppresses).
export function bannerShown({ update, dismissed, dismissedAt, now }) {
  if (!hasUpdate(update) || dismissed) return false;
  if (update.must_update === true) return true;
  const t = readTime(dismissedAt);
  return !(t && now - t < DAY_MS);
}

// Whether the details dialog opens by itself: at every check for a required update, else once
// in 24 hours.
export function popupDue({ update, lastPopupAt, now }) {
  if (!hasUpdate(update)) return false;
  if (update.must_update === true) return true;
  const t = readTime(lastPopupAt);
  return t === null || now - t >= DAY_MS;
}

export function bannerText(update) {
  return {
    title: '发现新版本 v' + String(update.version ?? '') + (update.must_update === true ? '（需要更新）' : ''),
    notes: trimmed(update.notes) || '有新版本可用，建议更新到最新版。',
  };
}

export function detailText(appVersion, update) {
  const lines = ['当前版本：v' + (appVersion || '未知'), '最新版本：v' + String(update.version ?? ''), ''];
  const notes = trimmed(update.notes);
  if (notes) lines.push('本次更新：', notes, '');
  if (trimmed(update.download_url)) {
    if (update.must_update === true) lines.push('这个版本需要更新后才能继续使用。', '现在去下载安装包吗？');
    else lines.push('现在去下载安装包吗？', '下载后双击安装即可覆盖旧版本，话术数据不会丢失。');
  } else {
    lines.push('请到官网下载最新版本。');
  }
  return lines.join('\n');
}

// What "去下载" does: { url } to open, or { toast } when the answer names no address.
export function downloadTarget(update) {
  const page = trimmed(update.page_url);
  const file = trimmed(update.download_url);
  if (page) return { url: page };
  if (file) return { url: file };
  return { toast: '请联系客服获取最新版本' };
}

// The version badge's address: the download page, the installer, or the site's download page.
export function badgeTarget(update, siteRoot) {
  const u = isRecord(update) ? update : {};
  return trimmed(u.page_url) || trimmed(u.download_url) || String(siteRoot).replace(/\/+$/, '') + '/download.html';
}

export function noUpdateLine(version, answer) {
  return '[update] 本机 v' + version + '，无更新' + (answer ? '（最新 v' + String(answer.version ?? '') + '）' : '（接口无响应）');
}

export function updateLine(version, update) {
  return '[update] 本机 v' + version + ' → 最新 v' + String(update.version ?? '') + '，must_update=' + (update.must_update === true ? '1' : '0') +
    '，download_url=' + (trimmed(update.download_url) ? '有' : '无');
}

// Whether a plain browser may be sent to `url`: web addresses only, never script or file ones.
export function isWebAddress(url) {
  try {
    const u = new URL(String(url));
    return u.protocol === 'http:' || u.protocol === 'https:';
  } catch {
    return false;
  }
}
