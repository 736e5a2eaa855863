// The short notice at the top of the page: one element, the newest text wins and restarts its
// time.
const SHOW_MS = 1800;
let timer = null;

function element() {
  let el = document.getElementById('toast');
  if (!el) {
    el = document.createElement('div');
    el.id = 'toast';
    document.body.appendChild(el);
  }
  return el;
}

export function showToast(msg) {
  const el = element();
  el.textContent = msg === null || msg === undefined ? '' : String(msg);
  el.classList.add('show');
  clearTimeout(timer);
  timer = setTimeout(() => el.classList.remove('show'), SHOW_MS);
}
