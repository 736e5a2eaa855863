// Drag-and-drop ordering of a container's marked items (`data-drag` = position, draggable).
// Each scope keeps its own source, so a drop from another container does nothing. The
// listeners sit on the items, which every redraw replaces: binding again after each redraw
// never piles them up, and the container itself carries no mark. A list that draws its items
// as they scroll into view, and keeps an item across its redraws, binds each one to its scope
// once, as it is made: an item's position is read from it at each event.
import { dropTarget, isAfterHalf } from '../lib/ordering.js';

const MARKS = ['dragging', 'drop-before', 'drop-after'];

// A sorting scope over `container`: `bind(el)` makes an item sortable; `source` is the position
// being dragged (-1 when no drag from this scope is under way); `reset()` forgets a drag whose
// positions a redraw has changed.
export function sortScope(container, onDrop, axis = 'y') {
  const bound = new WeakSet();
  const state = { source: -1, marked: null, dragged: null };
  const clear = () => {
    for (const el of container.querySelectorAll('.dragging, .drop-before, .drop-after')) {
      if (bound.has(el)) el.classList.remove(...MARKS);
    }
    if (state.dragged) state.dragged.classList.remove(...MARKS);
    state.marked = null;
    state.dragged = null;
  };
  const after = (el, e) => {
    const r = el.getBoundingClientRect();
    return axis === 'x' ? isAfterHalf(e.clientX, r.left, r.width) : isAfterHalf(e.clientY, r.top, r.height);
  };
  const bind = (el) => {
    if (bound.has(el)) return;
    bound.add(el);
    const position = () => Number.parseInt(el.dataset.drag, 10);
    el.draggable = true;
    el.addEventListener('dragstart', (e) => {
      const pos = position();
      state.source = pos;
      state.dragged = el;
      el.classList.add('dragging');
      if (e.dataTransfer) {
        e.dataTransfer.effectAllowed = 'move';
        // Without transfer data some web views never deliver the drop.
        e.dataTransfer.setData('text/plain', String(pos));
      }
    });
    el.addEventListener('dragover', (e) => {
      e.preventDefault();
      if (state.source === -1 || position() === state.source) return;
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
      const target = dropTarget(source, position(), after(el, e));
      state.source = -1;
      clear();
      onDrop(source, target);
    });
    el.addEventListener('dragend', () => {
      state.source = -1;
      clear();
    });
  };
  const reset = () => {
    state.source = -1;
    clear();
  };
  return { bind, reset, get source() { return state.source; } };
}

export function bindDragSort(container, onDrop, axis = 'y') {
  if (!container) return null;
  const scope = sortScope(container, onDrop, axis);
  for (const el of container.querySelectorAll('[data-drag]')) scope.bind(el);
  return scope;
}
