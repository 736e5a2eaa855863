// The main view of the panel page: the group and category chips, the filtered list of reply
// cards, selection by mouse and keys, using a reply (paste or send) behind the session check,
// the header's window toggles and the tabs. Library text goes into elements as text only.
import { applyFilter as filterReplies, copyDedup, listKey } from '../lib/filter.js';
import { createCardList } from './card-list.js';
import { store } from './library-store.js';
import { gateUse } from './session.js';
import { inShell, invoke } from './shell.js';
import { showToast } from './toast.js';
import { el } from './dom.js';

export const SUB_MAX_ROWS = 2;
const SEARCH_FOCUS_DELAY_MS = 60;

// Steps that belong to the management panel, the AI toolbox, editing and the update notice;
// those parts fill them in when they load.
export const hooks = {
  renderMgrNav: () => {},
  openManager: () => {},
  openCategoryDialog: () => {},
  openCategoryMenu: () => {},
  openReplyMenu: () => {},
  openBlankMenu: () => {},
  moveCard: () => {},
  switchAiTab: () => {},
  afterSubs: () => {},
};

// The view's state for the page's lifetime; the group and category filter live in the store's
// view, which the library's clean-ups re-home.
export const view = {
  keyword: '',
  filtered: [],
  selectedIndex: -1,
  lastCopy: null,        // { index, at } of the last use by copy that passed
  snapEnabled: true,
  pinEnabled: false,
  tab: 'templates',
};

const $ = (id) => document.getElementById(id);
const lib = () => store.data;

// --- Drawing -------------------------------------------------------------------------------

export function renderNav() {
  const row = $('navChips');
  if (!row) return;
  row.replaceChildren();
  // A name too long for the window ends in "…"; the tooltip holds it whole.
  const chip = (id, label, extra) => {
    const b = el('button', 'chip' + (extra ? ' ' + extra : ''));
    b.appendChild(el('span', 'chip-label', label));
    b.title = label;
    b.type = 'button';
    b.dataset.group = id;
    if (store.view.currentGroup === id) b.classList.add('active');
    b.addEventListener('click', () => selectGroup(id));
    return b;
  };
  for (const g of lib().groups) {
    const b = chip(g.id, (g.icon || '') + ' ' + (g.name ?? ''));
    const shared = g.type === 'shared';
    b.appendChild(el('span', 'scope' + (shared ? '' : ' private'), shared ? '共享' : '私'));
    row.appendChild(b);
  }
  row.appendChild(chip('ai', '🤖 AI 智能回复', 'second'));
  row.appendChild(chip('fav', '⭐ 收藏'));
}

export function renderSubs() {
  const area = $('subChips');
  if (!area) return;
  const group = store.view.currentGroup;
  if (group === 'fav') {
    area.replaceChildren();
    clampSubRows();
    return;
  }
  const subs = lib().subCats.filter((c) => c.parentId === group);
  // The same chips as drawn (a click on another category of the group): only the mark moves,
  // and the rows, measured already, stay.
  const drawn = area.querySelectorAll('.sub-chip:not(.add)');
  const add = area.querySelector('.sub-chip.add');
  if (add && area.dataset.group === group && drawn.length === subs.length
    && subs.every((c, i) => drawn[i].dataset.sub === c.id && drawn[i].textContent === String(c.name ?? ''))) {
    drawn.forEach((b) => b.classList.toggle('active', b.dataset.sub === store.view.currentSub));
    return;
  }
  area.replaceChildren();
  area.dataset.group = group;
  subs.forEach((c, index) => {
    const b = el('button', 'sub-chip', c.name ?? '');
    b.title = String(c.name ?? '');
    b.type = 'button';
    b.dataset.sub = c.id;
    b.dataset.drag = String(index);
    if (store.view.currentSub === c.id) b.classList.add('active');
    b.addEventListener('click', () => selectSub(c.id));
    b.addEventListener('contextmenu', (e) => { e.preventDefault(); hooks.openCategoryMenu(e, c.id); });
    area.appendChild(b);
  });
  const plus = el('button', 'sub-chip add', '＋');
  plus.type = 'button';
  plus.title = '新增二级分类';
  plus.addEventListener('click', () => hooks.openCategoryDialog(group === 'all' ? '' : group));
  area.appendChild(plus);
  clampSubRows();
  hooks.afterSubs();
}

