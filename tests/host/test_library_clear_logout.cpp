// Clearing every script and logging out: what each changes in the panel, what each leaves, the
// order of its steps, and that a result begun before a clear or a log-out cannot bring the
// library back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "library/clear_and_logout.h"
#include "library/cloud_sync.h"
#include "library/panel_msg.h"

namespace {

using library::PanelMsg;
using std::string;
using std::vector;

// A logged-in panel on its management page, filtered to one category and searching.
struct Panel {
  // The panel's own state. The tests read these members back after an action, so target() has to
  // lead to them and not to copies.
  library::PanelModel model;
  bool logged_in = true;
  std::optional<library::AccountInfo> account = library::AccountInfo{"138", "甲", "owner", true};
  vector<library::SubAccount> sub_accounts{{5, "1002", "小王", "active"}};
  bool manage_open = true;
  // The clear and the inbox are both handed this same field, so a mark left by the first can turn
  // away a pull result that reaches the second.
  uint64_t last_pull = 0;

  // Three scripts are loaded and two stay visible. "srv_1" and "local_3" are in cat_1 and have the
  // searched word in their titles, while "srv_2" fails on both counts. The gap between three held
  // and two shown lets a test tell the whole list from the filtered one.
  Panel() {
    library::set_panel_model(model,
                             {{"srv_1", 1, "问候", "您好", "cat_1", false},
                              {"srv_2", 2, "退款", "请稍等", "cat_2", true},
                              {"local_3", std::nullopt, "问候2", "在的", "cat_1", false}},
                             {{"cat_1", "group_work", "售前", 1}, {"cat_2", "group_personal", "私", 2}},
                             library::default_nav_groups());
    model.group_key = "group_work";
    model.sub_cat_filter = "cat_1";
    model.search_text = "问候";
    // The filter fields above are assigned directly, so the visible list has to be rebuilt by hand
    // before a test relies on it.
    library::refilter_templates(model);
  }
  // The braces fill the target by position, so this order has to follow its member order. What an
  // action changes through the target shows up in this Panel, which must therefore outlive it.
  library::LibraryResetTarget target() { return {model, logged_in, account, sub_accounts, manage_open, last_pull}; }
};

// Every step the action took, in order.
struct Steps {
  vector<string> seen;
  bool answer = true;
  // The returned function holds a pointer to this Steps object, so the object must stay alive and
  // in place while the routines are in use. It reads the answer when the question is asked, so a
  // test may still change it after the routines are built.
  std::function<bool(const string&)> confirm() {
    return [this](const string& q) {
      seen.push_back("ask " + q);
      return answer;
    };
  }
  std::function<void()> step(string name) {
    // The name is captured by value because the parameter is gone by the time the step runs.
    return [this, name] { seen.push_back(name); };
  }
};

library::ClearRoutines clear_routines(Steps& steps) {
  library::ClearRoutines r;
  r.confirm = steps.confirm();
  r.toast = [&steps](const string& t) { steps.seen.push_back("toast " + t); };
  r.save = steps.step("save");
  r.repaint = steps.step("repaint");
  r.delete_on_server = steps.step("delete on server");
  return r;
}

// The expected list fixes the order too: the emptied library is saved and repainted before the
// server is asked to delete.
TEST(LibraryClear, EmptiesEveryScriptThenSavesAndDeletesOnTheServer) {
  Panel p;
  ASSERT_EQ(p.model.visible.size(), 2u) << "the filter hides one script";
  Steps steps;
  library::LibraryResetTarget t = p.target();
  library::clear_all_scripts(t, clear_routines(steps));
  // The question counts 3 scripts, the whole library, although the filter shows only 2. A count
  // taken from the visible list would understate what is about to be lost.
  EXPECT_EQ(steps.seen, (vector<string>{"ask 确定清空全部 3 条话术？\n\n（云端与本地一起删除，不可撤销）", "save",
                                        "repaint", "toast 正在清空…", "delete on server"}));
  EXPECT_TRUE(p.model.templates.empty());
  EXPECT_TRUE(p.model.visible.empty());
  EXPECT_EQ(p.model.selected, -1);
  // A freshly built Panel supplies the untouched categories, so the expected value need not be
  // written out twice.
  EXPECT_EQ(p.model.sub_cats, Panel().model.sub_cats);
  EXPECT_EQ(p.model.group_key, "group_work");
  EXPECT_EQ(p.model.sub_cat_filter, "cat_1");
  EXPECT_EQ(p.model.search_text, "问候");
  EXPECT_TRUE(p.manage_open) << "the page stays open";
  EXPECT_TRUE(p.logged_in);
  EXPECT_TRUE(p.account);
  EXPECT_EQ(p.sub_accounts.size(), 1u);
}

// Answering No leaves one recorded step, the question. With an empty library it is the other way
// round: the notice appears and no question is asked, so nothing is saved or deleted either.
TEST(LibraryClear, NoAndNothingToClearChangeNothing) {
  {
    Panel p;
    Steps steps;
    steps.answer = false;
    library::LibraryResetTarget t = p.target();
    library::clear_all_scripts(t, clear_routines(steps));
    ASSERT_EQ(steps.seen.size(), 1u) << "only the question";
    EXPECT_EQ(p.model.templates, Panel().model.templates);
  }
  {
    Panel p;
    p.model.templates.clear();
    Steps steps;
    library::LibraryResetTarget t = p.target();
    library::clear_all_scripts(t, clear_routines(steps));
    EXPECT_EQ(steps.seen, vector<string>{"toast 还没有话术"});
  }
}

TEST(LibraryClear, ScriptsArrivingWhileTheBoxIsOpenGoToo) {
  Panel p;
  Steps steps;
  library::ClearRoutines r = clear_routines(steps);
  // Adding a script inside the confirm routine plays a result that arrives while the question is
  // still waiting for its answer. The question text was already built with 3, yet the fourth
  // script has to go as well.
  r.confirm = [&](const string& q) {
    steps.seen.push_back("ask " + q);
    p.model.templates.push_back({"srv_9", 9, "新", "x", "cat_1", false});
    return true;
  };
  library::LibraryResetTarget t = p.target();
  library::clear_all_scripts(t, r);
  EXPECT_EQ(steps.seen.front(), "ask " + library::clear_question(3)) << "the count taken before the box";
  EXPECT_TRUE(p.model.templates.empty());
}

TEST(LibraryClear, APullBegunBeforeCannotRefillTheList) {
  // A resync of an earlier change pulls while the user clears; its library lands afterwards.
  Panel p;
  const uint64_t before_the_question = library::next_pull_number();
  uint64_t while_asked = 0;
  Steps steps;
  library::ClearRoutines r = clear_routines(steps);
  // This number is drawn after the clear has started but before the user has agreed. Refusing it
  // as well means the clear must set its mark after the answer, since a mark set before the
  // question would let this pull through.
  r.confirm = [&](const string&) {
    while_asked = library::next_pull_number();
    return true;
  };
  library::LibraryResetTarget t = p.target();
  library::clear_all_scripts(t, r);
  const uint64_t after = library::next_pull_number();

  bool busy = false;
  string ai_message;
  vector<library::AiResultItem> cards;
  std::optional<string> toast;
  std::chrono::steady_clock::time_point since{};
  // The inbox gets the panel's own last_pull, the field the clear also had in its target. With a
  // separate counter the two earlier pulls would not be recognised as old.
  library::InboxTarget inbox{p.model, p.logged_in, p.account, p.sub_accounts, busy, ai_message,
                             cards,   toast,       since,     p.last_pull};
  const library::LibraryLists server{{{"srv_1", 1, "问候", "您好", "cat_1", false}}, Panel().model.sub_cats,
                                     library::default_nav_groups()};
  // Both messages carry the current session number, so the session cannot be the reason for
  // refusing them. Only the pull number decides here.
  for (const uint64_t pull : {before_the_question, while_asked}) {
    // The return value tells the caller whether the library must be saved, so a refused message
    // has to give false as well as leave the list empty.
    EXPECT_FALSE(library::apply_panel_msg(inbox, PanelMsg{PanelMsg::Reload{server, pull}, library::session_number()},
                                          library::session_number(), {}))
        << "the data file would get the scripts back";
    EXPECT_TRUE(p.model.templates.empty());
  }
  EXPECT_TRUE(library::apply_panel_msg(inbox, PanelMsg{PanelMsg::Reload{server, after}, library::session_number()},
                                       library::session_number(), {}))
      << "a pull begun after the clear counts";
  EXPECT_EQ(p.model.templates.size(), 1u);
}

library::LogoutRoutines logout_routines(Steps& steps, shell::App* app) {
  library::LogoutRoutines r;
  r.confirm = steps.confirm();
  r.app = app;
  // Besides recording the step, this checks that the routine receives the same handle that was put
  // into r.app.
  r.end_session = [&steps, app](shell::App& a) {
    EXPECT_EQ(&a, app);
    steps.seen.push_back("end session");
  };
  r.hide_inline_edits = steps.step("hide inline edits");
  r.hide_panel = steps.step("hide panel");
  r.enter_logged_out_ui = [&steps](shell::App&) { steps.seen.push_back("logged-out ui"); };
  return r;
}

// Stands in for the application handle; the routines only pass it on.
shell::App* const kApp = reinterpret_cast<shell::App*>(0x1000);

// The session is ended before any part of the interface changes, and the switch to the logged-out
// view comes last.
TEST(LibraryLogout, ForgetsTheLibraryAndTheSessionInOrder) {
  Panel p;
  Steps steps;
  const uint64_t before = library::session_number();
  library::LibraryResetTarget t = p.target();
  library::logout_from_panel(t, logout_routines(steps, kApp));
  EXPECT_EQ(steps.seen, (vector<string>{"ask 确定要退出当前账号吗？\n\n本地话术会清空，重新登录后会从云端重新拉取。",
                                        "end session", "hide inline edits", "hide panel", "logged-out ui"}));
  // Results are stamped with the session number they started under, so raising it is what makes
  // the ones still under way recognisable as old.
  EXPECT_GT(library::session_number(), before);
  EXPECT_TRUE(p.model.templates.empty());
  EXPECT_TRUE(p.model.sub_cats.empty());
  EXPECT_TRUE(p.model.visible.empty());
  EXPECT_FALSE(p.account);
  EXPECT_TRUE(p.sub_accounts.empty());
  EXPECT_FALSE(p.logged_in);
  EXPECT_FALSE(p.manage_open);
  EXPECT_EQ(p.model.groups, library::default_nav_groups());
  // The group, category filter and search text survive the log-out, even though the category the
  // filter names is gone from the emptied list.
  EXPECT_EQ(p.model.group_key, "group_work");
  EXPECT_EQ(p.model.sub_cat_filter, "cat_1");
  EXPECT_EQ(p.model.search_text, "问候");
}

TEST(LibraryLogout, NoOrNoApplicationChangesNothing) {
  // The first round answers No with a valid handle, the second answers Yes with a null one. Both
  // record exactly one step, so the question comes even without a handle, and the missing handle
  // then stops the action before anything is forgotten.
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "no application handle" : "answered No");
    Panel p;
    Steps steps;
    steps.answer = yes;
    const uint64_t before = library::session_number();
    library::LibraryResetTarget t = p.target();
    library::logout_from_panel(t, logout_routines(steps, yes ? nullptr : kApp));
    EXPECT_EQ(steps.seen.size(), 1u) << "only the question";
    EXPECT_EQ(library::session_number(), before);
    EXPECT_EQ(p.model.templates, Panel().model.templates);
    EXPECT_TRUE(p.logged_in);
    EXPECT_TRUE(p.manage_open);
  }
}

