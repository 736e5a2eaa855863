// What the panel's dialogs and deletions do to the library: the category editor's opening, the
// submits of the script editor, the category editor and the new-team-member dialog with their
// checks in order (the first failure a toast, the dialog left open with its texts), the local
// change before the server's, and the deletions of a category with its replies and of a team
// member after a question. The inline edits, toasts, questions, data file, clock and the server
// are reached through ports.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "panel/panel_routines.h"
#include "panel/panel_state.h"

namespace panel {

// The toasts of the checks.
inline constexpr std::string_view kNeedTitle = "请填写话术标题";
inline constexpr std::string_view kNeedCategory = "请先选择归属的二级分类";
inline constexpr std::string_view kNeedContent = "请填写话术内容";
inline constexpr std::string_view kCategoryNotSynced = "该二级分类还没同步到云端，请稍后重试";
inline constexpr std::string_view kNeedGroup = "请先选择所属一级导航";
inline constexpr std::string_view kNeedCategoryName = "请填写分类名称";
inline constexpr std::string_view kPasswordTooShort = "密码至少 6 位";

// The questions before a deletion.
std::string delete_category_question(std::string_view name, size_t replies);
inline constexpr std::string_view kDeleteMemberQuestion = "确定删除该子账号？\n\n（不退款，工号不回收）";

// "local_" and the milliseconds since 1970 of `now` (0 for a time before 1970): the id of a reply
// made in the panel until a pull brings the server's copy.
std::string local_reply_id(std::chrono::system_clock::time_point now);

// What the routines reach; an empty member does nothing (an empty question is answered No).
// Each server change is followed by its own resync of the library, so the routines start a
// resync of their own only where they start no change.
struct DialogPorts {
  std::function<void()> commit_inline_edit;  // the shown edit's text into its field
  std::function<void()> hide_inline_edits;   // commits, forgets the focused field, hides both
  std::function<void(std::string_view text)> toast;
  std::function<bool(std::string_view question)> confirm;
  std::function<void(const PanelModel&)> save;  // the data file, written whole
  std::function<void()> repaint;
  std::function<std::chrono::system_clock::time_point()> now;
  // The server: a reply saved, a category created in a group, a category deleted, a team member
  // created and deleted.
  SaveReplyOnServer save_reply_on_server;
  std::function<void(std::string name, std::string group_id)> create_category_on_server;
  std::function<void(int64_t cloud_id)> delete_category_on_server;
  std::function<void(std::string name, std::string password)> create_team_member;
  std::function<void(int64_t member_id)> delete_team_member;
  std::function<void()> resync_later;
};

// The category editor over group `group_id` (possibly empty) with an empty name; it replaces any
// open dialog. `category_id` is the edited category's, none for a new one.
void open_category_dialog(PanelState& state, std::string group_id, std::optional<std::string> category_id);

// The script editor's submit for the reply `reply_id` (none: a new reply). A new reply goes to
// the top of the list under a "local_" id; an edit changes the reply in place, keeping its
// favourite mark, place and server id, or, when a pull removed it meanwhile, nothing locally
// while the server gets it anew.
void save_script_dialog(PanelState& state, std::optional<std::string> reply_id, const DialogPorts& ports);
// The category editor's submit: the server creates the category; the panel lists it from the
// pull behind that.
void save_category_dialog(PanelState& state, std::optional<std::string> category_id, const DialogPorts& ports);
// The new-team-member dialog's submit: the nickname trimmed (it may be empty), the password as
// typed, refused when shorter than 6 bytes once trimmed.
void submit_sub_account_dialog(PanelState& state, const DialogPorts& ports);

// After the question: the category and its replies go from the panel and the data file at once,
// the server's copy only when the category has a server id; a filter on it is lifted.
void delete_category(PanelState& state, std::string_view category_id, const DialogPorts& ports);
// After the question, the team member goes from the server; the panel's list keeps it until the
// next account refresh.
void delete_sub_account(PanelState& state, int64_t member_id, const DialogPorts& ports);

}  // namespace panel
