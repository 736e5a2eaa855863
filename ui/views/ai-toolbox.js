// The AI toolbox pane of the panel page: its three tools (smart reply, polish, social post),
// their option lists, the requests through the program's AI commands, and the result cards
// with their send, copy, save-as-reply and double-click paste. Every text from the server or
// the program goes in as text.
import {
  AI_OPTIONS, MOMENTS_LENGTH_INITIAL, browserAiAnswer, momentsPrompt, parseAIReply, polishPrompt, smartScenario,
} from '../lib/ai.js';
import { openTplForm } from './editing.js';
import { copyText, hooks } from './main-view.js';
import { inShell, invoke } from './shell.js';
import { showToast } from './toast.js';
import { el } from './dom.js';

const $ = (id) => document.getElementById(id);
const errText = (e) => (typeof e === 'string' ? e : e && typeof e.message === 'string' ? e.message : String(e));
const FOCUS_DELAY_MS = 80;

export const aiView = { tool: 'reply', aiToneCount: 5 };

const TOOLS = { reply: ['aiTabReply', 'aiPanelReply', 'aiMsg'], polish: ['aiTabPolish', 'aiPanelPolish', 'polishMsg'],
  moments: ['aiTabMoments', 'aiPanelMoments', 'momentsMsg'] };

function fillSelect(id, options, initial) {
  const sel = $(id);
  if (!sel) return;
  sel.replaceChildren(...options.map((o) => {
    const opt = el('option', '', o.label);
    opt.value = o.value;
    return opt;
  }));
  sel.value = initial ?? options[0].value;
}

export function switchAiTab(type) {
  if (!TOOLS[type]) return;
  aiView.tool = type;
  for (const [k, [tab, panel]] of Object.entries(TOOLS)) {
    $(tab).classList.toggle('active', k === type);
    $(panel).hidden = k !== type;
  }
  setTimeout(() => { const f = $(TOOLS[type][2]); if (f) f.focus(); }, FOCUS_DELAY_MS);
}

export function aiSetTone(count) {
  aiView.aiToneCount = count;
  for (const chip of $('aiTones').querySelectorAll('.ai-tone')) chip.classList.toggle('active', Number(chip.dataset.count) === count);
}

// --- Cards -------------------------------------------------------------------------------------

async function sendCard(text) {
  if (!inShell()) {
    showToast('一键发送仅在桌面程序中可用');
    return;
  }
  try {
    await invoke('send_to_wechat', { text });
    showToast('✓ 已发送');
  } catch (e) {
    showToast('发送失败: ' + errText(e));
  }
}

async function pasteCard(text) {
  const api = window.api;
  if (!(api && api.window && typeof api.window.pasteToWechat === 'function')) {
    await copyText(text, '✓ 已复制');
    return;
  }
  try {
    const r = await api.window.pasteToWechat(text);
    if (r && typeof r === 'object' && r.error) showToast('✓ 已复制（未找到微信）');
    else showToast('✓ 已粘贴到微信');
  } catch (e) {
    showToast('复制失败: ' + errText(e));
  }
}

async function saveAsReply(text) {
  if (!(await openTplForm())) return;
  $('tplContent').value = text;
  showToast('已填入新建话术');
}

function cardButton(label, title, onClick) {
  const b = el('button', 'ai-card-btn', label);
  b.type = 'button';
  if (title) b.title = title;
  b.addEventListener('click', (e) => { e.stopPropagation(); onClick(); });
  b.addEventListener('dblclick', (e) => e.stopPropagation());
  return b;
}

function resultCard(tag, content, copiedToast) {
  const text = String(content ?? '');
  const card = el('div', 'ai-card');
  const head = el('div', 'ai-card-head');
  head.append(el('span', 'ai-card-tag', String(tag ?? '')),
    cardButton('➤', '一键发送', () => sendCard(text)),
    cardButton('复制', '', () => copyText(text, copiedToast)),
    cardButton('存为话术', '', () => saveAsReply(text)));
  card.append(head, el('div', 'ai-card-text', text));
  card.addEventListener('dblclick', () => pasteCard(text));
  return card;
}

export function renderSingleResultCard(container, tag, content) {
  container.replaceChildren(resultCard(tag, content, '已复制'));
}

const showFailure = (box, text) => box.replaceChildren(el('div', 'ai-error', '⚠️ ' + text));
const showLine = (box, className, text) => box.replaceChildren(el('div', className, text));

// --- Smart reply -------------------------------------------------------------------------------

