// The dialogs' submits and the two deletions over the panel's state.
#include "panel/panel_dialogs.h"

#include <fmt/format.h>

#include <algorithm>

#include "common/text.h"
#include "library/panel_model.h"
#include "panel/dialog_focus.h"

namespace panel {

namespace {

// Carries out the dialogs' submits and the two deletions. A submit first commits the shown inline
// edit, because the form holds its text only after that, then reads the form; the first failed
// check shows a toast and returns with the dialog still open. Changes made locally run in the
// order model, refilter, save, repaint. Everything outside the state goes through DialogPorts,
// whose members may be empty, so each is tested before it is called.
void call(const std::function<void()>& f) {
  if (f) f();
}

void toast(const DialogPorts& p, std::string_view text) {
  if (p.toast) p.toast(text);
}

// A missing field reads as empty, so the checks for empty text catch it too.
std::string form_text(const PanelState& s, std::string_view field) {
  const auto it = s.form.find(field);
  return it == s.form.end() ? std::string() : it->second;
}

std::string trimmed(std::string_view text) { return std::string(vel::trim_unicode(text)); }

// A submit that passed its checks: the dialog and an option list over it close, and so does an
// edit still open over one of its fields (what it held is kept).
void close_dialog(PanelState& s, const DialogPorts& p) {
  // The form keeps its texts after closing, so each opening has to set the fields it shows.
  s.dialog = PanelDialog{};
  s.option_open = false;
  call(p.hide_inline_edits);
  call(p.repaint);
}

// The pointer leads into sub_cats and holds only until that list changes; null when no category
// has the id.
const SubCategory* category_with_id(const PanelModel& m, std::string_view id) {
  const auto it = std::find_if(m.sub_cats.begin(), m.sub_cats.end(), [&](const SubCategory& c) { return c.id == id; });
  return it == m.sub_cats.end() ? nullptr : &*it;
}

}  // namespace

std::string delete_category_question(std::string_view name, size_t replies) {
  if (replies == 0) return fmt::format("确定删除分类「{}」？", name);
  return fmt::format("确定删除分类「{}」及其中 {} 条话术？\n\n此操作不可撤销。", name, replies);
}

std::string local_reply_id(std::chrono::system_clock::time_point now) {
  const auto since = now.time_since_epoch();
  // A time 1.5 seconds after the epoch gives "local_1500".
  const int64_t ms = since.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return "local_" + std::to_string(ms);
}

void open_category_dialog(PanelState& s, std::string group_id, std::optional<std::string> category_id) {
  s.form["dlg_parent"] = std::move(group_id);
  s.form["dlg_name"].clear();
  open_dialog(s, PanelDialog{DialogKind::CategoryEditor, std::move(category_id)});
}

void save_script_dialog(PanelState& s, std::optional<std::string> reply_id, const DialogPorts& p) {
  call(p.commit_inline_edit);
  PanelModel& m = s.model;
  const std::string title = trimmed(form_text(s, "dlg_title"));
  // Kept as typed: the check below trims only to see whether anything is left, so leading and
  // trailing blanks are stored.
  const std::string content = form_text(s, "dlg_content");
  const std::string category = form_text(s, "dlg_sub");
  const SubCategory* chosen = category_with_id(m, category);
  const std::optional<int64_t> category_cloud_id = chosen ? chosen->_cloudId : std::nullopt;
  std::optional<int64_t> reply_cloud_id;
  if (reply_id) {
    // Stays empty when the reply is no longer in the model, and the server is then asked to save
    // it without an id.
    if (const ReplyTemplate* edited = library::find_template(m, *reply_id)) reply_cloud_id = edited->_cloudId;
  }

  if (title.empty()) return toast(p, kNeedTitle);
  if (category.empty()) return toast(p, kNeedCategory);
  if (vel::trim_unicode(content).empty()) return toast(p, kNeedContent);
  // Also refuses a category id that matches no record any more, since there is then no server id
  // to read. Past this line the optional may be dereferenced.
  if (!category_cloud_id) return toast(p, kCategoryNotSynced);

  std::string local_id;
  if (!reply_id) {
    // Without a clock the default time point is the epoch, and the id becomes "local_0".
    local_id = local_reply_id(p.now ? p.now() : std::chrono::system_clock::time_point{});
    library::insert_template_at(m, 0, ReplyTemplate{local_id, std::nullopt, title, content, category, false});
  } else {
    local_id = *reply_id;
    if (ReplyTemplate* edited = library::find_template(m, *reply_id)) {
      edited->title = title;
      edited->content = content;
      edited->subCat = category;
    }
  }
  s.dialog = PanelDialog{};
  s.option_open = false;
  library::refilter_templates(m);
  if (p.save) p.save(m);
  call(p.hide_inline_edits);
  call(p.repaint);
  // Comes last, when the list and the data file already hold the reply. local_id may be moved from
  // here because nothing reads it afterwards.
  if (p.save_reply_on_server) p.save_reply_on_server(std::move(local_id), reply_cloud_id, title, content, *category_cloud_id);
}

void save_category_dialog(PanelState& s, std::optional<std::string> /*category_id*/, const DialogPorts& p) {
  // No opening names a category, so every submit creates one: this panel renames none.
  call(p.commit_inline_edit);
  const std::string name = trimmed(form_text(s, "dlg_name"));
  const std::string group = form_text(s, "dlg_parent");
  if (group.empty()) return toast(p, kNeedGroup);
  if (name.empty()) return toast(p, kNeedCategoryName);
  // Nothing is added to the model here, so there is no refilter or save either.
  if (p.create_category_on_server) p.create_category_on_server(name, group);
  close_dialog(s, p);
}

void submit_sub_account_dialog(PanelState& s, const DialogPorts& p) {
  call(p.commit_inline_edit);
  const std::string name = trimmed(form_text(s, "sa_name0"));
  const std::string password = form_text(s, "sa_pwd0");
  // Blanks at the ends do not count: " abcde " has five bytes left and is refused. A password that
  // passes is sent with its blanks.
  if (vel::trim_unicode(password).size() < 6) return toast(p, kPasswordTooShort);
  close_dialog(s, p);
  if (p.create_team_member) p.create_team_member(name, password);
}

void delete_category(PanelState& s, std::string_view category_id, const DialogPorts& p) {
  const std::string id(category_id);  // a copy: the text may belong to the record removed below
  PanelModel& m = s.model;
  const SubCategory* category = category_with_id(m, id);
  const std::string name = category ? category->name : std::string();
  // Name and server id are copied out before the question, so nothing below uses the pointer,
  // which a change to the list during the question could leave dangling.
  const std::optional<int64_t> cloud_id = category ? category->_cloudId : std::nullopt;
  // Counts over all replies, not just the visible ones, because all of the category's replies are
  // removed.
  const size_t replies = static_cast<size_t>(
      std::count_if(m.templates.begin(), m.templates.end(), [&](const ReplyTemplate& t) { return t.subCat == id; }));
  if (!p.confirm || !p.confirm(delete_category_question(name, replies))) return;

  if (cloud_id && p.delete_category_on_server) p.delete_category_on_server(*cloud_id);
  library::remove_templates_of_category(m, id);
  library::remove_sub_category(m, id);
  // Without this the list would go on being filtered by a category that is gone.
  if (m.sub_cat_filter == id) m.sub_cat_filter.clear();
  library::refilter_templates(m);
  if (p.save) p.save(m);
  if (!cloud_id) call(p.resync_later);
  call(p.repaint);
}

void delete_sub_account(PanelState& /*state*/, int64_t member_id, const DialogPorts& p) {
  if (!p.confirm || !p.confirm(kDeleteMemberQuestion)) return;
  if (p.delete_team_member) p.delete_team_member(member_id);
}

}  // namespace panel
