// How the page reads the cloud server's answers: the text of a rejected session, what a write,
// a page of replies, the category list, the version and the session check answered, how many
// reply pages a pull may ask for and whether its pages make the whole library, and the site's
// root address. Answers come in as status and body text; nothing here sends a request.
import { serverId } from './ids.js';
import { DEFAULT_SITE } from './site.js';

export const PAGE_SIZE = 100;
// The page's server outside the desktop program, until the program names its own.
export const DEV_API_BASE = 'http://127.0.0.1:3007/api';
// The site of a loopback server.
export const DEV_SITE = 'http://localhost:8082';
// The site root when the address names no other: the program's site setting.
export const DEFAULT_SITE_ROOT = DEFAULT_SITE.replace(/\/+$/, '');

export const TEXT = Object.freeze({
  emptyBase: '服务器地址为空',
  notLoggedIn: '未登录，请重新登录',
  displaced: '该账号已在另一台设备登录，请重新登录',
  upgraded: '系统已升级，请重新登录一次',
  expired: '登录已过期，请重新登录',
});

function isRecord(v) {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

// The server the program names in its answer to `api_base` (`failureText`: the text of a failed
// call): { base } without trailing slashes, or { error } when the call failed or named none.
// Inside the program there is no other address: tokens, phone numbers and passwords go only to
// the server the program names, never in clear to whatever listens on the development port.
export function namedBase({ answer, failureText }) {
  if (failureText !== undefined) return { error: failureText };
  const trimmed = typeof answer === 'string' ? answer.replace(/\/+$/, '') : '';
  return trimmed === '' ? { error: TEXT.emptyBase } : { base: trimmed };
}

// The body as a JSON value, or undefined when the text is not JSON.
export function parseBody(text) {
  if (typeof text !== 'string') return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

const message = (body) => (isRecord(body) && typeof body.message === 'string' && body.message !== '' ? body.message : '');
const codeOf = (body) => (isRecord(body) ? body.code : undefined);

// The text for a rejected session: the server's message when it sent one, else the text of the
// body's code.
export function authFailText(body) {
  const own = message(body);
  if (own) return own;
  const code = codeOf(body);
  if (code === 40101) return TEXT.displaced;
  if (code === 40102) return TEXT.upgraded;
  return TEXT.expired;
}

export const badFormatText = (status) => '服务器响应格式不正确（' + status + '）';

// An answer through the request wrapper: { ok: true, data } or { ok: false, text, status, code?,
// relogin? }. A 401 asks for the forced return to the log-in window. A write (`strict`)
// succeeds only with a 2xx status and a JSON envelope whose `code` is the integer 0, so that an
// error page or a proxy's answer never passes for a stored record; with `needId` its `data.id`
// must be a server id too.
export function writeAnswer(status, text, { strict = true, needId = false } = {}) {
  const body = parseBody(text);
  const obj = isRecord(body) ? body : {};
  if (status === 401) return { ok: false, text: authFailText(obj), status, code: obj.code, relogin: true };
  const has = Object.hasOwn(obj, 'code');
  if (status < 200 || status > 299 || (has && obj.code !== 0)) {
    return { ok: false, text: message(obj) || '请求失败 ' + status, status, code: obj.code };
  }
  if (!strict) return { ok: true, data: obj.data === undefined ? null : obj.data };
  if (!Number.isSafeInteger(obj.code)) return { ok: false, text: badFormatText(status), status };
  if (needId) {
    const id = isRecord(obj.data) ? serverId(obj.data.id) : null;
    if (id === null) return { ok: false, text: badFormatText(status), status };
    return { ok: true, data: { ...obj.data, id } };
  }
  return { ok: true, data: obj.data === undefined ? null : obj.data };
}

// Whether one reply from a page can be taken: an object with a server id whose title and
// content are texts where it sends them. An absent title is the server's untitled reply; a null
// one, or any other value, is a record this client cannot read.
export function readableReply(item) {
  if (!isRecord(item) || serverId(item.id) === null) return false;
  return ['title', 'content'].every((k) => item[k] === undefined || typeof item[k] === 'string');
}

export const malformedPageText = (status) => '拉取话术失败：响应格式不正确（' + status + '）';
export const unreadableRepliesText = (n) => '拉取话术失败：有 ' + n + ' 条话术无法读取';

// One page of GET /replies: { ok: true, list, total } or { ok: false, text, status?, code? }.
// Only an envelope of code 0 whose data holds a list and a whole, non-negative total is a page;
// anything else fails the pull as a server error does, and so does a page holding a reply that
// cannot be read: a library with a hole in it is never taken for the server's.
export function replyPageAnswer(status, text) {
  if (status === 401) {
    const body = parseBody(text);
    const obj = isRecord(body) ? body : {};
    return { ok: false, text: authFailText(obj), status, code: obj.code };
  }
  if (status < 200 || status > 299) return { ok: false, text: '拉取话术失败（' + status + '）', status };
  const body = parseBody(text);
  if (body === undefined) return { ok: false, text: '拉取话术失败：响应不是 JSON（' + status + '）', status };
  if (!isRecord(body) || body.code !== 0) return { ok: false, text: message(body) || '拉取话术失败', status };
  const data = body.data;
  if (!isRecord(data) || !Array.isArray(data.list) || !Number.isSafeInteger(data.total) || data.total < 0) {
    return { ok: false, text: malformedPageText(status), status };
  }
  const unreadable = data.list.filter((item) => !readableReply(item)).length;
  if (unreadable > 0) return { ok: false, text: unreadableRepliesText(unreadable), status };
  return { ok: true, list: data.list, total: data.total };
}

export const shiftedText = '云端话术在同步期间有变动，本次未应用';
export const incompleteText = (got, total) => '拉取话术不完整：收到 ' + got + ' 条，云端共 ' + total + ' 条';

// The pages of one pull (their answers in page order) as the whole library: { ok: true, list }
// only when every page counts the same total and together they hold exactly that many replies.
// Pages that disagree, or more replies than the total, mean the library changed between two
// page reads; fewer mean pages went missing. Either way { ok: false, text, retry: true }: what
// was read is a mix or a part of the library, to be read again, never taken.
export function wholeLibrary(pages) {
  const list = pages.flatMap((p) => p.list);
  const total = pages.length > 0 ? pages[0].total : 0;
  if (pages.some((p) => p.total !== total) || list.length > total) return { ok: false, text: shiftedText, retry: true };
  if (list.length < total) return { ok: false, text: incompleteText(list.length, total), retry: true };
  return { ok: true, list };
}

// GET /categories: { ok: true, list } or { ok: false, text }. An empty list is only ever the
// server's real answer.
export function categoriesAnswer(status, text) {
  const body = parseBody(text);
  if (status === 401) return { ok: false, text: authFailText(isRecord(body) ? body : {}), status };
  if (status < 200 || status > 299) return { ok: false, text: '拉取分类失败（' + status + '）', status };
  if (!isRecord(body) || body.code !== 0 || !Array.isArray(body.data)) {
    return { ok: false, text: message(body) || '拉取分类失败：响应格式不正确（' + status + '）', status };
  }
  return { ok: true, list: body.data };
}

// GET /replies/version: the version text, or null for any failure.
export function versionAnswer(status, text) {
  if (status < 200 || status > 299) return null;
  const body = parseBody(text);
  const data = isRecord(body) && isRecord(body.data) ? body.data : null;
  return data && typeof data.v === 'string' ? data.v : null;
}

// Whether the session may use a reply now, from GET /auth/me: "ok", "kicked" (with the text
// the log-in window shows) or "neterr". `status` null: the request could not be completed.
export function sessionVerdict({ token, status, text }) {
  if (!token) return { verdict: 'kicked', text: TEXT.notLoggedIn };
  if (status === null || status === undefined) return { verdict: 'neterr' };
  if (status === 401) {
    const body = parseBody(text);
    return { verdict: 'kicked', text: authFailText(isRecord(body) ? body : {}) };
  }
  if (status < 200 || status > 299) return { verdict: 'neterr' };
  const body = parseBody(text);
  if (body === undefined) return { verdict: 'neterr' };
  if (isRecord(body) && Object.hasOwn(body, 'code') && body.code !== 0) return { verdict: 'neterr' };
  return { verdict: 'ok' };
}

// How many reply pages a pull asks for at most, once a page has said the total: every page
// that can hold a reply, and one more for a list that grew meanwhile. A server that repeats
// its pages cannot keep the pull going.
export function maxReplyPages(total) {
  const n = Number.isFinite(total) && total > 0 ? total : 0;
  return Math.ceil(n / PAGE_SIZE) + 1;
}

// The pages after the first that its total foretells (2 up to the last page that can hold a
// reply), which a pull may read side by side and then take in order, as if read one by one.
export function foretoldPages(total) {
  const n = Number.isFinite(total) && total > 0 ? total : 0;
  return Array.from({ length: Math.max(0, Math.ceil(n / PAGE_SIZE) - 1) }, (_, i) => i + 2);
}

// Whether the pull goes on after page `pagesRead` (1-based) that brought `pageLength` items.
export function wantsNextPage({ collected, total, pageLength, pagesRead }) {
  if (pageLength === 0) return false;
  if (collected >= (Number.isFinite(total) ? total : 0)) return false;
  return pagesRead < maxReplyPages(total);
}

const LOOPBACK = /^(localhost|127\.0\.0\.1)$/i;

// The site's root address from the page's server address.
export function webBase(base) {
  const b = String(base ?? '').replace(/\/+$/, '');
  let host = '';
  try { host = new URL(b).hostname; } catch { host = ''; }
  if (LOOPBACK.test(host)) return DEV_SITE;
  const root = b.replace(/\/api$/, '');
  return root === '' ? DEFAULT_SITE_ROOT : root;
}
