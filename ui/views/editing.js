// Changing the library by hand: the category dialog, the reply form, deletions in two steps,
// favourites, the main view's three right-click menus and the ordering of replies and
// categories by menu and by drag. Every create, edit and delete goes to the server first; the
// document changes only once the server took it. Favourites and order stay local.
import { moveItem, moveMenuItems, moveSubCatIn, REPLY_MOVE_LABELS, rewriteVisibleOrder, SUB_MOVE_LABELS } from '../lib/ordering.js';
import { createGate } from '../lib/gate.js';
import { serverId } from '../lib/ids.js';
import { cloud } from './cloud.js';
import { showConfirm } from './confirm.js';
import { openCtxMenu } from './ctx-menu.js';
import { bindDragSort } from './drag-sort.js';
import { emojiPicker } from './emoji-picker.js';
import { enterSubmits, focusReturn } from './focus.js';
import { store } from './library-store.js';
import { applyFilter, hooks, refreshAllMain, renderList, renderSubs, view } from './main-view.js';
import { showToast } from './toast.js';

const $ = (id) => document.getElementById(id);
const lib = () => store.data;
const errText = (e) => (typeof e === 'string' ? e : e && typeof e.message === 'string' ? e.message : String(e));
const hasCloudId = (r) => r && r._cloudId !== undefined && r._cloudId !== null;
const titleOf = (t) => (t && t.title ? String(t.title) : '未命名');
const scopeLabel = (g) => (g.type === 'shared' ? '（共享）' : '（私有）');
const FOCUS_DELAY_MS = 60;
export const VANISHED_TEXT = '这条话术已被删除，内容仍在表单中，再点「保存」可另存为新话术';

export const editing = { editingTplId: null };

// Where the focus goes back to when each form closes: where it was when the form opened.
const giveBack = { sub: null, tpl: null };
function remember(key, maskId) {
  if ($(maskId).hidden) giveBack[key] = focusReturn();
}
function restore(key) {
  const back = giveBack[key];
  giveBack[key] = null;
  if (back) back();
}

// The management tree's redraw, set by the management layer.
export const editHooks = { renderMgrNav: () => {} };

// Steps after every write the server accepted.
function afterWrite(toast) {
  store.saveData();
  editHooks.renderMgrNav();
  refreshAllMain();
  if (toast) showToast(toast);
}

export function findSubByName(parentId, name, excludeId) {
  const key = String(name ?? '').trim().toLowerCase();
  return lib().subCats.find((c) => c.parentId === parentId && c.id !== excludeId && String(c.name ?? '').trim().toLowerCase() === key) || null;
}

const isGroup = (id) => lib().groups.some((g) => g.id === id);

// The preset group of a new category: the main view's group when it is a real one, else none,
// so that a category never lands in a group the user did not pick.
export function targetGroupForNew() {
  const g = store.view.currentGroup;
  return isGroup(g) ? g : '';
}

// A placeholder that is disabled and selected at once: a disabled one that is not selected
// lets the list pick its first entry by itself.
function placeholder(text) {
  const o = document.createElement('option');
  o.value = '';
  o.textContent = text;
  o.disabled = true;
  o.selected = true;
  return o;
}

// --- Category dialog --------------------------------------------------------------------------

export function openSubModal(parentId) {
  const sel = $('subParent');
  $('subModalTitle').textContent = '新增二级分类';
  sel.replaceChildren(placeholder('请选择一级导航'));
  for (const g of lib().groups) {
    const o = document.createElement('option');
    o.value = g.id;
    o.textContent = (g.icon ? g.icon + ' ' : '') + (g.name ?? '') + scopeLabel(g);
    if (g.id === parentId) o.selected = true;
    sel.appendChild(o);
  }
  if (!isGroup(parentId)) sel.selectedIndex = 0;
  const name = $('subName');
  name.value = '';
  remember('sub', 'subModal');
  $('subModal').hidden = false;
  setTimeout(() => { if (!$('subModal').hidden) name.focus(); }, FOCUS_DELAY_MS);
}

export function closeSubModal() {
  if ($('subModal').hidden) return;
  $('subModal').hidden = true;
  restore('sub');
}

// A second press of a save, or a second Enter, while the first one's request waits would
// create the record twice; each form's save runs one at a time.
const subSaving = createGate();
const tplSaving = createGate();

export const saveSubModal = () => subSaving.run(saveSubModalNow);

