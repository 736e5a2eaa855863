// Putting a reply into the chat window: clipboard, target, foreground, Ctrl+V and Enter, as one
// sequence over replaceable operations so every branch can be driven without a desktop.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "chat/chat_finder.h"
#include "common/clock.h"

namespace chat {

inline constexpr std::string_view kClipboardFailed = "写入剪贴板失败";
inline constexpr std::string_view kNoChatWindow = "未找到微信窗口";
inline constexpr std::string_view kNotInFront = "未能切换到微信窗口（已复制，可手动粘贴）";
// Ctrl+V went in but Enter did not: the text already stands in the input box.
inline constexpr std::string_view kPastedNotSent = "已粘贴到微信，但未能发送（请手动按回车）";
inline constexpr std::string_view kSent = "已发送到微信";
inline constexpr std::string_view kPasted = "已复制并粘贴到微信";

// Pauses between activation and the keys. A target not yet in front after the first pause (a
// busy machine hands the foreground over later) is looked at again every kFrontPoll, at most
// kFrontPolls times (about a second in all), before the keys are given up.
inline constexpr vel::Millis kActivationPause{120};
inline constexpr vel::Millis kFrontPoll{20};
inline constexpr int kFrontPolls = 44;
inline constexpr vel::Millis kEnterPause{50};

enum class KeyGroup { Paste, Send };  // Ctrl+V; Enter

struct DeliveryOps {
  std::function<bool(std::string_view text)> set_clipboard;
  std::function<void(WindowId)> activate;
  // True only when the system took every record of the group.
  std::function<bool(KeyGroup)> inject;
};

struct DeliveryResult {
  bool ok = false;
  std::string text;  // the status text, or the error text
};

// The docked window while it is still a usable chat window, else the finder's choice.
std::optional<WindowId> choose_target(WindowId docked, const DesktopView& view, ChatMemory& memory);
// The foreground window is the target or another window of the target's process.
bool target_in_front(const DesktopView& view, WindowId target);

// Writes the clipboard, brings the target forward and pastes; with `send`, presses Enter too.
// Keys are injected only once the target is seen in front; otherwise the clipboard keeps the
// text for a paste by hand.
DeliveryResult deliver_text(std::string_view text, bool send, WindowId docked, const DesktopView& view,
                            ChatMemory& memory, const DeliveryOps& ops, const vel::Clock& clock);

}  // namespace chat
