// The data document's text built from its records' texts: always what JSON.stringify gives, for
// every shape a document may hold, through edits in place, new records with the same values,
// reordering and removal.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createDocumentText } from '../../../ui/lib/doc-text.js';

const reply = (i, over = {}) => ({ id: 'srv_' + i, _cloudId: i, title: '话术' + i, content: '内容 "引号" \\ \n' + i, subCat: 'cat_1', fav: false, order: i, ...over });
const doc = (templates, over = {}) => ({
  schema: 3, deviceId: 'pc_1', updatedAt: 5,
  groups: [{ id: 'group_work', name: '工作', builtin: true }],
  subCats: [{ id: 'cat_1', parentId: 'group_work', name: '售后', _cloudId: 1 }],
  templates, trash: [], tombstones: [{ kind: 'subCat', id: 'x', deletedAt: 1 }], ...over,
});

test('the text is the whole serialisation, whatever the document holds', () => {
  const cases = [
    ['a plain library', doc([reply(1), reply(2)])],
    ['no records at all', doc([])],
    ['members that serialise to nothing', doc([reply(1, { gone: undefined, fn: () => 1 })], { extra: undefined })],
    ['records holding objects and arrays', doc([reply(1, { vars: ['a', 'b'], meta: { n: 1 } })])],
    ['elements that are no records', doc([null, 7, 'text', [1, 2], undefined])],
    ['numbers that serialise oddly', doc([reply(1, { order: NaN, createdAt: -0, updatedAt: Infinity })])],
    ['a record list that is no list', doc({ not: 'a list' })],
    ['a repeated id', doc([reply(1), reply(1, { title: '另一个' })])],
    ['text that needs escapes', doc([reply(1, { title: '\u0000\u001f\u2028 😀 \ud800' })])],
  ];
  for (const [why, d] of cases) {
    const text = createDocumentText();
    assert.equal(text(d), JSON.stringify(d), why);
    assert.equal(text(d), JSON.stringify(d), why + ', the second time');
  }
});

test('texts kept from one build never hide a change in the next', () => {
  const text = createDocumentText();
  const templates = Array.from({ length: 5 }, (_, i) => reply(i));
  const d = doc(templates);
  const steps = [
    ['nothing changed', () => {}],
    ['a title edited in place', () => { templates[2].title = '改过'; }],
    ['a member added', () => { templates[0].fav = true; templates[0].note = '新'; }],
    ['a member removed', () => { delete templates[1].content; }],
    ['members in another order', () => { const { id, ...rest } = templates[3]; templates[3] = { ...rest, id }; }],
    ['the same values in new records, as a pull brings them', () => { d.templates = d.templates.map((r) => ({ ...r })); }],
    ['a record moved up', () => { const [r] = d.templates.splice(4, 1); d.templates.unshift(r); d.templates.forEach((x, i) => { x.order = i; }); }],
    ['a record removed and another added', () => { d.templates.splice(1, 1); d.templates.push(reply(9)); }],
    ['an array inside a record changed in place', () => { d.templates[0].vars = ['a']; text(d); d.templates[0].vars.push('b'); }],
    ['a group renamed', () => { d.groups[0].name = '工作台'; }],
  ];
  for (const [why, change] of steps) {
    change();
    assert.equal(text(d), JSON.stringify(d), why);
  }
});