TEST(LibraryLogout, AResultBegunBeforeCannotBringTheLibraryBack) {
  // A pull and an account fetch start under the session, the user logs out, then they arrive.
  const uint64_t started_under = library::session_number();
  Panel p;
  Steps steps;
  bool save_asked = false;
  library::LibraryResetTarget t = p.target();
  library::LogoutRoutines r = logout_routines(steps, kApp);
  library::logout_from_panel(t, r);

  bool busy = false;
  string ai_message;
  vector<library::AiResultItem> cards;
  std::optional<string> toast;
  std::chrono::steady_clock::time_point since{};
  // A fresh counter at 0 keeps pull number 99 from looking outdated, so the session number alone
  // has to turn the reload away.
  uint64_t last_pull = 0;
  library::InboxTarget inbox{p.model, p.logged_in, p.account, p.sub_accounts, busy, ai_message,
                             cards,   toast,       since,     last_pull};
  const library::LibraryLists late{{{"srv_1", 1, "问候", "您好", "cat_1", false}}, {}, library::default_nav_groups()};
  // One message of each kind that could undo the log-out: a library, an account and a server id
  // for a saved script. The results are joined with |=, so a single request to save is enough to
  // fail the test.
  for (PanelMsg m : {PanelMsg{PanelMsg::Reload{late, 99}, started_under},
                     PanelMsg{PanelMsg::Account{{"138", "甲", "owner", true}}, started_under},
                     PanelMsg{PanelMsg::Saved{"local_3", 7}, started_under}})
    save_asked |= library::apply_panel_msg(inbox, std::move(m), library::session_number(), {});
  EXPECT_FALSE(save_asked) << "the deleted data file would be written again";
  EXPECT_TRUE(p.model.templates.empty());
  EXPECT_FALSE(p.logged_in);
  EXPECT_FALSE(p.account);
}

}  // namespace
