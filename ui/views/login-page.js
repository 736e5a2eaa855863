// The log-in page: its opening order (the remembered log-in, the boot message, the server's base
// before any request), the log-in form with its roles, the three-step form for registering and
// resetting a password, the message box and the Enter key. It talks to the program through the
// shell's global directly and to the server with requests of its own; the decisions live in
// lib/login-rules.js.
import {
  CRED_KEY, OWNER_CODE, authBase, browserFingerprint, connectionFailText, deviceIdFrom, enterIsForms, errorText,
  finalStepBody, firstEmptyField, loginBody, loginCheck, newPasswordCheck, purposeLabels, readAuthAnswer, readSavedEntry,
  savedEntry, sendCodeCheck, smsCodeCheck,
} from '../lib/login-rules.js';

const $ = (id) => document.getElementById(id);

function shell() {
  const g = window.__velmarinthShell;
  return g && typeof g.invoke === 'function' ? g : null;
}

export const inShell = () => shell() !== null;

function invoke(name, args = {}) {
  const g = shell();
  return g ? g.invoke(name, args) : Promise.reject(new Error('当前环境不支持该操作'));
}

export const state = {
  apiBase: null,       // the account endpoints' base, once resolved
  baseError: null,     // why there is none (inside the program only)
  loginRole: 'owner',
  authPurpose: 'register',
  currentStep: 1,
  captchaToken: '',
  currentPhone: '',
  tempToken: '',
};

// Whose request is under way: a handler called again meanwhile (a second Enter) returns at once.
const busy = { login: false, send: false, verify: false, finish: false };

// ---- message box

export function showMsg(text, kind = 'error') {
  const box = $('msg');
  box.textContent = String(text);
  box.className = 'msg ' + (kind === 'success' ? 'success' : 'error');
  box.hidden = false;
}

export function hideMsg() {
  const box = $('msg');
  box.hidden = true;
  box.textContent = '';
}

// ---- requests

async function request(method, path, body, { withCredentials = false } = {}) {
  if (state.apiBase === null) throw new Error(state.baseError || '服务器地址为空');
  const init = { method, headers: { 'Content-Type': 'application/json' }, credentials: withCredentials ? 'include' : 'omit' };
  if (body !== undefined) init.body = JSON.stringify(body);
  const r = await fetch(state.apiBase + path, init);
  return readAuthAnswer(await r.text());
}

async function resolveBase() {
  let input = { inShell: inShell() };
  if (input.inShell) {
    try {
      input.answer = await invoke('api_base');
    } catch (e) {
      input.failure = e;
    }
  }
  const r = authBase(input);
  state.apiBase = r.base ?? null;
  state.baseError = r.error ?? null;
}

// The fingerprint at log-in: never stops the attempt.
async function getDeviceIdSafe() {
  if (!inShell()) return '';
  try {
    return deviceIdFrom(await invoke('get_device_fingerprint'));
  } catch {
    return '';
  }
}

// The fingerprint of the final registration or reset step: "" when the machine gives none, as at
// log-in, so that a machine without readable serials can still register.
async function finalFingerprint() {
  if (!inShell()) return browserFingerprint();
  try {
    const f = await invoke('get_device_fingerprint');
    return typeof f === 'string' ? f : '';
  } catch {
    return '';
  }
}

// Hands the session to the program; a refusal is the log-in's failure, not a lost connection.
async function handOver(data) {
  if (!inShell()) return;
  const token = data && typeof data.token === 'string' ? data.token : '';
  const user = JSON.stringify(data && data.user !== undefined ? data.user : null);
  try {
    await invoke('login_success', { token, user });
  } catch (e) {
    showMsg('登录失败：' + errorText(e), 'error');
  }
}

function busyButton(id, label) {
  const b = $(id);
  b.disabled = true;
  b.textContent = label;
}

function freeButton(id, label) {
  const b = $(id);
  b.disabled = false;
  b.textContent = label;
}

// A step that succeeded stays busy, its button shown but disabled, until `next` has shown what
// follows `ms` later: Enter in the meantime sends nothing again.
function advanceLater(key, id, label, ms, next) {
  $(id).textContent = label;
  setTimeout(() => {
    busy[key] = false;
    freeButton(id, label);
    next();
  }, ms);
}

// ---- remembered log-in

async function rememberOrForget(entry, password) {
  if ($('rememberMe').checked) {
    const e = savedEntry(entry);
    try { localStorage.setItem(CRED_KEY, JSON.stringify(e)); } catch { /* ignored */ }
    await invoke('cred_save', { ...e, password }).catch(() => {});
  } else {
    try { localStorage.removeItem(CRED_KEY); } catch { /* ignored */ }
    await invoke('cred_clear').catch(() => {});
  }
}

