// The account side of the panel page: who is logged in (the user record of GET /auth/me), the
// "👤 账号" section at the end of the management panel, the owner's team members (list,
// creation dialog with its one-time password list, copy, disable or enable, delete) and the
// log-out. Names, codes and phone numbers go in as text; member actions carry only the id,
// taken as a safe integer.
import {
  DEFAULT_MAX_MEMBERS, MAX_ROWS, accountAnswer, isActive, maskPhone, memberId, nextCodeBase, passwordProblem, saveLabel,
  subAccInfoText,
} from '../lib/team.js';
import { cloud } from './cloud.js';
import { showConfirm } from './confirm.js';
import { endSession, store } from './library-store.js';
import { closeMgr, isMgrOpen } from './manager.js';
import { copyText } from './main-view.js';
import { applyAuthFooter, openLoginWindow } from './session.js';
import { appLog } from './shell.js';
import { showToast } from './toast.js';
import { enterSubmits, focusReturn } from './focus.js';
import { fetchAppVersion, openDownloadPage, updateView } from './update.js';
import { el } from './dom.js';

const $ = (id) => document.getElementById(id);
const errText = (e) => (typeof e === 'string' ? e : e && typeof e.message === 'string' ? e.message : String(e));
const NAME_FOCUS_DELAY_MS = 60;

const emptyMembers = () => ({ loaded: false, loading: false, list: [], max: DEFAULT_MAX_MEMBERS, err: '' });

export const account = {
  accountInfo: null,
  subAccState: emptyMembers(),
  lastSubAccDone: null,
};

// Counts the accounts this page has known: an answer about an earlier one finds it changed.
let accountEpoch = 0;
// Counts the openings and closings of the creation dialog: an answer for an earlier one finds
// it changed and leaves its passwords nowhere.
let dialogSerial = 0;
// Where the focus goes back to when the creation dialog closes.
let giveBack = null;

const isOwner = () => !!account.accountInfo && account.accountInfo.role === 'owner';
const text = (v) => (v === null || v === undefined ? '' : String(v));
const memberById = (id) => account.subAccState.list.find((m) => m && memberId(m.id) !== null && m.id === id) || null;

function button(label, className, onClick, title) {
  const b = el('button', className, label);
  b.type = 'button';
  if (title) b.title = title;
  b.addEventListener('click', onClick);
  return b;
}

// --- Who is logged in --------------------------------------------------------------------------

export async function refreshAccountInfo() {
  if (!cloud.token) {
    account.accountInfo = null;
    return;
  }
  const token = cloud.token;
  const epoch = accountEpoch;
  let answer = null;
  try {
    const r = await fetch(cloud.url('/auth/me'), { headers: { Authorization: 'Bearer ' + token }, cache: 'no-store' });
    answer = accountAnswer(r.status, await r.text());
  } catch {
    answer = null;  // the earlier display stays
  }
  // A log-out or another log-in meanwhile: this answer is about a session that is gone.
  if (cloud.token !== token || epoch !== accountEpoch) return;
  if (answer && answer.action === 'relogin') {
    cloud.token = null;
    account.accountInfo = null;
    applyAuthFooter(false);
    return;
  }
  const before = account.accountInfo;
  if (answer && answer.action === 'replace') {
    account.accountInfo = answer.user;
    if (answer.user) {
      applyAuthFooter(true);
      store.learnOwner(answer.user);
    }
  }
  renderMgrAccount();
  // The panel was opened before the user was known: its member list is loaded now.
  if (!before && account.accountInfo && isMgrOpen()) loadSubAccounts();
}

// The user record and the team of the account that was logged in go, with the creation dialog
// and its passwords; an answer still on its way about that account is dropped.
function forgetAccount() {
  accountEpoch += 1;
  account.accountInfo = null;
  account.subAccState = emptyMembers();
  if ($('subAccModal')) closeSubAccModal();
}

// Another log-in while the page lives: no member of the previous account stays on screen to be
// acted on under the new token. The new user record reloads the members of an open panel.
export function accountChanged() {
  forgetAccount();
  renderMgrAccount();
}

// --- The section -------------------------------------------------------------------------------

function row(key, value, valueClass) {
  const r = el('div', 'acc-row');
  const v = el('span', 'acc-val' + (valueClass ? ' ' + valueClass : ''));
  if (typeof value === 'string') v.textContent = value;
  else v.append(...value);
  r.append(el('span', 'acc-key', key), v);
  return r;
}

