// Which elements Tab stops on, where it goes next inside a dialog, and which fields are one line.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { isOneLineField, isTabStop, nextStop, stopAfter } from '../../../ui/lib/focus-trap.js';

test('Tab stops on fields, buttons and links, never on what cannot take the keys', () => {
  const cases = [
    [{ tag: 'INPUT', type: 'text', tabIndex: 0 }, true],
    [{ tag: 'INPUT', type: 'password', tabIndex: 0 }, true],
    [{ tag: 'input', type: '', tabIndex: 0 }, true],
    [{ tag: 'INPUT', type: 'text', readOnly: true, tabIndex: 0 }, false],
    [{ tag: 'TEXTAREA', readOnly: true, tabIndex: 0 }, false],
    [{ tag: 'INPUT', type: 'hidden', tabIndex: 0 }, false],
    [{ tag: 'INPUT', type: 'checkbox', tabIndex: 0 }, true],
    [{ tag: 'BUTTON', tabIndex: 0 }, true],
    [{ tag: 'BUTTON', disabled: true, tabIndex: 0 }, false],
    [{ tag: 'BUTTON', hidden: true, tabIndex: 0 }, false],
    [{ tag: 'SELECT', tabIndex: -1 }, false],
    [{ tag: 'A', href: '#', tabIndex: 0 }, true],
    [{ tag: 'A', href: '', tabIndex: 0 }, false],
    [{ tag: 'DIV', tabIndex: -1 }, false],
    [{ tag: 'DIV', tabIndex: 0 }, true],
  ];
  for (const [d, want] of cases) assert.equal(isTabStop(d), want, JSON.stringify(d));
});

test('Tab goes round the stops of a dialog and never leaves it', () => {
  // [stops, current, backwards, next]
  const cases = [
    [3, 0, false, 1], [3, 2, false, 0], [3, 0, true, 2], [3, 1, true, 0],
    [3, -1, false, 0], [3, -1, true, 2], [3, 7, false, 0],
    [1, 0, false, 0], [1, 0, true, 0], [0, -1, false, -1], [0, 0, true, -1],
  ];
  for (const [count, current, back, want] of cases) assert.equal(nextStop(count, current, back), want, `${count} ${current} ${back}`);
  // From a focus between stops: [stops, stops before it, backwards, next]
  const between = [[3, 1, false, 1], [3, 1, true, 0], [3, 0, true, 2], [3, 3, false, 0], [3, 3, true, 2], [0, 0, false, -1]];
  for (const [count, before, back, want] of between) assert.equal(stopAfter(count, before, back), want, `${count} after ${before} ${back}`);
});

test('one-line fields: Enter there is the form\'s primary button', () => {
  const cases = [
    [{ tag: 'INPUT', type: 'text' }, true], [{ tag: 'INPUT', type: '' }, true], [{ tag: 'INPUT', type: 'password' }, true],
    [{ tag: 'INPUT', type: 'tel' }, true], [{ tag: 'INPUT', type: 'checkbox' }, false], [{ tag: 'INPUT', type: 'file' }, false],
    [{ tag: 'TEXTAREA' }, false], [{ tag: 'SELECT' }, false], [{ tag: 'BUTTON' }, false],
  ];
  for (const [d, want] of cases) assert.equal(isOneLineField(d), want, JSON.stringify(d));
});
