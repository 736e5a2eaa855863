// Lists of our own in place of the system drop-down of every select element. The select stays
// the one holder of the value; a transparent button over it opens the list and is the select's
// one Tab stop. An open list is the topmost layer of the page's Esc.
import { PICKER_MAX_HEIGHT_SHARE, pickerColumn, pickerTop } from '../lib/placement.js';

let current = null;  // { select, wrap, mask, panel }

export function isSelectPickerOpen() {
  return current !== null;
}

export function closeSelectPicker() {
  if (!current) return;
  const { wrap, mask, panel } = current;
  current = null;
  wrap.classList.remove('open');
  mask.remove();
  panel.remove();
}

function isFlexBox(el) {
  if (!el) return false;
  const d = getComputedStyle(el).display;
  return d === 'flex' || d === 'inline-flex';
}

export function enhanceSelect(sel) {
  if (!(sel instanceof HTMLSelectElement)) return;
  if (sel.dataset.pickReady === '1' || sel.dataset.pickNative === '1') return;
  // Read before wrapping: inside the wrapper these would be the defaults.
  const flex = isFlexBox(sel.parentElement) ? (() => {
    const cs = getComputedStyle(sel);
    return { flexGrow: cs.flexGrow, flexShrink: cs.flexShrink, flexBasis: cs.flexBasis, minWidth: cs.minWidth };
  })() : null;
  const wrap = document.createElement('div');
  wrap.className = 'pick-wrap';
  sel.parentNode.insertBefore(wrap, sel);
  wrap.appendChild(sel);
  sel.classList.add('pick-select');
  // The button takes the focus for it: Tab stops once per list.
  sel.tabIndex = -1;
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'pick-open';
  button.setAttribute('aria-label', sel.getAttribute('aria-label') || '选择');
  button.setAttribute('aria-haspopup', 'listbox');
  button.addEventListener('click', (e) => {
    e.preventDefault();
    openSelectPicker(sel);
  });
  wrap.appendChild(button);
  if (flex) Object.assign(wrap.style, flex);
  sel.dataset.pickReady = '1';
}

export function initSelectPickers(root = document) {
  root.querySelectorAll('select').forEach(enhanceSelect);
}

function rowFor(sel, option) {
  const row = document.createElement('div');
  row.className = 'pick-row';
  row.setAttribute('role', 'option');
  const label = document.createElement('span');
  label.className = 'pick-label';
  label.textContent = option.text;
  row.appendChild(label);
  const placeholder = option.value === '';
  if (option.disabled) row.classList.add('disabled');
  if (placeholder) row.classList.add('placeholder');
  if (option.selected && !placeholder) {
    row.classList.add('selected');
    row.setAttribute('aria-selected', 'true');
    const tick = document.createElement('span');
    tick.className = 'pick-tick';
    tick.textContent = '✓';
    row.appendChild(tick);
  }
  if (!option.disabled) {
    row.addEventListener('click', () => {
      sel.selectedIndex = option.index;
      sel.dispatchEvent(new Event('change', { bubbles: true }));
      closeSelectPicker();
    });
  }
  return row;
}

export function openSelectPicker(sel) {
  closeSelectPicker();
  const wrap = sel.closest('.pick-wrap');
  if (!wrap) return;
  wrap.classList.add('open');
  const mask = document.createElement('div');
  mask.className = 'pick-mask';
  mask.addEventListener('click', closeSelectPicker);
  const panel = document.createElement('div');
  panel.className = 'pick-panel';
  panel.setAttribute('role', 'listbox');
  for (const child of sel.children) {
    if (child instanceof HTMLOptGroupElement) {
      const head = document.createElement('div');
      head.className = 'pick-group';
      head.textContent = child.label;
      panel.appendChild(head);
      for (const o of child.children) if (o instanceof HTMLOptionElement) panel.appendChild(rowFor(sel, o));
    } else if (child instanceof HTMLOptionElement) {
      panel.appendChild(rowFor(sel, child));
    }
  }
  const vw = document.documentElement.clientWidth;
  const vh = document.documentElement.clientHeight;
  const box = sel.getBoundingClientRect();
  const column = pickerColumn({ selectLeft: box.left, selectWidth: box.width, viewportWidth: vw });
  panel.style.width = column.width + 'px';
  panel.style.left = column.left + 'px';
  panel.style.top = '0px';
  panel.style.maxHeight = Math.floor(vh * PICKER_MAX_HEIGHT_SHARE) + 'px';
  document.body.appendChild(mask);
  document.body.appendChild(panel);
  current = { select: sel, wrap, mask, panel };
  const at = pickerTop({ selectTop: box.top, selectBottom: box.bottom, panelHeight: panel.offsetHeight, viewportHeight: vh });
  panel.style.top = at.top + 'px';
  panel.dataset.side = at.side;
  const selected = panel.querySelector('.pick-row.selected');
  if (selected) selected.scrollIntoView({ block: 'nearest' });
}

export const pickerLayer = { isOpen: isSelectPickerOpen, close: closeSelectPicker, box: () => null };