async function saveSubModalNow() {
  const parentId = $('subParent').value;
  const field = $('subName');
  const name = field.value.trim();
  if (!isGroup(parentId)) return showToast('请先选择所属一级导航');
  if (name === '') return showToast('请输入分类名称');
  if (findSubByName(parentId, name)) {
    showToast('「' + name + '」已存在，请换个名称');
    field.select();
    return;
  }
  const scope = parentId === 'group_personal' ? 'private' : 'shared';
  let data;
  try {
    data = await cloud.createCategory(name, scope);
  } catch (e) {
    showToast('新增分类失败：' + errText(e));
    return;
  }
  const id = serverId(data.id);
  lib().subCats.push({ id: 'cat_' + id, _cloudId: id, parentId, name, scope: typeof data.scope === 'string' && data.scope ? data.scope : scope });
  closeSubModal();
  afterWrite('已新增分类');
}

export function ctxCreateSub() {
  openSubModal(targetGroupForNew());
}

// --- Reply form -------------------------------------------------------------------------------

const subExists = (id) => typeof id === 'string' && id !== '' && lib().subCats.some((c) => c.id === id);

export function renderTplCat(cur) {
  const sel = $('tplCat');
  const chosen = subExists(cur) ? cur : '';
  sel.replaceChildren(placeholder('请选择二级分类'));
  for (const g of lib().groups) {
    const subs = lib().subCats.filter((c) => c.parentId === g.id);
    if (subs.length === 0) continue;
    const og = document.createElement('optgroup');
    og.label = (g.name ?? '') + scopeLabel(g);
    for (const c of subs) {
      const o = document.createElement('option');
      o.value = c.id;
      o.textContent = c.name ?? '';
      if (c.id === chosen) o.selected = true;
      og.appendChild(o);
    }
    sel.appendChild(og);
  }
  if (!chosen) sel.selectedIndex = 0;
}

export async function openTplForm(tplId) {
  if (!tplId && lib().subCats.length === 0) {
    const yes = await showConfirm('请先创建一个二级分类。\n\n话术需要归到某个二级分类下，现在去创建吗？');
    if (yes) ctxCreateSub();
    return false;
  }
  const t = tplId ? lib().templates.find((r) => r.id === tplId) : null;
  if (tplId && !t) return false;
  editing.editingTplId = tplId || null;
  $('tplModalTitle').textContent = t ? '编辑话术' : '新建话术';
  $('tplTitle').value = t ? String(t.title ?? '') : '';
  $('tplContent').value = t ? String(t.content ?? '') : '';
  renderTplCat(t ? t.subCat : store.view.currentSub);
  emojiPicker.toggle(false);
  remember('tpl', 'tplModal');
  $('tplModal').hidden = false;
  $('tplTitle').focus();
  return true;
}

export function closeTplForm() {
  emojiPicker.toggle(false);
  if ($('tplModal').hidden) return;
  $('tplModal').hidden = true;
  restore('tpl');
}

export const saveTplForm = () => tplSaving.run(saveTplFormNow);

// The reply being edited is gone (another session deleted it, and a sync took it away): the
// form stays with what was typed and becomes the form of a new reply, which the next save
// creates in the chosen category.
function formOfVanished() {
  editing.editingTplId = null;
  $('tplModalTitle').textContent = '新建话术';
  showToast(VANISHED_TEXT);
}

async function saveTplFormNow() {
  const editId = editing.editingTplId;
  if (editId && !lib().templates.some((r) => r.id === editId)) return formOfVanished();
  const title = $('tplTitle').value.trim();
  const content = $('tplContent').value;
  const subCat = $('tplCat').value;
  if (title === '') return showToast('请输入话术标题');
  const cat = lib().subCats.find((c) => c.id === subCat);
  if (!subExists(subCat) || !cat) {
    showToast('请选择二级分类，未分类不能保存');
    $('tplCat').focus();
    return;
  }
  const body = { title, content, categoryId: hasCloudId(cat) ? cat._cloudId : null };
  const now = Date.now();
  try {
    if (editId) {
      const t = lib().templates.find((r) => r.id === editId);
      let created = null;
      if (hasCloudId(t)) await cloud.updateReply(t._cloudId, body);
      else created = serverId((await cloud.createReply(body)).id);
      // A sync may have swapped the record while the request waited.
      const cur = lib().templates.find((r) => r.id === editId);
      if (cur) {
        if (created !== null) {
          cur._cloudId = created;
          cur.id = 'srv_' + created;
        }
        Object.assign(cur, { title, content, subCat, updatedAt: now });
      }
    } else {
      const id = serverId((await cloud.createReply(body)).id);
      lib().templates.push({ id: 'srv_' + id, _cloudId: id, title, content, subCat, fav: false, createdAt: now, updatedAt: now });
    }
  } catch (e) {
    showToast('保存失败：' + errText(e));
    return;
  }
  closeTplForm();
  afterWrite('已保存话术');
}

