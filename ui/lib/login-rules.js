// The log-in page's decisions without DOM: the form checks of each step, how an account answer
// is read, the base of the account endpoints, the device id sent, the remembered entry and the
// texts of a failure. Nothing here sends a request.
import { DEV_API_BASE, namedBase } from './cloud-rules.js';

export const AUTH_PLATFORM = 'desktop';
export const CRED_KEY = 'vf_saved_login';
export const OWNER_CODE = '1001';
// The loopback development server, used only outside the desktop program.
export const FALLBACK_AUTH_BASE = DEV_API_BASE + '/auth';
export const DEVICE_ID_MAX = 128;

export const TEXT = Object.freeze({
  badMemberCode: '请输入主账号分配给你的工号（如 1002）',
  badPhone: '请输入有效的手机号',
  noPassword: '请输入密码',
  noCaptcha: '请输入图形验证码',
  badSmsCode: '请输入6位数字验证码',
  badPasswordLength: '密码长度需在 6-72 之间',
  passwordMismatch: '两次密码输入不一致',
});

const PHONE = /^1[3-9]\d{9}$/;
const MEMBER_CODE = /^\d{4,6}$/;
const SMS_CODE = /^\d{6}$/;

export const validPhone = (phone) => PHONE.test(String(phone ?? ''));

// The first failing check of the log-in form, or null. The owner's code is fixed and not
// checked; the password is taken as typed.
export function loginCheck({ role, phone, code, password }) {
  if (role === 'member' && !MEMBER_CODE.test(code)) return TEXT.badMemberCode;
  if (!validPhone(phone)) return TEXT.badPhone;
  if (!password) return TEXT.noPassword;
  return null;
}

export function sendCodeCheck({ phone, captcha }) {
  if (!validPhone(phone)) return TEXT.badPhone;
  if (!captcha) return TEXT.noCaptcha;
  return null;
}

export const smsCodeCheck = (code) => (SMS_CODE.test(code) ? null : TEXT.badSmsCode);

// Lengths count UTF-16 code units, as the server counts them; neither text is trimmed.
export function newPasswordCheck(password, confirm) {
  if (password.length < 6 || password.length > 72) return TEXT.badPasswordLength;
  if (password !== confirm) return TEXT.passwordMismatch;
  return null;
}

function isRecord(v) {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

// An account answer, read whatever the HTTP status: { ok: true, data } when its code is 0 or
// 200, { ok: false, message } for any other body ("" when it carries no message). A body that
// is not JSON throws, as a request that could not be made does.
export function readAuthAnswer(text) {
  let body;
  try {
    body = JSON.parse(text);
  } catch (e) {
    throw new Error('响应不是 JSON');
  }
  const code = isRecord(body) ? body.code : undefined;
  if (code === 0 || code === 200) return { ok: true, data: isRecord(body) && body.data !== undefined ? body.data : null };
  const message = isRecord(body) && typeof body.message === 'string' ? body.message : '';
  return { ok: false, message };
}

// The text of any error: its message, else the error itself.
export function errorText(e) {
  if (e && typeof e === 'object' && typeof e.message === 'string' && e.message !== '') return e.message;
  return String(e);
}

export const connectionFailText = (e) => '无法连接服务器，请检查网络后重试（' + errorText(e) + '）';

// The account endpoints' base from the program's answer to `api_base`: { base } or, inside the
// shell, { error } when the command failed or named no server. Phone numbers and passwords go
// only to the server the program names; the loopback fallback is for a plain browser alone.
export function authBase({ inShell, answer, failure }) {
  if (!inShell) return { base: FALLBACK_AUTH_BASE };
  const named = namedBase({ answer, failureText: failure === undefined ? undefined : errorText(failure) });
  return named.base === undefined ? named : { base: named.base + '/auth' };
}

// The device id sent at log-in: the fingerprint cut to 128 characters, "" when there is none.
export function deviceIdFrom(fingerprint) {
  return typeof fingerprint === 'string' ? fingerprint.slice(0, DEVICE_ID_MAX) : '';
}

// A fingerprint for a plain browser, where the program cannot give one.
export function browserFingerprint(random = Math.random) {
  let s = '';
  while (s.length < 10) s += random().toString(36).slice(2);
  return 'web-fallback-' + s.slice(0, 10);
}

export function loginBody({ phone, password, code, deviceId }) {
  return { phone, password, accountCode: code, plat: AUTH_PLATFORM, deviceId };
}

export function finalStepBody({ tempToken, password, fingerprint }) {
  return { tempToken, password, deviceFingerprint: fingerprint, plat: AUTH_PLATFORM, deviceId: fingerprint };
}

// The remembered entry as page storage keeps it: exactly phone, code and role.
export function savedEntry({ phone, code, role }) {
  return { phone: String(phone), code: String(code), role: role === 'member' ? 'member' : 'owner' };
}

// The stored entry read back, or null when it is missing or unreadable.
export function readSavedEntry(text) {
  if (typeof text !== 'string') return null;
  let v;
  try { v = JSON.parse(text); } catch { return null; }
  if (!isRecord(v)) return null;
  const str = (x) => (typeof x === 'string' ? x : '');
  return { phone: str(v.phone), code: str(v.code), role: v.role === 'member' ? 'member' : 'owner' };
}

// Labels of the three-step form for each purpose.
export function purposeLabels(purpose) {
  return purpose === 'reset' ? { tab: '重置密码', finish: '重置密码' } : { tab: '注册', finish: '完成注册' };
}

// The field a form's focus goes to as it shows: the first one that can be typed in and is
// still empty; when every one holds something, the last (Enter then sends the form). `fields`
// are { id, value, editable } in the form's order; null when none can be typed in.
export function firstEmptyField(fields) {
  const open = fields.filter((f) => f.editable);
  if (open.length === 0) return null;
  const empty = open.find((f) => String(f.value ?? '') === '');
  return (empty || open[open.length - 1]).id;
}

// Whether Enter is the visible form's own: a focused button or link does what it says instead
// (a tab, a role, the captcha, "忘记密码？"), as it would for a click.
export function enterIsForms(tag) {
  const t = String(tag || '').toLowerCase();
  return t !== 'button' && t !== 'a';
}
