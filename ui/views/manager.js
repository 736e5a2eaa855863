// The management layer over the panel page: its header, the tree of groups and categories
// (with the "待归置" row for replies without a valid category), the data tiles, and the clicks
// of the tree. Each group's category tags are a sorting scope of their own.
import { bindDragSort } from './drag-sort.js';
import { focusReturn } from './focus.js';
import { delSub, editHooks, moveSubCat, openSubModal, openTplForm } from './editing.js';
import { store } from './library-store.js';
import { applyFilter, hooks, renderList, renderNav, renderSubs, selectGroup, selectSub } from './main-view.js';
import { showToast } from './toast.js';
import { clearAll, exportData, wireTransfer } from './transfer.js';
import { el } from './dom.js';

const $ = (id) => document.getElementById(id);
const lib = () => store.data;
export const UNCAT = '__uncat';

// Steps of the account section, which the page hands in.
export const managerHooks = { onOpen: [] };

export function isMgrOpen() {
  const layer = $('mgrLayer');
  return !!layer && !layer.hidden;
}

// Where the focus goes back to when the layer closes.
let giveBack = null;

export function openMgr() {
  const layer = $('mgrLayer');
  if (layer.hidden) {
    giveBack = focusReturn();
    layer.hidden = false;
    // The keys act inside the layer, not on the controls it covers.
    $('mgrBack').focus({ preventScroll: true });
  }
  renderMgrNav();
  for (const h of managerHooks.onOpen) {
    try { h(); } catch (e) { console.error(e); }
  }
}

export function closeMgr() {
  const layer = $('mgrLayer');
  if (layer.hidden) return;
  layer.hidden = true;
  const back = giveBack;
  giveBack = null;
  if (back) back();
}

export const managerLayer = { isOpen: isMgrOpen, close: closeMgr, box: () => $('mgrLayer') };

const orphanCount = () => lib().templates.filter((t) => store.isOrphanSub(t.subCat)).length;

// The highlighted row, repaired against the library: a vanished group or an emptied "待归置"
// row gives way to the main view's group.
function repairSelection(orphans) {
  const v = store.view;
  if (v.mgrSubSet && v.mgrSubSet !== UNCAT && !lib().groups.some((g) => g.id === v.mgrSubSet)) v.mgrSubSet = '';
  if (v.mgrSubSet === UNCAT && orphans === 0) v.mgrSubSet = '';
  if (!v.mgrSubSet && v.currentGroup !== 'all' && v.currentGroup !== 'fav' && lib().groups.some((g) => g.id === v.currentGroup)) {
    v.mgrSubSet = v.currentGroup;
  }
}

function navRow(icon, name, count, active, onClick, title) {
  const row = el('div', 'mgr-row' + (active ? ' active' : ''));
  row.append(el('span', 'mgr-icon', icon), el('span', 'mgr-name', name), el('span', 'mgr-count', String(count)));
  if (title) row.title = title;
  row.addEventListener('click', onClick);
  return row;
}

export function renderMgrNav() {
  const nav = $('mgrNav');
  if (!nav) return;
  const orphans = orphanCount();
  repairSelection(orphans);
  const sel = store.view.mgrSubSet;
  nav.replaceChildren();
  nav.appendChild(navRow('📋', '全部话术', lib().templates.length, !sel, () => mgrSelNav('')));
  if (orphans > 0) {
    nav.appendChild(navRow('⚠️', '待归置', orphans, sel === UNCAT, () => mgrSelNav(UNCAT),
      '这些话术没有归属分类（历史数据），请逐个改到某个二级分类下'));
  }
  for (const g of lib().groups) {
    const row = navRow(g.icon || '📁', g.name ?? '', store.countInGroup(g.id), sel === g.id, () => mgrSelNav(g.id));
    row.dataset.group = g.id;
    nav.appendChild(row);
    const tags = el('div', 'mgr-tags');
    tags.dataset.group = g.id;
    lib().subCats.filter((c) => c.parentId === g.id).forEach((c, i) => {
      const tag = el('span', 'mgr-tag');
      tag.dataset.sub = c.id;
      tag.dataset.drag = String(i);
      tag.title = '拖动可调整顺序';
      const name = el('span', 'mgr-tag-name', c.name ?? '');
      name.addEventListener('click', () => mgrSelSub(c.id));
      const x = el('span', 'mgr-tag-del', '✕');
      x.addEventListener('click', (e) => { e.stopPropagation(); delSub(c.id); });
      tag.append(name, el('span', 'mgr-tag-count', String(store.countInSub(c.id))), x);
      tags.appendChild(tag);
    });
    const add = el('span', 'mgr-tag add', '＋ 二级分类');
    add.addEventListener('click', () => openSubModal(g.id));
    tags.appendChild(add);
    nav.appendChild(tags);
    bindDragSort(tags, (from, to) => {
      const subs = lib().subCats.filter((c) => c.parentId === g.id);
      if (subs[from]) moveSubCat(subs[from].id, to, g.id);
    }, 'x');
  }
}

export function mgrSelNav(id) {
  if (id === UNCAT) {
    store.normalizeCurrentGroup();
    const v = store.view;
    if (v.currentGroup === 'fav' || v.currentGroup === 'all') {
      const g = store.defaultGroup();
      v.currentGroup = g ? g.id : 'all';
    }
    v.currentSub = '';
    v.mgrSubSet = UNCAT;
    renderNav();
    renderSubs();
    applyFilter();
    renderList();
    renderMgrNav();
    return;
  }
  store.view.mgrSubSet = id || '';
  renderMgrNav();
}

export function mgrSelSub(id) {
  if (id === UNCAT) return mgrSelNav(UNCAT);
  selectGroup(store.parentOfSub(id));
  selectSub(id);
  showToast('已切换到分类：' + store.subName(id));
}

export function wireManager() {
  editHooks.renderMgrNav = renderMgrNav;
  hooks.renderMgrNav = renderMgrNav;
  hooks.openManager = openMgr;
  $('mgrBack').addEventListener('click', closeMgr);
  $('tileExport').addEventListener('click', () => { exportData(); });
  $('tileImport').addEventListener('click', () => $('importFileInput').click());
  $('tileNew').addEventListener('click', () => { openTplForm(); });
  $('tileClear').addEventListener('click', () => { clearAll(); });
  wireTransfer();
}
