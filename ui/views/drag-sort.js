// Drag-and-drop ordering of a container's marked items (`data-drag` = position, draggable).
// Each binding keeps its own source, so a drop from another container does nothing. The
// listeners sit on the items, which every redraw replaces: binding again after each redraw
// never piles them up, and the container itself carries no mark.
import { dropTarget, isAfterHalf } from '../lib/ordering.js';

const MARKS = ['dragging', 'drop-before', 'drop-after'];

export function bindDragSort(container, onDrop, axis = 'y') {
  if (!container) return;
  const items = Array.from(container.querySelectorAll('[data-drag]')).filter((el) => el.parentElement === container || container.contains(el));
  const state = { source: -1, marked: null };
  const clear = () => {
    for (const el of items) el.classList.remove(...MARKS);
    state.marked = null;
  };
  const after = (el, e) => {
    const r = el.getBoundingClientRect();
    return axis === 'x' ? isAfterHalf(e.clientX, r.left, r.width) : isAfterHalf(e.clientY, r.top, r.height);
  };
  for (const el of items) {
    const pos = Number.parseInt(el.dataset.drag, 10);
    el.draggable = true;
    el.addEventListener('dragstart', (e) => {
      state.source = pos;
      el.classList.add('dragging');
      if (e.dataTransfer) {
        e.dataTransfer.effectAllowed = 'move';
        // Without transfer data some web views never deliver the drop.
        e.dataTransfer.setData('text/plain', String(pos));
      }
    });
    el.addEventListener('dragover', (e) => {
      e.preventDefault();
      if (state.source === -1 || pos === state.source) return;
      if (state.marked && state.marked !== el) state.marked.classList.remove('drop-before', 'drop-after');
      const a = after(el, e);
      el.classList.toggle('drop-after', a);
      el.classList.toggle('drop-before', !a);
      state.marked = el;
    });
    el.addEventListener('drop', (e) => {
      e.preventDefault();
      e.stopPropagation();
      if (state.source === -1) return;
      const source = state.source;
      const target = dropTarget(source, pos, after(el, e));
      state.source = -1;
      clear();
      onDrop(source, target);
    });
    el.addEventListener('dragend', () => {
      state.source = -1;
      clear();
    });
  }
}
