// The data document's JSON text, the same as JSON.stringify gives, built from the texts of its
// records: a record whose own members hold the same values, in the same order, as when its text
// was last made takes that text again. A pull that brings the library back as new records with
// the same values, or an edit of one reply, so costs a look at each record instead of a
// serialisation of the whole library. Records holding objects or arrays are serialised anew each
// time, since what is inside them may have changed unseen.

const RECORD_LISTS = ['groups', 'subCats', 'templates'];

const isPlainValue = (v) => v === null || typeof v !== 'object';

export function createDocumentText() {
  let made = new Map();  // list name -> Map(record id -> { keys, values, text })

  function recordText(r, before, after) {
    if (r === null || typeof r !== 'object' || Array.isArray(r)) return JSON.stringify(r) ?? 'null';
    const keys = Object.keys(r);
    const known = before && before.get(r.id);
    if (known && known.keys.length === keys.length) {
      let same = true;
      for (let i = 0; i < keys.length && same; i++) same = keys[i] === known.keys[i] && r[keys[i]] === known.values[i];
      if (same) {
        after.set(r.id, known);
        return known.text;
      }
    }
    const text = JSON.stringify(r);
    const values = keys.map((k) => r[k]);
    if (values.every(isPlainValue)) after.set(r.id, { keys, values, text });
    return text;
  }

  // The text of `doc`, a plain object whose record lists are arrays.
  return function documentText(doc) {
    const next = new Map();
    const members = [];
    for (const key of Object.keys(doc)) {
      const value = doc[key];
      let text;
      if (RECORD_LISTS.includes(key) && Array.isArray(value)) {
        const before = made.get(key);
        const after = new Map();
        next.set(key, after);
        text = '[' + value.map((r) => recordText(r, before, after)).join(',') + ']';
      } else {
        text = JSON.stringify(value);
      }
      if (text !== undefined) members.push(JSON.stringify(key) + ':' + text);
    }
    made = next;
    return '{' + members.join(',') + '}';
  };
}
