// Every panel action's effect on the state and the calls it makes.
#include "panel/panel_dispatch.h"

#include <charconv>

#include "library/panel_model.h"
#include "panel/dialog_focus.h"

namespace panel {

namespace {

// Turns one PanelAction into its effect: dispatch_panel_action switches on the kind and either
// changes PanelState itself or hands over to a helper or a port. Actions on replies carry a row of
// the visible list, which is resolved to a reply through the library, and changes of group or
// filter are followed by a refilter. Reply changes made here are written through save. Both kinds
// of send leave a note in last_send, which the next send checks in order to drop a repeated press.
// Function ports may be empty and are tested before each call.
void toast(const DispatchPorts& p, std::string_view text) {
  if (p.toast) p.toast(text);
}

std::string joined(std::string_view head, std::string_view tail) {
  std::string out(head);
  out.append(tail);
  return out;
}

void save(const DispatchPorts& p, const PanelState& s) {
  if (p.save) p.save(s.model);
}

void run(const std::function<void(PanelState&)>& routine, PanelState& s) {
  if (routine) routine(s);
}

// These two keys are views over the replies, not groups, so they must not be used as a category's
// parent.
bool is_all_or_fav(std::string_view key) { return key == "all" || key == "fav"; }

bool within(int32_t from, int32_t to, int32_t size) {
  // Widened to 64 bits so that the difference of two far-apart coordinates cannot overflow. The
  // size is the full width of the rectangle, so 4 allows 2 pixels to either side.
  const int64_t d = static_cast<int64_t>(to) - from;
  return (d < 0 ? -d : d) <= size / 2;
}

// A send pressed again within the double-click time: the thread was blocked in the first send,
// so the second press of a double click waits in the queue and comes right after it. It is the
// same press on the same row or item, and also on another one inside the double-click
// rectangle: a library applied during the first send may have moved another "发送" under the
// pointer.
bool repeats_last_send(const PanelState& s, const PanelAction& a, PressMoment now, const DispatchPorts& p) {
  if (!s.last_send) return false;
  const PanelState::SentPress& last = *s.last_send;
  // The unsigned 32-bit difference stays right when the millisecond counter wraps: from 0xFFFFFFF0
  // to 0x10 is 32 ms. A gap of exactly double_click_ms is no longer a repeat.
  if (static_cast<uint32_t>(now.time_ms - last.at_ms) >= p.double_click_ms) return false;
  // The kind is compared too, since row 0 of the replies and result 0 of the AI tool share an
  // index.
  const bool same_item = last.kind == static_cast<uint32_t>(a.kind) && last.item == a.index();
  const bool same_place = within(last.at.x, now.at.x, p.double_click_size.width) &&
                          within(last.at.y, now.at.y, p.double_click_size.height);
  return same_item || same_place;
}

void note_send(PanelState& s, const PanelAction& a, PressMoment now) {
  s.last_send = PanelState::SentPress{static_cast<uint32_t>(a.kind), a.index(), now.time_ms, now.at};
}

chat::DeliveryResult deliver(const std::function<chat::DeliveryResult(std::string_view)>& how, std::string_view text) {
  // With no port the caller gets a default DeliveryResult and reports it like any other outcome.
  return how ? how(text) : chat::DeliveryResult{};
}

void paste_reply(const PanelState& s, size_t row, const DispatchPorts& p) {
  const auto reply = library::template_text_at_visible(s.model, row);
  if (!reply) return;
  const auto& [title, content] = *reply;
  const chat::DeliveryResult r = deliver(p.paste, content);
  if (r.ok) {
    toast(p, joined(kPastedToast, title));
  } else if (r.text == chat::kClipboardFailed) {
    // A clipboard failure is the one case where the reply was not left for pasting by hand, so its
    // own text is shown and not the copied toast.
    toast(p, r.text);
  } else {
    // No chat window, or it would not come forward: the reply waits on the clipboard.
    toast(p, joined(kCopiedToast, title));
  }
}

void send_reply(const PanelState& s, size_t row, const DispatchPorts& p) {
  const auto reply = library::template_text_at_visible(s.model, row);
  if (!reply) return;
  const auto& [title, content] = *reply;
  const chat::DeliveryResult r = deliver(p.send, content);
  toast(p, r.ok ? joined(kSentToast, title) : joined(kSendFailedToast, r.text));
}

void open_script_editor(PanelState& s, std::string title, std::string content, std::string sub,
                        std::optional<std::string> id) {
  // These are the form fields that save_script_dialog reads back, so the keys must match there.
  s.form["dlg_title"] = std::move(title);
  s.form["dlg_content"] = std::move(content);
  s.form["dlg_sub"] = std::move(sub);
  open_dialog(s, PanelDialog{DialogKind::ScriptEditor, std::move(id)});
}

void new_script(PanelState& s, const DispatchPorts& p) {
  // A reply cannot be submitted without a category, so the manage view opens in place of an editor
  // that could not be completed.
  if (s.model.sub_cats.empty()) {
    toast(p, kNoCategoryYet);
    s.manage_open = true;
    return;
  }
  open_script_editor(s, "", "", default_new_reply_category(s.model), std::nullopt);
}

void new_category_here(PanelState& s, const DispatchPorts& p) {
  // In the "all" and "fav" views the preset stays empty: the dialog shows its placeholder and the
  // submit insists on a choice.
  std::string preset = is_all_or_fav(s.model.group_key) ? std::string() : s.model.group_key;
  if (p.open_category_dialog) p.open_category_dialog(s, std::move(preset));
}

void delete_reply(PanelState& s, size_t row, const DispatchPorts& p) {
  // The row is resolved before the question; the removal afterwards goes by id, because rows may
  // have shifted while the box was open.
  const auto reply = library::template_at_visible(s.model, row);
  if (!reply) return;
  if (!p.confirm || !p.confirm(delete_reply_question(reply->title))) return;
  // The box let the inbox in: a new reply's server id may have arrived while it was open.
  const ReplyTemplate* now = library::find_template(s.model, reply->id);
  // If the reply itself has gone meanwhile, the server id read before the question is used.
  const std::optional<int64_t> cloud_id = now ? now->_cloudId : reply->_cloudId;
  // False covers both a missing port and a deletion the port did not take on. The local removal
  // below happens either way; only the toast and the resync differ.
  const bool on_server = p.delete_reply_on_server && p.delete_reply_on_server(reply->id, cloud_id);
  if (!on_server) toast(p, kLocalOnlyDeleted);
  library::remove_template(s.model, reply->id);
  library::refilter_templates(s.model);
  save(p, s);
  // The server's deletion brings its own resync, timed from its answer; a second one, timed from
  // now, could pull the reply back while the deletion is still on its way.
  if (!on_server && p.resync_later) p.resync_later();
}

void toggle_snap(PanelState& s, const DispatchPorts& p) {
  s.snap_on = !s.snap_on;
  toast(p, s.snap_on ? kSnapOn : kSnapOff);
  if (p.store_snap) p.store_snap(s.snap_on);
}

void toggle_pin(PanelState& s, const DispatchPorts& p) {
  s.pinned = !s.pinned;
  if (p.set_topmost) p.set_topmost(s.pinned);
  toast(p, s.pinned ? kPinned : kUnpinned);
}

void submit_dialog(PanelState& s, const DispatchPorts& p) {
  // A copy, so that moving the id out leaves s.dialog whole. When a check fails the dialog stays
  // open, and the next submit must still find the id of the reply being edited.
  PanelDialog open = s.dialog;
  switch (open.kind) {
    case DialogKind::ScriptEditor:
      if (p.save_script_dialog) p.save_script_dialog(s, std::move(open.id));
      break;
    case DialogKind::CategoryEditor:
      if (p.save_category_dialog) p.save_category_dialog(s, std::move(open.id));
      break;
    case DialogKind::NewSubAccount:
      run(p.submit_sub_account_dialog, s);
      break;
    case DialogKind::None:
      break;
  }
}

}  // namespace

std::string delete_reply_question(std::string_view title) {
  return joined(joined("确定删除话术「", title), "」？");
}

// Reads the number of an "acc:" item: "acc:42" gives 42, "acc:+5" gives 5 and "acc:-7" gives -7,
// while "acc:", "acc:+" and "acc:4x" give none.
std::optional<int64_t> sub_account_of(std::string_view item) {
  constexpr std::string_view kPrefix = "acc:";
  if (item.size() < kPrefix.size() || item.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  std::string_view digits = item.substr(kPrefix.size());
  bool negative = false;
  // The sign is taken off by hand because from_chars accepts a minus but no leading plus.
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // Read with the sign in place, so that the most negative number fits.
  const std::string signed_text = negative ? "-" + std::string(digits) : std::string(digits);
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(signed_text.data(), signed_text.data() + signed_text.size(), value);
  // Also catches numbers beyond 64 bits: 9223372036854775808 gives none, while the same digits
  // with a minus just fit.
  if (ec != std::errc() || end != signed_text.data() + signed_text.size()) return std::nullopt;
  return value;
}

std::string default_new_reply_category(const PanelModel& model) {
  if (is_all_or_fav(model.group_key)) return {};
  const auto first = library::first_sub_category_of_group(model, model.group_key);
  // Empty for a group without categories, which leaves the editor's select on its placeholder.
  return first ? first->id : std::string();
}

// `moment` matters only to the two sends; the other actions ignore it.
void dispatch_panel_action(PanelState& s, PanelAction a, const DispatchPorts& p, PressMoment moment) {
  PanelModel& m = s.model;
  switch (a.kind) {
    case ActionKind::ShowListTab:
      s.tab = 0;
      break;
    case ActionKind::ShowAiTab:
      s.tab = 1;
      break;
    case ActionKind::PickAiTool:
      s.ai_tool = a.index();
      // Results, message and scroll belong to the tool chosen before, so they go with it.
      s.ai_results.clear();
      s.ai_message.clear();
      s.ai_scroll = 0;
      break;
    case ActionKind::OpenManage:
      s.manage_open = true;
      s.manage_scroll = 0;
      break;
    case ActionKind::CloseManage:
      s.manage_open = false;
      break;
    case ActionKind::NewCategoryInGroup:
      s.manage_open = false;
      if (p.open_category_dialog) p.open_category_dialog(s, a.text());
      break;
    case ActionKind::ShowCategory:
      // The category's own group is selected along with the filter; otherwise the filter could
      // name a category outside the group being shown.
      m.group_key = library::group_of_sub_category(m, a.text());
      m.sub_cat_filter = a.text();
      s.manage_open = false;
      library::refilter_templates(m);
      break;
    case ActionKind::DeleteManagedItem:
      // The managed list mixes two sorts of item: text beginning with "acc:" is a team member,
      // anything else a category id. A malformed "acc:" item does nothing and never falls through
      // to the category deletion.
      if (a.text().starts_with("acc:")) {
        if (const auto id = sub_account_of(a.text()); id && p.delete_sub_account) p.delete_sub_account(s, *id);
      } else if (p.delete_category) {
        p.delete_category(s, a.text());
      }
      break;
    case ActionKind::ExportScripts:
      run(p.export_scripts, s);
      break;
    case ActionKind::ImportScripts:
      run(p.import_scripts, s);
      break;
    case ActionKind::NewScript:
    case ActionKind::NewScriptFromMenu:
      new_script(s, p);
      break;
    case ActionKind::ClearScripts:
      run(p.clear_all_scripts, s);
      break;
    case ActionKind::AddSubAccount:
      // The form outlives the dialog, so without clearing, the nickname and password typed last
      // time would show up again.
      s.form["sa_name0"].clear();
      s.form["sa_pwd0"].clear();
      open_dialog(s, PanelDialog{DialogKind::NewSubAccount, std::nullopt});
      break;
    case ActionKind::Logout:
      run(p.logout, s);
      break;
    case ActionKind::SelectGroup:
      // "ai" only switches the tab. The group key and filter stay, so the list is unchanged when
      // its tab is shown again.
      if (a.text() == "ai") {
        s.tab = 1;
        s.ai_tool = 0;
      } else {
        m.group_key = a.text();
        // The filter names a category of the group being left, so it is dropped before the
        // refilter.
        m.sub_cat_filter.clear();
        library::refilter_templates(m);
      }
      break;
    case ActionKind::SelectCategory:
      m.sub_cat_filter = a.text();
      library::refilter_templates(m);
      break;
    case ActionKind::NewCategoryHere:
    case ActionKind::NewCategoryFromMenu:
      new_category_here(s, p);
      break;
    case ActionKind::SelectRow:
      m.selected = static_cast<int32_t>(a.index());
      break;
    case ActionKind::PasteReply:
      paste_reply(s, a.index(), p);
      break;
    case ActionKind::SendReply:
      if (repeats_last_send(s, a, moment, p)) break;
      // A row that resolves to no reply must not be noted, or it could make the next real send
      // look like a repeat.
      if (!library::template_text_at_visible(m, a.index())) break;
      // Noted before the send, with the time and place of the press itself, so the time spent
      // sending does not shift the moment that the next press is measured against.
      note_send(s, a, moment);
      send_reply(s, a.index(), p);
      break;
    case ActionKind::EditReply:
      // Passing the reply's id is what makes the submit change this reply and not add a new one.
      if (const auto reply = library::template_at_visible(m, a.index()))
        open_script_editor(s, reply->title, reply->content, reply->subCat, reply->id);
      break;
    case ActionKind::ToggleFavourite:
      // The data file is written only when the library reports a change.
      if (library::toggle_favourite(m, a.index())) save(p, s);
      break;
    case ActionKind::DeleteReply:
      delete_reply(s, a.index(), p);
      break;
    case ActionKind::MoveReply:
      if (library::move_template(m, a.index(), a.delta)) save(p, s);
      break;
    case ActionKind::DeleteCategory:
      if (p.delete_category) p.delete_category(s, a.text());
      break;
    case ActionKind::PickAiCount:
      s.ai_count_choice = a.index();
      break;
    case ActionKind::RunAiTool:
      run(p.run_ai_tool, s);
      break;
    case ActionKind::CopyAiResult:
      // The bounds test must come first, as it guards the lookup in the same condition. The toast
      // appears only when the clipboard took the text.
      if (a.index() < s.ai_results.size() && p.set_clipboard && p.set_clipboard(s.ai_results[a.index()].text))
        toast(p, kAiCopied);
      break;
    case ActionKind::SendAiResult: {
      if (a.index() >= s.ai_results.size()) break;
      if (repeats_last_send(s, a, moment, p)) break;
      note_send(s, a, moment);
      // Copied so that the text does not depend on ai_results, which choosing another tool clears.
      const std::string text = s.ai_results[a.index()].text;
      const chat::DeliveryResult r = deliver(p.send, text);
      toast(p, r.ok ? std::string(kAiSent) : joined(kSendFailedToast, r.text));
      break;
    }
    case ActionKind::SaveAiResult:
      if (a.index() >= s.ai_results.size()) break;
      // The same need for a category as in new_script, but here the manage view is not opened.
      if (m.sub_cats.empty()) {
        toast(p, kNoCategoryYet);
        break;
      }
      // Nothing is stored yet: the result is put into the script editor as a new reply, and only
      // its submit saves it.
      open_script_editor(s, std::string(kAiReplyTitle), s.ai_results[a.index()].text, default_new_reply_category(m),
                         std::nullopt);
      break;
    case ActionKind::ToggleSnap:
      toggle_snap(s, p);
      break;
    case ActionKind::TogglePin:
      toggle_pin(s, p);
      break;
    case ActionKind::MinimizePanel:
      if (p.minimise_window) p.minimise_window();
      // Minimising counts as not visible, the same as hiding, and the flag is cleared even when no
      // window port is set.
      PANEL_VISIBLE.store(false);
      break;
    case ActionKind::HidePanel:
      if (p.hide_inline_edits) p.hide_inline_edits();
      if (p.hide_window) p.hide_window();
      PANEL_VISIBLE.store(false);
      break;
    case ActionKind::OpenPortal:
      if (p.open_site_page) p.open_site_page("/portal.html");
      break;
    case ActionKind::OpenLogin:
      if (p.show_login_window) p.show_login_window();
      break;
    case ActionKind::SubmitDialog:
      submit_dialog(s, p);
      break;
    case ActionKind::CancelDialog:
      if (p.hide_inline_edits) p.hide_inline_edits();
      // Only the dialog and its option list are reset. The texts stay in the form until the next
      // opening overwrites them.
      s.dialog = PanelDialog{};
      s.option_open = false;
      break;
    case ActionKind::PickOption:
      if (p.pick_option) p.pick_option(s, a.text());
      break;
    case ActionKind::OpenOptions:
      if (p.open_option_list) p.open_option_list(s, a.text());
      break;
    // Neither changes the state here. Block is the action of the dialog's backdrop, where a press
    // is meant to end without effect.
    case ActionKind::EditField:
    case ActionKind::Block:
      break;
  }
}

}  // namespace panel
