// The dialogs over a real panel state with recording ports: the script editor's checks in order
// and its local change (a new reply first under a "local_" id, an edit in place, an edit of a
// reply gone meanwhile), the category editor's checks and the scope its group gives, the new team
// member's password rule, the two deletions with their questions; each dialog opening with its
// first text field waiting for the edit its paint places; then the dialog's painting: the box per
// kind at 96 and 144 DPI with no button over a field, the backdrop that takes every press, the
// selects' shown texts and the masked password.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "library/cloud_edits.h"
#include "library/panel_model.h"
#include "panel/dialog_focus.h"
#include "panel/panel_dialog_box.h"
#include "panel/panel_dialogs.h"
#include "panel/panel_dispatch.h"
#include "panel/panel_paint.h"
#include "panel/panel_state.h"
#include "panel/panel_widgets.h"
#include "panel_canvas_probe.h"

namespace {

using namespace panel;
using namespace panel_probe;
using std::string;
using std::vector;

// Two synced categories of the work group, one never synced; three replies, the second a
// favourite, the last one in the unsynced category.
PanelState library_state() {
  // The fields are filled by hand, so a test that changes the group, the filter or the replies in
  // a way that alters the visible list has to refilter afterwards.
  PanelState s;
  // Each entry is id, group, name and server id. An empty server id marks a category the server
  // does not know, which is what the "not synced" and "here only" paths below depend on.
  s.model.sub_cats = {{"c1", "group_work", "售前", 11}, {"c2", "group_work", "售后", 12},
                      {"c9", "group_personal", "草稿", std::nullopt}};
  // The order of fields is id, server id, title, content, category, favourite. The category counts
  // matter to the deletion questions: c1 holds two replies, c9 one and c2 none.
  s.model.templates = {{"srv_1", 1, "问候", "您好", "c1", false},
                       {"srv_2", 2, "催付", "记得付款", "c1", true},
                       {"srv_3", 3, "发货", "已发货", "c9", false}};
  // The visible list holds indexes into templates, not copies, so it has to be rebuilt once the
  // templates are in place.
  library::refilter_templates(s.model);
  return s;
}

// The last three digits are not zero, so an id built from whole seconds would differ from the
// expected one.
constexpr int64_t kNowMs = 1'700'000'000'123;

// Every call, in order, as "name(arguments)".
struct Recorder {
  // One list is shared by most of the ports, which lets a test compare the order of local and
  // server steps with a single equality. Toasts and questions sit in lists of their own, so their
  // order relative to the calls is not checked.
  vector<string> calls;
  vector<string> toasts;
  vector<string> questions;
  // The reply the confirm port gives to each question; a test sets it to false before the call to
  // act as a user who says No.
  bool answer = true;
  int saves = 0;

