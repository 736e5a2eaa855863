// The change fingerprint of the library: made only of what the server's data decides, so the
// same server data always gives the same text. Favourites, order, groups and tombstones are not
// part of it; nor is the order of the categories.
const F = '\u0001';
const R = '\u0002';
const PART = '\u0003';

const text = (v) => (v === undefined || v === null ? '' : String(v));
const time = (v) => (typeof v === 'number' && Number.isFinite(v) ? String(v) : '0');

// Compares by UTF-16 code units, as a plain sort of texts does.
const byCodeUnits = (a, b) => (a < b ? -1 : a > b ? 1 : 0);

export function fingerprint(lib) {
  const cats = (lib.subCats || []).map((c) => [text(c._cloudId), text(c.parentId), text(c.name)].join(F)).sort(byCodeUnits);
  const replies = (lib.templates || []).map((t) =>
    [text(t._cloudId), text(t.title), text(t.content), text(t.subCat), time(t.createdAt), time(t.updatedAt)].join(F));
  return cats.join(R) + PART + replies.join(R);
}
