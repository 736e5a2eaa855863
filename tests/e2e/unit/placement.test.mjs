// Where the context menu and the select picker's list go, from tables of windows and clicks.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { emojiFormLift, emojiPanelFit, menuPosition, pickerColumn, pickerTop } from '../../../ui/lib/placement.js';
import { escapeHtml } from '../../../ui/lib/escape.js';

test('the context menu is pulled inside the window', () => {
  const vw = 320;
  const vh = 460;
  const size = { width: 140, height: 120, viewportWidth: vw, viewportHeight: vh };
  const cases = [
    [{ x: 50, y: 60 }, { left: 50, top: 60 }],
    [{ x: 319, y: 459 }, { left: vw - 140 - 6, top: vh - 120 - 6 }],
    [{ x: -20, y: -5 }, { left: 4, top: 4 }],
    [{ x: 200, y: 10 }, { left: 174, top: 10 }],
  ];
  for (const [at, want] of cases) assert.deepEqual(menuPosition({ ...at, ...size }), want, JSON.stringify(at));
  // A menu wider than the window still starts 4 px from the left edge.
  assert.deepEqual(menuPosition({ x: 100, y: 100, width: 400, height: 500, viewportWidth: vw, viewportHeight: vh }), { left: 4, top: 4 });
});

test('the picker list: width and left edge', () => {
  const cases = [
    [{ selectLeft: 20, selectWidth: 100, viewportWidth: 320 }, { width: 140, left: 20 }],
    [{ selectLeft: 250, selectWidth: 60, viewportWidth: 320 }, { width: 140, left: 172 }],
    [{ selectLeft: 10, selectWidth: 400, viewportWidth: 320 }, { width: 304, left: 8 }],
    [{ selectLeft: 2, selectWidth: 200, viewportWidth: 320 }, { width: 200, left: 8 }],
  ];
  for (const [input, want] of cases) assert.deepEqual(pickerColumn(input), want, JSON.stringify(input));
});

test('the picker list: below, flipped above, or pinned', () => {
  const vh = 460;
  const cases = [
    ['room below', { selectTop: 100, selectBottom: 130, panelHeight: 150 }, { top: 134, side: 'below' }],
    ['exactly fits below', { selectTop: 100, selectBottom: 130, panelHeight: vh - 8 - 134 }, { top: 134, side: 'below' }],
    ['near the bottom flips above', { selectTop: 400, selectBottom: 430, panelHeight: 150 }, { top: 246, side: 'above' }],
    ['above lands exactly on the margin', { selectTop: 162, selectBottom: 440, panelHeight: 150 }, { top: 8, side: 'above' }],
    ['fits neither: pinned to the bottom', { selectTop: 200, selectBottom: 230, panelHeight: 230 }, { top: 222, side: 'pinned' }],
    ['taller than the window: pinned to the top', { selectTop: 150, selectBottom: 180, panelHeight: 600 }, { top: 8, side: 'pinned' }],
  ];
  for (const [name, input, want] of cases) assert.deepEqual(pickerTop({ ...input, viewportHeight: vh }), want, name);
});

test('the emoji panel: down to the window bottom, its content below the form\'s buttons in its way', () => {
  const vh = 460;
  const cases = [
    ['the buttons under the panel (320 x 460)', { panelTop: 328, actionsTop: 332, actionsBottom: 366 }, { maxHeight: 132, inset: 42 }],
    ['the buttons above the panel', { panelTop: 330, actionsTop: 280, actionsBottom: 314 }, { maxHeight: 130, inset: 0 }],
    ['the buttons below the window', { panelTop: 300, actionsTop: 470, actionsBottom: 500 }, { maxHeight: 160, inset: 0 }],
    ['fractional edges round outwards', { panelTop: 328.4, actionsTop: 332.2, actionsBottom: 366.1 }, { maxHeight: 131, inset: 42 }],
    ['a panel below the window has no room', { panelTop: 470, actionsTop: 0, actionsBottom: 0 }, { maxHeight: 0, inset: 0 }],
  ];
  for (const [name, input, want] of cases) assert.deepEqual(emojiPanelFit({ ...input, viewportHeight: vh }), want, name);
});

test('the reply form moves up for an emoji panel that would run past the window, as far as its top allows', () => {
  const vh = 460;
  const cases = [
    ['room enough below', { formTop: 200, panelTop: 100, panelHeight: 300 }, 0],
    ['ends exactly on the margin', { formTop: 80, panelTop: 200, panelHeight: 252 }, 0],
    ['320 x 460: as far as the top margin', { formTop: 80, panelTop: 328, panelHeight: 253 }, 72],
    ['a little short: just that much', { formTop: 80, panelTop: 300, panelHeight: 160 }, 8],
    ['fractional edges: whole pixels, the room rounded down', { formTop: 80.6, panelTop: 300.2, panelHeight: 160 }, 9],
    ['a form already at the top stays', { formTop: 8, panelTop: 300, panelHeight: 300 }, 0],
    ['a form above the margin never moves down', { formTop: 2, panelTop: 300, panelHeight: 300 }, 0],
  ];
  for (const [name, input, want] of cases) assert.equal(emojiFormLift({ ...input, viewportHeight: vh }), want, name);
});

test('text made safe for markup', () => {
  assert.equal(escapeHtml(`<img src=x onerror="a('1')">&`), '&lt;img src=x onerror=&quot;a(&#39;1&#39;)&quot;&gt;&amp;');
  assert.equal(escapeHtml(null), '');
  assert.equal(escapeHtml(undefined), '');
  assert.equal(escapeHtml(0), '0');
});
