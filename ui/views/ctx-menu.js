// The page's context menu: items as text, pulled inside the window and never wider or taller
// than it, closed by any click, by a right-click outside a sortable element and when the window
// loses focus. A label is a text, or a list of texts where a part given as { cut } is the one
// that gives way, cut with an ellipsis, when the label is wider than the window: a long name
// shortens and the words around it always show. A plain label is cut at its end.
import { MENU_MIN_WIDTH, menuPosition } from '../lib/placement.js';

let items = null;

function element() {
  let el = document.getElementById('ctxMenu');
  if (!el) {
    el = document.createElement('div');
    el.id = 'ctxMenu';
    el.className = 'ctx-menu';
    el.hidden = true;
    document.body.appendChild(el);
  }
  return el;
}

export function closeCtxMenu() {
  const el = document.getElementById('ctxMenu');
  if (el) {
    el.hidden = true;
    el.replaceChildren();
  }
  items = null;
}

export function isCtxMenuOpen() {
  return items !== null;
}

export const menuLayer = { isOpen: isCtxMenuOpen, close: closeCtxMenu, box: () => null };

export function openCtxMenu(x, y, list) {
  const el = element();
  el.replaceChildren();
  items = Array.isArray(list) ? list : [];
  for (const item of items) {
    if (!item || item.label === undefined || item.label === null) {
      const line = document.createElement('div');
      line.className = 'ctx-sep';
      el.appendChild(line);
      continue;
    }
    const row = document.createElement('div');
    row.className = 'ctx-item' + (item.disabled ? ' disabled' : '') + (item.danger ? ' danger' : '');
    for (const part of Array.isArray(item.label) ? item.label : [{ cut: item.label }]) {
      const span = document.createElement('span');
      const cut = part !== null && typeof part === 'object';
      span.className = cut ? 'ctx-part cut' : 'ctx-part';
      span.textContent = String(cut ? part.cut : part);
      row.appendChild(span);
    }
    row.setAttribute('role', 'menuitem');
    if (item.disabled) row.setAttribute('aria-disabled', 'true');
    row.addEventListener('click', () => {
      if (item.disabled) return;
      closeCtxMenu();
      if (typeof item.onClick === 'function') item.onClick();
    });
    el.appendChild(row);
  }
  el.style.minWidth = MENU_MIN_WIDTH + 'px';
  el.style.left = '0px';
  el.style.top = '0px';
  el.hidden = false;
  const box = el.getBoundingClientRect();
  const at = menuPosition({
    x, y, width: box.width, height: box.height,
    viewportWidth: document.documentElement.clientWidth, viewportHeight: document.documentElement.clientHeight,
  });
  el.style.left = at.left + 'px';
  el.style.top = at.top + 'px';
}

export function installCtxMenuClosers() {
  document.addEventListener('click', () => { if (items) closeCtxMenu(); });
  document.addEventListener('contextmenu', (e) => {
    if (!items) return;
    const t = e.target;
    if (t instanceof Element && t.closest('[data-drag]')) return;
    closeCtxMenu();
  });
  window.addEventListener('blur', () => { if (items) closeCtxMenu(); });
}