// At most SUB_MAX_ROWS rows of category chips show; more scroll inside the area. The border
// belongs in the sum: one pixel less shows a cut-off strip of the next row.
export function clampSubRows() {
  const area = $('subChips');
  if (!area) return;
  const first = area.firstElementChild;
  if (!first) {
    area.style.maxHeight = '';
    return;
  }
  const cs = getComputedStyle(area);
  const px = (v) => { const n = parseFloat(v); return Number.isFinite(n) ? n : 0; };
  const rowGap = parseFloat(cs.rowGap);
  const gap = Number.isFinite(rowGap) ? rowGap : 6;
  const rowHeight = first.getBoundingClientRect().height;
  const padding = px(cs.paddingTop) + px(cs.paddingBottom);
  const border = px(cs.borderTopWidth) + px(cs.borderBottomWidth);
  area.style.maxHeight = Math.ceil(rowHeight * SUB_MAX_ROWS + gap * (SUB_MAX_ROWS - 1) + padding + border) + 'px';
}

export function applyFilter() {
  view.filtered = filterReplies(lib(), { currentGroup: store.view.currentGroup, currentSub: store.view.currentSub, keyword: view.keyword });
  view.selectedIndex = -1;
}

function countText() {
  return view.filtered.length + ' 条话术';
}

// The cards of `filtered`, drawn as they come near the view; their gestures use the reply at
// their list position.
const cards = createCardList({
  record: (i) => view.filtered[i],
  on: {
    select: (i) => selectTemplate(i),
    copy: (i) => copyTemplate(i),
    send: (i) => sendTemplate(i),
    menu: (e, i) => hooks.openReplyMenu(e, i),
    drop: (from, to) => hooks.moveCard(from, to),
  },
});

export function renderList() {
  const list = $('templateList');
  if (!list) return;
  cards.wire(list);
  if (view.filtered.length === 0) {
    cards.clear();
    const g = store.view.currentGroup;
    const box = el('div', 'empty');
    box.appendChild(el('div', 'empty-icon', '📭'));
    box.appendChild(el('div', '', '没有找到话术' + (g !== 'all' && g !== 'fav' ? '，点 ＋ 管理 可新增分类和话术' : '')));
    box.appendChild(el('div', 'empty-hint', '在空白处点右键，可新建话术 / 二级分类'));
    list.replaceChildren(box);
  } else {
    cards.draw(view.filtered.length, view.selectedIndex);
  }
  if (view.tab === 'templates') $('resultCount').textContent = countText();
}

export function refreshAllMain() {
  renderNav();
  renderSubs();
  applyFilter();
  renderList();
}

export function renderAll() {
  refreshAllMain();
  hooks.renderMgrNav();
}

export function normalizeCurrentGroup() {
  store.normalizeCurrentGroup();
}

export function selectGroup(id) {
  if (id === 'ai') {
    switchTab('aitools');
    hooks.switchAiTab('reply');
    return;
  }
  store.view.currentGroup = id;
  store.view.currentSub = '';
  renderNav();
  renderSubs();
  applyFilter();
  renderList();
}

export function selectSub(id) {
  store.view.currentSub = id;
  renderSubs();
  applyFilter();
  renderList();
}

export function highlight() {
  cards.highlight(view.selectedIndex);
}

// --- Using a reply ----------------------------------------------------------------------------

// The current record behind a card: the document's reply with the id of the record the card was
// drawn from, which a replace may have swapped for a new one.
function replyAt(index) {
  const shown = view.filtered[index];
  if (!shown) return null;
  return lib().templates.find((t) => t.id === shown.id) || null;
}

const titleOf = (t) => (t.title ? String(t.title) : '未命名');
const errText = (e) => (typeof e === 'string' ? e : e && e.message ? e.message : String(e));

export function selectTemplate(index) {
  view.selectedIndex = index;
  return copyTemplate(index);
}

function documentCopy(text) {
  const area = document.createElement('textarea');
  area.value = text;
  area.style.position = 'fixed';
  area.style.top = '-1000px';
  document.body.appendChild(area);
  area.select();
  let ok = false;
  try { ok = document.execCommand('copy'); } finally { area.remove(); }
  if (!ok) throw new Error('复制命令不可用');
}

export async function copyTemplate(index) {
  const d = copyDedup(view.lastCopy, index, Date.now());
  if (!d.pass) return;
  view.lastCopy = d.last;
  const t = replyAt(index);
  if (!t) return;
  const text = typeof t.content === 'string' ? t.content : '';
  const title = titleOf(t);
  if (!(await gateUse())) return;
  const api = window.api;
  if (api && api.window && typeof api.window.pasteToWechat === 'function') {
    try {
      const r = await api.window.pasteToWechat(text);
      if (r && typeof r === 'object' && r.error) showToast('✓ 已复制（未找到微信）：' + title);
      else showToast('✓ 已粘贴到微信：' + title);
    } catch (e) {
      showToast('复制失败: ' + errText(e));
    }
    return;
  }
  try {
    if (api && api.clipboard) await api.clipboard.write(text);
    else documentCopy(text);
    showToast('✓ 已复制：' + title);
  } catch (e) {
    showToast('复制失败: ' + errText(e));
  }
}

