// Which elements Tab stops on, where it goes next inside an open dialog (round from the last
// stop to the first and back), and which fields are one line, where Enter does the form's
// primary action. Elements come in as plain descriptions: { tag, type, disabled, readOnly,
// hidden, tabIndex, href }.

const FIELD_TAGS = new Set(['input', 'select', 'textarea', 'button']);
// The input types that hold one line of text.
const ONE_LINE_TYPES = new Set(['text', 'tel', 'password', 'search', 'email', 'number', 'url']);

// A read-only field shows a value the user cannot change: Tab passes it by. So does anything
// disabled, not drawn, or taken out of the order with a negative tab index.
export function isTabStop(d) {
  const tag = String(d.tag || '').toLowerCase();
  if (d.hidden || d.disabled) return false;
  if (typeof d.tabIndex === 'number' && d.tabIndex < 0) return false;
  if (tag === 'input' && String(d.type || 'text').toLowerCase() === 'hidden') return false;
  if ((tag === 'input' || tag === 'textarea') && d.readOnly) return false;
  if (FIELD_TAGS.has(tag)) return true;
  if (tag === 'a') return !!d.href;
  return typeof d.tabIndex === 'number' && d.tabIndex >= 0;
}

// The stop after `current` (its index among `count` stops; -1 when the focus is on none of
// them), or before it when `backwards`; -1 when there is no stop at all.
export function nextStop(count, current, backwards) {
  if (!(count > 0)) return -1;
  if (!(current >= 0 && current < count)) return backwards ? count - 1 : 0;
  return (current + (backwards ? count - 1 : 1)) % count;
}

// The same from a focus on no stop that follows `before` of the `count` stops in the page's order
// (a field given the focus by the program though Tab passes it): the next stop is the first one
// after it, the previous the last one before it.
export function stopAfter(count, before, backwards) {
  if (!(count > 0)) return -1;
  const b = Math.max(0, Math.min(before, count));
  return backwards ? (b + count - 1) % count : b % count;
}

// An input of one line of text: Enter there is the form's primary button.
export function isOneLineField(d) {
  if (String(d.tag || '').toLowerCase() !== 'input') return false;
  return ONE_LINE_TYPES.has(String(d.type || 'text').toLowerCase());
}
