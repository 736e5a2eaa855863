// The main view's reply cards, drawn in parts: the list keeps the height of all its cards, and
// only the cards in and near the view are in the page, placed where the whole list would have
// them; scrolling draws the cards it brings near. A card's height is foretold from its kind
// (content of none, one or two lines, starred or not, measured once on sample cards) and its
// text's width, and set right from the card itself once it is drawn, without moving what the
// user looks at. A redraw keeps the cards of records it shows unchanged; the cards in view are
// drawn at once and those beyond it a few at a time while the page is idle, so an input shows
// its result within its frame. Card positions are list positions
// throughout: selection, menus and drag ordering see the whole list. Library text goes into
// cards as text only.
import {
  OVERSCAN_PX, cardTops, contentLines, drawnRange, isFullWidth, keepAnchor, lineWidth, listHeight, nearestFirst, scrollToShow,
} from '../lib/list-window.js';
import { sortScope } from './drag-sort.js';
import { el } from './dom.js';

// Bounds of the caches, past which they start again.
const LINES_MAX = 50000;
const MEASURED_MAX = 20000;
// Rounds of drawing and measuring per fill: foretold heights are nearly always right, and a
// round corrects every card it drew.
const ROUNDS = 4;
// The cards beyond the view: the longest wait for an idle moment, the cards drawn per slice, and
// the idle time a further slice needs.
const BEYOND_WAIT_MS = 150;
const BEYOND_SLICE = 2;
const BEYOND_SLICE_MS = 2;

const titleText = (t) => (t.title ? String(t.title) : '未命名');
const contentText = (t) => (t.content ? String(t.content) : '');
const kindKey = (lines, fav) => lines * 2 + (fav ? 1 : 0);

export function cardFor(t, index, selected) {
  const card = el('div', 'card' + (selected ? ' selected' : ''));
  card.dataset.index = String(index);
  card.dataset.drag = String(index);
  const handle = el('span', 'handle', '⣿');
  handle.title = '拖拽调整顺序';
  const title = el('div', 'card-title');
  title.appendChild(el('span', 't', titleText(t)));
  if (t.fav === true) title.appendChild(el('span', 'fav', '⭐'));
  const copy = el('button', 'copy', '📋');
  copy.type = 'button';
  copy.title = '复制';
  title.appendChild(copy);
  const send = el('button', 'send', '➤');
  send.type = 'button';
  send.title = '一键发送';
  card.append(handle, title, el('div', 'card-content', contentText(t)), send);
  return card;
}