// --- Deleting ---------------------------------------------------------------------------------

// Second menus open on the next turn, when the click that chose the first step has closed its
// menu, at the same point.
const later = (fn) => setTimeout(fn, 0);

export function confirmDeleteTemplate(tplId, x, y) {
  const t = lib().templates.find((r) => r.id === tplId);
  if (!t) return;
  later(() => openCtxMenu(x, y, [
    { label: ['⚠ 确认删除「', { cut: titleOf(t) }, '」'], danger: true, onClick: () => doDeleteTemplate(tplId) },
    null,
    { label: '取消' },
  ]));
}

export async function doDeleteTemplate(tplId) {
  const t = lib().templates.find((r) => r.id === tplId);
  if (!t) return;
  const title = titleOf(t);
  try {
    if (hasCloudId(t)) await cloud.deleteReply(t._cloudId);
  } catch (e) {
    showToast('删除失败：' + errText(e));
    return;
  }
  lib().templates = lib().templates.filter((r) => r.id !== tplId);
  view.selectedIndex = -1;
  afterWrite('已删除话术「' + title + '」');
}

export async function delSub(id) {
  const c = lib().subCats.find((s) => s.id === id);
  if (!c) return;
  const n = store.countInSub(id);
  const yes = await showConfirm('删除二级分类「' + (c.name ?? '') + '」？\n\n' + (n > 0 ? '该分类下的 ' + n + ' 条话术会一起删除。' : '该分类下暂无话术。'));
  if (yes) await doDeleteSub(id);
}

export function confirmDeleteSub(subId, x, y) {
  const c = lib().subCats.find((s) => s.id === subId);
  if (!c) return;
  const n = store.countInSub(subId);
  const label = ['⚠ 确认删除「', { cut: c.name ?? '' }, '」' + (n > 0 ? '及 ' + n + ' 条话术' : '')];
  later(() => openCtxMenu(x, y, [{ label, danger: true, onClick: () => doDeleteSub(subId) }, null, { label: '取消' }]));
}

// The replies go first, one by one, then the category. When a request fails part-way, the
// replies the server already deleted leave the document too (they would otherwise show until
// the next sync and fail again on every use); the rest and the category stay.
export async function doDeleteSub(id) {
  const name = store.subName(id);
  const c = lib().subCats.find((s) => s.id === id);
  if (!c) return;
  const replies = lib().templates.filter((t) => t.subCat === id);
  const gone = new Set();
  try {
    for (const t of replies) {
      if (hasCloudId(t)) await cloud.deleteReply(t._cloudId);
      gone.add(t.id);
    }
    if (hasCloudId(c)) await cloud.deleteCategory(c._cloudId);
  } catch (e) {
    if (gone.size > 0) {
      lib().templates = lib().templates.filter((t) => !gone.has(t.id));
      view.selectedIndex = -1;
      afterWrite(null);
    }
    showToast('删除分类失败：' + errText(e));
    return;
  }
  lib().subCats = lib().subCats.filter((s) => s.id !== id);
  lib().templates = lib().templates.filter((t) => t.subCat !== id);
  if (store.view.currentSub === id) store.view.currentSub = '';
  afterWrite('已删除分类「' + name + '」');
}

// --- Favourites -------------------------------------------------------------------------------

export function toggleFav(tplId) {
  const t = lib().templates.find((r) => r.id === tplId);
  if (!t) return;
  t.fav = !(t.fav === true);
  t.updatedAt = Date.now();
  store.saveData();
  applyFilter();
  renderList();
}

// --- Ordering ---------------------------------------------------------------------------------

export function persistTemplateOrder() {
  const next = rewriteVisibleOrder(lib().templates, view.filtered);
  if (!next) return false;
  lib().templates = next;
  store.saveData();
  return true;
}

export function moveTemplate(from, to) {
  const moved = moveItem(view.filtered, from, to);
  if (!moved) return;
  view.filtered = moved;
  persistTemplateOrder();
  view.selectedIndex = to;
  renderList();
}