// The page's own AI endpoint, for a plain browser without the bridge.
async function browserGenerate(payload) {
  let text;
  try {
    const r = await fetch('/api/ai', { method: 'POST', headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ ...payload, max_tokens: 1100 }) });
    text = await r.text();
  } catch (e) {
    return { ok: false, text: null, error: errText(e) };
  }
  return browserAiAnswer(text);
}

function generate(payload) {
  const api = window.api;
  if (api && api.ai && typeof api.ai.generate === 'function') return api.ai.generate(payload);
  return browserGenerate(payload);
}

export async function aiGenerate() {
  const message = $('aiMsg').value.trim();
  const scenario = smartScenario($('aiTarget').value, $('aiScene').value);
  if (!message) {
    showToast('请先粘贴对方发来的消息');
    return;
  }
  const box = $('aiResults');
  const btn = $('aiGenBtn');
  const count = aiView.aiToneCount;
  box.replaceChildren(...Array.from({ length: count }, () => el('div', 'ai-skeleton')));
  // The command holds the program's main thread until the server answers: one request at a time.
  btn.disabled = true;
  try {
    let r;
    try {
      r = await generate({ message, scenario, count });
    } catch (e) {
      r = { error: errText(e) };
    }
    if (r && r.error) {
      showFailure(box, String(r.error));
      return;
    }
    const entries = parseAIReply(r && typeof r.text === 'string' ? r.text : '', count);
    if (entries.length === 0) {
      showFailure(box, 'AI 没有返回有效内容');
      return;
    }
    box.replaceChildren(...entries.map((x) => resultCard(x.tag, x.content, '已复制回复')));
  } finally {
    btn.disabled = false;
  }
}

// --- Polish and social post ---------------------------------------------------------------------

async function customTool({ field, emptyToast, button, busyLabel, label, result, waitLine, prompt, tag }) {
  const message = $(field).value.trim();
  if (!message) {
    showToast(emptyToast);
    return;
  }
  const btn = $(button);
  const box = $(result);
  btn.disabled = true;
  btn.textContent = busyLabel;
  showLine(box, 'ai-wait', waitLine);
  try {
    const out = await invoke('ai_custom', { prompt: prompt(message), text: message });
    const text = typeof out === 'string' ? out.trim() : '';
    if (!text) showLine(box, 'ai-fail', '生成失败，请重试');
    else renderSingleResultCard(box, tag, text);
  } catch (e) {
    showLine(box, 'ai-fail', '生成出错：' + errText(e));
  } finally {
    btn.disabled = false;
    btn.textContent = label;
  }
}

export function aiPolish() {
  const style = $('polishStyle').value;
  const target = $('polishTarget').value;
  return customTool({
    field: 'polishMsg', emptyToast: '请输入你想说的话', button: 'polishBtn', busyLabel: '✨ 生成中...', label: '✨ 帮我润色',
    result: 'polishResult', waitLine: '正在生成润色版本...', prompt: (m) => polishPrompt(style, target, m), tag: style,
  });
}

export function aiMoments() {
  const style = $('momentsStyle').value;
  const length = $('momentsLength').value;
  return customTool({
    field: 'momentsMsg', emptyToast: '请输入主题或想发什么', button: 'momentsBtn', busyLabel: '📷 生成中...', label: '📷 生成文案',
    result: 'momentsResult', waitLine: '正在生成朋友圈文案...', prompt: (m) => momentsPrompt(m, style, length), tag: style,
  });
}

export function wireAiToolbox() {
  if (!$('paneAiTools')) return;
  fillSelect('aiTarget', AI_OPTIONS.replyTarget);
  fillSelect('aiScene', AI_OPTIONS.replyScene);
  fillSelect('polishStyle', AI_OPTIONS.polishStyle);
  fillSelect('polishTarget', AI_OPTIONS.polishTarget);
  fillSelect('momentsStyle', AI_OPTIONS.momentsStyle);
  fillSelect('momentsLength', AI_OPTIONS.momentsLength, MOMENTS_LENGTH_INITIAL);
  for (const type of Object.keys(TOOLS)) $(TOOLS[type][0]).addEventListener('click', () => switchAiTab(type));
  for (const chip of $('aiTones').querySelectorAll('.ai-tone')) chip.addEventListener('click', () => aiSetTone(Number(chip.dataset.count)));
  $('aiGenBtn').addEventListener('click', () => { aiGenerate(); });
  $('polishBtn').addEventListener('click', () => { aiPolish(); });
  $('momentsBtn').addEventListener('click', () => { aiMoments(); });
  hooks.switchAiTab = switchAiTab;
}
