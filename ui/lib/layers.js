// The panel page's open layers as one stack: which one Esc closes (the topmost, one per press)
// and which one keeps Tab inside it. The order is the order the layers cover each other on
// screen: a picker's list over the dialog it belongs to, the question over everything, the
// reply form's emoji panel over the form, the forms over the management layer.
export const LAYER_ORDER = ['picker', 'confirm', 'menu', 'emoji', 'members', 'reply', 'category', 'manager'];

// The layers that hold a focus of their own: a list, a menu and the emoji panel are reached with
// the mouse and leave the keys to the dialog or layer under them.
const TRAPS = new Set(['confirm', 'members', 'reply', 'category', 'manager']);

// What one Esc closes, given which layers are open ({ name: bool }): the topmost layer's name;
// with none open, "window" when the key was pressed in the search box (the panel goes into the
// floating ball), else null (the key goes on).
export function escTarget(open, { inSearch = false } = {}) {
  const top = LAYER_ORDER.find((name) => open[name]);
  if (top) return top;
  return inSearch ? 'window' : null;
}

// The layer whose box Tab stays in: the topmost open dialog or layer; null when none is open.
export function trapLayer(open) {
  return LAYER_ORDER.find((name) => TRAPS.has(name) && open[name]) ?? null;
}
