// The reply form's emoji picker: a button under the content field, a panel of tabs and a grid
// floating below the editor, kept inside the window and clear of the form's buttons, insertion
// at the caret by UTF-16 length, and closing on a click outside. The group shown stays for the
// page's lifetime.
import { EMOJI_GROUPS, EMPTY_GROUP_TEXT, PLACEHOLDER_TIP, insertAt } from '../lib/emoji.js';
import { emojiFormLift, emojiPanelFit } from '../lib/placement.js';

const $ = (id) => document.getElementById(id);

export const emojiPicker = { emojiGroupIdx: 0, toggle: toggleEmojiPanel };

function isOpen() {
  const p = $('emojiPanel');
  return !!p && !p.hidden;
}

export function toggleEmojiPanel(show) {
  const panel = $('emojiPanel');
  const button = $('emojiBtn');
  if (!panel || !button) return;
  const open = show === undefined ? panel.hidden : !!show;
  panel.hidden = !open;
  button.classList.toggle('on', open);
  if (open) {
    renderEmojiTabs();
    renderEmojiGrid();
  }
  fitEmojiPanel();
}

// The panel floats below the editor, past the form's bottom: in a short window it would run out
// of the window, out of reach. The form moves up to give it the room it lacks, as far as the
// window's top; the panel then gets at most the room down to the window's bottom edge, and its
// grid scrolls within that. It floats over the form's buttons, which stay above it, its content
// starting below them. A closed panel puts the form back.
function fitEmojiPanel() {
  const panel = $('emojiPanel');
  const box = panel?.closest('.form-box');
  if (!panel || !box) return;
  box.style.transform = '';
  panel.style.maxHeight = '';
  panel.style.paddingTop = '';
  if (panel.hidden) return;
  const actions = box.querySelector('.form-actions');
  const vh = document.documentElement.clientHeight;
  const measure = () => ({
    p: panel.getBoundingClientRect(),
    a: actions ? actions.getBoundingClientRect() : { top: 0, bottom: 0 },
  });
  let { p, a } = measure();
  // Its whole height, the room under the buttons included.
  const whole = emojiPanelFit({ panelTop: p.top, actionsTop: a.top, actionsBottom: a.bottom, viewportHeight: Infinity });
  if (whole.inset > 0) panel.style.paddingTop = whole.inset + 'px';
  const lift = emojiFormLift({
    formTop: box.getBoundingClientRect().top, panelTop: p.top, panelHeight: panel.getBoundingClientRect().height, viewportHeight: vh,
  });
  if (lift > 0) box.style.transform = 'translateY(' + -lift + 'px)';
  ({ p, a } = measure());
  const fit = emojiPanelFit({ panelTop: p.top, actionsTop: a.top, actionsBottom: a.bottom, viewportHeight: vh });
  panel.style.maxHeight = fit.maxHeight + 'px';
  panel.style.paddingTop = fit.inset > 0 ? fit.inset + 'px' : '';
}

export function renderEmojiTabs() {
  const tabs = $('emojiTabs');
  tabs.replaceChildren();
  EMOJI_GROUPS.forEach((g, i) => {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'emoji-tab' + (i === emojiPicker.emojiGroupIdx ? ' active' : '') + (g.placeholders ? ' text-tab' : '');
    b.textContent = g.tab;
    b.title = g.name;
    b.dataset.idx = String(i);
    // The redraw removes this element before the document sees the click, and the outside
    // rule would then close the panel.
    b.addEventListener('click', (e) => {
      e.stopPropagation();
      const idx = Number.parseInt(b.dataset.idx, 10);
      emojiPicker.emojiGroupIdx = Number.isInteger(idx) && EMOJI_GROUPS[idx] ? idx : 0;
      renderEmojiTabs();
      renderEmojiGrid();
    });
    tabs.appendChild(b);
  });
}

export function renderEmojiGrid() {
  const grid = $('emojiGrid');
  const tip = $('emojiTip');
  const g = EMOJI_GROUPS[emojiPicker.emojiGroupIdx] || EMOJI_GROUPS[0];
  grid.replaceChildren();
  grid.classList.toggle('placeholders', g.placeholders);
  tip.hidden = !g.placeholders;
  tip.textContent = g.placeholders ? PLACEHOLDER_TIP : '';
  if (g.items.length === 0) {
    const empty = document.createElement('div');
    empty.className = 'emoji-empty';
    empty.textContent = EMPTY_GROUP_TEXT;
    grid.appendChild(empty);
    return;
  }
  for (const item of g.items) {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'emoji-item';
    b.textContent = g.placeholders ? item.slice(1, -1) : item;
    b.title = item;
    b.addEventListener('click', (e) => {
      e.stopPropagation();
      insertEmoji(item);
    });
    grid.appendChild(b);
  }
}

// Esc closes the panel and leaves the focus in the content field, where its entries go.
export const emojiLayer = {
  isOpen,
  close: () => {
    const inside = $('emojiPanel')?.contains(document.activeElement);
    toggleEmojiPanel(false);
    if (inside || document.activeElement === document.body) $('tplContent')?.focus();
  },
  box: () => null,
};

export function insertEmoji(emoji) {
  const field = $('tplContent');
  if (!field) return;
  // The field keeps its selection while the picker has the focus; setting its value puts the
  // caret at the end, so a form just filled takes entries there.
  const r = insertAt(field.value, field.selectionStart, field.selectionEnd, emoji);
  field.value = r.value;
  field.focus();
  field.setSelectionRange(r.caret, r.caret);
  field.dispatchEvent(new Event('input', { bubbles: true }));
}

export function initEmojiPicker() {
  const button = $('emojiBtn');
  const panel = $('emojiPanel');
  if (!button || !panel) return;
  panel.hidden = true;
  button.addEventListener('click', (e) => {
    e.stopPropagation();
    toggleEmojiPanel();
  });
  document.addEventListener('click', (e) => {
    if (!isOpen()) return;
    const t = e.target;
    if (t instanceof Node && (panel.contains(t) || button.contains(t))) return;
    toggleEmojiPanel(false);
  });
  // The room changes with the window and with the editor above the panel (its field resized).
  window.addEventListener('resize', fitEmojiPanel);
  const editor = panel.parentElement;
  if (editor && typeof ResizeObserver === 'function') new ResizeObserver(fitEmojiPanel).observe(editor);
}
