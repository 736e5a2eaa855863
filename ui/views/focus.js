// The keyboard's side of the page's dialogs, on the DOM: the Tab stops of a box and Tab kept
// inside it, the focus given back to where it was when a dialog closes, and Enter in a one-line
// field doing the form's primary action. The rules are lib/focus-trap.js.
import { isOneLineField, isTabStop, nextStop, stopAfter } from '../lib/focus-trap.js';

const CANDIDATES = 'input, select, textarea, button, a[href], [tabindex]';

function describe(el) {
  return {
    tag: el.tagName,
    type: el.getAttribute('type') || '',
    disabled: !!el.disabled,
    readOnly: !!el.readOnly,
    hidden: el.getClientRects().length === 0 || getComputedStyle(el).visibility === 'hidden',
    tabIndex: el.tabIndex,
    href: el.getAttribute('href') || '',
  };
}

export function tabStops(box) {
  return [...box.querySelectorAll(CANDIDATES)].filter((el) => isTabStop(describe(el)));
}

// Tab (or Shift+Tab) inside `box`: the focus goes round its stops and never leaves it.
export function keepTabInside(box, e) {
  const stops = tabStops(box);
  e.preventDefault();
  const active = document.activeElement;
  const at = stops.indexOf(active);
  const i = at < 0 && active !== box && box.contains(active)
    ? stopAfter(stops.length, stops.filter((s) => s.compareDocumentPosition(active) & Node.DOCUMENT_POSITION_FOLLOWING).length, e.shiftKey)
    : nextStop(stops.length, at, e.shiftKey);
  if (i >= 0) stops[i].focus();
}

// Remembers the element that has the focus now; the function returned gives it back, when that
// element is still on the page and shown.
export function focusReturn() {
  const before = document.activeElement;
  return () => {
    if (!(before instanceof HTMLElement) || before === document.body || !before.isConnected) return;
    if (before.closest('[hidden]') || before.getClientRects().length === 0) return;
    before.focus({ preventScroll: true });
  };
}

// Enter in a one-line field of `box` runs `action`, as the form's primary button would; Enter
// that ends a word of an input method, or a held Enter repeating, runs nothing.
export function enterSubmits(box, action) {
  box.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' || e.isComposing || e.repeat || e.keyCode === 229) return;
    if (!(e.target instanceof HTMLElement) || !isOneLineField(describe(e.target))) return;
    e.preventDefault();
    action();
  });
}
