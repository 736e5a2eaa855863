// The panel page's one key handler for its layers, ahead of every other key handler: Esc closes
// the topmost open layer, one per press, wherever the focus is (with none open, Esc in the search
// box hides the window), and Tab stays inside the topmost open dialog or layer. Which layer comes
// first is lib/layers.js; the views hand in how to tell each one open, close it and find its box.
import { escTarget, trapLayer } from '../lib/layers.js';
import { keepTabInside } from './focus.js';

let installed = false;

// `layers`: { name: { isOpen(), close(), box() } } by the names of lib/layers.js; `hideWindow`
// for Esc in the search box with nothing open.
export function installLayerKeys(layers, { hideWindow, searchBox }) {
  if (installed) return;
  installed = true;
  const openNow = () => Object.fromEntries(Object.entries(layers).map(([name, l]) => [name, !!l.isOpen()]));
  window.addEventListener('keydown', (e) => {
    if (e.isComposing || e.keyCode === 229) return;  // the input method's own keys
    if (e.key === 'Escape') {
      const target = escTarget(openNow(), { inSearch: e.target === searchBox() });
      if (!target) return;
      e.preventDefault();
      e.stopImmediatePropagation();
      if (target === 'window') hideWindow();
      else layers[target].close();
    } else if (e.key === 'Tab' && !e.altKey && !e.ctrlKey && !e.metaKey) {
      const trap = trapLayer(openNow());
      const box = trap ? layers[trap].box() : null;
      if (box) keepTabInside(box, e);
    }
  }, true);
}
