// Where the cards of a long list sit and which of them are drawn for a scroll position: the
// tops of all cards from their heights, the cards in and near the view, the scroll that brings
// a card into view by the least distance, the scroll that keeps the first card in view where it
// was when heights above it change, and a card's content lines from its text's width. Plain
// numbers in, plain numbers out; the view measures and draws.

// Cards drawn beyond each edge of the view, in pixels: a wheel step or a key press lands on
// cards that are already there.
export const OVERSCAN_PX = 400;

// The top of every card, `gap` apart, and the end of the last one at index n (0 for none):
// tops[i] = sum of heights[j] + gap for j < i.
export function cardTops(heights, gap) {
  const n = heights.length;
  const tops = new Float64Array(n + 1);
  let y = 0;
  for (let i = 0; i < n; i++) {
    tops[i] = y;
    y += heights[i] + gap;
  }
  tops[n] = n > 0 ? y - gap : 0;
  return tops;
}

// The list's whole height: the end of the last card.
export const listHeight = (tops) => tops[tops.length - 1];

// The card whose slot (the card and the gap behind it) holds `y`; 0 above the first, the last
// below the end; -1 for an empty list.
export function cardAt(tops, y) {
  const n = tops.length - 1;
  if (n <= 0) return -1;
  let lo = 0;
  let hi = n - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (tops[mid] <= y) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

// The cards to draw, [start, end), for a view of `viewHeight` from `scrollTop`, with `overscan`
// pixels beyond each edge. An empty list draws nothing.
export function drawnRange(tops, scrollTop, viewHeight, overscan = OVERSCAN_PX) {
  const n = tops.length - 1;
  if (n <= 0) return { start: 0, end: 0 };
  const start = cardAt(tops, Math.max(0, scrollTop - overscan));
  const bottom = scrollTop + Math.max(0, viewHeight) + overscan;
  return { start, end: cardAt(tops, bottom) + 1 };
}

// The positions of [start, end) in the order to draw them: those in the view [viewStart,
// viewEnd) first, in order, then the others by their distance from the view, the one below
// before the one above.
export function nearestFirst(viewStart, viewEnd, start, end) {
  const out = [];
  for (let i = Math.max(start, viewStart); i < Math.min(end, viewEnd); i++) out.push(i);
  let below = Math.max(viewEnd, start);
  let above = Math.min(viewStart, end) - 1;
  while (below < end || above >= start) {
    if (below < end) out.push(below++);
    if (above >= start) out.push(above--);
  }
  return out;
}

// The scroll position that shows card `index` by the least distance from `scrollTop`: unchanged
// when it is in view, its top at the view's top when it lies above (or is taller than the
// view), its bottom at the view's bottom when it lies below.
export function scrollToShow(tops, heights, index, scrollTop, viewHeight) {
  if (index < 0 || index >= heights.length) return scrollTop;
  const top = tops[index];
  const bottom = top + heights[index];
  if (top < scrollTop || bottom - top > viewHeight) return top;
  if (bottom > scrollTop + viewHeight) return bottom - viewHeight;
  return scrollTop;
}

// The scroll position after the tops changed from `before` to `after` (cards of the same list
// measured anew): the card at the view's top stays where it was on screen, so a card found
// taller above the view does not push what the user looks at.
export function keepAnchor(before, after, scrollTop) {
  const anchor = cardAt(before, scrollTop);
  if (anchor < 0 || anchor >= after.length - 1) return scrollTop;
  return Math.max(0, scrollTop + after[anchor] - before[anchor]);
}

// Characters of one full width in a CJK font: the unified ideographs with their extension A and
// compatibility block, kana, Hangul syllables, CJK punctuation and the full-width forms. They
// all share one advance, so one of them measured stands for all.
export function isFullWidth(cp) {
  return (cp >= 0x3000 && cp <= 0x30ff) || (cp >= 0x3400 && cp <= 0x4dbf) || (cp >= 0x4e00 && cp <= 0x9fff)
    || (cp >= 0xac00 && cp <= 0xd7a3) || (cp >= 0xf900 && cp <= 0xfaff) || (cp >= 0xff01 && cp <= 0xff60);
}

// The width of `text` on one line as flowing text shows it (runs of white space one blank, none
// at either end), from `widthOf(codePoint)`; it stops counting once past `limit`, since a text
// wider than its box takes all its lines whatever comes after.
export function lineWidth(text, widthOf, limit = Infinity) {
  const s = String(text);
  let w = 0;
  let blank = false;
  let any = false;
  for (let k = 0; k < s.length; k++) {
    let cp = s.charCodeAt(k);
    if (cp === 0x20 || cp === 0x09 || cp === 0x0a || cp === 0x0d || cp === 0x0c) {
      blank = any;
      continue;
    }
    if (cp >= 0xd800 && cp <= 0xdbff && k + 1 < s.length) {
      const low = s.charCodeAt(k + 1);
      if (low >= 0xdc00 && low <= 0xdfff) {
        cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
        k += 1;
      }
    }
    if (blank) w += widthOf(0x20);
    blank = false;
    any = true;
    w += widthOf(cp);
    if (w > limit) return w;
  }
  return w;
}

// The lines a card's content takes when it is cut after `maxLines`: none for no text, one when
// the text is no wider than the box, else all `maxLines`.
export function contentLines(textWidth, boxWidth, maxLines = 2) {
  if (!(textWidth > 0)) return 0;
  return textWidth <= boxWidth ? 1 : maxLines;
}
