// What an import reads and sends, as plain data: the bound on a file's size, the file's bytes as
// text, the check for a wrong decoding, the rows of a JSON or CSV file, the category table with the names to create,
// the batches with their fallback and duplicate counts, and the closing toasts of import and
// clear-all. The views read the file and send the requests.
import { parseCSVRecords } from './csv.js';

export const DEFAULT_CAT = '导入的话术';
export const EMPTY_CAT_NAMES = Object.freeze(['未分类', '(无)', '无', '']);
export const BATCH_SIZE = 500;
export const UNTITLED = '未命名';
// A file above this is refused before any of it is read.
export const IMPORT_FILE_LIMIT = 50 * 1024 * 1024;

export const IMPORT_TEXT = Object.freeze({
  tooLarge: '文件过大（超过 50 MB），请拆分后再导入',
  badJson: 'JSON 格式不正确',
  noTemplates: '格式不正确：缺少 templates',
  garbledJson: '文件内容疑似乱码（编码异常）',
  garbledRecord: (n, text) => '文件内容疑似乱码（编码异常）：第 ' + n + ' 条含异常字符 —— ' + text,
  noRows: '没有可导入的行',
  failed: (text) => '导入失败：' + text,
  refreshFailed: (text) => '；本地刷新失败：' + text,
});

// Throws with the user's text when a file of `size` bytes is not to be read at all.
export function checkImportSize(size) {
  if (size > IMPORT_FILE_LIMIT) throw fail(IMPORT_TEXT.tooLarge);
}

const bytesOf = (buf) => (buf instanceof Uint8Array ? buf : new Uint8Array(buf));

// The file's bytes as text: UTF-8 after a byte-order mark (bad sequences become U+FFFD), else
// UTF-8 when every byte sequence is valid, else GB18030 (which reads GBK as well); without a
// GB18030 decoder, UTF-8 with replacements, which the garble check then refuses.
export function decodeBuffer(buf, { Decoder = globalThis.TextDecoder } = {}) {
  const bytes = bytesOf(buf);
  if (bytes.length >= 3 && bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) {
    return new Decoder('utf-8', { ignoreBOM: true }).decode(bytes.subarray(3));
  }
  try {
    return new Decoder('utf-8', { fatal: true, ignoreBOM: true }).decode(bytes);
  } catch { /* not UTF-8 */ }
  let gb = null;
  try { gb = new Decoder('gb18030'); } catch { gb = null; }
  if (gb) return gb.decode(bytes);
  return new Decoder('utf-8', { ignoreBOM: true }).decode(bytes);
}

// Marks that normal Chinese text never holds; one hit refuses the whole file. Geometric shapes
// (◆ ■ ▲ ●) are common bullets in replies and do not count.
const MOJIBAKE = ['锟斤拷', '锟斤', '烫烫', '屯屯'];
const PRIVATE_USE_LIMIT = 0.3;

export function isGarbled(s) {
  if (s === undefined || s === null || s === '') return false;
  const text = String(s);
  if (text.includes('\uFFFD') || text.includes('\u0000')) return true;
  if (MOJIBAKE.some((m) => text.includes(m))) return true;
  const points = Array.from(text);
  if (points.length < 2) return false;
  let privateUse = 0;
  for (const p of points) {
    const c = p.codePointAt(0);
    if (c >= 0xe000 && c <= 0xf8ff) privateUse++;
  }
  return privateUse / points.length > PRIVATE_USE_LIMIT;
}

const trimmed = (v) => (v === undefined || v === null ? '' : String(v)).trim();
const asText = (v) => (v === undefined || v === null ? '' : String(v));
const fail = (text) => new Error(text);

// Rows { title, content, cat } of a JSON import file; throws with the user's text.
export function rowsFromJSON(text) {
  let doc;
  try { doc = JSON.parse(text); } catch { throw fail(IMPORT_TEXT.badJson); }
  if (doc === null || typeof doc !== 'object' || Array.isArray(doc) || !Array.isArray(doc.templates)) throw fail(IMPORT_TEXT.noTemplates);
  const items = doc.templates.filter((it) => it !== null && typeof it === 'object');
  for (const it of items) {
    if (isGarbled(it.title) || isGarbled(it.content)) throw fail(IMPORT_TEXT.garbledJson);
  }
  return items.map((it) => ({ title: trimmed(it.title) || UNTITLED, content: asText(it.content), cat: trimmed(it.cat) }));
}