function versionValue() {
  const version = updateView.appVersion ? 'v' + updateView.appVersion : '—';
  const u = updateView.appUpdate;
  const badge = u && u.has_update
    ? el('a', 'acc-badge acc-badge-new', '可更新 v' + text(u.version))
    : el('a', 'acc-badge acc-badge-ok', '已最新');
  badge.href = '#';
  badge.addEventListener('click', (e) => { openDownloadPage(e); });
  return [document.createTextNode(version + ' '), badge];
}

function memberCard(m) {
  const off = !isActive(m);
  const card = el('div', 'acc-member' + (off ? ' off' : ''));
  const who = el('div', 'acc-m-who');
  who.append(el('span', 'acc-m-code', text(m.account_code)),
    el('span', 'acc-m-name', (text(m.name) || '未命名') + (off ? '（已停用）' : '')));
  card.appendChild(who);
  const id = memberId(m.id);
  if (id !== null) {
    const acts = el('div', 'acc-m-acts');
    acts.append(
      button('复制', 'acc-act', () => copySubAccById(id), '复制登录信息'),
      off ? button('启用', 'acc-act', () => toggleSubAccount(id), '恢复登录')
        : button('停用', 'acc-act', () => toggleSubAccount(id), '停用（不影响数据，可恢复）'),
      button('删除', 'acc-act danger', () => deleteSubAccountAsk(id)));
    card.appendChild(acts);
  }
  return card;
}

export function renderMgrAccount() {
  const box = $('mgrAccount');
  if (!box) return;
  box.replaceChildren(el('div', 'mgr-section-title', '👤 账号'));
  const info = account.accountInfo;
  if (!cloud.token || !info) {
    box.append(row('登录状态', '未登录', 'acc-red'),
      el('div', 'acc-hint', '登录后，主账号可以在这里创建子账号，给员工使用。'),
      button('登录 / 注册', 'btn primary acc-btn', () => openLoginWindow()));
    return;
  }
  const owner = isOwner();
  const s = account.subAccState;
  box.append(row('手机号', maskPhone(info.phone)),
    row('账号', (text(info.name) || '—') + ' · ' + (owner ? '主账号' : '子账号 ' + text(info.account_code))),
    row('软件版本', versionValue()));
  if (owner) {
    box.appendChild(row('子账号', s.loaded ? s.list.length + ' / ' + s.max + ' 个' : '加载中…'));
    const list = el('div', 'acc-members');
    list.append(...s.list.filter((m) => m && typeof m === 'object').map(memberCard));
    box.appendChild(list);
  }
  if (s.err) box.appendChild(el('div', 'acc-hint acc-red', '子账号加载失败：' + s.err));
  else if (owner) box.appendChild(el('div', 'acc-hint', '子账号共用主账号的话术库，员工用主账号手机号 + 自己的工号 + 密码登录。'));
  const btns = el('div', 'acc-btns');
  if (owner) btns.appendChild(button('＋ 新建子账号', 'btn primary acc-btn', () => openSubAccModal()));
  btns.appendChild(button('退出登录', 'btn acc-btn acc-logout', () => { logoutAccount(); }));
  box.appendChild(btns);
}

// --- Members -----------------------------------------------------------------------------------

export async function loadSubAccounts() {
  const s = account.subAccState;
  if (!cloud.token || !account.accountInfo || !isOwner()) {
    account.subAccState = { ...emptyMembers(), loaded: true };
    return;
  }
  s.loading = true;
  s.err = '';
  renderMgrAccount();
  try {
    const data = await cloud._req('GET', '/auth/subaccounts');
    s.list = data && Array.isArray(data.subaccounts) ? data.subaccounts : [];
    s.max = data && Number.isSafeInteger(data.max) ? data.max : DEFAULT_MAX_MEMBERS;
  } catch (e) {
    s.err = errText(e);
  }
  s.loaded = true;
  s.loading = false;
  renderMgrAccount();
}

export function copySubAccById(id) {
  const m = memberById(memberId(id));
  if (!m) return;
  const phone = account.accountInfo ? text(account.accountInfo.phone) : '';
  return copyText(subAccInfoText(phone, [{ code: text(m.account_code), name: text(m.name) }], false), '已复制登录信息');
}

