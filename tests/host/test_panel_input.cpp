// The native panel's input rules on a real panel state with recording ports: the dispatcher's
// kinds (filters, new replies, managed items, moves, paste and send outcomes, stale rows, the
// double click on "发送", deletion, docking and pinning), the four keys with keep-in-view, the
// wheel's target, the cursor and press rules, and the inline edits' order, line breaks and
// form reads.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "library/panel_model.h"
#include "panel/inline_edit.h"
#include "panel/panel_dispatch.h"
#include "panel/panel_keys.h"
#include "panel/panel_pointer.h"
#include "panel/panel_state.h"

namespace {

using namespace panel;

// Four replies, two categories of "group_work", one of "group_personal"; reply 1 is a
// favourite, reply 3 has never reached the server.
PanelState library_state() {
  // Numbers in the tests are positions from 0, so the favourite, reply 1, is srv_2, and reply 3 is
  // local_4, whose server id is empty. Under the default group "all" the four rows match the four
  // positions.
  PanelState s;
  s.model.sub_cats = {{"c1", "group_work", "售前", 1}, {"c2", "group_work", "售后", 2}, {"c3", "group_personal", "私", 3}};
  s.model.templates = {{"srv_1", 1, "问候", "您好\n在的", "c1", false},
                       {"srv_2", 2, "催付", "亲，记得付款哦", "c1", true},
                       {"srv_3", 3, "发货", "已发货", "c2", false},
                       {"local_4", std::nullopt, "道别", "再见", "c3", false}};
  // Actions name a row of the visible list, not a place in templates. Without this call that list
  // would not be built and the row numbers used by the tests would find nothing.
  library::refilter_templates(s.model);
  return s;
}

// Comparing ids checks both which replies are left and their order, but not their contents or
// favourite marks.
std::vector<std::string> ids(const PanelModel& m) {
  std::vector<std::string> out;
  for (const auto& t : m.templates) out.push_back(t.id);
  return out;
}

// Every call the dispatcher makes, in order, as "name(argument)".
struct Recorder {
  // One list serves all the ports except the toast, so the order between different ports can be
  // checked. Toasts are kept apart, and the tests say nothing about whether a toast comes before
  // or after a call.
  std::vector<std::string> calls;
  std::vector<std::string> toasts;
  chat::DeliveryResult paste_result{true, std::string(chat::kPasted)};
  chat::DeliveryResult send_result{true, std::string(chat::kSent)};
  bool clipboard_ok = true;
  bool answer = true;
  std::function<void()> while_asked;            // what happens while a question box is open
  std::vector<std::string> creations_under_way;  // new replies whose creation the server has not answered
  int saves = 0;

