// Reading the cloud server's answers: the text of a rejected session, writes, reply pages and
// whether a pull's pages make the whole library, the category list, the version, the session
// check, the paging bound and the site's root.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  authFailText, categoriesAnswer, foretoldPages, maxReplyPages, replyPageAnswer, sessionVerdict, versionAnswer, wantsNextPage, webBase, wholeLibrary,
  writeAnswer,
} from '../../../ui/lib/cloud-rules.js';

const j = (v) => JSON.stringify(v);
const HTML = '<html><body>502 Bad Gateway</body></html>';

test('the text of a rejected session: the server\'s message wins', () => {
  const cases = [
    [{ code: 40101 }, '该账号已在另一台设备登录，请重新登录'],
    [{ code: 40101, message: '' }, '该账号已在另一台设备登录，请重新登录'],
    [{ code: 40101, message: '在手机上登录了' }, '在手机上登录了'],
    [{ code: 40102 }, '系统已升级，请重新登录一次'],
    [{ code: 40100 }, '登录已过期，请重新登录'],
    [{ code: 40103, message: '该子账号已停用，请联系主账号' }, '该子账号已停用，请联系主账号'],
    [{}, '登录已过期，请重新登录'],
    [null, '登录已过期，请重新登录'],
    [{ code: '40101' }, '登录已过期，请重新登录'],
  ];
  for (const [body, text] of cases) assert.equal(authFailText(body), text, j(body));
});

test('a write succeeds only with a JSON envelope of code 0', () => {
  const cases = [
    ['stored', 200, j({ code: 0, data: { id: 7 } }), {}, { ok: true, data: { id: 7 } }],
    ['no data', 200, j({ code: 0 }), {}, { ok: true, data: null }],
    ['HTML 200', 200, HTML, {}, { ok: false, text: '服务器响应格式不正确（200）', status: 200 }],
    ['empty 204', 204, '', {}, { ok: false, text: '服务器响应格式不正确（204）', status: 204 }],
    ['no code', 200, j({ data: { id: 3 } }), {}, { ok: false, text: '服务器响应格式不正确（200）', status: 200 }],
    ['code as text', 200, j({ code: '0', data: {} }), {}, { ok: false, text: '请求失败 200', status: 200, code: '0' }],
    ['code 0, id missing', 200, j({ code: 0, data: {} }), { needId: true }, { ok: false, text: '服务器响应格式不正确（200）', status: 200 }],
    ['code 0, id a fraction', 200, j({ code: 0, data: { id: 1.5 } }), { needId: true }, { ok: false, text: '服务器响应格式不正确（200）', status: 200 }],
    ['code 0, id as digits', 200, j({ code: 0, data: { id: '12', scope: 'private' } }), { needId: true }, { ok: true, data: { id: 12, scope: 'private' } }],
    ['refused with a message', 400, j({ code: 40001, message: '标题不能为空' }), {}, { ok: false, text: '标题不能为空', status: 400, code: 40001 }],
    ['refused in a 200', 200, j({ code: 40001, message: '' }), {}, { ok: false, text: '请求失败 200', status: 200, code: 40001 }],
    ['502 page', 502, HTML, {}, { ok: false, text: '请求失败 502', status: 502, code: undefined }],
    ['401 displaced', 401, j({ code: 40101, message: '' }), {}, { ok: false, text: '该账号已在另一台设备登录，请重新登录', status: 401, code: 40101, relogin: true }],
    ['401 page', 401, HTML, {}, { ok: false, text: '登录已过期，请重新登录', status: 401, code: undefined, relogin: true }],
    ['read without a code', 200, j({ data: { user: 1 } }), { strict: false }, { ok: true, data: { user: 1 } }],
    ['read of a page', 200, HTML, { strict: false }, { ok: true, data: null }],
  ];
  for (const [name, status, text, opts, want] of cases) assert.deepEqual(writeAnswer(status, text, opts), want, name);
});

