// Moving the library in and out: the export through the program's save dialog, the import of a
// CSV or JSON file, and clear-all. Import and clear-all write to the server under the mirror's
// bulk lock and then take the whole library back through a sync; the rules of what is read and
// sent live in lib/transfer.js and lib/csv.js.
import { exportCSV } from '../lib/csv.js';
import { createGate } from '../lib/gate.js';
import { serverId } from '../lib/ids.js';
import {
  BULK_BUSY, IMPORT_TEXT, bulkCounts, categoriesToCreate, categoryTable, checkImportSize, clearAllToast, decodeBuffer, importRows, importToast,
  planBatches,
} from '../lib/transfer.js';
import { cloud, sync, syncDroppingLocal, syncFromCloud } from './cloud.js';
import { showConfirm } from './confirm.js';
import { store } from './library-store.js';
import { renderAll } from './main-view.js';
import { inShell, invoke } from './shell.js';
import { showToast } from './toast.js';

const $ = (id) => document.getElementById(id);
const errText = (e) => (typeof e === 'string' ? e : e && typeof e.message === 'string' ? e.message : String(e));

export const EXPORT_NAME = '话术导出.csv';

// The chosen path, null when the user cancelled, nothing after its own error toast. The file
// is written by the program only: a download of the web view's own would report success
// without writing anything.
export async function downloadFile(name, content, label, ext) {
  if (!inShell()) {
    showToast('导出失败：桌面端接口不可用');
    return undefined;
  }
  try {
    const path = await invoke('export_file', { filename: name, contents: content, filterLabel: label ?? null, filterExt: ext ?? null });
    return typeof path === 'string' ? path : null;
  } catch (e) {
    showToast('导出失败：' + errText(e));
    return undefined;
  }
}

export async function exportData() {
  const n = store.data.templates.length;
  if (n === 0) {
    showToast('还没有话术可导出');
    return;
  }
  const text = exportCSV(store.data, { now: Date.now(), formatTime: (ms) => new Date(ms).toLocaleString() });
  const path = await downloadFile(EXPORT_NAME, text, 'CSV 表格', 'csv');
  if (typeof path === 'string') showToast('已导出 ' + n + ' 条到：' + path);
}

// The closing sync's own failure, added to the operation's final toast, which would otherwise
// cover it.
const refreshNote = () => (sync.lastFailure ? IMPORT_TEXT.refreshFailed(sync.lastFailure) : '');

// One bulk operation at a time: the sync's lock is a plain flag, so the first of two to end would
// free it while the other still writes, and a second import would read the category table before
// the first one's categories came back. One started meanwhile is refused.
const bulk = createGate();

function oneBulk(name, fn) {
  if (bulk.holder !== null) {
    showToast(BULK_BUSY[bulk.holder]);
    return Promise.resolve();
  }
  return bulk.run(fn, name);
}

export const importFile = (file) => oneBulk('import', () => importFileNow(file));

async function importFileNow(file) {
  let locked = false;
  let wrote = false;
  try {
    // By its size alone, before any of it is read.
    checkImportSize(file.size);
    const text = decodeBuffer(await file.arrayBuffer());
    const rows = importRows(file.name, text);
    sync.setBulk(true);
    locked = true;
    const table = categoryTable(store.data.subCats);
    for (const name of categoriesToCreate(rows, table)) {
      const c = await cloud.createCategory(name, 'shared');
      wrote = true;
      table.set(name, serverId(c.id));
    }
    const plan = planBatches(rows, table);
    const totals = { ok: 0, skipped: plan.skipped, failed: 0, fallback: plan.fallback };
    for (const items of plan.batches) {
      const a = bulkCounts(await cloud.importBulk(items));
      wrote = true;
      totals.ok += a.ok;
      totals.skipped += a.skipped;
      totals.failed += a.failed;
    }
    sync.setBulk(false);
    locked = false;
    await syncFromCloud();
    showToast(importToast(totals) + refreshNote());
  } catch (e) {
    if (locked) sync.setBulk(false);
    // Writes that reached the server are owed a sync: the version they moved is the page's own
    // and no poll would bring them in.
    if (wrote) await sync.request('silent').catch(() => {});
    showToast(IMPORT_TEXT.failed(errText(e)));
  }
}

export const clearAll = () => oneBulk('clear', clearAllNow);

async function clearAllNow() {
  const n = store.data.templates.length;
  const yes = await showConfirm('确定清空所有话术数据吗？\n\n共 ' + n + ' 条话术将被删除，此操作不可恢复。');
  if (!yes) return;
  sync.setBulk(true);
  let data;
  try {
    data = await cloud.clearAll();
  } catch (e) {
    sync.setBulk(false);
    showToast('清空失败：' + errText(e));
    return;
  }
  sync.setBulk(false);
  await syncDroppingLocal();
  showToast(clearAllToast(data && data.deletedReplies) + refreshNote());
  store.view.currentGroup = 'group_work';
  store.view.currentSub = '';
  await store.flushData();
  renderAll();
}

export function wireTransfer() {
  const input = $('importFileInput');
  input.addEventListener('change', () => {
    const file = input.files && input.files[0];
    // Emptied at once, so that the same file can be chosen again.
    input.value = '';
    if (file) importFile(file);
  });
}