export async function sendTemplate(index) {
  const t = replyAt(index);
  if (!t) return;
  const text = typeof t.content === 'string' ? t.content : '';
  if (!(await gateUse())) return;
  if (!inShell()) {
    showToast('一键发送仅在桌面程序中可用');
    return;
  }
  try {
    await invoke('send_to_wechat', { text });
    showToast('✓ 已发送：' + titleOf(t));
  } catch (e) {
    showToast('发送失败: ' + errText(e));
  }
}

export async function copyText(text, msg) {
  const t = text === undefined || text === null ? '' : String(text);
  const api = window.api;
  try {
    if (api && api.clipboard) await api.clipboard.write(t);
    else documentCopy(t);
  } catch {
    return;
  }
  showToast(msg || '已复制');
}

// --- Window controls and tabs -----------------------------------------------------------------

export function drawSnap() {
  const b = $('btnSnap');
  if (!b) return;
  b.classList.toggle('on', view.snapEnabled);
  b.title = view.snapEnabled ? '磁吸：吸附微信窗口右侧（拖动时暂停，松手自动贴回）' : '磁吸：已关闭（可自由拖动）';
}

export function drawPin() {
  const b = $('btnPin');
  if (!b) return;
  b.classList.toggle('on', view.pinEnabled);
  b.title = view.pinEnabled ? '固定位置：置顶窗口' : '固定位置：已取消置顶';
}

export function toggleSnap() {
  view.snapEnabled = !view.snapEnabled;
  drawSnap();
  const w = window.api.window;
  w.setSnap(view.snapEnabled).catch(() => {});
  if (!view.snapEnabled) {
    showToast('已关闭磁吸（自由拖动）');
    return;
  }
  w.snapToWechat().then((text) => {
    showToast(typeof text === 'string' && text !== '' ? text : '已吸附到微信右侧');
  }, () => {
    showToast('未找到微信窗口（' + '请先打开微信' + '）');
    w.debugWindows().then((lines) => {
      console.log('[磁吸诊断] 当前窗口列表:');
      for (const line of Array.isArray(lines) ? lines : []) console.log(line);
    }, () => {});
  });
}

export function togglePin() {
  view.pinEnabled = !view.pinEnabled;
  drawPin();
  window.api.window.setAlwaysOnTop(view.pinEnabled).catch(() => {});
  if (view.pinEnabled && view.snapEnabled) toggleSnap();
  showToast(view.pinEnabled ? '已固定位置（始终置顶）' : '已取消固定位置');
}

export function minimizeWindow() {
  return window.api.window.minimize().catch(() => {});
}

export function closeWindow() {
  return window.api.window.close().catch(() => {});
}

export function switchTab(tab) {
  const templates = tab === 'templates';
  view.tab = templates ? 'templates' : 'aitools';
  $('tabTemplates').classList.toggle('active', templates);
  $('tabAiTools').classList.toggle('active', !templates);
  $('paneTemplates').hidden = !templates;
  $('paneAiTools').hidden = templates;
  $('resultCount').textContent = templates ? countText() : 'AI 工具箱';
  if (templates) setTimeout(() => { const s = $('searchInput'); if (s) s.focus(); }, SEARCH_FOCUS_DELAY_MS);
}

// The markup's handlers: header, tabs, search box and list.
export function wireMainView() {
  $('btnManage').addEventListener('click', () => hooks.openManager());
  $('btnSnap').addEventListener('click', toggleSnap);
  $('btnPin').addEventListener('click', togglePin);
  $('btnMin').addEventListener('click', minimizeWindow);
  $('btnClose').addEventListener('click', closeWindow);
  $('tabTemplates').addEventListener('click', () => switchTab('templates'));
  $('tabAiTools').addEventListener('click', () => switchTab('aitools'));
  const search = $('searchInput');
  search.addEventListener('input', () => {
    view.keyword = search.value.trim();
    applyFilter();
    renderList();
  });
  // Esc is the page's layer keys' (the topmost layer, else the window).
  search.addEventListener('keydown', (e) => {
    const k = listKey(e.key, view.selectedIndex, view.filtered.length);
    if (!k.handled) return;
    e.preventDefault();
    view.selectedIndex = k.selected;
    if (e.key === 'Enter') {
      if (k.use >= 0) copyTemplate(k.use);
      return;
    }
    highlight();
  });
  $('templateList').addEventListener('contextmenu', (e) => {
    if (e.target instanceof Element && e.target.closest('.card')) return;
    e.preventDefault();
    hooks.openBlankMenu(e);
  });
}
