// The page's one yes/no dialog. Every way out hides it, removes all of its handlers and gives the
// focus back to where it was before the answer is given; a second question while one is open
// answers the first with no, or with `opts.ifDisplaced` for a caller that must tell a question
// pushed aside from one declined. Esc reaches it as the page's layer (`confirmLayer`).
import { focusReturn } from './focus.js';

let open = null;  // { finish(answer) } of the question on screen

function parts() {
  return {
    mask: document.getElementById('confirmMask'),
    title: document.getElementById('confirmTitle'),
    message: document.getElementById('confirmMsg'),
    ok: document.getElementById('confirmOk'),
    cancel: document.getElementById('confirmCancel'),
  };
}

export function isConfirmOpen() {
  return open !== null;
}

// Esc: the question answered no.
export function cancelConfirm() {
  if (open) open.finish(false);
}

export const confirmLayer = {
  isOpen: isConfirmOpen,
  close: cancelConfirm,
  box: () => document.querySelector('#confirmMask .confirm-box'),
};

export function showConfirm(message, opts = {}) {
  if (open) open.finish(open.ifDisplaced);
  const p = parts();
  const giveBack = focusReturn();
  p.title.textContent = opts.title || '⚠️ 确认操作';
  p.message.textContent = message === null || message === undefined ? '' : String(message);
  p.ok.textContent = opts.okText || '确定';
  return new Promise((resolve) => {
    const onOk = () => finish(true);
    const onCancel = () => finish(false);
    const onMask = (e) => { if (e.target === p.mask) finish(false); };
    let focusTimer = null;
    const entry = { finish, ifDisplaced: opts.ifDisplaced === undefined ? false : opts.ifDisplaced };
    function finish(answer) {
      if (open !== entry) return;
      open = null;
      clearTimeout(focusTimer);
      p.mask.hidden = true;
      p.ok.removeEventListener('click', onOk);
      p.cancel.removeEventListener('click', onCancel);
      p.mask.removeEventListener('click', onMask);
      giveBack();
      resolve(answer);
    }
    open = entry;
    p.ok.addEventListener('click', onOk);
    p.cancel.addEventListener('click', onCancel);
    p.mask.addEventListener('click', onMask);
    p.mask.hidden = false;
    // A stray Enter must not confirm a destructive action: the focus goes to "取消".
    focusTimer = setTimeout(() => { if (open === entry) p.cancel.focus(); }, 0);
  });
}