export async function toggleSubAccount(id) {
  const m = memberById(memberId(id));
  if (!m) return;
  const status = isActive(m) ? 'disabled' : 'active';
  const code = text(m.account_code);
  try {
    await cloud._req('PATCH', '/auth/subaccounts/' + m.id, { status });
    showToast(status === 'disabled' ? '已停用 ' + code + '（无法再登录，数据保留）' : '已启用 ' + code);
  } catch (e) {
    showToast('操作失败：' + errText(e));
  }
  await loadSubAccounts();
}

export async function deleteSubAccountAsk(id) {
  const m = memberById(memberId(id));
  if (!m) return;
  const code = text(m.account_code);
  const yes = await showConfirm('确定删除子账号 ' + code + '（' + (text(m.name) || '未命名') + '）吗？\n\n'
    + '· 该账号将无法再登录，数据一并删除；\n· 工号不回收，之后再建的是新工号。\n\n只是员工离职、以后可能还会用的话，建议用「停用」。');
  if (!yes) return;
  try {
    await cloud._req('DELETE', '/auth/subaccounts/' + m.id);
    showToast('已删除 ' + code);
  } catch (e) {
    showToast('删除失败：' + errText(e));
  }
  await loadSubAccounts();
}

// --- The creation dialog -----------------------------------------------------------------------

const rowsEl = () => [...$('subAccRows').querySelectorAll('.sa-row')];

function renumberRows() {
  const base = nextCodeBase(account.subAccState.list);
  const rows = rowsEl();
  rows.forEach((r, i) => { r.querySelector('.sa-code').textContent = String(base + i); });
  $('subAccSave').textContent = saveLabel(rows.length);
}

export function addSubAccRow() {
  if (rowsEl().length >= MAX_ROWS) {
    showToast('一次最多 20 个');
    return null;
  }
  const r = el('div', 'sa-row');
  const code = el('span', 'sa-code');
  code.title = '工号由系统按顺序分配';
  const name = el('input', 'sa-name');
  name.type = 'text';
  name.placeholder = '昵称（可留空）';
  name.autocomplete = 'off';
  const pw = el('input', 'sa-pw');
  pw.type = 'password';
  pw.placeholder = '密码（6-72 位）';
  pw.autocomplete = 'new-password';
  const x = button('✕', 'sa-del', () => removeSubAccRow(r), '删除这一行');
  r.append(code, name, pw, x);
  $('subAccRows').appendChild(r);
  renumberRows();
  return r;
}

export function removeSubAccRow(r) {
  if (rowsEl().length <= 1) {
    showToast('至少保留一行');
    return;
  }
  r.remove();
  renumberRows();
}

function showState(done) {
  $('subAccTitle').textContent = done ? '子账号创建成功' : '新建子账号';
  $('subAccForm').hidden = done;
  $('subAccDone').hidden = !done;
  $('subAccSave').hidden = done;
  $('subAccCopyAll').hidden = !done;
}

// The passwords typed or shown leave the page with the dialog.
function forgetPasswords() {
  dialogSerial += 1;
  account.lastSubAccDone = null;
  $('subAccDone').replaceChildren();
  $('subAccRows').replaceChildren();
}

export function openSubAccModal() {
  forgetPasswords();
  showState(false);
  $('subAccSave').disabled = false;
  const first = addSubAccRow();
  if ($('subAccModal').hidden) giveBack = focusReturn();
  $('subAccModal').hidden = false;
  // The first name takes the focus a moment later, unless the user has already gone into a field
  // of the dialog: what is being typed there stays where it is typed.
  setTimeout(() => {
    if (first && first.isConnected && !$('subAccModal').contains(document.activeElement)) first.querySelector('.sa-name').focus();
  }, NAME_FOCUS_DELAY_MS);
}

export function closeSubAccModal() {
  const wasOpen = !$('subAccModal').hidden;
  $('subAccModal').hidden = true;
  forgetPasswords();
  const back = giveBack;
  giveBack = null;
  if (wasOpen && back) back();
}

// The creation dialog as a layer of the page's Esc and Tab: Esc is its "关闭".
export const membersLayer = {
  isOpen: () => !!$('subAccModal') && !$('subAccModal').hidden,
  close: closeSubAccModal,
  box: () => $('subAccModal').querySelector('.form-box'),
};

