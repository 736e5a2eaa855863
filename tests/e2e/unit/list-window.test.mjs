// Which cards of a long list are drawn for a scroll position, where each sits, the scrolls that
// bring a card into view or keep the top card in place, and a card's content lines from the
// width of its text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  cardAt, cardTops, contentLines, drawnRange, isFullWidth, keepAnchor, lineWidth, listHeight, nearestFirst, scrollToShow,
} from '../../../ui/lib/list-window.js';

// Four cards of 50, 30, 70 and 50 px, 10 px apart: tops 0, 60, 100, 180; the list ends at 230.
const H = Float64Array.from([50, 30, 70, 50]);
const TOPS = cardTops(H, 10);

test('tops and height: each card the gap after the one before, no gap after the last', () => {
  assert.deepEqual([...TOPS], [0, 60, 100, 180, 230]);
  assert.equal(listHeight(TOPS), 230);
  assert.equal(listHeight(cardTops(new Float64Array(0), 10)), 0);
  assert.equal(listHeight(cardTops(Float64Array.from([40]), 10)), 40);
});

test('the card whose slot holds a point', () => {
  const cases = [[-5, 0], [0, 0], [55, 0], [60, 1], [99.9, 1], [100, 2], [179, 2], [180, 3], [229, 3], [5000, 3]];
  for (const [y, want] of cases) assert.equal(cardAt(TOPS, y), want, 'y ' + y);
  assert.equal(cardAt(cardTops(new Float64Array(0), 10), 0), -1, 'an empty list');
});

test('the cards drawn for a scroll position', () => {
  const cases = [
    ['top, no overscan', 0, 50, 0, { start: 0, end: 1 }],
    ['the view ends in a gap', 0, 55, 0, { start: 0, end: 1 }],
    ['the view reaches the next card', 0, 60, 0, { start: 0, end: 2 }],
    ['inside the third card', 120, 40, 0, { start: 2, end: 3 }],
    ['overscan reaches both neighbours', 120, 40, 30, { start: 1, end: 4 }],
    ['past the end', 400, 100, 0, { start: 3, end: 4 }],
    ['overscan covers everything', 0, 10, 1000, { start: 0, end: 4 }],
  ];
  for (const [name, top, view, over, want] of cases) assert.deepEqual(drawnRange(TOPS, top, view, over), want, name);
  assert.deepEqual(drawnRange(cardTops(new Float64Array(0), 10), 0, 100, 50), { start: 0, end: 0 }, 'an empty list');
});

test('a long list draws only what is near the view', () => {
  const n = 5000;
  const tops = cardTops(new Float64Array(n).fill(70), 6);
  const end = listHeight(tops);
  assert.equal(end, n * 76 - 6);
  const { start, end: stop } = drawnRange(tops, end - 400, 400, 400);
  assert.equal(stop, n, 'the end of the list is drawn at its end');
  assert.ok(stop - start <= 17, 'about a view and its overscan: ' + (stop - start));
});

test('cards in view first, then the nearest, below before above', () => {
  assert.deepEqual(nearestFirst(3, 5, 0, 8), [3, 4, 5, 2, 6, 1, 7, 0]);
  assert.deepEqual(nearestFirst(0, 2, 0, 5), [0, 1, 2, 3, 4]);
  assert.deepEqual(nearestFirst(6, 8, 4, 8), [6, 7, 5, 4]);
  assert.deepEqual(nearestFirst(2, 4, 2, 4), [2, 3]);
  assert.deepEqual(nearestFirst(0, 0, 0, 0), []);
});

test('a card brought into view by the least distance', () => {
  const view = 80;
  const cases = [
    ['already in view', 2, 100, 100],
    ['above: its top to the view top', 0, 40, 0],
    ['below: its bottom to the view bottom', 3, 0, 150],
    ['partly below', 2, 60, 90],
    ['taller than the view: its top', 2, 0, 100],
  ];
  for (const [name, index, top, want] of cases) {
    const v = name.startsWith('taller') ? 60 : view;
    assert.equal(scrollToShow(TOPS, H, index, top, v), want, name);
  }
  assert.equal(scrollToShow(TOPS, H, 9, 33, view), 33, 'no such card: no scroll');
});

test('heights found other than foretold keep the top card where it was on screen', () => {
  // The second card proves 20 px taller and the third 10 px shorter.
  const after = cardTops(Float64Array.from([50, 50, 60, 50]), 10);
  const cases = [
    ['at the top', 0, 0],
    ['inside the first card: nothing above it changed', 30, 30],
    ['inside the second card: it keeps its top', 70, 70],
    ['on the third: the second card above grew by 20', 110, 130],
    ['on the fourth: +20 and -10 above it', 190, 200],
  ];
  for (const [name, top, want] of cases) assert.equal(keepAnchor(TOPS, after, top), want, name);
});

test('the width of a text on one line, as flowing text shows it', () => {
  const widthOf = (cp) => (isFullWidth(cp) ? 12 : cp === 0x20 ? 3 : 6);
  const cases = [
    ['', 0],
    ['   \n\t ', 0],
    ['ab', 12],
    ['  a  \n\n b  ', 6 + 3 + 6],
    ['好的', 24],
    ['好的，OK', 12 * 3 + 12],
    ['😀', 6],
    ['a😀b', 18],
  ];
  for (const [text, want] of cases) assert.equal(lineWidth(text, widthOf), want, JSON.stringify(text));
  // Counting stops once the text is wider than the box.
  let asked = 0;
  const counted = (cp) => { asked += 1; return widthOf(cp); };
  assert.ok(lineWidth('好'.repeat(1000), counted, 100) > 100);
  assert.ok(asked <= 10, 'asked ' + asked);
});

test('full-width characters and the lines a content takes', () => {
  for (const ch of ['中', '，', '。', 'あ', 'カ', '한', '！', '㐀']) assert.equal(isFullWidth(ch.codePointAt(0)), true, ch);
  for (const ch of ['a', ' ', '1', ',', '😀', 'é']) assert.equal(isFullWidth(ch.codePointAt(0)), false, ch);
  const cases = [[0, 300, 0], [120, 300, 1], [300, 300, 1], [300.5, 300, 2], [5000, 300, 2]];
  for (const [w, box, want] of cases) assert.equal(contentLines(w, box), want, `${w} in ${box}`);
});