test('reads of the library: reply pages, whether they make the whole library, categories, version', () => {
  const page = (list, total) => j({ code: 0, data: { list, total, page: 1, page_size: 100 } });
  const malformed = { ok: false, text: '拉取话术失败：响应格式不正确（200）', status: 200 };
  const unreadable = (n) => ({ ok: false, text: '拉取话术失败：有 ' + n + ' 条话术无法读取', status: 200 });
  const replies = [
    ['a page', 200, page([{ id: 1 }], 1), { ok: true, list: [{ id: 1 }], total: 1 }],
    ['an empty page short of its total is still a page', 200, page([], 250), { ok: true, list: [], total: 250 }],
    ['untitled, empty title and content, no category', 200, page([{ id: 2 }, { id: 3, title: '', content: '', category_id: null }], 2),
      { ok: true, list: [{ id: 2 }, { id: 3, title: '', content: '', category_id: null }], total: 2 }],
    ['no total', 200, j({ code: 0, data: { list: [] } }), malformed],
    ['list and total of the wrong kind', 200, page('x', 'y'), malformed],
    ['a total as text', 200, page([], '250'), malformed],
    ['a fractional total', 200, page([], 2.5), malformed],
    ['a negative total', 200, page([], -1), malformed],
    ['no list', 200, j({ code: 0, data: { total: 3 } }), malformed],
    ['no data', 200, j({ code: 0 }), malformed],
    ['data as a list', 200, j({ code: 0, data: [{ id: 1 }] }), malformed],
    ['items that cannot be read', 200, page([{ id: 'zz' }, null, 5, { id: 7, title: null }, { id: 8, title: '好' }], 250), unreadable(4)],
    ['an id that is no server id', 200, page([{ id: 0 }, { id: 1.5 }, { id: -3 }, {}], 4), unreadable(4)],
    ['a title or content that is no text', 200, page([{ id: 1, title: 5 }, { id: 2, content: null }, { id: 3, content: {} }], 3), unreadable(3)],
    ['401', 401, j({ code: 40101 }), { ok: false, text: '该账号已在另一台设备登录，请重新登录', status: 401, code: 40101 }],
    ['500', 500, j({ code: 50000, message: 'x' }), { ok: false, text: '拉取话术失败（500）', status: 500 }],
    ['HTML 200', 200, HTML, { ok: false, text: '拉取话术失败：响应不是 JSON（200）', status: 200 }],
    ['code', 200, j({ code: 3, message: '太快了' }), { ok: false, text: '太快了', status: 200 }],
    ['code, no message', 200, j({ code: 3 }), { ok: false, text: '拉取话术失败', status: 200 }],
  ];
  for (const [name, status, text, want] of replies) assert.deepEqual(replyPageAnswer(status, text), want, 'replies: ' + name);

  // The pages of one pull, as the whole library or a pull to read again.
  const p = (ids, total) => ({ list: ids.map((id) => ({ id })), total });
  const range = (from, n) => Array.from({ length: n }, (_, i) => from + i);
  const shifted = { ok: false, text: '云端话术在同步期间有变动，本次未应用', retry: true };
  const wholes = [
    ['three pages of 250', [p(range(1, 100), 250), p(range(101, 100), 250), p(range(201, 50), 250)], { ok: true, n: 250 }],
    ['an empty library', [p([], 0)], { ok: true, n: 0 }],
    ['an empty page 2 of 250', [p(range(1, 100), 250), p([], 250)],
      { ok: false, text: '拉取话术不完整：收到 100 条，云端共 250 条', retry: true }],
    ['ten deleted between two page reads', [p(range(1, 100), 250), p(range(111, 100), 240), p(range(211, 40), 240)], shifted],
    ['more than the total', [p(range(1, 100), 150), p(range(101, 100), 150)], shifted],
  ];
  for (const [name, pages, want] of wholes) {
    const got = wholeLibrary(pages);
    assert.deepEqual(got.ok ? { ok: true, n: got.list.length } : got, want, 'whole library: ' + name);
  }

  const cats = [
    ['list', 200, j({ code: 0, data: [{ id: 1 }] }), true],
    ['empty list', 200, j({ code: 0, data: [] }), true],
    ['500', 500, j({ code: 0, data: [] }), false],
    ['HTML', 200, HTML, false],
    ['code', 200, j({ code: 1, data: [] }), false],
    ['not a list', 200, j({ code: 0, data: null }), false],
  ];
  for (const [name, status, text, ok] of cats) assert.equal(categoriesAnswer(status, text).ok, ok, 'categories: ' + name);

  const versions = [
    [200, j({ code: 0, data: { v: '17' } }), '17'],
    [200, j({ code: 0, data: { v: 17 } }), null],
    [200, HTML, null],
    [500, j({ code: 0, data: { v: '17' } }), null],
    [200, j({ code: 0 }), null],
  ];
  for (const [status, text, v] of versions) assert.equal(versionAnswer(status, text), v, text);
});

