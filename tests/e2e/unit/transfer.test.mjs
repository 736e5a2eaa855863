// The library's CSV text and what an import reads: the export file, CSV records, the decoding
// of a file's bytes, the check for a wrong decoding, rows of both forms, the category table,
// the batches with their counts, and the closing toasts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { exportCSV, parseCSVRecords } from '../../../ui/lib/csv.js';
import {
  DEFAULT_CAT, IMPORT_FILE_LIMIT, bulkCounts, categoriesToCreate, categoryTable, checkImportSize, clearAllToast, decodeBuffer,
  importRows, importToast,
  isGarbled, planBatches,
} from '../../../ui/lib/transfer.js';

const lib = {
  groups: [{ id: 'group_work', name: '工作' }, { id: 'group_personal', name: '私人' }],
  subCats: [{ id: 'c1', parentId: 'group_work', name: '售后' }, { id: 'c2', parentId: 'group_personal', name: '常用' }],
  templates: [
    { id: 'a', title: '说 "好"', content: '第一行\n第二行，{姓名}', subCat: 'c1', fav: true, createdAt: 1000 },
    { id: 'b', title: '孤儿', content: '', subCat: 'gone', fav: false, createdAt: 0 },
    { id: 'c', title: '私', content: '{x}{y}{x}', subCat: 'c2' },
  ],
};

test('the export file: mark, quoted cells, single line feeds, no final line feed', () => {
  const text = exportCSV(lib, { now: 42, formatTime: (ms) => 'T' + ms });
  assert.ok(text.startsWith('\uFEFF"标题","一级导航","二级分类","内容","收藏","变量","创建时间"\n'));
  assert.ok(!text.endsWith('\n'));
  assert.ok(!text.includes('\r'));
  const rows = text.slice(1).split(/\n(?=")/);
  assert.deepEqual(rows.slice(1), [
    '"说 ""好""","工作","售后","第一行\n第二行，{姓名}","是","姓名","T1000"',
    '"孤儿","","待归置","","否","","T42"',
    '"私","私人","常用","{x}{y}{x}","否","x;y","T42"',
  ]);
  assert.equal(exportCSV({ ...lib, templates: [] }, { now: 1, formatTime: String }).split('\n').length, 1);
  // It reads back as the same cells.
  const back = parseCSVRecords(text.slice(1));
  assert.deepEqual(back[1], ['说 "好"', '工作', '售后', '第一行\n第二行，{姓名}', '是', '姓名', 'T1000']);
});

test('CSV records are read in one pass', () => {
  const cases = [
    { in: 'a,b\nc,d', want: [['a', 'b'], ['c', 'd']], why: 'plain' },
    { in: 'a,"x\ny\nz",b', want: [['a', 'x\ny\nz', 'b']], why: 'a cell over three lines' },
    { in: 'a,b\r\nc,d\r\n', want: [['a', 'b'], ['c', 'd']], why: 'CRLF and a final line break' },
    { in: 'a\rb', want: [['a'], ['b']], why: 'a lone CR' },
    { in: 'a,b\n\n , \n\nc', want: [['a', 'b'], ['c']], why: 'blank lines vanish' },
    { in: 'ab"c,d"e,f', want: [['abc,de', 'f']], why: 'a quote opening mid-cell' },
    { in: '"say ""hi""",x', want: [['say "hi"', 'x']], why: 'doubled quotes' },
    { in: 'a,"open\nto the end', want: [['a', 'open\nto the end']], why: 'a quote never closed' },
    { in: ' a ,b;c\t', want: [[' a ', 'b;c\t']], why: 'no trimming, comma only' },
    { in: 'a,,', want: [['a', '', '']], why: 'empty cells' },
    { in: '', want: [], why: 'empty text' },
  ];
  for (const c of cases) assert.deepEqual(parseCSVRecords(c.in), c.want, c.why);
});

test('signs of a wrong decoding, and texts that pass', () => {
  const pua = (n, of) => '\uE000'.repeat(n) + '好'.repeat(of - n);
  const cases = [
    ['', false], [null, false], ['电话：', false], ['便于阅读', false], ['（全角）！？，。', false],
    ['◆ 发货 ● 退换 ■ ▲', false], ['😀{姓名}', false], ['\uE000', false],
    [pua(3, 10), false], [pua(4, 10), true],
    ['坏\uFFFD字', true], ['a\u0000b', true], ['锟斤拷', true], ['锟斤', true], ['烫烫烫', true], ['屯屯', true],
  ];
  for (const [s, want] of cases) assert.equal(isGarbled(s), want, JSON.stringify(s));
});

test('a file above 50 MB is refused by its size', () => {
  for (const size of [0, 1, IMPORT_FILE_LIMIT]) assert.doesNotThrow(() => checkImportSize(size), String(size));
  assert.equal(IMPORT_FILE_LIMIT, 50 * 1024 * 1024);
  assert.throws(() => checkImportSize(IMPORT_FILE_LIMIT + 1), { message: '文件过大（超过 50 MB），请拆分后再导入' });
});

test('a file\'s bytes become text', () => {
  const utf8 = Buffer.from('标题,内容\n你好', 'utf8');
  const gbk = Uint8Array.from([0xc4, 0xe3, 0xba, 0xc3, 0x2c, 0xb5, 0xe7, 0xbb, 0xb0]);  // 你好,电话
  const utf16 = Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from('标题,内容\r\n你好,x\r\n', 'utf16le')]);
  const cases = [
    { in: utf8, want: '标题,内容\n你好', why: 'UTF-8 without mark' },
    { in: Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), utf8]), want: '标题,内容\n你好', why: 'UTF-8 with mark' },
    { in: Buffer.from([0xef, 0xbb, 0xbf, 0x61, 0xff]), want: 'a\uFFFD', why: 'a bad sequence after the mark' },
    { in: gbk, want: '你好,电话', why: 'GB18030 / GBK without mark' },
    { in: new Uint8Array([]), want: '', why: 'empty' },
  ];
  for (const c of cases) assert.equal(decodeBuffer(c.in), c.want, c.why);
  assert.equal(decodeBuffer(gbk.buffer), '你好,电话', 'an ArrayBuffer too');
  // UTF-16 is not taken for UTF-8 or GB18030 text: its zero bytes are refused by the check.
  assert.equal(isGarbled(decodeBuffer(utf16)), true);
  // Without a GB18030 decoder the replacement characters make the check refuse it.
  class NoGb extends TextDecoder { constructor(label, o) { if (label === 'gb18030') throw new RangeError('x'); super(label, o); } }
  assert.equal(isGarbled(decodeBuffer(gbk, { Decoder: NoGb })), true);
});

