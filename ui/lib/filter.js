// Which replies the main view shows, which card a key moves to, and which uses of a card pass
// the copy de-duplication. Plain data in, plain data out.

export const COPY_DEDUP_MS = 400;

// A reply that names no category of the library belongs to no group and shows under every one.
export function isOrphan(lib, reply, catIds = new Set(lib.subCats.map((c) => c.id))) {
  return !reply.subCat || !catIds.has(reply.subCat);
}

const lower = (v) => (v === undefined || v === null ? '' : String(v)).toLowerCase();

// Each reply's title and content lower-cased, kept with the texts they came from: every
// keystroke searches the whole library, and a reply edited in place is folded again.
const folded = new WeakMap();
function foldedOf(t) {
  let f = folded.get(t);
  if (!f || f.title !== t.title || f.content !== t.content) {
    f = { title: t.title, content: t.content, lowTitle: lower(t.title), lowContent: lower(t.content) };
    folded.set(t, f);
  }
  return f;
}

// The visible list for view { currentGroup, currentSub, keyword }, in library order.
export function applyFilter(lib, { currentGroup = 'all', currentSub = '', keyword = '' } = {}) {
  const catIds = new Set(lib.subCats.map((c) => c.id));
  let list = lib.templates.slice();
  if (currentGroup === 'fav') {
    list = list.filter((t) => t.fav === true);
  } else if (currentGroup !== 'all') {
    const inGroup = new Set(lib.subCats.filter((c) => c.parentId === currentGroup).map((c) => c.id));
    list = list.filter((t) => isOrphan(lib, t, catIds) || inGroup.has(t.subCat));
    if (currentSub) list = list.filter((t) => t.subCat === currentSub);
  }
  const k = lower(keyword);
  if (k !== '') {
    list = list.filter((t) => {
      const f = foldedOf(t);
      return f.lowTitle.includes(k) || f.lowContent.includes(k);
    });
  }
  return list;
}

// A use of the card at `index` at time `now`: { pass, last } where `last` is the new
// { index, at } of the last use that passed. The two clicks and the double-click of one gesture
// land on one card and collapse into one use; uses of different cards all pass.
export function copyDedup(last, index, now) {
  if (last && last.index === index && now - last.at < COPY_DEDUP_MS) return { pass: false, last };
  return { pass: true, last: { index, at: now } };
}

// A key in the search box over a list of `count` cards with `selected` (-1: none):
// { selected, use } where `use` is the position to use now (or -1), and `handled` tells whether
// the key belongs to the list.
export function listKey(key, selected, count) {
  switch (key) {
    case 'ArrowDown': return { handled: true, selected: Math.min(selected + 1, count - 1), use: -1 };
    case 'ArrowUp': return { handled: true, selected: Math.max(selected - 1, 0), use: -1 };
    case 'Enter': {
      if (selected >= 0 && selected < count) return { handled: true, selected, use: selected };
      return { handled: true, selected, use: count > 0 ? 0 : -1 };
    }
    default: return { handled: false, selected, use: -1 };
  }
}