// Rows of a CSV import file: every record checked (the header too), then from the second
// record on those with at least four cells and a title and content.
export function rowsFromCSV(text) {
  const s = String(text ?? '');
  const records = parseCSVRecords(s.startsWith('\uFEFF') ? s.slice(1) : s);
  records.forEach((r, i) => {
    const joined = r.join(' ');
    if (isGarbled(joined)) throw fail(IMPORT_TEXT.garbledRecord(i + 1, Array.from(joined).slice(0, 40).join('')));
  });
  const rows = [];
  for (const r of records.slice(1)) {
    if (r.length < 4 || r[0].trim() === '' || r[3].trim() === '') continue;
    rows.push({ title: r[0].trim(), content: r[3], cat: r[2].trim() });
  }
  return rows;
}

// The rows of a file by its name: ".json" (any case) is the JSON form, anything else CSV.
// Rows without a title are dropped; none left is an error.
export function importRows(fileName, text) {
  const json = /\.json$/i.test(String(fileName ?? ''));
  const rows = (json ? rowsFromJSON(text) : rowsFromCSV(text)).filter((r) => r.title !== '');
  if (rows.length === 0) throw fail(IMPORT_TEXT.noRows);
  return rows;
}

// Category name to server id, from the library's categories that have one, in list order; a
// later category of the same trimmed name replaces an earlier one. Names match exactly.
export function categoryTable(subCats) {
  const table = new Map();
  for (const c of subCats) {
    if (c._cloudId === undefined || c._cloudId === null) continue;
    table.set(trimmed(c.name), c._cloudId);
  }
  return table;
}

// The category names the import must create first, in order: the rows' names in order of first
// appearance that are neither empty names nor known, then the fallback unless it is known.
export function categoriesToCreate(rows, table) {
  const out = [];
  for (const r of rows) {
    if (EMPTY_CAT_NAMES.includes(r.cat) || table.has(r.cat) || out.includes(r.cat)) continue;
    out.push(r.cat);
  }
  if (!table.has(DEFAULT_CAT) && !out.includes(DEFAULT_CAT)) out.push(DEFAULT_CAT);
  return out;
}

// The bulk items in batches of at most `size`, with the count of rows that took the fallback
// (counted before the duplicate check) and of rows repeating a category and title of this file.
// `table` holds every category the rows need, the fallback included.
export function planBatches(rows, table, size = BATCH_SIZE) {
  const batches = [];
  let batch = [];
  let fallback = 0;
  let skipped = 0;
  const seen = new Set();
  for (const r of rows) {
    let categoryId = table.get(r.cat);
    if (categoryId === undefined) {
      categoryId = table.get(DEFAULT_CAT);
      fallback++;
    }
    const key = String(categoryId) + '\u0000' + r.title;
    if (seen.has(key)) {
      skipped++;
      continue;
    }
    seen.add(key);
    batch.push({ title: r.title, content: r.content, categoryId });
    if (batch.length === size) {
      batches.push(batch);
      batch = [];
    }
  }
  if (batch.length > 0) batches.push(batch);
  return { batches, fallback, skipped };
}

const count = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

// The three counts of a bulk answer; a missing one counts 0.
export function bulkCounts(data) {
  const d = data !== null && typeof data === 'object' ? data : {};
  return { ok: count(d.ok), skipped: count(d.skipped), failed: count(d.failed) };
}

// The closing toast of an import.
export function importToast({ ok, failed, fallback, skipped }) {
  let text = '导入完成：成功 ' + ok + ' 条';
  if (failed > 0) text += '，失败 ' + failed + ' 条';
  if (fallback > 0) text += '；其中 ' + fallback + ' 条没写分类，已归入「' + DEFAULT_CAT + '」';
  if (skipped > 0) text += '。提醒：同一个二级分类中存在相同的话术标题，已自动过滤 ' + skipped + ' 条，只保留第一条';
  return text;
}

// The refusal of an import or a clear-all started while another of them runs, naming the one
// that runs.
export const BULK_BUSY = Object.freeze({
  import: '正在导入，请等导入完成后再试',
  clear: '正在清空数据，请等数据清空后再试',
});

export function clearAllToast(deleted) {
  return '已清空数据：删除话术 ' + count(deleted) + ' 条';
}