async function restoreSaved() {
  let entry = null;
  try { entry = readSavedEntry(localStorage.getItem(CRED_KEY)); } catch { entry = null; }
  if (!entry) return;
  setLoginRole(entry.role);
  if (entry.phone === '' || entry.code === '') return;
  $('loginPhone').value = entry.phone;
  $('loginCode').value = entry.code;
  if (inShell()) {
    try {
      const pw = await invoke('cred_load', { phone: entry.phone, code: entry.code, role: entry.role });
      if (typeof pw === 'string' && pw !== '') $('loginPassword').value = pw;
    } catch { /* no password then */ }
  }
  $('rememberMe').checked = true;
}

// ---- focus

// The fields of each form in their order, as they show.
const FORM_FIELDS = {
  login: ['loginPhone', 'loginCode', 'loginPassword'],
  1: ['regPhone', 'captchaInput'],
  2: ['smsCode'],
  3: ['newPassword', 'confirmPassword'],
};

// The focus goes to the first empty field of the form that shows; a read-only field is passed.
export function focusFirstEmpty(form) {
  const id = firstEmptyField((FORM_FIELDS[form] || []).map((f) => {
    const el = $(f);
    return { id: f, value: el.value, editable: !el.readOnly && !el.disabled };
  }));
  if (id) $(id).focus();
}

// ---- log-in form

export function setLoginRole(role) {
  state.loginRole = role === 'member' ? 'member' : 'owner';
  const code = $('loginCode');
  const member = state.loginRole === 'member';
  $('roleOwner').classList.toggle('active', !member);
  $('roleMember').classList.toggle('active', member);
  // The fixed owner's code takes no keys: Tab goes past it.
  if (member) {
    code.readOnly = false;
    code.removeAttribute('tabindex');
    if (code.value === OWNER_CODE) code.value = '';
    code.placeholder = '如 1002';
    $('codeHint').textContent = '请输入主账号分配给你的工号';
    code.focus();
  } else {
    code.readOnly = true;
    code.tabIndex = -1;
    code.value = OWNER_CODE;
    code.placeholder = '';
    $('codeHint').textContent = '主账号工号固定 1001';
  }
  hideMsg();
}

export async function handleLogin() {
  if (busy.login) return;
  hideMsg();
  const phone = $('loginPhone').value.trim();
  const code = $('loginCode').value.trim();
  const password = $('loginPassword').value;
  const bad = loginCheck({ role: state.loginRole, phone, code, password });
  if (bad) {
    showMsg(bad);
    return;
  }
  busy.login = true;
  busyButton('btnLogin', '登录中...');
  try {
    const deviceId = await getDeviceIdSafe();
    const a = await request('POST', '/login', loginBody({ phone, password, code, deviceId }));
    if (!a.ok) {
      showMsg(a.message || '登录失败');
      return;
    }
    await rememberOrForget({ phone, code, role: state.loginRole }, password);
    showMsg('登录成功', 'success');
    await handOver(a.data);
  } catch (e) {
    showMsg(connectionFailText(e));
  } finally {
    busy.login = false;
    freeButton('btnLogin', '登录');
  }
}

// ---- tabs and the three-step form

function setPurpose(purpose) {
  state.authPurpose = purpose === 'reset' ? 'reset' : 'register';
  const labels = purposeLabels(state.authPurpose);
  $('tabRegister').textContent = labels.tab;
  if (!busy.finish) $('btnFinish').textContent = labels.finish;
}

function showForm(which) {
  const login = which === 'login';
  $('tabLogin').classList.toggle('active', login);
  $('tabRegister').classList.toggle('active', !login);
  $('tabs').classList.toggle('right', !login);
  $('loginForm').hidden = !login;
  $('registerForm').hidden = login;
  hideMsg();
  if (login) focusFirstEmpty('login');
}

export function switchTab(which) {
  setPurpose('register');
  showForm(which);
  if (which !== 'login') {
    loadCaptcha();
    showRegisterStep(1);
  }
}

export function startForgot() {
  setPurpose('reset');
  showForm('register');
  loadCaptcha();
  showRegisterStep(1);
  showMsg('输入注册时的手机号，验证后可设置新密码', 'success');
}

export function showRegisterStep(n) {
  state.currentStep = n;
  for (const i of [1, 2, 3]) {
    $('step' + i).hidden = i !== n;
    $('bar' + i).classList.toggle('on', n >= i);
  }
  focusFirstEmpty(n);
}

export async function loadCaptcha() {
  const button = $('btnCaptcha');
  try {
    const a = await request('GET', '/captcha', undefined, { withCredentials: true });
    if (!a.ok || !a.data || typeof a.data.question !== 'string') throw new Error('no question');
    state.captchaToken = typeof a.data.token === 'string' ? a.data.token : '';
    button.textContent = a.data.question;
  } catch {
    button.textContent = '加载失败';
  }
}