test('the session check before a use', () => {
  const cases = [
    ['200', 't', 200, j({ code: 0, data: { user: {} } }), { verdict: 'ok' }],
    ['200 without code', 't', 200, j({ data: {} }), { verdict: 'ok' }],
    ['401 displaced', 't', 401, j({ code: 40101, message: '' }), { verdict: 'kicked', text: '该账号已在另一台设备登录，请重新登录' }],
    ['401 upgraded', 't', 401, j({ code: 40102 }), { verdict: 'kicked', text: '系统已升级，请重新登录一次' }],
    ['401 with message', 't', 401, j({ code: 40100, message: '请先登录' }), { verdict: 'kicked', text: '请先登录' }],
    ['502', 't', 502, j({ code: 0 }), { verdict: 'neterr' }],
    ['403', 't', 403, j({ code: 40300 }), { verdict: 'neterr' }],
    ['dropped', 't', null, '', { verdict: 'neterr' }],
    ['HTML 200', 't', 200, HTML, { verdict: 'neterr' }],
    ['code not 0', 't', 200, j({ code: 50000 }), { verdict: 'neterr' }],
    ['no token', '', 200, j({ code: 0 }), { verdict: 'kicked', text: '未登录，请重新登录' }],
    ['null token', null, null, '', { verdict: 'kicked', text: '未登录，请重新登录' }],
  ];
  for (const [name, token, status, text, want] of cases) assert.deepEqual(sessionVerdict({ token, status, text }), want, name);
});

test('a pull asks for at most every page of the total and one more', () => {
  assert.deepEqual([0, 1, 100, 101, 250, undefined, -5, NaN].map(maxReplyPages), [1, 2, 2, 3, 4, 1, 1, 1]);
  // The pages the first one foretells, to be read side by side; the one more stays for later.
  assert.deepEqual([0, 1, 100, 101, 250, undefined, -5, NaN].map(foretoldPages), [[], [], [], [2], [2, 3], [], [], []]);
  const cases = [
    [{ collected: 100, total: 250, pageLength: 100, pagesRead: 1 }, true],
    [{ collected: 250, total: 250, pageLength: 50, pagesRead: 3 }, false],
    [{ collected: 100, total: 250, pageLength: 0, pagesRead: 2 }, false],
    [{ collected: 300, total: 250, pageLength: 100, pagesRead: 3 }, false],
    // A server that repeats a short page: the bound ends the pull.
    [{ collected: 30, total: 250, pageLength: 10, pagesRead: 3 }, true],
    [{ collected: 40, total: 250, pageLength: 10, pagesRead: 4 }, false],
    [{ collected: 5, total: undefined, pageLength: 5, pagesRead: 1 }, false],
  ];
  for (const [arg, more] of cases) assert.equal(wantsNextPage(arg), more, j(arg));
});

test('the site root of a server address', () => {
  const cases = [
    ['https://cloud.example.com/api', 'https://cloud.example.com'],
    ['https://cloud.example.com/api///', 'https://cloud.example.com'],
    ['https://cloud.example.com/v2/api', 'https://cloud.example.com/v2'],
    ['https://cloud.example.com', 'https://cloud.example.com'],
    ['http://127.0.0.1:18650/api', 'http://localhost:8082'],
    ['http://localhost:3007/api', 'http://localhost:8082'],
    ['http://LOCALHOST/api', 'http://localhost:8082'],
    ['https://127.0.0.1.example.com/api', 'https://127.0.0.1.example.com'],
    ['/api', 'http://localhost:8082'],
    ['', 'http://localhost:8082'],
  ];
  for (const [base, site] of cases) assert.equal(webBase(base), site, base);
});
