// Where the page's overlays go, in viewport pixels: the context menu pulled inside the window, the
// select picker's list below its select, flipped above it, or pinned to an edge, and the emoji
// panel below the reply form's editor with the form's buttons kept in reach, the form lifted to
// give it room.

export const MENU_MIN_WIDTH = 132;
export const PICKER_MARGIN = 8;
export const PICKER_MIN_WIDTH = 140;
export const PICKER_MAX_HEIGHT_SHARE = 0.46;

// The menu's top-left corner for a click at (x, y): at least 4 px from the top and left edges
// and 6 px from the right and bottom edges.
export function menuPosition({ x, y, width, height, viewportWidth, viewportHeight }) {
  return {
    left: Math.max(4, Math.min(x, viewportWidth - width - 6)),
    top: Math.max(4, Math.min(y, viewportHeight - height - 6)),
  };
}

// The list's width and left edge, known before it is measured.
export function pickerColumn({ selectLeft, selectWidth, viewportWidth, margin = PICKER_MARGIN }) {
  const width = Math.min(Math.max(selectWidth, PICKER_MIN_WIDTH), viewportWidth - 2 * margin);
  const left = Math.max(margin, Math.min(selectLeft, viewportWidth - margin - width));
  return { width, left };
}

// The list's top edge once its height is known: below the select; above it when below would run
// past the bottom margin and above fits; else pinned to the bottom margin (or the top one).
export function pickerTop({ selectTop, selectBottom, panelHeight, viewportHeight, margin = PICKER_MARGIN }) {
  const below = selectBottom + 4;
  if (below + panelHeight <= viewportHeight - margin) return { top: below, side: 'below' };
  const above = selectTop - 4 - panelHeight;
  if (above >= margin) return { top: above, side: 'above' };
  return { top: Math.max(margin, viewportHeight - margin - panelHeight), side: 'pinned' };
}

// The emoji panel floats over the form right below the editor, at `panelTop`, down to the
// window's bottom at most. When the form's buttons (`actionsTop`..`actionsBottom`) lie under it,
// they stay on top and the panel's content starts `gap` below them: the buttons stay in reach
// and so do the panel's tabs.
// How far the reply form moves up while the emoji panel is open: a panel `panelHeight` high that
// would end past the window's bottom margin takes the room it lacks from above the form, as far
// as the form's top may go (`margin` from the window's top). Whole pixels.
export function emojiFormLift({ formTop, panelTop, panelHeight, viewportHeight, margin = PICKER_MARGIN }) {
  const lacking = Math.ceil(panelTop + panelHeight - (viewportHeight - margin));
  if (lacking <= 0) return 0;
  return Math.max(0, Math.min(lacking, Math.floor(formTop - margin)));
}

export function emojiPanelFit({ panelTop, actionsTop, actionsBottom, viewportHeight, gap = 4 }) {
  const maxHeight = Math.max(0, Math.floor(viewportHeight - panelTop));
  const under = actionsBottom > panelTop && actionsTop < panelTop + maxHeight;
  return { maxHeight, inset: under ? Math.ceil(actionsBottom - panelTop) + gap : 0 };
}
