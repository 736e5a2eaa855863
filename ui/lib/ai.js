// The AI toolbox's decisions: its option lists, the request texts of the three tools, the
// splitting of a smart-reply answer at its style tags, and the reading of the browser-only AI
// endpoint's answer. Nothing here touches the page or sends a request.

export const AI_STYLES = Object.freeze(['安抚式', '专业式', '简洁式', '拉近式', '行动式']);
export const TONE_COUNTS = Object.freeze([5, 3, 1]);

const opts = (labels) => Object.freeze(labels.map((label) => Object.freeze({ label, value: label })));

export const AI_OPTIONS = Object.freeze({
  replyTarget: opts(['客户', '领导', '同事', '朋友', '暧昧对象', '老公老婆']),
  replyScene: opts(['职场社交', '熟人闲聊', '初识社交', '功能性聊天']),
  polishStyle: opts(['更礼貌得体', '更专业正式', '更简洁有力', '更亲切温暖', '更强硬有底线']),
  polishTarget: opts(['客户', '领导', '同事', '朋友']),
  momentsStyle: opts(['真诚朴实', '轻松幽默', '文艺治愈', '促单营销', '高级简约']),
  momentsLength: Object.freeze([
    Object.freeze({ label: '短', value: '短（1-2 句）' }),
    Object.freeze({ label: '中', value: '中（3-4 句）' }),
    Object.freeze({ label: '长', value: '长（5 句以上）' }),
  ]),
});
export const MOMENTS_LENGTH_INITIAL = '中（3-4 句）';

const TAG = new RegExp('【(' + AI_STYLES.join('|') + ')】', 'g');

// Entries {tag, content} in the order of their tags; text before the first tag and tags of any
// other name stay out (the latter inside the surrounding content). At most `want` entries.
export function parseAIReply(text, want) {
  const s = typeof text === 'string' ? text : '';
  const marks = [...s.matchAll(TAG)];
  const out = marks.map((m, i) => {
    const from = m.index + m[0].length;
    const to = i + 1 < marks.length ? marks[i + 1].index : s.length;
    return { tag: m[1], content: s.slice(from, to).trim() };
  });
  const n = Number.isInteger(want) && want > 0 ? want : out.length;
  return out.slice(0, n);
}

export const smartScenario = (target, scene) => '对方身份：' + target + '；场景：' + scene;

export function polishPrompt(style, target, message) {
  return '你是一个中文表达润色助手。请把以下内容润色为"' + style + '"的风格，适合发给' + target
    + '。只输出润色后的内容，不要输出其他说明或序号。\n\n原文：' + message;
}

export function momentsPrompt(message, style, length) {
  return '你是朋友圈文案助手。基于主题"' + message + '"，用"' + style + '"风格，写一段' + length
    + '的朋友圈文案。只输出文案内容，不要输出标题、序号或其他说明。';
}

// The answer of the page's own /api/ai (a plain browser without the bridge) as an `AiResult`.
export function browserAiAnswer(bodyText) {
  let j;
  try {
    j = JSON.parse(bodyText);
  } catch {
    return { ok: false, text: null, error: '响应解析失败' };
  }
  const choices = j && typeof j === 'object' && Array.isArray(j.choices) ? j.choices : null;
  if (!choices) {
    const err = j && typeof j === 'object' && typeof j.error === 'string' && j.error !== '' ? j.error : '请求失败';
    return { ok: false, text: null, error: err };
  }
  const first = choices[0];
  const content = first && first.message && typeof first.message.content === 'string' ? first.message.content : '';
  return { ok: true, text: content, error: null };
}
