// The one place a panel action is performed: every press on a clickable area, every menu choice
// and Enter end here. It changes the panel's state and reaches everything else (the chat window,
// the boxes and toasts, the data file, the workers, the management page and AI tools, the
// window itself) through ports, so that every kind can be driven without a window.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "chat/chat_delivery.h"
#include "panel/panel_action.h"
#include "panel/panel_state.h"

namespace panel {

// The toasts and the question the dispatcher shows.
inline constexpr std::string_view kPastedToast = "✓ 已粘贴到微信：";
inline constexpr std::string_view kCopiedToast = "✓ 已复制：";
inline constexpr std::string_view kSentToast = "✓ 已发送：";
inline constexpr std::string_view kSendFailedToast = "发送失败：";
using library::kLocalOnlyDeleted;
inline constexpr std::string_view kNoCategoryYet = "请先在「管理」里创建一个二级分类";
inline constexpr std::string_view kAiCopied = "已复制";
inline constexpr std::string_view kAiSent = "✓ 已发送";
inline constexpr std::string_view kSnapOff = "磁吸已关闭（可自由拖动）";
inline constexpr std::string_view kSnapOn = "磁吸已开启";
inline constexpr std::string_view kUnpinned = "已取消置顶";
inline constexpr std::string_view kPinned = "已置顶";
inline constexpr std::string_view kAiReplyTitle = "AI 回复";
std::string delete_reply_question(std::string_view title);

// What the dispatcher reaches. An empty member does nothing (a question nobody can answer is
// answered No, a delivery nobody can make fails without a text).
struct DispatchPorts {
  // Chat window and clipboard; the deliveries block the panel's thread while they wait.
  std::function<chat::DeliveryResult(std::string_view text)> paste;
  std::function<chat::DeliveryResult(std::string_view text)> send;
  std::function<bool(std::string_view text)> set_clipboard;
  // Boxes and toasts.
  std::function<bool(std::string_view question)> confirm;
  std::function<void(std::string_view text)> toast;
  // The data file, the resync and the reply's deletion on the server (followed by its own resync):
  // by its server id, or after its creation still under way; false when nothing was sent.
  std::function<void(const PanelModel&)> save;
  std::function<void()> resync_later;
  std::function<bool(std::string_view reply_id, std::optional<int64_t> cloud_id)> delete_reply_on_server;
  // The management page's tiles, the log-out and the AI tools: each does its whole job.
  std::function<void(PanelState&)> export_scripts;
  std::function<void(PanelState&)> import_scripts;
  std::function<void(PanelState&)> clear_all_scripts;
  std::function<void(PanelState&)> logout;
  std::function<void(PanelState&)> run_ai_tool;
  std::function<void(std::string_view path)> open_site_page;
  // Empty while the panel has no application handle.
  std::function<void()> show_login_window;
  // The shared docking flag; empty while it cannot be reached.
  std::function<void(bool on)> store_snap;
  // The window: its z order, minimising and hiding; the inline edits' commit and hide.
  std::function<void(bool topmost)> set_topmost;
  std::function<void()> minimise_window;
  std::function<void()> hide_window;
  std::function<void()> hide_inline_edits;
  // Dialogs, option lists and the deletions of categories and team members.
  std::function<void(PanelState&, std::string group_id)> open_category_dialog;
  std::function<void(PanelState&, std::optional<std::string> reply_id)> save_script_dialog;
  std::function<void(PanelState&, std::optional<std::string> category_id)> save_category_dialog;
  std::function<void(PanelState&)> submit_sub_account_dialog;
  std::function<void(PanelState&, std::string category_id)> delete_category;
  std::function<void(PanelState&, int64_t sub_account_id)> delete_sub_account;
  std::function<void(PanelState&, std::string field)> open_option_list;
  std::function<void(PanelState&, std::string value)> pick_option;
  // The system's double-click time and rectangle: a second press on "发送" inside the time is the
  // same press when it is on the same row or item, or inside the rectangle around the first.
  uint32_t double_click_ms = 500;
  PanelSize double_click_size{4, 4};
};

// When and where the message that produced an action happened: the system's message time (in
// milliseconds, wrapping) and the pointer in the panel's client area.
struct PressMoment {
  uint32_t time_ms = 0;
  PanelPoint at;
};

// The sub-account id of a management row's "acc:<id>" text: an optional sign and digits only,
// within 64 bits. None for anything else.
std::optional<int64_t> sub_account_of(std::string_view managed_item);
// The category a new reply starts in: the first of the current group, none under "all" or "fav".
std::string default_new_reply_category(const PanelModel& model);

// Performs the action; `moment` tells a second press of a double click from a new one.
void dispatch_panel_action(PanelState& state, PanelAction action, const DispatchPorts& ports, PressMoment moment);

}  // namespace panel