  // The callbacks hold a pointer to this recorder, so it must outlive the ports it gives out.
  // Results such as paste_result and answer are read when a port is called, so a test may change
  // them between two actions.
  DispatchPorts ports() {
    DispatchPorts p;
    p.paste = [this](std::string_view t) { calls.push_back("paste(" + std::string(t) + ")"); return paste_result; };
    p.send = [this](std::string_view t) { calls.push_back("send(" + std::string(t) + ")"); return send_result; };
    p.set_clipboard = [this](std::string_view t) {
      calls.push_back("clipboard(" + std::string(t) + ")");
      return clipboard_ok;
    };
    p.confirm = [this](std::string_view q) {
      calls.push_back("confirm(" + std::string(q) + ")");
      // Runs after the question is recorded and before the answer is returned, so a test can
      // change the state in the middle of a deletion, as a worker result arriving behind an open
      // box would.
      if (while_asked) while_asked();
      return answer;
    };
    p.toast = [this](std::string_view t) { toasts.emplace_back(t); };
    p.save = [this](const PanelModel&) { ++saves; calls.push_back("save"); };
    p.resync_later = [this] { calls.push_back("resync"); };
    // The result tells the dispatcher whether the server side is taken care of: true with a server
    // id, or while the creation is still unanswered so that the deletion can follow it. False
    // means the reply exists here alone, and the dispatcher then shows its own toast and asks for
    // a resync.
    p.delete_reply_on_server = [this](std::string_view id, std::optional<int64_t> cloud_id) {
      calls.push_back("delete_reply(" + std::string(id) + (cloud_id ? "," + std::to_string(*cloud_id) : "") + ")");
      return cloud_id || std::find(creations_under_way.begin(), creations_under_way.end(), id) !=
                             creations_under_way.end();
    };
    p.clear_all_scripts = [this](PanelState&) { calls.push_back("clear_all"); };
    p.logout = [this](PanelState&) { calls.push_back("logout"); };
    p.run_ai_tool = [this](PanelState&) { calls.push_back("run_ai"); };
    p.store_snap = [this](bool on) { calls.push_back(on ? "snap(on)" : "snap(off)"); };
    p.set_topmost = [this](bool on) { calls.push_back(on ? "topmost(on)" : "topmost(off)"); };
    p.hide_window = [this] { calls.push_back("hide_window"); };
    p.hide_inline_edits = [this] { calls.push_back("hide_edits"); };
    p.open_category_dialog = [this](PanelState&, std::string g) { calls.push_back("category_dialog(" + g + ")"); };
    p.save_script_dialog = [this](PanelState&, std::optional<std::string> id) {
      calls.push_back("save_script(" + id.value_or("new") + ")");
    };
    p.delete_category = [this](PanelState&, std::string c) { calls.push_back("delete_category(" + c + ")"); };
    p.delete_sub_account = [this](PanelState&, int64_t id) {
      calls.push_back("delete_sub_account(" + std::to_string(id) + ")");
    };
    // Fixed values make the double-click tests independent of the settings of the machine they run
    // on.
    p.double_click_ms = 500;
    p.double_click_size = {4, 4};
    return p;
  }
};

// The ports are built anew for each action, so whatever must last from one press to the next has
// to live in the state. With the default time and place two sends count as one press; a test that
// needs two sends has to pass its own moments.
void dispatch(PanelState& s, Recorder& r, PanelAction a, uint32_t at_ms = 1000, PanelPoint at = {}) {
  dispatch_panel_action(s, std::move(a), r.ports(), PressMoment{at_ms, at});
}

// --- The dispatcher ---------------------------------------------------------------------------

TEST(PanelDispatch, GroupAndCategoryFilters) {
  {
    SCOPED_TRACE("favourites after a category: the category goes, so does the selection");
    PanelState s = library_state();
    Recorder r;
    dispatch(s, r, PanelAction::text(ActionKind::SelectGroup, "group_work"));
    dispatch(s, r, PanelAction::text(ActionKind::SelectCategory, "c2"));
    // Set by hand because the state starts with no selection, and the clearing would not show
    // otherwise.
    s.model.selected = 0;
    // The favourite srv_2 belongs to c1. If the filter on c2 stayed, the favourites view would be
    // empty instead of showing position 1.
    dispatch(s, r, PanelAction::text(ActionKind::SelectGroup, "fav"));
    EXPECT_EQ(s.model.group_key, "fav");
    EXPECT_EQ(s.model.sub_cat_filter, "");
    EXPECT_EQ(s.model.selected, -1);
    EXPECT_EQ(s.model.visible, (std::vector<size_t>{1}));
  }
  {
    SCOPED_TRACE("ai: the AI page on the smart reply, with what another tool left on screen");
    PanelState s = library_state();
    Recorder r;
    s.ai_tool = 2;
    s.ai_results = {{"回复", "朋友圈文案"}};
    s.ai_message = "note";
    s.ai_scroll = 30;
    // "ai" is not a group of replies: it changes the tab and the tool and leaves group_key at
    // "all", so the list is unchanged on the way back. Unlike picking a tool, it keeps the
    // results, the message and the scroll offset.
    dispatch(s, r, PanelAction::text(ActionKind::SelectGroup, "ai"));
    EXPECT_EQ(s.tab, 1);
    EXPECT_EQ(s.ai_tool, 0u);
    EXPECT_EQ(s.ai_results.size(), 1u);
    EXPECT_EQ(s.ai_message, "note");
    EXPECT_EQ(s.ai_scroll, 30);
    EXPECT_EQ(s.model.group_key, "all");
  }
  {
    SCOPED_TRACE("a category from the management page: its group, the page closed");
    PanelState s = library_state();
    Recorder r;
    s.manage_open = true;
    // The action carries just the category's id, and the group is looked up from the category
    // itself: c3 belongs to group_personal. Setting the filter without the group would leave the
    // list under a group that c3 is not part of.
    dispatch(s, r, PanelAction::text(ActionKind::ShowCategory, "c3"));
    EXPECT_EQ(s.model.group_key, "group_personal");
    EXPECT_EQ(s.model.sub_cat_filter, "c3");
    EXPECT_FALSE(s.manage_open);
    EXPECT_EQ(s.model.visible, (std::vector<size_t>{3}));
  }
  {
    SCOPED_TRACE("picking the same tool again still clears its results");
    PanelState s = library_state();
    Recorder r;
    s.ai_results = {{"回复", "x"}};
    s.ai_message = "m";
    s.ai_scroll = 9;
    // Tool 0 is already the current one, so a shortcut for "nothing changed" in the dispatcher
    // would fail here.
    dispatch(s, r, PanelAction::at(ActionKind::PickAiTool, 0));
    EXPECT_TRUE(s.ai_results.empty());
    EXPECT_EQ(s.ai_message, "");
    EXPECT_EQ(s.ai_scroll, 0);
  }
}

TEST(PanelDispatch, NewRepliesAndTheirCategory) {
  struct Case {
    const char* name;
    bool no_categories;
    std::string group_key;
    PanelAction action;
    bool dialog;
    std::string dlg_sub;
    bool manage_open;
    std::vector<std::string> toasts;
  };
  // The category offered is the first one in the list whose group is the current one: c1 for
  // group_work, though c2 belongs to it too, and c3 for group_personal. Under "all" there is no
  // group to choose from, so the field is left empty and the dialog still opens. With no category
  // at all the dialog stays shut, and the management page opens for the new-reply action but not
  // for saving an AI result.
  const Case cases[] = {
      {"new reply without categories: toast and the management page", true, "all",
       PanelAction::plain(ActionKind::NewScript), false, "", true, {std::string(kNoCategoryYet)}},
      {"AI result saved without categories: toast only", true, "all", PanelAction::at(ActionKind::SaveAiResult, 0),
       false, "", false, {std::string(kNoCategoryYet)}},
      {"under all: no category", false, "all", PanelAction::plain(ActionKind::NewScript), true, "", false, {}},
      {"under a group: its first category", false, "group_personal", PanelAction::plain(ActionKind::NewScriptFromMenu),
       true, "c3", false, {}},
      {"AI result under a group", false, "group_work", PanelAction::at(ActionKind::SaveAiResult, 0), true, "c1", false,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelState s = library_state();
    if (c.no_categories) s.model.sub_cats.clear();
    s.model.group_key = c.group_key;
    s.ai_results = {{"回复", "AI 的话"}};
    // A leftover from an earlier dialog. Opening must overwrite it, or a new reply would start
    // with another reply's title; a refused opening must leave it alone.
    s.form["dlg_title"] = "old";
    Recorder r;
    dispatch(s, r, c.action);
    EXPECT_EQ(s.dialog.kind == DialogKind::ScriptEditor, c.dialog);
    // A dialog without an id is a new reply. Submitting hands this id on, so one left from an
    // earlier edit would save over that reply.
    EXPECT_FALSE(s.dialog.id);
    EXPECT_EQ(s.manage_open, c.manage_open);
    EXPECT_EQ(r.toasts, c.toasts);
    if (c.dialog) {
      EXPECT_EQ(s.form["dlg_sub"], c.dlg_sub);
      const bool ai = c.action.kind == ActionKind::SaveAiResult;
      EXPECT_EQ(s.form["dlg_title"], ai ? "AI 回复" : "");
      EXPECT_EQ(s.form["dlg_content"], ai ? "AI 的话" : "");
    } else {
      EXPECT_EQ(s.form["dlg_title"], "old") << "nothing opened, nothing written";
    }
  }
  // A group whose categories all belong to the other group: the dialog opens with none.
  PanelState s = library_state();
  // One category exists, so the refusal for an empty library does not apply, yet none matches
  // group_work. The search for a first category has to cope with finding nothing.
  s.model.sub_cats = {{"c3", "group_personal", "私", 3}};
  s.model.group_key = "group_work";
  Recorder r;
  dispatch(s, r, PanelAction::plain(ActionKind::NewScript));
  EXPECT_EQ(s.dialog.kind, DialogKind::ScriptEditor);
  EXPECT_EQ(s.form["dlg_sub"], "");

  // Editing a reply carries its id and texts.
  dispatch(s, r, PanelAction::at(ActionKind::EditReply, 2));
  EXPECT_EQ(s.dialog.id, std::optional<std::string>("srv_3"));
  EXPECT_EQ(s.form["dlg_title"], "发货");
  EXPECT_EQ(s.form["dlg_sub"], "c2");
}

// The two kinds of managed item share one action and are told apart by the exact prefix "acc:".
// What follows must be a whole signed 64-bit number with nothing before or after it.
TEST(PanelDispatch, ManagedItemsAreTeamMembersOnlyWithANumber) {
  struct Case {
    std::string item;
    std::vector<std::string> calls;
  };
  // A plus sign is accepted, which std::from_chars alone would refuse. -9223372036854775808 is the
  // lowest 64-bit value and passes; 9223372036854775808 is one above the highest and is dropped. A
  // bad number after "acc:" does nothing, rather than being passed on as a category id. "Acc:5"
  // lacks the exact prefix and so counts as a category.
  const Case cases[] = {
      {"acc:42", {"delete_sub_account(42)"}},
      {"acc:-7", {"delete_sub_account(-7)"}},
      {"acc:+7", {"delete_sub_account(7)"}},
      {"acc:-9223372036854775808", {"delete_sub_account(-9223372036854775808)"}},
      {"acc:", {}},
      {"acc:4x", {}},
      {"acc:-", {}},
      {"acc: 4", {}},
      {"acc:9223372036854775808", {}},
      {"c1", {"delete_category(c1)"}},
      {"ac", {"delete_category(ac)"}},
      {"Acc:5", {"delete_category(Acc:5)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    PanelState s = library_state();
    Recorder r;
    dispatch(s, r, PanelAction::text(ActionKind::DeleteManagedItem, c.item));
    EXPECT_EQ(r.calls, c.calls);
  }
}

TEST(PanelDispatch, MovesKeepTheEndsAndAreSavedAnyway) {
  struct Case {
    const char* name;
    size_t row;
    int32_t delta;
    std::vector<std::string> order;
  };
  // Row 0 moved up and row 3 moved down have no neighbour to change places with. Moving row 1 down
  // and row 2 up swap the same pair and give the same order.
  const Case cases[] = {
      {"first up", 0, -1, {"srv_1", "srv_2", "srv_3", "local_4"}},
      {"last down", 3, +1, {"srv_1", "srv_2", "srv_3", "local_4"}},
      {"second down", 1, +1, {"srv_1", "srv_3", "srv_2", "local_4"}},
      {"third up", 2, -1, {"srv_1", "srv_3", "srv_2", "local_4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelState s = library_state();
    Recorder r;
    dispatch(s, r, PanelAction::move_reply(c.row, c.delta));
    EXPECT_EQ(ids(s.model), c.order);
    // The save is made once per move, including a move that left the order as it was.
    EXPECT_EQ(r.saves, 1);
  }
}

TEST(PanelDispatch, PasteAndSendOutcomes) {
  struct Case {
    const char* name;
    ActionKind kind;
    chat::DeliveryResult result;
    std::string toast;
  };
  // A paste that failed for want of a chat window, or because the window was not in front, still
  // left the text on the clipboard, so its toast reports a copy. A refused clipboard left nothing
  // to paste and is reported as a failure. A failed send has no such half success, and its toast
  // gives the cause.
  const Case cases[] = {
      {"pasted", ActionKind::PasteReply, {true, std::string(chat::kPasted)}, "✓ 已粘贴到微信：催付"},
      {"clipboard refused", ActionKind::PasteReply, {false, std::string(chat::kClipboardFailed)}, "写入剪贴板失败"},
      {"no chat window", ActionKind::PasteReply, {false, std::string(chat::kNoChatWindow)}, "✓ 已复制：催付"},
      {"not in front", ActionKind::PasteReply, {false, std::string(chat::kNotInFront)}, "✓ 已复制：催付"},
      {"sent", ActionKind::SendReply, {true, std::string(chat::kSent)}, "✓ 已发送：催付"},
      {"not sent", ActionKind::SendReply, {false, std::string(chat::kNoChatWindow)}, "发送失败：未找到微信窗口"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelState s = library_state();
    Recorder r;
    r.paste_result = r.send_result = c.result;
    dispatch(s, r, PanelAction::at(c.kind, 1));
    const std::string how = c.kind == ActionKind::PasteReply ? "paste" : "send";
    // The list must hold this call alone: the dispatcher leaves the clipboard to the paste port
    // and does not try a second way after a failure.
    EXPECT_EQ(r.calls, (std::vector<std::string>{how + "(亲，记得付款哦)"})) << "row 1's content";
    EXPECT_EQ(r.toasts, (std::vector<std::string>{c.toast}));
  }
}

TEST(PanelDispatch, AStaleRowOrItemDoesNothing) {
  // The state has rows 0 to 3 and one AI result, so 4 and 1 are the first numbers out of range,
  // where a bounds check off by one would show. Such a number can come from a press on a row that
  // was drawn before a newer library shortened the list.
  const PanelAction stale[] = {
      PanelAction::at(ActionKind::PasteReply, 4),     PanelAction::at(ActionKind::SendReply, 4),
      PanelAction::at(ActionKind::EditReply, 9),      PanelAction::at(ActionKind::ToggleFavourite, 4),
      PanelAction::at(ActionKind::DeleteReply, 4),    PanelAction::move_reply(4, -1),
      PanelAction::at(ActionKind::CopyAiResult, 1),   PanelAction::at(ActionKind::SendAiResult, 1),
      PanelAction::at(ActionKind::SaveAiResult, 1),
  };
  for (const PanelAction& a : stale) {
    SCOPED_TRACE(static_cast<int>(a.kind));
    PanelState s = library_state();
    s.ai_results = {{"回复", "only one"}};
    // A whole copy, because a wrongly toggled favourite changes neither the ids nor their order;
    // it shows in the comparison of the templates.
    const PanelState before = s;
    Recorder r;
    dispatch(s, r, a);
    EXPECT_TRUE(r.calls.empty());
    EXPECT_TRUE(r.toasts.empty());
    EXPECT_EQ(ids(s.model), ids(before.model));
    EXPECT_EQ(s.model.templates, before.model.templates);
    EXPECT_EQ(s.dialog.kind, DialogKind::None);
  }
}

// Two rules join presses within 500 ms of the last send made. The same target is the same press
// wherever the pointer is; another target is the same press if the pointer is still inside the
// double-click rectangle, since the content may have moved under it.
TEST(PanelDispatch, ASecondSendInsideTheDoubleClickTimeIsTheSamePress) {
  // Inside this test the name hides panel::Press, which the pointer tests further down use.
  struct Press {
    PanelAction action;
    uint32_t at_ms;
    PanelPoint at;
    bool sent;
  };
  struct Case {
    const char* name;
    std::vector<Press> presses;
  };
  const auto row = [](size_t i) { return PanelAction::at(ActionKind::SendReply, i); };
  const auto item = [](size_t i) { return PanelAction::at(ActionKind::SendAiResult, i); };
  // The double-click rectangle is 4 x 4: two pixels either way of the first press.
  const PanelPoint here{330, 280}, near{328, 282}, off{333, 280}, below{330, 340};
  // The time runs from the press that was sent: 1450 is 450 ms after 1000 and is dropped, while
  // exactly 500 ms counts as a new press. A dropped press does not restart it: 1600 is 300 ms
  // after the dropped 1300 but 600 after 1000, so it is sent. For the wrapped clock, 0x40 minus
  // 0xFFFFFF00 in unsigned 32-bit arithmetic is 0x140, or 320 ms; a plain comparison of the two
  // times would go wrong. Of the other points, near is 2 pixels away on both axes and off is 3
  // pixels away on one.
  const Case cases[] = {
      {"double click", {{row(1), 1000, here, true}, {row(1), 1200, here, false}}},
      {"a third press inside the time of the first",
       {{row(1), 1000, here, true}, {row(1), 1200, here, false}, {row(1), 1450, here, false}}},
      {"pressed again after the time", {{row(1), 1000, here, true}, {row(1), 1500, here, true}}},
      {"the same row pressed elsewhere inside the time", {{row(1), 1000, here, true}, {row(1), 1100, below, false}}},
      {"a library moved another row's send under the pointer",
       {{row(1), 1000, here, true}, {row(2), 1100, here, false}}},
      {"another row inside the double-click rectangle", {{row(1), 1000, here, true}, {row(2), 1100, near, false}}},
      {"another row just outside the rectangle", {{row(1), 1000, here, true}, {row(2), 1100, off, true}}},
      {"another row elsewhere at once", {{row(1), 1000, here, true}, {row(2), 1100, below, true}}},
      {"another row in the same place after the time", {{row(1), 1000, here, true}, {row(2), 1500, here, true}}},
      {"the clock wrapped between the two", {{row(0), 0xFFFFFF00u, here, true}, {row(0), 0x40, here, false}}},
      {"an AI result twice",
       {{item(0), 1000, here, true}, {item(0), 1300, here, false}, {item(0), 1600, here, true}}},
      {"an AI result in the place of a reply's send", {{row(0), 1000, here, true}, {item(0), 1100, here, false}}},
      {"a reply and an AI result with the same number elsewhere",
       {{row(0), 1000, here, true}, {item(0), 1100, below, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One state serves all the presses of a case, since the last send is remembered there, and
    // each case starts with a fresh one. Otherwise a send at 1000 in one case would swallow the
    // send at 1000 in the next.
    PanelState s = library_state();
    s.ai_results = {{"回复", "AI 的话"}};
    Recorder r;
    for (const Press& p : c.presses) {
      const size_t before = r.calls.size();
      dispatch(s, r, p.action, p.at_ms, p.at);
      EXPECT_EQ(r.calls.size() - before, p.sent ? 1u : 0u) << p.at_ms;
    }
  }
  // A press on a stale row is no send: a press after it on a real row is sent.
  PanelState s = library_state();
  Recorder r;
  // Row 7 is out of range, so nothing is sent. If the dispatcher noted the press as a send before
  // checking the row, the press at 1200, in the same place and 200 ms after the first, would be
  // dropped.
  dispatch(s, r, row(7), 1000);
  dispatch(s, r, row(7), 1100);
  EXPECT_TRUE(r.calls.empty());
  // The fifth reply becomes row 4 once the list is filtered again; before that the row would be
  // stale as well.
  s.model.templates.push_back({"srv_9", 9, "新", "新的", "", false});
  library::refilter_templates(s.model);
  dispatch(s, r, row(4), 1200);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"send(新的)"}));
}

TEST(PanelDispatch, DeletingAReply) {
  {
    SCOPED_TRACE("declined");
    PanelState s = library_state();
    Recorder r;
    r.answer = false;
    dispatch(s, r, PanelAction::at(ActionKind::DeleteReply, 0));
    // The question is the one call made, so neither the server nor the data file is touched before
    // the answer is known.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"confirm(确定删除话术「问候」？)"}));
    EXPECT_EQ(s.model.templates.size(), 4u);
  }
  {
    SCOPED_TRACE("on the server");
    PanelState s = library_state();
    s.model.templates.push_back(s.model.templates[0]);  // every copy of the id goes
    library::refilter_templates(s.model);
    s.model.selected = 0;
    Recorder r;
    // The reply's own id and its server id both go to the port. With the copy added above, five
    // replies become three.
    dispatch(s, r, PanelAction::at(ActionKind::DeleteReply, 0));
    EXPECT_EQ(r.calls, (std::vector<std::string>{"confirm(确定删除话术「问候」？)", "delete_reply(srv_1,1)", "save"}))
        << "the deletion's own resync and no second one";
    EXPECT_EQ(ids(s.model), (std::vector<std::string>{"srv_2", "srv_3", "local_4"}));
    EXPECT_EQ(s.model.visible.size(), 3u);
    // Position 0 now belongs to srv_2. A selection left there would make Enter paste a reply the
    // user had not chosen.
    EXPECT_EQ(s.model.selected, -1);
    EXPECT_TRUE(r.toasts.empty());
  }
  // A reply without a server id when it was pressed.
  struct Case {
    const char* name;
    bool creation_under_way;
    std::optional<int64_t> id_arriving_while_asked;
    std::vector<std::string> calls;
    std::vector<std::string> toasts;
  };
  // The three cases differ in what the deletion port returns. With neither a server id nor a
  // creation under way it returns false, and the dispatcher adds the toast and the resync. In the
  // other two it returns true and both are left out.
  const Case cases[] = {
      {"never uploaded: deleted here alone, with a resync", false, std::nullopt,
       {"confirm(确定删除话术「道别」？)", "delete_reply(local_4)", "save", "resync"},
       {"已删除（仅本地，未上传过）"}},
      {"its creation still under way: the deletion follows it", true, std::nullopt,
       {"confirm(确定删除话术「道别」？)", "delete_reply(local_4)", "save"}, {}},
      {"its server id arrived while the box was open", false, 44,
       {"confirm(确定删除话术「道别」？)", "delete_reply(local_4,44)", "save"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelState s = library_state();
    Recorder r;
    if (c.creation_under_way) r.creations_under_way = {"local_4"};
    // This works only if the dispatcher reads the server id after the box closes. A value taken
    // before the question would be empty, and the port would be called with local_4 alone instead
    // of local_4 and 44.
    if (c.id_arriving_while_asked) r.while_asked = [&] { s.model.templates[3]._cloudId = c.id_arriving_while_asked; };
    dispatch(s, r, PanelAction::at(ActionKind::DeleteReply, 3));
    EXPECT_EQ(r.calls, c.calls);
    EXPECT_EQ(r.toasts, c.toasts);
    EXPECT_EQ(ids(s.model), (std::vector<std::string>{"srv_1", "srv_2", "srv_3"}));
  }
}

TEST(PanelDispatch, FavouriteInTheFavouritesViewLeavesTheRows) {
  PanelState s = library_state();
  Recorder r;
  dispatch(s, r, PanelAction::text(ActionKind::SelectGroup, "fav"));
  ASSERT_EQ(s.model.visible, (std::vector<size_t>{1}));
  // Row 0 of this view is position 1 in templates, so the toggle must translate the row first;
  // used directly, the 0 would mark srv_1. Afterwards the view is filtered again, as its one reply
  // no longer belongs there.
  dispatch(s, r, PanelAction::at(ActionKind::ToggleFavourite, 0));
  EXPECT_FALSE(s.model.templates[1].fav);
  EXPECT_TRUE(s.model.visible.empty());
  EXPECT_EQ(r.saves, 1);
}

TEST(PanelDispatch, DockingPinningAndTheWindow) {
  PanelState s = library_state();
  Recorder r;
  // Docking and pinning are both on in a fresh state, so the first toggle of each switches it off
  // and the second brings it back.
  dispatch(s, r, PanelAction::plain(ActionKind::ToggleSnap));
  dispatch(s, r, PanelAction::plain(ActionKind::ToggleSnap));
  dispatch(s, r, PanelAction::plain(ActionKind::TogglePin));
  dispatch(s, r, PanelAction::plain(ActionKind::TogglePin));
  EXPECT_EQ(r.calls, (std::vector<std::string>{"snap(off)", "snap(on)", "topmost(off)", "topmost(on)"}));
  EXPECT_EQ(r.toasts, (std::vector<std::string>{"磁吸已关闭（可自由拖动）", "磁吸已开启", "已取消置顶", "已置顶"}));
  EXPECT_TRUE(s.snap_on);
  EXPECT_TRUE(s.pinned);

  // Without the shared flag only the panel's own setting changes.
  DispatchPorts p = r.ports();
  // A port left empty must be checked for before it is called. The toggle still takes effect in
  // the state, and just the outside store is skipped.
  p.store_snap = nullptr;
  dispatch_panel_action(s, PanelAction::plain(ActionKind::ToggleSnap), p, {});
  EXPECT_FALSE(s.snap_on);

  r.calls.clear();
  // This flag is global and not part of the PanelState, so a test that checks it sets it first
  // instead of relying on what an earlier test left.
  PANEL_VISIBLE.store(true);
  dispatch(s, r, PanelAction::plain(ActionKind::HidePanel));
  // Hiding the edits commits their text to the form, so it comes before the window goes.
  EXPECT_EQ(r.calls, (std::vector<std::string>{"hide_edits", "hide_window"})) << "the typed text is kept first";
  EXPECT_FALSE(PANEL_VISIBLE.load());
}

TEST(PanelDispatch, DialogsAndTheRoutinesThatDoTheirOwnJob) {
  struct Case {
    const char* name;
    DialogKind open;
    std::optional<std::string> id;
    PanelAction action;
    std::vector<std::string> calls;
    std::string group_key = "all";  // the group chip lit when it is pressed
    bool manage_open = true;        // the management page afterwards (open before every case)
  };
  // A new category is given the lit group only if that is a real one; "all" and "fav" pass an
  // empty name and leave the choice to the dialog. From the management page the group comes with
  // the action, so g1 wins over the lit group_work. Login stays without effect because the
  // recorder sets no port for it. An edit field does nothing here either, since opening an edit
  // needs the field's rectangle, which the action does not carry.
  const Case cases[] = {
      {"submit with no dialog", DialogKind::None, std::nullopt, PanelAction::plain(ActionKind::SubmitDialog), {}},
      {"submit an edited reply", DialogKind::ScriptEditor, "srv_2", PanelAction::plain(ActionKind::SubmitDialog),
       {"save_script(srv_2)"}},
      {"submit a new reply", DialogKind::ScriptEditor, std::nullopt, PanelAction::plain(ActionKind::SubmitDialog),
       {"save_script(new)"}},
      {"cancel", DialogKind::ScriptEditor, "srv_2", PanelAction::plain(ActionKind::CancelDialog), {"hide_edits"}},
      {"a category here under all", DialogKind::None, std::nullopt, PanelAction::plain(ActionKind::NewCategoryHere),
       {"category_dialog()"}},
      {"a category here under a group: in that group", DialogKind::None, std::nullopt,
       PanelAction::plain(ActionKind::NewCategoryHere), {"category_dialog(group_personal)"}, "group_personal"},
      {"a category from the menu under a group", DialogKind::None, std::nullopt,
       PanelAction::plain(ActionKind::NewCategoryFromMenu), {"category_dialog(group_work)"}, "group_work"},
      {"a category here under the favourites: no group", DialogKind::None, std::nullopt,
       PanelAction::plain(ActionKind::NewCategoryHere), {"category_dialog()"}, "fav"},
      {"a category from the menu under the favourites", DialogKind::None, std::nullopt,
       PanelAction::plain(ActionKind::NewCategoryFromMenu), {"category_dialog()"}, "fav"},
      {"a category from the management page: its group, the page closed", DialogKind::None, std::nullopt,
       PanelAction::text(ActionKind::NewCategoryInGroup, "g1"), {"category_dialog(g1)"}, "group_work", false},
      {"clear all", DialogKind::None, std::nullopt, PanelAction::plain(ActionKind::ClearScripts), {"clear_all"}},
      {"log out", DialogKind::None, std::nullopt, PanelAction::plain(ActionKind::Logout), {"logout"}},
      {"run the AI tool", DialogKind::None, std::nullopt, PanelAction::plain(ActionKind::RunAiTool), {"run_ai"}},
      {"log in without an application", DialogKind::None, std::nullopt, PanelAction::plain(ActionKind::OpenLogin), {}},
      {"an edit field is the press handler's", DialogKind::None, std::nullopt,
       PanelAction::text(ActionKind::EditField, "search"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelState s = library_state();
    s.dialog = PanelDialog{c.open, c.id};
    // Open before each case, so that cancelling is seen to close it together with the dialog.
    s.option_open = true;
    s.model.group_key = c.group_key;
    s.manage_open = true;
    Recorder r;
    dispatch(s, r, c.action);
    EXPECT_EQ(r.calls, c.calls);
    EXPECT_EQ(s.manage_open, c.manage_open);
    if (c.action.kind == ActionKind::CancelDialog) {
      EXPECT_EQ(s.dialog.kind, DialogKind::None);
      EXPECT_FALSE(s.option_open);
    }
  }
  // A new team member's dialog starts empty and replaces an open one.
  PanelState s = library_state();
  s.form["sa_pwd0"] = "old";
  // The open dialog carries srv_1, and the new one must not inherit that id.
  s.dialog = PanelDialog{DialogKind::ScriptEditor, "srv_1"};
  Recorder r;
  dispatch(s, r, PanelAction::plain(ActionKind::AddSubAccount));
  EXPECT_EQ(s.dialog.kind, DialogKind::NewSubAccount);
  EXPECT_FALSE(s.dialog.id);
  EXPECT_EQ(s.form["sa_pwd0"], "");
  // An AI result copied: toast only when the clipboard took it.
  s.ai_results = {{"回复", "文字"}};
  r.clipboard_ok = false;
  // The clipboard refuses the first copy and takes the second, so a single toast is expected from
  // the two presses.
  dispatch(s, r, PanelAction::at(ActionKind::CopyAiResult, 0));
  r.clipboard_ok = true;
  dispatch(s, r, PanelAction::at(ActionKind::CopyAiResult, 0));
  EXPECT_EQ(r.toasts, (std::vector<std::string>{"已复制"}));
}

// --- Keys -------------------------------------------------------------------------------------

struct KeyRecorder {
  std::vector<std::string> calls;
  KeyPorts ports() {
    KeyPorts p;
    // The kind is recorded as its number in ActionKind, so the 23 and 43 expected below change if
    // a kind is added or moved ahead of them in the enum. The tests that submit expect 0 as the
    // index of an action without a row.
    p.dispatch = [this](PanelAction a) {
      calls.push_back("dispatch(" + std::to_string(static_cast<int>(a.kind)) + "," + std::to_string(a.index()) + ")");
    };
    p.hide_window = [this] { calls.push_back("hide_window"); };
    p.hide_inline_edits = [this] { calls.push_back("hide_edits"); };
    return p;
  }
};

// The order is option list, dialog, management page, window, from the topmost inwards. Each press
// closes just one layer, so a user who wants to leave an option list does not lose the dialog
// below it.
TEST(PanelKeys, EscClosesOneThingAtATimeThenHides) {
  PanelState s = library_state();
  s.manage_open = true;
  s.dialog = PanelDialog{DialogKind::ScriptEditor, "srv_1"};
  s.option_open = true;
  s.form["dlg_title"] = "typed";
  PANEL_VISIBLE.store(true);
  KeyRecorder k;
  ASSERT_TRUE(handle_panel_key(s, kKeyEscape, k.ports()));
  EXPECT_FALSE(s.option_open);
  EXPECT_EQ(s.dialog.kind, DialogKind::ScriptEditor);
  ASSERT_TRUE(handle_panel_key(s, kKeyEscape, k.ports()));
  EXPECT_EQ(s.dialog.kind, DialogKind::None);
  EXPECT_TRUE(s.manage_open);
  EXPECT_EQ(s.form["dlg_title"], "typed") << "the dialog's fields keep their texts";
  ASSERT_TRUE(handle_panel_key(s, kKeyEscape, k.ports()));
  EXPECT_FALSE(s.manage_open);
  EXPECT_TRUE(PANEL_VISIBLE.load());
  // Each closed layer hides the edits too, as a field being typed in may belong to what has just
  // gone.
  EXPECT_EQ(k.calls, (std::vector<std::string>{"hide_edits", "hide_edits", "hide_edits"}));
  ASSERT_TRUE(handle_panel_key(s, kKeyEscape, k.ports()));
  EXPECT_FALSE(PANEL_VISIBLE.load());
  EXPECT_EQ(k.calls.back(), "hide_edits");
  // On this path the window goes before the edits, the reverse of the HidePanel action.
  EXPECT_EQ(k.calls[3], "hide_window");
  EXPECT_EQ(s.model.templates.size(), 4u) << "the data is not touched";
}

TEST(PanelKeys, EnterPastesTheSelectedOrFirstRowOnlyOnTheBareList) {
  struct Case {
    const char* name;
    int32_t selected;
    bool dialog, manage, ai_tab, empty;
    std::vector<std::string> calls;
  };
  // A selection of -1 means none and falls back to row 0. A selection of 4 is past the four rows
  // and does nothing; it does not fall back, as that would paste a reply the user did not pick.
  const Case cases[] = {
      {"nothing selected: the first row", -1, false, false, false, false, {"dispatch(23,0)"}},
      {"the selected row", 2, false, false, false, false, {"dispatch(23,2)"}},
      {"a selection past the end", 4, false, false, false, false, {}},
      {"an empty list", -1, false, false, false, true, {}},
      {"a dialog open", 1, true, false, false, false, {}},
      {"the management page open", 1, false, true, false, false, {}},
      {"the AI tab", 1, false, false, true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelState s = library_state();
    if (c.empty) {
      // A search text that matches no reply empties the visible list while templates stays full,
      // so the check has to be made on the rows shown.
      s.model.search_text = "不存在";
      library::refilter_templates(s.model);
    }
    s.model.selected = c.selected;
    if (c.dialog) s.dialog.kind = DialogKind::CategoryEditor;
    s.manage_open = c.manage;
    s.tab = c.ai_tab ? 1 : 0;
    KeyRecorder k;
    // The result tells the caller whether the key was used, so it must be false in each case where
    // nothing is pasted.
    EXPECT_EQ(handle_panel_key(s, kKeyEnter, k.ports()), !c.calls.empty());
    EXPECT_EQ(k.calls, c.calls);
  }
}

TEST(PanelKeys, EnterInADialogConfirmsItFromItsOneLineFieldsOnly) {
  struct Case {
    const char* name;
    DialogKind kind;
    std::optional<std::string> focused;  // the field under the inline edit
    bool options_open;
    bool submits;
  };
  // To submit, the field in edit has to be a one-line field of the dialog that is open.
  // "dlg_title" is such a field for the reply's dialog but not for the category's, so the same
  // name gives a different answer. An open option list blocks the key even from a proper field.
  const Case cases[] = {
      {"the reply's title", DialogKind::ScriptEditor, "dlg_title", false, true},
      {"the reply's content: a line break, no submit", DialogKind::ScriptEditor, "dlg_content", false, false},
      {"the category's name", DialogKind::CategoryEditor, "dlg_name", false, true},
      {"the member's nickname", DialogKind::NewSubAccount, "sa_name0", false, true},
      {"the member's password", DialogKind::NewSubAccount, "sa_pwd0", false, true},
      {"no field being typed in", DialogKind::CategoryEditor, std::nullopt, false, false},
      {"a field of another dialog", DialogKind::CategoryEditor, "dlg_title", false, false},
      {"the search box under the dialog", DialogKind::ScriptEditor, "search", false, false},
      {"an option list open over the dialog", DialogKind::CategoryEditor, "dlg_name", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelState s = library_state();
    s.dialog = PanelDialog{c.kind, std::nullopt};
    s.focused_field = c.focused;
    // The flag is derived from the field's name with the panel's own rule, so the two cannot
    // disagree. The test of c.focused first keeps an empty optional from being read.
    s.focused_multiline = c.focused && uses_multiline_edit(*c.focused);
    s.option_open = c.options_open;
    KeyRecorder k;
    EXPECT_EQ(handle_panel_key(s, kKeyEnter, k.ports()), c.submits);
    EXPECT_EQ(k.calls, c.submits ? std::vector<std::string>{"dispatch(43,0)"} : std::vector<std::string>{})
        << "never a paste while a dialog is open";
  }
}

TEST(PanelKeys, TabGoesRoundTheOpenDialogsTextFields) {
  struct Case {
    const char* name;
    DialogKind kind;
    std::optional<std::string> focused;  // the field under the inline edit
    bool shift, options_open;
    std::optional<std::string> next;     // the field whose edit the next paint opens; none: no key
  };
  // The fields form a ring in a fixed order. With two fields Tab and Shift+Tab reach the same one,
  // so the direction shows only when no field is in edit: the first for Tab, the last for Shift. A
  // field outside the dialog counts as no field. With a single field the ring leads back to itself
  // and the key is still used.
  const Case cases[] = {
      {"the nickname to the password", DialogKind::NewSubAccount, "sa_name0", false, false, "sa_pwd0"},
      {"the password round to the nickname", DialogKind::NewSubAccount, "sa_pwd0", false, false, "sa_name0"},
      {"Shift: the password back to the nickname", DialogKind::NewSubAccount, "sa_pwd0", true, false, "sa_name0"},
      {"the reply's title to its content", DialogKind::ScriptEditor, "dlg_title", false, false, "dlg_content"},
      {"Shift: the title back round to the content", DialogKind::ScriptEditor, "dlg_title", true, false,
       "dlg_content"},
      {"the category's one field stays", DialogKind::CategoryEditor, "dlg_name", false, false, "dlg_name"},
      {"no field in edit: the first", DialogKind::NewSubAccount, std::nullopt, false, false, "sa_name0"},
      {"no field in edit, Shift: the last", DialogKind::NewSubAccount, std::nullopt, true, false, "sa_pwd0"},
      {"the search box under the dialog: the dialog's first", DialogKind::ScriptEditor, "search", false, false,
       "dlg_title"},
      {"an option list open over the dialog", DialogKind::ScriptEditor, "dlg_title", false, true, std::nullopt},
      {"no dialog", DialogKind::None, "search", false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelState s = library_state();
    s.dialog = PanelDialog{c.kind, std::nullopt};
    s.focused_field = c.focused;
    s.option_open = c.options_open;
    KeyRecorder k;
    EXPECT_EQ(handle_panel_key(s, kKeyTab, k.ports(), c.shift), c.next.has_value());
    // The key handler leaves a request in the state instead of moving the edit, and a refused key
    // must leave no request behind.
    EXPECT_EQ(s.edit_when_drawn, c.next);
    EXPECT_EQ(s.focused_field, c.focused) << "the edit moves at the paint, which commits the typed text first";
    EXPECT_TRUE(k.calls.empty());
  }
}

TEST(PanelKeys, UpAndDownStayOnTheRowsAndOnTheListTab) {
  struct Case {
    const char* name;
    uint32_t key;
    int32_t from;
    uint8_t tab;
    bool repaint;
    int32_t to;
  };
  // The new row is kept between 0 and the last. From -1, down gives 0 directly, and up would give
  // -2 and is raised to 0. At either end the key still asks for a repaint although the row stays;
  // on the AI tab it is not used at all.
  const Case cases[] = {
      {"down from none", kKeyDown, -1, 0, true, 0},   {"up from none", kKeyUp, -1, 0, true, 0},
      {"up from the first", kKeyUp, 0, 0, true, 0},   {"down from the last", kKeyDown, 3, 0, true, 3},
      {"down", kKeyDown, 1, 0, true, 2},              {"up", kKeyUp, 2, 0, true, 1},
      {"on the AI tab", kKeyDown, 1, 1, false, 1},    {"another key", 65, 1, 0, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelState s = library_state();
    s.model.selected = c.from;
    s.tab = c.tab;
    KeyRecorder k;
    EXPECT_EQ(handle_panel_key(s, c.key, k.ports()), c.repaint);
    EXPECT_EQ(s.model.selected, c.to);
  }
  // No rows: nothing, under a dialog or not.
  PanelState s;
  KeyRecorder k;
  EXPECT_FALSE(handle_panel_key(s, kKeyDown, k.ports()));
  EXPECT_EQ(s.model.selected, -1);
}

TEST(PanelKeys, KeepInViewScrollsTheRowWholeIntoAViewportOfAtLeast100Px) {
  // 680 px high at 96 DPI: 680 - (46 + 34 + 40 + 110) = 450 px of list, rows of 58 px.
  struct Case {
    const char* name;
    int32_t selected, scroll, height;
    double dpi;
    int32_t want;
  };
  // A row above the view is brought to the top: row 2 starts at 2 * 58 = 116, above an offset of
  // 200. A row below it is brought to the bottom: row 8 ends at 522, and 522 - 450 = 72. Row 6
  // ends at 406 and fits; row 7 ends at 464 and needs 14. A window of 250 px leaves 250 - 230 =
  // 20, raised to 100. At 144 DPI all sizes grow by half: rows of 87 and 345 taken off the height,
  // so row 7 needs 696 - 675 = 21.
  const Case cases[] = {
      {"in view", 3, 0, 680, 96, 0},
      {"above the top", 2, 200, 680, 96, 116},
      {"below the bottom", 8, 0, 680, 96, 9 * 58 - 450},
      {"last row that fits", 6, 0, 680, 96, 0},
      {"first that does not", 7, 0, 680, 96, 8 * 58 - 450},
      {"negative selection counts as 0", -1, 50, 680, 96, 0},
      {"small window: 100 px floor", 2, 0, 250, 96, 3 * 58 - 100},
      {"no size yet: 100 px floor", 1, 0, 0, 96, 2 * 58 - 100},
      {"144 DPI", 5, 0, 1020, 144, 0},
      {"144 DPI below", 7, 0, 1020, 144, 8 * 87 - (1020 - 345)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keep_in_view(c.selected, c.scroll, c.height, c.dpi), c.want);
  }
  // Through the key: Down from the last visible row scrolls.
  PanelState s = library_state();
  // The key handler takes the height from back_size. At 250 px the view is 100 px, so moving to
  // row 2, which ends at 174, scrolls to 74. The state's default of 96 DPI is relied on here.
  s.back_size = {380, 250};
  s.model.selected = 1;
  KeyRecorder k;
  handle_panel_key(s, kKeyDown, k.ports());
  EXPECT_EQ(s.model.list_scroll, 3 * 58 - 100);
}

// --- Mouse ------------------------------------------------------------------------------------

// A title-bar button, a text field, a chip, a list row with its button on top, and a block.
HitRegions sample_regions() {
  return {
      {PanelAction::plain(ActionKind::HidePanel), {340, 10, 370, 36}},
      {PanelAction::text(ActionKind::EditField, "search"), {10, 90, 370, 120}},
      {PanelAction::text(ActionKind::SelectGroup, "fav"), {10, 130, 60, 150}},
      {PanelAction::at(ActionKind::SelectRow, 0), {0, 200, 380, 258}},
      {PanelAction::at(ActionKind::SendReply, 0), {300, 220, 340, 240}},
      {PanelAction::plain(ActionKind::Block), {0, 500, 380, 540}},
  };
}

TEST(PanelPointer, CursorHoverAndPress) {
  struct Case {
    const char* name;
    int32_t x, y;
    CursorShape cursor;
    std::ptrdiff_t hover;
    Press::Kind press;
    ActionKind kind;
  };
  // The left and top edges belong to a region and the right and bottom edges do not: x = 370
  // misses the button that ends at 370. A drag starts where no region is hit within the title
  // band, which is 46 px high at 96 DPI, so y = 45 is the last line that drags. A block takes the
  // press but looks like empty ground, with an arrow and no hover. In rows that neither dispatch
  // nor open an edit the last column is a filler and is not compared.
  const Case cases[] = {
      {"header button", 350, 20, CursorShape::Hand, 0, Press::Dispatch, ActionKind::HidePanel},
      {"title band blank", 100, 20, CursorShape::Arrow, -1, Press::StartDrag, ActionKind::ShowListTab},
      {"last pixel of the band", 100, 45, CursorShape::Arrow, -1, Press::StartDrag, ActionKind::ShowListTab},
      {"below the band", 100, 46, CursorShape::Arrow, -1, Press::Blank, ActionKind::ShowListTab},
      {"search box", 200, 100, CursorShape::IBeam, 1, Press::OpenEdit, ActionKind::EditField},
      {"chip", 20, 140, CursorShape::Hand, 2, Press::Dispatch, ActionKind::SelectGroup},
      {"row body", 100, 230, CursorShape::Hand, 3, Press::Dispatch, ActionKind::SelectRow},
      {"row button over the row", 310, 230, CursorShape::Hand, 4, Press::Dispatch, ActionKind::SendReply},
      {"block", 100, 520, CursorShape::Arrow, -1, Press::Swallow, ActionKind::Block},
      {"right edge is outside", 370, 20, CursorShape::Arrow, -1, Press::StartDrag, ActionKind::ShowListTab},
  };
  const HitRegions regions = sample_regions();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cursor_at(regions, c.x, c.y), c.cursor);
    EXPECT_EQ(hover_at(regions, c.x, c.y), c.hover);
    const Press p = plan_press(regions, c.x, c.y, 96);
    EXPECT_EQ(p.kind, c.press);
    if (p.kind == Press::Dispatch || p.kind == Press::OpenEdit) EXPECT_EQ(p.action.kind, c.kind);
  }
  // Opening an edit needs both the field's name and its rectangle, so the planned press has to
  // carry the two together.
  const Press edit = plan_press(regions, 200, 100, 96);
  EXPECT_EQ(edit.action.text(), "search");
  EXPECT_EQ(edit.rect, (PanelRect{10, 90, 370, 120}));
  // 46 px grow by half to 69, so y = 60 drags at 144 DPI; at 96 DPI the same point lies below the
  // band.
  EXPECT_EQ(plan_press(regions, 100, 60, 144).kind, Press::StartDrag) << "the band is 69 px at 144 DPI";
}

// The page in front is chosen in this order: an open option list stops the wheel, then the
// management page, then the page of the current tab. Just one offset may change, which is why each
// case checks all three.
TEST(PanelPointer, TheWheelScrollsThePageInFrontByOneStep) {
  struct Case {
    const char* name;
    bool option, manage;
    uint8_t tab;
    bool dialog;
    int16_t delta;
    bool repaint;
    int32_t list, manage_scroll, ai;
  };
  // Offsets start at list 100, management 100, AI 100.
  const Case cases[] = {
      {"list down", false, false, 0, false, -120, true, 148, 100, 100},
      {"list up", false, false, 0, false, 120, true, 52, 100, 100},
      {"a big delta is one step", false, false, 0, false, -960, true, 148, 100, 100},
      {"zero counts as down", false, false, 0, false, 0, true, 148, 100, 100},
      {"AI page", false, false, 1, false, -120, true, 100, 100, 148},
      {"management page over the AI tab", false, true, 1, false, -120, true, 100, 148, 100},
      {"a dialog does not change the choice", false, false, 0, true, -120, true, 148, 100, 100},
      {"option list open: nothing", true, true, 1, false, -120, false, 100, 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelState s;
    s.option_open = c.option;
    s.manage_open = c.manage;
    s.tab = c.tab;
    if (c.dialog) s.dialog.kind = DialogKind::ScriptEditor;
    s.model.list_scroll = s.manage_scroll = s.ai_scroll = 100;
    // A step is 48 px at 96 DPI whatever the size of the delta: -960 moves from 100 to 148, just
    // as -120 does. Only the sign is used, and zero falls on the downward side.
    EXPECT_EQ(apply_wheel(s, c.delta, 96), c.repaint);
    EXPECT_EQ(s.model.list_scroll, c.list);
    EXPECT_EQ(s.manage_scroll, c.manage_scroll);
    EXPECT_EQ(s.ai_scroll, c.ai);
  }
  PanelState s;
  s.model.list_scroll = 30;
  // 30 - 48 would be -18, so the offset is stopped at 0, and a further turn leaves it there.
  apply_wheel(s, 120, 96);
  EXPECT_EQ(s.model.list_scroll, 0) << "never above the top";
  apply_wheel(s, 120, 96);
  EXPECT_EQ(s.model.list_scroll, 0);
}

// --- Inline edits -----------------------------------------------------------------------------

TEST(PanelInlineEdit, LineBreaksBetweenTheFormAndTheEdit) {
  struct Case {
    std::string form, edit;
  };
  // Each pair is checked in both directions, so a text that goes into an edit and back returns
  // unchanged. The empty lines in "\n\n" count singly and give two full breaks.
  const Case cases[] = {
      {"", ""},
      {"一行", "一行"},
      {"a\nb", "a\r\nb"},
      {"\n\n", "\r\n\r\n"},
      {"a\rb", "a\rb"},  // a lone CR stays both ways
      {"end\n", "end\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    EXPECT_EQ(lf_to_crlf(c.form), c.edit);
    EXPECT_EQ(crlf_to_lf(c.edit), c.form);
  }
  // This direction has no way back: the text returns from the edit as "a\nb", since each CR LF is
  // read as one LF.
  EXPECT_EQ(lf_to_crlf("a\r\nb"), "a\r\nb") << "a break already CR LF is not doubled";
  // Just the CR directly before the LF belongs to the break; the one ahead of it is text and
  // stays.
  EXPECT_EQ(crlf_to_lf("a\r\r\nb"), "a\r\nb");
}

TEST(PanelInlineEdit, FormValueFallsBackForMissingAndEmptyFields) {
  // ai_scene is present but empty, and moment_len below is missing. Both give the fallback, so a
  // field the user has emptied behaves like one never filled in.
  FormFields form{{"ai_scene", ""}, {"ai_identity", "朋友"}};
  EXPECT_EQ(form_value(form, "ai_identity", "客户"), "朋友");
  EXPECT_EQ(form_value(form, "ai_scene", "职场社交"), "职场社交");
  EXPECT_EQ(form_value(form, "moment_len", "中（3-4 句）"), "中（3-4 句）");
  EXPECT_EQ(form_value(form, "search", ""), "");
}

// Two fake edits: their texts, and every call on them in order. Putting text into an edit
// raises a change note at once, as the system's edit does.
struct FakeEdits {
  // Must be set before the first edit is opened, because putting text in reports a change on this
  // state.
  PanelState* state = nullptr;
  std::string single, multi;
  bool masked = false;
  std::vector<std::string> calls;
  int refilters = 0;

  EditPorts ports() {
    EditPorts p;
    p.text = [this](bool m) { return m ? multi : single; };
    p.hide = [this](bool m) { calls.push_back(m ? "hide(multi)" : "hide(single)"); };
    p.place = [this](bool m, PanelRect r) {
      calls.push_back(std::string(m ? "place(multi," : "place(single,") + std::to_string(r.right - r.left) + "x" +
                      std::to_string(r.bottom - r.top) + ")");
    };
    p.mask_single = [this](bool on) { masked = on; };
    p.put_text = [this](bool m, std::string_view t) {
      (m ? multi : single) = std::string(t);
      calls.push_back(m ? "put(multi)" : "put(single)");
      // The note arrives while the field is still being opened. Unless the panel ignores it, the
      // new field's text would be stored under the field that had the edit before.
      edit_changed(*state, ports());
    };
    p.show_and_focus = [this](bool m) { calls.push_back(m ? "show(multi)" : "show(single)"); };
    p.repaint = [this] { calls.push_back("repaint"); };
    p.refilter = [this](PanelModel& model) {
      ++refilters;
      library::refilter_templates(model);
    };
    return p;
  }
};

TEST(PanelInlineEdit, OpeningCommitsTheFormerFieldAndShowsTheNewOnesText) {
  PanelState s = library_state();
  FakeEdits e;
  e.state = &s;
  s.form["dlg_content"] = "第一行\n第二行";
  s.option_open = true;

  // The other edit is hidden first, and the text is put in before the edit is shown, so neither
  // the old place nor the former text is seen.
  open_inline_edit(s, "dlg_title", {10, 10, 200, 40}, e.ports());
  EXPECT_EQ(e.calls, (std::vector<std::string>{"hide(multi)", "place(single,190x30)", "put(single)", "show(single)",
                                               "repaint"}));
  EXPECT_FALSE(s.option_open) << "an open option list closes";
  EXPECT_EQ(s.focused_field, std::optional<std::string>("dlg_title"));
  EXPECT_FALSE(s.focused_multiline);
  EXPECT_EQ(e.single, "") << "a field never edited opens empty";
  // Uses count because reading with [] would itself create the entry.
  EXPECT_EQ(s.form.count("dlg_title"), 0u) << "opening stores nothing";

  e.single = "标题";  // typed
  e.calls.clear();
  // The rectangle is 5 x 2 and is raised to 10 x 10, so an edit in a squeezed layout still has a
  // usable size. The typed title is in the edit alone at this point, so it has to be read out
  // before the focus moves on.
  open_inline_edit(s, "dlg_content", {10, 50, 15, 52}, e.ports());
  EXPECT_EQ(s.form["dlg_title"], "标题") << "the former field's text is kept";
  EXPECT_EQ(s.form["dlg_content"], "第一行\n第二行") << "the put-in text did not land in the former field";
  EXPECT_EQ(e.multi, "第一行\r\n第二行") << "the edit breaks lines at CR LF";
  EXPECT_EQ(e.calls, (std::vector<std::string>{"hide(single)", "place(multi,10x10)", "put(multi)", "show(multi)",
                                               "repaint"}));
  EXPECT_TRUE(s.focused_multiline);
  // The flag must be back to false once the edit is open, or the typing checked next would be
  // ignored.
  EXPECT_FALSE(s.suppress_edit_change);

  // Typing a line break in the multi-line edit reaches the form as LF.
  e.multi = "第一行\r\n第二行\r\n第三行";
  EXPECT_TRUE(edit_changed(s, e.ports()));
  EXPECT_EQ(s.form["dlg_content"], "第一行\n第二行\n第三行");

  // Hiding keeps the text and forgets the field; a second hide does nothing more.
  e.multi = "改过";
  e.calls.clear();
  // The form gets the text before the field is forgotten, since without the name there would be no
  // place to store it. Both edits are hidden whichever was in use.
  hide_inline_edits(s, e.ports());
  EXPECT_EQ(s.form["dlg_content"], "改过");
  EXPECT_FALSE(s.focused_field);
  EXPECT_EQ(e.calls, (std::vector<std::string>{"hide(single)", "hide(multi)"}));
  e.calls.clear();
  hide_inline_edits(s, e.ports());
  EXPECT_TRUE(e.calls.empty());
  EXPECT_FALSE(edit_changed(s, e.ports())) << "no field: a change note is ignored";
}

TEST(PanelInlineEdit, OnlyThePasswordIsMasked) {
  PanelState s;
  FakeEdits e;
  e.state = &s;
  struct Case {
    const char* field;
    bool multi, masked;
  };
  const Case cases[] = {{"sa_pwd0", false, true},     {"sa_name0", false, false}, {"ai_msg", true, false},
                        {"polish_msg", true, false},  {"moments_msg", true, false}, {"search", false, false},
                        {"dlg_name", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // Starts from the opposite of what is expected, so the check passes only if opening the field
    // sets the mask itself. Leaving it as it was after the password would hide the text of the
    // next field too.
    e.masked = !c.masked;
    open_inline_edit(s, c.field, {0, 0, 100, 30}, e.ports());
    EXPECT_EQ(s.focused_multiline, c.multi);
    // The mask belongs to the single-line edit, so its value says nothing while the multi-line one
    // is in use.
    if (!c.multi) EXPECT_EQ(e.masked, c.masked);
  }
}

TEST(PanelInlineEdit, TypingInTheSearchBoxRefiltersAndClearsTheSelection) {
  PanelState s = library_state();
  FakeEdits e;
  e.state = &s;
  // Putting the stored search text in raises a change note as typing does. Filtering on it would
  // clear the user's selection just for clicking into the box.
  open_inline_edit(s, "search", {10, 90, 370, 120}, e.ports());
  EXPECT_EQ(e.refilters, 0) << "the text put in by the panel is not typing";
  s.model.selected = 2;
  // The character occurs in the content of srv_2 alone, so one row is left, at position 1. The
  // selected row 2 no longer exists then, which is why the selection has to go.
  e.single = "亲";
  EXPECT_TRUE(edit_changed(s, e.ports()));
  EXPECT_EQ(s.model.search_text, "亲");
  EXPECT_EQ(s.model.visible, (std::vector<size_t>{1}));
  EXPECT_EQ(s.model.selected, -1);
  // Another field's change refilters nothing.
  open_inline_edit(s, "dlg_title", {0, 0, 100, 30}, e.ports());
  // Taken after the field is open, so that just the typed change is measured.
  const int before = e.refilters;
  e.single = "x";
  edit_changed(s, e.ports());
  EXPECT_EQ(e.refilters, before);
}

}  // namespace
