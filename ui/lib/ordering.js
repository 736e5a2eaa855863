// Order of replies and categories as list order: the rewrite of a visible sub-list into the
// places its records hold in the whole list, moves among one group's categories, the drag
// rule that turns a drop into a target position, the move items of the two item menus, and the
// user's order carried through a whole-library replace. Plain data only; the views pass the
// lists in and write the results back.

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

// The records of `next` (a replace's new list, in the server's order) in the order the user gave
// `previous`. A record is known when `keyOf` gives it a key that `previous` holds (its first
// holder counts) in the same group (`groupOf`: a reply's category, a category's group); known
// records keep their relative order from `previous`. Every other record (new, moved to another
// group, without a key, or repeating a key of `next`) goes right before the next known record
// of its group that follows it in `next`, else to the end, in the order of `next`. With an
// empty `previous` this is `next` as it is.
export function keepLocalOrder(previous, next, keyOf, groupOf) {
  const place = new Map();
  previous.forEach((r, i) => {
    const k = keyOf(r);
    if (k !== null && k !== undefined && !place.has(k)) place.set(k, i);
  });
  // By place in `previous`: the index in `next` of the known record that stands there.
  const knownAt = new Int32Array(previous.length).fill(-1);
  const known = new Uint8Array(next.length);
  next.forEach((r, j) => {
    const k = keyOf(r);
    const at = k === null || k === undefined ? undefined : place.get(k);
    if (at === undefined || knownAt[at] >= 0 || groupOf(previous[at]) !== groupOf(r)) return;
    knownAt[at] = j;
    known[j] = 1;
  });
  // Walking `next` backwards, each record that is not known joins the front of the list of the
  // known record of its group met last, so every list ends up in the order of `next`.
  const firstBefore = new Int32Array(next.length).fill(-1);
  const following = new Int32Array(next.length).fill(-1);
  let firstAtEnd = -1;
  const followingKnown = new Map();  // group -> index in `next` of the nearest known record after
  for (let j = next.length - 1; j >= 0; j--) {
    const g = groupOf(next[j]);
    if (known[j]) {
      followingKnown.set(g, j);
      continue;
    }
    const anchor = followingKnown.get(g);
    if (anchor === undefined) {
      following[j] = firstAtEnd;
      firstAtEnd = j;
    } else {
      following[j] = firstBefore[anchor];
      firstBefore[anchor] = j;
    }
  }
  const out = [];
  for (const j of knownAt) {
    if (j < 0) continue;
    for (let i = firstBefore[j]; i >= 0; i = following[i]) out.push(next[i]);
    out.push(next[j]);
  }
  for (let i = firstAtEnd; i >= 0; i = following[i]) out.push(next[i]);
  return out;
}
