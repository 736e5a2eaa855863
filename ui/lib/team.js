// The account section's decisions: the masked phone number, the member-code preview, the
// copyable log-in text, the creation rows' password check, which answers of GET /auth/me
// replace the page's user record, and the member ids allowed into markup and request paths.
import { parseBody } from './cloud-rules.js';

export const MAX_ROWS = 20;
export const FIRST_MEMBER_CODE = 1002;
export const DEFAULT_MAX_MEMBERS = 50;

export function maskPhone(p) {
  const s = typeof p === 'string' ? p : p === null || p === undefined ? '' : String(p);
  if (s === '') return '—';
  if (s.length === 11) return s.slice(0, 3) + '****' + s.slice(7);
  return s;
}

// The largest whole-number member code plus one, never below the first member's code.
export function nextCodeBase(list) {
  let base = FIRST_MEMBER_CODE;
  for (const m of Array.isArray(list) ? list : []) {
    const code = m && typeof m.account_code === 'string' ? m.account_code.trim() : '';
    if (!/^[0-9]{1,15}$/.test(code)) continue;
    base = Math.max(base, Number(code) + 1);
  }
  return base;
}

export function subAccInfoText(phone, rows, withPassword) {
  const lines = ['Tessavine 登录信息', '登录手机号：' + (phone ?? '')];
  for (const r of rows) {
    let line = '工号：' + r.code + '\u3000昵称：' + (r.name ? r.name : '员工' + r.code);
    if (withPassword && r.password) line += '\u3000密码：' + r.password;
    lines.push(line);
  }
  return lines.join('\n');
}

// The first creation row whose password is out of bounds, as the toast that names it, or null.
export function passwordProblem(rows) {
  for (let i = 0; i < rows.length; i++) {
    const n = String(rows[i].password ?? '').length;
    if (n >= 6 && n <= 72) continue;
    const where = rows.length > 1 ? '第 ' + (i + 1) + ' 行（工号 ' + rows[i].code + '）' : '';
    return where + '密码长度需在 6-72 位之间';
  }
  return null;
}

export const saveLabel = (n) => (n <= 1 ? '创建' : '创建 ' + n + ' 个');

// What an answer of GET /auth/me does to the page's user record: "relogin" (401), "replace"
// with `user` (a 2xx JSON answer with code 0; `user` null when it names none) or "keep" (any
// other failure: a server error must not pass for a logged-out user).
export function accountAnswer(status, text) {
  if (status === 401) return { action: 'relogin' };
  if (status < 200 || status > 299) return { action: 'keep' };
  const body = parseBody(text);
  if (!body || typeof body !== 'object' || Array.isArray(body) || body.code !== 0) return { action: 'keep' };
  const user = body.data && typeof body.data === 'object' && body.data.user && typeof body.data.user === 'object'
    && !Array.isArray(body.data.user) ? body.data.user : null;
  return { action: 'replace', user };
}

// A member id as a positive safe integer, or null.
export function memberId(v) {
  return typeof v === 'number' && Number.isSafeInteger(v) && v > 0 ? v : null;
}

export const isActive = (m) => !!m && m.status === 'active';
