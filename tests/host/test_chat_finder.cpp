// Choosing the chat window over plain records: usability, rules A to D, the cheap remembered
// paths, following a window through minimise and restore, the frame that comes with what was
// found, and the diagnostic lines.
#include <gtest/gtest.h>

#include "chat/chat_finder.h"
#include "test_chat_desktop.h"

namespace {

using namespace chat_test;
using chat::ChatWindowState;

// The limits are tested from both sides: 300 x 200 is the smallest usable size, and one pixel less
// on either axis fails. Visibility plays no part here, so callers that care about hidden windows
// have to test it themselves.
TEST(ChatFinder, UsableThresholds) {
  struct Case {
    const char* name;
    WindowInfo w;
    bool usable;
  };
  // Starts at the origin, so the right and bottom edges equal the width and height.
  auto sized = [](int w, int h) { return window(1, 10, "微信", "WeChatMainWndForPC", {0, 0, w, h}); };
  // Keeps 800 x 600 at any position, so the coordinates alone decide.
  auto at = [](int left, int top) { return window(1, 10, "微信", "WeChatMainWndForPC", {left, top, left + 800, top + 600}); };
  // The size would pass; just the unread frame makes this window unusable.
  WindowInfo unread = sized(800, 600);
  unread.frame_read = false;
  const Case cases[] = {
      {"300 x 200", sized(300, 200), true},
      {"299 wide", sized(299, 200), false},
      {"199 high", sized(300, 199), false},
      {"left -32000", at(-32000, 0), false},
      {"top -32000", at(0, -32000), false},
      {"left -29999 still on screen", at(-29999, 0), true},
      {"minimised", minimised(sized(800, 600)), false},
      {"hidden is not asked", hidden(sized(800, 600)), true},
      {"frame unreadable", unread, false},
      {"tray helper", window(1, 10, "", "WXTrayIconMessageWindow"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chat::is_usable_chat_window(c.w), c.usable);
  }
}

// A hidden window has to prove its size to be listed, so one whose frame could not be read is left
// out. A visible window is listed even without a frame.
TEST(ChatFinder, HiddenWindowsAreListedOnlyWhenLarge) {
  WindowInfo unread = hidden(window(1, 10, "微信", "W", {0, 0, 800, 600}));
  unread.frame_read = false;
  WindowInfo visible_unread = window(1, 10, "微信", "W", {});
  visible_unread.frame_read = false;
  EXPECT_TRUE(chat::worth_listing(hidden(window(1, 10, "微信", "W", {0, 0, 300, 200}))));
  EXPECT_FALSE(chat::worth_listing(hidden(window(1, 10, "微信", "W", {0, 0, 299, 200}))));
  EXPECT_FALSE(chat::worth_listing(unread));
  EXPECT_TRUE(chat::worth_listing(visible_unread));
}

// unlisted.exe is no chat process, which leaves its windows to the rules that look at titles and
// classes. qqmusic.exe checks that a name merely beginning like a chat program does not count.
const vel::ProcessEntry kProcesses[] = {
    {10, "WeChat.exe"}, {11, "qq.exe"}, {20, "chrome.exe"}, {21, "qqmusic.exe"}, {30, "unlisted.exe"},
    {kOwnPid, "qq.exe"},  // the program itself, even under a chat-like name
};

// The rules are tried in turn and the first with a match wins: A takes the largest titled window
// of a chat process, B a chat title in any process, C a token in the class name, and D a Qt window
// of at least 600 x 400. The "before" rows offer a match for two rules at once, with the later
// rule's window higher in Z order, so position cannot explain the choice.
TEST(ChatFinder, RulesAToD) {
  struct Case {
    const char* name;
    std::vector<WindowInfo> windows;  // Z order
    WindowId chosen;                  // 0: none
  };
  // 800,000 against 120,000 square pixels, so rule A's choice by area is clear wherever both are
  // used.
  const Frame big{0, 0, 1000, 800}, small{0, 0, 400, 300};
  const Case cases[] = {
      {"A: the largest chat window, though lower in Z",
       {window(1, 10, "微信", "W", small), window(2, 11, "QQ", "Q", big)}, 2},
      {"A: equal areas go to the higher one", {window(1, 10, "a", "W", big), window(2, 11, "b", "Q", big)}, 1},
      {"A: untitled windows are passed over", {window(1, 10, "", "W", big), window(2, 10, "微信", "W", small)}, 2},
      {"A: minimised windows are passed over", {minimised(window(1, 10, "微信", "W", big)), window(2, 10, "x", "W", small)}, 2},
      {"A: a frame partly parked off-screen is passed over",
       {window(1, 10, "微信", "W", {0, 0, 1000, -30000}), window(2, 10, "x", "W", small)}, 2},
      {"A: tray helpers are passed over", {window(1, 10, "TrayIcon", "W", big), window(2, 10, "x", "W", small)}, 2},
      {"A: a hidden large chat window can be chosen", {hidden(window(1, 10, "微信", "W", big))}, 1},
      {"A before B", {window(1, 20, "QQ - Chrome", "Chrome_WidgetWin_1"), window(2, 10, "x", "W", small)}, 2},
      {"A ignores qqmusic.exe", {window(1, 21, "Music", "Player", big)}, 0},
      {"B: a chat title in any process", {window(1, 20, "Docs", "Chrome_WidgetWin_1"), window(2, 20, "QQ 空间 - Chrome", "Chrome_WidgetWin_1")}, 2},
      {"B: titles are case-sensitive", {window(1, 20, "qq 空间 - Chrome", "Chrome_WidgetWin_1")}, 0},
      {"B: minimised and parked titles are passed over",
       {minimised(window(1, 20, "微信", "X")), window(2, 20, "微信", "X", {-32000, 0, -31000, 600}), window(3, 20, "钉钉", "X")}, 3},
      {"B before C", {window(1, 30, "n", "WeChatLike"), window(2, 30, "飞书", "X")}, 2},
      {"C: Timer holds the short token tim", {window(1, 30, "clock", "Timer")}, 1},
      {"D: a hidden Qt main window of 800 x 600", {hidden(window(1, 30, "", "Qt51514QWindowIcon", {0, 0, 800, 600}))}, 1},
      {"D: 599 x 400 is too small", {window(1, 30, "", "Qt51514QWindowIcon", {0, 0, 599, 400})}, 0},
      {"D: 600 x 399 is too small", {window(1, 30, "", "Qt51514QWindowIcon", {0, 0, 600, 399})}, 0},
      {"C before D", {window(1, 30, "", "Qt5QWindowIcon", {0, 0, 800, 600}), window(2, 30, "", "LarkFrame")}, 2},
      {"own windows are never chosen by any rule",
       {window(1, kOwnPid, "话术 微信 助手", "VelmarinthShellWindow", big), window(2, kOwnPid, "", "Timer"),
        window(3, kOwnPid, "", "Qt5QWindowIcon", big)}, 0},
      {"nothing matches", {window(1, 20, "Docs", "Chrome_WidgetWin_1")}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The snapshot is put together by hand and skips the listing filter, so the rules themselves
    // have to pass over minimised, parked and tray windows.
    chat::Snapshot snap{{std::begin(kProcesses), std::end(kProcesses)}, c.windows};
    EXPECT_EQ(chat::choose_by_rules(snap, kOwnPid).value_or(0), c.chosen);
  }
}

FakeDesktop two_chat_windows() {
  FakeDesktop d;
  d.processes = {std::begin(kProcesses), std::end(kProcesses)};
  // The browser is in front and neither chat window is, so a search with an empty memory has to
  // take a snapshot. Rule A then prefers window 1, which makes a result of 2 proof that another
  // path was taken.
  d.windows = {window(3, 20, "Docs", "Chrome_WidgetWin_1"), window(1, 10, "微信", "W", {0, 0, 1000, 800}),
               window(2, 11, "QQ", "Q", {0, 0, 400, 300})};
  d.foreground = 3;
  return d;
}

// The snapshot count tells the paths apart: the window in front and the remembered window cost
// none, and falling back to the rules costs one.
TEST(ChatFinder, ForegroundAndRememberedWindowsSkipTheSnapshot) {
  FakeDesktop d = two_chat_windows();
  chat::ChatMemory memory;
  // The view's functions point back to d, so changes made to d later are seen through it. d has to
  // stay in place for as long as the view is used.
  auto view = d.view();

  d.foreground = 2;  // the smaller chat window is in front: it wins over rule A
  EXPECT_EQ(chat::find_chat_window(view, memory), 2u);
  d.foreground = 3;
  EXPECT_EQ(chat::find_chat_window(view, memory), 2u) << "remembered";
  EXPECT_EQ(d.snapshots, 0);

  // Being minimised disqualifies the remembered window. The rules find window 1, which replaces it
  // in the memory.
  d.find(2)->iconic = true;  // the remembered window no longer qualifies: rules decide
  EXPECT_EQ(chat::find_chat_window(view, memory), 1u);
  EXPECT_EQ(memory.last_found.load(), 1u);
  EXPECT_EQ(d.snapshots, 1);

  // With both chat windows closed just the browser is left, and its title and class match no rule.
  d.close(1);
  d.close(2);
  EXPECT_EQ(chat::find_chat_window(view, memory), std::nullopt);
  EXPECT_EQ(memory.last_found.load(), 1u) << "a miss keeps the last window";
}

TEST(ChatFinder, OwnWindowInFrontIsNoChatWindow) {
  FakeDesktop d = two_chat_windows();
  // This window has a chat-like title, and its process is listed as qq.exe, which passes for a
  // chat program. Nothing but the comparison with the program's own pid keeps it from being
  // chosen.
  d.windows.insert(d.windows.begin(), window(9, kOwnPid, "QQ 话术", "VelmarinthShellWindow"));
  d.foreground = 9;
  chat::ChatMemory memory;
  EXPECT_EQ(chat::find_chat_window(d.view(), memory), 1u);
}

// Looking up a window's process is cheaper than reading the whole window, so the one in front is
// turned away by its pid first. Window 3 belongs to the browser and window 9 to the program
// itself.
TEST(ChatFinder, AWindowInFrontOfNoChatProcessIsTurnedAwayByItsProcessAlone) {
  FakeDesktop d = two_chat_windows();
  d.windows.insert(d.windows.begin(), window(9, kOwnPid, "QQ 话术", "VelmarinthShellWindow"));
  chat::ChatMemory memory;
  memory.follow = 1;
  for (WindowId front : {WindowId{3}, WindowId{9}}) {
    d.foreground = front;
    // Reset for each window in front, as the count would otherwise add up over the loop.
    d.window_reads = 0;
    EXPECT_EQ(chat::find_chat_window_state(d.view(), memory).window, 1u);
    EXPECT_EQ(d.window_reads, 1) << "only the followed window is read whole, not " << front;
  }
}

// One memory is used throughout. The first call makes window 2 the followed one, and the later
// calls must stay with it although rule A would prefer window 1.
TEST(ChatFinder, FollowedWindowThroughMinimiseAndRestore) {
  FakeDesktop d = two_chat_windows();
  chat::ChatMemory memory;
  auto view = d.view();
  auto state = [&] { return chat::find_chat_window_state(view, memory); };

  d.foreground = 2;
  auto s = state();
  EXPECT_EQ(s.window, 2u);
  EXPECT_EQ(s.state, ChatWindowState::Snappable);

  // With the browser in front again, window 2 can be found through the memory alone.
  d.foreground = 3;
  *d.find(2) = minimised(*d.find(2));
  s = state();
  EXPECT_EQ(s.window, 2u) << "the followed window, not the other chat window";
  EXPECT_EQ(s.state, ChatWindowState::MinimisedOrHidden);

  // Minimising also parked the frame off the screen, so both the flag and the frame have to be put
  // back before the window counts as restored.
  d.find(2)->iconic = false;
  d.find(2)->frame = {0, 0, 400, 300};
  s = state();
  EXPECT_EQ(s.window, 2u);
  EXPECT_EQ(s.state, ChatWindowState::Snappable);

  // Hidden without being minimised: the frame is still good, and visibility alone changes the
  // state.
  d.find(2)->visible = false;
  EXPECT_EQ(state().state, ChatWindowState::MinimisedOrHidden);
}

// The two paths judge a hidden window differently. The rules accept it when it is large, and so
// the first search calls it snappable. That search also makes it the followed window, and the
// second one, which checks visibility, reports it as hidden.
TEST(ChatFinder, HiddenWindowFoundByRulesIsSnappableOnceThenHidden) {
  FakeDesktop d = two_chat_windows();
  d.close(2);
  *d.find(1) = hidden(*d.find(1));
  chat::ChatMemory memory;
  auto view = d.view();
  auto first = chat::find_chat_window_state(view, memory);
  EXPECT_EQ(first.window, 1u);
  EXPECT_EQ(first.state, ChatWindowState::Snappable);
  auto second = chat::find_chat_window_state(view, memory);
  EXPECT_EQ(second.window, 1u);
  EXPECT_EQ(second.state, ChatWindowState::MinimisedOrHidden);
}

// The frame spares the caller a second read, but it is given just when the window was read during
// this search and is on screen. A window chosen from the snapshot comes without one, as its record
// may be older, and so does a minimised one, whose frame is merely the parking place.
TEST(ChatFinder, TheFoundWindowComesWithTheFrameAndTheWindowInFrontJustRead) {
  struct Case {
    const char* name;
    void (*arrange)(FakeDesktop&, chat::ChatMemory&);
    WindowId window;
    ChatWindowState state;
    std::optional<Frame> frame;
  };
  const Case cases[] = {
      {"in front", [](FakeDesktop& d, chat::ChatMemory&) { d.foreground = 2; }, 2, ChatWindowState::Snappable,
       Frame{0, 0, 400, 300}},
      {"followed behind another window, moved since",
       [](FakeDesktop& d, chat::ChatMemory& m) {
         // Sets the followed window by hand, in place of an earlier search with that window in
         // front.
         m.follow = 2;
         d.find(2)->frame = {50, 60, 450, 360};
       },
       2, ChatWindowState::Snappable, Frame{50, 60, 450, 360}},
      {"remembered from an earlier search",
       [](FakeDesktop&, chat::ChatMemory& m) { m.last_found = 1; }, 1, ChatWindowState::Snappable,
       Frame{0, 0, 1000, 800}},
      {"chosen by the rules from the snapshot", [](FakeDesktop&, chat::ChatMemory&) {}, 1,
       ChatWindowState::Snappable, std::nullopt},
      {"followed and minimised",
       [](FakeDesktop& d, chat::ChatMemory& m) {
         m.follow = 2;
         *d.find(2) = minimised(*d.find(2));
       },
       2, ChatWindowState::MinimisedOrHidden, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDesktop d = two_chat_windows();
    chat::ChatMemory memory;
    c.arrange(d, memory);
    const chat::ChatWindowFound found = chat::find_chat_window_state(d.view(), memory);
    EXPECT_EQ(found.window, c.window);
    EXPECT_EQ(found.state, c.state);
    EXPECT_EQ(found.frame, c.frame);
    // The caller gets the window in front as this search saw it and need not ask again.
    EXPECT_EQ(found.foreground, d.foreground);
  }
}

// The view has an optional second way to read a window, for when its pid is already known. The
// search has to use it for the window in front, whose process it has just looked up.
TEST(ChatFinder, AWindowWhoseProcessWasReadIsReadWithThatProcess) {
  FakeDesktop d = two_chat_windows();
  d.foreground = 2;
  chat::ChatMemory memory;
  chat::DesktopView view = d.view();
  std::vector<std::pair<WindowId, uint32_t>> asked;
  // Replaces nothing in the fake, which leaves this function unset, so the other tests go through
  // the ordinary read.
  view.window_of_process = [&](WindowId id, uint32_t pid) {
    asked.emplace_back(id, pid);
    return *d.find(id);
  };
  EXPECT_EQ(chat::find_chat_window_state(view, memory).window, 2u);
  // A single request: window 2 together with 11, the pid of its qq.exe process.
  EXPECT_EQ(asked, (std::vector<std::pair<WindowId, uint32_t>>{{2, 11}}));
  EXPECT_EQ(d.window_reads, 0) << "the window's process is not asked again";
}

// A window that still exists but no longer qualifies is dropped, whereas one that has gone stays
// in the memory. The rows that end with nothing found also close window 1, as the rules would
// otherwise choose it.
TEST(ChatFinder, FollowedWindowStopsBeingFollowed) {
  struct Case {
    const char* name;
    void (*change)(FakeDesktop&);
    // In the row where window 2 is too small this becomes 1, because the rules' choice takes over
    // as the followed window.
    WindowId follow_after;  // what the memory follows after the call
    WindowId result;
    ChatWindowState state;
  };
  const Case cases[] = {
      {"closed: passed over and kept, nothing else found",
       [](FakeDesktop& d) { d.close(1); d.close(2); }, 2, 0, ChatWindowState::NotFound},
      {"too small: dropped for the other chat window",
       [](FakeDesktop& d) { d.find(2)->frame = {0, 0, 200, 100}; }, 1, 1, ChatWindowState::Snappable},
      {"turned into a tray helper: dropped",
       [](FakeDesktop& d) { d.find(2)->title = "TrayIcon"; d.close(1); }, 0, 0, ChatWindowState::NotFound},
      {"process no longer a chat process: dropped",
       [](FakeDesktop& d) { d.processes[1].exe_name = "notepad.exe"; d.find(2)->title = "Notes"; d.close(1); }, 0, 0, ChatWindowState::NotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDesktop d = two_chat_windows();
    chat::ChatMemory memory;
    auto view = d.view();
    // The first search, with window 2 in front, makes it the followed window. The browser then
    // returns to the front, so the second search depends on the memory.
    d.foreground = 2;
    ASSERT_EQ(chat::find_chat_window_state(view, memory).window, 2u);
    d.foreground = 3;
    c.change(d);
    auto s = chat::find_chat_window_state(view, memory);
    EXPECT_EQ(s.state, c.state);
    // The window is compared just when one was found; with NotFound its value is left open.
    if (c.state != ChatWindowState::NotFound) EXPECT_EQ(s.window, c.result);
    EXPECT_EQ(memory.follow.load(), c.follow_after);
  }
}

// The pids run from 40 to 100 in list order, so the last line showing pid 99 proves that the 61st
// window was cut off and not one from the top. The negative coordinates have to appear unchanged.
TEST(ChatFinder, DebugLinesAreTheFirstSixtyInZOrder) {
  std::vector<WindowInfo> windows;
  for (int i = 0; i < 61; ++i) windows.push_back(window(100 + i, 40 + i, "标题", "Cls", {-8, -8, 1288, 808}));
  const auto lines = chat::debug_window_lines(windows);
  ASSERT_EQ(lines.size(), 60u);
  EXPECT_EQ(lines.front(), "[pid=40] [Cls] 标题 (-8,-8,1288,808)");
  EXPECT_EQ(lines.back(), "[pid=99] [Cls] 标题 (-8,-8,1288,808)");
  EXPECT_TRUE(chat::debug_window_lines({}).empty());
}

// Searches one after another, as the docking loop makes them: the process snapshot is taken
// again only for a window of a process that owned no window at the previous search, and a
// failed snapshot is tried again; the list the rules get is the one taken last.
TEST(ChatFinder, TheProcessListIsTakenAgainOnlyForTheWindowOfANewProcess) {
  struct Step {
    const char* name;
    // A pid may appear twice, for two windows of one process.
    std::vector<uint32_t> owners;  // the pids of the listed windows
    bool taken;                    // a new snapshot was taken
    bool snapshot_fails = false;
  };
  // The comparison is with the search just before and not with everything seen so far. Process 20
  // is known from the second step but missing in the third, so its return in the fourth takes a
  // new list; its old pid might by then belong to another program. An empty desktop takes no list,
  // but it clears what counts as seen, and the windows after it need a new one.
  const Step steps[] = {
      {"the first search", {10, 20}, true},
      {"the same windows", {10, 20}, false},
      {"a window gone", {10}, false},
      {"a window again, of a process the previous search did not see", {10, 20}, true},
      {"a second window of a known process", {10, 20, 20}, false},
      {"a new process", {10, 20, 30}, true, true},
      {"after a failed snapshot", {10, 20, 30}, true},
      {"no windows at all", {}, false},
      {"windows again", {10}, true},
  };
  // Carried through all the steps, so their order matters: the expected result of one depends on
  // the owners the step before left here.
  chat::ProcessListMemory memory;
  // Numbers the snapshots, and the number goes into the process names to show which list the rules
  // would get. The first three steps work with list1.exe and the next two with list2.exe. The
  // third list fails, so the step after it brings list4.exe.
  int lists = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    std::vector<WindowInfo> windows;
    for (uint32_t pid : step.owners) windows.push_back(window(100 + pid, pid, "t", "C"));
    const bool wanted = chat::needs_new_process_list(memory, windows);
    EXPECT_EQ(wanted, step.taken);
    // Empty means that no snapshot was taken and the old list stays. A vector without entries
    // means that one was taken and failed, which clears the list.
    std::optional<std::vector<vel::ProcessEntry>> taken;
    if (wanted) {
      ++lists;
      taken.emplace();
      if (!step.snapshot_fails)
        for (uint32_t pid : {10u, 20u, 30u}) taken->push_back({pid, "list" + std::to_string(lists) + ".exe"});
    }
    // Called after every search, even one that took no list, because the owners of this search are
    // what the next one is compared with.
    chat::remember_search(memory, windows, std::move(taken));
    if (step.snapshot_fails) {
      EXPECT_TRUE(memory.processes.empty()) << "rule A has no candidates after a failed snapshot";
    } else {
      ASSERT_FALSE(memory.processes.empty());
      EXPECT_EQ(memory.processes.front().exe_name, "list" + std::to_string(lists) + ".exe");
    }
  }
}

// The DWM bounds win whenever they are present, and the window rectangle stands in for them. The
// offset is the distance between the two top-left corners, 108 - 100 = 8 and 101 - 100 = 1. It is
// zero when either rectangle is missing, so it can be applied without a check.
TEST(ChatFinder, FrameFromDwmBoundsElseWindowRect) {
  const Frame rect{100, 100, 916, 739}, dwm{108, 101, 908, 731};
  EXPECT_EQ(chat::pick_frame(dwm, rect), dwm);
  EXPECT_EQ(chat::pick_frame(std::nullopt, rect), rect);  // what Wine gives
  EXPECT_EQ(chat::pick_frame(std::nullopt, std::nullopt), std::nullopt);
  EXPECT_EQ(chat::frame_offset(rect, dwm), (chat::FrameOffset{8, 1}));
  EXPECT_EQ(chat::frame_offset(rect, std::nullopt), (chat::FrameOffset{0, 0}));
  EXPECT_EQ(chat::frame_offset(std::nullopt, dwm), (chat::FrameOffset{0, 0}));
}

// A failed look-up is not stored, so the same pid is asked again and can succeed later. Three
// questions therefore cost two look-ups: the one that failed and the one that succeeded.
TEST(ChatFinder, ExeNameCacheKeepsSuccessesAndRetriesFailures) {
  chat::ExeNameCache cache;
  int lookups = 0;
  std::optional<std::string> answer;
  // Reads the answer by reference, so assigning to it below changes what the next look-up returns.
  auto resolve = [&](uint32_t) { ++lookups; return answer; };
  EXPECT_EQ(cache.name_of(5, resolve), std::nullopt);
  answer = "wechat.exe";
  EXPECT_EQ(cache.name_of(5, resolve), "wechat.exe");
  answer = "notepad.exe";  // a new process under the same id: the cache keeps the first name
  EXPECT_EQ(cache.name_of(5, resolve), "wechat.exe");
  EXPECT_EQ(lookups, 2);
}

}  // namespace