  // The lambdas capture this recorder by pointer, so it must stay in place and outlive the ports
  // it hands out. The tests keep it as a local and pass the ports straight into the call.
  DialogPorts ports() {
    DialogPorts p;
    p.commit_inline_edit = [this] { calls.push_back("commit"); };
    p.hide_inline_edits = [this] { calls.push_back("hide_edits"); };
    p.toast = [this](std::string_view t) { toasts.emplace_back(t); };
    p.confirm = [this](std::string_view q) {
      questions.emplace_back(q);
      return answer;
    };
    p.save = [this](const PanelModel&) {
      ++saves;
      calls.push_back("save");
    };
    p.repaint = [this] { calls.push_back("repaint"); };
    // A fixed clock makes the id of a new reply predictable.
    p.now = [] { return std::chrono::system_clock::time_point{} + std::chrono::milliseconds(kNowMs); };
    // A missing server id is written as "none", which tells a creation from an update in the
    // expected strings: "save_reply(srv_2,2,..." updates, "save_reply(srv_7,none,..." creates.
    p.save_reply_on_server = [this](string local, std::optional<int64_t> cloud, string title, string content,
                                    int64_t category) {
      calls.push_back("save_reply(" + local + "," + (cloud ? std::to_string(*cloud) : "none") + "," + title + "," +
                      content + "," + std::to_string(category) + ")");
    };
    // The body the library sends for what the panel passes on.
    p.create_category_on_server = [this](string name, string group) {
      // Going through the library's own body builder means the expected string covers the scope
      // derived from the group, not merely the two arguments.
      calls.push_back("create_category(" + library::category_body(name, group).dump() + ")");
    };
    p.delete_category_on_server = [this](int64_t id) { calls.push_back("delete_category(" + std::to_string(id) + ")"); };
    p.create_team_member = [this](string name, string password) {
      // The bar between the name and the password keeps spaces at either end visible in a
      // comparison.
      calls.push_back("create_member(" + name + "|" + password + ")");
    };
    p.delete_team_member = [this](int64_t id) { calls.push_back("delete_member(" + std::to_string(id) + ")"); };
    p.resync_later = [this] { calls.push_back("resync"); };
    return p;
  }
};

// Ids in stored order, not in the order or selection of the visible list.
vector<string> ids(const PanelModel& m) {
  vector<string> out;
  for (const auto& t : m.templates) out.push_back(t.id);
  return out;
}

// Writes the three values straight into the form, as if the inline edits had already been
// committed. The keys are the payloads of the dialog's fields, so they must match what the paint
// records.
void fill_script(PanelState& s, string title, string content, string sub) {
  s.form["dlg_title"] = std::move(title);
  s.form["dlg_content"] = std::move(content);
  s.form["dlg_sub"] = std::move(sub);
}

// Each case is broken at one check and, where it can be, at later ones too, so the toast proves
// which check ran first. The order is title, category, content, then whether the category is
// synced.
TEST(PanelDialogs, TheScriptEditorChecksInOrderAndShowsTheFirstFailureOnly) {
  struct Case {
    const char* name;
    string title, content, sub;
    std::string_view toast;
  };
  // "No category" also has an empty content, so getting the category toast shows that check comes
  // before the content. A category that is not in the list gives the same toast as one without a
  // server id, since neither offers an id to send.
  const Case cases[] = {
      {"all four fail", "", "", "", kNeedTitle},
      {"spaces and ideographic spaces are no title", " \u3000\t\u3000 ", "内容", "c1", kNeedTitle},
      {"no category", "标题", "", "", kNeedCategory},
      {"a blank content", "标题", " \n\u3000\n ", "c1", kNeedContent},
      {"a category never synced", "标题", "内容", "c9", kCategoryNotSynced},
      {"a category that is gone", "标题", "内容", "c404", kCategoryNotSynced},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelState s = library_state();
    s.dialog = PanelDialog{DialogKind::ScriptEditor, std::nullopt};
    // Set beforehand so that a rejected save can be seen to leave the open list alone; a
    // successful one closes it.
    s.option_open = true;
    fill_script(s, c.title, c.content, c.sub);
    // A copy taken before the call, because the save works on the state in place.
    const PanelModel before = s.model;
    Recorder r;
    save_script_dialog(s, std::nullopt, r.ports());
    // Comparing the whole list also proves there is only one toast, even when all the checks would
    // fail.
    EXPECT_EQ(r.toasts, vector<string>{string(c.toast)});
    // The commit is made even when the save is rejected, so text still in an inline edit is handed
    // over before the dialog gives up.
    EXPECT_EQ(r.calls, vector<string>{"commit"}) << "no change, no worker";
    EXPECT_EQ(s.dialog.kind, DialogKind::ScriptEditor);
    EXPECT_TRUE(s.option_open);
    EXPECT_EQ(s.form["dlg_title"], c.title) << "the texts are kept";
    EXPECT_EQ(s.form["dlg_content"], c.content);
    EXPECT_EQ(s.model.templates, before.templates);
  }
}

// The order is the point here: the reply is put in the model and saved, the dialog closes and
// repaints, and only then does the server call go out. The user sees the reply without waiting for
// the network.
TEST(PanelDialogs, ANewReplyGoesFirstUnderALocalIdBeforeTheServerHasIt) {
  PanelState s = library_state();
  s.dialog = PanelDialog{DialogKind::ScriptEditor, std::nullopt};
  s.option_open = true;
  // The title has spaces and an ideographic space around it, the content has blank lines. Only the
  // title is trimmed before it is stored and sent.
  fill_script(s, "\u3000 新话术 ", "\n  第一行\n\n", "c2");
  Recorder r;
  save_script_dialog(s, std::nullopt, r.ports());
  // With the fixed clock this is "local_1700000000123".
  const string id = "local_" + std::to_string(kNowMs);
  EXPECT_TRUE(r.toasts.empty()) << "the worker's answer brings the toast";
  // The final 12 is the server id of c2: the form holds the local category id, and the save
  // translates it for the server.
  EXPECT_EQ(r.calls, (vector<string>{"commit", "save", "hide_edits", "repaint",
                                     "save_reply(" + id + ",none,新话术,\n  第一行\n\n,12)"}))
      << "one save on the server, whose resync is its own: none beside it";
  // The new reply is inserted before the others, which shifts the index of each existing reply by
  // one.
  EXPECT_EQ(ids(s.model), (vector<string>{id, "srv_1", "srv_2", "srv_3"}));
  const ReplyTemplate& made = s.model.templates[0];
  EXPECT_EQ(made.title, "新话术");
  EXPECT_EQ(made.content, "\n  第一行\n\n") << "the content as typed, blank lines and all";
  EXPECT_EQ(made.subCat, "c2");
  // It stays empty because the server has not answered yet; the local id is all that identifies
  // the reply so far.
  EXPECT_FALSE(made._cloudId);
  EXPECT_FALSE(made.fav);
  EXPECT_EQ(s.model.visible.front(), 0u) << "shown at the top";
  EXPECT_EQ(s.dialog.kind, DialogKind::None);
  EXPECT_FALSE(s.option_open);
}

TEST(PanelDialogs, EditsKeepTheReplysPlaceMarkAndServerId) {
  {
    SCOPED_TRACE("an edit in place");
    PanelState s = library_state();
    // The favourites view shows srv_2 alone. An edit that lost the mark would drop the reply from
    // the visible list, so the check on that list below covers it.
    s.model.group_key = "fav";
    library::refilter_templates(s.model);
    s.dialog = PanelDialog{DialogKind::ScriptEditor, "srv_2"};
    fill_script(s, " 催付二 ", "请尽快付款", "c2");
    Recorder r;
    save_script_dialog(s, "srv_2", r.ports());
    // The 2 comes from the stored reply and the 12 from its new category c2, so the edit moves the
    // reply on the server as well.
    EXPECT_EQ(r.calls.back(), "save_reply(srv_2,2,催付二,请尽快付款,12)") << "a PUT to its server id";
    // Unlike a new reply, an edited one keeps its position.
    EXPECT_EQ(ids(s.model), (vector<string>{"srv_1", "srv_2", "srv_3"}));
    const ReplyTemplate& edited = s.model.templates[1];
    EXPECT_EQ(edited.title, "催付二");
    EXPECT_EQ(edited.subCat, "c2");
    EXPECT_TRUE(edited.fav);
    EXPECT_EQ(edited._cloudId, 2);
    // The value is an index into templates: 1 is srv_2, the second reply.
    EXPECT_EQ(s.model.visible, vector<size_t>{1});
    EXPECT_EQ(r.saves, 1);
  }
  {
    SCOPED_TRACE("a reply a pull removed while the dialog was open");
    PanelState s = library_state();
    // No reply in the fixture has this id, so the save finds nothing to edit.
    s.dialog = PanelDialog{DialogKind::ScriptEditor, "srv_7"};
    fill_script(s, "旧的", "还在吗", "c1");
    const auto before = s.model.templates;
    Recorder r;
    save_script_dialog(s, "srv_7", r.ports());
    EXPECT_EQ(s.dialog.kind, DialogKind::None);
    EXPECT_EQ(s.model.templates, before) << "nothing changes here";
    // Without a stored reply there is no server id to update, hence "none"; the 11 is the server
    // id of c1. The text the user typed is therefore sent and not lost.
    EXPECT_EQ(r.calls.back(), "save_reply(srv_7,none,旧的,还在吗,11)") << "created anew on the server";
  }
}

TEST(PanelDialogs, LocalIdsCountMillisecondsSince1970) {
  using std::chrono::system_clock;
  // The number is the count of milliseconds since the epoch, written in decimal after the prefix.
  EXPECT_EQ(local_reply_id(system_clock::time_point{} + std::chrono::milliseconds(1234)), "local_1234");
  // 1999 microseconds are 1.999 ms, which is cut to 1 and not rounded to 2.
  EXPECT_EQ(local_reply_id(system_clock::time_point{} + std::chrono::microseconds(1999)), "local_1");
  // A negative count is raised to 0, so the id never carries a minus sign.
  EXPECT_EQ(local_reply_id(system_clock::time_point{} - std::chrono::hours(1)), "local_0") << "a clock before 1970";
}

TEST(PanelDialogs, TheCategoryEditor) {
  PanelState s = library_state();
  // A name left over from an earlier use of the dialog. The form outlives the dialogs, so opening
  // has to clear it or the old text would reappear.
  s.form["dlg_name"] = "上次的";
  // Another dialog is already open, which shows that opening replaces it.
  s.dialog = PanelDialog{DialogKind::NewSubAccount, std::nullopt};
  // An empty group is allowed at opening; it leaves the group select without a choice, and the
  // save is what insists on one.
  open_category_dialog(s, "", std::nullopt);
  EXPECT_EQ(s.dialog.kind, DialogKind::CategoryEditor);
  EXPECT_FALSE(s.dialog.id);
  EXPECT_EQ(s.form["dlg_parent"], "");
  EXPECT_EQ(s.form["dlg_name"], "");

  struct Case {
    const char* name;
    string group, category_name;
    vector<string> toasts;
    string created;
  };
  // An empty last column means the save is refused. The bodies are compared as text, so the order
  // of the keys and the absence of spaces count. The personal group gives "private", the work
  // group "shared", and the name is trimmed first.
  const Case cases[] = {
      {"both missing: the group first", "", "", {string(kNeedGroup)}, ""},
      {"a blank name", "group_work", "\u3000 ", {string(kNeedCategoryName)}, ""},
      {"private under the personal group", "group_personal", " 日常 ", {}, R"({"name":"日常","scope":"private"})"},
      {"shared under the work group", "group_work", "售前", {}, R"({"name":"售前","scope":"shared"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelState st = library_state();
    // The group reaches the form through the opening call, as it does in the panel; only the name
    // is then typed in.
    open_category_dialog(st, c.group, std::nullopt);
    st.form["dlg_name"] = c.category_name;
    st.option_open = true;
    Recorder r;
    save_category_dialog(st, std::nullopt, r.ports());
    EXPECT_EQ(r.toasts, c.toasts);
    if (c.created.empty()) {
      EXPECT_EQ(r.calls, vector<string>{"commit"});
      EXPECT_EQ(st.dialog.kind, DialogKind::CategoryEditor);
      // A refused name stays as typed, untrimmed, so the user can correct it.
      EXPECT_EQ(st.form["dlg_name"], c.category_name);
    } else {
      // The request goes out before the dialog closes, whereas the reply editor calls the server
      // last. Nothing is stored here, so there is no local change to show first.
      EXPECT_EQ(r.calls, (vector<string>{"commit", "create_category(" + c.created + ")", "hide_edits", "repaint"}));
      EXPECT_EQ(st.dialog.kind, DialogKind::None);
      EXPECT_FALSE(st.option_open);
      // The count is that of the fixture: the category is not added locally, because its server id
      // is not known yet.
      EXPECT_EQ(st.model.sub_cats.size(), 3u) << "listed once the pull brings it";
      EXPECT_EQ(r.saves, 0);
    }
  }
}

// The length is measured in bytes after trimming, but the password is sent exactly as typed. The
// nickname is the opposite: trimmed before sending, and allowed to be empty.
TEST(PanelDialogs, ANewTeamMembersPasswordNeedsSixBytesOnceTrimmed) {
  struct Case {
    const char* name;
    string nickname, password;
    bool accepted;
    string sent;
  };
  // "  abcde  " has nine bytes but five once trimmed, so it is refused. "  123456  " leaves six
  // and passes with its spaces still in the request. Each of the two CJK characters takes three
  // bytes in UTF-8, so together they reach exactly six.
  const Case cases[] = {
      {"five letters", "小王", "12345", false, ""},
      {"six spaces", "小王", "      ", false, ""},
      {"five letters inside spaces", "小王", "  abcde  ", false, ""},
      {"six letters inside spaces, sent with them", "小王", "  123456  ", true, "小王|  123456  "},
      {"two CJK characters are six bytes", " 小李\u3000", "密码", true, "小李|密码"},
      {"an empty nickname", "", "abcdef", true, "|abcdef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty state is enough, since this dialog uses neither replies nor categories.
    PanelState s;
    s.dialog = PanelDialog{DialogKind::NewSubAccount, std::nullopt};
    s.form["sa_name0"] = c.nickname;
    s.form["sa_pwd0"] = c.password;
    s.option_open = true;
    Recorder r;
    submit_sub_account_dialog(s, r.ports());
    if (!c.accepted) {
      // The literal text is expected here, so a change of wording in the panel shows up in this
      // test.
      EXPECT_EQ(r.toasts, vector<string>{"密码至少 6 位"});
      EXPECT_EQ(r.calls, vector<string>{"commit"});
      EXPECT_EQ(s.dialog.kind, DialogKind::NewSubAccount);
      EXPECT_EQ(s.form["sa_pwd0"], c.password);
    } else {
      EXPECT_TRUE(r.toasts.empty());
      // The request comes last, after the dialog has closed and the repaint was asked for.
      EXPECT_EQ(r.calls, (vector<string>{"commit", "hide_edits", "repaint", "create_member(" + c.sent + ")"}));
      EXPECT_EQ(s.dialog.kind, DialogKind::None);
      EXPECT_FALSE(s.option_open);
    }
  }
}

TEST(PanelDialogs, DeletingACategoryAndItsReplies) {
  struct Case {
    const char* name;
    string category;
    bool answer;
    string question;
    vector<string> calls;
    vector<string> left;
  };
  // With replies in the category the question gives their number and a warning; without, it is one
  // short line. A synced category is deleted on the server by its server id. One without a server
  // id cannot be, so the resync is asked for instead. An unknown id gives an empty name and takes
  // the same path as an unsynced one.
  const Case cases[] = {
      {"No changes nothing", "c1", false, "确定删除分类「售前」及其中 2 条话术？\n\n此操作不可撤销。", {}, {"srv_1", "srv_2", "srv_3"}},
      {"with its replies, on the server too", "c1", true, "确定删除分类「售前」及其中 2 条话术？\n\n此操作不可撤销。",
       {"delete_category(11)", "save", "repaint"}, {"srv_3"}},
      {"an empty one", "c2", true, "确定删除分类「售后」？", {"delete_category(12)", "save", "repaint"},
       {"srv_1", "srv_2", "srv_3"}},
      {"never synced: here only, then the resync", "c9", true, "确定删除分类「草稿」及其中 1 条话术？\n\n此操作不可撤销。",
       {"save", "resync", "repaint"}, {"srv_1", "srv_2"}},
      {"no such category", "c404", true, "确定删除分类「」？", {"save", "resync", "repaint"}, {"srv_1", "srv_2", "srv_3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelState s = library_state();
    // The view is filtered on c1 with its first row selected, so each case shows what a deletion
    // does to a filter on the same category and to one on another.
    s.model.group_key = "group_work";
    s.model.sub_cat_filter = "c1";
    library::refilter_templates(s.model);
    s.model.selected = 0;
    Recorder r;
    r.answer = c.answer;
    delete_category(s, c.category, r.ports());
    // The question is asked in each case, even for an empty or unknown category.
    EXPECT_EQ(r.questions, vector<string>{c.question});
    EXPECT_EQ(r.calls, c.calls);
    EXPECT_EQ(ids(s.model), c.left);
    const bool gone = c.answer;
    // One category fewer after a Yes, except for c404, where there was nothing to remove.
    EXPECT_EQ(s.model.sub_cats.size(), gone && c.category != "c404" ? 2u : 3u);
    if (!c.answer) {
      EXPECT_EQ(s.model.sub_cat_filter, "c1");
      EXPECT_EQ(s.model.selected, 0);
    } else {
      // A filter left on a deleted category would show an empty list with no category to match it.
      // A filter on another category is kept.
      EXPECT_EQ(s.model.sub_cat_filter, c.category == "c1" ? "" : "c1") << "a filter on it goes";
      // The selection is a position in the visible list. After refiltering, the same number could
      // mean another reply, so it is cleared even when the unknown category removed nothing.
      EXPECT_EQ(s.model.selected, -1) << "refiltered";
    }
  }
  // The 3 replies of a bigger category are counted in the question.
  PanelState s = library_state();
  s.model.templates.push_back({"srv_4", 4, "x", "y", "c2", false});
  s.model.templates.push_back({"srv_5", 5, "x", "y", "c2", false});
  // This reply has no server id but is counted with the other two: the question counts what the
  // panel holds.
  s.model.templates.push_back({"local_6", std::nullopt, "x", "y", "c2", false});
  Recorder r;
  // Only the wording matters here, so the answer is No and the model stays as it is.
  r.answer = false;
  delete_category(s, "c2", r.ports());
  EXPECT_EQ(r.questions, vector<string>{"确定删除分类「售后」及其中 3 条话术？\n\n此操作不可撤销。"});
}

TEST(PanelDialogs, DeletingATeamMemberAsksFirst) {
  PanelState s;
  // The id is negative to show that it is passed on unchanged and not taken as a sign of "none".
  s.sub_accounts = {{-5, "1002", "小王", "active"}};
  for (bool yes : {false, true}) {
    Recorder r;
    r.answer = yes;
    delete_sub_account(s, -5, r.ports());
    EXPECT_EQ(r.questions, vector<string>{"确定删除该子账号？\n\n（不退款，工号不回收）"});
    // After a Yes there is one call and no save or repaint, since nothing held by the panel has
    // changed.
    EXPECT_EQ(r.calls, yes ? vector<string>{"delete_member(-5)"} : vector<string>{});
    EXPECT_EQ(s.sub_accounts.size(), 1u) << "the list keeps it until the next refresh";
  }
}

// --- Painting ---------------------------------------------------------------------------------

Canvas paint_dialog(PanelState& s, PanelSize client, double dpi) {
  // The canvas and the state each carry a DPI; both are set from the same argument so that the
  // drawing and its sizes agree.
  Canvas c = canvas_at(dpi);
  s.dpi = dpi;
  draw_dialog(c, s, client);
  return c;
}

// The rectangle the paint gave the text field `field`.
std::optional<PanelRect> field_rect(const Canvas& c, std::string_view field) {
  // The first matching region wins. Selects are recorded as OpenOptions and are not found here.
  for (const HitRegion& r : c.regions)
    if (r.action.kind == ActionKind::EditField && r.action.text() == field) return r.rect;
  return std::nullopt;
}

// An opening action notes which field should get the edit, but the field's rectangle is known only
// after a paint. The wait is therefore taken against the painted regions, and the take ends it
// whether or not a field was found.
TEST(PanelDialogFocus, EveryOpeningLeavesItsFirstTextFieldToTheEditThePaintPlaces) {
  const auto act = [](PanelAction a) {
    // The action is copied into the returned closure, because the closure runs long after the call
    // that made it.
    return [a](PanelState& s) {
      DispatchPorts p;
      // The category dialog is opened through a port, so the real function is plugged in; the
      // optional id stays empty, which means a new category.
      p.open_category_dialog = [](PanelState& st, string g) { open_category_dialog(st, std::move(g), {}); };
      dispatch_panel_action(s, a, p, {});
    };
  };
  struct Case {
    const char* name;
    std::function<void(PanelState&)> open;
    DialogKind kind;
    std::optional<string> field;  // where the edit opens after the paint; none: nowhere
  };
  // The cases that expect no field differ in the reason: the dialog was closed before its paint,
  // an option list lies over it, or the dialog was set directly without asking for an edit.
  const Case cases[] = {
      {"a new reply", act(PanelAction::plain(ActionKind::NewScript)), DialogKind::ScriptEditor, "dlg_title"},
      {"a reply from its menu", act(PanelAction::plain(ActionKind::NewScriptFromMenu)), DialogKind::ScriptEditor,
       "dlg_title"},
      {"a reply edited", act(PanelAction::at(ActionKind::EditReply, 1)), DialogKind::ScriptEditor, "dlg_title"},
      {"an AI result kept as a reply",
       [&](PanelState& s) {
         // The action carries an index into these results, so there has to be one at 0.
         s.ai_results = {{"安抚式", "您别急"}};
         act(PanelAction::at(ActionKind::SaveAiResult, 0))(s);
       },
       DialogKind::ScriptEditor, "dlg_title"},
      {"a new category: its name, past the group's list", act(PanelAction::plain(ActionKind::NewCategoryHere)),
       DialogKind::CategoryEditor, "dlg_name"},
      {"a new team member", act(PanelAction::plain(ActionKind::AddSubAccount)), DialogKind::NewSubAccount, "sa_name0"},
      {"one dialog in place of another: the new one's field",
       [&](PanelState& s) {
         act(PanelAction::plain(ActionKind::NewScript))(s);
         act(PanelAction::plain(ActionKind::AddSubAccount))(s);
       },
       DialogKind::NewSubAccount, "sa_name0"},
      {"closed before its paint (Esc)",
       [&](PanelState& s) {
         act(PanelAction::plain(ActionKind::NewScript))(s);
         s.dialog = PanelDialog{};
       },
       DialogKind::None, std::nullopt},
      {"an option list opened over it first",
       [&](PanelState& s) {
         act(PanelAction::plain(ActionKind::NewScript))(s);
         s.option_open = true;
       },
       DialogKind::ScriptEditor, std::nullopt},
      {"opened by hand, as before", [](PanelState& s) { s.dialog = PanelDialog{DialogKind::ScriptEditor, {}}; },
       DialogKind::ScriptEditor, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelState s = library_state();
    s.model.group_key = "group_work";
    c.open(s);
    EXPECT_EQ(s.dialog.kind, c.kind);
    const Canvas painted = paint_dialog(s, {380, 680}, 96);
    const std::optional<WaitingEdit> waiting = take_waiting_edit(s, painted.regions);
    // An assertion, because the lines below read the expected field, which must be present
    // whenever an edit is waiting.
    ASSERT_EQ(waiting.has_value(), c.field.has_value());
    if (waiting) {
      EXPECT_EQ(waiting->field, *c.field);
      EXPECT_EQ(std::optional<PanelRect>(waiting->at), field_rect(painted, *c.field)) << "over the field as drawn";
    }
    // A second take after the same paint has to be empty, otherwise every repaint would open the
    // edit again and disturb the typing.
    EXPECT_FALSE(take_waiting_edit(s, painted.regions)) << "once only";
  }
  // A field the paint did not draw opens nothing, and the wait is over.
  PanelState s = library_state();
  // The dialog is opened but never painted, so the empty region list holds no field to match.
  open_dialog(s, PanelDialog{DialogKind::CategoryEditor, {}});
  EXPECT_FALSE(take_waiting_edit(s, {}));
  EXPECT_FALSE(s.edit_when_drawn);
}

// The geometry is worked out again here from the unscaled sizes and compared with what was
// recorded, so a size that is not scaled passes at 96 DPI and fails at 144.
TEST(PanelDialogBox, EachKindsBoxFieldsAndButtonsAtEachDpi) {
  using K = ActionKind;
  struct Case {
    DialogKind kind;
    std::optional<string> id;
    string title, submit;
    vector<string> fields;  // the EditField and OpenOptions payloads, in order
  };
  // The id decides only the title: a new reply and an edited one share the same fields and button.
  // The order of fields is the order they are painted in.
  const Case cases[] = {
      {DialogKind::ScriptEditor, std::nullopt, "新建话术", "保存", {"dlg_title", "dlg_content", "dlg_sub"}},
      {DialogKind::ScriptEditor, "srv_1", "编辑话术", "保存", {"dlg_title", "dlg_content", "dlg_sub"}},
      {DialogKind::CategoryEditor, std::nullopt, "新建二级分类", "保存", {"dlg_parent", "dlg_name"}},
      {DialogKind::NewSubAccount, std::nullopt, "新建子账号", "创建", {"sa_name0", "sa_pwd0"}},
  };
  for (double dpi : {96.0, 144.0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.title << " at " << dpi);
      PanelState s = library_state();
      s.dialog = PanelDialog{c.kind, c.id};
      const PanelSize client = panel_window_size(dpi);
      const Canvas canvas = paint_dialog(s, client, dpi);
      ASSERT_FALSE(canvas.regions.empty());
      // The block has to be recorded first: where regions overlap the later one gets the press, so
      // the dialog's own fields and buttons still work above it.
      EXPECT_TRUE(is_block(canvas.regions[0].action));
      EXPECT_EQ(canvas.regions[0].rect, (PanelRect{0, 0, client.width, client.height}));
      const vector<FillOp> fills = [&] {
        vector<FillOp> out;
        for (const FillOp* f : ops_of<FillOp>(canvas)) out.push_back(*f);
        return out;
      }();
      // The backdrop is the only plain fill; the box and its buttons are rounded fills, recorded
      // as another kind of operation.
      ASSERT_EQ(fills.size(), 1u);
      EXPECT_EQ(fills[0].colour, palette::kBackdrop);

      const int32_t box_h = scale_px(dialog_box_height(c.kind), dpi);
      // The box is centred vertically, with an odd pixel left over going below it.
      const int32_t top = (client.height - box_h) / 2;
      // The box leaves 20 units on either side: in a client 380 px wide at 96 DPI it runs from 20
      // to 360, and at 144 DPI the margin is 30 px.
      const PanelRect box{scale_px(20, dpi), top, client.width - scale_px(20, dpi), top + box_h};
      EXPECT_EQ(round_fill_over(canvas, box), palette::kWhite);
      EXPECT_EQ(outline_over(canvas, box), palette::kLine);
      ASSERT_NE(text_op(canvas, c.title), nullptr);
      EXPECT_EQ(text_op(canvas, c.title)->font, kFontTitle);

      vector<string> fields;
      PanelRect last_field{};
      // The loop gathers the payloads in painting order and ends with the rectangle of the last
      // field, against which the gap to the buttons is measured.
      for (const HitRegion& r : canvas.regions) {
        if (r.action.kind != K::EditField && r.action.kind != K::OpenOptions) continue;
        fields.push_back(r.action.text());
        last_field = r.rect;
      }
      EXPECT_EQ(fields, c.fields);
      const vector<K> kinds = kinds_of(canvas);
      ASSERT_GE(kinds.size(), 2u);
      // The two buttons are the last regions, cancel before submit, so nothing recorded by the
      // dialog can cover them.
      EXPECT_EQ(kinds[kinds.size() - 2], K::CancelDialog);
      EXPECT_EQ(kinds.back(), K::SubmitDialog);
      const PanelRect cancel = regions_of(canvas, K::CancelDialog)[0].rect;
      const PanelRect submit = regions_of(canvas, K::SubmitDialog)[0].rect;
      // The inner right edge, which the submit button touches. With the box ending at 360 at 96
      // DPI it is 346, so submit runs from 276 to 346 and cancel ends at 268, 8 px before it.
      const int32_t cr = box.right - scale_px(14, dpi);
      // The top and the height are scaled separately and then added, as a single scaled sum could
      // round to another pixel. At 96 DPI the button is 32 px high and ends 12 px above the bottom
      // of the box.
      EXPECT_EQ(submit, (PanelRect{cr - scale_px(70, dpi), box.bottom - scale_px(44, dpi), cr,
                                   box.bottom - scale_px(44, dpi) + scale_px(32, dpi)}));
      EXPECT_EQ(cancel.right, cr - scale_px(78, dpi));
      for (const HitRegion& r : canvas.regions) {
        if (r.action.kind != K::EditField && r.action.kind != K::OpenOptions) continue;
        // Since the later region gets the press, a field reaching under a button would lose that
        // part of its area to it.
        EXPECT_FALSE(overlaps(r.rect, cancel) || overlaps(r.rect, submit)) << r.action.text() << " under a button";
      }
      EXPECT_GE(cancel.top - last_field.bottom, scale_px(8, dpi)) << "the buttons start below the last field";
      EXPECT_EQ(text_op(canvas, c.submit)->font, kFontBodyBold);
      EXPECT_EQ(round_fill_over(canvas, cancel), palette::kSecondaryButton);
      EXPECT_EQ(round_fill_over(canvas, submit), palette::kAccent);
    }
  }
  PanelState none;
  // With no dialog open nothing is drawn at all, not even the backdrop, which would otherwise dim
  // and block the panel.
  EXPECT_TRUE(paint_dialog(none, {380, 680}, 96).ops.empty());
}

TEST(PanelDialogBox, WhatTheSelectsAndFieldsShow) {
  struct Case {
    string field;
    std::optional<string> value;
    string shown;
  };
  // A missing value and an empty one both show the placeholder. A known id shows its name; an id
  // that no longer matches anything is shown as it stands, so the user sees that something is
  // still chosen.
  const Case cases[] = {
      {"dlg_sub", std::nullopt, "请选择二级分类"},
      {"dlg_sub", "", "请选择二级分类"},
      {"dlg_sub", "c2", "售后"},
      {"dlg_sub", "cat_deleted", "cat_deleted"},
      {"dlg_parent", std::nullopt, "请选择一级导航"},
      {"dlg_parent", "group_personal", "私人"},
      {"dlg_parent", "group_gone", "group_gone"},
  };
  for (const Case& c : cases) {
    PanelState s = library_state();
    // The key is written only when the case has a value, which keeps "missing" and "empty" two
    // separate cases.
    if (c.value) s.form[c.field] = *c.value;
    EXPECT_EQ(dialog_select_text(s, c.field), c.shown) << c.field << " " << c.value.value_or("(missing)");
  }

  PanelState s = library_state();
  s.dialog = PanelDialog{DialogKind::NewSubAccount, std::nullopt};
  s.form["sa_name0"] = "小王";
  // The password mixes characters of three bytes and one byte, so the mask is tried on text whose
  // byte and character counts differ.
  s.form["sa_pwd0"] = "密码ab";
  Canvas c = paint_dialog(s, {380, 680}, 96);
  EXPECT_NE(text_op(c, "小王"), nullptr);
  EXPECT_EQ(text_op(c, "密码ab"), nullptr) << "never in clear";
  EXPECT_NE(text_op(c, masked("密码ab")), nullptr);
  EXPECT_EQ(text_op(c, "一行一个子账号；工号由系统按顺序分配（1002、1003…）。")->format, text_format::kWrapped);

  // The category editor's select with the chosen group's name, its placeholder in a value's colour.
  s.dialog = PanelDialog{DialogKind::CategoryEditor, std::nullopt};
  s.form["dlg_parent"] = "";
  c = paint_dialog(s, {380, 680}, 96);
  EXPECT_EQ(text_op(c, "请选择一级导航")->colour, palette::kText);
  // Empty text fields show nothing, and a field being typed in shows its lit frame only.
  s.dialog = PanelDialog{DialogKind::ScriptEditor, std::nullopt};
  fill_script(s, "", "正文", "c1");
  // The focused field is left without its text by the paint, as the inline edit shows it; drawing
  // it too would put the text there twice.
  s.focused_field = "dlg_content";
  c = paint_dialog(s, {380, 680}, 96);
  EXPECT_EQ(text_op(c, "正文"), nullptr);
  EXPECT_NE(text_op(c, "售前"), nullptr);
  // Index 1 is the content: the title and the content are the only EditField regions here, the
  // category being a select.
  const PanelRect content = regions_of(c, ActionKind::EditField)[1].rect;
  EXPECT_EQ(outline_over(c, content), palette::kAccent);
}

// The panel is laid out with its rows, an open management page and a dialog at once. Regions are
// not removed when something covers them, so the order they are recorded in decides who gets a
// press.
TEST(PanelDialogBox, TheBackdropTakesEveryPressItCovers) {
  PanelState s = library_state();
  s.logged_in = true;
  s.manage_open = true;
  s.dialog = PanelDialog{DialogKind::CategoryEditor, std::nullopt};
  PanelRoutines routines;
  routines.paint_manage_page = [](Canvas& c, PanelState&, PanelSize client) {
    fill_rect(c, {0, 46, client.width, client.height}, palette::kWhite);
    record_region(c, PanelAction::plain(ActionKind::CloseManage), {300, 60, 360, 90});
  };
  Canvas c = canvas_at();
  layout_panel(s, {380, 680}, c, {}, routines);
  EXPECT_FALSE(regions_of(c, ActionKind::SendReply).empty()) << "the rows stay in the list, under the block";
  struct Probe {
    const char* what;
    int32_t x, y;
    std::optional<ActionKind> kind;
  };
  const HitRegion send = regions_of(c, ActionKind::SendReply)[0];
  // The points inside the box fit this client size at 96 DPI. As the box is centred, a change to
  // its height moves them all, and the numbers have to follow. The row's point is computed from
  // its own region instead.
  const Probe probes[] = {
      {"×", 358, 20, ActionKind::Block},
      {"固", 300, 20, ActionKind::Block},
      {"a row's 发送", (send.rect.left + send.rect.right) / 2, (send.rect.top + send.rect.bottom) / 2, ActionKind::Block},
      {"the management page's button", 330, 75, ActionKind::Block},
      {"the box's title", 40, 250, ActionKind::Block},
      {"the group select", 100, 315, ActionKind::OpenOptions},
      {"the name field", 100, 370, ActionKind::EditField},
      {"the cancel button", 230, 410, ActionKind::CancelDialog},
      {"the submit button", 320, 410, ActionKind::SubmitDialog},
  };
  for (const Probe& p : probes) EXPECT_EQ(kind_at(c, p.x, p.y), p.kind) << p.what;
}

}  // namespace
