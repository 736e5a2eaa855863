// The emoji picker's table: seven groups, each with its tab, its name and its entries. The
// first group holds the chat application's text placeholders (shown as stickers once the chat
// application converts them), the others plain emoji that Windows and the chat application
// both draw (nothing newer than Unicode 13).
const split = (s) => s.split(' ').filter(Boolean);

const PLACEHOLDER_NAMES = split(
  '微笑 撇嘴 色 发呆 得意 流泪 害羞 闭嘴 睡 大哭 尴尬 发怒 调皮 呲牙 惊讶 难过 囧 抓狂 吐 偷笑 '
  + '愉快 白眼 傲慢 困 惊恐 憨笑 悠闲 咒骂 疑问 嘘 晕 衰 骷髅 敲打 再见 擦汗 抠鼻 鼓掌 坏笑 右哼哼 '
  + '鄙视 委屈 快哭了 阴险 亲亲 可怜 笑脸 生病 脸红 破涕为笑 恐惧 失望 无语 嘿哈 捂脸 奸笑 机智 皱眉 耶 吃瓜 '
  + '加油 汗 天啊 Emm 社会社会 旺柴 好的 打脸 哇 翻白眼 666 让我看看 叹气 苦涩 裂开 嘴唇 爱心 心碎 拥抱 强 '
  + '弱 握手 胜利 抱拳 勾引 拳头 OK 合十 啤酒 咖啡 蛋糕 玫瑰 凋谢 菜刀 炸弹 便便 月亮 太阳 庆祝 礼物 '
  + '红包 發 福 烟花',
);

export const EMOJI_GROUPS = Object.freeze([
  { tab: '微', name: '微信表情', placeholders: true, items: PLACEHOLDER_NAMES.map((n) => '[' + n + ']') },
  { tab: '😀', name: '表情', items: split('😀 😃 😄 😁 😆 😅 😂 🤣 😊 😇 🙂 🙃 😉 😌 😍 🥰 😘 😗 😙 😚 😋 😛 😝 😜 🤪 🤨 🧐 🤓 😎 🤩 🥳 😏 😒 😔 😟 😞') },
  { tab: '👍', name: '手势', items: split('👍 👎 👌 ✌️ 🤞 🤟 🤘 🤙 👈 👉 👆 👇 ☝️ ✋ 🤚 🖐️ 🖖 👋 🤝 🙏 💪 👏 🙌 👊') },
  { tab: '❤️', name: '心情', items: split('❤️ 🧡 💛 💚 💙 💜 🖤 🤍 🤎 💔 ❣️ 💕 💞 💓 💗 💖 💘 💝 ✨ ⭐ 🌟 💫 🔥 ❗') },
  { tab: '🎁', name: '事物', items: split('🎁 🎈 🎉 🎊 🎀 🏆 📱 💻 ⌚ 📷 📦 📮 ✉️ 📝 📌 📎 🔑 🔒 💡 🛒 💰 💳 📈 📊') },
  { tab: '✅', name: '符号', items: split('✅ ❌ ⭕ ❓ ❕ 💯 🆗 🆕 🆓 🔝 🔴 🟢 🔵 ⚠️ 🚫 ⛔ ➡️ ⬅️ ⬆️ ⬇️ ↩️ 🔁 🔃 🔄') },
  { tab: '🍎', name: '生活', items: split('🍎 🍊 🍉 🍓 🍒 🍰 🎂 🍵 ☕ 🍺 🍻 🍜 🍚 🚗 ✈️ 🚄 🏠 🏖️ ☀️ 🌙 ⛅ 🌧️ 🌈 🍀') },
].map((g) => Object.freeze({ placeholders: false, ...g, items: Object.freeze(g.items) })));

export const PLACEHOLDER_TIP = '插入的是微信占位符，需微信自动转换才显示为表情。先发一条测试确认。';
export const EMPTY_GROUP_TEXT = '这一组还没有表情';

// The text and the caret after putting `entry` over the selection [start, end) of `value`;
// positions count UTF-16 code units, as the field's selection does.
export function insertAt(value, start, end, entry) {
  const v = String(value ?? '');
  const s = Number.isInteger(start) && start >= 0 && start <= v.length ? start : v.length;
  const e = Number.isInteger(end) && end >= s && end <= v.length ? end : s;
  return { value: v.slice(0, s) + entry + v.slice(e), caret: s + entry.length };
}