test('rows of a JSON file', () => {
  const rows = importRows('库.JSON', JSON.stringify({ templates: [
    { title: ' 问候 ', content: ' 您好 ', cat: ' 售前 ' }, { title: '', content: 'x' }, { content: 'y', cat: '无' }, null,
  ], other: 1 }));
  assert.deepEqual(rows, [
    { title: '问候', content: ' 您好 ', cat: '售前' }, { title: '未命名', content: 'x', cat: '' }, { title: '未命名', content: 'y', cat: '无' },
  ]);
  const errors = [
    ['{nope', 'JSON 格式不正确'],
    ['{"list": []}', '格式不正确：缺少 templates'],
    ['[1]', '格式不正确：缺少 templates'],
    ['{"templates": "x"}', '格式不正确：缺少 templates'],
    ['{"templates": [{"title": "a\uFFFD"}]}', '文件内容疑似乱码（编码异常）'],
    ['{"templates": []}', '没有可导入的行'],
  ];
  for (const [text, msg] of errors) assert.throws(() => importRows('a.json', text), { message: msg }, text);
});

test('rows of a CSV file', () => {
  const text = '\uFEFF标题,一级,二级,内容\n'
    + '"问候 ",工作," 售前 ","您好\n请问"\n'
    + '三格,a,b\n'
    + ' ,a,b,无标题\n'
    + '无内容,a,b, \n'
    + '多列,a,,内容,是,x,y\n';
  assert.deepEqual(importRows('x.csv', text), [
    { title: '问候', content: '您好\n请问', cat: '售前' },
    { title: '多列', content: '内容', cat: '' },
  ]);
  assert.throws(() => importRows('x.csv', '标题,一级,二级,内容\n'), { message: '没有可导入的行' }, 'a header only');
  assert.throws(() => importRows('x.csv', '标题,一级,二级,内容\na,b,c,"多行\n里有\uFFFD"\n'),
    { message: '文件内容疑似乱码（编码异常）：第 2 条含异常字符 —— a b c 多行\n里有\uFFFD' }, 'the record, not the line, is counted');
  const long = '坏'.repeat(50) + '\u0000';
  assert.throws(() => importRows('x.csv', long), { message: '文件内容疑似乱码（编码异常）：第 1 条含异常字符 —— ' + '坏'.repeat(40) });
});

