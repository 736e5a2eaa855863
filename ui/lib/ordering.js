// Order of replies and categories as list order: the rewrite of a visible sub-list into the
// places its records hold in the whole list, moves among one group's categories, the drag
// rule that turns a drop into a target position, and the move items of the two item menus.
// Plain data only; the views pass the lists in and write the results back.

// The document's replies with the visible ones rewritten, in the visible order, into the
// places they occupy in `all`; every other reply keeps its place. Null when a visible reply is
// not in `all` (the list was drawn from an older document).
export function rewriteVisibleOrder(all, visible) {
  const index = new Map(all.map((r, i) => [r.id, i]));
  const places = [];
  for (const r of visible) {
    if (!index.has(r.id)) return null;
    places.push(index.get(r.id));
  }
  const out = all.slice();
  const sorted = places.slice().sort((a, b) => a - b);
  sorted.forEach((place, k) => { out[place] = all[places[k]]; });
  return out;
}

// `list` with the item at `from` taken out and put at `to`; null when nothing moves.
export function moveItem(list, from, to) {
  const n = list.length;
  if (from === to || !Number.isInteger(from) || !Number.isInteger(to) || from < 0 || to < 0 || from >= n || to >= n) return null;
  const out = list.slice();
  const [item] = out.splice(from, 1);
  out.splice(to, 0, item);
  return out;
}

// The category list with `subId` moved to position `to` among the categories of `parentId`;
// the other group's categories keep their places. Null when nothing moves.
export function moveSubCatIn(subCats, subId, to, parentId) {
  const places = [];
  subCats.forEach((c, i) => { if (c.parentId === parentId) places.push(i); });
  const siblings = places.map((i) => subCats[i]);
  const from = siblings.findIndex((c) => c.id === subId);
  if (from < 0) return null;
  const moved = moveItem(siblings, from, to);
  if (!moved) return null;
  const out = subCats.slice();
  places.forEach((place, k) => { out[place] = moved[k]; });
  return out;
}

// Whether the pointer lies in the second half of an item along the axis; the exact middle
// counts as before.
export function isAfterHalf(pointer, start, size) {
  return pointer - start > size / 2;
}

// The position a dragged item goes to when dropped before or after the item at `over`: the
// items behind the removed one move up by one.
export function dropTarget(source, over, after) {
  let target = over + (after ? 1 : 0);
  if (source < target) target -= 1;
  return target;
}

// The four move items of an item menu for position `index` of `count` items: each with its
// label, its target position and whether it is disabled.
export function moveMenuItems(index, count, labels) {
  const last = count - 1;
  return [
    { label: labels.up, to: index - 1, disabled: index <= 0 },
    { label: labels.down, to: index + 1, disabled: index >= last },
    null,
    { label: labels.first, to: 0, disabled: index <= 0 },
    { label: labels.last, to: last, disabled: index >= last },
  ];
}

export const REPLY_MOVE_LABELS = Object.freeze({ up: '⬆ 上移一位', down: '⬇ 下移一位', first: '⤒ 置顶', last: '⤓ 置底' });
export const SUB_MOVE_LABELS = Object.freeze({ up: '⬅ 前移一位', down: '➡ 后移一位', first: '⤒ 移到最前', last: '⤓ 移到最后' });