// `record(i)` gives the record at list position i; `on` holds what the cards' gestures do:
// select(i), copy(i), send(i), menu(event, i) and drop(from, to).
export function createCardList({ record, on }) {
  const s = {
    list: null,
    sizer: el('div', 'card-sizer'),
    count: 0,
    heights: new Float64Array(0),
    tops: cardTops(new Float64Array(0), 0),
    drawn: new Map(),       // list position -> card in the page
    highlighted: -1,        // the position drawn with the selection mark
    scope: null,            // the drag ordering of the cards
    metrics: null,          // { width, gap, boxWidth, font, heights: kind -> px } of the present width
  };
  const shown = new WeakMap();  // card -> { rec, title, content, fav } it was drawn from
  const lines = new Map();      // content text -> its lines at the present width
  const glyphs = new Map();     // code point -> its advance in the content's font
  const measured = new Map();   // record id -> { text, fav, h } where the card proved other than foretold
  let pen = null;
  let beyond = null;            // the pending drawing of the cards beyond the view

  // Sample cards of every kind, measured at the list's present width; null while the list is
  // not laid out (its tab hidden).
  function probe() {
    const width = s.sizer.clientWidth;
    if (!(width > 0)) return null;
    const kinds = [];
    for (const fav of [false, true]) for (const n of [0, 1, 2]) kinds.push({ n, fav });
    const box = el('div', 'card-probe');
    const cards = kinds.map((k) => cardFor({ title: '话术', content: ['', '内容', '内容'.repeat(400)][k.n], fav: k.fav }, -1, false));
    box.append(...cards);
    s.sizer.appendChild(box);
    const heights = new Map();
    cards.forEach((c, i) => heights.set(kindKey(kinds[i].n, kinds[i].fav), c.getBoundingClientRect().height));
    const content = cards[1].querySelector('.card-content');
    const cs = getComputedStyle(content);
    const font = [cs.fontStyle, cs.fontWeight, cs.fontSize, cs.fontFamily].join(' ');
    const boxWidth = content.getBoundingClientRect().width;
    const gap = parseFloat(getComputedStyle(s.list).rowGap);
    box.remove();
    return { width, gap: Number.isFinite(gap) ? gap : 6, boxWidth, heights, font };
  }

  // Whether the metrics hold for the present width, probed anew when it changed.
  function ensureMetrics() {
    const width = s.sizer.clientWidth;
    if (s.metrics && s.metrics.width === width) return true;
    const m = probe();
    if (!m) return false;
    if (!s.metrics || s.metrics.font !== m.font) glyphs.clear();
    s.metrics = m;
    lines.clear();
    measured.clear();
    return true;
  }

  // A character's advance, measured once per font; the full-width ones share the advance of one.
  function advance(cp) {
    const key = isFullWidth(cp) ? 0x4e00 : cp;
    let w = glyphs.get(key);
    if (w === undefined) {
      if (!pen) pen = document.createElement('canvas').getContext('2d');
      if (pen.font !== s.metrics.font) pen.font = s.metrics.font;
      w = pen.measureText(String.fromCodePoint(key)).width;
      glyphs.set(key, w);
    }
    return w;
  }

  function linesOf(text) {
    let n = lines.get(text);
    if (n === undefined) {
      const box = s.metrics.boxWidth;
      n = contentLines(lineWidth(text, advance, box), box);
      if (lines.size >= LINES_MAX) lines.clear();
      lines.set(text, n);
    }
    return n;
  }

  function foretold(t) {
    const text = contentText(t);
    const fav = t.fav === true;
    const known = measured.get(t.id);
    if (known && known.text === text && known.fav === fav) return known.h;
    return s.metrics.heights.get(kindKey(linesOf(text), fav));
  }

  function layout() {
    const h = new Float64Array(s.count);
    for (let i = 0; i < s.count; i++) h[i] = foretold(record(i));
    s.heights = h;
    s.tops = cardTops(h, s.metrics.gap);
    s.sizer.style.height = listHeight(s.tops) + 'px';
  }

  // A card at position i: one kept from the last drawing when it shows this record as it is
  // now, else a new one.
  function cardAt(i, spare) {
    const t = record(i);
    const title = titleText(t);
    const content = contentText(t);
    const fav = t.fav === true;
    const kept = spare ? spare.get(t) : undefined;
    let card = null;
    if (kept) {
      spare.delete(t);
      const was = shown.get(kept);
      if (was.title === title && was.content === content && was.fav === fav) {
        card = kept;
        card.dataset.index = String(i);
        card.dataset.drag = String(i);
        card.classList.toggle('selected', i === s.highlighted);
      } else {
        kept.remove();
      }
    }
    const fresh = !card;
    if (fresh) {
      card = cardFor(t, i, i === s.highlighted);
      shown.set(card, { rec: t, title, content, fav });
      s.scope.bind(card);
    }
    card.style.top = s.tops[i] + 'px';
    return { card, fresh };
  }

  // Cards just drawn, measured: heights that differ are taken, the list's tops follow, and the
  // card at the view's top keeps its place on screen. True when anything moved.
  function correct(fresh) {
    const found = fresh.map((i) => s.drawn.get(i).getBoundingClientRect().height);
    let changed = false;
    fresh.forEach((i, k) => {
      const h = found[k];
      if (Math.abs(h - s.heights[i]) <= 0.5) return;
      const t = record(i);
      if (measured.size >= MEASURED_MAX) measured.clear();
      measured.set(t.id, { text: contentText(t), fav: t.fav === true, h });
      s.heights[i] = h;
      changed = true;
    });
    if (!changed) return false;
    const before = s.tops;
    s.tops = cardTops(s.heights, s.metrics.gap);
    s.sizer.style.height = listHeight(s.tops) + 'px';
    for (const [i, card] of s.drawn) card.style.top = s.tops[i] + 'px';
    const top = s.list.scrollTop;
    const next = keepAnchor(before, s.tops, top);
    if (Math.abs(next - top) >= 0.5) s.list.scrollTop = next;
    return true;
  }

  // The card to insert a new card at position i before: the drawn one with the next position.
  function successor(i) {
    let best = -1;
    for (const j of s.drawn.keys()) if (j > i && (best === -1 || j < best)) best = j;
    return best === -1 ? null : s.drawn.get(best);
  }

  // The drawn cards in list order in the page, for what reads the page in order; kept cards
  // stay where they are unless a move changed their order.
  function keepOrder() {
    let last = -1;
    for (const child of s.sizer.children) {
      const i = Number.parseInt(child.dataset.index, 10);
      if (s.drawn.get(i) !== child) continue;  // a card of the last drawing on its way out
      if (i < last) {
        for (const j of [...s.drawn.keys()].sort((a, b) => a - b)) s.sizer.appendChild(s.drawn.get(j));
        return;
      }
      last = i;
    }
  }

  // Draws up to `budget` new cards within `overscan` pixels of the view, nearest first, and
  // drops the cards beyond the overscan; the card being dragged stays, so its drag goes on
  // while the list scrolls. `spare` holds the cards of the last drawing by record, for a redraw
  // to keep. True when every card within `overscan` is drawn.
  function fill(overscan, budget = Infinity, spare = null) {
    if (!s.metrics || s.count === 0 || s.sizer.parentNode !== s.list) return true;
    for (let round = 0; round < ROUNDS; round++) {
      const top = s.list.scrollTop;
      const height = s.list.clientHeight;
      const kept = drawnRange(s.tops, top, height, OVERSCAN_PX);
      const wanted = drawnRange(s.tops, top, height, overscan);
      const view = drawnRange(s.tops, top, height, 0);
      const dragged = s.scope.source;
      for (const [i, card] of s.drawn) {
        if ((i < kept.start || i >= kept.end) && i !== dragged) {
          card.remove();
          s.drawn.delete(i);
        }
      }
      const fresh = [];
      let left = false;
      for (const i of nearestFirst(view.start, view.end, wanted.start, wanted.end)) {
        if (s.drawn.has(i)) continue;
        if (fresh.length >= budget) {
          left = true;
          break;
        }
        const made = cardAt(i, spare);
        if (made.fresh) {
          s.sizer.insertBefore(made.card, successor(i));
          fresh.push(i);
        }
        s.drawn.set(i, made.card);
      }
      keepOrder();
      if (fresh.length === 0 || !correct(fresh)) return !left;
    }
    return false;
  }

  // Draws the cards beyond the view in slices while the page is idle.
  function drawBeyondLater() {
    if (beyond) return;
    const run = (deadline) => {
      beyond = null;
      let done = fill(OVERSCAN_PX, BEYOND_SLICE);
      while (!done && deadline && deadline.timeRemaining() > BEYOND_SLICE_MS) done = fill(OVERSCAN_PX, BEYOND_SLICE);
      if (!done) drawBeyondLater();
    };
    if (typeof requestIdleCallback === 'function') {
      const id = requestIdleCallback(run, { timeout: BEYOND_WAIT_MS });
      beyond = () => cancelIdleCallback(id);
    } else {
      const id = setTimeout(run, 0);
      beyond = () => clearTimeout(id);
    }
  }

  function cancelBeyond() {
    if (beyond) beyond();
    beyond = null;
  }

  // The cards in view now, the others soon.
  function refresh() {
    fill(0);
    drawBeyondLater();
  }

  // A new width takes new samples and foretells every height again; a new height only draws.
  function resized() {
    if (s.count === 0 || s.sizer.parentNode !== s.list || !(s.sizer.clientWidth > 0)) return;
    if (!s.metrics || s.metrics.width !== s.sizer.clientWidth) {
      if (!ensureMetrics()) return;
      layout();
      for (const [i, card] of s.drawn) card.style.top = s.tops[i] + 'px';
    }
    refresh();
  }

  const cardOf = (e) => {
    const c = e.target instanceof Element ? e.target.closest('.card') : null;
    return c && c.parentNode === s.sizer ? c : null;
  };
  const posOf = (card) => Number.parseInt(card.dataset.index, 10);

  function wire(list) {
    if (s.list === list) return;
    s.list = list;
    s.scope = sortScope(list, (from, to) => on.drop(from, to), 'y');
    list.addEventListener('scroll', refresh, { passive: true });
    if (typeof ResizeObserver === 'function') new ResizeObserver(resized).observe(list);
    // The copy and send buttons act alone: their clicks never reach the card or the page.
    list.addEventListener('click', (e) => {
      const card = cardOf(e);
      if (!card) return;
      const i = posOf(card);
      if (e.target.closest('.copy')) {
        e.stopPropagation();
        on.copy(i);
      } else if (e.target.closest('.send')) {
        e.stopPropagation();
        on.send(i);
      } else {
        on.select(i);
      }
    });
    list.addEventListener('dblclick', (e) => {
      const card = cardOf(e);
      if (!card) return;
      if (e.target.closest('.copy, .send')) {
        e.stopPropagation();
        return;
      }
      on.copy(posOf(card));
    });
    list.addEventListener('contextmenu', (e) => {
      const card = cardOf(e);
      if (!card) return;
      e.preventDefault();
      e.stopPropagation();
      on.menu(e, posOf(card));
    });
  }

  // Draws a list of `count` cards anew, with the card at `highlighted` marked as selected: the
  // cards in view at once, the others near it when the page is idle. A drag under way ends,
  // since its positions were those of the list before.
  function draw(count, highlighted) {
    cancelBeyond();
    s.scope.reset();
    const spare = new Map();
    for (const card of s.drawn.values()) {
      const was = shown.get(card);
      const rec = was && was.rec;
      if (rec && !spare.has(rec)) spare.set(rec, card);
      else card.remove();
    }
    s.drawn.clear();
    s.count = count;
    s.highlighted = highlighted;
    if (s.sizer.parentNode !== s.list) s.list.replaceChildren(s.sizer);
    if (ensureMetrics()) {
      layout();
      fill(0, Infinity, spare);
    } else {
      // Not laid out: drawn once the list has a size again.
      s.metrics = null;
      s.sizer.style.height = '0px';
    }
    for (const card of spare.values()) card.remove();
    if (s.metrics) drawBeyondLater();
  }

  // No cards: the list's room is the caller's.
  function clear() {
    cancelBeyond();
    if (s.scope) s.scope.reset();
    for (const card of s.drawn.values()) card.remove();
    s.drawn.clear();
    s.count = 0;
    s.sizer.remove();
  }

  // Moves the selection mark to `index` and brings that card into view by the least distance.
  function highlight(index) {
    s.highlighted = index;
    for (const [i, card] of s.drawn) card.classList.toggle('selected', i === index);
    if (index < 0 || index >= s.count || !s.metrics) return;
    const top = s.list.scrollTop;
    const want = scrollToShow(s.tops, s.heights, index, top, s.list.clientHeight);
    if (Math.abs(want - top) >= 0.5) {
      s.list.scrollTop = want;
      refresh();
    }
    const card = s.drawn.get(index);
    if (card) card.scrollIntoView({ block: 'nearest' });
  }

  return { wire, draw, clear, highlight };
}