test('the import plan: categories to create, fallbacks, duplicates, batches', () => {
  const subs = [
    { id: 'c1', name: ' 售后 ', _cloudId: 11 }, { id: 'c2', name: '售后', _cloudId: 12 }, { id: 'c3', name: '本地', _cloudId: null },
    { id: 'c4', name: '无', _cloudId: 14 },
  ];
  const table = categoryTable(subs);
  assert.deepEqual([...table], [['售后', 12], ['无', 14]], 'the later of one name wins; local-only ones are not there');
  const rows = [
    { title: 'a', content: '', cat: '新甲' }, { title: 'b', content: '', cat: '售后' }, { title: 'c', content: '', cat: '新乙' },
    { title: 'd', content: '', cat: '新甲' }, { title: 'e', content: '', cat: '未分类' }, { title: 'f', content: '', cat: '' },
    { title: 'g', content: '', cat: '(无)' }, { title: 'h', content: '', cat: '无' }, { title: 'i', content: '', cat: '售后' },
    { title: 'j', content: '', cat: '本地' }, { title: 'k', content: '', cat: '售後' }, { title: 'b', content: 'again', cat: '售后' },
    { title: 'e', content: 'again', cat: '' },
  ];
  assert.deepEqual(categoriesToCreate(rows, table), ['新甲', '新乙', '本地', '售後', DEFAULT_CAT], 'first appearance, exact names, fallback last');
  assert.deepEqual(categoriesToCreate([{ title: 'x', cat: '售后' }], new Map([['售后', 1], [DEFAULT_CAT, 2]])), [], 'nothing to create');
  assert.deepEqual(categoriesToCreate([{ title: 'x', cat: DEFAULT_CAT }], new Map()), [DEFAULT_CAT]);

  const full = new Map([...table, ['新甲', 21], ['新乙', 22], ['本地', 23], ['售後', 24], [DEFAULT_CAT, 99]]);
  const plan = planBatches(rows, full);
  assert.equal(plan.fallback, 4, '未分类, empty, (无) and the repeated empty one; 无 exists as a category');
  assert.equal(plan.skipped, 2);
  assert.deepEqual(plan.batches.flat().map((i) => i.title + ':' + i.categoryId),
    ['a:21', 'b:12', 'c:22', 'd:21', 'e:99', 'f:99', 'g:99', 'h:14', 'i:12', 'j:23', 'k:24']);
  assert.deepEqual(Object.keys(plan.batches[0][0]), ['title', 'content', 'categoryId']);

  const many = Array.from({ length: 1200 }, (_, i) => ({ title: 't' + i, content: 'c', cat: '售后' }));
  assert.deepEqual(planBatches(many, full).batches.map((b) => b.length), [500, 500, 200]);
  assert.deepEqual(planBatches(many.slice(0, 1000), full).batches.map((b) => b.length), [500, 500]);
});

test('the closing toasts', () => {
  assert.deepEqual(bulkCounts({ ok: 3, failed: 1 }), { ok: 3, skipped: 0, failed: 1 });
  assert.deepEqual(bulkCounts(null), { ok: 0, skipped: 0, failed: 0 });
  const cases = [
    [{ ok: 5, failed: 0, fallback: 0, skipped: 0 }, '导入完成：成功 5 条'],
    [{ ok: 5, failed: 2, fallback: 1, skipped: 3 },
      '导入完成：成功 5 条，失败 2 条；其中 1 条没写分类，已归入「导入的话术」。提醒：同一个二级分类中存在相同的话术标题，已自动过滤 3 条，只保留第一条'],
    [{ ok: 0, failed: 0, fallback: 0, skipped: 1 }, '导入完成：成功 0 条。提醒：同一个二级分类中存在相同的话术标题，已自动过滤 1 条，只保留第一条'],
  ];
  for (const [counts, want] of cases) assert.equal(importToast(counts), want);
  assert.equal(clearAllToast(7), '已清空数据：删除话术 7 条');
  assert.equal(clearAllToast(undefined), '已清空数据：删除话术 0 条');
});