export async function handleSendCode() {
  if (busy.send) return;
  hideMsg();
  const phone = $('regPhone').value.trim();
  const captcha = $('captchaInput').value.trim();
  const bad = sendCodeCheck({ phone, captcha });
  if (bad) {
    showMsg(bad);
    return;
  }
  busy.send = true;
  busyButton('btnSendCode', '发送中...');
  let advancing = false;
  try {
    const a = await request('POST', '/send-code', { phone, captcha, captchaToken: state.captchaToken, purpose: state.authPurpose },
      { withCredentials: true });
    if (!a.ok) {
      showMsg(a.message || '发送失败');
      return;
    }
    state.currentPhone = phone;
    $('smsHint').textContent = '验证码已发送至 ' + phone;
    showMsg('验证码已发送，请查收短信', 'success');
    advancing = true;
    advanceLater('send', 'btnSendCode', '获取验证码', 1500, () => { showRegisterStep(2); hideMsg(); });
  } catch (e) {
    showMsg(connectionFailText(e));
  } finally {
    if (!advancing) {
      busy.send = false;
      freeButton('btnSendCode', '获取验证码');
    }
  }
}

export async function handleVerifyCode() {
  if (busy.verify) return;
  hideMsg();
  const code = $('smsCode').value.trim();
  const bad = smsCodeCheck(code);
  if (bad) {
    showMsg(bad);
    return;
  }
  busy.verify = true;
  busyButton('btnVerify', '验证中...');
  let advancing = false;
  try {
    const a = await request('POST', '/verify-code', { phone: state.currentPhone, code, purpose: state.authPurpose });
    if (!a.ok) {
      showMsg(a.message || '验证码错误');
      return;
    }
    state.tempToken = a.data && typeof a.data.tempToken === 'string' ? a.data.tempToken : '';
    showMsg('验证成功', 'success');
    advancing = true;
    advanceLater('verify', 'btnVerify', '下一步', 1000, () => { showRegisterStep(3); hideMsg(); });
  } catch (e) {
    showMsg(connectionFailText(e));
  } finally {
    if (!advancing) {
      busy.verify = false;
      freeButton('btnVerify', '下一步');
    }
  }
}

export async function handleCompleteRegister() {
  if (busy.finish) return;
  hideMsg();
  const password = $('newPassword').value;
  const bad = newPasswordCheck(password, $('confirmPassword').value);
  if (bad) {
    showMsg(bad);
    return;
  }
  const reset = state.authPurpose === 'reset';
  busy.finish = true;
  busyButton('btnFinish', '注册中...');
  let advancing = false;
  try {
    const fingerprint = await finalFingerprint();
    const a = await request('POST', reset ? '/reset-password' : '/complete-register',
      finalStepBody({ tempToken: state.tempToken, password, fingerprint }));
    if (!a.ok) {
      showMsg(a.message || (reset ? '重置失败' : '注册失败'));
      return;
    }
    if (reset) {
      showMsg('密码已重置，请用新密码登录', 'success');
      setPurpose('register');
      advancing = true;
      advanceLater('finish', 'btnFinish', purposeLabels(state.authPurpose).finish, 1200, () => switchTab('login'));
      return;
    }
    showMsg('注册成功！正在登录...', 'success');
    await handOver(a.data);
  } catch (e) {
    showMsg(connectionFailText(e));
  } finally {
    if (!advancing) {
      busy.finish = false;
      freeButton('btnFinish', purposeLabels(state.authPurpose).finish);
    }
  }
}

// ---- opening

function onEnter(e) {
  if (e.key !== 'Enter' || e.isComposing || e.keyCode === 229) return;
  if (e.target instanceof Element && !enterIsForms(e.target.tagName)) return;
  e.preventDefault();
  if (!$('loginForm').hidden) handleLogin();
  else if (state.currentStep === 1) handleSendCode();
  else if (state.currentStep === 2) handleVerifyCode();
  else handleCompleteRegister();
}

function link(id, fn) {
  $(id).addEventListener('click', (e) => { e.preventDefault(); fn(); });
}

async function showBootMessage() {
  if (!inShell()) return;
  try {
    const text = await invoke('login_boot_message');
    if (typeof text === 'string' && text !== '') showMsg(text);
  } catch { /* ignored */ }
}

async function start() {
  for (const f of ['loginForm', 'registerForm']) $(f).addEventListener('submit', (e) => e.preventDefault());
  setLoginRole('owner');
  await restoreSaved();
  focusFirstEmpty('login');
  await showBootMessage();
  await resolveBase();
  $('btnClose').addEventListener('click', () => { if (inShell()) invoke('close_window').catch(() => {}); });
  $('roleOwner').addEventListener('click', () => setLoginRole('owner'));
  $('roleMember').addEventListener('click', () => setLoginRole('member'));
  $('tabLogin').addEventListener('click', () => switchTab('login'));
  $('tabRegister').addEventListener('click', () => switchTab('register'));
  link('forgotLink', startForgot);
  link('back1', () => { showRegisterStep(1); hideMsg(); });
  link('back2', () => { showRegisterStep(2); hideMsg(); });
  $('btnCaptcha').addEventListener('click', () => loadCaptcha());
  $('btnLogin').addEventListener('click', () => handleLogin());
  $('btnSendCode').addEventListener('click', () => handleSendCode());
  $('btnVerify').addEventListener('click', () => handleVerifyCode());
  $('btnFinish').addEventListener('click', () => handleCompleteRegister());
  await loadCaptcha();
  document.addEventListener('keydown', onEnter);
}

export const started = start();