export function moveSubCat(subId, to, parentId) {
  const group = parentId || store.view.currentGroup;
  const next = moveSubCatIn(lib().subCats, subId, to, group);
  if (!next) return;
  lib().subCats = next;
  store.saveData();
  renderSubs();
  editHooks.renderMgrNav();
}

// --- Menus ------------------------------------------------------------------------------------

export function newTplMenuItems() {
  return [
    { label: '＋ 新建话术', onClick: () => { openTplForm(); } },
    { label: '＋ 新建二级分类', onClick: ctxCreateSub },
  ];
}

// Inside these the web view's own menu (cut, copy, paste) or an item's own menu is wanted.
const OWN_MENU = 'input, textarea, select, [contenteditable=""], [contenteditable="true"], [data-drag], #mgrLayer, .form-mask, #confirmMask';

export function openMainCtxMenu(e) {
  const t = e.target;
  if (t instanceof Element && t.closest(OWN_MENU)) return;
  e.preventDefault();
  e.stopPropagation();
  openCtxMenu(e.clientX, e.clientY, newTplMenuItems());
}

export function openTemplateCtxMenu(e, index) {
  e.preventDefault();
  e.stopPropagation();
  const shown = view.filtered[index];
  if (!shown) return;
  const t = lib().templates.find((r) => r.id === shown.id) || shown;
  const moves = moveMenuItems(index, view.filtered.length, REPLY_MOVE_LABELS)
    .map((m) => m && { ...m, onClick: () => moveTemplate(index, m.to) });
  const x = e.clientX;
  const y = e.clientY;
  openCtxMenu(x, y, [
    ...moves,
    null,
    { label: t.fav === true ? '☆ 取消收藏' : '⭐ 收藏', onClick: () => toggleFav(t.id) },
    { label: '✎ 编辑', onClick: () => { openTplForm(t.id); } },
    null,
    ...newTplMenuItems(),
    null,
    { label: '🗑 删除话术', danger: true, onClick: () => confirmDeleteTemplate(t.id, x, y) },
  ]);
}

export function openSubCtxMenu(e, subId) {
  e.preventDefault();
  e.stopPropagation();
  const siblings = lib().subCats.filter((c) => c.parentId === store.view.currentGroup);
  const index = siblings.findIndex((c) => c.id === subId);
  if (index < 0) return;
  const moves = moveMenuItems(index, siblings.length, SUB_MOVE_LABELS)
    .map((m) => m && { ...m, onClick: () => moveSubCat(subId, m.to) });
  const x = e.clientX;
  const y = e.clientY;
  openCtxMenu(x, y, [
    ...moves,
    null,
    ...newTplMenuItems(),
    null,
    { label: '🗑 删除分类', danger: true, onClick: () => confirmDeleteSub(subId, x, y) },
  ]);
}

// --- Wiring -----------------------------------------------------------------------------------

// The main view's category chips as a sorting scope, bound again after each redraw; the card
// list binds its cards itself as it draws them.
function bindChipSorts() {
  bindDragSort($('subChips'), (from, to) => {
    const siblings = lib().subCats.filter((c) => c.parentId === store.view.currentGroup);
    if (siblings[from]) moveSubCat(siblings[from].id, to);
  }, 'x');
}

export function wireEditing() {
  hooks.openCategoryDialog = (parentId) => openSubModal(parentId);
  hooks.openCategoryMenu = openSubCtxMenu;
  hooks.openReplyMenu = openTemplateCtxMenu;
  hooks.moveCard = moveTemplate;
  hooks.afterSubs = bindChipSorts;
  $('app').addEventListener('contextmenu', openMainCtxMenu);
  $('subCancel').addEventListener('click', closeSubModal);
  $('subOk').addEventListener('click', () => { saveSubModal(); });
  enterSubmits($('subModal'), () => { saveSubModal(); });
  $('tplCancel').addEventListener('click', closeTplForm);
  $('tplSave').addEventListener('click', () => { saveTplForm(); });
  enterSubmits($('tplModal'), () => { saveTplForm(); });
}

// The two forms as layers of the page's Esc and Tab: Esc is their "取消".
const formLayer = (maskId, close) => ({
  isOpen: () => !$(maskId).hidden,
  close,
  box: () => $(maskId).querySelector('.form-box'),
});
export const categoryLayer = formLayer('subModal', closeSubModal);
export const replyLayer = formLayer('tplModal', closeTplForm);