function renderSubAccDone() {
  const d = account.lastSubAccDone;
  const box = $('subAccDone');
  box.replaceChildren(row('登录手机号', d.phone || '—'));
  d.rows.forEach((r, i) => {
    const line = el('div', 'sa-done-row');
    line.append(el('span', 'sa-code', r.code), el('span', 'sa-done-name', r.name), el('span', 'sa-done-pw', r.password),
      button('复制', 'acc-act', () => copySubAccDone(i)));
    box.appendChild(line);
  });
  box.append(el('div', 'acc-hint', '密码只在这里显示这一次，关掉就找不回来了（数据库里存的是加密串）。'),
    el('div', 'acc-hint', '忘了可以让员工用登录窗的「忘记密码」重置。'));
}

// One member of the done list by its index, or all of them without one.
export function copySubAccDone(index) {
  const d = account.lastSubAccDone;
  if (!d) return;
  if (index === undefined) return copyText(subAccInfoText(d.phone, d.rows, true), '已复制全部登录信息');
  const r = d.rows[index];
  if (!r) return;
  return copyText(subAccInfoText(d.phone, [r], true), '已复制 工号' + r.code + ' 的登录信息');
}

export async function saveSubAccModal() {
  const rows = rowsEl().map((r) => ({
    code: r.querySelector('.sa-code').textContent,
    name: r.querySelector('.sa-name').value.trim(),
    password: r.querySelector('.sa-pw').value,
  }));
  if (rows.length === 0) {
    showToast('请至少添加一行');
    return;
  }
  const bad = passwordProblem(rows);
  if (bad) {
    showToast(bad);
    return;
  }
  const btn = $('subAccSave');
  const label = btn.textContent;
  const serial = dialogSerial;
  btn.disabled = true;
  btn.textContent = '创建中…';
  try {
    const data = await cloud._req('POST', '/auth/subaccounts', { accounts: rows.map((r) => ({ name: r.name, password: r.password })) });
    const made = data && Array.isArray(data.accounts) ? data.accounts : [];
    // A dialog closed or reopened meanwhile shows no password of this answer, nor keeps one.
    if (serial === dialogSerial) {
      account.lastSubAccDone = {
        phone: account.accountInfo ? text(account.accountInfo.phone) : '',
        rows: made.map((a, i) => ({ code: text(a && a.account_code), name: text(a && a.name), password: rows[i] ? rows[i].password : '' })),
      };
      renderSubAccDone();
      showState(true);
    }
    showToast('已创建 ' + made.length + ' 个');
    loadSubAccounts();
  } catch (e) {
    showToast('创建失败：' + errText(e));
  } finally {
    if (serial === dialogSerial) {
      btn.disabled = false;
      btn.textContent = label;
    }
  }
}

// --- Log-out -----------------------------------------------------------------------------------

function callerFrames() {
  const lines = String(new Error().stack || '').split('\n').slice(3, 5).map((s) => s.trim()).filter(Boolean);
  return lines.length ? lines.join(' | ') : '?';
}

export async function logoutAccount() {
  appLog('[float] logoutAccount 触发，stack=' + callerFrames());
  const yes = await showConfirm('确定要退出当前账号吗？\n\n本地话术会保留，重新登录后可继续使用。');
  if (!yes) {
    appLog('[float] 用户取消了退出');
    return;
  }
  try {
    appLog('[float] 用户确认退出，开始 logout');
    await store.flushData();
    cloud.token = null;
    forgetAccount();
    await endSession('logout');
    applyAuthFooter(false);
    renderMgrAccount();
    closeMgr();
  } catch (e) {
    showToast('退出失败：' + errText(e));
  }
}

// The management panel opened: the section drawn with the running version, and the members.
export function accountOnOpen() {
  renderMgrAccount();
  if (!updateView.appVersion) fetchAppVersion().then((v) => { if (v) renderMgrAccount(); }, () => {});
  loadSubAccounts();
}

// The member dialog's buttons.
export function wireAccount() {
  if (!$('subAccModal')) return;
  $('subAccAdd').addEventListener('click', () => {
    const r = addSubAccRow();
    if (r) r.querySelector('.sa-name').focus();
  });
  $('subAccSave').addEventListener('click', () => { saveSubAccModal(); });
  $('subAccClose').addEventListener('click', closeSubAccModal);
  $('subAccCopyAll').addEventListener('click', () => { copySubAccDone(); });
  // Enter in a nickname or a password creates, as "创建" does; the done list has no field.
  enterSubmits($('subAccModal'), () => { if (!$('subAccSave').hidden && !$('subAccSave').disabled) saveSubAccModal(); });
}
