// CSV text of the library and back: the export file's text (seven quoted columns, a byte-order
// mark, rows joined by a single line feed) and the records of an imported CSV text, read in one
// pass so that quoted cells keep their line breaks.
import { catName, extractVars, groupMeta, isOrphanSub, parentOfSub } from './library.js';

export const EXPORT_HEADER = Object.freeze(['标题', '一级导航', '二级分类', '内容', '收藏', '变量', '创建时间']);
const BOM = '\uFEFF';

// Every cell quoted, inner quotes doubled; line breaks stay inside the quotes as they are.
export function csvCell(v) {
  const text = v === undefined || v === null ? '' : String(v);
  return '"' + text.replaceAll('"', '""') + '"';
}

// The export file's text. `formatTime(ms)` gives the local date and time; `now` stands in for a
// missing creation time.
export function exportCSV(lib, { now, formatTime }) {
  const rows = [EXPORT_HEADER.map(csvCell).join(',')];
  for (const t of lib.templates) {
    const orphan = isOrphanSub(lib, t.subCat);
    const group = orphan ? null : groupMeta(lib, parentOfSub(lib, t.subCat));
    const created = Number(t.createdAt) || now;
    rows.push([
      t.title,
      group ? group.name : '',
      catName(lib, orphan ? '' : t.subCat),
      t.content,
      t.fav === true ? '是' : '否',
      extractVars(t.content).join(';'),
      formatTime(created),
    ].map(csvCell).join(','));
  }
  return BOM + rows.join('\n');
}

// The records of a CSV text: lists of cell texts, untrimmed. Quotes may open mid-cell (their
// characters are dropped); CR, LF and CRLF end a record outside quotes; records whose cells are
// all blank vanish; a quote never closed runs to the end.
export function parseCSVRecords(text) {
  const s = String(text ?? '');
  const records = [];
  let record = [];
  let cell = '';
  let quoted = false;
  const endRecord = () => {
    record.push(cell);
    if (record.some((c) => c.trim() !== '')) records.push(record);
    record = [];
    cell = '';
  };
  for (let i = 0; i < s.length; i++) {
    const ch = s[i];
    if (quoted) {
      if (ch === '"') {
        if (s[i + 1] === '"') {
          cell += '"';
          i++;
        } else {
          quoted = false;
        }
      } else {
        cell += ch;
      }
    } else if (ch === '"') {
      quoted = true;
    } else if (ch === ',') {
      record.push(cell);
      cell = '';
    } else if (ch === '\r' || ch === '\n') {
      if (ch === '\r' && s[i + 1] === '\n') i++;
      endRecord();
    } else {
      cell += ch;
    }
  }
  endRecord();
  return records;
}
